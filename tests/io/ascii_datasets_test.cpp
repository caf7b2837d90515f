// Plain-text scatter datasets: super file, scatter point file and datasets that grow by one
// "TS" block per output time.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "io/datasets.h"
#include "io_fixture.h"

namespace tav {
namespace {

using testing_io::IoTest;

// Calls the text writers as a run would and checks the files they leave, as whole text or by
// chosen lines. SetUp prepares a three-cell grid, an origin and a reference time; tests then
// change the shared grid, flow_time and run_control, from which the writers take their state. A
// dataset file grows with each output: time 0 starts it afresh, while a later time puts its block
// where the closing "ENDDS" stood. The later tests cover hot starts, files cut short by a crash
// and very long blocks.
class AsciiDatasets : public IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    cart_grid(3, 1);  // cells 1, 2, 3 at local x 5, 15, 25 and y 5
    // With a zero angle the global position is origin plus local position, so cell 3 lands at 1000
    // + 25 = 1025 and 2000 + 5 = 2005.
    grid.gridangle = 0.0f;
    grid.xorigin = 1000.0f;
    grid.yorigin = 2000.0f;
    flow_time.reftime = 2456307.7708333333;
    prefix_ = path("run");
  }
  // Counts whole lines equal to the given one, not substrings, so a search for "DATASET" cannot
  // hit part of a longer line.
  int count(const std::string& text, const std::string& line) const {
    int n = 0;
    for (const std::string& l : lines_of(text)) n += l == line ? 1 : 0;
    return n;
  }
  std::string prefix_;
};

// Nine header lines of a scalar dataset on the three-cell grid. ND follows the number of cells
// written, so a test with more cells cannot compare against this text.
const char* kHeader =
    "DATASET\n"
    "OBJTYPE \"scat2d\"\n"
    "BEGSCL\n"
    "OBJID 17255\n"
    "ND      3\n"
    "NC      3\n"
    "NAME \"Water_Elevation\"\n"
    "RT_JULIAN     2456307.771\n"
    "TIMEUNITS hours\n";

// Points run from cell 3 down to cell 1, whereas dataset blocks run from cell 1 up, so a point's
// line position is not its cell number.
TEST_F(AsciiDatasets, SuperAndScatterFilesListTheCellsBackwards) {
  WRITE_SUPER_FILE(prefix_);
  WRITE_SCATTER_FILE(prefix_, "run");
  EXPECT_EQ(read_file(prefix_ + "_sol.sup"), "SUPER\nSCAT2D\t\"" + prefix_ + ".xy\"\n");
  EXPECT_EQ(read_file(prefix_ + ".xy"),
            "SCAT2D\n"
            "BEGSET\n"
            "NAME  \"run\"\n"
            "ID 17255\n"
            "DELEV 0.0\n"
            "IXY      3\n"
            "3 1025.000000 2005.000000\n"
            "2 1015.000000 2005.000000\n"
            "1 1005.000000 2005.000000\n"
            "ENDSET\n");
}

TEST_F(AsciiDatasets, ThreeOutputTimesGiveOneHeaderThreeBlocksOneEnd) {
  WRITE_SUPER_FILE(prefix_);
  Array1<float> eta = cell_field([](int k) { return 0.125f * static_cast<float>(k); });
  flow_time.timehrs = 0.0f;
  WRITE_ASCII_SCAL_DSET(prefix_, "Water_Elevation", "eta", eta);
  flow_time.timehrs = 0.5f;
  eta(2) = std::nanf("");  // a dry cell is written as it stands; only NaN is replaced
  eta(3) = -1234.5f;
  WRITE_ASCII_SCAL_DSET(prefix_, "Water_Elevation", "eta", eta);
  flow_time.timehrs = 1.25f;
  eta(2) = 3.0e-12f;
  WRITE_ASCII_SCAL_DSET(prefix_, "Water_Elevation", "eta", eta);

  const std::string dat = prefix_ + "_eta.dat";
  EXPECT_EQ(read_file(dat), std::string(kHeader) +
                                "TS 0       0.0000\n"
                                " 1.25000E-01\n"
                                " 2.50000E-01\n"
                                " 3.75000E-01\n"
                                "TS 0       0.5000\n"
                                " 1.25000E-01\n"
                                "       -999.\n"
                                "-1.23450E+03\n"
                                "TS 0       1.2500\n"
                                " 1.25000E-01\n"
                                " 3.00000E-12\n"
                                "-1.23450E+03\n"
                                "ENDDS\n");
  EXPECT_EQ(read_file(prefix_ + "_sol.sup"), "SUPER\nSCAT2D\t\"" + prefix_ + ".xy\"\nDATA    \"" + dat + "\"\n");
}

TEST_F(AsciiDatasets, RotatedGridWritesGlobalPositionsAndVectors) {
  // A turn by 90 degrees takes local (1, 0) to (0, 1); adding the origin (100, 200) gives (100,
  // 201) for cell 1.
  grid.gridangle = 90.0f;
  grid.xorigin = 100.0f;
  grid.yorigin = 200.0f;
  grid.x(1) = 1.0f;
  grid.y(1) = 0.0f;
  WRITE_SCATTER_FILE(prefix_, "run");
  const std::vector<std::string> xy = lines_of(read_file(prefix_ + ".xy"));
  ASSERT_EQ(xy.size(), 10u);
  std::istringstream p(xy[8]);  // cell 1 comes last
  int id = 0;
  float x = 0.0f, y = 0.0f;
  p >> id >> x >> y;
  EXPECT_EQ(id, 1);
  EXPECT_NEAR(x, 100.0f, 1e-4f);
  EXPECT_NEAR(y, 201.0f, 1e-4f);

  Array1<float> u = cell_field([](int) { return 1.0f; }), v = cell_field([](int) { return 0.0f; });
  // One NaN component marks the whole vector as missing: u is 1 in cell 3, yet both of its fields
  // are expected as -999.
  v(3) = std::nanf("");
  WRITE_ASCII_VEC_DSET(prefix_, "Current_Velocity", "vel", u, v);
  const std::vector<std::string> dat = lines_of(read_file(prefix_ + "_vel.dat"));
  // Nine header lines, one "TS" line, three cells and "ENDDS" make 14, so cell 1 is at index 10
  // and cell 3 at 12.
  ASSERT_EQ(dat.size(), 14u);
  EXPECT_EQ(dat[2], "BEGVEC");
  EXPECT_EQ(dat[6], "NAME \"Current_Velocity\"");
  std::istringstream q(dat[10]);
  float vx = 9.0f, vy = 9.0f;
  q >> vx >> vy;
  // The quarter turn takes the vector (1, 0) to (0, 1), with no origin added. The tolerance
  // absorbs the rounding of the rotation.
  EXPECT_NEAR(vx, 0.0f, 1e-6f);
  EXPECT_NEAR(vy, 1.0f, 1e-6f);
  EXPECT_EQ(dat[10].size(), 25u);  // two fields of 12 and one blank
  EXPECT_EQ(dat[12], "       -999.       -999.");
  EXPECT_EQ(dat[13], "ENDDS");
}

TEST_F(AsciiDatasets, DebugModeWritesTheDummyCellsToo) {
  run_control.debugmode = true;  // 3 active cells and 4 dummy cells
  WRITE_SCATTER_FILE(prefix_, "run");
  const std::vector<std::string> xy = lines_of(read_file(prefix_ + ".xy"));
  EXPECT_EQ(xy[5], "IXY      7");
  EXPECT_EQ(xy[6].substr(0, 2), "7 ");
  EXPECT_EQ(xy.size(), 7u + 7u);
  // The second argument of cell_field fills the dummy cells. Index 9 + 1 + 6 = 16 is dummy cell 7,
  // which must show 2; the function would have given 7.
  const Array1<float> a = cell_field([](int k) { return static_cast<float>(k); }, 2.0f);
  WRITE_ASCII_SCAL_DSET(prefix_, "Water_Elevation", "eta", a);
  const std::vector<std::string> dat = lines_of(read_file(prefix_ + "_eta.dat"));
  EXPECT_EQ(dat[4], "ND      7");
  EXPECT_EQ(dat.size(), 9u + 1u + 7u + 1u);
  EXPECT_EQ(dat[16], " 2.00000E+00");
}

TEST_F(AsciiDatasets, FirstOutputAfterAHotStartStartsTheDatasetAndKeepsItListed) {
  const Array1<float> a = cell_field([](int k) { return static_cast<float>(k); });
  const std::string dat = prefix_ + "_eta.dat", sup = prefix_ + "_sol.sup";
  // No super file and no dataset yet: both are started.
  flow_time.timehrs = 5.0f;
  // The time is 5 h, not 0, so the writer must start the dataset because none exists. It must also
  // create the super file, as WRITE_SUPER_FILE has not been called yet.
  WRITE_ASCII_SCAL_DSET(prefix_, "Water_Elevation", "eta", a);
  const std::string entry = "DATA    \"" + dat + "\"";
  EXPECT_EQ(read_file(sup), "SUPER\nSCAT2D\t\"" + prefix_ + ".xy\"\n" + entry + "\n");
  EXPECT_EQ(read_file(dat).substr(0, std::string(kHeader).size()), kHeader);
  // The next run's set-up rewrites the super file; its next output lists the dataset again, once.
  WRITE_SUPER_FILE(prefix_);
  // The output at 6 h must restore the entry lost in the rewrite, and the one at 7 h must not add
  // a second. The dataset keeps its 5 h block and is extended.
  for (float t : {6.0f, 7.0f}) {
    flow_time.timehrs = t;
    WRITE_ASCII_SCAL_DSET(prefix_, "Water_Elevation", "eta", a);
  }
  EXPECT_EQ(count(read_file(sup), entry), 1);
  const std::string text = read_file(dat);
  EXPECT_EQ(count(text, "DATASET"), 1);
  EXPECT_EQ(count(text, "TS 0       5.0000") + count(text, "TS 0       6.0000") + count(text, "TS 0       7.0000"), 3);
  EXPECT_EQ(count(text, "ENDDS"), 1);
  EXPECT_EQ(lines_of(text).back(), "ENDDS");
  EXPECT_EQ(console_.text(), "");
}

TEST_F(AsciiDatasets, OutputAtTimeZeroStartsTheDatasetAgain) {
  const Array1<float> a = cell_field([](int k) { return static_cast<float>(k); });
  // The second output at 0 h discards the earlier file, 1 h block included, leaving one header and
  // one block.
  for (float t : {0.0f, 1.0f, 0.0f}) {
    flow_time.timehrs = t;
    WRITE_ASCII_SCAL_DSET(prefix_, "Water_Elevation", "eta", a);
  }
  const std::string text = read_file(prefix_ + "_eta.dat");
  EXPECT_EQ(count(text, "DATASET"), 1);
  EXPECT_EQ(count(text, "TS 0       0.0000"), 1);
  EXPECT_EQ(count(text, "TS 0       1.0000"), 0);
  EXPECT_EQ(files(), (std::set<std::string>{"TAV_DIAG.txt", "run_eta.dat", "run_sol.sup"}));
}

TEST_F(AsciiDatasets, BlockLeftIncompleteByACrashIsDropped) {
  const Array1<float> a = cell_field([](int k) { return static_cast<float>(k); });
  const std::string dat = prefix_ + "_eta.dat";
  for (float t : {0.0f, 1.0f}) {
    flow_time.timehrs = t;
    WRITE_ASCII_SCAL_DSET(prefix_, "Water_Elevation", "eta", a);
  }
  const std::string complete = read_file(dat);
  // What a run stopped in the middle of a block leaves.
  std::string cut = complete.substr(0, complete.size() - 6) + "TS 0       2.0000\n 1.00000E+00\n 2.0000";
  // The cut block has two of its three values, the second broken off within the number. It must go
  // entirely, or the next "TS" line would follow a partial block.
  write_file(dat, cut);
  flow_time.timehrs = 3.0f;
  WRITE_ASCII_SCAL_DSET(prefix_, "Water_Elevation", "eta", a);
  const std::string text = read_file(dat);
  EXPECT_EQ(text, complete.substr(0, complete.size() - 6) +
                      "TS 0       3.0000\n 1.00000E+00\n 2.00000E+00\n 3.00000E+00\nENDDS\n");
  EXPECT_EQ(console_lines(), (std::vector<std::string>{"WARNING: Incomplete last time step removed from ASCII dataset " + dat}));
  EXPECT_NE(log_text().find("WARNING: Incomplete last time step"), std::string::npos);

  // Stopped after a whole block but before its "ENDDS": nothing is lost, nothing to warn about.
  console_.clear();
  const std::string before = read_file(dat);
  // Here the 3 h block has its three values and only the closing line is cut to "END", so the
  // block stays and the fragment is replaced.
  write_file(dat, before.substr(0, before.size() - 6) + "END");
  flow_time.timehrs = 3.5f;
  WRITE_ASCII_SCAL_DSET(prefix_, "Water_Elevation", "eta", a);
  EXPECT_EQ(read_file(dat), before.substr(0, before.size() - 6) +
                                "TS 0       3.5000\n 1.00000E+00\n 2.00000E+00\n 3.00000E+00\nENDDS\n");
  EXPECT_EQ(console_.text(), "");

  // A file without any complete step is started again.
  write_file(dat, "DATASET\nOBJTYPE \"scat2d\"\nBEG");
  // Not even the header is whole, so this output must write header and block although its time is
  // not 0.
  flow_time.timehrs = 4.0f;
  WRITE_ASCII_SCAL_DSET(prefix_, "Water_Elevation", "eta", a);
  EXPECT_EQ(read_file(dat), std::string(kHeader) + "TS 0       4.0000\n 1.00000E+00\n 2.00000E+00\n 3.00000E+00\nENDDS\n");
  EXPECT_EQ(console_lines(),
            (std::vector<std::string>{"WARNING: ASCII dataset " + dat + " holds no complete time step; it is started again"}));
}

TEST_F(AsciiDatasets, LongDatasetsFindTheirEndBeyondOneReadChunk) {
  cart_grid(20000, 1);  // each block is far longer than the 64 KiB the end search reads at a time
  const Array1<float> a = cell_field([](int k) { return static_cast<float>(k); });
  for (float t : {0.0f, 1.0f, 2.0f}) {
    flow_time.timehrs = t;
    WRITE_ASCII_SCAL_DSET(prefix_, "Water_Elevation", "eta", a);
  }
  const std::string dat = prefix_ + "_eta.dat";
  std::string text = read_file(dat);
  EXPECT_EQ(count(text, "ENDDS"), 1);
  // A crash early in a long block: the search walks back over several chunks.
  text = text.substr(0, text.size() - 6) + "TS 0       3.0000\n" + std::string(200000, ' ') + "\n";
  // The 200000 blanks exceed three chunks of 65536 bytes (196608), so the search must pass several
  // chunks without a complete step before it reaches the 2 h block.
  write_file(dat, text);
  flow_time.timehrs = 4.0f;
  WRITE_ASCII_SCAL_DSET(prefix_, "Water_Elevation", "eta", a);
  text = read_file(dat);
  EXPECT_EQ(count(text, "ENDDS"), 1);
  EXPECT_EQ(count(text, "TS 0       3.0000"), 0);
  EXPECT_EQ(count(text, "TS 0       4.0000"), 1);
  EXPECT_EQ(lines_of(text).size(), 9u + 4u * 20001u + 1u);  // blocks at 0, 1, 2 and 4 h
}

}  // namespace
}  // namespace tav
