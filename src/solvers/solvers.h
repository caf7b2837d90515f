// Linear solvers for the cell-centred systems of the flow, sediment and salinity equations, and
// the small numeric routines that several modules share.
//
// Every system has the form, for the active cells i = 1..ncells,
//   ap_i phi_i = sum over k = 1..ncface(i) of acoef(i,k) phi(cell2cell(i,k)) + source_i,
//   ap_i = sum over k of acoef(i,k) - sink_i,
// where a neighbour above ncells is a dummy cell holding a boundary value (read, never written)
// and a neighbour 0 (a closed mesh face) contributes nothing. SOLVE relaxes the system with the
// equation's relaxation factor, records the normalised residual and its RMS, and hands the
// relaxed system's correction (limit, acoef, ap, the residual of phi, a correction from 0) to the
// solver that the solver type of HYDRO_PARAMS and the equation code select, then adds it to phi:
//   codes: 1 pressure correction, 2 u, 3 v, 4 sediment class, 5 salinity;
//   types (solver_types.h): 0 ADI (no solver), 1 GAUSS-SEIDEL, 2 GAUSS-SEIDEL-SOR, 3 BICGSTAB,
//          4 GMRES (default), 5 HYBRID, 6 SIP, 7 ICCG, 8 ICCGSTAB.
// The Krylov solvers (PGMRES, PBICGSTAB) precondition with an ILUTP factorisation of a CSR copy
// of the matrix; the five-point solvers (ICCG5, ICCGSTAB5, SIP5) read face slots 1..4 as north,
// east, south, west and need a grid of regular cells in Cartesian order (five_point_ready).
//
// Threads: every loop over cells is an OpenMP loop with a static division; sums that decide
// results are per-thread partial sums added in thread order, so a run repeats bit for bit with
// the same thread count. Gauss-Seidel sweeps on several threads read neighbours that another
// thread may be updating (atomic relaxed accesses): their result depends on the thread count and
// on timing. On one thread every solver is the exact sequential method.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/array.h"
#include "grid/cell_order.h"
#include "solvers/solver_types.h"
#include "solvers/sweep_schedule.h"

namespace tav {

// Solver settings: the name table (positions 0..8, 32 characters each, stored trimmed), the
// parameters of the incomplete factorisation, and whether the grid can take the five-point
// solvers (decided by SOLVER_INIT for the grid of the run, read by set-up and SOLVE).
struct SOLVER_DATA {
  Array1<std::string> SOLVER_NAME_TABLE;  // 0..8
  int ilufill = 8;         // L keeps at most ilufill entries a row, U at most ilufill - 1
  float iludrop = 0.001f;  // drop tolerance
  float ilupivot = 0.5f;   // pivoting tolerance
  bool fivepoint = false;  // five_point_ready() of the grid
  // Rows per level and thread of a triangular sweep's schedule below which the sweep runs on one
  // thread: thinner levels cost more in waiting between threads than they save; and the rows a
  // group of the schedule takes at most (SweepSchedule). The ILUTP factors of a grid of 10^6
  // cells give about 500 rows a level in groups of 16: their sweeps stay serial at this
  // default, since on a machine with more busy threads than cores a schedule that hands over
  // between threads thousands of times a sweep loses many times what it gains.
  int sweeprows = 256;
  int sweepgroup = solvers_detail::SweepSchedule::kGroupRows;
  // Bordered-block ILUTP: a matrix of at least ilublockmin rows is factorised in blocks of rows
  // whose interiors are factorised and swept side by side, the rows that couple blocks after
  // them (ilu_blocks): blocks of about ilublockrows rows, at most ilublockmax of them, a
  // partition fixed by the matrix, never by the threads. Measured on the seiche basin
  // (in one process, step by step against one block): from 10^4 to 10^6 cells, 8 threads take
  // 0.56-0.9 of the time and 1 thread 1.05-1.11 (two more Krylov iterations in 22 a step); the
  // 16 blocks of 10^6 rows beat 80 on 8 threads, where the coupling rows, factorised alone,
  // grow with the blocks.
  int ilublockmin = 10000;
  int ilublockrows = 2500;
  int ilublockmax = 16;
  // The blocks are runs of the row numbers unless the matrix graph's slabs leave at most
  // ilublockslabs % of their border rows (bordered_blocks; 0: runs always). Measured at 8 threads
  // on a quiet machine, whole program: the slabs took the 1000 x 100 basin numbered along its
  // length from 0.53 to 0.41 us a step and cell (1.5 % of the rows in the border against 15 %),
  // but the square 316 x 316 basin from 0.43 to 0.50 (3.3 % against 4.7 %: 0.70 of the runs'
  // border did not pay for the slabs' scattered rows). Half leaves the runs to square grids,
  // grids numbered across their short side and meshes in lattice order (0.93).
  int ilublockslabs = 50;
  // Factorisations ahead on a side thread (factorise_ahead): -1 where the run's threads (two or
  // more) leave a processor free, 0 never, 1 always; none below aheadminrows rows, where
  // starting the thread costs about what it saves. On a machine whose every processor runs a
  // thread of the team, the side thread slows the team's loops by more than it saves (measured
  // at 8 threads on 8 processors: a step 10-40 % longer).
  int factorsahead = -1;
  int aheadminrows = 2000;
};

// Incomplete LU factors of a CSR matrix in modified sparse row form: luval(i) = 1/pivot of row
// i, luidx(1) = n + 2, the off-diagonals of row i at luidx(i)..luidx(i+1)-1 (L multipliers up to
// luupper(i)-1, then U). The arrays grow as a factorisation needs; when the factorisation
// pivoted, perm maps factor columns back to cells and LU_SOLVE undoes it. The sweeps' parallel
// schedules belong to the factors (built on their first solve).
struct ILU_FACTORS {
  Array1<float> luval;
  Array1<int> luidx;
  Array1<int> luupper;
  Array1<int> perm;  // 2n: perm(k) the cell that factor column k stands for, perm(n+j) its inverse
  int npivots = 0;   // column exchanges made by the factorisation
  // Bordered-block factors (ilu_blocks > 1): cell i lies in block block[i] (a run of the row
  // numbers or a slab of the matrix graph, bordered_order), factor row i stands for cell order[i], the interior of block k takes
  // factor rows first[k] .. first[k + 1] - 1 and the border the rest (first[nb] .. n). Empty:
  // factor row i is cell i.
  std::vector<int> order, first, block;
  // The CSR pattern (CSR_STORAGE::pattern) that order and first were made of: they follow the
  // pattern alone, so a later factorisation of the same pattern keeps them. 0: none.
  long order_pattern = 0;
  // Bordered factors whose border falls into groups that share no entry: group g takes the
  // border rows groups[g] .. groups[g + 1] - 1, and block k's interior reads the border only in
  // groups needs[2k] .. needs[2k + 1] (none where the first exceeds the second), so that a team
  // sweeps each group on the threads that read it. Empty: the border is swept whole.
  std::vector<int> groups, needs;
  // With groups: group g's rows read the interiors of blocks reads[2g] .. reads[2g + 1] (none
  // where the first exceeds the second), so that a thread sweeping it waits for those blocks'
  // forward sweeps alone.
  std::vector<int> reads;
  // With groups: the cells kReachCells * c + 1 .. kReachCells * (c + 1) and their neighbours
  // are the solve's results (and scaled inputs) of the threads of blocks reach[2c] .. reach[2c + 1]
  // (the owner of a block also owns its group), so that a pass over those cells after the solve
  // waits for those blocks alone. Made for the order of reach_pattern and the groups reach_groups.
  static constexpr int kReachCells = 256;
  std::vector<int> reach, reach_groups;
  long reach_pattern = 0;
  // Factors made row after row: factor row i is cell i, none of the bordered layout above.
  void clear_bordering() {
    order.clear();
    first.clear();
    block.clear();
    order_pattern = 0;
    groups.clear();
    needs.clear();
    reads.clear();
    reach.clear();
    reach_groups.clear();
    reach_pattern = 0;
  }
  // What the factors are: made (ILUTP's factors of some matrix of n rows with these settings),
  // and valid while that matrix is bit for bit the one now in csrval (a refill that changes a
  // bit clears valid in every set).
  struct FactorStamp {
    bool made = false, valid = false;
    int n = 0, fill = 0;
    float drop = 0.0f, pivot = 0.0f;
  } lufrom;
  struct Sweeps {
    solvers_detail::SweepSchedule forward, backward;
    bool current = false;
    int rows_per_level = 0, group_rows = 0;  // the sweeprows and sweepgroup they were built with
  } sweeps;
};

// The row being factorised by ILUTP (wd: each column's value beside its in-row mark) and its
// lists; the work list of ILU0.
struct IlutpWork {
  std::vector<float> wd, uval, mval;
  std::vector<int> ucol, mcol, pending;
};

// Factors made ahead, on a thread of their own, of the matrix an equation is expected to solve
// next (factorise_ahead): its values in csrval's order, the factors, the factorisation's work
// arrays, and the settings they were made with. The thread is joined before anything reads them.
struct FactorsAhead {
  int equation = 0;  // 0: none made or under way
  Array1<float> val;
  ILU_FACTORS factors;
  IlutpWork work;
  ILU_FACTORS::FactorStamp stamp;
  bool ok = false;  // the factorisation finished
  std::thread thread;
  FactorsAhead() = default;
  FactorsAhead(const FactorsAhead&) = delete;
  // Assignment (a module reset) waits for both sides' threads, whose work reads its own object.
  FactorsAhead& operator=(FactorsAhead&& o) noexcept {
    finish();
    o.finish();
    equation = o.equation;
    val = std::move(o.val);
    factors = std::move(o.factors);
    work = std::move(o.work);
    stamp = o.stamp;
    ok = o.ok;
    return *this;
  }
  ~FactorsAhead() { finish(); }
  void finish() {
    if (thread.joinable()) thread.join();
  }
};

// Equations whose Krylov solves keep their own factors: 0 the callers that name none (every
// solve factorises unless its matrix is the one last factorised), 1..5 the codes of SOLVE.
constexpr int kFactorEquations = 6;

// The matrix of the relaxed system over the active cells in compressed-sparse-row form, its
// position map from face slots, and the incomplete LU factors of each equation. Row i holds ap_i
// on the diagonal and -acoef(i,k) at every active neighbour, sorted by column; dummy neighbours
// have no entry. Positions count from 1.
//
// Factor reuse: each equation keeps the factors of its last renewal and preconditions with them
// while they still work, since the matrix of an outer iteration differs little from the last
// one's. An equation's factors are renewed at its first Krylov solve after renew_factors() (the
// flow step calls it at the start of every step and of every attempt after a halving, but for a
// mesh's pressure correction where its last step's factors still serve), after a
// solve that needed more than twice the iterations of the solve at the last renewal, and after a
// solve that did not reach its tolerance. A renewal whose matrix is bit for bit one that factors
// are held of takes those factors (u and v share theirs in most steps): the same bits as
// factorising again. Equations index slots of `factors`; sharing equations index the same slot.
struct CSR_STORAGE {
  long pattern = 0;      // the pattern's number, a new one at every CSR_PATTERN
  Array1<int> csrrow;    // ncells + 1 row pointers
  Array1<int> csrcol;    // column (cell number) of each entry; never renumbered
  Array1<float> csrval;  // value of each entry
  int csrnnz = 0;
  Array1<int> csrdiag;       // position of the diagonal of each row
  Array1<int> nlower, nupper;  // entries left / right of the diagonal
  Array2<int> klower, kupper;  // ncells x nmaxfaces: face slot of each lower / upper entry
  Array2<int> csrpos;          // ncells x 0..nmaxfaces: position of the diagonal (0) and of each slot
  Array1<int> csrslot;         // face slot of each entry (0 the diagonal), in storage order
  std::array<ILU_FACTORS, kFactorEquations> factors;
  // The blocks of bordered factors of this pattern (bordered_blocks of its graph into
  // blocks_count blocks at solver.ilublockslabs = blocks_percent), made once for every equation's
  // factors; blocks_pattern 0: none.
  BorderedBlocks blocks;
  long blocks_pattern = 0;
  int blocks_count = 0;
  int blocks_percent = 0;
  struct EquationFactors {
    int slot = 0;          // its factors: factors[slot]
    bool renew = true;     // renew them at the next solve
    int renewal_iters = 0; // iterations of the solve at the last renewal (or the first after it
                           // that iterated)
    long renewals = 0;     // renewals made (factorised or taken), for tests and benchmarks
  };
  std::array<EquationFactors, kFactorEquations> use{{{0}, {1}, {2}, {3}, {4}, {5}}};
  int equation = 0;  // the equation whose factors ILUTP and LU_SOLVE use (SOLVE sets it)
  int copied_by = 0;  // the equation whose renewal copied the matrix in csrval (0: another caller)
  // ILUTP calls, and Krylov solves that kept or took held factors instead, for benchmarks;
  // renewals that took factors made ahead, and factorisations ahead whose matrix was not the one
  // solved.
  long factorisations = 0, reuses = 0;
  long krylov_iterations = 0;  // iterations of the Krylov solves that precondition by ILUTP
  long ahead_taken = 0, ahead_missed = 0;
  // Declared last, so that its thread is joined before the arrays it reads go.
  FactorsAhead ahead;
  ILU_FACTORS& lu() { return factors[static_cast<size_t>(use[static_cast<size_t>(equation)].slot)]; }
  const ILU_FACTORS& lu() const { return factors[static_cast<size_t>(use[static_cast<size_t>(equation)].slot)]; }
};

// Work arrays of the solvers, sized on first use and kept only so that later calls do not
// allocate again: no value carries over from one call to the next.
struct SOLVER_WORK {
  Array1<float> ap;         // SOLVE: the relaxed diagonal
  Array1<float> ahead_ap;   // factorise_ahead: the relaxed diagonal it expects
  Array1<float> rhs, dphi;  // SOLVE: the correction's right-hand side and the correction
  Array1<float> unpermute;  // LU_SOLVE after a pivoted factorisation
  // The work of a second equation solved beside the first in one region (SOLVE_PAIR): the same
  // rows as above.
  struct Second {
    Array1<float> ap, rhs, dphi, unpermute;
    Array2<float> V;
    std::array<Array1<float>, 3> Z;
    std::vector<solvers_detail::DoneCount> lu_progress;
  } second;
  // The Krylov solvers: w over ncellsD with dummy entries 0, the GMRES basis (ncells x 4) and
  // its preconditioned vectors (over ncellsD, dummy entries 0), the BiCGSTAB vectors.
  struct Krylov {
    Array1<float> w;
    Array2<float> V;
    std::array<Array1<float>, 3> Z;
    Array1<float> r, rhat, p, v, t;
    // The team's triangular solves' counts a block (TeamLuSolve), of the first and the second
    // equation.
    std::vector<solvers_detail::DoneCount> lu_progress;
    // Each thread's part of phi's last update done (SOLVE_FOLLOWED).
    std::vector<solvers_detail::DoneCount> final_parts;
  } krylov;
  // Stone's factors of SIP5 (zero at the dummy cells).
  struct SipFactors {
    Array1<float> ls, lw, lp, ue, un;
  };
  // The five-point solvers' vectors over ncellsD.
  struct FivePoint {
    Array1<float> d, z, p, r, rhat, v, y, t;
    SipFactors sip;
    Array1<float> res, delta;
  } five;
  using Ilutp = IlutpWork;
  Ilutp ilutp;
  // Bordered-block ILUTP: the border marks, each block's interior factors and each border
  // group's factors before they are joined, each thread's work arrays.
  std::vector<unsigned char> border;
  std::vector<ILU_FACTORS> ilutp_parts, border_parts;
  std::vector<Ilutp> ilutp_team;
  Array1<int> iw;
  // The parallel schedules of the five-point solvers' sweeps.
  struct FivePointSweeps {
    solvers_detail::SweepSchedule forward, backward;
  } five_sweeps;
};

extern SOLVER_DATA solver;
extern CSR_STORAGE csr;
extern SOLVER_WORK solver_work;

// ---- Set-up --------------------------------------------------------------------------------

// Name table, ilufill 8, iludrop 0.001, ilupivot 0.5, no ILUTP blocks (the solver type's
// default is HYDRO_PARAMS's, kDefaultSolver).
void SOLVER_DEFAULT();
// Decides once for the grid whether it can take the five-point solvers (solver.fivepoint); then
// CSR storage and pattern for the types BICGSTAB, GMRES and HYBRID (ilufill 8 for GMRES, 35 for
// the others), nothing for the other types. Safe to call again once the type is final.
void SOLVER_INIT();
// The type's trimmed name, "" for a type outside the table.
std::string solver_name(int isolver);
// Position of `word` in the name table (exact, case-sensitive, trailing blanks ignored), -1 when
// no entry matches.
int solver_code(const std::string& word);
// True when the five-point solvers can run on the grid: slots 1..4 are N, E, S, W of every
// active cell (all cells regular) and W, S come before the cell and N, E after it.
bool five_point_ready();

// A block of solver cards (at most ten lines, up to SOLVER_END) read from an open text unit
// into a SOLVER_REC. No card handler calls it.
struct SOLVER_REC {
  int unused1 = 0;
  int isolver = 0;
  int unused2 = 0, unused3 = 0, unused4 = 0;
  float sorconst = 0.0f;
  int iterlim = 0;
  int iterbase = 0;
  float relax = 0.0f;
};
void SOLVER_BLOCK(int unit, SOLVER_REC& rec);

// ---- Dispatcher ----------------------------------------------------------------------------

// Relaxes the system of equation `code` (1..5) with relax(code), overwriting `source` with the
// relaxed source (source + (ap - ap unrelaxed) phi); writes residual(1..ncells) =
// iwet*((source - ap phi) + g)/ap and its RMS into hydro.rmsres(code); sets the flow status to
// STATUS_ITERATING; runs the selected solver on the correction of phi (whose own STATUS_FAILED
// then reaches the caller; a five-point type on a grid that SOLVER_INIT found unfit runs GMRES)
// and adds it; with DEBUG_MODE reports the first NaN in phi.
void SOLVE(const FaceArray<float>& acoef, Array1<float>& source, const Array1<float>& sink,
           Array1<float>& residual, Array1<float>& phi, int code);
// Work that goes on in SOLVE's region once the solve is done, so that no join and fork stand
// between them: every thread runs it after its own part of phi's last update; final_at(lo, hi)
// waits, on the calling thread, until phi is final at the cells lo..hi (dummies excepted). The
// solve reads none of its matrix, sink or source by then.
using SolveFinalAt = std::function<void(int, int)>;
using SolveFollowOn = std::function<void(const SolveFinalAt&)>;
// Whether SOLVE of equation `code` runs in one region that can take work after it: GMRES with a
// limit of at least one cycle, and no debug check after the solve.
bool SOLVE_CAN_FOLLOW(int code);
// SOLVE with `then` in its region, where SOLVE_CAN_FOLLOW(code); elsewhere false, having done
// nothing (the caller then calls SOLVE and does its work after it).
bool SOLVE_FOLLOWED(const FaceArray<float>& acoef, Array1<float>& source, const Array1<float>& sink,
                    Array1<float>& residual, Array1<float>& phi, int code, const SolveFollowOn& then);
// SOLVE of two equations with the same coefficients (the u and v momentum), the second only when
// the first did not fail: the same results. Where both keep their GMRES factors (and no debug
// check stands between them) the two run side by side in one region, sharing its barriers.
void SOLVE_PAIR(const FaceArray<float>& acoef, Array1<float>& source1, const Array1<float>& sink1,
                Array1<float>& residual1, Array1<float>& phi1, int code1, Array1<float>& source2,
                const Array1<float>& sink2, Array1<float>& residual2, Array1<float>& phi2, int code2);

// SOLVE_PAIR with `then` in its region (after both solves), where SOLVE_PAIR would run the two in
// one region and no debug check stands after them; elsewhere false, having done nothing.
bool SOLVE_PAIR_CAN_FOLLOW(int code1, int code2);
bool SOLVE_PAIR_FOLLOWED(const FaceArray<float>& acoef, Array1<float>& source1, const Array1<float>& sink1,
                         Array1<float>& residual1, Array1<float>& phi1, int code1, Array1<float>& source2,
                         const Array1<float>& sink2, Array1<float>& residual2, Array1<float>& phi2, int code2,
                         const SolveFollowOn& then);

// Report of a failed solve of equation `code` (1..5) at cell i: the equation, the outer
// iteration, the cell and its position, and the cell's flow variables, on the console and in
// the log. Changes nothing and never stops the run. SOLVE calls it in debug mode, the flow step
// after its own checks.
void SOLVE_FAIL_REPORT(int i, int code);

// ---- Solvers (limit, [omega,] acoef, ap(1..ncells), relaxed source, phi) --------------------

void GAUSS_SEIDEL(int limit, const FaceArray<float>& acoef, const Array1<float>& ap,
                  const Array1<float>& su, Array1<float>& phi);
void GAUSS_SEIDEL_SOR(int limit, float omega, const FaceArray<float>& acoef,
                      const Array1<float>& ap, const Array1<float>& su, Array1<float>& phi);
// Variants no caller uses: blocked sweeps (GS, SOR), symmetric double sweeps (SGS, SSOR) and
// symmetric sweeps with a rising relaxation factor (SSORAC).
void GS(int limit, const FaceArray<float>& acoef, const Array1<float>& ap,
        const Array1<float>& su, Array1<float>& phi);
void SOR(int limit, float omega, const FaceArray<float>& acoef, const Array1<float>& ap,
         const Array1<float>& su, Array1<float>& phi);
void SGS(int limit, const FaceArray<float>& acoef, const Array1<float>& ap,
         const Array1<float>& su, Array1<float>& phi);
void SSOR(int limit, float omega, const FaceArray<float>& acoef, const Array1<float>& ap,
          const Array1<float>& su, Array1<float>& phi);
void SSORAC(int limit, const FaceArray<float>& acoef, const Array1<float>& ap,
            const Array1<float>& su, Array1<float>& phi);

// GMRES(3), right ILUTP preconditioning, stops at 1e-3 of the first residual norm; limit cycles.
void PGMRES(int limit, const FaceArray<float>& acoef, const Array1<float>& ap,
            const Array1<float>& su, Array1<float>& phi);
// BiCGSTAB, right ILUTP preconditioning, stops when the L1 residual falls below 1e-3 of the
// first; limit iterations. A zero first residual or a breakdown leaves the last phi.
void PBICGSTAB(int limit, const FaceArray<float>& acoef, const Array1<float>& ap,
               const Array1<float>& su, Array1<float>& phi);
// Conjugate gradients with the diagonal incomplete-Cholesky preconditioner of the five-point
// stencil; STATUS_FAILED when the L1 residual passes 10 times the first.
void ICCG5(int limit, const FaceArray<float>& acoef, const Array1<float>& ap,
           const Array1<float>& su, Array1<float>& phi);
// BiCGSTAB with the same preconditioner; prints "niter=" ... when the limit is used up.
void ICCGSTAB5(int limit, const FaceArray<float>& acoef, const Array1<float>& ap,
               const Array1<float>& su, Array1<float>& phi);
// Stone's strongly implicit procedure; STATUS_FAILED when the RMS residual passes 10 times the
// first.
void SIP5(int limit, const FaceArray<float>& acoef, const Array1<float>& ap,
          const Array1<float>& su, Array1<float>& phi);

// ---- CSR storage and incomplete factorisation -----------------------------------------------

// Pattern, diagonal positions and position map from ncells, ncface and cell2cell.
void CSR_PATTERN();
// A new pattern number (CSR_STORAGE::pattern): CSR_PATTERN calls it, and so must whatever else
// sets csrrow and csrcol, so that no factors keep a bordered order of the old pattern.
void csr_pattern_changed();
void CSR_DIAGPOS();
void CSR_POSMAP();
// Matrix values from acoef and ap, each row in storage order through csrslot: on every thread,
// or on the calling one. A value that changes by one bit clears lufrom.valid in every factor set.
void COEF2CSR(const FaceArray<float>& acoef, const Array1<float>& ap);
void COEF2CSR_SERIAL(const FaceArray<float>& acoef, const Array1<float>& ap);
// x := (L U)^-1 y with the factors of csr.equation, in cell numbering; x may be y.
void LU_SOLVE(int n, const float* y, float* x);
void LU_SOLVE(int n, const Array1<float>& y, Array1<float>& x);
// Reorders v(1..n) and idx alongside so that the ncut entries of largest magnitude come first
// (a partial quicksort; nothing when ncut < 1 or ncut > n). v and idx point at element 1.
void MAGNITUDE_SPLIT(float* v, int* idx, int n, int ncut);
// Incomplete LU with threshold dropping and column pivoting of the CSR matrix (n = ncells rows)
// into the factors of csr.equation, in the ilu_blocks(n) bordered blocks; status is always 0.
void ILUTP(int n, int& status);
// Blocks of the bordered-block factorisation of n rows: 1 below solver.ilublockmin, else
// ceil(n / ilublockrows) up to ilublockmax. Each block holds n / nb rows (rounded down or up):
// block k rows n k / nb + 1 .. n (k + 1) / nb, or, where that cuts the grid along its length, a
// slab of the matrix graph's Cuthill-McKee levels (bordered_blocks, solver.ilublockslabs).
int ilu_blocks(int n);
// ILUTP unless the factors of csr.equation are already ILUTP's of this matrix and settings.
void ILUTP_IF_CHANGED(int n, int& status);
// Every equation renews its factors at its next Krylov solve (the start of a time step, or of
// its computation again after a halving).
void renew_factors();
// Equation `code` alone renews its factors at its next Krylov solve.
void renew_factors(int code);
// Factors ahead: whether equation `code`'s next Krylov solve renews its factors and a side
// thread could make them meanwhile (a Krylov solver in force, several threads, a matrix large
// enough to pay for the thread, no block factorisation); then factorise_ahead starts ILUTP, on
// a thread of its own, of the system (acoef, ap = (sum acoef - sink) / relax(code)) the caller
// expects that solve to have. The solve takes those factors when its matrix is that one bit for
// bit (the same factors as ILUTP would make there), else factorises as usual: a guess changes
// only the time. The team keeps all its threads: the side thread runs while the calling thread
// factorises alone.
bool factors_ahead_wanted(int code);
void factorise_ahead(int code, const FaceArray<float>& acoef, const Array1<float>& sink);
// Waits for a factorisation ahead and drops it (a new pattern, or a run's end).
void drop_factors_ahead();
// Zero-fill incomplete LU into the factors of csr.equation (no caller).
void ILU0(int n);
// c := A b for a CSR matrix of n rows (values a, columns ja, row pointers ia).
void CEAAMBK(int n, const float* a, const int* ja, const int* ia, const float* b, float* c);

// ---- Vector kernels (1-based vectors passed by their first element) ------------------------
// The first n mod K elements run on the calling thread, the rest in groups of K in a static
// parallel loop; sums add fixed blocks' partials in block order (block_sum_after).

float ADBK(int n, const float* a, const float* b);      // sum a(i) b(i)
float ADAK(int n, const float* a);                      // sum a(i)^2
float SUMABSK(int n, const float* a);                   // sum |a(i)|
void AESMBPAK(int n, float s, const float* b, float* a);  // a := s b + a (nothing when s == 0)
void CEAMBK(int n, const float* a, const float* b, float* c);  // c := a b
void AEAMBK(int n, float* a, const float* b);                  // a := a b
void AEAPBK(int n, float* a, const float* b);                  // a := a + b
void AESMAK(int n, float s, float* a);                         // a := s a (0 when s == 0)
void AESMBK(int n, float s, const float* b, float* a);         // a := s b (0 when s == 0)
// a := sum over j = 1..m of c(j) B(:,j), B of n rows stored column after column.
void AESUMBMCK(int n, int m, const float* B, const float* c, float* a);
// The model's isnan: not a number (x differs from itself); infinities and denormals are numbers.
// Named apart from std::isnan, which it must not hide.
bool is_nan(float x);

// ---- Series smoothing and vector rotation -------------------------------------------------

// Centred moving average of odd width (an even width is raised by one, also in the caller's
// variable), windows shrinking symmetrically at the ends, repeated `passes` times.
void SMOOTH_SERIES_SCAL(int passes, int& width, int n, float* values);
// The same on the components mag*sin(dir), mag*cos(dir); directions come back in [-pi, pi].
void SMOOTH_SERIES_VEC(int passes, int& width, int n, float* mag, float* dir);
// Box average cut off at the ends (no caller).
void SMOOTH_SERIES_BOX(int passes, int width, int n, float* values);
// One normalised convolution with m weights (no caller).
void CONVOLVE_SERIES(int m, const float* weights, int n, float* values);
// Mean vector of n (magnitude, direction) pairs; direction in [0, 2 pi) (no caller).
void VECTOR_MEAN(int n, const float* mag, const float* dir, float& magmean, float& dirmean);
// Turns (x, y) clockwise by angle degrees: x' = c x + s y, y' = -s x + c y; nothing when
// |angle| < 1e-4.
void ROTATE_VECTOR(int len, int n, float angle, float* x, float* y);

}  // namespace tav
