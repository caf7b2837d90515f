// The diagnostic log and file replacement: a log that is complete at any moment, and a result
// file that is never seen half written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/console.h"
#include "core/parallel.h"
#include "core/platform.h"
#include "core/stop.h"
#include "support/scratch.h"

namespace tav {
namespace {

std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class InScratchDir : public ::testing::Test {
 protected:
  void TearDown() override {
    diag_reset();
    console_attach(Console{});
  }
  support::ScratchDir scratch_{"core"};
  const std::filesystem::path dir_ = scratch_.path();
};

using DiagLog = InScratchDir;
using AtomicWrite = InScratchDir;

TEST_F(DiagLog, EveryLineIsInTheFileAsSoonAsItIsWritten) {
  const auto log = dir_ / "TAV_DIAG.txt";
  { std::ofstream(log) << "old run\n"; }
  diag_set_path(log.string());
  diag_create();
  EXPECT_EQ(slurp(log), "");  // a new run's log starts empty
  {
    DiagBlock block;
    diag(" first");
    EXPECT_EQ(slurp(log), " first\n");  // readable while the block is still open
    {
      DiagBlock nested;  // a block inside a block keeps the one open log
      diag(" second");
    }
    diag(" third");
    EXPECT_EQ(slurp(log), " first\n second\n third\n");
  }
  diag("outside a block");  // opened, appended and closed
  EXPECT_EQ(slurp(log), " first\n second\n third\noutside a block\n");
}

TEST_F(DiagLog, StopWritesThePauseLineAndCarriesTheWait) {
  std::ostringstream out;
  console_attach(Console{&out, nullptr, false});
  try {
    stop_run("Press any key to continue.");
    FAIL() << "stop_run returned";
  } catch (const RunStop& s) {
    EXPECT_TRUE(s.wait);
    EXPECT_EQ(s.status, 1);
  }
  try {
    stop_run("", false);
  } catch (const RunStop& s) {
    EXPECT_FALSE(s.wait);
  }
  EXPECT_EQ(out.str(), "Press any key to continue.\n");  // no line for an empty pause

  // A pause without a stop reads one line on a terminal only.
  for (bool terminal : {false, true}) {
    std::istringstream in("a\nb\n");
    console_attach(Console{&out, &in, terminal});
    pause_run("  Press any key to continue.");
    std::string next;
    std::getline(in, next);
    EXPECT_EQ(next, terminal ? "b" : "a");
  }
}

// The log is the run's record: an ERROR line and the report's lines after it up to the stop, and
// a WARNING line, reach it from the console; the pause line does not; a line written to both
// channels is logged once.
TEST_F(DiagLog, ErrorAndWarningLinesReachTheLog) {
  const auto log = dir_ / "TAV_DIAG.txt";
  std::ostringstream out;
  console_attach(Console{&out, nullptr, false});
  diag_set_path(log.string());
  con("Reading Grid");
  con("WARNING: Could not read TAV-Flow Control file card");
  con("GRID_ORIGIN_X");  // a warning's detail stays on the console unless written to both
  both(" KEYWORD not found");
  con("   ERROR: Number of neighboring cells at node 1 greater than 8");
  con("  Line 12 of bay.2dm");
  EXPECT_THROW(stop_run("  Press any key to continue."), RunStop);
  con("after the stop");
  EXPECT_EQ(slurp(log),
            "WARNING: Could not read TAV-Flow Control file card\n KEYWORD not found\n"
            "   ERROR: Number of neighboring cells at node 1 greater than 8\n  Line 12 of bay.2dm\n");
  EXPECT_EQ(out.str(),
            "Reading Grid\nWARNING: Could not read TAV-Flow Control file card\nGRID_ORIGIN_X\n KEYWORD not found\n"
            "   ERROR: Number of neighboring cells at node 1 greater than 8\n  Line 12 of bay.2dm\n"
            "  Press any key to continue.\nafter the stop\n");
}

// The log's place is checked before anything is opened there: a directory or a FIFO in its place
// gives the reason (and the run no log), never a blocked run; a missing directory cannot hold it.
TEST_F(DiagLog, OnlyARegularFileIsTakenAsTheLog) {
  std::filesystem::create_directories(dir_ / "dir" / "TAV_DIAG.txt");
  ASSERT_EQ(::mkfifo((dir_ / "TAV_DIAG.txt").c_str(), 0644), 0);
  struct Case {
    std::filesystem::path place;
    const char* problem;
  } cases[] = {
      {dir_ / "dir" / "TAV_DIAG.txt", "is not a regular file"},
      {dir_ / "TAV_DIAG.txt", "is not a regular file"},
      {dir_ / "nodir" / "TAV_DIAG.txt", "cannot be created"},
      {dir_ / "ok.txt", ""},
  };
  for (const Case& c : cases) {
    diag_reset();
    diag_set_path(c.place.string());
    EXPECT_EQ(diag_start(), c.problem) << c.place;
    diag("a line");  // dropped when there is no log; never blocks
    EXPECT_EQ(diag_path().empty(), *c.problem != 0) << c.place;
  }
  EXPECT_EQ(slurp(dir_ / "ok.txt"), "a line\n");
}

// A log moved to a place where it cannot be: one that the run's first lines started stays the
// log (the error that follows goes there too); one not yet started leaves the run without a log.
TEST_F(DiagLog, AMoveThatFailsKeepsALogAlreadyStarted) {
  const auto first = dir_ / "TAV_DIAG.txt";
  const auto nowhere = (dir_ / "nodir" / "TAV_DIAG.txt").string();
  diag_set_path(first.string());
  diag("WARNING: a card");
  EXPECT_EQ(diag_move(nowhere), "cannot be created");
  diag("ERROR: the move");
  EXPECT_EQ(slurp(first), "WARNING: a card\nERROR: the move\n");

  diag_reset();
  std::filesystem::remove(first);
  diag_set_path(first.string());
  EXPECT_EQ(diag_move(nowhere), "cannot be created");
  diag("ERROR: the move");
  EXPECT_TRUE(diag_path().empty());
  EXPECT_FALSE(std::filesystem::exists(first));
}

// A routine's fatal stop: its lines on the console, and in the log when it says so or when they
// are an ERROR report; the pause line (the usual one unless given) on the console only; the wait
// it asks for.
TEST_F(DiagLog, FatalStopWritesItsLinesOnItsChannel) {
  const auto log = dir_ / "TAV_DIAG.txt";
  diag_set_path(log.string());
  struct Case {
    Channel channel;
    const char* first;
    const char* pause;  // nullptr: the default
    bool wait;
    std::string console, log;
  };
  const Case cases[] = {
      {Channel::Both, "ERROR: one", nullptr, true, "ERROR: one\n  two\n  Press any key to continue.\n",
       "ERROR: one\n  two\n"},
      {Channel::Console, "ERROR: one", nullptr, true, "ERROR: one\n  two\n  Press any key to continue.\n",
       "ERROR: one\n  two\n"},
      {Channel::Both, " one", "", false, " one\n  two\n", " one\n  two\n"},
      {Channel::Console, " one", "Press any key to continue", true, " one\n  two\nPress any key to continue\n", ""},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    console_attach(Console{&out, nullptr, false});
    diag_create();
    const std::string second = "  two";
    try {
      if (c.pause)
        fatal_stop(c.channel, {c.first, second}, c.pause, c.wait);
      else
        fatal_stop(c.channel, {c.first, second});
      FAIL() << "fatal_stop returned";
    } catch (const RunStop& s) {
      EXPECT_EQ(s.wait, c.wait);
      EXPECT_EQ(s.status, 1);
    }
    EXPECT_EQ(out.str(), c.console);
    EXPECT_EQ(slurp(log), c.log);
  }
}

TEST_F(AtomicWrite, ReplacesWholeOrNotAtAll) {
  const auto target = dir_ / "result.txt";
  ASSERT_TRUE(write_file_atomically(target.string(), "first\n"));
  ASSERT_TRUE(write_file_atomically(target.string(), "second\n"));
  EXPECT_EQ(slurp(target), "second\n");

  // A target that cannot be replaced (here a directory) is left as it was, and no temporary
  // file is left beside it.
  const auto blocked = dir_ / "blocked";
  std::filesystem::create_directories(blocked / "inside");
  EXPECT_FALSE(write_file_atomically(blocked.string(), "lost\n"));
  EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
  // A directory that does not exist: nothing is written anywhere.
  EXPECT_FALSE(write_file_atomically((dir_ / "no_such_dir" / "x.txt").string(), "lost\n"));

  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 2);  // result.txt and blocked
}

// A device at the place of a file written whole takes the content and stays a device: a link to
// /dev/null takes it, one to /dev/full refuses it, and neither link is replaced by a file (as root
// a rename would replace the device itself). remove_output_file leaves a device alone too.
TEST_F(AtomicWrite, DevicesTakeTheContentAndStay) {
  const auto null_link = dir_ / "null.txt", full_link = dir_ / "full.txt";
  std::filesystem::create_symlink("/dev/null", null_link);
  std::filesystem::create_symlink("/dev/full", full_link);
  EXPECT_TRUE(write_file_atomically(null_link.string(), "to nowhere\n"));
  EXPECT_FALSE(write_file_atomically(full_link.string(), "no room\n"));
  EXPECT_TRUE(remove_output_file(null_link.string()));
  for (const auto& link : {null_link, full_link}) {
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
    EXPECT_TRUE(is_character_device(link.string())) << link;
  }
  const auto plain = dir_ / "plain.txt";
  std::ofstream(plain) << "old\n";
  EXPECT_TRUE(remove_output_file(plain.string()));
  EXPECT_FALSE(std::filesystem::exists(plain));
  EXPECT_TRUE(remove_output_file((dir_ / "nothing.txt").string()));
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 2);  // the two links, no temporary file
}

// SIGTERM and SIGINT only note the signal; stop_if_signalled stops where the run is complete, with
// its ERROR line on the console and in the log; a second signal finds the earlier action again.
// What may bring the process down is tried in a child, which writes nothing to the console or the
// log and changes nothing here; how it ended is all that comes back.
TEST_F(DiagLog, ChildProcessTriesWhatMayFault) {
  const auto log = dir_ / "TAV_DIAG.txt";
  diag_set_path(log.string());
  diag_create();
  std::ostringstream out;
  console_attach(Console{&out, nullptr, false});
  int touched = 0;
  EXPECT_EQ(run_in_child([&] {
              touched = 1;
              both("WARNING: from the child");
            }),
            ChildEnd::Returned);
  EXPECT_EQ(run_in_child([] { fatal_stop(Channel::Both, {"ERROR: refused in order"}); }), ChildEnd::Threw);
  EXPECT_EQ(run_in_child([] { ::raise(SIGSEGV); }), ChildEnd::Fault);
  EXPECT_EQ(run_in_child([] { ::_exit(1); }), ChildEnd::Fault);  // a sanitizer's fault report
  EXPECT_EQ(run_in_child([] { ::pause(); }, 1), ChildEnd::Fault);
  EXPECT_EQ(touched, 0);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(slurp(log), "");
}

TEST_F(DiagLog, SignalsStopTheRunWhereItChecks) {
  const auto log = dir_ / "TAV_DIAG.txt";
  diag_set_path(log.string());
  for (int sig : {SIGTERM, SIGINT}) {
    std::ostringstream out;
    console_attach(Console{&out, nullptr, false});
    diag_create();
    catch_stop_signals();
    EXPECT_NO_THROW(stop_if_signalled("at 0.5000 hrs"));
    ASSERT_EQ(::raise(sig), 0);
    EXPECT_EQ(stop_signal(), sig);
    const std::string line = "ERROR: The run was stopped by " + signal_name(sig) + " at 0.5000 hrs";
    try {
      stop_if_signalled("at 0.5000 hrs");
      FAIL() << "no stop";
    } catch (const RunStop& s) {
      EXPECT_EQ(s.status, 1);
      EXPECT_FALSE(s.wait);
    }
    EXPECT_EQ(out.str(), line + "\n");
    EXPECT_EQ(slurp(log), line + "\n");
    // The handler was used up by the signal; the run's end restores what was there before.
    struct sigaction now{};
    ::sigaction(sig, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    release_stop_signals();
  }
  // A new run starts without the old signal.
  catch_stop_signals();
  EXPECT_EQ(stop_signal(), 0);
  release_stop_signals();
}

// Another program's work counts, and the sampler takes a figure only once the interval has
// passed: a child process that spins between two samples is at least part of a processor.
TEST(BusyElsewhere, CountsOtherProcessesOnceTheIntervalHasPassed) {
  BusyElsewhere others;
  EXPECT_LT(others.sample(0.2), 0.0);  // nothing to compare with yet
  EXPECT_LT(others.sample(60.0), 0.0);  // too soon
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    timespec start{}, now{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    volatile double x = 0.0;
    do {
      for (int i = 0; i < 100000; ++i) x = x + 1.0;
      clock_gettime(CLOCK_MONOTONIC, &now);
    } while ((now.tv_sec - start.tv_sec) + 1e-9 * (now.tv_nsec - start.tv_nsec) < 0.5);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const double busy = others.sample(0.2);
  EXPECT_GE(busy, 0.2);
  EXPECT_LE(busy, 1.05 * static_cast<double>(processors_online()) + 0.1);
}

// The run time's wait chosen at the start: long only while other programs leave at least half of
// the processors free; unknown counts as busy.
TEST(BusyElsewhere, TheStartsWaitFollowsTheMachine) {
  struct Case {
    double busy;
    int processors;
    long want;
  };
  const long lng = long_wait_polls(), shrt = kShortWaitPolls;
  const Case cases[] = {{0.0, 8, lng},  {3.9, 8, lng},  {4.0, 8, shrt}, {8.5, 8, shrt},
                        {-1.0, 8, shrt}, {0.2, 1, lng}, {0.6, 1, shrt}};
  for (const Case& c : cases)
    EXPECT_EQ(wait_polls_for_machine(c.busy, c.processors), c.want) << c.busy << " of " << c.processors;
}

}  // namespace
}  // namespace tav
