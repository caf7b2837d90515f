// Wind set-up: read every input the cards chose, allocate the per-cell arrays they need, evaluate
// them once at the start so that the forcing exists before the first step; then the summary.
//
// A wind curve alone allocates nothing per cell: it works through the constant wind and stress.
// A file of wind stresses (field type 7) has no wind to form a relative wind from, so it forces
// the Eulerian frame and has no wind velocity to write.
#include <string>
#include <vector>

#include "boundary/boundary_records.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "io/io_records.h"
#include "met/met.h"
#include "services/paths.h"

namespace tav {

namespace {

void allocate(Array1<float>& a, int n, float value) {
  a.resize(n);
  a.fill(value);
}

}  // namespace

void WIND_INIT() {
  WIND_DATA& w = wind;
  const int nD = grid.ncellsD;
  if (w.WINDFIELD_TYPE == 7) w.windframe = 0;
  if (w.windfield_on || w.metsta_on) {
    allocate(w.uwind, nD, 0.0f);
    allocate(w.vwind, nD, 0.0f);
    if (w.windframe == 0) {
      allocate(w.tauwindx, nD, 0.0f);
      allocate(w.tauwindy, nD, 0.0f);
    }
  }
  if (w.windframe == 1) allocate(w.windcoef, nD, 0.001f);
  // The pressure output reads the cells' pressure; without a field the curve fills it.
  if (w.prescurve_on && !w.presfield_on) allocate(w.pressatm, nD, 100.0f * w.patmamb);

  if (w.metsta_on) METSTA_INIT();
  if (w.windcurve_on) WIND_CURVE_INIT();
  if (w.prescurve_on) PRES_CURVE_INIT();
  if (w.windfield_on || w.presfield_on) WINDPRESFIELD_INIT();

  if (w.windcurve_on) WIND_CURVE_EVAL();
  if (w.prescurve_on) PRES_CURVE_EVAL();
  if (w.windfield_on || w.presfield_on) WINDPRESFIELD_EVAL();
  if (w.metsta_on) METSTA_EVAL();

  if (w.WINDFIELD_TYPE == 7) output.OUTPUT_WIND_VELOCITY = output.WIND_MAG_OUTPUT = false;
}

namespace {

std::string frame_line() {
  return std::string("  Reference frame:              ") + (wind.windframe == 1 ? "LAGRANGIAN" : "EULERIAN");
}

void station_lines(std::vector<std::string>& l) {
  const WIND_DATA& w = wind;
  l.push_back(frame_line());
  l.push_back("  Number of Met Stations:    " + fmt_I(w.nmetsta, 8));
  for (int k = 1; k <= w.nmetsta; ++k) {
    const METSTA_REC& s = w.metsta(k);
    l.push_back("  Met Station:                  " + rtrim(s.staname));
    l.push_back("    Anemometer Height:       " + fmt_F(s.anemht, 9, 3) + " m");
    l.push_back("    Wind Scaling Factor:     " + fmt_F(s.windfac, 8, 3));
    l.push_back("    Coordinates:             " + fmt_F(s.xsta, 12, 3) + fmt_F(s.ysta, 12, 3) + " m");
    l.push_back("    Power Parameter:         " + fmt_F(s.power, 8, 3));
    l.push_back("    Time Series Length:      " + fmt_I(s.npts, 8));
    if (!is_blank(s.stafile)) {
      l.push_back("    File:                       " + rtrim(s.stafile));
      l.push_back("    Path:                       " + rtrim(s.stapath));
    }
  }
}

}  // namespace

// The lines go to the console, then the same to the log. An Oceanweather pressure file must
// exist: it is looked for while the console lines are written, so a missing one leaves the log
// without this section.
void WIND_SUMMARY() {
  const WIND_DATA& w = wind;
  std::vector<std::string> l;
  l.push_back("");
  const bool wind_on = w.windcurve_on || w.windfield_on || w.metsta_on;
  l.push_back(std::string("Wind Forcing:                   ") + (wind_on ? "ON" : "OFF"));
  const std::string file = rtrim(w.windfile), path = rtrim(w.windpath);
  if (w.windcurve_on) {
    std::string ext;
    PATH_EXT(w.windfile, ext);
    if (ext.empty()) {
      l.push_back("  Met Station Name:             " + file);
      if (!path.empty()) l.push_back("  Met Station Path:             " + path);
    } else if (ext == "xys") {
      l.push_back("  Wind Speed:                   " + file);
      l.push_back("  Wind Direction:               " + path);
    } else {
      l.push_back("  Wind Curve:                   " + path);
    }
    l.push_back("    Length of Wind Data:       " + fmt_I(w.nwindcurve, 8));
  } else if (w.windfield_on) {
    l.push_back("  Wind Field:                   " + file);
  }
  if (w.windcurve_on || w.windfield_on) {
    l.push_back("  Anemometer Height:         " + fmt_F(w.anemheight, 9, 3) + " m");
    l.push_back("  Drag Coefficient Factor:   " + fmt_F(w.dragkappa / 0.4f, 8, 3));
    l.push_back(frame_line());
  }
  if (w.metsta_on) station_lines(l);
  if (w.presfield_on && w.WINDFIELD_TYPE == 0) {
    if (!file_exists(rtrim(w.presfile))) {
      for (const std::string& s : l) con(s);
      fatal_stop(Channel::Console, {"ERROR: Could not find pressure file:", rtrim(w.presfile)},
                 kPressAnyKeyAtMargin);
    }
    l.push_back("");
    l.push_back("Atm Pressure Forcing:           ON");
    l.push_back("  Pressure Field:               " + rtrim(w.presfile));
  } else if (w.prescurve_on) {
    // The curve raises or lowers the levels of tidal and water-level boundaries, and nothing else.
    const bool acts = bnd.ntidal + bnd.nwse > 0;
    l.push_back("");
    l.push_back(acts ? "Atm Pressure Forcing:           ON" : "Atm Pressure Forcing:           OFF");
    l.push_back("  Pressure Curve:               " + rtrim(w.presfile));
    if (!acts) {
      l.push_back("WARNING: The pressure curve acts on tidal and water-level boundaries only;");
      l.push_back("         this run has none, so it forces nothing.");
    }
  }
  both_lines(l);
}

}  // namespace tav
