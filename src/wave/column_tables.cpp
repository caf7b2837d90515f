// The wave kinematics a segment's system is built from: the relative angular frequency of every
// row and direction bin on the column and on the previous computed one (the action of the previous
// column is its energy over that frequency), phase speed and group velocity at the corners of the
// step's control volume (the face fluxes are corner means; a step over several columns takes the
// west corners of its first column), and the peak component of each row that the breaking
// formulas use. Without current at a cell or corner the dispersion does not depend on the direction: it
// is evaluated once and copied to every bin.
#include <algorithm>
#include <cmath>

#include "wave/column_internal.h"
#include "wave/column_step.h"
#include "wave/dispersion.h"

namespace tav {

void COLUMN_SIGMA_TABLES(ColumnWork& c, int i, int j1, int j2, int k) {
  WAVE_STATIC_ARRAYS& w = wave;
  const float omega = w.twopi * w.freq(k);
  c.disp_calls += for_segment_rows(j1, j2, [&](int j) {
    long long calls = dispersion_bins(std::max(w.dep(i, j), 0.01f), w.curu(i, j), w.curv(i, j), omega,
                                      [&](int m, float, float, float sigma, float kn) {
                                        c.sigc(j, m) = sigma;
                                        w.colwk(j, k, m) = kn;
                                      });
    if (i != 1) {
      const int ip = step_previous_column(i);
      calls += dispersion_bins(std::max(w.dep(ip, j), 0.01f), w.curu(ip, j), w.curv(ip, j), omega,
                               [&](int m, float, float, float sigma, float) { c.sigp(j, m) = sigma; });
    } else {
      for (int m = w.jd1; m <= w.jd2; ++m) c.sigp(j, m) = c.sigc(j, m);
    }
    return calls;
  });
}

void COLUMN_CORNER_TABLES(ColumnWork& c, int i, int j1, int j2, float f) {
  WAVE_STATIC_ARRAYS& w = wave;
  const float omega = w.twopi * f;
  const int i0 = step_first_column(i);
  c.disp_calls += for_segment_rows(j1, j2 + 1, [&](int j) {
    const int r = j - j1;
    long long calls = 0;
    for (int s = 1; s <= 2; ++s) {
      const int ic = s == 1 ? i0 : i + 1;
      calls += dispersion_bins(std::max(w.depc(ic, j), 0.01f), w.ucorn(ic, j), w.vcorn(ic, j), omega,
                               [&](int m, float cp, float cg, float, float) {
                                 c.ccorn(r, s, m) = cp;
                                 c.cgcorn(r, s, m) = cg;
                               });
    }
    return calls;
  });
}

void COLUMN_PEAK_TABLES(int i, int j1, int j2) {
  WAVE_STATIC_ARRAYS& w = wave;
  for (int j = j1; j <= j2; ++j) {
    const int q = j - j1 + 1;
    float T = w.tpeak;
    if (i >= 2)
      T = w.wave_per(i - 1, j);
    else if (w.dbmax < 0.01f)
      T = 1.0f;
    const float omega_p = w.twopi / T;
    const float d00 = std::max(w.depc(i, j), 0.01f), d10 = std::max(w.depc(i + 1, j), 0.01f);
    const float d01 = std::max(w.depc(i, j + 1), 0.01f), d11 = std::max(w.depc(i + 1, j + 1), 0.01f);
    float hc = (d00 + d10 + d01 + d11) / 4.0f;
    // At a wall the waves feel the cell's own depth.
    if (w.frefl_on == 1 && w.icell(i, j) >= 4) hc = w.dep(i, j);
    if (w.refl_on == 1 && w.dep(i, j) > 0.01f && w.dep(i + 1, j) <= 0.0f) hc = w.dep(i, j);
    hc = std::max(hc, 0.01f);
    const float dir = w.rowmdir(j);
    float c = 0.0f, cg = 0.0f, sigma = 0.0f, k = 0.0f;
    DISPERSION_CURRENT(dir, hc, w.curu(i, j), w.curv(i, j), omega_p, c, cg, sigma, k);
    w.sigpk(q) = sigma;
    w.cpk(q) = c;
    w.lpk(q) = w.twopi / k;
    w.hpk(q) = hc;
    if (w.icell(i, j) > 5) {
      w.slopepk(q) = 0.0f;
    } else {
      const float sx = (d00 + d01 - d10 - d11) / (w.dxl(i) + w.dxl(i + 1));
      const float sy = (d00 + d10 - d01 - d11) / (w.dyl(j) + w.dyl(j + 1));
      w.slopepk(q) = sx * std::cos(dir) + sy * std::sin(dir);
    }
  }
}

}  // namespace tav
