// Mesh connectivity: the cells around every node, the neighbour across every face, a dummy cell
// behind every element edge that has none, and the slot of each face in its neighbour's list.
// Face j of a cell runs from its corner j to corner j+1 (the last back to corner 1); a dummy
// cell has one face, from its node 1 to its node 2, but counts as a two-node cell in the node
// table and in the neighbour search, so the search also fills its slot 2 when a nodestring
// segment's dummy cell was there before (slot 2 then holds the owner too).
#include <string>

#include "boundary/boundary_records.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "grid/grid_internal.h"
#include "io/io_records.h"
#include "services/run_records.h"

namespace tav {

namespace {

// Corners that take part in the node table and the search: an element's ncface, a dummy's two.
int search_corners(int i) { return i > grid.ncells ? 2 : grid.ncface(i); }

void write_node2cell_dump() {
  std::string text = "j,(node2cell(j,i),i=1,nncell(j))\n";
  for (int j = 1; j <= grid.nnodes; ++j) {
    text += fmt_I(j, 6);
    for (int i = 1; i <= grid.nncell(j); ++i) text += fmt_I(grid.node2cell(j, i), 8);
    text += '\n';
  }
  write_mesh_dump("_node2cell.txt", text);
}

// A free-format table: the header, then per cell i its number and row(i, 1..n(i)).
template <typename Count>
void write_cell_table(const std::string& suffix, const std::string& header, const FaceArray<int>& row, Count n) {
  std::string text = header + "\n";
  for (int i = 1; i <= grid.ncellsD; ++i) {
    text += list_item(i);
    for (int j = 1; j <= n(i); ++j) text += list_item(row(i, j));
    text += '\n';
  }
  write_mesh_dump(suffix, text);
}

// Nodestring and segment of the dummy cell d of a nodestring segment (0, 0 for another cell).
void nodestring_of_dummy(int d, int& s, int& l) {
  int first = grid.ncells;
  for (s = 1; s <= bnd.nnodestr; ++s) {
    const int nsegs = bnd.nodestrings(s).nsegs;
    if (d <= first + nsegs) {
      l = d - first;
      return;
    }
    first += nsegs;
  }
  s = 0;
  l = 0;
}

}  // namespace

void write_mesh_dump(const std::string& suffix, const std::string& text) {
  const std::string path = rtrim(run_files.flowdir) + rtrim(run_files.cardbase) + suffix;
  if (!write_file_atomically(path, text)) {
    fatal_stop(Channel::Both, {"ERROR: Could not write file " + path});
  }
}

void MESH_NODE2CELL() {
  grid.node2cell.resize(grid.nnodes, grid.nmaxcellnode);
  grid.nncell.resize(grid.nnodes);
  for (int i = 1; i <= grid.ncellsD; ++i) {
    const int m = search_corners(i);
    for (int j = 1; j <= m; ++j) {
      const int v = grid.cell2node(i, j);
      if (++grid.nncell(v) > grid.nmaxcellnode) {
        fatal_stop(Channel::Both,
                   {" ERROR: Number of neighboring cells at node" + list_item(v) + " greater than" +
                    list_item(grid.nmaxcellnode)},
                   "", true);
      }
      grid.node2cell(v, grid.nncell(v)) = i;
    }
  }
  if (output.NODE_TO_CELL_OUTPUT) write_node2cell_dump();
}

void MESH_CELL2CELL() {
  grid.cell2cell.resize(grid.ncellsD, grid.nmaxfaces);
  for (int i = 1; i <= grid.ncellsD; ++i) {
    const int nf = search_corners(i);
    for (int j = 1; j <= nf; ++j) {
      const int a = grid.cell2node(i, j);
      const int b = grid.cell2node(i, j == nf ? 1 : j + 1);
      for (int q = 1; q <= grid.nncell(a); ++q) {
        const int e = grid.node2cell(a, q);
        if (e == i) continue;
        const int ne = search_corners(e);
        for (int c = 1; c <= ne; ++c) {
          if (grid.cell2node(e, c) == b) {
            grid.cell2cell(i, j) = e;
            break;
          }
        }
      }
    }
  }
  // A nodestring segment that is no element edge would leave its dummy cell without an owner.
  for (int d = grid.ncells + 1; d <= grid.ncellsD; ++d) {
    if (grid.cell2cell(d, 1) != 0) continue;
    int s = 0, l = 0;
    nodestring_of_dummy(d, s, l);
    fatal_stop(Channel::Both,
               {"ERROR: Segment" + list_item(l) + " of nodestring" + list_item(s) + " (nodes" +
                list_item(grid.cell2node(d, 1)) + list_item(grid.cell2node(d, 2)) + ") is not an element edge"});
  }
}

void MESH_OPEN_FACE_DUMMIES() {
  int nopen = 0;
  for (int k = 1; k <= grid.ncells; ++k)
    for (int l = 1; l <= grid.ncface(k); ++l) nopen += grid.cell2cell(k, l) == 0 ? 1 : 0;
  if (nopen > 0) {
    int m = grid.ncellsD;
    grid.ncellsD += nopen;
    grid.cell2cell.resize_keep(grid.ncellsD);
    grid.cell2node.resize_keep(grid.ncellsD);
    grid.ncface.resize_keep(grid.ncellsD);
    for (int k = 1; k <= grid.ncells; ++k) {
      const int n = grid.ncface(k);
      for (int l = 1; l <= n; ++l) {
        if (grid.cell2cell(k, l) != 0) continue;
        ++m;
        grid.cell2cell(k, l) = m;
        grid.ncface(m) = 1;
        grid.cell2cell(m, 1) = k;
        grid.cell2node(m, 1) = grid.cell2node(k, l);
        grid.cell2node(m, 2) = grid.cell2node(k, l == n ? 1 : l + 1);
      }
    }
  }
  if (output.CELL_TO_NODE_OUTPUT)
    write_cell_table("_cell2node.txt", "i,(cell2node(i,j),j=1,ncface(i))", grid.cell2node, search_corners);
  if (output.CELL_TO_CELL_OUTPUT) {
    write_cell_table("_cell2cell.txt", "i,(cell2cell(i,j),j=1,ncface(i))", grid.cell2cell,
                     [](int i) { return grid.ncface(i); });
  }
}

void MESH_LLEC2LLEC() {
  grid.llec2llec.resize(grid.ncellsD, grid.nmaxfaces);
  for (int j = 1; j <= grid.ncellsD; ++j) {
    for (int k = 1; k <= grid.ncface(j); ++k) {
      const int c = grid.cell2cell(j, k);
      const int slot = c > 0 ? twin_slot(c, j) : 0;
      if (slot == 0)
        fatal_stop(Channel::Both, {" Problem in deriving llec2llec at" + list_item(j) + list_item(k)}, "", true);
      grid.llec2llec(j, k) = slot;
    }
  }
}

}  // namespace tav
