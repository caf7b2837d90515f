// Gradient coefficients, cell gradients, the joint-cell variants and one-cell derivatives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "numerics_fixture.h"

namespace tav {
namespace {

using namespace testing_num;

float list_weight(int c, int n, bool xlist) {
  const GRADCOEF& gc = gradcoef;
  const int cnt = xlist ? gc.ncoefx(c) : gc.ncoefy(c);
  for (int t = 1; t <= cnt; ++t)
    if ((xlist ? gc.kcoefx(c, t) : gc.kcoefy(c, t)) == n) return xlist ? gc.coefx(c, t) : gc.coefy(c, t);
  return 0.0f;
}

TEST(GradCoef, UniformCellIsCentralDifferenceInFaceOrder) {
  make_uniform_cart(3, 3, 10.0f);
  init_numerics();
  EXPECT_EQ(der.dermethod, 1);  // no joint or polygon cells
  const int c = 5;               // the centre cell
  const GRADCOEF& gc = gradcoef;
  ASSERT_EQ(gc.ncoefx(c), 2);
  EXPECT_EQ(gc.kcoefx(c, 1), grid.cell2cell(c, 2));
  EXPECT_FLOAT_EQ(gc.coefx(c, 1), 0.05f);
  EXPECT_EQ(gc.kcoefx(c, 2), grid.cell2cell(c, 4));
  EXPECT_FLOAT_EQ(gc.coefx(c, 2), -0.05f);
  ASSERT_EQ(gc.ncoefy(c), 2);
  EXPECT_EQ(gc.kcoefy(c, 1), grid.cell2cell(c, 1));
  EXPECT_FLOAT_EQ(gc.coefy(c, 1), 0.05f);
  EXPECT_EQ(gc.kcoefy(c, 2), grid.cell2cell(c, 3));
  EXPECT_FLOAT_EQ(gc.coefy(c, 2), -0.05f);
  // Column extents of an all-regular grid: nmaxfacesx + 1.
  EXPECT_EQ(gc.coefx.nslots(), grid.nmaxfacesx + 1);
  // A cell at the edge lists its dummy cell like an interior neighbour of the same size.
  EXPECT_FLOAT_EQ(list_weight(1, grid.cell2cell(1, 4), true), -0.05f);
  for (int d = grid.ncells + 1; d <= grid.ncellsD; ++d) {
    EXPECT_EQ(gc.ncoefx(d), 0);
    EXPECT_EQ(gc.ncoefy(d), 0);
  }
}

TEST(GradCoef, UnevenSpacingStoresOwnWeightFirstAndListsSumToZero) {
  make_cart({4.0f, 9.0f, 20.0f, 7.0f}, {5.0f, 13.0f, 6.0f});
  init_numerics();
  const GRADCOEF& gc = gradcoef;
  EXPECT_EQ(gc.kcoefx(2, 1), 2);  // the 9 m cell between 4 m and 20 m cells
  for (int c = 1; c <= grid.ncells; ++c) {
    for (bool xl : {true, false}) {
      const int n = xl ? gc.ncoefx(c) : gc.ncoefy(c);
      float s = 0.0f, m = 0.0f;
      for (int t = 1; t <= n; ++t) {
        const float w = xl ? gc.coefx(c, t) : gc.coefy(c, t);
        s += w;
        m = std::max(m, std::fabs(w));
      }
      EXPECT_LE(std::fabs(s), 1e-6f * m) << c;
    }
  }
}

TEST(GradCoef, CoarseCellsKeepTheirWeights) {
  // 20 km cells: 0.5/dx = 2.5e-5 lies below the absolute 5e-5 drop; the relative threshold keeps
  // the central weights, so a bed slope on such a grid is not lost.
  make_uniform_cart(3, 3, 20000.0f);
  init_numerics();
  const Array1<float> phi = sample([](float x, float y) { return 1e-3f * x - 2e-3f * y; });
  Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
  GRADXY(phi, 0, der.dermethod, 0, gx, gy);
  EXPECT_NEAR(gx(5), 1e-3f, 1e-7f);
  EXPECT_NEAR(gy(5), -2e-3f, 1e-7f);
}

TEST(GradCoef, MissingFaceStopsWithTheWeights) {
  make_uniform_cart(3, 3, 10.0f);
  grid.ncface(5) = 3;  // the west face is missing from the list
  flow = FLOW_STATE{};
  HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
  INTP_INIT();
  der = DER_SETTINGS{};
  ConsoleCapture cap;
  try {
    DER_INIT();
    FAIL() << "expected a stop";
  } catch (const RunStop& s) {
    EXPECT_EQ(s.status, 1);
  }
  const auto lines = cap.lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "ERROR: Problem calculating gradient coefficients");
  EXPECT_NE(lines[1].find("5"), std::string::npos);
  EXPECT_NE(lines[1].find("0.100000001"), std::string::npos);  // Sx: the east weight left alone
  EXPECT_NE(lines[2].find("-5.00000007E-02"), std::string::npos);
}

// phi = 3 + 0.2x - 0.5y has the gradient (0.2, -0.5) exactly wherever the faces are complete.
float linear(float x, float y) { return 3.0f + 0.2f * x - 0.5f * y; }

TEST(Gradients, LinearFieldExactOnUniformAndStretchedGrids) {
  for (int stretched : {0, 1}) {
    if (stretched) {
      make_cart({3.0f, 5.0f, 8.0f, 13.0f, 9.0f, 6.0f}, {4.0f, 7.0f, 11.0f, 6.0f, 3.0f});
    } else {
      make_uniform_cart(5, 5, 10.0f);
    }
    init_numerics(1, 0);
    const Array1<float> phi = sample(linear);
    Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
    GRADXY(phi, 0, 1, 0, gx, gy);
    for (int c = 1; c <= grid.ncells; ++c) {
      // Dummy cells lie at mirror positions, so the field is linear through them too.
      EXPECT_NEAR(gx(c), 0.2f, 1e-5f) << "stretched " << stretched << " cell " << c;
      EXPECT_NEAR(gy(c), -0.5f, 1e-5f) << "stretched " << stretched << " cell " << c;
    }
  }
}

TEST(Gradients, ErrorFallsWithSquareOfSpacing) {
  const float k = 2.0f * 3.1415927f / 100.0f;
  auto f = [k](float x, float y) { return std::sin(k * x) * std::cos(k * y); };
  float prev = 0.0f;
  for (int n : {16, 32, 64}) {
    make_uniform_cart(n, n, 100.0f / static_cast<float>(n));
    init_numerics(1, 0);
    const Array1<float> phi = sample(f);
    Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
    GRADXY(phi, 0, 1, 0, gx, gy);
    float err = 0.0f;
    for (int c = 1; c <= grid.ncells; ++c) {
      if (!interior(c)) continue;
      const float x = grid.x(c), y = grid.y(c);
      err = std::max(err, std::fabs(gx(c) - k * std::cos(k * x) * std::cos(k * y)));
      err = std::max(err, std::fabs(gy(c) + k * std::sin(k * x) * std::sin(k * y)));
    }
    if (prev > 0.0f) {
      EXPECT_NEAR(prev / err, 4.0f, 0.4f) << n;
    }
    prev = err;
  }
}

// Feeds the gradients back until they settle: CBGGCR's correction is lagged.
void iterate_cbggcr(const Array1<float>& phi, Array1<float>& gx, Array1<float>& gy, int iterations) {
  for (int it = 0; it < iterations; ++it) GRADXY(phi, 0, 2, 0, gx, gy);
}

// Cells two layers off the boundary: the faces to dummy cells get no correction, and their error
// reaches the next layer through the lagged gradients.
bool off_boundary(int c) {
  if (!interior(c)) return false;
  for (int k = 1; k <= grid.ncface(c); ++k)
    if (!interior(grid.cell2cell(c, k))) return false;
  return true;
}

float max_interior_error(const Array1<float>& gx, const Array1<float>& gy, int* worst = nullptr) {
  float err = 0.0f;
  for (int c = 1; c <= grid.ncells; ++c) {
    if (!off_boundary(c)) continue;
    const float e = std::max(std::fabs(gx(c) - 0.2f), std::fabs(gy(c) + 0.5f));
    if (e > err) {
      err = e;
      if (worst != nullptr) *worst = c;
    }
  }
  return err;
}

TEST(Gradients, CorrectedGradientsConvergeOnMeshes) {
  // Right triangles (the line between centroids is not normal to the diagonal faces) and
  // quadrilaterals with shifted nodes.
  for (int kind : {0, 1}) {
    if (kind == 0) {
      make_tri_mesh(8, 10.0f, 0.0f);
    } else {
      make_quad_mesh(8, 10.0f, 0.2f);
    }
    init_numerics(2, 0);
    ASSERT_EQ(der.dermethod, 2);
    const Array1<float> phi = sample(linear);
    Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
    GRADXY(phi, 0, 1, 0, gx, gy);
    const float first = max_interior_error(gx, gy);
    iterate_cbggcr(phi, gx, gy, 60);
    EXPECT_GT(first, 1e-3f) << "the plain Green-Gauss gradient is not exact on skewed cells";
    EXPECT_LT(max_interior_error(gx, gy), 1e-4f) << (kind == 0 ? "triangles" : "quads");
  }
}

TEST(Gradients, CorrectedGradientsOnTelescopingGrid) {
  make_tel(refined_tel_text(6, 10.0f, 3, 4));
  init_numerics(2, 0);
  ASSERT_GT(grid.njointcells, 0);
  ASSERT_EQ(der.dermethod, 2);
  const Array1<float> phi = sample(linear);
  Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
  iterate_cbggcr(phi, gx, gy, 60);
  int worst = 0;
  const float err = max_interior_error(gx, gy, &worst);
  // Also at the cells next to the steps: only the larger cell's offset is corrected.
  for (int j = 1; j <= grid.njointcells; ++j) {
    const int c = grid.jointcells(j);
    if (!interior(c)) continue;
    EXPECT_NEAR(gx(c), 0.2f, 1e-4f) << c;
    EXPECT_NEAR(gy(c), -0.5f, 1e-4f) << c;
  }
  EXPECT_LT(err, 1e-4f) << "cell " << worst << " (" << grid.x(worst) << ", " << grid.y(worst) << ") gx "
                        << gx(worst) << " gy " << gy(worst);
}

// The 4 x 4 fixture: uniform 10 m cells, dry cell 6 and a dry dummy cell south of cell 2, a wet
// dummy cell west of cell 5. Expected gradients are central differences over the neighbours.
class GradOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    make_uniform_cart(4, 4, 10.0f);
    init_numerics(1, 0);
    phi = sample([](float x, float y) { return 1.0f + 0.01f * x * x - 0.03f * y + 0.002f * x * y; });
    flow.iwet(6) = 0;
    dry_dummy = grid.cell2cell(2, 3);
    flow.iwet(dry_dummy) = 0;
  }
  float value(int opt, int i, int n) const {
    if (opt == 0) return phi(n);
    if (opt == 1) return flow.iwet(n) == 1 ? phi(n) : phi(i);
    return (flow.iwet(n) == 1 || n <= grid.ncells) ? phi(n) : phi(i);
  }
  void expect_option(int opt, const Array1<float>& gx, const Array1<float>& gy) const {
    for (int i = 1; i <= grid.ncells; ++i) {
      float ex = (value(opt, i, grid.cell2cell(i, 2)) - value(opt, i, grid.cell2cell(i, 4))) / 20.0f;
      float ey = (value(opt, i, grid.cell2cell(i, 1)) - value(opt, i, grid.cell2cell(i, 3))) / 20.0f;
      if (opt == 1 && flow.iwet(i) != 1) ex = ey = 0.0f;
      EXPECT_NEAR(gx(i), ex, 2e-6f) << "option " << opt << " cell " << i;
      EXPECT_NEAR(gy(i), ey, 2e-6f) << "option " << opt << " cell " << i;
    }
  }
  Array1<float> phi;
  int dry_dummy = 0;
};

TEST_F(GradOptions, OptionsZeroOneTwoAndOther) {
  for (int opt : {0, 1, 2}) {
    Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
    gx.fill(9.0f);
    gy.fill(9.0f);
    GRADXY(phi, opt, 1, 0, gx, gy);
    expect_option(opt, gx, gy);
    for (int d = grid.ncells + 1; d <= grid.ncellsD; ++d) EXPECT_EQ(gx(d), 9.0f);  // dummies untouched
  }
  Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
  gx.fill(7.0f);
  gy.fill(-7.0f);
  GRADXY(phi, 7, 1, 0, gx, gy);
  for (int i = 1; i <= grid.ncellsD; ++i) EXPECT_TRUE(gx(i) == 7.0f && gy(i) == -7.0f);
}

TEST_F(GradOptions, VectorWithZeroSecondComponentMatchesScalar) {
  for (int opt : {0, 1, 2}) {
    Array1<float> gx(grid.ncellsD), gy(grid.ncellsD), ux(grid.ncellsD), uy(grid.ncellsD), vx(grid.ncellsD),
        vy(grid.ncellsD), zero(grid.ncellsD);
    GRADXY(phi, opt, 1, 0, gx, gy);
    GRADXYVEC(phi, zero, opt, 1, 0, ux, uy, vx, vy);
    EXPECT_EQ(ux, gx);
    EXPECT_EQ(uy, gy);
    for (int i = 1; i <= grid.ncells; ++i) EXPECT_TRUE(vx(i) == 0.0f && vy(i) == 0.0f);
  }
}

TEST(GradCoef, PolygonReconstructionWeightsFollowTheStatedArithmetic) {
  // Each term is dsx (1 - f) rpx / A (own slot) or dsx f rpx(n) / A (neighbour slot), and the
  // same with rpy and with dsy, summed over the faces in order: the division comes last. The
  // stored weights must be these single-precision values bit for bit.
  for (int kind : {0, 1}) {
    if (kind == 0) {
      make_tri_mesh(6, 7.3f, 0.23f);
    } else {
      make_quad_mesh(6, 13.1f, 0.21f);
    }
    init_numerics(2, 0);
    const GRID_DATA& g = grid;
    const GRADCOEF& gc = gradcoef;
    int compared = 0;
    for (int c = 1; c <= g.npolycells; ++c) {
      const int nf = g.ncface(c);
      const float a = g.areap(c);
      // [list x/y][rpx/rpy][slot]
      std::vector<float> w[2][2];
      for (auto& side : w)
        for (auto& part : side) part.assign(static_cast<size_t>(nf) + 1, 0.0f);
      for (int k = 1; k <= nf; ++k) {
        const int n = g.cell2cell(c, k);
        if (n <= 0 || n > g.ncells) continue;
        const int kk = g.llec2llec(c, k);
        const float f = intp.fintp(c, k);
        const float ds[2] = {g.dsx(c, k), g.dsy(c, k)};
        const float own[2] = {g.rpx(c, k), g.rpy(c, k)}, nbr[2] = {g.rpx(n, kk), g.rpy(n, kk)};
        for (int s = 0; s < 2; ++s) {
          for (int p = 0; p < 2; ++p) {
            w[s][p][0] += ds[s] * (1.0f - f) * own[p] / a;
            w[s][p][static_cast<size_t>(k)] += ds[s] * f * nbr[p] / a;
          }
        }
      }
      // The list keeps a term when either of its two weights exceeds 5e-5: own slot first.
      for (int s = 0; s < 2; ++s) {
        const int cnt = s == 0 ? gc.nreconx(c) : gc.nrecony(c);
        int t = 0;
        for (int k = 0; k <= nf; ++k) {
          const size_t q = static_cast<size_t>(k);
          if (!(std::fabs(w[s][0][q]) > 5e-5f || std::fabs(w[s][1][q]) > 5e-5f)) continue;
          ++t;
          ASSERT_LE(t, cnt) << c;
          const float wx = s == 0 ? gc.reconxx(c, t) : gc.reconyx(c, t);
          const float wy = s == 0 ? gc.reconxy(c, t) : gc.reconyy(c, t);
          EXPECT_EQ(wx, w[s][0][q]) << "cell " << c << " list " << s << " slot " << k;
          EXPECT_EQ(wy, w[s][1][q]) << "cell " << c << " list " << s << " slot " << k;
          ++compared;
        }
        EXPECT_EQ(t, cnt) << c;
      }
    }
    EXPECT_GT(compared, 50);
  }
}

TEST(Gradients, MethodOneLeavesJointAndPolygonCellsUncorrected) {
  // A failed step is recomputed with method 1 whatever the setting: the gradients then equal
  // the plain Green-Gauss sums, whatever the result arrays held.
  for (int kind : {0, 1}) {
    if (kind == 0) {
      make_tel(refined_tel_text(4, 10.0f, 2, 3));
    } else {
      make_tri_mesh(4, 10.0f, 0.2f);
    }
    init_numerics(2, 0);
    const Array1<float> u = sample(linear);
    const Array1<float> v = sample([](float x, float y) { return x * y * 0.01f; });
    Array1<float> a[4], b[4];
    for (auto& arr : a) arr.resize(grid.ncellsD);
    for (auto& arr : b) {
      arr.resize(grid.ncellsD);
      arr.fill(3.0f);
    }
    GRADXYVEC(u, v, 1, 1, 0, a[0], a[1], a[2], a[3]);
    GRADXYVEC(u, v, 1, 1, 0, b[0], b[1], b[2], b[3]);
    for (int t = 0; t < 4; ++t)
      for (int c = 1; c <= grid.ncells; ++c) EXPECT_EQ(a[t](c), b[t](c));
    // With method 2 the entry values matter at joint/polygon cells.
    GRADXYVEC(u, v, 1, 2, 0, b[0], b[1], b[2], b[3]);
    bool differs = false;
    for (int c = 1; c <= grid.ncells; ++c) differs = differs || a[0](c) != b[0](c);
    EXPECT_TRUE(differs);
  }
}

TEST(Gradients, DryCellsAndDummyNeighboursInOneCellDerivatives) {
  make_uniform_cart(3, 3, 10.0f);
  init_numerics(1, 0);
  const Array1<float> phi = sample(linear);
  Array1<float> p = phi;
  const int west = grid.cell2cell(4, 4);  // dummy cell west of cell 4
  p(west) = 100.0f;
  float d = -1.0f;
  // A wet dummy neighbour is replaced by the cell's own value in DERX_CELL.
  DERX_CELL(4, p, d);
  EXPECT_NEAR(d, (p(5) - p(4)) / 20.0f, 1e-6f);
  float gx = 0.0f, gy = 0.0f;
  GRADXY_CELL(4, p, gx, gy);
  EXPECT_NEAR(gx, (p(5) - 100.0f) / 20.0f, 1e-5f);
  DERY_CELL(5, p, d);
  EXPECT_NEAR(d, -0.5f, 1e-5f);
  flow.iwet(5) = 0;
  DERX_CELL(5, p, d);
  EXPECT_EQ(d, 0.0f);
  float dx = 1.0f, dy = 1.0f;
  DERXY_CELL(5, p, p, dx, dy);
  EXPECT_EQ(dx, 0.0f);
  EXPECT_EQ(dy, 0.0f);
  // A dry neighbour enters with the cell's value.
  DERX_CELL(4, phi, d);
  EXPECT_NEAR(d, 0.0f, 1e-6f);
}

TEST(Gradients, NormalDerivativeAndSecondDerivatives) {
  make_uniform_cart(3, 3, 10.0f);
  init_numerics(1, 0);
  const Array1<float> phi = sample(linear);
  Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
  EXPECT_NEAR(DERN_FACE(5, 2, phi, gx, gy), 0.2f, 1e-5f);
  EXPECT_NEAR(DERN_FACE(4, 4, phi, gx, gy), -0.2f, 1e-5f);  // towards the dummy cell
  const Array1<float> q = sample([](float x, float y) { return 0.5f * x * x + 2.0f * y * y; });
  GRADXY(q, 0, 1, 0, gx, gy);
  Array1<float> dxx(grid.ncellsD), dyy(grid.ncellsD);
  CURVXY(gx, gy, 0, dxx, dyy);
  EXPECT_NEAR(dxx(5), 1.0f, 1e-4f);
  EXPECT_NEAR(dyy(5), 4.0f, 1e-4f);
  dxx.fill(-3.0f);
  CURVXY(gx, gy, 5, dxx, dyy);
  EXPECT_EQ(dxx(5), -3.0f);
}

TEST(Gradients, JointCellRoutinesTouchOnlyJointCells) {
  make_tel(refined_tel_text(4, 10.0f, 2, 3));
  init_numerics(2, 0);
  const Array1<float> phi = sample(linear);
  Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
  gx.fill(-1.0f);
  gy.fill(-1.0f);
  GRADXYRECON(phi, 1, gx, gy);
  for (int c = 1; c <= grid.ncells; ++c) {
    bool joint = false;
    for (int j = 1; j <= grid.njointcells; ++j) joint = joint || grid.jointcells(j) == c;
    if (!joint) {
      EXPECT_EQ(gx(c), -1.0f) << c;
    }
  }
  // Under option 2 a dry joint cell gets sums from the scalar routine, zeros from the vector one.
  const int jc = grid.jointcells(1);
  flow.iwet(jc) = 0;
  Array1<float> ux(grid.ncellsD), uy(grid.ncellsD), vx(grid.ncellsD), vy(grid.ncellsD);
  GRADXYRECON(phi, 2, gx, gy);
  GRADXYVECRECON(phi, phi, 2, 2, 0, ux, uy, vx, vy);
  EXPECT_NE(gx(jc), 0.0f);
  EXPECT_EQ(ux(jc), 0.0f);
  EXPECT_EQ(vy(jc), 0.0f);
}

TEST(Gradients, JointRoutinesOnMeshesAreTheFullRoutines) {
  make_tri_mesh(4, 10.0f, 0.2f);
  init_numerics(2, 5);
  const Array1<float> phi = sample([](float x, float y) { return std::sin(0.1f * x) + 0.01f * y * y; });
  Array1<float> a(grid.ncellsD), b(grid.ncellsD);
  GRADXYRECON(phi, 1, a, b);
  Array1<float> a2(grid.ncellsD), b2(grid.ncellsD);
  GRADXY(phi, 1, der.dermethod, der.slopelimiter, a2, b2);
  EXPECT_EQ(a, a2);
  EXPECT_EQ(b, b2);
}

}  // namespace
}  // namespace tav
