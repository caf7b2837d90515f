// Point-iterative solvers: Gauss-Seidel and SOR sweeps over the full face list of every cell, so
// they work on every grid kind. Each sweep updates phi in place, cell by cell:
//   phi_i = (g_i + source_i) / ap_i                      (no relaxation)
//   phi_i = (1 - omega) phi_i + omega (g_i + source_i) / ap_i
// with g_i the neighbour sum of the values standing in phi at that moment.
//
// Several threads take contiguous static ranges of one sweep; a neighbour in another thread's
// range may hold this sweep's value or the last one, which the method tolerates. Those reads and
// writes go through relaxed atomic references so that they are well defined (plain moves on
// x86). On one thread each routine is the exact sequential method; on more, its result depends
// on the thread count and on timing.
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>

#include "grid/grid.h"
#include "solvers/solvers.h"

namespace tav {

namespace {

inline float load(float& x) { return std::atomic_ref<float>(x).load(std::memory_order_relaxed); }
inline void store(float& x, float v) { std::atomic_ref<float>(x).store(v, std::memory_order_relaxed); }

// Point update of cell i; kRelax selects the relaxed form. True when phi(i) changed (bit for bit).
template <bool kRelax>
inline bool update(int i, float omega, const FaceArray<float>& acoef, const Array1<float>& ap,
                   const Array1<float>& su, Array1<float>& phi) {
  const int nf = grid.ncface(i);
  float g = 0.0f;
  for (int k = 1; k <= nf; ++k) {
    const int nb = grid.cell2cell(i, k);
    if (nb > 0) g += acoef(i, k) * load(phi(nb));
  }
  const float old = load(phi(i));
  float v;
  if constexpr (kRelax) {
    v = (1.0f - omega) * old + omega * (g + su(i)) / ap(i);
  } else {
    v = (g + su(i)) / ap(i);
  }
  store(phi(i), v);
  return std::bit_cast<std::uint32_t>(v) != std::bit_cast<std::uint32_t>(old);
}

// At most `limit` forward sweeps, each its own static parallel loop over 1..ncells. A sweep that
// changes no value has reached the fixed point: every value it read was final, so each further
// sweep would repeat it bit for bit. Stopping there keeps a converged solve from running on to
// its limit.
template <bool kRelax>
void forward_sweeps(int limit, float omega, const FaceArray<float>& acoef, const Array1<float>& ap,
                    const Array1<float>& su, Array1<float>& phi) {
  const int n = grid.ncells;
  for (int it = 1; it <= limit; ++it) {
    bool changed = false;
#pragma omp parallel for schedule(static) reduction(|| : changed)
    for (int i = 1; i <= n; ++i) changed = update<kRelax>(i, omega, acoef, ap, su, phi) || changed;
    if (!changed) break;
  }
}

// Sweeps with the first ncells mod 5 cells on the calling thread, then blocks of five.
template <bool kRelax>
void blocked_sweeps(int limit, float omega, const FaceArray<float>& acoef, const Array1<float>& ap,
                    const Array1<float>& su, Array1<float>& phi) {
  const int n = grid.ncells;
  const int r = n % 5;
  const int nblocks = (n - r) / 5;
  for (int it = 1; it <= limit; ++it) {
    for (int i = 1; i <= r; ++i) update<kRelax>(i, omega, acoef, ap, su, phi);
#pragma omp parallel for schedule(static)
    for (int b = 1; b <= nblocks; ++b)
      for (int i = r + (b - 1) * 5 + 1; i <= r + b * 5; ++i) update<kRelax>(i, omega, acoef, ap, su, phi);
  }
}

// floor(limit/2) double sweeps (forward, then backward) in one parallel region.
template <bool kRelax>
void symmetric_sweeps(int limit, float omega, const FaceArray<float>& acoef,
                      const Array1<float>& ap, const Array1<float>& su, Array1<float>& phi) {
  const int n = grid.ncells;
  const int ndouble = limit / 2;
  if (ndouble < 1) return;
#pragma omp parallel
  for (int k = 1; k <= ndouble; ++k) {
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) update<kRelax>(i, omega, acoef, ap, su, phi);
#pragma omp for schedule(static)
    for (int i = n; i >= 1; --i) update<kRelax>(i, omega, acoef, ap, su, phi);
  }
}

}  // namespace

void GAUSS_SEIDEL(int limit, const FaceArray<float>& acoef, const Array1<float>& ap,
                  const Array1<float>& su, Array1<float>& phi) {
  forward_sweeps<false>(limit, 1.0f, acoef, ap, su, phi);
}

void GAUSS_SEIDEL_SOR(int limit, float omega, const FaceArray<float>& acoef,
                      const Array1<float>& ap, const Array1<float>& su, Array1<float>& phi) {
  forward_sweeps<true>(limit, omega, acoef, ap, su, phi);
}

void GS(int limit, const FaceArray<float>& acoef, const Array1<float>& ap,
        const Array1<float>& su, Array1<float>& phi) {
  blocked_sweeps<false>(limit, 1.0f, acoef, ap, su, phi);
}

void SOR(int limit, float omega, const FaceArray<float>& acoef, const Array1<float>& ap,
         const Array1<float>& su, Array1<float>& phi) {
  blocked_sweeps<true>(limit, omega, acoef, ap, su, phi);
}

void SGS(int limit, const FaceArray<float>& acoef, const Array1<float>& ap,
         const Array1<float>& su, Array1<float>& phi) {
  symmetric_sweeps<false>(limit, 1.0f, acoef, ap, su, phi);
}

void SSOR(int limit, float omega, const FaceArray<float>& acoef, const Array1<float>& ap,
          const Array1<float>& su, Array1<float>& phi) {
  symmetric_sweeps<true>(limit, omega, acoef, ap, su, phi);
}

// The relaxation factor rises from 1 towards 1.8 over the double sweeps: 1 + 0.8 tanh(0.3(k-1)).
void SSORAC(int limit, const FaceArray<float>& acoef, const Array1<float>& ap,
            const Array1<float>& su, Array1<float>& phi) {
  const int n = grid.ncells;
  for (int k = 1; k <= limit / 2; ++k) {
    const float omega = 1.0f + 0.8f * std::tanh(0.3f * static_cast<float>(k - 1));
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) update<true>(i, omega, acoef, ap, su, phi);
#pragma omp parallel for schedule(static)
    for (int i = n; i >= 1; --i) update<true>(i, omega, acoef, ap, su, phi);
  }
}

}  // namespace tav
