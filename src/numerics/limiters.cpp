// Slope limiters: the six limiter functions, the directional limiters of regular and joint
// cells, the face-based BJ and LCD limiters, and the dispatch by limiter code.
//
// The ratios are formed without a guard. A zero upwind difference gives an infinite ratio and
// two zero differences give 0/0; the limiter functions map these explicitly (the IEEE results
// would otherwise run through min/max as NaN), so a flat or one-sided stencil gives factor 0.
#include <algorithm>
#include <array>
#include <cmath>

#include "core/parallel.h"
#include "grid/grid.h"
#include "numerics/der_lib.h"
#include "numerics/numerics_internal.h"

namespace tav {

float SLOPE_MINMOD(float r) {
  if (!std::isfinite(r)) return 0.0f;
  return std::max(0.0f, std::min(2.0f * r / (1.0f + r), 2.0f / (1.0f + r)));
}

float SLOPE_VAN_LEER(float r) {
  if (!std::isfinite(r)) return 0.0f;
  return std::max(0.0f, 4.0f * r / ((1.0f + r) * (1.0f + r)));
}

float SLOPE_VAN_ALBADA(float r) {
  if (!std::isfinite(r)) return 0.0f;
  return std::max(0.0f, 2.0f * r / (1.0f + r * r));
}

float SLOPE_MUSCL(float r) {
  if (!std::isfinite(r)) return 0.0f;
  return std::max(0.0f, std::min(4.0f * r / (1.0f + r), std::min(4.0f / (1.0f + r), 1.0f)));
}

float SLOPE_BJ(float r) {
  if (std::isnan(r)) return 0.0f;
  return std::max(0.0f, std::min(1.0f, r));
}

float SLOPE_BJV(float r) {
  if (std::isnan(r)) return 0.0f;
  if (std::isinf(r)) return 1.0f;  // the function's limit
  return std::max(0.0f, (r * r + 2.0f * r + 0.001f) / (r * r + r + 2.001f));
}

namespace {

inline float ratio_x(int c) { return der.dxratio.empty() ? 1.0f : der.dxratio(c); }
inline float ratio_y(int c) { return der.dyratio.empty() ? 1.0f : der.dyratio(c); }

// Factors of one field at a regular cell: x from E and W, y from N and S.
inline void regular_factors(SlopeFn psi, const Array1<float>& phi, int c, float& ax, float& ay) {
  const GRID_DATA& g = grid;
  const float p = phi(c);
  const float e = phi(g.cell2cell(c, 2)), w = phi(g.cell2cell(c, 4));
  const float n = phi(g.cell2cell(c, 1)), s = phi(g.cell2cell(c, 3));
  ax = psi((e - p) / (p - w) * ratio_x(c));
  ay = psi((n - p) / (p - s) * ratio_y(c));
}

// At a joint cell each direction takes, of its neighbours, the value farthest from the cell's
// own (the earlier face wins ties; none leaves the cell's value).
inline void joint_factors(SlopeFn psi, const Array1<float>& phi, int c, float& ax, float& ay) {
  const GRID_DATA& g = grid;
  const float p = phi(c);
  float far[5] = {p, p, p, p, p};
  for (int k = 1; k <= g.ncface(c); ++k) {
    const int d = g.idirface(c, k);
    if (d < 1 || d > 4) continue;
    const float vn = phi(g.cell2cell(c, k));
    if (std::fabs(vn - p) > std::fabs(far[d] - p)) far[d] = vn;
  }
  ax = psi((far[2] - p) / (p - far[4]) * ratio_x(c));
  ay = psi((far[1] - p) / (p - far[3]) * ratio_y(c));
}

}  // namespace

void LIMITSLOPE(SlopeFn psi, const Array1<float>& phi, Array1<float>& dphidx, Array1<float>& dphidy) {
  const int nr = nreg_listed(), nj = njoint_listed();
#pragma omp parallel
  {
    for (const int j : share_of(1, nr)) {
      const int c = grid.regcells(j);
      float ax, ay;
      regular_factors(psi, phi, c, ax, ay);
      dphidx(c) = ax * dphidx(c);
      dphidy(c) = ay * dphidy(c);
    }
    for (const int j : share_of(1, nj)) {
      const int c = grid.jointcells(j);
      float ax, ay;
      joint_factors(psi, phi, c, ax, ay);
      dphidx(c) = ax * dphidx(c);
      dphidy(c) = ay * dphidy(c);
    }
  }
}

void LIMITSLOPEVEC(SlopeFn psi, const Array1<float>& u, const Array1<float>& v, Array1<float>& dudx,
                   Array1<float>& dudy, Array1<float>& dvdx, Array1<float>& dvdy) {
  const int nr = nreg_listed(), nj = njoint_listed();
#pragma omp parallel
  {
    for (const int j : share_of(1, nr)) {
      const int c = grid.regcells(j);
      float ux, uy, vx, vy;
      regular_factors(psi, u, c, ux, uy);
      regular_factors(psi, v, c, vx, vy);
      dudx(c) = ux * dudx(c);
      dudy(c) = uy * dudy(c);
      dvdx(c) = vx * dvdx(c);
      dvdy(c) = vy * dvdy(c);
    }
    for (const int j : share_of(1, nj)) {
      const int c = grid.jointcells(j);
      float ux, uy, vx, vy;
      joint_factors(psi, u, c, ux, uy);
      joint_factors(psi, v, c, vx, vy);
      dudx(c) = ux * dudx(c);
      dudy(c) = uy * dudy(c);
      dvdx(c) = vx * dvdx(c);
      dvdy(c) = vy * dvdy(c);
    }
  }
}

namespace {

// The face rules of the two face-based limiters, applied to one increment d with the face's
// neighbour value (LCD) or the cell's bounds (BJ). Each lowers the factor a, which starts at 1.
enum class FaceRule {
  kBounds,         // BJ: M and m of the stencil, increments within 1e-6 of 0 skipped
  kNeighbourSkip,  // LCD at joint cells: the neighbour difference, with the skip, on every face
  kNeighbourOut    // LCD elsewhere: only an increment beyond the neighbour difference, no skip
};

// The limiter function as a type, so that the two face functions of the card are inlined into
// the face loops (one call through a pointer per face was most of the limiter's cost); any other
// function goes through its pointer.
// kOneFromOne: psi(r) is 1 for every r >= 1 (BJ's min(1, r)), so that a face whose ratio is at
// least 1 cannot lower a factor (a <= 1) and needs no division.
template <SlopeFn F>
inline constexpr bool kOneFromOne = false;
template <>
inline constexpr bool kOneFromOne<SLOPE_BJ> = true;
template <SlopeFn F>
struct FixedPsi {
  static constexpr bool kOneFromOne = tav::kOneFromOne<F>;
  float operator()(float r) const { return F(r); }
};
struct PointerPsi {
  static constexpr bool kOneFromOne = false;
  SlopeFn f;
  float operator()(float r) const { return f(r); }
};

template <FaceRule R, class Psi>
inline void face_limit(Psi psi, float d, float p, float vn, float mx, float mn, float& a) {
  if constexpr (R == FaceRule::kBounds) {
    // Where psi saturates at 1, a ratio of at least 1 is skipped: x >= d > 0 (or x <= d < 0)
    // makes the rounded quotient at least 1 too, and a NaN fails the test and divides as before.
    if (d > 1e-6f) {
      const float x = mx - p;
      if (!(Psi::kOneFromOne && x >= d)) a = std::min(a, psi(x / d));
    } else if (d < -1e-6f) {
      const float x = mn - p;
      if (!(Psi::kOneFromOne && x <= d)) a = std::min(a, psi(x / d));
    }
  } else if constexpr (R == FaceRule::kNeighbourSkip) {
    const float dd = vn - p;
    if (d > 1e-6f) {
      a = std::min(a, psi(std::max(dd, 0.0f) / d));
    } else if (d < -1e-6f) {
      a = std::min(a, psi(std::min(dd, 0.0f) / d));
    }
  } else {
    const float dd = vn - p;
    const float dp = std::max(dd, 0.0f), dm = std::min(dd, 0.0f);
    if (d > dp) {
      a = std::min(a, psi(dp / d));
    } else if (d < dm) {
      a = std::min(a, psi(dm / d));
    }
  }
}

// Factors of one gradient component of every field at a regular cell over its owned faces of one
// direction (x: the east/west list with rx; y: the north/south list with ry). Each field has its
// own bounds and factor; the fields share the reads of the cell's lists.
// The rows of cell c are read through views of their own, so that the face loops do not go back
// to the tables for their addresses at every face (a third of the limiter's time).
template <FaceRule R, class Psi, size_t NF>
inline std::array<float, NF> regular_dir_factors(Psi psi, const std::array<OneBased<const float>, NF>& val, int c,
                                                 const std::array<float, NF>& grad, const Array1<int>& nown,
                                                 const FaceArray<int>& kown, const FaceArray<float>& r) {
  const auto nb = one_based(&grid.cell2cell(c, 1));
  const auto own = one_based(&kown(c, 1));
  const auto off = one_based(&r(c, 1));
  const int nf = nown(c);
  std::array<float, NF> p, mx, mn, a;
  for (size_t m = 0; m < NF; ++m) {
    p[m] = val[m][c];
    mx[m] = p[m];
    mn[m] = p[m];
    a[m] = 1.0f;
  }
  for (int j = 1; j <= nf; ++j) {
    const int n = nb[own[j]];
    for (size_t m = 0; m < NF; ++m) {
      const float vn = val[m][n];
      mx[m] = std::max(mx[m], vn);
      mn[m] = std::min(mn[m], vn);
    }
  }
  for (int j = 1; j <= nf; ++j) {
    const int k = own[j];
    const int n = nb[k];
    for (size_t m = 0; m < NF; ++m) face_limit<R>(psi, grad[m] * off[k], p[m], val[m][n], mx[m], mn[m], a[m]);
  }
  return a;
}

// Factor of both components together at a joint or polygon cell, over all its faces.
template <FaceRule R, class Psi>
inline float full_factor(Psi psi, const Array1<float>& phi, int c, float gx, float gy) {
  const GRID_DATA& g = grid;
  const float p = phi(c);
  const int nf = g.ncface(c);
  float mx = p, mn = p;
  for (int k = 1; k <= nf; ++k) {
    const int n = g.cell2cell(c, k);
    if (n <= 0) continue;
    mx = std::max(mx, phi(n));
    mn = std::min(mn, phi(n));
  }
  float a = 1.0f;
  for (int k = 1; k <= nf; ++k) {
    const int n = g.cell2cell(c, k);
    if (n <= 0) continue;
    face_limit<R>(psi, gx * g.rx(c, k) + gy * g.ry(c, k), p, phi(n), mx, mn, a);
  }
  return a;
}

// One field of a face-based limiter: its values and the gradient components it limits.
struct LimField {
  const Array1<float>* phi;
  Array1<float>* gx;
  Array1<float>* gy;
};

// Both components of every field at a joint or polygon cell, by the factor of rule R.
template <FaceRule R, class Psi, size_t NF>
inline void full_cell(Psi psi, const std::array<LimField, NF>& fields, int c) {
  for (const LimField& f : fields) {
    Array1<float>& gx = *f.gx;
    Array1<float>& gy = *f.gy;
    const float a = full_factor<R>(psi, *f.phi, c, gx(c), gy(c));
    gx(c) = a * gx(c);
    gy(c) = a * gy(c);
  }
}

// The three regions of a face-based limiter: regular cells by direction, joint cells and polygon
// cells with both components together. `JR` (the joint cells' rule) differs between BJ, LCD and
// LCDV-vector. The fields of a vector are limited independently, each with its own bounds, but
// in one pass over the cells: a cell reads only its own gradients, so this equals one pass per
// field and reads the grid tables once.
template <FaceRule R, FaceRule JR, class Psi, size_t NF>
void face_limiter(Psi psi, const std::array<LimField, NF>& fields) {
  const GRID_DATA& g = grid;
  const int nr = nreg_listed(), nj = njoint_listed(), np = g.npolycells;
#pragma omp parallel
  {
    std::array<OneBased<const float>, NF> val;
    for (size_t m = 0; m < NF; ++m) val[m] = one_based(*fields[m].phi);
    for (const int j : share_of(1, nr)) {
      const int c = g.regcells(j);
      std::array<float, NF> gx, gy;
      for (size_t m = 0; m < NF; ++m) {
        gx[m] = (*fields[m].gx)(c);
        gy[m] = (*fields[m].gy)(c);
      }
      const std::array<float, NF> ax = regular_dir_factors<R>(psi, val, c, gx, g.nfaceownx, g.kfaceownx, g.rx);
      const std::array<float, NF> ay = regular_dir_factors<R>(psi, val, c, gy, g.nfaceowny, g.kfaceowny, g.ry);
      for (size_t m = 0; m < NF; ++m) {
        (*fields[m].gx)(c) = ax[m] * gx[m];
        (*fields[m].gy)(c) = ay[m] * gy[m];
      }
    }
#pragma omp barrier
    // A grid without joint or polygon cells (every Cartesian one) skips their loops and the
    // barriers that end them; the counts are the same on every thread.
    if (nj > 0) {
      for (const int j : share_of(1, nj)) {
        full_cell<JR>(psi, fields, g.jointcells(j));
      }
#pragma omp barrier
    }
    if (np > 0) {
      for (const int c : share_of(1, np)) full_cell<R>(psi, fields, c);
    }
  }
}

// Runs `run` with the limiter function as an inlinable type.
template <class Run>
void with_psi(SlopeFn psi, Run run) {
  if (psi == SLOPE_BJ) {
    run(FixedPsi<SLOPE_BJ>{});
  } else if (psi == SLOPE_BJV) {
    run(FixedPsi<SLOPE_BJV>{});
  } else {
    run(PointerPsi{psi});
  }
}

}  // namespace

void BJLIM(SlopeFn psi, const Array1<float>& phi, Array1<float>& dphidx, Array1<float>& dphidy) {
  with_psi(psi, [&](auto f) {
    face_limiter<FaceRule::kBounds, FaceRule::kBounds>(f, std::array<LimField, 1>{{{&phi, &dphidx, &dphidy}}});
  });
}

void BJLIMVEC(SlopeFn psi, const Array1<float>& u, const Array1<float>& v, Array1<float>& dudx,
              Array1<float>& dudy, Array1<float>& dvdx, Array1<float>& dvdy) {
  // Each component has its own bounds and factors and is limited independently.
  with_psi(psi, [&](auto f) {
    face_limiter<FaceRule::kBounds, FaceRule::kBounds>(
        f, std::array<LimField, 2>{{{&u, &dudx, &dudy}, {&v, &dvdx, &dvdy}}});
  });
}

void LCDLIM(SlopeFn psi, const Array1<float>& phi, Array1<float>& dphidx, Array1<float>& dphidy) {
  with_psi(psi, [&](auto f) {
    face_limiter<FaceRule::kNeighbourOut, FaceRule::kNeighbourSkip>(
        f, std::array<LimField, 1>{{{&phi, &dphidx, &dphidy}}});
  });
}

void LCDLIMVEC(SlopeFn psi, const Array1<float>& u, const Array1<float>& v, Array1<float>& dudx,
               Array1<float>& dudy, Array1<float>& dvdx, Array1<float>& dvdy) {
  // The vector form's joint cells take the bounded rule of the other cells.
  with_psi(psi, [&](auto f) {
    face_limiter<FaceRule::kNeighbourOut, FaceRule::kNeighbourOut>(
        f, std::array<LimField, 2>{{{&u, &dudx, &dudy}, {&v, &dvdx, &dvdy}}});
  });
}

namespace {

SlopeFn slope_function(int code) {
  switch (code) {
    case 1: return SLOPE_MINMOD;
    case 2: return SLOPE_VAN_LEER;
    case 3: return SLOPE_VAN_ALBADA;
    case 4: return SLOPE_MUSCL;
    case 5: case 7: return SLOPE_BJ;
    case 6: case 8: return SLOPE_BJV;
    default: return nullptr;
  }
}

}  // namespace

void LIMITER_SCAL(const Array1<float>& phi, int code, Array1<float>& dphidx, Array1<float>& dphidy) {
  const SlopeFn psi = slope_function(code);
  if (code >= 1 && code <= 4) {
    LIMITSLOPE(psi, phi, dphidx, dphidy);
  } else if (code == 5 || code == 6) {
    BJLIM(psi, phi, dphidx, dphidy);
  } else if (code == 7 || code == 8) {
    LCDLIM(psi, phi, dphidx, dphidy);
  }
}

// LCD and LCDV limit velocity gradients with the vector LCD limiter, so that every code the
// card accepts limits vector fields too.
void LIMITER_VEC(const Array1<float>& u, const Array1<float>& v, int code, Array1<float>& dudx,
                 Array1<float>& dudy, Array1<float>& dvdx, Array1<float>& dvdy) {
  const SlopeFn psi = slope_function(code);
  if (code >= 1 && code <= 4) {
    LIMITSLOPEVEC(psi, u, v, dudx, dudy, dvdx, dvdy);
  } else if (code == 5 || code == 6) {
    BJLIMVEC(psi, u, v, dudx, dudy, dvdx, dvdy);
  } else if (code == 7 || code == 8) {
    LCDLIMVEC(psi, u, v, dudx, dudy, dvdx, dvdy);
  }
}

}  // namespace tav
