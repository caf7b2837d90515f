// The records of output and hot start that other modules read, with their defaults: the
// hot-start settings, the output switches (the mesh dumps among them) and the statistics
// switches.
#pragma once

#include <string>

namespace tav {

struct HOTSTART_SETTINGS {
  bool cold_start = true;
  float ic_time = -999.0f;  // h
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
};

struct OUTPUT_SETTINGS {
  bool superfiles = false;   // GLOBAL_SUPER_FILES
  bool cellareaout = false;  // CELL_AREA_OUTPUT
  std::string simlabel;      // SIMULATION_LABEL
  std::string globalfile;    // global solution file
  bool obscellson = false;
  bool savepointson = false;
  // Mesh dumps: "_node2cell.txt", "_cell2node.txt", "_cell2cell.txt", "_geo.txt".
  bool nodetocellout = false, celltonodeout = false, celltocellout = false, geometryout = false;
  bool cellfromcellout = false;  // taken from its card; no dump reads it
  int compression = 0;           // OLVA_COMPRESSION: deflate level of new output datasets
};

struct STAT_SETTINGS {
  bool flowstat = false, sedstat = false, salstat = false;
};

extern HOTSTART_SETTINGS hotstart;
extern OUTPUT_SETTINGS output;
extern STAT_SETTINGS statistics;  // named apart from POSIX stat

}  // namespace tav
