// Incomplete LU factorisation with threshold dropping and column pivoting (ILUTP) of the CSR
// matrix, row by row:
//  - the row is expanded into w, with its columns in the current (pivoted) numbering;
//  - eliminated with earlier factor rows in ascending column order, multipliers of magnitude
//    up to iludrop dropped;
//  - the ilufill largest multipliers kept for L; U entries up to iludrop times the row's mean
//    |a| dropped, then at most ilufill - 1 of the largest kept;
//  - a column exchange taken when a kept U entry exceeds the best so far and the diagonal
//    divided by ilupivot; a zero pivot replaced by (iludrop + 1e-4) times the row's mean |a|.
// The order in which MAGNITUDE_SPLIT leaves the kept entries sets the rounding of the
// factorisation's later rows, so it is followed step by step; once all rows are made, each row is
// ordered for the sweeps (order_for_sweeps). Factor columns are stored as cells during the
// factorisation and renumbered at the end; the matrix columns stay cells, and LU_SOLVE maps its result back
// through perm, so a pivoted factorisation is still a preconditioner in cell numbering and the
// next factorisation starts from the same matrix. The factor arrays grow when a row needs room.
// A large matrix is factorised in bordered blocks (ilutp_bordered): the same row-by-row
// factorisation of the matrix with its rows and columns in an order whose blocks can be
// factorised and swept side by side.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "grid/cell_order.h"
#include "solvers/solvers.h"
#include "solvers/solvers_internal.h"

namespace tav {

namespace {

// Work data of the factorisation (solver_work), kept between calls so that no call allocates
// once the sizes are known. `pending` lists the row's L columns not yet eliminated and `ucol` its
// U columns (the diagonal first, then the others in the order they appeared, which the selection
// of kept entries depends on).
// Columns 1..n; a row's lists hold at most `reach` columns (n when not given).
void size_for(SOLVER_WORK::Ilutp& w, int n, int reach = 0) {
  const size_t m = static_cast<size_t>(n) + 2, r = static_cast<size_t>(reach > 0 ? std::min(reach, n) : n) + 2;
  if (w.wd.size() < 2 * m) w.wd.resize(2 * m);
  if (w.ucol.size() >= r) return;
  for (auto* v : {&w.uval, &w.mval}) v->resize(r);
  for (auto* v : {&w.ucol, &w.mcol, &w.pending}) v->resize(r);
}

// Room for `need` factor places, never shrinking. Growing copies what is stored, so a
// factorisation that runs out at row i of n grows at once to what the rows so far project for
// the whole matrix (at least by half again, at most the fill limits allow): one growth on the
// first call on a grid instead of several.
void reserve_factors(ILU_FACTORS& c, int need, int i = 0, int n = 0, int fill = 0) {
  if (c.luval.size() >= need) return;
  const long have = c.luval.size();
  long cap = std::max<long>(need, have + have / 2);
  if (i > 0) {
    const long per_row = (static_cast<long>(need) - n - 1) / i + 1;
    const long bound = static_cast<long>(n) + 1 + static_cast<long>(n) * (2 * fill - 1);
    cap = std::max(cap, std::min(bound, static_cast<long>(need) + per_row * (n - i) * 11 / 10));
  }
  cap = std::min<long>(cap, std::numeric_limits<int>::max());
  c.luval.resize_keep(static_cast<int>(cap));
  c.luidx.resize_keep(static_cast<int>(cap));
}

// Each factor row's L entries by ascending column and its U entries by descending column, so that
// a sweep meets the row computed just before last: the other products of the row are summed
// while that row is still being computed, and LU_SOLVE can take its value from a register
// instead of waiting for it through memory. On a grid this nearly halves a sweep, which is
// bound by the latency of each row's chain of subtractions, not by memory. Rows are independent,
// so the order does not depend on the threads.
// With iperm: the entries are still cells, and each row's are first renumbered to their factor
// columns (iperm[cell]).
class SweepOrder {
 public:
  SweepOrder(ILU_FACTORS& F, const int* iperm_data)
      : li_(one_based(F.luidx.data())), lv_(one_based(F.luval.data())), up_(one_based(F.luupper.data())),
        iperm_(iperm_data) {}
  void operator()(int i) const {
    operator()(i, [](int) {});
  }
  // The same, each of the row's factor columns handed to seen(column) on the way (the pass that
  // renumbers them, where there is one).
  template <typename Seen>
  void operator()(int i, Seen seen) const {
    if (iperm_) {
      for (int p = li_[i], pend = li_[i + 1]; p < pend; ++p) {
        const int col = iperm_[li_[p] - 1];
        li_[p] = col;
        seen(col);
      }
    } else {
      for (int p = li_[i], pend = li_[i + 1]; p < pend; ++p) seen(li_[p]);
    }
    sort(li_[i], up_[i], [](int c, int d) { return c < d; });
    sort(up_[i], li_[i + 1], [](int c, int d) { return c > d; });
  }

 private:
  // Insertion sort: rows hold a few entries, mostly near their order already.
  template <typename Before>
  void sort(int a, int b, Before before) const {
    for (int p = a + 1; p < b; ++p) {
      const int c = li_[p];
      if (!before(c, li_[p - 1])) continue;  // in place already (an L part mostly is)
      const float v = lv_[p];
      int q = p;
      do {
        li_[q] = li_[q - 1];
        lv_[q] = lv_[q - 1];
        --q;
      } while (q > a && before(c, li_[q - 1]));
      li_[q] = c;
      lv_[q] = v;
    }
  }
  OneBased<int> li_;
  OneBased<float> lv_;
  OneBased<int> up_;
  const int* iperm_;
};

void order_for_sweeps(ILU_FACTORS& F, int n, bool serial, const int* iperm_data = nullptr) {
  const SweepOrder row(F, iperm_data);
  if (serial) {
    for (int i = 1; i <= n; ++i) row(i);
  } else {
    parallel_for(1, n, row, kCheapItems);
  }
}

// A CSR matrix of n rows, its columns 1..n.
struct CsrView {
  int n = 0, nnz = 0;
  const int* row;
  const int* col;
  const float* val;
};

// Places of factor rows held from row base + 1 on, by factor row (off = base + 1).
template <typename T>
struct RowView {
  T* p;
  int off;
  T& operator[](int i) const { return p[i - off]; }
};

// Factor rows i0..i1 of A (reordered: factor row i is the matrix row of cell order[i]; null
// order: row i), with columns that exchange only with columns up to `limit`. The rows are stored
// in R from place f on, row i at R's row i - base (R holds rows base+1.. in its own leading
// places), and read earlier rows of the range from R the same way; perm/iperm are the whole
// factorisation's (columns of other ranges are neither read nor written). Columns are stored as
// cells. Returns the place after the last row; pivots counts the exchanges.
// With a group (a border group of ilutp_bordered, kGroup), the rows before i0 are read from the
// group's `below` instead, and the factorisation gives up (group->crossed, the work's marks left
// set) at the first column of an earlier group (s0..i0-1), column exchange or list longer than
// its room: where it ends without giving up, the rows are the bits the border's factorisation row
// after row makes of them.
struct BorderGroup {
  const ILU_FACTORS* below;  // rows 1..s0-1, the interiors
  int s0;                    // the border's first row
  bool crossed = false;
};

template <bool kGroup>
int ilutp_range_of(const CsrView& A, const int* order, ILU_FACTORS& R, IlutpWork& work, int i0, int i1, int base,
                   int limit, int f, int* perm_data, int& pivots, BorderGroup* group) {
  const SOLVER_DATA& s = solver;
  const int n = A.n, rows = static_cast<int>(R.luupper.size());
  const int fill = s.ilufill;
  const float drop = s.iludrop, pivot = s.ilupivot;
  // The row being factorised, dense by column in wd: column j's value and its mark (set while j
  // is in the row) side by side, so that the elimination's test and update of an entry touch one
  // cache line. The mark is written as the float 0 or 1 and tested by its bits, an integer test.
  float* const wd = work.wd.data();
  const auto value = [wd](int j) -> float& { return wd[2 * static_cast<size_t>(j)]; };
  const auto in_row = [wd](int j) {
    std::uint32_t bits;
    std::memcpy(&bits, wd + 2 * static_cast<size_t>(j) + 1, sizeof bits);
    return bits != 0;
  };
  const auto set_mark = [wd](int j, float m) { wd[2 * static_cast<size_t>(j) + 1] = m; };
  // Work rows indexed from 1 (pending's 0 a bound below every column).
  float* const uval = work.uval.data();
  float* const mval = work.mval.data();
  int* const ucol = work.ucol.data();
  int* const mcol = work.mcol.data();
  int* const pending = work.pending.data();
  pending[0] = 0;
  // perm[k]: cell of factor column k; iperm[cell]: its column.
  const auto perm = one_based(perm_data);
  const auto iperm = one_based(perm_data + n);
  const auto csrrow = one_based(A.row);
  const auto csrcol = one_based(A.col);
  const auto csrval = one_based(A.val);
  // R's places: lv[q], li[q] at place q; factor row i's pivot, start and U start at R's row
  // i - base (rv[i], rs[i], luupper[i]).
  auto lv = one_based(R.luval.data());
  auto li = one_based(R.luidx.data());
  auto rv = RowView<float>{R.luval.data(), base + 1};
  auto rs = RowView<int>{R.luidx.data(), base + 1};
  const auto luupper = RowView<int>{R.luupper.data(), base + 1};
  rs[i0] = f;
  // A group's rows below its own, and the room of its lists.
  const ILU_FACTORS* const below = group ? group->below : nullptr;
  const auto blv = one_based(below ? below->luval.data() : nullptr);
  const auto bli = one_based(below ? below->luidx.data() : nullptr);
  const auto bup = one_based(below ? below->luupper.data() : nullptr);
  const int s0 = group ? group->s0 : 0;
  const int room = static_cast<int>(std::min(work.pending.size(), work.ucol.size())) - 2;
  bool outside = false;  // a group's row met what it cannot take
  // An earlier group's column: its row may not be made yet. (A later group's column in the U
  // part is computed and kept as row after row would.)
  const auto foreign = [&](int col) { return kGroup && col >= s0 && col < i0; };

  for (int i = i0; i <= i1; ++i) {
    const int ai = order ? order[i] : i;
    const int p0 = csrrow[ai], p1 = csrrow[ai + 1] - 1;
    float tnorm = 0.0f;
    for (int p = p0; p <= p1; ++p) tnorm += std::fabs(csrval[p]);
    tnorm = tnorm / static_cast<float>(p1 - p0 + 1);

    // L columns not yet eliminated, ascending, at head..tail-1; a row's matrix columns and the
    // columns that elimination adds mostly arrive in ascending order, so insertion is cheap.
    // pending[head - 1] is below any column that arrives (0 before the first elimination, then
    // the row being eliminated, whose U part adds only columns right of it), so the search stops
    // there without a test of its own.
    int head = 1, tail = 1;
    auto add_pending = [&](int col) {
      if constexpr (kGroup) {
        if (tail > room) {
          outside = true;
          return;
        }
      }
      int k = tail++;
      while (pending[k - 1] > col) {
        pending[k] = pending[k - 1];
        --k;
      }
      pending[k] = col;
    };
    // Expand the row.
    int lenu = 1;
    ucol[1] = i;
    value(i) = 0.0f;
    set_mark(i, 1.0f);
    for (int p = p0; p <= p1; ++p) {
      const int k = iperm[csrcol[p]];
      if (foreign(k)) outside = true;
      value(k) = csrval[p];
      if (k == i) continue;
      set_mark(k, 1.0f);
      if (k < i)
        add_pending(k);
      else
        ucol[++lenu] = k;
    }
    if constexpr (kGroup) {
      if (outside) {
        group->crossed = true;
        return f;
      }
    }

    // Eliminate with earlier rows, smallest column first. Every column an earlier row adds lies
    // right of that row, so taking the smallest pending column each time gives the ascending
    // order of the whole elimination.
    const bool cells_are_columns = !order && pivots == 0;
    // Subtracts fact times the U part of factor row r from the row; `cols` maps a stored cell to
    // its current column.
    auto update_from = [&](float fact, auto cols, int q0, int qend, auto vals, auto idx) {
      for (int q = q0; q < qend; ++q) {
        const float sv = fact * vals[q];
        const int j = cols(idx[q]);
        if constexpr (kGroup) {
          if (foreign(j)) {
            outside = true;
            continue;
          }
        }
        if (in_row(j)) {
          value(j) = value(j) - sv;
        } else {
          set_mark(j, 1.0f);
          value(j) = -sv;
          if (j >= i)
            ucol[++lenu] = j;
          else
            add_pending(j);
        }
      }
    };
    auto update = [&](int r, float fact, auto cols) { update_from(fact, cols, luupper[r], rs[r + 1], lv, li); };
    int len = 0;
    while (head < tail) {
      const int r = pending[head++];
      // A group reads the rows of the interiors from below.
      const bool from_below = kGroup && r < i0;
      const float fact = value(r) * (from_below ? blv[r] : rv[r]);
      set_mark(r, 0.0f);
      if (std::fabs(fact) <= drop) continue;
      if (from_below)
        update_from(fact, [iperm](int cell) { return iperm[cell]; }, bup[r], bli[r + 1], blv, bli);
      else if (cells_are_columns)
        update(r, fact, [](int cell) { return cell; });
      else
        update(r, fact, [iperm](int cell) { return iperm[cell]; });
      if constexpr (kGroup) {
        if (outside) {
          group->crossed = true;
          return f;
        }
      }
      ++len;
      mval[len] = fact;
      mcol[len] = r;
    }
    // (The U columns' marks are cleared in the U part's drop loop below, which reads them all.)

    // At most ilufill multipliers and ilufill - 1 U entries: make room first.
    if (f + 2 * fill > R.luval.size()) {
      reserve_factors(R, f + 2 * fill, i - base, rows, fill);
      lv = one_based(R.luval.data());
      li = one_based(R.luidx.data());
      rv.p = R.luval.data();
      rs.p = R.luidx.data();
    }

    // L part: the largest multipliers, stored with the cell their row's pivot column stands for.
    // All kept: no selection, as their order is set at the end (and later rows never read L).
    const int ml = std::min(len, fill);
    if (ml < len) solvers_detail::magnitude_split(mval + 1, mcol + 1, len, ml);
    for (int k = 1; k <= ml; ++k) {
      lv[f] = mval[k];
      li[f] = perm[mcol[k]];
      ++f;
    }
    luupper[i] = f;

    // U part: drop relative to the row's mean magnitude, then keep the largest.
    int cnt = 0;
    const float udrop = drop * tnorm;
    uval[1] = value(i);
    set_mark(i, 0.0f);
    for (int k = 2; k <= lenu; ++k) {
      const float v = value(ucol[k]);
      set_mark(ucol[k], 0.0f);
      if (std::fabs(v) > udrop) {
        ++cnt;
        uval[cnt + 1] = v;
        ucol[cnt + 1] = ucol[k];
      }
    }
    const int mu = std::min(cnt + 1, fill);
    if (cnt > 0) solvers_detail::magnitude_split(uval + 2, ucol + 2, cnt, mu);

    // Pivot: a kept U entry well above the diagonal takes its place.
    int imax = 1;
    float xmax = std::fabs(uval[1]);
    const float x0 = xmax;
    for (int k = 2; k <= mu; ++k) {
      const float ak = std::fabs(uval[k]);
      if (ak > xmax && ak * pivot > x0 && ucol[k] <= limit) {
        imax = k;
        xmax = ak;
      }
    }
    if constexpr (kGroup) {
      if (imax != 1) {
        group->crossed = true;
        return f;
      }
    }
    std::swap(uval[1], uval[imax]);
    const int j = ucol[imax];
    if (j != i) {
      std::swap(perm[i], perm[j]);
      iperm[perm[i]] = i;
      iperm[perm[j]] = j;
      ++pivots;
    }
    for (int k = 2; k <= mu; ++k) {
      li[f] = perm[ucol[k]];
      lv[f] = uval[k];
      ++f;
    }

    float d = uval[1];
    if (d == 0.0f) d = (drop + 0.0001f) * tnorm;
    rv[i] = 1.0f / d;
    rs[i + 1] = f;
  }
  return f;
}

int ilutp_range(const CsrView& A, const int* order, ILU_FACTORS& R, IlutpWork& work, int i0, int i1, int base,
                int limit, int f, int* perm_data, int& pivots) {
  return ilutp_range_of<false>(A, order, R, work, i0, i1, base, limit, f, perm_data, pivots, nullptr);
}

// Sizes the factor arrays of n rows: perm, luupper and the first room.
void size_factors(ILU_FACTORS& F, int n, int nnz) {
  if (F.perm.size() != 2 * n) F.perm.resize(2 * n);
  if (F.luupper.size() != n) F.luupper.resize(n);
  reserve_factors(F, n + 1 + std::max(nnz, 1));
}

// ILUTP of A into F (its factor arrays, perm, luupper and npivots), with the work arrays w; the
// set-up loop on the calling thread alone when `serial`.
void ilutp_rows(const CsrView& A, ILU_FACTORS& F, SOLVER_WORK::Ilutp& work, bool serial) {
  const int n = A.n;
  size_factors(F, n, A.nnz);
  size_for(work, n);
  F.clear_bordering();
  float* const wd = work.wd.data();
  const auto perm = one_based(F.perm.data());
  const auto iperm = one_based(F.perm.data() + n);
  const auto init = [&](int j) {
    wd[2 * static_cast<size_t>(j) + 1] = 0.0f;
    perm[j] = j;
    iperm[j] = j;
  };
  if (serial) {
    for (int j = 1; j <= n; ++j) init(j);
  } else {
    parallel_for(1, n, init, kCheapItems);
  }
  F.npivots = 0;
  ilutp_range(A, nullptr, F, work, 1, n, 0, n, n + 2, F.perm.data(), F.npivots);

  // Factor columns from cells to the final factor numbering (nothing to do without exchanges).
  order_for_sweeps(F, n, serial, F.npivots > 0 ? F.perm.data() + n : nullptr);
}

// The matrix graph of A (an entry either way couples two rows), for the blocks' slabs.
CellGraph matrix_graph(const CsrView& A) {
  const int n = A.n;
  const auto row = one_based(A.row);
  const auto col = one_based(A.col);
  CellGraph g;
  g.n = n;
  g.start.assign(static_cast<size_t>(n) + 2, 0);
  for (int r = 1; r <= n; ++r)
    for (int p = row[r]; p < row[r + 1]; ++p)
      if (col[p] != r) {
        ++g.start[static_cast<size_t>(r) + 1];
        ++g.start[static_cast<size_t>(col[p]) + 1];
      }
  for (int v = 1; v <= n; ++v) g.start[static_cast<size_t>(v) + 1] += g.start[static_cast<size_t>(v)];
  g.nbr.resize(static_cast<size_t>(g.start[static_cast<size_t>(n) + 1]));
  std::vector<int> at(g.start.begin(), g.start.end());
  for (int r = 1; r <= n; ++r)
    for (int p = row[r]; p < row[r + 1]; ++p)
      if (const int c = col[p]; c != r) {
        g.nbr[static_cast<size_t>(at[static_cast<size_t>(r)]++)] = c;
        g.nbr[static_cast<size_t>(at[static_cast<size_t>(c)]++)] = r;
      }
  // A symmetric pattern lists each pair twice: once is enough (and keeps the degrees true).
  int kept = 0;
  for (int v = 1; v <= n; ++v) {
    const auto b = g.nbr.begin() + g.start[static_cast<size_t>(v)], e = g.nbr.begin() + g.start[static_cast<size_t>(v) + 1];
    std::sort(b, e);
    const int first = kept;
    for (auto q = b; q != e; ++q)
      if (q == b || *q != *(q - 1)) g.nbr[static_cast<size_t>(kept++)] = *q;
    g.start[static_cast<size_t>(v)] = first;
  }
  g.start[static_cast<size_t>(n) + 1] = kept;
  g.nbr.resize(static_cast<size_t>(kept));
  return g;
}

// The bordered order of n rows in nb blocks. The blocks (bordered_blocks) are runs of the row
// numbers, or, where that cuts the grid along its length (a long grid numbered along it, a mesh in
// scattered order) and the matrix graph's slabs couple clearly fewer rows (solver.ilublockslabs),
// slabs of the graph: consecutive runs of its Cuthill-McKee order, each touching only the blocks
// before and after it, cut across the grid's shortest extent whatever the numbering. Of two
// coupled rows (an entry either way) in different blocks, the one in the earlier block is a
// border row. Factor rows: each block's other rows (its interior) in row order, block after
// block, then the border rows of each block in row order, block after block (the border's
// groups); first[k] is where block k's interior starts, first[nb] where the border starts,
// first[nb + 1] = n + 1. Interiors couple to no row of another interior, so they factorise and
// sweep side by side, and the border keeps the coupling between blocks that block-Jacobi factors
// lose. The order follows the pattern, whatever the threads.
void bordered_order(const CsrView& A, int nb, ILU_FACTORS& F, std::vector<unsigned char>& border) {
  const int n = A.n;
  CSR_STORAGE& c = csr;
  const int percent = solver.ilublockslabs;
  if (c.pattern == 0 || c.blocks_pattern != c.pattern || c.blocks_count != nb || c.blocks_percent != percent ||
      c.blocks.block.size() != static_cast<size_t>(n) + 1) {
    c.blocks = bordered_blocks(matrix_graph(A), nb, percent);
    c.blocks_pattern = c.pattern;
    c.blocks_count = nb;
    c.blocks_percent = percent;
  }
  F.block = c.blocks.block;
  const std::vector<int>& block = F.block;
  border.assign(static_cast<size_t>(n) + 1, 0);
  const auto row = one_based(A.row);
  const auto col = one_based(A.col);
  parallel_for(1, n, [&](int r) {
    const int b = block[static_cast<size_t>(r)];
    for (int p = row[r]; p < row[r + 1]; ++p) {
      const int c = col[p], bc = block[static_cast<size_t>(c)];
      if (bc > b) std::atomic_ref<unsigned char>(border[static_cast<size_t>(r)]).store(1, std::memory_order_relaxed);
      if (bc < b) std::atomic_ref<unsigned char>(border[static_cast<size_t>(c)]).store(1, std::memory_order_relaxed);
    }
  }, kCheapItems);
  // Interiors, then border groups, each block's rows in row order: a counting sort by block.
  std::vector<int> at(2 * static_cast<size_t>(nb) + 1, 0);
  for (int r = 1; r <= n; ++r)
    ++at[static_cast<size_t>(block[static_cast<size_t>(r)] + (border[static_cast<size_t>(r)] ? nb : 0)) + 1];
  at[0] = 1;
  for (size_t k = 1; k < at.size(); ++k) at[k] += at[k - 1];
  F.first.assign(at.begin(), at.begin() + nb + 1);
  F.first.push_back(n + 1);
  F.order.assign(static_cast<size_t>(n) + 1, 0);
  for (int r = 1; r <= n; ++r)
    F.order[static_cast<size_t>(at[static_cast<size_t>(block[static_cast<size_t>(r)] + (border[static_cast<size_t>(r)] ? nb : 0))]++)] = r;
}

// The matrix entries of factor rows i0..i1 (row i: the matrix row of cell order[i]).
int entries_of_rows(const CsrView& A, const std::vector<int>& order, int i0, int i1) {
  int nnz = 0;
  for (int i = i0; i <= i1; ++i) nnz += A.row[order[static_cast<size_t>(i)]] - A.row[order[static_cast<size_t>(i)] - 1];
  return nnz;
}

// Factors made in parts (ilutp_range into a part of its own: part k has the rows first[k] ..
// first[k + 1] - 1) are joined into F: each part's entries at their place, from `from` on in
// part order (start[k], nb + 1 of them).
void part_starts(const std::vector<ILU_FACTORS>& parts, const std::vector<int>& first, int nb, int from,
                 std::vector<int>& start) {
  start[0] = from;
  for (size_t k = 0; k < static_cast<size_t>(nb); ++k) {
    const int m = first[k + 1] - first[k];
    start[k + 1] = start[k] + (m > 0 ? parts[k].luidx(m + 1) - (m + 2) : 0);
  }
}
// The same, with room for them in F.
void place_parts(ILU_FACTORS& F, const std::vector<ILU_FACTORS>& parts, const std::vector<int>& first, int nb,
                 int from, std::vector<int>& start) {
  part_starts(parts, first, nb, from, start);
  reserve_factors(F, start[static_cast<size_t>(nb)] + 2 * solver.ilufill);
}
// Part P (F's m rows from i0): its pivots and row starts into F's rows, its entries from `at` on.
void join_part(ILU_FACTORS& F, const ILU_FACTORS& P, int i0, int m, int at) {
  const auto lv = one_based(F.luval.data());
  const auto li = one_based(F.luidx.data());
  const auto up = one_based(F.luupper.data());
  const int shift = at - (m + 2);
  for (int i = 1; i <= m; ++i) {
    const int r = i0 - 1 + i;
    lv[r] = P.luval(i);
    li[r] = P.luidx(i) + shift;
    up[r] = P.luupper(i) + shift;
  }
  if (m > 0) {
    const int count = P.luidx(m + 1) - (m + 2);
    std::copy_n(&P.luval(m + 2), count, &lv[at]);
    std::copy_n(&P.luidx(m + 2), count, &li[at]);
  }
}

// For the sweeps (F.groups, F.needs): where no border row of a group reads another group's row,
// the groups and the groups each block's interior reads; else none. Columns are factor columns:
// each block's interior and group are first put in the sweeps' order (order_for_sweeps, in the
// same pass: a border made in groups exchanged no columns, so the numbering is final). Block b's
// part reads and rewrites only the rows of its interior and its group (and the start of the row
// after them); finish() after every block's.
class GroupReads {
 public:
  GroupReads(ILU_FACTORS& F, int n, int nb, const std::vector<int>& gfirst)
      : F_(F), nb_(nb), s0_(gfirst[0]), gfirst_(gfirst), group_(static_cast<size_t>(n + 1 - gfirst[0])),
        needs_(2 * static_cast<size_t>(nb)), reads_(2 * static_cast<size_t>(nb)), sweep_order_(F, F.perm.data() + n) {
    F.groups.clear();
    F.needs.clear();
    F.reads.clear();
    for (int g = 0; g < nb; ++g)
      for (int c = gfirst[static_cast<size_t>(g)]; c < gfirst[static_cast<size_t>(g) + 1]; ++c)
        group_[static_cast<size_t>(c - s0_)] = g;
  }
  // Each row's columns are looked at as they are renumbered: one pass over the entries.
  void block(int b) {
    const std::vector<int>& first = F_.first;
    int lo = nb_, hi = -1;
    for (int i = first[static_cast<size_t>(b)]; i < first[static_cast<size_t>(b) + 1]; ++i)
      sweep_order_(i, [&](int col) {
        if (col >= s0_) {
          const int g = group_of(col);
          lo = std::min(lo, g);
          hi = std::max(hi, g);
        }
      });
    needs_[2 * static_cast<size_t>(b)] = lo;
    needs_[2 * static_cast<size_t>(b) + 1] = hi;
    lo = nb_;
    hi = -1;
    bool shared = false;
    for (int i = gfirst_[static_cast<size_t>(b)]; i < gfirst_[static_cast<size_t>(b) + 1]; ++i)
      sweep_order_(i, [&](int col) {
        if (col >= s0_) {
          shared |= group_of(col) != b;
        } else {
          const int r = block_of_row(col);
          lo = std::min(lo, r);
          hi = std::max(hi, r);
        }
      });
    if (shared) shared_.store(true, std::memory_order_relaxed);
    reads_[2 * static_cast<size_t>(b)] = lo;
    reads_[2 * static_cast<size_t>(b) + 1] = hi;
  }
  void finish() {
    if (shared_.load()) return;
    F_.groups = gfirst_;
    F_.needs = std::move(needs_);
    F_.reads = std::move(reads_);
  }

 private:
  int group_of(int col) const { return group_[static_cast<size_t>(col - s0_)]; }
  int block_of_row(int row) const {
    const auto b = F_.first.begin();
    return static_cast<int>(std::upper_bound(b, b + nb_ + 1, row) - b) - 1;
  }
  ILU_FACTORS& F_;
  int nb_, s0_;
  const std::vector<int>& gfirst_;
  std::vector<int> group_;  // group of border column s0 + k at k
  std::vector<int> needs_, reads_;
  std::atomic<bool> shared_{false};
  SweepOrder sweep_order_;
};

void group_reads(ILU_FACTORS& F, int n, int nb, const std::vector<int>& gfirst) {
  GroupReads reads(F, n, nb, gfirst);
  parallel_for(0, nb - 1, [&](int b) { reads.block(b); }, 1);
  reads.finish();
}

// The border rows s0..n of F (its interiors made, from place f on) in groups side by side: the
// border rows of each block, which on a grid couple only to the interiors next to them. Each
// group is factorised into factors of its own, reading the interiors from F, then joined after
// them. Where a row of any group would eliminate with an earlier group's row (reached through
// fill), or exchange columns, the attempt is given up and false returned, F's border untouched:
// the border is then factorised row after row. Where it holds, each row is computed by the same
// code from the same rows as row after row would, so the factors are those bits; f becomes the
// place after the border.
//
// In parts, so that the team may go on to it in the interiors' region: the set-up before the
// region, team() by every thread of it, end() after it. In the interiors' region a group first
// waits (wait(lo, hi)) for the threads that joined the interiors its rows reach, lo..hi
// (and the interior after hi, whose first row ends hi's last); else the region's start did.
class BorderGroups {
 public:
  BorderGroups(const CsrView& A, int nb, ILU_FACTORS& F, int s0)
      : A_(A), nb_(nb), n_(A.n), s0_(s0), F_(F), sw_(solver_work),
        gfirst_(static_cast<size_t>(nb) + 1, A.n + 1), reach_(2 * static_cast<size_t>(nb)),
        joined_(static_cast<size_t>(std::max(omp_get_max_threads(), 1))) {
    // Group g: the border rows whose cells lie in block g, consecutive in the border's row order.
    for (int i = s0, g = 0; g < nb; ++g) {
      gfirst_[static_cast<size_t>(g)] = i;
      while (i <= n_ && F.block[static_cast<size_t>(F.order[static_cast<size_t>(i)])] == g) ++i;
    }
    if (sw_.border_parts.size() < static_cast<size_t>(nb)) sw_.border_parts.resize(static_cast<size_t>(nb));
    // The interiors each group's rows reach (fill stays within an interior and the border).
    std::vector<unsigned char> border(static_cast<size_t>(n_) + 1, 0);
    for (int i = s0; i <= n_; ++i) border[static_cast<size_t>(F.order[static_cast<size_t>(i)])] = 1;
    for (int g = 0; g < nb; ++g) {
      int lo = nb, hi = -1;
      for (int i = gfirst_[static_cast<size_t>(g)]; i < gfirst_[static_cast<size_t>(g) + 1]; ++i) {
        const int cell = F.order[static_cast<size_t>(i)];
        for (int p = A.row[cell - 1]; p < A.row[cell]; ++p) {
          const int c = A.col[p - 1];
          if (border[static_cast<size_t>(c)] != 0) continue;
          const int b = F.block[static_cast<size_t>(c)];
          lo = std::min(lo, b);
          hi = std::max(hi, b);
        }
      }
      reach_[2 * static_cast<size_t>(g)] = lo;
      reach_[2 * static_cast<size_t>(g) + 1] = hi;
    }
  }
  const std::vector<int>& gfirst() const { return gfirst_; }
  bool read() const { return read_; }

  // Every thread of the region; f: where the border's entries start. With a waiting interiors'
  // region, wait(lo, hi) before a group reads interiors lo..hi.
  template <typename Wait>
  void team(int f, Wait wait) {
    const int n = n_, nb = nb_, s0 = s0_, fill = solver.ilufill;
    ILU_FACTORS& F = F_;
    const int t = omp_get_thread_num(), nt = omp_get_num_threads();
    IlutpWork& work = sw_.ilutp_team[static_cast<size_t>(t)];
    const int border_rows = n + 1 - s0;
#pragma omp for schedule(dynamic, 1)
    for (int g = 0; g < nb; ++g) {
      const int i0 = gfirst_[static_cast<size_t>(g)], m = rows_of(g), i1 = i0 + m - 1;
      if (m == 0 || crossed_.load(std::memory_order_relaxed)) continue;
      const int lo = reach_[2 * static_cast<size_t>(g)], hi = reach_[2 * static_cast<size_t>(g) + 1];
      if (lo <= hi) wait(lo, std::min(hi + 1, nb - 1));
      size_for(work, n, std::max(4 * m, border_rows));
      ILU_FACTORS& P = sw_.border_parts[static_cast<size_t>(g)];
      if (P.luupper.size() != m) P.luupper.resize(m);
      reserve_factors(P, m + 1 + m * (2 * fill) + entries_of_rows(A_, F.order, i0, i1));
      BorderGroup group{&F, s0};
      int pivots = 0;
      ilutp_range_of<true>(A_, F.order.data(), P, work, i0, i1, i0 - 1, n, m + 2, F.perm.data(), pivots, &group);
      if (group.crossed) {
        // Its marks back to 0 for the next factorisation's rows.
        for (int j = 1; j <= n; ++j) work.wd[2 * static_cast<size_t>(j) + 1] = 0.0f;
        crossed_.store(true, std::memory_order_relaxed);
      }
    }
    // Every thread works the places out for itself, as for the interiors: no thread waits for
    // one to do it. F has room for them but where its border rows kept more than the most
    // reserved for (pivoting); then it grows after the region.
    if (crossed_.load(std::memory_order_relaxed)) return;
    std::vector<int> at(static_cast<size_t>(nb) + 1);
    part_starts(sw_.border_parts, gfirst_, nb, f, at);
    const bool short_of_room = F.luval.size() < at[static_cast<size_t>(nb)] + 2 * fill;
    if (t == 0) {
      start_ = at;
      grow_ = short_of_room;
      read_ = !short_of_room;
    }
    if (short_of_room) return;
    const Range mine = static_range(0, nb - 1, t, nt);
    for (int g = mine.first; g <= mine.last; ++g)
      join_part(F, sw_.border_parts[static_cast<size_t>(g)], gfirst_[static_cast<size_t>(g)], rows_of(g),
                at[static_cast<size_t>(g)]);
    // Then the reads of the blocks whose groups the thread joined. A group's last row ends
    // where the next group's first begins: at the end of the thread's blocks it waits for the
    // thread that joins that group (the last group's end is its own to write).
    if (mine.last == nb - 1) F.luidx(n + 1) = at[static_cast<size_t>(nb)];
    joined_[static_cast<size_t>(t)].publish(1);
    for (int b = mine.first; b <= mine.last; ++b) {
      if (b == mine.last && b + 1 < nb)
        for (int o = t + 1; o < nt; ++o)
          if (!static_range(0, nb - 1, o, nt).empty()) {
            joined_[static_cast<size_t>(o)].wait_for(1);
            break;
          }
      reads_->block(b);
    }
  }
  // Before the region: the reads of the groups (their rows' order for the sweeps), which keep
  // F's arrays as they stand.
  void prepare(int f) {
    F_.luidx(s0_) = f;  // where the last interior row ends
    prepare_reads();
  }
  // The same where the region sets F.luidx(s0) itself (the interiors' region).
  void prepare_reads() { reads_.emplace(F_, n_, nb_, gfirst_); }
  // After the region: false where a group crossed (F's border untouched); else f becomes the
  // place after the border.
  bool end(int& f) {
    if (crossed_.load()) return false;
    if (grow_) {
      place_parts(F_, sw_.border_parts, gfirst_, nb_, f, start_);
      parallel_for(0, nb_ - 1, [&](int g) {
        join_part(F_, sw_.border_parts[static_cast<size_t>(g)], gfirst_[static_cast<size_t>(g)], rows_of(g),
                  start_[static_cast<size_t>(g)]);
      }, 1);
    }
    if (read_) reads_->finish();
    f = start_[static_cast<size_t>(nb_)];
    return true;
  }

 private:
  int rows_of(int g) const { return gfirst_[static_cast<size_t>(g) + 1] - gfirst_[static_cast<size_t>(g)]; }
  const CsrView& A_;
  int nb_, n_, s0_;
  ILU_FACTORS& F_;
  SOLVER_WORK& sw_;
  std::vector<int> gfirst_, reach_, start_;
  std::vector<DoneCount> joined_;
  std::optional<GroupReads> reads_;
  std::atomic<bool> crossed_{false};
  bool grow_ = false, read_ = false;
};

// For passes that read a grouped solve's result at cells and their neighbours (F.reach): the
// blocks whose threads write each run of kReachCells cells and their neighbours. A block's
// thread writes the cells of its interior's rows and of its group's rows (column exchanges stay
// within an interior, and a grouped border exchanged none). They follow the order and the groups
// alone: kept while both are those they were made for.
void block_reach(const CsrView& A, ILU_FACTORS& F, int n, int nb) {
  if (F.groups.empty()) {
    F.reach.clear();
    F.reach_pattern = 0;
    return;
  }
  if (F.order_pattern != 0 && F.reach_pattern == F.order_pattern && F.reach_groups == F.groups) return;
  constexpr int C = ILU_FACTORS::kReachCells;
  std::vector<int> writer(static_cast<size_t>(n) + 1, 0);
  const auto perm = one_based(F.perm.data());
  const auto rows = [&](int lo, int hi, int b) {
    for (int i = lo; i <= hi; ++i) writer[static_cast<size_t>(perm[i])] = b;
  };
  parallel_for(0, nb - 1, [&](int b) {
    const size_t k = static_cast<size_t>(b);
    rows(F.first[k], F.first[k + 1] - 1, b);
    rows(F.groups[k], F.groups[k + 1] - 1, b);
  }, 1);
  const int runs = (n + C - 1) / C;
  std::vector<int> reach(2 * static_cast<size_t>(runs));
  parallel_for(0, runs - 1, [&](int c) {
    int lo = nb, hi = -1;
    for (int i = c * C + 1, last = std::min(n, (c + 1) * C); i <= last; ++i) {
      lo = std::min(lo, writer[static_cast<size_t>(i)]);
      hi = std::max(hi, writer[static_cast<size_t>(i)]);
      for (int p = A.row[i - 1]; p < A.row[i]; ++p) {
        const int b = writer[static_cast<size_t>(A.col[p - 1])];
        lo = std::min(lo, b);
        hi = std::max(hi, b);
      }
    }
    reach[2 * static_cast<size_t>(c)] = lo;
    reach[2 * static_cast<size_t>(c) + 1] = hi;
  }, 1);
  F.reach = std::move(reach);
  F.reach_pattern = F.order_pattern;
  F.reach_groups = F.groups;
}

// Bordered-block ILUTP: ILUTP of the matrix in the bordered order (bordered_order), except that a
// row exchanges columns only within its own interior (a border row: within the border). The
// interiors are factorised in parallel, each into factors of its own, then joined, and the
// border rows after them (by groups side by side where they allow it, border_groups). Each row is
// computed by the same serial code whatever thread takes it, so the factors do not depend on the
// threads.
// copy: null, or the rows' copy into A's values (ilutp_copying), each block's interior and border
// rows copied by the thread that takes the block, before it factorises the interior; the border's
// are read only after the interiors' loop.
void ilutp_bordered(const CsrView& A, int nb, ILU_FACTORS& F, const solvers_detail::RowCopy* copy = nullptr) {
  const int n = A.n;
  SOLVER_WORK& sw = solver_work;
  size_factors(F, n, A.nnz);
  F.groups.clear();
  F.needs.clear();
  F.reads.clear();
  // The order follows the pattern alone: kept from the last factorisation of the same pattern.
  if (csr.pattern == 0 || F.order_pattern != csr.pattern || F.first.size() != static_cast<size_t>(nb) + 2 ||
      F.order.size() != static_cast<size_t>(n) + 1 || F.block.size() != static_cast<size_t>(n) + 1) {
    bordered_order(A, nb, F, sw.border);
    F.order_pattern = csr.pattern;
  }
  const std::vector<int>& first = F.first;
  const auto perm = one_based(F.perm.data());
  const auto iperm = one_based(F.perm.data() + n);
  // No exchanges yet: each block starts its own rows' numbering before it factorises them (an
  // interior reads no other interior's), the border's is started here, before any block reads it.
  const auto unexchanged = [&](int k0, int k1) {
    for (int k = k0; k <= k1; ++k) {
      const int cell = F.order[static_cast<size_t>(k)];
      perm[k] = cell;
      iperm[cell] = k;
    }
  };
  const size_t nt = static_cast<size_t>(std::max(omp_get_max_threads(), 1));
  if (sw.ilutp_parts.size() < static_cast<size_t>(nb)) sw.ilutp_parts.resize(static_cast<size_t>(nb));
  if (sw.ilutp_team.size() < nt) sw.ilutp_team.resize(nt);
  std::vector<int> pivots(static_cast<size_t>(nb), 0);
  // Where each interior's entries go in F, once all are made.
  std::vector<int> start(static_cast<size_t>(nb) + 1);
  const auto rows_of = [&first](int b) { return first[static_cast<size_t>(b) + 1] - first[static_cast<size_t>(b)]; };
  const int s0 = first[static_cast<size_t>(nb)];
  unexchanged(s0, n);
  const auto join = [&](int b) {
    join_part(F, sw.ilutp_parts[static_cast<size_t>(b)], first[static_cast<size_t>(b)], rows_of(b),
              start[static_cast<size_t>(b)]);
  };
  // Room for the interiors and for the most the border rows can keep (2 ilufill - 1 entries a
  // row), so that the border's groups join without growing F again.
  const auto room = [&](const std::vector<int>& at) {
    const long r = at[static_cast<size_t>(nb)] + static_cast<long>(n + 2 - s0) * 2 * std::max(solver.ilufill, 1);
    return static_cast<int>(std::min<long>(r, std::numeric_limits<int>::max()));
  };
  bool grow = false;
  // The border's groups follow in the same region where F has room for the interiors: each
  // group once the interiors it reaches are joined, waiting only for the threads that join them.
  std::optional<BorderGroups> border;
  if (s0 <= n) {
    border.emplace(A, nb, F, s0);
    border->prepare_reads();
  }
  std::vector<DoneCount> joined(nt);
#pragma omp parallel
  {
    const int t = omp_get_thread_num(), team = omp_get_num_threads();
    IlutpWork& work = sw.ilutp_team[static_cast<size_t>(t)];
#pragma omp for schedule(dynamic, 1)
    for (int b = 0; b < nb; ++b) {
      const int i0 = first[static_cast<size_t>(b)], m = rows_of(b), i1 = i0 + m - 1;
      if (copy) {
        for (int k = i0; k <= i1; ++k) (*copy)(F.order[static_cast<size_t>(k)]);
        if (border) {
          const std::vector<int>& g = border->gfirst();
          for (int k = g[static_cast<size_t>(b)]; k < g[static_cast<size_t>(b) + 1]; ++k)
            (*copy)(F.order[static_cast<size_t>(k)]);
        }
      }
      unexchanged(i0, i1);
      // An interior row reaches only its interior and the border: the lists need no more, and a
      // thread that takes no block allocates nothing.
      size_for(work, n, m + (n + 1 - s0));
      ILU_FACTORS& P = sw.ilutp_parts[static_cast<size_t>(b)];
      if (P.luupper.size() != std::max(m, 1)) P.luupper.resize(std::max(m, 1));
      reserve_factors(P, m + 1 + std::max(entries_of_rows(A, F.order, i0, i1), 1));
      if (m > 0)
        ilutp_range(A, F.order.data(), P, work, i0, i1, i0 - 1, i1, m + 2, F.perm.data(), pivots[static_cast<size_t>(b)]);
    }
    // Joined: pivots and rows in place, the off-diagonal places after the n + 1 leading ones.
    // Every thread works the places out for itself (a sum over the blocks), so that no barrier
    // waits for one thread to do it.
    std::vector<int> at(static_cast<size_t>(nb) + 1);
    part_starts(sw.ilutp_parts, first, nb, n + 2, at);
    const bool short_of_room = F.luval.size() < room(at);
    if (t == 0) {
      start = at;
      grow = short_of_room;
    }
    if (!short_of_room) {
      const Range mine = static_range(0, nb - 1, t, team);
      for (int b = mine.first; b <= mine.last; ++b)
        join_part(F, sw.ilutp_parts[static_cast<size_t>(b)], first[static_cast<size_t>(b)], rows_of(b),
                  at[static_cast<size_t>(b)]);
      if (mine.last == nb - 1) F.luidx(s0) = at[static_cast<size_t>(nb)];  // where the last interior row ends
      joined[static_cast<size_t>(t)].publish(1);
      if (border)
        border->team(at[static_cast<size_t>(nb)], [&](int lo, int hi) {
          for (int o = 0; o < team; ++o) {
            const Range r = static_range(0, nb - 1, o, team);
            if (!r.empty() && r.first <= hi && r.last >= lo) joined[static_cast<size_t>(o)].wait_for(1);
          }
        });
    }
  }
  // F grows (on the first factorisation of a grid, mostly) outside the region, where the team
  // zeroes the new room: on one thread inside it, it cost a million-cell grid 40 ms. The border
  // then takes a region of its own.
  if (grow) {
    reserve_factors(F, room(start));
    parallel_for(0, nb - 1, join, 1);
  }
  int f = start[static_cast<size_t>(nb)];
  int npivots = 0;
  for (int p : pivots) npivots += p;
  std::vector<int> gfirst;
  bool read = false, grouped = false;
  if (border) {
    if (grow) {
      border->prepare(f);
#pragma omp parallel
      border->team(f, [](int, int) {});
    }
    grouped = border->end(f);
    gfirst = border->gfirst();
    read = border->read();
  }
  if (s0 <= n && !grouped) {
    size_for(sw.ilutp, n);
    f = ilutp_range(A, F.order.data(), F, sw.ilutp, s0, n, 0, n, f, F.perm.data(), npivots);
  }
  F.luidx(n + 1) = f;  // (the border rows may have moved the arrays)
  F.npivots = npivots;
  if (!grouped)
    order_for_sweeps(F, n, false, F.perm.data() + n);
  else if (!read)  // read in the border's region unless F grew after it
    group_reads(F, n, nb, gfirst);
  block_reach(A, F, n, nb);
}

}  // namespace

int ilu_blocks(int n) {
  const SOLVER_DATA& s = solver;
  if (n < s.ilublockmin || s.ilublockrows < 1) return 1;
  return std::clamp((n + s.ilublockrows - 1) / s.ilublockrows, 1, std::max(s.ilublockmax, 1));
}

namespace {

void ilutp(int n, const solvers_detail::RowCopy* copy) {
  CSR_STORAGE& c = csr;
  const SOLVER_DATA& s = solver;
  ILU_FACTORS& F = c.lu();
  F.sweeps.current = false;
  F.lufrom = {};
  ++c.factorisations;
  const int nb = ilu_blocks(n);
  const CsrView A{n, c.csrnnz, c.csrrow.data(), c.csrcol.data(), c.csrval.data()};
  if (nb == 1) {
    if (copy)
      for (int i = 1; i <= n; ++i) (*copy)(i);
    ilutp_rows(A, F, solver_work.ilutp, false);
  } else {
    ilutp_bordered(A, nb, F, copy);
  }
  F.lufrom = {true, true, n, s.ilufill, s.iludrop, s.ilupivot};
}

}  // namespace

void ILUTP(int n, int& status) {
  ilutp(n, nullptr);
  status = 0;
}

void solvers_detail::ilutp_copying(int n, const RowCopy& copy) { ilutp(n, &copy); }

namespace solvers_detail {

void ilutp_of_values(int n, const float* val, ILU_FACTORS& F, IlutpWork& work) {
  const CSR_STORAGE& c = csr;
  ilutp_rows({n, c.csrnnz, c.csrrow.data(), c.csrcol.data(), val}, F, work, true);
}

}  // namespace solvers_detail

void ILUTP_IF_CHANGED(int n, int& status) {
  CSR_STORAGE& c = csr;
  const SOLVER_DATA& s = solver;
  const ILU_FACTORS::FactorStamp& f = c.lu().lufrom;
  if (f.valid && f.n == n && f.fill == s.ilufill && f.drop == s.iludrop && f.pivot == s.ilupivot) {
    ++c.reuses;
    status = 0;
    return;
  }
  ILUTP(n, status);
}

void ILU0(int n) {
  CSR_STORAGE& c = csr;
  ILU_FACTORS& F = c.lu();
  F.sweeps.current = false;
  F.lufrom = {};
  Array1<int>& iw = solver_work.iw;
  if (iw.size() != 2 * n) iw.resize(2 * n);
  if (F.luupper.size() != n) F.luupper.resize(n);
  F.clear_bordering();
  parallel_for(1, n, [&](int j) { iw(j) = 0; }, kCheapItems);
  reserve_factors(F, n + 1 + c.csrnnz);
  Array1<float>& lv = F.luval;
  Array1<int>& li = F.luidx;
  li(1) = n + 2;
  int f = n + 2;
  F.npivots = 0;
  for (int i = 1; i <= n; ++i) {
    const int s = f;
    for (int p = c.csrrow(i); p < c.csrrow(i + 1); ++p) {
      const int k = c.csrcol(p);
      if (k == i) {
        lv(i) = c.csrval(p);
        iw(i) = i;
        F.luupper(i) = f;
      } else {
        li(f) = k;
        lv(f) = c.csrval(p);
        iw(k) = f;
        ++f;
      }
    }
    li(i + 1) = f;
    for (int j = s; j < F.luupper(i); ++j) {
      const int r = li(j);
      const float tl = lv(j) * lv(r);
      lv(j) = tl;
      for (int q = F.luupper(r); q < li(r + 1); ++q)
        if (iw(li(q)) != 0) lv(iw(li(q))) = lv(iw(li(q))) - tl * lv(q);
    }
    iw(i) = 0;
    lv(i) = 1.0f / lv(i);
    for (int j = s; j < f; ++j) iw(li(j)) = 0;
  }
  order_for_sweeps(F, n, false);
}

}  // namespace tav
