// Meshes in the ADCIRC layout: reading, writing back, the reader's stops, and the sub-mesh of
// the elements with a corner in a box.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/console.h"
#include "support/scratch.h"
#include "support/stops.h"
#include "support/tdb_files.h"
#include "tide/adcirc_mesh.h"

namespace tav {
namespace {

using support::lines_of_stop;
using support::ScratchDir;
using Lines = std::vector<std::string>;

// Mesh text is written to a scratch file and taken through READ_ADCIRC_GRID, and the resulting
// ADCIRC_MESH is compared with known numbers, with another mesh, or with what WRITE_ADCIRC_GRID
// puts back on disk. Lattices from lattice_mesh_text are the usual reference, since their node and
// element numbers follow from a simple rule. Bad files are run under lines_of_stop, which turns
// the reader's fatal stop into console lines to compare. The last two tests pass a mesh to
// ADCIRC_SUBGRID and use the returned nodemap to lead sub-mesh node numbers back to those of the
// full mesh. Mesh arrays are indexed from 1, the C++ tables beside them from 0.
ADCIRC_MESH read_text(const ScratchDir& d, const std::string& text, const std::string& name = "mesh.grd") {
  ADCIRC_MESH m;
  READ_ADCIRC_GRID(d.write(name, text), m);
  return m;
}

// The 3 x 3 lattice over lon -76..-74, lat 35..37 with its 8 triangles.
std::string lattice() { return support::lattice_mesh_text(3, 3, -76.0, 35.0, 1.0, 1.0); }

TEST(AdcircMesh, ReadsTheLatticeAndWritesItBack) {
  ScratchDir d("adcmesh");
  const ADCIRC_MESH m = read_text(d, lattice());
  // Two triangles for each of the 2 x 2 cells make 8 elements. The counts are asserted, not just
  // expected, because the indexed reads below rely on them.
  ASSERT_EQ(m.ne, 8);
  ASSERT_EQ(m.np, 9);
  // Numbering runs along x first, so node 6 ends the second row: x = -76 + 2, y = 35 + 1.
  EXPECT_EQ(m.x(6), -74.0f);
  EXPECT_EQ(m.y(6), 36.0f);
  EXPECT_EQ(m.depth(9), 10.0f);
  // Element 2 is the upper triangle of the cell at node 1: (n, n + nx + 1, n + nx) = (1, 5, 4).
  // Element 8 is the same triangle of the cell at node 5, giving (5, 9, 8).
  const int second[3] = {1, 5, 4}, last[3] = {5, 9, 8};
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(m.elnodes(2, c), second[c - 1]);
    EXPECT_EQ(m.elnodes(8, c), last[c - 1]);
  }

  // Coordinates that are no round decimals come back as the same floats.
  ADCIRC_MESH w = m;
  // Neighbouring floats near 75 differ by about 7.6e-6, so the ten decimals the writer prints are
  // enough to recover the same float. Fewer decimals could break the exact comparisons below.
  w.x(2) = -75.123456789f;
  w.y(2) = 35.987654321f;
  w.depth(3) = 4321.0078125f;
  w.x(7) = -1.0f / 3.0f;
  WRITE_ADCIRC_GRID(d.path("back.grd"), "round trip", w);
  ADCIRC_MESH r;
  READ_ADCIRC_GRID(d.path("back.grd"), r);
  EXPECT_EQ(r.ne, w.ne);
  EXPECT_EQ(r.np, w.np);
  EXPECT_EQ(r.x, w.x);
  EXPECT_EQ(r.y, w.y);
  EXPECT_EQ(r.depth, w.depth);
  EXPECT_EQ(r.elnodes, w.elnodes);
}

TEST(AdcircMesh, WritesTheFixedColumns) {
  ScratchDir d("adcmesh_write");
  ADCIRC_MESH m;
  m.ne = 2;
  m.np = 4;
  m.x.resize(4);
  m.y.resize(4);
  m.depth.resize(4);
  // These values are all exact in binary, so the ten printed decimals end in zeros and the
  // expected text carries no rounding. The negative and six-digit entries show that the columns
  // stay aligned.
  const float xs[4] = {0.0f, 1.5f, -2.25f, 123456.5f}, ys[4] = {10.0f, -0.5f, 3.0f, 7.125f};
  for (int i = 1; i <= 4; ++i) {
    m.x(i) = xs[i - 1];
    m.y(i) = ys[i - 1];
    m.depth(i) = 2.0f * static_cast<float>(i);
  }
  m.elnodes.resize(2, 3);
  const int en[2][3] = {{1, 2, 3}, {3, 2, 4}};
  for (int e = 1; e <= 2; ++e)
    for (int c = 1; c <= 3; ++c) m.elnodes(e, c) = en[e - 1][c - 1];
  WRITE_ADCIRC_GRID(d.path("subgrid.grd"), "Subgrid", m);
  // Trailing blanks count here: the title is padded to 24 characters. Counts and leading numbers
  // take 6 columns, each coordinate or depth 21, the corner count 4 and each corner node 7.
  EXPECT_EQ(support::split_lines(d.read("subgrid.grd")),
            (Lines{"Subgrid                 ",
                   "     2     4",
                   "     1         0.0000000000        10.0000000000         2.0000000000",
                   "     2         1.5000000000        -0.5000000000         4.0000000000",
                   "     3        -2.2500000000         3.0000000000         6.0000000000",
                   "     4    123456.5000000000         7.1250000000         8.0000000000",
                   "     1   3      1      2      3",
                   "     2   3      3      2      4"}));
}

TEST(AdcircMesh, ReadsWhatTheLayoutAllows) {
  ScratchDir d("adcmesh_forms");
  const ADCIRC_MESH plain = read_text(d, lattice());
  // A title of numbers, node lines numbered 0 or out of order, commas, a node line carried on to
  // the next line, values beyond those asked, a corner count of 4 (the first three nodes count),
  // and a full mesh's boundary sections after the elements: all read as the plain lattice.
  const std::string odd =
      "8 9 0.0\n"
      "8, 9\n"
      "0 -76 35 10\n"
      "0 -75 35 10\n"
      "7 -74,35,10 99 99\n"
      "3 -76\n"
      "   36 10\n"
      "4 -75 36 10\n"
      "5 -74 36 10\n"
      "9 -76 37 10\n"
      "1 -75 37 10\n"
      "2 -74 37 10.0\n"
      "1 3 1 2 5\n"
      "2 4 1 5 4 7\n"
      "3 3 2 3 6\n"
      "4 3 2 6 5\n"
      "5 3 4 5 8\n"
      "6 3 4 8 7\n"
      "7 3 5 6 9\n"
      "8 3 5 9 8\n";
  const std::string boundaries = "1 = Number of open boundaries\n3 = Total number of open boundary nodes\n"
                                 "3 = Number of nodes for open boundary 1\n1\n2\n3\n0 = Number of land boundaries\n";
  // Each text overwrites the same mesh.grd. The variants with boundary sections pass only if
  // reading ends after the NE element lines, whatever follows them.
  for (const std::string& text : {odd, odd + boundaries, lattice() + boundaries}) {
    const ADCIRC_MESH m = read_text(d, text);
    EXPECT_EQ(m.ne, plain.ne);
    EXPECT_EQ(m.np, plain.np);
    EXPECT_EQ(m.x, plain.x);
    EXPECT_EQ(m.y, plain.y);
    EXPECT_EQ(m.depth, plain.depth);
    EXPECT_EQ(m.elnodes, plain.elnodes);
  }
}

TEST(AdcircMesh, StopsOnFilesItCannotUse) {
  ScratchDir d("adcmesh_bad");
  const std::string head = "title\n3 4\n1 0 0 1\n2 1 0 1\n3 1 1 1\n4 0 1 1\n";
  auto invalid = [&](int line) {
    return Lines{"ERROR: Invalid ADCIRC Grid File: " + d.path("bad.grd") + ", line " + std::to_string(line),
                 " Press any key to continue."};
  };
  const struct {
    const char* what;
    std::string text;
    Lines expected;
  } cases[] = {
      {"element numbers 1, 2, 4", head + "1 3 1 2 3\n2 3 1 3 4\n4 3 2 3 4\n", {"ERROR: Invalid cell ID at 3"}},
      {"corner node 0", head + "1 3 1 2 3\n2 3 1 0 4\n3 3 2 3 4\n", invalid(8)},
      {"corner node above NP", head + "1 3 1 2 3\n2 3 1 3 4\n3 3 2 3 5\n", invalid(9)},
      {"file ends in the elements", head + "1 3 1 2 3\n2 3 1 3 4\n", invalid(9)},
      {"element line cut short", head + "1 3 1 2 3\n2 3 1 3\n", invalid(9)},
      {"node value unreadable", "title\n3 4\n1 0 0 1\n2 1 x 1\n", invalid(4)},
      {"no count line", "title\n", invalid(2)},
      {"counts the file cannot hold", "title\n2000000000 2000000000\n1 0 0 1\n", invalid(4)},
      {"negative counts", "title\n-8 -9\n", invalid(2)},
      {"a node at an infinite longitude", "title\n3 4\n1 0 0 1\n2 inf 0 1\n", invalid(4)},
      {"a node at a latitude that is no number", "title\n3 4\n1 0 0 1\n2 1 0 1\n3 1 nan 1\n", invalid(5)},
  };
  for (const auto& c : cases) {
    // The name stays the same for every case because the expected messages contain its path.
    d.write("bad.grd", c.text);
    bool waited = false;
    const Lines got = lines_of_stop(
        [&] {
          ADCIRC_MESH m;
          READ_ADCIRC_GRID(d.path("bad.grd"), m);
        },
        &waited);
    EXPECT_EQ(got, c.expected) << c.what;
    // The wait flag is checked apart from the text, since the cell ID stop waits too although its
    // message has no "Press any key" line.
    EXPECT_TRUE(waited) << c.what;
  }
  const Lines missing = lines_of_stop([&] {
    ADCIRC_MESH m;
    // Blanks are added to the name to check that the message shows it without them.
    READ_ADCIRC_GRID(d.path("gone.grd") + "   ", m);
  });
  EXPECT_EQ(missing, (Lines{"ERROR: Could not find ADCIRC Grid File:", d.path("gone.grd"), " Press any key to continue."}));
}

// A mesh of nodes given by hand and elements over them.
ADCIRC_MESH mesh_of(const std::vector<std::pair<float, float>>& nodes, const std::vector<std::vector<int>>& elems) {
  // Node numbers in elems count from 1, and each element needs at least three entries.
  ADCIRC_MESH m;
  m.np = static_cast<int>(nodes.size());
  m.ne = static_cast<int>(elems.size());
  m.x.resize(m.np);
  m.y.resize(m.np);
  m.depth.resize(m.np);
  for (int i = 1; i <= m.np; ++i) {
    m.x(i) = nodes[static_cast<size_t>(i - 1)].first;
    m.y(i) = nodes[static_cast<size_t>(i - 1)].second;
    // The depth encodes the node number (node 7 gets 107), so a depth in a sub-mesh tells which
    // node it was copied from.
    m.depth(i) = 100.0f + static_cast<float>(i);
  }
  m.elnodes.resize(m.ne, 3);
  for (int e = 1; e <= m.ne; ++e)
    for (int c = 1; c <= 3; ++c) m.elnodes(e, c) = elems[static_cast<size_t>(e - 1)][static_cast<size_t>(c - 1)];
  return m;
}

TEST(AdcircSubgrid, KeepsTheElementsWithACornerInTheBox) {
  ScratchDir d("adcsub");
  const ADCIRC_MESH lat = read_text(d, support::lattice_mesh_text(4, 4, 0.0, 0.0, 1.0, 1.0));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The box edges are inclusive: in the second case node 6 at (1, 1) lies on both x0 and y1 and
  // still counts. Overlap alone is not enough, as the third box lies within element 1 but holds no
  // corner. Comparisons with NaN are false, so the last box selects nothing.
  const struct {
    const char* what;
    float x0, x1, y0, y1;
    std::vector<int> elems, nodes;
  } cases[] = {
      // Node 6 at (1, 1) is a corner of elements 1, 2, 4, 7, 9 and 10.
      {"one node", 0.5f, 1.5f, 0.5f, 1.5f, {1, 2, 4, 7, 9, 10}, {1, 2, 5, 6, 7, 10, 11}},
      {"a node on the box edge", 1.0f, 1.2f, 0.2f, 1.0f, {1, 2, 4, 7, 9, 10}, {1, 2, 5, 6, 7, 10, 11}},
      {"a box inside one element", 0.2f, 0.3f, 0.1f, 0.15f, {}, {}},
      {"a box of zero width between nodes", 0.5f, 0.5f, 0.0f, 3.0f, {}, {}},
      {"a box of NaN", nan, nan, nan, nan, {}, {}},
  };
  for (const auto& c : cases) {
    ADCIRC_MESH sub;
    Array1<int> nodemap;
    ADCIRC_SUBGRID(lat, c.x0, c.x1, c.y0, c.y1, sub, nodemap);
    // Both sizes are asserted first because the loops below use them to index the expected lists.
    ASSERT_EQ(sub.ne, static_cast<int>(c.elems.size())) << c.what;
    ASSERT_EQ(sub.np, static_cast<int>(c.nodes.size())) << c.what;
    for (int m = 1; m <= sub.np; ++m) {
      EXPECT_EQ(nodemap(m), c.nodes[static_cast<size_t>(m - 1)]) << c.what;
      EXPECT_EQ(sub.x(m), lat.x(nodemap(m)));
      EXPECT_EQ(sub.y(m), lat.y(nodemap(m)));
      EXPECT_EQ(sub.depth(m), lat.depth(nodemap(m)));
    }
    // Corners of the sub-mesh are local numbers. Taken through nodemap they must equal the
    // original corners in the same order, which also fixes the order of the kept elements.
    for (int j = 1; j <= sub.ne; ++j)
      for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(nodemap(sub.elnodes(j, k)), lat.elnodes(c.elems[static_cast<size_t>(j - 1)], k)) << c.what;
  }
}

TEST(AdcircSubgrid, RenumbersNodesInIncreasingOrder) {
  // 12 nodes, of which 3, 7 and 12 carry the only element; node 5 lies in the box but belongs to
  // no element, and node 9 has a NaN coordinate.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Nodes start at (50, 50), well outside the unit box, so only those moved below can select an
  // element.
  std::vector<std::pair<float, float>> nodes(12, {50.0f, 50.0f});
  nodes[2] = {0.5f, 0.5f};
  nodes[6] = {5.0f, 0.0f};
  nodes[11] = {0.0f, 5.0f};
  nodes[4] = {0.6f, 0.6f};
  nodes[8] = {nan, 0.5f};
  // Element 2 is kept through node 3 alone; its corners 7 and 12 lie outside the box but come
  // along. Its corners are listed as 12, 3, 7 so that numbering by first appearance would differ
  // from numbering by increasing node.
  const ADCIRC_MESH m = mesh_of(nodes, {{1, 2, 4}, {12, 3, 7}, {9, 10, 11}, {6, 8, 10}});
  ADCIRC_MESH sub;
  Array1<int> nodemap;
  ADCIRC_SUBGRID(m, 0.0f, 1.0f, 0.0f, 1.0f, sub, nodemap);
  ASSERT_EQ(sub.ne, 1);
  ASSERT_EQ(sub.np, 3);
  EXPECT_EQ(nodemap(1), 3);
  EXPECT_EQ(nodemap(2), 7);
  EXPECT_EQ(nodemap(3), 12);
  // Nodes 3, 7 and 12 become 1, 2 and 3, so the corners (12, 3, 7) turn into (3, 1, 2): the
  // renumbering leaves the corner order alone.
  EXPECT_EQ(sub.elnodes(1, 1), 3);
  EXPECT_EQ(sub.elnodes(1, 2), 1);
  EXPECT_EQ(sub.elnodes(1, 3), 2);
  // Local node 2 is original node 7, hence 100 + 7.
  EXPECT_EQ(sub.depth(2), 107.0f);
}

}  // namespace
}  // namespace tav
