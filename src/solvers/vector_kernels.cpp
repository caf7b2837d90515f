// Vector kernels of the Krylov solvers. Each runs the first n mod K elements on the calling
// thread, then groups of K consecutive elements in a static parallel loop; K (5, 7 or 8) fixes
// the rounding order of the sums. Sums start from the serial remainder s0 and add the partials of
// fixed blocks of K-groups to it in block order, whatever the threads. Vectors are passed by their
// element 1 and read through the 1-based view.
// "s == 0" is an ordered comparison: -0 counts as zero, a NaN scalar does not.
#include "solvers/solvers.h"
#include "solvers/solvers_internal.h"

namespace tav {

namespace {

// Sum of term(i) over i = 1..n with block length K: the remainder serially, then each thread's
// blocks term after term, left to right.
template <int K, typename Term>
float block_sum(int n, Term term) {
  return solvers_detail::block_sum_after<K>(n, [](int) {}, term);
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
  parallel_for(
      1, nblocks,
      [&](int b) {
        const int first = r + (b - 1) * K + 1;
        for (int i = first; i < first + K; ++i) op(i);
      },
      kCheapItems / K);
}

}  // namespace

// Relies on IEEE comparisons, which the build keeps (never -ffast-math).
bool is_nan(float x) { return x != x; }

float ADBK(int n, const float* a, const float* b) {
  const auto x = one_based(a), y = one_based(b);
  return block_sum<5>(n, [=](int i) { return x[i] * y[i]; });
}

float ADAK(int n, const float* a) {
  const auto x = one_based(a);
  return block_sum<7>(n, [=](int i) { return x[i] * x[i]; });
}

float SUMABSK(int n, const float* a) {
  const auto x = one_based(a);
  return block_sum<7>(n, [=](int i) { return x[i] < 0.0f ? -x[i] : x[i]; });
}

void AESMBPAK(int n, float s, const float* b, float* a) {
  if (s == 0.0f || n <= 0) return;
  const auto x = one_based(a);
  const auto y = one_based(b);
  block_apply<5>(n, [=](int i) { x[i] = s * y[i] + x[i]; });
}

void CEAMBK(int n, const float* a, const float* b, float* c) {
  const auto x = one_based(a), y = one_based(b);
  const auto z = one_based(c);
  block_apply<8>(n, [=](int i) { z[i] = x[i] * y[i]; });
}

void AEAMBK(int n, float* a, const float* b) {
  const auto x = one_based(a);
  const auto y = one_based(b);
  block_apply<8>(n, [=](int i) { x[i] = x[i] * y[i]; });
}

void AEAPBK(int n, float* a, const float* b) {
  const auto x = one_based(a);
  const auto y = one_based(b);
  block_apply<8>(n, [=](int i) { x[i] = x[i] + y[i]; });
}

void AESMAK(int n, float s, float* a) {
  const auto x = one_based(a);
  if (s == 0.0f) {
    for (int i = 1; i <= n; ++i) x[i] = 0.0f;
    return;
  }
  block_apply<8>(n, [=](int i) { x[i] = s * x[i]; });
}

void AESMBK(int n, float s, const float* b, float* a) {
  const auto x = one_based(a);
  const auto y = one_based(b);
  if (s == 0.0f) {
    for (int i = 1; i <= n; ++i) x[i] = 0.0f;
    return;
  }
  block_apply<8>(n, [=](int i) { x[i] = s * y[i]; });
}

// B holds m columns of n entries one after the other: column j begins at entry (j - 1) n + 1.
void AESUMBMCK(int n, int m, const float* B, const float* c, float* a) {
  if (m < 1) return;
  const auto coef = one_based(c);
  const auto entries = one_based(B);
  const int rows = n > 0 ? n : 0;
  AESMBK(n, coef[1], B, a);
  for (int j = 2; j <= m; ++j) AESMBPAK(n, coef[j], &entries[(j - 1) * rows + 1], a);
}

}  // namespace tav
