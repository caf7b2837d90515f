// The text records of a spectrum: the wave field file, "total.wav", "swell.wav" and "sea.wav",
// the breaking file and the radiation-stress file. Each record is a stamp line, then one block
// per user row from the top row down, each block the row's values along the user's i axis and
// beginning a new line. The planes are held in the marching frame: the user's cell (I, J) is read
// from the working cell the orientation map gives, and directions and forcing vectors are turned
// back by 90 degrees times grid_orient as they are written.
#include <string>

#include "core/fortran_format.h"
#include "wave/wave.h"

namespace tav {

namespace {

bool odd_frame() { return wave.grid_orient % 2 == 1; }

// The stamp h, l in the fixed forms: l alone; h and l; or h / 10 and l behind the last digit of
// h, so that a low part with leading zeros prints as one unbroken number.
std::string fixed_stamp(int w1, int w2a, int w2b, int w3a, int w3b) {
  const int h = wave.spec_stamp.high, l = wave.spec_stamp.low;
  if (h < 1) return fmt_I(l, w1);
  if (l >= 10000) return fmt_I(h, w2a) + fmt_I(l, w2b);
  return fmt_I(h / 10, w3a) + fmt_I(l + 100000 * (h % 10), w3b);
}

// A direction turned by `add` degrees (none for 0, which keeps a negative zero as it stands).
float turned(float v, float add) { return add == 0.0f ? v : v + add; }

// The text files floor the directions of a single view at -99.9.
float floored(float d) { return wave.opt.iview < 1 && d < -99.9f ? -99.9f : d; }

float frame_turn() { return 90.0f * static_cast<float>(wave.grid_orient); }

// The swell and sea directions are turned back only with the components the march turned.
float component_turn() {
  const int iwet = wave.opt.iwet;
  return iwet == -1 || iwet == -3 ? frame_turn() : 0.0f;
}

void write_fields(WaveOutFile& f, const std::string& stamp, const Array2<float>& hgt, const Array2<float>& per,
                  bool per_f73, const Array2<float>& dir, float turn) {
  if (!f.is_open()) return;
  f.line(stamp);
  wave_write_rows(f, 16, [&hgt](int i, int j) { return fmt_F(hgt(i, j), 7, 3); });
  if (per_f73)
    wave_write_rows(f, 16, [&per](int i, int j) { return fmt_F(per(i, j), 7, 3); });
  else
    wave_write_rows(f, 16, [&per](int i, int j) { return fmt_F(per(i, j), 5, 1); });
  wave_write_rows(f, 16, [&dir, turn](int i, int j) { return fmt_F(floored(turned(dir(i, j), turn)), 6, 1); });
}

}  // namespace

int wave_user_ni() { return odd_frame() ? wave.NJ : wave.NI; }
int wave_user_nj() { return odd_frame() ? wave.NI : wave.NJ; }

CellIJ wave_user_cell(int I, int J) {
  return orient_to_frame(wave.grid_orient, I, J, wave_user_ni(), wave_user_nj());
}

float wave_user_dir(int i, int j) { return turned(wave.wave_dir(i, j), frame_turn()); }
float wave_text_dir(int i, int j) { return floored(wave_user_dir(i, j)); }
float wave_text_component_dir(const Array2<float>& dir, int i, int j) {
  return floored(turned(dir(i, j), component_turn()));
}

std::string wave_stamp(int w1, int w2a, int w2b, int w3a, int w3b) { return fixed_stamp(w1, w2a, w2b, w3a, w3b); }

// A quarter turn per code; a zero stays a positive zero.
void wave_user_vector(float fx, float fy, float& ux, float& uy) {
  switch (wave.grid_orient) {
    case 1: ux = 0.0f - fy, uy = fx; break;
    case 2: ux = 0.0f - fx, uy = 0.0f - fy; break;
    case 3: ux = fy, uy = 0.0f - fx; break;
    default: ux = fx, uy = fy; break;
  }
}

std::string wave_stamp_line() { return fixed_stamp(8, 8, 5, 7, 6); }

std::string wave_component_stamp_line() {
  const WAVE_STATIC_ARRAYS& w = wave;
  const int h = w.spec_stamp.high, l = w.spec_stamp.low;
  if (w.isteer == 1 && l < 10000) return list_item(w.icycle);
  if (h != 0) return fixed_stamp(8, 8, 5, 7, 6);
  return " " + fmt_I(l, 8);
}

void wave_write_rows(WaveOutFile& f, int per_line, const std::function<std::string(int, int)>& item) {
  const int ni = wave_user_ni(), nj = wave_user_nj();
  std::string line;
  for (int J = nj; J >= 1; --J) {
    line.clear();
    for (int I = 1; I <= ni; ++I) {
      const CellIJ c = wave_user_cell(I, J);
      line += item(c.i, c.j);
      if (I % per_line == 0 && I < ni) {
        f.line(line);
        line.clear();
      }
    }
    f.line(line);
  }
}

void wave_field_record() {
  WAVE_STATIC_ARRAYS& w = wave;
  // Periods of a shallow grid (below 1 m) need their decimals.
  write_fields(w.wave_out, wave_stamp_line(), w.wave_hgt, w.wave_per, w.dmax < 1.0f, w.wave_dir, frame_turn());
}

void wave_component_records() {
  WAVE_STATIC_ARRAYS& w = wave;
  const int iwet = w.opt.iwet;
  if (iwet >= 0) return;
  const std::string stamp = wave_component_stamp_line();
  if (iwet != -1) write_fields(w.total_out, stamp, w.wave_hgt, w.wave_per, false, w.wave_dir, frame_turn());
  if (iwet != -2) {
    write_fields(w.swell_out, stamp, w.swell_hgt, w.swell_per, false, w.swell_dir, component_turn());
    write_fields(w.sea_out, stamp, w.sea_hgt, w.sea_per, false, w.sea_dir, component_turn());
  }
}

void wave_breaking_record() {
  WAVE_STATIC_ARRAYS& w = wave;
  if (!w.brk_out.is_open()) return;
  w.brk_out.line(wave_stamp_line());
  if (w.opt.ibk == 1)
    wave_write_rows(w.brk_out, 16, [&w](int i, int j) { return fmt_I(w.brk_flag(i, j), 5); });
  else
    wave_write_rows(w.brk_out, wave_user_ni(), [&w](int i, int j) { return list_item(w.brk_diss(i, j)); });
}

void wave_radstress_record() {
  WAVE_STATIC_ARRAYS& w = wave;
  if (!w.rads_out.is_open()) return;
  w.rads_out.line(wave_stamp_line());
  wave_write_rows(w.rads_out, wave_user_ni(), [&w](int i, int j) {
    float fx = 0.0f, fy = 0.0f;
    wave_user_vector(w.rs_fx(i, j), w.rs_fy(i, j), fx, fy);
    return list_item(fx) + list_item(fy);
  });
}

}  // namespace tav
