// Which factors a Krylov solve preconditions with: the renewal rule of CSR_STORAGE. Renewal
// costs a factorisation, most of it serial; factors one outer iteration or one step old
// precondition the next matrix about as well, so the rule renews only where that may no longer
// hold (a new step or a halved one) or where the solve shows it no longer holds (twice the
// iterations of the renewal's solve, or no convergence).
#include "grid/grid.h"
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

}  // namespace

void renew_factors() {
  for (CSR_STORAGE::EquationFactors& u : csr.use) u.renew = true;
}

namespace solvers_detail {

bool krylov_factors(const FaceArray<float>& acoef, const Array1<float>& ap, bool serial) {
  CSR_STORAGE& c = csr;
  const int n = grid.ncells;
  // The storage, also when set-up did not prepare it for the type in force.
  if (c.csrrow.size() != n + 1) CSR_PATTERN();
  const int e = c.equation;
  CSR_STORAGE::EquationFactors& use = c.use[static_cast<size_t>(e)];
  if (e != 0 && !use.renew && fits(c.lu().lufrom, n)) {
    ++c.reuses;
    return false;
  }
  if (serial)
    COEF2CSR_SERIAL(acoef, ap);
  else
    COEF2CSR(acoef, ap);
  use.renew = false;
  ++use.renewals;
  // Factors held of this very matrix, the equation's own or another's: renewal would give them.
  const auto of_matrix = [&](int slot) {
    const ILU_FACTORS::FactorStamp& f = c.factors[static_cast<size_t>(slot)].lufrom;
    return f.valid && fits(f, n);
  };
  if (of_matrix(use.slot)) {
    ++c.reuses;
    return true;
  }
  for (int o = 0; o < kFactorEquations; ++o) {
    const int slot = c.use[static_cast<size_t>(o)].slot;
    if (o != e && of_matrix(slot)) {
      use.slot = slot;
      ++c.reuses;
      return true;
    }
  }
  // New factors, in a slot of the equation's own.
  if (shared(use.slot, e)) use.slot = free_slot();
  int status = 0;
  ILUTP(n, status);
  return true;
}

void krylov_factors_used(bool fresh, int iterations, bool converged) {
  CSR_STORAGE& c = csr;
  if (c.equation == 0) return;
  CSR_STORAGE::EquationFactors& use = c.use[static_cast<size_t>(c.equation)];
  // A renewal whose solve had nothing to do (a field at rest) did not try its factors: the first
  // solve that iterates gives the count instead.
  if (fresh || use.renewal_iters == 0) use.renewal_iters = iterations;
  if (!converged || (!fresh && iterations > 2 * use.renewal_iters)) use.renew = true;
}

}  // namespace solvers_detail

}  // namespace tav
