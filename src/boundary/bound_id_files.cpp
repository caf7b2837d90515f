// Boundary ID files: reading one string of a ".bid", ".h5" or mesh source and turning it into
// the boundary's (cell, face) pairs. See bound_id_files.h for the formats.
#include "boundary/bound_id_files.h"

#include <string>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "datafile/olva.h"
#include "grid/grid.h"
#include "services/paths.h"

namespace tav {

namespace {

constexpr int kCellString = 1;
constexpr int kNodeString = 2;

std::string num(int v) { return " " + std::to_string(v); }

// The stops of the ".bid" reader: the report's first line, then the file name.
[[noreturn]] void bid_stop(std::string_view first, const std::string& file) {
  fatal_stop(Channel::Both, {first, rtrim(file)}, "");
}
[[noreturn]] void bid_unreadable(const std::string& file) { bid_stop("ERROR: Could not read Boundary ID File:", file); }

// A fault of a string that was read: what is wrong, the file and the string in it.
[[noreturn]] void string_stop(const std::string& what, const std::string& file, const std::string& where) {
  fatal_stop(Channel::Both, {"ERROR: " + what, " File: " + rtrim(file), where}, "");
}

std::string bid_where(int bndid) { return " Boundary ID:" + num(bndid); }
std::string olva_where(const std::string& path) { return " Path: " + rtrim(path); }

// One free-form integer of the unit's next statement; false when the file ends or the item is
// not an integer.
bool read_int(TextUnit& unit, int& v) {
  ListReader r(unit);
  r.read(v);
  return r.ok() && !r.slash_seen() && !r.last_null();
}

// The n IDs of a string, read as one statement from the next record on. A list of length 0
// still takes its one record. Values are collected as they come, so a count that the file
// cannot hold never becomes an allocation.
bool read_ids(TextUnit& unit, int n, std::vector<int>& ids) {
  ids.clear();
  if (n == 0) {
    std::string rec;
    return unit.read_record(rec);
  }
  ListReader r(unit);
  for (int j = 1; j <= n; ++j) {
    int v = 0;
    r.read(v);
    if (!r.ok() || r.slash_seen() || r.last_null()) return false;
    ids.push_back(v);
  }
  return true;
}

Array1<int> to_array(const std::vector<int>& v) {
  Array1<int> a(static_cast<int>(v.size()));
  for (int i = 1; i <= a.size(); ++i) a(i) = v[static_cast<size_t>(i - 1)];
  return a;
}

// The string number held as text when the record stores 0.
int id_from_path(const std::string& file, const std::string& path) {
  int v = 0;
  ListReader r(path);
  r.read(v);
  if (!r.ok() || r.slash_seen() || r.last_null())
    string_stop("Could not read the boundary ID from the Cellstring Path", file, olva_where(path));
  return v;
}

bool open_slot(int c, int k) { return grid.cell2cell(c, k) > grid.ncells; }

// The pairs of an end cell `end` whose inner neighbour in the string is `nb`.
void end_cell_pairs(int end, int nb, std::vector<std::pair<int, int>>& pairs) {
  if (grid.igridtype == 2) {
    for (int k = 1; k <= grid.ncface(nb); ++k)
      if (open_slot(nb, k) && k <= grid.ncface(end) && open_slot(end, k)) pairs.emplace_back(end, k);
    return;
  }
  for (int k = 1; k <= grid.ncface(end); ++k) {
    if (!open_slot(end, k)) continue;
    for (int j = 1; j <= grid.ncface(nb); ++j) {
      if (open_slot(nb, j) && grid.idirface(nb, j) == grid.idirface(end, k)) {
        pairs.emplace_back(end, k);
        break;
      }
    }
  }
}

bool has_open_slot(int c) {
  for (int k = 1; k <= grid.ncface(c); ++k)
    if (open_slot(c, k)) return true;
  return false;
}

// Full-grid IDs become active cells (an inactive one stops the run), then pairs. A cell with no
// face on the grid's edge would give no pair and drop out of the boundary unseen: it stops the
// run, named by the ID the file gives it.
void finish_cell_string(const std::string& file, const std::string& where, int& n, Array1<int>& cells,
                        Array1<int>& faces) {
  if (n < 2)
    string_stop("A cell string needs at least two cells; it has" + num(n), file, where);
  const Array1<int> ids = cells;
  CHECK_CELL_ID(n, cells);
  for (int i = 1; i <= n; ++i)
    if (!has_open_slot(cells(i)))
      string_stop("Cell" + num(ids(i)) + " of the cell string has no face on the edge of the grid", file, where);
  CELLSTRING_FACES(n, cells, faces);
  if (n == 0) string_stop("No cell of the cell string opens to the outside of the grid", file, where);
}

void finish_node_string(const std::string& file, const std::string& where, const Array1<int>& nodes, int& n,
                        Array1<int>& cells, Array1<int>& faces) {
  const int nn = nodes.size();
  if (grid.igridtype != 2) string_stop("Node strings need a mesh grid (2dm)", file, where);
  if (nn < 2) string_stop("A node string needs at least two nodes; it has" + num(nn), file, where);
  for (int i = 1; i <= nn; ++i)
    if (nodes(i) < 1 || nodes(i) > grid.nnodes)
      string_stop("Node" + num(nodes(i)) + " of the node string is not a mesh node", file, where);
  NODESTRING_FACES(nn, nodes, n, cells, faces);
  for (int i = 1; i <= n; ++i) {
    if (cells(i) == 0)
      string_stop("Segment" + num(i) + " of the node string (nodes" + num(nodes(i)) +
                      num(nodes(i + 1)) + ") is not a face of an active cell",
                  file, where);
    // An open boundary on an edge between two elements would force the flow inside the mesh.
    if (!open_slot(cells(i), faces(i)))
      string_stop("Segment" + num(i) + " of the node string (nodes" + num(nodes(i)) + num(nodes(i + 1)) +
                      ") is not on the boundary of the mesh: it is shared by elements" + num(cells(i)) + " and" +
                      num(grid.cell2cell(cells(i), faces(i))),
                  file, where);
  }
}

[[noreturn]] void invalid_type() {
  fatal_stop(Channel::Both, {"ERROR: Invalid boundary string type", ""}, "");
}

}  // namespace

void BID_READ(const std::string& file, int k, int& n, Array1<int>& ids) {
  const std::string name = rtrim(file);
  if (!file_exists(name)) bid_stop("ERROR: Could not find the Boundary ID file:", name);
  TextUnit unit;
  if (!unit.open(name)) bid_unreadable(name);
  int nstrings = 0;
  if (!read_int(unit, nstrings)) bid_unreadable(name);
  if (k > nstrings)
    fatal_stop(Channel::Both,
               {"ERROR: Boundary ID number is larger than the number of ", "  strings in the Boundary ID File:", name},
               "");
  if (nstrings <= 0 || k < 1) bid_unreadable(name);
  std::vector<int> list;
  int len = 0;
  for (int s = 1;; ++s) {
    if (!read_int(unit, len) || len < 0) bid_unreadable(name);
    if (!read_ids(unit, len, list)) bid_unreadable(name);
    if (s == k) break;
  }
  n = len;
  ids = to_array(list);
}

void BID_OLVA_READ(const std::string& file, const std::string& path, int& n, Array1<int>& ids) {
  const std::string name = rtrim(file), where = rtrim(path);
  OvFileCloser f;
  if (ovOpenFile(name, true, f.file) < 0) {
    f.file = -1;
    fatal_stop(Channel::Both, {"ERROR: Could not open OLVA Boundary ID File: " + name, " Check the input and rerun"},
               kPressAnyKeyListed);
  }
  hid_t g = -1;
  if (ovOpenGroup(f.file, where, g) < 0)
    fatal_stop(Channel::Both,
               {"ERROR: Incorrect Boundary ID Path", "File " + name, "Path " + where, " Check the input and rerun"},
               kPressAnyKeyListed);
  // The strong close of the file closes the group too when a stop leaves early.
  auto olva_stop = [&](const std::string& what) {
    fatal_stop(Channel::Both, {"ERROR: " + what, "File " + name, "Path " + where, " Check the input and rerun"},
               kPressAnyKeyListed);
  };
  int count = -1;
  if (ovGetPropertyCount(g, "Cells", count) < 0 || count < 0) olva_stop("No Cells dataset in the Boundary ID Path");
  if (count > grid.ncells)
    olva_stop("The Cells dataset lists" + num(count) + " cells; the grid has" + num(grid.ncells) +
              " active cells");
  Array1<int> read(count);
  if (count > 0 && ovReadIntProperty(g, "Cells", count, read.data()) < 0)
    olva_stop("Could not read the Cells dataset as integers");
  ovCloseGroup(g);
  n = count;
  ids = std::move(read);
}

void CELLSTRING_FACES(int& m, Array1<int>& cells, Array1<int>& faces) {
  std::vector<std::pair<int, int>> pairs;
  if (m >= 2) {
    end_cell_pairs(cells(1), cells(2), pairs);
    for (int i = 2; i <= m - 1; ++i) {
      const int c = cells(i);
      for (int k = 1; k <= grid.ncface(c); ++k)
        if (open_slot(c, k)) pairs.emplace_back(c, k);
    }
    end_cell_pairs(cells(m), cells(m - 1), pairs);
  }
  const int g = static_cast<int>(pairs.size());
  cells.resize(g);
  faces.resize(g);
  for (int i = 1; i <= g; ++i) {
    cells(i) = pairs[static_cast<size_t>(i - 1)].first;
    faces(i) = pairs[static_cast<size_t>(i - 1)].second;
  }
  m = g;
}

void NODESTRING_FACES(int n, const Array1<int>& nodes, int& m, Array1<int>& cells, Array1<int>& faces) {
  m = n > 1 ? n - 1 : 0;
  cells.resize(m);
  faces.resize(m);
  cells.fill(0);
  faces.fill(0);
  for (int i = 1; i <= m; ++i) {
    const int a = nodes(i), b = nodes(i + 1);
    if (a < 1 || a > grid.nnodes || b < 1 || b > grid.nnodes) continue;
    bool found = false;
    for (int j = 1; j <= grid.nncell(a) && !found; ++j) {
      const int e = grid.node2cell(a, j);
      if (e < 1 || e > grid.ncells) continue;
      const int nf = grid.ncface(e);
      for (int k = 1; k <= nf; ++k) {
        const int p = grid.cell2node(e, k), q = grid.cell2node(e, k < nf ? k + 1 : 1);
        if ((p == a && q == b) || (p == b && q == a)) {
          cells(i) = e;
          faces(i) = k;
          found = true;
          break;
        }
      }
    }
  }
}

void BOUND_ID_LOAD(const std::string& idfile, const std::string& idpath, int idtype, int& bndid, int& nbcells,
                   Array1<int>& bcells, Array1<int>& bfaces) {
  const std::string file = rtrim(idfile);
  std::string ext;
  PATH_EXT(file, ext);
  LOWERCASE(ext);
  int n = 0;
  Array1<int> ids, faces;
  if (ext == "h5") {
    if (idtype == kNodeString)
      fatal_stop(Channel::Both, {"ERROR: Only cellstrings allowed in *.h5 files", ""}, "");
    BID_OLVA_READ(file, idpath, n, ids);
    if (idtype != kCellString) invalid_type();
    finish_cell_string(file, olva_where(idpath), n, ids, faces);
  } else if (ext == "bid") {
    if (bndid == 0) bndid = id_from_path(file, idpath);
    BID_READ(file, bndid, n, ids);
    if (idtype == kCellString) {
      finish_cell_string(file, bid_where(bndid), n, ids, faces);
    } else if (idtype == kNodeString) {
      const Array1<int> nodes = ids;
      finish_node_string(file, bid_where(bndid), nodes, n, ids, faces);
    } else {
      invalid_type();
    }
  } else if (ext == "2dm") {
    if (idtype == kCellString)
      fatal_stop(Channel::Both, {"", "ERROR: Only nodestrings allowed in *.2dm files", ""}, "");
    if (bndid == 0) bndid = id_from_path(file, idpath);
    if (bndid < 1 || bndid > bnd.nnodestr)
      fatal_stop(Channel::Both, {"ERROR: Boundary ID does not exist"}, kPressAnyKeyListed);
    const NODESTRING_REC& s = bnd.nodestrings(bndid);
    Array1<int> nodes(s.nstrnodes);
    for (int i = 1; i <= s.nstrnodes; ++i) nodes(i) = s.strnodes(i);
    if (idtype != kNodeString) invalid_type();
    finish_node_string(file, bid_where(bndid), nodes, n, ids, faces);
  } else {
    fatal_stop(Channel::Both, {"ERROR: Unsupported Boundary ID file type: " + file}, "");
  }
  nbcells = n;
  bcells = std::move(ids);
  bfaces = std::move(faces);
}

void BOUND_ID_LOAD(BoundaryHead& head) {
  BOUND_ID_LOAD(head.idfile, head.idpath, head.idtype, head.bndid, head.nbcells, head.bcells, head.bfaces);
}

}  // namespace tav
