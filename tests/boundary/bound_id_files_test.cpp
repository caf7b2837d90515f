// Boundary ID files: cell strings turned into (cell, face) pairs on Cartesian and telescoping
// grids, node strings on a mesh read from a real 2dm file, and the three file formats (.bid
// text, OLVA .h5, the mesh's own node strings) with the stops of their bad input.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "boundary_files_fixture.h"
#include "support/tel_fixtures.h"

namespace tav::testing_boundary {
namespace {

// The codes run clockwise from north. Tests compare these directions instead of face slot numbers,
// because a slot number means something only within its own cell.
constexpr int N = 1, E = 2, S = 3, W = 4;  // face directions (idirface)
using Pairs = std::vector<std::pair<int, int>>;

// Each pair as (cell, direction of its face); every face must open to a dummy cell.
Pairs by_direction(int n, const Array1<int>& cells, const Array1<int>& faces) {
  // Pairs keep the order of the arrays, so comparing the result with a literal list checks order
  // and duplicates as well as content. A neighbour number above grid.ncells marks a dummy cell
  // outside the active grid. The check is an EXPECT, so one interior face does not hide the pairs
  // after it.
  Pairs p;
  for (int i = 1; i <= n; ++i) {
    EXPECT_GT(grid.cell2cell(cells(i), faces(i)), grid.ncells) << "pair " << i << " is an interior face";
    p.emplace_back(cells(i), grid.idirface(cells(i), faces(i)));
  }
  return p;
}

// CELLSTRING_FACES works in place: m goes in as the string's length and comes back as the number
// of pairs, and cells is overwritten to match. The count can grow or shrink: {5, 1, 2, 3} gives
// five pairs, {2} gives none. Both arrays must end up exactly m long, which is why the sizes are
// checked after the call.
Pairs string_faces(const std::vector<int>& string) {
  int m = static_cast<int>(string.size());
  Array1<int> cells(m), faces;
  // Array1 counts from 1 and the vector from 0, hence the shift by one.
  for (int i = 1; i <= m; ++i) cells(i) = string[static_cast<size_t>(i - 1)];
  CELLSTRING_FACES(m, cells, faces);
  EXPECT_EQ(cells.size(), m);
  EXPECT_EQ(faces.size(), m);
  return by_direction(m, cells, faces);
}

using CellStringFaces = BoundaryFilesTest;

TEST_F(CellStringFaces, CartesianStrings) {
  cart(4, 3);  // row 1: cells 1..4 (south edge), column 1: cells 1, 5, 9 (west edge)
  struct Case {
    const char* what;
    std::vector<int> string;
    Pairs want;
  };
  // A middle cell gives one pair per open face, while an end cell keeps just the directions in
  // which its inner neighbour is open too. In {1, 5, 9}, cell 1 is open south and west, but 5 is
  // open west only, so 1 keeps W. In {1, 6, 2, 3}, cell 1's neighbour 6 is interior, so nothing
  // matches and 1 is left out, while 3 still matches 2 on S.
  const std::vector<Case> cases = {
      {"west edge from the south-west corner: the corner keeps its west face only", {1, 5, 9},
       {{1, W}, {5, W}, {9, W}}},
      {"a corner in the middle of the string is listed once per open face", {5, 1, 2, 3},
       {{5, W}, {1, S}, {1, W}, {2, S}, {3, S}}},
      {"an interior cell drops out", {1, 2, 6, 3, 4}, {{1, S}, {2, S}, {3, S}, {4, S}}},
      {"an end cell whose inner neighbour is closed gets nothing", {1, 6, 2, 3}, {{2, S}, {3, S}}},
      {"two cells take each other's open sides", {1, 2}, {{1, S}, {2, S}}},
      {"two cells up the east edge from the corner", {4, 8}, {{4, E}, {8, E}}},
      {"one cell gives no pair", {2}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(string_faces(c.string), c.want);
  }
}

// On a telescoping grid slot numbers differ from cell to cell: the end cells must match the
// direction of their neighbour's open faces, never copy its slot numbers.
TEST_F(CellStringFaces, EndCellsOfTelescopingStringsKeepTheirOwnOpenFaces) {
  make_tel(kRefinedQuadrant);  // 10 m cells 1, 2, 3; cell 4 refined into 4, 5, 6, 7
  // Cell 7 is the north-east corner and opens both ways. Here its neighbour 5 leaves it E; in the
  // north string below, its neighbour 6 leaves it N. Cell 3 likewise gives W after cell 1 and N
  // before cell 6.
  EXPECT_EQ(string_faces({2, 5, 7}), (Pairs{{2, E}, {5, E}, {7, E}}));  // up the east side
  EXPECT_EQ(string_faces({1, 3}), (Pairs{{1, W}, {3, W}}));            // up the west side
  EXPECT_EQ(string_faces({3, 6, 7}), (Pairs{{3, N}, {6, N}, {7, N}}));  // along the north side
}

// A strip of four triangles over nodes 1-2-3 (y = 0) and 4-5-6 (y = 1), with a node string
// along each long side, read through the mesh reader.
class MeshStrings : public BoundaryFilesTest {
 protected:
  void SetUp() override {
    BoundaryFilesTest::SetUp();
    // The minus sign on the last node of an NS line ends the string, so "NS 1 2 -3" is nodes 1, 2,
    // 3. Each long side has two segments, and each segment belongs to a single triangle, so the
    // expected element is unambiguous.
    dir_.write("run.2dm",
               "MESH2D\n"
               "E3T 1 1 2 5 1\nE3T 2 1 5 4 1\nE3T 3 2 3 6 1\nE3T 4 2 6 5 1\n"
               "ND 1 0 0 -2\nND 2 1 0 -2\nND 3 2 0 -2\nND 4 0 1 -2\nND 5 1 1 -2\nND 6 2 1 -2\n"
               "NS 1 2 -3\n"
               "NS 6 5 -4\n");
    grid.igridtype = 2;
    READ_GRID_2DM();
    // A failed ASSERT in SetUp makes gtest skip the test body, so the tests can rely on four
    // elements and two strings.
    ASSERT_EQ(grid.ncells, 4);
    ASSERT_EQ(bnd.nnodestr, 2);
  }
  // Every pair's face joins the two nodes of its segment, on an active cell.
  static void expect_on_segments(const std::vector<int>& nodes, int n, const Array1<int>& cells,
                                 const Array1<int>& faces) {
    // A string of m nodes has m - 1 segments, and pair i must belong to segment i. A failed ASSERT
    // leaves this helper only; the calling test goes on.
    ASSERT_EQ(n, static_cast<int>(nodes.size()) - 1);
    for (int i = 1; i <= n; ++i) {
      const int e = cells(i), k = faces(i);
      ASSERT_TRUE(e >= 1 && e <= grid.ncells) << "segment " << i;
      // Face k joins node k to node k + 1, and the last face closes the ring: on a triangle, face
      // 3 joins nodes 3 and 1.
      const int p = grid.cell2node(e, k), q = grid.cell2node(e, k < grid.ncface(e) ? k + 1 : 1);
      const int a = nodes[static_cast<size_t>(i - 1)], b = nodes[static_cast<size_t>(i)];
      // Either order of the two nodes is accepted, since a string may run with or against the
      // element's own node order.
      EXPECT_TRUE((p == a && q == b) || (p == b && q == a)) << "segment " << i;
    }
  }
};

TEST_F(MeshStrings, NodeStringGivesOnePairPerSegmentOnItsElement) {
  // Segment 1-2 lies on element 1 and 2-3 on element 3; on the other side 6-5 lies on element 4
  // and 5-4 on element 2. The second string runs backwards in x, so the elements must follow the
  // string's order and not their own numbering.
  for (const auto& [nodes, want_cells] :
       std::vector<std::pair<std::vector<int>, std::vector<int>>>{{{1, 2, 3}, {1, 3}}, {{6, 5, 4}, {4, 2}}}) {
    Array1<int> list(static_cast<int>(nodes.size())), cells, faces;
    for (int i = 1; i <= list.size(); ++i) list(i) = nodes[static_cast<size_t>(i - 1)];
    // Starting from -1 makes a call that leaves n unset fail the segment count.
    int n = -1;
    NODESTRING_FACES(list.size(), list, n, cells, faces);
    expect_on_segments(nodes, n, cells, faces);
    // The elements as the file numbers them: the program computes in an order of its own.
    std::vector<int> file_ids;
    for (const int e : cells) file_ids.push_back(shown_cell_id(e));
    EXPECT_EQ(file_ids, want_cells);
  }
}

TEST_F(MeshStrings, MeshNodeStringsByNumberOrFromThePathText) {
  // With an empty path text the number passed in id picks the string: 2 is the second NS line,
  // nodes 6, 5, 4.
  int id = 2, n = 0;
  Array1<int> cells, faces;
  BOUND_ID_LOAD(dir_.path("run.2dm"), "", 2, id, n, cells, faces);
  expect_on_segments({6, 5, 4}, n, cells, faces);

  BoundaryHead h;
  h.idfile = dir_.path("RUN.2DM");  // never opened: the grid's own strings are used
  // bndid is not set here: the number is taken from this text and must be stored back in the
  // record, as the check on h.bndid shows.
  h.idpath = "1";
  h.idtype = 2;
  BOUND_ID_LOAD(h);
  EXPECT_EQ(h.bndid, 1);
  expect_on_segments({1, 2, 3}, h.nbcells, h.bcells, h.bfaces);
}

TEST_F(MeshStrings, NodeStringOfABidFile) {
  BoundaryHead h;
  // The layout is the number of strings, then for each string its length and its IDs. Here that is
  // one string of three, with the IDs split over two lines. idtype 2 makes them node numbers
  // instead of cell numbers.
  h.idfile = dir_.write("nodes.bid", "1\n3\n6 5\n4\n");
  h.bndid = 1;
  h.idtype = 2;
  BOUND_ID_LOAD(h);
  expect_on_segments({6, 5, 4}, h.nbcells, h.bcells, h.bfaces);
}

TEST_F(MeshStrings, BadNodeStringsStop) {
  struct Case {
    const char* what;
    // Holds either the path of the mesh or the text to put into nodes.bid; the loop tells them
    // apart by comparing with mesh.
    std::string file;
    int id, type;
    std::vector<std::string> want;
  };
  const std::string bid = dir_.path("nodes.bid"), mesh = dir_.path("run.2dm");
  // The segment case starts with a good one: 1-2 is a face of element 1, but no triangle holds
  // both 2 and 4, so the report must name segment 2, counted from 1. The node case uses 77 on a
  // mesh of six nodes.
  const std::vector<Case> cases = {
      {"string number beyond the mesh's", mesh, 3, 2, {"ERROR: Boundary ID does not exist", " Press any key to continue."}},
      {"string number below 1", mesh, -1, 2, {"ERROR: Boundary ID does not exist", " Press any key to continue."}},
      {"cell string with a mesh file", mesh, 1, 1, {"", "ERROR: Only nodestrings allowed in *.2dm files", ""}},
      {"string type neither cell nor node", mesh, 1, 3, {"ERROR: Invalid boundary string type", ""}},
      {"node off the mesh", "1\n2\n1 77\n", 1, 2,
       {"ERROR: Node 77 of the node string is not a mesh node", " File: " + bid, " Boundary ID: 1"}},
      {"segment that is no element face", "1\n3\n1 2 4\n", 1, 2,
       {"ERROR: Segment 2 of the node string (nodes 2 4) is not a face of an active cell", " File: " + bid,
        " Boundary ID: 1"}},
      {"one node", "1\n1\n1\n", 1, 2,
       {"ERROR: A node string needs at least two nodes; it has 1", " File: " + bid, " Boundary ID: 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = c.file == mesh ? mesh : dir_.write("nodes.bid", c.file);
    // The loader takes id by reference and may change it, so each case passes a copy.
    int id = c.id, n = 0;
    Array1<int> cells, faces;
    EXPECT_EQ(lines_of_stop([&] { BOUND_ID_LOAD(file, "", c.type, id, n, cells, faces); }), c.want);
  }
}

using BidFiles = BoundaryFilesTest;

// Three strings on a 4 x 3 grid: the south edge, the east edge, and the west edge spread over
// three lines with words after its last ID.
const char* kThreeStrings =
    "3   strings\n"
    "4 south edge\n"
    "1 2\n3\n4\n"
    "3\n"
    "4, 8, 12\n"
    "3\n"
    "1\n5\n9  west edge\n";

TEST_F(BidFiles, StringsAreFoundByNumberWhateverTheirLayout) {
  cart(4, 3);
  const std::string file = dir_.write("strings.bid", kThreeStrings);
  int n = 0;
  Array1<int> ids;
  // Reaching string 3 means stepping over the first two, so words after a length, IDs spread over
  // lines and commas between IDs must all be consumed correctly on the way.
  BID_READ(file, 3, n, ids);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), (std::vector<int>{1, 5, 9}));
  // Reading string 1 after string 3 with the same array shows that each call starts from the top
  // of the file and replaces the old IDs: four values, not three plus four.
  BID_READ(file, 1, n, ids);
  EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), (std::vector<int>{1, 2, 3, 4}));

  BoundaryHead h;
  h.idfile = file;
  h.idtype = 1;
  h.bndid = 2;
  BOUND_ID_LOAD(h);
  // Corner cells 4 and 12 also open south and north, but their shared neighbour 8 opens east only,
  // so each end keeps E.
  EXPECT_EQ(by_direction(h.nbcells, h.bcells, h.bfaces), (Pairs{{4, E}, {8, E}, {12, E}}));
}

TEST_F(BidFiles, NumberFromThePathTextAndCapitalExtension) {
  cart(4, 3);
  BoundaryHead h;
  h.idfile = dir_.write("STRINGS.BID", kThreeStrings);
  // Blanks around the number must not stop it from being read.
  h.idpath = " 3 ";
  h.idtype = 1;
  BOUND_ID_LOAD(h);
  EXPECT_EQ(h.bndid, 3);
  EXPECT_EQ(by_direction(h.nbcells, h.bcells, h.bfaces), (Pairs{{1, W}, {5, W}, {9, W}}));
}

TEST_F(BidFiles, AnEmptyStringStillTakesItsLine) {
  cart(4, 3);
  int n = -1;
  Array1<int> ids;
  // String 1 has length 0 and the blank line stands for its IDs; the length 2 after it belongs to
  // string 2.
  BID_READ(dir_.write("empty.bid", "2\n0\n\n2\n3 4\n"), 2, n, ids);
  EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), (std::vector<int>{3, 4}));
}

// IDs in the file are full-grid IDs: with full-grid cell 1 inactive, IDs 2 and 4 are active
// cells 1 and 3, and ID 1 is refused.
TEST_F(BidFiles, IdsAreFullGridIds) {
  // The -999 in the last column makes cell 1 inactive, so full-grid cells 2, 3 and 4 become active
  // cells 1, 2 and 3.
  make_tel(
      "2 x 2, south-west cell inactive\n0 0 0 4\n"
      "1  5  5 10 10  3 0 2 0 0 0 0 0  -999\n"
      "2 15  5 10 10  4 0 0 0 0 0 1 0  1.0\n"
      "3  5 15 10 10  0 0 4 0 1 0 0 0  1.0\n"
      "4 15 15 10 10  0 0 0 0 2 0 3 0  1.0\n");
  ASSERT_EQ(grid.ncells, 3);
  BoundaryHead h;
  h.idfile = dir_.write("east.bid", "2\n2\n2 4\n2\n1 2\n");
  h.idtype = 1;
  h.bndid = 1;
  BOUND_ID_LOAD(h);
  // Active cell 1 also opens south and active cell 3 also opens north; east is the one direction
  // they share, so each gives a single pair.
  EXPECT_EQ(by_direction(h.nbcells, h.bcells, h.bfaces), (Pairs{{1, E}, {3, E}}));
  h.bndid = 2;
  // The report shows the ID as written in the file, not an active number, right-aligned in a fixed
  // width: twelve blanks before 1, eleven before 99 in the cases below.
  EXPECT_EQ(lines_of_stop([&] { BOUND_ID_LOAD(h); }).at(0), "ERROR: Invalid cell ID:            1");
}

TEST_F(BidFiles, BadFilesAndStringsStop) {
  cart(4, 3);
  const std::string file = dir_.path("bad.bid");
  struct Case {
    const char* what;
    const char* text;  // nullptr: no file
    int id;
    std::vector<std::string> want;  // the lines before any pause
  };
  // The loader is stricter than CELLSTRING_FACES alone: {1, 2, 6, 3, 4} gives four pairs in the
  // direct call above, but here interior cell 6 stops the run. In the last case both cells are on
  // the edge, but 2 opens south and 5 west, so neither end matches the other and no pair is left.
  const std::vector<Case> cases = {
      {"missing file", nullptr, 1, {"ERROR: Could not find the Boundary ID file:", file}},
      {"string 4 of 3", kThreeStrings, 4,
       {"ERROR: Boundary ID number is larger than the number of ", "  strings in the Boundary ID File:", file}},
      {"string number below 1", kThreeStrings, -2, {"ERROR: Could not read Boundary ID File:", file}},
      {"no strings", "0\n", -1, {"ERROR: Could not read Boundary ID File:", file}},
      {"strings run out", "3\n2\n1 2\n", 3, {"ERROR: Could not read Boundary ID File:", file}},
      {"truncated inside the string", "2\n2\n1 2\n3\n4 8\n", 2, {"ERROR: Could not read Boundary ID File:", file}},
      {"an ID that is not a number", "1\n2\n1 x\n", 1, {"ERROR: Could not read Boundary ID File:", file}},
      {"a negative length", "1\n-2\n1 2\n", 1, {"ERROR: Could not read Boundary ID File:", file}},
      {"count that is not a number", "three\n", 1, {"ERROR: Could not read Boundary ID File:", file}},
      {"unknown cell ID", "1\n2\n1 99\n", 1,
       {"ERROR: Invalid cell ID:           99", " Reference to inactive cell", " Check all cell references including ",
        " cell strings and structures."}},
      {"one cell", "1\n1\n5\n", 1,
       {"ERROR: A cell string needs at least two cells; it has 1", " File: " + file, " Boundary ID: 1"}},
      {"an interior cell at the start", "1\n2\n6 7\n", 1,
       {"ERROR: Cell 6 of the cell string has no face on the edge of the grid", " File: " + file, " Boundary ID: 1"}},
      {"an interior cell in the middle, after edge cells", "1\n5\n1 2 6 3 4\n", 1,
       {"ERROR: Cell 6 of the cell string has no face on the edge of the grid", " File: " + file, " Boundary ID: 1"}},
      {"an interior cell at the end", "1\n3\n4 8 7\n", 1,
       {"ERROR: Cell 7 of the cell string has no face on the edge of the grid", " File: " + file, " Boundary ID: 1"}},
      {"edge cells whose open faces point different ways", "1\n2\n2 5\n", 1,
       {"ERROR: No cell of the cell string opens to the outside of the grid", " File: " + file, " Boundary ID: 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptying the directory first keeps a file written by an earlier case from being found by one
    // that expects none.
    dir_.clear();
    if (c.text) dir_.write("bad.bid", c.text);
    int id = c.id, n = 0;
    Array1<int> cells, faces;
    std::vector<std::string> lines = lines_of_stop([&] { BOUND_ID_LOAD(file, "", 1, id, n, cells, faces); });
    // Only surplus lines are cut. A report shorter than expected keeps its length and fails the
    // comparison.
    if (lines.size() > c.want.size()) lines.resize(c.want.size());  // CHECK_CELL_ID's pause line
    EXPECT_EQ(lines, c.want);
  }
}

// The file is valid and holds three strings, so the path text alone causes the stop.
TEST_F(BidFiles, StringNumberThatIsNotInThePathTextStops) {
  int id = 0, n = 0;
  Array1<int> cells, faces;
  const std::string file = dir_.write("s.bid", kThreeStrings);
  EXPECT_EQ(lines_of_stop([&] { BOUND_ID_LOAD(file, "West", 1, id, n, cells, faces); }),
            (std::vector<std::string>{"ERROR: Could not read the boundary ID from the Cellstring Path",
                                      " File: " + file, " Path: West"}));
  // The run's record: the log has the report too.
  EXPECT_NE(log_text().find("ERROR: Could not read the boundary ID from the Cellstring Path"), std::string::npos);
}

class OlvaIdFiles : public BoundaryFilesTest {
 protected:
  void SetUp() override {
    BoundaryFilesTest::SetUp();
    cart(4, 3);
    file_ = dir_.path("ids.H5");
    // The writer is local to SetUp and is destroyed when it returns, before a test body opens the
    // file.
    OlvaWriter w(file_);
    w.ints("Boundaries/West", "Cells", {1, 5, 9});
    w.ints("Boundaries/Unknown", "Cells", {1, 5, 13});
    w.ints("Boundaries/Inner", "Cells", {1, 2, 6});
    // Every ID is a valid edge cell: the ten cells around the grid, then 1, 2, 3 again. Only the
    // count, 13 entries against 12 active cells, can stop it.
    w.ints("Boundaries/Long", "Cells", {1, 2, 3, 4, 8, 12, 11, 10, 9, 5, 1, 2, 3});
    w.floats("Boundaries/Real", "Cells", {1.0f, 5.0f});
    w.group("Boundaries/Empty");
  }
  std::vector<std::string> stop_lines(const std::string& file, const std::string& path, int type = 1) {
    // The group path selects the cells of an OLVA file, so id stays 0 and no string number is
    // given.
    int id = 0, n = 0;
    Array1<int> cells, faces;
    return lines_of_stop([&] { BOUND_ID_LOAD(file, path, type, id, n, cells, faces); });
  }
  std::string file_;
};

TEST_F(OlvaIdFiles, CellsOfTheGroupBecomePairs) {
  BoundaryHead h;
  h.idfile = file_;  // the capital extension selects the OLVA reader as well
  h.idpath = "Boundaries/West";
  h.idtype = 1;
  BOUND_ID_LOAD(h);
  EXPECT_EQ(by_direction(h.nbcells, h.bcells, h.bfaces), (Pairs{{1, W}, {5, W}, {9, W}}));
}

TEST_F(OlvaIdFiles, BadGroupsAndStringsStop) {
  const std::string pause = " Press any key to continue.", check = " Check the input and rerun";
  auto olva_error = [&](const std::string& first, const std::string& path) {
    return std::vector<std::string>{first, "File " + file_, "Path " + path, check, pause};
  };
  EXPECT_EQ(stop_lines(file_, "Boundaries/North"), olva_error("ERROR: Incorrect Boundary ID Path", "Boundaries/North"));
  // The group is a good one, so the string type is the only thing wrong.
  EXPECT_EQ(stop_lines(file_, "Boundaries/West", 2),
            (std::vector<std::string>{"ERROR: Only cellstrings allowed in *.h5 files", ""}));
  const std::string missing = dir_.path("none.h5");
  // A file that cannot be opened is named in the first line itself, without the separate File and
  // Path lines, so olva_error does not fit here.
  EXPECT_EQ(stop_lines(missing, "Boundaries/West"),
            (std::vector<std::string>{"ERROR: Could not open OLVA Boundary ID File: " + missing, check, pause}));
  EXPECT_EQ(stop_lines(file_, "Boundaries/Empty"),
            olva_error("ERROR: No Cells dataset in the Boundary ID Path", "Boundaries/Empty"));
  EXPECT_EQ(stop_lines(file_, "Boundaries/Real"),
            olva_error("ERROR: Could not read the Cells dataset as integers", "Boundaries/Real"));
  EXPECT_EQ(stop_lines(file_, "Boundaries/Long"),
            olva_error("ERROR: The Cells dataset lists 13 cells; the grid has 12 active cells", "Boundaries/Long"));
  // Only the first line is compared; the lines that follow an invalid cell ID are checked with the
  // .bid files.
  EXPECT_EQ(stop_lines(file_, "Boundaries/Unknown")[0], "ERROR: Invalid cell ID:           13");
  // The face checks are the same as for .bid strings, but the report names the group path where a
  // .bid report gives the boundary number.
  EXPECT_EQ(stop_lines(file_, "Boundaries/Inner"),
            (std::vector<std::string>{"ERROR: Cell 6 of the cell string has no face on the edge of the grid",
                                      " File: " + file_, " Path: Boundaries/Inner"}));
}

}  // namespace
}  // namespace tav::testing_boundary
