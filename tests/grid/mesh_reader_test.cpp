// The 2dm reader: counts, corner nodes, node positions and depths, nodestrings read ten numbers
// to a line, the dummy cells of nodestring segments, and the stops on meshes it cannot use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "mesh_fixture.h"

namespace tav::testing_grid {
namespace {

// Writes small meshes as text, runs them through the reader and compares the shared grid and bnd
// records, or the console text, with values worked out by hand. READ_GRID_2DM takes no arguments
// and leaves its result in those records, so a test that reads more than one mesh calls SetUp in
// between. Elements and nodes count from 1. Dummy cells are numbered after the elements,
// nodestring segments first and the remaining open edges behind them. Where the program may number
// cells differently from the file, the checks go through cells_in_file_order and shown_cell_id.
const MeshText kTwoTriangles = [] {
  MeshText m;
  m.nodes = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  m.elems = {{1, 2, 3}, {3, 2, 4}};
  return m;
}();

TEST_F(MeshTest, ReadsCountsCornersPositionsAndDepths) {
  MeshText m = kTwoTriangles;
  m.depth = 5.0f;
  m.extra = {"BEGPARAMSDEF", "E3Tlonger 9 9 9 9", "e3t 7 7 7 7"};  // other words are ignored
  read_mesh(m.text());
  EXPECT_EQ(grid.ncells, 2);
  EXPECT_EQ(grid.npolycells, 2);
  EXPECT_EQ(grid.nnodes, 4);
  EXPECT_EQ(grid.ncellsfull, 4);
  EXPECT_EQ(grid.nmaxfaces, 3);  // triangles only: not the default 4
  EXPECT_EQ(grid.nmaxcellnode, 8);
  // Two triangles have six sides; the edge 2-3 takes up two of them, which leaves four open edges
  // with one dummy cell each: 2 + 4 = 6.
  EXPECT_EQ(grid.ncellsD, 6);
  EXPECT_EQ(rtrim(grid.meshfile), mesh_path());
  EXPECT_EQ(grid.cell2node(2, 1), 3);
  EXPECT_EQ(grid.cell2node(2, 2), 2);
  EXPECT_EQ(grid.cell2node(2, 3), 4);
  EXPECT_EQ(grid.ncface(1), 3);
  EXPECT_FLOAT_EQ(grid.xnode(4), 1.0f);
  EXPECT_FLOAT_EQ(grid.ynode(3), 1.0f);
  // Depth is positive downwards in the file and stored as an elevation, so 5 becomes -5.
  EXPECT_FLOAT_EQ(grid.zbnode(2), -5.0f);
  EXPECT_EQ(bnd.nnodestr, 0);
}

TEST_F(MeshTest, OneQuadrilateralMakesFourSlotsAndElementOrderDoesNotMatter) {
  MeshText m;
  m.nodes = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}};
  m.elems = {{2, 5, 3}, {1, 2, 3, 4}};
  const std::string text = m.text();
  read_mesh(text);
  EXPECT_EQ(grid.nmaxfaces, 4);
  // Kept from the first read, because SetUp and the second read below work on the same grid
  // record.
  const FaceArray<int> c2n = grid.cell2node;
  const FaceArray<int> c2c = grid.cell2cell;

  // The same elements listed in descending id order.
  std::string reversed;
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::swap(lines[1], lines[2]);
  for (const std::string& l : lines) reversed += l + "\n";
  SetUp();
  read_mesh(reversed);
  EXPECT_EQ(grid.cell2node, c2n);
  // Equal neighbour tables also show that the dummy cells came out in the same order.
  EXPECT_EQ(grid.cell2cell, c2c);
}

TEST_F(MeshTest, NodestringOverTwoLinesGivesTwelveNodesAndElevenDummyCells) {
  std::vector<int> bottom, top;
  for (int i = 1; i <= 12; ++i) bottom.push_back(i);
  for (int i = 13; i <= 24; ++i) top.push_back(i);
  MeshText m = strip_mesh(bottom, top);
  // A line that does not end the string carries exactly ten numbers. The minus sign marks the last
  // node and is not part of its id, so -12 is stored as 12.
  m.extra = {"NS 1 2 3 4 5 6 7 8 9 10", "NS 11 -12"};
  read_mesh(m.text());
  ASSERT_EQ(bnd.nnodestr, 1);
  const NODESTRING_REC& s = bnd.nodestrings(1);
  EXPECT_EQ(s.nstrnodes, 12);
  EXPECT_EQ(s.nsegs, 11);
  for (int j = 1; j <= 12; ++j) EXPECT_EQ(s.strnodes(j), j);
  // Dummy cells ncells+1 .. ncells+11 are the segments, each owned by the element on its edge
  // (element 2 l - 1 of the file, wherever the program keeps it).
  const int nc = grid.ncells;
  const std::vector<int> cell_of = cells_in_file_order();
  for (int l = 1; l <= 11; ++l) {
    // cell_of is indexed by the element's number in the file, starting at 1. Segment 3, for
    // example, is dummy nc + 3 on nodes 3 and 4, and its owner is file element 5.
    const int d = nc + l, owner = cell_of[static_cast<size_t>(2 * l - 1)];
    EXPECT_EQ(grid.ncface(d), 1);
    EXPECT_EQ(grid.cell2node(d, 1), l);
    EXPECT_EQ(grid.cell2node(d, 2), l + 1);
    EXPECT_EQ(grid.cell2cell(d, 1), owner) << "segment " << l;
    EXPECT_EQ(grid.cell2cell(d, 2), owner) << "slot 2 also holds the owner";
    EXPECT_EQ(grid.cell2cell(owner, 1), d);
    EXPECT_EQ(shown_cell_id(owner), 2 * l - 1);
  }
  // Open-face dummy cells follow: the strip's other edges are 11 on top and one at each end.
  EXPECT_EQ(grid.ncellsD, nc + 11 + 13);
}

TEST_F(MeshTest, NumbersAfterTheTenthOnALineAreIgnored) {
  // The bottom row runs from node 10 straight to node 13, so the first string follows element
  // edges only if the 11 and 12 at the end of its first line are dropped. Those two nodes lie on
  // the top row, where the second string uses them.
  MeshText m = strip_mesh({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14}, {11, 12, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24});
  m.extra = {"NS 1 2 3 4 5 6 7 8 9 10 11 12", "NS 13 -14", "NS 12 -11"};  // the second on the top edge
  read_mesh(m.text());
  ASSERT_EQ(bnd.nnodestr, 2);
  const std::vector<int> want = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14};
  ASSERT_EQ(bnd.nodestrings(1).nstrnodes, 12);
  for (int j = 1; j <= 12; ++j) EXPECT_EQ(bnd.nodestrings(1).strnodes(j), want[static_cast<size_t>(j - 1)]);
  EXPECT_EQ(bnd.nodestrings(2).nstrnodes, 2);
  EXPECT_EQ(bnd.nodestrings(2).strnodes(2), 11);
  // The second string's one segment comes after the first string's eleven.
  const int d = grid.ncells + 12;
  // The segment keeps the direction in which the string names its nodes, 12 then 11, although the
  // mesh was built with 11 first.
  EXPECT_EQ(grid.cell2node(d, 1), 12);
  EXPECT_EQ(grid.cell2node(d, 2), 11);
  EXPECT_EQ(shown_cell_id(grid.cell2cell(d, 1)), 2);
}

TEST_F(MeshTest, NodeOutOfSequenceIsReportedAndStoredUnderItsId) {
  const std::string text =
      "E3T 1 1 2 3\nE3T 2 3 2 4\nND 1 0 0 1\nND 2 1 0 1\nND 4 1 1 2\nND 3 0 1 3\n";
  read_mesh(text);
  // The expected number is the count of node lines so far, not the last id plus one. Node 4 comes
  // third, so 3 was expected; node 3 comes fourth, so 4 was expected rather than 5. Both are only
  // reported, and reading goes on.
  EXPECT_NE(console_squeezed().find(" Node 4 read where node 3 was expected\n Line 5 of "), std::string::npos)
      << console_.text();
  EXPECT_NE(console_squeezed().find(" Node 3 read where node 4 was expected\n Line 6 of "), std::string::npos)
      << console_.text();
  EXPECT_FLOAT_EQ(grid.zbnode(4), -2.0f);
  EXPECT_FLOAT_EQ(grid.xnode(4), 1.0f);
  EXPECT_FLOAT_EQ(grid.zbnode(3), -3.0f);
}

TEST_F(MeshTest, MeshBeyondAMillionLinesStops) {
  std::string text = kTwoTriangles.text();
  // Two characters for each of up to a million filler lines, plus room for the tail, so the string
  // need not grow repeatedly.
  text.reserve(text.size() + 2000000 + 16);
  // The loop adds 999,993 lines to the 7 of the mesh, which makes exactly 1,000,000. One more line
  // with content is then enough to go over the limit.
  for (int i = 7; i < 1000000; ++i) text += "X\n";  // 7 mesh lines, then others up to the limit
  write_mesh(text + "\n  \n");  // blank lines after the limit are harmless
  READ_GRID_2DM();
  EXPECT_EQ(grid.ncells, 2);
  SetUp();
  write_mesh(text + "E3T 3 1 2 4\n");
  expect_stop([] { READ_GRID_2DM(); });
  EXPECT_NE(console_squeezed().find("ERROR: Mesh file has more than 1000000 lines"), std::string::npos);
}

// Meshes the reader cannot use stop with an ERROR naming the line or value, never a crash or a
// silently empty or truncated mesh.
TEST_F(MeshTest, BadMeshesStopWithAnError) {
  const std::string nodes = "ND 1 0 0 1\nND 2 1 0 1\nND 3 0 1 1\nND 4 1 1 1\n";
  std::string long_string = "NS";
  // Makes 1001 node numbers, ten to a line, with a new NS line at 11, 21 and so on up to 1001. The
  // ids cycle through 2, 3, 1, which are valid nodes joined by edges of element 1, so only the
  // length of the string is wrong.
  for (int i = 1; i <= 1001; ++i) long_string += (i % 10 == 1 && i > 1 ? "\nNS " : " ") + std::to_string(i % 3 + 1);
  struct Case {
    const char* name;
    std::string text;  // empty: no file at all
    std::string error;
  };
  // Ids are checked against the number of lines of their kind: two E3T lines allow ids 1 to 2,
  // five ND lines allow 1 to 5. A repeated id therefore shows up as another id left undefined. The
  // duplicate elements start at a different corner, 1 2 3 against 2 3 1, so comparing corners
  // position by position would miss them. The zero-area triangle has its corners on one line, and
  // 1e39 is above the largest float, about 3.4e38.
  const std::vector<Case> cases = {
      {"missing file", "", "ERROR: Could not open mesh file: "},
      {"no elements", nodes, "ERROR: Grid has no active cells"},
      {"element id above the count", "E3T 1 1 2 3\nE3T 3 3 2 4\n" + nodes, "ERROR: Element id 3 outside 1 to 2"},
      {"element id 0", "E3T 0 1 2 3\n" + nodes, "ERROR: Element id 0 outside 1 to 1"},
      {"repeated element id", "E3T 1 1 2 3\nE3T 1 3 2 4\n" + nodes, "ERROR: Element 2 is not defined"},
      {"corner node out of range", "E3T 1 1 2 5\n" + nodes, "ERROR: Node 5 of element 1 outside 1 to 4"},
      {"node id out of range", "E3T 1 1 2 3\n" + nodes + "ND 9 2 2 1\n", "ERROR: Node id 9 outside 1 to 5"},
      {"repeated node id", "E3T 1 1 2 3\nND 1 0 0 1\nND 2 1 0 1\nND 2 0 1 1\n", "ERROR: Node 3 is not defined"},
      {"unreadable element line", "E3T 1 1 2 x\n" + nodes, "ERROR: Could not read element E3T"},
      {"short node line", "E3T 1 1 2 3\nND 1 0 0\nND 2 1 0 1\nND 3 0 1 1\n", "ERROR: Could not read node"},
      {"node depth not a number", "E3T 1 1 2 3\nND 1 0 0 1\nND 2 1 0 nan\nND 3 0 1 1\n",
       "ERROR: Could not read node"},
      {"node coordinate beyond single precision", "E3T 1 1 2 3\nND 1 0 0 1\nND 2 1e39 0 1\nND 3 0 1 1\n",
       "ERROR: Could not read node"},
      {"E4R element", "E3T 1 1 2 3\nE4R 2 1 2 3 4\n" + nodes, "ERROR: Unsupported mesh element E4R"},
      {"E5J element", "E5J 1\n" + nodes, "ERROR: Unsupported mesh element E5J"},
      {"nodestring node out of range", "E3T 1 1 2 3\n" + nodes + "NS 1 -7\n", "ERROR: Node 7 of nodestring 1"},
      {"nodestring line short of ten numbers", "E3T 1 1 2 3\n" + nodes + "NS 1 2 3\nNS 4 -1\n",
       "ERROR: Could not read nodestring node numbers"},
      {"nodestring over 1000 nodes", "E3T 1 1 2 3\n" + nodes + long_string + " -1\n",
       "ERROR: Nodestring with more than 1000 nodes"},
      {"nodestring off the element edges", "E3T 1 1 2 3\nE3T 2 3 2 4\n" + nodes + "NS 1 -4\n",
       "ERROR: Segment 1 of nodestring 1 (nodes 1 4) is not an element edge"},
      {"zero-area element", "E3T 1 1 2 3\nND 1 0 0 1\nND 2 1 1 1\nND 3 2 2 1\n",
       "ERROR: Mesh element 1 has zero area"},
      {"repeated corner", "E4Q 1 1 2 3 3\n" + nodes, "ERROR: Mesh element 1 has a face of zero length"},
      {"two elements on the same corners", "E3T 1 1 2 3\nE3T 2 2 3 1\n" + nodes,
       "ERROR: Mesh elements 1 and 2 have the same corner nodes"},
      {"quadrilateral repeated", "E4Q 1 1 2 4 3\nE4Q 2 3 1 2 4\n" + nodes,
       "ERROR: Mesh elements 1 and 2 have the same corner nodes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework calls SetUp once per test, not once per case, so the loop has to do it.
    SetUp();
    if (!c.text.empty()) write_mesh(c.text);
    // Either call may raise the stop, and the test does not tell which. The geometry step works on
    // the mesh just read, so it has to come second.
    const RunStop s = expect_stop([] {
      READ_GRID_2DM();
      GRID_GEOM_MESH();
    });
    EXPECT_EQ(s.status, 1);
    // Only part of the message is compared, since some expected texts end before the line or path
    // that follows. A failure prints the console text as it was written.
    EXPECT_NE(console_squeezed().find(c.error), std::string::npos) << console_.text();
  }
}

}  // namespace
}  // namespace tav::testing_grid
