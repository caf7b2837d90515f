// Met-grid (curvilinear) coefficients and their application to the flow cells.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/fortran_format.h"
#include "numerics_fixture.h"

namespace tav {
namespace {

using namespace testing_num;

// A rectangular met grid of nx x ny points, 10 m apart in x and 20 m in y, from (0, 0).
struct MetGrid {
  int nx, ny;
  Array2<float> xm, ym;
  MetGrid(int nx_, int ny_) : nx(nx_), ny(ny_), xm(nx_, ny_), ym(nx_, ny_) {
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) {
        xm(i, j) = 10.0f * static_cast<float>(i - 1);
        ym(i, j) = 20.0f * static_cast<float>(j - 1);
      }
  }
};

struct Coefs {
  Array2<int> idx;
  Array3<float> w;
};

Coefs place(const MetGrid& m, const std::vector<std::pair<float, float>>& p) {
  const int n = static_cast<int>(p.size());
  Array1<float> xp(n), yp(n);
  for (int k = 1; k <= n; ++k) {
    xp(k) = p[static_cast<size_t>(k - 1)].first;
    yp(k) = p[static_cast<size_t>(k - 1)].second;
  }
  Coefs c;
  c.idx.resize(n, 2);
  c.w.resize(n, 2, 2);
  INTPCOEF_WIND2FLOW(m.nx, m.ny, m.xm, m.ym, n, n, xp, yp, c.idx, c.w);
  return c;
}

// The diagnostic log of a test, in a directory of its own.
class TestLog {
 public:
  TestLog() : path_(dir_.path("TAV_DIAG.txt")) { diag_set_path(path_); }
  ~TestLog() { diag_set_path(""); }
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    std::ifstream f(path_);
    for (std::string l; std::getline(f, l);) v.push_back(l);
    return v;
  }

 private:
  ScratchDir dir_{"curv"};
  std::string path_;
};

TEST(MetCoefficients, CentreOfACellQuartersAndAGridPointTakesAll) {
  const MetGrid m(4, 3);
  const Coefs c = place(m, {{15.0f, 30.0f}, {20.0f, 20.0f}});
  EXPECT_EQ(c.idx(1, 1), 2);
  EXPECT_EQ(c.idx(1, 2), 2);
  for (int a = 1; a <= 2; ++a)
    for (int b = 1; b <= 2; ++b) EXPECT_FLOAT_EQ(c.w(1, a, b), 0.25f);
  // Grid point (3, 2) lies on four cells; the first in the window's scan (i, then j) is (2, 1),
  // whose corner (2 + 1, 1 + 1) gets the whole weight.
  EXPECT_EQ(c.idx(2, 1), 2);
  EXPECT_EQ(c.idx(2, 2), 1);
  EXPECT_NEAR(c.w(2, 2, 2), 1.0f, 1e-6f);
  EXPECT_NEAR(c.w(2, 1, 1) + c.w(2, 2, 1) + c.w(2, 1, 2), 0.0f, 1e-6f);
}

// The value a linear field f = x + 2 y of the met points takes at each point: exact wherever the
// weights place the point where it is (bilinear weights reproduce a linear field).
std::vector<float> linear_values(const MetGrid& m, const std::vector<std::pair<float, float>>& p, Coefs& c) {
  c = place(m, p);
  Array2<float> phi(m.nx, m.ny);
  for (int j = 1; j <= m.ny; ++j)
    for (int i = 1; i <= m.nx; ++i) phi(i, j) = m.xm(i, j) + 2.0f * m.ym(i, j);
  const int n = static_cast<int>(p.size());
  Array1<float> out(n);
  INTP_CURV2TEL(m.nx, m.ny, n, n, c.idx, c.w, -9999.0f, -1e6f, 1e6f, -1.0f, phi, out);
  return std::vector<float>(out.begin(), out.end());
}

// A point in the 2 % band just beyond a line of met points lies in the cell on the far side,
// but the scan meets the near cell first, which holds it by the tolerance: the point takes the
// cell that holds it strictly, and a point outside the grid by the band the value of the nearest
// edge. Taken with absolute triangle areas, both were placed at their mirror images across the
// line (x = 10.1 as 9.9, y = 20.2 as 19.8, x = -0.1 as 0.1), turning the gradient round there.
// The grid's cells turn anticlockwise; the same grid with y negated turns clockwise, and must
// place every point alike.
TEST(MetCoefficients, PointsNearALineOfMetPointsTakeTheirOwnPlace) {
  struct Case {
    const char* what;
    float x, y;
    int i, j;   // the met cell
    float fx, fy;  // where its value is taken
  };
  const std::vector<Case> cases = {
      {"just beyond x = 10, in the band of cell (1, 2)", 10.1f, 30.0f, 2, 2, 10.1f, 30.0f},
      {"just before x = 10", 9.9f, 30.0f, 1, 2, 9.9f, 30.0f},
      {"on x = 10", 10.0f, 30.0f, 1, 2, 10.0f, 30.0f},
      {"just beyond y = 20, in the band of cell (2, 1)", 15.0f, 20.2f, 2, 2, 15.0f, 20.2f},
      {"outside the grid by less than the band, west", -0.1f, 30.0f, 1, 2, 0.0f, 30.0f},
      {"outside the grid by less than the band, north", 15.0f, 40.3f, 2, 2, 15.0f, 40.0f},
      {"outside a corner by less than the band", -0.1f, -0.1f, 1, 1, 0.0f, 0.0f},
      {"far inside", 25.0f, 5.0f, 3, 1, 25.0f, 5.0f},
  };
  for (const float ysign : {1.0f, -1.0f}) {
    MetGrid m(4, 3);  // x 0..30 by 10 (i), y 0..40 by 20 (j)
    for (int j = 1; j <= m.ny; ++j)
      for (int i = 1; i <= m.nx; ++i) m.ym(i, j) *= ysign;
    std::vector<std::pair<float, float>> pts;
    for (const Case& c : cases) pts.push_back({c.x, ysign * c.y});
    Coefs coefs;
    const std::vector<float> got = linear_values(m, pts, coefs);
    for (size_t k = 0; k < cases.size(); ++k) {
      const Case& c = cases[k];
      SCOPED_TRACE(std::string(c.what) + (ysign > 0.0f ? ", anticlockwise cells" : ", clockwise cells"));
      const int row = static_cast<int>(k) + 1;
      EXPECT_EQ(coefs.idx(row, 1), c.i);
      EXPECT_EQ(coefs.idx(row, 2), c.j);
      float sum = 0.0f;
      for (int a = 1; a <= 2; ++a)
        for (int b = 1; b <= 2; ++b) {
          EXPECT_GE(coefs.w(row, a, b), 0.0f);
          sum += coefs.w(row, a, b);
        }
      EXPECT_NEAR(sum, 1.0f, 1e-6f);
      EXPECT_NEAR(got[k], c.fx + 2.0f * ysign * c.fy, 1e-4f);
    }
  }
}

TEST(MetCoefficients, OutsideTheGridWidensTheWindowThenReports) {
  const MetGrid m(6, 6);  // cells 1..5 each way
  ConsoleCapture cap;  // first: it clears the log path
  TestLog log;
  const Coefs c = place(m, {{5.0f, 10.0f}, {500.0f, 10.0f}, {45.0f, 90.0f}});
  EXPECT_EQ(c.idx(1, 1), 1);
  EXPECT_EQ(c.idx(2, 1), 0);
  EXPECT_EQ(c.idx(2, 2), 0);
  EXPECT_EQ(c.idx(3, 1), 5);  // found again after the window came back to the whole grid
  EXPECT_EQ(c.idx(3, 2), 5);
  const std::string report = " no wind grid cell found for TAV cell i,x,y = " + list_item(2) + list_item(500.0f) +
                             list_item(10.0f);
  EXPECT_EQ(cap.lines(), std::vector<std::string>{report});
  auto ex = [](int a, int b, int c2, int d) {
    return " expand search: " + list_item(a) + list_item(b) + list_item(c2) + list_item(d);
  };
  // After cell (1, 1) the window is 1..2 x 1..2; it grows to the whole grid in three steps.
  const std::vector<std::string> expect = {ex(1, 3, 1, 3), ex(1, 4, 1, 4), ex(1, 5, 1, 5), report};
  EXPECT_EQ(log.lines(), expect);

  // The point outside gets the default value.
  Array2<float> phi(6, 6);
  phi.fill(3.0f);
  Array1<float> out(3);
  INTP_CURV2TEL(6, 6, 3, 3, c.idx, c.w, -9999.0f, -100.0f, 100.0f, 7.0f, phi, out);
  EXPECT_FLOAT_EQ(out(1), 3.0f);
  EXPECT_EQ(out(2), 7.0f);
}

TEST(MetCoefficients, GridWithoutCellsReportsEveryPointAtOnce) {
  const MetGrid m(1, 4);
  ConsoleCapture cap;  // first: it clears the log path
  TestLog log;
  const Coefs c = place(m, {{0.0f, 10.0f}, {0.0f, 30.0f}});
  EXPECT_EQ(cap.lines().size(), 2u);
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(c.idx(1, 1), 0);
}

TEST(MetCoefficients, ListedCellsOfARotatedGridArePlacedFirst) {
  const MetGrid m(5, 5);
  const Array1<float> xc = [] {
    Array1<float> a(3);
    a(1) = 3.0f;
    a(2) = 12.0f;
    a(3) = 20.0f;
    return a;
  }();
  const Array1<float> yc = [] {
    Array1<float> a(3);
    a(1) = 4.0f;
    a(2) = 1.0f;
    a(3) = 9.0f;
    return a;
  }();
  Array1<int> list(2);
  list(1) = 3;
  list(2) = 1;
  const float c = std::cos(0.017453292f * 15.0f), s = std::sin(0.017453292f * 15.0f);
  std::vector<std::pair<float, float>> placed;
  for (int k = 1; k <= 2; ++k)
    placed.push_back({7.0f + xc(list(k)) * c - yc(list(k)) * s, 11.0f + xc(list(k)) * s + yc(list(k)) * c});
  const Coefs ref = place(m, placed);
  Coefs got;
  got.idx.resize(2, 2);
  got.w.resize(2, 2, 2);
  INTPCOEF_CURV2CELLS(5, 5, m.xm, m.ym, 2, 7.0f, 11.0f, 15.0f, xc, yc, 2, list, got.idx, got.w);
  EXPECT_TRUE(got.idx == ref.idx);
  EXPECT_TRUE(got.w == ref.w);
}

// One cell in the middle of met cell (1, 1) with corner values v; returns the interpolated value.
float centre_value(float v11, float v21, float v12, float v22, float lo, float hi, float def) {
  Array2<int> idx(1, 2);
  idx(1, 1) = 1;
  idx(1, 2) = 1;
  Array3<float> w(1, 2, 2);
  w.fill(0.25f);
  Array2<float> phi(2, 2);
  phi(1, 1) = v11;
  phi(2, 1) = v21;
  phi(1, 2) = v12;
  phi(2, 2) = v22;
  Array1<float> out(1);
  INTP_CURV2TEL(2, 2, 1, 1, idx, w, -9999.0f, lo, hi, def, phi, out);
  Array1<float> out2(1);
  INTP_CURV2PTS(2, 2, 1, idx, w, -9999.0f, lo, hi, def, phi, out2);
  EXPECT_EQ(out(1), out2(1));
  return out(1);
}

TEST(MetApplication, UndefinedAndOutOfRangeCornersAreLeftOut) {
  struct Case {
    float v[4], lo, hi, def, expect;
  } cases[] = {
      {{1.0f, 2.0f, 3.0f, 4.0f}, -100.0f, 100.0f, 0.0f, 2.5f},
      {{-9999.0f, 2.0f, 3.0f, 4.0f}, -100.0f, 100.0f, 0.0f, 3.0f},  // the other three renormalised
      {{-9999.0f, -9999.0f, -9999.0f, -9999.0f}, -100.0f, 100.0f, 0.0f, 0.0f},
      {{500.0f, 1000.0f, 1050.0f, 1010.0f}, 500.0f, 1050.0f, -9999.0f, 1005.0f},  // strict bounds
      {{100.0f, -100.0f, 5.0f, 7.0f}, -100.0f, 100.0f, 0.0f, 6.0f},
      {{500.0f, 1050.0f, 400.0f, 2000.0f}, 500.0f, 1050.0f, -9999.0f, -9999.0f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(centre_value(c.v[0], c.v[1], c.v[2], c.v[3], c.lo, c.hi, c.def), c.expect) << c.expect;
}

TEST(MetApplication, PairLeavesACornerOutOfBothComponents) {
  Array2<int> idx(3, 2);
  Array3<float> w(3, 2, 2);
  w.fill(0.25f);
  idx(1, 1) = 1;
  idx(1, 2) = 1;
  idx(2, 1) = 0;  // no met cell
  idx(2, 2) = 4;
  idx(3, 1) = 1;
  idx(3, 2) = 1;
  w(3, 1, 1) = 1.0f;  // all weight on the corner that the second component leaves out
  w(3, 2, 1) = w(3, 1, 2) = w(3, 2, 2) = 0.0f;
  Array2<float> u(2, 2), v(2, 2);
  u(1, 1) = 1.0f;
  u(2, 1) = 2.0f;
  u(1, 2) = 3.0f;
  u(2, 2) = 4.0f;
  v.fill(10.0f);
  v(1, 1) = -9999.0f;
  Array1<float> uo(4), vo(4);
  uo(4) = 55.0f;
  INTP_CURV2TEL(2, 2, 4, 3, idx, w, -9999.0f, -100.0f, 100.0f, 0.5f, u, uo, v, vo);
  EXPECT_FLOAT_EQ(uo(1), 3.0f);
  EXPECT_FLOAT_EQ(vo(1), 10.0f);
  EXPECT_EQ(uo(2), 0.5f);
  EXPECT_EQ(vo(2), 0.5f);
  EXPECT_EQ(uo(3), 0.5f);  // the kept corners weigh nothing
  EXPECT_EQ(uo(4), 55.0f);  // beyond ncell: untouched
}

}  // namespace
}  // namespace tav
