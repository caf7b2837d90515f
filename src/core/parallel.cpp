#include "core/parallel.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/platform.h"
#include "core/sync_count.h"

namespace tav {

namespace {

// Taken while the program loads, before any run has set a count of its own.
const int kStartupMaxThreads = omp_get_max_threads();

int run_thread_cap = 0;  // 0: none set, the start-up count

}  // namespace

int startup_max_threads() {
  // OMP_NUM_THREADS sets the run time's count whatever the processors: a team of 64 on 3
  // processors took 3.9 times as long as 3 threads.
  return std::max(1, std::min(kStartupMaxThreads, processors_available()));
}

void zero_fill(void* p, size_t bytes) {
  // Below a megabyte (some 250 pages to map) a team costs more than it saves.
  constexpr size_t kTeamBytes = size_t{1} << 20;
  if (bytes == 0) return;
  const int nt = omp_get_max_threads();
  if (bytes < kTeamBytes || nt < 2 || omp_in_parallel()) {
    std::memset(p, 0, bytes);
    return;
  }
  // Whole pages to each thread, so that no page is mapped by two.
  constexpr size_t kPage = 4096;
  char* c = static_cast<char*>(p);
  const int pages = static_cast<int>(std::min<size_t>((bytes + kPage - 1) / kPage, INT_MAX));
#pragma omp parallel num_threads(nt)
  {
    const Range r = static_range(0, pages - 1, omp_get_thread_num(), omp_get_num_threads());
    const size_t lo = static_cast<size_t>(r.first) * kPage;
    const size_t hi = r.last + 1 == pages ? bytes : static_cast<size_t>(r.last + 1) * kPage;
    if (hi > lo) std::memset(c + lo, 0, hi - lo);
  }
}

void restore_startup_threads() {
  omp_set_num_threads(startup_max_threads());
  run_thread_cap = 0;
}

CellsPerThread cells_per_thread() {
  CellsPerThread c;
  const char* e = std::getenv("TAV_CELLS_PER_THREAD");
  if (e == nullptr) return c;
  c.given = true;
  c.text = e;
  char* end = nullptr;
  const long v = std::strtol(e, &end, 10);
  c.valid = end != e && *end == '\0' && v >= 1 && v <= 1000000000L;
  if (c.valid) c.cells = static_cast<int>(v);
  return c;
}

namespace {

// GOMP_SPINCOUNT as the run time reads it: a count (with its suffixes k, M, G, T for thousands and
// on), or "infinite"/"infinity" for no end (-1). False where it is no count.
bool spin_count_polls(const char* s, long& polls) {
  if (strncasecmp(s, "inf", 3) == 0) {
    polls = -1;
    return true;
  }
  char* end = nullptr;
  const long long v = std::strtoll(s, &end, 10);
  if (end == s || v < 0) return false;
  double n = static_cast<double>(v);
  if (const char* k = std::strchr("kMGT", *end); *end != '\0' && k != nullptr)
    for (const char* q = "kMGT"; q <= k; ++q) n *= 1000.0;
  polls = n >= static_cast<double>(LONG_MAX) ? -1 : static_cast<long>(n);
  return true;
}

}  // namespace

TeamWait team_wait_of_environment() {
  TeamWait w;
  if (std::getenv(kWaitMark) != nullptr) return w;
  long polls = 0;
  if (const char* s = std::getenv("GOMP_SPINCOUNT"); s != nullptr && spin_count_polls(s, polls)) return {polls, true};
  if (const char* p = std::getenv("OMP_WAIT_POLICY")) {
    if (strcasecmp(p, "ACTIVE") == 0) return {-1, true};
    if (strcasecmp(p, "PASSIVE") == 0) return {0, true};
  }
  return w;
}

namespace {

// Until the first sample of the machine, the wait the program gave the run time as it started
// (long where the machine had processors to spare then).
TeamWait initial_wait() {
  TeamWait w = team_wait_of_environment();
  if (!w.from_user) {
    w.polls = kShortWaitPolls;
    const char* s = std::getenv("GOMP_SPINCOUNT");
    long polls = 0;
    if (std::getenv(kWaitMark) != nullptr && s != nullptr && spin_count_polls(s, polls) && polls > 0) w.polls = polls;
  }
  return w;
}
const TeamWait kEnvironmentWait = initial_wait();
std::atomic<long> wait_polls{kEnvironmentWait.polls};

}  // namespace

TeamWait team_wait() { return {wait_polls.load(std::memory_order_relaxed), kEnvironmentWait.from_user}; }

void team_wait_for_machine(bool processors_free) {
  if (kEnvironmentWait.from_user) return;
  wait_polls.store(processors_free ? long_wait_polls() : kShortWaitPolls, std::memory_order_relaxed);
}

long long_wait_polls() {
  static const long polls = [] {
    // The program started again with its long wait has this processor's count already.
    long given = 0;
    if (const char* s = std::getenv("GOMP_SPINCOUNT");
        std::getenv(kWaitMark) != nullptr && s != nullptr && spin_count_polls(s, given) && given > kShortWaitPolls)
      return given;
    using Clock = std::chrono::steady_clock;
    constexpr int kPolls = 20000;
    // The shortest of three, as a timing the system interrupts only comes out longer.
    double best = 1e30;
    for (int r = 0; r < 3; ++r) {
      const Clock::time_point t0 = Clock::now();
      for (int k = 0; k < kPolls; ++k) cpu_pause();
      best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    const double n = kLongWaitSeconds * kPolls / std::max(best, 1e-9);
    return static_cast<long>(std::clamp(n, 10000.0, 2000000.0));
  }();
  return polls;
}

void TeamBarrier::wait(int nt, long polls) {
  if (omp_get_thread_num() == 0) sync_count_barrier();
  const std::uint32_t gen = generation_.load(std::memory_order_acquire);
  if (arrived_.fetch_add(1, std::memory_order_acq_rel) == nt - 1) {
    // No thread arrives again before the generation moves on.
    arrived_.store(0, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) > 0) generation_.notify_all();
    return;
  }
  for (long k = 0; polls < 0 || k < polls; ++k) {
    if (generation_.load(std::memory_order_acquire) != gen) return;
    cpu_pause();
  }
  // Counted before the last look, so that the releasing thread either sees a sleeper or is seen.
  sleepers_.fetch_add(1, std::memory_order_seq_cst);
  generation_.wait(gen, std::memory_order_seq_cst);  // returns once the generation has moved on
  sleepers_.fetch_sub(1, std::memory_order_relaxed);
}

Shares team_shares;
BusyTicks thread_busy[kMaxSharedThreads];

std::uint64_t busy_clock() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_ia32_rdtsc();
#else
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

namespace {

constexpr std::int64_t kWholeShare = std::int64_t{1} << 20;

void clear_busy() {
  for (BusyTicks& b : thread_busy) b.ticks = 0;
}

}  // namespace

void set_team_shares(int nt, const double* share) {
  Shares& s = team_shares;
  clear_busy();
  if (nt < 2 || nt > kMaxSharedThreads) {
    s.nt = 0;
    return;
  }
  double norm = 0.0;
  for (int t = 0; t < nt; ++t) norm += share != nullptr ? share[t] : 1.0;
  double acc = 0.0;
  s.cum[0] = 0;
  for (int t = 0; t < nt; ++t) {
    acc += (share != nullptr ? share[t] : 1.0) / norm;
    s.cum[static_cast<size_t>(t) + 1] =
        t + 1 == nt ? kWholeShare : std::min(kWholeShare, static_cast<std::int64_t>(acc * kWholeShare + 0.5));
  }
  s.nt = nt;
}

void update_shares(int nt) {
  static const bool equal = std::getenv("TAV_EQUAL_PARTS") != nullptr;
  const Shares& s = team_shares;
  if (equal || s.nt != nt) {
    set_team_shares(equal ? 0 : nt, nullptr);
    return;
  }
  std::uint64_t total = 0;
  for (int t = 0; t < nt; ++t) total += thread_busy[t].ticks;
  if (total < kSharesMinTicks) return;  // too little measured yet
  double share[kMaxSharedThreads], rate[kMaxSharedThreads], sum = 0.0;
  for (int t = 0; t < nt; ++t) {
    share[t] = static_cast<double>(s.cum[static_cast<size_t>(t) + 1] - s.cum[static_cast<size_t>(t)]) / kWholeShare;
    rate[t] = share[t] / static_cast<double>(std::max<std::uint64_t>(thread_busy[t].ticks, 1));
    sum += rate[t];
  }
  // Half way to the shares that would have balanced the time measured, within half and twice an
  // equal part: one stalled step does not hand a thread everything.
  for (int t = 0; t < nt; ++t) share[t] = std::clamp(0.5 * share[t] + 0.5 * rate[t] / sum, 0.5 / nt, 2.0 / nt);
  set_team_shares(nt, share);
}

void set_run_threads(int n) { run_thread_cap = n < 1 ? 1 : n; }
int run_threads() { return run_thread_cap > 0 ? run_thread_cap : startup_max_threads(); }

}  // namespace tav
