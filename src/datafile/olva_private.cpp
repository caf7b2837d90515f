// Private routines: typed attributes, string datasets, the dataspace query, dataset creation
// records with their HDF5 creation properties, the library switches and the strided copies.
#include <algorithm>
#include <cstring>

#include "datafile/olva_private.h"

namespace tav {

// Moves attributes and datasets between memory and HDF5 files, and turns creation records into new
// datasets. The readers open an object, compare its stored shape with what the caller expects and
// only then transfer values. Failures come back as HDF5's negative status or as a kOv code. A new
// dataset starts from a record that is initialised and given its size axis by axis; write_new then
// hands it to ovpCreateDset, which derives a dataspace and a property list from it. The routines
// share ovlib, whose suppress switch lets some of the writers create a dataset without filling it.
OV_LIBRARY ovlib;

namespace {

// HDF5 wants NUL-terminated names, which a string_view does not promise. The temporary string
// lives until the end of the full expression, so cstr(name).c_str() stays valid for the call it is
// passed to, but must not be kept in a variable.
std::string cstr(std::string_view s) { return std::string(s); }

// A fixed-length string type with NUL-terminated padding of size bytes.
hid_t string_type(size_t size) {
  // H5T_C_S1 is a predefined type that cannot be modified, so a copy is resized. The caller owns
  // the returned identifier; a failed copy is returned as its negative value.
  hid_t t = H5Tcopy(H5T_C_S1);
  if (t >= 0) {
    H5Tset_size(t, size);
    H5Tset_strpad(t, H5T_STR_NULLTERM);
  }
  return t;
}

bool simple_extent(hid_t space, int& rank, std::vector<hsize_t>& dims) {
  return ovpSimpleExtent(space, rank, dims);
}

// Class, rank and count checks shared by the numeric attribute readers.
int read_numeric_attribute(hid_t handle, std::string_view name, int n, H5T_class_t cls, hid_t memtype,
                           void* values) {
  // Unlike the string reader, this open leaves HDF5's error report on, so a missing attribute is
  // reported as well as returned as a negative status.
  H5Attr attr(H5Aopen(handle, cstr(name).c_str(), H5P_DEFAULT));
  if (!attr.ok()) return h5status(attr.get());
  H5Type type(H5Aget_type(attr));
  if (!type.ok()) return h5status(type.get());
  if (H5Tget_class(type) != cls) return kOvWrongClass;
  H5Space space(H5Aget_space(attr));
  int rank = 0;
  std::vector<hsize_t> dims;
  // A scalar attribute has rank 0 and is refused here, even for n = 1. A failed H5Aget_space also
  // ends here, because ovpSimpleExtent rejects negative identifiers.
  if (!simple_extent(space, rank, dims) || rank != 1) return kOvBadDataspace;
  // H5Aread has no selection and transfers the whole attribute, so the count must match exactly: 4
  // stored values read into room for 3 would run past the caller's buffer.
  if (dims[0] != static_cast<hsize_t>(n)) return kOvWrongCount;
  return h5status(H5Aread(attr, memtype, values));
}

// Creates (or, when overwrite is set, opens an existing) attribute of n elements and writes it.
int write_numeric_attribute(hid_t handle, std::string_view name, int n, hid_t filetype, hid_t memtype,
                            const void* values, bool overwrite) {
  hsize_t dim = static_cast<hsize_t>(n);
  H5Space space(H5Screate_simple(1, &dim, &dim));
  if (!space.ok()) return h5status(space.get());
  // Starts out empty, so the ok() test after the overwrite block also serves as the test for
  // "nothing was opened" and leads to creation. Without overwrite, an existing attribute of that
  // name makes H5Acreate2 fail and its status is returned.
  H5Attr attr;
  if (overwrite) {
    bool exists = false;
    ovpAttributeExists(handle, name, exists);
    if (exists) {
      // An opened attribute keeps its stored type; filetype matters only when the attribute is
      // created. HDF5 converts from memtype during the write.
      attr.reset(H5Aopen(handle, cstr(name).c_str(), H5P_DEFAULT));
      // HDF5 writes the whole stored attribute from the caller's values: another count would
      // read past them.
      if (attr.ok()) {
        H5Space stored(H5Aget_space(attr));
        if (H5Sget_simple_extent_npoints(stored) != static_cast<hssize_t>(n)) return kOvWrongCount;
      }
    }
  }
  if (!attr.ok()) attr.reset(H5Acreate2(handle, cstr(name).c_str(), filetype, space, H5P_DEFAULT, H5P_DEFAULT));
  if (!attr.ok()) return h5status(attr.get());
  return h5status(H5Awrite(attr, memtype, values));
}

// Creates a dataset from the record and writes all its values (unless writes are suppressed
// and the caller honours that).
int write_new(hid_t handle, std::string_view name, const DSET_CREATE_PROPS& p, hid_t filetype,
              hid_t memtype, const void* values, bool honour_suppress) {
  // ovpCreateDset leaves the identifier untouched when it fails before the create call, so it
  // starts as an invalid value.
  hid_t id = -1;
  hid_t r = ovpCreateDset(handle, name, p, filetype, id);
  if (r < 0) return h5status(r);
  H5Dset dset(id);
  // The dataset already exists at this point: suppression skips the values but not the creation,
  // so the file keeps its structure. The result 0 is not an error.
  if (honour_suppress && ovpWritesSuppressed()) return 0;
  return h5status(H5Dwrite(dset, memtype, H5S_ALL, H5S_ALL, H5P_DEFAULT, values));
}

}  // namespace

// The negative test lets callers pass an unchecked identifier straight from HDF5. A scalar space
// succeeds with rank 0 and empty dims, so callers must test the rank before they use dims[0].
bool ovpSimpleExtent(hid_t space, int& rank, std::vector<hsize_t>& dims) {
  if (space < 0 || H5Sis_simple(space) <= 0) return false;
  rank = H5Sget_simple_extent_ndims(space);
  if (rank < 0) return false;
  dims.assign(static_cast<size_t>(rank), 0);
  return rank == 0 || H5Sget_simple_extent_dims(space, dims.data(), nullptr) >= 0;
}

// The identifier is returned open and the caller must close it. The result is computed before off
// is destroyed, so the report is still switched off during the open.
hid_t ovpProbeDataset(hid_t loc, std::string_view name) {
  ErrorReportOff off;
  return H5Dopen2(loc, cstr(name).c_str(), H5P_DEFAULT);
}

// Anything that fails to open as a dataset counts as absent, including a group of that name.
bool ovpDatasetExists(hid_t loc, std::string_view name) {
  H5Dset d(ovpProbeDataset(loc, name));
  return d.get() > 0;
}

// ---- Attributes ------------------------------------------------------------------------------

int ovpAttributeExists(hid_t handle, std::string_view name, bool& exists) {
  ErrorReportOff off;
  H5Attr attr(H5Aopen(handle, cstr(name).c_str(), H5P_DEFAULT));
  exists = attr.get() > 0;
  return 1;
}

bool ovpFileCanHold(hid_t obj, double bytes) {
  constexpr double kMostPacked = 1032.0;
  // H5Iget_file_id hands out a new reference to the file, which must be closed again or the file
  // would stay open after its owner closes it.
  const hid_t file = H5Iget_file_id(obj);
  if (file < 0) return false;
  hsize_t size = 0;
  const herr_t r = H5Fget_filesize(file, &size);
  H5Fclose(file);
  // Sizes are compared as doubles so that a huge declared count times its element size cannot wrap
  // round to a small number. A file of 1000 bytes is allowed up to 1,032,000 bytes of data.
  return r >= 0 && bytes <= kMostPacked * static_cast<double>(size);
}

int ovpReadStringAttribute(hid_t handle, std::string_view name, int n, std::vector<std::string>& text) {
  H5Attr attr;
  {
    // Only the open is silenced. The inner block ends the quiet period, so failures in the later
    // steps are reported as usual.
    ErrorReportOff off;
    attr.reset(H5Aopen(handle, cstr(name).c_str(), H5P_DEFAULT));
  }
  if (!attr.ok()) return h5status(attr.get());
  H5Type type(H5Aget_type(attr));
  if (!type.ok()) return h5status(type.get());
  if (H5Tget_class(type) != H5T_STRING) return kOvWrongClass;
  // One byte more than stored, so that a text filling its whole stored length still gets a
  // terminator: an 8-byte string is read into a 9-byte slot.
  size_t size = H5Tget_size(type) + 1;
  H5Space space(H5Aget_space(attr));
  int rank = 0;
  std::vector<hsize_t> dims;
  if (!simple_extent(space, rank, dims)) return kOvBadDataspace;
  // A single string may be stored either as a scalar or as an array of one; for other counts the
  // attribute must be one-dimensional with exactly n entries.
  bool fits = (rank == 0 && n == 1) || (rank == 1 && dims[0] == static_cast<hsize_t>(n));
  if (!fits) return kOvWrongCount;
  // Must come before the buffer is allocated, since both n and size have been matched to or taken
  // from the file's own header.
  if (!ovpFileCanHold(handle, static_cast<double>(n) * static_cast<double>(size))) return kOvBeyondFile;
  H5Type mem(string_type(size));
  std::vector<char> buf(static_cast<size_t>(n) * size, '\0');
  herr_t r = H5Aread(attr, mem, buf.data());
  if (r >= 0) {
    text.clear();
    // Slot i starts at i * size, and each string is built up to its first NUL, which drops the
    // padding. With size 9, the third string starts at byte 18. The caller's vector is replaced
    // only after a successful read.
    for (int i = 0; i < n; ++i) text.emplace_back(buf.data() + static_cast<size_t>(i) * size);
  }
  return h5status(r);
}

int ovpReadIntAttribute(hid_t handle, std::string_view name, int n, int* values) {
  return read_numeric_attribute(handle, name, n, H5T_INTEGER, H5T_NATIVE_INT, values);
}

int ovpReadFloatAttribute(hid_t handle, std::string_view name, int n, float* values) {
  bool exists = false;
  // Probes quietly first, so an absent float attribute gives -1 without an error report. The int
  // and double readers go straight to the open and do leave one.
  ovpAttributeExists(handle, name, exists);
  if (!exists) return -1;
  return read_numeric_attribute(handle, name, n, H5T_FLOAT, H5T_NATIVE_FLOAT, values);
}

int ovpReadDoubleAttribute(hid_t handle, std::string_view name, int n, double* values) {
  return read_numeric_attribute(handle, name, n, H5T_FLOAT, H5T_NATIVE_DOUBLE, values);
}

int ovpWriteStringAttribute(hid_t handle, std::string_view name, std::string_view text) {
  // The type has room for the terminator: "abc" is stored in 4 bytes. The attribute must not exist
  // yet, because H5Acreate2 refuses a name in use.
  H5Type type(string_type(text.size() + 1));
  hsize_t one = 1;
  H5Space space(H5Screate_simple(1, &one, &one));
  H5Attr attr(H5Acreate2(handle, cstr(name).c_str(), type, space, H5P_DEFAULT, H5P_DEFAULT));
  if (!attr.ok()) return h5status(attr.get());
  // H5Awrite reads text.size() + 1 bytes, one more than the view covers; the copy supplies the
  // final NUL.
  std::string s(text);
  return h5status(H5Awrite(attr, type, s.c_str()));
}

int ovpWriteIntAttribute(hid_t handle, std::string_view name, int n, const int* values) {
  return write_numeric_attribute(handle, name, n, H5T_NATIVE_INT, H5T_NATIVE_INT, values, true);
}

int ovpWriteFloatAttribute(hid_t handle, std::string_view name, int n, const float* values) {
  // The last argument is the overwrite flag: false here and in ovpWriteDoubleAttribute, true for
  // integers and for ovpRewriteDoubleAttribute.
  return write_numeric_attribute(handle, name, n, ovGetFileFloatType(), H5T_NATIVE_FLOAT, values, false);
}

int ovpWriteDoubleAttribute(hid_t handle, std::string_view name, int n, const double* values) {
  return write_numeric_attribute(handle, name, n, ovGetFileDoubleType(), H5T_NATIVE_DOUBLE, values,
                                 false);
}

int ovpRewriteDoubleAttribute(hid_t handle, std::string_view name, int n, const double* values) {
  return write_numeric_attribute(handle, name, n, ovGetFileDoubleType(), H5T_NATIVE_DOUBLE, values,
                                 true);
}

// ---- String datasets -------------------------------------------------------------------------

int ovpReadStringDset(hid_t handle, std::string_view name, std::string& text) {
  H5Dset dset(H5Dopen2(handle, cstr(name).c_str(), H5P_DEFAULT));
  if (!dset.ok()) return h5status(dset.get());
  H5Type type(H5Dget_type(dset));
  if (!type.ok()) return h5status(type.get());
  size_t size = H5Tget_size(type);
  H5Space space(H5Dget_space(dset));
  int rank = 0;
  std::vector<hsize_t> dims;
  if (!simple_extent(space, rank, dims) || rank != 1) return kOvBadDataspace;
  // Only a one-element, one-dimensional dataset is accepted; a scalar one has already been refused
  // by the rank test.
  if (dims[0] != 1) return kOvWrongCount;
  if (!ovpFileCanHold(dset, static_cast<double>(size))) return kOvBeyondFile;
  H5Type mem(string_type(size));
  // The extra zero byte lies beyond what H5Dread fills, so the assignment to text finds an end
  // even if the data has none. The text is left unchanged when the read fails.
  std::vector<char> buf(size + 1, '\0');
  herr_t r = H5Dread(dset, mem, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data());
  if (r >= 0) text = buf.data();
  return h5status(r);
}

int ovpWriteStringDset(hid_t handle, std::string_view name, std::string_view text) {
  H5Type type(string_type(text.size() + 1));
  hsize_t one = 1;
  H5Space space(H5Screate_simple(1, &one, &one));
  H5Plist plist(H5Pcreate(H5P_DATASET_CREATE));
  H5Pset_obj_track_times(plist, false);
  H5Dset dset(H5Dcreate2(handle, cstr(name).c_str(), type, space, H5P_DEFAULT, plist, H5P_DEFAULT));
  if (!dset.ok()) return h5status(dset.get());
  std::string s(text);
  return h5status(H5Dwrite(dset, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, s.c_str()));
}

int ovpWriteStringDsetArray(hid_t handle, std::string_view name, const std::vector<std::string>& data,
                            int string_length) {
  // For string_length 4 the width is 5, and "abcdef" is stored as "abcd" plus NUL. A negative
  // length is treated as 0, which leaves only the terminator.
  size_t width = static_cast<size_t>(std::max(string_length, 0)) + 1;
  hsize_t n = data.size();
  std::vector<char> buf(n * width, '\0');
  // Copies at most width - 1 bytes into each slot of the zeroed buffer, so the last byte of a slot
  // stays NUL and shorter strings are padded with zeros.
  for (size_t i = 0; i < n; ++i)
    std::memcpy(buf.data() + i * width, data[i].data(), std::min(data[i].size(), width - 1));
  H5Type type(string_type(width));
  H5Space space(H5Screate_simple(1, &n, &n));
  H5Plist plist(H5Pcreate(H5P_DATASET_CREATE));
  H5Pset_obj_track_times(plist, false);
  H5Pset_chunk(plist, 1, &n);
  H5Pset_deflate(plist, 9);
  H5Dset dset(H5Dcreate2(handle, cstr(name).c_str(), type, space, H5P_DEFAULT, plist, H5P_DEFAULT));
  if (!dset.ok()) return h5status(dset.get());
  return h5status(H5Dwrite(dset, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data()));
}

// ---- Dataspaces ------------------------------------------------------------------------------

int ovpGetSimpleDataspaceInfo(hid_t space, int& rank, std::vector<hsize_t>& dims,
                              std::vector<hsize_t>& maxdims) {
  rank = H5Sget_simple_extent_ndims(space);
  // At rank 0 or on failure the function leaves before touching dims and maxdims, which then still
  // hold whatever the caller had in them.
  if (rank <= 0) return rank;
  dims.assign(static_cast<size_t>(rank), 0);
  maxdims.assign(static_cast<size_t>(rank), 0);
  return H5Sget_simple_extent_dims(space, dims.data(), maxdims.data());
}

int ovpGetSimpleDataspaceInfoFromName(hid_t handle, std::string_view name, int& rank,
                                      std::vector<hsize_t>& dims, std::vector<hsize_t>& maxdims) {
  H5Dset dset(H5Dopen2(handle, cstr(name).c_str(), H5P_DEFAULT));
  if (!dset.ok()) return -1;
  H5Space space(H5Dget_space(dset));
  if (!space.ok()) return -1;
  return ovpGetSimpleDataspaceInfo(space, rank, dims, maxdims);
}

// ---- Dataset creation ------------------------------------------------------------------------

DSET_CREATE_PROPS& ovpInitDsetProps(DSET_CREATE_PROPS& p, int rank, bool chunked, int deflate) {
  p.rank = rank;
  p.chunked = chunked;
  p.dims.assign(static_cast<size_t>(rank), kOvAllBits);
  p.maxdims.assign(static_cast<size_t>(rank), kOvAllBits);
  p.chunkdims.assign(chunked ? static_cast<size_t>(rank) : 0, kOvAllBits);
  p.fillset = false;
  p.filltype = 0;
  p.fillvalue = nullptr;
  p.deflate = deflate;
  p.filters = 0;
  return p;
}

// Prepares a record for reuse. With the same rank, the dims and maxdims set earlier are kept, and
// so are the chunk sizes if the chunked flag is also the same. The fill value is dropped and
// deflate replaced, while the szip and shuffle bits carry over.
int ovpResetDsetProps(DSET_CREATE_PROPS& p, int rank, bool chunked, int deflate) {
  if (rank != p.rank) {
    p.rank = rank;
    p.chunked = chunked;
    p.dims.assign(static_cast<size_t>(rank), kOvAllBits);
    p.maxdims.assign(static_cast<size_t>(rank), kOvAllBits);
    p.chunkdims.assign(chunked ? static_cast<size_t>(rank) : 0, kOvAllBits);
  } else if (chunked != p.chunked) {
    p.chunked = chunked;
    p.chunkdims.assign(chunked ? static_cast<size_t>(rank) : 0, kOvAllBits);
  }
  p.fillset = false;
  p.filltype = 0;
  p.fillvalue = nullptr;
  p.deflate = deflate;
  return deflate;
}

// Empties the vectors but leaves rank as it was. Call ovpInitDsetProps before using the record
// again: ovpResetDsetProps with an equal rank would not size them anew.
void ovpFreeDsetProps(DSET_CREATE_PROPS& p) {
  p.dims.clear();
  p.maxdims.clear();
  p.chunkdims.clear();
}

int ovpSetDsetPropsDim(DSET_CREATE_PROPS& p, int axis, hsize_t dim, hsize_t maxdim, hsize_t chunk) {
  // Axes count from 0, so a record of rank 2 accepts 0 and 1.
  if (axis < 0 || axis >= p.rank) return kOvWrongCount;
  p.dims[axis] = dim;
  p.maxdims[axis] = maxdim;
  // The chunk argument is ignored for a contiguous record, whose chunkdims is empty.
  if (!p.chunkdims.empty()) p.chunkdims[axis] = chunk;
  return 1;
}

int ovpSetDsetPropsFill(DSET_CREATE_PROPS& p, hid_t filltype, const void* fillvalue) {
  p.fillset = true;
  p.filltype = filltype;
  // Only the pointer is stored. The value must stay alive until ovpBuildCreateProps has passed it
  // to HDF5, which makes its own copy.
  p.fillvalue = fillvalue;
  return 1;
}

int ovpSetDsetPropsSzip(DSET_CREATE_PROPS& p, bool on) {
  // Sets or clears one bit and leaves the other filter alone: with both filters on, filters is 3,
  // and switching szip off leaves 2, shuffle.
  p.filters = on ? (p.filters | kOvFilterSzip) : (p.filters & ~kOvFilterSzip);
  return 1;
}

int ovpSetDsetPropsShuffle(DSET_CREATE_PROPS& p, bool on) {
  p.filters = on ? (p.filters | kOvFilterShuffle) : (p.filters & ~kOvFilterShuffle);
  return 1;
}

hid_t ovpCreateDataspace(const DSET_CREATE_PROPS& p) {
  // A maximum of kOvAllBits makes an axis unlimited. HDF5 accepts a maximum above the current size
  // only for chunked datasets, so such a record must be chunked.
  return H5Screate_simple(p.rank, p.dims.data(), p.maxdims.data());
}

// The caller owns the returned list. On a chunk failure the list is closed here and the negative
// status takes the place of the identifier.
hid_t ovpBuildCreateProps(const DSET_CREATE_PROPS& p) {
  hid_t plist = H5Pcreate(H5P_DATASET_CREATE);
  if (plist <= 0) return plist;
  // No object times: the same run writes the same bytes, whenever it runs.
  H5Pset_obj_track_times(plist, false);
  if (p.chunked) {
    herr_t r = H5Pset_chunk(plist, p.rank, p.chunkdims.data());
    if (r < 0) {
      H5Pclose(plist);
      return r;
    }
  }
  bool szip = (p.filters & kOvFilterSzip) != 0;
  // Shuffle only reorders bytes and saves nothing by itself, so it is added only when deflate or
  // szip follows. HDF5 applies filters in the order they are added, so it has to come before both.
  if ((p.filters & kOvFilterShuffle) && (p.deflate != -1 || szip)) H5Pset_shuffle(plist);
  if (p.deflate != -1) H5Pset_deflate(plist, static_cast<unsigned>(p.deflate));
  if (p.fillset) H5Pset_fill_value(plist, p.filltype, p.fillvalue);
  if (szip) H5Pset_szip(plist, 33, 16);
  return plist;
}

hid_t ovpCreateDset(hid_t handle, std::string_view name, const DSET_CREATE_PROPS& p, hid_t filetype,
                    hid_t& dset) {
  H5Space space(ovpCreateDataspace(p));
  if (!space.ok()) return space.get();
  H5Plist plist(ovpBuildCreateProps(p));
  if (plist.get() < 0) return plist.get();
  // dset receives the result even when creation fails, and is then negative. On success the caller
  // must close it; write_new does so through H5Dset.
  dset = H5Dcreate2(handle, cstr(name).c_str(), filetype, space, H5P_DEFAULT, plist, H5P_DEFAULT);
  return dset;
}

int ovpWriteNewDset(hid_t handle, std::string_view name, const DSET_CREATE_PROPS& p, hid_t filetype,
                    hid_t memtype, const void* values) {
  // The last argument decides whether suppression applies. It does here and in the float and
  // double writers; the int, unsigned and unsigned char writers pass false and store their values
  // regardless.
  return write_new(handle, name, p, filetype, memtype, values, true);
}

int ovpWriteNewDsetInt(hid_t handle, std::string_view name, hid_t filetype,
                       const DSET_CREATE_PROPS& p, const int* values) {
  return write_new(handle, name, p, filetype, H5T_NATIVE_INT, values, false);
}

int ovpWriteNewDsetUInt(hid_t handle, std::string_view name, hid_t filetype,
                        const DSET_CREATE_PROPS& p, const unsigned* values) {
  return write_new(handle, name, p, filetype, H5T_NATIVE_UINT, values, false);
}

int ovpWriteNewDsetUChar(hid_t handle, std::string_view name, hid_t filetype,
                         const DSET_CREATE_PROPS& p, const unsigned char* values) {
  return write_new(handle, name, p, filetype, H5T_NATIVE_UCHAR, values, false);
}

int ovpWriteNewDsetFloat(hid_t handle, std::string_view name, const DSET_CREATE_PROPS& p,
                         const float* values) {
  return write_new(handle, name, p, H5T_NATIVE_FLOAT, H5T_NATIVE_FLOAT, values, true);
}

int ovpWriteNewDsetDouble(hid_t handle, std::string_view name, const DSET_CREATE_PROPS& p,
                          const double* values) {
  return write_new(handle, name, p, ovGetFileDoubleType(), H5T_NATIVE_DOUBLE, values, true);
}

// ---- Switches and other routines -------------------------------------------------------------

int ovpSetWriteSuppress(int value) {
  // The flag records that a value has been set, and nothing in these routines clears it. Writes
  // are resumed by passing 0: the flag stays true, but ovpWritesSuppressed then returns false.
  ovlib.write_suppress = true;
  ovlib.write_suppress_value = value;
  return value;
}
bool ovpGetWriteSuppressFlag() { return ovlib.write_suppress; }
int ovpGetWriteSuppressValue() { return ovlib.write_suppress_value; }
bool ovpWritesSuppressed() { return ovlib.write_suppress && ovlib.write_suppress_value != 0; }
std::int64_t ovpGetIndexReadChunk() { return ovlib.index_read_chunk; }
std::int64_t ovpSetIndexReadChunk(std::int64_t count) {
  ovlib.index_read_chunk = count;
  return count;
}

// Deletes links, not objects as such: an object that is also linked from elsewhere survives. A
// failure stops the loop, and the members removed before it stay removed.
int ovpDeleteGroupMembers(hid_t group) {
  H5G_info_t info;
  herr_t r = H5Gget_info(group, &info);
  if (r < 0) return r;
  // Removing a member renumbers the others: always take the first.
  for (hsize_t left = info.nlinks; left > 0; --left) {
    // The first call, without a buffer, only asks for the length. That length leaves out the
    // terminator, so a name of 5 characters needs a buffer of 6.
    ssize_t len = H5Lget_name_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, 0, nullptr, 0, H5P_DEFAULT);
    if (len < 0) return h5status(len);
    std::vector<char> name(static_cast<size_t>(len) + 1, '\0');
    ssize_t got = H5Lget_name_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, 0, name.data(),
                                     name.size(), H5P_DEFAULT);
    if (got < 0) return h5status(got);
    r = H5Ldelete(group, name.data(), H5P_DEFAULT);
    if (r < 0) return r;
  }
  return 1;
}

namespace {
template <typename T>
std::vector<T> gather(const T* source, int blocks, int gap_bytes, int block_length, int start) {
  std::vector<T> out(static_cast<size_t>(blocks) * block_length);
  const char* src = reinterpret_cast<const char*>(source + start);
  for (int b = 0; b < blocks; ++b) {
    // memcpy works on bytes, so a gap that is not a multiple of sizeof(T) and leaves src unaligned
    // can still be read.
    std::memcpy(out.data() + static_cast<size_t>(b) * block_length, src, sizeof(T) * block_length);
    src += sizeof(T) * block_length + gap_bytes;
  }
  return out;
}

template <typename T>
int scatter(const T* source, T* destination, int blocks, int gap, int block_length, int start) {
  T* dst = destination + start;
  for (int b = 0; b < blocks; ++b) {
    std::copy_n(source + static_cast<size_t>(b) * block_length, block_length, dst);
    dst += block_length + gap;
  }
  return 0;
}
}  // namespace

std::vector<double> ovpGatherDoubles(const double* source, int blocks, int gap_bytes, int block_length,
                                     int start) {
  return gather(source, blocks, gap_bytes, block_length, start);
}
std::vector<float> ovpGatherFloats(const float* source, int blocks, int gap_bytes, int block_length,
                                   int start) {
  return gather(source, blocks, gap_bytes, block_length, start);
}
int ovpScatterDoubles(const double* source, double* destination, int blocks, int gap, int block_length,
                      int start) {
  return scatter(source, destination, blocks, gap, block_length, start);
}
int ovpScatterFloats(const float* source, float* destination, int blocks, int gap, int block_length,
                     int start) {
  return scatter(source, destination, blocks, gap, block_length, start);
}

// ---- Whole reads -----------------------------------------------------------------------------

int ovpReadDset1D(hid_t handle, std::string_view name, int n, int type_class, hid_t memtype,
                  void* values) {
  H5Dset dset(H5Dopen2(handle, cstr(name).c_str(), H5P_DEFAULT));
  if (!dset.ok()) return h5status(dset.get());
  H5Type type(H5Dget_type(dset));
  if (!type.ok()) return h5status(type.get());
  // Only the class has to match, not the precision: HDF5 converts the stored numbers to memtype,
  // so a float dataset can be read into doubles.
  if (H5Tget_class(type) != type_class) return kOvWrongClass;
  H5Space space(H5Dget_space(dset));
  int rank = 0;
  std::vector<hsize_t> dims;
  // The extent must be exactly n because H5S_ALL reads the entire dataset into values. Any
  // mismatch of shape, like a failed read below, is reported as kOvDatasetFailure, whereas a
  // failed open returns HDF5's own status.
  if (!simple_extent(space, rank, dims) || rank != 1 || dims[0] != static_cast<hsize_t>(n))
    return kOvDatasetFailure;
  herr_t r = H5Dread(dset, memtype, H5S_ALL, H5S_ALL, H5P_DEFAULT, values);
  return r < 0 ? kOvDatasetFailure : r;
}

}  // namespace tav
