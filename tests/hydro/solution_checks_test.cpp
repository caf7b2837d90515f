// The debug-mode checks of the systems before their solves, and the report of a cell: each NaN
// entry named on the console (and for the momentum system in the log), then the cell's dump.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "io/io_records.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "solvers/solvers.h"
#include "support/console.h"
#include "support/grids.h"
#include "support/scratch.h"

namespace tav {
namespace {

// Plants NaN entries in the shared linear system, runs the checks on it, and compares the captured
// console lines, the diagnostic log and the run status with exact expected text. The fixture
// rebuilds the global grid, flow, system and output settings before each test, so a test only has
// to spoil the entries it is about. Capture has to start before the check is called, because the
// console text is read back from it. The last test skips the checks and calls the cell report
// directly, to see which blocks it prints for a grid type and an equation code.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class Checks : public ::testing::Test {
 protected:
  // The grid comes first because the ID maps and both allocations take their sizes from it. Debug
  // mode must be on, or the checks do nothing.
  void SetUp() override {
    run_control = RUN_CONTROL{};
    run_control.runmode = RUN_FLOW_ONLY;
    run_control.flowon = true;
    run_control.debugmode = true;
    support::make_uniform_cart(4, 3, 10.0f);
    grid.idmap.resize(grid.ncells);
    grid.icol.resize(grid.ncellsD);
    grid.jrow.resize(grid.ncellsD);
    for (int i = 1; i <= grid.ncells; ++i) {
      // The offset keeps a cell's ID apart from its index, so a report that printed the index
      // would fail: cell 7 has ID 507.
      grid.idmap(i) = 500 + i;
      // Cells are numbered row by row, four to a row: cell 7 gets column 6 % 4 + 1 = 3 and row 6 /
      // 4 + 1 = 2.
      grid.icol(i) = (i - 1) % 4 + 1;
      grid.jrow(i) = (i - 1) / 4 + 1;
    }
    hydro = HYDRO_PARAMS{};
    // A value other than the default makes the iteration line of the report checkable.
    hydro.iter = 3;
    flow = FLOW_STATE{};
    HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
    LINSYS_ALLOC(grid.ncellsD, grid.nmaxfaces);
    diag_set_path(dir_.path("TAV_DIAG.txt"));
    diag_create();
    output.diag_file = dir_.path("run_diag.h5");
    output.sim_label = "Simulation";
    // Every cell of the full grid active, for the debug datasets.
    grid.ncellsfull = grid.ncells;
    grid.indmap.resize(grid.ncells);
    for (int m = 1; m <= grid.ncells; ++m) grid.indmap(m) = m;
  }
  // Runs before dir_ is destroyed, so the log path is cleared while the directory object still
  // exists. Grid, flow and system are left as they are, since the next SetUp rebuilds them.
  void TearDown() override {
    diag_set_path("");
    output = OUTPUT_SETTINGS{};
    run_control = RUN_CONTROL{};
  }
  std::vector<std::string> log() const { return support::split_lines(read()); }
  // A file that cannot be opened reads as empty text.
  std::string read() const {
    std::ifstream f(dir_.path("TAV_DIAG.txt"));
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  // Counts whole-line matches only, so the leading space of a line such as " sp(i)=NaN" is
  // significant.
  static int count(const std::vector<std::string>& lines, const std::string& s) {
    int n = 0;
    for (const auto& l : lines) n += l == s;
    return n;
  }
  support::ScratchDir dir_{"checks"};
};

TEST_F(Checks, NaNInSvOfCellSeven) {
  linsys.sv(7) = kNaN;
  support::ConsoleCapture c;
  FLOW_MOMENTUM_NAN_CHECK();
  EXPECT_EQ(run_control.solstatus, STATUS_FAILED);
  const auto l = c.lines();
  ASSERT_GE(l.size(), 6u);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], " sv(i)=NaN");
  EXPECT_EQ(l[2], "");
  EXPECT_EQ(l[3], "ERROR in solving the V-momentum equation");
  EXPECT_EQ(l[4], " Iteration:" + list_item(3));
  EXPECT_EQ(l[5], " Cell ID:" + list_item(507));
  EXPECT_NE(l[6].find(" i: "), std::string::npos);
  // The flow block, every row complete.
  for (const char* title : {"iwet(i),iwet1(i)", "(hk(i,k),k=1,ncface(i))", "(visk(i,k),k=1,ncface(i))",
                            "dpx(i),dpy(i)", "dux(i),duy(i),dvx(i),dvy(i)"})
    EXPECT_EQ(count(l, title), 1) << title;
  // The log holds the same lines in the same order; the debug datasets follow.
  EXPECT_EQ(log(), l);
  EXPECT_TRUE(std::filesystem::exists(dir_.path("run_diag.h5")));
}

// Two bad entries in cell 2 and one in cell 9 give three separate reports. The filter drops the
// dump lines between them, and the prefix " i=" does not match the " i: " line of the dump. A face
// coefficient also names its k, and counts as a U-momentum error.
TEST_F(Checks, EveryNaNEntryReportedInItsOrder) {
  linsys.su(2) = kNaN;
  linsys.acoef(2, 3) = kNaN;
  linsys.spv(9) = kNaN;
  support::ConsoleCapture c;
  FLOW_MOMENTUM_NAN_CHECK();
  const auto l = c.lines();
  std::vector<std::string> named;
  for (const auto& s : l)
    if (s.ends_with("=NaN") || s.starts_with("ERROR") || s.starts_with(" i=")) named.push_back(s);
  EXPECT_EQ(named, (std::vector<std::string>{" su(i)=NaN", "ERROR in solving the U-momentum equation",
                                             " i=" + list_item(2) + ", k=" + list_item(3), " acoef(i,k)=NaN",
                                             "ERROR in solving the U-momentum equation", " spv(i)=NaN",
                                             "ERROR in solving the V-momentum equation"}));
}

TEST_F(Checks, ScalarSystemsOnTheConsoleOnly) {
  linsys.sp(4) = kNaN;
  linsys.acoef(4, 1) = kNaN;
  support::ConsoleCapture c;
  COEF_NAN_CHECK(1);
  EXPECT_EQ(run_control.solstatus, STATUS_FAILED);
  const auto l = c.lines();
  // Unlike in the momentum check, no blank line precedes the NaN line; the blank belongs to the
  // report that follows.
  EXPECT_EQ(l[0], " sp(i)=NaN");
  EXPECT_EQ(l[1], "");
  EXPECT_EQ(l[2], "ERROR in solving the pressure equation");
  EXPECT_EQ(count(l, " acoef(i,k)=NaN"), 1);
  EXPECT_EQ(count(l, "ERROR in solving the pressure equation"), 2);
  // The log has the reports, not the NaN lines.
  const auto g = log();
  EXPECT_EQ(count(g, "ERROR in solving the pressure equation"), 2);
  EXPECT_EQ(count(g, " sp(i)=NaN"), 0);
  // A clean system leaves the status iterating.
  linsys.sp(4) = 0.0f;
  linsys.acoef(4, 1) = 0.0f;
  // The status is still failed from the first call, so the check itself has to set it back to
  // iterating.
  COEF_NAN_CHECK(5);
  EXPECT_EQ(run_control.solstatus, STATUS_ITERATING);
}

TEST_F(Checks, NothingWithoutDebugMode) {
  run_control.debugmode = false;
  // Neither outcome that the checks set elsewhere in these tests, so a write to the status by
  // either call would show.
  run_control.solstatus = STATUS_CONVERGED;
  linsys.su.fill(kNaN);
  linsys.sp.fill(kNaN);
  support::ConsoleCapture c;
  FLOW_MOMENTUM_NAN_CHECK();
  COEF_NAN_CHECK(4);
  EXPECT_TRUE(c.lines().empty());
  EXPECT_EQ(run_control.solstatus, STATUS_CONVERGED);
  EXPECT_TRUE(read().empty());
}

TEST_F(Checks, ReportBlocksByGridAndEquation) {
  // A telescoping grid shows the centre without column and row.
  grid.igridtype = 1;
  {
    support::ConsoleCapture c;
    SOLVE_FAIL_REPORT(5, 2);
    EXPECT_EQ(c.lines()[4], " Global Coordinates: " + list_item(grid.x(5)) + list_item(grid.y(5)));
  }
  // Sediment (code 4) without waves: header, flow and sediment blocks, no wave block.
  sedpar = SED_PARAMS{};
  sedstate = SED_STATE{};
  // Sized after the reset above, which empties them; the report is asked for cell 5, and the
  // titles checked below use second index 1.
  for (Array2<float>* a : {&sedstate.Ctk, &sedstate.Ctk1, &sedstate.btk, &sedstate.btk1, &sedstate.CtstarP,
                           &sedstate.Ctkstar})
    a->resize(grid.ncellsD, 1);
  sedstate.Ctk(5, 1) = 0.25f;
  support::ConsoleCapture c;
  SOLVE_FAIL_REPORT(5, 4);
  const auto l = c.lines();
  EXPECT_EQ(l[1], "ERROR in solving the sediment transport equation");
  EXPECT_EQ(count(l, "Ctk(i,1),Ctk1(i,1)"), 1);
  EXPECT_EQ(count(l, "CtstarP(i,1),Ctkstar(i,1)"), 1);
  EXPECT_EQ(count(l, "Whgt(i),Wper(i),Wlen(i)"), 0);
  // TearDown does not reset the sediment state, so it is cleared here.
  sedstate = SED_STATE{};
}

}  // namespace
}  // namespace tav
