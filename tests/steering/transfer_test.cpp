// The transfers between the flow cells and the wave grid: SETWAVE's water-level, current and bed
// methods with their lines, dry points and empty lists; GETWAVE's orientations, direction,
// breaking mask, smoothing order, bounds, rotation and NaN scan; a current that goes to the wave
// grid and comes back; linear fields through the real coefficients; the same bits on 1 and 4
// threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
#include "processes/processes.h"
#include "run/model_main.h"
#include "sediment/sed_records.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "support/console.h"
#include "support/grids.h"
#include "support/scratch.h"
#include "wave/wave.h"

namespace tav {
namespace {

using support::ConsoleCapture;
using support::ScratchDir;
using support::split_lines;

using Entry = std::pair<int, float>;  // flow cell, weight

class Transfer : public ::testing::Test {
 protected:
  void SetUp() override {
    threads_ = omp_get_max_threads();
    reset();
  }
  // Every module at its start, the log in the scratch directory, a drying depth of 0.5 m.
  void reset() {
    reset_modules();
    diag_set_path(dir_.path("TAV_DIAG.txt"));
    hydro.hdry = 0.5f;
  }
  void TearDown() override {
    reset_modules();
    diag_set_path("");
    omp_set_num_threads(threads_);
  }

  // ncells active flow cells and `dummies` dummy cells, bed zb everywhere, flow at rest and wet;
  // the flow-side coupling arrays (wetflag_wav from the bed).
  static void flow_cells(int ncells, int dummies, float zb) {
    grid.ncells = ncells;
    grid.ncellsD = ncells + dummies;
    grid.zb.resize(grid.ncellsD);
    grid.zb.fill(zb);
    for (Array1<float>* a : {&flow.p, &flow.u, &flow.v, &flow.us, &flow.vs, &flow.h}) {
      a->resize(grid.ncellsD);
      a->fill(0.0f);
    }
    flow.iwet.resize(grid.ncellsD);
    flow.iwet.fill(1);
    COUPLING_ALLOC();
  }
  // A wave grid of ni x nj points of depth D, lists of up to `slots` cells, all empty.
  static void wave_points(int ni, int nj, int slots, float D) {
    COUPLING_DATA& c = coupling;
    c.niw = ni;
    c.njw = nj;
    c.nijw = ni * nj;
    grid.nmaxcellnode = slots;
    wave_alloc(ni, nj);
    wave.NI = ni;
    wave.NJ = nj;
    wave.depth0.fill(D);
    WAVEGRID_ALLOC();
    WAVEGRID_FLOWVARS_ALLOC();
    c.fw_cell.fill(0);
    c.fw_wgt.fill(0.0f);
    c.dep_wav = wave.depth0;
    c.htot_wav = c.dep_wav;
  }
  static void list(int i, int j, const std::vector<Entry>& e) {
    coupling.fw_cell(i, j, 0) = static_cast<int>(e.size());
    for (size_t k = 0; k < e.size(); ++k) {
      coupling.fw_cell(i, j, static_cast<int>(k + 1)) = e[k].first;
      coupling.fw_wgt(i, j, static_cast<int>(k + 1)) = e[k].second;
    }
  }
  // An empty list that keeps cell c with weight w in its first slot.
  static void empty_list(int i, int j, int c, float w) {
    coupling.fw_cell(i, j, 0) = 0;
    coupling.fw_cell(i, j, 1) = c;
    coupling.fw_wgt(i, j, 1) = w;
  }
  // Flow cell c takes wave point (i, j) alone; (0, 0) puts it outside the wave grid.
  static void stencil(int c, int i, int j) {
    coupling.wf_ij(c, 1) = i;
    coupling.wf_ij(c, 2) = j;
    coupling.wf_wgt(c, 1) = 1.0f;
    for (int k = 2; k <= 4; ++k) coupling.wf_wgt(c, k) = 0.0f;
  }

  struct Call {
    std::vector<std::string> con, log;
    int status = 0;
  };
  template <typename F>
  Call call(F&& f) {
    std::filesystem::remove(dir_.path("TAV_DIAG.txt"));
    Call c;
    ConsoleCapture cap;
    try {
      f();
    } catch (const RunStop& s) {
      c.status = s.status;
    }
    c.con = cap.lines();
    if (std::filesystem::exists(dir_.path("TAV_DIAG.txt"))) c.log = split_lines(dir_.read("TAV_DIAG.txt"));
    return c;
  }

  ScratchDir dir_{"transfer"};
  int threads_ = 1;
};

const std::string kWse0 = "   wse(wave_time,wave_grid)=0.0";
const std::string kWse1 = "   wse(wave_time,wave_grid)=wse(flow_time,flow_grid)";
const std::string kWse3b = "            +tide(wave_time)-tide(flow_time)";
const std::string kVel0 = "   vel(wave_time,wave_grid)=0.0";
const std::string kVel1 = "   vel(wave_time,wave_grid)=vel(flow_time,flow_grid)";

// ---- SETWAVE ----------------------------------------------------------------------------------

// Each water-level method: its lines on console and log, the level at a wet point, and the dry
// point (D below the drying depth with level 0) keeping its depth.
TEST_F(Transfer, WaterLevelMethods) {
  const float tide_flow = 0.1f, tide_wave = 0.3f;
  const std::string tides = "   tide(flow_time)=" + list_item(tide_flow) + "tide(wave_time)=" + list_item(tide_wave);
  struct Case {
    int method;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {0, {kWse0}},
      {1, {kWse1}},
      {2, {"   wse(wave_time,wave_grid)=tide(flow_time)=" + list_item(tide_wave)}},
      {3, {kWse1, kWse3b, tides}},
      {5, {kWse1, kWse3b, tides}},
      {-1, {kWse1, kWse3b, tides}},
  };
  for (const Case& cs : cases) {
    reset();
    flow_cells(3, 1, -2.0f);
    wave_points(3, 1, 2, 2.0f);
    wave.depth0(2, 1) = 0.1f;  // dry whatever the level (levels below 0.35 m here)
    for (int i = 1; i <= 3; ++i) list(i, 1, {{i, 1.0f}});
    flow.p(1) = 0.15f * 9.81f;
    flow.p(2) = 0.15f * 9.81f;
    flow.p(3) = -0.05f * 9.81f;
    coupling.tide_flow = tide_flow;
    coupling.tide_wave = tide_wave;
    steering.wlmethod = cs.method;
    steering.velmethod = 0;
    steering.bedmethod = 0;
    const Call c = call(SETWAVE);
    std::vector<std::string> log = cs.lines;
    log.push_back(kVel0);
    std::vector<std::string> con = {"", " Starting flow-to-wave interpolation"};
    con.insert(con.end(), log.begin(), log.end());
    con.push_back(" Flow-to-wave interpolation complete");
    con.push_back("");
    EXPECT_EQ(c.con, con) << cs.method;
    EXPECT_EQ(c.log, log) << cs.method;

    for (int i = 1; i <= 3; ++i) {
      float L = 0.0f;
      if (cs.method == 1) L = flow.p(i) / 9.81f;
      if (cs.method == 2) L = tide_wave;
      if (cs.method == 3 || cs.method == 5 || cs.method == -1) L = flow.p(i) / 9.81f + tide_wave - tide_flow;
      const float D = wave.depth0(i, 1);
      const bool dry = 0.5f > D + L;
      EXPECT_EQ(dry, i == 2) << cs.method << " " << i;
      EXPECT_EQ(coupling.wse_wav(i, 1), dry ? 0.0f : L) << cs.method << " " << i;
      EXPECT_EQ(wave.wlev(i, 1), coupling.wse_wav(i, 1));
      EXPECT_EQ(coupling.dep_wav(i, 1), D);
      EXPECT_EQ(coupling.htot_wav(i, 1), coupling.wse_wav(i, 1) + coupling.dep_wav(i, 1));
    }
  }
}

// Velocity methods and WAVE_EFFECTIVE_VELOCITY; a point dry for the level and wet for the
// current; the rotation into the wave grid, and none when the angles agree.
TEST_F(Transfer, CurrentMethods) {
  auto setup = [this](float gridangle, float anglew) {
    reset();
    flow_cells(3, 2, -2.0f);
    wave_points(2, 1, 2, 1.0f);
    grid.gridangle = gridangle;
    coupling.anglew = anglew;
    list(1, 1, {{1, 0.25f}, {2, 0.75f}});
    list(2, 1, {{3, 1.0f}});
    for (int c = 1; c <= grid.ncellsD; ++c) {
      flow.u(c) = 0.4f + 0.1f * c;
      flow.v(c) = -0.2f + 0.05f * c;
      flow.us(c) = 0.01f * c;
      flow.vs(c) = 0.02f;
    }
    // Point 1: level -0.8 m, D + L = 0.2 below the drying depth; D + 0 above it.
    flow.p(1) = flow.p(2) = -0.8f * 9.81f;
    steering.wlmethod = 1;
    steering.velmethod = 1;
    steering.bedmethod = 0;
  };

  // MEAN, equal angles: u - us (dummy cells too), interpolated, not rotated.
  setup(20.0f, 20.0f);
  const Call c = call(SETWAVE);
  EXPECT_EQ(c.log, (std::vector<std::string>{kWse1, kVel1}));
  for (int k = 1; k <= grid.ncellsD; ++k) {
    EXPECT_EQ(wavefields.ucur_wav(k), flow.u(k) - flow.us(k)) << k;
    EXPECT_EQ(wavefields.vcur_wav(k), flow.v(k) - flow.vs(k)) << k;
  }
  EXPECT_EQ(coupling.wse_wav(1, 1), 0.0f);  // dry for the level
  const float a = 0.25f * wavefields.ucur_wav(1) + 0.75f * wavefields.ucur_wav(2);
  const float b = 0.25f * wavefields.vcur_wav(1) + 0.75f * wavefields.vcur_wav(2);
  EXPECT_EQ(coupling.u_wav(1, 1), a);
  EXPECT_EQ(coupling.v_wav(1, 1), b);
  EXPECT_EQ(wave.flowu(1, 1), a);
  EXPECT_EQ(wave.flowv(1, 1), b);
  EXPECT_EQ(coupling.u_wav(2, 1), wavefields.ucur_wav(3));

  // Flow grid turned 25 degrees from the wave grid: (a c - b s, a s + b c).
  setup(35.0f, 10.0f);
  call(SETWAVE);
  const double th = 25.0 * 0.0174533;
  EXPECT_NEAR(coupling.u_wav(1, 1), a * std::cos(th) - b * std::sin(th), 1e-6);
  EXPECT_NEAR(coupling.v_wav(1, 1), a * std::sin(th) + b * std::cos(th), 1e-6);

  // A point dry for the current too: D + 0 below the drying depth.
  setup(20.0f, 20.0f);
  wave.depth0(1, 1) = 0.4f;
  call(SETWAVE);
  EXPECT_EQ(coupling.u_wav(1, 1), 0.0f);
  EXPECT_EQ(coupling.v_wav(1, 1), 0.0f);
  EXPECT_EQ(wave.flowu(1, 1), 0.0f);

  // SURFACE: the quasi-3D surface current, 0 at a dry cell, dummy cells untouched. Without a
  // streamwise profile a cell keeps the surface deviation it had.
  setup(20.0f, 20.0f);
  q3d.eff_velocity = kWaveVelSurface;
  q3d.q3d_on = true;
  q3d.streamwise_profile = kStreamNone;
  for (Array1<float>* a : {&fricarr.taub, &fricarr.uelwc, &fricarr.cfrict, &flow.uv, &q3d.udsx, &q3d.udsy})
    a->resize(grid.ncellsD);
  q3d.udsx.fill(0.25f);
  q3d.udsy.fill(-0.5f);
  flow.iwet(2) = 0;
  wavefields.ucur_wav.fill(9.0f);
  call(SETWAVE);
  EXPECT_EQ(wavefields.ucur_wav(1), flow.u(1) - flow.us(1) + 0.25f);
  EXPECT_EQ(wavefields.vcur_wav(1), flow.v(1) - flow.vs(1) - 0.5f);
  EXPECT_EQ(wavefields.ucur_wav(2), 0.0f);
  EXPECT_EQ(wavefields.vcur_wav(2), 0.0f);
  EXPECT_EQ(wavefields.ucur_wav(4), 9.0f);

  // SURFACE without the quasi-3D mode: the mean current, as MEAN gives it.
  setup(20.0f, 20.0f);
  q3d.eff_velocity = kWaveVelSurface;
  flow.iwet(2) = 0;
  call(SETWAVE);
  for (int k = 1; k <= grid.ncellsD; ++k) {
    EXPECT_EQ(wavefields.ucur_wav(k), flow.u(k) - flow.us(k)) << k;
    EXPECT_EQ(wavefields.vcur_wav(k), flow.v(k) - flow.vs(k)) << k;
  }

  // NONE: the waves get no current, whatever the cells held, and the lines say so.
  setup(20.0f, 20.0f);
  q3d.eff_velocity = kWaveVelNone;
  wavefields.ucur_wav.fill(0.5f);
  wavefields.vcur_wav.fill(0.25f);
  coupling.u_wav.fill(3.0f);
  const Call cn = call(SETWAVE);
  EXPECT_EQ(cn.log, (std::vector<std::string>{kWse1, kVel0}));
  EXPECT_EQ(std::count(cn.con.begin(), cn.con.end(), kVel1), 0);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(coupling.u_wav(i, 1), 0.0f) << i;
    EXPECT_EQ(coupling.v_wav(i, 1), 0.0f) << i;
    EXPECT_EQ(wave.flowu(i, 1), 0.0f) << i;
    EXPECT_EQ(wave.flowv(i, 1), 0.0f) << i;
  }
  // WEIGHTED (which the set-up turns into MEAN with a warning): the mean current.
  setup(20.0f, 20.0f);
  q3d.eff_velocity = kWaveVelWeighted;
  wavefields.ucur_wav.fill(0.5f);
  const Call cw = call(SETWAVE);
  EXPECT_EQ(cw.log, (std::vector<std::string>{kWse1, kVel1}));
  for (int k = 1; k <= grid.ncellsD; ++k) {
    EXPECT_EQ(wavefields.ucur_wav(k), flow.u(k) - flow.us(k)) << k;
    EXPECT_EQ(wavefields.vcur_wav(k), flow.v(k) - flow.vs(k)) << k;
  }
  EXPECT_EQ(coupling.u_wav(2, 1), wavefields.ucur_wav(3));

  // Method 0: no current; method 2: no line, the previous exchange's currents stay.
  setup(20.0f, 20.0f);
  steering.velmethod = 0;
  coupling.u_wav.fill(3.0f);
  call(SETWAVE);
  EXPECT_EQ(coupling.u_wav(2, 1), 0.0f);
  setup(20.0f, 20.0f);
  steering.velmethod = 2;
  coupling.u_wav.fill(3.0f);
  coupling.v_wav.fill(-3.0f);
  const Call c2 = call(SETWAVE);
  EXPECT_EQ(c2.log, (std::vector<std::string>{kWse1}));
  EXPECT_EQ(coupling.u_wav(2, 1), 3.0f);
  EXPECT_EQ(wave.flowu(2, 1), 3.0f);
  EXPECT_EQ(wave.flowv(1, 1), -3.0f);
}

// A level that brings D + L exactly to the drying depth is wet.
TEST_F(Transfer, DryingDepthExactlyIsWet) {
  flow_cells(1, 0, -2.0f);
  wave_points(2, 1, 1, 1.0f);
  wave.depth0(2, 1) = 0.9f;
  list(1, 1, {{1, 1.0f}});
  list(2, 1, {{1, 1.0f}});
  steering.wlmethod = 2;
  steering.velmethod = 0;
  steering.bedmethod = 0;
  coupling.tide_wave = -0.5f;
  call(SETWAVE);
  EXPECT_EQ(coupling.wse_wav(1, 1), -0.5f);  // 1.0 - 0.5 = 0.5: wet
  EXPECT_EQ(coupling.wse_wav(2, 1), 0.0f);   // 0.9 - 0.5 < 0.5: dry
  EXPECT_EQ(coupling.htot_wav(1, 1), 0.5f);
}

// Bed method 1: the interpolated bed replaces D only where more than 95 % of the point's cells
// are wet; method 0 mirrors D.
TEST_F(Transfer, BedMethods) {
  flow_cells(3, 0, -3.0f);
  wave_points(3, 1, 2, 2.0f);
  grid.zb(2) = -3.5f;
  wavefields.wetflag_wav(1) = 1.0f;
  wavefields.wetflag_wav(2) = 1.0f;
  wavefields.wetflag_wav(3) = 0.0f;
  list(1, 1, {{1, 0.95f}, {3, 0.05f}});  // wet fraction exactly 0.95
  list(2, 1, {{2, 0.96f}, {3, 0.04f}});  // 0.96
  list(3, 1, {{1, 0.5f}, {2, 0.5f}});    // 1
  steering.wlmethod = 0;
  steering.velmethod = 0;
  steering.bedmethod = 1;
  call(SETWAVE);
  const float d1 = -(0.95f * -3.0f + 0.05f * -3.0f), d2 = -(0.96f * -3.5f + 0.04f * -3.0f),
              d3 = -(0.5f * -3.0f + 0.5f * -3.5f);
  EXPECT_EQ(coupling.dep_wav(1, 1), d1);
  EXPECT_EQ(wave.depth0(1, 1), 2.0f);
  EXPECT_EQ(coupling.dep_wav(2, 1), d2);
  EXPECT_EQ(wave.depth0(2, 1), d2);
  EXPECT_EQ(wave.depth0(3, 1), d3);
  EXPECT_EQ(coupling.htot_wav(2, 1), d2);

  // The next exchange's dry test uses the new D; method 0 leaves D and mirrors it.
  steering.bedmethod = 0;
  coupling.dep_wav.fill(-1.0f);
  call(SETWAVE);
  EXPECT_EQ(wave.depth0(2, 1), d2);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(coupling.dep_wav(i, 1), wave.depth0(i, 1));
}

// Points outside the flow cells have tapered weights (1 at a boundary cell, falling to 0 at the
// extrapolation distance). Their bed is the weighted mean, not the sum, which fades to the datum:
// a point near enough takes its cell's own bed as its depth, and one farther out keeps the wave
// model's depth, in the total depth too (a faded bed there made the transfer back find it dry).
TEST_F(Transfer, BedOutsideTheFlowCells) {
  flow_cells(2, 0, -3.0f);
  wave_points(4, 1, 2, 2.0f);
  wavefields.wetflag_wav.fill(1.0f);
  list(1, 1, {{1, 0.5f}, {2, 0.5f}});  // between two cells
  list(2, 1, {{2, 0.97f}});             // just outside cell 2
  list(3, 1, {{2, 0.5f}});              // half the extrapolation distance out
  list(4, 1, {{2, 0.0f}});              // beyond it
  steering.wlmethod = 0;
  steering.velmethod = 0;
  steering.bedmethod = 1;
  call(SETWAVE);
  EXPECT_EQ(wave.depth0(1, 1), 3.0f);
  EXPECT_EQ(wave.depth0(2, 1), 3.0f);
  for (int i = 3; i <= 4; ++i) {
    EXPECT_EQ(wave.depth0(i, 1), 2.0f) << i;
    EXPECT_EQ(coupling.dep_wav(i, 1), 2.0f) << i;
    EXPECT_EQ(coupling.htot_wav(i, 1), 2.0f) << i;
  }
}

// Empty lists: the level and the current of the first slot's cell at a wet point; the bed from
// its change since the sediment set-up with sediment on, D without it.
TEST_F(Transfer, EmptyLists) {
  for (const bool sediment : {false, true}) {
    reset();
    flow_cells(2, 0, -3.0f);
    wave_points(2, 1, 2, 2.0f);
    sedpar.CALC_SEDIMENT_TRANSPORT = sediment;
    if (sediment) {
      coupling.dep0_wav = wave.depth0;
      coupling.dep0_wav(1, 1) = 2.5f;
      sedstate.zb0.resize(grid.ncellsD);
      sedstate.zb0.fill(-3.0f);
      grid.zb(2) = -2.8f;  // 0.2 m of deposit
    }
    empty_list(1, 1, 2, 0.5f);
    list(2, 1, {{1, 1.0f}});
    flow.p(2) = 0.2f * 9.81f;
    flow.u(2) = 0.6f;
    flow.v(2) = -0.4f;
    coupling.tide_flow = 0.1f;
    coupling.tide_wave = 0.4f;
    steering.wlmethod = 3;
    steering.velmethod = 1;
    steering.bedmethod = 1;
    call(SETWAVE);
    EXPECT_FLOAT_EQ(coupling.wse_wav(1, 1), 0.2f + 0.3f);
    EXPECT_EQ(coupling.u_wav(1, 1), 0.5f * 0.6f);
    EXPECT_EQ(coupling.v_wav(1, 1), 0.5f * -0.4f);
    // Wet fraction 0 for an empty list: D itself never changes there.
    EXPECT_EQ(wave.depth0(1, 1), 2.0f);
    EXPECT_EQ(coupling.dep_wav(1, 1), sediment ? 2.5f - 0.5f * (-2.8f - -3.0f) : 2.0f) << sediment;
  }
}

// ---- GETWAVE ----------------------------------------------------------------------------------

// The wave model's result planes for orientation `code` with every element (a, b) labelled
// 1000 a + b; waves breaking everywhere; nothing smoothed.
void labelled_results(int code) {
  wave_orient(code);
  WAVE_STATIC_ARRAYS& w = wave;
  for (int b = 1; b <= w.rs_fx.size2(); ++b)
    for (int a = 1; a <= w.rs_fx.size1(); ++a) {
      const float v = static_cast<float>(1000 * a + b);
      w.rs_fx(a, b) = v;
      w.rs_fy(a, b) = -v;
      w.wave_hgt(a, b) = v;
      w.wave_per(a, b) = v;
      w.wave_dir(a, b) = 0.0f;
      w.brk_diss(a, b) = 0.0f;
      w.brk_flag(a, b) = 1;
    }
  steering.nsmoothbreak = steering.nsmoothdiss = steering.nsmoothstress = steering.nsmoothper = 0;
}

TEST_F(Transfer, OrientationsAndHeader) {
  const int ni = 4, nj = 3;
  for (int code = 0; code <= 3; ++code) {
    reset();
    flow_cells(1, 0, -3.0f);
    wave_points(ni, nj, 1, 3.0f);
    stencil(1, 2, 3);
    labelled_results(code);
    wave.idate = 2026121309.0;
    const Call c = call(GETWAVE);
    EXPECT_EQ(c.con, (std::vector<std::string>{" Starting wave-to-flow interpolation", "  imod=" + fmt_I(code, 3),
                                               "  Wave index = 2026121309", "  Wave date = 2026 12 13  9  0  0",
                                               " Wave-to-flow interpolation complete"}));
    EXPECT_TRUE(c.log.empty());
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        int a = i, b = j;
        if (code == 1) a = j, b = ni - i + 1;
        if (code == 2) a = ni - i + 1, b = nj - j + 1;
        if (code == 3) a = nj - j + 1, b = i;
        const float v = static_cast<float>(1000 * a + b);
        EXPECT_EQ(wavegrid.wheight(i, j), v) << code << " " << i << " " << j;
        EXPECT_EQ(wavegrid.wperiod(i, j), v);
        EXPECT_EQ(wavegrid.wxrs1(i, j), v);
        EXPECT_EQ(wavegrid.wyrs1(i, j), -v);
      }
    EXPECT_EQ(wavefields.Whgt_next(1), wavegrid.wheight(2, 3)) << code;
  }
}

// Orientation 2 with equal grid angles turns both vector pairs round; direction 90 degrees.
TEST_F(Transfer, HalfTurnReversesVectors) {
  flow_cells(1, 0, -3.0f);
  wave_points(2, 2, 1, 3.0f);
  stencil(1, 1, 1);
  labelled_results(2);
  wave.rs_fx.fill(0.3f);
  wave.rs_fy.fill(-0.2f);
  wave.wave_dir.fill(90.0f);
  call(GETWAVE);
  EXPECT_LT(std::fabs(wavegrid.wcos(1, 1)), 1e-6f);
  EXPECT_EQ(wavegrid.wsin(1, 1), 1.0f);
  EXPECT_NEAR(wavefields.wavestrx_next(1), -0.3f, 1e-6f);
  EXPECT_NEAR(wavefields.wavestry_next(1), 0.2f, 1e-6f);
  EXPECT_NEAR(wavefields.wunitx_next(1), 0.0f, 1e-6f);
  EXPECT_NEAR(wavefields.wunity_next(1), -1.0f, 1e-6f);
}

// Breaking flag, dissipation, the mask, a cell outside the grid, and the dry marking before
// each breaking pass.
TEST_F(Transfer, BreakingDissipationAndBounds) {
  flow_cells(2, 1, -3.0f);
  wave_points(5, 5, 1, 3.0f);
  stencil(1, 3, 3);
  stencil(2, 0, 0);  // outside
  stencil(3, 1, 1);
  labelled_results(0);
  hydro.rhow = 1000.0f;
  wave.brk_flag.fill(0);
  wave.brk_diss.fill(2.0f);
  wave.brk_flag(3, 3) = -1;
  wave.brk_flag(1, 1) = 2;
  call(GETWAVE);
  // No pass, no roller, nothing flagged but (1, 1): the forcing is zero wherever the flag is.
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 5; ++i) {
      if (i == 1 && j == 1) continue;
      EXPECT_EQ(wavegrid.wxrs1(i, j), 0.0f);
      EXPECT_EQ(wavegrid.wyrs1(i, j), 0.0f);
    }
  EXPECT_EQ(wavegrid.wbreak(3, 3), 0.0f);
  EXPECT_EQ(wavegrid.wdissip(3, 3), -2.0f * 1000.0f * -1.0f);
  EXPECT_EQ(wavegrid.wbreak(1, 1), 2.0f);
  EXPECT_EQ(wavegrid.wdissip(1, 1), -2.0f * 1000.0f * 2.0f);
  EXPECT_EQ(wavefields.wavestrx_next(1), 0.0f);
  EXPECT_EQ(wavefields.wavestrx_next(3), 2.0f * 1001.0f);
  EXPECT_EQ(wavefields.Whgt_next(2), 0.0f);
  EXPECT_EQ(wavefields.wavestrx_next(2), 0.0f);
  EXPECT_EQ(wavefields.Wper_next(2), 1.0f);
  EXPECT_EQ(wavefields.Wper_next(1), 3003.0f);

  // A dry point (total depth at the drying depth) breaks before each pass: one pass spreads it to
  // its neighbours, and a second pass starts again from 1 there.
  for (const int passes : {1, 2}) {
    labelled_results(0);
    wave.brk_flag.fill(0);
    steering.nsmoothbreak = passes;
    coupling.htot_wav.fill(3.0f);
    coupling.htot_wav(3, 3) = hydro.hdry;
    call(GETWAVE);
    Array2<float> want(5, 5);
    want.fill(0.0f);
    for (int p = 1; p <= passes; ++p) {
      want(3, 3) = 1.0f;
      SMOOTH_WAVEGRID_SCAL(want, 1, 0);
    }
    for (int j = 1; j <= 5; ++j)
      for (int i = 1; i <= 5; ++i) EXPECT_EQ(wavegrid.wbreak(i, j), want(i, j)) << passes << " " << i << " " << j;
    EXPECT_GT(wavegrid.wbreak(2, 3), 0.0f);
    EXPECT_LT(wavegrid.wbreak(3, 3), 1.0f);
    // The smoothed mask multiplies the forcing.
    EXPECT_EQ(wavegrid.wxrs1(2, 3), 2003.0f * want(2, 3));
  }
}

// A wave run that marched no waves (a calm sea) reports the wave model's floor, 0.01 m and 1 s,
// and no forcing; the flow takes no waves from it: height 0, and with the mass flux on no flux
// momentum either, not even beside the dry points where the breaking mask lets forcing through.
// The same planes from a run that marched (waves of 1 cm) give both.
TEST_F(Transfer, CalmRunHandsTheFlowNoWaves) {
  for (const bool calm : {false, true}) {
    SCOPED_TRACE(calm ? "calm" : "waves of 1 cm");
    reset();
    flow_cells(2, 0, -3.0f);
    wave_points(5, 5, 1, 3.0f);
    stencil(1, 4, 3);
    stencil(2, 2, 2);
    labelled_results(0);
    wave.wave_hgt.fill(0.01f);
    wave.wave_per.fill(1.0f);
    wave.brk_flag.fill(0);
    wave.rs_fx.fill(0.0f);
    wave.rs_fy.fill(0.0f);
    wave.no_waves = calm;
    hydro.waveflux = true;
    roller.dx2.resize(5);
    roller.dy2.resize(5);
    roller.dx2.fill(10.0f);
    roller.dy2.fill(10.0f);
    // Shoaling towards column 5, which is dry: one pass spreads the mask to column 4.
    for (int j = 1; j <= 5; ++j)
      for (int i = 1; i <= 5; ++i) coupling.htot_wav(i, j) = 3.0f - 0.5f * static_cast<float>(i);
    steering.nsmoothbreak = 1;
    call(GETWAVE);
    const WAVE_FORCING_FIELDS& w = wavefields;
    for (int c = 1; c <= 2; ++c) {
      EXPECT_EQ(w.Whgt_next(c), calm ? 0.0f : 0.01f) << c;
      EXPECT_EQ(w.Wper_next(c), 1.0f) << c;
      EXPECT_EQ(w.wavediss_next(c), 0.0f) << c;
    }
    if (calm) {
      EXPECT_EQ(w.wavestrx_next(1), 0.0f);
      EXPECT_EQ(w.wavestry_next(1), 0.0f);
    } else {
      EXPECT_NE(w.wavestrx_next(1), 0.0f);
    }
    EXPECT_EQ(w.wavestrx_next(2), 0.0f);  // no breaking there
  }
}

// Debug mode: one NaN in wheight at (3, 12) gives its line on console and log, becomes 0, the
// other fields are still scanned (a NaN in wsin is reported too), then the run stops.
TEST_F(Transfer, NaNScanStopsAfterAllSixFields) {
  flow_cells(1, 0, -3.0f);
  wave_points(4, 12, 1, 3.0f);
  stencil(1, 1, 1);
  labelled_results(0);
  run_control.debugmode = true;
  const float nan = std::nanf("");
  wave.wave_hgt(3, 12) = nan;
  wave.wave_dir(2, 5) = nan;
  const Call c = call(GETWAVE);
  EXPECT_EQ(c.status, 1);
  const std::string hline = "wheight(    3   12)=" + list_item(nan);
  const std::string cline = "wcos(    2    5)=" + list_item(nan);
  const std::string sline = "wsin(    2    5)=" + list_item(nan);
  const std::string err = "ERROR: NaN values in wave model results";
  EXPECT_EQ(c.log, (std::vector<std::string>{hline, cline, sline, err}));
  ASSERT_GE(c.con.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(c.con.begin() + 4, c.con.begin() + 8),
            (std::vector<std::string>{hline, cline, sline, err}));
  EXPECT_EQ(wavegrid.wheight(3, 12), 0.0f);
  EXPECT_EQ(wavegrid.wsin(2, 5), 0.0f);

  // Off: no scan, no stop.
  run_control.debugmode = false;
  EXPECT_EQ(call(GETWAVE).status, 0);
}

// A current handed to the wave grid by SETWAVE and brought back by GETWAVE's rotation (as a
// vector of the wave model in orientation 0) is the current it was.
TEST_F(Transfer, CurrentRoundTrip) {
  flow_cells(3, 0, -3.0f);
  wave_points(3, 1, 1, 3.0f);
  grid.gridangle = 30.0f;
  coupling.anglew = 75.0f;
  for (int c = 1; c <= 3; ++c) {
    list(c, 1, {{c, 1.0f}});
    stencil(c, c, 1);
    flow.u(c) = 0.3f;
    flow.v(c) = -0.2f;
  }
  steering.wlmethod = 1;
  steering.velmethod = 1;
  steering.bedmethod = 0;
  call(SETWAVE);
  EXPECT_GT(std::fabs(coupling.u_wav(1, 1) - 0.3f), 0.05f);  // turned on the wave grid
  labelled_results(0);
  for (int i = 1; i <= 3; ++i) {
    wave.rs_fx(i, 1) = coupling.u_wav(i, 1);
    wave.rs_fy(i, 1) = coupling.v_wav(i, 1);
  }
  call(GETWAVE);
  for (int c = 1; c <= 3; ++c) {
    EXPECT_NEAR(wavefields.wavestrx_next(c), 0.3f, 1e-6f) << c;
    EXPECT_NEAR(wavefields.wavestry_next(c), -0.2f, 1e-6f) << c;
  }
}

// ---- Linear fields through the real coefficients ------------------------------------------

// A 6 x 5 basin of 10 m cells; a wave grid of 7.5 m by 6 m points across it and beyond, both
// grids unturned. A linear field goes each way.
TEST_F(Transfer, LinearFieldsThroughTheCoefficients) {
  support::make_uniform_cart(6, 5, 10.0f);
  grid.xorigin = 100.0f;
  grid.yorigin = 50.0f;
  support::open_boundary(support::edge_faces());
  grid.nmaxcellnode = std::max(grid.nmaxcellnode, 4);
  flow_cells(grid.ncells, grid.ncellsD - grid.ncells, -3.0f);
  COUPLING_DATA& c = coupling;
  c.niw = 10;
  c.njw = 10;
  c.nijw = 100;
  WAVEGRID_ALLOC();
  WAVEGRID_FLOWVARS_ALLOC();
  for (int i = 1; i <= c.niw; ++i) c.dxw(i) = 7.5f;
  for (int j = 1; j <= c.njw; ++j) c.dyw(j) = 6.0f;
  c.xw(1) = 3.75f;
  for (int i = 1; i < c.niw; ++i) c.xw(i + 1) = c.xw(i) + 7.5f;
  c.yw(1) = 3.0f;
  for (int j = 1; j < c.njw; ++j) c.yw(j + 1) = c.yw(j) + 6.0f;
  c.xw0 = 96.0f;
  c.yw0 = 47.0f;
  c.anglew = grid.gridangle;
  c.flwav_file = dir_.path("Intpcoef_flwav.bin");
  c.wavfl_file = dir_.path("Intpcoef_wavfl.bin");
  {
    ConsoleCapture cap;
    INTPCOEF_FLWAV_CACHE();
    INTPCOEF_WAVFL_CACHE();
  }
  auto f = [](double x, double y) { return 1.0 + 0.02 * (x - 100.0) - 0.03 * (y - 50.0); };

  // Flow to wave: exact at points inside the rectangle of cell centres, served by the bilinear
  // rule (four cells).
  Array1<float> src(grid.ncellsD);
  for (int k = 1; k <= grid.ncellsD; ++k) src(k) = static_cast<float>(f(grid.xorigin + grid.x(k), grid.yorigin + grid.y(k)));
  Array2<float> dst;
  INTPOLATE_FLWAV(src, dst);
  int inside = 0;
  for (int j = 1; j <= c.njw; ++j)
    for (int i = 1; i <= c.niw; ++i) {
      const double x = c.xw0 + c.xw(i), y = c.yw0 + c.yw(j);
      if (x < 105.0 || x > 155.0 || y < 55.0 || y > 95.0) continue;
      ++inside;
      EXPECT_EQ(c.fw_cell(i, j, 0), 4) << i << " " << j;
      EXPECT_NEAR(dst(i, j), f(x, y), 1e-5) << i << " " << j;
    }
  EXPECT_GE(inside, 20);

  // Wave to flow: exact at every active cell inside the grid of wave points.
  Array2<float> wsrc(c.niw, c.njw);
  for (int j = 1; j <= c.njw; ++j)
    for (int i = 1; i <= c.niw; ++i) wsrc(i, j) = static_cast<float>(f(c.xw0 + c.xw(i), c.yw0 + c.yw(j)));
  Array1<float> cells(grid.ncellsD);
  INTPOLATE_WAVFL(wsrc, cells);
  for (int k = 1; k <= grid.ncells; ++k) {
    ASSERT_GE(c.wf_ij(k, 1), 1) << k;
    EXPECT_NEAR(cells(k), f(grid.xorigin + grid.x(k), grid.yorigin + grid.y(k)), 1e-5) << k;
  }
}

// ---- Threads ------------------------------------------------------------------------------

std::vector<uint32_t> bits(const float* p, size_t n) {
  std::vector<uint32_t> b(n);
  std::memcpy(b.data(), p, n * sizeof(float));
  return b;
}

// A wave grid of 90 x 70 points (enough for the parallel loops), three cells per point, random
// fields; every smoothing and the mass flux on. SETWAVE then GETWAVE on 1 and on 4 threads.
TEST_F(Transfer, SameBitsOnOneAndFourThreads) {
  auto run = [&](int threads) {
    reset();
    hydro.hdry = 0.05f;
    hydro.waveflux = true;
    omp_set_num_threads(threads);
    const int ni = 90, nj = 70, nc = 3000;
    flow_cells(nc, 40, -3.0f);
    wave_points(ni, nj, 3, 3.0f);
    grid.gridangle = 12.0f;
    coupling.anglew = 40.0f;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u01(0.0f, 1.0f);
    std::uniform_int_distribution<int> cell(1, nc);
    for (int k = 1; k <= grid.ncellsD; ++k) {
      flow.p(k) = 9.81f * (u01(rng) - 0.5f);
      flow.u(k) = u01(rng) - 0.5f;
      flow.v(k) = u01(rng) - 0.5f;
      grid.zb(k) = -3.0f * u01(rng);
      wavefields.wetflag_wav(k) = u01(rng) > 0.1f ? 1.0f : 0.0f;
    }
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        const float a = u01(rng), b = u01(rng) * (1.0f - a);
        list(i, j, {{cell(rng), a}, {cell(rng), b}, {cell(rng), 1.0f - a - b}});
        wave.depth0(i, j) = 4.0f * u01(rng);
      }
    for (int k = 1; k <= grid.ncellsD; ++k) {
      coupling.wf_ij(k, 1) = 1 + static_cast<int>(u01(rng) * (ni - 1));
      coupling.wf_ij(k, 2) = k % 17 == 0 ? 0 : 1 + static_cast<int>(u01(rng) * (nj - 1));
      for (int m = 1; m <= 4; ++m) coupling.wf_wgt(k, m) = 0.25f * u01(rng);
    }
    roller.dx2.resize(ni);
    roller.dy2.resize(nj);
    roller.dx2.fill(20.0f);
    roller.dy2.fill(20.0f);
    steering.wlmethod = 3;
    steering.velmethod = 1;
    steering.bedmethod = 1;
    call(SETWAVE);
    wave_orient(1);
    for (int b = 1; b <= wave.rs_fx.size2(); ++b)
      for (int a = 1; a <= wave.rs_fx.size1(); ++a) {
        wave.rs_fx(a, b) = u01(rng) - 0.5f;
        wave.rs_fy(a, b) = u01(rng) - 0.5f;
        wave.wave_hgt(a, b) = 2.0f * u01(rng);
        wave.wave_per(a, b) = 2.0f + 10.0f * u01(rng);
        wave.wave_dir(a, b) = 360.0f * u01(rng);
        wave.brk_diss(a, b) = u01(rng);
        wave.brk_flag(a, b) = u01(rng) > 0.7f ? 1 : 0;
      }
    steering.nsmoothbreak = 3;
    steering.nsmoothdiss = 2;
    steering.nsmoothstress = 2;
    steering.nsmoothper = 1;
    call(GETWAVE);
    std::vector<uint32_t> all;
    for (const Array2<float>* a : {&coupling.wse_wav, &coupling.u_wav, &coupling.v_wav, &coupling.dep_wav,
                                   &coupling.htot_wav, &wave.depth0, &wavegrid.wxrs1, &wavegrid.wbreak})
      for (uint32_t x : bits(a->data(), static_cast<size_t>(a->size()))) all.push_back(x);
    for (const Array1<float>* a :
         {&wavefields.wavestrx_next, &wavefields.wavestry_next, &wavefields.Whgt_next, &wavefields.Wper_next,
          &wavefields.wunitx_next, &wavefields.wunity_next, &wavefields.wbrkind_next, &wavefields.wavediss_next})
      for (uint32_t x : bits(a->data(), static_cast<size_t>(a->size()))) all.push_back(x);
    return all;
  };
  const std::vector<uint32_t> one = run(1), four = run(4);
  ASSERT_EQ(one.size(), four.size());
  EXPECT_TRUE(one == four);
}

}  // namespace
}  // namespace tav
