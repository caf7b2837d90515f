// The skewness correction of polygon faces. A face whose centre does not lie on the line through
// the two cell centres takes, besides the difference of a field across it (the orthogonal part),
// the difference of the cells' gradients carried to the face normal (the skewed part), which is
// explicit: lagged, or applied after the solve. On a strongly non-orthogonal face the skewed
// part can exceed the orthogonal one and the outer iterations then amplify it, so it is bounded
// by a fraction of the orthogonal part. The bound also makes a field that is equal on both sides
// (a flat water surface) give no correction at all, whatever its gradients hold.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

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
// then moves the skewed part through the gradients, or not in proportion). By masks, not
// branches: the bound holds on some faces and not on their neighbours, a pattern no branch
// predictor follows. Where it holds, skew and orth are non-zero numbers, so their signs differ
// where (skew > 0) and (orth > 0) do.
inline float bounded_skew_share(float skew, float orth) {
  const uint32_t on = (0u - static_cast<uint32_t>(std::fabs(skew) > kSkewLimit * std::fabs(orth))) &
                      (0u - static_cast<uint32_t>(orth != 0.0f));
  const uint32_t sign = (std::bit_cast<uint32_t>(skew) ^ std::bit_cast<uint32_t>(orth)) & 0x80000000u;
  return std::bit_cast<float>((std::bit_cast<uint32_t>(kSkewLimit) | sign) & on);
}

}  // namespace tav
