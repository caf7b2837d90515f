// The surface stress of a cell and its friction velocity: zero without waves or wind, the breaking
// stress along the wave direction whenever waves are present, and the wind stress of each frame
// and source added to it.
#include <gtest/gtest.h>

#include <cmath>

#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "met/wind_data.h"
#include "processes/processes.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"
#include "support/grids.h"

namespace tav {
namespace {

class SurfStress : public ::testing::Test {
 protected:
  void SetUp() override {
    support::cart_cells(3, 1);
    const int nd = grid.ncellsD;
    hydro = HYDRO_PARAMS{};
    flow = FLOW_STATE{};
    wind = WIND_DATA{};
    roller = ROLLER_DATA{};
    q3d = Q3D_DATA{};
    wavefields = WAVE_FORCING_FIELDS{};
    run_control = RUN_CONTROL{};
    run_control.runmode = RUN_FLOW_ONLY;
    for (Array1<float>* a : {&flow.h, &flow.u, &flow.v, &flow.us, &flow.vs}) a->resize(nd);
    flow.h.fill(2.0f);
    flow.u.fill(0.5f);
    flow.v.fill(-0.2f);
    flow.us.fill(0.05f);
    flow.vs.fill(0.01f);
    grid.areap.resize(nd);
    for (int i = 1; i <= nd; ++i) grid.areap(i) = 10.0f + static_cast<float>(i);
  }
  struct Stress {
    float tx, ty, us;
  };
  static Stress stress(int i) {
    Stress s{-1.0f, -1.0f, -1.0f};
    Q3D_SURFSTRESS(i, s.tx, s.ty, s.us);
    return s;
  }
  static float ustar(int i) { return stress(i).us; }
  // The stress components and the friction velocity they give.
  static void expect_stress(int i, double tx, double ty) {
    const Stress s = stress(i);
    EXPECT_NEAR(s.tx, tx, 1e-6 * (1.0 + std::fabs(tx))) << i;
    EXPECT_NEAR(s.ty, ty, 1e-6 * (1.0 + std::fabs(ty))) << i;
    EXPECT_FLOAT_EQ(s.us, from_stress(tx, ty)) << i;
  }
  static float from_stress(double tx, double ty) {
    return static_cast<float>(std::sqrt(std::hypot(tx, ty) / 1025.0));
  }
};

// Without waves and wind: zero stress and zero friction velocity at every cell, whatever the
// outputs held.
TEST_F(SurfStress, NoWavesNoWind) {
  for (int i = 1; i <= grid.ncells; ++i) {
    const Stress s = stress(i);
    EXPECT_EQ(s.tx, 0.0f);
    EXPECT_EQ(s.ty, 0.0f);
    EXPECT_EQ(s.us, 0.0f);
  }
  // Wave fields that are not in force (run mode 2) are not read.
  WAVE_FORCING_FIELDS& w = wavefields;
  for (Array1<float>* a : {&w.Whgt, &w.wunitx, &w.wunity, &w.wavediss, &w.Er2_cell}) {
    a->resize(grid.ncellsD);
    a->fill(1.0f);
  }
  EXPECT_EQ(ustar(1), 0.0f);
}

// Waves: Tbr = (H / (2 sqrt 2 h)) eff (er 9.81 beta Eroll + (1 - er) Wdiss) / sqrt(9.81 h) along
// (cos, sin) of the wave direction, also where the waves do not break enough for the surf zone.
TEST_F(SurfStress, BreakingStress) {
  run_control.runmode = RUN_STEERING;
  WAVE_FORCING_FIELDS& w = wavefields;
  for (Array1<float>* a : {&w.Whgt, &w.wunitx, &w.wunity, &w.wavediss, &w.Er2_cell}) a->resize(grid.ncellsD);
  w.Whgt.fill(1.2f);
  w.wunitx.fill(0.6f);
  w.wunity.fill(0.8f);
  w.wavediss.fill(30.0f);
  w.Er2_cell.fill(40.0f);
  roller.roller_eff = 0.7f;
  roller.roller_diss = 0.1f;
  q3d.visv_efficiency = 0.5f;
  const double Tbr =
      (1.2 * 0.5 / std::sqrt(2.0) / 2.0) * 0.5 * (0.7 * 9.81 * 0.1 * 40 + 0.3 * 30) / std::sqrt(9.81 * 2.0);
  expect_stress(1, 0.6 * Tbr, 0.8 * Tbr);
  w.wavediss(2) = 0.0f;
  w.Er2_cell(2) = 0.0f;
  EXPECT_EQ(ustar(2), 0.0f);
  // Below the surf zone's threshold of 0.001 the roller part alone still stresses the surface.
  w.wavediss(3) = 0.0005f;
  const double Tr = (1.2 * 0.5 / std::sqrt(2.0) / 2.0) * 0.5 * (0.7 * 9.81 * 0.1 * 40 + 0.3 * 0.0005) /
                    std::sqrt(9.81 * 2.0);
  expect_stress(3, 0.6 * Tr, 0.8 * Tr);
}

// Wind, Eulerian frame: the curve's stress, else the cell's field stress (also from met
// stations). Lagrangian frame: windcoef (W - u + us) / areap with the curve's or the cell's wind.
TEST_F(SurfStress, WindStress) {
  WIND_DATA& w = wind;
  w.tauwindcx = 0.3f;
  w.tauwindcy = 0.4f;
  for (Array1<float>* a : {&w.tauwindx, &w.tauwindy, &w.uwind, &w.vwind, &w.windcoef}) a->resize(grid.ncellsD);
  w.tauwindx.fill(1.0f);
  w.tauwindy.fill(2.0f);
  w.uwind.fill(10.0f);
  w.vwind.fill(-3.0f);
  w.windcoef.fill(0.002f);
  w.uwindc = 6.0f;
  w.vwindc = 8.0f;
  EXPECT_EQ(ustar(1), 0.0f);  // no wind input in force
  w.windcurve_on = true;
  expect_stress(1, 0.3, 0.4);
  w.windfield_on = true;  // the curve goes first
  expect_stress(1, 0.3, 0.4);
  w.windcurve_on = w.windfield_on = false;
  w.metsta_on = true;
  expect_stress(1, 1, 2);
  w.metsta_on = false;
  w.windfield_on = true;
  expect_stress(1, 1, 2);

  w.windframe = 1;
  const double c = 0.002 / grid.areap(2);
  expect_stress(2, c * (10 - 0.5 + 0.05), c * (-3 + 0.2 + 0.01));
  w.windcurve_on = true;
  expect_stress(2, c * (6 - 0.5 + 0.05), c * (8 + 0.2 + 0.01));
  w.windframe = 2;
  EXPECT_EQ(ustar(2), 0.0f);
}

}  // namespace
}  // namespace tav
