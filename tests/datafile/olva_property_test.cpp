// Properties, typed attributes, string datasets and dataset creation records.
#include <cmath>

#include "olva_test_util.h"

namespace tav {
using olva_test::OlvaTest;

TEST_F(OlvaTest, PropertyStorageFollowsTheChunkRule) {
  hid_t f = new_file();
  // One write and the storage it must produce: n values written with compression argument c. A
  // chunk of 0 and a deflate of -1 are what storage_of gives for a contiguous dataset without that
  // filter.
  struct Case {
    int n, c;
    bool ok;
    H5D_layout_t layout;
    hsize_t chunk;
    int deflate;
  } cases[] = {
      {49, 5, true, H5D_CONTIGUOUS, 0, -1},  // below 50 values compression is dropped
      {50, 5, true, H5D_CHUNKED, 10, 5},
      {5000, 5, true, H5D_CHUNKED, 50, 5},
      {120000, 5, true, H5D_CHUNKED, 1000, 5},
      {250000, 1, true, H5D_CHUNKED, 1000, 1},
      {80, -1, true, H5D_CONTIGUOUS, 0, -1},
      {1, -1, true, H5D_CONTIGUOUS, 0, -1},
      {80, 0, false, H5D_CONTIGUOUS, 0, -1},  // deflate without chunks: refused
      {10, 0, false, H5D_CONTIGUOUS, 0, -1},
      {80, -7, true, H5D_CONTIGUOUS, 0, -1},  // a level HDF5 refuses adds nothing
  };
  int k = 0;
  for (const Case& c : cases) {
    // Each case has its own name, p0, p1 and so on, because a property can't be written twice.
    std::string name = "p" + std::to_string(k++);
    std::vector<float> v(static_cast<size_t>(c.n));
    // Multiples of 0.5 up to 125000 are exact in a float, so the values read back can be compared
    // for equality.
    for (int i = 0; i < c.n; ++i) v[i] = 0.5f * i;
    int r = ovWriteFloatProperty(f, name, c.n, v.data(), c.c);
    SCOPED_TRACE(name);
    if (!c.ok) {
      EXPECT_LT(r, 0);
      // Starts as true, so the check passes only if the query really reports that the refused
      // write left no dataset behind.
      bool exists = true;
      ovPropertyExists(f, name, exists);
      EXPECT_FALSE(exists);
      continue;
    }
    ASSERT_GE(r, 0);
    // Looks at the dataset through plain HDF5 calls, so the check doesn't depend on the library's
    // own readers.
    auto s = olva_test::storage_of(f, name.c_str());
    EXPECT_EQ(s.layout, c.layout);
    EXPECT_EQ(s.chunk0, c.chunk);
    EXPECT_EQ(s.deflate, c.deflate);
    std::vector<float> back(static_cast<size_t>(c.n));
    EXPECT_GE(ovReadFloatProperty(f, name, c.n, back.data()), 0);
    EXPECT_EQ(back, v);
  }
  ovCloseFile(f);
}

TEST_F(OlvaTest, PropertyTypesCountsAndExactReads) {
  hid_t f = new_file();
  hid_t props;
  ASSERT_GE(ovOpenPropertyGroup(f, props), 0);  // below the root too
  EXPECT_TRUE(ovpIsGroupType(props, kOvKindProperties));
  ovCloseGroup(props);
  hid_t g;
  ovCreateGenericGroup(f, "G", g);
  ASSERT_GE(ovOpenPropertyGroup(g, props), 0);
  hid_t again;
  ASSERT_GE(ovOpenPropertyGroup(g, again), 0);
  std::string a, b;
  // Two opens give two handles, so the paths are compared to show that the second call found the
  // same subgroup instead of making another.
  ovpGetObjectPath(props, a);
  ovpGetObjectPath(again, b);
  EXPECT_EQ(a, "G/PROPERTIES");
  EXPECT_EQ(a, b);
  ovCloseGroup(again);

  int iv[3] = {1, -2, 3};
  // 4000000000 is above the largest 32-bit signed value, 2147483647, so a signed conversion on the
  // way would change it.
  unsigned uv[2] = {7, 4000000000u};
  float nullv = -999.0f;
  double dv[2] = {0.1, 1e300};
  ASSERT_GE(ovWriteIntProperty(props, "ints", 3, iv, -1), 0);
  ASSERT_GE(ovWriteUIntProperty(props, "uints", 2, uv, -1), 0);
  ASSERT_GE(ovWriteFloatProperty(props, "nullvalue", 1, &nullv, -1), 0);
  ASSERT_GE(ovWriteDoubleProperty(props, "doubles", 2, dv, -1), 0);
  ASSERT_GE(ovWriteStringProperty(props, "name", "Bay"), 0);

  // Codes are 1 int, 2 float, 3 double, 4 string and 5 unsigned. Signed and unsigned are kept
  // apart although both are of HDF5's integer class.
  struct { const char* name; int code; } types[] = {
      {"ints", 1}, {"nullvalue", 2}, {"doubles", 3}, {"name", 4}, {"uints", 5}};
  for (const auto& t : types) {
    int code = 0;
    EXPECT_EQ(ovGetPropertyType(props, t.name, code), 1);
    EXPECT_EQ(code, t.code) << t.name;
  }

  int count = 0;
  EXPECT_EQ(ovGetPropertyCount(props, "nullvalue", count), 1);
  EXPECT_EQ(count, 1);
  float fv[2] = {0, 0};
  EXPECT_GE(ovReadFloatProperty(props, "nullvalue", 1, fv), 0);
  EXPECT_EQ(fv[0], -999.0f);
  // The count must match the stored one exactly: 2 asked for, 1 stored.
  EXPECT_EQ(ovReadFloatProperty(props, "nullvalue", 2, fv), kOvDatasetFailure);
  int ib[3];
  // Reading a float as int is refused as a wrong class, whereas float and double share a class and
  // are converted, as the read of "doubles" into floats below shows.
  EXPECT_EQ(ovReadIntProperty(props, "nullvalue", 1, ib), kOvWrongClass);
  EXPECT_GE(ovReadIntProperty(props, "ints", 3, ib), 0);
  EXPECT_EQ(ib[1], -2);
  unsigned ub[2];
  EXPECT_GE(ovReadUIntProperty(props, "uints", 2, ub), 0);
  EXPECT_EQ(ub[1], 4000000000u);
  double db[2];
  EXPECT_GE(ovReadDoubleProperty(props, "doubles", 2, db), 0);
  EXPECT_EQ(db[1], 1e300);
  EXPECT_GE(ovReadFloatProperty(props, "doubles", 2, fv), 0);  // converted by HDF5
  // Only the first value is compared: 1e300 doesn't fit in a float.
  EXPECT_FLOAT_EQ(fv[0], 0.1f);

  // Written once: a second write fails and the first values stay.
  float other = 5.0f;
  EXPECT_LT(ovWriteFloatProperty(props, "nullvalue", 1, &other, -1), 0);
  ovReadFloatProperty(props, "nullvalue", 1, fv);
  EXPECT_EQ(fv[0], -999.0f);
  EXPECT_LT(ovGetPropertyCount(props, "absent", count), 0);

  // A PROPERTIES subgroup without a kind refuses to open.
  hid_t h;
  ovCreateGenericGroup(f, "H", h);
  // Made with plain HDF5, so the group lacks the "Grouptype" attribute that the library's own
  // groups carry.
  H5Gclose(H5Gcreate2(h, "PROPERTIES", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
  EXPECT_LT(ovOpenPropertyGroup(h, again), 0);
  // This opener accepts the group without a kind, unlike ovOpenPropertyGroup just above.
  EXPECT_GE(ovOpenExistingPropertyGroup(h, again), 0);
  ovCloseGroup(again);
  ovCloseGroup(h);
  ovCloseGroup(props);
  ovCloseGroup(g);
  ovCloseFile(f);
}

TEST_F(OlvaTest, StringPropertiesNeedRoomForTheStoredSize) {
  hid_t f = new_file();
  // Six characters are kept per string, so "toolongtext" is stored as "toolon". The element size
  // is 7, as it includes the terminator.
  ASSERT_GE(ovWriteStringProperty(f, "names", {"ab", "abcdef", "toolongtext"}, 6), 0);
  int count = 0, size = 0;
  EXPECT_EQ(ovGetStringPropertySize(f, "names", count, size), 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(size, 7);
  std::vector<std::string> v;
  // Room for 6 bytes is one too few for the 7-byte elements, and the read is refused rather than
  // cutting the strings.
  EXPECT_EQ(ovReadStringProperty(f, "names", 3, size - 1, v), kOvDatasetFailure);
  EXPECT_GE(ovReadStringProperty(f, "names", 3, size, v), 0);
  EXPECT_EQ(v, (std::vector<std::string>{"ab", "abcdef", "toolon"}));
  EXPECT_EQ(ovReadStringProperty(f, "names", 2, size, v), kOvDatasetFailure);
  EXPECT_GE(ovReadStringPropertyAlloc(f, "names", count, size, v), 0);
  EXPECT_EQ(v.size(), 3u);
  auto s = olva_test::storage_of(f, "names");
  EXPECT_EQ(s.layout, H5D_CHUNKED);
  // The writer takes no compression argument, yet string properties are chunked and deflated at
  // level 9, even with three values.
  EXPECT_EQ(s.deflate, 9);
  EXPECT_LT(ovWriteStringProperty(f, "empty", {}, 4), 0);  // no chunk of 0 elements
  float x = 1;
  ovWriteFloatProperty(f, "num", 1, &x, -1);
  EXPECT_EQ(ovGetStringPropertySize(f, "num", count, size), kOvWrongClass);
  EXPECT_EQ(ovReadStringProperty(f, "num", 1, 8, v), kOvWrongClass);
  ovCloseFile(f);
}

TEST_F(OlvaTest, AttributesByTypeAndShape) {
  hid_t f = new_file();
  hid_t g;
  ovCreateGenericGroup(f, "G", g);
  // Scalar and one-element string attributes both read with n = 1.
  hid_t type = H5Tcopy(H5T_C_S1);
  // Four bytes per element: "abc" and its terminator fill one.
  H5Tset_size(type, 4);
  hid_t scalar = H5Screate(H5S_SCALAR);
  hid_t a = H5Acreate2(g, "scalar", type, scalar, H5P_DEFAULT, H5P_DEFAULT);
  H5Awrite(a, type, "abc");
  H5Aclose(a);
  hsize_t two = 2;
  hid_t s2 = H5Screate_simple(1, &two, nullptr);
  a = H5Acreate2(g, "pair", type, s2, H5P_DEFAULT, H5P_DEFAULT);
  // Eight bytes for two elements. "abcd" fills the first with no terminator, and "xyz" with the
  // literal's own terminator fills the second, so the reader must split by element size and not by
  // terminators.
  H5Awrite(a, type, "abcdxyz");
  H5Aclose(a);
  H5Sclose(s2);
  H5Sclose(scalar);
  H5Tclose(type);

  std::vector<std::string> t;
  EXPECT_GE(ovpReadStringAttribute(g, "scalar", 1, t), 0);
  EXPECT_EQ(t[0], "abc");
  // The caller's count must equal the number of elements; asking for one of two is an error.
  EXPECT_EQ(ovpReadStringAttribute(g, "pair", 1, t), kOvWrongCount);
  EXPECT_GE(ovpReadStringAttribute(g, "pair", 2, t), 0);
  EXPECT_EQ(t[1], "xyz");
  // This attribute was written by ovCreateGenericGroup; it records the group's kind.
  EXPECT_GE(ovpReadStringAttribute(g, "Grouptype", 1, t), 0);
  EXPECT_EQ(t[0], "Generic");
  int iv = 0;
  EXPECT_EQ(ovpReadIntAttribute(g, "Grouptype", 1, &iv), kOvWrongClass);

  // Integers are overwritten in place; floats and doubles are create-only.
  int one = 1, nine = 9;
  EXPECT_GE(ovpWriteIntAttribute(g, "n", 1, &one), 0);
  EXPECT_GE(ovpWriteIntAttribute(g, "n", 1, &nine), 0);
  ovpReadIntAttribute(g, "n", 1, &iv);
  EXPECT_EQ(iv, 9);
  EXPECT_EQ(ovpReadIntAttribute(g, "n", 2, &iv), kOvWrongCount);
  // An existing attribute keeps its stored shape: a rewrite with another count is refused
  // instead of reading past the caller's values, and the stored values stay.
  const int three[3] = {4, 5, 6};
  ASSERT_GE(ovpWriteIntAttribute(g, "trio", 3, three), 0);
  EXPECT_EQ(ovpWriteIntAttribute(g, "trio", 1, &one), kOvWrongCount);
  int trio[3] = {};
  EXPECT_GE(ovpReadIntAttribute(g, "trio", 3, trio), 0);
  EXPECT_EQ(std::vector<int>(trio, trio + 3), std::vector<int>(three, three + 3));
  float fv = 1.5f;
  EXPECT_GE(ovpWriteFloatAttribute(g, "x", 1, &fv), 0);
  EXPECT_LT(ovpWriteFloatAttribute(g, "x", 1, &fv), 0);
  float back = 0;
  EXPECT_GE(ovpReadFloatAttribute(g, "x", 1, &back), 0);
  EXPECT_EQ(back, 1.5f);
  EXPECT_EQ(ovpReadFloatAttribute(g, "absent", 1, &back), -1);
  double dv = 2451545.0, db = 0;
  EXPECT_GE(ovpWriteDoubleAttribute(g, "d", 1, &dv), 0);
  EXPECT_LT(ovpWriteDoubleAttribute(g, "d", 1, &dv), 0);
  EXPECT_GE(ovpReadDoubleAttribute(g, "d", 1, &db), 0);
  EXPECT_EQ(db, dv);
  EXPECT_GE(ovpReadDoubleAttribute(g, "x", 1, &db), 0);  // any float width reads as double
  EXPECT_EQ(db, 1.5);
  // String attributes are create-only too, so the kind of an existing group can't be changed by
  // this call.
  EXPECT_LT(ovpWriteStringAttribute(g, "Grouptype", "MESH"), 0);
  ovCloseGroup(g);
  ovCloseFile(f);
}

TEST_F(OlvaTest, StringDatasetsAndCreationRecords) {
  hid_t f = new_file();
  ASSERT_GE(ovpWriteStringDset(f, "label", "Olva"), 0);
  std::string t;
  EXPECT_GE(ovpReadStringDset(f, "label", t), 0);
  EXPECT_EQ(t, "Olva");

  DSET_CREATE_PROPS p;
  // Arguments are rank, chunked or not, and compression. The dimensions start as kOvAllBits, which
  // marks them as not set yet.
  ovpInitDsetProps(p, 2, false, 0);
  EXPECT_EQ(p.dims[0], kOvAllBits);
  // Index 2 is past the end for rank 2. The call is refused and the last valid dimension keeps its
  // marker.
  EXPECT_EQ(ovpSetDsetPropsDim(p, 2, 5, 5, 5), kOvWrongCount);
  EXPECT_EQ(p.dims[1], kOvAllBits);
  // Arguments after the index are size, maximum size and chunk length; the chunk length is 0 as
  // the layout isn't chunked. 2 by 3 matches the six values in v.
  ovpSetDsetPropsDim(p, 0, 2, 2, 0);
  ovpSetDsetPropsDim(p, 1, 3, 3, 0);
  float v[6] = {1, 2, 3, 4, 5, 6};
  // Level 0 still asks for the deflate filter, and HDF5 allows filters only on chunked datasets.
  // Only a negative level leaves it out, as in the next reset.
  EXPECT_LT(ovpWriteNewDsetFloat(f, "deflated", p, v), 0);  // deflate without chunks
  ovpResetDsetProps(p, 2, false, -1);
  EXPECT_EQ(p.dims[1], 3u);  // same rank: dimensions kept
  EXPECT_GE(ovpWriteNewDsetFloat(f, "plain", p, v), 0);
  EXPECT_EQ(olva_test::storage_of(f, "plain").layout, H5D_CONTIGUOUS);

  // Chunked with fill value, shuffle and deflate.
  ovpResetDsetProps(p, 1, true, 4);
  EXPECT_EQ(p.chunkdims.size(), 1u);
  // HDF5 requires chunks for an unlimited maximum. Three values with a chunk length of 2 take two
  // chunks.
  ovpSetDsetPropsDim(p, 0, 3, H5S_UNLIMITED, 2);
  ovpSetDsetPropsShuffle(p, true);
  double fill = -5.0;
  ovpSetDsetPropsFill(p, H5T_NATIVE_DOUBLE, &fill);
  double dv[3] = {1, 2, 3};
  EXPECT_GE(ovpWriteNewDsetDouble(f, "chunked", p, dv), 0);
  hid_t d = H5Dopen2(f, "chunked", H5P_DEFAULT);
  hid_t cp = H5Dget_create_plist(d);
  // The order matters as well as the count: shuffle must come before deflate, since regrouping the
  // bytes helps only if it happens before they are compressed.
  ASSERT_EQ(H5Pget_nfilters(cp), 2);
  unsigned flags, cd[2];
  size_t ncd = 2;
  EXPECT_EQ(H5Pget_filter2(cp, 0, &flags, &ncd, cd, 0, nullptr, nullptr), H5Z_FILTER_SHUFFLE);
  // H5Pget_filter2 uses ncd both ways, room in and count out, so it is set again before the second
  // call.
  ncd = 2;
  EXPECT_EQ(H5Pget_filter2(cp, 1, &flags, &ncd, cd, 0, nullptr, nullptr), H5Z_FILTER_DEFLATE);
  double fv = 0;
  H5Pget_fill_value(cp, H5T_NATIVE_DOUBLE, &fv);
  EXPECT_EQ(fv, -5.0);
  H5Pclose(cp);
  H5Dclose(d);

  // Write suppression: created, nothing written, 0 returned; the int writers still write.
  ovpResetDsetProps(p, 1, false, -1);
  ovpSetDsetPropsDim(p, 0, 3, 3, 0);
  // The switch is library state, not part of p, so it stays in force for later writes until it is
  // set back to 0.
  ovpSetWriteSuppress(1);
  EXPECT_EQ(ovpWriteNewDsetDouble(f, "suppressed", p, dv), 0);
  int iv[3] = {4, 5, 6}, ib[3] = {0, 0, 0};
  EXPECT_GE(ovpWriteNewDsetInt(f, "ints", H5T_NATIVE_INT, p, iv), 0);
  ovpSetWriteSuppress(0);
  // The getter gives true after 0 was set, so a true result must not be read as "writes are
  // suppressed".
  EXPECT_TRUE(ovpGetWriteSuppressFlag());
  EXPECT_GE(ovpWriteNewDsetDouble(f, "written", p, dv), 0);
  // The nines show that the read really fills the buffer: a dataset created but not written gives
  // HDF5's default fill value, 0.
  double back[3] = {9, 9, 9};
  ovReadDoubleProperty(f, "suppressed", 3, back);
  EXPECT_EQ(back[2], 0.0);
  ovReadDoubleProperty(f, "written", 3, back);
  EXPECT_EQ(back[2], 3.0);
  ovReadIntProperty(f, "ints", 3, ib);
  EXPECT_EQ(ib[2], 6);
  ovpFreeDsetProps(p);
  ovCloseFile(f);
}

TEST_F(OlvaTest, DeleteGroupMembersAndStridedCopies) {
  hid_t f = new_file();
  hid_t g;
  ovCreateGenericGroup(f, "G", g);
  hid_t s;
  ovCreateGenericGroup(g, "a", s), ovCloseGroup(s);
  // The path also creates the group "b" in between, so the deletion has to cope with a member that
  // has a child of its own.
  ovCreateGenericGroup(g, "b/c", s), ovCloseGroup(s);
  float x = 1;
  ovWriteFloatProperty(g, "z", 1, &x, -1);
  EXPECT_EQ(ovpDeleteGroupMembers(g), 1);
  H5G_info_t info;
  H5Gget_info(g, &info);
  EXPECT_EQ(info.nlinks, 0u);
  EXPECT_TRUE(ovpIsGroupType(g, kOvKindGeneric));  // the group itself stays
  ovCloseGroup(g);
  ovCloseFile(f);

  // Each value equals its index, so the results below show directly which positions were copied.
  double src[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Two blocks of three values from index 2, with no gap: indices 2 to 7.
  EXPECT_EQ(ovpGatherDoubles(src, 2, 0, 3, 2), (std::vector<double>{2, 3, 4, 5, 6, 7}));
  // The gap is given in bytes. Starting at index 1, take two values, skip two doubles, take two
  // more: 1, 2, then 5, 6.
  EXPECT_EQ(ovpGatherDoubles(src, 2, 2 * sizeof(double), 2, 1), (std::vector<double>{1, 2, 5, 6}));
  float fs[4] = {0, 1, 2, 3};
  EXPECT_EQ(ovpGatherFloats(fs, 2, sizeof(float), 1, 0), (std::vector<float>{0, 2}));
  double dst[8] = {};
  double blocks[4] = {1, 2, 3, 4};
  // The reverse copy counts its gap in values, not bytes. Blocks 1, 2 and 3, 4 land at indices 1
  // and 4, and the places between and around them are left alone.
  ovpScatterDoubles(blocks, dst, 2, 1, 2, 1);
  EXPECT_EQ(std::vector<double>(dst, dst + 7), (std::vector<double>{0, 1, 2, 0, 3, 4, 0}));
  float fd[4] = {};
  ovpScatterFloats(fs, fd, 2, 0, 2, 0);
  // Without gap or offset the four values lie end to end, so the last one lands at index 3.
  EXPECT_EQ(fd[3], 3.0f);
}

}  // namespace tav
