// Radiation stresses and wave fluxes of a column of the march, from its spectrum colspec and wave
// numbers colwk. Per unit density, summed over the bins with n = 1/2 (1 + 2kh / sinh 2kh):
//
//   Sxx = g sum E (n (1 + cos^2) - 1/2),  Syy = g sum E (n (1 + sin^2) - 1/2),  Sxy = g sum E n cos sin,
//
// with the depth h the mean of the cell and its two neighbours in the column; the energy flux
// g sum E Cg (cos, sin) with Cg = (omega / 2k)(1 + 2kh / sinh 2kh). Only the arguments of sinh are
// capped at 10 (the numerators are not). The rows of a column are independent and run side by
// side; each writes only its own cell.
#include <omp.h>

#include <algorithm>
#include <cmath>

#include "wave/wave.h"

namespace tav {

namespace {

// body(j) for rows 2..NJ-1, side by side when the column holds enough work.
template <typename Body>
void interior_rows(long long work_per_row, Body body) {
  const int nj = wave.NJ;
  const bool par = static_cast<long long>(nj) * work_per_row >= 20000 && !omp_in_parallel() && omp_get_max_threads() > 1;
#pragma omp parallel for schedule(static) if (par)
  for (int j = 2; j <= nj - 1; ++j) body(j);
}

// Rows 1 and NJ of column i of a plane take rows 2 and NJ - 1.
void copy_edge_rows(Array2<float>& a, int i) {
  const int nj = wave.NJ;
  if (nj < 2) return;
  a(i, 1) = a(i, 2);
  a(i, nj) = a(i, nj - 1);
}

long long bins() { return static_cast<long long>(wave.nf) * std::max(1, wave.jd2 - wave.jd1 + 1); }

}  // namespace

void RADSTRESS_COLUMN(int store, int depth_col) {
  WAVE_STATIC_ARRAYS& w = wave;
  const float g = w.g_wave;
  const bool backward = w.bwd_pass == 1;
  interior_rows(bins(), [&](int j) {
    float sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
    const float d = w.dep(depth_col, j);
    if (d > 0.001f) {
      float h = (w.dep(depth_col, j - 1) + d + w.dep(depth_col, j + 1)) / 3.0f;
      if (h <= 0.01f) h = d;
      for (int m = w.jd1; m <= w.jd2; ++m) {
        const float c = w.cosdir(m), s = w.sindir(m);
        for (int k = 1; k <= w.nf; ++k) {
          const float kw = w.colwk(j, k, m);
          if (kw <= 1e-10f) continue;
          const float E = w.colspec(j, k, m);
          const float x = 2.0f * kw * h;
          const float n = 0.5f * (1.0f + x / std::sinh(std::min(x, 10.0f)));
          sxx += E * (n * (1.0f + c * c) - 0.5f);
          syy += E * (n * (1.0f + s * s) - 0.5f);
          sxy += E * n * c * s;
        }
      }
    }
    sxx *= g;
    syy *= g;
    sxy *= g;
    // The reflected waves of the backward pass add their normal stresses and take off their cross
    // stress.
    if (backward) {
      w.rs_xx(store, j) += sxx;
      w.rs_yy(store, j) += syy;
      w.rs_xy(store, j) -= sxy;
    } else {
      w.rs_xx(store, j) = sxx;
      w.rs_yy(store, j) = syy;
      w.rs_xy(store, j) = sxy;
    }
  });
  for (Array2<float>* a : {&w.rs_xx, &w.rs_xy, &w.rs_yy}) copy_edge_rows(*a, store);
}

void ENERGY_FLUX_COLUMN(int i) {
  WAVE_STATIC_ARRAYS& w = wave;
  const float g = w.g_wave, pi = w.pi;
  const bool add = w.pass_no > 1;
  interior_rows(bins(), [&](int j) {
    float fx = 0.0f, fy = 0.0f;
    const float h = w.dep(i, j);
    if (h > 0.001f) {
      for (int m = w.jd1; m <= w.jd2; ++m) {
        for (int k = 1; k <= w.nf; ++k) {
          const float kw = w.colwk(j, k, m);
          if (kw <= 1e-10f) continue;
          const float r = 2.0f * kw * h;
          const float G = 1.0f + r / std::sinh(std::min(r, 10.0f));
          const float cge = w.colspec(j, k, m) * pi * w.freq(k) * G / kw;
          fx += w.cosdir(m) * g * cge;
          fy += w.sindir(m) * g * cge;
        }
      }
    }
    if (add) {
      w.vflux_x(i, j) += fx;
      w.vflux_y(i, j) += fy;
    } else {
      w.vflux_x(i, j) = fx;
      w.vflux_y(i, j) = fy;
    }
  });
}

void WAVE_VOLUME_FLUX_COLUMN(int i) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int nj = w.NJ;
  const bool add = w.pass_no >= 2;
  for (int j = 2; j <= nj - 1; ++j) {
    float q = 0.0f;
    const float d = w.dep(i, j);
    const float theta = w.rowmdir(j);
    if (d > 0.001f) {
      float h = (w.dep(i, j - 1) + d + w.dep(i, j + 1)) / 3.0f;
      if (h <= 0.001f) h = d;
      const int b = std::clamp(static_cast<int>((w.pi_half - w.dtheta + theta) / w.dtheta + 1.5f), w.jd1, w.jd2);
      const float k = w.colwk(j, w.kpeak, b);
      const float H = w.view_hgt(i, j), T = w.wave_per(i, j);
      // A bin without a wave number carries nothing (as in the stresses and the energy flux).
      if (k > 1e-10f && T > 0.0f)
        q = w.pi_half * H * H / (T * k) * (h * k / (4.0f * std::sinh(std::min(2.0f * k * h, 10.0f))) + 0.125f);
    }
    const float qx = q * std::cos(theta), qy = q * std::sin(theta);
    if (add) {
      w.vflux_x(i, j) += qx;
      w.vflux_y(i, j) += qy;
    } else {
      w.vflux_x(i, j) = qx;
      w.vflux_y(i, j) = qy;
    }
  }
  for (Array2<float>* a : {&w.vflux_x, &w.vflux_y}) {
    copy_edge_rows(*a, i);
    if (nj < 3) continue;
    // Three-row means, each from the values before any was replaced.
    float prev = (*a)(i, 1);
    for (int j = 2; j <= nj - 1; ++j) {
      const float here = (*a)(i, j);
      (*a)(i, j) = (prev + here + (*a)(i, j + 1)) / 3.0f;
      prev = here;
    }
  }
}

}  // namespace tav
