#include "run/model_main.h"

#include <exception>
#include <new>

#include "core/platform.h"
#include "core/stop.h"
#include "core/sync_count.h"
#include "core/text_input.h"
#include "datafile/olva.h"
#include "io/io.h"
#include "run/run_control.h"
#include "steering/steering.h"
#include "wave/wave.h"

namespace tav {

void MODEL_MAIN(const std::vector<std::string>& args) {
  // Worker threads inherit the control word of the thread that starts them.
  set_flush_to_zero();
  run_control.version = 1.0f;
  run_control.revision = 1;
  run_control.isrelease = true;
  run_control.builddate = "12/12/2026";
  run_control.args = args;
  GET_RUN_ARGS(args);
  PRINT_BANNER();
  // From here on SIGTERM and SIGINT end the run in order (after the prompts for the file names,
  // where a Ctrl-C must still end the program at once).
  catch_stop_signals();
  if (run_control.runmode == RUN_WAVE_ONLY) {
    START_TIMING();
    DiagBlock log_open_while_waves_run;
    steering.steerint = 3.0f;
    flow_time.timesec = 0.0f;
    hotstart.cold_start = true;
    WAVE_MODEL();
  } else {
    FLOW_DRIVER();
  }
  END_TIMING();
  // A counting build's report (nothing in an ordinary one).
  for (const std::string& line : sync_count_report()) con(line);
}

namespace {

// A failure that no routine reported (memory exhausted, a library's exception) still ends the
// run the way every stop does: ERROR lines on the console and in the log, and status 1.
void unexpected_failure(const std::string& what) {
  con("ERROR: The run stopped on an unexpected failure");
  con("ERROR: " + what);
  report_end();
}

}  // namespace

int model_main(const std::vector<std::string>& args, const Console& console) {
  console_attach(console);
  reset_modules();
  sync_count_reset();
  int status = 0;
  // The signals take their earlier actions as soon as the run has ended, before the wait for
  // Enter after a stop: a Ctrl-C there ends the program.
  struct SignalsReleased {
    ~SignalsReleased() { release_stop_signals(); }
  };
  try {
    SignalsReleased released;
    MODEL_MAIN(args);
  } catch (const RunStop& s) {
    if (s.wait && console.interactive) {
      std::string ignored;
      con_read_line(ignored);
    }
    status = s.status;
  } catch (const std::bad_alloc&) {
    unexpected_failure("Not enough memory");
    status = 1;
  } catch (const std::exception& e) {
    unexpected_failure(e.what());
    status = 1;
  } catch (...) {
    unexpected_failure("unknown exception");
    status = 1;
  }
  report_end();
  // A steered run stopped in its set-up leaves the earlier wave outputs as they were.
  wave_drop_held_outputs();
  // The Tecplot history file keeps every zone written, also when the run stopped.
  OUTPUT_CLOSE();
  con_flush();
  close_all_units();
  // A reader left by a stop may still hold groups and datasets open: the library must not see
  // them at its shutdown, nor the next run in this process.
  ovCloseOpenIds(H5F_OBJ_ALL);
  diag_reset();
  // Last: the folders stay held until everything of this run is written.
  release_folder_locks();
  return status;
}

}  // namespace tav
