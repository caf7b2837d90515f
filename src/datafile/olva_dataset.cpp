// Dataset groups: creation, the appending of time steps with their minimum and maximum, the
// partial writers, activity flags and the "NumTimes" limit.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <type_traits>

#include "datafile/olva_private.h"
#include "datafile/olva_timestep.h"

namespace tav {

namespace {

// Makes a zero-terminated copy for the HDF5 C calls, since a string_view need not end in a zero. A
// temporary result lives until the end of the full expression, long enough for a call that takes
// its c_str().
std::string cstr(std::string_view s) { return std::string(s); }

// The HDF5 type of T in memory. Any T other than float is described as double, so the templates
// below must be used with these two types only.
template <typename T>
hid_t native() {
  if constexpr (std::is_same_v<T, float>) return H5T_NATIVE_FLOAT;
  else return H5T_NATIVE_DOUBLE;
}

// "Times", "Mins" and "Maxs": one entry to start with, unlimited, chunks of 10 entries.
DSET_CREATE_PROPS series_record(int deflate) {
  DSET_CREATE_PROPS p;
  ovpInitDsetProps(p, 1, true, deflate);
  // HDF5 allows an unlimited dimension only with chunked storage, so a record that is to grow
  // needs a chunk size from the start.
  ovpSetDsetPropsDim(p, 0, 1, H5S_UNLIMITED, 10);
  return p;
}

// The group's null value, when its "PROPERTIES" subgroup holds a readable "nullvalue".
template <typename T>
bool read_null_value(hid_t group, T& null) {
  // A group without properties is an ordinary case here, so the lookup runs with error reporting
  // turned off for the whole function.
  ErrorReportOff off;
  hid_t id = -1;
  H5Group props(ovOpenExistingPropertyGroup(group, id));
  if (!props.ok()) return false;
  if constexpr (std::is_same_v<T, float>) return ovReadFloatProperty(props, "nullvalue", 1, &null) >= 0;
  else return ovReadDoubleProperty(props, "nullvalue", 1, &null) >= 0;
}

// Extremes of a scalar step, in double. Values equal to the null value (compared in the values'
// own precision) and NaN take no part; with nothing counted both become the null value (NaN when
// the group has none).
template <typename T>
void scalar_extremes(hid_t group, int n, const T* v, double& mn, double& mx) {
  T null{};
  bool has_null = read_null_value(group, null);
  // Starts with the bounds crossed, so that mn > mx after the loop can only mean that no value was
  // counted. The values 3, null, NaN, -2 give mn = -2 and mx = 3.
  mn = DBL_MAX;
  mx = -DBL_MAX;
  for (int i = 0; i < n; ++i) {
    T x = v[i];
    // NaN has to be tested by itself, because it compares unequal to everything, a NaN null value
    // included.
    if (std::isnan(x) || (has_null && x == null)) continue;
    double d = x;
    if (mn >= d) mn = d;
    if (!(mx >= d)) mx = d;
  }
  if (mn > mx) mn = mx = has_null ? static_cast<double>(null) : std::numeric_limits<double>::quiet_NaN();
}

// Extremes of the point magnitudes sqrt(sum of squares) of a vector step. Null components are
// left out of the sum (an all-null point counts as 0); a point with a NaN component is skipped.
template <typename T>
void vector_extremes(hid_t group, int n, int c, const T* v, double& mn, double& mx) {
  T null{};
  bool has_null = read_null_value(group, null);
  // The loop compares sums of squares and leaves the root to the end, which is enough because the
  // root keeps the order. The points (3, 4) and (0, 1) give 25 and 1, hence mx = 5 and mn = 1.
  mn = DBL_MAX;
  mx = -DBL_MAX;
  for (int p = 0; p < n; ++p) {
    double s = 0.0;
    bool nan = false;
    for (int k = 0; k < c; ++k) {
      // Values lie point by point with the c components together. The index is widened before the
      // multiplication, so large steps do not overflow int.
      T x = v[static_cast<size_t>(p) * c + k];
      if (std::isnan(x)) nan = true;
      if (has_null && x == null) continue;
      double d = x;
      s += d * d;
    }
    if (nan) continue;
    if (mn >= s) mn = s;
    if (!(mx >= s)) mx = s;
  }
  if (mn > mx) {
    mn = mx = has_null ? static_cast<double>(null) : std::numeric_limits<double>::quiet_NaN();
    // Leaves before the square roots, since mn and mx now hold the null value or NaN and not a sum
    // of squares; the root of a negative null value would be NaN.
    return;
  }
  mn = std::sqrt(mn);
  mx = std::sqrt(mx);
}

// One time step of a scalar (c = 0) or vector group. The order matters: "NumTimes" is raised
// before "Times" grows, so that every member is cut to the new limit - 1 and the step goes right
// after the kept ones. Steps already done are not undone when a later one fails.
template <typename T>
int append_step(hid_t g, double time, int n, int c, const T* values, bool given, double gmin,
                double gmax, std::int64_t* step_out) {
  // Checked before anything is read or written, so an empty step leaves the group as it was.
  if (n <= 0 || c < 0) return kOvNothingToWrite;
  bool vector = c > 0;
  double mn = gmin, mx = gmax;
  // Extremes are computed only when the caller gave none and there are values to scan; otherwise
  // gmin and gmax go into the file unchanged.
  if (!given && values) {
    if (vector) vector_extremes(g, n, c, values, mn, mx);
    else scalar_extremes(g, n, values, mn, mx);
  }
  bool has_values = ovpDatasetExists(g, "Values");
  bool has_times = ovpDatasetExists(g, "Times");
  bool has_mins = ovpDatasetExists(g, "Mins");
  bool has_maxs = ovpDatasetExists(g, "Maxs");
  int deflate = -1;
  // This attribute is required: without it the append ends here, before the first change to the
  // group. create_dataset writes it for new groups.
  int r = ovpReadIntAttribute(g, "DatasetCompression", 1, &deflate);
  if (r < 0) return r;

  // limit stays at -1 when the group has no step limit; the step number k is then taken from the
  // length of "Times" further down.
  int limit = -1;
  ovtReadNumTimes(g, limit);
  std::int64_t k = -1;
  if (limit >= 0) {
    ovtIncrementNumTimes(g);
    // k is the 1-based number of the new step. With a limit of 3 the new step is number 4 and goes
    // to row 3, even if more rows had been written earlier.
    k = limit + 1;
  }

  if (!has_times) {
    // The first step creates "Times" with its single entry already filled, so there is nothing to
    // append.
    r = ovpWriteNewDsetDouble(g, "Times", series_record(deflate), &time);
    if (r < 0) return r;
    if (k < 0) k = 1;
  } else {
    r = ovtAppendDset1DDouble(g, "Times", 1, &time);
    if (r < 0) return r;
    // Opened again after the append so that the extent includes the new entry. If "Times" held 4
    // entries, dims[0] is now 5, which is the 1-based number of this step.
    H5Dset times(H5Dopen2(g, "Times", H5P_DEFAULT));
    H5Space space(H5Dget_space(times));
    int rank = 0;
    std::vector<hsize_t> dims;
    if (!ovpSimpleExtent(space, rank, dims)) return kOvDatasetFailure;
    if (rank != 1) return kOvFailure;
    if (k < 0) k = static_cast<std::int64_t>(dims[0]);
  }

  // The type in the file and the type in memory are separate choices: doubles may be stored in the
  // form ovGetFileDoubleType selects, while the data are always handed over as native<T>().
  hid_t filetype = std::is_same_v<T, float> ? H5T_NATIVE_FLOAT : ovGetFileDoubleType();
  if (!has_values) {
    float fill = 0.0f;
    // The fill attribute marks a scalar group whose steps may get wider later. Vector groups do
    // not look at it, so their width is fixed.
    bool has_fill = !vector && ovpReadFloatAttribute(g, "DatasetExtendFillValue", 1, &fill) >= 0;
    T fill_t = static_cast<T>(fill);
    DSET_CREATE_PROPS p;
    hsize_t un = static_cast<hsize_t>(n);
    ovpInitDsetProps(p, vector ? 3 : 2, true, deflate);
    // Each chunk covers a single step, so adding a step adds chunks and leaves the existing ones
    // alone.
    ovpSetDsetPropsDim(p, 0, 1, H5S_UNLIMITED, 1);
    // A fixed width uses one chunk per step. An extendable width is unlimited and uses chunks of
    // at most 50 values: n = 200 gives chunks of 50, n = 20 gives chunks of 20.
    ovpSetDsetPropsDim(p, 1, un, has_fill ? H5S_UNLIMITED : un, has_fill ? std::min<hsize_t>(un, 50) : un);
    if (vector) ovpSetDsetPropsDim(p, 2, static_cast<hsize_t>(c), static_cast<hsize_t>(c), static_cast<hsize_t>(c));
    // The fill value is passed by address with its type, so it must be the converted fill_t and
    // not the float read from the attribute.
    if (has_fill) ovpSetDsetPropsFill(p, native<T>(), &fill_t);
    hid_t id = -1;
    hid_t created = ovpCreateDset(g, "Values", p, filetype, id);
    if (created >= 0) H5Dclose(id);
    // Records the precision of "Values" in the group: 0 for float, 1 for double.
    int data_type = std::is_same_v<T, float> ? 0 : 1;
    ovpWriteIntAttribute(g, "Data Type", 1, &data_type);
    if (created < 0) return h5status(created);
  } else {
    // Grows "Values" by one row for the new step; the values themselves are written at the very
    // end.
    r = vector ? ovtExtendDset3DRows(g, "Values", 1, static_cast<hsize_t>(n), static_cast<hsize_t>(c), filetype)
               : ovtExtendDset2DRows(g, "Values", 1, static_cast<hsize_t>(n), filetype);
    if (r < 0) return kOvDatasetFailure;
  }

  // The extremes were computed in double and are stored in the precision of the values.
  T tmin = static_cast<T>(mn), tmax = static_cast<T>(mx);
  // "Mins" and "Maxs" are created together and grow together, so that entry k - 1 of both belongs
  // to step k.
  if (!has_mins && !has_maxs) {
    DSET_CREATE_PROPS p = series_record(deflate);
    if constexpr (std::is_same_v<T, float>) {
      r = ovpWriteNewDsetFloat(g, "Mins", p, &tmin);
      if (r >= 0) r = ovpWriteNewDsetFloat(g, "Maxs", p, &tmax);
    } else {
      r = ovpWriteNewDsetDouble(g, "Mins", p, &tmin);
      if (r >= 0) r = ovpWriteNewDsetDouble(g, "Maxs", p, &tmax);
    }
  } else if (has_mins != has_maxs) {
    // With only one of the two present, the records cannot be kept in step, so the append fails.
    // "Times" and "Values" have already grown by then.
    return kOvNoRoom;
  } else if constexpr (std::is_same_v<T, float>) {
    r = ovtAppendDset1DFloat(g, "Mins", 1, &tmin);
    if (r >= 0) r = ovtAppendDset1DFloat(g, "Maxs", 1, &tmax);
  } else {
    r = ovtAppendDset1DDouble(g, "Mins", 1, &tmin);
    if (r >= 0) r = ovtAppendDset1DDouble(g, "Maxs", 1, &tmax);
  }
  if (r < 0) return r;
  // Set before the early return below, because the callers that pass no values are the ones that
  // need the step number.
  if (step_out) *step_out = k;
  // Without values the row now exists but is not written; the partial writers fill it afterwards.
  if (!values) return r;

  // Step numbers count from 1 and rows from 0, so step 4 is written to row 3.
  hsize_t row = static_cast<hsize_t>(k - 1);
  if (vector)
    return ovpWriteDset3DPortion(g, "Values", native<T>(), row, 1, 0, static_cast<hsize_t>(n), 0,
                                 static_cast<hsize_t>(c), values);
  return ovpWriteDset2DPortion(g, "Values", native<T>(), row, 1, 0, static_cast<hsize_t>(n), values);
}

hid_t create_dataset(hid_t parent, std::string_view path, std::string_view kind, std::string_view units,
                     std::string_view time_units, int compression, hid_t& group) {
  // Re-creating replaces the old group with everything below it.
  hid_t old;
  {
    // This object lives just for the probing open, because a missing group is the normal case for
    // a new path; the deletion below reports errors as usual.
    ErrorReportOff off;
    old = H5Gopen2(parent, cstr(path).c_str(), H5P_DEFAULT);
  }
  if (old >= 0) {
    // The handle is closed before the link is removed, since HDF5 keeps an unlinked object alive
    // for as long as it is open.
    H5Gclose(old);
    H5Ldelete(parent, cstr(path).c_str(), H5P_DEFAULT);
  }
  group = ovpCreateGroup(parent, path, kind);
  if (group < 0) return group;
  int r = ovpWriteStringAttribute(group, "TimeUnits", time_units);
  if (r >= 0) r = ovpWriteStringAttribute(group, "DatasetUnits", units);
  if (r >= 0) r = ovpWriteIntAttribute(group, "DatasetCompression", 1, &compression);
  if (r < 0) {
    // On failure the group is closed here and the handle set to -1, so the caller has nothing to
    // close. On success the open handle is the caller's, both as the result and in group.
    H5Gclose(group);
    group = -1;
    return r;
  }
  return group;
}

}  // namespace

// ---- Creation ----------------------------------------------------------------------------------

hid_t ovCreateScalarDataset(hid_t parent, std::string_view path, std::string_view units,
                            std::string_view time_units, int compression, hid_t& group) {
  return create_dataset(parent, path, kOvKindScalar, units, time_units, compression, group);
}

hid_t ovCreateVectorDataset(hid_t parent, std::string_view path, std::string_view units,
                            std::string_view time_units, int compression, hid_t& group) {
  return create_dataset(parent, path, kOvKindVector, units, time_units, compression, group);
}

// Returns 1 or -1 and not the group id, which arrives only through group. The fill attribute must
// be in place before the first step, because append_step looks for it only when it creates
// "Values".
int ovCreateScalarDatasetExtendable(hid_t parent, std::string_view path, std::string_view units,
                                    std::string_view time_units, float fill, int compression,
                                    hid_t& group) {
  if (ovCreateScalarDataset(parent, path, units, time_units, compression, group) < 0) return -1;
  if (ovpWriteFloatAttribute(group, "DatasetExtendFillValue", 1, &fill) < 0) {
    ovpErrorListAppend("Error: couldn't add the fill value to this stupid data set");
    return -1;
  }
  return 1;
}

// Widens all steps at once, so "Values" must already exist, which takes at least one step. It
// works for scalar groups created with a fill value; otherwise the width has a fixed maximum and
// HDF5 refuses a larger one. The added cells read as the fill value.
int ovExtendScalarDataset(hid_t group, int n) {
  H5Dset values(H5Dopen2(group, "Values", H5P_DEFAULT));
  if (!values.ok()) {
    ovpErrorListAppend("Error: couldn't extend this stupid data set");
    return -1;
  }
  H5Space space(H5Dget_space(values));
  if (!space.ok() || H5Sis_simple(space) <= 0) {
    ovpErrorListAppend("Error-Dataset Values are not simple");
    return -1;
  }
  int rank = 0;
  std::vector<hsize_t> dims;
  if (!ovpSimpleExtent(space, rank, dims) || rank != 2) {
    ovpErrorListAppend("Error-Can't get dataset info or rank is wrong");
    return -1;
  }
  // With 100 values per step, n = 150 gives 150, while n = 50 or a negative n leaves 100. dims[0]
  // is passed on unchanged, so the number of steps stays the same.
  dims[1] = std::max(dims[1], static_cast<hsize_t>(std::max(n, 0)));  // never shrinks
  herr_t r = H5Dset_extent(values, dims.data());
  if (r < 0) ovpErrorListAppend("Error-Can't extend the space of the Data Set");
  return r;
}

// ---- Appends -----------------------------------------------------------------------------------

int ovAppendScalarStep(hid_t group, double time, int n, const float* values) {
  // c = 0 selects the scalar layout, and false makes append_step scan the values, so the two zeros
  // after it are never stored as long as values is not null.
  return append_step<float>(group, time, n, 0, values, false, 0, 0, nullptr);
}
int ovAppendScalarStepMinMax(hid_t group, double time, int n, const float* values, float min, float max) {
  // true makes append_step store the given bounds without comparing them with the values.
  return append_step<float>(group, time, n, 0, values, true, min, max, nullptr);
}
int ovAppendScalarStepFloat(hid_t group, double time, int n, const float* values) {
  return ovAppendScalarStep(group, time, n, values);
}
int ovAppendScalarStepFloatMinMax(hid_t group, double time, int n, const float* values, float min,
                                  float max) {
  return ovAppendScalarStepMinMax(group, time, n, values, min, max);
}
int ovAppendScalarStepDouble(hid_t group, double time, int n, const double* values) {
  // Instantiates the double version, which creates "Values", "Mins" and "Maxs" with double data
  // and sets "Data Type" to 1 on the first step.
  return append_step<double>(group, time, n, 0, values, false, 0, 0, nullptr);
}
int ovAppendScalarStepDoubleMinMax(hid_t group, double time, int n, const double* values, double min,
                                   double max) {
  return append_step<double>(group, time, n, 0, values, true, min, max, nullptr);
}
int ovAppendVectorStep(hid_t group, double time, int n, int c, const float* values) {
  // c has to be tested here as well, because append_step takes c = 0 as a scalar step and would go
  // on to write one.
  if (n <= 0 || c <= 0) return kOvNothingToWrite;
  return append_step<float>(group, time, n, c, values, false, 0, 0, nullptr);
}
int ovAppendVectorStepMinMax(hid_t group, double time, int n, int c, const float* values, float min,
                             float max) {
  return ovAppendVectorStepFloatMinMax(group, time, n, c, values, min, max);
}
int ovAppendVectorStepFloat(hid_t group, double time, int n, int c, const float* values) {
  return ovAppendVectorStep(group, time, n, c, values);
}
int ovAppendVectorStepFloatMinMax(hid_t group, double time, int n, int c, const float* values,
                                  double min, double max) {
  // The bounds come in as double and are narrowed to float when append_step stores them. They
  // stand for magnitudes of points, not for single components.
  if (n <= 0 || c <= 0) return kOvNothingToWrite;
  return append_step<float>(group, time, n, c, values, true, min, max, nullptr);
}
int ovAppendVectorStepDouble(hid_t group, double time, int n, int c, const double* values) {
  if (n <= 0 || c <= 0) return kOvNothingToWrite;
  return append_step<double>(group, time, n, c, values, false, 0, 0, nullptr);
}
int ovAppendVectorStepDoubleMinMax(hid_t group, double time, int n, int c, const double* values,
                                   double min, double max) {
  if (n <= 0 || c <= 0) return kOvNothingToWrite;
  return append_step<double>(group, time, n, c, values, true, min, max, nullptr);
}

// ---- Partial writers ---------------------------------------------------------------------------

int ovInitializeScalarStep(hid_t group, double time, int n, float min, float max, std::int64_t& step) {
  // Null values make append_step reserve the row and record time and bounds only. The returned
  // step counts from 1 and is the number that the portion writers and ovWriteStepMinMax expect.
  return append_step<float>(group, time, n, 0, nullptr, true, min, max, &step);
}

int ovInitializeVectorStep(hid_t group, double time, int n, int c, float min, float max,
                           std::int64_t& step) {
  if (n <= 0 || c <= 0) return kOvNothingToWrite;
  return append_step<float>(group, time, n, c, nullptr, true, min, max, &step);
}

// Step and first count from 1. Step 3, first 11 and count 5 write row 2, columns 10 to 14. The row
// must exist already, and "Mins" and "Maxs" are not touched; ovWriteStepMinMax updates them.
int ovWriteScalarStepPortion(hid_t group, int step, int count, int first, const float* values) {
  if (count <= 0) return kOvNothingToWrite;
  if (step < 1 || first < 1) return kOvWrongCount;
  return ovpWriteDset2DPortion(group, "Values", H5T_NATIVE_FLOAT, static_cast<hsize_t>(step - 1), 1,
                               static_cast<hsize_t>(first - 1), static_cast<hsize_t>(count), values);
}

// Writes a block of count points by c components, where both starting positions count from 1. With
// first_point 2, count 3, first_component 1 and c = 2, it covers points 1 to 3 and components 0
// and 1, counted from 0.
int ovWriteVectorStepPortion(hid_t group, int step, int count, int c, int first_point,
                             int first_component, const float* values) {
  if (count <= 0 || c <= 0) return kOvNothingToWrite;
  if (step < 1 || first_point < 1 || first_component < 1) return kOvWrongCount;
  return ovpWriteDset3DPortion(group, "Values", H5T_NATIVE_FLOAT, static_cast<hsize_t>(step - 1), 1,
                               static_cast<hsize_t>(first_point - 1), static_cast<hsize_t>(count),
                               static_cast<hsize_t>(first_component - 1), static_cast<hsize_t>(c), values);
}

// Replaces existing entries and does not add new ones. "Mins" goes first, and if that fails "Maxs"
// keeps its old value.
int ovWriteStepMinMax(hid_t group, int step, float min, float max) {
  if (step < 1) return kOvWrongCount;
  hsize_t at = static_cast<hsize_t>(step - 1);
  int r = ovpWriteDset1DFloatPortion(group, "Mins", at, 1, &min);
  if (r >= 0) r = ovpWriteDset1DFloatPortion(group, "Maxs", at, 1, &max);
  return r;
}

int ovWriteScalarValuesAtIndices(hid_t group, int step, int count, const int* points, const float* values) {
  if (count <= 0) return kOvNothingToWrite;
  if (step < 1) return kOvWrongCount;
  std::vector<hsize_t> coords;
  coords.reserve(static_cast<size_t>(count) * 2);
  for (int i = 0; i < count; ++i) {
    // All indices are checked while the list is built, so one index below 1 rejects the call
    // before anything is written.
    if (points[i] < 1) return kOvWrongCount;
    // One pair of row and column for each point, counted from 0: step 2 with points 1 and 5 gives
    // (1, 0) and (1, 4).
    coords.insert(coords.end(), {static_cast<hsize_t>(step - 1), static_cast<hsize_t>(points[i] - 1)});
  }
  // The point routine serves reading and writing through one non-const buffer, so it gets a copy
  // and the caller's array stays const.
  std::vector<float> v(values, values + count);
  int r = ovtReadWriteDsetPoints(group, true, "Values", static_cast<size_t>(count), coords.data(), 2, v.data());
  if (r < 0) return r;
  int steps = 0, n = 0;
  if ((r = ovCountTimeSteps(group, steps)) < 0) return r;
  if ((r = ovGetNumValues(group, n)) < 0) return r;
  // Reads the whole step back, because the new values alone do not tell the new extremes: if the
  // old maximum was overwritten by something smaller, the maximum may now lie at a point that was
  // not passed in.
  std::vector<float> row(static_cast<size_t>(n));
  if ((r = ovReadScalarStep(group, step, n, row.data())) < 0) return r;
  double mn, mx;
  scalar_extremes(group, n, row.data(), mn, mx);
  // The bounds are updated only where both records exist; a group without them still gets its
  // values.
  if (ovpDatasetExists(group, "Mins") && ovpDatasetExists(group, "Maxs"))
    ovWriteStepMinMax(group, step, static_cast<float>(mn), static_cast<float>(mx));
  return 1;
}

// ---- Activity flags ----------------------------------------------------------------------------

int ovInitializeActiveStep(hid_t group, int n, std::int64_t& rows) {
  if (n <= 0) return kOvNothingToWrite;
  int deflate = 0;
  // Here a missing compression attribute means no compression and not a failure, in contrast to
  // append_step.
  if (ovpReadIntAttribute(group, "DatasetCompression", 1, &deflate) < 0) deflate = 0;
  if (!ovpDatasetExists(group, "Active")) {
    DSET_CREATE_PROPS p;
    ovpInitDsetProps(p, 2, true, deflate);
    // The same layout as a scalar step of fixed width: one row of n flag bytes per step, rows
    // unlimited, one row per chunk.
    ovpSetDsetPropsDim(p, 0, 1, H5S_UNLIMITED, 1);
    ovpSetDsetPropsDim(p, 1, static_cast<hsize_t>(n), static_cast<hsize_t>(n), static_cast<hsize_t>(n));
    hid_t id = -1;
    hid_t r = ovpCreateDset(group, "Active", p, H5T_NATIVE_UCHAR, id);
    if (r < 0) return h5status(r);
    H5Dclose(id);
    // The new dataset starts with one row, so the first step is number 1 and its flags are still
    // to be written.
    rows = 1;
    return 0;
  }
  // From the second step on, one row is added and the new row count is read back. That count is
  // also the 1-based number of the new step.
  int r = ovtExtendDset2DRows(group, "Active", 1, static_cast<hsize_t>(n), H5T_NATIVE_UCHAR);
  if (r < 0) return r;
  H5Dset active(H5Dopen2(group, "Active", H5P_DEFAULT));
  H5Space space(H5Dget_space(active));
  int rank = 0;
  std::vector<hsize_t> dims, maxdims;
  if (!space.ok() || H5Sis_simple(space) <= 0) return kOvDatasetFailure;
  if (ovtGetSimpleDataspaceInfoFromName(group, "Active", false, rank, dims, maxdims) < 0 || rank != 2)
    return kOvFailure;
  rows = static_cast<std::int64_t>(dims[0]);
  return r;
}

// Reserves the row first and then fills it; rows - 1 is the row just added. If the write fails,
// the added row remains.
int ovAppendActiveStep(hid_t group, int n, const unsigned char* flags) {
  std::int64_t rows = 0;
  int r = ovInitializeActiveStep(group, n, rows);
  if (r < 0) return r;
  return ovpWriteDset2DPortion(group, "Active", H5T_NATIVE_UCHAR, static_cast<hsize_t>(rows - 1), 1, 0,
                               static_cast<hsize_t>(n), flags);
}

// Fills part of a row reserved by ovInitializeActiveStep, with step and first counting from 1 as
// in the writers for "Values".
int ovWriteActiveStepPortion(hid_t group, int step, int count, int first, const unsigned char* flags) {
  if (count <= 0) return kOvNothingToWrite;
  if (step < 1 || first < 1) return kOvWrongCount;
  return ovpWriteDset2DPortion(group, "Active", H5T_NATIVE_UCHAR, static_cast<hsize_t>(step - 1), 1,
                               static_cast<hsize_t>(first - 1), static_cast<hsize_t>(count), flags);
}

// ---- Step limit --------------------------------------------------------------------------------

int ovSetNumTimes(hid_t group, int m) {
  if (m < 0) return kOvFailure;  // a negative limit would place the next step before row 0
  int count = 0;
  // When the steps cannot be counted, the rows of "Values" serve as the upper bound instead. In
  // both cases m may equal the number of steps but not exceed it.
  if (ovCountTimeSteps(group, count) < 0) {
    H5Dset values(H5Dopen2(group, "Values", H5P_DEFAULT));
    if (!values.ok()) return h5status(values.get());
    H5Space space(H5Dget_space(values));
    if (!space.ok()) return h5status(space.get());
    int rank = 0;
    std::vector<hsize_t> dims;
    if (!ovpSimpleExtent(space, rank, dims) || rank < 1) return kOvDatasetFailure;
    if (static_cast<hsize_t>(m) > dims[0]) return kOvFailure;
  } else if (m > count) {
    return kOvFailure;
  }
  // Only the limit changes here; no rows are removed. With m = 4 out of 10 steps, the next append
  // becomes step 5 and goes to row 4.
  return ovpWriteIntAttribute(group, "NumTimes", 1, &m);
}

}  // namespace tav
