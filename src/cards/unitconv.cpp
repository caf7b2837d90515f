/*
 * Turns a pair of unit words into a linear conversion and applies it to single values or whole
 * arrays. One constant table holds the words and sizes, and both the lookup and the conversion
 * work from it. A word is first resolved to a kind and a rank within that kind; the coefficient
 * routine then maps the rank back to its table entry and divides sizes, or combines two linear
 * scale formulas for temperatures. The single-precision overloads and the value routines all go
 * through the double-precision coefficient routine, so words are checked and stops raised in one
 * place.
 */
#include "cards/unitconv.h"

#include <iterator>
#include <string>

#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"

namespace tav {

namespace {

// Sizes are kept in double from their exact definitions (NIST SP 811, Appendix B) and the factor
// of a pair is rounded to single precision once, so that 1 psi is 144 psf and not 143.99998.
constexpr double kPi = 3.14159265358979323846;
constexpr double kInch = 0.0254;
constexpr double kFoot = 0.3048;
constexpr double kYard = 0.9144;
constexpr double kPound = 0.45359237;
constexpr double kOunce = kPound / 16.0;
// The long ton comes to 1016.0469 kg and the short ton to 907.18474 kg; the table gives them the
// separate words "ton" and "tonus".
constexpr double kLongTon = 2240.0 * kPound;
constexpr double kShortTon = 2000.0 * kPound;
constexpr double kUsGallon = 231.0 * kInch * kInch * kInch;
constexpr double kCubicInch = kInch * kInch * kInch;
constexpr double kCubicFoot = kFoot * kFoot * kFoot;
constexpr double kCubicYard = kYard * kYard * kYard;
constexpr double kGravity = 9.80665;
// Force of one pound mass under standard gravity, about 4.44822 N; over a square inch it gives the
// psi size of about 6894.76 Pa.
constexpr double kPoundForce = kPound * kGravity;
constexpr double kMmHg = 133.322387415;  // conventional millimetre of mercury

// Temperature scales carry the index of their scale instead of a size.
enum Scale { kCelsius = 0, kFahrenheit = 1, kKelvin = 2, kRankine = 3 };

struct UnitEntry {
  int kind;
  double size;  // in the kind's base unit; the scale index for temperatures
  const char* words[8];  // unused places are null
};

// Degree sign: byte 186 of Windows-1252, and the same character in UTF-8.
#define DEG1252 "\xBA"
// The degree bytes must stay a literal of their own, joined to the scale letter by concatenation:
// c and f are hex digits, so written inside one literal they would be taken into the escape.
#define DEGUTF8 "\xC2\xBA"

// Words must be lower case, because the lookup lowers the card's word before comparing, and must
// not repeat, because the first match wins. The order of entries within a kind fixes their unit
// numbers, so inserting one renumbers those after it.
const UnitEntry kUnits[] = {
    {kUnitAngle, 1.0, {"rad"}},
    {kUnitAngle, kPi / 180.0, {"deg", DEG1252, DEGUTF8}},

    {kUnitTime, 1.0, {"s", "sec"}},
    {kUnitTime, 60.0, {"min", "minute", "minutes"}},
    {kUnitTime, 3600.0, {"h", "hr", "hrs", "hour", "hours"}},
    {kUnitTime, 86400.0, {"d", "dy", "day", "days"}},
    {kUnitTime, 604800.0, {"w", "wk", "week", "weeks"}},
    {kUnitTime, 31536000.0, {"y", "yr", "yrs", "year", "years"}},

    {kUnitLength, 1e-6, {"um", "micron", "microns"}},
    {kUnitLength, 1e-3, {"mm", "millimeter", "millimeters"}},
    {kUnitLength, 1e-2, {"cm", "centimeter", "centimeters"}},
    {kUnitLength, 1.0, {"m", "meter", "meters"}},
    {kUnitLength, 1000.0, {"km", "kilometer", "kilometers"}},
    {kUnitLength, kInch, {"in", "inch", "inches"}},
    {kUnitLength, kFoot, {"ft", "feet", "foot"}},
    {kUnitLength, kYard, {"yd", "yds", "yard", "yards"}},

    {kUnitSpeed, 1e-3, {"mm/s", "mm/sec", "millimeter/second", "millimeters/second"}},
    {kUnitSpeed, 1e-2, {"cm/s", "cm/sec", "centimeter/second", "centimeters/second"}},
    {kUnitSpeed, 1.0, {"m/s", "m/sec", "meter/second", "meters/second"}},
    {kUnitSpeed, 1.0 / 3.6, {"km/hr", "km/h", "kilometer/hour", "kilometers/hour", "kph"}},
    {kUnitSpeed, kFoot, {"ft/s", "ft/sec", "feet/sec", "feet/second", "foot/second"}},
    {kUnitSpeed, 1852.0 / 3600.0, {"knot", "knots"}},
    {kUnitSpeed, 0.44704, {"mph", "mile/hr", "mi/hr", "miles/hour", "mile/hour"}},

    {kUnitTemperature, kCelsius, {"c", "cel", "cen", "celcius", "centigrade", DEG1252 "c", DEGUTF8 "c"}},
    {kUnitTemperature, kFahrenheit, {"f", "fah", "fahrenheit", DEG1252 "f", DEGUTF8 "f"}},
    {kUnitTemperature, kKelvin, {"k", "kel", "kelvin", DEG1252 "k", DEGUTF8 "k"}},
    {kUnitTemperature, kRankine, {"r", "ran", "rankine", DEG1252 "r", DEGUTF8 "r"}},

    {kUnitMass, 1e-6, {"mg", "milligram"}},
    {kUnitMass, 1e-5, {"cg", "centigram"}},
    {kUnitMass, 1e-3, {"g", "gram"}},
    {kUnitMass, 1.0, {"kg", "kilogram"}},
    {kUnitMass, kOunce, {"oz", "once"}},
    {kUnitMass, kPound, {"lb", "pound"}},
    {kUnitMass, kLongTon, {"ton"}},
    {kUnitMass, kShortTon, {"tonus"}},

    {kUnitDensity, 1000.0, {"g/cm^3", "gram/cucm"}},
    {kUnitDensity, 1e-3, {"g/m^3"}},
    {kUnitDensity, 1.0, {"kg/m^3"}},
    {kUnitDensity, kOunce / kUsGallon, {"oz/gal"}},
    {kUnitDensity, kOunce / kCubicInch, {"oz/in^3"}},
    {kUnitDensity, kPound / kCubicInch, {"lb/in^3"}},
    {kUnitDensity, kPound / kCubicFoot, {"lb/ft^3"}},
    {kUnitDensity, kPound / kCubicYard, {"lb/yd^3"}},
    {kUnitDensity, kLongTon / kCubicYard, {"ton/yd^3"}},

    {kUnitPressure, 1.0, {"pa", "pascal", "pascals"}},
    {kUnitPressure, 100.0, {"hpa", "heptopascal", "heptopascals"}},
    {kUnitPressure, 1000.0, {"kpa", "kilopascal", "kilopascals"}},
    {kUnitPressure, kGravity * 1e4, {"kg/cm^2"}},
    {kUnitPressure, kGravity, {"kg/m^2"}},
    {kUnitPressure, 100.0, {"mb", "milibar"}},
    {kUnitPressure, 1e5, {"b", "bar"}},
    {kUnitPressure, kMmHg, {"mmhg"}},
    {kUnitPressure, kMmHg * 25.4, {"inhg"}},
    {kUnitPressure, kPoundForce / (kFoot * kFoot), {"psf"}},
    {kUnitPressure, kPoundForce / (kInch * kInch), {"psi"}},

    {kUnitConcentration, 1e-3, {"ppt", "g/kg"}},
    {kUnitConcentration, 1e-6, {"ppm", "mg/kg"}},
    {kUnitConcentration, 1.0, {"kg/kg", "g/g"}},
    {kUnitConcentration, 1e-2, {"%"}},
};
constexpr size_t kNumUnits = std::size(kUnits);

#undef DEG1252
#undef DEGUTF8

// Position of an entry: its unit number is its rank within its kind.
int unit_number(size_t e) {
  // The entry itself is counted, which makes ranks start at 1: "min" is the second time entry and
  // gets 2.
  int n = 0;
  for (size_t i = 0; i <= e; ++i)
    if (kUnits[i].kind == kUnits[e].kind) ++n;
  return n;
}

// Index of the entry of a kind's unit number.
size_t entry_of(int kind, int unit) {
  int n = 0;
  // The inverse of unit_number. The rank is advanced only on entries of the right kind, since &&
  // skips the increment otherwise. Pairs that came from a successful lookup always find their
  // entry.
  for (size_t i = 0; i < kNumUnits; ++i)
    if (kUnits[i].kind == kind && ++n == unit) return i;
  return 0;
}

// A temperature on a scale as a*T + b in Celsius.
void to_celsius(int scale, double& a, double& b) {
  // Checks on the constants: 212 F gives 212/1.8 - 32/1.8 = 100 C, and 491.67 R gives 273.15 -
  // 273.15 = 0 C. Celsius takes the default branch.
  switch (scale) {
    case kFahrenheit: a = 1.0 / 1.8; b = -32.0 / 1.8; break;
    case kKelvin: a = 1.0; b = -273.15; break;
    case kRankine: a = 1.0 / 1.8; b = -273.15; break;
    default: a = 1.0; b = 0.0; break;
  }
}

}  // namespace

void UNIT_LOOKUP(std::string_view word, int& unit, int& kind, int& status) {
  status = 0;
  unit = 0;
  kind = 0;
  const std::string w = to_lower(rtrim(word));
  // Returns with status 0 and kind 0, so "no unit" stays distinct from an unknown word, which has
  // kind 0 but status -1.
  if (w.empty() || w == "!" || w == "#") return;
  for (size_t i = 0; i < kNumUnits; ++i) {
    for (const char* t : kUnits[i].words) {
      // The null test has to come first, as unused places hold no string to compare with.
      if (t && w == t) {
        kind = kUnits[i].kind;
        unit = unit_number(i);
        return;
      }
    }
  }
  status = -1;
}

void UNITCONV_COEF(std::string_view from, std::string_view to, double& factor, double& offset) {
  int ufrom = 0, kfrom = 0, ifrom = 0;
  int uto = 0, kto = 0, ito = 0;
  UNIT_LOOKUP(from, ufrom, kfrom, ifrom);
  // The second word is looked up only when the first is known, so the message below names the
  // first unknown word.
  if (ifrom == 0) UNIT_LOOKUP(to, uto, kto, ito);
  if (ifrom != 0 || ito != 0) {
    fatal_stop(Channel::Console,
               {"ERROR: Unit Conversion error", " Unknown unit type: " + rtrim(ifrom != 0 ? from : to)},
               kPressAnyKeyListed);
  }
  // Kind 0 takes part in this test: a blank word against "m" stops the run, while two blank words
  // pass and give factor 1 and offset 0.
  if (kfrom != kto) {
    fatal_stop(Channel::Console,
               {"ERROR: To and From Units do not match", " To Units: " + rtrim(to), " From Units: " + rtrim(from)},
               " Press any key to continue");
  }
  double f = 1.0, o = 0.0;
  if (kfrom == 0 || ufrom == uto) {
    // no unit on either side, or the same unit: nothing to convert
  } else if (kfrom == kUnitTemperature) {
    double a = 1.0, b = 0.0, c = 1.0, d = 0.0;
    // For temperatures the size field is a scale index, so it selects a formula and must never
    // enter a quotient.
    to_celsius(static_cast<int>(kUnits[entry_of(kfrom, ufrom)].size), a, b);
    to_celsius(static_cast<int>(kUnits[entry_of(kto, uto)].size), c, d);
    // T_to = (T_C - d) / c with T_C = a T_from + b
    f = a / c;
    // From F to K: a = 1/1.8, b = -17.778, c = 1, d = -273.15, so the factor is 0.5556 and the
    // offset 255.372; 32 F becomes 273.15 K.
    o = (b - d) / c;
  } else {
    // Both sizes are in the kind's base unit, which cancels: "ft" to "cm" gives 0.3048 / 0.01 =
    // 30.48.
    f = kUnits[entry_of(kfrom, ufrom)].size / kUnits[entry_of(kto, uto)].size;
  }
  factor = f;
  offset = o;
}

void UNITCONV_COEF(std::string_view from, std::string_view to, float& factor, float* offset) {
  double f = 1.0, o = 0.0;
  // The double arguments select the double-precision overload, so rounding to float happens once,
  // after the quotient is formed.
  UNITCONV_COEF(from, to, f, o);
  factor = static_cast<float>(f);
  if (offset) *offset = static_cast<float>(o);
}

void UNITCONV_COEF(std::string_view from, std::string_view to, float& factor, float& offset) {
  UNITCONV_COEF(from, to, factor, &offset);
}

void UNITCONV_SCAL(std::string_view from, std::string_view to, float& value) {
  float factor = 1.0f, offset = 0.0f;
  UNITCONV_COEF(from, to, factor, offset);
  // The factor comes before the offset, matching how the offset was derived; it is already
  // expressed in the target unit.
  value = value * factor + offset;
}

void UNITCONV_VEC(std::string_view from, std::string_view to, int n, float* values) {
  float factor = 1.0f, offset = 0.0f;
  // Done before the count is tested, so unknown or mismatched words stop the run even for an empty
  // list.
  UNITCONV_COEF(from, to, factor, offset);
  if (n <= 0) return;
#pragma omp parallel for schedule(static) if (n > 5000)
  // Each pass touches only its own element and reads the two fixed coefficients, so the iterations
  // can be shared among threads in any order.
  for (int i = 0; i < n; ++i) values[i] = values[i] * factor + offset;
}

}  // namespace tav
