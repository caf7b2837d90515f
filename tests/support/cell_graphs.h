// Graphs of cells for the tests of orders and bordered blocks: lattices of squares and of
// triangles under any numbering, with land taken out, and the same graph renumbered.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <utility>
#include <vector>

#include "grid/cell_order.h"

namespace tav::support {

// The graph of cells 1..n with the given couplings (each pair once or twice, either way).
inline CellGraph graph_of(int n, const std::vector<std::pair<int, int>>& edges) {
  std::vector<std::vector<int>> nb(static_cast<size_t>(n) + 1);
  for (const auto& [a, b] : edges) {
    nb[static_cast<size_t>(a)].push_back(b);
    nb[static_cast<size_t>(b)].push_back(a);
  }
  CellGraph g;
  g.n = n;
  g.start.assign(static_cast<size_t>(n) + 2, 0);
  for (int v = 1; v <= n; ++v) {
    std::vector<int>& l = nb[static_cast<size_t>(v)];
    std::sort(l.begin(), l.end());
    l.erase(std::unique(l.begin(), l.end()), l.end());
    g.start[static_cast<size_t>(v) + 1] = g.start[static_cast<size_t>(v)] + static_cast<int>(l.size());
    g.nbr.insert(g.nbr.end(), l.begin(), l.end());
  }
  return g;
}

// A fixed pseudo-random permutation of 1..n (p[k - 1] the new number of k).
inline std::vector<int> shuffled(int n, unsigned seed = 12345u) {
  std::vector<int> p(static_cast<size_t>(n));
  std::iota(p.begin(), p.end(), 1);
  unsigned s = seed;
  for (int k = n - 1; k > 0; --k) {
    s = s * 1103515245u + 12345u;
    std::swap(p[static_cast<size_t>(k)], p[(s >> 8) % static_cast<unsigned>(k + 1)]);
  }
  return p;
}

// Squares (i, j), 1 <= i <= nx, 1 <= j <= ny, that `wet(i, j)` keeps, five-point couplings,
// numbered 1.. in the order of `rank(i, j)` (smaller first; by default I fastest).
inline CellGraph lattice_graph(int nx, int ny, const std::function<bool(int, int)>& wet = {},
                               const std::function<long(int, int)>& rank = {}) {
  std::vector<std::pair<long, std::pair<int, int>>> cells;
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i)
      if (!wet || wet(i, j)) cells.push_back({rank ? rank(i, j) : static_cast<long>(j - 1) * nx + i, {i, j}});
  std::sort(cells.begin(), cells.end());
  std::vector<int> id(static_cast<size_t>(nx + 2) * static_cast<size_t>(ny + 2), 0);
  const auto at = [nx](int i, int j) { return static_cast<size_t>(j) * static_cast<size_t>(nx + 2) + static_cast<size_t>(i); };
  for (size_t k = 0; k < cells.size(); ++k) id[at(cells[k].second.first, cells[k].second.second)] = static_cast<int>(k) + 1;
  std::vector<std::pair<int, int>> edges;
  for (const auto& c : cells) {
    const auto [i, j] = c.second;
    const int v = id[at(i, j)];
    if (const int e = id[at(i + 1, j)]; e > 0) edges.push_back({v, e});
    if (const int nn = id[at(i, j + 1)]; nn > 0) edges.push_back({v, nn});
  }
  return graph_of(static_cast<int>(cells.size()), edges);
}

// The triangles of an n x n block of squares, two a square, cut along a diagonal that alternates
// like a chequerboard (as the test meshes are), numbered square by square, I fastest.
inline CellGraph triangle_graph(int n) {
  // Triangles by the square edges they own: the lower one of square (i, j) is 2 s - 1, the upper
  // 2 s (s = (j - 1) n + i). On an even square the lower triangle owns the south and east edges;
  // on an odd one the south and west edges.
  const auto sq = [n](int i, int j) { return (j - 1) * n + i; };
  const auto south = [&](int i, int j) { return 2 * sq(i, j) - 1; };
  const auto north = [&](int i, int j) { return 2 * sq(i, j); };
  const auto east = [&](int i, int j) { return (i + j) % 2 == 0 ? south(i, j) : north(i, j); };
  const auto west = [&](int i, int j) { return (i + j) % 2 == 0 ? north(i, j) : south(i, j); };
  std::vector<std::pair<int, int>> edges;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      edges.push_back({south(i, j), north(i, j)});
      if (i < n) edges.push_back({east(i, j), west(i + 1, j)});
      if (j < n) edges.push_back({north(i, j), south(i, j + 1)});
    }
  return graph_of(2 * n * n, edges);
}

// The graph with cell v renumbered perm[v - 1].
inline CellGraph renumbered(const CellGraph& g, const std::vector<int>& perm) {
  std::vector<std::pair<int, int>> edges;
  for (int v = 1; v <= g.n; ++v)
    for (int p = g.start[static_cast<size_t>(v)]; p < g.start[static_cast<size_t>(v) + 1]; ++p)
      edges.push_back({perm[static_cast<size_t>(v - 1)], perm[static_cast<size_t>(g.nbr[static_cast<size_t>(p)] - 1)]});
  return graph_of(g.n, edges);
}

}  // namespace tav::support
