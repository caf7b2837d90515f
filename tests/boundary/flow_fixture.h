// Shared set-up of the tests of the boundaries in the flow step: the flow state of a grid at rest
// with every cell wet, the fields of the other modules that the boundary terms read (friction,
// wind, waves, quasi-3D) in a flow-only run without wind, and boundary records of any kind over
// pairs given by hand, their per-cell arrays at zero.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "boundary/boundary.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "met/wind_data.h"
#include "processes/processes.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"
#include "support/boundaries.h"
#include "support/console.h"
#include "support/grids.h"

namespace tav::testing_boundary {

using namespace support;

constexpr int N = 1, E = 2, S = 3, W = 4;  // Cartesian slots are the compass directions

// Cell (i, j) of the Cartesian basin as it stands (I fastest).
inline int cell(int i, int j) { return (j - 1) * grid.ni + i; }
// The outside cell of a pair.
inline int outside(int c, int k) { return grid.cell2cell(c, k); }

// The pairs of row j (columns i0..i1) or column i (rows j0..j1) through slot k.
inline Pairs row(int j, int i0, int i1, int k) {
  Pairs p;
  for (int i = i0; i <= i1; ++i) p.emplace_back(cell(i, j), k);
  return p;
}
inline Pairs column(int i, int j0, int j1, int k) {
  Pairs p;
  for (int j = j0; j <= j1; ++j) p.emplace_back(cell(i, j), k);
  return p;
}

// The flow state on the grid as it stands: every cell wet with total depth `depth` (faces too),
// at rest at level 0, eddy viscosity 0, the gradient tables; friction with drag 0.0025, Manning's
// n 0.025 and roughness length 0.001 m; no wind, waves or quasi-3D; run mode flow only; no
// boundary records.
inline void flow_on_grid(float depth) {
  hydro = HYDRO_PARAMS{};
  numerics_state();
  FLOW_STATE& f = flow;
  for (Array1<float>* a : {&f.fc, &f.us, &f.vs}) {
    a->resize(grid.ncellsD);
    a->fill(0.0f);
  }
  f.h.fill(depth);
  f.hk.fill(depth);
  fric = FRIC_PARAMS{};
  fricarr = FRIC_ARRAYS{};
  for (Array1<float>* a : {&fricarr.cmann, &fricarr.cfrict, &fricarr.z0b, &fricarr.fricsink, &fricarr.uelwc})
    a->resize(grid.ncellsD);
  fricarr.cmann.fill(0.025f);
  fricarr.cfrict.fill(0.0025f);
  fricarr.z0b.fill(0.001f);
  wind = WIND_DATA{};
  wavefields = WAVE_FORCING_FIELDS{};
  q3d = Q3D_DATA{};
  run_control = RUN_CONTROL{};
  run_control.runmode = RUN_FLOW_ONLY;
  flow_time = FLOW_TIME{};
  bnd = BC_RECORDS{};
}

// A mesh of n x n squares of size h cut into triangles, its interior nodes moved at random by up
// to 0.3 h, the whole turned by `degrees` about the origin: every edge face is oblique unless the
// angle is a multiple of 90.
inline void turned_tri_mesh(int n, float h, float degrees) {
  MeshNodes nodes = jittered_nodes(n, h, 0.3f, 11);
  const double a = degrees * 0.017453292519943295;
  for (auto& [x, y] : nodes) {
    const double xx = x, yy = y;
    x = static_cast<float>(xx * std::cos(a) - yy * std::sin(a));
    y = static_cast<float>(xx * std::sin(a) + yy * std::cos(a));
  }
  make_mesh(nodes, block_triangles(n));
}

// The edge faces of a mesh whose outward normal points along (nx, ny) within `tol`.
inline Pairs edge_faces_towards(float nx, float ny, float tol = 1e-3f) {
  Pairs p;
  for (const auto& [c, k] : edge_faces())
    if (std::fabs(grid.fnx(c, k) - nx) < tol && std::fabs(grid.fny(c, k) - ny) < tol) p.emplace_back(c, k);
  return p;
}

// The flow state of turned_tri_mesh(n, h, degrees) at `depth` and the faces of its west edge (the
// edge whose outward normal is the grid's -x turned by `degrees`), n of them.
inline Pairs turned_mesh_west_edge(int n, float h, float degrees, float depth) {
  turned_tri_mesh(n, h, degrees);
  flow_on_grid(depth);
  const float a = degrees * 0.017453292f;
  const Pairs west = edge_faces_towards(-std::cos(a), -std::sin(a));
  EXPECT_EQ(west.size(), static_cast<size_t>(n));
  return west;
}

}  // namespace tav::testing_boundary
