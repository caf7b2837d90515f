// Met field evaluation through the wind set-up: which records are due when, the approach from
// zero and the hold after the end, the corners that count, the stress, the pressure and its
// gradient, the stress files, the block, and results that do not depend on the thread count.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "met_field_fixture.h"
#include "support/stops.h"

namespace tav::testing_met {
namespace {

using support::ConsoleCapture;

// Cd(10 m/s) of the drag law, and the kinematic stress of 10 m/s.
constexpr double kCd10 = 0.0016146;
constexpr double kTau10 = 0.0012 * kCd10 * 100.0;  // 1.9375e-4

class MetEval : public MetFieldTest {
 protected:
  // Cards, then the set-up (which evaluates at flow_time.timehrs); the console lines.
  std::vector<std::string> init(const std::string& text) {
    ConsoleCapture c;
    EXPECT_EQ(cards(text), std::vector<std::string>{});
    WIND_INIT();
    return c.lines();
  }
  std::vector<std::string> eval_at(float t) {
    flow_time.timehrs = t;
    ConsoleCapture c;
    WINDPRESFIELD_EVAL();
    return c.lines();
  }
  // A single file over the 2 x 2 met grid of the cards below: each record one line per point.
  static std::string single_record(float u, float v, float p) {
    std::string r;
    for (int k = 0; k < 4; ++k)
      r += std::to_string(u) + " " + std::to_string(v) + " " + std::to_string(p) + "\n";
    return r;
  }
  // Met points at x -50 and 450, y 250 and -50: every cell inside one met cell.
  static constexpr const char* kSingleCards =
      "WIND_PRESSURE_SINGLE_FILE met.dat\nWIND_GRID_PARAMETERS 2 2 250 -50 300 500\nWIND_TIME_INCREMENT 1 hrs\n";
};

TEST_F(MetEval, SingleFileRecordsComeDueOnTime) {
  write("met.dat", single_record(1, 0, 1000) + single_record(2, 0, 1001) + single_record(3, 0, 1002));
  init(kSingleCards);
  const WIND_DATA& w = wind;
  // At t = 0: record 1 at 0, record 2 at 1.
  EXPECT_EQ(w.twind1, 0.0f);
  EXPECT_EQ(w.twind2, 1.0f);
  EXPECT_EQ(w.tpres1, 0.0f);
  EXPECT_EQ(w.tpres2, 1.0f);
  EXPECT_FLOAT_EQ(w.uwind(1), 1.0f);
  EXPECT_FLOAT_EQ(w.pressatm(1), 100000.0f);
  eval_at(0.5f);
  EXPECT_FLOAT_EQ(w.uwind(3), 1.5f);
  EXPECT_FLOAT_EQ(w.pressatm(3), 100050.0f);
  // A time equal to the later record's reads the next.
  eval_at(1.0f);
  EXPECT_EQ(w.twind1, 1.0f);
  EXPECT_EQ(w.twind2, 2.0f);
  EXPECT_FLOAT_EQ(w.uwind(1), 2.0f);
  // Just short of it (by more than 1e-5 h) it does not.
  eval_at(1.9999f);
  EXPECT_EQ(w.twind2, 2.0f);
  // The file ends while the record at 3 h is read: one warning, then the last record holds.
  EXPECT_EQ(eval_at(2.0f), (std::vector<std::string>{"", "WARNING: End of Meteorologic Single File Reached"}));
  for (float t : {2.0f, 2.5f, 3.0f, 10.0f}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(eval_at(t), std::vector<std::string>{});
    EXPECT_FLOAT_EQ(w.uwind(4), 3.0f);
    EXPECT_FLOAT_EQ(w.pressatm(4), 100200.0f);
  }
  // Times the ramp, wind and pressure alike.
  flow_time.ramp = 0.5f;
  eval_at(11.0f);
  EXPECT_FLOAT_EQ(w.uwind(4), 1.5f);
  EXPECT_FLOAT_EQ(w.pressatm(4), 50100.0f);
}

// The first Oceanweather record 3 h after the start is approached from zero at -1 h.
TEST_F(MetEval, FirstRecordAfterTheStartIsApproachedFromZero) {
  write("s.win", "title\n" + owi_record("200408010300", "8 8 8 8", "0 0 0 0") + owi_record("200408010600", "4 4 4 4", "0 0 0 0"));
  init("OCEANWEATHER_WIND_FILE s.win\n");
  const WIND_DATA& w = wind;
  EXPECT_EQ(w.twind1, -1.0f);
  EXPECT_EQ(w.twind2, 3.0f);
  EXPECT_FLOAT_EQ(w.uwind(1), 2.0f);  // at 0 h, a quarter of the way
  eval_at(1.0f);
  EXPECT_FLOAT_EQ(w.uwind(1), 4.0f);  // half
  eval_at(3.0f);
  EXPECT_EQ(w.twind2, 6.0f);
  EXPECT_FLOAT_EQ(w.uwind(5), 8.0f);
  // The stress of the ramped wind: 8 m/s.
  const float Cd8 = WIND_DRAG_COEF(8.0f);
  EXPECT_FLOAT_EQ(w.tauwindx(5), 0.0012f * Cd8 * 8.0f * 8.0f);
  EXPECT_EQ(w.tauwindy(5), 0.0f);
}

// A damaged Oceanweather record, wind or pressure, the first or a later one, stops the run where
// it is read, naming the file and the record's time: the last good record (or none) holding for
// the rest of the run would force it with a field the file does not give.
TEST_F(MetEval, DamagedOceanweatherRecordStops) {
  const std::string wind = owi_record("200408010000", "8 8 8 8", "0 0 0 0") +
                           owi_record("200408010300", "4 4 4 4", "0 0 0 0");
  const std::string pres = owi_record("200408010000", "1000 1000 1000 1000") +
                           owi_record("200408010300", "1010 1010 1010 1010");
  struct Case {
    const char* what;
    std::string win, pre;
    float at;  // the time of the evaluation that meets the damage; -1 for the set-up
    std::string missing, file, hours;
  };
  const std::vector<Case> cases = {
      {"first wind record one value short", "title\n" + owi_record("200408010000", "8 8 8", "0 0 0 0"), "", -1.0f,
       "Wind", "s.win", "0.00"},
      {"later wind record without its east block", "title\n" + wind + owi_record("200408010600", "4 4 4 4"), "",
       3.0f, "Wind", "s.win", "6.00"},
      {"later pressure record with a letter", "title\n" + wind + owi_record("200408010600", "1 1 1 1", "0 0 0 0"),
       "title\n" + pres + owi_record("200408010600", "1010 x 1010 1010"), 3.0f, "Pressure", "s.pre", "6.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WIND_DEFAULT();
    metfield = MET_FIELD_DATA{};
    flow_time.timehrs = 0.0;
    const std::string win = write("s.win", c.win);
    const std::string pre = write("s.pre", c.pre);
    std::string card = "OCEANWEATHER_WIND_FILE s.win\n";
    if (!c.pre.empty()) card += "OCEANWEATHER_PRES_FILE s.pre\n";
    std::vector<std::string> lines;
    if (c.at < 0.0f) {
      ASSERT_EQ(cards(card), std::vector<std::string>{});
      lines = support::lines_of_stop([] { WIND_INIT(); });
    } else {
      init(card);
      flow_time.timehrs = c.at;
      lines = support::lines_of_stop([] { WINDPRESFIELD_EVAL(); });
    }
    std::vector<std::string> errors;
    for (const std::string& l : lines)
      if (l.rfind("ERROR", 0) == 0) errors.push_back(l);
    const std::string path = c.file == "s.win" ? win : pre;  // the name as the run's folder resolves it
    EXPECT_EQ(errors, (std::vector<std::string>{"ERROR: Missing data in Oceanweather " + c.missing + " File",
                                                 "ERROR: Could not read the record at " + c.hours + " h of " + path}));
  }
}

// An invalid corner is left out and the rest renormalised; with none the defaults.
TEST_F(MetEval, CornersThatCount) {
  // Met points at x 0 and 400, y 200 and 0: cell 1 (50, 50) has the bilinear weights 0.21875
  // (row 1, column 1), 0.03125 (row 1, column 2), 0.65625 (row 2, column 1), 0.09375 (row 2,
  // column 2).
  const std::string cards =
      "WIND_PRESSURE_SINGLE_FILE met.dat\nWIND_GRID_PARAMETERS 2 2 200 0 200 400\nWIND_TIME_INCREMENT 1 hrs\n";
  write("met.dat", "-9999 0 1000\n2 0 1010\n4 0 1002\n8 0 1008\n");
  init(cards);
  // The wind of corner (1, 1) is undefined: the other three, renormalised.
  const float expected = (0.03125f * 2.0f + 0.65625f * 4.0f + 0.09375f * 8.0f) / (1.0f - 0.21875f);
  EXPECT_NEAR(wind.uwind(1), expected, 1e-5f);
  // Its pressure is valid: all four count.
  EXPECT_NEAR(wind.pressatm(1), 100.0f * (0.21875f * 1000 + 0.03125f * 1010 + 0.65625f * 1002 + 0.09375f * 1008), 0.02f);

  // All four corners invalid: out of range, undefined, the other component undefined.
  WIND_DEFAULT();
  metfield = MET_FIELD_DATA{};
  write("met.dat", "100 0 400\n-9999 0 -9999\n1 -9999 1050\n-150 0 2000\n");
  init(cards + "WIND_PRESSURE_BEGIN\nDEFAULT_VELOCITY 3.5\nDEFAULT_PRESSURE 1012\nWIND_PRESSURE_END\n");
  for (int i = 1; i <= grid.ncells; ++i) {
    EXPECT_EQ(wind.uwind(i), 3.5f);
    EXPECT_EQ(wind.pressatm(i), 101200.0f);
  }
}

TEST_F(MetEval, StressAndPressureGradient) {
  // 10 m/s along x everywhere; the pressure falls by 1 mb per 100 m along x.
  const std::string rec = "10 0 1010.5\n10 0 1005.5\n10 0 1010.5\n10 0 1005.5\n";
  write("met.dat", rec + rec);
  init(kSingleCards);
  const WIND_DATA& w = wind;
  for (int i = 1; i <= grid.ncells; ++i) {
    EXPECT_NEAR(w.tauwindx(i), kTau10, 1e-4 * kTau10);
    EXPECT_EQ(w.tauwindy(i), 0.0f);
  }
  // -100 Pa / 100 m over the density in the interior cells (columns 2 and 3). The edge cells'
  // dummy cells (every edge of this basin is open) take their cell's pressure, so there the
  // gradient is one-sided, no steeper than the field's: left at zero pascals they would make it
  // a thousand times steeper.
  const float g = -1.0f / 1025.0f;
  for (int i = 1; i <= grid.ncells; ++i) {
    SCOPED_TRACE(i);
    const bool interior = grid.x(i) > 100.0f && grid.x(i) < 300.0f;
    if (interior) EXPECT_NEAR(w.dpatmx(i), g, 2e-3f * std::abs(g));
    else EXPECT_TRUE(w.dpatmx(i) <= 0.4f * g && w.dpatmx(i) >= 1.001f * g) << w.dpatmx(i);
    EXPECT_NEAR(w.dpatmy(i), 0.0f, 2e-3f * std::abs(g));
  }
}

// A stress file: the wind factor, the bounds of the components and the ramp act on the stress.
TEST_F(MetEval, StressFile) {
  write("s.dat", "2e-4 -1e-4 1000\n2e-4 -1e-4 1000\n150 -1e-4 1000\n2e-4 -1e-4 1000\n");
  init("STRESS_PRESSURE_SINGLE_FILE s.dat\nWIND_GRID_PARAMETERS 2 2 250 -50 300 500\nWIND_TIME_INCREMENT 1 hrs\n"
       "WIND_FACTOR 2\nWIND_REFERENCE_FRAME LAGRANGIAN\n");
  const WIND_DATA& w = wind;
  EXPECT_EQ(w.windframe, 0);
  // Corner (1, 2) at 150 is out of range: the cells take the other three, all 4e-4 after the factor.
  for (int i = 1; i <= grid.ncells; ++i) {
    EXPECT_FLOAT_EQ(w.tauwindx(i), 4e-4f);
    EXPECT_FLOAT_EQ(w.tauwindy(i), -2e-4f);
  }
  flow_time.ramp = 0.25f;
  eval_at(0.0f);
  EXPECT_FLOAT_EQ(w.tauwindx(1), 1e-4f);
}

// The block reads four lines: a fifth before its end card goes back to the card loop.
TEST_F(MetEval, BlockOfFourLines) {
  const std::vector<std::string> rest =
      cards("WIND_PRESSURE_BEGIN\n! a comment\nFILE met.dat\nTIME_INCREMENT 1800\nUNDEFINED_VELOCITY -999\n"
            "DEFAULT_VELOCITY 2\nWIND_PRESSURE_END\n");
  EXPECT_EQ(rest, (std::vector<std::string>{"DEFAULT_VELOCITY", "WIND_PRESSURE_END"}));
  const WIND_DATA& w = wind;
  EXPECT_TRUE(w.windfield_on && w.presfield_on);
  EXPECT_EQ(w.WINDFIELD_TYPE, 6);
  EXPECT_EQ(w.windfile, "met.dat");
  EXPECT_EQ(w.dtwind, 0.5f);
  EXPECT_EQ(w.velundef, -999.0f);
  EXPECT_EQ(w.veldefault, 0.0f);
}

// The cell fields of an evaluation are the same bits at 1, 2 and 4 threads.
TEST_F(MetEval, SameBitsAtAnyThreadCount) {
  support::make_uniform_cart(80, 60, 100.0f);
  support::numerics_state();
  std::string rec;
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 6; ++j)
      rec += std::to_string(3.0 + 0.7 * i - 0.3 * j) + " " + std::to_string(1.0 + 0.2 * i * j) + " " +
             std::to_string(1000.0 + 1.3 * i + 0.9 * j * j) + "\n";
  write("met.dat", rec + rec + rec);
  const std::string cards =
      "WIND_PRESSURE_SINGLE_FILE met.dat\nWIND_GRID_PARAMETERS 4 6 6500 -100 2200 1700\nWIND_TIME_INCREMENT 1 hrs\n";
  std::vector<std::vector<float>> first;
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    WIND_DEFAULT();
    metfield = MET_FIELD_DATA{};
    omp_set_num_threads(threads);
    flow_time.timehrs = 0.0f;
    flow_time.ramp = 0.7f;
    init(cards);
    eval_at(0.4f);
    const WIND_DATA& w = wind;
    std::vector<std::vector<float>> got;
    for (const Array1<float>* a : {&w.uwind, &w.vwind, &w.tauwindx, &w.tauwindy, &w.pressatm, &w.dpatmx, &w.dpatmy})
      got.emplace_back(a->data(), a->data() + a->size());
    if (first.empty()) {
      first = got;
      EXPECT_NE(w.dpatmx(100), 0.0f);
    } else {
      for (size_t k = 0; k < got.size(); ++k)
        EXPECT_EQ(std::memcmp(got[k].data(), first[k].data(), got[k].size() * sizeof(float)), 0) << "array " << k;
    }
  }
}

}  // namespace
}  // namespace tav::testing_met
