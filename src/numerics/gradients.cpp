// Cell gradients from the coefficient lists: scalar and two-component fields, the joint-cell
// variants, and the one-cell derivatives.
#include <cmath>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "core/array.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "numerics/der_lib.h"
#include "numerics/numerics.h"
#include "numerics/numerics_internal.h"

namespace tav {

namespace {

// Entry copies of the result arrays, read by the CBGGCR corrections (numerics_work). Kept between
// calls so that a call only copies; every caller runs on the main thread.
Array1<float>& gx0 = numerics_work.gx0;
Array1<float>& gy0 = numerics_work.gy0;
Array1<float>& gx0v = numerics_work.gx0v;
Array1<float>& gy0v = numerics_work.gy0v;

// Element i of a 1-based array, read through the array or through a raw view (OneBased).
template <class A>
[[gnu::always_inline]] inline auto at(const A& a, int i) {
  if constexpr (requires { a[i]; })
    return a[i];
  else
    return a(i);
}

// The value that listed cell n contributes to the sums of cell i under option IOPT.
template <int IOPT, class Wet>
[[gnu::always_inline]] inline bool use_neighbour(const Wet& iwet, int n, int ncells) {
  if constexpr (IOPT == 0) {
    return true;
  } else if constexpr (IOPT == 1) {
    return at(iwet, n) == 1;
  } else {
    return at(iwet, n) == 1 || n <= ncells;
  }
}

// Where the sums take differences, the cell's own entry (first in its list) adds w (phi(i) -
// phi(i)) = +-0 to a sum that starts at +0 and so never becomes -0: leaving it out gives the same
// bits while phi(i) is finite (a mesh cell's lists are a quarter self-entries). `own` is phi(i),
// or the sum of both components' values, which is finite only where both are. The sums below
// start at entry `first`: 2 where the own entry is left out, else 1.
template <bool DIFF, class List>
[[gnu::always_inline]] inline int first_term(int i, int row, int count, const List& list, float own) {
  if constexpr (DIFF) return count > 0 && list(row, 1) == i && std::isfinite(own) ? 2 : 1;
  return 1;
}

// One row of a list through a raw pointer to its first entry: list(row, t) reads entry t of that
// row whatever `row` says, so the sums below take it like a whole array without the 2-D offset.
template <typename T>
struct RowView {
  const T* p;
  [[gnu::always_inline]] T operator()(int, int t) const { return p[t - 1]; }
};
// The same for one member M of a packed row's entries (GRADCOEF::basepack, reconpack).
template <auto M, typename T>
struct FieldView {
  const T* p;
  [[gnu::always_inline]] auto operator()(int, int t) const { return p[t - 1].*M; }
};
template <auto M, typename T>
[[gnu::always_inline]] inline FieldView<M, T> field(const T* p) {
  return {p};
}

// The sum over row `row` of one list, for cell i under option IOPT: a listed cell that the option
// replaces enters with phi(i). DIFF sums the differences phi(n) - phi(i), the same gradient since
// the weights sum to zero: on a mesh the weights do so only to rounding, and a uniform field
// would otherwise get a gradient of its value times that rounding (DIFF is set on polygon grids;
// a rectangle's weights cancel exactly).
// The lists, weights, values and wet flags are the arrays or raw views of them.
template <int IOPT, bool DIFF, class List, class Weight, class Phi, class Wet>
[[gnu::always_inline]] inline float list_sum(int i, int row, int first, int count, const List& list,
                                             const Weight& weight, const Phi& phi, const Wet& iwet, int ncells) {
  const float pi = at(phi, i);
  float s = 0.0f;
  for (int t = first; t <= count; ++t) {
    const int n = list(row, t);
    const float v = use_neighbour<IOPT>(iwet, n, ncells) ? at(phi, n) : pi;
    if constexpr (DIFF)
      s += weight(row, t) * (v - pi);
    else
      s += weight(row, t) * v;
  }
  return s;
}
template <int IOPT, bool DIFF>
[[gnu::always_inline]] inline float list_sum(int i, int row, int count, const FaceArray<int>& list,
                                             const FaceArray<float>& weight, const Array1<float>& phi) {
  const int first = first_term<DIFF>(i, row, count, list, phi(i));
  return list_sum<IOPT, DIFF>(i, row, first, count, list, weight, phi, flow.iwet, grid.ncells);
}

// The same for both components, with one neighbour decision per entry. The neighbour's values
// are loaded before the decision and the decision picks between values, so that the loads do not
// wait for the wet flag. Both sums are always inlined: as calls they cost a pass a tenth of its
// time.
template <int IOPT, bool DIFF, class List, class Weight, class Phi, class Wet>
[[gnu::always_inline]] inline void list_sum2(int i, int row, int first, int count, const List& list,
                                             const Weight& weight, const Phi& u, const Phi& v, const Wet& iwet,
                                             int ncells, float& su, float& sv) {
  const float ui = at(u, i), vi = at(v, i);
  float a = 0.0f, b = 0.0f;
  for (int t = first; t <= count; ++t) {
    const int n = list(row, t);
    const bool use = use_neighbour<IOPT>(iwet, n, ncells);
    const float w = weight(row, t);
    if constexpr (DIFF) {
      a += w * ((use ? at(u, n) : ui) - ui);
      b += w * ((use ? at(v, n) : vi) - vi);
    } else {
      a += w * (use ? at(u, n) : ui);
      b += w * (use ? at(v, n) : vi);
    }
  }
  su = a;
  sv = b;
}
template <int IOPT, bool DIFF>
[[gnu::always_inline]] inline void list_sum2(int i, int row, int count, const FaceArray<int>& list,
                                             const FaceArray<float>& weight, const Array1<float>& u,
                                             const Array1<float>& v, float& su, float& sv) {
  const int first = first_term<DIFF>(i, row, count, list, u(i) + v(i));
  list_sum2<IOPT, DIFF>(i, row, first, count, list, weight, u, v, flow.iwet, grid.ncells, su, sv);
}

// list_sum over a cell's x and y rows where both hold the same cells (kSameBaseLists): each
// listed value is read once for both sums, each sum the same operations in the same order.
template <int IOPT, bool DIFF, class List, class WeightX, class WeightY, class Phi, class Wet>
[[gnu::always_inline]] inline void list_sum_xy(int i, int first, int count, const List& list, const WeightX& wx,
                                               const WeightY& wy, const Phi& phi, const Wet& iwet, int ncells, float& sx,
                                               float& sy) {
  const float pi = at(phi, i);
  float a = 0.0f, b = 0.0f;
  for (int t = first; t <= count; ++t) {
    const int n = list(i, t);
    const float v = use_neighbour<IOPT>(iwet, n, ncells) ? at(phi, n) : pi;
    if constexpr (DIFF) {
      const float d = v - pi;
      a += wx(i, t) * d;
      b += wy(i, t) * d;
    } else {
      a += wx(i, t) * v;
      b += wy(i, t) * v;
    }
  }
  sx = a;
  sy = b;
}

// list_sum2 over both rows likewise: ux, vx from the x weights, uy, vy from the y weights.
template <int IOPT, bool DIFF, class List, class WeightX, class WeightY, class Phi, class Wet>
[[gnu::always_inline]] inline void list_sum2_xy(int i, int first, int count, const List& list, const WeightX& wx,
                                                const WeightY& wy, const Phi& u, const Phi& v, const Wet& iwet,
                                                int ncells, float& ux, float& uy, float& vx, float& vy) {
  const float ui = at(u, i), vi = at(v, i);
  float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
  for (int t = first; t <= count; ++t) {
    const int n = list(i, t);
    const bool use = use_neighbour<IOPT>(iwet, n, ncells);
    const float x = wx(i, t), y = wy(i, t);
    if constexpr (DIFF) {
      const float du = (use ? at(u, n) : ui) - ui, dv = (use ? at(v, n) : vi) - vi;
      a += x * du;
      c += x * dv;
      b += y * du;
      d += y * dv;
    } else {
      const float un = use ? at(u, n) : ui, vn = use ? at(v, n) : vi;
      a += x * un;
      c += x * vn;
      b += y * un;
      d += y * vn;
    }
  }
  ux = a;
  uy = b;
  vx = c;
  vy = d;
}

// The sums of one cell under option IOPT. ZERO_DRY: a cell that is not wet gets zero gradients
// (option 1 everywhere, and option 2 in the vector joint-cell routine).
template <int IOPT, bool ZERO_DRY, bool DIFF>
inline void scalar_cell(int i, const Array1<float>& phi, Array1<float>& dphidx, Array1<float>& dphidy) {
  const GRADCOEF& gc = gradcoef;
  if (ZERO_DRY && flow.iwet(i) != 1) {
    dphidx(i) = 0.0f;
    dphidy(i) = 0.0f;
    return;
  }
  dphidx(i) = list_sum<IOPT, DIFF>(i, i, gc.ncoefx(i), gc.kcoefx, gc.coefx, phi);
  dphidy(i) = list_sum<IOPT, DIFF>(i, i, gc.ncoefy(i), gc.kcoefy, gc.coefy, phi);
}

// Both components summed over the same lists with one neighbour decision per entry.
template <int IOPT, bool ZERO_DRY, bool DIFF>
inline void vector_cell(int i, const Array1<float>& u, const Array1<float>& v, Array1<float>& dudx,
                        Array1<float>& dudy, Array1<float>& dvdx, Array1<float>& dvdy) {
  const GRADCOEF& gc = gradcoef;
  if (ZERO_DRY && flow.iwet(i) != 1) {
    dudx(i) = dudy(i) = dvdx(i) = dvdy(i) = 0.0f;
    return;
  }
  list_sum2<IOPT, DIFF>(i, i, gc.ncoefx(i), gc.kcoefx, gc.coefx, u, v, dudx(i), dvdx(i));
  list_sum2<IOPT, DIFF>(i, i, gc.ncoefy(i), gc.kcoefy, gc.coefy, u, v, dudy(i), dvdy(i));
}

// Base pass over the active cells, without a barrier: the caller waits before a pass that writes
// the same cells (the gg pass, the corrections); the end of the region ends it otherwise.
template <int IOPT, bool DIFF>
void base_pass_scalar(const Array1<float>& phi, Array1<float>& dphidx, Array1<float>& dphidy, int lo, int hi) {
  for (int i = lo; i <= hi; ++i) scalar_cell<IOPT, IOPT == 1, DIFF>(i, phi, dphidx, dphidy);
}
template <int IOPT, bool DIFF>
void base_pass_scalar(const Array1<float>& phi, Array1<float>& dphidx, Array1<float>& dphidy) {
  const ShareTimer timer;
  const Range r = thread_range(1, grid.ncells);
  base_pass_scalar<IOPT, DIFF>(phi, dphidx, dphidy, r.first, r.last);
}

template <int IOPT, bool DIFF>
void base_pass_vector(const Array1<float>& u, const Array1<float>& v, Array1<float>& dudx, Array1<float>& dudy,
                      Array1<float>& dvdx, Array1<float>& dvdy, int lo, int hi) {
  for (int i = lo; i <= hi; ++i) vector_cell<IOPT, IOPT == 1, DIFF>(i, u, v, dudx, dudy, dvdx, dvdy);
}
template <int IOPT, bool DIFF>
void base_pass_vector(const Array1<float>& u, const Array1<float>& v, Array1<float>& dudx, Array1<float>& dudy,
                      Array1<float>& dvdx, Array1<float>& dvdy) {
  const ShareTimer timer;
  const Range r = thread_range(1, grid.ncells);
  base_pass_vector<IOPT, DIFF>(u, v, dudx, dudy, dvdx, dvdy, r.first, r.last);
}

// Where the CBGGCR tables gave a cell the least-squares weights (its correction could amplify),
// a call with another method takes its Green-Gauss sums from the gg lists instead, after the base
// pass: body(c, j) for the cells c = lsqcells(j), but for a dry one under ZERO_DRY, which keeps
// its zeros. Only these cells are written.
template <bool ZERO_DRY, class Body>
void gg_pass(Body body) {
  const GRADCOEF& gc = gradcoef;
  const int m = gc.nlsqcells;
  for (const int j : share_of(1, m)) {
    const int c = gc.lsqcells(j);
    if (!ZERO_DRY || flow.iwet(c) == 1) body(c, j);
  }
#pragma omp barrier
}

template <int IOPT, bool ZERO_DRY, bool DIFF>
void gg_pass_scalar(const Array1<float>& phi, Array1<float>& dphidx, Array1<float>& dphidy) {
  const GRADCOEF& gc = gradcoef;
  gg_pass<ZERO_DRY>([&](int c, int j) {
    dphidx(c) = list_sum<IOPT, DIFF>(c, j, gc.nggx(j), gc.kggx, gc.ggx, phi);
    dphidy(c) = list_sum<IOPT, DIFF>(c, j, gc.nggy(j), gc.kggy, gc.ggy, phi);
  });
}

template <int IOPT, bool ZERO_DRY, bool DIFF>
void gg_pass_vector(const Array1<float>& u, const Array1<float>& v, Array1<float>& dudx, Array1<float>& dudy,
                    Array1<float>& dvdx, Array1<float>& dvdy) {
  const GRADCOEF& gc = gradcoef;
  gg_pass<ZERO_DRY>([&](int c, int j) {
    list_sum2<IOPT, DIFF>(c, j, gc.nggx(j), gc.kggx, gc.ggx, u, v, dudx(c), dvdx(c));
    list_sum2<IOPT, DIFF>(c, j, gc.nggy(j), gc.kggy, gc.ggy, u, v, dudy(c), dvdy(c));
  });
}

// Runs f with the wet/dry option and the difference form (on polygon grids) as compile-time
// constants: options 0, 1 and 2; any other skips the sums.
template <class F>
void with_iopt(int iopt, F f) {
  const bool diff = grid.npolycells > 0;
  auto run = [&](auto o) {
    if (diff)
      f(o, std::true_type{});
    else
      f(o, std::false_type{});
  };
  switch (iopt) {
    case 0: run(std::integral_constant<int, 0>{}); break;
    case 1: run(std::integral_constant<int, 1>{}); break;
    case 2: run(std::integral_constant<int, 2>{}); break;
    default: break;
  }
}

inline bool wet_active(int n) { return n <= grid.ncells && flow.iwet(n) == 1; }

// CBGGCR correction of one joint cell: x with the earlier y gradients, y with the earlier x.
inline void joint_correction(int c, const Array1<float>& gx, const Array1<float>& gy, float& dx, float& dy) {
  const GRADCOEF& gc = gradcoef;
  for (int t = 1; t <= gc.nreconx(c); ++t) {
    const int n = gc.kreconx(c, t);
    if (wet_active(n)) dx += gc.reconxy(c, t) * gy(n);
  }
  for (int t = 1; t <= gc.nrecony(c); ++t) {
    const int n = gc.krecony(c, t);
    if (wet_active(n)) dy += gc.reconyx(c, t) * gx(n);
  }
}

// The CBGGCR tables and the wet flags through raw views held in registers (the arrays' own
// accessors reload their bounds), for the polygon corrections and the one-pass sums below. What
// the lists alone decide for a cell comes from its flags (GRADCOEF::listflags); each row is read
// through a pointer to its first entry, one offset per list shape.
struct ReconViews {
  FaceView<const int> kx, ky, rkx, rky;
  FaceView<const float> wx, wy, rxx, rxy, ryx, ryy;
  OneBased<const int> nx, ny, nrx, nry, iwet;
  OneBased<const ReconSelf> self;
  OneBased<const unsigned char> flags;
  FaceView<const BaseTerm> bp;
  FaceView<const ReconTerm> rp;
  OneBased<const int> nbp, nrp;
  int ncells, np;

  ReconViews() : ReconViews(gradcoef, flow.iwet) {}
  ReconViews(const GRADCOEF& gc, const Array1<int>& wet)
      : kx(face_view(gc.kcoefx)), ky(face_view(gc.kcoefy)), rkx(face_view(gc.kreconx)), rky(face_view(gc.krecony)),
        wx(face_view(gc.coefx)), wy(face_view(gc.coefy)), rxx(face_view(gc.reconxx)), rxy(face_view(gc.reconxy)),
        ryx(face_view(gc.reconyx)), ryy(face_view(gc.reconyy)), nx(one_based(gc.ncoefx)), ny(one_based(gc.ncoefy)),
        nrx(one_based(gc.nreconx)), nry(one_based(gc.nrecony)), iwet(one_based(wet)), self(one_based(gc.reconself)),
        flags(one_based(gc.listflags)), bp(face_view(gc.basepack)), rp(face_view(gc.reconpack)),
        nbp(one_based(gc.nbasepack)), nrp(one_based(gc.nreconpack)), ncells(grid.ncells),
        np(grid.npolycells) {
#ifdef TAV_CHECK_BOUNDS
    // Rows of one shape share their offset (meshes: both base lists hold nmaxfaces + 1 slots).
    if (gc.listflags.size() < grid.ncells) array_bounds_fail("listflags", gc.listflags.size(), grid.ncells, grid.ncells);
    if (wx.ns != wy.ns) array_bounds_fail("coefy slots", wy.ns, wx.ns, wx.ns);
#endif
  }

  // The first entry a base sum takes: the second where the list holds the cell first (flag
  // `own`) and the cell's value (`finite`, one test for both lists) lets it be left out.
  [[gnu::always_inline]] static int first(bool finite, unsigned char f, unsigned char own) {
    return finite && (f & own) != 0 ? 2 : 1;
  }

  // Cell i's base sums of both directions from its lists (base_packed: from its packed rows,
  // without the cell's own entry, which adds +-0 where the result is finite).
  template <int IOPT, bool DIFF>
  [[gnu::always_inline]] void base_packed(int i, OneBased<const float> phi, float& dx, float& dy) const {
    const BaseTerm* e = bp.p + bp.offset(i, 1);
    const int count = nbp[i];
    list_sum_xy<IOPT, DIFF>(i, DIFF && count > 0 && e[0].n == i ? 2 : 1, count, field<&BaseTerm::n>(e),
                            field<&BaseTerm::wx>(e), field<&BaseTerm::wy>(e), phi, iwet, ncells, dx, dy);
  }
  template <int IOPT, bool DIFF>
  [[gnu::always_inline]] void base2_packed(int i, OneBased<const float> u, OneBased<const float> v, float& ux,
                                           float& uy, float& vx, float& vy) const {
    const BaseTerm* e = bp.p + bp.offset(i, 1);
    const int count = nbp[i];
    list_sum2_xy<IOPT, DIFF>(i, DIFF && count > 0 && e[0].n == i ? 2 : 1, count, field<&BaseTerm::n>(e),
                             field<&BaseTerm::wx>(e), field<&BaseTerm::wy>(e), u, v, iwet, ncells, ux, uy, vx, vy);
  }
  template <int IOPT, bool DIFF>
  [[gnu::always_inline]] void base(int i, unsigned char f, OneBased<const float> phi, float& dx, float& dy) const {
    const bool finite = DIFF && std::isfinite(phi[i]);
    const size_t ox = kx.offset(i, 1);
    const RowView<int> lx{kx.p + ox};
    const RowView<float> ax{wx.p + ox};
    if ((f & kSameBaseLists) != 0) {
      const RowView<float> ay{wy.p + ox};
      list_sum_xy<IOPT, DIFF>(i, first(finite, f, kOwnFirstX), nx[i], lx, ax, ay, phi, iwet, ncells, dx, dy);
    } else {
      const size_t oy = ky.offset(i, 1);
      dx = list_sum<IOPT, DIFF>(i, i, first(finite, f, kOwnFirstX), nx[i], lx, ax, phi, iwet, ncells);
      dy = list_sum<IOPT, DIFF>(i, i, first(finite, f, kOwnFirstY), ny[i], RowView<int>{ky.p + oy},
                                RowView<float>{wy.p + oy}, phi, iwet, ncells);
    }
  }
  template <int IOPT, bool DIFF>
  [[gnu::always_inline]] void base2(int i, unsigned char f, OneBased<const float> u, OneBased<const float> v, float& ux,
                                    float& uy, float& vx, float& vy) const {
    const bool finite = DIFF && std::isfinite(u[i] + v[i]);
    const size_t ox = kx.offset(i, 1);
    const RowView<int> lx{kx.p + ox};
    const RowView<float> ax{wx.p + ox};
    if ((f & kSameBaseLists) != 0) {
      const RowView<float> ay{wy.p + ox};
      list_sum2_xy<IOPT, DIFF>(i, first(finite, f, kOwnFirstX), nx[i], lx, ax, ay, u, v, iwet, ncells, ux, uy, vx, vy);
    } else {
      const size_t oy = ky.offset(i, 1);
      list_sum2<IOPT, DIFF>(i, i, first(finite, f, kOwnFirstX), nx[i], lx, ax, u, v, iwet, ncells, ux, vx);
      list_sum2<IOPT, DIFF>(i, i, first(finite, f, kOwnFirstY), ny[i], RowView<int>{ky.p + oy},
                            RowView<float>{wy.p + oy}, u, v, iwet, ncells, uy, vy);
    }
  }

  // The correction rows of cell c: its lists, weights and first entries (the second where the
  // cell's own block is implicit and the list holds its own entry first). The rows list active
  // cells only (GRADCOEF), so a listed cell's wet flag alone decides whether it enters.
  struct Rows {
    RowView<int> kx, ky;
    RowView<float> xx, xy, yx, yy;
    int tx, ty, cx, cy;
  };
  [[gnu::always_inline]] Rows rows(int c, unsigned char f) const {
    const size_t o = rkx.offset(c, 1);
    return {{rkx.p + o}, {rky.p + o}, {rxx.p + o}, {rxy.p + o}, {ryx.p + o}, {ryy.p + o},
            (f & kSkipOwnReconX) != 0 ? 2 : 1, (f & kSkipOwnReconY) != 0 ? 2 : 1, nrx[c], nry[c]};
  }
  // The inverse of the cell's own block applied to its corrected gradient (x, y).
  [[gnu::always_inline]] static void apply_self(const ReconSelf& s, float& x, float& y) {
    const float a = x, b = y;
    x = s.mxx * a + s.mxy * b;
    y = s.myx * a + s.myy * b;
  }

  // The corrections over entries first..count of rows whose x and y lists hold the same cells,
  // through the accessors of the lists (k) and of the four weights.
  template <class K, class XX, class XY, class YX, class YY>
  [[gnu::always_inline]] void same_sums(int c, int first, int count, const K& k, const XX& xx, const XY& xy,
                                        const YX& yx, const YY& yy, OneBased<const float> gx, OneBased<const float> gy,
                                        float& dx, float& dy) const {
    for (int t = first; t <= count; ++t) {
      const int n = k(c, t);
      if (iwet[n] != 1) continue;
      const float g = gx[n], h = gy[n];
      dx = dx + xx(c, t) * g + xy(c, t) * h;
      dy = dy + yx(c, t) * g + yy(c, t) * h;
    }
  }
  // The same for two components, each component's operations in its own order.
  template <class K, class XX, class XY, class YX, class YY>
  [[gnu::always_inline]] void same_sums2(int c, int first, int count, const K& k, const XX& xx, const XY& xy,
                                         const YX& yx, const YY& yy, OneBased<const float> gxu,
                                         OneBased<const float> gyu, OneBased<const float> gxv,
                                         OneBased<const float> gyv, float& ux, float& uy, float& vx, float& vy) const {
    for (int t = first; t <= count; ++t) {
      const int n = k(c, t);
      if (iwet[n] != 1) continue;
      const float gu = gxu[n], hu = gyu[n], gv = gxv[n], hv = gyv[n];
      const float a = xx(c, t), b = xy(c, t), e = yx(c, t), d = yy(c, t);
      ux = ux + a * gu + b * hu;
      vx = vx + a * gv + b * hv;
      uy = uy + e * gu + d * hu;
      vy = vy + e * gv + d * hv;
    }
  }

  // The first entry of c's packed correction row that the sums take: the second where its own
  // block is implicit and the row holds the cell first.
  [[gnu::always_inline]] static int own_block_first(unsigned char f, int c, int count, const ReconTerm* e) {
    return (f & kImplicitBlock) != 0 && count > 0 && e[0].n == c ? 2 : 1;
  }

  // correct for two components over the same rows (correct2_packed: over the packed rows).
  [[gnu::always_inline]] void correct2_packed(int c, unsigned char f, OneBased<const float> gxu,
                                              OneBased<const float> gyu, OneBased<const float> gxv,
                                              OneBased<const float> gyv, float& ux, float& uy, float& vx,
                                              float& vy) const {
    const ReconTerm* e = rp.p + rp.offset(c, 1);
    const int count = nrp[c];
    same_sums2(c, own_block_first(f, c, count, e), count, field<&ReconTerm::n>(e), field<&ReconTerm::xx>(e),
               field<&ReconTerm::xy>(e), field<&ReconTerm::yx>(e), field<&ReconTerm::yy>(e), gxu, gyu, gxv, gyv, ux,
               uy, vx, vy);
    if ((f & kImplicitBlock) == 0) return;
    apply_self(self[c], ux, uy);
    apply_self(self[c], vx, vy);
  }
  [[gnu::always_inline]] void correct2(int c, unsigned char f, OneBased<const float> gxu, OneBased<const float> gyu,
                                       OneBased<const float> gxv, OneBased<const float> gyv, float& ux, float& uy,
                                       float& vx, float& vy) const {
    const Rows r = rows(c, f);
    if ((f & kSameReconLists) != 0) {
      same_sums2(c, r.tx, r.cx, r.kx, r.xx, r.xy, r.yx, r.yy, gxu, gyu, gxv, gyv, ux, uy, vx, vy);
    } else {
      for (int t = r.tx; t <= r.cx; ++t) {
        const int n = r.kx(c, t);
        if (iwet[n] != 1) continue;
        const float a = r.xx(c, t), b = r.xy(c, t);
        ux = ux + a * gxu[n] + b * gyu[n];
        vx = vx + a * gxv[n] + b * gyv[n];
      }
      for (int t = r.ty; t <= r.cy; ++t) {
        const int n = r.ky(c, t);
        if (iwet[n] != 1) continue;
        const float a = r.yx(c, t), b = r.yy(c, t);
        uy = uy + a * gxu[n] + b * gyu[n];
        vy = vy + a * gxv[n] + b * gyv[n];
      }
    }
    if ((f & kImplicitBlock) == 0) return;
    apply_self(self[c], ux, uy);
    apply_self(self[c], vx, vy);
  }

  // Where the cell's own block is implicit (GRADCOEF::reconself), the sums leave out its own
  // entry, which a list holds first, and the block's inverse takes the result.
  [[gnu::always_inline]] void correct_packed(int c, unsigned char f, OneBased<const float> gx,
                                             OneBased<const float> gy, float& dx, float& dy) const {
    const ReconTerm* e = rp.p + rp.offset(c, 1);
    const int count = nrp[c];
    same_sums(c, own_block_first(f, c, count, e), count, field<&ReconTerm::n>(e), field<&ReconTerm::xx>(e),
              field<&ReconTerm::xy>(e), field<&ReconTerm::yx>(e), field<&ReconTerm::yy>(e), gx, gy, dx, dy);
    if ((f & kImplicitBlock) != 0) apply_self(self[c], dx, dy);
  }
  [[gnu::always_inline]] void correct(int c, unsigned char f, OneBased<const float> gx, OneBased<const float> gy,
                                      float& dx, float& dy) const {
    const Rows r = rows(c, f);
    if ((f & kSameReconLists) != 0) {
      same_sums(c, r.tx, r.cx, r.kx, r.xx, r.xy, r.yx, r.yy, gx, gy, dx, dy);
    } else {
      for (int t = r.tx; t <= r.cx; ++t) {
        const int n = r.kx(c, t);
        if (iwet[n] == 1) dx = dx + r.xx(c, t) * gx[n] + r.xy(c, t) * gy[n];
      }
      for (int t = r.ty; t <= r.cy; ++t) {
        const int n = r.ky(c, t);
        if (iwet[n] == 1) dy = dy + r.yx(c, t) * gx[n] + r.yy(c, t) * gy[n];
      }
    }
    if ((f & kImplicitBlock) != 0) apply_self(self[c], dx, dy);
  }
};

// A wet or dry cell's base sums and, where it is a wet polygon cell, its correction, from its
// lists: out of line and with views of its own, for the cells without packed rows and those whose
// packed sums are not finite, so that the pass keeps the packed rows' views in registers.
struct Grad2 {
  float x, y;
};
struct Grad4 {
  float ux, uy, vx, vy;
};
template <int IOPT, bool DIFF>
[[gnu::noinline]] Grad2 cell_from_lists(int i, OneBased<const float> phi, OneBased<const float> gx,
                                        OneBased<const float> gy) {
  const ReconViews r;
  const unsigned char f = r.flags[i];
  Grad2 d;
  r.base<IOPT, DIFF>(i, f, phi, d.x, d.y);
  if (i <= r.np && r.iwet[i] == 1) r.correct(i, f, gx, gy, d.x, d.y);
  return d;
}
template <int IOPT, bool DIFF>
[[gnu::noinline]] Grad4 cell2_from_lists(int i, OneBased<const float> u, OneBased<const float> v,
                                         OneBased<const float> gxu, OneBased<const float> gyu,
                                         OneBased<const float> gxv, OneBased<const float> gyv) {
  const ReconViews r;
  const unsigned char f = r.flags[i];
  Grad4 d;
  r.base2<IOPT, DIFF>(i, f, u, v, d.ux, d.uy, d.vx, d.vy);
  if (i <= r.np && r.iwet[i] == 1) r.correct2(i, f, gxu, gyu, gxv, gyv, d.ux, d.uy, d.vx, d.vy);
  return d;
}

// The same from the packed rows where the cell has them: finite results mean that every term
// was finite, the zero-weight ones adding +-0, and so the bits of the lists.
template <int IOPT, bool DIFF>
[[gnu::always_inline]] inline Grad2 cell_sums(const ReconViews& r, int i, OneBased<const float> phi,
                                              OneBased<const float> gx, OneBased<const float> gy) {
  const unsigned char f = r.flags[i];
  if ((f & kPackedRows) == 0) return cell_from_lists<IOPT, DIFF>(i, phi, gx, gy);
  Grad2 d;
  r.base_packed<IOPT, DIFF>(i, phi, d.x, d.y);
  if (i <= r.np && r.iwet[i] == 1) r.correct_packed(i, f, gx, gy, d.x, d.y);
  if (std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(phi[i])) return d;
  return cell_from_lists<IOPT, DIFF>(i, phi, gx, gy);
}
template <int IOPT, bool DIFF>
[[gnu::always_inline]] inline Grad4 cell2_sums(const ReconViews& r, int i, OneBased<const float> u,
                                               OneBased<const float> v, OneBased<const float> gxu,
                                               OneBased<const float> gyu, OneBased<const float> gxv,
                                               OneBased<const float> gyv) {
  const unsigned char f = r.flags[i];
  if ((f & kPackedRows) == 0) return cell2_from_lists<IOPT, DIFF>(i, u, v, gxu, gyu, gxv, gyv);
  Grad4 d;
  r.base2_packed<IOPT, DIFF>(i, u, v, d.ux, d.uy, d.vx, d.vy);
  if (i <= r.np && r.iwet[i] == 1) r.correct2_packed(i, f, gxu, gyu, gxv, gyv, d.ux, d.uy, d.vx, d.vy);
  if (std::isfinite(d.ux) && std::isfinite(d.uy) && std::isfinite(d.vx) && std::isfinite(d.vy) &&
      std::isfinite(u[i] + v[i]))
    return d;
  return cell2_from_lists<IOPT, DIFF>(i, u, v, gxu, gyu, gxv, gyv);
}

// A triangle's base sums and correction from its TriRow (q.ok), the same operations in the same
// order as from its packed rows; what the lists would give (cell_from_lists) where the result,
// or the cell's own value, is not finite. One test for all: a sum of finite values that
// overflows only sends the cell to its lists.
template <int IOPT>
[[gnu::always_inline]] inline Grad2 tri_sums(const ReconViews& r, const TriRow& q, int i, OneBased<const float> phi,
                                             OneBased<const float> gx, OneBased<const float> gy) {
  const float pi = phi[i];
  bool wet[3];
  float a = 0.0f, b = 0.0f;
  for (int j = 0; j < 3; ++j) {
    const int n = q.n[j];
    wet[j] = r.iwet[n] == 1;
    const bool use = IOPT == 1 ? wet[j] : use_neighbour<IOPT>(r.iwet, n, r.ncells);
    const float d = (use ? phi[n] : pi) - pi;
    a += q.bx[j] * d;
    b += q.by[j] * d;
  }
  if (IOPT == 1 || r.iwet[i] == 1) {
    const float g0 = gx[i], h0 = gy[i];
    a = a + q.own[0] * g0 + q.own[1] * h0;
    b = b + q.own[2] * g0 + q.own[3] * h0;
    for (int j = 0; j < 3; ++j) {
      const int n = q.n[j];
      const float g = wet[j] ? gx[n] : 0.0f, h = wet[j] ? gy[n] : 0.0f;
      a = a + q.rxx[j] * g + q.rxy[j] * h;
      b = b + q.ryx[j] * g + q.ryy[j] * h;
    }
    const float x = q.m[0] * a + q.m[1] * b, y = q.m[2] * a + q.m[3] * b;
    a = x;
    b = y;
  }
  if (std::isfinite(a + b + pi)) return {a, b};
  return cell_from_lists<IOPT, true>(i, phi, gx, gy);
}

// tri_sums for two components with the four sums in the lanes of one vector, lanes (ux, vx, uy,
// vy): each lane does the scalar operations in the scalar order (the build contracts nothing),
// so each gives the bits of its sum, and the four sums take a quarter of the operations and
// registers (as scalars they spilled).
namespace quad {
using F4 = float __attribute__((vector_size(16)));
// (a, a, b, b) and (x, y, x, y).
[[gnu::always_inline]] inline F4 pairs(float a, float b) { return F4{a, a, b, b}; }
[[gnu::always_inline]] inline F4 twice(float x, float y) { return F4{x, y, x, y}; }
}  // namespace quad

template <int IOPT>
[[gnu::always_inline]] inline Grad4 tri_sums2(const ReconViews& r, const TriRow& q, int i, OneBased<const float> u,
                                              OneBased<const float> v, OneBased<const float> gxu,
                                              OneBased<const float> gyu, OneBased<const float> gxv,
                                              OneBased<const float> gyv) {
  using quad::F4, quad::pairs, quad::twice;
  const float ui = u[i], vi = v[i];
  const F4 own = twice(ui, vi);
  bool wet[3];
  F4 s = F4{0.0f, 0.0f, 0.0f, 0.0f};
  for (int j = 0; j < 3; ++j) {
    const int n = q.n[j];
    wet[j] = r.iwet[n] == 1;
    const bool use = IOPT == 1 ? wet[j] : use_neighbour<IOPT>(r.iwet, n, r.ncells);
    const F4 d = (use ? twice(u[n], v[n]) : own) - own;
    s += pairs(q.bx[j], q.by[j]) * d;
  }
  if (IOPT == 1 || r.iwet[i] == 1) {
    s = s + pairs(q.own[0], q.own[2]) * twice(gxu[i], gxv[i]);
    s = s + pairs(q.own[1], q.own[3]) * twice(gyu[i], gyv[i]);
    for (int j = 0; j < 3; ++j) {
      const int n = q.n[j];
      const F4 g = wet[j] ? twice(gxu[n], gxv[n]) : F4{0.0f, 0.0f, 0.0f, 0.0f};
      const F4 h = wet[j] ? twice(gyu[n], gyv[n]) : F4{0.0f, 0.0f, 0.0f, 0.0f};
      s = s + pairs(q.rxx[j], q.ryx[j]) * g;
      s = s + pairs(q.rxy[j], q.ryy[j]) * h;
    }
    const F4 x = __builtin_shufflevector(s, s, 0, 1, 0, 1), y = __builtin_shufflevector(s, s, 2, 3, 2, 3);
    s = pairs(q.m[0], q.m[2]) * x + pairs(q.m[1], q.m[3]) * y;
  }
  const float ux = s[0], vx = s[1], uy = s[2], vy = s[3];
  if (std::isfinite(ux + uy + vx + vy + (ui + vi))) return {ux, uy, vx, vy};
  return cell2_from_lists<IOPT, true>(i, u, v, gxu, gyu, gxv, gyv);
}

void corrections_scalar(Array1<float>& dphidx, Array1<float>& dphidy, bool joint_only) {
  const Array1<int>& iwet = flow.iwet;
  const int nj = njoint_listed();
  for (const int j : share_of(1, nj)) {
    const int c = grid.jointcells(j);
    if (iwet(c) == 1) joint_correction(c, gx0, gy0, dphidx(c), dphidy(c));
  }
#pragma omp barrier
  if (joint_only) return;
  const ReconViews r;
  const OneBased<const float> gx = one_based(std::as_const(gx0)), gy = one_based(std::as_const(gy0));
  for (const int i : share_of(1, r.np)) {
    if (iwet(i) == 1) r.correct(i, r.flags[i], gx, gy, dphidx(i), dphidy(i));
  }
#pragma omp barrier
}

void corrections_vector(Array1<float>& dudx, Array1<float>& dudy, Array1<float>& dvdx, Array1<float>& dvdy,
                        bool joint_only) {
  const Array1<int>& iwet = flow.iwet;
  const int nj = njoint_listed();
  for (const int j : share_of(1, nj)) {
    const int c = grid.jointcells(j);
    if (iwet(c) != 1) continue;
    joint_correction(c, gx0, gy0, dudx(c), dudy(c));
    joint_correction(c, gx0v, gy0v, dvdx(c), dvdy(c));
  }
#pragma omp barrier
  if (joint_only) return;
  const ReconViews r;
  const OneBased<const float> gxu = one_based(std::as_const(gx0)), gyu = one_based(std::as_const(gy0));
  const OneBased<const float> gxv = one_based(std::as_const(gx0v)), gyv = one_based(std::as_const(gy0v));
  for (const int i : share_of(1, r.np)) {
    if (iwet(i) == 1) r.correct2(i, r.flags[i], gxu, gyu, gxv, gyv, dudx(i), dudy(i), dvdx(i), dvdy(i));
  }
#pragma omp barrier
}

// Under CBGGCR on a grid without listed joint cells (meshes), each cell's base sums and its
// polygon correction in one pass: the correction reads only the lagged copies, never a result
// of this call, so no barrier need stand between them, and the sums are not stored and read
// again. The same operations in the same order as the base pass followed by the correction pass,
// through raw views held in registers (the arrays' own accessors reload their bounds).
template <int IOPT, bool DIFF>
void recon_pass_scalar(const Array1<float>& phi_a, Array1<float>& dphidx, Array1<float>& dphidy) {
  const ReconViews r;
  const OneBased<const float> phi = one_based(phi_a), gx = one_based(std::as_const(gx0)), gy = one_based(std::as_const(gy0));
  const OneBased<float> ox = one_based(dphidx), oy = one_based(dphidy);
  const TriRow* tri = gradcoef.trirows.empty() ? nullptr : gradcoef.trirows.data();
  for (const int i : share_of(1, r.ncells)) {
    if (IOPT == 1 && r.iwet[i] != 1) {
      ox[i] = 0.0f;
      oy[i] = 0.0f;
      continue;
    }
    const TriRow* q = DIFF && tri != nullptr ? tri + (i - 1) : nullptr;
    const Grad2 d = q != nullptr && q->ok != 0 ? tri_sums<IOPT>(r, *q, i, phi, gx, gy)
                                               : cell_sums<IOPT, DIFF>(r, i, phi, gx, gy);
    ox[i] = d.x;
    oy[i] = d.y;
  }
#pragma omp barrier
}

template <int IOPT, bool DIFF>
void recon_pass_vector(const Array1<float>& u_a, const Array1<float>& v_a, Array1<float>& dudx, Array1<float>& dudy,
                       Array1<float>& dvdx, Array1<float>& dvdy) {
  const ReconViews r;
  const OneBased<const float> u = one_based(u_a), v = one_based(v_a);
  const OneBased<const float> gxu = one_based(std::as_const(gx0)), gyu = one_based(std::as_const(gy0));
  const OneBased<const float> gxv = one_based(std::as_const(gx0v)), gyv = one_based(std::as_const(gy0v));
  const OneBased<float> oux = one_based(dudx), ouy = one_based(dudy), ovx = one_based(dvdx), ovy = one_based(dvdy);
  const TriRow* tri = gradcoef.trirows.empty() ? nullptr : gradcoef.trirows.data();
  for (const int i : share_of(1, r.ncells)) {
    if (IOPT == 1 && r.iwet[i] != 1) {
      oux[i] = ouy[i] = ovx[i] = ovy[i] = 0.0f;
      continue;
    }
    const TriRow* q = DIFF && tri != nullptr ? tri + (i - 1) : nullptr;
    const Grad4 d = q != nullptr && q->ok != 0 ? tri_sums2<IOPT>(r, *q, i, u, v, gxu, gyu, gxv, gyv)
                                               : cell2_sums<IOPT, DIFF>(r, i, u, v, gxu, gyu, gxv, gyv);
    oux[i] = d.ux;
    ouy[i] = d.uy;
    ovx[i] = d.vx;
    ovy[i] = d.vy;
  }
#pragma omp barrier
}

}  // namespace

// Gradient of a scalar at every active cell. Under CBGGCR the joint and polygon cells are
// corrected with the gradients the result arrays held on entry (a lagged correction): the copies
// are taken before the parallel region, so no correction reads a freshly written neighbour.
// The result array hands its entry values to the copy by trading buffers with it (the passes
// write every active cell of the result); the other entries, which no pass writes, are copied
// back. A copy of another shape is taken whole.
void take_lagged(Array1<float>& lag, Array1<float>& res) {
  if (lag.size() != res.size() || lag.lbound() != res.lbound() || res.lbound() > 1) {
    lag = res;
    return;
  }
  std::swap(lag, res);
  for (int i = res.lbound(); i < 1; ++i) res(i) = lag(i);
  for (int i = grid.ncells + 1; i <= res.ubound(); ++i) res(i) = lag(i);
}

// A call whose option skips the sums keeps the entry values, which the copies now hold.
bool entry_values_back(int iopt, int method, std::initializer_list<std::pair<Array1<float>*, const Array1<float>*>> r) {
  if (method != 2 || (iopt >= 0 && iopt <= 2)) return false;
  for (const auto& [res, lag] : r)
    for (const int i : share_of(1, grid.ncells)) (*res)(i) = (*lag)(i);
#pragma omp barrier
  return true;
}

void gradxy_lagged_copies(int method, Array1<float>& dphidx, Array1<float>& dphidy) {
  if (method != 2) return;
  take_lagged(gx0, dphidx);
  take_lagged(gy0, dphidy);
}

void gradxy_in_region(const Array1<float>& phi, int iopt, int method, Array1<float>& dphidx, Array1<float>& dphidy) {
  if (entry_values_back(iopt, method, {{&dphidx, &gx0}, {&dphidy, &gy0}})) return;
  const bool recon = method == 2;
  if (recon && njoint_listed() == 0 && iopt >= 0 && iopt <= 2) {
    with_iopt(iopt, [&](auto o, auto d) {
      recon_pass_scalar<decltype(o)::value, decltype(d)::value>(phi, dphidx, dphidy);
    });
    return;
  }
  with_iopt(iopt, [&](auto o, auto d) {
    constexpr int IOPT = decltype(o)::value;
    constexpr bool DIFF = decltype(d)::value;
    base_pass_scalar<IOPT, DIFF>(phi, dphidx, dphidy);
    if (!recon && gradcoef.nlsqcells > 0) {
#pragma omp barrier
      gg_pass_scalar<IOPT, IOPT == 1, DIFF>(phi, dphidx, dphidy);
    }
  });
  if (recon) {
#pragma omp barrier
    corrections_scalar(dphidx, dphidy, false);
  }
}

bool gradxy_limits(int limiter) { return limiter >= 1 && limiter <= 8; }

bool gradients_by_cells(int method) { return method != 2 && gradcoef.nlsqcells == 0; }

void gradxy_cells(const Array1<float>& phi, int iopt, Array1<float>& dphidx, Array1<float>& dphidy, int lo, int hi) {
  with_iopt(iopt, [&](auto o, auto d) {
    base_pass_scalar<decltype(o)::value, decltype(d)::value>(phi, dphidx, dphidy, lo, hi);
  });
}

void gradxyvec_cells(const Array1<float>& u, const Array1<float>& v, int iopt, Array1<float>& dudx,
                     Array1<float>& dudy, Array1<float>& dvdx, Array1<float>& dvdy, int lo, int hi) {
  with_iopt(iopt, [&](auto o, auto d) {
    base_pass_vector<decltype(o)::value, decltype(d)::value>(u, v, dudx, dudy, dvdx, dvdy, lo, hi);
  });
}

void GRADXY(const Array1<float>& phi, int iopt, int method, int limiter, Array1<float>& dphidx,
            Array1<float>& dphidy) {
  gradxy_lagged_copies(method, dphidx, dphidy);
#pragma omp parallel
  gradxy_in_region(phi, iopt, method, dphidx, dphidy);
  LIMITER_SCAL(phi, limiter, dphidx, dphidy);
}

void gradxyvec_lagged_copies(int method, Array1<float>& dudx, Array1<float>& dudy, Array1<float>& dvdx,
                             Array1<float>& dvdy) {
  if (method != 2) return;
  take_lagged(gx0, dudx);
  take_lagged(gy0, dudy);
  take_lagged(gx0v, dvdx);
  take_lagged(gy0v, dvdy);
}

void gradxyvec_in_region(const Array1<float>& u, const Array1<float>& v, int iopt, int method, Array1<float>& dudx,
                         Array1<float>& dudy, Array1<float>& dvdx, Array1<float>& dvdy) {
  if (entry_values_back(iopt, method, {{&dudx, &gx0}, {&dudy, &gy0}, {&dvdx, &gx0v}, {&dvdy, &gy0v}})) return;
  const bool recon = method == 2;
  if (recon && njoint_listed() == 0 && iopt >= 0 && iopt <= 2) {
    with_iopt(iopt, [&](auto o, auto d) {
      recon_pass_vector<decltype(o)::value, decltype(d)::value>(u, v, dudx, dudy, dvdx, dvdy);
    });
    return;
  }
  with_iopt(iopt, [&](auto o, auto d) {
    constexpr int IOPT = decltype(o)::value;
    constexpr bool DIFF = decltype(d)::value;
    base_pass_vector<IOPT, DIFF>(u, v, dudx, dudy, dvdx, dvdy);
    if (!recon && gradcoef.nlsqcells > 0) {
#pragma omp barrier
      gg_pass_vector<IOPT, IOPT == 1, DIFF>(u, v, dudx, dudy, dvdx, dvdy);
    }
  });
  if (recon) {
#pragma omp barrier
    corrections_vector(dudx, dudy, dvdx, dvdy, false);
  }
}

void GRADXYVEC(const Array1<float>& u, const Array1<float>& v, int iopt, int method, int limiter,
               Array1<float>& dudx, Array1<float>& dudy, Array1<float>& dvdx, Array1<float>& dvdy) {
  gradxyvec_lagged_copies(method, dudx, dudy, dvdx, dvdy);
#pragma omp parallel
  gradxyvec_in_region(u, v, iopt, method, dudx, dudy, dvdx, dvdy);
  LIMITER_VEC(u, v, limiter, dudx, dudy, dvdx, dvdy);
}

void GRADXYRECON(const Array1<float>& phi, int iopt, Array1<float>& dphidx, Array1<float>& dphidy) {
  if (grid.npolycells > 0) {
    GRADXY(phi, iopt, der.dermethod, der.slopelimiter, dphidx, dphidy);
    return;
  }
  const bool recon = der.dermethod == 2;
  if (recon) {
    gx0 = dphidx;
    gy0 = dphidy;
  }
  const int nj = njoint_listed();
#pragma omp parallel
  {
    with_iopt(iopt, [&](auto o, auto) {
      constexpr int IOPT = decltype(o)::value;
      for (const int j : share_of(1, nj)) scalar_cell<IOPT, IOPT == 1, false>(grid.jointcells(j), phi, dphidx, dphidy);
#pragma omp barrier
      if (!recon && gradcoef.nlsqcells > 0) gg_pass_scalar<IOPT, IOPT == 1, false>(phi, dphidx, dphidy);
    });
    if (recon) corrections_scalar(dphidx, dphidy, true);
  }
}

void GRADXYVECRECON(const Array1<float>& u, const Array1<float>& v, int iopt, int method, int limiter,
                    Array1<float>& dudx, Array1<float>& dudy, Array1<float>& dvdx, Array1<float>& dvdy) {
  if (grid.npolycells > 0) {
    GRADXYVEC(u, v, iopt, method, limiter, dudx, dudy, dvdx, dvdy);
    return;
  }
  const bool recon = method == 2;
  if (recon) {
    gx0 = dudx;
    gy0 = dudy;
    gx0v = dvdx;
    gy0v = dvdy;
  }
  const int nj = njoint_listed();
#pragma omp parallel
  {
    // Options 1 and 2 both give a dry joint cell zero gradients here.
    with_iopt(iopt, [&](auto o, auto) {
      constexpr int IOPT = decltype(o)::value;
      for (const int j : share_of(1, nj))
        vector_cell<IOPT, IOPT != 0, false>(grid.jointcells(j), u, v, dudx, dudy, dvdx, dvdy);
#pragma omp barrier
      if (!recon && gradcoef.nlsqcells > 0) gg_pass_vector<IOPT, IOPT != 0, false>(u, v, dudx, dudy, dvdx, dvdy);
    });
    if (recon) corrections_vector(dudx, dudy, dvdx, dvdy, true);
  }
}

// ---- One-cell derivatives ----

namespace {

// Sum of one list of cell i; a listed cell enters with its value only when wet and active.
inline float cell_sum(int i, const Array1<float>& phi, int count, const FaceArray<int>& list,
                      const FaceArray<float>& weight) {
  float d = 0.0f;
  for (int t = 1; t <= count; ++t) {
    const int n = list(i, t);
    d += weight(i, t) * (wet_active(n) ? phi(n) : phi(i));
  }
  return d;
}

}  // namespace

void DERX_CELL(int i, const Array1<float>& phi, float& d) {
  const GRADCOEF& gc = gradcoef;
  d = flow.iwet(i) != 0 ? cell_sum(i, phi, gc.ncoefx(i), gc.kcoefx, gc.coefx) : 0.0f;
}

void DERY_CELL(int i, const Array1<float>& phi, float& d) {
  const GRADCOEF& gc = gradcoef;
  d = flow.iwet(i) != 0 ? cell_sum(i, phi, gc.ncoefy(i), gc.kcoefy, gc.coefy) : 0.0f;
}

void DERXY_CELL(int i, const Array1<float>& fa, const Array1<float>& fb, float& dx, float& dy) {
  DERX_CELL(i, fa, dx);
  DERY_CELL(i, fb, dy);
}

void GRADXY_CELL(int i, const Array1<float>& phi, float& dx, float& dy) {
  const GRADCOEF& gc = gradcoef;
  const Array1<int>& iwet = flow.iwet;
  dx = 0.0f;
  dy = 0.0f;
  if (iwet(i) == 0) return;
  for (int t = 1; t <= gc.ncoefx(i); ++t) {
    const int n = gc.kcoefx(i, t);
    dx += gc.coefx(i, t) * (iwet(n) == 1 ? phi(n) : phi(i));
  }
  for (int t = 1; t <= gc.ncoefy(i); ++t) {
    const int n = gc.kcoefy(i, t);
    dy += gc.coefy(i, t) * (iwet(n) == 1 ? phi(n) : phi(i));
  }
}

float DERN_FACE(int i, int k, const Array1<float>& phi, const Array1<float>& gx, const Array1<float>& gy) {
  const GRID_DATA& g = grid;
  const int n = g.cell2cell(i, k);
  if (n <= 0) return 0.0f;  // closed boundary: no gradient across it
  if (n > g.ncells) return (phi(n) - phi(i)) / g.dn(i, k);
  const int kk = g.llec2llec(i, k);
  return ((phi(n) + g.rpx(n, kk) * gx(n) + g.rpy(n, kk) * gy(n)) -
          (phi(i) + g.rpx(i, k) * gx(i) + g.rpy(i, k) * gy(i))) /
         g.dn(i, k);
}

void CURVXY(const Array1<float>& fx, const Array1<float>& fy, int iopt, Array1<float>& dxx, Array1<float>& dyy) {
  if (iopt != 0 && iopt != 1) return;
  const GRADCOEF& gc = gradcoef;
  const Array1<int>& iwet = flow.iwet;
  const int ncells = grid.ncells;
#pragma omp parallel
  for (const int i : share_of(1, ncells)) {
    float sx = 0.0f, sy = 0.0f;
    if (iopt == 0 || iwet(i) != 0) {
      for (int t = 1; t <= gc.ncoefy(i); ++t) {
        const int n = gc.kcoefy(i, t);
        sy += gc.coefy(i, t) * ((iopt == 0 || iwet(n) == 1) ? fy(n) : fy(i));
      }
      for (int t = 1; t <= gc.ncoefx(i); ++t) {
        const int n = gc.kcoefx(i, t);
        sx += gc.coefx(i, t) * ((iopt == 0 || iwet(n) == 1) ? fx(n) : fx(i));
      }
    }
    dxx(i) = sx;
    dyy(i) = sy;
  }
}

}  // namespace tav
