/*
 * Checks the table of named stopwatches: lookup, accumulated times, the report and the stops on
 * misuse. A name gets the next number, counted from 1, when it is first used, and later calls may
 * give either the name or that number. The table is global, so the fixture allocates it before
 * each test and frees it after.
 */
#include "services/stopwatch.h"

#include <gtest/gtest.h>

#include <string>

#include "support/console.h"
#include "support/stops.h"

namespace tav {
namespace {

using support::ConsoleCapture;
using support::lines_of_stop;
using Lines = std::vector<std::string>;

class Watches : public ::testing::Test {
 protected:
  void SetUp() override { watch_alloc(); }
  void TearDown() override { watch_free(); }
};

TEST_F(Watches, NamedWatchesAccumulate) {
  int n = 0;
  watch_start("flow", &n);
  EXPECT_EQ(n, 1);
  watch_start("sediment", &n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(watch_index("flow"), 1);
  EXPECT_EQ(watch_index("flow                 "), 1);  // trailing blanks do not count
  const double t1 = watch_stop("flow");
  EXPECT_GE(t1, 0.0);
  EXPECT_FALSE(watch_data.watches[0].running);
  watch_start("flow");
  // Stopping by number returns the total of both runs of "flow", so it cannot be less than t1.
  const double t2 = watch_stop(std::nullopt, 1);
  EXPECT_GE(t2, t1);
  // Names are kept to 20 characters.
  EXPECT_EQ(watch_index("a_very_long_watch_name_1"), watch_index("a_very_long_watch_name_2"));

  ConsoleCapture con;
  watch_report();
  const Lines lines = con.lines();
  // Three lines for each of three watches: "flow", "sediment" and the long name, which the lookup
  // just above added once for both spellings.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "Watch Name:    flow");
  EXPECT_EQ(lines[1].rfind("  CPU Time:    ", 0), 0u);
  EXPECT_EQ(lines[2].substr(lines[2].size() - 4), " sec");
}

TEST_F(Watches, MisuseStopsAtOnce) {
  // waited starts as true so that the stop has to clear it: these errors end without waiting for a
  // key.
  bool waited = true;
  for (int i = 1; i <= kMaxWatches; ++i) watch_index("w" + std::to_string(i));
  EXPECT_EQ(lines_of_stop([] { watch_index("one too many"); }, &waited),
            (Lines{"ERROR: Maximum size of watches 50 exceeded"}));
  EXPECT_FALSE(waited);

  // Emptying the full table starts the numbering again, so "a" is watch 1 and "b" watch 2 in the
  // messages below.
  watch_free();
  watch_start("a");
  EXPECT_EQ(lines_of_stop([] { watch_start("a"); }), (Lines{"ERROR: Trying to starts running watch: 1"}));
  watch_index("b");
  EXPECT_EQ(lines_of_stop([] { watch_stop("b"); }, &waited), (Lines{"ERROR: Trying to stop inactive watch: 2"}));
  EXPECT_FALSE(waited);
  EXPECT_EQ(lines_of_stop([] { watch_stop(std::nullopt); }),
            (Lines{"ERROR: watch_stop requires a watch name or index"}));
  // The upper limit is the table size of 50, not the two watches in use.
  EXPECT_EQ(lines_of_stop([] { watch_stop(std::nullopt, 51); }), (Lines{"ERROR: Invalid watch index: 51 > 50"}));
  EXPECT_EQ(lines_of_stop([] { watch_stop(std::nullopt, 0); }), (Lines{"ERROR: Invalid watch index: 0 < 1"}));
  EXPECT_EQ(lines_of_stop([] { watch_stop(std::nullopt, -3); }), (Lines{"ERROR: Invalid watch index: -3 < 1"}));
}

}  // namespace
}  // namespace tav
