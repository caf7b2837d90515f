/*
 * Runs a table of texts through read_fixed_int: blanks drop out wherever they stand, so "1 2"
 * gives 12.
 */
#include <gtest/gtest.h>

#include "core/text_input.h"

namespace tav {
namespace {

TEST(ReadFixedInt, BlanksAreIgnored) {
  struct Case {
    const char* field;
    bool ok;
    int value;
  } cases[] = {
      {"2012", true, 2012}, {"1 ", true, 1},   {" 7", true, 7},    {"  ", true, 0},  {"", true, 0},
      {"1 2", true, 12},    {"-5", true, -5},  {"+3", true, 3},    {"0a", false, 0}, {"1-", false, 0},
      {"1.", false, 0},     {"-", false, 0},   {"99999999999", false, 0},
  };
  for (const auto& c : cases) {
    // No accepted row expects -1, so a call that returns true without storing a value fails, even
    // where 0 is due.
    int v = -1;
    EXPECT_EQ(read_fixed_int(c.field, v), c.ok) << '"' << c.field << '"';
    if (c.ok) {
      EXPECT_EQ(v, c.value) << '"' << c.field << '"';
    }
  }
}

}  // namespace
}  // namespace tav
