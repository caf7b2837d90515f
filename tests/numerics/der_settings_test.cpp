// Derivative cards, the method in force after set-up, and the spacing ratios.
#include <gtest/gtest.h>

#include "numerics_fixture.h"
#include "support/cards.h"

namespace tav {
namespace {

using namespace testing_num;

// Offers one card line to DER_CARDS the way the card loop does; true when it took the card.
bool offer(const std::string& line) { return feed_cards(line + "\n", DER_CARDS).empty(); }

class DerCards : public ::testing::Test {
 protected:
  // The reset and DER_DEFAULT run before each test, so a method or limiter set by one test's cards
  // can't reach the next.
  void SetUp() override {
    close_all_units();
    der = DER_SETTINGS{};
    DER_DEFAULT();
  }
  void TearDown() override { close_all_units(); }
  ConsoleCapture cap;
};

TEST_F(DerCards, MethodWordsShortAndLong) {
  EXPECT_TRUE(offer("SPATIAL_DERIVATIVE_SCHEME CBWLSFS"));
  EXPECT_EQ(der.dermethod, 6);
  // Moved off 6 so that the long spelling has to set the value itself; otherwise the result of the
  // short word would still be standing.
  der.dermethod = 2;
  EXPECT_TRUE(offer("SPATIAL_DERIVATIVE_METHOD CELL-BASED_WEIGHTED-LEAST-SQUARES"));
  EXPECT_EQ(der.dermethod, 6);
  EXPECT_TRUE(offer("SPATIAL_DERIVATIVE_METHOD, 'CBGG'"));
  EXPECT_EQ(der.dermethod, 1);
  // An unknown card name is handed back by feed_cards, so the leftover text is not empty and offer
  // gives false.
  EXPECT_FALSE(offer("SPATIAL_DERIVATIVES CBGG"));
}

// CBGG is accepted in capitals, so this pins the match as case-sensitive: the card is recognised,
// but its word ends the run with status 1.
TEST_F(DerCards, LowerCaseMethodStops) {
  try {
    offer("SPATIAL_DERIVATIVE_METHOD cbgg");
    FAIL() << "expected a stop";
  } catch (const RunStop& s) {
    EXPECT_EQ(s.status, 1);
  }
  EXPECT_EQ(cap.lines().at(0), "ERROR: Invalid spatial derivative method or scheme: cbgg (card SPATIAL_DERIVATIVE_METHOD)");
}

TEST_F(DerCards, LimiterWordsAndUnknownWords) {
  EXPECT_TRUE(offer("SLOPE_LIMITER VAN_ALBADA"));
  EXPECT_EQ(der.slopelimiter, 3);
  // Unlike a bad method word, an unknown limiter word does not stop the run: the card is taken,
  // the earlier 3 stays and nothing is printed.
  EXPECT_TRUE(offer("SLOPE_LIMITER minmod"));
  EXPECT_EQ(der.slopelimiter, 3);
  EXPECT_TRUE(offer("SLOPE_LIMITER BJ"));
  EXPECT_EQ(der.slopelimiter, 5);
  EXPECT_TRUE(offer("SLOPE_LIMITER NONE"));
  EXPECT_EQ(der.slopelimiter, 0);
  EXPECT_TRUE(cap.text().empty());
  make_uniform_cart(3, 3, 10.0f);
  // The limiter is 0 by now, and without one the spacing ratios are not allocated.
  init_numerics(der.dermethod, der.slopelimiter);
  EXPECT_TRUE(der.dxratio.empty());
  EXPECT_TRUE(der.dyratio.empty());
}

TEST(DerInit, MethodInForceByGrid) {
  ConsoleCapture cap;
  make_uniform_cart(3, 3, 10.0f);
  // Method 2 corrects only joint and polygon cells. A uniform grid has neither, so method 1 takes
  // over and no correction lists are built.
  init_numerics(2, 0);
  EXPECT_EQ(der.dermethod, 1);
  EXPECT_EQ(der_method_name(der.dermethod), "CBGG");
  EXPECT_TRUE(gradcoef.nreconx.empty());
  make_tel(refined_tel_text(4, 10.0f, 2, 2));
  init_numerics(2, 0);
  EXPECT_EQ(der.dermethod, 2);
  EXPECT_FALSE(gradcoef.nreconx.empty());
  EXPECT_TRUE(gradcoef.reconxx.empty());  // no polygon cells
  make_tri_mesh(3, 10.0f, 0.1f);
  init_numerics(2, 0);
  EXPECT_EQ(der.dermethod, 2);
  EXPECT_FALSE(gradcoef.reconxx.empty());
}

TEST(DerInit, MethodsWithoutBuilderFallBackWithWarning) {
  for (int m : {3, 4, 5, 7}) {
    // A fresh capture for each method keeps an earlier warning from satisfying the search.
    ConsoleCapture cap;
    make_uniform_cart(3, 3, 10.0f);
    init_numerics(m, 0);
    EXPECT_EQ(der.dermethod, 1) << m;  // CBGGCR, then CBGG on a grid without joint cells
    EXPECT_NE(cap.text().find("WARNING: Spatial derivative method " + der_method_name(m)), std::string::npos);
    // The gradient routines have their tables.
    const Array1<float> phi = sample([](float x, float) { return x; });
    Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
    GRADXY(phi, 0, der.dermethod, 0, gx, gy);
    // Cell 5 is the centre one: (25 - 5) / 20 = 1.
    EXPECT_NEAR(gx(5), 1.0f, 1e-5f);
  }
}

TEST(DerInit, SpacingRatios) {
  make_uniform_cart(4, 3, 10.0f);
  init_numerics(2, 1);
  // Runs to ncellsD, so dummy cells must hold a ratio of 1 too.
  for (int c = 1; c <= grid.ncellsD; ++c) {
    EXPECT_FLOAT_EQ(der.dxratio(c), 1.0f) << c;
    EXPECT_FLOAT_EQ(der.dyratio(c), 1.0f) << c;
  }
  make_cart({4.0f, 6.0f, 10.0f}, {10.0f});
  init_numerics(2, 1);
  EXPECT_FLOAT_EQ(der.dxratio(2), 5.0f / 8.0f);  // west spacing 5 over east spacing 8
  // A joint cell with two east neighbours takes the later face's.
  make_tel(
      "east step\n0 0 0 3\n"
      "1  5.0 5.0 10 10  0 0 2 3 0 0 0 0  1.0\n"
      "2 12.5 7.5  5  5  0 0 0 0 3 0 1 0  1.0\n"
      "3 12.5 2.5  5  5  2 0 0 0 0 0 1 0  1.0\n");
  init_numerics(2, 1);
  // West, the dummy cell's centre is 10 away; east, both small cells are 12.5 - 5 = 7.5 away.
  EXPECT_FLOAT_EQ(der.dxratio(1), 10.0f / 7.5f);
  EXPECT_FLOAT_EQ(der.dyratio(1), 1.0f);
}

}  // namespace
}  // namespace tav
