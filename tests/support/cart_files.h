// Cartesian OLVA grid files written with the raw HDF5 API, so that the reader is checked against
// the file layout itself rather than against the library's own writers.
#pragma once

#include <hdf5.h>

#include <string>
#include <vector>

namespace tav::support {

// One grid file. Groups are made along the paths; an empty path leaves that item out.
struct CartFile {
  std::vector<double> coordsi, coordsj;  // far edges of columns and rows (stored as doubles)
  std::vector<int> celltypes;            // I fastest
  std::vector<float> depth;              // step 1 of the bathymetry
  std::string coords_group = "Grid";
  std::string celltypes_group = "Grid/PROPERTIES";
  std::string depth_group = "Grid/Datasets/Depth";
  bool celltypes_as_floats = false;      // a CellTypes dataset of the wrong class
  bool olva_signature = true;            // the root "File Type" = "Olva"
};

namespace detail {

inline hid_t make_groups(hid_t file, const std::string& path) {
  hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
  H5Pset_create_intermediate_group(lcpl, 1);
  hid_t g = -1;
  H5E_BEGIN_TRY { g = H5Gopen2(file, path.c_str(), H5P_DEFAULT); }
  H5E_END_TRY;
  if (g < 0) g = H5Gcreate2(file, path.c_str(), lcpl, H5P_DEFAULT, H5P_DEFAULT);
  H5Pclose(lcpl);
  return g;
}

inline void write_1d(hid_t loc, const char* name, hid_t file_type, hid_t mem_type, size_t n, const void* data) {
  hsize_t dim = n;
  hid_t space = H5Screate_simple(1, &dim, nullptr);
  hid_t d = H5Dcreate2(loc, name, file_type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  if (n > 0) H5Dwrite(d, mem_type, H5S_ALL, H5S_ALL, H5P_DEFAULT, data);
  H5Dclose(d);
  H5Sclose(space);
}

inline hid_t c_string(size_t size) {
  hid_t t = H5Tcopy(H5T_C_S1);
  H5Tset_size(t, size);
  H5Tset_strpad(t, H5T_STR_NULLTERM);
  return t;
}

}  // namespace detail

inline void write_cart_file(const std::string& path, const CartFile& c) {
  using namespace detail;
  hid_t f = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  if (c.olva_signature) {
    hid_t s = c_string(5);
    write_1d(f, "File Type", s, s, 1, "Olva");
    H5Tclose(s);
    const float version = 2.0f;
    write_1d(f, "File Version", H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, 1, &version);
  }
  if (!c.coords_group.empty()) {
    hid_t g = make_groups(f, c.coords_group);
    write_1d(g, "CoordsI", H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, c.coordsi.size(), c.coordsi.data());
    write_1d(g, "CoordsJ", H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, c.coordsj.size(), c.coordsj.data());
    H5Gclose(g);
  }
  if (!c.celltypes_group.empty()) {
    hid_t g = c.celltypes_group == "/" ? H5Gopen2(f, "/", H5P_DEFAULT) : make_groups(f, c.celltypes_group);
    if (c.celltypes_as_floats) {
      std::vector<float> v(c.celltypes.begin(), c.celltypes.end());
      write_1d(g, "CellTypes", H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, v.size(), v.data());
    } else {
      write_1d(g, "CellTypes", H5T_STD_I32LE, H5T_NATIVE_INT, c.celltypes.size(), c.celltypes.data());
    }
    H5Gclose(g);
  }
  if (!c.depth_group.empty()) {
    // A scalar dataset group: its kind, one time and one row of values.
    hid_t g = make_groups(f, c.depth_group);
    const std::string kind = "DATASET SCALAR";
    hid_t s = c_string(kind.size() + 1);
    hsize_t one = 1;
    hid_t aspace = H5Screate_simple(1, &one, nullptr);
    hid_t a = H5Acreate2(g, "Grouptype", s, aspace, H5P_DEFAULT, H5P_DEFAULT);
    H5Awrite(a, s, kind.c_str());
    H5Aclose(a);
    H5Sclose(aspace);
    H5Tclose(s);
    const double time = 0.0;
    write_1d(g, "Times", H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, 1, &time);
    hsize_t dims[2] = {1, c.depth.size()};
    hid_t space = H5Screate_simple(2, dims, nullptr);
    hid_t d = H5Dcreate2(g, "Values", H5T_IEEE_F32LE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, c.depth.data());
    H5Dclose(d);
    H5Sclose(space);
    H5Gclose(g);
  }
  H5Fclose(f);
}

// An all-active ni x nj grid of 10 m cells with depth 1 + the full-grid ID / 10.
inline CartFile all_active(int ni, int nj) {
  CartFile c;
  for (int i = 1; i <= ni; ++i) c.coordsi.push_back(10.0 * i);
  for (int j = 1; j <= nj; ++j) c.coordsj.push_back(10.0 * j);
  c.celltypes.assign(static_cast<size_t>(ni * nj), 1);
  for (int m = 1; m <= ni * nj; ++m) c.depth.push_back(1.0f + 0.1f * static_cast<float>(m));
  return c;
}

}  // namespace tav::support
