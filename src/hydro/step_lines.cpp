// The console and log lines of the flow step: its header and the progress of the outer passes.
// The log gets the header and the line of the pass that ends the iterations only, so that a
// long run's log stays short.
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "hydro/hydro.h"
#include "services/run_records.h"

namespace tav {

std::string flow_step_line() {
  const FLOW_TIME& t = flow_time;
  return "ntime=" + fmt_I(t.nstep, 5) + "  dt=" + fmt_F(t.dt, 8, 3) + ", time=" + fmt_ES(t.timesec, 12, 5);
}

std::string flow_iter_line(int iter) {
  std::string s = " " + fmt_I(iter, 8);
  for (int k = 1; k <= 3; ++k) s += "   " + fmt_ES(hydro.rmsres(k), 12, 4);
  return s;
}

void write_flow_step_header() {
  DiagBlock log;
  diag("");
  const std::string line = flow_step_line();
  con(line);
  diag(line);
  con(kFlowIterHeader);
  diag(kFlowIterHeader);
}

void write_flow_progress(int iter) {
  // The second pass shows the norms under number 1: the first pass's norms are not yet
  // relative to a reference.
  if (iter == 2) con(flow_iter_line(1));
  if (hydro.niterprint > 0 && iter % hydro.niterprint == 0) con(flow_iter_line(iter));
}

void write_flow_closing_line(int iter, bool converged) {
  const std::string line = flow_iter_line(iter);
  const bool shown = hydro.niterprint > 0 && iter % hydro.niterprint == 0;
  if (!shown && !(converged && run_control.debugmode)) con(line);
  diag(line);
}

}  // namespace tav
