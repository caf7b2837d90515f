// The outputs at single cells: the selected cells (a line of wave parameters each, and with kout
// > 0 the directional spectrum) and the spectra of the nest cells, which a child model reads as
// its nested input. The march keeps each point's spectrum on the working bins (pt_spec); it is
// written on the frequencies and direction bins of the spectral input, so that a file written
// here reads back like the file the run read.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "wave/wave.h"

namespace tav {

namespace {

// pt_spec(p, k, m), 0 outside what the march filled (bins beyond the window of fast mode 1, a
// pass that was not marched).
float point_value(int p, int k, int m) {
  const Array3<float>& a = wave.pt_spec;
  if (p < 1 || p > a.size1() || k < 1 || k > a.size2() || m < 1 || m > a.size3()) return 0.0f;
  return a(p, k, m);
}

// The values of working frequency k in the nd0 input bins. Merged bins (fast mode 2) are spread
// back by linear interpolation between the merged bins' centres, scaled by s so that the sum of
// the values times the bin width stays.
void input_bins(int p, int k, std::vector<float>& V) {
  const WAVE_STATIC_ARRAYS& w = wave;
  const int nd0 = w.nd0, jd2 = w.jd2;
  V.assign(static_cast<size_t>(nd0), 0.0f);
  if (w.fastmode != 2 || jd2 < 2) {
    for (int m = 1; m <= nd0; ++m) V[static_cast<size_t>(m - 1)] = point_value(p, k, m);
    return;
  }
  const float r = static_cast<float>(nd0 - 1) / static_cast<float>(jd2 - 1);
  const float s = static_cast<float>(nd0 + 1) / static_cast<float>(jd2 + 1);
  for (int m = 1; m <= nd0; ++m) {
    const int n = static_cast<int>(static_cast<float>(m - 1) / r);
    const float wt = (r * static_cast<float>(n + 1) - static_cast<float>(m - 1)) / r;
    V[static_cast<size_t>(m - 1)] =
        s * (wt * point_value(p, k, n + 1) + (1.0f - wt) * point_value(p, k, std::min(n + 2, jd2)));
  }
}

// The stamp of the point records: 5X, I8; I8, I5; I7, I6.
std::string point_stamp() {
  return (wave.spec_stamp.high < 1 ? "     " : "") + wave_stamp(8, 8, 5, 7, 6);
}

bool listed(int I, int J) {
  const WAVE_STATIC_ARRAYS& w = wave;
  for (const WaveRunupCell& r : w.runup)
    if (r.i == I && r.j == J) return true;
  for (const WaveMound& m : w.mounds)
    if (m.i == I && m.j == J) return true;
  return false;
}

// The line of a selected cell; the format's last two fields receive no value.
std::string selected_line(int I, int J, CellIJ c) {
  const WAVE_STATIC_ARRAYS& w = wave;
  const int i = c.i, j = c.j;
  return point_stamp() + " " + fmt_I(I, 4) + " " + fmt_I(J, 4) + fmt_F(w.wave_hgt(i, j), 7, 3) +
         fmt_F(w.wave_per(i, j), 6, 2) + fmt_F(wave_text_dir(i, j), 7, 1) + " " + fmt_F(w.swell_hgt(i, j), 7, 2) +
         fmt_F(w.swell_per(i, j), 6, 2) + fmt_F(wave_text_component_dir(w.swell_dir, i, j), 7, 1) + " " +
         fmt_F(w.sea_hgt(i, j), 7, 2) + fmt_F(w.sea_per(i, j), 6, 2) +
         fmt_F(wave_text_component_dir(w.sea_dir, i, j), 7, 1) + fmt_I(w.brk_flag(i, j), 6) +
         fmt_F(w.surf_out(i, j), 7, 3) + fmt_F(wave_flux_estimate(I, J, c), 7, 2);
}

// Position of the centre of user cell (I, J) in the coordinates of the grid origin.
void cell_position(int I, int J, float& X, float& Y) {
  const WAVE_STATIC_ARRAYS& w = wave;
  float xi = 0.0f, yj = 0.0f;
  for (int q = 1; q <= I - 1; ++q) xi += w.dxc(q);
  for (int q = 1; q <= J - 1; ++q) yj += w.dyc(q);
  xi += w.dxc(I) / 2.0f;
  yj += w.dyc(J) / 2.0f;
  X = w.x0 + w.cos_angle * xi - w.sin_angle * yj;
  Y = w.y0 + w.sin_angle * xi + w.cos_angle * yj;
}

// The header of a nest record: the line-form header of the spectral input.
std::string nest_header(int I, int J, CellIJ c) {
  const WAVE_STATIC_ARRAYS& w = wave;
  const float dir = w.iprp_pass == 1 ? w.winddir : w.winddir / w.deg2rad;
  // A pass without a march leaves no period (calm second view): no peak is written.
  const float per = w.wave_per(c.i, c.j);
  const float fpk = per > 0.0f ? 1.0f / per : 0.0f;
  float X = 0.0f, Y = 0.0f;
  cell_position(I, J, X, Y);
  return point_stamp() + fmt_F(w.windspd, 8, 2) + fmt_F(dir, 8, 2) + fmt_F(fpk, 8, 4) + fmt_F(w.sptide, 8, 2) +
         fmt_F(X, 15, 2) + fmt_F(Y, 15, 2) + fmt_F(w.view_hgt(c.i, c.j), 8, 3);
}

}  // namespace

std::vector<SpectrumBlock> wave_point_spectrum_blocks(int p) {
  const WAVE_STATIC_ARRAYS& w = wave;
  const int nf = w.nf, nd0 = w.nd0;
  std::vector<SpectrumBlock> out;
  std::vector<float> Va, Vb;
  for (int kk = 1; kk <= w.nf0; ++kk) {
    const float f = w.freq0(kk);
    SpectrumBlock b{kk, std::vector<float>(static_cast<size_t>(nd0), 0.0f)};
    if (f < w.freq(1)) {
      // below the working frequencies: nothing
    } else if (f == w.freq(1)) {
      input_bins(p, 1, b.v);
    } else if (f > w.freq(nf)) {
      // Tapered to nothing at the last input frequency.
      const float wt = (w.freq0(w.nf0) - f) / (w.freq0(w.nf0) - w.freq(nf));
      input_bins(p, nf, Va);
      for (int m = 0; m < nd0; ++m) b.v[static_cast<size_t>(m)] = wt * Va[static_cast<size_t>(m)];
    } else {
      int k = 0;
      for (int q = 1; q <= nf - 1; ++q) {
        if (w.freq(q) < f && f <= w.freq(q + 1)) {
          k = q;
          break;
        }
      }
      if (k == 0) continue;
      const float d = w.freq(k + 1) - w.freq(k);
      const float wa = (w.freq(k + 1) - f) / d, wb = (f - w.freq(k)) / d;
      input_bins(p, k, Va);
      input_bins(p, k + 1, Vb);
      for (int m = 0; m < nd0; ++m)
        b.v[static_cast<size_t>(m)] = wa * Va[static_cast<size_t>(m)] + wb * Vb[static_cast<size_t>(m)];
    }
    out.push_back(std::move(b));
  }
  return out;
}

void wave_write_point_spectrum(WaveOutFile& f, int p) {
  for (const SpectrumBlock& b : wave_point_spectrum_blocks(p))
    fmt_records(static_cast<int>(b.v.size()), 17,
                [&b](int m) { return " " + fmt_F(b.v[static_cast<size_t>(m - 1)], 8, 3); },
                [&f](const std::string& rec) { f.line(rec); });
}

float wave_flux_estimate(int I, int J, CellIJ c) {
  const WAVE_STATIC_ARRAYS& w = wave;
  const int icur = w.opt.icur;
  if (w.dep(c.i, c.j) <= 0.001f) return 0.0f;
  if (icur == 0 && !listed(I, J)) return 0.0f;
  const float g55 = std::pow(w.g_wave, 0.55f);
  float sum = 0.0f;
  int count = 0;
  for (int k = std::max(c.i - 14, 1); k <= c.i; ++k) {
    const float d = w.dep(k, c.j);
    if (d < 0.01f) continue;
    if (icur < 1) {
      const float cf = w.brk_flag(k, c.j) != 0 ? 2.2f : 0.18f;
      sum += cf * g55 * std::pow(w.wave_hgt(k, c.j), 1.45f) * std::pow(w.wave_per(k, c.j), 0.1f);
    } else {
      sum += d * std::sqrt(w.curu(k, c.j) * w.curu(k, c.j) + w.curv(k, c.j) * w.curv(k, c.j));
    }
    ++count;
  }
  return count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

void wave_selected_output() {
  WAVE_STATIC_ARRAYS& w = wave;
  const WAVE_OPTIONS& o = w.opt;
  const int n = std::abs(o.kout);
  for (int p = 1; p <= n; ++p) {
    const int I = o.ijsel(1, p), J = o.ijsel(2, p);
    const CellIJ c = wave_user_cell(I, J);
    if (o.kout >= 1 && w.obse_out.is_open()) {
      w.obse_out.line(point_stamp() + fmt_I(I, 5) + fmt_I(J, 5) + fmt_I(90 * w.grid_orient, 5) +
                      fmt_F(w.wave_hgt(c.i, c.j), 8, 3));
      wave_write_point_spectrum(w.obse_out, p);
    }
    if (w.selht_out.is_open()) w.selht_out.line(selected_line(I, J, c));
  }
}

void wave_nest_output() {
  WAVE_STATIC_ARRAYS& w = wave;
  const WAVE_OPTIONS& o = w.opt;
  if (o.inest < 1) return;
  const int nsel = std::abs(o.kout);
  for (int n = 1; n <= o.inest; ++n) {
    const int I = o.ijnest(1, n), J = o.ijnest(2, n);
    const CellIJ c = wave_user_cell(I, J);
    const std::string head = nest_header(I, J, c);
    // The first view (or the only one) goes to the nest output file and "nst.dat", the second
    // view to "wav.spc".
    std::vector<WaveOutFile*> files;
    if (w.pass_no == 2) {
      files.push_back(&w.wavspc_out);
    } else {
      files.push_back(&w.nest_out);
      if (w.inst == 1) files.push_back(&w.nst_out);
    }
    for (WaveOutFile* f : files) {
      if (!f->is_open()) continue;
      f->line(head);
      wave_write_point_spectrum(*f, nsel + n);
    }
  }
}

}  // namespace tav
