// The parent simulations of nested boundaries and the stencils from their points to the boundary
// cells.
//
// A parent of this model keeps its cell centres in its own frame and projection: the stencil
// builder turns points into that frame with the parent's origin and angle, so the boundary
// points are converted into the parent's projection (copies; xbnd, ybnd stay in the grid's) and
// handed over. An ADCIRC parent's nodes are converted into the grid's projection instead, as the
// mesh builder takes points and nodes in one system.
#include <cmath>
#include <string>

#include "boundary/bound_setup.h"
#include "boundary/bound_setup_internal.h"
#include "boundary/boundary.h"
#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "numerics/intp_points.h"
#include "projection/proj_convert.h"
#include "services/paths.h"
#include "services/run_records.h"
#include "tide/adcirc_mesh.h"
#include "tide/parent_files.h"

namespace tav {

namespace {

constexpr int kLocalDatum = 2, kLocalSystem = 22;
constexpr float kNestFadeDistance = 1.0e6f;

bool unset(double v) { return std::abs(v + 999.0) < 1.0e-4; }

bool is_local(const PROJECTION_REC& p) { return p.hdatum == kLocalDatum || p.hsystem == kLocalSystem; }

// Two local projections in one system and unit need no conversion (and PROJ_CONVERT takes none).
bool same_local_frame(const PROJECTION_REC& a, const PROJECTION_REC& b) {
  return is_local(a) && is_local(b) && a.hsystem == b.hsystem && a.hunits == b.hunits;
}

void flow_run_parent(PARENT_REC& p) {
  p.parent_type = 1;
  double start = -999.0;
  READ_PARENT_CONTROL(p.ctl_file, start, p.grid_file, p.proj, p.celltypes_path, p.x_origin, p.y_origin, p.angle,
                      p.telescoping, p.wse_file, p.wse_path, &p.vel_file, &p.vel_path);
  if (!p.telescoping) {
    fatal_stop(Channel::Console, {"ERROR: Cannot read grid from *.h5 file without OLVA libraries"}, "", false);
  }
  p.grid_type = 6;
  p.nmaxnbr = 6;
  READ_PARENT_TELGRID(p.grid_file, p.nactive, p.npoints, p.pt_x, p.pt_y, p.cell_dx, p.cell_dy, p.nbr_id,
                      p.nbr_side, p.nbr_count, p.active);
  p.time_scale = 1.0f;
  if (unset(p.start_jday)) p.start_jday = start;
  if (unset(p.start_jday) && unset(p.time_offset)) {
    fatal_stop(Channel::Console, {"ERROR: Parent start time required for parent control file:", rtrim(p.ctl_file)});
  }
  if (unset(p.time_offset)) p.time_offset = parent_offset_hours(p.start_jday, flow_time.startjday);
}

void adcirc_parent(PARENT_REC& p) {
  p.parent_type = 2;
  p.grid_type = 3;
  p.nmaxnbr = 3;
  {
    ADCIRC_MESH mesh;
    READ_ADCIRC_GRID(p.grid_file, mesh);  // the depths go with the mesh: nothing uses them
    p.npoints = mesh.np;
    p.nelems = mesh.ne;
    p.pt_x = std::move(mesh.x);
    p.pt_y = std::move(mesh.y);
    p.elem_nodes = std::move(mesh.elnodes);
  }
  if (is_local(p.proj)) {
    con("WARNING: No horizontal projection defined for ADCIRC grid");
    con("   Assuming Geographic, NAD83, Degrees");
    p.proj.hdatum = 1;   // NAD83
    p.proj.hsystem = 0;  // GEOGRAPHIC
    p.proj.hunits = 4;   // DEGREES
    p.proj.vdatum = 9;   // LOCAL
    p.proj.vunits = 2;   // METERS
    p.proj.voffset = 0.0f;
  }
  PROJ_CONVERT(p.proj, grid.gridproj, p.npoints, p.pt_x, p.pt_y);
  p.time_scale = 1.0f / 3600.0f;
  // Without a start its record times would be seconds / 3600 - 999 hours, and the run would read
  // the whole file before stopping on a misleading time stamp.
  if (unset(p.time_offset)) {
    fatal_stop(Channel::Console, {"ERROR: Parent start time required for ADCIRC parent", rtrim(p.grid_file)});
  }
}

void zero(Array1<float>& a, int n) {
  a.resize(n);
  a.fill(0.0f);
}
void zero(Array2<float>& a, int n1, int n2) {
  a.resize(n1, n2);
  a.fill(0.0f);
}

// The stencils of the points (xp, yp) (the grid's projection) from the parent's points:
// src (npts, npinterp + 1) with the count in column 1, wgt (npts, npinterp).
void parent_stencils(const PARENT_REC& p, int npts, const Array1<float>& xp, const Array1<float>& yp,
                     Array2<int>& src, Array2<float>& wgt) {
  if (p.parent_type == 2) {
    src.resize(npts, 4);
    wgt.resize(npts, 3);
    INTPCOEF_TRI2PTS(p.nelems, p.npoints, p.pt_x, p.pt_y, p.elem_nodes, npts, xp, yp, kNestFadeDistance, src, wgt);
    return;
  }
  src.resize(npts, 5);
  wgt.resize(npts, 4);
  Array1<float> x = xp, y = yp;
  if (!same_local_frame(grid.gridproj, p.proj)) PROJ_CONVERT(grid.gridproj, p.proj, npts, x, y);
  // The builder searches cells 1..nactive, "active first"; a parent file need not be in that
  // order, so the cells are renumbered active first (neighbours with them) and the sources
  // mapped back to file numbers, which index the parent's solution values.
  const int n = p.npoints;
  Array1<int> order(n), pos(n);
  int m = 0;
  for (int pass = 1; pass >= 0; --pass)
    for (int c = 1; c <= n; ++c)
      if (p.active(c) == pass) {
        order(++m) = c;
        pos(c) = m;
      }
  Array1<float> cx(n), cy(n), dx(n), dy(n);
  Array1<int> nf(n);
  Array2<int> nb(n, p.nmaxnbr), side(n, p.nmaxnbr);
  for (int k = 1; k <= n; ++k) {
    const int c = order(k);
    cx(k) = p.pt_x(c);
    cy(k) = p.pt_y(c);
    dx(k) = p.cell_dx(c);
    dy(k) = p.cell_dy(c);
    nf(k) = p.nbr_count(c);
    for (int s = 1; s <= p.nmaxnbr; ++s) {
      nb(k, s) = p.nbr_id(c, s) > 0 ? pos(p.nbr_id(c, s)) : 0;
      side(k, s) = p.nbr_side(c, s);
    }
  }
  INTPCOEF_CELL2PTS(p.nactive, n, p.nmaxnbr, p.x_origin, p.y_origin, p.angle, cx, cy, dx, dy, nb, side, nf, npts, x,
                    y, kNestFadeDistance, src, wgt);
  for (int j = 1; j <= npts; ++j)
    for (int s = 2; s <= 5; ++s)
      if (src(j, s) > 0) src(j, s) = order(src(j, s));
}

template <typename Rec>
void nest_common(Rec& b) {
  const PARENT_REC& p = bnd.parentrec(b.parent);
  const Array1<float>& cx = projected_x();
  const Array1<float>& cy = projected_y();
  b.xbnd.resize(b.nbcells);
  b.ybnd.resize(b.nbcells);
  for (int j = 1; j <= b.nbcells; ++j) {
    b.xbnd(j) = cx(b.bcells(j));
    b.ybnd(j) = cy(b.bcells(j));
  }
  zero(b.tcoef, b.tintorder + 1);
  zero(b.wsestart, b.nbcells);
  zero(b.wsebnd, b.nbcells);
  zero(b.wsewin, b.nbcells, b.tintorder + 1);
  zero(b.wsewintime, b.tintorder + 1);
  b.wsefilled = false;
  b.npinterp = p.parent_type == 1 ? 4 : 3;
  parent_stencils(p, b.nbcells, b.xbnd, b.ybnd, b.intpidx, b.intpwts);
}

}  // namespace

void parent_sim_setup() {
  for (int i = 1; i <= bnd.nparent; ++i) {
    PARENT_REC& p = bnd.parentrec(i);
    std::string ext;
    PATH_EXT(p.ctl_file, ext, 10);
    if (ext.rfind("tavcards", 0) == 0) {
      flow_run_parent(p);
    } else {
      adcirc_parent(p);
    }
    zero(p.wse_times, p.wse_order + 1);
    zero(p.wse_values, p.npoints, p.wse_order + 1);
    if (p.has_velocity) {
      zero(p.vel_times, p.vel_order + 1);
      zero(p.u_values, p.npoints, p.vel_order + 1);
      zero(p.v_values, p.npoints, p.vel_order + 1);
    }
  }
}

void nest_wse_bc_setup(NEST_WSE_BC& b, int) { nest_common(b); }

void nest_wsevel_bc_setup(NEST_WSEVEL_BC& b, int) {
  nest_common(b);
  zero(b.veltcoef, b.veltintorder + 1);
  for (Array1<float>* a : {&b.ustart, &b.ubnd, &b.vstart, &b.vbnd}) zero(*a, b.nbcells);
  zero(b.uwin, b.nbcells, b.veltintorder + 1);
  zero(b.vwin, b.nbcells, b.veltintorder + 1);
  zero(b.velwintime, b.veltintorder + 1);
  b.velfilled = false;
}

void release_parent_grids() {
  for (int i = 1; i <= bnd.nparent; ++i) {
    PARENT_REC& p = bnd.parentrec(i);
    if (p.parent_type == 1) {
      p.nbr_id = Array2<int>{};
      p.nbr_side = Array2<int>{};
      p.nbr_count = Array1<int>{};
      p.cell_dx = Array1<float>{};
      p.cell_dy = Array1<float>{};
    } else if (p.parent_type == 2) {
      p.elem_nodes = Array2<int>{};
    }
  }
}

}  // namespace tav
