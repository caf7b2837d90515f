// Parallel triangular sweeps that keep every row's arithmetic. A sweep computes rows in an order
// where each row reads only rows computed before it (a forward sweep reads lower rows, a
// backward sweep higher ones). The schedule groups the rows into levels (a row's level is one
// more than the highest level it reads), splits every level into one contiguous part per thread,
// and lets each thread run its parts level by level, waiting only where a row reads a row of
// another thread, and only until that thread has got so far. Each row is computed by exactly the
// same operations as in the serial sweep, from the same final values, so the results are bit
// for bit those of the serial sweep on any thread count.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include <omp.h>

namespace tav::solvers_detail {

class SweepSchedule {
 public:
  // Rows 1..n; deps(i, add) calls add(j) for every row j that row i reads. forward: every j < i
  // (ascending sweep), else every j > i. The schedule is for `threads` threads; it is not usable
  // (run() then sweeps serially) with one thread, when a row reads a row on the wrong side, or
  // when the levels hold fewer than min_rows rows per thread on average.
  template <typename Deps>
  void build(int n, bool forward, int threads, int min_rows, Deps deps);

  // body(i) for every row, in the sweep's order on one thread or by the schedule on the team of
  // the schedule's size.
  template <typename Body>
  void run(Body body) const;

  bool usable() const { return usable_; }
  int threads() const { return nt_; }
  int rows() const { return n_; }

 private:
  struct alignas(64) Progress {
    std::atomic<int> done{0};
  };
  static void wait(const std::atomic<int>& a, int need) {
    int spins = 0;
    while (a.load(std::memory_order_acquire) < need) {
      if (++spins >= 20000) {
        std::this_thread::yield();  // a shared machine may have descheduled the other thread
        spins = 0;
      }
    }
  }
  template <typename Body>
  void serial(Body body) const {
    if (forward_) {
      for (int i = 1; i <= n_; ++i) body(i);
    } else {
      for (int i = n_; i >= 1; --i) body(i);
    }
  }

  int n_ = 0, nt_ = 1;
  bool forward_ = true, usable_ = false;
  // Rows of thread t in its order at order_[start_[t]] .. order_[start_[t+1]-1]; before the row
  // at position q, the thread waits until thread wthread_[w] has done wcount_[w] rows, for w in
  // wstart_[q] .. wstart_[q+1]-1.
  std::vector<int> order_, start_, wstart_, wthread_, wcount_;
  std::vector<int> level_, owner_, pos_, need_;  // build work
  mutable std::vector<Progress> progress_;
};

template <typename Deps>
void SweepSchedule::build(int n, bool forward, int threads, int min_rows, Deps deps) {
  n_ = n;
  nt_ = threads > 1 ? threads : 1;
  forward_ = forward;
  usable_ = false;
  if (nt_ == 1 || n < 1) return;
  // Levels, in the sweep's order. Once there are too many for the rows to fill, the schedule
  // cannot be used, and the rest of the rows need no look.
  level_.assign(static_cast<size_t>(n) + 1, 0);
  int nlev = 0;
  bool ok = true;
  const auto fills = [&] { return static_cast<double>(n) >= static_cast<double>(min_rows) * nlev * nt_; };
  for (int s = 1; s <= n && ok && fills(); ++s) {
    const int i = forward ? s : n + 1 - s;
    int lv = 0;
    deps(i, [&](int j) {
      if (forward ? (j < 1 || j >= i) : (j <= i || j > n)) {
        ok = false;
        return;
      }
      if (level_[static_cast<size_t>(j)] + 1 > lv) lv = level_[static_cast<size_t>(j)] + 1;
    });
    level_[static_cast<size_t>(i)] = lv;
    if (lv + 1 > nlev) nlev = lv + 1;
  }
  if (!ok || !fills()) return;
  // Rows of each level in the sweep's order (a counting sort keeps it).
  std::vector<int> lstart(static_cast<size_t>(nlev) + 1, 0);
  for (int i = 1; i <= n; ++i) ++lstart[static_cast<size_t>(level_[static_cast<size_t>(i)]) + 1];
  for (int l = 0; l < nlev; ++l) lstart[static_cast<size_t>(l) + 1] += lstart[static_cast<size_t>(l)];
  std::vector<int> bylevel(static_cast<size_t>(n));
  {
    std::vector<int> fill(lstart.begin(), lstart.end() - 1);
    for (int s = 1; s <= n; ++s) {
      const int i = forward ? s : n + 1 - s;
      bylevel[static_cast<size_t>(fill[static_cast<size_t>(level_[static_cast<size_t>(i)])]++)] = i;
    }
  }
  // Each level split among the threads like a static loop; a thread's rows level after level.
  auto part = [&](int l, int t) {
    const int a = lstart[static_cast<size_t>(l)], count = lstart[static_cast<size_t>(l) + 1] - a;
    const int q = count / nt_, r = count % nt_;
    const int first = a + t * q + (t < r ? t : r);
    return std::pair<int, int>{first, first + q + (t < r ? 1 : 0)};
  };
  start_.assign(static_cast<size_t>(nt_) + 1, 0);
  for (int t = 0; t < nt_; ++t) {
    int c = 0;
    for (int l = 0; l < nlev; ++l) {
      const auto [a, b] = part(l, t);
      c += b - a;
    }
    start_[static_cast<size_t>(t) + 1] = start_[static_cast<size_t>(t)] + c;
  }
  order_.resize(static_cast<size_t>(n));
  owner_.resize(static_cast<size_t>(n) + 1);
  pos_.resize(static_cast<size_t>(n) + 1);
  for (int t = 0; t < nt_; ++t) {
    int q = start_[static_cast<size_t>(t)];
    for (int l = 0; l < nlev; ++l) {
      const auto [a, b] = part(l, t);
      for (int k = a; k < b; ++k) {
        const int i = bylevel[static_cast<size_t>(k)];
        order_[static_cast<size_t>(q)] = i;
        owner_[static_cast<size_t>(i)] = t;
        pos_[static_cast<size_t>(i)] = q - start_[static_cast<size_t>(t)];
        ++q;
      }
    }
  }
  // The waits of every row: for each other thread, the most rows of it that the row reads.
  wstart_.assign(static_cast<size_t>(n) + 1, 0);
  wthread_.clear();
  wcount_.clear();
  need_.assign(static_cast<size_t>(nt_), 0);
  std::vector<int> touched;
  for (int g = 0; g < n; ++g) {
    const int i = order_[static_cast<size_t>(g)];
    const int t = owner_[static_cast<size_t>(i)];
    touched.clear();
    deps(i, [&](int j) {
      const int u = owner_[static_cast<size_t>(j)];
      if (u == t) return;
      const int c = pos_[static_cast<size_t>(j)] + 1;
      int& nd = need_[static_cast<size_t>(u)];
      if (nd == 0) touched.push_back(u);
      if (c > nd) nd = c;
    });
    for (int u : touched) {
      wthread_.push_back(u);
      wcount_.push_back(need_[static_cast<size_t>(u)]);
      need_[static_cast<size_t>(u)] = 0;
    }
    wstart_[static_cast<size_t>(g) + 1] = static_cast<int>(wthread_.size());
  }
  if (progress_.size() != static_cast<size_t>(nt_)) progress_ = std::vector<Progress>(static_cast<size_t>(nt_));
  usable_ = true;
}

template <typename Body>
void SweepSchedule::run(Body body) const {
  if (!usable_) {
    serial(body);
    return;
  }
  for (Progress& p : progress_) p.done.store(0, std::memory_order_relaxed);
#pragma omp parallel num_threads(nt_)
  {
    const int t = omp_get_thread_num();
    if (omp_get_num_threads() != nt_) {
      // A smaller team than the schedule's: the first thread sweeps alone.
      if (t == 0) serial(body);
    } else {
      std::atomic<int>& mine = progress_[static_cast<size_t>(t)].done;
      const int first = start_[static_cast<size_t>(t)], last = start_[static_cast<size_t>(t) + 1];
      for (int g = first; g < last; ++g) {
        for (int w = wstart_[static_cast<size_t>(g)]; w < wstart_[static_cast<size_t>(g) + 1]; ++w)
          wait(progress_[static_cast<size_t>(wthread_[static_cast<size_t>(w)])].done, wcount_[static_cast<size_t>(w)]);
        body(order_[static_cast<size_t>(g)]);
        mine.store(g - first + 1, std::memory_order_release);
      }
    }
  }
}

}  // namespace tav::solvers_detail
