// Private dataset transfers: whole reads with a shape check, reads of one block or of a union
// of blocks, block writes that grow the dataset, and appends behind the current extent.
#include <algorithm>
#include <fmt/format.h>

#include "datafile/olva_private.h"
#include "datafile/olva_timestep.h"

namespace tav {

namespace {

// HDF5 needs a NUL-terminated name, which a string_view doesn't guarantee. The temporary copy
// lives until the end of the full expression, so cstr(name).c_str() stays valid for the call it is
// passed to, but must not be stored.
std::string cstr(std::string_view s) { return std::string(s); }

// Multiplies the first n extents into an element count; n of 0 gives 1, the size of a scalar.
hsize_t product(const hsize_t* v, int n) {
  hsize_t p = 1;
  for (int i = 0; i < n; ++i) p *= v[i];
  return p;
}

// The three routines that once printed their failures put them in the error list instead.
int noted(std::string_view routine, int status, const std::string& step) {
  // Only a negative status is logged. The status is handed back unchanged, so a caller can wrap
  // its return value in this call.
  if (status < 0) ovpErrorListAppend(fmt::format("ERROR in {}: {}\n", routine, step));
  return status;
}

}  // namespace

// Reads the union of k hyperslabs into one packed buffer. starts and counts hold k groups of rank
// values, back to back. The values arrive in the dataset's own row-major order, not block after
// block: blocks covering columns 0-1 and column 3 of rows 0-1 arrive as (0,0) (0,1) (0,3) (1,0)
// (1,1) (1,3). With k of 0 the loop selects nothing and the dataspace keeps its default selection,
// the whole extent.
int ovpReadBlocks(hid_t handle, std::string_view name, int rank, int type_class, hid_t memtype, int k,
                  const hsize_t* starts, const hsize_t* counts, void* values, std::string* failed_step) {
  // Records the failing step with its detail, such as "Rank = 3", when the caller asked for it,
  // and passes the code through so that each check can return in one statement.
  auto fail = [&](int code, std::string_view step, std::int64_t detail) {
    if (failed_step) *failed_step = fmt::format("{} = {}", step, detail);
    return code;
  };
  H5Dset dset(H5Dopen2(handle, cstr(name).c_str(), H5P_DEFAULT));
  if (!dset.ok()) return fail(kOvDatasetFailure, "H5Dopen", dset.get());
  // HDF5 converts between integer and floating-point data on its own, so without this check a
  // dataset of the other class would be read and converted silently.
  if (type_class != kOvAnyClass) {
    H5Type type(H5Dget_type(dset));
    if (!type.ok()) return fail(h5status(type.get()), "H5Dget_type", type.get());
    int cls = H5Tget_class(type);
    if (cls != type_class) return fail(kOvDatasetFailure, "H5Tget_class", cls);
  }
  H5Space space(H5Dget_space(dset));
  int have = 0;
  std::vector<hsize_t> dims;
  if (!ovpSimpleExtent(space, have, dims)) return fail(kOvDatasetFailure, "H5Dget_space", space.get());
  if (have != rank) return fail(kOvDatasetFailure, "Rank", have);
  for (int b = 0; b < k; ++b) {
    // A new dataspace has everything selected, so the first block must replace that selection;
    // starting with OR would keep the whole dataset selected. Later blocks are merged in. With
    // rank 3, block 1 takes its values from index 3 onward.
    herr_t r = H5Sselect_hyperslab(space, b == 0 ? H5S_SELECT_SET : H5S_SELECT_OR,
                                   starts + static_cast<size_t>(b) * rank, nullptr,
                                   counts + static_cast<size_t>(b) * rank, nullptr);
    if (r < 0) return fail(r, "H5Sselect_hyperslab", r);
  }
  // Selecting a hyperslab does not itself refuse one that runs past the extent. This test does,
  // and it reports the out-of-range request with its own code, kOvWrongCount.
  if (H5Sselect_valid(space) <= 0) return fail(kOvWrongCount, "H5Sselect_valid", 0);
  // The count is taken from the merged selection, so elements shared by several blocks count once:
  // two 2x2 blocks sharing a column give 6 points, not 8. The memory side is a flat run of that
  // length, and values must have room for it.
  hsize_t npoints = static_cast<hsize_t>(H5Sget_select_npoints(space));
  H5Space mem(H5Screate_simple(1, &npoints, nullptr));
  if (!mem.ok()) return fail(h5status(mem.get()), "H5Screate_simple", mem.get());
  herr_t r = H5Dread(dset, memtype, mem, space, H5P_DEFAULT, values);
  if (r < 0) return fail(r, "H5Dread", r);
  return r;
}

// Writes one block, first enlarging the dataset if the block runs past its end. Only axes below
// grow_axes may grow; on the others the block must fit the present extent. Every check on shape
// and class comes before the resize, so a request they refuse leaves the dataset as it was. All
// failures come back as kOvDatasetFailure.
int ovpWriteBlock(hid_t handle, std::string_view name, int rank, int grow_axes, bool check_class,
                  hid_t memtype, const hsize_t* start, const hsize_t* count, const void* values,
                  bool cut) {
  H5Dset dset(H5Dopen2(handle, cstr(name).c_str(), H5P_DEFAULT));
  if (!dset.ok()) return kOvDatasetFailure;
  H5Space space(H5Dget_space(dset));
  if (!space.ok() || H5Sis_simple(space) <= 0) return kOvDatasetFailure;
  int have = 0;
  std::vector<hsize_t> dims, maxdims;
  if (ovpGetSimpleDataspaceInfo(space, have, dims, maxdims) < 0 || have != rank) return kOvDatasetFailure;
  // seen equals the stored extent unless cut is set; then it is replaced by the extent that
  // ovtGetSimpleDataspaceInfoFromName reports, which may differ from dims.
  std::vector<hsize_t> seen = dims;
  if (cut) {
    std::vector<hsize_t> m;
    int r2 = 0;
    if (ovtGetSimpleDataspaceInfoFromName(handle, name, true, r2, seen, m) < 0) return kOvDatasetFailure;
  }
  std::vector<hsize_t> target = dims;
  bool grow = false;
  for (int a = 0; a < rank; ++a) {
    hsize_t end = start[a] + count[a];
    if (a < grow_axes) {
      // With an extent of 10, a start of 8 and a count of 5, end is 13, so the axis grows to 13 if
      // its maximum allows. A block ending at 9 leaves the extent at 10.
      hsize_t want = std::max(seen[a], end);
      // HDF5 expresses an unlimited axis as the largest hsize_t value, so such an axis passes this
      // test without a special case.
      if (want > maxdims[a]) return kOvDatasetFailure;
      if (want > dims[a]) {
        target[a] = want;  // never shrinks
        grow = true;
      }
    } else if (end > dims[a]) {
      return kOvDatasetFailure;
    }
  }
  if (check_class) {
    H5Type type(H5Dget_type(dset));
    if (!type.ok() || H5Tget_class(type) != H5Tget_class(memtype)) return kOvDatasetFailure;
  }
  if (grow) {
    if (H5Dset_extent(dset, target.data()) < 0) return kOvDatasetFailure;
    // A dataspace is a snapshot taken when it was fetched. The old one still has the extent from
    // before the resize, and a block in the new area would lie outside it.
    space.reset(H5Dget_space(dset));
    if (!space.ok()) return kOvDatasetFailure;
  }
  if (H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, count, nullptr) < 0)
    return kOvDatasetFailure;
  // The memory space has the block's own shape, so values is read as a contiguous row-major array
  // of exactly count elements per axis.
  H5Space mem(H5Screate_simple(rank, count, nullptr));
  if (!mem.ok()) return kOvDatasetFailure;
  herr_t r = H5Dwrite(dset, memtype, mem, space, H5P_DEFAULT, values);
  return r < 0 ? kOvDatasetFailure : r;
}

// Adds a block behind the current end of grow_axis. counts is the block's full shape, and on every
// other axis it must equal the dataset's extent, so an append always covers the full
// cross-section. Null values extend the dataset without writing anything.
int ovpAppendBlock(hid_t handle, std::string_view name, int rank, int grow_axis, const hsize_t* counts,
                   int type_class, hid_t memtype, const void* values, bool suppressible, bool cut) {
  H5Dset dset(H5Dopen2(handle, cstr(name).c_str(), H5P_DEFAULT));
  if (!dset.ok()) return h5status(dset.get());
  H5Space space(H5Dget_space(dset));
  if (!space.ok()) return h5status(space.get());
  if (H5Sis_simple(space) <= 0) return kOvDatasetFailure;
  int have = 0;
  std::vector<hsize_t> dims, maxdims;
  int r = ovpGetSimpleDataspaceInfo(space, have, dims, maxdims);
  if (r < 0) return r;
  if (have != rank) return kOvDatasetFailure;
  hsize_t old = dims[grow_axis];
  // With cut, the append starts at the extent reported by the lookup instead of the stored one, so
  // stored elements beyond it are overwritten. For a stored extent of 10, a reported one of 6 and
  // 3 new entries, old is 6, extent is 9, the dataset stays at 10 and entries 6 to 8 are written.
  // Without cut the same call grows it to 13 and writes 10 to 12.
  if (cut) {
    int r2 = 0;
    std::vector<hsize_t> seen, m;
    r = ovtGetSimpleDataspaceInfoFromName(handle, name, true, r2, seen, m);
    if (r < 0) return r;
    old = seen[grow_axis];
  }
  hsize_t extent = old + counts[grow_axis];
  if (maxdims[grow_axis] < extent) return kOvDatasetFailure;
  for (int a = 0; a < rank; ++a)
    if (a != grow_axis && dims[a] != counts[a]) return kOvDatasetFailure;
  H5Type type(H5Dget_type(dset));
  if (!type.ok()) return h5status(type.get());
  if (H5Tget_class(type) != type_class) return kOvDatasetFailure;
  std::vector<hsize_t> target = dims;
  target[grow_axis] = std::max(dims[grow_axis], extent);  // a cut extent never shrinks the dataset
  if (H5Dset_extent(dset, target.data()) < 0) return kOvDatasetFailure;
  if (!values) return 0;
  // Fetched again because the earlier dataspace still describes the extent from before the resize.
  space.reset(H5Dget_space(dset));
  if (!space.ok()) return h5status(space.get());
  // The start is zero on every axis but the growing one, which matches the earlier check that the
  // block spans those axes completely.
  std::vector<hsize_t> start(static_cast<size_t>(rank), 0);
  start[grow_axis] = old;
  herr_t s = H5Sselect_hyperslab(space, H5S_SELECT_SET, start.data(), nullptr, counts, nullptr);
  if (s < 0) return s;
  H5Space mem(H5Screate_simple(rank, counts, nullptr));
  if (!mem.ok()) return rank == 1 ? h5status(mem.get()) : 0;
  // Suppression is tested only after the resize, so a suppressed append still enlarges the dataset
  // and reports success; just the data transfer is left out.
  if (suppressible && ovpWritesSuppressed()) return 0;
  return h5status(H5Dwrite(dset, memtype, mem, space, H5P_DEFAULT, values));
}

// ---- Whole reads -----------------------------------------------------------------------------

namespace {
// Whole read of a dataset whose shape must be exactly dims; class checked unless kOvAnyClass.
int read_whole(hid_t handle, std::string_view name, int type_class, hid_t memtype, int rank,
               const hsize_t* dims, void* values) {
  H5Dset dset(H5Dopen2(handle, cstr(name).c_str(), H5P_DEFAULT));
  if (!dset.ok()) return kOvDatasetFailure;
  if (type_class != kOvAnyClass) {
    H5Type type(H5Dget_type(dset));
    if (!type.ok()) return h5status(type.get());
    if (H5Tget_class(type) != type_class) return kOvDatasetFailure;
  }
  H5Space space(H5Dget_space(dset));
  int have = 0;
  std::vector<hsize_t> d;
  // The rank is compared before std::equal runs, because std::equal reads as many entries from
  // dims as d holds.
  if (!ovpSimpleExtent(space, have, d) || have != rank || !std::equal(d.begin(), d.end(), dims))
    return kOvDatasetFailure;
  // H5S_ALL on both sides gives the buffer the dataset's shape, which the check above has just
  // matched to the caller's dims.
  return h5status(H5Dread(dset, memtype, H5S_ALL, H5S_ALL, H5P_DEFAULT, values));
}
}  // namespace

// The dataset must be one-dimensional with exactly n elements; a longer one is refused, not
// truncated. The class is not checked, so integer data is converted to double by HDF5.
int ovpReadDset1DDouble(hid_t handle, std::string_view name, int n, double* values) {
  hsize_t dim = static_cast<hsize_t>(n);
  return read_whole(handle, name, kOvAnyClass, H5T_NATIVE_DOUBLE, 1, &dim, values);
}

int ovpReadDset1DFloat(hid_t handle, std::string_view name, int n, float* values) {
  hsize_t dim = static_cast<hsize_t>(n);
  return read_whole(handle, name, kOvAnyClass, H5T_NATIVE_FLOAT, 1, &dim, values);
}

int ovpReadDsetIntDims(hid_t handle, std::string_view name, int rank, const hsize_t* dims, int* values) {
  return read_whole(handle, name, H5T_INTEGER, H5T_NATIVE_INT, rank, dims, values);
}

// Reads a dataset whose values may be stored in a different order from the output. If a dataset
// named Indices sits in the same group, element k goes to the flat position Indices[k]; otherwise
// the values are read straight through in stored order. Output positions that no index names keep
// what the caller put there, and if an index occurs twice the later element wins.
int ovpReadDsetDoubleByIndices(hid_t handle, std::string_view name, int rank, const hsize_t* dims,
                               double* values) {
  // Keeps the path up to and including the last slash: "g/values" gives "g/Indices", and a name
  // without a slash gives plain "Indices".
  std::string indices(name.substr(0, name.rfind('/') == std::string_view::npos ? 0 : name.rfind('/') + 1));
  indices += "Indices";
  if (!ovpDatasetExists(handle, indices))
    return read_whole(handle, name, H5T_FLOAT, H5T_NATIVE_DOUBLE, rank, dims, values);
  hsize_t total = product(dims, rank);
  std::vector<double> data(total);
  int r = read_whole(handle, name, H5T_FLOAT, H5T_NATIVE_DOUBLE, rank, dims, data.data());
  if (r < 0) return r;
  int irank = 0;
  std::vector<hsize_t> idims, imax;
  // The index dataset may have any rank from 1 up. Its own shape is queried first and handed to
  // read_whole, and its entries are then used as one flat list.
  if (ovpGetSimpleDataspaceInfoFromName(handle, indices, irank, idims, imax) < 0 || irank < 1)
    return kOvDatasetFailure;
  std::vector<double> where(product(idims.data(), irank));
  r = read_whole(handle, indices, kOvAnyClass, H5T_NATIVE_DOUBLE, irank, idims.data(), where.data());
  if (r < 0) return r;
  // Positions outside the output are ignored rather than written past its end.
  for (size_t k = 0; k < where.size() && k < data.size(); ++k) {
    double v = where[k];
    // With data {5, 6, 7}, indices {2, -1, 0} and a total of 3, values[2] becomes 5, the 6 is
    // dropped, values[0] becomes 7 and values[1] is untouched. The range is tested on the double,
    // before the cast, since converting a negative or oversized double to size_t is undefined.
    if (v != -1.0 && v >= 0.0 && v < static_cast<double>(total)) values[static_cast<size_t>(v)] = data[k];
  }
  return r;
}

// ---- Portion reads ---------------------------------------------------------------------------

int ovpReadDset1DIntPortion(hid_t handle, std::string_view name, hsize_t start, hsize_t count, int* values) {
  return ovpReadBlocks(handle, name, 1, H5T_INTEGER, H5T_NATIVE_INT, 1, &start, &count, values);
}

// Unlike the integer version, this one collects the failing step and puts it in the error list;
// the returned status is the same either way.
int ovpReadDset1DDoublePortion(hid_t handle, std::string_view name, hsize_t start, hsize_t count,
                               double* values) {
  std::string step;
  int r = ovpReadBlocks(handle, name, 1, H5T_FLOAT, H5T_NATIVE_DOUBLE, 1, &start, &count, values, &step);
  return noted("ovpReadDset1DDoublePortion", r, step);
}

namespace {
// Turns the start and count pairs given per axis into the per-block arrays that ovpReadBlocks
// expects, rows first.
int read2d(hid_t h, std::string_view name, int cls, hid_t mem, hsize_t r0, hsize_t rc, hsize_t c0,
           hsize_t cc, void* v, std::string* step = nullptr) {
  hsize_t start[2] = {r0, c0}, count[2] = {rc, cc};
  return ovpReadBlocks(h, name, 2, cls, mem, 1, start, count, v, step);
}
// The arguments alternate start and count for each axis, so swapping neighbours compiles without
// complaint and selects the wrong region.
int read3d(hid_t h, std::string_view name, hid_t mem, hsize_t s0, hsize_t c0, hsize_t s1, hsize_t c1,
           hsize_t s2, hsize_t c2, void* v) {
  hsize_t start[3] = {s0, s1, s2}, count[3] = {c0, c1, c2};
  return ovpReadBlocks(h, name, 3, H5T_FLOAT, mem, 1, start, count, v);
}
}  // namespace

int ovpReadDset2DFloatPortion(hid_t handle, std::string_view name, hsize_t row0, hsize_t rows,
                              hsize_t col0, hsize_t cols, float* values) {
  return read2d(handle, name, H5T_FLOAT, H5T_NATIVE_FLOAT, row0, rows, col0, cols, values);
}
int ovpReadDset2DIntPortion(hid_t handle, std::string_view name, hsize_t row0, hsize_t rows,
                            hsize_t col0, hsize_t cols, int* values) {
  return read2d(handle, name, H5T_INTEGER, H5T_NATIVE_INT, row0, rows, col0, cols, values);
}
int ovpReadDset2DDoublePortion(hid_t handle, std::string_view name, hsize_t row0, hsize_t rows,
                               hsize_t col0, hsize_t cols, double* values) {
  std::string step;
  int r = read2d(handle, name, H5T_FLOAT, H5T_NATIVE_DOUBLE, row0, rows, col0, cols, values, &step);
  return noted("ovpReadDset2DDoublePortion", r, step);
}
int ovpReadDset2DUCharPortion(hid_t handle, std::string_view name, hsize_t row0, hsize_t rows,
                              hsize_t col0, hsize_t cols, unsigned char* values) {
  return read2d(handle, name, H5T_INTEGER, H5T_NATIVE_UCHAR, row0, rows, col0, cols, values);
}
int ovpReadDset3DDoublePortion(hid_t handle, std::string_view name, hsize_t s0, hsize_t c0, hsize_t s1,
                               hsize_t c1, hsize_t s2, hsize_t c2, double* values) {
  return read3d(handle, name, H5T_NATIVE_DOUBLE, s0, c0, s1, c1, s2, c2, values);
}
int ovpReadDset3DFloatPortion(hid_t handle, std::string_view name, hsize_t s0, hsize_t c0, hsize_t s1,
                              hsize_t c1, hsize_t s2, hsize_t c2, float* values) {
  return read3d(handle, name, H5T_NATIVE_FLOAT, s0, c0, s1, c1, s2, c2, values);
}

// Interleaves the per-axis arrays into one group per block: row0 {0, 5} and col0 {2, 3} become
// starts {0, 2, 5, 3}. The result is one merged selection, so values follows dataset order and
// overlapping elements appear once.
int ovpReadDset2DFloatPortions(hid_t handle, std::string_view name, int k, const hsize_t* row0,
                               const hsize_t* rows, const hsize_t* col0, const hsize_t* cols,
                               float* values) {
  std::vector<hsize_t> starts, counts;
  for (int b = 0; b < k; ++b) {
    starts.insert(starts.end(), {row0[b], col0[b]});
    counts.insert(counts.end(), {rows[b], cols[b]});
  }
  return ovpReadBlocks(handle, name, 2, H5T_FLOAT, H5T_NATIVE_FLOAT, k, starts.data(), counts.data(), values);
}

// The same regrouping with three entries per block; the merged ordering of ovpReadBlocks applies
// here too.
int ovpReadDset3DDoublePortions(hid_t handle, std::string_view name, int k, const hsize_t* s0,
                                const hsize_t* c0, const hsize_t* s1, const hsize_t* c1,
                                const hsize_t* s2, const hsize_t* c2, double* values) {
  std::vector<hsize_t> starts, counts;
  for (int b = 0; b < k; ++b) {
    starts.insert(starts.end(), {s0[b], s1[b], s2[b]});
    counts.insert(counts.end(), {c0[b], c1[b], c2[b]});
  }
  return ovpReadBlocks(handle, name, 3, H5T_FLOAT, H5T_NATIVE_DOUBLE, k, starts.data(), counts.data(), values);
}

// ---- Portion writes --------------------------------------------------------------------------

int ovpWriteDset1DPortion(hid_t handle, std::string_view name, hsize_t start, hsize_t count,
                          hid_t memtype, const void* values) {
  return ovpWriteBlock(handle, name, 1, 1, false, memtype, &start, &count, values);
}
int ovpWriteDset1DDoublePortion(hid_t handle, std::string_view name, hsize_t start, hsize_t count,
                                const double* values) {
  return ovpWriteDset1DPortion(handle, name, start, count, H5T_NATIVE_DOUBLE, values);
}
int ovpWriteDset1DFloatPortion(hid_t handle, std::string_view name, hsize_t start, hsize_t count,
                               const float* values) {
  return ovpWriteDset1DPortion(handle, name, start, count, H5T_NATIVE_FLOAT, values);
}
// Both axes may grow, and the class of memtype must match that of the dataset.
int ovpWriteDset2DPortion(hid_t handle, std::string_view name, hid_t memtype, hsize_t row0, hsize_t rows,
                          hsize_t col0, hsize_t cols, const void* values) {
  hsize_t start[2] = {row0, col0}, count[2] = {rows, cols};
  return ovpWriteBlock(handle, name, 2, 2, true, memtype, start, count, values);
}
int ovpWriteDset2DFloatPortion(hid_t handle, std::string_view name, hsize_t row0, hsize_t rows,
                               hsize_t col0, hsize_t cols, const float* values) {
  return ovpWriteDset2DPortion(handle, name, H5T_NATIVE_FLOAT, row0, rows, col0, cols, values);
}
// Only the first two axes may grow. The third must already be large enough: with a third extent of
// 4, s2 of 2 and c2 of 3 end at 5 and the write is refused.
int ovpWriteDset3DPortion(hid_t handle, std::string_view name, hid_t memtype, hsize_t s0, hsize_t c0,
                          hsize_t s1, hsize_t c1, hsize_t s2, hsize_t c2, const void* values) {
  hsize_t start[3] = {s0, s1, s2}, count[3] = {c0, c1, c2};
  return ovpWriteBlock(handle, name, 3, 2, true, memtype, start, count, values);
}

// ---- Appends ---------------------------------------------------------------------------------

int ovpAppendDset1DDouble(hid_t handle, std::string_view name, hsize_t n, const double* values) {
  return ovpAppendBlock(handle, name, 1, 0, &n, H5T_FLOAT, H5T_NATIVE_DOUBLE, values, true, false);
}
int ovpAppendDset1DFloat(hid_t handle, std::string_view name, hsize_t n, const float* values) {
  return ovpAppendBlock(handle, name, 1, 0, &n, H5T_FLOAT, H5T_NATIVE_FLOAT, values, true, false);
}
// Not suppressible: the values are written even while ovpWritesSuppressed() is true.
int ovpAppendDset1DInt(hid_t handle, std::string_view name, hsize_t n, const int* values) {
  return ovpAppendBlock(handle, name, 1, 0, &n, H5T_INTEGER, H5T_NATIVE_INT, values, false, false);
}
int ovpAppendDset2DFloatRows(hid_t handle, std::string_view name, hsize_t rows, hsize_t cols,
                             const float* values) {
  hsize_t c[2] = {rows, cols};
  return ovpAppendBlock(handle, name, 2, 0, c, H5T_FLOAT, H5T_NATIVE_FLOAT, values, false, false);
}
int ovpAppendDset2DDoubleRows(hid_t handle, std::string_view name, hsize_t rows, hsize_t cols,
                              const double* values) {
  hsize_t c[2] = {rows, cols};
  return ovpAppendBlock(handle, name, 2, 0, c, H5T_FLOAT, H5T_NATIVE_DOUBLE, values, false, false);
}
// Takes cols before rows, but the shape is still built as rows by cols and growth is along axis 1.
// Appending 2 columns to a 4x10 dataset needs rows of 4 and writes columns 10 and 11. The buffer
// is row-major, so each row's new entries lie side by side.
int ovpAppendDset2DDoubleColumns(hid_t handle, std::string_view name, hsize_t cols, hsize_t rows,
                                 const double* values) {
  hsize_t c[2] = {rows, cols};
  return ovpAppendBlock(handle, name, 2, 1, c, H5T_FLOAT, H5T_NATIVE_DOUBLE, values, false, false);
}
int ovpAppendDset2DUCharRows(hid_t handle, std::string_view name, hsize_t rows, hsize_t cols,
                             const unsigned char* values) {
  hsize_t c[2] = {rows, cols};
  return ovpAppendBlock(handle, name, 2, 0, c, H5T_INTEGER, H5T_NATIVE_UCHAR, values, false, false);
}
// Grows along the first axis; n1 and n2 must equal the dataset's second and third extents or the
// append is refused.
int ovpAppendDset3DDoubleRows(hid_t handle, std::string_view name, hsize_t n0, hsize_t n1, hsize_t n2,
                              const double* values) {
  hsize_t c[3] = {n0, n1, n2};
  return ovpAppendBlock(handle, name, 3, 0, c, H5T_FLOAT, H5T_NATIVE_DOUBLE, values, false, false);
}
int ovpAppendDset3DFloatRows(hid_t handle, std::string_view name, hsize_t n0, hsize_t n1, hsize_t n2,
                             const float* values) {
  hsize_t c[3] = {n0, n1, n2};
  return ovpAppendBlock(handle, name, 3, 0, c, H5T_FLOAT, H5T_NATIVE_FLOAT, values, false, false);
}

}  // namespace tav
