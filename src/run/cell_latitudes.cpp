// Cell latitudes from the model-parameter file. The first stored latitude is not used: the
// second stands in for it.
#include <string>

#include "core/console.h"
#include "core/text.h"
#include "datafile/olva.h"
#include "grid/grid.h"
#include "run/run_control.h"

namespace tav {

namespace {

// The full-grid latitudes, false when the file, the group or "Lats" cannot be read whole.
bool read_lats(Array1<float>& work) {
  // The file the card named; the model-parameter file when it named only a path.
  const std::string name = is_blank(grid.latfile) ? rtrim(run_files.mpfile) : rtrim(grid.latfile);
  const std::string path = rtrim(grid.latdset);
  const size_t last = path.rfind('/');
  const std::string group_path = last == std::string::npos ? "/" : path.substr(0, last + 1);
  OvFileCloser closer;
  hid_t file = -1, group = -1;
  if (ovOpenFile(name, true, file) < 0) return false;
  closer.file = file;
  if (ovOpenGroup(file, group_path, group) < 0) return false;
  return work.size() > 0 && ovReadFloatProperty(group, "Lats", work.size(), work.data()) >= 0;
}

}  // namespace

void READ_CELL_LATITUDES() {
  Array1<float> work(grid.ncellsfull);
  if (!read_lats(work)) {
    con("Error reading all Latitudes - setting latitude to zero.");
    grid.avglat = 0.0f;
    work.fill(0.0f);
  }
  if (work.size() >= 2) work(1) = work(2);
  grid.celllat.resize(grid.ncellsD);
  // A mesh has no full-grid map.
  const int n = grid.indmap.ubound() < grid.ncellsfull ? grid.indmap.ubound() : grid.ncellsfull;
  for (int j = 1; j <= n; ++j) {
    if (grid.indmap(j) != 0) grid.celllat(grid.indmap(j)) = work(j);
  }
}

}  // namespace tav
