// Helpers of the hot loops over cells. A loop divides its range among the threads in contiguous
// parts in thread order: the flow's loops by the team's measured shares (shared_range, share_of),
// the solvers' by the static division of OpenMP's schedule(static). Every reduction that decides
// a result is combined in a fixed order: sums over fixed blocks added in block order, ties
// between extremes to the lowest index. A run with the same inputs gives the same bits every
// time, whatever its thread count and shares. Loops index with the model's 1-based numbers;
// where an array class's own indexing costs, the unchecked view below keeps them, never a
// hand-shifted index.
#pragma once

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/sync_count.h"

namespace tav {

// ---- Thread count ---------------------------------------------------------------------------

// The run time's thread count as the program started (OMP_NUM_THREADS), capped by processors_available().
// A run sets its own count (NUM_THREADS, the wave options); the next run in the same process starts
// from this one again, so that an earlier run's smaller count does not cap it.
int startup_max_threads();
void restore_startup_threads();

// The threads a run may use (NUM_THREADS, the wave options; the start-up count until a run sets
// its own), which a model's team never exceeds.
void set_run_threads(int n);
int run_threads();

// A team pays only where each thread has enough cells to outweigh what the team's wake-ups and
// barriers cost it: a grid of `cells` cells takes one thread for every kCellsPerThread of them,
// at most `cap`, and one thread where that makes fewer than kSmallestTeam. The flow's phases all
// work on its grid's cells, so the flow takes one team size for all of them: a region whose team
// differs from the last one's makes the run time end the surplus threads or start new ones, each
// costing more than a small loop. Results do not depend on it (every reduction is in a fixed
// order). What a barrier costs varies between hosts and sittings by more than the gain of a small
// team: on a good day 1320 to 2500 cells took 0.8-0.9 times the one-thread time on three or four
// threads, on another 1.3-1.5 times (coupled_beach, a 1600-cell basin), 4900 to 8100 cells
// 0.8-1.2 times on two or three; from 10,000 cells four threads took 0.6-0.7 times it and 20,000
// cells on eight 0.45. So a team starts at four threads' cells and never makes a small grid
// slower than one thread.
inline constexpr int kCellsPerThread = 2500;
inline constexpr int kSmallestTeam = 4;
inline int threads_for_cells(int cells, int cap, int per_thread = kCellsPerThread) {
  const int t = cells / (per_thread > 0 ? per_thread : 1);
  return t < kSmallestTeam ? 1 : (t < cap ? t : (cap < 1 ? 1 : cap));
}
// A team that shares the computer keeps to the processors the other programs leave free: of
// `team` threads it takes `processors` less those busy elsewhere (rounded), at least one. On a
// busy machine each barrier of a larger team waits for threads the system cannot run. A grid
// large enough that each thread's share between barriers outweighs such a wait still takes one
// thread for every kBusyCellsPerThread cells: beside 8 one-thread runs on 8 processors, 8 threads
// took 1.7 times the one-thread time at 100,000 cells and 0.6 times it at a million. A negative
// `busy_elsewhere` (unknown) leaves the team as it is.
inline constexpr int kBusyCellsPerThread = 100000;
inline int threads_for_free_processors(int team, double busy_elsewhere, int processors, int cells) {
  if (!(busy_elsewhere >= 0.0)) return team;
  const double free = static_cast<double>(processors) - busy_elsewhere;
  int t = free < 1.5 ? 1 : static_cast<int>(free + 0.5);
  const int large = cells / kBusyCellsPerThread;
  if (large > t) t = large;
  return t < team ? t : team;
}
// The cells a thread needs: kCellsPerThread, or the environment's TAV_CELLS_PER_THREAD where it
// is a positive whole number (1 gives every phase of a grid of four cells or more the run's
// threads, as the tests that hold small grids to the same bits on several threads need). `given`
// tells whether the variable is set, `valid` whether it was taken.
struct CellsPerThread {
  int cells = kCellsPerThread;
  bool given = false, valid = true;
  std::string text;
};
CellsPerThread cells_per_thread();

// The threads of the regions that follow, for the guard's life; then the count before it.
class ThreadCount {
 public:
  explicit ThreadCount(int n) : saved_(omp_get_max_threads()) { omp_set_num_threads(n < 1 ? 1 : n); }
  ~ThreadCount() { omp_set_num_threads(saved_); }
  ThreadCount(const ThreadCount&) = delete;
  ThreadCount& operator=(const ThreadCount&) = delete;

 private:
  int saved_;
};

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

// ---- Measured shares -------------------------------------------------------------------------

// The processors of a virtual machine are not alike: beside other guests' work one thread ran the
// same step 1.6 times slower on one processor than on another, and which are slow changes within
// minutes. A team whose threads take equal parts waits at every barrier for the slowest. Loops
// that take their part by shared_range take shares that follow each thread's measured speed
// instead: the time each thread spends in the share_of loops decides the shares of the next flow
// step. Element-wise results and the ordered reductions do not depend on the division, so the
// shares change no bit; they change only outside regions (update_shares), so that within a region
// every such loop of one range gives each thread the same items, and loops that read only what
// the same thread wrote before need no barrier between them.
inline constexpr int kMaxSharedThreads = 64;
struct Shares {
  int nt = 0;  // the team the shares are for; 0: none (the static division)
  std::array<std::int64_t, kMaxSharedThreads + 1> cum{};  // thread t's share: cum[t]..cum[t+1] of 2^20
};
extern Shares team_shares;
inline Range shared_range(int lo, int hi, int t, int nt) {
  if (team_shares.nt != nt) return static_range(lo, hi, t, nt);
  const std::int64_t count = hi >= lo ? hi - lo + 1 : 0;
  const int first = lo + static_cast<int>((count * team_shares.cum[static_cast<size_t>(t)]) >> 20);
  const int end = lo + static_cast<int>((count * team_shares.cum[static_cast<size_t>(t) + 1]) >> 20);
  return {first, end - 1};
}
struct alignas(64) BusyTicks {
  std::uint64_t ticks = 0;
};
extern BusyTicks thread_busy[kMaxSharedThreads];
std::uint64_t busy_clock();
// The time the calling thread spends in the scope, counted towards its speed where its team is the
// one the shares are for (a loop of another team takes the static division, not a share).
class ShareTimer {
 public:
  ShareTimer()
      : t_(omp_get_num_threads() == team_shares.nt ? omp_get_thread_num() : kMaxSharedThreads),
        start_(t_ < kMaxSharedThreads ? busy_clock() : 0) {}
  ~ShareTimer() {
    if (t_ < kMaxSharedThreads) thread_busy[t_].ticks += busy_clock() - start_;
  }
  ShareTimer(const ShareTimer&) = delete;
  ShareTimer& operator=(const ShareTimer&) = delete;

 private:
  int t_;
  std::uint64_t start_;
};
// The shares of a team of nt threads from the time measured since the last update (once it holds
// kSharesMinTicks, about a millisecond), half way to those that would have balanced it; equal
// parts for a new team size. TAV_EQUAL_PARTS in the environment keeps equal parts. On the
// calling thread, outside any region.
inline constexpr std::uint64_t kSharesMinTicks = 2000000;
void update_shares(int nt);
// Thread t of a team of nt takes share[t] of every shared loop (normalised; equal where share is
// null; the static division for a team of one or a size no shares are kept for), until the next
// update; the time measured so far is dropped.
void set_team_shares(int nt, const double* share);

// The calling thread's share of lo..hi inside a parallel region (all of it outside one).
inline Range thread_range(int lo, int hi) {
  return shared_range(lo, hi, omp_get_thread_num(), omp_get_num_threads());
}
// The same as the range of a for statement (for (const int i : share_of(lo, hi))), the loop timed
// towards the thread's speed. No barrier follows it.
class ShareOf {
 public:
  struct Index {
    int i;
    int operator*() const { return i; }
    Index& operator++() {
      ++i;
      return *this;
    }
    bool operator!=(const Index& o) const { return i != o.i; }
  };
  ShareOf(int lo, int hi) : r_(thread_range(lo, hi)) {}
  Index begin() const { return {r_.first}; }
  Index end() const { return {r_.last < r_.first ? r_.first : r_.last + 1}; }

 private:
  Range r_;
  ShareTimer timer_;
};
inline ShareOf share_of(int lo, int hi) { return {lo, hi}; }

// A loop whose items depend on no other item of it, divided by the shares as share_of does, whose
// threads, once through their own part, take chunks of the parts still left to others. Shares
// follow speeds from step to step; within a loop a processor of a virtual machine may still be
// slowed for a while by other guests, and the team waits for it (at 10^5 cells on 8 threads the
// threads spent a tenth of a step and more waiting at the ends of such loops). Set up before
// the region for the team it opens; each thread calls run() once. Since a thread may do items of
// another's part, a loop that reads what the same thread wrote in an earlier loop without a
// barrier between them must not take it; the results, element by element, are the same bits.
struct alignas(64) StealCursor {
  std::atomic<int> next{0};
  int last = 0;
};
class StealRanges {
 public:
  StealRanges(int lo, int hi, int nt) : lo_(lo), hi_(hi), nt_(nt > kMaxSharedThreads ? 0 : nt) {
    const int count = hi >= lo ? hi - lo + 1 : 0;
    // Some sixteen runs a thread: a loop of a few costly items (the blocks of a factorisation)
    // still lets threads take one another's.
    chunk_ = nt_ > 0 ? std::max(1, count / (nt_ * 16)) : 1;
    for (int t = 0; t < nt_; ++t) {
      const Range r = shared_range(lo, hi, t, nt_);
      cursor_[t].next.store(r.first, std::memory_order_relaxed);
      cursor_[t].last = r.last;
    }
  }
  // body(first, last) over runs of the calling thread's items.
  template <typename Body>
  void run(Body body) {
    const int nt = omp_get_num_threads(), t = omp_get_thread_num();
    ShareTimer timer;
    if (nt != nt_) {  // a smaller team than asked for: the plain division
      const Range r = shared_range(lo_, hi_, t, nt);
      if (r.first <= r.last) body(r.first, r.last);
      return;
    }
    for (int k = 0; k < nt; ++k) {
      StealCursor& c = cursor_[(t + k) % nt];
      for (;;) {
        const int a = c.next.fetch_add(chunk_, std::memory_order_relaxed);
        if (a > c.last) break;
        body(a, std::min(a + chunk_ - 1, c.last));
      }
    }
  }

 private:
  int lo_, hi_, nt_, chunk_;
  StealCursor cursor_[kMaxSharedThreads];
};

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

// body(i) for i = lo..hi, divided among the threads by their shares, or on the calling thread
// alone as above. A cheap body (a vector update) asks a longer range before a team
// gains.
template <typename Body>
void parallel_for(int lo, int hi, Body body, int min_items = kTeamMinItems) {
  if (run_serially(lo, hi, min_items)) {
    for (int i = lo; i <= hi; ++i) body(i);
    return;
  }
  StealRanges ranges(lo, hi, omp_get_max_threads());
#pragma omp parallel
  ranges.run([&](int first, int last) {
    for (int i = first; i <= last; ++i) body(i);
  });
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
    body(t, nt, shared_range(lo, hi, t, nt));
  }
  return used;
}

// ---- Ordered reductions ---------------------------------------------------------------------

// Sums are formed over fixed blocks of kSumBlock items (or block_len): body(first, last, acc)
// accumulates one block into a fresh acc, the blocks are divided statically among the threads,
// and the block partials are added to `init` in block order. The blocks do not depend on the
// thread count, so neither does the result: a run gives the same bits on any number of threads,
// and never depends on timing. A range of one block is summed as one serial chain.
inline constexpr int kSumBlock = 4096;
// The block sums of the solvers' vector kernels take whole groups of K items, as many as make a
// block of some kSumBlock items, so that a grid of 10^5 cells has some 25 blocks, work for every
// thread of a team in each product of a Krylov step (blocks of kSumBlock groups would give it
// five).
template <int K>
inline constexpr int kGroupsPerBlock = kSumBlock / K;

template <int N, typename Body>
std::array<float, N> ordered_sums(int lo, int hi, Body body, std::array<float, N> init = {},
                                  int block_len = kSumBlock) {
  const int count = hi >= lo ? hi - lo + 1 : 0;
  const int nblocks = (count + block_len - 1) / block_len;
  std::vector<std::array<float, N>> part(static_cast<size_t>(nblocks));
  auto block = [&](int b) {
    std::array<float, N> acc{};
    const int first = lo + b * block_len;
    body(first, first + block_len - 1 < hi ? first + block_len - 1 : hi, acc);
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
// e takes v at i where v beats it: `better(a, b)` says a beats b strictly, so the lowest index
// keeps a tie when the indices come in ascending order, and a value that is not a number never
// beats or starts one.
template <typename T, typename Better>
void take_extreme(Extreme<T>& e, T v, int i, Better better) {
  if (v == v && (e.index == 0 || better(v, e.value))) e = {v, i};
}

// The extremes of term(i, k), k = 0..N-1, over lo..hi in one pass.
template <int N, typename Term, typename Better>
auto ordered_extremes(int lo, int hi, Term term, Better better) {
  using T = decltype(term(lo, 0));
  using Set = std::array<Extreme<T>, static_cast<size_t>(N)>;
  std::vector<Set> part(static_cast<size_t>(omp_get_max_threads()));
  const auto take = [&](Extreme<T>& e, T v, int i) { take_extreme(e, v, i, better); };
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

// ordered_maxes<N> in two halves, for a pass that shares its region with others: part() by every
// thread of the caller's region over its static part of lo..hi (no barrier), or add() by the
// threads over runs they take in any order, then total() after the region: the same extremes as
// ordered_maxes (equal values to the lowest index, whoever found them). begin() before the region.
template <int N, typename T>
class OrderedMaxesInRegion {
 public:
  using Set = std::array<Extreme<T>, static_cast<size_t>(N)>;
  void begin() {
    parts_.assign(static_cast<size_t>(omp_get_max_threads()), Set{});
    used_ = static_cast<int>(parts_.size());
  }
  template <typename Term>
  void part(int lo, int hi, Term term) {
    const int t = omp_get_thread_num(), nt = omp_get_num_threads();
    if (t == 0) used_ = nt;
    const Range r = static_range(lo, hi, t, nt);
    Set e{};
    for (int i = r.first; i <= r.last; ++i)
      for (int k = 0; k < N; ++k) parallel_detail::take_extreme(e[static_cast<size_t>(k)], term(i, k), i, greater);
    parts_[static_cast<size_t>(t)] = e;
  }
  // The extremes of lo..hi into the calling thread's part, which may already hold other runs.
  template <typename Term>
  void add(int lo, int hi, Term term) {
    const int t = omp_get_thread_num();
    Set e{};
    for (int i = lo; i <= hi; ++i)
      for (int k = 0; k < N; ++k) parallel_detail::take_extreme(e[static_cast<size_t>(k)], term(i, k), i, greater);
    Set& mine = parts_[static_cast<size_t>(t)];
    for (size_t k = 0; k < static_cast<size_t>(N); ++k) merge(mine[k], e[k]);
  }
  Set total() const {
    Set best{};
    for (int t = 0; t < used_; ++t)
      for (size_t k = 0; k < static_cast<size_t>(N); ++k) merge(best[k], parts_[static_cast<size_t>(t)][k]);
    return best;
  }

 private:
  static bool greater(T a, T b) { return a > b; }
  static void merge(Extreme<T>& best, const Extreme<T>& e) {
    if (e.index == 0) return;
    if (best.index == 0 || greater(e.value, best.value) || (e.value == best.value && e.index < best.index)) best = e;
  }
  std::vector<Set> parts_;
  int used_ = 1;
};

// The first failing cell: the lowest i of lo..hi for which fails(i) is true, 0 when none. A
// parallel check records its failure this way and stops after the region, since a stop must
// never cross an OpenMP region.
template <typename Pred>
int first_failing(int lo, int hi, Pred fails) {
  if (run_serially(lo, hi, kTeamMinItems)) {
    for (int i = lo; i <= hi; ++i)
      if (fails(i)) return i;
    return 0;
  }
  // Runs go to whichever thread is free, a slowed processor's to the others. A run is looked at
  // up to its first failure or the lowest one found so far: every item below the lowest found
  // in the end has been looked at.
  constexpr int kNone = std::numeric_limits<int>::max();
  std::atomic<int> lowest{kNone};
  StealRanges runs(lo, hi, omp_get_max_threads());
#pragma omp parallel
  runs.run([&](int first, int last) {
    for (int i = first; i <= last && i < lowest.load(std::memory_order_relaxed); ++i) {
      if (!fails(i)) continue;
      int seen = lowest.load(std::memory_order_relaxed);
      while (i < seen && !lowest.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
      }
      return;
    }
  });
  const int found = lowest.load();
  return found == kNone ? 0 : found;
}

// Lists of items made inside a region: each thread appends the items of its share, in order, to
// its own part; joined in thread order after the region, a list of a loop over contiguous shares
// is in increasing order on any team. The parts are kept between uses, so that no step allocates.
class ThreadLists {
 public:
  // Before the region, on the thread that opens it.
  void begin() {
    const size_t nt = static_cast<size_t>(omp_get_max_threads());
    if (parts_.size() < nt) parts_.resize(nt);
    for (std::vector<int>& p : parts_) p.clear();
  }
  // The calling thread's part, inside the region.
  std::vector<int>& mine() { return parts_[static_cast<size_t>(omp_get_thread_num())]; }
  // After the region: the parts in thread order.
  void join(std::vector<int>& out) const {
    out.clear();
    for (const std::vector<int>& p : parts_) out.insert(out.end(), p.begin(), p.end());
  }

 private:
  std::vector<std::vector<int>> parts_;
};

// ---- A team's own barrier --------------------------------------------------------------------

// How long a thread polls at a team's barrier before it sleeps. The run time reads its own wait
// once, as the program loads; the team's barriers, which the solvers pass dozens of times an
// outer iteration, poll for as long as the machine allows at the time: long while the team has
// processors to itself (a wait then mostly ends within the poll, and a wake-up from sleep costs
// tens of microseconds), as briefly as the run time's own waits when other programs want them
// (a polling thread takes the processor of the thread it waits for). A user's OMP_WAIT_POLICY or
// GOMP_SPINCOUNT decides instead, as it does for the run time.
struct TeamWait {
  long polls = 0;          // polls before sleeping; < 0: poll without end
  bool from_user = false;  // set by the user's environment: the machine does not change it
};
inline constexpr long kShortWaitPolls = 300;  // a few microseconds
// The long wait is a time: a poll's pause takes from about 10 to 60 ns from one processor to the
// next. On a quiet 8-processor virtual machine whose pause took 11 ns, a 100,000-cell seiche on 4
// threads ran 1.4 to 1.7 times as fast with 300,000 polls (3.4 ms) as with 10,000 (0.1 ms), and
// spinning throughout was no faster: threads that sleep between the step's regions run its
// routines slower once woken.
inline constexpr double kLongWaitSeconds = 0.004;
// The polls that take kLongWaitSeconds on this processor (timed once, at the first call).
long long_wait_polls();
TeamWait team_wait();
// The wait of the environment (OMP_WAIT_POLICY, GOMP_SPINCOUNT) where the user set one; the
// program's own setting (marked by kWaitMark) is not the user's.
TeamWait team_wait_of_environment();
inline constexpr const char* kWaitMark = "TAV_WAIT_SET_BY_PROGRAM";
// The machine as last sampled: whether the team has the processors it runs on to itself.
void team_wait_for_machine(bool processors_free);

// One poll's pause: the processor's hint that the thread spins on a value another one writes.
inline void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// How far a thread has got (a count it publishes), and whether a thread sleeps waiting for more.
// A waiter polls as long as at the team's barriers (team_wait: long while the team has its
// processors to itself, short while other programs want them, the user's own setting first),
// then sleeps on the count: on a machine with more busy threads than cores a spinning waiter
// would take the time of the very thread it waits for. The count is
// stored and the sleepers read in one total order (seq_cst), as the waiter counts itself in and
// then reads the count, so that a waiter either sees the new count or is woken by it.
struct alignas(64) DoneCount {
  std::atomic<int> done{0};
  std::atomic<int> sleepers{0};
  void publish(int count) {
    done.store(count, std::memory_order_seq_cst);
    if (sleepers.load(std::memory_order_seq_cst) > 0) done.notify_all();
  }
  void wait_for(int need) {
    sync_count_wait();
    for (long polls = team_wait().polls, k = 0; polls < 0 || k < polls; ++k) {
      if (done.load(std::memory_order_acquire) >= need) return;
      cpu_pause();
    }
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    for (int v = done.load(std::memory_order_seq_cst); v < need; v = done.load(std::memory_order_seq_cst))
      done.wait(v, std::memory_order_seq_cst);
    sleepers.fetch_sub(1, std::memory_order_relaxed);
  }
};

// Waits of a region's threads for the threads of neighbouring cells only, where the region's
// loops take the shares of 1..n (share_of): after a loop a thread counts itself through
// (`arrive`); before it reads at its cells' neighbours what the loop wrote there, or writes at its
// cells what its neighbours' threads read in the loop, it waits for those threads alone
// (`wait_for_neighbours`) instead of the team. Which threads those are follows from a stencil
// (link(i, j): cell i reads cell j, either way round), kept as the range of cells that each run
// of kRun cells reaches. Until the stencil is made for the grid (cells() != n) the caller keeps
// its barrier.
class NeighbourWaits {
 public:
  static constexpr int kRun = 256;
  void reset(int n) {
    n_ = n;
    const size_t runs = n > 0 ? static_cast<size_t>((n - 1) / kRun + 1) : 0;
    lo_.assign(runs, 0);
    hi_.assign(runs, 0);
    for (size_t r = 0; r < runs; ++r) lo_[r] = hi_[r] = static_cast<int>(r) * kRun + 1;
  }
  // Cells out of 1..n (dummies, none) are nobody's share: they link nothing.
  void link(int i, int j) {
    if (i < 1 || j < 1 || i > n_ || j > n_) return;
    reach(i, j);
    reach(j, i);
  }
  int cells() const { return n_; }
  // Before the region, on the thread that opens it.
  void begin() {
    const size_t nt = static_cast<size_t>(omp_get_max_threads());
    if (done_.size() < nt) done_ = std::vector<DoneCount>(nt);
    for (DoneCount& d : done_) d.done.store(0, std::memory_order_relaxed);
  }
  void arrive() {
    DoneCount& mine = done_[static_cast<size_t>(omp_get_thread_num())];
    mine.publish(mine.done.load(std::memory_order_relaxed) + 1);
  }
  // Waits until the threads whose shares hold cells the calling thread's share reaches have
  // arrived as often as it has.
  void wait_for_neighbours() {
    const int t = omp_get_thread_num(), nt = omp_get_num_threads();
    const Range own = thread_range(1, n_);
    if (own.last < own.first) return;
    int lo = own.first, hi = own.last;
    for (int r = (own.first - 1) / kRun; r <= (own.last - 1) / kRun; ++r) {
      lo = std::min(lo, lo_[static_cast<size_t>(r)]);
      hi = std::max(hi, hi_[static_cast<size_t>(r)]);
    }
    const int need = done_[static_cast<size_t>(t)].done.load(std::memory_order_relaxed);
    for (int s = 0; s < nt; ++s) {
      if (s == t) continue;
      const Range other = shared_range(1, n_, s, nt);
      if (other.last >= other.first && other.first <= hi && other.last >= lo)
        done_[static_cast<size_t>(s)].wait_for(need);
    }
  }

  // The same waits where the loops go by runs of kRun cells that any thread may take (StealRanges
  // over the run numbers 0..runs()-1): after its first pass over a run its taker counts the run
  // through (run_done); before the run's second pass reads at its cells' neighbours what the
  // first wrote there, or writes at its cells what their first pass read, its taker waits for the
  // runs the stencil reaches (wait_for_reach). begin_runs(passes) before the region, passes
  // being the passes that count their runs through: in a region of three passes, the second
  // counts with run_done(r, 2) and the third waits for it with wait_for_reach(r, 2).
  int runs() const { return static_cast<int>(lo_.size()); }
  Range run_cells(int r) const { return {r * kRun + 1, std::min(n_, (r + 1) * kRun)}; }
  // The cells run r's stencil reaches, its own among them.
  Range reach_cells(int r) const {
    const Range own = run_cells(r);
    return {std::min(own.first, lo_[static_cast<size_t>(r)]), std::max(own.last, hi_[static_cast<size_t>(r)])};
  }
  void begin_runs(int passes = 1) {
    if (run_done_.size() != lo_.size()) {
      run_done_ = std::vector<DoneCount>(lo_.size());
      epoch_ = 0;
    }
    base_ = epoch_;
    epoch_ += passes;
  }
  void run_done(int r, int pass = 1) { run_done_[static_cast<size_t>(r)].publish(base_ + pass); }
  void wait_for_reach(int r, int pass = 1) {
    const int first = std::min(r, (lo_[static_cast<size_t>(r)] - 1) / kRun);
    const int last = std::max(r, (hi_[static_cast<size_t>(r)] - 1) / kRun);
    for (int q = first; q <= last; ++q) run_done_[static_cast<size_t>(q)].wait_for(base_ + pass);
  }

 private:
  void reach(int i, int j) {
    const size_t r = static_cast<size_t>((i - 1) / kRun);
    lo_[r] = std::min(lo_[r], j);
    hi_[r] = std::max(hi_[r], j);
  }
  int n_ = 0;
  std::vector<int> lo_, hi_;
  std::vector<DoneCount> done_;
  std::vector<DoneCount> run_done_;  // each run's passes done, counted on from base_
  int base_ = 0, epoch_ = 0;
};

// A barrier for the threads of one team (a sense counted by generations): each arrives, the last
// releases the others; the others poll for team_wait's polls (or `polls`), then sleep until
// released. Everything a thread wrote before it arrived is seen by every thread after it leaves.
class TeamBarrier {
 public:
  void wait(int nt) { wait(nt, team_wait().polls); }
  void wait(int nt, long polls);

 private:
  alignas(64) std::atomic<int> arrived_{0};
  alignas(64) std::atomic<std::uint32_t> generation_{0};
  std::atomic<int> sleepers_{0};
};

// ---- Teams: the loops of a phase in one parallel region -----------------------------------------

// A region wakes every thread and joins them at its end, and under passive waiting each wake-up
// costs tens of microseconds: more than a loop over a few thousand cells. A phase whose loops
// follow one another runs them in one region as a team. Every thread runs the phase's code and
// takes its static part of each loop; it waits at the team's barrier only where a loop reads
// what another thread wrote before (a neighbour's value, a sum). The code between the loops runs
// on every thread alike: each takes the same decisions from the same values (the totals of the
// team's sums are the same bits on every thread). Whatever writes shared data outside the loops
// runs on the lead thread, with a barrier before another thread reads it.
//
// The sums are those of ordered_sums and of block sums (block_sum_after in the solvers): the same
// blocks, each summed from zero in element order, the partials added in block order, whatever
// the team's size. A team of one runs the phase on the calling thread, without a region.
class Team {
 public:
  // Partials of the team's sums: two sets, used in turn, so that a thread may write the next
  // sum's partials while a slower one still reads the last sum's (it reads them before the next
  // barrier, which the faster thread must pass first to write them again).
  struct Scratch {
    std::vector<float> part[2];
    int capacity = 0;  // floats per set
    TeamBarrier barrier;
    // Each thread's blocks of a sum not yet taken, one word a thread (take_blocks).
    struct alignas(64) Blocks {
      std::atomic<std::uint64_t> word{0};
    };
    std::array<Blocks, kMaxSharedThreads> blocks;
  };

  Team(int t, int nt, Scratch& s) : t_(t), nt_(nt), s_(&s) {}

  int thread() const { return t_; }
  int size() const { return nt_; }
  bool lead() const { return t_ == 0; }
  // This thread's static part of lo..hi (the division of schedule(static)).
  Range part(int lo, int hi) const { return static_range(lo, hi, t_, nt_); }
  // body(i) over this thread's part of lo..hi, no barrier.
  template <typename Body>
  void for_each(int lo, int hi, Body body) const {
    const Range r = part(lo, hi);
    for (int i = r.first; i <= r.last; ++i) body(i);
  }
  void barrier() const {
    if (nt_ > 1) s_->barrier.wait(nt_);
  }

  // ordered_sums(lo, hi, body, init) by the team: every thread returns the total; one barrier.
  // A block's partial is the same bits whichever thread forms it: a thread through its own blocks
  // takes those another has not begun (take_blocks).
  template <int N, typename Body>
  std::array<float, N> sums(int lo, int hi, Body body, std::array<float, N> init = {}) {
    const int count = hi >= lo ? hi - lo + 1 : 0;
    const int nblocks = (count + kSumBlock - 1) / kSumBlock;
    const std::uint64_t sum = sum_tag();
    float* part = partials(nblocks * N);
    take_blocks(sum, nblocks, [&](int b) {
      std::array<float, N> acc{};
      const int first = lo + b * kSumBlock;
      body(first, first + kSumBlock - 1 < hi ? first + kSumBlock - 1 : hi, acc);
      for (int k = 0; k < N; ++k) part[b * N + k] = acc[static_cast<size_t>(k)];
    });
    barrier();
    std::array<float, N> total = init;
    for (int b = 0; b < nblocks; ++b)
      for (int k = 0; k < N; ++k) total[static_cast<size_t>(k)] += part[b * N + k];
    return total;
  }

  // The sum of term(i) over i = 1..n with block length K, with op(i) done just before term(i)
  // (block_sum_after's sum: the first n mod K terms on the lead thread, then blocks of
  // kGroupsPerBlock<K> K-groups in ordered_sums' order); every thread returns the total; one
  // barrier.
  template <int K, typename Op, typename Term>
  float block_sum_after(int n, Op op, Term term) {
    if (n <= 0) return 0.0f;
    float* part = partials(block_partial_count<K>(n));
    block_partials<K>(n, op, term, part);
    barrier();
    return block_total<K>(n, part);
  }

  // N such sums in one pass: op(i) once, then term(i, t) sets t[k] for the sums that take
  // element i (the others keep 0); each sum is formed in its own blocks and order, as alone.
  // Blocks go to threads as in sums(): before(first, last) runs on the thread that takes the
  // elements first..last, before their op (a wait for what they read).
  template <int K, int N, typename Op, typename Term>
  std::array<float, N> block_sums_after(int n, Op op, Term term) {
    return block_sums_after<K, N>(n, [](int, int) {}, op, term);
  }
  template <int K, int N, typename Before, typename Op, typename Term>
  std::array<float, N> block_sums_after(int n, Before before, Op op, Term term) {
    std::array<float, N> total{};
    if (n <= 0) return total;
    const int count = block_partial_count<K>(n);
    const std::uint64_t sum = sum_tag();
    float* part = partials(count * N);
    const int r = n % K;
    const int nblocks = (n - r) / K;
    const auto blocks = [&](int first, int last, float* into) {
      std::array<float, N> s{};
      for (int i = first; i <= last; ++i) {
        op(i);
        std::array<float, N> t{};
        term(i, t);
        for (int k = 0; k < N; ++k) s[static_cast<size_t>(k)] += t[static_cast<size_t>(k)];
      }
      for (int k = 0; k < N; ++k) into[k] = s[static_cast<size_t>(k)];
    };
    if (lead()) {
      before(1, r);
      blocks(1, r, part);
    }
    constexpr int G = kGroupsPerBlock<K>;
    take_blocks(sum, count - 1, [&](int b) {
      const int b0 = b * G + 1, b1 = b0 + G - 1 < nblocks ? b0 + G - 1 : nblocks;
      const int first = r + (b0 - 1) * K + 1, last = r + b1 * K;
      before(first, last);
      blocks(first, last, part + (b + 1) * N);
    });
    barrier();
    for (int k = 0; k < N; ++k) {
      float t = part[k];
      for (int b = 1; b < count; ++b) t += part[b * N + k];
      total[static_cast<size_t>(k)] = t;
    }
    return total;
  }

  // The same sum in two halves, for a sum whose total is wanted only later: the partials of this
  // thread's blocks into part (block_partial_count of them in all) now, without a barrier; the
  // total from them after the team's next barrier (or after the region), on any thread.
  template <int K>
  static int block_partial_count(int n) {
    const int nblocks = n > 0 ? (n - n % K) / K : 0;
    return (nblocks + kGroupsPerBlock<K> - 1) / kGroupsPerBlock<K> + 1;
  }
  template <int K, typename Op, typename Term>
  void block_partials(int n, Op op, Term term, float* part) const {
    if (n <= 0) return;
    const int r = n % K;
    const int nblocks = (n - r) / K;
    if (lead()) {
      float s0 = 0.0f;
      for (int i = 1; i <= r; ++i) {
        op(i);
        s0 += term(i);
      }
      part[0] = s0;
    }
    const Range q = part_of_blocks(block_partial_count<K>(n) - 1);
    constexpr int G = kGroupsPerBlock<K>;
    for (int b = q.first; b <= q.last; ++b) {
      const int b0 = b * G + 1, b1 = b0 + G - 1 < nblocks ? b0 + G - 1 : nblocks;
      float s = 0.0f;
      for (int i = r + (b0 - 1) * K + 1, last = r + b1 * K; i <= last; ++i) {
        op(i);
        s += term(i);
      }
      part[b + 1] = s;
    }
  }
  // The elements this thread takes in block_sum_after<K> and block_partials<K> of n elements,
  // one run (empty where first > last); block_sums_after<K> begins with them.
  template <int K>
  Range block_rows(int n) const {
    if (n <= 0) return {1, 0};
    const int r = n % K;
    const int nblocks = (n - r) / K;
    constexpr int G = kGroupsPerBlock<K>;
    const Range q = part_of_blocks(block_partial_count<K>(n) - 1);
    Range out{1, 0};
    if (q.first <= q.last) out = {r + q.first * G * K + 1, r + std::min((q.last + 1) * G, nblocks) * K};
    if (lead() && r > 0) out = {1, out.first <= out.last ? out.last : r};
    return out;
  }
  template <int K>
  static float block_total(int n, const float* part) {
    if (n <= 0) return 0.0f;
    const int count = block_partial_count<K>(n);
    float total = part[0];
    for (int b = 1; b < count; ++b) total += part[b];
    return total;
  }

 private:
  // body(b) for the blocks 0..nblocks-1 of the sum tagged `sum`: this thread's part
  // (part_of_blocks) from its first block on, then blocks of other threads' parts from their last block back, a
  // block at a time, until none is left. A processor slowed by other work, or late from the last
  // barrier, no longer holds the team at the next one, and where the blocks do not divide evenly
  // the threads with a block fewer take the surplus; a thread keeps its own first blocks (their
  // data in its cache) unless it is late. Each thread's word holds the sum's tag, its next block
  // and one past its last: whoever finds the word of an earlier sum sets it for this one, and
  // every block goes to exactly one taker (a block's partial is the same bits whoever forms it).
  template <typename Body>
  void take_blocks(std::uint64_t sum, int nblocks, Body body) {
    constexpr std::uint64_t kBits = 24, kMask = (std::uint64_t{1} << kBits) - 1;
    const auto word = [sum](std::uint64_t next, std::uint64_t end) {
      return sum << (2 * kBits) | next << kBits | end;
    };
    for (int k = 0; k < nt_; ++k) {
      const int u = (t_ + k) % nt_;
      std::atomic<std::uint64_t>& c = s_->blocks[static_cast<size_t>(u)].word;
      std::uint64_t w = c.load(std::memory_order_relaxed);
      for (;;) {
        if (w >> (2 * kBits) != sum) {
          const Range r = static_part_of_blocks(nblocks, u, nt_);
          const std::uint64_t first = static_cast<std::uint64_t>(r.first);
          const std::uint64_t end = std::max(first, static_cast<std::uint64_t>(r.last + 1));
          if (c.compare_exchange_weak(w, word(first, end), std::memory_order_relaxed))
            w = c.load(std::memory_order_relaxed);
          continue;
        }
        const std::uint64_t next = w >> kBits & kMask, end = w & kMask;
        if (next >= end) break;
        const bool own = k == 0;
        const std::uint64_t taken = own ? word(next + 1, end) : word(next, end - 1);
        if (!c.compare_exchange_weak(w, taken, std::memory_order_relaxed)) continue;
        body(static_cast<int>(own ? next : end - 1));
        w = c.load(std::memory_order_relaxed);
      }
    }
  }
  // The tag of the next sum (every thread makes the same sums in the same order): never 0, which
  // the words start with.
  std::uint64_t sum_tag() const { return 1 + static_cast<std::uint64_t>(calls_) % 65535; }
  // Thread t's part of the blocks 0..nblocks-1 of a team of nt, in order; where they do not divide
  // evenly the last threads take one more, not the first: the lead thread has work of its own in
  // most phases.
  static Range static_part_of_blocks(int nblocks, int t, int nt) {
    const int q = nblocks / nt, r = nblocks % nt, extra = t - (nt - r);
    const int first = t * q + (extra > 0 ? extra : 0);
    return {first, first + q + (extra >= 0 ? 1 : 0) - 1};
  }
  // This thread's part of the blocks 0..nblocks-1.
  Range part_of_blocks(int nblocks) const { return static_part_of_blocks(nblocks, t_, nt_); }
  float* partials(int need) {
    std::vector<float>& p = s_->part[calls_++ & 1];
#ifdef TAV_CHECK_BOUNDS
    if (need > s_->capacity) array_bounds_fail("Team::partials", need, 1, s_->capacity);
#endif
    return p.data();
  }

  int t_, nt_;
  Scratch* s_;
  int calls_ = 0;  // this thread's sums so far: every thread makes the same calls
};

// The threads of a team for a phase of `items` items: those in force, or one where the phase is
// too short for a team to gain (as parallel_for decides).
inline int team_threads(int items) { return run_serially(1, items, kTeamMinItems) ? 1 : omp_get_max_threads(); }

// body(Team&) on every thread of one region of team_threads(items) threads; the team's sums may
// cover up to `items` items. A team of one runs on the calling thread.
template <typename Body>
void team_run(int items, Body body) {
  const int nt = team_threads(items);
  Team::Scratch scratch;
  scratch.capacity = 4 * ((items > 0 ? items : 0) / kSumBlock + 2);
  for (std::vector<float>& p : scratch.part) p.assign(static_cast<size_t>(scratch.capacity), 0.0f);
  if (nt == 1) {
    Team tm(0, 1, scratch);
    body(tm);
    return;
  }
#pragma omp parallel num_threads(nt)
  {
    Team tm(omp_get_thread_num(), omp_get_num_threads(), scratch);
    body(tm);
  }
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
