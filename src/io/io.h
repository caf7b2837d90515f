// Datasets, output and hot start: the routines; the settings that the flow set-up, the time
// loop and the grid's mesh dumps read are in io_records.h. Built: the output and hot-start
// settings, their cards and summaries, the output set-up, the per-step output dispatcher with
// its output-time test, the Tecplot files and the global solution datasets. Still empty: the
// hot-start reader and writer, observation cells, save points, ASCII super-file output and
// statistics. The dataset and series readers and writers: datasets.h.
#pragma once

#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/array.h"
#include "io/datasets.h"
#include "io/io_records.h"

namespace tav {

void HOTSTART_DEFAULT();
void HOTSTART_CARDS(const std::string& keyword, bool& found);
void HOTSTART_SUMMARY();
void READ_HOTSTART();
void HOTSTART_REINIT();
void WRITE_HOTSTART();

// What the output keeps between calls: the Tecplot history file, open from the first output
// call to the end of the run, and each group's output-time decision of the current call.
struct OUTPUT_WORK {
  std::unique_ptr<std::ofstream> tecplot_his;
  int ncall = 0;                      // WRITE_OUTPUT calls so far
  Array1<int> decided_in{kOutputGroups};  // the call in which the group was last decided
  Array1<int> decision{kOutputGroups};    // 1 write, 0 not
  Array1<float> s1, s2, s3;               // scratch fields of one call (ncellsD)
  std::vector<std::string> text_parts;    // per-thread text of a Tecplot block
};
extern OUTPUT_WORK output_work;

void OUTPUT_DEFAULT();
void OUTPUT_CARDS(const std::string& keyword, bool& found);
// TIME_LIST_n: the triplets (start, end, increment) of list n merged into one ascending list.
void TIME_LIST_CARD(int n);
// A save point for each recognised word (HYDRO/FLOW 1, SEDIMENT/SED 2, SALINITY/SAL/SALT 3,
// WAVE/WAVES 4); recognised words are blanked.
void SAVE_POINT_GROUP_WORDS(const std::string& name, int cell, float x, float y, std::array<std::string, 4>& words);
void SAVE_POINT_ADD(int k, const std::string& name, int cell, float x, float y);
// The cell lines after an observation block's begin card (at most 1000; a 0 line is left for
// the card loop, a line that is no integer is consumed and ends the list).
void OBS_CELL_LIST(int j);
// The lines after SAVE_POINT_BEGIN (at most 10).
void SAVE_POINT_BLOCK();
void OUTPUT_INIT();
void OUTPUT_SUMMARY();
void OBSCELL_INIT();
void SAVEPOINT_INIT();

// The output of one step: Tecplot files, global datasets, then the other writers.
void WRITE_OUTPUT();
void WRITE_TECPLOT_SNAPSHOT();
void WRITE_TECPLOT_HISTORY();
// Flushes and closes the Tecplot history file (end of run, fatal stops).
void OUTPUT_CLOSE();
// Whether the model time is an output time of group g; snaps the flow clock onto the list time.
// Decided once per WRITE_OUTPUT call: a second test of the group in the same call repeats it.
bool IS_OUTPUT_TIME(int g);
// " WRITING GLOBAL OUTPUT - " once per writer and call.
void ANNOUNCE_OUTPUT(bool& announced, float timehrs);
void WRITE_GLOBAL_DATASETS(bool& announced);

void STAT_DEFAULT();
void STAT_CARDS(const std::string& keyword, bool& found);
void STAT_INIT();
void STAT_SUMMARY();
void FLOW_STAT();
void SED_STAT();
void SAL_STAT();

}  // namespace tav
