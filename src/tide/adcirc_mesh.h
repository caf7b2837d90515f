// Triangle meshes in the ADCIRC mesh layout (fort.14, also the ".grd" meshes of the ADCIRC tidal
// databases and of an ADCIRC parent run): read, written back, and cut down to the elements
// around a set of points.
//
// The layout as read, each line list-directed (blanks or commas; a short line continues on the
// next; values beyond those asked are ignored): a title line (skipped), "NE NP", NP node lines
// "number x y depth" (the number is ignored: the i-th node line is node i), NE element lines
// "number corners n1 n2 n3" (the number must be the line's position; the corner count is ignored
// and exactly three node numbers are taken). Whatever follows (the boundary sections of a full
// mesh) is not read.
#pragma once

#include <string>

#include "core/array.h"

namespace tav {

// A mesh as read: node coordinates and depths in the file's own system and units (depth not
// converted), and the three 1-based corner nodes of each element, elnodes(e, 1..3).
struct ADCIRC_MESH {
  int ne = 0;
  int np = 0;
  Array1<float> x, y, depth;
  Array2<int> elnodes;  // ne x 3
};

// Reads a mesh file. A missing file stops the run ("ERROR: Could not find ADCIRC Grid File:");
// an element number other than its position stops it with "ERROR: Invalid cell ID at " and the
// expected number; a short or unreadable line, a count the file cannot hold, or a corner node
// outside 1..NP stops it with "ERROR: Invalid ADCIRC Grid File: <name>, line <n>".
void READ_ADCIRC_GRID(const std::string& file, ADCIRC_MESH& mesh);

// The elements with at least one corner inside the rectangle [xmin, xmax] x [ymin, ymax] (bounds
// included, NaN never inside), with all their corners: elements keep their order, nodes are
// renumbered 1..npsub in increasing full-mesh number and nodemap(m) is the full-mesh number of
// sub-mesh node m. An element enters only through its own corners: a rectangle inside one
// element without a corner in it gives an empty sub-mesh. Corner numbers must lie in 1..np.
void ADCIRC_SUBGRID(const ADCIRC_MESH& mesh, float xmin, float xmax, float ymin, float ymax, ADCIRC_MESH& sub,
                    Array1<int>& nodemap);

// Writes a mesh in fixed columns: the title as a 24-character field, "NE NP" as 2I6, node lines
// I6,3(1X,F20.10), element lines I6,1X,I3,3(1X,I6) with the corner count 3; no boundary
// sections. The file is written whole under a temporary name and renamed over any earlier one;
// a failed write stops the run.
void WRITE_ADCIRC_GRID(const std::string& file, const std::string& title, const ADCIRC_MESH& mesh);

}  // namespace tav
