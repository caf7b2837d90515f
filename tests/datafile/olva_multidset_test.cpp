// Multi-dataset folders: opening by GUID, the modes that make a file or empty a folder, the
// "Datasets" folder of a geometry, and the searches for folders and dataset groups.
#include <fstream>

#include "olva_test_util.h"

namespace tav {
using olva_test::OlvaTest;

namespace {
constexpr const char* kGuid = "0f8fad5b-d9cb-469f-a165-70867728950e";

int member_count(hid_t g) {
  H5G_info_t info;
  H5Gget_info(g, &info);
  return static_cast<int>(info.nlinks);
}
}  // namespace

TEST_F(OlvaTest, MultiDatasetsFolderIsOpenedByItsGuid) {
  std::string name = path("m.h5");
  hid_t f = -1, g = -1;
  ASSERT_EQ(ovOpenMultiDatasetsFolder(name, "Run/Folder", "", kGuid, 0, f, g), 1);  // file made
  EXPECT_TRUE(ovpIsGroupType(g, kOvKindMultiDatasets));
  std::string guid;
  ASSERT_GE(ovReadMultiDatasetsGuid(g, guid), 0);
  EXPECT_EQ(guid, kGuid);
  hid_t s;
  ovCreateScalarDataset(g, "depth", "m", "hours", -1, s);
  ovCloseGroup(s);
  ovCloseGroup(g);
  ovCloseFile(f);

  // Same GUID: the folder and what it holds are kept.
  ASSERT_EQ(ovOpenMultiDatasetsFolder(name, "Run/Folder", "", kGuid, 0, f, g), 1);
  EXPECT_TRUE(ovpDatasetExists(g, "Guid"));
  EXPECT_EQ(member_count(g), 2);
  ovCloseGroup(g);
  ovCloseFile(f);

  // Another GUID: -1, and nothing is left open.
  hid_t f2 = -7, g2 = -7;
  EXPECT_EQ(ovOpenMultiDatasetsFolder(name, "Run/Folder", "", "other", 0, f2, g2), kOvFailure);
  EXPECT_EQ(f2, -7);
  EXPECT_EQ(H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_FILE), 0);

  // A folder path that is a group of another kind is refused the same way.
  hid_t fx;
  ovOpenFile(name, false, fx);
  hid_t other;
  ovCreateGenericGroup(fx, "Plain", other);
  ovCloseGroup(other);
  ovCloseFile(fx);
  EXPECT_EQ(ovOpenMultiDatasetsFolder(name, "Plain", "", kGuid, 0, f2, g2), kOvFailure);
  EXPECT_EQ(H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_FILE), 0);
}

TEST_F(OlvaTest, MultiDatasetsModeTwoEmptiesFolderOrSubfolder) {
  std::string name = path("m.h5");
  hid_t f, g;
  ASSERT_EQ(ovOpenMultiDatasetsFolder(name, "F", "Sub", kGuid, 1, f, g), 1);
  EXPECT_TRUE(ovpIsGroupType(g, kOvKindGeneric));
  hid_t s;
  ovCreateScalarDataset(g, "a", "m", "hours", -1, s);
  ovCloseGroup(s);
  ovCloseGroup(g);
  hid_t folder;
  ovOpenGroup(f, "F", folder);
  ovCreateScalarDataset(folder, "b", "m", "hours", -1, s);
  ovCloseGroup(s);
  ovCloseGroup(folder);
  ovCloseFile(f);

  // With the subfolder named, only the subfolder is emptied.
  ASSERT_EQ(ovOpenMultiDatasetsFolder(name, "F", "Sub", kGuid, 2, f, g), 1);
  EXPECT_EQ(member_count(g), 0);
  ovOpenGroup(f, "F", folder);
  EXPECT_EQ(member_count(folder), 3);  // "Guid", "Sub", "b"
  ovCloseGroup(folder);
  ovCloseGroup(g);
  ovCloseFile(f);

  // Without it the folder is emptied and keeps only its GUID.
  ASSERT_EQ(ovOpenMultiDatasetsFolder(name, "F", "", kGuid, 2, f, g), 1);
  EXPECT_EQ(member_count(g), 1);
  std::string guid;
  ASSERT_GE(ovReadMultiDatasetsGuid(g, guid), 0);
  EXPECT_EQ(guid, kGuid);
  ovCloseGroup(g);
  ovCloseFile(f);

  // Mode 1 replaces the file by one holding only the folder and subfolder.
  ASSERT_EQ(ovOpenMultiDatasetsFolder(name, "F", "Sub", kGuid, 1, f, g), 1);
  EXPECT_EQ(member_count(g), 0);
  ovOpenGroup(f, "F", folder);
  EXPECT_EQ(member_count(folder), 2);
  ovCloseGroup(folder);
  ovCloseGroup(g);
  ovCloseFile(f);
}

TEST_F(OlvaTest, MultiDatasetsLeavesAFileItCannotOpenAlone) {
  std::string name = path("notes.h5");
  {
    std::ofstream out(name);
    out << "not an HDF5 file\n";
  }
  hid_t f = -1, g = -1;
  EXPECT_EQ(ovOpenMultiDatasetsFolder(name, "F", "", kGuid, 0, f, g), kOvNotHdf5);
  std::ifstream in(name);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "not an HDF5 file");
}

TEST_F(OlvaTest, DatasetsFolderOfAGeometry) {
  hid_t f = new_file();
  hid_t grid, mesh, plain;
  ovCreateGridGroup(f, "Grid", grid);
  ovCreateMeshGroup(f, "Mesh", mesh);
  ovCreateGenericGroup(f, "Plain", plain);
  hid_t folder = -5;
  EXPECT_EQ(ovOpenDatasetsFolder(plain, folder), kOvFailure);

  // Without "PROPERTIES/Guid": a folder without a GUID; the second call finds it.
  ASSERT_GT(ovOpenDatasetsFolder(grid, folder), 0);
  EXPECT_TRUE(ovpIsGroupType(folder, kOvKindMultiDatasets));
  EXPECT_FALSE(ovpDatasetExists(folder, "Guid"));
  ovCloseGroup(folder);
  hid_t again;
  ASSERT_GT(ovOpenDatasetsFolder(grid, again), 0);
  std::string where;
  ovpGetObjectPath(again, where);
  EXPECT_EQ(where, "Grid/Datasets");
  ovCloseGroup(again);

  // With one: the folder repeats it.
  hid_t props;
  ovOpenMeshPropertyGroup(mesh, props);
  ovWriteStringProperty(props, "Guid", kGuid);
  ovCloseGroup(props);
  ASSERT_GT(ovOpenDatasetsFolder(mesh, folder), 0);
  std::string guid;
  ASSERT_GE(ovReadMultiDatasetsGuid(folder, guid), 0);
  EXPECT_EQ(guid, kGuid);

  // The dataset groups below it are found from the folder, not from the file.
  hid_t s, v;
  ovCreateScalarDataset(folder, "Run1/depth", "m", "hours", -1, s);
  ovCreateVectorDataset(folder, "Run1/current", "m/s", "hours", -1, v);
  ovCloseGroup(s);
  ovCloseGroup(v);
  int count = -1, slot = 0;
  ovCountScalarDatasets(f, count, slot);
  EXPECT_EQ(count, 0);
  ovCountMultiDatasetsFolders(f, count, slot);
  EXPECT_EQ(count, 0);  // the search does not enter MESH or GRID groups
  ovCountMultiDatasetsFolders(mesh, count, slot);
  EXPECT_EQ(count, 1);
  std::vector<std::string> paths;
  ovGetMultiDatasetsFolderPaths(mesh, count, slot, paths);
  EXPECT_EQ(paths, std::vector<std::string>{"Datasets"});
  ovCountScalarDatasets(folder, count, slot);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(slot, static_cast<int>(std::string("Mesh/Datasets/Run1/depth").size()) + 1);
  ovGetScalarDatasetPaths(folder, count, slot, paths);
  EXPECT_EQ(paths, std::vector<std::string>{"Run1/depth"});
  ovCountVectorDatasets(folder, count, slot);
  ASSERT_EQ(count, 1);
  ovGetVectorDatasetPaths(folder, count, slot, paths);
  EXPECT_EQ(paths, std::vector<std::string>{"Run1/current"});
  ovCloseGroup(folder);

  hid_t st;
  ovCreateStationGroup(f, "Stations/A", st);
  ovCloseGroup(st);
  ovCountStationGroups(f, count, slot);
  ASSERT_EQ(count, 1);
  ovGetStationGroupPaths(f, count, slot, paths);
  EXPECT_EQ(paths, std::vector<std::string>{"Stations/A"});

  ovCloseGroup(grid);
  ovCloseGroup(mesh);
  ovCloseGroup(plain);
  ovCloseFile(f);
}

TEST_F(OlvaTest, DatasetGroupsAreFoundByTheirName) {
  hid_t f = new_file();
  hid_t g, s;
  ovCreateGenericGroup(f, "G", g);
  ovCreateScalarDataset(g, "DATASET SCALAR", "m", "hours", -1, s);
  ovCloseGroup(s);
  hid_t found = ovGetScalarDatasetGroup(g);
  ASSERT_GT(found, 0);
  EXPECT_TRUE(ovpIsGroupType(found, kOvKindScalar));
  ovCloseGroup(found);
  EXPECT_LT(ovGetVectorDatasetGroup(g), 0);
  ovCloseGroup(g);
  ovCloseFile(f);
}

}  // namespace tav
