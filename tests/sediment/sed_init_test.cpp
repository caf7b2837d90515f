// The sediment set-up from its cards: one grain size or several classes, class diameters and
// limits, fall velocities and thresholds of motion against published values, the defaults that
// depend on other settings, the hard bottom, constant waves, the calls to the set-ups of other
// modules, and the stops on input the set-up cannot use. Each case feeds a small control file to
// the card handler on a 4 x 3 basin and runs the set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "io/datasets.h"
#include "io/io.h"
#include "processes/processes.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "support/cards.h"
#include "support/console.h"
#include "support/grids.h"
#include "support/scratch.h"
#include "support/stops.h"

namespace tav {
namespace {

using Field = std::function<float(int)>;
using Lines = std::vector<std::string>;

class SedInitTest : public ::testing::Test {
 public:
  void SetUp() override { basin(4, 3); }
  void TearDown() override { diag_set_path(""); }

  // A 4 x 3 basin of 10 m cells, 2 m deep, whose dataset points are the cells; water of the
  // published reference values (1000 kg/m^3, 1e-6 m^2/s); a flow-only run; fresh sediment
  // settings and everything the set-up writes into.
  void basin(int ni, int nj) {
    run_files = RUN_FILES{};
    run_files.flowdir = scratch_.dir();
    run_files.mpfile = scratch_.path("run_mp.h5");
    run_control = RUN_CONTROL{};
    run_control.inputversion = 3.8f;
    run_control.runmode = RUN_FLOW_ONLY;
    flow_time = FLOW_TIME{};
    hydro = HYDRO_PARAMS{};
    hydro.rhow = 1000.0f;
    hydro.viscw = 1.0e-6f;
    support::make_uniform_cart(ni, nj, 10.0f);
    grid.ncellsfull = grid.ncells;
    grid.indmap.resize(grid.ncellsfull);
    grid.idmap.resize(grid.ncellsD);
    for (int k = 1; k <= grid.ncells; ++k) grid.indmap(k) = grid.idmap(k) = k;
    for (int i = 1; i <= grid.ncellsD; ++i) grid.zb(i) = i <= grid.ncells ? -2.0f : 0.0f;
    OUTPUT_DEFAULT();
    std::filesystem::remove(file());
    std::filesystem::remove(scratch_.path("TAV_DIAG.txt"));
    diag_set_path(scratch_.path("TAV_DIAG.txt"));
    sedpar = SED_PARAMS{};
    sed_classes = Array1<SED_CLASS>{};
    bed_layers = Array1<BED_LAYER>{};
    sedstate = SED_STATE{};
    sedconst = SED_CONSTANTS{};
    proftable = PROFILE_TABLE{};
    sed_bc_setup = SED_BC_SETUP{};
    tidegates = TIDE_GATE_DATA{};
    wavefields = WAVE_FORCING_FIELDS{};
    coupling = COUPLING_DATA{};
    SED_DEFAULT();
  }

  std::string file() const { return scratch_.path("bed.h5"); }
  static std::string quoted(const std::string& s) { return "\"" + s + "\""; }
  // A dataset of the active cells in the test file, as a card names it: "file" path (quoted: a
  // slash where an item begins would end the card's list).
  std::string dataset(const std::string& name, const Field& f) const {
    Array1<float> a(grid.ncellsD);
    for (int i = 1; i <= grid.ncellsD; ++i) a(i) = f(i);
    WRITE_SCAL_DSET(file(), "Datasets/", name, a, "mm", 0.0f, 1);
    return quoted(file()) + " Datasets/" + name;
  }
  // The cards through the sediment card handler, then the set-up; the console lines.
  Lines init(const std::string& cards) {
    support::ConsoleCapture c;
    support::feed_cards(cards, SED_CARDS);
    SED_INIT();
    return c.lines();
  }
  // The same for a set-up that must stop (status 1): its console lines.
  Lines stop_lines(const std::string& cards, bool* waited = nullptr) {
    return support::lines_of_stop(
        [&] {
          support::feed_cards(cards, SED_CARDS);
          SED_INIT();
        },
        waited);
  }
  std::string log() const { return scratch_.read("TAV_DIAG.txt"); }
  bool log_has(const std::string& line) const { return log().find(line + "\n") != std::string::npos; }

  support::ScratchDir scratch_{"sedinit"};
};

// Whether `block` stands in `lines` as consecutive lines.
bool has_block(const Lines& lines, const Lines& block) {
  for (size_t i = 0; i + block.size() <= lines.size(); ++i) {
    bool all = true;
    for (size_t j = 0; j < block.size() && all; ++j) all = lines[i + j] == block[j];
    if (all) return true;
  }
  return false;
}

template <typename A>
bool all_cells(const A& a, float v) {
  for (int i = 1; i <= a.size(); ++i)
    if (a.data()[i - 1] != v) return false;
  return a.size() > 0;
}

// ---- One grain size ----------------------------------------------------------------------------

// The median field of the D50 dataset: 0.105 .. 0.160 mm over the 12 cells, mean 0.1325 mm.
float median_mm(int i) { return 0.1f + 0.005f * static_cast<float>(i); }

TEST_F(SedInitTest, OneGrainSize) {
  const std::string d50 = dataset("D50", median_mm);
  const Lines warning = {"", "WARNING: Missing D50 dataset for variable D50", " Using transport grain size as D50", ""};
  struct Case {
    std::string name, cards;
    std::function<void(const Lines&)> check;
  };
  const SED_STATE& s = sedstate;
  const std::vector<Case> cases = {
      {"constant size over a median dataset", "CONSTANT_GRAIN_SIZE 0.2\nD50_DATASET " + d50 + "\n",
       [&](const Lines& out) {
         EXPECT_FALSE(sedpar.variable_d50);
         EXPECT_FALSE(sedpar.grain_size_from_d50);
         EXPECT_FLOAT_EQ(s.diam(1), 0.0002f);
         EXPECT_TRUE(all_cells(s.d50, s.diam(1)));
         EXPECT_TRUE(all_cells(s.d90, 2.5f * s.diam(1)));
         EXPECT_FLOAT_EQ(s.d90(1), 0.0005f);
         EXPECT_FALSE(has_block(out, warning));
       }},
      {"transport size without a median dataset", "TRANSPORT_GRAIN_SIZE 0.3\n",
       [&](const Lines& out) {
         EXPECT_TRUE(has_block(out, warning));
         EXPECT_TRUE(log_has("WARNING: Missing D50 dataset for variable D50"));
         EXPECT_FALSE(sedpar.variable_d50);
         EXPECT_TRUE(all_cells(s.d50, 0.3f / 1000.0f));
         EXPECT_EQ(sedpar.HIDING_EXPOSURE_FORMULA, 3);
       }},
      {"transport size over a median dataset", "TRANSPORT_GRAIN_SIZE 0.3\nD50_DATASET " + d50 + "\n",
       [&](const Lines& out) {
         EXPECT_FALSE(has_block(out, warning));
         EXPECT_TRUE(sedpar.variable_d50);
         EXPECT_FLOAT_EQ(s.diam(1), 0.0003f);
         for (int i = 1; i <= grid.ncells; ++i) {
           EXPECT_FLOAT_EQ(s.d50(i), median_mm(i) / 1000.0f) << i;
           EXPECT_FLOAT_EQ(s.d90(i), 2.5f * s.d50(i)) << i;
         }
         EXPECT_EQ(sedpar.HIDING_EXPOSURE_FORMULA, 2);  // one class over a variable median: PARKER
       }},
      {"size from the median dataset", "D50_DATASET " + d50 + "\n",
       [&](const Lines&) {
         EXPECT_TRUE(sedpar.grain_size_from_d50);
         EXPECT_EQ(sedpar.nsed, 1);
         EXPECT_EQ(sedpar.nlay, 1);
         EXPECT_NEAR(sed_classes(1).diameter, 0.1325f, 1e-6f);  // the mean in millimetres
         EXPECT_FLOAT_EQ(s.diam(1), sed_classes(1).diameter / 1000.0f);
         EXPECT_FLOAT_EQ(s.d50(5), median_mm(5) / 1000.0f);
         EXPECT_EQ(s.d50(grid.ncells + 1), 0.0f);  // dummy cells are not read
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    basin(4, 3);
    dataset("D50", median_mm);
    const Lines out = init(c.cards);
    EXPECT_TRUE(sedpar.single_grain_size);
    ASSERT_EQ(s.pbk.size(), grid.ncellsD);
    EXPECT_TRUE(all_cells(s.pbk, 1.0f));
    EXPECT_EQ(s.dlim.size(), 0);
    EXPECT_EQ(s.db.size(), 0);
    c.check(out);
  }
}

// Without a grain size and without a median field there is nothing to take a size from.
TEST_F(SedInitTest, NoGrainSizeAtAllStops) {
  const Lines lines = stop_lines("CALC_SEDIMENT_TRANSPORT ON\n");
  EXPECT_EQ(lines.front(), "ERROR: No sediment grain size or D50 dataset specified");
  EXPECT_TRUE(log_has("ERROR: No sediment grain size or D50 dataset specified"));
  // A fall velocity alone makes a class record, but still gives no size.
  basin(4, 3);
  EXPECT_EQ(stop_lines("SEDIMENT_FALL_VELOCITY 0.02\n").front(), "ERROR: No sediment grain size or D50 dataset specified");
}

// ---- Fall velocity and threshold of motion -------------------------------------------------------

// Soulsby (1997) and Wu and Wang (2006, Corey factor 0.7) at g 9.81, s 2.65 and nu 1e-6, published
// to three or four figures (shared references): 0.5 % covers the rounding of the table.
TEST_F(SedInitTest, FallVelocitiesMatchPublishedValues) {
  const float soulsby[4] = {0.00789f, 0.02617f, 0.0737f, 0.1204f};
  const float wu[4] = {0.00598f, 0.02001f, 0.0651f, 0.1188f};
  for (const bool use_wu : {false, true}) {
    basin(4, 3);
    init(std::string("SEDIMENT_SIZE_CLASS_DIAMETERS 4 0.1 0.2 0.5 1.0\nSEDIMENT_SIZE_CLASS_FRACTIONS 4 1 2 3 4\n") +
         (use_wu ? "SEDIMENT_FALL_VELOCITY_FORMULA WU\n" : ""));
    const SED_STATE& s = sedstate;
    ASSERT_EQ(sedpar.nsed, 4);
    for (int k = 1; k <= 4; ++k) {
      const float ref = use_wu ? wu[k - 1] : soulsby[k - 1];
      EXPECT_NEAR(s.wsfall(k), ref, 0.005f * ref) << k << (use_wu ? " WU" : " SOULSBY");
      EXPECT_FLOAT_EQ(s.corey_sf(k), 0.7f);
      // D* = d ((s - 1) g / nu^2)^(1/3): 25.30 per mm.
      EXPECT_NEAR(s.dstar(k), 25296.0f * s.diam(k), 1e-4f * s.dstar(k)) << k;
      // Soulsby and Whitehouse: 0.30 / (1 + 1.2 D*) + 0.055 (1 - exp(-0.02 D*)), computed in
      // double; the stress (rho_s - rho_w) g d theta.
      const double D = s.dstar(k);
      const double theta = 0.30 / (1.0 + 1.2 * D) + 0.055 * (1.0 - std::exp(-0.02 * D));
      EXPECT_NEAR(s.theta_cr(k), theta, 1e-5 * theta) << k;
      EXPECT_NEAR(s.tau_cr(k), 1650.0 * 9.81 * s.diam(k) * theta, 1e-5 * s.tau_cr(k)) << k;
    }
  }
  // At D* 4 and 10 the curve gives 0.0560 and 0.0330 (shared references): a given threshold
  // formula per class, one by critical stress back to its Shields parameter.
  basin(4, 3);
  const float d4 = 4.0f / 25296.0f * 1000.0f, d10 = 10.0f / 25296.0f * 1000.0f;  // mm
  init("SEDIMENT_SIZE_CLASS_BEGIN\n DIAMETER " + list_item(d4) +
       "\n CRITICAL_SHEAR_FORMULA SOULSBY\nSEDIMENT_SIZE_CLASS_END\n"
       "SEDIMENT_SIZE_CLASS_BEGIN\n DIAMETER " +
       list_item(d10) +
       "\n CRITICAL_SHEAR_STRESS 0.2\nSEDIMENT_SIZE_CLASS_END\n"
       "SEDIMENT_SIZE_CLASS_BEGIN\n DIAMETER 1.0\n SHIELDS 0.045\nSEDIMENT_SIZE_CLASS_END\n"
       "SEDIMENT_SIZE_CLASS_FRACTIONS 3 1 1 1\n");
  const SED_STATE& s = sedstate;
  EXPECT_NEAR(s.theta_cr(1), 0.0560f, 0.0001f);
  EXPECT_FLOAT_EQ(s.tau_cr(2), 0.2f);
  EXPECT_NEAR(s.theta_cr(2), 0.2 / (9.81 * s.diam(2) * 1650.0), 1e-6);
  EXPECT_FLOAT_EQ(s.theta_cr(3), 0.045f);
  EXPECT_NEAR(s.tau_cr(3), 0.001 * 9.81 * 1650.0 * 0.045, 1e-5);
}

// A class's own shape factor wins; every other class takes the card's (which the record default
// 0.7 must not hide). The WU fall velocity follows the factor.
TEST_F(SedInitTest, CoreyFactorOfTheCardAndOfTheBlock) {
  init("SEDIMENT_COREY_SHAPE_FACTOR 0.5\n"
       "SEDIMENT_SIZE_CLASS_BEGIN\n DIAMETER 0.4\n SHAPE 0.9\n FALL_VELOCITY WU\nSEDIMENT_SIZE_CLASS_END\n"
       "SEDIMENT_SIZE_CLASS_BEGIN\n DIAMETER 0.2\n FALL_VELOCITY WU\nSEDIMENT_SIZE_CLASS_END\n"
       "SEDIMENT_SIZE_CLASS_FRACTIONS 2 1 1\n");
  const SED_STATE& s = sedstate;
  ASSERT_EQ(sedpar.nsed, 2);
  EXPECT_FLOAT_EQ(s.corey_sf(1), 0.5f);  // the finer class, sorted first
  EXPECT_FLOAT_EQ(s.corey_sf(2), 0.9f);
  for (int k = 1; k <= 2; ++k) {
    EXPECT_FLOAT_EQ(s.wsfall(k), FALLVEL_WU(sedconst, s.corey_sf(k), s.diam(k), s.dstar(k))) << k;
    // Rounder grains settle faster: the factors are used, not the default.
    const float at_default = FALLVEL_WU(sedconst, 0.7f, s.diam(k), s.dstar(k));
    EXPECT_TRUE(k == 1 ? s.wsfall(k) < at_default : s.wsfall(k) > at_default) << k;
  }
}

TEST_F(SedInitTest, FallVelocityZeroIsAcceptedANegativeOneStops) {
  const std::string block = "SEDIMENT_SIZE_CLASS_BEGIN\n DIAMETER 0.2\n FALL_VELOCITY %\nSEDIMENT_SIZE_CLASS_END\n";
  auto with = [&](const std::string& v) {
    std::string b = block;
    return b.replace(b.find('%'), 1, v);
  };
  init(with("0.0"));
  EXPECT_EQ(sedstate.wsfall(1), 0.0f);

  basin(4, 3);
  bool waited = false;
  EXPECT_EQ(stop_lines(with("-0.01"), &waited),
            (Lines{"ERROR: Problem specifying sediment fall velocity", " Check input file", " Press any key to continue."}));
  EXPECT_TRUE(waited);
  EXPECT_TRUE(log_has("ERROR: Problem specifying sediment fall velocity"));
  EXPECT_TRUE(log_has(" Check input file"));

  basin(4, 3);
  EXPECT_EQ(stop_lines("SEDIMENT_SIZE_CLASS_BEGIN\n DIAMETER 0.2\n SHIELDS -0.05\nSEDIMENT_SIZE_CLASS_END\n"),
            (Lines{"ERROR: Problem specifying incipient motion", " Check input file", " Press any key to continue."}));
}

// ---- Several size classes --------------------------------------------------------------------------

// Limits from the records, in millimetres (the set-up converts them once the layers are composed).
// Diameters: inner limits the geometric means, outer ones mirrored. A class given by its limits
// sets both; a following class given by its diameter overwrites the shared one.
TEST_F(SedInitTest, ClassLimitsFromTheRecords) {
  struct Class {
    int mode;
    float a, b;  // diameter, or lower and upper
  };
  struct Case {
    std::vector<Class> classes;
    std::vector<float> diam, dlim;
  };
  const std::vector<Case> cases = {
      {{{1, 0.1f, 0}, {1, 0.2f, 0}, {1, 0.4f, 0}},
       {0.1f, 0.2f, 0.4f},
       {0.0707107f, 0.1414214f, 0.2828427f, 0.5656854f}},
      {{{2, 0.1f, 0.2f}, {2, 0.2f, 0.4f}, {2, 0.4f, 0.8f}}, {0.1414214f, 0.2828427f, 0.5656854f}, {0.1f, 0.2f, 0.4f, 0.8f}},
      // sqrt(0.5 x 0.2121) = 0.3257 replaces the upper limit 0.3 of class 2.
      {{{1, 0.1f, 0}, {2, 0.15f, 0.3f}, {1, 0.5f, 0}},
       {0.1f, 0.2121320f, 0.5f},
       {0.0666667f, 0.15f, 0.3256777f, 0.7676298f}},
  };
  for (const Case& c : cases) {
    basin(4, 3);
    sedpar.single_grain_size = false;
    sedpar.nsed = static_cast<int>(c.classes.size());
    SED_CLASS_RESIZE();
    for (int k = 1; k <= sedpar.nsed; ++k) {
      const Class& r = c.classes[static_cast<size_t>(k - 1)];
      SED_CLASS& rec = sed_classes(k);
      rec.diam_mode = r.mode;
      if (r.mode == 1) rec.diameter = r.a;
      if (r.mode == 2) rec.lower = r.a, rec.upper = r.b;
    }
    sed_state_class_arrays();
    sed_class_limits();
    for (int k = 1; k <= sedpar.nsed; ++k) EXPECT_NEAR(sedstate.diam(k), c.diam[static_cast<size_t>(k - 1)], 1e-6f) << k;
    for (int k = 1; k <= sedpar.nsed + 1; ++k)
      EXPECT_NEAR(sedstate.dlim(k), c.dlim[static_cast<size_t>(k - 1)], 1e-6f) << k;
  }

  // Through the cards and the whole set-up: metres.
  basin(4, 3);
  init("SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\nSEDIMENT_SIZE_CLASS_FRACTIONS 3 30 50 20\n");
  EXPECT_NEAR(sedstate.dlim(1), 0.0707107e-3f, 1e-10f);
  EXPECT_NEAR(sedstate.dlim(4), 0.5656854e-3f, 1e-9f);
  EXPECT_FLOAT_EQ(sedstate.diam(2), 0.0002f);
  EXPECT_NEAR(sedstate.lndlim(1), std::log(0.0707107e-3), 1e-5);
}

// No class record gives a size: five classes from the median and spread of layer 1, at least five
// layers, the record defaults (Corey factor 0.7, Soulsby's fall velocity and threshold). The
// limits for D50 0.2 mm and sigma 1.5 (closed-form quantiles, see the bed-layer tests).
TEST_F(SedInitTest, ClassesDerivedFromTheSurfaceLayer) {
  const std::string d50 = dataset("D50", [](int) { return 0.2f; });
  const std::string bed =
      "BED_COMPOSITION_INPUT D50_SIGMA\nSEDIMENT_STANDARD_DEVIATION 1.5\nD50_DATASET " + d50 + "\n";
  init(bed);
  const SED_STATE& s = sedstate;
  const double limits_mm[6] = {0.04422976, 0.07440067, 0.1251524, 0.2105239, 0.3541308, 0.5956977};
  EXPECT_FALSE(sedpar.single_grain_size);
  ASSERT_EQ(sedpar.nsed, 5);
  EXPECT_EQ(sed_classes.size(), 5);
  EXPECT_EQ(sedpar.nlay, 5);
  EXPECT_EQ(bed_layers.size(), 5);
  for (int k = 1; k <= 6; ++k) EXPECT_NEAR(s.dlim(k), limits_mm[k - 1] * 1e-3, limits_mm[k - 1] * 1e-8) << k;
  for (int k = 1; k <= 5; ++k) {
    EXPECT_NEAR(s.diam(k), std::sqrt(limits_mm[k - 1] * limits_mm[k]) * 1e-3, 1e-5 * s.diam(k)) << k;
    EXPECT_FLOAT_EQ(s.corey_sf(k), 0.7f);
    const double D = s.dstar(k);
    const double ws = 1e-6 / s.diam(k) * (std::sqrt(10.36 * 10.36 + 1.049 * D * D * D) - 10.36);
    EXPECT_NEAR(s.wsfall(k), ws, 1e-5 * ws) << k;
    EXPECT_NEAR(s.theta_cr(k), 0.30 / (1.0 + 1.2 * D) + 0.055 * (1.0 - std::exp(-0.02 * D)), 1e-6) << k;
  }
  // The surface median is the dataset's, within the class interpolation.
  EXPECT_NEAR(s.d50(1), 0.0002f, 0.0002f * 0.03f);
  EXPECT_EQ(s.db.size(), grid.ncellsD * 5);
  EXPECT_EQ(sedpar.HIDING_EXPOSURE_FORMULA, 3);
  EXPECT_TRUE(all_cells(s.varsigma, 1.0f));
  EXPECT_EQ(sed_bc_setup.calls, 1);
  EXPECT_EQ(sed_bc_setup.nsed_seen, 5);  // the boundaries' set-up comes once the classes exist
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(sedpar.class_labels(k), "0" + std::to_string(k));

  // A class number alone: that many classes from the same bed, the records sized to them.
  basin(4, 3);
  dataset("D50", [](int) { return 0.2f; });
  init("SEDIMENT_SIZE_CLASS_NUMBER 3\n" + bed);
  ASSERT_EQ(sedpar.nsed, 3);
  EXPECT_EQ(sed_classes.size(), 3);
  EXPECT_EQ(s.diam.size(), 3);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_LT(s.dlim(k), s.diam(k));
    EXPECT_LT(s.diam(k), s.dlim(k + 1));
  }
  // The end classes centred on the quantiles 0.05736 and 0.4593 mm, whatever the class count.
  EXPECT_NEAR(s.diam(1), 0.05736e-3, 0.05736e-3 * 1e-4);
  EXPECT_NEAR(s.diam(3), 0.4593e-3, 0.4593e-3 * 1e-4);
}

// Spreads from the means of two percentile fields, written back to layer 1.
TEST_F(SedInitTest, DerivedClassesTakeTheSpreadOfThePercentiles) {
  const std::string d16 = dataset("D16", [](int) { return 0.1f; });
  const std::string d50 = dataset("D50", [](int) { return 0.2f; });
  const std::string d84 = dataset("D84", [](int) { return 0.4f; });
  init("BED_COMPOSITION_INPUT D16_D50_D84\nD16_DATASET " + d16 + "\nD50_DATASET " + d50 + "\nD84_DATASET " + d84 + "\n");
  EXPECT_FLOAT_EQ(bed_layers(1).sigma, 2.0f);  // sqrt(0.4 / 0.1)
  EXPECT_EQ(sedpar.nsed, 5);

  basin(4, 3);
  const std::string d35 = dataset("D35", [](int) { return 0.1f; });
  dataset("D50", [](int) { return 0.2f; });
  const std::string d90 = dataset("D90", [](int) { return 0.4f; });
  init("BED_COMPOSITION_INPUT D35_D50_D90\nD35_DATASET " + d35 + "\nD50_DATASET " + d50 + "\nD90_DATASET " + d90 + "\n");
  EXPECT_NEAR(bed_layers(1).sigma, std::pow(4.0, 0.61), 1e-5);
}

TEST_F(SedInitTest, StopsOnClassesWithoutSizes) {
  struct Case {
    std::string cards;
    Lines lines;
  };
  const std::vector<Case> cases = {
      // Fractions give no sizes to derive classes from.
      {"SEDIMENT_SIZE_CLASS_NUMBER 3\nSEDIMENT_SIZE_CLASS_FRACTIONS 3 1 1 1\n",
       {"ERROR: Cannot determine sediment size class diameters", " Press any key to continue."}},
      {"SEDIMENT_SIZE_CLASS_NUMBER 3\n",
       {"ERROR: Cannot determine sediment size class diameters", " Press any key to continue."}},
      // One size given, several classes wanted: the set-up makes five, the second has no size.
      {"MULTIPLE_GRAIN_SIZES 1 0.2\nSEDIMENT_SIZE_CLASS_FRACTIONS 1 1\n",
       {"ERROR: Missing grain size for size class: 2", "  Press any key to continue."}},
      {"MULTIPLE_GRAIN_SIZES 2 0.2 0.4\nSEDIMENT_SIZE_CLASS_NUMBER 3\n",
       {"ERROR: Missing grain size for size class: 3", "  Press any key to continue."}},
      // The output names classes by two digits.
      {"SEDIMENT_SIZE_CLASS_NUMBER 100\n",
       {"ERROR: More than 99 sediment size classes", "  Size classes: 100", "  Press any key to continue."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    basin(4, 3);
    EXPECT_EQ(stop_lines(c.cards), c.lines);
    EXPECT_TRUE(log_has(c.lines.front()));
  }
}

TEST_F(SedInitTest, TwelveClassesAreLabelledByTwoDigits) {
  init("MULTIPLE_GRAIN_SIZES 12 0.1 0.12 0.14 0.16 0.18 0.2 0.22 0.24 0.26 0.28 0.3 0.32\n"
       "SEDIMENT_SIZE_CLASS_FRACTIONS 12 1 1 1 1 1 1 1 1 1 1 1 1\n");
  ASSERT_EQ(sedpar.class_labels.size(), 12);
  EXPECT_EQ(sedpar.class_labels(1), "01");
  EXPECT_EQ(sedpar.class_labels(9), "09");
  EXPECT_EQ(sedpar.class_labels(10), "10");
  EXPECT_EQ(sedpar.class_labels(12), "12");
}

// ---- Defaults that depend on other settings ------------------------------------------------------

TEST_F(SedInitTest, SettingsCompletedByTheSetUp) {
  const std::string grain = "CONSTANT_GRAIN_SIZE 0.2\n";
  struct Case {
    std::string cards;
    std::function<void()> check;
  };
  const SED_PARAMS& p = sedpar;
  const SED_STATE& s = sedstate;
  const std::vector<Case> cases = {
      {"",
       [&] {
         EXPECT_EQ(p.HIDING_EXPOSURE_FORMULA, 3);
         ASSERT_EQ(s.varsigma.size(), grid.ncellsD);
         EXPECT_TRUE(all_cells(s.varsigma, 1.0f));
         EXPECT_FLOAT_EQ(p.HIDING_EXPOSURE_COEFFICIENT, 1.0f);  // LUND-KAVO
         EXPECT_NEAR(p.REPOSE_ANGLE, 0.6249f, 1e-4f);           // tan 32 degrees
         EXPECT_EQ(p.BEDSLOPE_TRANSPORT_FORMULATION, 0);
         EXPECT_FLOAT_EQ(p.SEDIMENT_CONSTANT_MIX_COEFF, 0.0f);
         EXPECT_FLOAT_EQ(p.SCHMIDT_NUMBER, 1.0f);
         EXPECT_FLOAT_EQ(p.solid_fraction, 0.6f);
         EXPECT_NEAR(p.sub_gravity, 1.65f * 9.81f, 1e-5f);
         EXPECT_NEAR(p.dstar_factor, 25296.0f, 1.0f);
         EXPECT_NEAR(p.watanabe_factor, 0.5f / 1000.0f / 9.81f, 1e-10f);
         EXPECT_EQ(sedconst.sub_gravity, p.sub_gravity);
         EXPECT_EQ(sedconst.watanabe_factor, p.watanabe_factor);
         EXPECT_EQ(sedconst.viscw, 1.0e-6f);
         EXPECT_EQ(p.sed_cum_efflux, 0.0f);
         EXPECT_EQ(proftable.kind, 1);  // the exponential profile's table
         EXPECT_TRUE(all_cells(s.btk, 0.3f));
         EXPECT_TRUE(all_cells(s.bsk, 0.3f));
       }},
      {"HIDING_EXPOSURE_FORMULA NONE\nHIDING_EXPOSURE_COEFFICIENT 2.0\n",
       [&] {
         EXPECT_EQ(p.HIDING_EXPOSURE_FORMULA, 0);
         EXPECT_EQ(s.varsigma.size(), 0);
         EXPECT_FLOAT_EQ(p.HIDING_EXPOSURE_COEFFICIENT, 2.0f);
       }},
      {"TRANSPORT_FORMULA WATANABE\n", [&] { EXPECT_FLOAT_EQ(p.HIDING_EXPOSURE_COEFFICIENT, 0.5f); }},
      {"TRANSPORT_FORMULA VAN_RIJN\n", [&] { EXPECT_FLOAT_EQ(p.HIDING_EXPOSURE_COEFFICIENT, 0.3f); }},
      {"TRANSPORT_FORMULA SOULSBY\n", [&] { EXPECT_FLOAT_EQ(p.HIDING_EXPOSURE_COEFFICIENT, 0.3f); }},
      {"TRANSPORT_FORMULA WU\n", [&] { EXPECT_FLOAT_EQ(p.HIDING_EXPOSURE_COEFFICIENT, 0.6f); }},
      {"REPOSE_ANGLE 45\nBEDSLOPE_TRANSPORT_FORMULATION DEY\n",
       [&] {
         EXPECT_NEAR(p.REPOSE_ANGLE, 1.0f, 1e-6f);
         EXPECT_EQ(p.BEDSLOPE_TRANSPORT_FORMULATION, 1);
       }},
      {"SEDIMENT_CONSTANT_MIX_COEFF 0.01\n",
       [&] {
         EXPECT_EQ(p.SCHMIDT_NUMBER, 1.0e25f);
         EXPECT_FLOAT_EQ(p.SEDIMENT_CONSTANT_MIX_COEFF, 0.01f);
       }},
      {"SEDIMENT_CONSTANT_MIX_COEFF 0.01\nSCHMIDT_NUMBER 0.7\n",
       [&] {
         EXPECT_FLOAT_EQ(p.SCHMIDT_NUMBER, 0.7f);
         EXPECT_EQ(p.SEDIMENT_CONSTANT_MIX_COEFF, 0.0f);
       }},
      {"TOTAL_LOAD_CORR_FACTOR_CONSTANT 0.5\n",
       [&] {
         EXPECT_EQ(proftable.kind, 0);  // a constant factor has no table
         EXPECT_TRUE(all_cells(s.btk, 0.5f));
         EXPECT_TRUE(all_cells(s.btk1, 0.5f));
       }},
      {"CONCENTRATION_PROFILE ROUSE\n", [&] { EXPECT_EQ(proftable.kind, 2); }},
      // Wave-induced transport needs waves: a flow-only run has none, and no arrays for it.
      {"WAVE_INDUCED_SED_TRANS ON\n",
       [&] {
         EXPECT_FALSE(p.WAVE_INDUCED_SED_TRANS);
         EXPECT_EQ(s.Qws.size(), 0);
         EXPECT_EQ(s.Qwsrate.size(), 0);
       }},
      // Constant waves are waves: the transport stays on with its scale products.
      {"WAVE_INDUCED_SED_TRANS ON\nCONSTANT_WAVE_HEIGHT 0.5\nBED_LOAD_SCALE_FACTOR 2\nSUSP_LOAD_SCALE_FACTOR 3\n"
       "ONSHORE_SED_TRANS_SCALE_FACTOR 5\nOFFSHORE_SED_TRANS_SCALE_FACTOR 7\nWAVE_ASYM_SED_TRANS_SCALE_FACTOR 11\n"
       "ROLLER_SED_TRANS_SCALE_FACTOR 13\nUNDERTOW_SED_TRANS_SCALE_FACTOR 17\n",
       [&] {
         EXPECT_TRUE(p.WAVE_INDUCED_SED_TRANS);
         EXPECT_EQ(s.Qws.size(), grid.ncellsD);
         EXPECT_TRUE(all_cells(s.Qwsrate, 0.0f));
         EXPECT_EQ(p.wscale_susp_on, 3.0f * 5.0f * 13.0f);
         EXPECT_EQ(p.wscale_bed_on, 5.0f * 2.0f * 11.0f);
         EXPECT_EQ(p.wscale_susp_off, 3.0f * 7.0f * 17.0f);
         EXPECT_EQ(p.wscale_bed_off, 2.0f * 7.0f * 17.0f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    basin(4, 3);
    init(grain + c.cards);
    c.check();
    EXPECT_EQ(sed_bc_setup.calls, 1);
  }
}

// The adaptation-length dataset of the spatial method; one that cannot be read is reported, and
// the card's length stays.
TEST_F(SedInitTest, AdaptationLengthDataset) {
  const std::string lengths = dataset("Lengths", [](int i) { return 5.0f + static_cast<float>(i); });
  init("CONSTANT_GRAIN_SIZE 0.2\nADAPTATION_LENGTH_TOTAL 7.0\nADAPTATION_METHOD_TOTAL SPATIAL_LENGTH\n"
       "ADAPTATION_LENGTH_DATASET " +
       lengths + "\n");
  for (int i = 1; i <= grid.ncells; ++i) EXPECT_EQ(sedstate.vLtot(i), 5.0f + static_cast<float>(i)) << i;
  EXPECT_EQ(sedstate.vLbed.size(), 0);

  basin(4, 3);
  const Lines out = init("CONSTANT_GRAIN_SIZE 0.2\nADAPTATION_LENGTH_TOTAL 7.0\nADAPTATION_METHOD_TOTAL SPATIAL_LENGTH\n"
                         "ADAPTATION_LENGTH_DATASET " +
                         quoted(file()) + " Datasets/Nothing\n");
  const Lines warning = {"WARNING: Could not read adaptation length dataset", "  File: " + file(),
                         "  Path: Datasets/Nothing"};
  EXPECT_TRUE(has_block(out, warning));
  for (const std::string& l : warning) EXPECT_TRUE(log_has(l)) << l;
  EXPECT_TRUE(all_cells(sedstate.vLtot, 7.0f));
}

// ---- Hard bottom ---------------------------------------------------------------------------------

class HardBottomTest : public SedInitTest {
 public:
  // The cards of a run with hard-bottom depths per active cell (-999 where none); cell 7 lies on
  // a bank 1 m above the datum.
  std::string cards(const std::vector<float>& depth) {
    grid.zb(7) = 1.0f;
    const std::string d =
        dataset("HardBottom", [&](int i) { return i <= grid.ncells ? depth[static_cast<size_t>(i - 1)] : -999.0f; });
    return "CONSTANT_GRAIN_SIZE 0.2\nHARDBOTTOM_DATASET " + d + "\n";
  }
  Lines run_with(const std::vector<float>& depth) { return init(cards(depth)); }
  // One tide gate over the given active cells with its bottom at `bottom`.
  static void gate(const std::vector<int>& cells, float bottom) {
    TIDE_GATE_DATA& t = tidegates;
    const int n = static_cast<int>(cells.size());
    t.ntidegates = 1;
    t.tg_cellend = Array1<int>(0, 1);
    t.tg_cellend(0) = 0;
    t.tg_cellend(1) = n;
    t.tg_cells = Array1<int>(n);
    for (int j = 1; j <= n; ++j) t.tg_cells(j) = cells[static_cast<size_t>(j - 1)];
    t.tg_bottom = Array1<float>(1);
    t.tg_bottom(1) = bottom;
  }
};

TEST_F(HardBottomTest, DepthsBecomeElevationsNeverAboveTheBed) {
  std::vector<float> depth(static_cast<size_t>(grid.ncells), -999.0f);
  depth[1] = -999.00005f;  // within 1e-4 of the null value
  depth[2] = 2.0f;         // at the bed
  depth[3] = 1.9995f;      // 0.5 mm above the bed: lowered quietly
  depth[4] = 0.0f;         // 2 m above the bed: lowered with a warning
  depth[5] = 3.0f;         // 1 m below the bed
  depth[6] = -0.5f;        // above the datum, below the bank's bed
  // A gate over cells 7 (its hard bottom above the gate bottom) and 8 (none).
  gate({7, 8}, -2.5f);
  const Lines out = run_with(depth);
  const SED_PARAMS& p = sedpar;
  const SED_STATE& s = sedstate;
  EXPECT_TRUE(p.hardbottom_on);
  ASSERT_EQ(p.nhardbottom, 5);
  ASSERT_EQ(s.idhardbottom.size(), 5);
  const int cells[5] = {3, 4, 5, 6, 7};
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(s.idhardbottom(j), cells[j - 1]) << j;
  EXPECT_EQ(s.hardbottom(1), -999.0f);
  EXPECT_EQ(s.hardbottom(2), depth[1]);  // left as read
  EXPECT_EQ(s.hardbottom(3), -2.0f);
  EXPECT_EQ(s.hardbottom(4), -2.0f);
  EXPECT_EQ(s.hardbottom(5), -2.0f);
  EXPECT_EQ(s.hardbottom(6), -3.0f);
  EXPECT_EQ(s.hardbottom(7), 0.5f);
  for (int i = grid.ncells + 1; i <= grid.ncellsD; ++i) EXPECT_EQ(s.hardbottom(i), -999.0f) << i;

  const Lines warning = {"WARNING: Specified hard bottom above bed elevation", "  Cell: " + list_item(5),
                         "  Hard bottom depth: " + list_item(0.0f) + " m", "  Water Depth: " + list_item(2.0f) + " m",
                         "  Setting bed elevation as hard bottom."};
  Lines console_block = warning;
  console_block.insert(console_block.begin(), "");
  EXPECT_TRUE(has_block(out, console_block));
  int warnings = 0;
  for (const std::string& l : out) warnings += l == warning[0];
  EXPECT_EQ(warnings, 1);
  EXPECT_NE(log().find(warning[0] + "\n" + warning[1] + "\n" + warning[2] + "\n" + warning[3] + "\n" + warning[4] +
                       "\n"),
            std::string::npos);
  // The gate bottom comes after the dataset: cell 8 keeps it, cell 7 its own higher one.
  EXPECT_EQ(s.hardbottom(8), -2.5f);
  for (int i = 9; i <= grid.ncells; ++i) EXPECT_EQ(s.hardbottom(i), -999.0f) << i;
}

TEST_F(HardBottomTest, NoCellWithAHardBottomSwitchesItOff) {
  run_with(std::vector<float>(static_cast<size_t>(grid.ncells), -999.0f));
  EXPECT_FALSE(sedpar.hardbottom_on);
  EXPECT_EQ(sedpar.nhardbottom, 0);
  EXPECT_EQ(sedstate.idhardbottom.size(), 0);
  EXPECT_TRUE(all_cells(sedstate.hardbottom, -999.0f));

  // Without a dataset the structures still raise their cells.
  basin(4, 3);
  gate({2}, -1.5f);
  init("CONSTANT_GRAIN_SIZE 0.2\n");
  EXPECT_FALSE(sedpar.hardbottom_on);
  for (int i = 1; i <= grid.ncellsD; ++i) EXPECT_EQ(sedstate.hardbottom(i), i == 2 ? -1.5f : -999.0f) << i;
}

// A depth beyond 900 m stops the run, after every warning of the scan, without a pause line.
TEST_F(HardBottomTest, HardBottomTooDeepStops) {
  std::vector<float> depth(static_cast<size_t>(grid.ncells), -999.0f);
  depth[1] = 950.0f;
  depth[4] = 0.0f;
  bool waited = false;
  const Lines lines = stop_lines(cards(depth), &waited);
  EXPECT_TRUE(waited);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(Lines(lines.end() - 4, lines.end()),
            (Lines{"", "ERROR: Could not calculate hard bottom ID'", "  Cell: " + list_item(2),
                   "  Hard bottom: " + list_item(-950.0f)}));
  EXPECT_TRUE(has_block(lines, {"", "WARNING: Specified hard bottom above bed elevation", "  Cell: " + list_item(5)}));
  EXPECT_TRUE(log_has("ERROR: Could not calculate hard bottom ID'"));
  EXPECT_TRUE(log_has("  Hard bottom: " + list_item(-950.0f)));
}

TEST_F(HardBottomTest, UnreadableDatasetStops) {
  dataset("HardBottom", [](int) { return 1.0f; });
  const Lines expected = {"ERROR: Could not open file:", file(), "dataset:", "Datasets/Nothing",
                          " Press any key to continue."};
  EXPECT_EQ(stop_lines("CONSTANT_GRAIN_SIZE 0.2\nHARDBOTTOM_DATASET " + quoted(file()) + " Datasets/Nothing\n"), expected);
  for (size_t k = 0; k + 1 < expected.size(); ++k) EXPECT_TRUE(log_has(expected[k])) << expected[k];

  // A file that has gone since the card was read.
  basin(4, 3);
  support::feed_cards("CONSTANT_GRAIN_SIZE 0.2\nHARDBOTTOM_DATASET " + dataset("HardBottom", [](int) { return 1.0f; }) +
                          "\n",
                      SED_CARDS);
  sedpar.hardbottom_file = scratch_.path("gone.h5");
  const Lines lines = support::lines_of_stop([] { SED_INIT(); });
  EXPECT_EQ(lines, (Lines{"ERROR: Could not open file:", scratch_.path("gone.h5"), "dataset:", "Datasets/HardBottom",
                          " Press any key to continue."}));
}

// ---- Constant waves --------------------------------------------------------------------------------

TEST_F(SedInitTest, ConstantWavesFillTheFlowSideWaveFields) {
  const Lines out = init("CONSTANT_GRAIN_SIZE 0.2\nCONSTANT_WAVE_DIRECTION 90\nCONSTANT_WAVE_HEIGHT 1.0\n"
                         "CONSTANT_WAVE_PERIOD 8.0\n");
  EXPECT_EQ(run_control.runmode, RUN_CONSTANT_WAVES);
  EXPECT_TRUE(run_control.waveon);
  for (const std::string& l : out) EXPECT_EQ(l.find("WARNING"), std::string::npos) << l;
  const WAVE_FORCING_FIELDS& w = wavefields;
  EXPECT_NEAR(w.waveangle(1), 1.5708f, 1e-4f);
  EXPECT_TRUE(all_cells(w.waveangle, 90.0f * 0.017453292f));
  for (const Array1<float>* a : {&w.Whgt, &w.Whgt_next, &w.Whgt_prev}) EXPECT_TRUE(all_cells(*a, 1.0f));
  for (const Array1<float>* a : {&w.Wper, &w.Wper_next, &w.Wper_prev}) EXPECT_TRUE(all_cells(*a, 8.0f));
  for (const Array1<float>* a : {&w.wunitx, &w.wunitx_next, &w.wunitx_prev})
    EXPECT_TRUE(all_cells(*a, std::cos(90.0f * 0.017453292f)));
  for (const Array1<float>* a : {&w.wunity, &w.wunity_next, &w.wunity_prev})
    EXPECT_TRUE(all_cells(*a, std::sin(90.0f * 0.017453292f)));
  for (const Array1<float>* a : {&w.wavestrx, &w.wavestry, &w.wbrkind, &w.wavediss, &w.wavestrx_next,
                                 &w.wavestry_next, &w.wbrkind_next, &w.wavediss_next, &w.wavestrx_prev,
                                 &w.wavestry_prev, &w.wbrkind_prev, &w.wavediss_prev})
    EXPECT_TRUE(all_cells(*a, 0.0f));
  // Every reader of the wave fields finds them.
  for (const Array1<float>* a : {&w.Worb, &w.Worbrep, &w.Wlen, &w.Er2_cell, &w.wetflag_wav, &w.ucur_wav, &w.vcur_wav})
    EXPECT_EQ(a->size(), grid.ncellsD);

  // Waves chosen at start-up give way, with a warning.
  for (const int mode : {RUN_STEERING, RUN_WAVE_DATASETS}) {
    basin(4, 3);
    run_control.runmode = mode;
    run_control.waveon = true;
    const Lines o = init("CONSTANT_GRAIN_SIZE 0.2\nCONSTANT_WAVE_DIRECTION 90\n");
    const Lines warning = {"WARNING: Constant waves given on the sediment cards",
                           "  The wave model and wave datasets are not used"};
    EXPECT_TRUE(has_block(o, warning)) << mode;
    EXPECT_TRUE(log_has(warning[0]) && log_has(warning[1])) << mode;
    EXPECT_EQ(run_control.runmode, RUN_CONSTANT_WAVES);
    EXPECT_NEAR(wavefields.waveangle(1), 1.5708f, 1e-4f);
    EXPECT_TRUE(all_cells(wavefields.Whgt, 0.08f));  // the card defaults
    EXPECT_TRUE(all_cells(wavefields.Wper, 1.5f));
  }

  basin(4, 3);
  EXPECT_EQ(stop_lines("CONSTANT_GRAIN_SIZE 0.2\nCONSTANT_WAVE_PERIOD 0\n"),
            (Lines{"ERROR: Invalid constant wave period", "  Period: " + list_item(0.0f) + " s",
                   "  Press any key to continue."}));
  EXPECT_TRUE(log_has("ERROR: Invalid constant wave period"));
}

}  // namespace
}  // namespace tav
