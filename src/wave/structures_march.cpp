// Structures as the march crosses them. A breakwater takes energy out of the row it stands in at
// the start of its column's processing: its transmission coefficient Kt divides the energy by
// K = 1/Kt^2. Permeable and porous breakwaters (kinds 6 and up) take Kt from an empirical fit in
// the wave steepness over the cell and the depth the breakwater stands in; a floating breakwater
// (kind 3) is a rigid body of draft v over the cell pair 2 dx wide, K = 1 + (k dx sinh kh /
// cosh k(h - v))^2. A bottom mound, at the end of the column before it, sets the depth of the
// cells behind its crest from the wave height in front: overtopping water over an emergent crest,
// a deeper column over a submerged one, and the lee flooded behind it.
#include <algorithm>
#include <cmath>

#include "wave/wave.h"

namespace tav {

float wave_breakwater_factor(const WaveBreakwater& b, int i, int j) {
  const WAVE_STATIC_ARRAYS& w = wave;
  const float dx = w.dxl(i);
  if (b.kind >= 6) {
    // Column 1 has no column before it: the incident height stands in.
    const float H = i > 1 ? w.view_hgt(i - 1, j) : w.hsin;
    const float kt = std::clamp(0.64f * std::pow(H / dx, 0.31f) + 0.4f * std::max(0.0f, b.prior) / (H + 0.01f),
                                0.01f, 0.99f);
    const float r = 4.0f * std::sqrt(w.colenergy(j)) / (H + 0.01f);
    if (b.kind == 6 && r > 0.9f) return 1.25f * r * r;
    if (b.kind == 7 && r > 1.01f) return 1.5f * r * r;
    return 1.0f / (kt * kt);
  }
  // Floating breakwater: the wave number of the row's mean direction and of the bin nearest to
  // the period of the column before (the lowest bin of equals).
  int dm = static_cast<int>((w.pi_half + w.rowmdir(j) - w.dtheta) / w.dtheta + 1.5f);
  dm = std::clamp(dm, w.jd1, w.jd2);
  const float f = i > 1 ? 1.0f / w.wave_per(i - 1, j) : 1.0f / w.tpeak;
  int kf = w.kpeak;
  float best = 1.0f;
  for (int k = 1; k <= w.nf; ++k) {
    const float dist = std::fabs(w.freq(k) - f);
    if (dist < best) {
      best = dist;
      kf = k;
    }
  }
  const float d = w.dep(i, j);
  const float kw = std::fabs(w.colwk(j, kf, dm));
  const float t = std::sinh(std::min(kw * d, 10.0f)) * dx * kw / std::cosh(std::min(kw * std::fabs(d - b.value), 10.0f));
  return 1.0f + t * t;
}

void wave_breakwaters(int i) {
  WAVE_STATIC_ARRAYS& w = wave;
  for (const WaveBreakwater& b : w.breakwaters) {
    const CellIJ c = wave_local_cell(b.i, b.j);
    if (c.i != i) continue;
    const int j = c.j;
    if (b.kind == 3) w.bw3_met = 1;
    const float K = wave_breakwater_factor(b, i, j);
    w.colenergy(j) /= K;
    for (int m = w.jd1; m <= w.jd2; ++m)
      for (int k = 1; k <= w.nf; ++k) w.colspec(j, k, m) /= K;
  }
}

void wave_mounds(int i) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int NI = w.NI;
  Array2<float>& dep = w.dep;
  Array2<float>& depc = w.depc;
  for (const WaveMound& m : w.mounds) {
    const CellIJ c = wave_local_cell(m.i, m.j);
    if (c.i != i + 1) continue;
    const int j = c.j;
    const bool k4 = m.kind == 4;
    const float H = w.view_hgt(i, j);
    const float D = dep(i + 1, j);
    const float s = w.wl_in(i, j) + m.depth;
    if (D == 0.01f) {
      // Emergent crest (held at the depth floor): the water that overtops it.
      float d = (k4 ? 0.89f : 0.73f) * H + s;
      if (d < 0.01f) {
        const float q = std::fabs(s) / (H + 0.01f);
        d = q > 0.5f ? H / (k4 ? 5.0f : 20.0f) / q : 0.01f;
      }
      dep(i + 1, j) = d;
    } else {
      const float d = D + 0.5f * H * std::min(1.0f, 0.5f * H / D);
      dep(i + 1, j) = d;
      if (i + 2 <= NI && dep(i + 2, j) <= d && m.slope == 0) dep(i + 2, j) = d;
    }
    // The corners and the lee lie beyond the grid when the mound stands in the last column.
    if (i + 2 > NI) continue;
    const float v = (dep(i + 1, j) + dep(i + 2, j)) / 2.0f;
    depc(i + 1, j) = v;
    depc(i + 1, j + 1) = v;
    depc(i + 2, j) = std::max(v, depc(i + 2, j));
    depc(i + 2, j + 1) = std::max(v, depc(i + 2, j + 1));
    const float flood = std::min((k4 ? 0.38f : 0.27f) * H, dep(i + 1, j));
    for (int cc = i + 2; cc <= NI && cc <= i + 31 && dep(cc, j) == 0.01f; ++cc) dep(cc, j) = flood;
  }
}

}  // namespace tav
