/*
 * Tests the path from a simulation file's name to the file names, grid origin and angle held in
 * the shared `wave` state. SIM_FILE_ARG picks the name from the arguments or the start-up choice,
 * READ_SIM_FILE turns the header and keyword lines into the fields of `wave.files`, and
 * WAVE_SIM_PATH does both in one call. The path routines, the steering-cycle name checks and the
 * CPU-time line are tested on their own. `wave` and `run_files` outlive a call, so several tests
 * reset or spoil them first to show what a call really sets.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "services/run_records.h"
#include "wave/wave.h"
#include "wave_fixture.h"

namespace tav::testing {

using SimFile = WaveFixture;

namespace {
// First line of a simulation file: the model word fills ten columns and the numbers follow.
// Keyword lines are appended by the caller.
std::string header(const std::string& word, const std::string& numbers) { return pad(word, 10) + numbers + "\n"; }
}  // namespace

// One simulation file per row, read from its own path; the names and header values it leaves.
TEST_F(SimFile, HeaderKeywordsAndDirectoryRule) {
  // The expected names come in the order dep, spec, spec2, sur, olva, opts, then the header
  // values. The sine is that of the angle in degrees: 30 gives 0.5 and 90 gives 1. In the row with
  // two numbers the origin 100, 200 is still kept, while the angle stays 0.
  struct Row {
    const char* what;
    std::string path, text;
    std::string dep, spec, spec2, sur, olva, opts;
    float x0, y0, angle, sin_angle;
  } rows[] = {
      {"a name loses its own directory and takes the simulation file's", "run/bay.sim",
       header("TAV", "100 200 30") + "DEP   bathy/bay.dep\n", "run/bay.dep", "run/spec.in", "run/wave.spc",
       "run/eta.in", "run/bay_out.h5", "run/options.std", 100.0f, 200.0f, 30.0f, 0.5f},
      {"two numbers: the header is unreadable, every default stays without a directory", "run/bay.sim",
       header("TAV", "100 200") + "DEP   bathy/bay.dep\n", "dep.in", "spec.in", "wave.spc", "eta.in",
       "tav-wave_out.h5", "options.std", 100.0f, 200.0f, 0.0f, 0.0f},
      {"an unknown model word reads no keyword line but places the names", "run/bay.sim",
       header("SWAN", "1 2 90") + "DEP   bathy/bay.dep\nOLVA  w.h5\n", "run/dep.in", "run/spec.in", "run/wave.spc",
       "run/eta.in", "run/bay_out.h5", "run/options.std", 1.0f, 2.0f, 90.0f, 1.0f},
      {"SPEC then SPEC2", "run/bay.sim", header("NEVRO", "0 0 0") + "SPEC  a.spc\nSPEC2 b.spc\n", "run/dep.in",
       "run/a.spc", "run/b.spc", "run/eta.in", "run/bay_out.h5", "run/options.std", 0, 0, 0, 0},
      {"SPEC2 then SPEC", "run/bay.sim", header("RIMBAL", "0 0 0") + "SPEC2 b.spc\nSPEC  a.spc\n", "run/dep.in",
       "run/a.spc", "run/b.spc", "run/eta.in", "run/bay_out.h5", "run/options.std", 0, 0, 0, 0},
      {"SUR then ETA: the later line wins", "run/bay.sim", header("TAV", "0 0 0") + "SUR   s.in\nETA   e.in\n",
       "run/dep.in", "run/spec.in", "run/wave.spc", "run/e.in", "run/bay_out.h5", "run/options.std", 0, 0, 0, 0},
      {"a backslash separates the directory too", "run\\bay.sim", header("TAV", "0 0 0") + "DEP   d\\x.dep\n",
       "run\\x.dep", "run\\spec.in", "run\\wave.spc", "run\\eta.in", "run\\bay_out.h5", "run\\options.std", 0, 0,
       0, 0},
      {"the OLVA line's name in the simulation directory", "run/bay.sim",
       header("TAV", "0 0 0") + "OLVA  out/w.h5\n", "run/dep.in", "run/spec.in", "run/wave.spc", "run/eta.in",
       "run/w.h5", "run/options.std", 0, 0, 0, 0},
      {"no directory at all", "bay.sim", header("TAV", "0 0 0") + "OPTS  opts/o.std\n", "dep.in", "spec.in",
       "wave.spc", "eta.in", "bay_out.h5", "o.std", 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Starts each row from a fresh state, so that a name or angle left by the row before cannot
    // pass for a default.
    wave = WAVE_STATIC_ARRAYS{};
    write(r.path, r.text);
    READ_SIM_FILE(r.path);
    const WAVE_FILE_NAMES& f = wave.files;
    EXPECT_EQ(f.dep, r.dep);
    EXPECT_EQ(f.spec, r.spec);
    EXPECT_EQ(f.spec2, r.spec2);
    EXPECT_EQ(f.sur, r.sur);
    EXPECT_EQ(f.olva, r.olva);
    EXPECT_EQ(f.opts, r.opts);
    EXPECT_EQ(f.setup, "setup.wav");  // never placed
    EXPECT_EQ(wave.x0, r.x0);
    EXPECT_EQ(wave.y0, r.y0);
    EXPECT_EQ(wave.grid_angle, r.angle);
    EXPECT_NEAR(wave.sin_angle, r.sin_angle, 1e-6f);
  }
}

// Every keyword reaches its own name; keywords are known by their leading characters, and lines
// with other keywords are ignored.
TEST_F(SimFile, EveryKeywordSetsItsName) {
  // Names n01 to n19 belong to accepted keywords, three of them with extra letters (OPTSxx,
  // NESTxx, OLVAxx). The last three lines must change nothing: SELH and DE are cut too short, and
  // if they matched, n21 and n22 would replace n07 and n02.
  write("sim/all.sim", header("TAV", "0 0 0") +
                           "OPTSxx n01\nDEP   n02\nCURR  n03\nSPEC  n04\nWAVEFL n05\nOBSERV n06\nSELHTS n07\n"
                           "NESTxx n08\nBREAKS n09\nRADSTR n10\nSTRUCT n11\nSURF  n12\nMUDDY n13\nFRICT n14\n"
                           "FREF  n15\nBREF  n16\nSPEC2 n17\nWINDS n18\nOLVAxx n19.h5\nSETUP n20\nSELH  n21\n"
                           "DE    n22\n");
  READ_SIM_FILE("sim/all.sim");
  const WAVE_FILE_NAMES& f = wave.files;
  // Listed in the order of the numbers in the file, so entry k - 1 must hold name k; a new keyword
  // has to go into both at the same place.
  const std::string got[] = {f.opts, f.dep,   f.curr,  f.spec, f.wave, f.obse, f.selht, f.nest,  f.brk, f.rads,
                             f.struc, f.sur, f.mud,   f.fric, f.fref, f.bref, f.spec2, f.wind, f.olva};
  for (int k = 1; k <= 19; ++k) {
    const std::string want = "sim/n" + std::string(k < 10 ? "0" : "") + std::to_string(k) + (k == 19 ? ".h5" : "");
    EXPECT_EQ(got[k - 1], want) << "keyword " << k;
  }
  EXPECT_EQ(f.setup, "setup.wav");
  EXPECT_EQ(f.simdir, "sim/");
}

TEST_F(SimFile, NoneKeepsTheDefaults) {
  // A leftover name shows that "none" puts the defaults back rather than merely leaving the state
  // alone.
  wave.files.dep = "left/over.dep";
  READ_SIM_FILE("none");
  EXPECT_EQ(wave.files.dep, "dep.in");
  EXPECT_EQ(wave.files.olva, "tav-wave_out.h5");
  EXPECT_EQ(wave.files.simdir, "");
}

TEST_F(SimFile, MissingFileOnTheCommandLineUsesDefaults) {
  std::string name;
  // The missing file turns into the name "none", which READ_SIM_FILE takes as the request for
  // defaults.
  SIM_FILE_ARG({"nope.sim"}, name);
  EXPECT_EQ(out(), "!ERROR - Simulation file \"nope.sim\" not found, use defaults.\n");
  EXPECT_EQ(name, "none");
  EXPECT_NE(read("TAV_DIAG.txt").find("!ERROR - Simulation file"), std::string::npos);

  // An empty file is enough here: the name is accepted because the file exists, not for its
  // contents.
  write("there.sim", "");
  SIM_FILE_ARG({"there.sim"}, name);
  EXPECT_EQ(name, "there.sim");

  // Without arguments: the file chosen at the start-up prompt.
  run_files.wavedir = "waves/";
  run_files.wavesimfile = "bay.sim";
  SIM_FILE_ARG({}, name);
  EXPECT_EQ(name, "waves/bay.sim");

  write("waves/bay.sim", header("TAV", "5 6 0") + "DEP   x.dep\n");
  // Uses the start-up choice still set in `run_files`, and also reads the file, as the depth name
  // and origin below show.
  std::string path;
  WAVE_SIM_PATH(path);
  EXPECT_EQ(path, "waves/bay.sim");
  EXPECT_EQ(wave.files.dep, "waves/x.dep");
  EXPECT_EQ(wave.x0, 5.0f);
}

TEST_F(SimFile, UnreadableSimulationFileStops) {
  // Unlike a missing name among the arguments, which falls back to defaults, a name given straight
  // to the reader must open or the run ends with status 1.
  EXPECT_EQ(stop_status([] { READ_SIM_FILE("gone/bay.sim"); }), 1);
  EXPECT_TRUE(has_line("ERROR: Could not open the wave simulation file: gone/bay.sim"));
}

TEST_F(SimFile, NonFiniteHeaderStops) {
  // "inf" is read as a number, so this header does not count as unreadable and does not fall back
  // to defaults; it stops the run.
  write("bay.sim", header("TAV", "0 inf 30"));
  EXPECT_EQ(stop_status([] { READ_SIM_FILE("bay.sim"); }), 1);
  EXPECT_TRUE(has_line("ERROR: The grid origin or angle is not a finite number in the wave simulation file bay.sim"));
}

TEST_F(SimFile, CpuTime) {
  // 3725.5 s is 3600 + 2 * 60 + 5.5. The second call prints the difference of its arguments, 60.25
  // s, hence 1 minute and 0.25 s.
  PRINT_CPU_TIME(0.0, 3725.5);
  PRINT_CPU_TIME(10.0, 70.25);
  EXPECT_EQ(out(), " CPU-TIME=    1h 2m 5.5000000s\n CPU-TIME=    0h 1m 0.2500000s\n");
}

TEST_F(SimFile, PathRoutines) {
  // The cut falls after the last separator of either kind, so "a\b/c.sim" splits at the slash;
  // blanks around the name are dropped.
  struct Row {
    std::string path, dir, name;
  } rows[] = {
      {"run/bay.sim", "run/", "bay.sim"},
      {"a\\b\\c.sim", "a\\b\\", "c.sim"},
      {"a\\b/c.sim   ", "a\\b/", "c.sim"},
      {"  bay.sim  ", "", "bay.sim"},
      {"dir/", "dir/", ""},
  };
  for (const Row& r : rows) {
    // `dir` starts as "x" so that a path without a directory must actively clear it.
    // PATH_NAME_PART works in place, so it gets a copy of the path.
    std::string dir = "x", name = r.path;
    PATH_DIR_PART(r.path, dir);
    PATH_NAME_PART(name);
    EXPECT_EQ(dir, r.dir) << r.path;
    EXPECT_EQ(name, r.name) << r.path;
  }
  std::string name = "   bay.sim";
  // Blanks after the directory and before the name must both go, or they would end up inside the
  // joined path.
  PATH_PREPEND("run/   ", name);
  EXPECT_EQ(name, "run/bay.sim");
  // Not cut at 180 characters: a long directory keeps the name.
  const std::string deep(190, 'd');
  name = "bay.sim";
  PATH_PREPEND(deep + "/", name);
  EXPECT_EQ(name, deep + "/bay.sim");

  write("here.dat", "");
  EXPECT_TRUE(FILE_EXISTS("here.dat   "));
  EXPECT_FALSE(FILE_EXISTS("nothere.dat"));
}

// A chained steering cycle is a simulation file named <cycle>swsteer plus four characters.
TEST_F(SimFile, SteeringCycleNames) {
  // `cycle1` needs a separator directly before the "1": "runs/11swsteer.sim" and a bare
  // "1swsteer.sim" are steering names but not the first cycle. Five characters after "swsteer", as
  // in ".simx", rule the name out altogether, while a missing cycle number does not.
  struct Row {
    std::string name;
    bool swsteer, cycle1;
  } rows[] = {
      {"runs/1swsteer.sim", true, true},     {"runs\\1swsteer.sim", true, true},
      {"runs/3swsteer.sim", true, false},    {"runs/11swsteer.sim", true, false},
      {"1swsteer.sim", true, false},         {"runs/1swsteer.simx", false, false},
      {"runs/swsteer.sim", true, false},     {"bay.sim", false, false},
      {std::string(200, 'a') + "/1swsteer.sim", true, true},  // longer than the 180-column field
      {"my  runs/1swsteer.sim", false, false},  // a pair of blanks ends the name
  };
  for (const Row& r : rows) {
    EXPECT_EQ(sim_name_swsteer(r.name), r.swsteer) << r.name;
    EXPECT_EQ(sim_name_cycle1(r.name), r.cycle1) << r.name;
  }
}

}  // namespace tav::testing
