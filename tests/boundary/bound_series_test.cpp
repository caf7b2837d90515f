// Boundary forcing series: the file kind from the extension, the single series of flux and
// water-level boundaries from OLVA, .xys and .tsd files, and the per-cell series of the multiple
// water-level (and velocity) boundaries, with the stops of their bad input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boundary_files_fixture.h"
#include "services/calendar.h"

namespace tav::testing_boundary {
namespace {

// Copies the whole array, so an EXPECT_EQ on the result checks the length as well as the values.
std::vector<float> vec(const Array1<float>& a) { return {a.begin(), a.end()}; }
// Indices run from 1 and the first one is time: column(t, i) is the whole series of the i-th
// boundary cell.
std::vector<float> column(const Array2<float>& t, int i) {
  std::vector<float> c;
  for (int k = 1; k <= t.size1(); ++k) c.push_back(t(k, i));
  return c;
}

using SingleSeries = BoundaryFilesTest;

// One set of n, t and v serves all the reads. The tide has two records after the flow's three, so
// the comparison of v fails if a reader leaves the third value of the earlier series in place.
TEST_F(SingleSeries, FluxAndWaterLevelFromOlvaAndXys) {
  const std::string h5 = dir_.path("bc.h5");
  {
    // The inner scope ends the writer's life before the readers open the same file.
    OlvaWriter w(h5);
    w.floats("Inflow", "Times", {0.0f, 1.0f, 2.5f});
    w.floats("Inflow", "Flow", {10.0f, 12.0f, 11.0f});
    w.floats("Tide", "Times", {0.0f, 6.0f});
    w.floats("Tide", "WaterLevel", {0.5f, -0.5f});
  }
  // Three time and value pairs laid out without regard to lines: the first data line holds two
  // pairs and the third pair is split over two lines. The reader has to take the numbers as one
  // stream to arrive at 0, 1, 2 and 1.5, 2.5, 3.5.
  const std::string xys = dir_.write("q.xys", "XYS 1 3\n0 1.5 1 2.5\n2\n3.5\n");
  int n = 0;
  Array1<float> t, v;
  READ_FLUX_SERIES(h5, "Inflow", n, t, v);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(vec(t), (std::vector<float>{0.0f, 1.0f, 2.5f}));
  EXPECT_EQ(vec(v), (std::vector<float>{10.0f, 12.0f, 11.0f}));
  READ_WSE_SERIES(h5, "Tide", n, t, v);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(vec(v), (std::vector<float>{0.5f, -0.5f}));
  // Both readers have the same signature, which lets one loop run them. An .xys file does not say
  // which quantity it holds, so both must return the same numbers.
  for (auto* reader : {&READ_FLUX_SERIES, &READ_WSE_SERIES}) {
    reader(xys, "", n, t, v);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(vec(t), (std::vector<float>{0.0f, 1.0f, 2.0f}));
    EXPECT_EQ(vec(v), (std::vector<float>{1.5f, 2.5f, 3.5f}));
  }
}

// A .tsd series keeps its own start: its times move by the difference of the two starts. With
// day numbers near 45 300 held in single precision a 01:00 start would be off by minutes.
TEST_F(SingleSeries, TsdTimesCountFromTheRunStart) {
  struct Case {
    int run_hour, run_minute;
    const char* series_start;
    std::vector<float> want;
  };
  // The wanted times are the series start minus the run start, in hours, plus the file's own times
  // of 0 and 3600 s. For the third case 01:00 - 06:30 = -5.5 h, and the next record is at -4.5 h:
  // records from before the run are kept with negative times. The last case crosses midnight,
  // 23:00 to 00:00 of the next day, and gives 1 and 2 h.
  const std::vector<Case> cases = {
      {0, 0, "01/15/2024 06:00:00", {6.0f, 7.0f}},
      {1, 0, "01/15/2024 07:00:00", {6.0f, 7.0f}},
      {6, 30, "01/15/2024 01:00:00", {-5.5f, -4.5f}},
      {23, 0, "01/16/2024 00:00:00", {1.0f, 2.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.series_start);
    // The start is handed over through the global flow_time, not as an argument, so it has to be
    // set before the read.
    DATETIME2JDAY(2024, 1, 15, c.run_hour, c.run_minute, 0, flow_time.startjday);
    // The header gives 3 columns (time and two values) and 2 rows. The 9s fill the second value
    // column, so taking the wrong column shows at once.
    const std::string file = dir_.write("level.tsd", std::string("TIME_SERIES\n\"Level\" \"m\" 3 2 \"") +
                                                         c.series_start + "\"\n0 1.25 9\n3600 1.5 9\n");
    int n = 0;
    Array1<float> t, v;
    READ_WSE_SERIES(file, "", n, t, v);
    ASSERT_EQ(n, 2);
    // The tolerance of 1e-5 h is 0.036 s, far below the error of minutes that single-precision day
    // numbers would bring.
    EXPECT_NEAR(t(1), c.want[0], 1e-5f);
    EXPECT_NEAR(t(2), c.want[1], 1e-5f);
    EXPECT_EQ(vec(v), (std::vector<float>{1.25f, 1.5f}));  // the first value column
  }
}

TEST_F(SingleSeries, FilesOfAnotherKindStop) {
  struct Case {
    const char* what;
    std::string file;
    void (*read)(const std::string&, const std::string&, int&, Array1<float>&, Array1<float>&);
  };
  // The file is well formed, so the stop comes from its kind alone: the water-level reader takes
  // .tsd files, the flux reader does not.
  const std::string tsd = dir_.write("q.tsd", "TIME_SERIES\n\"Q\" \"m3/s\" 2 1 \"01/15/2024 00:00:00\"\n0 5\n");
  // The .XYS file has valid content; only the capitals in its extension can make the reader refuse
  // it.
  const std::string upper_h5 = dir_.write("bc.H5"), upper_xys = dir_.write("q.XYS", "XYS 1 1\n0 1\n");
  const std::vector<Case> cases = {
      {"flux from a .tsd file", tsd, &READ_FLUX_SERIES},
      {"OLVA extension in capitals", upper_h5, &READ_FLUX_SERIES},
      {"xys extension in capitals", upper_xys, &READ_WSE_SERIES},
      {"another extension", dir_.write("q.dat"), &READ_WSE_SERIES},
      {"no extension", dir_.write("series"), &READ_FLUX_SERIES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int n = 0;
    Array1<float> t, v;
    // The whole list is compared, so an extra or a missing line fails the test too.
    EXPECT_EQ(lines_of_stop([&] { c.read(c.file, "Inflow", n, t, v); }),
              (std::vector<std::string>{"ERROR: Unsupported time-series file type", " File: " + c.file,
                                        "Press any key to continue."}));
  }
  EXPECT_NE(log_text().find("ERROR: Unsupported time-series file type"), std::string::npos);
}

TEST_F(SingleSeries, BadSingleSeriesStop) {
  const std::string h5 = dir_.path("bc.h5");
  {
    OlvaWriter w(h5);
    // Three times against two flows give the length error. The group has no WaterLevel dataset
    // either, so the water-level reader stops on the same group for another reason.
    w.floats("Short", "Times", {0.0f, 1.0f, 2.0f});
    w.floats("Short", "Flow", {1.0f, 2.0f});
  }
  // One column and two rows: the file has times but nothing to go with them.
  const std::string no_values = dir_.write("t.tsd", "TIME_SERIES\n\"T\" \"h\" 1 2 \"01/15/2024 00:00:00\"\n0\n60\n");
  int n = 0;
  Array1<float> t, v;
  EXPECT_EQ(lines_of_stop([&] { READ_FLUX_SERIES(h5, "Short", n, t, v); })[0],
            "ERROR: Series datasets Times and Flow differ in length: 3 and 2");
  EXPECT_EQ(lines_of_stop([&] { READ_WSE_SERIES(h5, "Short", n, t, v); })[0], "ERROR: Dataset WaterLevel not found");
  EXPECT_EQ(lines_of_stop([&] { READ_WSE_SERIES(no_values, "", n, t, v); }).at(1),  // after the reader's own line
            "ERROR: Time-series file " + no_values + " has no value column");
  // The path is only named, never written. Its extension is a supported one, so the stop is about
  // the absent file and not about its type.
  const std::string missing = dir_.path("gone.xys");
  EXPECT_EQ(lines_of_stop([&] { READ_FLUX_SERIES(missing, "", n, t, v); })[0],
            "ERROR: File " + missing + " does not exist");
}

// Three active cells whose full-grid IDs are 1523, 7 and 40: per-cell datasets are named by ID.
class CellSeries : public BoundaryFilesTest {
 protected:
  void SetUp() override {
    // The base set-up goes first; the steps below build on the fixture it prepares.
    BoundaryFilesTest::SetUp();
    grid.ncells = 3;
    grid.ncellsD = 3;
    grid.idmap.resize(3);
    grid.idmap(1) = 1523;
    grid.idmap(2) = 7;
    grid.idmap(3) = 40;
    // These are active-cell numbers, not IDs: cells 1 and 3 lead through idmap to the datasets of
    // 1523 and 40. Cell 2, with ID 7, is active but not on the boundary.
    bcells_.resize(2);
    bcells_(1) = 1;
    bcells_(2) = 3;
    file_ = dir_.path("cells.h5");
    OlvaWriter w(file_);
    w.floats("Level", "Times", {0.0f, 1.0f});
    w.floats("Level/WSE", "WaterLevel_1523", {1.0f, 1.1f});
    w.floats("Level/WSE", "WaterLevel_40", {2.0f, 2.1f});
    // Two decoys with values of 9: the active cell outside the boundary, and ID 1523 padded with a
    // zero. A lookup by the wrong cell or the wrong name format would bring a 9 into the results.
    w.floats("Level/WSE", "WaterLevel_7", {9.0f, 9.0f});
    w.floats("Level/WSE", "WaterLevel_01523", {9.0f, 9.0f});
    // The same levels as in Level but with the second time at 2 h, so the count agrees with the
    // velocity series and only the times differ.
    w.floats("Late", "Times", {0.0f, 2.0f});
    w.floats("Late/WSE", "WaterLevel_1523", {1.0f, 1.1f});
    w.floats("Late/WSE", "WaterLevel_40", {2.0f, 2.1f});
    w.floats("Long", "Times", {0.0f, 1.0f});
    w.floats("Long/WSE", "WaterLevel_1523", {1.0f, 1.1f, 1.2f});
    // The times run backwards and there are no levels at all, so the expected message appears only
    // if the times are checked before the level datasets are looked up.
    w.floats("Back", "Times", {1.0f, 0.0f});
    velocities(w, "Vel", {"Left", "Right", "Top", "Bottom"}, 40);
    velocities(w, "NoRight", {"Left", "Top", "Bottom"}, 40);
    // The first cell's Right series is put back, which leaves only that of ID 40 missing. The
    // reader must get past the first boundary cell and then name the second one in its report.
    w.floats("NoRight/Right", "Velocity_1523", {3.0f, 3.0f});
    velocities(w, "NoTop", {"Left", "Right", "Bottom"}, 40);
    velocities(w, "NoLeft", {"Right", "Top", "Bottom"}, 40);
  }

  // Times 0 and 1 h; at cell 1523 Left 1, Right 3, Top 0.5 and -1, Bottom 1.5 and 1; at the
  // second cell (ID `second`) all faces 0.25 in x and -0.75 in y.
  static void velocities(OlvaWriter& w, const std::string& g, const std::vector<std::string>& sides, int second) {
    w.floats(g, "Times", {0.0f, 1.0f});
    const std::string id2 = "Velocity_" + std::to_string(second);
    for (const std::string& s : sides) {
      const std::string sub = g + "/" + s;
      if (s == "Left") w.floats(sub, "Velocity_1523", {1.0f, 1.0f});
      if (s == "Right") w.floats(sub, "Velocity_1523", {3.0f, 3.0f});
      if (s == "Top") w.floats(sub, "Velocity_1523", {0.5f, -1.0f});
      if (s == "Bottom") w.floats(sub, "Velocity_1523", {1.5f, 1.0f});
      // Left and Right carry the x component, Top and Bottom the y component. Opposite faces are
      // equal here, so their mean is the face value itself.
      w.floats(sub, id2, s == "Left" || s == "Right" ? std::vector<float>{0.25f, 0.25f} : std::vector<float>{-0.75f, -0.75f});
    }
  }

  Array1<int> bcells_;
  std::string file_;
};

TEST_F(CellSeries, WaterLevelPerCellIsReadByFullGridId) {
  int n = 0;
  Array1<float> t;
  Array2<float> w;
  READ_MULTI_WSE_SERIES(file_, "Level", 2, bcells_, n, t, w);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(vec(t), (std::vector<float>{0.0f, 1.0f}));
  ASSERT_EQ(w.size1(), 2);  // (time, cell)
  ASSERT_EQ(w.size2(), 2);
  // Both dimensions are 2, so the sizes cannot reveal swapped indices, but the values can: a
  // transposed table would give 1.0, 2.0 here.
  EXPECT_EQ(column(w, 1), (std::vector<float>{1.0f, 1.1f}));
  EXPECT_EQ(column(w, 2), (std::vector<float>{2.0f, 2.1f}));
}

TEST_F(CellSeries, VelocityPerCellIsTheMeanOfOppositeFaces) {
  int n = 0;
  Array1<float> t;
  Array2<float> u, v;
  READ_MULTI_VEL_SERIES(file_, "Vel", 2, bcells_, n, t, u, v);
  ASSERT_EQ(n, 2);
  // At cell 1523 u is (1 + 3) / 2 = 2 at both times; v is (0.5 + 1.5) / 2 = 1 and then (-1 + 1) /
  // 2 = 0. These numbers are exact in binary, which allows the comparison without a tolerance.
  EXPECT_EQ(column(u, 1), (std::vector<float>{2.0f, 2.0f}));
  EXPECT_EQ(column(v, 1), (std::vector<float>{1.0f, 0.0f}));
  EXPECT_EQ(column(u, 2), (std::vector<float>{0.25f, 0.25f}));
  EXPECT_EQ(column(v, 2), (std::vector<float>{-0.75f, -0.75f}));
}

TEST_F(CellSeries, LevelsAndVelocitiesShareOneTimeAxis) {
  int n = 0;
  Array1<float> t;
  Array2<float> w, u, v;
  // Levels and velocities come from separate groups, each with its own Times, yet one n and one t
  // are returned for both. That holds only if the two time axes agree, which the second half of
  // the test enforces.
  READ_MULTI_WSEVEL_SERIES(file_, "Level", file_, "Vel", 2, bcells_, n, t, w, u, v);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(vec(t), (std::vector<float>{0.0f, 1.0f}));
  EXPECT_EQ(column(w, 2), (std::vector<float>{2.0f, 2.1f}));
  EXPECT_EQ(column(u, 1), (std::vector<float>{2.0f, 2.0f}));

  const std::vector<std::string> lines =
      lines_of_stop([&] { READ_MULTI_WSEVEL_SERIES(file_, "Late", file_, "Vel", 2, bcells_, n, t, w, u, v); });
  // An empty list means that the call did not stop; the test then ends here instead of indexing
  // into nothing.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "ERROR: The water-level and velocity series of a boundary have different times");
}

TEST_F(CellSeries, MissingOrMismatchedCellSeriesStop) {
  const std::string f = " File: " + file_;
  int n = 0;
  Array1<float> t;
  Array2<float> w, u, v;
  // The cell count is a parameter because the group Long has a series for the first boundary cell
  // only. With a count of 1 its length error is the only thing that can be reported.
  auto wse = [&](const char* path, int nb) {
    return lines_of_stop([&] { READ_MULTI_WSE_SERIES(file_, path, nb, bcells_, n, t, w); });
  };
  auto vel = [&](const char* path) {
    return lines_of_stop([&] { READ_MULTI_VEL_SERIES(file_, path, 2, bcells_, n, t, u, v); });
  };
  // This pause line begins with a blank, while the one that ends the velocity report below does
  // not; the full comparisons depend on the difference.
  const std::string pause = " Press any key to continue.";
  EXPECT_EQ(wse("Long", 1), (std::vector<std::string>{"ERROR: Dataset WSE/WaterLevel_1523 has 3 values; Times has 2",
                                                      f, " Path: Long", pause}));
  EXPECT_EQ(wse("Back", 2)[0], "ERROR: Times of a series must increase: " + file_ + " Back");
  EXPECT_EQ(wse("Nowhere", 2),
            (std::vector<std::string>{"ERROR: Dataset Times not found", f, " Path: Nowhere", pause}));
  grid.idmap(3) = 99;  // the second boundary cell now names a dataset the file lacks
  EXPECT_EQ(wse("Level", 2), (std::vector<std::string>{"ERROR: Dataset WaterLevel_99 not found", f, " Path: Level", pause}));
  EXPECT_NE(log_text().find("ERROR: Dataset WaterLevel_99 not found"), std::string::npos);
  // Put back before the velocity reads, which need ID 40 again: the report for NoRight has to name
  // Velocity_40.
  grid.idmap(3) = 40;

  // A missing Left series gives the general message for an absent dataset, whereas a missing Right
  // or Top one gives the velocity report, which names the side as well.
  EXPECT_EQ(vel("NoLeft"), (std::vector<std::string>{"ERROR: Dataset Velocity_1523 not found", f, " Path: NoLeft", pause}));
  const std::string report = "ERROR reading Multiple WSE-Vel BC at";
  EXPECT_EQ(vel("NoRight"), (std::vector<std::string>{report, f, " Path: NoRight", " Dataset: Right/Velocity_40",
                                                      "Press any key to continue."}));
  // The fourth line holds the dataset. Top is missing for both cells, and the report names the
  // first of them, 1523.
  EXPECT_EQ(vel("NoTop")[3], " Dataset: Top/Velocity_1523");
  EXPECT_NE(log_text().find(report), std::string::npos);
}

TEST_F(CellSeries, PerCellSeriesNeedAnOlvaFile) {
  int n = 0;
  Array1<float> t;
  Array2<float> w, u, v;
  // The .xys file would serve as a single series, but it cannot hold one series per cell. The
  // other file again differs from the accepted extension by its capital letter.
  const std::string xys = dir_.write("l.xys", "XYS 1 1\n0 1\n"), upper = dir_.write("cells.H5");
  for (const std::string& file : {xys, upper}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(lines_of_stop([&] { READ_MULTI_WSE_SERIES(file, "Level", 2, bcells_, n, t, w); })[0],
              "ERROR: Unsupported time-series file type");
    EXPECT_EQ(lines_of_stop([&] { READ_MULTI_VEL_SERIES(file, "Vel", 2, bcells_, n, t, u, v); })[0],
              "ERROR: Unsupported time-series file type");
  }
}

}  // namespace
}  // namespace tav::testing_boundary
