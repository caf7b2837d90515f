// Geometric paths: the tracks of moving points, one time step at a time. "Times" holds the
// step times, "Locations" (steps x paths x coordinates) the positions; paths may be added from
// one step to the next but never removed, and a path that did not exist at an earlier step
// reads as the group's null value there (the dataset's fill value). The group also keeps the
// smallest and largest value ever written for each coordinate.
#include <cfloat>

#include "datafile/olva_private.h"

namespace tav {

namespace {

int refuse(std::string_view message, int status = kOvFailure) {
  ovpErrorListAppend(message);
  return status;
}

// Extent of a member that must be simple: -4101 when it is not, -1 for another rank, else the
// open's negative status or 1.
int path_extent(hid_t group, const char* name, int rank, std::vector<hsize_t>& dims) {
  H5Dset d(H5Dopen2(group, name, H5P_DEFAULT));
  if (!d.ok()) return h5status(d.get());
  H5Space s(H5Dget_space(d));
  int have = 0;
  if (!ovpSimpleExtent(s, have, dims)) return kOvBadDataspace;
  return have == rank ? 1 : kOvFailure;
}

// Appends one step to "Locations", growing the path axis first when more paths come. The checks
// come before anything is written, so that a refused step leaves the group as it was.
int check_locations(hid_t group, int dimension, int n, hsize_t& stored_paths) {
  H5Dset d(ovpProbeDataset(group, "Locations"));
  if (!d.ok()) return h5status(d.get());
  H5Space s(H5Dget_space(d));
  if (!s.ok() || H5Sis_simple(s) <= 0) return refuse("Error-Geometric Paths data is not simple");
  int rank = 0;
  std::vector<hsize_t> dims;
  if (!ovpSimpleExtent(s, rank, dims) || rank != 3 || dims[2] != static_cast<hsize_t>(dimension))
    return refuse("Error-Can't get Geometric Paths data info");
  if (static_cast<hsize_t>(n) < dims[1]) return refuse("Error-Can't reduce the number of Geometric Paths");
  stored_paths = dims[1];
  return 1;
}

int grow_paths(hid_t group, hsize_t n) {
  H5Dset d(H5Dopen2(group, "Locations", H5P_DEFAULT));
  H5Space s(d.ok() ? H5Dget_space(d) : -1);
  int rank = 0;
  std::vector<hsize_t> dims;
  if (!ovpSimpleExtent(s, rank, dims) || rank != 3) return kOvFailure;
  dims[1] = n;
  return H5Dset_extent(d, dims.data()) < 0 ? kOvFailure : 1;
}

// Running extremes per coordinate, kept in "GeompathMins" and "GeompathMaxs".
int update_extremes(hid_t group, int dimension, int n, const double* locations) {
  bool has_min = false, has_max = false;
  ovpAttributeExists(group, "GeompathMins", has_min);
  ovpAttributeExists(group, "GeompathMaxs", has_max);
  if (has_min != has_max) return refuse("Error-Inconsistend mins and maxes of Geometric Paths");
  std::vector<double> mins(static_cast<size_t>(dimension), DBL_MAX);
  std::vector<double> maxs(static_cast<size_t>(dimension), -DBL_MAX);
  if (has_min) {
    int r = ovpReadDoubleAttribute(group, "GeompathMins", dimension, mins.data());
    if (r < 0) return r;
    if ((r = ovpReadDoubleAttribute(group, "GeompathMaxs", dimension, maxs.data())) < 0) return r;
  }
  // Null values take part like any other value.
  for (int i = 0; i < n * dimension; ++i) {
    int c = i % dimension;
    if (locations[i] < mins[c]) mins[c] = locations[i];
    if (locations[i] > maxs[c]) maxs[c] = locations[i];
  }
  int r = ovpRewriteDoubleAttribute(group, "GeompathMins", dimension, mins.data());
  if (r >= 0) r = ovpRewriteDoubleAttribute(group, "GeompathMaxs", dimension, maxs.data());
  if (r < 0 && !has_min) return refuse("Error-Can't setup mins and maxes of Geometric Paths");
  return r;
}

// One block of "Locations" per listed path (steps first_step.. of k, all coordinates).
int read_location_blocks(hid_t group, int m, const int* paths, int first_step, int k, double* values) {
  int dimension = 0;
  if (ovGetPathDimensionality(group, dimension) < 0)
    return refuse("Error-Unable to get particle dimensionality");
  if (m < 1 || first_step < 1 || k < 1) return kOvWrongCount;
  std::vector<hsize_t> s0(m), c0(m), s1(m), c1(m), s2(m), c2(m);
  for (int b = 0; b < m; ++b) {
    if (paths[b] < 1) return kOvWrongCount;
    s0[b] = static_cast<hsize_t>(first_step - 1);
    c0[b] = static_cast<hsize_t>(k);
    s1[b] = static_cast<hsize_t>(paths[b] - 1);
    c1[b] = 1;
    s2[b] = 0;
    c2[b] = static_cast<hsize_t>(dimension);
  }
  return ovpReadDset3DDoublePortions(group, "Locations", m, s0.data(), c0.data(), s1.data(), c1.data(),
                                     s2.data(), c2.data(), values);
}

}  // namespace

int ovCreateGeometricPathGroup(hid_t parent, std::string_view path, std::string_view guid,
                               int compression, hid_t& group, double null_value) {
  group = ovpCreateGroup(parent, path, kOvKindGeometricPaths);
  if (group < 0) return refuse("Failure creating Geometric Path Group", h5status(group));
  int r = ovpWriteStringDset(group, "Guid", guid);
  if (r < 0) return refuse("Failure writing GUID for Geometric Path Group", r);
  r = ovpWriteIntAttribute(group, "GeompathCompression", 1, &compression);
  if (r < 0) return refuse("Failure writing compression type for Geometric Path Group", r);
  r = ovpWriteDoubleAttribute(group, "GeompathNullvalue", 1, &null_value);
  if (r < 0) ovpErrorListAppend("Failure writing NULLVALUE for Geometric Path Group");
  return r;
}

// A step is checked whole before anything is stored, and a location write that fails takes its
// time back, so "Times" and "Locations" always hold the same steps. The coordinates per location
// must match those already stored.
int ovWriteParticleTimestep(hid_t group, int dimension, double time, int n, const double* locations) {
  if (n <= 0) return refuse("Error-Trying to save a timestep with 0 Geometric Paths");
  if (dimension < 1) return refuse("Error-Can't get Geometric Paths data info");
  int compression = -1;
  int r = ovpReadIntAttribute(group, "GeompathCompression", 1, &compression);
  if (r < 0) return r;

  bool has_locations = ovpDatasetExists(group, "Locations");
  hsize_t stored_paths = 0;
  double null_value = 0.0;
  if (has_locations) {
    if ((r = check_locations(group, dimension, n, stored_paths)) < 0) return r;
  } else if ((r = ovpReadDoubleAttribute(group, "GeompathNullvalue", 1, &null_value)) < 0) {
    return refuse("Error-Unable to read Geometric Path NullValue", r);
  }

  // Times: one more entry (the first step creates the dataset).
  bool has_times = ovpDatasetExists(group, "Times");
  std::vector<hsize_t> time_dims;
  if (has_times) {
    if ((r = path_extent(group, "Times", 1, time_dims)) < 0) return r;
    r = ovpAppendDset1DDouble(group, "Times", 1, &time);
  } else {
    DSET_CREATE_PROPS p;
    ovpInitDsetProps(p, 1, true, compression);
    ovpSetDsetPropsDim(p, 0, 1, H5S_UNLIMITED, 10);
    r = ovpWriteNewDsetDouble(group, "Times", p, &time);
    if (r < 0) return refuse("Error-Unable to write Geometric Path times", r);
  }
  if (r < 0) return r;

  if (!has_locations) {
    DSET_CREATE_PROPS p;
    ovpInitDsetProps(p, 3, true, compression);
    ovpSetDsetPropsDim(p, 0, 1, H5S_UNLIMITED, 1);
    ovpSetDsetPropsDim(p, 1, static_cast<hsize_t>(n), H5S_UNLIMITED, 20);
    ovpSetDsetPropsDim(p, 2, static_cast<hsize_t>(dimension), static_cast<hsize_t>(dimension),
                       static_cast<hsize_t>(dimension));
    ovpSetDsetPropsFill(p, H5T_NATIVE_DOUBLE, &null_value);
    r = ovpWriteNewDsetDouble(group, "Locations", p, locations);
  } else {
    r = 1;
    if (static_cast<hsize_t>(n) > stored_paths && grow_paths(group, static_cast<hsize_t>(n)) < 0)
      r = refuse("Error-Can't extend the space of the Geometric Paths");
    if (r >= 0)
      r = ovpAppendDset3DDoubleRows(group, "Locations", 1, static_cast<hsize_t>(n),
                                    static_cast<hsize_t>(dimension), locations);
  }
  if (r < 0) {
    // Take the time back (or remove the first one) so the two datasets stay in step.
    if (has_times) {
      H5Dset t(H5Dopen2(group, "Times", H5P_DEFAULT));
      if (t.ok()) H5Dset_extent(t, time_dims.data());
    } else {
      H5Ldelete(group, "Times", H5P_DEFAULT);
    }
    return r;
  }
  int status = r;
  r = update_extremes(group, dimension, n, locations);
  return r < 0 ? r : status;
}

int ovGetPathNullValue(hid_t group, double& null_value) {
  return ovpReadDoubleAttribute(group, "GeompathNullvalue", 1, &null_value);
}

namespace {
// One dimension (axis) of "Locations" (rank 3) or "Times" (rank 1).
int path_dimension(hid_t group, const char* name, int rank, int axis, int& value) {
  std::vector<hsize_t> dims;
  int r = path_extent(group, name, rank, dims);
  if (r < 0) return r;
  return ovpCount32(dims[axis], value) ? 1 : kOvFailure;
}
}  // namespace

int ovGetNumberOfPaths(hid_t group, int& n) { return path_dimension(group, "Locations", 3, 1, n); }
int ovGetPathDimensionality(hid_t group, int& dimension) {
  return path_dimension(group, "Locations", 3, 2, dimension);
}
int ovGetNumberOfPathTimes(hid_t group, int& t) { return path_dimension(group, "Times", 1, 0, t); }

int ovGetPathTimesArray(hid_t group, int t, double* times) {
  return ovpReadDset1DDouble(group, "Times", t, times);
}

int ovReadPathLocationsAtTime(hid_t group, int step, int first_path, int n, double* locations) {
  int dimension = 0;
  if (ovGetPathDimensionality(group, dimension) < 0)
    return refuse("Error-Unable to get particle dimensionality");
  if (step < 1 || first_path < 1 || n < 1) return kOvWrongCount;
  return ovpReadDset3DDoublePortion(group, "Locations", static_cast<hsize_t>(step - 1), 1,
                                    static_cast<hsize_t>(first_path - 1), static_cast<hsize_t>(n), 0,
                                    static_cast<hsize_t>(dimension), locations);
}

int ovReadPathLocationsForParticle(hid_t group, int path, int first_step, int k, double* locations) {
  return read_location_blocks(group, 1, &path, first_step, k, locations);
}

// The union of the paths' blocks arrives in the dataset's order (step, then path in increasing
// index, then coordinate), whatever the order of the list.
int ovReadPathLocationsForParticles(hid_t group, int m, const int* paths, int first_step, int k,
                                    double* locations) {
  return read_location_blocks(group, m, paths, first_step, k, locations);
}

}  // namespace tav
