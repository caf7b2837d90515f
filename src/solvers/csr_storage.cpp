// The matrix of the relaxed system in compressed-sparse-row form: the pattern and position map
// (built once per grid), the refill of its values at every Krylov solve, the triangular solves
// with the incomplete factors and the magnitude split that the factorisation uses.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/parallel.h"
#include "grid/grid.h"
#include "solvers/solvers.h"
#include "solvers/solvers_internal.h"

namespace tav {

void CSR_PATTERN() {
  const GRID_DATA& g = grid;
  CSR_STORAGE& c = csr;
  const int n = g.ncells, nf = g.nmaxfaces;
  c.csrrow.resize(n + 1);
  c.csrcol.resize(n * (nf + 1));
  c.csrval.resize(n * (nf + 1));
  c.csrslot.resize(n * (nf + 1));
  c.csrdiag.resize(n);
  c.nlower.resize(n);
  c.nupper.resize(n);
  c.klower.resize(n, nf);
  c.kupper.resize(n, nf);
  c.csrpos.resize(1, n, 0, nf);
  drop_factors_ahead();  // its thread reads the pattern
  // A new pattern: no factors stand for its matrices.
  for (ILU_FACTORS& f : c.factors) f.lufrom = {};

  // Neighbours of each side of the diagonal, in ascending cell order (a row's neighbours are
  // distinct, so the order is strict).
  std::vector<std::pair<int, int>> lower, upper;  // (neighbour, slot)
  int p = 0;
  c.csrrow(1) = 1;
  for (int i = 1; i <= n; ++i) {
    lower.clear();
    upper.clear();
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb >= 1 && nb < i) lower.emplace_back(nb, k);
      if (nb > i && nb <= n) upper.emplace_back(nb, k);
    }
    std::sort(lower.begin(), lower.end());
    std::sort(upper.begin(), upper.end());
    c.nlower(i) = static_cast<int>(lower.size());
    c.nupper(i) = static_cast<int>(upper.size());
    for (int j = 1; j <= c.nlower(i); ++j) {
      c.csrcol(++p) = lower[static_cast<size_t>(j - 1)].first;
      c.klower(i, j) = lower[static_cast<size_t>(j - 1)].second;
    }
    c.csrcol(++p) = i;
    for (int j = 1; j <= c.nupper(i); ++j) {
      c.csrcol(++p) = upper[static_cast<size_t>(j - 1)].first;
      c.kupper(i, j) = upper[static_cast<size_t>(j - 1)].second;
    }
    c.csrrow(i + 1) = p + 1;
  }
  c.csrnnz = p;
  CSR_DIAGPOS();
  CSR_POSMAP();
}

void CSR_DIAGPOS() {
  CSR_STORAGE& c = csr;
  const int n = grid.ncells;
  for (int i = 1; i <= n; ++i) {
    c.csrdiag(i) = -1;
    for (int p = c.csrrow(i); p < c.csrrow(i + 1); ++p)
      if (c.csrcol(p) == i) c.csrdiag(i) = p;
  }
}

void CSR_POSMAP() {
  CSR_STORAGE& c = csr;
  const int n = grid.ncells;
  for (int i = 1; i <= n; ++i) {
    const int q = c.csrrow(i) - 1;
    for (int j = 1; j <= c.nlower(i); ++j) c.csrpos(i, c.klower(i, j)) = q + j;
    c.csrpos(i, 0) = q + c.nlower(i) + 1;
    for (int j = 1; j <= c.nupper(i); ++j) c.csrpos(i, c.kupper(i, j)) = q + c.nlower(i) + 1 + j;
    for (int j = 1; j <= c.nlower(i); ++j) c.csrslot(q + j) = c.klower(i, j);
    c.csrslot(q + c.nlower(i) + 1) = 0;
    for (int j = 1; j <= c.nupper(i); ++j) c.csrslot(q + c.nlower(i) + 1 + j) = c.kupper(i, j);
  }
}

namespace {

bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// Rows of the refill into `into` (csrval or a copy), in storage order: the lower entries, the
// diagonal, the upper entries, each off-diagonal read from its face slot. True when a value
// changed.
bool refill_rows(Range rows, const FaceArray<float>& acoef, const Array1<float>& ap, Array1<float>& into) {
  const CSR_STORAGE& c = csr;
  const auto row = one_based(c.csrrow);
  const auto diag = one_based(c.csrdiag);
  const auto slot = one_based(c.csrslot);
  const auto d = one_based(ap);
  const auto val = one_based(into);
  bool diff = false;
  auto put = [&](int p, float x) {
    diff |= !same_bits(val[p], x);
    val[p] = x;
  };
  for (int i = rows.first; i <= rows.last; ++i) {
    const auto ai = one_based(&acoef(i, 1));  // acoef(i, k) at ai[k]
    const int pd = diag[i], pend = row[i + 1];
    for (int p = row[i]; p < pd; ++p) put(p, 0.0f - ai[slot[p]]);
    put(pd, d[i]);
    for (int p = pd + 1; p < pend; ++p) put(p, 0.0f - ai[slot[p]]);
  }
  return diff;
}

// The values in csrval changed: no factors are of them any more.
void factors_of_old_values() {
  for (ILU_FACTORS& f : csr.factors) f.lufrom.valid = false;
}

bool refill(const FaceArray<float>& acoef, const Array1<float>& ap, Array1<float>& into) {
  const int n = grid.ncells;
  bool changed = false;
  if (run_serially(1, n, kTeamMinItems)) {
    changed = refill_rows({1, n}, acoef, ap, into);
  } else {
#pragma omp parallel reduction(|| : changed)
    changed = refill_rows(thread_range(1, n), acoef, ap, into);
  }
  return changed;
}

}  // namespace

void COEF2CSR(const FaceArray<float>& acoef, const Array1<float>& ap) {
  if (refill(acoef, ap, csr.csrval)) factors_of_old_values();
}

void COEF2CSR_SERIAL(const FaceArray<float>& acoef, const Array1<float>& ap) {
  if (refill_rows({1, grid.ncells}, acoef, ap, csr.csrval)) factors_of_old_values();
}

void solvers_detail::csr_values_into(const FaceArray<float>& acoef, const Array1<float>& ap, Array1<float>& val) {
  if (val.size() != csr.csrval.size()) val.resize(csr.csrval.size());
  refill(acoef, ap, val);
}

// The sweeps' schedules for the factors in force, built on the first solve after a
// factorisation; one thread or a small system keeps the serial sweeps. The two schedules are
// built side by side: each is a pass over its half of the factors that no thread can share.
void lu_schedules(int n) {
  ILU_FACTORS& c = csr.lu();
  ILU_FACTORS::Sweeps& s = c.sweeps;
  const SOLVER_DATA& sd = solver;
  // Bordered factors sweep by their blocks.
  if (!c.order.empty()) return;
  const int nt = solvers_detail::sweep_threads(n);
  if (s.current && s.forward.rows() == n && s.forward.threads() == nt && s.rows_per_level == sd.sweeprows &&
      s.group_rows == sd.sweepgroup)
    return;
  const auto li = one_based(c.luidx.data());
  const auto up = one_based(c.luupper.data());
  // A factor that kept no entry on a sweep's side (a momentum matrix at rest, say) leaves that
  // sweep a row-by-row scaling: its rows need no order among them.
  const bool no_l = nt > 1 && first_failing(1, n, [&](int i) { return up[i] != li[i]; }) == 0;
  const bool no_u = nt > 1 && first_failing(1, n, [&](int i) { return li[i + 1] != up[i]; }) == 0;
  const auto forward = [&] {
    if (no_l) return s.forward.build_independent(n, true, nt);
    s.forward.build(n, true, nt, sd.sweeprows, [&](int i, auto add) {
      for (int p = li[i], pend = up[i]; p < pend; ++p) add(li[p]);
    }, sd.sweepgroup);
  };
  const auto backward = [&] {
    if (no_u) return s.backward.build_independent(n, false, nt);
    s.backward.build(n, false, nt, sd.sweeprows, [&](int i, auto add) {
      for (int p = up[i], pend = li[i + 1]; p < pend; ++p) add(li[p]);
    }, sd.sweepgroup);
  };
  if (nt > 1) {
    // The whole team, two of it working: a smaller team than the last one makes the OpenMP run
    // time end the threads it leaves out and start new ones at the next full region (hundreds
    // of thread starts a minute, each costing more than these passes).
#pragma omp parallel
    {
      // A team of one builds both.
      if (omp_get_thread_num() == 0) forward();
      if (omp_get_thread_num() == 1 || omp_get_num_threads() == 1) backward();
    }
  } else {
    forward();
    backward();
  }
  s.current = true;
  s.rows_per_level = sd.sweeprows;
  s.group_rows = sd.sweepgroup;
}

namespace {

// Bordered-block factors: the interiors side by side (each a run in the sweep's order), the
// border after them in a forward sweep and before them in a backward one. A row's arithmetic does
// not depend on the thread that takes its block.
template <typename Rows>
void bordered_sweep(const ILU_FACTORS& c, int n, bool forward, Rows rows) {
  const int nb = static_cast<int>(c.first.size()) - 2, s0 = c.first[static_cast<size_t>(nb)];
  if (!forward && s0 <= n) rows(s0, n);
  const int nt = solvers_detail::sweep_threads(n);
#pragma omp parallel for num_threads(nt) schedule(dynamic, 1) if (nt > 1)
  for (int b = 0; b < nb; ++b) {
    const int lo = c.first[static_cast<size_t>(b)], hi = c.first[static_cast<size_t>(b) + 1] - 1;
    if (lo <= hi) rows(lo, hi);
  }
  if (forward && s0 <= n) rows(s0, n);
}

// Whether the factors' forward sweep runs on a team.
bool forward_on_team(const ILU_FACTORS& c, int n) {
  return c.order.empty() ? c.sweeps.forward.usable() : solvers_detail::sweep_threads(n) > 1;
}

// Forward with L (unit diagonal), backward with U; then, when the factorisation exchanged
// columns or reordered the rows, the result is in factor numbering and goes back to cells:
// x(perm(k)) = z(k). Each row of a sweep reads only rows done before it, so the sweeps run by
// their schedules (bordered factors: bordered_sweep). kScale: the forward sweep first scales each
// input y by s in place, as AESMAK would. Reordered factors read row i's input at cell order[i].
template <bool kScale, typename Y>
void lu_solve(int n, float s, Y* y, float* x) {
  const ILU_FACTORS& c = csr.lu();
  lu_schedules(n);
  const auto lv = one_based(c.luval.data());
  const auto li = one_based(c.luidx.data());
  const auto up = one_based(c.luupper.data());
  const auto ys = one_based(y);
  const auto xs = one_based(x);
  const bool reordered = !c.order.empty();
  const int* const order = reordered ? c.order.data() : nullptr;
  // Row i's products from p to pend in the stored order; when the last entry is the row `near`
  // computed just before (the factors keep it last, order_for_sweeps), its value comes from
  // `carry` instead of memory: the same value, so the same bits, without the wait of reading
  // back what was just stored.
  // The products read the rows already computed from `done`.
  const auto row = [&](auto done, float xi, int p, int pend, int near, float carry) {
    if (p < pend && li[pend - 1] == near) {
      for (--pend; p < pend; ++p) xi -= lv[p] * done[li[p]];
      return xi - lv[pend] * carry;
    }
    for (; p < pend; ++p) xi -= lv[p] * done[li[p]];
    return xi;
  };
  const auto input = [&](int i) {
    const int a = order ? order[i] : i;
    if constexpr (kScale) {
      const float v = s * ys[a];
      ys[a] = v;
      return v;
    } else {
      return ys[a];
    }
  };
  // After a pivoted or reordered factorisation the backward sweep leaves its result in factor
  // numbering in z, from which one pass puts it back into cell numbering in x. Reordered factors
  // leave the forward result in z too: rows read their input out of order, so x (which may be
  // the input) cannot take it.
  const bool to_cells = c.npivots > 0 || reordered;
  const auto zs = to_cells ? one_based(solvers_detail::sized(solver_work.unpermute, n).data()) : xs;
  const auto fs = reordered ? zs : xs;
  // A run's first row reads its neighbour from memory (done by the time the run starts, if read).
  const auto forward = [&](int lo, int hi) {
    float prev = fs[lo] = row(fs, input(lo), li[lo], up[lo], 0, 0.0f);
    for (int i = lo + 1; i <= hi; ++i) prev = fs[i] = row(fs, input(i), li[i], up[i], i - 1, prev);
  };
  const auto backward = [&](int lo, int hi) {
    float prev = zs[hi] = row(zs, fs[hi], up[hi], li[hi + 1], 0, 0.0f) * lv[hi];
    for (int i = hi - 1; i >= lo; --i) prev = zs[i] = row(zs, fs[i], up[i], li[i + 1], i + 1, prev) * lv[i];
  };
  if (reordered) {
    // The forward result is all in z, so the backward sweep puts each row into x as it goes.
    const auto perm = one_based(c.perm.data());
    bordered_sweep(c, n, true, forward);
    bordered_sweep(c, n, false, [&](int lo, int hi) {
      backward(lo, hi);
      for (int i = lo; i <= hi; ++i) xs[perm[i]] = zs[i];
    });
    return;
  }
  c.sweeps.forward.run_rows(forward);
  c.sweeps.backward.run_rows(backward);
  if (to_cells) {
    const auto perm = one_based(c.perm.data());
    parallel_for(1, n, [&](int k) { xs[perm[k]] = zs[k]; }, kCheapItems);
  }
}

}  // namespace

void LU_SOLVE(int n, const float* y, float* x) { lu_solve<false>(n, 1.0f, y, x); }

void solvers_detail::lu_solve_scaled(int n, float s, float* y, float* x) {
  // A serial forward sweep beside a team: the team scales its own parts of y first, so that the
  // sweep only reads lines the team has just written. Scaling in place in the sweep made it fetch
  // each line from another core and then claim it back for the write (4-7 % of a step at 10^5
  // cells on 8 threads, up to 3 % on 4). The same products either way; a zero scale is AESMAK's,
  // NaNs in y included.
  lu_schedules(n);
  if (s == 0.0f || (omp_get_max_threads() > 1 && !forward_on_team(csr.lu(), n))) {
    AESMAK(n, s, y);
    LU_SOLVE(n, y, x);
    return;
  }
  lu_solve<true>(n, s, y, x);
}

void LU_SOLVE(int n, const Array1<float>& y, Array1<float>& x) { LU_SOLVE(n, y.data(), x.data()); }

void MAGNITUDE_SPLIT(float* v, int* idx, int n, int ncut) { solvers_detail::magnitude_split(v, idx, n, ncut); }

void CEAAMBK(int n, const float* a, const int* ja, const int* ia, const float* b, float* c) {
  const auto av = one_based(a), bv = one_based(b);
  const auto jav = one_based(ja), iav = one_based(ia);
  const auto cv = one_based(c);
  parallel_for(1, n, [&](int i) {
    float s = 0.0f;
    for (int p = iav[i]; p < iav[i + 1]; ++p) s += av[p] * bv[jav[p]];
    cv[i] = s;
  }, kCheapItems);
}

}  // namespace tav
