// Every module's state back to its initial value, so that one process can run several cases.
// A module that keeps state adds its records here.
#include "boundary/boundary.h"
#include "core/console.h"
#include "core/parallel.h"
#include "core/platform.h"
#include "core/text_input.h"
#include "grid/grid.h"
#include "hydro/friction.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "io/io.h"
#include "met/met_fields.h"
#include "met/wind_data.h"
#include "numerics/numerics.h"
#include "processes/processes.h"
#include "run/model_main.h"
#include "run/run_control.h"
#include "sediment/sediment.h"
#include "services/stopwatch.h"
#include "solvers/solvers.h"
#include "steering/coupling_data.h"
#include "steering/steering.h"
#include "wave/wave.h"

namespace tav {

// model_main calls this before MODEL_MAIN, which then fills run_control and, for a wave-only run,
// steering and hotstart; a later call would wipe those settings. Records are reset by assigning a
// fresh value, so the global objects stay in place and references to them remain valid.
void reset_modules() {
  restore_startup_threads();
  // Units and log go before the folder locks, as at the end of model_main, so the folders stay
  // held while this run's files are still open.
  close_all_units();
  diag_reset();
  release_folder_locks();
  run_control = RUN_CONTROL{};
  run_files = RUN_FILES{};
  flow_time = FLOW_TIME{};
  steering = STEERING_SETTINGS{};
  roller = ROLLER_DATA{};
  roller_work = ROLLER_WORK{};
  transfer_work = TRANSFER_WORK{};
  smooth_work = SMOOTH_WORK{};
  wavefields = WAVE_FORCING_FIELDS{};
  wavegrid = WAVEGRID_FIELDS{};
  coupling = COUPLING_DATA{};
  wind = WIND_DATA{};
  metfield = MET_FIELD_DATA{};
  grid = GRID_DATA{};
  hydro = HYDRO_PARAMS{};
  fric = FRIC_PARAMS{};
  fricarr = FRIC_ARRAYS{};
  meanstress = MEANSTRESS_COEFS{};
  veg = VEG_PARAMS{};
  bnd = BC_RECORDS{};
  flow = FLOW_STATE{};
  linsys = LINSYS_COEFS{};
  solver = SOLVER_DATA{};
  csr = CSR_STORAGE{};
  solver_work = SOLVER_WORK{};
  der = DER_SETTINGS{};
  gradcoef = GRADCOEF{};
  intp = INTP_DATA{};
  numerics_work = NUMERICS_WORK{};
  hotstart = HOTSTART_SETTINGS{};
  hotstart_state = HOTSTART_FLOW_STATE{};
  output = OUTPUT_SETTINGS{};
  output_work = OUTPUT_WORK{};
  stat_data = STAT_DATA{};
  sedpar = SED_PARAMS{};
  // ADAPTCOEF's length arrays are refilled only when their size differs from grid.ncellsD, so
  // lengths left from an earlier case of equal size would otherwise be taken over.
  sedstate = SED_STATE{};
  sedconst = SED_CONSTANTS{};
  sed_bc_setup = SED_BC_SETUP{};
  sedbc = Array1<SED_BC>{};
  proftable = PROFILE_TABLE{};
  sed_classes = Array1<SED_CLASS>{};
  bed_layers = Array1<BED_LAYER>{};
  STRUCT_RESET();
  saldata = SAL_DATA{};
  q3d = Q3D_DATA{};
  watch_data = WATCH_DATA{};
  // Held outputs are dropped before the wave arrays are replaced.
  wave_drop_held_outputs();
  wave = WAVE_STATIC_ARRAYS{};
}

}  // namespace tav
