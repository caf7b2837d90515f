// Nested input: every time step of the spectral input holds one spectrum per nest point of a
// parent wave model, each with the point's position and height. The incident spectrum of the pass
// is their average; each row of the seaward column gets an energy factor and a direction shift
// interpolated from the points by inverse squared distance,
//
//   f(row) = sum (e_m / d_m^2) / sum (1 / d_m^2),
//
// with e_m the point's total relative to the mean and its mean direction's deviation from the
// overall mean in bins (a point within 5 m gives its own values). Two more points at the ends of
// the seaward column take the values of the nearest of them, so rows beyond the last point do not
// fall back to the mean. The height is capped at the points' rms height (hlim), and the spectrum
// and the wind turn by the angle between the parent grid and this one.
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/text.h"
#include "core/text_input.h"
#include "wave/wave.h"

namespace tav {

namespace {

// The total of a spectrum over the bins in use and its sums along sin and cos of the bins.
struct BinSums {
  float total = 0.0f, s = 0.0f, c = 0.0f;
};

BinSums bin_sums(const Array2<float>& a) {
  const WAVE_STATIC_ARRAYS& w = wave;
  BinSums b;
  for (int j = w.jd1; j <= w.jd2; ++j) {
    for (int k = 1; k <= w.nf; ++k) {
      b.total += a(k, j);
      b.s += a(k, j) * w.sindir(j);
      b.c += a(k, j) * w.cosdir(j);
    }
  }
  return b;
}

enum class Further { Read, End };

// Further spectrum m of the time step into nest_scratch, its header into the nest point and the
// record's wind, peak and level. The stamp of a time step is that of its last spectrum.
Further read_further(TextUnit& u, int m) {
  WAVE_STATIC_ARRAYS& w = wave;
  std::string line;
  if (!u.read_record(line)) return Further::End;
  w.hnest(m) = 0.0f;
  double index = w.idate;
  float ws = 0.0f, wd = 0.0f, fp = w.fpeak, wl = w.sptide;
  float* dest[] = {&ws, &wd, &fp, &wl, &w.xnest(m), &w.ynest(m), &w.hnest(m)};
  if (wave_line_header_values(u, line, index, dest) == 8) {
    w.idate = index;
    wave_stamp_from_idate();
  }
  w.windspd = std::max(w.windspd, ws);
  // Propagation without wind (iprp 1) stays without wind whatever the further records say.
  if (w.iprp_pass == 1) w.windspd = 0.0f;
  w.fpeak = w.pass_no == 2 ? fp : std::min(w.fpeak, fp);
  w.sptide = std::max(w.sptide, wl);

  std::vector<float> v(static_cast<size_t>(w.nf0) * static_cast<size_t>(w.nd0));
  const FieldRead r = wave_read_spectrum(u, w.pass_no == 2 ? "second wave" : "spectral input", v.data(), w.hnest(m));
  if (r == FieldRead::End) {
    wave_input_ended();
    return Further::End;
  }
  if (r == FieldRead::Bad)
    wave_read_stop(u, w.pass_no == 2 ? "second wave" : "spectral input", "the values of a spectrum", r);
  Array2<float>& s = w.nest_scratch;
  s.fill(0.0f);
  size_t n = 0;
  for (int k = 1; k <= w.nf0; ++k)
    for (int j = 1; j <= w.nd0; ++j) s(k, j) = v[n++];
  if (w.fastmode == 2) wave_merge_direction_bins(s, w.jd2);
  return Further::Read;
}

float dist2(float x, float y, int m) {
  const float dx = x - wave.xnest(m), dy = y - wave.ynest(m);
  return dx * dx + dy * dy;
}

// The two points at the ends of the seaward column: each takes point 1's values, then those of
// every later point nearer to it than point 1 is (always point 1's distance, not the best so far).
void end_points(int np) {
  WAVE_STATIC_ARRAYS& w = wave;
  const float xe[2] = {w.x0, w.x0 - w.ylen * w.sin_angle};
  const float ye[2] = {w.y0, w.y0 + w.ylen * w.cos_angle};
  for (int e = 0; e < 2; ++e) {
    const int p = np + 1 + e;
    w.xnest(p) = xe[e];
    w.ynest(p) = ye[e];
    w.enest(p) = w.enest(1);
    w.dnest(p) = w.dnest(1);
    const float d1 = dist2(xe[e], ye[e], 1);
    for (int m = 2; m <= np; ++m) {
      if (dist2(xe[e], ye[e], m) < d1) {
        w.enest(p) = w.enest(m);
        w.dnest(p) = w.dnest(m);
      }
    }
  }
}

// Each row of the seaward column from the points. Pass 2 marches the grid turned half a turn: its
// row j lies where row NJ + 1 - j of the grid lies.
void row_factors(int np) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int NJ = w.NJ;
  for (int j = 1; j <= NJ; ++j) {
    const int jg = w.pass_no == 2 ? NJ + 1 - j : j;
    float a = 0.0f;
    for (int r = 1; r <= jg - 1; ++r) a += w.dyc(r);
    const float x = w.x0 - a * w.sin_angle, y = w.y0 + a * w.cos_angle;
    float se = 0.0f, sd = 0.0f, sw = 0.0f;
    int near = 0;
    for (int m = 1; m <= np + 2; ++m) {
      const float d2 = dist2(x, y, m);
      if (d2 < 25.0f) {
        near = m;
        continue;
      }
      se += w.enest(m) / d2;
      sd += w.dnest(m) / d2;
      sw += 1.0f / d2;
    }
    if (near > 0) {
      w.bndrowfac(j) = w.enest(near);
      w.bnddirshift(j) = w.dnest(near);
    } else {
      w.bndrowfac(j) = se / sw;
      w.bnddirshift(j) = sd / sw;
    }
  }
}

// The spectrum and the wind turned from the parent grid's angle to this grid's.
void child_rotation() {
  WAVE_STATIC_ARRAYS& w = wave;
  float dr = w.pangle - w.grid_angle;
  w.winddir += dr;
  if (dr > 360.0f) dr -= 360.0f;
  if (dr < -360.0f) dr += 360.0f;
  const int nb = w.fastmode == 2 ? w.jd2 : w.nd0;
  const float q = static_cast<float>(nb + 1) * dr / 180.0f;
  if (std::fabs(q) < 0.01f) return;
  con("");
  con(" Child Grid total rotation bin(s) =" + list_item(static_cast<int>(std::lround(q))));
  con("");
  std::vector<float> S(static_cast<size_t>(w.jd2) + 2), T(static_cast<size_t>(w.jd2) + 2);
  for (int k = 1; k <= w.nf; ++k) {
    for (int j = w.jd1; j <= w.jd2; ++j) S[j] = w.spec(k, j);
    wave_shift_bins(S, T, w.jd1, w.jd2, q);
    for (int j = w.jd1; j <= w.jd2; ++j) w.spec(k, j) = S[j];
  }
}

}  // namespace

int wave_line_header_values(const TextUnit& u, const std::string& line, double& idate, float* const dest[7]) {
  ListReader r(fixlen(line, 150));
  double t = 0.0;
  r.read(t);
  if (!r.ok() || r.slash_seen()) return 0;
  // A wind, peak frequency or water level that is not a number would run the spectrum on it.
  if (!std::isfinite(t)) wave_read_stop(u, "spectral input", "the record header", FieldRead::Bad);
  idate = t;
  int n = 1;
  for (int q = 0; q < 7; ++q) {
    float v = 0.0f;
    r.read(v);
    if (!r.ok() || r.slash_seen()) break;
    if (!r.last_null() && !std::isfinite(v)) wave_read_stop(u, "spectral input", "the record header", FieldRead::Bad);
    if (!r.last_null()) *dest[q] = v;
    ++n;
  }
  return n;
}

bool wave_nested_spectra() {
  WAVE_STATIC_ARRAYS& w = wave;
  const int np = std::max(1, w.nspcur);
  if (w.enest.size() < np + 2) {
    for (Array1<float>* a : {&w.xnest, &w.ynest, &w.hnest}) a->resize_keep(np + 2);
    w.enest.resize(np + 2);
    w.dnest.resize(np + 2);
  }
  BinSums all = bin_sums(w.spec);
  w.enest(1) = all.total;
  w.dnest(1) = std::atan2(all.s, all.c);

  TextUnit& u = w.pass_no == 2 ? w.spec2_unit : w.spec_unit;
  for (int m = 2; m <= np; ++m) {
    if (read_further(u, m) == Further::End) return false;
    const Array2<float>& s = w.nest_scratch;
    for (int j = w.jd1; j <= w.jd2; ++j)
      for (int k = 1; k <= w.nf; ++k) w.spec(k, j) += s(k, j);
    const BinSums b = bin_sums(s);
    w.enest(m) = b.total;
    w.dnest(m) = std::atan2(b.s, b.c);
    all.s += b.s;
    all.c += b.c;
  }

  const float thm = std::atan2(all.s, all.c);
  for (int j = w.jd1; j <= w.jd2; ++j)
    for (int k = 1; k <= w.nf; ++k) w.spec(k, j) /= static_cast<float>(np);

  float h2 = 0.0f, emean = 0.0f;
  for (int m = 1; m <= np; ++m) {
    w.dnest(m) = (w.dnest(m) - thm) / w.dtheta;
    h2 += w.hnest(m) * w.hnest(m);
    emean += w.enest(m);
  }
  w.hlim = std::sqrt(h2 / static_cast<float>(np));
  emean /= static_cast<float>(np);
  // Spectra without energy carry no weight of their own: every row keeps the mean.
  for (int m = 1; m <= np; ++m) w.enest(m) = emean > 0.0f ? w.enest(m) / emean : 1.0f;

  end_points(np);
  row_factors(np);
  child_rotation();
  return true;
}

}  // namespace tav
