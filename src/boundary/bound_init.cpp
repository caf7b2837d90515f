// BOUND_INIT: the boundary records of the cards become boundaries the flow model can use. Each
// step finishes every record of its kind before the next begins, in the system's order: the
// duplicated multiple water-level boundaries go first (so that they are never read), then the
// pairing of the single-line tidal cards and the values that wait for the start date, then flux,
// tidal, single, multiple and water-level-and-velocity boundaries, cross-shore strings, the
// parent simulations and the nested boundaries with their stencils, the strings of the
// tidal-database boundaries, the release of the parent grid arrays only the stencils used, and
// last the two lists that other modules walk: bndstr and the wall faces.
#include <string>
#include <utility>

#include "boundary/bound_setup.h"
#include "boundary/bound_setup_internal.h"
#include "boundary/boundary.h"
#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"

namespace tav {

namespace {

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

// Tidal-database boundaries: their strings, so that their faces are open in bndstr
// and among the walls, and their current values at zero, so that the forcing update and the
// boundary terms find one value per pair; the rest of their set-up belongs to the database step.
template <class Rec>
void read_strings() {
  each_record<Rec>([](Rec& b, int) {
    for (Array1<float>* a : {&b.wsestart, &b.wsebnd}) zeros(*a, b.nbcells);
    if constexpr (requires { b.wsecorr; }) zeros(b.wsecorr, b.nbcells);
    if constexpr (requires { b.ubnd; })
      for (Array1<float>* a : {&b.ustart, &b.ubnd, &b.vstart, &b.vbnd}) zeros(*a, b.nbcells);
  });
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

void BOUND_INIT() {
  remove_duplicate_multi_wse();
  check_tidal_pairing();
  settle_start_date_values();
  each_record<FLUX_BC>(flux_bc_setup);
  each_record<TIDAL_BC>(tidal_bc_setup);
  each_record<WSE_BC>(wse_bc_setup);
  each_record<MULTI_WSE_BC>(multi_wse_bc_setup);
  each_record<MULTI_WSEVEL_BC>(multi_wsevel_bc_setup);
  cross_shore_grid_check();
  each_record<CROSS_SHORE_BC>(cross_shore_bc_setup);
  parent_sim_setup();
  each_record<NEST_WSE_BC>(nest_wse_bc_setup);
  each_record<NEST_WSEVEL_BC>(nest_wsevel_bc_setup);
  read_strings<TIDAL_DB_WSE_BC>();
  read_strings<TIDAL_DB_WSEVEL_BC>();
  release_parent_grids();
  bound_string_list();
  bound_wall_faces();
}

}  // namespace tav
