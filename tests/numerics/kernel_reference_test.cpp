// The restructured numerics kernels against plain references, bit for bit, on a Cartesian grid, a
// telescoping grid with 2:1 steps and a distorted triangle mesh, with dry cells, on 1, 4 and 8
// threads: the two-component gradients against the scalar gradient of each component, the
// limited gradients against the unlimited ones with the limiter as a call of its own, and the
// deferred corrections with gradients, every scheme, against a plain serial sum of the face terms
// (Cartesian grid), and the vector routines against the scalar ones with face buffers full of NaN
// (every grid: a slot the sums read but no face wrote would show).
#include <bit>
#include <cstdint>
#include <limits>
#include <random>

#include "numerics/nv_weights.h"
#include "numerics_fixture.h"

namespace tav::testing_num {
namespace {

const int kThreads[] = {1, 4, 8};

// Index of the first cell whose bits differ, 0 when every cell of 1..n matches.
int first_difference(const Array1<float>& a, const Array1<float>& b, int n) {
  for (int i = 1; i <= n; ++i)
    if (std::bit_cast<uint32_t>(a(i)) != std::bit_cast<uint32_t>(b(i))) return i;
  return 0;
}

struct GridCase {
  std::string name;
  std::function<void()> make;
};
std::vector<GridCase> grids() {
  return {{"cartesian", [] { make_uniform_cart(37, 29, 10.0f); }},
          {"telescoping with 2:1 steps", [] { make_tel(refined_tel_text(24, 10.0f, 7, 15)); }},
          {"distorted triangles", [] { make_jittered_tri_mesh(21, 10.0f, 0.3f, 9); }}};
}

// Every seventh cell dry, and a band of dry cells.
void some_dry() {
  for (int i = 1; i <= grid.ncells; ++i)
    if (i % 7 == 3 || (grid.x(i) > 100.0f && grid.x(i) < 130.0f && grid.y(i) < 80.0f)) flow.iwet(i) = 0;
}

Array1<float> field(float a, float b) {
  return sample([a, b](float x, float y) { return std::sin(a * x + 0.3f) * std::cos(b * y) + 0.002f * x * y / 100.0f; });
}

class KernelReference : public ::testing::Test {
 protected:
  void TearDown() override { omp_set_num_threads(1); }
};

TEST_F(KernelReference, VectorGradientsMatchTheScalarGradientOfEachComponent) {
  for (const GridCase& gc : grids()) {
    // (derivative method, limiter): each method unlimited, both BJ functions.
    for (const auto& [method, limiter] : {std::pair{1, 0}, std::pair{2, 0}, std::pair{6, 0}, std::pair{1, 5},
                                          std::pair{2, 6}}) {
      {
        SCOPED_TRACE(gc.name + ", method " + std::to_string(method) + ", limiter " + std::to_string(limiter));
        gc.make();
        init_numerics(method, limiter);
        some_dry();
        const Array1<float> u = field(0.013f, 0.021f), v = field(0.031f, 0.011f);
        // The entry values matter to the lagged corrections: the same in both.
        const Array1<float> g0 = field(0.002f, 0.005f);
        const int n = grid.ncells;
        for (const int iopt : {0, 1, 2}) {
          SCOPED_TRACE("option " + std::to_string(iopt));
          for (const int t : kThreads) {
            SCOPED_TRACE(std::to_string(t) + " threads");
            omp_set_num_threads(t);
            Array1<float> ux = g0, uy = g0, vx = g0, vy = g0;
            GRADXYVEC(u, v, iopt, der.dermethod, limiter, ux, uy, vx, vy);
            Array1<float> sux = g0, suy = g0, svx = g0, svy = g0;
            GRADXY(u, iopt, der.dermethod, limiter, sux, suy);
            GRADXY(v, iopt, der.dermethod, limiter, svx, svy);
            EXPECT_EQ(first_difference(ux, sux, n), 0);
            EXPECT_EQ(first_difference(uy, suy, n), 0);
            EXPECT_EQ(first_difference(vx, svx, n), 0);
            EXPECT_EQ(first_difference(vy, svy, n), 0);
            if (limiter == 0) continue;
            // The unlimited gradients, then the limiter as a pass of its own.
            const SlopeFn psi = limiter == 5 ? SLOPE_BJ : SLOPE_BJV;
            Array1<float> rux = g0, ruy = g0, rvx = g0, rvy = g0;
            GRADXYVEC(u, v, iopt, der.dermethod, 0, rux, ruy, rvx, rvy);
            BJLIMVEC(psi, u, v, rux, ruy, rvx, rvy);
            EXPECT_EQ(first_difference(ux, rux, n), 0);
            EXPECT_EQ(first_difference(uy, ruy, n), 0);
            EXPECT_EQ(first_difference(vx, rvx, n), 0);
            EXPECT_EQ(first_difference(vy, rvy, n), 0);
            Array1<float> rpx = g0, rpy = g0;
            GRADXY(u, iopt, der.dermethod, 0, rpx, rpy);
            BJLIM(psi, u, rpx, rpy);
            EXPECT_EQ(first_difference(sux, rpx, n), 0);
            EXPECT_EQ(first_difference(suy, rpy, n), 0);
          }
        }
      }
    }
  }
}

// Fluxes of both signs, opposite in the twin slots, and face coefficients.
void random_fluxes() {
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  const GRID_DATA& g = grid;
  for (int c = 1; c <= g.ncells; ++c) {
    for (int j = 1; j <= g.nfaceown(c); ++j) {
      const int k = g.kfaceown(c, j), n = g.cell2cell(c, k);
      const float F = d(rng);
      flow.flux(c, k) = F;
      linsys.acoef(c, k) = 0.3f + std::max(0.0f, -F);
      if (n <= 0) continue;
      flow.flux(n, g.llec2llec(c, k)) = -F;
      linsys.acoef(n, g.llec2llec(c, k)) = 0.3f + std::max(0.0f, F);
    }
  }
}

// The GAMMA weight by its two intervals, as the scheme defines it.
float plain_gamma(float x) {
  if (x > 0.0f && x <= 0.5f) return 2.0f * x;
  if (x > 0.5f && x <= 1.0f) return 1.0f;
  return 0.0f;
}

// A scheme of the gradient corrections: HLPA (no weight) or a normalised-variable weight.
struct SchemeCase {
  std::string name;
  NvWeightFn weight;  // nullptr for HLPA
};
std::vector<SchemeCase> schemes() {
  return {{"HLPA", nullptr},
          {"GAMMA", plain_gamma},
          {"CUBISTA", NVWEIGHT_CUBISTA},
          {"ALVSMART", NVWEIGHT_ALVSMART},
          {"HOAB", NVWEIGHT_HOAB}};
}

// The correction of one face of a Cartesian grid as the scheme defines it, owner's view: whether
// it applies, and its value.
bool scheme_face(const SchemeCase& sc, int P, int k, int N, int kk, const Array1<float>& phi, const Array1<float>& gx,
                 const Array1<float>& gy, float& v) {
  const GRID_DATA& g = grid;
  const float F = flow.flux(P, k);
  const float pP = phi(P) + 0.0f, pN = phi(N) + 0.0f;  // a regular face has no skewness shift
  const bool p_up = F > 0.0f;
  const int up = p_up ? P : N, ku = p_up ? k : kk;
  const float pu = p_up ? pP : pN, pd = p_up ? pN : pP;
  float gp = g.idirface(P, k) % 2 == 0 ? gx(up) * g.dnx(up, ku) : gy(up) * g.dny(up, ku);
  gp = std::copysign(std::max(std::fabs(gp), 1e-6f), gp);
  const float x = 1.0f - 0.5f * (pd - pu) / gp;
  if (!(x > 0.0f && x < 1.0f)) return false;
  if (sc.weight == nullptr) {
    v = F * (pd - pu) * x;
    return true;
  }
  const float f = intp.fintp(P, k);
  v = sc.weight(x) * ((1.0f - f) * pP + f * pN - pu) * F;
  return true;
}

// The plain serial frame: every slot zeroed, each owned face between wet active cells stores v
// and -v, each row's slots summed in slot order and subtracted.
void reference_correction(const SchemeCase& sc, const Array1<float>& phi, const Array1<float>& gx,
                          const Array1<float>& gy, Array1<float>& su) {
  const GRID_DATA& g = grid;
  FaceArray<float> dc(g.ncellsD, g.nmaxfaces);
  for (int P = 1; P <= g.ncells; ++P) {
    if (flow.iwet(P) == 0) continue;
    for (int j = 1; j <= g.nfaceown(P); ++j) {
      const int k = g.kfaceown(P, j), N = g.cell2cell(P, k);
      if (N <= 0 || N > g.ncells || flow.iwet(N) == 0) continue;
      const int kk = g.llec2llec(P, k);
      float v = 0.0f;
      if (!scheme_face(sc, P, k, N, kk, phi, gx, gy, v)) continue;
      dc(P, k) = v;
      dc(N, kk) = -v;
    }
  }
  for (int c = 1; c <= g.ncells; ++c) {
    float s = 0.0f;
    for (int j = 1; j <= g.ncface(c); ++j) s += dc(c, j);
    su(c) = su(c) - s;
  }
}

// Every scheme, vector and scalar routines, against the plain frame. Fluxes of both signs and
// some exactly 0 (the upwind side is then the neighbour), values of -0, dry cells, and more
// faces than one batch of the restructured loops holds.
TEST_F(KernelReference, GradientCorrectionsMatchThePlainFrameOnACartesianGrid) {
  make_uniform_cart(37, 29, 10.0f);
  init_numerics();
  some_dry();
  random_fluxes();
  for (int c = 5; c <= grid.ncells; c += 9) {
    const int k = grid.kfaceown(c, 1), n = grid.cell2cell(c, k);
    flow.flux(c, k) = 0.0f;
    if (n > 0) flow.flux(n, grid.llec2llec(c, k)) = -0.0f;
  }
  Array1<float> u = field(0.013f, 0.021f), v = field(0.031f, 0.011f);
  for (int i = 1; i <= grid.ncellsD; i += 13) u(i) = -0.0f;
  Array1<float> ux(grid.ncellsD), uy(grid.ncellsD), vx(grid.ncellsD), vy(grid.ncellsD);
  GRADXYVEC(u, v, 1, der.dermethod, 0, ux, uy, vx, vy);
  const Array1<float> s0 = field(0.05f, 0.07f);
  for (const SchemeCase& sc : schemes()) {
    SCOPED_TRACE(sc.name);
    Array1<float> ru = s0, rv = s0;
    reference_correction(sc, u, ux, uy, ru);
    reference_correction(sc, v, vx, vy, rv);
    for (const int t : kThreads) {
      SCOPED_TRACE(std::to_string(t) + " threads");
      omp_set_num_threads(t);
      Array1<float> su = s0, sv = s0, ss = s0;
      if (sc.weight == nullptr) {
        DEFCORHLPAGRADVEC(u, v, ux, uy, vx, vy, su, sv);
        DEFCORHLPAGRAD(u, ux, uy, ss);
      } else {
        // The routines take the model's own weight functions.
        const NvWeightFn w = sc.name == "GAMMA" ? NVWEIGHT_GAMMA : sc.weight;
        DEFCORGAMMAGRADVEC(w, u, v, ux, uy, vx, vy, su, sv);
        DEFCORGAMMAGRAD(w, u, ux, uy, ss);
      }
      EXPECT_EQ(first_difference(su, ru, grid.ncells), 0);
      EXPECT_EQ(first_difference(sv, rv, grid.ncells), 0);
      EXPECT_EQ(first_difference(ss, ru, grid.ncells), 0);
    }
  }
}

// Face buffers of the size the routines use, full of NaN.
void poison_buffers() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (FaceArray<float>* b : {&numerics_work.dcu, &numerics_work.dcv}) {
    b->resize(grid.ncellsD, grid.nmaxfaces);
    b->fill(nan);
  }
}

TEST_F(KernelReference, VectorCorrectionsMatchTheScalarOnesWithoutReadingUnwrittenSlots) {
  for (const GridCase& gc : grids()) {
    SCOPED_TRACE(gc.name);
    gc.make();
    init_numerics();
    some_dry();
    random_fluxes();
    const Array1<float> u = field(0.013f, 0.021f), v = field(0.031f, 0.011f);
    Array1<float> ux(grid.ncellsD), uy(grid.ncellsD), vx(grid.ncellsD), vy(grid.ncellsD);
    GRADXYVEC(u, v, 1, der.dermethod, 0, ux, uy, vx, vy);
    const Array1<float> s0 = field(0.05f, 0.07f);
    const int n = grid.ncells;
    for (const int t : kThreads) {
      SCOPED_TRACE(std::to_string(t) + " threads");
      omp_set_num_threads(t);
      for (const bool hlpa : {false, true}) {
        SCOPED_TRACE(hlpa ? "HLPA" : "GAMMA");
        Array1<float> su = s0, sv = s0, ru = s0, rv = s0;
        poison_buffers();
        if (hlpa) {
          DEFCORHLPAGRADVEC(u, v, ux, uy, vx, vy, su, sv);
        } else {
          DEFCORGAMMAGRADVEC(NVWEIGHT_GAMMA, u, v, ux, uy, vx, vy, su, sv);
        }
        poison_buffers();
        if (hlpa) {
          DEFCORHLPAGRAD(u, ux, uy, ru);
          DEFCORHLPAGRAD(v, vx, vy, rv);
        } else {
          DEFCORGAMMAGRAD(NVWEIGHT_GAMMA, u, ux, uy, ru);
          DEFCORGAMMAGRAD(NVWEIGHT_GAMMA, v, vx, vy, rv);
        }
        for (int i = 1; i <= n; ++i) ASSERT_FALSE(std::isnan(su(i)) || std::isnan(sv(i))) << "cell " << i;
        EXPECT_EQ(first_difference(su, ru, n), 0);
        EXPECT_EQ(first_difference(sv, rv, n), 0);
      }
    }
  }
}

}  // namespace
}  // namespace tav::testing_num
