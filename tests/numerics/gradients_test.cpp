// Gradient coefficients, cell gradients, the joint-cell variants and one-cell derivatives.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "core/parallel.h"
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
  grid.ncface(8) = 3;  // and again further on, where another thread works: the first is named
  const ThreadCount team(4);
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
  EXPECT_EQ(lines[1].rfind(list_item(5), 0), 0u) << lines[1];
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

// Meshes for the fed-back corrected gradients: triangles whose nodes are moved at random by up to
// 0.35 of the spacing (the lagged correction grew without end on these, by a factor 2.5 per call
// at 0.35), one of them of 3,200 cells, skewed quadrilaterals, and the right triangles and mildly
// skewed quads on which it always converged. The spacing is 1 m: the lists drop weights of 5e-5
// (1/m) and less, and such a weight can carry 5e-4 of a 10 m cell's gradient.
struct MeshCase {
  const char* name;
  std::function<void()> build;
};

std::vector<MeshCase> feedback_meshes() {
  std::vector<MeshCase> m;
  for (float j : {0.0f, 0.1f, 0.2f, 0.3f, 0.35f})
    m.push_back({"triangles", [j] { make_jittered_tri_mesh(13, 1.0f, j); }});
  m.push_back({"3200 triangles", [] { make_jittered_tri_mesh(40, 1.0f, 0.35f, 11); }});
  m.push_back({"skewed quads", [] { make_jittered_quad_mesh(13, 1.0f, 0.45f); }});
  m.push_back({"right triangles", [] { make_tri_mesh(8, 1.0f, 0.0f); }});
  m.push_back({"mildly skewed quads", [] { make_quad_mesh(13, 1.0f, 0.2f); }});
  return m;
}

// Layers of cells between each active cell and the boundary: 0 for a cell with a face to a dummy
// cell or to no cell, 1 for its neighbours, and so on.
std::vector<int> boundary_layers() {
  std::vector<int> d(static_cast<size_t>(grid.ncells) + 1, grid.ncells);
  for (int c = 1; c <= grid.ncells; ++c)
    if (!interior(c)) d[static_cast<size_t>(c)] = 0;
  for (bool changed = true; changed;) {
    changed = false;
    for (int c = 1; c <= grid.ncells; ++c) {
      for (int k = 1; k <= grid.ncface(c); ++k) {
        const int n = grid.cell2cell(c, k);
        if (n < 1 || n > grid.ncells || d[static_cast<size_t>(n)] + 1 >= d[static_cast<size_t>(c)]) continue;
        d[static_cast<size_t>(c)] = d[static_cast<size_t>(n)] + 1;
        changed = true;
      }
    }
  }
  return d;
}

// Largest |(a, b) - (ea, eb)| over the active cells.
float max_deviation(const Array1<float>& a, const Array1<float>& b, float ea, float eb) {
  float m = 0.0f;
  for (int c = 1; c <= grid.ncells; ++c) m = std::max(m, std::hypot(a(c) - ea, b(c) - eb));
  return m;
}

float max_change(const Array1<float>& a, const Array1<float>& a0, const Array1<float>& b, const Array1<float>& b0) {
  float m = 0.0f;
  for (int c = 1; c <= grid.ncells; ++c) m = std::max(m, std::hypot(a(c) - a0(c), b(c) - b0(c)));
  return m;
}

// Feeds a field's gradients back into 1,000 calls, as the flow step does with the velocity in
// every outer iteration: they must never exceed 10 times the field's largest true gradient gtrue,
// and must settle. Leaves the final gradients in `out` (x and y of each component).
void feed_back(const std::vector<Array1<float>>& fields, float gtrue, std::vector<Array1<float>>& out,
               const std::string& what) {
  const bool vec = fields.size() == 2;
  out.assign(vec ? 4 : 2, Array1<float>(grid.ncellsD));
  std::vector<Array1<float>> prev;
  float largest = 0.0f;
  for (int it = 1; it <= 1000; ++it) {
    if (it == 1000) prev = out;
    if (vec) {
      GRADXYVEC(fields[0], fields[1], 1, 2, 0, out[0], out[1], out[2], out[3]);
    } else {
      GRADXY(fields[0], 1, 2, 0, out[0], out[1]);
    }
    for (size_t k = 0; k < out.size(); k += 2) largest = std::max(largest, max_deviation(out[k], out[k + 1], 0.0f, 0.0f));
  }
  EXPECT_LE(largest, 10.0f * gtrue) << what;
  for (size_t k = 0; k < out.size(); k += 2)
    EXPECT_LT(max_change(out[k], prev[k], out[k + 1], prev[k + 1]), 1e-6f * gtrue) << what << " component " << k / 2;
}

TEST(Gradients, CorrectedGradientsFedBackStayBoundedAndSettleOnAnyMesh) {
  // Two linear fields with the gradients (0.2, -0.5) and (-0.3, 0.1), and a smooth field of
  // wavelengths 6 m and 8 m.
  const float kx = 2.0f * 3.1415927f / 6.0f, ky = 2.0f * 3.1415927f / 8.0f;
  const float gsmooth = 2.0f * std::hypot(kx, ky);
  const float glin = std::hypot(0.2f, 0.5f);
  for (const MeshCase& mc : feedback_meshes()) {
    mc.build();
    init_numerics(2, 0);
    ASSERT_EQ(der.dermethod, 2);
    const std::string name = std::string(mc.name) + " (" + std::to_string(grid.ncells) + " cells, smallest angle " +
                             std::to_string(smallest_angle_deg()) + ")";
    // What makes the iteration contract on any mesh: no correction row amplifies.
    const GRADCOEF& gc = gradcoef;
    for (int c = 1; c <= grid.ncells; ++c) {
      float sx = 0.0f, sy = 0.0f;
      for (int t = 1; t <= gc.nreconx(c); ++t) sx += std::fabs(gc.reconxx(c, t)) + std::fabs(gc.reconxy(c, t));
      for (int t = 1; t <= gc.nrecony(c); ++t) sy += std::fabs(gc.reconyx(c, t)) + std::fabs(gc.reconyy(c, t));
      ASSERT_LE(std::max(sx, sy), kReconRowBound) << name << " cell " << c;
    }
    const Array1<float> lin = sample(linear);
    const Array1<float> lin2 = sample([](float x, float y) { return 1.0f - 0.3f * x + 0.1f * y; });
    const Array1<float> smooth = sample([&](float x, float y) { return 2.0f * std::sin(kx * x) * std::cos(ky * y); });
    std::vector<Array1<float>> g, gv, gs;
    feed_back({smooth}, gsmooth, gs, name + " smooth");
    feed_back({smooth, lin}, gsmooth, gs, name + " smooth vector");
    feed_back({lin}, glin, g, name + " linear");
    feed_back({lin, lin2}, glin, gv, name + " linear vector");
    // The linear fields. A face to a dummy cell gets no correction, so a cell on the boundary keeps
    // part of the Green-Gauss error and passes some of it inwards, less at every layer: from the
    // first layer in, no cell is worse than the uncorrected gradient, and from the fourth, every
    // cell is exact to 1e-4.
    Array1<float> gx1(grid.ncellsD), gy1(grid.ncellsD);
    GRADXY(lin, 1, 1, 0, gx1, gy1);
    const std::vector<int> layer = boundary_layers();
    int worse = 0, inexact = 0, deep = 0;
    for (int c = 1; c <= grid.ncells; ++c) {
      const int d = layer[static_cast<size_t>(c)];
      const float e1 = std::hypot(gx1(c) - 0.2f, gy1(c) + 0.5f);
      const float e2 = std::hypot(g[0](c) - 0.2f, g[1](c) + 0.5f);
      const float ev = std::hypot(gv[2](c) + 0.3f, gv[3](c) - 0.1f) / std::hypot(0.3f, 0.1f);
      EXPECT_EQ(gv[0](c), g[0](c)) << name << " cell " << c;
      EXPECT_EQ(gv[1](c), g[1](c)) << name << " cell " << c;
      if (d >= 1 && e2 > e1 + 1e-5f * glin) ++worse;
      if (d >= 4) ++deep;
      if (d >= 4 && std::max(e2 / glin, ev) >= 1e-4f) ++inexact;
    }
    EXPECT_EQ(worse, 0) << name << ": cells worse than the uncorrected gradient";
    EXPECT_EQ(inexact, 0) << name << ": cells four layers in that are not exact for linear fields";
    EXPECT_GT(deep, 20) << name;
    EXPECT_GT(max_deviation(gx1, gy1, 0.2f, -0.5f), 1e-2f * glin) << name << ": the uncorrected gradient is exact";
  }
}

// A uniform field (a flat water surface) has exactly no gradient on any mesh, by every method and
// wet/dry option, with dry cells among the wet: the weights of a mesh cell sum to zero only to
// rounding, so the sums are formed from differences to the cell's own value.
TEST(Gradients, UniformFieldHasExactlyNoGradientOnAnyMesh) {
  for (const MeshCase& mc : feedback_meshes()) {
    SCOPED_TRACE(mc.name);
    for (int method : {1, 2}) {
      mc.build();
      init_numerics(method, 0);
      for (int c = 1; c <= grid.ncells; c += 5) flow.iwet(c) = 0;
      Array1<float> level(grid.ncellsD), zero(grid.ncellsD);
      level.fill(9.81f * 0.3f);
      for (int opt : {0, 1, 2}) {
        Array1<float> gx(grid.ncellsD), gy(grid.ncellsD), ux(grid.ncellsD), uy(grid.ncellsD), vx(grid.ncellsD),
            vy(grid.ncellsD);
        GRADXY(level, opt, method, 0, gx, gy);
        GRADXYVEC(level, level, opt, method, 0, ux, uy, vx, vy);
        for (int c = 1; c <= grid.ncells; ++c) {
          EXPECT_TRUE(gx(c) == 0.0f && gy(c) == 0.0f) << method << " " << opt << " " << c;
          EXPECT_TRUE(ux(c) == 0.0f && uy(c) == 0.0f && vx(c) == 0.0f && vy(c) == 0.0f) << method << " " << opt << " " << c;
        }
      }
    }
  }
}

// Where a cell's x and y lists hold the same cells, both sums are formed in one loop: the same
// bits as the lists summed one after the other, for every wet/dry option, with dry cells among
// the wet and lagged gradients that the corrections read.
TEST(Gradients, SumsOverSharedListsGiveTheBitsOfSeparateSums) {
  // Jittered meshes share most lists; right triangles and regular quads drop the zero weights of
  // their axis-parallel faces and share none: both kinds of cell are taken.
  int shared = 0, apart_cells = 0;
  for (const MeshCase& mc : feedback_meshes()) {
    SCOPED_TRACE(mc.name);
    mc.build();
    init_numerics(2, 0);
    const GRADCOEF& gc = gradcoef;
    for (int c = 1; c <= grid.ncells; ++c) {
      const bool base = gc.ncoefx(c) == gc.ncoefy(c) &&
                        std::equal(&gc.kcoefx(c, 1), &gc.kcoefx(c, 1) + gc.ncoefx(c), &gc.kcoefy(c, 1));
      const bool recon = gc.nreconx(c) == gc.nrecony(c) &&
                         std::equal(&gc.kreconx(c, 1), &gc.kreconx(c, 1) + gc.nreconx(c), &gc.krecony(c, 1));
      ASSERT_EQ((gc.listflags(c) & kSameBaseLists) != 0, base) << c;
      ASSERT_EQ((gc.listflags(c) & kSameReconLists) != 0, recon) << c;
      // The other flags the passes read in place of the lists, and the correction lists' cells:
      // active ones only, since the passes test no more than their wet flags.
      const bool implicit = gc.reconself(c).implicit;
      const unsigned char f = gc.listflags(c);
      ASSERT_EQ((f & kOwnFirstX) != 0, gc.ncoefx(c) > 0 && gc.kcoefx(c, 1) == c) << c;
      ASSERT_EQ((f & kOwnFirstY) != 0, gc.ncoefy(c) > 0 && gc.kcoefy(c, 1) == c) << c;
      ASSERT_EQ((f & kImplicitBlock) != 0, implicit) << c;
      ASSERT_EQ((f & kSkipOwnReconX) != 0, implicit && gc.nreconx(c) > 0 && gc.kreconx(c, 1) == c) << c;
      ASSERT_EQ((f & kSkipOwnReconY) != 0, implicit && gc.nrecony(c) > 0 && gc.krecony(c, 1) == c) << c;
      for (int t = 1; t <= gc.nreconx(c); ++t) ASSERT_LE(gc.kreconx(c, t), grid.ncells) << c;
      for (int t = 1; t <= gc.nrecony(c); ++t) ASSERT_LE(gc.krecony(c, t), grid.ncells) << c;
      shared += base && recon;
      apart_cells += !base && !recon;
    }
    for (int c = 1; c <= grid.ncells; c += 7) flow.iwet(c) = 0;
    const Array1<float> u = sample([](float x, float y) { return std::sin(0.7f * x) * std::cos(0.5f * y) + 0.1f * x; });
    const Array1<float> v = sample([](float x, float y) { return std::cos(0.4f * x + 0.9f * y); });
    const Array1<unsigned char> flags = gc.listflags;
    for (int opt : {0, 1, 2}) {
      std::vector<Array1<float>> fused(6, Array1<float>(grid.ncellsD)), apart;
      // Lagged gradients for the corrections to read, the same for both.
      GRADXYVEC(u, v, opt, 2, 0, fused[0], fused[1], fused[2], fused[3]);
      GRADXY(v, opt, 2, 0, fused[4], fused[5]);
      apart = fused;
      gradcoef.listflags = flags;
      GRADXYVEC(u, v, opt, 2, 0, fused[0], fused[1], fused[2], fused[3]);
      GRADXY(v, opt, 2, 0, fused[4], fused[5]);
      for (int c = 1; c <= grid.ncells; ++c)
        gradcoef.listflags(c) &= static_cast<unsigned char>(~(kSameBaseLists | kSameReconLists));
      GRADXYVEC(u, v, opt, 2, 0, apart[0], apart[1], apart[2], apart[3]);
      GRADXY(v, opt, 2, 0, apart[4], apart[5]);
      for (size_t k = 0; k < fused.size(); ++k)
        for (int c = 1; c <= grid.ncells; ++c)
          ASSERT_EQ(std::bit_cast<std::uint32_t>(fused[k](c)), std::bit_cast<std::uint32_t>(apart[k](c)))
              << "option " << opt << " array " << k << " cell " << c;
    }
  }
  EXPECT_GT(shared, 1000);
  EXPECT_GT(apart_cells, 100);
}

// A triangle's one-slot-per-face row gives the bits of its lists for every wet/dry option, with
// dry cells, a value and a lagged gradient that are not finite (the cells that read them fall
// back to their lists), and dummy entries of the results that no pass may change. An option that
// skips the sums leaves the results as they came, though the lagged copies took their buffers.
TEST(Gradients, TriangleRowsGiveTheBitsOfTheLists) {
  int rows = 0;
  for (const MeshCase& mc : feedback_meshes()) {
    SCOPED_TRACE(mc.name);
    mc.build();
    init_numerics(2, 0);
    const GRADCOEF tables = gradcoef;
    for (const TriRow& q : tables.trirows) rows += q.ok;
    for (int c = 1; c <= grid.ncells; c += 5) flow.iwet(c) = 0;
    Array1<float> u = sample([](float x, float y) { return std::sin(0.7f * x) * std::cos(0.5f * y) + 0.1f * x; });
    const Array1<float> v = sample([](float x, float y) { return std::cos(0.4f * x + 0.9f * y); });
    u(grid.ncells / 2) = INFINITY;
    for (int opt : {0, 1, 2, 3}) {
      std::vector<Array1<float>> entry(6, Array1<float>(grid.ncellsD));
      for (size_t k = 0; k < entry.size(); ++k)
        for (int c = 1; c <= grid.ncellsD; ++c) entry[k](c) = 0.01f * static_cast<float>(k + 1) * v(c);
      for (int c = 1; c <= grid.ncells; c += 13) entry[0](c) = entry[4](c) = NAN;
      std::vector<Array1<float>> by_rows = entry, by_lists = entry;
      gradcoef = tables;
      GRADXYVEC(u, v, opt, 2, 0, by_rows[0], by_rows[1], by_rows[2], by_rows[3]);
      GRADXY(u, opt, 2, 0, by_rows[4], by_rows[5]);
      gradcoef.trirows.clear();
      for (int c = 1; c <= grid.ncells; ++c) gradcoef.listflags(c) &= static_cast<unsigned char>(~kPackedRows);
      GRADXYVEC(u, v, opt, 2, 0, by_lists[0], by_lists[1], by_lists[2], by_lists[3]);
      GRADXY(u, opt, 2, 0, by_lists[4], by_lists[5]);
      for (size_t k = 0; k < entry.size(); ++k)
        for (int c = 1; c <= grid.ncellsD; ++c) {
          const std::uint32_t a = std::bit_cast<std::uint32_t>(by_rows[k](c));
          ASSERT_EQ(a, std::bit_cast<std::uint32_t>(by_lists[k](c))) << "option " << opt << " array " << k << " cell " << c;
          if (c > grid.ncells || opt == 3)
            ASSERT_EQ(a, std::bit_cast<std::uint32_t>(entry[k](c))) << "option " << opt << " array " << k << " cell " << c;
        }
    }
    gradcoef = tables;
  }
  EXPECT_GT(rows, 1000);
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

TEST(Gradients, CorrectionMakesLinearFieldsExactInOneCallOnJointAndPolygonCells) {
  // Given the exact gradients of a linear field on entry, one corrected call must return them at
  // every cell whose faces all lead to active cells: the correction adds, face by face, each
  // side's offset times its gradient, which is exactly what the plain face-sum misses. A wrong
  // weight (a sign, the other side's offset, x and y crossed) leaves an error here. Spacing 1 m,
  // so that no weight falls to the 5e-5 drop.
  struct Case {
    const char* name;
    std::function<void()> build;
  };
  const Case cases[] = {
      {"telescoping 2:1 steps", [] { make_tel(refined_tel_text(6, 1.0f, 3, 4)); }},
      {"right triangles", [] { make_tri_mesh(6, 1.0f, 0.0f); }},
      {"jittered triangles", [] { make_jittered_tri_mesh(8, 1.0f, 0.2f); }},
      {"skewed quads", [] { make_jittered_quad_mesh(8, 1.0f, 0.4f); }},
  };
  const float a1 = 0.2f, b1 = -0.5f, a2 = -0.3f, b2 = 0.7f;
  for (const Case& k : cases) {
    k.build();
    init_numerics(2, 0);
    ASSERT_EQ(der.dermethod, 2) << k.name;
    const Array1<float> u = sample(linear);
    const Array1<float> v = sample([&](float x, float y) { return 4.0f + a2 * x + b2 * y; });
    Array1<float> gx(grid.ncellsD), gy(grid.ncellsD), ux(grid.ncellsD), uy(grid.ncellsD), vx(grid.ncellsD),
        vy(grid.ncellsD), px(grid.ncellsD), py(grid.ncellsD);
    gx.fill(a1);
    gy.fill(b1);
    ux.fill(a1);
    uy.fill(b1);
    vx.fill(a2);
    vy.fill(b2);
    GRADXY(u, 1, 2, 0, gx, gy);
    GRADXYVEC(u, v, 1, 2, 0, ux, uy, vx, vy);
    GRADXY(u, 1, 1, 0, px, py);  // the plain face-sum, for contrast
    int corrected = 0;
    float plain = 0.0f;
    for (int c = 1; c <= grid.ncells; ++c) {
      bool recon = gradcoef.nreconx(c) + gradcoef.nrecony(c) > 0;
      for (int j = 1; j <= gradcoef.nlsqcells; ++j) recon = recon || gradcoef.lsqcells(j) == c;
      if (!interior(c) || !recon) continue;
      ++corrected;
      plain = std::max(plain, std::hypot(px(c) - a1, py(c) - b1));
      EXPECT_NEAR(gx(c), a1, 1e-5f) << k.name << " cell " << c;
      EXPECT_NEAR(gy(c), b1, 1e-5f) << k.name << " cell " << c;
      EXPECT_EQ(ux(c), gx(c)) << k.name << " cell " << c;
      EXPECT_EQ(uy(c), gy(c)) << k.name << " cell " << c;
      EXPECT_NEAR(vx(c), a2, 1e-5f) << k.name << " cell " << c;
      EXPECT_NEAR(vy(c), b2, 1e-5f) << k.name << " cell " << c;
    }
    EXPECT_GT(corrected, 10) << k.name;
    EXPECT_GT(plain, 1e-3f) << k.name << ": the plain face-sum is already exact here";
  }
}

TEST(Gradients, CellsWithAmplifyingCorrectionTakeTheLeastSquaresGradient) {
  // Under CBGGCR such a cell's gradient is the one method 6 gives it, for any field, option and
  // wet pattern: the same lists, the same value rule, dry cells included (a dry cell gets no
  // correction, but the least-squares gradient needs none). A call with method 1, as for a
  // failed step, still gives every cell the plain Green-Gauss gradient of a CBGG run.
  make_jittered_tri_mesh(10, 10.0f, 0.3f);
  init_numerics(6, 0);
  GRADCOEF lsq = gradcoef;
  init_numerics(1, 0);
  GRADCOEF gg = gradcoef;
  init_numerics(2, 0);
  const GRADCOEF& gc = gradcoef;
  ASSERT_GT(gc.nlsqcells, 10);
  const Array1<float> u = sample([](float x, float y) { return std::sin(0.1f * x) + 0.02f * x * y; });
  const Array1<float> v = sample([](float x, float y) { return std::cos(0.07f * y) - 0.01f * x; });
  // Dry: every fifth cell, including least-squares cells and their neighbours.
  for (int c = 1; c <= grid.ncells; c += 5) flow.iwet(c) = 0;
  int dry = 0;
  for (int j = 1; j <= gc.nlsqcells; ++j) dry += flow.iwet(gc.lsqcells(j)) == 0 ? 1 : 0;
  ASSERT_GT(dry, 2);
  for (int opt : {0, 1, 2}) {
    Array1<float> gx(grid.ncellsD), gy(grid.ncellsD), ux(grid.ncellsD), uy(grid.ncellsD), vx(grid.ncellsD),
        vy(grid.ncellsD), lx(grid.ncellsD), ly(grid.ncellsD);
    gx.fill(5.0f);  // entry gradients: the least-squares cells must not read them
    gy.fill(-5.0f);
    GRADXY(u, opt, 2, 0, gx, gy);
    GRADXYVEC(u, v, opt, 2, 0, ux, uy, vx, vy);
    std::swap(gradcoef, lsq);
    GRADXY(u, opt, 6, 0, lx, ly);
    Array1<float> mx(grid.ncellsD), my(grid.ncellsD);
    GRADXY(v, opt, 6, 0, mx, my);
    std::swap(gradcoef, lsq);
    Array1<float> g1[6], p1[6];
    for (int k = 0; k < 6; ++k) {
      g1[k].resize(grid.ncellsD);
      p1[k].resize(grid.ncellsD);
      g1[k].fill(3.0f);
    }
    GRADXY(u, opt, 1, 0, g1[0], g1[1]);
    GRADXYVEC(u, v, opt, 1, 0, g1[2], g1[3], g1[4], g1[5]);
    std::swap(gradcoef, gg);
    GRADXY(u, opt, 1, 0, p1[0], p1[1]);
    GRADXYVEC(u, v, opt, 1, 0, p1[2], p1[3], p1[4], p1[5]);
    std::swap(gradcoef, gg);
    for (int k = 0; k < 6; ++k)
      for (int c = 1; c <= grid.ncells; ++c) ASSERT_EQ(g1[k](c), p1[k](c)) << "option " << opt << " cell " << c;
    for (int j = 1; j <= gc.nlsqcells; ++j) {
      const int c = gc.lsqcells(j);
      EXPECT_EQ(gc.nreconx(c) + gc.nrecony(c), 0) << c;
      EXPECT_EQ(gx(c), lx(c)) << "option " << opt << " cell " << c;
      EXPECT_EQ(gy(c), ly(c)) << "option " << opt << " cell " << c;
      EXPECT_EQ(ux(c), gx(c)) << "option " << opt << " cell " << c;
      EXPECT_EQ(uy(c), gy(c)) << "option " << opt << " cell " << c;
      EXPECT_EQ(vx(c), mx(c)) << "option " << opt << " cell " << c;
      EXPECT_EQ(vy(c), my(c)) << "option " << opt << " cell " << c;
    }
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
