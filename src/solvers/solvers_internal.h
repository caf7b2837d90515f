// Helpers shared by the solver sources (not part of the module's interface): the static division
// of a range among the threads of a parallel region, sums whose per-thread partials are added in
// thread order, and the operator products of the relaxed system.
#pragma once

#include <omp.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "core/array.h"
#include "grid/grid.h"

namespace tav::solvers_detail {

// The contiguous part of lo..hi that thread t of nt takes: the first (count mod nt) threads get
// one item more, as OpenMP's static schedule divides a loop.
struct Range {
  int first, last;  // empty when last < first
};
inline Range static_range(int lo, int hi, int t, int nt) {
  const int count = hi >= lo ? hi - lo + 1 : 0;
  const int q = count / nt, r = count % nt;
  const int first = lo + t * q + (t < r ? t : r);
  return {first, first + q + (t < r ? 1 : 0) - 1};
}

// Runs body(first, last) on every thread of a parallel region over its static part of lo..hi and
// returns the N sums that body accumulates into its array, the per-thread partials added to
// `init` in thread order (so the result depends on the thread count, never on timing).
template <int N, typename Body>
std::array<float, N> ordered_sums(int lo, int hi, Body body, std::array<float, N> init = {}) {
  const int maxt = omp_get_max_threads();
  std::vector<std::array<float, N>> part(static_cast<size_t>(maxt));
  int used = 1;
#pragma omp parallel num_threads(maxt)
  {
    const int t = omp_get_thread_num(), nt = omp_get_num_threads();
    if (t == 0) used = nt;
    std::array<float, N> acc{};
    const Range r = static_range(lo, hi, t, nt);
    if (r.last >= r.first) body(r.first, r.last, acc);
    part[static_cast<size_t>(t)] = acc;
  }
  std::array<float, N> total = init;
  for (int t = 0; t < used; ++t)
    for (int k = 0; k < N; ++k) total[static_cast<size_t>(k)] += part[static_cast<size_t>(t)][static_cast<size_t>(k)];
  return total;
}

inline float ordered_sum(int lo, int hi, auto term) {
  return ordered_sums<1>(lo, hi, [&](int first, int last, std::array<float, 1>& acc) {
    for (int i = first; i <= last; ++i) acc[0] += term(i);
  })[0];
}

// max(x, floor) that also takes the floor for a value that is not a number.
inline float floored(float x, float floor) { return x > floor ? x : floor; }

// Neighbour sum g_i = sum over k of acoef(i,k) x(cell2cell(i,k)), in face order; a slot without
// a neighbour (0 on a mesh) contributes nothing.
inline float neighbour_sum(const FaceArray<float>& acoef, int i, const Array1<float>& x) {
  const int nf = grid.ncface(i);
  float g = 0.0f;
  for (int k = 1; k <= nf; ++k) {
    const int nb = grid.cell2cell(i, k);
    if (nb > 0) g += acoef(i, k) * x(nb);
  }
  return g;
}

// y_i = ap_i x_i - sum over k of acoef(i,k) x(cell2cell(i,k)) for the active cells, one static
// parallel loop: the operator product of the Krylov solvers, for vectors x whose dummy entries
// are 0. y points at element 1.
void fv_product(const FaceArray<float>& acoef, const Array1<float>& ap, const Array1<float>& x, float* y);

// Factors of the five-point solvers (work data of one call, exposed for their tests):
// the DIC inverse pivots of ICCG5 (pivots floored at 1e-15; d must be zero at the dummy cells),
// and Stone's factors of SIP5 (entries at the dummy cells must be zero).
void iccg_factorise(const FaceArray<float>& acoef, const Array1<float>& ap, Array1<float>& d);
struct SipFactors {
  Array1<float> ls, lw, lp, ue, un;
};
void sip_factorise(const FaceArray<float>& acoef, const Array1<float>& ap, SipFactors& f);

// A plain pointer read with the model's 1-based indices: v[i] is element i of the array that
// starts at p. For the hot loops, where the array classes' own indexing costs.
template <typename T>
struct OneBased {
  T* p;
  T& operator[](int i) const { return p[i - 1]; }
};
template <typename T>
OneBased<T> one_based(T* p) { return {p}; }

// MAGNITUDE_SPLIT, inline for the factorisation: an unstable partial quicksort whose exact swap
// sequence fixes the stored order of the factor entries. v[j - 1] is element j.
inline void magnitude_split(float* v, int* idx, int n, int ncut) {
  if (ncut < 1 || ncut > n) return;
  int first = 1, last = n;
  for (;;) {
    int mid = first;
    const float key = std::fabs(v[first - 1]);
    for (int j = first + 1; j <= last; ++j) {
      if (std::fabs(v[j - 1]) > key) {
        ++mid;
        std::swap(v[mid - 1], v[j - 1]);
        std::swap(idx[mid - 1], idx[j - 1]);
      }
    }
    std::swap(v[mid - 1], v[first - 1]);
    std::swap(idx[mid - 1], idx[first - 1]);
    if (mid == ncut) return;
    if (mid > ncut)
      last = mid - 1;
    else
      first = mid + 1;
  }
}

// Reusable work vector: sized on first use and whenever the size changes, never shrunk.
inline Array1<float>& sized(Array1<float>& a, int n) {
  if (a.size() != n) a.resize(n);
  return a;
}

}  // namespace tav::solvers_detail
