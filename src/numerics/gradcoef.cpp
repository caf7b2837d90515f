// Gradient coefficients: Green-Gauss and weighted least-squares base lists, and the
// reconstruction lists of joint and polygon cells.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "core/stop.h"
#include "grid/grid.h"
#include "numerics/der_lib.h"
#include "numerics/intp_lib.h"
#include "numerics/numerics_internal.h"

namespace tav {

namespace {

constexpr float kDrop = 5e-5f;

// Weights of one cell: slot 0 the cell itself, slot k face k.
struct CellWeights {
  std::vector<float> cx, cy;
  explicit CellWeights(int nmaxfaces) : cx(static_cast<size_t>(nmaxfaces) + 1), cy(static_cast<size_t>(nmaxfaces) + 1) {}
  void clear() {
    std::fill(cx.begin(), cx.end(), 0.0f);
    std::fill(cy.begin(), cy.end(), 0.0f);
  }
};

// One side's list of cell c: the cell first, then its face neighbours in face order, each only
// when its weight exceeds tau (or, with a second weight set, when either does).
void store_side(int c, const std::vector<float>& w, const std::vector<float>* w2, float tau, Array1<int>& count,
                FaceArray<int>& list, FaceArray<float>& weight, FaceArray<float>* weight2) {
  const GRID_DATA& g = grid;
  auto keep = [&](size_t s) { return std::fabs(w[s]) > tau || (w2 != nullptr && std::fabs((*w2)[s]) > tau); };
  auto put = [&](int n, size_t s) {
    const int t = ++count(c);
    list(c, t) = n;
    weight(c, t) = w[s];
    if (weight2 != nullptr) (*weight2)(c, t) = (*w2)[s];
  };
  if (keep(0)) put(c, 0);
  for (int k = 1; k <= g.ncface(c); ++k) {
    const int n = g.cell2cell(c, k);
    if (n > 0 && keep(static_cast<size_t>(k))) put(n, static_cast<size_t>(k));
  }
}

void alloc_base() {
  const GRID_DATA& g = grid;
  const bool all_regular = g.nregcells == g.ncells && g.npolycells == 0;
  const int mx = all_regular ? g.nmaxfacesx + 1 : g.nmaxfaces + 1;
  const int my = all_regular ? g.nmaxfacesy + 1 : g.nmaxfaces + 1;
  GRADCOEF& gc = gradcoef;
  gc.ncoefx.resize(g.ncellsD);
  gc.ncoefy.resize(g.ncellsD);
  gc.kcoefx.resize(g.ncellsD, mx);
  gc.coefx.resize(g.ncellsD, mx);
  gc.kcoefy.resize(g.ncellsD, my);
  gc.coefy.resize(g.ncellsD, my);
}

float side_sum(const std::vector<float>& w, int n) {
  float s = 0.0f;
  for (int k = 0; k <= n; ++k) s += w[static_cast<size_t>(k)];
  return s;
}

float side_max(const std::vector<float>& w, int n) {
  float m = 0.0f;
  for (int k = 0; k <= n; ++k) m = std::max(m, std::fabs(w[static_cast<size_t>(k)]));
  return m;
}

// The weights of a closed cell sum to zero; a face missing from the list leaves a remainder.
bool weights_close(int c, const CellWeights& w) {
  const int nf = grid.ncface(c);
  const float sx = side_sum(w.cx, nf), sy = side_sum(w.cy, nf);
  const float mx = side_max(w.cx, nf), my = side_max(w.cy, nf);
  const bool bad_x = mx > 0.0f && std::fabs(sx / mx) > 1e-5f;
  const bool bad_y = my > 0.0f && std::fabs(sy / my) > 1e-5f;
  return !bad_x && !bad_y;
}

void closure_check(int c, const CellWeights& w) {
  if (weights_close(c, w)) return;
  const int nf = grid.ncface(c);
  con("ERROR: Problem calculating gradient coefficients");
  con(list_item(c) + list_item(side_sum(w.cx, nf)) + list_item(side_sum(w.cy, nf)));
  std::string line;
  for (int k = 0; k <= nf; ++k) line += list_item(w.cx[static_cast<size_t>(k)]);
  for (int k = 0; k <= nf; ++k) line += list_item(w.cy[static_cast<size_t>(k)]);
  con(line);
  stop_run("", true);
}

// The drop threshold of a base list: 5e-5 (1/m), but never more than 5 % of the list's largest
// weight, so that the lists of coarse cells (0.5/dx falls to 5e-5 at 10 km) keep their terms.
float base_threshold(const std::vector<float>& w, int nf) { return std::min(kDrop, 0.05f * side_max(w, nf)); }

// Spreads what the dropped weights carried over the kept ones, so that a uniform field has a
// zero gradient.
void zero_sum(int c, const Array1<int>& count, FaceArray<float>& weight) {
  const int n = count(c);
  if (n <= 0) return;
  float s = 0.0f;
  for (int t = 1; t <= n; ++t) s += weight(c, t);
  const float d = s / static_cast<float>(n);
  for (int t = 1; t <= n; ++t) weight(c, t) -= d;
}

// Whether row c of the two lists holds the same cells in the same order.
bool same_rows(int c, const Array1<int>& nx, const FaceArray<int>& kx, const Array1<int>& ny, const FaceArray<int>& ky) {
  if (nx.size() < c || ny.size() < c || nx(c) != ny(c)) return false;
  for (int t = 1; t <= nx(c); ++t)
    if (kx(c, t) != ky(c, t)) return false;
  return true;
}

// A cell's lists from its weights: store, zero-sum correction.
void store_base_cell(int c, const CellWeights& w) {
  GRADCOEF& gc = gradcoef;
  const int nf = grid.ncface(c);
  store_side(c, w.cx, nullptr, base_threshold(w.cx, nf), gc.ncoefx, gc.kcoefx, gc.coefx, nullptr);
  store_side(c, w.cy, nullptr, base_threshold(w.cy, nf), gc.ncoefy, gc.kcoefy, gc.coefy, nullptr);
  zero_sum(c, gc.ncoefx, gc.coefx);
  zero_sum(c, gc.ncoefy, gc.coefy);
}

// The common steps after a cell's weights are computed: check, then store.
void finish_base_cell(int c, const CellWeights& w) {
  closure_check(c, w);
  store_base_cell(c, w);
}

// Green-Gauss weights of cell c: (1/A) sum over faces of the linear face value times the face
// vector, split into the part of the cell's own value and the parts of its neighbours'.
void green_gauss_weights(int c, CellWeights& w) {
  const GRID_DATA& g = grid;
  const float a = g.areap(c);
  for (int k = 1; k <= g.ncface(c); ++k) {
    const float f = intp.fintp(c, k);
    const size_t s = static_cast<size_t>(k);
    w.cx[0] = w.cx[0] + g.dsx(c, k) * (1.0f - f) / a;
    w.cy[0] = w.cy[0] + (1.0f - f) * g.dsy(c, k) / a;
    w.cx[s] = g.dsx(c, k) * f / a;
    w.cy[s] = f * g.dsy(c, k) / a;
  }
}

// Weighted least-squares fit of the differences to the face neighbours, weights 1/d^2. Returns
// false when the neighbourhood is degenerate (collinear offsets or a coincident centre).
bool lsq_weights(int c, CellWeights& w) {
  const GRID_DATA& g = grid;
  const int nf = g.ncface(c);
  std::vector<float> a(static_cast<size_t>(nf) + 1), b(static_cast<size_t>(nf) + 1), wt(static_cast<size_t>(nf) + 1);
  float sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
  for (int k = 1; k <= nf; ++k) {
    const int n = g.cell2cell(c, k);
    if (n <= 0) continue;  // closed boundary: no neighbour to fit
    const size_t s = static_cast<size_t>(k);
    const float sx = g.x(n) - g.x(c), sy = g.y(n) - g.y(c);
    const float d = std::sqrt(sx * sx + sy * sy);
    wt[s] = 1.0f / (d * d);
    a[s] = sx * wt[s];
    b[s] = sy * wt[s];
    sxx += a[s] * a[s];
    syy += b[s] * b[s];
    sxy += a[s] * b[s];
  }
  const float det = sxx * syy - sxy * sxy;
  float sumx = 0.0f, sumy = 0.0f;
  for (int k = 1; k <= nf; ++k) {
    if (g.cell2cell(c, k) <= 0) continue;
    const size_t s = static_cast<size_t>(k);
    w.cx[s] = (syy * a[s] - sxy * b[s]) * wt[s] / det;
    w.cy[s] = (sxx * b[s] - sxy * a[s]) * wt[s] / det;
    sumx += w.cx[s];
    sumy += w.cy[s];
  }
  w.cx[0] = -sumx;
  w.cy[0] = -sumy;
  // The determinant of a degenerate fit is zero up to rounding, relative to its two terms.
  const bool degenerate = !(std::fabs(det) > 1e-6f * sxx * syy);
  bool finite = true;
  for (int k = 0; k <= nf; ++k) {
    finite = finite && std::isfinite(w.cx[static_cast<size_t>(k)]) && std::isfinite(w.cy[static_cast<size_t>(k)]);
  }
  return finite && !degenerate;
}

}  // namespace

void GRADCOEF_GG() {
  const GRID_DATA& g = grid;
  alloc_base();
  // Each cell writes only its own lists: the cells are worked side by side. Weights that do not
  // close stop the run at the first such cell by number, as a pass in order would.
  int first_open = INT_MAX;
#pragma omp parallel reduction(min : first_open)
  {
    CellWeights w(g.nmaxfaces);
    for (const int c : share_of(1, g.ncells)) {
      w.clear();
      green_gauss_weights(c, w);
      if (!weights_close(c, w)) first_open = std::min(first_open, c);
      store_base_cell(c, w);
    }
  }
  if (first_open != INT_MAX) {
    CellWeights w(g.nmaxfaces);
    green_gauss_weights(first_open, w);
    closure_check(first_open, w);
  }
  refresh_list_flags();
}

void GRADCOEF_LSQ() {
  const GRID_DATA& g = grid;
  alloc_base();
  CellWeights w(g.nmaxfaces);
  for (int c = 1; c <= g.ncells; ++c) {
    w.clear();
    if (!lsq_weights(c, w)) {
      // No two independent directions among the neighbours: the fit has no solution, and its
      // weights would be infinite. The cell takes the Green-Gauss weights instead.
      both("WARNING: Degenerate least-squares neighbourhood at cell " + std::to_string(file_cell_number(c)) +
           "; using Green-Gauss gradient coefficients");
      w.clear();
      if (!intp.fintp.empty()) green_gauss_weights(c, w);
    }
    finish_base_cell(c, w);
  }
  refresh_list_flags();
}

namespace {

// Polygon rows: every face to an active cell, with both offsets and both derivatives of each side.
void polygon_recon_rows() {
  const GRID_DATA& g = grid;
  GRADCOEF& gc = gradcoef;
  // x list: (reconxx, reconxy) = dsx * weight * (rpx, rpy); y list: (reconyx, reconyy) likewise
  // with dsy. Work vectors: w holds the rpx parts, wp the rpy parts.
  CellWeights w(g.nmaxfaces), wp(g.nmaxfaces);
  for (int c = 1; c <= g.npolycells; ++c) {
    const float a = g.areap(c);
    w.clear();
    wp.clear();
    for (int k = 1; k <= g.ncface(c); ++k) {
      const int n = g.cell2cell(c, k);
      if (n <= 0 || n > g.ncells) continue;
      const int kk = g.llec2llec(c, k);
      const float f = intp.fintp(c, k);
      const size_t s = static_cast<size_t>(k);
      // Each product divided by the area last: dsx (1 - f) rpx / A, dsx f rpx(n) / A, ...
      const float sx = g.dsx(c, k), sy = g.dsy(c, k);
      w.cx[0] += sx * (1.0f - f) * g.rpx(c, k) / a;
      wp.cx[0] += sx * (1.0f - f) * g.rpy(c, k) / a;
      w.cy[0] += sy * (1.0f - f) * g.rpx(c, k) / a;
      wp.cy[0] += sy * (1.0f - f) * g.rpy(c, k) / a;
      w.cx[s] += sx * f * g.rpx(n, kk) / a;
      wp.cx[s] += sx * f * g.rpy(n, kk) / a;
      w.cy[s] += sy * f * g.rpx(n, kk) / a;
      wp.cy[s] += sy * f * g.rpy(n, kk) / a;
    }
    store_side(c, w.cx, &wp.cx, kDrop, gc.nreconx, gc.kreconx, gc.reconxx, &gc.reconxy);
    store_side(c, w.cy, &wp.cy, kDrop, gc.nrecony, gc.krecony, gc.reconyx, &gc.reconyy);
  }
}

// Absolute weights of the correction row of cell c on one side (x or y): the lagged correction
// multiplies the earlier gradients by these.
float recon_row_sum(int c, bool xside) {
  const GRADCOEF& gc = gradcoef;
  const bool four = !gc.reconxx.empty();
  float s = 0.0f;
  if (xside) {
    for (int t = 1; t <= gc.nreconx(c); ++t) s += std::fabs(gc.reconxy(c, t)) + (four ? std::fabs(gc.reconxx(c, t)) : 0.0f);
  } else {
    for (int t = 1; t <= gc.nrecony(c); ++t) s += std::fabs(gc.reconyx(c, t)) + (four ? std::fabs(gc.reconyy(c, t)) : 0.0f);
  }
  return s;
}

void scale_recon_row(int c, bool xside, float f) {
  GRADCOEF& gc = gradcoef;
  const bool four = !gc.reconxx.empty();
  const int n = xside ? gc.nreconx(c) : gc.nrecony(c);
  FaceArray<float>& a = xside ? gc.reconxy : gc.reconyx;
  for (int t = 1; t <= n; ++t) a(c, t) *= f;
  if (!four) return;
  FaceArray<float>& b = xside ? gc.reconxx : gc.reconyy;
  for (int t = 1; t <= n; ++t) b(c, t) *= f;
}

// The number of terms the base lists keep of one side's weights w of cell c.
int kept_terms(int c, const std::vector<float>& w) {
  const GRID_DATA& g = grid;
  const float tau = base_threshold(w, g.ncface(c));
  int m = std::fabs(w[0]) > tau ? 1 : 0;
  for (int k = 1; k <= g.ncface(c); ++k)
    if (g.cell2cell(c, k) > 0 && std::fabs(w[static_cast<size_t>(k)]) > tau) ++m;
  return m;
}

void clear_row(Array1<int>& n, FaceArray<int>& k, FaceArray<float>& w, int row) {
  n(row) = 0;
  for (int t = 1; t <= k.nslots(); ++t) {
    k(row, t) = 0;
    w(row, t) = 0.0f;
  }
}

// Copies row `from` of one list set into row `to` of another (the columns beyond the count
// cleared).
void copy_row(const Array1<int>& n0, const FaceArray<int>& k0, const FaceArray<float>& w0, int from, Array1<int>& n1,
              FaceArray<int>& k1, FaceArray<float>& w1, int to) {
  n1(to) = n0(from);
  for (int t = 1; t <= k1.nslots(); ++t) {
    k1(to, t) = t <= n0(from) ? k0(from, t) : 0;
    w1(to, t) = t <= n0(from) ? w0(from, t) : 0.0f;
  }
}

// The lagged correction feeds each call's gradients into the next: g <- G phi + R g. Where every
// row of R has absolute weights summing to at most kReconRowBound < 1, each call shrinks the
// difference to the fixed point by that factor at least, on any mesh. A cell whose row sums to
// more (distorted triangles: up to 3 at a node shift of 0.35 of the spacing, and the iteration
// then grows without end) takes the weighted least-squares gradient instead, which is exact for
// linear fields without any iteration: its base lists take the least-squares weights, its
// Green-Gauss weights move to the gg lists (method 1 still reads them) and its correction rows
// are emptied. Should its neighbours give no least-squares fit (or one with more terms than the
// base lists hold), its rows are scaled down to the bound. Every other row is kept as built, so a
// linear field stays a fixed point there.
void bound_recon_rows() {
  const GRID_DATA& g = grid;
  GRADCOEF& gc = gradcoef;
  std::vector<int> cells;
  std::vector<CellWeights> fits;
  CellWeights w(g.nmaxfaces);
  for (int c = 1; c <= g.ncells; ++c) {
    const float sx = recon_row_sum(c, true), sy = recon_row_sum(c, false);
    if (sx <= kReconRowBound && sy <= kReconRowBound) continue;
    w.clear();
    if (lsq_weights(c, w) && kept_terms(c, w.cx) <= gc.coefx.nslots() && kept_terms(c, w.cy) <= gc.coefy.nslots()) {
      cells.push_back(c);
      fits.push_back(w);
      gc.nreconx(c) = 0;
      gc.nrecony(c) = 0;
      continue;
    }
    if (sx > kReconRowBound) scale_recon_row(c, true, kReconRowBound / sx);
    if (sy > kReconRowBound) scale_recon_row(c, false, kReconRowBound / sy);
  }
  const int m = static_cast<int>(cells.size());
  gc.nlsqcells = m;
  gc.lsqcells.resize(m);
  gc.nggx.resize(m);
  gc.nggy.resize(m);
  gc.kggx.resize(m, gc.coefx.nslots());
  gc.ggx.resize(m, gc.coefx.nslots());
  gc.kggy.resize(m, gc.coefy.nslots());
  gc.ggy.resize(m, gc.coefy.nslots());
  for (int j = 1; j <= m; ++j) {
    const int c = cells[static_cast<size_t>(j - 1)];
    const CellWeights& f = fits[static_cast<size_t>(j - 1)];
    const int nf = g.ncface(c);
    gc.lsqcells(j) = c;
    copy_row(gc.ncoefx, gc.kcoefx, gc.coefx, c, gc.nggx, gc.kggx, gc.ggx, j);
    copy_row(gc.ncoefy, gc.kcoefy, gc.coefy, c, gc.nggy, gc.kggy, gc.ggy, j);
    // An empty row, then the storage rules of the base lists: the relative drop and the zero-sum
    // correction.
    clear_row(gc.ncoefx, gc.kcoefx, gc.coefx, c);
    clear_row(gc.ncoefy, gc.kcoefy, gc.coefy, c);
    store_side(c, f.cx, nullptr, base_threshold(f.cx, nf), gc.ncoefx, gc.kcoefx, gc.coefx, nullptr);
    store_side(c, f.cy, nullptr, base_threshold(f.cy, nf), gc.ncoefy, gc.kcoefy, gc.coefy, nullptr);
    zero_sum(c, gc.ncoefx, gc.coefx);
    zero_sum(c, gc.ncoefy, gc.coefy);
  }
}

// The block of polygon cell c's correction rows that weighs its own earlier gradients, and the
// iteration that takes it with the new ones: g = m (G phi + (R - d) g0), m = (I - d)^-1. Fed back
// call after call, the plain correction of a triangle whose nodes are moved by a fifth of the
// spacing shrinks its distance to the converged gradients by only about 0.6 a call, almost all
// of it through d; the implicit form shrinks it by 0.1 to 0.2, to the same converged gradients.
// It is taken only where every row of m (R - d) keeps its absolute weights within
// kReconRowBound, so that it shrinks at least as surely as a plain row; elsewhere the cell keeps
// the plain correction.
ReconSelf self_block(int c) {
  const GRADCOEF& gc = gradcoef;
  ReconSelf s;
  float ox = 0.0f, oy = 0.0f;  // absolute weights on the neighbours' gradients, x and y rows
  for (int t = 1; t <= gc.nreconx(c); ++t) {
    if (gc.kreconx(c, t) == c) {
      s.dxx += gc.reconxx(c, t);
      s.dxy += gc.reconxy(c, t);
    } else {
      ox += std::fabs(gc.reconxx(c, t)) + std::fabs(gc.reconxy(c, t));
    }
  }
  for (int t = 1; t <= gc.nrecony(c); ++t) {
    if (gc.krecony(c, t) == c) {
      s.dyx += gc.reconyx(c, t);
      s.dyy += gc.reconyy(c, t);
    } else {
      oy += std::fabs(gc.reconyx(c, t)) + std::fabs(gc.reconyy(c, t));
    }
  }
  if (s.dxx == 0.0f && s.dxy == 0.0f && s.dyx == 0.0f && s.dyy == 0.0f) return ReconSelf{};
  const float det = (1.0f - s.dxx) * (1.0f - s.dyy) - s.dxy * s.dyx;
  const float mxx = (1.0f - s.dyy) / det, mxy = s.dxy / det, myx = s.dyx / det, myy = (1.0f - s.dxx) / det;
  const float rx = std::fabs(mxx) * ox + std::fabs(mxy) * oy, ry = std::fabs(myx) * ox + std::fabs(myy) * oy;
  if (!(rx <= kReconRowBound && ry <= kReconRowBound)) return ReconSelf{};  // also a det of 0
  s.implicit = true;
  s.mxx = mxx;
  s.mxy = mxy;
  s.myx = myx;
  s.myy = myy;
  return s;
}

}  // namespace

// Reconstruction weights. A joint cell's east/west faces across a size step of 10 % or more get
// the offset along y of each side (rpy) times that side's y derivative; north/south faces the
// offset along x. Every such face of the cell counts, whoever owns it: with the owned faces only,
// the smaller cell of a refinement face would miss its correction, and a linear field would not
// be a fixed point of the corrected gradient. Polygon cells correct every face to an active cell
// with both offsets and both derivatives of each side (the four weight sets).
void GRADCOEF_RECON() {
  GRID_DATA& g = grid;
  if (g.njointcells == 0 && g.npolycells == 0) {
    der.dermethod = 1;
    return;
  }
  GRADCOEF& gc = gradcoef;
  const int nd = g.ncellsD, nc = g.nmaxfaces + 1;
  gc.nreconx.resize(nd);
  gc.nrecony.resize(nd);
  gc.kreconx.resize(nd, nc);
  gc.krecony.resize(nd, nc);
  gc.reconxy.resize(nd, nc);
  gc.reconyx.resize(nd, nc);
  if (g.npolycells > 0) {
    gc.reconxx.resize(nd, nc);
    gc.reconyy.resize(nd, nc);
  } else {
    gc.reconxx.clear();
    gc.reconyy.clear();
  }
  CellWeights w(g.nmaxfaces);
  for (int j = 1; j <= njoint_listed(); ++j) {
    const int c = g.jointcells(j);
    const float a = g.areap(c);
    w.clear();
    for (int k = 1; k <= g.ncface(c); ++k) {
      const int n = g.cell2cell(c, k);
      if (n <= 0 || n > g.ncells) continue;
      const int d = g.idirface(c, k);
      const int kk = g.llec2llec(c, k);
      const float f = intp.fintp(c, k);
      const size_t s = static_cast<size_t>(k);
      // Only the larger cell's offset enters: the smaller cell's face centre lies on its own
      // centre line, while its reconstruction vector reaches across to the larger cell's.
      if (d == 2 || d == 4) {
        if (std::fabs(g.dy(c) / g.dy(n) - 1.0f) < 0.1f) continue;
        if (g.dy(c) > g.dy(n)) {
          w.cx[0] = w.cx[0] + (1.0f - f) * g.dsx(c, k) * g.rpy(c, k) / a;
        } else {
          w.cx[s] = g.dsx(c, k) * f * g.rpy(n, kk) / a;
        }
      } else {
        if (std::fabs(g.dx(c) / g.dx(n) - 1.0f) < 0.1f) continue;
        if (g.dx(c) > g.dx(n)) {
          w.cy[0] = w.cy[0] + (1.0f - f) * g.dsy(c, k) * g.rpx(c, k) / a;
        } else {
          w.cy[s] = g.dsy(c, k) * f * g.rpx(n, kk) / a;
        }
      }
    }
    store_side(c, w.cx, nullptr, kDrop, gc.nreconx, gc.kreconx, gc.reconxy, nullptr);
    store_side(c, w.cy, nullptr, kDrop, gc.nrecony, gc.krecony, gc.reconyx, nullptr);
  }
  if (g.npolycells > 0) polygon_recon_rows();
  bound_recon_rows();
  gc.reconself.resize(g.npolycells);
  for (int c = 1; c <= g.npolycells; ++c) gc.reconself(c) = self_block(c);
  refresh_list_flags();
}

namespace {

// Cell c's packed rows: the entries of its x and y lists merged in the order both take, the cell
// itself and then its faces' cells (each list holds a part of that sequence, in order). False
// where the lists are not such parts, or more than a row holds.
bool merge_rows(int c) {
  const GRID_DATA& g = grid;
  GRADCOEF& gc = gradcoef;
  const int ns = gc.basepack.nslots();
  int tx = 1, ty = 1, rx = 1, ry = 1, nb = 0, nr = 0;
  auto take = [&](int n) {
    const bool bx = tx <= gc.ncoefx(c) && gc.kcoefx(c, tx) == n, by = ty <= gc.ncoefy(c) && gc.kcoefy(c, ty) == n;
    const bool qx = rx <= gc.nreconx(c) && gc.kreconx(c, rx) == n, qy = ry <= gc.nrecony(c) && gc.krecony(c, ry) == n;
    if ((bx || by) && nb < ns) gc.basepack(c, ++nb) = {n, bx ? gc.coefx(c, tx++) : 0.0f, by ? gc.coefy(c, ty++) : 0.0f};
    if ((qx || qy) && nr < ns) {
      gc.reconpack(c, ++nr) = {n, qx ? gc.reconxx(c, rx) : 0.0f, qx ? gc.reconxy(c, rx) : 0.0f,
                               qy ? gc.reconyx(c, ry) : 0.0f, qy ? gc.reconyy(c, ry) : 0.0f};
      rx += qx ? 1 : 0;
      ry += qy ? 1 : 0;
    }
  };
  take(c);
  for (int k = 1; k <= g.ncface(c); ++k)
    if (g.cell2cell(c, k) > 0) take(g.cell2cell(c, k));
  gc.nbasepack(c) = nb;
  gc.nreconpack(c) = nr;
  return tx > gc.ncoefx(c) && ty > gc.ncoefy(c) && rx > gc.nreconx(c) && ry > gc.nrecony(c);
}

// Cell c's TriRow from its packed rows (kPackedRows): each entry to the first face slot at or
// after the last one taken that holds its cell, in the order the packed rows take them.
TriRow tri_row(int c) {
  const GRID_DATA& g = grid;
  const GRADCOEF& gc = gradcoef;
  TriRow q{};
  if (c > g.npolycells || g.ncface(c) != 3) return q;
  int cell[4] = {c, c, c, c};
  bool open[4] = {true, false, false, false};
  for (int k = 1; k <= 3; ++k) {
    const int n = g.cell2cell(c, k);
    if (n > 0) {
      cell[k] = n;
      open[k] = true;
    }
  }
  // The slot of each packed entry, -1 where none is left.
  auto slots = [&](int count, auto entry_cell, auto put) {
    int j = 0;
    for (int t = 1; t <= count; ++t) {
      while (j < 4 && !(open[j] && cell[j] == entry_cell(t))) ++j;
      if (j == 4) return false;
      put(j++, t);
    }
    return true;
  };
  const bool base = slots(
      gc.nbasepack(c), [&](int t) { return gc.basepack(c, t).n; },
      [&](int j, int t) {
        if (j == 0) return;  // the own entry adds +-0 to a difference sum
        q.bx[j - 1] = gc.basepack(c, t).wx;
        q.by[j - 1] = gc.basepack(c, t).wy;
      });
  const bool implicit = (gc.listflags(c) & kImplicitBlock) != 0;
  const bool recon = slots(
      gc.nreconpack(c), [&](int t) { return gc.reconpack(c, t).n; },
      [&](int j, int t) {
        const ReconTerm& e = gc.reconpack(c, t);
        if (j == 0) {
          if (!implicit) q.own[0] = e.xx, q.own[1] = e.xy, q.own[2] = e.yx, q.own[3] = e.yy;
          return;
        }
        q.rxx[j - 1] = e.xx;
        q.rxy[j - 1] = e.xy;
        q.ryx[j - 1] = e.yx;
        q.ryy[j - 1] = e.yy;
      });
  for (int j = 0; j < 3; ++j) q.n[j] = cell[j + 1];
  if (implicit) {
    const ReconSelf& s = gc.reconself(c);
    q.m[0] = s.mxx, q.m[1] = s.mxy, q.m[2] = s.myx, q.m[3] = s.myy;
  } else {
    q.m[0] = 1.0f, q.m[3] = 1.0f;
  }
  q.ok = base && recon ? 1 : 0;
  return q;
}

}  // namespace

void refresh_list_flags() {
  GRADCOEF& gc = gradcoef;
  const int n = grid.ncells;
  gc.listflags.resize(n);
  // Packed rows serve the meshes' one-pass corrected gradients only.
  const bool pack = grid.npolycells > 0 && !gc.reconxx.empty() && gc.nreconx.size() >= n;
  if (pack) {
    gc.nbasepack.resize(n);
    gc.nreconpack.resize(n);
    gc.basepack.resize(n, grid.nmaxfaces + 1);
    gc.reconpack.resize(n, grid.nmaxfaces + 1);
  } else {
    gc.nbasepack.clear();
    gc.nreconpack.clear();
    gc.basepack.clear();
    gc.reconpack.clear();
  }
  parallel_for(1, n, [&](int c) {
    unsigned char m = 0;
    if (same_rows(c, gc.ncoefx, gc.kcoefx, gc.ncoefy, gc.kcoefy)) m |= kSameBaseLists;
    if (same_rows(c, gc.nreconx, gc.kreconx, gc.nrecony, gc.krecony)) m |= kSameReconLists;
    if (gc.ncoefx(c) > 0 && gc.kcoefx(c, 1) == c) m |= kOwnFirstX;
    if (gc.ncoefy(c) > 0 && gc.kcoefy(c, 1) == c) m |= kOwnFirstY;
    if (c <= gc.reconself.size() && c <= gc.nreconx.size() && c <= gc.nrecony.size() && gc.reconself(c).implicit) {
      m |= kImplicitBlock;
      if (gc.nreconx(c) > 0 && gc.kreconx(c, 1) == c) m |= kSkipOwnReconX;
      if (gc.nrecony(c) > 0 && gc.krecony(c, 1) == c) m |= kSkipOwnReconY;
    }
    if (pack && merge_rows(c)) m |= kPackedRows;
    gc.listflags(c) = m;
  });
  gc.trirows.clear();
  if (!pack) return;
  gc.trirows.resize(static_cast<size_t>(n));
  parallel_for(1, n, [&](int c) {
    if ((gc.listflags(c) & kPackedRows) != 0) gc.trirows[static_cast<size_t>(c - 1)] = tri_row(c);
  });
}

}  // namespace tav
