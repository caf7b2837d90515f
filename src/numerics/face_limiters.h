// The face rules of the face-based slope limiters (BJ and LCD) for one cell, shared by the
// limiters and by the gradient pass that limits as it goes.
#pragma once

#include <algorithm>

#include "core/array.h"
#include "grid/grid.h"
#include "numerics/der_lib.h"

namespace tav::limiter_rules {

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
template <SlopeFn F>
struct FixedPsi {
  float operator()(float r) const { return F(r); }
};
struct PointerPsi {
  SlopeFn f;
  float operator()(float r) const { return f(r); }
};

template <FaceRule R, class Psi>
inline void face_limit(Psi psi, float d, float p, float vn, float mx, float mn, float& a) {
  if constexpr (R == FaceRule::kBounds) {
    if (d > 1e-6f) {
      a = std::min(a, psi((mx - p) / d));
    } else if (d < -1e-6f) {
      a = std::min(a, psi((mn - p) / d));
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

// Factor of one gradient component at a regular cell over its owned faces of one direction
// (x: the east/west list with rx; y: the north/south list with ry).
template <FaceRule R, class Psi>
inline float regular_dir_factor(Psi psi, const Array1<float>& phi, int c, float grad, const Array1<int>& nown,
                                const FaceArray<int>& kown, const FaceArray<float>& r) {
  const GRID_DATA& g = grid;
  const float p = phi(c);
  const int nf = nown(c);
  float mx = p, mn = p;
  for (int j = 1; j <= nf; ++j) {
    const float vn = phi(g.cell2cell(c, kown(c, j)));
    mx = std::max(mx, vn);
    mn = std::min(mn, vn);
  }
  float a = 1.0f;
  for (int j = 1; j <= nf; ++j) {
    const int k = kown(c, j);
    face_limit<R>(psi, grad * r(c, k), p, phi(g.cell2cell(c, k)), mx, mn, a);
  }
  return a;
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

}  // namespace tav::limiter_rules
