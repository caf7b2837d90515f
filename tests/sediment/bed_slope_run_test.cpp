// The bed-slope corrections through whole runs: a seiche over a trough, one step with each
// capacity formula the program has, without a correction, with Dey's and with Bailard's. Up the
// slope the current must find the sand harder to carry, down it easier.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "grid/grid.h"
#include "sediment/sediment.h"
#include "support/flow_basin.h"
#include "support/run_fixture.h"

namespace tav {
namespace {

class BedSlopeRuns : public support::RunFixture {
 protected:
  // A basin of 20 x 3 cells of 10 m, 2 m deep at both walls and 4 m in the middle (slopes of
  // 0.02), its surface tilted by 0.2 m, high in the west: one step of 10 s with the given formula
  // and correction. The water starts to run east everywhere, down the western slope and up the
  // eastern one. The capacities and suspended fractions of the step, and the sign of the slope
  // along the current (0 next to the middle and the walls, where it is not clear).
  struct Result {
    std::vector<float> cap, rsk;
    std::vector<int> sl;
  };
  Result run_step(const std::string& formula, const std::string& correction) {
    support::FlowBasin b;
    b.d = 10.0f;
    b.amp = 0.5f;
    std::istringstream in(b.tel_text());
    std::string tel, line;
    std::getline(in, line);
    tel += line + "\n";
    std::getline(in, line);
    tel += line + "\n";
    while (std::getline(in, line)) {
      const int id = std::stoi(line.substr(0, line.find(' ')));
      const int i = (id - 1) % b.nx + 1;
      const double depth = 3.0 - 0.02 * std::fabs(b.x(i) - 100.0);
      tel += line.substr(0, line.rfind(' ') + 1) + std::to_string(depth) + "\n";
    }
    const std::string cards = b.write(scratch_, "slope",
                                      "TAV_VERSION 3.8\nHYDRO_TIMESTEP 10\nDURATION_RUN 0.00277778\n"
                                      "DURATION_RAMP 0\nINITIAL_CONDITION_FILE ic.h5\n"
                                      "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2\n"
                                      "TRANSPORT_FORMULA " + formula + "\nBEDSLOPE_TRANSPORT_FORMULATION " +
                                          correction + "\nEND_PARAMETERS\n");
    write("slope.tel", tel);
    EXPECT_EQ(run({cards}), 0) << out();
    Result r;
    for (int id = 1; id <= b.nx * b.ny; ++id) {
      const int k = grid.indmap(id);  // a long grid numbers its cells a column at a time
      r.cap.push_back(sedstate.CtstarP(k, 1));
      r.rsk.push_back(sedstate.rsk(k, 1));
      const double x = b.x((id - 1) % b.nx + 1);
      r.sl.push_back(x > 20.0 && x < 90.0 ? -1 : x > 110.0 && x < 180.0 ? 1 : 0);
    }
    return r;
  }
};

TEST_F(BedSlopeRuns, CorrectionsFollowTheSlopeWithEveryFormula) {
  int formulas = 0;
  for (const char* formula : {"LUND-KAVO", "VAN_RIJN", "WATANABE", "SOULSBY", "WU"}) {
    SCOPED_TRACE(formula);
    const Result none = run_step(formula, "NONE");
    float largest = 0.0f;
    for (float c : none.cap) largest = std::max(largest, c);
    // A formula the program does not compute yet leaves no capacity to correct.
    if (largest <= 0.0f && std::string(formula) != "LUND-KAVO") continue;
    ASSERT_GT(largest, 0.0f);
    ++formulas;
    for (const char* correction : {"DEY", "BAILARD"}) {
      SCOPED_TRACE(correction);
      const Result cor = run_step(formula, correction);
      int compared = 0;
      for (size_t i = 0; i < none.cap.size(); ++i) {
        ASSERT_TRUE(std::isfinite(cor.cap[i])) << i;
        EXPECT_GE(cor.cap[i], 0.0f) << i;
        EXPECT_GE(cor.rsk[i], 0.0f) << i;
        EXPECT_LE(cor.rsk[i], 1.0f) << i;
        if (none.sl[i] == 0 || none.cap[i] < 1e-4f) continue;
        ++compared;
        // Up the slope less, down the slope more.
        if (none.sl[i] > 0) {
          EXPECT_LT(cor.cap[i], none.cap[i]) << i;
        } else {
          EXPECT_GT(cor.cap[i], none.cap[i]) << i;
        }
      }
      EXPECT_GT(compared, 0);
    }
  }
  EXPECT_GE(formulas, 1);
}

}  // namespace
}  // namespace tav
