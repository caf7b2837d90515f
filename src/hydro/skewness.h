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

}  // namespace tav
