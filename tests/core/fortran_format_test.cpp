// Expected strings are what gfortran writes for the same edit descriptors and list-directed
// output (checked with small Fortran programs).
#include "core/fortran_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav {

// Each got is formatted while the table is being built, so every call has run before the first
// comparison.
struct FmtCase {
  std::string got, want;
};

TEST(FortranFormat, EditDescriptorsMatchFortran) {
  // A field too narrow becomes all stars, but F and E first give up the optional zero before the
  // point: -0.5 prints as -0.50 in five columns and -.50 in four. Rounding follows the stored
  // binary value, with exact ties going to the even digit: 2.25 gives 2.2, while 2.35 is stored
  // slightly above the tie and gives 2.4. A three-digit exponent in the default form takes the
  // place of the letter E, as in 0.1000+151.
  const FmtCase cases[] = {
      {fmt_I(42, 5), "   42"},
      {fmt_I(-42, 5), "  -42"},
      {fmt_I(12345, 3), "***"},
      {fmt_I(7, 5, 3), "  007"},
      {fmt_I(-7, 5, 3), " -007"},
      {fmt_I(0, 3), "  0"},
      {fmt_I(5, 2, 2), "05"},
      {fmt_F(3.14159, 8, 3), "   3.142"},
      {fmt_F(-0.0, 8, 3), "  -0.000"},
      {fmt_F(-0.0001, 8, 3), "  -0.000"},
      {fmt_F(1.0, 5, 2), " 1.00"},
      {fmt_F(123.456, 5, 2), "*****"},
      {fmt_F(0.5, 4, 2), "0.50"},
      {fmt_F(-0.5, 5, 2), "-0.50"},
      {fmt_F(-0.5, 4, 2), "-.50"},
      {fmt_F(24.0, 8, 2), "   24.00"},
      {fmt_F(2.25, 6, 1), "   2.2"},
      {fmt_F(2.35, 6, 1), "   2.4"},
      {fmt_F(12.5, 10, 0), "       12."},
      // Without decimals the zero before the point is the only digit and is never dropped.
      {fmt_F(0.0, 1, 0), "*"},
      {fmt_F(0.4, 1, 0), "*"},
      {fmt_F(-0.4, 2, 0), "**"},
      {fmt_F(-0.4, 3, 0), "-0."},
      {fmt_F(0.04, 2, 1), ".0"},
      {fmt_E(12345.678, 12, 4), "  0.1235E+05"},
      {fmt_E(-0.00012345, 12, 4), " -0.1234E-03"},
      {fmt_E(0.0, 12, 4), "  0.0000E+00"},
      {fmt_E(1.5, 9, 4), ".1500E+01"},
      {fmt_E(1.0e150, 12, 4), "  0.1000+151"},
      {fmt_E(1.0e150, 12, 4, 3), " 0.1000E+151"},
      {fmt_ES(12345.678, 12, 4), "  1.2346E+04"},
      {fmt_ES(-0.00012345, 12, 4), " -1.2345E-04"},
      {fmt_ES(0.0, 12, 4), "  0.0000E+00"},
      {fmt_ES(-0.0, 12, 4), " -0.0000E+00"},
      {fmt_ES(1.5, 8, 4), "********"},
      {fmt_ES(1.5e12, 10, 3, 1), "**********"},
      {fmt_A("abc", 5), "  abc"},
      {fmt_A("abc", 2), "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(FortranFormat, ListDirectedItemsMatchFortran) {
  EXPECT_EQ(list_item(42), "          42");
  // Single precision shows nine significant digits in 17 columns; without an exponent, its four
  // columns stay blank.
  EXPECT_EQ(list_item(1.5f), "   1.50000000    ");
  EXPECT_EQ(list_item(600.0f), "   600.000000    ");
  EXPECT_EQ(list_item(1.0e-5f), "   9.99999975E-06");
  // Ten digits before the point are too many for nine significant ones, so the exponent form takes
  // over; 123456789 below still fits without it.
  EXPECT_EQ(list_item(1.0e9f), "   1.00000000E+09");
  EXPECT_EQ(list_item(0.0f), "   0.00000000    ");
  EXPECT_EQ(list_item(-2.5f), "  -2.50000000    ");
  EXPECT_EQ(list_item(1.0e-30f), "   1.00000000E-30");
  // Floats of this size are 8 apart, so the nearest one to 123456789 is 123456792.
  EXPECT_EQ(list_item(123456789.0f), "   123456792.    ");
  EXPECT_EQ(list_item(1.5), "   1.5000000000000000     ");
  EXPECT_EQ(list_item(-2.5), "  -2.5000000000000000     ");
  EXPECT_EQ(list_item(0.0), "   0.0000000000000000     ");
  // Seventeen digits expose the binary error of 1.0e-5, and double precision has a three-digit
  // exponent.
  EXPECT_EQ(list_item(1.0e-5), "   1.0000000000000001E-005");
  EXPECT_EQ(list_item(1.0e300), "   1.0000000000000001E+300");
}

// Writes through a repeated group, as gfortran writes them: a new record each time the group is
// used up, never an empty record after a full one, one empty record for no items.
TEST(FortranFormat, RepeatedGroupStartsNewRecords) {
  // Quarters are exact in binary, so three decimals need no rounding.
  auto f73 = [](int k) { return fmt_F(k / 4.0, 7, 3); };
  // Twenty items at 16 a record leave a second record of four, not padded, and k runs on: item 17
  // is 4.250.
  EXPECT_EQ(fmt_records(20, 16, f73),
            (std::vector<std::string>{
                "  0.250  0.500  0.750  1.000  1.250  1.500  1.750  2.000  2.250  2.500  2.750  3.000  3.250  "
                "3.500  3.750  4.000",
                "  4.250  4.500  4.750  5.000"}));
  // The item carries its own leading blank, which keeps 1000.000 apart from its neighbour, as it
  // fills all eight columns.
  EXPECT_EQ(fmt_records(17, 17, [](int k) { return " " + fmt_F(k * 100.0, 8, 3); }),
            (std::vector<std::string>{"  100.000  200.000  300.000  400.000  500.000  600.000  700.000  800.000  "
                                      "900.000 1000.000 1100.000 1200.000 1300.000 1400.000 1500.000 1600.000 "
                                      "1700.000"}));
  auto i5 = [](int k) { return fmt_I(k, 5); };
  const auto two = fmt_records(32, 16, i5);
  // Stops the test here on a wrong count, since two[1] is read next.
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1], "   17   18   19   20   21   22   23   24   25   26   27   28   29   30   31   32");
  EXPECT_EQ(fmt_records(0, 16, i5), (std::vector<std::string>{""}));
}

}  // namespace tav
