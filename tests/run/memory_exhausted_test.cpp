// Memory that runs out is bad input too (a grid too large for the machine, a control file of one
// enormous line): the run ends as every stop does, with ERROR lines on the console and in the
// log and status 1, never an abort. Each case runs in a fresh process whose address space is
// limited to a little more than it already uses.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "support/run_fixture.h"

namespace tav::testing {
namespace {

using namespace support;

class MemoryExhausted : public RunFixture {
 protected:
  // Allows `extra` bytes of address space beyond what the process holds now.
  static void limit_address_space(long long extra) {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    statm >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages * ::sysconf(_SC_PAGESIZE) + extra);
    rlimit r{limit, limit};
    ::setrlimit(RLIMIT_AS, &r);
  }
};

// A telescoping row of 100000 cells (a 3.5 MB file) needs some 150 MB once its geometry is built.
std::string long_row() {
  constexpr int n = 100000;
  std::string tel = "a long row of cells\n0 0 0 " + std::to_string(n) + "\n";
  for (int k = 1; k <= n; ++k) {
    tel += std::to_string(k) + " " + std::to_string(10 * k - 5) + " 5 10 10 0 0 " + std::to_string(k < n ? k + 1 : 0) +
           " 0 0 0 " + std::to_string(k - 1) + " 0 1.0\n";
  }
  return tel;
}

TEST_F(MemoryExhausted, StopsWithAnErrorInsteadOfAborting) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs an unlimited address space";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string row = write("row.tavcards", kNoStepCards);
  write("row.tel", long_row());
  // Two million comment lines in the control file: their records are the first thing that runs out.
  std::string comments;
  for (int k = 0; k < 2000000; ++k) comments += "!\n";
  const std::string huge = write("huge.tavcards", comments + kNoStepCards);
  write("huge.tel", kTinyGrid);
  struct Case {
    std::string cards;
    std::string first_error;
  } cases[] = {
      {row, "ERROR: Not enough memory for the grid of " + path("row.tel")},
      {huge, "ERROR: Could not read TAV-Flow Card File: " + huge},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          limit_address_space(64LL << 20);
          const int status = run({c.cards});
          const std::string log = read("TAV_DIAG.txt");
          const bool ok = status == 1 && has_line(c.first_error) && log.find(c.first_error + "\n") != std::string::npos;
          if (!ok) std::fprintf(stderr, "status %d\n%s\nlog:\n%s", status, out().c_str(), log.c_str());
          std::_Exit(ok ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "")
        << c.first_error;
  }
}

// A failure that no routine reports (here the console's input failing) still ends the run with
// ERROR lines and status 1, not with an escaped exception.
TEST_F(MemoryExhausted, AnyOtherFailureEndsWithAnErrorLine) {
  struct FailingInput : std::streambuf {
    int_type underflow() override { throw std::runtime_error("console input failed"); }
  } failing;
  std::istream in(&failing);
  in.exceptions(std::ios::badbit);
  std::ostringstream console;
  EXPECT_EQ(model_main({}, Console{&console, &in, false}), 1);
  console_attach(Console{});
  EXPECT_NE(console.str().find("ERROR: The run stopped on an unexpected failure\nERROR: console input failed\n"),
            std::string::npos)
      << console.str();
}

}  // namespace
}  // namespace tav::testing
