// Orders from the cells' graph: Cuthill-McKee from a pseudo-peripheral cell, and its slabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "grid/cell_order.h"
#include "support/cell_graphs.h"

namespace tav::testing_grid {
namespace {

using support::shuffled;

template <typename Id>
CellGraph lattice(int nx, int ny, Id id) {
  return support::lattice_graph(nx, ny, {}, [&](int i, int j) { return static_cast<long>(id(i, j)); });
}

void expect_permutation(const std::vector<int>& order, int n) {
  ASSERT_EQ(order.size(), static_cast<size_t>(n) + 1);
  std::vector<int> seen(static_cast<size_t>(n) + 1, 0);
  for (int p = 1; p <= n; ++p) {
    const int v = order[static_cast<size_t>(p)];
    ASSERT_GE(v, 1);
    ASSERT_LE(v, n);
    EXPECT_EQ(seen[static_cast<size_t>(v)]++, 0) << v;
  }
}

// Numbered along its length or at random, with ranks from the cells' positions, a lattice gets
// the same order of its cells: the order follows the graph and the positions, not the numbers.
// Every cell comes once, also in a graph of several parts (two lattices side by side).
TEST(CellOrder, CuthillMcKeeFollowsPositionsNotNumbers) {
  const int nx = 30, ny = 7, n = nx * ny;
  const std::vector<int> perm = shuffled(n);
  const auto natural = [nx](int i, int j) { return (j - 1) * nx + i; };
  const auto random = [&](int i, int j) { return perm[static_cast<size_t>(natural(i, j) - 1)]; };
  // Rank by position: row after row, as a sort by (y, x) would give.
  std::vector<int> rank_n(static_cast<size_t>(n) + 1), rank_r(static_cast<size_t>(n) + 1);
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i) {
      rank_n[static_cast<size_t>(natural(i, j))] = natural(i, j);
      rank_r[static_cast<size_t>(random(i, j))] = natural(i, j);
    }
  const std::vector<int> a = cuthill_mckee(lattice(nx, ny, natural), rank_n);
  const std::vector<int> b = cuthill_mckee(lattice(nx, ny, random), rank_r);
  expect_permutation(a, n);
  expect_permutation(b, n);
  for (int p = 1; p <= n; ++p)
    EXPECT_EQ(rank_r[static_cast<size_t>(b[static_cast<size_t>(p)])], rank_n[static_cast<size_t>(a[static_cast<size_t>(p)])]) << p;
  // Started at a corner: it begins at a cell of two neighbours and keeps neighbours close (two
  // levels, each at most a diagonal of the short side).
  std::vector<int> at(static_cast<size_t>(n) + 1);
  for (int p = 1; p <= n; ++p) at[static_cast<size_t>(a[static_cast<size_t>(p)])] = p;
  const CellGraph g = lattice(nx, ny, natural);
  EXPECT_EQ(g.start[static_cast<size_t>(a[1]) + 1] - g.start[static_cast<size_t>(a[1])], 2);
  for (int v = 1; v <= n; ++v)
    for (int q = g.start[static_cast<size_t>(v)]; q < g.start[static_cast<size_t>(v) + 1]; ++q)
      EXPECT_LE(std::abs(at[static_cast<size_t>(v)] - at[static_cast<size_t>(g.nbr[static_cast<size_t>(q)])]), 2 * ny);

  // Two parts: 1..n and n+1..2n, no edge between them.
  const CellGraph one = lattice(nx, ny, natural);
  CellGraph two;
  two.n = 2 * n;
  two.start = one.start;
  two.nbr = one.nbr;
  for (int v = 1; v <= n; ++v) {
    two.start.push_back(two.start.back() + (one.start[static_cast<size_t>(v) + 1] - one.start[static_cast<size_t>(v)]));
    for (int q = one.start[static_cast<size_t>(v)]; q < one.start[static_cast<size_t>(v) + 1]; ++q)
      two.nbr.push_back(one.nbr[static_cast<size_t>(q)] + n);
  }
  expect_permutation(cuthill_mckee(two), 2 * n);
}

// The slabs of a long lattice numbered along its length: equal counts, each slab touching only
// the slabs next to it, and the cells that touch a later slab a few cross-sections, where runs
// of the numbers would cut the lattice along its length (a whole row per cut).
TEST(CellOrder, SlabsCutALongGridAcrossWhateverItsNumbering) {
  const int nx = 200, ny = 12, n = nx * ny, nb = 8;
  const std::vector<int> perm = shuffled(n);
  const auto along = [nx](int i, int j) { return (j - 1) * nx + i; };
  const auto random = [&](int i, int j) { return perm[static_cast<size_t>(along(i, j) - 1)]; };
  for (const bool shuffle : {false, true}) {
    SCOPED_TRACE(shuffle ? "random numbers" : "numbered along the length");
    const CellGraph g = shuffle ? lattice(nx, ny, random) : lattice(nx, ny, along);
    const std::vector<int> slab = level_slabs(g, nb);
    std::vector<int> count(nb, 0);
    int border = 0;
    for (int v = 1; v <= n; ++v) {
      const int s = slab[static_cast<size_t>(v)];
      ASSERT_GE(s, 0);
      ASSERT_LT(s, nb);
      ++count[static_cast<size_t>(s)];
      bool later = false;
      for (int q = g.start[static_cast<size_t>(v)]; q < g.start[static_cast<size_t>(v) + 1]; ++q) {
        const int t = slab[static_cast<size_t>(g.nbr[static_cast<size_t>(q)])];
        EXPECT_LE(std::abs(t - s), 1);
        later = later || t > s;
      }
      border += later ? 1 : 0;
    }
    for (int s = 0; s < nb; ++s) EXPECT_EQ(count[static_cast<size_t>(s)], n / nb);
    // A cut across the lattice meets 12 cells (or a diagonal's 13); along it, 200.
    EXPECT_LE(border, (nb - 1) * (ny + 1));
  }
}

// The blocks of bordered factors on a table of grids: the graph's slabs only where their border
// is at most half the runs' (a long grid numbered along its length from either end, a mesh in
// random order, a long basin with land in it), the runs of the numbers where those already cut
// across the grid (a square grid, a long one numbered across, a mesh in lattice order). Either
// way every block holds n / nb cells, runs are runs, and the border is at most what a cut across
// the grid's short side gives (max_border).
TEST(CellOrder, BorderedBlocksTakeTheSlabsOnlyWhereTheyCutClearlyLess) {
  const int nb = 16;
  const auto along = [](int nx) { return [nx](int i, int j) { return static_cast<long>(j - 1) * nx + i; }; };
  // A spit across all but 4 cells of the width, an island, and one wet cell walled in by land.
  const auto land = [](int i, int j) {
    const bool spit = i >= 150 && i < 170 && j <= 20, island = i >= 250 && i < 260 && j >= 8 && j < 16;
    const bool pond = i >= 320 && i <= 330 && j >= 20 && !(i == 325 && j == 24);
    return !(spit || island || pond);
  };
  const CellGraph tri = support::triangle_graph(64);
  struct Case {
    const char* what;
    CellGraph g;
    bool slabs;
    int max_border;
  };
  const Case cases[] = {
      // 16 cuts between whole rows of 96 (n / nb = 6 rows): 15 x 96.
      {"square, row by row", support::lattice_graph(96, 96), false, 15 * 96},
      {"long, numbered along its length", support::lattice_graph(400, 24), true, 15 * 25},
      {"long, numbered along from the far corner",
       support::lattice_graph(400, 24, {}, [](int i, int j) { return -static_cast<long>(j - 1) * 400 - i; }), true,
       15 * 25},
      // Rows of 24 across a grid 400 long: 25 rows a block, 15 cuts of 24.
      {"long, numbered across", support::lattice_graph(24, 400), false, 15 * 24},
      {"long with land, numbered along its length", support::lattice_graph(400, 24, land, along(400)), true, 15 * 25},
      {"two basins apart, numbered along their length",
       support::lattice_graph(400, 12, [](int i, int) { return i < 195 || i > 205; }), true, 15 * 13},
      // 8192 triangles, 512 a block: 4 rows of squares, cut under a row's 64 upper triangles.
      {"triangles in lattice order", tri, false, 15 * 64},
      {"triangles in random order", support::renumbered(tri, shuffled(tri.n, 99u)), true, 15 * 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = c.g.n;
    const BorderedBlocks r = bordered_blocks(c.g, nb, 50);
    EXPECT_EQ(r.slabs, c.slabs);
    ASSERT_EQ(r.block.size(), static_cast<size_t>(n) + 1);
    std::vector<int> count(nb, 0);
    for (int v = 1; v <= n; ++v) ++count[static_cast<size_t>(r.block[static_cast<size_t>(v)])];
    for (int b = 0; b < nb; ++b) {
      EXPECT_GE(count[static_cast<size_t>(b)], n / nb) << b;
      EXPECT_LE(count[static_cast<size_t>(b)], (n + nb - 1) / nb) << b;
    }
    ASSERT_GE(r.border_slabs, 0) << "the slabs were weighed";
    const int chosen = coupling_cells(c.g, r.block);
    EXPECT_LE(chosen, c.max_border);
    if (r.slabs) {
      EXPECT_EQ(r.block, level_slabs(c.g, nb));
      EXPECT_EQ(chosen, r.border_slabs);
      EXPECT_LE(2 * r.border_slabs, r.border_runs);
    } else {
      EXPECT_TRUE(std::is_sorted(r.block.begin() + 1, r.block.end())) << "runs of the numbers";
      EXPECT_EQ(chosen, r.border_runs);
      EXPECT_GT(2 * r.border_slabs, r.border_runs);
    }
  }

  // The threshold: the square's slabs cut about 0.7 of its runs' border, so they are taken only
  // when that is allowed; 0 does not search the graph at all.
  const CellGraph square = support::lattice_graph(96, 96);
  for (const auto& [percent, slabs] : {std::pair{0, false}, {50, false}, {69, false}, {75, true}, {100, true}}) {
    SCOPED_TRACE(percent);
    const BorderedBlocks r = bordered_blocks(square, nb, percent);
    EXPECT_EQ(r.slabs, slabs);
    EXPECT_EQ(r.border_runs, 15 * 96);
    if (percent == 0) {
      EXPECT_EQ(r.border_slabs, -1);
    } else {
      EXPECT_GT(r.border_slabs, 0);
      EXPECT_EQ(100L * r.border_slabs <= 1L * percent * r.border_runs, slabs);
    }
  }
  // One block, or a graph without couplings: nothing to cut, the runs.
  EXPECT_FALSE(bordered_blocks(support::graph_of(50, {}), 4, 100).slabs);
  EXPECT_EQ(bordered_blocks(square, 1, 100).border_runs, 0);
}

}  // namespace
}  // namespace tav::testing_grid
