// The LUND-KAVO capacity: its kernels against the formulas worked out independently in double
// precision (0.25 mm quartz in sea water, fall velocity 0.03152 m/s, threshold 0.19 Pa), and the
// cell routine over a row of cells that each show one branch: dry, still, hidden, current only,
// waves, the wave-induced rate and where it is switched off.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <limits>
#include <vector>

#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"
#include "steering/steering.h"
#include "support/grids.h"

namespace tav {
namespace {

constexpr float kRhos = 2650.0f, kRhow = 1025.0f;
constexpr float kD = 0.25e-3f, kWs = 0.03152f, kDstar = 5.5846f, kTcr = 0.19f;

// Relative closeness, for values computed in double by the reference.
void expect_rel(float got, double want, double tol, const char* what) {
  EXPECT_NEAR(got, want, tol * std::abs(want)) << what;
}

// ---- Kernels ------------------------------------------------------------------------------------

// Current only (h 5, U 1) and waves at 0.7 rad to the current (h 2, U 0.5, Uw 0.6, T 8). The
// reference values are the double-precision evaluation of the same formulas; float logarithms,
// exponentials and cube roots keep them within 1e-4.
TEST(LundKavoKernels, StressesLoadsAgainstReference) {
  struct Case {
    float h, U, Uw, T, phi;
    double tc, tcwm, tcwx, tcs, tcwms, tcwxs, fc, fw, cR, eps, qs, qb;
  };
  for (const Case& c :
       {Case{5, 1, 0, 10, 0, 3.11872, 3.11872, 3.11872, 1.33871, 1.33871, 1.33871, 0.00608531, 0, 3.89862e-4,
             0.0466913, 5.57758e-4, 1.9229e-5},
        Case{2, 0.5f, 0.6f, 8, 0.7f, 1.01922, 3.11001, 5.34079, 0.368874, 1.2939, 2.27409, 0.00795492, 0.0245026,
             4.35747e-4, 0.00888327, 6.13523e-5, 1.26868e-5}}) {
    SCOPED_TRACE(c.h);
    LundKavoStress st;
    LUNDKAVO_BEDSTRESS(1, c.h, c.U, c.Uw, c.T, c.phi, kRhos, kRhow, kD, st);
    expect_rel(st.tau_c, c.tc, 1e-4, "tau_c");
    expect_rel(st.tau_cwm, c.tcwm, 1e-4, "tau_cwm");
    expect_rel(st.tau_cwmax, c.tcwx, 1e-4, "tau_cwmax");
    expect_rel(st.tau_c_s, c.tcs, 1e-4, "tau_c'");
    expect_rel(st.tau_cwm_s, c.tcwms, 1e-4, "tau_cwm'");
    expect_rel(st.tau_cwmax_s, c.tcwxs, 1e-4, "tau_cwmax'");
    expect_rel(st.fc, c.fc, 1e-4, "fc");
    expect_rel(st.fw, c.fw, 1e-4, "fw");
    float cR, eps, qs, qb;
    LUNDKAVO_SUSPLOAD(c.h, c.U, c.Uw, kRhos, kRhow, kD, kWs, kDstar, st.tau_c, st.tau_wmax, st.tau_cwm, st.tau_cwmax,
                      st.fc, st.fw, 0.0f, kTcr, cR, eps, qs);
    expect_rel(cR, c.cR, 2e-4, "cR");
    expect_rel(eps, c.eps, 2e-4, "eps");
    expect_rel(qs, c.qs, 2e-4, "qs");
    LUNDKAVO_BEDLOAD(kRhos, kRhow, st.tau_c_s, st.tau_cwm_s, st.tau_cwmax_s, kTcr, qb);
    expect_rel(qb, c.qb, 2e-4, "qb");
  }
}

// Wave ripples: eta = 0.22 A and lambda = 1.25 A up to a mobility of 10 (kr = 7.5 eta^2 / lambda
// = 0.2904 A), the decaying forms above (nearly continuous at 10), none from 250 on. Without a
// current the maximum stress with ripples equals the skin one exactly when there are no ripples.
TEST(LundKavoKernels, WaveRipplesAndFrictionBounds) {
  EXPECT_NEAR(lundkavo_wave_ripple_roughness(10.0f, 1.0f), 0.2904f, 1e-6f);
  EXPECT_NEAR(lundkavo_wave_ripple_roughness(3.0f, 2.0f), 0.5808f, 1e-6f);
  EXPECT_NEAR(lundkavo_wave_ripple_roughness(10.001f, 1.0f), 0.2904f, 0.01f);  // 0.2984: within 3%
  EXPECT_GT(lundkavo_wave_ripple_roughness(249.0f, 1.0f), 0.0f);
  EXPECT_EQ(lundkavo_wave_ripple_roughness(250.0f, 1.0f), 0.0f);
  EXPECT_EQ(lundkavo_wave_ripple_roughness(1000.0f, 1.0f), 0.0f);

  const float sg = (kRhos / kRhow - 1.0f) * 9.81f;
  LundKavoStress st;
  // psi = Uw^2 / (sg d): 2^2 / (sg 1e-4) = 2572, beyond the ripples.
  LUNDKAVO_BEDSTRESS(1, 5.0f, 0.0f, 2.0f, 8.0f, 0.0f, kRhos, kRhow, 1e-4f, st);
  ASSERT_GE(4.0f / (sg * 1e-4f), 250.0f);
  EXPECT_EQ(st.tau_cwmax, st.tau_cwmax_s);
  // psi = 0.04 / (sg 5e-4) = 5.1: rippled, rougher than the skin.
  LUNDKAVO_BEDSTRESS(1, 5.0f, 0.0f, 0.2f, 8.0f, 0.0f, kRhos, kRhow, 5e-4f, st);
  EXPECT_GT(st.tau_cwmax, 1.05f * st.tau_cwmax_s);
  // Ripple switch other than 1: no ripples.
  LUNDKAVO_BEDSTRESS(0, 5.0f, 0.0f, 0.2f, 8.0f, 0.0f, kRhos, kRhow, 5e-4f, st);
  EXPECT_EQ(st.tau_cwmax, st.tau_cwmax_s);

  // The friction factors never exceed 0.3, however rough the bed for the depth or the excursion.
  for (float h : {0.001f, 0.01f, 0.1f, 1.0f, 20.0f})
    for (float U : {0.0f, 0.01f, 0.5f, 3.0f})
      for (float Uw : {0.0f, 0.05f, 1.0f, 4.0f})
        for (float T : {1.0f, 10.0f})
          for (float d : {1e-4f, 1e-3f, 0.05f}) {
            LUNDKAVO_BEDSTRESS(1, h, U, Uw, T, 1.0f, kRhos, kRhow, d, st);
            EXPECT_LE(st.fc, 0.3f) << h << " " << U << " " << d;
            EXPECT_LE(st.fw, 0.3f) << Uw << " " << T << " " << d;
            EXPECT_GE(st.fc, 0.0f);
            EXPECT_GE(st.fw, 0.0f);
          }
}

// A fifth of the threshold: no bed load at it, some just above; the reference concentration
// likewise with the Shields numbers.
TEST(LundKavoKernels, ThresholdsOfMotion) {
  float qb;
  LUNDKAVO_BEDLOAD(kRhos, kRhow, 0.01f, 0.03f, 0.2f * kTcr, kTcr, qb);
  EXPECT_EQ(qb, 0.0f);
  LUNDKAVO_BEDLOAD(kRhos, kRhow, 0.01f, 0.03f, 0.21f * kTcr, kTcr, qb);
  EXPECT_GT(qb, 0.0f);
  float cR, eps, qs;
  LUNDKAVO_SUSPLOAD(2.0f, 0.1f, 0.0f, kRhos, kRhow, kD, kWs, kDstar, 0.03f, 0.0f, 0.03f, 0.2f * kTcr, 0.006f, 0.0f,
                    0.0f, kTcr, cR, eps, qs);
  EXPECT_EQ(cR, 0.0f);
  EXPECT_EQ(qs, 0.0f);
  EXPECT_GT(eps, 1e-6f);  // the water still mixes
  LUNDKAVO_SUSPLOAD(2.0f, 0.1f, 0.0f, kRhos, kRhow, kD, kWs, kDstar, 0.03f, 0.0f, 0.03f, 0.21f * kTcr, 0.006f, 0.0f,
                    0.0f, kTcr, cR, eps, qs);
  EXPECT_GT(cR, 0.0f);
  EXPECT_GT(qs, 0.0f);
}

// Undertow against the reference (trough depth h - Hrms/2, breaking adds 0.0896 c 0.78 h Qb / t),
// the asymmetry in both Ursell ranges, and the cut below an undertow of 1e-4 m/s that keeps the
// asymmetry. The flux form with no roller flux is the undertow of a breaking fraction 0 with the
// height taken as it stands.
TEST(LundKavoKernels, UndertowAndAsymmetry) {
  struct Case {
    float h, H, eps;
    double qus, qrs, qub;
  };
  for (const Case& c : {Case{2, 1, 0.00888327f, 1.87137e-5, 4.08609e-7, 6.44583e-6},
                        Case{3, 2, 0.02f, 6.42815e-5, 7.85172e-6, 1.00775e-5}}) {
    float qus, qrs, qub;
    LUNDKAVO_UNDERTOW(c.h, c.H, 8.0f, 35.0f, 0.3f, kRhos, kRhow, kD, kWs, 0.00795492f, kTcr, 1.2939f, 2.27409f,
                      4.35747e-4f, c.eps, qus, qrs, qub);
    expect_rel(qus, c.qus, 2e-4, "qus");
    expect_rel(qrs, c.qrs, 2e-4, "qrs");
    expect_rel(qub, c.qub, 2e-4, "qub");
  }
  // h 0.3: Ursell number 4930, so the asymmetry 0.21 in place of 0.228455 at h 2, and the factor
  // 1 - 0.4 Hrms / h is 0.057 in place of 0.859; nothing else depends on h.
  const double shallow = 7.25969e-6 / 0.228455 * 0.21 * (1 - 0.4 * 0.70710677 / 0.3) / (1 - 0.4 * 0.70710677 / 2);
  struct Asym {
    float h;
    double qa;
  };
  for (const Asym& a : {Asym{2, 7.25969e-6}, Asym{5, 4.117e-6}, Asym{0.3f, shallow}}) {
    float qa;
    LUNDKAVO_ASYMLOAD(a.h, 0.70710677f, 8.0f, 0.5f, kRhos, kRhow, kD, 0.0245026f, kTcr, 1.2939f, 2.27409f, qa);
    expect_rel(qa, a.qa, 2e-4, "qa");
  }

  // A small wave in deep water without breaking: 0.596448 Hrms^2 / c / t = 7e-6 m/s.
  float qus = 1, qrs = 1, qub = 1, qa = 0;
  LUNDKAVO_UNDERTOW(5.0f, 0.11f, 10.0f, 1000.0f, 0.0f, kRhos, kRhow, kD, kWs, 0.006f, kTcr, 1.3f, 2.3f, 4e-4f, 0.01f,
                    qus, qrs, qub);
  EXPECT_EQ(qus, 0.0f);
  EXPECT_EQ(qrs, 0.0f);
  EXPECT_EQ(qub, 0.0f);
  LUNDKAVO_ASYMLOAD(5.0f, 0.11f / 1.4142135f, 10.0f, 0.05f, kRhos, kRhow, kD, 0.02f, kTcr, 1.3f, 2.3f, qa);
  EXPECT_GT(qa, 0.0f);

  float f1, f2, f3, u1, u2, u3;
  const float Hr = 1.0f;
  LUNDKAVO_UNDERTOW_FLUX(2.0f, Hr, 8.0f, 35.0f, 0.0f, kRhos, kRhow, kD, kWs, 0.008f, kTcr, 1.3f, 2.3f, 4e-4f, 0.01f, f1,
                         f2, f3);
  LUNDKAVO_UNDERTOW(2.0f, Hr * 1.4142135f, 8.0f, 35.0f, 0.0f, kRhos, kRhow, kD, kWs, 0.008f, kTcr, 1.3f, 2.3f, 4e-4f,
                    0.01f, u1, u2, u3);
  EXPECT_NEAR(f1, u1, 1e-5f * u1);
  EXPECT_NEAR(f2, u2, 1e-5f * u2);
  EXPECT_NEAR(f3, u3, 1e-5f * u3);
  // A roller flux q adds 1.12 q / t to the undertow (t = 1.5 m), and every rate grows with it.
  const float Uu0 = 0.596448f * Hr * Hr / (35.0f / 8.0f) / 1.5f;
  LUNDKAVO_UNDERTOW_FLUX(2.0f, Hr, 8.0f, 35.0f, 0.1f, kRhos, kRhow, kD, kWs, 0.008f, kTcr, 1.3f, 2.3f, 4e-4f, 0.01f, u1,
                         u2, u3);
  EXPECT_NEAR(u3 / f3, (Uu0 + 1.12f * 0.1f / 1.5f) / Uu0, 1e-5f);
  EXPECT_NEAR(u1 / f1, u3 / f3, 1e-5f);
}

// The explicit breaking fraction: 0 below x = 0.13, 1 from x = 1, and the fit meets both within
// 2e-4 (1.96e-4 at 0.13, 1.99e-4 at 1).
TEST(LundKavoKernels, BreakFractionPolynomial) {
  auto Q = [](float x) {
    float q;
    BREAK_FRACTION_POLY(1.0f, std::sqrt(x), 1.0f, q);
    return q;
  };
  EXPECT_EQ(Q(0.0f), 0.0f);
  EXPECT_EQ(Q(0.129f), 0.0f);
  EXPECT_EQ(Q(1.0f), 1.0f);
  EXPECT_EQ(Q(4.0f), 1.0f);
  EXPECT_NEAR(Q(0.1301f), 0.0f, 2e-4f);
  EXPECT_NEAR(Q(0.9999f), 1.0f, 2e-4f);
  EXPECT_NEAR(Q(0.5f), 0.028625855 - 0.40087873 * 0.5 + 1.2953117 * 0.25 + 0.9925638881 * 0.125 -
                           1.420121016 * 0.0625 + 0.5046975858 * 0.03125,
              1e-6);
  // x = (b / (c a))^2.
  float q;
  BREAK_FRACTION_POLY(2.0f, 1.0f, 1.0f, q);
  EXPECT_EQ(q, Q(0.25f));
  // The fit dips a little after 0.13 (9.6e-5 at 0.14) but stays a fraction.
  for (float x = 0.13f; x < 1.0f; x += 0.01f) {
    EXPECT_GE(Q(x), -2e-4f) << x;
    EXPECT_LE(Q(x), 1.0f + 2e-4f) << x;
  }
}

// ---- The cell routine ---------------------------------------------------------------------------

// A row of cells, two classes (0.25 mm and 0.5 mm), capacity arrays sized as the set-up sizes
// them, current only unless a test sets waves.
class LundKavoCells : public ::testing::Test {
 protected:
  static constexpr int kCells = 8;
  void SetUp() override {
    support::cart_cells(kCells, 1);
    const int nd = grid.ncellsD;
    hydro = HYDRO_PARAMS{};
    flow = FLOW_STATE{};
    run_control = RUN_CONTROL{};
    run_control.runmode = RUN_FLOW_ONLY;
    wavefields = WAVE_FORCING_FIELDS{};
    sedpar = SED_PARAMS{};
    sedstate = SED_STATE{};
    FLOW_STATE& f = flow;
    f.iwet.resize(nd);
    f.iwet.fill(1);
    for (Array1<float>* a : {&f.h, &f.uv, &f.u, &f.v}) a->resize(nd);
    f.h.fill(5.0f);
    for (int i = 1; i <= nd; ++i) set_current(i, 1.0f, 0.0f);
    SED_PARAMS& p = sedpar;
    p.nsed = 2;
    SED_STATE& s = sedstate;
    s.diam.resize(2);
    s.wsfall.resize(2);
    s.dstar.resize(2);
    s.tau_cr.resize(2);
    s.diam(1) = kD;
    s.wsfall(1) = kWs;
    s.dstar(1) = kDstar;
    s.tau_cr(1) = kTcr;
    s.diam(2) = 0.5e-3f;
    s.wsfall(2) = 0.0691f;
    s.dstar(2) = 11.169f;
    s.tau_cr(2) = 0.27f;
    s.d50.resize(nd);
    s.d50.fill(kD);
    for (Array2<float>* a : {&s.CtstarP, &s.rsk, &s.sedmix, &s.capaux}) {
      a->resize(nd, 2);
      a->fill(7.0f);  // what an earlier step left
    }
  }
  static void set_current(int i, float u, float v) {
    flow.u(i) = u;
    flow.v(i) = v;
    flow.uv(i) = std::sqrt(u * u + v * v);
  }
  // Wave fields of a steered run, every cell the same unless changed: Uw 0.6, T 8, 0.7 rad.
  static void set_waves(float fill_value = 0.0f) {
    run_control.runmode = RUN_STEERING;
    WAVE_FORCING_FIELDS& w = wavefields;
    const int nd = grid.ncellsD;
    for (Array1<float>* a :
         {&w.Worb, &w.Wper, &w.waveangle, &w.wavediss, &w.Whgt, &w.Whgt_next, &w.Wlen, &w.Worbrep}) {
      a->resize(nd);
      a->fill(fill_value);
    }
    if (fill_value != 0.0f) return;
    w.Worb.fill(0.6f);
    w.Wper.fill(8.0f);
    w.waveangle.fill(0.7f);
    w.Whgt.fill(1.0f);
    w.Whgt_next.fill(1.0f);
    w.Wlen.fill(35.0f);
    w.Worbrep.fill(0.5f);
  }
  static void wave_induced_on() {
    SED_PARAMS& p = sedpar;
    p.WAVE_INDUCED_SED_TRANS = true;
    p.wscale_bed_on = 1.0f;
    p.wscale_susp_on = 1.0f;
    p.wscale_susp_off = 1.0f;
    p.wscale_bed_off = 1.0f;
    sedstate.Qwsrate.resize(grid.ncellsD, 2);
    sedstate.Qwsrate.fill(5.0f);  // an earlier step's rate
  }
};

// Current only, one cell per branch: 1 the reference (h 5, U 1), 2 dry, 3 still water, 4 the
// reference hidden by a factor 2 (both rates halved, so exactly half the capacity).
TEST_F(LundKavoCells, CurrentOnlyBranches) {
  flow.iwet(2) = 0;
  set_current(3, 0.0f, 0.0f);
  flow.h(3) = 2.0f;
  sedstate.varsigma.resize(grid.ncellsD, 2);
  sedstate.varsigma.fill(1.0f);
  sedstate.varsigma(4, 1) = sedstate.varsigma(4, 2) = 2.0f;
  SEDCAPAC_LUNDKAVO();
  const SED_STATE& s = sedstate;
  expect_rel(s.CtstarP(1, 1), 2650.0 * (5.57758e-4 + 1.9229e-5) / 5.0, 2e-4, "CtstarP");
  expect_rel(s.rsk(1, 1), 5.57758e-4 / (5.57758e-4 + 1.9229e-5), 1e-5, "rsk");
  expect_rel(s.sedmix(1, 1), 0.0466913, 2e-4, "epsk");
  expect_rel(s.capaux(1, 1), 3.89862e-4, 2e-4, "Crefk");
  EXPECT_LT(s.CtstarP(1, 2), s.CtstarP(1, 1));  // coarser sand, less capacity
  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(s.CtstarP(2, k), 0.0f);
    EXPECT_EQ(s.rsk(2, k), 1.0f);
    EXPECT_EQ(s.sedmix(2, k), 7.0f);
    EXPECT_EQ(s.capaux(2, k), 7.0f);
    EXPECT_EQ(s.CtstarP(3, k), 0.0f);
    EXPECT_EQ(s.rsk(3, k), 1.0f);
    EXPECT_EQ(s.sedmix(3, k), 1e-6f);
    EXPECT_EQ(s.capaux(3, k), 0.0f);
    EXPECT_EQ(s.CtstarP(4, k), 0.5f * s.CtstarP(1, k));
    EXPECT_EQ(s.rsk(4, k), s.rsk(1, k));
    EXPECT_EQ(s.sedmix(4, k), s.sedmix(1, k));
  }
  // Dummy cells are not active: untouched.
  for (int i = grid.ncells + 1; i <= grid.ncellsD; ++i) EXPECT_EQ(s.CtstarP(i, 1), 7.0f);
  // Without a hiding array the factor is 1.
  const Array2<float> with_factors = s.CtstarP;
  sedstate.varsigma = Array2<float>{};
  SEDCAPAC_LUNDKAVO();
  EXPECT_EQ(sedstate.CtstarP(1, 1), with_factors(1, 1));
  EXPECT_EQ(sedstate.CtstarP(4, 1), 2.0f * with_factors(4, 1));
}

// Below run mode 3 the wave arrays are never read: filled with NaN they change nothing, and the
// wave-induced rate is 0 everywhere.
TEST_F(LundKavoCells, CurrentOnlyNeverReadsWaves) {
  wave_induced_on();
  SEDCAPAC_LUNDKAVO();
  const SED_STATE without = sedstate;
  set_waves(std::numeric_limits<float>::quiet_NaN());
  run_control.runmode = RUN_FLOW_ONLY;
  sedstate.Qwsrate.fill(5.0f);
  SEDCAPAC_LUNDKAVO();
  for (int i = 1; i <= grid.ncells; ++i)
    for (int k = 1; k <= 2; ++k) {
      EXPECT_EQ(sedstate.CtstarP(i, k), without.CtstarP(i, k));
      EXPECT_EQ(sedstate.rsk(i, k), without.rsk(i, k));
      EXPECT_EQ(sedstate.sedmix(i, k), without.sedmix(i, k));
      EXPECT_EQ(sedstate.capaux(i, k), without.capaux(i, k));
      EXPECT_EQ(sedstate.Qwsrate(i, k), 0.0f);
    }
}

// Waves (h 2, U 0.5 along x, Uw 0.6 at 0.7 rad): the reference values of the kernel test, and the
// same capacity whichever way the angle wraps (only |cos phi| counts).
TEST_F(LundKavoCells, WaveBranch) {
  set_waves();
  flow.h.fill(2.0f);
  for (int i = 1; i <= grid.ncells; ++i) set_current(i, 0.5f, 0.0f);
  wavefields.waveangle(2) = 0.7f + 2.0f * 3.1415927f;
  wavefields.waveangle(3) = -0.7f;
  SEDCAPAC_LUNDKAVO();
  const SED_STATE& s = sedstate;
  expect_rel(s.CtstarP(1, 1), 2650.0 * (6.13523e-5 + 1.26868e-5) / 1.0, 2e-4, "CtstarP");
  expect_rel(s.rsk(1, 1), 6.13523e-5 / (6.13523e-5 + 1.26868e-5), 1e-4, "rsk");
  expect_rel(s.sedmix(1, 1), 0.00888327, 2e-4, "epsk");
  expect_rel(s.capaux(1, 1), 4.35747e-4, 2e-4, "Crefk");
  EXPECT_NEAR(s.CtstarP(2, 1), s.CtstarP(1, 1), 1e-5f * s.CtstarP(1, 1));
  EXPECT_EQ(s.CtstarP(3, 1), s.CtstarP(1, 1));
}

// The wave-induced rate (all scale factors 1): cell 1 (h 2, H 1) composes the kernels with the
// shallow-water taper e = 0.5 (h = 2 Hl); cells 2 and 3 are at the depth and height limits 3 hdry
// and 2 hdry, cell 4 dry, cell 5 a small deep-water wave whose undertow is below 1e-4 m/s (only
// the asymmetry term is left). Every cell started with an earlier rate of 5.
TEST_F(LundKavoCells, WaveInducedRate) {
  set_waves();
  wave_induced_on();
  flow.h.fill(2.0f);
  for (int i = 1; i <= grid.ncells; ++i) set_current(i, 0.5f, 0.0f);
  flow.h(2) = 0.15f;
  wavefields.Whgt(3) = 0.1f;
  flow.iwet(4) = 0;
  flow.h(5) = 5.0f;
  wavefields.Whgt(5) = wavefields.Whgt_next(5) = 0.11f;
  wavefields.Wlen(5) = 1000.0f;
  wavefields.Wper(5) = 10.0f;
  wavefields.Worb(5) = 0.05f;
  SEDCAPAC_LUNDKAVO();
  const SED_STATE& s = sedstate;

  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    // Cell 1 from the kernels.
    LundKavoStress st;
    LUNDKAVO_BEDSTRESS(1, 2.0f, 0.5f, 0.6f, 8.0f, 0.7f, kRhos, kRhow, kD, st);
    const float Hrms = 1.0f / 1.4142135f;
    float Qb;
    WAVE_BREAK_FRACTION(2.0f, Hrms, 35.0f, 0.78f, Qb);
    float qus, qrs, qub, qa;
    LUNDKAVO_UNDERTOW(2.0f, 1.0f, 8.0f, 35.0f, Qb, kRhos, kRhow, s.diam(k), s.wsfall(k), st.fc, s.tau_cr(k),
                      st.tau_cwm_s, st.tau_cwmax_s, s.capaux(1, k), s.sedmix(1, k), qus, qrs, qub);
    LUNDKAVO_ASYMLOAD(2.0f, Hrms, 8.0f, 0.5f, kRhos, kRhow, s.diam(k), st.fw, s.tau_cr(k), st.tau_cwm_s,
                      st.tau_cwmax_s, qa);
    ASSERT_GT(qus, 0.0f);
    EXPECT_NEAR(s.Qwsrate(1, k), kRhos * (qa + 0.5f * (qrs - qus - qub)), 1e-6f * std::abs(s.Qwsrate(1, k)));
    EXPECT_EQ(s.Qwsrate(2, k), 0.0f);
    EXPECT_EQ(s.Qwsrate(3, k), 0.0f);
    EXPECT_EQ(s.Qwsrate(4, k), 0.0f);
    // Cell 5: the asymmetry alone, onshore.
    LUNDKAVO_BEDSTRESS(1, 5.0f, 0.5f, 0.05f, 10.0f, 0.7f, kRhos, kRhow, kD, st);
    LUNDKAVO_ASYMLOAD(5.0f, 0.11f / 1.4142135f, 10.0f, 0.5f, kRhos, kRhow, s.diam(k), st.fw, s.tau_cr(k),
                      st.tau_cwm_s, st.tau_cwmax_s, qa);
    EXPECT_GT(qa, 0.0f);
    EXPECT_EQ(s.Qwsrate(5, k), kRhos * qa);
  }
  // Waves taller than the depth: full taper (e = 1); three times the depth and more: none, so
  // only the asymmetry term is left.
  const float before = s.Qwsrate(1, 1);
  wavefields.Whgt_next(1) = 0.5f;  // h = 4 Hl
  SEDCAPAC_LUNDKAVO();
  float qa;
  LundKavoStress st;
  LUNDKAVO_BEDSTRESS(1, 2.0f, 0.5f, 0.6f, 8.0f, 0.7f, kRhos, kRhow, kD, st);
  LUNDKAVO_ASYMLOAD(2.0f, 1.0f / 1.4142135f, 8.0f, 0.5f, kRhos, kRhow, kD, st.fw, kTcr, st.tau_cwm_s, st.tau_cwmax_s,
                    qa);
  EXPECT_EQ(sedstate.Qwsrate(1, 1), kRhos * qa);
  EXPECT_NE(before, kRhos * qa);
}

// Every cell its own iterations: 1, 2 and 4 threads give the same bits, with waves and the
// wave-induced rate, on a grid large enough to be divided.
TEST(LundKavoThreads, SameBitsAtAnyThreadCount) {
  support::cart_cells(40, 30);
  const int nd = grid.ncellsD;
  hydro = HYDRO_PARAMS{};
  flow = FLOW_STATE{};
  run_control = RUN_CONTROL{};
  run_control.runmode = RUN_STEERING;
  sedpar = SED_PARAMS{};
  sedstate = SED_STATE{};
  wavefields = WAVE_FORCING_FIELDS{};
  FLOW_STATE& f = flow;
  f.iwet.resize(nd);
  for (Array1<float>* a : {&f.h, &f.uv, &f.u, &f.v}) a->resize(nd);
  WAVE_FORCING_FIELDS& w = wavefields;
  for (Array1<float>* a : {&w.Worb, &w.Wper, &w.waveangle, &w.wavediss, &w.Whgt, &w.Whgt_next, &w.Wlen, &w.Worbrep})
    a->resize(nd);
  for (int i = 1; i <= nd; ++i) {
    const float x = static_cast<float>(i);
    f.iwet(i) = i % 17 == 0 ? 0 : 1;
    f.h(i) = 0.1f + 0.005f * x;
    f.u(i) = 0.8f * std::sin(0.01f * x);
    f.v(i) = 0.5f * std::cos(0.013f * x);
    f.uv(i) = std::sqrt(f.u(i) * f.u(i) + f.v(i) * f.v(i));
    w.Worb(i) = 0.3f + 0.2f * std::sin(0.02f * x);
    w.Wper(i) = 6.0f + 2.0f * std::cos(0.03f * x);
    w.waveangle(i) = 0.001f * x;
    w.wavediss(i) = 10.0f * std::sin(0.005f * x) + 10.0f;
    w.Whgt(i) = 0.05f + 0.001f * x;
    w.Whgt_next(i) = w.Whgt(i) * 1.1f;
    w.Wlen(i) = 20.0f + 0.02f * x;
    w.Worbrep(i) = 0.9f * w.Worb(i);
  }
  SED_PARAMS& p = sedpar;
  p.nsed = 2;
  p.WAVE_INDUCED_SED_TRANS = true;
  p.wscale_bed_on = p.wscale_susp_on = p.wscale_susp_off = p.wscale_bed_off = 1.0f;
  SED_STATE& s = sedstate;
  for (Array1<float>* a : {&s.diam, &s.wsfall, &s.dstar, &s.tau_cr}) a->resize(2);
  s.diam(1) = kD;
  s.wsfall(1) = kWs;
  s.dstar(1) = kDstar;
  s.tau_cr(1) = kTcr;
  s.diam(2) = 0.5e-3f;
  s.wsfall(2) = 0.0691f;
  s.dstar(2) = 11.169f;
  s.tau_cr(2) = 0.27f;
  s.d50.resize(nd);
  s.d50.fill(0.3e-3f);
  for (Array2<float>* a : {&s.CtstarP, &s.rsk, &s.sedmix, &s.capaux, &s.Qwsrate}) a->resize(nd, 2);
  const int saved = omp_get_max_threads();
  std::vector<SED_STATE> runs;
  for (int t : {1, 2, 4}) {
    omp_set_num_threads(t);
    SEDCAPAC_LUNDKAVO();
    runs.push_back(sedstate);
  }
  omp_set_num_threads(saved);
  bool some_rate = false;
  for (int i = 1; i <= grid.ncells; ++i)
    for (int k = 1; k <= 2; ++k) some_rate = some_rate || runs[0].Qwsrate(i, k) != 0.0f;
  EXPECT_TRUE(some_rate);
  for (size_t r = 1; r < runs.size(); ++r) {
    EXPECT_EQ(runs[r].CtstarP, runs[0].CtstarP);
    EXPECT_EQ(runs[r].rsk, runs[0].rsk);
    EXPECT_EQ(runs[r].sedmix, runs[0].sedmix);
    EXPECT_EQ(runs[r].capaux, runs[0].capaux);
    EXPECT_EQ(runs[r].Qwsrate, runs[0].Qwsrate);
  }
}

}  // namespace
}  // namespace tav
