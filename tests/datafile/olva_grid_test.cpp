// Grid groups: range checks of the settings, rewrite rules, the K axis of three-dimensional
// grids, the extrusion counts, exact coordinate reads and the property groups.
#include "olva_test_util.h"

namespace tav {
using olva_test::OlvaTest;

// Each row tries a refused value first and then a permitted one on the same group, which shows
// that a refusal does not block a later write. The rows place the limits at 0 to 3 for "Gridtype"
// and at 2 to 3 for "Numdimensions".
TEST_F(OlvaTest, GridSettingsOutsideTheirRangeAreRefused) {
  hid_t f = new_file();
  hid_t g;
  ASSERT_GE(ovCreateGridGroup(f, "Grid", g), 0);
  using Write = int (*)(hid_t, int);
  // The order of the rows matters: all share one group, and the reads after the loop expect what
  // the last row of each name left behind, 0 for "Gridtype" and 1 for "Orientation".
  struct Case {
    Write write;
    const char* name;
    int bad, good, code;
  } cases[] = {{ovWriteGridtype, "Gridtype", 4, 3, kOvGridSetting},
               {ovWriteGridtype, "Gridtype", -1, 0, kOvGridSetting},
               {ovWriteGridExtrudetype, "Extrudetype", 4, 2, kOvGridSetting},
               {ovWriteGridOrientation, "Orientation", 2, 1, kOvGridSetting},
               {ovWriteGridNumdimensions, "Numdimensions", 1, 3, kOvGridDimensions},
               {ovWriteGridNumdimensions, "Numdimensions", 4, 2, kOvGridDimensions}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.write(g, c.bad), c.code);
    ASSERT_GE(c.write(g, c.good), 0);
    // -9 is not among the values written, so an attribute read that fails cannot pass as the good
    // value.
    int v = -9;
    ovpReadIntAttribute(g, c.name, 1, &v);
    EXPECT_EQ(v, c.good);
  }
  int v = 0;
  EXPECT_GE(ovReadGridtype(g, v), 0);
  EXPECT_EQ(v, 0);
  EXPECT_GE(ovReadGridOrientation(g, v), 0);
  EXPECT_EQ(v, 1);
  ovCloseGroup(g);
  ovCloseFile(f);
}

// Integer settings may be replaced, as the second "NumI" shows, while a double keeps its first
// value and a second write fails.
TEST_F(OlvaTest, GridIntegersRewriteAndDoublesWriteOnce) {
  hid_t f = new_file();
  hid_t g;
  ovCreateGridGroup(f, "Grid", g);
  ASSERT_GE(ovWriteGridNumI(g, 3), 0);
  ASSERT_GE(ovWriteGridNumI(g, 8), 0);
  int n = 0;
  EXPECT_GE(ovReadGridNumI(g, n), 0);
  EXPECT_EQ(n, 8);
  ASSERT_GE(ovWriteGridBearing(g, 30.0), 0);
  // The refused 40.0 must also leave the stored 30.0 alone, which the read below confirms.
  EXPECT_LT(ovWriteGridBearing(g, 40.0), 0);
  double d = 0;
  EXPECT_GE(ovReadGridBearing(g, d), 0);
  EXPECT_EQ(d, 30.0);

  bool has = true;
  // The return value 1 says that the question could be answered; the answer itself is in has.
  EXPECT_EQ(ovHasGridDip(g, has), 1);
  EXPECT_FALSE(has);
  ASSERT_GE(ovWriteGridDip(g, -2.5), 0);
  ovHasGridDip(g, has);
  EXPECT_TRUE(has);
  EXPECT_GE(ovReadGridDip(g, d), 0);
  EXPECT_EQ(d, -2.5);

  // The 7s mark the outputs, so a failed read that wrote to x would show.
  double x = 7, y = 7, z = 7;
  EXPECT_LT(ovReadGridOrigin(g, x, y, z), 0);
  EXPECT_EQ(x, 7.0);  // untouched on failure
  ovHasGridOrigin(g, has);
  EXPECT_FALSE(has);
  ASSERT_GE(ovWriteGridOrigin(g, 1.5, 2.5, -3.0), 0);
  EXPECT_GE(ovReadGridOrigin(g, x, y, z), 0);
  EXPECT_EQ(x, 1.5);
  EXPECT_EQ(y, 2.5);
  EXPECT_EQ(z, -3.0);
  EXPECT_LT(ovWriteGridOrigin(g, 0, 0, 0), 0);

  using Has = int (*)(hid_t, bool&);
  // The three settings are asked through one function pointer type, before and after they are
  // written, so each must change from absent to present.
  for (Has h : {ovHasGridRoll, ovHasGridCompOrigin, ovHasGridDirection}) {
    h(g, has);
    EXPECT_FALSE(has);
  }
  ovWriteGridRoll(g, 1.0);
  ovWriteGridCompOrigin(g, 2);
  ovWriteGridDirection(g, 3);
  for (Has h : {ovHasGridRoll, ovHasGridCompOrigin, ovHasGridDirection}) {
    h(g, has);
    EXPECT_TRUE(has);
  }
  int i = 0;
  EXPECT_GE(ovReadGridDirection(g, i), 0);
  EXPECT_EQ(i, 3);
  EXPECT_GE(ovReadGridCompOrigin(g, i), 0);
  EXPECT_EQ(i, 2);
  EXPECT_GE(ovReadGridRoll(g, d), 0);
  EXPECT_EQ(d, 1.0);
  ovCloseGroup(g);
  ovCloseFile(f);
}

TEST_F(OlvaTest, GridCoordinatesAreReadWithTheirExactCount) {
  hid_t f = new_file();
  hid_t g;
  ovCreateGridGroup(f, "Grid", g);
  double ci[3] = {0, 10, 25}, cj[2] = {0, 5}, ck[2] = {-1, -2};
  ASSERT_GE(ovWriteGridCoordsI(g, 3, ci), 0);
  ASSERT_GE(ovWriteGridCoordsJ(g, 2, cj), 0);
  EXPECT_LT(ovWriteGridCoordsI(g, 3, ci), 0);
  EXPECT_EQ(olva_test::storage_of(g, "CoordsI").layout, H5D_CONTIGUOUS);
  // Four slots leave room for the largest count asked for below, though only three coordinates are
  // stored.
  double back[4] = {0, 0, 0, 0};
  // Both a larger and a smaller count are refused: with 3 values stored, neither 4 nor 2 gives a
  // partial read.
  EXPECT_EQ(ovReadGridCoordsI(g, 4, back), kOvDatasetFailure);
  EXPECT_EQ(ovReadGridCoordsI(g, 2, back), kOvDatasetFailure);
  ASSERT_GE(ovReadGridCoordsI(g, 3, back), 0);
  EXPECT_EQ(back[2], 25.0);
  ASSERT_GE(ovReadGridCoordsJ(g, 2, back), 0);
  EXPECT_EQ(back[1], 5.0);

  // K coordinates belong to three-dimensional grids only.
  EXPECT_LT(ovWriteGridCoordsK(g, 2, ck), 0);  // "Numdimensions" not yet written
  // "Numdimensions" is rewritten from 2 to 3 on the same group, so the K write is first refused
  // for the dimension and then accepted with the same arguments.
  ovWriteGridNumdimensions(g, 2);
  EXPECT_EQ(ovWriteGridCoordsK(g, 2, ck), kOvGridDimensions);
  ovWriteGridNumdimensions(g, 3);
  ASSERT_GE(ovWriteGridCoordsK(g, 2, ck), 0);
  ASSERT_GE(ovReadGridCoordsK(g, 2, back), 0);
  EXPECT_EQ(back[1], -2.0);
  ovCloseGroup(g);
  ovCloseFile(f);
}

// Each case gets a group of its own with 3 by 2 cells and 4 layers. The count is tried one short
// and one over before the exact number is written and read back.
TEST_F(OlvaTest, GridExtrusionValuesMatchTheExtrusionType) {
  hid_t f = new_file();
  struct Case {
    int type, needed, code;  // code for needed - 1 values (or for any count)
  } cases[] = {{2, 48, kOvGridExtrudeCount},  // (3 + 1) x (2 + 1) x 4 layers
               {3, 24, kOvGridExtrudeCount},  // 3 x 2 x 4
               {0, 4, kOvGridExtrudeCount},   // one per layer
               {1, 0, kOvGridExtrusion}};
  // 48 is the largest count that is accepted. The one-over try for type 2 announces 49, more than
  // the vector holds, so the count has to be refused before any value is read.
  std::vector<double> vals(48);
  for (int i = 0; i < 48; ++i) vals[i] = 0.5 * i;
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    hid_t g;
    ovCreateGridGroup(f, "G" + std::to_string(k++), g);
    // The type and the cell counts must be in the group before the layers are written, because the
    // number of values needed is worked out from them.
    ovWriteGridExtrudetype(g, c.type);
    ovWriteGridNumI(g, 3);
    ovWriteGridNumJ(g, 2);
    if (c.type == 1) {
      // Type 1 takes no extrusion values, so even one value per layer, which type 0 accepts, is
      // refused with a code of its own.
      EXPECT_EQ(ovWriteGridExtrudeLayers(g, 4, 4, vals.data()), kOvGridExtrusion);
    } else {
      EXPECT_EQ(ovWriteGridExtrudeLayers(g, 4, c.needed - 1, vals.data()), c.code);
      EXPECT_EQ(ovWriteGridExtrudeLayers(g, 4, c.needed + 1, vals.data()), c.code);
      // Neither refused write may leave a dataset behind; the exact write that follows has to
      // create it.
      EXPECT_FALSE(ovpDatasetExists(g, "Extrudevals"));
      ASSERT_GE(ovWriteGridExtrudeLayers(g, 4, c.needed, vals.data()), 0);
      int layers = 0;
      EXPECT_GE(ovReadGridExtrudelayers(g, layers), 0);
      EXPECT_EQ(layers, 4);
      std::vector<double> back(static_cast<size_t>(c.needed));
      ASSERT_GE(ovReadGridExtrudevals(g, c.needed, back.data()), 0);
      // The last value shows that the full length was stored: for type 3 it is vals[23], which is
      // 11.5.
      EXPECT_EQ(back.back(), vals[c.needed - 1]);
    }
    ovCloseGroup(g);
  }
  // Without the cell counts that type 2 needs, their read failure is the answer.
  hid_t g;
  ovCreateGridGroup(f, "NoCounts", g);
  ovWriteGridExtrudetype(g, 2);
  // One value for one layer would suit type 0, so the failure here comes from the missing cell
  // counts and not from the number of values.
  EXPECT_LT(ovWriteGridExtrudeLayers(g, 1, 1, vals.data()), 0);
  EXPECT_FALSE(ovpDatasetExists(g, "Extrudevals"));
  ovCloseGroup(g);
  ovCloseFile(f);
}

// The property groups of meshes and grids: made on first use, found again by both forms.
TEST_F(OlvaTest, GeometryPropertyGroupsAreMadeOnFirstUse) {
  hid_t f = new_file();
  hid_t grid, mesh;
  ovCreateGridGroup(f, "Grid", grid);
  ovCreateMeshGroup(f, "Mesh", mesh);
  using Open = hid_t (*)(hid_t, hid_t&);
  // The Open and Get forms take turns at being first, so across the rows each form is seen both
  // creating a group and finding one that exists.
  struct Case {
    hid_t geometry;
    Open first, second;
    const char* path;
  } cases[] = {{grid, ovOpenGridPropertyGroup, ovGetGridPropertyGroup, "Grid/PROPERTIES"},
               {grid, ovGetGridCellPropertyGroup, ovOpenGridCellPropertyGroup, "Grid/GridCellProps"},
               {grid, ovOpenGridNodePropertyGroup, ovGetGridNodePropertyGroup, "Grid/GridNodeProps"},
               {mesh, ovGetMeshPropertyGroup, ovOpenMeshPropertyGroup, "Mesh/PROPERTIES"},
               {mesh, ovOpenMeshNodePropertyGroup, ovGetMeshNodePropertyGroup, "Mesh/Nodes/PROPERTIES"},
               {mesh, ovGetMeshElemPropertyGroup, ovOpenMeshElemPropertyGroup, "Mesh/Elements/PROPERTIES"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    hid_t p = -1;
    // The function hands the identifier back twice, as its result and through p, and both must
    // agree.
    ASSERT_EQ(c.first(c.geometry, p), p);
    ASSERT_GT(p, 0);
    EXPECT_TRUE(ovpIsGroupType(p, kOvKindProperties));
    float one = 1.0f;
    // This property serves as a marker: finding "v" through the second form proves that it reached
    // the same group and did not make a new one.
    ovWriteFloatProperty(p, "v", 1, &one, -1);
    ovCloseGroup(p);
    ASSERT_GT(c.second(c.geometry, p), 0);  // opens the same group
    EXPECT_TRUE(ovpDatasetExists(p, "v"));
    std::string where;
    ovpGetObjectPath(p, where);
    // The path has no leading "/". For nodes and elements of a mesh the property group lies inside
    // the "Nodes" or "Elements" subgroup, not directly under the mesh.
    EXPECT_EQ(where, c.path);
    ovCloseGroup(p);
  }
  EXPECT_EQ(olva_test::error_count(), 0);  // the first open is a quiet probe
  ovCloseGroup(grid);
  ovCloseGroup(mesh);
  ovCloseFile(f);
}

}  // namespace tav
