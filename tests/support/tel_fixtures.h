// Telescoping grids used by several tests, with the area of the domain their active cells cover.
#pragma once

#include <string>
#include <vector>

namespace tav::support {

struct TelFixture {
  const char* name;
  const char* text;
  float domain_area;
};

// Two active 10 m cells side by side.
inline const char* kTwoCells =
    "two-cell telescoping grid\n"
    "0.0 0.0 0.0 2\n"
    "1  5.0 5.0 10.0 10.0  0 0 2 0 0 0 0 0  1.0\n"
    "2 15.0 5.0 10.0 10.0  0 0 0 0 0 0 1 0  1.0\n";

// One row of three 10 m cells.
inline const char* kRowOfThree =
    "row of three\n"
    "0 0 0 3\n"
    "1  5 5 10 10  0 0 2 0 0 0 0 0  2.0\n"
    "2 15 5 10 10  0 0 3 0 0 0 1 0  2.0\n"
    "3 25 5 10 10  0 0 0 0 0 0 2 0  2.0\n";

// A 10 m cell below two 5 m cells (a 2:1 step); records may span lines.
inline const char* kStep =
    "2:1 step\n"
    "0 0 0 3\n"
    "1 5.0 5.0 10.0 10.0  2 3 0 0 0 0 0 0  1.0\n"
    "2 2.5 12.5 5.0 5.0\n"
    "  0 0 3 0 1 0 0 0  1.0\n"
    "3, 7.5, 12.5, 5.0, 5.0, 0, 0, 0, 0, 1, 0, 2, 0, 1.0\n";

// A 2 x 2 block of 10 m cells whose north-east cell is refined into four 5 m cells.
inline const char* kRefinedQuadrant =
    "refined quadrant\n"
    "0 0 0 7\n"
    "1  5.0  5.0 10 10  3 0 2 0 0 0 0 0  1.0\n"
    "2 15.0  5.0 10 10  4 5 0 0 0 0 1 0  1.0\n"
    "3  5.0 15.0 10 10  0 0 6 4 1 0 0 0  1.0\n"
    "4 12.5 12.5  5  5  6 0 5 0 2 0 3 0  1.0\n"
    "5 17.5 12.5  5  5  7 0 0 0 2 0 4 0  1.0\n"
    "6 12.5 17.5  5  5  0 0 7 0 4 0 3 0  1.0\n"
    "7 17.5 17.5  5  5  0 0 0 0 5 0 6 0  1.0\n";

// A 2 x 2 block whose north-east cell is inactive.
inline const char* kInactiveCorner =
    "inactive corner\n"
    "0 0 0 4\n"
    "1  5  5 10 10  3 0 2 0 0 0 0 0  1.0\n"
    "2 15  5 10 10  4 0 0 0 0 0 1 0  1.0\n"
    "3  5 15 10 10  0 0 4 0 1 0 0 0  1.0\n"
    "4 15 15 10 10  0 0 0 0 2 0 3 0  -999.0\n";

// A 10 m cell whose east side borders two 5 m cells, the southern one inactive.
inline const char* kHalfInactive =
    "half inactive\n"
    "0 0 0 3\n"
    "1  5.0 5.0 10 10  0 0 2 3 0 0 0 0  1.0\n"
    "2 12.5 7.5  5  5  0 0 0 0 3 0 1 0  1.0\n"
    "3 12.5 2.5  5  5  2 0 0 0 0 0 1 0  -999\n";

// A 2 x 2 grid of equal cells with uneven column widths (8 m and 12 m), rows 10 m.
inline const char* kUniform2x2 =
    "two by two\n"
    "0 0 0 4\n"
    "1  4  5  8 10  3 0 2 0 0 0 0 0  1.0\n"
    "2 14  5 12 10  4 0 0 0 0 0 1 0  1.0\n"
    "3  4 15  8 10  0 0 4 0 1 0 0 0  1.0\n"
    "4 14 15 12 10  0 0 0 0 2 0 3 0  1.0\n";

inline std::vector<TelFixture> all_fixtures() {
  return {{"two cells", kTwoCells, 200.0f},
          {"row of three", kRowOfThree, 300.0f},
          {"2:1 step", kStep, 150.0f},
          {"refined quadrant", kRefinedQuadrant, 400.0f},
          {"inactive corner", kInactiveCorner, 300.0f},
          {"half inactive", kHalfInactive, 125.0f},
          {"two by two", kUniform2x2, 400.0f}};
}

}  // namespace tav::support
