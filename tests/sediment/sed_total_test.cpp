// The total load, the wave-induced transport and the constant-wave orbital velocity, on state
// filled by hand the way the sediment step leaves it.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "boundary/boundary_records.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/linsys.h"
#include "numerics/intp_lib.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"
#include "steering/steering.h"
#include "support/console.h"
#include "support/grids.h"

namespace tav {
namespace {

// The sediment state of `nsed` classes on the grid as it stands, through the set-up's own array
// routines, with every cell wet and the wave fields of a run with waves.
void sediment_state(int nsed, bool waves) {
  sedpar = SED_PARAMS{};
  sedstate = SED_STATE{};
  flow_time = FLOW_TIME{};
  run_control = RUN_CONTROL{};
  run_control.runmode = RUN_WAVE_DATASETS;
  sedpar.nsed = nsed;
  sedpar.nlay = 1;
  sedpar.single_grain_size = nsed == 1;
  sedpar.WAVE_INDUCED_SED_TRANS = waves;
  sed_state_cell_arrays();
  sed_state_class_arrays();
  sed_state_layer_arrays();
  sed_state_cell_class_arrays();
  if (nsed > 1) sedstate.pbk.fill(1.0f / static_cast<float>(nsed));
  wavefields = WAVE_FORCING_FIELDS{};
  COUPLING_ALLOC();
  grid.dzbx.resize(grid.ncellsD);
  grid.dzby.resize(grid.ncellsD);
  flow = FLOW_STATE{};
  HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
}

// Dummy cells as the flow's wet/dry update leaves them: dry behind walls, with their boundary
// cell's flag behind open faces.
void dummy_flags() {
  for (int w = 1; w <= bnd.nwallfaces; ++w) flow.iwet(grid.cell2cell(bnd.wallcell(w), bnd.wallface(w))) = 0;
  for (int s = 1; s <= bnd.nbndstr; ++s) {
    const BND_STRING& e = bnd.bndstr(s);
    for (int j = 1; j <= e.nbcells; ++j) flow.iwet(grid.cell2cell(e.bcells(j), e.bfaces(j))) = flow.iwet(e.bcells(j));
  }
}

class SedTotalTest : public ::testing::Test {
 protected:
  void TearDown() override { omp_set_num_threads(1); }
};

// ---- SED_TOTAL ------------------------------------------------------------------------------

// Three cells in a row, two classes: cell 1 wet with every term, cell 2 dry, cell 3 wet without
// any load. Values by hand below.
void three_cells(bool waves) {
  support::cart_cells({1.0f, 1.0f, 1.0f}, {1.0f});
  sediment_state(2, waves);
  SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  FLOW_STATE& f = flow;
  p.SCHMIDT_NUMBER = 2.0f;
  p.BEDSLOPE_DIFFUSION_COEFFICIENT = 0.1f;
  struct Cell {
    int wet;
    float h, vis, u, v, dzbx, dzby;
    float ctk[2], ctkstar[2], rsk[2], dx[2], dy[2], bslope[2], qws[2], ex, ey;
  };
  const Cell cells[3] = {
      {1, 2.0f, 0.5f, 0.5f, -0.25f, 0.01f, -0.02f, {0.2f, 0.3f}, {0.25f, 0.5f}, {1.0f, 0.5f}, {0.1f, 0.2f},
       {0.04f, -0.08f}, {0.5f, 1.5f}, {0.01f, 0.03f}, 0.6f, 0.8f},
      {0, 1.0f, 1.0f, 1.0f, 1.0f, 0.1f, 0.1f, {0.1f, 0.1f}, {0.3f, 0.1f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {1.0f, 1.0f},
       {1.0f, 1.0f}, {1.0f, 1.0f}, 1.0f, 0.0f},
      {1, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f}, {0.0f, 0.2f}, {1.0f, 1.0f}, {0.2f, 0.0f}, {0.0f, -0.4f},
       {0.0f, 0.0f}, {0.05f, 0.0f}, -1.0f, 0.0f},
  };
  for (int i = 1; i <= 3; ++i) {
    const Cell& c = cells[i - 1];
    f.iwet(i) = c.wet;
    f.h(i) = c.h;
    f.vis(i) = c.vis;
    f.u(i) = c.u;
    f.v(i) = c.v;
    grid.dzbx(i) = c.dzbx;
    grid.dzby(i) = c.dzby;
    wavefields.wunitx(i) = c.ex;
    wavefields.wunity(i) = c.ey;
    for (int k = 1; k <= 2; ++k) {
      s.Ctk(i, k) = c.ctk[k - 1];
      s.Ctkstar(i, k) = c.ctkstar[k - 1];
      s.rsk(i, k) = c.rsk[k - 1];
      s.dCtkdx(i, k) = c.dx[k - 1];
      s.dCtkdy(i, k) = c.dy[k - 1];
      s.bslopek(i, k) = c.bslope[k - 1];
      if (waves) s.Qws(i, k) = c.qws[k - 1];
    }
  }
}

TEST_F(SedTotalTest, ThreeCellsTwoClassesByHand) {
  // Cell 1: Ct 0.5, Ctstar 0.75, rs (0.2 + 0.15)/0.5 = 0.7; D = 2 x 0.5 / 2 = 0.5;
  //   Qtx = 0.5 x 2 x 0.5 - 0.5 (0.1 + 0.1) - 0.1 x 0.01 x 2 = 0.398,
  //   Qty = -0.25 x 2 x 0.5 - 0.5 (0.04 - 0.04) + 0.1 x 0.02 x 2 = -0.246;
  //   waves: sum Qws 0.04 along (0.6, 0.8) adds 0.024 and 0.032.
  // Cell 2 (dry): Ct 0.2, Ctstar 0.4, rs 0.5, no transport.
  // Cell 3: no load, so rs = 0 (divisor 1e-15); D = 0.5; Qtx = -0.5 x 0.2 = -0.1,
  //   Qty = -0.5 x (-0.4) = 0.2; waves: 0.05 along (-1, 0) adds -0.05 to Qtx.
  struct Expect {
    float Ct, Ctstar, rs, Qtx, Qty;
  };
  for (bool waves : {false, true}) {
    SCOPED_TRACE(waves ? "with waves" : "without waves");
    three_cells(waves);
    SED_TOTAL();
    const Expect e[3] = {{0.5f, 0.75f, 0.7f, waves ? 0.422f : 0.398f, waves ? -0.214f : -0.246f},
                         {0.2f, 0.4f, 0.5f, 0.0f, 0.0f},
                         {0.0f, 0.2f, 0.0f, waves ? -0.15f : -0.1f, 0.2f}};
    const SED_STATE& s = sedstate;
    for (int i = 1; i <= 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(s.Ct(i), e[i - 1].Ct, 1e-6f);
      EXPECT_NEAR(s.Ctstar(i), e[i - 1].Ctstar, 1e-6f);
      EXPECT_NEAR(s.rs(i), e[i - 1].rs, 1e-6f);
      EXPECT_NEAR(s.Qtx(i), e[i - 1].Qtx, 1e-6f);
      EXPECT_NEAR(s.Qty(i), e[i - 1].Qty, 1e-6f);
    }
    EXPECT_EQ(s.rs(3), 0.0f);
    EXPECT_EQ(s.Qtx(2), 0.0f);
    EXPECT_EQ(s.Qty(2), 0.0f);
  }
}

TEST_F(SedTotalTest, DryCellWithBrokenFlowValuesHasNoTransport) {
  three_cells(true);
  flow.vis(2) = std::nanf("");
  flow.h(2) = std::numeric_limits<float>::infinity();
  SED_TOTAL();
  EXPECT_EQ(sedstate.Qtx(2), 0.0f);
  EXPECT_EQ(sedstate.Qty(2), 0.0f);
  EXPECT_NEAR(sedstate.Ct(2), 0.2f, 1e-7f);
}

// Smooth fields that differ from cell to cell over a basin large enough to be divided among
// threads.
void big_basin(int nsed, bool waves) {
  support::make_uniform_cart(40, 30, 5.0f);
  sediment_state(nsed, waves);
  SED_STATE& s = sedstate;
  for (int i = 1; i <= grid.ncellsD; ++i) {
    const float a = static_cast<float>(i);
    flow.h(i) = 2.0f + std::sin(0.1f * a);
    flow.vis(i) = 0.1f + 0.05f * std::cos(0.07f * a);
    flow.u(i) = 0.5f * std::sin(0.03f * a);
    flow.v(i) = 0.4f * std::cos(0.05f * a);
    flow.iwet(i) = i % 17 == 0 ? 0 : 1;
    grid.dzbx(i) = 0.01f * std::sin(0.2f * a);
    grid.dzby(i) = 0.01f * std::cos(0.3f * a);
    wavefields.wunitx(i) = std::cos(0.01f * a);
    wavefields.wunity(i) = std::sin(0.01f * a);
    for (int k = 1; k <= nsed; ++k) {
      const float b = a * static_cast<float>(k);
      s.Ctk(i, k) = 0.1f + 0.05f * std::sin(0.11f * b);
      s.Ctkstar(i, k) = 0.1f + 0.05f * std::cos(0.13f * b);
      s.rsk(i, k) = 0.5f + 0.4f * std::sin(0.17f * b);
      s.dCtkdx(i, k) = 0.001f * std::cos(0.19f * b);
      s.dCtkdy(i, k) = 0.001f * std::sin(0.23f * b);
      s.bslopek(i, k) = 0.01f * std::cos(0.29f * b);
      s.pbk(i, k, 1) = 1.0f / static_cast<float>(nsed);
      if (waves) s.Qwsrate(i, k) = 1e-4f * (1.5f + std::sin(0.31f * b));
    }
  }
}

template <typename T>
bool same_bits(const Array1<T>& a, const Array1<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(T) * static_cast<size_t>(a.size())) == 0;
}
template <typename T>
bool same_bits(const Array2<T>& a, const Array2<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(T) * static_cast<size_t>(a.size())) == 0;
}

TEST_F(SedTotalTest, OneAndFourThreadsGiveTheSameBits) {
  std::vector<SED_STATE> results;
  std::vector<FaceArray<float>> acoefs;
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    big_basin(3, true);
    support::open_boundary(support::edge_faces());
    dummy_flags();
    intp = INTP_DATA{};
    INTP_INIT();
    SED_WAVE_TRANS();
    SED_TOTAL();
    results.push_back(sedstate);
    acoefs.push_back(linsys.acoef);
  }
  const SED_STATE &a = results[0], &b = results[1];
  EXPECT_TRUE(same_bits(a.Ct, b.Ct));
  EXPECT_TRUE(same_bits(a.Ctstar, b.Ctstar));
  EXPECT_TRUE(same_bits(a.rs, b.rs));
  EXPECT_TRUE(same_bits(a.Qtx, b.Qtx));
  EXPECT_TRUE(same_bits(a.Qty, b.Qty));
  EXPECT_TRUE(same_bits(a.Qws, b.Qws));
  EXPECT_TRUE(same_bits(a.Sb, b.Sb));
  EXPECT_EQ(std::memcmp(acoefs[0].data(), acoefs[1].data(), sizeof(float) * acoefs[0].size()), 0);
}

// ---- SED_WAVE_TRANS -------------------------------------------------------------------------

// Three cells of 2 m in a row with walls all round, one class, waves towards +x, and the rates
// 1, 2, 3 x 1e-3 on the cells.
void wave_row() {
  support::make_uniform_cart(3, 1, 2.0f);
  sediment_state(1, true);
  support::open_boundary({});
  intp = INTP_DATA{};
  INTP_INIT();
  for (int i = 1; i <= grid.ncellsD; ++i) {
    wavefields.wunitx(i) = 1.0f;
    wavefields.wunity(i) = 0.0f;
  }
  for (int i = 1; i <= 3; ++i) sedstate.Qwsrate(i, 1) = 1e-3f * static_cast<float>(i);
  dummy_flags();
}

constexpr int kNorth = 1, kEast = 2, kSouth = 3, kWest = 4;

TEST_F(SedTotalTest, UpwindDivergenceAlongTheWaves) {
  wave_row();
  sedstate.Sb.fill(0.5f);
  SED_WAVE_TRANS();
  const FaceArray<float>& a = linsys.acoef;
  // Face length 2 times the normal component of (1, 0); walls and faces along the waves pass 0.
  EXPECT_FLOAT_EQ(a(2, kEast), 2.0f);
  EXPECT_FLOAT_EQ(a(2, kWest), -2.0f);
  EXPECT_EQ(a(2, kNorth), 0.0f);
  EXPECT_EQ(a(2, kSouth), 0.0f);
  EXPECT_EQ(a(1, kWest), 0.0f);
  EXPECT_EQ(a(3, kEast), 0.0f);
  // Cell 2 sends 2e-3 east and receives 1e-3 from the west: Sb += 2 (2e-3 - 1e-3) / 4.
  EXPECT_FLOAT_EQ(sedstate.Sb(1, 1), 0.5f + 2.0f * 1e-3f / 4.0f);
  EXPECT_FLOAT_EQ(sedstate.Sb(2, 1), 0.5f + 2.0f * (2e-3f - 1e-3f) / 4.0f);
  EXPECT_FLOAT_EQ(sedstate.Sb(3, 1), 0.5f - 2.0f * 2e-3f / 4.0f);
}

TEST_F(SedTotalTest, LargeBedExchangeTermIsReportedAndTheStepGoesOn) {
  wave_row();
  sedstate.Sb(2, 1) = 50.0f;  // the cell's own divergence, 5e-4, takes it above 50
  sedstate.Sb(3, 1) = 50.0f;  // its divergence is negative: stays below
  sedstate.Ctk(2, 1) = 0.25f;
  sedstate.Ctkstar(2, 1) = 0.5f;
  support::ConsoleCapture cap;
  SED_WAVE_TRANS();
  const std::vector<std::string> l = cap.lines();
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0].rfind(" acoef(i,k) ", 0), 0u);
  std::istringstream faces(l[0].substr(12));
  std::vector<float> a;
  for (float x; faces >> x;) a.push_back(x);
  EXPECT_EQ(a, (std::vector<float>{0.0f, 2.0f, 0.0f, -2.0f}));
  const char* labels[] = {" pbk(i,ks,1)", " Qws(i,ks)", " Ctk(i,ks)", " Ctkstar(i,ks)"};
  const float values[] = {1.0f, 2e-3f, 0.25f, 0.5f};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(l[static_cast<size_t>(r + 1)].rfind(labels[r], 0), 0u) << l[static_cast<size_t>(r + 1)];
    EXPECT_FLOAT_EQ(std::stof(l[static_cast<size_t>(r + 1)].substr(std::strlen(labels[r]))), values[r]);
  }
  EXPECT_FLOAT_EQ(sedstate.Sb(2, 1), 50.0f + 5e-4f);
}

TEST_F(SedTotalTest, FaceFactorIsZeroWhereNothingMayCross) {
  struct Case {
    const char* what;
    void (*set)();
    int cell, face;  // a face that must pass nothing, seen from both sides
  };
  const Case cases[] = {
      {"dry neighbour", [] { flow.iwet(3) = 0; }, 2, kEast},
      {"waves along the face",
       [] {
         for (int i = 1; i <= grid.ncellsD; ++i) {
           wavefields.wunitx(i) = 0.0f;
           wavefields.wunity(i) = 1.0f;
         }
       },
       1, kEast},
      {"hard bottom towards a lower neighbour",
       [] {
         grid.zb.fill(-1.0f);
         grid.zb(1) = -2.0f;
         sedstate.hardbottom(2) = -1.0f;
         sedpar.nhardbottom = 1;
         sedstate.idhardbottom = Array1<int>(1);
         sedstate.idhardbottom(1) = 2;
       },
       2, kWest},
      {"hard bottom beside a hard bottom",
       [] {
         grid.zb.fill(-1.0f);
         grid.zb(3) = -0.5f;
         sedstate.hardbottom(2) = -1.0f;
         sedstate.hardbottom(3) = -0.5f;
         sedpar.nhardbottom = 2;
         sedstate.idhardbottom = Array1<int>(2);
         sedstate.idhardbottom(1) = 2;
         sedstate.idhardbottom(2) = 3;
       },
       2, kEast},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wave_row();
    c.set();
    SED_WAVE_TRANS();
    const int n = grid.cell2cell(c.cell, c.face);
    EXPECT_EQ(linsys.acoef(c.cell, c.face), 0.0f);
    EXPECT_EQ(linsys.acoef(n, grid.llec2llec(c.cell, c.face)), 0.0f);
  }
  // A hard-bottom cell passes on to a higher neighbour that is above its own hard bottom, and a
  // cell above its hard bottom is not blocked.
  for (float zb2 : {-1.0f, -0.9f}) {
    wave_row();
    grid.zb.fill(-1.0f);
    grid.zb(3) = -0.5f;
    sedstate.hardbottom(2) = -1.0f;
    grid.zb(2) = zb2;
    grid.zb(1) = -2.0f;
    sedpar.nhardbottom = 1;
    sedstate.idhardbottom = Array1<int>(1);
    sedstate.idhardbottom(1) = 2;
    SED_WAVE_TRANS();
    EXPECT_FLOAT_EQ(linsys.acoef(2, kEast), 2.0f);
    EXPECT_FLOAT_EQ(linsys.acoef(2, kWest), zb2 > -1.0f ? -2.0f : 0.0f);
  }
}

TEST_F(SedTotalTest, DummyCellTakesItsBoundaryCellsRates) {
  wave_row();
  support::open_boundary({{3, kEast}, {1, kWest}});
  dummy_flags();
  sedstate.pbk.fill(0.5f);
  SED_WAVE_TRANS();
  const int east = grid.cell2cell(3, kEast), west = grid.cell2cell(1, kWest);
  EXPECT_FLOAT_EQ(sedstate.Qws(east, 1), 0.5f * 3e-3f);
  EXPECT_FLOAT_EQ(sedstate.Qws(west, 1), 0.5f * 1e-3f);
  // Inflow at the west edge carries the dummy's rate, that is the boundary cell's own.
  EXPECT_FLOAT_EQ(linsys.acoef(1, kWest), -2.0f);
  EXPECT_FLOAT_EQ(sedstate.Sb(1, 1), 2.0f * (0.5e-3f - 0.5e-3f) / 4.0f);
}

// A wave field whose direction turns across the grid, rates that vary by cell and class, a few
// dry cells and hard-bottom cells at their hard bottom: returns, per class, the change of
// sum(areap Sb) and the sum of the magnitudes of the face terms.
struct Balance {
  double change = 0.0, scale = 0.0;
};
std::vector<Balance> wave_balance(int nsed) {
  sediment_state(nsed, true);
  intp = INTP_DATA{};
  INTP_INIT();
  SED_STATE& s = sedstate;
  std::vector<int> hard;
  for (int i = 1; i <= grid.ncellsD; ++i) {
    const float a = 0.3f * grid.x(i) / 10.0f + 0.2f * grid.y(i) / 10.0f;
    wavefields.wunitx(i) = std::cos(a);
    wavefields.wunity(i) = std::sin(a);
    grid.zb(i) = -2.0f - 0.01f * grid.x(i);
    if (i <= grid.ncells && i % 13 == 0) flow.iwet(i) = 0;
    if (i <= grid.ncells && i % 11 == 5) {
      s.hardbottom(i) = grid.zb(i);
      hard.push_back(i);
    }
    for (int k = 1; k <= nsed; ++k) {
      s.Qwsrate(i, k) = 1e-3f * (1.2f + std::sin(0.37f * static_cast<float>(i * k)));
      s.pbk(i, k, 1) = 1.0f / static_cast<float>(nsed);
    }
  }
  sedpar.nhardbottom = static_cast<int>(hard.size());
  s.idhardbottom = Array1<int>(sedpar.nhardbottom);
  for (int j = 1; j <= sedpar.nhardbottom; ++j) s.idhardbottom(j) = hard[static_cast<size_t>(j - 1)];
  dummy_flags();
  s.Sb.fill(0.0f);
  SED_WAVE_TRANS();
  std::vector<Balance> out(static_cast<size_t>(nsed));
  for (int k = 1; k <= nsed; ++k) {
    Balance& b = out[static_cast<size_t>(k - 1)];
    for (int i = 1; i <= grid.ncells; ++i) {
      b.change += static_cast<double>(grid.areap(i)) * s.Sb(i, k);
      for (int f = 1; f <= grid.ncface(i); ++f) {
        const float a = linsys.acoef(i, f);
        b.scale += std::fabs(a * (a > 0.0f ? s.Qws(i, k) : s.Qws(grid.cell2cell(i, f), k)));
      }
    }
  }
  return out;
}

// Across every face between active cells the two weights add up to 1, so both sides see the same
// face direction; the balance rests on it.
void expect_face_weights_complement() {
  int faces = 0;
  for (int i = 1; i <= grid.ncells; ++i)
    for (int f = 1; f <= grid.ncface(i); ++f) {
      const int n = grid.cell2cell(i, f);
      if (n < 1 || n > grid.ncells) continue;
      ++faces;
      EXPECT_NEAR(intp.fintp(n, grid.llec2llec(i, f)), 1.0f - intp.fintp(i, f), 1e-6f) << i << " " << f;
    }
  EXPECT_GT(faces, 0);
}

TEST_F(SedTotalTest, ClosedGridsExchangeNothingWithTheOutside) {
  struct Grid {
    const char* what;
    void (*make)();
  };
  const Grid grids[] = {
      {"Cartesian", [] { support::make_cart({3.0f, 5.0f, 4.0f, 8.0f, 2.0f, 6.0f}, {4.0f, 2.0f, 7.0f, 3.0f, 5.0f}); }},
      {"telescoping", [] { support::make_tel(support::refined_tel_text(8, 10.0f, 3, 5)); }},
  };
  for (const Grid& g : grids) {
    SCOPED_TRACE(g.what);
    g.make();
    support::open_boundary({});
    const std::vector<Balance> b = wave_balance(2);
    expect_face_weights_complement();
    for (const Balance& c : b) {
      EXPECT_GT(c.scale, 0.0);
      EXPECT_LE(std::fabs(c.change), 1e-6 * c.scale) << c.change << " of " << c.scale;
    }
  }
}

TEST_F(SedTotalTest, OpenGridExchangesItsBoundaryOutflow) {
  support::make_cart({3.0f, 5.0f, 4.0f, 8.0f, 2.0f, 6.0f}, {4.0f, 2.0f, 7.0f, 3.0f, 5.0f});
  // The west and east edges open, north and south walls.
  std::vector<std::pair<int, int>> open;
  for (const auto& [c, f] : support::edge_faces())
    if (f == kEast || f == kWest) open.emplace_back(c, f);
  support::open_boundary(open);
  const std::vector<Balance> b = wave_balance(2);
  for (int k = 1; k <= 2; ++k) {
    double out = 0.0;
    for (const auto& [c, f] : open) out += static_cast<double>(linsys.acoef(c, f)) * sedstate.Qws(c, k);
    const Balance& c = b[static_cast<size_t>(k - 1)];
    EXPECT_GT(std::fabs(out), 1e-3 * c.scale);  // the boundary does carry load
    EXPECT_NEAR(c.change, out, 1e-6 * c.scale);
  }
}

// ---- Constant-wave orbital velocity ---------------------------------------------------------

TEST_F(SedTotalTest, ConstantWaveOrbitalVelocityFollowsLinearTheory) {
  // Linear theory, u_b = pi H / (T sinh kh) with H = 1 m; the explicit length is about 2 % long.
  struct Case {
    float h, T, ub;
  };
  const Case cases[] = {{5.0f, 8.0f, 0.626f}, {10.0f, 10.0f, 0.428f}, {2.0f, 4.0f, 0.919f}};
  support::cart_cells(3, 1);
  sediment_state(1, false);
  sedpar.CONSTANT_WAVE_HEIGHT = 1.0f;
  for (const Case& c : cases) {
    sedpar.CONSTANT_WAVE_PERIOD = c.T;
    flow.h.fill(c.h);
    SED_CONST_WAVE_ORBVEL();
    EXPECT_NEAR(wavefields.Worb(2), c.ub, 0.03f * c.ub) << c.h << " m, " << c.T << " s";
  }
  // Breaking limits the height to 0.78 h.
  flow.h.fill(2.0f);
  sedpar.CONSTANT_WAVE_PERIOD = 4.0f;
  sedpar.CONSTANT_WAVE_HEIGHT = 0.78f * 2.0f;
  SED_CONST_WAVE_ORBVEL();
  const float limited = wavefields.Worb(1);
  sedpar.CONSTANT_WAVE_HEIGHT = 5.0f;
  SED_CONST_WAVE_ORBVEL();
  EXPECT_EQ(wavefields.Worb(1), limited);
  // No wave, no period or no depth: 0, never a division by zero.
  for (float H : {0.0f, -1.0f}) {
    sedpar.CONSTANT_WAVE_HEIGHT = H;
    SED_CONST_WAVE_ORBVEL();
    EXPECT_EQ(wavefields.Worb(1), 0.0f);
  }
  sedpar.CONSTANT_WAVE_HEIGHT = 1.0f;
  sedpar.CONSTANT_WAVE_PERIOD = 0.0f;
  flow.h(2) = 0.0f;
  SED_CONST_WAVE_ORBVEL();
  EXPECT_EQ(wavefields.Worb(1), 0.0f);
  sedpar.CONSTANT_WAVE_PERIOD = 8.0f;
  SED_CONST_WAVE_ORBVEL();
  EXPECT_EQ(wavefields.Worb(2), 0.0f);
  EXPECT_GT(wavefields.Worb(1), 0.0f);
}

}  // namespace
}  // namespace tav
