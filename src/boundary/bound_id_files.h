// Boundary ID files: where each open boundary lies. A boundary record names a file and a string
// in it; the loader turns that string into the record's (cell, face) pairs, one pair for each
// face through which a boundary cell opens to a dummy cell. Three sources:
//  - ".h5": an OLVA group whose integer dataset "Cells" lists full-grid cell IDs (cell strings);
//  - ".bid": a text file of numbered strings, of cell IDs or of mesh node numbers (the record's
//    idtype says which): the count of strings on line 1, then per string its length on a line
//    of its own and its IDs from the next line on, over as many lines as needed;
//  - ".2dm": a node string of the grid's own mesh, by its number in file order.
// Every fault of the input (a missing file, a string that is not there, an inactive cell, a
// string of fewer than two cells or nodes, a cell with no face on the grid's edge, a segment that
// is no face of an active cell, a string without an open face) stops the run naming the file;
// nothing half-loaded is kept.
#pragma once

#include <string>

#include "boundary/boundary_records.h"
#include "core/array.h"

namespace tav {

// The pairs of one boundary: idfile's extension (any case) picks the format; a bndid of 0 is
// read from idpath as a free-form integer and stored. idtype 1 cell string, 2 node string.
void BOUND_ID_LOAD(const std::string& idfile, const std::string& idpath, int idtype, int& bndid, int& nbcells,
                   Array1<int>& bcells, Array1<int>& bfaces);
// The same on a record's head.
void BOUND_ID_LOAD(BoundaryHead& head);

// String k of a ".bid" file: its length n and its n IDs as they stand in the file.
void BID_READ(const std::string& file, int k, int& n, Array1<int>& ids);
// The "Cells" dataset of the group `path` of an OLVA file, as full-grid IDs.
void BID_OLVA_READ(const std::string& file, const std::string& path, int& n, Array1<int>& ids);

// A cell string of active cells becomes its (cell, face) pairs: every open slot of each middle
// cell; an end cell takes only its open faces that point the way the next cell inward opens (its
// own slots, matched by direction, so that a corner cell at the end of a straight string keeps
// the string's side only; on a mesh, where slots have no direction, the neighbour's open slot
// numbers that are open on the end cell too). Cells without such a face drop out; a cell with
// two open faces appears twice. m is replaced by the number of pairs; fewer than two cells give
// none.
void CELLSTRING_FACES(int& m, Array1<int>& cells, Array1<int>& faces);
// A mesh node string of n nodes becomes n - 1 pairs: for each segment, the active cell and slot
// whose face joins its two nodes. A segment that is no such face keeps cell and slot 0.
void NODESTRING_FACES(int n, const Array1<int>& nodes, int& m, Array1<int>& cells, Array1<int>& faces);

}  // namespace tav
