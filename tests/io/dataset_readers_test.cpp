// Cell dataset readers, the 1-D dataset reader and the missing-dataset report. Fixture files are
// written straight through the OLVA library, not through the model's writers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "datafile/olva.h"
#include "io/datasets.h"
#include "io_fixture.h"

namespace tav {
namespace {

using testing_io::IoTest;

// Appends the rows (each ncomp values per point) with their times to a new dataset group.
void add_dataset(hid_t f, const std::string& dpath, int ncomp, const std::vector<double>& times,
                 const std::vector<std::vector<float>>& rows) {
  hid_t g = -1;
  // One component selects the scalar calls, another count the vector calls, both here and when
  // steps are appended. With no rows the group is still created, which gives the tests a dataset
  // without steps.
  const hid_t r = ncomp == 1 ? ovCreateScalarDataset(f, dpath, "m", "Hours", 0, g)
                             : ovCreateVectorDataset(f, dpath, "m/s", "Hours", 0, g);
  // A failed ASSERT returns from this helper only; the calling test carries on with whatever was
  // written so far.
  ASSERT_GT(r, 0);
  for (size_t s = 0; s < rows.size(); ++s) {
    // Rows are flat, so the number of points is the length divided by ncomp: 12 floats with two
    // components are 6 points. The times list needs at least one entry per row, since it is
    // indexed without a check.
    const int n = static_cast<int>(rows[s].size()) / ncomp;
    const int a = ncomp == 1 ? ovAppendScalarStep(g, times[s], n, rows[s].data())
                             : ovAppendVectorStep(g, times[s], n, ncomp, rows[s].data());
    ASSERT_GE(a, 0);
  }
  ovCloseGroup(g);
}

// Returns an open handle that the caller must close with ovCloseFile before a reader opens the
// file. EXPECT is used because ASSERT cannot stand in a function that returns a value.
hid_t new_file(const std::string& file) {
  hid_t f = -1;
  EXPECT_GE(ovCreateFile(file, true, f), 0);
  return f;
}

// A scalar row of n points: point m holds base + m; a vector row: (base + m, -(base + m) / 2).
std::vector<float> scalar_row(int n, float base) {
  std::vector<float> r;
  // Points count from 1, so scalar_row(6, 10) holds 11 to 16.
  for (int m = 1; m <= n; ++m) r.push_back(base + static_cast<float>(m));
  return r;
}
// Components are interleaved point by point: vector_row(2, 10) gives 11, -5.5, 12, -6. The two
// differ in sign and size, so swapped components show up.
std::vector<float> vector_row(int n, float base) {
  std::vector<float> r;
  for (int m = 1; m <= n; ++m) {
    const float a = base + static_cast<float>(m);
    r.push_back(a);
    r.push_back(-a / 2.0f);
  }
  return r;
}

class DatasetReaders : public IoTest {};

TEST_F(DatasetReaders, GridPointsGoToActiveCellsByFullGridId) {
  cart_grid(3, 2, {3});  // full-grid ID 3 inactive: cells 1..5 are IDs 1, 2, 4, 5, 6
  const std::string file = path("in.h5");
  hid_t f = new_file(file);
  // The base differs by step, 10 and then 100, so a value read back reveals both its step and its
  // point.
  add_dataset(f, "Datasets/Depth", 1, {0.0, 1.0}, {scalar_row(6, 10.0f), scalar_row(6, 100.0f)});
  add_dataset(f, "Datasets/Vel", 2, {0.0, 1.0}, {vector_row(6, 10.0f), vector_row(6, 100.0f)});
  ovCloseFile(f);

  const std::vector<int> ids = {1, 2, 4, 5, 6};
  Array1<float> d = cell_field([](int) { return 0.0f; });
  // Starts negative so that a reader which never sets the status fails the check below.
  int status = -99;
  READ_SCAL_DSET(file, "Datasets/Depth", d, status);
  ASSERT_GE(status, 0);
  Array1<float> u = cell_field([](int) { return 0.0f; }), v = u;
  READ_VEC_DSET(file, "Datasets/Vel", u, v, status);
  ASSERT_GE(status, 0);
  for (int k = 1; k <= 5; ++k) {
    // Cell 3 has full-grid ID 4 and must get 10 + 4 = 14, with -7 as its second component. Using
    // the cell number instead of the ID would give 13.
    const float a = 10.0f + static_cast<float>(ids[static_cast<size_t>(k - 1)]);  // step 1, not the last
    EXPECT_EQ(d(k), a) << k;
    EXPECT_EQ(u(k), a) << k;
    EXPECT_EQ(v(k), -a / 2.0f) << k;
  }
  // The readers fill active cells only; 12345 is what cell_field puts in the dummy cells when no
  // second argument is given.
  for (int k = 6; k <= grid.ncellsD; ++k) {
    EXPECT_EQ(d(k), 12345.0f) << "dummy cell " << k;
    EXPECT_EQ(u(k), 12345.0f) << "dummy cell " << k;
    EXPECT_EQ(v(k), 12345.0f) << "dummy cell " << k;
  }
  EXPECT_EQ(console_.text(), "");
}

TEST_F(DatasetReaders, StepByIndexAndLastStepWithTheirTimes) {
  cart_grid(2, 2);
  const std::string file = path("steps.h5");
  // Times that float cannot hold exactly: the reader hands back the nearest float.
  const std::vector<double> times = {0.1, 1.0 / 3.0, 2.7, 4.0, 1000.123456789};
  std::vector<std::vector<float>> srows, vrows;
  for (int s = 1; s <= 5; ++s) {
    // Step s holds 10 * s + point, so point 4 of step 5 is 54 and its second vector component is
    // -27.
    srows.push_back(scalar_row(4, 10.0f * static_cast<float>(s)));
    vrows.push_back(vector_row(4, 10.0f * static_cast<float>(s)));
  }
  hid_t f = new_file(file);
  add_dataset(f, "S", 1, times, srows);
  add_dataset(f, "V", 2, times, vrows);
  ovCloseFile(f);

  // Steps are numbered from 1, hence times[k - 1] below; the first, an inner and the last step are
  // tried.
  for (int k : {1, 2, 5}) {
    SCOPED_TRACE("step " + std::to_string(k));
    Array1<float> s = cell_field([](int) { return 0.0f; }), u = s, v = s;
    float ts = -1.0f, tv = -1.0f;
    int status = -99;
    READ_SCAL_DSET_TIME(file, "S", k, ts, s, status);
    ASSERT_GE(status, 0);
    READ_VEC_DSET_TIME(file, "V", k, tv, u, v, status);
    ASSERT_GE(status, 0);
    EXPECT_EQ(ts, static_cast<float>(times[static_cast<size_t>(k - 1)]));
    EXPECT_EQ(tv, ts);
    for (int c = 1; c <= 4; ++c) {
      const float a = 10.0f * static_cast<float>(k) + static_cast<float>(c);
      EXPECT_EQ(s(c), a);
      EXPECT_EQ(u(c), a);
      EXPECT_EQ(v(c), -a / 2.0f);
    }
  }

  Array1<float> s = cell_field([](int) { return 0.0f; }), u = s, v = s;
  int ks = 0, kv = 0, status = -99;
  float ts = -1.0f, tv = -1.0f;
  READ_SCAL_DSET_LAST(file, "S", ks, s, ts, status);
  ASSERT_GE(status, 0);
  READ_VEC_DSET_LAST(file, "V", kv, u, v, tv, status);
  ASSERT_GE(status, 0);
  EXPECT_EQ(ks, 5);
  EXPECT_EQ(kv, 5);
  EXPECT_EQ(ts, static_cast<float>(times[4]));
  EXPECT_EQ(tv, ts);
  EXPECT_EQ(s(4), 54.0f);
  EXPECT_EQ(v(4), -27.0f);

  // Steps that do not exist: a negative status, cells and time untouched.
  for (int k : {6, 0, -1}) {
    SCOPED_TRACE("step " + std::to_string(k));
    Array1<float> cells = cell_field([](int c) { return -7.0f * static_cast<float>(c); }), y = cells;
    // An arbitrary time that is not in the file, so an overwrite would be noticed.
    float t = 42.0f;
    READ_SCAL_DSET_TIME(file, "S", k, t, cells, status);
    EXPECT_LT(status, 0);
    // The cells array serves again as the first component, so the checks below cover both failed
    // reads at once.
    READ_VEC_DSET_TIME(file, "V", k, t, cells, y, status);
    EXPECT_LT(status, 0);
    EXPECT_EQ(t, 42.0f);
    for (int c = 1; c <= grid.ncellsD; ++c) {
      EXPECT_EQ(cells(c), c <= grid.ncells ? -7.0f * static_cast<float>(c) : 12345.0f);
      EXPECT_EQ(y(c), cells(c));
    }
  }
  EXPECT_EQ(console_.text(), "");
}

TEST_F(DatasetReaders, FailedReadsLeaveCellsAndFileAsTheyWere) {
  cart_grid(3, 2);
  const std::string good = path("good.h5");
  hid_t f = new_file(good);
  add_dataset(f, "Short/S", 1, {0.0}, {scalar_row(5, 0.0f)});  // one point fewer than the grid
  add_dataset(f, "Short/V", 2, {0.0}, {vector_row(5, 0.0f)});
  add_dataset(f, "Empty/S", 1, {}, {});                          // no steps
  add_dataset(f, "Empty/V", 2, {}, {});
  ovCloseFile(f);
  const std::string text = path("text.h5");
  write_file(text, "not an HDF5 file\n");
  // Compared byte for byte at the end: reading, even when it fails, must not alter the file.
  const std::string before = read_file(good);

  struct Case {
    const char* what;
    std::string file, group;
  };
  const std::vector<Case> cases = {
      {"missing file", path("none.h5"), "Short"},
      {"not an HDF5 file", text, "Short"},
      {"missing dataset path", good, "Nothing"},
      {"row shorter than the grid's points", good, "Short"},
      {"dataset without steps", good, "Empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both groups hold a scalar "S" and a vector "V", so one group name per case serves the four
    // readers.
    const std::string s = c.group + "/S", vpath = c.group + "/V";
    Array1<float> a = cell_field([](int k) { return 3.0f * static_cast<float>(k); }), u = a, v = a;
    const Array1<float> keep = a;
    // The status starts at a success value, so the first failing read has to change it. Step 77
    // and time 9 are marks that must survive the calls returning the last step.
    int status = 0, k = 77;
    float t = 9.0f;
    READ_SCAL_DSET(c.file, s, a, status);
    EXPECT_LT(status, 0);
    READ_SCAL_DSET_LAST(c.file, s, k, a, t, status);
    EXPECT_LT(status, 0);
    READ_VEC_DSET(c.file, vpath, u, v, status);
    EXPECT_LT(status, 0);
    READ_VEC_DSET_LAST(c.file, vpath, k, u, v, t, status);
    EXPECT_LT(status, 0);
    EXPECT_EQ(k, 77);
    EXPECT_EQ(t, 9.0f);
    for (int i = 1; i <= grid.ncellsD; ++i) {
      EXPECT_EQ(a(i), keep(i));
      EXPECT_EQ(u(i), keep(i));
      EXPECT_EQ(v(i), keep(i));
    }
  }
  EXPECT_EQ(read_file(good), before);
  // Failure is told through the status alone; the readers print nothing themselves.
  EXPECT_EQ(console_.text(), "");
}

// Extra points are tolerated: 9 values on a 4-cell grid give cells 1 to 4 the values 1 to 4. A row
// that is too short is a failure instead.
TEST_F(DatasetReaders, LongerRowIsReadInItsFirstPoints) {
  cart_grid(2, 2);
  const std::string file = path("long.h5");
  hid_t f = new_file(file);
  add_dataset(f, "S", 1, {0.0}, {scalar_row(9, 0.0f)});
  ovCloseFile(f);
  Array1<float> a = cell_field([](int) { return 0.0f; });
  int status = -1;
  READ_SCAL_DSET(file, "S", a, status);
  ASSERT_GE(status, 0);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(a(k), static_cast<float>(k));
}

TEST_F(DatasetReaders, MeshCellsTakeThePlainMeanOfTheirCornerNodes) {
  mesh_grid(testing_io::kQuadTriangleMesh);
  ASSERT_EQ(grid.ncellsfull, 5);
  ASSERT_EQ(grid.ncface(1), 4);
  ASSERT_EQ(grid.ncface(2), 3);
  // On a mesh the row holds one value per node, five here. Powers of two give each set of corners
  // its own sum, so a wrong corner changes the mean.
  const std::vector<float> node = {1.0f, 2.0f, 4.0f, 8.0f, 16.0f};
  std::vector<float> pairs;
  for (float x : node) {
    pairs.push_back(x);
    pairs.push_back(-3.0f * x);
  }
  const std::string file = path("mesh.h5");
  hid_t f = new_file(file);
  add_dataset(f, "S", 1, {0.0}, {node});
  add_dataset(f, "V", 2, {0.0}, {pairs});
  ovCloseFile(f);

  Array1<float> a = cell_field([](int) { return 0.0f; }), u = a, v = a;
  int status = -1;
  READ_SCAL_DSET(file, "S", a, status);
  ASSERT_GE(status, 0);
  READ_VEC_DSET(file, "V", u, v, status);
  ASSERT_GE(status, 0);
  // Cell 1 averages nodes 1 to 4, 15 / 4 = 3.75; cell 2 averages nodes 2, 5 and 3, 22 / 3 = 7.33.
  // Each corner has equal weight, and the triangle must divide by 3, not 4.
  EXPECT_FLOAT_EQ(a(1), (1.0f + 2.0f + 4.0f + 8.0f) / 4.0f);
  EXPECT_FLOAT_EQ(a(2), (2.0f + 16.0f + 4.0f) / 3.0f);
  EXPECT_FLOAT_EQ(u(1), a(1));
  EXPECT_FLOAT_EQ(v(2), -3.0f * a(2));
  for (int k = 3; k <= grid.ncellsD; ++k) EXPECT_EQ(a(k), 12345.0f) << "dummy cell " << k;
}

// ---- READ_DSET_1D, the series of an OLVA group, the missing-dataset report ------------------

class Dset1d : public IoTest {
 protected:
  // Group "Series": Times and Flow of three values each; group "Odd": Times of 3, Flow of 2;
  // group "Back": times that go backwards.
  std::string series_file() {
    const std::string file = path("series.h5");
    hid_t f = new_file(file);
    // Writes each list with its own length, which lets "Odd" hold three times but two flows. A
    // failed ASSERT leaves only this lambda.
    auto put = [&](const char* group, const std::vector<float>& t, const std::vector<float>& q) {
      hid_t g = -1;
      ASSERT_GE(ovCreateGenericGroup(f, group, g), 0);
      ASSERT_GE(ovWriteFloatProperty(g, "Times", static_cast<int>(t.size()), t.data(), -1), 0);
      ASSERT_GE(ovWriteFloatProperty(g, "Flow", static_cast<int>(q.size()), q.data(), -1), 0);
      ovCloseGroup(g);
    };
    put("Series", {0.0f, 1.5f, 3.0f}, {5.0f, 6.0f, 7.0f});
    put("Odd", {0.0f, 1.0f, 2.0f}, {5.0f, 6.0f});
    put("Back", {0.0f, 2.0f, 1.0f}, {5.0f, 6.0f, 7.0f});
    ovCloseFile(f);
    return file;
  }
};

TEST_F(Dset1d, ReadsAllValuesOrReportsFailureWithNoCount) {
  const std::string file = series_file();
  struct Case {
    std::string file, group, name;
    std::vector<float> expected;  // empty: the read must fail
  };
  const std::vector<Case> cases = {
      {file, "Series", "Flow", {5.0f, 6.0f, 7.0f}},
      {file, "Series", "Times", {0.0f, 1.5f, 3.0f}},
      {file, "Series", "WaterLevel", {}},
      {file, "NoGroup", "Flow", {}},
      {path("none.h5"), "Series", "Flow", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group + "/" + c.name + " in " + c.file);
    int n = 99, status = 0;
    // Four old values against three in the file: success must resize the array to 3, and failure
    // must empty it and set the count to 0. The cell readers differ, as they leave their arrays
    // unchanged on failure.
    Array1<float> values(4);  // what a previous series left
    values.fill(1.0f);
    READ_DSET_1D(c.file, c.group, c.name, n, values, status);
    // The case ends here on an expected failure, as there are no values to compare.
    if (c.expected.empty()) {
      EXPECT_LT(status, 0);
      EXPECT_EQ(n, 0);
      EXPECT_EQ(values.size(), 0);
      continue;
    }
    EXPECT_GE(status, 0);
    ASSERT_EQ(n, static_cast<int>(c.expected.size()));
    ASSERT_EQ(values.size(), n);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(values(i), c.expected[static_cast<size_t>(i - 1)]);
  }
  EXPECT_EQ(console_.text(), "");
}

TEST_F(Dset1d, SeriesOfAGroupIsReadWhole) {
  const std::string file = series_file();
  int n = 0;
  Array1<float> t, q;
  read_dset_series(file, "Series", "Flow", n, t, q);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(t(2), 1.5f);
  EXPECT_EQ(q(3), 7.0f);
}

// Unlike READ_DSET_1D, read_dset_series has no status argument: a series it cannot use ends the
// run, which expect_stop hands back as a RunStop.
TEST_F(Dset1d, SeriesThatCannotBeUsedStopTheRun) {
  const std::string file = series_file();
  struct Case {
    const char* group;
    const char* name;
    std::string first_line;
  };
  // With the group missing, neither dataset exists and the message names Times, not the requested
  // Flow. "Back" has equal lengths but goes from 2 to 1, so only the order check can reject it.
  const std::vector<Case> cases = {
      {"Series", "WaterLevel", "ERROR: Dataset WaterLevel not found"},
      {"NoGroup", "Flow", "ERROR: Dataset Times not found"},
      {"Odd", "Flow", "ERROR: Series datasets Times and Flow differ in length: 3 and 2"},
      {"Back", "Flow", "ERROR: Times of a series must increase: " + file + " Back"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    // Without this, lines[0] would still be the message of the previous case.
    console_.clear();
    int n = 0;
    Array1<float> t, q;
    const RunStop s = expect_stop([&] { read_dset_series(file, c.group, c.name, n, t, q); });
    EXPECT_EQ(s.status, 1);
    const std::vector<std::string> lines = console_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.first_line);
  }
}

TEST_F(Dset1d, MissingDatasetReportGoesToConsoleAndLogThenStops) {
  // The path and the name carry trailing blanks on purpose; the expected report has them trimmed.
  const RunStop s = expect_stop([] { DSET_NOT_FOUND("bay_wse.h5", "Simulation/Water_Elevation  ", "Water Elevation  "); });
  EXPECT_EQ(s.status, 1);
  EXPECT_TRUE(s.wait);
  const std::vector<std::string> report = {"ERROR: Dataset Water Elevation not found", " File: bay_wse.h5",
                                           " Path: Simulation/Water_Elevation"};
  // The key prompt belongs to the console only, so the log is compared with the report without it.
  std::vector<std::string> expected = report;
  expected.push_back(" Press any key to continue.");
  EXPECT_EQ(console_lines(), expected);
  EXPECT_EQ(lines_of(log_text()), report);
}

}  // namespace
}  // namespace tav
