// Met stations: point records of wind speed and direction spread over the cells by inverse-distance
// weighting.
//
// Each station block adds one station. Its series comes from an OLVA group ("Times", "Magnitude",
// "Direction"), a ".tsd" file (speed and direction columns), two ".xys" files (speed, direction) or,
// for a station named without a file, its yearly station files in the directory windpath. Once read
// a series is cleaned (a missing speed or direction gives no wind), turned into the grid's axes
// (a wind from phi, clockwise from north, on a grid turned by alpha blows along phi + 180 + alpha),
// scaled by the station's factor and smoothed in time. The anemometer height is reported only:
// station winds are used as measured.
//
// Stations given by latitude and longitude are brought into the grid's projection; stations given
// by grid coordinates alone keep them. The weight of station k at a cell is d_k^-p_k over the sum
// of all stations', kept per cell with the stations contiguous, so that the per-step sum runs over
// one row in station order and the result does not depend on the thread count. A station on a
// cell centre gives that cell its own wind.
//
// Every step the stations are interpolated linearly in time and ramped (the wind, so the stress
// grows with the square of the ramp), spread over the cells and, in the Eulerian frame, turned
// into the stress rhoratio W Cd(W) (u, v).
#include <cmath>
#include <string>
#include <vector>

#include "cards/card_readers.h"
#include "cards/cards.h"
#include "core/console.h"
#include "core/parallel.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "io/datasets.h"
#include "met/met.h"
#include "projection/proj_convert.h"
#include "projection/projection.h"
#include "services/lagrange.h"
#include "services/paths.h"
#include "services/run_records.h"
#include "solvers/solvers.h"

namespace tav {

namespace {

constexpr int kGeographic = 0;  // hsystem
constexpr int kDegrees = 4;     // hunits
constexpr float kUnset = -999.0f;

TextUnit& card_unit() { return fortran_unit(kCardUnit); }

bool extension_h5(const std::string& file) {
  std::string ext;
  PATH_EXT(file, ext);
  return ext.starts_with("h5");
}

// Up to two texts of the card just read; the second is blank when the card ends first.
void two_texts(std::string& first, std::string& second) {
  CardReread c = reread_card(card_unit(), CardMode::Line);
  std::string a, b;
  c.values.read(a, kCardTextLen);
  check_card_values(c, card_unit());
  c.values.read(b, kCardTextLen);
  if (c.values.status() != kReadEnd) check_card_values(c, card_unit());
  first = a;
  second = c.values.status() == kReadEnd ? std::string() : b;
}

// Two reals of the card just read, each within its range.
void two_values(float& a, const CardRange& ra, float& b, const CardRange& rb) {
  CardReread c = reread_card(card_unit(), CardMode::Line);
  float x = 0.0f, y = 0.0f;
  c.values.read(x).read(y);
  check_card_values(c, card_unit());
  check_card_range(c.keyword, x, ra);
  check_card_range(c.keyword, y, rb);
  a = x;
  b = y;
}

// Degrees west given as positive become the negative-west longitude that the conversion takes;
// 180 and beyond are east longitudes counted on from 0 and stay.
float stored_longitude(float lon) { return lon < 180.0f ? -lon : lon; }

void make_windproj_geographic() {
  wind.windproj.hsystem = kGeographic;
  wind.windproj.hunits = kDegrees;
}

constexpr CardRange kLatitude = between(-90.0, 90.0);
// A smoothing costs passes x width per series point: a year of hourly values smooths in well
// under a second at these limits, where a count read as 2^31 would never end.
constexpr CardRange kSmoothPasses = between(0, 100);
constexpr CardRange kSmoothWidth = between(0, 999);
constexpr CardRange kLongitude = between(-360.0, 360.0);

void station_card(METSTA_REC& s, const std::string& keyword) {
  int status = 0;
  if (keyword_is(keyword, {"NAME", "STATION_NAME"})) {
    card_word(s.staname, 100);
  } else if (keyword_is(keyword, {"MET_FILE", "METEOROLOGICAL_FILE", "FILE", "WIND_DATASET", "WIND_DATA"})) {
    card_word(s.stafile);
  } else if (keyword_is(keyword, {"WIND_INPUT_CURVE", "WIND_CURVE"})) {
    two_texts(s.stafile, s.stapath);
  } else if (keyword_is(keyword, {"WIND_SPEED_CURVE"})) {
    std::string f, p;
    two_texts(f, p);
    s.stafile = f;
    if (extension_h5(f)) s.stapath = p;
  } else if (keyword_is(keyword, {"WIND_DIRECTION_CURVE"})) {
    std::string f, p;
    two_texts(f, p);
    if (extension_h5(f)) {
      s.stafile = f;
      s.stapath = p;
    } else {
      s.stapath = f;
    }
  } else if (keyword_is(keyword, {"COORDINATES"})) {
    two_values(s.xsta, any_number(), s.ysta, any_number());
  } else if (keyword_is(keyword, {"LATITUDE_LONGITUDE"})) {
    float lat = 0.0f, lon = 0.0f;
    two_values(lat, kLatitude, lon, kLongitude);
    s.latsta = lat;
    s.lonsta = stored_longitude(lon);
    make_windproj_geographic();
  } else if (keyword_is(keyword, {"LATITUDE"})) {
    card_value(s.latsta, kLatitude);
    make_windproj_geographic();
  } else if (keyword_is(keyword, {"LONGITUDE"})) {
    float lon = 0.0f;
    card_value(lon, kLongitude);
    s.lonsta = stored_longitude(lon);
    make_windproj_geographic();
  } else if (keyword_is(keyword, {"WIND_FACTOR", "WIND_VELOCITY_FACTOR"})) {
    card_value(s.windfac, at_least(0.0));
  } else if (keyword_is(keyword, {"ANEMOMETER_HEIGHT"})) {
    CARD_SCALAR(kCardUnit, "m", "m", s.anemht, status, above(0.0));
  } else if (keyword_is(keyword, {"SMOOTHING_ITERATIONS", "TIME_SMOOTH_ITER"})) {
    card_value(s.nsmooth, kSmoothPasses);
  } else if (keyword_is(keyword, {"SMOOTHING_WIDTH", "TIME_SMOOTH_WIDTH"})) {
    card_value(s.wsmooth, kSmoothWidth);
    if (s.wsmooth % 2 == 1) ++s.wsmooth;
  } else if (keyword_is(keyword, {"POWER_PARAMETER"})) {
    card_value(s.power, clamped(1.0, 5.0));
  } else if (keyword_is(keyword, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) {
    PROJ_HORIZ_BLOCK(card_unit(), wind.windproj);
  }
}

// ---- Series --------------------------------------------------------------------------------

[[noreturn]] void no_valid_data(const METSTA_REC& s) {
  fatal_stop(Channel::Both,
             {"ERROR: No valid data found for Met Station:", rtrim(s.staname), " Remove station or replace with another"});
}

[[noreturn]] void lengths_differ() {
  fatal_stop(Channel::Both, {"ERROR: Time series length in wind speed and direction ", "  files do not match."});
}

void read_olva_series(METSTA_REC& s) {
  int nt = 0, nu = 0, nv = 0, st = 0, su = 0, sv = 0;
  READ_DSET_1D(s.stafile, s.stapath, "Times", nt, s.tsta, st);
  READ_DSET_1D(s.stafile, s.stapath, "Magnitude", nu, s.usta, su);
  READ_DSET_1D(s.stafile, s.stapath, "Direction", nv, s.vsta, sv);
  if (st < 0 || su < 0 || sv < 0)
    fatal_stop(Channel::Both, {"ERROR: Could not read Met Station series: " + rtrim(s.stafile) + " " + rtrim(s.stapath)});
  if (nu != nt || nv != nt) lengths_differ();
  s.npts = nv;
}

void read_tsd_series(METSTA_REC& s) {
  std::string name1, name2;
  int nval = 0, nrec = 0;
  double d0 = 0.0;
  Array1<float> t;
  Array2<float> table;
  READ_TSD(s.stafile, name1, name2, nval, nrec, d0, t, table);
  if (nrec > 0 && nval < 2)
    fatal_stop(Channel::Both,
               {"ERROR: Met Station file " + rtrim(s.stafile) + " needs speed and direction columns"});
  const double offset = 24.0 * (d0 - flow_time.startjday);
  for (Array1<float>* a : {&s.tsta, &s.usta, &s.vsta}) a->resize(nrec);
  for (int i = 1; i <= nrec; ++i) {
    s.tsta(i) = static_cast<float>(static_cast<double>(t(i)) / 3600.0 + offset);
    s.usta(i) = table(i, 1);
    s.vsta(i) = table(i, 2);
  }
  s.npts = nrec;
}

// The direction file's times replace the speed file's; the two must hold as many points.
void read_xys_series(METSTA_REC& s) {
  int n = 0, nd = 0;
  READ_XYS(s.stafile, n, s.tsta, s.usta);
  READ_XYS(path_in_flowdir(rtrim(s.stapath), run_files.flowdir), nd, s.tsta, s.vsta);
  if (nd != n) lengths_differ();
  s.npts = nd;
}

void read_yearly_series(METSTA_REC& s) {
  s.stafile = s.staname;
  // A blank directory is the flow directory, as for the wind curve's station files.
  s.stapath = is_blank(wind.windpath) ? run_files.flowdir : wind.windpath;
  const double start = flow_time.startjday;
  const double end = start + static_cast<double>(flow_time.durrun) / 24.0;
  READ_METSTA_FILE(s.staname, s.stapath, start, end, s.npts, s.tsta, s.usta, s.vsta);
}

void read_series(METSTA_REC& s) {
  std::string dir, name, ext;
  SPLIT_PATH(s.stafile, dir, name, ext);
  if (!is_blank(s.stafile) && dir.empty() && !is_blank(run_files.flowdir))
    s.stafile = rtrim(run_files.flowdir) + rtrim(s.stafile);
  if (!is_blank(s.stafile) && !file_exists(rtrim(s.stafile)))
    fatal_stop(Channel::Both, {"ERROR: Could not Find Meteorological File: " + rtrim(s.stafile)});
  s.npts = 0;
  if (ext.starts_with("h5"))
    read_olva_series(s);
  else if (ext.empty())
    read_yearly_series(s);
  else if (ext.starts_with("tsd"))
    read_tsd_series(s);
  else if (ext.starts_with("xys"))
    read_xys_series(s);
  // A station without a point would be spread as nothing at all.
  if (s.npts < 1) no_valid_data(s);
  // Yearly files keep their order and their repeated times (all of the hour before the start is
  // time 0); every other series must advance.
  if (!ext.empty()) check_series_times(rtrim(s.stafile), s.npts, s.tsta.data());
}

// Missing values give no wind; speed and direction become the components in the grid's axes.
void components(METSTA_REC& s) {
  const float alpha = grid.gridangle;
  for (int i = 1; i <= s.npts; ++i) {
    if (s.usta(i) < -90.0f || s.vsta(i) < -900.0f) s.usta(i) = 0.0f;
    const float W = s.usta(i) * s.windfac;
    const float theta = (s.vsta(i) + 180.0f + alpha) * 0.017453292f;
    s.usta(i) = W * std::sin(theta);
    s.vsta(i) = W * std::cos(theta);
  }
}

// Only stations whose latitude and longitude were both given are converted; the others keep
// their grid coordinates.
void station_positions() {
  WIND_DATA& w = wind;
  if (w.windproj.hsystem != kGeographic) return;
  w.windproj.hdatum = grid.gridproj.hdatum;
  Array1<int> which(w.nmetsta);
  int n = 0;
  for (int k = 1; k <= w.nmetsta; ++k) {
    const METSTA_REC& s = w.metsta(k);
    if (s.lonsta != kUnset && s.latsta != kUnset) which(++n) = k;
  }
  if (n == 0) return;
  Array1<float> x(n), y(n);
  for (int j = 1; j <= n; ++j) {
    x(j) = w.metsta(which(j)).lonsta;
    y(j) = w.metsta(which(j)).latsta;
  }
  PROJ_CONVERT(w.windproj, grid.gridproj, n, x, y);
  for (int j = 1; j <= n; ++j) {
    w.metsta(which(j)).xsta = x(j);
    w.metsta(which(j)).ysta = y(j);
  }
}

// The weights of every station at every active cell, the stations of a cell contiguous.
void station_weights() {
  WIND_DATA& w = wind;
  const int ns = w.nmetsta, nc = grid.ncells;
  w.metstawgt.resize(ns, nc);
  std::vector<double> d(static_cast<size_t>(ns));
  const Array1<float>& cx = projected_x();
  const Array1<float>& cy = projected_y();
  for (int i = 1; i <= nc; ++i) {
    int at = 0;  // a station on the cell's centre
    for (int k = 1; k <= ns; ++k) {
      const METSTA_REC& s = w.metsta(k);
      const float dx = s.xsta - cx(i), dy = s.ysta - cy(i);
      const float dist = std::sqrt(dx * dx + dy * dy);
      if (dist == 0.0f && at == 0) at = k;
      d[static_cast<size_t>(k - 1)] = dist;
    }
    if (at > 0) {
      for (int k = 1; k <= ns; ++k) w.metstawgt(k, i) = k == at ? 1.0f : 0.0f;
      continue;
    }
    // In double: d^-5 of a station a few centimetres away is beyond single precision.
    double sum = 0.0;
    for (int k = 1; k <= ns; ++k) {
      double& v = d[static_cast<size_t>(k - 1)];
      v = std::pow(v, -static_cast<double>(w.metsta(k).power));
      sum += v;
    }
    for (int k = 1; k <= ns; ++k) w.metstawgt(k, i) = static_cast<float>(d[static_cast<size_t>(k - 1)] / sum);
  }
}

}  // namespace

// ---- Block, set-up and evaluation ----------------------------------------------------------

void METSTA_BLOCK() {
  WIND_DATA& w = wind;
  w.metsta_on = true;
  w.metsta.resize_keep(w.nmetsta + 1);
  ++w.nmetsta;
  METSTA_REC& s = w.metsta(w.nmetsta);
  s = METSTA_REC{};
  read_block(card_unit(), {"MET_STATION_END", "METEOROLOGICAL_STATION_END", "MET_STA_END"}, 20,
             [&](const std::string& keyword) { station_card(s, keyword); });
}

void METSTA_INIT() {
  WIND_DATA& w = wind;
  station_positions();
  for (int k = 1; k <= w.nmetsta; ++k) {
    METSTA_REC& s = w.metsta(k);
    read_series(s);
    components(s);
    if (s.nsmooth > 0 && s.wsmooth > 1) {
      SMOOTH_SERIES_SCAL(s.nsmooth, s.wsmooth, s.npts, s.usta.data());
      SMOOTH_SERIES_SCAL(s.nsmooth, s.wsmooth, s.npts, s.vsta.data());
    }
    s.ipos = 1;
  }
  station_weights();
}

void METSTA_EVAL() {
  WIND_DATA& w = wind;
  const int ns = w.nmetsta, nc = grid.ncells;
  const float ramp = flow_time.ramp, t = flow_time.timehrs;
  for (int k = 1; k <= ns; ++k) {
    METSTA_REC& s = w.metsta(k);
    float wt[3];
    int d = 0, p = s.ipos;
    plagr_fit(s.npts, s.tsta.data(), t, 3, wt, 1, d, p);
    s.ipos = p;
    // Two observations of one time (yearly files keep them): the later one, not 0/0.
    if (d == 1 && s.tsta(p) == s.tsta(p + 1)) {
      wt[0] = 0.0f;
      wt[1] = 1.0f;
    }
    s.uwsta = ramp * plagr_eval(s.usta.data(), wt, d, p);
    s.vwsta = ramp * plagr_eval(s.vsta.data(), wt, d, p);
  }
  // The stations' wind in station order, so that each cell's sum is the same on any thread.
  std::vector<float> us(static_cast<size_t>(ns)), vs(static_cast<size_t>(ns));
  const auto su = one_based(us.data()), sv = one_based(vs.data());
  for (int k = 1; k <= ns; ++k) {
    su[k] = w.metsta(k).uwsta;
    sv[k] = w.metsta(k).vwsta;
  }
  const Array2<float>& wgt = w.metstawgt;
  const auto uw = one_based(w.uwind), vw = one_based(w.vwind);
  const bool euler = w.windframe == 0;
  const auto tx = one_based(w.tauwindx), ty = one_based(w.tauwindy);
  const float rhoratio = w.rhoratio;
  parallel_for(1, nc, [&](int i) {
    const auto row = one_based(&wgt(1, i));
    float u = 0.0f, v = 0.0f;
    for (int k = 1; k <= ns; ++k) {
      u += row[k] * su[k];
      v += row[k] * sv[k];
    }
    uw[i] = u;
    vw[i] = v;
    if (euler) {
      const float W = std::sqrt(u * u + v * v);
      const float s = rhoratio * W * WIND_DRAG_COEF(W);
      tx[i] = s * u;
      ty[i] = s * v;
    }
  });
}

}  // namespace tav
