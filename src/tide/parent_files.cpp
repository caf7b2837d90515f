/*
 * Works out a parent's missing file name from the one given, by changing the ending on the same
 * directory and stem, then requires both files to exist. The grid name is settled and tested
 * before the control name, so at most one of them is derived in a call. Both strings are changed
 * in place.
 */
#include "tide/parent_files.h"

#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "services/paths.h"

namespace tav {

namespace {

// Only the start of ext is compared, with case as written, so a longer extension with the same
// beginning also matches.
bool begins(const std::string& ext, const char* word) { return ext.rfind(word, 0) == 0; }

}  // namespace

void PARENT_FILE_NAMES(std::string& grid_file, std::string& ctl_file) {
  if (is_blank(grid_file) && is_blank(ctl_file)) {
    fatal_stop(Channel::Both, {"ERROR: Must specify at the parent grid or control file"}, kPressAnyKey);
  }
  std::string dir, base, ext;
  if (is_blank(grid_file)) {
    SPLIT_PATH(ctl_file, dir, base, ext, 10);
    const std::string stem = rtrim(dir) + rtrim(base);
    if (begins(ext, "15") || begins(ext, "ctl")) {
      grid_file = stem + ".14";
      // This second choice is not tested here; the existence check below covers it.
      if (!file_exists(grid_file)) grid_file = stem + ".grd";
    } else if (begins(ext, "tavcards")) {
      grid_file = stem + "_grid.h5";
    } else {
      fatal_stop(Channel::Both, {"ERROR: Invalid Parent Control File Name:", rtrim(ctl_file)}, "");
    }
  }
  if (!file_exists(grid_file)) {
    fatal_stop(Channel::Both, {"ERROR: Could not find Parent Grid File:", rtrim(grid_file)}, kPressAnyKey);
  }
  if (is_blank(ctl_file)) {
    SPLIT_PATH(grid_file, dir, base, ext, 10);
    const std::string stem = rtrim(dir) + rtrim(base);
    if (begins(ext, "14") || begins(ext, "grd")) {
      ctl_file = stem + ".15";
      if (!file_exists(ctl_file)) ctl_file = stem + ".ctl";
    } else if (begins(ext, "h5")) {
      ctl_file = stem + ".tavcards";
    } else {
      fatal_stop(Channel::Both, {"ERROR: Invalid Parent Grid File Name", rtrim(grid_file)}, "");
    }
  }
  if (!file_exists(ctl_file)) {
    fatal_stop(Channel::Both, {"ERROR: Could not find Parent Control File:", rtrim(ctl_file)}, kPressAnyKey);
  }
}

}  // namespace tav
