#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/fortran_format.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "wave/wave.h"
#include "wave_fixture.h"

namespace tav::testing {

using OutputSetup = WaveFixture;

namespace {

// The header line of every text output of the fixture's 3 x 2 grid of 10 m cells.
std::string grid_header() { return list_item(3) + list_item(2) + list_item(10.0f) + "\n"; }

}  // namespace

// Which text outputs a wave-only run opens, by its options.
TEST_F(OutputSetup, FilesChosenByTheOptions) {
  struct Row {
    std::string options;
    std::vector<std::string> made, absent;
  } rows[] = {
      // iolva 1: none of the text fields; the nest file still.
      {"1 !iolva\n1 !irs\n1 !ibre\n-3 !iwet\n1 !inest\n2 2\n",
       {"run/nest.out"},
       {"run/wavfld", "run/break", "run/radstress", "total.wav", "swell.wav", "sea.wav", "setup.wav"}},
      // iolva 0: the wave field, breaking, radiation stress and set-up files.
      {"0 !iolva\n2 !irs\n1 !ibre\n", {"run/wavfld", "run/break", "run/radstress", "setup.wav"}, {"run/nest.out"}},
      // iwet -1: swell and sea only; iwet -2: total only.
      {"-1 !iwet\n", {"swell.wav", "sea.wav"}, {"total.wav", "run/break", "run/radstress"}},
      {"-2 !iwet\n", {"total.wav"}, {"swell.wav", "sea.wav"}},
      // kout -2 (fixed layout): two point lines, heights only, no spectra and no stresses.
      {"1 0 0 1 -2 0 0 0 0 0\n1 1\n3 2\n", {"run/selhts.out"}, {"run/spec.out", "run/radstress"}},
      {"1 0 0 1 1 0 0 0 0 0\n1 1\n", {"run/selhts.out", "run/spec.out", "run/radstress"}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.options);
    for (const char* f : {"total.wav", "swell.wav", "sea.wav", "setup.wav"}) std::filesystem::remove(f);
    std::filesystem::remove_all("run");
    write_inputs("run/bay.sim", r.options);
    EXPECT_EQ(run({"run/bay.sim"}), 0) << out();
    for (const std::string& f : r.made) {
      EXPECT_TRUE(exists(f)) << f;
      if (f != "run/nest.out" && f != "run/selhts.out" && f != "run/spec.out") {
        EXPECT_EQ(read(f), grid_header()) << f;
      }
    }
    for (const std::string& f : r.absent) EXPECT_FALSE(exists(f)) << f;
  }
  EXPECT_EQ(wave.opt.ijsel.size2(), 1);
}

TEST_F(OutputSetup, FixedLayoutPointLists) {
  write_inputs("run/bay.sim", "1 0 0 0 -2 0 0 0 0 0\n1 1 ignored\n3 2\n 2\n2 1\n3,1\n");
  EXPECT_EQ(run({"run/bay.sim"}), 0) << out();
  const WAVE_OPTIONS& o = wave.opt;
  EXPECT_EQ(o.ijsel(1, 1), 1);
  EXPECT_EQ(o.ijsel(2, 2), 2);
  EXPECT_EQ(o.inest, 2);
  EXPECT_EQ(o.ijnest(1, 2), 3);
  EXPECT_EQ(o.ijnest(2, 2), 1);
  EXPECT_TRUE(exists("run/nest.out"));
  // A file that ends before the nest count has no nest cells.
  write_inputs("run/bay.sim", "1 0 0 0 1 0 0 0 0 0\n1 1\n");
  EXPECT_EQ(run({"run/bay.sim"}), 0) << out();
  EXPECT_EQ(wave.opt.inest, 0);
}

// Every listed cell indexes the grid: one outside it stops the run, naming the options file, the
// record and the cell; so do missing point lines.
TEST_F(OutputSetup, BadPointsStop) {
  struct Row {
    std::string options, error;
  } rows[] = {
      {"1 0 0 0 2 0 0 0 0 0\n1 1\n4 1\n",
       "ERROR: The selected cell (4, 1) in record 3 of the wave options file run/options.std lies outside the grid of "
       "NI = 3, NJ = 2 cells"},
      {"1 !inest\n1 3\n",
       "ERROR: The nest cell (1, 3) in record 2 of the wave options file run/options.std lies outside the grid of NI = "
       "3, NJ = 2 cells"},
      {"2 !kout\n1 1\n0 2\n",
       "ERROR: The selected cell (0, 2) in record 3 of the wave options file run/options.std lies outside the grid of "
       "NI = 3, NJ = 2 cells"},
      {"1 0 0 0 2 0 0 0 0 0\n1 1\n",
       "ERROR: Could not read selected cell 2 of 2 from the wave options file run/options.std: the file ends after "
       "record 2"},
      {"1 0 0 0 0 0 0 0 0 0\nnone\n",
       "ERROR: Could not read the number of nest cells from record 2 of the wave options file run/options.std"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.options);
    write_inputs("run/bay.sim", r.options);
    EXPECT_EQ(run({"run/bay.sim"}), 1);
    EXPECT_TRUE(has_line(r.error)) << out();
  }
}

// A run that stops in its set-up leaves the outputs of an earlier run as they were: a block cell
// outside the grid (read by every pass, and at the set-up for this reason), and an output that
// cannot be created (a directory in its place) before any other output is cut.
TEST_F(OutputSetup, SetUpStopKeepsEarlierOutputs) {
  struct Row {
    const char* what;
    std::function<void()> damage;
    std::string error;
  } rows[] = {
      {"a block cell outside the grid", [this] { write("block.dat", "1\n9 1\n"); },
       "ERROR: The block cell (9, 1) in record 2 of block.dat lies outside the grid of NI = 3, NJ = 2 cells"},
      {"a directory in the place of an output", [] {
         std::filesystem::remove("run/radstress");
         std::filesystem::create_directories("run/radstress/x");
       },
       "ERROR: Could not create the wave output file run/radstress: it is not a regular file"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::filesystem::remove_all("run");
    std::filesystem::remove("block.dat");
    write_inputs("run/bay.sim", "0 !iolva\n1 !irs\n1 !ibre\n");
    for (const char* f : {"run/wavfld", "run/break", "run/radstress"}) write(f, "an earlier run's output\n");
    r.damage();
    EXPECT_EQ(run({"run/bay.sim"}), 1);
    EXPECT_TRUE(has_line(r.error)) << out();
    for (const char* f : {"run/wavfld", "run/break"}) EXPECT_EQ(read(f), "an earlier run's output\n") << f;
  }
}

// A chain of runs started by an outside driver: the first cycle creates the component files, the
// later ones append to them.
TEST_F(OutputSetup, SteeringCycles) {
  struct Row {
    std::string sim;
    int isteer, icycle;
    bool append;
  } rows[] = {
      {"runs/3swsteer.sim", 1, 3, true},  {"runs\\3swsteer.sim", 1, 3, true},
      {"runs/12swsteer.sim", 1, 12, true}, {"runs/1swsteer.sim", 1, 1, false},
      {"runs\\1swsteer.sim", 1, 1, false}, {"runs/3swsteer_a.sim", 0, 0, false},
      {"3swsteer.sim", 1, 3, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.sim);
    write_inputs(r.sim, "-3 !iwet\n2 !irs\n");
    for (const char* f : {"total.wav", "swell.wav", "sea.wav", "setup.wav"}) write(f, "earlier\n");
    EXPECT_EQ(run({r.sim}), 0) << out();
    EXPECT_EQ(wave.isteer, r.isteer);
    EXPECT_EQ(wave.icycle, r.icycle);
    for (const char* f : {"total.wav", "swell.wav", "sea.wav"})
      EXPECT_EQ(read(f), r.append ? "earlier\n" : grid_header()) << f;
    // With iwet -3 the set-up file is made anew in every cycle.
    EXPECT_EQ(read("setup.wav"), grid_header());
  }
  // A chain's set-up output: cycle 1 starts it beside the simulation file.
  write_inputs("runs/1swsteer.sim", "-2 !iwet\n2 !irs\n");
  for (const char* f : {"total.wav", "swell.wav", "sea.wav", "setup.wav"}) std::filesystem::remove(f);
  EXPECT_EQ(run({"runs/1swsteer.sim"}), 0) << out();
  EXPECT_EQ(read("runs/setup.wav"), grid_header());
  // A cycle name without a number before swsteer cannot be a cycle.
  write_inputs("runs/xswsteer.sim");
  EXPECT_EQ(run({"runs/xswsteer.sim"}), 1);
  EXPECT_TRUE(has_line("ERROR: The simulation file name runs/xswsteer.sim ends in swsteer without a cycle number "
                       "before it"));
}

// "total.wav" or "swell.wav" left in the working directory asks for the component files.
TEST_F(OutputSetup, ComponentFilesAskedForByTheirPresence) {
  struct Row {
    const char* present;
    int iwet;
  } rows[] = {{"swell.wav", -3}, {"total.wav", -2}, {nullptr, 0}};
  for (const Row& r : rows) {
    for (const char* f : {"total.wav", "swell.wav", "sea.wav"}) std::filesystem::remove(f);
    if (r.present) write(r.present, "");
    write_inputs("run/bay.sim");
    EXPECT_EQ(run({"run/bay.sim"}), 0) << out();
    EXPECT_EQ(wave.opt.iwet, r.iwet);
    EXPECT_EQ(exists("total.wav"), r.iwet != 0);
    EXPECT_EQ(exists("sea.wav"), r.iwet == -3);
    if (r.iwet == -3) {
      EXPECT_EQ(read("swell.wav"), grid_header());
    }
  }
}

// In a steered run the forcing is always computed: with run-up cells also the set-up.
TEST_F(OutputSetup, SteeredRunComputesTheForcing) {
  for (int nrunup : {0, 3}) {
    reset_modules();
    diag_set_path("TAV_DIAG.txt");
    write_inputs("waves/bay.sim");
    run_control.runmode = RUN_STEERING;
    run_files.wavedir = "waves/";
    run_files.wavesimfile = "bay.sim";
    steering.nwaverec = 1;
    wave_alloc(3, 2);
    wave.NI = 3;
    wave.NJ = 2;
    wave.nrunup = nrunup;
    wave.files.simpath = "waves/bay.sim";
    wave.files.rads = "waves/radstress";
    wave_output_setup();
    EXPECT_EQ(wave.opt.irs, nrunup ? 2 : 1);
    EXPECT_TRUE(wave.rads_out.is_open());
    EXPECT_EQ(wave.setup_out.is_open(), nrunup > 0);
  }
}

}  // namespace tav::testing
