// The incident spectrum of a pass: the next record of the spectral input (or, in pass 2 of a
// two-pass run, of the second wave file), its wind, peak frequency and water level, its time
// stamp, and its nf0 x nd0 densities into spec(k, j). A record is a header (five values in plain
// form; one line of up to eight values with nested input) followed by the values, the direction
// index fastest in the file. The end of the input ends the run of the wave model.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "services/run_records.h"
#include "wave/wave.h"

namespace tav {

namespace {

bool steered() { return run_control.runmode == RUN_STEERING; }

// trunc() of a stamp as an int, saturated: a record index far beyond a date-time stays finite.
int trunc_int(double v) {
  if (!(v > -2147483648.0)) return v != v ? 0 : -2147483647 - 1;
  if (v >= 2147483647.0) return 2147483647;
  return static_cast<int>(v);
}

}  // namespace

void wave_stamp_from_idate() {
  WAVE_STATIC_ARRAYS& w = wave;
  w.spec_stamp.high = trunc_int(w.idate / 100000.0);
  w.spec_stamp.low = trunc_int(std::fmod(w.idate, 100000.0));
  if (w.idate < 100000000.0) {
    w.spec_stamp.high = 0;
    w.spec_stamp.low = trunc_int(w.idate);
  }
}

namespace {

// The plain record header: idate, wind speed, wind direction, peak frequency, water level, in one
// free-format read. False at the end of the input; a value that is not a number stops the run.
bool plain_header(TextUnit& u) {
  WAVE_STATIC_ARRAYS& w = wave;
  ListReader r(u);
  r.read(w.idate).read(w.windspd).read(w.winddir).read(w.fpeak).read(w.sptide);
  if (r.status() == kReadEnd) return false;
  // A wind, peak frequency or water level that is not a number would give a field of zeros.
  const bool finite = std::isfinite(w.idate) && std::isfinite(w.windspd) && std::isfinite(w.winddir) &&
                      std::isfinite(w.fpeak) && std::isfinite(w.sptide);
  if (r.status() > 0 || !finite) wave_read_stop(u, "spectral input", "the record header", FieldRead::Bad);
  return true;
}

// Rewinds the spectral input to its first record: its header line is passed and its frequency
// list read again.
void rewind_to_first_record(TextUnit& u) {
  u.rewind();
  std::string head;
  u.read_record(head);
  std::vector<float> f(static_cast<size_t>(wave.nf0));
  const FieldRead r = wave_read_values(u, wave.nf0, f.data());
  if (r != FieldRead::Ok) wave_read_stop(u, "spectral input", "the frequency list", r);
}

// Passes over one line-form record: its header line and its values.
FieldRead skip_line_record(TextUnit& u, bool& in_values) {
  in_values = false;
  std::string line;
  if (!u.read_record(line)) return FieldRead::End;
  std::vector<float> v(static_cast<size_t>(wave.nf0) * static_cast<size_t>(wave.nd0));
  const FieldRead r = wave_read_values(u, static_cast<long long>(v.size()), v.data());
  if (r == FieldRead::Bad) wave_read_stop(u, "spectral input", "the values of a spectrum", r);
  in_values = r == FieldRead::End;
  return r;
}

enum class Header { Read, End };

// "nest.dat" read past its end goes back to its last complete set of records (set n) and reads
// that set's header line again. A file without a complete set, or a second reset (which could
// only repeat the same set for ever), ends the input.
Header reset_nest_file(TextUnit& u, long long n, std::string& line) {
  WAVE_STATIC_ARRAYS& w = wave;
  if (n < 1 || w.nest_resets >= 1) {
    wave_input_ended();
    return Header::End;
  }
  ++w.nest_resets;
  con("");
  con(" *** Reset Input Spectrum to No." + list_item(static_cast<int>(n)));
  con("");
  rewind_to_first_record(u);
  for (long long k = 0; k < (n - 1) * w.nspcur; ++k) {
    bool in_values = false;
    if (skip_line_record(u, in_values) != FieldRead::Ok) {
      wave_input_ended();
      return Header::End;
    }
  }
  if (!u.read_record(line)) {
    wave_input_ended();
    return Header::End;
  }
  return Header::Read;
}

// The line-form header of nested input, after the records of earlier cycles are passed over.
// `stamped` tells whether the line gave all eight values (else the previous stamp stays).
Header line_header(bool& stamped) {
  WAVE_STATIC_ARRAYS& w = wave;
  TextUnit& u = w.spec_unit;
  const long long to_pass = static_cast<long long>(w.nestcyc) * w.nspcur;
  std::string line;
  bool have_line = false;
  long long passed = 0;
  bool in_values = false;
  while (passed < to_pass && skip_line_record(u, in_values) == FieldRead::Ok) ++passed;
  if (passed < to_pass) {
    if (!w.nestfile) {
      // The SPEC file in the nested role is not reset.
      if (in_values) {
        wave_input_ended();
        return Header::End;
      }
      both("ERROR: The spectral input " + u.path() + " ends at the header of record " + std::to_string(passed + 1) +
           " while the records of " + std::to_string(w.nestcyc) + " earlier cycles are passed over");
      stop_run("", false);
    }
    if (reset_nest_file(u, passed / w.nspcur, line) == Header::End) return Header::End;
    have_line = true;
  }
  if (!have_line && !u.read_record(line)) {
    if (!w.nestfile) return Header::End;
    if (reset_nest_file(u, w.nestcyc, line) == Header::End) return Header::End;
  }
  // Up to eight values; those before a gap or a value that is not a number are taken.
  w.hnest(1) = 0.0f;
  float* dest[] = {&w.windspd, &w.winddir, &w.fpeak, &w.sptide, &w.xnest(1), &w.ynest(1), &w.hnest(1)};
  const int n = wave_line_header_values(u, line, w.idate, dest);
  stamped = n == 8;
  return Header::Read;
}

// The record header of pass 2 from the second wave file: taken only when its line holds all eight
// values.
void second_file_header() {
  WAVE_STATIC_ARRAYS& w = wave;
  std::string line;
  if (!w.spec2_unit.read_record(line)) return;  // its end: the values meet it next
  ListReader r(fixlen(line, 150));
  double index = 0.0;
  float ws = 0.0f, wd = 0.0f, fp = 0.0f, wl = 0.0f, xn = 0.0f, yn = 0.0f, hn = 0.0f;
  r.read(index).read(ws).read(wd).read(fp).read(wl).read(xn).read(yn).read(hn);
  if (!r.ok() || r.slash_seen()) return;
  for (float v : {ws, wd, fp, wl, xn, yn, hn})
    if (!std::isfinite(v) || !std::isfinite(index))
      wave_read_stop(w.spec2_unit, "second wave", "the record header", FieldRead::Bad);
  w.windspd = ws;
  w.winddir = std::fabs(ws) < 0.001f ? 0.0f : wd;
  if (std::fabs(fp) > 0.001f) w.fpeak = fp;
  if (w.iprp_pass == 1) w.windspd = 0.0f;
  w.xnest(1) = xn;
  w.ynest(1) = yn;
  w.hnest(1) = hn;
  con(" Wave Spc Input Index =" + list_item(index));
}

void report_stamp() {
  WAVE_STATIC_ARRAYS& w = wave;
  SpecStamp& s = w.spec_stamp;
  if (w.iprp_pass == 1) w.windspd = 0.0f;
  if (s.high < 1) {
    s.low = std::max({s.low, w.spec_count, w.icycle});
    con("Wave Input Index =" + fmt_I(s.low, 8));
  } else if (s.low > 9999) {
    con("Wave Input Index =" + fmt_I(s.high, 8) + fmt_I(s.low, 5));
  } else {
    // Both fields together print the ten digits of a date-time index.
    con("Wave Input Index =" + fmt_I(s.high / 10, 7) + fmt_I(s.low + 100000LL * (s.high % 10), 6));
  }
  con("");
}

// Record header of passes 0 and 1 with its stamp; false at the end of the input.
bool record_header() {
  WAVE_STATIC_ARRAYS& w = wave;
  TextUnit& u = w.spec_unit;
  if (w.opt.ibnd != 0) {
    bool stamped = false;
    if (line_header(stamped) == Header::End) return false;
    if (stamped) wave_stamp_from_idate();
  } else if (steered()) {
    if (plain_header(u)) {
      wave_stamp_from_idate();
    } else {
      // A steered run outlasting its input starts it again.
      con("");
      con(" *** Reset Input Spectrum ***");
      con("");
      rewind_to_first_record(u);
      if (!plain_header(u)) {
        wave_input_ended();
        return false;
      }
      w.spec_stamp.high = trunc_int(w.idate / 100000.0);
      w.spec_stamp.low = trunc_int(std::fmod(w.idate, 100000.0)) + w.spec_count - 1;
    }
  } else {
    if (!plain_header(u)) return false;
    wave_stamp_from_idate();
  }
  report_stamp();
  return true;
}

}  // namespace

PassInput wave_spectrum_input() {
  WAVE_STATIC_ARRAYS& w = wave;
  w.nf = w.nf0;
  w.jd2 = w.nd0;
  w.freq.fill(0.0f);
  for (int k = 1; k <= w.nf0; ++k) w.freq(k) = w.freq0(k);
  w.jmid = (w.nd0 + 1) / 2;

  TextUnit* values = &w.spec_unit;
  if (w.pass_no == 2) {
    // Pass 2 marches in the frame turned by 180 degrees: so is its wind.
    w.winddir /= 0.017453292f;
    if (w.winddir < 0.0f) w.winddir += 360.0f;
    w.winddir -= 180.0f;
    if (w.i2nd != 1) {
      // No spectrum for pass 2: only a wind can make waves in it.
      w.hsin = 0.0f;
      return std::fabs(w.winddir) < 120.0f || w.iwindf == 1 ? PassInput::March : PassInput::Outputs;
    }
    second_file_header();
    values = &w.spec2_unit;
  } else {
    if (!record_header()) return PassInput::End;
    wave_exchange_dims(false);
    wave_orient(0);
  }

  std::vector<float> v(static_cast<size_t>(w.nf0) * static_cast<size_t>(w.nd0));
  // The nest point's height of the record just read; pass 2 may keep that of pass 1.
  const float height = w.opt.ibnd != 0 && w.pass_no != 2 ? w.hnest(1) : 0.0f;
  const FieldRead r = wave_read_spectrum(*values, w.pass_no == 2 ? "second wave" : "spectral input", v.data(), height);
  if (r == FieldRead::End) {
    wave_input_ended();
    return PassInput::End;
  }
  const char* kind = w.pass_no == 2 ? "second wave" : "spectral input";
  if (r == FieldRead::Bad) wave_read_stop(*values, kind, "the values of a spectrum", r);
  size_t n = 0;
  for (int k = 1; k <= w.nf0; ++k)
    for (int j = 1; j <= w.nd0; ++j) w.spec(k, j) = v[n++];
  return PassInput::March;
}

}  // namespace tav
