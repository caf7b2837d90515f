// The plain-text copies of the global output (GLOBAL_SUPER_FILES) and the debug datasets of a
// failed solution, from filled records; OLVA files are read back with h5py.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "grid/grid.h"
#include "hydro/hydro.h"
#include "output_fixture.h"
#include "services/run_records.h"
#include "steering/steering.h"

namespace tav {
namespace {

using testing_io::OutputTest;

class SuperDebugOutput : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    cart_grid(3, 2);  // 6 active cells, 4 dummy cells
    fill_state();
    flow_time.dt = 60.0f;
  }
  void fill_state() {
    grid.zb.resize(grid.ncellsD);
    HYDRO_ALLOC(grid.ncellsD, 4);
    FLOW_STATE& f = flow;
    for (int i = 1; i <= grid.ncellsD; ++i) {
      const float k = static_cast<float>(i);
      grid.zb(i) = -2.0f - 0.25f * k;
      f.eta(i) = 0.1f * k;
      f.p(i) = 9.81f * f.eta(i) + 0.01f * k;  // eta is told apart from p / 9.81
      f.u(i) = 0.5f * k;
      f.v(i) = -0.25f * k;
      f.uv(i) = std::sqrt(f.u(i) * f.u(i) + f.v(i) * f.v(i));
      f.h(i) = 1.0f + k;
      f.vis(i) = 0.01f * k;
      f.dux(i) = 1.0f + k;
      f.duy(i) = 2.0f + k;
      f.dvx(i) = 3.0f + k;
      f.dvy(i) = 4.0f + k;
    }
    f.iwet.fill(1);
    f.iwet(2) = 0;
  }

  // Cards, OUTPUT_INIT, then WRITE_OUTPUT at each time (step 1, 2, ...).
  void run_output(const std::string& text, const std::vector<float>& hours) {
    cards(text);
    OUTPUT_INIT();
    int step = 0;
    for (float t : hours) {
      flow_time.nstep = step++;
      flow_time.timehrs = t;
      flow_time.timesec = t * 3600.0f;
      WRITE_OUTPUT();
    }
  }

  // The rows of every "TS" block of a plain-text dataset, one vector of lines per block.
  std::vector<std::vector<std::string>> blocks(const std::string& name) const {
    std::vector<std::vector<std::string>> b;
    for (const std::string& l : lines_of(read_file(path(name)))) {
      if (l.rfind("TS ", 0) == 0)
        b.emplace_back();
      else if (!b.empty() && l != "ENDDS")
        b.back().push_back(l);
    }
    return b;
  }
  std::set<std::string> dat_files() const {
    std::set<std::string> d;
    for (const std::string& f : files())
      if (f.size() > 4 && f.substr(f.size() - 4) == ".dat") d.insert(f);
    return d;
  }
  // The h5py line of one dataset of the diagnostic file ("" when it is missing).
  std::string dataset_line(const std::string& name) const {
    for (const std::string& l : listing(path("run_diag.h5")))
      if (l.rfind(name + "|", 0) == 0) return l;
    ADD_FAILURE() << name << " missing";
    return "";
  }
  int notices() const {
    int n = 0;
    for (const std::string& l : console_lines()) n += l.rfind(" WRITING GLOBAL OUTPUT", 0) == 0;
    return n;
  }
  // path -> number of times, of the datasets of an OLVA file.
  std::map<std::string, int> steps(const std::string& name) const {
    std::map<std::string, int> m;
    for (const std::string& line : listing(path(name))) {
      std::vector<std::string> parts;
      std::stringstream s(line);
      for (std::string p; std::getline(s, p, '|');) parts.push_back(p);
      m[parts[0]] = static_cast<int>(std::count(parts[3].begin(), parts[3].end(), ',')) + 1;
    }
    return m;
  }
};

const char* kWseEvery = "GLOBAL_SUPER_FILES ON\nTIME_LIST_1 1 0 1 0.5\nWSE_OUT_TIMES_LIST 1\n";

TEST_F(SuperDebugOutput, WaterLevelsAsTextAndTheDummyCellsTakeTheirPressure) {
  run_output(std::string(kWseEvery) + "PRESSURE_OUTPUT ON\n", {0.0f, 0.25f, 0.5f});
  EXPECT_EQ(dat_files(), (std::set<std::string>{"run_eta.dat", "run_p.dat"}));
  const auto eta = blocks("run_eta.dat");
  ASSERT_EQ(eta.size(), 2u);  // 0 and 0.5 h
  EXPECT_EQ(eta[1][0], " 1.00000E-01");
  // The dummy cells hold p / 9.81 from the first output on; the active cells keep their eta.
  for (int i = grid.ncells + 1; i <= grid.ncellsD; ++i) EXPECT_EQ(flow.eta(i), flow.p(i) / 9.81f) << i;
  EXPECT_EQ(flow.eta(1), 0.1f);
  // The global writer and this one announce once each per call.
  EXPECT_EQ(notices(), 4);
  EXPECT_NE(read_file(path("run_sol.sup")).find("DATA    \"" + path("run_eta.dat") + "\""), std::string::npos);
}

TEST_F(SuperDebugOutput, NothingAsTextWithoutTheSwitch) {
  run_output("TIME_LIST_1 1 0 1 0.5\nWSE_OUT_TIMES_LIST 1\n", {0.0f});
  EXPECT_TRUE(dat_files().empty());
  EXPECT_EQ(flow.eta(grid.ncellsD), 0.1f * static_cast<float>(grid.ncellsD));
  EXPECT_EQ(notices(), 1);
}

TEST_F(SuperDebugOutput, SedimentCapacityOnlyWithACapacity) {
  sedpar.CALC_SEDIMENT_TRANSPORT = true;
  for (Array1<float>* a : {&sedstate.Ct, &sedstate.Ctstar, &sedstate.Qtx, &sedstate.Qty}) {
    a->resize(grid.ncellsD);
    a->fill(0.5f);
  }
  for (bool exner : {false, true}) {
    SCOPED_TRACE(exner);
    sedpar.SED_TRAN_FORMULATION = exner ? 3 : 1;
    output = OUTPUT_SETTINGS{};
    OUTPUT_DEFAULT();
    for (const std::string& f : dat_files()) std::filesystem::remove(path(f));
    run_output("GLOBAL_SUPER_FILES ON\nTIME_LIST_1 1 0 0 0\nSED_OUT_TIMES_LIST 1\n", {0.0f});
    std::set<std::string> expected = {"run_Ct.dat", "run_Qt.dat"};
    if (!exner) expected.insert("run_Ctstar.dat");
    EXPECT_EQ(dat_files(), expected);
  }
}

TEST_F(SuperDebugOutput, CurrentVelocityAndCurvature) {
  // A speed of 0 where the velocity is not: the curvature divides by 1e-6^1.5.
  flow.uv(3) = 0.0f;
  run_output("GLOBAL_SUPER_FILES ON\nTIME_LIST_1 1 0 0 0\nVEL_OUT_TIMES_LIST 1\nTOTAL_VEL_OUTPUT ON\n"
             "STREAMWISE_CURVATURE_OUTPUT ON\n",
             {0.0f});
  // Without the wave mass flux the current is (u, v) and there is no total velocity.
  EXPECT_EQ(dat_files(), (std::set<std::string>{"run_vel.dat", "run_curv.dat"}));
  EXPECT_EQ(blocks("run_vel.dat")[0][0], " 5.00000E-01 -2.50000E-01");
  const float u = 1.5f, v = -0.75f, a = 4.0f, b = 5.0f, c = 6.0f, d = 7.0f;
  const float expected = ((c * u + (d - a) * v) * u - b * v * v) / std::pow(1e-6f, 1.5f);
  const float written = std::stof(blocks("run_curv.dat")[0][2]);
  EXPECT_NEAR(written / expected, 1.0f, 1e-4f);
}

// The wave group as text in a run on wave datasets: its short names under the switches; no
// roller files (the roller's fields exist only in a steered run).
TEST_F(SuperDebugOutput, WaveGroupAsText) {
  run_control.runmode = RUN_WAVE_DATASETS;
  run_control.waveon = true;
  roller.roller_on = true;
  COUPLING_ALLOC();
  for (int i = 1; i <= grid.ncellsD; ++i) {
    wavefields.Whgt(i) = 2.0f;
    wavefields.wunitx(i) = 0.6f;
    wavefields.wunity(i) = 0.8f;
  }
  run_output("GLOBAL_SUPER_FILES ON\nTIME_LIST_1 1 0 0 0\nWAVE_OUT_TIMES_LIST 1\nWAVE_RAD_OUTPUT ON\n"
             "WAVE_LENGTH_OUTPUT ON\nROLLER_DISSIPATION_OUTPUT ON\n",
             {0.0f});
  EXPECT_EQ(dat_files(), (std::set<std::string>{"run_Hs.dat", "run_Tp.dat", "run_wav.dat", "run_rad.dat", "run_wLen.dat"}));
  EXPECT_EQ(blocks("run_wav.dat")[0][0], " 1.20000E+00  1.60000E+00");
}

// The text series against the OLVA datasets of the same run, by an independent checker; the
// state changes between output times, so a value taken at the wrong time or cell shows.
TEST_F(SuperDebugOutput, TextSeriesAgreeWithTheDatasets) {
  grid.gridangle = 30.0f;
  grid.xg = grid.x;
  grid.yg = grid.y;
  cards("GLOBAL_SUPER_FILES ON\nTIME_LIST_1 1 0 1 0.25\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
        "TIME_SERIES_INCREMENT 900\nHYDRO_OUTPUT_INTERVAL 900 sec\nELEV_OBS_CELLS_BEGIN\n5\n2\n1\n"
        "ELEV_OBS_CELLS_END\nSAVE_POINT A 3 25.0 5.0 HYDRO\nSAVE_POINT B 0 5.0 14.0 HYDRO\n");
  OUTPUT_INIT();
  OBSCELL_INIT();
  SAVEPOINT_INIT();
  REPLACE_EARLIER_RESULTS();
  for (int step = 0; step <= 8; ++step) {
    flow_time.nstep = step;
    flow_time.timesec = 450.0f * static_cast<float>(step);
    flow_time.timehrs = flow_time.timesec / 3600.0f;
    WRITE_OUTPUT();
    for (int i = 1; i <= grid.ncellsD; ++i) {
      flow.eta(i) += 0.01f * static_cast<float>(i);
      flow.u(i) -= 0.03f * static_cast<float>(i);
      flow.v(i) *= 1.1f;
    }
  }
  const std::string args = "'" + dir_ + "' run 30.0 3,4";
  int status = 0;
  EXPECT_EQ(testing_io::run_script("check_text_series.py", args, &status), "ok\n");
  EXPECT_EQ(status, 0);
  // The checker sees a value of the wrong time.
  std::string u = read_file(path("run_u.txt"));
  const std::string line2 = u.substr(u.find("\n     0.2500"), 30);
  std::string changed = line2;
  changed[17] = changed[17] == '9' ? '1' : '9';  // a digit of the first value
  u.replace(u.find(line2), line2.size(), changed);
  write_file(path("run_u.txt"), u);
  EXPECT_NE(testing_io::run_script("check_text_series.py", args, &status), "ok\n");
  EXPECT_NE(status, 0);
}

// ---- Debug datasets ----------------------------------------------------------------------

TEST_F(SuperDebugOutput, DebugDatasetsOfAFlowRunAndASecondFailure) {
  OUTPUT_INIT();
  flow_time.timehrs = 0.5f;
  WRITE_DEBUG();
  flow_time.timehrs = 0.75f;
  WRITE_DEBUG();
  const auto s = steps("run_diag.h5");
  EXPECT_EQ(s.size(), 20u);
  for (const auto& [name, n] : s) EXPECT_EQ(n, 2) << name;
  EXPECT_EQ(s.count("Simulation/Pres_Norm_Res"), 1u);
  EXPECT_EQ(s.count("Simulation/Current_Velocity_Debug"), 1u);
  // The water level is reset from the pressure, -999 at the dry cell, and stays so.
  EXPECT_EQ(flow.eta(2), -999.0f);
  EXPECT_EQ(flow.eta(1), flow.p(1) / 9.81f);
  EXPECT_EQ(flow.eta(grid.ncellsD), flow.p(grid.ncellsD) / 9.81f);
  EXPECT_TRUE(dat_files().empty());  // no polygon cells: no text copies
}

// The bed's diameters among the debug datasets are those the run holds: none for one constant
// grain size (CONSTANT_GRAIN_SIZE or SEDIMENT_GRAIN_SIZE); D50 and D90 as the surface has them;
// D35, or D16 and D84, only where a bed of several classes computed them. One grain size holds
// no percentile table: its D35 and D90 were once written from it, all zeros.
TEST_F(SuperDebugOutput, DebugSedimentAndPercentileDatasets) {
  sedpar.CALC_SEDIMENT_TRANSPORT = true;
  const int n = grid.ncellsD;
  for (Array1<float>* a : {&sedstate.Ct, &sedstate.Ctstar, &sedstate.Qtx, &sedstate.Qty}) {
    a->resize(n);
    a->fill(0.0002f);
  }
  sedstate.d50.resize(n);
  sedstate.d50.fill(0.0002f);
  sedstate.d90.resize(n);
  sedstate.d90.fill(0.0005f);
  struct Case {
    const char* what;
    bool single, constgrain, sedgrain, exner;
    int laycomp1;
    std::vector<int> needed;  // percentiles computed by a bed of several classes
    std::map<std::string, float> extra;  // dataset: its value (mm), 0 for the capacity
  };
  const std::vector<std::string> sed = {"Beta_s_Debug", "Beta_t_Debug", "Concentration_Debug",
                                        "Total_Sediment_Transport_Debug", "alphat_Debug", "vLsus_Debug",
                                        "vLtot_Debug"};
  const std::vector<Case> cases = {
      {"CONSTANT_GRAIN_SIZE", true, true, false, false, 0, {}, {{"Capacity_Debug", 0.0f}}},
      {"SEDIMENT_GRAIN_SIZE", true, false, true, false, 0, {}, {{"Capacity_Debug", 0.0f}}},
      {"TRANSPORT_GRAIN_SIZE, EXNER", true, false, false, true, 0, {}, {{"D50", 0.2f}, {"D90", 0.5f}}},
      {"classes from D35, D50, D90", false, false, false, false, 3, {35, 50, 90},
       {{"Capacity_Debug", 0.0f}, {"D35", 0.6f}, {"D50", 0.2f}, {"D90", 0.5f}}},
      {"classes from percentiles without D35", false, false, false, false, 6, {16, 50, 84},
       {{"Capacity_Debug", 0.0f}, {"D50", 0.2f}, {"D90", 0.5f}}},
      {"classes from D16, D50, D84", false, false, false, false, 2, {16, 50, 84},
       {{"Capacity_Debug", 0.0f}, {"D16", 0.3f}, {"D50", 0.2f}, {"D84", 0.9f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sedpar.single_grain_size = c.single;
    sedpar.constant_grain_size = c.constgrain;
    sedpar.sediment_grain_size = c.sedgrain;
    sedpar.SED_TRAN_FORMULATION = c.exner ? 3 : 1;
    sedpar.perc_needed.fill(false);
    for (int pc : c.needed) sedpar.perc_needed(sedpar.perc_slot(pc)) = true;
    if (c.single) {
      sedstate.dper = Array2<float>{};
    } else {
      sedstate.dper.resize(n, kPercentileSlots);
      for (int slot = 1; slot <= kPercentileSlots; ++slot)
        for (int i = 1; i <= n; ++i) sedstate.dper(i, slot) = 0.0001f * static_cast<float>(slot);
    }
    bed_layers.resize(1);
    bed_layers(1).comp_mode = c.laycomp1;
    std::filesystem::remove(path("run_diag.h5"));
    WRITE_DEBUG();
    std::set<std::string> names;
    for (const auto& [name, k] : steps("run_diag.h5")) names.insert(name.substr(name.find('/') + 1));
    for (const std::string& e : sed) EXPECT_EQ(names.count(e), 1u) << e;
    for (const auto& [e, mm] : c.extra) {
      EXPECT_EQ(names.count(e), 1u) << e;
      if (e == "Capacity_Debug" || names.count(e) == 0) continue;
      // Diameters in millimetres: the first cell's value, and every cell alike.
      const std::string line = dataset_line("Simulation/" + e);
      EXPECT_NE(line.find("|mm|0.0|"), std::string::npos) << line;
      const std::string values = line.substr(line.rfind('|') + 1);
      EXPECT_FLOAT_EQ(std::stof(values.substr(0, values.find(','))), mm) << line;
    }
    EXPECT_EQ(names.size(), 20u + sed.size() + c.extra.size());
  }
}

// A failure in a run with waves (steered, or on wave datasets) also writes the wave fields on the
// cells: height, period, the height along the waves, the forcing and its magnitude.
TEST_F(SuperDebugOutput, DebugWaveDatasetsInARunWithWaves) {
  for (int mode : {RUN_STEERING, RUN_WAVE_DATASETS}) {
    SCOPED_TRACE(mode);
    waves_on_cells(mode);
    std::filesystem::remove(path("run_diag.h5"));
    WRITE_DEBUG();
    const auto s = steps("run_diag.h5");
    EXPECT_EQ(s.size(), 25u);
    EXPECT_EQ(dataset_line("Simulation/Wave_Height_Debug"), "Simulation/Wave_Height_Debug|scalar|m|0.0|0.5,-999.0,1.5,2.0,2.5,3.0");
    EXPECT_EQ(dataset_line("Simulation/Wave_Period_Debug"), "Simulation/Wave_Period_Debug|scalar|s|0.0|7.0,-999.0,9.0,10.0,11.0,12.0");
    EXPECT_NE(dataset_line("Simulation/Wave_Height_Vec").find("vector|m|0.0|0.30000001192092896:-0.4000000059604645,-999.0:-999.0,"),
              std::string::npos);
    EXPECT_NE(dataset_line("Simulation/Wave_Rad_Stress_Debug").find("vector|none|0.0|0.30000001192092896:0.4000000059604645,-999.0:-999.0,"),
              std::string::npos);
    EXPECT_NE(dataset_line("Simulation/Wave_Rad_Str_Mag_Debug").find("scalar|none|0.0|0.5,-999.0,1.5,"), std::string::npos);
  }
  // No waves, no wave datasets.
  run_control.runmode = RUN_FLOW_ONLY;
  std::filesystem::remove(path("run_diag.h5"));
  WRITE_DEBUG();
  EXPECT_EQ(steps("run_diag.h5").size(), 20u);
}

TEST_F(SuperDebugOutput, DebugWindStressOfACurve) {
  wind.windcurve_on = true;
  wind.tauwindcx = 0.125f;
  wind.tauwindcy = -0.5f;
  WRITE_DEBUG();
  EXPECT_NE(dataset_line("Simulation/Wind_Stress_Debug").find("|0.125:-0.5,-999.0:-999.0,0.125:-0.5,"),
            std::string::npos);
  EXPECT_EQ(steps("run_diag.h5").size(), 21u);
}

// On a mesh the debug copies have names of their own: they never append to the global text
// datasets of the same quantity, nor the total depth to the bed depth.
TEST_F(SuperDebugOutput, DebugTextCopiesOnAMeshKeepApartFromTheGlobalOnes) {
  mesh_grid(testing_io::kQuadTriangleMesh);
  fill_state();
  run_output("GLOBAL_SUPER_FILES ON\nTIME_LIST_1 1 0 0 0\nWSE_OUT_TIMES_LIST 1\nPRESSURE_GRADIENT_OUTPUT ON\n"
             "PRESSURE_OUTPUT ON\n",
             {0.0f});
  flow_time.timehrs = 0.1f;
  WRITE_DEBUG();
  EXPECT_EQ(dat_files(), (std::set<std::string>{"run_eta.dat", "run_p.dat", "run_dpx.dat", "run_dpy.dat",
                                                "run_pres_dbg.dat", "run_dpx_dbg.dat", "run_dpy_dbg.dat",
                                                "run_pp_dbg.dat", "run_depth_dbg.dat", "run_h_dbg.dat",
                                                "run_vis_dbg.dat", "run_vel_dbg.dat", "run_rsu_dbg.dat",
                                                "run_rsv_dbg.dat", "run_rsp_dbg.dat"}));
  EXPECT_EQ(blocks("run_dpx.dat").size(), 1u);
  EXPECT_EQ(blocks("run_h_dbg.dat")[0][0], " 2.00000E+00");
  EXPECT_EQ(blocks("run_depth_dbg.dat")[0][0], " 2.25000E+00");
}

}  // namespace
}  // namespace tav
