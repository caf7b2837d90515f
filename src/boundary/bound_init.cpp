// BOUND_INIT: the boundary records of the cards become boundaries the flow model can use. Each
// step finishes every record of its kind before the next begins, in the system's order: the
// duplicated multiple water-level boundaries go first (so that they are never read), then the
// pairing of the single-line tidal cards and the values that wait for the start date, then flux,
// tidal, single, multiple and water-level-and-velocity boundaries, cross-shore strings, the
// parent simulations and the nested boundaries with their stencils, the tidal-database
// boundaries with their constituent tables, the release of the parent grid arrays only the stencils used, and
// last the two lists that other modules walk: bndstr and the wall faces.
#include <string>
#include <utility>

#include "boundary/bound_setup.h"
#include "boundary/bound_setup_internal.h"
#include "boundary/boundary.h"
#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "tide/tdb_boundary.h"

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

// Tidal-database boundaries: the cell centres in the grid's projection, the current values at
// zero, and the constituent tables from the database (which sees converted copies of the
// centres). A velocity boundary is refused on a database that holds no velocities.
template <class Rec>
void tdb_bc_setup(Rec& b, int) {
  b.xbnd.resize(b.nbcells);
  b.ybnd.resize(b.nbcells);
  for (int j = 1; j <= b.nbcells; ++j) {
    b.xbnd(j) = projected_x()(b.bcells(j));
    b.ybnd(j) = projected_y()(b.bcells(j));
  }
  for (Array1<float>* a : {&b.wsestart, &b.wsecorr, &b.wsebnd}) zeros(*a, b.nbcells);
  if (b.ncon == 0) b.conname.resize(0);
  TdbBoundaryArgs args{b.dbname,   b.dbpath,   b.dbproj,   b.nbcells,  b.xbnd,     b.ybnd,   b.dbsmoothiter,
                       b.dbsmoothwidth, b.ncon, b.conname, b.ntdbcon, b.tdbname, b.tdbspeed, b.tdbnodal,
                       b.tdbeqarg, b.tdbamp, b.tdbphase};
  if constexpr (requires { b.ubnd; }) {
    for (Array1<float>* a : {&b.ustart, &b.ubnd, &b.vstart, &b.vbnd}) zeros(*a, b.nbcells);
    if (same_prefix(b.dbname, "LEPROVOST", 9) || same_prefix(b.dbname, "FES", 3))
      fatal_stop(Channel::Console,
                 {"", "ERROR: Invalid Boundary Specified", "  Cannot use the LEPROVOST, FES952 or FES2004 tidal databases",
                  "  These databases do not contain velocities.", "  Either change the boundary condition or select",
                  "  a the tidal database which contains current velocities", "  such as EC2001 or ENPAC2003", ""},
                 "    Press any key to continue.");
    TDB_VELOCITY vel;
    args.vel = &vel;
    args.dbangle = &b.dbangle;
    TDB_BOUNDARY_INIT(args);
    b.tdbuamp = std::move(vel.uamp);
    b.tdbuphase = std::move(vel.upha);
    b.tdbvamp = std::move(vel.vamp);
    b.tdbvphase = std::move(vel.vpha);
  } else {
    TDB_BOUNDARY_INIT(args);
  }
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
  each_record<TIDAL_DB_WSE_BC>(tdb_bc_setup<TIDAL_DB_WSE_BC>);
  each_record<TIDAL_DB_WSEVEL_BC>(tdb_bc_setup<TIDAL_DB_WSEVEL_BC>);
  release_parent_grids();
  bound_string_list();
  bound_wall_faces();
}

}  // namespace tav
