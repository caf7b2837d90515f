// Set-up processing of the output step (set-up computed, irs >= 2): the mean water level of every
// cell from the march's estimate, the surface elevation `surf_out` (level plus half the wave
// height, or the run-up surface), the first view's fields handed to the second through the
// scratch file "setup.dat", and the set-up file "setup.wav".
//
// The depth file is read again in the user's indices, with the structures put into it, because
// the working depth has been flooded and floored by the march: the surface test needs the bed as
// the user gave it. Its cells are found from the working cells with the inverse orientation map.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "wave/wave.h"

namespace tav {

namespace {

const char* const kScratch = "setup.dat";

// The stamp line of a set-up record: the steering cycle, or the stamp in the forms I7, I6
// (a low part below 10000) and I8, I10.
std::string setup_stamp_line() {
  const WAVE_STATIC_ARRAYS& w = wave;
  const int h = w.spec_stamp.high, l = w.spec_stamp.low;
  if (w.isteer == 1 && l < 10000) return list_item(w.icycle);
  if (l < 10000) return fmt_I(h / 10, 7) + fmt_I(l + 100000 * (h % 10), 6);
  return fmt_I(h, 8) + fmt_I(l, 10);
}

// The depth file again, in the user's grid, with the structures put in.
void reread_depth() {
  WAVE_STATIC_ARRAYS& w = wave;
  const int ni = w.depth.size1(), nj = w.depth.size2();
  const std::string& path = w.files.dep;
  TextUnit u;
  if (!u.open(path)) fatal_stop(Channel::Both, {"ERROR: Could not open the depth file " + path}, "", false);
  std::string head;
  int ncol = 0, nrow = 0;
  const bool have = u.read_record(head);
  ListReader r(fixlen(head, 150));
  r.read(ncol).read(nrow);
  if (!have || !r.ok() || r.last_null() || r.slash_seen() || ncol != ni || nrow != nj)
    fatal_stop(Channel::Both,
               {"ERROR: The header of the depth file " + path + " no longer gives the grid of" + list_item(ni) +
                " x" + list_item(nj) + " cells (record 1)"},
               "", false);
  if (w.depth_file.size1() != ni || w.depth_file.size2() != nj) w.depth_file.resize(ni, nj);
  std::vector<float> row(static_cast<size_t>(ni));
  for (int j = nj; j >= 1; --j) {
    const FieldRead f = wave_read_values(u, ni, row.data());
    if (f != FieldRead::Ok) wave_read_stop(u, "depth", "row j = " + std::to_string(j), f);
    for (int i = 1; i <= ni; ++i) w.depth_file(i, j) = row[static_cast<size_t>(i - 1)];
  }
  for (const WaveFeature& c : w.features) w.depth_file(c.i, c.j) = c.value;
  for (const WaveRunupCell& c : w.runup) w.depth_file(c.i, c.j) = -c.height;
  for (const WaveMound& c : w.mounds) w.depth_file(c.i, c.j) = -c.crest;
}

// Level and surface of every working cell.
void surface() {
  WAVE_STATIC_ARRAYS& w = wave;
  const int NI = w.NI, NJ = w.NJ;
  const int gni = w.depth.size1(), gnj = w.depth.size2();
  const float tide = w.sptide;
  Array2<float>& wl = w.wl_in;
  for (int j = 1; j <= NJ; ++j) {
    for (int i = 1; i <= NI; ++i) {
      const CellIJ g = orient_to_grid(w.grid_orient, i, j, gni, gnj);
      const float Dc = std::max(w.depth_file(g.i, g.j), -20.0f);
      const float E0 = wl(i, j), H = w.wave_hgt(i, j);
      float E = E0;
      // Waves over a cell shallower than the incident height: half the height is level.
      if (E == 0.0f && H > 0.001f && w.hsin > w.dep(i, j)) {
        E = H / 2.0f;
        wl(i, j) = E;
        w.dep(i, j) = E;
      }
      float s = E + H / 2.0f, t = s;
      if (E == 0.0f && H < 0.25f * w.hsin) s = t = 0.0f;
      // Edge rule, on the level as the march left it.
      if (E0 > 0.01f && i > 1 && i < NI) {
        if (j == 1 || j == NJ) {
          const int jin = j == 1 ? 2 : NJ - 1;
          const bool wet_around = wl(i + 1, j) >= 0.01f && wl(i - 1, j) >= 0.01f && wl(i, jin) >= 0.01f;
          if (w.icell(i + 1, j) != 2 && !wet_around) s = t = std::max(2.5f * E, s);
        } else if (H <= 1e-5f) {
          s = t = 0.0f;
        } else {
          s = t = std::max(2.5f * E, s);
        }
      }
      // A level below the user's bed: the cell's water stands on the bed.
      if (tide + E + Dc < 0.0f && w.dep(i, j) > 0.0f) {
        E = w.dep(i, j) - tide - Dc;
        wl(i, j) = E;
      }
      if (s < 1e-7f || w.opt.irunup == 2) {
        w.surf_out(i, j) = t;
      } else {
        wl(i, j) = tide + E;
        w.surf_out(i, j) = tide + s;
      }
    }
  }
}

// Pass 1's three groups: per plane, for i = NI..1 one block of column i, j = NJ..1.
std::string first_view_groups() {
  const WAVE_STATIC_ARRAYS& w = wave;
  const int NI = w.NI, NJ = w.NJ;
  std::string out;
  auto group = [&](auto item) {
    for (int i = NI; i >= 1; --i) {
      std::string line;
      for (int j = NJ, n = 1; j >= 1; --j, ++n) {
        line += item(i, j);
        if (n % 16 == 0 || j == 1) {
          out += line + "\n";
          line.clear();
        }
      }
    }
  };
  group([&w](int i, int j) { return fmt_F(w.wl_in(i, j), 7, 3); });
  group([&w](int i, int j) { return fmt_F(w.surf_out(i, j), 9, 4); });
  group([&w](int i, int j) { return fmt_F(static_cast<float>(w.brk_flag(i, j)), 6, 0); });
  return out;
}

// Pass 2 reads the groups into i = 1..NI, j = 1..NJ (the first view's cell turned half a turn)
// and keeps the larger of the two views.
void combine_first_view(TextUnit& u) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int NI = w.NI, NJ = w.NJ;
  std::vector<float> v(static_cast<size_t>(NJ));
  for (int g = 1; g <= 3; ++g) {
    for (int i = 1; i <= NI; ++i) {
      const FieldRead f = wave_read_values(u, NJ, v.data());
      if (f != FieldRead::Ok) wave_read_stop(u, "set-up scratch", "column i = " + std::to_string(i), f);
      for (int j = 1; j <= NJ; ++j) {
        const float x = v[static_cast<size_t>(j - 1)];
        if (g == 1) w.wl_in(i, j) = std::max(w.wl_in(i, j), x);
        if (g == 2) w.surf_out(i, j) = std::max(w.surf_out(i, j), x);
        if (g == 3 && static_cast<int>(x) > w.brk_flag(i, j)) w.brk_flag(i, j) = 1;
      }
    }
  }
}

}  // namespace

void wave_setup_processing() {
  WAVE_STATIC_ARRAYS& w = wave;
  if (w.pass_no != 1 && w.setup_out.is_open()) w.setup_out.line(setup_stamp_line());

  // The whole stamp h x 100000 + l travels as one number, so that pass 2's split restores it.
  std::string scratch;
  TextUnit u;
  if (w.pass_no == 1) {
    scratch = std::to_string(static_cast<long long>(w.spec_stamp.high) * 100000LL + w.spec_stamp.low) + "\n";
  } else if (w.pass_no == 2) {
    if (!u.open(kScratch))
      fatal_stop(Channel::Both, {std::string("ERROR: Could not open the set-up scratch file ") + kScratch}, "", false);
    double d = 0.0;
    ListReader r(u);
    r.read(d);
    if (!r.ok() || r.last_null() || r.slash_seen())
      fatal_stop(Channel::Both, {std::string("ERROR: Could not read the stamp of the set-up scratch file ") + kScratch},
                 "", false);
    w.spec_stamp.high = static_cast<int>(d / 100000.0);
    w.spec_stamp.low = static_cast<int>(std::fmod(d, 100000.0));
  }

  reread_depth();
  surface();

  if (w.pass_no == 1) {
    scratch += first_view_groups();
    if (!write_file_atomically(kScratch, scratch))
      fatal_stop(Channel::Both, {std::string("ERROR: Could not write the set-up scratch file ") + kScratch}, "", false);
  } else if (w.pass_no == 2) {
    combine_first_view(u);
  }
}

void wave_setup_record() {
  WAVE_STATIC_ARRAYS& w = wave;
  if (!w.setup_out.is_open()) return;
  wave_write_rows(w.setup_out, 16, [&w](int i, int j) { return fmt_F(w.wl_in(i, j), 7, 3); });
  wave_write_rows(w.setup_out, 16, [&w](int i, int j) { return fmt_F(w.surf_out(i, j), 9, 4); });
  // A falling level shows its waves turned back.
  wave_write_rows(w.setup_out, 16, [&w](int i, int j) {
    const float dir = wave_text_dir(i, j);
    return fmt_F(w.wl_in(i, j) < 0.0f ? dir - 180.0f : dir, 6, 0);
  });
}

}  // namespace tav
