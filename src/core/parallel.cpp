#include "core/parallel.h"

namespace tav {

namespace {

// Taken while the program loads, before any run has set a count of its own.
const int kStartupMaxThreads = omp_get_max_threads();

}  // namespace

int startup_max_threads() { return kStartupMaxThreads > 0 ? kStartupMaxThreads : 1; }

void restore_startup_threads() { omp_set_num_threads(startup_max_threads()); }

}  // namespace tav
