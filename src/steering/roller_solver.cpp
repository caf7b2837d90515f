// The surface roller on the wave grid: the steady balance of E, twice the roller energy,
//
//   d(cx E)/dx + d(cy E)/dy = roller_eff wdissip - 9.81 roller_diss E / c,
//
// with c = sqrt(9.81 h) and (cx, cy) = c (wcos, wsin) + (u, v), solved by pseudo-time steps
// dE = dt (source - divergence - dissipation) in Gauss-Seidel sweeps: i outer (2..niw-1), j inner,
// each new E written at once and read by the points after it. That order is part of the result,
// so the sweep runs on one thread. To be fast anyway it works on copies of E and of the fields it
// reads laid out in sweep order (j fastest), which keeps its reads sequential on large grids, and
// it takes four columns at a time, each a row behind the one before, so that four chains of
// updates along j overlap: a point reads other columns only in its own row, so it sees the values
// the plain sweep shows it. The arithmetic is that of the written form, divisions included, and
// the squared changes are summed in the plain order: the bits are the same.
//
// Columns 1 and niw are never swept: they hold what the last call left (zero at first), and the
// flux differences of columns 2 and niw-1 read them as they are. Inactive points (dry, or waves
// below 1e-6 m) keep their E and Drw, and their stale Drw still joins wdissip afterwards.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "hydro/flow_state.h"
#include "steering/roller_internal.h"
#include "steering/steering.h"

namespace tav {

ROLLER_WORK roller_work;

namespace {

// Below this many points the loops around the sweep stay on one thread.
constexpr int kParallelPoints = 4096;
// Columns of the wave grid per block of the transposing loops.
constexpr int kTile = 64;

constexpr int kFirstTest = 20;    // first sweep whose norm is tested
constexpr int kReport = 50;       // sweeps between reports and divergence tests
constexpr int kMaxSweeps = 1000;  // the iteration ends as converged after this many

// Element (a, b) of a field of n1 x n2 stored with a fastest.
size_t at(int a, int b, int n1) {
  return static_cast<size_t>(a - 1) + static_cast<size_t>(b - 1) * static_cast<size_t>(n1);
}

// Blocks of kTile columns of the wave grid, block(first, last) for each, divided among the
// threads on large grids. Each block writes only its own columns, so the division changes no bit.
template <typename Block>
void column_blocks(Block block) {
  const int ni = coupling.niw;
  const int blocks = (ni + kTile - 1) / kTile;
  const int min_blocks = coupling.nijw >= kParallelPoints ? 2 : INT_MAX;
  parallel_for(
      1, blocks,
      [&](int b) {
        const int first = (b - 1) * kTile + 1;
        block(first, std::min(first + kTile - 1, ni));
      },
      min_blocks);
}

// "   kkkk  n.nnnE+xx": the sweep and its residual norm.
std::string iteration_line(int k, float norm) { return "   " + fmt_I(k, 4) + "  " + fmt_ES(norm, 12, 3); }

// What a point of the sweep reads: the constants of the sweep, the spacings along j, and the views
// of its column i and of the columns beside it (i - 2 and i + 2 only where they are read).
struct SweepConsts {
  int ni, nj;
  float dt, hdt, gb;  // dt, 0.5 dt, 9.81 roller_diss
  OneBased<const float> dyf, dy2, dyy;  // dyy(j) = dyf(j + 1) dyf(j), LAX's product (1 < j < njw)
};

struct Column {
  int i;
  OneBased<float> E, D;
  OneBased<const float> Em2, Em, Ep, Ep2, cxm2, cxm, cx, cxp, cxp2, cy, c, src;
  const unsigned char* act;        // act[j], from 1
  float dxfi, dxfp, dx2i, dxx;     // dxf(i), dxf(i + 1), dx2(i), dxf(i + 1) dxf(i)
};

Column column(int i) {
  ROLLER_WORK& w = roller_work;
  const int ni = coupling.niw, nj = coupling.njw;
  auto at_col = [nj](std::vector<float>& v, int k) { return one_based(v.data() + static_cast<size_t>(k - 1) * nj); };
  auto in_col = [nj](const std::vector<float>& v, int k) {
    return one_based(v.data() + static_cast<size_t>(k - 1) * nj);
  };
  const OneBased<const float> none{nullptr};
  Column k{i,
           at_col(w.E, i),
           at_col(w.D, i),
           i > 2 ? in_col(w.E, i - 2) : none,
           in_col(w.E, i - 1),
           in_col(w.E, i + 1),
           i < ni - 1 ? in_col(w.E, i + 2) : none,
           i > 2 ? in_col(w.cx, i - 2) : none,
           in_col(w.cx, i - 1),
           in_col(w.cx, i),
           in_col(w.cx, i + 1),
           i < ni - 1 ? in_col(w.cx, i + 2) : none,
           in_col(w.cy, i),
           in_col(w.c, i),
           in_col(w.src, i),
           w.active.data() + static_cast<size_t>(i - 1) * nj - 1,
           roller.dxf(i),
           roller.dxf(i + 1),
           roller.dx2(i),
           roller.dxf(i + 1) * roller.dxf(i)};
  return k;
}

// The update of point (i, j) by scheme S (1 UPWIND1, 2 LAX, 3 UPWIND2), in place; the square of
// its change, 0 at an inactive point (adding 0 leaves the sum's bits). fx = cx E along i and
// fy = cy E along j; the one-sided differences B1 and F1 both divide by the forward spacing, the
// backward one at i by dxf(i) and the forward one by dxf(i+1). E of the points before (i, j) in
// the sweep is new, of the points after it old.
template <int S>
inline float point(const Column& k, int j, const SweepConsts& q) {
  if (!k.act[j]) return 0.0f;
  const int i = k.i, ni = q.ni, nj = q.nj;
  const OneBased<float> E = k.E;
  const OneBased<const float> cy = k.cy, dyf = q.dyf;
  const float e = E[j];
  const float cx0 = k.cx[j], cy0 = cy[j];
  const float f0 = cx0 * e, g0 = cy0 * e;

  float ax = 0.0f;
  if constexpr (S == 1) {
    if (cx0 > 0.0f)
      ax = (f0 - k.cxm[j] * k.Em[j]) / k.dxfi;
    else if (cx0 < 0.0f)
      ax = (k.cxp[j] * k.Ep[j] - f0) / k.dxfp;
  } else if constexpr (S == 2) {
    ax = (k.cxp[j] * k.Ep[j] - k.cxm[j] * k.Em[j]) / k.dx2i -
         q.hdt * (k.cxp[j] * k.cxp[j] * k.Ep[j] - 2.0f * (cx0 * cx0) * e + k.cxm[j] * k.cxm[j] * k.Em[j]) / k.dxx;
  } else {
    if (cx0 > 0.0f) {
      if (i > 2)
        ax = (3.0f * f0 - 4.0f * (k.cxm[j] * k.Em[j]) + k.cxm2[j] * k.Em2[j]) / (2.0f * k.dxfi);
      else
        ax = (f0 - k.cxm[j] * k.Em[j]) / k.dxfi;
    } else {
      if (i < ni - 1)
        ax = (4.0f * (k.cxp[j] * k.Ep[j]) - 3.0f * f0 - k.cxp2[j] * k.Ep2[j]) / (2.0f * k.dxfi);
      else
        ax = (k.cxp[j] * k.Ep[j] - f0) / k.dxfp;
    }
  }

  float ay = 0.0f;
  if constexpr (S == 3) {
    if (cy0 > 0.0f) {
      if (j > 2)
        ay = (3.0f * g0 - 4.0f * (cy[j - 1] * E[j - 1]) + cy[j - 2] * E[j - 2]) / (2.0f * dyf[j]);
      else if (j == 2)
        ay = (g0 - cy[j - 1] * E[j - 1]) / dyf[j];
    } else {
      if (j < nj - 1)
        ay = (4.0f * (cy[j + 1] * E[j + 1]) - 3.0f * g0 - cy[j + 2] * E[j + 2]) / (2.0f * dyf[j]);
      else if (j == nj - 1)
        ay = (cy[j + 1] * E[j + 1] - g0) / dyf[j + 1];
    }
  } else {
    if (S == 2 && j > 1 && j < nj) {
      ay = (cy[j + 1] * E[j + 1] - cy[j - 1] * E[j - 1]) / q.dy2[j] -
           q.hdt * (cy[j + 1] * cy[j + 1] * E[j + 1] - 2.0f * (cy0 * cy0) * e + cy[j - 1] * cy[j - 1] * E[j - 1]) /
               q.dyy[j];
    } else if (cy0 > 0.0f && j > 1) {
      ay = (g0 - cy[j - 1] * E[j - 1]) / dyf[j];
    } else if (cy0 <= 0.0f && j < nj) {
      ay = (cy[j + 1] * E[j + 1] - g0) / dyf[j + 1];
    }
  }

  const float d = q.gb * e / k.c[j];
  k.D[j] = d;
  const float dE = q.dt * (k.src[j] - ax - d - ay);
  E[j] = std::max(e + dE, 0.0f);
  return dE * dE;
}

// Columns i0 .. i0 + M - 1 of the sweep, skewed: at step t column i0 + m takes row t - m. A point
// reads the other columns only in its own row, where the columns before it have passed already
// and those after it have not: every point sees exactly what the plain sweep (one column after
// the other) shows it, and the M chains of updates along j overlap in the processor. The squared
// changes join s in the plain sweep's order: those of the first column as they come, the others'
// after it from `held`.
template <int S, int M>
float sweep_columns(int i0, float s, const SweepConsts& q, std::vector<float>& held) {
  const int nj = q.nj;
  Column cols[M];
  for (int m = 0; m < M; ++m) cols[m] = column(i0 + m);
  auto row = [&](int m, int j) {
    const float d2 = point<S>(cols[m], j, q);
    if (m == 0)
      s += d2;
    else
      held[static_cast<size_t>(m - 1) * nj + static_cast<size_t>(j - 1)] = d2;
  };
  for (int t = 1; t <= nj + M - 1; ++t) {
    // Columns m with a row 1 <= t - m <= njw at this step: all of them but at the start and end.
    const int lo = std::max(0, t - nj), hi = std::min(M - 1, t - 1);
    if (lo == 0 && hi == M - 1) {
      for (int m = 0; m < M; ++m) row(m, t - m);
    } else {
      for (int m = lo; m <= hi; ++m) row(m, t - m);
    }
  }
  for (int m = 1; m < M; ++m)
    for (int j = 1; j <= nj; ++j) s += held[static_cast<size_t>(m - 1) * nj + static_cast<size_t>(j - 1)];
  return s;
}

// Columns taken together by the skewed sweep.
constexpr int kSkew = 4;

template <int S>
float sweep_scheme() {
  const ROLLER_DATA& r = roller;
  const int ni = coupling.niw, nj = coupling.njw;
  std::vector<float> dyy(static_cast<size_t>(nj) + 1, 0.0f);
  for (int j = 2; j <= nj - 1; ++j) dyy[static_cast<size_t>(j)] = r.dyf(j + 1) * r.dyf(j);
  const float dt = roller_work.dt;
  const SweepConsts q{ni,
                      nj,
                      dt,
                      0.5f * dt,
                      9.81f * r.roller_diss,
                      one_based(r.dyf),
                      one_based(r.dy2),
                      one_based(static_cast<const float*>(dyy.data() + 1))};
  std::vector<float> held(static_cast<size_t>(kSkew - 1) * static_cast<size_t>(nj));
  float s = 0.0f;
  int i = 2;
  for (; i + kSkew - 1 <= ni - 1; i += kSkew) s = sweep_columns<S, kSkew>(i, s, q, held);
  for (; i <= ni - 1; ++i) s = sweep_columns<S, 1>(i, s, q, held);
  return s;
}

// The roller stresses of E (wave grid order) and from them the tapered force over the density,
// added to the radiation-stress forcing; Drw joins the dissipation at every point.
void add_force() {
  ROLLER_WORK& w = roller_work;
  ROLLER_DATA& r = roller;
  WAVEGRID_FIELDS& g = wavegrid;
  const COUPLING_DATA& cp = coupling;
  const int ni = cp.niw, nj = cp.njw;
  const size_t n = static_cast<size_t>(cp.nijw);
  // The sweep's buffers are free now: the stresses take their place.
  std::vector<float>&Sxx = w.E, &Sxy = w.D, &Syy = w.src;
  for (std::vector<float>* v : {&Sxx, &Sxy, &Syy})
    if (v->size() != n) v->resize(n);
  const int min_cols = cp.nijw >= kParallelPoints ? 2 : INT_MAX;
  parallel_for(
      1, nj,
      [&](int j) {
        for (int i = 1; i <= ni; ++i) {
          const float wc = g.wcos(i, j), ws = g.wsin(i, j), e = r.Er2w(i, j);
          const size_t k = at(i, j, ni);
          Sxx[k] = wc * wc * e;
          Sxy[k] = wc * ws * e;
          Syy[k] = ws * ws * e;
        }
      },
      min_cols);

  const float h0 = std::max(5.0f * hydro.hdry, 0.05f);
  const float rho = hydro.rhow;
  const float pi = 3.1415927f;
  parallel_for(
      1, nj,
      [&](int j) {
        const int jp = std::min(j + 1, nj), jm = std::max(j - 1, 1);
        for (int i = 1; i <= ni; ++i) {
          const int ip = std::min(i + 1, ni), im = std::max(i - 1, 1);
          g.wdissip(i, j) = g.wdissip(i, j) + r.Drw(i, j);
          const float d = std::min(std::max(cp.htot_wav(i, j) - h0, 0.0f), h0);
          const float taper = 0.5f - 0.5f * std::cos(pi * d / h0);
          const float fx = taper * (-(Sxx[at(ip, j, ni)] - Sxx[at(im, j, ni)]) / r.dx2(i) -
                                    (Sxy[at(i, jp, ni)] - Sxy[at(i, jm, ni)]) / r.dy2(j));
          const float fy = taper * (-(Syy[at(i, jp, ni)] - Syy[at(i, jm, ni)]) / r.dy2(j) -
                                    (Sxy[at(ip, j, ni)] - Sxy[at(im, j, ni)]) / r.dx2(i));
          r.Frxw(i, j) = fx / rho;
          r.Fryw(i, j) = fy / rho;
          g.wxrs1(i, j) = g.wxrs1(i, j) + r.Frxw(i, j);
          g.wyrs1(i, j) = g.wyrs1(i, j) + r.Fryw(i, j);
        }
      },
      min_cols);
}

}  // namespace

namespace roller_detail {

void prepare() {
  ROLLER_WORK& w = roller_work;
  const ROLLER_DATA& r = roller;
  const COUPLING_DATA& cp = coupling;
  const WAVEGRID_FIELDS& g = wavegrid;
  const int ni = cp.niw, nj = cp.njw;
  const size_t n = static_cast<size_t>(ni) * static_cast<size_t>(nj);
  for (std::vector<float>* v : {&w.c, &w.cx, &w.cy, &w.E, &w.D, &w.src})
    if (v->size() != n) v->resize(n);
  if (w.active.size() != n) w.active.resize(n);
  const float hdry = hydro.hdry, eta = r.roller_eff;

  // The smallest min(dxf(i), dyf(j)) / max(c, 0.1) of each column i < niw, active or not.
  std::vector<float> colmin(static_cast<size_t>(ni) + 1, 1e20f);
  column_blocks([&](int first, int last) {
    for (int j = 1; j <= nj; ++j) {
      for (int i = first; i <= last; ++i) {
        const float h = cp.htot_wav(i, j);
        const float c = std::sqrt(9.81f * (h > hdry ? h : hdry));
        const size_t t = at(j, i, nj);
        w.c[t] = c;
        w.cx[t] = c * g.wcos(i, j) + cp.u_wav(i, j);
        w.cy[t] = c * g.wsin(i, j) + cp.v_wav(i, j);
        w.active[t] = h > hdry && g.wheight(i, j) > 1e-6f;
        w.src[t] = eta * g.wdissip(i, j);
        w.E[t] = r.Er2w(i, j);
        w.D[t] = r.Drw(i, j);
        if (i < ni) {
          float& m = colmin[static_cast<size_t>(i)];
          m = std::min(m, std::min(r.dxf(i), r.dyf(j)) / std::max(c, 0.1f));
        }
      }
    }
  });
  // A minimum is exact in any order.
  float m = 1e20f;
  for (int i = 1; i <= ni - 1; ++i) m = std::min(m, colmin[static_cast<size_t>(i)]);
  w.dt = 0.5f * m;
}

float sweep() {
  switch (roller.roller_scheme) {
    case 1: return sweep_scheme<1>();
    case 2: return sweep_scheme<2>();
    default: return sweep_scheme<3>();
  }
}

}  // namespace roller_detail

void ROLLER_EVAL() {
  ROLLER_WORK& w = roller_work;
  ROLLER_DATA& r = roller;
  const COUPLING_DATA& cp = coupling;
  DiagBlock log;
  diag("*** Starting Roller ****");
  con("");
  con("*** Starting Roller ****");

  roller_detail::prepare();
  diag("Iteration  Error");
  con("Iteration  Error");

  // Without breaking anywhere the balance has no source, and its steady state is no roller at
  // all: that is what a calm sea gets, dry points included, rather than the last run's rollers
  // swept towards zero only to the tolerance (and kept where the points are dry now).
  const bool at_rest = std::none_of(w.src.begin(), w.src.end(), [](float s) { return s != 0.0f; });
  if (at_rest) {
    std::fill(w.E.begin(), w.E.end(), 0.0f);
    std::fill(w.D.begin(), w.D.end(), 0.0f);
  }

  // r0 is the reference norm: that of the first sweep, then of the last 50th.
  const float tol = r.roller_tol;
  float r0 = 0.0f, norm = 0.0f;
  int k = at_rest ? 0 : 1;
  bool diverged = false;
  while (!at_rest) {
    const float s = roller_detail::sweep();
    norm = std::sqrt(s / static_cast<float>(cp.nijw));
    if (k == 1) {
      both(iteration_line(k, norm));
      r0 = norm;
      ++k;
      continue;
    }
    if (k >= kFirstTest) {
      const float change = std::fabs(norm - r0);
      if (norm < tol || change < 1e-6f || change / std::max(norm, tol) < 0.01f) break;
      if (k % kReport == 0) {
        both(iteration_line(k, norm));
        // A norm that is not a number diverges too: it would never converge, and after the
        // last sweep it would pass its NaN on to the forcing.
        if (!(norm <= r0)) {
          diverged = true;
          break;
        }
        r0 = norm;
      }
    }
    if (++k > kMaxSweeps) break;
  }

  // Back into the wave grid's layout, also when diverged: the next call starts from here.
  column_blocks([&](int first, int last) {
    for (int j = 1; j <= cp.njw; ++j)
      for (int i = first; i <= last; ++i) {
        const size_t t = at(j, i, cp.njw);
        r.Er2w(i, j) = w.E[t];
        r.Drw(i, j) = w.D[t];
      }
  });

  if (diverged) {
    both("WARNING: Roller Model Divergent");
    both("  Roller Stresses Ignored");
  } else {
    both(iteration_line(k, norm));
    add_force();
    ROLLER_WRITE();
  }
  con("*** Roller Finished ****");
  con("");
  diag("*** Roller Finished ****");
}

}  // namespace tav
