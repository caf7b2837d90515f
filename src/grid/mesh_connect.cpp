// Mesh connectivity: the cells around every node, the neighbour across every face, a dummy cell
// behind every element edge that has none, and the slot of each face in its neighbour's list.
// Face j of a cell runs from its corner j to corner j+1 (the last back to corner 1); a dummy
// cell has one face, from its node 1 to its node 2, but counts as a two-node cell in the node
// table and in the neighbour search, so the search also fills its slot 2 when a nodestring
// segment's dummy cell was there before (slot 2 then holds the owner too).
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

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

// The dumps name and list the cells as the file numbers them, in that order.
std::string node2cell_dump_text() {
  std::string text = "j,(node2cell(j,i),i=1,nncell(j))\n";
  std::vector<int> ids;
  for (int j = 1; j <= grid.nnodes; ++j) {
    text += fmt_I(j, 6);
    ids.clear();
    for (int i = 1; i <= grid.nncell(j); ++i) ids.push_back(shown_cell_id(grid.node2cell(j, i)));
    std::sort(ids.begin(), ids.end());
    for (const int id : ids) text += fmt_I(id, 8);
    text += '\n';
  }
  return text;
}

// A free-format table: the header, then per cell its number and row(i, 1..n(i)); `cells` says
// whether the row holds cell numbers.
template <typename Count>
std::string cell_table_text(const std::string& header, const FaceArray<int>& row, Count n, bool cells) {
  std::string text = header + "\n";
  const std::vector<int> order = cells_in_file_order();
  for (int f = 1; f <= grid.ncellsD; ++f) {
    const int i = order[static_cast<size_t>(f)];
    text += list_item(f);
    for (int j = 1; j <= n(i); ++j) text += list_item(cells ? shown_cell_id(row(i, j)) : row(i, j));
    text += '\n';
  }
  return text;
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

void write_mesh_dumps() { write_mesh_dumps(mesh_dump_texts()); }

std::vector<std::pair<std::string, std::string>> mesh_dump_texts() {
  std::vector<std::pair<std::string, std::string>> dumps;  // suffix, text
  if (output.NODE_TO_CELL_OUTPUT) dumps.emplace_back("_node2cell.txt", node2cell_dump_text());
  if (output.CELL_TO_NODE_OUTPUT)
    dumps.emplace_back("_cell2node.txt",
                       cell_table_text("i,(cell2node(i,j),j=1,ncface(i))", grid.cell2node, search_corners, false));
  if (output.CELL_TO_CELL_OUTPUT) {
    dumps.emplace_back("_cell2cell.txt", cell_table_text("i,(cell2cell(i,j),j=1,ncface(i))", grid.cell2cell,
                                                         [](int i) { return grid.ncface(i); }, true));
  }
  if (output.GEOMETRY_OUTPUT) dumps.emplace_back("_geo.txt", geometry_dump_text());
  return dumps;
}

void check_mesh_dump_places(const std::vector<std::pair<std::string, std::string>>& dumps) {
  const std::string base = rtrim(run_files.flowdir) + rtrim(run_files.cardbase);
  for (const auto& [suffix, text] : dumps) {
    if (const std::string problem = output_place_problem(base + suffix); !problem.empty())
      fatal_stop(Channel::Both, {"ERROR: Could not write file " + base + suffix + ": it " + problem});
  }
}

void write_mesh_dumps(const std::vector<std::pair<std::string, std::string>>& dumps) {
  check_mesh_dump_places(dumps);
  // All or nothing: every dump goes to its temporary name first, and only when all are written
  // do they replace the dumps of an earlier run.
  const std::string base = rtrim(run_files.flowdir) + rtrim(run_files.cardbase);
  std::vector<std::string> temps;
  for (const auto& [suffix, text] : dumps) {
    const std::string temp = temp_name_for(base + suffix);
    if (!write_file_atomically(temp, text)) {
      for (const std::string& t : temps) remove_file(t);
      fatal_stop(Channel::Both, {"ERROR: Could not write file " + base + suffix});
    }
    temps.push_back(temp);
  }
  for (size_t k = 0; k < dumps.size(); ++k) {
    if (!commit_temp_file(temps[k], base + dumps[k].first)) {
      for (size_t m = k + 1; m < temps.size(); ++m) remove_file(temps[m]);
      fatal_stop(Channel::Both, {"ERROR: Could not write file " + base + dumps[k].first});
    }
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
}

namespace {

// Whether a and b are corners of cell e that one of its faces joins (a dummy cell's two nodes are
// joined). Corners that are not adjacent, such as a quadrilateral's diagonal, share no face.
bool joins(int e, int a, int b) {
  const int n = search_corners(e);
  for (int c = 1; c <= n; ++c) {
    const int next = c == n ? 1 : c + 1;
    const int u = grid.cell2node(e, c), v = grid.cell2node(e, next);
    if ((u == a && v == b) || (u == b && v == a)) return true;
  }
  return false;
}

bool has_corner(int e, int v) {
  for (int c = 1; c <= search_corners(e); ++c)
    if (grid.cell2node(e, c) == v) return true;
  return false;
}

std::string segment_name(int d) {
  int s = 0, l = 0;
  nodestring_of_dummy(d, s, l);
  return "segment" + list_item(l) + " of nodestring" + list_item(s);
}

std::string edge_name(int a, int b) { return "(nodes" + list_item(a) + list_item(b) + ")"; }

[[noreturn]] void mesh_fault(const std::string& line) {
  fatal_stop(Channel::Both, {line, "  File: " + rtrim(grid.meshfile)});
}

// An edge is an element's alone (a boundary edge), two elements' (an interior edge), or one
// element's and one nodestring segment's (a boundary edge with its string). Anything else has no
// consistent neighbour across it, and is refused naming the edge or the segment.
void check_edge(int i, int a, int b, const std::vector<int>& others) {
  std::vector<int> elements, segments;
  for (int e : others) (e > grid.ncells ? segments : elements).push_back(e);
  if (i <= grid.ncells) {
    if (elements.size() >= 2) {
      std::string ids = list_item(i);
      for (int e : elements) ids += list_item(e);
      mesh_fault("ERROR: Edge " + edge_name(a, b) + " is shared by more than two elements:" + ids);
    }
    return;
  }
  std::string seg = segment_name(i);
  seg[0] = 'S';
  if (!segments.empty())
    mesh_fault("ERROR: " + seg + " and " + segment_name(segments.front()) + " lie on the same edge " + edge_name(a, b));
  if (elements.empty()) mesh_fault("ERROR: " + seg + " " + edge_name(a, b) + " is not an element edge");
  if (elements.size() >= 2) {
    mesh_fault("ERROR: " + seg + " " + edge_name(a, b) + " lies between elements" + list_item(elements[0]) +
               " and" + list_item(elements[1]) + ", not on the mesh boundary");
  }
}

}  // namespace

void MESH_CELL2CELL() {
  grid.cell2cell.resize(grid.ncellsD, grid.nmaxfaces);
  std::vector<int> others;
  for (int i = 1; i <= grid.ncellsD; ++i) {
    const int nf = search_corners(i);
    for (int j = 1; j <= nf; ++j) {
      const int a = grid.cell2node(i, j);
      const int b = grid.cell2node(i, j == nf ? 1 : j + 1);
      others.clear();
      for (int q = 1; q <= grid.nncell(a); ++q) {
        const int e = grid.node2cell(a, q);
        if (e == i) continue;
        if (joins(e, a, b)) {
          others.push_back(e);
        } else if (i <= grid.ncells && e <= grid.ncells && a != b && has_corner(e, b)) {
          // An element's edge that is another element's diagonal: the two overlap.
          mesh_fault("ERROR: Edge " + edge_name(a, b) + " of element" + list_item(i) + " is a diagonal of element" +
                     list_item(e) + ": the elements overlap");
        }
      }
      if (i <= grid.ncells || j == 1) check_edge(i, a, b, others);
      if (!others.empty()) grid.cell2cell(i, j) = others.back();
    }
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
}

void MESH_LLEC2LLEC() {
  grid.llec2llec.resize(grid.ncellsD, grid.nmaxfaces);
  for (int j = 1; j <= grid.ncellsD; ++j) {
    for (int k = 1; k <= grid.ncface(j); ++k) {
      const int c = grid.cell2cell(j, k);
      const int slot = c > 0 ? twin_slot(c, j) : 0;
      if (slot == 0) {
        fatal_stop(Channel::Both,
                   {"ERROR: Cells" + list_item(j) + " and" + list_item(c) + " of " + rtrim(grid.meshfile) +
                        " do not face each other",
                    " Problem in deriving llec2llec at" + list_item(j) + list_item(k)},
                   "", true);
      }
      grid.llec2llec(j, k) = slot;
    }
  }
}

}  // namespace tav
