// The quasi-3D evaluation on single cells: the cell set-up (current less the mass flux, bed stress
// vector and bottom streaming, surf-zone test), the surface stress, the family a cell takes, and
// the services built on them (coefficients, surface current for the waves, profiles for output).
// The expected values are formed in double from the cell's inputs; the profile routines
// themselves are tested on their own.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "hydro/vegetation.h"
#include "met/wind_data.h"
#include "numerics/advection.h"
#include "numerics/der_lib.h"
#include "numerics/intp_lib.h"
#include "processes/processes.h"
#include "processes/q3d_internal.h"
#include "run/model_main.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"
#include "support/grids.h"
#include "support/run_fixture.h"

namespace tav {
namespace {

constexpr double kRho = 1025.0;

// |a - b| within rel of the larger magnitude (and an absolute floor for values near 0).
void expect_close(double got, double want, double rel, const std::string& what) {
  EXPECT_NEAR(got, want, rel * std::max({std::fabs(want), std::fabs(got), 1e-6})) << what;
}

class Q3dEval : public ::testing::Test {
 protected:
  void SetUp() override {
    support::make_uniform_cart(3, 1, 10.0f);
    const int nd = grid.ncellsD;
    hydro = HYDRO_PARAMS{};
    flow = FLOW_STATE{};
    fric = FRIC_PARAMS{};
    fricarr = FRIC_ARRAYS{};
    wind = WIND_DATA{};
    roller = ROLLER_DATA{};
    wavefields = WAVE_FORCING_FIELDS{};
    run_control = RUN_CONTROL{};
    run_control.runmode = RUN_FLOW_ONLY;
    for (Array1<float>* a : {&flow.h, &flow.u, &flow.v, &flow.us, &flow.vs, &flow.uv, &flow.dux, &flow.duy,
                             &flow.dvx, &flow.dvy, &flow.fc, &fricarr.taub, &fricarr.cfrict, &fricarr.uelwc})
      a->resize(nd);
    flow.iwet.resize(nd);
    flow.iwet.fill(1);
    for (int i = 1; i <= nd; ++i) {
      const float s = static_cast<float>(i);
      flow.h(i) = 1.5f + 0.25f * s;
      flow.u(i) = 0.6f - 0.05f * s;
      flow.v(i) = -0.3f + 0.02f * s;
      flow.us(i) = 0.04f;
      flow.vs(i) = -0.01f;
      flow.uv(i) = std::hypot(flow.u(i), flow.v(i));
      flow.dux(i) = 0.002f;
      flow.duy(i) = -0.001f;
      flow.dvx(i) = 0.003f * s;
      flow.dvy(i) = 0.0005f;
      flow.fc(i) = 1.0e-4f;
      fricarr.taub(i) = 0.8f + 0.1f * s;
      fricarr.cfrict(i) = 0.003f;
      fricarr.uelwc(i) = 0.75f;
    }
    q3d = Q3D_DATA{};
    q3d.q3d_on = true;
    Q3D_ALLOC();
  }
  void TearDown() override {
    omp_set_num_threads(threads_);
    reset_modules();
  }

  // Waves on every cell with the given breaking dissipation.
  static void waves(float diss) {
    run_control.runmode = RUN_STEERING;
    WAVE_FORCING_FIELDS& w = wavefields;
    for (Array1<float>* a : {&w.Whgt, &w.Wper, &w.Wlen, &w.Worbrep, &w.wunitx, &w.wunity, &w.wavediss, &w.Er2_cell})
      a->resize(grid.ncellsD);
    w.Whgt.fill(1.1f);
    w.Wper.fill(8.0f);
    w.Wlen.fill(55.0f);
    w.Worbrep.fill(1.0f);
    w.wunitx.fill(0.8f);
    w.wunity.fill(-0.6f);
    w.wavediss.fill(diss);
    w.Er2_cell.fill(25.0f);
    roller.roller_diss = 0.15f;
    roller.roller_eff = 0.6f;
  }
  // Every kind of wind input at once; the switches choose.
  static void wind_inputs() {
    WIND_DATA& w = wind;
    for (Array1<float>* a : {&w.uwind, &w.vwind, &w.tauwindx, &w.tauwindy, &w.windcoef}) a->resize(grid.ncellsD);
    for (int i = 1; i <= grid.ncellsD; ++i) {
      w.uwind(i) = 7.0f + static_cast<float>(i);
      w.vwind(i) = -4.0f;
      w.tauwindx(i) = 0.05f * static_cast<float>(i);
      w.tauwindy(i) = 0.03f;
      w.windcoef(i) = 0.02f * static_cast<float>(i);
    }
    w.uwindc = -6.0f;
    w.vwindc = 9.0f;
    w.tauwindcx = 0.07f;
    w.tauwindcy = -0.04f;
  }
  static Q3dProfileScalars points(int i, std::vector<double>& u, std::vector<double>& v,
                                  const std::vector<float>& sig = {0.05f, 0.3f, 0.5f, 0.8f, 0.95f}) {
    const int n = static_cast<int>(sig.size());
    Array1<float> s(n), pu(n), pv(n);
    for (int j = 1; j <= n; ++j) {
      s(j) = sig[static_cast<size_t>(j - 1)];
      pu(j) = pv(j) = 99.0f;  // what an earlier cell would have left
    }
    Q3dProfileScalars out;
    out.kind = -1;
    out.nut = 99.0f;
    Q3D_PROFILE_POINTS(i, n, s, out, pu, pv);
    u.assign(pu.data(), pu.data() + n);
    v.assign(pv.data(), pv.data() + n);
    return out;
  }
  static int kind(int i) {
    std::vector<double> u, v;
    return points(i, u, v).kind;
  }

  // The cell's inputs in double: (du, dv) and the bed stress vector along it.
  struct Inputs {
    double h, du, dv, taub, tbx, tby;
  };
  static Inputs inputs(int i) {
    Inputs c;
    c.h = flow.h(i);
    c.du = static_cast<double>(flow.u(i)) - flow.us(i);
    c.dv = static_cast<double>(flow.v(i)) - flow.vs(i);
    c.taub = fricarr.taub(i);
    const double d = std::hypot(c.du, c.dv);
    c.tbx = c.taub * c.du / d;
    c.tby = c.taub * c.dv / d;
    return c;
  }
  // Breaking stress along the waves: (H / (2 sqrt 2 h)) eff (er g beta Eroll + (1 - er) Wdiss) / sqrt(g h).
  static double breaking(int i) {
    const WAVE_FORCING_FIELDS& w = wavefields;
    const double h = flow.h(i), er = roller.roller_eff;
    return (w.Whgt(i) * 0.5 / std::sqrt(2.0) / h) * q3d.visv_efficiency *
           (er * 9.81 * roller.roller_diss * w.Er2_cell(i) + (1.0 - er) * w.wavediss(i)) / std::sqrt(9.81 * h);
  }
  // Relative wind and the two roughnesses of the streamwise families.
  struct Streamwise {
    double Wx, Wy, zs, zb;
  };
  static Streamwise streamwise(int i) {
    const Inputs c = inputs(i);
    Streamwise s;
    const bool field = wind.windfield_on || wind.metsta_on;
    s.Wx = (field ? wind.uwind(i) : wind.uwindc) - c.du;
    s.Wy = (field ? wind.vwind(i) : wind.vwindc) - c.dv;
    const double W = std::hypot(s.Wx, s.Wy);
    const double cd = W <= 30.0 ? std::pow(0.4 / (14.56 - 2.0 * std::log(std::max(W, 0.01))), 2)
                                : std::max(0.00386 - 0.00004 * W, 0.0015);
    s.zs = std::exp(1.0 - 0.4 / std::sqrt(cd));
    const double ca = std::max(static_cast<double>(fricarr.uelwc(i)) / flow.uv(i) * fricarr.cfrict(i), 1e-5);
    s.zb = std::min(std::exp(-1.0 - 0.4 / std::sqrt(ca)), 0.01);
    return s;
  }

  int threads_ = omp_get_max_threads();
};

// A dry cell gets zero coefficients whatever it held, and keeps its surface deviation; dummy
// cells are never touched.
TEST_F(Q3dEval, DryCellZeroed) {
  q3d.wave_current = true;
  const int nd = grid.ncellsD;
  for (Array1<float>* a : {&q3d.f3dxx, &q3d.f3dxy, &q3d.f3dyy, &q3d.udsx, &q3d.udsy}) a->fill(7.0f);
  flow.iwet(2) = 0;
  Q3D_EVAL();
  for (Array1<float>* a : {&q3d.f3dxx, &q3d.f3dxy, &q3d.f3dyy}) {
    EXPECT_EQ((*a)(2), 0.0f);
    EXPECT_NE((*a)(1), 7.0f);
    EXPECT_EQ((*a)(nd), 7.0f);
  }
  EXPECT_EQ(q3d.udsx(2), 7.0f);
  EXPECT_EQ(q3d.udsy(2), 7.0f);
  EXPECT_NE(q3d.udsx(1), 7.0f);
  EXPECT_EQ(q3d.udsx(nd), 7.0f);
}

// Which family a wet cell takes: the surf zone needs waves and a dissipation above 0.001; the
// surf-zone word NONE is the logarithmic profile; the streamwise word decides elsewhere.
TEST_F(Q3dEval, FamilySelection) {
  struct Row {
    bool with_waves;
    float diss;
    int streamwise, surfzone, want;
  };
  const Row rows[] = {
      {false, 5.0f, kStreamLog, kSurfzoneQuad, 1},  // wave fields present but no waves in the run
      {false, 5.0f, kStreamPower, kSurfzoneLog, 2},
      {true, 0.001f, kStreamLog, kSurfzoneQuad, 1},
      {true, 0.001f, kStreamPower, kSurfzoneQuad, 2},
      {true, 0.001f, kStreamNone, kSurfzoneQuad, 0},
      {true, 0.0011f, kStreamLog, kSurfzoneQuad, 3},
      {true, 0.0011f, kStreamNone, kSurfzoneQuad, 3},
      {true, 0.0011f, kStreamLog, kSurfzoneLog, 4},
      {true, 0.0011f, kStreamPower, kSurfzoneNone, 4},
  };
  for (const Row& r : rows) {
    waves(r.diss);
    if (!r.with_waves) run_control.runmode = RUN_FLOW_ONLY;
    q3d.streamwise_profile = r.streamwise;
    q3d.surfzone_profile = r.surfzone;
    EXPECT_EQ(kind(2), r.want) << r.diss << " " << r.streamwise << " " << r.surfzone << " " << r.with_waves;
  }

  // Without waves every wet cell is streamwise, whatever the dissipation arrays hold.
  run_control.runmode = RUN_FLOW_ONLY;
  for (int i = 1; i <= grid.ncells; ++i) EXPECT_EQ(kind(i), 2);

  // Surf-zone NONE gives the same coefficients as LOG, bit for bit.
  waves(0.5f);
  q3d.surfzone_profile = kSurfzoneLog;
  Q3D_EVAL();
  const float fxx = q3d.f3dxx(1), fxy = q3d.f3dxy(1), fyy = q3d.f3dyy(1);
  q3d.surfzone_profile = kSurfzoneNone;
  q3d.f3dxx.fill(0.0f);
  Q3D_EVAL();
  EXPECT_EQ(q3d.f3dxx(1), fxx);
  EXPECT_EQ(q3d.f3dxy(1), fxy);
  EXPECT_EQ(q3d.f3dyy(1), fyy);
  EXPECT_NE(fxx, 0.0f);
}

// The bed stress vector: taub along (u - us, v - vs); with FLOW_BBL_STREAMING and waves less the
// streaming stress along the wave direction; the streaming stress never without waves.
TEST_F(Q3dEval, BedStressVector) {
  struct Row {
    bool with_waves, stream;
  };
  for (const Row r : {Row{false, false}, Row{false, true}, Row{true, false}, Row{true, true}}) {
    waves(0.0f);
    if (!r.with_waves) run_control.runmode = RUN_FLOW_ONLY;
    fric.bblstream = r.stream;
    for (int i = 1; i <= grid.ncells; ++i) {
      const Inputs in = inputs(i);
      const Q3dCell c = q3d_cell_setup(i, q3d_waves_present());
      double tbx = in.tbx, tby = in.tby;
      if (r.with_waves && r.stream) {
        const double tst = BBL_STREAMING_STRESS(0.0f, 1.0f, 8.0f, 55.0f);
        ASSERT_GT(tst, 0.01);
        tbx -= 0.8 * tst;
        tby -= -0.6 * tst;
      }
      const std::string what = std::to_string(i) + " waves " + std::to_string(r.with_waves) + " stream " +
                               std::to_string(r.stream);
      expect_close(c.du, in.du, 1e-6, what);
      expect_close(c.dv, in.dv, 1e-6, what);
      expect_close(c.taubx, tbx, 2e-6, what);
      expect_close(c.tauby, tby, 2e-6, what);
      EXPECT_EQ(c.h, flow.h(i));
      EXPECT_FALSE(c.surf);
    }
  }
  // A still cell: no direction, no stress (the length is floored, not divided by zero).
  flow.u(1) = flow.us(1);
  flow.v(1) = flow.vs(1);
  run_control.runmode = RUN_FLOW_ONLY;
  const Q3dCell c = q3d_cell_setup(1, false);
  EXPECT_EQ(c.taubx, 0.0f);
  EXPECT_EQ(c.tauby, 0.0f);
}

// The quadratic surf-zone profile of a cell, against the formulas in double: the surface stress of
// breaking (with the roller's coefficients) plus the wind of each frame, nut from the unreduced
// taub and the surface friction velocity, the profile from the streaming-reduced bed stress.
TEST_F(Q3dEval, QuadSurfZoneCell) {
  struct Row {
    const char* name;
    int frame;
    bool curve, field, stream;
  };
  const Row rows[] = {
      {"no wind", 0, false, false, false},     {"no wind, streaming", 0, false, false, true},
      {"fixed curve", 0, true, true, false},   {"fixed field", 0, false, true, true},
      {"Lagrangian curve", 1, true, false, false}, {"Lagrangian field", 1, false, true, true},
      {"other frame", 2, true, true, false},
  };
  const std::vector<float> sig = {0.02f, 0.25f, 0.5f, 0.75f, 0.98f};
  for (const Row& r : rows) {
    SetUp();
    waves(0.2f);
    wind_inputs();
    wind.windframe = r.frame;
    wind.windcurve_on = r.curve;
    wind.windfield_on = r.field;
    fric.bblstream = r.stream;
    q3d.surfzone_profile = kSurfzoneQuad;
    q3d.visv_shear = 0.05f;
    q3d.visv_efficiency = 0.7f;
    Q3D_EVAL();
    for (int i = 1; i <= grid.ncells; ++i) {
      const Inputs c = inputs(i);
      const double Tbr = breaking(i);
      double tsx = 0.8 * Tbr, tsy = -0.6 * Tbr;
      if (r.frame == 0 && (r.curve || r.field)) {
        tsx += r.curve ? 0.07 : wind.tauwindx(i);
        tsy += r.curve ? -0.04 : wind.tauwindy(i);
      } else if (r.frame == 1 && (r.curve || r.field)) {
        const double k = wind.windcoef(i) / static_cast<double>(grid.areap(i));
        tsx += k * ((r.curve ? -6.0 : wind.uwind(i)) - c.du);
        tsy += k * ((r.curve ? 9.0 : wind.vwind(i)) - c.dv);
      }
      const double ustars = std::sqrt(std::hypot(tsx, tsy) / kRho);
      const double nut = 0.05 * (c.taub + ustars) * c.h + 1.0e-4;
      double tbx = c.tbx, tby = c.tby;
      if (r.stream) {
        const double tst = BBL_STREAMING_STRESS(0.0f, 1.0f, 8.0f, 55.0f);
        tbx -= 0.8 * tst;
        tby += 0.6 * tst;
      }
      const double A = c.h / (kRho * nut);
      const double Ax = (tsx - tbx) * A / 2.0, Ay = (tsy - tby) * A / 2.0, Bx = tbx * A, By = tby * A;
      const std::string what = std::string(r.name) + " cell " + std::to_string(i);
      const double c1 = 4.0 / 45.0, c2 = 1.0 / 12.0;
      expect_close(q3d.f3dxx(i), c.h * (c1 * Ax * Ax + c2 * (2 * Ax + Bx) * Bx), 2e-5, what);
      expect_close(q3d.f3dxy(i), c.h * (c1 * Ax * Ay + c2 * (Ax * By + Ay * Bx + Bx * By)), 2e-5, what);
      expect_close(q3d.f3dyy(i), c.h * (c1 * Ay * Ay + c2 * (2 * Ay + By) * By), 2e-5, what);

      std::vector<double> u, v;
      const Q3dProfileScalars s = points(i, u, v, sig);
      EXPECT_EQ(s.kind, 3) << what;
      expect_close(s.nut, nut, 1e-5, what);
      EXPECT_EQ(s.nub, s.nut) << what;
      EXPECT_EQ(s.S, 0.0f) << what;
      expect_close(s.du, c.du, 1e-6, what);
      for (const float z : {s.Tx, s.Ty, s.Wx, s.Wy, s.zb, s.zs, s.kappa}) EXPECT_EQ(z, 0.0f) << what;
      for (size_t j = 0; j < sig.size(); ++j) {
        const double z = sig[j];
        EXPECT_NEAR(u[j], c.du + Ax * (z * z - 1.0 / 3.0) + Bx * (z - 0.5), 1e-5) << what << " " << z;
        EXPECT_NEAR(v[j], c.dv + Ay * (z * z - 1.0 / 3.0) + By * (z - 0.5), 1e-5) << what << " " << z;
      }
    }
  }
}

// The logarithmic surf-zone profile takes its viscosity slope from the wave height and nut; what
// the cell reports and its coefficients are those of the profile routines with these inputs.
TEST_F(Q3dEval, LogSurfZoneCell) {
  waves(0.3f);
  q3d.surfzone_profile = kSurfzoneLog;
  q3d.visv_shear = 0.05f;
  // A slope below its cap, so that nub is not the small difference of two near-equal terms.
  q3d.visv_slope_coef = 0.001f;
  q3d.visv_slope_base = 0.01f;
  Q3D_EVAL();
  for (int i = 1; i <= grid.ncells; ++i) {
    const Inputs c = inputs(i);
    const double Tbr = breaking(i);
    const double ustars = std::sqrt(Tbr / kRho);
    const double nut = 0.05 * (c.taub + ustars) * c.h + 1.0e-4;
    float nub = 0.0f, S = 0.0f;
    Q3D_VISC_SLOPE(flow.h(i), 1.1f, static_cast<float>(nut), nub, S);
    ASSERT_GT(S, 0.0f);
    ASSERT_LT(S, 2.0f * (static_cast<float>(nut) - hydro.viscw) / flow.h(i));
    float Dx, Dy, Ex, Ey, Cx, Cy, m, fxx, fxy, fyy;
    Q3D_LOGSZ_PARAMS(flow.h(i), static_cast<float>(0.8 * Tbr), static_cast<float>(-0.6 * Tbr),
                     static_cast<float>(c.tbx), static_cast<float>(c.tby), nub, S, Dx, Dy, Ex, Ey, Cx, Cy, m);
    Q3D_LOGSZ_DISP(flow.h(i), Dx, Dy, Ex, Ey, Cx, Cy, m, fxx, fxy, fyy);
    const std::string what = "cell " + std::to_string(i);
    expect_close(q3d.f3dxx(i), fxx, 1e-4, what);
    expect_close(q3d.f3dxy(i), fxy, 1e-4, what);
    expect_close(q3d.f3dyy(i), fyy, 1e-4, what);
    std::vector<double> u, v;
    const Q3dProfileScalars s = points(i, u, v);
    EXPECT_EQ(s.kind, 4);
    expect_close(s.nut, nut, 1e-5, what);
    expect_close(s.nub, nub, 1e-5, what);
    expect_close(s.S, S, 1e-5, what);
  }
}

// The streamwise families: relative wind from the field, else from the curve (also without a
// curve), the two roughnesses, and with LINEAR the curvature and the transverse amplitudes.
TEST_F(Q3dEval, StreamwiseCell) {
  struct Row {
    const char* name;
    int streamwise, transverse;
    bool curve, field, metsta;
  };
  const Row rows[] = {
      {"log, no wind", kStreamLog, kTransverseNone, false, false, false},
      {"log, curve", kStreamLog, kTransverseLinear, true, false, false},
      {"log, field", kStreamLog, kTransverseNone, true, true, false},
      {"power, stations", kStreamPower, kTransverseLinear, false, false, true},
      {"power, no wind", kStreamPower, kTransverseNone, false, false, false},
  };
  for (const Row& r : rows) {
    SetUp();
    wind_inputs();
    wind.windcurve_on = r.curve;
    wind.windfield_on = r.field;
    wind.metsta_on = r.metsta;
    if (!r.curve) wind.uwindc = wind.vwindc = 0.0f;  // a run without a curve holds no curve wind
    q3d.streamwise_profile = r.streamwise;
    q3d.transverse_profile = r.transverse;
    Q3D_EVAL();
    for (int i = 1; i <= grid.ncells; ++i) {
      const Inputs c = inputs(i);
      const Streamwise w = streamwise(i);
      double kappa = 0.0, Tx = 0.0, Ty = 0.0;
      if (r.transverse == kTransverseLinear) {
        const double a = flow.dux(i), b = flow.duy(i), cc = flow.dvx(i), d = flow.dvy(i);
        kappa = ((cc * c.du + (d - a) * c.dv) * c.du - b * c.dv * c.dv) / std::pow(static_cast<double>(flow.uv(i)), 1.5);
        const double G = 6.25 * (1.5 - 3.0 / (std::log(1.0 / w.zb) - 1.0));
        const double f = flow.fc(i);
        Tx = c.h * G * (std::fabs(c.dv) * kappa + (c.dv < 0 ? -1.0 : 1.0) * f / 2.0);
        Ty = c.h * G * (-std::fabs(c.du) * kappa - (c.du < 0 ? -1.0 : 1.0) * f / 2.0);
      }
      const std::string what = std::string(r.name) + " cell " + std::to_string(i);
      std::vector<double> u, v;
      const Q3dProfileScalars s = points(i, u, v);
      EXPECT_EQ(s.kind, r.streamwise == kStreamLog ? 1 : 2) << what;
      expect_close(s.Wx, w.Wx, 1e-6, what);
      expect_close(s.Wy, w.Wy, 1e-6, what);
      expect_close(s.zs, w.zs, 1e-5, what);
      expect_close(s.zb, w.zb, 1e-5, what);
      expect_close(s.kappa, kappa, 1e-5, what);
      expect_close(s.Tx, Tx, 1e-5, what);
      expect_close(s.Ty, Ty, 1e-5, what);
      EXPECT_EQ(s.nut, 0.0f) << what;

      const float h = flow.h(i), du = static_cast<float>(c.du), dv = static_cast<float>(c.dv);
      float fxx = 0, fxy = 0, fyy = 0;
      if (r.streamwise == kStreamLog) {
        Q3D_LOG_DISP(h, du, dv, static_cast<float>(Tx), static_cast<float>(Ty), static_cast<float>(w.zb),
                     static_cast<float>(w.Wx), static_cast<float>(w.Wy), static_cast<float>(w.zs), fxx, fxy, fyy);
      } else {
        Q3D_POWER_DISP(h, du, dv, static_cast<float>(Tx), static_cast<float>(Ty),
                       static_cast<float>(-2.0 * std::log10(w.zb)), static_cast<float>(w.Wx),
                       static_cast<float>(w.Wy), static_cast<float>(-2.0 * std::log10(w.zs)), fxx, fxy, fyy);
      }
      expect_close(q3d.f3dxx(i), fxx, 1e-4, what);
      expect_close(q3d.f3dxy(i), fxy, 1e-4, what);
      expect_close(q3d.f3dyy(i), fyy, 1e-4, what);
    }
  }
}

// STREAMWISE_PROFILE NONE outside the surf zone: the cell keeps its coefficients and deviation;
// in the surf zone the surf-zone family still applies.
TEST_F(Q3dEval, StreamwiseNoneKeepsTheCell) {
  q3d.streamwise_profile = kStreamNone;
  q3d.wave_current = true;
  q3d.f3dxx.fill(5.0f);
  q3d.f3dxy.fill(6.0f);
  q3d.f3dyy.fill(7.0f);
  q3d.udsx.fill(0.3f);
  q3d.udsy.fill(-0.2f);
  waves(0.0f);
  wavefields.wavediss(3) = 0.01f;
  Q3D_EVAL();
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(q3d.f3dxx(i), 5.0f);
    EXPECT_EQ(q3d.f3dxy(i), 6.0f);
    EXPECT_EQ(q3d.f3dyy(i), 7.0f);
    EXPECT_EQ(q3d.udsx(i), 0.3f);
    EXPECT_EQ(q3d.udsy(i), -0.2f);
  }
  EXPECT_NE(q3d.f3dxx(3), 5.0f);
  EXPECT_NE(q3d.udsx(3), 0.3f);
}

// The wave-current interaction: the family's surface deviation goes to udsx, udsy and the
// coefficients drop by wc_factor h times the products with the mass-flux velocity.
TEST_F(Q3dEval, WaveCurrentCorrection) {
  for (const float diss : {0.0f, 0.4f}) {
    waves(diss);
    for (const int sz : {kSurfzoneQuad, kSurfzoneLog}) {
      q3d.surfzone_profile = sz;
      q3d.wave_current = false;
      Q3D_EVAL();
      const Array1<float> fxx = q3d.f3dxx, fxy = q3d.f3dxy, fyy = q3d.f3dyy;
      q3d.wave_current = true;
      q3d.wc_factor = 0.7f;
      Q3D_EVAL();
      for (int i = 1; i <= grid.ncells; ++i) {
        const Q3dCell c = q3d_cell_setup(i, true);
        float ux = 0.0f, uy = 0.0f;
        q3d_family_surfdev(q3d_family(i, c), ux, uy);
        EXPECT_EQ(q3d.udsx(i), ux);
        EXPECT_EQ(q3d.udsy(i), uy);
        const double F = 0.7 * flow.h(i), us = flow.us(i), vs = flow.vs(i);
        const std::string what = std::to_string(diss) + " " + std::to_string(sz) + " cell " + std::to_string(i);
        EXPECT_NE(ux, 0.0f) << what;
        expect_close(q3d.f3dxx(i), fxx(i) - 2.0 * F * us * ux, 1e-5, what);
        expect_close(q3d.f3dxy(i), fxy(i) - F * (us * uy + ux * vs), 1e-5, what);
        expect_close(q3d.f3dyy(i), fyy(i) - 2.0 * F * vs * uy, 1e-5, what);
      }
    }
  }
}

// The surface current for the waves: du + the family's surface deviation, stored in udsx, udsy;
// a dry cell gives (0, 0) and keeps its deviation; without a profile the stored deviation counts,
// so a cell of zero deviation gives the mean current (u - us, v - vs).
TEST_F(Q3dEval, WaveVelocity) {
  const int nd = grid.ncellsD;
  Array1<float> uw(nd), vw(nd);
  uw.fill(9.0f);
  vw.fill(9.0f);
  q3d.streamwise_profile = kStreamNone;
  q3d.udsx(3) = 0.125f;
  q3d.udsy(3) = -0.25f;
  q3d.udsx(2) = 4.0f;
  flow.iwet(2) = 0;
  Q3D_WAVE_VEL(uw, vw);
  EXPECT_EQ(uw(1), flow.u(1) - flow.us(1));
  EXPECT_EQ(vw(1), flow.v(1) - flow.vs(1));
  EXPECT_EQ(uw(2), 0.0f);
  EXPECT_EQ(vw(2), 0.0f);
  EXPECT_EQ(q3d.udsx(2), 4.0f);
  EXPECT_EQ(uw(3), flow.u(3) - flow.us(3) + 0.125f);
  EXPECT_EQ(vw(3), flow.v(3) - flow.vs(3) - 0.25f);
  EXPECT_EQ(uw(nd), 9.0f);

  // With a profile: the logarithmic one without wind has -du / E + cw Wx (1 + (-11.511568 - ln zs)
  // / (1 + ln zs)) with Wx = -du; the surf zone its own deviation.
  q3d.streamwise_profile = kStreamLog;
  flow.iwet(2) = 1;
  Q3D_WAVE_VEL(uw, vw);
  for (int i = 1; i <= grid.ncells; ++i) {
    const Inputs c = inputs(i);
    const Streamwise w = streamwise(i);
    const double E = 1.0 + std::log(w.zb), lzs = std::log(w.zs);
    const double layer = 0.034921516 * (1.0 + (-11.511568 - lzs) / (1.0 + lzs));
    const double ux = -c.du / E + layer * w.Wx, uy = -c.dv / E + layer * w.Wy;
    expect_close(q3d.udsx(i), ux, 1e-5, "udsx");
    expect_close(q3d.udsy(i), uy, 1e-5, "udsy");
    expect_close(uw(i), c.du + ux, 1e-6, "uw");
    expect_close(vw(i), c.dv + uy, 1e-6, "vw");
  }
  waves(0.5f);
  q3d.surfzone_profile = kSurfzoneQuad;
  Q3D_WAVE_VEL(uw, vw);
  for (int i = 1; i <= grid.ncells; ++i) {
    float ux = 0.0f, uy = 0.0f;
    q3d_family_surfdev(q3d_family(i, q3d_cell_setup(i, true)), ux, uy);
    EXPECT_EQ(q3d.udsx(i), ux);
    EXPECT_EQ(uw(i), flow.u(i) - flow.us(i) + ux);
    EXPECT_EQ(vw(i), flow.v(i) - flow.vs(i) + uy);
  }
}

// The profiles for output: a dry cell is all zeros; a wet cell without a profile is uniform at
// (du, dv), kind 0, with the streamwise scalars; the power profile with dv = Ty = Wy = 0 has no v.
TEST_F(Q3dEval, ProfilePoints) {
  flow.iwet(1) = 0;
  std::vector<double> u, v;
  Q3dProfileScalars s = points(1, u, v);
  EXPECT_EQ(s.kind, 0);
  for (const float z : {s.du, s.dv, s.Tx, s.Ty, s.Wx, s.Wy, s.zb, s.zs, s.kappa, s.nut, s.nub, s.S}) EXPECT_EQ(z, 0.0f);
  for (size_t j = 0; j < u.size(); ++j) {
    EXPECT_EQ(u[j], 0.0);
    EXPECT_EQ(v[j], 0.0);
  }

  q3d.streamwise_profile = kStreamNone;
  s = points(2, u, v);
  EXPECT_EQ(s.kind, 0);
  const Inputs c = inputs(2);
  expect_close(s.zb, streamwise(2).zb, 1e-5, "zb");
  for (size_t j = 0; j < u.size(); ++j) {
    EXPECT_EQ(u[j], static_cast<float>(c.du));
    EXPECT_EQ(v[j], static_cast<float>(c.dv));
  }

  q3d.streamwise_profile = kStreamPower;
  flow.v(3) = flow.vs(3);
  s = points(3, u, v);
  EXPECT_EQ(s.kind, 2);
  EXPECT_EQ(s.dv, 0.0f);
  EXPECT_EQ(s.Wy, 0.0f);
  for (size_t j = 0; j < v.size(); ++j) EXPECT_EQ(v[j], 0.0) << j;
  EXPECT_GT(u.back(), u.front());
}

// The layer velocities: each wet column is the cell's profile at the layer heights, a dry column
// zero, dummy columns untouched.
TEST_F(Q3dEval, ProfileGlobal) {
  q3d.u_layer.fill(5.0f);
  q3d.v_layer.fill(5.0f);
  waves(0.0f);
  wavefields.wavediss(3) = 0.2f;
  flow.iwet(2) = 0;
  Q3D_PROFILE_GLOBAL();
  const int nl = q3d.nlayers;
  std::vector<float> sig(q3d.sig_layer.data(), q3d.sig_layer.data() + nl);
  for (int i = 1; i <= grid.ncells; ++i) {
    std::vector<double> u, v;
    points(i, u, v, sig);
    for (int k = 1; k <= nl; ++k) {
      EXPECT_EQ(q3d.u_layer(k, i), static_cast<float>(u[static_cast<size_t>(k - 1)])) << i << " " << k;
      EXPECT_EQ(q3d.v_layer(k, i), static_cast<float>(v[static_cast<size_t>(k - 1)])) << i << " " << k;
    }
  }
  EXPECT_EQ(q3d.u_layer(1, 2), 0.0f);
  EXPECT_NE(q3d.u_layer(1, 1), 0.0f);
  EXPECT_EQ(q3d.u_layer(1, grid.ncellsD), 5.0f);
}

// Threads: the evaluation, the surface current, the layers and the momentum builder's dispersion
// force give the same bits on 1, 2 and 4 threads, on a basin with every family and dry cells.
TEST(Q3dThreads, SameBitsOnAnyThreadCount) {
  const int saved = omp_get_max_threads();
  support::make_uniform_cart(40, 40, 10.0f);
  support::numerics_state();
  support::open_boundary({});
  hydro = HYDRO_PARAMS{};
  fric = FRIC_PARAMS{};
  fric.bblstream = true;
  veg = VEG_PARAMS{};
  wind = WIND_DATA{};
  roller = ROLLER_DATA{};
  flow_time = FLOW_TIME{};
  flow_time.ramp = 1.0f;
  run_control = RUN_CONTROL{};
  run_control.runmode = RUN_STEERING;
  const int nd = grid.ncellsD;
  LINSYS_ALLOC(nd, grid.nmaxfaces);
  for (Array1<float>* a : {&fricarr.taub, &fricarr.cfrict, &fricarr.uelwc, &fricarr.fricsink, &flow.fc, &flow.us, &flow.vs})
    a->resize(nd);
  WAVE_FORCING_FIELDS& w = wavefields;
  w = WAVE_FORCING_FIELDS{};
  for (Array1<float>* a : {&w.Whgt, &w.Wper, &w.Wlen, &w.Worbrep, &w.wunitx, &w.wunity, &w.wavediss, &w.Er2_cell})
    a->resize(nd);
  for (int i = 1; i <= nd; ++i) {
    const float x = grid.x(i) * 0.01f, y = grid.y(i) * 0.013f;
    flow.h(i) = 2.0f + std::sin(x);
    flow.u(i) = 0.5f * std::cos(y);
    flow.v(i) = 0.3f * std::sin(x + y);
    flow.uv(i) = std::hypot(flow.u(i), flow.v(i));
    flow.us(i) = 0.02f * std::cos(x);
    flow.vs(i) = 0.01f;
    flow.dux(i) = 1e-3f * std::cos(x);
    flow.dvy(i) = -1e-3f * std::sin(y);
    flow.fc(i) = 1e-4f;
    fricarr.taub(i) = 0.5f + 0.3f * std::sin(y);
    fricarr.cfrict(i) = 0.003f;
    fricarr.uelwc(i) = flow.uv(i) + 0.1f;
    w.Whgt(i) = 1.0f;
    w.Wper(i) = 8.0f;
    w.Wlen(i) = 60.0f;
    w.Worbrep(i) = 0.3f;
    w.wunitx(i) = std::cos(x);
    w.wunity(i) = std::sin(x);
    w.wavediss(i) = std::max(0.0f, std::sin(3.0f * x)) * 50.0f;  // surf zone on part of the basin
    w.Er2_cell(i) = 10.0f;
    if (((i % 37) == 0 && i <= grid.ncells) || i > grid.ncells) flow.iwet(i) = 0;
  }
  q3d = Q3D_DATA{};
  q3d.q3d_on = true;
  q3d.wave_current = true;
  q3d.layers_on = true;
  q3d.transverse_profile = kTransverseLinear;
  Q3D_ALLOC();

  auto bits = [](const Array1<float>& a) { return std::vector<float>(a.data(), a.data() + a.size()); };
  struct Result {
    std::vector<float> fxx, fxy, fyy, udsx, udsy, f3du, f3dv, su, sv, uw, vw, layers;
  };
  auto run = [&](int threads, int streamwise, int surfzone) {
    omp_set_num_threads(threads);
    q3d.streamwise_profile = streamwise;
    q3d.surfzone_profile = surfzone;
    for (Array1<float>* a : {&q3d.f3dxx, &q3d.f3dxy, &q3d.f3dyy, &q3d.udsx, &q3d.udsy}) a->fill(0.0f);
    Q3D_EVAL();
    COEFFSOURCESINK_UV(ACOEF_HYBRID);
    Array1<float> uw(nd), vw(nd);
    Q3D_WAVE_VEL(uw, vw);
    Q3D_PROFILE_GLOBAL();
    Result r{bits(q3d.f3dxx), bits(q3d.f3dxy), bits(q3d.f3dyy), bits(q3d.udsx), bits(q3d.udsy),
             bits(q3d.f3du), bits(q3d.f3dv), bits(linsys.su), bits(linsys.sv), bits(uw), bits(vw),
             std::vector<float>(q3d.u_layer.data(), q3d.u_layer.data() + q3d.u_layer.size())};
    return r;
  };
  auto same = [](const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
  };
  for (const int sw : {kStreamLog, kStreamPower}) {
    for (const int sz : {kSurfzoneQuad, kSurfzoneLog}) {
      const Result one = run(1, sw, sz);
      // The basin is not trivial: the coefficients vary, so there is a force.
      EXPECT_TRUE(std::any_of(one.f3du.begin(), one.f3du.end(), [](float x) { return x != 0.0f; }));
      for (const int t : {2, 4}) {
        const Result r = run(t, sw, sz);
        const std::string what = std::to_string(t) + " threads, " + std::to_string(sw) + "/" + std::to_string(sz);
        EXPECT_TRUE(same(one.fxx, r.fxx)) << what;
        EXPECT_TRUE(same(one.fxy, r.fxy)) << what;
        EXPECT_TRUE(same(one.fyy, r.fyy)) << what;
        EXPECT_TRUE(same(one.udsx, r.udsx)) << what;
        EXPECT_TRUE(same(one.udsy, r.udsy)) << what;
        EXPECT_TRUE(same(one.f3du, r.f3du)) << what;
        EXPECT_TRUE(same(one.f3dv, r.f3dv)) << what;
        EXPECT_TRUE(same(one.su, r.su)) << what;
        EXPECT_TRUE(same(one.sv, r.sv)) << what;
        EXPECT_TRUE(same(one.uw, r.uw)) << what;
        EXPECT_TRUE(same(one.vw, r.vw)) << what;
        EXPECT_TRUE(same(one.layers, r.layers)) << what;
      }
    }
  }
  omp_set_num_threads(saved);
  reset_modules();
}

// WAVE_EFFECTIVE_VELOCITY SURFACE without the mode, and WEIGHTED (no weighting is defined): one
// warning at set-up, on the console and in the log, and the mean current from then on; SURFACE
// with the mode, or another word, no warning.
class Q3dEffVelRun : public support::RunFixture {
 protected:
  void TearDown() override { reset_modules(); }
};

TEST_F(Q3dEffVelRun, SurfaceWithoutTheModeAndWeighted) {
  const std::string surface = "WARNING: WAVE_EFFECTIVE_VELOCITY SURFACE needs QUASI3D_MODE ON; MEAN is used";
  const std::string weighted = "WARNING: WAVE_EFFECTIVE_VELOCITY WEIGHTED is not available; MEAN is used";
  struct Row {
    const char* cards;
    int surface, weighted, eff;
  };
  const Row rows[] = {
      {"WAVE_EFFECTIVE_VELOCITY SURFACE\n", 1, 0, kWaveVelMean},
      {"WAVE_EFFECTIVE_VELOCITY SURFACE\nQUASI3D_MODE ON\n", 0, 0, kWaveVelSurface},
      {"WAVE_EFFECTIVE_VELOCITY NONE\n", 0, 0, kWaveVelNone},
      {"WAVE_EFFECTIVE_VELOCITY WEIGHTED\n", 0, 1, kWaveVelMean},
      {"WAVE_EFFECTIVE_VELOCITY WEIGHTED\nQUASI3D_MODE ON\n", 0, 1, kWaveVelMean},
  };
  for (const Row& r : rows) {
    const std::string c = write_cards("w.tavcards", std::string(support::kNoStepCards).insert(16, r.cards));
    ASSERT_EQ(run({c}), 0) << out();
    const std::vector<std::string> lines = out_lines();
    const std::vector<std::string> log = support::split_lines(read("TAV_DIAG.txt"));
    for (const auto& [warning, n] : {std::pair{surface, r.surface}, std::pair{weighted, r.weighted}}) {
      EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), n) << r.cards;
      EXPECT_EQ(std::count(log.begin(), log.end(), warning), n) << r.cards;
    }
    EXPECT_EQ(q3d.eff_velocity, r.eff) << r.cards;
  }
}

}  // namespace
}  // namespace tav
