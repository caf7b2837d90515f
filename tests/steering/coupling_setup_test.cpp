// The exchange arrays: sizes and start values on both grids, the wave grid's geometry and
// placement as the wave model holds them, the cache names, the sediment case, and the release
// of the geometry.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/hydro.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "wave/wave.h"

namespace tav {
namespace {

// Four active cells and two dummy cells; the wave model's grid of 3 x 2 cells of 10 m with a
// depth plane 2 + 0.5 i + 0.25 j, placed at (100, 200) and turned by 30 degrees.
class CouplingSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    coupling = COUPLING_DATA{};
    wavegrid = WAVEGRID_FIELDS{};
    wavefields = WAVE_FORCING_FIELDS{};
    steering = STEERING_SETTINGS{};
    sedpar = SED_PARAMS{};
    hydro = HYDRO_PARAMS{};
    run_files = RUN_FILES{};
    run_files.flowdir = "/runs/flow/";
    run_files.wavedir = "/runs/wave/";

    grid = GRID_DATA{};
    grid.ncells = 4;
    grid.ncellsD = 6;
    grid.zb.resize(grid.ncellsD);
    // Deeper than the drying depth; exactly at it; shallower; above the datum; dummy cells deep.
    const float zb[] = {-2.0f, -0.05f, -0.04f, 1.0f, -3.0f, -3.0f};
    for (int i = 1; i <= grid.ncellsD; ++i) grid.zb(i) = zb[i - 1];

    wave = WAVE_STATIC_ARRAYS{};
    set_wave_grid({10.0f, 10.0f, 10.0f}, {10.0f, 10.0f});
    wave.x0 = 100.0f;
    wave.y0 = 200.0f;
    wave.grid_angle = 30.0f;
  }
  void TearDown() override {
    coupling = COUPLING_DATA{};
    wavegrid = WAVEGRID_FIELDS{};
    wavefields = WAVE_FORCING_FIELDS{};
    roller = ROLLER_DATA{};
    wave = WAVE_STATIC_ARRAYS{};
    grid = GRID_DATA{};
    sedpar = SED_PARAMS{};
    run_files = RUN_FILES{};
    run_control = RUN_CONTROL{};
  }

  // The wave model's grid as its depth reader leaves it: the planes sized, the cell sizes along
  // both axes, a depth plane.
  static void set_wave_grid(const std::vector<float>& dx, const std::vector<float>& dy) {
    const int ni = static_cast<int>(dx.size()), nj = static_cast<int>(dy.size());
    wave_alloc(ni, nj);
    wave.NI = ni;
    wave.NJ = nj;
    for (int i = 1; i <= ni; ++i) wave.dxc(i) = dx[i - 1];
    for (int j = 1; j <= nj; ++j) wave.dyc(j) = dy[j - 1];
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) wave.depth0(i, j) = 2.0f + 0.5f * i + 0.25f * j;
  }
};

std::vector<float> values(const Array1<float>& a) { return std::vector<float>(a.data(), a.data() + a.size()); }

TEST_F(CouplingSetup, WaveGridGeometryDepthAndPlacement) {
  COUPLING_SETUP();
  const COUPLING_DATA& c = coupling;
  EXPECT_EQ(c.niw, 3);
  EXPECT_EQ(c.njw, 2);
  EXPECT_EQ(c.nijw, 6);
  EXPECT_EQ(values(c.dxw), (std::vector<float>{10.0f, 10.0f, 10.0f}));
  EXPECT_EQ(values(c.dyw), (std::vector<float>{10.0f, 10.0f}));
  EXPECT_EQ(values(c.xw), (std::vector<float>{5.0f, 15.0f, 25.0f}));
  EXPECT_EQ(values(c.yw), (std::vector<float>{5.0f, 15.0f}));
  EXPECT_EQ(c.xw0, 100.0f);
  EXPECT_EQ(c.yw0, 200.0f);
  EXPECT_EQ(c.anglew, 30.0f);

  // The still-water depth is the wave model's; the total depth starts from it (level 0), so the
  // first wave-to-flow transfer reads a set value.
  ASSERT_EQ(c.dep_wav.size1(), 3);
  ASSERT_EQ(c.dep_wav.size2(), 2);
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(c.dep_wav(i, j), wave.depth0(i, j));
      EXPECT_EQ(c.htot_wav(i, j), c.dep_wav(i, j));
    }
  const WAVEGRID_FIELDS& g = wavegrid;
  for (const Array2<float>* a : {&c.wse_wav, &c.u_wav, &c.v_wav, &g.wxrs1, &g.wyrs1, &g.wheight, &g.wperiod, &g.wcos,
                                 &g.wsin, &g.wbreak, &g.wdissip}) {
    ASSERT_EQ(a->size1(), 3);
    ASSERT_EQ(a->size2(), 2);
    for (int j = 1; j <= 2; ++j)
      for (int i = 1; i <= 3; ++i) EXPECT_EQ((*a)(i, j), 0.0f);
  }
  // Coefficient lists: slot 0 holds the count, slots 1..nmaxcellnode the cells and weights.
  EXPECT_EQ(c.fw_cell.size1(), 3);
  EXPECT_EQ(c.fw_cell.size2(), 2);
  EXPECT_EQ(c.fw_cell.lbound3(), 0);
  EXPECT_EQ(c.fw_cell.size3(), grid.nmaxcellnode + 1);
  EXPECT_EQ(c.fw_wgt.lbound3(), 1);
  EXPECT_EQ(c.fw_wgt.size3(), grid.nmaxcellnode);
  EXPECT_EQ(c.wf_ij.size1(), grid.ncellsD);
  EXPECT_EQ(c.wf_ij.size2(), 2);
  EXPECT_EQ(c.wf_wgt.size1(), grid.ncellsD);
  EXPECT_EQ(c.wf_wgt.size2(), 4);

  // After the coefficients and the roller: the geometry goes, the rest stays.
  WAVEGRID_GEOM_FREE();
  EXPECT_TRUE(c.xw.empty());
  EXPECT_TRUE(c.yw.empty());
  EXPECT_TRUE(c.dxw.empty());
  EXPECT_TRUE(c.dyw.empty());
  EXPECT_EQ(c.dep_wav.size1(), 3);
  EXPECT_EQ(wavegrid.wheight.size1(), 3);
  EXPECT_EQ(wavefields.Whgt.size(), grid.ncellsD);
}

// Centres accumulate the half sizes in float, one cell after the other: a centre carries the
// rounding of the ones before it. Uneven cells, and a width that float does not hold exactly.
TEST_F(CouplingSetup, CentresAccumulateHalfSizes) {
  set_wave_grid({10.0f, 20.0f, 40.0f}, {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f});
  COUPLING_SETUP();
  EXPECT_EQ(values(coupling.xw), (std::vector<float>{5.0f, 20.0f, 50.0f}));
  float y = 0.15f;
  ASSERT_EQ(coupling.yw.size(), 7);
  EXPECT_EQ(coupling.yw(1), y);
  for (int j = 2; j <= 7; ++j) {
    y = y + 0.5f * (0.3f + 0.3f);
    EXPECT_EQ(coupling.yw(j), y) << j;
  }
}

TEST_F(CouplingSetup, CacheNames) {
  struct Case {
    std::string flowdir, wavedir, flwav, wavfl;
  } cases[] = {
      {"/runs/flow/", "/runs/wave/", "/runs/flow/Intpcoef_flwav.bin", "/runs/wave/Intpcoef_wavfl.bin"},
      {"C:\\bay\\   ", "D:\\w\\  ", "C:\\bay\\Intpcoef_flwav.bin", "D:\\w\\Intpcoef_wavfl.bin"},
      // No wave directory known: the wave cache lies beside the flow one.
      {"/runs/flow/", "", "/runs/flow/Intpcoef_flwav.bin", "/runs/flow/Intpcoef_wavfl.bin"},
      {"", "", "Intpcoef_flwav.bin", "Intpcoef_wavfl.bin"},
  };
  for (const Case& k : cases) {
    run_files.flowdir = k.flowdir;
    run_files.wavedir = k.wavedir;
    COUPLING_SETUP();
    EXPECT_EQ(coupling.flwav_file, k.flwav);
    EXPECT_EQ(coupling.wavfl_file, k.wavfl);
  }
}

// Sediment moves the bed: the start depth is kept and an unset (negative) bed method hands the
// bed to the wave model. Without sediment neither happens.
TEST_F(CouplingSetup, SedimentKeepsTheStartDepth) {
  struct Case {
    bool sediment;
    int bed_in, bed_out;
  } cases[] = {{true, -1, 1}, {true, 0, 0}, {true, 1, 1}, {false, -1, -1}, {false, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.sediment) + " " + std::to_string(k.bed_in));
    coupling = COUPLING_DATA{};
    sedpar.CALC_SEDIMENT_TRANSPORT = k.sediment;
    steering.bedmethod = k.bed_in;
    COUPLING_SETUP();
    EXPECT_EQ(steering.bedmethod, k.bed_out);
    if (k.sediment) {
      ASSERT_EQ(coupling.dep0_wav.size1(), 3);
      ASSERT_EQ(coupling.dep0_wav.size2(), 2);
      for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(coupling.dep0_wav(i, j), wave.depth0(i, j));
    } else {
      EXPECT_TRUE(coupling.dep0_wav.empty());
    }
  }
}

// Before any wave data: the period at all three levels and the wave length are 1, every other
// flow-side field 0, each over every cell (dummy cells included). The wet flag starts at 1 only
// where the bed lies deeper than the drying depth, strictly, and only on active cells.
TEST_F(CouplingSetup, FlowSideStartValues) {
  COUPLING_ALLOC();  // as a run on wave datasets does it: no wave grid at all
  EXPECT_EQ(coupling.niw, 0);
  EXPECT_TRUE(coupling.dep_wav.empty());
  EXPECT_TRUE(wavegrid.wheight.empty());

  const WAVE_FORCING_FIELDS& w = wavefields;
  const std::vector<float> ones(grid.ncellsD, 1.0f), zeros(grid.ncellsD, 0.0f);
  for (const Array1<float>* a : {&w.Wper, &w.Wper_next, &w.Wper_prev, &w.Wlen}) EXPECT_EQ(values(*a), ones);
  const std::vector<std::pair<const char*, const Array1<float>*>> zero_fields = {
      {"wavestrx", &w.wavestrx},           {"wavestry", &w.wavestry},
      {"Whgt", &w.Whgt},                   {"wunitx", &w.wunitx},
      {"wunity", &w.wunity},               {"wbrkind", &w.wbrkind},
      {"wavediss", &w.wavediss},           {"wavestrx_next", &w.wavestrx_next},
      {"wavestry_next", &w.wavestry_next}, {"Whgt_next", &w.Whgt_next},
      {"wunitx_next", &w.wunitx_next},     {"wunity_next", &w.wunity_next},
      {"wbrkind_next", &w.wbrkind_next},   {"wavediss_next", &w.wavediss_next},
      {"wavestrx_prev", &w.wavestrx_prev}, {"wavestry_prev", &w.wavestry_prev},
      {"Whgt_prev", &w.Whgt_prev},         {"wunitx_prev", &w.wunitx_prev},
      {"wunity_prev", &w.wunity_prev},     {"wbrkind_prev", &w.wbrkind_prev},
      {"wavediss_prev", &w.wavediss_prev}, {"waveangle", &w.waveangle},
      {"Worb", &w.Worb},                   {"Worbrep", &w.Worbrep},
      {"Er2_cell", &w.Er2_cell},           {"ucur_wav", &w.ucur_wav},
      {"vcur_wav", &w.vcur_wav},
  };
  for (const auto& [name, a] : zero_fields) EXPECT_EQ(values(*a), zeros) << name;
  EXPECT_EQ(values(w.wetflag_wav), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(coupling.wf_ij.size1(), grid.ncellsD);
  EXPECT_EQ(coupling.wf_wgt.size2(), 4);

  // No active bed below the drying depth: the flag is 0 everywhere.
  for (int i = 1; i <= grid.ncellsD; ++i) grid.zb(i) = 0.5f;
  hydro.hdry = 0.1f;
  COUPLING_ALLOC();
  EXPECT_EQ(values(w.wetflag_wav), zeros);
}

// Sizing the flow-side fields is what turns the flow model's wave terms on in a run with waves.
TEST_F(CouplingSetup, AllocationSwitchesTheFlowWaveTermsOn) {
  run_control.runmode = RUN_WAVE_DATASETS;
  EXPECT_FALSE(flow_waves_present());
  COUPLING_ALLOC();
  EXPECT_TRUE(flow_waves_present());
  run_control.runmode = RUN_FLOW_ONLY;
  EXPECT_FALSE(flow_waves_present());
}

}  // namespace
}  // namespace tav
