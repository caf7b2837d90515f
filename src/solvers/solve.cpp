// The equation solve dispatcher: one entry for every cell-centred system of the model.
#include <cmath>
#include <utility>

#include "core/console.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "services/run_records.h"
#include "solvers/solvers.h"
#include "solvers/solvers_internal.h"

namespace tav {

namespace {

// Gauss-Seidel branch of HYBRID: all five limits raised from the base limits (sediment and
// salinity from the base limits of u and v, as the model has always done), the solve, then the
// limits of codes 1-3 back to base; codes 4 and 5 keep the raised values.
void hybrid_sweeps(int code, float rms, const FaceArray<float>& acoef, const Array1<float>& ap,
                   const Array1<float>& su, Array1<float>& phi) {
  HYDRO_PARAMS& h = hydro;
  h.iterlim(1) = 4 * h.iterbase(1);
  h.iterlim(2) = 4 * h.iterbase(2);
  h.iterlim(3) = 4 * h.iterbase(3);
  h.iterlim(4) = 3 * h.iterbase(2);
  h.iterlim(5) = 3 * h.iterbase(3);
  if (code == 1 && rms < 0.001f)
    GAUSS_SEIDEL_SOR(h.iterlim(code), h.sorconst, acoef, ap, su, phi);
  else
    GAUSS_SEIDEL(h.iterlim(code), acoef, ap, su, phi);
  for (int c = 1; c <= 3; ++c) h.iterlim(c) = h.iterbase(c);
}

}  // namespace

void SOLVE(const FaceArray<float>& acoef, Array1<float>& source, const Array1<float>& sink,
           Array1<float>& residual, Array1<float>& phi, int code) {
  HYDRO_PARAMS& h = hydro;
  const int n = grid.ncells;
  const float alpha = h.relax(code);
  const float ralpha = 1.0f / alpha;
  const float oneminus = 1.0f - alpha;
  Array1<float>& ap = solvers_detail::sized(solver_work.ap, n);
  const Array1<int>& iwet = flow.iwet;

  // Relaxation, neighbour sum and normalised residual in one pass.
  const solvers_detail::NeighbourView nv(acoef);
  const auto phis = one_based(std::as_const(phi));
  parallel_for(1, n, [&](int i) {
    const int nf = nv.nf[i];
    const auto ai = nv.coefs(i);
    const auto ni = nv.cells(i);
    float s = 0.0f, g = 0.0f;
    for (int k = 1; k <= nf; ++k) {
      const int nb = ni[k];
      s += ai[k];
      if (nb > 0) g += ai[k] * phis[nb];
    }
    const float api = (s - sink(i)) * ralpha;
    ap(i) = api;
    source(i) = (oneminus * phi(i)) * api + source(i);
    residual(i) = static_cast<float>(iwet(i)) * ((source(i) - api * phi(i)) + g) / api;
  });

  const float q = ADAK(n, residual.data());
  const float rms = std::sqrt(q / static_cast<float>(n));
  h.rmsres(code) = rms;

  // Set before the solver, so that a solver's own divergence signal reaches the caller.
  run_control.solstatus = STATUS_ITERATING;

  // A five-point type on a grid that cannot take it (set-up normally replaces it) goes to GMRES,
  // so that no solver reads outside the face arrays.
  int type = h.isolver;
  if (is_five_point_type(type) && !solver.fivepoint) type = SOLVER_GMRES;
  const int limit = (type >= 0 && type < kSolverTypes) ? h.iterlim(code) : 0;
  // The Krylov solvers precondition with the factors this equation keeps.
  csr.equation = code >= 1 && code < kFactorEquations ? code : 0;
  switch (type) {
    case SOLVER_GAUSS_SEIDEL:
      GAUSS_SEIDEL(limit, acoef, ap, source, phi);
      break;
    case SOLVER_GAUSS_SEIDEL_SOR:
      if (code == 1 && rms < 0.001f)
        GAUSS_SEIDEL_SOR(limit, h.sorconst, acoef, ap, source, phi);
      else
        GAUSS_SEIDEL(limit, acoef, ap, source, phi);
      break;
    case SOLVER_BICGSTAB:
      PBICGSTAB(limit, acoef, ap, source, phi);
      break;
    case SOLVER_GMRES:
      PGMRES(limit, acoef, ap, source, phi);
      break;
    case SOLVER_HYBRID:
      if (code == 1 && rms > 1e-4f)
        PBICGSTAB(limit, acoef, ap, source, phi);
      else
        hybrid_sweeps(code, rms, acoef, ap, source, phi);
      break;
    case SOLVER_SIP:
      SIP5(limit, acoef, ap, source, phi);
      break;
    case SOLVER_ICCG:
      if (code == 1)
        ICCG5(limit, acoef, ap, source, phi);
      else
        SIP5(limit, acoef, ap, source, phi);
      break;
    case SOLVER_ICCGSTAB:
      if (code == 1)
        ICCG5(limit, acoef, ap, source, phi);
      else
        ICCGSTAB5(limit, acoef, ap, source, phi);
      break;
    default:  // SOLVER_ADI or a type outside the table: no solver
      break;
  }
  csr.equation = 0;

  if (run_control.debugmode) {
    for (int i = 1; i <= n; ++i) {
      if (is_nan(phi(i))) {
        con(" isnan(phi(i))");
        SOLVE_FAIL_REPORT(i, code);
        run_control.solstatus = STATUS_FAILED;
        return;
      }
    }
  }
}

}  // namespace tav
