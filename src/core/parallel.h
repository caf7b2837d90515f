// Helpers of the hot loops over cells. Every loop divides its range statically among the threads
// (the division of OpenMP's schedule(static), so hand-divided loops and `omp for` loops give each
// thread the same cells), and every reduction that decides a result is combined in a fixed order:
// sums over fixed blocks added in block order, ties between extremes to the lowest index. A run
// with the same inputs gives the same bits every time, whatever its thread count. Loops index
// with the model's 1-based numbers; where an array class's own indexing costs, the unchecked
// view below keeps them, never a hand-shifted index.
#pragma once

#include <omp.h>

#include <array>
#include <vector>

#include "core/array.h"

namespace tav {

// ---- Thread count ---------------------------------------------------------------------------

// The OpenMP run time's maximum thread count as the program started. A run sets its own count
// (NUM_THREADS, the wave options); the next run in the same process starts from this one again,
// so that an earlier run's smaller count does not cap it.
int startup_max_threads();
void restore_startup_threads();

// ---- Static division ------------------------------------------------------------------------

// The part first..last of lo..hi that thread t of nt takes: contiguous, in thread order, the
// first (count mod nt) threads one item more. Empty when last < first.
struct Range {
  int first, last;
  bool empty() const { return last < first; }
};
inline Range static_range(int lo, int hi, int t, int nt) {
  const int count = hi >= lo ? hi - lo + 1 : 0;
  const int q = count / nt, r = count % nt;
  const int first = lo + t * q + (t < r ? t : r);
  return {first, first + q + (t < r ? 1 : 0) - 1};
}
// The calling thread's part of lo..hi inside a parallel region.
inline Range thread_range(int lo, int hi) {
  return static_range(lo, hi, omp_get_thread_num(), omp_get_num_threads());
}

// Opening a parallel region costs a system call even for a team of one (a few microseconds on a
// virtual machine), which on a grid of a few hundred cells is more than the loop itself: a loop
// whose run is a single thread, or whose range is shorter than this, stays on the calling thread.
// Element-wise results and the ordered reductions below do not depend on the division, so
// neither choice changes a bit.
inline constexpr int kTeamMinItems = 512;
// The same for a loop of a few float operations an item (a vector update, a copy).
inline constexpr int kCheapItems = 4096;

inline bool run_serially(int lo, int hi, int min_items) {
  return hi - lo + 1 < min_items || omp_get_max_threads() == 1;
}

// body(i) for i = lo..hi, divided statically among the threads (schedule(static)), or on the
// calling thread alone as above. A cheap body (a vector update) asks a longer range before a team
// gains.
template <typename Body>
void parallel_for(int lo, int hi, Body body, int min_items = kTeamMinItems) {
  if (run_serially(lo, hi, min_items)) {
    for (int i = lo; i <= hi; ++i) body(i);
    return;
  }
#pragma omp parallel for schedule(static)
  for (int i = lo; i <= hi; ++i) body(i);
}

// Runs body(t, nt, range) on every thread of a parallel region of at most omp_get_max_threads()
// threads, each with its static part of lo..hi, and returns the number of threads that ran (one,
// with the whole range, where the loop stays on the calling thread).
template <typename Body>
int parallel_parts(int lo, int hi, Body body, int min_items = kTeamMinItems) {
  if (run_serially(lo, hi, min_items)) {
    body(0, 1, static_range(lo, hi, 0, 1));
    return 1;
  }
  const int maxt = omp_get_max_threads();
  int used = 1;
#pragma omp parallel num_threads(maxt)
  {
    const int t = omp_get_thread_num(), nt = omp_get_num_threads();
    if (t == 0) used = nt;
    body(t, nt, static_range(lo, hi, t, nt));
  }
  return used;
}

// ---- Ordered reductions ---------------------------------------------------------------------

// Sums are formed over fixed blocks of kSumBlock items: body(first, last, acc) accumulates one
// block into a fresh acc, the blocks are divided statically among the threads, and the block
// partials are added to `init` in block order. The blocks do not depend on the thread count, so
// neither does the result: a run gives the same bits on any number of threads, and never
// depends on timing. A range of one block is summed as one serial chain.
inline constexpr int kSumBlock = 4096;

template <int N, typename Body>
std::array<float, N> ordered_sums(int lo, int hi, Body body, std::array<float, N> init = {}) {
  const int count = hi >= lo ? hi - lo + 1 : 0;
  const int nblocks = (count + kSumBlock - 1) / kSumBlock;
  std::vector<std::array<float, N>> part(static_cast<size_t>(nblocks));
  auto block = [&](int b) {
    std::array<float, N> acc{};
    const int first = lo + b * kSumBlock;
    body(first, first + kSumBlock - 1 < hi ? first + kSumBlock - 1 : hi, acc);
    part[static_cast<size_t>(b)] = acc;
  };
  if (nblocks == 1) {
    block(0);
  } else if (nblocks > 1) {
    parallel_parts(
        0, nblocks - 1,
        [&](int, int, Range r) {
          for (int b = r.first; b <= r.last; ++b) block(b);
        },
        2);
  }
  std::array<float, N> total = init;
  for (const std::array<float, N>& p : part)
    for (size_t k = 0; k < static_cast<size_t>(N); ++k) total[k] += p[k];
  return total;
}

// The sum of term(i) over lo..hi, in the order above.
template <typename Term>
float ordered_sum(int lo, int hi, Term term) {
  return ordered_sums<1>(lo, hi, [&](int first, int last, std::array<float, 1>& acc) {
    for (int i = first; i <= last; ++i) acc[0] += term(i);
  })[0];
}

// An extreme of a term over a range and the index where it is taken; index 0 when no term
// counts (an empty range, or only values that are not numbers).
template <typename T>
struct Extreme {
  T value{};
  int index = 0;
};

namespace parallel_detail {
// The extremes of term(i, k), k = 0..N-1, over lo..hi in one pass: `better(a, b)` says a beats b
// strictly, so the lowest index keeps a tie, and a value that is not a number never beats or
// starts one.
template <int N, typename Term, typename Better>
auto ordered_extremes(int lo, int hi, Term term, Better better) {
  using T = decltype(term(lo, 0));
  using Set = std::array<Extreme<T>, static_cast<size_t>(N)>;
  std::vector<Set> part(static_cast<size_t>(omp_get_max_threads()));
  const auto take = [&](Extreme<T>& e, T v, int i) {
    if (v == v && (e.index == 0 || better(v, e.value))) e = {v, i};
  };
  const int used = parallel_parts(lo, hi, [&](int t, int, Range r) {
    Set e{};
    for (int i = r.first; i <= r.last; ++i)
      for (int k = 0; k < N; ++k) take(e[static_cast<size_t>(k)], term(i, k), i);
    part[static_cast<size_t>(t)] = e;
  });
  Set best{};
  for (int t = 0; t < used; ++t)
    for (size_t k = 0; k < static_cast<size_t>(N); ++k) {
      const Extreme<T>& e = part[static_cast<size_t>(t)][k];
      if (e.index != 0) take(best[k], e.value, e.index);
    }
  return best;
}
template <typename Term, typename Better>
auto ordered_extreme(int lo, int hi, Term term, Better better) {
  return ordered_extremes<1>(lo, hi, [&](int i, int) { return term(i); }, better)[0];
}
}  // namespace parallel_detail

// The largest and the smallest term(i) over lo..hi with the lowest index among equal values.
template <typename Term>
auto ordered_max(int lo, int hi, Term term) {
  return parallel_detail::ordered_extreme(lo, hi, term, [](auto a, auto b) { return a > b; });
}
template <typename Term>
auto ordered_min(int lo, int hi, Term term) {
  return parallel_detail::ordered_extreme(lo, hi, term, [](auto a, auto b) { return a < b; });
}
// The largest of N terms term(i, k) at once: one parallel pass instead of N.
template <int N, typename Term>
auto ordered_maxes(int lo, int hi, Term term) {
  return parallel_detail::ordered_extremes<N>(lo, hi, term, [](auto a, auto b) { return a > b; });
}

// The first failing cell: the lowest i of lo..hi for which fails(i) is true, 0 when none. A
// parallel check records its failure this way and stops after the region, since a stop must
// never cross an OpenMP region.
template <typename Pred>
int first_failing(int lo, int hi, Pred fails) {
  std::vector<int> part(static_cast<size_t>(omp_get_max_threads()), 0);
  const int used = parallel_parts(lo, hi, [&](int t, int, Range r) {
    for (int i = r.first; i <= r.last; ++i) {
      if (fails(i)) {
        part[static_cast<size_t>(t)] = i;
        break;
      }
    }
  });
  // Parts lie in thread order: the first thread that failed holds the lowest index.
  for (int t = 0; t < used; ++t)
    if (part[static_cast<size_t>(t)] != 0) return part[static_cast<size_t>(t)];
  return 0;
}

// The i of lo..hi for which keep(i) is true, ascending, into out: found in parallel, listed in
// thread order. A pass that must run on one thread in cell order (it writes neighbours in place)
// can then visit only the few cells it acts on.
template <typename Pred>
void indices_where(int lo, int hi, Pred keep, std::vector<int>& out) {
  std::vector<std::vector<int>> part(static_cast<size_t>(omp_get_max_threads()));
  const int used = parallel_parts(lo, hi, [&](int t, int, Range r) {
    std::vector<int>& mine = part[static_cast<size_t>(t)];
    for (int i = r.first; i <= r.last; ++i)
      if (keep(i)) mine.push_back(i);
  });
  out.clear();
  for (int t = 0; t < used; ++t) out.insert(out.end(), part[static_cast<size_t>(t)].begin(), part[static_cast<size_t>(t)].end());
}

// ---- The unchecked 1-based view ---------------------------------------------------------------

// v[i] is element i of the array whose element 1 is at p, without bounds checks: for the hot
// loops, where the array classes' own indexing costs.
template <typename T>
struct OneBased {
  T* p;
  T& operator[](int i) const { return p[i - 1]; }
};
template <typename T>
OneBased<T> one_based(T* p) {
  return {p};
}
// The view of a 1-based Array1 (its lower bound is checked in the checked build).
template <typename T>
OneBased<T> one_based(Array1<T>& a) {
#ifdef TAV_CHECK_BOUNDS
  if (a.lbound() != 1) array_bounds_fail("one_based", a.lbound(), 1, 1);
#endif
  return {a.data()};
}
template <typename T>
OneBased<const T> one_based(const Array1<T>& a) {
#ifdef TAV_CHECK_BOUNDS
  if (a.lbound() != 1) array_bounds_fail("one_based", a.lbound(), 1, 1);
#endif
  return {a.data()};
}

}  // namespace tav
