#include "core/parallel.h"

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

int startup_max_threads() { return kStartupMaxThreads > 0 ? kStartupMaxThreads : 1; }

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

TeamWait team_wait_of_environment() {
  TeamWait w;
  if (std::getenv(kWaitMark) != nullptr) return w;
  if (const char* s = std::getenv("GOMP_SPINCOUNT")) {
    // The run time's own reading: a count (with its suffixes k, M, G, T for thousands and on), or
    // "infinite"/"infinity" for no end.
    if (strncasecmp(s, "inf", 3) == 0) return {-1, true};
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 10);
    if (end != s && v >= 0) {
      double polls = static_cast<double>(v);
      if (const char* k = std::strchr("kMGT", *end); *end != '\0' && k != nullptr)
        for (const char* q = "kMGT"; q <= k; ++q) polls *= 1000.0;
      return {polls >= static_cast<double>(LONG_MAX) ? -1 : static_cast<long>(polls), true};
    }
  }
  if (const char* p = std::getenv("OMP_WAIT_POLICY")) {
    if (strcasecmp(p, "ACTIVE") == 0) return {-1, true};
    if (strcasecmp(p, "PASSIVE") == 0) return {0, true};
  }
  return w;
}

namespace {

// Until the first sample of the machine, long where the program chose the run time's long wait
// at the start (the machine had processors to spare then).
TeamWait initial_wait() {
  TeamWait w = team_wait_of_environment();
  if (!w.from_user) {
    const char* s = std::getenv("GOMP_SPINCOUNT");
    const bool long_start = std::getenv(kWaitMark) != nullptr && s != nullptr && std::strcmp(s, kLongWaitSpins) == 0;
    w.polls = long_start ? kLongWaitPolls : kShortWaitPolls;
  }
  return w;
}
const TeamWait kEnvironmentWait = initial_wait();
std::atomic<long> wait_polls{kEnvironmentWait.polls};

}  // namespace

TeamWait team_wait() { return {wait_polls.load(std::memory_order_relaxed), kEnvironmentWait.from_user}; }

void team_wait_for_machine(bool processors_free) {
  if (kEnvironmentWait.from_user) return;
  wait_polls.store(processors_free ? kLongWaitPolls : kShortWaitPolls, std::memory_order_relaxed);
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

void set_run_threads(int n) { run_thread_cap = n < 1 ? 1 : n; }
int run_threads() { return run_thread_cap > 0 ? run_thread_cap : startup_max_threads(); }

}  // namespace tav
