// Datasets, output and hot start: the routines; the settings that the flow set-up, the time
// loop and the grid's mesh dumps read are in io_records.h. Built: the output and hot-start
// settings, their cards and summaries, the output set-up, the per-step output dispatcher with
// its output-time test, the Tecplot files, the global solution datasets, observation cells, save
// points, the ASCII super-file output, the debug datasets, the hot-start reader, completion and
// writer, and the statistics. The dataset and series readers and writers: datasets.h.
#pragma once

#include <array>
#include <fstream>
#include <functional>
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
// ---- Hot start: the reader, the completion and the writer ----------------------------------
// READ_HOTSTART reads the initial-condition file (READ_HOTSTART_FILE does the work); a missing
// file stops the run. HOTSTART_REINIT completes the state before the first step.
void READ_HOTSTART();
void READ_HOTSTART_FILE();
void HOTSTART_REINIT();
// Writes the hot-start file when the model time is a hot-start time (the single time exactly, or
// a multiple of the interval); the file holds that one step and replaces the previous one.
void WRITE_HOTSTART();
// At the end of the run: a warning when the single hot-start time was never written.
void HOTSTART_END();
bool hotstart_single_due(float timehrs);
bool hotstart_recurring_due(float timehrs);
// Number texts of dataset names: class 3 gives "3"; the suffix of layer 2 is " (2)".
std::string hotstart_class_label(int k);
std::string hotstart_layer_suffix(int j);
// The flow step's own state in a hot-start file (the group "Flow_State", see HOTSTART_FLOW_STATE):
// WRITE_HOTSTART_FLOW_STATE adds it to a hot-start file being written; READ_HOTSTART_FLOW_STATE
// takes it from an initial-condition file when it belongs to the levels and currents read there
// (of `time` hours), and warns when it is there but does not; HOTSTART_RESTORE_FLOW_STATE puts it
// in place of what the set-up derived, once, and says whether it did.
void WRITE_HOTSTART_FLOW_STATE(const std::string& file);
void READ_HOTSTART_FLOW_STATE(const std::string& file, float time);
bool HOTSTART_RESTORE_FLOW_STATE();

// What the output keeps between calls: the Tecplot history file, open from the first output
// call to the end of the run, and each group's output-time decision of the current call.
struct OUTPUT_WORK {
  std::unique_ptr<std::ofstream> tecplot_his;
  int ncall = 0;                      // WRITE_OUTPUT calls so far
  Array1<int> decided_in{kOutputGroups};  // the call in which the group was last decided
  Array1<int> decision{kOutputGroups};    // 1 write, 0 not
  Array1<float> s1, s2, s3;               // scratch fields of one call (ncellsD)
  std::vector<std::string> text_parts;    // per-thread text of a Tecplot block
  // Changes to an earlier run's results that the set-up has decided on, made only once every
  // input is read and checked (REPLACE_EARLIER_RESULTS).
  std::vector<std::function<void()>> at_start;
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
// Removes whatever is left at an output file's path (cold start); one that cannot be removed
// stops the run with "ERROR: Could not access output file ".
void delete_output_file(const std::string& name);
// An earlier run's results are removed, cut or continued only once the set-up has read and
// checked every input, so that a run that stops on bad input leaves them as they were: the set-up
// queues each change with replace_at_start, and REPLACE_EARLIER_RESULTS (the end of the set-up,
// before the first output) makes them in the order they were queued.
void replace_at_start(std::function<void()> change);
// Queues the removal of an earlier output file (delete_output_file); a directory in its place
// stops the set-up at once.
void queue_removal(const std::string& name);
void REPLACE_EARLIER_RESULTS();
// An output file whose directory does not exist stops the set-up, naming the file and what
// names it (a card, or "hot-start file"), instead of the first write hours into the run.
void check_output_directory(const std::string& file, const std::string& what);

// ---- Observation cells, save points, ASCII super-file output, debug datasets ----------------
// Observation cells: the set-up checks the card's cell IDs (an unknown or inactive one stops the
// run), writes each file's header ("% time(hrs)" and the IDs) and turns the IDs into active
// cells; each output call appends one line per variable of each group whose increment has come.
void OBSCELL_INIT();
void OBSCELL_WRITE();
// With the quasi-3D mode on, the Time_Series group's "velpro" file: one profile record per cell
// and output time (profile_record below).
void OBSCELL_PROFILE_WRITE();
// Save points: the ".spx" list (cold start) and one ".sp" file per variable with its header;
// each point tied to the nearest active cell; values at each group's interval, vectors in
// global axes.
void SAVEPOINT_INIT();
std::string SAVEPOINT_HEADER(int npoints, int group, int variable);
void SAVEPOINT_WRITE();
void SAVEPOINT_WRITE_SCAL(int group, int variable, const Array1<float>& values);
void SAVEPOINT_WRITE_VEC(int group, int variable, const Array1<float>& x, const Array1<float>& y);
// One record of those series: " " + the time in hours (F10.4), then " " + value (ES11.4) for
// each value, 255 values to a line. Appended (the file opened and closed per call) or written
// whole over an earlier file; a failed write stops the run.
std::string series_record(float hours, const std::vector<float>& values);
// One record of the quasi-3D profile file: " " + the time in hours (F9.3), " " + the profile's
// kind code (I3), then the values as above, 255 to a line.
std::string profile_record(float hours, int kind, const std::vector<float>& values);
void append_series_text(const std::string& file, const std::string& text);
void replace_series_text(const std::string& file, const std::string& text);
// The global fields of the groups due in this call as plain-text scatter datasets (GLOBAL_SUPER_
// FILES); announces once per call through its own flag. Group 1 sets the dummy cells' eta to
// p/9.81 in the model state.
void WRITE_ASCII_GLOBAL(bool& announced);
// At a failed or diverging solution: the "_Debug" datasets, one time step per call, in the
// diagnostic dataset file; on a polygon mesh also plain-text copies named "<prefix>_<x>_dbg.dat".
// Leaves eta = p/9.81 at wet cells and -999 at dry ones.
void WRITE_DEBUG();
void WRITE_DEBUG_DSETS();
void WRITE_DEBUG_ASCII();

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

// Statistics: five windows (global, flow, sediment, salinity, wave) from the *_STATISTICS
// cards; the global one switches the others on and lends them its times. Each kind's routine
// samples its window on the window's interval and writes its datasets into "<base>_stat.h5"
// once, at the window end (two steps each: the window start and the end, in hours).
void STAT_DEFAULT();
void STAT_CARDS(const std::string& keyword, bool& found);
void STAT_INIT();
void STAT_SUMMARY();
void FLOW_STAT();
void SED_STAT();
void SAL_STAT();
// Across a hot start. WRITE_HOTSTART_STATISTICS adds to a hot-start file being written the group
// "Statistics/": "Time" (hours) and, for each flow, sediment and salinity window of the run that
// is open or written, a group "Flow", "Sediment" or "Salinity" with "Window" (start, end and
// interval in hours) and "Written" (1: its results are in the statistics file); an open window
// adds "nsamples" and its raw accumulators (ncellsD values each, named after the datasets they
// feed, with _X and _Y for components), counting the sample that the current step is about to
// take. READ_HOTSTART_STATISTICS takes back from an initial-condition file every window of this
// run that matches the one stored (same window, same start time), sets `hotstart_stats` when
// the file holds the group, and warns for each window that began before the hot start and could
// not be restored; a window stored as written is switched off. Without the group, the hot-start
// completion calls STAT_RESTORE inside the global window (the first step of the statistics
// file's datasets into the accumulators; a missing file or label group is a warning) and
// STAT_WARN_NOT_RESTORED.
void WRITE_HOTSTART_STATISTICS(const std::string& file);
void READ_HOTSTART_STATISTICS(const std::string& file);
void STAT_RESTORE();
void STAT_WARN_NOT_RESTORED();
// The area smoothness of every active cell: the largest (A_big - A_small) / sqrt(A_small) / d
// over its own stencil and over every other active cell (O(ncells^2)); s is resized to ncellsD.
void AREA_SMOOTHNESS(Array1<float>& s);

}  // namespace tav
