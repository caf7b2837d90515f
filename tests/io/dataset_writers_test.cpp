// Cell dataset writers: what lands in the file (read back raw through the library and checked
// independently with h5py), the round trip through the readers, and the stops on failure.
#include <gtest/gtest.h>

#include <filesystem>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "datafile/olva.h"
#include "io/datasets.h"
#include "io_fixture.h"

namespace tav {
namespace {

using testing_io::IoTest;

// The value the writers put at points without data. It is exact in float, so the rows can be
// compared with == and EXPECT_EQ.
constexpr float kNull = -999.0f;

// Adds two raw readers to the fixture. They go through the library's own calls on the stored file,
// so an error shared by the model's writer and reader cannot cancel out. Both return a value,
// which rules out the ASSERT macros; they use EXPECT and carry on.
class DatasetWriters : public IoTest {
 protected:
  // One stored row of a dataset (n points of ncomp components), read without the model's reader.
  std::vector<float> raw_row(const std::string& file, const std::string& dpath, int step, int ncomp) {
    // The row covers the full grid, inactive points included, with ncomp values side by side per
    // point. No expected row holds 555, so an entry the read did not fill shows up in the
    // comparison.
    std::vector<float> row(static_cast<size_t>(grid.ncellsfull * ncomp), 555.0f);
    hid_t f = -1, g = -1;
    EXPECT_GE(ovOpenFile(file, true, f), 0);
    EXPECT_GE(ovOpenGroup(f, dpath, g), 0);
    const int s = ncomp == 1 ? ovReadScalarStep(g, step, grid.ncellsfull, row.data())
                             : ovReadVectorStep(g, step, grid.ncellsfull, ncomp, row.data());
    EXPECT_GE(s, 0);
    ovCloseGroup(g);
    ovCloseFile(f);
    return row;
  }
  int steps_of(const std::string& file, const std::string& dpath) {
    hid_t f = -1, g = -1;
    EXPECT_GE(ovOpenFile(file, true, f), 0);
    EXPECT_GE(ovOpenGroup(f, dpath, g), 0);
    // A count that no caller expects, so a count that is not set fails the test.
    int n = -1;
    ovCountTimeSteps(g, n);
    ovCloseGroup(g);
    ovCloseFile(f);
    return n;
  }
};

// Compares the stored bits, since == would take -0.0 for 0.0 and a lost sign would pass.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(DatasetWriters, StepsReadBackBitForBit) {
  cart_grid(3, 2, {3});
  flow_time.reftime = 2456307.7708333333;
  const std::string file = path("run_sol.h5");
  // Values a decimal round trip would spoil: thirds, a denormal, negative zero, the largest float.
  auto step_values = [](int s) {
    // The step is captured by value because the inner lambda outlives the call that makes it. For
    // step 3, cell 1 gets 1.0, cell 2 gets 3e-40, below the smallest normal float, and cell 4 a
    // third of the largest float.
    return [s](int k) {
      switch (k) {
        case 1: return static_cast<float>(s) / 3.0f;
        case 2: return 1.0e-40f * static_cast<float>(s);
        case 3: return -0.0f;
        case 4: return std::numeric_limits<float>::max() / static_cast<float>(s);
        default: return -static_cast<float>(s) * 0.1f;
      }
    };
  };
  const float times[3] = {0.0f, 0.1f, 1.0f / 3.0f};
  for (int s = 1; s <= 3; ++s) {
    // The second argument fills the dummy cells. A NaN there would show in the file if the writer
    // took more than the active cells.
    const Array1<float> a = cell_field(step_values(s), std::nanf(""));
    const Array1<float> b = cell_field([&](int k) { return -a(k); }, std::nanf(""));
    WRITE_SCAL_DSET(file, "Sim/", "Water_Elevation", a, "m", times[s - 1], 1);
    WRITE_VEC_DSET(file, "Sim/", "Current_Velocity", a, b, "m/s", times[s - 1], 1);
  }
  EXPECT_EQ(console_.text(), "");

  const Array1<float> want = cell_field(step_values(3));
  // Without a second argument cell_field puts 12345 in the dummy cells. The check after the loop
  // relies on finding it there still, once the file has been read.
  Array1<float> got = cell_field([](int) { return 0.0f; }), u = got, v = got;
  // The start values differ from what a good read returns (step 3, time 1/3, status 0 or more), so
  // an output left unset is noticed.
  int k = 0, status = -1;
  float t = -1.0f;
  READ_SCAL_DSET_LAST(file, "Sim/Water_Elevation", k, got, t, status);
  ASSERT_GE(status, 0);
  EXPECT_EQ(k, 3);
  EXPECT_TRUE(same_bits(t, times[2]));
  int kv = 0;
  float tv = -1.0f;
  READ_VEC_DSET_LAST(file, "Sim/Current_Velocity", kv, u, v, tv, status);
  ASSERT_GE(status, 0);
  EXPECT_EQ(kv, 3);
  EXPECT_TRUE(same_bits(tv, times[2]));
  for (int c = 1; c <= grid.ncells; ++c) {
    EXPECT_TRUE(same_bits(got(c), want(c))) << c;
    EXPECT_TRUE(same_bits(u(c), want(c))) << c;
    // The second component was written as the negative of the first. At cell 3 the wanted value is
    // -0.0, so v must come back as +0.0, which only the bit comparison can tell.
    EXPECT_TRUE(same_bits(v(c), -want(c))) << c;
  }
  // The dummy cells' NaN was never written: there is no room for it, and the reader skips them.
  for (int c = grid.ncells + 1; c <= grid.ncellsD; ++c) EXPECT_EQ(got(c), 12345.0f);
  // The raw row also has the inactive point 3, which the model's reader does not give back as a
  // cell; no NaN may stand there either.
  const std::vector<float> row = raw_row(file, "Sim/Water_Elevation", 3, 1);
  for (float x : row) EXPECT_FALSE(std::isnan(x));
}

TEST_F(DatasetWriters, LayoutPassesTheIndependentCheck) {
  cart_grid(3, 2);  // every cell active: the checker does not depend on the model's maps
  flow_time.reftime = 2456307.7708333333;
  flow.iwet(2) = 0;
  const std::string file = path("layout.h5");
  // With cell 2 dry, the scalar's extremes are -0.5 at cell 1 and 2.0 at cell 6. Counting the null
  // value would turn the minimum into -999.
  const Array1<float> a = cell_field([](int k) { return 0.5f * static_cast<float>(k) - 1.0f; });
  const Array1<float> b = cell_field([](int k) { return static_cast<float>(k * k); });
  // The compression switch changes between the two writes of each step, so one file holds a plain
  // and a compressed dataset, and the setting must be taken up at each write. The table below
  // expects 0 for the scalar and 1 for the vector.
  for (float t : {0.0f, 0.5f}) {
    output.compression = 0;
    WRITE_SCAL_DSET(file, "Sim/", "Water_Elevation", a, "m", t, 0);
    output.compression = 1;
    WRITE_VEC_DSET(file, "Sim/", "Current_Velocity", a, b, "m/s", t, 0);
  }
  const std::vector<float> row = raw_row(file, "Sim/Water_Elevation", 2, 1);
  EXPECT_EQ(row[1], kNull);  // the dry cell, so that the extremes must leave the null value out

  struct Check {
    const char* dpath;
    const char* kind;
    const char* units;
    int compression;
  };
  for (const Check& c : {Check{"Sim/Water_Elevation", "scalar", "m", 0}, Check{"Sim/Current_Velocity", "vector", "m/s", 1}}) {
    SCOPED_TRACE(c.dpath);
    const std::string report = path("check.txt");
    char reftime[40];
    // Seventeen significant digits identify a double uniquely, so the script can compare the
    // reference time without a tolerance.
    std::snprintf(reftime, sizeof reftime, "%.17g", flow_time.reftime);
    // The 6 and 2 are the points of the 3 x 2 grid and the two times written above. The quotes
    // keep paths with spaces whole in the shell, and both output streams go to the report, which
    // is printed only if the check fails.
    const std::string cmd = std::string("/usr/bin/python3 ") + TAV_SOURCE_DIR + "/tests/io/check_olva_layout.py '" + file +
                            "' '" + c.dpath + "' " + c.kind + " 6 2 '" + c.units + "' " + std::to_string(c.compression) +
                            " " + reftime + " > '" + report + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << read_file(report);
  }
}

TEST_F(DatasetWriters, InactiveAndDryPointsHoldTheNullValue) {
  cart_grid(3, 2, {3});  // cells 1..5 are full-grid IDs 1, 2, 4, 5, 6
  flow.iwet(4) = 0;      // full-grid ID 5 is dry
  const Array1<float> a = cell_field([](int k) { return 10.0f * static_cast<float>(k); });
  const Array1<float> b = cell_field([](int k) { return -static_cast<float>(k); });
  const std::string file = path("flags.h5");
  struct Case {
    int flag;
    std::vector<float> row;
  };
  // Rows are in full-grid order. Point 3 is inactive and null under every flag; point 5 is cell 4,
  // whose 40 appears only under flag 1 because the cell is dry.
  const std::vector<Case> cases = {
      {1, {10.0f, 20.0f, kNull, 30.0f, 40.0f, 50.0f}},
      {0, {10.0f, 20.0f, kNull, 30.0f, kNull, 50.0f}},
      {2, {10.0f, 20.0f, kNull, 30.0f, kNull, 50.0f}},  // only 1 means all cells
      {-1, {10.0f, 20.0f, kNull, 30.0f, kNull, 50.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("flag " + std::to_string(c.flag));
    // Adding 1 keeps a minus sign out of the name: flags -1, 0, 1 and 2 give F0, F1, F2 and F3.
    // With its own dataset, each case is found at step 1.
    const std::string name = "F" + std::to_string(c.flag + 1);
    WRITE_SCAL_DSET(file, "Sim/", name, a, "m", 0.0f, c.flag);
    WRITE_VEC_DSET(file, "Sim/", name + "V", a, b, "m/s", 0.0f, c.flag);
    EXPECT_EQ(raw_row(file, "Sim/" + name, 1, 1), c.row);
    std::vector<float> pairs;
    for (float x : c.row) {
      pairs.push_back(x);
      // The second component of cell k is -k, and the first is 10k, so 30 pairs with -3. Where the
      // point is null, both components must be.
      pairs.push_back(x == kNull ? kNull : -x / 10.0f);
    }
    EXPECT_EQ(raw_row(file, "Sim/" + name + "V", 1, 2), pairs);
  }
}

TEST_F(DatasetWriters, MeshNodesTakeWeightedCellValues) {
  mesh_grid(testing_io::kQuadTriangleMesh);
  // The values below go by cell number, so the test ends here unless cell 1 is the four-sided one.
  ASSERT_EQ(grid.ncface(1), 4);
  // Cell 1 is the unit square (area 1), cell 2 a triangle of area 1/2: at a shared node the
  // inverse-area weights are 1/3 and 2/3.
  const Array1<float> a = cell_field([](int k) { return k == 1 ? 2.0f : 8.0f; });
  const Array1<float> b = cell_field([](int k) { return k == 1 ? -1.0f : 4.0f; });
  const std::string file = path("mesh.h5");
  WRITE_SCAL_DSET(file, "", "All", a, "m", 0.0f, 1);
  WRITE_VEC_DSET(file, "", "AllV", a, b, "m/s", 0.0f, 1);
  // The first two datasets are written with both cells wet. Drying the triangle only now lets the
  // same values show the change at the shared nodes.
  flow.iwet(2) = 0;
  WRITE_SCAL_DSET(file, "", "Wet", a, "m", 0.0f, 0);
  WRITE_VEC_DSET(file, "", "WetV", a, b, "m/s", 0.0f, 0);

  const std::vector<float> all = raw_row(file, "All", 1, 1);
  const std::vector<float> allv = raw_row(file, "AllV", 1, 2);
  // Nodes 2 and 3 are shared: 2/3 + 16/3 = 6 for the first field, and -1/3 + 8/3 = 7/3 for the
  // second. Nodes 1 and 4 take the square's value, node 5 the triangle's.
  const std::vector<float> expect_all = {2.0f, 6.0f, 6.0f, 2.0f, 8.0f};
  const std::vector<float> expect_allv = {-1.0f, 7.0f / 3.0f, 7.0f / 3.0f, -1.0f, 4.0f};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(all[i], expect_all[i], 1e-5f) << "node " << i + 1;
    EXPECT_NEAR(allv[2 * i], expect_all[i], 1e-5f) << "node " << i + 1;
    EXPECT_NEAR(allv[2 * i + 1], expect_allv[i], 1e-5f) << "node " << i + 1;
  }
  // Only the wet square counts, renormalised; node 5 touches the dry triangle alone.
  const std::vector<float> wet = raw_row(file, "Wet", 1, 1);
  const std::vector<float> wetv = raw_row(file, "WetV", 1, 2);
  const std::vector<float> expect_wet = {2.0f, 2.0f, 2.0f, 2.0f, kNull};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(wet[i], expect_wet[i]) << "node " << i + 1;
    EXPECT_FLOAT_EQ(wetv[2 * i], expect_wet[i]) << "node " << i + 1;
    EXPECT_FLOAT_EQ(wetv[2 * i + 1], i == 4 ? kNull : -1.0f) << "node " << i + 1;
  }
}

TEST_F(DatasetWriters, LongLabelsKeepTheirDatasetsApart) {
  cart_grid(2, 2);
  // The label has 97 characters, and both names go on with "Water_", so the paths first differ
  // after 103. If they were cut at 100, the depth would land in the elevation's dataset and the
  // counts of 2 and 1 would not hold.
  const std::string label = std::string(96, 'L') + "/";  // paths alike over their first 100 characters
  const std::string file = path("long.h5");
  const Array1<float> a = cell_field([](int k) { return static_cast<float>(k); });
  WRITE_SCAL_DSET(file, label, "Water_Elevation", a, "m", 0.0f, 1);
  WRITE_SCAL_DSET(file, label, "Water_Elevation", a, "m", 1.0f, 1);
  WRITE_SCAL_DSET(file, label, "Water_Depth", a, "m", 1.0f, 1);
  EXPECT_EQ(steps_of(file, label + "Water_Elevation"), 2);
  EXPECT_EQ(steps_of(file, label + "Water_Depth"), 1);
}

TEST_F(DatasetWriters, OutputThatCannotBeWrittenStopsTheRun) {
  cart_grid(3, 2);
  const Array1<float> a = cell_field([](int k) { return static_cast<float>(k); });
  const std::string good = path("good.h5");
  // Leaves one step of six values in the good file. Two of the cases below try to write into it,
  // and the last check wants that single step unchanged.
  WRITE_SCAL_DSET(good, "Sim/", "Depth", a, "m", 0.0f, 1);
  const std::string text = path("text.h5");
  write_file(text, "a result the user keeps\n");

  struct Case {
    const char* what;
    std::string file, group, name;
    std::string log_line;
    // Set only for the append case, where a row of a 2 x 2 grid meets a dataset made for 3 x 2.
    bool smaller_grid = false;
  };
  const std::vector<Case> cases = {
      {"dataset inside a dataset", good, "Sim/Depth/Values/", "X", "ERROR: COULD NOT CREATE DATASET - Sim/Depth/Values/X"},
      {"file that is not an OLVA file", text, "Sim/", "Depth", "ERROR: COULD NOT WRITE DATASET - Sim/Depth"},
      {"directory that does not exist", path("no/such/out.h5"), "Sim/", "Depth", "ERROR: COULD NOT WRITE DATASET - Sim/Depth"},
      {"row of another grid appended", good, "Sim/", "Depth", "ERROR: COULD NOT WRITE DATASET - Sim/Depth", true},
      {"full disk", path("full.h5"), "Sim/", "Depth", "ERROR: COULD NOT WRITE DATASET - Sim/Depth"},
  };
  // A full disk: a link to /dev/full, which takes no byte.
  std::filesystem::create_symlink("/dev/full", path("full.h5"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Console and log start afresh for each case, since the checks compare the whole console text
    // and expect the error on the log's first line.
    console_.clear();
    diag_create();
    // The grid must change before the values are built, so that the array fits the grid in force.
    // It stays 2 x 2 for the full-disk case, which writes a new file and does not depend on the
    // size.
    if (c.smaller_grid) cart_grid(2, 2);
    const Array1<float> values = cell_field([](int k) { return static_cast<float>(k); });
    const RunStop s = expect_stop([&] { WRITE_SCAL_DSET(c.file, c.group, c.name, values, "m", 2.0f, 1); });
    EXPECT_EQ(s.status, 1);
    EXPECT_TRUE(s.wait);
    // The dataset and its file on the console too: one who reads only the console learns which
    // file failed.
    EXPECT_EQ(console_lines(), (std::vector<std::string>{c.log_line, " File: " + c.file, "ERROR: See TAV_DIAG.txt",
                                                         " Press <RETURN> to continue..."}));
    const std::vector<std::string> log = lines_of(log_text());
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], c.log_line);
    EXPECT_EQ(log[1], " File: " + c.file);
  }
  // A refused write must not damage what was there: the foreign file keeps its text, and the good
  // dataset its one step.
  EXPECT_EQ(read_file(text), "a result the user keeps\n");
  cart_grid(3, 2);
  EXPECT_EQ(steps_of(good, "Sim/Depth"), 1);
}

}  // namespace
}  // namespace tav
