// Smoothing on the wave grid and on the flow cells: the filter's weights at interior points,
// edges and corners, grids one point wide, conservation of the grid sum, the wet-only variant,
// passes that alternate between the field and its scratch, and results that do not depend on the
// thread count.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "steering/steering.h"
#include "support/grids.h"

namespace tav {
namespace {

using namespace support;

Array2<float> field(int ni, int nj, float v = 0.0f) {
  Array2<float> f(ni, nj);
  f.fill(v);
  return f;
}

Array2<float> random_field(int ni, int nj, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-3.0f, 5.0f);
  Array2<float> f(ni, nj);
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) f(i, j) = u(gen);
  return f;
}

class WaveSmoothing : public ::testing::Test {
 protected:
  void TearDown() override {
    smooth_work = SMOOTH_WORK{};
    coupling = COUPLING_DATA{};
    hydro = HYDRO_PARAMS{};
    flow = FLOW_STATE{};
    grid = GRID_DATA{};
    omp_set_num_threads(threads_);
  }
  int threads_ = omp_get_max_threads();
};

// A 1 at one point of a field of zeros, one pass: what each point holds afterwards.
TEST_F(WaveSmoothing, SpikeSpreadsWithTheFilterWeights) {
  struct Case {
    const char* what;
    int ni, nj, is, js;
    std::vector<std::pair<std::pair<int, int>, float>> expect;  // all other points stay 0
  } cases[] = {
      {"interior", 5, 4, 3, 2, {{{3, 2}, 2.0f / 6.0f}, {{2, 2}, 1.0f / 6.0f}, {{4, 2}, 1.0f / 6.0f},
                                {{3, 1}, 1.0f / 6.0f}, {{3, 3}, 1.0f / 6.0f}}},
      {"corner", 5, 4, 1, 1, {{{1, 1}, 4.0f / 6.0f}, {{2, 1}, 1.0f / 6.0f}, {{1, 2}, 1.0f / 6.0f}}},
      {"far corner", 5, 4, 5, 4, {{{5, 4}, 4.0f / 6.0f}, {{4, 4}, 1.0f / 6.0f}, {{5, 3}, 1.0f / 6.0f}}},
      {"edge", 5, 4, 3, 4, {{{3, 4}, 3.0f / 6.0f}, {{2, 4}, 1.0f / 6.0f}, {{4, 4}, 1.0f / 6.0f},
                            {{3, 3}, 1.0f / 6.0f}}},
      // One point wide: the missing neighbours are the point itself, the filter acts along the
      // other axis only.
      {"one point wide in j", 5, 1, 3, 1, {{{3, 1}, 4.0f / 6.0f}, {{2, 1}, 1.0f / 6.0f}, {{4, 1}, 1.0f / 6.0f}}},
      {"one point wide in i", 1, 5, 1, 2, {{{1, 2}, 4.0f / 6.0f}, {{1, 1}, 1.0f / 6.0f}, {{1, 3}, 1.0f / 6.0f}}},
      {"a single point", 1, 1, 1, 1, {{{1, 1}, 1.0f}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Array2<float> f = field(k.ni, k.nj);
    f(k.is, k.js) = 1.0f;
    SMOOTH_WAVEGRID_SCAL(f, 1, 0);
    Array2<float> want = field(k.ni, k.nj);
    for (const auto& [p, v] : k.expect) want(p.first, p.second) = v;
    for (int j = 1; j <= k.nj; ++j)
      for (int i = 1; i <= k.ni; ++i) EXPECT_EQ(f(i, j), want(i, j)) << i << "," << j;
  }
}

TEST_F(WaveSmoothing, ConstantStaysAndNoPassesOrOtherModesChangeNothing) {
  Array2<float> c = field(6, 5, 3.7f);
  SMOOTH_WAVEGRID_SCAL(c, 4, 0);
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 6; ++i) EXPECT_FLOAT_EQ(c(i, j), 3.7f);

  const Array2<float> r = random_field(6, 5, 3);
  for (int passes : {0, -1}) {
    Array2<float> f = r, g = r;
    SMOOTH_WAVEGRID_SCAL(f, passes, 0);
    SMOOTH_WAVEGRID_VEC(f, g, passes);
    EXPECT_TRUE(f == r);
    EXPECT_TRUE(g == r);
  }
  Array2<float> f = r;
  SMOOTH_WAVEGRID_SCAL(f, 3, 2);
  EXPECT_TRUE(f == r);
}

// The filter moves values between neighbours without creating or losing any.
TEST_F(WaveSmoothing, GridSumIsKept) {
  for (auto [ni, nj] : {std::pair{23, 17}, std::pair{1, 30}, std::pair{40, 1}}) {
    Array2<float> f = random_field(ni, nj, 11);
    auto sum = [&] {
      double s = 0.0;
      for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) s += f(i, j);
      return s;
    };
    const double before = sum();
    SMOOTH_WAVEGRID_SCAL(f, 7, 0);
    EXPECT_NEAR(sum(), before, 1e-6 * std::abs(before)) << ni << " x " << nj;
  }
}

// Several passes equal as many single passes (the alternation with the scratch field ends with
// the result in the field), and the vector form equals two scalar calls, bit for bit.
TEST_F(WaveSmoothing, PassesAndVectorFormAgreeWithSinglePasses) {
  const Array2<float> x0 = random_field(9, 7, 5), y0 = random_field(9, 7, 6);
  for (int passes = 1; passes <= 4; ++passes) {
    SCOPED_TRACE(passes);
    Array2<float> one = x0;
    for (int p = 0; p < passes; ++p) SMOOTH_WAVEGRID_SCAL(one, 1, 0);
    Array2<float> many = x0;
    SMOOTH_WAVEGRID_SCAL(many, passes, 0);
    EXPECT_TRUE(many == one);

    Array2<float> y = y0;
    SMOOTH_WAVEGRID_SCAL(y, passes, 0);
    Array2<float> vx = x0, vy = y0;
    SMOOTH_WAVEGRID_VEC(vx, vy, passes);
    EXPECT_TRUE(vx == one);
    EXPECT_TRUE(vy == y);
  }
}

// Wet-only: points whose total depth exceeds the drying depth are filtered, a dry neighbour
// counting with the point's own value; dry points keep theirs. A depth equal to the drying depth
// is dry.
TEST_F(WaveSmoothing, WetOnlyModeTreatsDryNeighboursAsThePointItself) {
  hydro.hdry = 0.05f;
  coupling.htot_wav = field(3, 3, 1.0f);
  coupling.htot_wav(2, 1) = 0.05f;  // dry (equal)
  coupling.htot_wav(3, 3) = 0.0f;   // dry
  Array2<float> f(3, 3);
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) f(i, j) = static_cast<float>(10 * i + j);
  const Array2<float> old = f;
  SMOOTH_WAVEGRID_SCAL(f, 1, 1);
  auto expect = [&](int i, int j, float e, float n, float w, float s) {
    const float c = old(i, j);
    EXPECT_EQ(f(i, j), c / 3.0f + e / 6.0f + w / 6.0f + n / 6.0f + s / 6.0f) << i << "," << j;
  };
  // (2, 2): south neighbour (2, 1) is dry.
  expect(2, 2, old(3, 2), old(2, 3), old(1, 2), old(2, 2));
  // (1, 1): east neighbour (2, 1) dry; west and south are the point itself.
  expect(1, 1, old(1, 1), old(1, 2), old(1, 1), old(1, 1));
  // (3, 2): north neighbour (3, 3) dry; east is the point itself.
  expect(3, 2, old(3, 2), old(3, 2), old(2, 2), old(3, 1));
  EXPECT_EQ(f(2, 1), old(2, 1));
  EXPECT_EQ(f(3, 3), old(3, 3));
  // All wet: the plain filter.
  coupling.htot_wav.fill(1.0f);
  Array2<float> a = old, b = old;
  SMOOTH_WAVEGRID_SCAL(a, 2, 1);
  SMOOTH_WAVEGRID_SCAL(b, 2, 0);
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(a(i, j), b(i, j));
}

// The flow-grid counterpart on a 3 x 3 basin: the mean of a cell and its wet active neighbours;
// dummy cells are neither read nor changed.
TEST_F(WaveSmoothing, FlowGridMeanOverWetActiveNeighbours) {
  make_uniform_cart(3, 3, 1.0f);
  flow = FLOW_STATE{};
  flow.iwet.resize(grid.ncellsD);
  flow.iwet.fill(1);
  flow.iwet(2) = 0;  // south of the centre cell 5
  Array1<float> f(grid.ncellsD);
  for (int c = 1; c <= grid.ncellsD; ++c) f(c) = c <= grid.ncells ? static_cast<float>(c) : 1000.0f;
  const Array1<float> old = f;
  SMOOTH_FLOWGRID_VAR(f, 1);
  EXPECT_EQ(f(5), (5.0f + 4.0f + 6.0f + 8.0f) / 4.0f);  // cells 4, 6, 8 wet; 2 dry
  EXPECT_EQ(f(1), (1.0f + 4.0f) / 2.0f);               // 2 dry, dummies left out
  EXPECT_EQ(f(2), (2.0f + 1.0f + 3.0f + 5.0f) / 4.0f); // a dry cell is smoothed too
  for (int c = grid.ncells + 1; c <= grid.ncellsD; ++c) EXPECT_EQ(f(c), 1000.0f);
  Array1<float> g = old;
  SMOOTH_FLOWGRID_VAR(g, 0);
  EXPECT_TRUE(g == old);
  // Two passes are two single passes (every new value from the old field).
  Array1<float> one = old, two = old;
  SMOOTH_FLOWGRID_VAR(one, 1);
  SMOOTH_FLOWGRID_VAR(one, 1);
  SMOOTH_FLOWGRID_VAR(two, 2);
  EXPECT_TRUE(one == two);
}

// The same fields at 1 and 4 threads, every routine and mode, on grids large enough to be
// divided among the threads.
TEST_F(WaveSmoothing, OneAndFourThreadsGiveTheSameBits) {
  make_uniform_cart(71, 67, 1.0f);
  flow = FLOW_STATE{};
  flow.iwet.resize(grid.ncellsD);
  for (int c = 1; c <= grid.ncellsD; ++c) flow.iwet(c) = c % 5 == 0 ? 0 : 1;
  coupling.htot_wav = random_field(97, 73, 8);
  hydro.hdry = 0.0f;  // about a third of the points dry
  const Array2<float> x0 = random_field(97, 73, 1), y0 = random_field(97, 73, 2);
  Array1<float> c0(grid.ncellsD);
  for (int c = 1; c <= grid.ncellsD; ++c) c0(c) = static_cast<float>((c * 37) % 101) * 0.1f;

  struct Result {
    Array2<float> plain, wet, vx, vy;
    Array1<float> cells;
  };
  auto run = [&](int threads) {
    omp_set_num_threads(threads);
    Result r{x0, x0, x0, y0, c0};
    SMOOTH_WAVEGRID_SCAL(r.plain, 3, 0);
    SMOOTH_WAVEGRID_SCAL(r.wet, 3, 1);
    SMOOTH_WAVEGRID_VEC(r.vx, r.vy, 3);
    SMOOTH_FLOWGRID_VAR(r.cells, 3);
    return r;
  };
  const Result a = run(1), b = run(4);
  EXPECT_TRUE(a.plain == b.plain);
  EXPECT_TRUE(a.wet == b.wet);
  EXPECT_FALSE(a.wet == a.plain);
  EXPECT_TRUE(a.vx == b.vx);
  EXPECT_TRUE(a.vy == b.vy);
  EXPECT_TRUE(a.cells == b.cells);
}

}  // namespace
}  // namespace tav
