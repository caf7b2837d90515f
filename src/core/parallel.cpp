#include "core/parallel.h"

#include <cstdlib>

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

void set_run_threads(int n) { run_thread_cap = n < 1 ? 1 : n; }
int run_threads() { return run_thread_cap > 0 ? run_thread_cap : startup_max_threads(); }

}  // namespace tav
