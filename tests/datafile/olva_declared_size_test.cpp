// Sizes a file declares are checked against what the file can hold before a caller sizes an
// array by them: a small damaged or hostile file declaring a huge dataset is refused with
// kOvBeyondFile, while deflated data that packs well is still taken.
#include <hdf5.h>

#include <vector>

#include "olva_test_util.h"

namespace tav::olva_test {
namespace {

// A chunked dataset of `n` values of `type` at `name`, declared but never written.
void declare_only(hid_t loc, const char* name, hid_t type, std::vector<hsize_t> dims) {
  std::vector<hsize_t> chunk(dims.size(), 1);
  chunk.back() = 1024;
  hid_t sp = H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr);
  hid_t pl = H5Pcreate(H5P_DATASET_CREATE);
  H5Pset_chunk(pl, static_cast<int>(chunk.size()), chunk.data());
  hid_t d = H5Dcreate2(loc, name, type, sp, H5P_DEFAULT, pl, H5P_DEFAULT);
  H5Dclose(d);
  H5Pclose(pl);
  H5Sclose(sp);
}

TEST_F(OlvaTest, DeclaredSizesBeyondTheFileAreRefused) {
  hid_t f = new_file();
  hid_t g = -1;
  ASSERT_GE(ovCreateGenericGroup(f, "G", g), 0);
  declare_only(g, "Huge", H5T_STD_I32LE, {1u << 30});
  // Packed as well as deflate can: a million zeros in a few kilobytes are still taken.
  std::vector<int> zeros(1 << 20, 0);
  {
    hsize_t n = zeros.size(), c = 1 << 16;
    hid_t sp = H5Screate_simple(1, &n, nullptr);
    hid_t pl = H5Pcreate(H5P_DATASET_CREATE);
    H5Pset_chunk(pl, 1, &c);
    H5Pset_deflate(pl, 9);
    hid_t d = H5Dcreate2(g, "Packed", H5T_STD_I32LE, sp, H5P_DEFAULT, pl, H5P_DEFAULT);
    H5Dwrite(d, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, zeros.data());
    H5Dclose(d);
    H5Pclose(pl);
    H5Sclose(sp);
  }
  // A scalar dataset group whose one step declares a billion values.
  hid_t s = -1;
  ASSERT_GE(ovCreateScalarDataset(g, "Depth", "m", "hours", 0, s), 0);
  declare_only(s, "Values", H5T_IEEE_F32LE, {1, 1u << 30});
  // A one-string dataset whose string type is a gigabyte wide.
  {
    hid_t t = H5Tcopy(H5T_C_S1);
    H5Tset_size(t, 1u << 30);
    hsize_t one = 1, c = 1;
    hid_t sp = H5Screate_simple(1, &one, nullptr);
    hid_t pl = H5Pcreate(H5P_DATASET_CREATE);
    H5Pset_chunk(pl, 1, &c);
    hid_t d = H5Dcreate2(g, "Wide", t, sp, H5P_DEFAULT, pl, H5P_DEFAULT);
    H5Dclose(d);
    H5Pclose(pl);
    H5Sclose(sp);
    H5Tclose(t);
  }
  ovCloseGroup(s);
  ovCloseGroup(g);
  ovCloseFile(f);

  ASSERT_GE(ovOpenFile(path("t.h5"), true, f), 0);
  ASSERT_GE(ovOpenGroup(f, "G", g), 0);
  int n = -1;
  EXPECT_EQ(ovGetPropertyCount(g, "Huge", n), kOvBeyondFile);
  EXPECT_EQ(n, -1);  // nothing handed out
  EXPECT_EQ(ovGetPropertyCount(g, "Packed", n), 1);
  EXPECT_EQ(n, 1 << 20);
  int size = -1;
  EXPECT_EQ(ovGetStringPropertySize(g, "Wide", n, size), kOvBeyondFile);
  std::string text;
  EXPECT_EQ(ovpReadStringDset(g, "Wide", text), kOvBeyondFile);
  ASSERT_GE(ovOpenGroup(f, "G/Depth", s), 0);
  n = -1;
  EXPECT_EQ(ovGetNumValues(s, n), kOvBeyondFile);
  EXPECT_EQ(n, -1);
  // Asking for the file's size leaves the caller's identifiers open.
  EXPECT_GT(H5Iis_valid(s), 0);
  EXPECT_GT(H5Iis_valid(f), 0);
  ovCloseGroup(s);
  ovCloseGroup(g);
  ovCloseFile(f);
}

// The run's last act after a stop: every identifier of every file is closed.
TEST_F(OlvaTest, IdentifiersOfEveryFileAreClosedAtOnce) {
  hid_t a = new_file("a.h5"), b = new_file("b.h5");
  hid_t ga = -1, gb = -1, s = -1;
  ASSERT_GE(ovCreateGenericGroup(a, "G", ga), 0);
  ASSERT_GE(ovCreateGenericGroup(b, "G", gb), 0);
  ASSERT_GE(ovCreateScalarDataset(gb, "Depth", "m", "hours", 0, s), 0);
  EXPECT_GT(H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_ALL), 4);
  EXPECT_EQ(ovCloseOpenIds(H5F_OBJ_ALL), 1);
  EXPECT_EQ(H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_ALL), 0);
  for (hid_t id : {a, b, ga, gb, s}) EXPECT_LE(H5Iis_valid(id), 0);
}

}  // namespace
}  // namespace tav::olva_test
