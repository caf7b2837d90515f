// The first call's files before the options: the options file, the spectral input and the depth
// file, the structure file, the wind field file and the wind cycle of chained runs.
#include <fstream>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "services/run_records.h"
#include "wave/wave.h"

namespace tav {

namespace {

void open_input(TextUnit& unit, const std::string& path, const char* what) {
  if (!unit.open(path)) {
    both(std::string("ERROR: Could not open the ") + what + " " + path);
    stop_run("", false);
  }
}

// The wind field file's first record, two integers; the unit is closed when they cannot be read.
bool open_wind(const std::string& path) {
  TextUnit& u = wave.wind_unit;
  if (!u.open(path)) return false;
  int a = 0, b = 0;
  ListReader r(u);
  r.read(a).read(b);
  if (r.ok() && !r.last_null() && !r.slash_seen()) return true;
  u.close();
  return false;
}

void cycle_lines(int cycle) {
  con("");
  con(" *** Please check Cycle Number ***");
  con("     You are in Cycle" + list_item(cycle));
  con("     Check Cycle Number is correct not!!");
  con(" *** Modify wind1.dat for correct cycle?");
  con("");
}

}  // namespace

void wave_open_inputs() {
  open_input(wave.opt_unit, wave.files.opts, "wave options file");
  open_input(wave.spec_unit, wave.files.spec, "spectral input file");
  open_input(wave.dep_unit, wave.files.dep, "depth file");
}

void wave_open_structure_file() {
  TextUnit& u = wave.struct_unit;
  const std::string& name = wave.files.struc;
  // Created empty when missing, never truncated when it exists; a FIFO or a device in its place
  // would block the run or feed it without end.
  if (const std::string problem = output_place_problem(name); !problem.empty()) {
    both("ERROR: The structure file " + name + " " + problem);
    stop_run("", false);
  }
  if (!file_exists(name)) std::ofstream(name, std::ios::out | std::ios::app);
  std::string rec;
  if (u.open(name)) {
    if (u.read_record(rec))
      u.backspace();
    else
      u.close();
  }
  if (file_exists("struct.dat")) {
    wave_note(" *** struct.dat FILE FOUND ***");
    wave_note("     Read struct.dat file");
    wave_note("");
    u.open("struct.dat");
  }
}

void wave_open_wind_file() {
  const bool steered = run_control.runmode == RUN_STEERING;
  wave.iwindf = 0;
  if (file_exists("wind.dat")) {
    con(" *** wind FILE FOUND ***");
    con("      Read wind.dat");
    con("");
    if (steered) {
      diag(" *** wind FILE FOUND ***");
      diag("     Read wind file");
      diag("");
    }
    if (open_wind("wind.dat")) {
      wave.iwindf = 1;
      return;
    }
  }
  if (file_exists(wave.files.wind)) {
    wave_note(" *** wind FILE FOUND ***");
    wave_note("     Read wind file");
    wave_note("");
    if (open_wind(wave.files.wind)) wave.iwindf = 1;
  }
}

void wave_wind_cycle() {
  int c = 0;
  auto write_cycle = [&c] {
    if (!write_file_atomically("wind1.dat", list_item(c + 1) + "\n")) {
      both("ERROR: Could not write the wind cycle file wind1.dat");
      stop_run("", false);
    }
    cycle_lines(c + 1);
  };
  if (file_exists("wind1.dat")) {
    TextUnit u;
    u.open("wind1.dat");
    ListReader r(u);
    r.read(c);
    const bool read_ok = r.ok() && !r.last_null() && !r.slash_seen();
    // The first run of a chain starts it afresh, whatever the file holds.
    if (sim_name_cycle1(wave.files.simpath)) {
      c = 0;
      con("*** Wind Steering No.1 Cycle ***");
    } else if (!read_ok) {
      both("ERROR: Could not read the cycle number from wind1.dat");
      stop_run("", false);
    }
    write_cycle();
  }
  if (wave.iwindf == 1 || file_exists(wave.files.wind)) write_cycle();
  wave.windcyc = c;
}

}  // namespace tav
