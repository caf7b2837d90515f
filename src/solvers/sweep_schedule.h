// Parallel triangular sweeps that keep every row's arithmetic. A sweep computes rows in an order
// where each row reads only rows computed before it (a forward sweep reads lower rows, a
// backward sweep higher ones). The schedule cuts the sweep into groups of consecutive rows (a
// run of rows each reading the one before it, as along a grid row, up to a size), so that a
// group is computed on one thread in the sweep's order; gives each group a level (one more than
// the highest level of a group it reads); splits every level into one contiguous part per
// thread; and lets each thread run its groups in the sweep's order, waiting only where a group
// reads a group of another thread, and only until that thread has got so far. Each row is computed by
// exactly the same operations as in the serial sweep, from the same final values, so the results
// are bit for bit those of the serial sweep on any thread count.
//
// Single rows as units would give wavefronts that a grid of 10^6 cells fills with a few hundred
// rows, each a different cache line and a wait apart; along a chain the rows cannot run side by
// side anyway, so a group costs nothing in parallelism and keeps its rows' data contiguous.
#pragma once

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include <omp.h>

#include "core/parallel.h"
#include "core/sync_count.h"

namespace tav::solvers_detail {

using tav::DoneCount;  // core/parallel.h

class SweepSchedule {
 public:
  // Rows a group takes at most: long enough that a group's rows stream, short enough that a
  // grid row of a few hundred cells still gives every thread a group in most levels.
  static constexpr int kGroupRows = 16;

  // Rows 1..n; deps(i, add) calls add(j) for every row j that row i reads. forward: every j < i
  // (ascending sweep), else every j > i. The schedule is for `threads` threads; it is not usable
  // (run() then sweeps serially) with one thread, when a row reads a row on the wrong side, when
  // the levels hold fewer than two groups on average (the longest chain of groups would take
  // more than half the serial sweep), or fewer than min_rows rows per level and thread on
  // average.
  template <typename Deps>
  void build(int n, bool forward, int threads, int min_rows, Deps deps, int group_rows = kGroupRows);

  // Rows 1..n that read no other row: each thread of `threads` takes its static part as one
  // group, with nothing to wait for. (A factor without entries on the sweep's side: the general
  // build would make each row a group of its own, at the cost of a sweep's worth of bookkeeping
  // for a loop with nothing to order.)
  void build_independent(int n, bool forward, int threads);

  // body(i) for every row, in the sweep's order on one thread or by the schedule on the team of
  // the schedule's size.
  template <typename Body>
  void run(Body body) const;
  // The same by runs of consecutive rows: rows(lo, hi) computes rows lo..hi (lo <= hi) in the
  // sweep's order (ascending forward, descending backward), so that a row can take the row just
  // before it in the run from a register.
  template <typename Rows>
  void run_rows(Rows rows) const;
  // Thread t's groups of run_rows, inside a region of a team of the schedule's size whose every
  // thread calls it: the sweep is complete at the team's next barrier, after which one thread
  // calls reset() before the schedule runs again.
  template <typename Rows>
  void run_part(int t, Rows rows) const;
  void reset() const {
    for (DoneCount& p : progress_) p.done.store(0, std::memory_order_relaxed);
  }

  bool usable() const { return usable_; }
  int threads() const { return nt_; }
  int rows() const { return n_; }
  // Groups and levels of the last build that got so far (0 when it stopped early), for
  // benchmarks.
  int groups() const { return ngroups_; }
  int levels() const { return nlevels_; }

 private:
  int row(int s) const { return forward_ ? s : n_ + 1 - s; }
  // Rows of group g (its sweep positions gfirst_[g] .. gfirst_[g+1]-1), as one run.
  template <typename Rows>
  void group(int g, Rows& rows) const {
    const int a = gfirst_[static_cast<size_t>(g)], b = gfirst_[static_cast<size_t>(g) + 1];
    if (forward_) {
      rows(a, b - 1);
    } else {
      rows(n_ + 2 - b, n_ + 1 - a);
    }
  }
  template <typename Rows>
  void serial(Rows& rows) const {
    if (n_ >= 1) rows(1, n_);
  }

  int n_ = 0, nt_ = 1, ngroups_ = 0, nlevels_ = 0;
  bool forward_ = true, usable_ = false;
  std::vector<int> gfirst_;  // ngroups_ + 1 sweep positions
  // Groups of thread t in its order at order_[start_[t]] .. order_[start_[t+1]-1]; before the
  // group at position q, the thread waits until thread wthread_[w] has done wcount_[w] groups,
  // for w in wstart_[q] .. wstart_[q+1]-1.
  std::vector<int> order_, start_, wstart_, wthread_, wcount_;
  // Build work: each row's group, each group's level and the groups it reads (gdeps_ from
  // gdstart_[g]), the last group that recorded a read of each group, a row's reads.
  std::vector<int> gid_, glevel_, gdstart_, gdeps_, stamp_, reads_, owner_, pos_;
  mutable std::vector<DoneCount> progress_;
};

template <typename Deps>
void SweepSchedule::build(int n, bool forward, int threads, int min_rows, Deps deps, int group_rows) {
  n_ = n;
  nt_ = threads > 1 ? threads : 1;
  forward_ = forward;
  usable_ = false;
  ngroups_ = nlevels_ = 0;
  if (nt_ == 1 || n < 1) return;
  const int gmax = std::max(group_rows, 1);
  const double min_level_rows = static_cast<double>(std::max(min_rows, 1)) * nt_;
  // Groups and their levels in one pass in the sweep's order. A row starts a group unless it
  // reads the row before it and that row's group has room; a group's level comes from the
  // groups its rows read, all of them closed by then. Rows that read nothing (a dry cell's row,
  // say) wait in a run: a run of at least a group's rows is cut into full groups, a shorter one
  // gives a group a row, as any row that reads nothing would. Once the levels are too many for
  // the rows to fill, the schedule cannot be used, and the rest of the rows need no look.
  gid_.assign(static_cast<size_t>(n) + 1, -1);
  gfirst_.clear();
  glevel_.clear();
  gdstart_.clear();
  gdeps_.clear();
  stamp_.clear();
  int cur = -1, size = 0, nlev = 0;
  int run_first = 0, run_rows = 0;
  const auto open_group = [&](int s) {
    cur = static_cast<int>(gfirst_.size());
    gfirst_.push_back(s);
    glevel_.push_back(0);
    gdstart_.push_back(static_cast<int>(gdeps_.size()));
    stamp_.push_back(-1);
    size = 0;
  };
  const auto close_run = [&] {
    const int per_group = run_rows >= gmax ? gmax : 1;
    for (int q = 0; q < run_rows; ++q) {
      if (q % per_group == 0) open_group(run_first + q);
      ++size;
      gid_[static_cast<size_t>(row(run_first + q))] = cur;
    }
    if (run_rows > 0) nlev = std::max(nlev, 1);
    run_rows = 0;
  };
  bool ok = true;
  for (int s = 1; s <= n && ok; ++s) {
    const int i = row(s), prev = s > 1 ? row(s - 1) : 0;
    bool reads_prev = false;
    reads_.clear();
    deps(i, [&](int j) {
      if (forward ? (j < 1 || j >= i) : (j <= i || j > n)) {
        ok = false;
        return;
      }
      reads_prev |= j == prev;
      reads_.push_back(j);
    });
    if (!ok) return;
    if (reads_.empty()) {
      if (run_rows == 0) run_first = s;
      ++run_rows;
      continue;
    }
    close_run();
    if (cur < 0 || size == gmax || !reads_prev) open_group(s);
    ++size;
    gid_[static_cast<size_t>(i)] = cur;
    int& lv = glevel_[static_cast<size_t>(cur)];
    for (const int j : reads_) {
      const int h = gid_[static_cast<size_t>(j)];
      if (h == cur || stamp_[static_cast<size_t>(h)] == cur) continue;
      stamp_[static_cast<size_t>(h)] = cur;
      gdeps_.push_back(h);
      lv = std::max(lv, glevel_[static_cast<size_t>(h)] + 1);
    }
    nlev = std::max(nlev, lv + 1);
    if (static_cast<double>(n) < min_level_rows * nlev) return;
    // On a grid the levels grow with the rows: once a sixteenth of the rows has twice the levels
    // its share allows, the rest will not make up for it, and the look would cost a sweep or two
    // after every factorisation for nothing.
    if (s >= n / 16 && s >= 1024 && static_cast<double>(s) < 0.5 * min_level_rows * nlev) return;
  }
  close_run();
  const int ng = static_cast<int>(gfirst_.size());
  gfirst_.push_back(n + 1);
  gdstart_.push_back(static_cast<int>(gdeps_.size()));
  ngroups_ = ng;
  nlevels_ = nlev;
  if (ng < 2 * nlev) return;
  // Each level's groups, in the sweep's order, split among the threads like a static loop, so
  // that every thread has a share of every level. A thread then runs its groups in the sweep's
  // order, not level after level: each group it reads comes earlier in the sweep, so the first
  // group not yet done can always run, and a thread that is ahead meets few waits. (On a grid the
  // shares form strips, each a row behind its neighbour, instead of diagonals that hand over to
  // both neighbours at every level.)
  std::vector<int> lcount(static_cast<size_t>(nlev), 0), lseen(static_cast<size_t>(nlev), 0);
  for (int g = 0; g < ng; ++g) ++lcount[static_cast<size_t>(glevel_[static_cast<size_t>(g)])];
  owner_.resize(static_cast<size_t>(ng));
  start_.assign(static_cast<size_t>(nt_) + 1, 0);
  for (int g = 0; g < ng; ++g) {
    const int l = glevel_[static_cast<size_t>(g)];
    const int count = lcount[static_cast<size_t>(l)], k = lseen[static_cast<size_t>(l)]++;
    // The thread whose static part of 0..count-1 holds k.
    const int q = count / nt_, r = count % nt_;
    const int t = k < r * (q + 1) ? k / (q + 1) : r + (k - r * (q + 1)) / q;
    owner_[static_cast<size_t>(g)] = t;
    ++start_[static_cast<size_t>(t) + 1];
  }
  for (int t = 0; t < nt_; ++t) start_[static_cast<size_t>(t) + 1] += start_[static_cast<size_t>(t)];
  order_.resize(static_cast<size_t>(ng));
  pos_.resize(static_cast<size_t>(ng));
  {
    std::vector<int> fill(start_.begin(), start_.end() - 1);
    for (int g = 0; g < ng; ++g) {
      const int t = owner_[static_cast<size_t>(g)];
      const int p = fill[static_cast<size_t>(t)]++;
      order_[static_cast<size_t>(p)] = g;
      pos_[static_cast<size_t>(g)] = p - start_[static_cast<size_t>(t)];
    }
  }
  // The waits of every group: for each other thread, the most groups of it that the group reads,
  // unless an earlier group of the same thread already waited for as many.
  wstart_.assign(static_cast<size_t>(ng) + 1, 0);
  wthread_.clear();
  wcount_.clear();
  std::vector<int> need(static_cast<size_t>(nt_), 0), waited(static_cast<size_t>(nt_), 0), touched;
  for (int t = 0; t < nt_; ++t) {
    std::fill(waited.begin(), waited.end(), 0);
    for (int p = start_[static_cast<size_t>(t)]; p < start_[static_cast<size_t>(t) + 1]; ++p) {
      const int g = order_[static_cast<size_t>(p)];
      touched.clear();
      for (int d = gdstart_[static_cast<size_t>(g)]; d < gdstart_[static_cast<size_t>(g) + 1]; ++d) {
        const int h = gdeps_[static_cast<size_t>(d)];
        const int u = owner_[static_cast<size_t>(h)];
        if (u == t) continue;
        const int c = pos_[static_cast<size_t>(h)] + 1;
        int& nd = need[static_cast<size_t>(u)];
        if (nd == 0) touched.push_back(u);
        nd = std::max(nd, c);
      }
      for (const int u : touched) {
        int& nd = need[static_cast<size_t>(u)];
        if (nd > waited[static_cast<size_t>(u)]) {
          wthread_.push_back(u);
          wcount_.push_back(nd);
          waited[static_cast<size_t>(u)] = nd;
        }
        nd = 0;
      }
      wstart_[static_cast<size_t>(p) + 1] = static_cast<int>(wthread_.size());
    }
  }
  if (progress_.size() != static_cast<size_t>(nt_)) progress_ = std::vector<DoneCount>(static_cast<size_t>(nt_));
  reset();
  usable_ = true;
}

inline void SweepSchedule::build_independent(int n, bool forward, int threads) {
  n_ = n;
  nt_ = threads > 1 ? threads : 1;
  forward_ = forward;
  usable_ = false;
  ngroups_ = nlevels_ = 0;
  if (nt_ == 1 || n < nt_) return;
  // Group t holds the rows of thread t's static part in sweep positions; a backward sweep's
  // positions count from row n down.
  gfirst_.resize(static_cast<size_t>(nt_) + 1);
  for (int t = 0; t < nt_; ++t) gfirst_[static_cast<size_t>(t)] = static_range(1, n, t, nt_).first;
  gfirst_[static_cast<size_t>(nt_)] = n + 1;
  order_.resize(static_cast<size_t>(nt_));
  start_.resize(static_cast<size_t>(nt_) + 1);
  for (int t = 0; t < nt_; ++t) {
    order_[static_cast<size_t>(t)] = t;
    start_[static_cast<size_t>(t)] = t;
  }
  start_[static_cast<size_t>(nt_)] = nt_;
  wstart_.assign(static_cast<size_t>(nt_) + 1, 0);
  wthread_.clear();
  wcount_.clear();
  ngroups_ = nt_;
  nlevels_ = 1;
  if (progress_.size() != static_cast<size_t>(nt_)) progress_ = std::vector<DoneCount>(static_cast<size_t>(nt_));
  reset();
  usable_ = true;
}

template <typename Body>
void SweepSchedule::run(Body body) const {
  const bool forward = forward_;
  run_rows([&](int lo, int hi) {
    if (forward) {
      for (int i = lo; i <= hi; ++i) body(i);
    } else {
      for (int i = hi; i >= lo; --i) body(i);
    }
  });
}

template <typename Rows>
void SweepSchedule::run_rows(Rows body) const {
  if (!usable_) {
    serial(body);
    return;
  }
#pragma omp parallel num_threads(nt_)
  {
    const int t = omp_get_thread_num();
    if (omp_get_num_threads() != nt_) {
      // A smaller team than the schedule's: the first thread sweeps alone.
      if (t == 0) serial(body);
    } else {
      run_part(t, body);
    }
  }
  // Counts at zero whenever no sweep runs, as a team's sweep (run_part) expects them.
  reset();
}

template <typename Rows>
void SweepSchedule::run_part(int t, Rows body) const {
  DoneCount& mine = progress_[static_cast<size_t>(t)];
  const int first = start_[static_cast<size_t>(t)], last = start_[static_cast<size_t>(t) + 1];
  for (int p = first; p < last; ++p) {
    for (int w = wstart_[static_cast<size_t>(p)]; w < wstart_[static_cast<size_t>(p) + 1]; ++w)
      progress_[static_cast<size_t>(wthread_[static_cast<size_t>(w)])].wait_for(wcount_[static_cast<size_t>(w)]);
    group(order_[static_cast<size_t>(p)], body);
    mine.publish(p - first + 1);
  }
}

}  // namespace tav::solvers_detail
