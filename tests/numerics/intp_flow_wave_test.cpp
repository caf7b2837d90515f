// Flow-to-wave and wave-to-flow interpolation coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/fortran_format.h"
#include "numerics_fixture.h"

namespace tav {
namespace {

using namespace testing_num;

struct FlowToWave {
  Array3<int> cell;
  Array3<float> wgt;
};

// One boundary string per side of a Cartesian grid's active cells, from its dummy cells.
Array1<BND_STRING> edge_strings() {
  std::vector<std::vector<int>> sides(5);
  for (int c = 1; c <= grid.ncells; ++c)
    for (int k = 1; k <= grid.ncface(c); ++k)
      if (grid.cell2cell(c, k) > grid.ncells) sides[static_cast<size_t>(grid.idirface(c, k))].push_back(c);
  Array1<BND_STRING> b(4);
  for (int s = 1; s <= 4; ++s) {
    b(s).bckind = 3;
    b(s).nbcells = static_cast<int>(sides[static_cast<size_t>(s)].size());
    b(s).bcells.resize(b(s).nbcells);
    b(s).bfaces.resize(b(s).nbcells);
    for (int m = 1; m <= b(s).nbcells; ++m) {
      b(s).bcells(m) = sides[static_cast<size_t>(s)][static_cast<size_t>(m - 1)];
      b(s).bfaces(m) = s;
    }
  }
  return b;
}

FlowToWave flow2wave(const WaveGrid& w, float af, float D, const Array1<BND_STRING>& strings,
                     IntpSearch search = IntpSearch::indexed) {
  FlowToWave r;
  r.cell.resize(1, w.ni, 1, w.nj, 0, grid.nmaxcellnode);
  r.wgt.resize(1, w.ni, 1, w.nj, 1, grid.nmaxcellnode);
  INTPCOEF_FLOW2WAVE(grid.ncells, grid.ncellsD, grid.nmaxfaces, 100.0f, 50.0f, af, grid.x, grid.y, grid.dx, grid.dy,
                     grid.cell2cell, grid.idirface, grid.ncface, w.ni, w.nj, w.x0, w.y0, w.angle, w.xw, w.yw, D,
                     strings.size(), strings, r.cell, r.wgt, search);
  return r;
}

FlowToWave flow2wave_poly(const WaveGrid& w, float D, IntpSearch search = IntpSearch::indexed) {
  FlowToWave r;
  r.cell.resize(1, w.ni, 1, w.nj, 0, grid.nmaxcellnode);
  r.wgt.resize(1, w.ni, 1, w.nj, 1, grid.nmaxcellnode);
  INTPCOEF_FLOW2WAVE_POLY(grid.ncells, grid.ncellsD, grid.nmaxfaces, grid.x, grid.y, grid.ncface, grid.cell2cell,
                          grid.nnodes, grid.nmaxcellnode, grid.nncell, grid.node2cell, w.ni, w.nj, w.x0, w.y0,
                          w.angle, w.xw, w.yw, D, r.cell, r.wgt, search);
  return r;
}

// A wave grid's point (i, j) in the flow grid's frame (origin (100, 50), angle af).
void flow_frame(const WaveGrid& w, int i, int j, float af, double& xl, double& yl) {
  double X, Y;
  w.at(i, j, X, Y);
  const double a = 0.017453292 * af, dX = X - 100.0, dY = Y - 50.0;
  xl = dX * std::cos(a) + dY * std::sin(a);
  yl = -dX * std::sin(a) + dY * std::cos(a);
}

TEST(FlowToWave, QuarterPointBilinearWeightsAndCoincidence) {
  make_uniform_cart(4, 4, 10.0f);
  const Array1<BND_STRING> b = edge_strings();
  // Wave cells of 7.5 x 5 m: point (1, 1) at (117.5, 70), flow (17.5, 20), 2.5 m east and 5 m
  // north of cell 6; point (2, 2) at (125, 75), flow (25, 25), cell 11's centre.
  WaveGrid w(2, 2, 7.5f, 5.0f, 113.75f, 67.5f, 0.0f);
  const FlowToWave r = flow2wave(w, 0.0f, 100.0f, b);
  EXPECT_EQ(r.cell(1, 1, 0), 4);
  const int src[4] = {6, 7, 11, 10};
  const float wt[4] = {0.375f, 0.125f, 0.125f, 0.375f};
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(r.cell(1, 1, k), src[k - 1]);
    EXPECT_FLOAT_EQ(r.wgt(1, 1, k), wt[k - 1]);
  }
  // (2, 2) at flow (25, 25): cell 11's centre alone.
  EXPECT_EQ(r.cell(2, 2, 0), 1);
  EXPECT_EQ(r.cell(2, 2, 1), 11);
  EXPECT_EQ(r.wgt(2, 2, 1), 1.0f);
}

TEST(FlowToWave, ProgressLinesEveryTenThousandPointsAndAtTheEnd) {
  make_uniform_cart(3, 3, 10.0f);
  const Array1<BND_STRING> b = edge_strings();
  WaveGrid w(200, 120, 0.25f, 0.25f, 100.0f, 50.0f, 0.0f);
  ConsoleCapture cap;
  flow2wave(w, 0.0f, 10.0f, b);
  const std::vector<std::string> expect = {"  Percent complete:  41.67", "  Percent complete:  83.33",
                                           "  Percent complete: 100.00"};
  EXPECT_EQ(cap.lines(), expect);
}

TEST(FlowToWave, OutsideTheGridFadesFromTheNearestBoundaryCell) {
  make_uniform_cart(3, 2, 10.0f);  // centres x 5, 15, 25; y 5, 15
  const Array1<BND_STRING> b = edge_strings();
  // Points west of the grid at flow (-45, 5), 50 m from cell 1, and (-45, 10), equally far from
  // cells 1 and 4: cell 4 is in the north string, which comes first, cell 1 only in later ones.
  WaveGrid w(1, 2, 1.0f, 5.0f, 100.0f - 45.5f, 52.5f, 0.0f);
  const FlowToWave r = flow2wave(w, 0.0f, 100.0f, b);
  EXPECT_EQ(r.cell(1, 1, 0), 1);
  EXPECT_EQ(r.cell(1, 1, 1), 1);
  EXPECT_NEAR(r.wgt(1, 1, 1), 0.5f, 1e-6f);  // 50 m of 100
  EXPECT_EQ(r.cell(1, 2, 1), 4);             // a tie: the earlier string
  for (int k = 2; k <= 4; ++k) EXPECT_EQ(r.wgt(1, 1, k), 0.0f);
  EXPECT_EQ(flow2wave(w, 0.0f, 50.0f, b).wgt(1, 1, 1), 0.0f);
  // Without boundary strings a point outside keeps a valid cell with weight 0.
  const FlowToWave none = flow2wave(w, 0.0f, 1e20f, Array1<BND_STRING>());
  EXPECT_EQ(none.cell(1, 1, 0), 1);
  EXPECT_EQ(none.cell(1, 1, 1), 1);
  EXPECT_EQ(none.wgt(1, 1, 1), 0.0f);
}

// Applies the stencils to linear and bilinear fields of the flow frame.
void expect_reproduces(const FlowToWave& r, const WaveGrid& w, float af, bool rect, int min3, int min4) {
  auto lin = [](double x, double y) { return 3.0 + 0.7 * x - 1.3 * y; };
  auto bil = [](double x, double y) { return 3.0 + 0.7 * x - 1.3 * y + 0.011 * x * y; };
  int n3 = 0, n4 = 0;
  for (int i = 1; i <= w.ni; ++i) {
    for (int j = 1; j <= w.nj; ++j) {
      const int n = r.cell(i, j, 0);
      ASSERT_GE(n, 1);
      for (int k = 1; k <= n; ++k) ASSERT_TRUE(r.cell(i, j, k) >= 1 && r.cell(i, j, k) <= grid.ncellsD);
      if (n == 1) continue;
      double xl, yl;
      if (rect) flow_frame(w, i, j, af, xl, yl);
      else w.at(i, j, xl, yl);
      double ws = 0.0, fl = 0.0, fb = 0.0;
      for (int k = 1; k <= n; ++k) {
        const int c = r.cell(i, j, k);
        ws += r.wgt(i, j, k);
        fl += r.wgt(i, j, k) * lin(grid.x(c), grid.y(c));
        fb += r.wgt(i, j, k) * bil(grid.x(c), grid.y(c));
      }
      EXPECT_NEAR(ws, 1.0, 1e-5);
      if (n == 3) {
        ++n3;
        EXPECT_NEAR(fl, lin(xl, yl), 1e-5 * 200.0) << i << "," << j;
      }
      if (n == 4 && rect) {
        const int c = r.cell(i, j, 1), e = r.cell(i, j, 2), ne = r.cell(i, j, 3), nn = r.cell(i, j, 4);
        if (grid.x(e) != grid.x(ne) || grid.y(nn) != grid.y(ne) || grid.x(nn) != grid.x(c) || grid.y(e) != grid.y(c))
          continue;  // an anchor whose four centres are not a rectangle: weights only
        ++n4;
        EXPECT_NEAR(fb, bil(xl, yl), 1e-5 * 200.0) << i << "," << j;
      }
    }
  }
  EXPECT_GE(n3, min3);
  EXPECT_GE(n4, min4);
}

TEST(FlowToWave, StencilsReproduceLinearAndBilinearFields) {
  // Cartesian with uneven cells, and a telescoping grid turned by 30 degrees under a wave grid
  // turned by 70.
  make_cart({8.0f, 12.0f, 10.0f, 7.0f, 15.0f}, {11.0f, 6.0f, 10.0f, 14.0f});
  WaveGrid w0(37, 29, 1.7f, 1.9f, 98.0f, 47.0f, 0.0f);
  expect_reproduces(flow2wave(w0, 0.0f, 20.0f, edge_strings()), w0, 0.0f, true, 0, 100);
  make_tel(refined_tel_text(8, 10.0f, 3, 5));
  const double a = 0.017453292 * 30.0;
  WaveGrid w1(40, 40, 2.1f, 1.9f, static_cast<float>(100.0 + 70.0 * std::cos(a) - 10.0 * std::sin(a)),
              static_cast<float>(50.0 + 70.0 * std::sin(a) + 10.0 * std::cos(a)), 100.0f);
  expect_reproduces(flow2wave(w1, 30.0f, 20.0f, Array1<BND_STRING>()), w1, 30.0f, true, 10, 100);
}

TEST(FlowToWave, IndexedSearchGivesTheExhaustiveStencils) {
  for (int trial = 0; trial < 3; ++trial) {
    make_tel(refined_tel_text(7, 10.0f, 2 + trial, 3 + 2 * trial));
    Array1<BND_STRING> b(1);
    b(1).nbcells = 5;
    b(1).bcells.resize(5);
    for (int m = 1; m <= 5; ++m) b(1).bcells(m) = 3 * m;
    WaveGrid w(31, 27, 2.9f + trial, 3.1f, 80.0f, 60.0f, 17.0f * static_cast<float>(trial));
    const FlowToWave a = flow2wave(w, 5.0f * trial, 15.0f, b, IntpSearch::indexed);
    const FlowToWave e = flow2wave(w, 5.0f * trial, 15.0f, b, IntpSearch::exhaustive);
    EXPECT_TRUE(a.cell == e.cell) << trial;
    EXPECT_TRUE(a.wgt == e.wgt) << trial;
  }
}

// ---------------------------------------------------------------------------------------------

// "Poly2cart.xyz" goes to the working directory: each test writes it in a directory of its own.
class InTempDir {
 public:
  InTempDir() : old_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  ~InTempDir() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
  ScratchDir dir_{"f2w"};
};

std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> v;
  std::ifstream f(path);
  for (std::string l; std::getline(f, l);) v.push_back(l);
  return v;
}

TEST(FlowToWaveMesh, ProgressTablePoly2cartAndReproduction) {
  make_tri_mesh(6, 10.0f, 0.15f);
  set_areamin();
  // A fine wave grid over the mesh and beyond it: all four rules occur.
  WaveGrid w(75, 80, 1.0f, 1.0f, -8.0f, -9.0f, 0.0f);
  InTempDir here;
  ConsoleCapture cap;
  const FlowToWave r = flow2wave_poly(w, 40.0f);
  const auto l = cap.lines();
  ASSERT_EQ(l.size(), 2u + 6000u / 5000u + 1u);
  EXPECT_EQ(l[0], " Percent   Matching  Interp.    Interp.   ");
  EXPECT_EQ(l[1], " Complete   Points   Triangles  Polygons  Extrap.");
  EXPECT_EQ(l[2].substr(0, 7), "  83.33");
  EXPECT_EQ(l[3].substr(0, 7), " 100.00");
  EXPECT_EQ(l[3].size(), 47u);

  const auto xyz = read_lines("Poly2cart.xyz");
  ASSERT_EQ(xyz.size(), 6000u);
  int count[5] = {0, 0, 0, 0, 0};
  for (int i = 1; i <= w.ni; ++i) {
    for (int j = 1; j <= w.nj; ++j) {
      std::istringstream is(xyz[static_cast<size_t>((i - 1) * w.nj + j - 1)]);
      double X, Y;
      int code;
      is >> X >> Y >> code;
      double ex, ey;
      w.at(i, j, ex, ey);
      EXPECT_NEAR(X, ex, 1e-4);
      EXPECT_NEAR(Y, ey, 1e-4);
      ASSERT_TRUE(code >= 1 && code <= 4);
      ++count[code];
      const int n = r.cell(i, j, 0);
      if (code == 2) {
        EXPECT_EQ(n, 3);
      }
      if (code == 1 || code == 4) {
        EXPECT_EQ(n, 1);
      }
      if (code == 1) {
        EXPECT_EQ(r.wgt(i, j, 1), 1.0f);
      }
      for (int k = 1; k <= n; ++k) EXPECT_TRUE(r.cell(i, j, k) >= 1 && r.cell(i, j, k) <= grid.ncells);
    }
  }
  for (int c = 1; c <= 4; ++c) EXPECT_GT(count[c], 0) << c;
  // The closing line carries the four counts.
  EXPECT_EQ(l[3], fmt_F(100.0, 7, 2) + fmt_I(count[1], 10) + fmt_I(count[2], 10) + fmt_I(count[3], 10) +
                      fmt_I(count[4], 10));
  // Triangle stencils reproduce linear fields; polygon (inverse-distance) ones sum to 1.
  FlowToWave tri = r;
  for (int i = 1; i <= w.ni; ++i)
    for (int j = 1; j <= w.nj; ++j)
      if (r.cell(i, j, 0) > 3 || (r.cell(i, j, 0) == 3 && xyz[static_cast<size_t>((i - 1) * w.nj + j - 1)].back() != '2'))
        tri.cell(i, j, 0) = 1;  // leave polygon stencils out of the linear check
  expect_reproduces(tri, w, 0.0f, false, 100, 0);
  for (int i = 1; i <= w.ni; ++i) {
    for (int j = 1; j <= w.nj; ++j) {
      float s = 0.0f;
      for (int k = 1; k <= r.cell(i, j, 0); ++k) s += r.wgt(i, j, k);
      if (r.cell(i, j, 0) > 1) {
        EXPECT_NEAR(s, 1.0f, 1e-5f);
      }
    }
  }
  std::remove("Poly2cart.xyz");
}

TEST(FlowToWaveMesh, IndexedSearchGivesTheExhaustiveStencils) {
  InTempDir here;
  for (int trial = 0; trial < 2; ++trial) {
    if (trial == 0) make_tri_mesh(7, 10.0f, 0.2f);
    else make_quad_mesh(6, 10.0f, 0.25f);
    set_areamin();
    WaveGrid w(43, 41, 1.9f, 2.1f, -10.0f, -12.0f, 11.0f * static_cast<float>(trial));
    ConsoleCapture cap;
    const FlowToWave a = flow2wave_poly(w, 30.0f, IntpSearch::indexed);
    const FlowToWave e = flow2wave_poly(w, 30.0f, IntpSearch::exhaustive);
    EXPECT_TRUE(a.cell == e.cell) << trial;
    EXPECT_TRUE(a.wgt == e.wgt) << trial;
  }
  std::remove("Poly2cart.xyz");
}

// ---------------------------------------------------------------------------------------------

struct WaveToFlow {
  Array2<int> ij;
  Array2<float> wgt;
};

WaveToFlow wave2flow(const WaveGrid& w, float af, float Dw, IntpSearch search = IntpSearch::indexed) {
  WaveToFlow r;
  r.ij.resize(grid.ncellsD, 2);
  r.wgt.resize(grid.ncellsD, 4);
  r.ij.fill(-5);
  INTPCOEF_WAVE2FLOW(w.ni, w.nj, w.x0, w.y0, w.angle, w.xw, w.yw, w.dxw, w.dyw, grid.ncells, grid.ncellsD, 100.0f,
                     50.0f, af, grid.x, grid.y, Dw, r.ij, r.wgt, search);
  return r;
}

TEST(WaveToFlow, RulesInOrderDummyCellsAndTheFade) {
  // Flow cells of 5 m (centres 2.5 .. 57.5 in x, 2.5 .. 17.5 in y) at (100, 50); a wave grid of
  // 10 m cells from (105, 50): wave points at flow x = 10, 20, 30, 40 and y = 5, 15.
  make_uniform_cart(12, 4, 5.0f);
  WaveGrid w(4, 2, 10.0f, 10.0f, 105.0f, 50.0f, 0.0f);
  ConsoleCapture cap;
  const WaveToFlow r = wave2flow(w, 0.0f, 20.0f);
  EXPECT_EQ(cap.lines(), std::vector<std::string>{"  Percent complete: 100.00"});
  for (int d = grid.ncells + 1; d <= grid.ncellsD; ++d) {
    EXPECT_EQ(r.ij(d, 1), 0);
    EXPECT_EQ(r.ij(d, 2), 0);
  }
  auto cell = [](int i, int j) { return (j - 1) * 12 + i; };
  // Cell (3, 2) at (12.5, 7.5): bilinear in wave cell (1, 1), a = 0.25, b = 0.25.
  EXPECT_EQ(r.ij(cell(3, 2), 1), 1);
  EXPECT_EQ(r.ij(cell(3, 2), 2), 1);
  EXPECT_FLOAT_EQ(r.wgt(cell(3, 2), 1), 0.5625f);
  EXPECT_FLOAT_EQ(r.wgt(cell(3, 2), 3), 0.0625f);
  // Cell (2, 1) at (7.5, 2.5): outer half of wave cell (1, 1), weight 1.
  EXPECT_EQ(r.ij(cell(2, 1), 1), 1);
  EXPECT_EQ(r.ij(cell(2, 1), 2), 1);
  EXPECT_EQ(r.wgt(cell(2, 1), 1), 1.0f);
  EXPECT_EQ(r.wgt(cell(2, 1), 2), 0.0f);
  // Cell (1, 2) at (2.5, 7.5): west of the wave grid, nearest column 1's point (1, 1) at (10, 5).
  EXPECT_EQ(r.ij(cell(1, 2), 1), 1);
  EXPECT_EQ(r.ij(cell(1, 2), 2), 1);
  EXPECT_NEAR(r.wgt(cell(1, 2), 1), 0.5f * std::cos(3.1415927f * std::sqrt(62.5f) / 20.0f) + 0.5f, 1e-6f);
  // Cell (12, 3) at (57.5, 12.5): east of the grid, nearest the last column's (4, 2) at (40, 15).
  EXPECT_EQ(r.ij(cell(12, 3), 1), 4);
  EXPECT_EQ(r.ij(cell(12, 3), 2), 2);
  EXPECT_NEAR(r.wgt(cell(12, 3), 1), 0.5f * std::cos(3.1415927f * std::sqrt(312.5f) / 20.0f) + 0.5f, 1e-6f);
  // Cell (6, 2) at (27.5, 7.5): bilinear in (2, 1).
  EXPECT_EQ(r.ij(cell(6, 2), 1), 2);
}

TEST(WaveToFlow, SingleColumnGridIsVisitedOnce) {
  make_uniform_cart(6, 2, 5.0f);
  WaveGrid w(1, 3, 10.0f, 10.0f, 100.0f, 20.0f, 0.0f);  // one column at flow x = 5, rows y = -25 .. -5
  const WaveToFlow r = wave2flow(w, 0.0f, 100.0f);
  for (int c = 1; c <= grid.ncells; ++c) {
    ASSERT_EQ(r.ij(c, 1), 1);
    ASSERT_EQ(r.ij(c, 2), 3);  // every cell lies north of the last row
  }
  WaveGrid w1(3, 1, 10.0f, 10.0f, 70.0f, 50.0f, 0.0f);  // one row at flow y = 5, columns x = -25 .. -5
  const WaveToFlow r1 = wave2flow(w1, 0.0f, 100.0f);
  for (int c = 1; c <= grid.ncells; ++c) ASSERT_EQ(r1.ij(c, 1), 3);
}

TEST(WaveToFlow, TurnedGridsDependOnlyOnGlobalPositionsAndTheIndexAgrees) {
  make_tel(refined_tel_text(6, 10.0f, 2, 4));
  WaveGrid w(23, 19, 3.0f, 3.5f, 90.0f, 40.0f, 25.0f);
  const WaveToFlow a = wave2flow(w, 40.0f, 12.0f);
  const WaveToFlow e = wave2flow(w, 40.0f, 12.0f, IntpSearch::exhaustive);
  EXPECT_TRUE(a.ij == e.ij);
  EXPECT_TRUE(a.wgt == e.wgt);
  // The same cells given by their global centres on a mesh-style call.
  Array1<float> X(grid.ncellsD), Y(grid.ncellsD);
  const float c = std::cos(0.017453292f * 40.0f), s = std::sin(0.017453292f * 40.0f);
  for (int k = 1; k <= grid.ncellsD; ++k) {
    X(k) = 100.0f + grid.x(k) * c - grid.y(k) * s;
    Y(k) = 50.0f + grid.x(k) * s + grid.y(k) * c;
  }
  WaveToFlow p;
  p.ij.resize(grid.ncellsD, 2);
  p.wgt.resize(grid.ncellsD, 4);
  INTPCOEF_WAVE2FLOW_POLY(w.ni, w.nj, w.x0, w.y0, w.angle, w.xw, w.yw, w.dxw, w.dyw, grid.ncellsD, grid.ncells, X, Y,
                          12.0f, p.ij, p.wgt);
  EXPECT_TRUE(p.ij == a.ij);
  EXPECT_TRUE(p.wgt == a.wgt);
}

// ---------------------------------------------------------------------------------------------

// One interpolated point: where it lies, its sources' positions and weights, and whether it lies
// at least a coarse cell inside the source grid's outline (the strip along the edge is beyond the
// outermost centres, where the stencils fade or hold, not interpolate).
struct Interpolated {
  double x, y;
  std::vector<std::pair<double, double>> at;
  std::vector<float> w;
  bool inside;
};

// Every point's stencil sums to 1; inside the grid it reproduces a linear field to 1e-5 of the
// field's size. Returns the number of points checked inside.
int expect_linear_exact(const std::vector<Interpolated>& pts, const std::string& what) {
  auto f = [](double x, double y) { return 3.0 + 0.05 * x - 0.03 * y; };  // at most 8 on 100 m
  int inside = 0, wrong = 0;
  double worst = 0.0;
  for (const Interpolated& p : pts) {
    double ws = 0.0, v = 0.0;
    for (size_t k = 0; k < p.w.size(); ++k) {
      ws += p.w[k];
      v += p.w[k] * f(p.at[k].first, p.at[k].second);
    }
    if (p.w.size() > 1) {
      EXPECT_NEAR(ws, 1.0, 1e-6) << what << " at (" << p.x << ", " << p.y << ")";
    }
    if (!p.inside) continue;
    ++inside;
    const double e = std::fabs(v - f(p.x, p.y)) / 8.0;
    worst = std::max(worst, e);
    if (e > 1e-5) ++wrong;
  }
  EXPECT_EQ(wrong, 0) << what << ": points inside the grid off a linear field (worst " << worst << ")";
  return inside;
}

TEST(Interpolation, LinearFieldsExactNearRefinementStepsAndOnDistortedMeshes) {
  // Telescoping grids of 10 m cells with 2:1 steps around a refined block inside and along an
  // edge, and a triangle mesh of 10 m whose nodes are moved by up to 0.3 of the spacing; all
  // cover [0, 100] m in their own frame, the flow grid's placed at (100, 50).
  auto in = [](double x, double y) { return x >= 10.0 && x <= 90.0 && y >= 10.0 && y <= 90.0; };
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0.0f, 100.0f);
  for (const char* text : {"inner", "edge"}) {
    make_tel(std::string(text) == "inner" ? refined_tel_text(10, 10.0f, 3, 6) : refined_tel_text(10, 10.0f, 1, 4));
    const std::string name = std::string("telescoping, block ") + text;
    // Points from the grid as a parent: random points.
    const ParentTables t = parent_tables();
    const int np = 4000;
    Array1<float> xp(np), yp(np);
    for (int k = 1; k <= np; ++k) {
      xp(k) = u(rng);
      yp(k) = u(rng);
    }
    Array2<int> src(np, 5);
    Array2<float> wgt(np, 4);
    INTPCOEF_CELL2PTS(grid.ncells, grid.ncellsD, grid.nmaxfaces, 0.0f, 0.0f, 0.0f, grid.x, grid.y, grid.dx, grid.dy,
                      t.nb, t.side, t.nf, np, xp, yp, 1e6f, src, wgt);
    std::vector<Interpolated> pts;
    int quads = 0;
    for (int k = 1; k <= np; ++k) {
      Interpolated p{xp(k), yp(k), {}, {}, in(xp(k), yp(k))};
      for (int m = 1; m <= src(k, 1); ++m) {
        p.at.push_back({grid.x(src(k, m + 1)), grid.y(src(k, m + 1))});
        p.w.push_back(wgt(k, m));
      }
      const int c = src(k, 2), e = src(k, 3), ne = src(k, 4), nn = src(k, 5);
      if (src(k, 1) == 4 && p.inside && (grid.x(nn) != grid.x(c) || grid.x(ne) != grid.x(e) || grid.y(e) != grid.y(c)))
        ++quads;
      pts.push_back(p);
    }
    EXPECT_GT(expect_linear_exact(pts, name + ", points"), 2000);
    EXPECT_GT(quads, 50) << name << ": anchors that are not rectangles";
    // Flow to wave: a wave grid of 1.3 m cells over the flow grid and beyond it.
    WaveGrid w(80, 85, 1.3f, 1.3f, 100.0f - 2.0f, 50.0f - 3.0f, 0.0f);
    const FlowToWave r = flow2wave(w, 0.0f, 20.0f, edge_strings());
    pts.clear();
    for (int i = 1; i <= w.ni; ++i) {
      for (int j = 1; j <= w.nj; ++j) {
        double xl, yl;
        flow_frame(w, i, j, 0.0f, xl, yl);
        Interpolated p{xl, yl, {}, {}, in(xl, yl)};
        for (int m = 1; m <= r.cell(i, j, 0); ++m) {
          p.at.push_back({grid.x(r.cell(i, j, m)), grid.y(r.cell(i, j, m))});
          p.w.push_back(r.wgt(i, j, m));
        }
        pts.push_back(p);
      }
    }
    EXPECT_GT(expect_linear_exact(pts, name + ", flow to wave"), 3000);
    // Wave to flow: a wave grid of 3.7 by 4.1 m turned by 20 degrees over the flow cells.
    WaveGrid w2(45, 45, 3.7f, 4.1f, 110.0f, 0.0f, 20.0f);
    const WaveToFlow q = wave2flow(w2, 0.0f, 30.0f);
    pts.clear();
    for (int c = 1; c <= grid.ncells; ++c) {
      const int I = q.ij(c, 1), J = q.ij(c, 2);
      Interpolated p{grid.x(c), grid.y(c), {}, {}, in(grid.x(c), grid.y(c))};
      const int ci[4] = {I, std::min(I + 1, w2.ni), std::min(I + 1, w2.ni), I};
      const int cj[4] = {J, J, std::min(J + 1, w2.nj), std::min(J + 1, w2.nj)};
      for (int m = 0; m < 4; ++m) {
        double X, Y;
        w2.at(ci[m], cj[m], X, Y);
        p.at.push_back({X - 100.0, Y - 50.0});  // the flow frame: origin (100, 50), angle 0
        p.w.push_back(q.wgt(c, m + 1));
      }
      pts.push_back(p);
    }
    EXPECT_GT(expect_linear_exact(pts, name + ", wave to flow"), 60);
  }

  make_jittered_tri_mesh(10, 10.0f, 0.3f);
  set_areamin();
  // Points from the mesh's nodes.
  const int np = 3000;
  Array1<float> xp(np), yp(np);
  for (int k = 1; k <= np; ++k) {
    xp(k) = u(rng);
    yp(k) = u(rng);
  }
  Array2<int> tri(grid.ncells, 3), src(np, 4);
  Array2<float> wgt(np, 3);
  for (int c = 1; c <= grid.ncells; ++c)
    for (int v = 1; v <= 3; ++v) tri(c, v) = grid.cell2node(c, v);
  INTPCOEF_TRI2PTS(grid.ncells, grid.nnodes, grid.xnode, grid.ynode, tri, np, xp, yp, 1e6f, src, wgt);
  std::vector<Interpolated> pts;
  for (int k = 1; k <= np; ++k) {
    Interpolated p{xp(k), yp(k), {}, {}, true};  // the nodes reach the outline
    for (int m = 1; m <= src(k, 1); ++m) {
      p.at.push_back({grid.xnode(src(k, m + 1)), grid.ynode(src(k, m + 1))});
      p.w.push_back(wgt(k, m));
    }
    pts.push_back(p);
  }
  EXPECT_EQ(expect_linear_exact(pts, "mesh, points"), np);
  // Wave to the mesh's cells.
  WaveGrid w2(45, 45, 3.7f, 4.1f, 10.0f, -50.0f, 20.0f);
  WaveToFlow q;
  q.ij.resize(grid.ncellsD, 2);
  q.wgt.resize(grid.ncellsD, 4);
  INTPCOEF_WAVE2FLOW_POLY(w2.ni, w2.nj, w2.x0, w2.y0, w2.angle, w2.xw, w2.yw, w2.dxw, w2.dyw, grid.ncellsD,
                          grid.ncells, grid.x, grid.y, 30.0f, q.ij, q.wgt);
  pts.clear();
  for (int c = 1; c <= grid.ncells; ++c) {
    const int I = q.ij(c, 1), J = q.ij(c, 2);
    Interpolated p{grid.x(c), grid.y(c), {}, {}, true};
    const int ci[4] = {I, I + 1, I + 1, I}, cj[4] = {J, J, J + 1, J + 1};
    for (int m = 0; m < 4; ++m) {
      double X, Y;
      w2.at(ci[m], cj[m], X, Y);
      p.at.push_back({X, Y});
      p.w.push_back(q.wgt(c, m + 1));
    }
    pts.push_back(p);
  }
  EXPECT_EQ(expect_linear_exact(pts, "mesh, wave to flow"), grid.ncells);
  // The mesh's cells to the wave points: the triangles of cell centres reproduce linear fields.
  // The node polygons take inverse-distance weights and a point within 0.1 sqrt(Amin) of a
  // centre takes that centre's value: neither is linear, so only the sums are checked there.
  WaveGrid w(80, 85, 1.3f, 1.3f, -2.0f, -3.0f, 0.0f);
  InTempDir here;
  ConsoleCapture cap;
  const FlowToWave r = flow2wave_poly(w, 20.0f);
  const auto codes = read_lines("Poly2cart.xyz");  // the rule of each point ends its line
  std::remove("Poly2cart.xyz");
  ASSERT_EQ(codes.size(), static_cast<size_t>(w.ni * w.nj));
  pts.clear();
  for (int i = 1; i <= w.ni; ++i) {
    for (int j = 1; j <= w.nj; ++j) {
      double X, Y;
      w.at(i, j, X, Y);
      Interpolated p{X, Y, {}, {}, codes[static_cast<size_t>((i - 1) * w.nj + j - 1)].back() == '2'};
      for (int m = 1; m <= r.cell(i, j, 0); ++m) {
        p.at.push_back({grid.x(r.cell(i, j, m)), grid.y(r.cell(i, j, m))});
        p.w.push_back(r.wgt(i, j, m));
      }
      pts.push_back(p);
    }
  }
  EXPECT_GT(expect_linear_exact(pts, "mesh, flow to wave triangles"), 2000);
}

}  // namespace
}  // namespace tav
