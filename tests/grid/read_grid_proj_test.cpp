// The grid's projection from the Coordinates group of the grid file.
#include <gtest/gtest.h>

#include <optional>

#include "datafile/olva.h"
#include "grid/grid.h"
#include "grid_fixture.h"

namespace tav::testing_grid {

// Codes and WKT of a Coordinates group; nullopt leaves the item out.
struct Coords {
  std::optional<int> hunits = {}, vunits = {}, vdatum = {};
  std::optional<std::string> wkt = {};
};

class GridProj : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    grid.gridfile = dir_ + "/bay_grid.h5";
    grid.celltypesdset = "Grid/PROPERTIES/CellTypes";
  }
  // A grid file whose grid group "Grid" has the given Coordinates group (none for nullopt).
  void write_file(const std::optional<Coords>& c) {
    hid_t f = -1, g = -1, co = -1;
    ASSERT_GE(ovCreateFile(grid.gridfile, true, f), 0);
    ASSERT_GE(ovCreateGridGroup(f, "Grid", g), 0);
    if (c) {
      ASSERT_EQ(ovCreateCoordinateGroup(g, co), 1);
      if (c->hunits) ovWriteHorizontalUnits(co, *c->hunits);
      if (c->vunits) ovWriteVerticalUnits(co, *c->vunits);
      if (c->vdatum) ovWriteVerticalDatum(co, *c->vdatum);
      if (c->wkt) ovWriteWkt(co, *c->wkt);
    }
    ovCloseFile(f);
  }
  void read(const std::optional<Coords>& c) {
    write_file(c);
    READ_GRID_PROJ();
  }
};

TEST_F(GridProj, WithoutCoordinatesTheGridIsLocalInMetres) {
  grid.gridproj.hzone = 17;
  const PROJECTION_REC before = grid.gridproj;
  read(std::nullopt);
  EXPECT_EQ(grid.hprojdesc, "\"Local, m\"");
  EXPECT_EQ(grid.vprojdesc, "\"Local, m\"");
  EXPECT_EQ(grid.gridproj, before);
}

TEST_F(GridProj, VerticalDatumAndUnitsCodes) {
  struct Case {
    Coords coords;
    int vdatum, vunits, hunits;
    const char* vdesc;
    const char* hdesc;  // no WKT: datum, system and zone stay blank
  };
  const Case cases[] = {
      {{.hunits = 2, .vunits = 2, .vdatum = 2}, 7, 2, 2, "\"NAVD88, m\"", "\", , , m\""},
      {{.hunits = 0, .vunits = 1, .vdatum = 1}, 8, 1, 1, "\"NGVD29, Intl ft\"", "\", , , US ft\""},
      {{.hunits = 1, .vunits = 0, .vdatum = 0}, 9, 1, 1, "\"Local, US ft\"", "\", , , Intl ft\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vdesc);
    read(c.coords);
    EXPECT_EQ(grid.gridproj.vdatum, c.vdatum);
    EXPECT_EQ(grid.gridproj.vunits, c.vunits);
    EXPECT_EQ(grid.gridproj.hunits, c.hunits);
    EXPECT_EQ(grid.vprojdesc, c.vdesc);
    EXPECT_EQ(grid.hprojdesc, c.hdesc);
  }
  // Codes outside the tables change nothing, and the texts they would give stay blank.
  read(Coords{.vunits = 7, .vdatum = 3});
  EXPECT_EQ(grid.gridproj.vdatum, 9);
  EXPECT_EQ(grid.gridproj.vunits, 1);
  EXPECT_EQ(grid.vprojdesc, "\", \"");
}

TEST_F(GridProj, UtmZoneAndDatumFromTheWkt) {
  read(Coords{.hunits = 1,
              .wkt = "PROJCS[\"UTM_Zone_17_N\",GEOGCS[\"GCS_NAD83\",DATUM[\"D_NORTH_AMERICAN_1983\","
                     "SPHEROID[\"GRS_1980\",6378137.0,298.257222101]]],UNIT[\"Foot\",0.3048]]"});
  EXPECT_EQ(grid.gridproj.hsystem, 1);
  EXPECT_EQ(grid.gridproj.hzone, 17);
  EXPECT_EQ(grid.gridproj.hdatum, 1);
  EXPECT_EQ(grid.gridproj.hunits, 1);
  EXPECT_EQ(grid.hprojdesc, "\"NAD83, UTM, Zone_17_N, Intl ft\"");
}

TEST_F(GridProj, StatePlaneZoneByName) {
  read(Coords{.hunits = 0,
              .wkt = "PROJCS[\"NAD83_Florida_East_Zone\",GEOGCS[\"GCS\",DATUM[\"NAD27\",SPHEROID[\"Clarke\",1,2]]]]"});
  EXPECT_EQ(grid.gridproj.hsystem, 2);
  EXPECT_EQ(grid.gridproj.hzone, 901);
  EXPECT_EQ(grid.gridproj.hdatum, 0);
  EXPECT_EQ(grid.hprojdesc, "\"NAD27, State Plane, Florida_East_Zone, US ft\"");
}

TEST_F(GridProj, IncompleteWktLeavesTheProjectionAlone) {
  grid.gridproj.hsystem = 22;
  grid.gridproj.hzone = 5;
  grid.gridproj.hdatum = 2;
  const char* texts[] = {"", "GARBAGE", "PROJCS[\"UTM", "PROJCS[\"NAD83_Nowhere\"]", "DATUM[\"NAD83",
                         "PROJCS[\"UTM_Zone_\",DATUM[\"NAD84\",SPHEROID[", "PROJCS[\"UTM_Zone_xx_N\"]"};
  for (const char* wkt : texts) {
    SCOPED_TRACE(wkt);
    read(Coords{.hunits = 5, .wkt = wkt});
    EXPECT_EQ(grid.gridproj.hzone, 5);
    EXPECT_EQ(grid.gridproj.hdatum, 2);
    EXPECT_EQ(grid.gridproj.hunits, 2);
  }
  // Only a readable UTM name changes the system, never the zone that it could not read.
  EXPECT_EQ(grid.gridproj.hsystem, 1);
}

}  // namespace tav::testing_grid
