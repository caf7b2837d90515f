/*
 * Orders graph cells by breadth-first search and divides them into blocks, choosing between two
 * divisions by how many cells couple their blocks. bordered_blocks measures the plain number runs
 * first, and only if they couple does it ask level_slabs for a division based on cuthill_mckee.
 * Search supplies the level counts and the tie-breaking used for that order. Cells are numbered
 * from 1 and blocks from 0, so the per-cell arrays carry an unused entry 0.
 */
#include "grid/cell_order.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace tav {

namespace {

// Scratch arrays shared by repeated searches of one graph. The graph and ranks are held by
// reference and must outlive this object.
class Search {
 public:
  Search(const CellGraph& g, const std::vector<int>& rank)
      : g_(g), rank_(rank), seen_(static_cast<size_t>(g.n) + 1, 0), queue_(static_cast<size_t>(g.n)) {}

  int degree(int v) const { return g_.start[static_cast<size_t>(v) + 1] - g_.start[static_cast<size_t>(v)]; }
  int key(int v) const { return rank_.empty() ? v : rank_[static_cast<size_t>(v)]; }
  // Of least degree, then of least rank.
  bool before(int a, int b) const {
    const int da = degree(a), db = degree(b);
    return da != db ? da < db : key(a) < key(b);
  }

  // Breadth-first levels of root's part, none of `placed`: the number of levels, and the cell of
  // the last level that `before` puts first.
  int levels(int root, const std::vector<char>& placed, int& pick) {
    // A new stamp makes the marks of earlier searches stale, so seen_ need not be cleared each
    // time.
    ++stamp_;
    int head = 0, tail = 0, depth = 0;
    queue_[static_cast<size_t>(tail++)] = root;
    seen_[static_cast<size_t>(root)] = stamp_;
    while (head < tail) {
      // Entries from head up to level_end are the current level; cells appended beyond it form the
      // next.
      const int level_end = tail;
      ++depth;
      // Restarted at each level, so the value left at the end comes from the last one. On the path
      // 1-2-3 from root 2, the levels are {2} and {1, 3}: depth 2, pick 1 by the lower number.
      pick = queue_[static_cast<size_t>(head)];
      for (int q = head; q < level_end; ++q) {
        const int v = queue_[static_cast<size_t>(q)];
        if (before(v, pick)) pick = v;
        for (int p = g_.start[static_cast<size_t>(v)]; p < g_.start[static_cast<size_t>(v) + 1]; ++p) {
          const int w = g_.nbr[static_cast<size_t>(p)];
          if (seen_[static_cast<size_t>(w)] == stamp_ || placed[static_cast<size_t>(w)]) continue;
          seen_[static_cast<size_t>(w)] = stamp_;
          queue_[static_cast<size_t>(tail++)] = w;
        }
      }
      head = level_end;
    }
    return depth;
  }

 private:
  const CellGraph& g_;
  const std::vector<int>& rank_;
  std::vector<int> seen_;
  std::vector<int> queue_;
  int stamp_ = 0;
};

}  // namespace

std::vector<int> cuthill_mckee(const CellGraph& g, const std::vector<int>& rank) {
  const int n = g.n;
  Search s(g, rank);
  std::vector<int> by_rank(static_cast<size_t>(n));
  std::iota(by_rank.begin(), by_rank.end(), 1);
  if (!rank.empty())
    std::sort(by_rank.begin(), by_rank.end(), [&](int a, int b) { return s.key(a) < s.key(b); });
  std::vector<char> placed(static_cast<size_t>(n) + 1, 0);
  std::vector<int> order(static_cast<size_t>(n) + 1, 0);
  std::vector<int> next;
  int placed_count = 0;
  for (const int root : by_rank) {
    // An earlier root's pass places its whole connected part, so an unplaced root begins a new
    // part.
    if (placed[static_cast<size_t>(root)]) continue;
    // The pseudo-peripheral cell: each search's depth exceeds the last one's, so this ends.
    int start = root, pick = root;
    int depth = s.levels(start, placed, pick);
    for (;;) {
      int further = pick;
      // On the path 2-1-3, root 1 gives depth 2 and pick 2; cell 2 gives depth 3 and pick 3; cell
      // 3 gives no more, so start stays 2.
      const int d = s.levels(pick, placed, further);
      if (d <= depth) break;
      start = pick;
      depth = d;
      pick = further;
    }
    // Placed in the order they are reached; each cell's new neighbours by degree and rank.
    int head = placed_count + 1;
    order[static_cast<size_t>(++placed_count)] = start;
    placed[static_cast<size_t>(start)] = 1;
    // order doubles as the queue: head reads cells while placed_count appends their neighbours,
    // until the part is used up.
    while (head <= placed_count) {
      const int v = order[static_cast<size_t>(head++)];
      next.clear();
      for (int p = g.start[static_cast<size_t>(v)]; p < g.start[static_cast<size_t>(v) + 1]; ++p) {
        const int w = g.nbr[static_cast<size_t>(p)];
        if (placed[static_cast<size_t>(w)]) continue;
        // Marked when collected, before sorting, so a cell cannot enter the order twice.
        placed[static_cast<size_t>(w)] = 1;
        next.push_back(w);
      }
      std::sort(next.begin(), next.end(), [&](int a, int b) { return s.before(a, b); });
      for (const int w : next) order[static_cast<size_t>(++placed_count)] = w;
    }
  }
  return order;
}

std::vector<int> level_slabs(const CellGraph& g, int nb) {
  const int n = g.n;
  std::vector<int> order = cuthill_mckee(g);
  // Run from the low numbers to the high, as the threads' contiguous shares of the cells do: the
  // order reversed where its first half holds the higher numbers.
  long first = 0, second = 0;
  for (int p = 1; p <= n; ++p) (2 * p <= n ? first : second) += order[static_cast<size_t>(p)];
  // Means are compared, not sums, because the halves differ in size for odd n: with n = 5 they
  // hold 2 and 3 positions. The n > 1 test keeps n / 2 from being a zero divisor.
  if (n > 1 && static_cast<double>(first) / (n / 2) > static_cast<double>(second) / (n - n / 2))
    std::reverse(order.begin() + 1, order.end());
  std::vector<int> slab(static_cast<size_t>(n) + 1, 0);
  for (int p = 1; p <= n; ++p)
    slab[static_cast<size_t>(order[static_cast<size_t>(p)])] =
        static_cast<int>(static_cast<long>(p - 1) * nb / n);
  return slab;
}

// Rounds differently from level_slabs: for n = 5 and nb = 2 the runs are 0, 0, 1, 1, 1, while the
// slabs by position are 0, 0, 0, 1, 1.
std::vector<int> number_runs(int n, int nb) {
  std::vector<int> run(static_cast<size_t>(n) + 1, 0);
  for (int v = 1; v <= n; ++v)
    run[static_cast<size_t>(v)] = static_cast<int>((static_cast<long>(v - 1) * nb + nb - 1) / n);
  return run;
}

int coupling_cells(const CellGraph& g, const std::vector<int>& block) {
  int count = 0;
  for (int v = 1; v <= g.n; ++v) {
    const int b = block[static_cast<size_t>(v)];
    for (int p = g.start[static_cast<size_t>(v)]; p < g.start[static_cast<size_t>(v) + 1]; ++p)
      if (block[static_cast<size_t>(g.nbr[static_cast<size_t>(p)])] > b) {
        // One neighbour in a later block is enough; stopping here counts the cell once however
        // many it has.
        ++count;
        break;
      }
  }
  return count;
}

BorderedBlocks bordered_blocks(const CellGraph& g, int nb, int percent) {
  BorderedBlocks r;
  r.block = number_runs(g.n, nb);
  r.border_runs = coupling_cells(g, r.block);
  // With one block or no coupling there is nothing to improve, so the runs are returned and
  // border_slabs stays -1.
  if (percent <= 0 || nb <= 1 || r.border_runs == 0) return r;
  std::vector<int> slab = level_slabs(g, nb);
  r.border_slabs = coupling_cells(g, slab);
  // With 40 coupling cells in the runs and percent 75, slabs with 30 are taken and slabs with 31
  // are not. The first test still demands a real reduction when percent is 100 or more.
  if (r.border_slabs < r.border_runs &&
      static_cast<long>(r.border_slabs) * 100 <= static_cast<long>(r.border_runs) * percent) {
    r.block = std::move(slab);
    r.slabs = true;
  }
  return r;
}

}  // namespace tav
