// Mesh groups: counts guard the arrays, single and per-element types, node locations by column,
// the storage rule and the kind check of the readers.
#include "olva_test_util.h"

namespace tav {
using olva_test::OlvaTest;

namespace {
// Raw read of "Nodes/NodeLocs" as n rows of 3.
std::vector<double> node_locs(hid_t mesh, int n) {
  // H5S_ALL reads the whole dataset whatever n is, so n must be the number of nodes stored or the
  // buffer will not fit. The -1.0 fill makes values that were not read stand out.
  std::vector<double> v(static_cast<size_t>(n) * 3, -1.0);
  hid_t d = H5Dopen2(mesh, "Nodes/NodeLocs", H5P_DEFAULT);
  H5Dread(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
  H5Dclose(d);
  return v;
}
}  // namespace

// The element count is written first and every array of types is measured against it; the readers
// then have to tell two stored types from a single one.
TEST_F(OlvaTest, MeshTypesAreCheckedAgainstTheElementCount) {
  hid_t f = new_file();
  hid_t m;
  ASSERT_GE(ovCreateMeshGroup(f, "Mesh", m), 0);
  ASSERT_GE(ovWriteMeshNumElems(m, 2), 0);
  int three[3] = {1, 2, 3};
  EXPECT_EQ(ovWriteMeshTypes(m, 3, three, -1), kOvMeshNumElems);
  // The refused write must not create the dataset, since types can be written only once and the
  // correct write follows.
  EXPECT_FALSE(ovpDatasetExists(m, "Elements/Types"));
  int two[2] = {7, 9};
  ASSERT_GE(ovWriteMeshTypes(m, 2, two, -1), 0);
  int back[2] = {0, 0};
  EXPECT_GE(ovReadMeshTypes(m, 2, back), 0);
  EXPECT_EQ(back[0], 7);
  EXPECT_EQ(back[1], 9);
  bool single = true;
  EXPECT_GE(ovReadMeshTypesAreSingle(m, single), 0);
  EXPECT_FALSE(single);
  int one = 0;
  // Two values are stored, so there is no single type to return, and the reader fails instead of
  // giving the first.
  EXPECT_EQ(ovReadMeshTypesSingle(m, one), kOvMeshDataset);
  int four[4];
  EXPECT_EQ(ovReadMeshTypes(m, 4, four), kOvMeshDataset);  // neither one value nor four
  EXPECT_LT(ovWriteMeshTypes(m, 2, two, -1), 0);            // written once
  // The count itself may be rewritten.
  ASSERT_GE(ovWriteMeshNumElems(m, 5), 0);
  int count = 0;
  EXPECT_GE(ovReadMeshNumElems(m, count), 0);
  EXPECT_EQ(count, 5);
  ovCloseGroup(m);
  ovCloseFile(f);
}

TEST_F(OlvaTest, MeshSingleTypeServesEveryElement) {
  hid_t f = new_file();
  hid_t m;
  ovCreateMeshGroup(f, "Mesh", m);
  // A single type is independent of the number of elements, so it can be written before "NumElems"
  // exists.
  ASSERT_GE(ovWriteMeshTypesSingle(m, 5), 0);
  ASSERT_GE(ovWriteMeshNumElems(m, 4), 0);
  bool single = false;
  EXPECT_GE(ovReadMeshTypesAreSingle(m, single), 0);
  EXPECT_TRUE(single);
  int type = 0;
  EXPECT_GE(ovReadMeshTypesSingle(m, type), 0);
  EXPECT_EQ(type, 5);
  int types[4] = {0, 0, 0, 0};
  // One value is stored and the reader repeats it for each of the 4 elements asked for. Starting
  // from zeros shows that all four were filled.
  EXPECT_GE(ovReadMeshTypes(m, 4, types), 0);
  for (int t : types) EXPECT_EQ(t, 5);
  EXPECT_EQ(olva_test::storage_of(m, "Elements/Types").layout, H5D_CONTIGUOUS);
  ovCloseGroup(m);
  ovCloseFile(f);
}

// X creates "NodeLocs" and the Y and Z writes fill further columns of it, so X has to come first.
// Each column must have as many values as the mesh has nodes.
TEST_F(OlvaTest, MeshNodeLocationsAreWrittenByColumn) {
  hid_t f = new_file();
  hid_t m;
  ovCreateMeshGroup(f, "Mesh", m);
  ASSERT_GE(ovWriteMeshNumNodes(m, 2), 0);
  double x[2] = {1, 2}, y[2] = {3, 4}, z[2] = {5, 6};
  EXPECT_LT(ovWriteMeshNodeLocsY(m, 2, y), 0);  // no "NodeLocs" before X
  EXPECT_EQ(ovWriteMeshNodeLocsX(m, 3, x, -1), kOvMeshNumNodes);
  ASSERT_GE(ovWriteMeshNodeLocsX(m, 2, x, -1), 0);
  EXPECT_EQ(ovWriteMeshNodeLocsZ(m, 1, z), kOvMeshNumNodes);
  ASSERT_GE(ovWriteMeshNodeLocsY(m, 2, y), 0);
  ASSERT_GE(ovWriteMeshNodeLocsZ(m, 2, z), 0);
  // The rows are nodes and the columns x, y, z: node 0 is 1, 3, 5 and node 1 is 2, 4, 6, although
  // the values were passed one axis at a time.
  EXPECT_EQ(node_locs(m, 2), (std::vector<double>{1, 3, 5, 2, 4, 6}));
  double back[2] = {0, 0};
  EXPECT_GE(ovReadMeshNodeLocsY(m, 2, back), 0);
  EXPECT_EQ(back[0], 3);
  EXPECT_EQ(back[1], 4);
  EXPECT_GE(ovReadMeshNodeLocsZ(m, 2, back), 0);
  EXPECT_EQ(back[1], 6);
  double three[3];
  // Two nodes are stored, so a request for three is refused rather than partly filled.
  EXPECT_EQ(ovReadMeshNodeLocsX(m, 3, three), kOvMeshDataset);
  EXPECT_LT(ovWriteMeshNodeLocsX(m, 2, x, -1), 0);  // created once
  int n = 0;
  EXPECT_GE(ovReadMeshNumNodes(m, n), 0);
  EXPECT_EQ(n, 2);
  ovCloseGroup(m);
  ovCloseFile(f);
}

// The 40 numbers are 10 elements of 4 nodes. The writer checks the rows against the element count,
// and the reader checks both rows and width against the dataset.
TEST_F(OlvaTest, MeshNodeNumbersNeedTheirExactShape) {
  hid_t f = new_file();
  hid_t m;
  ovCreateMeshGroup(f, "Mesh", m);
  ovWriteMeshNumElems(m, 10);
  std::vector<int> ids(40);
  for (int i = 0; i < 40; ++i) ids[i] = i + 1;
  EXPECT_EQ(ovWriteMeshNodeids(m, 9, 4, ids.data(), -1), kOvMeshNumElems);
  ASSERT_GE(ovWriteMeshNodeids(m, 10, 4, ids.data(), -1), 0);
  int k = 0;
  EXPECT_GE(ovReadMeshNodeidsWidth(m, k), 0);
  EXPECT_EQ(k, 4);
  std::vector<int> back(40, 0);
  // Width 3 and 11 rows are each wrong in one dimension only, so the two are checked separately.
  EXPECT_EQ(ovReadMeshNodeids(m, 10, 3, back.data()), kOvMeshDataset);
  EXPECT_EQ(ovReadMeshNodeids(m, 11, 4, back.data()), kOvMeshDataset);
  ASSERT_GE(ovReadMeshNodeids(m, 10, 4, back.data()), 0);
  EXPECT_EQ(back, ids);  // element by element, k numbers each
  EXPECT_GE(ovReadMeshNodeids(m, 0, 4, back.data()), 0);  // nothing asked, nothing read

  // A mesh without elements stores no node numbers, and that is no failure.
  hid_t e;
  ovCreateMeshGroup(f, "Empty", e);
  ovWriteMeshNumElems(e, 0);
  EXPECT_GE(ovWriteMeshNodeids(e, 0, 3, ids.data(), -1), 0);
  EXPECT_FALSE(ovpDatasetExists(e, "Elements/Nodeids"));
  // The width is known only from the stored dataset, so the 3 passed to the write above cannot be
  // read back.
  EXPECT_EQ(ovReadMeshNodeidsWidth(e, k), kOvMeshDataset);
  ovCloseGroup(e);
  ovCloseGroup(m);
  ovCloseFile(f);
}

// The chunk lengths in the table agree with a hundredth of the element count, held between 10 and
// 1000: 5000 gives 50, 20 gives 10 instead of 0, and 120000 gives 1000 instead of 1200. A level of
// -1 asks for no compression and gives contiguous storage.
TEST_F(OlvaTest, MeshStorageFollowsItsOwnChunkRule) {
  hid_t f = new_file();
  struct Case {
    int m, c;
    H5D_layout_t layout;
    // For contiguous storage the helper is expected to report chunk 0 and deflate -1, which keeps
    // "no filter" apart from a filter of level 0.
    hsize_t chunk;
    int deflate;
  } cases[] = {
      {49, 1, H5D_CONTIGUOUS, 0, -1},  // small arrays asked to compress are stored plainly
      {5000, 1, H5D_CHUNKED, 50, 1},
      {20, 0, H5D_CHUNKED, 10, 0},     // level 0 still chunks, with a deflate filter of level 0
      {120000, 3, H5D_CHUNKED, 1000, 3},
      {30, -1, H5D_CONTIGUOUS, 0, -1},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m);
    hid_t m;
    ovCreateMeshGroup(f, "M" + std::to_string(k++), m);
    ovWriteMeshNumElems(m, c.m);
    std::vector<int> types(static_cast<size_t>(c.m), 3);
    ASSERT_GE(ovWriteMeshTypes(m, c.m, types.data(), c.c), 0);
    auto s = olva_test::storage_of(m, "Elements/Types");
    EXPECT_EQ(s.layout, c.layout);
    EXPECT_EQ(s.chunk0, c.chunk);
    EXPECT_EQ(s.deflate, c.deflate);
    std::vector<int> ids(static_cast<size_t>(c.m) * 3, 1);
    ASSERT_GE(ovWriteMeshNodeids(m, c.m, 3, ids.data(), c.c), 0);
    // The chunk counts rows, not single numbers: 5000 elements with 3 nodes each hold 15000 values
    // but still get 50 rows per chunk.
    EXPECT_EQ(olva_test::storage_of(m, "Elements/Nodeids").chunk0, c.chunk);
    ovCloseGroup(m);
  }
  ovCloseFile(f);
}

TEST_F(OlvaTest, MeshReadersRefuseOtherKindsOfGroup) {
  hid_t f = new_file();
  hid_t g;
  ovCreateGridGroup(f, "Grid", g);
  // Give the grid group the members a mesh reader would look for.
  hid_t sub;
  // With "Elements" and "Nodes" in place, a reader cannot stop merely because a subgroup is
  // missing; the refusal has to come from the group's kind.
  ovCreateGenericGroup(g, "Elements", sub);
  ovCloseGroup(sub);
  ovCreateGenericGroup(g, "Nodes", sub);
  ovCloseGroup(sub);
  int i = 0;
  bool b = false;
  // Room for one value is enough, as every call asks for one at most and is refused before it has
  // data to return.
  double d[1];
  int ids[1];
  EXPECT_EQ(ovReadMeshNumElems(g, i), kOvNotMesh);
  EXPECT_EQ(ovReadMeshTypesAreSingle(g, b), kOvNotMesh);
  EXPECT_EQ(ovReadMeshTypesSingle(g, i), kOvNotMesh);
  EXPECT_EQ(ovReadMeshTypes(g, 1, ids), kOvNotMesh);
  EXPECT_EQ(ovReadMeshNodeidsWidth(g, i), kOvNotMesh);
  EXPECT_EQ(ovReadMeshNodeids(g, 1, 1, ids), kOvNotMesh);
  EXPECT_EQ(ovReadMeshNumNodes(g, i), kOvNotMesh);
  EXPECT_EQ(ovReadMeshNodeLocsX(g, 1, d), kOvNotMesh);
  EXPECT_EQ(ovReadMeshNodeLocsY(g, 1, d), kOvNotMesh);
  EXPECT_EQ(ovReadMeshNodeLocsZ(g, 1, d), kOvNotMesh);
  ovCloseGroup(g);
  ovCloseFile(f);
}

}  // namespace tav
