// Dataset groups over time: appends with their extremes, the step limit, reads and attributes.
#include <cmath>
#include <limits>

#include "olva_test_util.h"

namespace tav {
using olva_test::OlvaTest;

namespace {
// A scalar or vector group with an optional null value, created in the file's root.
hid_t dataset_group(hid_t f, const char* path, bool vector, bool with_null, float null = -999.0f,
                    int compression = -1) {
  // Starts at -1 because the create calls' results are not checked here; a failed create that
  // leaves g alone then trips the caller's ASSERT_GE(g, 0).
  hid_t g = -1;
  if (vector) ovCreateVectorDataset(f, path, "m/s", "Hours", compression, g);
  else ovCreateScalarDataset(f, path, "m", "Hours", compression, g);
  if (with_null) {
    // The null value is a property of the group, one float under "nullvalue". It has to be in
    // place before the first append, because an append works out the step's extremes and must
    // already know what to skip.
    hid_t p;
    ovOpenPropertyGroup(g, p);
    ovWriteFloatProperty(p, "nullvalue", 1, &null, -1);
    ovCloseGroup(p);
  }
  // The caller owns the open group and must close it before closing the file.
  return g;
}

// Every stored step's minimum or maximum.
std::vector<float> extremes_of(hid_t g, int (*read)(hid_t, int, float*)) {
  // The length comes from the group's step count, not from the size of the datasets, so a step
  // limit shortens the result: with five stored rows and a limit of 4, four extremes come back.
  int n = 0;
  ovCountTimeSteps(g, n);
  std::vector<float> v(static_cast<size_t>(n));
  read(g, n, v.data());
  return v;
}
std::vector<float> mins_of(hid_t g) { return extremes_of(g, ovReadMins); }
std::vector<float> maxs_of(hid_t g) { return extremes_of(g, ovReadMaxs); }
}  // namespace

// Covers the two ways to start a group: an append that writes a whole step and works out its
// extremes, and an initialise that adds an empty step whose values and extremes are written
// separately.
TEST_F(OlvaTest, FirstAppendCreatesTheGroupMembers) {
  hid_t f = new_file();
  hid_t g = dataset_group(f, "Results/Depth", false, true);
  ASSERT_GE(g, 0);
  EXPECT_TRUE(ovpIsGroupType(g, kOvKindScalar));
  EXPECT_EQ(olva_test::string_attribute(g, "TimeUnits"), "Hours");
  EXPECT_EQ(olva_test::string_attribute(g, "DatasetUnits"), "m");
  float v[4] = {1, 2, 3, 4};
  ASSERT_GE(ovAppendScalarStep(g, 0.5, 4, v), 0);
  EXPECT_EQ(olva_test::dims_of(g, "Times"), std::vector<hsize_t>{1});
  // Steps are the first dimension and values the second, so each append adds a row.
  EXPECT_EQ(olva_test::dims_of(g, "Values"), (std::vector<hsize_t>{1, 4}));
  EXPECT_EQ(olva_test::dims_of(g, "Mins"), std::vector<hsize_t>{1});
  EXPECT_EQ(olva_test::dims_of(g, "Maxs"), std::vector<hsize_t>{1});
  int data_type = -1;
  ovpReadIntAttribute(g, "Data Type", 1, &data_type);
  // 0 marks a group of floats; the double group in the next test reads 1.
  EXPECT_EQ(data_type, 0);
  int steps = 0;
  EXPECT_EQ(ovCountTimeSteps(g, steps), 1);
  EXPECT_EQ(steps, 1);
  auto s = olva_test::storage_of(g, "Times");
  // The time dimension is stored in chunks of 10, and -1 means no deflate filter, matching the
  // compression of -1 the helper passes by default.
  EXPECT_EQ(s.chunk0, 10u);
  EXPECT_EQ(s.deflate, -1);

  // A group initialised step by step reports step 1 first, and its row is written in portions.
  hid_t h = dataset_group(f, "Portions", false, false, 0, 1);
  std::int64_t step = 0;
  // No values exist yet, so the caller supplies the extremes itself: -1 and 8 go straight into
  // "Mins" and "Maxs" and are not checked against the values written later.
  ASSERT_GE(ovInitializeScalarStep(h, 0.0, 4, -1.0f, 8.0f, step), 0);
  EXPECT_EQ(step, 1);
  EXPECT_EQ(olva_test::storage_of(h, "Values").deflate, 1);
  // Step 1, two values, starting at point 3, all counted from one: v[0] and v[1] land in back[2]
  // and back[3]. Points 1 and 2 are never written, so they are not compared.
  ASSERT_GE(ovWriteScalarStepPortion(h, 1, 2, 3, v), 0);
  ASSERT_GE(ovInitializeScalarStep(h, 1.0, 4, 0.0f, 0.0f, step), 0);
  EXPECT_EQ(step, 2);
  float back[4];
  ovReadScalarStep(h, 1, 4, back);
  EXPECT_EQ(back[2], 1.0f);
  EXPECT_EQ(back[3], 2.0f);
  EXPECT_EQ(mins_of(h), (std::vector<float>{-1.0f, 0.0f}));
  // Replaces the extremes of step 2 alone; step 1 keeps its maximum of 8.
  ASSERT_GE(ovWriteStepMinMax(h, 2, 5.0f, 6.0f), 0);
  EXPECT_EQ(maxs_of(h), (std::vector<float>{8.0f, 6.0f}));
  ovCloseGroup(h);
  ovCloseGroup(g);
  ovCloseFile(f);
}

// Each case appends one step to a group of its own and reads back the stored extremes. Vector
// cases compare magnitudes per point, not components.
TEST_F(OlvaTest, ExtremesSkipNullValueAndNaN) {
  hid_t f = new_file();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    bool vector, with_null;
    int n, c;
    std::vector<float> values;
    float min, max;
  } cases[] = {
      {"s1", false, true, 3, 0, {-999.0f, 2.5f, -1.0f}, -1.0f, 2.5f},
      {"s2", false, true, 2, 0, {-999.0f, -999.0f}, -999.0f, -999.0f},  // all null: the null value
      {"s3", false, false, 3, 0, {-999.0f, 2.5f, -1.0f}, -999.0f, 2.5f},  // no null: all count
      {"s4", false, true, 3, 0, {nan, 1.0f, 2.0f}, 1.0f, 2.0f},  // NaN left out of both
      {"s5", false, true, 3, 0, {1.0f, 2.0f, nan}, 1.0f, 2.0f},
      // A value within float rounding of the null value, but not equal as a float, counts.
      {"s6", false, true, 2, 0, {-999.0001f, 3.0f}, -999.0001f, 3.0f},
      {"v1", true, true, 2, 2, {3.0f, 4.0f, 0.0f, 1.0f}, 1.0f, 5.0f},
      {"v2", true, true, 2, 2, {-999.0f, -999.0f, 0.0f, 2.0f}, 0.0f, 2.0f},  // all-null point: 0
      {"v3", true, true, 2, 2, {-999.0f, 3.0f, 1.0f, 1.0f}, std::sqrt(2.0f), 3.0f},
      {"v4", true, false, 2, 3, {1.0f, 2.0f, 2.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 3.0f},  // magnitude, c = 3
      {"v5", true, true, 2, 2, {nan, 1.0f, 6.0f, 8.0f}, 10.0f, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hid_t g = dataset_group(f, c.name, c.vector, c.with_null);
    // In v1 the points (3, 4) and (0, 1) have magnitudes 5 and 1. In v3 only one component is
    // null, so that component is dropped and (-999, 3) counts as 3, while (1, 1) gives the square
    // root of 2. In v5 a NaN component drops the whole point, leaving (6, 8) with 10 for both
    // extremes.
    int r = c.vector ? ovAppendVectorStep(g, 0.0, c.n, c.c, c.values.data())
                     : ovAppendScalarStep(g, 0.0, c.n, c.values.data());
    ASSERT_GE(r, 0);
    // The comparison allows a few float steps of rounding. Case s6 still tells the outcomes apart,
    // because leaving out its first value would make the minimum 3.
    EXPECT_FLOAT_EQ(mins_of(g)[0], c.min);
    EXPECT_FLOAT_EQ(maxs_of(g)[0], c.max);
    ovCloseGroup(g);
  }

  // Extremes are computed in double and rounded to float for float groups; double groups keep them.
  hid_t d = dataset_group(f, "dbl", false, false);
  // Neither number is exact as a float, so the exact comparisons below would fail if the extremes
  // passed through float on the way.
  double dv[2] = {0.1, 1e-10};
  ASSERT_GE(ovAppendScalarStepDouble(d, 0.0, 2, dv), 0);
  double dmin = 0, dmax = 0;
  ovReadMinsDouble(d, 1, &dmin);
  ovReadMaxsDouble(d, 1, &dmax);
  EXPECT_EQ(dmin, 1e-10);
  EXPECT_EQ(dmax, 0.1);
  int data_type = -1;
  ovpReadIntAttribute(d, "Data Type", 1, &data_type);
  EXPECT_EQ(data_type, 1);
  ovCloseGroup(d);
  ovCloseFile(f);
}

TEST_F(OlvaTest, AppendFailuresAndStepLimit) {
  hid_t f = new_file();
  hid_t g = dataset_group(f, "G", false, true);
  float v[3] = {1, 2, 3};
  // An empty step is turned away before "Times" grows: the two rows counted below come from the
  // good append and the refused one of another width.
  EXPECT_EQ(ovAppendScalarStep(g, 0.0, 0, v), kOvNothingToWrite);
  ASSERT_GE(ovAppendScalarStep(g, 0.0, 3, v), 0);
  // Another width: refused after "Times" has grown.
  EXPECT_EQ(ovAppendScalarStep(g, 1.0, 2, v), kOvDatasetFailure);
  EXPECT_EQ(olva_test::dims_of(g, "Times"), std::vector<hsize_t>{2});
  EXPECT_EQ(olva_test::dims_of(g, "Values"), (std::vector<hsize_t>{1, 3}));
  ovCloseGroup(g);

  // "Mins" without "Maxs".
  g = dataset_group(f, "H", false, false);
  ASSERT_GE(ovAppendScalarStep(g, 0.0, 3, v), 0);
  // Removes the link after a good append, so the group has its other members and only the pair of
  // extremes is incomplete.
  H5Ldelete(g, "Maxs", H5P_DEFAULT);
  EXPECT_EQ(ovAppendScalarStep(g, 1.0, 3, v), kOvNoRoom);
  ovCloseGroup(g);

  // Vector group: components and shape checked.
  g = dataset_group(f, "V", true, false);
  float w[6] = {1, 2, 3, 4, 5, 6};
  // Zero components count as nothing to write, just as zero values do for a scalar group.
  EXPECT_EQ(ovAppendVectorStep(g, 0.0, 3, 0, w), kOvNothingToWrite);
  ASSERT_GE(ovAppendVectorStep(g, 0.0, 3, 2, w), 0);
  // Dimensions are steps, points, components.
  EXPECT_EQ(olva_test::dims_of(g, "Values"), (std::vector<hsize_t>{1, 3, 2}));
  // Two points of three components are six floats, the same total as three points of two, so the
  // refusal rests on the shape and not on the amount of data.
  EXPECT_EQ(ovAppendVectorStep(g, 1.0, 2, 3, w), kOvDatasetFailure);
  ovCloseGroup(g);

  // A group without "DatasetCompression" refuses before changing anything.
  hid_t bare;
  ovCreateGenericGroup(f, "Bare", bare);
  EXPECT_LT(ovAppendScalarStep(bare, 0.0, 3, v), 0);
  EXPECT_FALSE(ovpDatasetExists(bare, "Times"));
  ovCloseGroup(bare);
  ovCloseFile(f);
}

// The limit in "NumTimes" hides steps without deleting their rows. Counts and times obey it, rows
// can still be read past it, and the next append writes just after it.
TEST_F(OlvaTest, StepLimitMakesTheNextAppendOverwrite) {
  hid_t f = new_file();
  hid_t g = dataset_group(f, "G", false, false);
  for (int s = 1; s <= 5; ++s) {
    // Step s has minimum s and maximum 10 * s, so any row or extreme read back shows which step it
    // came from.
    float v[2] = {float(s), float(10 * s)};
    ASSERT_GE(ovAppendScalarStep(g, s, 2, v), 0);
  }
  // A limit may not exceed the steps stored, which are five here; together with the refusal of -1
  // at the end, this bounds the accepted range from below and above.
  EXPECT_EQ(ovSetNumTimes(g, 6), kOvFailure);
  ASSERT_GE(ovSetNumTimes(g, 3), 0);
  int steps = 0;
  ovCountTimeSteps(g, steps);
  EXPECT_EQ(steps, 3);
  double times[5];
  // Five times are stored, but only the three within the limit may be asked for.
  EXPECT_EQ(ovReadTimes(g, 5, times), kOvDatasetFailure);
  EXPECT_GE(ovReadTimes(g, 3, times), 0);
  float row[2];
  EXPECT_GE(ovReadScalarStep(g, 5, 2, row), 0);  // stored rows still read
  EXPECT_EQ(row[0], 5.0f);

  float v[2] = {40, 400};
  // With the limit at 3 this becomes step 4: it overwrites the fourth row and its extremes, moves
  // the limit to 4, and leaves "Times" at five rows.
  ASSERT_GE(ovAppendScalarStep(g, 4.5, 2, v), 0);
  int limit = 0;
  ovpReadIntAttribute(g, "NumTimes", 1, &limit);
  EXPECT_EQ(limit, 4);
  EXPECT_EQ(olva_test::dims_of(g, "Times"), std::vector<hsize_t>{5});
  EXPECT_GE(ovReadTimes(g, 4, times), 0);
  EXPECT_EQ(times[3], 4.5);
  ovReadScalarStep(g, 4, 2, row);
  EXPECT_EQ(row[1], 400.0f);
  EXPECT_EQ(maxs_of(g), (std::vector<float>{10, 20, 30, 400}));
  ovReadScalarStep(g, 5, 2, row);
  EXPECT_EQ(row[0], 5.0f);  // beyond the limit, untouched

  // A limit of 0 keeps no steps: the next append becomes step 1 in the first row.
  ASSERT_GE(ovSetNumTimes(g, 0), 0);
  ovCountTimeSteps(g, steps);
  EXPECT_EQ(steps, 0);
  float z[2] = {-7, -8};
  ASSERT_GE(ovAppendScalarStep(g, 9.0, 2, z), 0);
  ovCountTimeSteps(g, steps);
  EXPECT_EQ(steps, 1);
  ovReadTimes(g, 1, times);
  EXPECT_EQ(times[0], 9.0);
  ovReadScalarStep(g, 1, 2, row);
  EXPECT_EQ(row[0], -7.0f);
  EXPECT_EQ(mins_of(g), std::vector<float>{-8.0f});
  EXPECT_EQ(ovSetNumTimes(g, -1), kOvFailure);
  ovCloseGroup(g);
  ovCloseFile(f);
}

TEST_F(OlvaTest, RecreatingAGroupReplacesIt) {
  hid_t f = new_file();
  // One group sits directly in the root and one inside a folder that the path has to create, since
  // replacing must work at both depths.
  for (const char* path : {"Solo", "Folder/Deep"}) {
    SCOPED_TRACE(path);
    hid_t g = dataset_group(f, path, false, false);
    float v[2] = {1, 2};
    ovAppendScalarStep(g, 0.0, 2, v);
    ovAppendScalarStep(g, 1.0, 2, v);
    ovCloseGroup(g);
    // The old handle is closed first. Creating at the same path then gives an empty group, so the
    // append below makes step 1 and not step 3.
    g = dataset_group(f, path, false, false);
    ASSERT_GE(g, 0);
    EXPECT_FALSE(ovpDatasetExists(g, "Times"));
    ASSERT_GE(ovAppendScalarStep(g, 0.0, 2, v), 0);
    int steps = 0;
    ovCountTimeSteps(g, steps);
    EXPECT_EQ(steps, 1);
    ovCloseGroup(g);
  }
  ovCloseFile(f);
}

TEST_F(OlvaTest, ReadingStepsPointsAndSizes) {
  hid_t f = new_file();
  hid_t s = dataset_group(f, "S", false, false);
  hid_t v = dataset_group(f, "V", true, false);
  for (int k = 1; k <= 3; ++k) {
    // A scalar value is ten times the step plus the point, so 23 can only be step 2, point 3. A
    // vector is the step followed by the point less one.
    float row[4] = {10.0f * k + 1, 10.0f * k + 2, 10.0f * k + 3, 10.0f * k + 4};
    ovAppendScalarStep(s, k, 4, row);
    float vec[6] = {float(k), 0, float(k), 1, float(k), 2};
    ovAppendVectorStep(v, k, 3, 2, vec);
  }
  float out[8] = {};
  // Three steps of four values are stored, so step 4 and a fifth value are each one too many.
  EXPECT_EQ(ovReadScalarStep(s, 4, 4, out), kOvWrongCount);
  EXPECT_EQ(ovReadScalarStep(s, 1, 5, out), kOvWrongCount);
  EXPECT_EQ(ovReadScalarStep(v, 1, 3, out), kOvDatasetFailure);
  EXPECT_EQ(ovReadVectorStep(s, 1, 3, 2, out), kOvDatasetFailure);
  EXPECT_GE(ovReadScalarStep(s, 2, 2, out), 0);  // the first n only
  EXPECT_EQ(out[0], 21.0f);
  EXPECT_EQ(out[1], 22.0f);
  // Still the zero from the initialiser: a read of two values writes nothing past them.
  EXPECT_EQ(out[2], 0.0f);
  EXPECT_GE(ovReadVectorStep(v, 3, 3, 2, out), 0);
  EXPECT_EQ(std::vector<float>(out, out + 6), (std::vector<float>{3, 0, 3, 1, 3, 2}));
  double dout[4];
  // Float "Values" are converted when read as double, but the integer read below refuses them.
  EXPECT_GE(ovReadScalarStepDouble(s, 3, 4, dout), 0);
  EXPECT_EQ(dout[3], 34.0);
  int iout[4];
  EXPECT_EQ(ovReadScalarStepInt(s, 1, 4, iout), kOvDatasetFailure);  // float "Values"

  // The arguments are point, first step and number of steps: point 3 from step 2 for two steps
  // gives 23 and 33. Asking for three steps would need a step 4, hence the refusal below.
  EXPECT_GE(ovReadScalarAtIndex(s, 3, 2, 2, out), 0);
  EXPECT_EQ(out[0], 23.0f);
  EXPECT_EQ(out[1], 33.0f);
  EXPECT_EQ(ovReadScalarAtIndex(s, 3, 2, 3, out), kOvWrongCount);
  int points[2] = {4, 1};
  // Results are grouped by step, with the points in the order asked for: 14 and 11 for step 1,
  // then 24 and 21 for step 2.
  EXPECT_GE(ovReadScalarAtIndices(s, 2, points, 1, 2, out), 0);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{14, 11, 24, 21}));
  EXPECT_GE(ovReadVectorAtIndex(v, 2, 1, 3, 2, out), 0);
  EXPECT_EQ(std::vector<float>(out, out + 6), (std::vector<float>{1, 1, 2, 1, 3, 1}));
  int vp[2] = {3, 1};
  // Two points, from step 2, for one step, with two components: point 3 gives (2, 2) and point 1
  // gives (2, 0).
  EXPECT_GE(ovReadVectorAtIndices(v, 2, vp, 2, 1, 2, out), 0);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{2, 2, 2, 0}));

  int n = 0;
  EXPECT_EQ(ovGetNumValues(s, n), 1);
  EXPECT_EQ(n, 4);
  ovGetNumValues(v, n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(ovGetNumComponents(v, n), 1);
  EXPECT_EQ(n, 2);
  // No activity flags were ever appended, and that is reported as a count of 0 with success, not
  // as an error.
  EXPECT_EQ(ovGetNumActive(s, n), 1);
  EXPECT_EQ(n, 0);
  std::string units;
  EXPECT_GE(ovReadTimeUnits(s, units), 0);
  EXPECT_EQ(units, "Hours");
  EXPECT_GE(ovReadDatasetUnits(v, units), 0);
  EXPECT_EQ(units, "m/s");
  hid_t long_units = -1;
  ovCreateScalarDataset(f, "L", "m", std::string(26, 'h'), -1, long_units);
  EXPECT_EQ(ovReadTimeUnits(long_units, units), kOvDatasetFailure);
  ovCloseGroup(long_units);

  // Writing values at listed points recomputes the step's extremes.
  int at[2] = {2, 4};
  float nv[2] = {-50, 99};
  // Step 2 held 21 to 24. Points 2 and 4 are replaced, so the minimum falls from 21 to -50 and the
  // maximum rises from 24 to 99.
  EXPECT_EQ(ovWriteScalarValuesAtIndices(s, 2, 2, at, nv), 1);
  ovReadScalarStep(s, 2, 4, out);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{21, -50, 23, 99}));
  EXPECT_EQ(mins_of(s)[1], -50.0f);
  EXPECT_EQ(maxs_of(s)[1], 99.0f);
  int bad[1] = {9};
  EXPECT_EQ(ovWriteScalarValuesAtIndices(s, 2, 1, bad, nv), kOvWrongCount);
  ovCloseGroup(s);
  ovCloseGroup(v);
  ovCloseFile(f);
}

// Sizes beyond 32 bits are refused rather than handed out as negative counts.
TEST_F(OlvaTest, SizesBeyond32BitsAreRefused) {
  hid_t f = new_file();
  hid_t g = dataset_group(f, "Huge", false, false);
  double t = 1.0;
  DSET_CREATE_PROPS p;
  ovpInitDsetProps(p, 1, true, -1);
  ovpSetDsetPropsDim(p, 0, 1, H5S_UNLIMITED, 10);
  // Gives the group one step, so that the refusals below concern the width of "Values" and
  // "Active" and not a lack of steps.
  ASSERT_GE(ovpWriteNewDsetDouble(g, "Times", p, &t), 0);
  olva_test::declare_dataset(g, "Values", H5T_NATIVE_FLOAT, {1, 3000000000ull});
  olva_test::declare_dataset(g, "Active", H5T_NATIVE_UCHAR, {1, 3000000000ull});
  // 42 is a marker: it must survive the refused calls, since 3000000000 does not fit in an int,
  // whose largest value is 2147483647.
  int n = 42;
  EXPECT_EQ(ovGetNumValues(g, n), kOvDatasetFailure);
  EXPECT_EQ(ovGetNumActive(g, n), kOvDatasetFailure);
  EXPECT_EQ(n, 42);
  int point = 1;
  float value = 2.5f;
  // Point 1 is within range; it is the size of the step that makes even a single-value write fail.
  EXPECT_EQ(ovWriteScalarValuesAtIndices(g, 1, 1, &point, &value), kOvDatasetFailure);
  hid_t h = dataset_group(f, "LongTimes", false, false);
  olva_test::declare_dataset(h, "Times", H5T_NATIVE_DOUBLE, {3000000000ull});
  EXPECT_EQ(ovCountTimeSteps(h, n), kOvDatasetFailure);
  EXPECT_EQ(n, 42);
  ovCloseGroup(h);
  ovCloseGroup(g);
  ovCloseFile(f);
}

TEST_F(OlvaTest, IndexedGroupsFillOnlyTheNamedPoints) {
  hid_t f = new_file();
  hid_t g = dataset_group(f, "Sparse", false, false);
  float v[3] = {7, 9, 5};
  ovAppendScalarStep(g, 0.0, 3, v);
  float v2[3] = {1, 2, 3};
  ovAppendScalarStep(g, 1.0, 3, v2);
  // Entry by entry, each row names the point its column of "Values" belongs to, and -1 marks a
  // column to ignore. Row 1 is {3, -1, 1}, so 7 goes to point 3, 9 is dropped and 5 goes to point
  // 1.
  int idx[6] = {3, -1, 1, 2, 3, -1};
  hsize_t dims[2] = {2, 3};
  hid_t space = H5Screate_simple(2, dims, nullptr);
  // Made directly through HDF5 after the appends; once "Indices" exists, the reads go through it
  // instead of copying columns in order.
  hid_t d = H5Dcreate2(g, "Indices", H5T_NATIVE_INT, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  H5Dwrite(d, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, idx);
  H5Dclose(d);
  H5Sclose(space);

  for (std::int64_t chunk : {2000000, 2, 1}) {  // the chunked walk gives the same answer
    SCOPED_TRACE(chunk);
    // The setting belongs to no group, so it outlasts this test unless it is put back after the
    // loop.
    ovSetIndexReadChunk(chunk);
    // Filled with -1 so that point 2, which row 1 does not name, shows it was left alone.
    float out[3] = {-1, -1, -1};
    EXPECT_GE(ovReadScalarStep(g, 1, 3, out), 0);
    EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{5, -1, 7}));
    int n = 0;
    EXPECT_GE(ovGetNumValues(g, n), 0);
    // "Values" is three columns wide, but only two entries in a row name a point.
    EXPECT_EQ(n, 2);
    // Point 1 sits in column 3 of row 1; that column serves both steps.
    float series[2];
    EXPECT_GE(ovReadScalarAtIndex(g, 1, 1, 2, series), 0);
    EXPECT_EQ(series[0], 5.0f);
    EXPECT_EQ(series[1], 3.0f);
    EXPECT_EQ(ovReadScalarAtIndex(g, 2, 1, 1, series), kOvWrongCount);  // not stored in row 1
  }
  ovSetIndexReadChunk(2000000);
  float out2[2] = {0, 0};
  EXPECT_GE(ovReadScalarStep(g, 1, 2, out2), 0);  // entries beyond n are ignored
  EXPECT_EQ(out2[0], 5.0f);
  EXPECT_EQ(out2[1], 0.0f);
  ovCloseGroup(g);
  ovCloseFile(f);
}

TEST_F(OlvaTest, ActivityFlagsAndExtendableGroups) {
  hid_t f = new_file();
  hid_t g = dataset_group(f, "A", false, false);
  // The 7 shows that flags are stored as plain bytes and are not reduced to 0 or 1 on the way in.
  unsigned char flags[3] = {1, 0, 7};
  EXPECT_EQ(ovAppendActiveStep(g, 0, flags), kOvNothingToWrite);
  ASSERT_GE(ovAppendActiveStep(g, 3, flags), 0);
  ASSERT_GE(ovAppendActiveStep(g, 3, flags), 0);
  unsigned char p[1] = {9};
  // Step 2, one flag, starting at point 2: the row {1, 0, 7} becomes {1, 9, 7}, while step 1 keeps
  // its 0.
  ASSERT_GE(ovWriteActiveStepPortion(g, 2, 1, 2, p), 0);
  int n = 0;
  ovGetNumActive(g, n);
  EXPECT_EQ(n, 3);
  unsigned char out[3];
  EXPECT_GE(ovReadActiveStep(g, 2, 3, out), 0);
  EXPECT_EQ(std::vector<unsigned char>(out, out + 3), (std::vector<unsigned char>{1, 9, 7}));
  EXPECT_GE(ovReadActiveAtIndex(g, 2, 1, 2, out), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 9);
  // As integers every non-zero byte is 1.
  int as_int[3] = {-1, -1, -1};
  EXPECT_GE(ovReadActiveStep(g, 2, 3, as_int), 0);
  EXPECT_EQ(std::vector<int>(as_int, as_int + 3), (std::vector<int>{1, 1, 1}));
  EXPECT_GE(ovReadActiveAtIndex(g, 2, 1, 2, as_int), 0);
  EXPECT_EQ(as_int[0], 0);
  EXPECT_EQ(as_int[1], 1);
  EXPECT_LT(ovReadActiveStep(g, 3, 3, as_int), 0);
  std::int64_t rows = 0;
  EXPECT_EQ(ovAppendActiveStep(g, 4, flags), kOvDatasetFailure);
  // Returns row 3, which shows that the refused append of four flags just above added no row.
  ovInitializeActiveStep(g, 3, rows);
  EXPECT_EQ(rows, 3);
  ovCloseGroup(g);

  // Extendable: "Values" can widen; new columns read as the fill value.
  hid_t e = -1;
  ASSERT_EQ(ovCreateScalarDatasetExtendable(f, "E", "m", "Hours", -5.0f, -1, e), 1);
  float v[3] = {1, 2, 3};
  ASSERT_GE(ovAppendScalarStep(e, 0.0, 2, v), 0);
  EXPECT_EQ(ovAppendScalarStep(e, 1.0, 3, v), kOvDatasetFailure);  // wider than "Values" until extended
  // Must follow the first append, because there has to be a "Values" to widen; the plain group
  // below is refused for lack of one.
  ASSERT_GE(ovExtendScalarDataset(e, 3), 0);
  float w[3] = {4, 5, 6};
  ASSERT_GE(ovAppendScalarStep(e, 2.0, 3, w), 0);
  float row[3];
  ovReadScalarStep(e, 1, 3, row);
  // Step 1 was written with two values, so its third column was never stored and reads as the fill
  // value given at creation.
  EXPECT_EQ(row[2], -5.0f);
  hid_t plain = dataset_group(f, "P", false, false);
  EXPECT_EQ(ovExtendScalarDataset(plain, 3), -1);  // no "Values" yet
  ovCloseGroup(plain);
  ovCloseGroup(e);
  ovCloseFile(f);
}

TEST_F(OlvaTest, ReferenceTimeLocationAndCoordinates) {
  hid_t f = new_file();
  hid_t g = dataset_group(f, "G", true, false);
  bool has = true;
  ovHasReftime(g, has);
  EXPECT_FALSE(has);
  ASSERT_GE(ovWriteReftime(g, 2451545.0), 0);
  EXPECT_LT(ovSetReftime(g, 1.0), 0);  // create-once
  double t = 0;
  EXPECT_GE(ovReadReftime(g, t), 0);
  // The first reference time survives the refused second write.
  EXPECT_EQ(t, 2451545.0);
  ovReftimeExists(g, has);
  EXPECT_TRUE(has);
  int flag = 7;
  EXPECT_LT(ovReadLocalCoords(g, flag), 0);
  // This reader sets its output to 0 even when it fails, unlike the SPC zone reader at the end,
  // which leaves it untouched.
  EXPECT_EQ(flag, 0);
  ASSERT_GE(ovWriteLocalCoords(g), 0);
  EXPECT_GE(ovReadLocalCoords(g, flag), 0);
  EXPECT_EQ(flag, 1);
  ASSERT_GE(ovWriteDatasetLocationIJ(g, 0, 0), 0);
  ASSERT_GE(ovWriteDatasetLocationIJK(g, 1, 2, 3), 0);  // integers are overwritten
  int i = 0, j = 0, k = 0;
  EXPECT_GE(ovReadDatasetLocationIJK(g, i, j, k), 0);
  EXPECT_EQ(i * 100 + j * 10 + k, 123);
  ASSERT_GE(ovWriteDatasetLocation(g, 0), 0);
  EXPECT_GE(ovReadDatasetLocation(g, i), 0);
  EXPECT_EQ(i, 0);
  ovCloseGroup(g);

  hid_t c;
  // Created bare through HDF5 and closed at once, since the open call below supplies its own
  // handle.
  H5Gclose(H5Gcreate2(f, "Coordinates", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
  ovOpenCoordinateGroup(f, c);
  int version = 0;
  // The empty group holds no version, so the call returns 0 and hands out 1.
  EXPECT_EQ(ovReadCoordVersion(c, version), 0);
  EXPECT_EQ(version, 1);
  const std::string wkt = "PROJCS[\"UTM 18N\"]";
  ASSERT_GE(ovWriteWkt(c, wkt), 0);
  int length = 0;
  EXPECT_GE(ovGetWktLength(c, length), 0);
  // The length counts the characters of the text without a terminator.
  EXPECT_EQ(length, static_cast<int>(wkt.size()));
  std::string back;
  EXPECT_GE(ovReadWkt(c, back), 0);
  EXPECT_EQ(back, wkt);
  // The values differ from one another, so a reader that picked up a neighbour's entry would fail
  // its check.
  ovWriteHorizontalUnits(c, 2);
  ovWriteVerticalDatum(c, 5);
  ovWriteVerticalUnits(c, 1);
  ovWriteUtmZone(c, 18);
  ovWriteMajorR(c, 6378137.0);
  ovWriteLatitudeDouble(c, 41.5);
  ovWriteCoordLocal(c, true);
  int iv = 0;
  double dv = 0;
  bool local = false;
  EXPECT_GE(ovReadHorizontalUnits(c, iv), 0);
  EXPECT_EQ(iv, 2);
  EXPECT_GE(ovReadVerticalDatum(c, iv), 0);
  EXPECT_EQ(iv, 5);
  EXPECT_GE(ovReadVerticalUnits(c, iv), 0);
  EXPECT_EQ(iv, 1);
  EXPECT_GE(ovReadUtmZone(c, iv), 0);
  EXPECT_EQ(iv, 18);
  EXPECT_GE(ovReadMajorR(c, dv), 0);
  EXPECT_EQ(dv, 6378137.0);
  EXPECT_GE(ovReadLatitudeDouble(c, dv), 0);
  EXPECT_EQ(dv, 41.5);
  // Latitude was written as a double, so reading it as an integer is refused and not converted.
  EXPECT_EQ(ovReadLatitudeInt(c, iv), kOvWrongClass);
  EXPECT_GE(ovReadCoordLocal(c, local), 0);
  EXPECT_TRUE(local);
  iv = 77;
  EXPECT_LT(ovReadSpcZone(c, iv), 0);
  EXPECT_EQ(iv, 77);  // unchanged on failure
  ovCloseGroup(c);
  ovCloseFile(f);
}

}  // namespace tav
