// The flow set-up: one fixed order for every module. Defaults before any card, cards before the
// grid, the grid before any module is initialised, initialisation before the summaries, the
// summaries before the initial condition, and that before the derived initial state and the
// output due at the start time.
#include <omp.h>

#include <new>
#include <string>

#include "boundary/boundary.h"
#include "core/console.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/sync_count.h"
#include "core/text.h"
#include "datafile/olva.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "io/io.h"
#include "met/met.h"
#include "numerics/numerics.h"
#include "processes/processes.h"
#include "run/card_loop.h"
#include "run/run_control.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "solvers/solvers.h"
#include "steering/steering.h"
#include "wave/wave.h"

namespace tav {

namespace {

void set_defaults() {
  con("Setting Module Defaults");
  GRID_DEFAULT();
  HYDRO_DEFAULT();
  SOLVER_DEFAULT();
  FRIC_DEFAULT();
  BOUND_DEFAULT();
  STRUCT_DEFAULT();
  HOTSTART_DEFAULT();
  SED_DEFAULT();
  SAL_DEFAULT();
  WIND_DEFAULT();
  VEG_DEFAULT();
  ROLLER_DEFAULT();
  OUTPUT_DEFAULT();
  STAT_DEFAULT();
  Q3D_DEFAULT();
  DER_DEFAULT();
}

void init_modules() {
  con("Initializing Modules");
  BOUND_INIT();
  STRUCT_INIT();
  SOLVER_INIT();
  // The Coriolis parameter takes the mean of the cell latitudes when no average latitude is given.
  if (!is_blank(grid.latdset)) READ_CELL_LATITUDES();
  HYDRO_INIT();
  INTP_INIT();
  DER_INIT();
  FRIC_INIT();
  WIND_INIT();
  if (sedpar.CALC_SEDIMENT_TRANSPORT) SED_INIT();
  // Whatever the control file's name: the transport step needs the field whenever salinity is on.
  if (saldata.sal_on) SAL_INIT();
  if (vegetation_on()) VEG_INIT();
  OUTPUT_INIT();
  if (output.obs_cells_on) OBSCELL_INIT();
  if (output.save_points_on) SAVEPOINT_INIT();
  STAT_INIT();
  if (q3d.q3d_on) Q3D_ALLOC();
}

void summaries() {
  RUN_SUMMARY();
  GRID_SUMMARY();
  HYDRO_SUMMARY();
  BOUND_SUMMARY();
  STRUCT_PRINT();
  FRIC_SUMMARY();
  WIND_SUMMARY();
  SED_SUMMARY();
  SAL_PRINT();
  OUTPUT_SUMMARY();
  STAT_SUMMARY();
  if (q3d.q3d_on) Q3D_PRINT();
  Q3D_EFFVEL_CHECK();
  ROLLER_PRINT();
  HOTSTART_SUMMARY();
}

// Wet/dry state, water level, bed slopes and face values, and the derived flow fields.
void initial_flow_state() {
  FLOW_STATE& f = flow;
  FLOW_WETDRY_SETUP();
  // The scatter set's fill holds dry cells at 0, so it waits for the wet state the run starts
  // from; a hot start has taken the field from its file.
  if (saldata.sal_on && hotstart.cold_start) SAL_IC_WET_START();
  FLOW_WETDRY_START();
  for (int i = 1; i <= f.eta.size(); ++i)
    f.eta(i) = static_cast<float>(f.iwet(i)) * f.p(i) / 9.81f - static_cast<float>(1 - f.iwet(i)) * 999.0f;
  GRADXY(grid.zb, 0, der.dermethod, 0, grid.dzbx, grid.dzby);
  INTP_CELL2FACE(grid.zb, 0, grid.zbk, grid.dzbx, grid.dzby);
  FLOW_GRAD_INTERP();
  FRIC_EVAL();
  FLOW_EDDYVIS();
  FLOW_CONVFLUX();
  // A hot-start file that carries the step's own state continues from it, not from the above.
  HOTSTART_RESTORE_FLOW_STATE();
  if (q3d.q3d_on) Q3D_EVAL();
}

// A damaged HDF5 file can make the HDF5 library fault while it reads the file's headers: such a
// file is read once in a child process first, and refused when the child does not come back.
void refuse_damaged_file(const std::string& file, const std::string& what) {
  if (!file_exists(file) || ovWalkInChild(file) != kOvLibraryFault) return;
  fatal_stop(Channel::Both, {"ERROR: The " + what + " " + file + " is damaged: the HDF5 library fails reading it"});
}

}  // namespace

void flow_setup_read_grid() {
  con("Reading Grid");
  // A telescoping file named after the control file wins over the grid cards.
  if (file_exists(rtrim(grid.telfile))) grid.igridtype = 1;
  const std::string file = rtrim(grid.igridtype == 0   ? grid.gridfile
                                 : grid.igridtype == 1 ? grid.telfile
                                                       : rtrim(run_files.flowdir) + rtrim(run_files.cardbase) + ".2dm");
  try {
    if (grid.igridtype == 0) {
      refuse_damaged_file(rtrim(grid.gridfile), "grid file");
      READ_GRID_CART();
    } else if (grid.igridtype == 1) {
      READ_GRID_TEL();
    } else if (grid.igridtype == 2) {
      READ_GRID_2DM();
    } else {
      fatal_stop(Channel::Console, {"ERROR: Unsupported Input Grid Type"}, "");
    }
    if (grid.igridtype > 1) {
      GRID_GEOM_MESH();
      // Only a mesh whose set-up succeeded leaves its dumps, all of them from one run, and only
      // once every other input has been checked too.
      auto dumps = mesh_dump_texts();
      check_mesh_dump_places(dumps);
      replace_at_start([dumps = std::move(dumps)] { write_mesh_dumps(dumps); });
    } else {
      GRID_GEOM_TEL();
    }
  } catch (const std::bad_alloc&) {
    fatal_stop(Channel::Both, {"ERROR: Not enough memory for the grid of " + file});
  }
}

void FLOW_SETUP() {
  const SyncPhase phase(kSetUpPhase);
  watch_machine_from_setup();
  READ_INPUT_VERSION();
  set_defaults();
  CARD_LOOP();
  // The set-up works with the threads the run asked for (the flow's team is sized to the grid
  // once it is read).
  if (hydro.nthreads > 0) omp_set_num_threads(hydro.nthreads);
  // An earlier hot-start file stays until this run writes its own over it (renamed over it
  // whole), so a run that stops on its input, or crashes, leaves the last restart in place. A
  // place where no hot-start file can be written is refused now, not at its first write.
  if (hotstart.hs_out_on) {
    check_output_directory(hotstart.hs_file, "hot-start file");
    // A run killed while it wrote its hot-start file left the file's temporary beside it (also
    // in a folder other than the run's, which its lock does not cover).
    remove_dead_temporaries_of(rtrim(hotstart.hs_file));
  }
  flow_setup_read_grid();
  init_modules();
  summaries();
  if (!hotstart.cold_start) {
    refuse_damaged_file(rtrim(hotstart.ic_file), "hot-start file");
    READ_HOTSTART();
  }
  // The coupled start runs the wave model, whose first spectrum replaces the wave outputs of an
  // earlier run: every flow input is checked before it, and a stop asked for so far ends here.
  check_time_step();
  const bool steered = run_control.runmode == RUN_STEERING;
  if (steered) stop_if_signalled("during the set-up");
  STEERING_START();
  // The wave outputs of that first run stay held until the earlier results give way.
  if (steered) replace_at_start(wave_release_held_outputs);
  START_TIMING();
  if (!hotstart.cold_start) HOTSTART_REINIT();
  initial_flow_state();
  // A parent whose records cannot serve the run stops it here, not at its first step.
  BOUND_OPEN_PARENTS();
  // Every input is read and checked: only now do the earlier run's results give way (the wave
  // outputs of the first wave run too).
  stop_if_signalled(steered ? "after the first wave run of the set-up" : "during the set-up");
  REPLACE_EARLIER_RESULTS();

  const std::string super_name = rtrim(run_files.flowdir) + rtrim(run_files.cardbase);
  if (output.super_on) {
    WRITE_SUPER_FILE(super_name);
    WRITE_SCATTER_FILE(super_name, run_files.cardbase);
  }
  if (flow_time.timehrs > hotstart.last_output_time) {
    WRITE_OUTPUT();
    if (output.CELL_AREA_OUTPUT) {
      if (output.super_on) WRITE_ASCII_SCAL_DSET(super_name, "area", "area", grid.areap);
      WRITE_SCAL_DSET(output.sol_file, rtrim(output.sim_label) + "/", "Cell_Area", grid.areap, "m^2",
                      flow_time.timehrs, 1);
    }
    if (stat_data.stat_flow.stat_on) FLOW_STAT();
    if (stat_data.stat_sed.stat_on) SED_STAT();
    if (stat_data.stat_sal.stat_on) SAL_STAT();
  }
}

}  // namespace tav
