// The record just read becomes the working incident spectrum of the pass: direction bins of width
// dtheta at theta(j) = j dtheta - pi/2 (half a bin further on with two passes), frequency-bin
// widths, the significant height Hs = 4 sqrt(dtheta sum spec dfreq); an almost empty spectrum
// under wind starts a wind sea at 0.1 Hz; fast mode reduces 35 bins to a window of seven or to a
// few merged bins; an empty spectrum is seeded; the height is capped at the depth limit of the
// seaward column. A pass without waves and without wind goes straight to the outputs.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "wave/wave.h"

namespace tav {

namespace {

constexpr float kDeg = 0.017453292f;
constexpr float kHalfPi = 1.5707964f;

float bin_width(int nd, int iview) {
  return (180.0f / static_cast<float>(iview >= 1 ? nd : nd + 1)) * kDeg;
}

// An (almost) empty spectrum under wind: the frequency axis starts at 0.1 Hz.
void wind_sea_start() {
  WAVE_STATIC_ARRAYS& w = wave;
  int kc = 1;
  for (int k = 1; k <= w.nf; ++k) {
    if (w.freq(k) >= 0.1f) {
      kc = k;
      break;
    }
  }
  if (kc > 1) {
    // The widths move with their frequencies: a single bin left keeps its own.
    for (int k = kc; k <= w.nf; ++k) {
      w.freq(k - kc + 1) = w.freq(k);
      w.dfreq(k - kc + 1) = w.dfreq(k);
    }
    w.nf = w.nf - kc + 1;
  }
  if (w.freq(1) != 0.1f) {
    for (int k = w.nf; k >= 1; --k) w.freq(k + 1) = w.freq(k);
    w.freq(1) = 0.1f;
    ++w.nf;
  }
  wave_bin_widths();
}

// Fast mode on a 35-bin spectrum: a narrow swell without wind keeps a window of seven bins that
// carries the whole height; otherwise the bins are merged into five (seven with wind).
void fast_mode() {
  WAVE_STATIC_ARRAYS& w = wave;
  con("********************** ");
  con("* FAST MODE SELECTED * ");
  con("********************** ");
  float S = 0.0f, Sa = 0.0f, Saa = 0.0f;
  for (int j = 1; j <= 35; ++j) {
    float d = 0.0f;
    for (int k = 1; k <= w.nf; ++k) d += w.spec(k, j);
    const float a = static_cast<float>(j) * w.dtheta - kHalfPi;
    S += d;
    Sa += d * a;
    Saa += d * a * a;
  }
  const float m = Sa / (S + 1.0e-6f);
  const float s = std::sqrt(std::fabs(Saa / (S + 1.0e-6f) - m * m));
  if (s < 0.2f && w.windspd < 0.1f) {
    const int c = std::max(1, static_cast<int>((m + kHalfPi) / w.dtheta));
    if (std::abs(c - 18) < 7) {
      w.jd2 = std::min(std::max(c - 3, 1) + 6, 35);
      w.jd1 = w.jd2 - 6;
    } else if (c <= 10) {
      w.jd1 = c;
      w.jd2 = c + 6;
    } else {
      w.jd2 = c;
      w.jd1 = c - 6;
    }
    w.fastmode = 1;
    con(" New Bin Indices =" + list_item(w.jd1) + list_item(w.jd2));
    const float hw = wave_hs(w.jd1, w.jd2);
    if (hw > 0.01f) {
      const float f = (w.hsin / hw) * (w.hsin / hw);
      for (int j = w.jd1; j <= w.jd2; ++j)
        for (int k = 1; k <= w.nf; ++k) w.spec(k, j) *= f;
    }
    return;
  }
  const int nm = w.windspd >= 0.1f ? 7 : 5;
  wave_merge_direction_bins(w.spec, nm);
  w.jd2 = nm;
  w.dtheta = bin_width(nm, w.opt.iview);
  w.jmid = (nm + 1) / 2;
  w.fastmode = 2;
  con(" New Total Direction Bins =" + list_item(nm));
}

// A pass without waves and without wind: uniform small waves, no march. The forcing and the
// outputs that follow difference over the cells and add the second wave component: the frame's
// cell sizes are set (a first spectrum has none yet, and 0 / 0 is NaN), and no reflected waves of
// an earlier march are left to reappear.
void pass_without_waves() {
  WAVE_STATIC_ARRAYS& w = wave;
  const int ni = w.depth.size1(), nj = w.depth.size2();
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) w.dep(i, j) = w.depth(i, j) + w.sptide;
  wave_frame_cell_sizes(w.grid_orient);
  w.view_hgt.fill(0.01f);
  w.wave_per.fill(1.0f);
  w.wave_dir.fill(0.0f);
  w.wave_hgt.fill(0.0f);
  w.hgt2.fill(0.0f);
  w.per2.fill(1.0f);
  w.dir2.fill(0.0f);
  for (int i = 1; i <= w.NI; ++i) {
    con("Column " + fmt_I(i, 5));
    con("Average wave height = " + fmt_F(w.view_hgt(1, 1), 10, 4));
  }
}

}  // namespace

void wave_merge_direction_bins(Array2<float>& s, int nm) {
  const int g = 35 / nm;
  for (int k = 1; k <= s.size1(); ++k) {
    for (int q = 1; q <= nm; ++q) {
      float v = s(k, (q - 1) * g + 1);
      for (int o = (q - 1) * g + 2; o <= q * g; ++o) v += s(k, o);
      s(k, q) = v;
    }
  }
  // The sum of the values times the bin width stays; the old bins beyond the merged ones go.
  const float f = static_cast<float>(nm + 1) / 36.0f;
  for (int j = 1; j <= s.size2(); ++j)
    for (int k = 1; k <= s.size1(); ++k) s(k, j) = j <= nm ? s(k, j) * f : 0.0f;
}

void wave_bin_angles() {
  WAVE_STATIC_ARRAYS& w = wave;
  const float theta0 = kHalfPi + (w.opt.iview >= 1 ? w.dtheta / 2.0f : 0.0f);
  for (int j = 1; j <= w.jd2; ++j) {
    w.theta(j) = static_cast<float>(j) * w.dtheta - theta0;
    w.cosdir(j) = std::cos(w.theta(j));
    w.sindir(j) = std::sin(w.theta(j));
  }
}

void wave_bin_widths() {
  WAVE_STATIC_ARRAYS& w = wave;
  const int nf = w.nf;
  if (nf < 2) return;
  if (nf == 2) {
    w.dfreq(1) = w.dfreq(2) = w.freq(2) - w.freq(1);
    return;
  }
  for (int k = 2; k <= nf - 1; ++k) w.dfreq(k) = (w.freq(k + 1) - w.freq(k - 1)) / 2.0f;
  w.dfreq(1) = w.dfreq(2);
  w.dfreq(nf) = w.dfreq(nf - 1);
}

float wave_hs(int j1, int j2) {
  const WAVE_STATIC_ARRAYS& w = wave;
  float e = 0.0f;
  for (int j = j1; j <= j2; ++j)
    for (int k = 1; k <= w.nf; ++k) e += w.spec(k, j) * w.dfreq(k);
  return 4.0f * std::sqrt(std::max(0.0f, w.dtheta * e));
}

PassInput wave_prepare_spectrum() {
  WAVE_STATIC_ARRAYS& w = wave;
  const WAVE_OPTIONS& o = w.opt;
  const bool no_second_spectrum = w.pass_no == 2 && w.i2nd != 1;
  if (!no_second_spectrum) {
    w.dtheta = bin_width(w.nd0, o.iview);
    if (w.winddir > 270.0f) w.winddir -= 360.0f;
    if (w.winddir < -270.0f) w.winddir += 360.0f;
    wave_bin_widths();
    w.hsin = wave_hs(1, w.nd0);
  }

  if (w.hsin < 0.01f && w.fpeak > w.freq(1)) w.fpeak = 0.04f;
  if (o.ibnd == 0 && w.hsin < 0.02f && w.windspd >= 0.1f) wind_sea_start();
  const bool light_wind = std::fabs(w.windspd - 2.0f) < 1.99f;
  if (light_wind && (w.hsin < 0.01f || o.iview >= 1)) w.windspd = 4.0f;

  if (w.iprp_pass == -1 && w.nd0 == 35) fast_mode();

  wave_bin_angles();

  // An empty spectrum is seeded in the middle direction, at the first frequency above the limit.
  float total = 0.0f;
  for (int j = w.jd1; j <= w.jd2; ++j)
    for (int k = 1; k <= w.nf; ++k) total += w.spec(k, j);
  if (total < 1.0e-4f) {
    w.omwind = std::min(0.36f, 0.9f * w.g_wave / w.windspd);
    int ks = w.nf;
    for (int k = 1; k <= w.nf; ++k) {
      if (w.freq(k) > w.omwind) {
        ks = k;
        break;
      }
    }
    w.spec(ks, (w.jd1 + w.jd2) / 2) = 1.0e-4f;
  }

  // A second view without a second wave file has no nest spectra: it neither reads any nor takes
  // the first view's nest height.
  const bool nested = o.ibnd != 0 && !no_second_spectrum;
  if (nested && !wave_nested_spectra()) return PassInput::End;

  // The dominant direction: the bin of largest energy, the first on ties.
  int jbest = 1;
  float best = 0.0f;
  for (int j = w.jd1; j <= w.jd2; ++j) {
    float e = 0.0f;
    for (int k = 1; k <= w.nf; ++k) e += w.spec(k, j);
    if (e > best) {
      best = e;
      jbest = j;
    }
  }
  w.dirin = w.bnddir = w.theta(jbest);

  // The incident height never exceeds the depth limit of the seaward column (with nested input it
  // is the nest points' height).
  wave_bin_widths();
  w.hsin = wave_hs(w.jd1, w.jd2);
  if (w.hlim < 1.0e-4f) w.hlim = w.hsin;
  if (((o.ibnd >= 1 && nested) || w.hlim < w.hsin) && w.hsin > 0.0f) {
    const float f = (w.hlim / w.hsin) * (w.hlim / w.hsin);
    for (int j = w.jd1; j <= w.jd2; ++j)
      for (int k = 1; k <= w.nf; ++k) w.spec(k, j) *= f;
    w.hsin = w.hlim;
  }
  if (w.pass_no == 2) return PassInput::March;

  w.hin = w.hsin;
  wave_note(" Original 4*sqrt(E) :" + list_item(w.hsin) + " m");
  con(" isteer,iidate =" + list_item(w.isteer) + list_item(w.icycle));
  if (w.iwindf == 1) w.windspd = 1.0f;
  if (w.windspd < 0.1f && w.isteer == 0 && w.hsin < w.hcut) {
    pass_without_waves();
    return PassInput::Outputs;
  }
  if (w.pass_no == 0 && o.ibnd != 0) {
    if (w.hsin < 0.01f) w.hsin = 0.02f;
  } else if (o.ibnd == 0 && w.windspd >= 0.1f && w.hsin < 0.01f) {
    w.iprp_pass = 2;
  }
  return PassInput::March;
}

}  // namespace tav
