// The boundary cards: velocity damping, the single-line cell-string cards, the legacy
// constituent blocks with their pairing, and the set-up steps that settle what the cards leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "card_fixture.h"
#include "services/calendar.h"
#include "support/console.h"
#include "support/stops.h"
#include "tide/tidal_const.h"

namespace tav {
namespace {

using support::lines_of_stop;
using Lines = std::vector<std::string>;

constexpr float kDeg = 0.017453292f;

class BoundCards : public BoundaryCardsTest {
 protected:
  void start_year(int year) {
    flow_time.startdate = {year, 1, 1, 0, 0, 0};
    DATETIME2JDAY(year, 1, 1, 0, 0, 0, flow_time.startjday);
  }
};

// The nodal factor and equilibrium argument (rad) of a table constituent in a year.
std::pair<float, float> nodal_of(const std::string& name, int year) {
  Array1<std::string> n;
  Array1<float> s, f, v;
  Array1<int> sp;
  TIDAL_CONST_INIT(year, n, s, sp, f, v);
  for (int k = 1; k <= n.size(); ++k)
    if (n(k) == name) return {f(k), v(k) * kDeg};
  ADD_FAILURE() << name;
  return {0.0f, 0.0f};
}

// Damping means something from 0 to 100 only: anything else stops, naming the card and value.
TEST_F(BoundCards, VelocityDampingLiesBetweenZeroAndHundred) {
  const struct {
    const char* card;
    float expected;
  } cases[] = {{"VELOCITY_DAMPING 0", 0.0f}, {"BOUNDARY_VELOCITY_DAMPING 100", 100.0f}, {"VELOCITY_DAMPING 37.5", 37.5f}};
  for (const auto& c : cases) {
    BOUND_DEFAULT();
    EXPECT_EQ(cards(std::string(c.card) + "\n"), Lines{});
    EXPECT_EQ(bnd.veldamping, c.expected) << c.card;
  }
  EXPECT_EQ(lines_of_stop([&] { cards("VELOCITY_DAMPING high\n"); })[0],
            "ERROR: Could not read the value of card VELOCITY_DAMPING");
  EXPECT_EQ(lines_of_stop([&] { cards("VELOCITY_DAMPING nan\n"); })[0],
            "ERROR: Invalid value for card VELOCITY_DAMPING: nan");
  const struct {
    const char* card;
    const char* first;
  } stops[] = {{"VELOCITY_DAMPING -5\n", "ERROR: Invalid value for card VELOCITY_DAMPING: -5"},
               {"BOUNDARY_VELOCITY_DAMPING 1e30\n", "ERROR: Invalid value for card BOUNDARY_VELOCITY_DAMPING: 1e+30"}};
  for (const auto& c : stops) {
    const Lines lines = lines_of_stop([&] { cards(c.card); });
    EXPECT_EQ(lines.at(0), c.first);
    EXPECT_EQ(lines.at(1), "  The value must lie between 0 and 100.");
  }
}

TEST_F(BoundCards, CellStringCardsMakeOneRecordWithTheirForcingBesideTheCells) {
  EXPECT_EQ(cards("QDRIVER_CELLSTRING ids.h5 Boundaries/Inflow#3\n"
                  "HDRIVER_CELLSTRING ids.bid 2\n"
                  "MULTI_HDRIVER_CELLSTRING ids.h5 Boundaries/Sea(4)\n"
                  "MULTI_HVDRIVER_CELLSTRING ids.h5 Boundaries/Sea\n"
                  "MULTI_VDRIVER_CELLSTRING ids.bid 5\n"
                  "CROSS-SHORE_CELLSTRING ids.bid 6\n"
                  "CROSS_SHORE_CELLSTRING ids.bid 7\n"),
            Lines{});
  const std::string h5 = dir.path("ids.h5"), bid = dir.path("ids.bid");
  ASSERT_EQ(bnd.nflux, 1);
  const FLUX_BC& q = bnd.fluxbc(1);
  EXPECT_EQ(q.bndid, 3);
  EXPECT_EQ(q.idtype, 1);
  EXPECT_EQ(q.qsource, 2);
  EXPECT_EQ(q.idfile, h5);
  EXPECT_EQ(q.idpath, "Boundaries/Inflow#3");
  EXPECT_EQ(q.datafile, q.idfile);
  EXPECT_EQ(q.datapath, q.idpath);
  EXPECT_EQ(q.conveyance, 0.667f);  // every other field keeps its default

  ASSERT_EQ(bnd.nwse, 1);
  EXPECT_EQ(bnd.wsebc(1).bndid, 2);
  EXPECT_EQ(bnd.wsebc(1).datafile, bid);
  EXPECT_EQ(bnd.wsebc(1).datapath, "2");
  ASSERT_EQ(bnd.nmultiwse, 1);
  EXPECT_EQ(bnd.multiwsebc(1).bndid, 4);
  EXPECT_EQ(bnd.multiwsebc(1).datapath, "Boundaries/Sea(4)");
  ASSERT_EQ(bnd.nmultiwsevel, 2);
  const MULTI_WSEVEL_BC& mv = bnd.multiwsevelbc(1);
  EXPECT_EQ(mv.bndid, 1);  // an OLVA specification without a number is string 1
  EXPECT_EQ(mv.wsefile, h5);
  EXPECT_EQ(mv.velfile, h5);
  EXPECT_EQ(mv.wsepath, "Boundaries/Sea");
  EXPECT_EQ(mv.velpath, "Boundaries/Sea");
  EXPECT_EQ(bnd.multiwsevelbc(2).bndid, 5);
  ASSERT_EQ(bnd.ncrossshore, 2);
  EXPECT_EQ(bnd.crossshorebc(1).bndid, 6);
  EXPECT_EQ(bnd.crossshorebc(2).bndid, 7);
  EXPECT_EQ(bnd.crossshorebc(2).idtype, 1);
}

TEST_F(BoundCards, BadBoundaryIdFilesStopWithTheirMessages) {
  dir.write("ids.txt");
  Lines l = lines_of_stop([&] { cards("QDRIVER_CELLSTRING nowhere.h5 B#1\n"); });
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l[0], "ERROR: Could not find Boundary ID file");
  EXPECT_EQ(l[1], dir.path("nowhere.h5"));
  l = lines_of_stop([&] { cards("HDRIVER_CELLSTRING ids.txt 1\n"); });
  EXPECT_EQ(l, (Lines{"ERROR: Unsupported Boundary ID File type", "  File must be *.h5, *.2dm, or *.bid",
                      "  Press any key to continue"}));
  EXPECT_EQ(bnd.nflux + bnd.nwse, 0);
}

// Sequences of the legacy tidal cards and what they leave: each record's string, constituent
// count and tidal switch, and the two pending flags.
TEST_F(BoundCards, PairingOfCellStringsAndConstituentBlocks) {
  const std::string block = "TIDAL_CONSTITUENTS_BEGIN\nTIDAL_CONSTITUENT_M2 0.5 90\nTIDAL_CONSTITUENT_S2 0.2 100\n"
                            "TIDAL_CONSTITUENTS_END\n";
  const std::string harmonic = "HARMONIC_BEGIN\nh1 0.5 90 0.161\nHARMONICS_END\n";
  struct Rec {
    int bndid;  // 0: no cell string yet
    int ncon;
    bool tidal;
  };
  const struct {
    const char* name;
    std::string text;
    std::vector<Rec> records;
    bool strpending, conpending;
  } cases[] = {
      {"cells then block", "TIDAL_CELLSTRING ids.bid 4\n" + block, {{4, 2, true}}, false, false},
      {"block then cells", block + "TIDAL_CELLSTRING ids.bid 4\n", {{4, 2, true}}, false, false},
      {"two cell strings then one block", "TIDAL_CELLSTRING ids.bid 1\nTIDAL_CELLSTRING ids.bid 2\n" + block,
       {{1, 0, true}, {2, 2, true}}, false, false},
      {"block without cells", block, {{0, 2, true}}, false, true},
      {"cells without block", "HARMONIC_CELLSTRING ids.bid 3\n", {{3, 0, false}}, true, false},
      {"harmonic cells then tidal corrections", "HARMONIC_CELLSTRING ids.bid 3\nTIDAL_CORRECTIONS ON\n",
       {{3, 0, true}}, true, false},
      {"harmonic block then tidal cells", harmonic + "HARMONIC_CELLSTRING ids.bid 8\n", {{8, 1, false}}, false,
       false},
      // The waiting record is filled even when a block-form boundary was appended after it.
      {"block-form boundary between the pair",
       "TIDAL_CELLSTRING ids.bid 1\nBOUNDARY_BEGIN\nCELLSTRING ids.bid 2\nHARMONIC_BEGIN\nHARMONIC 30 1 0\n"
       "HARMONIC 15 1 0\nHARMONIC 60 1 0\nHARMONIC_END\nBOUNDARY_END\n" + block,
       {{1, 2, true}, {2, 3, false}}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BOUND_DEFAULT();
    cards(c.text);
    ASSERT_EQ(bnd.ntidal, static_cast<int>(c.records.size()));
    for (int k = 1; k <= bnd.ntidal; ++k) {
      const TIDAL_BC& r = bnd.tidalbc(k);
      const Rec& e = c.records[static_cast<size_t>(k - 1)];
      EXPECT_EQ(e.bndid == 0 ? r.idfile.empty() : r.bndid == e.bndid, true) << "record " << k;
      EXPECT_EQ(r.ncon, e.ncon) << "record " << k;
      EXPECT_EQ(r.tidal, e.tidal) << "record " << k;
    }
    EXPECT_EQ(bnd.tidstrpending, c.strpending);
    EXPECT_EQ(bnd.tidconpending, c.conpending);
  }
}

TEST_F(BoundCards, SetUpStopsForCellsWithoutConstituents) {
  cards("TIDAL_CELLSTRING ids.bid 1\n");
  bool waited = false;
  EXPECT_EQ(lines_of_stop([] { check_tidal_pairing(); }, &waited),
            (Lines{"ERROR: Missing tidal constituents for cell string", "Tread= T  Tide_read=F"}));
  EXPECT_TRUE(waited);
}

// A cell string paired with a block that names no constituent (an empty block, or the first of
// two cell strings before one block) would hold its offset alone: the set-up stops naming it.
TEST_F(BoundCards, SetUpStopsForCellsPairedWithNoConstituent) {
  const std::string m2 = "TIDAL_CONSTITUENTS_BEGIN\nTIDAL_CONSTITUENT_M2 0.5 90\nTIDAL_CONSTITUENTS_END\n";
  for (const std::string& text : {std::string("TIDAL_CELLSTRING ids.bid 1\nTIDAL_CONSTITUENTS_BEGIN\nTIDAL_CONSTITUENTS_END\n"),
                                  "TIDAL_CELLSTRING ids.bid 1\nTIDAL_CELLSTRING ids.bid 2\n" + m2}) {
    SCOPED_TRACE(text);
    BOUND_DEFAULT();
    cards(text);
    const Lines lines = lines_of_stop([] { check_tidal_pairing(); });
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ERROR: Missing tidal constituents for cell string");
    EXPECT_EQ(lines[1].rfind("  Boundary ID file: ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("ids.bid  ID: 1"), std::string::npos) << lines[1];
  }
}

// Orphan constituents are dropped with a warning, and only they: a block-form tidal boundary
// and a paired legacy one stay (the whole tidal list used to go).
TEST_F(BoundCards, SetUpDropsOnlyTheOrphanConstituents) {
  cards("TIDAL_CELLSTRING ids.bid 1\n"
        "TIDAL_CONSTITUENTS_BEGIN\nTIDAL_CONSTITUENT_M2 0.5 90\nTIDAL_CONSTITUENTS_END\n"
        "BOUNDARY_BEGIN\nCELLSTRING ids.bid 2\nTIDAL_BEGIN\nCONSTITUENT K1 0.1 10\nTIDAL_END\nBOUNDARY_END\n"
        "HARMONIC_BEGIN\norphan 0.3 20 0.1\nHARMONICS_END\n");
  ASSERT_EQ(bnd.ntidal, 3);
  console.clear();
  check_tidal_pairing();
  EXPECT_EQ(console.lines(),
            (Lines{"WARNING: Missing cell string for tidal constituents", "         Tidal constituents will be ignored."}));
  ASSERT_EQ(bnd.ntidal, 2);
  EXPECT_EQ(bnd.tidalbc(1).bndid, 1);
  EXPECT_EQ(bnd.tidalbc(1).tname(1), "M2");
  EXPECT_EQ(bnd.tidalbc(2).bndid, 2);
  EXPECT_EQ(bnd.tidalbc(2).tname(1), "K1");
  EXPECT_FALSE(bnd.tidconpending);

  // Nothing pending, nothing said.
  console.clear();
  check_tidal_pairing();
  EXPECT_EQ(bnd.ntidal, 2);
  EXPECT_EQ(console.lines(), Lines{});

  // Of two blocks before one cell string, the first never gets cells: it goes too.
  BOUND_DEFAULT();
  const std::string block = "HARMONIC_BEGIN\nh 0.3 20 0.1\nHARMONICS_END\n";
  cards(block + block + "HARMONIC_CELLSTRING ids.bid 5\n");
  ASSERT_EQ(bnd.ntidal, 2);
  EXPECT_FALSE(bnd.tidconpending);
  console.clear();
  check_tidal_pairing();
  EXPECT_TRUE(console.has_line("WARNING: Missing cell string for tidal constituents"));
  ASSERT_EQ(bnd.ntidal, 1);
  EXPECT_EQ(bnd.tidalbc(1).bndid, 5);
}

// A legacy tidal block that meets the end of the file fills nothing; a cell string waiting for it
// then stops the set-up, and without one the lost constituents are reported.
TEST_F(BoundCards, LegacyTidalBlockCutByTheEndOfTheFile) {
  cards("TIDAL_CELLSTRING ids.bid 1\nTIDAL_CONSTITUENTS_BEGIN\nTIDAL_CONSTITUENT_M2 0.5 90\n");
  EXPECT_EQ(bnd.tidalbc(1).ncon, 0);
  EXPECT_EQ(lines_of_stop([] { check_tidal_pairing(); })[0], "ERROR: Missing tidal constituents for cell string");

  BOUND_DEFAULT();
  cards("TIDAL_CONSTITUENTS_BEGIN\nTIDAL_CONSTITUENT_M2 0.5 90\n");
  EXPECT_EQ(bnd.ntidal, 0);
  console.clear();
  check_tidal_pairing();
  EXPECT_EQ(console.lines()[0], "WARNING: Missing cell string for tidal constituents");
}

TEST_F(BoundCards, LegacyTidalBlockTakesTheTableOfTheStartYear) {
  start_year(2012);
  EXPECT_EQ(cards("TIDAL_CELLSTRING ids.bid 1\n"
                  "TIDAL_CONSTITUENTS_BEGIN\n"
                  "TIDAL_CONSTITUENT_M2 0.5 90\n"
                  "! a comment line\n"
                  "TIDAL_CONSTITUENT_XX 9 9\n"
                  "TIDAL_CONSTITUENT_K1, 0.25, 180\n"
                  "TIDAL_CONSTITUENT_M2 0.6 45\n"
                  "TIDAL_CONSTITUENTS_END\n"),
            Lines{});
  EXPECT_TRUE(console.has_line("WARNING: Tidal constituent not recognized: TIDAL_CONSTITUENT_XX"));
  EXPECT_TRUE(console.has_line("Tidal Constituents read"));
  const TIDAL_BC& r = bnd.tidalbc(1);
  ASSERT_EQ(r.ncon, 3);  // M2 twice, K1; the unknown name is skipped
  EXPECT_EQ(r.tname(1), "M2");
  EXPECT_EQ(r.tname(2), "K1");
  EXPECT_EQ(r.tname(3), "M2");
  // Both M2 entries carry the later line's values.
  EXPECT_EQ(r.tamp(1), 0.6f);
  EXPECT_EQ(r.tamp(3), 0.6f);
  EXPECT_EQ(r.tphase(1), 45.0f * kDeg);
  EXPECT_EQ(r.tamp(2), 0.25f);
  EXPECT_EQ(r.tphase(2), 180.0f * kDeg);
  EXPECT_EQ(r.tspeed(1), 28.9841042f * kDeg);
  EXPECT_EQ(r.tspeed(2), 15.041069f * kDeg);
  const auto [f, v] = nodal_of("K1", 2012);
  EXPECT_EQ(r.tnodal(2), f);
  EXPECT_EQ(r.teqarg(2), v);
  EXPECT_NE(f, 1.0f);
  EXPECT_TRUE(r.tidal);
}

// Constituents read before STARTING_DATE_TIME take the nodal corrections of the start year once
// every card is read, in both forms of the tidal input.
TEST_F(BoundCards, NodalCorrectionsFollowTheStartDateWhereverItStands) {
  cards("TIDAL_CELLSTRING ids.bid 1\nTIDAL_CONSTITUENTS_BEGIN\nTIDAL_CONSTITUENT_N2 0.1 0\n"
        "TIDAL_CONSTITUENTS_END\n"
        "BOUNDARY_BEGIN\nCELLSTRING ids.bid 2\nTIDAL_BEGIN\nCONSTITUENT N2 0.1 0\nTIDAL_END\nBOUNDARY_END\n");
  EXPECT_EQ(bnd.tidalbc(1).tnodal(1), 1.0f);  // no start year yet
  start_year(1995);
  settle_start_date_values();
  const auto [f, v] = nodal_of("N2", 1995);
  for (int k = 1; k <= 2; ++k) {
    EXPECT_EQ(bnd.tidalbc(k).tnodal(1), f);
    EXPECT_EQ(bnd.tidalbc(k).teqarg(1), v);
  }
}

TEST_F(BoundCards, LegacyHarmonicBlock) {
  EXPECT_EQ(cards("HARMONIC_CELLSTRING ids.bid 2\nHARMONIC_BEGIN\n# comment\nx 0.5 90 0.161\nHARMONICS_END\n"),
            Lines{"HARMONICS_END"});  // no handler takes the end line
  EXPECT_TRUE(console.has_line("Harmonic components read"));
  const TIDAL_BC& r = bnd.tidalbc(1);
  ASSERT_EQ(r.ncon, 1);
  EXPECT_FALSE(r.tidal);
  EXPECT_FLOAT_EQ(r.tamp(1), 0.5f);
  EXPECT_FLOAT_EQ(r.tphase(1), 1.5707964f);
  // The speed is pi times the value: 0.161 pi rad/h is M2's rate.
  EXPECT_FLOAT_EQ(r.tspeed(1), 0.161f * 3.1415927f);
  EXPECT_NEAR(r.tspeed(1), 28.9841042f * kDeg, 2e-4f);
}

TEST_F(BoundCards, LegacyHarmonicBlockKeepsThirtySevenLines) {
  std::string text = "HARMONIC_BEGIN\n";
  for (int i = 1; i <= 40; ++i) text += "h" + std::to_string(i) + " 0.1 " + std::to_string(i) + " 0.1\n";
  text += "HARMONIC_COMPONENTS_END\n";
  EXPECT_EQ(cards(text), (Lines{"h38", "h39", "h40", "HARMONIC_COMPONENTS_END"}));
  ASSERT_EQ(bnd.tidalbc(1).ncon, 37);
  EXPECT_FLOAT_EQ(bnd.tidalbc(1).tphase(37), 37.0f * kDeg);
}

// A line that is no constituent ends the block; the card loop then reports it.
TEST_F(BoundCards, LegacyHarmonicBlockEndsAtALineItCannotRead) {
  EXPECT_EQ(cards("HARMONIC_BEGIN\nh1 0.1 10 0.1\nVELOCITY_DAMPING 20\nHARMONICS_END\n"), Lines{"HARMONICS_END"});
  EXPECT_EQ(bnd.tidalbc(1).ncon, 1);
  EXPECT_EQ(bnd.veldamping, 20.0f);
}

TEST_F(BoundCards, TidalCorrectionsWithoutATidalBoundaryIsIgnored) {
  EXPECT_EQ(cards("TIDAL_CORRECTIONS OFF\n"), Lines{});
  EXPECT_EQ(console.lines(),
            (Lines{"WARNING: TIDAL_CORRECTIONS without a tidal boundary", "         The card is ignored."}));
  EXPECT_EQ(bnd.ntidal, 0);
}

TEST_F(BoundCards, OtherKeywordsAreNotTaken) {
  EXPECT_EQ(cards("HARMONIC_END\nBOUNDARY_END\nTIDAL_CELLSTRINGS ids.bid 1\n"),
            (Lines{"HARMONIC_END", "BOUNDARY_END", "TIDAL_CELLSTRINGS"}));
  EXPECT_EQ(bnd.ntidal, 0);
}

}  // namespace
}  // namespace tav
