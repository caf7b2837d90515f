// WAVE_MODEL: the order of the wave model's phases. A first call reads the simulation file and
// every input and sets the model up; then the loop over incident spectra runs, each spectrum in
// one pass or, with iview >= 1, in two (the second in the frame turned by 180 degrees). A steered
// run ends the call after one spectrum, and its later calls skip the set-up: everything the first
// call read stays in `wave`, and every sequential input continues where the last call stopped.
#include <cmath>
#include <string>
#include <utility>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "wave/wave.h"

namespace tav {

namespace {

bool steered() { return run_control.runmode == RUN_STEERING; }

// Only the breaking formulas 2 and 4 are used from the second spectrum on.
void keep_breaking_formula() {
  int& k = wave.opt.iwvbk;
  if (k != 2 && k != 4) k = 2;
}

void banner() {
  const std::string stars(39, '*');
  con("TAV-Wave V-1.0, last update 12 Dec 2026");
  con(stars);
  con(" Spectral wave transformation: refraction, diffraction,");
  con(" breaking, reflection, wind and wave-current interaction");
  con(stars);
  con("");
}

void flush_outputs() {
  for (WaveOutFile* f : wave_out_files()) f->flush();
}

void commit_outputs() {
  for (const WaveOutFile* f : wave_out_files()) f->check_place();
  for (WaveOutFile* f : wave_out_files()) f->commit();
}

// Every place is checked now, so that the release cannot fail on one that was known to be bad.
void hold_outputs() {
  for (const WaveOutFile* f : wave_out_files()) f->check_place();
  wave.outputs_held = true;
}

// Steps of the first call up to the spectrum loop. False when the spectral input ended during
// the set-up (a steered restart that skips past its end).
bool first_call() {
  WAVE_STATIC_ARRAYS& w = wave;
  // The reflection coefficient lists take ark and arkr as their defaults when they are built.
  w.wl_in.fill(0.0f);
  w.nestfile = false;
  w.g_wave = 9.806f;
  w.pi = 3.1415927f;
  w.pi_half = 1.5707964f;
  w.twopi = 6.2831855f;
  w.deg2rad = 0.017453292f;
  w.spec_stamp.high = 0;
  w.icycle = 0;

  if (steered()) {
    std::string path;
    WAVE_SIM_PATH(path);
  } else {
    banner();
    std::string path;
    SIM_FILE_ARG(run_control.args, path);
    READ_SIM_FILE(path);
  }
  wave_open_inputs();
  wave_open_structure_file();
  wave_open_wind_file();
  wave_wind_cycle();
  wave_read_options();
  wave_read_depth_grid();
  wave_read_structures();
  wave_read_field_files();
  wave_output_setup();
  const bool more = wave_spectral_header();
  wave_check_block_cells();
  // Only now, with every input read, are the previous run's outputs replaced; in a steered run
  // only once the flow's set-up is complete too.
  stop_if_signalled("during the set-up");
  if (steered())
    hold_outputs();
  else
    commit_outputs();
  w.set_up = true;
  if (!more) return false;

  w.spec_count = 0;
  wave_orient(0);
  if ((w.opt.iprp == 1 && w.iwindf == 1) || w.opt.iwnd == 1) {
    w.wind_unit.close();
    w.iwindf = 0;
  }
  keep_breaking_formula();
  if (steered() && w.opt.irs == 0) w.opt.irs = 1;
  return true;
}

// One incident spectrum in one or two passes; false at the end of the spectral input.
bool one_spectrum() {
  WAVE_STATIC_ARRAYS& w = wave;
  for (const std::string& line : wave_options_echo_lines()) wave_note(line);

  ++w.spec_count;
  if (w.nestfile && w.spec_count == 2) {
    con("");
    con(" inside time loop, itms = " + list_item(w.spec_count));
    con("");
    // A chained run with nested input transforms exactly one spectrum, then ends in order.
    if (w.isteer == 1) {
      flush_outputs();
      con_flush();
      throw RunStop{false, 0};
    }
  }

  w.pass_no = 0;
  w.no_waves = true;
  for (;;) {
    if (w.opt.iview >= 1) {
      ++w.pass_no;
      if (w.pass_no == 1) wave_orient(0);
    }
    w.nspcur = w.pass_no == 2 ? w.nspec2 : w.nspec;
    wave_pass_init();
    // Pass 2 marches the depth of pass 1.
    if (w.pass_no != 2) wave_depth_of_spectrum();
    const PassInput input = wave_prepare_pass();
    if (input == PassInput::End) return false;
    if (input == PassInput::March) {
      wave_pass_period();
      if (!wave_calm_pass()) {
        wave_before_march();
        BOUNDARY_SPECTRUM();
        SPECTRAL_MARCH(w.ndeep);
        w.no_waves = false;
      }
    }
    if (w.opt.irs >= 1) WAVE_FORCING();
    WAVE_TEXT_OUTPUT();
    if (w.pass_no != 1) break;
    wave_turn_swell_sea();
  }
  if (w.opt.iolva >= 1) WAVE_OLVA_OUTPUT();
  flush_outputs();
  return true;
}

}  // namespace

void wave_note(std::string_view line) {
  if (steered())
    both(line);
  else
    con(line);
}

void wave_release_held_outputs() {
  WAVE_STATIC_ARRAYS& w = wave;
  if (!w.outputs_held) return;
  w.outputs_held = false;
  commit_outputs();
  if (w.olva_held.empty()) return;
  const std::string temp = std::move(w.olva_held);
  w.olva_held.clear();
  if (!commit_temp_file(temp, w.files.olva))
    fatal_stop(Channel::Both, {"ERROR: COULD NOT WRITE DATASET - Dataset", " File: " + w.files.olva}, "", false);
}

void wave_drop_held_outputs() {
  WAVE_STATIC_ARRAYS& w = wave;
  if (!w.olva_held.empty()) remove_file(w.olva_held);
  w.olva_held.clear();
  w.outputs_held = false;
}

void WAVE_MODEL() {
  WAVE_STATIC_ARRAYS& w = wave;
  bool more = true;
  if (steered() && steering.nwaverec > 1 && w.set_up) {
    wave_orient(0);
    keep_breaking_formula();
    if (w.opt.irs == 0) w.opt.irs = 1;
  } else {
    more = first_call();
  }
  while (more) {
    more = one_spectrum();
    if (!more || steered()) break;
    // The outputs of the spectrum are written and flushed: a stop asked for by a signal ends here.
    stop_if_signalled("after spectrum " + std::to_string(w.spec_count));
    wave_exchange_dims(false);
    wave_orient(0);
    keep_breaking_formula();
  }
  if (!more && w.i2nd == 1) w.spec2_unit.close();
  // The caller sees the simulation grid's NI and NJ; the output planes stay in the marching
  // frame that grid_orient names.
  w.opt_unit.close();
  wave_exchange_dims(false);
}

void WAVE_MODEL_RESUME() {
  WAVE_STATIC_ARRAYS& w = wave;
  const bool more = first_call();
  // The spectra of the run that wrote the hot start were counted: the next one is not the first
  // of a run (which replaces the wave OLVA file an earlier run left).
  w.spec_count = coupling.resume_records;
  if (!more && w.i2nd == 1) w.spec2_unit.close();
  w.opt_unit.close();
  wave_exchange_dims(false);
}

void wave_pass_init() {
  WAVE_STATIC_ARRAYS& w = wave;
  w.brk_flag.fill(0);
  w.brk_diss.fill(0.0f);
  w.runupfac.fill(1.0f);
  w.spec.fill(0.0f);
  // A pass that is not marched has no point spectra (not those of the last march).
  w.pt_spec.fill(0.0f);
  // Pass 2 keeps the currents, the wind and the forcing of pass 1.
  if (w.pass_no != 2) {
    for (Array2<float>* p : {&w.curu, &w.curv, &w.wndx, &w.wndy, &w.rs_fx, &w.rs_fy, &w.swell_hgt, &w.swell_per,
                             &w.swell_dir, &w.sea_hgt, &w.sea_per, &w.sea_dir})
      p->fill(0.0f);
  }
  for (Array2<float>* p : {&w.rs_xx, &w.rs_xy, &w.rs_yy, &w.drs_xx_dx, &w.drs_xy_dx, &w.drs_xy_dy, &w.drs_yy_dy})
    p->fill(0.0f);
  if (w.pass_no != 2) w.roll_c.fill(0.0f);
  w.mudf.fill(0.0f);
  w.coldmin.fill(999.0f);
  w.istrfirst = 10000;
  w.bndrowfac.fill(1.0f);
  w.icell.fill(1);
  w.spec1d.fill(0.0f);
  w.wspread.fill(0.0f);
  w.iprp_pass = w.opt.iprp;
  // A pass that ends before its block step has no block cells.
  w.blocks.clear();
  w.block_on = 0;
  w.jd1 = 1;
  w.fastmode = 0;
  con("");
  wave_note(" inside time loop, itms = " + list_item(w.spec_count));
  con("");
}

void wave_pass_period() {
  WAVE_STATIC_ARRAYS& w = wave;
  w.tpeak = 1.0f / w.fpeak;
  const float ts = w.tpeak / 1.05f;
  con(" TS(=TP/1.05)" + list_item(ts));
  con("");
  w.wlen0 = 1.56f * ts * ts;
}

bool wave_calm_pass() {
  WAVE_STATIC_ARRAYS& w = wave;
  if (w.pass_no != 2 || w.hsin >= 0.001f) return false;
  if (std::fabs(w.winddir) < 2.1f && w.windspd >= 0.1f) return false;
  w.view_hgt.fill(0.0f);
  w.wave_per.fill(0.0f);
  w.wave_dir.fill(0.0f);
  return true;
}

void wave_before_march() {
  WAVE_STATIC_ARRAYS& w = wave;
  // Where a weak slope cannot refract the waves onto the coast, a current across the marching
  // axis stronger than the one along it is turned against the waves.
  if (w.hsin >= 0.001f && w.grid_orient == 0 && w.opt.icur >= 1 && w.fricmax < 0.005f) {
    const float hf2 = w.hsin * w.fpeak * w.fpeak;
    for (int j = 1; j <= w.NJ; ++j) {
      for (int i = 1; i <= w.NI - 1; ++i) {
        const float s = std::max(0.02f, (w.dep(i, j) - w.dep(i + 1, j)) / w.dxl(i));
        if (hf2 / (s * s) < 20.0f && std::fabs(w.curv(i, j)) > std::fabs(w.curu(i, j))) {
          w.curu(i, j) = -std::fabs(w.curv(i, j));
          w.ucorn(i, j) = -std::fabs(w.vcorn(i, j));
        }
      }
    }
  }
  // The bin nearest to the peak frequency; the lowest wins ties.
  w.kpeak = 1;
  float best = 1.0f;
  for (int k = 1; k <= w.nf; ++k) {
    const float d = std::fabs(w.freq(k) - w.fpeak);
    if (d < best) {
      best = d;
      w.kpeak = k;
    }
  }
  w.frefl_on = w.opt.iark >= 1 ? 1 : 0;
  w.refl_on = w.opt.iarkr >= 1 ? 1 : 0;
  for (int j = 1; j <= w.NJ; ++j) w.rowmdir(j) = w.bnddir;
}

void wave_turn_swell_sea() {
  WAVE_STATIC_ARRAYS& w = wave;
  if (w.opt.iwet != -3 && w.opt.iwet != -1) return;
  const int ni = w.NI, nj = w.NJ;
  for (Array2<float>* p : {&w.swell_hgt, &w.sea_hgt, &w.swell_per, &w.sea_per, &w.swell_dir, &w.sea_dir}) {
    Array2<float>& a = *p;
    // Each cell changes place with its mirror through the centre; the centre cell stays.
    for (int j = 1; j <= nj; ++j) {
      for (int i = 1; i <= ni; ++i) {
        const int i2 = ni + 1 - i, j2 = nj + 1 - j;
        if (j < j2 || (j == j2 && i < i2)) std::swap(a(i, j), a(i2, j2));
      }
    }
  }
}

}  // namespace tav
