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

// Runs of the numbers in nb blocks (entries 1..n, 0-based; entry 0 unused): block k holds cells
// n k / nb + 1 .. n (k + 1) / nb.
std::vector<int> number_runs(int n, int nb);

// The cells that couple blocks (block: entries 1..n): of two neighbours in different blocks, the
// one in the earlier block, each counted once.
int coupling_cells(const CellGraph& g, const std::vector<int>& block);

// The blocks of a bordered factorisation: the runs of the numbers, unless the graph's slabs leave
// at most `percent` % of the runs' coupling cells (and fewer). Runs keep consecutive numbers
// together, which the sweeps' memory traffic likes; slabs pay only where the numbering runs along
// a long grid or scatters its cells. percent <= 0: the runs, without searching the graph.
struct BorderedBlocks {
  std::vector<int> block;  // entries 1..n, 0-based block numbers
  bool slabs = false;      // the graph's slabs were taken
  int border_runs = 0;     // coupling cells of the runs
  int border_slabs = -1;   // of the slabs; -1: not searched
};
BorderedBlocks bordered_blocks(const CellGraph& g, int nb, int percent);

}  // namespace tav
