// The sediment block of the run summary: whole set-ups of tav2d (in-process) against golden
// blocks, the same lines in the log as on the console, the lines that depend on a setting, and
// the fixed-field numbers (overflow, leading zeros, the fraction statistics).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/array.h"
#include "grid/grid.h"
#include "io/datasets.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "support/console.h"
#include "support/run_fixture.h"
#include "support/scratch.h"

namespace tav {
namespace {

using namespace support;
using Lines = std::vector<std::string>;

// The sediment block of a transcript: the empty line before "Sediment Transport:" and every line
// up to the next empty line (the block itself has none).
Lines sediment_block(const Lines& all) {
  for (size_t i = 1; i < all.size(); ++i) {
    if (all[i].rfind("Sediment Transport:", 0) != 0 || !all[i - 1].empty()) continue;
    Lines b{""};
    for (size_t j = i; j < all.size() && !all[j].empty(); ++j) b.push_back(all[j]);
    return b;
  }
  return {};
}

// The golden block; with TAV_UPDATE_GOLDEN set, the block seen is written in its place first.
Lines golden(const std::string& name, const Lines& seen) {
  const std::string file = std::string(TAV_SOURCE_DIR) + "/tests/sediment/golden/" + name;
  if (std::getenv("TAV_UPDATE_GOLDEN")) {
    std::ofstream o(file);
    for (const auto& l : seen) o << l << "\n";
  }
  std::ifstream f(file);
  std::stringstream s;
  s << f.rdbuf();
  return split_lines(s.str());
}

class SedSummaryRuns : public RunFixture {
 protected:
  // A set-up without steps on the two-cell grid (1 m deep), with the given cards.
  int setup(const std::string& extra) {
    std::filesystem::remove(path("TAV_DIAG.txt"));
    return run({write_cards("sed.tavcards", "TAV_VERSION 3.8\nHYDRO_TIMESTEP 60.0\n" + extra + "END_PARAMETERS\n")});
  }
  // The block on the console, the scratch directory shown as <dir>; the log must hold the same.
  Lines block() {
    const Lines log = sediment_block(split_lines(read("TAV_DIAG.txt")));
    Lines con = sediment_block(out_lines());
    EXPECT_EQ(log, con);
    for (auto& l : con)
      if (const auto at = l.find(dir()); at != std::string::npos) l.replace(at, dir().size(), "<dir>");
    return con;
  }
  // A dataset on the two-cell grid; its "file" path for a card.
  std::string dataset(const std::string& name, float a, float b) {
    Array1<float> v(2);
    v(1) = a;
    v(2) = b;
    WRITE_SCAL_DSET(path("bed.h5"), "Bed/", name, v, "mm", 0.0f, 1);
    return "bed.h5 Bed/" + name;
  }
  bool block_has(const std::string& line) {
    for (const auto& l : block())
      if (l == line) return true;
    return false;
  }
};

TEST_F(SedSummaryRuns, GoldenBlocks) {
  ASSERT_EQ(setup(""), 0) << out();
  EXPECT_EQ(block(), (Lines{"", "Sediment Transport:             OFF"}));

  ASSERT_EQ(setup("CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_GRAIN_SIZE 0.2\n"), 0) << out();
  {
    const Lines b = block();
    EXPECT_EQ(b, golden("single_grain.txt", b));
  }

  // Five classes spread around a median from a dataset; layers 2 to 4 take layer 1's composition
  // and are reported with it, layer 5 has its own.
  const std::string d50 = dataset("D50", 0.2f, 0.3f), d50deep = dataset("D50deep", 0.4f, 0.4f);
  ASSERT_EQ(setup("CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_SIZE_CLASS_NUMBER 5\n"
                  "BED_LAYER_BEGIN\n  THICKNESS 0.1\n  COMPOSITION D50_SIGMA\n  SIGMA 1.5\n  D50_DATASET " +
                  d50 + "\nBED_LAYER_END\nBED_LAYER_BEGIN\n  LAYER_ID 5\n  THICKNESS 0.3\n  SIGMA 2.0\n  D50_DATASET " +
                  d50deep + "\nBED_LAYER_END\n"),
            0)
      << out();
  {
    const Lines b = block();
    EXPECT_EQ(b, golden("d50_sigma.txt", b));
  }

  // Percentiles given out of order come out ascending, and only those given.
  const std::string d90 = dataset("D90", 0.5f, 0.6f), d10 = dataset("D10", 0.1f, 0.12f);
  ASSERT_EQ(setup("CALC_SEDIMENT_TRANSPORT ON\nMULTIPLE_GRAIN_SIZES 3 0.1 0.25 0.5\n"
                  "BED_LAYER_BEGIN\n  THICKNESS 0.2\n  COMPOSITION PERCENTILES\n  D90_DATASET " +
                  d90 + "\n  D50_DATASET " + d50 + "\n  D10_DATASET " + d10 + "\nBED_LAYER_END\n"),
            0)
      << out();
  {
    const Lines b = block();
    EXPECT_EQ(b, golden("percentiles.txt", b));
  }

  ASSERT_EQ(setup("CALC_SEDIMENT_TRANSPORT ON\nMULTIPLE_GRAIN_SIZES 3 0.1 0.2 0.4\n"
                  "SEDIMENT_SIZE_CLASS_FRACTIONS 3 1 2 1\nBED_LAYERS_MAX_NUMBER 2\n"),
            0)
      << out();
  {
    const Lines b = block();
    EXPECT_EQ(b, golden("class_fractions.txt", b));
  }
}

// Lines that appear, or read otherwise, under one setting.
TEST_F(SedSummaryRuns, LinesOfSettings) {
  struct Row {
    std::string cards;
    Lines present, absent;
  };
  ASSERT_EQ(setup(""), 0) << out();  // the grid the dataset is written for
  const std::string on = "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2\n", d50 = dataset("D50", 0.2f, 0.3f);
  const std::vector<Row> rows = {
      {on,
       {"    Constant Grain Size Specified", "  Hardbottom:                   OFF", "  Avalanching:                  OFF",
        "    Transport Correction:       NONE", "  Schmidt Number:               1.00",
        "  Concentration profile:        EXPONENTIAL", "    Temporal Scheme:            TWO-LEVEL"},
       {"    Composition Starting Time: ", "  Hiding and Exposure", "    Maximum bed iterations:     10"}},
      // The repose angle is held as its tangent after the set-up and printed in degrees again.
      {on + "USE_AVALANCHING ON\n",
       {"  Avalanching:                  ON", "    Repose angle:                32.00 deg",
        "    Relaxation coefficient:       0.10", "    Maximum iterations:              200"},
       {}},
      {on + "ADAPTATION_METHOD_TOTAL MAX_BED_SUSP_LENGTH\nADAPTATION_METHOD_BED DEPTH_DEPENDANT\n"
            "ADAPTATION_METHOD_SUSPENDED CONSTANT_ALPHA\n",
       {"    Method:                     MAX_BED_SUSP_LENGTH", "  Bed-load Adaptation Coefficient",
        "    Depth dependant factor:     10.00", "  Suspended-load Adaptation Coefficient ",
        "    Adaptation coefficient:      2.00"},
       {"    Adaptation length:          10.00 m"}},
      {on + "D50_DATASET " + d50 + "\n",
       {"    Constant Grain Size Specified", "    WARNING: D50 Dataset will be Ignored", "  Variable D50:                 OFF"},
       {}},
      {on + "BEDSLOPE_TRANSPORT_FORMULATION BAILARD\n",
       {"    Transport Correction:       BAILARD", "    Bed-load coefficient:       1.60",
        "    Susp-load coefficient:      0.02"},
       {}},
      {on + "TOTAL_LOAD_CORR_FACTOR_CONSTANT 0.5\n", {"  Constant Total Load Correction Factor:   0.50"}, {}},
      {on + "TEMPORAL_SCHEME THREE-LEVEL\nIMPLICIT_WEIGHTING_FACTOR 0.5\n",
       {"    Temporal Scheme:            THREE-LEVEL", "    Implicit Weighting Factor:    0.50"},
       {"    Temporal Scheme:            TWO-LEVEL"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cards);
    ASSERT_EQ(setup(r.cards), 0) << out();
    const Lines b = block();
    for (const auto& want : r.present) EXPECT_NE(std::find(b.begin(), b.end(), want), b.end()) << want;
    for (const auto& not_want : r.absent)
      for (const auto& l : b) EXPECT_NE(l.rfind(not_want, 0), 0u) << l;
  }
}

// The statistics over the active cells, on a state set by hand: a class present everywhere gives
// 100 as minimum, maximum and mean, one present in one cell of four its share of the mean.
TEST(SedSummary, FractionStatisticsOverActiveCells) {
  ScratchDir dir{"sedsum"};
  diag_set_path(dir.path("TAV_DIAG.txt"));
  sedpar = SED_PARAMS{};
  sedpar.CALC_SEDIMENT_TRANSPORT = true;
  sedpar.single_grain_size = false;
  sedpar.nsed = 2;
  sedpar.nlay = 2;
  sedpar.HIDING_EXPOSURE_FORMULA = 3;
  sedpar.SEDIMENT_DENSITY = 1.0e8f;
  flow_time = FLOW_TIME{};
  grid.ncells = 4;
  grid.ncellsD = 6;
  SED_STATE& s = sedstate;
  s = SED_STATE{};
  s.diam = Array1<float>(2);
  s.diam(1) = 0.0002f;
  s.diam(2) = 0.0005f;
  s.dlim = Array1<float>(3);
  s.dlim(1) = 0.0001f;
  s.dlim(2) = 0.0003f;
  s.dlim(3) = 0.0008f;
  s.wsfall = s.theta_cr = s.tau_cr = s.corey_sf = Array1<float>(2);
  s.pbk = Array3<float>(6, 2, 2);
  s.pbk.fill(-5.0f);  // dummy cells: never counted
  for (int i = 1; i <= 4; ++i) {
    s.pbk(i, 1, 1) = 1.0f;
    s.pbk(i, 2, 1) = 0.0f;
    s.pbk(i, 1, 2) = i == 3 ? 0.0f : 1.0f;
    s.pbk(i, 2, 2) = i == 3 ? 1.0f : 0.0f;
  }
  bed_layers = Array1<BED_LAYER>(2);
  bed_layers(1).comp_mode = 1;
  bed_layers(1).sigma = 1.5f;
  bed_layers(1).thick_mode = bed_layers(2).thick_mode = 1;
  bed_layers(1).thickness = bed_layers(2).thickness = 0.05f;
  bed_layers(2).comp_mode = 6;
  Lines l;
  {
    ConsoleCapture c;
    SED_SUMMARY();
    l = c.lines();
  }
  diag_set_path("");
  const auto has = [&l](const std::string& want) { return std::find(l.begin(), l.end(), want) != l.end(); };
  // Class rows: limits and diameter in mm (a value below 1 keeps its 0), then min, max, mean in %.
  EXPECT_TRUE(has("       1     0.100     0.300     0.200         100.00     100.00     100.00"));
  EXPECT_TRUE(has("       2     0.300     0.800     0.500           0.00       0.00       0.00"));
  EXPECT_TRUE(has("       1     0.100     0.300     0.200           0.00     100.00      75.00"));
  EXPECT_TRUE(has("       2     0.300     0.800     0.500           0.00     100.00      25.00"));
  // A density beyond its field fills it with asterisks.
  EXPECT_TRUE(has("    Density:                   ******** kg/m^3"));
  EXPECT_TRUE(has("    Geometric standard deviation: 1.500 mm"));
  EXPECT_TRUE(has("   Bed Layer:  2"));
}

}  // namespace
}  // namespace tav
