// The sediment settings: defaults, the card handler (one control file per row of a table), its
// stops and warnings.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "sed_fixture.h"
#include "support/console.h"

namespace tav {
namespace {

using support::ConsoleCapture;
using Lines = std::vector<std::string>;

// Two stages: first the values the fixture leaves in sedpar are checked, then some fields are
// changed and SED_DEFAULT is called again, which separates the fields it resets from those it must
// keep.
TEST_F(SedCardsTest, Defaults) {
  // A reference to the global record, not a copy, so the checks after the second SED_DEFAULT read
  // the new values through the same name.
  const SED_PARAMS& p = sedpar;
  EXPECT_FALSE(p.CALC_SEDIMENT_TRANSPORT);
  // perc_slot turns a percentile into a slot number that starts at 1. Zero means there is no slot,
  // so the median sits in slot 7 and percentile 25 has nowhere to go.
  EXPECT_EQ(p.perc_slot(50), 7);
  EXPECT_EQ(p.perc_slot(25), 0);
  // Every percentile of the list finds its own slot, and no other percentile has one.
  int slots = 0;
  // The round trip through PERCENTILE_LIST catches a slot that points at the wrong percentile. The
  // count then catches a list entry that perc_slot never returns, for example because the same
  // percentile is listed twice.
  for (int pc = 1; pc <= 99; ++pc) {
    if (p.perc_slot(pc) == 0) continue;
    ++slots;
    EXPECT_EQ(PERCENTILE_LIST(p.perc_slot(pc)), pc);
  }
  EXPECT_EQ(slots, kPercentileSlots);
  // Minus one marks a formula that no card has chosen. It has to stay distinct from 0, which is
  // what an explicit NONE stores in the card table below.
  EXPECT_EQ(p.HIDING_EXPOSURE_FORMULA, -1);
  EXPECT_EQ(p.BEDSLOPE_TRANSPORT_FORMULATION, -1);
  EXPECT_EQ(p.HIDING_EXPOSURE_COEFFICIENT, -1.0f);
  // Both counts start at zero, and several cards rely on that to create the first class or layer
  // when none exists yet.
  EXPECT_EQ(p.nsed, 0);
  EXPECT_EQ(p.nlay, 0);
  EXPECT_EQ(p.corr_method, 1);
  EXPECT_TRUE(p.single_grain_size);
  EXPECT_TRUE(p.CALC_BED_COMPOSITION);
  EXPECT_TRUE(p.SEDIMENT_COUPLING);
  EXPECT_EQ(p.SED_TRAN_FORMULATION, 1);
  EXPECT_EQ(p.TRANSPORT_FORMULA, 1);
  EXPECT_EQ(p.REPOSE_ANGLE, 32.0f);
  EXPECT_EQ(p.ADAPTATION_DEPO_LENGTH_TOTAL, 5.0f);
  EXPECT_EQ(p.CONSTANT_WAVE_PERIOD, 1.5f);
  EXPECT_EQ(p.sed_conc_tol, 1e-8f);
  EXPECT_EQ(p.layer_thickness_ref, 0.025f);

  // The defaults leave what only cards and the set-up give, and the record arrays.
  sedpar.SEDIMENT_CONSTANT_MIX_COEFF = 0.5f;
  // These fields get values that a reset would visibly change, so the checks after SED_DEFAULT can
  // tell a kept field from a reset one.
  sedpar.hardbottom_file = "hb.h5";
  sedpar.sub_gravity = 16.0f;
  sedpar.sedflux_paths.resize(1);
  // These two belong to the other group: SED_DEFAULT must bring the count back to 0 and clear the
  // needed flag, so they are first set to something else.
  sedpar.nsed = 3;
  sedpar.perc_needed(2) = true;
  // The record array outlives the reset while nsed does not, so after SED_DEFAULT the count is 0
  // with two records still present. Code that wants a full restart has to empty the arrays itself.
  sed_classes.resize(2);
  SED_DEFAULT();
  EXPECT_EQ(p.SEDIMENT_CONSTANT_MIX_COEFF, 0.5f);
  EXPECT_EQ(p.hardbottom_file, "hb.h5");
  EXPECT_EQ(p.sub_gravity, 16.0f);
  EXPECT_EQ(p.sedflux_paths.size(), 1);
  EXPECT_EQ(p.nsed, 0);
  EXPECT_FALSE(p.perc_needed(2));
  EXPECT_EQ(sed_classes.size(), 2);
}

// Each row is a small control file with the state it must lead to. Rows with more than one card
// mostly pin down order: which card wins, what a later card overrides and which value survives.
TEST_F(SedCardsTest, TableOfCards) {
  struct Row {
    const char* cards;
    // Runs only after the cards of its row have been read. The table is built before that, so a
    // check has to look values up when called instead of holding them.
    std::function<void()> check;
  };
  // The lambdas capture this reference, so each check sees sedpar as its own row left it.
  const SED_PARAMS& p = sedpar;
  // Collects the diameters in record order and does no sorting of its own, so the comparisons
  // below prove that the card handler did the sorting.
  auto diameters = [] {
    std::vector<float> d;
    for (const SED_CLASS& c : sed_classes) d.push_back(c.diameter);
    return d;
  };
  const std::vector<Row> rows = {
      {"CALC_SEDIMENT_TRANSPORT ON\n", [&] { EXPECT_TRUE(p.CALC_SEDIMENT_TRANSPORT); }},
      // Formulation on three characters, formula on two.
      {"SED_TRAN_FORMULATION LUND_KAVO\n",
       [&] {
         // A formula name given to the formulation card sets two fields: formulation 3, the same
         // as EXNER gives, and the formula itself. LUND_KAVO gives formula 2 and WATANABE gives 3.
         EXPECT_EQ(p.SED_TRAN_FORMULATION, 3);
         EXPECT_EQ(p.TRANSPORT_FORMULA, 2);
       }},
      {"SED_TRANS_FORMULATION WATANABE\n",
       [&] {
         EXPECT_EQ(p.SED_TRAN_FORMULATION, 3);
         EXPECT_EQ(p.TRANSPORT_FORMULA, 3);
       }},
      {"SED_TRAN_FORMULATION EXN\n", [&] { EXPECT_EQ(p.SED_TRAN_FORMULATION, 3); }},
      {"SED_TRAN_FORMULATION EXNER\n", [&] { EXPECT_EQ(p.SED_TRAN_FORMULATION, 3); }},
      {"TRANSPORT_FORMULA SO\n", [&] { EXPECT_EQ(p.TRANSPORT_FORMULA, 4); }},
      {"NET_TRANSPORT_CAPACITY WU\n", [&] { EXPECT_EQ(p.TRANSPORT_FORMULA, 5); }},
      // A profile card after the constant factor: the factor is computed again.
      {"TOTAL_LOAD_CORR_FACTOR_CONSTANT 0.5\nCONCENTRATION_PROFILE EXPONENTIAL\n",
       [&] {
         // The last card decides the method. The profile card moves it from constant to 1 but
         // leaves the factor of 0.5 stored, whereas the ROUSE row below has the cards in the other
         // order and ends with method 0.
         EXPECT_EQ(p.CONCENTRATION_PROFILE, 1);
         EXPECT_EQ(p.corr_method, 1);
         EXPECT_EQ(p.TOTAL_LOAD_CORR_FACTOR_CONSTANT, 0.5f);
       }},
      {"CONCENTRATION_PROFILE VAN\n",
       [&] {
         // The profile also picks the correction method: this one leads to 2, while the
         // exponential profile leads to 1.
         EXPECT_EQ(p.CONCENTRATION_PROFILE, 4);
         EXPECT_EQ(p.corr_method, 2);
       }},
      {"CONCENTRATION_PROFILE ROUSE\nTOTAL_LOAD_CORR_FACTOR_CONSTANT 0.4\n", [&] { EXPECT_EQ(p.corr_method, 0); }},
      {"ADAPTATION_LENGTH_TOTAL -1\n",
       [&] {
         // A negative total length can be a method code instead of a length: -1 selects method 5
         // and -2 selects method 6. The code itself stays in the length field.
         EXPECT_EQ(p.ADAPTATION_METHOD_TOTAL, 5);
         EXPECT_EQ(p.ADAPTATION_LENGTH_TOTAL, -1.0f);
       }},
      {"ADAPTATION_LENGTH_TOTAL -2\n", [&] { EXPECT_EQ(p.ADAPTATION_METHOD_TOTAL, 6); }},
      {"ADAPTATION_METHOD_TOTAL CONSTANT_TIME\nADAPTATION_LENGTH_TOTAL -0.5\n",
       [&] {
         // The value -0.5 is not one of those codes, so it counts as a length. The card replaces
         // the CONSTANT_TIME choice with method 1 and raises the length to the minimum of 0.1.
         EXPECT_EQ(p.ADAPTATION_METHOD_TOTAL, 1);
         EXPECT_EQ(p.ADAPTATION_LENGTH_TOTAL, 0.1f);
       }},
      {"ADAPTATION_LENGTH_TOTAL 25 ft\n", [&] { EXPECT_FLOAT_EQ(p.ADAPTATION_LENGTH_TOTAL, 7.62f); }},
      {"ADAPTATION_TIME_TOTAL 3\n",
       [&] {
         // Giving a time is enough to select the time method; no separate method card is needed.
         EXPECT_EQ(p.ADAPTATION_METHOD_TOTAL, 2);
         EXPECT_EQ(p.ADAPTATION_TIME_TOTAL, 3.0f);
       }},
      // Adaptation words compare in full.
      {"ADAPTATION_METHOD_SUSPENDED LIN\nADAPTATION_METHOD_BED DEPTH_DEPENDANT\nADAPTATION_METHOD_TOTAL MAX_BED_SUSP_LENGTH\n",
       [&] {
         // Method numbers are local to each card family: 5 is DEPTH_DEPENDANT for the bed but
         // MAX_BED_SUSP_LENGTH for the total load. A number must not be carried from one family to
         // another.
         EXPECT_EQ(p.ADAPTATION_METHOD_SUSPENDED, 6);
         EXPECT_EQ(p.ADAPTATION_METHOD_BED, 5);
         EXPECT_EQ(p.ADAPTATION_METHOD_TOTAL, 5);
       }},
      {"ADAPTATION_COEFF_SUSPENDED 2\n", [&] { EXPECT_EQ(p.ADAPTATION_METHOD_SUSPENDED, 5); }},
      {"ADAPTATION_COEFF_METHOD_SUSP 1\nADAPTATION_COEFF_SUSPENDED 3\n",
       [&] { EXPECT_EQ(p.ADAPTATION_METHOD_SUSPENDED, 6); }},
      {"ADAPTATION_COEFFICIENT_SUSPENDED -2\n", [&] { EXPECT_EQ(p.ADAPTATION_COEFFICIENT_SUSPENDED, 0.0f); }},
      {"ADAPTATION_LENGTH_BED -3\n",
       [&] {
         // For the bed a negative length means a depth factor. With -3 the method becomes
         // depth-dependent and the magnitude 3 is stored both as factor and as length.
         EXPECT_EQ(p.ADAPTATION_METHOD_BED, 5);
         EXPECT_EQ(p.ADAPTATION_DEPTH_FACTOR_BED, 3.0f);
         EXPECT_EQ(p.ADAPTATION_LENGTH_BED, 3.0f);
       }},
      // Once depth-dependent, a positive length is a factor too.
      {"ADAPTATION_DEPTH_FACTOR_BED 0.05\nADAPTATION_LENGTH_BED 0.02\n",
       [&] {
         // The factor card has already made the method depth-dependent, so the length 0.02 is read
         // as a factor and raised to the minimum of 0.1. The length field keeps 0.02 unchanged.
         EXPECT_EQ(p.ADAPTATION_METHOD_BED, 5);
         EXPECT_EQ(p.ADAPTATION_DEPTH_FACTOR_BED, 0.1f);
         EXPECT_EQ(p.ADAPTATION_LENGTH_BED, 0.02f);
       }},
      {"ADAPTATION_LENGTH_BED 4\n",
       [&] {
         // With no depth-dependent card before it, the same length card stores a plain length and
         // selects method 1.
         EXPECT_EQ(p.ADAPTATION_METHOD_BED, 1);
         EXPECT_EQ(p.ADAPTATION_LENGTH_BED, 4.0f);
       }},
      {"ADAPTATION_LENGTH_DATASET run_mp.h5 Sediment/Lt\n",
       [&] {
         EXPECT_EQ(p.adapt_dset_file, "run_mp.h5");
         EXPECT_EQ(p.adapt_dset_path, "Sediment/Lt");
       }},
      {"USE_AVALANCHING ON\nREPOSE_ANGLE 90\n",
       [&] {
         // An angle of 90 turns avalanching off even though the card before it turned it on. The
         // angle is stored all the same, so the flag and not the angle tells whether the process
         // runs.
         EXPECT_FALSE(p.USE_AVALANCHING);
         EXPECT_EQ(p.REPOSE_ANGLE, 90.0f);
       }},
      {"REPOSE_ANGLE 10\n",
       [&] {
         // Too small an angle has the same effect as too large a one: the flag goes off and the
         // value is kept. The warning for it is tested further down.
         EXPECT_FALSE(p.USE_AVALANCHING);
         EXPECT_EQ(p.REPOSE_ANGLE, 10.0f);
       }},
      {"AVALANCHE_CRITICAL_BEDSLOPE 30\n", [&] { EXPECT_TRUE(p.USE_AVALANCHING); }},
      {"MORPH_START_TIME 2\n", [&] { EXPECT_EQ(p.MORPH_START_TIME, 48.0f); }},
      {"BED_CHANGE_START_TIME 2 hours\n", [&] { EXPECT_EQ(p.MORPH_START_TIME, 2.0f); }},
      {"MORPH_START_TIME -1\nBED_COMP_START_TIME -2\n",
       [&] {
         // Negative start times are raised to 0 without a stop. The two rows before this one show
         // the unit: a bare 2 counts as days and gives 48 hours, while "2 hours" stays 2.
         EXPECT_EQ(p.MORPH_START_TIME, 0.0f);
         EXPECT_EQ(p.BED_COMPOSITION_START_TIME, 0.0f);
       }},
      {"MORPH_ACCEL_FACTOR -3\nMORPH_DURING_RAMP_CALC ON\n",
       [&] {
         EXPECT_EQ(p.MORPH_ACCEL_FACTOR, 0.0f);
         EXPECT_TRUE(p.CALC_MORPH_DURING_RAMP);
         // Morphology during the ramp leaves the start time at 0. Only the OFF form copies the
         // ramp duration, as MorphologyWaitsForTheRampReadSoFar shows.
         EXPECT_EQ(p.MORPH_START_TIME, 0.0f);
       }},
      {"HARDBOTTOM_DATASET NONE\n", [&] { EXPECT_FALSE(p.hardbottom_on); }},
      {"HARDBOTTOM_DATASET Sediment/Hard_Bottom\n",
       [&] {
         // Any path switches the hard bottom on, while NONE leaves it off. With a single word on
         // the card the file name comes from the run, here run_mp.h5.
         EXPECT_TRUE(p.hardbottom_on);
         EXPECT_EQ(p.hardbottom_file, "run_mp.h5");
         EXPECT_EQ(p.hardbottom_path, "Sediment/Hard_Bottom");
       }},
      {"SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.5 0.1 0.2\n",
       [&] {
         // Diameters are sorted upwards, so the input 0.5 0.1 0.2 is stored as 0.1 0.2 0.5. A
         // caller cannot rely on the order written in the card.
         EXPECT_EQ(diameters(), (std::vector<float>{0.1f, 0.2f, 0.5f}));
         EXPECT_EQ(p.nsed, 3);
         // Mode 1 goes with a diameter that was given; classes known only by their limits get mode
         // 2, as the limits row shows.
         EXPECT_EQ(sed_classes(3).diam_mode, 1);
         EXPECT_FALSE(p.single_grain_size);
       }},
      {"MULTIPLE_GRAIN_SIZES 2 0.3 0.15\n",
       [&] {
         EXPECT_EQ(diameters(), (std::vector<float>{0.15f, 0.3f}));
         EXPECT_FALSE(p.single_grain_size);
       }},
      {"SEDIMENT_SIZE_CLASS_LIMITS 4 0.4 0.1 0.2 0.8\n",
       [&] {
         // Four limits enclose three classes. Sorted they are 0.1 0.2 0.4 0.8, so neighbours share
         // a limit: class 1 spans 0.1 to 0.2 and class 3 spans 0.4 to 0.8. The assertion guards
         // the indexing that follows.
         ASSERT_EQ(p.nsed, 3);
         EXPECT_EQ(sed_classes(1).lower, 0.1f);
         EXPECT_EQ(sed_classes(1).upper, 0.2f);
         EXPECT_EQ(sed_classes(3).lower, 0.4f);
         EXPECT_EQ(sed_classes(3).upper, 0.8f);
         EXPECT_EQ(sed_classes(2).diam_mode, 2);
         // Limits alone give no diameter, so the field holds -1 at this stage.
         EXPECT_EQ(sed_classes(2).diameter, -1.0f);
       }},
      // The count alone: the records come with the set-up.
      {"SEDIMENT_SIZE_CLASS_NUMBER 4\n",
       [&] {
         EXPECT_EQ(p.nsed, 4);
         EXPECT_EQ(sed_classes.size(), 0);
       }},
      {"SEDIMENT_SIZE_CLASS_NUMBER -2\n", [&] { EXPECT_EQ(p.nsed, 1); }},
      {"SEDIMENT_FALL_VELOCITIES 3 0.02 0.01 0.03\nSEDIMENT_FALL_VELOCITY_FORMULA WU\nMULTIPLE_GRAIN_SIZES 4 1 2 3 4\n",
       [&] {
         // The velocities create three classes and the later sizes card extends them to four. The
         // growth must keep the velocities already stored in the first three records.
         ASSERT_EQ(p.nsed, 4);
         // The velocities stay in the order given; the formula reaches only the classes that existed.
         EXPECT_EQ(sed_classes(1).fall_velocity, 0.02f);
         EXPECT_EQ(sed_classes(2).fall_velocity, 0.01f);
         // The formula card came after the velocities and sets the mode to 3, yet the given
         // numbers remain in the records. The mode shows which of the two was asked for last.
         EXPECT_EQ(sed_classes(3).fall_mode, 3);
         // Class 4 appeared only with the last card, after the formula had been applied, so it
         // still has mode 0.
         EXPECT_EQ(sed_classes(4).fall_mode, 0);
       }},
      {"SEDIMENT_FALL_VELOCITY 0.015\n",
       [&] {
         // With no class defined yet, a single velocity creates class 1 and also layer 1. The
         // formula card in the next row creates no class.
         EXPECT_EQ(p.nsed, 1);
         EXPECT_EQ(p.nlay, 1);
         EXPECT_EQ(sed_classes(1).fall_velocity, 0.015f);
         EXPECT_EQ(sed_classes(1).fall_mode, 1);
       }},
      {"FALL_VELOCITY_FORMULA SOULSBY\n", [&] { EXPECT_EQ(sed_classes.size(), 0); }},
      {"CONSTANT_GRAIN_SIZE 0.2\n",
       [&] {
         EXPECT_EQ(sed_classes(1).diameter, 0.2f);
         EXPECT_EQ(bed_layers.size(), 1);
         EXPECT_TRUE(p.single_grain_size);
         EXPECT_TRUE(p.constant_grain_size);
         // A constant grain size keeps the median fixed. TRANSPORT_GRAIN_SIZE also ends in a
         // single grain size, but there variable_d50 is true.
         EXPECT_FALSE(p.variable_d50);
       }},
      {"MULTIPLE_GRAIN_SIZES 2 0.1 0.2\nTRANSPORT_GRAIN_SIZE 0.3 mm\n",
       [&] {
         // The two classes read before are cut back to one, and its diameter becomes the transport
         // size. The order of the cards matters here.
         EXPECT_EQ(p.nsed, 1);
         EXPECT_EQ(sed_classes.size(), 1);
         EXPECT_EQ(sed_classes(1).diameter, 0.3f);
         EXPECT_TRUE(p.single_grain_size);
         EXPECT_TRUE(p.variable_d50);
         EXPECT_TRUE(p.transport_grain_size);
       }},
      {"SEDIMENT_GRAIN_SIZE 0.001 m\n",
       [&] {
         // Diameters are held in millimetres, so 0.001 m becomes 1. The comparison allows for
         // rounding because the value went through a unit conversion.
         EXPECT_FLOAT_EQ(sed_classes(1).diameter, 1.0f);
         EXPECT_FALSE(p.variable_d50);
       }},
      {"SEDIMENT_FLUX_CELLSTRING a.h5 Strings/One\nSEDIMENT_FLUX_CELLSTRING b.h5 Strings/Two\n",
       [&] {
         // Repeating the card appends a path each time, but there is one file field for all of
         // them, which ends up with the file of the last card.
         ASSERT_EQ(p.nsedflux, 2);
         EXPECT_EQ(p.sedflux_paths(1), "Strings/One");
         EXPECT_EQ(p.sedflux_paths(2), "Strings/Two");
         EXPECT_EQ(p.sedflux_file, "b.h5");
         EXPECT_EQ(p.nsedsource, 0);
       }},
      {"SEDIMENT_SOURCE_CELLSTRING c.h5 Strings/Source\n",
       [&] {
         EXPECT_EQ(p.nsedsource, 1);
         EXPECT_EQ(p.sedsource_paths(1), "Strings/Source");
       }},
      {"SEDIMENT_INFLOW_BC CLEAR_WATER\n",
       [&] {
         // Clear water brings no sediment in, so the loading factor is forced to 0 along with the
         // boundary type.
         EXPECT_EQ(p.SEDIMENT_INFLOW_BC, 1);
         EXPECT_EQ(p.SEDIMENT_INFLOW_LOADING_FACTOR, 0.0f);
       }},
      {"SEDIMENT_INFLOW_BC INFLOW_RATE\nSEDIMENT_INFLOW_TRANSPORT_RATE 3.5\n",
       [&] {
         EXPECT_EQ(p.SEDIMENT_INFLOW_BC, 2);
         EXPECT_EQ(p.SEDIMENT_INFLOW_TRANSPORT_RATE, 3.5f);
       }},
      // The median's percentile card fills slot 7 of every layer.
      {"BED_LAYERS_MAX_NUMBER 3\nD50_DATASET Bed/D50\n",
       [&] {
         // The size is asserted first because the loop below would pass without checking anything
         // if no layers existed.
         ASSERT_EQ(bed_layers.size(), 3);
         for (const BED_LAYER& l : bed_layers) {
           EXPECT_TRUE(l.perc(7).given);
           EXPECT_EQ(l.perc(7).file, "run_mp.h5");
           EXPECT_EQ(l.perc(7).path, "Bed/D50");
         }
         EXPECT_TRUE(p.variable_d50);
       }},
      {"D84_DATASET Bed/D84\n",
       [&] {
         // Without a layer card a percentile card creates layer 1 by itself. Percentile 84 goes to
         // slot 9, and the variable median stays off because this is not the D50 card.
         ASSERT_EQ(bed_layers.size(), 1);
         EXPECT_TRUE(bed_layers(1).perc(9).given);
         EXPECT_FALSE(p.variable_d50);
       }},
      {"D05_DATASET Bed/D5\n", [&] { EXPECT_TRUE(bed_layers(1).perc(1).given); }},
      {"CUSTOM_DATASET Bed/Percentile_16\n",
       [&] {
         // The custom card has no percentile in its name; it takes it from the number that ends
         // the dataset path. Percentile_16 gives 16, which is slot 3.
         EXPECT_TRUE(bed_layers(1).perc(3).given);
         EXPECT_EQ(bed_layers(1).perc(3).path, "Bed/Percentile_16");
       }},
      // A custom median does not switch on the variable median.
      {"CUSTOM_DATASET Bed/D50\n",
       [&] {
         EXPECT_TRUE(bed_layers(1).perc(7).given);
         EXPECT_FALSE(p.variable_d50);
       }},
      {"SEDIMENT_CONCENTRATION_ITERATIONS 3\n",
       [&] {
         // Three iterations are raised to the minimum of 5. The limit and its base value are set
         // together, so both have to be checked.
         EXPECT_EQ(hydro.iterlim(4), 5);
         EXPECT_EQ(hydro.iterbase(4), 5);
       }},
      {"SEDIMENT_TRANSPORT_ITERATIONS 40\nSEDIMENT_MAX_ITER 2\n",
       [&] {
         // Two separate settings with similar names: the first card sets entry 4 of the hydro
         // arrays to 40, and the second only its own field, where 2 is raised to 5.
         EXPECT_EQ(hydro.iterlim(4), 40);
         EXPECT_EQ(hydro.iterbase(4), 40);
         EXPECT_EQ(p.SEDIMENT_MAX_ITERATIONS, 5);
       }},
      {"HIDING_EXPOSURE_FORMULA EGIAZAROFF\n", [&] { EXPECT_EQ(p.HIDING_EXPOSURE_FORMULA, 1); }},
      {"HIDING_EXPOSURE_FORMULATION PARKER\n", [&] { EXPECT_EQ(p.HIDING_EXPOSURE_FORMULA, 2); }},
      {"HIDING_EXPOSURE_FORMULA WU\n", [&] { EXPECT_EQ(p.HIDING_EXPOSURE_FORMULA, 3); }},
      {"HIDING_EXPOSURE_FORMULA EGIAZAROFF\nHIDING_EXPOSURE_FORMULA NONE\n", [&] { EXPECT_EQ(p.HIDING_EXPOSURE_FORMULA, 0); }},
      {"HIDING_EXPOSURE_COEFF 12\n", [&] { EXPECT_EQ(p.HIDING_EXPOSURE_COEFFICIENT, 10.0f); }},
      {"BEDSLOPE_TRANSPORT_FORMULATION DEY\n", [&] { EXPECT_EQ(p.BEDSLOPE_TRANSPORT_FORMULATION, 1); }},
      {"BEDSLOPE_CAPACITY_FORMULATION BAILARD\n", [&] { EXPECT_EQ(p.BEDSLOPE_TRANSPORT_FORMULATION, 2); }},
      {"BEDSLOPE_TRANSPORT_FORMULATION WU\n", [&] { EXPECT_EQ(p.BEDSLOPE_TRANSPORT_FORMULATION, 3); }},
      {"BEDSLOPE_TRANSPORT_FORMULATION DEY\nBEDSLOPE_TRANSPORT_FORMULATION NONE\n",
       [&] { EXPECT_EQ(p.BEDSLOPE_TRANSPORT_FORMULATION, 0); }},
      {"BEDSLOPE_BEDLOAD_COEFFICIENT 5\nBEDSLOPE_SUSPENDED_COEFFICIENT -1\n",
       [&] {
         // Slope coefficients outside the range 0 to 4 are moved to the nearest end: 5 becomes 4
         // and -1 becomes 0.
         EXPECT_EQ(p.BEDSLOPE_BEDLOAD_COEFFICIENT, 4.0f);
         EXPECT_EQ(p.BEDSLOPE_SUSPENDED_COEFFICIENT, 0.0f);
       }},
      // A small coefficient switches the diffusion off for good.
      {"SLOPE_COEFFICIENT 0.00001\nBEDSLOPE_DIFFUSION_COEFFICIENT 0.2\n",
       [&] {
         // The later card stores its 0.2 but does not turn the flag back on, so a non-zero
         // coefficient does not prove that diffusion is active.
         EXPECT_FALSE(p.bedslope_diffusion_on);
         EXPECT_EQ(p.BEDSLOPE_DIFFUSION_COEFFICIENT, 0.2f);
       }},
      {"SEDIMENT_CONSTANT_MIX_COEFF 0.01\n",
       [&] {
         // This card switches constant mixing on, and a later SCHMIDT_NUMBER switches it off
         // again, as the next row shows.
         EXPECT_TRUE(p.const_mixing);
         EXPECT_EQ(p.SEDIMENT_CONSTANT_MIX_COEFF, 0.01f);
       }},
      {"SEDIMENT_CONSTANT_MIX_COEFF 0.01\nSCHMIDT_NUMBER 0.7\n", [&] { EXPECT_FALSE(p.const_mixing); }},
      {"CONSTANT_WAVE_DIRECTION 45\n",
       [&] {
         // One wave card is enough to switch constant waves on. The wave values not given keep
         // their defaults, such as the height of 0.08.
         EXPECT_TRUE(p.const_waves);
         EXPECT_EQ(p.CONSTANT_WAVE_DIRECTION, 45.0f);
         EXPECT_EQ(p.CONSTANT_WAVE_HEIGHT, 0.08f);
       }},
      {"SEDIMENT_DENSITY 2.5 g/cm^3\n", [&] { EXPECT_FLOAT_EQ(p.SEDIMENT_DENSITY, 2500.0f); }},
      {"WAVE-INDUCED_SED_TRANS ON\nUNDERTOW_SED_TRANS_SCALE_FACTOR 0.5\n",
       [&] {
         EXPECT_TRUE(p.WAVE_INDUCED_SED_TRANS);
         EXPECT_EQ(p.UNDERTOW_SED_TRANS_SCALE_FACTOR, 0.5f);
       }},
      {"MIXING_LAYER_THICKNESS 5 cm\nMIXING_LAYER_FORMULATION AUTOMATIC\n",
       [&] {
         // The formulation word decides the flag even after a thickness was given; 5 cm is still
         // stored as 0.05 m.
         EXPECT_FALSE(p.mixing_layer_constant);
         EXPECT_FLOAT_EQ(p.MIXING_LAYER_THICKNESS, 0.05f);
       }},
      {"MIXING_LAYER_FORMULATION CONSTANT\n", [&] { EXPECT_TRUE(p.mixing_layer_constant); }},
      // Group composition cards act on the layers that exist.
      {"BED_LAYERS_MAX_NUMBER 2\nBED_COMPOSITION_INPUT D16_D50_D84\n",
       [&] {
         for (const BED_LAYER& l : bed_layers) {
           EXPECT_EQ(l.comp_mode, 2);
           // This flag makes a later BED_LAYER block for the same layer stop, as
           // GroupCompositionCardsMarkEveryLayer shows.
           EXPECT_TRUE(l.specified);
         }
         EXPECT_FALSE(p.single_grain_size);
       }},
      {"BED_COMPOSITION_INPUT PERCENT\n", [&] { EXPECT_EQ(bed_layers(1).comp_mode, 6); }},
      {"BED_LAYERS_MAX_NUMBER 2\nSEDIMENT_STANDARD_DEVIATION 0.5\n",
       [&] {
         for (const BED_LAYER& l : bed_layers) {
           // A standard deviation of 0.5 is raised to the minimum of 1.1, and both layers receive
           // it together with composition mode 1.
           EXPECT_EQ(l.sigma, 1.1f);
           EXPECT_EQ(l.comp_mode, 1);
         }
       }},
      {"BED_FRACTIONAL_COMPOSITION_DATASET bed.h5 Fractions\n",
       [&] {
         EXPECT_EQ(p.frac_dset_file, "bed.h5");
         EXPECT_EQ(p.frac_dset_path, "Fractions");
         // The fractions dataset creates layer 1 when there is none, unlike the thickness word in
         // the next row.
         EXPECT_EQ(bed_layers(1).comp_mode, 5);
       }},
      // No layer yet: the thickness word acts on none, and still ends the single grain size.
      {"BED_LAYER_THICKNESS_INPUT CONSTANT\n",
       [&] {
         EXPECT_FALSE(p.single_grain_size);
         EXPECT_EQ(bed_layers.size(), 0);
       }},
      {"BED_LAYERS_MAX_NUMBER 2\nBED_LAYER_THICKNESS_INPUT LAYER_DATASET\n",
       [&] {
         EXPECT_EQ(bed_layers(1).thick_mode, 3);
         EXPECT_EQ(bed_layers(2).thick_mode, 3);
       }},
      {"BED_LAYER_THICKNESS_DATASET bed.h5 Thickness\n",
       [&] {
         EXPECT_EQ(bed_layers(1).thick_mode, 4);
         EXPECT_EQ(bed_layers(1).thick_path, "Thickness");
       }},
      {"BED_LAYERS_MAX_NUMBER 4\nBED_LAYER_THICKNESS_INPUT LAYER_THICKNESS\nBED_LAYERS_THICKNESS 2 0.1 0.3\n",
       [&] {
         // The count in the thickness card sets the number of layers given, here 2, and leaves the
         // four layers created earlier in place.
         EXPECT_EQ(p.BED_LAYERS_NUMBER, 2);
         EXPECT_EQ(p.nlay, 4);
         EXPECT_EQ(bed_layers(2).thickness, 0.3f);
         EXPECT_EQ(bed_layers(2).thick_mode, 2);
         // Layers beyond the given values repeat the last one, so layer 4 also gets 0.3. Its mode
         // is 1 instead of the 2 of the layers that had their own value.
         EXPECT_EQ(bed_layers(4).thickness, 0.3f);
         EXPECT_EQ(bed_layers(4).thick_mode, 1);
       }},
      {"BED_LAYER_CONSTANT_THICKNESS 0.2\n",
       [&] {
         EXPECT_EQ(bed_layers(1).thickness, 0.2f);
         EXPECT_EQ(bed_layers(1).thick_mode, 1);
       }},
      {"SED_TRAN_CALC_INTERVAL 600\nMORPH_UPDATE_INTERVAL 600\n", [&] {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cards);
    // Resets the state before each row. Without it a card from one row would leak into the next,
    // and the outcome would depend on the order of the table.
    SetUp();
    // Some rows print a warning, REPOSE_ANGLE 10 for one. Its text is tested in Warnings, not
    // here.
    ConsoleCapture console;
    // The helper returns the keywords that the handler did not recognise. For the last row, whose
    // check is empty, this is the whole test: both interval cards must be accepted.
    EXPECT_TRUE(cards(r.cards).empty());
    r.check();
  }
}

// The ramp duration that CALC_MORPH_DURING_RAMP OFF copies is the one read before it.
TEST_F(SedCardsTest, MorphologyWaitsForTheRampReadSoFar) {
  // Set directly, in place of a ramp card, so that the test controls what has been read at the
  // moment the sediment card comes.
  flow_time.durramp = 6.0f;
  cards("CALC_MORPH_DURING_RAMP OFF\n");
  EXPECT_EQ(sedpar.MORPH_START_TIME, 6.0f);
  // A later change of the ramp must not move the start time, because the card copied the number
  // and kept no link to it.
  flow_time.durramp = 12.0f;
  EXPECT_EQ(sedpar.MORPH_START_TIME, 6.0f);
  // An explicit start time replaces the copied one. With its unit written out, the value is not
  // multiplied by 24.
  cards("MORPH_START_TIME 1 hours\n");
  EXPECT_EQ(sedpar.MORPH_START_TIME, 1.0f);
}

// Fractions before any layer exists create layer 1 and its list; they are kept as given.
TEST_F(SedCardsTest, FractionsCreateTheFirstLayer) {
  cards("SEDIMENT_SIZE_CLASS_FRACTIONS 3 30 50 20\n");
  // The leading 3 is the number of values, and it sets the class count as well when no classes
  // were defined before.
  EXPECT_EQ(sedpar.nsed, 3);
  ASSERT_EQ(bed_layers.size(), 1);
  const BED_LAYER& l = bed_layers(1);
  ASSERT_EQ(l.fractions.size(), 3);
  // Percentages stay as they were typed: 50 is not turned into 0.5 at this point.
  EXPECT_EQ(l.fractions(2), 50.0f);
  EXPECT_EQ(l.comp_mode, 4);
  EXPECT_TRUE(l.specified);
}

// A block read before a group composition card is overwritten by it; a block after it stops.
TEST_F(SedCardsTest, GroupCompositionCardsMarkEveryLayer) {
  cards("BED_LAYER_BEGIN\n  COMPOSITION D35_D50_D90\nBED_LAYER_END\nBED_LAYERS_MAX_NUMBER 2\n"
        "SEDIMENT_STANDARD_DEVIATION 2\n");
  // The block had chosen D35_D50_D90 for layer 1; mode 1 shows that the standard deviation card
  // replaced that choice.
  EXPECT_EQ(bed_layers(1).comp_mode, 1);
  EXPECT_EQ(bed_layers(2).sigma, 2.0f);
  // Continues from the state above without a reset. A block without a LAYER_ID takes the next
  // number, here 2, and the group card has already marked that layer as specified.
  const Lines l = stop_lines("BED_LAYER_BEGIN\nBED_LAYER_END\n");
  // The comparison is exact, so the trailing blank in the prompt is part of what the test fixes.
  EXPECT_EQ(l, (Lines{"ERROR: Bed layer 2 already specified", "  Press any key to continue. "}));
}

TEST_F(SedCardsTest, PercentileCardsWithoutASlot) {
  // The rows fail for different reasons: 25 is a number without a slot, both in D25 and in the
  // path ending in X25, while Median, DXX and WSE yield no number at all.
  ConsoleCapture c;
  // The empty list shows that the handler claims these cards: they end in a warning and are not
  // passed back as unknown.
  EXPECT_TRUE(cards("D25_DATASET Bed/D25\nCUSTOM_DATASET Bed/Median\nCUSTOM_DATASET Bed/X25\nDXX_DATASET Bed/D\n"
                    "WSE_DATASET Bed/D\n")
                  .empty());
  EXPECT_EQ(c.lines(), (Lines{"WARNING: No percentile dataset slot for card D25_DATASET",
                              "WARNING: No percentile dataset slot for card CUSTOM_DATASET",
                              "WARNING: No percentile dataset slot for card CUSTOM_DATASET",
                              "WARNING: No percentile dataset slot for card DXX_DATASET",
                              "WARNING: No percentile dataset slot for card WSE_DATASET"}));
  EXPECT_TRUE(log_has("WARNING: No percentile dataset slot for card D25_DATASET"));
  // Ignored otherwise: no layer was made for them.
  EXPECT_EQ(bed_layers.size(), 0);
  EXPECT_FALSE(sedpar.variable_d50);
}

TEST_F(SedCardsTest, UnknownKeywordsAreLeft) {
  // Unknown keywords come back in file order. D5_DATASET is among them because percentile cards
  // need two digits, as in D05_DATASET, and an END without its BEGIN is not claimed either.
  EXPECT_EQ(cards("HYDRO_TIMESTEP 60\nSEDIMENT_SIZE_CLASS_END\nD5_DATASET x\nDIAMETER 0.2\n"),
            (Lines{"HYDRO_TIMESTEP", "SEDIMENT_SIZE_CLASS_END", "D5_DATASET", "DIAMETER"}));
  // DIAMETER outside a class block must not create a class.
  EXPECT_EQ(sedpar.nsed, 0);
}

// Each row is a control file that must end the run. Near misses matter as much as wrong words: NE
// is too short for the three characters of NET, and a porosity of exactly 1 lies outside its
// range.
TEST_F(SedCardsTest, Stops) {
  struct Row {
    const char* cards;
    // The full console output including the prompt. The prompt differs between messages in its
    // leading and trailing blanks, so it has to be copied exactly.
    Lines lines;
    bool in_log;  // the lines reach the log as well
  };
  // Counts have limits too. With BED_LAYERS_NUMBER 9999 the first unnumbered block becomes layer
  // 10000, which is still allowed, and the second would be 10001, which stops.
  const std::vector<Row> rows = {
      {"SED_TRAN_FORMULATION A-D\n",
       {"ERROR: A-D model is currently not supported in the flow model", "Press any key to continue."},
       true},
      {"MULTIPLE_GRAIN_SIZES 2 0.1 0.2\nSEDIMENT_FALL_VELOCITY 0.01\n",
       {"ERROR: Use SEDIMENT_FALL_VELOCITIES for multiple sediment sizes", "Press any key to continue."},
       true},
      {"SEDIMENT_SIZE_CLASS_NUMBER 4\nSEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.3\n",
       {"ERROR: Number of sediment classes is defined incorrectly",
        " Check card: SEDIMENT_SIZE_CLASS_DIAMETERS (3 values for 4 size classes)", "Press any key to continue."},
       true},
      {"MULTIPLE_GRAIN_SIZES 3 0.1 0.2 0.3\nSEDIMENT_SIZE_CLASS_FRACTIONS 2 0.5 0.5\n",
       {"ERROR: Number of sediment classes is defined incorrectly",
        " Check card: SEDIMENT_SIZE_CLASS_FRACTIONS (2 values for 3 size classes)", "Press any key to continue."},
       true},
      // A word that is none of a card's options, and the grains that have no size.
      {"SED_TRAN_FORMULATION NE\n",
       {"ERROR: Invalid value for card SED_TRAN_FORMULATION: NE",
        "  Valid values are: NET A-D EXNER WATANABE LUND_KAVO", "  Press any key to continue."},
       true},
      {"TRANSPORT_FORMULA CAMENEN\n",
       {"ERROR: Invalid value for card TRANSPORT_FORMULA: CAMENEN",
        "  Valid values are: LUND-KAVO VAN_RIJN WATANABE SOULSBY WU", "  Press any key to continue."},
       true},
      {"NET_TRANSPORT_CAPACITY W\n",
       {"ERROR: Invalid value for card NET_TRANSPORT_CAPACITY: W",
        "  Valid values are: LUND-KAVO VAN_RIJN WATANABE SOULSBY WU", "  Press any key to continue."},
       true},
      {"HIDING_EXPOSURE_FORMULA HAYASHI\n",
       {"ERROR: Invalid value for card HIDING_EXPOSURE_FORMULA: HAYASHI",
        "  Valid values are: NONE EGIAZAROFF PARKER WU", "  Press any key to continue."},
       true},
      {"BEDSLOPE_TRANSPORT_FORMULATION DE\n",
       {"ERROR: Invalid value for card BEDSLOPE_TRANSPORT_FORMULATION: DE",
        "  Valid values are: NONE DEY BAILARD WU", "  Press any key to continue."},
       true},
      {"SEDIMENT_FALL_VELOCITY_FORMULA RUBEY\n",
       {"ERROR: Invalid value for card SEDIMENT_FALL_VELOCITY_FORMULA: RUBEY", "  Valid values are: SOULSBY WU",
        "  Press any key to continue."},
       true},
      {"CONCENTRATION_PROFILE GAUSS\n",
       {"ERROR: Invalid value for card CONCENTRATION_PROFILE: GAUSS",
        "  Valid values are: EXPONENTIAL ROUSE LUND-KAVO VAN_RIJN", "  Press any key to continue."},
       true},
      {"SEDIMENT_INFLOW_BC INFLOW\n",
       {"ERROR: Invalid value for card SEDIMENT_INFLOW_BC: INFLOW",
        "  Valid values are: CLEAR_WATER INFLOW_RATE CAPACITY", "  Press any key to continue."},
       true},
      {"ADAPTATION_METHOD_BED DEPTH\n",
       {"ERROR: Invalid value for card ADAPTATION_METHOD_BED: DEPTH",
        "  Valid values are: CONSTANT_LENGTH CONSTANT_TIME SPATIAL_LENGTH CONSTANT_EROS_DEPO_LENGTH DEPTH_DEPENDANT",
        "  Press any key to continue."},
       true},
      {"BED_COMPOSITION_INPUT GAUSS\n",
       {"ERROR: Invalid value for card BED_COMPOSITION_INPUT: GAUSS",
        "  Valid values are: D50_SIGMA D16_D50_D84 D35_D50_D90 SIZE_CLASS_FRACTIONS FRACTIONS_DATASET PERCENTILES",
        "  Press any key to continue."},
       true},
      {"BED_LAYER_THICKNESS_INPUT SOMETHING\n",
       {"ERROR: Invalid value for card BED_LAYER_THICKNESS_INPUT: SOMETHING",
        "  Valid values are: CONSTANT LAYER_THICKNESS LAYER_DATASET", "  Press any key to continue."},
       true},
      {"MIXING_LAYER_FORMULATION VARIABLE\n",
       {"ERROR: Invalid value for card MIXING_LAYER_FORMULATION: VARIABLE", "  Valid values are: CONSTANT AUTOMATIC",
        "  Press any key to continue."},
       true},
      {"MULTIPLE_GRAIN_SIZES 3 0 0.25 0.4\n",
       {"ERROR: Invalid value for card MULTIPLE_GRAIN_SIZES: 0", "  The value must be above 0 and at most 10000.",
        "  Press any key to continue."},
       true},
      {"SEDIMENT_SIZE_CLASS_LIMITS 3 0.1 0.2 1e30\n",
       {"ERROR: Invalid value for card SEDIMENT_SIZE_CLASS_LIMITS: 1e+30",
        "  The value must be above 0 and at most 10000.", "  Press any key to continue."},
       true},
      // The range rule of every numeric card.
      {"SEDIMENT_DENSITY 500\n",
       {"ERROR: Invalid value for card SEDIMENT_DENSITY: 500 kg/m^3",
        "  The value must be above 1000 and at most 25000 kg/m^3.", "  Press any key to continue."},
       true},
      {"SEDIMENT_POROSITY 1\n",
       {"ERROR: Invalid value for card SEDIMENT_POROSITY: 1", "  The value must be at least 0 and below 1.",
        "  Press any key to continue."},
       true},
      {"CONSTANT_WAVE_HEIGHT nan\n",
       {"ERROR: Invalid value for card CONSTANT_WAVE_HEIGHT: nan",
        "  The value must be a finite number (at most 3.4e38 in size).", "  Press any key to continue."},
       true},
      {"SEDIMENT_POROSITY high\n",
       {"ERROR: Could not read the value of card SEDIMENT_POROSITY", "  in test.tavcards",
        "  Press any key to continue."},
       true},
      {"SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2\n",
       {"ERROR: Could not read the value of card SEDIMENT_SIZE_CLASS_DIAMETERS", "  in test.tavcards",
        "  Press any key to continue."},
       true},
      {"MULTIPLE_GRAIN_SIZES -1\n",
       {"ERROR: MULTIPLE_GRAIN_SIZES must lie between 0 and 10000: -1", "  Press any key to continue."}, true},
      {"BED_LAYER_MAX_NUMBER -3\n",
       {"ERROR: BED_LAYER_MAX_NUMBER must lie between 0 and 10000: -3", "  Press any key to continue."}, true},
      {"BED_LAYERS_THICKNESS 0\n",
       {"ERROR: BED_LAYERS_THICKNESS must lie between 1 and 10000: 0", "  Press any key to continue."}, true},
      {"BED_LAYER_BEGIN\nLAYER_ID 0\nBED_LAYER_END\n",
       {"ERROR: LAYER_ID must lie between 1 and 10000: 0", "  Press any key to continue."}, true},
      {"BED_LAYERS_NUMBER 9999\nBED_LAYER_BEGIN\nBED_LAYER_END\nBED_LAYER_BEGIN\nBED_LAYER_END\n",
       {"ERROR: Bed layer number must lie between 1 and 10000: 10001", "  Press any key to continue."}, true},
      {"BED_LAYER_BEGIN\nLAYER_ID 2\nBED_LAYER_END\nBED_LAYER_BEGIN\nBED_LAYER_END\n",
       {"ERROR: Bed layer 2 already specified", "  Press any key to continue. "}, true},
      {"SEDIMENT_SIZE_CLASS_BEGIN\nDIAMETER_LIMITS 0.1 0.2\nSEDIMENT_SIZE_CLASS_END\n",
       {"ERROR: No characteristic grain size specified for sediment size class", "  Press any key to continue."},
       true},
      {"MULTIPLE_GRAIN_SIZES 2 0.1 0.2\nBED_LAYER_BEGIN\nFRACTIONS 3 1 1 1\nBED_LAYER_END\n",
       {"ERROR: Number of sediment classes is defined incorrectly", " Check card: FRACTIONS (3 values for 2 size classes)",
        "Press any key to continue."},
       true},
      {"MULTIPLE_GRAIN_SIZES 2 0.1 0.2\nBED_LAYER_BEGIN\nLAYER 2\nFRACTIONS 2 0.5 abc\nBED_LAYER_END\n",
       {"ERROR: Could not read sediment size class fractions ", " for bed layer 2", "  Press any key to continue."},
       true},
      {"MULTIPLE_GRAIN_SIZES 2 0.1 0.2\nBED_LAYER_BEGIN\nFRACTIONS 2 0 0\nBED_LAYER_END\n",
       {"ERROR: Sum of size class fractions is zero for bed layer 1", "  Press any key to continue."}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cards);
    // A stop leaves the settings half changed, so the state must be rebuilt before the next
    // control file is read.
    SetUp();
    // Starts as false so that a true value can only come from the helper, showing that the stop
    // did wait for a key.
    bool waited = false;
    EXPECT_EQ(stop_lines(r.cards, &waited), r.lines);
    EXPECT_TRUE(waited);
    EXPECT_EQ(log_has(r.lines.front()), r.in_log);
    // With more than two lines, the second one is a detail line and is expected in the log as
    // well. In a two-line message it would be the key prompt, which is not checked there.
    if (r.lines.size() > 2) {
      EXPECT_EQ(log_has(r.lines[1]), r.in_log);
    }
  }
}

// Covers values that are questionable but do not stop the run. Porosity and repose angle are
// stored as given, while the Corey factor is limited: 1.5 becomes 1.0 and 0.05 becomes 0.1.
TEST_F(SedCardsTest, Warnings) {
  struct Row {
    const char* cards;
    // An empty list means the console must stay silent. Such rows fix values inside the accepted
    // range, for example the porosities 0.3 and 0.46.
    Lines lines;
    std::function<void()> check;
  };
  const SED_PARAMS& p = sedpar;
  const std::vector<Row> rows = {
      {"SEDIMENT_POROSITY 0.2\n",
       {"WARNING: Extremely low sediment porosity specified.", "  Porosity: " + list_item(0.2f),
        "  Consider using a larger value.", "  Note: The sediment porosity is not a calibration parameter."},
       [&] { EXPECT_EQ(p.SEDIMENT_POROSITY, 0.2f); }},
      {"SEDIMENT_POROSITY 0.5\n",
       {"WARNING: Extremely high sediment porosity specified.", "  Porosity: " + list_item(0.5f),
        "  Note: The sediment porosity is not a calibration parameter."},
       [&] { EXPECT_EQ(p.SEDIMENT_POROSITY, 0.5f); }},
      {"SEDIMENT_POROSITY 0.3\nSEDIMENT_POROSITY 0.46\n", {}, [&] { EXPECT_EQ(p.SEDIMENT_POROSITY, 0.46f); }},
      {"SEDIMENT_COREY_SHAPE_FACTOR 1.5\n",
       {"WARNING: Corey shape factor cannot be greater than 1.0.", "  Corey Shape Factor: " + list_item(1.5f)},
       [&] { EXPECT_EQ(p.SEDIMENT_COREY_SHAPE_FACTOR, 1.0f); }},
      {"SEDIMENT_COREY_SHAPE_FACTOR 0.05\n",
       {"WARNING: Relatively small Corey shape factor specified.", "  Corey Shape Factor: " + list_item(0.05f)},
       [&] { EXPECT_EQ(p.SEDIMENT_COREY_SHAPE_FACTOR, 0.1f); }},
      {"SEDIMENT_COREY_SHAPE_FACTOR 0.5\n", {}, [&] { EXPECT_EQ(p.SEDIMENT_COREY_SHAPE_FACTOR, 0.5f); }},
      {"REPOSE_ANGLE 10\n", {"WARNING: Extremely small input avalanching critical bedslope angle:", list_item(10.0f)},
       [&] {
         // The warning does not correct the angle: 10 is stored as given.
         EXPECT_EQ(p.REPOSE_ANGLE, 10.0f);
         // The angle itself goes to the log too.
         EXPECT_TRUE(log_has(list_item(10.0f)));
       }},
      {"REPOSE_ANGLE 15.01\n", {}, [&] { EXPECT_TRUE(p.USE_AVALANCHING); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cards);
    SetUp();
    // Created after the reset, so it holds only what the cards of this row print.
    ConsoleCapture c;
    EXPECT_TRUE(cards(r.cards).empty());
    EXPECT_EQ(c.lines(), r.lines);
    r.check();
    // The guard is needed because calling front on an empty vector is undefined, and the silent
    // rows have no line to look for.
    if (!r.lines.empty()) {
      EXPECT_TRUE(log_has(r.lines.front()));
    }
  }
}

}  // namespace
}  // namespace tav
