// The flow model's horizontal grid: counts, per-cell and per-face arrays, the maps between
// full-grid cells and active cells, the grid's placement and projection, and its file names.
//
// Three grids share one numbering. Active cells come first (1..ncells), then the dummy cells
// (ncells+1..ncellsD): on Cartesian and telescoping grids one across every open face of an active
// cell (grid edge or inactive neighbour), which copies its owner's size and bed elevation and
// points back to it from the slot opposite the owner's face; on a mesh one per nodestring segment,
// then one per open element edge. Per-cell arrays have ncellsD entries; per-face arrays are
// FaceArray(ncellsD, nmaxfaces) indexed (cell, slot). Index 0 means "none" in cell2cell, indmap
// and idmap. On a telescoping grid the slot number says nothing about direction: read idirface.
//
// Filled once during set-up (GRID_DEFAULT, GRID_CARDS, one reader, one geometry routine); after
// that only zb, zbk, dzbx and dzby change (bed updates).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/array.h"
#include "projection/projection.h"

namespace tav {

struct GRID_DATA {
  // Grid type: 0 Cartesian OLVA grid, 1 telescoping text grid, 2 2dm mesh.
  int igridtype = 0;

  // Counts and sizes.
  int ncellsfull = 0;  // full-grid cells (Cartesian ni*nj, telescoping records, mesh nodes)
  int ncells = 0;      // active cells
  int ncellsD = 0;     // active plus dummy cells: length of every per-cell array
  int nnodes = 0;      // mesh nodes
  int nregcells = 0;   // regular cells (regcells); mesh: E4R elements
  int njointcells = 0; // joint cells (jointcells); mesh: E5J elements
  int npolycells = 0;  // mesh polygon cells: > 0 switches on the polygon interpolation paths
  int nmaxfaces = 4;   // slots of every per-face array: 4 Cartesian, 6 telescoping
  int nmaxfacesx = 2;  // slots of kfaceownx
  int nmaxfacesy = 2;  // slots of kfaceowny
  int nmaxcellnode = 4;  // columns of node2cell
  int ni = 0, nj = 0;    // columns and rows of a Cartesian grid
  float areaavg = 0.0f, areamin = 0.0f, areamax = 0.0f;  // over the active cells

  // Placement and identity.
  float gridangle = 0.0f;  // degrees, held as 360 minus the card's angle
  float xorigin = 0.0f, yorigin = 0.0f;  // origin in the grid's projection (m)
  float avglat = 0.0f;     // average latitude (deg)
  bool avglat_card = false;  // AVERAGE_LATITUDE was given
  int igridmod = 0;        // grid modification number (steering caches are reused when equal)
  PROJECTION_REC gridproj;
  std::string hprojdesc, vprojdesc;  // projection descriptions, in double quotes

  // Face tables by Cartesian slot 1 N, 2 E, 3 S, 4 W: opposite slot, sign of the outward normal.
  Array1<int> iopface;
  Array1<float> signface;

  // Projection keyword tables: a PROJECTION_REC field holds the position of its word.
  Array1<std::string> HDATUM_TABLE;   // 0..2, 5 characters
  Array1<std::string> HSYSTEM_TABLE;  // 0..22, 40 characters
  Array1<std::string> HUNITS_TABLE;   // 0..6, 9 characters
  Array1<std::string> VDATUM_TABLE;   // 0..9, 6 characters
  Array1<std::string> VUNITS_TABLE;   // 1..4, 6 characters

  // File names and dataset paths.
  std::string gridfile;       // OLVA grid file
  std::string depthdset;      // bathymetry dataset path inside gridfile
  std::string celltypesdset;  // cell-types dataset path
  std::string telfile;        // telescoping grid file
  std::string meshfile;       // 2dm mesh file
  std::string latfile, latdset, lonfile, londset;
  // A card named the grid file or the telescoping file: a missing file is then an error.
  bool gridfile_card = false, telfile_card = false;

  // Per-cell arrays (ncellsD).
  Array1<float> x, y;       // centre in the grid's local frame (mesh: centroid)
  Array1<float> dx, dy;     // cell size (Cartesian and telescoping)
  Array1<float> zb;         // bed elevation, positive up
  Array1<int> ncface;       // faces of the cell
  Array1<float> areap;      // area (dummy cells too on Cartesian and telescoping grids)
  Array1<float> xg, yg;     // centre in the grid's projection (Cartesian and telescoping)
  Array1<float> dzbx, dzby; // bed slope
  Array1<int> idmap;        // active cell -> full-grid ID; mesh: the element's number in the file
  // Cell -> its number in the order files and caches keep (a mesh's element numbers, a long
  // Cartesian grid's cells row by row; dummy cells their own), where the program numbers its
  // cells in another order; empty where the two are the same.
  Array1<int> filenum;
  Array1<int> icol, jrow;   // column and row of a Cartesian cell, 0 for dummy cells
  Array1<float> celllat;    // latitude per active cell

  // Per-face arrays (ncellsD x nmaxfaces). cell2cell, idirface, cell2node, llec2llec, ds and dpn
  // hold 0 beyond ncface; the others are defined on the used slots of active cells.
  FaceArray<int> cell2cell;  // cell across the face, 0 for none
  FaceArray<int> idirface;   // 1 N (+y), 2 E (+x), 3 S (-y), 4 W (-x); 0 on dummy cells
  FaceArray<int> llec2llec;  // slot of the same face in the neighbour's list
  FaceArray<float> zbk;      // bed elevation at the face
  FaceArray<float> fnx, fny; // outward unit normal
  FaceArray<float> ds;       // face length
  FaceArray<float> dn;       // centre distance along the normal
  FaceArray<float> dpn;      // straight centre distance
  FaceArray<float> dsx, dsy; // fnx*ds, fny*ds
  FaceArray<float> dsxy;     // ds/dn
  FaceArray<float> dnx, dny; // fnx*dn, fny*dn
  FaceArray<float> rx, ry;   // reconstruction vector: centre to the face point used for face values
  FaceArray<float> rnx, rny; // its part along the normal
  FaceArray<float> rpx, rpy; // its part along the face
  FaceArray<int> cell2node;  // mesh: corner nodes in element order

  // Cell and face lists.
  Array1<int> regcells, jointcells;
  Array1<int> nfaceown;      // owned faces per cell; every interior face has one owner
  FaceArray<int> kfaceown;   // their slots (ncellsD x nmaxfaces)
  Array1<int> nfaceownx;     // owned east/west faces
  FaceArray<int> kfaceownx;  // (ncellsD x nmaxfacesx)
  Array1<int> nfaceowny;     // owned north/south faces
  FaceArray<int> kfaceowny;  // (ncellsD x nmaxfacesy)

  // Full-grid map: full-grid ID -> active cell, 0 when inactive (telescoping: 0..ncellsfull).
  Array1<int> indmap;

  // Mesh nodes.
  Array1<float> xnode, ynode, zbnode;
  Array2<int> node2cell;  // nnodes x nmaxcellnode: cells around each node, dummy cells included
  Array1<int> nncell;     // how many
};

extern GRID_DATA grid;

// Cell centres in the grid's projection: xg, yg on Cartesian and telescoping grids, whose x, y
// are in the rotated local frame; a mesh's centroids are already projected, and xg, yg stay empty.
inline const Array1<float>& projected_x() { return grid.npolycells > 0 ? grid.x : grid.xg; }
inline const Array1<float>& projected_y() { return grid.npolycells > 0 ? grid.y : grid.yg; }

// Defaults of every grid setting and count, and the projection keyword tables. Leaves gridfile
// and telfile, which start-up has named after the control file.
void GRID_DEFAULT();
// Card handler: found is true when `keyword` is a grid card (its values are then read again from
// the control file, unit 77).
void GRID_CARDS(const std::string& keyword, bool& found);
// Grid readers: Cartesian OLVA grid, telescoping text grid, 2dm mesh.
void READ_GRID_CART();
void READ_GRID_TEL();
void READ_GRID_2DM();
// Geometry of Cartesian and telescoping grids; of meshes.
void GRID_GEOM_TEL();
void GRID_GEOM_MESH();

// Mesh connectivity, built by READ_GRID_2DM in this order from cell2node and ncface (elements,
// then one dummy cell of ncface 1 per nodestring segment): MESH_NODESTRING_DUMMIES,
// MESH_NODE2CELL, MESH_CELL2CELL, MESH_OPEN_FACE_DUMMIES, MESH_NODE2CELL again, MESH_LLEC2LLEC.
// A dummy cell counts as a cell of two nodes in node2cell and in the neighbour search.
// The nodestring segments' dummy cells: ncells+1 onward, nodes from the boundary module's list.
void MESH_NODESTRING_DUMMIES();
// node2cell and nncell (replacing earlier ones); stops above nmaxcellnode cells at a node.
void MESH_NODE2CELL();
// cell2cell by shared corner nodes; the highest-numbered match wins. Stops when a nodestring
// segment is no element edge.
void MESH_CELL2CELL();
// One dummy cell behind every element face still without a neighbour, by element and face.
void MESH_OPEN_FACE_DUMMIES();
// llec2llec; stops when a neighbour has no face pointing back.
void MESH_LLEC2LLEC();
// The whole calling order above, from the nodestring dummies to llec2llec.
void mesh_connectivity();
// Renumbers the elements (not the dummy cells) in an order taken from the mesh itself, whatever
// order the file gave them, after mesh_connectivity: every face table follows, node2cell is made
// again, and idmap keeps each element's number in the file.
void MESH_CELL_ORDER();
// The number a user knows cell i by: its full-grid ID, or its element number in the mesh file;
// a cell without one (a dummy cell) by its own number.
int shown_cell_id(int i);
// The number of cell i (1..ncellsD) in the order files and caches keep the cells in (filenum):
// what the mesh file numbers an element, a long Cartesian grid's cell row by row, i itself where
// the program keeps that order. Files that store cell numbers store these.
int file_cell_number(int i);
// Its inverse: the cell of each of those numbers (entries 1..ncellsD).
std::vector<int> cells_in_file_order();
// Writes the mesh dumps whose output cards are ON (_node2cell, _cell2node, _cell2cell, _geo), all
// or none: called once the mesh set-up has succeeded, so a failed set-up leaves no mixed set.
void write_mesh_dumps();
// The same in two steps: the dumps' texts (suffix, text) of the mesh as it is now, and their
// writing, which the set-up makes only once every other input is checked too.
std::vector<std::pair<std::string, std::string>> mesh_dump_texts();
void write_mesh_dumps(const std::vector<std::pair<std::string, std::string>>& dumps);
// Stops the run when a dump's place holds what no file can replace (a directory, a FIFO): checked
// before any dump is written, so that none of them is.
void check_mesh_dump_places(const std::vector<std::pair<std::string, std::string>>& dumps);

// Area, centroid and per-edge measures of one polygon with corners (px, py)(1..n), in either
// order; n <= nmax. Per edge k (corner k to k+1, n to 1): unit normal (fx, fy) pointing away
// from the centroid, length len, (lx, ly) = len (fx, fy), (rxo, ryo) = midpoint - centroid,
// (nxo, nyo) = |r| (fx, fy), (pxo, pyo) = r - (nxo, nyo). Single precision throughout, with the
// corners shifted by their smallest x and y; a normal is flipped when r.n < 1e-7. Tests nothing.
void POLYGON_MEASURES(int nmax, int n, const Array1<float>& px, const Array1<float>& py, float& area, float& xc,
                      float& yc, Array1<float>& fx, Array1<float>& fy, Array1<float>& len, Array1<float>& lx,
                      Array1<float>& ly, Array1<float>& rxo, Array1<float>& ryo, Array1<float>& nxo,
                      Array1<float>& nyo, Array1<float>& pxo, Array1<float>& pyo);
// Grid settings and counts to the console and the diagnostic log.
void GRID_SUMMARY();
// The grid's projection and its two description texts from the "Coordinates" group of the grid
// file's grid group (the cell-types path without its last two components); a grid file without
// one is local, in metres.
void READ_GRID_PROJ();

// Maps between full-grid fields (ncellsfull values in full-grid ID order) and active-cell fields
// (entries 1..ncells), through indmap; cards and files name cells by full-grid ID.
// Replaces the n full-grid IDs of `ids` by active cell numbers; stops on an inactive or unknown ID
// (the IDs before it already replaced).
void CHECK_CELL_ID(int n, Array1<int>& ids);
// dst (resized to ncellsfull) gets -999 for inactive cells and, unless mode is 1, for dry cells
// (flow.iwet not 1); the cell's value otherwise.
void ACT2FULL_SCAL(const Array1<float>& src, Array1<float>& dst, int mode);
// As ACT2FULL_SCAL, into dst(2, ncellsfull): the pair (u, v) of each cell.
void ACT2FULL_VEC(const Array1<float>& u, const Array1<float>& v, Array2<float>& dst, int mode);
// Copies the value of every active cell; every other entry of dst is left as it was.
void FULL2ACT_SCAL(const Array1<float>& src, Array1<float>& dst);
void FULL2ACT_VEC(const Array2<float>& src, Array1<float>& u, Array1<float>& v);

}  // namespace tav
