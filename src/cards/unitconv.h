// UNITCONV_LIB: values given on cards with a unit word are converted into the unit the model
// stores. Nine kinds of quantity (angle, time, length, speed, temperature, mass, density,
// pressure, concentration), each unit with its words and its size in the kind's base unit; a
// conversion is value * factor + offset, the offset being non-zero only between temperature
// scales. Words compare case-insensitively ("mmHg", "MMHG"); the degree words use byte 186
// (Windows-1252) or its UTF-8 form. A blank word, "!" and "#" mean "no unit" (kind 0).
// Callers cut a word to their field length (10 characters on cards) before they pass it.
#pragma once

#include <string_view>

namespace tav {

// Kind codes.
constexpr int kUnitAngle = 1;
constexpr int kUnitTime = 2;
constexpr int kUnitLength = 3;
constexpr int kUnitSpeed = 4;
constexpr int kUnitTemperature = 5;
constexpr int kUnitMass = 6;
constexpr int kUnitDensity = 7;
constexpr int kUnitPressure = 8;
constexpr int kUnitConcentration = 9;

// The word's kind (1..9) and its unit number within the kind (1-based); kind 0 and unit 0 for a
// word meaning "no unit"; status -1 (kind 0, unit 0) when the word is not in the table.
void UNIT_LOOKUP(std::string_view word, int& unit, int& kind, int& status);

// Factor and offset from one unit word to another. A word not in the table, or two words of
// different kinds, stop the run with the console lines of the conversion error.
void UNITCONV_COEF(std::string_view from, std::string_view to, float& factor, float* offset = nullptr);
void UNITCONV_COEF(std::string_view from, std::string_view to, float& factor, float& offset);
// The same in double precision, for values held in double (lists of times).
void UNITCONV_COEF(std::string_view from, std::string_view to, double& factor, double& offset);

// value = value * factor + offset, in single precision.
void UNITCONV_SCAL(std::string_view from, std::string_view to, float& value);

// Every one of the n values converted the same way (in parallel above 5000 values).
void UNITCONV_VEC(std::string_view from, std::string_view to, int n, float* values);

}  // namespace tav
