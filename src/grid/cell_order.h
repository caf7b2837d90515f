// Orders of cells (or of the rows of a matrix) taken from their graph, not from the numbering a
// file gave them.
//
// Cuthill-McKee: a breadth-first search from a pseudo-peripheral cell (George and Liu's search:
// from a cell, again from the cell of least degree in the last level, while that makes the
// levels more), each cell's unplaced neighbours placed by increasing degree. The levels follow
// the graph across its shortest extent, so a run of consecutive cells of the order is a slab of
// a few levels: its cells lie together, and the slabs of a cut into equal runs touch only the
// slabs before and after them (a chain). Ties go to the lower rank, or the lower number where no
// ranks are given: with ranks taken from the cells' positions, the order is the same whatever
// numbering the file used.
#pragma once

#include <vector>

namespace tav {

// The undirected graph of cells 1..n: the neighbours of cell v are nbr[start[v]] ..
// nbr[start[v + 1] - 1] (start has n + 2 entries, start[1] = 0; entry 0 unused). No cell lists
// itself.
struct CellGraph {
  int n = 0;
  std::vector<int> start, nbr;
};

// The cells in Cuthill-McKee order (order[1..n]; entry 0 unused), every connected part after the
// last, each begun from the pseudo-peripheral cell found from its cell of least rank. rank: n + 1
// entries (entry 0 unused), distinct, or empty to take the cell numbers.
std::vector<int> cuthill_mckee(const CellGraph& g, const std::vector<int>& rank = {});

// The slab of each cell (entries 1..n, 0-based slab numbers; entry 0 unused): the Cuthill-McKee
// order of the numbers, turned to run from the low numbers to the high (its first half holds
// the lower mean number), cut into nb runs of equal length (positions p = 1..n: slab
// (p - 1) nb / n).
std::vector<int> level_slabs(const CellGraph& g, int nb);

}  // namespace tav
