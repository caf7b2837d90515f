// The walk of a file that may be damaged, in a child process: everything the library must decode
// to read the file is decoded there first.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "core/platform.h"
#include "datafile/olva.h"

namespace tav {

namespace {

constexpr int kWalked = 0;
constexpr int kRefused = 2;  // 1 is taken by the address sanitizer's fault exit

constexpr hsize_t kBlockBytes = 64u << 20;  // a dataset is read in blocks along its first axis

bool read_attribute(hid_t loc, const char* name) {
  const hid_t a = H5Aopen(loc, name, H5P_DEFAULT);
  if (a < 0) return false;
  const hid_t ft = H5Aget_type(a), sp = H5Aget_space(a);
  bool ok = ft >= 0 && sp >= 0;
  if (ok && H5Tis_variable_str(ft) <= 0 && H5Tget_class(ft) != H5T_VLEN) {
    const hid_t mt = H5Tget_native_type(ft, H5T_DIR_DEFAULT);
    const hssize_t n = H5Sget_simple_extent_npoints(sp);
    const size_t size = mt >= 0 ? H5Tget_size(mt) : 0;
    ok = mt >= 0 && n >= 0 && size > 0 && static_cast<hsize_t>(n) * size <= kBlockBytes;
    if (ok) {
      std::vector<unsigned char> buf(std::max<size_t>(static_cast<size_t>(n) * size, 1));
      ok = H5Aread(a, mt, buf.data()) >= 0;
    }
    if (mt >= 0) H5Tclose(mt);
  }
  if (sp >= 0) H5Sclose(sp);
  if (ft >= 0) H5Tclose(ft);
  H5Aclose(a);
  return ok;
}

herr_t attribute_cb(hid_t loc, const char* name, const H5A_info_t*, void* data) {
  if (!read_attribute(loc, name)) *static_cast<bool*>(data) = false;
  return 0;
}

// The dataset's values, read in blocks; one that declares far more values than the file could
// hold (a damaged extent, or one never written) is left to the reader, which refuses it: its
// values would be fill values read for hours.
bool read_dataset(hid_t d, hsize_t file_bytes) {
  const hid_t ft = H5Dget_type(d), sp = H5Dget_space(d);
  bool ok = ft >= 0 && sp >= 0;
  const int rank = ok ? H5Sget_simple_extent_ndims(sp) : -1;
  ok = ok && rank >= 0;
  const hssize_t npoints = ok ? H5Sget_simple_extent_npoints(sp) : -1;
  const size_t stored = ft >= 0 ? H5Tget_size(ft) : 0;
  const bool plausible = npoints >= 0 && static_cast<double>(npoints) * static_cast<double>(stored) <=
                                             64.0 * static_cast<double>(file_bytes) + 1.0e6;
  if (ok && plausible && rank > 0 && H5Tis_variable_str(ft) <= 0 && H5Tget_class(ft) != H5T_VLEN) {
    const hid_t mt = H5Tget_native_type(ft, H5T_DIR_DEFAULT);
    std::vector<hsize_t> dims(static_cast<size_t>(rank));
    H5Sget_simple_extent_dims(sp, dims.data(), nullptr);
    const size_t size = mt >= 0 ? H5Tget_size(mt) : 0;
    hsize_t row = size;
    for (int k = 1; k < rank; ++k) row *= dims[static_cast<size_t>(k)];
    ok = mt >= 0 && size > 0 && row > 0 && row <= kBlockBytes;
    // Rows of the first axis, a block at a time (a dataset may be larger than memory holds).
    const hsize_t per = ok ? std::max<hsize_t>(kBlockBytes / row, 1) : 1;
    std::vector<unsigned char> buf;
    for (hsize_t first = 0; ok && first < dims[0]; first += per) {
      std::vector<hsize_t> start(static_cast<size_t>(rank), 0), count = dims;
      start[0] = first;
      count[0] = std::min(per, dims[0] - first);
      buf.resize(static_cast<size_t>(count[0] * row));
      const hid_t file_sp = H5Scopy(sp);
      const hid_t mem_sp = H5Screate_simple(rank, count.data(), nullptr);
      ok = file_sp >= 0 && mem_sp >= 0 &&
           H5Sselect_hyperslab(file_sp, H5S_SELECT_SET, start.data(), nullptr, count.data(), nullptr) >= 0 &&
           H5Dread(d, mt, mem_sp, file_sp, H5P_DEFAULT, buf.data()) >= 0;
      if (mem_sp >= 0) H5Sclose(mem_sp);
      if (file_sp >= 0) H5Sclose(file_sp);
    }
    if (mt >= 0) H5Tclose(mt);
  }
  if (sp >= 0) H5Sclose(sp);
  if (ft >= 0) H5Tclose(ft);
  return ok;
}

struct Walk {
  bool ok = true;
  hsize_t file_bytes = 0;
};

herr_t object_cb(hid_t root, const char* name, const H5O_info_t* info, void* data) {
  Walk& w = *static_cast<Walk*>(data);
  bool& ok = w.ok;
  const hid_t o = H5Oopen(root, name, H5P_DEFAULT);
  if (o < 0) {
    ok = false;
    return 0;
  }
  hsize_t at = 0;
  bool attrs = true;
  if (H5Aiterate2(o, H5_INDEX_NAME, H5_ITER_NATIVE, &at, attribute_cb, &attrs) < 0 || !attrs) ok = false;
  if (info->type == H5O_TYPE_DATASET && !read_dataset(o, w.file_bytes)) ok = false;
  H5Oclose(o);
  return 0;
}

[[noreturn]] void walk_and_exit(const std::string& path, unsigned seconds) {
  // What the library or a sanitizer would say about the file goes nowhere: the status is the
  // answer. No exit handler runs (the parent's buffers and the library's shutdown are its own).
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) {
    ::dup2(null, 1);
    ::dup2(null, 2);
  }
  ::alarm(seconds);
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  const hid_t f = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  if (f < 0) ::_exit(kRefused);
  Walk w;
  H5Fget_filesize(f, &w.file_bytes);
  if (H5Ovisit2(f, H5_INDEX_NAME, H5_ITER_NATIVE, object_cb, &w, H5O_INFO_BASIC) < 0) w.ok = false;
  ::_exit(w.ok ? kWalked : kRefused);
}

}  // namespace

int ovWalkInChild(std::string_view name, unsigned seconds) {
  const std::string path(name);
  const pid_t pid = ::fork();
  if (pid < 0) return kOvFailure;
  if (pid == 0) {
    drop_folder_locks_in_child();
    walk_and_exit(path, seconds);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return kOvFailure;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == kWalked) return 0;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kRefused) return kOvFailure;
  return kOvLibraryFault;
}

}  // namespace tav
