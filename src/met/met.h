// Wind and atmospheric pressure: defaults, cards and their blocks, the set-up of every wind and
// pressure input with the summary, the evaluations of the flow step, and the drag law that every
// wind stress of the program uses.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "core/array.h"
#include "met/wind_data.h"

namespace tav {

void WIND_DEFAULT();
void WIND_CARDS(const std::string& keyword, bool& found);
// The blocks that follow WIND_CURVE_BEGIN and OCEANWEATHER_BEGIN on the control file.
void WIND_CURVE_BLOCK();
void OCEANWEATHER_BLOCK();
// Reads every input chosen on the cards, allocates the per-cell arrays they need and evaluates
// them once at the current time.
void WIND_INIT();
void WIND_SUMMARY();

// The curves: read once, then evaluated every flow step. WIND_CURVE_EVAL sets uwindc, vwindc
// and, in the Eulerian frame, the ramped stress tauwindcx, tauwindcy. PRES_CURVE_EVAL raises the
// applied level of every tidal and single water-level boundary cell by the ramped inverse
// barometer; the boundary update sets those levels afresh each step, so nothing accumulates.
void WIND_CURVE_INIT();
void PRES_CURVE_INIT();
void WIND_CURVE_EVAL();
void PRES_CURVE_EVAL();

// Met stations, met fields and the Lagrangian frame.
void METSTA_BLOCK();
void METSTA_INIT();
void METSTA_EVAL();
void WIND_PRESSURE_BLOCK();
// The six values of a met-grid card (rows, columns, y of row 1, x of column 1, row and column
// spacing), read again from the current card line, shared by the card and the met-field block.
void read_wind_grid_parameters();
void WINDPRESFIELD_INIT();
void WINDPRESFIELD_EVAL();
void WIND_LAGRANGIAN_UPDATE();

// The yearly station files of a station over the days startjday..endjday: times (h after
// startjday), speeds and directions, and the pressures when asked for.
void READ_METSTA_FILE(const std::string& name, const std::string& dir, double startjday, double endjday, int& n,
                      Array1<float>& times, Array1<float>& speeds, Array1<float>& dirs,
                      Array1<float>* pressures = nullptr);

// ---- Drag law (Hsu 1988 below 30 m/s, a linear fall to a floor above) ---------------------------
// Called per cell from the parallel loops: they only read dragkappa, which the cards fix.

// Drag coefficient of a 10 m wind speed W (m/s). The upper branch ignores dragkappa; with the
// default 0.4 the branches meet at 30 m/s.
inline float WIND_DRAG_COEF(float W) {
  if (W <= 30.0f) {
    const float d = wind.dragkappa / (14.56f - 2.0f * std::log(std::max(W, 0.01f)));
    return d * d;
  }
  return std::max(0.00386f - 0.00004f * W, 0.0015f);
}

// Surface roughness factor of the wind (u, v) relative to the surface current: exp(1 - 0.4 /
// sqrt(Cd)), the 0.4 being von Karman's constant, not dragkappa.
inline float WIND_SURFACE_ROUGHNESS(float u, float v) {
  const float Cd = WIND_DRAG_COEF(std::sqrt(u * u + v * v));
  return std::exp(1.0f - 0.4f / std::sqrt(Cd));
}

// A drag law of the wind speed W and a second quantity b.
inline float WIND_DRAG_COEF2(float W, float b) {
  const float d = 0.4f / (16.11f - 0.5f * std::log(std::max(b, 0.001f)) - 2.48f * std::log(std::max(W, 0.01f)));
  return d * d;
}

// y0 up to x0, y1 from x1 on, linear between; x0 = x1 divides by nothing. x1 itself returns y1
// as given: y0 + (y1 - y0) need not round back to it.
inline float RAMP_LINEAR(float x, float x0, float x1, float y0, float y1) {
  if (x <= x0) return y0;
  if (x < x1) return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
  return y1;
}

}  // namespace tav
