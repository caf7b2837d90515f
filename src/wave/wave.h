// The spectral wave model. WAVE_MODEL is its one entry: a wave-only run calls it once and it
// transforms every spectrum of its spectral input; a steered run calls it once per steering
// interval and it transforms one spectrum per call. Everything it reads and produces lives in the
// one record `wave` (WAVE_STATIC_ARRAYS), which keeps its contents from call to call and which
// the coupling reads and writes directly.
//
// Grid and frames. Cell (i, j), i = 1..NI along the grid's x axis (column 1 is where the incident
// waves enter), j = 1..NJ. Planes of the grid's own frame hold NI x NJ cells. Every pass marches
// in a frame turned by a quarter turn times `grid_orient` (0..3); planes of the marching frame are
// (M + 2) x (M + 2) with M = max(NI, NJ), so that the exchange of NI and NJ in orientations 1 and 3
// and the corner row and column need no new allocation. Cells outside those in use hold 0.
#pragma once

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/array.h"
#include "core/text_input.h"
#include "wave/pause_return.h"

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

// What the preparation of a pass found (Parts of the spectral input and its preparation).
enum class PassInput {
  March,    // a spectrum to march
  Outputs,  // a pass without waves: straight to the forcing and outputs
  End,      // the spectral input is exhausted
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
  // Planes of the marching frame, (M + 2) x (M + 2). wl_in serves both frames (the water-level
  // input in the grid's frame, the set-up estimate in the march).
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

  // Depth grid and field files (read on the first call). Depth statistics: the largest and
  // smallest depth after the clamps, and of column 1 as read; the two height constants of the
  // spectrum preparation follow from them.
  float dmax = 0.0f, dmin = 10000.0f;
  float dbmax = 0.0f, dbmin = 10000.0f;
  float hcut = 0.001f;     // small-height threshold, m: 0.05 when dmax > 3
  float hlim = 0.0f;       // height cap of the seaward column, m: 0.78 dbmax until replaced
  bool fricfile = false;   // the friction field file was found and belongs to this grid

  // The column system of one segment and frequency bin, filled by the column discretisation and
  // solved by GSR, ADI or GSM, and the working wave action it is solved for. Unknown
  // n = (j - j1) nb + (m - jd1) + 1 numbers row j of the segment and direction bin m, with
  // nb = jd2 - jd1 + 1; equation n reads
  //   amat(1, n) x(n) + sum over s = 2..5 of amat(s, n) x(imat(s, n)) = bvec(n),
  // slots 2..5 being the row below, the row above, the bin below and the bin above (number 0:
  // none; a reflection may point anywhere in the segment). Sized by column_system_alloc.
  int jd1 = 1, jd2 = 0;          // direction bins in use
  Array2<float> amat;            // (5, rows x bins)
  Array2<int> imat;              // (5, rows x bins); imat(1, n) = n
  Array1<float> bvec, xsol;      // rows x bins
  Array2<float> wac;             // (rows, bins): action of the current frequency bin
  Array1<float> xnew;            // GSR: the values a half sweep computes
  Array1<float> line_c, line_d;  // ADI: one line's eliminated coefficients, max(rows, bins)

  WAVE_OPTIONS opt;
  WAVE_FILE_NAMES files;

  // Open input units and output streams that live from call to call.
  TextUnit opt_unit, spec_unit, dep_unit, struct_unit, wind_unit, spec2_unit;
  TextUnit wl_unit;  // water-level file, after its last complete record (closed when it fails)
  WaveOutFile obse_out, selht_out;  // observation spectra, selected heights
};

extern WAVE_STATIC_ARRAYS wave;

// ---- The run -------------------------------------------------------------------------------

// Runs the wave model: the whole spectral input in a wave-only run, one spectrum per call in a
// steered run (run mode 3; calls after the first, with steering.nwaverec > 1, skip the set-up).
// Fatal input errors stop the run; the orderly stop of a chained nested run ends with status 0.
void WAVE_MODEL();

// A message that a steered run also writes to the diagnostic log.
void wave_note(std::string_view line);

// ---- Data ----------------------------------------------------------------------------------

// Sizes every plane for a grid of ni x nj cells (ni, nj >= 1) and clears it; called by the
// depth reader. A grid too large for memory stops the run.
void wave_alloc(int ni, int nj);
// Bytes of the planes wave_alloc takes for such a grid.
double wave_grid_bytes(int ni, int nj);
// Sizes the column system, the solvers' buffers and `wac` for segments of up to `rows` rows and
// `bins` direction bins (bin numbers 1..bins); nothing changes when they already have that size.
void column_system_alloc(int rows, int bins);

struct CellIJ {
  int i = 0, j = 0;
  bool operator==(const CellIJ&) const = default;
};
// The element of a marching-frame plane that holds cell (I, J) of a simulation grid of ni x nj
// cells, for orientation code 0..3, and the way back.
CellIJ orient_to_frame(int code, int I, int J, int ni, int nj);
CellIJ orient_to_grid(int code, int i, int j, int ni, int nj);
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
// Stops the run after "ERROR: Could not read <item> of the <kind> file <path> ..." with the
// record where the read failed and why.
[[noreturn]] void wave_read_stop(const TextUnit& u, std::string_view kind, std::string_view item, FieldRead r);

// Depth and water level of a pass (before its record header; not in pass 2): in a steered run
// depth0 + wlev, otherwise from the second spectrum on the next record of the water-level file,
// applied only when the whole record was read.
void wave_depth_of_spectrum();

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
// Period, peak bin and the corrections before the march (a pass with waves).
void wave_pass_period();
bool wave_calm_pass();  // true when pass 2 is calm: the march is skipped
void wave_before_march();
void BOUNDARY_SPECTRUM();
void SPECTRAL_MARCH(int lead);
void WAVE_FORCING();
void WAVE_TEXT_OUTPUT();
void WAVE_OLVA_OUTPUT();
// After pass 1: the swell and sea planes turned half a turn for pass 2 (iwet -1 or -3).
void wave_turn_swell_sea();

}  // namespace tav
