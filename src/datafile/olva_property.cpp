// Properties: named 1-D arrays of one type stored as datasets in a group (usually the group's
// "PROPERTIES" subgroup), written once, read back with their exact count.
#include <cstring>

#include "datafile/olva_private.h"

namespace tav {

namespace {

// Stores and reads back small typed arrays, one HDF5 dataset per property. Numeric writers choose
// their storage through one shared helper and hand the array on, while string writers go straight
// to the string-array routine. A reader first learns the count (and for text the element size),
// sizes its buffer, and then reads with exactly those numbers. The query functions open the
// dataset themselves and check its shape and byte size before reporting a count. Names arrive as
// string views, which need not be null-terminated, so they are copied to a string before HDF5 gets
// them.
std::string cstr(std::string_view s) { return std::string(s); }

// The storage rule of the numeric writers: below 50 values compression is dropped; otherwise
// chunked exactly when c > 0, with a chunk of n/100 values kept within 10..1000 and n. A level of
// 0 asks for deflate without chunks, which HDF5 refuses at creation.
DSET_CREATE_PROPS property_record(int n, int compression) {
  // Only a positive level is replaced by -1 for short arrays: level 5 with 30 values becomes -1,
  // while level 5 with 50 values stays 5. Zero and negative levels pass through at any length.
  int c = (compression > 0 && n < 50) ? -1 : compression;
  DSET_CREATE_PROPS p;
  ovpInitDsetProps(p, 1, c > 0, c);
  hsize_t chunk = static_cast<hsize_t>(n / 100);
  if (chunk < 10) chunk = 10;
  if (chunk > 1000) chunk = 1000;
  // The cap at n comes last so that it wins over the floor of 10. For example, 5000 values give
  // chunks of 50, 200000 give 1000 instead of 2000, 300 give 10 instead of 3, and 5 give 5. HDF5
  // refuses a chunk larger than a fixed-size dimension.
  if (chunk > static_cast<hsize_t>(n)) chunk = static_cast<hsize_t>(n);
  ovpSetDsetPropsDim(p, 0, static_cast<hsize_t>(n), static_cast<hsize_t>(n), chunk);
  return p;
}

}  // namespace

hid_t ovOpenPropertyGroup(hid_t group, hid_t& props) {
  return props = ovpCreateGroup(group, "PROPERTIES", kOvKindProperties);
}

hid_t ovOpenExistingPropertyGroup(hid_t group, hid_t& props) {
  // Opens without creating, so a group that has no such subgroup yields a negative id in both
  // props and the result.
  return props = H5Gopen2(group, "PROPERTIES", H5P_DEFAULT);
}

hid_t ovpOpenOrCreatePropertyGroup(hid_t group, std::string_view path, hid_t& props) {
  {
    // Failing to open is an expected outcome here, so reporting is off for the probe alone. The
    // inner scope ends before the create call, whose errors are then reported as usual.
    ErrorReportOff off;
    props = H5Gopen2(group, cstr(path).c_str(), H5P_DEFAULT);
  }
  if (props < 0) props = ovpCreateGroup(group, path, kOvKindProperties);
  return props;
}

int ovWriteStringProperty(hid_t group, std::string_view name, const std::vector<std::string>& values,
                          int string_length) {
  return ovpWriteStringDsetArray(group, name, values, string_length);
}

// Writes a one-element array whose string length is the byte count of the text itself, so "metre"
// is passed with length 5.
int ovWriteStringProperty(hid_t group, std::string_view name, std::string_view value) {
  return ovpWriteStringDsetArray(group, name, {std::string(value)}, static_cast<int>(value.size()));
}

int ovWriteIntProperty(hid_t group, std::string_view name, int n, const int* values, int compression) {
  return ovpWriteNewDsetInt(group, name, H5T_NATIVE_INT, property_record(n, compression), values);
}

int ovWriteUIntProperty(hid_t group, std::string_view name, int n, const unsigned* values,
                        int compression) {
  return ovpWriteNewDsetUInt(group, name, H5T_NATIVE_UINT, property_record(n, compression), values);
}

int ovWriteFloatProperty(hid_t group, std::string_view name, int n, const float* values,
                         int compression) {
  return ovpWriteNewDsetFloat(group, name, property_record(n, compression), values);
}

int ovWriteDoubleProperty(hid_t group, std::string_view name, int n, const double* values,
                          int compression) {
  return ovpWriteNewDsetDouble(group, name, property_record(n, compression), values);
}

// The answer travels in exists; the result is 1 whether or not the dataset is there.
int ovPropertyExists(hid_t group, std::string_view name, bool& exists) {
  exists = ovpDatasetExists(group, name);
  return 1;
}

// Reports the first dimension as the count and leaves count untouched on any failure, because the
// value stays in n until all checks have passed.
int ovGetPropertyCount(hid_t group, std::string_view name, int& count) {
  int n = 0;
  H5Dset dset(H5Dopen2(group, cstr(name).c_str(), H5P_DEFAULT));
  if (!dset.ok()) return h5status(dset.get());
  H5Space space(H5Dget_space(dset));
  int rank = 0;
  std::vector<hsize_t> dims, maxdims;
  // The order matters: dims[0] may be looked at only after the extent has been read and the rank
  // is known to be at least 1.
  if (!space.ok() || H5Sis_simple(space) <= 0 || ovpGetSimpleDataspaceInfo(space, rank, dims, maxdims) < 0 ||
      rank < 1 || !ovpCount32(dims[0], n))
    return kOvBadDataspace;
  // Callers size their arrays by this count.
  H5Type type(H5Dget_type(dset));
  // The size is computed in double, so that huge dimensions in a damaged file cannot wrap an
  // integer product. All dimensions enter it: a 3 by 4 dataset of 8-byte values makes 96 bytes,
  // although the count is 3.
  double bytes = type.ok() ? static_cast<double>(H5Tget_size(type)) : 0.0;
  for (hsize_t d : dims) bytes *= static_cast<double>(d);
  if (!ovpFileCanHold(dset, bytes)) return kOvBeyondFile;
  count = n;
  return 1;
}

int ovGetStringPropertySize(hid_t group, std::string_view name, int& count, int& size) {
  H5Dset dset(H5Dopen2(group, cstr(name).c_str(), H5P_DEFAULT));
  if (!dset.ok()) return h5status(dset.get());
  H5Type type(H5Dget_type(dset));
  if (!type.ok()) return h5status(type.get());
  if (H5Tget_class(type) != H5T_STRING) return kOvWrongClass;
  int stored_size = 0, n = 0;
  if (!ovpCount32(H5Tget_size(type), stored_size)) return kOvBadDataspace;
  // The size is handed out before the dataspace is checked, so a later failure can leave size
  // changed and count not. Callers should use neither unless the result is positive.
  size = stored_size;
  H5Space space(H5Dget_space(dset));
  int rank = 0;
  std::vector<hsize_t> dims, maxdims;
  if (!space.ok() || H5Sis_simple(space) <= 0 || ovpGetSimpleDataspaceInfo(space, rank, dims, maxdims) < 0 ||
      rank != 1 || !ovpCount32(dims[0], n))
    return kOvBadDataspace;
  if (!ovpFileCanHold(dset, static_cast<double>(n) * static_cast<double>(stored_size))) return kOvBeyondFile;
  count = n;
  return 1;
}

// Codes: 1 signed integer, 2 four-byte float, 3 eight-byte float, 4 string, 5 unsigned integer, 11
// everything else. Integer width plays no part, so a 16-bit signed property also gives 1.
int ovGetPropertyType(hid_t group, std::string_view name, int& type_code) {
  H5Dset dset(H5Dopen2(group, cstr(name).c_str(), H5P_DEFAULT));
  if (!dset.ok()) return h5status(dset.get());
  H5Type type(H5Dget_type(dset));
  if (!type.ok()) return h5status(type.get());
  type_code = 11;
  switch (H5Tget_class(type)) {
    case H5T_INTEGER: {
      H5T_sign_t sign = H5Tget_sign(type);
      type_code = sign == H5T_SGN_2 ? 1 : sign == H5T_SGN_NONE ? 5 : 11;
      break;
    }
    case H5T_FLOAT: {
      size_t size = H5Tget_size(type);
      type_code = size == 4 ? 2 : size == 8 ? 3 : 11;
      break;
    }
    case H5T_STRING: type_code = 4; break;
    default: break;
  }
  return 1;
}

int ovReadStringProperty(hid_t group, std::string_view name, int n, int string_length,
                         std::vector<std::string>& values) {
  H5Dset dset(H5Dopen2(group, cstr(name).c_str(), H5P_DEFAULT));
  if (!dset.ok()) return h5status(dset.get());
  H5Type type(H5Dget_type(dset));
  if (!type.ok()) return h5status(type.get());
  if (H5Tget_class(type) != H5T_STRING) return kOvWrongClass;
  size_t size = H5Tget_size(type);
  // The caller's length must cover the stored element size; a shorter one is refused instead of
  // cutting the texts.
  if (string_length < static_cast<int>(size)) return kOvDatasetFailure;
  H5Space space(H5Dget_space(dset));
  int rank = 0;
  std::vector<hsize_t> dims, maxdims;
  if (!space.ok() || H5Sis_simple(space) <= 0 || ovpGetSimpleDataspaceInfo(space, rank, dims, maxdims) < 0 ||
      rank != 1 || dims[0] != static_cast<hsize_t>(n))
    return kOvDatasetFailure;
  H5Type mem(H5Tcopy(H5T_C_S1));
  H5Tset_size(mem, size);
  H5Tset_strpad(mem, H5T_STR_NULLTERM);
  // Elements lie back to back in slots of size bytes: with 3 strings of size 8 the third starts at
  // byte 16. The extra byte keeps the buffer non-empty when n is 0.
  std::vector<char> buf(static_cast<size_t>(n) * size + 1, '\0');
  herr_t r = H5Dread(dset, mem, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data());
  if (r >= 0) {
    values.clear();
    for (int i = 0; i < n; ++i) {
      const char* s = buf.data() + static_cast<size_t>(i) * size;
      // A text may fill its slot without a terminator, so the scan stops at the slot's end and
      // cannot run into the next element.
      values.emplace_back(s, strnlen(s, size));
    }
  }
  return h5status(r);
}

int ovReadStringPropertyAlloc(hid_t group, std::string_view name, int& count, int& size,
                              std::vector<std::string>& values) {
  int r = ovGetStringPropertySize(group, name, count, size);
  // With a count of 0 there is nothing to read, so the size query's own result is returned and
  // values keeps its contents.
  if (r <= 0 || count <= 0 || size <= 0) return r;
  return ovReadStringProperty(group, name, count, size, values);
}

int ovReadIntProperty(hid_t group, std::string_view name, int n, int* values) {
  return ovpReadDset1D(group, name, n, H5T_INTEGER, H5T_NATIVE_INT, values);
}
int ovReadUIntProperty(hid_t group, std::string_view name, int n, unsigned* values) {
  return ovpReadDset1D(group, name, n, H5T_INTEGER, H5T_NATIVE_UINT, values);
}
int ovReadFloatProperty(hid_t group, std::string_view name, int n, float* values) {
  return ovpReadDset1D(group, name, n, H5T_FLOAT, H5T_NATIVE_FLOAT, values);
}
// The class passed is the same as for the float reader; only the memory type differs, and HDF5
// converts to it while reading.
int ovReadDoubleProperty(hid_t group, std::string_view name, int n, double* values) {
  return ovpReadDset1D(group, name, n, H5T_FLOAT, H5T_NATIVE_DOUBLE, values);
}

}  // namespace tav
