// The order of a mesh's elements in every array and loop: Cuthill-McKee over the elements'
// neighbours, ties broken by the elements' positions, so that it follows the mesh and not the
// numbering of its file. Consecutive cells then lie together (the step's loops and the solvers'
// sweeps read memory in runs, and the threads' contiguous shares and the factors' blocks are
// slabs across the mesh), and the same mesh written in any order runs the same computation.
// The file's numbers stay in idmap: reports, dumps and files name elements by them.
#include <algorithm>
#include <numeric>
#include <vector>

#include "grid/cell_order.h"
#include "grid/grid.h"

namespace tav {

namespace {

// Ranks 1..n by the element's centre (y, then x, then its number where two coincide): the mean
// of its corners in double, whose sums of a few floats do not depend on the corners' order.
std::vector<int> position_ranks(int n) {
  std::vector<double> cx(static_cast<size_t>(n) + 1, 0.0), cy(static_cast<size_t>(n) + 1, 0.0);
  for (int i = 1; i <= n; ++i) {
    double sx = 0.0, sy = 0.0;
    const int nc = grid.ncface(i);
    for (int j = 1; j <= nc; ++j) {
      sx += grid.xnode(grid.cell2node(i, j));
      sy += grid.ynode(grid.cell2node(i, j));
    }
    cx[static_cast<size_t>(i)] = sx / nc;
    cy[static_cast<size_t>(i)] = sy / nc;
  }
  std::vector<int> by_position(static_cast<size_t>(n));
  std::iota(by_position.begin(), by_position.end(), 1);
  std::sort(by_position.begin(), by_position.end(), [&](int a, int b) {
    const auto sa = static_cast<size_t>(a), sb = static_cast<size_t>(b);
    if (cy[sa] != cy[sb]) return cy[sa] < cy[sb];
    if (cx[sa] != cx[sb]) return cx[sa] < cx[sb];
    return a < b;
  });
  std::vector<int> rank(static_cast<size_t>(n) + 1, 0);
  for (int p = 0; p < n; ++p) rank[static_cast<size_t>(by_position[static_cast<size_t>(p)])] = p + 1;
  return rank;
}

template <typename T>
void permute_rows(FaceArray<T>& a, const std::vector<int>& old_of) {
  FaceArray<T> b(a.ncells(), a.nslots());
  for (int i = 1; i < static_cast<int>(old_of.size()); ++i)
    for (int k = 1; k <= a.nslots(); ++k) b(i, k) = a(old_of[static_cast<size_t>(i)], k);
  a = std::move(b);
}

}  // namespace

void MESH_CELL_ORDER() {
  const int n = grid.ncells, nd = grid.ncellsD;
  CellGraph g;
  g.n = n;
  g.start.assign(static_cast<size_t>(n) + 2, 0);
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= grid.ncface(i); ++k) {
      const int c = grid.cell2cell(i, k);
      if (c >= 1 && c <= n) g.nbr.push_back(c);
    }
    g.start[static_cast<size_t>(i) + 1] = static_cast<int>(g.nbr.size());
  }
  const std::vector<int> order = cuthill_mckee(g, position_ranks(n));
  // Old number of each new one, and new of each old; the dummy cells keep theirs.
  std::vector<int> old_of(static_cast<size_t>(nd) + 1), new_of(static_cast<size_t>(nd) + 1);
  std::iota(old_of.begin(), old_of.end(), 0);
  for (int p = 1; p <= n; ++p) old_of[static_cast<size_t>(p)] = order[static_cast<size_t>(p)];
  for (int i = 0; i <= nd; ++i) new_of[static_cast<size_t>(old_of[static_cast<size_t>(i)])] = i;

  permute_rows(grid.cell2node, old_of);
  permute_rows(grid.cell2cell, old_of);
  permute_rows(grid.llec2llec, old_of);
  for (int i = 1; i <= nd; ++i)
    for (int k = 1; k <= grid.cell2cell.nslots(); ++k) grid.cell2cell(i, k) = new_of[static_cast<size_t>(grid.cell2cell(i, k))];
  Array1<int> ncface(nd);
  for (int i = 1; i <= nd; ++i) ncface(i) = grid.ncface(old_of[static_cast<size_t>(i)]);
  grid.ncface = std::move(ncface);
  grid.idmap.resize(n);
  for (int i = 1; i <= n; ++i) grid.idmap(i) = old_of[static_cast<size_t>(i)];
  grid.filenum.resize(nd);
  for (int i = 1; i <= nd; ++i) grid.filenum(i) = old_of[static_cast<size_t>(i)];
  MESH_NODE2CELL();
}

}  // namespace tav
