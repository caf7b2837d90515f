// The sediment side of a hot start: the initial-condition reader on files that hold all, part or
// none of the bed, layer and concentration datasets (with the percentile datasets it falls back
// on), the messages it writes to the console and the log, and the equilibrium concentrations of
// the completion with each hiding formula.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "hotstart_fixture.h"

namespace tav::testing_io {

namespace {

constexpr int kClasses = 3, kLayers = 5;

// File values that tell cell, class and layer apart.
float file_fraction(int i, int k, int j) { return 0.1f * static_cast<float>(k) + 0.01f * static_cast<float>(j) + 0.001f * i; }
float file_thickness(int i, int j) { return 0.02f * static_cast<float>(j) + 0.001f * static_cast<float>(i); }
float file_concentration(int i, int k) { return 0.5f * static_cast<float>(k) + 0.01f * static_cast<float>(i); }
float file_depth(int i) { return 1.5f + 0.1f * static_cast<float>(i); }
// Percentile diameters (mm) per cell; D90 over D35 always above 1.
float file_d35(int i) { return 0.15f + 0.01f * static_cast<float>(i); }
float file_d50(int i) { return 0.2f + 0.01f * static_cast<float>(i); }
float file_d90(int i) { return 0.4f + 0.02f * static_cast<float>(i); }

// The log-normal composition worked out in double, in millimetres: the density of ln d with
// mean ln D50 and spread s at each class centre, times the class width, scaled to sum to 1.
std::vector<double> lognormal(double d50, double s) {
  std::vector<double> f;
  double sum = 0.0;
  for (int k = 1; k <= kClasses; ++k) {
    const double lo = 0.1 * std::pow(2.0, k - 1), hi = 2.0 * lo, d = std::sqrt(lo * hi);
    const double z = (std::log(d) - std::log(d50)) / s;
    f.push_back(std::exp(-0.5 * z * z) / (d * s * std::sqrt(2.0 * M_PI)) * (hi - lo));
    sum += f.back();
  }
  for (double& x : f) x /= sum;
  return f;
}

// The diameter (m) below which p percent of a cell's surface fractions lie, interpolated on the
// logarithm of the class limits 0.1, 0.2, 0.4, 0.8 mm.
double percentile(double p, const std::vector<double>& frac) {
  double below = 0.0;
  for (int k = 1; k <= kClasses; ++k) {
    const double lo = 1e-4 * std::pow(2.0, k - 1), hi = 2.0 * lo;
    if (below < p && below + frac[k - 1] >= p) {
      const double w = (below + frac[k - 1] - p) / frac[k - 1];
      return std::exp(w * std::log(lo) + (1.0 - w) * std::log(hi));
    }
    below += frac[k - 1];
  }
  return 8e-4;
}

enum class Comp { File, Bed, D35D50D90, D35D50Held, D50Sigma };
enum class Conc { None, Total, AllClasses, FirstClass };

class HotStartSediment : public HotStartTest {
 protected:
  // The basin with a bed of `nsed` classes and `nlay` layers as the set-up leaves it, and an
  // initial-condition file that always holds the flow.
  void start(int nsed, int nlay) {
    sedpar = SED_PARAMS{};
    sedstate = SED_STATE{};
    bed_layers = Array1<BED_LAYER>{};
    std::filesystem::remove(path("ic.h5"));
    std::filesystem::remove(path("TAV_DIAG.txt"));  // the log of this read alone
    basin();
    sediment(nsed, nlay);
    sedpar.BED_LAYERS_MAX_THICKNESS = 0.4f;
    sedpar.MIXING_LAYER_THICKNESS = 0.05f;
    WRITE_SCAL_DSET(path("ic.h5"), "Datasets/", "Water_Pressure", flow.p, "m^2/s^2", 2.0f, 1);
    WRITE_VEC_DSET(path("ic.h5"), "Datasets/", "Current_Velocity", flow.u, flow.v, "m/s", 2.0f, 1);
    ic("ic.h5");
    output.group(GROUP_WSE).file_name = path("none_wse.h5");
  }
  void put(const std::string& name, float (*value)(int)) {
    Array1<float> a(grid.ncellsD);
    for (int i = 1; i <= grid.ncellsD; ++i) a(i) = value(i);
    WRITE_SCAL_DSET(path("ic.h5"), "Datasets/", name, a, "", 2.0f, 1);
  }
  template <typename F>
  void put_each(const std::string& name, F value) {
    Array1<float> a(grid.ncellsD);
    for (int i = 1; i <= grid.ncellsD; ++i) a(i) = value(i);
    WRITE_SCAL_DSET(path("ic.h5"), "Datasets/", name, a, "", 2.0f, 1);
  }
  // The sediment lines of the reader: between the currents and the last-output-time look-up.
  static std::vector<std::string> sediment_block(const std::vector<std::string>& lines) {
    std::vector<std::string> block;
    bool in = false;
    for (const auto& l : lines) {
      if (l == "   Solution file is missing.") break;
      if (in) block.push_back(l);
      if (l.rfind("   Read current velocity level:", 0) == 0) in = true;
    }
    return block;
  }
  void expect_messages(const std::vector<std::string>& want) {
    EXPECT_EQ(sediment_block(console_lines()), want);
    EXPECT_EQ(sediment_block(lines_of(log_text())), want);
  }
};

// Several classes, every branch of the bed and the concentrations. The composition of every
// layer is then the file's, the bed's own, or one computed from percentile diameters in
// millimetres; d50 and d90 follow from the surface layer in metres.
TEST_F(HotStartSediment, SeveralClassesFoundAndMissing) {
  struct Case {
    const char* name;
    bool depth;
    int thickness_layers;  // layers 1.. with a "Thickness" dataset
    int fractions;         // "Fraction" datasets present, in reading order (layer by layer)
    bool d35, d50, d90;
    float sigma;  // of bed layer 1
    Conc conc;
    Comp comp;
    std::vector<std::string> want;
  };
  const std::string depth = "   Read initial water depths: Datasets/Depth";
  const std::string no_fractions = " WARNING: Unable to find initial bed layer fractions";
  const std::string no_d35 = " WARNING: Unable to find initial D35 dataset";
  const std::vector<std::string> three = {"   Read initial D35, D50 and D90 datasets ",
                                          "   -Calculating bed composition based on D35, D50, and D90 datasets"};
  const std::vector<std::string> no_conc = {
      " WARNING: Unable to find initial sediment concentrations",
      "    Setting initial sediment concentrations to equilibrium concentration"};
  const std::vector<Case> cases = {
      {"everything", true, kLayers, kClasses * kLayers, false, false, false, -999.0f, Conc::AllClasses, Comp::File,
       {depth}},
      {"a thickness missing, total concentration", true, 2, kClasses * kLayers, false, false, false, -999.0f,
       Conc::Total, Comp::File,
       {depth, " WARNING: Unable to find initial bed layer thickness", "   Read sediment concentration: Datasets/Concentration"}},
      {"fractions of one layer and a half, D35 D50 D90", true, kLayers, kClasses + 1, true, true, true, -999.0f,
       Conc::AllClasses, Comp::D35D50D90, {depth, no_fractions, three[0], three[1]}},
      {"D35 without D90", true, kLayers, 0, true, true, false, -999.0f, Conc::AllClasses, Comp::D35D50Held,
       {depth, no_fractions, " WARNING: Unable to find initial D90 dataset", three[0], three[1]}},
      {"only D50", true, kLayers, 0, false, true, true, 1.5f, Conc::AllClasses, Comp::D50Sigma,
       {depth, no_fractions, no_d35, "   Read initial D50 dataset ",
        "   -Calculating bed composition based on D50 dataset and standard deviation"}},
      {"only D50, no spread given", true, kLayers, 0, false, true, false, -999.0f, Conc::AllClasses, Comp::Bed,
       {depth, no_fractions, no_d35, "   Read initial D50 dataset ",
        " WARNING: No geometric standard deviation for bed layer 1", "    Keeping the initial bed composition"}},
      {"nothing but one fraction and one class", false, 0, 1, false, false, false, 1.5f, Conc::FirstClass, Comp::Bed,
       {" WARNING: Unable to find depths", "    Using grid depths as depths",
        " WARNING: Unable to find initial bed layer thickness", no_fractions, no_d35,
        " WARNING: Unable to find initial D50 dataset", no_conc[0], no_conc[1]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(kClasses, kLayers);
    const SED_STATE bed = sedstate;
    const Array1<float> zb = grid.zb;
    if (c.depth) put("Depth", file_depth);
    for (int j = 1; j <= c.thickness_layers; ++j)
      put_each("Thickness" + hotstart_layer_suffix(j), [j](int i) { return file_thickness(i, j); });
    for (int n = 0; n < c.fractions; ++n) {
      const int j = n / kClasses + 1, k = n % kClasses + 1;
      put_each("Fraction_" + std::to_string(k) + hotstart_layer_suffix(j), [k, j](int i) { return file_fraction(i, k, j); });
    }
    if (c.d35) put("D35", file_d35);
    if (c.d50) put("D50", file_d50);
    if (c.d90) put("D90", file_d90);
    if (c.conc == Conc::Total) put("Concentration", [](int i) { return file_concentration(i, 4); });
    const int nconc = c.conc == Conc::AllClasses ? kClasses : c.conc == Conc::FirstClass ? 1 : 0;
    for (int k = 1; k <= nconc; ++k)
      put_each("Concentration_" + std::to_string(k), [k](int i) { return file_concentration(i, k); });
    bed_layers.resize(kLayers);
    bed_layers(1).sigma = c.sigma;
    // The D90 the bed holds when the file has none: taken as it stands, in millimetres.
    sedstate.d90.resize(grid.ncellsD);
    sedstate.d90.fill(0.6f);
    console_.clear();
    hotstart.sed_equilibrium = false;
    READ_HOTSTART();

    expect_messages(c.want);
    const SED_STATE& s = sedstate;
    EXPECT_EQ(hotstart.sed_equilibrium, c.conc == Conc::FirstClass);
    EXPECT_EQ(s.diam, bed.diam);  // the millimetre detour leaves the classes as they were
    EXPECT_EQ(s.dlim, bed.dlim);
    for (int m = 1; m <= kClasses + 1; ++m) EXPECT_EQ(s.lndlim(m), std::log(s.dlim(m)));
    for (int i = 1; i <= grid.ncells; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(grid.zb(i), c.depth ? -file_depth(i) : zb(i));
      for (int j = 1; j <= kLayers; ++j) {
        const float want = c.thickness_layers == kLayers ? file_thickness(i, j) : j == 1 ? 0.05f : j == 2 ? 0.4f - 0.05f : 0.4f;
        EXPECT_EQ(s.db(i, j), want) << j;
        EXPECT_EQ(s.db1(i, j), s.db(i, j));
      }
      // The composition of every layer.
      std::vector<double> top;
      for (int j = 1; j <= kLayers; ++j) {
        std::vector<double> f;
        switch (c.comp) {
          case Comp::File:
            for (int k = 1; k <= kClasses; ++k) f.push_back(file_fraction(i, k, j));
            break;
          case Comp::Bed:
            for (int k = 1; k <= kClasses; ++k) f.push_back(bed.pbk(i, k, j));
            break;
          case Comp::D35D50D90:
            f = lognormal(file_d50(i), 0.61 * std::log(static_cast<double>(file_d90(i)) / file_d35(i)));
            break;
          case Comp::D35D50Held:
            f = lognormal(file_d50(i), 0.61 * std::log(0.6 / file_d35(i)));
            break;
          case Comp::D50Sigma:
            f = lognormal(file_d50(i), std::log(1.5));
            break;
        }
        for (int k = 1; k <= kClasses; ++k) EXPECT_NEAR(s.pbk(i, k, j), f[k - 1], 2e-6) << j << " " << k;
        if (j == 1) top = f;
      }
      for (int k = 1; k <= kClasses; ++k) EXPECT_EQ(s.pbk1(i, k), s.pbk(i, k, 1));
      EXPECT_NEAR(s.d50(i), percentile(0.5, top), 1e-5 * s.d50(i));
      EXPECT_NEAR(s.d90(i), percentile(0.9, top), 1e-5 * s.d90(i));
      for (int k = 1; k <= kClasses; ++k) {
        float want = bed.Ctk(i, k);
        if (c.conc == Conc::Total) want = s.pbk(i, k, 1) * file_concentration(i, 4);
        if (c.conc == Conc::AllClasses || (c.conc == Conc::FirstClass && k == 1)) want = file_concentration(i, k);
        EXPECT_EQ(s.Ctk(i, k), want) << k;
        EXPECT_EQ(s.Ctk1(i, k), want) << k;
        if (c.conc == Conc::Total) {
          EXPECT_EQ(s.Ctkstar(i, k), want) << k;
        }
      }
    }
  }
}

// One class: only the bed and the concentration are read; thickness, fraction and percentile
// datasets are neither looked for nor missed.
TEST_F(HotStartSediment, OneClass) {
  for (const bool found : {true, false}) {
    SCOPED_TRACE(found);
    start(1, 1);
    put("Depth", file_depth);
    if (found) put("Concentration", [](int i) { return file_concentration(i, 1); });
    sedstate.Ctk1.resize(grid.ncellsD, 1);  // the set-up's previous level: zero
    console_.clear();
    hotstart.sed_equilibrium = false;
    READ_HOTSTART();
    const std::vector<std::string> read = {"   Read initial water depths: Datasets/Depth",
                                           "   Read sediment concentrations: Datasets/Concentration"};
    const std::vector<std::string> missing = {
        "   Read initial water depths: Datasets/Depth", " WARNING: Unable to find initial sediment concentrations",
        "    Setting initial sediment concentrations to equilibrium concentration"};
    expect_messages(found ? read : missing);
    EXPECT_EQ(hotstart.sed_equilibrium, !found);
    if (found) {
      // The first step's old level is the concentration read, not the set-up's zero.
      for (int i = 1; i <= grid.ncells; ++i) {
        EXPECT_EQ(sedstate.Ctk(i, 1), file_concentration(i, 1));
        EXPECT_EQ(sedstate.Ctk1(i, 1), file_concentration(i, 1));
      }
    }
  }
}

// Without concentrations the completion runs the hiding formula of the settings before the
// capacities and starts every class at its share of the capacity. Two classes whose diameters
// differ by a factor 2, half and half in the surface layer (mean diameter 1.5 d1), d50 = d1:
//   Egiazaroff  r = 2/3, 4/3: (1.278753 / log10 12.667)^2 = 1.344895, (... / log10 25.333)^2 = 0.829907
//   Parker      m = 0.5: 1 and 0.5^0.5
//   Wu          m = 1: 1.4 and 0.714286
//   Ashida      Egiazaroff's form from r = 0.4 up: 1.344895, 0.829907
//   Hayashi     below r = 1 the inverse ratio, 1.5; (0.90309 / log10 10.667)^2 = 0.771705
TEST_F(HotStartSediment, EquilibriumAfterTheHidingFormula) {
  struct Case {
    int hiding;
    float m, fine, coarse;
  };
  for (const Case& c : {Case{1, 0.0f, 1.344895f, 0.829907f}, Case{2, 0.5f, 1.0f, 0.7071068f},
                        Case{3, 1.0f, 1.4f, 0.7142857f}, Case{4, 0.0f, 1.344895f, 0.829907f},
                        Case{5, 0.0f, 1.5f, 0.771705f}}) {
    SCOPED_TRACE(c.hiding);
    start(2, 5);
    for (int i = 1; i <= grid.ncellsD; ++i)
      for (int j = 1; j <= 5; ++j) sedstate.pbk(i, 1, j) = sedstate.pbk(i, 2, j) = 0.5f;
    sedstate.d50.resize(grid.ncellsD);
    sedstate.d50.fill(sedstate.diam(1));
    sedstate.CtstarP.resize(grid.ncellsD, 2);
    for (int i = 1; i <= grid.ncellsD; ++i)
      for (int k = 1; k <= 2; ++k) sedstate.CtstarP(i, k) = 0.2f * static_cast<float>(k) + 0.01f * i;
    sedpar.HIDING_EXPOSURE_FORMULA = c.hiding;
    sedpar.HIDING_EXPOSURE_COEFFICIENT = c.m;
    sedpar.TRANSPORT_FORMULA = c.hiding;  // each capacity formula in turn
    capacity_state();
    hotstart.sed_equilibrium = true;
    HOTSTART_REINIT();
    for (int i = 1; i <= grid.ncells; ++i) {
      EXPECT_NEAR(sedstate.varsigma(i, 1), c.fine, 2e-6f) << i;
      EXPECT_NEAR(sedstate.varsigma(i, 2), c.coarse, 2e-6f) << i;
      for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(sedstate.Ctk(i, k), 0.5f * sedstate.CtstarP(i, k));
        EXPECT_EQ(sedstate.Ctk1(i, k), sedstate.Ctk(i, k));
      }
    }
  }
  // No hiding formula, or concentrations read: no factors are computed (nor capacities).
  for (const bool equilibrium : {true, false}) {
    start(2, 5);
    sedstate.CtstarP.resize(grid.ncellsD, 2);
    capacity_state();
    sedpar.HIDING_EXPOSURE_FORMULA = equilibrium ? 0 : 3;
    hotstart.sed_equilibrium = equilibrium;
    HOTSTART_REINIT();
    EXPECT_EQ(sedstate.varsigma.size(), 0);
  }
}

// A file without concentrations over 0.25 mm sand, 5 m deep at 1 m/s: every class starts at its
// share of the LUND-KAVO capacity (0.3112 kg/m^3 for a bed of this sand alone), the same as hiding and then the
// capacity called directly on the state the hot start leaves.
TEST_F(HotStartSediment, EquilibriumFromTheLundKavoCapacity) {
  start(1, 1);
  run_control.runmode = RUN_FLOW_ONLY;
  std::filesystem::remove(path("ic.h5"));
  for (int i = 1; i <= grid.ncellsD; ++i) {
    flow.p(i) = 9.81f * 3.0f;  // level 3 m over the bed at -2 m
    flow.u(i) = 0.6f;
    flow.v(i) = -0.8f;
  }
  WRITE_SCAL_DSET(path("ic.h5"), "Datasets/", "Water_Pressure", flow.p, "m^2/s^2", 2.0f, 1);
  WRITE_VEC_DSET(path("ic.h5"), "Datasets/", "Current_Velocity", flow.u, flow.v, "m/s", 2.0f, 1);
  scramble();
  sedstate.diam(1) = 0.25e-3f;
  sedpar.HIDING_EXPOSURE_FORMULA = 3;
  sedpar.HIDING_EXPOSURE_COEFFICIENT = 0.5f;
  sedpar.TRANSPORT_FORMULA = 1;
  capacity_state();
  hotstart.sed_equilibrium = false;
  READ_HOTSTART();
  ASSERT_TRUE(hotstart.sed_equilibrium);
  HOTSTART_REINIT();
  const SED_STATE started = sedstate;
  sedstate.CtstarP.fill(-1.0f);
  sedstate.varsigma = Array2<float>{};
  HIDEXPWU();
  SEDCAPAC_LUNDKAVO();
  for (int i = 1; i <= grid.ncells; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NEAR(flow.h(i), 5.0f, 1e-5f);
    ASSERT_NEAR(flow.uv(i), 1.0f, 1e-6f);
    // The formulas evaluated in double for D* 5.5846, ws 0.031516 m/s, tau_cr 0.17841 Pa.
    EXPECT_NEAR(started.Ctk(i, 1), 0.311190f, 2e-4f * 0.311190f);
    EXPECT_EQ(started.Ctk(i, 1), sedstate.pbk(i, 1, 1) * sedstate.CtstarP(i, 1));
    EXPECT_EQ(started.Ctk1(i, 1), started.Ctk(i, 1));
  }
}

}  // namespace

}  // namespace tav::testing_io
