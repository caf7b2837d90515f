// The last steps of the first call's set-up: the options iprp and iview reconciled, the second
// wave file and the nested spectral input found and positioned for the steering cycle of a chain
// (their cycle counts carried from run to run in "wave1.dat" and "nest1.dat"), the header of the
// spectral input (its frequencies and direction bins size every spectrum of the run), the restart
// skip of a hot-started steered run, and the headers of the spectra output files.
#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "io/io.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "wave/wave.h"

namespace tav {

namespace {

bool steered() { return run_control.runmode == RUN_STEERING; }

// A cycle count carried by a file in the working directory; cycle 1 of a chain starts afresh.
int read_cycle_file(const char* file, const char* first_cycle_line) {
  int c = 0;
  TextUnit u;
  u.open(file);
  ListReader r(u);
  r.read(c);
  const bool ok = r.ok() && !r.last_null() && !r.slash_seen();
  if (sim_name_cycle1(wave.files.simpath)) {
    con(first_cycle_line);
    return 0;
  }
  if (!ok) fatal_stop(Channel::Both, {std::string("ERROR: Could not read the cycle number from ") + file}, "", false);
  return c;
}

void write_cycle_file(const char* file, int cycle) {
  if (!write_file_atomically(file, list_item(cycle) + "\n"))
    fatal_stop(Channel::Both, {std::string("ERROR: Could not write the cycle file ") + file}, "", false);
  con("");
  con(" *** Please check Cycle Number ***");
  con("     You are in Cycle" + list_item(cycle));
  con("     Check Cycle Number is correct not!!");
  con(std::string(" *** Modify ") + file + " for correct cycle?");
  con("");
}

// The first value of a second-wave-file record header as an integer; false at the end of the file
// or when it is not one (both count as the end of the file).
bool spec2_record_index(TextUnit& u) {
  std::string rec;
  if (!u.read_record(rec)) return false;
  long long v = 0;
  ListReader r(rec);
  r.read(v);
  return r.ok() && !r.last_null() && !r.slash_seen();
}

// The counts and frequency list at the start of the second wave file; false when they cannot be
// read (the step that found the file ends there).
bool spec2_header(TextUnit& u, int& nf, int& nd, bool report) {
  u.rewind();
  std::string rec;
  if (!u.read_record(rec)) return false;
  if (report) wave.nspec2 = 1;
  ListReader r(fixlen(rec, 80));
  r.read(nf).read(nd);
  if (report) {
    r.read(wave.nspec2);
    con(" 2nd Wave File header =" + list_item(nf) + list_item(nd) + list_item(wave.nspec2));
    // The nest points of every spectrum are sized by it: each takes values of the file.
    if (wave.nspec2 > u.values_left())
      fatal_stop(Channel::Both,
                 {"ERROR: The second wave file " + u.path() + " gives " + std::to_string(wave.nspec2) +
                  " spectra per time but holds only " + std::to_string(u.values_left()) + " values after its header"},
                 "", false);
  }
  // A count the file cannot hold would fail the read: nothing is sized by it.
  if (nf > u.values_left()) return false;
  std::vector<float> f(static_cast<size_t>(std::max(nf, 0)));
  return wave_read_values(u, nf, f.data()) == FieldRead::Ok;
}

// Passes over one record of the second wave file: its header line (only its first value counts)
// and nf x nd values; false at its end or on a value that cannot be read.
bool skip_spec2_record(TextUnit& u, int nf, int nd) {
  if (!spec2_record_index(u)) return false;
  if (static_cast<double>(nf) * nd > static_cast<double>(u.values_left())) return false;
  std::vector<float> v(static_cast<size_t>(std::max(nf, 0)) * static_cast<size_t>(std::max(nd, 0)));
  return wave_read_values(u, static_cast<long long>(v.size()), v.data()) == FieldRead::Ok;
}

// The second wave file (iview >= 2) and its cycle (iview >= 1). False when it ends before the
// cycle's records: the run then ends as at the end of the spectral input.
bool second_wave_file() {
  WAVE_STATIC_ARRAYS& w = wave;
  WAVE_OPTIONS& o = w.opt;
  int nf2 = 0, nd2 = 0;
  if (o.iview >= 2 && file_exists(w.files.spec2)) {
    con(" *** 2nd Wave FILE FOUND ***");
    con("     Read 2nd wave file");
    con("");
    w.i2nd = 1;
    if (!w.spec2_unit.open(w.files.spec2))
      fatal_stop(Channel::Both, {"ERROR: Could not open the second wave file " + w.files.spec2}, "", false);
    spec2_header(w.spec2_unit, nf2, nd2, true);
  }
  if (o.iview < 1) return true;
  w.ncyc2 = 0;
  if (!steered() && file_exists("wave1.dat"))
    w.ncyc2 = read_cycle_file("wave1.dat", "*** 2nd Wave Steering No.1 Cycle ***");
  if (w.i2nd != 1) return true;
  if (sim_name_cycle_is(w.files.simpath, '2')) w.ncyc2 = 1;
  if (w.isteer != 1) return true;
  TextUnit& u = w.spec2_unit;
  for (long long k = 0; k < static_cast<long long>(w.ncyc2) * w.nspec2; ++k) {
    if (!skip_spec2_record(u, nf2, nd2)) {
      wave_input_ended();
      return false;
    }
  }
  // A file that ends exactly at the cycle's start begins again at its first record.
  if (spec2_record_index(u)) {
    u.backspace();
  } else {
    spec2_header(u, nf2, nd2, false);
    w.ncyc2 = 0;
  }
  write_cycle_file("wave1.dat", w.ncyc2 + 1);
  return true;
}

// The five- or six-line frequency block of a spectra file's header: five to a line.
void frequency_lines(WaveOutFile& f) {
  fmt_records(wave.nf0, 5, [](int k) { return fmt_ES(wave.freq0(k), 15, 7); },
              [&f](const std::string& rec) { f.line(rec); });
}

void nest_header(WaveOutFile& f) {
  const WAVE_STATIC_ARRAYS& w = wave;
  f.line(list_item(w.nf0) + list_item(w.nd0) + list_item(w.opt.inest) + list_item(w.grid_angle));
  frequency_lines(f);
}

// Arrays sized by the header: the preparation may insert one frequency bin and append two.
void size_spectrum_arrays() {
  WAVE_STATIC_ARRAYS& w = wave;
  try {
    w.freq0.resize(w.nf0);
    w.freq.resize(w.nf0 + 3);
    w.spec.resize(w.nf0 + 3, w.nd0);
    w.dfreq.resize(w.nf0 + 3);
    w.spec1d.resize(w.nf0 + 3);
    for (Array1<float>* a : {&w.theta, &w.cosdir, &w.sindir, &w.wspread}) a->resize(w.nd0);
    // Two more nest points stand at the ends of the seaward column.
    const long long nsp = std::max({w.nspec, w.nspec2, 1}) + 2LL;
    if (nsp > INT_MAX) throw std::length_error("nest points");
    w.xnest.resize(static_cast<int>(nsp));
    w.ynest.resize(static_cast<int>(nsp));
    w.hnest.resize(static_cast<int>(nsp));
    w.enest.resize(static_cast<int>(nsp));
    w.dnest.resize(static_cast<int>(nsp));
    w.nest_scratch.resize(w.nf0 + 3, w.nd0);
  } catch (const std::bad_alloc&) {
    fatal_stop(Channel::Both,
               {"ERROR: not enough memory for spectra of " + std::to_string(w.nf0) + " frequencies and " +
                std::to_string(w.nd0) + " directions (spectral input " + w.spec_unit.path() + ")"},
               "", false);
  } catch (const std::length_error&) {
    fatal_stop(Channel::Both,
               {"ERROR: not enough memory for spectra of " + std::to_string(w.nf0) + " frequencies and " +
                std::to_string(w.nd0) + " directions (spectral input " + w.spec_unit.path() + ")"},
               "", false);
  }
}

// The header of the spectral input: nf0 and nd0 (with nested input also nspec and the parent
// grid's angle), then the frequencies.
void spectral_input_header() {
  WAVE_STATIC_ARRAYS& w = wave;
  TextUnit& u = w.spec_unit;
  const std::string& path = u.path();
  const bool nested = w.opt.ibnd != 0;
  ListReader r(u);
  r.read(w.nf0).read(w.nd0);
  if (nested) r.read(w.nspec).read(w.pangle);
  if (!r.ok() || r.last_null() || r.slash_seen())
    fatal_stop(Channel::Both,
               {"ERROR: Could not read the header of the spectral input " + path + " (" +
                (nested ? "nf0, nd0, nspec and pangle" : "nf0 and nd0") + ") ending at record " +
                std::to_string(u.position())},
               "", false);
  if (nested) {
    const float a = w.grid_angle;
    if (a >= 330.0f && std::fabs(w.pangle) <= 10.0f)
      w.pangle += 360.0f;
    else if (std::fabs(a) <= 10.0f && w.pangle >= 330.0f)
      w.pangle -= 360.0f;
    if (w.nspec < 1)
      fatal_stop(Channel::Both,
                 {"ERROR: The spectral input " + path + " gives " + std::to_string(w.nspec) +
                  " spectra per time: at least 1 is needed"},
                 "", false);
  }
  if (w.nf0 < 2)
    fatal_stop(Channel::Both,
               {"ERROR: The spectral input " + path + " gives " + std::to_string(w.nf0) +
                " frequencies: at least 2 are needed"},
               "", false);
  if (w.nd0 < 1)
    fatal_stop(Channel::Both,
               {"ERROR: The spectral input " + path + " gives " + std::to_string(w.nd0) +
                " direction bins: at least 1 is needed"},
               "", false);
  // Nothing is sized by the counts before the file shows it holds them: the frequencies are read
  // first (they increase, so each is a value of its own in the file), then the values of a
  // spectrum must be there, when the file holds any record at all.
  std::vector<float> freqs;
  ListReader fr(u);
  for (int k = 1; k <= w.nf0; ++k) {
    float f = 0.0f;
    fr.read(f);
    if (fr.status() == kReadEnd) wave_read_stop(u, "spectral input", "the frequency list", FieldRead::End);
    if (!fr.ok() || fr.last_null() || fr.slash_seen() || !std::isfinite(f))
      wave_read_stop(u, "spectral input", "the frequency list", FieldRead::Bad);
    // A frequency of zero or below has no period: every wave number of its bin would be wrong.
    if (k == 1 && !(f > 0.0f))
      fatal_stop(Channel::Both,
                 {"ERROR: The frequencies of the spectral input " + path + " must be above zero: frequency 1 is " +
                  (std::ostringstream() << f).str() + " (record " + std::to_string(u.position()) + ")"},
                 "", false);
    if (k > 1 && !(f > freqs.back()))
      fatal_stop(Channel::Both,
                 {"ERROR: The frequencies of the spectral input " + path + " do not increase: frequency " +
                  std::to_string(k) + " is" + list_item(f) + " after" + list_item(freqs.back()) + " (record " +
                  std::to_string(u.position()) + ")"},
                 "", false);
    freqs.push_back(f);
  }
  const long long held = u.values_left();
  if (held > 0 && static_cast<double>(w.nf0) * w.nd0 > static_cast<double>(held))
    fatal_stop(Channel::Both,
               {"ERROR: The spectral input " + path + " gives " + std::to_string(w.nf0) + " frequencies and " +
                std::to_string(w.nd0) + " direction bins but holds only " + std::to_string(held) +
                " values after its frequency list, fewer than one spectrum"},
               "", false);
  if (nested && held > 0 && static_cast<double>(w.nspec) * w.nf0 * w.nd0 > static_cast<double>(held))
    fatal_stop(Channel::Both,
               {"ERROR: The spectral input " + path + " gives " + std::to_string(w.nspec) +
                " spectra per time but holds only " + std::to_string(held) + " values after its frequency list"},
               "", false);
  size_spectrum_arrays();
  for (int k = 1; k <= w.nf0; ++k) w.freq0(k) = freqs[static_cast<size_t>(k - 1)];
}

}  // namespace

void wave_input_ended() { con("end of file encountered reading boundary spectrum"); }

FieldRead wave_skip_spectrum(TextUnit& u, bool& in_values) {
  in_values = false;
  double t = 0.0;
  float v[4] = {};
  ListReader r(u);
  r.read(t).read(v[0]).read(v[1]).read(v[2]).read(v[3]);
  if (r.status() == kReadEnd) return FieldRead::End;
  if (r.status() > 0) wave_read_stop(u, "spectral input", "a record header", FieldRead::Bad);
  std::vector<float> values(static_cast<size_t>(wave.nf0) * static_cast<size_t>(wave.nd0));
  const FieldRead fr = wave_read_values(u, static_cast<long long>(values.size()), values.data());
  if (fr == FieldRead::Bad) wave_read_stop(u, "spectral input", "the values of a spectrum", fr);
  in_values = fr == FieldRead::End;
  return fr;
}

bool wave_spectral_header() {
  WAVE_STATIC_ARRAYS& w = wave;
  WAVE_OPTIONS& o = w.opt;

  if (o.iprp == 2 && o.iview == 2) {
    con("*** Conflict: iprp(=iview)= 2, reset to 0 ***");
    o.iprp = 0;
  }
  if (o.iprp == 2 && o.iview == 1) {
    con("*** Given: iview=1 but iprp=2, reset to 0 ***");
    o.iview = 0;
  }
  if (!second_wave_file()) return false;
  if (o.iprp == 1 && w.i2nd == 0) o.iview = 0;

  if (o.ibnd != 0) {
    if (file_exists("nest.dat")) {
      w.spec_unit.close();
      if (!w.spec_unit.open("nest.dat"))
        fatal_stop(Channel::Both, {"ERROR: Could not open the nested spectral input nest.dat"}, "", false);
      w.nestfile = true;
      con("");
      con(" *** nest.dat FILE FOUND ***");
      con("     Read new nested spectral input file");
      con("");
    }
    w.nestcyc = 0;
    if (file_exists("nest1.dat")) w.nestcyc = read_cycle_file("nest1.dat", "*** Start Steering No.1 Cycle ***");
    if (w.nestfile) write_cycle_file("nest1.dat", w.nestcyc + 1);
  }
  spectral_input_header();

  if (o.kout > 0 && o.iolva != 2) {
    w.obse_out.line(list_item(w.nf0) + list_item(w.nd0));
    frequency_lines(w.obse_out);
  }

  // A hot-started steered run skips the spectra of the time already simulated: those the run
  // that wrote the file took, where the file carries its wave state, else one per interval.
  const int resumed = steered() ? coupling.resume_records : 0;
  if (resumed > 0 || (steered() && steering.nwaverec == 1 && !hotstart.cold_start && steering.steerint > 0.0f)) {
    const int k = resumed > 0 ? resumed : static_cast<int>(flow_time.timesec / steering.steerint);
    both("");
    both(" Skipping" + list_item(k) + " spectra");
    for (int n = 0; n < k; ++n) {
      bool in_values = false;
      if (wave_skip_spectrum(w.spec_unit, in_values) != FieldRead::Ok) {
        if (in_values) wave_input_ended();
        return false;
      }
    }
  }

  w.inst = 0;
  if (o.inest >= 1) {
    nest_header(w.nest_out);
    const bool cycle1 = sim_name_cycle1(w.files.simpath);
    if (o.iview >= 1) {
      if (w.isteer == 1 && !cycle1 && file_exists("wav.spc")) {
        w.wavspc_out.open("wav.spc", true);
      } else {
        w.wavspc_out.open("wav.spc");
        nest_header(w.wavspc_out);
      }
    }
    if (cycle1) {
      w.inst = 1;
      w.nst_out.open("nst.dat");
      nest_header(w.nst_out);
    } else if (file_exists("nst.dat")) {
      w.inst = 1;
      w.nst_out.open("nst.dat", true);
    }
  }
  return true;
}

}  // namespace tav
