// Dataset reading: step counts, times, extremes, one step, one point or listed points over a
// run of steps, activity flags, sizes and unit texts. Groups with an "Indices" dataset store in
// each row only the points it names; their reads go through it in bounded chunks.
#include <algorithm>
#include <type_traits>

#include "datafile/olva_private.h"
#include "datafile/olva_timestep.h"

namespace tav {

namespace {

// Answers queries on time-dependent scalar and vector groups by turning one-based steps and points
// into zero-based positions in "Values", "Active" and the per-step arrays. Public functions mostly
// forward to templates, where the type of the output pointer picks the HDF5 memory type. Step
// reads and single-point reads branch on whether the group has "Indices": without it a point's
// column is its number less one, with it the column is looked up. Callers are expected to ask for
// counts first and size their arrays by them, which is why the count of values is checked against
// the file size.
bool scalar_group(hid_t g) { return ovpIsGroupType(g, kOvKindScalar); }
bool vector_group(hid_t g) { return ovpIsGroupType(g, kOvKindVector); }
bool dataset_group(hid_t g) { return scalar_group(g) || vector_group(g); }
bool has_indices(hid_t g) { return ovpDatasetExists(g, "Indices"); }

// A function rather than a constant, since HDF5's native type ids are only known at run time, once
// the library is initialised.
template <typename T>
hid_t native() {
  if constexpr (std::is_same_v<T, float>) return H5T_NATIVE_FLOAT;
  else if constexpr (std::is_same_v<T, double>) return H5T_NATIVE_DOUBLE;
  else return H5T_NATIVE_INT;
}
// The type class to ask for in the file: integer for int output, float for both float and double.
template <typename T>
int value_class() {
  return std::is_same_v<T, int> ? H5T_INTEGER : H5T_FLOAT;
}

// Extent of a member with the given rank; false when missing, not simple or of another rank.
bool member_extent(hid_t g, const char* name, int rank, std::vector<hsize_t>& dims) {
  H5Dset d(H5Dopen2(g, name, H5P_DEFAULT));
  if (!d.ok()) return false;
  H5Space s(H5Dget_space(d));
  int have = 0, n = 0;
  if (!ovpSimpleExtent(s, have, dims) || have != rank) return false;
  // Its sizes are handed out as 32-bit counts.
  return std::all_of(dims.begin(), dims.end(), [&](hsize_t d) { return ovpCount32(d, n); });
}

// One time step of "Values" (dims: times, values[, components]) must fit the file: readers size
// their arrays by it.
bool step_fits_file(hid_t g, const std::vector<hsize_t>& dims) {
  // Counts four bytes per value whatever the stored type, and skips dimension 0, the times.
  // Dimensions of 10 by 1000 by 3 thus give 4 * 1000 * 3 = 12000 bytes for one step.
  double bytes = 4.0;
  for (size_t k = 1; k < dims.size(); ++k) bytes *= static_cast<double>(dims[k]);
  return ovpFileCanHold(g, bytes);
}

// A configured chunk above 0 is used as it is; otherwise the whole row is one chunk. The minimum
// of 1 keeps the loops that step by this value advancing.
hsize_t index_chunk(hsize_t width) {
  std::int64_t h = ovlib.index_read_chunk;
  return h > 0 ? static_cast<hsize_t>(h) : std::max<hsize_t>(width, 1);
}

// Walks row `row` of "Indices" and the matching "Values" in chunks of the index read chunk,
// handing each column's point number and its c values to put. The result is that of the last
// "Values" read, -1 when "Values" has no columns.
template <typename T, typename Put>
int read_indexed_row(hid_t g, hsize_t row, int rank, int c, Put put) {
  int vrank = 0;
  std::vector<hsize_t> dims, maxdims;
  // The rank is checked first because dims[1] is used as the row width and the blocks below are
  // laid out for exactly this rank.
  if (ovtGetSimpleDataspaceInfoFromName(g, "Values", false, vrank, dims, maxdims) < 0 || vrank != rank)
    return kOvDatasetFailure;
  hsize_t width = dims[1];
  hsize_t h = index_chunk(width);
  int result = -1;
  // The last chunk is shortened to what remains: a width of 250 with chunks of 100 reads 100, 100
  // and 50 columns.
  for (hsize_t start = 0; start < width; start += h) {
    hsize_t cnt = std::min(h, width - start);
    std::vector<int> idx(cnt);
    int r = ovtReadDset2DIntPortion(g, "Indices", row, 1, start, cnt, idx.data());
    if (r < 0) return r;
    // Scalar callers pass c = 0 and still need room for one value per column, hence the max. The
    // third start and count entries then go unused, since rank is 2.
    std::vector<T> vals(cnt * static_cast<hsize_t>(std::max(c, 1)));
    hsize_t s[3] = {row, start, 0}, k[3] = {1, cnt, static_cast<hsize_t>(c)};
    r = ovpReadBlocks(g, "Values", rank, value_class<T>(), native<T>(), 1, s, k, vals.data());
    // A failure stops the walk at once, but points from earlier chunks have already been handed to
    // put, so the caller's array may be partly filled.
    if (r < 0) return r;
    result = r;
    // Column j starts at j times the values per column: with three components, column 2 starts at
    // offset 6.
    for (hsize_t j = 0; j < cnt; ++j) put(idx[j], vals.data() + j * std::max(c, 1));
  }
  return result;
}

// Steps count from 1, so step 1 is row 0. Without "Indices" the first n columns are copied
// straight into values.
template <typename T>
int read_scalar_step(hid_t g, int step, int n, T* values) {
  if (!scalar_group(g)) return kOvDatasetFailure;
  if (step < 1 || n < 1) return kOvWrongCount;
  hsize_t row = static_cast<hsize_t>(step - 1);
  if (!has_indices(g)) {
    hsize_t s[2] = {row, 0}, k[2] = {1, static_cast<hsize_t>(n)};
    return ovpReadBlocks(g, "Values", 2, value_class<T>(), native<T>(), 1, s, k, values);
  }
  // Scatters stored values to their points. An index row of 4, 2, -1 with values 7, 8, 9 and n = 5
  // sets values[3] to 7 and values[1] to 8, and drops the 9. Entries for points absent from the
  // row are not touched, so the caller must fill values beforehand if it needs a default.
  return read_indexed_row<T>(g, row, 2, 0, [&](int point, const T* v) {
    if (point != -1 && point >= 1 && point <= n) values[point - 1] = v[0];
  });
}

// Works like the scalar step read, with c consecutive components per point. The float class is
// requested in the direct read, as vector outputs are float or double.
template <typename T>
int read_vector_step(hid_t g, int step, int n, int c, T* values) {
  if (!vector_group(g)) return kOvDatasetFailure;
  if (step < 1 || n < 1 || c < 1) return kOvWrongCount;
  hsize_t row = static_cast<hsize_t>(step - 1);
  if (!has_indices(g)) {
    hsize_t s[3] = {row, 0, 0}, k[3] = {1, static_cast<hsize_t>(n), static_cast<hsize_t>(c)};
    return ovpReadBlocks(g, "Values", 3, H5T_FLOAT, native<T>(), 1, s, k, values);
  }
  // Point p fills c entries from (p - 1) * c, so point 3 with two components goes to values[4] and
  // values[5]. The range test keeps a bad index from writing outside the array.
  int r = read_indexed_row<T>(g, row, 3, c, [&](int point, const T* v) {
    if (point != -1 && point >= 1 && point <= n) std::copy_n(v, c, values + static_cast<size_t>(point - 1) * c);
  });
  return r < 0 ? r : 1;
}

// The column that holds point p in row s - 1: p - 1, or the one "Indices" names.
int point_column(hid_t g, int point, int first_step, hsize_t& column) {
  if (!has_indices(g)) {
    column = static_cast<hsize_t>(point - 1);
    return 1;
  }
  // The lookup uses the row of the first step alone, and the callers apply the column found there
  // to their whole run of steps.
  return ovFindIndexColumn(g, static_cast<hsize_t>(first_step - 1), point, column);
}

// Reads one column over m rows, giving values one entry per step in time order. Without "Indices",
// point 7 from step 3 over 4 steps starts at row 2, column 6, with a count of 4 by 1.
template <typename T>
int read_scalar_at_index(hid_t g, int point, int first_step, int m, T* values) {
  if (!scalar_group(g)) return kOvDatasetFailure;
  if (point < 1 || first_step < 1 || m < 1) return kOvWrongCount;
  hsize_t col = 0;
  int r = point_column(g, point, first_step, col);
  if (r < 0) return r;
  hsize_t s[2] = {static_cast<hsize_t>(first_step - 1), col}, k[2] = {static_cast<hsize_t>(m), 1};
  return ovpReadBlocks(g, "Values", 2, value_class<T>(), native<T>(), 1, s, k, values);
}

// Fills m * c entries: all components of the first step, then those of the next.
template <typename T>
int read_vector_at_index(hid_t g, int point, int first_step, int m, int c, T* values) {
  if (!vector_group(g)) return kOvDatasetFailure;
  if (point < 1 || first_step < 1 || m < 1 || c < 1) return kOvWrongCount;
  hsize_t col = 0;
  int r = point_column(g, point, first_step, col);
  if (r < 0) return r;
  hsize_t s[3] = {static_cast<hsize_t>(first_step - 1), col, 0};
  hsize_t k[3] = {static_cast<hsize_t>(m), 1, static_cast<hsize_t>(c)};
  return ovpReadBlocks(g, "Values", 3, H5T_FLOAT, native<T>(), 1, s, k, values);
}

int read_units(hid_t g, const char* name, size_t longest, std::string& units) {
  if (!dataset_group(g)) return kOvDatasetFailure;
  std::vector<std::string> text;
  int r = ovpReadStringAttribute(g, name, 1, text);
  // The length test comes second because text[0] may be used only after a successful read. Either
  // failure gives the same code and leaves units unchanged.
  if (r < 0 || text[0].size() > longest) return kOvDatasetFailure;
  units = text[0];
  return r;
}

}  // namespace

// Searches the row chunk by chunk and stops at the first match, so a point listed twice resolves
// to its lowest column. When nothing matches, column is left as it was.
int ovFindIndexColumn(hid_t group, hsize_t row, int point, hsize_t& column) {
  int rank = 0;
  std::vector<hsize_t> dims, maxdims;
  if (ovpGetSimpleDataspaceInfoFromName(group, "Values", rank, dims, maxdims) < 0 || rank < 2)
    return kOvDatasetFailure;
  hsize_t width = dims[1];
  hsize_t h = index_chunk(width);
  for (hsize_t start = 0; start < width; start += h) {
    hsize_t cnt = std::min(h, width - start);
    std::vector<int> idx(cnt);
    int r = ovpReadDset2DIntPortion(group, "Indices", row, 1, start, cnt, idx.data());
    if (r < 0) return r;
    for (hsize_t j = 0; j < cnt; ++j)
      if (idx[j] == point) {
        // j counts within the current chunk, so the chunk's start is added: position 5 of a chunk
        // starting at 100 is column 105.
        column = start + j;
        return 1;
      }
  }
  return kOvWrongCount;  // the point is not stored in that row
}

int ovCountTimeSteps(hid_t group, int& count) {
  std::vector<hsize_t> dims;
  if (!dataset_group(group) || !member_extent(group, "Times", 1, dims)) return kOvDatasetFailure;
  int limit = -1;
  ovtReadNumTimes(group, limit);
  // A "NumTimes" limit, 0 included, takes the place of the stored length: 12 stored times with a
  // limit of 10 count as 10 steps. Without one, limit stays -1 and the extent decides.
  count = limit >= 0 ? limit : static_cast<int>(dims[0]);
  return 1;
}

// n must equal the number of times exactly, after any "NumTimes" cut; a smaller or larger n fails
// instead of reading part of the data. The same holds for the minimum and maximum reads.
int ovReadTimes(hid_t group, int n, double* times) {
  if (!dataset_group(group)) return kOvDatasetFailure;
  return ovtReadDset1DDouble(group, "Times", n, times);
}
int ovReadMins(hid_t group, int n, float* values) {
  if (!dataset_group(group)) return kOvDatasetFailure;
  return ovtReadDset1DFloat(group, "Mins", n, values);
}
int ovReadMaxs(hid_t group, int n, float* values) {
  if (!dataset_group(group)) return kOvDatasetFailure;
  return ovtReadDset1DFloat(group, "Maxs", n, values);
}
int ovReadMinsDouble(hid_t group, int n, double* values) {
  if (!dataset_group(group)) return kOvDatasetFailure;
  return ovtReadDset1DDouble(group, "Mins", n, values);
}
int ovReadMaxsDouble(hid_t group, int n, double* values) {
  if (!dataset_group(group)) return kOvDatasetFailure;
  return ovtReadDset1DDouble(group, "Maxs", n, values);
}

int ovReadScalarStep(hid_t group, int step, int n, float* values) {
  return read_scalar_step(group, step, n, values);
}
int ovReadScalarStepDouble(hid_t group, int step, int n, double* values) {
  return read_scalar_step(group, step, n, values);
}
int ovReadScalarStepInt(hid_t group, int step, int n, int* values) {
  return read_scalar_step(group, step, n, values);
}
int ovReadScalarAtIndex(hid_t group, int point, int first_step, int m, float* values) {
  return read_scalar_at_index(group, point, first_step, m, values);
}
int ovReadScalarAtIndexDouble(hid_t group, int point, int first_step, int m, double* values) {
  return read_scalar_at_index(group, point, first_step, m, values);
}
int ovReadScalarAtIndexInt(hid_t group, int point, int first_step, int m, int* values) {
  return read_scalar_at_index(group, point, first_step, m, values);
}

// Results are ordered by step, then by the caller's point order, so point i at step j of the run
// is values[j * count + i].
int ovReadScalarAtIndices(hid_t group, int count, const int* points, int first_step, int m, float* values) {
  if (!scalar_group(group)) return kOvDatasetFailure;
  if (count < 1 || first_step < 1 || m < 1) return kOvWrongCount;
  std::vector<hsize_t> coords;
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < count; ++i) {
      if (points[i] < 1) return kOvWrongCount;
      // Points 5 and 2 from step 3 over two steps give the pairs (2,4), (2,1), (3,4), (3,1). HDF5
      // transfers listed elements in list order, which is what fixes the layout of values.
      coords.insert(coords.end(), {static_cast<hsize_t>(first_step - 1 + j), static_cast<hsize_t>(points[i] - 1)});
    }
  return ovtReadWriteDsetPoints(group, false, "Values", coords.size() / 2, coords.data(), 2, values);
}

int ovReadVectorStep(hid_t group, int step, int n, int c, float* values) {
  return read_vector_step(group, step, n, c, values);
}
int ovReadVectorStepDouble(hid_t group, int step, int n, int c, double* values) {
  return read_vector_step(group, step, n, c, values);
}
int ovReadVectorAtIndex(hid_t group, int point, int first_step, int m, int c, float* values) {
  return read_vector_at_index(group, point, first_step, m, c, values);
}
int ovReadVectorAtIndexDouble(hid_t group, int point, int first_step, int m, int c, double* values) {
  return read_vector_at_index(group, point, first_step, m, c, values);
}

// Component l of point i at step j of the run lands in values[(j * count + i) * c + l]. With two
// points and three components, the last component of the first point in the second step is
// values[8].
int ovReadVectorAtIndices(hid_t group, int count, const int* points, int first_step, int m, int c,
                          float* values) {
  if (!vector_group(group)) return kOvDatasetFailure;
  if (count < 1 || first_step < 1 || m < 1 || c < 1) return kOvWrongCount;
  std::vector<hsize_t> coords;
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < count; ++i) {
      if (points[i] < 1) return kOvWrongCount;
      for (int l = 0; l < c; ++l)
        coords.insert(coords.end(), {static_cast<hsize_t>(first_step - 1 + j),
                                     static_cast<hsize_t>(points[i] - 1), static_cast<hsize_t>(l)});
    }
  // Each selected element takes three coordinates, so the element count is a third of the list's
  // length.
  return ovtReadWriteDsetPoints(group, false, "Values", coords.size() / 3, coords.data(), 3, values);
}

int ovReadActiveStep(hid_t group, int step, int n, unsigned char* flags) {
  if (!dataset_group(group)) return kOvDatasetFailure;
  if (step < 1 || n < 1) return kOvWrongCount;
  return ovtReadDset2DUCharPortion(group, "Active", static_cast<hsize_t>(step - 1), 1, 0,
                                   static_cast<hsize_t>(n), flags);
}

// Reads one column of "Active" over m rows, giving one byte per step.
int ovReadActiveAtIndex(hid_t group, int point, int first_step, int m, unsigned char* flags) {
  if (!dataset_group(group)) return kOvDatasetFailure;
  if (point < 1 || first_step < 1 || m < 1) return kOvWrongCount;
  return ovtReadDset2DUCharPortion(group, "Active", static_cast<hsize_t>(first_step - 1),
                                   static_cast<hsize_t>(m), static_cast<hsize_t>(point - 1), 1, flags);
}

namespace {
// Activity flags as integers: whatever non-zero byte a file holds counts as 1.
template <typename Read>
int flags_as_ints(int count, int* flags, Read read) {
  // Checked before the buffer is made, as a negative count would turn into an enormous size_t.
  if (count < 1) return kOvWrongCount;
  std::vector<unsigned char> bytes(static_cast<size_t>(count));
  int r = read(bytes.data());
  // flags is written only after a successful read.
  if (r >= 0)
    for (int i = 0; i < count; ++i) flags[i] = bytes[i] != 0 ? 1 : 0;
  return r;
}
}  // namespace

int ovReadActiveStep(hid_t group, int step, int n, int* flags) {
  // The lambda's byte pointer selects the unsigned char overload, so this call does not come back
  // to itself.
  return flags_as_ints(n, flags, [&](unsigned char* b) { return ovReadActiveStep(group, step, n, b); });
}

int ovReadActiveAtIndex(hid_t group, int point, int first_step, int m, int* flags) {
  return flags_as_ints(m, flags,
                       [&](unsigned char* b) { return ovReadActiveAtIndex(group, point, first_step, m, b); });
}

// For vector groups, and for scalar groups without "Indices", the count is the column count of
// "Values". For indexed scalar groups it is the number of columns in use in the first row.
int ovGetNumValues(hid_t group, int& count) {
  std::vector<hsize_t> dims;
  if (vector_group(group)) {
    if (!member_extent(group, "Values", 3, dims)) return kOvDatasetFailure;
    if (!step_fits_file(group, dims)) return kOvBeyondFile;
    count = static_cast<int>(dims[1]);
    return 1;
  }
  if (!scalar_group(group) || !member_extent(group, "Values", 2, dims)) return kOvDatasetFailure;
  if (!step_fits_file(group, dims)) return kOvBeyondFile;
  if (!has_indices(group)) {
    count = static_cast<int>(dims[1]);
    return 1;
  }
  int stored = 0;
  hsize_t width = dims[1], h = index_chunk(width);
  int result = 1;
  for (hsize_t start = 0; start < width; start += h) {
    hsize_t cnt = std::min(h, width - start);
    std::vector<int> idx(cnt);
    result = ovtReadDset2DIntPortion(group, "Indices", 0, 1, start, cnt, idx.data());
    if (result < 0) return result;
    // -1 marks an unused column: a first row of 3, 7, -1, -1 counts as 2 values.
    stored += static_cast<int>(std::count_if(idx.begin(), idx.end(), [](int v) { return v != -1; }));
  }
  count = stored;
  return result;
}

int ovGetNumActive(hid_t group, int& count) {
  if (!dataset_group(group)) return kOvDatasetFailure;
  // A group without "Active" is a normal case, reported as success with a count of 0.
  if (!ovpDatasetExists(group, "Active")) {
    count = 0;
    return 1;
  }
  std::vector<hsize_t> dims;
  if (!member_extent(group, "Active", 2, dims)) return kOvDatasetFailure;
  count = static_cast<int>(dims[1]);
  return 1;
}

int ovGetNumComponents(hid_t group, int& count) {
  std::vector<hsize_t> dims;
  if (!vector_group(group) || !member_extent(group, "Values", 3, dims)) return kOvDatasetFailure;
  count = static_cast<int>(dims[2]);
  return 1;
}

// The limits are 25 bytes for time units and 100 for dataset units; a longer text is refused, not
// shortened.
int ovReadTimeUnits(hid_t group, std::string& units) { return read_units(group, "TimeUnits", 25, units); }
int ovReadDatasetUnits(hid_t group, std::string& units) {
  return read_units(group, "DatasetUnits", 100, units);
}

std::int64_t ovGetIndexReadChunk() { return ovpGetIndexReadChunk(); }
std::int64_t ovSetIndexReadChunk(std::int64_t count) { return ovpSetIndexReadChunk(count); }

}  // namespace tav
