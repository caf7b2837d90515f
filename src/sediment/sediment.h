// Sediment properties, transport and morphology: the settings with their defaults, card handler
// and size-class and bed-layer blocks; the bed composition from percentile diameters, the
// percentile diameters of the surface layer and the hiding and exposure factors; the state arrays
// and the bed layers; the set-up with the hard bottom; the transport capacity of the five
// formulas, the adaptation coefficient and lengths and the total-load correction factors;
// empty summary and transport step. The records are in sed_records.h, the formula library in sed_formulas.h, the
// profile-factor table in profile_table.h.
#pragma once

#include <string>

#include "core/array.h"
#include "numerics/advection.h"
#include "sediment/profile_table.h"
#include "sediment/sed_formulas.h"
#include "sediment/sed_records.h"

namespace tav {

// Every setting its default, before any card is read. The size-class and bed-layer arrays, the
// cell-string path lists, the dataset names but those of the cell strings, the derived fields and
// the step state are left as they are.
void SED_DEFAULT();
// The sediment cards; found tells whether the keyword is one. A block card reads its whole block.
void SED_CARDS(const std::string& keyword, bool& found);

// The size-class array to exactly nsed records, the bed-layer array to exactly nlay records (nlay
// 0 becomes 1): records kept in order, with their fraction lists and percentile slots; new ones
// take the record defaults; a shrink keeps the first records.
void SED_CLASS_RESIZE();
void BED_LAYER_RESIZE();
// One SEDIMENT_SIZE_CLASS_BEGIN block (at most 10 lines) appended as a new class, the classes then
// sorted by diameter; one BED_LAYER_BEGIN block (at most 30 lines). Both read the control file
// from the line after the begin card.
void SED_CLASS_BLOCK();
void BED_LAYER_BLOCK();

// The sediment set-up, once, when transport is on: the derived constants, one grain size or
// several classes with their diameters, limits, fall velocities and thresholds of motion, every
// state array, the bed layers, the defaults that depend on other settings, the hard bottom,
// constant waves (run mode 5 with the flow-side wave fields filled), the boundaries and the
// profile-factor table. Input it cannot use stops the run.
void SED_INIT();
// Several classes: diam and dlim (mm) from the class records (diameters or limits), or derived
// from the composition of layer 1 when no record gives a size.
void sed_class_limits();
// Per class: Corey shape factor, D*, fall velocity and threshold of motion; negative ones stop.
void sed_class_properties();
// The hard-bottom elevations from the depth dataset, never above the bed, and the ascending list
// of hard-bottom cells; the switch goes off when no cell has one.
void HARDBOTTOM_INIT();
// The sediment boundary and source records (sedbc), once the classes exist: the groups of the
// flux cell-string cards, the ID groups of flow boundaries of kinds 1-4 that hold a series, the
// groups of the source cards. nsedflux, nsedsource and nsedbc become the records made; qsbc is
// sized to them. A card file that does not exist, a series without its class rates and a flux
// cell without an open face stop the run. Records its call with the classes it found.
void SED_BC_INIT();
struct SED_BC_SETUP {
  int calls = 0;
  int nsed_seen = 0;  // size classes that existed at the last call
};
extern SED_BC_SETUP sed_bc_setup;
// The sediment block of the run summary, console first, then the same lines in the log.
void SED_SUMMARY();
void SED_IMP();

// ---- The sediment step's equation and bed change ----
// State of the step kept between calls: the sediment face diffusion coefficient of the last
// class assembled (the flow's own face viscosity is left alone), the largest class residual and
// surface-fraction change of the last outer iteration with the values of the one before (the
// convergence test), whether the bed composition changes this step, and the solver's work arrays.
struct SED_STEP_DATA {
  FaceArray<float> sedvisk;  // ncellsD x nmaxfaces, m^2/s
  float Ctk_res = 0.0f, errpbk = 0.0f;
  float Ctk_res_prev = 0.0f, errpbk_prev = 0.0f;
  bool bedcomp_active = false;
  Array1<float> phi, gx, gy;  // one class's concentration and its gradients (ncellsD)
  // Per open boundary face (the strings' cells in order) and class: the coefficient that carried
  // the inflow condition into the boundary cell, 0 on outflow. Through it the budget takes what
  // mixed out towards the inflow concentration, beside what the face flux carried.
  Array2<float> bndinflow;
};
extern SED_STEP_DATA sedstep;
// The system of class ks's concentration into linsys (every active cell's acoef, su, sp):
// storage, adaptation towards Ctkstar (= CtstarP pbk, set here), diffusion of the suspended part
// and convection weighted by acoef, dry cells as the mean of their neighbours; the potential
// capacity of hard-bottom cells is first capped by what the bed above the hard bottom can give.
void COEFFSOURCESINK_C(AcoefFn acoef, int ks);
// Open boundaries of every kind into class ks's system: inflow brings pbk CtstarP of the outside
// cell, outflow copies the inside values outward; then the sediment sources and the structures.
void BOUND_SED(int ks);
// dzb of one grain size from the exchange alphat ws (Ctk - Ctkstar) + Sb of class 1.
void BEDCHANGE();
// Hard-bottom cells whose new bed would lie below the hard bottom: CtstarP x 0.7 for every class.
void HARDBOTTOM_LIMIT();
// The bed change since the start of the run at a bed level zb: the change held in double where
// zb is its rounding, or zb - zb0 where the bed was set by other means (avalanching, a hot start).
double held_bed_change(float zb, float zb0, double held);
// Cell i's bed change since the start of the run at the new level ("Morphology_Change").
double bed_change_since_start(int i);

// ---- A graded bed (several size classes) ----
// The mixing-layer thickness db(:, 1) of every active cell, wet or dry, from d50: a constant
// (MIXING_LAYER_THICKNESS, at least 2 d50), half the wave-ripple height with waves (run mode 3 or
// more), else half the current-ripple height; within [dbmin, dbmax] (the constant ignores dbmin).
void MIXING_LAYER();
// One outer iteration's bed change dzb, dzbk and surface composition pbk(:, :, 1) of every wet
// cell, solved together; the composition relaxed halfway, floored at 1e-20 and normalised; the
// exchanged composition into sortwork; the largest change of a fraction raises sedstep.errpbk.
// A dry cell gets no bed change and keeps its composition.
void BEDCHANGESORT();
// Once per step: layers 2..nlay of every wet cell from the exchange across the bottom of the
// mixing layer (added to layer 2, which splits above dbmax or merges with the layers below under
// dbmin); a dry cell gets every previous thickness back, the mixing layer's included.
void BEDGRAD();

// The hiding factors of the hiding formula in force (none for NONE), and the potential capacity
// and suspended fraction of the transport formula in force: the step and the hot-start
// completion both start from them.
void SED_HIDING();
void SED_CAPACITY();
// The sediment step's convergence test of an outer iteration: residual r and surface-fraction
// change e against their values of the iteration before and their tolerances; one grain size
// looks at the residual alone.
bool SED_CONV_TEST(bool single, float r, float rp, float e, float ep, float tr, float te);
// An iteration line of the step: 5 blanks, n in 10, then the residual (and the fraction change
// with `two`) as E13.4, each followed by a blank.
std::string SED_ITER_LINE(int n, float res, float err, bool two);

// ---- The bed slope ----------------------------------------------------------------------------
// Bed-slope diffusion of bed load, for every class: the bed-load rate bslopek = h uv (1 - rsk) Ctk
// of every active cell, and Sb, the exchange with the bed that bed load running down the bed of
// the step's start (zb1) gives. Faces carry D q dsxy (q the harmonic mean of the two rates, none
// where either is 1e-10 or less, between a wet and a dry cell, on a boundary string or to a dummy
// cell; an exposed hard bottom gives nothing down its faces). Uses linsys.acoef as scratch.
void BEDSLOPE();
// Multiplies varsigma of every class by Dey's factor for the slope along and across the current
// (a cell whose speed is 1e-4 m/s or less is left alone; beyond the angle of repose the factor
// stops at 0.1). Nothing to do without a hiding formula.
void BEDSLOPECOR_DEY();
// Bailard's correction of CtstarP, its bed-load and suspended parts separately (each at least 0),
// and the suspended fraction rsk recomputed from them; classes below 1e-5 kg/m^3 are kept.
void BEDSLOPECOR_BAILARD();
// Relaxes every slope between active cells steeper than the angle of repose (REPOSE_ANGLE holds
// its tangent) in sweeps of zb, moving bed from the higher cell to the lower one, with the sweep
// lines on the console. Serial.
void SED_AVALANCHE();

// ---- Sediment boundaries and sources ---------------------------------------------------------
// Every step, before the adaptation: at every inflow face of every boundary string the outside
// cell's CtstarP from the inflow condition (capacity: the inside CtstarP times the loading factor;
// inflow rate: the rate over uv h rho_s, 0 in still water). Then each boundary record's series at
// the current time, times ramp and loading factor, into qsbc (a total split by the record cells'
// mean previous-level composition, whose fractions the outside cells take), spread over the
// record's wet inflow faces as Ctkstar and CtstarP of the outside cells (outflow faces copy the
// inside capacities; dry cells are left alone), with the specified and calculated totals on the
// console and the calculated one in the log. Source records get their qsbc rows the same way.
void SED_INFLOW_BC();
// The sources of class ks into its system: qsbc / ncellbc (kg/s) into su of each wet record cell.
void sed_source_terms(int ks);
// What the sources put into the equations per second (kg/s, all classes): the budget's inflow.
float sed_source_input();
// The bed level and bed change of every boundary-string cell copied to the outside cell.
void BOUND_BED();

// ---- Total load, wave-induced transport, step report and budget (called by the step) ---------
// Per active cell, wet or dry: Ct, Ctstar, rs and the total transport Qtx, Qty (kg/m/s) with its
// advective, diffusive (suspended share only), bed-slope and, with WAVE_INDUCED_SED_TRANS,
// wave-induced parts; the transport is 0 on dry cells.
void SED_TOTAL();
// The wave-induced transport of every class: Qws = pbk(,,1) Qwsrate, copied to the dummy cells
// of the boundary strings, and its first-order upwind divergence along the wave direction added
// to Sb. Uses linsys.acoef as scratch for its face factors (the next equation rebuilds it).
void SED_WAVE_TRANS();
// Worb of every active cell from the constant wave height and period of the cards, by an
// explicit wave length; 0 where the height is not positive. Nothing calls it: constant waves
// take their orbital velocity from the wave wet/dry update.
void SED_CONST_WAVE_ORBVEL();
// One line of the step's largest total-load concentration, bed change and, with several
// classes, surface-composition change, each with its cell, to the console and the log.
void SED_STEP_STAT();
// Every sediment quantity of active cell i and class ks, on the console.
void SED_CELL_DUMP(int i, int ks);
// The sediment volume balance of the whole model for the step and since the start (six lines,
// console then log); adds the step's net efflux to sed_cum_efflux.
void SED_BUDGET();

// The composition mode of bed layer 1, 0 when no layer is defined.
int bed_layer1_comp_mode();

// ---- The state arrays ------------------------------------------------------------------------
// One routine per group of SED_STATE: each sizes its arrays from the grid and the settings as they
// stand at the call, gives them their starting values, and leaves empty those whose setting is
// off. The set-up calls the cell group first, the class and layer groups once the classes are
// decided (with several classes the layer group is the first step of bed_layers_init), and the
// cell-and-class group last.
// Per cell: d50, d90, Ct, Ctstar, rs (1), Qtx, Qty, rsCtk, rsCt, dzb, alphat (1), zb1
// and zb0 (copies of zb), vLbed and vLsus (ADAPTATION_METHOD_TOTAL 5 or 6), vLtot (3, 5 or 6;
// the ADAPTATION_LENGTH_* values), hardbottom (-999), no hard-bottom list;
void sed_state_cell_arrays();
// per layer, the bed: one grain size, pbk of one class and one layer of 1.0; several classes, pbk
// (ncellsD x nsed x nlay, 0 until composed), pbk1, dzbk, sortwork, db, db1 and dper (0); once
// nsed and nlay are final;
void sed_state_layer_arrays();
// per class: diam, and with several classes dlim and lndlim (nsed + 1); wsfall, dstar, theta_cr,
// tau_cr (0); corey_sf (SEDIMENT_COREY_SHAPE_FACTOR); once nsed is final;
void sed_state_class_arrays();
// per cell and class: Ctk, Ctk1, Ctk2 (three-level scheme), Ctkstar, CtstarP, rsk (1), capaux,
// sedmix, dCtkdx, dCtkdy, Sb, bslopek (0), adwork (ncells x nsed, formulation A-D), varsigma (1,
// with a hiding formula), Qws and Qwsrate (WAVE_INDUCED_SED_TRANS), btk, btk1, btk2 (three-level
// scheme) and bsk (TOTAL_LOAD_CORR_FACTOR_CONSTANT); once the hiding formula's default and the
// wave-induced switch are settled.
void sed_state_cell_class_arrays();
// The time scheme keeps a third level (Ctk2, btk2).
bool three_level_scheme();

// ---- Bed layers (several size classes) ---------------------------------------------------------
// The thickness limits, before the classes are set up: the largest thickness at least twice the
// smallest, the reference thickness within [2.5 x smallest, largest], a constant mixing layer at
// least the smallest.
void bed_thickness_limits();
// The bed once the classes exist, with diam and dlim in millimetres: the bed arrays
// (sed_state_layer_arrays), the composition of every specified layer, the layers without one,
// diam and dlim in metres with pbk1 and lndlim, the surface percentiles, the thicknesses; the
// percentile fields read on the way are released. The steps, in that order:
void bed_layers_init();
// Every layer that a card specifies: its composition mode, then its fractions. Layer 1 must be
// specified ("ERROR: Bed composition for first layer must be specified").
void bed_layers_compose();
// A layer whose mode no card gives takes it from its percentile datasets: none, the fractions
// list (or nothing); one, D50_SIGMA (a D50 dataset and a sigma of at least 1, else a stop); two,
// a stop; three, D16_D50_D84, D35_D50_D90 or PERCENTILES; more, PERCENTILES.
void bed_layer_composition_mode(int layer);
// The fractions of one layer by its mode, marking the percentiles the output writes; a cell
// without a positive median and spread stops the run.
void bed_layer_composition(int layer);
// Layers 2.. without a composition take the fractions and the mode of the layer above.
void bed_layers_copy_down();
// diam and dlim from millimetres to metres; pbk1 = pbk(:, :, 1); lndlim = ln dlim.
void bed_layers_to_metres();
// d50, d90 and the other percentiles the output writes (dper), from the surface layer.
void bed_surface_percentiles();
// db by each layer's thickness input (a constant, LAYER_THICKNESS with its value, a dataset; none:
// layer 1 the largest thickness, a lower layer that of layer 1), then db1 = db.
void bed_layer_thicknesses();
void release_percentile_fields();

// ---- Bed composition from grain-size statistics (diameters in millimetres) --------------------
// Class limits dlim (nsed + 1) evenly spaced in the logarithm: the lowest class centred on the
// 0.1 % quantile of the finest D50 of the active cells (at least 0.05 mm), the highest on the
// 98 % quantile of the coarsest, both with the geometric standard deviation sigma.
void BEDCOMP_LIMITS(int nsed, const Array1<float>& d50, float sigma, Array1<float>& dlim);
// Bed composition of one layer under a log-normal grain-size distribution, for the active cells:
// the fraction of class k is the density at diam(k) times the class width, the fractions of a
// cell scaled to sum to 1. The spread is ln(sigma) (D50_SIGMA), ln sqrt(D84/D16) or
// ln((D90/D35)^0.61). Diameters, limits and fields share one unit (millimetres where the datasets
// are read). `frac` is (ncellsD, nsed), or the plane of one layer of pbk; a cell without positive
// diameters or spread keeps its fractions.
void BEDCOMP_D50_SIGMA(int nsed, const Array1<float>& diam, const Array1<float>& dlim, const Array1<float>& d50,
                       float sigma, Array2<float>& frac);
void BEDCOMP_D16_D50_D84(int nsed, const Array1<float>& diam, const Array1<float>& dlim, const Array1<float>& d16,
                         const Array1<float>& d50, const Array1<float>& d84, Array2<float>& frac);
void BEDCOMP_D35_D50_D90(int nsed, const Array1<float>& diam, const Array1<float>& dlim, const Array1<float>& d35,
                         const Array1<float>& d50, const Array1<float>& d90, Array2<float>& frac);
void BEDCOMP_D50_SIGMA(int nsed, const Array1<float>& diam, const Array1<float>& dlim, const Array1<float>& d50,
                       float sigma, Array3<float>& pbk, int layer);
void BEDCOMP_D16_D50_D84(int nsed, const Array1<float>& diam, const Array1<float>& dlim, const Array1<float>& d16,
                         const Array1<float>& d50, const Array1<float>& d84, Array3<float>& pbk, int layer);
void BEDCOMP_D35_D50_D90(int nsed, const Array1<float>& diam, const Array1<float>& dlim, const Array1<float>& d35,
                         const Array1<float>& d50, const Array1<float>& d90, Array3<float>& pbk, int layer);
// The fractions of layer L from its percentile datasets (read into their slots, counted in
// npercdset): the cumulative percentage at each class limit, linear in the diameter between the
// percentile diameters, 0 below the finest and 100 above the coarsest; each class at least 1e-10,
// scaled to sum to 1. A cell that holds less than 0.8 stops the run at once (a warning naming the
// cell and layer, no pause).
void BEDCOMP_INIT(int layer);
// The fractions of layers 1 to nlay - 1 from the datasets <frac_dset_path>k(L) of
// frac_dset_file, the bottom layer a copy of the layer above; a dataset that cannot be read is
// reported and leaves its class as it was.
void BEDCOMP_FRACTIONS_DSET();
std::string fraction_dataset_path(int k, int layer);
// A percentile dataset that cannot be read: four lines on the console and in the log, the pause,
// the stop.
[[noreturn]] void BEDCOMP_DSET_ERROR(const std::string& file, const std::string& path);
// A slot's dataset into its values (ncellsD; the dummy cells 0); a failed read clears `given`
// and stops with BEDCOMP_DSET_ERROR.
void read_percentile_dataset(PERC_DATASET& slot);

// The grain diameter (m) of every active cell below which iper percent of the surface layer lies,
// interpolated in the logarithm of the class limits; dummy cells are not written.
void SEDPERCENTILE(int iper, Array1<float>& dper);

// The hiding and exposure factor `varsigma` of every active cell and class from the surface layer.
void HIDEXPEGIAZAROFF();
void HIDEXPPARKER();
void HIDEXPWU();
void HIDEXPASHIDAMICHIUE();
void HIDEXPHAYASHI();

// The capacity `CtstarP` of every active cell and class for a bed of that class alone, with its
// suspended fraction `rsk`; a dry cell gets 0 and 1 (Wu: 0 and 0; Watanabe also for a current
// of at most 1e-4 m/s). LUND-KAVO also writes the mixing coefficient (sedmix) and the reference
// concentration (capaux) of every wet cell, and with wave-induced transport the rate Qwsrate, 0
// wherever the waves add none (dry, shallow, small waves); the others leave the mixing to the
// sediment step. Soulsby and Van Rijn pass the class diameter as both d50 and d90; Wu caps its
// capacity at 200 kg/m^3 itself.
void SEDCAPAC_LUNDKAVO();
void SEDCAPAC_VANRIJN();
void SEDCAPAC_WATANABE();
void SEDCAPAC_SOULSBY();
void SEDCAPAC_WU();
// Roughness length (m) of the Soulsby drag coefficient under waves, or the depth where shallower.
inline constexpr float kSoulsbyZ0 = 0.0006f;

// ---- LUND-KAVO kernels (transport_capacity.cpp; SI units, rates in m^2/s) ----------------------
// The bed stresses of a cell (N/m^2): with the ripple roughness (current, mean and maximum wave,
// combined mean and maximum), without it (suffix _s: the skin stresses that move bed load), and
// the current and wave friction factors, each at most 0.3.
struct LundKavoStress {
  float tau_c = 0.0f, tau_wm = 0.0f, tau_wmax = 0.0f, tau_cwm = 0.0f, tau_cwmax = 0.0f;
  float tau_c_s = 0.0f, tau_cwm_s = 0.0f, tau_cwmax_s = 0.0f;
  float fc = 0.0f, fw = 0.0f;
};
// Roughness, friction factors and stresses for depth h, current U, orbital velocity Uw, period T
// and wave-current angle phi (only |cos phi| counts) over grains dg; ripple 1 includes ripples.
void LUNDKAVO_BEDSTRESS(int ripple, float h, float U, float Uw, float T, float phi, float rhos, float rhow, float dg,
                        LundKavoStress& st);
// Wave-ripple roughness height (m) for the wave mobility psi and the orbital amplitude A: none
// from psi = 250 on.
float lundkavo_wave_ripple_roughness(float psi, float A);
// Reference concentration (volume fraction), mixing coefficient (m^2/s, at least 1e-6) and
// suspended load of a class of diameter d, fall velocity ws and threshold tau_cr; Db the breaking
// dissipation.
void LUNDKAVO_SUSPLOAD(float h, float U, float Uw, float rhos, float rhow, float d, float ws, float Dstar, float tau_c,
                       float tau_wmax, float tau_cwm, float tau_cwmax, float fc, float fw, float Db, float tau_cr,
                       float& cR, float& eps, float& qs);
// Bed load from the skin stresses; none at or below a fifth of the threshold.
void LUNDKAVO_BEDLOAD(float rhos, float rhow, float tau_c_s, float tau_cwm_s, float tau_cwmax_s, float tau_cr,
                      float& qb);
// Offshore undertow rates (suspended, roller-borne suspended, bed load) for the significant height
// H, period T, wave length L and breaking fraction Qb; all 0 below an undertow of 1e-4 m/s. The
// flux form takes the height as it stands and the roller volume flux q (m^2/s) for Qb.
void LUNDKAVO_UNDERTOW(float h, float H, float T, float L, float Qb, float rhos, float rhow, float d, float ws,
                       float fc, float tau_cr, float tau_cwm_s, float tau_cwmax_s, float cR, float eps, float& qus,
                       float& qrs, float& qub);
void LUNDKAVO_UNDERTOW_FLUX(float h, float H, float T, float L, float q, float rhos, float rhow, float d, float ws,
                            float fc, float tau_cr, float tau_cwm_s, float tau_cwmax_s, float cR, float eps, float& qus,
                            float& qrs, float& qub);
// Onshore bed load of the wave asymmetry (Ursell-number fit) for the rms height Hrms.
void LUNDKAVO_ASYMLOAD(float h, float Hrms, float T, float Worbrep, float rhos, float rhow, float d, float fw,
                       float tau_cr, float tau_cwm_s, float tau_cwmax_s, float& qa);
// Explicit fraction of breaking waves from x = (b / (c a))^2: 0 below 0.13, 1 from 1.
void BREAK_FRACTION_POLY(float a, float b, float c, float& Q);

// ---- Adaptation (adaptation.cpp) ---------------------------------------------------------------
// The total-load adaptation coefficient alphat of every active cell (0 in a dry cell) by
// ADAPTATION_METHOD_TOTAL, with the bed, suspended and total lengths where the method combines
// them. A length or time setting of 0 or less stops the run.
void ADAPTCOEF();
// The suspended length vLsus by ADAPTATION_METHOD_SUSPENDED, from the representative fall
// velocity w of each cell; the bed length vLbed by ADAPTATION_METHOD_BED. Both at least 5 hdry.
void ADAPTLENSUS(const Array1<float>& w);
void ADAPTLENBED();
// The representative fall velocity of every cell: wsfall(1) with one grain size, else that of the
// cell's d50 (Soulsby, or Wu and Wang with the surface layer's shape factor).
void adapt_fall_velocity(Array1<float>& w);

// ---- Total-load correction (btk_profiles.cpp) ---------------------------------------------------
// bsk and btk of every wet cell and class under a log velocity profile with an exponential or a
// Rouse concentration profile; btk within [0.1, 1], 1 in a dry cell (bsk left there).
void BTKLOGEXP();
void BTKLOGROUSE();

}  // namespace tav
