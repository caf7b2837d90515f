// Files, groups, group searches and open identifiers of the OLVA library.
#include <fstream>

#include "olva_test_util.h"

namespace tav {
using olva_test::OlvaTest;

TEST_F(OlvaTest, CreatedFileHasHeaderDatasetsReadableByOldLibraries) {
  hid_t f = new_file();
  ASSERT_GE(ovCloseFile(f), 0);
  ASSERT_GE(ovOpenFile(path("t.h5"), true, f), 0);
  float version = 0.0f;
  EXPECT_GE(ovGetFileVersion(f, version), 0);
  EXPECT_EQ(version, 2.0f);
  ovCloseFile(f);

  // Independent look with the raw API.
  hid_t raw = H5Fopen(path("t.h5").c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  ASSERT_GE(raw, 0);
  H5G_info_t info;
  H5Gget_info(raw, &info);
  EXPECT_EQ(info.nlinks, 2u);

  hid_t ft = H5Dopen2(raw, "File Type", H5P_DEFAULT);
  hid_t type = H5Dget_type(ft);
  EXPECT_EQ(H5Tget_class(type), H5T_STRING);
  EXPECT_EQ(H5Tget_size(type), 5u);
  EXPECT_EQ(H5Tget_strpad(type), H5T_STR_NULLTERM);
  char text[5];
  H5Dread(ft, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, text);
  EXPECT_STREQ(text, "Olva");
  H5Tclose(type);
  H5Dclose(ft);
  EXPECT_EQ(olva_test::storage_of(raw, "File Type").layout, H5D_CONTIGUOUS);

  hid_t fv = H5Dopen2(raw, "File Version", H5P_DEFAULT);
  type = H5Dget_type(fv);
  EXPECT_GT(H5Tequal(type, H5T_NATIVE_FLOAT), 0);
  float v = 0.0f;
  H5Dread(fv, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, &v);
  EXPECT_EQ(v, 2.0f);
  EXPECT_EQ(olva_test::dims_of(raw, "File Version"), std::vector<hsize_t>{1});
  EXPECT_EQ(olva_test::storage_of(raw, "File Version").layout, H5D_CONTIGUOUS);
  H5Tclose(type);
  H5Dclose(fv);

  // Default version bounds: superblock version 0, which HDF5 1.8 reads.
  H5F_info2_t finfo;
  H5Fget_info2(raw, &finfo);
  EXPECT_EQ(finfo.super.version, 0u);
  H5Fclose(raw);
}

TEST_F(OlvaTest, OpenRefusesFilesThatAreNotOlva) {
  hid_t f = 0;
  std::ofstream(path("text.txt")) << "not an HDF5 file\n";
  EXPECT_EQ(ovOpenFile(path("text.txt"), true, f), kOvNotHdf5);
  EXPECT_EQ(f, -1);
  EXPECT_EQ(ovOpenFile(path("missing.h5"), true, f), kOvNotHdf5);

  // HDF5 files with the wrong or no file type.
  auto raw_file = [&](const std::string& name, const char* type) {
    hid_t raw = H5Fcreate(path(name).c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    if (type) ovpWriteStringDset(raw, "File Type", type);
    H5Fclose(raw);
  };
  raw_file("lower.h5", "olva");
  raw_file("none.h5", nullptr);
  EXPECT_EQ(ovOpenFile(path("lower.h5"), false, f), kOvNotOlva);
  EXPECT_EQ(ovOpenFile(path("none.h5"), false, f), kOvNotOlva);
  // A refused file is closed again: it can be removed and rewritten at once.
  EXPECT_EQ(H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_FILE), 0);
}

TEST_F(OlvaTest, CreateWithoutOverwriteLeavesExistingFileIntact) {
  hid_t f = new_file();
  hid_t g;
  ASSERT_GE(ovCreateGenericGroup(f, "Keep", g), 0);
  ovCloseGroup(g);
  ovCloseFile(f);

  hid_t f2 = 0;
  EXPECT_LT(ovCreateFile(path("t.h5"), false, f2), 0);
  EXPECT_LT(f2, 0);
  ASSERT_GE(ovOpenFile(path("t.h5"), true, f), 0);
  EXPECT_GE(ovOpenGroup(f, "Keep", g), 0);
  ovCloseGroup(g);
  ovCloseFile(f);

  // Overwrite on empties it.
  ASSERT_GE(ovCreateFile(path("t.h5"), true, f), 0);
  H5G_info_t info;
  H5Gget_info(f, &info);
  EXPECT_EQ(info.nlinks, 2u);
  ovCloseFile(f);
}

TEST_F(OlvaTest, InMemoryFileNeverReachesTheDisk) {
  hid_t f = -1;
  ASSERT_GE(ovCreateInMemoryFile(path("mem.h5"), f), 0);
  hid_t g;
  EXPECT_GE(ovCreateGenericGroup(f, "A", g), 0);
  ovCloseGroup(g);
  ovCloseFile(f);
  EXPECT_FALSE(std::filesystem::exists(path("mem.h5")));
}

TEST_F(OlvaTest, CreateGroupAlongPathGivesOnlyTheLastGroupAKind) {
  hid_t f = new_file();
  hid_t p;
  ASSERT_GE(ovCreateGenericGroup(f, "P", p), 0);

  hid_t r = ovpCreateGroup(f, "P/Q/R", kOvKindGrid);
  ASSERT_GE(r, 0);
  std::string where;
  ovpGetObjectPath(r, where);
  EXPECT_EQ(where, "P/Q/R");
  EXPECT_EQ(olva_test::string_attribute(r, "Grouptype"), "GRID");
  hid_t q = H5Gopen2(f, "P/Q", H5P_DEFAULT);
  EXPECT_FALSE(olva_test::has_attribute(q, "Grouptype"));
  EXPECT_EQ(olva_test::string_attribute(p, "Grouptype"), "Generic");
  H5Gclose(q);
  ovCloseGroup(r);

  // Same kind again: the existing group; another kind: refused.
  r = ovpCreateGroup(f, "P/Q/R", kOvKindGrid);
  EXPECT_GE(r, 0);
  ovCloseGroup(r);
  EXPECT_LT(ovpCreateGroup(f, "P/Q/R", kOvKindMesh), 0);
  // The intermediate group without a kind refuses every kind.
  EXPECT_LT(ovpCreateGroup(f, "P/Q", kOvKindGrid), 0);

  // A leading "/" (or nothing) works on the parent itself.
  hid_t self = ovpCreateGroup(p, "/X", kOvKindGeneric);
  ASSERT_GE(self, 0);
  ovpGetObjectPath(self, where);
  EXPECT_EQ(where, "P");
  EXPECT_LT(ovpCreateGroup(p, "", kOvKindMesh), 0);
  EXPECT_EQ(H5Lexists(p, "X", H5P_DEFAULT), 0);  // nothing created below P
  // The handle is the caller's own: closing it leaves the parent open.
  ovCloseGroup(self);
  EXPECT_GT(H5Iis_valid(p), 0);
  ovCloseGroup(p);

  // Doubled "/" ends the walk.
  hid_t a = ovpCreateGroup(f, "A//B", kOvKindGeneric);
  ovpGetObjectPath(a, where);
  EXPECT_EQ(where, "A");
  ovCloseGroup(a);
  EXPECT_EQ(olva_test::error_count(), 0);  // the probes left no messages
  ovCloseFile(f);
}

TEST_F(OlvaTest, MeshAndXsecsGroupsGetTheirSubgroups) {
  hid_t f = new_file();
  hid_t m, x;
  ASSERT_GE(ovCreateMeshGroup(f, "M", m), 0);
  hid_t nodes = H5Gopen2(m, "Nodes", H5P_DEFAULT);
  hid_t elems = H5Gopen2(m, "Elements", H5P_DEFAULT);
  EXPECT_TRUE(ovpIsGroupType(m, kOvKindMesh));
  EXPECT_TRUE(ovpIsGroupType(nodes, kOvKindNodeGroup));
  EXPECT_TRUE(ovpIsGroupType(elems, kOvKindElemGroup));
  H5Gclose(nodes);
  H5Gclose(elems);
  ASSERT_GE(ovCreateXsecsGroup(f, "X", x), 0);
  for (const char* sub : {"CrossSectionGeometry", "LineProperties", "PointProperties", "Profiles", "XSECS"}) {
    hid_t g = H5Gopen2(x, sub, H5P_DEFAULT);
    EXPECT_GE(g, 0) << sub;
    H5Gclose(g);
  }
  int count = 0, slot = 0;
  ovCountXsecsGroups(f, count, slot);
  EXPECT_EQ(count, 1);
  ovCountMeshGroups(f, count, slot);
  EXPECT_EQ(count, 1);  // M only, not the cross sections
  ovCloseGroup(m);
  ovCloseGroup(x);
  // Once open with the same kind, again returns it; the wrong subgroup kind fails with -1.
  ASSERT_GE(ovCreateMeshGroup(f, "M", m), 0);
  ovCloseGroup(m);
  hid_t bad;
  ASSERT_GE(ovCreateGridGroup(f, "B/Nodes", bad), 0);
  ovCloseGroup(bad);
  hid_t b = H5Gopen2(f, "B", H5P_DEFAULT);
  ovpWriteStringAttribute(b, "Grouptype", "MESH");
  H5Gclose(b);
  EXPECT_EQ(ovCreateMeshGroup(f, "B", m), kOvFailure);
  int open = 0;
  EXPECT_EQ(ovCountOpenIds(f, open), 1);  // nothing left open
  ovCloseFile(f);
}

TEST_F(OlvaTest, GroupSearchEntersOnlyGenericAndKindlessGroups) {
  hid_t f = new_file();
  hid_t g;
  ovCreateGenericGroup(f, "A", g), ovCloseGroup(g);
  ovCreateMeshGroup(f, "A/B", g), ovCloseGroup(g);
  ovCreateGridGroup(f, "G", g), ovCloseGroup(g);
  ovCreateMeshGroup(f, "G/Hidden", g), ovCloseGroup(g);
  hid_t plain = H5Gcreate2(f, "N", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);  // no kind
  H5Gclose(plain);
  ovCreateMeshGroup(f, "N/MM", g), ovCloseGroup(g);

  int count = 0, slot = 0;
  EXPECT_EQ(ovCountMeshGroups(f, count, slot), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(slot, 5);  // "N/MM" + 1
  std::vector<std::string> paths;
  EXPECT_EQ(ovGetMeshGroupPaths(f, count, slot, paths), 1);
  EXPECT_EQ(paths, (std::vector<std::string>{"A/B", "N/MM"}));

  // From A, paths are relative to it.
  hid_t a = H5Gopen2(f, "A", H5P_DEFAULT);
  ovCountMeshGroups(a, count, slot);
  EXPECT_EQ(count, 1);
  ovGetMeshGroupPaths(a, count, slot, paths);
  EXPECT_EQ(paths, std::vector<std::string>{"B"});
  H5Gclose(a);

  // A slot one too short stops the collection at that path; the operation still succeeds.
  GROUP_SEARCH s;
  s.kind = kOvKindMesh;
  s.counting = false;
  s.count = 2;
  s.slot_length = 4;
  std::vector<std::string> slots(2);
  s.paths = &slots;
  EXPECT_EQ(ovpRecurseCountGroups(f, s), kOvNoRoom);
  EXPECT_EQ(ovGetMeshGroupPaths(f, 2, 4, paths), 1);
  EXPECT_EQ(paths, (std::vector<std::string>{"A/B", ""}));
  // More matches than slots likewise.
  s.filled = 0;
  s.count = 1;
  s.slot_length = 5;
  EXPECT_EQ(ovpRecurseCountGroups(f, s), kOvNoRoom);

  // Something that is neither a file nor a group.
  hid_t space = H5Screate(H5S_SCALAR);
  GROUP_SEARCH c;
  EXPECT_EQ(ovpRecurseCountGroups(space, c), -1);
  H5Sclose(space);

  // Descending into every kind finds the hidden one too.
  ovpCountGroupsOfType(f, kOvKindMesh, count, slot, true);
  EXPECT_EQ(count, 3);
  ovCloseFile(f);
}

// A file may link a group inside itself; the search must still end, visiting each group on the
// way down once and finding what lies below.
TEST_F(OlvaTest, GroupSearchEndsOnLinkCycles) {
  hid_t f = new_file();
  hid_t g;
  hid_t plain = H5Gcreate2(f, "N", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);  // no kind
  H5Gclose(plain);
  ovCreateMeshGroup(f, "N/M", g), ovCloseGroup(g);
  ovCreateGenericGroup(f, "A", g), ovCloseGroup(g);
  ASSERT_GE(H5Lcreate_hard(f, "N", f, "N/again", H5P_DEFAULT, H5P_DEFAULT), 0);
  ASSERT_GE(H5Lcreate_soft("/A", f, "A/up", H5P_DEFAULT, H5P_DEFAULT), 0);
  int count = 0, slot = 0;
  EXPECT_EQ(ovCountMeshGroups(f, count, slot), 1);
  EXPECT_EQ(count, 1);
  std::vector<std::string> paths;
  EXPECT_EQ(ovGetMeshGroupPaths(f, count, slot, paths), 1);
  EXPECT_EQ(paths, std::vector<std::string>{"N/M"});
  ovCloseFile(f);
}

TEST_F(OlvaTest, GroupPathLengthAndRoot) {
  hid_t f = new_file();
  hid_t g;
  ovCreateGenericGroup(f, "Alpha/Beta", g);
  int length = 0;
  EXPECT_EQ(ovGetGroupPathLength(g, length), 11);  // "/Alpha/Beta"
  std::string p;
  EXPECT_EQ(ovGetGroupPath(g, length, p), 0);
  EXPECT_EQ(p, "Alpha/Beta");
  hid_t root = H5Gopen2(f, "/", H5P_DEFAULT);
  EXPECT_EQ(ovpGetObjectPath(root, p), -1);
  H5Gclose(root);
  ovCloseGroup(g);
  ovCloseFile(f);
}

TEST_F(OlvaTest, OpenIdentifiersAreCountedListedAndClosed) {
  hid_t f = new_file();
  int count = 0;
  EXPECT_EQ(ovCountOpenIds(f, count), 1);
  hid_t g;
  ovCreateGenericGroup(f, "G", g);
  ovCountOpenIds(f, count);
  EXPECT_EQ(count, 2);
  std::vector<OPEN_ID_INFO> ids;
  EXPECT_EQ(ovListOpenIds(f, count + 1, ids), kOvOpenIdsChanged);
  ASSERT_EQ(ovListOpenIds(f, count, ids), 1);
  bool saw_group = false;
  for (const auto& e : ids)
    if (e.kind == H5I_GROUP) saw_group = e.id == g && e.name == "/G";
  EXPECT_TRUE(saw_group);
  ovpErrorListAppend("stale");
  EXPECT_EQ(ovCloseOpenIds(f), 1);
  EXPECT_LE(H5Iis_valid(f), 0);
  EXPECT_LE(H5Iis_valid(g), 0);
  EXPECT_EQ(olva_test::error_count(), 0);
}

TEST_F(OlvaTest, CoordinateGroupCarriesVersionTwo) {
  hid_t f = new_file();
  hid_t c;
  EXPECT_EQ(ovCreateCoordinateGroup(f, c), 1);
  ovCloseGroup(c);
  EXPECT_EQ(ovCreateCoordinateGroup(f, c), 1);  // again: opened, Version overwritten
  ovCloseGroup(c);
  ASSERT_GE(ovOpenCoordinateGroup(f, c), 0);
  int v = 0;
  EXPECT_GE(ovpReadIntAttribute(c, "Version", 1, &v), 0);
  EXPECT_EQ(v, 2);
  EXPECT_TRUE(ovpIsGroupType(c, kOvKindCoordinates));
  ovCloseGroup(c);
  ovCloseFile(f);
}

// No object records when it was made or changed: two runs with the same results write the same
// bytes, whenever they run.
TEST_F(OlvaTest, ObjectsCarryNoTimes) {
  hid_t f = new_file();
  hid_t g = -1;
  ASSERT_GE(ovCreateScalarDataset(f, "Results/Depth", "m", "Hours", 1, g), 0);
  const float v[3] = {1, 2, 3};
  ASSERT_GE(ovAppendScalarStep(g, 0.5, 3, v), 0);
  ovCloseGroup(g);
  ASSERT_GE(ovpWriteStringDsetArray(f, "Names", {"a", "bc"}, 4), 0);
  ovCloseFile(f);

  hid_t raw = H5Fopen(path("t.h5").c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  ASSERT_GE(raw, 0);
  std::vector<std::string> timed;
  int objects = 0;
  struct Visit {
    std::vector<std::string>* timed;
    int* objects;
  } visit{&timed, &objects};
  H5Ovisit2(
      raw, H5_INDEX_NAME, H5_ITER_INC,
      [](hid_t, const char* name, const H5O_info_t* info, void* data) -> herr_t {
        auto& w = *static_cast<Visit*>(data);
        ++*w.objects;
        if (info->mtime != 0 || info->ctime != 0 || info->atime != 0 || info->btime != 0)
          w.timed->push_back(name);
        return 0;
      },
      &visit, H5O_INFO_TIME);
  H5Fclose(raw);
  EXPECT_GE(objects, 8);  // the root, the header datasets, the groups, Values, Times, Mins, Maxs, Names
  EXPECT_TRUE(timed.empty()) << timed.front();
}

TEST_F(OlvaTest, LibraryVersionInitialisationAndDebugPrint) {
  float v = 0;
  EXPECT_EQ(ovGetLibraryVersion(v), 1);
  EXPECT_EQ(v, 2.0f);
  EXPECT_EQ(ovInitialize(), 0);
  EXPECT_EQ(ovInitialize(), 0);
  EXPECT_GT(H5Tequal(ovGetFileDoubleType(), H5T_IEEE_F64LE), 0);
  ovInitializeBigEndian(true);
  EXPECT_GT(H5Tequal(ovGetFileFloatType(), H5T_IEEE_F32BE), 0);
  ovInitializeBigEndian(false);

  auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  EXPECT_EQ(ovDebugPrint("here", 42), 0);
  std::filesystem::current_path(cwd);
  std::ifstream in(path("c:\\dbg.txt"));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "here:42");
  EXPECT_EQ(ovFinalize(), 0);
}

}  // namespace tav
