// Helpers shared by the solver sources (not part of the module's interface): the operator
// products of the relaxed system, the factors of the five-point solvers and the magnitude split.
// The static division, the ordered sums and the 1-based view are core/parallel.h's.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

#include "core/array.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "solvers/solvers.h"

namespace tav::solvers_detail {

// max(x, floor) that also takes the floor for a value that is not a number.
inline float floored(float x, float floor) { return x > floor ? x : floor; }

// Neighbour sum g_i = sum over k of acoef(i,k) x(cell2cell(i,k)), in face order; a slot without
// a neighbour (0 on a mesh) contributes nothing. The view holds the tables' pointers and strides,
// so that a loop over cells loads them once rather than at every face.
struct NeighbourView {
  const float* a = nullptr;
  const int* nb = nullptr;
  OneBased<const int> nf{nullptr};
  size_t sa = 0, sn = 0;  // slots per row of acoef and of cell2cell
  NeighbourView() = default;
  explicit NeighbourView(const FaceArray<float>& acoef)
      : a(acoef.data()),
        nb(grid.cell2cell.data()),
        nf(one_based(std::as_const(grid.ncface))),
        sa(static_cast<size_t>(acoef.nslots())),
        sn(static_cast<size_t>(grid.cell2cell.nslots())) {}
  // Row i of acoef and of cell2cell, slot k at [k].
  OneBased<const float> coefs(int i) const { return one_based(a + static_cast<size_t>(i - 1) * sa); }
  OneBased<const int> cells(int i) const { return one_based(nb + static_cast<size_t>(i - 1) * sn); }
  // x is a 1-based view of the vector.
  template <typename View>
  float sum(int i, View x) const {
    const auto ai = coefs(i);
    const auto ni = cells(i);
    const int count = nf[i];
    float g = 0.0f;
    for (int k = 1; k <= count; ++k) {
      const int n = ni[k];
      if (n > 0) g += ai[k] * x[n];
    }
    return g;
  }
};

// The relaxed diagonal of cell i, (sum of a - sink) / relax: the same sum in the same order as
// the relaxation forms it, the same bits, for the factors wanted before that relaxation runs.
inline float coefficient_sum(const NeighbourView& nv, int i) {
  const auto ai = nv.coefs(i);
  float s = 0.0f;
  for (int k = 1; k <= nv.nf[i]; ++k) s += ai[k];
  return s;
}
inline float relaxed_diagonal(const NeighbourView& nv, int i, float sink, float ralpha) {
  return (coefficient_sum(nv, i) - sink) * ralpha;
}

// Threads of a parallel sweep over n rows: the threads in force, or 1 below 20000 rows, where
// waking the team costs more than the sweep.
inline int sweep_threads(int n) { return n >= 20000 ? omp_get_max_threads() : 1; }

// The sum of term(i) over i = 1..n as the vector kernels form it with block length K (the first
// n mod K terms on the calling thread, then blocks of kGroupsPerBlock<K> K-groups in ordered_sums'
// fixed order), with op(i) done just before term(i). op may change element i of what term reads
// and nothing else, so a kernel of element-wise updates followed by a sum of the updated elements
// gives the bits of the two apart in one pass over the vectors and one parallel region instead of
// two.
template <int K, typename Op, typename Term>
float block_sum_after(int n, Op op, Term term) {
  if (n <= 0) return 0.0f;
  const int r = n % K;
  float s0 = 0.0f;
  for (int i = 1; i <= r; ++i) {
    op(i);
    s0 += term(i);
  }
  if (r >= n) return s0;
  const int nblocks = (n - r) / K;
  return ordered_sums<1>(
      1, nblocks,
      [&](int b0, int b1, std::array<float, 1>& acc) {
        float s = 0.0f;
        for (int i = r + (b0 - 1) * K + 1, last = r + b1 * K; i <= last; ++i) {
          op(i);
          s += term(i);
        }
        acc[0] = s;
      },
      {s0}, kGroupsPerBlock<K>)[0];
}

// Row i of the operator product y = ap x - sum over k of acoef(i,k) x(cell2cell(i,k)), for x with
// zero dummy entries, as a callable (y points at element 1).
struct ProductRow {
  NeighbourView nv;
  OneBased<const float> xs{nullptr}, d{nullptr};
  OneBased<float> ys{nullptr};
  ProductRow() = default;
  ProductRow(const FaceArray<float>& acoef, const Array1<float>& ap, const Array1<float>& x, float* y)
      : nv(acoef), xs(one_based(x)), d(one_based(ap)), ys(one_based(y)) {}
  void operator()(int i) const { ys[i] = d[i] * xs[i] - nv.sum(i, xs); }
};

// One triangular solve of lu_solve_scaled (AESMAK(n, s, y), then the solve of y into x) with
// factors f by a team inside its region, cut into phases that each end at the team's barrier:
// phase(k) for k = 0 .. phases() - 1, each followed by the barrier, then after() once. Several
// systems' solves so share the barriers (phase k of each between the same two). The factors'
// schedules are built beforehand (lu_schedules, outside the region); unpermute is the work row
// of lu_work_row (2 n entries).
class TeamLuSolve {
 public:
  TeamLuSolve() = default;
  // progress: with grouped bordered factors, one count a block, so that a thread waits for the
  // forward sweeps of the blocks its border groups read instead of the whole team, and a pass
  // after the solve for the blocks that wrote what it reads (wait_for_cells); null: the team's
  // barriers. The counts are 0 before a region's first solve; solve number `epoch` (1, 2, ... in
  // the region, every solve a barrier after the last one's waits) sets them to 2 epoch - 1 after a
  // block's forward sweep and 2 epoch after its backward sweep.
  TeamLuSolve(const ILU_FACTORS& f, int n, float s, float* y, float* x, float* unpermute, int team,
              std::vector<DoneCount>* progress = nullptr, int epoch = 1);
  int phases() const { return nphases_; }
  void phase(int k, Team& tm) const;
  // Whether the team passes a barrier after phase k: where none follows the last, a thread calls
  // wait_for_cells before it reads the result.
  bool barrier_after(int k) const {
    return !waits_ || (k + 1 < nphases_ && steps_[static_cast<size_t>(k)] != Step::kForwardInteriors);
  }
  // After the last phase: waits until x is complete, and y scaled, at the cells cells.first ..
  // cells.last and their neighbours (at once where a barrier followed the last phase).
  void wait_for_cells(Range cells) const;
  void after(Team& tm) const;

 private:
  enum class Step { kZero, kForwardInteriors, kBorderInteriors, kScale, kForward, kLeadBoth, kBackward, kToCells };
  void reset_schedules() const;
  const ILU_FACTORS* f_ = nullptr;
  int n_ = 0;
  float s_ = 1.0f;
  float *y_ = nullptr, *x_ = nullptr, *unpermute_ = nullptr;
  bool scaled_ = false, sweep_scales_ = false, fteam_ = false, bteam_ = false, to_cells_ = false;
  std::vector<DoneCount>* progress_ = nullptr;
  int epoch_ = 1;
  bool waits_ = false;  // point-to-point waits between the interiors' forward sweeps and the border
  std::array<Step, 5> steps_{};
  int nphases_ = 0;
};
// AESMAK(n, s, y), then LU_SOLVE(n, y, x) with the factors in force, by the team: the phases of
// TeamLuSolve in a row, x complete for every thread on return; y and x distinct.
void lu_solve_scaled(Team& tm, int n, float s, float* y, float* x);
// The sweeps' schedules of the factors in force, built where they are not (on the first solve
// after a factorisation).
void lu_schedules(int n);

// y_i = ap_i x_i - sum over k of acoef(i,k) x(cell2cell(i,k)) for the active cells, one static
// parallel loop: the operator product of the Krylov solvers, for vectors x whose dummy entries
// are 0. y points at element 1.
void fv_product(const FaceArray<float>& acoef, const Array1<float>& ap, const Array1<float>& x, float* y);

// The factors of equation csr.equation for a Krylov solve of the relaxed system (acoef, ap), by
// the renewal rule of CSR_STORAGE: the CSR copy refilled (on the calling thread with serial) and
// factorised when the rule renews them. True when the factors are fresh, of this very matrix.
// With `diagonal`, a renewal forms the relaxed diagonal into ap in its refill pass, each row's
// just before the row is copied (a region fewer than a pass of its own); a solve that keeps its
// factors forms none (its relaxation does).
// With a twin, an equation of the same coefficients (v beside u), its diagonal is formed in the
// same pass, and whether any row's differs from the first's: where none does, the refill holds
// its matrix as well (`held`).
struct DiagonalTwin {
  const Array1<float>* sink = nullptr;
  float ralpha = 1.0f;
  Array1<float>* ap = nullptr;
  std::atomic<bool> differs{false};
};
struct DiagonalFirst {
  NeighbourView nv;
  const Array1<float>* sink = nullptr;
  float ralpha = 1.0f;
  Array1<float>* ap = nullptr;
  DiagonalTwin* twin = nullptr;
  void operator()(int i) const {
    const float s = coefficient_sum(nv, i);
    const float d = (s - (*sink)(i)) * ralpha;  // relaxed_diagonal's
    (*ap)(i) = d;
    if (twin == nullptr) return;
    const float d2 = (s - (*twin->sink)(i)) * twin->ralpha;
    (*twin->ap)(i) = d2;
    if (std::bit_cast<std::uint32_t>(d2) != std::bit_cast<std::uint32_t>(d) &&
        !twin->differs.load(std::memory_order_relaxed))
      twin->differs.store(true, std::memory_order_relaxed);
  }
};
// `held`: the CSR copy already holds this very matrix (its twin's renewal copied it): a renewal
// copies nothing, as a copy would change no value.
bool krylov_factors(const FaceArray<float>& acoef, const Array1<float>& ap, bool serial,
                    const DiagonalFirst* diagonal = nullptr, bool held = false);
// After the solve: its iterations (GMRES's Arnoldi steps, BiCGSTAB's iterations) and whether it
// reached its tolerance, which decide whether the next solve renews.
void krylov_factors_used(bool fresh, int iterations, bool converged);

// PGMRES; zero_start tells it that phi is 0 on entry, as SOLVE hands over its correction, so that
// the first residual is su itself (the same bits) without an operator product.
void pgmres(int limit, const FaceArray<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
            Array1<float>& phi, bool zero_start);

// What PGMRES's cycles made (gmres_cycles, in gmres_cycles.h).
struct GmresOutcome {
  int steps = 0;  // Arnoldi steps
  bool converged = false;
};
// Whether the next krylov_factors of equation csr.equation keeps the factors it has (it then
// reads neither the matrix nor the diagonal and opens no region).
bool krylov_factors_kept();

// ILUTP on the calling thread alone of the matrix with csr's pattern and the values val (in
// csrval's order, from element 1) into F, with the work arrays `work`: the factors ILUTP makes
// of that matrix, whatever other thread runs meanwhile (it reads only the pattern and settings).
void ilutp_of_values(int n, const float* val, ILU_FACTORS& F, IlutpWork& work);
// ILUTP of the matrix whose rows copy(cell) writes into csrval, each row copied, whatever thread
// takes it, just before the first read of it (the copies of bordered blocks are made by the
// threads that factorise them, in the factorisation's region): the factors ILUTP makes once the
// copy is whole, and csrval whole after it.
using RowCopy = std::function<void(int)>;
void ilutp_copying(int n, const RowCopy& copy);
// The values in csrval changed: no factors are of them any more.
void factors_of_old_values();
// Row i of COEF2CSR into csrval, its diagonal formed first by `diagonal` where given.
void csr_row_with_diagonal(int i, const FaceArray<float>& acoef, const Array1<float>& ap,
                           const DiagonalFirst* diagonal);
// The CSR values of (acoef, ap) into val (csrval's size), on every thread.
void csr_values_into(const FaceArray<float>& acoef, const Array1<float>& ap, Array1<float>& val);
// COEF2CSR (on the calling thread with serial), each row's diagonal formed first by `diagonal`
// where given (krylov_factors).
void coef2csr_with_diagonal(const FaceArray<float>& acoef, const Array1<float>& ap, const DiagonalFirst* diagonal,
                            bool serial);

// Factors of the five-point solvers (work data of one call, exposed for their tests):
// the DIC inverse pivots of ICCG5 (pivots floored at 1e-15; d must be zero at the dummy cells),
// and Stone's factors of SIP5 (entries at the dummy cells must be zero).
void iccg_factorise(const FaceArray<float>& acoef, const Array1<float>& ap, Array1<float>& d);
using SipFactors = SOLVER_WORK::SipFactors;
void sip_factorise(const FaceArray<float>& acoef, const Array1<float>& ap, SipFactors& f);

// MAGNITUDE_SPLIT, inline for the factorisation: an unstable partial quicksort whose exact swap
// sequence fixes the stored order of the factor entries. v and idx point at element 1.
inline void magnitude_split(float* v, int* idx, int n, int ncut) {
  if (ncut < 1 || ncut > n) return;
  const auto val = one_based(v);
  const auto id = one_based(idx);
  int first = 1, last = n;
  for (;;) {
    int mid = first;
    const float key = std::fabs(val[first]);
    for (int j = first + 1; j <= last; ++j) {
      if (std::fabs(val[j]) > key) {
        ++mid;
        std::swap(val[mid], val[j]);
        std::swap(id[mid], id[j]);
      }
    }
    std::swap(val[mid], val[first]);
    std::swap(id[mid], id[first]);
    if (mid == ncut) return;
    if (mid > ncut)
      last = mid - 1;
    else
      first = mid + 1;
  }
}

// Reusable work vector: sized on first use and whenever the size changes, never shrunk.
inline Array1<float>& sized(Array1<float>& a, int n) {
  if (a.size() != n) a.resize(n);
  return a;
}

// The triangular solves' work row for n cells: the backward sweep's rows in factor numbering,
// then, for bordered factors, the forward sweep's, which a team's backward sweep must not
// overwrite while a slower thread still reads them for the border.
inline Array1<float>& lu_work_row(Array1<float>& a, int n) { return sized(a, 2 * n); }

}  // namespace tav::solvers_detail
