// The tidal-database boundaries of BOUND_INIT on a grid of 1 km cells in UTM zone 18 (NAD83,
// metres) near 75.0 W, 35.5 N, strings read from a .bid file; the databases, written here, are
// in geographic degrees (the records give no projection, so it is assumed).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "boundary_files_fixture.h"
#include "projection/proj_convert.h"
#include "support/tdb_files.h"

namespace tav::testing_boundary {
namespace {

using Lines = std::vector<std::string>;

// In the scratch directory, where the gridded databases write their check files.
class BoundTdb : public BoundaryFilesTest {
 protected:
  void TearDown() override {
    std::filesystem::current_path(back_);
    BoundaryFilesTest::TearDown();
  }
  void SetUp() override {
    BoundaryFilesTest::SetUp();
    std::filesystem::current_path(dir_.path());
    make_uniform_cart(4, 3, 1000.0f);
    grid.ncellsfull = grid.ncells;
    grid.indmap.resize(grid.ncellsfull);
    grid.idmap.resize(grid.ncellsD);
    for (int k = 1; k <= grid.ncells; ++k) {
      grid.indmap(k) = k;
      grid.idmap(k) = k;
    }
    grid.gridproj = PROJECTION_REC{1, 1, 18, 2, 9, 2, 0.0f};
    grid.avglat = 35.5f;
    grid.xg = grid.x;
    grid.yg = grid.y;
    for (int k = 1; k <= grid.ncellsD; ++k) {
      grid.xg(k) += 500000.0f;
      grid.yg(k) += 3928000.0f;
    }
    flow_time.startdate = {2010, 6, 1, 0, 0, 0};
    bid_ = dir_.write("strings.bid", "1\n3\n1 2 3\n");  // the south row
  }
  template <class Rec>
  Rec& record(const std::string& dbname, const std::string& path) {
    if constexpr (std::is_same_v<Rec, TIDAL_DB_WSE_BC>) {
      TIDAL_DB_WSE_BC_ADD();
    } else {
      TIDAL_DB_WSEVEL_BC_ADD();
    }
    Rec& b = (bnd.*BcKindOf<Rec>::list)(bnd.*BcKindOf<Rec>::count);
    b.idfile = bid_;
    b.idtype = 1;
    b.bndid = 1;
    b.dbname = dbname;
    b.dbpath = path;
    return b;
  }
  std::string bid_;
  std::filesystem::path back_ = std::filesystem::current_path();
};

// The complex field of component comp (0 level, 1 u, 2 v) of the EC2001 lattice (lon -76..-74,
// lat 35..37): linear in longitude and latitude, so the interpolation reproduces it.
std::pair<double, double> field(double lon, double lat, int comp) {
  const double re = 0.5 + 0.1 * comp + 0.2 * (lon + 76.0), im = 0.3 - 0.1 * comp + 0.4 * (lat - 35.0);
  double ph = std::atan2(im, re) * 180.0 / M_PI;
  if (ph < 0.0) ph += 360.0;
  return {std::hypot(re, im), ph};
}

TEST_F(BoundTdb, VelocityBoundaryOnAnAdcircDatabase) {
  dir_.write("db/ec2001.grd", support::lattice_mesh_text(3, 3, -76.0, 35.0, 1.0, 1.0));
  support::write_tdb_file(dir_.path("db/ec2001.tdb"), {{0.000140518903, "M2"}}, 9, [](int n, int comp, int) {
    return field(-76.0 + (n - 1) % 3, 35.0 + (n - 1) / 3, comp);
  });
  grid.gridangle = 340.0f;
  TIDAL_DB_WSEVEL_BC& b = record<TIDAL_DB_WSEVEL_BC>("EC2001", dir_.dir() + "db/");
  BOUND_INIT();
  ASSERT_EQ(b.nbcells, 3);
  ASSERT_EQ(b.ntdbcon, 1);
  // The centres stay in the grid's projection; the database saw them in degrees.
  Array1<float> lon(3), lat(3);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(b.xbnd(j), grid.xg(j));
    EXPECT_EQ(b.ybnd(j), grid.yg(j));
    lon(j) = b.xbnd(j);
    lat(j) = b.ybnd(j);
  }
  PROJECTION_REC geo{1, 0, 0, 4, 9, 2, 0.0f};  // the zone as the record had it
  EXPECT_EQ(b.dbproj, geo);
  PROJ_CONVERT(grid.gridproj, geo, 3, lon, lat);
  EXPECT_NEAR(lon(1), -75.0, 0.01);
  EXPECT_NEAR(lat(1), 35.5, 0.01);
  for (int j = 1; j <= 3; ++j)
    for (int comp = 0; comp < 3; ++comp) {
      const auto [a, ph] = field(lon(j), lat(j), comp);
      const Array2<float>& A = comp == 0 ? b.tdbamp : comp == 1 ? b.tdbuamp : b.tdbvamp;
      const Array2<float>& P = comp == 0 ? b.tdbphase : comp == 1 ? b.tdbuphase : b.tdbvphase;
      EXPECT_NEAR(A(j, 1), a, 1e-5) << "cell " << j << " component " << comp;
      EXPECT_NEAR(P(j, 1), ph * 0.017453292, 1e-5) << "cell " << j << " component " << comp;
    }
  EXPECT_EQ(b.dbangle, 340.0f);
  for (const Array1<float>* a : {&b.wsebnd, &b.wsestart, &b.wsecorr, &b.ubnd, &b.ustart, &b.vbnd, &b.vstart})
    EXPECT_EQ(*a, Array1<float>(3));
  EXPECT_NE(log_text().find("WARNING: Tidal Database Horizontal Projection not specified"), std::string::npos);
  ASSERT_EQ(bnd.nbndstr, 1);
  EXPECT_EQ(bnd.bndstr(1).bckind, kTidalDbWseVelBC);
}

TEST_F(BoundTdb, WaterLevelBoundaryOnFes2004) {
  // Rows at 30, 35 and 40 N; longitudes from -360 as the family counts them.
  dir_.write("db/M2_fes2004.asc",
             support::grid_file_text({"0. 348.", "30. 40.", "12. 5.", "30 3", "999.9 999.9"}, 30, 3,
                                     [](int, int) { return std::pair<double, double>{25.0, 60.0}; }, true));
  TIDAL_DB_WSE_BC& b = record<TIDAL_DB_WSE_BC>("FES2004", dir_.dir() + "db/");
  b.ncon = 1;
  b.conname.resize(1);
  b.conname(1) = "M2";
  BOUND_INIT();
  ASSERT_EQ(b.ntdbcon, 1);
  EXPECT_EQ(b.tdbname(1), "M2");
  for (int j = 1; j <= 3; ++j) {
    EXPECT_NEAR(b.tdbamp(j, 1), 0.25f, 1e-6f);
    EXPECT_NEAR(b.tdbphase(j, 1), 60.0f * 0.017453292f, 1e-5f);
  }
  EXPECT_EQ(b.wsecorr, Array1<float>(3));
}

TEST_F(BoundTdb, VelocityBoundaryOnAGriddedDatabaseStops) {
  for (const char* name : {"LEPROVOST", "FES2004", "FES95", "FES"}) {
    SCOPED_TRACE(name);
    bnd = BC_RECORDS{};
    record<TIDAL_DB_WSEVEL_BC>(name, dir_.dir());
    const Lines lines = lines_of_stop([] { BOUND_INIT(); });
    const Lines nine = {"",
                        "ERROR: Invalid Boundary Specified",
                        "  Cannot use the LEPROVOST, FES952 or FES2004 tidal databases",
                        "  These databases do not contain velocities.",
                        "  Either change the boundary condition or select",
                        "  a the tidal database which contains current velocities",
                        "  such as EC2001 or ENPAC2003",
                        "",
                        "    Press any key to continue."};
    ASSERT_GE(lines.size(), nine.size());
    EXPECT_EQ(Lines(lines.end() - static_cast<long>(nine.size()), lines.end()), nine);
  }
}

}  // namespace
}  // namespace tav::testing_boundary
