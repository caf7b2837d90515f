// The size-class and bed-layer blocks and the resizing of their record arrays.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sed_fixture.h"
#include "support/console.h"
#include "support/run_fixture.h"

namespace tav {
namespace {

using support::ConsoleCapture;
using Lines = std::vector<std::string>;

TEST_F(SedCardsTest, ResizeKeepsRecords) {
  sedpar.nsed = 2;
  SED_CLASS_RESIZE();
  sed_classes(2).NAME = "coarse";
  sedpar.nsed = 4;
  SED_CLASS_RESIZE();
  EXPECT_EQ(sed_classes(2).NAME, "coarse");
  EXPECT_EQ(sed_classes(4).diameter, -1.0f);
  EXPECT_EQ(sed_classes(4).corey, 0.7f);
  sedpar.nsed = 1;
  SED_CLASS_RESIZE();
  EXPECT_EQ(sed_classes.size(), 1);

  // nlay 0 becomes 1; fraction lists and percentile slots move with their layer.
  BED_LAYER_RESIZE();
  EXPECT_EQ(sedpar.nlay, 1);
  ASSERT_EQ(bed_layers.size(), 1);
  bed_layers(1).fractions.resize(3);
  bed_layers(1).fractions(3) = 0.25f;
  bed_layers(1).perc(7).given = true;
  sedpar.nlay = 3;
  BED_LAYER_RESIZE();
  EXPECT_EQ(bed_layers(1).fractions(3), 0.25f);
  EXPECT_TRUE(bed_layers(1).perc(7).given);
  EXPECT_EQ(bed_layers(3).thickness, -999.0f);
  EXPECT_EQ(bed_layers(3).perc.size(), kPercentileSlots);
  EXPECT_FALSE(bed_layers(3).perc(7).given);
  EXPECT_EQ(bed_layers(3).fractions.size(), 0);
}

// Three classes given out of order end up sorted, each with what its block gave.
TEST_F(SedCardsTest, ClassBlocksSortByDiameter) {
  EXPECT_TRUE(cards("SEDIMENT_SIZE_CLASS_BEGIN\n  NAME coarse\n  DIAMETER 0.5\n  FALL_VELOCITY SOULSBY\n"
                    "  SHIELDS 0.04\n  SHAPE 0.9\nSEDIMENT_SIZE_CLASS_END\n"
                    "SEDIMENT_SIZE_CLASS_BEGIN\n  NAME fine\n  CHARACTERISTIC_DIAMETER 0.1 mm\n  FALL_VELOCITY 0.02\n"
                    "  CRITICAL_SHEAR_STRESS 0.15\nSEDIMENT_SIZE_CLASS_END\n"
                    "SEDIMENT_SIZE_CLASS_BEGIN\n  NAME medium\n  DIAMETER 0.0002 m\n  FALL_VELOCITY WU\n"
                    "  CRITICAL_STRESS_FORMULA WU\n  DIAMETER_LIMITS 0.15 0.25\nSEDIMENT_SIZE_CLASS_END\n")
                  .empty());
  ASSERT_EQ(sedpar.nsed, 3);
  const SED_CLASS &f = sed_classes(1), &m = sed_classes(2), &c = sed_classes(3);
  EXPECT_EQ(f.NAME, "fine");
  EXPECT_EQ(f.diameter, 0.1f);
  EXPECT_EQ(f.fall_mode, 1);
  EXPECT_EQ(f.fall_velocity, 0.02f);
  EXPECT_EQ(f.crit_mode, 2);
  EXPECT_EQ(f.crit_stress, 0.15f);
  EXPECT_FALSE(f.corey_given);
  EXPECT_EQ(m.NAME, "medium");
  EXPECT_FLOAT_EQ(m.diameter, 0.2f);
  EXPECT_EQ(m.fall_mode, 3);
  EXPECT_EQ(m.crit_mode, 4);
  // The later card decides the diameter mode.
  EXPECT_EQ(m.diam_mode, 2);
  EXPECT_EQ(m.upper, 0.25f);
  EXPECT_EQ(c.NAME, "coarse");
  EXPECT_EQ(c.fall_mode, 2);
  EXPECT_EQ(c.crit_mode, 1);
  EXPECT_EQ(c.crit_shields, 0.04f);
  EXPECT_EQ(c.corey, 0.9f);
  EXPECT_TRUE(c.corey_given);
}

// Equal diameters keep the selection sort's order, not their own (the classes are sorted after
// every block).
TEST_F(SedCardsTest, EqualDiametersSortAsBySelection) {
  struct Row {
    std::vector<std::pair<std::string, int>> classes;  // name and diameter, in block order
    std::string sorted;
  };
  const std::vector<Row> rows = {
      {{{"A", 2}, {"B", 2}, {"C", 1}}, "CBA"},
      {{{"A", 2}, {"B", 2}, {"C", 2}, {"D", 1}}, "DBCA"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.sorted);
    SetUp();
    std::string text;
    for (const auto& [name, d] : r.classes)
      text += "SEDIMENT_SIZE_CLASS_BEGIN\nNAME " + name + "\nDIAMETER " + std::to_string(d) +
              "\nSEDIMENT_SIZE_CLASS_END\n";
    cards(text);
    std::string names;
    for (const SED_CLASS& c : sed_classes) names += c.NAME;
    EXPECT_EQ(names, r.sorted);
  }
}

// Every block appends a class to those counted so far; the counted ones take the defaults.
TEST_F(SedCardsTest, ClassBlocksAppendToTheCount) {
  cards("SEDIMENT_SIZE_CLASS_NUMBER 3\n"
        "SEDIMENT_SIZE_CLASS_BEGIN\nDIAMETER 0.3\nSEDIMENT_SIZE_CLASS_END\n"
        "SEDIMENT_SIZE_CLASS_BEGIN\nDIAMETER 0.2\nFALL_VELOCITY_FORMULA SO\nCRITICAL_SHEAR_FORMULA SOULSBY\n"
        "SEDIMENT_SIZE_CLASS_END\n");
  ASSERT_EQ(sedpar.nsed, 5);
  ASSERT_EQ(sed_classes.size(), 5);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(sed_classes(k).diameter, -1.0f);
    EXPECT_EQ(sed_classes(k).diam_mode, 0);
  }
  EXPECT_EQ(sed_classes(4).diameter, 0.2f);
  EXPECT_EQ(sed_classes(4).fall_mode, 2);
  EXPECT_EQ(sed_classes(4).crit_mode, 3);
  EXPECT_EQ(sed_classes(5).diameter, 0.3f);
}

TEST_F(SedCardsTest, LayerBlocks) {
  // The first block fills layer 1; LAYER_ID moves the block to layer 3.
  cards("MULTIPLE_GRAIN_SIZES 3 0.1 0.2 0.4\n"
        "BED_LAYER_BEGIN\n  THICKNESS 0.2\n  FRACTIONS 3 2 1 1\n  D16_DATASET Bed/D16\n"
        "  D50_DATASET \"" + scratch_.write("bed.h5") + "\" \"\"\nBED_LAYER_END\n"
        "BED_LAYER_BEGIN\n  LAYER_ID 3\n  COMPOSITION D35_D50_D90\n  SIGMA 20\n"
        "  THICKNESS_DATASET thick.h5 Bed/Thickness\nBED_LAYER_END\n");
  EXPECT_EQ(sedpar.BED_LAYERS_NUMBER, 2);
  EXPECT_EQ(sedpar.nlay, 3);
  ASSERT_EQ(bed_layers.size(), 3);
  const BED_LAYER &l1 = bed_layers(1), &l2 = bed_layers(2), &l3 = bed_layers(3);
  EXPECT_TRUE(l1.specified);
  EXPECT_EQ(l1.thick_mode, 1);
  EXPECT_EQ(l1.thickness, 0.2f);
  EXPECT_EQ(l1.comp_mode, 4);
  ASSERT_EQ(l1.fractions.size(), 3);
  EXPECT_EQ(l1.fractions(1), 0.5f);
  EXPECT_EQ(l1.fractions(2), 0.25f);
  EXPECT_EQ(l1.fractions(3), 0.25f);
  EXPECT_TRUE(l1.perc(3).given);
  EXPECT_EQ(l1.perc(3).path, "Bed/D16");
  // A blank dataset path is ignored.
  EXPECT_FALSE(l1.perc(7).given);
  EXPECT_FALSE(l2.specified);
  EXPECT_TRUE(l3.specified);
  EXPECT_EQ(l3.comp_mode, 3);
  EXPECT_EQ(l3.sigma, 10.0f);
  EXPECT_EQ(l3.thick_mode, 3);
  EXPECT_EQ(l3.thick_file, "thick.h5");
  EXPECT_EQ(l3.thick_path, "Bed/Thickness");
  EXPECT_FALSE(l3.perc(3).given);
}

// A fall velocity alone counts one layer without making it; a layer block then makes it.
TEST_F(SedCardsTest, LayerBlockAfterFallVelocity) {
  cards("SEDIMENT_FALL_VELOCITY 0.01\nBED_LAYER_BEGIN\nTHICKNESS 0.3\nBED_LAYER_END\n");
  ASSERT_EQ(bed_layers.size(), 1);
  EXPECT_EQ(bed_layers(1).thickness, 0.3f);
}

// An unknown keyword: the warning, and in a size-class block a pause that waits only on a
// terminal; in a bed-layer block no pause.
TEST_F(SedCardsTest, InvalidCardsInBlocks) {
  const Lines want_class = {"", "WARNING: Invalid Card:", "BOGUS_CARD", "Found in block:",
                            "  SEDIMENT_SIZE_CLASS_BEGIN"};
  const Lines want_layer = {"", "WARNING: Invalid Card:", "BOGUS_CARD", "Found in block:", "  BED_LAYER_BEGIN"};
  const std::string cls = "SEDIMENT_SIZE_CLASS_BEGIN\nBOGUS_CARD 1\nDIAMETER 0.2\nSEDIMENT_SIZE_CLASS_END\n";
  const std::string lay = "BED_LAYER_BEGIN\nBOGUS_CARD 1\nTHICKNESS 0.2\nBED_LAYER_END\n";
  struct Row {
    std::string cards;
    bool interactive;
    Lines lines;
    std::string input_left;
  };
  const std::vector<Row> rows = {
      {cls, true, want_class, "second"},
      {cls, false, want_class, "first"},
      {lay, true, want_layer, "first"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cards + (r.interactive ? " (terminal)" : ""));
    SetUp();
    ConsoleCapture c("first\nsecond\n", r.interactive);
    EXPECT_TRUE(cards(r.cards).empty());
    EXPECT_EQ(c.lines(), r.lines);
    std::string next;
    std::getline(c.input(), next);
    EXPECT_EQ(next, r.input_left);
    // The block goes on after the warning.
    EXPECT_TRUE(sed_classes.size() == 1 ? sed_classes(1).diameter == 0.2f : bed_layers(1).thickness == 0.2f);
    EXPECT_TRUE(log_has("WARNING: Invalid Card:"));
  }
}

class SedRuns : public support::RunFixture {};

// A size-class block runs for ten lines at most (comments count); the rest goes back to the
// card loop, which reports what no handler takes, and the run goes on.
TEST_F(SedRuns, LongClassBlockEndsAtItsLimit) {
  const std::string cards =
      "TAV_VERSION 1.0\nHYDRO_TIMESTEP 60.0\n"
      "SEDIMENT_SIZE_CLASS_BEGIN\n  NAME long\n  DIAMETER 0.2\n! one\n! two\n! three\n! four\n! five\n! six\n"
      "! seven\n! eight\n  FALL_VELOCITY 0.01\nSEDIMENT_SIZE_CLASS_END\nEND_PARAMETERS\n";
  ASSERT_EQ(run({write_cards("long.tavcards", cards)}), 0) << out();
  EXPECT_TRUE(has_line(" FALL_VELOCITY not found")) << out();
  EXPECT_TRUE(has_line(" SEDIMENT_SIZE_CLASS_END not found")) << out();
  ASSERT_EQ(sed_classes.size(), 1);
  EXPECT_EQ(sed_classes(1).NAME, "long");
  EXPECT_EQ(sed_classes(1).fall_mode, 0);
}

// A stop at a card ends the whole run with status 1, its line on the console and in the log.
TEST_F(SedRuns, StopEndsTheRun) {
  ASSERT_EQ(run({write_cards("ad.tavcards", "HYDRO_TIMESTEP 60.0\nSED_TRAN_FORMULATION A-D\nEND_PARAMETERS\n")}), 1);
  EXPECT_TRUE(has_line("ERROR: A-D model is currently not supported in the flow model")) << out();
  EXPECT_TRUE(has_line("Press any key to continue.")) << out();
  EXPECT_NE(read("TAV_DIAG.txt").find("ERROR: A-D model is currently not supported in the flow model\n"),
            std::string::npos);
}

}  // namespace
}  // namespace tav
