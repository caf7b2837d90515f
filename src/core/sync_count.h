// The synchronisation points of a run, counted by the program itself in a counting build
// (cmake -DTAV_SYNC_COUNT=ON). The OpenMP run time's entry points are wrapped at link time, so
// that every parallel region (a fork and a join), every team barrier (explicit, or at the end of
// a work-shared loop) is counted where it happens, whatever code opened it; the point-to-point
// waits of the ordered sweeps are counted beside them. Each count goes to the phase of the run
// in force (SyncPhase), and the flow step counts its steps and outer iterations, so that the
// report gives the points per step and per outer iteration of each phase.
//
// Only core/sync_count.cpp depends on the build: in an ordinary one its functions do nothing, so
// that the counting build shares every other object with it.
#pragma once

#include <string>
#include <vector>

namespace tav {

struct SyncCounts {
  std::string phase;
  long long regions = 0;   // parallel regions opened
  long long threads = 0;   // threads of those regions, summed
  long long barriers = 0;  // team barriers passed (once per team)
  long long waits = 0;     // point-to-point waits (a thread waiting on another's progress)
  double seconds = 0.0;    // wall time with the phase in force, its inner phases' excluded
  long long points() const { return regions + barriers; }
};

// The phase of the set-up, reported apart from the steps' phases and left out of their total.
inline constexpr const char* kSetUpPhase = "set-up";
// Everything counted while the guard lives goes to its phase; guards nest (the inner phase wins
// while it lives). Phases are told apart by name.
class SyncPhase {
 public:
  explicit SyncPhase(const char* name);
  ~SyncPhase();
  SyncPhase(const SyncPhase&) = delete;
  SyncPhase& operator=(const SyncPhase&) = delete;

 private:
  int previous_ = 0;
};

// A point-to-point wait; a flow step begun (an attempt at its dt), an outer iteration begun.
void sync_count_wait();
// A barrier of the program's own (TeamBarrier), counted once per team by its first thread.
void sync_count_barrier();
void sync_count_step();
void sync_count_pass();

// The counts so far, one entry per phase in the order the phases first occurred (the first entry,
// "other", takes what no phase claims), and the steps and passes; empty in an ordinary build.
std::vector<SyncCounts> sync_counts();
long long sync_count_steps();
long long sync_count_passes();
void sync_count_reset();
// The report lines: per phase, the points (regions + barriers) per step and per outer iteration
// and the wall time per step; none in an ordinary build.
std::vector<std::string> sync_count_report();

}  // namespace tav
