// Balances along boundary strings: the wind-and-wave set-up of water-level strings, the set-up and
// the longshore current of cross-shore strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "boundary/bound_id_files.h"
#include "flow_fixture.h"

namespace tav::testing_boundary {
namespace {

class AlongString : public ::testing::Test {
 protected:
  void TearDown() override { bnd = BC_RECORDS{}; }
  // A basin of ni x nj cells of size `size`, at rest, `depth` deep.
  static void basin(int ni, int nj, float size, float depth) {
    make_uniform_cart(ni, nj, size);
    flow_on_grid(depth);
  }
  static Array1<float> levels(int n, float base) {
    Array1<float> a(n);
    for (int i = 1; i <= n; ++i) a(i) = base + 0.01f * static_cast<float>(i);
    return a;
  }
  static void cells_faces(const Pairs& p, Array1<int>& cells, Array1<int>& faces) {
    cells.resize(static_cast<int>(p.size()));
    faces.resize(static_cast<int>(p.size()));
    for (int i = 1; i <= cells.size(); ++i) {
      cells(i) = p[static_cast<size_t>(i - 1)].first;
      faces(i) = p[static_cast<size_t>(i - 1)].second;
    }
  }
};

TEST_F(AlongString, WithoutForcingNothingIsAdded) {
  basin(5, 5, 100.0f, 4.0f);
  Array1<int> cells, faces;
  cells_faces(row(5, 1, 5, N), cells, faces);
  const Array1<float> in = levels(5, 0.3f);
  Array1<float> out(5);
  out.fill(-9.0f);
  BOUND_WSE_WINDWAVE(5, cells, faces, in, out);
  EXPECT_EQ(out, in);
  // Cross-shore strings of both orientations, levels varying along them.
  add_record<CROSS_SHORE_BC>(row(1, 1, 5, S));
  add_record<CROSS_SHORE_BC>(column(5, 1, 5, E));
  for (int i = 1; i <= grid.ncells; ++i) flow.p(i) = 9.81f * 0.01f * static_cast<float>(i);
  CROSS_SHORE_SETUP();
  for (int r = 1; r <= 2; ++r) {
    const CROSS_SHORE_BC& b = bnd.crossshorebc(r);
    for (float x : b.xswse) EXPECT_EQ(x, flow.p(b.bcells(1)) / 9.81f) << r;
  }
}

// A uniform forcing F along a straight string of depth h gives the correction
// F (s_i - s_m) / (9.81 h) from the middle pair m on: with a wind stress of 0.1 N/m^2 over
// 10 m and 10 km, 9.945 mm. The step is along x on north/south faces of large cells, along y on
// east/west faces, both on cells under 2 m (the same on a straight string).
TEST_F(AlongString, UniformForcingGivesALinearSetup) {
  const float tau = 0.1f / 1025.0f;
  struct Case {
    const char* what;
    int ni, nj;
    float size;
    bool along_x;
  };
  for (const Case& k : {Case{"north faces, 1 km cells", 21, 2, 1000.0f, true},
                        Case{"east faces, 1 km cells", 2, 21, 1000.0f, false},
                        Case{"north faces, 0.5 m cells", 21, 2, 0.5f, true}}) {
    basin(k.ni, k.nj, k.size, 10.0f);
    wind.windcurve_on = true;
    (k.along_x ? wind.tauwindcx : wind.tauwindcy) = tau;
    Array1<int> cells, faces;
    cells_faces(k.along_x ? row(2, 1, 21, N) : column(2, 1, 21, E), cells, faces);
    const Array1<float> in(21);  // zero, so that out is the correction itself
    Array1<float> out(21);
    BOUND_WSE_WINDWAVE(21, cells, faces, in, out);
    const int m = 10;
    auto s = [&](int i) { return k.along_x ? grid.x(cells(i)) : grid.y(cells(i)); };
    for (int i = 1; i <= 21; ++i) {
      const float expect = tau * (s(i) - s(m)) / (9.81f * 10.0f);
      EXPECT_NEAR(out(i) - in(i), expect, 2e-6f * std::fabs(expect) + 1e-9f) << k.what << " " << i;
    }
    if (k.size == 1000.0f) {
      EXPECT_NEAR(out(20) - in(20), 9.945e-3f, 1e-6f) << k.what;
    }
  }
}

TEST_F(AlongString, CrossShoreSetupFromTheFirstCell) {
  const float f = 2e-5f;
  for (const bool ns : {true, false}) {
    basin(6, 6, 200.0f, 5.0f);
    flow.p.fill(9.81f * 0.2f);
    wind.windcurve_on = true;
    (ns ? wind.tauwindcx : wind.tauwindcy) = f;
    CROSS_SHORE_BC& b = add_record<CROSS_SHORE_BC>(ns ? row(6, 1, 6, N) : column(1, 1, 6, W));
    CROSS_SHORE_SETUP();
    for (int k = 1; k <= 6; ++k) {
      const int c = b.bcells(k), c1 = b.bcells(1);
      const float ds = ns ? grid.x(c) - grid.x(c1) : grid.y(c) - grid.y(c1);
      EXPECT_NEAR(b.xswse(k), 0.2f + f * ds / (9.81f * 5.0f), 1e-6f) << ns << " " << k;
    }
  }
}

// Each call relaxes the longshore current 30 - it^2 times (at least 5) at outer iteration it:
// without forcing or mixing every sweep halves it exactly.
TEST_F(AlongString, SweepsPerCallFallWithTheOuterIteration) {
  basin(4, 4, 50.0f, 3.0f);
  CROSS_SHORE_BC& b = add_record<CROSS_SHORE_BC>(column(1, 1, 4, W));
  const int sweeps[] = {29, 26, 21, 14, 5, 5, 5};
  for (int it = 1; it <= 7; ++it) {
    b.xsu.fill(1.0f);
    b.xsv.fill(3.0f);
    hydro.iter = it;
    CROSS_SHORE_CURRENT();
    for (int k = 1; k <= 4; ++k) {
      EXPECT_EQ(b.xsu(k), std::ldexp(1.0f, -sweeps[it - 1])) << it;
      EXPECT_EQ(b.xsv(k), 0.0f) << it;
    }
  }
}

// Without mixing each cell balances forcing against friction: V = F / L. Without waves L is the
// drag times the current speed, at least 1 cm/s; with waves the wave-current friction.
TEST_F(AlongString, LongshoreCurrentBalancesForcingAndFriction) {
  struct Case {
    const char* what;
    float force;
    bool waves;
  };
  for (const Case& k : {Case{"slow: the 1 cm/s floor", 1e-7f, false}, Case{"fast: quadratic", 1e-4f, false},
                        Case{"with waves", 1e-4f, true}}) {
    basin(5, 5, 100.0f, 3.0f);
    if (k.waves) {
      run_control.runmode = RUN_WAVE_DATASETS;
      for (Array1<float>* a : {&wavefields.Whgt, &wavefields.Wper, &wavefields.Worb, &wavefields.Worbrep,
                               &wavefields.waveangle, &wavefields.wavestrx, &wavefields.wavestry}) {
        a->resize(grid.ncellsD);
        a->fill(0.0f);
      }
      wavefields.Worb.fill(0.3f);
      wavefields.Wper.fill(8.0f);
    }
    wind.windcurve_on = true;
    wind.tauwindcy = k.force;
    CROSS_SHORE_BC& b = add_record<CROSS_SHORE_BC>(row(5, 1, 5, N));  // longshore current along y
    for (int it = 1; it <= 12; ++it) {
      hydro.iter = it;
      CROSS_SHORE_CURRENT();
    }
    for (int i = 1; i <= 5; ++i) {
      const float v = b.xsv(i);
      const float l = k.waves ? FRIC_WAVCUR_STRESS(3.0f, 0.0025f, 0.001f, 0.0f, v, 0.0f, 0.0f, 0.3f, 0.0f, 8.0f, 0.0f)
                              : 0.0025f * std::fmax(std::fabs(v), 0.01f);
      EXPECT_NEAR(v, k.force / l, 1e-4f * k.force / l) << k.what << " " << i;
      EXPECT_EQ(b.xsu(i), 0.0f);
    }
    if (!k.waves) {
      EXPECT_NEAR(b.xsv(3), k.force == 1e-7f ? 1e-7f / 2.5e-5f : std::sqrt(1e-4f / 0.0025f), 1e-5f);
    }
  }
}

// Over a step the current is what the string's cells would carry on a coast uniform alongshore:
// the storage of the cells' previous level(s) as the flow step forms it, so that
// (h1 / dt + L) V = h1 V1 / dt + F (two levels), L = c_d max(|V|, 0.01) without waves. A current
// no forcing drives (a tide along the coast) passes on, slowed only by the step's friction; a
// forcing switched on gives the first step's current, not the steady one several times larger;
// the steady current stays steady; the three-level weights act as in the flow step.
TEST_F(AlongString, LongshoreCurrentCarriesTheStepsStorage) {
  struct Case {
    const char* what;
    float force, v1, v2;  // forcing (m^2/s^2), the cells' velocity one and two levels back
    bool three;           // the three-level scheme, weights 1 + w, w / 2 with w = 1
  };
  const double cd = 0.0025, dt = 10.0, h1 = 3.0, h2 = 2.5;
  const double steady = std::sqrt(1e-4 / cd);
  for (const Case& k : {Case{"a tide", 0.0f, 0.3f, 0.0f, false}, Case{"spin-up", 1e-4f, 0.0f, 0.0f, false},
                        Case{"steady", 1e-4f, static_cast<float>(steady), 0.0f, false},
                        Case{"three levels", 1e-4f, 0.1f, 0.05f, true}}) {
    basin(5, 5, 100.0f, 3.0f);
    flow_time.dt = static_cast<float>(dt);
    flow_time.iorder = k.three ? 2 : 1;
    flow_time.ctime2 = 2.0f;
    flow_time.ctime3 = 0.5f;
    flow.h1.fill(static_cast<float>(h1));
    flow.v1.fill(k.v1);
    if (k.three) {
      for (Array1<float>* a : {&flow.h2, &flow.v2}) a->resize(grid.ncellsD);
      flow.h2.fill(static_cast<float>(h2));
      flow.v2.fill(k.v2);
    }
    wind.windcurve_on = true;
    wind.tauwindcy = k.force;
    CROSS_SHORE_BC& b = add_record<CROSS_SHORE_BC>(row(5, 1, 5, N));
    for (int it = 1; it <= 12; ++it) {
      hydro.iter = it;
      CROSS_SHORE_CURRENT();
    }
    // s V + cd max(V, 0.01) V = src, V > 0 here.
    const double s = k.three ? (2.0 * h1 - 0.5 * h2) / dt : h1 / dt;
    const double src = k.force + (k.three ? (2.0 * h1 * k.v1 - 0.5 * h2 * k.v2) / dt : h1 * k.v1 / dt);
    double expect = (-s + std::sqrt(s * s + 4.0 * cd * src)) / (2.0 * cd);
    if (expect < 0.01) expect = src / (s + cd * 0.01);
    for (int i = 1; i <= 5; ++i) EXPECT_NEAR(b.xsv(i), expect, 1e-5 * expect) << k.what << " " << i;
    if (std::string(k.what) == "steady") {
      EXPECT_NEAR(b.xsv(3), steady, 1e-5 * steady);
    }
    if (std::string(k.what) == "spin-up") {
      EXPECT_LT(b.xsv(3), 0.2 * steady);
    }
  }
}

// Lateral mixing leaves a uniform balance alone, spreads a local one, and a dry cell carries no
// current.
TEST_F(AlongString, MixingAndDryCells) {
  basin(7, 3, 50.0f, 2.0f);
  flow.vis.fill(5.0f);
  wind.windcurve_on = true;
  wind.tauwindcx = 1e-4f;
  CROSS_SHORE_BC& b = add_record<CROSS_SHORE_BC>(column(1, 1, 3, W));  // east/west string: xsu
  for (int it = 1; it <= 10; ++it) {
    hydro.iter = it;
    CROSS_SHORE_CURRENT();
  }
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(b.xsu(i), std::sqrt(1e-4f / 0.0025f), 1e-5f) << i;
  flow.iwet(b.bcells(2)) = 0;
  hydro.iter = 1;
  CROSS_SHORE_CURRENT();
  EXPECT_EQ(b.xsu(2), 0.0f);
  EXPECT_GT(b.xsu(1), 0.0f);
}

// A string cell with a dry or inactive cell on its inland side cannot pass the coast's current on,
// and a face of a string cell towards an inactive cell beside the string or in a gap of its row
// does not lead to the coast beyond: their pairs carry no current, and the string keeps the side
// most of its pairs face. The south row of a grid of 7 x 3 cells of 50 m (full-grid IDs row by
// row, row 1 = 1..7), read as the string reader reads it, under a uniform forcing along y without
// mixing: every other pair balances forcing and friction on its own.
TEST_F(AlongString, CellsThatCannotPassTheCurrentOnCarryNone) {
  struct Case {
    const char* what;
    std::vector<int> inactive, string, dry;  // full-grid IDs
    std::vector<int> closed;                 // string cells whose every pair must carry nothing
    int stray;                               // pairs facing another side than the south
  };
  const std::vector<Case> cases = {
      {"all wet", {}, {1, 2, 3, 4, 5, 6, 7}, {}, {}, 0},
      {"a dry cell behind the third", {}, {1, 2, 3, 4, 5, 6, 7}, {10}, {3}, 0},
      // The third and fourth open north as well, towards the inactive cells.
      {"inactive cells behind the third and fourth", {10, 11}, {1, 2, 3, 4, 5, 6, 7}, {}, {3, 4}, 2},
      // The fourth and sixth open east and west into the gap; the middle pair is the fourth's
      // east face, which once turned the whole string east/west.
      {"a gap in the row", {5}, {1, 2, 3, 4, 6, 7}, {}, {}, 2},
  };
  const float steady = std::sqrt(1e-4f / 0.0025f);
  for (const Case& k : cases) {
    std::string tel = "7 x 3\n0 0 0 21\n";
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 7; ++i) {
        const int id = (j - 1) * 7 + i;
        const bool off = std::find(k.inactive.begin(), k.inactive.end(), id) != k.inactive.end();
        tel += std::to_string(id) + " " + std::to_string(50 * i - 25) + " " + std::to_string(50 * j - 25) +
               " 50 50  " + std::to_string(j < 3 ? id + 7 : 0) + " 0 " + std::to_string(i < 7 ? id + 1 : 0) +
               " 0 " + std::to_string(j > 1 ? id - 7 : 0) + " 0 " + std::to_string(i > 1 ? id - 1 : 0) + " 0  " +
               (off ? "-999" : "2") + "\n";
      }
    make_tel(tel);
    flow_on_grid(2.0f);
    // Active cells by full-grid ID (a long grid numbers its cells a column at a time).
    const auto active = [](int id) { return grid.indmap(id); };
    for (int id : k.dry) flow.iwet(active(id)) = 0;
    int m = static_cast<int>(k.string.size());
    Array1<int> cells(m), faces;
    for (int i = 1; i <= m; ++i) cells(i) = active(k.string[static_cast<size_t>(i - 1)]);
    CELLSTRING_FACES(m, cells, faces);
    Pairs pairs;
    int stray = 0;
    for (int i = 1; i <= m; ++i) {
      pairs.emplace_back(cells(i), faces(i));
      if (grid.idirface(cells(i), faces(i)) != S) ++stray;
    }
    ASSERT_EQ(stray, k.stray) << k.what;
    if (k.stray > 0 && k.inactive == std::vector<int>{5}) {
      EXPECT_EQ(grid.idirface(cells(m / 2), faces(m / 2)), E) << k.what;
    }
    wind.windcurve_on = true;
    wind.tauwindcy = 1e-4f;
    CROSS_SHORE_BC& b = add_record<CROSS_SHORE_BC>(pairs);
    for (int it = 1; it <= 12; ++it) {
      hydro.iter = it;
      CROSS_SHORE_CURRENT();
    }
    for (int i = 1; i <= m; ++i) {
      const int c = b.bcells(i);
      const bool closed = grid.idirface(c, b.bfaces(i)) != S ||
                          std::find_if(k.closed.begin(), k.closed.end(),
                                       [&](int id) { return active(id) == c; }) != k.closed.end();
      EXPECT_EQ(b.xsu(i), 0.0f) << k.what << " pair " << i;
      if (closed) {
        EXPECT_EQ(b.xsv(i), 0.0f) << k.what << " pair " << i;
      } else {
        EXPECT_NEAR(b.xsv(i), steady, 1e-5f) << k.what << " pair " << i;
      }
    }
  }
}

// Strings of one and two pairs: the middle is the first pair, the set-up has one step or none,
// and the current sweep visits the cells there are.
TEST_F(AlongString, ShortStrings) {
  basin(3, 3, 100.0f, 2.0f);
  wind.windcurve_on = true;
  wind.tauwindcx = 1e-4f;
  wind.tauwindcy = 1e-4f;
  const float step = 2e-4f * 100.0f / (9.81f * 4.0f);
  for (int n : {1, 2}) {
    Array1<int> cells, faces;
    cells_faces(row(3, 1, n, N), cells, faces);
    const Array1<float> in = levels(n, 0.5f);
    Array1<float> out(n);
    BOUND_WSE_WINDWAVE(n, cells, faces, in, out);
    EXPECT_EQ(out(1), in(1)) << n;
    if (n == 2) {
      EXPECT_NEAR(out(2) - in(2), step, 1e-7f);
    }
    bnd = BC_RECORDS{};
    CROSS_SHORE_BC& b = add_record<CROSS_SHORE_BC>(row(3, 1, n, N));
    flow.p.fill(9.81f);
    CROSS_SHORE_SETUP();
    EXPECT_FLOAT_EQ(b.xswse(1), 1.0f) << n;
    if (n == 2) {
      EXPECT_NEAR(b.xswse(2) - b.xswse(1), step, 1e-7f);
    }
    for (int it = 1; it <= 6; ++it) {
      hydro.iter = it;
      CROSS_SHORE_CURRENT();
    }
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(b.xsv(i), std::sqrt(1e-4f / 0.0025f), 1e-5f) << n;
  }
  // A string without pairs is passed over.
  bnd = BC_RECORDS{};
  add_record<CROSS_SHORE_BC>({});
  CROSS_SHORE_SETUP();
  CROSS_SHORE_CURRENT();
  Array1<int> none;
  Array1<float> a, b2;
  BOUND_WSE_WINDWAVE(0, none, none, a, b2);
}

}  // namespace
}  // namespace tav::testing_boundary
