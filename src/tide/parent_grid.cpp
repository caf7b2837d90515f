// The telescoping grid of a parent flow run: cell centres and sizes in the parent's own frame,
// the neighbour lists the stencil builder walks, and the active flags.
#include <cmath>
#include <string>

#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "tide/parent_files.h"

namespace tav {

namespace {

[[noreturn]] void invalid_parent_grid(const std::string& file, int line, const std::string& what = "") {
  std::vector<std::string> lines{"ERROR: Invalid Parent Grid File: " + file + ", line " + std::to_string(line)};
  if (!what.empty()) lines.push_back(" " + what);
  fatal_stop(Channel::Console, lines, kPressAnyKeyListed);
}

}  // namespace

void READ_PARENT_TELGRID(const std::string& file_name, int& nactive, int& npoints, Array1<float>& pt_x,
                         Array1<float>& pt_y, Array1<float>& cell_dx, Array1<float>& cell_dy,
                         Array2<int>& nbr_id, Array2<int>& nbr_side, Array1<int>& nbr_count,
                         Array1<int>& active) {
  const std::string file = rtrim(file_name);
  TextUnit unit;
  if (!input_file_problem(file).empty() || !unit.open(file)) {
    fatal_stop(Channel::Console,
               {" ERROR: Parent grid: ", file, "   not found.", "   Make sure path is assigned to parent grid."},
               kPressAnyKeyListed);
  }
  std::string title;
  unit.read_record(title);
  int n = 0;
  {
    float skip[3] = {};
    ListReader r(unit);
    r.read(skip[0]).read(skip[1]).read(skip[2]).read(n);
    if (!r.ok()) invalid_parent_grid(file, unit.position() + (r.status() == kReadEnd ? 1 : 0));
  }
  n = std::max(n, 0);
  // A count the file cannot hold must not size the arrays: the read would end in the file's end.
  if (14LL * n > unit.values_left()) invalid_parent_grid(file, unit.nrecords() + 1);
  npoints = n;
  for (auto* a : {&pt_x, &pt_y, &cell_dx, &cell_dy}) a->resize(n);
  nbr_count.resize(n);
  active.resize(n);
  nbr_id.resize(n, 6);
  nbr_side.resize(n, 6);
  nactive = 0;
  for (int i = 1; i <= n; ++i) {
    int id = 0, nb[8] = {};
    float depth = 0.0f;
    ListReader r(unit);
    r.read(id).read(pt_x(i)).read(pt_y(i)).read(cell_dx(i)).read(cell_dy(i));
    for (int& v : nb) r.read(v);
    r.read(depth);
    if (!r.ok()) invalid_parent_grid(file, unit.position() + (r.status() == kReadEnd ? 1 : 0));
    // "1e308" and "nan" read as numbers; an infinite centre or size would size the stencil
    // search's bins by an infinite extent.
    for (float v : {pt_x(i), pt_y(i), cell_dx(i), cell_dy(i), depth}) {
      if (!std::isfinite(v)) {
        invalid_parent_grid(file, unit.position(), "Cell " + std::to_string(i) + " has a value that is not a finite number");
      }
    }
    int c = 0;
    for (int k = 0; k < 8; ++k) {
      if (nb[k] == 0) continue;
      // Neighbour ids index the parent's cells in the stencil search.
      if (nb[k] < 0 || nb[k] > n) {
        invalid_parent_grid(file, unit.position(), "Neighbour id " + std::to_string(nb[k]) + " of cell " +
                                                       std::to_string(i) + " is outside 0.." + std::to_string(n));
      }
      if (c == 6) invalid_parent_grid(file, unit.position(), "Cell " + std::to_string(i) + " has more than six neighbours");
      ++c;
      nbr_id(i, c) = nb[k];
      nbr_side(i, c) = k / 2 + 1;
    }
    nbr_count(i) = c;
    active(i) = std::fabs(depth + 999.0f) > 1.0e-4f ? 1 : 0;
    nactive += active(i);
  }
}

}  // namespace tav
