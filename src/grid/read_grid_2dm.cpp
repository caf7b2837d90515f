// 2dm mesh reader. The file is read twice so that every array is allocated once at its exact
// size: the first pass counts elements, nodes and nodestrings and keeps the nodestrings; the
// second reads the corner nodes of every element and the coordinates and depths of every node.
// The file is always named after the control file; GRID_FILE only chose the mesh by its
// extension.
//
// Every line begins with a card word (its first 10 characters, compared case-sensitively):
// E3T/E4Q id n1 n2 n3 [n4], ND id x y depth, NS followed by up to ten node numbers per line (a
// string goes on at the next line after ten numbers and ends at the first negative number from
// its second on). Other words are ignored.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "boundary/boundary_records.h"
#include "cards/cards.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "grid/grid.h"
#include "grid/grid_internal.h"
#include "services/run_records.h"

namespace tav {

namespace {

constexpr int kMeshUnit = 85;
constexpr int kMaxMeshLines = 1000000;
constexpr int kMaxStringNodes = 1000;
constexpr int kNumbersPerLine = 10;
constexpr size_t kCardWordLen = 10;

std::string line_text(int record) { return "  Line" + list_item(record) + " of " + rtrim(grid.meshfile); }

// Reads the card word of the next line (a blank line is passed over, as a free-form read does);
// false at the end of the file.
bool read_card_word(TextUnit& unit, std::string& word) {
  word.clear();
  ListReader r(unit);
  r.read(word, kCardWordLen);
  return r.status() != kReadEnd;
}

// The numbers of one nodestring, from its NS line (just read) and its continuation lines. Each
// line gives its card word, then up to ten numbers; the string ends at the first negative
// number from its second on.
void read_nodestring(TextUnit& unit) {
  Array1<int> work(kMaxStringNodes);
  int n = 0;
  int record = unit.position();
  for (;;) {
    ListReader r(unit.record(record));
    std::string word;
    r.read(word, kCardWordLen);
    for (int k = 1; k <= kNumbersPerLine; ++k) {
      int v = 0;
      r.read(v);
      if (!r.ok() || r.slash_seen() || r.last_null()) {
        fatal_stop(Channel::Both,
                   {"ERROR: Could not read nodestring node numbers (ten to a line until a negative one)",
                    line_text(record)});
      }
      if (n == kMaxStringNodes) {
        fatal_stop(Channel::Both,
                   {"ERROR: Nodestring with more than" + list_item(kMaxStringNodes) + " nodes", line_text(record)});
      }
      if (v == std::numeric_limits<int>::min()) {
        // Its negation, the node number, is beyond any int.
        fatal_stop(Channel::Both,
                   {"ERROR: Nodestring node number" + list_item(v) + " is not a node number", line_text(record)});
      }
      work(++n) = v;
      if (n > 1 && v < 0) {
        NODESTRING_REC s;
        s.nstrnodes = n;
        s.nsegs = n - 1;
        s.segcells.resize(s.nsegs);
        s.segfaces.resize(s.nsegs);
        s.strnodes.resize(n);
        for (int j = 1; j <= n; ++j) s.strnodes(j) = work(j);
        s.strnodes(n) = -s.strnodes(n);
        bnd.nodestrings.resize_keep(++bnd.nnodestr);
        bnd.nodestrings(bnd.nnodestr) = std::move(s);
        return;
      }
    }
    std::string next;
    if (!unit.read_record(next)) {
      fatal_stop(Channel::Both, {"ERROR: Mesh file ends inside a nodestring", line_text(record)});
    }
    record = unit.position();
  }
}

// A pass ends after a million reads; a mesh that goes on beyond them would be read in part.
void check_line_limit(TextUnit& unit, int nread) {
  if (nread < kMaxMeshLines) return;
  std::string rest;
  while (unit.read_record(rest)) {
    if (!is_blank(rest)) {
      fatal_stop(Channel::Both, {"ERROR: Mesh file has more than" + list_item(kMaxMeshLines) + " lines",
                                 "  File: " + rtrim(grid.meshfile)});
    }
  }
}

void first_pass(TextUnit& unit, int& nsegs_total) {
  int nread = 0;
  std::string word;
  while (nread < kMaxMeshLines && read_card_word(unit, word)) {
    ++nread;
    if (word == "E4Q") {
      ++grid.npolycells;
      grid.nmaxfaces = std::max(grid.nmaxfaces, 4);
    } else if (word == "E3T") {
      ++grid.npolycells;
      grid.nmaxfaces = std::max(grid.nmaxfaces, 3);
    } else if (word == "E4R" || word == "E5J") {
      // Their corner nodes are not read, so they would be cells without faces.
      fatal_stop(Channel::Both, {"ERROR: Unsupported mesh element " + word, line_text(unit.position())});
    } else if (word == "ND") {
      ++grid.nnodes;
    } else if (word == "NS") {
      read_nodestring(unit);
      nsegs_total += bnd.nodestrings(bnd.nnodestr).nsegs;
    }
  }
  check_line_limit(unit, nread);
}

void check_nodestring_nodes() {
  for (int s = 1; s <= bnd.nnodestr; ++s) {
    const NODESTRING_REC& ns = bnd.nodestrings(s);
    for (int j = 1; j <= ns.nstrnodes; ++j) {
      const int v = ns.strnodes(j);
      if (v < 1 || v > grid.nnodes) {
        fatal_stop(Channel::Both,
                   {"ERROR: Node" + list_item(v) + " of nodestring" + list_item(s) + " is not a node of the mesh",
                    "  File: " + rtrim(grid.meshfile)});
      }
      // A segment needs two ends: from a node to itself it lies on no edge.
      if (j > 1 && v == ns.strnodes(j - 1)) {
        fatal_stop(Channel::Both, {"ERROR: Segment" + list_item(j - 1) + " of nodestring" + list_item(s) +
                                       " runs from node" + list_item(v) + " to itself",
                                   "  File: " + rtrim(grid.meshfile)});
      }
    }
  }
}

// Reads an element line again from its start: id and nc corner nodes.
void read_element(TextUnit& unit, int nc) {
  const int record = unit.position();
  CardReread c = reread_card(unit, CardMode::File);
  const std::string& word = c.keyword;
  ListReader& r = c.values;
  int n = 0;
  int nodes[4] = {0, 0, 0, 0};
  r.read(n);
  for (int j = 0; j < nc; ++j) r.read(nodes[j]);
  if (!r.ok() || r.slash_seen() || r.last_null()) {
    fatal_stop(
        Channel::Both,
        {"ERROR: Could not read element " + word + " (id and" + list_item(nc) + " node numbers)", line_text(record)});
  }
  if (n < 1 || n > grid.ncells) {
    fatal_stop(Channel::Both,
               {"ERROR: Element id" + list_item(n) + " outside 1 to" + list_item(grid.ncells), line_text(record)});
  }
  for (int j = 0; j < nc; ++j) {
    if (nodes[j] < 1 || nodes[j] > grid.nnodes) {
      fatal_stop(Channel::Both, {"ERROR: Node" + list_item(nodes[j]) + " of element" + list_item(n) +
                                     " outside 1 to" + list_item(grid.nnodes),
                                 line_text(record)});
    }
    grid.cell2node(n, j + 1) = nodes[j];
  }
  grid.ncface(n) = nc;
}

void read_node(TextUnit& unit, int& counter, Array1<char>& seen) {
  const int record = unit.position();
  CardReread c = reread_card(unit, CardMode::File);
  ListReader& r = c.values;
  int m = 0;
  float x = 0.0f, y = 0.0f, depth = 0.0f;
  r.read(m).read(x).read(y).read(depth);
  // "nan" and "inf" read as numbers, but no node can stand there.
  if (!r.ok() || r.slash_seen() || r.last_null() || !std::isfinite(x) || !std::isfinite(y) ||
      !std::isfinite(depth)) {
    fatal_stop(Channel::Both, {"ERROR: Could not read node (id, x, y and depth)", line_text(record)});
  }
  if (m < 1 || m > grid.nnodes) {
    fatal_stop(Channel::Both,
               {"ERROR: Node id" + list_item(m) + " outside 1 to" + list_item(grid.nnodes), line_text(record)});
  }
  grid.xnode(m) = x;
  grid.ynode(m) = y;
  grid.zbnode(m) = depth;
  ++counter;
  grid.zbnode(m) = -grid.zbnode(m);
  seen(m) = 1;
  if (m != counter) {
    // Out of sequence but in range: stored under the id read, after a notice.
    con(" Node" + list_item(m) + " read where node" + list_item(counter) + " was expected");
    con(line_text(record));
    pause_run("");
  }
}

// Two elements on the same corners cover one area twice and face each other across every edge,
// so the pair would pass as a closed patch of water without a boundary.
void check_repeated_elements() {
  std::map<std::array<int, 4>, int> first_of;
  for (int i = 1; i <= grid.ncells; ++i) {
    std::array<int, 4> corners = {0, 0, 0, 0};
    for (int j = 1; j <= grid.ncface(i); ++j) corners[static_cast<size_t>(j - 1)] = grid.cell2node(i, j);
    std::sort(corners.begin(), corners.end());
    const auto [it, fresh] = first_of.emplace(corners, i);
    if (!fresh) {
      fatal_stop(Channel::Both, {"ERROR: Mesh elements" + list_item(it->second) + " and" + list_item(i) +
                                     " have the same corner nodes",
                                 "  File: " + rtrim(grid.meshfile)});
    }
  }
}

void second_pass(TextUnit& unit) {
  Array1<char> seen(grid.nnodes);
  int counter = 0;
  int nread = 0;
  std::string word;
  while (nread < kMaxMeshLines && read_card_word(unit, word)) {
    ++nread;
    if (word == "E4Q") {
      read_element(unit, 4);
    } else if (word == "E3T") {
      read_element(unit, 3);
    } else if (word == "ND") {
      read_node(unit, counter, seen);
    }
  }
  check_line_limit(unit, nread);
  // A repeated id leaves another one undefined: it would keep a cleared corner list or position.
  for (int i = 1; i <= grid.ncells; ++i) {
    if (grid.ncface(i) == 0) {
      fatal_stop(Channel::Both, {"ERROR: Element" + list_item(i) + " is not defined in the mesh file",
                                 "  File: " + rtrim(grid.meshfile)});
    }
  }
  check_repeated_elements();
  for (int v = 1; v <= grid.nnodes; ++v) {
    if (seen(v) == 0) {
      fatal_stop(Channel::Both, {"ERROR: Node" + list_item(v) + " is not defined in the mesh file",
                                 "  File: " + rtrim(grid.meshfile)});
    }
  }
}

}  // namespace

void READ_GRID_2DM() {
  grid.nmaxfaces = 3;
  grid.nmaxcellnode = 8;
  grid.meshfile = fixlen(rtrim(run_files.flowdir) + rtrim(run_files.cardbase) + ".2dm", 200);

  TextUnit& unit = fortran_unit(kMeshUnit);
  if (!unit.open(grid.meshfile)) {
    fatal_stop(Channel::Both, {"ERROR: Could not open mesh file: " + rtrim(grid.meshfile)});
  }
  int nsegs_total = 0;
  first_pass(unit, nsegs_total);
  unit.close();

  grid.ncells = grid.npolycells + grid.nregcells + grid.njointcells;
  grid.ncellsD = grid.ncells + nsegs_total;
  check_active_cells(grid.meshfile);
  check_nodestring_nodes();
  grid.cell2node.resize(grid.ncellsD, grid.nmaxfaces);
  grid.ncface.resize(grid.ncellsD);
  grid.xnode.resize(grid.nnodes);
  grid.ynode.resize(grid.nnodes);
  grid.zbnode.resize(grid.nnodes);

  if (!unit.open(grid.meshfile)) {
    fatal_stop(Channel::Both, {"ERROR: Could not open mesh file: " + rtrim(grid.meshfile)});
  }
  second_pass(unit);
  unit.close();

  mesh_connectivity();
  MESH_CELL_ORDER();
  grid.ncellsfull = grid.nnodes;
}

void MESH_NODESTRING_DUMMIES() {
  for (int d = grid.ncells + 1; d <= grid.ncellsD; ++d) grid.ncface(d) = 0;
  int d = grid.ncells;
  for (int s = 1; s <= bnd.nnodestr; ++s) {
    const NODESTRING_REC& ns = bnd.nodestrings(s);
    for (int l = 1; l <= ns.nsegs; ++l) {
      ++d;
      grid.cell2node(d, 1) = ns.strnodes(l);
      grid.cell2node(d, 2) = ns.strnodes(l + 1);
      grid.ncface(d) = 1;
    }
  }
}

void mesh_connectivity() {
  MESH_NODESTRING_DUMMIES();
  MESH_NODE2CELL();
  MESH_CELL2CELL();
  MESH_OPEN_FACE_DUMMIES();
  MESH_NODE2CELL();
  MESH_LLEC2LLEC();
}

}  // namespace tav
