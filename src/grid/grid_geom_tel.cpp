// Geometry of Cartesian and telescoping grids. Both are treated alike: a cell's faces are its
// slots, each with a direction (idirface) that decides the normal; on a telescoping step the
// large cell has two slots on one side. The reconstruction vector of a face runs from the cell
// centre to the foot of the perpendicular dropped from the neighbour's centre onto the face line,
// so its normal part is always half the cell's size and its tangential part is the sideways
// offset of the neighbour (nonzero only across a refinement step).
#include <cfloat>
#include <cmath>
#include <string>

#include "cards/code_table.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "grid/grid_internal.h"

namespace tav {

namespace {

// Opposite direction: the slot of a dummy cell that points back to its owner.
int opposite_dir(int d) {
  switch (d) {
    case 1: return 3;
    case 2: return 4;
    case 3: return 1;
    case 4: return 2;
    default: return 0;
  }
}

std::string face_problem(const char* what, int k, int f) {
  return std::string("ERROR: Problem in deriving ") + what + " at cell " + list_item(k) + ", face " + list_item(f);
}

void check_units() {
  if (grid.gridproj.hunits == 2) return;
  con("");
  fatal_stop(Channel::Both, {"ERROR: Input horizontal units must be meters"});
}

void cell_areas() {
  const int nd = grid.ncellsD;
  grid.areap.resize(nd);
  for (int c = 1; c <= nd; ++c) grid.areap(c) = grid.dx(c) * grid.dy(c);
  float sum = 0.0f;
  grid.areamin = FLT_MAX;
  grid.areamax = -FLT_MAX;
  for (int k = 1; k <= grid.ncells; ++k) {
    sum += grid.areap(k);
    grid.areamin = std::fmin(grid.areamin, grid.areap(k));
    grid.areamax = std::fmax(grid.areamax, grid.areap(k));
  }
  // A grid without active cells is stopped after its reader; keep the mean defined regardless.
  grid.areaavg = grid.ncells > 0 ? sum / static_cast<float>(grid.ncells) : 0.0f;
}

// The twin of face (k, f): the slot of the neighbour that points back. Of several matching
// slots the last is kept. Each cell writes only its own slots: the cells are worked side by side
// (here and below), and a face that fails stops the run at the first such cell by number.
int cell_twins(int k) {
  for (int f = 1; f <= grid.ncface(k); ++f) {
    const int n = grid.cell2cell(k, f);
    const int twin = n <= grid.ncells ? twin_slot(n, k) : opposite_dir(grid.idirface(k, f));
    if (twin == 0) return f;
    grid.llec2llec(k, f) = twin;
  }
  return 0;
}

void face_twins() {
  grid.llec2llec.resize(grid.ncellsD, grid.nmaxfaces);
  const int k = first_failing(1, grid.ncells, [](int c) { return cell_twins(c) != 0; });
  if (k != 0) fatal_stop(Channel::Both, {face_problem("llec2llec", k, cell_twins(k))}, "", false);
}

// A face is as long as the shorter of the two cells' sides along it.
int cell_face_lengths(int k) {
  for (int f = 1; f <= grid.ncface(k); ++f) {
    const int n = grid.cell2cell(k, f);
    const int d = grid.idirface(k, f);
    if (d == 1 || d == 3) {
      grid.ds(k, f) = std::fmin(grid.dx(k), grid.dx(n));
    } else if (d == 2 || d == 4) {
      grid.ds(k, f) = std::fmin(grid.dy(k), grid.dy(n));
    }
    if (grid.ds(k, f) < 1e-20f) return f;
  }
  return 0;
}

void face_lengths() {
  grid.ds.resize(grid.ncellsD, grid.nmaxfaces);
  const int k = first_failing(1, grid.ncells, [](int c) { return cell_face_lengths(c) != 0; });
  if (k != 0) fatal_stop(Channel::Both, {face_problem("ds", k, cell_face_lengths(k))}, "", false);
}

void centre_distances() {
  grid.dpn.resize(grid.ncellsD, grid.nmaxfaces);
  parallel_for(1, grid.ncells, [](int k) {
    for (int f = 1; f <= grid.ncface(k); ++f) {
      const int n = grid.cell2cell(k, f);
      const float ex = grid.x(k) - grid.x(n);
      const float ey = grid.y(k) - grid.y(n);
      grid.dpn(k, f) = std::sqrt(ex * ex + ey * ey);
    }
  });
}

// Regular cells border only neighbours of about their own size along the shared face; a size
// ratio strictly beyond 1.2 or 0.8 makes both cells joint. Dummy neighbours are never compared.
void regular_and_joint_cells() {
  Array1<int> joint(grid.ncellsD);
  for (int k = 1; k <= grid.ncells; ++k) {
    for (int f = 1; f <= grid.ncface(k); ++f) {
      const int n = grid.cell2cell(k, f);
      if (n > grid.ncells) continue;
      const int d = grid.idirface(k, f);
      const float ratio = (d == 2 || d == 4) ? grid.dy(k) / grid.dy(n) : grid.dx(k) / grid.dx(n);
      if (ratio > 1.2f || ratio < 0.8f) {
        joint(k) = 1;
        joint(n) = 1;
      }
    }
  }
  int njoint = 0;
  for (int k = 1; k <= grid.ncells; ++k) njoint += joint(k);
  grid.njointcells = njoint;
  grid.nregcells = grid.ncells - njoint;
  grid.regcells.resize(grid.nregcells);
  grid.jointcells.resize(grid.njointcells);
  int nreg = 0, nj = 0;
  for (int k = 1; k <= grid.ncells; ++k) {
    if (joint(k) != 0) {
      grid.jointcells(++nj) = k;
    } else {
      grid.regcells(++nreg) = k;
    }
  }
  if (nreg + nj != grid.ncells || nreg != grid.nregcells || nj != grid.njointcells) {
    fatal_stop(Channel::Both, {"ERROR: Problem when classify simple and joint cells"});
  }
}

// Each face gets one owner: the first of its two cells to visit it, that is the lower-numbered
// active cell, or the active cell on a face to a dummy cell.
void owned_faces() {
  const int nd = grid.ncellsD;
  grid.nfaceown.resize(nd);
  grid.nfaceownx.resize(nd);
  grid.nfaceowny.resize(nd);
  grid.kfaceown.resize(nd, grid.nmaxfaces);
  grid.kfaceownx.resize(nd, grid.nmaxfacesx);
  grid.kfaceowny.resize(nd, grid.nmaxfacesy);
  FaceArray<int> free(nd, grid.nmaxfaces);
  free.fill(1);
  for (int k = 1; k <= grid.ncells; ++k) {
    for (int f = 1; f <= grid.ncface(k); ++f) {
      if (free(k, f) != 1) continue;
      free(k, f) = 0;
      free(grid.cell2cell(k, f), grid.llec2llec(k, f)) = 0;
      grid.kfaceown(k, ++grid.nfaceown(k)) = f;
      const int d = grid.idirface(k, f);
      if (d == 2 || d == 4) {
        grid.kfaceownx(k, ++grid.nfaceownx(k)) = f;
      } else {
        grid.kfaceowny(k, ++grid.nfaceowny(k)) = f;
      }
    }
  }
}

// The face vectors of cell k; the first face that fails, negative for a face without a direction.
int cell_normals(int k) {
  for (int f = 1; f <= grid.ncface(k); ++f) {
    const int n = grid.cell2cell(k, f);
    switch (grid.idirface(k, f)) {
      case 1:
        grid.fnx(k, f) = 0.0f;
        grid.fny(k, f) = 1.0f;
        grid.dn(k, f) = std::fabs(grid.y(n) - grid.y(k));
        grid.rx(k, f) = grid.x(n) - grid.x(k);
        grid.ry(k, f) = 0.5f * grid.dy(k);
        break;
      case 2:
        grid.fnx(k, f) = 1.0f;
        grid.fny(k, f) = 0.0f;
        grid.dn(k, f) = std::fabs(grid.x(n) - grid.x(k));
        grid.rx(k, f) = 0.5f * grid.dx(k);
        grid.ry(k, f) = grid.y(n) - grid.y(k);
        break;
      case 3:
        grid.fnx(k, f) = 0.0f;
        grid.fny(k, f) = -1.0f;
        grid.dn(k, f) = std::fabs(grid.y(n) - grid.y(k));
        grid.rx(k, f) = grid.x(n) - grid.x(k);
        grid.ry(k, f) = -0.5f * grid.dy(k);
        break;
      case 4:
        grid.fnx(k, f) = -1.0f;
        grid.fny(k, f) = 0.0f;
        grid.dn(k, f) = std::fabs(grid.x(n) - grid.x(k));
        grid.rx(k, f) = -0.5f * grid.dx(k);
        grid.ry(k, f) = grid.y(n) - grid.y(k);
        break;
      default:
        return -f;
    }
    // Centres that do not lie apart across the face (a cell named as its own neighbour, a
    // record repeated) would make ds/dn infinite.
    if (!(grid.dn(k, f) > 0.0f)) return f;
  }
  return 0;
}

void normals_and_vectors() {
  const int nd = grid.ncellsD, nf = grid.nmaxfaces;
  for (FaceArray<float>* a : {&grid.fnx, &grid.fny, &grid.dn, &grid.rx, &grid.ry}) a->resize(nd, nf);
  const int k = first_failing(1, grid.ncells, [](int c) { return cell_normals(c) != 0; });
  if (k == 0) return;
  const int f = cell_normals(k);
  if (f < 0) fatal_stop(Channel::Both, {"ERROR: Problem calculating unit vectors for Cartesian grid"});
  fatal_stop(Channel::Both, {face_problem("dn", k, f)}, "", false);
}

// The normal part of the reconstruction vector is its component along the normal (not its
// length laid along the normal), so the tangential part is exactly the sideways offset.
void derived_products() {
  const int nd = grid.ncellsD, nf = grid.nmaxfaces;
  for (FaceArray<float>* a : {&grid.rnx, &grid.rny, &grid.rpx, &grid.rpy, &grid.dnx, &grid.dny,
                              &grid.dsx, &grid.dsy, &grid.dsxy})
    a->resize(nd, nf);
  parallel_for(1, grid.ncells, [](int k) {
    for (int f = 1; f <= grid.ncface(k); ++f) {
      const float fnx = grid.fnx(k, f), fny = grid.fny(k, f);
      grid.rnx(k, f) = fnx * std::fabs(grid.rx(k, f));
      grid.rny(k, f) = fny * std::fabs(grid.ry(k, f));
      grid.rpx(k, f) = grid.rx(k, f) - grid.rnx(k, f);
      grid.rpy(k, f) = grid.ry(k, f) - grid.rny(k, f);
      grid.dnx(k, f) = fnx * grid.dn(k, f);
      grid.dny(k, f) = fny * grid.dn(k, f);
      grid.dsx(k, f) = fnx * grid.ds(k, f);
      grid.dsy(k, f) = fny * grid.ds(k, f);
      grid.dsxy(k, f) = grid.ds(k, f) / grid.dn(k, f);
    }
  });
}

// Cell centres in the grid's projection. gridangle holds 360 minus the card's angle, so a
// positive card angle turns the grid clockwise from east.
void global_coordinates() {
  const float a = grid.gridangle * 0.017453292f;
  const float s = std::sin(a), c = std::cos(a);
  grid.xg.resize(grid.ncellsD);
  grid.yg.resize(grid.ncellsD);
  for (int k = 1; k <= grid.ncellsD; ++k) {
    grid.xg(k) = grid.xorigin + c * grid.x(k) - s * grid.y(k);
    grid.yg(k) = grid.yorigin + s * grid.x(k) + c * grid.y(k);
  }
}

void projection_descriptions() {
  const PROJECTION_REC& p = grid.gridproj;
  grid.hprojdesc = fixlen("\"" + table_word(grid.HDATUM_TABLE, p.hdatum) + ", " +
                              table_word(grid.HSYSTEM_TABLE, p.hsystem) + ", ZONE " +
                              fmt_I(p.hzone, 4) + ", " + table_word(grid.HUNITS_TABLE, p.hunits) +
                              "\"",
                          200);
  grid.vprojdesc = fixlen("\"" + table_word(grid.VDATUM_TABLE, p.vdatum) + ", " +
                              table_word(grid.VUNITS_TABLE, p.vunits) + "\"",
                          200);
}

}  // namespace

void GRID_GEOM_TEL() {
  check_units();
  cell_areas();
  face_twins();
  face_lengths();
  centre_distances();
  regular_and_joint_cells();
  owned_faces();
  normals_and_vectors();
  derived_products();
  global_coordinates();
  projection_descriptions();
  grid.dzbx.resize(grid.ncellsD);
  grid.dzby.resize(grid.ncellsD);
}

}  // namespace tav
