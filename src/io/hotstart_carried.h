// What a straight run carries from one step to the next beyond the levels, currents and the
// group "Flow_State" as the first hot-start files held it: the step count and the step control,
// the gradients that the next step's corrections lag behind, the start values of the boundaries'
// ramps and the longshore currents of cross-shore strings, the sediment state beyond its
// datasets, and the wave fields of a steered run. The hot-start writer adds them to its file and
// the reader takes them back together with "Flow_State", so that a restart continues the run that
// wrote the file bit for bit, also inside the ramp.
//
// Each value is an array of numbers under a group of the file (several groups, one per module).
// A file that lacks some of them (one of an earlier version) restarts without them, with a
// warning that names what the restart cannot carry; a value that is there but not a number, or
// beyond what any run holds, refuses the whole flow state, as a damaged "Flow_State" does.
#pragma once

#include <string>
#include <vector>

#include "datafile/olva.h"

namespace tav {

// Adds the carried values to the hot-start file open in `file` (after "Flow_State" was written).
// A write that fails stops the run naming the file.
void write_hotstart_carried(hid_t file, const std::string& name);

// Reads the carried values of an initial-condition file whose "Flow_State" (of `time` hours)
// matched the datasets read. False with `reason` when one is there but damaged; otherwise `lost`
// holds, one per line, what this run needs that the file does not hold.
bool read_hotstart_carried(hid_t file, float time, std::string& reason, std::vector<std::string>& lost);

// Whether the values read (and not yet put back) include group/name.
bool hotstart_carries(const std::string& group, const std::string& name);

// Puts the values read back, once the set-up has derived its own; forgets them.
void restore_hotstart_carried();
// Forgets the values read (the flow state was not taken).
void drop_hotstart_carried();

// A value that no state of a run holds: not a number, or outside [lo, hi]. The message's part
// that names the value ("a value that is not a number: NaN", "the value 3e+38").
bool outside_run_range(double v, double lo, double hi, std::string& what);

}  // namespace tav
