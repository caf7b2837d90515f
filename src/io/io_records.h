// The records of output and hot start that other modules read, with their defaults: the
// hot-start settings, the output settings (switches, time lists, output groups, observation
// cells and save points) and the statistics windows with their accumulators.
#pragma once

#include <array>
#include <limits>
#include <string>

#include "core/array.h"

namespace tav {

struct HOTSTART_SETTINGS {
  bool cold_start = true;
  float ic_time = -999.0f;  // h; negative: not given
  std::string ic_file = "Initial_Cond_File.h5";
  std::string ic_group = "Datasets/";
  bool sed_equilibrium = false;
  bool hs_out_on = false;
  bool hs_recurring_on = false;
  float hs_interval = 0.0f;  // h
  bool hs_single_on = false;
  float hs_time = 0.0f;             // h
  float last_output_time = -1.0f;   // h; output and statistics only after it
  std::string hs_file = "Hot_Start.h5";
  std::string hs_group = "Datasets/";
  float hs_start_time = 0.0f;  // h
  // INITIAL_CONDITION_DATE_TIME as read (year .. second); ic_time is formed from it once the
  // start date is known, whatever the order of the cards.
  bool ic_date_given = false;
  std::array<int, 6> ic_date{};
  // Whether the writer met the single hot-start time (a time no step reaches is reported at the
  // end of the run).
  bool hs_single_written = false;
  // The multiple of hs_interval last written (each is written once, at the step nearest it).
  double hs_last_multiple = 0.0;
};

// The datasets of the three-level scheme's older time level in a hot-start file, and the length
// (s) of the step from it to the current level, a property of the first.
inline constexpr const char* kHotstartPrevPressure = "Previous_Water_Pressure";
inline constexpr const char* kHotstartPrevVelocity = "Previous_Current_Velocity";
inline constexpr const char* kHotstartTimeStep = "Time_Step";

// What a flow step hands on to the next beyond the levels and currents of the datasets, as the
// hot-start reader took it from the group "Flow_State" of an initial-condition file, held until
// the set-up puts it in place (HOTSTART_RESTORE_FLOW_STATE): the wet flags and the water that
// dry cells hold (with the three-level scheme also those of the level before), the whole cell
// arrays of level, currents and depth (dummy cells included), the eddy viscosity, friction and
// the gradients that the next step starts from, and the face arrays of the last outer iteration;
// with salinity the part of each active cell's salinity below the float's resolution (of the
// level before too, with three levels), which the salinity step carries from one step to the next.
struct HOTSTART_FLOW_STATE {
  bool found = false;
  Array1<int> iwet, iwet1;
  Array1<float> hheld, hheld1;
  Array1<float> p, u, v, h, vis, cfrict, dpx, dpy, dux, duy, dvx, dvy;
  FaceArray<float> flux, visk, pk, hk;
  Array1<float> salrem, salrem2;
};

// The thirteen output groups, one OLVA file kind each.
enum OUTPUT_GROUP_ID : int {
  GROUP_WSE = 1,
  GROUP_VEL,
  GROUP_EDDY,
  GROUP_SED,
  GROUP_MORPH,
  GROUP_SALT,
  GROUP_WAVE,
  GROUP_WIND,
  GROUP_TRANS,
  GROUP_BEDCOMP,
  GROUP_SEDFRAC,
  GROUP_WAVEADV,
  GROUP_ROUGH,
};
inline constexpr int kOutputGroups = 13;
inline constexpr int kTimeLists = 4;

struct OUTPUT_TIME_LIST {
  int ntimes = 0;
  Array1<double> times;  // h from the start
};

struct OUTPUT_GROUP {
  bool is_on = false;
  int list_no = 0;      // 0 none, 1..4
  int next_index = 1;   // may run one past ntimes
  int ntimes = 0;
  Array1<double> times;
  std::string file_name;
};

struct OBS_CELL_GROUP {
  bool is_on = false;
  float increment = 0.0f;  // s
  int nvars = 0;
  Array1<int> file_units;
  Array1<std::string> var_names;
  Array1<std::string> file_names;
  int nobs = 0;
  Array1<int> obs_cells;
};

struct SAVE_POINT_GROUP {
  bool is_on = false;
  float interval = 0.0f;  // s
  int npoints = 0;
  int nvars = 0;
  Array1<int> file_units;
  Array1<std::string> file_names;
  Array1<std::string> var_units;
  Array1<int> var_ncomp;
  Array1<std::string> var_names;
  Array1<int> point_cells;
  Array1<std::string> point_names;  // with a double quote before and after
  Array1<float> point_x, point_y;
};

struct OUTPUT_SETTINGS {
  std::string sim_label = "Simulation";
  std::string tecplot_his_file, tecplot_dat_file, sol_file, diag_file;
  int compression = 0;  // OLVA_COMPRESSION
  bool super_on = false;
  bool tecplot_on = false;
  bool obs_cells_on = false;
  bool save_points_on = false;
  std::string save_point_label;

  // Per-quantity switches, named after their first card.
  bool CELL_AREA_OUTPUT = false;
  bool CELL_TO_CELL_OUTPUT = false, CELL_TO_NODE_OUTPUT = false, NODE_TO_CELL_OUTPUT = false;
  bool GEOMETRY_OUTPUT = false;
  bool CELL_FROM_CELL_OUTPUT = false;  // taken from its card; nothing reads it
  bool VEL_MAG_OUTPUT = true;
  bool TOTAL_VEL_OUTPUT = false, TOTAL_VEL_MAG_OUTPUT = false;
  bool PRESSURE_OUTPUT = false, TOTAL_DEPTH_OUTPUT = false;
  bool PRED_WATER_DEPTH_OUTPUT = false, PREDICTED_WATER_LEVEL_OUTPUT = false, PRED_CUR_VEL_OUTPUT = false;
  bool VELOCITY_CURVATURE_OUTPUT = false, WATER_LEVEL_GRADIENT_OUTPUT = false, VELOCITY_GRADIENT_OUTPUT = false;
  bool PRESSURE_CORRECTION_OUTPUT = false, PRESSURE_CORRECTION_GRADIENT_OUTPUT = false;
  bool PRESSURE_GRADIENT_OUTPUT = false;
  bool PRESSURE_RESIDUALS_OUTPUT = false, VELOCITY_RESIDUALS_OUTPUT = false;
  bool STREAMWISE_CURVATURE_OUTPUT = false;
  bool CONC_OUTPUT = true, CAPAC_OUTPUT = true, FRAC_SUSP_OUTPUT = false, MORPH_OUTPUT = true;
  bool OUTPUT_WAVE_DETAILS = false;
  bool WAVE_BREAK_INDEX_OUTPUT = false, WAVE_DISS_OUTPUT = false, WAVE_RAD_OUTPUT = false;
  bool WAVE_BOT_ORB_VEL_OUTPUT = false, WAVE_LENGTH_OUTPUT = false;
  bool WAVE_VELOCITY_OUTPUT = false, WAVE_VELOCITY_MAGNITUDE_OUTPUT = false;
  bool ROLLER_ENERGY_OUTPUT = false, ROLLER_STRESS_OUTPUT = false, ROLLER_DISSIPATION_OUTPUT = false;
  bool WIND_MAG_OUTPUT = false, WIND_STRESS_OUTPUT = false, WIND_STRESS_MAG_OUTPUT = false;
  bool ATM_PRESS_OUTPUT = false;
  bool MEAN_BED_SHEAR_STRESS_OUTPUT = false, NORMALIZED_BED_ROUGHNESS_OUTPUT = false;
  bool NORMALIZED_APPARENT_ROUGHNESS_OUTPUT = false;
  // Read and validated like switches; nothing depends on them.
  bool WRITE_ASCII_INPUT_FILES = false, WAVE_FRAC_BREAK_OUTPUT = false, WAVE_DISSIP_COEF_OUTPUT = false;
  bool OUTPUT_WIND_VELOCITY = false;

  Array1<OUTPUT_TIME_LIST> time_list{kTimeLists};
  Array1<OUTPUT_GROUP> group{kOutputGroups};
  Array1<OBS_CELL_GROUP> obs{4};
  Array1<SAVE_POINT_GROUP> savept{4};
  // The group words of the SAVE_POINT card, blanked after each recognised word.
  std::array<std::string, 4> sp_words{};
};

// ---- Statistics: windows and accumulators ------------------------------------------------
// A window's times are seconds from the model start until its results are written, hours
// afterwards; stat_global stays in seconds for the whole run.
struct STAT_WINDOW {
  bool stat_on = false;
  int nsamples = 0;
  float t_start = -1.0f;
  float t_end = -1.0f;
  float t_interval = -1.0f;
  // The results have been written (stat_on is false from then on).
  bool written = false;
  // Samples up to this time (seconds) came with the hot-start file; they are not taken again.
  float t_restored = std::numeric_limits<float>::lowest();
};

// Flow accumulators, named after the dataset each feeds (ncellsD each).
struct FLOW_STAT_ACC {
  Array1<float> curmax_x, curmax_y, curmax_mag, wsemax;
  Array1<float> curres_x, curres_y, curres_mag, curv, hydroperiod;
  Array1<float> wsegrad_max, curgrad_max;
  Array1<float> resu_avg, resv_avg, respp_avg, resu_max, resv_max, respp_max;
  Array1<float> froude_x, froude_y, dudx, dudy, dvdx, dvdy, courant_x, courant_y;
  Array1<float> gq_courant_x, gq_courant_y, gq_froude_x, gq_froude_y;
};

struct SED_STAT_ACC {
  Array1<float> max_x, max_y, max_mag, net_x, net_y, net_mag, gross, conc_res;
};

struct SAL_STAT_ACC {
  Array1<float> avg, res;
};

struct STAT_DATA {
  STAT_WINDOW stat_global, stat_flow, stat_sed, stat_sal, stat_wave;
  std::string stat_file;
  std::string stat_group;
  FLOW_STAT_ACC flowacc;
  SED_STAT_ACC sedacc;
  SAL_STAT_ACC salacc;
  // The initial-condition file held the windows of the run that wrote it ("Statistics/").
  bool hotstart_stats = false;
};

extern HOTSTART_SETTINGS hotstart;
extern HOTSTART_FLOW_STATE hotstart_state;
extern OUTPUT_SETTINGS output;
extern STAT_DATA stat_data;

}  // namespace tav
