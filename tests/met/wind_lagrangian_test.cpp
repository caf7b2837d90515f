// The Lagrangian coefficient (ramp, relative wind, which wind counts, dummy cells, the order of its
// product, thread counts) and the face-sum gradient of the atmospheric pressure.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/parallel.h"
#include "numerics/numerics.h"
#include "wind_fixture.h"

namespace tav::testing_met {
namespace {

class Lagrangian : public WindTest {
 protected:
  void SetUp() override {
    WindTest::SetUp();
    support::make_uniform_cart(4, 2, 10.0f);  // 100 m^2 cells
    state();
  }
  // Still water, no waves, the Lagrangian frame with its arrays as the set-up leaves them.
  void state() {
    flow = FLOW_STATE{};
    for (Array1<float>* a : {&flow.u, &flow.v, &flow.us, &flow.vs}) {
      a->resize(grid.ncellsD);
      a->fill(0.0f);
    }
    wind.windframe = 1;
    wind.windcoef.resize(grid.ncellsD);
    wind.windcoef.fill(0.001f);
    for (Array1<float>* a : {&wind.uwind, &wind.vwind}) {
      a->resize(grid.ncellsD);
      a->fill(0.0f);
    }
    flow_time.ramp = 1.0f;
  }
};

TEST_F(Lagrangian, Coefficient) {
  struct Row {
    const char* what;
    std::function<void()> set;
    float expected;  // at cell 1
  };
  const float c10 = 0.0012f * 10.0f * 0.0016146f * 100.0f;  // 0.0019375
  const std::vector<Row> rows = {
      {"curve of 10 m/s, ramp 1", [] { wind.windcurve_on = true; wind.uwindc = 10.0f; }, c10},
      {"ramp 0", [] { wind.windcurve_on = true; wind.uwindc = 10.0f; flow_time.ramp = 0.0f; }, 0.0f},
      {"current equal to the wind",
       [] { wind.windcurve_on = true; wind.uwindc = 10.0f; flow.u.fill(10.0f); }, 0.0f},
      {"mass flux takes the current's place",
       [] { wind.windcurve_on = true; wind.vwindc = 10.0f; flow.v.fill(3.0f); flow.vs.fill(3.0f); }, c10},
      {"station wind", [] { wind.metsta_on = true; wind.vwind.fill(-10.0f); }, c10},
      {"field wind", [] { wind.windfield_on = true; wind.uwind.fill(10.0f); }, c10},
      {"the curve over a field",
       [] { wind.windcurve_on = wind.windfield_on = true; wind.uwindc = 10.0f; wind.uwind.fill(3.0f); }, c10},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    WIND_DEFAULT();
    state();
    r.set();
    WIND_LAGRANGIAN_UPDATE();
    EXPECT_NEAR(wind.windcoef(1), r.expected, 1e-4f * c10);
    for (int i = 2; i <= grid.ncells; ++i) EXPECT_EQ(wind.windcoef(i), wind.windcoef(1));
    for (int i = grid.ncells + 1; i <= grid.ncellsD; ++i) EXPECT_EQ(wind.windcoef(i), 0.001f);
  }
  // Without any wind input nothing is written.
  WIND_DEFAULT();
  state();
  WIND_LAGRANGIAN_UPDATE();
  for (int i = 1; i <= grid.ncellsD; ++i) EXPECT_EQ(wind.windcoef(i), 0.001f);
}

TEST_F(Lagrangian, ProductInItsOrderOnAnyThreadCount) {
  support::make_uniform_cart(100, 60, 25.0f);
  state();
  wind.metsta_on = true;
  flow_time.ramp = 0.37f;
  for (int i = 1; i <= grid.ncellsD; ++i) {
    wind.uwind(i) = 12.0f * std::sin(0.01f * static_cast<float>(i));
    wind.vwind(i) = 7.0f * std::cos(0.013f * static_cast<float>(i));
    flow.u(i) = 0.5f * std::sin(0.1f * static_cast<float>(i));
    flow.v(i) = 0.3f;
    flow.us(i) = 0.01f;
  }
  std::vector<float> first;
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    wind.windcoef.fill(0.001f);
    WIND_LAGRANGIAN_UPDATE();
    std::vector<float> got(wind.windcoef.data(), wind.windcoef.data() + wind.windcoef.size());
    if (first.empty()) {
      first = got;
      for (int i = 1; i <= grid.ncells; ++i) {
        const float rx = wind.uwind(i) - flow.u(i) + flow.us(i), ry = wind.vwind(i) - flow.v(i) + flow.vs(i);
        const float Wr = std::sqrt(rx * rx + ry * ry);
        const float expected = ((flow_time.ramp * wind.rhoratio) * Wr) * WIND_DRAG_COEF(Wr) * grid.areap(i);
        ASSERT_EQ(wind.windcoef(i), expected) << "cell " << i;
      }
    } else {
      EXPECT_TRUE(got == first);
    }
  }
  restore_startup_threads();
}

// ---- Pressure gradient from face sums ---------------------------------------------------------------

class PressureFaces : public WindTest {
 protected:
  // ni x nj cells of 100 m with the face weights; p(x, y) at the active cells (gradients of a
  // power of two, so that every value and face value is exact in single precision), 0 at the
  // dummies (behind an open boundary nothing is known).
  void field(int ni, int nj, float a, float b) {
    support::make_uniform_cart(ni, nj, 100.0f);
    support::numerics_state();
    bnd = BC_RECORDS{};
    wind.pressatm.resize(grid.ncellsD);
    wind.pressatm.fill(0.0f);
    for (int i = 1; i <= grid.ncells; ++i) wind.pressatm(i) = 100000.0f + a * grid.x(i) + b * grid.y(i);
  }
  bool interior(int i) const {
    for (int k = 1; k <= grid.ncface(i); ++k)
      if (grid.cell2cell(i, k) > grid.ncells) return false;
    return true;
  }
};

TEST_F(PressureFaces, UniformAndLinearFields) {
  const float rho = hydro.rhow;
  struct Row {
    float a, b;
  };
  for (const Row& r : {Row{0.0f, 0.0f}, Row{0.25f, -0.125f}}) {
    SCOPED_TRACE(r.a);
    field(6, 5, r.a, r.b);
    PRESATM_GRAD_FACES();
    int n = 0;
    for (int i = 1; i <= grid.ncells; ++i) {
      if (!interior(i)) continue;
      ++n;
      EXPECT_NEAR(wind.dpatmx(i), r.a / rho, 1e-5f * 0.25f / rho) << "cell " << i;
      EXPECT_NEAR(wind.dpatmy(i), r.b / rho, 1e-5f * 0.25f / rho) << "cell " << i;
    }
    EXPECT_EQ(n, 4 * 3);
  }
}

TEST_F(PressureFaces, BoundaryStringCellsTakeTheirInnerNeighbours) {
  // Open west and north edges: their cells' own sums lean on the dummies' zero, and take the
  // gradient of their inner neighbours instead.
  const float a = 0.25f, b = -0.125f, rho = hydro.rhow;
  field(6, 5, a, b);
  std::vector<std::pair<int, int>> faces;
  for (int j = 1; j <= 5; ++j) faces.emplace_back((j - 1) * 6 + 1, 4);  // west faces
  for (int i = 2; i <= 5; ++i) faces.emplace_back(4 * 6 + i, 1);        // north faces
  support::open_boundary(faces);
  PRESATM_GRAD_FACES();
  for (const auto& [c, f] : faces) {
    SCOPED_TRACE(c);
    if (f == 4) { EXPECT_NEAR(wind.dpatmx(c), a / rho, 1e-5f * a / rho); }
    if (f == 1) { EXPECT_NEAR(wind.dpatmy(c), b / rho, 1e-5f * a / rho); }
  }
}

TEST_F(PressureFaces, StringCellWithoutAnInnerNeighbourKeepsItsOwn) {
  // One column open to the west: across the east faces lie only dummy cells.
  field(1, 4, 0.02f, 0.0f);
  PRESATM_GRAD_FACES();
  std::vector<float> own(wind.dpatmx.data(), wind.dpatmx.data() + grid.ncells);
  std::vector<std::pair<int, int>> faces;
  for (int j = 1; j <= 4; ++j) faces.emplace_back(j, 4);
  support::open_boundary(faces);
  PRESATM_GRAD_FACES();
  for (int i = 1; i <= grid.ncells; ++i) {
    EXPECT_TRUE(std::isfinite(wind.dpatmx(i)));
    EXPECT_EQ(wind.dpatmx(i), own[static_cast<size_t>(i - 1)]);
  }
}

}  // namespace
}  // namespace tav::testing_met
