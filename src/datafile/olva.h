// The OLVA model-data library: HDF5 files marked by a "File Type" of "Olva", groups that carry
// their kind in a "Grouptype" attribute, property lists, and dataset groups of values over time.
//
// Every operation returns its status: zero or more is success (a handle, a count, 1 or 0),
// negative is one of the codes below or the negative result of the failing HDF5 call. The
// library never prints and never throws; HDF5's own reports are collected in a list in memory
// (ovGetErrorMessages) from the first file open or create on. Main thread only.
//
// Handles are HDF5 identifiers (hid_t, 64-bit); operations that hand one out return it as well
// as storing it in their output. Steps, points and components are numbered from 1. Text inputs
// are taken as they stand (callers trim trailing blanks); text outputs are std::string.
#pragma once

#include <hdf5.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

// ---- Status codes --------------------------------------------------------------------------
inline constexpr int kOvFailure = -1;            // generic failure (paths, kinds, dates, ...)
inline constexpr int kOvOpenIdsChanged = -2;     // open objects could not be counted or changed
inline constexpr int kOvOpenIdUnknown = -3;      // an open object of unknown kind
inline constexpr int kOvNotHdf5 = -4001;         // not an HDF5 file (or no file)
inline constexpr int kOvNotOlva = -4002;         // no readable "File Type" = "Olva"
inline constexpr int kOvBadDataspace = -4101;    // not simple, unreadable, or wrong rank/count
inline constexpr int kOvWrongClass = -4201;      // stored class differs from the one requested
inline constexpr int kOvWrongCount = -4301;      // count, selection or index does not match
inline constexpr int kOvNothingToWrite = -4302;  // number of values to write is 0 or less
inline constexpr int kOvDatasetFailure = -4304;  // any other failure of a dataset read or write
inline constexpr int kOvMeshNumElems = -4501;
inline constexpr int kOvMeshNumNodes = -4502;
inline constexpr int kOvNotMesh = -4503;
inline constexpr int kOvMeshDataset = -4505;
inline constexpr int kOvGridSetting = -4601;
inline constexpr int kOvGridDimensions = -4602;
inline constexpr int kOvGridExtrusion = -4603;
inline constexpr int kOvGridExtrudeCount = -4604;
inline constexpr int kOvNoRoom = -9901;          // no buffer, paths do not fit, Mins without Maxs

// ---- Group kinds ("Grouptype") ---------------------------------------------------------------
inline constexpr std::string_view kOvKindGeneric = "Generic";
inline constexpr std::string_view kOvKindMaterialSim = "Material Simulation";
inline constexpr std::string_view kOvKindMesh = "MESH";
inline constexpr std::string_view kOvKindNodeGroup = "NodeGroup";
inline constexpr std::string_view kOvKindElemGroup = "ElemGroup";
inline constexpr std::string_view kOvKindXsecs = "XSECS";
inline constexpr std::string_view kOvKindGrid = "GRID";
inline constexpr std::string_view kOvKindStation = "Station";
inline constexpr std::string_view kOvKindCoordinates = "Coordinates";
inline constexpr std::string_view kOvKindProperties = "PROPERTIES";
inline constexpr std::string_view kOvKindGeometricPaths = "GEOMETRIC PATHS";
inline constexpr std::string_view kOvKindMultiDatasets = "MULTI DATASETS";
inline constexpr std::string_view kOvKindScalar = "DATASET SCALAR";
inline constexpr std::string_view kOvKindVector = "DATASET VECTOR";

// One open HDF5 object of a file (ovListOpenIds).
struct OPEN_ID_INFO {
  hid_t id = -1;
  int kind = -1;     // 1 file, 2 group, 3 datatype, 4 dataspace, 5 dataset, 6 attribute
  std::string name;  // the object's HDF5 path, at most 511 characters
};

// ---- Library, files and groups -------------------------------------------------------------
int ovInitialize();
int ovInitializeBigEndian(bool big_endian);
// Closes the HDF5 library after counting what is still open in all files.
int ovFinalize();
hid_t ovGetFileFloatType();
hid_t ovGetFileDoubleType();

hid_t ovCreateFile(std::string_view name, bool overwrite, hid_t& file);
hid_t ovCreateInMemoryFile(std::string_view name, hid_t& file);
hid_t ovOpenFile(std::string_view name, bool read_only, hid_t& file);
int ovCloseFile(hid_t file);
int ovGetLibraryVersion(float& version);
int ovGetFileVersion(hid_t file, float& version);

int ovCountOpenIds(hid_t file, int& count);
int ovListOpenIds(hid_t file, int count, std::vector<OPEN_ID_INFO>& entries);
int ovCloseOpenIds(hid_t file);

hid_t ovCreateGenericGroup(hid_t parent, std::string_view path, hid_t& group);
hid_t ovCreateMaterialSimulationGroup(hid_t parent, std::string_view path, hid_t& group);
hid_t ovCreateGridGroup(hid_t parent, std::string_view path, hid_t& group);
hid_t ovCreateStationGroup(hid_t parent, std::string_view path, hid_t& group);
hid_t ovCreateMeshGroup(hid_t parent, std::string_view path, hid_t& group);
hid_t ovCreateXsecsGroup(hid_t parent, std::string_view path, hid_t& group);
hid_t ovOpenGroup(hid_t parent, std::string_view path, hid_t& group);
int ovCloseGroup(hid_t group);

// Length of the object's full HDF5 path ("/A/B") without its NUL.
int ovGetGroupPathLength(hid_t handle, int& length);
// The path without its leading "/" ("A/B"); -1 when length < 2 (the root).
int ovGetGroupPath(hid_t handle, int length, std::string& path);

// Group searches: count first (count of matches, slot length = longest path + 1), then collect
// with that count and slot length. Paths are relative to the start group, without a leading "/".
int ovCountMeshGroups(hid_t start, int& count, int& slot_length);
int ovGetMeshGroupPaths(hid_t start, int count, int slot_length, std::vector<std::string>& paths);
int ovCountGridGroups(hid_t start, int& count, int& slot_length);
int ovGetGridGroupPaths(hid_t start, int count, int slot_length, std::vector<std::string>& paths);
int ovCountXsecsGroups(hid_t start, int& count, int& slot_length);
int ovGetXsecsGroupPaths(hid_t start, int count, int slot_length, std::vector<std::string>& paths);
int ovCountGeometricPathGroups(hid_t start, int& count, int& slot_length);
int ovGetGeometricPathGroupPaths(hid_t start, int count, int slot_length,
                                 std::vector<std::string>& paths);

// The "Coordinates" group below the root: 1 when made with "Version" = 2, 0 when not made.
int ovCreateCoordinateGroup(hid_t file, hid_t& group);
hid_t ovOpenCoordinateGroup(hid_t file, hid_t& group);

// The collected error messages: count, and a copy when the caller's count matches (else -1).
int ovGetNumErrorMessages(int& count);
int ovGetErrorMessages(int count, std::vector<std::string>& messages);

// Appends "text:value" to the file named "c:\dbg.txt" in the working directory.
int ovDebugPrint(std::string_view text, int value);

// ---- Properties (1-D datasets in a group, usually "PROPERTIES") ------------------------------
hid_t ovOpenPropertyGroup(hid_t group, hid_t& props);
hid_t ovOpenExistingPropertyGroup(hid_t group, hid_t& props);
// Compression: -1 none; c > 0 deflate level c with chunking from 50 values up.
int ovWriteStringProperty(hid_t group, std::string_view name, const std::vector<std::string>& values,
                          int string_length);
int ovWriteStringProperty(hid_t group, std::string_view name, std::string_view value);
int ovWriteIntProperty(hid_t group, std::string_view name, int n, const int* values, int compression);
int ovWriteUIntProperty(hid_t group, std::string_view name, int n, const unsigned* values,
                        int compression);
int ovWriteFloatProperty(hid_t group, std::string_view name, int n, const float* values,
                         int compression);
int ovWriteDoubleProperty(hid_t group, std::string_view name, int n, const double* values,
                          int compression);
int ovPropertyExists(hid_t group, std::string_view name, bool& exists);
int ovGetPropertyCount(hid_t group, std::string_view name, int& count);
// size = bytes per stored string, padding included.
int ovGetStringPropertySize(hid_t group, std::string_view name, int& count, int& size);
// 1 signed int, 5 unsigned int, 2 float, 3 double, 4 string, 11 anything else.
int ovGetPropertyType(hid_t group, std::string_view name, int& type);
int ovReadStringProperty(hid_t group, std::string_view name, int n, int string_length,
                         std::vector<std::string>& values);
int ovReadStringPropertyAlloc(hid_t group, std::string_view name, int& count, int& size,
                              std::vector<std::string>& values);
int ovReadIntProperty(hid_t group, std::string_view name, int n, int* values);
int ovReadUIntProperty(hid_t group, std::string_view name, int n, unsigned* values);
int ovReadFloatProperty(hid_t group, std::string_view name, int n, float* values);
int ovReadDoubleProperty(hid_t group, std::string_view name, int n, double* values);

}  // namespace tav
