// BOUND_INIT: the boundary records of the cards become boundaries the flow model can use. Each
// step finishes every record of its kind before the next begins, in the system's order: the
// duplicated multiple water-level boundaries go first (so that they are never read), then the
// pairing of the single-line tidal cards and the values that wait for the start date, then flux,
// tidal, single, multiple and water-level-and-velocity boundaries, cross-shore strings, the
// strings of nested and tidal-database boundaries, and last the two lists that other modules
// walk: bndstr and the wall faces.
#include <string>
#include <utility>

#include "boundary/bound_setup.h"
#include "boundary/bound_setup_internal.h"
#include "boundary/boundary.h"
#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "services/calendar.h"
#include "services/run_records.h"

namespace tav {

namespace {

// The start's place in its year, formed after the cards so that the order of the cards does not
// matter, and from the whole date fields so that a start of 06:30 stays 06:30.
void set_tidal_start_hours() {
  const auto& d = flow_time.startdate;
  flow_time.t0 = static_cast<float>(hours_into_year(d[0], d[1], d[2], d[3], d[4], d[5]));
}

// Reads the string of every record of the kind and runs its set-up step.
template <class Rec, class Setup>
void each_record(Setup setup) {
  Array1<Rec>& list = bnd.*BcKindOf<Rec>::list;
  const int count = bnd.*BcKindOf<Rec>::count;
  for (int n = 1; n <= count; ++n) {
    BOUND_ID_LOAD(list(n));
    setup(list(n), n);
  }
}

// Nested and tidal-database boundaries: their strings, so that their faces are open in bndstr
// and among the walls; the rest of their set-up belongs to the nesting and database steps.
template <class Rec>
void read_strings() {
  each_record<Rec>([](Rec&, int) {});
}

}  // namespace

bool warn_without_pairs(int nbcells, const std::string& what, int n) {
  if (nbcells > 0) return false;
  DiagBlock log;
  both("WARNING: No cell faces on the string of " + what + " " + std::to_string(n));
  both("         The boundary forces nothing.");
  return true;
}

void require_points(int npoints, const std::string& what, int n, const std::string& file, const std::string& path) {
  if (npoints >= 1) return;
  fatal_stop(Channel::Both,
             {"ERROR: The series of " + what + " " + std::to_string(n) + " has no points", " File: " + rtrim(file),
              " Path: " + rtrim(path)},
             kPressAnyKeyListed);
}

void zeros(Array1<float>& a, int nbcells) {
  a.resize(nbcells);
  a.fill(0.0f);
}

void remove_duplicate_multi_wse() {
  for (int v = 1; v <= bnd.nmultiwsevel; ++v) {
    const std::string path = rtrim(bnd.multiwsevelbc(v).idpath);
    int kept = 0;
    for (int p = 1; p <= bnd.nmultiwse; ++p) {
      if (rtrim(bnd.multiwsebc(p).idpath) == path) continue;
      ++kept;
      if (kept != p) bnd.multiwsebc(kept) = std::move(bnd.multiwsebc(p));
    }
    bnd.nmultiwse = kept;
    bnd.multiwsebc.resize_keep(kept);
  }
}

void bound_string_list() {
  int total = 0;
  for_each_bc_kind(bnd, [&](int, const auto&, int count) { total += count; });
  bnd.nbndstr = total;
  bnd.bndstr.resize(total);
  int counter = 0;
  for_each_bc_kind(bnd, [&](int kind, const auto& list, int count) {
    for (int r = 1; r <= count; ++r) BOUND_STRING_ADD(counter, kind, list(r).nbcells, list(r).bcells, list(r).bfaces);
  });
}

void bound_wall_faces() {
  const GRID_DATA& g = grid;
  Array1<int> closed(g.ncellsD);
  closed.fill(1);
  for (int s = 1; s <= bnd.nbndstr; ++s) {
    const BND_STRING& str = bnd.bndstr(s);
    for (int i = 1; i <= str.nbcells; ++i) {
      const int c = str.bcells(i), f = str.bfaces(i);
      if (c < 1 || c > g.ncells || f < 1 || f > g.ncface(c)) continue;
      const int out = g.cell2cell(c, f);
      if (out >= 1 && out <= g.ncellsD) closed(out) = 0;
    }
  }
  auto is_wall = [&](int c, int k) {
    const int out = g.cell2cell(c, k);
    return out > g.ncells && closed(out) == 1;
  };
  int n = 0;
  for (int c = 1; c <= g.ncells; ++c)
    for (int k = 1; k <= g.ncface(c); ++k) n += is_wall(c, k) ? 1 : 0;
  bnd.nwallfaces = n;
  bnd.wallcell.resize(n);
  bnd.wallface.resize(n);
  n = 0;
  for (int c = 1; c <= g.ncells; ++c)
    for (int k = 1; k <= g.ncface(c); ++k)
      if (is_wall(c, k)) {
        ++n;
        bnd.wallcell(n) = c;
        bnd.wallface(n) = k;
      }
}

void BOUND_INIT() {
  remove_duplicate_multi_wse();
  check_tidal_pairing();
  settle_start_date_values();
  set_tidal_start_hours();
  each_record<FLUX_BC>(flux_bc_setup);
  each_record<TIDAL_BC>(tidal_bc_setup);
  each_record<WSE_BC>(wse_bc_setup);
  each_record<MULTI_WSE_BC>(multi_wse_bc_setup);
  each_record<MULTI_WSEVEL_BC>(multi_wsevel_bc_setup);
  cross_shore_grid_check();
  each_record<CROSS_SHORE_BC>(cross_shore_bc_setup);
  read_strings<NEST_WSE_BC>();
  read_strings<NEST_WSEVEL_BC>();
  read_strings<TIDAL_DB_WSE_BC>();
  read_strings<TIDAL_DB_WSEVEL_BC>();
  bound_string_list();
  bound_wall_faces();
}

}  // namespace tav
