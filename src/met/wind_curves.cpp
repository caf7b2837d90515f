// Wind and pressure curves: a wind and an atmospheric pressure that are the same over the whole
// grid and change in time.
//
// The wind curve comes from an OLVA file ("Times", "Magnitude", "Direction" of a group), yearly
// station files, a ".tsd" file (columns speed, direction) or two ".xys" files (speed, direction),
// chosen by the extension of windfile as written; a file named without a directory lies in the
// flow directory, like every relative name on a card. Once read it holds the wind at 10 m in the
// grid's axes: a speed W measured at the anemometer height z is lifted by the one-seventh power
// law, (10 / z)^(1/7) W, and scaled by the wind factor there, once; a wind from direction phi
// (clockwise from north) on a grid turned by alpha blows along phi + 180 + alpha. The Eulerian
// stress rhoratio Cd(W) W (u, v) is ramped; the wind components are not.
//
// The pressure curve (an XY series of hours and millibars) becomes the inverse barometer
// (patmamb - p) 100 / (rho g): a low raises the water level at the tidal and water-level
// boundaries, 1 cm per millibar.
#include <algorithm>
#include <cmath>
#include <string>

#include "boundary/boundary_records.h"
#include "core/array.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "io/datasets.h"
#include "met/met.h"
#include "services/lagrange.h"
#include "services/paths.h"
#include "services/run_records.h"

namespace tav {

namespace {

std::string in_flowdir(const std::string& name) { return path_in_flowdir(rtrim(name), run_files.flowdir); }

[[noreturn]] void unreadable_curve(const std::string& file) {
  fatal_stop(Channel::Both, {"ERROR: Could not read wind curve: " + rtrim(file)});
}

[[noreturn]] void lengths_differ() {
  fatal_stop(Channel::Both, {"ERROR: Time series length in wind speed and direction ", "  files do not match."});
}

// The curve of an OLVA group: three datasets of one length.
int read_olva_curve(WIND_DATA& w) {
  int nt = 0, nu = 0, nv = 0, status = 0;
  const std::string file = in_flowdir(w.windfile);
  READ_DSET_1D(file, w.windpath, "Times", nt, w.windcurve_t, status);
  if (status < 0) nt = 0;
  READ_DSET_1D(file, w.windpath, "Magnitude", nu, w.windcurve_u, status);
  if (status < 0) nu = 0;
  READ_DSET_1D(file, w.windpath, "Direction", nv, w.windcurve_v, status);
  if (status < 0) nv = 0;
  if (nt == 0 || nu == 0 || nv == 0) return 0;
  if (nu != nt || nv != nt) lengths_differ();
  check_series_times(rtrim(w.windfile) + " " + rtrim(w.windpath), nt, w.windcurve_t.data());
  return nt;
}

// Yearly station files: the station is windfile up to its first dot.
int read_station_curve(WIND_DATA& w) {
  std::string name = trim(w.windfile);
  name = name.substr(0, name.find('.'));
  const double start = flow_time.startjday;
  const double end = start + static_cast<double>(flow_time.durrun) / 24.0;
  int n = 0;
  READ_METSTA_FILE(name, w.windpath, start, end, n, w.windcurve_t, w.windcurve_u, w.windcurve_v);
  return n;
}

// A ".tsd" file: times in seconds after its own start, speed and direction in its first two
// value columns.
int read_tsd_curve(WIND_DATA& w) {
  std::string name1, name2;
  int nval = 0, nrec = 0;
  double d0 = 0.0;
  Array1<float> t;
  Array2<float> table;
  READ_TSD(in_flowdir(w.windfile), name1, name2, nval, nrec, d0, t, table);
  if (nrec > 0 && nval < 2)
    fatal_stop(Channel::Both, {"ERROR: Wind curve file " + rtrim(w.windfile) + " needs speed and direction columns"});
  const double offset = (d0 - flow_time.startjday) * 24.0;
  for (Array1<float>* a : {&w.windcurve_t, &w.windcurve_u, &w.windcurve_v}) a->resize(nrec);
  for (int i = 1; i <= nrec; ++i) {
    w.windcurve_t(i) = static_cast<float>(static_cast<double>(t(i)) / 3600.0 + offset);
    w.windcurve_u(i) = table(i, 1);
    w.windcurve_v(i) = table(i, 2);
  }
  return nrec;
}

// Two XY series: the speeds, then the directions, whose times are kept.
int read_xys_curve(WIND_DATA& w) {
  int n = 0, nd = 0;
  READ_XYS(in_flowdir(w.windfile), n, w.windcurve_t, w.windcurve_u);
  READ_XYS(in_flowdir(w.windpath), nd, w.windcurve_t, w.windcurve_v);
  if (nd != n) lengths_differ();
  return n;
}

}  // namespace

void WIND_CURVE_INIT() {
  WIND_DATA& w = wind;
  std::string ext;
  PATH_EXT(w.windfile, ext);
  int n = 0;
  if (ext.starts_with("h5"))
    n = read_olva_curve(w);
  else if (ext == "txt")
    n = read_station_curve(w);
  else if (ext == "tsd")
    n = read_tsd_curve(w);
  else if (ext == "xys")
    n = read_xys_curve(w);
  // Nothing to interpolate (an unknown extension reads nothing): the run would go on without
  // the wind it was given. One point is a constant wind.
  if (n < 1) unreadable_curve(w.windfile);
  w.nwindcurve = n;
  w.iwindcurve = 1;

  const float f = std::pow(10.0f / w.anemheight, 1.0f / 7.0f) * w.windfactor;
  for (int i = 1; i <= n; ++i) {
    const float theta = (w.windcurve_v(i) + 180.0f + grid.gridangle) * 0.017453292f;
    const float W = w.windcurve_u(i) * f;
    w.windcurve_u(i) = W * std::sin(theta);
    w.windcurve_v(i) = W * std::cos(theta);
  }
}

void WIND_CURVE_EVAL() {
  WIND_DATA& w = wind;
  const int n = w.nwindcurve;
  if (n == 1) {
    w.uwindc = w.windcurve_u(1);
    w.vwindc = w.windcurve_v(1);
  } else {
    const float t = flow_time.timehrs;
    const Array1<float>& T = w.windcurve_t;
    int k = w.iwindcurve;
    while (k < n - 1 && t + 0.000001f >= T(k + 1)) ++k;
    w.iwindcurve = k;
    // Two observations of one time (yearly station files keep them): the later, not 0/0.
    const float span = T(k + 1) - T(k);
    const float a = span > 0.0f ? std::clamp((t - T(k)) / span, 0.0f, 1.0f) : 1.0f;
    // The wind factor is in the curve already.
    w.uwindc = (1.0f - a) * w.windcurve_u(k) + a * w.windcurve_u(k + 1);
    w.vwindc = (1.0f - a) * w.windcurve_v(k) + a * w.windcurve_v(k + 1);
  }
  // The Lagrangian frame forms the stress per cell from the wind relative to the current.
  if (w.windframe == 1) return;
  const float W = std::sqrt(w.uwindc * w.uwindc + w.vwindc * w.vwindc);
  const float s = flow_time.ramp * w.rhoratio * W * WIND_DRAG_COEF(W);
  w.tauwindcx = s * w.uwindc;
  w.tauwindcy = s * w.vwindc;
}

void PRES_CURVE_INIT() {
  WIND_DATA& w = wind;
  std::string dir, name, ext;
  SPLIT_PATH(w.presfile, dir, name, ext);
  if (dir.empty() && !is_blank(run_files.flowdir)) w.presfile = rtrim(run_files.flowdir) + w.presfile;
  if (!file_exists(rtrim(w.presfile)))
    fatal_stop(Channel::Console, {"ERROR: Atmospheric Pressure Curve File: " + rtrim(w.presfile) + " not found"});
  int n = 0;
  READ_XYS(w.presfile, n, w.prescurve_t, w.prescurve_eta);
  if (n < 1) fatal_stop(Channel::Both, {"ERROR: Atmospheric Pressure Curve File: " + rtrim(w.presfile) + " holds no points"});
  w.nprescurve = n;
  w.iprescurve = 1;
  const float fac = 100.0f / hydro.rhow / 9.81f;
  for (int i = 1; i <= n; ++i) w.prescurve_eta(i) = (w.patmamb - w.prescurve_eta(i)) * fac;
}

void PRES_CURVE_EVAL() {
  WIND_DATA& w = wind;
  float wt[3];
  int d = 0, s = w.iprescurve;
  plagr_fit(w.nprescurve, w.prescurve_t.data(), flow_time.timehrs, 3, wt, 1, d, s);
  w.iprescurve = s;
  const float a = flow_time.ramp * plagr_eval(w.prescurve_eta.data(), wt, d, s);
  BC_RECORDS& b = bnd;
  for (int r = 1; r <= b.ntidal; ++r)
    for (float& level : b.tidalbc(r).wsebnd) level += a;
  for (int r = 1; r <= b.nwse; ++r)
    for (float& level : b.wsebc(r).wsebnd) level += a;
  // Without a pressure field the pressure written out is the curve's, as the level feels it.
  if (!w.presfield_on && !w.pressatm.empty()) {
    const float p = 100.0f * (w.patmamb - a / (100.0f / hydro.rhow / 9.81f));
    w.pressatm.fill(p);
  }
}

}  // namespace tav
