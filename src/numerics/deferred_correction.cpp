// Deferred corrections: HLPA and the normalised-variable schemes on regular grids and with
// gradients on any grid, and the skewness term of joint and polygon faces.
//
// The routines share one frame: visit each face once from its owner storing v and -v in its two
// slots, barrier, subtract each row's sum from the source. No two iterations write the same slot,
// so the result does not depend on the thread count. Where the passes reach every slot of the
// rows, a face that stores nothing writes zeros; elsewhere the rows are zeroed first. The
// skewness term of both velocity components on a grid of polygon cells alone goes without the
// frame: each cell sums its slots itself (polygon_skew_sums).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/linsys.h"
#include "numerics/advection.h"
#include "numerics/der_lib.h"
#include "numerics/intp_lib.h"
#include "numerics/numerics.h"
#include "numerics/numerics_internal.h"
#include "numerics/nv_weights.h"

namespace tav {

namespace {

// Face corrections of the current call (u, and v for the vector routines), in numerics_work.
FaceArray<float>& dcu = numerics_work.dcu;
FaceArray<float>& dcv = numerics_work.dcv;

void size_buffers(bool two) {
  const GRID_DATA& g = grid;
  if (dcu.ncells() != g.ncellsD || dcu.nslots() != g.nmaxfaces) dcu.resize(g.ncellsD, g.nmaxfaces);
  if (two && (dcv.ncells() != g.ncellsD || dcv.nslots() != g.nmaxfaces)) dcv.resize(g.ncellsD, g.nmaxfaces);
}

enum class Face { kRegular, kX, kY, kPolygon };  // kRegular: any face of a regular grid's cell

// One field with its gradients.
struct Field {
  const Array1<float>* phi = nullptr;
  const Array1<float>* gx = nullptr;
  const Array1<float>* gy = nullptr;
};

// The rows a frame uses: all active cells, or the joint and polygon cells only.
template <class RowFn>
void for_rows(bool all_rows, RowFn row) {
  const GRID_DATA& g = grid;
  if (all_rows) {
    const int n = g.ncells;
    for (const int c : share_of(1, n)) row(c);
#pragma omp barrier
    return;
  }
  // Each row is its own cell's: the two lists need no barrier between them.
  const int nj = njoint_listed(), np = g.npolycells;
  for (const int j : share_of(1, nj)) row(g.jointcells(j));
  for (const int c : share_of(1, np)) row(c);
#pragma omp barrier
}

// The tables a frame's face passes read and write, through views held in the loop.
struct VisitTables {
  FaceView<const int> c2c, twin;
  FaceView<float> dcu, dcv;  // dcv empty for one field
  OneBased<const int> iwet;
  int ncells;
};

VisitTables visit_tables(bool two) {
  const GRID_DATA& g = grid;
  return VisitTables{face_view(g.cell2cell), face_view(g.llec2llec), face_view(dcu),
                     two ? face_view(dcv) : FaceView<float>{nullptr, 0, 0}, one_based(std::as_const(flow.iwet)),
                     g.ncells};
}

// Visits the owned faces of cell P in one list; `face` returns whether to store its values. The
// face kind is a compile-time constant, so that each list's face code keeps only its own branch.
// FILL: a face that stores nothing gets zeros in its slots (its own, and its twin's when the
// neighbour is active), so that the slots need no zeroing pass first.
template <Face K, bool FILL, class FaceFn>
inline void visit(const VisitTables& t, int P, int count, FaceView<const int> slots, bool two, FaceFn& face) {
  const int ncells = t.ncells;
  auto store = [&](int k, int N, int kk, float vu, float vv) {
    t.dcu(P, k) = vu;
    if (two) t.dcv(P, k) = vv;
    if (N <= 0 || N > ncells) return;
    t.dcu(N, kk) = -vu;
    if (two) t.dcv(N, kk) = -vv;
  };
  const bool wet_p = t.iwet[P] != 0;
  if (!FILL && !wet_p) return;
  for (int j = 1; j <= count; ++j) {
    const int k = slots(P, j);
    const int N = t.c2c(P, k);
    const int kk = t.twin(P, k);
    float vu = 0.0f, vv = 0.0f;
    if (!wet_p || N <= 0 || N > ncells || t.iwet[N] == 0 ||
        !face(P, k, N, kk, std::integral_constant<Face, K>{}, vu, vv)) {
      if constexpr (FILL) store(k, N, kk, 0.0f, 0.0f);
      continue;
    }
    store(k, N, kk, vu, vv);
  }
}

struct Passes {
  bool all_rows;   // rows of all active cells (else joint and polygon cells)
  bool one_pass;   // the regular-grid routines: every owned face in one pass
  bool regular;    // the regular pass of the gradient routines
};

// The passes of one frame; FILL as in visit. `regular` runs the regular pass (given FILL as a
// std::bool_constant) where the frame has one.
template <bool FILL, class FaceFn, class RegularFn>
void face_passes(const Passes& ps, bool two, FaceFn& face, RegularFn& regular) {
  const GRID_DATA& g = grid;
  const int ncells = g.ncells, nj = njoint_listed(), np = g.npolycells;
  const VisitTables t = visit_tables(two);
  const FaceView<const int> own = face_view(g.kfaceown);
  if (ps.one_pass) {
    for (const int P : share_of(1, ncells)) visit<Face::kRegular, FILL>(t, P, g.nfaceown(P), own, two, face);
#pragma omp barrier
    return;
  }
  if (ps.regular) regular(std::bool_constant<FILL>{});
  // A loop without cells is skipped with its barrier (it would still cost every thread one), where
  // no regular pass's faces are to be set before the polygon pass.
  if (nj > 0 || (ps.regular && nreg_listed() > 0 && np > 0)) {
    const FaceView<const int> ownx = face_view(g.kfaceownx), owny = face_view(g.kfaceowny);
    for (const int j : share_of(1, nj)) {
      const int P = g.jointcells(j);
      visit<Face::kX, FILL>(t, P, g.nfaceownx(P), ownx, two, face);
      visit<Face::kY, FILL>(t, P, g.nfaceowny(P), owny, two, face);
    }
#pragma omp barrier
  }
  const auto nown = one_based(g.nfaceown);
  for (const int P : share_of(1, np)) visit<Face::kPolygon, FILL>(t, P, nown[P], own, two, face);
#pragma omp barrier
}

// Subtracts each row's sum of its slots, in slot order, from the source of each field.
template <int NF>
void row_sums(bool all_rows, const std::array<FaceView<const float>, NF>& dc, const std::array<Array1<float>*, NF>& src) {
  const auto ncface = one_based(grid.ncface);
  std::array<OneBased<float>, NF> s;
  for (int m = 0; m < NF; ++m) s[m] = one_based(*src[m]);
  for_rows(all_rows, [&](int c) {
    const int nf = ncface[c];
    float sum[NF];
    for (int m = 0; m < NF; ++m) sum[m] = 0.0f;
    for (int j = 1; j <= nf; ++j)
      for (int m = 0; m < NF; ++m) sum[m] += dc[m](c, j);
    for (int m = 0; m < NF; ++m) s[m][c] = s[m][c] - sum[m];
  });
}

// The frame without a regular pass.
struct NoRegularPass {
  template <class Fill>
  void operator()(Fill) const {}
};

template <class FaceFn, class RegularFn = NoRegularPass>
void frame(const Passes& ps, bool two, Array1<float>& su, Array1<float>* sv, FaceFn face,
           RegularFn regular = {}) {
  const GRID_DATA& g = grid;
  size_buffers(two);
  // When the rows are all active cells and the passes visit every active cell, every slot of a
  // row is the owned slot or the twin of an owned slot of a visited cell (every face has one
  // owner), so the passes fill every slot the sums read. The joint and polygon rows are all the
  // cells of a mesh. A twin's -0 where the zeroing pass left +0 leaves every row sum as it was.
  const int listed = njoint_listed() + g.npolycells;
  const bool rows_all = ps.all_rows || listed == g.ncells;
  const bool visits_all = ps.one_pass || listed == g.ncells || (ps.regular && nreg_listed() + listed == g.ncells);
  const bool filled = rows_all && visits_all;
#pragma omp parallel
  {
    if (filled) {
      face_passes<true>(ps, two, face, regular);
    } else {
      for_rows(ps.all_rows, [&](int c) {
        for (int j = 1; j <= g.ncface(c); ++j) {
          dcu(c, j) = 0.0f;
          if (two) dcv(c, j) = 0.0f;
        }
      });
      face_passes<false>(ps, two, face, regular);
    }
    if (two) {
      row_sums<2>(ps.all_rows, {face_view(std::as_const(dcu)), face_view(std::as_const(dcv))}, {&su, sv});
    } else {
      row_sums<1>(ps.all_rows, {face_view(std::as_const(dcu))}, {&su});
    }
  }
}

// ---- Regular grids: far-upwind value from the cell behind ----

enum class Scheme { kHlpa, kNv };

template <Scheme S, float (*W)(float)>
struct RegularFace {
  const Array1<float>& phi;
  bool operator()(int P, int k, int N, int kk, Face, float& v, float&) const {
    const GRID_DATA& g = grid;
    const float F = flow.flux(P, k);
    int up, down, far;
    if (F >= 0.0f) {
      up = P;
      down = N;
      far = g.cell2cell(P, g.iopface(k));
    } else {
      up = N;
      down = P;
      far = g.cell2cell(N, k);
    }
    (void)kk;
    if (far <= 0) return false;
    const float pu = phi(up), pd = phi(down), pf = phi(far);
    const float x = (pu - pf) / (pd - pf);
    if (!(x > 0.0f && x < 1.0f)) return false;
    if constexpr (S == Scheme::kHlpa) {
      v = F * (pd - pu) * x;
    } else {
      const float f = intp.fintp(P, k);
      const float face = (1.0f - f) * phi(P) + f * phi(N);
      v = W(x) * (face - pu) * F;
    }
    return true;
  }
};

float no_weight(float) { return 0.0f; }

// ---- The skewness term (joint faces by their offset cases, polygon faces from both sides) ----

struct Skew {
  float s = 0.0f;   // the term
  float dP = 0.0f;  // changes of the two cell values
  float dN = 0.0f;
  bool term = false;
};

// The tables the skewness term reads, through views held in the loop: the offsets along the
// faces and one field's gradients.
struct SkewViews {
  FaceView<const float> rpx, rpy;
  OneBased<const float> gx, gy;
};

SkewViews skew_views(const Field& fd) {
  return {face_view(std::as_const(grid.rpx)), face_view(std::as_const(grid.rpy)), one_based(*fd.gx), one_based(*fd.gy)};
}

// The skewness term of a polygon face from its owner P's side: dP and dN the two cells' shifts
// along the face, a the coefficient and F the flux of P's slot.
inline float polygon_term(float a, float F, float dP, float dN) { return (a + F) * dP - a * dN; }

inline Skew skew_term(int P, int k, int N, int kk, Face kind, float F, float a, const SkewViews& v) {
  Skew r;
  if (kind == Face::kX || kind == Face::kY) {
    const FaceView<const float>& t = kind == Face::kX ? v.rpy : v.rpx;
    const OneBased<const float>& gr = kind == Face::kX ? v.gy : v.gx;
    if (std::fabs(t(P, k)) > 1e-6f) {
      r.dP = gr[P] * t(P, k);
      r.s = (a + F) * r.dP;
      r.term = true;
    } else if (std::fabs(t(N, kk)) > 1e-6f) {
      r.dN = gr[N] * t(N, kk);
      r.s = -a * r.dN;
      r.term = true;
    }
  } else if (kind == Face::kPolygon) {
    r.dP = v.gx[P] * v.rpx(P, k) + v.gy[P] * v.rpy(P, k);
    r.dN = v.gx[N] * v.rpx(N, kk) + v.gy[N] * v.rpy(N, kk);
    r.s = polygon_term(a, F, r.dP, r.dN);
    r.term = true;
  }
  return r;
}

// ---- Any grid: far-upwind value extrapolated from the upwind cell's gradient ----

// The scheme's correction through one face for one field; returns whether to store v.
template <Scheme S, float (*W)(float), Face kind>
inline bool gradient_face(int P, int k, int N, int kk, const Field& fd, const SkewViews& sv, float& v) {
  const GRID_DATA& g = grid;
  const Array1<float>& phi = *fd.phi;
  const float F = flow.flux(P, k);
  const Skew sk = kind == Face::kRegular ? Skew{} : skew_term(P, k, N, kk, kind, F, linsys.acoef(P, k), sv);
  const float pP = phi(P) + sk.dP, pN = phi(N) + sk.dN;
  const bool p_up = F > 0.0f;
  const int up = p_up ? P : N, ku = p_up ? k : kk;
  const float pu = p_up ? pP : pN, pd = p_up ? pN : pP;
  // Gradient of the upwind cell projected on its distance vector across the face.
  float gp;
  const bool x_face = kind == Face::kX || (kind == Face::kRegular && g.idirface(P, k) % 2 == 0);
  if (kind == Face::kPolygon) {
    gp = (*fd.gx)(up) * g.dnx(up, ku) + (*fd.gy)(up) * g.dny(up, ku);
  } else if (x_face) {
    gp = (*fd.gx)(up) * g.dnx(up, ku);
  } else {
    gp = (*fd.gy)(up) * g.dny(up, ku);
  }
  // The floor keeps the sign, so that the scheme treats a field falling along the flow as it
  // treats one rising (phi -> -phi symmetry).
  gp = std::copysign(std::max(std::fabs(gp), 1e-6f), gp);
  const float x = 1.0f - 0.5f * (pd - pu) / gp;
  float c = 0.0f;
  const bool in = x > 0.0f && x < 1.0f;
  if (in) {
    if constexpr (S == Scheme::kHlpa) {
      c = F * (pd - pu) * x;
    } else {
      const float f = intp.fintp(P, k);
      c = W(x) * ((1.0f - f) * pP + f * pN - pu) * F;
    }
  }
  if (kind == Face::kRegular) {
    v = c;
    return in;
  }
  v = sk.s + c;
  return true;
}

// ---- The regular pass of the gradient routines, one or two fields at once ----
//
// The faces of the regular cells are most of a Cartesian or telescoping grid. Their correction is
// gradient_face's regular case, restructured for speed: what a face has whatever the field
// (neighbour, twin slot, flux, upwind cell, its distance component, the weight) is read once for
// all fields, the tables are read through views held in registers, and a face outside the
// scheme's range takes 0 by a select instead of a branch. Each float operation, its operands and
// its order are those of gradient_face, so the results are the same bits. A regular cell's x list
// holds its owned E/W faces and its y list its N/S faces (owned_faces sorts them by idirface), so
// the list says which distance component and gradient a face takes.
template <int NF>
struct RegularPass {
  // The per-face tables, all of ncellsD cells by nmaxfaces slots (the shape of cell2cell),
  // through one offset per face.
  FaceView<const int> shape;
  const int *c2c, *twin;
  const float *flux, *fintp, *dnx, *dny;
  std::array<float*, NF> dc;
  FaceView<const int> ownx, owny;
  OneBased<const int> iwet, nownx, nowny, regcells;
  std::array<OneBased<const float>, NF> phi, gx, gy;
  int ncells;
  size_t at(int cell, int slot) const { return shape.offset(cell, slot); }
};

template <int NF>
RegularPass<NF> regular_pass_of(const std::array<const Field*, NF>& fd, const std::array<FaceArray<float>*, NF>& dc) {
  const GRID_DATA& g = grid;
  RegularPass<NF> r{face_view(g.cell2cell), g.cell2cell.data(), g.llec2llec.data(), flow.flux.data(),
                    intp.fintp.data(), g.dnx.data(), g.dny.data(), {}, face_view(g.kfaceownx), face_view(g.kfaceowny),
                    one_based(std::as_const(flow.iwet)), one_based(g.nfaceownx), one_based(g.nfaceowny),
                    one_based(g.regcells), {}, {}, {}, g.ncells};
  // Every table must have the shape the offsets assume.
  const auto shaped = [&](const auto& a) { return a.ncells() == g.ncellsD && a.nslots() == g.nmaxfaces; };
  bool ok = shaped(g.cell2cell) && shaped(g.llec2llec) && shaped(flow.flux) && shaped(intp.fintp) && shaped(g.dnx) &&
            shaped(g.dny);
  for (int m = 0; m < NF; ++m) {
    r.dc[m] = dc[m]->data();
    ok = ok && shaped(*dc[m]);
    r.phi[m] = one_based(*fd[m]->phi);
    r.gx[m] = one_based(*fd[m]->gx);
    r.gy[m] = one_based(*fd[m]->gy);
  }
  if (!ok && nreg_listed() > 0) array_bounds_fail("per-face table slots", g.nmaxfaces, g.nmaxfaces, g.nmaxfaces);
  return r;
}

// The faces of a pass are taken in batches of up to kBatch, one per direction: the first loop
// finds the faces that take a correction and notes their cells, slots, flux, upwind distance
// component and weight; the second computes the corrections of the whole batch four faces at a
// time in vector registers (Lanes below), loading the field values as it goes; the third stores
// them. A face at a time, the chain of loads and the division of one face left the processor
// idle most of the time. The batch holds as few values as it can: the stores into it, not the
// loads, bound the first loop.
inline constexpr int kBatch = 128;

template <int NF>
struct Batch {
  int n = 0;
  size_t own[kBatch], twin[kBatch];  // offsets of the owner's and the twin's slot
  float F[kBatch], dn[kBatch], f[kBatch];
  int P[kBatch], N[kBatch];
  float v[NF][kBatch];
  // The vector loop reads the lanes past the end of a batch (and does not store them): they hold
  // the faces of an earlier batch, or these values, which are valid cells and plain numbers.
  Batch() {
    std::fill(F, F + kBatch, 0.0f);
    std::fill(dn, dn + kBatch, 1.0f);
    std::fill(f, f + kBatch, 0.5f);
    std::fill(P, P + kBatch, 1);
    std::fill(N, N + kBatch, 1);
  }
};

// Four faces in the lanes of one vector. Each lane does the IEEE single-precision operation the
// scalar code names, in the same order (the build contracts nothing), so a lane gives the bits
// of the scalar expression; selections stand where the scalar code picks a value or a branch.
// The compiler does not vectorise the scalar loop by itself, since it must not move a float
// operation past a branch while floating-point exceptions may be observed.
namespace lanes {
using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));
inline F4 load(const float* p) {
  F4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store(float* p, F4 v) { std::memcpy(p, &v, sizeof v); }
inline F4 splat(float x) { return F4{x, x, x, x}; }
inline F4 select(I4 m, F4 a, F4 b) { return m ? a : b; }
// std::max(a, b) and std::min(a, b): (a < b) ? b : a and (b < a) ? b : a.
inline F4 max(F4 a, F4 b) { return select(a < b, b, a); }
inline F4 min(F4 a, F4 b) { return select(b < a, b, a); }
inline F4 fabs(F4 a) { return reinterpret_cast<F4>(reinterpret_cast<I4>(a) & 0x7fffffff); }
inline F4 copysign(F4 mag, F4 sgn) {
  return reinterpret_cast<F4>((reinterpret_cast<I4>(mag) & 0x7fffffff) |
                              (reinterpret_cast<I4>(sgn) & static_cast<int32_t>(0x80000000u)));
}
// nv_gamma.
inline F4 gamma(F4 x) {
  const F4 w = min(2.0f * x, splat(1.0f));
  return select((x > 0.0f) & (x <= 1.0f), w, splat(0.0f));
}
}  // namespace lanes

// The weights with a vector form; the other weights run the scalar loop. Told apart by a
// specialisation, not by comparing the pointers: g++ 12 does not take a comparison of function
// pointers as a constant expression under -fsanitize=undefined.
template <float (*W)(float)>
inline constexpr bool kGammaWeight = false;
template <>
inline constexpr bool kGammaWeight<nv_gamma> = true;
template <Scheme S, float (*W)(float)>
inline constexpr bool kLanes = S == Scheme::kHlpa || kGammaWeight<W>;

// Adds the owned faces of regular cell P in one list (X: the x list) to the batch; a face that
// stores nothing writes its zeros at once (FILL as in visit).
template <bool X, bool FILL, int NF>
[[gnu::always_inline]] inline void gather_faces(const RegularPass<NF>& r, int P, Batch<NF>& b) {
  const bool wet_p = r.iwet[P] != 0;
  if (!FILL && !wet_p) return;
  const int count = X ? r.nownx[P] : r.nowny[P];
  for (int j = 1; j <= count; ++j) {
    const int k = X ? r.ownx(P, j) : r.owny(P, j);
    const size_t o = r.at(P, k);
    const int N = r.c2c[o], kk = r.twin[o];
    const bool active = N > 0 && N <= r.ncells;
    if (!wet_p || !active || r.iwet[N] == 0) {
      if constexpr (FILL) {
        for (int m = 0; m < NF; ++m) {
          r.dc[m][o] = 0.0f;
          if (active) r.dc[m][r.at(N, kk)] = -0.0f;
        }
      }
      continue;
    }
    const size_t t = r.at(N, kk);
    const int i = b.n++;
    const float F = r.flux[o];
    const bool p_up = F > 0.0f;
    const size_t ou = p_up ? o : t;
    b.own[i] = o;
    b.twin[i] = t;
    b.F[i] = F;
    b.dn[i] = X ? r.dnx[ou] : r.dny[ou];
    b.f[i] = r.fintp[o];
    b.P[i] = P;
    b.N[i] = N;
  }
}

// The corrections of a batch a face at a time, for the weights without a vector form.
template <Scheme S, float (*W)(float), bool X, int NF>
void scalar_batch(const RegularPass<NF>& r, Batch<NF>& b) {
  const int n = b.n;
  for (int m = 0; m < NF; ++m) {
    float* const fv = b.v[m];
    for (int i = 0; i < n; ++i) {
      const float F = b.F[i];
      const bool p_up = F > 0.0f;
      // + 0.0f as in gradient_face, where the regular face's skewness shift is 0 (it turns -0
      // into +0, so it is kept).
      const float pP = r.phi[m][b.P[i]] + 0.0f, pN = r.phi[m][b.N[i]] + 0.0f;
      const float pu = p_up ? pP : pN, pd = p_up ? pN : pP;
      const int up = p_up ? b.P[i] : b.N[i];
      float gp = (X ? r.gx[m][up] : r.gy[m][up]) * b.dn[i];
      gp = std::copysign(std::max(std::fabs(gp), 1e-6f), gp);
      const float x = 1.0f - 0.5f * (pd - pu) / gp;
      float c;
      if constexpr (S == Scheme::kHlpa) {
        c = F * (pd - pu) * x;
      } else {
        const float f = b.f[i];
        c = W(x) * ((1.0f - f) * pP + f * pN - pu) * F;
      }
      fv[i] = (x > 0.0f) & (x < 1.0f) ? c : 0.0f;
    }
  }
}

// The corrections of a batch, then their stores: v in the owner's slot, -v in the twin's.
template <Scheme S, float (*W)(float), bool X, int NF>
void flush_batch(const RegularPass<NF>& r, Batch<NF>& b) {
  const int n = b.n;
  if constexpr (kLanes<S, W>) {
    using namespace lanes;
    for (int m = 0; m < NF; ++m) {
      for (int i = 0; i < n; i += 4) {
        const F4 F = load(&b.F[i]);
        const I4 p_up = F > 0.0f;
        const OneBased<const float> phi = r.phi[m], gr = X ? r.gx[m] : r.gy[m];
        const auto grad = [&](int l) { return gr[b.F[i + l] > 0.0f ? b.P[i + l] : b.N[i + l]]; };
        const F4 pP = F4{phi[b.P[i]], phi[b.P[i + 1]], phi[b.P[i + 2]], phi[b.P[i + 3]]} + 0.0f;
        const F4 pN = F4{phi[b.N[i]], phi[b.N[i + 1]], phi[b.N[i + 2]], phi[b.N[i + 3]]} + 0.0f;
        const F4 pu = select(p_up, pP, pN), pd = select(p_up, pN, pP);
        F4 gp = F4{grad(0), grad(1), grad(2), grad(3)} * load(&b.dn[i]);
        gp = lanes::copysign(lanes::max(lanes::fabs(gp), splat(1e-6f)), gp);
        const F4 x = 1.0f - 0.5f * (pd - pu) / gp;
        F4 c;
        if constexpr (S == Scheme::kHlpa) {
          c = F * (pd - pu) * x;
        } else {
          const F4 f = load(&b.f[i]);
          c = gamma(x) * ((1.0f - f) * pP + f * pN - pu) * F;
        }
        store(&b.v[m][i], select((x > 0.0f) & (x < 1.0f), c, splat(0.0f)));
      }
    }
  } else {
    scalar_batch<S, W, X>(r, b);
  }
  for (int m = 0; m < NF; ++m) {
    float* const dc = r.dc[m];
    for (int i = 0; i < n; ++i) {
      dc[b.own[i]] = b.v[m][i];
      dc[b.twin[i]] = -b.v[m][i];
    }
  }
  b.n = 0;
}

// The regular pass: each thread takes its static part of the regular cells.
template <Scheme S, float (*W)(float), bool FILL, int NF>
void regular_pass(const RegularPass<NF>& pass) {
  // A copy of its own, so that the stores of the loop cannot be taken to change the views.
  const RegularPass<NF> r = pass;
  const GRID_DATA& g = grid;
  const Range part = thread_range(1, nreg_listed());
  Batch<NF> bx, by;  // the faces of the x lists, of the y lists
  for (int j = part.first; j <= part.last; ++j) {
    const int P = r.regcells[j];
    gather_faces<true, FILL>(r, P, bx);
    gather_faces<false, FILL>(r, P, by);
    // A cell's faces always fit after a flush at this fill.
    if (bx.n > kBatch - g.nmaxfacesx) flush_batch<S, W, true>(r, bx);
    if (by.n > kBatch - g.nmaxfacesy) flush_batch<S, W, false>(r, by);
  }
  flush_batch<S, W, true>(r, bx);
  flush_batch<S, W, false>(r, by);
#pragma omp barrier
}

template <Scheme S, float (*W)(float)>
void gradient_scalar(const Field& fd, Array1<float>& su) {
  size_buffers(false);
  const RegularPass<1> r = regular_pass_of<1>({&fd}, {&dcu});
  const SkewViews sk = skew_views(fd);
  frame(
      {true, false, true}, false, su, nullptr,
      [&](int P, int k, int N, int kk, auto kind, float& vu, float&) {
        return gradient_face<S, W, decltype(kind)::value>(P, k, N, kk, fd, sk, vu);
      },
      [&](auto fill) { regular_pass<S, W, decltype(fill)::value>(r); });
}

template <Scheme S, float (*W)(float)>
void gradient_vector(const Field& fu, const Field& fv, Array1<float>& su, Array1<float>& sv) {
  size_buffers(true);
  const RegularPass<2> r = regular_pass_of<2>({&fu, &fv}, {&dcu, &dcv});
  const SkewViews sku = skew_views(fu), skv = skew_views(fv);
  frame(
      {true, false, true}, true, su, &sv,
      [&](int P, int k, int N, int kk, auto kind, float& vu, float& vv) {
        const bool a = gradient_face<S, W, decltype(kind)::value>(P, k, N, kk, fu, sku, vu);
        const bool b = gradient_face<S, W, decltype(kind)::value>(P, k, N, kk, fv, skv, vv);
        if (!a) vu = 0.0f;
        if (!b) vv = 0.0f;
        return a || b;
      },
      [&](auto fill) { regular_pass<S, W, decltype(fill)::value>(r); });
}

// Dispatches a weight function to its instantiation once per call: the face loops then run the
// inline body, not a call through a pointer per face. Only the four weight functions have
// instantiations.
template <class Fn>
void with_weight(NvWeightFn w, Fn run) {
  if (w == NVWEIGHT_GAMMA) {
    run(std::integral_constant<NvWeightFn, nv_gamma>{});
  } else if (w == NVWEIGHT_CUBISTA) {
    run(std::integral_constant<NvWeightFn, nv_cubista>{});
  } else if (w == NVWEIGHT_ALVSMART) {
    run(std::integral_constant<NvWeightFn, nv_alvsmart>{});
  } else if (w == NVWEIGHT_HOAB) {
    run(std::integral_constant<NvWeightFn, nv_hoab>{});
  }
}

}  // namespace

void DEFCORHLPA(const Array1<float>& phi, Array1<float>& su) {
  frame({true, true, false}, false, su, nullptr, RegularFace<Scheme::kHlpa, no_weight>{phi});
}

void DEFCORGAMMA(NvWeightFn w, const Array1<float>& phi, Array1<float>& su) {
  with_weight(w, [&](auto wc) {
    frame({true, true, false}, false, su, nullptr, RegularFace<Scheme::kNv, decltype(wc)::value>{phi});
  });
}

void DEFCORHLPAGRAD(const Array1<float>& phi, const Array1<float>& dphidx, const Array1<float>& dphidy,
                    Array1<float>& su) {
  gradient_scalar<Scheme::kHlpa, no_weight>(Field{&phi, &dphidx, &dphidy}, su);
}

void DEFCORGAMMAGRAD(NvWeightFn w, const Array1<float>& phi, const Array1<float>& dphidx,
                     const Array1<float>& dphidy, Array1<float>& su) {
  with_weight(w, [&](auto wc) {
    gradient_scalar<Scheme::kNv, decltype(wc)::value>(Field{&phi, &dphidx, &dphidy}, su);
  });
}

void DEFCORHLPAGRADVEC(const Array1<float>& u, const Array1<float>& v, const Array1<float>& dudx,
                       const Array1<float>& dudy, const Array1<float>& dvdx, const Array1<float>& dvdy,
                       Array1<float>& su, Array1<float>& sv) {
  gradient_vector<Scheme::kHlpa, no_weight>(Field{&u, &dudx, &dudy}, Field{&v, &dvdx, &dvdy}, su, sv);
}

void DEFCORGAMMAGRADVEC(NvWeightFn w, const Array1<float>& u, const Array1<float>& v, const Array1<float>& dudx,
                        const Array1<float>& dudy, const Array1<float>& dvdx, const Array1<float>& dvdy,
                        Array1<float>& su, Array1<float>& sv) {
  with_weight(w, [&](auto wc) {
    gradient_vector<Scheme::kNv, decltype(wc)::value>(Field{&u, &dudx, &dudy}, Field{&v, &dvdx, &dvdy}, su, sv);
  });
}

void DEFCORPARAGRAD(const Array1<float>& dphidx, const Array1<float>& dphidy, Array1<float>& su) {
  const SkewViews sv = skew_views(Field{nullptr, &dphidx, &dphidy});
  const FaceView<const float> flux = face_view(std::as_const(flow.flux)), acoef = face_view(std::as_const(linsys.acoef));
  frame({false, false, false}, false, su, nullptr, [=](int P, int k, int N, int kk, auto kind, float& vu, float&) {
    const Skew sk = skew_term(P, k, N, kk, kind, flux(P, k), acoef(P, k), sv);
    vu = sk.s;
    return sk.term;
  });
}

namespace {

// The skewness terms of both components on a grid of polygon cells alone, without the face
// buffers: each cell sums its own slots in slot order, a face it does not own computed as its
// owner computes it (the same operations on the same values) and negated, as the frame would have
// stored it in that slot. A face without a term gives a zero, whose sign leaves a sum that starts
// at +0 as it was. No thread writes another's rows: a pass and its barrier fewer, no buffer
// written and read back, for the arithmetic of each face twice.
void polygon_skew_sums(const SkewViews& fu, const SkewViews& fv, Array1<float>& su, Array1<float>& sv) {
  const GRID_DATA& g = grid;
  const int n = g.ncells, nc = g.ncellsD, ns = g.nmaxfaces;
  const auto shaped = [&](const auto& t) { return t.ncells() == nc && t.nslots() == ns; };
  if (!(shaped(g.cell2cell) && shaped(g.llec2llec) && shaped(g.rpx) && shaped(g.rpy) && shaped(flow.flux) &&
        shaped(linsys.acoef)))
    array_bounds_fail("per-face table slots", ns, ns, ns);
  const int *c2c = g.cell2cell.data(), *twin = g.llec2llec.data();
  const float *rpx = g.rpx.data(), *rpy = g.rpy.data(), *flux = flow.flux.data(), *acoef = linsys.acoef.data();
  const OneBased<const float> ux = fu.gx, uy = fu.gy, vx = fv.gx, vy = fv.gy;
  const OneBased<const int> iwet = one_based(std::as_const(flow.iwet)), ncface = one_based(g.ncface);
  const OneBased<float> su1 = one_based(su), sv1 = one_based(sv);
#pragma omp parallel
  for (const int c : share_of(1, n)) {
    const int nf = ncface[c];
    const bool wet_c = iwet[c] != 0;
    const size_t base = face_offset(c, 1, nc, ns);
    float sum_u = 0.0f, sum_v = 0.0f;
    for (int k = 0; k < nf; ++k) {
      const size_t ck = base + static_cast<size_t>(k);
      const int N = c2c[ck];
      float vu = 0.0f, vv = 0.0f;
      if (wet_c && N > 0 && N <= n && iwet[N] != 0) {
        const size_t nk = face_offset(N, twin[ck], nc, ns);
        // Each side's shift along the face, as skew_term forms it for either side; the owner's
        // side is the first of the term.
        const float dcu = ux[c] * rpx[ck] + uy[c] * rpy[ck], dnu = ux[N] * rpx[nk] + uy[N] * rpy[nk];
        const float dcv = vx[c] * rpx[ck] + vy[c] * rpy[ck], dnv = vx[N] * rpx[nk] + vy[N] * rpy[nk];
        if (owns_slot(c, N, n)) {
          const float F = flux[ck], a = acoef[ck];
          vu = polygon_term(a, F, dcu, dnu);
          vv = polygon_term(a, F, dcv, dnv);
        } else {
          const float F = flux[nk], a = acoef[nk];
          vu = -polygon_term(a, F, dnu, dcu);
          vv = -polygon_term(a, F, dnv, dcv);
        }
      }
      sum_u += vu;
      sum_v += vv;
    }
    su1[c] = su1[c] - sum_u;
    sv1[c] = sv1[c] - sum_v;
  }
}

}  // namespace

void DEFCORPARAGRADVEC(const Array1<float>& dudx, const Array1<float>& dudy, const Array1<float>& dvdx,
                       const Array1<float>& dvdy, Array1<float>& su, Array1<float>& sv) {
  const SkewViews fu = skew_views(Field{nullptr, &dudx, &dudy}), fv = skew_views(Field{nullptr, &dvdx, &dvdy});
  if (grid.npolycells == grid.ncells && grid.ncells > 0) {
    polygon_skew_sums(fu, fv, su, sv);
    return;
  }
  const FaceView<const float> flux = face_view(std::as_const(flow.flux)), acoef = face_view(std::as_const(linsys.acoef));
  frame({false, false, false}, true, su, &sv, [=](int P, int k, int N, int kk, auto kind, float& vu, float& vv) {
    const float F = flux(P, k), a = acoef(P, k);
    const Skew su_ = skew_term(P, k, N, kk, kind, F, a, fu);
    const Skew sv_ = skew_term(P, k, N, kk, kind, F, a, fv);
    vu = su_.s;
    vv = sv_.s;
    return su_.term;  // the offset cases are the same for both components
  });
}

void DEFCORPARA(const Array1<float>& phi, Array1<float>& su) {
  Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
  GRADXYRECON(phi, 1, gx, gy);
  DEFCORPARAGRAD(gx, gy, su);
}

}  // namespace tav
