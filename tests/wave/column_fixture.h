// A marching frame for the column step: depths of cells given by a function, corner depths,
// flat-column flags and cell types made by the model's own preparation routines, direction bins
// of the half plane, the frequency bins given, everything else calm (no wind, current, friction,
// mud or diffraction). march() carries the spectrum in colspec across the columns with
// single-column steps, keeping of each row what the next step reads: its height (view_hgt,
// rowhgt) and period (wave_per).
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "wave/column_step.h"
#include "wave/dispersion.h"
#include "wave_fixture.h"

namespace tav::testing {

class ColumnFixture : public WaveFixture {
 protected:
  void frame(int ni, int nj, int nd, const std::vector<float>& f, const std::function<float(int, int)>& depth,
             float cell = 10.0f) {
    WAVE_STATIC_ARRAYS& w = wave;
    wave_alloc(ni, nj);
    w.NI = ni;
    w.NJ = nj;
    w.dx = cell;
    w.dxl.fill(cell);
    w.dyl.fill(cell);
    w.nd0 = nd;
    w.jd1 = 1;
    w.jd2 = nd;
    w.dtheta = 3.1415927f / static_cast<float>(nd + 1);
    for (Array1<float>* a : {&w.theta, &w.cosdir, &w.sindir, &w.wspread}) a->resize(nd);
    wave_bin_angles();
    w.nf = static_cast<int>(f.size());
    w.freq.resize(w.nf);
    w.dfreq.resize(w.nf);
    for (int k = 1; k <= w.nf; ++k) w.freq(k) = f[static_cast<size_t>(k - 1)];
    if (w.nf >= 2)
      wave_bin_widths();
    else
      w.dfreq(1) = 0.01f;
    for (int j = 1; j <= nj; ++j) {
      for (int i = 1; i <= ni; ++i) {
        w.dep(i, j) = depth(i, j);
        w.icell(i, j) = 1;
      }
    }
    w.coldmin.fill(999.0f);
    wave_structure_depths();
    wave_cell_types();
    w.opt.akap = 0.0f;
    w.opt.iwvbk = 2;
    w.opt.imud = 1;
    w.fpeak = f[f.size() / 2];
    w.tpeak = 1.0f / w.fpeak;
    w.wlen0 = 1.56f * (w.tpeak / 1.05f) * (w.tpeak / 1.05f);
    w.dbmax = depth(1, 1);
    w.hbnd.fill(0.0f);
    w.wave_per.fill(w.tpeak);
    w.rowmdir.fill(0.0f);
    wave_column_alloc(nj, w.nf, nd);
    w.stepdist = cell;
    clear_out();
  }

  // Every row of the incoming spectrum holds energy e in bin (k, m) only.
  void one_bin(int k, int m, float e) {
    wave.colspec.fill(0.0f);
    for (int j = 1; j <= wave.NJ; ++j) wave.colspec(j, k, m) = e;
    wave.hsin = 4.0f * std::sqrt(e);
    wave.rowhgt.fill(wave.hsin);
  }

  // Single-column steps over columns first..last; after(i) sees each column.
  void march(int first, int last, const std::function<void(int)>& after = {}) {
    WAVE_STATIC_ARRAYS& w = wave;
    for (int i = first; i <= last; ++i) {
      w.stepdist = i == 1 ? w.dxl(1) : w.dxl(i - 1);
      COLUMN_STEP(i, 1);
      for (int j = 1; j <= w.NJ; ++j) {
        const float H = 4.0f * std::sqrt(std::max(1e-15f, w.colenergy(j)));
        w.view_hgt(i, j) = H;
        w.rowhgt(j) = H;
        w.wave_per(i, j) = w.tpeak;
      }
      if (after) after(i);
    }
  }

  // Mean direction of row j of the column spectrum, degrees.
  double mean_dir(int j) const {
    double s = 0.0, c = 0.0;
    for (int k = 1; k <= wave.nf; ++k)
      for (int m = wave.jd1; m <= wave.jd2; ++m) {
        s += wave.colspec(j, k, m) * std::sin(static_cast<double>(wave.theta(m)));
        c += wave.colspec(j, k, m) * std::cos(static_cast<double>(wave.theta(m)));
      }
    return std::atan2(s, c) * 180.0 / 3.141592653589793;
  }
};

// Linear wave theory in double precision (g = 9.806): the wave number of period T in depth h
// and the group velocity.
inline double exact_k(double T, double h) {
  const double g = 9.806, om = 2.0 * 3.141592653589793 / T;
  double k = om * om / g;
  for (int n = 0; n < 100; ++n) {
    const double f = g * k * std::tanh(k * h) - om * om;
    const double fp = g * std::tanh(k * h) + g * k * h / (std::cosh(k * h) * std::cosh(k * h));
    k -= f / fp;
  }
  return k;
}
inline double exact_cg(double T, double h) {
  const double k = exact_k(T, h), om = 2.0 * 3.141592653589793 / T;
  return (0.5 + k * h / std::sinh(2.0 * k * h)) * om / k;
}

}  // namespace tav::testing
