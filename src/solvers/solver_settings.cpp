// Solver settings: the name table, the factorisation parameters, the CSR storage for the Krylov
// solver types, the grid test of the five-point solvers, and the solver-card block reader.
#include "cards/cards.h"
#include "cards/code_table.h"
#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "solvers/solvers.h"

namespace tav {

// Holds the shared solver state and settles it in steps. SOLVER_DEFAULT fills the name table,
// which the name lookups and the block reader search, so it must run before them. SOLVER_INIT then
// needs the finished grid and hydro.isolver: it records the five-point test and, for Krylov types
// alone, builds the CSR pattern and sets the fill.
SOLVER_DATA solver;
CSR_STORAGE csr;
SOLVER_WORK solver_work;

void SOLVER_DEFAULT() {
  SOLVER_DATA& s = solver;
  s.SOLVER_NAME_TABLE.resize(0, 8);
  const char* names[9] = {"ADI", "GAUSS-SEIDEL", "GAUSS-SEIDEL-SOR", "BICGSTAB", "GMRES",
                          "HYBRID", "SIP", "ICCG", "ICCGSTAB"};
  // The order must follow SOLVER_TYPE, since a name's position is its code: "GMRES" at 4 is
  // SOLVER_GMRES.
  for (int k = 0; k <= 8; ++k) s.SOLVER_NAME_TABLE(k) = names[k];
  s.ilufill = 8;
  s.iludrop = 0.001f;
  s.ilupivot = 0.5f;
  s.sweeprows = 256;
  s.sweepgroup = solvers_detail::SweepSchedule::kGroupRows;
  // A new object carries the in-class initialisers, so these defaults are written only in the
  // struct.
  const SOLVER_DATA fresh;
  s.ilublockmin = fresh.ilublockmin;
  s.ilublockrows = fresh.ilublockrows;
  s.ilublockmax = fresh.ilublockmax;
  s.ilublockslabs = fresh.ilublockslabs;
  s.factorsahead = fresh.factorsahead;
  s.aheadminrows = fresh.aheadminrows;
}

std::string solver_name(int isolver) { return table_word(solver.SOLVER_NAME_TABLE, isolver); }

int solver_code(const std::string& word) { return table_code(solver.SOLVER_NAME_TABLE, word); }

void SOLVER_INIT() {
  solver.fivepoint = five_point_ready();
  const int type = hydro.isolver;
  if (!is_krylov_type(type)) return;
  CSR_PATTERN();
  // Replaces any earlier ilufill; BICGSTAB, for example, gets up to 35 entries a row in L and 34
  // in U.
  solver.ilufill = type == SOLVER_GMRES ? 8 : 35;
}

bool five_point_ready() {
  const GRID_DATA& g = grid;
  if (g.igridtype == 2 || g.nmaxfaces < 4 || g.nregcells != g.ncells) return false;
  // Where idirface is too small to cover every cell and four slots, its test is skipped and the
  // numbering test below decides alone.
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
  read_block(u, {"SOLVER_END"}, 10, [&](const std::string& word) {
    const bool solver_card = keyword_is(word, {"MATRIX_SOLVER", "SOLVER_TYPE"});
    const bool relax_card = keyword_is(word, {"RELAXATION"});
    const bool sor_card = keyword_is(word, {"SUCCESSIVE_OVER_RELAXATION_CONSTANT", "SOR_CONSTANT", "SOR"});
    const bool iter_card = keyword_is(word, {"ITERATIONS"});
    if (!solver_card && !relax_card && !sor_card && !iter_card) return;
    CardReread c = reread_card(u, CardMode::Line);
    ListReader& v = c.values;
    bool ok = true;
    if (solver_card) {
      std::string value;
      ok = v.read(value, kKeywordLen).ok();
      // An unknown name gives -1 and leaves rec.isolver unchanged without stopping; only an
      // unreadable value is fatal.
      const int code = ok ? solver_code(value) : -1;
      if (code >= 0) rec.isolver = code;
    } else if (relax_card) {
      ok = v.read(rec.relax).ok();
      if (ok) check_card_range(c.keyword, rec.relax, above(0.0).at_most(2.0));
    } else if (sor_card) {
      ok = v.read(rec.sorconst).ok();
      if (ok) check_card_range(c.keyword, rec.sorconst, above(0.0).below(2.0));
    } else {
      ok = v.read(rec.iterlim).ok();
      if (ok) {
        check_card_range(c.keyword, rec.iterlim, at_least(0));
        check_card_range(c.keyword, rec.iterlim, clamped(0, 1000));
        // Copied after both range checks, so iterbase matches the limit they leave in iterlim.
        rec.iterbase = rec.iterlim;
      }
    }
    if (!ok) {
      check_finite_values(c);
      fatal_stop(Channel::Both, {"ERROR: Could not read the value of " + rtrim(c.keyword) + " in the solver block",
                                 "  in " + u.path()});
    }
  });
}

}  // namespace tav
