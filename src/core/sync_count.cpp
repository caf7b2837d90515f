#include "core/sync_count.h"

#include <omp.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>

#include <fmt/format.h>

#ifdef TAV_SYNC_COUNT

namespace tav {

namespace {

constexpr int kMaxPhases = 64;

struct PhaseCounts {
  const char* name = nullptr;
  std::atomic<long long> regions{0}, threads{0}, barriers{0}, waits{0};
  double seconds = 0.0;  // wall time with the phase in force (inner phases excluded)
};

std::array<PhaseCounts, kMaxPhases> phases;
std::atomic<int> nphases{1};
std::atomic<int> current{0};  // set by the thread that runs the step; read by every thread
std::atomic<long long> steps{0}, passes{0};
// Phases change only on the thread that runs the step: the time since the last change goes to the
// phase that was in force.
std::chrono::steady_clock::time_point last_change = std::chrono::steady_clock::now();

void switch_phase(int to) {
  const auto now = std::chrono::steady_clock::now();
  phases[static_cast<size_t>(current.load(std::memory_order_relaxed))].seconds +=
      std::chrono::duration<double>(now - last_change).count();
  last_change = now;
  current.store(to, std::memory_order_relaxed);
}

PhaseCounts& here() { return phases[static_cast<size_t>(current.load(std::memory_order_relaxed))]; }

// The phase of a name, made at its first use (on the thread that runs the step).
int phase_of(const char* name) {
  const int n = nphases.load(std::memory_order_relaxed);
  for (int p = 1; p < n; ++p)
    if (std::strcmp(phases[static_cast<size_t>(p)].name, name) == 0) return p;
  if (n == kMaxPhases) return 0;
  phases[static_cast<size_t>(n)].name = name;
  nphases.store(n + 1, std::memory_order_relaxed);
  return n;
}

// A region of one thread (asked for, or nested in another region) synchronises nothing: only
// regions of a team count, and the barriers of a team.
void count_region(unsigned nthreads) {
  const int team = omp_in_parallel() ? 1 : nthreads == 0 ? omp_get_max_threads() : static_cast<int>(nthreads);
  if (team <= 1) return;
  PhaseCounts& p = here();
  p.regions.fetch_add(1, std::memory_order_relaxed);
  p.threads.fetch_add(team, std::memory_order_relaxed);
}

// A barrier is passed by every thread of the team: it counts once, for the team's first thread.
void count_barrier() {
  if (omp_get_thread_num() == 0 && omp_get_num_threads() > 1) here().barriers.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

SyncPhase::SyncPhase(const char* name) : previous_(current.load(std::memory_order_relaxed)) {
  switch_phase(phase_of(name));
}
SyncPhase::~SyncPhase() { switch_phase(previous_); }

void sync_count_wait() { here().waits.fetch_add(1, std::memory_order_relaxed); }
void sync_count_barrier() { here().barriers.fetch_add(1, std::memory_order_relaxed); }
void sync_count_step() { steps.fetch_add(1, std::memory_order_relaxed); }
void sync_count_pass() { passes.fetch_add(1, std::memory_order_relaxed); }
long long sync_count_steps() { return steps.load(); }
long long sync_count_passes() { return passes.load(); }

std::vector<SyncCounts> sync_counts() {
  std::vector<SyncCounts> out;
  for (int p = 0; p < nphases.load(); ++p) {
    const PhaseCounts& c = phases[static_cast<size_t>(p)];
    out.push_back(
        {p == 0 ? "other" : c.name, c.regions.load(), c.threads.load(), c.barriers.load(), c.waits.load(), c.seconds});
  }
  return out;
}

void sync_count_reset() {
  for (PhaseCounts& c : phases) {
    c.regions = 0;
    c.threads = 0;
    c.barriers = 0;
    c.waits = 0;
    c.seconds = 0.0;
  }
  last_change = std::chrono::steady_clock::now();
  steps = 0;
  passes = 0;
}

std::vector<std::string> sync_count_report() {
  const double s = static_cast<double>(steps.load()), q = static_cast<double>(passes.load());
  // Counts and milliseconds alike: the time is not rounded to whole milliseconds before it is divided.
  const auto per = [](auto x, double d) { return d > 0 ? static_cast<double>(x) / d : 0.0; };
  std::vector<std::string> lines;
  lines.push_back(fmt::format(" SYNC steps {} outer_iterations {}", steps.load(), passes.load()));
  lines.push_back(" SYNC phase | regions barriers points waits (totals) | points per step | points per outer "
                  "iteration | mean team | ms per step");
  SyncCounts all{"total"};
  for (const SyncCounts& c : sync_counts()) {
    // The set-up's points are not the steps': a short run would spread them over its few steps.
    if (c.phase == kSetUpPhase) {
      if (c.points() > 0 || c.waits > 0)
        lines.push_back(fmt::format(" SYNC {} | {} {} {} {} | before the first step, not in the total", c.phase,
                                    c.regions, c.barriers, c.points(), c.waits));
      continue;
    }
    all.regions += c.regions;
    all.threads += c.threads;
    all.barriers += c.barriers;
    all.waits += c.waits;
    all.seconds += c.seconds;
    if (c.points() == 0 && c.waits == 0 && c.seconds == 0.0) continue;
    lines.push_back(fmt::format(" SYNC {} | {} {} {} {} | {:.2f} | {:.2f} | {:.2f} | {:.3f}", c.phase, c.regions,
                                c.barriers, c.points(), c.waits, per(c.points(), s), per(c.points(), q),
                                per(c.threads, static_cast<double>(c.regions)), per(1000 * c.seconds, s)));
  }
  lines.push_back(fmt::format(" SYNC {} | {} {} {} {} | {:.2f} | {:.2f} | {:.2f} | {:.3f}", all.phase, all.regions,
                              all.barriers, all.points(), all.waits, per(all.points(), s), per(all.points(), q),
                              per(all.threads, static_cast<double>(all.regions)), per(1000 * all.seconds, s)));
  return lines;
}

}  // namespace tav

// The run time's entry points, wrapped at link time (-Wl,--wrap=...): each counts, then calls the
// real one.
extern "C" {
using OmpFn = void (*)(void*);

void __real_GOMP_parallel(OmpFn, void*, unsigned, unsigned);
void __wrap_GOMP_parallel(OmpFn fn, void* data, unsigned nthreads, unsigned flags) {
  tav::count_region(nthreads);
  __real_GOMP_parallel(fn, data, nthreads, flags);
}

#define TAV_WRAP_PARALLEL_LOOP(kind)                                                                              \
  void __real_GOMP_parallel_loop_##kind(OmpFn, void*, unsigned, long, long, long, long, unsigned);               \
  void __wrap_GOMP_parallel_loop_##kind(OmpFn fn, void* data, unsigned nthreads, long start, long end, long incr, \
                                        long chunk, unsigned flags) {                                             \
    tav::count_region(nthreads);                                                                                  \
    __real_GOMP_parallel_loop_##kind(fn, data, nthreads, start, end, incr, chunk, flags);                         \
  }
TAV_WRAP_PARALLEL_LOOP(static)
TAV_WRAP_PARALLEL_LOOP(dynamic)
TAV_WRAP_PARALLEL_LOOP(guided)
TAV_WRAP_PARALLEL_LOOP(nonmonotonic_dynamic)
TAV_WRAP_PARALLEL_LOOP(nonmonotonic_guided)
#undef TAV_WRAP_PARALLEL_LOOP

void __real_GOMP_parallel_loop_runtime(OmpFn, void*, unsigned, long, long, long, unsigned);
void __wrap_GOMP_parallel_loop_runtime(OmpFn fn, void* data, unsigned nthreads, long start, long end, long incr,
                                       unsigned flags) {
  tav::count_region(nthreads);
  __real_GOMP_parallel_loop_runtime(fn, data, nthreads, start, end, incr, flags);
}

void __real_GOMP_parallel_sections(OmpFn, void*, unsigned, unsigned, unsigned);
void __wrap_GOMP_parallel_sections(OmpFn fn, void* data, unsigned nthreads, unsigned count, unsigned flags) {
  tav::count_region(nthreads);
  __real_GOMP_parallel_sections(fn, data, nthreads, count, flags);
}

void __real_GOMP_barrier();
void __wrap_GOMP_barrier() {
  tav::count_barrier();
  __real_GOMP_barrier();
}
void __real_GOMP_loop_end();
void __wrap_GOMP_loop_end() {
  tav::count_barrier();
  __real_GOMP_loop_end();
}
void __real_GOMP_sections_end();
void __wrap_GOMP_sections_end() {
  tav::count_barrier();
  __real_GOMP_sections_end();
}
}

#else

namespace tav {

SyncPhase::SyncPhase(const char*) {}
SyncPhase::~SyncPhase() = default;
void sync_count_wait() {}
void sync_count_barrier() {}
void sync_count_step() {}
void sync_count_pass() {}
std::vector<SyncCounts> sync_counts() { return {}; }
long long sync_count_steps() { return 0; }
long long sync_count_passes() { return 0; }
void sync_count_reset() {}
std::vector<std::string> sync_count_report() { return {}; }

}  // namespace tav

#endif
