// The parent simulations of nested boundaries and the stencils from their points to the boundary
// cells: a parent of this model (control file and telescoping grid, turned and shifted) and an
// ADCIRC mesh in geographic degrees under a UTM grid. Boundary cells are points of grid.xg, yg.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "boundary/bound_setup.h"
#include "boundary_files_fixture.h"
#include "projection/proj_convert.h"
#include "services/calendar.h"
#include "support/tdb_files.h"

namespace tav::testing_boundary {
namespace {

using Lines = std::vector<std::string>;

// A telescoping parent of nx x ny cells of `size` m, the cells of its top row inactive; written with
// the inactive cells first when `inactive_first`. Returns the file's text and, per line, the
// cell's (i, j).
struct TelParent {
  std::string text;
  std::vector<std::pair<int, int>> cell;  // cell(n - 1) = (i, j) of file cell n
};
TelParent tel_parent(int nx, int ny, bool inactive_first, double size = 10.0) {
  TelParent p;
  for (int pass = 0; pass < 2; ++pass)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const bool inactive = j == ny - 1;
        if (inactive == (inactive_first ? pass == 0 : pass == 1)) p.cell.push_back({i, j});
      }
  auto number = [&](int i, int j) {
    if (i < 0 || j < 0 || i >= nx || j >= ny) return 0;
    for (size_t n = 0; n < p.cell.size(); ++n)
      if (p.cell[n] == std::pair{i, j}) return static_cast<int>(n) + 1;
    return 0;
  };
  p.text = "parent\n0 0 0 " + std::to_string(nx * ny) + "\n";
  for (size_t n = 0; n < p.cell.size(); ++n) {
    const auto [i, j] = p.cell[n];
    char line[200];
    std::snprintf(line, sizeof line, "%d %.10g %.10g %.10g %.10g  %d 0 %d 0 %d 0 %d 0  %s\n", static_cast<int>(n) + 1,
                  size * (i + 0.5), size * (j + 0.5), size, size, number(i, j + 1), number(i + 1, j), number(i, j - 1),
                  number(i - 1, j), j == ny - 1 ? "-999" : "5.0");
    p.text += line;
  }
  return p;
}

class BoundNest : public BoundaryFilesTest {
 protected:
  void TearDown() override {
    grid = GRID_DATA{};
    bnd = BC_RECORDS{};
    flow_time = FLOW_TIME{};
    BoundaryFilesTest::TearDown();
  }
  // The child's boundary points as grid cells 1..n.
  static void child_points(const std::vector<std::pair<double, double>>& pts) {
    grid.xg.resize(static_cast<int>(pts.size()));
    grid.yg.resize(static_cast<int>(pts.size()));
    for (size_t k = 0; k < pts.size(); ++k) {
      grid.xg(static_cast<int>(k) + 1) = static_cast<float>(pts[k].first);
      grid.yg(static_cast<int>(k) + 1) = static_cast<float>(pts[k].second);
    }
  }
  // A nested water-level boundary over the cells, fed by parent 1 (the reference lasts until the
  // next one is added).
  static NEST_WSE_BC& nested(const std::vector<int>& cells) {
    NEST_WSE_BC_ADD();
    NEST_WSE_BC& b = bnd.nestwsebc(bnd.nnestwse);
    b.nbcells = static_cast<int>(cells.size());
    b.bcells.resize(b.nbcells);
    for (int j = 1; j <= b.nbcells; ++j) b.bcells(j) = cells[static_cast<size_t>(j - 1)];
    b.tintorder = 2;
    b.parent = 1;
    return b;
  }
  // A parent of this model: control file run.tavcards with its cards, and grid p.tel.
  PARENT_REC& flow_parent(const std::string& cards, const std::string& tel) {
    PARENT_REC_ADD();
    PARENT_REC& p = bnd.parentrec(bnd.nparent);
    p.ctl_file = dir_.write("parent/run.tavcards", cards);
    dir_.write("parent/p.tel", tel);
    return p;
  }
  // The value at stencil row j of a field given per parent point.
  static double apply(const NEST_WSE_BC& b, int j, const std::function<double(int)>& f) {
    double v = 0.0;
    for (int k = 1; k <= b.intpidx(j, 1); ++k) v += b.intpwts(j, k) * f(b.intpidx(j, k + 1));
    return v;
  }
};

constexpr double kPi = 3.14159265358979;

TEST_F(BoundNest, ATurnedTelescopingParentReproducesALinearField) {
  // Parent frame at (1000, 2000), GRID_ANGLE 30 (held as 330): global = origin + R(330) local.
  const double a = 330.0 * kPi / 180.0, x0 = 1000.0, y0 = 2000.0;
  auto global = [&](double xl, double yl) {
    return std::pair{x0 + std::cos(a) * xl - std::sin(a) * yl, y0 + std::sin(a) * xl + std::cos(a) * yl};
  };
  // The stencils of the first order, by parent cell (i, j), to compare with the second's.
  std::vector<std::vector<std::pair<std::pair<int, int>, float>>> first;
  for (const bool inactive_first : {false, true}) {
    SCOPED_TRACE(inactive_first ? "inactive cells first" : "active cells first");
    bnd = BC_RECORDS{};
    const TelParent tp = tel_parent(5, 5, inactive_first);
    PARENT_REC& p = flow_parent("GRID_ANGLE 30\nGRID_ORIGIN_X 1000\nGRID_ORIGIN_Y 2000\nTELESCOPING p.tel\n"
                                "STARTING_DATE_TIME 2013-02-14 00:05:00\n",
                                tp.text);
    DATETIME2JDAY(2013, 2, 15, 0, 0, 0, flow_time.startjday);
    // Points inside (local 12, 17 and 33.5, 8.25), and one beyond the east side (local 70, 22).
    // Two more in the top active row, whose cells a search of the first nactive file cells
    // would miss when the inactive row comes first.
    child_points({global(12.0, 17.0), global(33.5, 8.25), global(70.0, 22.0), global(22.0, 37.0), global(48.0, 36.0)});
    parent_sim_setup();
    EXPECT_EQ(p.parent_type, 1);
    EXPECT_EQ(p.nmaxnbr, 6);
    EXPECT_EQ(p.time_scale, 1.0f);
    EXPECT_NEAR(p.time_offset, -23.916667f, 2e-6);  // from the start of the control file
    EXPECT_EQ(p.wse_values.size1(), 25);
    EXPECT_EQ(p.wse_values.size2(), 2);  // wse_order 1
    nested({1, 2, 3, 4, 5});
    nested({2});  // adding moves the list: references are taken after
    NEST_WSE_BC& b = bnd.nestwsebc(1);
    NEST_WSE_BC& b2 = bnd.nestwsebc(2);
    nest_wse_bc_setup(b, 1);
    nest_wse_bc_setup(b2, 2);
    EXPECT_EQ(b.npinterp, 4);
    EXPECT_EQ(b.xbnd(2), grid.xg(2));
    // A field linear in the parent's local coordinates, per file cell.
    auto field = [&](int n) {
      const auto [i, j] = tp.cell[static_cast<size_t>(n - 1)];
      return 3.0 + 0.02 * (5.0 + 10 * i) - 0.01 * (5.0 + 10 * j);
    };
    EXPECT_NEAR(apply(b, 1, field), 3.0 + 0.02 * 12.0 - 0.01 * 17.0, 1e-5 * 3.0);
    EXPECT_NEAR(apply(b, 2, field), 3.0 + 0.02 * 33.5 - 0.01 * 8.25, 1e-5 * 3.0);
    // Beyond the grid: the nearest cell, (4, 2) at local (45, 25), alone.
    ASSERT_EQ(b.intpidx(3, 1), 1);
    EXPECT_EQ(tp.cell[static_cast<size_t>(b.intpidx(3, 2) - 1)], (std::pair{4, 2}));
    EXPECT_NEAR(b.intpwts(3, 1), 1.0f, 1e-6);
    // The second boundary has its own table, for its one cell.
    ASSERT_EQ(b2.intpidx.size1(), 1);
    EXPECT_NEAR(apply(b2, 1, field), apply(b, 2, field), 1e-6);
    std::vector<std::vector<std::pair<std::pair<int, int>, float>>> rows;
    for (int j = 1; j <= b.nbcells; ++j) {
      rows.emplace_back();
      for (int k = 1; k <= b.intpidx(j, 1); ++k)
        rows.back().push_back({tp.cell[static_cast<size_t>(b.intpidx(j, k + 1) - 1)], b.intpwts(j, k)});
    }
    if (inactive_first) {
      EXPECT_EQ(rows, first);
    } else {
      first = rows;
    }
    release_parent_grids();
    EXPECT_TRUE(p.nbr_id.empty());
    EXPECT_EQ(p.pt_x.size(), 25);
  }
}

TEST_F(BoundNest, AnAdcircParentInDegreesUnderAUtmGrid) {
  grid.gridproj = PROJECTION_REC{1, 1, 18, 2, 9, 2, 0.0f};  // NAD83 UTM 18, metres
  PARENT_REC_ADD();
  PARENT_REC& p = bnd.parentrec(1);
  p.ctl_file = dir_.write("adc/fort.15");
  p.grid_file = dir_.write("adc/fort.14", support::lattice_mesh_text(3, 3, -76.0, 35.0, 1.0, 1.0));
  p.time_offset = 6.0f;
  p.has_velocity = true;
  p.vel_order = 2;
  // The points, given in degrees and turned into the grid's UTM coordinates.
  Array1<float> px(3), py(3);
  const double lon[3] = {-75.3, -74.2, -73.0}, lat[3] = {35.7, 36.9, 36.2};
  for (int k = 1; k <= 3; ++k) {
    px(k) = static_cast<float>(lon[k - 1]);
    py(k) = static_cast<float>(lat[k - 1]);
  }
  PROJ_CONVERT(PROJECTION_REC{1, 0, 18, 4, 9, 2, 0.0f}, grid.gridproj, 3, px, py);
  child_points({{px(1), py(1)}, {px(2), py(2)}, {px(3), py(3)}});
  console_.clear();
  parent_sim_setup();
  EXPECT_EQ(console_.lines(), (Lines{"WARNING: No horizontal projection defined for ADCIRC grid",
                                    "   Assuming Geographic, NAD83, Degrees"}));
  EXPECT_EQ(p.parent_type, 2);
  EXPECT_EQ(p.nmaxnbr, 3);
  EXPECT_EQ(p.time_scale, 1.0f / 3600.0f);
  EXPECT_EQ(p.time_offset, 6.0f);
  EXPECT_EQ(p.proj.hsystem, 0);
  EXPECT_EQ(p.proj.hunits, 4);
  EXPECT_GT(p.pt_x(1), 1.0e5f);  // nodes now in metres
  EXPECT_EQ(p.u_values.size2(), 3);
  NEST_WSE_BC& b = nested({1, 2, 3});
  nest_wse_bc_setup(b, 1);
  EXPECT_EQ(b.npinterp, 3);
  // A field linear in the nodes' UTM coordinates.
  const double xa = p.pt_x(1), ya = p.pt_y(1);
  auto field = [&](int n) { return 2.0 + (p.pt_x(n) - xa) / 1.0e5 + 2.0 * (p.pt_y(n) - ya) / 1.0e5; };
  for (int j = 1; j <= 2; ++j) {
    ASSERT_EQ(b.intpidx(j, 1), 3);
    const double expected = 2.0 + (grid.xg(j) - xa) / 1.0e5 + 2.0 * (grid.yg(j) - ya) / 1.0e5;
    EXPECT_NEAR(apply(b, j, field), expected, 1e-5 * expected) << j;
  }
  // East of the mesh: node 6 (-74, 36), alone.
  ASSERT_EQ(b.intpidx(3, 1), 1);
  EXPECT_EQ(b.intpidx(3, 2), 6);
  release_parent_grids();
  EXPECT_TRUE(p.elem_nodes.empty());
}

TEST_F(BoundNest, ParentsThatCannotBeSetUpStopTheRun) {
  const TelParent tp = tel_parent(2, 2, false);
  // A flow-run parent whose grid is no telescoping grid: no wait.
  flow_parent("GRID_FILE p_grid.h5\nSTARTING_DATE_TIME 2013-02-14 00:00:00\n", tp.text);
  bool waited = true;
  Lines got = lines_of_stop([] { parent_sim_setup(); }, &waited);
  EXPECT_EQ(got.back(), "ERROR: Cannot read grid from *.h5 file without OLVA libraries");
  EXPECT_FALSE(waited);

  // No start anywhere, and an hour without a date.
  for (const std::string& start : {std::string(""), std::string("STARTING_JDATE_HOUR 6\n")}) {
    bnd = BC_RECORDS{};
    PARENT_REC& p = flow_parent("TELESCOPING p.tel\n" + start, tp.text);
    got = lines_of_stop([] { parent_sim_setup(); });
    EXPECT_EQ(Lines(got.end() - 3, got.end()),
              (Lines{"ERROR: Parent start time required for parent control file:", p.ctl_file,
                     "  Press any key to continue."}));
  }
  // An ADCIRC parent without a start.
  bnd = BC_RECORDS{};
  PARENT_REC_ADD();
  PARENT_REC& a = bnd.parentrec(1);
  a.ctl_file = dir_.write("adc/fort.15");
  a.grid_file = dir_.write("adc/fort.14", support::lattice_mesh_text(2, 2, -76.0, 35.0, 1.0, 1.0));
  a.proj = PROJECTION_REC{1, 0, 0, 4, 9, 2, 0.0f};
  grid.gridproj = a.proj;
  got = lines_of_stop([] { parent_sim_setup(); });
  EXPECT_EQ(Lines(got.end() - 3, got.end()),
            (Lines{"ERROR: Parent start time required for ADCIRC parent", a.grid_file, "  Press any key to continue."}));
}

// A parent in another projection: the boundary points are converted into it (copies), and the
// parent's cells stay in its own frame. Parent cells of 1 km in UTM zone 17 from an origin at
// (700 km, 4000 km); the grid in zone 18.
TEST_F(BoundNest, BoundaryPointsAreConvertedIntoTheParentsProjection) {
  grid.gridproj = PROJECTION_REC{1, 1, 18, 2, 9, 2, 0.0f};
  const TelParent tp = tel_parent(4, 4, false, 1000.0);
  PARENT_REC& p = flow_parent("TELESCOPING p.tel\nGRID_ORIGIN_X 700000\nGRID_ORIGIN_Y 4000000\n"
                              "HORIZ_PROJ_BEGIN\nDATUM NAD83\nSYSTEM UTM\nZONE 17\nUNITS METERS\nHORIZ_PROJ_END\n",
                              tp.text);
  p.time_offset = 0.0f;
  const double xl[2] = {1200.0, 2750.0}, yl[2] = {1700.0, 600.0};
  Array1<float> x(2), y(2);
  for (int k = 1; k <= 2; ++k) {
    x(k) = static_cast<float>(700000.0 + xl[k - 1]);
    y(k) = static_cast<float>(4000000.0 + yl[k - 1]);
  }
  PROJ_CONVERT(PROJECTION_REC{1, 1, 17, 2, 9, 2, 0.0f}, grid.gridproj, 2, x, y);
  child_points({{x(1), y(1)}, {x(2), y(2)}});
  parent_sim_setup();
  EXPECT_EQ(p.pt_x(1), 500.0f);  // the parent's cells stay in its frame
  nested({1, 2});
  NEST_WSE_BC& b = bnd.nestwsebc(1);
  nest_wse_bc_setup(b, 1);
  EXPECT_EQ(b.xbnd(1), x(1));  // the record keeps the grid's coordinates
  auto field = [&](int n) {
    const auto [i, j] = tp.cell[static_cast<size_t>(n - 1)];
    return 3.0 + 2.0e-4 * 1000.0 * (i + 0.5) - 1.0e-4 * 1000.0 * (j + 0.5);
  };
  // Float eastings and northings carry about 0.5 m: 1e-4 of a value near 3.
  for (int k = 1; k <= 2; ++k)
    EXPECT_NEAR(apply(b, k, field), 3.0 + 2.0e-4 * xl[k - 1] - 1.0e-4 * yl[k - 1], 3.0e-4) << k;
}

// Parent and child both local, in one system and unit: no conversion, no stop.
TEST_F(BoundNest, LocalParentAndChildNeedNoConversion) {
  const TelParent tp = tel_parent(3, 3, false);
  PARENT_REC& p = flow_parent("TELESCOPING p.tel\nGRID_ORIGIN_X 100\n", tp.text);
  p.time_offset = 1.5f;
  child_points({{112.0, 13.0}});
  parent_sim_setup();
  EXPECT_EQ(p.time_offset, 1.5f);
  NEST_WSE_BC& b = nested({1});
  nest_wse_bc_setup(b, 1);
  ASSERT_EQ(b.intpidx(1, 1), 4);
  auto x = [&](int n) { return 5.0 + 10 * tp.cell[static_cast<size_t>(n - 1)].first; };
  EXPECT_NEAR(apply(b, 1, x), 12.0, 1e-5);
}

}  // namespace
}  // namespace tav::testing_boundary
