// The global solution datasets and the Tecplot files written by WRITE_OUTPUT from filled
// records (the flow, sediment and wind steps that fill them are not run here), each checked
// independently of the model's own readers: the OLVA files with h5py, the Tecplot files with a
// parser.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "grid/grid.h"
#include "hydro/friction.h"
#include "hydro/hydro.h"
#include "output_fixture.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "support/cards.h"
#include "support/stops.h"

namespace tav {
namespace {

using testing_io::OutputTest;

// Fills the global records by hand, then drives the output through cards, OUTPUT_INIT and
// WRITE_OUTPUT. The helpers turn a file into a map from dataset path to one line of text, on which
// most tests make their checks.
class GlobalOutput : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    cart_grid(3, 2);  // 6 active cells, 4 dummy cells
    grid.zb.resize(grid.ncellsD);
    // The flow arrays need their size before the loop fills them, and that size comes from the
    // grid made just above.
    HYDRO_ALLOC(grid.ncellsD, 4);
    FLOW_STATE& f = flow;
    // Each field is a simple function of the cell number, so a value in a file tells its field and
    // cell. Cell 3 has u = 1.5, v = -0.75, bed -2.75, eta 0.3 and hence depth 3.05. Dummy cells
    // are filled as well, since the Tecplot files list them.
    for (int i = 1; i <= grid.ncellsD; ++i) {
      const float k = static_cast<float>(i);
      grid.zb(i) = -2.0f - 0.25f * k;
      f.eta(i) = 0.1f * k;
      f.p(i) = 9.81f * f.eta(i) + 0.001f * k;  // so that zs = p / 9.81 is told from eta
      f.u(i) = 0.5f * k;
      f.v(i) = -0.25f * k;
      f.uv(i) = std::sqrt(f.u(i) * f.u(i) + f.v(i) * f.v(i));
      f.h(i) = f.eta(i) - grid.zb(i);
      f.vis(i) = 0.01f * k;
      f.dux(i) = 1.0f + k;
      f.duy(i) = 2.0f + k;
      f.dvx(i) = 3.0f + k;
      f.dvy(i) = 4.0f + k;
    }
    f.iwet.fill(1);
    // The dry cell keeps its field values, so a writer that overlooks the wet flag would put a
    // plausible number where the tests expect -999.
    f.iwet(2) = 0;
    flow_time.dt = 60.0f;
  }

  // Cards, OUTPUT_INIT, then WRITE_OUTPUT at each (step, hours).
  void run_output(const std::string& text, const std::vector<std::pair<int, float>>& steps) {
    cards(text);
    OUTPUT_INIT();
    // With an empty list the helper ends after OUTPUT_INIT, which suits tests that set the clock
    // and call the writer themselves.
    for (const auto& [step, hours] : steps) {
      flow_time.nstep = step;
      flow_time.timehrs = hours;
      flow_time.timesec = hours * 3600.0f;
      WRITE_OUTPUT();
    }
  }

  // path -> "kind|units|times|last row" of a file's datasets.
  std::map<std::string, std::string> datasets(const std::string& name) const {
    std::map<std::string, std::string> m;
    for (const std::string& line : listing(path(name))) {
      // The dataset path ends at the first bar; kind, units, times and last row stay together as
      // the value.
      const size_t bar = line.find('|');
      m[line.substr(0, bar)] = line.substr(bar + 1);
    }
    return m;
  }
  // The map is ordered by key, so the names come out in character order and the expected lists
  // have to be written in that order.
  static std::vector<std::string> names(const std::map<std::string, std::string>& m) {
    std::vector<std::string> n;
    for (const auto& [k, v] : m) n.push_back(k);
    return n;
  }
  int notices() const {
    const auto lines = console_lines();
    // Matches the start of the line only, because the rest of a notice carries the time.
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [](const std::string& l) { return l.rfind(" WRITING GLOBAL OUTPUT", 0) == 0; }));
  }
};

TEST_F(GlobalOutput, WaterLevelGroupAlone) {
  // List 1 runs from 0 to 1 h by 0.5 h. The call at 0.25 h is between two entries and writes
  // nothing; the one at 0.4995 h is 1.8 s early, well within the 60 s step, and counts as 0.5 h.
  // That leaves three outputs and three notices.
  run_output("TIME_LIST_1 1 0 1 0.5\nWSE_OUT_TIMES_LIST 1\nPRESSURE_OUTPUT ON\n",
             {{0, 0.0f}, {1, 0.25f}, {2, 0.4995f}, {3, 1.0f}});
  EXPECT_EQ(files(), (std::set<std::string>{"TAV_DIAG.txt", "run_wse.h5"}));
  const auto d = datasets("run_wse.h5");
  EXPECT_EQ(names(d), (std::vector<std::string>{"Simulation/Pressure", "Simulation/Water_Elevation"}));
  // The times of the list exactly (0.4995 h was snapped to 0.5), the dry cell 2 null.
  EXPECT_EQ(d.at("Simulation/Water_Elevation"),
            "scalar|m|0.0,0.5,1.0|0.10000000149011612,-999.0,0.30000001192092896,0.4000000059604645,0.5,"
            "0.6000000238418579");
  // Pressure is written at every cell, the dry one too.
  const std::string p = d.at("Simulation/Pressure");
  // The inner find gives the first bar and the outer one the second, so the part compared is kind
  // and units.
  EXPECT_EQ(p.substr(0, p.find('|', p.find('|') + 1)), "scalar|m^2/s^2");
  EXPECT_EQ(p.find("-999"), std::string::npos);
  EXPECT_EQ(notices(), 3);
  EXPECT_TRUE(console_.has_line(" WRITING GLOBAL OUTPUT -     0.5000 hrs."));
  EXPECT_EQ(flow_time.timehrs, 1.0f);
}

TEST_F(GlobalOutput, VelocityGradientsGoToTheWaterLevelFileUnderTheLabel) {
  // No list is given for the water level group, so the gradients follow the velocity list even
  // though they land in run_wse.h5.
  run_output("SIMULATION_LABEL Bay\nTIME_LIST_1 1 0 0 0\nVEL_OUT_TIMES_LIST 1\nVELOCITY_GRADIENT_OUTPUT ON\n"
             "EDDY_OUT_TIMES_LIST 1\n",
             {{0, 0.0f}});
  EXPECT_EQ(names(datasets("run_vel.h5")),
            (std::vector<std::string>{"Bay/Current_Magnitude", "Bay/Current_Velocity"}));
  EXPECT_EQ(names(datasets("run_wse.h5")), (std::vector<std::string>{"Bay/dux", "Bay/duy", "Bay/dvx", "Bay/dvy"}));
  EXPECT_EQ(names(datasets("run_visc.h5")), (std::vector<std::string>{"Bay/Eddy_Viscosity"}));
  EXPECT_EQ(notices(), 1);  // both announced groups in one call: one notice
  const std::string cv = datasets("run_vel.h5").at("Bay/Current_Velocity");
  // Cutting at the time field leaves only kind and units.
  EXPECT_EQ(cv.substr(0, cv.find("|0.0|")), "vector|m/s");
  // Vector rows hold u:v pairs. Cell 3 shows 1.5:-0.75, and the dry cell 2 has the null value in
  // both components.
  EXPECT_NE(cv.find("|0.5:-0.25,-999.0:-999.0,1.5:-0.75,"), std::string::npos);
}

TEST_F(GlobalOutput, ResidualsAndRoughnessWhenTheirCardsAsk) {
  FLOW_STATE& f = flow;
  for (int i = 1; i <= grid.ncellsD; ++i) {
    // Each residual has its own factor, so a dataset written from the wrong array would not match.
    f.respp(i) = 0.001f * static_cast<float>(i);
    f.resu(i) = 0.002f * static_cast<float>(i);
    f.resv(i) = 0.003f * static_cast<float>(i);
  }
  FRIC_ARRAYS& fr = fricarr;
  fr.cfrict.resize(grid.ncellsD);
  fr.uelwc.resize(grid.ncellsD);
  fr.z0b.resize(grid.ncellsD);
  fr.cfrict.fill(0.0025f);
  fr.z0b.fill(0.001f);
  for (int i = 1; i <= grid.ncellsD; ++i) fr.uelwc(i) = 2.0f * f.uv(i);  // waves double the drag's speed
  const std::string lists = "TIME_LIST_1 1 0 0 0\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nSTRESS_OUT_TIMES_LIST 1\n";
  // Off by default: none of them.
  run_output(lists, {{0, 0.0f}});
  for (const char* file : {"run_wse.h5", "run_vel.h5"})
    for (const std::string& n : names(datasets(file))) EXPECT_EQ(n.find("Res"), std::string::npos) << n;
  EXPECT_FALSE(std::filesystem::exists(path("run_rough.h5")));
  // The files of the first run go, so the second run's datasets hold one time each and the 0.0 in
  // the expected text stands alone.
  for (const char* file : {"run_wse.h5", "run_vel.h5"}) std::filesystem::remove(path(file));

  // Puts the output settings back to their defaults before the cards are read a second time.
  OUTPUT_DEFAULT();
  run_output(lists + "PRESSURE_RESIDUALS_OUTPUT ON\nVELOCITY_RESIDUALS_OUTPUT ON\n"
                     "NORMALIZED_APPARENT_ROUGHNESS_OUTPUT ON\nNORMALIZED_BED_ROUGHNESS_OUTPUT ON\n",
             {{0, 0.0f}});
  // "kind|units|times|v1,v2,...": the value of cell k.
  auto value = [](const std::string& d, int k) {
    // Takes what follows the last bar and drops k - 1 leading values; for cell 3 that is two
    // commas. A float printed with a double's digits returns to the same float, which allows the
    // exact comparisons below.
    std::string row = d.substr(d.rfind('|') + 1);
    for (int j = 1; j < k; ++j) row = row.substr(row.find(',') + 1);
    return static_cast<float>(std::stod(row.substr(0, row.find(','))));
  };
  const auto wse = datasets("run_wse.h5");
  const auto vel = datasets("run_vel.h5");
  struct Residual {
    std::string dataset;
    const Array1<float>& values;
  };
  for (const Residual& r : {Residual{wse.at("Simulation/Pres_Norm_Res"), f.respp},
                            Residual{vel.at("Simulation/Vx_Norm_Res"), f.resu},
                            Residual{vel.at("Simulation/Vy_Norm_Res"), f.resv}}) {
    EXPECT_EQ(r.dataset.substr(0, 16), "scalar|none|0.0|");
    EXPECT_EQ(value(r.dataset, 2), -999.0f);  // the dry cell
    for (int i : {1, 3, 6}) EXPECT_EQ(value(r.dataset, i), r.values(i)) << i;
  }
  const auto rough = datasets("run_rough.h5");
  EXPECT_EQ(names(rough), (std::vector<std::string>{"Simulation/Norm_App_Rough", "Simulation/Norm_Rough"}));
  // The apparent drag 0.0025 x 2 gives exp(-1 - 0.4 / sqrt(0.005)); the bed's own roughness
  // height over the depth. Dry cell 2 holds the null value.
  const std::string app = rough.at("Simulation/Norm_App_Rough"), bed = rough.at("Simulation/Norm_Rough");
  EXPECT_EQ(app.substr(0, 8), "scalar|-");
  // The drag is scaled by uelwc over the current speed, here 2, so 0.0025 becomes 0.005. Its root
  // is about 0.0707, the exponent about -6.657 and the result about 0.0013.
  EXPECT_FLOAT_EQ(value(app, 1), std::exp(-1.0f - 0.4f / std::sqrt(0.005f)));
  EXPECT_EQ(value(app, 2), -999.0f);
  // Cell 3 has a depth of 3.05, so the ratio is about 0.00033. It uses the bed's own height, which
  // the doubled wave speed does not change.
  EXPECT_EQ(value(bed, 3), 0.001f / f.h(3));
  EXPECT_EQ(value(bed, 2), -999.0f);
  // The record is global, so the arrays sized here are dropped before another test uses it.
  fricarr = FRIC_ARRAYS{};
}

// The quasi-3D datasets in the velocity file, each under its switch: the coefficients and their
// force (unit label "m"), the output layers (one and two digits in their names) with their
// magnitudes, and the surface deviation only with the wave-current interaction.
TEST_F(GlobalOutput, QuasiThreeDDatasetsUnderTheirSwitches) {
  FLOW_STATE& f = flow;
  for (Array1<float>* a : {&f.us, &f.vs, &f.fc, &fricarr.cfrict, &fricarr.uelwc, &fricarr.taub, &fricarr.z0b}) {
    a->resize(grid.ncellsD);
    a->fill(0.0f);
  }
  for (int i = 1; i <= grid.ncellsD; ++i) {
    fricarr.cfrict(i) = 0.003f;
    fricarr.uelwc(i) = f.uv(i);
    fricarr.taub(i) = 1025.0f * 0.003f * f.uv(i) * f.uv(i);
    fricarr.z0b(i) = 0.001f;
  }
  // Splits the last field of a dataset line at its commas, one item per cell. A vector item stays
  // whole as u:v and is taken apart further down.
  auto row = [](const std::string& d) {
    std::vector<std::string> v;
    std::stringstream in(d.substr(d.rfind('|') + 1));
    for (std::string item; std::getline(in, item, ',');) v.push_back(item);
    return v;
  };
  const std::vector<std::string> plain = {"Simulation/Current_Magnitude", "Simulation/Current_Velocity"};
  const std::vector<std::string> coefs = {"Simulation/f3du", "Simulation/f3dv", "Simulation/f3dxx", "Simulation/f3dxy",
                                          "Simulation/f3dyy"};
  struct Case {
    const char* name;
    std::string cards;  // quasi-3D cards; none: the mode is off
    int layers;
    bool deviation;
  };
  // The second case keeps the mode on but away from the flow: the coefficients are still expected,
  // as they depend on the mode alone. The last case adds the surface deviation without any output
  // layers.
  const Case cases[] = {
      {"mode off", "", 0, false},
      {"mode on, kept from the flow", "QUASI3D_MODE ON\nQUASI3D_TO_FLOW OFF\n", 0, false},
      {"ten layers", "QUASI3D_MODE ON\nVERTICAL_LAYERS_NUMBER 10\n", 10, false},
      {"wave-current interaction", "QUASI3D_MODE ON\nQUASI3D_WAVE_CURRENT ON\n", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // File, output settings and quasi-3D record all start afresh, so that nothing from the
    // previous case appears in this one's list of names. The defaults go in before the cards that
    // override them.
    std::filesystem::remove(path("run_vel.h5"));
    OUTPUT_DEFAULT();
    q3d = Q3D_DATA{};
    Q3D_DEFAULT();
    support::feed_cards(c.cards, Q3D_CARDS);
    if (q3d.q3d_on) {
      // Allocation comes after the cards, which decide whether the mode is on and how many layers
      // there are, and before the fields are filled.
      Q3D_ALLOC();
      for (int i = 1; i <= grid.ncellsD; ++i) {
        const float k = static_cast<float>(i);
        // The factors are powers of two, so the products are exact and print as short decimals,
        // such as -12.0 for f3dv at cell 3.
        q3d.f3dxx(i) = 0.5f * k;
        q3d.f3dxy(i) = -0.25f * k;
        q3d.f3dyy(i) = 2.0f * k;
        q3d.f3du(i) = 0.125f * k;
        q3d.f3dv(i) = -4.0f * k;
        q3d.udsx(i) = 0.0625f * k;
        q3d.udsy(i) = -8.0f * k;
      }
    }
    run_output("TIME_LIST_1 1 0 0 0\nVEL_OUT_TIMES_LIST 1\n", {{0, 0.0f}});
    const auto d = datasets("run_vel.h5");
    std::vector<std::string> want = plain;
    for (int k = 1; k <= c.layers; ++k) {
      want.push_back("Simulation/Current_Velocity_Lay" + std::to_string(k));
      want.push_back("Simulation/Current_Velocity_Lay" + std::to_string(k) + "_mag");
    }
    if (q3d.q3d_on) want.insert(want.end(), coefs.begin(), coefs.end());
    if (c.deviation) want.insert(want.end(), {"Simulation/udsx", "Simulation/udsy"});
    // The names read back are in character order, not layer order: Lay10 and Lay10_mag come
    // between Lay1 and Lay1_mag. The wanted list needs the same sorting.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names(d), want);
    if (!q3d.q3d_on) continue;
    EXPECT_EQ(d.at("Simulation/f3dxx"), "scalar|m|0.0|0.5,-999.0,1.5,2.0,2.5,3.0");
    EXPECT_EQ(d.at("Simulation/f3dv"), "scalar|m|0.0|-4.0,-999.0,-12.0,-16.0,-20.0,-24.0");
    if (c.deviation) {
      EXPECT_EQ(d.at("Simulation/udsy"), "scalar|m|0.0|-8.0,-999.0,-24.0,-32.0,-40.0,-48.0");
    }
    // Each layer as the profile left it in its row of the layer arrays, and its speed.
    for (int k = 1; k <= c.layers; ++k) {
      const std::string name = "Simulation/Current_Velocity_Lay" + std::to_string(k);
      const std::string vec = d.at(name), mag = d.at(name + "_mag");
      EXPECT_EQ(vec.substr(0, 15), "vector|m/s|0.0|") << k;
      EXPECT_EQ(mag.substr(0, 15), "scalar|m/s|0.0|") << k;
      const auto uv = row(vec), m = row(mag);
      ASSERT_EQ(uv.size(), 6u);
      ASSERT_EQ(m.size(), 6u);
      EXPECT_EQ(uv[1], "-999.0:-999.0");
      EXPECT_EQ(m[1], "-999.0");
      // Cell 2 is left out because it is dry and was checked just above. Cells count from 1 and
      // the split row from 0, hence the i - 1.
      for (int i : {1, 3, 4, 5, 6}) {
        const size_t colon = uv[i - 1].find(':');
        const float u = std::stof(uv[i - 1].substr(0, colon)), v = std::stof(uv[i - 1].substr(colon + 1));
        EXPECT_EQ(u, q3d.u_layer(k, i)) << k << " " << i;
        EXPECT_EQ(v, q3d.v_layer(k, i)) << k << " " << i;
        // An exact match is asked for, so the magnitude has to come from the same float components
        // that the vector dataset holds.
        EXPECT_EQ(std::stof(m[i - 1]), std::sqrt(u * u + v * v)) << k << " " << i;
      }
    }
    // The layers differ from one another (each is its own height of the profile).
    if (c.layers > 0) {
      EXPECT_NE(q3d.u_layer(1, 1), q3d.u_layer(c.layers, 1));
    }
  }
  fricarr = FRIC_ARRAYS{};
}

TEST_F(GlobalOutput, WaveMassFluxSplitsCurrentFromTotalVelocity) {
  // With the wave flux on, the flow's u and v count as the total velocity, and us and vs are the
  // wave's share to be taken off for the current.
  hydro.waveflux = true;
  flow.us.resize(grid.ncellsD);
  flow.vs.resize(grid.ncellsD);
  flow.us.fill(0.5f);
  flow.vs.fill(0.25f);
  // The current's magnitude is switched off while the total's is switched on, which shows that the
  // two follow separate cards.
  run_output("TIME_LIST_1 1 0 0 0\nVEL_OUT_TIMES_LIST 1\nTOTAL_VEL_OUTPUT ON\nTOTAL_VEL_MAG_OUTPUT ON\n"
             "OUTPUT_VELOCITY_MAGNITUDE OFF\n",
             {{0, 0.0f}});
  const auto d = datasets("run_vel.h5");
  EXPECT_EQ(names(d), (std::vector<std::string>{"Simulation/Current_Velocity", "Simulation/Total_Flux_Velocity",
                                                "Simulation/Total_Flux_Velocity_Magnitude"}));
  // Cell 1 gives 0.5 - 0.5 = 0 and -0.25 - 0.25 = -0.5; cell 3 gives 1.0 and -1.0. The total
  // velocity on the next line is u and v unchanged.
  EXPECT_NE(d.at("Simulation/Current_Velocity").find("|0.0:-0.5,-999.0:-999.0,1.0:-1.0,"), std::string::npos);
  EXPECT_NE(d.at("Simulation/Total_Flux_Velocity").find("|0.5:-0.25,-999.0:-999.0,1.5:-0.75,"), std::string::npos);
}

// The wave group of a steered run with the roller: every dataset of its table under its switch,
// the height vector along the direction, the roller's wave-grid fields brought to the cells.
TEST_F(GlobalOutput, WaveGroupWithTheRoller) {
  run_control.runmode = RUN_STEERING;
  run_control.waveon = true;
  roller.roller_on = true;
  hydro.waveflux = true;
  // The wave fields are filled right after this call and are not sized in the test, so it has to
  // come first.
  COUPLING_ALLOC();
  WAVE_FORCING_FIELDS& w = wavefields;
  for (int i = 1; i <= grid.ncellsD; ++i) {
    w.Whgt(i) = 2.0f;
    w.Wper(i) = 8.0f;
    // The direction (0.6, 0.8) has length 1, so a height of 2 gives the vector 1.2:1.6. The stress
    // (0.3, 0.4) has magnitude 0.5.
    w.wunitx(i) = 0.6f;
    w.wunity(i) = 0.8f;
    w.wavestrx(i) = 0.3f;
    w.wavestry(i) = 0.4f;
    w.Er2_cell(i) = 6.0f;
  }
  flow.us.resize(grid.ncellsD);
  flow.vs.resize(grid.ncellsD);
  flow.us.fill(0.5f);
  flow.vs.fill(0.25f);
  // Every cell takes wave point (1, 1) of a 1 x 1 wave grid.
  coupling.niw = coupling.njw = 1;
  coupling.wf_ij.resize(grid.ncellsD, 2);
  coupling.wf_ij.fill(1);
  coupling.wf_wgt.resize(grid.ncellsD, 4);
  coupling.wf_wgt.fill(0.0f);
  // Only the first of the four weights is set, so each cell receives the value of that one wave
  // point undiluted: 0.125, -0.125 and 7 appear in the file as they are.
  for (int i = 1; i <= grid.ncellsD; ++i) coupling.wf_wgt(i, 1) = 1.0f;
  for (Array2<float>* a : {&roller.Frxw, &roller.Fryw, &roller.Drw}) a->resize(1, 1);
  roller.Frxw(1, 1) = 0.125f;
  roller.Fryw(1, 1) = -0.125f;
  roller.Drw(1, 1) = 7.0f;
  run_output("TIME_LIST_1 1 0 0 0\nWAVE_OUT_TIMES_LIST 1\nOUTPUT_WAVE_DETAILS ON\nWAVE_VELOCITY_OUTPUT ON\n"
             "ROLLER_DISSIPATION_OUTPUT ON\n",
             {{0, 0.0f}});
  const auto d = datasets("run_wave.h5");
  EXPECT_EQ(names(d), (std::vector<std::string>{
                          "Simulation/Roller_Dissipation", "Simulation/Roller_Energy", "Simulation/Roller_Stress",
                          "Simulation/Wave_Bot_Orb_Vel", "Simulation/Wave_Breaking", "Simulation/Wave_Dissipation",
                          "Simulation/Wave_Flux_Velocity", "Simulation/Wave_Height", "Simulation/Wave_Height_Vec",
                          "Simulation/Wave_Length", "Simulation/Wave_Period", "Simulation/Wave_Rad_Str",
                          "Simulation/Wave_Rad_Str_Mag"}));
  EXPECT_NE(d.at("Simulation/Wave_Height_Vec").find("|1.2000000476837158:1.600000023841858,-999.0:-999.0,"), std::string::npos);
  EXPECT_NE(d.at("Simulation/Wave_Rad_Str_Mag").find("|0.5,-999.0,0.5,"), std::string::npos);
  EXPECT_NE(d.at("Simulation/Wave_Flux_Velocity").find("|0.5:0.25,-999.0:-999.0,"), std::string::npos);
  // The dataset holds half of Er2_cell, so 6 is written as 3.
  EXPECT_NE(d.at("Simulation/Roller_Energy").find("|3.0,-999.0,3.0,"), std::string::npos);
  EXPECT_NE(d.at("Simulation/Roller_Stress").find("|0.125:-0.125,-999.0:-999.0,"), std::string::npos);
  EXPECT_NE(d.at("Simulation/Roller_Dissipation").find("|7.0,-999.0,7.0,"), std::string::npos);
}

// Without the roller (or outside a steered run) its datasets are not written.
TEST_F(GlobalOutput, WaveGroupWithoutTheRoller) {
  run_control.runmode = RUN_WAVE_DATASETS;
  run_control.waveon = true;
  roller.roller_on = true;  // no roller fields in a run on wave datasets
  COUPLING_ALLOC();
  run_output("TIME_LIST_1 1 0 0 0\nWAVE_OUT_TIMES_LIST 1\nOUTPUT_WAVE_DETAILS ON\nROLLER_DISSIPATION_OUTPUT ON\n",
             {{0, 0.0f}});
  for (const std::string& n : names(datasets("run_wave.h5"))) EXPECT_EQ(n.find("Roller"), std::string::npos) << n;
  // The loop above would also pass on an empty list of names; finding the wave height proves that
  // the group was written.
  EXPECT_EQ(datasets("run_wave.h5").count("Simulation/Wave_Height"), 1u);
}

// The wave-induced transport of a run with WAVE_INDUCED_SED_TRANS: the sum of the classes'
// rates, and that sum along the wave direction, in kg/m/s as the total transport it is part of;
// nothing of it without the switch.
TEST_F(GlobalOutput, WaveInducedSedimentTransport) {
  sedpar.CALC_SEDIMENT_TRANSPORT = true;
  sedpar.nsed = 2;
  run_control.runmode = RUN_STEERING;
  COUPLING_ALLOC();
  const int n = grid.ncellsD;
  SED_STATE& sd = sedstate;
  for (Array1<float>* a : {&sd.Ct, &sd.Ctstar, &sd.Qtx, &sd.Qty}) {
    a->resize(n);
    a->fill(0.0f);
  }
  sd.Qws.resize(n, 2);
  for (int i = 1; i <= n; ++i) {
    // Class 1 grows with the cell and class 2 is constant, so the sum is 0.003 at cell 1 and 0.005
    // at cell 3. Taking one class alone would give other numbers.
    sd.Qws(i, 1) = 0.001f * static_cast<float>(i);
    sd.Qws(i, 2) = 0.002f;
    wavefields.wunitx(i) = 0.6f;
    wavefields.wunity(i) = -0.8f;
  }
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    std::filesystem::remove(path("run_sed.h5"));
    sedpar.WAVE_INDUCED_SED_TRANS = on;
    // Gives the second pass a fresh output record, as at the start of a run. Together with the
    // removed file, this makes the count of 0 depend on the switch alone.
    output_work = OUTPUT_WORK{};
    run_output("TIME_LIST_1 1 0 0 0\nSED_OUT_TIMES_LIST 1\n", {{0, 0.0f}});
    const auto d = datasets("run_sed.h5");
    EXPECT_EQ(d.count("Simulation/Wave_Sed_Trans_Onshore"), on ? 1u : 0u);
    EXPECT_EQ(d.count("Simulation/Wave_Sed_Trans"), on ? 1u : 0u);
    if (!on) continue;
    // Cell 1: 0.003; cell 2 is dry; cell 3: 0.005.
    EXPECT_NE(d.at("Simulation/Wave_Sed_Trans_Onshore").find("scalar|kg/m/s|0.0|0.003000000026077032,-999.0,0.004999999888241291,"),
              std::string::npos)
        << d.at("Simulation/Wave_Sed_Trans_Onshore");
    // The sum times the direction (0.6, -0.8): 0.003 gives 0.0018:-0.0024 at cell 1, and 0.005
    // gives 0.003:-0.004 at cell 3.
    EXPECT_NE(d.at("Simulation/Wave_Sed_Trans").find("vector|kg/m/s|0.0|" + std::string("0.0018000000854954123:-0.002400000113993883,") +
                                                     "-999.0:-999.0,0.003000000026077032:-0.004000000189989805,"),
              std::string::npos)
        << d.at("Simulation/Wave_Sed_Trans");
  }
}

TEST_F(GlobalOutput, SedimentFractionsLayersAndPercentiles) {
  SED_PARAMS& sp = sedpar;
  sp.CALC_SEDIMENT_TRANSPORT = true;
  sp.single_grain_size = false;
  sp.nsed = 2;
  sp.nlay = 3;
  // The per-class names take the labels of the sediment set-up.
  sp.class_labels.resize(2);
  sp.class_labels(1) = "01";
  sp.class_labels(2) = "02";
  // Marks three percentiles as wanted. Only these may appear in the bed file, although every slot
  // of dper is filled below.
  sp.perc_needed(sp.perc_slot(5)) = true;
  sp.perc_needed(sp.perc_slot(50)) = true;
  sp.perc_needed(sp.perc_slot(84)) = true;
  const int n = grid.ncellsD;
  SED_STATE& s = sedstate;
  s.Ctk.resize(n, 2);
  s.Ctkstar.resize(n, 2);
  s.db.resize(n, 3);
  s.pbk.resize(n, 2, 3);
  s.d50.resize(n);
  s.d90.resize(n);
  s.dper.resize(n, 11);
  for (int i = 1; i <= n; ++i) {
    s.d50(i) = 0.0002f;
    for (int j = 1; j <= 11; ++j) s.dper(i, j) = 0.0001f * static_cast<float>(j);
    for (int l = 1; l <= 3; ++l) {
      s.db(i, l) = 0.1f * static_cast<float>(l);
      // Class and layer both enter the value, so swapped indices are noticed: class 2 in layer 3
      // has 0.5 + 0.03 = 0.53, the number checked below.
      for (int k = 1; k <= 2; ++k) s.pbk(i, k, l) = 0.25f * static_cast<float>(k) + 0.01f * static_cast<float>(l);
    }
  }
  run_output("TIME_LIST_2 1 1 1 0\nSEDMIX_OUT_TIMES_LIST 2\nBED_OUT_TIMES_LIST 2\n", {{60, 1.0f}});
  EXPECT_EQ(names(datasets("run_sedfrac.h5")),
            (std::vector<std::string>{"Simulation/Capacity_01", "Simulation/Capacity_02",
                                      "Simulation/Concentration_01", "Simulation/Concentration_02"}));
  // The layer datasets are looked for in run_wave.h5, although no wave card is given; the
  // percentiles go to run_bedcomp.h5.
  const auto layers = datasets("run_wave.h5");
  EXPECT_EQ(names(layers), (std::vector<std::string>{
                               "Simulation/Fraction_01 (1)", "Simulation/Fraction_01 (2)", "Simulation/Fraction_01 (3)",
                               "Simulation/Fraction_02 (1)", "Simulation/Fraction_02 (2)", "Simulation/Fraction_02 (3)",
                               "Simulation/Thickness (1)", "Simulation/Thickness (2)", "Simulation/Thickness (3)"}));
  EXPECT_NE(layers.at("Simulation/Fraction_02 (3)").find("|0.5299999713897705,"), std::string::npos);
  const auto bed = datasets("run_bedcomp.h5");
  // The percent takes two places in the name, hence the blank in "D 5".
  EXPECT_EQ(names(bed), (std::vector<std::string>{"Simulation/D 5", "Simulation/D50", "Simulation/D84"}));
  // Stored in metres and written in millimetres: the percentile's slot holds 0.0009, which becomes
  // 0.9.
  EXPECT_NE(bed.at("Simulation/D84").find("mm|1.0|0.8999999761581421,"), std::string::npos);
  EXPECT_EQ(notices(), 0);  // these groups never announce

  // The EXNER formulation has no capacity.
  std::filesystem::remove(path("run_sedfrac.h5"));
  sp.SED_TRAN_FORMULATION = 3;
  OUTPUT_DEFAULT();
  run_output("TIME_LIST_2 1 2 2 0\nSEDMIX_OUT_TIMES_LIST 2\n", {{120, 2.0f}});
  EXPECT_EQ(names(datasets("run_sedfrac.h5")),
            (std::vector<std::string>{"Simulation/Concentration_01", "Simulation/Concentration_02"}));
}

TEST_F(GlobalOutput, WindCurveIsUniformAndAlwaysHasItsMagnitude) {
  wind.windcurve_on = true;
  wind.uwindc = 3.0f;
  wind.vwindc = -4.0f;
  run_output("TIME_LIST_1 1 0 0 0\n", {});
  // The list number is set directly in the record, after the cards, so OUTPUT_INIT is called again
  // for it to take effect.
  output.group(GROUP_WIND).list_no = 1;  // the wind module's card
  OUTPUT_INIT();
  WRITE_OUTPUT();
  const auto d = datasets("run_wind.h5");
  EXPECT_EQ(names(d), (std::vector<std::string>{"Simulation/Wind_Magnitude", "Simulation/Wind_Velocity"}));
  // The components 3 and -4 give a speed of 5. A uniform wind does not depend on the water, so
  // cell 2 has a value here and not the null.
  EXPECT_EQ(d.at("Simulation/Wind_Magnitude"), "scalar|m/s|0.0|5.0,5.0,5.0,5.0,5.0,5.0");  // dry cell too
  EXPECT_EQ(d.at("Simulation/Wind_Velocity"), "vector|m/s|0.0|3.0:-4.0,3.0:-4.0,3.0:-4.0,3.0:-4.0,3.0:-4.0,3.0:-4.0");
  EXPECT_EQ(notices(), 1);
}

// The parsed zones of a Tecplot file: per zone its head line and its blocks by name.
struct TecZone {
  // Holds time, number of variables, number of points and the variable names, with "-" for the
  // time of a snapshot.
  std::string head;
  std::map<std::string, std::vector<std::string>> blocks;
};

std::vector<TecZone> parse_tecplot(const std::string& file, int nzones) {
  int status = 0;
  // The script does the parsing and prints a "zone" line per zone, followed by one line per
  // variable: its name, then its values. The expected number of zones is handed over to the script
  // as well.
  const std::string text = testing_io::run_script("check_tecplot.py", "'" + file + "' " + std::to_string(nzones), &status);
  EXPECT_EQ(status, 0) << text;
  std::vector<TecZone> zones;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("zone ", 0) == 0) {
      zones.push_back({line, {}});
      continue;
    }
    std::istringstream w(line);
    std::string name, v;
    // The first word is the variable and the rest are its values, kept as text. They go to the
    // latest zone, so a zone line must come before them.
    w >> name;
    while (w >> v) zones.back().blocks[name].push_back(v);
  }
  return zones;
}

TEST_F(GlobalOutput, TecplotSnapshotEveryEvenStepHistoryEveryTwelfth) {
  run_output("GLOBAL_TECPLOT_FILES ON\n", {});
  struct Case {
    int step;
    bool snapshot;
    int zones;
  };
  int zones = 0;
  // Step 6 refreshes the snapshot but adds no history zone, step 7 does neither, and step 12 does
  // both. The history therefore ends with the zones of steps 0 and 12.
  for (const Case& c : {Case{0, true, 1}, Case{6, true, 1}, Case{7, false, 1}, Case{12, true, 2}}) {
    SCOPED_TRACE(c.step);
    // The snapshot has one fixed name, so the old one is removed first; its presence afterwards
    // then means that this very call wrote it.
    std::filesystem::remove(path("run_tecplot.dat"));
    flow_time.nstep = c.step;
    flow_time.timesec = 60.0f * static_cast<float>(c.step);
    flow_time.timehrs = flow_time.timesec / 3600.0f;
    flow.u(1) = static_cast<float>(c.step);  // which step a file holds
    WRITE_OUTPUT();
    EXPECT_EQ(std::filesystem::exists(path("run_tecplot.dat")), c.snapshot);
    zones = c.zones;
  }
  // Closes the output before the files are parsed, so that the history is complete on disk.
  OUTPUT_CLOSE();
  const auto snap = parse_tecplot(path("run_tecplot.dat"), 1);
  const auto his = parse_tecplot(path("run_tecplot.his"), zones);
  ASSERT_EQ(snap.size(), 1u);
  ASSERT_EQ(his.size(), 2u);
  // Eleven variables at 10 points, the 6 active cells plus 4 dummy cells.
  EXPECT_EQ(snap[0].head, "zone - 11 10 x,y,u,v,uv,h,zs,zb,taub,vis,iwet");
  EXPECT_EQ(his[0].head, "zone 0 11 10 x,y,u,v,uv,h,zs,zb,taub,vis,iwet");
  // Step 12 at 60 s is 720 s, or 0.2 h, which the zone carries as its time.
  EXPECT_EQ(his[1].head, "zone 0.2 11 10 x,y,u,v,uv,h,zs,zb,taub,vis,iwet");
  // The snapshot holds the last step written, 12, while the history's first zone still has the
  // value of step 0.
  EXPECT_EQ(snap[0].blocks.at("u")[0], "12.0");
  EXPECT_EQ(his[0].blocks.at("u")[0], "0.0");
  // Every value reads back as the float written: zs is p / 9.81, x and y the centres.
  for (int i = 1; i <= grid.ncellsD; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    EXPECT_EQ(std::stof(snap[0].blocks.at("zs")[k]), flow.p(i) / 9.81f) << i;
    EXPECT_EQ(std::stof(snap[0].blocks.at("x")[k]), grid.x(i)) << i;
    EXPECT_EQ(std::stof(snap[0].blocks.at("y")[k]), grid.y(i)) << i;
    EXPECT_EQ(std::stof(snap[0].blocks.at("zb")[k]), grid.zb(i)) << i;
    EXPECT_EQ(snap[0].blocks.at("iwet")[k], i == 2 ? "0.0" : "1.0") << i;
  }
}

TEST_F(GlobalOutput, TecplotTextDoesNotDependOnTheThreadCount) {
  cart_grid(25, 20);  // 504 points: blocks of 51 lines split between the threads
  // The arrays made in SetUp fit the small grid of 10 points and have to be sized again for this
  // one.
  grid.zb.resize(grid.ncellsD);
  HYDRO_ALLOC(grid.ncellsD, 4);
  for (int i = 1; i <= grid.ncellsD; ++i) {
    flow.p(i) = 0.37f * static_cast<float>(i);
    flow.u(i) = 1.0f / static_cast<float>(i);
  }
  run_output("GLOBAL_TECPLOT_FILES ON\n", {});
  std::vector<std::string> texts;
  const int before = omp_get_max_threads();
  // One thread gives the reference text. With 3 and 8 the blocks are divided differently, and
  // lines joined in the wrong order would make the texts differ.
  for (int threads : {1, 3, 8}) {
    omp_set_num_threads(threads);
    WRITE_TECPLOT_SNAPSHOT();
    texts.push_back(read_file(path("run_tecplot.dat")));
  }
  // The thread count outlasts the test, so the earlier setting is put back.
  omp_set_num_threads(before);
  EXPECT_EQ(texts[0], texts[1]);
  EXPECT_EQ(texts[0], texts[2]);
  EXPECT_EQ(parse_tecplot(path("run_tecplot.dat"), 1).at(0).blocks.at("u").size(), 504u);
}

TEST_F(GlobalOutput, TecplotOptionalColumns) {
  sedpar.CALC_SEDIMENT_TRANSPORT = true;
  saldata.sal_on = true;
  wind.windcurve_on = true;
  wind.presfield_on = true;
  run_output("GLOBAL_TECPLOT_FILES ON\n", {{0, 0.0f}});
  OUTPUT_CLOSE();
  const auto snap = parse_tecplot(path("run_tecplot.dat"), 1);
  ASSERT_EQ(snap.size(), 1u);
  // The 11 basic columns, one each for sediment and salinity, two for wind and one for pressure
  // make 16. The order of the names is part of the check.
  EXPECT_EQ(snap[0].head, "zone - 16 10 x,y,u,v,uv,h,zs,zb,taub,vis,iwet,sed,sal,tauwindx,tauwindy,pressatm");
  // Fields not yet computed by their modules are zeros.
  EXPECT_EQ(snap[0].blocks.at("sed")[0], "0.0");
}

// The wave fields in both Tecplot files of a run with waves, steered or on wave datasets: their
// variable line as each file spells it, between salinity and wind, and the current fields of the
// cells (dummy cells too) as written.
TEST_F(GlobalOutput, TecplotWaveColumnsInRunsWithWaves) {
  saldata.sal_on = true;
  wind.windcurve_on = true;
  const std::vector<std::string> names = {"wavestrx", "wavestry", "waveh", "wavet", "waveob", "waveangle", "wavediss"};
  for (int mode : {RUN_STEERING, RUN_WAVE_DATASETS}) {
    SCOPED_TRACE(mode);
    waves_on_cells(mode);
    const WAVE_FORCING_FIELDS& w = wavefields;
    // A fresh record makes the next output a first call again. At step 0 that starts the history
    // anew, so the second mode also finds a single zone.
    output_work = OUTPUT_WORK{};
    run_output("GLOBAL_TECPLOT_FILES ON\n", {{0, 0.0f}});
    OUTPUT_CLOSE();
    const std::string dat = read_file(path("run_tecplot.dat")), his = read_file(path("run_tecplot.his"));
    EXPECT_NE(dat.find("\n ,\"sal\"\n ,\"wavestrx\",\"wavestry\", \"waveh\",\"wavet\",\"waveob\",\"waveangle\","
                       "\"wavediss\"\n ,\"tauwindx\""),
              std::string::npos)
        << dat.substr(0, 300);
    EXPECT_NE(his.find("\n ,\"sal\"\n ,\"wavestrx\",\"wavestry\",  \"waveh\",\"wavet\",\"waveob\",\"wavangle\","
                       "\"wavediss\"\n ,\"tauwindx\""),
              std::string::npos)
        << his.substr(0, 300);
    const auto snap = parse_tecplot(path("run_tecplot.dat"), 1);
    const auto zone = parse_tecplot(path("run_tecplot.his"), 1);
    ASSERT_EQ(snap.size(), 1u);
    ASSERT_EQ(zone.size(), 1u);
    // The 11 basic columns, salinity, seven wave fields and two wind components make 21.
    EXPECT_EQ(snap[0].head, "zone - 21 10 x,y,u,v,uv,h,zs,zb,taub,vis,iwet,sal,wavestrx,wavestry,waveh,wavet,waveob,"
                            "waveangle,wavediss,tauwindx,tauwindy");
    // In the same order as the names above, since one index runs through both lists.
    const Array1<float>* fields[] = {&w.wavestrx, &w.wavestry, &w.Whgt, &w.Wper, &w.Worb, &w.waveangle, &w.wavediss};
    for (size_t v = 0; v < names.size(); ++v) {
      // The history file spells this one variable differently. The conditional yields a temporary
      // string, which the const reference keeps alive for the loop below.
      const std::string& his_name = names[v] == "waveangle" ? std::string("wavangle") : names[v];
      for (int i = 1; i <= grid.ncellsD; ++i) {
        const size_t k = static_cast<size_t>(i - 1);
        EXPECT_EQ(std::stof(snap[0].blocks.at(names[v])[k]), (*fields[v])(i)) << names[v] << " " << i;
        EXPECT_EQ(std::stof(zone[0].blocks.at(his_name)[k]), (*fields[v])(i)) << his_name << " " << i;
      }
    }
  }
}

TEST_F(GlobalOutput, HistoryFileOfALaterFirstCallIsAppendedTo) {
  // A hot start's first output comes after step 0: the earlier run's zones stay.
  write_file(path("run_tecplot.his"), "");
  run_output("GLOBAL_TECPLOT_FILES ON\n", {{0, 0.0f}});
  OUTPUT_CLOSE();
  // Clearing the record stands for a new run, whose first output then comes at a step other than
  // 0.
  output_work = OUTPUT_WORK{};
  // Step 24 is a multiple of 12, so a history zone is due; at 60 s a step it lies at 1440 s, or
  // 0.4 h.
  flow_time.nstep = 24;
  flow_time.timesec = 1440.0f;
  flow_time.timehrs = 0.4f;
  WRITE_OUTPUT();
  OUTPUT_CLOSE();
  const auto his = parse_tecplot(path("run_tecplot.his"), 2);
  // The zone of step 0 and the one added at 0.4 h. A file started over would hold only the second.
  ASSERT_EQ(his.size(), 2u);
  EXPECT_EQ(his[1].head.substr(0, 9), "zone 0.4 ");
  // A first call at step 0 starts the file again.
  output_work = OUTPUT_WORK{};
  // Only the step goes back to 0 while the time stays at 0.4 h, so it is the step number that
  // makes the file start over with one zone.
  flow_time.nstep = 0;
  WRITE_OUTPUT();
  OUTPUT_CLOSE();
  EXPECT_EQ(parse_tecplot(path("run_tecplot.his"), 1).size(), 1u);
}

}  // namespace
}  // namespace tav
