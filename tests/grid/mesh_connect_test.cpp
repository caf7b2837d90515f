// Mesh connectivity: dummy cells behind open edges and nodestring segments, neighbours and twin
// slots, the node table with its limit, the stop on a nodestring inside the mesh, and the
// connectivity dumps with the output cards that switch them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "mesh_fixture.h"

namespace tav::testing_grid {
namespace {

MeshText two_triangles() {
  MeshText m;
  m.nodes = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  m.elems = {{1, 2, 3}, {3, 2, 4}};
  return m;
}

// Every face of every cell points at a neighbour whose twin slot points back.
void expect_twins() {
  for (int i = 1; i <= grid.ncellsD; ++i) {
    for (int k = 1; k <= grid.ncface(i); ++k) {
      const int c = grid.cell2cell(i, k);
      ASSERT_GE(c, 1);
      ASSERT_LE(c, grid.ncellsD);
      EXPECT_EQ(grid.cell2cell(c, grid.llec2llec(i, k)), i) << "cell " << i << " face " << k;
    }
  }
}

TEST_F(MeshTest, OneTriangleGetsDummyCellsTwoThreeAndFour) {
  MeshText m;
  m.nodes = {{0, 0}, {1, 0}, {0, 1}};
  m.elems = {{1, 2, 3}};
  read_mesh(m.text());
  ASSERT_EQ(grid.ncellsD, 4);
  const int nodes[4][2] = {{0, 0}, {1, 2}, {2, 3}, {3, 1}};
  for (int d = 2; d <= 4; ++d) {
    EXPECT_EQ(grid.cell2cell(1, d - 1), d);
    EXPECT_EQ(grid.ncface(d), 1);
    EXPECT_EQ(grid.cell2cell(d, 1), 1);
    EXPECT_EQ(grid.llec2llec(d, 1), d - 1);
    EXPECT_EQ(grid.llec2llec(1, d - 1), 1);
    EXPECT_EQ(grid.cell2node(d, 1), nodes[d - 1][0]);
    EXPECT_EQ(grid.cell2node(d, 2), nodes[d - 1][1]);
    EXPECT_EQ(grid.cell2cell(d, 2), 0);  // an open-face dummy holds its owner in slot 1 only
  }
  // Each node has the triangle and the two dummy cells of its edges, in cell order.
  EXPECT_EQ(grid.nncell(2), 3);
  EXPECT_EQ(grid.node2cell(2, 1), 1);
  EXPECT_EQ(grid.node2cell(2, 2), 2);
  EXPECT_EQ(grid.node2cell(2, 3), 3);
}

TEST_F(MeshTest, TwoTrianglesShareAFaceAndNumberTheirOpenEdges) {
  read_mesh(two_triangles().text());
  EXPECT_EQ(grid.cell2cell(1, 2), 2);
  EXPECT_EQ(grid.cell2cell(2, 1), 1);
  EXPECT_EQ(grid.llec2llec(1, 2), 1);
  EXPECT_EQ(grid.llec2llec(2, 1), 2);
  ASSERT_EQ(grid.ncellsD, 6);
  // Numbered by element, then face: 3 (1-2), 4 (3-1), 5 (2-4), 6 (4-3).
  const int want[4][4] = {{1, 1, 1, 2}, {1, 3, 3, 1}, {2, 2, 2, 4}, {2, 3, 4, 3}};  // owner, slot, nodes
  for (int d = 3; d <= 6; ++d) {
    const int* w = want[d - 3];
    EXPECT_EQ(grid.cell2cell(d, 1), w[0]) << d;
    EXPECT_EQ(grid.cell2cell(w[0], w[1]), d) << d;
    EXPECT_EQ(grid.cell2node(d, 1), w[2]) << d;
    EXPECT_EQ(grid.cell2node(d, 2), w[3]) << d;
  }
  expect_twins();
}

TEST_F(MeshTest, NodestringSegmentTakesTheFirstDummyNumber) {
  MeshText m = two_triangles();
  m.extra = {"NS 1 -2"};
  read_mesh(m.text());
  ASSERT_EQ(grid.ncellsD, 6);
  EXPECT_EQ(grid.cell2cell(1, 1), 3);
  EXPECT_EQ(grid.cell2cell(3, 1), 1);
  EXPECT_EQ(grid.cell2cell(3, 2), 1);  // both directions of the segment found the owner
  EXPECT_EQ(grid.llec2llec(3, 1), 1);
  EXPECT_EQ(grid.cell2cell(1, 3), 4);
  EXPECT_EQ(grid.cell2cell(2, 2), 5);
  EXPECT_EQ(grid.cell2cell(2, 3), 6);
  expect_twins();
}

// Nodes 2..n+1 on a circle around node 1, elements (1, k, k+1); closed adds the last one back to
// node 2, so that node 1 is interior.
MeshText fan(int nelem, bool closed) {
  MeshText m;
  m.nodes.push_back({0, 0});
  const int nrim = closed ? nelem : nelem + 1;
  const float step = (closed ? 6.2831853f : 3.1415927f) / static_cast<float>(nelem);
  for (int k = 0; k < nrim; ++k)
    m.nodes.push_back({10.0f * std::cos(step * static_cast<float>(k)), 10.0f * std::sin(step * static_cast<float>(k))});
  for (int k = 0; k < nelem; ++k) m.elems.push_back({1, 2 + k, 2 + (k + 1) % nrim});
  return m;
}

TEST_F(MeshTest, NodeLimitCountsDummyCells) {
  // Interior node with eight elements: at the limit, accepted.
  read_mesh(fan(8, true).text());
  EXPECT_EQ(grid.nncell(1), 8);
  expect_twins();

  // Boundary node with seven elements: the two dummy cells of its edges make nine.
  SetUp();
  const RunStop s = expect_stop([this] { read_mesh(fan(7, false).text()); });
  EXPECT_TRUE(s.wait);
  EXPECT_NE(console_squeezed().find(" ERROR: Number of neighboring cells at node 1 greater than 8\n"),
            std::string::npos)
      << console_.text();
  EXPECT_EQ(console_lines().back().find(" ERROR: Number"), 0u) << "no pause line after it\n" << console_.text();
}

// Edges without one consistent neighbour across them stop the reader with an ERROR that names the
// nodestring segment or the edge, and the file, on the console and in the log.
TEST_F(MeshTest, ConnectivityFaultsStopNamingTheSegmentOrEdge) {
  const std::vector<std::pair<float, float>> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}};
  struct Case {
    const char* what;
    std::vector<std::vector<int>> elems;
    std::vector<std::string> extra;
    const char* message;
  } cases[] = {
      {"nodestring along the shared edge", {{1, 2, 3}, {3, 2, 4}}, {"NS 2 -3"},
       "ERROR: Segment 1 of nodestring 1 (nodes 2 3) lies between elements 1 and 2, not on the mesh boundary"},
      {"two nodestrings on one edge", {{1, 2, 3}, {3, 2, 4}}, {"NS 1 -2", "NS 2 -1"},
       "ERROR: Segment 1 of nodestring 1 and segment 1 of nodestring 2 lie on the same edge (nodes 1 2)"},
      {"segment along a quadrilateral's diagonal", {{1, 2, 3, 4}}, {"NS 1 -3"},
       "ERROR: Segment 1 of nodestring 1 (nodes 1 3) is not an element edge"},
      {"three elements on one edge", {{1, 2, 3}, {2, 1, 4}, {1, 2, 5}}, {},
       "ERROR: Edge (nodes 1 2) is shared by more than two elements: 1 2 3"},
      {"segment from a node to itself", {{1, 2, 3}}, {"NS 1 1 -2"},
       "ERROR: Segment 1 of nodestring 1 runs from node 1 to itself"},
      {"element edge along another's diagonal", {{1, 2, 3, 4}, {1, 3, 5}}, {},
       "ERROR: Edge (nodes 1 3) of element 2 is a diagonal of element 1: the elements overlap"},
  };
  for (const Case& c : cases) {
    SetUp();
    console_.clear();
    diag_set_path(dir_ + "/TAV_DIAG.txt");
    MeshText m;
    m.nodes = square;
    m.elems = c.elems;
    m.extra = c.extra;
    const RunStop s = expect_stop([this, &m] { read_mesh(m.text()); });
    EXPECT_EQ(s.status, 1) << c.what;
    const std::string want = std::string(c.message) + "\n File: " + mesh_path() + "\n";
    EXPECT_NE(console_squeezed().find(want), std::string::npos) << c.what << "\n" << console_.text();
    std::ifstream f(dir_ + "/TAV_DIAG.txt");
    std::stringstream log;
    log << f.rdbuf();
    EXPECT_EQ(std::regex_replace(log.str(), std::regex(" +"), " "), want) << c.what;
  }
}

TEST_F(MeshTest, DumpsFollowTheirOutputCards) {
  read_cards(
      "NODE_TO_CELL_OUTPUT ON\nOUTPUT_CELL_TO_NODE ON\nCELL_TO_CELL_OUTPUT OFF\nGEO_CELLS_OUTPUT ON\n"
      "CELL_FROM_CELL_OUTPUT ON\nOUTPUT_CELL_TO_CELL\n  ON\n",
      OUTPUT_CARDS);
  EXPECT_TRUE(output.NODE_TO_CELL_OUTPUT);
  EXPECT_TRUE(output.CELL_TO_NODE_OUTPUT);
  EXPECT_TRUE(output.CELL_TO_CELL_OUTPUT);  // the last card, its value on the next line, wins
  EXPECT_TRUE(output.GEOMETRY_OUTPUT);
  EXPECT_TRUE(output.CELL_FROM_CELL_OUTPUT);
  bool found = true;
  OUTPUT_CARDS("GRID_FILE", found);
  EXPECT_FALSE(found);

  MeshText m = two_triangles();
  m.extra = {"NS 1 -2"};
  build_mesh(m.text());
  EXPECT_EQ(dump("_node2cell.txt"), "j,(node2cell(j,i),i=1,nncell(j))\n"
                                    "     1       1       3       4\n"
                                    "     2       1       2       3       5\n"
                                    "     3       1       2       4       6\n"
                                    "     4       2       5       6\n");
  std::string c2n = "i,(cell2node(i,j),j=1,ncface(i))\n";
  const std::vector<std::vector<int>> rows = {{1, 1, 2, 3}, {2, 3, 2, 4}, {3, 1, 2}, {4, 3, 1}, {5, 2, 4}, {6, 4, 3}};
  for (const auto& r : rows) {
    for (int v : r) c2n += list_item(v);
    c2n += "\n";
  }
  EXPECT_EQ(dump("_cell2node.txt"), c2n);
  std::string c2c = "i,(cell2cell(i,j),j=1,ncface(i))\n";
  const std::vector<std::vector<int>> nb = {{1, 3, 2, 4}, {2, 1, 5, 6}, {3, 1}, {4, 1}, {5, 2}, {6, 2}};
  for (const auto& r : nb) {
    for (int v : r) c2c += list_item(v);
    c2c += "\n";
  }
  EXPECT_EQ(dump("_cell2cell.txt"), c2c);
}

TEST_F(MeshTest, DumpsStayAwayWhenOff) {
  build_mesh(two_triangles().text());
  for (const char* s : {"_node2cell.txt", "_cell2node.txt", "_cell2cell.txt", "_geo.txt"})
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/run" + s)) << s;
}

}  // namespace
}  // namespace tav::testing_grid
