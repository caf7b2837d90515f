// The incident wave under wind. A grid without incident waves is closed at its seaward column and
// takes the wind's direction; a negligible incident spectrum becomes a wind sea of
// Pierson-Moskowitz form, S(f) ~ omega^-5 exp(-0.74 (f0/f)^4), spread as cos^4 about the wind;
// an incident wave lower than the wind could raise over the grid is scaled up to that height.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "wave/wave.h"

namespace tav {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;

float pow4(float x) { return (x * x) * (x * x); }

}  // namespace

void wave_wind_only_grid() {
  WAVE_STATIC_ARRAYS& w = wave;
  if (w.hsin >= 0.005f || w.windspd < 0.1f) return;
  for (int j = 1; j <= w.NJ; ++j) w.dep(1, j) = -100.0f;
  w.dirin = w.bnddir = w.winddir * 0.017453292f;
}

void wave_wind_sea() {
  WAVE_STATIC_ARRAYS& w = wave;
  const float g = w.g_wave;
  w.omwind = std::min(kTwoPi, 0.9f * g / w.windspd);
  const float ref = w.winddir + kHalfPi + (w.opt.iview >= 1 ? w.dtheta / 2.0f : 0.0f);
  for (int j = w.jd1; j <= w.jd2; ++j)
    w.wspread(j) = 2.666e-4f * g / kPi * pow4(std::cos((static_cast<float>(j) * w.dtheta - ref) / 2.0f));
  if (w.hsin >= 0.05f) return;
  // Divided by the width of the last bin (as the model always did; spec1d stays as it was).
  const float f0 = std::min(0.33f, 3.0f * w.omwind / kTwoPi);
  const float last = w.nf >= 2 ? w.freq(w.nf) - w.freq(w.nf - 1) : w.dfreq(w.nf);
  for (int k = 1; k <= w.nf; ++k) {
    const float x = pow4(f0 / w.freq(k));
    const float omega = kTwoPi * w.freq(k);
    const float d = std::pow(omega, 5.0f) * std::exp(0.74f * std::min(x, 10.0f)) / w.dtheta / last;
    for (int j = w.jd1; j <= w.jd2; ++j) {
      const float a = (static_cast<float>(j) - 0.5f) * w.dtheta - kHalfPi - w.winddir / 2.0f;
      if (std::fabs(a) < kHalfPi) w.spec(k, j) = 2000.0f * g * w.wspread(j) / d;
    }
  }
}

void wave_inflation_and_boundary() {
  WAVE_STATIC_ARRAYS& w = wave;
  if (w.hin > 0.01f && w.opt.ibnd == 0 && w.windspd >= 5.0f) {
    const float thm = std::atan2(w.es, w.ec);
    const float hw = std::pow(w.windspd, 1.5f) / (17.8f * std::sqrt(w.g_wave * w.fpeak)) *
                     std::cos(w.winddir - thm) * std::fabs(std::sin(w.winddir));
    if (hw > w.hsin) {
      con(" Max Windwave(m) =" + list_item(hw) + " m, wind speed =" + list_item(w.windspd));
      con("*** Inflat incident wave ***");
      const float f = (hw / w.hsin) * (hw / w.hsin);
      for (int j = 1; j <= w.spec.size2(); ++j)
        for (int k = 1; k <= w.spec.size1(); ++k) w.spec(k, j) *= f;
      w.hsin = hw;
      // Smaller in the shallower cells of the boundary; a seaward column without water keeps its
      // factors (a quarter power of a ratio to a depth of 0 or less has no meaning).
      float dmax = w.dep(1, 1);
      for (int j = 2; j <= w.NJ; ++j) dmax = std::max(dmax, w.dep(1, j));
      if (dmax > 0.0f) {
        for (int j = 1; j <= w.NJ; ++j) w.bndrowfac(j) *= std::pow(std::fabs(w.dep(1, j)) / dmax, 0.25f);
      }
    }
  }
  w.hsfac = 4.0f;
  w.hbnd.fill(w.hsin);
  con("");
  if (!(w.pass_no >= 2 && w.i2nd != 1)) {
    con("*** Completion of Reading Spectrum ***");
    con("");
  }
}

}  // namespace tav
