// The Soulsby, Van Rijn, Watanabe and Wu capacities through their cell routines: published values
// of the formulas (0.25 mm quartz in sea water, h 5 m), the edge cases of each, and the same
// bits on 1, 2 and 4 threads. Loads are read back from the routine's outputs: with both scale
// factors 1, qb + qs = CtstarP U h / rho_s and qs = rsk (qb + qs).
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
#include "sediment/sed_formulas.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"
#include "processes/q3d.h"
#include "support/grids.h"
#include "support/run_fixture.h"

namespace tav {
namespace {

constexpr float kRhos = 2650.0f, kRhow = 1025.0f, kD = 0.25e-3f;
constexpr double kSg = (2650.0 / 1025.0 - 1.0) * 9.81;

void expect_rel(double got, double want, double tol, const char* what) {
  EXPECT_NEAR(got, want, tol * std::abs(want)) << what;
}

enum Formula { kVanRijn = 2, kWatanabe = 3, kSoulsby = 4, kWu = 5 };

void run_formula(int f) {
  switch (f) {
    case kVanRijn: SEDCAPAC_VANRIJN(); break;
    case kWatanabe: SEDCAPAC_WATANABE(); break;
    case kSoulsby: SEDCAPAC_SOULSBY(); break;
    case kWu: SEDCAPAC_WU(); break;
    default: FAIL() << f;
  }
}

// A row of cells, h 5 m, a current of 1 m/s along x, one class of 0.25 mm (two with `classes`);
// capacity arrays holding what an earlier step left.
class CapacityCells : public ::testing::Test {
 protected:
  static constexpr int kCells = 8;
  void SetUp() override { set_up(1); }
  void set_up(int classes) {
    support::cart_cells(kCells, 1);
    const int nd = grid.ncellsD;
    hydro = HYDRO_PARAMS{};
    flow = FLOW_STATE{};
    fricarr = FRIC_ARRAYS{};
    run_control = RUN_CONTROL{};
    run_control.runmode = RUN_FLOW_ONLY;
    wavefields = WAVE_FORCING_FIELDS{};
    SED_PARAMS& p = sedpar;
    p = SED_PARAMS{};
    p.nsed = classes;
    p.sub_gravity = (p.SEDIMENT_DENSITY / hydro.rhow - 1.0f) * 9.81f;
    p.dstar_factor = std::cbrt(p.sub_gravity) / std::pow(hydro.viscw, 0.6666667f);
    p.watanabe_factor = p.A_COEFFICIENT_WATANABE / hydro.rhow / 9.81f;
    sedconst = sed_constants(p, hydro);
    SED_STATE& s = sedstate;
    s = SED_STATE{};
    for (Array1<float>* a : {&s.diam, &s.wsfall, &s.dstar, &s.tau_cr}) a->resize(classes);
    for (int k = 1; k <= classes; ++k) {
      s.diam(k) = kD * static_cast<float>(k);
      s.dstar(k) = p.dstar_factor * s.diam(k);
      s.wsfall(k) = FALLVEL_SOULSBY(hydro.viscw, s.diam(k), s.dstar(k), 0.0f);
      s.tau_cr(k) = CRITSHIELDS_SOULSBY(s.dstar(k)) * (kRhos - kRhow) * 9.81f * s.diam(k);
    }
    FLOW_STATE& f = flow;
    f.iwet.resize(nd);
    f.iwet.fill(1);
    for (Array1<float>* a : {&f.h, &f.uv, &f.u, &f.v}) a->resize(nd);
    f.h.fill(5.0f);
    for (int i = 1; i <= nd; ++i) set_current(i, 1.0f, 0.0f);
    FRIC_ARRAYS& fa = fricarr;
    for (Array1<float>* a : {&fa.cfrict, &fa.cmann, &fa.taub}) a->resize(nd);
    fa.cfrict.fill(0.003f);
    fa.cmann.fill(0.025f);
    fa.taub.fill(3.0f);
    s.d50.resize(nd);
    s.d90.resize(nd);
    s.d50.fill(kD);
    s.d90.fill(kD);
    for (Array2<float>* a : {&s.CtstarP, &s.rsk, &s.sedmix, &s.varsigma}) {
      a->resize(nd, classes);
      a->fill(7.0f);
    }
    s.varsigma.fill(1.0f);
  }
  static void set_current(int i, float u, float v) {
    flow.u(i) = u;
    flow.v(i) = v;
    flow.uv(i) = std::sqrt(u * u + v * v);
  }
  // Wave fields as the coupling sizes them (run mode 3), every cell the same.
  static void set_waves(float Uw, float T, float angle, float Uwrep) {
    run_control.runmode = RUN_STEERING;
    WAVE_FORCING_FIELDS& w = wavefields;
    for (Array1<float>* a : {&w.Whgt, &w.Worb, &w.Wper, &w.waveangle, &w.Worbrep}) a->resize(grid.ncellsD);
    w.Whgt.fill(1.0f);
    w.Worb.fill(Uw);
    w.Wper.fill(T);
    w.waveangle.fill(angle);
    w.Worbrep.fill(Uwrep);
  }
  // The loads of cell i, class k, read back from the outputs (scale factors 1).
  static void loads(int i, int k, double& qb, double& qs) {
    const double sum = static_cast<double>(sedstate.CtstarP(i, k)) * flow.uv(i) * flow.h(i) / kRhos;
    qs = sedstate.rsk(i, k) * sum;
    qb = sum - qs;
  }
};

// Soulsby-Van Rijn and Van Rijn for currents only, U 1 and 0.5 m/s, against the published
// evaluations (1e-3).
TEST_F(CapacityCells, PublishedCurrentValues) {
  EXPECT_NEAR(sedstate.dstar(1), 5.5846f, 5e-4f);
  set_current(2, 0.5f, 0.0f);
  double qb, qs;
  SEDCAPAC_SOULSBY();
  expect_rel(sedstate.CtstarP(1, 1), 0.14681, 1e-3, "Soulsby CtstarP");
  expect_rel(sedstate.rsk(1, 1), 0.86106, 1e-3, "Soulsby rsk");
  loads(1, 1, qb, qs);
  expect_rel(qb, 3.849e-5, 1e-3, "Soulsby qb U 1");
  expect_rel(qs, 2.385e-4, 1e-3, "Soulsby qs U 1");
  loads(2, 1, qb, qs);
  expect_rel(qb, 2.282e-7, 1e-3, "Soulsby qb U 0.5");
  expect_rel(qs, 1.415e-6, 1e-3, "Soulsby qs U 0.5");

  SEDCAPAC_VANRIJN();
  expect_rel(sedstate.CtstarP(1, 1), 0.13447, 1e-3, "Van Rijn CtstarP");
  loads(1, 1, qb, qs);
  expect_rel(qb, 1.5195e-5, 1e-3, "Van Rijn qb U 1");
  expect_rel(qs, 2.3852e-4, 1e-3, "Van Rijn qs U 1");
}

// The critical velocity shows as the hiding factor that just stops the sediment: sqrt(varsigma)
// Ucr = Ue. Bracketing that factor by +-0.1 % pins Ucr to 1e-3 (Soulsby U 1: 0.40646; Van Rijn
// with waves U 0.5, Uw 0.5, T 8: 0.29766, Ue 0.7; U 0.3, Uw 0.8, T 10: 0.25870, Ue 0.62).
TEST_F(CapacityCells, CriticalVelocities) {
  struct Case {
    int formula;
    float U, Uw, T, ucr, ue;
  };
  for (const Case& c : {Case{kSoulsby, 1.0f, 0.0f, 8.0f, 0.40646f, 1.0f},
                        Case{kVanRijn, 0.5f, 0.5f, 8.0f, 0.29766f, 0.7f},
                        Case{kVanRijn, 0.3f, 0.8f, 10.0f, 0.25870f, 0.62f}}) {
    SCOPED_TRACE(c.ucr);
    set_up(1);
    if (c.Uw > 0.0f) set_waves(c.Uw, c.T, 0.0f, 0.0f);
    for (int i = 1; i <= grid.ncells; ++i) set_current(i, c.U, 0.0f);
    const float x = (c.ue / c.ucr) * (c.ue / c.ucr);
    sedstate.varsigma(1, 1) = x * 1.001f * 1.001f;
    sedstate.varsigma(2, 1) = x * 0.999f * 0.999f;
    run_formula(c.formula);
    EXPECT_EQ(sedstate.CtstarP(1, 1), 0.0f);
    EXPECT_GT(sedstate.CtstarP(2, 1), 0.0f);
  }
}

// With waves: Soulsby (U 0.5, Urms 0.5 from Worbrep 0.7071, z0 0.6 mm, so Cd 0.002483) and Van
// Rijn (U 0.5, Uw 0.5, T 8 and U 0.3, Uw 0.8, T 10) against the published evaluations.
TEST_F(CapacityCells, PublishedWaveValues) {
  struct Case {
    int formula;
    float U, Uw, T;
    double qb, qs;
  };
  for (const Case& c : {Case{kSoulsby, 0.5f, 0.7071f, 8.0f, 7.220e-5, 4.474e-4},
                        Case{kVanRijn, 0.5f, 0.5f, 8.0f, 4.240e-6, 4.691e-5},
                        Case{kVanRijn, 0.3f, 0.8f, 10.0f, 2.165e-6, 2.174e-5}}) {
    SCOPED_TRACE(c.qb);
    set_up(1);
    // Soulsby reads the representative orbital velocity, Van Rijn the near-bed one.
    set_waves(c.formula == kSoulsby ? 99.0f : c.Uw, c.T, 0.3f, c.formula == kSoulsby ? c.Uw : 99.0f);
    for (int i = 1; i <= grid.ncells; ++i) set_current(i, c.U, 0.0f);
    run_formula(c.formula);
    double qb, qs;
    loads(1, 1, qb, qs);
    expect_rel(qb, c.qb, 1e-3, "qb");
    expect_rel(qs, c.qs, 1e-3, "qs");
  }
  // The Soulsby drag coefficient itself: Ue^2 = U^2 + 0.018 / Cd Urms^2.
  const double Cd = std::pow(0.4 / (std::log(5.0 / 0.0006) - 1.0), 2);
  EXPECT_NEAR(Cd, 0.002483, 5e-7);
}

// Edge cases of Soulsby and Van Rijn: a current exactly at the critical velocity moves nothing;
// 0.5 mm takes the coarse forms; varsigma 4 doubles Ucr; below 0.6 mm of water Cd is 0.16; the
// floors on U h; a dry cell gives 0 and 1; dummy cells are not written.
TEST_F(CapacityCells, SoulsbyAndVanRijnEdges) {
  const float ucr = CRITVEL_VANRIJN(kD, kD, 5.0f);
  set_current(1, ucr, 0.0f);
  flow.iwet(2) = 0;
  for (int f : {kSoulsby, kVanRijn}) {
    SCOPED_TRACE(f);
    run_formula(f);
    EXPECT_EQ(sedstate.CtstarP(1, 1), 0.0f);
    EXPECT_EQ(sedstate.rsk(1, 1), 0.0f);
    EXPECT_EQ(sedstate.CtstarP(2, 1), 0.0f);
    EXPECT_EQ(sedstate.rsk(2, 1), 1.0f);
    EXPECT_GT(sedstate.CtstarP(3, 1), 0.0f);
    for (int i = grid.ncells + 1; i <= grid.ncellsD; ++i) EXPECT_EQ(sedstate.CtstarP(i, 1), 7.0f);
  }

  // varsigma 4: the critical velocity doubles, so 2 Ucr is the new threshold.
  set_up(1);
  sedstate.varsigma.fill(4.0f);
  set_current(1, 2.0f * ucr * 0.9999f, 0.0f);
  set_current(2, 2.0f * ucr * 1.001f, 0.0f);
  for (int f : {kSoulsby, kVanRijn}) {
    run_formula(f);
    EXPECT_EQ(sedstate.CtstarP(1, 1), 0.0f) << f;
    EXPECT_GT(sedstate.CtstarP(2, 1), 0.0f) << f;
  }

  // 0.5 mm, U 1.5 m/s: Ucr = 8.5 d^0.6 log10(4 h / d), and with waves (Uw 0.5, T 8) the wave
  // term 0.95 ((s-1)g)^0.57 d^0.43 T^0.14, evaluated here in double.
  set_up(1);
  sedstate.diam(1) = 5e-4f;
  sedstate.dstar(1) = sedpar.dstar_factor * 5e-4f;
  const double d = 5e-4, h = 5, U = 1.5, Ds = sedstate.dstar(1);
  for (int i = 1; i <= grid.ncells; ++i) set_current(i, 1.5f, 0.0f);
  const double ucr_c = 8.5 * std::pow(d, 0.6) * std::log10(4 * h / d);
  double M = (U - ucr_c) / std::sqrt(kSg * d);
  SEDCAPAC_SOULSBY();
  double qb, qs;
  loads(1, 1, qb, qs);
  expect_rel(qb, 0.005 * U * h * std::pow(d / h, 1.2) * std::pow(M, 2.4), 2e-4, "coarse Soulsby qb");
  expect_rel(qs, 0.012 * U * d * std::pow(Ds, -0.6) * std::pow(M, 2.4), 2e-4, "coarse Soulsby qs");
  set_waves(0.5f, 8.0f, 0.0f, 0.0f);
  SEDCAPAC_VANRIJN();
  const double ucr_w = 0.95 * std::pow(kSg, 0.57) * std::pow(d, 0.43) * std::pow(8.0, 0.14);
  const double beta = U / (U + 0.5);
  M = (U + 0.2 - (beta * ucr_c + (1 - beta) * ucr_w)) / std::sqrt(kSg * d);
  loads(1, 1, qb, qs);
  expect_rel(qb, 0.015 * U * h * std::pow(d / h, 1.2) * std::pow(M, 1.5), 2e-4, "coarse Van Rijn qb");
  expect_rel(qs, 0.012 * U * d * std::pow(M, 2.4) * std::pow(Ds, -0.6), 2e-4, "coarse Van Rijn qs");

  // 0.5 mm of water, shallower than z0: Cd = (0.4 / (ln 1 - 1))^2 = 0.16.
  set_up(1);
  set_waves(0.0f, 8.0f, 0.0f, 0.4f);
  flow.h(1) = 0.0005f;
  set_current(1, 0.3f, 0.0f);
  SEDCAPAC_SOULSBY();
  float eb, es;
  LOADRATE_SOULSBY_WAVE(sedconst, 0.0005f, 0.3f, 0.16f, 0.4f / 1.4142135f, kD, kD, sedstate.dstar(1), 1.0f, eb, es);
  ASSERT_GT(eb + es, 0.0f);
  EXPECT_FLOAT_EQ(sedstate.CtstarP(1, 1), kRhos * (eb + es) / std::max(0.3f * 0.0005f, 1e-5f));

  // U h below the floors: Soulsby divides by 1e-5, Van Rijn by 1e-15 (U h = 2e-6 here; the loads
  // are those of the kernels).
  set_up(1);
  sedstate.varsigma.fill(1e-6f);
  flow.h(1) = 0.002f;
  set_current(1, 0.001f, 0.0f);
  SEDCAPAC_SOULSBY();
  LOADRATE_SOULSBY(sedconst, 0.002f, 0.001f, kD, kD, sedstate.dstar(1), 1e-6f, eb, es);
  ASSERT_GT(eb + es, 0.0f);
  EXPECT_FLOAT_EQ(sedstate.CtstarP(1, 1), kRhos * (eb + es) / 1e-5f);
  SEDCAPAC_VANRIJN();
  LOADRATE_VANRIJN(sedconst, 0.002f, 0.001f, kD, kD, sedstate.dstar(1), 1e-6f, eb, es);
  EXPECT_FLOAT_EQ(sedstate.CtstarP(1, 1), kRhos * (eb + es) / (0.001f * 0.002f));
}

// The scale factors scale the loads: CtstarP follows both, rsk their ratio.
TEST_F(CapacityCells, ScaleFactors) {
  for (int f : {kSoulsby, kVanRijn, kWu}) {
    SCOPED_TRACE(f);
    set_up(1);
    run_formula(f);
    double qb, qs;
    loads(1, 1, qb, qs);
    ASSERT_GT(qb, 0.0);
    ASSERT_GT(qs, 0.0);
    sedpar.BED_LOAD_SCALE_FACTOR = 2.0f;
    sedpar.SUSP_LOAD_SCALE_FACTOR = 0.5f;
    run_formula(f);
    expect_rel(sedstate.CtstarP(1, 1), kRhos * (2 * qb + 0.5 * qs) / 5.0, 1e-5, "CtstarP");
    expect_rel(sedstate.rsk(1, 1), 0.5 * qs / (2 * qb + 0.5 * qs), 1e-5, "rsk");
  }
}

// Watanabe: q = max(0, tau - varsigma tau_cr) A / (rho_w g) U, with tau the current stress or, with
// waves, the maximum combined stress; the split from the Van Rijn loads on the cell's d90; a
// current of at most 1e-4 m/s counts as dry; the scale factors leave CtstarP alone.
TEST_F(CapacityCells, Watanabe) {
  const double A = 0.5 / (1025.0 * 9.81);
  set_current(2, 1e-4f, 0.0f);
  set_current(3, 2e-4f, 0.0f);
  flow.iwet(4) = 0;
  fricarr.taub(5) = 0.1f;  // below the critical stress
  sedstate.d90(6) = 2.0f * kD;
  SEDCAPAC_WATANABE();
  const SED_STATE& s = sedstate;
  const double tcr = s.tau_cr(1);
  expect_rel(s.CtstarP(1, 1), kRhos * (3.0 - tcr) * A * 1.0 / 5.0, 1e-5, "CtstarP");
  float qb, qs;
  LOADRATE_VANRIJN(sedconst, 5.0f, 1.0f, kD, kD, s.dstar(1), 1.0f, qb, qs);
  EXPECT_FLOAT_EQ(s.rsk(1, 1), qs / (qb + qs));
  for (int i : {2, 4}) {
    EXPECT_EQ(s.CtstarP(i, 1), 0.0f) << i;
    EXPECT_EQ(s.rsk(i, 1), 1.0f) << i;
  }
  expect_rel(s.CtstarP(3, 1), kRhos * (3.0 - tcr) * A * 2e-4 / std::max(2e-4 * 5.0, 1e-15), 1e-5, "slow");
  EXPECT_EQ(s.CtstarP(5, 1), 0.0f);
  EXPECT_EQ(s.rsk(5, 1), s.rsk(1, 1));  // the Van Rijn split still applies
  EXPECT_EQ(s.CtstarP(6, 1), s.CtstarP(1, 1));
  LOADRATE_VANRIJN(sedconst, 5.0f, 1.0f, kD, 2.0f * kD, s.dstar(1), 1.0f, qb, qs);
  EXPECT_FLOAT_EQ(s.rsk(6, 1), qs / (qb + qs));
  EXPECT_NE(s.rsk(6, 1), s.rsk(1, 1));

  const Array2<float> plain = s.CtstarP, plain_rsk = s.rsk;
  sedpar.BED_LOAD_SCALE_FACTOR = 3.0f;
  sedpar.SUSP_LOAD_SCALE_FACTOR = 0.25f;
  SEDCAPAC_WATANABE();
  for (int i = 1; i <= grid.ncells; ++i) EXPECT_EQ(s.CtstarP(i, 1), plain(i, 1)) << i;
  LOADRATE_VANRIJN(sedconst, 5.0f, 1.0f, kD, kD, s.dstar(1), 1.0f, qb, qs);
  EXPECT_FLOAT_EQ(s.rsk(1, 1), 0.25f * qs / (3.0f * qb + 0.25f * qs));

  // Waves (Uw 0.6, T 8) at 0.7 rad to a current along y: orbital amplitude over 2.5 d50, wave
  // friction, the two stresses as vectors at phi = |0.7 - pi/2|.
  set_up(1);
  set_waves(0.6f, 8.0f, 0.7f, 0.0f);
  for (int i = 1; i <= grid.ncells; ++i) set_current(i, 0.0f, 1.0f);
  SEDCAPAC_WATANABE();
  const double phi = std::abs(0.7 - std::atan2(1.0, 0.0));
  const double fw = std::exp(5.5 * std::pow(0.6 * 8 / (2 * M_PI) / (2.5 * kD), -0.2) - 6.3);
  const double tw = 0.5 * 1025.0 * fw * 0.36;
  const double tau = std::hypot(3.0 + tw * std::cos(phi), tw * std::sin(phi));
  expect_rel(s.CtstarP(1, 1), kRhos * (tau - s.tau_cr(1)) * A / 5.0, 1e-5, "wave CtstarP");
  LOADRATE_VANRIJN_WAVE(sedconst, 5.0f, 1.0f, 0.6f, 8.0f, kD, kD, s.dstar(1), 1.0f, qb, qs);
  EXPECT_FLOAT_EQ(s.rsk(1, 1), qs / (qb + qs));
}

// Wu without waves: grain over total Manning coefficient r (not limited), tau_ck = 0.2943
// (rho_s - rho_w) d varsigma, the depth floor 3 hdry in the divisor, the cap 200, and a dry
// cell with rsk 0.
TEST_F(CapacityCells, WuCurrentOnly) {
  fricarr.cmann(2) = 0.005f;  // r = 2.5
  flow.h(3) = 0.01f;          // below 3 hdry = 0.15
  flow.h(4) = 0.15f;
  flow.h(5) = 0.3f;
  flow.iwet(6) = 0;
  fricarr.taub(7) = 5000.0f;
  SEDCAPAC_WU();
  const SED_STATE& s = sedstate;
  auto expected = [&](double taub, double r, double h, double U, double& rsk) {
    const double tck = 0.2943 * (2650 - 1025) * kD, Q = std::sqrt(kSg * kD * kD * kD);
    const double qb = 0.0053 * Q * std::pow(std::max(std::pow(r, 1.5) * taub / tck - 1, 0.0), 2.2);
    const double qs = 2.62e-5 * Q * std::pow(std::max(taub / tck - 1, 0.0) * U / s.wsfall(1), 1.74);
    rsk = qs / (qb + qs);
    return std::min(200.0, 2650 * (qb + qs) / (std::max(h, 0.15) * U));
  };
  const double r1 = std::pow(kD, 0.166667) / 20 / 0.025;
  double rsk;
  expect_rel(s.CtstarP(1, 1), expected(3, r1, 5, 1, rsk), 1e-4, "CtstarP");
  expect_rel(s.rsk(1, 1), rsk, 1e-4, "rsk");
  expect_rel(s.CtstarP(2, 1), expected(3, r1 * 5, 5, 1, rsk), 1e-4, "r above 1");
  EXPECT_GT(s.CtstarP(2, 1), s.CtstarP(1, 1));
  EXPECT_EQ(s.CtstarP(3, 1), s.CtstarP(4, 1));
  expect_rel(s.CtstarP(5, 1), s.CtstarP(4, 1) * 0.15 / 0.3, 1e-6, "depth");
  EXPECT_EQ(s.CtstarP(6, 1), 0.0f);
  EXPECT_EQ(s.rsk(6, 1), 0.0f);
  EXPECT_EQ(s.CtstarP(7, 1), 200.0f);
  // Still water: nothing moves, rsk 0.
  set_current(1, 0.0f, 0.0f);
  fricarr.taub(1) = 0.0f;
  SEDCAPAC_WU();
  EXPECT_EQ(s.CtstarP(1, 1), 0.0f);
  EXPECT_EQ(s.rsk(1, 1), 0.0f);
}

// Wu with waves. Uw = 0: A = 0.01, wc = 1, both half cycles carry the current alone at angle 0,
// so Phi_b = qc + qt with the skin stress 0.5 rho_w 2 r^1.5 cf U^2 (r limited to 1) and the
// suspended load on the current stress rho_w cf U^2. A dry cell gets 0 and 0. A bed load so large
// that its square overflows, of half cycles at opposite angles, is not a number: it becomes 0.
TEST_F(CapacityCells, WuWaves) {
  set_waves(0.0f, 8.0f, 1.0f, 0.0f);
  fricarr.cmann.fill(0.005f);  // r = 2.5 unlimited, 1 here
  flow.iwet(2) = 0;
  SEDCAPAC_WU();
  const SED_STATE& s = sedstate;
  const double tck = 0.2943 * (2650 - 1025) * kD, Q = std::sqrt(kSg * kD * kD * kD);
  const double tau = 0.5 * 1025 * 2 * 0.003 * 1.0;
  const double qb = Q * 0.0053 * std::pow(tau / tck - 1, 2.2);
  const double qs = 2.62e-5 * Q * std::pow((1025 * 0.003 / tck - 1) * 1.0 / s.wsfall(1), 1.74);
  expect_rel(s.CtstarP(1, 1), 2650 * (qb + qs) / 5.0, 1e-4, "CtstarP");
  expect_rel(s.rsk(1, 1), qs / (qb + qs), 1e-4, "rsk");
  EXPECT_EQ(s.CtstarP(2, 1), 0.0f);
  EXPECT_EQ(s.rsk(2, 1), 0.0f);

  // Waves across a weak current: the half-cycle velocities lean to either side of it, about a
  // right angle each; a vanishing critical stress makes qc^2 overflow.
  set_up(1);
  set_waves(0.0f, 8.0f, 1.5707964f, 1.0f);
  for (int i = 1; i <= grid.ncells; ++i) set_current(i, 0.01f, 0.0f);
  sedstate.varsigma(1, 1) = 1e-15f;
  SEDCAPAC_WU();
  EXPECT_EQ(s.CtstarP(1, 1), 200.0f);
  EXPECT_EQ(s.rsk(1, 1), 1.0f);  // suspended load only
  EXPECT_FALSE(std::isnan(s.CtstarP(1, 1)));
  // Without the overflow both loads are there.
  EXPECT_LT(s.rsk(2, 1), 1.0f);
  EXPECT_GT(s.rsk(2, 1), 0.0f);
}

// Wu with waves and a current at an angle: the crest and trough half cycles, the rippled total
// stress and the vector sum of the half-cycle rates, evaluated here in double from the published
// forms (h 5, U 0.5 along x, Uw 0.6, T 8, waves at 0.7 rad, d50 0.25 mm, d90 0.5 mm, cf 0.003,
// n 0.025, so r = 0.503 stays below its limit of 1).
TEST_F(CapacityCells, WuWaveValues) {
  set_waves(99.0f, 8.0f, 0.7f, 0.6f);
  for (int i = 1; i <= grid.ncells; ++i) set_current(i, 0.5f, 0.0f);
  sedstate.d90.fill(2.0f * kD);
  SEDCAPAC_WU();
  const double U = 0.5, Uw = 0.6, T = 8, phi = 0.7, d50 = kD, d90 = 2 * kD, cf = 0.003, rw = 1025, pi = M_PI;
  const double A = std::max(0.01, Uw * T / (2 * pi)), ks = 3 * d90;
  const double x = 2e-4 * A / d50;
  const double lam = A / (1 + 0.00187 * (A / d50) * (1 - std::exp(-std::pow(x, 1.5))));
  const double eta = 0.15 * lam * (1 - std::exp(-std::pow(5000 * d50 / A, 3.5)));
  const double r = std::min(std::pow(d50, 1.0 / 6) / 20 / 0.025, 1.0);
  const double wc = U * U / (U * U + 0.5 * Uw * Uw);
  const double uwc = std::sqrt(0.5 * Uw * Uw * (1 + std::sin(pi) / (6 * pi)));
  const double Uc = std::sqrt(uwc * uwc + U * U + 2 * U * uwc * std::cos(phi));
  const double Ut = std::sqrt(U * U + uwc * uwc + 2 * U * uwc * std::cos(pi - phi));
  // Angles of the two resultants to the current.
  const double ac = std::atan2(uwc * std::sin(phi), U + uwc * std::cos(phi));
  const double at = std::atan2(uwc * std::sin(pi - phi), U + uwc * std::cos(pi - phi));
  const double f = 0.5 * rw * (2 * std::pow(r, 1.5) * cf * wc + 0.237 * std::pow(A / ks, -0.52) * (1 - wc));
  const double tck = 0.2943 * (2650 - 1025) * kD, Q = std::sqrt(kSg * kD * kD * kD);
  const double qc = 0.0053 * 0.5 * std::pow(std::max(f * Uc * Uc / tck - 1, 0.0), 2.2);
  const double qt = 0.0053 * 0.5 * std::pow(std::max(f * Ut * Ut / tck - 1, 0.0), 2.2);
  const double qb = Q * std::sqrt(qc * qc + 2 * qc * qt * std::cos(ac + at) + qt * qt);
  const double tcur = rw * cf * U * U;
  const double tw = 0.05925 * rw * std::pow(A / (ks + 12 * eta * eta / lam), -0.52) * Uw * Uw;
  const double tcw = std::sqrt(tcur * tcur + 2 * tcur * tw * std::cos(phi) + tw * tw);
  const double qs = 2.62e-5 * Q * std::pow((tcw / tck - 1) * U / sedstate.wsfall(1), 1.74);
  ASSERT_GT(qc, 0.0);
  ASSERT_GT(qt, 0.0);
  expect_rel(sedstate.CtstarP(1, 1), 2650 * (qb + qs) / (5 * U), 2e-4, "CtstarP");
  expect_rel(sedstate.rsk(1, 1), qs / (qb + qs), 2e-4, "rsk");
}

// Below run mode 3 the wave arrays are never read (filled with NaN they change nothing); from
// run mode 3 on they are.
TEST_F(CapacityCells, WaveArraysOnlyWithWaves) {
  for (int f : {kSoulsby, kVanRijn, kWatanabe, kWu}) {
    SCOPED_TRACE(f);
    set_up(2);
    run_formula(f);
    const Array2<float> c = sedstate.CtstarP, r = sedstate.rsk;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    set_waves(nan, nan, nan, nan);
    run_control.runmode = RUN_FLOW_ONLY;
    run_formula(f);
    for (int i = 1; i <= grid.ncells; ++i)
      for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(sedstate.CtstarP(i, k), c(i, k));
        EXPECT_EQ(sedstate.rsk(i, k), r(i, k));
      }
    set_waves(0.5f, 8.0f, 0.3f, 0.5f);
    run_formula(f);
    EXPECT_NE(sedstate.CtstarP(1, 1), c(1, 1));
  }
}

// Every formula gives the same bits on 1, 2 and 4 threads, on a grid large enough to be split,
// with varied flow, waves, diameters and hiding factors.
TEST(CapacityThreads, SameBitsOnAnyThreads) {
  support::cart_cells(60, 60);
  const int nd = grid.ncellsD;
  hydro = HYDRO_PARAMS{};
  flow = FLOW_STATE{};
  fricarr = FRIC_ARRAYS{};
  wavefields = WAVE_FORCING_FIELDS{};
  SED_PARAMS& p = sedpar;
  p = SED_PARAMS{};
  p.nsed = 3;
  p.sub_gravity = (p.SEDIMENT_DENSITY / hydro.rhow - 1.0f) * 9.81f;
  p.dstar_factor = std::cbrt(p.sub_gravity) / std::pow(hydro.viscw, 0.6666667f);
  p.watanabe_factor = p.A_COEFFICIENT_WATANABE / hydro.rhow / 9.81f;
  sedconst = sed_constants(p, hydro);
  SED_STATE& s = sedstate;
  s = SED_STATE{};
  for (Array1<float>* a : {&s.diam, &s.wsfall, &s.dstar, &s.tau_cr}) a->resize(3);
  for (int k = 1; k <= 3; ++k) {
    s.diam(k) = 1.5e-4f * static_cast<float>(k * k);
    s.dstar(k) = p.dstar_factor * s.diam(k);
    s.wsfall(k) = FALLVEL_SOULSBY(hydro.viscw, s.diam(k), s.dstar(k), 0.0f);
    s.tau_cr(k) = CRITSHIELDS_SOULSBY(s.dstar(k)) * (kRhos - kRhow) * 9.81f * s.diam(k);
  }
  flow.iwet.resize(nd);
  for (Array1<float>* a : {&flow.h, &flow.uv, &flow.u, &flow.v, &fricarr.cfrict, &fricarr.cmann, &fricarr.taub,
                           &s.d50, &s.d90})
    a->resize(nd);
  for (Array2<float>* a : {&s.CtstarP, &s.rsk, &s.varsigma}) a->resize(nd, 3);
  WAVE_FORCING_FIELDS& w = wavefields;
  for (Array1<float>* a : {&w.Whgt, &w.Worb, &w.Wper, &w.waveangle, &w.Worbrep}) a->resize(nd);
  for (int i = 1; i <= nd; ++i) {
    const float x = static_cast<float>(i);
    flow.iwet(i) = i % 13 == 0 ? 0 : 1;
    flow.h(i) = 0.05f + 4.0f * (1.0f + std::sin(0.01f * x));
    flow.u(i) = 0.9f * std::cos(0.003f * x);
    flow.v(i) = 0.4f * std::sin(0.007f * x);
    flow.uv(i) = std::hypot(flow.u(i), flow.v(i));
    fricarr.cfrict(i) = 0.0025f + 0.001f * std::sin(x);
    fricarr.cmann(i) = 0.02f + 0.01f * std::cos(x);
    fricarr.taub(i) = kRhow * fricarr.cfrict(i) * flow.uv(i) * flow.uv(i);
    s.d50(i) = 3e-4f + 1e-4f * std::sin(0.02f * x);
    s.d90(i) = 2.0f * s.d50(i);
    for (int k = 1; k <= 3; ++k) s.varsigma(i, k) = 0.5f + 0.3f * static_cast<float>(k) * (1.0f + std::sin(x * k));
    w.Whgt(i) = 1.0f;
    w.Worb(i) = 0.6f + 0.5f * std::sin(0.004f * x);
    w.Worbrep(i) = 0.8f * w.Worb(i);
    w.Wper(i) = 6.0f + 3.0f * std::cos(0.005f * x);
    w.waveangle(i) = 3.0f * std::sin(0.001f * x);
  }
  const int saved = omp_get_max_threads();
  for (int mode : {RUN_FLOW_ONLY, RUN_STEERING})
    for (int f : {kSoulsby, kVanRijn, kWatanabe, kWu}) {
      SCOPED_TRACE(f * 10 + mode);
      run_control.runmode = mode;
      std::vector<Array2<float>> got;
      for (int threads : {1, 2, 4}) {
        omp_set_num_threads(threads);
        s.CtstarP.fill(-1.0f);
        s.rsk.fill(-1.0f);
        run_formula(f);
        got.push_back(s.CtstarP);
        got.push_back(s.rsk);
      }
      for (size_t j = 2; j < got.size(); ++j) {
        bool same = true;
        for (int i = 1; i <= grid.ncells && same; ++i)
          for (int k = 1; k <= 3; ++k)
            same = same && std::memcmp(&got[j](i, k), &got[j % 2](i, k), sizeof(float)) == 0;
        EXPECT_TRUE(same) << j;
      }
      bool moved = false;
      for (int i = 1; i <= grid.ncells; ++i) moved = moved || got[0](i, 1) > 0.0f;
      EXPECT_TRUE(moved);
    }
  omp_set_num_threads(saved);
}

// Through whole runs: with any formula but LUND-KAVO the step sets the mixing coefficient of every
// class of every active cell to the water column's eddy viscosity over the Schmidt number, here
// (still water 1 m deep, so no bed stress, no waves or wind) (0.01 sqrt(9.81 h) + 0.067 taub) h
// + 1e-4 over 0.5, the
// settings as the cards leave them with the quasi-3D mode off. A constant mixing coefficient
// takes the eddy part away (Schmidt number 1e25).
class CapacityRuns : public support::RunFixture {};

TEST_F(CapacityRuns, MixingCoefficientOfTheOtherFormulas) {
  struct Choice {
    const char* formula;
    int index;
  };
  for (const Choice& ch : {Choice{"VAN_RIJN", 2}, Choice{"WATANABE", 3}, Choice{"SOULSBY", 4}, Choice{"WU", 5}}) {
    const char* formula = ch.formula;
    SCOPED_TRACE(formula);
    for (bool constant : {false, true}) {
      const std::string c = write_cards(
          "mix.tavcards", std::string("TAV_VERSION 3.8\nHYDRO_TIMESTEP 60.0\nDURATION_RUN 0.0333334\n"
                                      "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2\nSCHMIDT_NUMBER 0.5\n"
                                      "EDDY_VISCOSITY_VERTICAL_CELERITY 0.01\nTRANSPORT_FORMULA ") +
                              formula + "\n" + (constant ? "SEDIMENT_CONSTANT_MIX_COEFF 0.02\n" : "") +
                              "END_PARAMETERS\n");
      ASSERT_EQ(run({c}), 0) << out();
      ASSERT_EQ(sedpar.TRANSPORT_FORMULA, ch.index);
      // The flow arrays are released at the end of the run; the two cells stay 1 m deep.
      ASSERT_GE(sedstate.sedmix.size1(), 2);
      for (int i = 1; i <= 2; ++i)
        for (int k = 1; k <= sedpar.nsed; ++k) {
          const double nut = 0.01 * std::sqrt(9.81) + 1e-4;
          if (constant)
            EXPECT_NEAR(sedstate.sedmix(i, k), nut / 1e25, 1e-30) << i;
          else
            EXPECT_NEAR(sedstate.sedmix(i, k), nut / 0.5, 1e-6 * nut) << i;
        }
    }
  }
}

}  // namespace
}  // namespace tav
