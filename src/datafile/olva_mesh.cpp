// Mesh groups: node count and locations under "Nodes", element count, types and node numbers
// under "Elements", and the property groups of the mesh, its nodes and its elements. The counts
// are attributes written first; the arrays are checked against them when written.
#include <algorithm>

#include "datafile/olva_private.h"

namespace tav {

namespace {

// Storage of "Types", "Nodeids" and "NodeLocs" (rows n, width cols). Unlike the property rule,
// any c >= 0 is chunked, so c = 0 stores chunks with a deflate filter of level 0; small arrays
// (below 50 rows) asked to compress are stored plainly instead.
DSET_CREATE_PROPS mesh_record(int rank, int n, int cols, int compression) {
  int c = (compression > 0 && n < 50) ? -1 : compression;
  DSET_CREATE_PROPS p;
  ovpInitDsetProps(p, rank, c >= 0, c == -1 ? -1 : c);
  hsize_t chunk = static_cast<hsize_t>(n / 100);
  if (chunk < 10) chunk = 10;
  if (chunk > 1000) chunk = 1000;
  if (chunk > static_cast<hsize_t>(n)) chunk = static_cast<hsize_t>(n);
  ovpSetDsetPropsDim(p, 0, static_cast<hsize_t>(n), static_cast<hsize_t>(n), chunk);
  if (rank == 2) ovpSetDsetPropsDim(p, 1, static_cast<hsize_t>(cols), static_cast<hsize_t>(cols),
                                    static_cast<hsize_t>(cols));
  return p;
}

// Opens "Elements" or "Nodes" and checks its count attribute against the caller's count:
// on success sub holds the open group and the result is the count read's status.
int open_counted(hid_t mesh, const char* subgroup, const char* count_name, int expected, int mismatch,
                 H5Group& sub) {
  sub.reset(H5Gopen2(mesh, subgroup, H5P_DEFAULT));
  if (!sub.ok()) return h5status(sub.get());
  int stored = 0;
  int r = ovpReadIntAttribute(sub, count_name, 1, &stored);
  if (r < 0 || stored != expected) return mismatch;
  return r;
}

// Extent of a mesh dataset that must be simple and of the given rank; -4505 otherwise.
int mesh_extent(hid_t sub, const char* name, int rank, std::vector<hsize_t>& dims) {
  H5Dset d;
  {
    ErrorReportOff off;
    d.reset(H5Dopen2(sub, name, H5P_DEFAULT));
  }
  if (!d.ok()) return kOvMeshDataset;
  H5Space s(H5Dget_space(d));
  int have = 0;
  if (!ovpSimpleExtent(s, have, dims) || have != rank) return kOvMeshDataset;
  return 0;
}

// Opens the subgroup of a group that must be a mesh; the readers' common first steps.
int open_mesh_member(hid_t mesh, const char* subgroup, H5Group& sub) {
  if (!ovpIsGroupType(mesh, kOvKindMesh)) return kOvNotMesh;
  sub.reset(H5Gopen2(mesh, subgroup, H5P_DEFAULT));
  return sub.ok() ? 0 : h5status(sub.get());
}

int write_count(hid_t mesh, const char* subgroup, const char* name, int value) {
  H5Group sub(H5Gopen2(mesh, subgroup, H5P_DEFAULT));
  if (!sub.ok()) return h5status(sub.get());
  return ovpWriteIntAttribute(sub, name, 1, &value);
}

int read_count(hid_t mesh, const char* subgroup, const char* name, int& value) {
  H5Group sub;
  int r = open_mesh_member(mesh, subgroup, sub);
  if (r < 0) return r;
  return ovpReadIntAttribute(sub, name, 1, &value);
}

// One column (0 x, 1 y, 2 z) of "NodeLocs": n rows by 1 from row 0.
int write_node_column(hid_t mesh, int n, const double* values, int column, int compression,
                      bool create) {
  H5Group nodes;
  int r = open_counted(mesh, "Nodes", "NumNodes", n, kOvMeshNumNodes, nodes);
  if (r < 0) return r;
  if (create) {
    DSET_CREATE_PROPS p = mesh_record(2, n, 3, compression);
    hid_t id = -1;
    hid_t made = ovpCreateDset(nodes, "NodeLocs", p, ovGetFileDoubleType(), id);
    if (made < 0) return h5status(made);
    H5Dclose(id);
  }
  return ovpWriteDset2DPortion(nodes, "NodeLocs", H5T_NATIVE_DOUBLE, 0, static_cast<hsize_t>(n),
                               static_cast<hsize_t>(column), 1, values);
}

int read_node_column(hid_t mesh, int n, double* values, int column) {
  H5Group nodes;
  int r = open_mesh_member(mesh, "Nodes", nodes);
  if (r < 0) return r;
  std::vector<hsize_t> dims;
  if (mesh_extent(nodes, "NodeLocs", 2, dims) < 0 || n < 0 || dims[0] != static_cast<hsize_t>(n) ||
      dims[1] != 3)
    return kOvMeshDataset;
  if (n == 0) return 0;
  return ovpReadDset2DDoublePortion(nodes, "NodeLocs", 0, static_cast<hsize_t>(n),
                                    static_cast<hsize_t>(column), 1, values);
}

}  // namespace

// ---- Writers -----------------------------------------------------------------------------------

int ovWriteMeshNumElems(hid_t mesh, int m) { return write_count(mesh, "Elements", "NumElems", m); }
int ovWriteMeshNumNodes(hid_t mesh, int n) { return write_count(mesh, "Nodes", "NumNodes", n); }

int ovWriteMeshTypesSingle(hid_t mesh, int type) {
  H5Group elements(H5Gopen2(mesh, "Elements", H5P_DEFAULT));
  if (!elements.ok()) return h5status(elements.get());
  DSET_CREATE_PROPS p;
  ovpInitDsetProps(p, 1, false, -1);
  ovpSetDsetPropsDim(p, 0, 1, 1, 1);
  return ovpWriteNewDsetInt(elements, "Types", H5T_NATIVE_INT, p, &type);
}

int ovWriteMeshTypes(hid_t mesh, int m, const int* types, int compression) {
  H5Group elements;
  int r = open_counted(mesh, "Elements", "NumElems", m, kOvMeshNumElems, elements);
  if (r < 0) return r;
  return ovpWriteNewDsetInt(elements, "Types", H5T_NATIVE_INT, mesh_record(1, m, 0, compression), types);
}

int ovWriteMeshNodeids(hid_t mesh, int m, int k, const int* nodeids, int compression) {
  H5Group elements;
  int r = open_counted(mesh, "Elements", "NumElems", m, kOvMeshNumElems, elements);
  if (r < 0) return r;
  if (m == 0) return r;  // a mesh without elements has no node numbers to store
  return ovpWriteNewDsetInt(elements, "Nodeids", H5T_NATIVE_INT, mesh_record(2, m, k, compression),
                            nodeids);
}

int ovWriteMeshNodeLocsX(hid_t mesh, int n, const double* x, int compression) {
  return write_node_column(mesh, n, x, 0, compression, true);
}
int ovWriteMeshNodeLocsY(hid_t mesh, int n, const double* y) {
  return write_node_column(mesh, n, y, 1, -1, false);
}
int ovWriteMeshNodeLocsZ(hid_t mesh, int n, const double* z) {
  return write_node_column(mesh, n, z, 2, -1, false);
}

// ---- Readers -----------------------------------------------------------------------------------

int ovReadMeshNumElems(hid_t mesh, int& m) { return read_count(mesh, "Elements", "NumElems", m); }
int ovReadMeshNumNodes(hid_t mesh, int& n) { return read_count(mesh, "Nodes", "NumNodes", n); }

int ovReadMeshTypesAreSingle(hid_t mesh, bool& single) {
  H5Group elements;
  int r = open_mesh_member(mesh, "Elements", elements);
  if (r < 0) return r;
  std::vector<hsize_t> dims;
  if ((r = mesh_extent(elements, "Types", 1, dims)) < 0) return r;
  single = dims[0] == 1;
  return 1;
}

int ovReadMeshTypesSingle(hid_t mesh, int& type) {
  H5Group elements;
  int r = open_mesh_member(mesh, "Elements", elements);
  if (r < 0) return r;
  std::vector<hsize_t> dims;
  if (mesh_extent(elements, "Types", 1, dims) < 0 || dims[0] != 1) return kOvMeshDataset;
  hsize_t one = 1;
  return ovpReadDsetIntDims(elements, "Types", 1, &one, &type);
}

int ovReadMeshTypes(hid_t mesh, int m, int* types) {
  H5Group elements;
  int r = open_mesh_member(mesh, "Elements", elements);
  if (r < 0) return r;
  std::vector<hsize_t> dims;
  if (mesh_extent(elements, "Types", 1, dims) < 0) return kOvMeshDataset;
  if (dims[0] == 1) {
    int type = 0;
    r = ovpReadDsetIntDims(elements, "Types", 1, dims.data(), &type);
    if (r >= 0) std::fill(types, types + std::max(m, 0), type);
    return r;
  }
  if (m < 1 || dims[0] != static_cast<hsize_t>(m)) return kOvMeshDataset;
  return ovpReadDsetIntDims(elements, "Types", 1, dims.data(), types);
}

int ovReadMeshNodeidsWidth(hid_t mesh, int& k) {
  H5Group elements;
  int r = open_mesh_member(mesh, "Elements", elements);
  if (r < 0) return r;
  std::vector<hsize_t> dims;
  if ((r = mesh_extent(elements, "Nodeids", 2, dims)) < 0) return r;
  return ovpCount32(dims[1], k) ? 1 : kOvMeshDataset;
}

int ovReadMeshNodeids(hid_t mesh, int m, int k, int* nodeids) {
  H5Group elements;
  int r = open_mesh_member(mesh, "Elements", elements);
  if (r < 0) return r;
  std::vector<hsize_t> dims;
  if (mesh_extent(elements, "Nodeids", 2, dims) < 0) return kOvMeshDataset;
  if (m <= 0) return 0;
  if (dims[0] != static_cast<hsize_t>(m) || k < 0 || dims[1] != static_cast<hsize_t>(k))
    return kOvMeshDataset;
  return ovpReadDsetIntDims(elements, "Nodeids", 2, dims.data(), nodeids);
}

int ovReadMeshNodeLocsX(hid_t mesh, int n, double* x) { return read_node_column(mesh, n, x, 0); }
int ovReadMeshNodeLocsY(hid_t mesh, int n, double* y) { return read_node_column(mesh, n, y, 1); }
int ovReadMeshNodeLocsZ(hid_t mesh, int n, double* z) { return read_node_column(mesh, n, z, 2); }

// ---- Property groups ---------------------------------------------------------------------------

hid_t ovOpenMeshPropertyGroup(hid_t mesh, hid_t& props) {
  return ovpOpenOrCreatePropertyGroup(mesh, "PROPERTIES", props);
}
hid_t ovGetMeshPropertyGroup(hid_t mesh, hid_t& props) { return ovOpenMeshPropertyGroup(mesh, props); }
hid_t ovOpenMeshNodePropertyGroup(hid_t mesh, hid_t& props) {
  return ovpOpenOrCreatePropertyGroup(mesh, "Nodes/PROPERTIES", props);
}
hid_t ovGetMeshNodePropertyGroup(hid_t mesh, hid_t& props) {
  return ovOpenMeshNodePropertyGroup(mesh, props);
}
hid_t ovOpenMeshElemPropertyGroup(hid_t mesh, hid_t& props) {
  return ovpOpenOrCreatePropertyGroup(mesh, "Elements/PROPERTIES", props);
}
hid_t ovGetMeshElemPropertyGroup(hid_t mesh, hid_t& props) {
  return ovOpenMeshElemPropertyGroup(mesh, props);
}

}  // namespace tav
