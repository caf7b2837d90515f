// Time-step transfers: the "NumTimes" limit and the reads, point/block transfers and row growth
// of the dataset groups' members.
#include <fmt/format.h>

#include "datafile/olva_private.h"
#include "datafile/olva_timestep.h"

namespace tav {

namespace {
// Carries reads, selected transfers and row appends between memory and the members of a dataset
// group. An optional "NumTimes" attribute limits how many stored steps are considered valid; the
// extent query applies it, and the whole-array reads depend on that query. Portion reads and
// appends pack their offsets and counts into arrays and pass them to the general block routines.
// Point and block transfers first build a file selection, then move it as native floats to or from
// one packed array.
std::string cstr(std::string_view s) { return std::string(s); }
}  // namespace

// Gives -1 when there is no limit and also when the attribute cannot be read; the result is 1 in
// both cases, so callers test count and not the result.
int ovtReadNumTimes(hid_t group, int& count) {
  // Most groups have no limit: probe quietly rather than fill the error list on every append.
  bool exists = false;
  ovpAttributeExists(group, "NumTimes", exists);
  int v = -1;
  // v is set back to -1 because a failed read gives no assurance about what it left there.
  if (!exists || ovpReadIntAttribute(group, "NumTimes", 1, &v) < 0) v = -1;
  count = v;
  return 1;
}

int ovtIncrementNumTimes(hid_t group) {
  int n = -1;
  ovtReadNumTimes(group, n);
  // Only an existing limit is advanced, so a group without one does not gain the attribute here. A
  // limit of 0 becomes 1.
  if (n >= 0) {
    ++n;
    ovpWriteIntAttribute(group, "NumTimes", 1, &n);
  }
  return 1;
}

// Reports the stored extent with dimension 0 cut to the limit. Only dims is cut: the other
// dimensions and maxdims stay as stored, and a limit above the stored length changes nothing.
int ovtGetSimpleDataspaceInfoFromName(hid_t group, std::string_view name, bool append, int& rank,
                                      std::vector<hsize_t>& dims, std::vector<hsize_t>& maxdims) {
  H5Dset dset(H5Dopen2(group, cstr(name).c_str(), H5P_DEFAULT));
  if (!dset.ok()) return h5status(dset.get());
  H5Space space(H5Dget_space(dset));
  if (!space.ok()) return h5status(space.get());
  int r = ovpGetSimpleDataspaceInfo(space, rank, dims, maxdims);
  if (r < 0) return r;
  int limit = -1;
  ovtReadNumTimes(group, limit);
  // For an append the limit is taken to include the step being added, so it drops by one. With a
  // limit of 5 over 8 stored rows, dims[0] becomes 4 for an append and 5 otherwise.
  if (limit >= 0 && append) --limit;
  // A limit of 0 is honoured too: the group then holds no steps.
  if (limit >= 0 && rank >= 1 && dims[0] >= static_cast<hsize_t>(limit)) dims[0] = static_cast<hsize_t>(limit);
  return 0;
}

// ---- Readers ---------------------------------------------------------------------------------

namespace {
// The whole (cut) 1-D dataset, which must hold exactly n values.
int read_1d(hid_t group, std::string_view name, int n, hid_t memtype, void* values) {
  int rank = 0;
  std::vector<hsize_t> dims, maxdims;
  {
    // Turns away missing and non-simple datasets before the extent query. The inner scope releases
    // these handles before the dataset is opened again.
    H5Dset dset(H5Dopen2(group, cstr(name).c_str(), H5P_DEFAULT));
    if (!dset.ok()) return kOvDatasetFailure;
    H5Space space(H5Dget_space(dset));
    if (!space.ok() || H5Sis_simple(space) <= 0) return kOvDatasetFailure;
  }
  // Negative n is tested before the cast, which would make it a huge unsigned number. The
  // comparison uses the cut length: 12 stored values under a limit of 10 accept only n = 10.
  if (ovtGetSimpleDataspaceInfoFromName(group, name, false, rank, dims, maxdims) < 0 || rank != 1 ||
      n < 0 || dims[0] != static_cast<hsize_t>(n))
    return kOvDatasetFailure;
  // An empty array counts as success, with values untouched and no block read of zero length
  // attempted.
  if (n == 0) return 0;
  hsize_t start = 0, count = static_cast<hsize_t>(n);
  // No particular stored class is demanded here; memtype alone says what the caller receives.
  return ovpReadBlocks(group, name, 1, kOvAnyClass, memtype, 1, &start, &count, values);
}

int read_2d(hid_t group, std::string_view name, int cls, hid_t mem, hsize_t s0, hsize_t c0, hsize_t s1,
            hsize_t c1, void* v, std::string* step = nullptr) {
  // Arguments come as a start and count pair per dimension and are regrouped into one start and
  // one count array. Row 2 with columns 0 to 9 is passed as 2, 1, 0, 10.
  hsize_t start[2] = {s0, s1}, count[2] = {c0, c1};
  return ovpReadBlocks(group, name, 2, cls, mem, 1, start, count, v, step);
}
}  // namespace

int ovtReadDset1DDouble(hid_t group, std::string_view name, int n, double* values) {
  return read_1d(group, name, n, H5T_NATIVE_DOUBLE, values);
}
int ovtReadDset1DFloat(hid_t group, std::string_view name, int n, float* values) {
  return read_1d(group, name, n, H5T_NATIVE_FLOAT, values);
}
int ovtReadDset2DFloatPortion(hid_t group, std::string_view name, hsize_t s0, hsize_t c0, hsize_t s1,
                              hsize_t c1, float* values) {
  return read_2d(group, name, H5T_FLOAT, H5T_NATIVE_FLOAT, s0, c0, s1, c1, values);
}
int ovtReadDset2DDoublePortion(hid_t group, std::string_view name, hsize_t s0, hsize_t c0, hsize_t s1,
                               hsize_t c1, double* values) {
  std::string step;
  int r = read_2d(group, name, H5T_FLOAT, H5T_NATIVE_DOUBLE, s0, c0, s1, c1, values, &step);
  // Of the 2-D portion reads here, only this one adds its own entry to the error list, using the
  // text that the block read put in step.
  if (r < 0) ovpErrorListAppend(fmt::format("ERROR in ovtReadDset2DDoublePortion: {}\n", step));
  return r;
}
int ovtReadDset2DIntPortion(hid_t group, std::string_view name, hsize_t s0, hsize_t c0, hsize_t s1,
                            hsize_t c1, int* values) {
  return read_2d(group, name, H5T_INTEGER, H5T_NATIVE_INT, s0, c0, s1, c1, values);
}
int ovtReadDset2DUCharPortion(hid_t group, std::string_view name, hsize_t s0, hsize_t c0, hsize_t s1,
                              hsize_t c1, unsigned char* values) {
  return read_2d(group, name, H5T_INTEGER, H5T_NATIVE_UCHAR, s0, c0, s1, c1, values);
}
int ovtReadDset3DDoublePortion(hid_t group, std::string_view name, hsize_t s0, hsize_t c0, hsize_t s1,
                               hsize_t c1, hsize_t s2, hsize_t c2, double* values) {
  return ovpReadDset3DDoublePortion(group, name, s0, c0, s1, c1, s2, c2, values);
}
int ovtReadDset3DFloatPortion(hid_t group, std::string_view name, hsize_t s0, hsize_t c0, hsize_t s1,
                              hsize_t c1, hsize_t s2, hsize_t c2, float* values) {
  return ovpReadDset3DFloatPortion(group, name, s0, c0, s1, c1, s2, c2, values);
}

// ---- Points and blocks -----------------------------------------------------------------------

int ovtSelectPoints(hid_t dset, int rank, size_t m, const hsize_t* coords, hid_t& space) {
  // The new space is handed to the caller even when a later check fails, so the caller must close
  // it whatever the result. Coordinates lie point after point: with rank 2, axis 1 of point 3 is
  // coords[7].
  space = H5Dget_space(dset);
  int have = 0;
  std::vector<hsize_t> dims;
  if (!ovpSimpleExtent(space, have, dims) || have != rank) return kOvDatasetFailure;
  // Out-of-range points are refused before HDF5 sees them.
  for (size_t p = 0; p < m; ++p)
    for (int a = 0; a < rank; ++a)
      if (coords[p * rank + a] >= dims[a]) return kOvWrongCount;
  // HDF5 keeps the order of the listed points, so the packed array in memory follows coords and
  // not the position in the dataset.
  herr_t r = H5Sselect_elements(space, H5S_SELECT_SET, m, coords);
  if (r < 0) return r;
  return H5Sselect_valid(space) > 0 ? 1 : kOvWrongCount;
}

namespace {
// Reads or writes the current selection of space as native floats.
int transfer(hid_t dset, hid_t space, bool write, float* values) {
  // The memory side is a plain 1-D array with as many entries as the selection has elements, so
  // values must hold at least that many floats.
  hsize_t n = static_cast<hsize_t>(H5Sget_select_npoints(space));
  H5Space mem(H5Screate_simple(1, &n, nullptr));
  if (!mem.ok()) return h5status(mem.get());
  herr_t r = write ? H5Dwrite(dset, H5T_NATIVE_FLOAT, mem, space, H5P_DEFAULT, values)
                   : H5Dread(dset, H5T_NATIVE_FLOAT, mem, space, H5P_DEFAULT, values);
  return h5status(r);
}

// Guards the point and block transfers, which use native floats on the memory side. Without it
// HDF5 would quietly convert integer data.
bool float_dataset(hid_t dset) {
  H5Type type(H5Dget_type(dset));
  return type.ok() && H5Tget_class(type) == H5T_FLOAT;
}
}  // namespace

int ovtReadWriteDsetPoints(hid_t group, bool write, std::string_view name, size_t m,
                           const hsize_t* coords, int rank, float* values) {
  H5Dset dset(H5Dopen2(group, cstr(name).c_str(), H5P_DEFAULT));
  if (!dset.ok() || !float_dataset(dset)) return kOvDatasetFailure;
  hid_t id = -1;
  int r = ovtSelectPoints(dset, rank, m, coords, id);
  // Takes ownership before r is tested, so the space is also released on the early return.
  H5Space space(id);
  if (r < 0) return r;
  return transfer(dset, space, write, values);
}

// Selects the union of m rectangles in a 2-D dataset. Elements covered by more than one block are
// selected once, so the total can be less than the sum of the block sizes. As in the point
// selection, the caller owns space even on failure.
int ovtSelectHyperslabs(hid_t dset, int m, const hsize_t* s0, const hsize_t* c0, const hsize_t* s1,
                        const hsize_t* c1, hid_t& space) {
  space = H5Dget_space(dset);
  int have = 0;
  std::vector<hsize_t> dims;
  if (!ovpSimpleExtent(space, have, dims) || have != 2) return kOvDatasetFailure;
  // A space fresh from a dataset has everything selected; clearing it makes m = 0 mean no elements
  // instead of all of them.
  H5Sselect_none(space);
  for (int b = 0; b < m; ++b) {
    hsize_t start[2] = {s0[b], s1[b]}, count[2] = {c0[b], c1[b]};
    // The first block replaces the selection and later ones are added. A null stride and null
    // block size make each count a run of adjacent elements.
    herr_t r = H5Sselect_hyperslab(space, b == 0 ? H5S_SELECT_SET : H5S_SELECT_OR, start, nullptr, count, nullptr);
    if (r < 0) return r;
  }
  // Bounds are checked once for the whole union, since selecting a block beyond the extent does
  // not fail by itself.
  return H5Sselect_valid(space) > 0 ? 1 : kOvWrongCount;
}

// HDF5 walks a union of blocks in dataset order, row by row, not in the order the blocks were
// given. If the first block covers row 5 and the second row 2, the values of row 2 come first in
// the packed array.
int ovtReadWriteDsetBlocks(hid_t group, bool write, std::string_view name, int m, const hsize_t* s0,
                           const hsize_t* c0, const hsize_t* s1, const hsize_t* c1, float* values) {
  H5Dset dset(H5Dopen2(group, cstr(name).c_str(), H5P_DEFAULT));
  if (!dset.ok() || !float_dataset(dset)) return kOvDatasetFailure;
  hid_t id = -1;
  int r = ovtSelectHyperslabs(dset, m, s0, c0, s1, c1, id);
  // Wrapped ahead of the result test for the same reason as in the point transfer.
  H5Space space(id);
  if (r < 0) return r;
  return transfer(dset, space, write, values);
}

// ---- Growth ----------------------------------------------------------------------------------

int ovtAppendDset1DDouble(hid_t group, std::string_view name, hsize_t n, const double* values) {
  // n is the number of values to add, not the new total length.
  return ovpAppendBlock(group, name, 1, 0, &n, H5T_FLOAT, H5T_NATIVE_DOUBLE, values, true, true);
}
int ovtAppendDset1DFloat(hid_t group, std::string_view name, hsize_t n, const float* values) {
  return ovpAppendBlock(group, name, 1, 0, &n, H5T_FLOAT, H5T_NATIVE_FLOAT, values, true, true);
}
// Adds n rows without supplying data: the values pointer is null, and the file type also stands in
// as the memory type. The class is taken from that same type, so one function serves float and
// integer members.
int ovtExtendDset2DRows(hid_t group, std::string_view name, hsize_t n, hsize_t cols, hid_t filetype) {
  hsize_t c[2] = {n, cols};
  return ovpAppendBlock(group, name, 2, 0, c, H5Tget_class(filetype), filetype, nullptr, false, true);
}
int ovtExtendDset3DRows(hid_t group, std::string_view name, hsize_t n, hsize_t n1, hsize_t n2,
                        hid_t filetype) {
  hsize_t c[3] = {n, n1, n2};
  return ovpAppendBlock(group, name, 3, 0, c, H5Tget_class(filetype), filetype, nullptr, false, true);
}
int ovtAppendDset2DFloatRows(hid_t group, std::string_view name, hsize_t n, hsize_t cols,
                             const float* values) {
  // The block is n new rows by cols columns, so values holds n * cols floats, one full row after
  // another.
  hsize_t c[2] = {n, cols};
  return ovpAppendBlock(group, name, 2, 0, c, H5T_FLOAT, H5T_NATIVE_FLOAT, values, false, true);
}
int ovtAppendDset2DDoubleRows(hid_t group, std::string_view name, hsize_t n, hsize_t cols,
                              const double* values) {
  hsize_t c[2] = {n, cols};
  return ovpAppendBlock(group, name, 2, 0, c, H5T_FLOAT, H5T_NATIVE_DOUBLE, values, false, true);
}
int ovtAppendDset2DUCharRows(hid_t group, std::string_view name, hsize_t n, hsize_t cols,
                             const unsigned char* values) {
  hsize_t c[2] = {n, cols};
  return ovpAppendBlock(group, name, 2, 0, c, H5T_INTEGER, H5T_NATIVE_UCHAR, values, false, true);
}
int ovtAppendDset3DDoubleRows(hid_t group, std::string_view name, hsize_t n, hsize_t n1, hsize_t n2,
                              const double* values) {
  // values holds n * n1 * n2 entries with the last dimension running fastest; two steps of 100
  // points with 3 components need 600.
  hsize_t c[3] = {n, n1, n2};
  return ovpAppendBlock(group, name, 3, 0, c, H5T_FLOAT, H5T_NATIVE_DOUBLE, values, false, true);
}
int ovtAppendDset3DFloatRows(hid_t group, std::string_view name, hsize_t n, hsize_t n1, hsize_t n2,
                             const float* values) {
  hsize_t c[3] = {n, n1, n2};
  return ovpAppendBlock(group, name, 3, 0, c, H5T_FLOAT, H5T_NATIVE_FLOAT, values, false, true);
}
int ovtWriteDset2DFloatPortion(hid_t group, std::string_view name, hsize_t s0, hsize_t c0, hsize_t s1,
                               hsize_t c1, const float* values) {
  // Unlike the appends, this write names its own position: c0 rows from s0 and c1 columns from s1,
  // with values packed row by row.
  hsize_t start[2] = {s0, s1}, count[2] = {c0, c1};
  return ovpWriteBlock(group, name, 2, 2, true, H5T_NATIVE_FLOAT, start, count, values, true);
}

}  // namespace tav
