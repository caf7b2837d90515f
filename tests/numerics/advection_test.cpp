// Convection weighting functions, weight functions, the scheme choice and deferred corrections.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "numerics_fixture.h"

namespace tav {
namespace {

using namespace testing_num;

TEST(WeightingFunctions, Table) {
  const AcoefFn all[] = {ACOEF_ZERO, ACOEF_UPWIND, ACOEF_HYBRID, ACOEF_POWERLAW, ACOEF_EXPONENTIAL};
  for (AcoefFn f : all) EXPECT_EQ(f(0.0f, 0.0f), 0.0f) << acoef_name(f);
  const float e = std::exp(1.0f);
  for (float d : {0.5f, 2.0f}) {
    for (float F : {-6.0f, -2.5f, -1.0f, -0.3f, 0.0f, 0.3f, 1.0f, 2.5f, 6.0f}) {
      const float pe = F / d;
      // Patankar's hybrid: D max(0, 1 - |P|/2) + max(0, -F).
      EXPECT_NEAR(ACOEF_HYBRID(d, F), d * std::max(0.0f, 1.0f - 0.5f * std::fabs(pe)) + std::max(0.0f, -F), 1e-6f);
      EXPECT_FLOAT_EQ(ACOEF_UPWIND(d, F), d + std::max(0.0f, -F));
      if (std::fabs(F) >= d) {
        EXPECT_NEAR(ACOEF_POWERLAW(d, F), std::max(0.0f, -F), 1e-6f);
        EXPECT_NEAR(ACOEF_EXPONENTIAL(d, F), d / (e - 1.0f) + std::max(0.0f, -F), 1e-5f);
      }
      if (std::fabs(F) >= 2.0f * d) {
        EXPECT_NEAR(ACOEF_HYBRID(d, F), std::max(0.0f, -F), 1e-6f);
      }
    }
    EXPECT_FLOAT_EQ(ACOEF_POWERLAW(d, 0.0f), d);
    // Diffusion survives on a face without flow, and just beside it.
    EXPECT_FLOAT_EQ(ACOEF_EXPONENTIAL(d, 0.0f), d);
    EXPECT_NEAR(ACOEF_EXPONENTIAL(d, 1e-8f * d), d, 1e-6f * d);
    EXPECT_FLOAT_EQ(ACOEF_HYBRID(0.0f, -3.0f), 3.0f);
  }
}

// A face with almost no flow keeps its diffusion to float accuracy: A(r) = r / (e^r - 1) near
// 1 - r / 2 for r from 1e-6 to 1e-3, as its closed form in double. Formed as exp(r) - 1 in
// float, e^r - 1 keeps only the digits of r above 1e-7 and A was off by up to 10 %.
TEST(WeightingFunctions, ExponentialOfALittleFlow) {
  const float d = 2.0f;
  double worst = 0.0;
  for (double r = 1.1e-6; r < 1e-3; r *= 1.07) {
    const float f = static_cast<float>(r * d);
    const double rf = static_cast<double>(f) / d;
    const double exact = d * rf / std::expm1(rf);
    for (float sign : {1.0f, -1.0f}) {
      const double a = ACOEF_EXPONENTIAL(d, sign * f) - std::max(0.0f, -sign * f);
      worst = std::max(worst, std::fabs(a - exact) / exact);
    }
  }
  EXPECT_LT(worst, 1e-6);
}

// The exponential weighting skips exp where its value is known (no diffusion, r = 1, no flow):
// every case must give the bits of the whole formula, NaN and infinity included.
TEST(WeightingFunctions, ExponentialShortcutsKeepTheBits) {
  const auto whole = [](float d, float f) {
    const float r = std::fabs(f) / std::max(std::max(d, std::fabs(f)), 1e-6f);
    const float em1 = std::expm1(r);
    if (em1 <= 1e-6f) return d * 1.0f + std::max(0.0f, -f);
    return d * r / std::max(em1, 1e-6f) + std::max(0.0f, -f);
  };
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float ds[] = {0.0f, -0.0f, 1e-30f, 1e-7f, 0.37f, 2.0f, 3e5f, inf, nan};
  const float fs[] = {0.0f, -0.0f, 1e-40f, -3e-7f, 5e-7f, 0.37f, -0.37f, 0.74f, 2.0f, -2.0f, 1e6f, -3e30f, inf, -inf, nan};
  for (float d : ds)
    for (float f : fs) {
      const float a = ACOEF_EXPONENTIAL(d, f), b = whole(d, f);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(b)) << "d " << d << " f " << f;
    }
}

TEST(WeightingFunctions, ExponentialSchemeIsNodallyExactIn1D) {
  // Steady convection-diffusion, 20 cells between boundary values 0 and 1, cell Peclet 0.5.
  const int n = 20;
  const float d = 1.0f, F = 0.5f;
  const float ae = ACOEF_EXPONENTIAL(d, F), aw = ACOEF_EXPONENTIAL(d, -F);
  // ap phi_i = aw phi_{i-1} + ae phi_{i+1}, ap = aw + ae (the net outflow is 0); Thomas sweep.
  std::vector<double> c(n + 1), r(n + 1), phi(n + 2, 0.0);
  phi[n + 1] = 1.0;
  const double ap = static_cast<double>(aw) + ae;
  for (int i = 1; i <= n; ++i) {
    const double rhs = (i == 1 ? aw * phi[0] : 0.0) + (i == n ? ae * phi[n + 1] : 0.0);
    const double den = ap - (i > 1 ? aw * c[i - 1] : 0.0);
    c[i] = i < n ? ae / den : 0.0;
    r[i] = (rhs + (i > 1 ? aw * r[i - 1] : 0.0)) / den;
  }
  for (int i = n; i >= 1; --i) phi[i] = r[i] + c[i] * phi[i + 1];
  for (int i = 1; i <= n; ++i) {
    const double exact = (std::exp(0.5 * i) - 1.0) / (std::exp(10.5) - 1.0);
    if (exact > 1e-3) {
      EXPECT_NEAR(phi[i] / exact, 1.0, 1e-4) << i;
    }
  }
}

TEST(WeightFunctions, Table) {
  const NvWeightFn w[] = {NVWEIGHT_GAMMA, NVWEIGHT_CUBISTA, NVWEIGHT_ALVSMART, NVWEIGHT_HOAB};
  const float top[] = {1.0f, 1.5f, 1.5f, 2.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(w[i](0.0f), 0.0f);
    EXPECT_EQ(w[i](1.0f), top[i]);
    EXPECT_EQ(w[i](-0.2f), 0.0f);
    EXPECT_EQ(w[i](1.01f), 0.0f);
    EXPECT_EQ(w[i](std::nanf("")), 0.0f);
  }
  EXPECT_EQ(NVWEIGHT_GAMMA(0.5f), 1.0f);
  EXPECT_EQ(NVWEIGHT_GAMMA(std::nextafter(0.5f, 1.0f)), 1.0f);
  // HOAB's breakpoint is the single-precision 0.1667 (0.16670000553131104), not 1/6.
  const float b = 0.1667f;
  EXPECT_EQ(static_cast<double>(b), 0.16670000553131104);
  EXPECT_FLOAT_EQ(NVWEIGHT_HOAB(b), static_cast<float>(5.0 * 0.16670000553131104 / (1.0 - 0.16670000553131104)));
  EXPECT_EQ(NVWEIGHT_HOAB(std::nextafter(b, 1.0f)), 1.0f);
  // Face characteristics on a uniform grid: x + w(x)(1 - x)/2.
  auto face = [](NvWeightFn f, float x) { return x + f(x) * (1.0f - x) / 2.0f; };
  for (float x : {0.05f, 0.2f, 0.3f, 0.45f, 0.6f, 0.7f, 0.8f, 0.95f}) {
    EXPECT_NEAR(x * (2.0f - x), x + x * (1.0f - x), 1e-6f);  // HLPA's characteristic x(2 - x)
    EXPECT_NEAR(face(NVWEIGHT_GAMMA, x), x <= 0.5f ? 2.0f * x - x * x : (1.0f + x) / 2.0f, 1e-6f) << x;
    const float cub = x <= 0.375f ? 1.75f * x : x <= 0.75f ? 0.75f * x + 0.375f : 0.25f * x + 0.75f;
    EXPECT_NEAR(face(NVWEIGHT_CUBISTA, x), cub, 1e-6f) << x;
  }
}

TEST(SchemeChoice, TableOfRoutines) {
  struct Row {
    const char* acoef_mom;
    const char* acoef_scal;
    const char* mom_on;
    const char* mom_off;
    const char* scal_reg;
    const char* scal_other_on;
    const char* scal_other_off;
    const char* weight;
  };
  const Row rows[9] = {
      {"ACOEF_ZERO", "ACOEF_UPWIND", "none", "none", "none", "DEFCORPARAGRAD", "none", ""},
      {"ACOEF_HYBRID", "ACOEF_HYBRID", "DEFCORPARAGRADVEC", "none", "none", "DEFCORPARAGRAD", "none", ""},
      {"ACOEF_POWERLAW", "ACOEF_POWERLAW", "DEFCORPARAGRADVEC", "none", "none", "DEFCORPARAGRAD", "none", ""},
      {"ACOEF_EXPONENTIAL", "ACOEF_EXPONENTIAL", "DEFCORPARAGRADVEC", "none", "none", "DEFCORPARAGRAD", "none", ""},
      {"ACOEF_UPWIND", "ACOEF_UPWIND", "DEFCORHLPAGRADVEC", "DEFCORHLPAGRADVEC", "DEFCORHLPA", "DEFCORHLPAGRAD",
       "DEFCORHLPAGRAD", ""},
      {"ACOEF_UPWIND", "ACOEF_UPWIND", "DEFCORGAMMAGRADVEC", "DEFCORGAMMAGRADVEC", "DEFCORGAMMA", "DEFCORGAMMAGRAD",
       "DEFCORGAMMAGRAD", "NVWEIGHT_GAMMA"},
      {"ACOEF_UPWIND", "ACOEF_UPWIND", "DEFCORGAMMAGRADVEC", "DEFCORGAMMAGRADVEC", "DEFCORGAMMA", "DEFCORGAMMAGRAD",
       "DEFCORGAMMAGRAD", "NVWEIGHT_CUBISTA"},
      {"ACOEF_UPWIND", "ACOEF_UPWIND", "DEFCORGAMMAGRADVEC", "DEFCORGAMMAGRADVEC", "DEFCORGAMMA", "DEFCORGAMMAGRAD",
       "DEFCORGAMMAGRAD", "NVWEIGHT_ALVSMART"},
      {"ACOEF_UPWIND", "ACOEF_UPWIND", "DEFCORGAMMAGRADVEC", "DEFCORGAMMAGRADVEC", "DEFCORGAMMA", "DEFCORGAMMAGRAD",
       "DEFCORGAMMAGRAD", "NVWEIGHT_HOAB"},
  };
  for (int code = 0; code <= 8; ++code) {
    const Row& r = rows[code];
    for (bool sw : {true, false}) {
      const AdvectionChoice m = select_advection(code, EquationKind::kMomentum, sw, sw);
      EXPECT_EQ(acoef_name(m.acoef), r.acoef_mom) << code;
      EXPECT_EQ(defcor_name(m.defcor), sw ? r.mom_on : r.mom_off) << code;
      // The regular-grid test does not apply to momentum.
      EXPECT_EQ(defcor_name(select_advection(code, EquationKind::kMomentum, !sw, sw).defcor), defcor_name(m.defcor));
      const AdvectionChoice reg = select_advection(code, EquationKind::kScalar, true, sw);
      EXPECT_EQ(acoef_name(reg.acoef), r.acoef_scal) << code;
      EXPECT_EQ(defcor_name(reg.defcor), r.scal_reg) << code << " switch " << sw;
      const AdvectionChoice oth = select_advection(code, EquationKind::kScalar, false, sw);
      EXPECT_EQ(defcor_name(oth.defcor), sw ? r.scal_other_on : r.scal_other_off) << code;
      EXPECT_EQ(nvweight_name(oth.weight), r.weight);
      EXPECT_EQ(nvweight_name(m.weight), r.weight);
    }
  }
  EXPECT_EQ(advection_scheme_code("HOAB"), 8);
  EXPECT_EQ(advection_scheme_code("EXPONENTIAL"), 3);
  EXPECT_EQ(advection_scheme_code("MINMOD"), -1);
  EXPECT_EQ(advection_scheme_code("hoab"), -1);
}

TEST(SchemeChoice, RegularGridsAreCartesianAndUnrefinedTelescopingOnly) {
  make_uniform_cart(4, 3, 10.0f);
  EXPECT_TRUE(is_regular_grid());
  make_tel(refined_tel_text(4, 10.0f, 2, 3));
  EXPECT_FALSE(is_regular_grid());
  // A mesh of quadrilaterals all counted as rectangular elements: nregcells = ncells, but its
  // slots run around each element, so the far-upwind cell of the regular-grid corrections would
  // be taken from the wrong face.
  make_quad_mesh(4, 10.0f, 0.0f);
  grid.nregcells = grid.ncells;
  EXPECT_FALSE(is_regular_grid());
  EXPECT_EQ(defcor_name(select_advection(4, EquationKind::kScalar, is_regular_grid(), true).defcor), "DEFCORHLPAGRAD");
}

// ---- Deferred corrections ----

// Random face fluxes (opposite in the twin slots) and coefficients on the grid in place.
void random_flow(std::mt19937& rng) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const GRID_DATA& g = grid;
  for (int c = 1; c <= g.ncells; ++c) {
    for (int j = 1; j <= g.nfaceown(c); ++j) {
      const int k = g.kfaceown(c, j), n = g.cell2cell(c, k);
      const float F = u(rng);
      flow.flux(c, k) = F;
      linsys.acoef(c, k) = 0.3f + std::max(0.0f, -F);
      if (n <= 0) continue;
      flow.flux(n, g.llec2llec(c, k)) = -F;
      linsys.acoef(n, g.llec2llec(c, k)) = 0.3f + std::max(0.0f, F);
    }
  }
}

using Routine = std::function<void(const Array1<float>& u, const Array1<float>& v, const Array1<float>& ux,
                                   const Array1<float>& uy, const Array1<float>& vx, const Array1<float>& vy,
                                   Array1<float>& su, Array1<float>& sv)>;

struct NamedRoutine {
  const char* name;
  bool regular_only;
  Routine run;
};

std::vector<NamedRoutine> routines() {
  using A = const Array1<float>&;
  return {
      {"DEFCORHLPA", true, [](A u, A, A, A, A, A, Array1<float>& su, Array1<float>&) { DEFCORHLPA(u, su); }},
      {"DEFCORGAMMA", true,
       [](A u, A, A, A, A, A, Array1<float>& su, Array1<float>&) { DEFCORGAMMA(NVWEIGHT_CUBISTA, u, su); }},
      {"DEFCORHLPAGRAD", false,
       [](A u, A, A ux, A uy, A, A, Array1<float>& su, Array1<float>&) { DEFCORHLPAGRAD(u, ux, uy, su); }},
      {"DEFCORGAMMAGRAD", false,
       [](A u, A, A ux, A uy, A, A, Array1<float>& su, Array1<float>&) {
         DEFCORGAMMAGRAD(NVWEIGHT_HOAB, u, ux, uy, su);
       }},
      {"DEFCORHLPAGRADVEC", false,
       [](A u, A v, A ux, A uy, A vx, A vy, Array1<float>& su, Array1<float>& sv) {
         DEFCORHLPAGRADVEC(u, v, ux, uy, vx, vy, su, sv);
       }},
      {"DEFCORGAMMAGRADVEC", false,
       [](A u, A v, A ux, A uy, A vx, A vy, Array1<float>& su, Array1<float>& sv) {
         DEFCORGAMMAGRADVEC(NVWEIGHT_GAMMA, u, v, ux, uy, vx, vy, su, sv);
       }},
      {"DEFCORPARAGRAD", false,
       [](A, A, A ux, A uy, A, A, Array1<float>& su, Array1<float>&) { DEFCORPARAGRAD(ux, uy, su); }},
      {"DEFCORPARAGRADVEC", false,
       [](A, A, A ux, A uy, A vx, A vy, Array1<float>& su, Array1<float>& sv) {
         DEFCORPARAGRADVEC(ux, uy, vx, vy, su, sv);
       }},
      {"DEFCORPARA", false, [](A u, A, A, A, A, A, Array1<float>& su, Array1<float>&) { DEFCORPARA(u, su); }},
  };
}

void check_conservation(const char* grid_name, bool regular_grid) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> val(0.0f, 1.0f);
  random_flow(rng);
  flow.iwet(2) = 0;  // one dry cell
  const int nd = grid.ncellsD;
  Array1<float> u(nd), v(nd), ux(nd), uy(nd), vx(nd), vy(nd);
  for (int i = 1; i <= nd; ++i) {
    u(i) = val(rng);
    v(i) = val(rng);
  }
  GRADXYVEC(u, v, 1, der.dermethod, 0, ux, uy, vx, vy);
  for (const NamedRoutine& r : routines()) {
    if (r.regular_only && !regular_grid) continue;
    SCOPED_TRACE(std::string(grid_name) + " " + r.name);
    // Active entries start at 0 so that the changes are held exactly; dummy entries hold a
    // sentinel.
    Array1<float> su(nd), sv(nd);
    for (int d = grid.ncells + 1; d <= nd; ++d) su(d) = sv(d) = 5.0f;
    r.run(u, v, ux, uy, vx, vy, su, sv);
    double sum = 0.0, mag = 0.0, sumv = 0.0, magv = 0.0;
    for (int c = 1; c <= grid.ncells; ++c) {
      sum += su(c);
      mag += std::fabs(su(c));
      sumv += sv(c);
      magv += std::fabs(sv(c));
    }
    for (int d = grid.ncells + 1; d <= nd; ++d) EXPECT_TRUE(su(d) == 5.0f && sv(d) == 5.0f) << d;
    const bool skew_only = std::string(r.name).find("PARA") != std::string::npos;
    if (skew_only && regular_grid) {
      EXPECT_EQ(mag, 0.0) << "no joint or polygon cells: nothing to correct";
    } else {
      EXPECT_GT(mag, 0.0) << "the routine changed nothing";
    }
    EXPECT_LE(std::fabs(sum), 1e-6 * mag);
    EXPECT_LE(std::fabs(sumv), 1e-6 * magv);
    // A second call without resetting the source doubles the change.
    Array1<float> su2 = su, sv2 = sv;
    r.run(u, v, ux, uy, vx, vy, su2, sv2);
    for (int c = 1; c <= grid.ncells; ++c) EXPECT_NEAR(su2(c), 2.0f * su(c), 1e-6f * (1.0f + std::fabs(su(c)))) << c;
    // A uniform field changes nothing (DEFCORPARA takes its own gradients, zero up to rounding).
    Array1<float> one(nd), zero(nd), s3(nd), s4(nd);
    one.fill(2.0f);
    r.run(one, one, zero, zero, zero, zero, s3, s4);
    for (int c = 1; c <= nd; ++c) {
      EXPECT_NEAR(s3(c), 0.0f, 1e-6f) << c;
      EXPECT_EQ(s4(c), 0.0f) << c;
    }
  }
}

TEST(DeferredCorrection, ConservationOnThreeGridKinds) {
  make_uniform_cart(6, 5, 10.0f);
  init_numerics(2, 0);
  check_conservation("cartesian", true);
  make_tel(refined_tel_text(5, 10.0f, 2, 3));
  init_numerics(2, 0);
  check_conservation("telescoping", false);
  make_quad_mesh(5, 10.0f, 0.2f);
  init_numerics(2, 0);
  check_conservation("mesh", false);
}

TEST(DeferredCorrection, GradientFormMatchesRegularFormForLinearFieldsBothWays) {
  make_uniform_cart(8, 3, 10.0f);
  init_numerics(1, 0);
  for (float dir : {1.0f, -1.0f}) {
    for (int c = 1; c <= grid.ncells; ++c) {
      for (int k = 1; k <= 4; ++k) flow.flux(c, k) = 0.0f;
      flow.flux(c, 2) = dir * 2.0f;
      flow.flux(c, 4) = -dir * 2.0f;
    }
    // The field rises along +x: flow in -x sees it falling along the flow.
    const Array1<float> phi = sample([](float x, float y) { return 1.0f + 0.05f * x + 0.01f * y; });
    Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
    GRADXY(phi, 1, 1, 0, gx, gy);
    Array1<float> a(grid.ncellsD), b(grid.ncellsD);
    DEFCORHLPA(phi, a);
    DEFCORHLPAGRAD(phi, gx, gy, b);
    int changed = 0;
    for (int c = 1; c <= grid.ncells; ++c) {
      EXPECT_NEAR(a(c), b(c), 1e-5f) << "direction " << dir << " cell " << c;
      changed += a(c) != 0.0f ? 1 : 0;
    }
    EXPECT_GT(changed, 0);
  }
}

// Implicit upwind with a deferred correction, iterated to convergence in each step, for a step
// advected along a row of cells at Courant number 0.5: no new extremum, and closer to the exact
// step than upwind alone.
void advect_step(const std::function<void(const Array1<float>&, Array1<float>&)>& correction, float& overshoot,
                 float& l1) {
  const int n = 60;
  make_cart(std::vector<float>(n, 1.0f), {1.0f});
  init_numerics(1, 0);
  const float F = 1.0f, vdt = 2.0f;  // volume over time step: Courant 0.5
  for (int c = 1; c <= n; ++c) {
    flow.flux(c, 2) = F;
    flow.flux(c, 4) = -F;
  }
  Array1<float> phi(grid.ncellsD);
  phi(grid.cell2cell(1, 4)) = 1.0f;  // inflow
  const int nsteps = 40;
  for (int step = 0; step < nsteps; ++step) {
    const Array1<float> old = phi;
    Array1<float> su(grid.ncellsD);
    for (int it = 0; it < 100; ++it) {
      su.fill(0.0f);
      if (correction) correction(phi, su);
      // ap phi_i = F phi_{i-1} + V/dt phi_old + su, ap = F + V/dt: a forward sweep.
      float change = 0.0f;
      for (int c = 1; c <= n; ++c) {
        const float next = (F * phi(grid.cell2cell(c, 4)) + vdt * old(c) + su(c)) / (F + vdt);
        change = std::max(change, std::fabs(next - phi(c)));
        phi(c) = next;
      }
      if (change < 1e-7f) break;
    }
  }
  overshoot = 0.0f;
  l1 = 0.0f;
  const float front = static_cast<float>(nsteps) * F / vdt;  // the exact step has moved 20 cells
  for (int c = 1; c <= n; ++c) {
    overshoot = std::max(overshoot, std::max(phi(c) - 1.0f, -phi(c)));
    const float exact = grid.x(c) < front ? 1.0f : 0.0f;
    l1 += std::fabs(phi(c) - exact);
  }
}

TEST(DeferredCorrection, BoundedAndSharperThanUpwind) {
  float over = 0.0f, l1_upwind = 0.0f;
  advect_step(nullptr, over, l1_upwind);
  const std::pair<const char*, std::function<void(const Array1<float>&, Array1<float>&)>> schemes[] = {
      {"HLPA", [](const Array1<float>& p, Array1<float>& su) { DEFCORHLPA(p, su); }},
      {"GAMMA", [](const Array1<float>& p, Array1<float>& su) { DEFCORGAMMA(NVWEIGHT_GAMMA, p, su); }},
      {"CUBISTA", [](const Array1<float>& p, Array1<float>& su) { DEFCORGAMMA(NVWEIGHT_CUBISTA, p, su); }},
  };
  for (const auto& [name, fn] : schemes) {
    float l1 = 0.0f;
    advect_step(fn, over, l1);
    EXPECT_LE(over, 1e-5f) << name;
    EXPECT_LT(l1, l1_upwind) << name;
  }
}

TEST(DeferredCorrection, ResultsDoNotDependOnTheThreadCount) {
  // Every face is written by its owner only and every row summed by its own iteration, so one
  // thread and four give the same bits.
  make_quad_mesh(12, 10.0f, 0.2f);
  init_numerics(2, 5);
  std::mt19937 rng(9);
  random_flow(rng);
  std::uniform_real_distribution<float> val(0.0f, 1.0f);
  const int nd = grid.ncellsD;
  Array1<float> u(nd), v(nd);
  for (int i = 1; i <= nd; ++i) {
    u(i) = val(rng);
    v(i) = val(rng);
  }
  Array1<float> out[2][6];
  for (int t = 0; t < 2; ++t) {
    omp_set_num_threads(t == 0 ? 1 : 4);
    for (auto& a : out[t]) a.resize(nd);
    GRADXYVEC(u, v, 1, 2, der.slopelimiter, out[t][0], out[t][1], out[t][2], out[t][3]);
    DEFCORGAMMAGRADVEC(NVWEIGHT_CUBISTA, u, v, out[t][0], out[t][1], out[t][2], out[t][3], out[t][4], out[t][5]);
  }
  omp_set_num_threads(2);
  for (int a = 0; a < 6; ++a) EXPECT_EQ(out[0][a], out[1][a]) << a;
}

TEST(SkewnessTerm, OffsetCasesOfJointFaces) {
  // A 10 m cell (1) whose east side borders two 5 m cells (2 north, 3 south). Cell 1 owns both
  // step faces and has offsets of +-2.5 m on them; the small cells' offsets are non-zero too.
  // The face between the two small cells has no offset on either side.
  make_tel(
      "east step\n0 0 0 3\n"
      "1  5.0 5.0 10 10  0 0 2 3 0 0 0 0  1.0\n"
      "2 12.5 7.5  5  5  0 0 0 0 3 0 1 0  1.0\n"
      "3 12.5 2.5  5  5  2 0 0 0 0 0 1 0  1.0\n");
  init_numerics(2, 0);
  std::mt19937 rng(5);
  random_flow(rng);
  const int nd = grid.ncellsD;
  Array1<float> gx(nd), gy(nd), su(nd);
  // Zero gradients: nothing.
  DEFCORPARAGRAD(gx, gy, su);
  for (int c = 1; c <= nd; ++c) EXPECT_EQ(su(c), 0.0f);
  // Gradients at the small cells only: the owner's offset exceeds 1e-6, so only the owner's
  // (zero) gradient is used, and the small cells' own face has no offsets at all.
  gx.fill(1.0f);
  gy.fill(1.0f);
  gx(1) = gy(1) = 0.0f;
  DEFCORPARAGRAD(gx, gy, su);
  for (int c = 1; c <= nd; ++c) EXPECT_EQ(su(c), 0.0f) << c;
  // The owner's gradient: each step face carries (a + F) g(1) rpy(1, k), and its neighbour the
  // opposite amount.
  gx.fill(0.0f);
  gy.fill(0.0f);
  gy(1) = 0.4f;
  DEFCORPARAGRAD(gx, gy, su);
  float total = 0.0f;
  for (int k = 1; k <= grid.ncface(1); ++k) {
    const int n = grid.cell2cell(1, k);
    if (n > grid.ncells) continue;
    const float s = (linsys.acoef(1, k) + flow.flux(1, k)) * 0.4f * grid.rpy(1, k);
    EXPECT_NEAR(su(n), s, 1e-6f) << n;
    total += s;
  }
  EXPECT_NEAR(su(1), -total, 1e-6f);
  EXPECT_NE(total, 0.0f);
}

}  // namespace
}  // namespace tav
