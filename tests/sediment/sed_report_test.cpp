// The sediment step's report line, the dump of one cell and the sediment budget, on state filled
// by hand the way the sediment step leaves it.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "boundary/boundary_records.h"
#include "core/console.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/linsys.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"
#include "steering/steering.h"
#include "support/console.h"
#include "support/grids.h"
#include "support/scratch.h"

namespace tav {
namespace {

class SedReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove(scratch_.path("TAV_DIAG.txt"));
    diag_set_path(scratch_.path("TAV_DIAG.txt"));
  }
  void TearDown() override {
    diag_set_path("");
    omp_set_num_threads(1);
  }
  std::vector<std::string> log_lines() const { return support::split_lines(scratch_.read("TAV_DIAG.txt")); }

  // The six lines of a budget call, after checking that the log got the same ones after them.
  std::vector<std::string> budget() {
    const size_t before = log_lines().size();
    support::ConsoleCapture cap;
    SED_BUDGET();
    const std::vector<std::string> lines = cap.lines();
    const std::vector<std::string> log = log_lines();
    EXPECT_EQ(lines.size(), 6u);
    EXPECT_EQ(log.size(), before + 6);
    if (log.size() >= 6) { EXPECT_EQ(std::vector<std::string>(log.end() - 6, log.end()), lines); }
    return lines;
  }
  // The five numbers of the "Current" (2) or "Cumulative" (3) line.
  static std::vector<double> numbers(const std::vector<std::string>& l, size_t row) {
    std::istringstream in(l.at(row).substr(11));
    std::vector<double> v(5);
    for (double& x : v) in >> x;
    return v;
  }

  // The sediment state of `nsed` classes on the grid as it stands (full-grid IDs 100 + i where
  // the grid has regular cells), every cell wet, two time levels, flow only.
  static void state(int nsed) {
    sedpar = SED_PARAMS{};
    sedstate = SED_STATE{};
    sedstep = SED_STEP_DATA{};
    flow_time = FLOW_TIME{};
    flow_time.iorder = 1;
    run_control = RUN_CONTROL{};
    run_control.runmode = RUN_FLOW_ONLY;
    sedpar.nsed = nsed;
    sedpar.nlay = 1;
    sedpar.single_grain_size = nsed == 1;
    sedpar.solid_fraction = 0.6f;
    sed_state_cell_arrays();
    sed_state_class_arrays();
    sed_state_layer_arrays();
    sed_state_cell_class_arrays();
    if (nsed > 1) sedstate.pbk.fill(1.0f / static_cast<float>(nsed));
    if (nsed > 1) sedstate.pbk1.fill(1.0f / static_cast<float>(nsed));
    flow = FLOW_STATE{};
    HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
    if (grid.nregcells > 0) {
      grid.idmap.resize(grid.ncellsD);
      for (int i = 1; i <= grid.ncellsD; ++i) grid.idmap(i) = 100 + i;
    }
    bnd = BC_RECORDS{};
  }

  support::ScratchDir scratch_{"sedreport"};
};

// ---- SED_STEP_STAT --------------------------------------------------------------------------

TEST_F(SedReportTest, StepLineLayout) {
  support::cart_cells(3, 1);
  state(1);
  sedstate.Ct(2) = 0.12345f;
  sedstate.dzb(2) = -0.00012f;
  sedstate.Ct(3) = 0.1f;
  sedstate.dzb(1) = 0.0001f;
  grid.idmap(2) = 123;
  support::ConsoleCapture cap;
  SED_STEP_STAT();
  const std::string line = "   Ct(   123)=  0.12345, dzb(   123)= -0.00012";
  EXPECT_EQ(cap.lines(), std::vector<std::string>{line});
  EXPECT_EQ(log_lines(), std::vector<std::string>{line});
}

TEST_F(SedReportTest, StepLineWithSeveralClassesAndDryCells) {
  support::cart_cells(4, 1);
  state(3);
  SED_STATE& s = sedstate;
  // The largest values lie on dry cell 4, which does not count.
  flow.iwet(4) = 0;
  s.Ct(4) = 9.0f;
  s.dzb(4) = -9.0f;
  s.pbk1(4, 1) = 1.0f;
  s.Ct(1) = 1.5f;
  s.dzb(3) = 0.25f;
  // Cell 2 loses 0.2 of class 3 (previous 0.3, now 0.1), more than any other change.
  s.pbk1(2, 3) = 0.3f;
  s.pbk(2, 3, 1) = 0.1f;
  s.pbk(3, 1, 1) = 0.4f;  // a change of -0.0667
  support::ConsoleCapture cap;
  SED_STEP_STAT();
  EXPECT_EQ(cap.lines(),
            std::vector<std::string>{"   Ct(   101)=  1.50000, dzb(   103)=  0.25000, dpbk(   102)=  0.20000"});
}

TEST_F(SedReportTest, StepLineWithoutWetCells) {
  for (bool mesh : {false, true}) {
    SCOPED_TRACE(mesh ? "mesh" : "Cartesian");
    if (mesh)
      support::make_tri_mesh(2, 1.0f, 0.0f);
    else
      support::cart_cells(3, 2);
    state(2);
    flow.iwet.fill(0);
    sedstate.Ct.fill(1.0f);
    sedstate.dzb.fill(1.0f);
    support::ConsoleCapture cap;
    SED_STEP_STAT();
    const std::string cell = mesh ? "     1" : "   101";
    EXPECT_EQ(cap.lines(), std::vector<std::string>{"   Ct(" + cell + ")=  0.00000, dzb(" + cell + ")=  0.00000, dpbk(" +
                                                    cell + ")=  0.00000"});
  }
}

TEST_F(SedReportTest, StepLineNamesMeshCellsByIndex) {
  support::make_tri_mesh(3, 1.0f, 0.0f);
  ASSERT_EQ(grid.nregcells, 0);
  state(1);
  sedstate.Ct(7) = 0.5f;
  sedstate.dzb(5) = 0.01f;
  support::ConsoleCapture cap;
  SED_STEP_STAT();
  EXPECT_EQ(cap.lines(), std::vector<std::string>{"   Ct(     7)=  0.50000, dzb(     5)=  0.01000"});
}

// Equal maxima in cells that different threads take: the lower cell wins with 1 and 4 threads.
TEST_F(SedReportTest, TiesGoToTheLowerCellAtAnyThreadCount) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    support::cart_cells(40, 40);
    state(2);
    SED_STATE& s = sedstate;
    s.Ct(1300) = 0.75f;
    s.Ct(300) = 0.75f;
    s.Ct(1000) = 0.75f;
    s.dzb(1500) = 0.5f;
    s.dzb(700) = -0.5f;  // same magnitude, lower cell, sign kept
    s.pbk1(1300, 2) = 0.9f;
    s.pbk(900, 1, 1) = 0.9f;  // -0.4 against +0.4
    support::ConsoleCapture cap;
    SED_STEP_STAT();
    EXPECT_EQ(cap.lines(),
              std::vector<std::string>{"   Ct(   400)=  0.75000, dzb(   800)= -0.50000, dpbk(  1000)= -0.40000"});
  }
}

// ---- SED_CELL_DUMP --------------------------------------------------------------------------

// The label of each dump line and the value it must carry.
struct Row {
  std::string label;
  float value;
};

void expect_rows(const std::vector<std::string>& lines, const std::vector<Row>& rows) {
  ASSERT_EQ(lines.size(), rows.size() + 2);
  EXPECT_EQ(lines[0], "");
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::string& l = lines[r + 2];
    SCOPED_TRACE(l);
    const std::string head = " " + rows[r].label;
    ASSERT_EQ(l.substr(0, head.size()), head);
    EXPECT_EQ(std::stof(l.substr(head.size())), rows[r].value);
  }
}

TEST_F(SedReportTest, CellDumpLinesInOrder) {
  support::cart_cells(3, 1);
  state(2);
  SED_STATE& s = sedstate;
  const int i = 2, ks = 2;
  s.Ctk1(i, ks) = 0.11f;
  s.Ctk(i, ks) = 0.12f;
  s.Ctkstar(i, ks) = 0.13f;
  s.CtstarP(i, ks) = 0.14f;
  s.pbk(i, ks, 1) = 0.15f;
  s.Sb(i, ks) = -0.16f;
  s.alphat(i) = 0.17f;
  linsys.su(i) = 0.18f;
  linsys.sp(i) = -0.19f;
  flow.h(i) = 2.5f;
  flow.eta(i) = 0.25f;
  grid.zb(i) = -2.25f;
  s.dzb(i) = 1e-4f;
  flow.uv(i) = 0.75f;
  std::vector<Row> rows = {{"Ctk1(i,ks) ", 0.11f}, {"Ctk(i,ks) ", 0.12f},    {"Ctkstar(i,ks) ", 0.13f},
                           {"CtstarP(i,ks) ", 0.14f}, {"pbk(i,ks,1) ", 0.15f}, {"Sb(i,ks) ", -0.16f},
                           {"alphat(i)", 0.17f},      {"su(i) ", 0.18f},       {"sp(i) ", -0.19f},
                           {"h(i) ", 2.5f},           {"eta(i) ", 0.25f},      {"zb(i) ", -2.25f},
                           {"dzb(i) ", 1e-4f},        {"uv(i) ", 0.75f}};
  {
    support::ConsoleCapture cap;
    SED_CELL_DUMP(i, ks);
    const std::vector<std::string> lines = cap.lines();
    expect_rows(lines, rows);
    // "id=" the full-grid ID, "ks=" the class, on one line.
    std::istringstream id(lines.at(1));
    std::string a, b;
    int idv = 0, ksv = 0;
    id >> a >> idv >> b >> ksv;
    EXPECT_EQ(a, "id=");
    EXPECT_EQ(idv, 102);
    EXPECT_EQ(b, "ks=");
    EXPECT_EQ(ksv, 2);
    EXPECT_TRUE(log_lines().empty());  // console only
  }
  // With waves the three wave lines follow.
  run_control.runmode = RUN_WAVE_DATASETS;
  COUPLING_ALLOC();
  wavefields.Whgt(i) = 1.25f;
  wavefields.Worb(i) = 0.5f;
  wavefields.Wper(i) = 8.0f;
  rows.push_back({"Whgt(i) ", 1.25f});
  rows.push_back({"Worb(i) ", 0.5f});
  rows.push_back({"Wper(i) ", 8.0f});
  support::ConsoleCapture cap;
  SED_CELL_DUMP(i, ks);
  expect_rows(cap.lines(), rows);
}

// ---- SED_BUDGET -----------------------------------------------------------------------------

// The last number of a line.
double last_value(const std::string& line) { return std::stod(line.substr(line.rfind(' ') + 1)); }

TEST_F(SedReportTest, BudgetOfAStepWithoutChange) {
  support::make_uniform_cart(4, 3, 2.0f);
  state(2);
  sedstate.Ctk.fill(0.0f);
  sedstate.Ctk1.fill(0.0f);
  const std::vector<std::string> l = budget();
  EXPECT_EQ(l, (std::vector<std::string>{
                   " Sediment Balance Volumes, cu m",
                   "              Storage, Net Efflux, Erosion, Deposition, Balance    ",
                   " Current     0.000E+00  0.000E+00  0.000E+00  0.000E+00  0.000E+00",
                   " Cumulative  0.000E+00  0.000E+00  0.000E+00  0.000E+00  0.000E+00",
                   " Current Sediment Percent Mass Error:   0.000E+00",
                   " Cumulative Sediment Percent Mass Error:   0.000E+00",
               }));
}

// Two cells of 2 m, one wet and one dry, two classes: the storage by hand with two and with three
// time levels; the bed change split into erosion and deposition.
TEST_F(SedReportTest, BudgetStorageWithTwoAndThreeLevels) {
  support::make_uniform_cart(2, 1, 2.0f);
  for (int order : {1, 2}) {
    SCOPED_TRACE(order);
    flow_time = FLOW_TIME{};
    flow_time.wtime = order == 2 ? 1.0f : -1.0f;
    flow_time.iorder = order;
    state(2);
    flow_time.wtime = order == 2 ? 1.0f : -1.0f;
    flow_time.iorder = order;
    flow_time.ctime1 = 1.5f;
    flow_time.ctime2 = 2.0f;
    flow_time.ctime3 = 0.5f;
    flow = FLOW_STATE{};
    HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
    sed_state_cell_class_arrays();
    SED_STATE& s = sedstate;
    sedpar.SEDIMENT_DENSITY = 2000.0f;  // W = 4 / 2000 = 0.002
    flow.h(1) = 2.0f;
    flow.h1(1) = 1.5f;
    if (order == 2) flow.h2(1) = 1.0f;
    const float ctk[2] = {1.0f, 2.0f}, ctk1[2] = {0.5f, 1.0f}, ctk2[2] = {0.25f, 0.5f};
    const float btk[2] = {0.5f, 1.0f}, btk1[2] = {0.5f, 0.5f}, btk2[2] = {1.0f, 1.0f};
    for (int k = 1; k <= 2; ++k) {
      s.Ctk(1, k) = ctk[k - 1];
      s.Ctk1(1, k) = ctk1[k - 1];
      s.btk(1, k) = btk[k - 1];
      s.btk1(1, k) = btk1[k - 1];
      if (order == 2) {
        s.Ctk2(1, k) = ctk2[k - 1];
        s.btk2(1, k) = btk2[k - 1];
      }
      s.Ctk(2, k) = 50.0f;  // dry: no storage
      s.btk(2, k) = 0.0f;
    }
    flow.iwet(2) = 0;
    // Deposition 0.1 x 0.6 x 4 = 0.24 on cell 1, erosion -0.2 x 0.6 x 4 = -0.48 on cell 2.
    s.dzb(1) = 0.1f;
    s.dzb(2) = -0.2f;
    grid.zb(1) = s.zb0(1) + 0.1f;
    grid.zb(2) = s.zb0(2) - 0.2f;
    // h Ctk / btk: now 4 + 4 = 8, before 1.5 + 3 = 4.5, the level before 0.25 + 0.5 = 0.75.
    // Two levels: 0.002 (8 - 4.5) = 0.007; three: 0.002 (1.5 x 8 - 2 x 4.5 + 0.5 x 0.75) =
    // 0.00675. Cumulative: from the storage before the budget's first step, 0.002 (8 - 4.5) =
    // 0.007 with either scheme; cumulative balance 0.007 - 0.48 + 0.24.
    const std::vector<std::string> l = budget();
    ASSERT_EQ(l.size(), 6u);
    const double stor = order == 1 ? 0.007 : 0.00675;
    const std::vector<double> cur = numbers(l, 2), cum = numbers(l, 3);
    const std::vector<double> want_cur = {stor, 0.0, -0.48, 0.24, stor - 0.24};
    const std::vector<double> want_cum = {0.007, 0.0, -0.48, 0.24, -0.233};
    for (size_t j = 0; j < 5; ++j) {
      EXPECT_NEAR(cur[j], want_cur[j], 1e-3 * std::fabs(want_cur[j])) << j;
      EXPECT_NEAR(cum[j], want_cum[j], 1e-3 * std::fabs(want_cum[j])) << j;
    }
    const double err = 100.0 * (stor - 0.24) / (stor + 0.48 + 0.24);
    EXPECT_NEAR(last_value(l[4]), err, 1e-3 * std::fabs(err));
    EXPECT_NEAR(last_value(l[5]), 100.0 * -0.233 / 0.727, 1e-3 * 32.0);
    // A later step counts its cumulative storage from the same start, not from its own old level.
    for (int k = 1; k <= 2; ++k) s.Ctk1(1, k) = s.Ctk(1, k);
    flow.h1(1) = flow.h(1);
    EXPECT_NEAR(numbers(budget(), 3)[0], 0.007, 1e-3 * 0.007);
  }
}

// A closed basin whose bed change is the divergence of a face transport that each face passes
// from one cell to its neighbour, nothing in suspension changing: the balance is 0 to round-off.
TEST_F(SedReportTest, ClosedBasinWithConservativeBedChangeBalances) {
  support::make_cart({3.0f, 5.0f, 4.0f, 8.0f, 2.0f, 6.0f, 3.0f}, {4.0f, 2.0f, 7.0f, 3.0f, 5.0f, 2.5f});
  state(2);
  const float dt = 30.0f;
  flow_time.dt = dt;
  SED_STATE& s = sedstate;
  for (int i = 1; i <= grid.ncellsD; ++i) {
    flow.h(i) = flow.h1(i) = 3.0f + std::sin(0.3f * static_cast<float>(i));
    for (int k = 1; k <= 2; ++k) s.Ctk(i, k) = s.Ctk1(i, k) = 0.1f * static_cast<float>(k);
  }
  // A transport field (m^2/s of bed volume) at each face the mean of its two cells, 0 across walls.
  auto q = [](int i, float& qx, float& qy) {
    qx = 1e-4f * std::sin(0.05f * grid.x(i) + 0.1f * grid.y(i));
    qy = 1e-4f * std::cos(0.07f * grid.x(i) - 0.02f * grid.y(i));
  };
  for (int i = 1; i <= grid.ncells; ++i) {
    float div = 0.0f;
    for (int f = 1; f <= grid.ncface(i); ++f) {
      const int n = grid.cell2cell(i, f);
      if (n > grid.ncells) continue;
      float ax, ay, bx, by;
      q(i, ax, ay);
      q(n, bx, by);
      div += grid.ds(i, f) * (grid.fnx(i, f) * 0.5f * (ax + bx) + grid.fny(i, f) * 0.5f * (ay + by));
    }
    div /= grid.areap(i);
    s.dzb(i) = -dt * div / sedpar.solid_fraction;
    grid.zb(i) = s.zb0(i) + s.dzb(i);
  }
  const std::vector<std::string> l = budget();
  ASSERT_EQ(l.size(), 6u);
  const std::vector<double> cur = numbers(l, 2), cum = numbers(l, 3);
  EXPECT_EQ(cur[0], 0.0);  // storage
  EXPECT_EQ(cur[1], 0.0);  // efflux
  EXPECT_LT(cur[2], 0.0);
  EXPECT_GT(cur[3], 0.0);
  EXPECT_LE(std::fabs(cur[4]), 1e-5 * (cur[3] - cur[2]));
  EXPECT_LT(std::fabs(last_value(l[4])), 1e-4);
  // Since the start the bed change is the step's, and the suspension, counted from the budget's
  // first step, has not changed: the cumulative balance is the step's.
  EXPECT_EQ(cum[2], cur[2]);
  EXPECT_EQ(cum[3], cur[3]);
  EXPECT_EQ(cum[0], 0.0);
  EXPECT_LE(std::fabs(cum[4]), 1e-5 * (cur[3] - cur[2]));
}

// Open west and east edges of three by two cells of 2 m, 1 m deep, a current of 0.5 m/s towards
// the east: the east faces carry their cells' concentration out with the face flux; the west
// faces carry it in, and what mixes out towards the inflow concentration of the dummy cells
// leaves through them as well (with the coefficient the concentration equation gave those
// faces). The efflux accumulates over the steps.
TEST_F(SedReportTest, BudgetEffluxThroughOpenBoundaries) {
  support::make_uniform_cart(3, 2, 2.0f);
  std::vector<std::pair<int, int>> open;
  for (const auto& [c, f] : support::edge_faces())
    if (f == 2 || f == 4) open.emplace_back(c, f);
  state(2);
  flow_time.dt = 10.0f;
  sedpar.SEDIMENT_DENSITY = 2650.0f;
  flow.h.fill(1.0f);
  flow.flux.fill(0.0f);
  sedstate.Ctk.fill(0.0f);
  sedstate.Ctk1.fill(0.0f);
  for (const auto& [c, f] : open) {
    const int e = grid.cell2cell(c, f);
    flow.flux(c, f) = f == 2 ? 1.0f : -1.0f;  // 0.5 m/s through 2 m x 1 m
    sedstate.Ctk(c, 1) = 0.5f;
    sedstate.Ctk(c, 2) = 1.15f;
    // Outflow dummies copy their cell; inflow dummies hold the inflow concentration.
    sedstate.Ctk(e, 1) = f == 2 ? 0.5f : 0.1f;
    sedstate.Ctk(e, 2) = f == 2 ? 1.15f : 0.2f;
  }
  // Closed first: the same fluxes and concentrations give no efflux.
  EXPECT_EQ(numbers(budget(), 2)[1], 0.0);
  support::open_boundary(open);
  int faces = 0;
  for (int n = 1; n <= bnd.nbndstr; ++n) faces += bnd.bndstr(n).nbcells;
  sedstep.bndinflow = Array2<float>(faces, 2);
  sedstep.bndinflow.fill(0.0f);
  int m = 0;
  for (int n = 1; n <= bnd.nbndstr; ++n)
    for (int j = 1; j <= bnd.bndstr(n).nbcells; ++j) {
      ++m;
      if (bnd.bndstr(n).bfaces(j) == 4) sedstep.bndinflow(m, 1) = sedstep.bndinflow(m, 2) = 1.4f;
    }
  // Per east face 10 / 2650 x 1 x 1.65; per west face 10 / 2650 x (-1 x 1.65 + 1.4 x (1.65 - 0.3)).
  const float east = 10.0f / 2650.0f * 1.65f, west = 10.0f / 2650.0f * (-1.65f + 1.4f * 1.35f);
  const float step = 2.0f * east + 2.0f * west;
  for (int call = 1; call <= 2; ++call) {
    const std::vector<std::string> l = budget();
    EXPECT_NEAR(numbers(l, 2)[1], step, 1e-3 * std::fabs(step));
    EXPECT_NEAR(numbers(l, 3)[1], call * step, 1e-3 * std::fabs(step));
    EXPECT_NEAR(sedpar.sed_cum_efflux, call * step, 1e-6f);
  }
}

}  // namespace
}  // namespace tav
