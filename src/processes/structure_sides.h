// The levels on the two sides of a gate or weir cell, shared by the discharges and their terms.
#pragma once

namespace tav {

// Means of the levels across the back faces (opposite code) and the front faces (direction code)
// of cell c, and the wet factor: 0 when any neighbour on either side is dry. STRUCT_INIT has made
// sure every gate and weir cell has both sides.
struct StructureSides {
  float back = 0.0f, front = 0.0f;
  float wet = 1.0f;
};
StructureSides structure_sides(int c, int dir, int opp);

// sqrt of a head of one micrometre, below which a level difference is float noise: below it the
// roots of the discharge laws go on linearly to zero, and their slopes stay finite.
constexpr float kRootFloor = 1.0e-3f;

}  // namespace tav
