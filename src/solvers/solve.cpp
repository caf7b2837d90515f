// The equation solve dispatcher: one entry for every cell-centred system of the model.
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "core/console.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "services/run_records.h"
#include "solvers/solvers.h"
#include "solvers/gmres_cycles.h"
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

// The relaxation of one equation's system, cell by cell: the relaxed diagonal, the right-hand side
// of the correction, the correction's start 0, the relaxed source and the normalised residual.
// The solver is handed the system of the correction, whose right-hand side su + sink phi + sum a
// (phi_nb - phi) is 0 to the bit where phi is uniform and its source the storage times phi: a
// uniform field stays as it is, where the rounding of sums of the size of ap phi moved it by units
// in the last place at every solve, and a conserved field drifted with it.
class Relaxation {
 public:
  Relaxation(const FaceArray<float>& acoef, Array1<float>& source, const Array1<float>& sink, Array1<float>& residual,
             const Array1<float>& phi, int code, Array1<float>& ap, Array1<float>& rhs, Array1<float>& dphi)
      : nv_(acoef),
        phis_(one_based(phi)),
        source_(&source),
        sink_(&sink),
        residual_(&residual),
        ap_(&ap),
        rhs_(&rhs),
        dphi_(&dphi),
        iwet_(&flow.iwet),
        ralpha_(1.0f / hydro.relax(code)) {}

  void operator()(int i) const {
    const Array1<float>& sink = *sink_;
    Array1<float>& source = *source_;
    const int nf = nv_.nf[i];
    const auto ai = nv_.coefs(i);
    const auto ni = nv_.cells(i);
    const float pi = phis_[i];
    float s = 0.0f, g = 0.0f, d = 0.0f, open = 0.0f;
    for (int k = 1; k <= nf; ++k) {
      const int nb = ni[k];
      s += ai[k];
      if (nb > 0) {
        g += ai[k] * phis_[nb];
        d += ai[k] * (phis_[nb] - pi);
      } else {
        open += ai[k];
      }
    }
    const float a0 = s - sink(i);
    const float api = a0 * ralpha_;
    (*ap_)(i) = api;
    (*rhs_)(i) = (source(i) + sink(i) * pi) + (d - open * pi);
    (*dphi_)(i) = 0.0f;
    // The relaxed source: (api - a0) phi, so that a fixed point balances a0 phi.
    source(i) = (api - a0) * pi + source(i);
    (*residual_)(i) = static_cast<float>((*iwet_)(i)) * ((source(i) - api * pi) + g) / api;
  }

 private:
  solvers_detail::NeighbourView nv_;
  OneBased<const float> phis_;
  Array1<float>* source_;
  const Array1<float>* sink_;
  Array1<float>* residual_;
  Array1<float>*ap_, *rhs_, *dphi_;
  const Array1<int>* iwet_;
  float ralpha_;
};

// One equation of SOLVE: its system and the work it solves in.
struct Equation {
  const FaceArray<float>* acoef;
  Array1<float>* source;
  const Array1<float>* sink;
  Array1<float>* residual;
  Array1<float>* phi;
  int code;
  // The relaxed diagonal, the right-hand side, the correction, the GMRES basis and preconditioned
  // vectors, the triangular solves' work row.
  Array1<float>*ap, *rhs, *dphi;
  Array2<float>* V;
  std::array<Array1<float>, 3>* Z;
  Array1<float>* unpermute;
  std::vector<solvers_detail::DoneCount>* lu_progress;
};

Equation first_equation(const FaceArray<float>& acoef, Array1<float>& source, const Array1<float>& sink,
                        Array1<float>& residual, Array1<float>& phi, int code) {
  SOLVER_WORK& w = solver_work;
  return {&acoef, &source, &sink, &residual, &phi, code, &w.ap, &w.rhs, &w.dphi, &w.krylov.V, &w.krylov.Z,
          &w.unpermute, &w.krylov.lu_progress};
}

// The solver type SOLVE runs: a five-point type on a grid that cannot take it (set-up normally
// replaces it) goes to GMRES, so that no solver reads outside the face arrays.
int solver_type() {
  const int type = hydro.isolver;
  return is_five_point_type(type) && !solver.fivepoint ? SOLVER_GMRES : type;
}
int solver_limit(int type, int code) { return (type >= 0 && type < kSolverTypes) ? hydro.iterlim(code) : 0; }
// The equation whose factors the Krylov solves of code keep (csr.equation): 0 where it keeps none.
int factor_equation(int code) { return code >= 1 && code < kFactorEquations ? code : 0; }

// Whether equation code's solve runs in one region: GMRES with a limit of at least one cycle.
bool in_one_region(int type, int code) { return type == SOLVER_GMRES && solver_limit(type, code) >= 1; }

// The solves of N GMRES equations in one region: each equation's relaxation runs in its first
// residual pass, each cell just before its residual; the equations' cycles share the team's
// barriers; each correction is added to phi in its last pass. The normalised residuals' sums,
// wanted only for the record, are formed from their partials after the region. An equation that
// renews its factors (its first solve of a step) has them made before the region, of the relaxed
// diagonal that its relaxation then forms again, the same bits.
// then: work after the solves in their region (SOLVE_FOLLOWED), or null.
template <int N>
void solve_in_one_region(const std::array<Equation, N>& eq, const SolveFollowOn* then = nullptr) {
  const int n = grid.ncells, nd = grid.ncellsD;
  const int type = solver_type();
  run_control.solstatus = STATUS_ITERATING;
  std::array<solvers_detail::GmresSystem, N> sys{};
  std::array<bool, N> fresh{};
  std::array<std::vector<float>, N> rpart;
  std::vector<Relaxation> relax;
  for (size_t s = 0; s < static_cast<size_t>(N); ++s) solvers_detail::sized(*eq[s].ap, n);
  const auto renews = [](const Equation& e) {
    csr.equation = factor_equation(e.code);
    return !solvers_detail::krylov_factors_kept();
  };
  // u and v of one set of coefficients are one matrix where their sinks and relaxations make the
  // same diagonal: where both renew, v's diagonal is formed in u's copy of the matrix, and where
  // no row's differs that copy serves v too.
  const bool twins = N == 2 && csr.csrrow.size() == n + 1 && eq[0].acoef == eq[N - 1].acoef && renews(eq[0]) &&
                     renews(eq[N - 1]);
  solvers_detail::DiagonalTwin twin{eq[N - 1].sink, 1.0f / hydro.relax(eq[N - 1].code), eq[N - 1].ap};
  for (size_t s = 0; s < static_cast<size_t>(N); ++s) {
    const Equation& e = eq[s];
    solvers_detail::sized(*e.rhs, n);
    solvers_detail::sized(*e.dphi, nd);
    csr.equation = factor_equation(e.code);
    // A renewal forms the relaxed diagonal in its refill pass, of which the relaxation then forms
    // the same bits again.
    const solvers_detail::DiagonalFirst diagonal{solvers_detail::NeighbourView(*e.acoef), e.sink,
                                                 1.0f / hydro.relax(e.code), e.ap,
                                                 twins && s == 0 ? &twin : nullptr};
    const bool held = twins && s == 1 && !twin.differs.load();
    fresh[s] = solvers_detail::krylov_factors(*e.acoef, *e.ap, false, held ? nullptr : &diagonal, held);
    solvers_detail::gmres_work(n, *e.V, *e.Z, *e.unpermute, *e.lu_progress);
    solvers_detail::lu_schedules(n);
    sys[s] = {solver_limit(type, e.code), e.acoef, e.ap, e.rhs, e.dphi, true, &csr.lu(), e.V, e.Z, e.unpermute,
              e.lu_progress};
    rpart[s].resize(static_cast<size_t>(Team::block_partial_count<7>(n)));
    relax.emplace_back(*e.acoef, *e.source, *e.sink, *e.residual, *e.phi, e.code, *e.ap, *e.rhs, *e.dphi);
  }
  csr.equation = 0;
  std::array<solvers_detail::GmresOutcome, N> out{};
  std::vector<solvers_detail::DoneCount>& final_parts = solver_work.krylov.final_parts;
  if (then) {
    const size_t nt = static_cast<size_t>(team_threads(n));
    if (final_parts.size() < nt) final_parts = std::vector<solvers_detail::DoneCount>(nt);
    for (solvers_detail::DoneCount& d : final_parts) d.done.store(0, std::memory_order_relaxed);
  }
  team_run(n, [&](Team& tm) {
    if (tm.lead())
      for (const Equation& e : eq)
        for (int i = n + 1; i <= nd; ++i) (*e.dphi)(i) = 0.0f;  // boundary values stay
    const auto o = solvers_detail::gmres_cycles<N>(
        tm, sys, [&](int s, int i) { relax[static_cast<size_t>(s)](i); },
        [&](int s, int i) {
          const Equation& e = eq[static_cast<size_t>(s)];
          (*e.phi)(i) += (*e.dphi)(i);
        });
    // The last update of phi took this thread's part of the cells (Team::for_each).
    if (then) final_parts[static_cast<size_t>(tm.thread())].publish(1);
    // Every residual was written before the cycles' first barrier.
    for (size_t s = 0; s < static_cast<size_t>(N); ++s) {
      const auto res = one_based(std::as_const(*eq[s].residual));
      tm.block_partials<7>(n, [](int) {}, [&](int i) { return res[i] * res[i]; }, rpart[s].data());
    }
    if (tm.lead()) out = o;
    if (then)
      (*then)([&](int lo, int hi) {
        for (int t = 0; t < tm.size(); ++t) {
          const Range r = static_range(1, n, t, tm.size());
          if (t != tm.thread() && r.first <= r.last && r.first <= hi && r.last >= lo)
            final_parts[static_cast<size_t>(t)].wait_for(1);
        }
      });
  });
  for (size_t s = 0; s < static_cast<size_t>(N); ++s) {
    const int code = eq[s].code;
    hydro.rmsres(code) = std::sqrt(Team::block_total<7>(n, rpart[s].data()) / static_cast<float>(n));
    csr.equation = factor_equation(code);
    solvers_detail::krylov_factors_used(fresh[s], out[s].steps, out[s].converged);
  }
  csr.equation = 0;
}

// Debug mode: the first NaN in phi is reported and fails the solve.
void nan_check(const Array1<float>& phi, int code) {
  if (!run_control.debugmode) return;
  for (int i = 1; i <= grid.ncells; ++i) {
    if (is_nan(phi(i))) {
      con(" isnan(phi(i))");
      SOLVE_FAIL_REPORT(i, code);
      run_control.solstatus = STATUS_FAILED;
      return;
    }
  }
}

}  // namespace

void SOLVE(const FaceArray<float>& acoef, Array1<float>& source, const Array1<float>& sink,
           Array1<float>& residual, Array1<float>& phi, int code) {
  HYDRO_PARAMS& h = hydro;
  const int n = grid.ncells;
  const int type = solver_type();
  if (in_one_region(type, code)) {
    solve_in_one_region<1>({first_equation(acoef, source, sink, residual, phi, code)});
    nan_check(phi, code);
    return;
  }
  Array1<float>& ap = solvers_detail::sized(solver_work.ap, n);
  Array1<float>& rhs = solvers_detail::sized(solver_work.rhs, n);
  Array1<float>& dphi = solvers_detail::sized(solver_work.dphi, grid.ncellsD);
  parallel_for(1, n, Relaxation(acoef, source, sink, residual, phi, code, ap, rhs, dphi));
  for (int i = n + 1; i <= grid.ncellsD; ++i) dphi(i) = 0.0f;  // boundary values stay

  const float q = ADAK(n, residual.data());
  const float rms = std::sqrt(q / static_cast<float>(n));
  h.rmsres(code) = rms;

  // Set before the solver, so that a solver's own divergence signal reaches the caller.
  run_control.solstatus = STATUS_ITERATING;

  const int limit = solver_limit(type, code);
  // The Krylov solvers precondition with the factors this equation keeps.
  csr.equation = factor_equation(code);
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
  nan_check(phi, code);
}

bool SOLVE_CAN_FOLLOW(int code) { return !run_control.debugmode && in_one_region(solver_type(), code); }

bool SOLVE_FOLLOWED(const FaceArray<float>& acoef, Array1<float>& source, const Array1<float>& sink,
                    Array1<float>& residual, Array1<float>& phi, int code, const SolveFollowOn& then) {
  if (!SOLVE_CAN_FOLLOW(code)) return false;
  solve_in_one_region<1>({first_equation(acoef, source, sink, residual, phi, code)}, &then);
  return true;
}

void SOLVE_PAIR(const FaceArray<float>& acoef, Array1<float>& source1, const Array1<float>& sink1,
                Array1<float>& residual1, Array1<float>& phi1, int code1, Array1<float>& source2,
                const Array1<float>& sink2, Array1<float>& residual2, Array1<float>& phi2, int code2) {
  if (SOLVE_PAIR_FOLLOWED(acoef, source1, sink1, residual1, phi1, code1, source2, sink2, residual2, phi2, code2, {}))
    return;
  // Debug mode checks the first solve before the second starts.
  SOLVE(acoef, source1, sink1, residual1, phi1, code1);
  if (run_control.solstatus == STATUS_FAILED) return;
  SOLVE(acoef, source2, sink2, residual2, phi2, code2);
}

bool SOLVE_PAIR_CAN_FOLLOW(int code1, int code2) {
  const int type = solver_type();
  return !run_control.debugmode && in_one_region(type, code1) && in_one_region(type, code2);
}

bool SOLVE_PAIR_FOLLOWED(const FaceArray<float>& acoef, Array1<float>& source1, const Array1<float>& sink1,
                         Array1<float>& residual1, Array1<float>& phi1, int code1, Array1<float>& source2,
                         const Array1<float>& sink2, Array1<float>& residual2, Array1<float>& phi2, int code2,
                         const SolveFollowOn& then) {
  if (!SOLVE_PAIR_CAN_FOLLOW(code1, code2)) return false;
  SOLVER_WORK::Second& w = solver_work.second;
  solve_in_one_region<2>({first_equation(acoef, source1, sink1, residual1, phi1, code1),
                          Equation{&acoef, &source2, &sink2, &residual2, &phi2, code2, &w.ap, &w.rhs, &w.dphi, &w.V,
                                   &w.Z, &w.unpermute, &w.lu_progress}},
                         then ? &then : nullptr);
  return true;
}

}  // namespace tav
