// Met stations: the station block, the series and their sources, components, smoothing, the
// inverse-distance weights (a station on a cell centre included), positions from latitude and
// longitude, the per-step wind and stress, their stops, and the same cells at any thread count.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/parallel.h"
#include "datafile/olva.h"
#include "projection/proj_convert.h"
#include "services/calendar.h"
#include "support/stops.h"
#include "wind_fixture.h"

namespace tav::testing_met {
namespace {

using support::ConsoleCapture;

std::string xys(const std::vector<std::pair<float, float>>& points) {
  std::string s = "XYS 1 " + std::to_string(points.size()) + " \"series\"\n";
  for (const auto& [t, v] : points) s += std::to_string(t) + " " + std::to_string(v) + "\n";
  return s;
}

// Returns the stress per unit of wind component, 0.0012 W Cd(W); the caller still multiplies by u
// or v. The coefficient comes from WIND_DRAG_COEF itself, so this checks only the formula around
// it. A literal coefficient is checked separately at 10 m/s.
float drag_stress(float u, float v) {
  const float W = std::sqrt(u * u + v * v);
  return 0.0012f * W * WIND_DRAG_COEF(W);
}

// Fixture for a one-day run. Tests build station blocks as text with station() or steady(), pass
// them to init(), which reads the cards and initialises the wind, and then move the clock with
// at(). Stations accumulate in the shared wind record, so a test that loops over cases calls
// WIND_DEFAULT() before each new block.
class MetStations : public WindTest {
 protected:
  // The base set-up goes first, so the period set here stands over whatever it leaves. Dates in
  // the test files are counted from this start: 06:30 on 1 June 2014 must come out as 6.5 hours.
  void SetUp() override {
    WindTest::SetUp();
    DATETIME2JDAY(2014, 6, 1, 0, 0, 0, flow_time.startjday);
    flow_time.durrun = 24.0f;
    // A full ramp leaves the winds at their series values; tests of the ramp set their own.
    flow_time.ramp = 1.0f;
  }
  // A station at (x, y) with the series of speeds and directions given at times t.
  std::string station(const std::string& name, float x, float y, const std::vector<float>& t,
                      const std::vector<float>& speed, const std::vector<float>& dir, const std::string& extra = "") {
    // Speed and direction share the times in t, so both vectors need at least as many entries as
    // t.
    std::vector<std::pair<float, float>> s, d;
    for (size_t i = 0; i < t.size(); ++i) {
      s.emplace_back(t[i], speed[i]);
      d.emplace_back(t[i], dir[i]);
    }
    // The file names come from the station name, so two stations in one block text need different
    // names, or the second would overwrite the first one's series.
    write(name + "_speed.xys", xys(s));
    write(name + "_dir.xys", xys(d));
    // extra goes in just before the end card, so it must consist of whole lines, each with its own
    // newline.
    return "MET_STATION_BEGIN\n  NAME " + name + "\n  WIND_SPEED_CURVE " + name + "_speed.xys\n" +
           "  WIND_DIRECTION_CURVE " + name + "_dir.xys\n  COORDINATES " + std::to_string(x) + " " +
           std::to_string(y) + "\n" + extra + "MET_STATION_END\n";
  }
  // A station of constant speed and direction over the day.
  std::string steady(const std::string& name, float x, float y, float speed, float dir, const std::string& extra = "") {
    // Two equal points at the ends of the day make interpolation return the same wind at any time
    // between them.
    return station(name, x, y, {0.0f, 24.0f}, {speed, speed}, {dir, dir}, extra);
  }
  // Reads the cards, expecting none to be refused, and initialises the wind. Initialisation also
  // evaluates it, which is why many tests read wind.uwind straight afterwards without calling
  // at(). Anything evaluation depends on, such as the ramp or the grid angle, must therefore be
  // set before this call.
  void init(const std::string& text) {
    ConsoleCapture quiet;
    EXPECT_EQ(cards(text), std::vector<std::string>{});
    WIND_INIT();
  }
  // Takes hours since the start of the run and repeats only the per-step evaluation; the series
  // and weights stay as init() left them.
  void at(float hours) {
    flow_time.timehrs = hours;
    METSTA_EVAL();
  }
};

// ---- The block ---------------------------------------------------------------------------------

TEST_F(MetStations, BlockCards) {
  // One block and the check on the station it produces. The cards are only read here, not
  // initialised, so the checks see values as the reader stores them.
  struct Row {
    const char* what;
    std::string text;
    std::function<void(const METSTA_REC&)> check;
    // Cards the reader hands back as not its own; the empty default means the whole block was
    // consumed.
    std::vector<std::string> refused = {};
  };
  const std::vector<Row> rows = {
      {"name, file, factor, height in feet",
       "MET_STATION_BEGIN\n  NAME \"Buoy A\"\n  MET_FILE a.h5\n  WIND_FACTOR 1.5\n  ANEMOMETER_HEIGHT 32.8084 ft\n"
       "MET_STATION_END\n",
       [](const METSTA_REC& s) {
         EXPECT_EQ(s.staname, "Buoy A");
         EXPECT_EQ(s.stafile, "a.h5");
         EXPECT_EQ(s.windfac, 1.5f);
         // 32.8084 ft x 0.3048 = 10 m: the height is stored in metres.
         EXPECT_NEAR(s.anemht, 10.0f, 1e-4f);
       }},
      {"power 0.5 is stored as 1", "MET_STA_BEGIN\n  POWER_PARAMETER 0.5\nMET_STA_END\n",
       [](const METSTA_REC& s) { EXPECT_EQ(s.power, 1.0f); }},
      {"power 8 is stored as 5", "MET_STA_BEGIN\n  POWER_PARAMETER 8\nMET_STA_END\n",
       [](const METSTA_REC& s) { EXPECT_EQ(s.power, 5.0f); }},
      {"power 2.5 as given", "MET_STA_BEGIN\n  POWER_PARAMETER 2.5\nMET_STA_END\n",
       [](const METSTA_REC& s) { EXPECT_EQ(s.power, 2.5f); }},
      {"odd smoothing width raised", "MET_STA_BEGIN\n  SMOOTHING_WIDTH 3\n  TIME_SMOOTH_ITER 2\nMET_STA_END\n",
       [](const METSTA_REC& s) {
         // The reader only makes the width even, 3 to 4. Initialisation later turns it into an odd
         // window, 4 to 5, as the smoothing test shows.
         EXPECT_EQ(s.wsmooth, 4);
         EXPECT_EQ(s.nsmooth, 2);
       }},
      {"even smoothing width kept", "MET_STA_BEGIN\n  TIME_SMOOTH_WIDTH 4\nMET_STA_END\n",
       [](const METSTA_REC& s) { EXPECT_EQ(s.wsmooth, 4); }},
      {"longitude 75 stored as -75", "MET_STA_BEGIN\n  LONGITUDE 75\nMET_STA_END\n",
       [](const METSTA_REC& s) { EXPECT_EQ(s.lonsta, -75.0f); }},
      {"longitude -75 stored as 75", "MET_STA_BEGIN\n  LONGITUDE -75\nMET_STA_END\n",
       [](const METSTA_REC& s) { EXPECT_EQ(s.lonsta, 75.0f); }},
      {"longitude 285 stored as 285", "MET_STA_BEGIN\n  LONGITUDE 285\nMET_STA_END\n",
       [](const METSTA_REC& s) { EXPECT_EQ(s.lonsta, 285.0f); }},
      {"latitude and longitude", "MET_STA_BEGIN\n  LATITUDE_LONGITUDE 30.5, 81.25\nMET_STA_END\n",
       [](const METSTA_REC& s) {
         EXPECT_EQ(s.latsta, 30.5f);
         EXPECT_EQ(s.lonsta, -81.25f);
         // No COORDINATES card was given, so the x position keeps its -999 marker.
         EXPECT_EQ(s.xsta, -999.0f);
       }},
      {"OLVA curve by the dataset card", "MET_STA_BEGIN\n  WIND_INPUT_CURVE w.h5 Winds/A\nMET_STA_END\n",
       [](const METSTA_REC& s) {
         // A file followed by a dataset path fills stafile and stapath, whichever of the two curve
         // cards carries it.
         EXPECT_EQ(s.stafile, "w.h5");
         EXPECT_EQ(s.stapath, "Winds/A");
       }},
      {"OLVA curve by the direction card", "MET_STA_BEGIN\n  WIND_DIRECTION_CURVE w.h5 Winds/B\nMET_STA_END\n",
       [](const METSTA_REC& s) {
         EXPECT_EQ(s.stafile, "w.h5");
         EXPECT_EQ(s.stapath, "Winds/B");
       }},
      {"two XY files", "MET_STA_BEGIN\n  WIND_SPEED_CURVE s.xys\n  WIND_DIRECTION_CURVE d.xys\nMET_STA_END\n",
       [](const METSTA_REC& s) {
         // With two XY files the same two fields are used differently: stafile holds the speed
         // file and stapath the direction file.
         EXPECT_EQ(s.stafile, "s.xys");
         EXPECT_EQ(s.stapath, "d.xys");
       }},
      {"comments and unknown words count; the block ends after 20 lines",
       [] {
         // "NAME first" and the 19 filler lines use up the 20 lines of the block. The second NAME
         // and the end card then fall outside it and come back as refused, while the unknown words
         // inside the block are not reported.
         std::string t = "MET_STA_BEGIN\n  NAME first\n";
         for (int i = 0; i < 19; ++i) t += i % 2 ? "! comment\n" : "  SOMETHING 1\n";
         return t + "  NAME late\nMET_STA_END\n";
       }(),
       [](const METSTA_REC& s) { EXPECT_EQ(s.staname, "first"); },
       {"NAME", "MET_STA_END"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Clears the previous row's station, so that each block becomes station 1.
    WIND_DEFAULT();
    ConsoleCapture quiet;
    EXPECT_EQ(cards(r.text), r.refused);
    ASSERT_EQ(wind.nmetsta, 1);
    EXPECT_TRUE(wind.metsta_on);
    r.check(wind.metsta(1));
  }
}

TEST_F(MetStations, BlocksAddStationsAndShareTheProjection) {
  cards("MET_STATION_BEGIN\n  NAME one\n  COORDINATES 10 20\nMET_STATION_END\n"
        "METEOROLOGICAL_STATION_BEGIN\n  NAME two\n  LATITUDE 29\nMETEOROLOGICAL_STATION_END\n");
  ASSERT_EQ(wind.nmetsta, 2);
  EXPECT_EQ(wind.metsta(1).staname, "one");
  EXPECT_EQ(wind.metsta(1).xsta, 10.0f);
  EXPECT_EQ(wind.metsta(2).latsta, 29.0f);
  // The second block's latitude made the wind projection geographic in degrees, for both.
  EXPECT_EQ(wind.windproj.hsystem, 0);
  EXPECT_EQ(wind.windproj.hunits, 4);
  // A third block with its own projection replaces the geographic one set by the second, because
  // the projection is held once for all stations and not per station.
  cards("MET_STA_BEGIN\n  HORIZ_PROJ_BEGIN\n  DATUM NAD83\n  SYSTEM UTM\n  ZONE 17\n  HORIZ_PROJ_END\nMET_STA_END\n");
  EXPECT_EQ(wind.nmetsta, 3);
  EXPECT_EQ(wind.windproj.hsystem, 1);
  EXPECT_EQ(wind.windproj.hzone, 17);
}

// ---- Weights -------------------------------------------------------------------------------------

TEST_F(MetStations, OneStationGivesEveryCellItsWind) {
  // Distance cancels for a lone station, (1/d) / (1/d) = 1, however far away it lies. Direction is
  // where the wind blows from, so 270 degrees gives a positive u.
  init(steady("far", 5000.0f, -3000.0f, 10.0f, 270.0f));
  for (int i = 1; i <= grid.ncells; ++i) {
    EXPECT_EQ(wind.metstawgt(1, i), 1.0f);
    EXPECT_NEAR(wind.uwind(i), 10.0f, 1e-5f);
    EXPECT_NEAR(wind.vwind(i), 0.0f, 1e-5f);
  }
}

TEST_F(MetStations, InverseDistanceWeights) {
  // Cell 1 is centred on (50, 50): stations 1 and 3 m away.
  struct Row {
    const char* power;
    float w1, w2;
  };
  // With power 1 the weights are 1 / (1 + 1/3) = 0.75 and 0.25; with power 2 they are 1 / (1 +
  // 1/9) = 0.9 and 0.1.
  for (const Row& r : {Row{"1", 0.75f, 0.25f}, Row{"2", 0.9f, 0.1f}}) {
    SCOPED_TRACE(r.power);
    WIND_DEFAULT();
    const std::string p = std::string("  POWER_PARAMETER ") + r.power + "\n";
    // A blows towards +x and B towards -x, so the weighted wind in cell 1 is 6 - 1 = 5 m/s for
    // power 1 and 7.2 - 0.4 = 6.8 m/s for power 2. Swapped weights would show at once.
    init(steady("A", 51.0f, 50.0f, 8.0f, 270.0f, p) + steady("B", 50.0f, 47.0f, 4.0f, 90.0f, p));
    EXPECT_FLOAT_EQ(wind.metstawgt(1, 1), r.w1);
    EXPECT_FLOAT_EQ(wind.metstawgt(2, 1), r.w2);
    EXPECT_NEAR(wind.uwind(1), r.w1 * 8.0f - r.w2 * 4.0f, 1e-5f);
    for (int i = 1; i <= grid.ncells; ++i) EXPECT_NEAR(wind.metstawgt(1, i) + wind.metstawgt(2, i), 1.0f, 1e-6f);
  }
}

// A mesh places its cells by their centroids (it fills no Cartesian centres).
TEST_F(MetStations, MeshCellsAreWeightedAtTheirCentroids) {
  // Two triangles and a quadrilateral, with nodes numbered from 1. Their centroids are (200, 100),
  // (100, 200) and (450, 150), the values in cx and cy below.
  support::make_mesh({{0, 0}, {300, 0}, {300, 300}, {0, 300}, {600, 0}, {600, 300}}, {{1, 2, 3}, {1, 3, 4}, {2, 5, 6, 3}});
  // The premise of the test: with xg empty, weights taken from the Cartesian centres would have
  // nothing to read.
  ASSERT_TRUE(grid.xg.empty());
  init(steady("A", -100.0f, 50.0f, 8.0f, 270.0f) + steady("B", 900.0f, 250.0f, 4.0f, 90.0f));
  const float cx[3] = {200.0f, 100.0f, 450.0f}, cy[3] = {100.0f, 200.0f, 150.0f};
  for (int i = 1; i <= 3; ++i) {
    ASSERT_NEAR(grid.x(i), cx[i - 1], 1e-3f);
    ASSERT_NEAR(grid.y(i), cy[i - 1], 1e-3f);
    // Worked out in double precision, apart from the code under test. No power card is given, so
    // this also fixes the default power at 1.
    const double wa = 1.0 / std::hypot(-100.0 - cx[i - 1], 50.0 - cy[i - 1]);
    const double wb = 1.0 / std::hypot(900.0 - cx[i - 1], 250.0 - cy[i - 1]);
    EXPECT_NEAR(wind.metstawgt(1, i), wa / (wa + wb), 1e-6) << "cell " << i;
    EXPECT_NEAR(wind.uwind(i), (8.0 * wa - 4.0 * wb) / (wa + wb), 1e-4) << "cell " << i;
  }
}

TEST_F(MetStations, StationOnACellCentreGivesThatCellItsOwnWind) {
  // The first station sits exactly on the centre of cell 2, where 1/d has no finite value. The
  // second blows from the north, so any share of it leaking into that cell would show as a nonzero
  // v.
  init(steady("on", 150.0f, 50.0f, 6.0f, 270.0f) + steady("off", 300.0f, 150.0f, 12.0f, 0.0f));
  EXPECT_EQ(wind.metstawgt(1, 2), 1.0f);
  EXPECT_EQ(wind.metstawgt(2, 2), 0.0f);
  EXPECT_NEAR(wind.uwind(2), 6.0f, 1e-5f);
  EXPECT_NEAR(wind.vwind(2), 0.0f, 1e-5f);
  // A division by zero distance would give infinity or NaN, which could spread from the wind into
  // the stress, so both are checked in each cell.
  for (int i = 1; i <= grid.ncells; ++i) {
    EXPECT_TRUE(std::isfinite(wind.uwind(i)) && std::isfinite(wind.vwind(i)));
    EXPECT_TRUE(std::isfinite(wind.tauwindx(i)) && std::isfinite(wind.tauwindy(i)));
  }
}

// ---- Series ----------------------------------------------------------------------------------------

TEST_F(MetStations, ComponentsInTheGridAxes) {
  struct Row {
    const char* what;
    float speed, dir;
    std::string extra, grid_cards;
    float u, v;
  };
  const float W = 10.0f;
  // On an unturned grid u = -W sin(dir) and v = -W cos(dir). A missing speed or direction counts
  // as calm. On the turned grid the x axis points 30 degrees south of east, so a wind blowing
  // south has u = W sin 30 = 0.5 W and v = -W cos 30 = -0.866 W.
  const std::vector<Row> rows = {
      {"from the north", W, 0.0f, "", "", 0.0f, -W},
      {"from the east", W, 90.0f, "", "", -W, 0.0f},
      {"missing speed", -999.0f, 90.0f, "", "", 0.0f, 0.0f},
      {"missing direction", W, -999.0f, "", "", 0.0f, 0.0f},
      {"factor, and the anemometer height not applied", W, 0.0f,
       "  WIND_FACTOR 1.5\n  ANEMOMETER_HEIGHT 5\n", "", 0.0f, -1.5f * W},
      {"from the north on a grid turned 30 degrees clockwise", W, 0.0f, "", "30", 0.5f * W, -0.8660254f * W},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    WIND_DEFAULT();
    // The row gives a clockwise turn, while gridangle is set to 360 minus it: 30 becomes 330. It
    // is set before init(), which already computes the components.
    grid.gridangle = r.grid_cards.empty() ? 0.0f : 360.0f - std::stof(r.grid_cards);
    init(steady("S", 0.0f, 0.0f, r.speed, r.dir, r.extra));
    EXPECT_NEAR(wind.uwind(1), r.u, 1e-4f);
    EXPECT_NEAR(wind.vwind(1), r.v, 1e-4f);
  }
  // The last row leaves 330 in the grid; this keeps the turn from outliving the test.
  grid.gridangle = 0.0f;
}

TEST_F(MetStations, SmoothingWindow) {
  // A lone spike of 10 m/s from the west among calm points: one pass of a window of m values
  // leaves m points of 10/m.
  std::vector<float> t, speed, dir;
  // The spike is the sixth of 11 points, far enough from both ends that a window of 5 fits around
  // it whole.
  for (int i = 0; i < 11; ++i) {
    t.push_back(static_cast<float>(i));
    speed.push_back(i == 5 ? 10.0f : 0.0f);
    dir.push_back(270.0f);
  }
  struct Row {
    int card, window;
  };
  // An odd card is first raised to the next even number, and the window is one more than that: 3
  // becomes 4 and then 5, 4 becomes 5, 1 becomes 2 and then 3. Zero gives a window of one point,
  // which leaves the series unchanged.
  for (const Row& r : {Row{3, 5}, Row{4, 5}, Row{1, 3}, Row{0, 1}}) {
    SCOPED_TRACE(r.card);
    WIND_DEFAULT();
    init(station("S", 0.0f, 0.0f, t, speed, dir,
                 "  SMOOTHING_ITERATIONS 1\n  SMOOTHING_WIDTH " + std::to_string(r.card) + "\n"));
    const METSTA_REC& s = wind.metsta(1);
    int nonzero = 0;
    // Adds one for each point the spike reached; the threshold ignores rounding residue.
    for (int i = 1; i <= s.npts; ++i) nonzero += std::abs(s.usta(i)) > 1e-3f;
    EXPECT_EQ(nonzero, r.window);
    EXPECT_NEAR(s.usta(6), 10.0f / static_cast<float>(r.window), 1e-5f);
    // After initialisation wsmooth holds the window itself and no longer the even card value. The
    // case without smoothing makes no claim about it.
    if (r.window > 1) { EXPECT_EQ(s.wsmooth, r.window); }
  }
}

TEST_F(MetStations, InterpolationRampAndStress) {
  init(station("S", 0.0f, 0.0f, {0.0f, 2.0f}, {4.0f, 8.0f}, {270.0f, 270.0f}));
  struct Row {
    float t, ramp, u;
  };
  // Halfway between 4 and 8 gives 6. Times before the first or after the last point hold the end
  // value, 4 or 8, with no extrapolation. A ramp of 0.5 halves 6 to 3, and a ramp of 0 gives calm.
  for (const Row& r : {Row{1.0f, 1.0f, 6.0f}, Row{-1.0f, 1.0f, 4.0f}, Row{5.0f, 1.0f, 8.0f}, Row{1.0f, 0.5f, 3.0f},
                       Row{1.0f, 0.0f, 0.0f}}) {
    SCOPED_TRACE(r.t);
    flow_time.ramp = r.ramp;
    at(r.t);
    // The ramp multiplies the wind; the Eulerian stress is 0.0012 W Cd(W) u of the ramped wind.
    EXPECT_NEAR(wind.uwind(3), r.u, 1e-5f);
    // The station's own current wind carries the ramp too, not just the cells.
    EXPECT_NEAR(wind.metsta(1).uwsta, r.u, 1e-5f);
    EXPECT_FLOAT_EQ(wind.tauwindx(3), drag_stress(wind.uwind(3), wind.vwind(3)) * wind.uwind(3));
  }
  // 10 m/s: 0.0012 x 10 x 0.0016146 x 10.
  WIND_DEFAULT();
  // The last row left the ramp at 0, and init() evaluates the wind, so it must be back at 1 first.
  flow_time.ramp = 1.0f;
  init(steady("T", 0.0f, 0.0f, 10.0f, 0.0f));
  // The coefficient is a literal here, so a change in the drag law itself shows up. The tolerance
  // is one part in ten thousand of the expected 1.9375e-4.
  EXPECT_NEAR(wind.tauwindy(1), -0.0012f * 10.0f * 0.0016146f * 10.0f, 1e-4f * 1.9375e-4f);
  EXPECT_NEAR(wind.tauwindx(1), 0.0f, 1e-9f);
}

TEST_F(MetStations, LagrangianFrameWritesNoStress) {
  init("WIND_REFERENCE_FRAME LAGRANGIAN\n" + steady("S", 0.0f, 0.0f, 10.0f, 0.0f));
  EXPECT_TRUE(wind.tauwindx.empty());
  // Initialisation leaves the stress arrays unallocated in this frame. The test sizes them itself
  // and fills them with 7, so that a write during evaluation would be visible.
  wind.tauwindx.resize(grid.ncellsD);
  wind.tauwindy.resize(grid.ncellsD);
  wind.tauwindx.fill(7.0f);
  wind.tauwindy.fill(7.0f);
  at(3.0f);
  // The wind must still be evaluated; otherwise the untouched stress would prove nothing.
  EXPECT_NEAR(wind.vwind(1), -10.0f, 1e-5f);
  for (int i = 1; i <= grid.ncellsD; ++i) {
    EXPECT_EQ(wind.tauwindx(i), 7.0f);
    EXPECT_EQ(wind.tauwindy(i), 7.0f);
  }
}

TEST_F(MetStations, OlvaTsdAndYearlySources) {
  {
    const std::string file = dir_.path("met.h5");
    hid_t f = -1, g = -1;
    ASSERT_GE(ovCreateFile(file, true, f), 0);
    ASSERT_GE(ovCreateGenericGroup(f, "Stations/A", g), 0);
    const std::vector<float> t = {0.0f, 2.0f}, m = {4.0f, 8.0f}, d = {90.0f, 90.0f};
    ASSERT_GE(ovWriteFloatProperty(g, "Times", 2, t.data(), -1), 0);
    ASSERT_GE(ovWriteFloatProperty(g, "Magnitude", 2, m.data(), -1), 0);
    ASSERT_GE(ovWriteFloatProperty(g, "Direction", 2, d.data(), -1), 0);
    // The group and then the file are closed before init() opens the same file to read it.
    ovCloseGroup(g);
    ovCloseFile(f);
  }
  // ".tsd": seconds after its own start, 06:30 on the run's start day.
  write("b.tsd", "TIME_SERIES\n\"Wind\" \"B\" 3 2 \"06/01/2014 06:30:00\"\n0.0 5.0 270.0\n3600.0 7.0 270.0\n");
  // Yearly files: half an hour before the start and the start itself both enter at time 0.
  write("42040h2014.txt",
        "#YY  MM DD hh mm WDIR WSPD GST  WVHT   DPD   APD MWD   PRES  ATMP\n"
        "#yr  mo dy hr mn degT m/s  m/s     m   sec   sec degT   hPa  degC\n"
        "2014 05 31 23 30 270  2.0  3.0 99.00 99.00 99.00 999 1010.0  20.0\n"
        "2014 06 01 00 00 270  3.0  3.0 99.00 99.00 99.00 999 1010.0  20.0\n"
        "2014 06 01 01 00 270  5.0  3.0 99.00 99.00 99.00 999 1010.0  20.0\n"
        "2014 06 02 00 30 270  5.0  3.0 99.00 99.00 99.00 999 1010.0  20.0\n");
  init("MET_STATION_BEGIN\n  NAME A\n  WIND_INPUT_CURVE met.h5 Stations/A\n  COORDINATES 0 0\nMET_STATION_END\n"
       "MET_STATION_BEGIN\n  NAME B\n  MET_FILE b.tsd\n  COORDINATES 0 0\nMET_STATION_END\n"
       "MET_STATION_BEGIN\n  NAME 42040\n  COORDINATES 0 0\nMET_STATION_END\n");
  const METSTA_REC &a = wind.metsta(1), &b = wind.metsta(2), &c = wind.metsta(3);
  EXPECT_EQ(a.npts, 2);
  EXPECT_EQ(b.npts, 2);
  // 06:30 is 6.5 hours into the run, and the second row, 3600 seconds later, lands on 7.5.
  EXPECT_FLOAT_EQ(b.tsta(1), 6.5f);
  EXPECT_FLOAT_EQ(b.tsta(2), 7.5f);
  // All four observations are kept: the one half an hour before the start, the start, 01:00, and
  // 00:30 the next day, which lies within the hour of margin after the end.
  EXPECT_EQ(c.npts, 4);
  // A blank directory is the flow directory; the station's file is its name.
  EXPECT_EQ(c.stafile, "42040");
  EXPECT_EQ(c.stapath, dir_.dir());
  at(0.0f);
  EXPECT_NEAR(a.uwsta, -4.0f, 1e-5f);
  EXPECT_NEAR(b.uwsta, 5.0f, 1e-5f);
  // Two observations at time 0: the later, not 0/0.
  EXPECT_NEAR(c.uwsta, 3.0f, 1e-5f);
  // Halfway between 3 m/s at hour 0 and 5 m/s at hour 1.
  at(0.5f);
  EXPECT_NEAR(c.uwsta, 4.0f, 1e-5f);
  // Station A is past its last point at hour 2 and holds 8 m/s, from the east and so negative; B
  // is halfway between 5 and 7.
  at(7.0f);
  EXPECT_NEAR(a.uwsta, -8.0f, 1e-5f);
  EXPECT_NEAR(b.uwsta, 6.0f, 1e-5f);
}

// ---- Stops -----------------------------------------------------------------------------------------

TEST_F(MetStations, SeriesStops) {
  const std::string dat = write("s.dat", "0 5 90\n");
  const std::string onecol = write("one.tsd", "\"Wind\" \"B\" 2 2 \"06/01/2014 00:00:00\"\n0.0 5.0\n60.0 6.0\n");
  write("s2.xys", xys({{0.0f, 5.0f}, {1.0f, 6.0f}}));
  write("d3.xys", xys({{0.0f, 90.0f}, {1.0f, 90.0f}, {2.0f, 90.0f}}));
  // The file exists but holds no group, so the stop must come from reading the series and not from
  // a missing file.
  const std::string empty_h5 = dir_.path("empty.h5");
  {
    hid_t f = -1;
    ASSERT_GE(ovCreateFile(empty_h5, true, f), 0);
    ovCloseFile(f);
  }
  const std::string pause = "  Press any key to continue.";
  struct Row {
    const char* what;
    std::string block;
    std::vector<std::string> tail;
  };
  const std::vector<Row> rows = {
      {"file not found", "  MET_FILE nothere.xys\n",
       {"ERROR: Could not Find Meteorological File: " + dir_.dir() + "nothere.xys", pause}},
      {"a kind of file that holds no series", "  MET_FILE s.dat\n",
       {"ERROR: No valid data found for Met Station:", "Sta", " Remove station or replace with another", pause}},
      {"speed and direction of different lengths", "  WIND_SPEED_CURVE s2.xys\n  WIND_DIRECTION_CURVE d3.xys\n",
       {"ERROR: Time series length in wind speed and direction ", "  files do not match.", pause}},
      {"a .tsd file of one value column", "  MET_FILE one.tsd\n",
       {"ERROR: Met Station file " + dir_.dir() + "one.tsd needs speed and direction columns", pause}},
      {"an OLVA file without the group", "  WIND_INPUT_CURVE empty.h5 Stations/None\n",
       {"ERROR: Could not read Met Station series: " + empty_h5 + " Stations/None", pause}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    WIND_DEFAULT();
    {
      ConsoleCapture quiet;
      // Reading the cards succeeds even for a bad source: the files are opened in METSTA_INIT, so
      // that is where the stop is expected.
      cards("MET_STATION_BEGIN\n  NAME Sta\n" + r.block + "MET_STATION_END\n");
    }
    const std::vector<std::string> lines = support::lines_of_stop([] { METSTA_INIT(); });
    ASSERT_GE(lines.size(), r.tail.size());
    // Only the last lines are compared, because other messages may be printed before the error.
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(r.tail.size()), lines.end()), r.tail);
  }
}

// ---- Positions -----------------------------------------------------------------------------------

TEST_F(MetStations, PositionsFromLatitudeAndLongitude) {
  // A NAD83 UTM zone 17 grid. Station A is given by latitude and longitude (81 W is zone 17's
  // central meridian: easting 500 000 m, and 30 N lies 0.9996 x 3 320 113 m north of the
  // equator); B by grid coordinates only, which it keeps.
  grid.gridproj.hdatum = 1;
  grid.gridproj.hsystem = 1;
  grid.gridproj.hzone = 17;
  grid.gridproj.hunits = 2;
  grid.avglat = 30.0f;
  // A also gets COORDINATES 0 0, which the converted latitude and longitude must replace; B has no
  // latitude or longitude and so is not converted.
  init(steady("A", 0.0f, 0.0f, 10.0f, 0.0f, "  LATITUDE_LONGITUDE 30.0 81.0\n") +
       steady("B", 120.0f, 60.0f, 10.0f, 0.0f));
  // Repeats the conversion by hand from a copy of the wind projection, set to geographic (0) in
  // degrees (4). The copy leaves the program's own projection untouched.
  PROJECTION_REC geo = wind.windproj;
  EXPECT_EQ(geo.hdatum, 1);
  geo.hsystem = 0;
  geo.hunits = 4;
  Array1<float> x(1), y(1);
  // West is negative here, although the card gave 81 as a positive number.
  x(1) = -81.0f;
  y(1) = 30.0f;
  PROJ_CONVERT(geo, grid.gridproj, 1, x, y);
  // The same routine on the same input must agree exactly. The two checks after these compare with
  // known UTM values, which would catch an error shared by both conversions.
  EXPECT_EQ(wind.metsta(1).xsta, x(1));
  EXPECT_EQ(wind.metsta(1).ysta, y(1));
  EXPECT_NEAR(wind.metsta(1).xsta, 500000.0f, 0.5f);
  EXPECT_NEAR(wind.metsta(1).ysta, 3318785.3f, 1.0f);
  EXPECT_EQ(wind.metsta(2).xsta, 120.0f);
  EXPECT_EQ(wind.metsta(2).ysta, 60.0f);
  // B is within metres of every cell, A hundreds of kilometres away: B's weight dominates.
  for (int i = 1; i <= grid.ncells; ++i) EXPECT_GT(wind.metstawgt(2, i), 0.999f);
}

// ---- Threads -------------------------------------------------------------------------------------

TEST_F(MetStations, SameCellsOnOneTwoAndFourThreads) {
  // 6000 cells give several threads real shares of the work. The stations differ in power, speed
  // and direction, so the cells get differing sums.
  support::make_uniform_cart(120, 50, 100.0f);
  init(station("A", 0.0f, 0.0f, {0.0f, 3.0f}, {5.0f, 11.0f}, {10.0f, 130.0f}, "  POWER_PARAMETER 2\n") +
       station("B", 12000.0f, 2500.0f, {0.0f, 3.0f}, {7.0f, 3.0f}, {200.0f, 250.0f}) +
       station("C", 6000.0f, 5000.0f, {0.0f, 3.0f}, {9.0f, 14.0f}, {300.0f, 20.0f}, "  POWER_PARAMETER 3\n"));
  // A partial ramp and a time between the series points bring interpolation, ramp and weights all
  // into the result.
  flow_time.ramp = 0.7f;
  std::vector<std::vector<float>> first;
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    at(1.3f);
    std::vector<std::vector<float>> got;
    for (const Array1<float>* a : {&wind.uwind, &wind.vwind, &wind.tauwindx, &wind.tauwindy})
      got.emplace_back(a->data(), a->data() + a->size());
    // The single-thread pass is the reference. The later ones are compared with ==, without a
    // tolerance, so even a change in the order of summation that alters the last bit fails.
    if (first.empty())
      first = got;
    else
      for (size_t k = 0; k < got.size(); ++k) EXPECT_TRUE(got[k] == first[k]) << "array " << k;
  }
  // omp_set_num_threads outlasts the test, so the thread count is put back for those that follow.
  restore_startup_threads();
}

}  // namespace
}  // namespace tav::testing_met
