// The built-in table of tidal constituents: 37 constituents with their speeds and, for any year,
// their nodal factors f and equilibrium arguments V0 + u at 00:00 on 1 January. A tidal boundary
// forces sum_k f_k A_k cos(omega_k t + (V0 + u)_k - phase_k) with t in hours since 00:00 on
// 1 January of the run's start year, so the year's values are all a caller needs.
//
// The yearly values follow Schureman's formulas for the mean astronomical arguments (s, h, p, p1,
// N at the year's start, T = 180 degrees at midnight), the nodal factors and the nodal
// corrections u, and are rounded to three decimals as published tables give them. They are
// formed on each call, for whatever year is asked (a few hundred trigonometric evaluations).
#pragma once

#include <string>

#include "core/array.h"

namespace tav {

constexpr int kNumTidalConst = 37;

// The constant columns, read-only after they are built. Constituents are indexed 1..37 in table
// order ("M2", "S2", "N2", "K1", ...).
struct TIDAL_CONST_TABLE {
  Array1<std::string> name;  // upper case, at most 6 characters, no trailing blanks
  Array1<float> speed;       // degrees per hour
  Array1<int> species;       // about the cycles per day: 0 long-period, 1 diurnal, 2 semidiurnal,
                             // 3 terdiurnal, 4, 6, 8 shallow-water over-tides
};

// The table, built on the first call (safe from any thread).
const TIDAL_CONST_TABLE& tidal_const_table();

// Fills the caller's arrays (resized to 1..37) with the names, speeds and species of the table and
// the nodal factors f and equilibrium arguments V0 + u (degrees, [0, 360)) of `year`, each
// rounded to three decimals. Year 0 means that no start date is known: it gives f = 1.0 and
// V0 + u = 0.0 for every constituent (as does any year before 1, which no date card makes).
void TIDAL_CONST_INIT(int year, Array1<std::string>& names, Array1<float>& speeds,
                      Array1<int>& species, Array1<float>& nodal, Array1<float>& eqarg);

// ---------------------------------------------------------------------------------------------
// The rule behind the yearly values, unrounded.

// Mean astronomical arguments at 00:00 on 1 January of the year, in degrees, not reduced: the
// Moon's mean longitude s, the Sun's h, the lunar perigee p, the solar perigee p1, the ascending
// node N, and the hour angle T of the mean Sun.
struct TidalAstroArgs {
  double s = 0, h = 0, p = 0, p1 = 0, N = 0, T = 0;
};
TidalAstroArgs tidal_astro_args(int year);

// Per constituent 1..37: V0 and u in degrees (V0 not reduced; u small, near zero) and f.
struct TidalYearValues {
  Array1<double> V0{kNumTidalConst}, u{kNumTidalConst}, f{kNumTidalConst};
};
TidalYearValues tidal_year_values(int year);

}  // namespace tav
