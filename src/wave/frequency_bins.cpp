// The frequency axis of the incident spectrum before the march: an empty spectrum is seeded, the
// peak of the direction-summed spectrum spec1d found; without wind the low-energy tails are
// absorbed into the peak bin; many bins are merged three by three about the peak (weighted by
// their widths, so the energy stays); with wind one bin is appended above (and, in a storm, one
// inserted below); last, every density becomes the energy of its bin, spec dtheta dfreq, and the
// height Hs = 4 sqrt(sum spec) is checked. Every step reports itself.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "wave/wave.h"

namespace tav {

namespace {

constexpr float kDeg = 0.017453292f;

// " <label>" followed by values k1..k2 of an array, as one free-format record.
template <typename Value>
std::string values_line(const char* label, int k1, int k2, Value v) {
  std::string s = std::string(" ") + label;
  for (int k = k1; k <= k2; ++k) s += list_item(v(k));
  return s;
}

std::string normalized_line(int k1, int k2, float emax) {
  const WAVE_STATIC_ARRAYS& w = wave;
  return values_line("Normalized 1-D spec =", k1, k2,
                     [&](int k) { return emax > 0.0f ? w.spec1d(k) / emax : 0.0f; });
}

std::string peak_line(const char* label, int kp) {
  return std::string(" ") + label + list_item(kp) + list_item(wave.freq(kp));
}

// Clears bins from..to of spec and spec1d: bins dropped from the axis hold no energy, so that
// the sum of all of spec is the energy of the spectrum.
void clear_bins(int from, int to) {
  WAVE_STATIC_ARRAYS& w = wave;
  for (int k = from; k <= to; ++k) {
    w.spec1d(k) = 0.0f;
    for (int j = 1; j <= w.spec.size2(); ++j) w.spec(k, j) = 0.0f;
  }
}

// Moves `count` bins (frequency, width, spec1d and the direction rows in use) from `from` to `to`.
void shift_bins(int from, int to, int count) {
  WAVE_STATIC_ARRAYS& w = wave;
  auto move = [&](int src, int dst) {
    w.freq(dst) = w.freq(src);
    w.dfreq(dst) = w.dfreq(src);
    w.spec1d(dst) = w.spec1d(src);
    for (int j = w.jd1; j <= w.jd2; ++j) w.spec(dst, j) = w.spec(src, j);
  };
  if (to < from) {
    for (int n = 0; n < count; ++n) move(from + n, to + n);
  } else {
    for (int n = count - 1; n >= 0; --n) move(from + n, to + n);
  }
}

// Without wind: tails under 5 % of the peak are absorbed into the peak bin (weighted by width).
void truncate_tails(int& kp, float& emax) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int nf = w.nf;
  auto absorb = [&](int k) {
    const float wgt = w.dfreq(k) / w.dfreq(kp);
    for (int j = w.jd1; j <= w.jd2; ++j) w.spec(kp, j) += wgt * w.spec(k, j);
    return wgt * w.spec1d(k);
  };
  float alow = 0.0f, ahigh = 0.0f;
  int klo = 1;
  for (int k = 1; k <= kp - 2; ++k) {
    if (w.spec1d(k) / emax > 0.05f) break;
    alow += absorb(k);
    klo = k + 1;
  }
  int khi = nf;
  for (int k = nf; k >= kp + 2; --k) {
    if (w.spec1d(k) / (emax + alow) > 0.05f) break;
    ahigh += absorb(k);
    khi = k - 1;
  }
  if (klo == kp) klo = kp - 1;
  if (khi == kp) khi = kp + 1;
  const int k1 = std::max(1, klo), k2 = std::min(nf, khi);
  emax = emax + alow + ahigh;
  w.spec1d(kp) = emax;
  if (k2 - k1 + 1 >= nf) {
    con("NO CHANGE OF INPUT SPECTRUM");
    return;
  }
  con("");
  con(" Renew frequency bin =" + list_item(k2 - k1 + 1));
  con(values_line("Write frequency bin =", k1, k2, [&](int k) { return w.freq(k); }));
  con(normalized_line(k1, k2, emax));
  con(" New Peak Index=" + list_item(kp - k1 + 1) + list_item(w.freq(kp)));
  if (w.opt.ibnd >= 1) w.fpeak = w.freq(kp);
  float e = 0.0f;
  for (int j = w.jd1; j <= w.jd2; ++j)
    for (int k = k1; k <= k2; ++k) e += w.spec(k, j) * w.dfreq(k);
  con(" Truncated 4*sqrt(E) =" + list_item(4.0f * std::sqrt(std::max(0.0f, w.dtheta * e))) + " m");
  w.nf = k2 - k1 + 1;
  kp = kp - k1 + 1;
  if (k1 != 1) shift_bins(k1, 1, w.nf);
  clear_bins(w.nf + 1, nf);
}

// Many bins: groups of three centred on r, r + 3, ... with the peak a centre; each new bin is the
// width-weighted mean of its group at the centre's frequency.
void group_by_threes(int& kp, float& emax) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int nf = w.nf, jd1 = w.jd1, jd2 = w.jd2;
  int r = kp % 3;
  if (r == 0) {
    for (int j = jd1; j <= jd2; ++j) w.spec(2, j) += w.spec(1, j);
    w.spec1d(2) += w.spec1d(1);
    r = 3;
  }
  // The old bins, read by every group before its new bin is stored.
  const std::vector<float> f(w.freq.data(), w.freq.data() + nf);
  const std::vector<float> s1(w.spec1d.data(), w.spec1d.data() + nf);
  Array2<float> old(nf, jd2);
  for (int j = jd1; j <= jd2; ++j)
    for (int k = 1; k <= nf; ++k) old(k, j) = w.spec(k, j);
  auto F = [&](int k) { return f[static_cast<size_t>(k - 1)]; };
  auto S = [&](int k) { return s1[static_cast<size_t>(k - 1)]; };

  const int groups = (nf - r + 3) / 3;
  int newkp = kp;
  for (int m = 0; m < groups; ++m) {
    const int c = r + 3 * m, n = m + 1;
    float wl = 0.0f, wc = 0.0f, wu = 0.0f;  // weights of bins c - 1, c, c + 1
    int kl = c - 1, ku = c + 1;
    if (c == 1) {
      wc = wu = 1.0f / 3.0f;
      kl = c;
    } else if (c == nf) {
      wl = wc = 1.0f / 3.0f;
      ku = c;
    } else {
      const float hc = (F(c + 1) - F(c - 1)) / 2.0f;
      const float hl = c == 2 ? hc : (F(c) - F(c - 2)) / 2.0f;
      const float hu = c + 1 == nf ? hc : (F(c + 2) - F(c)) / 2.0f;
      const float sum = hl + hc + hu;
      wl = hl / sum;
      wc = hc / sum;
      wu = hu / sum;
    }
    auto mix = [&](auto v) {
      float x = wc * v(c);
      if (c != 1) x += wl * v(kl);
      if (c != nf) x += wu * v(ku);
      // The bin left beyond the last group joins it.
      if (m == groups - 1 && c == nf - 2) x += wu * v(nf);
      return x;
    };
    if (c == 1) {
      w.spec1d(n) = (S(1) + S(2)) / 3.0f;
      for (int j = jd1; j <= jd2; ++j) w.spec(n, j) = (old(1, j) + old(2, j)) / 3.0f;
    } else {
      w.spec1d(n) = mix(S);
      for (int j = jd1; j <= jd2; ++j) w.spec(n, j) = mix([&](int k) { return old(k, j); });
    }
    w.freq(n) = F(c);
    if (c == kp) newkp = n;
  }
  w.nf = groups;
  clear_bins(groups + 1, nf);
  kp = newkp;
  emax = w.spec1d(kp);
  con("");
  con(" New group total frequency bin =" + list_item(w.nf));
  con(values_line("New group fixed frequency bin =", 1, w.nf, [&](int k) { return w.freq(k); }));
  con(normalized_line(1, w.nf, emax));
  con(peak_line("New Peak Index=", kp));
  if (w.opt.ibnd >= 1) w.fpeak = w.freq(kp);
}

// With wind: a bin above the highest, and in a storm one below the lowest.
void extend_bins(int& kp, float emax) {
  WAVE_STATIC_ARRAYS& w = wave;
  int& nf = w.nf;
  for (int j = w.jd1; j <= w.jd2; ++j) w.spec(nf + 1, j) = w.spec(nf, j) / 2.0f;
  // A single bin (a wind sea started at its last frequency) steps by its own width.
  w.freq(nf + 1) = nf >= 2 ? 2.0f * w.freq(nf) - w.freq(nf - 1) : w.freq(nf) + w.dfreq(nf);
  ++nf;
  w.spec1d(nf) = w.spec1d(nf - 1) / 2.0f;
  const float f0 = nf >= 2 ? 2.0f * w.freq(1) - w.freq(2) : 0.0f;
  if (w.windspd >= 25.0f && f0 > 0.001f && w.freq(1) > 0.1f) {
    shift_bins(1, 2, nf);
    w.freq(1) = f0;
    for (int j = w.jd1; j <= w.jd2; ++j) w.spec(1, j) = 0.0f;
    w.spec1d(1) = 0.0f;
    ++nf;
    ++kp;
  }
  con("");
  con(" Final total frequency bin =" + list_item(nf));
  con(values_line("Final fixed frequency bin =", 1, nf, [&](int k) { return w.freq(k); }));
  con(normalized_line(1, nf, emax));
  con(peak_line("New Peak Index=", kp));
  if (w.opt.ibnd >= 1) w.fpeak = w.freq(kp);
}

}  // namespace

void wave_frequency_bins() {
  WAVE_STATIC_ARRAYS& w = wave;
  const bool wind = w.windspd >= 0.1f;
  if (w.hsin < 1.0e-4f) {
    int js = w.jmid;
    if (wind) js = std::clamp(static_cast<int>((w.winddir * kDeg + 1.5707964f) / w.dtheta), w.jd1, w.jd2);
    w.spec(w.nf, js) = 1.0e-4f;
  }
  int kp = w.nf;
  float emax = 0.0f;
  for (int k = 1; k <= w.nf; ++k) {
    float s = 0.0f;
    for (int j = w.jd1; j <= w.jd2; ++j) s += w.spec(k, j);
    w.spec1d(k) = s;
  }
  for (int k = 1; k <= w.nf; ++k) {
    if (w.spec1d(k) > emax) {
      emax = w.spec1d(k);
      kp = k;
    }
  }
  emax = w.spec1d(kp);
  const std::string report[] = {
      " Total frequency bin =" + list_item(w.nf),
      values_line("exist frequency bin =", 1, w.nf, [&](int k) { return w.freq(k); }),
      normalized_line(1, w.nf, emax),
      " Peak Index=" + list_item(kp) + list_item(w.fpeak) + list_item(w.freq(kp)),
  };
  const bool to_log = run_control.runmode == RUN_STEERING && steering.nwaverec == 1;
  for (const std::string& line : report) {
    if (to_log)
      both(line);
    else
      con(line);
  }
  if (w.fpeak == 0.0f) w.fpeak = w.freq(kp);

  if (w.windspd > 10.0f || w.iwindf == 1) w.opt.iwvbk = 2;
  w.winddir *= kDeg;
  if (wind)
    wave_wind_sea();
  else if (emax > 0.0f)
    truncate_tails(kp, emax);

  if (w.nf >= 18 && w.dfreq(2) <= 2.0f) group_by_threes(kp, emax);
  if (wind) extend_bins(kp, emax);

  // Densities become the energy of their bins.
  wave_bin_widths();
  float e = 0.0f;
  w.ec = w.es = 0.0f;
  for (int j = w.jd1; j <= w.jd2; ++j) {
    for (int k = 1; k <= w.nf; ++k) {
      w.spec(k, j) *= w.dtheta * w.dfreq(k);
      e += w.spec(k, j);
      w.ec += w.spec(k, j) * std::cos(w.theta(j));
      w.es += w.spec(k, j) * std::sin(w.theta(j));
    }
  }
  w.hsin = 4.0f * std::sqrt(e);
  con("");
  con(" Check 4*sqrt(E) =" + list_item(w.hsin) + " m");
}

}  // namespace tav
