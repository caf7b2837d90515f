// The bed layers of a run with several size classes: class limits from a median field, log-normal
// and percentile compositions, fraction datasets, the composition mode of each layer, the copy to
// layers without one, the conversion to metres, the surface percentiles and the thicknesses;
// with the stops on input the set-up cannot use.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "io/datasets.h"
#include "io/io.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "support/console.h"
#include "support/grids.h"
#include "support/scratch.h"
#include "support/stops.h"

namespace tav {
namespace {

using Field = std::function<float(int)>;

class BedLayersTest : public ::testing::Test {
  public:  // the input tables of the cases call the helpers
  void SetUp() override { basin(4, 3); }
  void TearDown() override { diag_set_path(""); }

  // An ni x nj basin of 10 m cells whose dataset points are the cells, fresh sediment settings.
  void basin(int ni, int nj) {
    run_files = RUN_FILES{};
    run_files.flowdir = scratch_.dir();
    run_control = RUN_CONTROL{};
    run_control.inputversion = 3.8f;
    flow_time = FLOW_TIME{};
    support::make_uniform_cart(ni, nj, 10.0f);
    grid.ncellsfull = grid.ncells;
    grid.indmap.resize(grid.ncellsfull);
    grid.idmap.resize(grid.ncellsD);
    for (int k = 1; k <= grid.ncells; ++k) grid.indmap(k) = grid.idmap(k) = k;
    OUTPUT_DEFAULT();
    std::filesystem::remove(file());  // the writer appends a time step to a dataset that exists
    std::filesystem::remove(scratch_.path("TAV_DIAG.txt"));
    diag_set_path(scratch_.path("TAV_DIAG.txt"));
    sedpar = SED_PARAMS{};
    sed_classes = Array1<SED_CLASS>{};
    bed_layers = Array1<BED_LAYER>{};
    sedstate = SED_STATE{};
    SED_DEFAULT();
  }

  // nsed classes in nlay layers, the bed arrays created, class limits dlim (mm) with the
  // geometric centres as diameters.
  static void several(int nlay, const std::vector<float>& dlim_mm) {
    sedpar.single_grain_size = false;
    sedpar.nsed = static_cast<int>(dlim_mm.size()) - 1;
    sedpar.nlay = nlay;
    SED_CLASS_RESIZE();
    BED_LAYER_RESIZE();
    sed_state_cell_arrays();
    sed_state_class_arrays();
    sed_state_layer_arrays();
    SED_STATE& s = sedstate;
    for (int k = 1; k <= sedpar.nsed + 1; ++k) s.dlim(k) = dlim_mm[static_cast<size_t>(k - 1)];
    for (int k = 1; k <= sedpar.nsed; ++k) s.diam(k) = std::sqrt(s.dlim(k) * s.dlim(k + 1));
  }

  std::string file() const { return scratch_.path("bed.h5"); }
  // A dataset of the active cells in the test file; its path.
  std::string write(const std::string& name, const Field& f) const {
    Array1<float> a(grid.ncellsD);
    for (int i = 1; i <= grid.ncellsD; ++i) a(i) = f(i);
    WRITE_SCAL_DSET(file(), "Datasets/", name, a, "mm", 0.0f, 1);
    return "Datasets/" + name;
  }
  // Percentile pc of layer L taken from a dataset of the test file.
  void give(int layer, int pc, const Field& f) {
    PERC_DATASET& s = bed_layers(layer).perc(sedpar.perc_slot(pc));
    s.file = file();
    s.path = write("D" + std::to_string(pc) + "_" + std::to_string(layer), f);
    s.given = true;
    bed_layers(layer).specified = true;
  }
  static void fractions(int layer, const std::vector<float>& f) {
    BED_LAYER& L = bed_layers(layer);
    L.fractions.resize(static_cast<int>(f.size()));
    for (int k = 1; k <= L.fractions.size(); ++k) L.fractions(k) = f[static_cast<size_t>(k - 1)];
    L.specified = true;
  }
  std::string log() const { return scratch_.read("TAV_DIAG.txt"); }
  bool log_has(const std::string& line) const { return log().find(line + "\n") != std::string::npos; }

  support::ScratchDir scratch_{"bedlay"};
};

// ---- Class limits and log-normal fractions ---------------------------------------------------

// For D50 0.2 mm and sigma 1.5 the 0.1 % and 98 % quantiles are 0.05713 and 0.4599 mm; five
// classes between them are evenly spaced in the logarithm: limits 0.04402, 0.07415, 0.1249,
// 0.2104, 0.3544, 0.5969 mm. The quantiles come from the closed-form inverse error function
// (a = 0.140012), which puts them at 0.05736 and 0.4593 mm, and the limits at the values below
// (that formula worked out in double); they stay within 0.5 % of the exact ones.
TEST_F(BedLayersTest, LimitsAndFractionsOfAMedianAndSpread) {
  Array1<float> d50(grid.ncellsD), dlim(6);
  d50.fill(0.2f);
  for (int i = grid.ncells + 1; i <= grid.ncellsD; ++i) d50(i) = 50.0f;  // dummy cells do not count
  BEDCOMP_LIMITS(5, d50, 1.5f, dlim);
  const double closed_form[6] = {0.04422976, 0.07440067, 0.1251524, 0.2105239, 0.3541308, 0.5956977};
  const double exact[6] = {0.04401907, 0.07414696, 0.1248952, 0.2103771, 0.3543651, 0.5969026};
  for (int k = 1; k <= 6; ++k) {
    EXPECT_NEAR(dlim(k), closed_form[k - 1], closed_form[k - 1] * 2e-6) << k;
    EXPECT_NEAR(dlim(k), exact[k - 1], exact[k - 1] * 5e-3) << k;
  }
  EXPECT_NEAR(std::sqrt(dlim(1) * dlim(2)), 0.05736483f, 2e-7f);
  EXPECT_NEAR(std::sqrt(dlim(5) * dlim(6)), 0.4592983f, 1e-6f);

  // The fractions on the classes of the exact quantiles, each diameter its class's geometric
  // centre; the dummy cells are not composed.
  Array1<float> lim(6), diam(5);
  for (int k = 1; k <= 6; ++k) lim(k) = static_cast<float>(exact[k - 1]);
  for (int k = 1; k <= 5; ++k) diam(k) = std::sqrt(lim(k) * lim(k + 1));
  Array2<float> f(grid.ncellsD, 5);
  BEDCOMP_D50_SIGMA(5, diam, lim, d50, 1.5f, f);
  const float frac[5] = {0.00434f, 0.10096f, 0.44947f, 0.38284f, 0.06239f};
  for (int i = 1; i <= grid.ncells; ++i)
    for (int k = 1; k <= 5; ++k) EXPECT_NEAR(f(i, k), frac[k - 1], 1e-4f) << i << " " << k;
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(f(grid.ncellsD, k), 0.0f);

  // A fine median: the 0.1 % quantile (0.00286 mm) is floored at 0.05 mm, the centre of class 1.
  d50.fill(0.01f);
  BEDCOMP_LIMITS(5, d50, 1.5f, dlim);
  EXPECT_NEAR(std::sqrt(dlim(1) * dlim(2)), 0.05f, 1e-7f);
  // Limits come from the finest and the coarsest median of the active cells.
  d50.fill(0.35f);
  d50(3) = 0.3f;
  d50(7) = 0.4f;
  BEDCOMP_LIMITS(5, d50, 1.5f, dlim);
  EXPECT_NEAR(std::sqrt(dlim(1) * dlim(2)), 0.08604724f, 3e-7f);
  EXPECT_NEAR(std::sqrt(dlim(5) * dlim(6)), 0.9185965f, 2e-6f);
}

// The spread each routine puts into the fractions, read back from them: on classes evenly spaced
// in the logarithm (step h) the log of (fraction x diameter / width) is a parabola in ln d with
// second difference -h^2 / s^2. Percentile fields are those of a log-normal distribution of
// spread ln sigma, so sqrt(D84/D16) = sigma^0.99446 and (D90/D35)^0.61 = sigma^1.01679.
TEST_F(BedLayersTest, SpreadsRecoveredFromLogNormalPercentiles) {
  constexpr int nsed = 9;
  const float h = 0.2f;
  Array1<float> dlim(nsed + 1), diam(nsed);
  for (int k = 1; k <= nsed + 1; ++k) dlim(k) = 0.3f * std::exp(h * (static_cast<float>(k) - 5.5f));
  for (int k = 1; k <= nsed; ++k) diam(k) = std::sqrt(dlim(k) * dlim(k + 1));
  const double z16 = -0.9944579, z84 = 0.9944579, z35 = -0.3853205, z90 = 1.2815516;
  auto recovered = [&](const Array2<float>& f, int i) {
    auto y = [&](int k) { return std::log(static_cast<double>(f(i, k)) * diam(k) / (dlim(k + 1) - dlim(k))); };
    const double second = y(4) - 2.0 * y(5) + y(6);
    return std::exp(std::sqrt(-static_cast<double>(h) * h / second));
  };
  for (float sigma : {1.3f, 1.5f, 2.0f, 2.5f}) {
    SCOPED_TRACE(sigma);
    const double s = std::log(static_cast<double>(sigma));
    Array1<float> d50(grid.ncellsD), d16(grid.ncellsD), d84(grid.ncellsD), d35(grid.ncellsD), d90(grid.ncellsD);
    for (int i = 1; i <= grid.ncellsD; ++i) {
      const double m = std::log(0.25 + 0.01 * i);
      d50(i) = static_cast<float>(std::exp(m));
      d16(i) = static_cast<float>(std::exp(m + z16 * s));
      d84(i) = static_cast<float>(std::exp(m + z84 * s));
      d35(i) = static_cast<float>(std::exp(m + z35 * s));
      d90(i) = static_cast<float>(std::exp(m + z90 * s));
    }
    Array2<float> a(grid.ncellsD, nsed), b(grid.ncellsD, nsed), c(grid.ncellsD, nsed);
    BEDCOMP_D50_SIGMA(nsed, diam, dlim, d50, sigma, a);
    BEDCOMP_D16_D50_D84(nsed, diam, dlim, d16, d50, d84, b);
    BEDCOMP_D35_D50_D90(nsed, diam, dlim, d35, d50, d90, c);
    for (int i = 1; i <= grid.ncells; ++i) {
      EXPECT_NEAR(recovered(a, i) / sigma, 1.0, 1e-4) << i;
      const double r16 = recovered(b, i) / sigma, r35 = recovered(c, i) / sigma;
      EXPECT_NEAR(r16, 1.0, 0.006) << i;
      EXPECT_LT(r16, 1.0) << i;  // the 84th percentile lies just inside one standard deviation
      EXPECT_NEAR(r35, 1.0, 0.02) << i;
      EXPECT_GT(r35, 1.0) << i;  // the exponent 0.61 stands above 0.59993
      float sum = 0.0f;
      for (int k = 1; k <= nsed; ++k) sum += c(i, k);
      EXPECT_NEAR(sum, 1.0f, 1e-6f);
    }
  }
}

// Log-normal fractions on the classes of BEDCOMP_LIMITS, then the 50th percentile of the surface
// layer: the median comes back within the class resolution (a class spans a factor
// exp(step) = 1.68 here; the interpolation on the logarithm keeps it far closer).
TEST_F(BedLayersTest, MedianRoundTrip) {
  several(1, {1, 2, 3, 4, 5, 6, 7, 8, 9});  // eight classes, limits set below
  Array1<float> d50(grid.ncellsD);
  for (int i = 1; i <= grid.ncellsD; ++i) d50(i) = 0.12f + 0.03f * static_cast<float>(i % 12);
  SED_STATE& s = sedstate;
  BEDCOMP_LIMITS(8, d50, 1.6f, s.dlim);
  for (int k = 1; k <= 8; ++k) s.diam(k) = std::sqrt(s.dlim(k) * s.dlim(k + 1));
  const float step = std::log(s.dlim(2) / s.dlim(1));
  BEDCOMP_D50_SIGMA(8, s.diam, s.dlim, d50, 1.6f, s.pbk, 1);
  bed_layers_to_metres();
  Array1<float> back(grid.ncellsD);
  SEDPERCENTILE(50, back);
  for (int i = 1; i <= grid.ncells; ++i) {
    const float ratio = std::log(back(i) * 1000.0f / d50(i));
    EXPECT_LT(std::fabs(ratio), 0.1f * step) << i << ": " << back(i) << " for " << d50(i);
  }
}

// ---- Fractions from percentile datasets -------------------------------------------------------

// Limits 0.05, 0.1, 0.15, 0.2, 0.4, 0.8 mm. Cell pattern A (D16 0.1, D50 0.2, D84 0.4): the limit
// at D16 counts 0 (no interval holds it), 0.15 mm lies halfway to D50 (33), D50 gives 50 and D84
// 84, above D84 100. Pattern B (D16 0.12, D50 0.2, D84 0.3): 0.15 mm gives 16 + 34 x 3/8 = 28.75,
// 0.4 mm lies above D84 (100) and the scan ends there.
TEST_F(BedLayersTest, FractionsFromPercentileDatasets) {
  several(2, {0.05f, 0.1f, 0.15f, 0.2f, 0.4f, 0.8f});
  auto b = [](int i) { return i % 2 == 0; };
  give(2, 16, [&](int i) { return b(i) ? 0.12f : 0.1f; });
  give(2, 50, [&](int) { return 0.2f; });
  give(2, 84, [&](int i) { return b(i) ? 0.3f : 0.4f; });
  BEDCOMP_INIT(2);
  EXPECT_EQ(sedpar.npercdset, 3);
  const double A[5] = {0, 0.33, 0.17, 0.34, 0.16}, B[5] = {0, 0.2875, 0.2125, 0.5, 0};
  for (int i = 1; i <= grid.ncells; ++i) {
    float sum = 0.0f;
    for (int k = 1; k <= 5; ++k) {
      const double want = b(i) ? B[k - 1] : A[k - 1];
      EXPECT_NEAR(sedstate.pbk(i, k, 2), want == 0 ? 1e-10 : want, 1e-6) << i << " " << k;
      sum += sedstate.pbk(i, k, 2);
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_EQ(sedstate.pbk(i, 1, 1), 0.0f);  // other layers untouched
  }
  for (int i = grid.ncells + 1; i <= grid.ncellsD; ++i) EXPECT_EQ(sedstate.pbk(i, 2, 2), 0.0f);
  // The slots hold what was read.
  EXPECT_EQ(bed_layers(2).perc(sedpar.perc_slot(84)).values(2), 0.3f);
}

TEST_F(BedLayersTest, LimitsBelowThePercentilesStopWithoutAPause) {
  several(2, {0.01f, 0.02f, 0.04f, 0.08f});
  give(2, 10, [](int) { return 0.1f; });
  give(2, 90, [](int) { return 0.3f; });
  bool waited = true;
  const std::vector<std::string> lines = support::lines_of_stop([] { BEDCOMP_INIT(2); }, &waited);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "WARNING: Sum of fractions is less than 0.8");
  EXPECT_EQ(lines[1], "Cell i=1, Bed Layer j=2");
  EXPECT_FALSE(waited);
  EXPECT_TRUE(log_has("WARNING: Sum of fractions is less than 0.8"));
  EXPECT_TRUE(log_has("Cell i=1, Bed Layer j=2"));
}

// The lowest cell short of material is named, whichever thread found it.
TEST_F(BedLayersTest, SumWarningNamesTheFirstShortCell) {
  basin(40, 20);
  several(1, {0.05f, 0.1f, 0.2f, 0.4f});
  give(1, 10, [](int i) { return i >= 613 ? 0.5f : 0.06f; });  // from cell 613 above every limit
  give(1, 90, [](int i) { return i >= 613 ? 0.9f : 0.3f; });
  const std::vector<std::string> lines = support::lines_of_stop([] { BEDCOMP_INIT(1); });
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Cell i=613, Bed Layer j=1");
}

TEST_F(BedLayersTest, UnreadablePercentileDataset) {
  several(1, {0.05f, 0.1f, 0.2f, 0.4f});
  give(1, 16, [](int) { return 0.1f; });
  PERC_DATASET& d50 = bed_layers(1).perc(sedpar.perc_slot(50));
  d50 = PERC_DATASET{file(), "Datasets/Missing", {}, true};
  bool waited = false;
  const std::vector<std::string> lines = support::lines_of_stop([] { BEDCOMP_INIT(1); }, &waited);
  const std::vector<std::string> want = {"ERROR: Could not find percentile dataset ", "       File: " + file(),
                                         "       Path: Datasets/Missing", "Check input files and restart",
                                         "Press <RETURN> to continue..."};
  // The reader may report the failure in its own words first.
  ASSERT_GE(lines.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(want.size()), lines.end()), want);
  EXPECT_TRUE(waited);
  EXPECT_FALSE(d50.given);
  for (size_t k = 0; k + 1 < want.size(); ++k) EXPECT_TRUE(log_has(want[k])) << want[k];
  EXPECT_FALSE(log_has("Press <RETURN> to continue..."));
}

// ---- Fraction datasets --------------------------------------------------------------------------

TEST_F(BedLayersTest, FractionDatasetNames) {
  sedpar.frac_dset_path = "Fractions/Fraction_";
  EXPECT_EQ(fraction_dataset_path(2, 1), "Fractions/Fraction_2(1)");
  EXPECT_EQ(fraction_dataset_path(10, 12), "Fractions/Fraction_10(12)");
  sedpar.frac_dset_path = std::string(198, 'x');
  EXPECT_EQ(fraction_dataset_path(3, 4).size(), 200u);
}

// Four layers: layers 1 to 3 come from their datasets, the bottom layer from layer 3. Class 2 of
// layer 2 has no dataset: a warning, and the class keeps what it held.
TEST_F(BedLayersTest, FractionDatasetsFillEveryLayer) {
  several(4, {0.1f, 0.2f, 0.4f, 0.8f});
  sedpar.frac_dset_file = file();
  sedpar.frac_dset_path = "Fractions/Fraction_";
  auto value = [](int i, int k, int L) { return 0.1f * static_cast<float>(k) + 0.01f * static_cast<float>(L) + 0.0001f * i; };
  for (int L = 1; L <= 4; ++L)  // a layer-4 family too, which must not be read
    for (int k = 1; k <= 3; ++k) {
      if (L == 2 && k == 2) continue;
      Array1<float> a(grid.ncellsD);
      for (int i = 1; i <= grid.ncellsD; ++i) a(i) = value(i, k, L);
      WRITE_SCAL_DSET(file(), "Fractions/", "Fraction_" + std::to_string(k) + "(" + std::to_string(L) + ")", a, "", 0.0f, 1);
    }
  for (int i = 1; i <= grid.ncellsD; ++i) sedstate.pbk(i, 2, 2) = -3.0f;
  support::ConsoleCapture con;
  BEDCOMP_FRACTIONS_DSET();
  EXPECT_TRUE(con.has_line("WARNING: Could not read fraction dataset Fractions/Fraction_2(2)"));
  EXPECT_TRUE(log_has("WARNING: Could not read fraction dataset Fractions/Fraction_2(2)"));
  for (int i = 1; i <= grid.ncells; ++i)
    for (int k = 1; k <= 3; ++k) {
      for (int L = 1; L <= 3; ++L) {
        const float want = L == 2 && k == 2 ? -3.0f : value(i, k, L);
        EXPECT_EQ(sedstate.pbk(i, k, L), want) << i << " " << k << " " << L;
      }
      EXPECT_EQ(sedstate.pbk(i, k, 4), sedstate.pbk(i, k, 3));
    }
}

// ---- Layer set-up -----------------------------------------------------------------------------

TEST_F(BedLayersTest, ThicknessLimits) {
  struct Case {
    float tmin, tmax, ref, mix;
    bool mix_const;
    float want_max, want_ref, want_mix;
  };
  for (const Case& c : {Case{0.3f, 0.5f, 0.025f, 0.01f, false, 0.6f, 0.75f, 0.01f},
                        Case{0.01f, 0.5f, 0.025f, 0.01f, false, 0.5f, 0.025f, 0.01f},
                        Case{0.1f, 0.5f, 0.9f, 0.02f, true, 0.5f, 0.5f, 0.1f},
                        Case{0.1f, 0.5f, 0.3f, 0.2f, true, 0.5f, 0.3f, 0.2f}}) {
    SCOPED_TRACE(c.tmin);
    sedpar.BED_LAYERS_MIN_THICKNESS = c.tmin;
    sedpar.BED_LAYERS_MAX_THICKNESS = c.tmax;
    sedpar.layer_thickness_ref = c.ref;
    sedpar.MIXING_LAYER_THICKNESS = c.mix;
    sedpar.mixing_layer_constant = c.mix_const;
    bed_thickness_limits();
    EXPECT_FLOAT_EQ(sedpar.BED_LAYERS_MAX_THICKNESS, c.want_max);
    EXPECT_FLOAT_EQ(sedpar.layer_thickness_ref, c.want_ref);
    EXPECT_FLOAT_EQ(sedpar.MIXING_LAYER_THICKNESS, c.want_mix);
  }
}

// The mode of a layer that no card gives, from the datasets it names (only their count and
// percentiles matter here, nothing is read).
TEST_F(BedLayersTest, AutomaticCompositionMode) {
  struct Case {
    std::vector<int> pcs;
    float sigma;
    bool list;
    int mode;                          // -1: a stop
    std::vector<std::string> stop;     // its lines before the pause
  };
  const std::vector<std::string> undetermined = {"ERROR: Could not determine bed layer composition mode for layer:",
                                                 list_item(2)};
  const std::vector<std::string> two = {"ERROR: Invalid number of input percentile diameter datasets",
                                        "  for bed layer 2"};
  const Case cases[] = {
      {{}, -999.0f, false, 0, {}},
      {{}, -999.0f, true, 4, {}},
      {{50}, 1.5f, false, 1, {}},
      {{50}, 1.0f, false, 1, {}},  // a spread of 1 passes the choice, and stops at the composition
      {{50}, -999.0f, false, -1, undetermined},
      {{16}, 1.5f, false, -1, undetermined},
      {{16, 50}, 1.5f, false, -1, two},
      {{16, 50, 84}, -999.0f, false, 2, {}},
      {{35, 50, 90}, -999.0f, false, 3, {}},
      {{10, 50, 90}, -999.0f, false, 6, {}},
      {{16, 35, 84}, -999.0f, false, 2, {}},  // D50 missing: the read of the composition stops
      {{5, 16, 50, 84}, -999.0f, true, 6, {}},
      {{5, 10, 16, 20, 30, 35, 50, 65, 84, 90, 95}, -999.0f, false, 6, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.pcs) + " mode " + std::to_string(c.mode));
    bed_layers = Array1<BED_LAYER>{};
    sedpar.nlay = 2;
    sedpar.nsed = 3;
    BED_LAYER_RESIZE();
    BED_LAYER& L = bed_layers(2);
    for (int pc : c.pcs) L.perc(sedpar.perc_slot(pc)).given = true;
    L.sigma = c.sigma;
    if (c.list) fractions(2, {1, 2, 3});
    if (c.mode >= 0) {
      bed_layer_composition_mode(2);
      EXPECT_EQ(L.comp_mode, c.mode);
      EXPECT_EQ(sedpar.npercdset, static_cast<int>(c.pcs.size()));
    } else {
      bool waited = false;
      std::vector<std::string> want = c.stop;
      want.push_back("  Press any key to continue");
      EXPECT_EQ(support::lines_of_stop([] { bed_layer_composition_mode(2); }, &waited), want);
      EXPECT_TRUE(waited);
      EXPECT_TRUE(log_has(c.stop[0]));
    }
  }
  // A mode given on the cards stands, whatever the datasets.
  bed_layers(2) = BED_LAYER{};
  bed_layers(2).comp_mode = 5;
  bed_layers(2).perc(1).given = true;
  bed_layer_composition_mode(2);
  EXPECT_EQ(bed_layers(2).comp_mode, 5);
}

// Layer 1 by a list of fractions, layer 2 by a median and spread, layers 3 to 5 without a
// composition: they take layer 2's fractions and mode.
TEST_F(BedLayersTest, FractionsListAndLayersWithoutComposition) {
  several(5, {0.1f, 0.2f, 0.4f, 0.8f});
  fractions(1, {30, 50, 20});
  give(2, 50, [](int i) { return 0.2f + 0.01f * static_cast<float>(i); });
  bed_layers(2).sigma = 1.5f;
  bed_layers_compose();
  bed_layers_copy_down();
  const Array1<float>& list = bed_layers(1).fractions;
  EXPECT_FLOAT_EQ(list(1), 0.3f);
  EXPECT_FLOAT_EQ(list(2), 0.5f);
  EXPECT_FLOAT_EQ(list(3), 0.2f);
  const SED_STATE& s = sedstate;
  for (int i = 1; i <= grid.ncellsD; ++i) {
    EXPECT_FLOAT_EQ(s.pbk(i, 1, 1), 0.3f);
    EXPECT_FLOAT_EQ(s.pbk(i, 2, 1), 0.5f);
    EXPECT_FLOAT_EQ(s.pbk(i, 3, 1), 0.2f);
  }
  for (int L = 3; L <= 5; ++L) {
    EXPECT_EQ(bed_layers(L).comp_mode, 1) << L;
    for (int i = 1; i <= grid.ncellsD; ++i)
      for (int k = 1; k <= 3; ++k) ASSERT_EQ(s.pbk(i, k, L), s.pbk(i, k, 2)) << L;
  }
  EXPECT_GT(s.pbk(1, 2, 2), 0.4f);  // layer 2 composed, around its median
  EXPECT_NE(s.pbk(1, 2, 2), s.pbk(2, 2, 2));
}

// The percentiles each mode marks for the output.
TEST_F(BedLayersTest, PercentilesNeededByMode) {
  struct Case {
    const char* what;
    std::vector<int> pcs;
    bool list;
    std::vector<int> needed;
  };
  const Case cases[] = {
      {"D50_SIGMA", {50}, false, {35, 50, 90}},
      {"D16_D50_D84", {16, 50, 84}, false, {16, 50, 84}},
      {"D35_D50_D90", {35, 50, 90}, false, {35, 50, 90}},
      {"SIZE_CLASS_FRACTIONS", {}, true, {35, 50, 90}},
      {"PERCENTILES", {5, 50, 95}, false, {5, 50, 95}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    basin(4, 3);
    several(1, {0.01f, 0.05f, 0.1f, 0.2f, 0.4f, 0.8f, 2.0f});
    for (int pc : c.pcs) give(1, pc, [pc](int) { return 0.003f * static_cast<float>(pc) + 0.01f; });
    bed_layers(1).sigma = 1.5f;
    if (c.list) fractions(1, {1, 1, 1, 1, 1, 1});
    bed_layers_compose();
    for (int slot = 1; slot <= kPercentileSlots; ++slot) {
      bool want = false;
      for (int pc : c.needed) want = want || PERCENTILE_LIST(slot) == pc;
      EXPECT_EQ(sedpar.perc_needed(slot), want) << PERCENTILE_LIST(slot);
    }
  }
}

TEST_F(BedLayersTest, Thicknesses) {
  struct Layer {
    int mode;
    float thickness;
    const char* dataset;  // mode 3 and 4: a dataset of the test file, "" for one that is missing
  };
  struct Case {
    const char* what;
    std::vector<Layer> layers;
    std::vector<float> want;        // per layer, in cell 1; a dataset layer holds 0.1 + 0.01 i
    std::vector<float> thickness;   // the layers' thickness fields after
    bool unreadable;
  };
  const float none = -999.0f;
  const Case cases[] = {
      {"constant, constant, none", {{1, 0.1f, ""}, {1, 0.3f, ""}, {0, none, ""}}, {0.1f, 0.3f, 0.1f}, {0.1f, 0.3f, none}, false},
      {"no input", {{0, none, ""}, {0, none, ""}, {0, none, ""}}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, false},
      {"layer thickness", {{2, 0.2f, ""}, {2, none, ""}, {2, 0.0f, ""}}, {0.2f, 0.2f, 0.0f}, {0.2f, none, 0.0f}, false},
      {"layer thickness unset", {{2, none, ""}, {1, 0.3f, ""}, {0, none, ""}}, {0.5f, 0.3f, 0.5f}, {0.5f, 0.3f, 0.5f}, false},
      {"datasets", {{3, none, "T"}, {4, none, "T"}, {0, none, ""}}, {-1, -1, -1}, {none, none, none}, false},
      // A layer without its thickness would run on whatever the reader left: the set-up stops.
      {"unreadable dataset", {{1, 0.1f, ""}, {3, none, "Missing"}, {1, 0.3f, ""}}, {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    basin(4, 3);
    several(3, {0.1f, 0.2f, 0.4f});
    const std::string t = write("T", [](int i) { return 0.1f + 0.01f * static_cast<float>(i); });
    for (int L = 1; L <= 3; ++L) {
      const Layer& in = c.layers[static_cast<size_t>(L - 1)];
      BED_LAYER& b = bed_layers(L);
      b.thick_mode = in.mode;
      b.thickness = in.thickness;
      b.thick_file = file();
      b.thick_path = std::string("Datasets/") + in.dataset;
    }
    if (c.unreadable) {
      const std::vector<std::string> lines = support::lines_of_stop([] { bed_layer_thicknesses(); });
      ASSERT_GE(lines.size(), 4u);
      EXPECT_EQ(lines[0], "ERROR: Problem reading bed layer thickness dataset");
      EXPECT_EQ(lines[1], "       Bed layer: 2");
      EXPECT_EQ(lines[2], "       File: " + file());
      EXPECT_EQ(lines[3], "       Path: Datasets/Missing");
      EXPECT_TRUE(log_has("ERROR: Problem reading bed layer thickness dataset"));
      continue;
    }
    support::ConsoleCapture con;
    bed_layer_thicknesses();
    EXPECT_FALSE(con.has_line("ERROR: Problem reading bed layer thickness dataset"));
    for (int L = 1; L <= 3; ++L) {
      for (int i = 1; i <= grid.ncells; ++i) {
        const float w = c.want[static_cast<size_t>(L - 1)];
        const float want = w >= 0 ? w : 0.1f + 0.01f * static_cast<float>(i);
        ASSERT_FLOAT_EQ(sedstate.db(i, L), want) << L << " " << i;
      }
      EXPECT_EQ(bed_layers(L).thickness, c.thickness[static_cast<size_t>(L - 1)]) << L;
    }
    EXPECT_EQ(sedstate.db1, sedstate.db);
  }
}

// Input the set-up cannot use stops it with an error line.
TEST_F(BedLayersTest, BadInputStops) {
  struct Case {
    const char* what;
    std::function<void(BedLayersTest&)> input;
    std::string line;
  };
  const std::string first = "ERROR: Bed composition for first layer must be specified";
  const Case cases[] = {
      {"layer 1 unset", [](BedLayersTest& t) { t.fractions(2, {1, 1, 1}); }, first},
      {"layer 1 without a composition", [](BedLayersTest&) { bed_layers(1).specified = true; }, first},
      {"zero fraction sum", [](BedLayersTest& t) { t.fractions(1, {0, 0, 0}); },
       "ERROR: Sum of size class fractions is zero for bed layer 1"},
      {"zero sum below", [](BedLayersTest& t) {
         t.fractions(1, {1, 0, 0});
         t.fractions(3, {1, -1, 0});
       },
       "ERROR: Sum of size class fractions is zero for bed layer 3"},
      {"non-positive median",
       [](BedLayersTest& t) {
         t.give(1, 50, [](int i) { return i == 5 ? 0.0f : 0.2f; });
         bed_layers(1).sigma = 1.5f;
       },
       "ERROR: Invalid grain-size statistics in cell 5, bed layer 1"},
      {"spread of 1",
       [](BedLayersTest& t) {
         t.give(1, 50, [](int) { return 0.2f; });
         bed_layers(1).sigma = 1.0f;
       },
       "ERROR: Invalid grain-size statistics in cell 1, bed layer 1"},
      {"D84 equal to D16",
       [](BedLayersTest& t) {
         t.fractions(1, {1, 1, 1});
         t.give(2, 16, [](int) { return 0.1f; });
         t.give(2, 50, [](int) { return 0.2f; });
         t.give(2, 84, [](int i) { return i == 7 ? 0.1f : 0.4f; });
       },
       "ERROR: Invalid grain-size statistics in cell 7, bed layer 2"},
      {"D90 below D35",
       [](BedLayersTest& t) {
         t.give(1, 35, [](int i) { return i == 12 ? 0.5f : 0.15f; });
         t.give(1, 50, [](int) { return 0.2f; });
         t.give(1, 90, [](int) { return 0.4f; });
       },
       "ERROR: Invalid grain-size statistics in cell 12, bed layer 1"},
      {"negative D35",
       [](BedLayersTest& t) {
         t.give(1, 35, [](int i) { return i == 2 ? -0.1f : 0.15f; });
         t.give(1, 50, [](int) { return 0.2f; });
         t.give(1, 90, [](int) { return 0.4f; });
       },
       "ERROR: Invalid grain-size statistics in cell 2, bed layer 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    basin(4, 3);
    several(3, {0.1f, 0.2f, 0.4f, 0.8f});
    c.input(*this);
    const Array3<float> before = sedstate.pbk;
    const std::vector<std::string> lines = support::lines_of_stop([] { bed_layers_compose(); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), c.line);
    EXPECT_TRUE(log_has(c.line));
    if (c.line.find("statistics") != std::string::npos) {
      EXPECT_EQ(sedstate.pbk(1, 1, 2), before(1, 1, 2));
    }
  }
}

// The whole bed of a run: five classes around a median dataset, layer 1 by D50_SIGMA, layer 2
// by fractions, the rest copied; then metres, the surface percentiles and the thicknesses.
TEST_F(BedLayersTest, WholeBed) {
  several(5, {1, 2, 3, 4, 5, 6});
  auto d50 = [](int i) { return 0.15f + 0.01f * static_cast<float>(i); };
  give(1, 50, d50);
  bed_layers(1).sigma = 1.5f;
  fractions(2, {1, 1, 2, 1, 0});
  SED_STATE& s = sedstate;
  Array1<float> median(grid.ncellsD);
  for (int i = 1; i <= grid.ncellsD; ++i) median(i) = d50(i);
  BEDCOMP_LIMITS(5, median, 1.5f, s.dlim);
  for (int k = 1; k <= 5; ++k) s.diam(k) = std::sqrt(s.dlim(k) * s.dlim(k + 1));
  const Array1<float> dlim_mm = s.dlim, diam_mm = s.diam;

  bed_layers_init();
  for (int k = 1; k <= 5; ++k) {
    EXPECT_FLOAT_EQ(s.diam(k), diam_mm(k) / 1000.0f);
    EXPECT_EQ(s.lndlim(k), std::log(s.dlim(k)));
  }
  EXPECT_FLOAT_EQ(s.dlim(6), dlim_mm(6) / 1000.0f);
  const float step = s.lndlim(2) - s.lndlim(1);
  for (int i = 1; i <= grid.ncells; ++i) {
    float sum = 0.0f;
    for (int k = 1; k <= 5; ++k) {
      EXPECT_EQ(s.pbk1(i, k), s.pbk(i, k, 1));
      EXPECT_EQ(s.pbk(i, k, 5), s.pbk(i, k, 2));
      sum += s.pbk(i, k, 1);
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_LT(std::fabs(std::log(s.d50(i) * 1000.0f / d50(i))), 0.1f * step) << i;
    EXPECT_GT(s.d90(i), s.d50(i));
    EXPECT_EQ(s.dper(i, sedpar.perc_slot(35)) < s.d50(i), true);
    for (int L = 1; L <= 5; ++L) EXPECT_EQ(s.db(i, L), 0.5f);
  }
  EXPECT_EQ(s.db1, s.db);
  EXPECT_EQ(bed_layers(1).perc(sedpar.perc_slot(50)).values.size(), 0);  // read fields released
  EXPECT_EQ(bed_layers(3).comp_mode, 4);
}

// The per-cell composition loops give the same bits on one thread and on four.
TEST_F(BedLayersTest, ThreadCountDoesNotChangeTheFractions) {
  basin(40, 20);  // 800 cells: enough for a team
  several(3, {0.02f, 0.05f, 0.1f, 0.2f, 0.4f, 0.8f, 1.6f});
  auto d = [](float base, int i) { return base * (1.0f + 0.3f * std::sin(0.37f * static_cast<float>(i))); };
  give(1, 16, [&](int i) { return d(0.08f, i); });
  give(1, 50, [&](int i) { return d(0.2f, i); });
  give(1, 84, [&](int i) { return d(0.5f, i); });
  for (int pc : {10, 35, 65, 90}) give(2, pc, [&, pc](int i) { return d(0.01f * static_cast<float>(pc), i); });
  bed_layers(1).comp_mode = 2;
  bed_layers(2).comp_mode = 6;
  bed_layers(3).comp_mode = 1;
  bed_layers(3).perc(sedpar.perc_slot(50)) = bed_layers(1).perc(sedpar.perc_slot(50));
  bed_layers(3).sigma = 1.7f;
  bed_layers(3).specified = true;
  const int saved = omp_get_max_threads();
  Array3<float> out[2];
  for (int t = 0; t < 2; ++t) {
    omp_set_num_threads(t == 0 ? 1 : 4);
    sedstate.pbk.fill(0.0f);
    bed_layers_compose();
    out[t] = sedstate.pbk;
  }
  omp_set_num_threads(saved);
  EXPECT_GT(out[0](100, 3, 2), 0.0f);
  EXPECT_TRUE(out[0] == out[1]);
}

}  // namespace
}  // namespace tav
