// The text outputs of a run, set up on the first call: the output point lists of a fixed-layout
// options file, the steering cycle an outside driver may be running (named in the simulation
// file's name), and the output files with their header lines. A later cycle of a chain appends
// to the component files its first cycle created, so the chain leaves one set of outputs.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"
#include "wave/wave.h"

namespace tav {

namespace {

// One point line of the fixed layout: i and j, free format, the rest of the line ignored.
void read_point(TextUnit& u, const std::string& what, int& i, int& j, int& rec) {
  ListReader r(u);
  r.read(i).read(j);
  if (!r.ok() || r.last_null() || r.slash_seen()) {
    std::string why = r.status() == kReadEnd ? "the file ends after record " + std::to_string(u.nrecords())
                                             : "record " + std::to_string(u.position()) + " holds no i and j";
    both("ERROR: Could not read " + what + " from the wave options file " + u.path() + ": " + why);
    stop_run("", false);
  }
  rec = u.position();
}

void read_points(TextUnit& u, long long n, const char* what, Array2<int>& cells, Array1<int>& recs) {
  std::vector<int> is, js, rs;
  for (long long k = 1; k <= n; ++k) {
    int i = 0, j = 0, rec = 0;
    read_point(u, std::string(what) + " " + std::to_string(k) + " of " + std::to_string(n), i, j, rec);
    is.push_back(i);
    js.push_back(j);
    rs.push_back(rec);
  }
  cells.resize(2, static_cast<int>(n));
  recs.resize(static_cast<int>(n));
  for (int k = 1; k <= static_cast<int>(n); ++k) {
    cells(1, k) = is[static_cast<size_t>(k - 1)];
    cells(2, k) = js[static_cast<size_t>(k - 1)];
    recs(k) = rs[static_cast<size_t>(k - 1)];
  }
}

// After the fixed layout's first line: |kout| selected points, the nest count (none when the file
// ends before it), and the nest points.
void fixed_point_lists() {
  WAVE_OPTIONS& o = wave.opt;
  TextUnit& u = wave.opt_unit;
  u.rewind();
  std::string first;
  u.read_record(first);
  read_points(u, std::llabs(o.kout), "selected cell", o.ijsel, o.ijsel_rec);
  o.inest = 0;
  ListReader r(u);
  r.read(o.inest);
  if (r.status() > 0) {
    both("ERROR: Could not read the number of nest cells from record " + std::to_string(u.position()) +
         " of the wave options file " + u.path());
    stop_run("", false);
  }
  if (o.inest >= 1) read_points(u, o.inest, "nest cell", o.ijnest, o.ijnest_rec);
}

// Every listed cell indexes the grid's planes: one outside the grid stops the run.
void check_cells(const Array2<int>& cells, const Array1<int>& recs, long long n, const char* what) {
  for (int k = 1; k <= static_cast<int>(n); ++k) {
    const int i = cells(1, k), j = cells(2, k);
    if (i >= 1 && i <= wave.NI && j >= 1 && j <= wave.NJ) continue;
    both("ERROR: The " + std::string(what) + " (" + std::to_string(i) + ", " + std::to_string(j) + ") in record " +
         std::to_string(recs(k)) + " of the wave options file " + wave.opt_unit.path() +
         " lies outside the grid of NI = " + std::to_string(wave.NI) + ", NJ = " + std::to_string(wave.NJ) + " cells");
    stop_run("", false);
  }
}

// A steered run resumed from a hot start continues the files of the run that wrote it.
void create(WaveOutFile& f, const std::string& path, bool append = false) {
  append = append || (run_control.runmode == RUN_STEERING && coupling.resume_records > 0);
  f.open(path, append);
  if (!append) f.line(wave_grid_header());
}

// The steering cycle of a chain: isteer and icycle from the simulation file's name.
void steering_cycle() {
  WAVE_STATIC_ARRAYS& w = wave;
  const std::string& name = w.files.simpath;
  w.isteer = 0;
  if (!sim_name_swsteer(name)) return;
  int cycle = 0;
  if (!sim_name_cycle_number(name, cycle)) {
    both("ERROR: The simulation file name " + name + " ends in swsteer without a cycle number before it");
    stop_run("", false);
  }
  w.isteer = 1;
  w.icycle = cycle;
}

}  // namespace

std::string wave_grid_header() { return list_item(wave.NI) + list_item(wave.NJ) + list_item(wave.dx); }

std::vector<WaveOutFile*> wave_out_files() {
  WAVE_STATIC_ARRAYS& w = wave;
  return {&w.obse_out,  &w.selht_out, &w.nest_out, &w.wave_out,  &w.brk_out,    &w.rads_out,
          &w.total_out, &w.swell_out, &w.sea_out,  &w.setup_out, &w.wavspc_out, &w.nst_out,
          &w.pts_out};
}

void wave_output_setup() {
  WAVE_STATIC_ARRAYS& w = wave;
  WAVE_OPTIONS& o = w.opt;

  if (w.opt_fixed) fixed_point_lists();
  check_cells(o.ijsel, o.ijsel_rec, std::llabs(o.kout), "selected cell");
  if (o.inest >= 1) check_cells(o.ijnest, o.ijnest_rec, o.inest, "nest cell");
  if (o.inest != 0) w.nest_out.open(w.files.nest);

  if (run_control.runmode == RUN_STEERING) o.irs = w.nrunup >= 1 ? 2 : 1;

  if (o.iolva == 0) create(w.wave_out, w.files.wave);
  bool later_cycle = false;
  if (o.iolva <= 0) {
    if (o.ibk >= 1) create(w.brk_out, w.files.brk);
    // An empty "total.wav" or "swell.wav" left in the working directory asks for the components.
    if (file_exists("total.wav")) o.iwet = -2;
    if (file_exists("swell.wav")) o.iwet = -3;
    steering_cycle();
    later_cycle = w.isteer == 1 && !sim_name_cycle_is(w.files.simpath, '1');
    if (o.iwet < 0) {
      if (o.iwet != -1) create(w.total_out, "total.wav", later_cycle);
      if (o.iwet != -2) {
        create(w.swell_out, "swell.wav", later_cycle);
        create(w.sea_out, "sea.wav", later_cycle);
      }
    }
  }
  if (o.kout >= 0 && o.irs >= 1 && o.iolva == 0) {
    create(w.rads_out, w.files.rads);
    if (o.irs >= 2) {
      if (o.iwet == -2) {
        if (w.isteer == 0) {
          w.setup_out.open("setup.wav", true);
          w.setup_out.line(wave_grid_header());
        } else if (!later_cycle) {
          // Cycle 1 starts the chain's set-up file beside the simulation file.
          create(w.setup_out, w.files.simdir + w.files.setup);
        } else {
          w.setup_out.open("setup.wav", true);
        }
      } else {
        create(w.setup_out, "setup.wav");
      }
    }
  }
}

}  // namespace tav
