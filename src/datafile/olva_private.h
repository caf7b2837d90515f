// Private routines of the OLVA library: the library state, the error-message list, group
// creation and search, typed attributes, string datasets, dataset creation records and the
// whole-dataset, portion and append transfers. Callers outside src/datafile use olva.h.
//
// Starts are 0-based element offsets and counts are numbers of elements; the public operations
// convert the program's 1-based steps and points.
#pragma once

#include <hdf5.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datafile/olva.h"

namespace tav {

// ---- Library state ---------------------------------------------------------------------------
struct OV_LIBRARY {
  bool initialized = false;
  bool big_endian = false;  // file float/double types are IEEE big-endian
  bool write_suppress = false;
  int write_suppress_value = 0;
  std::int64_t index_read_chunk = 2000000;  // "Indices" entries read at a time
};
extern OV_LIBRARY ovlib;

// HDF5's reports and the library's own messages, kept instead of printed. At most 256 messages
// of at most 255 characters; later ones are dropped until the next clear.
struct ERROR_MESSAGE_LIST {
  std::vector<std::string> slots;
  int count = 0;
};
extern ERROR_MESSAGE_LIST ov_errors;
inline constexpr int kOvErrorSlots = 256;
inline constexpr int kOvErrorSlotLength = 256;

void ovpErrorListAppend(std::string_view text);
void ovpErrorListClear();
herr_t ovpErrorHandler(hid_t stack, void* client_data);
herr_t ovpErrorWalkEntry(unsigned n, const H5E_error2_t* entry, void* client_data);
// Installs ovpErrorHandler as HDF5's automatic report.
void ovpErrorInstall();

// ---- Small owners of HDF5 identifiers --------------------------------------------------------
// Every routine closes what it opened; these make that hold on every return path.
template <herr_t (*Close)(hid_t)>
class H5Own {
 public:
  H5Own() = default;
  explicit H5Own(hid_t id) : id_(id) {}
  H5Own(const H5Own&) = delete;
  H5Own& operator=(const H5Own&) = delete;
  H5Own(H5Own&& o) noexcept : id_(o.id_) { o.id_ = -1; }
  H5Own& operator=(H5Own&& o) noexcept {
    if (this != &o) {
      reset();
      id_ = o.id_;
      o.id_ = -1;
    }
    return *this;
  }
  ~H5Own() { reset(); }
  void reset(hid_t id = -1) {
    if (id_ >= 0) Close(id_);
    id_ = id;
  }
  hid_t release() {
    hid_t id = id_;
    id_ = -1;
    return id;
  }
  hid_t get() const { return id_; }
  operator hid_t() const { return id_; }
  bool ok() const { return id_ >= 0; }

 private:
  hid_t id_ = -1;
};
using H5Dset = H5Own<H5Dclose>;
using H5Space = H5Own<H5Sclose>;
using H5Type = H5Own<H5Tclose>;
using H5Attr = H5Own<H5Aclose>;
using H5Group = H5Own<H5Gclose>;
using H5Plist = H5Own<H5Pclose>;

// Switches HDF5's automatic error report off for its lifetime (a probe of something that may be
// absent), restoring the previous handler afterwards, so an expected failure leaves no message.
class ErrorReportOff {
 public:
  ErrorReportOff();
  ~ErrorReportOff();
  ErrorReportOff(const ErrorReportOff&) = delete;
  ErrorReportOff& operator=(const ErrorReportOff&) = delete;

 private:
  H5E_auto2_t func_ = nullptr;
  void* data_ = nullptr;
};

// A negative HDF5 result (herr_t or hid_t) as a status.
inline int h5status(std::int64_t r) { return r < 0 ? (r < INT32_MIN ? -1 : static_cast<int>(r)) : static_cast<int>(r > INT32_MAX ? INT32_MAX : r); }

// A stored extent as a 32-bit count; false when it does not fit (a file may declare more values
// than an int can count, and a wrapped count would be handed out negative).
inline bool ovpCount32(hsize_t extent, int& count) {
  if (extent > static_cast<hsize_t>(INT32_MAX)) return false;
  count = static_cast<int>(extent);
  return true;
}

// Whether the file of obj can hold `bytes` of data: no more than its size times 1032, the most
// that deflate packs into one byte. A declared size beyond that is a damaged or hostile header,
// refused before anything is sized by it.
bool ovpFileCanHold(hid_t obj, double bytes);

// Opens name below loc with the report off; -1 when absent.
hid_t ovpProbeDataset(hid_t loc, std::string_view name);
bool ovpDatasetExists(hid_t loc, std::string_view name);

// ---- Groups ----------------------------------------------------------------------------------
// Creates the missing groups along path (only the last one gets the kind) and returns the last
// group, open; an existing last group must already be of that kind.
hid_t ovpCreateGroup(hid_t parent, std::string_view path, std::string_view kind);

struct GROUP_SEARCH {
  std::string kind;
  bool counting = true;
  bool descend_all = false;  // false: enter only "Generic" groups and groups without a kind
  int count = 0;
  int slot_length = 0;
  int filled = 0;
  std::vector<std::string>* paths = nullptr;
  // The groups on the way down (file number, address): a link back to one of them is not
  // followed, so that a cycle of links ends the descent.
  std::vector<std::pair<unsigned long, haddr_t>> ancestors;
};
int ovpRecurseCountGroups(hid_t handle, GROUP_SEARCH& search);
int ovpCountGroupsOfType(hid_t start, std::string_view kind, int& count, int& slot_length,
                         bool descend_all);
int ovpGetGroupPathsOfType(hid_t start, std::string_view kind, int count, int slot_length,
                           std::vector<std::string>& paths, bool descend_all);
int ovpGetGroupType(hid_t group, std::string& kind);
bool ovpIsGroupType(hid_t group, std::string_view kind);
int ovpGetObjectPath(hid_t handle, std::string& path);
// Closes every object open in the file (the file too) and clears the error list.
int ovpCloseOpenIds(hid_t file);

// ---- Attributes ------------------------------------------------------------------------------
int ovpAttributeExists(hid_t handle, std::string_view name, bool& exists);
int ovpReadStringAttribute(hid_t handle, std::string_view name, int n, std::vector<std::string>& text);
int ovpReadIntAttribute(hid_t handle, std::string_view name, int n, int* values);
int ovpReadFloatAttribute(hid_t handle, std::string_view name, int n, float* values);
int ovpReadDoubleAttribute(hid_t handle, std::string_view name, int n, double* values);
int ovpWriteStringAttribute(hid_t handle, std::string_view name, std::string_view text);
int ovpWriteIntAttribute(hid_t handle, std::string_view name, int n, const int* values);
int ovpWriteFloatAttribute(hid_t handle, std::string_view name, int n, const float* values);
int ovpWriteDoubleAttribute(hid_t handle, std::string_view name, int n, const double* values);
// As ovpWriteDoubleAttribute, but an existing attribute of that name is overwritten.
int ovpRewriteDoubleAttribute(hid_t handle, std::string_view name, int n, const double* values);

// ---- String datasets -------------------------------------------------------------------------
int ovpReadStringDset(hid_t handle, std::string_view name, std::string& text);
int ovpWriteStringDset(hid_t handle, std::string_view name, std::string_view text);
// n strings of at most L characters, stored in L + 1 bytes each, one chunk, deflate 9.
int ovpWriteStringDsetArray(hid_t handle, std::string_view name, const std::vector<std::string>& data,
                            int string_length);

// ---- Dataspaces ------------------------------------------------------------------------------
// Rank and current dimensions of a simple dataspace; false when not simple or unreadable.
bool ovpSimpleExtent(hid_t space, int& rank, std::vector<hsize_t>& dims);
// The rank (dims filled when above 0), or HDF5's negative status.
int ovpGetSimpleDataspaceInfo(hid_t space, int& rank, std::vector<hsize_t>& dims,
                              std::vector<hsize_t>& maxdims);
int ovpGetSimpleDataspaceInfoFromName(hid_t handle, std::string_view name, int& rank,
                                      std::vector<hsize_t>& dims, std::vector<hsize_t>& maxdims);

// ---- Dataset creation ------------------------------------------------------------------------
inline constexpr hsize_t kOvAllBits = ~hsize_t{0};  // also HDF5's unlimited size
inline constexpr int kOvFilterSzip = 1;
inline constexpr int kOvFilterShuffle = 2;

struct DSET_CREATE_PROPS {
  int rank = 0;
  std::vector<hsize_t> dims, maxdims, chunkdims;  // chunkdims present only when chunked
  bool chunked = false;
  int deflate = -1;  // -1: no deflate filter
  int filters = 0;   // kOvFilterSzip | kOvFilterShuffle
  bool fillset = false;
  hid_t filltype = 0;
  const void* fillvalue = nullptr;  // owned by the caller
};
DSET_CREATE_PROPS& ovpInitDsetProps(DSET_CREATE_PROPS& p, int rank, bool chunked, int deflate);
int ovpResetDsetProps(DSET_CREATE_PROPS& p, int rank, bool chunked, int deflate);
void ovpFreeDsetProps(DSET_CREATE_PROPS& p);
int ovpSetDsetPropsDim(DSET_CREATE_PROPS& p, int axis, hsize_t dim, hsize_t maxdim, hsize_t chunk);
int ovpSetDsetPropsFill(DSET_CREATE_PROPS& p, hid_t filltype, const void* fillvalue);
int ovpSetDsetPropsSzip(DSET_CREATE_PROPS& p, bool on);
int ovpSetDsetPropsShuffle(DSET_CREATE_PROPS& p, bool on);
hid_t ovpCreateDataspace(const DSET_CREATE_PROPS& p);
// Filters in the order shuffle, deflate, szip; a level HDF5 refuses adds nothing.
hid_t ovpBuildCreateProps(const DSET_CREATE_PROPS& p);
hid_t ovpCreateDset(hid_t handle, std::string_view name, const DSET_CREATE_PROPS& p, hid_t filetype,
                    hid_t& dset);
int ovpWriteNewDset(hid_t handle, std::string_view name, const DSET_CREATE_PROPS& p, hid_t filetype,
                    hid_t memtype, const void* values);
int ovpWriteNewDsetInt(hid_t handle, std::string_view name, hid_t filetype,
                       const DSET_CREATE_PROPS& p, const int* values);
int ovpWriteNewDsetUInt(hid_t handle, std::string_view name, hid_t filetype,
                        const DSET_CREATE_PROPS& p, const unsigned* values);
int ovpWriteNewDsetUChar(hid_t handle, std::string_view name, hid_t filetype,
                         const DSET_CREATE_PROPS& p, const unsigned char* values);
int ovpWriteNewDsetFloat(hid_t handle, std::string_view name, const DSET_CREATE_PROPS& p,
                         const float* values);
int ovpWriteNewDsetDouble(hid_t handle, std::string_view name, const DSET_CREATE_PROPS& p,
                          const double* values);

// ---- Switches and other routines -------------------------------------------------------------
int ovpSetWriteSuppress(int value);
bool ovpGetWriteSuppressFlag();
int ovpGetWriteSuppressValue();
// True while whole-dataset writes and 1-D float appends are to be skipped.
bool ovpWritesSuppressed();
std::int64_t ovpGetIndexReadChunk();
std::int64_t ovpSetIndexReadChunk(std::int64_t count);
int ovpDeleteGroupMembers(hid_t group);
// Opens the group at path below group, or creates it (kind "PROPERTIES") when it does not open;
// the handle goes to props and is returned.
hid_t ovpOpenOrCreatePropertyGroup(hid_t group, std::string_view path, hid_t& props);
// Strided copies: the gather gap counts bytes, the scatter gap values.
std::vector<double> ovpGatherDoubles(const double* source, int blocks, int gap_bytes, int block_length,
                                     int start);
std::vector<float> ovpGatherFloats(const float* source, int blocks, int gap_bytes, int block_length,
                                   int start);
int ovpScatterDoubles(const double* source, double* destination, int blocks, int gap, int block_length,
                      int start);
int ovpScatterFloats(const float* source, float* destination, int blocks, int gap, int block_length,
                     int start);

// ---- Block transfers shared by the dataset and time-step routines ---------------------------
// Class codes as HDF5's: 0 integer, 1 float; kOvAnyClass skips the test.
inline constexpr int kOvAnyClass = -1;

// Reads the union of k blocks (starts and counts rank values per block, block after block) into
// one contiguous buffer in the dataset's row-major order. Missing dataset, wrong class, rank or
// a dataspace that is not simple: -4304; a selection outside the extent: -4301; other failures
// return HDF5's status. When failed_step is given it receives the step that failed.
int ovpReadBlocks(hid_t handle, std::string_view name, int rank, int type_class, hid_t memtype, int k,
                  const hsize_t* starts, const hsize_t* counts, void* values,
                  std::string* failed_step = nullptr);

// Writes one block, growing the first grow_axes axes to start + count where the block reaches
// beyond them (never past the maximum). With check_class the memory type's class must equal the
// dataset's. With cut the current extent is the one cut to "NumTimes" - 1. Failures give -4304;
// success returns the write status.
int ovpWriteBlock(hid_t handle, std::string_view name, int rank, int grow_axes, bool check_class,
                  hid_t memtype, const hsize_t* start, const hsize_t* count, const void* values,
                  bool cut = false);

// Grows axis grow_axis by counts[grow_axis] and writes the block behind the old extent (or only
// grows it when values is null). The other axes must equal counts. With cut the old extent of
// axis 0 is the one cut to "NumTimes" - 1 and the dataset never shrinks. Suppressible appends
// write nothing and return 0 while writes are suppressed.
int ovpAppendBlock(hid_t handle, std::string_view name, int rank, int grow_axis, const hsize_t* counts,
                   int type_class, hid_t memtype, const void* values, bool suppressible, bool cut);

// ---- Whole reads -----------------------------------------------------------------------------
int ovpReadDset1D(hid_t handle, std::string_view name, int n, int type_class, hid_t memtype,
                  void* values);
int ovpReadDset1DDouble(hid_t handle, std::string_view name, int n, double* values);
int ovpReadDset1DFloat(hid_t handle, std::string_view name, int n, float* values);
int ovpReadDsetIntDims(hid_t handle, std::string_view name, int rank, const hsize_t* dims, int* values);
// "Indices" beside the dataset holds a 0-based output position (or -1) per value.
int ovpReadDsetDoubleByIndices(hid_t handle, std::string_view name, int rank, const hsize_t* dims,
                               double* values);

// ---- Portion reads (one block) ---------------------------------------------------------------
int ovpReadDset1DIntPortion(hid_t handle, std::string_view name, hsize_t start, hsize_t count, int* values);
int ovpReadDset1DDoublePortion(hid_t handle, std::string_view name, hsize_t start, hsize_t count,
                               double* values);
int ovpReadDset2DFloatPortion(hid_t handle, std::string_view name, hsize_t row0, hsize_t rows,
                              hsize_t col0, hsize_t cols, float* values);
int ovpReadDset2DIntPortion(hid_t handle, std::string_view name, hsize_t row0, hsize_t rows,
                            hsize_t col0, hsize_t cols, int* values);
int ovpReadDset2DDoublePortion(hid_t handle, std::string_view name, hsize_t row0, hsize_t rows,
                               hsize_t col0, hsize_t cols, double* values);
int ovpReadDset2DUCharPortion(hid_t handle, std::string_view name, hsize_t row0, hsize_t rows,
                              hsize_t col0, hsize_t cols, unsigned char* values);
int ovpReadDset3DDoublePortion(hid_t handle, std::string_view name, hsize_t s0, hsize_t c0, hsize_t s1,
                               hsize_t c1, hsize_t s2, hsize_t c2, double* values);
int ovpReadDset3DFloatPortion(hid_t handle, std::string_view name, hsize_t s0, hsize_t c0, hsize_t s1,
                              hsize_t c1, hsize_t s2, hsize_t c2, float* values);

// ---- Portion reads of several blocks (union, in dataset order) -------------------------------
int ovpReadDset2DFloatPortions(hid_t handle, std::string_view name, int k, const hsize_t* row0,
                               const hsize_t* rows, const hsize_t* col0, const hsize_t* cols,
                               float* values);
int ovpReadDset3DDoublePortions(hid_t handle, std::string_view name, int k, const hsize_t* s0,
                                const hsize_t* c0, const hsize_t* s1, const hsize_t* c1,
                                const hsize_t* s2, const hsize_t* c2, double* values);

// ---- Portion writes (the dataset grows where the block reaches beyond it) --------------------
int ovpWriteDset1DPortion(hid_t handle, std::string_view name, hsize_t start, hsize_t count,
                          hid_t memtype, const void* values);
int ovpWriteDset1DDoublePortion(hid_t handle, std::string_view name, hsize_t start, hsize_t count,
                                const double* values);
int ovpWriteDset1DFloatPortion(hid_t handle, std::string_view name, hsize_t start, hsize_t count,
                               const float* values);
int ovpWriteDset2DPortion(hid_t handle, std::string_view name, hid_t memtype, hsize_t row0, hsize_t rows,
                          hsize_t col0, hsize_t cols, const void* values);
int ovpWriteDset2DFloatPortion(hid_t handle, std::string_view name, hsize_t row0, hsize_t rows,
                               hsize_t col0, hsize_t cols, const float* values);
// Axes 0 and 1 grow; a block beyond axis 2 fails.
int ovpWriteDset3DPortion(hid_t handle, std::string_view name, hid_t memtype, hsize_t s0, hsize_t c0,
                          hsize_t s1, hsize_t c1, hsize_t s2, hsize_t c2, const void* values);

// ---- Appends ---------------------------------------------------------------------------------
int ovpAppendDset1DDouble(hid_t handle, std::string_view name, hsize_t n, const double* values);
int ovpAppendDset1DFloat(hid_t handle, std::string_view name, hsize_t n, const float* values);
int ovpAppendDset1DInt(hid_t handle, std::string_view name, hsize_t n, const int* values);
int ovpAppendDset2DFloatRows(hid_t handle, std::string_view name, hsize_t rows, hsize_t cols,
                             const float* values);
int ovpAppendDset2DDoubleRows(hid_t handle, std::string_view name, hsize_t rows, hsize_t cols,
                              const double* values);
int ovpAppendDset2DDoubleColumns(hid_t handle, std::string_view name, hsize_t cols, hsize_t rows,
                                 const double* values);
int ovpAppendDset2DUCharRows(hid_t handle, std::string_view name, hsize_t rows, hsize_t cols,
                             const unsigned char* values);
int ovpAppendDset3DDoubleRows(hid_t handle, std::string_view name, hsize_t n0, hsize_t n1, hsize_t n2,
                              const double* values);
int ovpAppendDset3DFloatRows(hid_t handle, std::string_view name, hsize_t n0, hsize_t n1, hsize_t n2,
                             const float* values);

}  // namespace tav

namespace tav {
// The column of row r of "Indices" that holds point p (from 1); -4301 when no column does.
int ovFindIndexColumn(hid_t group, hsize_t row, int point, hsize_t& column);
}  // namespace tav
