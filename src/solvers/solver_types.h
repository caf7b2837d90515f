// The solver types: the codes of HYDRO_PARAMS::isolver, each the position of its name in the
// solver name table, and the type in force when no card names one. Kept apart from solvers.h so
// that the records that hold a type can name it without the solvers' routines.
#pragma once

namespace tav {

enum SOLVER_TYPE : int {
  SOLVER_ADI = 0,  // no solver
  SOLVER_GAUSS_SEIDEL = 1,
  SOLVER_GAUSS_SEIDEL_SOR = 2,
  SOLVER_BICGSTAB = 3,
  SOLVER_GMRES = 4,
  SOLVER_HYBRID = 5,
  SOLVER_SIP = 6,
  SOLVER_ICCG = 7,
  SOLVER_ICCGSTAB = 8,
};
constexpr int kSolverTypes = 9;  // codes 0..8

// MATRIX_SOLVER when no card gives it.
constexpr int kDefaultSolver = SOLVER_GMRES;

// The types whose solver runs on a CSR copy of the matrix with ILUTP factors.
constexpr bool is_krylov_type(int type) { return type >= SOLVER_BICGSTAB && type <= SOLVER_HYBRID; }
// The types whose solvers read face slots 1..4 as N, E, S, W (five_point_ready grids only).
constexpr bool is_five_point_type(int type) { return type >= SOLVER_SIP && type <= SOLVER_ICCGSTAB; }

}  // namespace tav
