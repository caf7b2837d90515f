// Wind and atmospheric pressure. For now: no cards taken, empty set-up and summary, and the
// evaluations of the flow step leave the wind record as it is.
#pragma once

#include <string>

namespace tav {

void WIND_DEFAULT();
void WIND_CARDS(const std::string& keyword, bool& found);
void WIND_INIT();
void WIND_SUMMARY();

// Evaluations at the current time, called by the flow step when their input is in force: the
// wind curve, the pressure curve, the wind and pressure fields, the met stations, and the
// Lagrangian drag coefficients (wind frame 1) once per outer iteration.
void WIND_CURVE_EVAL();
void PRES_CURVE_EVAL();
void WINDPRESFIELD_EVAL();
void METSTA_EVAL();
void WIND_LAGRANGIAN_UPDATE();

}  // namespace tav
