// Private block transfers: portions, unions of blocks, growth, appends and "NumTimes" cuts.
#include "olva_test_util.h"
#include "datafile/olva_timestep.h"

namespace tav {
using olva_test::OlvaTest;

namespace {
// A float dataset of the given shape and maxima holding 0, 1, 2, ... in row-major order.
void counting_dataset(hid_t loc, const char* name, std::vector<hsize_t> dims, std::vector<hsize_t> maxdims,
                      bool chunked, float fill = 0.0f) {
  DSET_CREATE_PROPS p;
  ovpInitDsetProps(p, static_cast<int>(dims.size()), chunked, -1);
  // The last argument is the extent raised to at least 1: a shape of {0, 5} passes 1 and 5,
  // because HDF5 accepts no chunk dimension of zero.
  for (size_t a = 0; a < dims.size(); ++a) ovpSetDsetPropsDim(p, static_cast<int>(a), dims[a], maxdims[a], std::max<hsize_t>(dims[a], 1));
  ovpSetDsetPropsFill(p, H5T_NATIVE_FLOAT, &fill);
  // Starting from 1 makes this the element count; one zero extent turns it into 0, and the write
  // below must then succeed with no values.
  hsize_t n = 1;
  for (hsize_t d : dims) n *= d;
  std::vector<float> v(n);
  for (hsize_t i = 0; i < n; ++i) v[i] = static_cast<float>(i);
  // A fatal assertion in a helper returns from the helper only, so the calling test continues
  // after a failed write here.
  ASSERT_GE(ovpWriteNewDsetFloat(loc, name, p, v.data()), 0);
}
}  // namespace

TEST_F(OlvaTest, PortionReadsGiveBlocksAndUnionsInDatasetOrder) {
  hid_t f = new_file();
  counting_dataset(f, "M", {3, 4}, {3, 4}, false);
  float out[8] = {};
  // Arguments run start, count for rows and then for columns. Element (r, c) holds 4r + c, so rows
  // 1 to 2 and columns 2 to 3 give 6, 7, 10, 11.
  EXPECT_GE(ovpReadDset2DFloatPortion(f, "M", 1, 2, 2, 2, out), 0);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{6, 7, 10, 11}));
  // Columns 2 to 4 would need five where the dataset has four; a bad range has its own code, apart
  // from that of a missing or mistyped dataset.
  EXPECT_EQ(ovpReadDset2DFloatPortion(f, "M", 1, 2, 2, 3, out), kOvWrongCount);
  // The dataset holds floats, and the int reader refuses it instead of converting. The cast only
  // satisfies the parameter type.
  EXPECT_EQ(ovpReadDset2DIntPortion(f, "M", 0, 1, 0, 1, reinterpret_cast<int*>(out)), kOvDatasetFailure);
  EXPECT_EQ(ovpReadDset2DFloatPortion(f, "missing", 0, 1, 0, 1, out), kOvDatasetFailure);

  // Entry i of the four arrays describes block i: row 1 with columns 0 to 1 (4, 5), then row 0
  // with columns 2 to 3 (2, 3). The result is 2, 3, 4, 5, so a caller must not expect the values
  // in block order.
  hsize_t r0[2] = {1, 0}, rc[2] = {1, 1}, c0[2] = {0, 2}, cc[2] = {2, 2};
  EXPECT_GE(ovpReadDset2DFloatPortions(f, "M", 2, r0, rc, c0, cc, out), 0);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{2, 3, 4, 5}));
  // Overlapping blocks give each element once.
  hsize_t o0[2] = {0, 0}, oc[2] = {1, 1}, q0[2] = {0, 1}, qc[2] = {2, 2};
  // Both blocks lie in row 0 and share column 1, so four requested elements become three values.
  EXPECT_GE(ovpReadDset2DFloatPortions(f, "M", 2, o0, oc, q0, qc, out), 0);
  EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{0, 1, 2}));

  counting_dataset(f, "C", {2, 3, 2}, {2, 3, 2}, false);
  double d[4];
  // Element (i, j, k) holds 6i + 2j + k; the block starts at (1, 1, 0), which is 8.
  EXPECT_GE(ovpReadDset3DDoublePortion(f, "C", 1, 1, 1, 2, 0, 2, d), 0);
  EXPECT_EQ(std::vector<double>(d, d + 4), (std::vector<double>{8, 9, 10, 11}));
  hsize_t a0[2] = {1, 0}, a1[2] = {1, 1}, b0[2] = {0, 0}, b1[2] = {1, 1}, e0[2] = {0, 0}, e1[2] = {1, 1};
  // The blocks are the single elements (1, 0, 0), holding 6, and (0, 0, 0), holding 0; the second
  // comes out first.
  EXPECT_GE(ovpReadDset3DDoublePortions(f, "C", 2, a0, a1, b0, b1, e0, e1, d), 0);
  EXPECT_EQ(d[0], 0.0);
  EXPECT_EQ(d[1], 6.0);

  // The routines that once printed leave their failure in the error list.
  ovpErrorListClear();
  EXPECT_EQ(ovpReadDset2DDoublePortion(f, "missing", 0, 1, 0, 1, d), kOvDatasetFailure);
  std::vector<std::string> m;
  int n = 0;
  ovGetNumErrorMessages(n);
  ovGetErrorMessages(n, m);
  // This must be fatal, since back() on an empty vector is undefined.
  ASSERT_FALSE(m.empty());
  EXPECT_NE(m.back().find("ERROR in ovpReadDset2DDoublePortion: H5Dopen"), std::string::npos);
  ovCloseFile(f);
}

TEST_F(OlvaTest, WholeReadsCheckShapeAndClass) {
  hid_t f = new_file();
  int iv[3] = {10, 20, 30};
  ovWriteIntProperty(f, "I", 3, iv, -1);
  double dv[3];
  // The general reader compares the stored class with the one asked for, and the integers are not
  // H5T_FLOAT. The double reader below makes no such demand and lets the values be converted.
  EXPECT_EQ(ovpReadDset1D(f, "I", 3, H5T_FLOAT, H5T_NATIVE_DOUBLE, dv), kOvWrongClass);
  EXPECT_GE(ovpReadDset1DDouble(f, "I", 3, dv), 0);  // converted
  EXPECT_EQ(dv[2], 30.0);
  // The length must match the stored 3 exactly; a shorter request is not treated as a partial
  // read.
  EXPECT_EQ(ovpReadDset1DDouble(f, "I", 2, dv), kOvDatasetFailure);
  hsize_t dims[1] = {3};
  int ib[3];
  EXPECT_GE(ovpReadDsetIntDims(f, "I", 1, dims, ib), 0);

  // Values scattered through "Indices" (0-based positions, -1 for none).
  double data[3] = {10, 20, 30}, where[3] = {2, -1, 0};
  ovWriteDoubleProperty(f, "D", 3, data, -1);
  ovWriteDoubleProperty(f, "Indices", 3, where, -1);
  double out[3] = {-1, -1, -1};
  // The value 20 appears nowhere in the result, and out[1] keeps the -1 set above, so a caller has
  // to fill the buffer before the read.
  EXPECT_GE(ovpReadDsetDoubleByIndices(f, "D", 1, dims, out), 0);
  EXPECT_EQ(std::vector<double>(out, out + 3), (std::vector<double>{30, -1, 10}));
  ovCloseFile(f);
}

TEST_F(OlvaTest, PortionWritesGrowWithinTheMaximum) {
  hid_t f = new_file();
  counting_dataset(f, "W", {0, 5}, {H5S_UNLIMITED, 5}, true, -3.0f);
  float row[5] = {1, 2, 3, 4, 5};
  // Row 2 of a dataset with no rows extends it to 2 + 1 = 3 rows; rows 0 and 1 are never written.
  ASSERT_GE(ovpWriteDset2DFloatPortion(f, "W", 2, 1, 0, 5, row), 0);
  EXPECT_EQ(olva_test::dims_of(f, "W"), (std::vector<hsize_t>{3, 5}));
  float out[5];
  ovpReadDset2DFloatPortion(f, "W", 1, 1, 0, 5, out);
  EXPECT_EQ(out[4], -3.0f);  // fill value
  // Columns 3 to 5 need six, and the column maximum is 5.
  EXPECT_EQ(ovpWriteDset2DFloatPortion(f, "W", 0, 1, 3, 3, row), kOvDatasetFailure);  // past max columns
  // Like the reads, the writes refuse a memory type of another class than the stored floats.
  EXPECT_EQ(ovpWriteDset2DPortion(f, "W", H5T_NATIVE_INT, 0, 1, 0, 1, row), kOvDatasetFailure);

  counting_dataset(f, "L", {6}, {H5S_UNLIMITED}, true);
  float two[2] = {-1, -2};
  ASSERT_GE(ovpWriteDset1DFloatPortion(f, "L", 1, 2, two), 0);  // in place
  EXPECT_EQ(olva_test::dims_of(f, "L"), std::vector<hsize_t>{6});
  // The end, 7 + 2 = 9, sets the new extent; element 6 is a gap that no write touched.
  ASSERT_GE(ovpWriteDset1DFloatPortion(f, "L", 7, 2, two), 0);
  EXPECT_EQ(olva_test::dims_of(f, "L"), std::vector<hsize_t>{9});

  counting_dataset(f, "T", {1, 2, 2}, {H5S_UNLIMITED, H5S_UNLIMITED, 2}, true);
  float blk[4] = {1, 2, 3, 4};
  // One call grows two dimensions: rows to 1 + 1 = 2 and columns to 1 + 2 = 3. The block holds 1 x
  // 2 x 2 = 4 values.
  EXPECT_GE(ovpWriteDset3DPortion(f, "T", H5T_NATIVE_FLOAT, 1, 1, 1, 2, 0, 2, blk), 0);
  EXPECT_EQ(olva_test::dims_of(f, "T"), (std::vector<hsize_t>{2, 3, 2}));
  // The third dimension is fixed at 2, and start 1 with count 2 would end at 3.
  EXPECT_EQ(ovpWriteDset3DPortion(f, "T", H5T_NATIVE_FLOAT, 0, 1, 0, 1, 1, 2, blk), kOvDatasetFailure);
  ovCloseFile(f);
}

TEST_F(OlvaTest, AppendsGrowBehindTheExtent) {
  hid_t f = new_file();
  counting_dataset(f, "A", {5}, {H5S_UNLIMITED}, true);
  double two[2] = {50, 60};
  ASSERT_GE(ovpAppendDset1DDouble(f, "A", 2, two), 0);
  double all[7];
  // Asking for 7 values also checks the growth from 5, because a whole read fails on any other
  // length.
  ovpReadDset1DDouble(f, "A", 7, all);
  EXPECT_EQ(all[4], 4.0);
  EXPECT_EQ(all[6], 60.0);
  counting_dataset(f, "Fixed", {2}, {2}, true);
  EXPECT_EQ(ovpAppendDset1DDouble(f, "Fixed", 1, two), kOvDatasetFailure);

  counting_dataset(f, "R", {2, 4}, {H5S_UNLIMITED, 4}, true);
  double rows[3] = {1, 2, 3};
  // Rows of three values do not fit a width of four. The check has to come before the extension,
  // or the refused append would leave an empty third row behind.
  EXPECT_EQ(ovpAppendDset2DDoubleRows(f, "R", 1, 3, rows), kOvDatasetFailure);
  EXPECT_EQ(olva_test::dims_of(f, "R"), (std::vector<hsize_t>{2, 4}));
  float frow[4] = {9, 9, 9, 9};
  EXPECT_GE(ovpAppendDset2DFloatRows(f, "R", 1, 4, frow), 0);
  EXPECT_EQ(olva_test::dims_of(f, "R"), (std::vector<hsize_t>{3, 4}));
  counting_dataset(f, "Cols", {2, 1}, {2, H5S_UNLIMITED}, true);
  double col[2] = {7, 8};
  // The new column is interleaved in row-major order: the old column 0, 1 and the new 7, 8 read
  // back as 0, 7, 1, 8.
  EXPECT_GE(ovpAppendDset2DDoubleColumns(f, "Cols", 1, 2, col), 0);
  float c4[4];
  ovpReadDset2DFloatPortion(f, "Cols", 0, 2, 0, 2, c4);
  EXPECT_EQ(std::vector<float>(c4, c4 + 4), (std::vector<float>{0, 7, 1, 8}));
  counting_dataset(f, "Cube", {1, 2, 2}, {H5S_UNLIMITED, 2, 2}, true);
  double cube[4] = {4, 5, 6, 7};
  EXPECT_GE(ovpAppendDset3DDoubleRows(f, "Cube", 1, 2, 2, cube), 0);
  EXPECT_EQ(olva_test::dims_of(f, "Cube"), (std::vector<hsize_t>{2, 2, 2}));
  ovCloseFile(f);
}

TEST_F(OlvaTest, TimeStepTransfersHonourNumTimes) {
  hid_t f = new_file();
  hid_t g;
  ovCreateGenericGroup(f, "G", g);
  counting_dataset(g, "Times", {5}, {H5S_UNLIMITED}, true);
  double t[5];
  EXPECT_GE(ovtReadDset1DDouble(g, "Times", 5, t), 0);  // no limit: whole length
  int limit = 3;
  // The attribute sits on the group, not on the dataset. "Times" keeps its extent of 5, but its
  // readable length becomes 3, so asking for 5 now fails.
  ovpWriteIntAttribute(g, "NumTimes", 1, &limit);
  EXPECT_GE(ovtReadDset1DDouble(g, "Times", 3, t), 0);
  EXPECT_EQ(ovtReadDset1DDouble(g, "Times", 5, t), kOvDatasetFailure);
  // With the limit already raised for the new step, the append writes at position 3.
  limit = 4;
  ovpWriteIntAttribute(g, "NumTimes", 1, &limit);
  double x = 99;
  // The position is NumTimes less the appended count, 4 - 1 = 3. That lies inside the extent of 5,
  // so the old value is overwritten and nothing grows.
  ASSERT_GE(ovtAppendDset1DDouble(g, "Times", 1, &x), 0);
  EXPECT_EQ(olva_test::dims_of(g, "Times"), std::vector<hsize_t>{5});
  ovtReadDset1DDouble(g, "Times", 4, t);
  EXPECT_EQ(t[3], 99.0);
  int nt = 0;
  ovtIncrementNumTimes(g);
  ovtReadNumTimes(g, nt);
  EXPECT_EQ(nt, 5);

  counting_dataset(g, "Values", {2, 3}, {H5S_UNLIMITED, 3}, true);
  // A width of 4 against the stored 3 is refused before any row is added.
  EXPECT_EQ(ovtExtendDset2DRows(g, "Values", 1, 4, H5T_NATIVE_FLOAT), kOvDatasetFailure);
  EXPECT_EQ(olva_test::dims_of(g, "Values"), (std::vector<hsize_t>{2, 3}));
  float out[3];
  // Rows 1 to 2 pass the two stored rows. NumTimes is 5 by now, so the real extent still bounds
  // the read.
  EXPECT_EQ(ovtReadDset2DFloatPortion(g, "Values", 1, 2, 0, 3, out), kOvWrongCount);
  ovpErrorListClear();
  double dd[3];
  EXPECT_EQ(ovtReadDset2DDoublePortion(g, "Nothing", 0, 1, 0, 1, dd), kOvDatasetFailure);
  std::vector<std::string> m;
  int n = 0;
  ovGetNumErrorMessages(n);
  ovGetErrorMessages(n, m);
  EXPECT_NE(m.back().find("ERROR in ovtReadDset2DDoublePortion: H5Dopen = "), std::string::npos);

  // Points in the given order; blocks as a union.
  hsize_t pts[4] = {1, 2, 0, 0};
  // Each point is a row and column pair: (1, 2) holds 3 * 1 + 2 = 5 and (0, 0) holds 0. Unlike
  // block reads, the order of the request is kept.
  EXPECT_GE(ovtReadWriteDsetPoints(g, false, "Values", 2, pts, 2, out), 0);
  EXPECT_EQ(out[0], 5.0f);
  EXPECT_EQ(out[1], 0.0f);
  // Row 2 is one past the last row.
  hsize_t outside[2] = {2, 0};
  EXPECT_EQ(ovtReadWriteDsetPoints(g, false, "Values", 1, outside, 2, out), kOvWrongCount);
  hsize_t s0[2] = {0, 1}, c0[2] = {1, 1}, s1[2] = {0, 2}, c1[2] = {1, 1};
  float w[2] = {-1, -2};
  // The flag selects writing. Reading the same blocks back gives the same sequence only if both
  // directions pair buffer and elements alike.
  EXPECT_GE(ovtReadWriteDsetBlocks(g, true, "Values", 2, s0, c0, s1, c1, w), 0);
  EXPECT_GE(ovtReadWriteDsetBlocks(g, false, "Values", 2, s0, c0, s1, c1, out), 0);
  EXPECT_EQ(out[0], -1.0f);
  EXPECT_EQ(out[1], -2.0f);
  ovCloseGroup(g);
  ovCloseFile(f);
}

}  // namespace tav
