// Shared set-up of the output tests: the dataset-test fixture with fresh output, hot-start,
// sediment, salinity, statistics and wind records, cards fed through the output handlers, and
// the h5py and Tecplot checkers run on the files written.
#pragma once

#include <cstdio>
#include <string>

#include "hydro/flow_state.h"
#include "io/io.h"
#include "met/wind_data.h"
#include "processes/processes.h"
#include "sediment/sediment.h"
#include "steering/steering.h"
#include "support/cards.h"
#include "io_fixture.h"

namespace tav::testing_io {

// What a checker script of this folder printed; its exit status in `status`.
inline std::string run_script(const std::string& script, const std::string& args, int* status = nullptr) {
  const std::string cmd = std::string("/usr/bin/python3 ") + TAV_SOURCE_DIR + "/tests/io/" + script + " " + args;
  std::string text;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  while (p && fgets(buf, sizeof buf, p)) text += buf;
  const int s = p ? pclose(p) : -1;
  if (status) *status = s;
  return text;
}

class OutputTest : public IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    hydro = HYDRO_PARAMS{};
    sedpar = SED_PARAMS{};
    sedstate = SED_STATE{};
    bed_layers = Array1<BED_LAYER>{};
    saldata = SAL_DATA{};
    wind = WIND_DATA{};
    run_control.runmode = RUN_FLOW_ONLY;
    run_control.inputversion = 3.8f;
    stat_data = STAT_DATA{};
    q3d = Q3D_DATA{};
    wavefields = WAVE_FORCING_FIELDS{};
    coupling = COUPLING_DATA{};
    roller = ROLLER_DATA{};
    HOTSTART_DEFAULT();
    OUTPUT_DEFAULT();
  }
  void TearDown() override {
    OUTPUT_CLOSE();
    IoTest::TearDown();
  }

  // The cards offered to the output and hot-start handlers as the card loop does; returns the
  // keywords neither took.
  static std::vector<std::string> cards(const std::string& text) {
    return support::feed_cards(text, [](const std::string& k, bool& found) {
      HOTSTART_CARDS(k, found);
      if (!found) OUTPUT_CARDS(k, found);
    });
  }

  // The flow-side wave fields of a run with waves in run mode `mode`, cell k (dummy cells too)
  // filled with: height 0.5 k, period 6 + k, direction (0.6, -0.8) and angle -0.01 k (a column
  // of its own), forcing (0.3 k, 0.4 k), orbital velocity 0.05 k, dissipation 10 k.
  static void waves_on_cells(int mode) {
    run_control.runmode = mode;
    COUPLING_ALLOC();
    WAVE_FORCING_FIELDS& w = wavefields;
    for (int i = 1; i <= grid.ncellsD; ++i) {
      const float k = static_cast<float>(i);
      w.Whgt(i) = 0.5f * k;
      w.Wper(i) = 6.0f + k;
      w.wunitx(i) = 0.6f;
      w.wunity(i) = -0.8f;
      w.waveangle(i) = -0.01f * k;
      w.wavestrx(i) = 0.3f * k;
      w.wavestry(i) = 0.4f * k;
      w.Worb(i) = 0.05f * k;
      w.wavediss(i) = 10.0f * k;
    }
  }

  // The h5py listing of an OLVA file: one line per dataset (path|kind|units|times|last row).
  std::vector<std::string> listing(const std::string& file) const {
    int status = 0;
    const std::string text = run_script("list_olva_datasets.py", "'" + file + "'", &status);
    EXPECT_EQ(status, 0) << text;
    return lines_of(text);
  }
};

}  // namespace tav::testing_io
