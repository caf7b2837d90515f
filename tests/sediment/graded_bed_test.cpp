// A graded bed: the mixing-layer thickness of each formulation, the bed change solved together
// with the surface composition, the bed-layer stack below the mixing layer, their results at one
// and several threads, and the mass of each class over the outer iterations of a closed basin.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "boundary/boundary_records.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/linsys.h"
#include "numerics/advection.h"
#include "numerics/intp_lib.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"
#include "support/grids.h"

namespace tav {
namespace {

// ni x nj cells of 10 m, every cell wet and 2 m deep at both levels, still water; nsed classes
// and nlay layers with the state arrays of a graded bed; a step of 60 s.
class GradedBed : public ::testing::Test {
 protected:
  void SetUp() override { build(4, 1, 2, 5); }
  void build(int ni, int nj, int nsed, int nlay) {
    support::make_uniform_cart(ni, nj, 10.0f);
    support::numerics_state();
    support::open_boundary({});
    flow_time = FLOW_TIME{};
    flow_time.dt = 60.0f;
    flow_time.iorder = 1;
    run_control = RUN_CONTROL{};
    run_control.runmode = RUN_FLOW_ONLY;
    FLOW_STATE& f = flow;
    LINSYS_ALLOC(grid.ncellsD, grid.nmaxfaces);
    for (int i = 1; i <= grid.ncellsD; ++i) f.h(i) = f.h1(i) = 2.0f;
    for (int i = 1; i <= grid.ncellsD; ++i)
      for (int k = 1; k <= grid.nmaxfaces; ++k) {
        f.hk(i, k) = 2.0f;
        f.viskflow(i, k) = 0.0f;
        f.flux(i, k) = 0.0f;
      }
    sedpar = SED_PARAMS{};
    sedpar.CALC_SEDIMENT_TRANSPORT = true;
    sedpar.nsed = nsed;
    sedpar.nlay = nlay;
    sedpar.single_grain_size = false;
    sedpar.solid_fraction = 1.0f - sedpar.SEDIMENT_POROSITY;
    sedpar.sub_gravity = (2650.0f / 1025.0f - 1.0f) * 9.81f;
    sedpar.TOTAL_LOAD_CORR_FACTOR_CONSTANT = 1.0f;
    sedstate = SED_STATE{};
    sedstep = SED_STEP_DATA{};
    sed_state_class_arrays();
    sed_state_cell_arrays();
    sed_state_layer_arrays();
    sed_state_cell_class_arrays();
    sedstate.wsfall.fill(0.02f);
    sedstate.alphat.fill(0.5f);
  }
  static float ap(int i) {
    float a = -linsys.sp(i);
    for (int k = 1; k <= grid.ncface(i); ++k) a += linsys.acoef(i, k);
    return a;
  }
};

// ---- Mixing layer -------------------------------------------------------------------------------

// (s - 1) g = (2650 / 1025 - 1) 9.81 = 15.5524 m/s^2; d50 0.2 mm. With Worb 0.3 m/s and T 8 s:
// psi = 0.09 / (15.5524 x 2e-4) = 28.934, A = 2.4 / 2 pi = 0.38197 m, eta = 2.8e-13 (250 - psi)^5 A
// = 0.056468 m, and the layer is half of it. Without waves 500/7 d50 = 0.0142857 m.
TEST_F(GradedBed, MixingLayerOfEachFormulation) {
  SED_STATE& s = sedstate;
  s.d50.fill(2e-4f);
  auto thickness = [&] {
    s.db.fill(-1.0f);
    MIXING_LAYER();
    for (int i = grid.ncells + 1; i <= grid.ncellsD; ++i) EXPECT_EQ(s.db(i, 1), -1.0f) << "dummy cell " << i;
    return s.db(1, 1);
  };
  EXPECT_NEAR(thickness(), 0.0142857f, 1e-7f);
  s.d50(1) = 1e-5f;  // two grains and 500/7 grains lie below the smallest layer
  EXPECT_EQ(thickness(), 0.01f);
  s.d50(1) = 0.01f;  // a very coarse bed: the largest layer wins
  EXPECT_EQ(thickness(), 0.5f);

  // Waves: an orbital velocity of 0 is the current formula again (up to the rounding of half of
  // 1000/7 against 500/7).
  run_control.runmode = RUN_STEERING;
  WAVE_FORCING_FIELDS& wf = wavefields;
  wf = WAVE_FORCING_FIELDS{};
  wf.Worb.resize(grid.ncellsD);
  wf.Wper.resize(grid.ncellsD);
  wf.Wper.fill(8.0f);
  s.d50.fill(2e-4f);
  EXPECT_NEAR(thickness(), 0.0142857f, 1e-7f);
  wf.Worb.fill(0.3f);
  const double sg = (2650.0 / 1025.0 - 1.0) * 9.81;
  const double psi = 0.09 / (sg * 2e-4), A = 2.4 / (2.0 * 3.14159265358979);
  EXPECT_NEAR(psi, 28.93, 5e-3);
  EXPECT_NEAR(A, 0.38197, 5e-6);
  const double eta = 2.8e-13 * std::pow(250.0 - psi, 5) * A;
  EXPECT_NEAR(eta, 0.05647, 5e-6);
  EXPECT_NEAR(thickness(), 0.5 * eta, 3e-7);
  EXPECT_NEAR(thickness(), 0.028234f, 1e-6f);
  // A mobility of 250 or more has no wave ripples: the current ripples of 1000/7 grains set it.
  wf.Worb.fill(2.0f);
  EXPECT_NEAR(thickness(), 0.5 * 142.85715 * 2e-4, 1e-8);

  // The constant formulation: at least two grains, at most the largest layer; the smallest layer
  // plays no part at run time.
  sedpar.mixing_layer_constant = true;
  sedpar.MIXING_LAYER_THICKNESS = 0.005f;
  EXPECT_EQ(thickness(), 0.005f);
  s.d50(1) = 0.004f;
  EXPECT_EQ(thickness(), 0.008f);
  s.d50(1) = 0.3f;
  EXPECT_EQ(thickness(), 0.5f);
  // Dry cells are set as well.
  flow.iwet(2) = 0;
  MIXING_LAYER();
  EXPECT_EQ(s.db(2, 1), std::min(0.5f, std::max(0.005f, 2.0f * s.d50(2))));
}

// The ripple branches meet at psi = 10: 0.22 A on and below it, 2.8e-13 (250 - psi)^5 A = 0.2229 A
// just above. An orbital velocity is sought whose mobility is exactly 10 in single precision.
TEST_F(GradedBed, WaveRippleBranchAtAMobilityOfTen) {
  run_control.runmode = RUN_STEERING;
  WAVE_FORCING_FIELDS& wf = wavefields;
  wf = WAVE_FORCING_FIELDS{};
  wf.Worb.resize(grid.ncellsD);
  wf.Wper.resize(grid.ncellsD);
  wf.Wper.fill(20.0f);
  SED_STATE& s = sedstate;
  s.d50.fill(1e-4f);
  const float den = sedpar.sub_gravity * 1e-4f + 1e-15f;
  float ub = std::sqrt(10.0f * den);
  for (int n = 0; n < 64 && ub * ub / den != 10.0f; ++n) ub = std::nextafter(ub, ub * ub / den < 10.0f ? 1.0f : 0.0f);
  ASSERT_EQ(ub * ub / den, 10.0f);
  const float above = std::nextafter(std::nextafter(ub, 1.0f), 1.0f);
  ASSERT_GT(above * above / den, 10.0f);
  wf.Worb(1) = ub;
  wf.Worb(2) = above;
  MIXING_LAYER();
  const double A1 = static_cast<double>(ub) * 20.0 / 6.2831855, A2 = static_cast<double>(above) * 20.0 / 6.2831855;
  EXPECT_NEAR(s.db(1, 1), 0.5 * 0.22 * A1, 1e-6);
  const double psi2 = static_cast<double>(above) * above / den;
  EXPECT_NEAR(s.db(2, 1), 0.5 * 2.8e-13 * std::pow(250.0 - psi2, 5) * A2, 1e-6);
  EXPECT_GT(s.db(2, 1), s.db(1, 1) * 1.01f);
}

// ---- Bed change with sorting ----------------------------------------------------------------------

// Fills cell i with a mixing layer d over d1, two classes of surface fractions p on entry, pbk1,
// layer 2's composition, potential capacities, concentrations and the entry bed change.
struct SortCell {
  float d, d1, dzb;
  float p[2], p1[2], p2[2], cap[2], c[2];
};
void put(int i, const SortCell& c) {
  SED_STATE& s = sedstate;
  s.db(i, 1) = c.d;
  s.db1(i, 1) = c.d1;
  s.dzb(i) = c.dzb;
  for (int k = 1; k <= 2; ++k) {
    s.pbk(i, k, 1) = c.p[k - 1];
    s.pbk1(i, k) = c.p1[k - 1];
    s.pbk(i, k, 2) = c.p2[k - 1];
    s.CtstarP(i, k) = c.cap[k - 1];
    s.Ctkstar(i, k) = c.cap[k - 1] * c.p[k - 1];
    s.Ctk(i, k) = c.c[k - 1];
    s.Sb(i, k) = 0.0f;
  }
}

TEST_F(GradedBed, SortingAtEquilibriumAndInDryCells) {
  // Cell 1: d = d1, no exchange, and every class at the concentration its capacity holds with the
  // previous surface (R_k pbk1): no bed change, and the surface moves halfway from (0.5, 0.5)
  // towards pbk1 (0.25, 0.75). Values of a few binary digits keep the balance exact in floats.
  const SortCell eq{0.015625f, 0.015625f, 0.0f, {0.5f, 0.5f}, {0.25f, 0.75f}, {0.9f, 0.1f}, {0.5f, 0.25f}, {0.125f, 0.1875f}};
  put(1, eq);
  // Cell 2 is dry: far from balance, it would change the most if it were wet.
  put(2, {0.03f, 0.02f, 0.01f, {1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}, {5.0f, 5.0f}, {0.0f, 9.0f}});
  flow.iwet(2) = 0;
  for (int i = 3; i <= 4; ++i) put(i, {0.02f, 0.02f, 0.0f, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.4f, 0.2f}, {0.2f, 0.1f}});
  sedstep.errpbk = 0.0f;
  BEDCHANGESORT();
  SED_STATE& s = sedstate;
  EXPECT_EQ(s.dzb(1), 0.0f);
  EXPECT_EQ(s.dzbk(1, 1), 0.0f);
  EXPECT_EQ(s.dzbk(1, 2), 0.0f);
  EXPECT_EQ(s.pbk(1, 1, 1), 0.375f);
  EXPECT_EQ(s.pbk(1, 2, 1), 0.625f);
  // The exchanged material of a layer bottom that stays has the previous surface's composition.
  EXPECT_EQ(s.sortwork(1, 1), 0.25f);
  EXPECT_EQ(s.dzb(2), 0.0f);
  EXPECT_EQ(s.dzbk(2, 1), 0.0f);
  EXPECT_EQ(s.dzbk(2, 2), 0.0f);
  EXPECT_EQ(s.pbk(2, 1, 1), 1.0f);
  EXPECT_EQ(s.pbk(2, 2, 1), 0.0f);
  EXPECT_EQ(sedstep.errpbk, 0.125f);
  // errpbk keeps a larger value it had.
  put(1, eq);
  sedstep.errpbk = 0.25f;
  BEDCHANGESORT();
  EXPECT_EQ(sedstep.errpbk, 0.25f);
}

// Away from balance the result must satisfy the coupled equations it solves: per class
// rho_s (1 - p) dzbk = F a (C - R q) with q = ((d - d1 - dzb) pbkint + d1 pbk1 + dzbk) / d, the
// new total dzb = sum dzbk inside q; then the relaxed, floored and normalised surface.
TEST_F(GradedBed, SortingSolvesTheCoupledBalance) {
  // Cell 1 deposits with its layer bottom moving up (t < 0: pbkint = pbk1); cell 2 erodes into
  // layer 2 (t > 0); cell 3 has a class absent from the surface on entry; cell 4 erodes class 1
  // away entirely, whose fraction then rests on the floor.
  put(1, {0.02f, 0.02f, 0.001f, {0.5f, 0.5f}, {0.4f, 0.6f}, {0.1f, 0.9f}, {0.1f, 0.05f}, {0.3f, 0.2f}});
  put(2, {0.025f, 0.02f, -0.001f, {0.6f, 0.4f}, {0.6f, 0.4f}, {0.2f, 0.8f}, {0.8f, 0.3f}, {0.05f, 0.02f}});
  put(3, {0.02f, 0.02f, 0.0f, {1.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.0f}, {0.2f, 0.6f}, {0.05f, 0.1f}});
  put(4, {0.01f, 0.01f, 0.0f, {0.001f, 0.999f}, {0.01f, 0.99f}, {0.01f, 0.99f}, {200.0f, 0.0f}, {0.0f, 0.0f}});
  sedstate.Sb(4, 1) = -0.01f;
  sedstep.errpbk = 0.0f;
  BEDCHANGESORT();
  const SED_STATE& s = sedstate;
  const double F = 60.0, rhob = 2650.0 * 0.6, a = 0.5 * 0.02;
  const float xchg[4][2] = {{0.4f, 0.6f}, {0.2f, 0.8f}, {1.0f, 0.0f}, {0.01f, 0.99f}};
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    const double d = s.db(i, 1), d1 = s.db1(i, 1), dzb = s.dzb(i);
    EXPECT_NEAR(s.dzbk(i, 1) + s.dzbk(i, 2), dzb, 1e-6 * std::fabs(dzb) + 1e-12);
    double sum = 0.0;
    for (int k = 1; k <= 2; ++k) {
      EXPECT_EQ(s.sortwork(i, k), xchg[i - 1][k - 1]) << k;
      const double dzbk = s.dzbk(i, k);
      const double R = s.CtstarP(i, k);
      const double q = ((d - d1 - dzb) * s.sortwork(i, k) + d1 * s.pbk1(i, k) + dzbk) / d;
      const double rhs = F * (a * (s.Ctk(i, k) - R * q) + s.Sb(i, k));
      EXPECT_NEAR(rhob * dzbk, rhs, 1e-5 * (std::fabs(rhob * dzbk) + F * a * R)) << k;
      EXPECT_TRUE(std::isfinite(s.pbk(i, k, 1))) << k;
      EXPECT_GT(s.pbk(i, k, 1), 0.0f) << k;
      sum += s.pbk(i, k, 1);
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);
  }
  // The relaxed surface of cell 1, formed with the exchange of the entry bed change (t = -0.001):
  // halfway between (0.5, 0.5) and the balance of the mixing layer, then normalised.
  double r[2];
  for (int k = 1; k <= 2; ++k)
    r[k - 1] = 0.5 * ((-0.001 * s.pbk1(1, k) + 0.02 * s.pbk1(1, k) + s.dzbk(1, k)) / 0.02) + 0.25;
  for (int k = 1; k <= 2; ++k) EXPECT_NEAR(s.pbk(1, k, 1), r[k - 1] / (r[0] + r[1]), 1e-6) << k;
  // Cell 4: class 1 left the surface and rests on the floor, never 0.
  EXPECT_LT(s.pbk(4, 1, 1), 1e-19f);
  EXPECT_NEAR(s.pbk(4, 2, 1), 1.0f, 1e-7f);
  EXPECT_LT(s.dzb(2), 0.0f);
  EXPECT_GT(s.dzb(1), 0.0f);
  // Cell 3's absent class: finite and depositing from its suspension.
  EXPECT_GT(s.dzbk(3, 2), 0.0f);
  EXPECT_GT(s.pbk(3, 2, 1), 0.0f);
  EXPECT_LE(sedstep.errpbk, 1.0f);
  EXPECT_GT(sedstep.errpbk, 0.0f);
}

// An exchange that is not a number takes layer 2's composition; the floor leaves a fraction that
// is not a number as it is.
TEST_F(GradedBed, SortingWithAnExchangeThatIsNotANumber) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  put(1, {0.02f, 0.02f, nan, {0.5f, 0.5f}, {0.3f, 0.7f}, {0.9f, 0.1f}, {0.4f, 0.2f}, {0.12f, 0.14f}});
  for (int i = 2; i <= 4; ++i) put(i, {0.02f, 0.02f, 0.0f, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.4f, 0.2f}, {0.2f, 0.1f}});
  sedstep.errpbk = 0.0f;
  BEDCHANGESORT();
  EXPECT_EQ(sedstate.sortwork(1, 1), 0.9f);
  EXPECT_TRUE(std::isnan(sedstate.pbk(1, 1, 1)));
  EXPECT_EQ(sedstate.pbk(2, 1, 1), 0.5f);
}

// ---- Bed-layer stack ------------------------------------------------------------------------------

// Layers of 2^-k metres so that every sum is exact: dbmin 1/64, dbmax 1/8, a new layer from 1/32.
// Layer j of cell i holds (0.1 j, 1 - 0.1 j); pbk1 (0.9, 0.1); the exchanged material (0.25, 0.75).
class BedStack : public GradedBed {
 protected:
  void SetUp() override {
    build(10, 1, 2, 5);
    sedpar.BED_LAYERS_MIN_THICKNESS = 0.015625f;
    sedpar.BED_LAYERS_MAX_THICKNESS = 0.125f;
    sedpar.layer_thickness_ref = 0.03125f;
    SED_STATE& s = sedstate;
    for (int i = 1; i <= grid.ncells; ++i) {
      const float th[5] = {0.03125f, 0.0625f, 0.0625f, 0.046875f, 0.09375f};
      for (int j = 1; j <= 5; ++j) {
        s.db(i, j) = s.db1(i, j) = th[j - 1];
        s.pbk(i, 1, j) = 0.1f * static_cast<float>(j);
        s.pbk(i, 2, j) = 1.0f - s.pbk(i, 1, j);
      }
      s.pbk1(i, 1) = 0.9f;
      s.pbk1(i, 2) = 0.1f;
      s.sortwork(i, 1) = 0.25f;
      s.sortwork(i, 2) = 0.75f;
    }
  }
  // The exchange x of cell i: its mixing layer keeps its thickness and the bed changes by -x.
  static void exchange(int i, float x) { sedstate.dzb(i) = -x; }
  static double column(int i, int k) {
    double v = 0.0;
    for (int j = 2; j <= sedpar.nlay; ++j) v += static_cast<double>(sedstate.db(i, j)) * sedstate.pbk(i, k, j);
    return v;
  }
};

TEST_F(BedStack, EachCaseOfTheExchange) {
  SED_STATE& s = sedstate;
  const Array3<float> before = s.pbk;
  const Array2<float> db1 = s.db1;
  std::vector<double> col0[2];
  for (int i = 1; i <= grid.ncells; ++i)
    for (int k = 1; k <= 2; ++k) col0[k - 1].push_back(column(i, k));
  exchange(1, 0.0f);         // case 1, nothing crosses
  exchange(2, 0.03125f);     // case 1, erosion of half of layer 2
  exchange(3, 0.046875f);    // case 1, t2 = dbmin
  exchange(4, -0.0625f);     // case 1, t2 = dbmax
  exchange(5, -0.09375f);    // case 2a: t2 = 0.15625, a deposit of 0.09375 > 1/32
  s.db(6, 2) = s.db1(6, 2) = 0.109375f;
  exchange(6, -0.03125f);    // case 2b: t2 = 0.140625, a deposit of exactly 1/32 is no layer
  exchange(7, 0.0625f);      // case 3: layer 2 eroded to nothing, merged with layer 3
  exchange(8, 0.0546875f);   // case 3: t2 = 1/128 < dbmin
  exchange(9, 0.03125f);     // dry: the thicknesses of the previous level come back
  flow.iwet(9) = 0;
  s.db(9, 1) = 0.5f;
  exchange(10, 0.0f);
  BEDGRAD();

  auto expect_layers = [&](int i, std::vector<float> th) {
    for (int j = 2; j <= 5; ++j) EXPECT_FLOAT_EQ(s.db(i, j), th[static_cast<size_t>(j - 2)]) << "cell " << i << " layer " << j;
  };
  auto comp = [&](int i, int j) { return s.pbk(i, 1, j); };
  auto old = [&](int i, int j) { return before(i, 1, j); };
  // Cells 1 and 10: nothing moves.
  for (int i : {1, 10}) {
    expect_layers(i, {0.0625f, 0.0625f, 0.046875f, 0.09375f});
    for (int j = 2; j <= 5; ++j) EXPECT_EQ(comp(i, j), old(i, j)) << i << " " << j;
  }
  // Case 1: layer 2 gives up x of the exchanged composition.
  struct One {
    int i;
    float x;
  };
  for (const One& c : {One{2, 0.03125f}, One{3, 0.046875f}, One{4, -0.0625f}}) {
    SCOPED_TRACE(c.i);
    const double t2 = 0.0625 - c.x;
    expect_layers(c.i, {static_cast<float>(t2), 0.0625f, 0.046875f, 0.09375f});
    EXPECT_NEAR(comp(c.i, 2), (0.0625 * 0.2 - c.x * 0.25) / t2, 1e-6);
    for (int j = 3; j <= 5; ++j) EXPECT_EQ(comp(c.i, j), old(c.i, j));
  }
  // Case 2a: the deposit is the new layer 2 (pbk1), the old layer 2 becomes 3, 3 becomes 4, and
  // the two deepest merge.
  expect_layers(5, {0.09375f, 0.0625f, 0.0625f, 0.140625f});
  EXPECT_FLOAT_EQ(comp(5, 2), 0.9f);
  EXPECT_EQ(comp(5, 3), old(5, 2));
  EXPECT_EQ(comp(5, 4), old(5, 3));
  EXPECT_NEAR(comp(5, 5), (0.046875 * 0.4 + 0.09375 * 0.5) / 0.140625, 1e-6);
  // Case 2b: layer 2 splits in halves; the lower keeps the old composition, the upper holds the
  // rest of it with the deposit.
  expect_layers(6, {0.0703125f, 0.0703125f, 0.0625f, 0.140625f});
  EXPECT_NEAR(comp(6, 2), ((-0.03125 + 0.0703125) * 0.2 + 0.03125 * 0.9) / 0.0703125, 1e-6);
  EXPECT_EQ(comp(6, 3), old(6, 2));
  EXPECT_EQ(comp(6, 4), old(6, 3));
  // Case 3: layer 2 takes in layer 3, the layers below move up and the deepest is there twice.
  expect_layers(7, {0.0625f, 0.046875f, 0.09375f, 0.09375f});
  EXPECT_NEAR(comp(7, 2), old(7, 3), 1e-7);
  EXPECT_EQ(comp(7, 3), old(7, 4));
  EXPECT_EQ(comp(7, 4), old(7, 5));
  EXPECT_EQ(comp(7, 5), old(7, 5));
  expect_layers(8, {0.0703125f, 0.046875f, 0.09375f, 0.09375f});
  EXPECT_NEAR(comp(8, 2), (0.0625 * 0.3 + 0.0078125 * 0.2) / 0.0703125, 1e-6);
  // Dry: every thickness of the previous level, the mixing layer's included; compositions stay.
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(s.db(9, j), db1(9, j));
  for (int j = 2; j <= 5; ++j) EXPECT_EQ(comp(9, j), old(9, j));

  // Cases 1 and 2a: each class's column changes by exactly what crossed, of the exchanged
  // composition (case 1) or of the previous surface's (2a).
  for (int k = 1; k <= 2; ++k) {
    for (const One& c : {One{2, 0.03125f}, One{3, 0.046875f}, One{4, -0.0625f}})
      EXPECT_NEAR(column(c.i, k) - col0[k - 1][static_cast<size_t>(c.i - 1)], -c.x * s.sortwork(c.i, k), 1e-7)
          << c.i << " " << k;
    EXPECT_NEAR(column(5, k) - col0[k - 1][4], 0.09375 * s.pbk1(5, k), 1e-7) << k;
  }
  // Every wet cell's layers keep fractions summing to 1.
  for (int i = 1; i <= grid.ncells; ++i)
    for (int j = 2; j <= 5; ++j) EXPECT_NEAR(s.pbk(i, 1, j) + s.pbk(i, 2, j), 1.0f, 1e-6f) << i << " " << j;
}

// Erosion deeper than layers 2 and 3 together: layer 2 takes in further layers until it is at
// least dbmin thick; where the stack runs out it is dbmin thick, made up from below with the
// deepest layer's composition. No thickness is 0 or negative, and the fractions sum to 1.
TEST_F(BedStack, ErosionThroughSeveralLayers) {
  SED_STATE& s = sedstate;
  const Array3<float> before = s.pbk;
  exchange(1, 0.1328125f);  // t2 = -0.0703125; with layer 3 -0.0078125; with layer 4 0.0390625
  exchange(2, 0.296875f);   // with layer 5 still -0.03125: the stack runs out
  exchange(3, 0.2578125f);  // with layer 5 0.0078125, below dbmin: topped up from the deepest
  const float nan = std::numeric_limits<float>::quiet_NaN();
  s.dzb(4) = nan;  // not a number: layer 2 stays so, the rest as in case 3
  BEDGRAD();
  auto th = [&](int i, int j) { return s.db(i, j); };
  EXPECT_FLOAT_EQ(th(1, 2), 0.0390625f);
  EXPECT_NEAR(s.pbk(1, 1, 2), (-0.0703125 * 0.2 + 0.0625 * 0.3 + 0.046875 * 0.4) / 0.0390625, 1e-6);
  for (int j = 3; j <= 5; ++j) {
    EXPECT_EQ(th(1, j), 0.09375f) << j;
    EXPECT_EQ(s.pbk(1, 1, j), before(1, 1, 5)) << j;
  }
  EXPECT_EQ(th(2, 2), 0.015625f);
  EXPECT_EQ(s.pbk(2, 1, 2), before(2, 1, 5));
  EXPECT_EQ(th(3, 2), 0.015625f);
  const double v3 = -0.1953125 * 0.2 + 0.0625 * 0.3 + 0.046875 * 0.4 + 0.09375 * 0.5;
  EXPECT_NEAR(s.pbk(3, 1, 2), (v3 + (0.015625 - 0.0078125) * 0.5) / 0.015625, 1e-5);
  for (int i = 1; i <= 3; ++i)
    for (int j = 2; j <= 5; ++j) {
      EXPECT_GT(th(i, j), 0.0f) << i << " " << j;
      EXPECT_NEAR(s.pbk(i, 1, j) + s.pbk(i, 2, j), 1.0f, 1e-6f) << i << " " << j;
    }
  EXPECT_TRUE(std::isnan(th(4, 2)));
  EXPECT_EQ(th(4, 3), 0.046875f);
  EXPECT_EQ(s.pbk(4, 1, 3), before(4, 1, 4));
}

// ---- Threads --------------------------------------------------------------------------------------

// 48 x 48 cells (a team of threads takes them), five classes and six layers of fractions and
// thicknesses that vary from cell to cell, wet and dry cells, waves: each routine's output at 2 and
// 4 threads is the same bits as at 1.
TEST_F(GradedBed, SameBitsOnOneTwoAndFourThreads) {
  build(48, 48, 5, 6);
  SED_STATE& s = sedstate;
  SED_PARAMS& p = sedpar;
  p.BED_LAYERS_MIN_THICKNESS = 0.01f;
  p.BED_LAYERS_MAX_THICKNESS = 0.045f;
  p.layer_thickness_ref = 0.025f;
  run_control.runmode = RUN_STEERING;
  wavefields = WAVE_FORCING_FIELDS{};
  wavefields.Worb.resize(grid.ncellsD);
  wavefields.Wper.resize(grid.ncellsD);
  s.dlim.resize(6);
  s.lndlim.resize(6);
  for (int k = 1; k <= 6; ++k) {
    s.dlim(k) = 1e-4f * std::pow(2.0f, static_cast<float>(k - 1));
    s.lndlim(k) = std::log(s.dlim(k));
  }
  for (int i = 1; i <= grid.ncellsD; ++i) {
    const float a = static_cast<float>(i);
    flow.iwet(i) = i % 17 == 0 ? 0 : 1;
    wavefields.Worb(i) = 0.3f + 0.3f * std::sin(0.01f * a);
    wavefields.Wper(i) = 8.0f;
    s.alphat(i) = 0.5f;
    s.dzb(i) = 0.02f * std::sin(0.013f * a);
    for (int j = 1; j <= 6; ++j) s.db(i, j) = s.db1(i, j) = 0.03f + 0.01f * std::cos(0.007f * a * j);
    for (int j = 1; j <= 6; ++j) {
      float sum = 0.0f;
      for (int k = 1; k <= 5; ++k) sum += s.pbk(i, k, j) = 1.0f + std::sin(0.01f * a * k + j);
      for (int k = 1; k <= 5; ++k) s.pbk(i, k, j) /= sum;
    }
    for (int k = 1; k <= 5; ++k) {
      s.pbk1(i, k) = s.pbk(i, k, 1);
      s.CtstarP(i, k) = 0.3f + 0.2f * std::cos(0.003f * a * k);
      s.Ctkstar(i, k) = s.CtstarP(i, k) * s.pbk(i, k, 1);
      s.Ctk(i, k) = 0.2f + 0.1f * std::sin(0.005f * a * k);
      s.Sb(i, k) = 1e-6f * std::cos(a);
    }
  }
  SEDPERCENTILE(50, s.d50);
  const SED_STATE start = s;
  const int saved = omp_get_max_threads();
  auto run = [&](int threads) {
    omp_set_num_threads(threads);
    s = start;
    sedstep.errpbk = 0.0f;
    Array1<float> d90(grid.ncellsD);
    MIXING_LAYER();
    BEDCHANGESORT();
    BEDGRAD();
    SEDPERCENTILE(90, d90);
    omp_set_num_threads(saved);
    std::vector<float> out(s.db.data(), s.db.data() + s.db.size());
    for (const Array2<float>* a : {&s.dzbk, &s.sortwork})
      out.insert(out.end(), a->data(), a->data() + a->size());
    out.insert(out.end(), s.pbk.data(), s.pbk.data() + s.pbk.size());
    out.insert(out.end(), s.dzb.data(), s.dzb.data() + s.dzb.size());
    out.insert(out.end(), d90.data(), d90.data() + d90.size());
    out.push_back(sedstep.errpbk);
    return out;
  };
  const std::vector<float> one = run(1);
  EXPECT_GT(one.back(), 0.0f);
  for (int t : {2, 4}) {
    const std::vector<float> many = run(t);
    ASSERT_EQ(many.size(), one.size());
    size_t differ = 0;
    for (size_t n = 0; n < one.size(); ++n)
      if (std::memcmp(&one[n], &many[n], sizeof(float)) != 0) ++differ;
    EXPECT_EQ(differ, 0u) << t << " threads";
  }
}

// ---- Mass over the outer iterations ---------------------------------------------------------------

// A closed basin of still water, two classes over a graded bed, potential capacities injected
// cell by cell (some cells erode, some deposit), the mixing layer thicker than at the previous
// level: each outer iteration assembles and solves every class's concentration and then the bed
// change with sorting. Once the surface fractions have settled, the suspended mass gained by each
// class in each cell is what its bed lost.
TEST_F(GradedBed, EachClassKeepsItsMassOnceTheIterationsSettle) {
  build(4, 3, 2, 5);
  SED_STATE& s = sedstate;
  const int n = grid.ncells;
  for (int i = 1; i <= n; ++i) {
    const float a = static_cast<float>(i);
    s.db1(i, 1) = 0.02f;
    s.db(i, 1) = 0.02f + 0.001f * static_cast<float>(i % 3);
    s.dzb(i) = 0.0f;
    s.pbk(i, 1, 1) = s.pbk1(i, 1) = 0.3f + 0.03f * a;
    s.pbk(i, 2, 1) = s.pbk1(i, 2) = 1.0f - s.pbk(i, 1, 1);
    s.pbk(i, 1, 2) = 0.6f;
    s.pbk(i, 2, 2) = 0.4f;
    s.CtstarP(i, 1) = 0.5f + 0.4f * std::sin(a);
    s.CtstarP(i, 2) = 0.2f + 0.15f * std::cos(a);
    s.Ctk1(i, 1) = 0.3f;
    s.Ctk1(i, 2) = 0.1f;
  }
  int iters = 0;
  for (iters = 1; iters <= 200; ++iters) {
    sedstep.errpbk = 0.0f;
    for (int k = 1; k <= 2; ++k) {
      COEFFSOURCESINK_C(ACOEF_UPWIND, k);
      for (int i = 1; i <= n; ++i) s.Ctk(i, k) = linsys.su(i) / ap(i);
    }
    BEDCHANGESORT();
    if (sedstep.errpbk < 1e-7f) break;
  }
  ASSERT_LE(iters, 200);
  const double rhob = 2650.0 * 0.6;
  double moved = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= 2; ++k) {
      SCOPED_TRACE(std::to_string(i) + " " + std::to_string(k));
      const double suspended = 2.0 * (s.Ctk(i, k) - s.Ctk1(i, k));  // kg/m^2
      const double bed = rhob * s.dzbk(i, k);
      moved += std::fabs(bed);
      EXPECT_NEAR(suspended + bed, 0.0, 1e-4 * std::fabs(bed) + 1e-9);
    }
  EXPECT_GT(moved, 1e-3);
}

}  // namespace
}  // namespace tav
