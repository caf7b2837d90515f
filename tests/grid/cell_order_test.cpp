// Orders from the cells' graph: Cuthill-McKee from a pseudo-peripheral cell, and its slabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "grid/cell_order.h"

namespace tav::testing_grid {
namespace {

// An nx x ny lattice of cells, five-point neighbours; cell (i, j) numbered id(i, j).
template <typename Id>
CellGraph lattice(int nx, int ny, Id id) {
  std::vector<std::vector<int>> nb(static_cast<size_t>(nx * ny) + 1);
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i) {
      std::vector<int>& l = nb[static_cast<size_t>(id(i, j))];
      if (j > 1) l.push_back(id(i, j - 1));
      if (i > 1) l.push_back(id(i - 1, j));
      if (i < nx) l.push_back(id(i + 1, j));
      if (j < ny) l.push_back(id(i, j + 1));
    }
  CellGraph g;
  g.n = nx * ny;
  g.start.assign(static_cast<size_t>(g.n) + 2, 0);
  for (int v = 1; v <= g.n; ++v) {
    g.start[static_cast<size_t>(v) + 1] = g.start[static_cast<size_t>(v)] + static_cast<int>(nb[static_cast<size_t>(v)].size());
    g.nbr.insert(g.nbr.end(), nb[static_cast<size_t>(v)].begin(), nb[static_cast<size_t>(v)].end());
  }
  return g;
}

// A fixed pseudo-random permutation of 1..n.
std::vector<int> shuffled(int n) {
  std::vector<int> p(static_cast<size_t>(n));
  std::iota(p.begin(), p.end(), 1);
  unsigned s = 12345u;
  for (int k = n - 1; k > 0; --k) {
    s = s * 1103515245u + 12345u;
    std::swap(p[static_cast<size_t>(k)], p[(s >> 8) % static_cast<unsigned>(k + 1)]);
  }
  return p;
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

}  // namespace
}  // namespace tav::testing_grid
