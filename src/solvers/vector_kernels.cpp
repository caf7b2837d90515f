// Vector kernels of the Krylov solvers. Each runs the first n mod K elements on the calling
// thread, then blocks of K consecutive elements in a static parallel loop; K (5, 7 or 8) fixes
// the rounding order of the sums. Sums start from the serial remainder s0 and add the per-thread
// partials to it in thread order. Vectors are passed by their element 1 (a[i-1] is element i).
// "s == 0" is an ordered comparison: -0 counts as zero, a NaN scalar does not.
#include "solvers/solvers.h"
#include "solvers/solvers_internal.h"

namespace tav {

using solvers_detail::ordered_sums;

namespace {

// Sum of term(i) over i = 1..n with block length K: the remainder serially, then each thread's
// blocks term after term, left to right.
template <int K, typename Term>
float block_sum(int n, Term term) {
  if (n <= 0) return 0.0f;
  const int r = n % K;
  float s0 = 0.0f;
  for (int i = 1; i <= r; ++i) s0 += term(i);
  if (r >= n) return s0;
  const int nblocks = (n - r) / K;
  return ordered_sums<1>(
      1, nblocks,
      [&](int b0, int b1, std::array<float, 1>& acc) {
        float s = 0.0f;
        for (int i = r + (b0 - 1) * K + 1, last = r + b1 * K; i <= last; ++i) s += term(i);
        acc[0] = s;
      },
      {s0})[0];
}

// op(i) for i = 1..n with block length K. Element-wise results do not depend on the division,
// so the blocks are split among threads as whole blocks of one static loop.
template <int K, typename Op>
void block_apply(int n, Op op) {
  if (n <= 0) return;
  const int r = n % K;
  for (int i = 1; i <= r; ++i) op(i);
  if (r >= n) return;
  const int nblocks = (n - r) / K;
#pragma omp parallel for schedule(static)
  for (int b = 1; b <= nblocks; ++b) {
    const int first = r + (b - 1) * K + 1;
    for (int i = first; i < first + K; ++i) op(i);
  }
}

}  // namespace

// Relies on IEEE comparisons, which the build keeps (never -ffast-math).
bool isnan(float x) { return x != x; }

float ADBK(int n, const float* a, const float* b) {
  return block_sum<5>(n, [=](int i) { return a[i - 1] * b[i - 1]; });
}

float ADAK(int n, const float* a) {
  return block_sum<7>(n, [=](int i) { return a[i - 1] * a[i - 1]; });
}

float SUMABSK(int n, const float* a) {
  return block_sum<7>(n, [=](int i) { return a[i - 1] < 0.0f ? -a[i - 1] : a[i - 1]; });
}

void AESMBPAK(int n, float s, const float* b, float* a) {
  if (s == 0.0f || n <= 0) return;
  block_apply<5>(n, [=](int i) { a[i - 1] = s * b[i - 1] + a[i - 1]; });
}

void CEAMBK(int n, const float* a, const float* b, float* c) {
  block_apply<8>(n, [=](int i) { c[i - 1] = a[i - 1] * b[i - 1]; });
}

void AEAMBK(int n, float* a, const float* b) {
  block_apply<8>(n, [=](int i) { a[i - 1] = a[i - 1] * b[i - 1]; });
}

void AEAPBK(int n, float* a, const float* b) {
  block_apply<8>(n, [=](int i) { a[i - 1] = a[i - 1] + b[i - 1]; });
}

void AESMAK(int n, float s, float* a) {
  if (s == 0.0f) {
    for (int i = 1; i <= n; ++i) a[i - 1] = 0.0f;
    return;
  }
  block_apply<8>(n, [=](int i) { a[i - 1] = s * a[i - 1]; });
}

void AESMBK(int n, float s, const float* b, float* a) {
  if (s == 0.0f) {
    for (int i = 1; i <= n; ++i) a[i - 1] = 0.0f;
    return;
  }
  block_apply<8>(n, [=](int i) { a[i - 1] = s * b[i - 1]; });
}

void AESUMBMCK(int n, int m, const float* B, const float* c, float* a) {
  if (m < 1) return;
  AESMBK(n, c[0], B, a);
  for (int j = 2; j <= m; ++j)
    AESMBPAK(n, c[j - 1], B + static_cast<size_t>(j - 1) * static_cast<size_t>(n > 0 ? n : 0), a);
}

}  // namespace tav
