// Radiation stresses and breaking dissipation formed by the coupling itself, from the wave height,
// length and direction, in place of the wave model's own forcing. Nothing of the running system
// calls them; they are kept as the alternative forms:
//
//   Sxx = E ((cos^2 + 1) n - 1/2),  Syy = E ((sin^2 + 1) n - 1/2),  Sxy = E n sin cos,
//   n = 1/2 + kh / sinh(2kh),  E = 0.613125 rho H^2,  F = -div S / rho,
//
// and the breaking dissipation as the divergence of the energy flux E c n.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "core/stop.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "numerics/der_lib.h"
#include "solvers/solvers.h"
#include "steering/steering.h"
#include "wave/dispersion.h"

namespace tav {

namespace {

constexpr float kTwoPi = 6.2831855f;

void fit(Array2<float>& a, int ni, int nj) {
  if (a.size1() != ni || a.size2() != nj) a.resize(ni, nj);
}

// The wave number of the wave-grid point, from DISPERSION_CURRENT with the point's direction,
// total depth and current; 0 where there are no waves to speak of (no height or period).
float point_k(int i, int j) {
  const COUPLING_DATA& cp = coupling;
  const WAVEGRID_FIELDS& g = wavegrid;
  const float T = g.wperiod(i, j);
  if (!(T > 0.0f) || g.wheight(i, j) == 0.0f) return 0.0f;
  float c = 0.0f, cg = 0.0f, sigma = 0.0f, k = 0.0f;
  DISPERSION_CURRENT(std::atan2(g.wsin(i, j), g.wcos(i, j)), cp.htot_wav(i, j), cp.u_wav(i, j), cp.v_wav(i, j),
                     kTwoPi / T, c, cg, sigma, k);
  return k;
}

// Edge-clamped central differences of a wave-grid field at (i, j).
float ddx(const Array2<float>& f, int i, int j) {
  const int ni = f.size1();
  return (f(std::min(i + 1, ni), j) - f(std::max(i - 1, 1), j)) / roller.dx2(i);
}
float ddy(const Array2<float>& f, int i, int j) {
  const int nj = f.size2();
  return (f(i, std::min(j + 1, nj)) - f(i, std::max(j - 1, 1))) / roller.dy2(j);
}

}  // namespace

void WAVE_STRESS_FLOWGRID() {
  WAVE_FORCING_FIELDS& w = wavefields;
  const int n = grid.ncells;
  Array1<float> sxx(grid.ncellsD), sxy(grid.ncellsD), syy(grid.ncellsD);
  // Dummy cells too: the derivatives of the edge cells read them.
  parallel_for(1, grid.ncellsD, [&](int i) {
    const float kh = std::min(kTwoPi / w.Wlen(i) * flow.h(i), 10.0f);
    const float nn = 0.5f + kh / std::sinh(2.0f * kh);
    const float E = 0.613125f * w.Whgt(i) * w.Whgt(i);
    sxx(i) = E * ((w.wunitx(i) * w.wunitx(i) + 1.0f) * nn - 0.5f);
    syy(i) = E * ((w.wunity(i) * w.wunity(i) + 1.0f) * nn - 0.5f);
    sxy(i) = E * nn * w.wunitx(i) * w.wunity(i);
  });
  parallel_for(1, n, [&](int i) {
    float dxx = 0.0f, dxy = 0.0f, dyx = 0.0f, dyy = 0.0f;
    DERX_CELL(i, sxx, dxx);
    DERY_CELL(i, sxy, dxy);
    DERX_CELL(i, sxy, dyx);
    DERY_CELL(i, syy, dyy);
    w.wavestrx(i) = -dxx - dxy;
    w.wavestry(i) = -dyx - dyy;
  });
  // A force that is not a number or implausibly large is shown with what it came from.
  for (int i = 1; i <= n; ++i) {
    const float fx = w.wavestrx(i), fy = w.wavestry(i);
    if (!(is_nan(fx) || is_nan(fy) || std::fabs(fx) > 10.0f || std::fabs(fy) > 10.0f)) continue;
    con("ERROR: Found NaN");
    con("i:          " + list_item(i));
    con("h(i):       " + list_item(flow.h(i)));
    con("wavstrx(i): " + list_item(fx));
    con("wavstry(i): " + list_item(fy));
    con("whgt(i):    " + list_item(w.Whgt(i)));
    con("wunitx(i):  " + list_item(w.wunitx(i)));
    con("wunity(i):  " + list_item(w.wunity(i)));
    con("wlen(i):    " + list_item(w.Wlen(i)));
    con("wper(i):    " + list_item(w.Wper(i)));
    con("Sxx(i):     " + list_item(sxx(i)));
    con("Sxy(i):     " + list_item(sxy(i)));
    con("Syy(i):     " + list_item(syy(i)));
    pause_run("  Press any key to continue");
  }
}

void WAVE_RADSTRESS_WAVEGRID() {
  const COUPLING_DATA& cp = coupling;
  WAVEGRID_FIELDS& g = wavegrid;
  TRANSFER_WORK& t = transfer_work;
  const int ni = cp.niw, nj = cp.njw;
  fit(t.axx, ni, nj);
  fit(t.ayy, ni, nj);
  fit(t.axy, ni, nj);
  const float rho = hydro.rhow;
  parallel_for(1, nj, [&](int j) {
    for (int i = 1; i <= ni; ++i) {
      const float h = cp.htot_wav(i, j);
      const float k = h < 0.01f ? 0.0f : point_k(i, j);
      if (k == 0.0f) {
        t.axx(i, j) = t.ayy(i, j) = t.axy(i, j) = 0.0f;
        continue;
      }
      const float kh = std::min(k * h, 10.0f);
      const float n = 0.5f + kh / std::sinh(2.0f * kh);
      const float E = 0.613125f * rho * g.wheight(i, j) * g.wheight(i, j);
      const float c = g.wcos(i, j), s = g.wsin(i, j);
      t.axx(i, j) = E * ((c * c + 1.0f) * n - 0.5f);
      t.ayy(i, j) = E * ((s * s + 1.0f) * n - 0.5f);
      t.axy(i, j) = E * n * s * c;
    }
  });
  parallel_for(1, nj, [&](int j) {
    for (int i = 1; i <= ni; ++i) {
      g.wxrs1(i, j) = (-ddx(t.axx, i, j) - ddy(t.axy, i, j)) / rho;
      g.wyrs1(i, j) = (-ddx(t.axy, i, j) - ddy(t.ayy, i, j)) / rho;
    }
  });
}

void WAVE_DISS_WAVEGRID() {
  const COUPLING_DATA& cp = coupling;
  WAVEGRID_FIELDS& g = wavegrid;
  TRANSFER_WORK& t = transfer_work;
  const int ni = cp.niw, nj = cp.njw;
  fit(t.axx, ni, nj);
  const float rho = hydro.rhow;
  parallel_for(1, nj, [&](int j) {
    for (int i = 1; i <= ni; ++i) {
      const float h = cp.htot_wav(i, j);
      const float k = h < 0.01f ? 0.0f : point_k(i, j);
      if (k == 0.0f) {
        t.axx(i, j) = 0.0f;
        continue;
      }
      // kh is not capped here: kh / sinh(2kh) goes to 0 in deep water either way.
      const float kh = k * h;
      const float H = g.wheight(i, j);
      t.axx(i, j) = (kTwoPi / k) / g.wperiod(i, j) * 0.613125f * (kh / std::sinh(2.0f * kh) + 0.5f) * rho * H * H;
    }
  });
  parallel_for(1, nj, [&](int j) {
    for (int i = 1; i <= ni; ++i)
      g.wdissip(i, j) = std::fabs(-ddx(t.axx, i, j) - ddy(t.axx, i, j)) * g.wbreak(i, j);
  });
}

}  // namespace tav
