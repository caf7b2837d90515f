// Grid groups: the settings of a structured grid as attributes of the group (type, dimensions,
// extrusion, placement, cell counts), its axis coordinates and extrusion values as datasets, and
// its three property groups. Integer settings may be rewritten; double settings and the arrays
// are written once.
#include <cstdint>

#include "datafile/olva_private.h"

namespace tav {

namespace {

// Turns each grid setting into one named attribute of the grid group, and each array into one
// named dataset. The small helpers here fix the element count and the storage layout, and the
// public functions add the name and, for some settings, a range check. Two writers read earlier
// settings back, so order matters: "Numdimensions" must be stored before the K coordinates, and
// "Extrudetype" before the extrusion values, along with "NumI" and "NumJ" for types 2 and 3.
int write_int(hid_t grid, const char* name, int value) {
  return ovpWriteIntAttribute(grid, name, 1, &value);
}
int read_int(hid_t grid, const char* name, int& value) { return ovpReadIntAttribute(grid, name, 1, &value); }
int write_double(hid_t grid, const char* name, double value) {
  return ovpWriteDoubleAttribute(grid, name, 1, &value);
}
int read_double(hid_t grid, const char* name, double& value) {
  return ovpReadDoubleAttribute(grid, name, 1, &value);
}
int has(hid_t grid, const char* name, bool& exists) { return ovpAttributeExists(grid, name, exists); }

// A contiguous 1-D double dataset of n values.
int write_doubles(hid_t grid, const char* name, int n, const double* values) {
  DSET_CREATE_PROPS p;
  ovpInitDsetProps(p, 1, false, -1);
  // Current and maximum extent are both n, so the dataset has a fixed size and cannot be extended
  // later. n must not be negative, because hsize_t is unsigned.
  ovpSetDsetPropsDim(p, 0, static_cast<hsize_t>(n), static_cast<hsize_t>(n), static_cast<hsize_t>(n));
  return ovpWriteNewDsetDouble(grid, name, p, values);
}
int read_doubles(hid_t grid, const char* name, int n, double* values) {
  return ovpReadDset1DDouble(grid, name, n, values);
}

// Both ends are included: in_range(v, 2, 3) accepts exactly 2 and 3.
bool in_range(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

// ---- Writers -----------------------------------------------------------------------------------

int ovWriteGridtype(hid_t grid, int type) {
  // The range is tested before the write, so a refused type returns the error code and leaves any
  // stored value as it was.
  return in_range(type, 0, 3) ? write_int(grid, "Gridtype", type) : kOvGridSetting;
}
int ovWriteGridNumdimensions(hid_t grid, int n) {
  return in_range(n, 2, 3) ? write_int(grid, "Numdimensions", n) : kOvGridDimensions;
}
int ovWriteGridExtrudetype(hid_t grid, int type) {
  return in_range(type, 0, 3) ? write_int(grid, "Extrudetype", type) : kOvGridSetting;
}
int ovWriteGridOrigin(hid_t grid, double x, double y, double z) {
  const double xyz[3] = {x, y, z};
  // The three coordinates share one attribute in the order x, y, z, which ovReadGridOrigin relies
  // on when it unpacks them.
  return ovpWriteDoubleAttribute(grid, "Origin", 3, xyz);
}
int ovWriteGridOrientation(hid_t grid, int orientation) {
  return in_range(orientation, 0, 1) ? write_int(grid, "Orientation", orientation) : kOvGridSetting;
}
// The three angles are stored as given, with no range check or normalisation.
int ovWriteGridBearing(hid_t grid, double value) { return write_double(grid, "Bearing", value); }
int ovWriteGridDip(hid_t grid, double value) { return write_double(grid, "Dip", value); }
int ovWriteGridRoll(hid_t grid, double value) { return write_double(grid, "Roll", value); }
// Unlike "Orientation", this value and "Direction" are not range-checked here.
int ovWriteGridCompOrigin(hid_t grid, int value) { return write_int(grid, "CompOrigin", value); }
int ovWriteGridDirection(hid_t grid, int value) { return write_int(grid, "Direction", value); }
int ovWriteGridNumI(hid_t grid, int n) { return write_int(grid, "NumI", n); }
int ovWriteGridNumJ(hid_t grid, int n) { return write_int(grid, "NumJ", n); }
int ovWriteGridNumK(hid_t grid, int n) { return write_int(grid, "NumK", n); }
int ovWriteGridCoordsI(hid_t grid, int n, const double* values) {
  return write_doubles(grid, "CoordsI", n, values);
}
int ovWriteGridCoordsJ(hid_t grid, int n, const double* values) {
  return write_doubles(grid, "CoordsJ", n, values);
}

int ovWriteGridCoordsK(hid_t grid, int n, const double* values) {
  int dims = 0;
  // The dimension count comes from the file rather than the caller, so K coordinates are accepted
  // only once the grid is stored as three-dimensional.
  int r = ovReadGridNumdimensions(grid, dims);
  if (r < 0) return r;
  if (dims != 3) return kOvGridDimensions;
  return write_doubles(grid, "CoordsK", n, values);
}

// The number of extrusion values follows from the extrusion type: one per layer (type 0), one
// per grid node and layer (type 2), one per cell and layer (type 3); type 1 has none.
int ovWriteGridExtrudeLayers(hid_t grid, int layers, int n, const double* values) {
  int type = 0;
  int r = ovReadGridExtrudetype(grid, type);
  if (r < 0) return r;
  // 64 bits keep the product from overflowing: 2000 x 2000 cells with 1000 layers need
  // 4,000,000,000 values, more than a 32-bit int holds.
  std::int64_t required = 0;
  if (type == 0) {
    required = layers;
  } else if (type == 2 || type == 3) {
    int ni = 0, nj = 0;
    if ((r = ovReadGridNumI(grid, ni)) < 0) return r;
    if ((r = ovReadGridNumJ(grid, nj)) < 0) return r;
    // Nodes outnumber cells by one along each axis. With 4 x 3 cells and 2 layers, type 2 needs 5
    // * 4 * 2 = 40 values and type 3 needs 4 * 3 * 2 = 24.
    std::int64_t extra = type == 2 ? 1 : 0;
    required = (ni + extra) * (nj + extra) * layers;
  } else {
    // Reached for type 1 and for any stored value outside 0 to 3.
    return kOvGridExtrusion;
  }
  // Checked before either write, so a wrong count changes neither "Extrudelayers" nor
  // "Extrudevals".
  if (n != required) return kOvGridExtrudeCount;
  write_int(grid, "Extrudelayers", layers);
  return write_doubles(grid, "Extrudevals", n, values);
}

// ---- Readers -----------------------------------------------------------------------------------

int ovReadGridtype(hid_t grid, int& type) { return read_int(grid, "Gridtype", type); }
int ovReadGridExtrudetype(hid_t grid, int& type) { return read_int(grid, "Extrudetype", type); }
int ovReadGridNumdimensions(hid_t grid, int& n) { return read_int(grid, "Numdimensions", n); }
int ovReadGridOrientation(hid_t grid, int& orientation) {
  // Readers hand back the stored number without repeating the writer's range check.
  return read_int(grid, "Orientation", orientation);
}
int ovReadGridCompOrigin(hid_t grid, int& value) { return read_int(grid, "CompOrigin", value); }
int ovReadGridDirection(hid_t grid, int& value) { return read_int(grid, "Direction", value); }
int ovReadGridNumI(hid_t grid, int& n) { return read_int(grid, "NumI", n); }
int ovReadGridNumJ(hid_t grid, int& n) { return read_int(grid, "NumJ", n); }
int ovReadGridNumK(hid_t grid, int& n) { return read_int(grid, "NumK", n); }
int ovReadGridExtrudelayers(hid_t grid, int& layers) { return read_int(grid, "Extrudelayers", layers); }

int ovReadGridOrigin(hid_t grid, double& x, double& y, double& z) {
  // Reading into a local array leaves the caller's x, y and z untouched when the read fails.
  double xyz[3];
  int r = ovpReadDoubleAttribute(grid, "Origin", 3, xyz);
  if (r >= 0) {
    x = xyz[0];
    y = xyz[1];
    z = xyz[2];
  }
  return r;
}
int ovReadGridBearing(hid_t grid, double& value) { return read_double(grid, "Bearing", value); }
int ovReadGridDip(hid_t grid, double& value) { return read_double(grid, "Dip", value); }
int ovReadGridRoll(hid_t grid, double& value) { return read_double(grid, "Roll", value); }

// The answer arrives in exists; the return value is the status of the query.
int ovHasGridOrigin(hid_t grid, bool& exists) { return has(grid, "Origin", exists); }
int ovHasGridBearing(hid_t grid, bool& exists) { return has(grid, "Bearing", exists); }
int ovHasGridDip(hid_t grid, bool& exists) { return has(grid, "Dip", exists); }
int ovHasGridRoll(hid_t grid, bool& exists) { return has(grid, "Roll", exists); }
int ovHasGridCompOrigin(hid_t grid, bool& exists) { return has(grid, "CompOrigin", exists); }
int ovHasGridDirection(hid_t grid, bool& exists) { return has(grid, "Direction", exists); }

// The caller supplies n, and values must have room for that many doubles.
int ovReadGridCoordsI(hid_t grid, int n, double* values) { return read_doubles(grid, "CoordsI", n, values); }
int ovReadGridCoordsJ(hid_t grid, int n, double* values) { return read_doubles(grid, "CoordsJ", n, values); }
int ovReadGridCoordsK(hid_t grid, int n, double* values) { return read_doubles(grid, "CoordsK", n, values); }
int ovReadGridExtrudevals(hid_t grid, int n, double* values) {
  // The caller can work out n from "Extrudetype", "NumI", "NumJ" and "Extrudelayers" by the rule
  // in ovWriteGridExtrudeLayers.
  return read_doubles(grid, "Extrudevals", n, values);
}

// ---- Property groups ---------------------------------------------------------------------------

hid_t ovOpenGridPropertyGroup(hid_t grid, hid_t& props) {
  return ovpOpenOrCreatePropertyGroup(grid, "PROPERTIES", props);
}
// Forwards to the Open function, so both names behave alike; the same holds for the cell and node
// pairs below.
hid_t ovGetGridPropertyGroup(hid_t grid, hid_t& props) { return ovOpenGridPropertyGroup(grid, props); }
hid_t ovOpenGridCellPropertyGroup(hid_t grid, hid_t& props) {
  // Cell, node and whole-grid properties sit in separate groups, so the same property name can be
  // used in each.
  return ovpOpenOrCreatePropertyGroup(grid, "GridCellProps", props);
}
hid_t ovGetGridCellPropertyGroup(hid_t grid, hid_t& props) {
  return ovOpenGridCellPropertyGroup(grid, props);
}
hid_t ovOpenGridNodePropertyGroup(hid_t grid, hid_t& props) {
  return ovpOpenOrCreatePropertyGroup(grid, "GridNodeProps", props);
}
hid_t ovGetGridNodePropertyGroup(hid_t grid, hid_t& props) {
  return ovOpenGridNodePropertyGroup(grid, props);
}

}  // namespace tav
