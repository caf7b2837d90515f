/*
 * Runs the whole program in-process with argument lists or typed answers and checks the run mode
 * it settles on, the file names and steering settings it derives, and the messages and log of a
 * run that stops. The results are read from global state such as run_control, run_files and
 * steering, which keeps the last run's values after run() returns. The console text is cleared at
 * the start of each run(), so out() and has_line() speak of the latest run alone and must be
 * checked before the next. The last test calls model_main directly to choose the kind of console.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "core/text.h"
#include "grid/grid.h"
#include "run/run_control.h"
#include "services/stopwatch.h"
#include "steering/steering.h"
#include "support/console.h"
#include "support/run_fixture.h"

namespace tav::testing {

using namespace support;

using RunModes = RunFixture;

// With no duration in kNoStepCards the run goes through set-up and ending without a time step,
// which is enough to see how names are built. Directory and base name come from the control file:
// bay.tavcards gives bay_grid.h5, bay.tel and bay_mp.h5 beside it, while the log has a fixed name.
TEST_F(RunModes, OneControlFileIsAFlowRun) {
  const std::string cards = write_cards("bay.tavcards", kNoStepCards);
  EXPECT_EQ(run({cards}), 0) << out();
  EXPECT_EQ(run_control.runmode, RUN_FLOW_ONLY);
  EXPECT_TRUE(run_control.cardinput);
  EXPECT_EQ(run_files.flowdir, dir());
  EXPECT_EQ(run_files.cardfile, dir() + "bay.tavcards");
  EXPECT_EQ(grid.gridfile, dir() + "bay_grid.h5");
  EXPECT_EQ(grid.telfile, dir() + "bay.tel");
  EXPECT_EQ(run_files.mpfile, dir() + "bay_mp.h5");
  EXPECT_EQ(run_files.diagfile, dir() + "TAV_DIAG.txt");
  EXPECT_NE(read("TAV_DIAG.txt").find("TAV2D, Version  1.00.01 RELEASE"), std::string::npos);
  EXPECT_NE(out().find("  - Computational Speed: "), std::string::npos);
}

TEST_F(RunModes, OneSimFileRunsTheWaveModelAlone) {
  const std::string sim = write_wave_run("waves.sim");
  EXPECT_EQ(run({sim}), 0) << out();
  EXPECT_EQ(run_control.runmode, RUN_WAVE_ONLY);
  EXPECT_EQ(run_files.cardbase, "waves");
  EXPECT_EQ(run_files.cardfile, "");
  EXPECT_EQ(run_files.wavedir, dir());
  // Still in hours: a steering run without an interval card ends with 10800 in the same field,
  // which is 3 h times 3600.
  EXPECT_EQ(steering.steerint, 3.0f);
  EXPECT_EQ(out().find("Computational Speed"), std::string::npos);
  EXPECT_NE(out().find("  END OF SIMULATION "), std::string::npos);
  EXPECT_NE(read("TAV_DIAG.txt").find("  START OF SIMULATION "), std::string::npos);
}

// The files are told apart by extension and not by position, so both orders must give the same
// settings. Arguments 3 to 6 are the interval in hours and the water-level, current and bed
// methods; 3, 0 and 1 differ, so a mix-up between the methods would show.
TEST_F(RunModes, ControlAndSimFileInEitherOrderSteer) {
  const std::string cards = write_cards("bay.tavcards", kNoStepCards);
  const std::string sim = write_wave_run("waves.sim");
  for (const auto& args : {std::vector<std::string>{cards, sim, "2", "3", "0", "1"},
                           std::vector<std::string>{sim, cards, "2", "3", "0", "1"}}) {
    EXPECT_EQ(run(args), 0) << out();
    EXPECT_EQ(run_control.runmode, RUN_STEERING);
    EXPECT_EQ(steering.steerint, 7200.0f);
    EXPECT_EQ(steering.wlmethod, 3);
    EXPECT_EQ(steering.velmethod, 0);
    EXPECT_EQ(steering.bedmethod, 1);
    EXPECT_TRUE(has_line("Steering Interval:              2.000 hrs"));
    EXPECT_TRUE(has_line("TAV-Wave Sim File:              waves.sim"));
  }
}

// The run mode can also come from the control file itself: one argument is given, and a
// WAVE_SIM_FILE or WAVE_HEIGHT_DATASET card turns the flow run into a steering or a dataset run.
TEST_F(RunModes, SteeringCardsInTheControlFile) {
  write_wave_run("waves.sim");
  const std::string cards =
      write_cards("bay.tavcards", std::string("WAVE_SIM_FILE waves.sim\nWAVE_WATER_LEVEL LINEAR\n") + kNoStepCards);
  EXPECT_EQ(run({cards}), 0) << out();
  EXPECT_EQ(run_control.runmode, RUN_STEERING);
  EXPECT_EQ(steering.steerint, 10800.0f);
  EXPECT_EQ(steering.wlmethod, 1);
  EXPECT_EQ(run_files.wavedir, dir());  // the control file's directory
  EXPECT_EQ(out().find("Type"), std::string::npos);
  EXPECT_EQ(out().find("not found"), std::string::npos);

  write("bay_grid.h5", "");  // a file named on a dataset card must exist
  const std::string dsets = write_cards(
      "ds.tavcards", std::string("WAVE_HEIGHT_DATASET bay_grid.h5 Datasets/Hs\nSTEERING_INTERVAL 1.5\n") + kNoStepCards);
  EXPECT_EQ(run({dsets}), 0) << out();
  EXPECT_EQ(run_control.runmode, RUN_WAVE_DATASETS);
  EXPECT_EQ(run_files.wavedseths, "Datasets/Hs");
  EXPECT_EQ(steering.steerint, 5400.0f);
  EXPECT_TRUE(has_line("Wave Height Dataset:            Datasets/Hs"));
}

TEST_F(RunModes, PromptsWithoutArguments) {
  const std::string cards = write_cards("run.tavcards", kNoStepCards);
  // With no arguments both names are read from the console; 0 as the second answer means no
  // further file, so no interval is asked either.
  EXPECT_EQ(run({}, cards + "\n0\n"), 0) << out();
  EXPECT_EQ(run_control.runmode, RUN_FLOW_ONLY);
  EXPECT_TRUE(has_line("Type name of TAV-Flow Card File or "));
  EXPECT_TRUE(has_line("or type 0 for none and Press <RETURN>"));
  EXPECT_EQ(out().find("steering interval"), std::string::npos);

  const std::string sim = write_wave_run("waves.sim");
  // A second name that does not exist counts as none here and the wave model runs alone, whereas a
  // missing control file given as the sole argument ends the run with status 1.
  EXPECT_EQ(run({}, sim + "\nnonesuch.tavcards\n"), 0) << out();
  EXPECT_EQ(run_control.runmode, RUN_WAVE_ONLY);

  // Both files typed: interval asked (no card gave one), then the methods.
  EXPECT_EQ(run({}, cards + "\n" + sim + "\n2\n3\n0\n1\n"), 0) << out();
  EXPECT_EQ(run_control.runmode, RUN_STEERING);
  EXPECT_EQ(steering.steerint, 7200.0f);
  EXPECT_EQ(steering.wlmethod, 3);
  EXPECT_EQ(steering.velmethod, 0);
  EXPECT_EQ(steering.bedmethod, 1);
  EXPECT_TRUE(has_line("in hours and Press <RETURN>"));

  // A simulation file typed first, in another directory: the log waits for the control file and
  // goes beside it only.
  std::filesystem::create_directories(std::filesystem::path(dir_) / "w");
  const std::string other_sim = write_wave_run("w/waves.sim");
  // The runs above left a log here. Without its removal the last check could find END OF
  // SIMULATION in an old file.
  std::filesystem::remove(std::filesystem::path(dir_) / "TAV_DIAG.txt");
  EXPECT_EQ(run({}, other_sim + "\n" + cards + "\n2\n0\n0\n0\n"), 0) << out();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_) / "w" / "TAV_DIAG.txt"));
  EXPECT_NE(read("TAV_DIAG.txt").find("END OF SIMULATION"), std::string::npos);
}

// Arguments 3 to 6 and the answers to the same prompts are numbers in their ranges: the interval
// finite and positive in seconds, the methods 0-3, 0-1, 0-1. Anything else stops before the run,
// naming the argument or the answer, on the console and in the log beside the control file.
TEST_F(RunModes, StepIntervalAndMethodsOutOfRangeStop) {
  const std::string cards = write_cards("bay.tavcards", kNoStepCards);
  const std::string sim = write("waves.sim", "");
  // The number k is the argument's position counted from 1. 1e38 h fits a float, but times 3600 it
  // is 3.6e41, above the float limit of about 3.4e38. 99999999999 does not fit a 32-bit integer,
  // so it is reported as not a number and not as out of range.
  struct Case {
    int k;
    const char* value;
    const char* message;
  } cases[] = {
      {3, "0", "ERROR: Command-line argument 3 (steering interval in hours) must be a positive number of hours: 0"},
      {3, "-1", "ERROR: Command-line argument 3 (steering interval in hours) must be a positive number of hours: -1"},
      {3, "nan", "ERROR: Command-line argument 3 (steering interval in hours) must be a positive number of hours: nan"},
      {3, "inf", "ERROR: Command-line argument 3 (steering interval in hours) must be a positive number of hours: inf"},
      // Finite in hours, infinite in seconds.
      {3, "1e38", "ERROR: Command-line argument 3 (steering interval in hours) must be a positive number of hours: 1e38"},
      {4, "4", "ERROR: Command-line argument 4 (water-level method) must lie between 0 and 3: 4"},
      {4, "-1", "ERROR: Command-line argument 4 (water-level method) must lie between 0 and 3: -1"},
      {4, "99999999999", "ERROR: Command-line argument 4 (water-level method) is not a number: 99999999999"},
      {5, "2", "ERROR: Command-line argument 5 (current method) must lie between 0 and 1: 2"},
      {6, "2", "ERROR: Command-line argument 6 (bed method) must lie between 0 and 1: 2"},
      {6, "1.5", "ERROR: Command-line argument 6 (bed method) is not a number: 1.5"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {cards, sim, "2", "1", "1", "1"};
    // The other arguments stay valid, so the message can come from this one alone. For k = 4 the
    // value replaces args[3], the water-level method.
    args[static_cast<size_t>(c.k - 1)] = c.value;
    EXPECT_EQ(run(args), 1) << c.value;
    EXPECT_TRUE(has_line(c.message)) << out();
    EXPECT_EQ(out().find("START OF SIMULATION"), std::string::npos);
    EXPECT_NE(read("TAV_DIAG.txt").find(std::string(c.message) + "\n"), std::string::npos) << c.message;
  }

  // Each input gives good answers up to the bad one, in the order interval, water level, current,
  // bed. In 2, 0, -1 the interval and the water-level method pass and -1 is refused as the current
  // method.
  struct Answer {
    const char* input;
    const char* message;
  } answers[] = {
      {"0\n", "ERROR: The answer for the steering interval must be a positive number of hours: 0"},
      {"nan\n", "ERROR: The answer for the steering interval must be a positive number of hours: nan"},
      {"2\n4\n", "ERROR: The answer for the water-level method must lie between 0 and 3: 4"},
      {"2\n0\n-1\n", "ERROR: The answer for the current method must lie between 0 and 1: -1"},
      {"2\n0\n0\n7\n", "ERROR: The answer for the bed method must lie between 0 and 1: 7"},
  };
  for (const Answer& a : answers) {
    EXPECT_EQ(run({}, cards + "\n" + sim + "\n" + a.input), 1) << a.input;
    EXPECT_TRUE(has_line(a.message)) << out();
    EXPECT_NE(read("TAV_DIAG.txt").find(std::string(a.message) + "\n"), std::string::npos) << a.message;
  }
}

TEST_F(RunModes, NameWithoutDirectoryIsRelative) {
  write_cards("bay.tavcards", kNoStepCards);
  // The working directory belongs to the whole process. It is put back before the checks, so that
  // later tests and the removal of dir_ in TearDown do not run from inside the scratch directory.
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  const int status = run({"bay.tavcards"});
  std::filesystem::current_path(cwd);
  EXPECT_EQ(status, 0) << out();
  EXPECT_EQ(run_files.flowdir, "");
  EXPECT_EQ(run_files.diagfile, "TAV_DIAG.txt");
  EXPECT_EQ(grid.gridfile, "bay_grid.h5");
  EXPECT_NE(read("TAV_DIAG.txt").find("END OF SIMULATION"), std::string::npos);
}

TEST_F(RunModes, BadInputStopsWithStatusOne) {
  const std::string cards = write_cards("bay.tavcards", kNoStepCards);
  const std::string sim = write("waves.sim", "");
  const std::string missing = path("nothere.tavcards");
  EXPECT_EQ(run({missing}), 1);
  EXPECT_TRUE(has_line("ERROR: " + missing + " does not exist"));
  EXPECT_TRUE(has_line("Press any key to continue."));
  // The log beside it is this run's, and the pause line stays on the console.
  EXPECT_EQ(read("TAV_DIAG.txt"), "ERROR: " + missing + " does not exist\n");

  // A name the program does not take: told apart from a file that is not there.
  const std::string upper = write("bay.TAVCARDS", kNoStepCards);
  // The file exists, so the message is about its extension: it is compared with case, and
  // .TAVCARDS is not .tavcards.
  EXPECT_EQ(run({upper}), 1);
  EXPECT_TRUE(has_line("ERROR: " + upper + " is neither a TAV-Flow Card File (.tavcards) nor a TAV-Wave Sim File (.sim)"));
  // Here the extension is unknown too, but the missing file is what gets reported.
  EXPECT_EQ(run({path("nothere.txt")}), 1);
  EXPECT_TRUE(has_line("ERROR: File not found: " + path("nothere.txt")));
  EXPECT_NE(read("TAV_DIAG.txt").find("ERROR: File not found: " + path("nothere.txt")), std::string::npos);

  EXPECT_EQ(run({cards, cards}), 1);
  EXPECT_TRUE(has_line("ERROR: Two TAV-Flow Card Files given: the TAV-Wave Sim File is missing"));
  EXPECT_EQ(run({sim, sim}), 1);
  EXPECT_TRUE(has_line("ERROR: Two TAV-Wave Sim Files given: the TAV-Flow Card File is missing"));

  const std::string flp = write("old.flp", "");
  EXPECT_EQ(run({flp}), 1);
  EXPECT_TRUE(has_line("ERROR: " + flp + ": files with extension flp are not supported"));

  const std::vector<std::string> base = {cards, sim, "2", "1", "1", "1"};
  for (int k = 3; k <= 6; ++k) {
    auto args = base;
    args[static_cast<size_t>(k - 1)] = "x" + std::to_string(k);
    EXPECT_EQ(run(args), 1) << k;
    EXPECT_NE(out().find("ERROR: Command-line argument " + std::to_string(k)), std::string::npos) << out();
    EXPECT_EQ(out().find("START OF SIMULATION"), std::string::npos);
  }

  const std::string nodt = write_cards("nodt.tavcards", "SIMULATION_DURATION 1.0\nEND_PARAMETERS\n");
  EXPECT_EQ(run({nodt}), 1);
  EXPECT_TRUE(has_line("ERROR: Invalid time step:"));
  EXPECT_TRUE(has_line("  The card HYDRO_TIMESTEP must give a positive time step"));
  EXPECT_NE(read("TAV_DIAG.txt").find("ERROR: Invalid time step:"), std::string::npos);

  const std::string zero = write_cards("zero.tavcards", "HYDRO_TIMESTEP 0\nEND_PARAMETERS\n");
  EXPECT_EQ(run({zero}), 1);
  EXPECT_TRUE(has_line("ERROR: Invalid time step:"));

  const std::string bad = write_cards("bad.tavcards", "HYDRO_TIMESTEP sixty\nEND_PARAMETERS\n");
  EXPECT_EQ(run({bad}), 1);
  // The value that cannot be read leaves the time step unset, which the check refuses.
  EXPECT_TRUE(has_line("WARNING: Could not read TAV-Flow Control file card"));
  EXPECT_TRUE(has_line("ERROR: Invalid time step:"));
}

// The settings are global, so a run has to reset what an earlier one left. b.tavcards has no
// SPIN_UP_ITERATIONS card: without a reset the 3 from a.tavcards would stay in nspinup.
TEST_F(RunModes, SeveralRunsInOneProcessStartAfresh) {
  const std::string a = write_cards("a.tavcards", "HYDRO_TIMESTEP 60\nSPIN_UP_ITERATIONS 3\nEND_PARAMETERS\n");
  const std::string b = write_cards("b.tavcards", kNoStepCards);
  EXPECT_EQ(run({a}), 0);
  EXPECT_EQ(flow_time.nspinup, 3);
  // Started by hand between the runs, so that the count checked below is zero through the reset
  // and not because no watch was in the table.
  watch_start("left over");  // a stop-watch of the earlier run
  EXPECT_EQ(run({b}), 0);
  EXPECT_EQ(watch_data.nwatches, 0);
  EXPECT_EQ(flow_time.nspinup, 0);
  EXPECT_EQ(run_files.cardbase, "b");
}

}  // namespace tav::testing

namespace tav::testing {

using namespace support;

// After a fatal stop the program waits for one line, but only when the routine asked for a wait
// and input is a terminal; a stop without a wait never reads, so a script's input is not eaten.
TEST_F(RunModes, StopWaitsForOneLineOnlyOnATerminal) {
  const std::string missing = path("nothere.tavcards");
  // A start date of just the year ends the run through a stop that asks for no wait, unlike a
  // missing control file.
  const std::string nodate = write_cards("nodate.tavcards", "STARTING_DATE_TIME 2012\nEND_PARAMETERS\n");
  struct Case {
    std::string arg;
    bool interactive;
    const char* next_line;  // what input still holds after the run
  } cases[] = {
      {missing, true, "second"},  // pause line, then one line read
      {missing, false, "first"},  // not a terminal: nothing read
      {nodate, true, "first"},    // stop at once, without a wait
  };
  for (const auto& c : cases) {
    // run() cannot serve here: it passes false for a terminal and keeps its input stream to
    // itself, while this test has to read on from where the program stopped.
    ConsoleCapture con("first\nsecond\n", c.interactive);
    EXPECT_EQ(model_main({c.arg}, con.console()), 1) << con.text();
    std::string next;
    // The line left over tells how much was consumed: second means that one line was read, first
    // that none was.
    std::getline(con.input(), next);
    EXPECT_EQ(next, c.next_line) << c.arg << " interactive " << c.interactive;
  }
}

}  // namespace tav::testing
