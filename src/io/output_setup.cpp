// The output settings from defaults to working state: the defaults before the cards, then, once
// the grid is read, the reconciliation with the modules that run, each group's own copy of its
// time list, completed file names, shared groups and the removal of old output files; and the
// output lines of the run summary.
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "datafile/olva.h"
#include "hydro/flow_state.h"
#include "io/io.h"
#include "met/wind_data.h"
#include "processes/processes.h"
#include "sediment/sediment.h"
#include "services/calendar.h"
#include "services/paths.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"

namespace tav {

HOTSTART_SETTINGS hotstart;
OUTPUT_SETTINGS output;
OUTPUT_WORK output_work;

namespace {

constexpr size_t kPathLen = 200;

constexpr std::array<const char*, kOutputGroups> kGroupSuffix = {
    "_wse.h5",  "_vel.h5",     "_visc.h5",    "_sed.h5",  "_morph.h5", "_salt.h5",  "_wave.h5",
    "_wind.h5", "_trans.h5",   "_bedcomp.h5", "_sedfrac.h5", "_wave.h5", "_rough.h5"};

struct SavePointVar {
  const char* name;
  const char* units;
  int ncomp;
};
const std::array<std::vector<SavePointVar>, 4>& save_point_vars() {
  static const std::array<std::vector<SavePointVar>, 4> k = {{
      {{"eta", "m", 1}, {"uv", "m/sec", 2}, {"flow", "m^2/sec", 2}, {"totdep", "m", 1}},
      {{"susp_conc", "kg/m^3", 1}, {"trans", "kg/m/sec", 2}, {"susp_epsv", "m^2/sec", 1}, {"susp_beta", "-", 1}},
      {{"salt", "ppt", 1}},
      {{"height", "m", 1}, {"period", "sec", 1}, {"hgt-vec", "m", 2}, {"diss", "N/m/s", 1}},
  }};
  return k;
}

void copy_group(int to, int from) {
  const OUTPUT_GROUP& f = output.group(from);
  OUTPUT_GROUP& t = output.group(to);
  t.is_on = f.is_on;
  t.list_no = f.list_no;
  t.next_index = f.next_index;
  t.ntimes = f.ntimes;
  t.times = f.times;
  t.file_name = f.file_name;
}

// Base name and extension of a file, without its directory.
std::string file_part(const std::string& path) {
  std::string dir, base, ext;
  SPLIT_PATH(path, dir, base, ext);
  return base + "." + ext;
}

}  // namespace

// Anything left at the path is removed (a device such as /dev/null stays); a failure ends the run
// (a stale file would otherwise be appended to).
void delete_output_file(const std::string& name) {
  const std::string f = rtrim(name);
  if (remove_output_file(f)) return;
  fatal_stop(Channel::Both, {"", "ERROR: Could not access output file ", ""}, kPressAnyKeyAtMargin);
}

void OUTPUT_DEFAULT() {
  output = OUTPUT_SETTINGS{};
  output_work = OUTPUT_WORK{};
  const std::string prefix = rtrim(run_files.flowdir) + rtrim(run_files.cardbase);
  auto name = [&](const char* suffix) { return rtrim(first_chars(prefix + suffix, kPathLen)); };
  output.tecplot_his_file = name("_tecplot.his");
  output.tecplot_dat_file = name("_tecplot.dat");
  output.sol_file = name("_sol.h5");
  output.diag_file = name("_diag.h5");
  // Card files older than 3.8 (or without a version) write every group into the solution file.
  const bool old_input = run_control.inputversion < 3.8f;
  for (int g = 1; g <= kOutputGroups; ++g)
    output.group(g).file_name = old_input ? output.sol_file : name(kGroupSuffix[static_cast<size_t>(g - 1)]);
  for (int k = 1; k <= 4; ++k) {
    SAVE_POINT_GROUP& s = output.savept(k);
    const auto& vars = save_point_vars()[static_cast<size_t>(k - 1)];
    s.nvars = static_cast<int>(vars.size());
    s.var_names.resize(s.nvars);
    s.var_units.resize(s.nvars);
    s.var_ncomp.resize(s.nvars);
    for (int v = 1; v <= s.nvars; ++v) {
      s.var_names(v) = vars[static_cast<size_t>(v - 1)].name;
      s.var_units(v) = vars[static_cast<size_t>(v - 1)].units;
      s.var_ncomp(v) = vars[static_cast<size_t>(v - 1)].ncomp;
    }
  }
}

void OUTPUT_INIT() {
  OUTPUT_SETTINGS& o = output;
  const auto& d = flow_time.startdate;
  double jd = flow_time.reftime;
  if (ovCalendarToJulian(true, d[0], d[1], d[2], d[3], d[4], d[5], jd) >= 0) flow_time.reftime = jd;
  // The initial-condition date is turned into hours only now, so that the start date counts
  // wherever its card stands; formed in double and stored as float.
  if (hotstart.ic_date_given) {
    const auto& c = hotstart.ic_date;
    double icjd = 0.0;
    DATETIME2JDAY(c[0], c[1], c[2], c[3], c[4], c[5], icjd);
    hotstart.ic_time = static_cast<float>((icjd - flow_time.startjday) * 24.0);
  }

  // Class labels have two digits.
  if (sedpar.CALC_SEDIMENT_TRANSPORT && sedpar.nsed > 99) {
    fatal_stop(Channel::Both, {"ERROR: Too many sediment size classes for the output:" + list_item(sedpar.nsed),
                               "  At most 99 size classes can be written"});
  }
  if (!hydro.predcorr) o.PRED_WATER_DEPTH_OUTPUT = o.PREDICTED_WATER_LEVEL_OUTPUT = o.PRED_CUR_VEL_OUTPUT = false;
  const bool sed = sedpar.CALC_SEDIMENT_TRANSPORT, sal = saldata.sal_on;
  if (!sed) {
    for (int g : {GROUP_SED, GROUP_MORPH, GROUP_BEDCOMP, GROUP_SEDFRAC}) o.group(g).list_no = 0;
  } else if (sedpar.single_grain_size) {
    o.group(GROUP_BEDCOMP).list_no = o.group(GROUP_SEDFRAC).list_no = 0;
  } else if (o.group(GROUP_BEDCOMP).list_no == 0) {
    o.group(GROUP_BEDCOMP).list_no = o.group(GROUP_MORPH).list_no;
    o.group(GROUP_BEDCOMP).file_name = o.group(GROUP_MORPH).file_name;
  }
  if (!sal) o.group(GROUP_SALT).list_no = 0;
  if (!sed && !sal) o.group(GROUP_TRANS).list_no = 0;
  const bool waves = run_control.runmode >= RUN_STEERING;
  // The roller's fields exist only in a steered run with the roller on.
  const bool roller_out = roller.roller_on && run_control.runmode == RUN_STEERING;
  if (!waves) {
    o.group(GROUP_WAVE).list_no = o.group(GROUP_WAVEADV).list_no = 0;
    o.OUTPUT_WAVE_DETAILS = o.WAVE_DISS_OUTPUT = o.WAVE_RAD_OUTPUT = o.WAVE_BOT_ORB_VEL_OUTPUT = false;
    o.WAVE_LENGTH_OUTPUT = o.WAVE_VELOCITY_OUTPUT = o.WAVE_VELOCITY_MAGNITUDE_OUTPUT = false;
    o.ROLLER_ENERGY_OUTPUT = o.ROLLER_STRESS_OUTPUT = false;
  } else {
    if (o.OUTPUT_WAVE_DETAILS) {
      o.WAVE_DISS_OUTPUT = o.WAVE_BREAK_INDEX_OUTPUT = o.WAVE_RAD_OUTPUT = o.WAVE_BOT_ORB_VEL_OUTPUT = true;
      o.WAVE_LENGTH_OUTPUT = o.ROLLER_ENERGY_OUTPUT = o.ROLLER_STRESS_OUTPUT = true;
    }
    if (!roller_out) o.ROLLER_ENERGY_OUTPUT = o.ROLLER_STRESS_OUTPUT = o.ROLLER_DISSIPATION_OUTPUT = false;
    if (!hydro.waveflux) o.WAVE_VELOCITY_OUTPUT = o.WAVE_VELOCITY_MAGNITUDE_OUTPUT = false;
  }
  if (!wind.metsta_on && !wind.windcurve_on && !wind.windfield_on) {
    o.group(GROUP_WIND).list_no = 0;
    o.WIND_MAG_OUTPUT = o.WIND_STRESS_OUTPUT = o.WIND_STRESS_MAG_OUTPUT = false;
  }
  if (!wind.prescurve_on && !wind.presfield_on) o.ATM_PRESS_OUTPUT = false;

  const float now = flow_time.timehrs;
  for (int g = 1; g <= kOutputGroups; ++g) {
    OUTPUT_GROUP& gr = o.group(g);
    if (gr.list_no < 0 || gr.list_no > kTimeLists) {
      fatal_stop(Channel::Both, {"ERROR: Invalid output time list number:" + list_item(gr.list_no),
                                 "  The list number must be 0 to 4"});
    }
    if (gr.list_no == 0) {
      gr.is_on = false;
      gr.ntimes = 0;
      continue;
    }
    const OUTPUT_TIME_LIST& l = o.time_list(gr.list_no);
    gr.ntimes = l.ntimes;
    if (gr.ntimes == 0) {
      gr.is_on = false;
      continue;
    }
    gr.times = l.times;
    gr.next_index = 1;
    gr.is_on = true;
    while (gr.next_index <= gr.ntimes && static_cast<double>(now) > gr.times(gr.next_index) + 0.0001)
      gr.next_index += 1;
    gr.file_name = rtrim(first_chars(path_in_flowdir(gr.file_name, run_files.flowdir), kPathLen));
  }
  if (o.group(GROUP_TRANS).list_no > 0) {
    if (o.group(GROUP_SED).list_no == 0 && sed) copy_group(GROUP_SED, GROUP_TRANS);
    if (o.group(GROUP_SALT).list_no == 0 && sal) copy_group(GROUP_SALT, GROUP_TRANS);
  }
  if (o.group(GROUP_WAVE).list_no > 0 && o.group(GROUP_WAVEADV).list_no == 0 && o.OUTPUT_WAVE_DETAILS && waves)
    copy_group(GROUP_WAVEADV, GROUP_WAVE);
  if (!hydro.waveflux)
    o.TOTAL_VEL_OUTPUT = o.TOTAL_VEL_MAG_OUTPUT = o.WAVE_VELOCITY_OUTPUT = o.WAVE_VELOCITY_MAGNITUDE_OUTPUT = false;
  if (!o.TOTAL_VEL_OUTPUT) o.TOTAL_VEL_MAG_OUTPUT = false;

  // A dataset asked for by its switch, whose group has no times, would be missing without a word.
  if (!o.group(GROUP_ROUGH).is_on &&
      (o.MEAN_BED_SHEAR_STRESS_OUTPUT || o.NORMALIZED_APPARENT_ROUGHNESS_OUTPUT || o.NORMALIZED_BED_ROUGHNESS_OUTPUT)) {
    both("WARNING: Bed shear stress and roughness outputs need STRESS_OUT_TIMES_LIST");
    both("         with a time list: none of them is written.");
  }
  for (const OUTPUT_GROUP& gr : o.group)
    if (gr.is_on) check_output_directory(gr.file_name, "output file");
  if (hotstart.cold_start) {
    queue_removal(o.sol_file);
    for (const OUTPUT_GROUP& gr : o.group)
      if (gr.is_on) queue_removal(gr.file_name);
  }
  queue_removal(o.diag_file);
}

void queue_removal(const std::string& name) {
  // What no removal can clear (a directory) stops the set-up now, not half-way through the
  // removals with some earlier results already gone.
  if (directory_exists(rtrim(name))) delete_output_file(name);
  replace_at_start([name] { delete_output_file(name); });
}

void replace_at_start(std::function<void()> change) { output_work.at_start.push_back(std::move(change)); }

void REPLACE_EARLIER_RESULTS() {
  // Taken first: a change that stops the run must not be made again by a later call.
  std::vector<std::function<void()>> changes = std::move(output_work.at_start);
  output_work.at_start.clear();
  for (const auto& change : changes) change();
}

void check_output_directory(const std::string& file, const std::string& what) {
  std::string dir, base, ext;
  SPLIT_PATH(rtrim(file), dir, base, ext);
  if (is_blank(dir) || directory_exists(dir)) return;
  fatal_stop(Channel::Both, {"ERROR: The directory of the " + what + " " + rtrim(file) + " does not exist"});
}

void OUTPUT_SUMMARY() {
  const OUTPUT_SETTINGS& o = output;
  std::vector<std::string> lines = {"", "Global Output"};
  auto add = [&](const char* label, const std::string& value) { lines.push_back(std::string(label) + " " + value); };
  auto group_file = [&](int g) { return file_part(o.group(g).file_name); };
  const bool sed = sedpar.CALC_SEDIMENT_TRANSPORT, sal = saldata.sal_on;
  add("  Simulation Label:            ", rtrim(o.sim_label));
  add("  Water Level File:            ", group_file(GROUP_WSE));
  add("  Current Velocity File:       ", group_file(GROUP_VEL));
  if (o.group(GROUP_EDDY).is_on) add("  Eddy Viscosity File:         ", group_file(GROUP_EDDY));
  // The transport group lends its times and file to the sediment and salinity groups; its own
  // name is never written, so the files named are those the datasets go to, when they do.
  const bool sed_out = sed && o.group(GROUP_SED).is_on, sal_out = sal && o.group(GROUP_SALT).is_on;
  const std::string transport = group_file(sed_out ? GROUP_SED : GROUP_SALT);
  if (sed_out || sal_out) add("  Transport File:              ", transport);
  if (sed_out && sal_out && group_file(GROUP_SALT) != transport)
    add("  Salinity File:               ", group_file(GROUP_SALT));
  if (sed && o.group(GROUP_MORPH).is_on) add("  Morphology Change File:      ", group_file(GROUP_MORPH));
  if (o.group(GROUP_WAVE).is_on) add("  Wave File:                   ", group_file(GROUP_WAVE));
  if (o.group(GROUP_WIND).is_on) add("  Wind File:                   ", group_file(GROUP_WIND));
  if (o.group(GROUP_BEDCOMP).is_on) add("  Bed Composition File:        ", group_file(GROUP_BEDCOMP));
  if (o.group(GROUP_ROUGH).is_on) add("  Bed Shear Stress File:       ", group_file(GROUP_ROUGH));
  if (o.tecplot_on) add("  Tecplot Snapshot File:       ", rtrim(o.tecplot_dat_file));
  if (run_control.debugmode) add("  Diagnostic File:             ", rtrim(o.diag_file));
  if (o.obs_cells_on) {
    lines.push_back("Observation Cells");
    const std::array<const char*, 4> labels = {"  Time series increment:     ", "  Flow rate increment:       ",
                                               "  Transport increment:       ", "  Bed increment:             "};
    for (int j = 1; j <= 4; ++j)
      if (o.obs(j).is_on) lines.push_back(labels[static_cast<size_t>(j - 1)] + fmt_F(o.obs(j).increment, 8, 2) + " sec");
  }
  DiagBlock log;
  for (const std::string& l : lines) con(l);
  for (const std::string& l : lines) diag(l);
}

}  // namespace tav
