// The skewness correction of polygon faces. A face whose centre does not lie on the line through
// the two cell centres takes, besides the difference of a field across it (the orthogonal part),
// the difference of the cells' gradients carried to the face normal (the skewed part), which is
// explicit: lagged, or applied after the solve. On a strongly non-orthogonal face the skewed
// part can exceed the orthogonal one and the outer iterations then amplify it, so it is bounded
// by a fraction of the orthogonal part. The bound also makes a field that is equal on both sides
// (a flat water surface) give no correction at all, whatever its gradients hold.
#pragma once

#include <algorithm>
#include <cmath>

namespace tav {

// The skewed part may be at most this fraction of the orthogonal part.
inline constexpr float kSkewLimit = 0.5f;

// The skewed part `skew` of a face whose orthogonal part is `orth`, bounded by kSkewLimit |orth|.
inline float limited_skew(float skew, float orth) {
  const float bound = kSkewLimit * std::fabs(orth);
  return std::clamp(skew, -bound, bound);
}

// Where the bound holds, the bounded part is a fixed share of the orthogonal one, limited_skew =
// s orth with s = +-kSkewLimit, and a change of the field across the face changes it by that
// share too: this returns s there, and 0 where the bound does not hold or orth is 0 (a change
// then moves the skewed part through the gradients, or not in proportion).
inline float bounded_skew_share(float skew, float orth) {
  if (!(std::fabs(skew) > kSkewLimit * std::fabs(orth)) || orth == 0.0f) return 0.0f;
  return (skew > 0.0f) == (orth > 0.0f) ? kSkewLimit : -kSkewLimit;
}

}  // namespace tav
