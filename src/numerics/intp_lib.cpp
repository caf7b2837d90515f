#include "core/parallel.h"
#include "numerics/intp_lib.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "core/console.h"
#include "core/stop.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "numerics/numerics_internal.h"

namespace tav {

INTP_DATA intp;

void INTP_INIT() {
  INTP_FACE_WEIGHTS();
  if (grid.npolycells > 0) {
    intp.wnode.resize(grid.nnodes, grid.nmaxcellnode);
    INTP_NODE_WEIGHTS(grid.nnodes, grid.nncell, grid.nmaxcellnode, grid.node2cell, grid.ncells, grid.ncellsD,
                      grid.areap, intp.wnode);
  }
}

// Cartesian and telescoping cells set their own slots from the two cell sizes across the face,
// so the two sides of a face add up to 1 without one cell writing the other's row. Polygon
// faces are set by their owner on both sides from the normal distances to the face.
void INTP_FACE_WEIGHTS() {
  const GRID_DATA& g = grid;
  FaceArray<float>& fintp = intp.fintp;
  fintp.resize(g.ncellsD, g.nmaxfaces);
  for (int j = 1; j <= nreg_listed(); ++j) {
    const int c = g.regcells(j);
    for (int k = 1; k <= 4; ++k) {
      const int n = g.cell2cell(c, k);
      fintp(c, k) = (k == 1 || k == 3) ? g.dy(c) / (g.dy(c) + g.dy(n)) : g.dx(c) / (g.dx(c) + g.dx(n));
    }
  }
  for (int j = 1; j <= njoint_listed(); ++j) {
    const int c = g.jointcells(j);
    for (int k = 1; k <= g.ncface(c); ++k) {
      const int n = g.cell2cell(c, k);
      const int d = g.idirface(c, k);
      fintp(c, k) = (d == 2 || d == 4) ? g.dx(c) / (g.dx(c) + g.dx(n)) : g.dy(c) / (g.dy(c) + g.dy(n));
    }
  }
  for (int c = 1; c <= g.npolycells; ++c) {
    for (int j = 1; j <= g.nfaceown(c); ++j) {
      const int k = g.kfaceown(c, j);
      const int n = g.cell2cell(c, k);
      if (n <= 0) continue;  // closed boundary: the face value is the cell's own
      const int kk = g.llec2llec(c, k);
      const float dc = std::sqrt(g.rnx(c, k) * g.rnx(c, k) + g.rny(c, k) * g.rny(c, k));
      const float dn = std::sqrt(g.rnx(n, kk) * g.rnx(n, kk) + g.rny(n, kk) * g.rny(n, kk));
      fintp(c, k) = dc / (dc + dn);
      fintp(n, kk) = 1.0f - fintp(c, k);
    }
  }
}

namespace {

inline float clamp_between(float v, float a, float b) {
  return std::min(std::max(v, std::min(a, b)), std::max(a, b));
}

// The tables of the option pass, read through views held in the loop (see FaceView).
struct OptionPass {
  FaceView<const int> own, c2c, twin;
  FaceView<const float> fintp, rx, ry, rpx, rpy;
  FaceView<float> phik;
  OneBased<const int> nown, iwet;
  OneBased<const float> phi, gx, gy;
  int ncells;
  int npoly;  // cells 1..npoly are polygons
};

// The tables of the option pass for phi's faces; option -1 and the skew corrections read the
// gradients and offsets, the other options leave the gradients' views empty.
OptionPass option_pass_of(const Array1<float>& phi, FaceArray<float>& phik, const Array1<float>* gx,
                          const Array1<float>* gy) {
  const GRID_DATA& g = grid;
  return OptionPass{face_view(g.kfaceown),
                    face_view(g.cell2cell),
                    face_view(g.llec2llec),
                    face_view(std::as_const(intp.fintp)),
                    face_view(g.rx),
                    face_view(g.ry),
                    face_view(g.rpx),
                    face_view(g.rpy),
                    face_view(phik),
                    one_based(g.nfaceown),
                    one_based(std::as_const(flow.iwet)),
                    one_based(phi),
                    gx != nullptr ? one_based(*gx) : OneBased<const float>{nullptr},
                    gy != nullptr ? one_based(*gy) : OneBased<const float>{nullptr},
                    g.ncells,
                    g.npolycells};
}

// The face value of the option pass for face k of active cell c; IOPT is a compile-time
// constant, so that the face loop keeps only its own case.
template <int IOPT>
[[gnu::always_inline]] inline float option_value(const OptionPass& o, int c, int k, int n, int kk, float f) {
  const float pc = o.phi[c], pn = o.phi[n];
  // Rounded, the weighted sum can leave its two ends by a bit; on a polygon face it is kept
  // between them, so that equal values give exactly that value (a flat surface stays flat).
  const float sum = (1.0f - f) * pc + f * pn;
  const float lin = c <= o.npoly ? clamp_between(sum, pc, pn) : sum;
  if constexpr (IOPT == 0) {
    return lin;
  } else if constexpr (IOPT == 1) {
    const bool wc = o.iwet[c] == 1, wn = o.iwet[n] == 1;
    if (wc && wn) return lin;
    if (wc) return pc;
    if (wn) return pn;
    return 0.5f * (pc + pn);
  } else if constexpr (IOPT == 2) {
    return (n > o.ncells && o.iwet[n] == 0) ? pc : lin;
  } else if constexpr (IOPT == 3) {
    return (o.iwet[c] == 1 && o.iwet[n] == 1) ? lin : 0.0f;
  } else {  // -1
    const float vc = pc + o.gx[c] * o.rx(c, k) + o.gy[c] * o.ry(c, k);
    const float vn = pn + o.gx[n] * o.rx(n, kk) + o.gy[n] * o.ry(n, kk);
    const bool wc = o.iwet[c] == 1, wn = o.iwet[n] == 1;
    if (wc && wn) return clamp_between((1.0f - f) * vc + f * vn, pc, pn);
    if (wc) return vc;
    if (wn) return vn;
    return 0.5f * (pc + pn);
  }
}

// The skew correction of the option pass's value v of polygon face (c,k) (kk the neighbour n's
// slot, f the face weight): both sides corrected between wet cells; a face with one wet side
// takes that cell's value extrapolated along its whole reconstruction vector.
[[gnu::always_inline]] inline float polygon_skew(const OptionPass& o, int c, int k, int n, int kk, float f,
                                                 float v) {
  const bool wc = o.iwet[c] == 1, wn = o.iwet[n] == 1;
  if (wc && wn) {
    v = v + (1.0f - f) * (o.gx[c] * o.rpx(c, k) + o.gy[c] * o.rpy(c, k)) +
        f * (o.gx[n] * o.rpx(n, kk) + o.gy[n] * o.rpy(n, kk));
    return clamp_between(v, o.phi[c], o.phi[n]);
  }
  if (wc) return v + o.gx[c] * o.rx(c, k) + o.gy[c] * o.ry(c, k);
  if (wn) return v + o.gx[n] * o.rx(n, kk) + o.gy[n] * o.ry(n, kk);
  return v;
}

// The option pass over the faces cell c owns: each face's value in both its slots. SKEW (a grid
// of polygon cells alone, the skewness switch on, gradients given): with the skew correction in
// the same visit, the operations of the two passes in their order (the same bits) without a
// barrier between.
template <int IOPT, bool SKEW>
[[gnu::always_inline]] inline void owned_faces(const OptionPass& o, int c) {
  const int nf = o.nown[c];
  for (int j = 1; j <= nf; ++j) {
    const int k = o.own(c, j);
    const int n = o.c2c(c, k);
    if (n <= 0) {  // closed mesh boundary: the cell's own value (0 under option 3 when dry)
      o.phik(c, k) = (IOPT == 3 && o.iwet[c] != 1) ? 0.0f : o.phi[c];
      continue;
    }
    const int kk = o.twin(c, k);
    const float f = o.fintp(c, k);
    float v = option_value<IOPT>(o, c, k, n, kk, f);
    if constexpr (SKEW) v = polygon_skew(o, c, k, n, kk, f, v);
    o.phik(c, k) = v;
    o.phik(n, kk) = v;
  }
}

template <int IOPT, bool SKEW>
void option_pass(const OptionPass& pass, StealRanges& runs) {
  runs.run([&pass](int first, int last) {
    const OptionPass o = pass;  // a copy of its own, so that the stores cannot change the views
    for (int c = first; c <= last; ++c) owned_faces<IOPT, SKEW>(o, c);
  });
}

// Runs fn with the option as a compile-time constant (std::integral_constant); other options
// run nothing.
template <class Fn>
void with_option(int iopt, Fn fn) {
  switch (iopt) {
    case -1: fn(std::integral_constant<int, -1>{}); break;
    case 0: fn(std::integral_constant<int, 0>{}); break;
    case 1: fn(std::integral_constant<int, 1>{}); break;
    case 2: fn(std::integral_constant<int, 2>{}); break;
    case 3: fn(std::integral_constant<int, 3>{}); break;
    default: break;
  }
}

// Whether the skew correction of every face goes with its option value (owned_faces' SKEW): not
// for an option without a pass, whose faces take the correction as they stand.
bool skew_with_option(bool skew, int iopt) {
  return skew && iopt >= -1 && iopt <= 3 && grid.npolycells == grid.ncells && grid.ncells > 0;
}

// The tangential corrections of joint and polygon faces (the skewness switch), inside a region
// after the option pass. The polygon pass writes the faces of other threads' cells and no barrier
// follows it: true when it ran, so that a caller that reads faces next has to wait.
bool skew_passes(const Array1<float>& phi, FaceArray<float>& phik, const Array1<float>& gx, const Array1<float>& gy) {
  const GRID_DATA& g = grid;
  const FaceArray<float>& fintp = intp.fintp;
  const int njoint = njoint_listed();
  // The corrections read the faces of other threads' cells: all must be set first. A loop
  // without cells is skipped, as it would still cost every thread a barrier.
  if (njoint == 0 && g.npolycells == 0) return false;
#pragma omp barrier
  if (njoint > 0) {
    // Joint faces: the tangential offset of each side along the face times its gradient.
    for (const int j : share_of(1, njoint)) {
      const int c = g.jointcells(j);
      for (int jj = 1; jj <= g.nfaceown(c); ++jj) {
        const int k = g.kfaceown(c, jj);
        const int n = g.cell2cell(c, k);
        const int kk = g.llec2llec(c, k);
        const float f = fintp(c, k);
        float v = phik(c, k);
        if (std::fabs(g.fnx(c, k)) > 0.999f) {
          v = v + (1.0f - f) * gy(c) * g.rpy(c, k) + f * gy(n) * g.rpy(n, kk);
        } else {
          v = v + (1.0f - f) * gx(c) * g.rpx(c, k) + f * gx(n) * g.rpx(n, kk);
        }
        v = clamp_between(v, phi(c), phi(n));
        phik(c, k) = v;
        phik(n, kk) = v;
      }
    }
#pragma omp barrier
  }
  if (g.npolycells > 0) {
    const OptionPass o = option_pass_of(phi, phik, &gx, &gy);
    for (const int c : share_of(1, g.npolycells)) {
      for (int jj = 1; jj <= o.nown[c]; ++jj) {
        const int k = o.own(c, jj);
        const int n = o.c2c(c, k);
        if (n <= 0) continue;
        const int kk = o.twin(c, k);
        const float v = polygon_skew(o, c, k, n, kk, o.fintp(c, k), o.phik(c, k));
        o.phik(c, k) = v;
        o.phik(n, kk) = v;
      }
    }
  }
  return g.npolycells > 0;
}

// The option pass over the calling thread's share of the active cells, every slot of each: a
// face the cell owns as option_pass sets it, with the slot of a dummy neighbour; a face its active
// neighbour owns computed as that owner computes it (the same operations on the same values: the
// same bits) into the cell's own slot only. No thread writes another's cells, so a later loop of
// the same shares reads its cells' faces without a barrier, for some redundant arithmetic.
template <int IOPT>
void option_pass_own_slots(const OptionPass& o, int lo, int hi) {
  const Array1<int>& ncface = grid.ncface;
  for (int c = lo; c <= hi; ++c) {
    for (int k = 1; k <= ncface(c); ++k) {
      const int n = o.c2c(c, k);
      if (owns_slot(c, n, o.ncells)) {
        if (n <= 0) {
          o.phik(c, k) = (IOPT == 3 && o.iwet[c] != 1) ? 0.0f : o.phi[c];
          continue;
        }
        const int kk = o.twin(c, k);
        const float v = option_value<IOPT>(o, c, k, n, kk, o.fintp(c, k));
        o.phik(c, k) = v;
        if (n > o.ncells) o.phik(n, kk) = v;
      } else {
        const int kn = o.twin(c, k);
        o.phik(c, k) = option_value<IOPT>(o, n, kn, c, k, o.fintp(n, kn));
      }
    }
  }
}

void cell2face(const Array1<float>& phi, int iopt, FaceArray<float>& phik, const Array1<float>* gx,
               const Array1<float>* gy) {
  if (iopt == -1 && gx == nullptr) {
    both("ERROR: Face interpolation option -1 needs the cell gradients");
    stop_run("", false);
  }
  const bool skew = hydro.skewcorr && gx != nullptr;
  const bool with = skew_with_option(skew, iopt);
  const OptionPass o = option_pass_of(phi, phik, gx, gy);
  // Each cell sets the faces it owns, and a barrier or the region's end follows: threads take
  // what others leave of their parts.
  StealRanges runs(1, grid.ncells, omp_get_max_threads());
#pragma omp parallel
  {
    with_option(iopt, [&](auto opt) {
      if (with) {
        option_pass<decltype(opt)::value, true>(o, runs);
      } else {
        option_pass<decltype(opt)::value, false>(o, runs);
      }
    });
    if (skew && !with) skew_passes(phi, phik, *gx, *gy);
  }
}

}  // namespace

void INTP_CELL2FACE(const Array1<float>& phi, int iopt, FaceArray<float>& phik) {
  cell2face(phi, iopt, phik, nullptr, nullptr);
}

void INTP_CELL2FACE(const Array1<float>& phi, int iopt, FaceArray<float>& phik, const Array1<float>& gx,
                    const Array1<float>& gy) {
  cell2face(phi, iopt, phik, &gx, &gy);
}

namespace {

void own_slots_pass(const Array1<float>& phi, int iopt, FaceArray<float>& phik, const Array1<float>* gx,
                    const Array1<float>* gy, int lo, int hi) {
  const OptionPass o = option_pass_of(phi, phik, gx, gy);
  with_option(iopt, [&](auto opt) { option_pass_own_slots<decltype(opt)::value>(o, lo, hi); });
}

}  // namespace

void intp_cell2face_cells(const Array1<float>& phi, int iopt, FaceArray<float>& phik, const Array1<float>& gx,
                          const Array1<float>& gy, int lo, int hi) {
  own_slots_pass(phi, iopt, phik, &gx, &gy, lo, hi);
}

void intp_cell2face_cells(const Array1<float>& phi, int iopt, FaceArray<float>& phik, int lo, int hi) {
  if (iopt == -1) {
    both("ERROR: Face interpolation option -1 needs the cell gradients");
    stop_run("", false);
  }
  own_slots_pass(phi, iopt, phik, nullptr, nullptr, lo, hi);
}

bool intp_skew_acts() { return hydro.skewcorr && (njoint_listed() > 0 || grid.npolycells > 0); }

void intp_cell2face_in_region(const Array1<float>& phi, int iopt, FaceArray<float>& phik, const Array1<float>& gx,
                              const Array1<float>& gy) {
  // On a grid of polygon cells alone, each face once by its owner, with its skew correction.
  if (skew_with_option(hydro.skewcorr, iopt)) {
    const OptionPass o = option_pass_of(phi, phik, &gx, &gy);
    with_option(iopt, [&](auto opt) {
      for (const int c : share_of(1, grid.ncells)) owned_faces<decltype(opt)::value, true>(o, c);
    });
#pragma omp barrier
    return;
  }
  {
    const ShareTimer timer;
    const Range r = thread_range(1, grid.ncells);
    intp_cell2face_cells(phi, iopt, phik, gx, gy, r.first, r.last);
  }
  if (hydro.skewcorr && skew_passes(phi, phik, gx, gy)) {
#pragma omp barrier
  }
}

void INTERP2FACEGRAD(const Array1<float>& phi, Array1<float>& gx, Array1<float>& gy, FaceArray<float>& phik) {
  const GRID_DATA& g = grid;
  const Array1<int>& iwet = flow.iwet;
  const int ncells = g.ncells;
#pragma omp parallel
  for (const int c : share_of(1, ncells)) {
    for (int j = 1; j <= g.nfaceown(c); ++j) {
      const int k = g.kfaceown(c, j);
      const int n = g.cell2cell(c, k);
      if (n <= 0) {
        phik(c, k) = phi(c);
        continue;
      }
      const float f = intp.fintp(c, k);
      const float v = iwet(n) == 1 ? (1.0f - f) * phi(c) + f * phi(n) : phi(c);
      phik(c, k) = v;
      phik(g.cell2cell(c, k), g.llec2llec(c, k)) = v;
    }
  }
#pragma omp parallel
  for (const int c : share_of(1, ncells)) {
    float sx = 0.0f, sy = 0.0f;
    for (int k = 1; k <= g.ncface(c); ++k) {
      sx += phik(c, k) * g.dsx(c, k);
      sy += phik(c, k) * g.dsy(c, k);
    }
    gx(c) = sx / g.areap(c);
    gy(c) = sy / g.areap(c);
  }
}

// ---- Mesh nodes ----

namespace {

// Normalises the slots of node i to sum 1; a node without an active cell keeps zeros instead
// of dividing by zero.
void normalise_node(Array2<float>& w, int i, int nmaxcellnode, float sum) {
  if (!(sum > 0.0f)) {
    for (int j = 1; j <= nmaxcellnode; ++j) w(i, j) = 0.0f;
    return;
  }
  for (int j = 1; j <= nmaxcellnode; ++j) w(i, j) = w(i, j) / sum;
}

}  // namespace

void INTP_NODE_WEIGHTS(int nnodes, const Array1<int>& nncell, int nmaxcellnode, const Array2<int>& node2cell,
                       int ncells, int ncellsD, const Array1<float>& areap, Array2<float>& w) {
  for (int i = 1; i <= nnodes; ++i) {
    for (int j = 1; j <= nmaxcellnode; ++j) w(i, j) = 0.0f;
    float sum = 0.0f;
    for (int j = 1; j <= nncell(i); ++j) {
      const int k = node2cell(i, j);
      if (k < 1 || k > ncells) continue;
      w(i, j) = 1.0f / areap(k);
      sum += w(i, j);
    }
    normalise_node(w, i, nmaxcellnode, sum);
  }
}

void INTP_NODE_WEIGHTS_IDW(int nnodes, const Array1<int>& nncell, int nmaxcellnode, const Array2<int>& node2cell,
                           int ncells, int ncellsD, const Array1<float>& xnode, const Array1<float>& ynode,
                           const Array1<float>& x, const Array1<float>& y, float power, Array2<float>& w) {
  for (int i = 1; i <= nnodes; ++i) {
    for (int j = 1; j <= nmaxcellnode; ++j) w(i, j) = 0.0f;
    float sum = 0.0f;
    for (int j = 1; j <= nncell(i); ++j) {
      const int k = node2cell(i, j);
      if (k < 1 || k > ncells) continue;
      const float ex = xnode(i) - x(k), ey = ynode(i) - y(k);
      w(i, j) = std::pow(std::sqrt(ex * ex + ey * ey), -power);
      sum += w(i, j);
    }
    // A node on a cell centre has an infinite weight: the sum is not finite then, and the node
    // is left without weights rather than given NaNs.
    normalise_node(w, i, nmaxcellnode, std::isfinite(sum) ? sum : 0.0f);
  }
}

void INTP_NODE_WEIGHTS_LIN(int nnodes, const Array1<int>& nncell, int nmaxcellnode, const Array2<int>& node2cell,
                           int ncells, int ncellsD, const Array1<float>& xnode, const Array1<float>& ynode,
                           const Array1<float>& x, const Array1<float>& y, Array2<float>& w) {
  for (int i = 1; i <= nnodes; ++i) {
    for (int j = 1; j <= nmaxcellnode; ++j) w(i, j) = 0.0f;
    float sx = 0.0f, sy = 0.0f, sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
    for (int j = 1; j <= nncell(i); ++j) {
      const int k = node2cell(i, j);
      if (k < 1 || k > ncells) continue;
      const float ex = xnode(i) - x(k), ey = ynode(i) - y(k);
      sx += ex;
      sy += ey;
      sxx += ex * ex;
      syy += ey * ey;
      sxy += ex * ey;
    }
    const float d = sxx * syy - sxy * sxy;
    const float a = sxy * (sy - sx);
    float sum = 0.0f;
    for (int j = 1; j <= nncell(i); ++j) {
      const int k = node2cell(i, j);
      if (k < 1 || k > ncells) continue;
      const float ex = xnode(i) - x(k), ey = ynode(i) - y(k);
      w(i, j) = 1.0f + ex * a / d - ey * a / d;
      sum += w(i, j);
    }
    normalise_node(w, i, nmaxcellnode, std::isfinite(sum) ? sum : 0.0f);
  }
}

void INTP_CELL2NODE_SCAL(const Array1<float>& cellval, Array1<float>& nodeval, int iopt) {
  const GRID_DATA& g = grid;
  for (int i = 1; i <= g.nnodes; ++i) {
    float s = 0.0f, ws = 0.0f;
    for (int j = 1; j <= g.nncell(i); ++j) {
      const int k = g.node2cell(i, j);
      if (k < 1) continue;
      if (iopt == 1) {
        s += intp.wnode(i, j) * cellval(k);
      } else if (k <= g.ncells && flow.iwet(k) == 1) {
        s += intp.wnode(i, j) * cellval(k);
        ws += intp.wnode(i, j);
      }
    }
    if (iopt == 1) {
      nodeval(i) = s;
    } else {
      nodeval(i) = ws > 0.001f ? s / ws : -999.0f;
    }
  }
}

void INTP_CELL2NODE_VEC(const Array1<float>& u, const Array1<float>& v, Array2<float>& nodeval, int iopt) {
  const GRID_DATA& g = grid;
  for (int i = 1; i <= g.nnodes; ++i) {
    float su = 0.0f, sv = 0.0f, ws = 0.0f;
    for (int j = 1; j <= g.nncell(i); ++j) {
      const int k = g.node2cell(i, j);
      if (k < 1) continue;
      const float w = intp.wnode(i, j);
      if (iopt == 1) {
        su += w * u(k);
        sv += w * v(k);
      } else if (k <= g.ncells && flow.iwet(k) == 1) {
        su += w * u(k);
        sv += w * v(k);
        ws += w;
      }
    }
    if (iopt == 1) {
      nodeval(1, i) = su;
      nodeval(2, i) = sv;
    } else if (ws > 0.001f) {
      nodeval(1, i) = su / ws;
      nodeval(2, i) = sv / ws;
    } else {
      nodeval(1, i) = -999.0f;
      nodeval(2, i) = -999.0f;
    }
  }
}

void INTP_NODE2CELL_SCAL(const Array1<float>& nodeval, Array1<float>& cellval) {
  const GRID_DATA& g = grid;
  for (int c = 1; c <= g.ncells; ++c) {
    float s = 0.0f;
    for (int j = 1; j <= g.ncface(c); ++j) s += nodeval(g.cell2node(c, j));
    cellval(c) = s / static_cast<float>(g.ncface(c));
  }
}

void INTP_NODE2CELL_VEC(const Array2<float>& nodeval, Array1<float>& u, Array1<float>& v) {
  const GRID_DATA& g = grid;
  for (int c = 1; c <= g.ncells; ++c) {
    float su = 0.0f, sv = 0.0f;
    for (int j = 1; j <= g.ncface(c); ++j) {
      su += nodeval(1, g.cell2node(c, j));
      sv += nodeval(2, g.cell2node(c, j));
    }
    u(c) = su / static_cast<float>(g.ncface(c));
    v(c) = sv / static_cast<float>(g.ncface(c));
  }
}

void INTP_NODE2FACE_SCAL(const Array1<float>& nodeval, FaceArray<float>& faceval) {
  const GRID_DATA& g = grid;
  for (int c = 1; c <= g.ncells; ++c) {
    const int nf = g.ncface(c);
    for (int j = 1; j <= nf; ++j) {
      const int a = g.cell2node(c, j), b = g.cell2node(c, j == nf ? 1 : j + 1);
      faceval(c, j) = 0.5f * (nodeval(a) + nodeval(b));
    }
  }
}

float COS_RAMP_DOWN(float t, float T) { return 0.5f + 0.5f * std::cos(3.1415927f * std::min(t, T) / T); }

}  // namespace tav
