// BOUND_BLOCK: one BOUNDARY_BEGIN .. BOUNDARY_END block into one boundary record.
#include <string>

#include "boundary/bound_blocks.h"
#include "cards/card_readers.h"
#include "cards/cards.h"
#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "services/run_records.h"
#include "tide/parent_files.h"

namespace tav {

namespace {

// The series of a boundary whose block names no file lives with its cells: the ID file, and
// the specification as the path unless the block gave a path of its own.
void default_to_cells(const BoundBlockValues& w, std::string& file, std::string& path) {
  if (!is_blank(file)) return;
  file = w.idfile;
  if (is_blank(path)) path = w.idpath;
}

template <class Rec>
Rec& new_record(void (*add)(), const BoundBlockValues& w) {
  add();
  Rec& r = (bnd.*BcKindOf<Rec>::list)(bnd.*BcKindOf<Rec>::count);
  r.bndid = w.bndid;
  r.idtype = w.idtype;
  r.idfile = w.idfile;
  r.idpath = w.idpath;
  return r;
}

void add_flux(const BoundBlockValues& w) {
  FLUX_BC& r = new_record<FLUX_BC>(FLUX_BC_ADD, w);
  r.qsource = w.qsource;
  if (w.qsource == 1) {
    r.qconst = w.qconst;
  } else {
    r.datafile = w.qfile;
    r.datapath = w.qpath;
    default_to_cells(w, r.datafile, r.datapath);
  }
  r.inflowdir = w.inflowdir;
  r.conveyance = w.conveyance;
  r.qunits = w.qunits;
  r.tintorder = w.qorder;
  r.smoothwidth = w.smoothwidth;
  r.smoothiter = w.smoothiter;
}

void add_tidal(const BoundBlockValues& w) {
  TIDAL_BC& r = new_record<TIDAL_BC>(TIDAL_BC_ADD, w);
  r.incangle = w.incangle;
  r.wseoffset = w.wseoffset;
  r.wsegradx = w.wsegradx;
  r.wsegrady = w.wsegrady;
  r.windwave = w.windwave;
  r.ncon = w.ncon;
  if (w.ncon <= 0) return;
  r.tidal = w.tidal;
  r.tamp = w.tamp;
  r.tphase = w.tphase;
  r.tspeed = w.tspeed;
  // Harmonic constituents carry no names or nodal corrections: their lists stay neutral.
  r.tnodal.resize(w.ncon);
  r.tnodal.fill(1.0f);
  r.teqarg.resize(w.ncon);
  r.teqarg.fill(0.0f);
  r.tname.resize(w.ncon);
  if (w.tidal) {
    r.tnodal = w.tnodal;
    r.teqarg = w.teqarg;
    r.tname = w.tname;
  }
}

void add_wse(const BoundBlockValues& w) {
  WSE_BC& r = new_record<WSE_BC>(WSE_BC_ADD, w);
  r.wseconst = w.wseconst;
  r.wseoffset = w.wseoffset;
  r.wsegradx = w.wsegradx;
  r.wsegrady = w.wsegrady;
  r.datafile = w.wsefile;
  r.datapath = w.wsepath;
  r.tintorder = w.wseorder;
  r.smoothwidth = w.smoothwidth;
  r.smoothiter = w.smoothiter;
  r.windwave = w.windwave;
}

void add_multi_wse(const BoundBlockValues& w) {
  MULTI_WSE_BC& r = new_record<MULTI_WSE_BC>(MULTI_WSE_BC_ADD, w);
  r.datafile = w.wsefile;
  r.datapath = w.wsepath;
  default_to_cells(w, r.datafile, r.datapath);
  r.tintorder = w.wseorder;
  r.wseoffset = w.wseoffset;
  r.smoothwidth = w.smoothwidth;
  r.smoothiter = w.smoothiter;
}

void add_multi_wsevel(const BoundBlockValues& w) {
  MULTI_WSEVEL_BC& r = new_record<MULTI_WSEVEL_BC>(MULTI_WSEVEL_BC_ADD, w);
  r.wsefile = w.wsefile;
  r.wsepath = w.wsepath;
  default_to_cells(w, r.wsefile, r.wsepath);
  r.velfile = w.velfile;
  r.velpath = w.velpath;
  default_to_cells(w, r.velfile, r.velpath);
  r.tintorder = w.wseorder;
  r.wseoffset = w.wseoffset;
  r.smoothwidth = w.smoothwidth;
  r.smoothiter = w.smoothiter;
}

void add_nest_wse(const BoundBlockValues& w, int parent) {
  NEST_WSE_BC& r = new_record<NEST_WSE_BC>(NEST_WSE_BC_ADD, w);
  r.wseoffset = w.wseoffset;
  r.tintorder = w.wseorder;
  r.wseout = w.wseout;
  r.parent = parent;
}

void add_nest_wsevel(const BoundBlockValues& w, int parent) {
  NEST_WSEVEL_BC& r = new_record<NEST_WSEVEL_BC>(NEST_WSEVEL_BC_ADD, w);
  r.wseoffset = w.wseoffset;
  r.tintorder = w.wseorder;
  r.veltintorder = w.velorder;
  r.wseout = w.wseout;
  r.velout = w.velout;
  r.parent = parent;
}

template <class Rec>
Rec& add_tidal_db(void (*add)(), const BoundBlockValues& w) {
  Rec& r = new_record<Rec>(add, w);
  r.wseoffset = w.wseoffset;
  r.ncon = w.ndbcon;
  if (w.ndbcon > 0) r.conname = w.dbconname;
  r.dbname = w.dbname;
  r.dbpath = w.dbpath;
  r.dbproj = w.dbproj;
  r.dbsmoothiter = w.dbsmoothiter;
  r.dbsmoothwidth = w.dbsmoothwidth;
  r.wseout = w.wseout;
  r.windwave = w.windwave;
  return r;
}

// A parent sub-block may stand only where the kind is still open or already nested.
void check_parent_kind(int kind) {
  if (kind == 0 || kind == kNestWseBC || kind == kNestWseVelBC) return;
  fatal_stop(Channel::Both,
             {"ERROR: Founding conflicing boundary specifications",
              " Parent block specification conflicts with the boundary type"},
             kPressAnyKeyListed);
}

}  // namespace

BoundBlockValues bound_block_defaults() {
  BoundBlockValues w;
  PROJ_DEFAULT(w.parent.proj);
  PROJ_DEFAULT(w.dbproj);
  return w;
}

void BOUND_BLOCK() {
  BoundBlockValues w = bound_block_defaults();
  read_block(fortran_unit(kCardUnit), {"BOUNDARY_END"}, 60, [&](const std::string& k) {
    if (keyword_is(k, {"NAME"})) {
      card_word(w.name, 100);
    } else if (keyword_is(k, {"CELLSTRING", "NODESTRING"})) {
      CARD_BOUNDARY_ID(run_files.flowdir, w.idfile, w.idpath, w.bndid);
      w.idtype = keyword_is(k, {"CELLSTRING"}) ? 1 : 2;
    } else if (keyword_is(k, {"FLUX_BEGIN", "FLUX_BOUNDARY_BEGIN"})) {
      BOUND_FLUX_BLOCK(w);
      w.kind = kFluxBC;
      w.hasflux = true;
    } else if (keyword_is(k, {"WSE_BEGIN", "WSE_BOUNDARY_BEGIN", "WSE_FORCING_BEGIN"})) {
      BOUND_WSE_BLOCK(w);
      w.haswse = true;
    } else if (keyword_is(k, {"VEL_BEGIN"})) {
      BOUND_VEL_BLOCK(w);
      w.hasvel = true;
    } else if (keyword_is(k, {"TIDAL_CONSTITUENTS_BEGIN", "TIDAL_BEGIN"})) {
      BOUND_TIDAL_BLOCK(w);
      w.tidal = true;
    } else if (keyword_is(k, {"HARMONIC_CONSTITUENTS_BEGIN", "HARMONIC_BEGIN"})) {
      BOUND_HARMONIC_BLOCK(w);
      w.tidal = false;
    } else if (keyword_is(k, {"PARENT_BEGIN", "PARENT_SIMULATION_BEGIN"})) {
      check_parent_kind(w.kind);
      if (w.kind == 0) w.kind = kNestWseBC;
      BOUND_PARENT_BLOCK(w);
      w.hasparent = true;
    } else if (keyword_is(k, {"TIDAL_DATABASE_BEGIN", "DATABASE_BEGIN"})) {
      BOUND_TDB_BLOCK(w);
      w.hasdb = true;
    } else if (keyword_is(k, {"FLUX_UNITS"})) {
      // Outside its flux block (after its end, or past its line limit) the unit would be passed
      // over, and the discharge taken per cell: off by the cell count, or 35 for cubic feet.
      std::string units;
      card_word(units, kCardTextLen);
      fatal_stop(Channel::Both, {"ERROR: Card FLUX_UNITS " + rtrim(units) + " stands outside a flux block",
                                 "  Units of a discharge go inside FLUX_BEGIN ... FLUX_END (at most 10 lines)."});
    }
    // SALINITY_BLOCK and every other keyword: passed over.
  });

  if (w.hasparent) w.kind = w.hasvel ? kNestWseVelBC : kNestWseBC;
  if (w.hasdb) w.kind = w.hasvel ? kTidalDbWseVelBC : kTidalDbWseBC;

  if (is_blank(w.idfile)) {
    fatal_stop(Channel::Both, {" ERROR: Missing Boundary ID file"}, kPressAnyKeyListed, false);
  }
  if (w.hasflux && (w.haswse || w.hasvel)) {
    fatal_stop(Channel::Both,
               {"ERROR: Invalid boundary specification", "  Cannot specify both flux and wse/vel conditions",
                "  at the same boundary"},
               kPressAnyKey);
  }
  // A nested level or velocity is read from a parent's solution: without a parent block there is
  // none to read.
  if ((w.kind == kNestWseBC || w.kind == kNestWseVelBC) && !w.hasparent) {
    const std::string which = is_blank(w.name) ? rtrim(w.idfile) + " " + rtrim(w.idpath) : rtrim(w.name);
    fatal_stop(Channel::Both,
               {"ERROR: Nested boundary " + rtrim(which) + " has no parent simulation",
                "  A boundary forced by a parent needs a PARENT_BEGIN block."});
  }
  if (w.hasparent && !w.haswse) both("WARNING: WSE block not specified for nested BC");
  if (w.hasdb && !w.haswse) both("WARNING: WSE block not specified for tidal database BC");

  int parent = 0;
  if (w.hasparent) {
    // Parents are shared by grid file, so every block's names are completed before they are
    // compared (the first block's too: its blank control file would later be taken for an
    // ADCIRC run's).
    PARENT_FILE_NAMES(w.parent.grid_file, w.parent.ctl_file);
    w.parent.tintorder = w.wseorder;
    w.parent.velocity = w.kind == kNestWseVelBC;
    w.parent.veltintorder = w.velorder;
    parent = settle_nest_parent(w.parent);
  }

  switch (w.kind) {
    case kFluxBC: add_flux(w); break;
    case kTidalBC: add_tidal(w); break;
    case kWseBC: add_wse(w); break;
    case kMultiWseBC: add_multi_wse(w); break;
    case kMultiWseVelBC: add_multi_wsevel(w); break;
    case kNestWseBC: add_nest_wse(w, parent); break;
    case kNestWseVelBC: add_nest_wsevel(w, parent); break;
    case kTidalDbWseBC: add_tidal_db<TIDAL_DB_WSE_BC>(TIDAL_DB_WSE_BC_ADD, w); break;
    case kTidalDbWseVelBC: add_tidal_db<TIDAL_DB_WSEVEL_BC>(TIDAL_DB_WSEVEL_BC_ADD, w).velout = w.velout; break;
    default: break;  // cross-shore exists only as a single-line card; no kind, no record
  }
}

}  // namespace tav
