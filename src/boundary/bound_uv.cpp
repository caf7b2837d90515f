// The open boundaries, dry cells and walls in the u and v systems, once per outer iteration
// between the momentum assembly and the u, v solves.
//
// At a boundary face (cell c, slot k, outside cell nb) the face's neighbour term becomes a known
// value: with the upwinded coefficient a = D + max(0, -F) (D = visk hk dsxy the diffusive
// conductance, F the face's outward flux), imposing u(nb) adds a u(nb) to su and -a to the sink,
// and acoef(c, k) becomes 0. The outside velocity comes from the boundary kind:
//   flux        the velocity the flux distribution put there (both components, always);
//   water level the normal part from the face's flux velocity un = F / (ds hk), the tangential
//               part the depth-scaled copy of the cell's (whose source is left out, so its
//               equation gets the sink a alone);
//   damped      on a north/south or east/west face that does not flow out, the normal velocity
//               that balances forcing, Coriolis, pressure gradient and mixing against bottom
//               friction plus the velocity damping;
//   velocity    the given ub, vb where the face flows in; where it flows out (or not at all)
//               the depth-scaled copy without any term (zero gradient).
// The string loops run on this thread (a corner cell takes the terms of all its faces); the
// wet/dry step is one static parallel loop; the cross-shore strings act on spu, spv after it.
#include <cmath>
#include <vector>

#include "boundary/boundary.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "numerics/advection.h"
#include "numerics/der_lib.h"
#include "processes/processes.h"

namespace tav {

namespace {

// A face is taken as facing north or south (east or west) when its normal is within about
// 0.8 degrees of the axis.
constexpr float kAxisFace = 0.9999f;
// Walls are tested a little more loosely.
constexpr float kAxisWall = 0.999f;

// One boundary face: its cell, slot and outside cell, the upwinded coefficient and the flux.
struct BoundaryFace {
  int c, k, nb;
  float a, F;
};

BoundaryFace boundary_face(const Array1<int>& bcells, const Array1<int>& bfaces, int i) {
  const int c = bcells(i), k = bfaces(i);
  const FLOW_STATE& f = flow;
  const float d = f.visk(c, k) * f.hk(c, k) * grid.dsxy(c, k);
  const float F = f.flux(c, k);
  return {c, k, grid.cell2cell(c, k), ACOEF_UPWIND(d, F), F};
}

// The normal velocity through the face.
float flux_velocity(const BoundaryFace& e) { return e.F / (grid.ds(e.c, e.k) * flow.hk(e.c, e.k)); }

enum class Facing { NorthSouth, EastWest, Oblique };

Facing facing(int c, int k) {
  if (std::fabs(grid.fny(c, k)) > kAxisFace) return Facing::NorthSouth;
  if (std::fabs(grid.fnx(c, k)) > kAxisFace) return Facing::EastWest;
  return Facing::Oblique;
}

// The normal velocity of an inflowing (or still) face of a single water-level string with
// damping delta: the local momentum balance with the boundary velocity as unknown,
//   v = [F_y + (-f u - dp/dy - vis d2v/dx2) h] / (cd |U| + delta) + vs   (north/south face),
//   u = [F_x + ( f v - dp/dx - vis d2u/dy2) h] / (cd |U| + delta) + us   (east/west face).
float damped_velocity(int c, bool north_south, float delta) {
  const FLOW_STATE& f = flow;
  float d2 = 0.0f;
  const float fric_delta = fricarr.cfrict(c) * f.uv(c) + delta;
  if (north_south) {
    DERX_CELL(c, f.dvx, d2);
    return (FLOW_FORCE_Y(c) + (-f.fc(c) * f.u(c) - f.dpy(c) - f.vis(c) * d2) * f.h(c)) / fric_delta + f.vs(c);
  }
  DERY_CELL(c, f.dux, d2);
  return (FLOW_FORCE_X(c) + (f.fc(c) * f.v(c) - f.dpx(c) - f.vis(c) * d2) * f.h(c)) / fric_delta + f.us(c);
}

// A water-level string; with damping delta >= 1e-6 the normal velocity of north/south and
// east/west faces that do not flow out is the damped balance instead of the flux velocity.
void water_level_string(int n, const Array1<int>& bcells, const Array1<int>& bfaces, bool damped) {
  FLOW_STATE& f = flow;
  LINSYS_COEFS& ls = linsys;
  const float delta = bnd.veldamping;
  const bool damping = damped && delta >= 1e-6f;
  for (int i = 1; i <= n; ++i) {
    const BoundaryFace e = boundary_face(bcells, bfaces, i);
    const int c = e.c, nb = e.nb;
    const float un = flux_velocity(e);
    switch (facing(c, e.k)) {
      case Facing::NorthSouth:
        f.v(nb) = damping && e.F <= 0.0f ? damped_velocity(c, true, delta) : grid.fny(c, e.k) * un;
        f.u(nb) = depth_scaled_copy(c, nb, f.u(c));
        ls.sv(c) += e.a * f.v(nb);
        break;
      case Facing::EastWest:
        f.u(nb) = damping && e.F <= 0.0f ? damped_velocity(c, false, delta) : grid.fnx(c, e.k) * un;
        f.v(nb) = depth_scaled_copy(c, nb, f.v(c));
        ls.su(c) += e.a * f.u(nb);
        break;
      case Facing::Oblique:
        f.u(nb) = grid.fnx(c, e.k) * un;
        f.v(nb) = grid.fny(c, e.k) * un;
        ls.su(c) += e.a * f.u(nb);
        ls.sv(c) += e.a * f.v(nb);
        break;
    }
    ls.sp(c) -= e.a;
    ls.acoef(c, e.k) = 0.0f;
  }
}

// Dry cells are pinned to zero velocity; a wet cell's u and v sinks start from the common sink
// and take the wall friction of every face towards a dry neighbour, by the log law over the
// distance to the wall: along x for a north/south wall, along y for an east/west one, the
// tangential speed on both components for an oblique one.
void wet_dry_and_walls_cell(int c) {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  LINSYS_COEFS& ls = linsys;
  if (f.iwet(c) != 1) {
    f.u(c) = 0.0f;
    f.v(c) = 0.0f;
    ls.su(c) = 0.0f;
    ls.sv(c) = 0.0f;
    ls.sp(c) = -1.0f;
    ls.spu(c) = -1.0f;
    ls.spv(c) = -1.0f;
    return;
  }
  ls.spu(c) = ls.sp(c);
  ls.spv(c) = ls.sp(c);
  if (!fric.wallfric) return;
  const float zfac = fric.wallfricfac;
  for (int k = 1; k <= g.ncface(c); ++k) {
    const int nb = g.cell2cell(c, k);
    if (nb == 0 || f.iwet(nb) != 0) continue;
    const float z = zfac * fricarr.z0b(c);
    const float area = g.ds(c, k) * f.hk(c, k);
    const float fnx = g.fnx(c, k), fny = g.fny(c, k);
    if (std::fabs(fny) > kAxisWall) {
      ls.spu(c) -= DRAGCOEF_LOGLAW(std::fabs(g.ry(c, k)), z) * std::fabs(f.u(c)) * area;
    } else if (std::fabs(fnx) > kAxisWall) {
      ls.spv(c) -= DRAGCOEF_LOGLAW(std::fabs(g.rx(c, k)), z) * std::fabs(f.v(c)) * area;
    } else {
      const float cd = DRAGCOEF_LOGLAW(std::sqrt(g.rx(c, k) * g.rx(c, k) + g.ry(c, k) * g.ry(c, k)), z);
      const float un = fnx * f.u(c) + fny * f.v(c);
      const float tx = f.u(c) - fnx * un, ty = f.v(c) - fny * un;
      const float ut = std::sqrt(tx * tx + ty * ty);
      ls.spu(c) -= cd * ut * area;
      ls.spv(c) -= cd * ut * area;
    }
  }
}

// Cross-shore faces let the longshore current in where it flows in, and copy the cell's velocity
// where it flows out (no gradient along the coast). Dry cells are left as the wet/dry step made
// them.
void cross_shore_strings() {
  FLOW_STATE& f = flow;
  LINSYS_COEFS& ls = linsys;
  for (int r = 1; r <= bnd.ncrossshore; ++r) {
    const CROSS_SHORE_BC& b = bnd.crossshorebc(r);
    for (int i = 1; i <= b.nbcells; ++i) {
      const BoundaryFace e = boundary_face(b.bcells, b.bfaces, i);
      const int c = e.c, nb = e.nb;
      if (f.iwet(c) == 0) continue;
      const int dir = grid.idirface(c, e.k);
      const bool east_west = dir == 2 || dir == 4;
      if (cross_shore_outflow(b, i)) {
        f.u(nb) = depth_scaled_copy(c, nb, f.u(c));
        f.v(nb) = depth_scaled_copy(c, nb, f.v(c));
      } else if (east_west) {
        f.u(nb) = b.xsu(i);
        f.v(nb) = depth_scaled_copy(c, nb, f.v(c));
        ls.su(c) += e.a * f.u(nb);
        ls.spu(c) -= e.a;
      } else {
        f.v(nb) = b.xsv(i);
        f.u(nb) = depth_scaled_copy(c, nb, f.u(c));
        ls.sv(c) += e.a * f.v(nb);
        ls.spv(c) -= e.a;
      }
      ls.acoef(c, e.k) = 0.0f;
    }
  }
}

}  // namespace

void BOUND_UV_FLUX(int n, const Array1<int>& bcells, const Array1<int>& bfaces) {
  const FLOW_STATE& f = flow;
  LINSYS_COEFS& ls = linsys;
  for (int i = 1; i <= n; ++i) {
    const BoundaryFace e = boundary_face(bcells, bfaces, i);
    ls.su(e.c) += e.a * f.u(e.nb);
    ls.sv(e.c) += e.a * f.v(e.nb);
    ls.sp(e.c) -= e.a;
    ls.acoef(e.c, e.k) = 0.0f;
  }
}

void BOUND_UV_WSE(int n, const Array1<int>& bcells, const Array1<int>& bfaces) {
  water_level_string(n, bcells, bfaces, false);
}

void BOUND_UV_WSE_DAMPED(int n, const Array1<int>& bcells, const Array1<int>& bfaces) {
  water_level_string(n, bcells, bfaces, true);
}

void BOUND_UV_WSEVEL(int n, const Array1<int>& bcells, const Array1<int>& bfaces, const Array1<float>& ub,
                     const Array1<float>& vb) {
  FLOW_STATE& f = flow;
  LINSYS_COEFS& ls = linsys;
  for (int i = 1; i <= n; ++i) {
    const BoundaryFace e = boundary_face(bcells, bfaces, i);
    const int c = e.c, nb = e.nb;
    if (e.F < 0.0f) {
      const float wet = static_cast<float>(f.iwet(c));
      f.u(nb) = wet * ub(i);
      f.v(nb) = wet * vb(i);
      ls.su(c) += e.a * f.u(nb);
      ls.sv(c) += e.a * f.v(nb);
      ls.sp(c) -= e.a;
    } else {
      f.u(nb) = depth_scaled_copy(c, nb, f.u(c));
      f.v(nb) = depth_scaled_copy(c, nb, f.v(c));
    }
    ls.acoef(c, e.k) = 0.0f;
  }
}

namespace {

// The string cells of the kinds whose terms come before the wet/dry step: marked, and listed once
// each. A call clears only the marks it listed before, not a mark for every cell.
std::vector<unsigned char> string_cell_marks;
std::vector<int> string_cells;

// f(cell) for every cell of those strings (a corner cell once per face).
template <class F>
void each_string_cell(F f) {
  const auto cells = [&f](const auto& s) {
    for (int j = 1; j <= s.nbcells; ++j) f(s.bcells(j));
  };
  for_each_record<FLUX_BC>(cells);
  for_each_record<TIDAL_BC>(cells);
  for_each_record<WSE_BC>(cells);
  for_each_record<MULTI_WSE_BC>(cells);
  for_each_record<MULTI_WSEVEL_BC>(cells);
  for_each_record<NEST_WSE_BC>(cells);
  for_each_record<NEST_WSEVEL_BC>(cells);
  for_each_record<TIDAL_DB_WSE_BC>(cells);
  for_each_record<TIDAL_DB_WSEVEL_BC>(cells);
}

}  // namespace

const std::vector<unsigned char>& bound_uv_string_cells() {
  std::vector<unsigned char>& m = string_cell_marks;
  const int n = grid.ncells;
  if (m.size() != static_cast<size_t>(n) + 1) {
    m.assign(static_cast<size_t>(n) + 1, 0);
  } else {
    for (const int c : string_cells) m[static_cast<size_t>(c)] = 0;
  }
  string_cells.clear();
  each_string_cell([&m, n](int c) {
    if (c < 1 || c > n || m[static_cast<size_t>(c)] != 0) return;
    m[static_cast<size_t>(c)] = 1;
    string_cells.push_back(c);
  });
  return m;
}

void bound_uv_cell(int c) { wet_dry_and_walls_cell(c); }

void BOUND_UV(bool other_cells_done) {
  // Kinds in the order of their codes, the cross-shore strings after the wet/dry step.
  auto level = [](const auto& s) { BOUND_UV_WSE(s.nbcells, s.bcells, s.bfaces); };
  auto velocity = [](const auto& s) { BOUND_UV_WSEVEL(s.nbcells, s.bcells, s.bfaces, s.ubnd, s.vbnd); };
  for_each_record<FLUX_BC>([](const FLUX_BC& s) { BOUND_UV_FLUX(s.nbcells, s.bcells, s.bfaces); });
  for_each_record<TIDAL_BC>(level);
  for_each_record<WSE_BC>([](const WSE_BC& s) { BOUND_UV_WSE_DAMPED(s.nbcells, s.bcells, s.bfaces); });
  for_each_record<MULTI_WSE_BC>(level);
  for_each_record<MULTI_WSEVEL_BC>(velocity);
  for_each_record<NEST_WSE_BC>(level);
  for_each_record<NEST_WSEVEL_BC>(velocity);
  for_each_record<TIDAL_DB_WSE_BC>(level);
  for_each_record<TIDAL_DB_WSEVEL_BC>(velocity);
  if (other_cells_done) {
    for (const int c : string_cells) wet_dry_and_walls_cell(c);
  } else {
    const int n = grid.ncells;
#pragma omp parallel
    for (const int c : share_of(1, n)) wet_dry_and_walls_cell(c);
  }
  CROSS_SHORE_CURRENT();
  cross_shore_strings();
  STRUCT_COEF_UV();
}

}  // namespace tav
