// Flow-wave coupling: the steering settings and cards, the exchange arrays between the flow cells
// and the wave grid (coupling_data.h), the surface roller's settings, the coupled start and the
// per-step wave forcing. Built so far: the settings and the start-up pre-read of the steering
// cards, the exchange arrays, the interpolation coefficients and their caches, the wave-grid
// smoothing, the boundary water level, the roller's cards, summary, set-up, solver and datasets,
// the wave physics and the transfers between the grids (SETWAVE, GETWAVE), the per-step time
// interpolation and ramp of WAVE_EVAL and WAVE_WETDRY, the coupled start and the wave runs of a
// steered run, and the runs on wave datasets.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "steering/coupling_data.h"

namespace tav {

struct STEERING_SETTINGS {
  int nwaverec = 0;        // wave records taken so far
  int wlmethod = 3;        // flow-to-wave water level, 0..3
  int velmethod = 1;       // flow-to-wave current, 0..1
  int bedmethod = 1;       // flow-to-wave bed elevation, 0..1
  int nsmoothstress = 1;   // smoothing passes of the wave fields, 0..10
  int nsmoothbreak = 3;
  int nsmoothdiss = 0;
  int nsmoothper = 4;
  int iflowextrap = 2;     // 1: distance from the card; 2: derived
  int iwaveextrap = 2;
  float waveextrapdist = 0.0f;  // m
  float flowextrapdist = 0.0f;  // m
  float steerint = -1.0f;       // s; negative means unset
};

extern STEERING_SETTINGS steering;

// Steering defaults, and the run switches and directories that start-up fills in.
void STEERING_DEFAULT();
// The steering cards of the start-up pre-read (keyword of the line just read on unit 77).
void STEERING_CARDS(const std::string& keyword);

// Exchange arrays. COUPLING_SETUP is the whole set-up of a steered run, from the wave grid the
// wave model holds after its first run: the cache names, the flow-side arrays (COUPLING_ALLOC),
// the wave-grid fields (WAVEGRID_ALLOC, WAVEGRID_FLOWVARS_ALLOC), the depth, the geometry and the
// placement. With sediment transport on it keeps the start depth (dep0_wav) and turns a negative
// bed method into 1. COUPLING_ALLOC alone serves the runs without a wave grid (wave datasets,
// constant waves): the flow-side arrays with their start values, which also switches the flow
// model's wave terms on. WAVEGRID_GEOM_FREE releases xw, yw, dxw, dyw once their last users (the
// coefficients and ROLLER_INIT) are done.
void COUPLING_SETUP();
void COUPLING_ALLOC();
void WAVEGRID_ALLOC();
void WAVEGRID_FLOWVARS_ALLOC();
void WAVEGRID_GEOM_FREE();

// Interpolation coefficients at the coupled start, flow-to-wave first, while the wave-grid
// geometry is still there. Each settles its extrapolation distance when its mode is automatic
// (flow-to-wave 2 sqrt of the mean cell area, wave-to-flow twice the largest wave cell size) and
// stores it in `steering`; then it reads its cache file (coupling.flwav_file, wavfl_file) when
// the file was written for the same grids, placement and distance, and otherwise deletes it,
// builds the coefficients and saves them. A cache that cannot be saved gives a WARNING; the run
// goes on with the coefficients built.
void INTPCOEF_FLWAV_CACHE();
void INTPCOEF_WAVFL_CACHE();

// Wave-grid smoothing: `passes` passes of the five-point filter over a niw x njw field, in place;
// 0 or fewer passes leave it. Mode 0 is the plain filter; mode 1 filters the wet points only
// (coupling.htot_wav above hydro.hdry), a dry neighbour counting as the point itself and a dry
// point keeping its value; any other mode does nothing. VEC filters two fields the plain way.
void SMOOTH_WAVEGRID_SCAL(Array2<float>& field, int passes, int mode);
void SMOOTH_WAVEGRID_VEC(Array2<float>& fieldx, Array2<float>& fieldy, int passes);
// The flow-grid counterpart over the active cells: the mean of a cell and its wet active face
// neighbours, `passes` times. Nothing calls it yet.
void SMOOTH_FLOWGRID_VAR(Array1<float>& field, int passes);

// The smoothing's scratch fields, kept from call to call (wave-grid fields of 25 MB on large
// grids) and sized by the call that needs them. The smoothed field may come back in what was a
// scratch field's storage: hold no pointer into a field across a smoothing.
struct SMOOTH_WORK {
  Array2<float> wave1, wave2;
  Array1<float> cells;
};
extern SMOOTH_WORK smooth_work;

// The mean forcing level (m) of the water-level boundaries (kinds 2, 3, 4, 5, 9, 10) at `time`
// (s of flow time), each at the middle cell of its string and ramped from that cell's start
// level with the current ramp factor; 0 without such boundaries. Leaves the records unchanged.
void BOUNDARY_WSE_AT(float time, float& level);

// Surface roller: defaults, cards, the summary (console, then log), and at the coupled start of a
// steered run the spacings of the wave grid and, with the roller on, its fields. With the roller
// off ROLLER_INIT clears roller_massflux, which a hydrodynamic card may have set. Outside a
// steered run, where no wave grid exists, ROLLER_PRINT warns of a roller switched on, switches it
// and its mass flux off, and the summary says "OFF".
void ROLLER_DEFAULT();
void ROLLER_CARDS(const std::string& keyword, bool& found);
void ROLLER_PRINT();
void ROLLER_INIT();

// The roller after a wave run, on the wave grid (GETWAVE calls it with the roller on, after the
// smoothing). It solves the steady balance of the roller energy, fed by roller_eff times the
// breaking dissipation, carried with the shallow-water celerity along the wave direction plus the
// current and dissipated by roller_diss, by pseudo-time Gauss-Seidel sweeps that start from the
// last call's Er2w; the iteration lines go to the console and the log. Converged (or stopped at
// 1000 sweeps): the roller force, tapered to zero in shallow water, is added to wxrs1 and wyrs1,
// Drw to wdissip at every point, and ROLLER_WRITE appends the step. Divergent (the norm of a
// 50th sweep above the reference, or not a number): a warning, the wave fields stay as they are,
// Er2w and Drw keep the last sweep. Without breaking anywhere (no source) there is no roller: Er2w
// and Drw are cleared everywhere and no sweep is made. Needs ROLLER_INIT with the roller on.
void ROLLER_EVAL();
// One step of "Roller_Energy" (half of Er2w), "Roller_Stress_Mag", "Dissipation" (wdissip) and
// the vector "Roller_Stress" in the group "Dataset" of the wave model's OLVA file, at
// (nwaverec - 1) steering intervals in hours; file, group and datasets are made when missing.
// A failure to make them, or to write a step or an attribute, stops the run.
void ROLLER_WRITE();

// The roller's scratch fields, kept from call to call (25 MB each on a 2500 x 2500 grid) and
// sized by the call that needs them. During the iteration they hold, in sweep order ((j, i) with
// j fastest: element (j - 1) + (i - 1) njw), the celerity c, the propagation velocities cx and
// cy, the active mask, the working copies of Er2w and Drw, and the source roller_eff wdissip;
// after it, the roller stresses in the wave grid's order. `values` holds one step for the writer.
struct ROLLER_WORK {
  std::vector<float> c, cx, cy, E, D, src;
  std::vector<unsigned char> active;
  std::vector<float> values;
  float dt = 0.0f;  // pseudo-time step (s) of the last call
};
extern ROLLER_WORK roller_work;

// Coupled start after the module summaries. In a steered run: the first wave run (log open), the
// coupling set-up, coefficients, roller set-up and first transfer, both levels and both wave times
// at the start time, the current fields under the linear start ramp min(t_h / ramp duration, 1)
// (1 without a duration), which also sets flow_time.timehrs and ramp. On wave datasets: the
// flow-side arrays and records 1 and 2 of the five datasets of the grid file (times stored in
// hours) as the two levels, the first counting from the start time when that lies earlier, the
// first alone making the forcing constant. Other modes: nothing.
void STEERING_START();
// The wave model a steered run calls, WAVE_MODEL unless replaced (tests run a fake that fills its
// result planes). It reads steering.nwaverec (raised before each run) and steering.steerint.
extern std::function<void()> wave_model_run;
// The wave forcing at each flow step, at flow_time.timesec. In a steered run, once the flow time
// has passed wave_time_next (strictly): one wave run (banners on console and log, the log open
// while the wave model runs), for the wave time one steering interval on; a negative interval
// stops the run after it. On wave datasets, likewise: the next record (a failed height read ends
// the new records; the counter still rises each step). Then the eight current fields from the
// previous and next levels (linear in time between wave_time_prev and wave_time_next, the
// direction normalised into wunitx, wunity and waveangle, every cell); in a steered run with the
// roller and the wave mass flux on, Er2_cell from the roller's Er2w; then the ramp r of
// flow_time on the active cells: forcing times r, height times sqrt r, period at least 1 s. With
// constant waves only the interpolation, no ramp.
void WAVE_EVAL();
// Wet and dry state of the wave fields on the active cells, each flow step: the height limited to
// 1.5 h, the wave length on the current, forcing and height masked by the wet flag, the orbital
// velocities; with the wave mass flux on us, vs (and the roller's share with roller_on and
// roller_massflux, Er2_cell masked); with sediment on, wetflag_wav records the wet cells. Being
// idempotent, a recomputed step gives the same fields.
void WAVE_WETDRY();

// ---- Wave physics on the flow side -----------------------------------------------------------
// Linear wave theory with gravity 9.81 (9.806 in the blocking solver, the wave-length solver and
// DISPERSION_CURRENT), wave energy over the density 0.613125 H^2. Depth h, height H, length L in
// m, period T in s, angular frequencies in rad/s, directions in radians; a relative depth kh is
// capped at 10 before it enters a hyperbolic sine. The first three are pure (called inside the
// parallel loops over cells).

// Near-bed orbital velocity (m/s): pi min(H, 0.78 h) / (max(T, 2) sinh(min(2 pi h / L, 10))).
float WAVE_ORBITAL_VELOCITY(float h, float H, float T, float L);
// Representative orbital velocity (m/s), an empirical fit: 0.19 (1 + tanh(1.34 - 7.76 Tn / T)) H / Tn,
// Tn = sqrt(h / 9.81).
float WAVE_ORBITAL_REP(float h, float H, float T);
// Fraction of breaking waves Qb = exp(-(Hmax / H)^2), Hmax = (0.88 / k) tanh(gamma k h / 0.88),
// k = 2 pi / L (gamma the breaker index).
void WAVE_BREAK_FRACTION(float h, float H, float L, float gamma, float& Qb);
// Removes from wxrs1, wyrs1 the momentum the depth-mean wave mass flux carries: minus the
// divergence of h (us, vs) (us, vs), (us, vs) = (wcos, wsin) 0.613125 H^2 / (c h), by central
// differences over roller.dx2, dy2 at the interior points (grids of at least 3 x 3). A point
// drier than 0.01 m, or without waves (no height or period), carries no flux.
void WAVE_FLUX_FORCING();

// The wave-number solvers with a current (nothing of the running system calls them). Newton on
// 9.81 k tanh(kh) = (omega - k Un)^2, Un the current along theta, from the explicit estimate k0
// without current; at most 6 steps. An iterate outside 1e-6..1e6 (waves blocked by an opposing
// current) gives 2 k0; a NaN iterate writes a report (console and log) and gives k0; otherwise
// the first iterate that changes by less than `tolerance`, or the sixth.
float wavenumber(float omega, float theta, float h, float u, float v, float tolerance = 0.001f);
// The same with gravity 9.806, at most 10 steps and tolerance 1e-4; a blocked or NaN iterate
// gives 2.5 k0 with a WARNING or ERROR report. Also the relative frequency, the celerity and the
// group velocity.
void WAVENUMBER_BLOCKING(float omega, float theta, float h, float u, float v, float& k, float& sigma, float& c,
                         float& cg);
// Wave length 2 pi / k (m) with gravity 9.806, at most 6 steps; 0 without convergence. An iterate
// below 1e-8 is replaced by half the one before, and gives 0 if that is still below.
float WAVE_LENGTH_CURRENT(float omega, float theta, float h, float u, float v, float tolerance = 0.001f);

// Further formulas nothing calls.
// Near-bed orbital velocity (m/s) of a JONSWAP spectrum of significant height Hs and peak period
// Tp (97 components from 0.2 fp), the current u along the waves.
void WAVE_ORBITAL_SPECTRUM(float Hs, float Tp, float h, float u, float v, float& ub);
// Cnoidal waves of height H and period T in depth h: the Ursell number H L^2 / h^3, the wave
// length L, the celerity C and the variance of the surface over H^2 (0.125 for a sine; capped
// there), the elliptic parameter found by Newton passes written to the console.
void CNOIDAL_WAVE(float H, float h, float T, float& Ur, float& L, float& C, float& shape);
// Radiation-stress forcing per flow cell (wavestrx, wavestry over the density) from Whgt, Wlen,
// the total depth and the wave direction, minus the divergence by DERX_CELL and DERY_CELL; a
// component that is NaN or above 10 is reported with a pause.
void WAVE_STRESS_FLOWGRID();
// Breaking dissipation (W/m^2) of the Battjes-Janssen kind from depth, height, period, length.
float WAVE_BREAK_DISSIPATION(float h, float H, float T, float L);
// On the wave grid: wxrs1, wyrs1 from the radiation stresses of wheight, wcos, wsin (k from
// DISPERSION_CURRENT); wdissip = |-dF/dx - dF/dy| wbreak, F the energy flux. Edge-clamped central
// differences over roller.dx2, dy2.
void WAVE_RADSTRESS_WAVEGRID();
void WAVE_DISS_WAVEGRID();

// ---- Flow-to-wave and wave-to-flow transfer -----------------------------------------------------

// target(i, j) = sum of fw_wgt(i, j, k) source(fw_cell(i, j, k)), k = 1..n (0 for n = 0): a
// flow-cell field (ncellsD) onto the wave grid.
void INTPOLATE_FLWAV(const Array1<float>& source, Array2<float>& target);
// The bilinear stencil of each cell (wf_ij, wf_wgt) over the wave grid; 0 for a cell outside it.
// Every cell, dummy cells included.
void INTPOLATE_WAVFL(const Array2<float>& source, Array1<float>& target);

// Before a wave run of a steered simulation: the water level (by steering.wlmethod), the current
// (velmethod, after WAVE_EFFECTIVE_VELOCITY) and the bed (bedmethod) onto the wave grid, dry
// points treated, into wse_wav, u_wav, v_wav, dep_wav, htot_wav and the wave model's exchange
// planes wlev, flowu, flowv and depth0. The method lines go to the console and the log.
void SETWAVE();
// After a wave run: the wave model's result planes, turned back from its marching orientation,
// into the eight wave-grid fields (a run that marched no waves, a calm sea, gives height 0 where
// the wave model reports its floor of 0.01 m); in debug mode the NaN scan (a NaN stops the run);
// the mass-flux correction; the smoothing and the breaking mask; the roller; then the eight
// fields onto the flow cells at the next wave time, bounded and rotated into the flow grid's axes.
void GETWAVE();
// Scans a wave-grid field for NaN, i outer and j inner: each one is reported on the console and
// the log as label(i, j)= value and set to 0, and `found` becomes 1 (never reset here).
void WAVEGRID_NAN_CHECK(int niw, int njw, Array2<float>& field, const std::string& label, int& found);

// The transfer's work arrays, kept from call to call (wave-grid fields, 25 MB each on a 2500 x
// 2500 grid) and sized by the call that needs them: the three flux terms of the mass-flux
// forcing (also the radiation stresses of WAVE_RADSTRESS_WAVEGRID) and the energy flux.
struct TRANSFER_WORK {
  Array2<float> axx, ayy, axy;
};
extern TRANSFER_WORK transfer_work;

}  // namespace tav
