// WAVE_FORCING: the force the waves exert on the water column, per unit area and density,
//
//   Fx = -(dSxx/dx + dSxy/dy),   Fy = -(dSxy/dx + dSyy/dy),
//
// from the radiation stresses of the march. Optionally a surface roller is marched across the
// grid first: breaking feeds it, it travels with the shallow-water speed and decays, and its
// stresses R (cos^2, sin cos, sin^2) are taken off the wave stresses. Derivatives are centred
// between the neighbours' centres, one-sided (second order) at the first and last column; the
// first and last rows copy their neighbours. Beside dry cells the forcing is capped. With two
// views the first view's forcing is turned half a turn into the second's frame and added.
//
// Every loop over cells writes only its own cell and runs over rows in parallel (static
// division), so the result is the same for any thread count; the roller marches column by column.
#include <omp.h>

#include <algorithm>
#include <cmath>

#include "wave/wave.h"

namespace tav {

namespace {

// body(j) for rows j1..j2, each worth `cells` cells of work, in parallel when there is enough.
template <typename Body>
void rows(int j1, int j2, int cells, Body body) {
  const bool par = static_cast<long long>(j2 - j1 + 1) * cells >= 4096 && !omp_in_parallel() && omp_get_max_threads() > 1;
#pragma omp parallel for schedule(static) if (par)
  for (int j = j1; j <= j2; ++j) body(j);
}

// The surface roller's energy, marched along x, and its stresses taken off the wave stresses.
void surface_roller() {
  WAVE_STATIC_ARRAYS& w = wave;
  const int ni = w.NI, nj = w.NJ;
  const float g = w.g_wave, d2r = w.deg2rad;
  const float roll = static_cast<float>(w.opt.iroll);
  Array2<float>& C = w.roll_c;
  Array2<float>& R = w.roll_e;
  R.fill(0.0f);
  rows(1, nj, ni, [&](int j) {
    for (int i = 1; i <= ni; ++i) C(i, j) = std::sqrt(g * std::max(w.dep(i, j), 0.01f));
  });
  // Column i + 1 from column i: the dissipation and flags of the new column, the rest of the old.
  for (int i = 1; i <= ni - 1; ++i) {
    rows(2, nj - 1, 4, [&](int j) {
      const float tu = w.wave_dir(i, j + 1) * d2r, td = w.wave_dir(i, j - 1) * d2r;
      const float Y = (std::sin(tu) * C(i, j + 1) * R(i, j + 1) - std::sin(td) * C(i, j - 1) * R(i, j - 1)) /
                      (w.dyl(j) + (w.dyl(j - 1) + w.dyl(j + 1)) / 2.0f);
      if (w.dep(i, j) < 0.01f || w.view_hgt(i, j) < 0.01f) return;
      float S = 0.25f * roll * w.brk_diss(i + 1, j) - 0.025f * g * roll * R(i, j) / C(i, j) - Y;
      if (w.dxl(i) > 10.0f) {
        if (w.brk_flag(i + 1, j) == 0) S = std::max(S, -1e-7f);
        if (w.brk_flag(i + 1, j - 1) * w.brk_flag(i + 1, j + 1) == 0) S = std::max(S, -1e-7f);
      }
      const float t0 = w.wave_dir(i, j) * d2r, t1 = w.wave_dir(i + 1, j) * d2r;
      R(i + 1, j) = (R(i, j) * C(i, j) * std::cos(t0) + w.dxl(i) * S) / std::max(0.5f, C(i + 1, j) * std::cos(t1));
    });
    if (nj >= 2) {
      R(i + 1, 1) = R(i + 1, 2);
      R(i + 1, nj) = R(i + 1, nj - 1);
    }
  }
  rows(1, nj, ni, [&](int j) {
    for (int i = 1; i <= ni; ++i) {
      const float t = w.wave_dir(i, j) * d2r, c = std::cos(t), s = std::sin(t), r = R(i, j);
      w.rs_xx(i, j) -= r * c * c;
      w.rs_yy(i, j) -= r * s * s;
      w.rs_xy(i, j) -= r * s * c;
    }
  });
}

// dS/dx of every cell into D: one-sided at the first and last column, centred between the
// neighbours' centres inside. A grid of fewer than three columns has no such difference: 0.
void x_derivative(const Array2<float>& S, Array2<float>& D) {
  const WAVE_STATIC_ARRAYS& w = wave;
  const int ni = w.NI, nj = w.NJ;
  rows(1, nj, ni, [&](int j) {
    if (ni < 3) {
      for (int i = 1; i <= ni; ++i) D(i, j) = 0.0f;
      return;
    }
    D(1, j) = (-3.0f * S(1, j) + 4.0f * S(2, j) - S(3, j)) / (w.dxl(1) + w.dxl(2));
    for (int i = 2; i <= ni - 1; ++i)
      D(i, j) = (S(i + 1, j) - S(i - 1, j)) / (w.dxl(i) + (w.dxl(i - 1) + w.dxl(i + 1)) / 2.0f);
    D(ni, j) = (3.0f * S(ni, j) - 4.0f * S(ni - 1, j) + S(ni - 2, j)) / (w.dxl(ni - 1) + w.dxl(ni));
  });
}

// dS/dy of rows 2..NJ-1 into D, centred.
void y_derivative(const Array2<float>& S, Array2<float>& D) {
  const WAVE_STATIC_ARRAYS& w = wave;
  const int ni = w.NI;
  rows(2, w.NJ - 1, ni, [&](int j) {
    const float dist = w.dyl(j) + (w.dyl(j - 1) + w.dyl(j + 1)) / 2.0f;
    for (int i = 1; i <= ni; ++i) D(i, j) = (S(i, j + 1) - S(i, j - 1)) / dist;
  });
}

// The forcing of wet cell (i, j), capped where dry cells lie beside it (side neighbours first,
// else the diagonal ones; the grid's edge is never dry): |F| at most 0.0005 sqrt(dx^2 + dy^2) / n.
void cell_forcing(int i, int j) {
  WAVE_STATIC_ARRAYS& w = wave;
  if (w.dep(i, j) < 0.01f) {
    w.rs_fx(i, j) = 0.0f;
    w.rs_fy(i, j) = 0.0f;
    return;
  }
  float fx = -(w.drs_xx_dx(i, j) + w.drs_xy_dy(i, j));
  float fy = -(w.drs_xy_dx(i, j) + w.drs_yy_dy(i, j));
  const int ni = w.NI, nj = w.NJ;
  const int ip = std::min(i + 1, ni), im = std::max(i - 1, 1), jp = std::min(j + 1, nj), jm = std::max(j - 1, 1);
  const auto dry = [&](int a, int b) { return w.dep(a, b) <= 0.0f ? 1 : 0; };
  int n = dry(ip, j) + dry(im, j) + dry(i, jp) + dry(i, jm);
  if (n == 0) n = dry(ip, jp) + dry(im, jp) + dry(ip, jm) + dry(im, jm);
  if (n > 0) {
    const float dx = w.dxl(i), dy = w.dyl(j);
    const float f = 0.0005f * std::sqrt(dx * dx + dy * dy) / static_cast<float>(n) / std::sqrt(fx * fx + 1e-10f + fy * fy);
    if (f < 1.0f) {
      fx *= f;
      fy *= f;
    }
  }
  w.rs_fx(i, j) = fx;
  w.rs_fy(i, j) = fy;
}

}  // namespace

void WAVE_FORCING() {
  WAVE_STATIC_ARRAYS& w = wave;
  const int ni = w.NI, nj = w.NJ;
  if (w.opt.ibk >= 2 && w.opt.iroll != 0) surface_roller();

  x_derivative(w.rs_xx, w.drs_xx_dx);
  x_derivative(w.rs_xy, w.drs_xy_dx);
  y_derivative(w.rs_xy, w.drs_xy_dy);
  y_derivative(w.rs_yy, w.drs_yy_dy);
  if (nj >= 2) {
    for (Array2<float>* p : {&w.drs_xx_dx, &w.drs_xy_dx, &w.drs_xy_dy, &w.drs_yy_dy}) {
      Array2<float>& a = *p;
      for (int i = 1; i <= ni; ++i) {
        a(i, 1) = a(i, 2);
        a(i, nj) = a(i, nj - 1);
      }
    }
  }

  if (w.pass_no == 2) {
    w.fx_keep = w.rs_fx;
    w.fy_keep = w.rs_fy;
  }
  rows(1, nj, ni, [&](int j) {
    for (int i = 1; i <= ni; ++i) cell_forcing(i, j);
  });

  // Two views: the first view's forcing, turned half a turn (indices mirrored both ways, both
  // components negated), is what the second view's adds to.
  if (w.pass_no == 1) {
    rows(1, nj, ni, [&](int j) {
      for (int i = 1; i <= ni; ++i) {
        w.fx_keep(i, j) = -w.rs_fx(i, j);
        w.fy_keep(i, j) = -w.rs_fy(i, j);
      }
    });
    rows(1, nj, ni, [&](int j) {
      for (int i = 1; i <= ni; ++i) {
        w.rs_fx(i, j) = w.fx_keep(ni + 1 - i, nj + 1 - j);
        w.rs_fy(i, j) = w.fy_keep(ni + 1 - i, nj + 1 - j);
      }
    });
  } else if (w.pass_no == 2) {
    rows(1, nj, ni, [&](int j) {
      for (int i = 1; i <= ni; ++i) {
        w.rs_fx(i, j) += w.fx_keep(i, j);
        w.rs_fy(i, j) += w.fy_keep(i, j);
      }
    });
  }
}

void WAVE_FLUX_DIVERGENCE() {
  WAVE_STATIC_ARRAYS& w = wave;
  const int ni = w.NI, nj = w.NJ;
  // The divergence goes to scratch planes that nothing reads.
  Array2<float> dqx(w.vflux_x.size1(), w.vflux_x.size2()), dqy(w.vflux_y.size1(), w.vflux_y.size2());
  x_derivative(w.vflux_x, dqx);
  y_derivative(w.vflux_y, dqy);
  for (int j = 2; j <= nj - 1; ++j)
    for (int i = 1; i <= ni; ++i) w.brk_diss(i, j) = std::min(0.0f, w.brk_diss(i, j));
  if (nj >= 2) {
    for (int i = 1; i <= ni; ++i) {
      w.brk_diss(i, 1) = w.brk_diss(i, 2);
      w.brk_diss(i, nj) = w.brk_diss(i, nj - 1);
    }
  }
  if (w.pass_no == 1) {
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        w.fx_keep(i, j) = -w.vflux_x(i, j);
        w.fy_keep(i, j) = -w.vflux_y(i, j);
      }
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        w.vflux_x(i, j) = w.fx_keep(ni + 1 - i, nj + 1 - j);
        w.vflux_y(i, j) = w.fy_keep(ni + 1 - i, nj + 1 - j);
      }
  }
}

}  // namespace tav
