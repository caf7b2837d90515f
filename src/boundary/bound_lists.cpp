// The two lists every later step walks: the boundary strings of all kinds in code order, and the
// closed (wall) faces, i.e. every face of an active cell towards a dummy cell that no boundary
// string opens. Also the zero-gradient copy into the dummy cells of the open boundaries, and the
// face fluxes of the boundaries whose outside cells hold the velocity.
#include "boundary/boundary.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "processes/processes.h"

namespace tav {

void bound_string_list() {
  BC_RECORDS& b = bnd;
  int n = 0;
  for_each_bc_kind(b, [&](int, auto&, int count) { n += count; });
  b.nbndstr = n;
  b.bndstr = Array1<BND_STRING>(n);
  int counter = 0;
  for_each_bc_kind(b, [&](int kind, auto& list, int count) {
    for (int r = 1; r <= count; ++r) BOUND_STRING_ADD(counter, kind, list(r).nbcells, list(r).bcells, list(r).bfaces);
  });
}

void bound_wall_faces() {
  const GRID_DATA& g = grid;
  BC_RECORDS& b = bnd;
  Array1<int> closed(g.ncellsD);
  closed.fill(1);
  for (int s = 1; s <= b.nbndstr; ++s) {
    const BND_STRING& e = b.bndstr(s);
    for (int j = 1; j <= e.nbcells; ++j) closed(g.cell2cell(e.bcells(j), e.bfaces(j))) = 0;
  }
  auto is_wall = [&](int c, int k) {
    const int nb = g.cell2cell(c, k);
    return nb > g.ncells && closed(nb) == 1;
  };
  int n = 0;
  for (int c = 1; c <= g.ncells; ++c)
    for (int k = 1; k <= g.ncface(c); ++k) n += is_wall(c, k) ? 1 : 0;
  b.nwallfaces = n;
  b.wallcell = Array1<int>(n);
  b.wallface = Array1<int>(n);
  int w = 0;
  for (int c = 1; c <= g.ncells; ++c) {
    for (int k = 1; k <= g.ncface(c); ++k) {
      if (!is_wall(c, k)) continue;
      ++w;
      b.wallcell(w) = c;
      b.wallface(w) = k;
    }
  }
}

void BOUND_ZEROGRAD(Array1<float>& phi) {
  const BC_RECORDS& b = bnd;
  for (int s = 1; s <= b.nbndstr; ++s) {
    const BND_STRING& e = b.bndstr(s);
    for (int j = 1; j <= e.nbcells; ++j) phi(grid.cell2cell(e.bcells(j), e.bfaces(j))) = phi(e.bcells(j));
  }
}

bool bound_flux_faces_idle() {
  return bnd.nflux == 0 && bnd.ncrossshore == 0 && tidegates.ntidegates == 0 && weirs.nweirs == 0 &&
         culverts.nculverts == 0;
}

// The flux through the faces of flux and cross-shore boundaries: the dummy cell behind each face
// holds the boundary velocity, carried by the face depth of a wet boundary cell.
void BOUND_FLUX_FACES() {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  auto faces = [&](const BoundaryHead& r) {
    for (int j = 1; j <= r.nbcells; ++j) {
      const int c = r.bcells(j), k = r.bfaces(j);
      const int o = g.cell2cell(c, k);
      f.flux(c, k) = static_cast<float>(f.iwet(c)) * g.ds(c, k) * f.hk(c, k) *
                     (g.fnx(c, k) * f.u(o) + g.fny(c, k) * f.v(o));
      f.flux(o, g.llec2llec(c, k)) = -f.flux(c, k);
    }
  };
  for (int r = 1; r <= bnd.nflux; ++r) faces(bnd.fluxbc(r));
  for (int r = 1; r <= bnd.ncrossshore; ++r) {
    const CROSS_SHORE_BC& b = bnd.crossshorebc(r);
    // A face that water leaves through carries its cell's present velocity: the copy the momentum
    // terms made is a pass old here, and an outflow that lags the cells behind it keeps the outer
    // iterations from settling.
    for (int j = 1; j <= b.nbcells; ++j) {
      const int c = b.bcells(j);
      if (f.iwet(c) == 0 || !cross_shore_outflow(b, j)) continue;
      const int o = g.cell2cell(c, b.bfaces(j));
      f.u(o) = depth_scaled_copy(c, o, f.u(c));
      f.v(o) = depth_scaled_copy(c, o, f.v(c));
    }
    faces(b);
  }
  STRUCT_FLUX();
}

}  // namespace tav
