// Which factors a Krylov solve preconditions with: the renewal rule of CSR_STORAGE. Renewal
// costs a factorisation, most of it serial; factors one outer iteration or one step old
// precondition the next matrix about as well, so the rule renews only where that may no longer
// hold (a new step or a halved one) or where the solve shows it no longer holds (twice the
// iterations of the renewal's solve, or no convergence).
#include <bit>
#include <cstdint>
#include <system_error>
#include <utility>

#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "solvers/solvers.h"
#include "solvers/solvers_internal.h"

namespace tav {

namespace {

// Factors of some matrix of the grid with the settings in force.
bool fits(const ILU_FACTORS::FactorStamp& f, int n) {
  const SOLVER_DATA& s = solver;
  return f.made && f.n == n && f.fill == s.ilufill && f.drop == s.iludrop && f.pivot == s.ilupivot;
}

// Whether another equation than e indexes slot.
bool shared(int slot, int e) {
  for (int o = 0; o < kFactorEquations; ++o)
    if (o != e && csr.use[static_cast<size_t>(o)].slot == slot) return true;
  return false;
}

// A slot that no equation indexes; there is one whenever two equations share one.
int free_slot() {
  for (int s = 0; s < kFactorEquations; ++s)
    if (!shared(s, -1)) return s;
  return -1;
}

// Waits for the factorisation ahead; true when it finished with the settings in force and
// stands for the matrix now in csrval, bit for bit.
bool ahead_fits(FactorsAhead& a, int n) {
  a.finish();
  if (!a.ok || !fits(a.stamp, n) || a.val.size() != csr.csrval.size()) return false;
  const auto x = one_based(std::as_const(a.val));
  const auto y = one_based(std::as_const(csr.csrval));
  return first_failing(1, csr.csrnnz, [&](int p) {
           return std::bit_cast<std::uint32_t>(x[p]) != std::bit_cast<std::uint32_t>(y[p]);
         }) == 0;
}

// The factors made ahead for equation e into F, when they are of the matrix now in csrval.
// Called where the equation renews; any other outcome drops them.
bool take_ahead(int e, int n, ILU_FACTORS& F) {
  CSR_STORAGE& c = csr;
  FactorsAhead& a = c.ahead;
  if (a.equation != e) return false;
  a.equation = 0;
  if (!ahead_fits(a, n)) {
    ++c.ahead_missed;
    return false;
  }
  // The arrays change hands, so that the next factorisation ahead reuses F's old room.
  std::swap(F.luval, a.factors.luval);
  std::swap(F.luidx, a.factors.luidx);
  std::swap(F.luupper, a.factors.luupper);
  std::swap(F.perm, a.factors.perm);
  F.npivots = a.factors.npivots;
  F.clear_bordering();  // never bordered: none are made ahead where blocks are
  F.sweeps.current = false;
  F.lufrom = a.stamp;
  ++c.factorisations;
  ++c.ahead_taken;
  return true;
}

}  // namespace

void drop_factors_ahead() {
  FactorsAhead& a = csr.ahead;
  a.finish();
  if (a.equation != 0) ++csr.ahead_missed;
  a.equation = 0;
}

bool factors_ahead_wanted(int code) {
  const CSR_STORAGE& c = csr;
  const SOLVER_DATA& sd = solver;
  const int n = grid.ncells;
  if (code < 1 || code >= kFactorEquations || !c.use[static_cast<size_t>(code)].renew) return false;
  const int type = hydro.isolver;
  if (type != SOLVER_GMRES && type != SOLVER_BICGSTAB && type != SOLVER_HYBRID) return false;
  if (n < sd.aheadminrows || c.csrrow.size() != n + 1 || ilu_blocks(n) != 1) return false;
  if (sd.factorsahead >= 0) return sd.factorsahead == 1;
  const int threads = omp_get_max_threads();
  return threads > 1 && threads < omp_get_num_procs();
}

void factorise_ahead(int code, const FaceArray<float>& acoef, const Array1<float>& sink) {
  CSR_STORAGE& c = csr;
  FactorsAhead& a = c.ahead;
  drop_factors_ahead();
  const int n = grid.ncells;
  // The relaxed diagonal as SOLVE forms it: the same sum in the same order, the same bits.
  Array1<float>& ap = solvers_detail::sized(solver_work.ahead_ap, n);
  const float ralpha = 1.0f / hydro.relax(code);
  const solvers_detail::NeighbourView nv(acoef);
  parallel_for(1, n, [&](int i) { ap(i) = solvers_detail::relaxed_diagonal(nv, i, sink(i), ralpha); });
  solvers_detail::csr_values_into(acoef, ap, a.val);
  const SOLVER_DATA& sd = solver;
  a.stamp = {true, true, n, sd.ilufill, sd.iludrop, sd.ilupivot};
  a.ok = false;
  try {
    a.thread = std::thread([&a, n] {
      try {
        solvers_detail::ilutp_of_values(n, a.val.data(), a.factors, a.work);
        a.ok = true;
      } catch (...) {
        // Out of memory on the side: the solve factorises as usual and meets it there.
        a.ok = false;
      }
    });
  } catch (const std::system_error&) {
    return;  // no thread to be had: the solve factorises as usual
  }
  a.equation = code;
}

void renew_factors() {
  for (CSR_STORAGE::EquationFactors& u : csr.use) u.renew = true;
}

void renew_factors(int code) {
  if (code >= 0 && code < kFactorEquations) csr.use[static_cast<size_t>(code)].renew = true;
}

namespace solvers_detail {

bool krylov_factors(const FaceArray<float>& acoef, const Array1<float>& ap, bool serial, const DiagonalFirst* diagonal,
                    bool held) {
  CSR_STORAGE& c = csr;
  const int n = grid.ncells;
  // The storage, also when set-up did not prepare it for the type in force.
  if (c.csrrow.size() != n + 1) CSR_PATTERN();
  const int e = c.equation;
  CSR_STORAGE::EquationFactors& use = c.use[static_cast<size_t>(e)];
  // Factors made ahead serve only the renewal they were made for.
  const auto drop_ahead = [&] {
    if (c.ahead.equation == e) drop_factors_ahead();
  };
  if (e != 0 && !use.renew && fits(c.lu().lufrom, n)) {
    drop_ahead();
    ++c.reuses;
    return false;
  }
  use.renew = false;
  ++use.renewals;
  // Where csrval holds another equation's copy (the flow's equations take turns), this copy
  // changes it and the renewal factorises: where the factors come in bordered blocks, each row is
  // copied by the thread that factorises it, in that region (a region fewer). Should the matrices
  // be the same bits after all, so are the factors.
  if (!held && !serial && c.copied_by != e && c.ahead.equation != e && ilu_blocks(n) > 1) {
    factors_of_old_values();
    if (shared(use.slot, e)) use.slot = free_slot();
    ilutp_copying(n, [&](int i) { csr_row_with_diagonal(i, acoef, ap, diagonal); });
    c.copied_by = e;
    return true;
  }
  // Where csrval is this very matrix already there is nothing to copy and no factor goes stale.
  if (!held) {
    coef2csr_with_diagonal(acoef, ap, diagonal, serial);
    c.copied_by = e;
  }
  // Factors held of this very matrix, the equation's own or another's: renewal would give them.
  const auto of_matrix = [&](int slot) {
    const ILU_FACTORS::FactorStamp& f = c.factors[static_cast<size_t>(slot)].lufrom;
    return f.valid && fits(f, n);
  };
  if (of_matrix(use.slot)) {
    drop_ahead();
    ++c.reuses;
    return true;
  }
  for (int o = 0; o < kFactorEquations; ++o) {
    const int slot = c.use[static_cast<size_t>(o)].slot;
    if (o != e && of_matrix(slot)) {
      use.slot = slot;
      drop_ahead();
      ++c.reuses;
      return true;
    }
  }
  // New factors, in a slot of the equation's own: those made ahead when they are of this matrix.
  if (shared(use.slot, e)) use.slot = free_slot();
  if (take_ahead(e, n, c.lu())) return true;
  int status = 0;
  ILUTP(n, status);
  return true;
}

bool krylov_factors_kept() {
  CSR_STORAGE& c = csr;
  const int n = grid.ncells, e = c.equation;
  return c.csrrow.size() == n + 1 && e != 0 && !c.use[static_cast<size_t>(e)].renew && fits(c.lu().lufrom, n);
}

void krylov_factors_used(bool fresh, int iterations, bool converged) {
  CSR_STORAGE& c = csr;
  c.krylov_iterations += iterations;
  if (c.equation == 0) return;
  CSR_STORAGE::EquationFactors& use = c.use[static_cast<size_t>(c.equation)];
  // A renewal whose solve had nothing to do (a field at rest) did not try its factors: the first
  // solve that iterates gives the count instead.
  if (fresh || use.renewal_iters == 0) use.renewal_iters = iterations;
  if (!converged || (!fresh && iterations > 2 * use.renewal_iters)) use.renew = true;
}

}  // namespace solvers_detail

}  // namespace tav
