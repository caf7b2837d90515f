// The matrix of the relaxed system in compressed-sparse-row form: the pattern and position map
// (built once per grid), the refill of its values at every Krylov solve, the triangular solves
// with the incomplete factors and the magnitude split that the factorisation uses.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "core/parallel.h"
#include "grid/grid.h"
#include "solvers/solvers.h"
#include "solvers/solvers_internal.h"

namespace tav {

void csr_pattern_changed() {
  // Numbers never repeat, not even after a reset of the storage, so that no factors' order can
  // pass for one of the new pattern.
  static long patterns = 0;
  csr.pattern = ++patterns;
}

void CSR_PATTERN() {
  const GRID_DATA& g = grid;
  CSR_STORAGE& c = csr;
  const int n = g.ncells, nf = g.nmaxfaces;
  csr_pattern_changed();
  c.copied_by = 0;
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
bool refill_rows(Range rows, const FaceArray<float>& acoef, const Array1<float>& ap, Array1<float>& into,
                 const solvers_detail::DiagonalFirst* diagonal = nullptr) {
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
    if (diagonal != nullptr) (*diagonal)(i);
    const auto ai = one_based(&acoef(i, 1));  // acoef(i, k) at ai[k]
    const int pd = diag[i], pend = row[i + 1];
    for (int p = row[i]; p < pd; ++p) put(p, 0.0f - ai[slot[p]]);
    put(pd, d[i]);
    for (int p = pd + 1; p < pend; ++p) put(p, 0.0f - ai[slot[p]]);
  }
  return diff;
}


bool refill(const FaceArray<float>& acoef, const Array1<float>& ap, Array1<float>& into,
            const solvers_detail::DiagonalFirst* diagonal = nullptr) {
  const int n = grid.ncells;
  bool changed = false;
  if (run_serially(1, n, kTeamMinItems)) {
    changed = refill_rows({1, n}, acoef, ap, into, diagonal);
  } else {
#pragma omp parallel reduction(|| : changed)
    changed = refill_rows(thread_range(1, n), acoef, ap, into, diagonal);
  }
  return changed;
}

}  // namespace

void solvers_detail::factors_of_old_values() {
  for (ILU_FACTORS& f : csr.factors) f.lufrom.valid = false;
}

void COEF2CSR(const FaceArray<float>& acoef, const Array1<float>& ap) {
  csr.copied_by = 0;
  if (refill(acoef, ap, csr.csrval)) solvers_detail::factors_of_old_values();
}

void COEF2CSR_SERIAL(const FaceArray<float>& acoef, const Array1<float>& ap) {
  csr.copied_by = 0;
  if (refill_rows({1, grid.ncells}, acoef, ap, csr.csrval)) solvers_detail::factors_of_old_values();
}

void solvers_detail::coef2csr_with_diagonal(const FaceArray<float>& acoef, const Array1<float>& ap,
                                           const DiagonalFirst* diagonal, bool serial) {
  const bool changed = serial ? refill_rows({1, grid.ncells}, acoef, ap, csr.csrval, diagonal)
                              : refill(acoef, ap, csr.csrval, diagonal);
  if (changed) factors_of_old_values();
}

void solvers_detail::csr_row_with_diagonal(int i, const FaceArray<float>& acoef, const Array1<float>& ap,
                                           const DiagonalFirst* diagonal) {
  refill_rows({i, i}, acoef, ap, csr.csrval, diagonal);
}

void solvers_detail::csr_values_into(const FaceArray<float>& acoef, const Array1<float>& ap, Array1<float>& val) {
  if (val.size() != csr.csrval.size()) val.resize(csr.csrval.size());
  refill(acoef, ap, val);
}

// The sweeps' schedules for the factors in force, built on the first solve after a
// factorisation; one thread or a small system keeps the serial sweeps. The two schedules are
// built side by side: each is a pass over its half of the factors that no thread can share.
void solvers_detail::lu_schedules(int n) {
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

// The two sweeps of one triangular solve with the factors in force, by runs of rows: forward with
// L (unit diagonal), backward with U; then, when the factorisation exchanged columns or reordered
// the rows, the result is in factor numbering and goes back to cells: x(perm(k)) = z(k). kScale:
// the forward sweep first scales each input y by s in place, as AESMAK would. Reordered factors
// read row i's input at cell order[i].
template <bool kScale, typename Y>
class LuSweeps {
 public:
  // unpermute: the work row of n entries that takes the result in factor numbering.
  // forward_rows: where reordered factors keep the forward sweep's rows apart from the backward
  // sweep's (a team that sweeps the border without a barrier), or null to sweep in place.
  LuSweeps(const ILU_FACTORS& c, float s, Y* y, float* x, float* unpermute, float* forward_rows = nullptr)
      : c_(c),
        lv_(one_based(c_.luval.data())),
        li_(one_based(c_.luidx.data())),
        up_(one_based(c_.luupper.data())),
        ys_(one_based(y)),
        xs_(one_based(x)),
        order_(c_.order.empty() ? nullptr : c_.order.data()),
        s_(s),
        reordered_(!c_.order.empty()),
        to_cells_(c_.npivots > 0 || reordered_),
        // After a pivoted or reordered factorisation the backward sweep leaves its result in
        // factor numbering in z, from which one pass puts it back into cell numbering in x.
        // Reordered factors leave the forward result in z too: rows read their input out of
        // order, so x (which may be the input) cannot take it.
        zs_(to_cells_ ? one_based(unpermute) : xs_),
        fs_(reordered_ ? (forward_rows != nullptr ? one_based(forward_rows) : zs_) : xs_),
        perm_(one_based(c_.perm.data())) {}

  bool reordered() const { return reordered_; }
  bool to_cells() const { return to_cells_; }

  // A run's first row reads its neighbour from memory (done by the time the run starts, if read).
  void forward(int lo, int hi) const {
    float prev = fs_[lo] = row(fs_, input(lo), li_[lo], up_[lo], 0, 0.0f);
    for (int i = lo + 1; i <= hi; ++i) prev = fs_[i] = row(fs_, input(i), li_[i], up_[i], i - 1, prev);
  }
  void backward(int lo, int hi) const {
    float prev = zs_[hi] = row(zs_, fs_[hi], up_[hi], li_[hi + 1], 0, 0.0f) * lv_[hi];
    for (int i = hi - 1; i >= lo; --i) prev = zs_[i] = row(zs_, fs_[i], up_[i], li_[i + 1], i + 1, prev) * lv_[i];
  }
  // Reordered factors: the forward result is all in z, so the backward sweep puts each row into
  // x as it goes.
  void backward_to_cells(int lo, int hi) const { backward_to_cells(lo, hi, zs_); }
  void to_cells(int k) const { xs_[perm_[k]] = zs_[k]; }

  // Bordered factors by a team without a barrier between the border and the interiors' backward
  // sweep: every thread sweeps the border rows s0..n itself, both ways, into its own copy
  // `border` (the same operations on the same values as one thread's sweep, so the same bits),
  // and its interiors' backward rows read the border from that copy. The border's inputs must be
  // scaled already (the forward sweep here only reads them); with `write` the border goes to x.
  void border_into(int s0, int n, float* border, bool write) const {
    border_rows_into(s0, n, s0, border, write ? s0 : n + 1, n);
  }
  // The same for the border rows lo..hi alone (rows of groups that read no row outside them, so
  // the same bits), those of wlo..whi to x.
  void border_rows_into(int lo, int hi, int s0, float* border, int wlo, int whi) const {
    const Split done{fs_, border, s0};
    float prev = 0.0f;
    for (int i = lo; i <= hi; ++i)
      prev = border[i - s0] = row(done, input(i), li_[i], up_[i], i == lo ? 0 : i - 1, prev);
    const Split z{zs_, border, s0};
    for (int i = hi; i >= lo; --i)
      prev = border[i - s0] = row(z, border[i - s0], up_[i], li_[i + 1], i == hi ? 0 : i + 1, prev) * lv_[i];
    for (int i = wlo; i <= whi; ++i) xs_[perm_[i]] = border[i - s0];
  }
  void backward_to_cells(int lo, int hi, int s0, const float* border) const {
    backward_to_cells(lo, hi, Split{zs_, border, s0});
  }
  // Row i's input scaled in place, as the scaling forward sweep does when it reaches the row.
  void scale_input(int i) const {
    const int a = order_ ? order_[i] : i;
    ys_[a] = s_ * ys_[a];
  }

 private:
  // Rows below s0 from the shared sweep, from s0 on from a thread's own copy of the border.
  struct Split {
    OneBased<float> shared;
    const float* own;
    int s0;
    float operator[](int j) const { return j < s0 ? shared[j] : own[j - s0]; }
  };

  // The backward sweep of rows lo..hi reading the rows after them from `done`, each row into x
  // as soon as it is made.
  template <typename Done>
  void backward_to_cells(int lo, int hi, Done done) const {
    float prev = zs_[hi] = row(done, fs_[hi], up_[hi], li_[hi + 1], 0, 0.0f) * lv_[hi];
    xs_[perm_[hi]] = prev;
    for (int i = hi - 1; i >= lo; --i) {
      prev = zs_[i] = row(done, fs_[i], up_[i], li_[i + 1], i + 1, prev) * lv_[i];
      xs_[perm_[i]] = prev;
    }
  }

  // Row i's products from p to pend in the stored order; when the last entry is the row `near`
  // computed just before (the factors keep it last, order_for_sweeps), its value comes from
  // `carry` instead of memory: the same value, so the same bits, without the wait of reading
  // back what was just stored. The products read the rows already computed from `done`.
  template <typename Done>
  float row(Done done, float xi, int p, int pend, int near, float carry) const {
    if (p < pend && li_[pend - 1] == near) return products(done, xi, p, pend - 1) - lv_[pend - 1] * carry;
    return products(done, xi, p, pend);
  }
  // xi minus the products p..pend-1, one after the other. Two a turn: a row holds a few entries,
  // for which a vector loop's set-up and remainder cost more than they save.
  template <typename Done>
  float products(Done done, float xi, int p, int pend) const {
    for (; p + 1 < pend; p += 2) {
      xi -= lv_[p] * done[li_[p]];
      xi -= lv_[p + 1] * done[li_[p + 1]];
    }
    if (p < pend) xi -= lv_[p] * done[li_[p]];
    return xi;
  }
  float input(int i) const {
    const int a = order_ ? order_[i] : i;
    if constexpr (kScale) {
      const float v = s_ * ys_[a];
      ys_[a] = v;
      return v;
    } else {
      return ys_[a];
    }
  }

  const ILU_FACTORS& c_;
  OneBased<const float> lv_;
  OneBased<const int> li_, up_;
  OneBased<Y> ys_;
  OneBased<float> xs_;
  const int* order_;
  float s_;
  bool reordered_, to_cells_;
  OneBased<float> zs_, fs_;
  OneBased<const int> perm_;
};

template <bool kScale, typename Y>
void lu_solve(int n, float s, Y* y, float* x) {
  const ILU_FACTORS& c = csr.lu();
  solvers_detail::lu_schedules(n);
  const LuSweeps<kScale, Y> w(c, s, y, x, solvers_detail::lu_work_row(solver_work.unpermute, n).data());
  const auto forward = [&](int lo, int hi) { w.forward(lo, hi); };
  if (w.reordered()) {
    bordered_sweep(c, n, true, forward);
    bordered_sweep(c, n, false, [&](int lo, int hi) { w.backward_to_cells(lo, hi); });
    return;
  }
  c.sweeps.forward.run_rows(forward);
  c.sweeps.backward.run_rows([&](int lo, int hi) { w.backward(lo, hi); });
  if (w.to_cells()) parallel_for(1, n, [&](int k) { w.to_cells(k); }, kCheapItems);
}

}  // namespace

void LU_SOLVE(int n, const float* y, float* x) { lu_solve<false>(n, 1.0f, y, x); }

namespace solvers_detail {

// The solve's phases: the interiors of bordered factors divided among the team and their border on
// the lead thread; each scheduled sweep by the team where its schedule is for the team's size,
// else on the lead thread (a lead thread that sweeps both ways does so in one phase); a zero scale
// first makes every input 0, as AESMAK does, NaNs included.
TeamLuSolve::TeamLuSolve(const ILU_FACTORS& f, int n, float s, float* y, float* x, float* unpermute, int team,
                         std::vector<DoneCount>* progress, int epoch)
    : f_(&f), n_(n), s_(s), y_(y), x_(x), unpermute_(unpermute), epoch_(epoch) {
  const auto add = [&](Step t) { steps_[static_cast<size_t>(nphases_++)] = t; };
  scaled_ = s != 0.0f;
  if (!scaled_) add(Step::kZero);
  if (!f.order.empty()) {
    add(Step::kForwardInteriors);
    add(Step::kBorderInteriors);
    // Grouped, a thread's border sweep reads the forward sweeps of a few blocks only.
    const size_t nb = f.first.size() - 2;
    waits_ = progress != nullptr && team > 1 && !f.groups.empty() && f.reads.size() == 2 * nb &&
             progress->size() == nb && f.reach.size() == 2 * static_cast<size_t>((n + ILU_FACTORS::kReachCells - 1) /
                                                                                    ILU_FACTORS::kReachCells);
    if (waits_) progress_ = progress;
    return;
  }
  const auto on_team = [&](const SweepSchedule& q) { return q.usable() && q.threads() == team; };
  fteam_ = on_team(f.sweeps.forward);
  bteam_ = on_team(f.sweeps.backward);
  if (fteam_) {
    sweep_scales_ = scaled_;
    add(Step::kForward);
  } else if (scaled_ && team > 1) {
    // The team scales its own parts first, so that the lead's sweep only reads what the team has
    // just written (scaling in the sweep would fetch each line from another core and claim it back
    // for the write).
    add(Step::kScale);
    sweep_scales_ = false;
    add(Step::kForward);
  } else {
    sweep_scales_ = scaled_;
    add(Step::kForward);
  }
  // A lead thread that sweeps both ways needs no barrier between them.
  if (!fteam_ && !bteam_) {
    steps_[static_cast<size_t>(nphases_ - 1)] = Step::kLeadBoth;
  } else {
    add(Step::kBackward);
  }
  to_cells_ = f.npivots > 0;
  if (to_cells_) add(Step::kToCells);
}

void TeamLuSolve::phase(int k, Team& tm) const {
  const ILU_FACTORS& c = *f_;
  const int n = n_;
  float* const forward_rows = c.order.empty() ? nullptr : unpermute_ + n;
  const LuSweeps<true, float> scaling(c, s_, y_, x_, unpermute_, forward_rows);
  const LuSweeps<false, float> plain(c, 1.0f, y_, x_, unpermute_, forward_rows);
  const auto forward = [&](int lo, int hi) {
    if (scaled_ && sweep_scales_)
      scaling.forward(lo, hi);
    else
      plain.forward(lo, hi);
  };
  const int nb = static_cast<int>(c.first.size()) - 2;
  const auto interiors = [&](auto rows) {
    tm.for_each(0, nb - 1, [&](int b) {
      const int lo = c.first[static_cast<size_t>(b)], hi = c.first[static_cast<size_t>(b) + 1] - 1;
      if (lo <= hi) rows(lo, hi);
    });
  };
  const auto ys = one_based(y_);
  switch (steps_[static_cast<size_t>(k)]) {
    case Step::kZero:
      tm.for_each(1, n, [&](int i) { ys[i] = 0.0f; });
      break;
    case Step::kForwardInteriors: {
      const auto sweep = [&](int lo, int hi) {
        if (scaled_)
          scaling.forward(lo, hi);
        else
          plain.forward(lo, hi);
      };
      if (!waits_) {
        interiors(sweep);
        // Every thread reads the border's inputs next: the lead scales them here, once.
        const int s0 = c.first[static_cast<size_t>(nb)];
        if (scaled_ && tm.lead())
          for (int i = s0; i <= n; ++i) scaling.scale_input(i);
        break;
      }
      // Each block's forward sweep, then the inputs of its border group scaled (every group is
      // some block's, and read only after the count), then its count.
      tm.for_each(0, nb - 1, [&](int b) {
        const int lo = c.first[static_cast<size_t>(b)], hi = c.first[static_cast<size_t>(b) + 1] - 1;
        if (lo <= hi) sweep(lo, hi);
        if (scaled_)
          for (int i = c.groups[static_cast<size_t>(b)]; i < c.groups[static_cast<size_t>(b) + 1]; ++i)
            scaling.scale_input(i);
        (*progress_)[static_cast<size_t>(b)].publish(2 * epoch_ - 1);
      });
      break;
    }
    case Step::kBorderInteriors: {
      const int s0 = c.first[static_cast<size_t>(nb)];
      if (tm.size() == 1) {
        // Alone, the thread's copy of the border can be the shared rows themselves: the plain
        // sweeps (the same operations on the same values), whose reads need not ask which of
        // two arrays holds a row.
        if (s0 <= n) {
          plain.forward(s0, n);
          plain.backward_to_cells(s0, n);
        }
        interiors([&](int lo, int hi) { plain.backward_to_cells(lo, hi); });
        break;
      }
      // The border on every thread into its own copy (kept between solves), the lead's into x.
      thread_local std::vector<float> border;
      if (s0 <= n) {
        if (border.size() < static_cast<size_t>(n - s0 + 1)) border.resize(static_cast<size_t>(n - s0 + 1));
        if (c.groups.empty()) {
          plain.border_into(s0, n, border.data(), tm.lead());
        } else {
          // Grouped: each thread sweeps the groups its blocks read and those of its blocks, and
          // puts the latter into x (every group is some block's).
          const Range r = tm.part(0, nb - 1);
          if (r.first <= r.last) {
            int glo = r.first, ghi = r.last;
            for (int b = r.first; b <= r.last; ++b) {
              glo = std::min(glo, c.needs[2 * static_cast<size_t>(b)]);
              ghi = std::max(ghi, c.needs[2 * static_cast<size_t>(b) + 1]);
            }
            const auto row_of = [&c](int g) { return c.groups[static_cast<size_t>(g)]; };
            if (waits_) {
              // The blocks of those groups (their inputs) and the blocks whose interiors they read.
              int wlo = glo, whi = ghi;
              for (int g = glo; g <= ghi; ++g) {
                const int rlo = c.reads[2 * static_cast<size_t>(g)], rhi = c.reads[2 * static_cast<size_t>(g) + 1];
                if (rlo > rhi) continue;
                wlo = std::min(wlo, rlo);
                whi = std::max(whi, rhi);
              }
              for (int b = wlo; b <= whi; ++b)
                if (b < r.first || b > r.last) (*progress_)[static_cast<size_t>(b)].wait_for(2 * epoch_ - 1);
            }
            plain.border_rows_into(row_of(glo), row_of(ghi + 1) - 1, s0, border.data(), row_of(r.first),
                                   row_of(r.last + 1) - 1);
          }
        }
      }
      if (!waits_) {
        interiors([&](int lo, int hi) { plain.backward_to_cells(lo, hi, s0, border.data()); });
        break;
      }
      // A block's cells are done once its interior is: its group went to x before.
      tm.for_each(0, nb - 1, [&](int b) {
        const int lo = c.first[static_cast<size_t>(b)], hi = c.first[static_cast<size_t>(b) + 1] - 1;
        if (lo <= hi) plain.backward_to_cells(lo, hi, s0, border.data());
        (*progress_)[static_cast<size_t>(b)].publish(2 * epoch_);
      });
      break;
    }
    case Step::kScale:
      tm.for_each(1, n, [&](int i) { ys[i] = s_ * ys[i]; });
      break;
    case Step::kForward:
      if (fteam_)
        c.sweeps.forward.run_part(tm.thread(), forward);
      else if (tm.lead() && n >= 1)
        forward(1, n);
      break;
    case Step::kLeadBoth:
      if (tm.lead() && n >= 1) {
        forward(1, n);
        plain.backward(1, n);
      }
      break;
    case Step::kBackward:
      if (tm.lead() && fteam_) c.sweeps.forward.reset();
      if (bteam_)
        c.sweeps.backward.run_part(tm.thread(), [&](int lo, int hi) { plain.backward(lo, hi); });
      else if (tm.lead() && n >= 1)
        plain.backward(1, n);
      break;
    case Step::kToCells:
      if (tm.lead()) reset_schedules();
      tm.for_each(1, n, [&](int i) { plain.to_cells(i); });
      break;
  }
}

void TeamLuSolve::wait_for_cells(Range cells) const {
  if (!waits_ || cells.empty()) return;
  constexpr int C = ILU_FACTORS::kReachCells;
  const std::vector<int>& reach = f_->reach;
  int lo = std::numeric_limits<int>::max(), hi = -1;
  for (int c = (cells.first - 1) / C, last = (cells.last - 1) / C; c <= last; ++c) {
    lo = std::min(lo, reach[2 * static_cast<size_t>(c)]);
    hi = std::max(hi, reach[2 * static_cast<size_t>(c) + 1]);
  }
  for (int b = lo; b <= hi; ++b) (*progress_)[static_cast<size_t>(b)].wait_for(2 * epoch_);
}

void TeamLuSolve::after(Team& tm) const {
  if (tm.lead() && !to_cells_) reset_schedules();
}

// The schedules' counts back at zero once the sweeps that used them are done.
void TeamLuSolve::reset_schedules() const {
  if (!f_->order.empty()) return;
  if (fteam_) f_->sweeps.forward.reset();
  if (bteam_) f_->sweeps.backward.reset();
}

void lu_solve_scaled(Team& tm, int n, float s, float* y, float* x) {
#ifdef TAV_CHECK_BOUNDS
  if (solver_work.unpermute.size() != 2 * n)
    array_bounds_fail("lu_solve_scaled", solver_work.unpermute.size(), 2 * n, 2 * n);
#endif
  const TeamLuSolve lu(csr.lu(), n, s, y, x, solver_work.unpermute.data(), tm.size());
  for (int k = 0; k < lu.phases(); ++k) {
    lu.phase(k, tm);
    tm.barrier();
  }
  lu.after(tm);
}

}  // namespace solvers_detail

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
