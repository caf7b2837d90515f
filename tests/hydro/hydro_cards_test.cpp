// The hydrodynamic cards (one control file per row of the table), their guards, and the
// "Hydrodynamics" summary of a whole set-up.
#include <gtest/gtest.h>
#include <omp.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "hydro/hydro.h"
#include "support/cards.h"
#include "support/console.h"
#include "support/scratch.h"
#include "support/stops.h"
#include "services/clocks.h"
#include "services/run_records.h"
#include "support/run_fixture.h"
#include "solvers/solvers.h"
#include "steering/coupling_data.h"

namespace tav {
namespace {

using support::ConsoleCapture;

// The keywords of the text that HYDRO_CARDS did not take.
std::vector<std::string> hydro_cards(const std::string& text) { return support::feed_cards(text, HYDRO_CARDS); }

// The card readers write into process-wide globals, so SetUp clears each one this file touches and
// then lets HYDRO_DEFAULT and SOLVER_DEFAULT fill in the starting values. Tests that need a fresh
// state in the middle of their body call SetUp again.
class HydroCards : public ::testing::Test {
 protected:
  void SetUp() override {
    flow_time = FLOW_TIME{};
    run_control = RUN_CONTROL{};
    run_files = RUN_FILES{};
    roller = ROLLER_DATA{};
    // The defaults matter to the tests below: they expect iadvect 3, iturb 5 and isolver 4
    // wherever a card leaves the setting alone.
    HYDRO_DEFAULT();
    SOLVER_DEFAULT();
  }
  // The OpenMP thread count outlives a test, and the thread test raises it to 8, so it goes back
  // to 1 here.
  void TearDown() override { omp_set_num_threads(1); }
};

TEST_F(HydroCards, TableOfCards) {
  struct Row {
    // One row may hold several cards, taken in order. Where a card repeats, the first moves the
    // setting and the second must replace it or, with an unknown word such as "plane", leave it as
    // it was.
    const char* cards;
    std::function<void()> check;
  };
  // References, not copies: SetUp runs again for every row, and the checks must see the globals as
  // the row's cards left them.
  const HYDRO_PARAMS& hp = hydro;
  const FLOW_TIME& t = flow_time;
  // Worked values for the first rows: a ramp of 2 without a unit is in days, 2 * 24 = 48 h. Level
  // limits lose their sign and are stored times 9.81, so -15 gives 147.15, and 30 ft is 9.144 m
  // before the same product. Weighting factors outside 0 to 1 end at the nearer bound.
  const std::vector<Row> rows = {
      {"DURATION_RAMP 2\n", [&] { EXPECT_EQ(t.durramp, 48.0f); }},
      {"DURATION_RAMP 2 hrs\n", [&] { EXPECT_EQ(t.durramp, 2.0f); }},
      {"WATER_LEVEL_MAX -15\n", [&] { EXPECT_FLOAT_EQ(hp.pmax, 147.15f); }},
      {"WSE_MAX 30 ft\n", [&] { EXPECT_FLOAT_EQ(hp.pmax, 9.81f * 9.144f); }},
      {"VELOCITY_MAX -3 ft/s\n", [&] { EXPECT_FLOAT_EQ(hp.velmax, 0.9144f); }},
      {"IMPLICIT_WEIGHTING_FACTOR 2\n", [&] { EXPECT_EQ(t.wtime, 1.0f); }},
      {"IMPLICIT_WEIGHTING_FACTOR -1\n", [&] { EXPECT_EQ(t.wtime, 0.0f); }},
      {"TEMPORAL_SCHEME THREE-LEVEL\nTEMPORAL_SCHEME TWO-LEVEL\n", [&] { EXPECT_EQ(t.wtime, 0.0f); }},
      {"IMPLICIT_SCHEME THREE-LEVEL\n", [&] { EXPECT_EQ(t.wtime, 1.0f); }},
      {"CORIOLIS_APPROXIMATION Beta\n", [&] { EXPECT_EQ(hp.icoriolis, 2); }},
      {"CORIOLIS_PLANE BETA-PLANE\nCORIOLIS_APPROXIMATION plane\n", [&] { EXPECT_EQ(hp.icoriolis, 1); }},
      {"ADVECTION_SCHEME MINMOD\n", [&] { EXPECT_EQ(hp.iadvect, 3); }},
      {"ADVECTION_SCHEME HLPA\n", [&] { EXPECT_EQ(hp.iadvect, 4); }},
      {"ADVECTION_SCHEME hlpa\n", [&] { EXPECT_EQ(hp.iadvect, 3); }},
      {"VELOCITY_ITERATIONS 12\n",
       [&] {
         // The velocity card fills entries 2 and 3 of both the limits and their base values. Entry
         // 1 belongs to PRESSURE_ITER and must stay 0 here.
         EXPECT_EQ(hp.iterlim(2), 12);
         EXPECT_EQ(hp.iterlim(3), 12);
         EXPECT_EQ(hp.iterbase(2), 12);
         EXPECT_EQ(hp.iterbase(3), 12);
         EXPECT_EQ(hp.iterbase(1), 0);
       }},
      // Alone, the card starts the run at 00:00 of its day: tides count their hours from
      // 1 January, 44 days and 1056 h before.
      {"STARTING_JDATE 13045\n",
       [&] {
         // The card reads as a two-digit year and a day of the year: 13 is 2013 and day 45 is 31 +
         // 14, hence 14 February. The row for 99001 shows that 99 falls in 1999.
         EXPECT_EQ(t.startdate, (std::array<int, 6>{2013, 2, 14, 0, 0, 0}));
         // With this card iyearday is the card's own day number, counted from 1. The date-time
         // card below yields the whole days elapsed since 1 January, 44 for the same date and 0 on
         // 1 January itself.
         EXPECT_EQ(t.iyearday, 45);
         EXPECT_EQ(t.startjday, 41319.0);
         EXPECT_EQ(t.starthrs, 24.0 * 41319.0);
         EXPECT_EQ(t.hrsofyear, 1056.0);
       }},
      {"STARTING_DATE_TIME 2013-02-14 06:00:00\n",
       [&] {
         // Six hours are a quarter day, 41319 + 0.25, and the hours of the year grow from 1056 to
         // 1062.
         EXPECT_EQ(t.startjday, 41319.25);
         EXPECT_EQ(t.hrsofyear, 1062.0);
         EXPECT_EQ(t.iyearday, 44);
       }},
      {"STARTING_JDATE 99001\n", [&] { EXPECT_EQ(t.startdate, (std::array<int, 6>{1999, 1, 1, 0, 0, 0})); }},
      {"STARTING_JDATE 20366\nSTARTING_JDATE_HOUR 6\n",
       [&] {
         // 2020 is a leap year, so day 366 exists and is 31 December. The hour card adds to the
         // date already set: 365 full days and 6 h.
         EXPECT_EQ(t.startdate, (std::array<int, 6>{2020, 12, 31, 6, 0, 0}));
         EXPECT_EQ(t.starthrs, 24.0 * (DATE2JDAY(2020, 12, 31) + 0.25));
         EXPECT_EQ(t.hrsofyear, 365.0 * 24.0 + 6.0);
         EXPECT_EQ(t.iyearday, 366);
       }},
      // A 01:00 start stays 01:00: day numbers and absolute hours are double.
      {"STARTING_DATE_TIME 2023-03-01 01:00:00\n",
       [&] {
         // Near day 44986 a float steps by 1/256 day, about 5.6 minutes, so 01:00 would come out
         // almost two minutes late. The exact comparison catches any such narrowing.
         EXPECT_EQ(t.starthrs, 24.0 * DATE2JDAY(2023, 3, 1) + 1.0);
         EXPECT_EQ(t.yearhrs, 24.0 * DATE2JDAY(2023, 1, 1));
         EXPECT_EQ(t.hrsofyear, (31.0 + 28.0) * 24.0 + 1.0);
         EXPECT_EQ(t.iyearday, 59);
       }},
      {"STARTING_DATE_TIME 2023-01-01 23:59:59\n", [&] { EXPECT_EQ(t.iyearday, 0); }},
      {"TURBULENCE_MODEL MIXING-LENGTH\n", [&] { EXPECT_EQ(hp.iturb, 4); }},
      {"TURBULENCE_MODEL CONSTANT\nTURBULENCE_MODEL Subgrid\n", [&] { EXPECT_EQ(hp.iturb, 0); }},
      {"MATRIX_SOLVER GAUSS-SEIDEL-SOR\nSOR_CONSTANT 1.5\n",
       [&] {
         EXPECT_EQ(hp.isolver, 2);
         EXPECT_EQ(hp.sorconst, 1.5f);
       }},
      {"EDDY_VISCOSITY_CONSTANT 0.5\nEDDY_VISCOSITY_BOTTOM 0.1\nEDDY_VISCOSITY_HORIZ 0.3\n"
       "EDDY_VISCOSITY_WAVE 0.4\nVISCOSITY_COEF_WAVE_BREAKING 0.05\nEDDY_VISCOSITY_MAXIMUM 5\n",
       [&] {
         // All six values differ, so a card that stored into a neighbour's field would show.
         EXPECT_EQ(hp.visconst, 0.5f);
         EXPECT_EQ(hp.viscbot, 0.1f);
         EXPECT_EQ(hp.vischor, 0.3f);
         EXPECT_EQ(hp.viscwave, 0.4f);
         EXPECT_EQ(hp.viscbrk, 0.05f);
         EXPECT_EQ(hp.viscmax, 5.0f);
       }},
      {"WATER_DENSITY 1.02 g/cm^3\nWATER_TEMPERATURE 68 F\nWATER_KINMATIC_VISCOSITY 1.0e-6\n",
       [&] {
         // Units are converted before storing: 1.02 g/cm^3 is 1020 kg/m^3 and 68 F is (68 - 32) *
         // 5 / 9 = 20 C. With density and viscosity given directly, idensity and iviscosity are
         // expected at 0.
         EXPECT_FLOAT_EQ(hp.rhow, 1020.0f);
         EXPECT_EQ(hp.idensity, 0);
         EXPECT_FLOAT_EQ(hp.tempw, 20.0f);
         EXPECT_EQ(hp.viscw, 1.0e-6f);
         EXPECT_EQ(hp.iviscosity, 0);
       }},
      {"DRYING_DEPTH 3 cm\nWATER_PONDING ON\nNARROW_CHANNELS ON\nWAVE_TRANSPORT_VELOCITY ON\n"
       "ROLLER_FLUX_VELOCITY ON\nPREDICTOR_CORRECTOR ON\nSKEWNESS_CORRECTION OFF\n",
       [&] {
         EXPECT_FLOAT_EQ(hp.hdry, 0.03f);
         EXPECT_TRUE(hp.ponding);
         EXPECT_TRUE(hp.narrowchan);
         EXPECT_TRUE(hp.waveflux);
         // This flag lives in roller rather than in the hydro parameters, which is why SetUp
         // clears roller too.
         EXPECT_TRUE(roller.roller_massflux);
         EXPECT_TRUE(hp.predcorr);
         EXPECT_FALSE(hp.skewcorr);
       }},
      {"HYDRO_MAX_ITER 33\nPRESSURE_ITER 44\nPRESSURE_MAX_RESIDUAL 0.01\nPRESSURE_MIN_RESIDUAL 1e-9\n"
       "VELOCITY_MAX_RESIDUAL 0.1\nVELOCITY_TARGET_RESIDUAL 0.02\nVELOCITY_MIN_RESIDUAL 1e-6\n",
       [&] {
         // Iteration cards write the working limit and its base value together, so both are
         // checked.
         EXPECT_EQ(hp.maxiter, 33);
         EXPECT_EQ(hp.maxiterbase, 33);
         EXPECT_EQ(hp.iterlim(1), 44);
         EXPECT_EQ(hp.iterbase(1), 44);
         EXPECT_EQ(hp.pmaxres, 0.01f);
         EXPECT_EQ(hp.pminres, 1e-9f);
         EXPECT_EQ(hp.vmaxres, 0.1f);
         EXPECT_EQ(hp.vtargres, 0.02f);
         EXPECT_EQ(hp.vminres, 1e-6f);
       }},
      {"RIEMANN_SOLVER HLLC\nEXPLICIT_ORDER 7\nMAKE_FLOW_1D 1\n2D_MODE\n",
       [&] {
         EXPECT_EQ(hp.riemann, 3);
         // An order of 7 is brought down to 2. 2D_MODE has no value and no check of its own: the
         // row only requires that the keyword is taken.
         EXPECT_EQ(hp.explicitorder, 2);
         EXPECT_EQ(hp.makeflow1d, 1);
       }},
      {"PARAMS_FILE bay_mp.h5\n", [&] { EXPECT_EQ(run_files.mpfile, "/runs/bay/bay_mp.h5"); }},
      {"PARAMS_FILE other/bay_mp.h5\n", [&] { EXPECT_EQ(run_files.mpfile, "other/bay_mp.h5"); }},
  };
  for (const Row& row : rows) {
    SetUp();
    // Must follow SetUp, which clears run_files. The PARAMS_FILE rows need the directory: a bare
    // file name is put behind it, while a name with its own path is kept as written.
    run_files.flowdir = "/runs/bay/";
    ConsoleCapture con;
    // An empty result means that every keyword in the row was recognised; the settings are checked
    // only afterwards.
    EXPECT_TRUE(hydro_cards(row.cards).empty()) << row.cards;
    SCOPED_TRACE(row.cards);
    row.check();
  }
}

// The thread count is capped by the run time's maximum, which the card records.
TEST_F(HydroCards, ThreadsAreCappedByTheRunTime) {
  // Fixes the maximum at 8 whatever the machine has, so 64 must come down to 8 while 3 passes
  // unchanged.
  omp_set_num_threads(8);
  hydro_cards("NUM_THREADS 64\n");
  EXPECT_EQ(hydro.nthreads, 8);
  EXPECT_EQ(hydro.maxthreads, 8);
  hydro_cards("OPENMP_THREADS 3\n");
  EXPECT_EQ(hydro.nthreads, 3);
}

TEST_F(HydroCards, UnknownWordsAndKeywords) {
  ConsoleCapture con;
  // A value other than the default 5, so that a reset to the default would be noticed as well as a
  // wrong match. An unknown word still counts as a taken card, and nothing is printed.
  hydro.iturb = 2;
  EXPECT_TRUE(hydro_cards("TURBULENCE_MODEL K-EPSILON\nMATRIX_SOLVER gmres\n").empty());
  EXPECT_EQ(hydro.iturb, 2);
  EXPECT_EQ(hydro.isolver, 4);
  EXPECT_EQ(con.text(), "");
  // Keywords are exact: case and spelling count.
  EXPECT_EQ(hydro_cards("Turbulence_Model SUBGRID\nDRYING_DEPTHS 0.1\nFRICTION 1\n"),
            (std::vector<std::string>{"Turbulence_Model", "DRYING_DEPTHS", "FRICTION"}));
}

TEST_F(HydroCards, TestingSwitchesWarn) {
  ConsoleCapture con;
  hydro_cards("USE_ADVECTION_TERMS OFF\nUSE_MIXING_TERMS OFF\nSOLUTION_SCHEME EXPLICIT\n");
  EXPECT_EQ(hydro.iadvect, 0);
  EXPECT_EQ(hydro.iturb, 0);
  // Switching off mixing has to clear the constant viscosity as well as the turbulence model.
  EXPECT_EQ(hydro.visconst, 0.0f);
  EXPECT_EQ(con.lines(), (std::vector<std::string>{"", "WARNING: Turning off advection",
                                                   "  Only recomended for testing", "",
                                                   "WARNING: Turning off diffusion",
                                                   "  Only recomended for testing",
                                                   "WARNING: Invalid solution scheme",
                                                   "    The flow code is only implicit"}));
  // Any other word leaves the terms on.
  SetUp();
  // The first half left these settings at 0, hence the new SetUp. "Off" is not "OFF", since words
  // are matched with their case, so the mixing terms stay on.
  hydro_cards("USE_ADVECTION_TERMS ON\nUSE_MIXING_TERMS Off\n");
  EXPECT_EQ(hydro.iadvect, 3);
  EXPECT_EQ(hydro.iturb, 5);
}

// A drying depth of zero would let h reach 0, which the friction and flux formulas divide by;
// over-relaxed momentum is brought back to 1.
TEST_F(HydroCards, DryingDepthMustBePositiveAndRelaxationAtMostOne) {
  for (const char* card : {"DRYING_DEPTH 0\n", "DRYING_DEPTH -0.1 m\n"}) {
    const auto lines = support::lines_of_stop([&] { hydro_cards(card); });
    // Guards the two indexed reads below.
    ASSERT_GE(lines.size(), 2u);
    // rfind with position 0 tests for a prefix; the way the rejected number is printed is left
    // open.
    EXPECT_EQ(lines[0].rfind("ERROR: Invalid value for card DRYING_DEPTH: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "  The value must be above 0 m.");
  }
  ConsoleCapture con;
  hydro_cards("VELOCITY_RELAXATION 1.4\n");
  // One card sets both entries, 2 and 3. Unlike the drying depth, a value out of range is
  // corrected with a warning and the run goes on.
  EXPECT_EQ(hydro.relax(2), 1.0f);
  EXPECT_EQ(hydro.relax(3), 1.0f);
  EXPECT_EQ(con.lines(), (std::vector<std::string>{"WARNING: Invalid value for card VELOCITY_RELAXATION: 1.4",
                                                   "  The value must lie between 0 and 1.", "  Using 1."}));
  hydro_cards("VELOCITY_RELAX 0.6\n");
  EXPECT_EQ(hydro.relax(3), 0.6f);
}

using HydroRuns = support::RunFixture;

// The lines from "Hydrodynamics" to the thread count.
std::vector<std::string> summary_block(const std::vector<std::string>& lines) {
  auto from = std::find(lines.begin(), lines.end(), "Hydrodynamics");
  if (from == lines.end()) return {};
  // Relies on the summary printing an empty line ahead of its heading; the heading must not be the
  // first line of the input.
  --from;  // the empty line before it
  auto to = from;
  while (to != lines.end() && to->rfind("    Number of Threads used:", 0) != 0) ++to;
  // Steps past the thread line so that the half-open range includes it. Without such a line the
  // block runs to the end of the input.
  if (to != lines.end()) ++to;
  return {from, to};
}

// A file that cannot be opened gives an empty list, not an error, so callers have to check for
// that.
std::vector<std::string> file_lines(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> r;
  for (std::string l; std::getline(f, l);) r.push_back(l);
  return r;
}

// A control file with HYDRO_TIMESTEP 60 alone: the whole block, byte for byte, on the console and
// identical in the log.
TEST_F(HydroRuns, DefaultSummary) {
  ASSERT_EQ(run({write_cards("d.tavcards", "HYDRO_TIMESTEP 60\nEND_PARAMETERS\n")}), 0) << out();
  const auto want = file_lines(std::string(TAV_TEST_DATA) + "/default_summary.txt");
  // Without this, a missing reference file and a missing summary would both be empty and compare
  // equal.
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(summary_block(out_lines()), want);
  std::vector<std::string> log;
  std::istringstream s(read("TAV_DIAG.txt"));
  for (std::string l; std::getline(s, l);) log.push_back(l);
  EXPECT_EQ(summary_block(log), want);
}

// The derived values and the conditional lines: density given (no salinity lines), beta plane,
// three levels, SOR solver, a small time step, the water-level limit.
TEST_F(HydroRuns, SummaryOfDerivedSettings) {
  ASSERT_EQ(run({write_cards("s.tavcards",
                             "HYDRO_TIMESTEP 0.5\nWATER_DENSITY 1000\nWATER_VISCOSITY_KINEMATIC 1.0e-6\n"
                             "CORIOLIS_APPROXIMATION BETA\nAVERAGE_LATITUDE 30\nTEMPORAL_SCHEME THREE-LEVEL\n"
                             "MATRIX_SOLVER GAUSS-SEIDEL-SOR\nWATER_LEVEL_MAX -15\nTURBULENCE_MODEL CONSTANT\n"
                             "END_PARAMETERS\n")}),
            0)
      << out();
  const auto b = summary_block(out_lines());
  // Compares whole lines, spacing included, so an EXPECT_FALSE below excludes just that exact
  // text.
  auto has = [&](const std::string& l) { return std::find(b.begin(), b.end(), l) != b.end(); };
  EXPECT_FALSE(has("    Salinity:                    1.16 ppt"));
  EXPECT_TRUE(has("    Density:                    1000.00 kg/m^3"));
  EXPECT_TRUE(has("    Kinematic Viscosity:        1.000E-06 m^2/s"));
  EXPECT_TRUE(has("  Coriolis Approximation:       BETA-PLANE"));
  EXPECT_TRUE(has("    Average Latitude:           30.000 deg"));
  // The central value is 2 w sin(latitude). At 30 degrees the sine is 0.5, which leaves w itself,
  // 2 pi / 86400 s = 7.272E-05.
  EXPECT_TRUE(has("    Central Value:               7.272E-05 1/s"));
  EXPECT_TRUE(has("  Turbulence Model:             CONSTANT"));
  EXPECT_FALSE(has("    Current Bottom Shear:       0.067"));
  EXPECT_TRUE(has("    Temporal Scheme:            THREE-LEVEL"));
  // Follows from the THREE-LEVEL card, which sets the weight to 1; no weighting card is given.
  EXPECT_TRUE(has("    Implicit Weighting Factor:  1.000"));
  EXPECT_TRUE(has("    SOR Constant:               1.800"));
  EXPECT_TRUE(has("    Maximum Solver Iterations:   30"));
  EXPECT_TRUE(has("    Pressure Iterations:         80"));
  EXPECT_TRUE(has(" WARNING: Extremely small time step for implicit scheme"));
  // The card said -15; the limit is reported without its sign.
  EXPECT_TRUE(has("    Water Level Max:             15.000 m"));
  // The small-step warning at the card reaches the log alone, and the run does not wait.
  const std::string log = read("TAV_DIAG.txt");
  EXPECT_NE(log.find("WARNING: Extremely small time step for implicit scheme\n"), std::string::npos);
  EXPECT_EQ(log.find("Press any key"), std::string::npos);
}

}  // namespace
}  // namespace tav
