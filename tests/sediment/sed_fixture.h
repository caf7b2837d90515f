// Sediment settings as the card loop leaves them: a fresh module with its defaults, a control file
// of cards offered to SED_CARDS, and the diagnostic log in a scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/console.h"
#include "hydro/flow_state.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "support/cards.h"
#include "support/scratch.h"
#include "support/stops.h"

namespace tav {

class SedCardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sedpar = SED_PARAMS{};
    sed_classes = Array1<SED_CLASS>{};
    bed_layers = Array1<BED_LAYER>{};
    hydro = HYDRO_PARAMS{};
    flow_time = FLOW_TIME{};
    run_files = RUN_FILES{};
    run_files.mpfile = "run_mp.h5";
    run_files.flowdir = scratch_.dir();
    // Each case its own log.
    std::filesystem::remove(scratch_.path("TAV_DIAG.txt"));
    diag_set_path(scratch_.path("TAV_DIAG.txt"));
    SED_DEFAULT();
  }
  void TearDown() override { diag_set_path(""); }

  // Offers every card of the text to SED_CARDS; the keywords it did not take.
  std::vector<std::string> cards(const std::string& text) { return support::feed_cards(text, SED_CARDS); }
  // The console lines of cards that must stop the run (status 1), and whether the stop waits.
  std::vector<std::string> stop_lines(const std::string& text, bool* waited = nullptr) {
    return support::lines_of_stop([&] { cards(text); }, waited);
  }
  std::string log() const { return scratch_.read("TAV_DIAG.txt"); }
  bool log_has(const std::string& line) const { return log().find(line + "\n") != std::string::npos; }

  support::ScratchDir scratch_{"sed"};
};

}  // namespace tav
