// Wave parameters of a column of the march, from the spectrum colspec of every row: the height
// H = 4 sqrt(E), limited by depth-induced breaking to sqrt(2) Hmax (Hmax of the depth and the
// peak wave number along the march); the peak period (of the largest frequency bin, the highest
// frequency winning ties) and the mean direction atan2(sum E sin, sum E cos); the second
// component, swell and sea planes; near-land marking; the spectra kept for output points and
// walls; the boundary heights under wind and the column's mean height.
//
// The rows are independent of each other in the two row loops and run side by side; what the
// column sums up (the largest height and its row, the mean) is gathered afterwards in row order.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "wave/breaking.h"
#include "wave/wave.h"

namespace tav {

namespace {

constexpr float kSqrt2 = 1.4142135f;

// body(j) for the rows 1..n, side by side when the column holds enough work.
template <typename Body>
void for_rows(int n, long long work_per_row, Body body) {
  const bool par = static_cast<long long>(n) * work_per_row >= 20000 && !omp_in_parallel() && omp_get_max_threads() > 1;
#pragma omp parallel for schedule(static) if (par)
  for (int j = 1; j <= n; ++j) body(j);
}

// A dry cell (not a block cell) within the window of three columns ahead and three rows to
// either side, close enough: a neighbour or diagonal neighbour, or (the squared distance in
// metres cut to an integer) within sqrt(10) H.
bool near_land(int i, int j, float H) {
  const WAVE_STATIC_ARRAYS& w = wave;
  const float lim = 10.0f * H * H;
  for (int r = std::max(1, j - 3); r <= std::min(w.NJ, j + 3); ++r) {
    for (int c = i; c <= std::min(i + 3, w.NI); ++c) {
      if (w.dep(c, r) >= 0.01f || w.icell(c, r) == -1) continue;
      const int di = c - i, dj = r - j;
      if (di * di + dj * dj <= 2) return true;
      const float x = static_cast<float>(di) * w.dxl(i), y = static_cast<float>(dj) * w.dyl(j);
      if (std::trunc(x * x + y * y) <= lim) return true;
    }
  }
  return false;
}

// Height, breaking limit and near-land flag of wet row j; its height.
float row_height(int i, int j, int d0) {
  WAVE_STATIC_ARRAYS& w = wave;
  float H = w.hsfac * std::sqrt(std::max(1e-15f, w.colenergy(j)));
  if (i > 1) {
    const float kw = std::fabs(w.colwk(j, w.kpeak, d0));
    const float hmax = WAVE_HMAX(w.dep(i, j), 0.0f, kw);
    const float hrms = H / kSqrt2;
    if (hrms >= 1.01f * hmax) {
      const float r = hmax / hrms, f = r * r;
      for (int d = w.jd1; d <= w.jd2; ++d)
        for (int k = 1; k <= w.nf; ++k) w.colspec(j, k, d) *= f;
      H = kSqrt2 * hmax;
      w.brk_flag(i, j) = 1;
    }
  }
  if (w.brk_flag(i, j) != 1 && near_land(i, j, H)) w.brk_flag(i, j) = 1;
  w.view_hgt(i, j) = H;
  if (w.pass_no == 1) w.hgt2(i, j) = H;
  w.rowhgt(j) = H;
  return H;
}

// atan2(s, c), 0 when both are 0.
float angle_of(float s, float c) { return s == 0.0f && c == 0.0f ? 0.0f : std::atan2(s, c); }

// Period, direction and swell/sea planes of row j (wet or dry). `wall` is the first entry of the
// backward-reflection list at (i, j), 0 for none.
void row_spectrum_parameters(int i, int j, int wall, float tmin) {
  WAVE_STATIC_ARRAYS& w = wave;
  const WAVE_OPTIONS& o = w.opt;
  const int nf = w.nf, jd1 = w.jd1, jd2 = w.jd2;

  w.rowfpeak(j) = w.freq(nf);
  for (int k = 1; k <= nf; ++k) {
    float s = 0.0f;
    for (int d = jd1; d <= jd2; ++d) s += w.colspec(j, k, d);
    w.colspec1d(j, k) = s;
  }
  // The peak: the highest frequency among equal largest bins.
  int kp = nf;
  float emax = 0.0f, Q = 0.0f;
  for (int k = nf; k >= 1; --k) {
    const float e = w.colspec1d(j, k);
    if (w.freq(k) >= 0.04f && e > emax) {
      emax = e;
      w.rowfpeak(j) = w.freq(k);
      kp = k;
    }
    if (o.irs >= 2) Q += w.freq(k) * e * e / w.dfreq(k);
  }

  // Swell and sea: the bins up to ks and beyond it.
  int ks = 0;
  const bool split = o.iwet < 0;
  float Es = 0.0f, Ew = 0.0f;
  float h1s = 0.0f, h1w = 0.0f;  // the first view's swell and sea heights here (second view)
  if (split) {
    if (w.rowfpeak(j) <= 0.09f) {
      ks = kp;
      if (kp + 1 < nf && w.freq(kp + 1) <= 0.11f) ++ks;
    } else {
      ks = nf;
      for (int k = 1; k <= nf; ++k) {
        if (w.freq(k) > 0.09f) {
          ks = k;
          break;
        }
      }
      if (ks == 1) ks = 0;
    }
    float Fs = 0.0f, Fw = 0.0f;
    for (int k = 1; k <= nf; ++k) {
      const float e = w.colspec1d(j, k);
      if (k <= ks) {
        Es += e;
        Fs += w.freq(k) * e;
      } else {
        Ew += e;
        Fw += w.freq(k) * e;
      }
    }
    const float Ts = Es > 1e-4f ? Es / Fs : 10.0f;
    const float Tw = Ew > 1e-4f ? Ew / Fw : 1.0f;
    const float hs2 = 16.0f * Es, hw2 = 16.0f * Ew;
    if (w.pass_no < 2) {
      w.swell_per(i, j) = Ts;
      w.sea_per(i, j) = Tw;
      w.swell_hgt(i, j) = std::sqrt(hs2);
      w.sea_hgt(i, j) = std::sqrt(hw2);
    } else {
      // With the first view's waves at this cell, weighted by their energies.
      h1s = w.swell_hgt(i, j);
      h1w = w.sea_hgt(i, j);
      w.swell_per(i, j) = (w.swell_per(i, j) * h1s * h1s + Ts * hs2) / (hs2 + 0.01f + h1s * h1s);
      w.sea_per(i, j) = (w.sea_per(i, j) * h1w * h1w + Tw * hw2) / (hw2 + 0.01f + h1w * h1w);
      w.swell_hgt(i, j) = std::sqrt(hs2 + h1s * h1s);
      w.sea_hgt(i, j) = std::sqrt(hw2 + h1w * h1w);
    }
  }

  // Peakedness of the spectrum smooths the run-up reference heights.
  const float Hv = w.view_hgt(i, j);
  if (o.irs >= 2 && w.brk_flag(i, j) == 0 && Hv > 0.001f) {
    const float m0 = (Hv / 4.0f) * (Hv / 4.0f);
    const float Qp = 2.0f * Q / (m0 * m0);
    w.rowhq(j) = (Hv / std::sqrt(Qp) + w.rowhq(j)) / 2.0f;
    if (std::fabs(w.rowh_slow(j) - Hv) < 0.05f * w.rowh_slow(j)) w.rowh_slow(j) = (w.rowh_slow(j) + Hv) / 2.0f;
    w.rowh_mean(j) = 0.6666f * Hv + 0.3333f * w.rowh_mean(j);
  }

  // Period: of the peak, or for a young wind sea the estimate from its height.
  float T = 1.0f / w.rowfpeak(j);
  if (w.bw3_met == 0 && w.hsin < 0.3f && w.windspd > 0.1f) {
    T = std::min(1.0f / w.rowfpeak(j), std::max(1.0f, (std::sqrt(Hv / 0.04f) + tmin) / 2.0f));
    w.rowfpeak(j) = 1.0f / T;
  }
  w.wave_per(i, j) = T;

  // Directions: the largest bin (the lowest of equals), the mean, and those of swell and sea.
  w.rowpkdir(j) = w.winddir;
  float dmax = 0.0f, sn = 0.0f, cs = 0.0f, ssn = 0.0f, scs = 0.0f, wsn = 0.0f, wcs = 0.0f;
  for (int d = jd1; d <= jd2; ++d) {
    float s = 0.0f, sw = 0.0f;
    for (int k = 1; k <= nf; ++k) {
      s += w.colspec(j, k, d);
      if (k == ks) sw = s;
    }
    w.coldir1d(j, d) = s;
    if (s > dmax) {
      dmax = s;
      w.rowpkdir(j) = w.theta(d);
    }
    sn += s * w.sindir(d);
    cs += s * w.cosdir(d);
    if (split) {
      float sea = 0.0f;
      for (int k = ks + 1; k <= nf; ++k) sea += w.colspec(j, k, d);
      ssn += sw * w.sindir(d);
      scs += sw * w.cosdir(d);
      wsn += sea * w.sindir(d);
      wcs += sea * w.cosdir(d);
    }
  }
  const float a = angle_of(sn, cs);
  w.rowmdir(j) = a;
  if (w.pass_no == 1) {
    w.dir2(i, j) = a;
    w.per2(i, j) = T;
  }
  w.wave_dir(i, j) = a / w.deg2rad;
  if (split) {
    const float as = angle_of(ssn, scs), aw = angle_of(wsn, wcs);
    if (w.pass_no < 2) {
      w.swell_dir(i, j) = as / w.deg2rad;
      w.sea_dir(i, j) = aw / w.deg2rad;
    } else {
      // The first view's direction turned half a turn into this view, weighted by its energy.
      const auto combine = [&](float an, float h2, float h1, float b) {
        const float h12 = h1 * h1, bt = b * w.deg2rad + w.pi;
        return std::atan2(h2 * std::sin(an) + h12 * std::sin(bt), h2 * std::cos(an) + h12 * std::cos(bt)) / w.deg2rad;
      };
      w.swell_dir(i, j) = combine(as, 16.0f * Es, h1s, w.swell_dir(i, j));
      w.sea_dir(i, j) = combine(aw, 16.0f * Ew, h1w, w.sea_dir(i, j));
    }
  }

  if (wall > 0) {
    for (int d = jd1; d <= jd2; ++d)
      for (int k = 1; k <= nf; ++k) w.bref_spec(wall, k, d) = w.colspec(j, k, d);
  }
}

// Boundary heights under wind: each row's reference height follows the depth (reduced in shallow
// water, taken from its deeper neighbours), then a three-row mean.
void boundary_heights(int i) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int NJ = w.NJ;
  for (int j = 1; j <= NJ; ++j) {
    const float D = w.dep(i, j);
    const float f = 5.0f / (std::max(0.01f, D) + 2.5f);
    float v = w.hbnd(j);
    if (D <= 2.5f) {
      if (j == 1) {
        v = w.hbnd(2) / f;
      } else if (j == NJ) {
        v = w.hbnd(NJ - 1) / f;
      } else {
        const float Du = w.dep(i, j - 1), Dd = w.dep(i, j + 1);
        if (Du < 0.5f && Dd < 0.5f)
          v = 0.0f;
        else if (Du < 2.5f && Dd < 2.5f)
          v = (w.hbnd(j - 1) + w.hbnd(j) + w.hbnd(j + 1)) / 3.0f / f;
        else if (Du < 2.5f)
          v = (w.hbnd(j - 1) + w.hbnd(j)) / 2.0f / f;
        else if (Dd < 2.5f)
          v = (w.hbnd(j + 1) + w.hbnd(j)) / 2.0f / f;
      }
    }
    w.rowtmp(j) = v;
  }
  if (NJ < 2) {
    w.hbnd(1) = w.rowtmp(1);
    return;
  }
  for (int j = 2; j <= NJ - 1; ++j) w.hbnd(j) = (w.rowtmp(j - 1) + w.rowtmp(j) + w.rowtmp(j + 1)) / 3.0f;
  w.hbnd(1) = (w.rowtmp(1) + w.rowtmp(2)) / 2.0f;
  w.hbnd(NJ) = (w.rowtmp(NJ - 1) + w.rowtmp(NJ)) / 2.0f;
}

}  // namespace

void wave_point_spectra(int i) {
  WAVE_STATIC_ARRAYS& w = wave;
  const WAVE_OPTIONS& o = w.opt;
  const int gni = w.depth.size1(), gnj = w.depth.size2();
  const int nsel = std::abs(o.kout), nnest = std::max(0, o.inest);
  for (int p = 1; p <= nsel + nnest; ++p) {
    const bool sel = p <= nsel;
    const int n = sel ? p : p - nsel;
    const int I = sel ? o.ijsel(1, n) : o.ijnest(1, n), J = sel ? o.ijsel(2, n) : o.ijnest(2, n);
    const CellIJ c = orient_to_frame(w.grid_orient, I, J, gni, gnj);
    if (c.i != i) continue;
    for (int d = w.jd1; d <= w.jd2; ++d)
      for (int k = 1; k <= w.nf; ++k) w.pt_spec(p, k, d) = w.colspec(c.j, k, d) / w.dfreq(k) / w.dtheta;
  }
}

int wave_column_parameters(int i) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int NJ = w.NJ;
  const long long bins = static_cast<long long>(w.nf) * std::max(1, w.jd2 - w.jd1 + 1);
  // The direction bin of the marching direction, where the breaking limit takes its wave number.
  const int d0 = std::min(std::max(1, static_cast<int>((w.pi_half - w.dtheta) / w.dtheta + 1.5f)), w.colwk.size3());

  for_rows(NJ, bins, [&](int j) {
    if (w.dep(i, j) >= 0.01f) row_height(i, j, d0);
  });
  float hmax = 0.0f, sum = 0.0f, count = 0.0f;
  int jmax = 0;
  for (int j = 1; j <= NJ; ++j) {
    if (w.dep(i, j) < 0.01f) continue;
    const float H = w.view_hgt(i, j);
    if (H > hmax) {
      hmax = H;
      jmax = j;
    }
    if (H > 0.005f) {
      sum += H;
      count += 1.0f;
    }
  }
  if (jmax == 0) jmax = std::max(1, NJ / 2);

  // The first backward-reflection entry of each row of this column.
  std::vector<int> wall;
  if (w.refl_on == 1 && w.nbref > 0) {
    wall.assign(static_cast<size_t>(NJ) + 1, 0);
    for (int m = w.nbref; m >= 1; --m)
      if (w.ibref(1, m) == i && w.ibref(2, m) >= 1 && w.ibref(2, m) <= NJ) wall[static_cast<size_t>(w.ibref(2, m))] = m;
  }
  const float tmin = 1.0f / w.freq(w.nf);
  for_rows(NJ, 3 * bins, [&](int j) { row_spectrum_parameters(i, j, wall.empty() ? 0 : wall[static_cast<size_t>(j)], tmin); });

  if (w.windspd >= 0.1f) boundary_heights(i);

  const float mean = count > 0.5f ? sum / count : sum;
  const std::string line = (w.pass_no == 2 ? "Seaward wave height = " : "Average wave height = ") + fmt_F(mean, 10, 4);
  if (i % 10 == 0)
    both(line);
  else
    con(line);
  return jmax;
}

}  // namespace tav
