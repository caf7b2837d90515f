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
  Array1<float>& ap = solvers_detail::sized(solver_work.ap, n);
  Array1<float>& rhs = solvers_detail::sized(solver_work.rhs, n);
  Array1<float>& dphi = solvers_detail::sized(solver_work.dphi, grid.ncellsD);
  const Array1<int>& iwet = flow.iwet;

  // Relaxation, neighbour sum and normalised residual in one pass. The solver is handed the
  // system of the correction, whose right-hand side su + sink phi + sum a (phi_nb - phi) is 0 to
  // the bit where phi is uniform and its source the storage times phi: a uniform field stays as it
  // is, where the rounding of sums of the size of ap phi moved it by units in the last place at
  // every solve, and a conserved field drifted with it.
  const solvers_detail::NeighbourView nv(acoef);
  const auto phis = one_based(std::as_const(phi));
  parallel_for(1, n, [&](int i) {
    const int nf = nv.nf[i];
    const auto ai = nv.coefs(i);
    const auto ni = nv.cells(i);
    const float pi = phis[i];
    float s = 0.0f, g = 0.0f, d = 0.0f, open = 0.0f;
    for (int k = 1; k <= nf; ++k) {
      const int nb = ni[k];
      s += ai[k];
      if (nb > 0) {
        g += ai[k] * phis[nb];
        d += ai[k] * (phis[nb] - pi);
      } else {
        open += ai[k];
      }
    }
    const float a0 = s - sink(i);
    const float api = a0 * ralpha;
    ap(i) = api;
    rhs(i) = (source(i) + sink(i) * pi) + (d - open * pi);
    dphi(i) = 0.0f;
    // The relaxed source: (api - a0) phi, so that a fixed point balances a0 phi.
    source(i) = (api - a0) * pi + source(i);
    residual(i) = static_cast<float>(iwet(i)) * ((source(i) - api * pi) + g) / api;
  });
  for (int i = n + 1; i <= grid.ncellsD; ++i) dphi(i) = 0.0f;  // boundary values stay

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
      GAUSS_SEIDEL(limit, acoef, ap, rhs, dphi);
      break;
    case SOLVER_GAUSS_SEIDEL_SOR:
      if (code == 1 && rms < 0.001f)
        GAUSS_SEIDEL_SOR(limit, h.sorconst, acoef, ap, rhs, dphi);
      else
        GAUSS_SEIDEL(limit, acoef, ap, rhs, dphi);
      break;
    case SOLVER_BICGSTAB:
      PBICGSTAB(limit, acoef, ap, rhs, dphi);
      break;
    case SOLVER_GMRES:
      solvers_detail::pgmres(limit, acoef, ap, rhs, dphi, true);
      break;
    case SOLVER_HYBRID:
      if (code == 1 && rms > 1e-4f)
        PBICGSTAB(limit, acoef, ap, rhs, dphi);
      else
        hybrid_sweeps(code, rms, acoef, ap, rhs, dphi);
      break;
    case SOLVER_SIP:
      SIP5(limit, acoef, ap, rhs, dphi);
      break;
    case SOLVER_ICCG:
      if (code == 1)
        ICCG5(limit, acoef, ap, rhs, dphi);
      else
        SIP5(limit, acoef, ap, rhs, dphi);
      break;
    case SOLVER_ICCGSTAB:
      if (code == 1)
        ICCG5(limit, acoef, ap, rhs, dphi);
      else
        ICCGSTAB5(limit, acoef, ap, rhs, dphi);
      break;
    default:  // SOLVER_ADI or a type outside the table: no solver
      break;
  }
  csr.equation = 0;
  parallel_for(1, n, [&](int i) { phi(i) += dphi(i); }, kCheapItems);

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
