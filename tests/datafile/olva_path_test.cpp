// Geometric paths: steps that add paths, refused steps that must store nothing, running extremes,
// and the three location reads.
#include "olva_test_util.h"

namespace tav {
using olva_test::OlvaTest;

namespace {

// Null value the fixture's group is created with. It is negative, so it can't be mistaken for a
// location made by step_values.
constexpr double kNull = -99.0;

// Locations of n paths at one step, coordinate c of path p = base + 10 p + c.
std::vector<double> step_values(int n, double base) {
  // Each value tells where it belongs: with base 1000, path 2 gives 1020, 1021, 1022. Paths count
  // from 1, as in the library's readers, and the three coordinates of a path lie together.
  std::vector<double> v;
  for (int p = 1; p <= n; ++p)
    for (int c = 0; c < 3; ++c) v.push_back(base + 10 * p + c);
  return v;
}

// True if the library's error list holds exactly this text at any position, so other messages
// before or after it do no harm. The count is asked for first because ovGetErrorMessages needs it.
bool has_message(const char* text) {
  int n = 0;
  ovGetNumErrorMessages(n);
  std::vector<std::string> msgs;
  if (n == 0 || ovGetErrorMessages(n, msgs) < 0) return false;
  for (const auto& m : msgs)
    if (m == text) return true;
  return false;
}

// Gives each test an open file with one path group that has no steps yet.
class PathTest : public OlvaTest {
 protected:
  void SetUp() override {
    // The base set-up comes first: it resets the library state and clears the error list, so
    // messages found later belong to this test.
    OlvaTest::SetUp();
    f_ = new_file();
    ASSERT_GE(ovCreateGeometricPathGroup(f_, "Tracks/P", "guid-1", -1, g_, kNull), 0);
  }
  void TearDown() override {
    // The group is closed before the file that contains it, and the base class is torn down last.
    ovCloseGroup(g_);
    ovCloseFile(f_);
    OlvaTest::TearDown();
  }
  hid_t f_ = -1, g_ = -1;
};

}  // namespace

TEST_F(PathTest, NewPathsReadAsNullAtEarlierSteps) {
  auto s1 = step_values(5, 1000);
  auto s2 = step_values(7, 2000);
  ASSERT_GE(ovWriteParticleTimestep(g_, 3, 0.5, 5, s1.data()), 0);
  EXPECT_EQ(olva_test::dims_of(g_, "Times"), (std::vector<hsize_t>{1}));
  EXPECT_EQ(olva_test::dims_of(g_, "Locations"), (std::vector<hsize_t>{1, 5, 3}));
  // Going from 5 to 7 paths widens the second axis for the whole dataset, so step 1 gains two
  // paths that were never written.
  ASSERT_GE(ovWriteParticleTimestep(g_, 3, 1.5, 7, s2.data()), 0);
  EXPECT_EQ(olva_test::dims_of(g_, "Locations"), (std::vector<hsize_t>{2, 7, 3}));

  int n = 0, t = 0, d = 0;
  EXPECT_EQ(ovGetNumberOfPaths(g_, n), 1);
  EXPECT_EQ(ovGetNumberOfPathTimes(g_, t), 1);
  EXPECT_EQ(ovGetPathDimensionality(g_, d), 1);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(t, 2);
  EXPECT_EQ(d, 3);
  double times[2];
  ASSERT_GE(ovGetPathTimesArray(g_, 2, times), 0);
  EXPECT_EQ(times[1], 1.5);
  // Asking for 3 times when 2 are stored is an error, not a short read.
  EXPECT_LT(ovGetPathTimesArray(g_, 3, times), 0);
  double null = 0;
  ASSERT_GE(ovGetPathNullValue(g_, null), 0);
  EXPECT_EQ(null, kNull);

  // Paths 6 and 7 at step 1 hold the null value; at step 2 what was written.
  std::vector<double> at(6);
  // Arguments are step, first path and number of paths. Steps and paths both count from 1; two
  // paths of three coordinates fill the six values.
  ASSERT_GE(ovReadPathLocationsAtTime(g_, 1, 6, 2, at.data()), 0);
  EXPECT_EQ(at, std::vector<double>(6, kNull));
  ASSERT_GE(ovReadPathLocationsAtTime(g_, 2, 6, 2, at.data()), 0);
  EXPECT_EQ(at, (std::vector<double>{2060, 2061, 2062, 2070, 2071, 2072}));
  // Here the order is path, first step, number of steps: path 2 followed through steps 1 and 2.
  ASSERT_GE(ovReadPathLocationsForParticle(g_, 2, 1, 2, at.data()), 0);
  EXPECT_EQ(at, (std::vector<double>{1020, 1021, 1022, 2020, 2021, 2022}));
  EXPECT_LT(ovReadPathLocationsAtTime(g_, 3, 1, 1, at.data()), 0);  // beyond the stored steps
  EXPECT_LT(ovReadPathLocationsAtTime(g_, 0, 1, 1, at.data()), 0);
}

TEST_F(PathTest, ListedPathsComeBackInDatasetOrder) {
  for (int s = 1; s <= 2; ++s) {
    auto v = step_values(5, 1000.0 * s);
    ASSERT_GE(ovWriteParticleTimestep(g_, 3, s, 5, v.data()), 0);
  }
  // Listed as 4, 2 on purpose. The result has path 2 before path 4 within each step, so a caller
  // can't rely on its own list order. Two steps of two paths with three coordinates make 12
  // values.
  int paths[2] = {4, 2};
  std::vector<double> out(12);
  ASSERT_GE(ovReadPathLocationsForParticles(g_, 2, paths, 1, 2, out.data()), 0);
  EXPECT_EQ(out, (std::vector<double>{1020, 1021, 1022, 1040, 1041, 1042,  //
                                      2020, 2021, 2022, 2040, 2041, 2042}));
}

TEST_F(PathTest, RefusedStepsStoreNothing) {
  auto s1 = step_values(5, 1000);
  ASSERT_GE(ovWriteParticleTimestep(g_, 3, 1.0, 5, s1.data()), 0);
  auto fewer = step_values(4, 2000);
  // Four paths after five is refused; the number of paths may stay or grow but not shrink.
  EXPECT_EQ(ovWriteParticleTimestep(g_, 3, 2.0, 4, fewer.data()), kOvFailure);
  EXPECT_TRUE(has_message("Error-Can't reduce the number of Geometric Paths"));
  EXPECT_EQ(ovWriteParticleTimestep(g_, 3, 2.0, 0, fewer.data()), kOvFailure);
  EXPECT_TRUE(has_message("Error-Trying to save a timestep with 0 Geometric Paths"));
  // s1 holds 15 values, more than the 10 that two dimensions need, so the refusal comes from the
  // dimensionality alone.
  EXPECT_EQ(ovWriteParticleTimestep(g_, 2, 2.0, 5, s1.data()), kOvFailure);  // other dimensionality
  // Times and locations still hold the one good step, together.
  EXPECT_EQ(olva_test::dims_of(g_, "Times"), (std::vector<hsize_t>{1}));
  EXPECT_EQ(olva_test::dims_of(g_, "Locations"), (std::vector<hsize_t>{1, 5, 3}));
}

TEST_F(PathTest, ExtremesAccumulatePerCoordinate) {
  // The first coordinate runs 1, 4, -2, so the maximum must change at the second step and the
  // minimum at the third. The second coordinate only rises, from 100 to 102.
  double xs[3] = {1, 4, -2};
  for (int s = 0; s < 3; ++s) {
    double loc[3] = {xs[s], 100.0 + s, kNull};
    ASSERT_GE(ovWriteParticleTimestep(g_, 3, s, 1, loc), 0);
  }
  double mins[3], maxs[3];
  // The running extremes are attributes of the group, one value per coordinate.
  ASSERT_GE(ovpReadDoubleAttribute(g_, "GeompathMins", 3, mins), 0);
  ASSERT_GE(ovpReadDoubleAttribute(g_, "GeompathMaxs", 3, maxs), 0);
  EXPECT_EQ(mins[0], -2.0);
  EXPECT_EQ(maxs[0], 4.0);
  EXPECT_EQ(mins[1], 100.0);
  EXPECT_EQ(maxs[1], 102.0);
  EXPECT_EQ(mins[2], kNull);  // null values count like any other
  EXPECT_EQ(maxs[2], kNull);
}

TEST_F(PathTest, MinsWithoutMaxsStillStoreTheStep) {
  double loc[3] = {1, 2, 3};
  ASSERT_GE(ovWriteParticleTimestep(g_, 3, 0.0, 1, loc), 0);
  // Removes one attribute of the pair, so the next step finds minimums without maximums.
  H5Adelete(g_, "GeompathMaxs");
  double next[3] = {-5, 2, 3};
  // The call reports failure, yet "Locations" has grown to two steps. A failure with this message
  // therefore doesn't mean that the step was dropped.
  EXPECT_EQ(ovWriteParticleTimestep(g_, 3, 1.0, 1, next), kOvFailure);
  EXPECT_TRUE(has_message("Error-Inconsistend mins and maxes of Geometric Paths"));
  EXPECT_EQ(olva_test::dims_of(g_, "Locations"), (std::vector<hsize_t>{2, 1, 3}));
  double mins[3];
  ovpReadDoubleAttribute(g_, "GeompathMins", 3, mins);
  // The new -5 is lower than 1 but isn't taken over: the minimums stay untouched when their
  // partner is missing.
  EXPECT_EQ(mins[0], 1.0);
}

TEST_F(PathTest, CreatingTheGroupAgainFailsAtTheGuid) {
  hid_t again = -1;
  // The existing group is opened and its handle handed out before the GUID write fails, so the
  // caller must close it in spite of the error.
  int r = ovCreateGeometricPathGroup(f_, "Tracks/P", "guid-2", -1, again, kNull);
  EXPECT_LT(r, 0);
  EXPECT_TRUE(has_message("Failure writing GUID for Geometric Path Group"));
  ASSERT_GT(again, 0);  // the group stays open for the caller
  EXPECT_TRUE(ovpIsGroupType(again, kOvKindGeometricPaths));
  ovCloseGroup(again);
  int count = 0, slot = 0;
  ovCountGeometricPathGroups(f_, count, slot);
  EXPECT_EQ(count, 1);
  // Readers on a group without steps report the missing datasets.
  int n = 0;
  EXPECT_LT(ovGetNumberOfPaths(g_, n), 0);
  double v[3];
  EXPECT_EQ(ovReadPathLocationsAtTime(g_, 1, 1, 1, v), kOvFailure);
  EXPECT_TRUE(has_message("Error-Unable to get particle dimensionality"));
}

TEST_F(PathTest, CompressionAppliesToBothDatasets) {
  hid_t c;
  // Same call as in the fixture, but with compression level 4 in place of -1 and 0.0 as null
  // value.
  ASSERT_GE(ovCreateGeometricPathGroup(f_, "Packed", "g", 4, c, 0.0), 0);
  auto v = step_values(3, 0);
  ASSERT_GE(ovWriteParticleTimestep(c, 3, 0.0, 3, v.data()), 0);
  auto t = olva_test::storage_of(c, "Times");
  auto l = olva_test::storage_of(c, "Locations");
  // chunk0 is the chunk length along the step axis: ten steps per chunk for the times, one step
  // for the locations.
  EXPECT_EQ(t.chunk0, 10u);
  EXPECT_EQ(t.deflate, 4);
  EXPECT_EQ(l.chunk0, 1u);
  EXPECT_EQ(l.deflate, 4);
  ovCloseGroup(c);
}

}  // namespace tav
