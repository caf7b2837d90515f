// The hard bottom: a non-erodible surface below the movable bed, given as a depth dataset (metres
// below the datum, -999 where there is none). It becomes an elevation on the datum of the bed,
// never above the bed, with the ascending list of the cells that have one.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "io/datasets.h"
#include "sediment/sediment.h"

namespace tav {

void HARDBOTTOM_INIT() {
  SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  int status = 0;
  READ_SCAL_DSET(p.hardbottom_file, p.hardbottom_path, s.hardbottom, status);
  if (status < 0) {
    fatal_stop(Channel::Both,
               {"ERROR: Could not open file:", rtrim(p.hardbottom_file), "dataset:", rtrim(p.hardbottom_path)},
               kPressAnyKeyListed);
  }

  // The thresholds are single precision, compared with single-precision data.
  std::vector<int> cells;
  for (int i = 1; i <= grid.ncells; ++i) {
    const float v = s.hardbottom(i);
    if (std::abs(v + 999.0f) <= 0.0001f) continue;
    cells.push_back(i);
    s.hardbottom(i) = -v;
    if (-v > grid.zb(i) + 0.001f) {
      con("");
      both_lines({"WARNING: Specified hard bottom above bed elevation", "  Cell: " + list_item(file_cell_number(i)),
                  "  Hard bottom depth: " + list_item(v) + " m", "  Water Depth: " + list_item(-grid.zb(i)) + " m",
                  "  Setting bed elevation as hard bottom."});
    }
    s.hardbottom(i) = std::min(s.hardbottom(i), grid.zb(i));
  }

  p.nhardbottom = static_cast<int>(cells.size());
  if (p.nhardbottom == 0) {
    p.hardbottom_on = false;
    return;
  }
  p.hardbottom_on = true;
  s.idhardbottom.resize(p.nhardbottom);
  for (int j = 1; j <= p.nhardbottom; ++j) {
    const int i = cells[static_cast<size_t>(j - 1)];
    s.idhardbottom(j) = i;
    // Below -900 m: a depth beyond 900 m in the dataset, or a bed that deep.
    if (s.hardbottom(i) < -900.0f) {
      fatal_stop(Channel::Both,
                 {"", "ERROR: Could not calculate hard bottom ID'", "  Cell: " + list_item(file_cell_number(i)),
                  "  Hard bottom: " + list_item(s.hardbottom(i))},
                 "");
    }
  }
}

}  // namespace tav
