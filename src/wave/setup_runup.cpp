// The march's own estimate of the wave set-up, column by column in `wl_in`, and the run-up of
// the waves onto the dry cells just ahead of the wet ones. The level of column i follows from the
// previous column's through the momentum balance d(eta)/dx = -(1/(g D)) dS/dx, each step held
// within a millimetre; inside the surf zone it follows the bed instead. The estimate is damped on
// purpose (it saturates near one or two centimetres): it only decides where the waves run up.
// A run-up cell whose run-up level reaches its top floods (depth, corner depths, cell type), and
// the flood spreads over the flat land behind it, so that the following column steps carry the
// waves onto it.
//
// Order matters throughout: rows are taken in increasing order, run-up entries in file order, and
// several steps read values that an earlier row of the same loop has just changed.
#include <algorithm>
#include <cmath>

#include "wave/wave.h"

namespace tav {

namespace {

constexpr float kWet = 0.001f;
constexpr float kLandDepth = -2.0002f;  // depth the working grid gives land

// The run-up entries in the frame of the current orientation, sorted by (column, row) with file
// order kept among equals; placed afresh at the first column of every march (column 2).
void place_runup_cells(int i) {
  WAVE_STATIC_ARRAYS& w = wave;
  if (i != 2 && w.runup_orient == w.grid_orient && w.runup_local.size() == w.runup.size()) return;
  w.runup_local.clear();
  w.runup_local.reserve(w.runup.size());
  for (const WaveRunupCell& r : w.runup) {
    const CellIJ c = wave_local_cell(r.i, r.j);
    w.runup_local.push_back({c.i, c.j, r.height});
  }
  std::stable_sort(w.runup_local.begin(), w.runup_local.end(),
                   [](const auto& a, const auto& b) { return a.i != b.i ? a.i < b.i : a.j < b.j; });
  w.runup_orient = w.grid_orient;
}

// Step 1: the level of column i from column i - 1, its side rows, the smoothing across rows.
void column_setup(int i) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int NJ = w.NJ;
  const Array2<float>& d = w.dep;
  Array2<float>& e = w.wl_in;
  const Array2<float>& H = w.view_hgt;
  const float hmin = w.dmax > 1.0f ? 0.5f : 0.05f;
  const float dx = w.dxl(i);
  for (int j = 1; j <= NJ; ++j) w.rowtmp(j) = 0.0f;

  for (int j = 2; j <= NJ - 1; ++j) {
    if (!(d(i, j) > kWet)) continue;
    const float F = (w.rs_xx(i, j) - w.rs_xx(i - 1, j)) + 0.5f * (w.rs_xy(i, j + 1) - w.rs_xy(i, j - 1)) * dx / w.dyl(j);
    const float D = std::max({d(i, j), hmin, d(i - 1, j) - 0.05f * dx});
    // The stresses are per unit density: the level moves by F / (g D).
    const float delta = std::clamp(F / (w.g_wave * D), -0.001f, 0.001f);
    float v = e(i - 1, j) - delta;
    if (w.brk_flag(i, j) == 1) v = std::max(0.0f, e(i - 1, j) + (d(i - 1, j) - d(i, j)) / 5.0f);
    e(i, j) = d(i, j) > 2.0f ? std::min(0.01f, v) : v;
  }
  for (int j = 2; j <= NJ - 1; ++j) {
    if (!(d(i, j) > kWet)) continue;
    if (d(i, j - 1) <= kWet) e(i, j) = e(i, j + 1);
    if (d(i, j + 1) <= kWet) e(i, j) = e(i, j - 1);
    if (d(i + 1, j) <= kWet) e(i, j) = 0.5f * (e(i - 1, j) + 0.085f * (H(i - 1, j) + H(i, j)));
  }
  for (int j = 2; j <= NJ - 1; ++j)
    if (d(i, j) > kWet) w.rowtmp(j) = (e(i, j - 1) + e(i, j) + e(i, j + 1)) / 3.0f;
  for (int j = 2; j <= NJ - 1; ++j)
    if (d(i, j) > kWet) e(i, j) = 0.5f * (w.rowtmp(j) + e(i - 1, j));
  if (NJ >= 2) {
    if (d(i, 1) > kWet) e(i, 1) = e(i, 2);
    if (d(i, NJ) > kWet) e(i, NJ) = e(i, NJ - 1);
  }
}

// Step 3: one run-up entry of height h in front of row j.
void runup_entry(int i, int j, float h, float fac) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int NI = w.NI, NJ = w.NJ;
  Array2<float>& d = w.dep;
  Array2<float>& e = w.wl_in;
  Array2<float>& H = w.view_hgt;
  const float d0 = d(i - 1, j), d1 = d(i, j), d2 = d(i + 1, j), e0 = e(i - 1, j);
  const float tide = w.sptide;

  const float s = (d0 - d1) / w.dxl(i);
  const float Q = ((d0 - tide) - e0 + h) / 5.0f;
  if (d2 <= kWet && w.runupfac(j) == 1.0f) w.runupfac(j) = s > 0.0f && s < 0.25f ? 34.0f * std::pow(s, 2.8f) + 0.299f : 0.99999f;

  e(i, j) = e0 + Q;
  // Waves still growing into the run-up cell are held to a tenth above the column before. Two
  // calm columns give r = 0/0, which holds nothing.
  if (d0 >= 0.01f) {
    const float r = H(i, j) / H(i - 1, j);
    if (r >= 1.05f) {
      H(i, j) = 1.1f * H(i, j) / r;
      e(i, j) = 1.1f * (e0 + Q) / r;
      const float r2 = r * r;
      w.colenergy(j) /= r2;
      for (int m = w.jd1; m <= w.jd2; ++m)
        for (int k = 1; k <= w.nf; ++k) w.colspec(j, k, m) /= r2;
    }
  }
  w.runup_col_flag = 1;
  if (d1 >= 2.0f * d0) e(i, j) = e0 - Q;
  const float eta = e(i, j);

  const float g = w.tpeak > 3.0f ? fac : 1.0f;
  const float R = std::max(w.rowh_slow(j), std::min(2.3f * w.rowhq(j) * g, 1.5f * w.rowh_mean(j))) * w.runupfac(j);
  if (eta > R) {
    e(i, j) = 0.5f * (eta + e0);
    return;
  }
  const float W = 2.0f * eta + tide - h;
  if (W <= kWet) return;

  // The cell floods.
  const bool over = eta > h - tide;
  const float Dn = over ? std::max(0.01f, eta + tide - h) : std::max(0.01f, (d1 + W) / 2.0f);
  w.icell(i + 1, j) = 1;
  d(i + 1, j) = Dn;
  w.depc(i + 1, j) = ((j == 1 ? d1 : d(i, j - 1)) + d1 + Dn) / 3.0f;
  w.depc(i + 1, j + 1) = ((j == NJ ? d1 : d(i, j + 1)) + d1 + Dn) / 3.0f;

  // The flood runs on over the land of exactly the cell's former depth (not over plain land).
  if (!over || i + 2 > NI || d2 == kLandDepth) return;
  for (int c = i + 2; c <= NI && c <= i + 31 && d(c, j) == d2; ++c) {
    w.icell(c, j) = 1;
    d(c, j) = Dn;
    w.depc(c, j) = Dn;
    w.depc(c, j + 1) = Dn;
    if (c == i + 2) e(i, j) = 0.5f * eta;
  }
}

// Step 4: the level smoothed again across the rows, and the depths ahead raised to their
// neighbours' where a flooded cell lies beside them.
void resmooth(int i) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int NJ = w.NJ;
  if (NJ < 3) return;
  Array2<float>& d = w.dep;
  Array2<float>& e = w.wl_in;
  Array2<int>& ic = w.icell;
  Array1<float>& rt = w.rowtmp;
  Array1<float>& dt = w.deptmp;

  for (int j = 2; j <= NJ - 1; ++j) rt(j) = (e(i, j - 1) + e(i, j) + e(i, j + 1)) / 3.0f;
  for (int j = 2; j <= NJ - 1; ++j) {
    if (ic(i + 1, j) >= 4 && ic(i + 1, j + 1) > 0 && ic(i + 1, j - 1) >= 1) ic(i + 1, j) = 1;
    if (!(d(i, j) > kWet)) continue;
    const bool dry_lo = d(i, j - 1) <= kWet, dry_hi = d(i, j + 1) <= kWet;
    if (dry_lo && dry_hi)
      rt(j) = e(i, j);
    else if (dry_lo)
      rt(j) = 0.5f * (e(i, j) + e(i, j + 1));
    else if (dry_hi)
      rt(j) = 0.5f * (e(i, j) + e(i, j - 1));
  }
  rt(1) = rt(2);
  rt(NJ) = rt(NJ - 1);

  for (int j = 2; j <= NJ - 1; ++j) dt(j) = 0.5f * (d(i + 1, j - 1) + d(i + 1, j + 1));
  for (int j = 2; j <= NJ - 1; ++j) {
    if (d(i + 1, j + 1) < kWet) dt(j) = 0.5f * d(i + 1, j - 1);
    if (d(i + 1, j - 1) < kWet) dt(j) = 0.5f * d(i + 1, j + 1);
  }
  dt(1) = dt(2);
  dt(NJ) = dt(NJ - 1);

  e(i, 1) = d(i, 1) > kWet ? rt(1) : 0.5f * (rt(1) + rt(2));
  if (d(i + 1, 2) > kWet && dt(1) > d(i + 1, 1)) {
    d(i + 1, 1) = dt(1);
    w.depc(i + 1, 1) = w.depc(i + 1, 2) = 0.5f * (d(i, 1) + dt(1));
  }
  for (int j = 2; j <= NJ; ++j) {
    e(i, j) = d(i, j) > kWet || j == NJ ? rt(j) : (rt(j - 1) + rt(j) + rt(j + 1)) / 3.0f;
    const int jn = j < NJ ? j + 1 : NJ - 1;
    if ((d(i + 1, jn) > kWet || d(i + 1, j - 1) > kWet) && dt(j) > d(i + 1, j)) {
      d(i + 1, j) = dt(j);
      w.depc(i + 1, j) = w.depc(i + 1, j + 1) = 0.5f * (d(i, j) + dt(j));
    }
  }
}

}  // namespace

void wave_setup_runup(int i) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int NI = w.NI, NJ = w.NJ;
  Array2<float>& e = w.wl_in;
  const Array2<float>& d = w.dep;

  if (i == NI && NI >= 2) {
    // The last column: deep rows keep the level of the column before, and the seaward column
    // takes its neighbour's.
    for (int j = 1; j <= NJ; ++j) {
      if (d(NI, j) > 1.0f) e(NI, j) = e(NI - 1, j);
      if (d(1, j) > 0.0001f) e(1, j) = e(2, j);
    }
    return;
  }
  if (i <= 1 || i >= NI) return;

  column_setup(i);

  // Run-up onto the cells ahead of the wet ones.
  place_runup_cells(i);
  w.runup_col_flag = 0;
  const float fac = 1.0f + 1.5f * std::tanh(w.tpeak - 3.0f);
  const auto& list = w.runup_local;
  auto it = std::lower_bound(list.begin(), list.end(), i + 1, [](const auto& a, int c) { return a.i < c; });
  for (int j = 1; j <= NJ; ++j) {
    if (d(i + 1, j) > 0.05f && e(i, j) > 0.01f) e(i, j) = 0.5f * e(i, j) + 0.005f;
    if (list.empty() || !(d(i, j) > kWet) || !(d(i + 1, j) <= 0.5f * w.view_hgt(i, j))) continue;
    while (it != list.end() && it->i == i + 1 && it->j < j) ++it;
    for (auto p = it; p != list.end() && p->i == i + 1 && p->j == j; ++p) runup_entry(i, j, p->height, fac);
  }

  if (w.runup_col_flag == 1) resmooth(i);
}

}  // namespace tav
