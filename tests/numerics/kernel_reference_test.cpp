// The restructured numerics kernels against plain references, bit for bit, on a Cartesian grid, a
// telescoping grid with 2:1 steps and a distorted triangle mesh, with dry cells, on 1, 4 and 8
// threads: the two-component gradients against the scalar gradient of each component, the
// limited gradients against the unlimited ones with the limiter as a call of its own, and the
// deferred corrections with gradients, every scheme, against a plain serial sum of the face terms
// (Cartesian grid), and the vector routines against the scalar ones with face buffers full of NaN
// (every grid: a slot the sums read but no face wrote would show); the corrected gradients of
// meshes against their coefficient lists summed plainly.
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

// The corrected gradient of one cell as the coefficient lists define it, serially: the base
// lists in difference form (every entry, the cell's own included; a listed cell that the option
// leaves out enters with the cell's value), then each correction row on the gradients held on
// entry (g0x, g0y), and a cell with an implicit block takes its inverse.
void plain_corrected_cell(int i, const Array1<float>& phi, int iopt, const Array1<float>& g0x,
                          const Array1<float>& g0y, float& dx, float& dy) {
  const GRADCOEF& gc = gradcoef;
  const auto use = [&](int n) { return iopt == 0 || flow.iwet(n) == 1 || (iopt == 2 && n <= grid.ncells); };
  dx = dy = 0.0f;
  if (iopt == 1 && flow.iwet(i) != 1) return;
  for (int t = 1; t <= gc.ncoefx(i); ++t) {
    const int n = gc.kcoefx(i, t);
    dx += gc.coefx(i, t) * ((use(n) ? phi(n) : phi(i)) - phi(i));
  }
  for (int t = 1; t <= gc.ncoefy(i); ++t) {
    const int n = gc.kcoefy(i, t);
    dy += gc.coefy(i, t) * ((use(n) ? phi(n) : phi(i)) - phi(i));
  }
  if (i > grid.npolycells || flow.iwet(i) != 1) return;
  const ReconSelf& s = gc.reconself(i);
  const auto in_block = [&](int n) { return s.implicit && n == i; };
  const auto active = [&](int n) { return n <= grid.ncells && flow.iwet(n) == 1; };
  for (int t = 1; t <= gc.nreconx(i); ++t) {
    const int n = gc.kreconx(i, t);
    if (!in_block(n) && active(n)) dx = dx + gc.reconxx(i, t) * g0x(n) + gc.reconxy(i, t) * g0y(n);
  }
  for (int t = 1; t <= gc.nrecony(i); ++t) {
    const int n = gc.krecony(i, t);
    if (!in_block(n) && active(n)) dy = dy + gc.reconyx(i, t) * g0x(n) + gc.reconyy(i, t) * g0y(n);
  }
  if (!s.implicit) return;
  const float x = dx, y = dy;
  dx = s.mxx * x + s.mxy * y;
  dy = s.myx * x + s.myy * y;
}

// The corrected gradients of u and v (GRADXY, GRADXYVEC, on entry the gradients g0, h0) against
// plain_corrected_cell at every cell, bit for bit, for every option and thread count.
void expect_plain_corrected(const Array1<float>& u, const Array1<float>& v, const Array1<float>& g0,
                            const Array1<float>& h0) {
  const int n = grid.ncells;
  for (const int iopt : {0, 1, 2}) {
    SCOPED_TRACE("option " + std::to_string(iopt));
    Array1<float> rux(grid.ncellsD), ruy(grid.ncellsD), rvx(grid.ncellsD), rvy(grid.ncellsD);
    for (int i = 1; i <= n; ++i) {
      plain_corrected_cell(i, u, iopt, g0, h0, rux(i), ruy(i));
      plain_corrected_cell(i, v, iopt, h0, g0, rvx(i), rvy(i));
    }
    for (const int t : kThreads) {
      SCOPED_TRACE(std::to_string(t) + " threads");
      omp_set_num_threads(t);
      Array1<float> sx = g0, sy = h0;
      GRADXY(u, iopt, 2, 0, sx, sy);
      EXPECT_EQ(first_difference(sx, rux, n), 0);
      EXPECT_EQ(first_difference(sy, ruy, n), 0);
      Array1<float> ux = g0, uy = h0, vx = h0, vy = g0;
      GRADXYVEC(u, v, iopt, 2, 0, ux, uy, vx, vy);
      EXPECT_EQ(first_difference(ux, rux, n), 0);
      EXPECT_EQ(first_difference(uy, ruy, n), 0);
      EXPECT_EQ(first_difference(vx, rvx, n), 0);
      EXPECT_EQ(first_difference(vy, rvy, n), 0);
    }
  }
}

// On meshes the corrected gradients take each cell's base sums and correction in one pass, and
// leave out the cell's own entry of the base lists (it adds +-0). Against the lists summed
// plainly, bit for bit: distorted triangles (implicit blocks and least-squares cells among them)
// and skewed quadrilaterals, dry cells, every option, 1 to 8 threads, and a field with an
// infinite and a NaN cell, where the own entry does not add 0 and must be kept.
TEST_F(KernelReference, CorrectedMeshGradientsMatchTheirListsSummedPlainly) {
  const GridCase meshes[] = {{"distorted triangles", [] { make_jittered_tri_mesh(21, 10.0f, 0.3f, 9); }},
                             {"skewed quadrilaterals", [] { make_jittered_quad_mesh(15, 10.0f, 0.4f, 5); }}};
  for (const GridCase& m : meshes) {
    SCOPED_TRACE(m.name);
    m.make();
    init_numerics(2, 0);
    ASSERT_EQ(der.dermethod, 2);
    ASSERT_EQ(grid.npolycells, grid.ncells);
    some_dry();
    int implicit = 0;
    for (int c = 1; c <= grid.npolycells; ++c) implicit += gradcoef.reconself(c).implicit ? 1 : 0;
    EXPECT_GT(implicit, 0);
    const int n = grid.ncells;
    Array1<float> u = field(0.013f, 0.021f), v = field(0.031f, 0.011f);
    const Array1<float> g0 = field(0.002f, 0.005f), h0 = field(0.004f, 0.003f);
    for (const bool finite : {true, false}) {
      SCOPED_TRACE(finite ? "finite fields" : "an infinite and a NaN cell");
      if (!finite) {
        // The infinity where the own entry alone makes the sum a NaN: every other entry of the
        // cell's x list made to weigh the same way (the lists are the test's to set), so that
        // without the own entry the sum would be an infinity; a cell without an implicit block,
        // which would mix the y sum's NaN into x.
        GRADCOEF& gc = gradcoef;
        int c = n / 3;
        while (flow.iwet(c) != 1 || gc.ncoefx(c) < 3 || gc.kcoefx(c, 1) != c || gc.reconself(c).implicit) ++c;
        float own = 0.0f;
        for (int t = 2; t <= gc.ncoefx(c); ++t) {
          gc.coefx(c, t) = std::fabs(gc.coefx(c, t));
          own -= gc.coefx(c, t);
        }
        gc.coefx(c, 1) = own;
        refresh_list_flags();
        u(c) = std::numeric_limits<float>::infinity();
        v(2 * n / 3) = std::numeric_limits<float>::quiet_NaN();
      }
      expect_plain_corrected(u, v, g0, h0);
    }
  }
}

// A mesh cell's x and y lists merged into one row, with a zero weight where a list lacks the
// entry: an infinite value or earlier gradient at a cell that only one direction lists must leave
// the other direction's sum as its own list gives it, at every cell and thread count.
TEST_F(KernelReference, ValuesListedInOneDirectionOnlyKeepTheOtherDirectionsSum) {
  make_jittered_tri_mesh(21, 10.0f, 0.3f, 9);
  init_numerics(2, 0);
  GRADCOEF& gc = gradcoef;
  auto listed = [](int c, int n, const Array1<int>& count, const FaceArray<int>& list) {
    for (int t = 1; t <= count(c); ++t)
      if (list(c, t) == n) return true;
    return false;
  };
  // A neighbour in one base list of its cell only, and one in one correction list only; their
  // cells' implicit blocks are cleared (the tables are the test's to set), since a block would mix
  // the other direction's sum into each.
  int base_only = 0, recon_only = 0;
  for (int c = 1; c <= grid.ncells && (base_only == 0 || recon_only == 0); ++c) {
    if ((gc.listflags(c) & kPackedRows) == 0) continue;
    for (int k = 1; k <= grid.ncface(c); ++k) {
      const int n = grid.cell2cell(c, k);
      if (n <= 0 || n > grid.ncells) continue;
      if (base_only == 0 && listed(c, n, gc.ncoefx, gc.kcoefx) != listed(c, n, gc.ncoefy, gc.kcoefy)) {
        base_only = n;
        gc.reconself(c) = ReconSelf{};
      }
      if (recon_only == 0 && listed(c, n, gc.nreconx, gc.kreconx) != listed(c, n, gc.nrecony, gc.krecony)) {
        recon_only = n;
        gc.reconself(c) = ReconSelf{};
      }
    }
  }
  ASSERT_GT(base_only, 0);
  ASSERT_GT(recon_only, 0);
  refresh_list_flags();
  Array1<float> u = field(0.013f, 0.021f), v = field(0.031f, 0.011f), g0 = field(0.002f, 0.005f);
  const Array1<float> h0 = field(0.004f, 0.003f);
  u(base_only) = std::numeric_limits<float>::infinity();
  g0(recon_only) = -std::numeric_limits<float>::infinity();
  expect_plain_corrected(u, v, g0, h0);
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
      // The skewness-only correction fills the slots of a mesh's polygon rows without a zeroing
      // pass: a slot it missed would show here as a NaN.
      for (const int scheme : {0, 1, 2}) {
        SCOPED_TRACE(scheme == 0 ? "GAMMA" : scheme == 1 ? "HLPA" : "skewness only");
        Array1<float> su = s0, sv = s0, ru = s0, rv = s0;
        poison_buffers();
        if (scheme == 1) {
          DEFCORHLPAGRADVEC(u, v, ux, uy, vx, vy, su, sv);
        } else if (scheme == 0) {
          DEFCORGAMMAGRADVEC(NVWEIGHT_GAMMA, u, v, ux, uy, vx, vy, su, sv);
        } else {
          DEFCORPARAGRADVEC(ux, uy, vx, vy, su, sv);
        }
        poison_buffers();
        if (scheme == 1) {
          DEFCORHLPAGRAD(u, ux, uy, ru);
          DEFCORHLPAGRAD(v, vx, vy, rv);
        } else if (scheme == 0) {
          DEFCORGAMMAGRAD(NVWEIGHT_GAMMA, u, ux, uy, ru);
          DEFCORGAMMAGRAD(NVWEIGHT_GAMMA, v, vx, vy, rv);
        } else {
          DEFCORPARAGRAD(ux, uy, ru);
          DEFCORPARAGRAD(vx, vy, rv);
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
