// Avalanching: the exchange across one steep face, the volume it keeps on Cartesian and
// telescoping grids, the slopes it leaves, the faces and cells that take no part, and its
// console lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "grid/grid.h"
#include "sediment/sediment.h"
#include "support/console.h"
#include "support/grids.h"

namespace tav {
namespace {

constexpr float kTan32 = 0.624869f;

// Settings of the sweeps and no hard bottom on the grid in hand.
void avalanche_state(int sweeps, float relax) {
  sedpar = SED_PARAMS{};
  sedpar.REPOSE_ANGLE = kTan32;
  sedpar.AVALANCHE_MAX_ITERATIONS = sweeps;
  sedpar.AVALANCHE_RELAX_COEFFICIENT = relax;
  sedstate = SED_STATE{};
  sedstate.hardbottom.resize(grid.ncellsD);
  sedstate.hardbottom.fill(-999.0f);
}

// A cone of 1:1 slopes, 6 m high, on a bed at -4 m, centred at (xc, yc); dummy cells take the
// bed of the flat part.
void cone(float xc, float yc) {
  for (int i = 1; i <= grid.ncellsD; ++i) {
    const float r = std::hypot(grid.x(i) - xc, grid.y(i) - yc);
    grid.zb(i) = i <= grid.ncells ? -4.0f + std::max(0.0f, 6.0f - r) : -4.0f;
  }
}

double volume() {
  double v = 0.0;
  for (int i = 1; i <= grid.ncells; ++i) v += static_cast<double>(grid.areap(i)) * grid.zb(i);
  return v;
}
double volume_scale() {
  double v = 0.0;
  for (int i = 1; i <= grid.ncells; ++i) v += static_cast<double>(grid.areap(i)) * std::fabs(grid.zb(i));
  return v;
}

// The steepest slope between two active cells.
float steepest() {
  float s = 0.0f;
  for (int i = 1; i <= grid.ncells; ++i)
    for (int k = 1; k <= grid.ncface(i); ++k) {
      const int j = grid.cell2cell(i, k);
      if (j >= 1 && j <= grid.ncells) s = std::max(s, std::fabs(grid.zb(i) - grid.zb(j)) / grid.dpn(i, k));
    }
  return s;
}

// Two equal 2 m cells, the eastern one 3 m higher: slope 1.5 across the west face of cell 2.
// One sweep takes r 0.5 (S - tan phi) dx from it and gives as much to cell 1.
TEST(Avalanche, OneSteepFace) {
  support::make_uniform_cart(2, 1, 2.0f);
  avalanche_state(1, 0.1f);
  grid.zb(1) = -2.0f;
  grid.zb(2) = 1.0f;
  support::ConsoleCapture out;
  SED_AVALANCHE();
  const float move = 0.1f * 0.5f * (1.5f - kTan32) * 2.0f;
  EXPECT_NEAR(grid.zb(2), 1.0f - move, 1e-6f);
  EXPECT_NEAR(grid.zb(1), -2.0f + move, 1e-6f);
  EXPECT_EQ(out.lines(), (std::vector<std::string>{" Avalanching:   Iteration    Number",
                                                    "                   1           1"}));
}

// A bed within the critical slope returns after the first sweep, unchanged and silent; so does
// a slope just inside the tolerance above tan phi.
TEST(Avalanche, GentleBedIsLeftAlone) {
  support::make_uniform_cart(4, 3, 1.0f);
  avalanche_state(200, 0.1f);
  for (int i = 1; i <= grid.ncellsD; ++i) grid.zb(i) = 0.6f * grid.x(i) - 0.2f * grid.y(i);
  grid.zb(12) = grid.zb(11) + kTan32 + 5e-6f;
  const Array1<float> before = grid.zb;
  support::ConsoleCapture out;
  SED_AVALANCHE();
  EXPECT_TRUE(grid.zb == before);
  EXPECT_EQ(out.text(), "");
  // No sweeps allowed: nothing at all, also on a steep bed.
  grid.zb(1) = 10.0f;
  sedpar.AVALANCHE_MAX_ITERATIONS = 0;
  SED_AVALANCHE();
  EXPECT_EQ(grid.zb(1), 10.0f);
}

// A steep cone relaxes to the angle of repose and keeps its volume, on a uniform Cartesian grid,
// on telescoping grids whose refined blocks make joint cells next to regular ones, and on a mesh.
TEST(Avalanche, ConeKeepsVolumeAndEndsAtRepose) {
  struct Case {
    const char* name;
    std::function<void()> make;
    float xc, yc;
  };
  const Case cases[] = {
      {"cartesian", [] { support::make_uniform_cart(16, 16, 1.0f); }, 8.0f, 8.0f},
      {"tel, cone on the refined block", [] { support::make_tel(support::refined_tel_text(8, 2.0f, 3, 6)); }, 8.0f,
       8.0f},
      {"tel, cone across the step", [] { support::make_tel(support::refined_tel_text(8, 2.0f, 2, 4)); }, 9.0f,
       9.0f},
      // Regular cells east and north of the coarse cells that border the block take the faces
      // those cells keep in slots of their own.
      {"tel, cone at a corner of the refined block",
       [] { support::make_tel(support::refined_tel_text(8, 2.0f, 3, 5)); }, 11.0f, 4.0f},
      {"tel, cone at another corner", [] { support::make_tel(support::refined_tel_text(8, 2.0f, 3, 5)); }, 4.0f,
       11.0f},
      {"triangles", [] { support::make_jittered_tri_mesh(16, 1.0f, 0.2f); }, 8.0f, 8.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    avalanche_state(5000, 0.5f);
    cone(c.xc, c.yc);
    // The telescoping grids mix regular and joint cells.
    if (std::string(c.name).rfind("tel", 0) == 0) {
      EXPECT_GT(grid.njointcells, 0);
      EXPECT_GT(grid.nregcells, 0);
    }
    const double v0 = volume(), scale = volume_scale();
    ASSERT_GT(steepest(), 0.9f);
    support::ConsoleCapture out;
    SED_AVALANCHE();
    EXPECT_LE(std::fabs(volume() - v0), 1e-6 * scale);
    EXPECT_LE(steepest(), kTan32 + 1e-5f);
    EXPECT_EQ(out.lines().at(0), " Avalanching:   Iteration    Number");
  }
}

// Slopes towards dummy cells stay as they are; a higher cell whose bed is at or below its hard
// bottom gives nothing, while without a hard bottom (-999) it gives.
TEST(Avalanche, DummyFacesAndHardBottom) {
  support::make_uniform_cart(3, 1, 1.0f);
  avalanche_state(1, 0.1f);
  for (int i = 1; i <= grid.ncellsD; ++i) grid.zb(i) = i <= grid.ncells ? 0.0f : -20.0f;
  support::ConsoleCapture out;
  SED_AVALANCHE();
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(grid.zb(i), 0.0f) << i;

  struct Case {
    const char* name;
    float hard_high, hard_low;
    bool moves;
  };
  for (const Case& c : {Case{"no hard bottom", -999.0f, -999.0f, true}, Case{"high cell loose", 0.5f, -999.0f, true},
                        Case{"high cell at its hard bottom", 1.0f, -999.0f, false},
                        Case{"high cell below its hard bottom", 1.5f, -999.0f, false},
                        Case{"only the low cell exposed", -999.0f, -1.0f, true}}) {
    SCOPED_TRACE(c.name);
    avalanche_state(1, 0.1f);
    grid.zb(1) = -1.0f;
    grid.zb(2) = 1.0f;  // higher, east of cell 1
    grid.zb(3) = 1.0f;
    sedstate.hardbottom(2) = c.hard_high;
    sedstate.hardbottom(1) = c.hard_low;
    sedstate.hardbottom(3) = 1.0f;  // cell 3 never gives
    SED_AVALANCHE();
    EXPECT_EQ(grid.zb(2) < 1.0f, c.moves);
    EXPECT_EQ(grid.zb(1) > -1.0f, c.moves);
    EXPECT_EQ(grid.zb(3), 1.0f);
  }
}

// With exchanges in every sweep the header comes once, then the lines of sweep 1 and of every
// fiftieth sweep; after the last sweep nothing more.
TEST(Avalanche, ConsoleLines) {
  support::make_uniform_cart(2, 1, 1.0f);
  avalanche_state(120, 0.001f);
  grid.zb(1) = 0.0f;
  grid.zb(2) = 50.0f;
  support::ConsoleCapture out;
  SED_AVALANCHE();
  EXPECT_GT(steepest(), kTan32 + 1e-5f);  // still steep: the sweeps ran out
  EXPECT_EQ(out.lines(), (std::vector<std::string>{" Avalanching:   Iteration    Number",
                                                    "                   1           1",
                                                    "                  50           1",
                                                    "                 100           1"}));
}

}  // namespace
}  // namespace tav
