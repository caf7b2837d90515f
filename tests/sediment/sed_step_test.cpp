// The sediment step's outer iterations: the convergence test of one and several size classes,
// the iteration lines byte for byte, and the lines a whole run writes on the console and in the
// log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sediment/sediment.h"
#include "support/run_fixture.h"

namespace tav {
namespace {

TEST(SedConvergence, OneAndSeveralClasses) {
  struct Row {
    const char* what;
    bool single;
    float r, rp, e, ep;
    bool done;
  };
  const float t = 1e-8f;
  const std::vector<Row> rows = {
      {"one: residual at the tolerance", true, 1e-8f, 0.5f, 0, 0, true},
      {"one: residual still falling fast", true, 1e-3f, 2e-3f, 0, 0, false},
      {"one: residual change within 1e-8", true, 1e-3f, 1e-3f + 5e-9f, 0, 0, true},
      {"one: residual change within 1 %", true, 1e-3f, 1.009e-3f, 0, 0, true},
      {"one: first test, nothing before", true, 1e-3f, 0.0f, 0, 0, false},
      {"several: both at their tolerances", false, 1e-9f, 0, 1e-9f, 0, true},
      {"several: residual passes, fractions move", false, 1e-9f, 0, 1e-3f, 0, false},
      {"several: both changes small", false, 1e-3f, 1e-3f + 5e-8f, 1e-3f, 1e-3f + 5e-7f, true},
      {"several: residual within 1 %, fractions within 1 %", false, 1e-3f, 1.005e-3f, 2e-2f, 2.01e-2f, true},
      {"several: residual within 1 %, fractions not", false, 1e-3f, 1.005e-3f, 2e-2f, 3e-2f, false},
      // The fractions' relative test is taken only once the residual has passed.
      {"several: residual not, fractions within 1 %", false, 1e-3f, 2e-3f, 2e-2f, 2.01e-2f, false},
  };
  for (const Row& r : rows) EXPECT_EQ(SED_CONV_TEST(r.single, r.r, r.rp, r.e, r.ep, t, t), r.done) << r.what;
}

TEST(SedConvergence, IterationLines) {
  EXPECT_EQ(SED_ITER_LINE(20, 1.2346e-3f, 6.7e-5f, true), "             20    0.1235E-02    0.6700E-04 ");
  EXPECT_EQ(SED_ITER_LINE(1, 0.0f, 0.0f, false), "              1    0.0000E+00 ");
  EXPECT_EQ(SED_ITER_LINE(1234567, 2.5e12f, 0.0f, false), "        1234567    0.2500E+13 ");
}

class SedStepRuns : public support::RunFixture {};

// A step that converges at once writes its header and its line on the console and the same
// pair in the log.
TEST_F(SedStepRuns, HeaderAndLastIterationInTheLog) {
  const std::string c = write_cards("sed.tavcards",
                                    "TAV_VERSION 3.8\nHYDRO_TIMESTEP 60.0\nDURATION_RUN 0.0333334\n"
                                    "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2\nEND_PARAMETERS\n");
  ASSERT_EQ(run({c}), 0) << out();
  const auto lines = out_lines();
  int headers = 0;
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i] == " Sediment: iter      Ctk_res") {
      ++headers;
      EXPECT_EQ(lines[i + 1].substr(0, 16), "              1 ") << lines[i + 1];
    }
  EXPECT_GE(headers, 2);  // one per step
  const std::string log = read("TAV_DIAG.txt");
  EXPECT_NE(log.find(" Sediment: iter      Ctk_res\n              1    "), std::string::npos);
}

}  // namespace
}  // namespace tav
