// Wetting and drying on small Cartesian basins: the depth test, the boundary dummies, the
// narrow-channel rules, isolated cells, pond removal, start values of newly wet cells, faces that
// changed state, and the wall distance against an exhaustive search.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/grids.h"
#include "boundary/boundary.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "numerics/intp_lib.h"
#include "services/run_records.h"

namespace tav {
namespace {

// A closed ni x nj basin of square cells of size s, dry everywhere (bed 1 m above a level of 0)
// until cells are given depths; hdry 0.05 m, ponding on so that the rules act alone.
class WetDry : public ::testing::Test {
 protected:
  void basin(int ni, int nj, float s = 10.0f) {
    ni_ = ni;
    support::make_uniform_cart(ni, nj, s);
    for (int i = 1; i <= grid.ncellsD; ++i) grid.zb(i) = 1.0f;
    support::wetdry_state(5, true);
  }
  int id(int i, int j) const { return (j - 1) * ni_ + i; }
  void depth(int i, int j, float d) { grid.zb(id(i, j)) = -d; }
  void fill(int i0, int i1, int j0, int j1, float d) {
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) depth(i, j, d);
  }
  int wet(int i, int j) const { return flow.iwet(id(i, j)); }
  int wet_count(int i0, int i1, int j0, int j1) const {
    int n = 0;
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) n += wet(i, j);
    return n;
  }
  // The dummy cell behind face slot f (1 N, 2 E, 3 S, 4 W) of cell (i, j).
  int dummy(int i, int j, int f) const { return grid.cell2cell(id(i, j), f); }
  // An open boundary along the west edge of rows j0..j1; the wall faces follow.
  void open_west(int j0, int j1) {
    std::vector<std::pair<int, int>> faces;
    for (int j = j0; j <= j1; ++j) faces.emplace_back(id(1, j), 4);
    support::open_boundary(faces);
  }
  void TearDown() override {
    omp_set_num_threads(1);
    bnd = BC_RECORDS{};
  }
  int ni_ = 0;
};

TEST_F(WetDry, DepthTestAndClosedDummies) {
  basin(8, 8);
  fill(1, 8, 1, 8, 1.0f);
  depth(3, 3, 0.05f);   // exactly hdry: wet
  depth(6, 6, 0.049f);  // below: dry, h = hdry
  FLOW_WETDRY();
  EXPECT_EQ(wet(3, 3), 1);
  EXPECT_FLOAT_EQ(flow.h(id(3, 3)), 0.05f);
  EXPECT_EQ(wet(6, 6), 0);
  EXPECT_EQ(flow.h(id(6, 6)), hydro.hdry);
  EXPECT_EQ(wet_count(1, 8, 1, 8), 63);
  // Every dummy is behind a wall and dry, whatever its own depth.
  for (int d = grid.ncells + 1; d <= grid.ncellsD; ++d) grid.zb(d) = -3.0f;
  FLOW_WETDRY();
  for (int d = grid.ncells + 1; d <= grid.ncellsD; ++d) ASSERT_EQ(flow.iwet(d), 0) << d;
}

// Cells dried by a rule keep their depth; only cells dry by depth take hdry.
TEST_F(WetDry, DeadEndChannelDriesCompletelyWhateverItsDepth) {
  basin(12, 8);
  fill(1, 5, 1, 8, 2.0f);
  fill(6, 11, 4, 4, 3.0f);  // one cell wide, ending in dry cells
  FLOW_WETDRY();
  EXPECT_EQ(wet_count(6, 11, 4, 4), 0);
  EXPECT_EQ(wet_count(1, 5, 1, 8), 40);
  EXPECT_FLOAT_EQ(flow.h(id(8, 4)), 3.0f);
}

TEST_F(WetDry, ChannelBetweenBasinsStaysWetDownToFiveDryingDepths) {
  basin(16, 8);
  fill(1, 5, 1, 8, 2.0f);
  fill(12, 16, 1, 8, 2.0f);
  fill(6, 11, 4, 4, 0.25f);  // 5 hdry
  FLOW_WETDRY();
  EXPECT_EQ(wet_count(6, 11, 4, 4), 6);
  // One cell at 4 hdry is dried by R2; the two dead ends it leaves dry after it.
  depth(9, 4, 0.2f);
  FLOW_WETDRY();
  EXPECT_EQ(wet_count(6, 11, 4, 4), 0);
  EXPECT_EQ(wet_count(1, 5, 1, 8) + wet_count(12, 16, 1, 8), 80);
}

// Two-cell-wide strips below 2 hdry: the northern cell of an east-west strip and either cell of a
// north-south strip are tested (R3, R5, R4); the southern cell of an east-west strip is not.
TEST_F(WetDry, TwoWideStripsAreTestedAsymmetrically) {
  struct Case {
    bool north_south;   // strip direction
    bool first_shallow; // the northern (east-west) or western (north-south) cell is the shallow one
    bool shallow_dries;
  };
  for (const Case& c : {Case{false, true, true}, Case{false, false, false}, Case{true, true, true},
                        Case{true, false, true}}) {
    basin(12, 12);
    const float shallow = 0.08f, deep = 0.3f;
    if (c.north_south) {
      fill(6, 6, 3, 10, c.first_shallow ? shallow : deep);
      fill(7, 7, 3, 10, c.first_shallow ? deep : shallow);
    } else {
      fill(3, 10, 7, 7, c.first_shallow ? shallow : deep);
      fill(3, 10, 6, 6, c.first_shallow ? deep : shallow);
    }
    FLOW_WETDRY();
    const int shallow_wet = c.north_south ? wet_count(c.first_shallow ? 6 : 7, c.first_shallow ? 6 : 7, 4, 9)
                                          : wet_count(4, 9, c.first_shallow ? 7 : 6, c.first_shallow ? 7 : 6);
    EXPECT_EQ(shallow_wet, c.shallow_dries ? 0 : 6)
        << (c.north_south ? "north-south" : "east-west") << " first shallow " << c.first_shallow;
  }
}

TEST_F(WetDry, NarrowChannelsOnDriesIsolatedCellsOnly) {
  basin(12, 8);
  hydro.narrowchan = true;
  fill(1, 5, 1, 8, 2.0f);
  fill(6, 11, 4, 4, 0.1f);  // a shallow dead end
  depth(10, 7, 1.0f);       // alone
  depth(8, 1, 1.0f);        // alone against the wall
  FLOW_WETDRY();
  EXPECT_EQ(wet_count(6, 11, 4, 4), 6);
  EXPECT_EQ(wet(10, 7), 0);
  EXPECT_EQ(wet(8, 1), 0);
  EXPECT_EQ(wet_count(1, 5, 1, 8), 40);
}

// Without ponding, water that no open boundary (or structure) reaches is dried; the open
// boundary's dummies are wet seeds.
TEST_F(WetDry, PondsDryUnlessReachedFromAnOpenBoundary) {
  basin(14, 10);
  hydro.ponding = false;
  fill(1, 6, 1, 10, 2.0f);   // against the west edge
  fill(9, 14, 2, 8, 2.0f);   // a separate pond
  open_west(3, 6);
  for (int j = 3; j <= 6; ++j) grid.zb(dummy(1, j, 4)) = -2.0f;
  FLOW_WETDRY();
  EXPECT_EQ(wet_count(1, 6, 1, 10), 60);
  EXPECT_EQ(wet_count(9, 14, 2, 8), 0);
  EXPECT_FLOAT_EQ(flow.h(id(10, 5)), 2.0f);  // dried by pond removal: keeps its depth
  // Without the boundary everything is a pond.
  bnd = BC_RECORDS{};
  bound_wall_faces();
  FLOW_WETDRY();
  EXPECT_EQ(wet_count(1, 14, 1, 10), 0);
}

// A cell that dries holds the water it had, whatever dried it (depth, a rule, pond removal), and
// keeps it while the level it carries from its neighbours changes; with three time levels the
// water of the level before still acts for a step. The level here is 0 (p = p1 = 0), so a
// cell's water is its depth, minus its bed.
TEST_F(WetDry, DryCellsHoldTheWaterTheyHad) {
  basin(14, 10);
  hydro.ponding = false;
  fill(1, 6, 1, 10, 2.0f);
  fill(9, 14, 2, 8, 2.0f);  // a pond: pond removal dries it
  depth(7, 9, 3.0f);        // a dead end off the west water: R1 dries it
  depth(3, 3, 0.03f);       // dry by depth
  depth(3, 8, -0.01f);      // drawn below its bed by the step before
  open_west(3, 6);
  FLOW_WETDRY();
  struct Held {
    int i, j;
    float water;
  };
  const std::vector<Held> held = {{10, 5, 2.0f}, {7, 9, 3.0f}, {3, 3, 0.03f}, {3, 8, -0.01f}};
  for (const Held& h : held) {
    SCOPED_TRACE(std::to_string(h.i) + "," + std::to_string(h.j));
    ASSERT_EQ(wet(h.i, h.j), 0);
    EXPECT_FLOAT_EQ(flow.hheld(id(h.i, h.j)), h.water);
  }
  // The next level: the pond and the dead end now carry a level 5 m up, wet by depth and are
  // dried again by their rules; what every dry cell holds stays.
  flow.iwet1 = flow.iwet;
  flow.hheld1 = flow.hheld;
  for (const Held& h : {held[0], held[1]}) flow.p(id(h.i, h.j)) = flow.p1(id(h.i, h.j)) = 9.81f * 5.0f;
  FLOW_WETDRY();
  for (const Held& h : held) {
    SCOPED_TRACE(std::to_string(h.i) + "," + std::to_string(h.j));
    ASSERT_EQ(wet(h.i, h.j), 0);
    EXPECT_EQ(flow.hheld(id(h.i, h.j)), h.water);
  }
  // Three levels (c1, c2, c3 = 1.5, 2, 0.5): a cell dry since the level before keeps its water
  // bit for bit; one that dried at the last level goes on by (2 d1 - 0.5 d2) / 1.5 with its
  // depth d2 = 0.05 m two levels back.
  flow_time.iorder = 2;
  flow_time.ctime1 = 1.5f;
  flow_time.ctime2 = 2.0f;
  flow_time.ctime3 = 0.5f;
  flow.p2.resize(grid.ncellsD);
  flow.hheld2 = flow.hheld1;
  flow.iwet2 = flow.iwet1;
  flow.iwet2(id(3, 3)) = 1;
  flow.p2(id(3, 3)) = 9.81f * (grid.zb(id(3, 3)) + 0.05f);
  FLOW_WETDRY();
  EXPECT_EQ(flow.hheld(id(10, 5)), 2.0f);
  EXPECT_FLOAT_EQ(flow.hheld(id(3, 3)), (2.0f * 0.03f - 0.5f * 0.05f) / 1.5f);
}

// An open boundary's dummy carries its cell's depth-test flag and keeps it when a rule dries the
// cell later; the dummy's own depth does not count.
TEST_F(WetDry, OpenDummyCopiesItsCellsFirstFlag) {
  basin(10, 10);
  fill(1, 1, 5, 5, 1.0f);  // a lone wet cell at the boundary: R1 dries it
  fill(1, 1, 7, 7, 0.0f);  // dry by depth
  open_west(5, 7);
  grid.zb(dummy(1, 7, 4)) = -5.0f;  // a deep dummy behind a dry cell
  FLOW_WETDRY();
  EXPECT_EQ(wet(1, 5), 0);
  EXPECT_EQ(flow.iwet(dummy(1, 5, 4)), 1);
  EXPECT_EQ(flow.iwet(dummy(1, 7, 4)), 0);
  EXPECT_EQ(flow.iwet(dummy(1, 5, 1 + 0)), 0);  // north neighbour is a wet-less active cell
}

// A newly wet cell starts at 80 % of the mean velocity of its wet neighbours; a neighbour that
// just dried (still holding its velocity) does not count.
TEST_F(WetDry, NewlyWetCellStartsFromItsWetNeighbours) {
  basin(8, 8);
  fill(1, 8, 1, 8, 1.0f);
  depth(4, 5, 0.0f);  // dry neighbour north of the new cell
  depth(5, 4, 0.0f);  // dry neighbour east
  FLOW_WETDRY();
  flow.iwet1 = flow.iwet;
  flow.iwet1(id(4, 4)) = 0;  // (4,4) was dry at the previous level
  flow.u.fill(0.0f);
  flow.v.fill(0.0f);
  flow.u(id(3, 4)) = 1.0f;
  flow.u(id(4, 3)) = 1.0f;
  flow.u(id(4, 5)) = 5.0f;  // dry now: ignored
  flow.vis(id(3, 4)) = 0.2f;
  flow.vis(id(4, 3)) = 0.4f;
  flow.vis(id(5, 4)) = 9.0f;
  FLOW_WETDRY();
  EXPECT_FLOAT_EQ(flow.u(id(4, 4)), 0.8f);
  EXPECT_FLOAT_EQ(flow.v(id(4, 4)), 0.0f);
  EXPECT_FLOAT_EQ(flow.vis(id(4, 4)), 0.3f);
  EXPECT_EQ(flow.iwetedge(id(4, 4)), 1);
  EXPECT_EQ(flow.iwetedge(id(3, 3)), 0);
}

TEST_F(WetDry, FacesThatChangeStateGetTheirFluxAnew) {
  basin(8, 8);
  fill(1, 8, 1, 8, 1.0f);
  FLOW_WETDRY();
  flow.iwet1 = flow.iwet;
  flow.flux.fill(7.0f);
  flow.visk.fill(3.0f);
  flow.hk.fill(1.0f);
  flow.u.fill(0.5f);
  flow.vis.fill(0.1f);
  depth(4, 4, 0.0f);  // dries
  FLOW_WETDRY();
  for (int k = 1; k <= 4; ++k) {
    const int nb = grid.cell2cell(id(4, 4), k), kb = grid.llec2llec(id(4, 4), k);
    EXPECT_EQ(flow.flux(id(4, 4), k), 0.0f);
    EXPECT_EQ(flow.visk(id(4, 4), k), 0.0f);
    EXPECT_EQ(flow.flux(nb, kb), 0.0f);
    EXPECT_EQ(flow.visk(nb, kb), 0.0f);
  }
  EXPECT_EQ(flow.flux(id(2, 2), 2), 7.0f);  // unchanged faces keep their values
  // It wets again and starts at 0.8 * 0.5 m/s: the face east of it carries
  // ds hk (u(4,4) + u(5,4)) / 2 = 10 * 1 * 0.45 out of (4,4).
  flow.iwet1 = flow.iwet;
  depth(4, 4, 1.0f);
  FLOW_WETDRY();
  EXPECT_FLOAT_EQ(flow.u(id(4, 4)), 0.4f);
  EXPECT_FLOAT_EQ(flow.flux(id(4, 4), 2), 4.5f);
  EXPECT_FLOAT_EQ(flow.flux(id(5, 4), 4), -4.5f);
  EXPECT_FLOAT_EQ(flow.visk(id(4, 4), 2), 0.1f);
}

// The wall distance: centre distance to the nearest dry cell less half its width.
TEST_F(WetDry, WallDistanceOfAClosedBasin) {
  basin(10, 10, 1.0f);
  hydro.iturb = 4;
  HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
  fill(2, 10, 1, 10, 1.0f);  // column 1 dry
  FLOW_WETDRY();
  EXPECT_FLOAT_EQ(flow.dist2wall(id(4, 5)), 2.5f);
  EXPECT_FLOAT_EQ(flow.dist2wall(id(1, 5)), 0.5f);  // a dry cell excludes only itself
}

TEST_F(WetDry, WallDistanceWithoutDryCells) {
  basin(10, 10, 1.0f);
  hydro.iturb = 4;
  HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
  fill(1, 10, 1, 10, 2.0f);
  for (int d = grid.ncells + 1; d <= grid.ncellsD; ++d) grid.zb(d) = -2.0f;
  // Every edge face open: no wall, every dummy wet.
  support::open_boundary(support::edge_faces());
  EXPECT_EQ(bnd.nwallfaces, 0);
  FLOW_WETDRY();
  for (int i = 1; i <= grid.ncells; ++i) ASSERT_EQ(flow.dist2wall(i), 1.0e6f) << i;
}

// The binned search gives the exhaustive minimum bit for bit, on a grid of uneven cells with
// scattered dry cells, at one and several threads.
TEST_F(WetDry, WallDistanceEqualsTheExhaustiveSearch) {
  std::vector<float> w, h;
  for (int i = 0; i < 37; ++i) w.push_back(1.0f + 0.37f * static_cast<float>((i * 7) % 5));
  for (int j = 0; j < 23; ++j) h.push_back(0.5f + 0.61f * static_cast<float>((j * 3) % 4));
  support::make_cart(w, h);
  hydro = HYDRO_PARAMS{};
  flow_time.iorder = 1;
  HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
  for (int i = 1; i <= grid.ncellsD; ++i) flow.iwet(i) = ((i * 2654435761u) >> 7) % 17 == 0 ? 0 : 1;
  Array1<float> want(grid.ncells);
  for (int i = 1; i <= grid.ncells; ++i) {
    float best = 1.0e6f;
    for (int j = 1; j <= grid.ncellsD; ++j) {
      if (flow.iwet(j) != 0 || j == i) continue;
      const float dx = grid.x(i) - grid.x(j), dy = grid.y(i) - grid.y(j);
      best = std::min(best, std::sqrt(dx * dx + dy * dy) - 0.5f * std::sqrt(grid.areap(j)));
    }
    want(i) = best;
  }
  for (int threads : {1, 3}) {
    omp_set_num_threads(threads);
    Array1<float> got(grid.ncells);
    DISTANCE2WALL(got);
    for (int i = 1; i <= grid.ncells; ++i) ASSERT_EQ(got(i), want(i)) << i << " threads " << threads;
  }
  // A single dry cell far from most: the search widens until it finds it.
  flow.iwet.fill(1);
  flow.iwet(5) = 0;
  Array1<float> got(grid.ncells);
  DISTANCE2WALL(got);
  const int far = grid.ncells;
  const float dx = grid.x(far) - grid.x(5), dy = grid.y(far) - grid.y(5);
  EXPECT_EQ(got(far), std::sqrt(dx * dx + dy * dy) - 0.5f * std::sqrt(grid.areap(5)));
  EXPECT_EQ(got(5), 1.0e6f);
}

}  // namespace
}  // namespace tav
