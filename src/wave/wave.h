// The spectral wave model. WAVE_MODEL is its one entry: a wave-only run calls it once and it
// transforms every spectrum of its spectral input; a steered run calls it once per steering
// interval and it transforms one spectrum per call. Everything it reads and produces lives in the
// one record `wave` (WAVE_STATIC_ARRAYS), which keeps its contents from call to call and which
// the coupling reads and writes directly.
//
// Grid and frames. Cell (i, j), i = 1..NI along the grid's x axis (column 1 is where the incident
// waves enter), j = 1..NJ. Planes of the grid's own frame hold NI x NJ cells. Every pass marches
// in a frame turned by a quarter turn times `grid_orient` (0..3); planes of the marching frame hold
// the frame's columns and rows and a border of two for the corner row and column, (NI + 2) x
// (NJ + 2) with NI and NJ exchanged in orientations 1 and 3: `wave_orient` shapes them whenever the
// orientation is set, and the coupling reads them through the orientation map of `grid_orient`.
// Cells outside those in use hold 0. Lines along either axis hold M + 2 entries, M = max(NI, NJ).
#pragma once

#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/array.h"
#include "core/text_input.h"
#include "services/pause_return.h"

namespace tav {

// The wave options: switches and coefficients read once per run from the options file and
// "std.dat" (defaults below, set by wave_options_default; `inest` has none and starts at 0).
struct WAVE_OPTIONS {
  int iprp = 1;     // 1: no wind field file; -1: fast mode
  int icur = 0;     // currents
  int ibk = 0;      // breaking output and dissipation index
  int irs = 0;      // >= 1 radiation stresses and forcing; >= 2 set-up and run-up
  int kout = 0;     // selected cells: > 0 heights and spectra, < 0 heights only
  int inest = 0;    // nesting output cells
  int ibnd = 0;     // boundary input
  int iwet = 0;     // wet/dry, swell and sea outputs
  int ibf = 0;      // bed friction formula; 0 forces bf = 0
  int iark = 0;     // >= 1 forward reflection
  int iarkr = 0;    // >= 1 backward reflection
  float akap = 1.0f;  // diffraction coefficient, at most 4
  float bf = 0.0f;    // bed friction coefficient, at most 1
  float ark = 0.5f;   // forward reflection coefficient, at most 1
  float arkr = 0.3f;  // backward reflection coefficient, at most 1
  int iwvbk = 0;    // breaking formula
  int nonln = 0;    // source terms
  int igrav = 0;    // current scaling, refraction damping
  int irunup = 0;   // run-up cells
  int imud = 0;     // mud damping
  int iwnd = 0;     // 1: no wind field file; wind input
  int isolv = 0;    // column solver; non-zero forces one thread
  int iolva = 0;    // >= 1 OLVA output; 0 wave-field text output; 2 no selected-cell outputs
  int iproc = 1;    // threads
  int iview = 0;    // >= 1 two passes per spectrum
  int iroll = 0;    // forcing
  // Selected output cells, ijsel(1, n) = i and ijsel(2, n) = j for n = 1..|kout|, and nesting
  // output cells ijnest(1..2, n), n = 1..inest: grid indices of the simulation grid.
  Array2<int> ijsel;
  Array2<int> ijnest;
  // The options-file record of each cell's j, for the messages about it.
  Array1<int> ijsel_rec, ijnest_rec;
};

// The file-name table, filled by READ_SIM_FILE: defaults, replaced by the simulation file's
// keyword lines, then placed in the simulation file's directory.
struct WAVE_FILE_NAMES {
  std::string opts = "options.std";   // OPTS: options file
  std::string dep = "dep.in";         // DEP: depth file
  std::string curr = "current.in";    // CURR: current input
  std::string spec = "spec.in";       // SPEC: spectral input
  std::string wave = "wavfld";        // WAVE: wave-field output
  std::string obse = "spec.out";      // OBSE: observation-spectra output
  std::string selht = "selhts.out";   // SELHT: selected-heights output
  std::string nest = "nest.out";      // NEST: nesting output
  std::string brk = "break";          // BREAK: breaking output
  std::string rads = "radstress";     // RADS: radiation-stress output
  std::string struc = "struct.dat";   // STRUC: structure file
  std::string sur = "eta.in";         // SUR or ETA: water-level input
  std::string mud = "mud.dat";        // MUD: mud field
  std::string fric = "friction.dat";  // FRIC: friction field
  std::string fref = "forward.dat";   // FREF: forward-reflection field
  std::string bref = "backward.dat";  // BREF: backward-reflection field
  std::string spec2 = "wave.spc";     // SPEC2: second wave file
  std::string wind = "wind.dat";      // WIND: wind field file
  std::string olva = "tav-wave_out.h5";  // OLVA output; the surface roller writes into it too
  std::string setup = "setup.wav";    // set-up output (no keyword)
  // The simulation file as the run named it ("none" for none) and its directory (with its
  // separator; empty for the working directory).
  std::string simpath;
  std::string simdir;
};

// Time stamp of the current spectrum: high part trunc(t/100000), low part trunc(t mod 100000).
struct SpecStamp {
  int high = 0;
  int low = 0;
};

// A text output of the wave model that stays open for the whole run. Lines written before the
// set-up is complete are held back, and the file is created (or extended, in append mode) only
// when the set-up commits it: a run that stops on bad input leaves the last run's file as it was.
class WaveOutFile {
 public:
  // Asks for the file; created or replaced, or extended with `append`.
  void open(const std::string& path, bool append = false);
  bool is_open() const { return requested_; }
  const std::string& path() const { return path_; }
  void line(std::string_view text);
  // Stops the run when the file could not be created or extended at its place (no name, a
  // directory or FIFO there, a directory that does not exist): checked for every file before any
  // is committed, so that none of an earlier run's outputs is cut when one cannot be written.
  void check_place() const;
  // Creates or extends the file and writes the lines held back; stops the run when it cannot.
  void commit();
  void flush();
  void close();

 private:
  std::string path_;
  bool append_ = false;
  bool requested_ = false;
  bool committed_ = false;
  std::vector<std::string> held_;
  std::ofstream f_;
};

struct CellIJ {
  int i = 0, j = 0;
  bool operator==(const CellIJ&) const = default;
};

// Entries of the structure lists: a run-up cell (its top above the water level, m); a breakwater
// (draft, or depth without it, m; its kind; the depth before it, m); a bottom mound (kind, crest
// elevation above the datum, m; its depth and slope flag of the current spectrum).
struct WaveRunupCell {
  int i = 0, j = 0;
  float height = 0.0f;
};
struct WaveBreakwater {
  int i = 0, j = 0;
  float value = 0.0f;
  int kind = 0;
  float prior = 0.0f;
};
struct WaveMound {
  int i = 0, j = 0, kind = 0;
  float crest = 0.0f;
  float depth = 0.0f;
  int slope = 0;
};
// A land, reef or trench feature (kinds 0 and 1): the depth the cell is given, m.
struct WaveFeature {
  int i = 0, j = 0;
  float value = 0.0f;
};

// What the preparation of a pass found: a spectrum to march, a pass without waves, or the end.
enum class PassInput {
  March,    // a spectrum to march
  Outputs,  // a pass without waves: straight to the forcing and outputs
  End,      // the spectral input is exhausted
};

// The work of one frequency bin of a column step, one segment of rows j1..j2 at a time: the
// relative angular frequencies of the column and of the previous one, the corner tables, the
// working wave action and the column system with the solvers' buffers. Rows and direction bins
// are numbered as in the column (rows 1..NJ, bins 1..jd2). Unknown n = (j - j1) nb + (m - jd1) + 1
// numbers row j of the segment and direction bin m, with nb = jd2 - jd1 + 1; equation n reads
//   amat(1, n) x(n) + sum over s = 2..5 of amat(s, n) x(imat(s, n)) = bvec(n),
// slots 2..5 being the row below, the row above, the bin below and the bin above (number 0:
// none; a reflection may point anywhere in the segment). Sized by column_system_alloc.
struct ColumnWork {
  Array2<float> amat;            // (5, rows x bins)
  Array2<int> imat;              // (5, rows x bins); imat(1, n) = n
  Array1<float> bvec, xsol;      // rows x bins
  Array2<float> wac;             // (rows, bins): action of the current frequency bin
  // (rows, bins): relative angular frequency on the column and on the previous one; -1 where not
  // computed.
  Array2<float> sigc, sigp;
  // (0:rows, 2, bins): phase speed and group velocity at corner row j1 + r of the step's west
  // corner column i - nstep + 1 (s = 1) and of corner column i + 1 (s = 2).
  Array3<float> ccorn, cgcorn;
  Array1<float> xnew;            // GSR: the values a half sweep computes
  Array1<float> line_c, line_d;  // ADI: one line's eliminated coefficients, max(rows, bins)
  Array2<float> wsave;           // (rows, bins): the column step's copy of wac
  Array2<float> turn;            // (rows, bins): refraction speed at the bin's centre over dtheta
  Array1<float> wsum;            // (rows): the saved row sums of the limiter
  long long disp_calls = 0;      // dispersion evaluations made with this work
  long long solve_work = 0;      // unknowns times sweeps (ADI: iterations) of the solves made
  // When set, the solvers' console lines are kept here for the caller to write in order.
  std::vector<std::string>* notes = nullptr;
};

struct WAVE_STATIC_ARRAYS {
  // Grid description.
  int NI = 0, NJ = 0;
  float dx = 0.0f, dy = 0.0f;   // header cell sizes of the depth file
  Array1<float> dxc, dyc;       // width of each column and row, M + 2 entries
  float x0 = 0.0f, y0 = 0.0f;   // grid origin from the simulation file
  float grid_angle = 0.0f;      // degrees
  float sin_angle = 0.0f, cos_angle = 0.0f;
  float xlen = 0.0f, ylen = 0.0f;
  bool nij_exchanged = false;   // NI and NJ exchanged for an odd orientation

  // Constants, set at the start of every first call.
  float g_wave = 9.806f;
  float pi = 3.1415927f;
  float pi_half = 1.5707964f;
  float twopi = 6.2831855f;
  float deg2rad = 0.017453292f;

  // Planes of the grid's own frame, NI x NJ. depth0, wlev, flowu, flowv are the exchange planes
  // the coupling writes before a steered call.
  Array2<float> depth, depth0, wlev, flowu, flowv, fref, bref;
  // Planes of the marching frame. wl_in serves both frames: the water-level input in the grid's
  // frame, shaped as orientation 0, until the preparation of the pass has used it; then, shaped by
  // wave_wl_in_to_frame, the set-up estimate of the march until the next orientation is set.
  Array2<float> wl_in;
  Array2<float> rs_fx, rs_fy, wave_hgt, wave_per, wave_dir, brk_diss;  // outputs the coupling reads
  Array2<int> brk_flag;
  Array2<float> view_hgt;              // wave height of the pass's march
  Array2<float> dep;                   // working depth of the pass
  Array2<float> curu, curv;            // current along and across the marching axis
  Array2<float> ucorn, vcorn;          // current at cell corners
  Array2<float> swell_hgt, swell_per, swell_dir, sea_hgt, sea_per, sea_dir;
  // Per column and per row of the marching frame, M + 2 entries.
  Array1<float> dxl;       // width of each column along the marching axis
  Array1<float> rowmdir;   // mean direction of each row (radians)
  Array1<float> runupfac;  // run-up factor of each row

  // The incident spectrum of the pass, as its preparation leaves it.
  int nf = 0;              // frequency bins in use
  Array1<float> freq;      // Hz, sized by the spectral input's header
  float fpeak = 0.0f;      // peak frequency, Hz
  float hsin = 0.0f;       // incident significant height, m
  float windspd = 0.0f;    // m/s
  float winddir = 0.0f;    // radians once prepared
  float bnddir = 0.0f;     // dominant incident direction, radians
  float fricmax = 0.0f;    // largest bottom-friction coefficient of the grid
  int ndeep = 1;           // last leading column that needs no shallow-water treatment
  // Set before the march.
  float tpeak = 0.0f;      // incident peak period 1/fpeak, s
  float wlen0 = 0.0f;      // deep-water wave length 1.56 (tpeak/1.05)^2, m
  int kpeak = 1;           // bin nearest to fpeak
  int frefl_on = 0;        // forward reflection (iark >= 1)
  int refl_on = 0;         // backward reflection (iarkr >= 1)

  // Run state.
  int grid_orient = 0;     // 0..3
  int spec_count = 0;      // spectra begun in this run
  int pass_no = 0;         // 0, or 1 and 2 with iview >= 1
  SpecStamp spec_stamp;
  int isteer = 0, icycle = 0;  // chained steering cycle and its number
  int i2nd = 0;            // second wave file in use
  int bwd_pass = 0;        // backward pass running
  int nspec = 1, nspec2 = 1;  // spectra per time of the spectral input and of the second wave file
  int nspcur = 1;          // spectra per time of the current pass
  int nrunup = 0;          // run-up cells
  bool nestfile = false;   // "nest.dat" in the working directory
  int iwindf = 0;          // a wind field file is open
  int windcyc = 0;         // wind records to skip (the cycle number of "wind1.dat")
  bool set_up = false;     // the first call's set-up is complete
  // A steered run's set-up runs the wave model once before the run's own results begin: its
  // outputs are held (the text lines in memory, the OLVA file under a temporary name, olva_held)
  // until the flow set-up is complete, so that a stop before then leaves an earlier run's
  // outputs as they were.
  bool outputs_held = false;
  std::string olva_held;
  // No pass of the last spectrum marched waves: its outputs are the placeholders of a pass
  // without waves (0.01 m, 1 s), which stand for a calm sea.
  bool no_waves = false;

  // Depth grid and field files (read on the first call). Depth statistics: the largest and
  // smallest depth after the clamps, and of column 1 as read; the two height constants of the
  // spectrum preparation follow from them.
  float dmax = 0.0f, dmin = 10000.0f;
  float dbmax = 0.0f, dbmin = 10000.0f;
  float hcut = 0.001f;     // small-height threshold, m: 0.05 when dmax > 3
  float hlim = 0.0f;       // height cap of the seaward column, m: 0.78 dbmax until replaced
  bool fricfile = false;   // the friction field file was found and belongs to this grid

  // Output files, steering cycles and the spectral input (read on the first call).
  bool opt_fixed = false;  // the options file has the fixed layout: its point lists follow line 1
  int nf0 = 0, nd0 = 0;    // frequencies and direction bins of the spectral input
  Array1<float> freq0;     // its frequencies, Hz, increasing
  float pangle = 0.0f;     // parent grid angle of nested input, degrees, next to grid_angle
  int ncyc2 = 0;           // cycles of the second wave file already used ("wave1.dat")
  int nestcyc = 0;         // cycles of the nested input already used ("nest1.dat")
  int inst = 0;            // the nest spectra also go to "nst.dat"
  int nest_resets = 0;     // resets of "nest.dat" in this run

  // The record of the pass (the spectral input's record header and values).
  Array2<float> spec;      // spec(k, j), frequency index fastest: (nf0 + 3) x nd0
                           // (direction bins jd1..jd2 in use: see the column step below)
  int jmid = 0;            // middle direction bin
  int iprp_pass = 1;       // the pass's copy of iprp
  int fastmode = 0;        // 0 none, 1 seven-bin window, 2 merged bins
  double idate = 0.0;      // index of the record (a sequence number or a date-time)
  float sptide = 0.0f;     // water level of the record, m
  Array1<float> xnest, ynest, hnest;  // nest points of a time step: position (m), height (m)

  // The spectrum as its preparation leaves it, and the marching frame of the pass.
  Array1<float> dfreq;     // frequency-bin widths, Hz (nf0 + 3)
  Array1<float> spec1d;    // direction-summed spectrum (nf0 + 3)
  Array1<float> theta, cosdir, sindir;  // direction of each bin, radians, and its cosine and sine (nd0)
  Array1<float> wspread;   // wind-sea directional weights (nd0)
  float dtheta = 0.0f;     // direction-bin width, radians
  float omwind = 0.0f;     // frequency limit of the seed (Hz), then of the wind sea (rad/s)
  float dirin = 0.0f;      // dominant incident direction, radians (bnddir too)
  float hin = 0.0f;        // incident height as first computed (the "Original" report), m
  float ec = 0.0f, es = 0.0f;  // bin energy times the cosine and the sine of the bin direction
  float hsfac = 4.0f;      // height per square root of energy
  Array2<int> icell;       // cell type of the marching frame
  Array1<float> dyl;       // width of each row across the marching axis (M + 2)
  Array1<float> bndrowfac; // factor of the boundary spectrum per row (M + 2)
  Array1<float> hbnd;      // incident height per row of the seaward column (M + 2)

  // The fields of an incident spectrum in the marching frame, the cell types and the wall lists.
  Array2<float> fric;      // bottom-friction coefficient
  Array2<float> mudf;      // mud value, as read
  Array2<float> wndx, wndy;  // wind along the local x and y axes, m/s
  Array2<float> depc;      // depth at the lower-left corner of each cell, (NI + 1) x (NJ + 1)
  Array1<float> coldmin;   // smallest depth of each column (M + 2)
  Array1<int> icolflat, icolflat2;  // columns from which the depth is not uniform along j (M + 2)
  int istrfirst = 10000;   // first local column with a structure or run-up cell, minus one
  TextUnit cur_unit;       // current file, open between spectra while icur is 1
  bool wind_cycle_done = false;  // the wind records of earlier cycles were passed over
  std::vector<CellIJ> blocks;    // block cells of the pass ("block.dat"), local indices
  // Forward- and backward-reflection cells: ifref(1..2, k) = (i, j), their wall angles (degrees)
  // and coefficients; nfref and nbref of them.
  int nfref = 0, nbref = 0;
  Array2<int> ifref, ibref;
  Array1<float> fref_ang, fref_coef, bref_ang, bref_coef;
  // Structure lists (simulation-grid indices), filled by the structure reader.
  std::vector<WaveFeature> features;
  std::vector<WaveRunupCell> runup;
  std::vector<WaveBreakwater> breakwaters;
  std::vector<WaveMound> mounds;

  // The output step and the OLVA output. The second wave component of the march: the waves of
  // the backward pass (direction in degrees), or in pass 2 of two views pass 1's height, period
  // and direction (radians, pass 1's frame) at pass 1's cell. The surface elevation (m) and the
  // cell centres along and across the marching axis (orientation 0). `block_on`: the pass read
  // "block.dat". The values of one OLVA dataset of a step, kept from call to call.
  Array2<float> hgt2, per2, dir2;
  Array2<float> surf_out;
  Array1<float> xcen, ycen;
  int block_on = 0;
  std::vector<float> olva_values;

  // The direction bins in use, and the work of a column step: wave.col is the first thread's
  // (the column system that GSR, ADI and GSM solve), col_more the further threads'.
  int jd1 = 1, jd2 = 0;
  ColumnWork col;
  std::vector<ColumnWork> col_more;
  // Each frequency bin's work in the last column step (index k - 1), from which the next step
  // hands out its bins, the costliest first.
  std::vector<long long> bin_work;

  // The column arrays of the march and what the column step reads and leaves beside them. Rows
  // j = 1..NJ of the frame, frequency bins k = 1..nf, direction bins m = jd1..jd2; sized by
  // wave_column_alloc.
  Array3<float> colspec;    // (rows, frequency bins, direction bins): energy per bin, m2
  Array3<float> colwk;      // the same: wave number of each bin on the current column, rad/m
  Array1<float> colenergy;  // energy of each row summed over every bin, m2
  Array2<float> colenergy_bin;  // (rows, frequency bins): each frequency bin's part of it
  Array1<float> rowhgt;     // height of each row of the last computed column, m
  Array1<float> rowpkdir;   // direction of each row's spectral peak, radians
  // Peak component of segment row q = 1..j2 - j1 + 1 (grid row j1 + q - 1): depth (m), relative
  // angular frequency (rad/s), phase speed (m/s), wave length (m), bottom slope along the row's
  // mean direction (positive where the depth decreases); and the breaking sink rate (1/s) of
  // every row of the column's segments, by row.
  Array1<float> hpk, sigpk, cpk, lpk, slopepk;
  Array1<float> dbr;
  float stepdist = 0.0f;   // distance marched from the previous computed column, m
  int bwd_done = 0;        // 1 from the start of the backward pass

  // The march of a spectrum (SPECTRAL_MARCH) beside the column arrays, sized with them: the last
  // computed column's spectrum and row energies (during a multi-column step, their increment per
  // column), each row's frequency and direction sums, and per row of the current column its peak
  // frequency (Hz), its smoothed heights (m) and two scratch rows.
  Array3<float> colspec_prev;
  Array1<float> colenergy_prev;
  Array2<float> colspec1d;  // (rows, frequency bins)
  Array2<float> coldir1d;   // (rows, direction bins)
  Array1<float> rowfpeak, rowhq, rowh_slow, rowh_mean, rowtmp, deptmp;
  Array1<float> bnddirshift;  // direction shift of each seaward row, in direction bins (M + 2)
  Array2<float> icell0;       // the cell types as the march found them (frame plane)
  // Spectra (energy densities, m2/(Hz rad)) at the selected cells (points 1..|kout|) and the nest
  // cells (|kout| + 1..|kout| + inest), and at the backward-reflection cells (1..nbref, energy
  // per bin): (point, frequency bin, direction bin).
  Array3<float> pt_spec, bref_spec;
  // The backward pass's list of the wall cells of its column: entry of ibref, row, coefficient,
  // wall angle (degrees).
  struct WallEntry {
    int m = 0, j = 0;
    float coef = 0.0f, ang = 0.0f;
  };
  std::vector<WallEntry> bl_cell;
  int nstep = 1;           // columns the current step advances
  int noskip = 0;          // 1 once a shallow or breaking interior cell was met: single steps only
  int bw3_met = 0;         // a floating breakwater was met in this march
  int march_steps = 0;     // column steps of the last march (a multi-column step counts once)

  // Radiation stresses and wave forcing (frame planes). The stresses Sxx, Sxy, Syy per unit
  // density (m3/s2) of every column the march reached, their four derivatives (m2/s2), the
  // roller's celerity (m/s) and energy (negative, as the dissipation that feeds it), the first
  // view's forcing kept while the second is formed, and the energy flux of the march (m4/s3).
  Array2<float> rs_xx, rs_xy, rs_yy;
  Array2<float> drs_xx_dx, drs_xy_dx, drs_xy_dy, drs_yy_dy;
  Array2<float> roll_c, roll_e, fx_keep, fy_keep;
  Array2<float> vflux_x, vflux_y;

  // The backward reflection pass (wave_backward_pass). Its column steps run the breaking formulas
  // on the reflected waves at mirrored columns, which would overwrite the forward march's breaking
  // planes at the wrong cells: they are kept here while it runs. The column steps of the last pass.
  Array2<int> bwd_brk_flag;
  Array2<float> bwd_brk_diss;
  int bwd_steps = 0;

  // Structures and set-up. The run-up entries placed in the marching frame of `runup_orient`
  // (-1: none yet), sorted by local column and row with file order kept among equals, so that a
  // column finds its entries without scanning the whole list; the run-up flag of the column being
  // estimated; the depth file as the set-up processing re-reads it (the user's grid).
  struct RunupLocal {
    int i = 0, j = 0;
    float height = 0.0f;
  };
  std::vector<RunupLocal> runup_local;
  int runup_orient = -1;
  int runup_col_flag = 0;
  Array2<float> depth_file;

  WAVE_OPTIONS opt;
  WAVE_FILE_NAMES files;

  // Open input units and output streams that live from call to call.
  TextUnit opt_unit, spec_unit, dep_unit, struct_unit, wind_unit, spec2_unit;
  TextUnit wl_unit;  // water-level file, after its last complete record (closed when it fails)
  WaveOutFile obse_out, selht_out;  // observation spectra, selected heights
  WaveOutFile nest_out;              // nest spectra
  WaveOutFile wave_out, brk_out, rads_out;      // wave field, breaking, radiation stress
  WaveOutFile total_out, swell_out, sea_out;    // "total.wav", "swell.wav", "sea.wav"
  WaveOutFile setup_out;             // set-up ("setup.wav")
  WaveOutFile wavspc_out, nst_out;   // nest spectra of two-pass runs ("wav.spc"), "nst.dat"

  // Nested input and the point outputs. The nest points of a time step (xnest, ynest, hnest and
  // these, nspcur + 2 entries: two more points stand at the ends of the seaward column): each
  // spectrum's total, then relative to the mean of the points, and its mean direction, then its
  // deviation from the overall mean in direction bins. A further spectrum of the time step as
  // read. "wave.pts", opened at its first record and kept open for the run.
  Array1<float> enest, dnest;
  Array2<float> nest_scratch;
  WaveOutFile pts_out;
};

extern WAVE_STATIC_ARRAYS wave;

// ---- The run -------------------------------------------------------------------------------

// Runs the wave model: the whole spectral input in a wave-only run, one spectrum per call in a
// steered run (run mode 3; calls after the first, with steering.nwaverec > 1, skip the set-up).
// Fatal input errors stop the run; the orderly stop of a chained nested run ends with status 0.
void WAVE_MODEL();
// The first call of a steered run resumed from a hot start that carries the coupling's state: the
// set-up of WAVE_MODEL, the spectra already taken (coupling.resume_records) skipped, no spectrum
// run. The next call runs the next spectrum, as in the run that wrote the hot-start file.
void WAVE_MODEL_RESUME();

// A message that a steered run also writes to the diagnostic log.
void wave_note(std::string_view line);

// The outputs of a steered run's set-up, held back by its first call: written in their places
// (the OLVA file renamed over the earlier one) once the flow set-up has read and checked every
// input, or dropped (the temporary removed) when the run stops before. Both do nothing when
// nothing is held.
void wave_release_held_outputs();
void wave_drop_held_outputs();
// The file that steps of the OLVA output go to now: the OLVA file itself, or while the outputs
// are held, the temporary beside it that the release renames into place (every writer of the
// file's datasets opens this one).
std::string wave_olva_file_for_writing();

// ---- Data ----------------------------------------------------------------------------------

// Sizes every plane for a grid of ni x nj cells (ni, nj >= 1) and clears it; called by the
// depth reader. A grid too large for memory stops the run.
void wave_alloc(int ni, int nj);
// Bytes of the planes wave_alloc takes for such a grid.
double wave_grid_bytes(int ni, int nj);
// Bytes held by the wave state's arrays as they are sized now (planes, column arrays, the column
// steps' work).
double wave_state_bytes();
// Sizes a column step's work (wave.col without the first argument) for segments of up to `rows`
// rows and `bins` direction bins (bin numbers 1..bins); nothing changes when it already has
// that size.
void column_system_alloc(ColumnWork& c, int rows, int bins);
void column_system_alloc(int rows, int bins);
// Sizes the column arrays for `rows` rows, `nfreq` frequency bins and `ndir` direction bins;
// nothing changes (the contents stay) when they already have that size.
void wave_column_alloc(int rows, int nfreq, int ndir);

// The element of a marching-frame plane that holds cell (I, J) of a simulation grid of ni x nj
// cells, for orientation code 0..3, and the way back.
CellIJ orient_to_frame(int code, int I, int J, int ni, int nj);
CellIJ orient_to_grid(int code, int i, int j, int ni, int nj);
// Sets grid_orient and shapes every marching-frame plane for it (wl_in for the grid's frame). A
// plane keeps the value of every element (i, j) that lies inside its old and its new counts.
void wave_orient(int code);
// wl_in becomes a cleared plane of the marching frame (the end of a pass's preparation).
void wave_wl_in_to_frame();
// Keeps NI and NJ exchanged exactly when `exchanged` (an odd orientation during a pass); nothing
// happens when they already are so.
void wave_exchange_dims(bool exchanged);

// ---- Simulation file and file names --------------------------------------------------------

// Fills the file-name table from its defaults and the simulation file at `path` ("none..." for
// none): grid origin and angle from the header, names from the keyword lines, all placed in the
// simulation file's directory.
void READ_SIM_FILE(const std::string& path);
// Wave-only run: the simulation file named by argument 1 of the command line ("none", after a
// message, when it does not exist), or the one chosen at the start-up prompt.
void SIM_FILE_ARG(const std::vector<std::string>& args, std::string& name);
// Steered run: the simulation file in the wave directory of the run files, then READ_SIM_FILE.
void WAVE_SIM_PATH(std::string& path);

// Small file and path routines. "\" and "/" both separate directories.
bool FILE_EXISTS(const std::string& name);
// The path up to and including its last separator (empty without one).
void PATH_DIR_PART(const std::string& path, std::string& dir);
// The part after the last separator, or the whole name without surrounding blanks.
void PATH_NAME_PART(std::string& path);
// dir without trailing blanks, then name without leading blanks (not cut).
void PATH_PREPEND(const std::string& dir, std::string& name);
// " CPU-TIME= " and the difference t1 - t0 (s) as hours, minutes and seconds.
void PRINT_CPU_TIME(double t0, double t1);

// Position (1-based) where a file name ends: the first of two consecutive blanks of the name
// padded with blanks to at least 180 characters and two more.
int sim_name_end(const std::string& name);
// The name ends in "swsteer" and four more characters (a chained steering cycle).
bool sim_name_swsteer(const std::string& name);
// The name ends in "\1swsteer" or "/1swsteer" and four more characters (cycle 1 of a chain).
bool sim_name_cycle1(const std::string& name);

// ---- Options ------------------------------------------------------------------------------

// The options of the first call: defaults, the options file on wave.opt_unit (fixed or tagged
// layout), "std.dat", thread count, range checks and the resets with their messages.
void wave_read_options();
void wave_options_default();
// The tagged layout from the start of the unit (tests call it alone).
void wave_read_tagged_options(TextUnit& unit);
// Applies "std.dat" from its first line; returns the value in the place of ibk (0 when not read).
int wave_apply_std_dat(const std::string& line);
// The thread count that the options ask for, on a machine with `procs` processors.
int wave_thread_count(int iproc, int isolv, int procs);
// The nine lines of the options echo.
std::vector<std::string> wave_options_echo_lines();
// Opens the selected-heights and observation-spectra outputs the options ask for.
void wave_open_selected_outputs();

// ---- Depth grid, water levels and field files ----------------------------------------------

// Outcome of a free-format read of field values.
enum class FieldRead {
  Ok,
  End,  // the file ended first
  Bad,  // a value is not a finite number (a null item or "/" counts as such)
};
// One free-format read of n values into v[0..n-1], beginning on the unit's next record; it may
// span records and drops the rest of its last one. v is written only up to the failure.
FieldRead wave_read_values(TextUnit& u, long long n, float* v);
// The nf0 x nd0 densities of one spectrum record into v, read as wave_read_values reads. A
// negative density stops the run, naming the file, the record and the bin: the height reported
// from the sum would not be the height marched. With `height` above 0 (the significant height the
// record gives at its nest point) a record without energy stops as well: the seed that replaces an
// empty spectrum, one spike, would be scaled up to that height.
FieldRead wave_read_spectrum(TextUnit& u, std::string_view kind, float* v, float height);
// Stops the run after "ERROR: Could not read <item> of the <kind> file <path> ..." with the
// record where the read failed and why.
[[noreturn]] void wave_read_stop(const TextUnit& u, std::string_view kind, std::string_view item, FieldRead r);

// Depth and water level of a pass (before its record header; not in pass 2): in a steered run
// depth0 + wlev, otherwise from the second spectrum on the next record of the water-level file,
// applied only when the whole record was read.
void wave_depth_of_spectrum();

// ---- Output files, steering cycles and the spectral input ----------------------------------

// Every text output of the run, in one list (committed together at the end of the set-up, flushed
// after every spectrum).
std::vector<WaveOutFile*> wave_out_files();
// The cycle number written before "swsteer" in a chained cycle's simulation-file name (the
// number after the last separator, or in the seven characters before "swsteer"); false when
// those characters are not an integer.
bool sim_name_cycle_number(const std::string& name, int& cycle);
// The two characters before "swsteer" are a separator and `digit` (cycle 1, cycle 2).
bool sim_name_cycle_is(const std::string& name, char digit);
// The header line of a text output: NI, NJ and dx, free format.
std::string wave_grid_header();
// Passes over one record of the spectral input (a five-value header and nf0 x nd0 values):
// Ok, End at its header, or End inside its values (`in_values`). A malformed value stops the run.
FieldRead wave_skip_spectrum(TextUnit& u, bool& in_values);
// The message of a spectral input that ends inside a record.
void wave_input_ended();

// ---- Spectrum preparation, marching frame, frequency bins and wind sea ----------------------

// Bin widths dfreq(1..nf) from freq: half the distance of the neighbours, the end bins copying
// theirs; with two bins both are freq(2) - freq(1).
void wave_bin_widths();
// The angle theta(j) = j dtheta - pi/2 (less dtheta/2 with two passes), its cosine and sine for the
// direction bins 1..jd2.
void wave_bin_angles();
// 4 sqrt(dtheta sum spec(k, j) dfreq(k)) over k = 1..nf and j = j1..j2.
float wave_hs(int j1, int j2);
// Direction bins, widths, fast mode, seed, dominant direction and height cap of the record just
// read; Outputs for a pass without waves and without wind.
PassInput wave_prepare_spectrum();
// The corner of the grid that becomes the origin of the marching frame, with the spectrum and the
// wind turned into it.
void wave_origin_corner();
// The working depth, cell types and cell sizes of the marching frame, cleaned along its edges.
void wave_working_grid();
// Pass 2 without a spectrum and without wind: the frame turned half a turn, outputs at zero.
void wave_calm_frame();
// dxl and dyl, the widths of the columns and rows of the marching frame `code`, from the grid's.
void wave_frame_cell_sizes(int code);
// The frequency axis of the spectrum: seed, peak, truncation, groups of three, extension bins,
// then energy per bin.
void wave_frequency_bins();
// The wind-sea weights and, for a negligible incident spectrum, the wind-sea spectrum.
void wave_wind_sea();
// A grid without incident waves under wind: its seaward column closed, the incident direction
// that of the wind (called by the wind-field step).
void wave_wind_only_grid();
// The incident wave inflated to the height the wind could raise, and the boundary heights.
void wave_inflation_and_boundary();

// Steps of the preparation that read the per-spectrum fields (issue of the fields).
void wave_friction_mud();       // friction and mud fields of the pass
void wave_current_wind();       // current and wind fields of the pass
void wave_structure_depths();   // structure depths, uniform columns, corner depths
void wave_block_depths();       // block cells become land
// The cells of "block.dat" read and checked at the set-up, before any output is replaced.
void wave_check_block_cells();
void wave_cell_types();         // cell types and reflection cell lists
void wave_deep_columns();       // leading columns passed quickly

// ---- Phases of a run, in the order WAVE_MODEL calls them -----------------------------------

// First call: steps of the set-up that read files. Each returns after its own stops.
void wave_open_inputs();            // options, spectral input, depth file
void wave_open_structure_file();
void wave_open_wind_file();
void wave_wind_cycle();             // "wind1.dat"
// Depth header and rows (sizes the planes), the first water level, the cell sizes.
void wave_read_depth_grid();
void wave_read_structures();
// Forward and backward reflection fields into fref and bref; mud and friction headers checked.
void wave_read_field_files();
void wave_output_setup();           // point lists, steering cycle, text output files
// Spectral input header, second wave file, nested input and the restart skip; false when the
// spectral input ended meanwhile.
bool wave_spectral_header();

// One pass: per-pass initialisation, then the spectrum input and its preparation.
void wave_pass_init();
PassInput wave_prepare_pass();
// The record of the pass into spec (the first step of the preparation).
PassInput wave_spectrum_input();
// Period, peak bin and the corrections before the march (a pass with waves).
void wave_pass_period();
bool wave_calm_pass();  // true when pass 2 is calm: the march is skipped
void wave_before_march();
// The wave forcing rs_fx, rs_fy of the pass from the stresses the march left: the surface roller
// taken off them (ibk >= 2, iroll not 0), minus their divergence, limited beside dry cells; the
// first view's forcing turned half a turn for the second, which adds its own.
void WAVE_FORCING();
// After pass 1: the swell and sea planes turned half a turn for pass 2 (iwet -1 or -3).
void wave_turn_swell_sea();

// ---- The march of a spectrum ----------------------------------------------------------------

// The incident spectrum spread over the rows of the seaward boundary, each row scaled by its
// factor bndrowfac and, with nested input (ibnd 2), turned by its shift bnddirshift: the spectrum
// the first column step starts from (colspec and colspec_prev), with rowhgt, rowmdir,
// colenergy_prev and stepdist. Sizes the column arrays.
void BOUNDARY_SPECTRUM();
// Carries the spectrum of BOUNDARY_SPECTRUM across the marching frame from column 1, a column step
// at a time (several columns at once in deep water, the columns between filled by linear
// interpolation), with the march's energy limiters, and derives the wave parameters of every
// column; lead goes to every column step. Ends at the last column, or beyond the middle of the
// grid at the first column without waves.
void SPECTRAL_MARCH(int lead);
// What the march does to the spectrum of column i right after its column step: the lateral
// wind-sea limiter (second view, wind of 3 m/s or more), the growth limiter (after a single-column
// step), block rows, and the first row following the second where their wave numbers differ.
void wave_column_limiters(int i);
// The length of the step after column i of the march (nstep, stepdist, noskip; the period of
// the column before the next computed one); the column the next step computes.
int wave_next_step(int i);
// The wave parameters of column i of the march from its spectrum: the breaking limit and the
// near-land marking, view_hgt, wave_per, wave_dir, the second-component and swell/sea planes,
// the wall spectra, the boundary heights under wind and the mean-height message. The row of the
// column's largest height (the first of equals; NJ/2 when there is none).
int wave_column_parameters(int i);
// The spectra of the selected and nest cells lying in column i, into pt_spec.
void wave_point_spectra(int i);
// Radiation stresses of the column just computed into column `store` of rs_xx, rs_xy, rs_yy,
// with the depths of column `depth_col` (the forward march passes the same column twice).
void RADSTRESS_COLUMN(int store, int depth_col);
// Energy flux of column i into vflux_x, vflux_y (ibk 2; added to the first view's in the second).
void ENERGY_FLUX_COLUMN(int i);
// The wave volume flux of column i from its height, period, mean direction and peak wave number
// into vflux_x, vflux_y, smoothed over three rows; and the flux divergence with the dissipation
// kept at 0 or below. Nothing in the model calls them.
void WAVE_VOLUME_FLUX_COLUMN(int i);
void WAVE_FLUX_DIVERGENCE();
// Structures and set-up in the march: the breakwaters of column i (at the start of its
// processing), the set-up and run-up estimate of column i (irs >= 2) and the mounds ahead of it
// (at its end); the backward-reflection pass after the forward march.
void wave_breakwaters(int i);
void wave_setup_runup(int i);
void wave_mounds(int i);
// The backward reflection pass after the forward march (refl_on 1, nbref not 0): the frame
// mirrored along the marching axis, a second march from the land side that injects at every
// backward-reflection cell its wall spectrum bref_spec turned by twice the wall angle and scaled
// by bref_coef^2, capped by what the depth leaves beside the forward waves; the reflected waves'
// height, period and direction (degrees) into hgt2, per2, dir2 at unmirrored columns and, with
// irs >= 1, their stresses added to the forward ones. Afterwards dxl and dep are in the forward
// order again; depc, the currents, icell and the forward-reflection list stay mirrored until the
// next pass rebuilds them.
void wave_backward_pass(int lead);

// ---- Structures and the set-up estimate -----------------------------------------------------

// The cell of the marching frame that holds simulation-grid cell (I, J) in the current orientation.
CellIJ wave_local_cell(int I, int J);
// One structure-file cell line: i, j, kind (0 when absent) and value (-1000 when absent); false
// when the line has no j or j is 0 (the line is skipped). `bad` is set when a kind or value is
// there but not a number.
bool wave_structure_line(const std::string& line, int& i, int& j, int& kind, float& value, bool& bad);
// The energy divisor of breakwater `b` standing in row j of column i (kinds 6 and up from the
// heights before and in the column, kind 3 from the floating-body transmission).
float wave_breakwater_factor(const WaveBreakwater& b, int i, int j);
// The set-up file's three sections of the spectrum, in the user's orientation.
void wave_setup_record();

// ---- Output step and OLVA output ------------------------------------------------------------

// The text outputs of a pass: the fields combined from the march's planes, then written in the
// user's orientation (nothing but the nest spectra and the set-up scratch file in pass 1 of two).
void WAVE_TEXT_OUTPUT();
// One time step of every wave dataset of the spectrum (or steering cycle) in the OLVA file;
// the first spectrum of a run starts the file afresh. A write that fails stops the run.
void WAVE_OLVA_OUTPUT();

// The working cell that holds cell (I, J) of the user's grid in the current frame (NI and NJ
// exchanged for an odd grid_orient).
CellIJ wave_user_cell(int I, int J);
// The user grid's counts of cells along its i and j axes.
int wave_user_ni();
int wave_user_nj();
// The direction of working cell (i, j) in the user's frame: wave_dir plus 90 x grid_orient
// degrees (wave_dir itself stays in the marching frame); the text files floor it at -99.9 with
// a single view.
float wave_user_dir(int i, int j);
float wave_text_dir(int i, int j);
// A swell or sea direction of working cell (i, j) as the text files write it (turned back with the
// components the march turned, floored with a single view).
float wave_text_component_dir(const Array2<float>& dir, int i, int j);
// A forcing (fx, fy) along the working axes, turned into the user grid's axes.
void wave_user_vector(float fx, float fy, float& ux, float& uy);

// Stamp lines of the text records: the fixed forms (I8; I8, I5; I7, I6) of the wave field,
// breaking and radiation-stress files, and the form of "total.wav", "swell.wav", "sea.wav".
std::string wave_stamp_line();
std::string wave_component_stamp_line();
// Rows of a field in the user's orientation, top row first, each along the user's i axis and
// beginning a new line: item(i, j) formats working cell (i, j), per_line to a line.
void wave_write_rows(WaveOutFile& f, int per_line, const std::function<std::string(int, int)>& item);
// The records of a spectrum: the wave field file; "total.wav", "swell.wav" and "sea.wav" (as
// iwet asks); the breaking flags (16I5) or dissipation (free format); the radiation stresses.
void wave_field_record();
void wave_component_records();
void wave_breaking_record();
void wave_radstress_record();

// Outputs of other steps, called by the output step in its order.
void wave_nest_output();          // nest spectra, "nst.dat", "wav.spc"
void wave_regular_grid_output();  // "wave.pts" from the points of "simgrid.dat"
void wave_setup_processing();     // set-up with irs >= 2: levels, "setup.dat", "setup.wav"
void wave_selected_output();      // selected heights and spectra

// ---- Nested input and the point outputs -----------------------------------------------------

// The further spectra of a nested time step (the first is in spec): all averaged into spec, the
// energy factor bndrowfac and direction shift bnddirshift of every row of the seaward column
// interpolated from the nest points by inverse squared distance, hlim the nest points' rms
// height, and the spectrum and wind turned from the parent grid's angle to this grid's. False
// when the input ends (the run of the wave model ends).
bool wave_nested_spectra();
// Merges the 35 direction bins of s into nm bins of 35 / nm each and scales every value by
// (nm + 1) / 36, so that the sum of the values times the bin width stays (fast mode 2).
void wave_merge_direction_bins(Array2<float>& s, int nm);
// Turns the bin values S[jd1..jd2] of one frequency by q direction bins: by trunc(q) whole bins
// first (what passes the first or last bin piles up there), then by the fraction (what passes the
// edge leaves the range); nothing below 0.01 of a bin. T is scratch; both hold at least jd2 + 1.
void wave_shift_bins(std::vector<float>& S, std::vector<float>& T, int jd1, int jd2, float q);
// A block of the re-binned spectrum: input frequency kk and its nd0 values.
struct SpectrumBlock {
  int kk = 0;
  std::vector<float> v;
};
// The spectrum of output point p (pt_spec) on the frequencies and direction bins of the spectral
// input: one block per input frequency, none for a frequency between two working frequencies
// with no bracketing pair.
std::vector<SpectrumBlock> wave_point_spectrum_blocks(int p);
// The lines of those blocks, 17 values (1X, F8.3) to a line, each block starting a line.
void wave_write_point_spectrum(WaveOutFile& f, int p);
// Flux estimate of selected cell (I, J) of the user's grid at its working cell c: 0 where it is
// dry; without current only at a run-up or mound cell, from height and period; with current the
// mean depth times speed; over the cell and up to 14 cells before it along its row that are at
// least 0.01 m deep (0 when none is).
float wave_flux_estimate(int I, int J, CellIJ c);
// The values of a line-form record header (its first 150 characters) of the record of `u` last
// read: the index, then up to seven values into dest[0..6]; those before a gap or a value that
// is not a number are taken (a null item leaves its value). The number of values before the gap
// (8: the whole line). A value that reads as NaN or infinite stops the run, naming u's file and
// record.
int wave_line_header_values(const TextUnit& u, const std::string& line, double& idate, float* const dest[7]);
// spec_stamp from idate: high part trunc(idate / 100000) and low part, or the low part alone for
// an index below 100000000.
void wave_stamp_from_idate();
// The stamp of a spectrum record in the form of its file: l; h, l; or h / 10 and the last digit
// of h before l, in the widths given.
std::string wave_stamp(int w1, int w2a, int w2b, int w3a, int w3b);

}  // namespace tav
