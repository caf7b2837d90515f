// State Plane zone names to FIPS codes.
#include <gtest/gtest.h>

#include <string>

#include "projection/projection.h"

namespace tav {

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
  for (const char* name : {" FLORIDA EAST ZONE", "FLORIDA  EAST ZONE", "NORTH CAROLINA", "", "   ", "FLORIDA EAST"}) {
    std::string out = "keep";
    SPZONE_LOOKUP(name, out);
    EXPECT_EQ(out, "keep") << "[" << name << "]";
  }
}

}  // namespace tav
