// Small grids for the numerics tests: Cartesian grids with given column widths and row heights,
// telescoping grids (through the telescoping reader, with a generator for a refined block), and
// triangle/quadrilateral meshes through the mesh connectivity and geometry.
#pragma once

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../bench/bench_grids.h"
#include "boundary/boundary.h"
#include "core/console.h"
#include "core/stop.h"
#include "core/text_input.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "numerics/numerics.h"
#include "mesh_builders.h"

namespace tav::testing_num {

// Cartesian grid: column widths w (west to east), row heights h (south to north), active cells
// numbered with I fastest, one mirror-placed dummy cell behind every edge face.
inline void make_cart(const std::vector<float>& w, const std::vector<float>& h) {
  bench::cart_cells(w, h, 4);
  GRID_GEOM_TEL();
}

inline void make_uniform_cart(int ni, int nj, float h) {
  make_cart(std::vector<float>(static_cast<size_t>(ni), h), std::vector<float>(static_cast<size_t>(nj), h));
}

// Telescoping grid from the text of a .tel file, through the reader and the geometry.
inline void make_tel(const std::string& text) {
  grid = GRID_DATA{};
  GRID_DEFAULT();
  grid.igridtype = 1;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string dir = ::testing::TempDir() + "/num_" + info->test_suite_name() + "_" + info->name();
  std::filesystem::create_directories(dir);
  grid.telfile = dir + "/grid.tel";
  std::ofstream(grid.telfile) << text;
  READ_GRID_TEL();
  GRID_GEOM_TEL();
}

// The .tel text of an n x n block of cells of size h whose cells with column and row in
// [r0, r1] (1-based) are each split into four cells of size h/2: a 2:1 step on every side of
// the refined block.
inline std::string refined_tel_text(int n, float h, int r0, int r1) {
  const int m = 2 * n;  // quarter-cell resolution
  std::vector<int> owner(static_cast<size_t>(m * m), 0);
  struct Cell {
    float x, y, d;
  };
  std::vector<Cell> cells;
  auto at = [&](int a, int b) -> int& { return owner[static_cast<size_t>((b - 1) * m + (a - 1))]; };
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) {
      const bool refine = i >= r0 && i <= r1 && j >= r0 && j <= r1;
      if (!refine) {
        cells.push_back({(static_cast<float>(i) - 0.5f) * h, (static_cast<float>(j) - 0.5f) * h, h});
        const int idc = static_cast<int>(cells.size());
        for (int b = 2 * j - 1; b <= 2 * j; ++b)
          for (int a = 2 * i - 1; a <= 2 * i; ++a) at(a, b) = idc;
      } else {
        for (int b = 2 * j - 1; b <= 2 * j; ++b) {
          for (int a = 2 * i - 1; a <= 2 * i; ++a) {
            cells.push_back({(static_cast<float>(a) - 0.5f) * 0.5f * h, (static_cast<float>(b) - 0.5f) * 0.5f * h, 0.5f * h});
            at(a, b) = static_cast<int>(cells.size());
          }
        }
      }
    }
  }
  // Neighbours of a side, walked in the file's order (N: west to east, E: north to south,
  // S: east to west, W: south to north); one neighbour fills the first slot only.
  auto side = [&](int a0, int b0, int a1, int b1, int da, int db, int out_a, int out_b, int self) {
    std::vector<int> ids;
    for (int a = a0, b = b0;; a += da, b += db) {
      const int aa = a + out_a, bb = b + out_b;
      const int nb = (aa >= 1 && aa <= m && bb >= 1 && bb <= m) ? at(aa, bb) : 0;
      if (nb != 0 && nb != self && (ids.empty() || ids.back() != nb)) ids.push_back(nb);
      if (a == a1 && b == b1) break;
    }
    if (ids.empty()) ids.push_back(0);
    if (ids.size() == 1) ids.push_back(0);
    return std::make_pair(ids[0], ids[1]);
  };
  std::ostringstream os;
  os << "generated\n0 0 0 " << cells.size() << "\n";
  for (size_t c = 0; c < cells.size(); ++c) {
    const Cell& e = cells[c];
    const int self = static_cast<int>(c) + 1;
    const int q = e.d < h ? 1 : 2;  // quarter cells across the cell
    const int a0 = static_cast<int>(std::lround(e.x / (0.5f * h) - 0.5f * static_cast<float>(q) + 1.0f));
    const int b0 = static_cast<int>(std::lround(e.y / (0.5f * h) - 0.5f * static_cast<float>(q) + 1.0f));
    const int a1 = a0 + q - 1, b1 = b0 + q - 1;
    const auto nn = side(a0, b1, a1, b1, 1, 0, 0, 1, self);
    const auto ee = side(a1, b1, a1, b0, 0, -1, 1, 0, self);
    const auto ss = side(a1, b0, a0, b0, -1, 0, 0, -1, self);
    const auto ww = side(a0, b0, a0, b1, 0, 1, -1, 0, self);
    os << self << " " << e.x << " " << e.y << " " << e.d << " " << e.d << " " << nn.first << " " << nn.second << " "
       << ee.first << " " << ee.second << " " << ss.first << " " << ss.second << " " << ww.first << " " << ww.second
       << " 1.0\n";
  }
  return os.str();
}

// The nodes of an n x n block of squares of size h, the interior ones shifted by jitter * h times
// (sin(a i + b j), cos(c i + d j)).
inline MeshNodes patterned_nodes(int n, float h, float jitter, float a, float b, float c, float d) {
  MeshNodes nodes;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      float x = static_cast<float>(i) * h, y = static_cast<float>(j) * h;
      if (i > 0 && i < n && j > 0 && j < n) {
        x += jitter * h * std::sin(a * static_cast<float>(i) + b * static_cast<float>(j));
        y += jitter * h * std::cos(c * static_cast<float>(i) + d * static_cast<float>(j));
      }
      nodes.push_back({x, y});
    }
  }
  return nodes;
}

// A structured triangle mesh of n x n squares of size h, each cut along a diagonal whose
// direction alternates, with the interior nodes shifted by a fixed pattern so that faces are
// skewed.
inline void make_tri_mesh(int n, float h, float jitter) {
  make_mesh(patterned_nodes(n, h, jitter, 1.7f, 2.3f, 2.9f, -1.1f), block_triangles(n));
}

// Skewed quadrilaterals: an n x n block whose interior nodes are shifted.
inline void make_quad_mesh(int n, float h, float jitter) {
  make_mesh(patterned_nodes(n, h, jitter, 1.3f, 0.7f, 0.9f, 2.1f), block_quads(n));
}

// Flow state sized to the grid, every cell wet; then the face weights and gradient tables. Two
// threads, as a run with NUM_THREADS 2 has them: the loops run in parallel without the cost of
// all cores on these small grids.
inline void init_numerics(int method = 2, int limiter = 0) {
  omp_set_num_threads(2);
  flow = FLOW_STATE{};
  HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
  flow.iwet.fill(1);
  hydro = HYDRO_PARAMS{};
  gradcoef = GRADCOEF{};
  intp = INTP_DATA{};
  der = DER_SETTINGS{};
  der.dermethod = method;
  der.slopelimiter = limiter;
  INTP_INIT();
  DER_INIT();
}

// A field sampled at every cell centre, dummy cells included.
inline Array1<float> sample(const std::function<float(float, float)>& f) {
  Array1<float> a(grid.ncellsD);
  for (int i = 1; i <= grid.ncellsD; ++i) a(i) = f(grid.x(i), grid.y(i));
  return a;
}

// True when no face of cell c leads to a dummy cell or a closed boundary.
inline bool interior(int c) {
  for (int k = 1; k <= grid.ncface(c); ++k) {
    const int n = grid.cell2cell(c, k);
    if (n <= 0 || n > grid.ncells) return false;
  }
  return true;
}

// The flow grid as a parent grid of the point builders: neighbour table, side codes and face
// counts as (cell, slot) tables.
struct ParentTables {
  Array2<int> nb, side;
  Array1<int> nf;
};
inline ParentTables parent_tables() {
  ParentTables t;
  t.nb.resize(grid.ncellsD, grid.nmaxfaces);
  t.side.resize(grid.ncellsD, grid.nmaxfaces);
  t.nf.resize(grid.ncellsD);
  for (int c = 1; c <= grid.ncellsD; ++c) {
    t.nf(c) = grid.ncface(c);
    for (int k = 1; k <= grid.nmaxfaces; ++k) {
      t.nb(c, k) = grid.cell2cell(c, k);
      t.side(c, k) = grid.idirface.empty() ? 0 : grid.idirface(c, k);
    }
  }
  return t;
}

// A wave grid: column widths dxw, row heights dyw, origin and angle; centres xw, yw in its axes.
struct WaveGrid {
  int ni = 0, nj = 0;
  float x0 = 0.0f, y0 = 0.0f, angle = 0.0f;
  Array1<float> dxw, dyw, xw, yw;
  WaveGrid(int ni_, int nj_, float dx, float dy, float x0_, float y0_, float angle_)
      : ni(ni_), nj(nj_), x0(x0_), y0(y0_), angle(angle_), dxw(ni_), dyw(nj_), xw(ni_), yw(nj_) {
    dxw.fill(dx);
    dyw.fill(dy);
    for (int i = 1; i <= ni; ++i) xw(i) = i == 1 ? 0.5f * dxw(1) : xw(i - 1) + 0.5f * (dxw(i - 1) + dxw(i));
    for (int j = 1; j <= nj; ++j) yw(j) = j == 1 ? 0.5f * dyw(1) : yw(j - 1) + 0.5f * (dyw(j - 1) + dyw(j));
  }
  // World position of wave point (i, j), in double.
  void at(int i, int j, double& X, double& Y) const {
    const double a = 0.017453292 * angle;
    X = x0 + xw(i) * std::cos(a) - yw(j) * std::sin(a);
    Y = y0 + xw(i) * std::sin(a) + yw(j) * std::cos(a);
  }
};

// The grid's smallest active cell area, which the mesh geometry keeps in areamin.
inline void set_areamin() {
  grid.areamin = 1e30f;
  for (int c = 1; c <= grid.ncells; ++c) grid.areamin = std::min(grid.areamin, grid.areap(c));
}

// Captures the console for a test and resets it afterwards.
class ConsoleCapture {
 public:
  ConsoleCapture() : previous_(console_current()) {
    console_attach(Console{&out_, &in_, false});
    diag_reset();
  }
  // The console that was attached before comes back, so that later output never reaches a stream
  // that no longer exists.
  ~ConsoleCapture() {
    diag_reset();
    console_attach(previous_);
  }
  std::string text() const { return out_.str(); }
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    std::istringstream is(out_.str());
    for (std::string l; std::getline(is, l);) v.push_back(l);
    return v;
  }

 private:
  Console previous_;
  std::ostringstream out_;
  std::istringstream in_;
};

}  // namespace tav::testing_num
