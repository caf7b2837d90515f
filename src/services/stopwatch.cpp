/*
 * Accumulates processor and wall-clock time per named watch in the shared table watch_data.
 * watch_start stores the clock readings and watch_stop adds the time since them to the totals, so
 * a watch must be started before it is stopped. Repeated runs add up until watch_alloc or
 * watch_free discards the records. The table has no lock.
 */
#include "services/stopwatch.h"

#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "core/text.h"
#include "services/clocks.h"

namespace tav {

WATCH_DATA watch_data;

namespace {}  // namespace

void watch_alloc() {
  watch_data.watches.assign(kMaxWatches, WATCH_REC{});
  watch_data.nwatches = 0;
}

// The empty table is what makes watch_index allocate afresh; numbers handed out earlier no longer
// hold.
void watch_free() {
  watch_data.watches.clear();
  watch_data.nwatches = 0;
}

void watch_banner() { con("Watches On"); }

int watch_index(std::string_view name) {
  if (watch_data.watches.empty()) watch_alloc();
  const std::string key = fixlen(name, 20);
  for (int i = 1; i <= watch_data.nwatches; ++i)
    if (same_text(watch_data.watches[i - 1].name, key)) return i;
  // Tested after the search, so known names still resolve when the table is full.
  if (watch_data.nwatches >= kMaxWatches)
    fatal_stop(Channel::Console, {"ERROR: Maximum size of watches " + std::to_string(kMaxWatches) + " exceeded"}, "",
               false);
  ++watch_data.nwatches;
  watch_data.watches[watch_data.nwatches - 1].name = key;
  return watch_data.nwatches;
}

void watch_start(std::string_view name, int* number) {
  const int i = watch_index(name);
  if (number) *number = i;
  WATCH_REC& w = watch_data.watches[i - 1];
  // A second start would overwrite the readings and lose the time run so far.
  if (w.running)
    fatal_stop(Channel::Console, {"ERROR: Trying to starts running watch: " + std::to_string(i)}, "", false);
  w.cpustart = CPU_SECONDS();
  w.clockstart = CLOCK_SECONDS();
  w.defined = true;
  w.running = true;
}

double watch_stop(std::optional<std::string_view> name, std::optional<int> number) {
  int i = 0;
  if (number) {
    i = *number;
    if (i > kMaxWatches)
      fatal_stop(Channel::Console,
                 {"ERROR: Invalid watch index: " + std::to_string(i) + " > " + std::to_string(kMaxWatches)}, "",
                 false);
    if (i < 1) fatal_stop(Channel::Console, {"ERROR: Invalid watch index: " + std::to_string(i) + " < 1"}, "", false);
    // Without this, a number given before any name would index an empty vector; the fresh record
    // then fails the defined test.
    if (watch_data.watches.empty()) watch_alloc();
  } else if (name) {
    i = watch_index(*name);
  } else {
    fatal_stop(Channel::Console, {"ERROR: watch_stop requires a watch name or index"}, "", false);
  }
  WATCH_REC& w = watch_data.watches[i - 1];
  if (!w.defined)
    fatal_stop(Channel::Console, {"ERROR: Trying to stop inactive watch: " + std::to_string(i)}, "", false);
  // Only the defined flag is tested: stopping a stopped watch adds the time since its last start.
  w.cputot += CPU_SECONDS() - w.cpustart;
  w.clocktot += CLOCK_SECONDS() - w.clockstart;
  w.running = false;
  // The total over all runs, not the last interval: runs of 2 s and 3 s return 5.
  return w.clocktot;
}

void watch_report() {
  for (int i = 1; i <= watch_data.nwatches; ++i) {
    const WATCH_REC& w = watch_data.watches[i - 1];
    con("Watch Name:    " + w.name);
    con("  CPU Time:    " + fmt_F(w.cputot, 14, 4) + " sec");
    con("  Clock Time:  " + fmt_F(w.clocktot, 14, 4) + " sec");
  }
}

}  // namespace tav
