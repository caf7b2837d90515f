// Operations on a whole projection record.
#include <gtest/gtest.h>

#include "projection/projection.h"

namespace tav {
namespace {

TEST(ProjectionRecord, SetAllKeepsTheZone) {
  PROJECTION_REC r;
  // Set before both calls, so the zone checks fail if either one overwrites it.
  r.hzone = 4601;
  PROJ_SETALL(7, r);
  EXPECT_EQ(r.hdatum, 7);
  EXPECT_EQ(r.hsystem, 7);
  EXPECT_EQ(r.hunits, 7);
  EXPECT_EQ(r.vdatum, 7);
  EXPECT_EQ(r.vunits, 7);
  EXPECT_EQ(r.voffset, 7.0f);
  EXPECT_EQ(r.hzone, 4601);
  PROJ_DEFAULT(r);
  EXPECT_EQ(r.hzone, 4601);
  // Codes 2 and 22 are the local datum and local system, which PROJ_CONVERT stops on.
  EXPECT_EQ(r.hdatum, 2);
  EXPECT_EQ(r.hsystem, 22);
}

}  // namespace
}  // namespace tav
