// The blocks that frame a run: banner, run summary, start and end of the simulation. Each is
// written on the console and then, line for line, in the diagnostic log.
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/text.h"
#include "processes/q3d.h"
#include "run/run_control.h"
#include "services/clocks.h"
#include "services/paths.h"
#include "steering/steering.h"

namespace tav {

namespace {

// A blank line is written item by item: it holds one blank.
constexpr const char* kBlank = " ";

void write_block(const std::vector<std::string>& lines) { both_lines(lines); }

std::string count(double x) { return std::to_string(static_cast<long long>(std::floor(x))); }

}  // namespace

std::string datetime_line(int year, int month, int day, int hour, int minute, int second) {
  return "  " + fmt_I(year, 4) + "-" + fmt_I(month, 2, 2) + "-" + fmt_I(day, 2, 2) + " " + fmt_I(hour, 2, 2) + ":" +
         fmt_I(minute, 2, 2) + ":" + fmt_I(second, 2, 2);
}

void PRINT_BANNER() {
  const RUN_CONTROL& rc = run_control;
  const std::string stars = " " + std::string(58, '*');
  const std::vector<std::string> lines = {
      kBlank,
      stars,
      "           TAV2D, Version " + fmt_F(rc.version, 5, 2) + "." + fmt_I(rc.revision, 2, 2) + " " +
          (rc.isrelease ? "RELEASE" : "BETA"),
      "               Last updated - " + fmt_A(rc.builddate, 10),
      kBlank,
      stars,
      kBlank,
  };
  diag_start();  // started already by the run's arguments, unless a test calls this alone
  write_block(lines);
}

void RUN_SUMMARY() {
  const RUN_CONTROL& rc = run_control;
  const RUN_FILES& rf = run_files;
  const STEERING_SETTINGS& st = steering;
  std::vector<std::string> l;
  std::string dir, base, ext;
  if (rc.runmode >= 2) {
    SPLIT_PATH(rf.cardfile, dir, base, ext);
    l.push_back(kBlank);
    l.push_back("TAV-Flow Path:                  " + rtrim(rf.flowdir));
    l.push_back("TAV-Flow Card File:             " + rtrim(base) + "." + ext);
    l.push_back("Input Version:                 " + fmt_F(rc.inputversion, 5, 2));
  }
  if (rc.runmode == 1 || rc.runmode == 3) {
    SPLIT_PATH(rf.wavesimfile, dir, base, ext);
    l.push_back(kBlank);
    l.push_back("TAV-Wave Path:                  " + rtrim(rf.wavedir));
    l.push_back("TAV-Wave Sim File:              " + rtrim(base) + "." + ext);
  }
  if (rc.runmode == 3) {
    l.push_back(kBlank);
    l.push_back("Steering Mode:                  ON");
    l.push_back("Steering Interval:           " + fmt_F(st.steerint / 3600.0f, 8, 3) + " hrs");
    l.push_back("Wave-to-Flow Coupling:");
    l.push_back("  Temporal Interpolation:       LINEAR");
    l.push_back(kBlank);
    l.push_back("Wave-to-Flow Coupling:");
    l.push_back("  Temporal Extrapolation: ");
    l.push_back("    Water Level: ");
    switch (st.wlmethod) {
      case 0: l.push_back("      wse(wave_time,wave_grid)=0.0"); break;
      case 1: l.push_back("      wse(wave_time,wave_grid)=wse(flow_time,flow_grid)"); break;
      case 2: l.push_back("      wse(wave_time,wave_grid)=tide(wave_time,flow_grid)"); break;
      case 3:
        l.push_back("      wse(wave_time,wave_grid)=wse(flow_time,flow_grid) ");
        l.push_back("             +tide(wave_time)-tide(flow_time)");
        break;
      default: break;
    }
    l.push_back("    Current Velocities:");
    // WAVE_EFFECTIVE_VELOCITY NONE hands the waves no current, whatever the method.
    const int velmethod = st.velmethod == 1 && q3d.eff_velocity == kWaveVelNone ? 0 : st.velmethod;
    if (velmethod == 0) l.push_back("      vel(wave_time,wave_grid)=0.0");
    if (velmethod == 1) l.push_back("      vel(wave_time,wave_grid)=vel(flow_time,flow_grid)");
    l.push_back("    Bed Elevation: ");
    if (st.bedmethod == 0) l.push_back("      zb(wave_grid)=zb(wave_grid)");
    if (st.bedmethod == 1) l.push_back("      zb(wave_time,wave_grid)=zb(flow_time,flow_grid)");
  } else if (rc.runmode == 4) {
    l.push_back("Wave Height Dataset:            " + rtrim(rf.wavedseths));
    l.push_back("Wave Period Dataset:            " + rtrim(rf.wavedsettp));
    l.push_back("Wave Direction Dataset:         " + rtrim(rf.wavedsetdir));
    l.push_back("Wave Dissipation Dataset:       " + rtrim(rf.wavedsetdiss));
    l.push_back("Radiation Stress Dataset:       " + rtrim(rf.wavedsetrs));
  }
  if (rc.debugmode) {
    l.push_back(kBlank);
    l.push_back("Debug Mode:                     ON");
  }
  write_block(l);
}

void START_TIMING() {
  run_control.cpustart = CPU_SECONDS();
  const LocalDateTime t = local_datetime();
  run_control.clockstart = wallclock_hours(t);
  write_block({kBlank, std::string(25, '*'), "  START OF SIMULATION ",
               datetime_line(t.year, t.month, t.day, t.hour, t.minute, t.second), std::string(25, '*')});
}

std::string clock_time_line(double elapsed_hours) {
  // The clocks hold whole seconds, so the elapsed time is a whole number of seconds; rounding
  // keeps 1.5 h from reading as 1 hrs, 29 min, 59 s after the subtraction of two large numbers.
  const long long total = std::llround(std::max(elapsed_hours, 0.0) * 3600.0);
  const long long h = total / 3600, m = (total % 3600) / 60, s = total % 60;
  if (h < 1) return "  - Clock time: " + std::to_string(m) + " min, " + std::to_string(s) + " s";
  return "  - Clock time: " + std::to_string(h) + " hrs, " + std::to_string(m) + " min, " + std::to_string(s) + " s";
}

std::string cpu_time_line(double p) {
  const int hc = static_cast<int>(p / 3600.0);
  const double q = p - hc * 3600.0;
  const int mc = static_cast<int>(q) / 60;
  const double sc = q - mc * 60.0;
  if (hc == 0) return "  - CPU time: " + std::to_string(mc) + " min, " + count(sc) + " s";
  return "  - CPU time: " + std::to_string(hc) + " hrs, " + std::to_string(mc) + " min, " + count(sc) + " s";
}

std::string speed_line(float timehrs, double elapsed_hours) {
  // Runs shorter than the clock's resolution have no elapsed time to divide by.
  const std::string field = elapsed_hours > 0.0 ? fmt_F(timehrs / elapsed_hours, 8, 2) : "     n/a";
  return "  - Computational Speed: " + field;
}

void END_TIMING() {
  RUN_CONTROL& rc = run_control;
  const LocalDateTime t = local_datetime();
  rc.clockend = wallclock_hours(t);
  const double e = rc.clockend - rc.clockstart;
  rc.cpuend = CPU_SECONDS();
  std::vector<std::string> l = {kBlank, std::string(33, '*'), "  END OF SIMULATION ",
                                datetime_line(t.year, t.month, t.day, t.hour, t.minute, t.second), clock_time_line(e)};
  // The simulated time of this run, from its own start (a hot start's time, not the model's 0).
  const FLOW_TIME& ft = flow_time;
  if (rc.flowon) l.push_back(speed_line((ft.timesec - ft.tstart) / 3600.0f, e));
  l.push_back(cpu_time_line(rc.cpuend - rc.cpustart));
  l.push_back(std::string(33, '*'));
  write_block(l);
}

}  // namespace tav
