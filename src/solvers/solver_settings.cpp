// Solver settings: the name table, the factorisation parameters, the CSR storage for the Krylov
// solver types, the grid test of the five-point solvers, and the solver-card block reader.
#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "solvers/solvers.h"

namespace tav {

SOLVER_DATA solver;
CSR_STORAGE csr;

namespace {
constexpr size_t kSolverNameLen = 32;
}

void SOLVER_DEFAULT() {
  SOLVER_DATA& s = solver;
  s.SOLVER_NAME_TABLE.resize(0, 8);
  const char* names[9] = {"ADI", "GAUSS-SEIDEL", "GAUSS-SEIDEL-SOR", "BICGSTAB", "GMRES",
                          "HYBRID", "SIP", "ICCG", "ICCGSTAB"};
  for (int k = 0; k <= 8; ++k) s.SOLVER_NAME_TABLE(k) = names[k];
  hydro.isolver = 4;
  s.ilufill = 8;
  s.iludrop = 0.001f;
  s.ilupivot = 0.5f;
}

std::string solver_name(int isolver) {
  const auto& t = solver.SOLVER_NAME_TABLE;
  return isolver >= t.lbound() && isolver <= t.ubound() ? t(isolver) : std::string();
}

int solver_code(const std::string& word) {
  const auto& t = solver.SOLVER_NAME_TABLE;
  // A word longer than an entry cannot equal it: entries are 32 characters wide.
  if (rtrim(word).size() > kSolverNameLen) return -1;
  for (int k = t.lbound(); k <= t.ubound(); ++k)
    if (same_text(word, t(k))) return k;
  return -1;
}

void SOLVER_INIT() {
  const int type = hydro.isolver;
  if (type < 3 || type > 5) return;
  CSR_PATTERN();
  solver.ilufill = type == 4 ? 8 : 35;
}

bool five_point_ready() {
  const GRID_DATA& g = grid;
  if (g.igridtype == 2 || g.nmaxfaces < 4 || g.nregcells != g.ncells) return false;
  const bool directions = g.idirface.ncells() >= g.ncells && g.idirface.nslots() >= 4;
  for (int i = 1; i <= g.ncells; ++i) {
    if (g.ncface(i) < 4) return false;
    for (int k = 1; k <= 4; ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb < 1 || nb > g.ncellsD) return false;
      if (directions && g.idirface(i, k) != k) return false;
      // North and east come after the cell, south and west before it (dummies always fit).
      if (nb <= g.ncells && (k <= 2 ? nb <= i : nb >= i)) return false;
    }
  }
  return true;
}

void SOLVER_BLOCK(int unit, SOLVER_REC& rec) {
  TextUnit& u = fortran_unit(unit);
  for (int line = 1; line <= 10; ++line) {
    std::string word;
    ListReader r(u);
    r.read(word, 37);
    if (!r.ok()) return;
    if (!word.empty() && (word[0] == '!' || word[0] == '#')) continue;
    if (same_text(word, "SOLVER_END")) return;
    const bool solver_card = same_text(word, "MATRIX_SOLVER") || same_text(word, "SOLVER_TYPE");
    const bool relax_card = same_text(word, "RELAXATION");
    const bool sor_card = same_text(word, "SUCCESSIVE_OVER_RELAXATION_CONSTANT") ||
                          same_text(word, "SOR_CONSTANT") || same_text(word, "SOR");
    const bool iter_card = same_text(word, "ITERATIONS");
    if (!solver_card && !relax_card && !sor_card && !iter_card) continue;
    // Read the card line again as keyword and value.
    u.backspace();
    std::string text;
    u.read_record(text);
    ListReader v(text);
    std::string keyword;
    v.read(keyword, 37).finite_only();
    bool ok = true;
    if (solver_card) {
      std::string value;
      ok = v.read(value, 37).ok();
      const int code = ok ? solver_code(value) : -1;
      if (code >= 0) rec.isolver = code;
    } else if (relax_card) {
      ok = v.read(rec.relax).ok();
    } else if (sor_card) {
      ok = v.read(rec.sorconst).ok();
    } else {
      ok = v.read(rec.iterlim).ok();
      if (ok) rec.iterbase = rec.iterlim;
    }
    if (!ok) {
      both("ERROR: Could not read the value of " + rtrim(keyword) + " in the solver block");
      both("  in " + u.path());
      stop_run("  Press any key to continue.");
    }
  }
}

}  // namespace tav
