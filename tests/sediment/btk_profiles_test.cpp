// The total-load correction factors over the cells: the suspended part from the profile table at
// the cell's relative roughness, the bed-load part from the grain speed, their blend by rsk, the
// bounds, the dry cells, and the lookup beyond the table's axes.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
#include "sediment/sediment.h"
#include "support/grids.h"

namespace tav {
namespace {

// Cells of 5 m at 1 m/s over 0.25 mm sand (Manning 0.025, drag 0.003, bed stress 2 Pa,
// u* 0.045), one class; rsk and the mixing coefficient set per test.
class TotalLoadCorrection : public ::testing::Test {
 protected:
  static constexpr int kCells = 6;
  void set_up(int method) {
    support::cart_cells(kCells, 1);
    const int nd = grid.ncellsD;
    hydro = HYDRO_PARAMS{};
    flow = FLOW_STATE{};
    fricarr = FRIC_ARRAYS{};
    sedpar = SED_PARAMS{};
    sedstate = SED_STATE{};
    sedpar.nsed = 1;
    sedpar.corr_method = method;
    sedpar.sub_gravity = (sedpar.SEDIMENT_DENSITY / hydro.rhow - 1.0f) * 9.81f;
    sedconst = sed_constants(sedpar, hydro);
    PROFTAB_INIT();
    flow.iwet.resize(nd);
    flow.iwet.fill(1);
    flow.h.resize(nd);
    flow.h.fill(5.0f);
    flow.uv.resize(nd);
    flow.uv.fill(1.0f);
    FRIC_ARRAYS& a = fricarr;
    for (Array1<float>* x : {&a.uelwc, &a.cfrict, &a.taub, &a.cmann, &a.ustar}) x->resize(nd);
    a.uelwc.fill(1.0f);
    a.cfrict.fill(0.003f);
    a.taub.fill(2.0f);
    a.cmann.fill(0.025f);
    a.ustar.fill(0.045f);
    SED_STATE& s = sedstate;
    for (Array1<float>* x : {&s.diam, &s.wsfall, &s.tau_cr}) x->resize(1);
    s.diam(1) = 0.25e-3f;
    s.wsfall(1) = 0.0315f;
    s.tau_cr(1) = 0.19f;
    s.d50.resize(nd);
    s.d50.fill(0.25e-3f);
    for (Array2<float>* x : {&s.rsk, &s.sedmix, &s.btk, &s.bsk}) {
      x->resize(nd, 1);
      x->fill(0.3f);  // the constant factor the set-up starts them at
    }
    s.sedmix.fill(0.05f);
  }
  // The grain speed of the cell's skin stress: the grain Manning coefficient d50^(1/6) / 20 over
  // the cell's, to the power 1.5, times the bed stress.
  static float grain_speed(int i) {
    const float r = std::min(std::pow(sedstate.d50(i), 0.16666667f) * 0.05f / fricarr.cmann(i), 1.0f);
    return BEDLOAD_VELOCITY(sedconst, std::pow(r, 1.5f) * fricarr.taub(i), sedstate.tau_cr(1), sedstate.diam(1));
  }
  static float x_of(int i) { return ROUGHNESS_FROM_DRAG(fricarr.uelwc(i), flow.uv(i), fricarr.cfrict(i)); }
};

// Exponential profile. Cell 1 all suspended: btk = bsk (the table at z0/h and h ws / eps) within
// [0.1, 1]. Cell 2 all bed load: btk = ub / U within [0.1, 1]. Cell 3 below the threshold (bed
// stress 0.1 Pa): ub is almost 0 and btk 0.1. Cell 4 dry: btk 1, bsk as it was. Cell 5 half and
// half: the harmonic blend. Cell 6 with a mixing coefficient so small that h ws / eps lies far
// beyond the table's last column: the edge entry, the same as at the axis end itself.
TEST_F(TotalLoadCorrection, ExponentialProfile) {
  set_up(1);
  SED_STATE& s = sedstate;
  s.rsk(1, 1) = 1.0f;
  s.rsk(2, 1) = 0.0f;
  s.rsk(3, 1) = 0.0f;
  fricarr.taub(3) = 0.1f;
  flow.iwet(4) = 0;
  s.rsk(5, 1) = 0.5f;
  s.rsk(6, 1) = 1.0f;
  s.sedmix(6, 1) = 1e-9f;  // floored at 1e-6: h ws / eps = 157500
  BTKLOGEXP();
  const float x = x_of(1);
  ASSERT_GT(x, 1e-4f);
  const float P = 5.0f * 0.0315f / 0.05f;
  const float b = PROFTAB_LOOKUP_EXP(x, P);
  EXPECT_EQ(s.bsk(1, 1), b);
  EXPECT_NEAR(s.btk(1, 1), std::clamp(b, 0.1f, 1.0f), 1e-6f);
  const float ub = grain_speed(2);
  ASSERT_GT(ub, 0.1f);
  EXPECT_NEAR(s.btk(2, 1), std::clamp(std::max(std::min(ub / 1.0f, 1.0f), 0.001f), 0.1f, 1.0f), 1e-6f);
  EXPECT_LT(grain_speed(3), 1e-6f);
  EXPECT_EQ(s.btk(3, 1), 0.1f);
  EXPECT_EQ(s.btk(4, 1), 1.0f);
  EXPECT_EQ(s.bsk(4, 1), 0.3f);
  EXPECT_NEAR(s.btk(5, 1), std::clamp(1.0f / (0.5f / b + 0.5f / std::min(ub, 1.0f)), 0.1f, 1.0f), 1e-6f);
  const float yend = proftable.yorig + static_cast<float>(proftable.ny - 1) * proftable.ystep;
  EXPECT_EQ(s.bsk(6, 1), PROFTAB_LOOKUP_EXP(x, yend));
  EXPECT_EQ(s.bsk(6, 1), PROFTAB_LOOKUP_EXP(x, 1000.0f));
  EXPECT_EQ(s.bsk(6, 1), PROFTAB_LOOKUP_EXP(x, 150.5f));
}

// Rouse profile: the Rouse number ws / (0.4 u*) on the second axis; the bed-load term U /
// min(ub, U). With U = 0 the bed-load term vanishes (0 / 1e-20) and btk = bsk / rsk within
// [0.1, 1].
TEST_F(TotalLoadCorrection, RouseProfile) {
  set_up(2);
  SED_STATE& s = sedstate;
  s.rsk(1, 1) = 1.0f;
  s.rsk(2, 1) = 0.0f;
  s.rsk(3, 1) = 0.6f;
  flow.uv(3) = 0.0f;
  fricarr.uelwc(3) = 0.0f;
  BTKLOGROUSE();
  const float R = 0.0315f / (0.4f * 0.045f);
  const float b = PROFTAB_LOOKUP_ROUSE(x_of(1), R);
  EXPECT_EQ(s.bsk(1, 1), b);
  EXPECT_NEAR(s.btk(1, 1), std::clamp(b, 0.1f, 1.0f), 1e-6f);
  const float ub = grain_speed(2);
  EXPECT_NEAR(s.btk(2, 1), std::clamp(std::min(ub, 1.0f), 0.1f, 1.0f), 1e-6f);
  const float b3 = PROFTAB_LOOKUP_ROUSE(x_of(3), R);
  EXPECT_EQ(s.bsk(3, 1), b3);
  EXPECT_NEAR(s.btk(3, 1), std::clamp(b3 / 0.6f, 0.1f, 1.0f), 1e-6f);
}

// 1, 2 and 4 threads give the same bits on a grid large enough to be divided.
TEST_F(TotalLoadCorrection, SameBitsAtAnyThreadCount) {
  for (int method : {1, 2}) {
    SCOPED_TRACE(method);
    set_up(method);
    support::cart_cells(40, 30);
    const int nd = grid.ncellsD;
    for (Array1<float>* a : {&flow.h, &flow.uv}) a->resize(nd);
    flow.iwet.resize(nd);
    FRIC_ARRAYS& a = fricarr;
    for (Array1<float>* x : {&a.uelwc, &a.cfrict, &a.taub, &a.cmann, &a.ustar, &sedstate.d50}) x->resize(nd);
    SED_STATE& s = sedstate;
    for (Array2<float>* x : {&s.rsk, &s.sedmix, &s.btk, &s.bsk}) x->resize(nd, 1);
    for (int i = 1; i <= nd; ++i) {
      const float t = static_cast<float>(i);
      flow.iwet(i) = i % 11 == 0 ? 0 : 1;
      flow.h(i) = 0.3f + 0.01f * t;
      flow.uv(i) = 0.05f + std::abs(std::sin(0.01f * t));
      a.uelwc(i) = flow.uv(i) * 1.1f;
      a.cfrict(i) = 0.002f + 0.002f * std::abs(std::cos(0.03f * t));
      a.taub(i) = 1025.0f * a.cfrict(i) * flow.uv(i) * flow.uv(i);
      a.cmann(i) = 0.02f + 0.00001f * t;
      a.ustar(i) = std::sqrt(a.taub(i) / 1025.0f);
      s.d50(i) = 2e-4f + 1e-7f * t;
      s.rsk(i, 1) = 0.5f + 0.5f * std::sin(0.05f * t);
      s.sedmix(i, 1) = 0.001f + 0.01f * std::abs(std::sin(0.07f * t));
    }
    const int saved = omp_get_max_threads();
    std::vector<SED_STATE> runs;
    for (int t : {1, 2, 4}) {
      omp_set_num_threads(t);
      if (method == 1)
        BTKLOGEXP();
      else
        BTKLOGROUSE();
      runs.push_back(sedstate);
    }
    omp_set_num_threads(saved);
    for (size_t r = 1; r < runs.size(); ++r) {
      EXPECT_EQ(runs[r].btk, runs[0].btk);
      EXPECT_EQ(runs[r].bsk, runs[0].bsk);
    }
  }
}

}  // namespace
}  // namespace tav
