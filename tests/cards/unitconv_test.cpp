/*
 * Pins down how unit words are looked up and how values are converted between them. The lookup
 * turns a word into a unit number, a kind and a status, and a conversion needs two known words of
 * the same kind. UNITCONV_COEF gives the factor and offset, while UNITCONV_SCAL and UNITCONV_VEC
 * change values in place. Failing conversions end in a stop, whose console lines are captured and
 * compared word for word, so rewording a message breaks these tests.
 */
#include "cards/unitconv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/stops.h"

namespace tav {
namespace {

using support::lines_of_stop;

// The degree sign is tried both as the single byte BA and as the UTF-8 pair C2 BA. The letter
// after it stands in a literal of its own because C and f are hex digits, which the escape would
// otherwise swallow.
TEST(UnitLookup, WordsAreFoundWhateverTheirCase) {
  struct Case {
    const char* word;
    int kind;
  } cases[] = {
      {"m", kUnitLength},          {"M", kUnitLength},          {"Meters", kUnitLength},
      {"METERS", kUnitLength},     {"Hours", kUnitTime},        {"mmHg", kUnitPressure},
      {"MMHG", kUnitPressure},     {"inHg", kUnitPressure},     {"deg", kUnitAngle},
      {"\xBA", kUnitAngle},        {"\xC2\xBA", kUnitAngle},    {"\xBA" "C", kUnitTemperature},
      {"\xC2\xBA" "f", kUnitTemperature},                       {"celcius", kUnitTemperature},
      {"once", kUnitMass},         {"milibar", kUnitPressure},  {"heptopascals", kUnitPressure},
      {"b", kUnitPressure},        {"%", kUnitConcentration},   {"g/kg", kUnitConcentration},
      {"tonUS", kUnitMass},
  };
  for (const auto& c : cases) {
    // The -5 is a value no assertion accepts, so an output the lookup leaves unwritten fails the
    // test.
    int unit = -5, kind = -5, status = -5;
    UNIT_LOOKUP(c.word, unit, kind, status);
    EXPECT_EQ(status, 0) << c.word;
    EXPECT_EQ(kind, c.kind) << c.word;
    // Unit numbers start at 1 because 0 means no unit; the exact number is left open, so the order
    // of the table is not fixed here.
    EXPECT_GE(unit, 1) << c.word;
  }
}

// Blank words and comment marks succeed with status 0, unknown words give -1, and both leave kind
// and unit at 0. Only the status tells the two apart.
TEST(UnitLookup, NoUnitAndUnknownWords) {
  for (const char* w : {"", "   ", "!", "#"}) {
    int unit = -5, kind = -5, status = -5;
    UNIT_LOOKUP(w, unit, kind, status);
    EXPECT_EQ(status, 0) << '"' << w << '"';
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(unit, 0);
  }
  // Exact words only: no plural or prefix rules beyond the table.
  for (const char* w : {"secs", "meterss", "mete", "kgs", "deg.", "\xB0"}) {
    // Status starts at 0 here, the success value, so the call itself must set the -1.
    int unit = -5, kind = -5, status = 0;
    UNIT_LOOKUP(w, unit, kind, status);
    EXPECT_EQ(status, -1) << w;
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(unit, 0);
  }
}

TEST(UnitConversion, ValuesBetweenUnits) {
  struct Case {
    float value;
    const char* from;
    const char* to;
    double expected;
  } cases[] = {
      {68.0f, "f", "c", 20.0},           {300.0f, "k", "c", 26.85},
      {0.0f, "c", "f", 32.0},            {0.0f, "c", "k", 273.15},
      {671.67f, "r", "c", 100.0},          {1.0f, "ppt", "%", 0.1},
      {1.0f, "kg/kg", "ppm", 1.0e6},     {1.0f, "psi", "psf", 144.0},
      {1.0f, "bar", "hpa", 1000.0},      {1.0f, "mb", "hpa", 1.0},
      {1.0f, "mph", "cm/s", 44.704},     {1.0f, "in", "ft", 0.0833333},
      {2.0f, "cm", "mm", 20.0},          {1.0f, "ton/yd^3", "kg/m^3", 1328.94},
      {1.0f, "lb/yd^3", "kg/m^3", 0.593276}, {1.0f, "min", "sec", 60.0},
      {1.0f, "days", "hrs", 24.0},       {3.0f, "hrs", "sec", 10800.0},
      {180.0f, "deg", "rad", 3.14159265}, {1.0f, "knots", "km/hr", 1.852},
  };
  for (const auto& c : cases) {
    // The conversion overwrites its argument, so it works on a copy and the table row keeps the
    // input for the failure message.
    float v = c.value;
    UNITCONV_SCAL(c.from, c.to, v);
    // Single-precision results: a few units in the last place, or 1e-6 absolute near zero.
    EXPECT_NEAR(v, c.expected, std::max(3e-6 * std::fabs(c.expected), 1e-5))
        << c.value << " " << c.from << " -> " << c.to;
  }
}

// The result is factor x value + offset. From f to c that is 5/9 and -32 x 5/9 = -17.77778, so 68
// gives 37.77778 - 17.77778 = 20. From k to f the offset is 32 - 273.15 x 1.8 = -459.67.
TEST(UnitConversion, TemperatureFactorsAreSinglePrecision) {
  float f = 0.0f, o = 0.0f;
  UNITCONV_COEF("f", "c", f, o);
  EXPECT_FLOAT_EQ(f, 0.5555556f);
  EXPECT_FLOAT_EQ(o, -17.77778f);
  UNITCONV_COEF("k", "f", f, o);
  EXPECT_FLOAT_EQ(f, 1.8f);
  EXPECT_FLOAT_EQ(o, -459.67f);
  UNITCONV_COEF("c", "k", f, o);
  EXPECT_EQ(f, 1.0f);
  EXPECT_FLOAT_EQ(o, 273.15f);
}

// Compared exactly, since a factor rounded on the way through a base unit would alter values that
// need no conversion. The words cover angle, time, length, speed, temperature, mass, density,
// pressure and concentration.
TEST(UnitConversion, AUnitToItselfIsTheIdentity) {
  for (const char* w : {"rad", "deg", "s", "hours", "um", "yd", "kph", "knot", "c", "f", "k", "r", "oz", "ton",
                        "oz/gal", "lb/in^3", "pa", "mmhg", "psi", "ppm", "%"}) {
    float f = -1.0f, o = -1.0f;
    UNITCONV_COEF(w, w, f, o);
    EXPECT_EQ(f, 1.0f) << w;
    EXPECT_EQ(o, 0.0f) << w;
  }
}

// Every size of the table against NIST SP 811, Appendix B, to 1e-6 relative.
TEST(UnitConversion, SizesAgreeWithNist) {
  struct Case {
    const char* word;
    const char* base;
    double nist;
  } cases[] = {
      {"deg", "rad", 1.745329e-2},     {"min", "s", 60.0},              {"hr", "s", 3600.0},
      {"day", "s", 86400.0},           {"week", "s", 604800.0},         {"yr", "s", 3.1536e7},
      {"micron", "m", 1e-6},           {"mm", "m", 1e-3},               {"cm", "m", 1e-2},
      {"km", "m", 1e3},                {"in", "m", 2.54e-2},            {"ft", "m", 0.3048},
      {"yd", "m", 0.9144},             {"mm/s", "m/s", 1e-3},           {"cm/s", "m/s", 1e-2},
      {"km/h", "m/s", 2.777778e-1},    {"ft/s", "m/s", 0.3048},         {"knot", "m/s", 5.144444e-1},
      {"mph", "m/s", 0.44704},         {"mg", "kg", 1e-6},              {"cg", "kg", 1e-5},
      {"g", "kg", 1e-3},               {"oz", "kg", 2.834952e-2},       {"lb", "kg", 0.45359237},
      {"ton", "kg", 1.016047e3},       {"tonus", "kg", 9.071847e2},     {"g/cm^3", "kg/m^3", 1e3},
      {"g/m^3", "kg/m^3", 1e-3},       {"oz/gal", "kg/m^3", 7.489152},  {"oz/in^3", "kg/m^3", 1.729994e3},
      {"lb/in^3", "kg/m^3", 2.767990e4}, {"lb/ft^3", "kg/m^3", 1.601846e1}, {"lb/yd^3", "kg/m^3", 5.932764e-1},
      {"ton/yd^3", "kg/m^3", 1.328939e3}, {"hpa", "pa", 1e2},           {"kpa", "pa", 1e3},
      {"kg/cm^2", "pa", 9.80665e4},    {"kg/m^2", "pa", 9.80665},       {"mb", "pa", 1e2},
      {"bar", "pa", 1e5},              {"mmhg", "pa", 1.333224e2},      {"inhg", "pa", 3.386389e3},
      {"psf", "pa", 4.788026e1},       {"psi", "pa", 6.894757e3},       {"ppt", "kg/kg", 1e-3},
      {"ppm", "kg/kg", 1e-6},          {"%", "kg/kg", 1e-2},
  };
  for (const auto& c : cases) {
    float f = 0.0f;
    // The offset is left out, as no row is a temperature.
    UNITCONV_COEF(c.word, c.base, f);
    // Dividing by the reference makes the tolerance relative, so a micron (1e-6) and a year of 365
    // days (3.1536e7 s) are held equally tightly.
    EXPECT_NEAR(f / c.nist, 1.0, 1e-6) << c.word;
  }
}

TEST(UnitConversion, UnknownWordStops) {
  float v = 1.0f;
  const auto lines = lines_of_stop([&] { UNITCONV_SCAL("secs", "sec", v); });
  EXPECT_EQ(lines, (std::vector<std::string>{"ERROR: Unit Conversion error", " Unknown unit type: secs",
                                              " Press any key to continue."}));
  // A stop must come before the value is changed.
  EXPECT_EQ(v, 1.0f);
  // The to word is looked up after the from word.
  const auto lines2 = lines_of_stop([&] { UNITCONV_SCAL("m", "metres", v); });
  // Asserted rather than expected, because the next line indexes the vector.
  ASSERT_EQ(lines2.size(), 3u);
  EXPECT_EQ(lines2[1], " Unknown unit type: metres");
}

TEST(UnitConversion, KindMismatchStops) {
  float f = 0.0f;
  EXPECT_EQ(lines_of_stop([&] { UNITCONV_COEF("deg", "m", f); }),
            (std::vector<std::string>{"ERROR: To and From Units do not match", " To Units: m", " From Units: deg",
                                      " Press any key to continue"}));
  // A word of no kind against a unit is a mismatch too.
  EXPECT_EQ(lines_of_stop([&] { UNITCONV_COEF("", "m", f); })[2], " From Units: ");
}

TEST(UnitConversion, VectorMatchesScalarOnBothSidesOfTheParallelLimit) {
  for (int n : {0, 7, 5000, 5001, 20000}) {
    // The extra element is a guard against writing past n, and it keeps back() valid when n is 0.
    std::vector<float> v(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = 0.37f * static_cast<float>(i) - 50.0f;
    const std::vector<float> before = v;
    v.back() = 123.0f;  // beyond n: never touched
    UNITCONV_VEC("f", "c", n, v.data());
    for (int i = 0; i < n; ++i) {
      float s = before[static_cast<size_t>(i)];
      UNITCONV_SCAL("f", "c", s);
      // Exact equality requires the vector form to round just as the scalar one does; the assert
      // ends the test at the first difference instead of reporting thousands.
      ASSERT_EQ(v[static_cast<size_t>(i)], s) << "n " << n << " i " << i;
    }
    EXPECT_EQ(v.back(), 123.0f);
  }
}

}  // namespace
}  // namespace tav
