// The boundary section of the run summary. Whole runs show it from the cards through the set-up,
// on the console and identically in the log; records built by hand show the paragraphs whose
// inputs (parents, tidal databases, many cells) a small run cannot give cheaply.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "boundary/boundary.h"
#include "cards/code_table.h"
#include "core/fortran_format.h"
#include "grid/grid.h"
#include "services/calendar.h"
#include "support/boundaries.h"
#include "support/run_fixture.h"
#include "support/tdb_files.h"

namespace tav {
namespace {

using Lines = std::vector<std::string>;

// Radians per degree. The records built below hold angles and tidal speeds in radians, so the
// degree values given here are multiplied by it; the checks go the other way with 57.29578.
constexpr float kDeg = 0.017453292f;

// The section inside a transcript: its heading and every line after it indented by four or more.
Lines section_of(const Lines& all) {
  Lines s;
  // Stops at the first heading. A transcript without the heading gives an empty list, so two
  // transcripts that both lack the section compare equal; the callers therefore also check the
  // lines themselves.
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] != "  Boundaries") continue;
    s.push_back(all[i]);
    // rfind with position 0 is a prefix test: it looks for four blanks at the start of the line
    // and nowhere else. A blank line, or a next heading indented by two, ends the section.
    for (size_t j = i + 1; j < all.size() && all[j].rfind("    ", 0) == 0; ++j) s.push_back(all[j]);
    break;
  }
  return s;
}

// Cuts at each newline and adds no empty last line: "a\nb\n" gives a and b, while "a\n\nb" keeps
// the empty line between them. The log, read as one text, thus becomes a list like the one the
// console gives.
Lines split(const std::string& text) {
  Lines l;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    l.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return l;
}

// Ends every line with a newline, the last included. A search for text that closes with "\n" in
// the result therefore also checks that nothing follows on that line.
std::string joined(const Lines& l) {
  std::string s;
  for (const auto& x : l) s += x + "\n";
  return s;
}

class BoundSummaryRun : public support::RunFixture {
 protected:
  // A run of the two-cell grid turned by `angle` degrees with the cards given; the cell string
  // of ids.bid holds both cells, four open faces.
  void run_cards(const std::string& cards, float angle = 0.0f) {
    // One string of two cells, with the IDs 1 and 2. The cards of the tests below name it as
    // CELLSTRING ids.bid 1.
    write("ids.bid", "1\n2\n1 2\n");
    // The cards go in between the grid angle and END_PARAMETERS, so a non-empty text has to end
    // with its own newline or its last card would run into the closing one.
    const std::string file = write_cards("bay.tavcards", "TAV_VERSION 1.0\nHYDRO_TIMESTEP 60.0\nGRID_ANGLE " +
                                                             std::to_string(angle) + "\n" + cards + "END_PARAMETERS\n");
    // A fatal assertion in a helper leaves the helper and not the test that called it. Tests that
    // go on to index a record therefore assert the record count first.
    ASSERT_EQ(run({file}), 0) << out();
  }
  // The section, checked to be the same on the console and in the log.
  Lines section() {
    // Both outputs pass through the same section_of, so they are cut by one rule before the
    // comparison. The console's copy is returned even when the two differ, and the caller's own
    // check then shows which lines are off.
    const Lines con = section_of(out_lines());
    const Lines log = section_of(split(read("TAV_DIAG.txt")));
    EXPECT_EQ(joined(con), joined(log));
    return con;
  }
  std::string cells_line() const { return "      Cellstring File:          " + path("ids.bid"); }
};

TEST_F(BoundSummaryRun, HeadingAloneWithoutBoundariesAndWithNegligibleDamping) {
  // Two whole runs: no damping card at all, and a damping of 1e-6, which counts as none. Both
  // print the heading alone; the 0.5 of the third run gets its line.
  for (const char* cards : {"", "VELOCITY_DAMPING 1e-6\n"}) {
    run_cards(cards);
    EXPECT_EQ(joined(section()), "  Boundaries\n") << cards;
  }
  run_cards("VELOCITY_DAMPING 0.5\n");
  EXPECT_EQ(joined(section()), "  Boundaries\n    Open WSE Boundary Velocity Damping:  0.500E+00\n");
}

// The model holds the discharge in m^3/s; the summary gives back what the card said, and the
// inflow direction in the card frame of a turned grid (stored 90 - 330 - 30 + 360 = 90).
TEST_F(BoundSummaryRun, FluxInCubicFeetOnATurnedGrid) {
  // The value has no per-cell unit, so the card's 8.0 is for the whole boundary and is not
  // multiplied by the four faces. The model holds 0.2265 m^3/s and the summary divides the factor
  // out again to show 0.800E+01.
  run_cards(
      "BOUNDARY_BEGIN\nCELLSTRING ids.bid 1\nFLUX_BEGIN\nFLUX_VALUE 8.0 ft^3/s\nINFLOW_DIRECTION 30\n"
      "CONVEYANCE 0.8\nFLUX_END\nBOUNDARY_END\n",
      30.0f);
  ASSERT_EQ(bnd.nflux, 1);
  // The record holds a float. Near 0.2265 neighbouring floats lie about 1.5e-8 apart, so the
  // tolerance of 2.3e-8 lets the last digit differ and little more.
  EXPECT_NEAR(bnd.fluxbc(1).qconst, 8.0 * 0.028316846592, 8.0 * 0.028316846592 * 1e-7);
  EXPECT_FLOAT_EQ(bnd.fluxbc(1).inflowdir, 90.0f);
  // The direction comes back by the same turn that stored it: 90 - 330 - 90 = -330, plus 360 gives
  // the card's 30. "Boundary Cells" counts pairs of cell and face, hence 4 for a string of two
  // cells.
  EXPECT_EQ(joined(section()), joined({"  Boundaries", "    Flux Boundary:               1", cells_line(),
                                       "      Cellstring Path:          1", "      Boundary Cells:                4",
                                       "      Flux Value:                0.800E+01",
                                       "      Flux Input Units:          ft^3/s/boundary",
                                       "      Inflow Direction:           30.000 deg",
                                       "      Conveyance Coefficient:      0.800"}));
}

TEST_F(BoundSummaryRun, ConstantLevelShowsNoSeriesAndASeriesShowsItsFile) {
  run_cards("BOUNDARY_BEGIN\nCELLSTRING ids.bid 1\nWSE_BEGIN\nWSE_VALUE 0.25\nWSE_OFFSET 0.1\nWSE_END\nBOUNDARY_END\n");
  // The lines common to both runs. What follows them depends on the source of the level: a
  // constant shows its value, a series shows its file, point count and interpolation order, and
  // neither shows the other's lines.
  const Lines head = {"  Boundaries", "    Single Water Level Boundary:  1", cells_line(),
                      "      Cellstring Path:          1", "      Boundary Cells:                4"};
  Lines want = head;
  for (const char* l : {"      Water Level Value:        0.250 m", "      Water Level Offset:       0.100 m",
                        "      WSE Wind/Wave Correction: ON"})
    want.push_back(l);
  EXPECT_EQ(joined(section()), joined(want));

  // Numbers are read in pairs without regard to line ends: the points are (0, 1.5), (1, 2.5) and
  // (2, 3.5), although the last pair is spread over two lines.
  write("wse.xys", "XYS 1 3\n0 1.5 1 2.5\n2\n3.5\n");
  run_cards("BOUNDARY_BEGIN\nCELLSTRING ids.bid 1\nWSE_BEGIN\nWSE_CURVE wse.xys\nWSE_END\nBOUNDARY_END\n");
  want = head;
  // A braced list in a range-for needs one element type. The first entry is a std::string because
  // a path is appended to it, so the plain literals are wrapped to match.
  for (const std::string& l : {"      Water Level Data File:    " + path("wse.xys"), std::string("      Water Level Data Points:      3"),
                               std::string("      Temporal Interp Order:     2"), std::string("      Water Level Offset:       0.000 m"),
                               std::string("      WSE Wind/Wave Correction: ON")})
    want.push_back(l);
  EXPECT_EQ(joined(section()), joined(want));
}

// The card gives the gradient in its own frame; on a grid turned by 90 degrees the model holds it
// along the grid's x axis, and the summary turns it back, the rounding residue of the turn shown
// as zero.
TEST_F(BoundSummaryRun, GradientOnATurnedGridIsShownInTheCardFrame) {
  // The card's gradient points along its y axis, which on a grid turned by 90 degrees is parallel
  // to the grid's x axis.
  run_cards("BOUNDARY_BEGIN\nCELLSTRING ids.bid 1\nWSE_BEGIN\nWSE_VALUE 0\nWSE_GRADIENTS 0 0.001\nWSE_END\nBOUNDARY_END\n",
            90.0f);
  ASSERT_EQ(bnd.nwse, 1);
  // The absolute value leaves the sense of the grid's x axis open. The sign is still covered,
  // since the summary has to come back to +0.10E-02 along the card's y axis.
  EXPECT_NEAR(std::fabs(bnd.wsebc(1).wsegradx), 0.001f, 1e-9f);
  // The cosine of 90 degrees is not exactly zero in float arithmetic, so a residue far below the
  // 0.001 given may remain here.
  EXPECT_NEAR(bnd.wsebc(1).wsegrady, 0.0f, 1e-9f);
  const Lines s = section();
  // Guards the index below. The lines are the heading, the title, file, path, cells, value and
  // offset (0 to 6), then the gradients at 7 and the wind/wave correction at 8.
  ASSERT_EQ(s.size(), 9u);
  EXPECT_EQ(s[7], "      Water Level Gradients:     0.00E+00  0.10E-02");
}

// M2 and K1 of 2013 (nodal factor 1.022 and equilibrium argument 270.45 degrees for M2), and a
// harmonic boundary beside it.
TEST_F(BoundSummaryRun, TidalAndHarmonicConstituents) {
  // The date is needed because the nodal factor and equilibrium argument depend on it. A tidal
  // constituent is given by name, amplitude and phase; a harmonic one gives its speed in degrees
  // per hour, here 15, in place of the name.
  run_cards(
      "STARTING_DATE_TIME 2013-02-14 06:00:00\n"
      "BOUNDARY_BEGIN\nCELLSTRING ids.bid 1\nTIDAL_CONSTITUENTS_BEGIN\nCONSTITUENT M2 0.1 0.0\n"
      "CONSTITUENT K1 0.05 30.0\nTIDAL_CONSTITUENTS_END\nBOUNDARY_END\n"
      "BOUNDARY_BEGIN\nCELLSTRING ids.bid 1\nHARMONIC_CONSTITUENTS_BEGIN\n"
      "CONSTITUENT 15 0.25 45\nHARMONIC_CONSTITUENTS_END\nBOUNDARY_END\n");
  // Tidal and harmonic boundaries share one list of records, so the harmonic one is number 2 in
  // the summary although it is the first of its sort.
  ASSERT_EQ(bnd.ntidal, 2);
  const TIDAL_BC& t = bnd.tidalbc(1);
  // The last two columns are formatted from the record, which alone would accept any value the run
  // computed. The two checks that follow tie those of M2 to 1.022 and 270.45 degrees.
  const std::string m2 = "       1  M2     28.98410    0.100      0.00   " + fmt_F(t.tnodal(1), 7, 3) + "    " +
                         fmt_F(t.teqarg(1) * 57.29578f, 8, 2);
  EXPECT_EQ(fmt_F(t.tnodal(1), 7, 3), "  1.022");
  EXPECT_NEAR(t.teqarg(1) * 57.29578f, 270.45f, 0.01f);
  const std::string k1 = "       2  K1     15.04107    0.050     30.00   " + fmt_F(t.tnodal(2), 7, 3) + "    " +
                         fmt_F(t.teqarg(2) * 57.29578f, 8, 2);
  // The harmonic table has no name, nodal factor or equilibrium argument column. In these
  // paragraphs the cell count is set two columns further left than in the flux and water-level
  // ones, so the expected lines can't be shared between the kinds.
  const Lines want = {"  Boundaries",
                      "    Tidal Boundary:             1",
                      cells_line(),
                      "      Cellstring Path:          1",
                      "      Boundary Cells:              4",
                      "      Water Level Offset:       0.000 m",
                      "      Number of Constituents:        2",
                      "      ID  Name   Speed     Amplitude  Phase   Nodal Factor  Eq. Arg.",
                      "                [deg/hr]      [m]     [deg]       [-]        [deg]",
                      m2,
                      k1,
                      "    Harmonic Boundary:          2",
                      cells_line(),
                      "      Cellstring Path:          1",
                      "      Boundary Cells:              4",
                      "      Water Level Offset:       0.000 m",
                      "      Number of Harmonics:        1",
                      "      ID    Speed     Amplitude  Phase",
                      "           [deg/hr]      [m]     [deg]",
                      "       1   15.00000    0.250     45.00"};
  EXPECT_EQ(joined(section()), joined(want));
}

// A level boundary on a gridded database (M2 of 30 cm at 45 degrees everywhere) in a whole run:
// the table holds the database's values at the cells, and the database's own projection follows.
// The database writes its check files in the working directory, the scratch directory.
class BoundSummaryTdbRun : public BoundSummaryRun {
 protected:
  void SetUp() override { std::filesystem::current_path(dir_); }
  // Runs after a fatal assertion too, so a failed test does not leave later tests in the scratch
  // directory.
  void TearDown() override { std::filesystem::current_path(back_); }
  // Initialised when the fixture is constructed, which is before SetUp changes the directory; it
  // therefore holds the directory to return to.
  std::filesystem::path back_ = std::filesystem::current_path();
};

TEST_F(BoundSummaryTdbRun, LevelBoundaryOnAGriddedDatabase) {
  // The header numbers have to agree: 0 to 348 in steps of 12 makes 30 columns, 0 to 10 in steps
  // of 10 makes 2 rows. The function ignores the node it is asked for and returns 30 cm at 45
  // degrees, so the result doesn't depend on where the cells fall between the nodes.
  write("db/M2.legi", support::grid_file_text({"0. 348.", "0. 10.", "12. 10.", "30 2", "999.9 999.9"}, 30, 2,
                                              [](int, int) { return std::pair<double, double>{30.0, 45.0}; }));
  // An easting of 500000 in UTM zone 31 lies on the meridian 3 degrees east, and a northing of
  // 550000 is about 5 degrees north. That puts the cells inside the database's grid; moving the
  // origin can take them off it.
  run_cards("DURATION_RUN 0.05\nSTARTING_DATE_TIME 2012-03-01 00:00:00\n"
            "GRID_ORIGIN_X 500000\nGRID_ORIGIN_Y 550000\n"
            "HORIZ_PROJ_BEGIN\nDATUM NAD83\nSYSTEM UTM\nZONE 31\nUNITS METERS\nHORIZ_PROJ_END\n"
            "BOUNDARY_BEGIN\nCELLSTRING ids.bid 1\nWSE_BEGIN\nWSE_CONSTITUENTS TIDAL_DATABASE\nWSE_END\n"
            "TIDAL_DATABASE_BEGIN\nNAME LEPROVOST\nPATH \"" +
            dir() + "db\"\nCONSTITUENTS 1 M2\nTIDAL_DATABASE_END\nBOUNDARY_END\n");
  ASSERT_EQ(bnd.ntdbwse, 1);
  const TIDAL_DB_WSE_BC& b = bnd.tdbwsebc(1);
  ASSERT_EQ(b.ntdbcon, 1);
  // The expected file line below is built from the record's own path, so this check is what ties
  // that path to the string file of the run.
  EXPECT_TRUE(b.idfile.ends_with("ids.bid")) << b.idfile;
  // The projection of the database, not that of the grid: the run's cards say UTM, and the section
  // has to show geographic coordinates.
  const PROJECTION_REC& p = b.dbproj;
  // The 30 cm of the file appear as 0.300 m. Minimum, maximum and average agree because each cell
  // has the same values.
  Lines want = {"  Boundaries",
                "    Tidal Database Water Level Boundary:  1",
                "      Cellstring File:          " + b.idfile,
                "      Cellstring Path:          1",
                "      Boundary Cells:                4",
                "      Number of Constituents:    1",
                "      Summary of Water Level Constitients:",
                "                             Amplitude            Phase         Nodal     Eq.",
                "                  Speed         [m]               [deg]         Factor   Arg.",
                "      ID  Name   [deg/hr]  Min   Max   Avg    Min   Max   Avg    [-]    [deg]",
                "       1  M2     28.98410  0.300 0.300 0.300   45.0  45.0  45.0 " + fmt_F(b.tdbnodal(1), 6, 3) + "  " +
                    fmt_F(b.tdbeqarg(1) * 57.29578f, 6, 2),
                "      WSE Wind/Wave Correction: ON",
                "        WSE Output:             OFF",
                "      Tidal Database Horizontal Projection",
                "        Coordinate System:      " + table_word(grid.HSYSTEM_TABLE, p.hsystem)};
  // System 22 is the local one, for which the summary shows neither datum nor zone. For other
  // systems a zone of 0 means there is none and its line is left out.
  if (p.hsystem != 22) {
    want.push_back("        Datum:                  " + table_word(grid.HDATUM_TABLE, p.hdatum));
    if (p.hzone != 0) want.push_back("        Zone:                   " + fmt_I(p.hzone, 4));
  }
  want.push_back("        Units:                  " + table_word(grid.HUNITS_TABLE, p.hunits));
  // The expected words come from the same code tables that name the systems, so this literal
  // checks independently that the projection is the geographic one.
  EXPECT_EQ(want[14], "        Coordinate System:      GEOGRAPHIC");
  EXPECT_EQ(joined(section()), joined(want));
}

// ---- Paragraphs of records built by hand --------------------------------------------------------

class BoundSummary : public ::testing::Test {
 protected:
  // The grid and the boundary records are globals. They are reset before each test, as a whole run
  // earlier in the same program may have filled them, and again afterwards so that hand-made
  // records don't reach later tests.
  void SetUp() override {
    GRID_DEFAULT();
    BOUND_DEFAULT();
  }
  void TearDown() override {
    BOUND_DEFAULT();
    GRID_DEFAULT();
  }
  // Cells 1 to n, each with face 3. No grid stands behind them: the summary needs the number of
  // pairs, so 150 cells cost no more than two.
  static support::Pairs pairs(int n) {
    support::Pairs p;
    for (int i = 1; i <= n; ++i) p.push_back({i, 3});
    return p;
  }
  // The section without its heading.
  static std::string paragraphs() {
    // at() throws on an empty result, which fails the test cleanly before erase could be called on
    // a list without a first line.
    Lines l = bound_summary_lines();
    EXPECT_EQ(l.at(0), "  Boundaries");
    l.erase(l.begin());
    return joined(l);
  }
};

TEST_F(BoundSummary, FluxPerCellOfManyCellsAndAFluxSeries) {
  // Each record is filled completely before the next one of its kind is added. Keep that order: a
  // list that grows may move its elements, and the earlier reference would then dangle.
  FLUX_BC& a = support::add_record<FLUX_BC>(pairs(150));
  a.idfile = "bay.bid";
  a.qsource = 1;
  a.qunits = 0;
  // The value as the set-up leaves it: 2.5 per cell times 150 pairs is 375 for the boundary. With
  // unit 0 the summary divides by the pairs again and shows 0.250E+01.
  a.qconst = 2.5f * 150.0f;
  a.inflowdir = 120.0f;  // 90 - 0 - 120 = -30, shown as 330
  FLUX_BC& b = support::add_record<FLUX_BC>(pairs(3));
  b.idfile = "bay.bid";
  b.idpath = "river";
  // Source 2 is a series: file, path and point count take the place of the value line. The data
  // path is left empty here and its line is printed all the same, unlike that of a water-level
  // boundary.
  b.qsource = 2;
  b.qunits = 1;
  b.datafile = "q.xys";
  b.nser = 12;
  b.inflowdir = 0.0f;
  // Without cells a per-cell constant was scaled to zero; it shows as such, not as 0/0.
  FLUX_BC& c = support::add_record<FLUX_BC>({});
  c.qsource = 1;
  c.inflowdir = 90.0f;
  EXPECT_EQ(paragraphs(), joined({"    Flux Boundary:               1", "      Cellstring File:          bay.bid",
                                  "      Cellstring Path:          ", "      Boundary Cells:              150",
                                  "      Flux Value:                0.250E+01", "      Flux Input Units:          m^3/s/cell",
                                  "      Inflow Direction:          330.000 deg",
                                  "      Conveyance Coefficient:      0.667", "    Flux Boundary:               2",
                                  "      Cellstring File:          bay.bid", "      Cellstring Path:          river",
                                  "      Boundary Cells:                3", "      Flux Data File:           q.xys",
                                  "      Flux Data Path:           ", "      Flux Data Points:             12",
                                  "      Flux Input Units:          m^3/s/boundary",
                                  "      Inflow Direction:           90.000 deg",
                                  "      Conveyance Coefficient:      0.667", "    Flux Boundary:               3",
                                  "      Cellstring File:          ", "      Cellstring Path:          ",
                                  "      Boundary Cells:                0", "      Flux Value:                0.000E+00",
                                  "      Flux Input Units:          m^3/s/cell",
                                  "      Inflow Direction:            0.000 deg",
                                  "      Conveyance Coefficient:      0.667"}));
}

// A gradient along the grid's x axis of a grid turned by 90 degrees (held as 270) lies along the
// card frame's y axis; a tidal boundary shows its gradients as held, and its incident direction
// in the card frame.
TEST_F(BoundSummary, GradientsAndIncidentDirection) {
  grid.gridangle = 270.0f;
  WSE_BC& w = support::add_record<WSE_BC>(pairs(3));
  // Turned by 270 degrees, 0.001 along x becomes 0.001 times the sine, which is -0.001 along the
  // card's y axis. The x part is a rounding residue and is shown as 0.00E+00.
  w.wsegradx = 0.001f;
  w.datafile = "wse.h5";
  // An empty path means no path line at all, which the search for "Water Level Data Path"
  // confirms.
  w.datapath = "";
  w.nser = 5;
  TIDAL_BC& t = support::add_record<TIDAL_BC>(pairs(3));
  t.tidal = false;
  // If this gradient were turned like the one above, the -0.20E-02 would move to the first column.
  // The text searched for has it in the second, as held.
  t.wsegrady = -0.002f;
  t.incangle = 45.0f * kDeg;  // 90 - 270 - 45 + 360 = 135
  const Lines l = bound_summary_lines();
  const std::string s = joined(l);
  EXPECT_NE(s.find("      Water Level Gradients:     0.00E+00 -0.10E-02\n"), std::string::npos) << s;
  EXPECT_EQ(s.find("Water Level Data Path"), std::string::npos) << s;
  EXPECT_NE(s.find("      Water Level Data Points:      5\n      Temporal Interp Order:     2\n"), std::string::npos);
  EXPECT_NE(s.find("      Water Level Gradients:    0.00E+00 -0.20E-02\n      Incident Direction:       135.000 deg\n"),
            std::string::npos)
      << s;
  // The tidal paragraph follows the water level one only in the kinds' order.
  EXPECT_LT(s.find("Harmonic Boundary:"), s.find("Single Water Level Boundary:"));
}

TEST_F(BoundSummary, MultipleSeriesAndCrossShore) {
  MULTI_WSE_BC& a = support::add_record<MULTI_WSE_BC>(pairs(2));
  a.datafile = "m.h5";
  a.datapath = "Set/WSE";
  a.nser = 4;
  MULTI_WSEVEL_BC& b = support::add_record<MULTI_WSEVEL_BC>(pairs(2));
  // The water-level path stays unset and its line is missing from the expected text, while the
  // velocity path is given and shown. Each of the two files has its own path, but there is a
  // single point count because both series share one time axis.
  b.wsefile = "w.h5";
  b.velfile = "v.h5";
  b.velpath = "Set/Vel";
  b.nser = 7;
  // Numbers run within a kind: both multiple-series boundaries are number 1, and the two
  // cross-shore strings are 1 and 2. A cross-shore paragraph ends after its cell string, as it has
  // no series or options to show.
  support::add_record<CROSS_SHORE_BC>(pairs(1));
  support::add_record<CROSS_SHORE_BC>(pairs(1));
  EXPECT_EQ(paragraphs(),
            joined({"    Multiple Water Level Boundary:  1", "      Cellstring File:          ",
                    "      Cellstring Path:          ", "      Boundary Cells:                2",
                    "      Water Level Data File:    m.h5", "      Water Level Data Path:    Set/WSE",
                    "      Water Level Data Points:      4", "    Multiple Water Level and Velocity Boundary:  1",
                    "      Cellstring File:          ", "      Cellstring Path:          ",
                    "      Boundary Cells:                2", "      WSE Data File:            w.h5",
                    "      Velocity Data File:       v.h5", "      Velocity Data Path:       Set/Vel",
                    "      WSE and Vel Data Points:      7", "    Cross-shore Boundary:        1",
                    "      Cellstring File:          ", "      Cellstring Path:          ",
                    "      Boundary Cells:                1", "    Cross-shore Boundary:        2",
                    "      Cellstring File:          ", "      Cellstring Path:          ",
                    "      Boundary Cells:                1"}));
}

TEST_F(BoundSummary, NestedBoundariesShowTheirParent) {
  PARENT_REC_ADD();
  PARENT_REC& utm = bnd.parentrec(1);
  utm.ctl_file = "p/big.tavcards";
  utm.grid_file = "p/big.tel";
  utm.wse_file = "p/big_wse.h5";
  utm.wse_path = "Sim/WSE";
  utm.vel_file = "p/big_vel.h5";
  // The start is held as a Julian day and turned back into a date for the summary.
  DATETIME2JDAY(2013, 2, 14, 6, 0, 0, utm.start_jday);
  utm.proj.hsystem = 1;
  utm.proj.hdatum = 1;
  utm.proj.hzone = 17;
  utm.proj.hunits = 2;
  PARENT_REC_ADD();
  PARENT_REC& local = bnd.parentrec(2);
  local.ctl_file = "fort.15";
  local.grid_file = "fort.14";
  local.wse_file = "fort.63";
  local.vel_file = "fort.64";
  // The last second of a year: a Julian day that lost a little in rounding, or was rounded up on
  // the way back, would show another second or even the next year.
  DATETIME2JDAY(2012, 12, 31, 23, 59, 59, local.start_jday);
  // Datum and zone are set on purpose beside the local system. The expected paragraph has neither,
  // so the system decides what is shown and not whether the fields are filled.
  local.proj.hsystem = 22;
  local.proj.hdatum = 1;
  local.proj.hzone = 5;
  local.proj.hunits = 1;
  bnd.nparent = 2;
  NEST_WSE_BC& a = support::add_record<NEST_WSE_BC>(pairs(2));
  // The parent is given by its position in the list of parents, counted from 1, and the paragraph
  // takes its files, start and projection from there.
  a.parent = 1;
  a.wseout = true;
  NEST_WSEVEL_BC& b = support::add_record<NEST_WSEVEL_BC>(pairs(2));
  b.parent = 2;
  b.velout = true;
    const Lines common = {"      Cellstring File:          ", "      Cellstring Path:          ",
                        "      Boundary Cells:                2"};
  Lines want = {"    Nested Water Level Boundary:  1"};
  want.insert(want.end(), common.begin(), common.end());
  for (const std::string& l :
       {std::string("      Parent Simulation:        1"), std::string("        Control File:           p/big.tavcards"),
        std::string("        Grid File:              p/big.tel"), std::string("        WSE Input File:         p/big_wse.h5"),
        std::string("        WSE Input Path:         Sim/WSE"), std::string("        WSE Output:               ON"),
        std::string("        Start Date and Time:    2013-02-14 06:00:00 UTC"), std::string("        Horizontal Projection"),
        std::string("          Coordinate System:    UTM"), std::string("          Datum:                NAD83"),
        std::string("          Zone:                   17"), std::string("          Units:                METERS"),
        std::string("    Nested Water Level and Velocity Boundary:  1")})
    want.push_back(l);
  want.insert(want.end(), common.begin(), common.end());
  for (const char* l :
       {"      Parent Simulation:        2", "        Control File:           fort.15", "        Grid File:              fort.14",
        "        WSE Iput File:          fort.63", "        Vel Input File:         fort.64", "        WSE Output:               OFF",
        "        Velocity Output:          ON", "        Start Date and Time:    2012-12-31 23:59:59 UTC",
        "        Horizontal Projection", "          Coordinate System:    LOCAL", "          Units:                FEET"})
    want.push_back(l);
  EXPECT_EQ(paragraphs(), joined(want));
}

// Fills a tidal-database table of n cells and one constituent: amplitudes and phases (degrees).
void fill_table(Array2<float>& amp, Array2<float>& phase, const std::vector<float>& a, const std::vector<float>& p) {
  // The first index is the cell and the second the constituent. The number of cells follows from
  // the amplitudes, so the phases must have at least as many entries.
  const int n = static_cast<int>(a.size());
  amp.resize(n, 1);
  phase.resize(n, 1);
  for (int j = 1; j <= n; ++j) {
    amp(j, 1) = a[static_cast<size_t>(j - 1)];
    phase(j, 1) = p[static_cast<size_t>(j - 1)] * kDeg;
  }
}

// A template because the water-level record and the one with velocities have the same field names
// without being one type here. Speed and equilibrium argument are converted to radians; the nodal
// factor is a plain ratio. The amplitude and phase tables are left to fill_table.
template <class Rec>
void one_constituent(Rec& b) {
  b.ntdbcon = 1;
  b.tdbname.resize(1);
  b.tdbname(1) = "M2";
  b.tdbspeed.resize(1);
  b.tdbspeed(1) = 28.9841042f * kDeg;
  b.tdbnodal.resize(1);
  b.tdbnodal(1) = 1.022f;
  b.tdbeqarg.resize(1);
  b.tdbeqarg(1) = 270.45f * kDeg;
}

// The three heading lines as one text, each with its newline, so that it can be put straight into
// an expected paragraph. The velocity heading differs in its unit alone, [m/s] for [m].
constexpr const char* kTableHead =
    "                             Amplitude            Phase         Nodal     Eq.\n"
    "                  Speed         [m]               [deg]         Factor   Arg.\n"
    "      ID  Name   [deg/hr]  Min   Max   Avg    Min   Max   Avg    [-]    [deg]\n";
constexpr const char* kVelTableHead =
    "                             Amplitude            Phase         Nodal     Eq.\n"
    "                  Speed        [m/s]              [deg]         Factor   Arg.\n"
    "      ID  Name   [deg/hr]  Min   Max   Avg    Min   Max   Avg    [-]    [deg]\n";

// The average phase is that of the mean phasor: 350 and 10 degrees average to 0, and 80 and 100
// to 90 with the amplitude shortened by cos 10 degrees. A boundary without cells shows zeros.
TEST_F(BoundSummary, TidalDatabaseTables) {
  TIDAL_DB_WSE_BC& a = support::add_record<TIDAL_DB_WSE_BC>(pairs(2));
  one_constituent(a);
  // Minimum and maximum are taken separately from the plain numbers, so the row shows phases from
  // 10.0 to 350.0, although the two directions are just 20 degrees apart. The average goes through
  // the phasors.
  fill_table(a.tdbamp, a.tdbphase, {0.4f, 0.6f}, {350.0f, 10.0f});
  a.windwave = false;
  a.wseout = true;
  a.dbproj.hsystem = 0;  // geographic
  a.dbproj.hdatum = 1;
  a.dbproj.hzone = 0;
  a.dbproj.hunits = 4;
  // Two cells less than its neighbour and no tables filled: there is nothing to take a minimum of
  // or to divide by, and the row has to show zeros while still giving speed, nodal factor and
  // equilibrium argument.
  TIDAL_DB_WSE_BC& empty = support::add_record<TIDAL_DB_WSE_BC>({});
  one_constituent(empty);
  empty.dbproj.hsystem = 22;
  empty.dbproj.hunits = 2;
  TIDAL_DB_WSEVEL_BC& v = support::add_record<TIDAL_DB_WSEVEL_BC>(pairs(2));
  one_constituent(v);
  fill_table(v.tdbamp, v.tdbphase, {1.0f, 1.0f}, {80.0f, 100.0f});
  // Each of the three tables is averaged on its own. Here 0.2 at 170 and 190 degrees gives 0.2 cos
  // 10 = 0.197 at 180; the v pair has equal phases, so its average is the plain mean, 0.200.
  fill_table(v.tdbuamp, v.tdbuphase, {0.2f, 0.2f}, {170.0f, 190.0f});
  fill_table(v.tdbvamp, v.tdbvphase, {0.1f, 0.3f}, {0.0f, 0.0f});
  v.windwave = true;
  v.velout = true;
  v.dbproj.hsystem = 22;
  v.dbproj.hunits = 2;
  const std::string common2 =
      "      Cellstring File:          \n      Cellstring Path:          \n      Boundary Cells:                2\n";
  // Mean phasor of 0.4 at 350 and 0.6 at 10: X = 0.5 cos 10, Y = 0.1 sin 10: 0.493 at 2.02 degrees.
  const std::string want =
      "    Tidal Database Water Level Boundary:  1\n" + common2 + "      Number of Constituents:    1\n" +
      "      Summary of Water Level Constitients:\n" + kTableHead +
      "       1  M2     28.98410  0.400 0.600 0.493   10.0 350.0   2.0  1.022  270.45\n" +
      "      WSE Wind/Wave Correction: OFF\n" + "        WSE Output:             ON\n" +
      "      Tidal Database Horizontal Projection\n" + "        Coordinate System:      GEOGRAPHIC\n" +
      "        Datum:                  NAD83\n" + "        Units:                  DEGREES\n" +
      "    Tidal Database Water Level Boundary:  2\n" +
      "      Cellstring File:          \n      Cellstring Path:          \n      Boundary Cells:                0\n" +
      "      Number of Constituents:    1\n" + "      Summary of Water Level Constitients:\n" + kTableHead +
      "       1  M2     28.98410  0.000 0.000 0.000    0.0   0.0   0.0  1.022  270.45\n" +
      "      WSE Wind/Wave Correction: OFF\n" + "        WSE Output:             OFF\n" +
      "      Tidal Database Horizontal Projection\n" + "        Coordinate System:      LOCAL\n" +
      "        Units:                  METERS\n" + "    Tidal Database Water Level and Velocity Boundary:  1\n" + common2 +
      "      Number of Constituents:    1\n" + "      Summary of Water Level Constitients:\n" + kTableHead +
      "       1  M2     28.98410  1.000 1.000 0.985   80.0 100.0  90.0  1.022  270.45\n" +
      "      Summary of U-Velocity Constitients:\n" + kVelTableHead +
      "       1  M2     28.98410  0.200 0.200 0.197  170.0 190.0 180.0  1.022  270.45\n" +
      "      Summary of V-Velocity Constitients:\n" + kVelTableHead +
      "       1  M2     28.98410  0.100 0.300 0.200    0.0   0.0   0.0  1.022  270.45\n" +
      "      WSE Wind/Wave Correction: ON\n" + "        WSE Output:               OFF\n" +
      "        Velocity Output:          ON\n" + "      Tidal Database Horizontal Projection\n" +
      "        Coordinate System:      LOCAL\n" + "        Units:                  METERS\n";
  EXPECT_EQ(paragraphs(), want);
}

// Equal amplitudes at 350 and 10 degrees: the mean phasor points at 0 (its rounding residue
// would otherwise read 360.0), not at the 180 of the plain mean of the phases.
TEST_F(BoundSummary, MeanPhaseAcrossNorthIsZero) {
  TIDAL_DB_WSE_BC& a = support::add_record<TIDAL_DB_WSE_BC>(pairs(2));
  one_constituent(a);
  fill_table(a.tdbamp, a.tdbphase, {0.5f, 0.5f}, {350.0f, 10.0f});
  const Lines l = bound_summary_lines();
  ASSERT_GE(l.size(), 11u);
  // The average amplitude is 0.5 cos 10 = 0.492, shorter than either cell's 0.500 because the two
  // phasors don't point the same way.
  EXPECT_EQ(l[10], "       1  M2     28.98410  0.500 0.500 0.492   10.0 350.0   0.0  1.022  270.45");
}

}  // namespace
}  // namespace tav
