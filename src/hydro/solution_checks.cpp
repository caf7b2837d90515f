// The coefficient checks of debug mode: every NaN entry of a system about to be solved is named
// with its cell's report. They leave STATUS_FAILED behind, which the following solve resets
// (only its own NaN test of the solution, or the convergence test, fails the pass): the checks
// are there to tell where a NaN entered, not to decide.
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "io/io.h"
#include "services/run_records.h"
#include "solvers/solvers.h"

namespace tav {

namespace {

// One NaN of the momentum system: its lines on both channels (the log held open around them),
// then the report of the cell.
void momentum_nan(int i, int k, const char* message, int code) {
  {
    DiagBlock log;
    both("");
    if (k > 0) both(" i=" + list_item(i) + ", k=" + list_item(k));
    both(std::string(" ") + message);
  }
  SOLVE_FAIL_REPORT(i, code);
  run_control.solstatus = STATUS_FAILED;
}

}  // namespace

void FLOW_MOMENTUM_NAN_CHECK() {
  if (!run_control.debugmode) return;
  const LINSYS_COEFS& l = linsys;
  run_control.solstatus = STATUS_ITERATING;
  for (int i = 1; i <= grid.ncells; ++i) {
    if (is_nan(l.su(i))) momentum_nan(i, 0, "su(i)=NaN", 2);
    if (is_nan(l.sv(i))) momentum_nan(i, 0, "sv(i)=NaN", 3);
    if (is_nan(l.spu(i))) momentum_nan(i, 0, "spu(i)=NaN", 2);
    if (is_nan(l.spv(i))) momentum_nan(i, 0, "spv(i)=NaN", 3);
    for (int k = 1; k <= grid.ncface(i); ++k)
      if (is_nan(l.acoef(i, k))) momentum_nan(i, k, "acoef(i,k)=NaN", 2);
  }
  if (run_control.solstatus == STATUS_FAILED) WRITE_DEBUG();
}

void COEF_NAN_CHECK(int code) {
  if (!run_control.debugmode) return;
  const LINSYS_COEFS& l = linsys;
  run_control.solstatus = STATUS_ITERATING;
  bool written = false;
  for (int i = 1; i <= grid.ncells; ++i) {
    bool found = false;
    auto nan_at = [&](const char* message) {
      con(std::string(" ") + message);
      SOLVE_FAIL_REPORT(i, code);
      run_control.solstatus = STATUS_FAILED;
      found = true;
    };
    if (is_nan(l.su(i))) nan_at("su(i)=NaN");
    if (is_nan(l.sp(i))) nan_at("sp(i)=NaN");
    for (int k = 1; k <= grid.ncface(i); ++k)
      if (is_nan(l.acoef(i, k))) nan_at("acoef(i,k)=NaN");
    if (found && !written) {
      WRITE_DEBUG();
      written = true;
    }
  }
}

}  // namespace tav
