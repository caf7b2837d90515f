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
inline constexpr int kOvBeyondFile = -4102;      // declares more data than the file can hold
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
inline constexpr int kOvLibraryFault = -9902;    // the HDF5 library failed on the file (a damaged file)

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

// ---- Damaged files ----------------------------------------------------------------------------
// Opens the file read-only and reads every group, attribute and dataset of it in a child process
// (fork), out of harm's way: the HDF5 library (1.10) decodes the object headers of a damaged file
// without bounds checks and may read or write out of bounds or crash on them. kOvLibraryFault when
// the child does not come back (a crash, a fault report of a sanitizer, no end within `seconds`);
// 0 when it read everything; kOvFailure when the library refused the file in order (it is no HDF5
// file, or something in it cannot be read): callers then read it as they always do and report
// what they find. Call it before the process itself opens an untrusted file.
int ovWalkInChild(std::string_view name, unsigned seconds = 600);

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
// Closes a file when the reader that opened it leaves, also through a fatal stop; the strong
// close degree closes the groups still open in it.
struct OvFileCloser {
  hid_t file = -1;
  OvFileCloser() = default;
  OvFileCloser(const OvFileCloser&) = delete;
  OvFileCloser& operator=(const OvFileCloser&) = delete;
  ~OvFileCloser() {
    if (file >= 0) ovCloseFile(file);
  }
};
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
// Whether every link of path ("A/B/C", from parent) is there: exists true or false, status 1; a
// negative status when a lookup fails (a damaged file), so that absent and unreadable differ.
int ovPathExists(hid_t parent, std::string_view path, bool& exists);
// The names of the groups directly under group, in name order.
int ovListGroupNames(hid_t group, std::vector<std::string>& names);
int ovCloseGroup(hid_t group);
// Closes a group when the code that opened it leaves, also through a fatal stop.
struct OvGroupCloser {
  hid_t group = -1;
  OvGroupCloser() = default;
  OvGroupCloser(const OvGroupCloser&) = delete;
  OvGroupCloser& operator=(const OvGroupCloser&) = delete;
  ~OvGroupCloser() {
    if (group >= 0) ovCloseGroup(group);
  }
};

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

// ---- Dataset groups: one field over time ------------------------------------------------------
// A group of kind "DATASET SCALAR" or "DATASET VECTOR" holds "Times" (one per step), "Values"
// (one row per step: n values, or n points of c components, point-major), "Mins" and "Maxs"
// per step, and the null value "nullvalue" in its "PROPERTIES" subgroup. Values equal to the
// null value (and NaN) take no part in the minimum and maximum; a vector's extremes are those
// of the point magnitudes. "NumTimes", when set, limits the stored steps: the next append goes
// right after them, overwriting what follows.
//
// Creating a group where one exists replaces it with all its steps.
hid_t ovCreateScalarDataset(hid_t parent, std::string_view path, std::string_view units,
                            std::string_view time_units, int compression, hid_t& group);
hid_t ovCreateVectorDataset(hid_t parent, std::string_view path, std::string_view units,
                            std::string_view time_units, int compression, hid_t& group);
// A scalar group whose "Values" may later widen (ovExtendScalarDataset); new columns read fill.
int ovCreateScalarDatasetExtendable(hid_t parent, std::string_view path, std::string_view units,
                                    std::string_view time_units, float fill, int compression,
                                    hid_t& group);
int ovExtendScalarDataset(hid_t group, int n);

int ovAppendScalarStep(hid_t group, double time, int n, const float* values);
int ovAppendScalarStepMinMax(hid_t group, double time, int n, const float* values, float min, float max);
int ovAppendScalarStepFloat(hid_t group, double time, int n, const float* values);
int ovAppendScalarStepFloatMinMax(hid_t group, double time, int n, const float* values, float min,
                                  float max);
int ovAppendScalarStepDouble(hid_t group, double time, int n, const double* values);
int ovAppendScalarStepDoubleMinMax(hid_t group, double time, int n, const double* values, double min,
                                   double max);
int ovAppendVectorStep(hid_t group, double time, int n, int c, const float* values);
int ovAppendVectorStepMinMax(hid_t group, double time, int n, int c, const float* values, float min,
                             float max);
int ovAppendVectorStepFloat(hid_t group, double time, int n, int c, const float* values);
int ovAppendVectorStepFloatMinMax(hid_t group, double time, int n, int c, const float* values,
                                  double min, double max);
int ovAppendVectorStepDouble(hid_t group, double time, int n, int c, const double* values);
int ovAppendVectorStepDoubleMinMax(hid_t group, double time, int n, int c, const double* values,
                                   double min, double max);

// A step whose values follow in portions: time, extremes and an unwritten row; step = its index.
int ovInitializeScalarStep(hid_t group, double time, int n, float min, float max, std::int64_t& step);
int ovInitializeVectorStep(hid_t group, double time, int n, int c, float min, float max,
                           std::int64_t& step);
int ovWriteScalarStepPortion(hid_t group, int step, int count, int first, const float* values);
int ovWriteVectorStepPortion(hid_t group, int step, int count, int c, int first_point,
                             int first_component, const float* values);
int ovWriteStepMinMax(hid_t group, int step, float min, float max);
// Writes values at the listed points (from 1) of a step, then recomputes its extremes.
int ovWriteScalarValuesAtIndices(hid_t group, int step, int count, const int* points, const float* values);
// Activity flags, one byte per point and step ("Active").
int ovAppendActiveStep(hid_t group, int n, const unsigned char* flags);
int ovInitializeActiveStep(hid_t group, int n, std::int64_t& rows);
int ovWriteActiveStepPortion(hid_t group, int step, int count, int first, const unsigned char* flags);
// Limits the stored steps to m (0 .. steps present).
int ovSetNumTimes(hid_t group, int m);

// ---- Dataset reading -------------------------------------------------------------------------
// A group of the wrong kind, or a missing or misshapen member: -4304; a step, point or count
// outside what is stored: -4301. Groups with an "Indices" dataset store only the points it names;
// their reads fill those points and leave the others of the caller's buffer as they were.
int ovCountTimeSteps(hid_t group, int& count);
int ovReadTimes(hid_t group, int n, double* times);
int ovReadMins(hid_t group, int n, float* values);
int ovReadMaxs(hid_t group, int n, float* values);
int ovReadMinsDouble(hid_t group, int n, double* values);
int ovReadMaxsDouble(hid_t group, int n, double* values);
int ovReadScalarStep(hid_t group, int step, int n, float* values);
int ovReadScalarStepDouble(hid_t group, int step, int n, double* values);
int ovReadScalarStepInt(hid_t group, int step, int n, int* values);
int ovReadScalarAtIndex(hid_t group, int point, int first_step, int m, float* values);
int ovReadScalarAtIndexDouble(hid_t group, int point, int first_step, int m, double* values);
int ovReadScalarAtIndexInt(hid_t group, int point, int first_step, int m, int* values);
// For each of m steps, the values of the count listed points.
int ovReadScalarAtIndices(hid_t group, int count, const int* points, int first_step, int m, float* values);
int ovReadVectorStep(hid_t group, int step, int n, int c, float* values);
int ovReadVectorStepDouble(hid_t group, int step, int n, int c, double* values);
int ovReadVectorAtIndex(hid_t group, int point, int first_step, int m, int c, float* values);
int ovReadVectorAtIndexDouble(hid_t group, int point, int first_step, int m, int c, double* values);
int ovReadVectorAtIndices(hid_t group, int count, const int* points, int first_step, int m, int c,
                          float* values);
int ovReadActiveStep(hid_t group, int step, int n, unsigned char* flags);
int ovReadActiveAtIndex(hid_t group, int point, int first_step, int m, unsigned char* flags);
// The same, each flag handed over as 1 (any non-zero byte) or 0.
int ovReadActiveStep(hid_t group, int step, int n, int* flags);
int ovReadActiveAtIndex(hid_t group, int point, int first_step, int m, int* flags);
int ovGetNumValues(hid_t group, int& count);
int ovGetNumActive(hid_t group, int& count);
int ovGetNumComponents(hid_t group, int& count);
int ovReadTimeUnits(hid_t group, std::string& units);     // at most 25 characters
int ovReadDatasetUnits(hid_t group, std::string& units);  // at most 100 characters
std::int64_t ovGetIndexReadChunk();
std::int64_t ovSetIndexReadChunk(std::int64_t count);

// ---- Dataset location, reference time, Coordinates attributes --------------------------------
// Integer attributes are overwritten; "Reftime" and the other double and text attributes can be
// written once.
int ovWriteReftime(hid_t group, double julian);
int ovSetReftime(hid_t group, double julian);
int ovReadReftime(hid_t group, double& julian);
int ovGetReftime(hid_t group, double& julian);
int ovReftimeExists(hid_t group, bool& exists);
int ovHasReftime(hid_t group, bool& exists);
int ovWriteDatasetLocation(hid_t group, int code);
int ovWriteDatasetLocationIJ(hid_t group, int code_i, int code_j);
int ovWriteDatasetLocationIJK(hid_t group, int code_i, int code_j, int code_k);
int ovReadDatasetLocation(hid_t group, int& code);
int ovReadDatasetLocationIJ(hid_t group, int& code_i, int& code_j);
int ovReadDatasetLocationIJK(hid_t group, int& code_i, int& code_j, int& code_k);
int ovWriteLocalCoords(hid_t group);
int ovReadLocalCoords(hid_t group, int& flag);
int ovReadCoordVersion(hid_t coords, int& version);  // 0 with version 1 when absent
int ovGetWktLength(hid_t coords, int& length);
int ovReadWkt(hid_t coords, std::string& wkt);
int ovWriteWkt(hid_t coords, std::string_view wkt);
int ovReadCoordLocal(hid_t coords, bool& local);
int ovWriteCoordLocal(hid_t coords, bool local);
int ovWriteHorizontalDatum(hid_t coords, int value);
int ovWriteHorizontalUnits(hid_t coords, int value);
int ovWriteVerticalDatum(hid_t coords, int value);
int ovWriteVerticalUnits(hid_t coords, int value);
int ovWriteUtmZone(hid_t coords, int value);
int ovWriteSpcZone(hid_t coords, int value);
int ovWriteHpgnArea(hid_t coords, int value);
int ovWriteEllipse(hid_t coords, int value);
int ovWriteLatitudeInt(hid_t coords, int value);
int ovWriteLongitudeInt(hid_t coords, int value);
int ovWriteLatitudeDouble(hid_t coords, double value);
int ovWriteLongitudeDouble(hid_t coords, double value);
int ovWriteMajorR(hid_t coords, double value);
int ovWriteMinorR(hid_t coords, double value);
int ovReadHorizontalDatum(hid_t coords, int& value);
int ovReadHorizontalUnits(hid_t coords, int& value);
int ovReadVerticalDatum(hid_t coords, int& value);
int ovReadVerticalUnits(hid_t coords, int& value);
int ovReadUtmZone(hid_t coords, int& value);
int ovReadSpcZone(hid_t coords, int& value);
int ovReadHpgnArea(hid_t coords, int& value);
int ovReadEllipse(hid_t coords, int& value);
int ovReadLatitudeInt(hid_t coords, int& value);
int ovReadLongitudeInt(hid_t coords, int& value);
int ovReadLatitudeDouble(hid_t coords, double& value);
int ovReadLongitudeDouble(hid_t coords, double& value);
int ovReadMajorR(hid_t coords, double& value);
int ovReadMinorR(hid_t coords, double& value);

// ---- Mesh groups ("MESH", with "Nodes" and "Elements") ------------------------------------------
// "Nodes" holds the attribute "NumNodes" and "NodeLocs" (n rows of x, y, z); "Elements" holds
// "NumElems", "Types" (one code for all elements, or one per element) and "Nodeids" (m rows of
// k node numbers). Counts come first: the arrays are checked against them (-4501 elements,
// -4502 nodes). Readers require a "MESH" group (-4503); a missing or misshapen array is -4505.
// Compression c: -1 none; c >= 0 chunked with deflate level c, except that fewer than 50 rows
// asked to compress (c > 0) are stored plainly. Arrays are written once; counts may be rewritten.
int ovWriteMeshNumElems(hid_t mesh, int m);
int ovWriteMeshTypesSingle(hid_t mesh, int type);
int ovWriteMeshTypes(hid_t mesh, int m, const int* types, int compression);
int ovWriteMeshNodeids(hid_t mesh, int m, int k, const int* nodeids, int compression);  // row by row
int ovWriteMeshNumNodes(hid_t mesh, int n);
// X creates "NodeLocs"; Y and Z fill their columns of it.
int ovWriteMeshNodeLocsX(hid_t mesh, int n, const double* x, int compression);
int ovWriteMeshNodeLocsY(hid_t mesh, int n, const double* y);
int ovWriteMeshNodeLocsZ(hid_t mesh, int n, const double* z);
int ovReadMeshNumElems(hid_t mesh, int& m);
int ovReadMeshTypesAreSingle(hid_t mesh, bool& single);
int ovReadMeshTypesSingle(hid_t mesh, int& type);
// A single stored code is copied into all m entries.
int ovReadMeshTypes(hid_t mesh, int m, int* types);
int ovReadMeshNodeidsWidth(hid_t mesh, int& k);
int ovReadMeshNodeids(hid_t mesh, int m, int k, int* nodeids);  // exactly m by k
int ovReadMeshNumNodes(hid_t mesh, int& n);
int ovReadMeshNodeLocsX(hid_t mesh, int n, double* x);
int ovReadMeshNodeLocsY(hid_t mesh, int n, double* y);
int ovReadMeshNodeLocsZ(hid_t mesh, int n, double* z);
// Property groups of the mesh ("PROPERTIES"), its nodes and its elements, created when absent;
// the Open and Get forms are the same operation.
hid_t ovOpenMeshPropertyGroup(hid_t mesh, hid_t& props);
hid_t ovGetMeshPropertyGroup(hid_t mesh, hid_t& props);
hid_t ovOpenMeshNodePropertyGroup(hid_t mesh, hid_t& props);
hid_t ovGetMeshNodePropertyGroup(hid_t mesh, hid_t& props);
hid_t ovOpenMeshElemPropertyGroup(hid_t mesh, hid_t& props);
hid_t ovGetMeshElemPropertyGroup(hid_t mesh, hid_t& props);

// ---- Grid groups ("GRID") -----------------------------------------------------------------------
// Settings are attributes of the group: integers may be rewritten, the doubles ("Origin",
// "Bearing", "Dip", "Roll") and the coordinate and extrusion arrays are written once. Out of
// range: -4601 (type, extrusion type 0..3, orientation 0..1), -4602 (dimensions 2..3, or K
// coordinates on a grid that is not three-dimensional). Extrusion values number: layers (type
// 0), (NumI + 1)(NumJ + 1) layers (type 2), NumI NumJ layers (type 3); type 1 gives -4603, another
// count -4604. Array readers need the exact stored count (-4304).
int ovWriteGridtype(hid_t grid, int type);
int ovWriteGridNumdimensions(hid_t grid, int n);
int ovWriteGridExtrudetype(hid_t grid, int type);
int ovWriteGridOrigin(hid_t grid, double x, double y, double z);
int ovWriteGridOrientation(hid_t grid, int orientation);
int ovWriteGridBearing(hid_t grid, double value);
int ovWriteGridDip(hid_t grid, double value);
int ovWriteGridRoll(hid_t grid, double value);
int ovWriteGridCompOrigin(hid_t grid, int value);
int ovWriteGridDirection(hid_t grid, int value);
int ovWriteGridNumI(hid_t grid, int n);
int ovWriteGridNumJ(hid_t grid, int n);
int ovWriteGridNumK(hid_t grid, int n);
int ovWriteGridCoordsI(hid_t grid, int n, const double* values);
int ovWriteGridCoordsJ(hid_t grid, int n, const double* values);
int ovWriteGridCoordsK(hid_t grid, int n, const double* values);
int ovWriteGridExtrudeLayers(hid_t grid, int layers, int n, const double* values);
int ovReadGridtype(hid_t grid, int& type);
int ovReadGridExtrudetype(hid_t grid, int& type);
int ovReadGridNumdimensions(hid_t grid, int& n);
int ovHasGridOrigin(hid_t grid, bool& exists);
int ovReadGridOrigin(hid_t grid, double& x, double& y, double& z);  // set only on success
int ovReadGridOrientation(hid_t grid, int& orientation);
int ovHasGridBearing(hid_t grid, bool& exists);
int ovReadGridBearing(hid_t grid, double& value);
int ovHasGridDip(hid_t grid, bool& exists);
int ovReadGridDip(hid_t grid, double& value);
int ovHasGridRoll(hid_t grid, bool& exists);
int ovReadGridRoll(hid_t grid, double& value);
int ovHasGridCompOrigin(hid_t grid, bool& exists);
int ovReadGridCompOrigin(hid_t grid, int& value);
int ovHasGridDirection(hid_t grid, bool& exists);
int ovReadGridDirection(hid_t grid, int& value);
int ovReadGridNumI(hid_t grid, int& n);
int ovReadGridNumJ(hid_t grid, int& n);
int ovReadGridNumK(hid_t grid, int& n);
int ovReadGridCoordsI(hid_t grid, int n, double* values);
int ovReadGridCoordsJ(hid_t grid, int n, double* values);
int ovReadGridCoordsK(hid_t grid, int n, double* values);
int ovReadGridExtrudelayers(hid_t grid, int& layers);
int ovReadGridExtrudevals(hid_t grid, int n, double* values);
// "PROPERTIES", "GridCellProps" and "GridNodeProps", created when absent.
hid_t ovOpenGridPropertyGroup(hid_t grid, hid_t& props);
hid_t ovGetGridPropertyGroup(hid_t grid, hid_t& props);
hid_t ovOpenGridCellPropertyGroup(hid_t grid, hid_t& props);
hid_t ovGetGridCellPropertyGroup(hid_t grid, hid_t& props);
hid_t ovOpenGridNodePropertyGroup(hid_t grid, hid_t& props);
hid_t ovGetGridNodePropertyGroup(hid_t grid, hid_t& props);

// ---- Multi-dataset folders and lists of dataset groups ------------------------------------------
// A "MULTI DATASETS" folder gathers the dataset groups of one data set under a GUID (a string
// dataset "Guid" of at most 36 characters).
int ovCreateMultiDatasetsFolder(hid_t parent, std::string_view path, std::string_view guid,
                                hid_t& folder);
int ovReadMultiDatasetsGuid(hid_t folder, std::string& guid);
// Opens (or makes) the folder in a file: mode 1 makes a new file; otherwise the file is opened
// for writing, or made when it does not exist (an existing file that is not an OLVA file gives
// the open's status and is left alone). An existing folder of another kind or GUID gives -1
// with the file closed. Mode 2 empties the folder, or only the subfolder when one is named.
// Hands out the file and the folder (or the subfolder, a "Generic" group); returns 1.
int ovOpenMultiDatasetsFolder(std::string_view file_name, std::string_view folder_path,
                              std::string_view subfolder_path, std::string_view guid, int mode,
                              hid_t& file, hid_t& group);
// The "Datasets" folder of a "MESH" or "GRID" group, made when absent with the geometry's
// "PROPERTIES/Guid" (without a "Guid" when the geometry has none); -1 for other groups.
hid_t ovOpenDatasetsFolder(hid_t geometry, hid_t& folder);
// The child groups named "DATASET SCALAR" and "DATASET VECTOR".
hid_t ovGetScalarDatasetGroup(hid_t parent);
hid_t ovGetVectorDatasetGroup(hid_t parent);
// Searches as for the other kinds; they enter only "Generic" groups below the start.
int ovCountMultiDatasetsFolders(hid_t start, int& count, int& slot_length);
int ovGetMultiDatasetsFolderPaths(hid_t start, int count, int slot_length, std::vector<std::string>& paths);
int ovCountScalarDatasets(hid_t start, int& count, int& slot_length);
int ovGetScalarDatasetPaths(hid_t start, int count, int slot_length, std::vector<std::string>& paths);
int ovCountVectorDatasets(hid_t start, int& count, int& slot_length);
int ovGetVectorDatasetPaths(hid_t start, int count, int slot_length, std::vector<std::string>& paths);
int ovCountStationGroups(hid_t start, int& count, int& slot_length);
int ovGetStationGroupPaths(hid_t start, int count, int slot_length, std::vector<std::string>& paths);

// ---- Cross-section containers ("XSECS") ---------------------------------------------------------
// A container (ovCreateXsecsGroup) has five families: "XSECS", "CrossSectionGeometry",
// "LineProperties", "PointProperties" and "Profiles". Numbered subgroups are the base name
// followed by the index from 0 ("CrossSectionGeometry12", "Material Enums0"); i counts cross
// sections, j line properties.
//
// ovSetNumberOfXsecs stores n and makes the numbered subgroups 0..n-1 of the geometry, line and
// point families (those already present are kept; a stored n is not rewritten).
// ovSetNumberOfLineProps stores m and makes "Material Enums"0..m-1.
int ovSetNumberOfXsecs(hid_t xsecs, int n, int compression);
int ovGetNumberOfXsecs(hid_t xsecs, int& n);
int ovSetNumberOfLineProps(hid_t xsecs, int m, int compression);
int ovGetNumberOfLineProps(hid_t xsecs, int& m);
int ovWriteLinePropEnumCount(hid_t xsecs, int j, int n, int compression);
int ovReadLinePropEnumCount(hid_t xsecs, int j, int& n);
//
// Every other operation writes or reads one dataset, named by the tables below: a row
// X(Name, family, dataset) gives ovWriteName and ovReadName, and for texts also ovGetNameSize
// (count and the stored string size, L + 1); numbered rows X(Name, family, base, dataset) take the
// index after the container. Datasets are written once: a second write fails. A reader whose
// dataset is absent succeeds and leaves its outputs as they were; a missing family or numbered
// subgroup gives the open's negative status. Texts are stored as count strings of L + 1 bytes.
#define OV_XSEC_INT_LISTS(X)                                  \
  X(XsecIds, "XSECS", "CS ID")                                \
  X(XsecTypes, "XSECS", "Type")                               \
  X(XsecPTypes, "XSECS", "pType")                             \
  X(XsecDbLinks, "XSECS", "CSDBlink")                         \
  X(LinePropIds, "LineProperties", "Line Prop. ID")           \
  X(LinePropCategories, "LineProperties", "Line Prop. Category") \
  X(LinePropExclusive, "LineProperties", "Line Prop. Exclusive") \
  X(PointPropIds, "PointProperties", "Point Prop. ID")        \
  X(PointPropExclusive, "PointProperties", "Point Prop. Exclusive")
#define OV_XSEC_DOUBLE_LISTS(X)          \
  X(XsecStations, "XSECS", "Station") \
  X(LinePropFDefault, "LineProperties", "Line Prop. F-Default")
#define OV_XSEC_TEXT_LISTS(X)                                           \
  X(XsecNames, "XSECS", "CS Name")                                      \
  X(ReachNames, "XSECS", "Reach Name")                                  \
  X(TopoIds, "XSECS", "Topo ID")                                        \
  X(XsecNotes, "XSECS", "Note")                                         \
  X(LinePropNames, "LineProperties", "Line Prop. Name")                 \
  X(LinePropDescriptions, "LineProperties", "Line Prop. Description")   \
  X(PointPropNames, "PointProperties", "Point Prop. Name")              \
  X(PointPropDescriptions, "PointProperties", "Point Prop. Desc")       \
  X(TopoNames, "Profiles", "Topo Name")                                 \
  X(TopoDescriptions, "Profiles", "Topo Desc")
#define OV_XSEC_NUMBERED_INT_LISTS(X)                                              \
  X(LinePropType, "LineProperties", "LineProperties", "Line Prop. Type")           \
  X(LinePropIValue, "LineProperties", "LineProperties", "Line Prop. I-Value")      \
  X(PointPropType, "PointProperties", "PointProperties", "Point Prop. Type")       \
  X(LinePropEnumIds, "LineProperties", "Material Enums", "Line Prop. ID")          \
  X(LinePropEnumValues, "LineProperties", "Material Enums", "Line Prop. Enum")
#define OV_XSEC_NUMBERED_DOUBLE_LISTS(X)                                                    \
  X(XsecGeometryX, "CrossSectionGeometry", "CrossSectionGeometry", "Geometry X")            \
  X(XsecGeometryY, "CrossSectionGeometry", "CrossSectionGeometry", "Geometry Y")            \
  X(XsecGeometryD, "CrossSectionGeometry", "CrossSectionGeometry", "Geometry D")            \
  X(XsecGeometryZ, "CrossSectionGeometry", "CrossSectionGeometry", "Geometry Z")            \
  X(LinePropFrom, "LineProperties", "LineProperties", "Line Prop. From")                    \
  X(LinePropTo, "LineProperties", "LineProperties", "Line Prop. To")                        \
  X(LinePropFValue, "LineProperties", "LineProperties", "Line Prop. F-Value")               \
  X(PointPropMeasure, "PointProperties", "PointProperties", "Point Prop. Measure")
#define OV_XSEC_NUMBERED_TEXT_LISTS(X) \
  X(LinePropEnumNames, "LineProperties", "Material Enums", "Line Prop. Name")

#define OV_XSEC_DECLARE_LIST(T, Name)                                                     \
  int ovWrite##Name(hid_t xsecs, int count, const T* values, int compression);            \
  int ovRead##Name(hid_t xsecs, int& count, std::vector<T>& values);
#define OV_XSEC_DECLARE_INTS(Name, family, dataset) OV_XSEC_DECLARE_LIST(int, Name)
#define OV_XSEC_DECLARE_DOUBLES(Name, family, dataset) OV_XSEC_DECLARE_LIST(double, Name)
#define OV_XSEC_DECLARE_TEXTS(Name, family, dataset)                                      \
  int ovWrite##Name(hid_t xsecs, const std::vector<std::string>& texts, int string_length); \
  int ovGet##Name##Size(hid_t xsecs, int& count, int& string_size);
#define OV_XSEC_DECLARE_NUMBERED_LIST(T, Name)                                                \
  int ovWrite##Name(hid_t xsecs, int index, int count, const T* values, int compression);     \
  int ovRead##Name(hid_t xsecs, int index, int& count, std::vector<T>& values);
#define OV_XSEC_DECLARE_NUMBERED_INTS(Name, family, base, dataset) OV_XSEC_DECLARE_NUMBERED_LIST(int, Name)
#define OV_XSEC_DECLARE_NUMBERED_DOUBLES(Name, family, base, dataset) \
  OV_XSEC_DECLARE_NUMBERED_LIST(double, Name)
#define OV_XSEC_DECLARE_NUMBERED_TEXTS(Name, family, base, dataset)                                   \
  int ovWrite##Name(hid_t xsecs, int index, const std::vector<std::string>& texts, int string_length); \
  int ovRead##Name(hid_t xsecs, int index, int& count, std::vector<std::string>& texts, int& string_size); \
  int ovGet##Name##Size(hid_t xsecs, int index, int& count, int& string_size);
OV_XSEC_INT_LISTS(OV_XSEC_DECLARE_INTS)
OV_XSEC_DOUBLE_LISTS(OV_XSEC_DECLARE_DOUBLES)
OV_XSEC_TEXT_LISTS(OV_XSEC_DECLARE_TEXTS)
OV_XSEC_NUMBERED_INT_LISTS(OV_XSEC_DECLARE_NUMBERED_INTS)
OV_XSEC_NUMBERED_DOUBLE_LISTS(OV_XSEC_DECLARE_NUMBERED_DOUBLES)
OV_XSEC_NUMBERED_TEXT_LISTS(OV_XSEC_DECLARE_NUMBERED_TEXTS)
#undef OV_XSEC_DECLARE_LIST
#undef OV_XSEC_DECLARE_INTS
#undef OV_XSEC_DECLARE_DOUBLES
#undef OV_XSEC_DECLARE_TEXTS
#undef OV_XSEC_DECLARE_NUMBERED_LIST
#undef OV_XSEC_DECLARE_NUMBERED_INTS
#undef OV_XSEC_DECLARE_NUMBERED_DOUBLES
#undef OV_XSEC_DECLARE_NUMBERED_TEXTS
// The text readers: count, the texts and the stored string size; "Topo ID" alone hands back
// count and size before the texts.
int ovReadXsecNames(hid_t xsecs, int& count, std::vector<std::string>& texts, int& string_size);
int ovReadReachNames(hid_t xsecs, int& count, std::vector<std::string>& texts, int& string_size);
int ovReadTopoIds(hid_t xsecs, int& count, int& string_size, std::vector<std::string>& texts);
int ovReadXsecNotes(hid_t xsecs, int& count, std::vector<std::string>& texts, int& string_size);
int ovReadLinePropNames(hid_t xsecs, int& count, std::vector<std::string>& texts, int& string_size);
int ovReadLinePropDescriptions(hid_t xsecs, int& count, std::vector<std::string>& texts,
                               int& string_size);
int ovReadPointPropNames(hid_t xsecs, int& count, std::vector<std::string>& texts, int& string_size);
int ovReadPointPropDescriptions(hid_t xsecs, int& count, std::vector<std::string>& texts,
                                int& string_size);
int ovReadTopoNames(hid_t xsecs, int& count, std::vector<std::string>& texts, int& string_size);
int ovReadTopoDescriptions(hid_t xsecs, int& count, std::vector<std::string>& texts, int& string_size);

// ---- Metadata as tagged text --------------------------------------------------------------------
// The "Metadata" group below a group (title, abstract, purpose, start date as " m/ d/yyyy",
// topics, comments, with its "Profile", "Source" and "Spatial" records), or one of those
// records alone, as one text of elements "<tag>value</tag>" with no separators. Absent values
// give empty elements; absent record groups are left out. A missing group gives its negative
// open status and leaves text untouched.
int ovGetMetadataXml(hid_t group, std::string& text);
int ovGetProfileXml(hid_t group, std::string& text);
int ovGetSourceXml(hid_t group, std::string& text);
int ovGetSpatialXml(hid_t group, std::string& text);

// ---- Geometric paths ("GEOMETRIC PATHS") --------------------------------------------------------
// Tracks of moving points: "Times" (T steps) and "Locations" (T x N x D: step, path, coordinate),
// with "GeompathMins"/"GeompathMaxs" per coordinate over all steps. Paths and steps count from 1.
// Refusals add a message to the error list (ovGetErrorMessages) and return -1.
// Makes the group with its "Guid", compression (-1 none) and null value; returns the status of
// the last write. The group is handed out open, also when a write after its creation failed
// (creating an existing group fails at the "Guid").
int ovCreateGeometricPathGroup(hid_t parent, std::string_view path, std::string_view guid,
                               int compression, hid_t& group, double null_value);
// One step of N paths of D coordinates each (path by path). N may grow from step to step (new
// paths read as the null value at earlier steps) but not shrink; D must stay the same. A refused
// step stores nothing.
int ovWriteParticleTimestep(hid_t group, int dimension, double time, int n, const double* locations);
int ovGetPathNullValue(hid_t group, double& null_value);
int ovGetNumberOfPaths(hid_t group, int& n);
int ovGetNumberOfPathTimes(hid_t group, int& t);
int ovGetPathDimensionality(hid_t group, int& dimension);
int ovGetPathTimesArray(hid_t group, int t, double* times);  // exactly t
// n paths from first_path at one step: n x D values, path by path.
int ovReadPathLocationsAtTime(hid_t group, int step, int first_path, int n, double* locations);
// One path over k steps from first_step: k x D values, step by step.
int ovReadPathLocationsForParticle(hid_t group, int path, int first_step, int k, double* locations);
// The listed paths over k steps, in the dataset's order (step, then path by increasing index,
// then coordinate) whatever the order of the list: m x k x D values.
int ovReadPathLocationsForParticles(hid_t group, int m, const int* paths, int first_step, int k,
                                    double* locations);

// ---- Calendar --------------------------------------------------------------------------------
// Julian dates count days from noon of 1 January 4713 BC; calendar dates are Julian up to
// 4 October 1582 and Gregorian from 15 October 1582. era: true for AD, false for BC (year > 0).
// -1 for year 0 and the ten days dropped in October 1582.
int ovCalendarToJulian(bool era, int year, int month, int day, int hour, int minute, int second,
                       double& julian);
// Rounded to the nearest second (a half rounds down); era 1 AD, 0 BC.
int ovJulianToCalendar(double julian, int& era, int& year, int& month, int& day, int& hour, int& minute,
                       int& second);

}  // namespace tav
