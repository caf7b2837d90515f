// The solver settings of the hydrodynamic parameters: the solver cards, and what the
// hydrodynamic initialisation completes once the cards and the grid are known (the solver type
// that the grid can take, the iteration limits that no card gave, the residual records).
#include <string>

#include "cards/cards.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "services/run_records.h"
#include "solvers/solvers.h"

namespace tav {

namespace {

// A relaxation factor must be positive: the relaxed diagonal divides by it. Beyond 2 the relaxed
// iteration of an over-relaxed equation no longer converges.
constexpr CardRange kRelaxation = above(0.0).at_most(2.0);
// Solver iterations per solve: a count beyond this would only run a solve that does not
// converge for longer (the defaults are 3 to 100).
constexpr int kMaxSolverIterations = 1000;

// An iteration limit: 0 leaves the solver type's default; a larger one than the solvers can use
// is cut, with a warning.
void iteration_limit(const std::string& keyword, int& v) {
  card_value(v, at_least(0));
  check_card_range(keyword, v, clamped(0, kMaxSolverIterations));
}

}  // namespace

void hydro_solver_cards(const std::string& keyword, bool& found) {
  HYDRO_PARAMS& h = hydro;
  found = true;
  if (keyword_is(keyword, {"MATRIX_SOLVER", "SOLVER_TYPE"})) {
    std::string word;
    card_word(word, kKeywordLen);
    const int code = solver_code(word);
    if (code >= 0) h.isolver = code;  // a word in no entry leaves the type unchanged
  } else if (keyword_is(keyword, {"PRESSURE_RELAXATION", "PRESSURE_RELAX"})) {
    card_value(h.relax(1), kRelaxation);
  } else if (keyword_is(keyword, {"VELOCITY_RELAXATION", "VELOCITY_RELAX"})) {
    card_value(h.relax(2), kRelaxation);
    // Over-relaxing the momentum equations lets the velocity overshoot every outer iteration.
    check_card_range(keyword, h.relax(2), clamped(0.0, 1.0));
    h.relax(3) = h.relax(2);
  } else if (keyword_is(keyword, {"SUCCESSIVE_OVER_RELAXATION_CONSTANT", "SOR_CONSTANT"})) {
    card_value(h.sorconst, above(0.0).below(2.0));  // SOR diverges from 2 on
  } else if (keyword_is(keyword, {"PRESSURE_ITERATIONS", "PRESSURE_ITER"})) {
    iteration_limit(keyword, h.iterlim(1));
    h.iterbase(1) = h.iterlim(1);
  } else if (keyword_is(keyword, {"VELOCITY_ITERATIONS", "VELOCITY_ITER"})) {
    iteration_limit(keyword, h.iterlim(2));
    h.iterlim(3) = h.iterbase(2) = h.iterbase(3) = h.iterlim(2);
  } else {
    found = false;
  }
}

void hydro_solver_init() {
  HYDRO_PARAMS& h = hydro;
  // The five-point solvers need regular cells in row order; any other grid solves with GMRES,
  // and the storage GMRES needs is prepared for it.
  if (is_five_point_type(h.isolver) && !solver.fivepoint) {
    both("WARNING: Matrix solver " + solver_name(h.isolver) +
         " needs a grid of regular cells in row order");
    both("  Using GMRES instead.");
    h.isolver = SOLVER_GMRES;
    SOLVER_INIT();
  }
  // Default limits per solver type: pressure correction, u and v, sediment and salinity.
  static const int kLimits[kSolverTypes][3] = {{40, 10, 10}, {100, 30, 15}, {80, 20, 15}, {15, 5, 5}, {20, 5, 3},
                                               {20, 5, 3},   {30, 7, 5},    {30, 7, 5},   {30, 10, 3}};
  if (h.isolver >= 0 && h.isolver < kSolverTypes) {
    const int* d = kLimits[h.isolver];
    const int defaults[6] = {0, d[0], d[1], d[1], d[2], d[2]};
    // A limit that no card gave (0, or a meaningless negative value) takes the default.
    for (int c = 1; c <= 5; ++c)
      if (h.iterbase(c) <= 0) h.iterlim(c) = defaults[c];
  }
  // Outer iterations not given by a card grow with the grid.
  if (h.maxiterbase == 0) {
    if (h.isolver == 1 || h.isolver == 2) {
      h.maxiter = grid.ncells / 5000 + 30;
    } else if (h.isolver >= 3 && h.isolver <= 8) {
      h.maxiter = grid.ncells / 10000 + 20;
    }
  }
  h.maxiterbase = h.maxiter;
  for (int c = 1; c <= 5; ++c) {
    h.iterbase(c) = h.iterlim(c);
    h.rmsres(c) = 0.0f;
    h.resrec(c) = 1e10f;
  }
  run_control.solstatus = STATUS_ITERATING;
}

}  // namespace tav
