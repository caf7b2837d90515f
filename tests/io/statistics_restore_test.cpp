// Statistics across a hot start: the windows stored with a hot-start output and taken back by the
// resumed run, compared with an uninterrupted run at the level of the accumulators (the samples
// come from flow, sediment and salinity records filled as steps would leave them; the steps
// themselves are not run); the stored windows refused, with their warnings; and files without
// stored windows, which read the statistics file inside the global window.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "grid/grid.h"
#include "hydro/hydro.h"
#include "numerics/der_lib.h"
#include "output_fixture.h"
#include "support/grids.h"

namespace tav::testing_io {
namespace {

// Every accumulator of the three kinds, listed here apart from the writer's own table, so that
// one left out of the hot-start file shows.
std::vector<std::pair<std::string, const Array1<float>*>> accumulators() {
  const FLOW_STAT_ACC& f = stat_data.flowacc;
  const SED_STAT_ACC& s = stat_data.sedacc;
  const SAL_STAT_ACC& a = stat_data.salacc;
  return {{"curmax_x", &f.curmax_x},       {"curmax_y", &f.curmax_y},       {"curmax_mag", &f.curmax_mag},
          {"wsemax", &f.wsemax},           {"curres_x", &f.curres_x},       {"curres_y", &f.curres_y},
          {"curres_mag", &f.curres_mag},   {"curv", &f.curv},               {"hydroperiod", &f.hydroperiod},
          {"wsegrad_max", &f.wsegrad_max}, {"curgrad_max", &f.curgrad_max}, {"resu_avg", &f.resu_avg},
          {"resv_avg", &f.resv_avg},       {"respp_avg", &f.respp_avg},     {"resu_max", &f.resu_max},
          {"resv_max", &f.resv_max},       {"respp_max", &f.respp_max},     {"froude_x", &f.froude_x},
          {"froude_y", &f.froude_y},       {"dudx", &f.dudx},               {"dudy", &f.dudy},
          {"dvdx", &f.dvdx},               {"dvdy", &f.dvdy},               {"courant_x", &f.courant_x},
          {"courant_y", &f.courant_y},     {"gq_courant_x", &f.gq_courant_x}, {"gq_courant_y", &f.gq_courant_y},
          {"gq_froude_x", &f.gq_froude_x}, {"gq_froude_y", &f.gq_froude_y}, {"sed max_x", &s.max_x},
          {"sed max_y", &s.max_y},         {"sed max_mag", &s.max_mag},     {"sed net_x", &s.net_x},
          {"sed net_y", &s.net_y},         {"sed net_mag", &s.net_mag},     {"sed gross", &s.gross},
          {"sed conc_res", &s.conc_res},   {"sal avg", &a.avg},             {"sal res", &a.res}};
}

// The windows and every accumulator value of a run, as it stands.
struct Result {
  std::vector<std::vector<float>> windows;  // on, written, nsamples, start, end, interval
  std::vector<std::vector<float>> arrays;
};
Result result() {
  Result r;
  for (const STAT_WINDOW* w : {&stat_data.stat_flow, &stat_data.stat_sed, &stat_data.stat_sal})
    r.windows.push_back({w->stat_on ? 1.0f : 0.0f, w->written ? 1.0f : 0.0f, static_cast<float>(w->nsamples),
                         w->t_start, w->t_end, w->t_interval});
  for (const auto& [name, a] : accumulators()) r.arrays.emplace_back(a->data(), a->data() + a->size());
  return r;
}
// The sediment accumulators of a window that a first leg wrote stay with that leg (the resumed
// run only closes the window); with `sediment` false they are left out.
void expect_same(const Result& got, const Result& want, bool sediment) {
  ASSERT_EQ(got.windows.size(), want.windows.size());
  for (size_t k = 0; k < want.windows.size(); ++k) {
    if (k == 1 && !sediment) continue;
    EXPECT_EQ(got.windows[k], want.windows[k]) << "window " << k;
  }
  const auto names = accumulators();
  for (size_t k = 0; k < want.arrays.size(); ++k) {
    if (!sediment && names[k].first.rfind("sed ", 0) == 0) continue;
    EXPECT_EQ(got.arrays[k], want.arrays[k]) << names[k].first;
  }
}

int count(const std::vector<std::string>& lines, const std::string& line) {
  int n = 0;
  for (const auto& l : lines) n += l == line ? 1 : 0;
  return n;
}

constexpr const char* kWindows =
    "FLOW_STATISTICS 0 2 0.25\nSEDIMENT_STATISTICS 0 1 0.5\nSALINITY_STATISTICS 0.5 3 0.5\n";

class StatRestoreTest : public OutputTest {
 protected:
  static constexpr float kDt = 900.0f;  // steps of 0.25 h

  // A 4 x 3 basin of 10 m cells with dummy cells behind every edge (all walls), 2 m deep, flow,
  // sediment (one class) and salinity; dataset points are the cells.
  void SetUp() override {
    OutputTest::SetUp();
    support::make_uniform_cart(4, 3, 10.0f);
    points_are_cells();
    support::wetdry_state(0, false);
    der = DER_SETTINGS{};
    DER_INIT();
    grid.zb.fill(-2.0f);
    sedpar.CALC_SEDIMENT_TRANSPORT = true;
    sedpar.nsed = sedpar.nlay = 1;
    sedpar.single_grain_size = true;
    saldata.sal_on = true;
    const int n = grid.ncellsD;
    for (Array1<float>* a : {&sedstate.Qtx, &sedstate.Qty, &sedstate.rsCt, &saldata.sal, &saldata.rsal}) {
      a->resize(n);
      a->fill(0.0f);
    }
    sedstate.Ctk.resize(n, 1);
    sedstate.Ctk.fill(0.0f);
    output.group(GROUP_WSE).file_name = path("none_wse.h5");
  }

  // What a step leaves at time t (seconds): every field a statistics sample reads, different in
  // every cell and at every time, some cells dry in turn.
  static void fill_state(float tsec) {
    const float s = tsec / 3600.0f;
    FLOW_STATE& f = flow;
    for (int i = 1; i <= grid.ncellsD; ++i) {
      const float x = static_cast<float>(i);
      f.u(i) = 0.6f * std::sin(1.7f * s + 0.9f * x);
      f.v(i) = 0.4f * std::cos(1.1f * s - 0.5f * x);
      f.uv(i) = std::sqrt(f.u(i) * f.u(i) + f.v(i) * f.v(i));
      f.eta(i) = 0.3f * std::sin(2.3f * s + x);
      f.p(i) = 9.81f * f.eta(i);
      f.h(i) = f.eta(i) + 2.0f;
      f.iwet(i) = (static_cast<int>(std::lround(4.0f * s)) + i) % 3 == 0 ? 0 : 1;
      f.dux(i) = 0.01f * std::sin(s + 0.3f * x);
      f.duy(i) = 0.02f * std::cos(0.7f * s + 0.2f * x);
      f.dvx(i) = -0.01f * std::sin(1.3f * s - 0.4f * x);
      f.dvy(i) = 0.015f * std::cos(0.4f * s + 0.6f * x);
      f.dpx(i) = 0.05f * std::sin(0.9f * s + x);
      f.dpy(i) = -0.04f * std::cos(1.9f * s + 0.5f * x);
      f.resu(i) = 1e-3f * (1.5f + std::sin(3.1f * s + x));
      f.resv(i) = 1e-3f * (1.5f + std::cos(2.9f * s + x));
      f.respp(i) = 1e-4f * (1.5f + std::sin(0.3f * s + 2.0f * x));
      sedstate.Qtx(i) = 0.02f * std::sin(0.8f * s + 0.2f * x);
      sedstate.Qty(i) = -0.01f * std::cos(1.2f * s + 0.3f * x);
      sedstate.rsCt(i) = 1e-3f * (1.0f + std::sin(s * x));
      saldata.sal(i) = 30.0f + 2.0f * std::sin(0.5f * s + 0.1f * x);
      saldata.rsal(i) = 1e-4f * (1.0f + std::cos(s + x));
    }
  }

  // A run's hot-start and statistics cards, then the set-up of its windows on the state as it
  // stands (the grid-quality accumulators start from it).
  void setup(const std::string& text) {
    HOTSTART_DEFAULT();
    STAT_DEFAULT();
    support::feed_cards(text, [](const std::string& k, bool& found) {
      HOTSTART_CARDS(k, found);
      if (!found) STAT_CARDS(k, found);
    });
    flow_time = FLOW_TIME{};
    flow_time.dt = flow_time.dtbase = kDt;
    flow_time.iorder = 1;
    STAT_INIT();
  }

  // The statistics of a step, as the set-up and the time loop call them.
  static void statistics() {
    if (!(flow_time.timehrs > hotstart.last_output_time)) return;
    if (stat_data.stat_flow.stat_on) FLOW_STAT();
    if (stat_data.stat_sed.stat_on) SED_STAT();
    if (stat_data.stat_sal.stat_on) SAL_STAT();
  }
  // The time loop up to `hours`: the clock, the state the step leaves, the hot-start output and
  // then the statistics, in the driver's order.
  static void steps_to(float hours) {
    FLOW_TIME& t = flow_time;
    while (t.timehrs < hours - 1e-4f) {
      t.nstep += 1;
      t.timesec += kDt;
      t.timehrs = t.timesec / 3600.0f;
      fill_state(t.timesec);
      if (hotstart.hs_out_on) WRITE_HOTSTART();
      statistics();
    }
  }
  void cold_run(const std::string& cards, float hours) {
    fill_state(0.0f);
    setup(cards);
    statistics();
    steps_to(hours);
  }
  // A run from the hot-start file: set up on a state unlike any of the first leg, the reader, the
  // completion, the set-up's own sample on the state the completion left, then the steps.
  void resumed_run(const std::string& cards, float hours) {
    fill_state(99.0f * 3600.0f);
    setup(cards + "INITIAL_CONDITION_FILE Hot_Start.h5\n");
    READ_HOTSTART();
    HOTSTART_REINIT();
    statistics();
    steps_to(hours);
  }
  // The first leg to 1 h, writing the hot-start file there; then the resumed run's set-up and
  // reader only.
  void restored_at_one_hour(const std::string& first, const std::string& second) {
    cold_run(first + "HOT_START_TIME 1\n", 1.0f);
    console_.clear();
    fill_state(99.0f * 3600.0f);
    setup(second + "INITIAL_CONDITION_FILE Hot_Start.h5\n");
    READ_HOTSTART();
  }
};

// Flow 0-2 h every step, sediment 0-1 h (its end is the hot-start time), salinity 0.5-3 h (never
// ends in a 2 h run). Bit for bit: the flow and salinity windows' counts, switches and times,
// every accumulator value of both (maxima, sums and the grid-quality measures, which the resumed
// run's set-up would otherwise start from its own state), and every dataset of the statistics
// file (the last rows exactly, the times, the sediment datasets written once), because the
// resumed run adds the same single-precision samples in the same order to the very values the
// first leg held; the sample of the hot-start time is counted once.
TEST_F(StatRestoreTest, AnInterruptedWindowEqualsTheUninterruptedOneBitForBit) {
  cold_run(kWindows, 2.0f);
  const Result whole = result();
  EXPECT_EQ(stat_data.stat_flow.nsamples, 9);
  EXPECT_TRUE(stat_data.stat_sed.written);
  EXPECT_EQ(stat_data.stat_sal.nsamples, 4);
  std::filesystem::rename(path("run_stat.h5"), path("whole_stat.h5"));
  const auto whole_file = listing(path("whole_stat.h5"));
  ASSERT_EQ(whole_file.size(), 28u + 7u);

  cold_run(std::string(kWindows) + "HOT_START_TIME 1\n", 1.0f);
  EXPECT_EQ(stat_data.stat_flow.nsamples, 5);

  // The stored windows, read with h5py: the sample of 1 h is in, the sediment window ended there.
  int status = 0;
  const auto stored = lines_of(run_script("list_h5_tree.py", "'" + hotstart.hs_file + "' Statistics", &status));
  EXPECT_EQ(status, 0);
  const int n = grid.ncellsD;
  const std::vector<std::string> want_small = {
      "Flow/Window|float32|3|0.0,2.0,0.25", "Flow/Written|int32|1|0",       "Flow/nsamples|int32|1|5",
      "Salinity/Window|float32|3|0.5,3.0,0.5", "Salinity/Written|int32|1|0", "Salinity/nsamples|int32|1|2",
      "Sediment/Window|float32|3|0.0,1.0,0.5", "Sediment/Written|int32|1|1", "Time|float32|1|1.0"};
  for (const auto& l : want_small) EXPECT_EQ(count(stored, l), 1) << l;
  EXPECT_EQ(count(stored, "Flow/Hydroperiod|float32|" + std::to_string(n) + "|"), 1);
  EXPECT_EQ(count(stored, "Salinity/Salinity_Avg|float32|" + std::to_string(n) + "|"), 1);
  EXPECT_EQ(stored.size(), 29u + 3u + 2u + 3u + 2u + 1u);  // no accumulators of the ended window

  console_.clear();
  resumed_run(kWindows, 2.0f);
  const auto lines = console_lines();
  EXPECT_EQ(count(lines, "   Read flow statistics: Statistics/Flow (5 samples)"), 1);
  EXPECT_EQ(count(lines, "   The sediment statistics window was written before the hot start"), 1);
  EXPECT_EQ(count(lines, "   Read salinity statistics: Statistics/Salinity (2 samples)"), 1);
  for (const auto& l : lines) EXPECT_EQ(l.find("WARNING"), std::string::npos) << l;
  expect_same(result(), whole, false);
  // The sediment window: closed, in hours, and its results in the file once (below).
  const STAT_WINDOW& sed = stat_data.stat_sed;
  EXPECT_FALSE(sed.stat_on);
  EXPECT_TRUE(sed.written);
  EXPECT_EQ(sed.t_end, 1.0f);
  EXPECT_EQ(listing(path("run_stat.h5")), whole_file);
}

// What the stored windows are there for: a file without them leaves only the resumed part in the
// windows, and says so for each window that began before the hot start.
TEST_F(StatRestoreTest, WithoutStoredWindowsTheResumedStatisticsLoseTheFirstPartAndSaySo) {
  cold_run(kWindows, 2.0f);
  const Result whole = result();
  std::filesystem::remove(path("run_stat.h5"));
  cold_run("HOT_START_TIME 1\n", 1.0f);  // a first leg without statistics: no stored windows
  console_.clear();
  resumed_run(kWindows, 2.0f);
  const auto lines = console_lines();
  for (const char* what : {"Flow", "Sediment", "Salinity"})
    EXPECT_EQ(count(lines, std::string(" WARNING: ") + what + " statistics before the hot start could not be restored"),
              1)
        << what;
  EXPECT_EQ(count(lines, "    The hot-start file holds no statistics"), 3);
  EXPECT_EQ(count(lines, "    The flow statistics will cover only the time from the hot start on"), 1);
  EXPECT_NE(log_text().find(" WARNING: Flow statistics before the hot start could not be restored\n"
                            "    The hot-start file holds no statistics\n"),
            std::string::npos);
  EXPECT_EQ(stat_data.stat_flow.nsamples, 5);  // 1 h (the set-up's sample) to 2 h
  EXPECT_NE(result().arrays, whole.arrays);
}

// A stored window is taken back only into the same window at the same time; anything else leaves
// the set-up's accumulators and a warning with the reason.
TEST_F(StatRestoreTest, StoredWindowsThatDoNotFitAreRefusedWithAWarning) {
  struct Case {
    const char* name;
    std::string first, second;  // the two runs' cards
    const char* flow_reason;    // "" when the flow window is restored
    int reasons;                // windows refused for that reason
    bool drop_hydroperiod;      // the file loses one dataset after the first leg
  };
  const std::string w = kWindows;
  const std::vector<Case> cases = {
      {"another interval", w, "FLOW_STATISTICS 0 2 0.5\n",
       "    The hot-start file holds the window     0.000     2.000     0.250 hours, not this run's     0.000     "
       "2.000     0.500",
       1, false},
      {"another start time", w, w + "INITIAL_CONDITION_TIME 1.25\n",
       "    The statistics of the hot-start file are not those of the start time     1.250 hours", 3, false},
      {"no flow window stored", "SALINITY_STATISTICS 0.5 3 0.5\n", w,
       "    The hot-start file holds no flow statistics window", 1, false},
      {"a dataset missing", w, w, "    Unreadable Statistics/Flow in the hot-start file (or one of another grid)", 1,
       true},
      {"the same window", w, w, "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cold_run(c.first + "HOT_START_TIME 1\n", 1.0f);
    if (c.drop_hydroperiod) {
      const hid_t f = H5Fopen(hotstart.hs_file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
      ASSERT_GE(f, 0);
      EXPECT_GE(H5Ldelete(f, "Statistics/Flow/Hydroperiod", H5P_DEFAULT), 0);
      H5Fclose(f);
    }
    console_.clear();
    fill_state(99.0f * 3600.0f);
    setup(c.second + "INITIAL_CONDITION_FILE Hot_Start.h5\n");
    const std::vector<float> setup_gq(stat_data.flowacc.gq_courant_x.data(),
                                      stat_data.flowacc.gq_courant_x.data() + grid.ncellsD);
    READ_HOTSTART();
    const auto lines = console_lines();
    const bool refused = *c.flow_reason != '\0';
    EXPECT_EQ(count(lines, " WARNING: Flow statistics before the hot start could not be restored"), refused ? 1 : 0);
    if (refused) {
      EXPECT_EQ(count(lines, c.flow_reason), c.reasons);
    }
    EXPECT_EQ(stat_data.stat_flow.nsamples, refused ? 0 : 5);
    EXPECT_EQ(stat_data.stat_flow.t_restored > 0.0f, !refused);
    const std::vector<float> gq(stat_data.flowacc.gq_courant_x.data(),
                                stat_data.flowacc.gq_courant_x.data() + grid.ncellsD);
    EXPECT_EQ(gq == setup_gq, refused);
    // Nothing of the refused kinds reaches the completion's statistics-file path.
    HOTSTART_REINIT();
    EXPECT_EQ(count(console_lines(), "    The hot-start file holds no statistics"), 0);
    std::filesystem::remove(path("run_stat.h5"));
  }
}

// Files without stored windows: the statistics file is opened only when the hot-start time lies
// within the global window, ends included; its warnings name the first 50 characters of the file
// (or the label), on the console and in the log.
TEST_F(StatRestoreTest, WithoutStoredWindowsTheStatisticsFileIsReadInsideTheGlobalWindowOnly) {
  sedpar.CALC_SEDIMENT_TRANSPORT = saldata.sal_on = false;
  const std::string long_name = path("a_statistics_file_whose_name_runs_well_past_fifty_characters_stat.h5");
  struct Case {
    const char* cards;
    float hours;
    bool called, began_before;
  };
  const Case cases[] = {
      {"GLOBAL_STATISTICS 24 48 1\n", 23.5f, false, false}, {"GLOBAL_STATISTICS 24 48 1\n", 24.0f, true, false},
      {"GLOBAL_STATISTICS 24 48 1\n", 30.0f, true, true},   {"GLOBAL_STATISTICS 24 48 1\n", 48.0f, true, true},
      {"GLOBAL_STATISTICS 24 48 1\n", 50.0f, false, true},  {"FLOW_STATISTICS 24 48 1\n", 30.0f, false, true},
  };
  const std::string missing = " WARNING: Could not open file " + long_name.substr(0, 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cards) + std::to_string(c.hours));
    diag_create();
    console_.clear();
    fill_state(0.0f);
    setup(std::string(c.cards) + "INITIAL_CONDITION_FILE Hot_Start.h5\n");
    stat_data.stat_file = long_name;
    flow_time.timehrs = c.hours;
    flow_time.timesec = c.hours * 3600.0f;
    HOTSTART_REINIT();
    const auto lines = console_lines();
    EXPECT_EQ(count(lines, missing), c.called ? 1 : 0);
    EXPECT_EQ(count(lines_of(log_text()), missing), c.called ? 1 : 0);
    EXPECT_EQ(count(lines, "    The hot-start file holds no statistics"), c.began_before ? 1 : 0);
  }
}

// The statistics file's first step of each listed dataset goes into its accumulator; the rest stay
// as the set-up left them, and the sediment datasets are read only with sediment transport on.
TEST_F(StatRestoreTest, StatisticsFileFirstStepsLandInTheListedAccumulators) {
  saldata.sal_on = false;
  const std::string file = path("run_stat.h5");
  Array1<float> one(grid.ncellsD), two(grid.ncellsD), half(grid.ncellsD);
  one.fill(1.0f);
  two.fill(2.0f);
  half.fill(0.5f);
  // Under another label only: the group of this run's label is missing.
  WRITE_SCAL_DSET(file, "Other/", "Hydroperiod", half, "none", 24.0f, 1);
  fill_state(0.0f);
  setup("GLOBAL_STATISTICS 24 48 1\nINITIAL_CONDITION_FILE Hot_Start.h5\n");
  flow_time.timesec = 30.0f * 3600.0f;
  HOTSTART_REINIT();
  EXPECT_EQ(count(console_lines(), " WARNING: Could not open sim stats Simulation"), 1);
  EXPECT_EQ(stat_data.flowacc.hydroperiod(1), 0.0f);

  for (bool sed : {false, true}) {
    SCOPED_TRACE(sed);
    std::filesystem::remove(file);
    const std::string g = "Simulation/";
    WRITE_VEC_DSET(file, g, "Current_Max", one, two, "m/s", 24.0f, 1);
    WRITE_SCAL_DSET(file, g, "Hydroperiod", half, "none", 24.0f, 1);
    WRITE_SCAL_DSET(file, g, "Hydroperiod", one, "none", 48.0f, 1);
    WRITE_SCAL_DSET(file, g, "Flow_Curvature", two, "1/m", 24.0f, 1);  // not among the restored
    WRITE_VEC_DSET(file, g, "Sed_Transp_Net", two, one, "kg/m/s", 24.0f, 1);
    sedpar.CALC_SEDIMENT_TRANSPORT = sed;
    console_.clear();
    fill_state(0.0f);
    setup("GLOBAL_STATISTICS 24 48 1\nINITIAL_CONDITION_FILE Hot_Start.h5\n");
    flow_time.timesec = 30.0f * 3600.0f;
    HOTSTART_REINIT();
    const FLOW_STAT_ACC& a = stat_data.flowacc;
    for (int i = 1; i <= grid.ncells; ++i) {
      EXPECT_EQ(a.curmax_x(i), 1.0f);
      EXPECT_EQ(a.curmax_y(i), 2.0f);
      EXPECT_EQ(a.hydroperiod(i), 0.5f);  // the first step, not the last
      EXPECT_EQ(a.curv(i), 0.0f);
      if (sed) {
        EXPECT_EQ(stat_data.sedacc.net_x(i), 2.0f);
      }
    }
    EXPECT_EQ(stat_data.stat_flow.nsamples, 0);
    EXPECT_EQ(count(console_lines(), "    The hot-start file holds no statistics"), sed ? 2 : 1);
  }
}

}  // namespace
}  // namespace tav::testing_io
