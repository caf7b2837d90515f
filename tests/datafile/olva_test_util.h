// Shared fixture of the OLVA tests: a fresh scratch directory per test (tests/support), and small raw-HDF5
// probes that look at the files without going through the library.
#pragma once

#include <gtest/gtest.h>
#include <hdf5.h>

#include <filesystem>
#include <string>
#include <vector>

#include "datafile/olva.h"
#include "datafile/olva_private.h"
#include "support/scratch.h"

namespace tav::olva_test {

class OlvaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ovlib = OV_LIBRARY{};
    ovpErrorListClear();
  }
  std::string path(const std::string& name) const { return scratch_.path(name); }

  // A new OLVA file, left open.
  hid_t new_file(const std::string& name = "t.h5") {
    hid_t f = -1;
    EXPECT_GE(ovCreateFile(path(name), true, f), 0);
    return f;
  }

  support::ScratchDir scratch_{"olva"};
  const std::filesystem::path dir_ = scratch_.path();
};

inline bool has_attribute(hid_t obj, const char* name) { return H5Aexists(obj, name) > 0; }

inline std::string string_attribute(hid_t obj, const char* name) {
  std::vector<std::string> t;
  if (ovpReadStringAttribute(obj, name, 1, t) < 0) return "<none>";
  return t[0];
}

// Storage of a dataset: layout, chunk length of axis 0 (0 when contiguous), deflate level (-1 none).
struct Storage {
  H5D_layout_t layout;
  hsize_t chunk0 = 0;
  int deflate = -1;
};
inline Storage storage_of(hid_t loc, const char* name) {
  Storage s{};
  hid_t d = H5Dopen2(loc, name, H5P_DEFAULT);
  hid_t p = H5Dget_create_plist(d);
  s.layout = H5Pget_layout(p);
  if (s.layout == H5D_CHUNKED) {
    hsize_t dims[3];
    H5Pget_chunk(p, 3, dims);
    s.chunk0 = dims[0];
  }
  int nf = H5Pget_nfilters(p);
  for (int i = 0; i < nf; ++i) {
    unsigned flags, cd[4];
    size_t ncd = 4;
    H5Z_filter_t f = H5Pget_filter2(p, static_cast<unsigned>(i), &flags, &ncd, cd, 0, nullptr, nullptr);
    if (f == H5Z_FILTER_DEFLATE) s.deflate = static_cast<int>(cd[0]);
  }
  H5Pclose(p);
  H5Dclose(d);
  return s;
}

// Current dimensions of a dataset.
inline std::vector<hsize_t> dims_of(hid_t loc, const char* name) {
  hid_t d = H5Dopen2(loc, name, H5P_DEFAULT);
  hid_t s = H5Dget_space(d);
  int rank = H5Sget_simple_extent_ndims(s);
  std::vector<hsize_t> dims(static_cast<size_t>(rank));
  H5Sget_simple_extent_dims(s, dims.data(), nullptr);
  H5Sclose(s);
  H5Dclose(d);
  return dims;
}

// A chunked dataset whose extent is dims (maximum the same) with nothing written: a file can
// declare far more values than it stores.
inline void declare_dataset(hid_t loc, const char* name, hid_t type, std::vector<hsize_t> dims) {
  hid_t space = H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr);
  std::vector<hsize_t> chunk(dims.size(), 1);
  hid_t plist = H5Pcreate(H5P_DATASET_CREATE);
  H5Pset_chunk(plist, static_cast<int>(chunk.size()), chunk.data());
  hid_t d = H5Dcreate2(loc, name, type, space, H5P_DEFAULT, plist, H5P_DEFAULT);
  EXPECT_GE(d, 0);
  H5Dclose(d);
  H5Pclose(plist);
  H5Sclose(space);
}

inline int error_count() {
  int n = 0;
  return ovGetNumErrorMessages(n);
}

}  // namespace tav::olva_test
