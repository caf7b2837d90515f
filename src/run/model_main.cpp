#include "run/model_main.h"

#include "core/platform.h"
#include "core/stop.h"
#include "core/text_input.h"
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
}

int model_main(const std::vector<std::string>& args, const Console& console) {
  console_attach(console);
  reset_modules();
  int status = 0;
  try {
    MODEL_MAIN(args);
  } catch (const RunStop& s) {
    if (s.wait && console.interactive) {
      std::string ignored;
      con_read_line(ignored);
    }
    status = s.status;
  }
  // The Tecplot history file keeps every zone written, also when the run stopped.
  OUTPUT_CLOSE();
  con_flush();
  close_all_units();
  diag_reset();
  return status;
}

}  // namespace tav
