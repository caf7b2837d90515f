// State Plane zone names to FIPS codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/text.h"

#include "projection/projection.h"

namespace tav {

// Case is ignored, an underscore stands for a blank, and blanks padding the end of a name do not
// count, so all these spellings reach their rows.
TEST(SpZoneLookup, NamesInAnyCaseWithBlanksOrUnderscores) {
  const std::pair<const char*, const char*> found[] = {
      {"Florida_East_Zone", "0901"},
      {"FLORIDA EAST ZONE          ", "0901"},
      {"SOUTH_CAROLINA_NORTH_ZONE_(NAD27)", "3901"},
      {"alaska zone 10", "5010"},
      {"Alabama_East_Zone", "0101"},
      {"WYOMING WEST ZONE", "4904"},
      {"new york long island zone", "3104"},
  };
  for (const auto& [name, code] : found) {
    // No row has this code, so a lookup that wrote nothing would fail the comparison.
    std::string out = "keep";
    SPZONE_LOOKUP(name, out);
    EXPECT_EQ(out, code) << name;
    // The table is the same on the next lookup.
    out.clear();
    SPZONE_LOOKUP(name, out);
    EXPECT_EQ(out, code) << name;
  }
}

TEST(SpZoneLookup, UnknownNamesLeaveTheCode) {
  // A leading blank, a doubled blank inside, a name without its last word and an all-blank name
  // each match no row; partial names are not completed.
  for (const char* name : {" FLORIDA EAST ZONE", "FLORIDA  EAST ZONE", "NORTH CAROLINA", "", "   ", "FLORIDA EAST"}) {
    std::string out = "keep";
    SPZONE_LOOKUP(name, out);
    EXPECT_EQ(out, "keep") << "[" << name << "]";
  }
}

TEST(SpZoneTable, RowsAndTheirUtmZones) {
  const std::vector<SPZONE_REC> table = SPZONE_TABLE();
  // Fatal on a mismatch, so front() and back() below are never called on an empty table.
  ASSERT_EQ(table.size(), 127u);
  struct Row {
    const char* name;
    const char* code;
    const char* utm;
  };
  const Row rows[] = {
      {"ALASKA ZONE 1", "5001", "8 & 9"},
      {"ALASKA ZONE 9", "5009", ""},
      {"ALABAMA EAST ZONE", "0101", "16"},
      {"CALIFORNIA ZONE VII", "0407", ""},
      {"MONTANA", "2500", "11 & 12 & "},  // 11 & 12 & 13 cut to ten characters
      {"OKLAHOMA NORTH ZONE", "3501", "13 & 14 & "},
      {"SOUTH CAROLINA NORTH ZONE (NAD27)", "3901", "17"},
      {"WYOMING WEST ZONE", "4904", "12"},
      {"FLORIDA EAST ZONE", "0901", "17"},
      {"WASHINGTON NORTH ZONE", "4601", "10 & 11"},
  };
  for (const Row& r : rows) {
    const auto it = std::find_if(table.begin(), table.end(),
                                 [&](const SPZONE_REC& z) { return z.name == r.name; });
    // Stops the test here, because the iterator is dereferenced next.
    ASSERT_NE(it, table.end()) << r.name;
    EXPECT_EQ(it->code, r.code) << r.name;
    EXPECT_TRUE(same_text(it->utmzones, r.utm)) << r.name << " [" << it->utmzones << "]";
  }
  EXPECT_EQ(table.front().name, "ALASKA ZONE 1");
  EXPECT_EQ(table.back().name, "WYOMING WEST ZONE");
  // Codes are text of four characters, which keeps the leading zero of "0101"; zone lists fit the
  // ten-character field that cuts Montana's.
  for (const SPZONE_REC& z : table) {
    EXPECT_EQ(z.code.size(), 4u) << z.name;
    EXPECT_LE(z.utmzones.size(), 10u) << z.name;
  }
}

}  // namespace tav
