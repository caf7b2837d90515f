// Hydraulic structures inside the flow grid: tide gates and weirs (lines of cells across which
// water passes by a discharge formula, or which resist the flow), culverts (a barrel joining two
// cells that need not be neighbours) and rubble mounds (cells of porous rock with Forchheimer
// drag).
//
// Records. The cells of all structures of one kind stand in one list, structure after structure,
// delimited by a cumulative end-position list with lower bound 0: entry 0 is 0 and structure i
// owns the list positions end(i-1)+1 .. end(i). Per-cell arrays are indexed by list position,
// per-structure arrays by structure number. Cell lists hold full-grid IDs as read from the cards
// and active cell indexes after STRUCT_INIT. Elevations in metres in the bed's datum; angles are
// read in degrees and held in radians; width factors multiply the discharge per unit face length.
//
// Direction codes are the face codes of the grid: 1 north, 2 east, 3 south, 4 west. A gate or
// weir cell's back faces carry its opposite code, its front faces its direction code; a positive
// discharge runs from back to front (culverts: from end 1 to end 2). Method 1 keeps the structure
// cell dry and moves water by a discharge formula; method 2 keeps the cell in the flow with a
// Manning-type resistance.
//
// Each kind is read once; the records are sized by their card and never grown or released.
#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "core/array.h"

namespace tav {

// Card "TIDE_GATE"; schedule card "TIDE_GATE_OPERATION_SCHEDULE".
struct TIDE_GATE_DATA {
  int ntidegates = 0;
  Array1<int> tg_cellend;      // 0..ntidegates, end position of each gate's cells
  Array1<int> tg_cells;        // tg_cellend(ntidegates) cells, gate after gate
  Array1<float> tg_width;      // per gate cell, width factor
  Array1<int> tg_dir;          // per gate, direction code 1..4
  Array1<int> tg_dir_opp;      // per gate, the opposite code
  Array2<float> tg_coef;       // (gate, 1) for flow in the gate's direction, (gate, 2) against it
  Array1<float> tg_opening;    // m, height of the opening
  Array1<float> tg_bottom;     // m, sill elevation
  Array1<int> tg_method;       // 1 or 2
  Array1<int> tg_sched_type;   // per gate: 1 periodic, 2 listed windows, 3 by levels, 4 always open
  Array1<int> tg_sched_end;    // 0..ntidegates, end position of each gate's values
  Array1<float> tg_sched_val;  // schedule values, gate after gate (hours)
  Array1<int> tg_isopen;       // per gate cell, 1 open, 0 closed (STRUCT_WETDRY)
  Array1<float> tg_q;          // per gate cell, discharge per unit face length
  Array1<float> tg_dq1, tg_dq2;  // its derivatives by the downstream and the upstream level
  Array1<float> tg_qsum;       // per gate, total discharge
  bool card_read = false;      // the TIDE_GATE card has been read
  bool sched_read = false;     // the schedule card has been read
};

// Card "WEIR".
struct WEIR_DATA {
  int nweirs = 0;
  Array1<int> wr_cellend;  // 0..nweirs
  Array1<int> wr_cells;
  Array1<float> wr_width;  // per weir cell
  Array1<int> wr_dir, wr_dir_opp;
  Array1<int> wr_type;     // stored as read; nothing computes with it
  Array2<float> wr_coef;   // (weir, 1) with the weir's direction, (weir, 2) against it
  Array1<float> wr_crest;  // m
  Array1<int> wr_method;   // 1 or 2
  Array1<float> wr_q, wr_dq1, wr_dq2;  // per weir cell
  Array1<float> wr_qsum;   // per weir
  bool card_read = false;
};

// Card "CULVERT" or block "CULVERT_BEGIN"; one entry per culvert.
struct CULVERT_DATA {
  int nculverts = 0;
  Array2<int> cv_cells;  // (culvert, 1) the cell at end 1, (culvert, 2) at end 2
  Array1<int> cv_type;   // 1 circular, 2 rectangular
  Array1<int> cv_flap;   // 1 a flap gate lets water pass from end 1 to end 2 only
  Array1<float> cv_radius, cv_width, cv_height;  // m; the radius is always half the width
  Array1<float> cv_invert1, cv_invert2;          // m
  Array1<float> cv_length;                       // m
  Array1<float> cv_entryloss1, cv_entryloss2;    // entry losses at end 1 and end 2
  Array1<float> cv_exitloss1, cv_exitloss2;      // exit losses at end 1 and end 2
  Array1<float> cv_darcy, cv_manning;
  Array1<float> cv_q, cv_dq1, cv_dq2;  // m^3/s and its derivatives
  Array1<float> cv_vel;                // m/s, in the barrel
  Array1<float> cv_angle1, cv_angle2;  // rad, outflow angle at end 1 and end 2
  bool card_read = false;              // culverts come from one card or one block
};

// Card "RUBBLE_MOUND", three dataset cards and "FORCHEIMER_COEFF_METHOD"; the last four are kept
// and used by nothing.
struct RUBBLE_MOUND_DATA {
  int nrubblemounds = 0;
  Array1<int> rm_cellend;  // 0..nrubblemounds
  Array1<int> rm_cells;
  Array1<float> rm_diameter;  // m, rock diameter d
  Array1<float> rm_porosity;  // n, in (0, 1]
  Array1<int> rm_method;      // Forchheimer formula 1..4
  Array1<float> rm_forch_a;   // s/m, linear coefficient
  Array1<float> rm_forch_b;   // s^2/m^2, quadratic coefficient
  std::string rm_dset_file, rm_dset_path;
  std::string rm_diam_file, rm_diam_path;
  std::string rm_poro_file, rm_poro_path;
  int forch_coef_method = 0;  // 1, 2 KADLEC, 3 WARD; 0 without the card
  bool card_read = false;
};

// What the structure routines keep between calls: the discharge series (channels 107, 207, 108,
// 208 as "fort.<channel>" in the working directory, created by their first line of the run and
// open until it ends) and a per-cell mark of the mound being treated.
struct STRUCT_WORK {
  std::unique_ptr<std::ofstream> fort107, fort207, fort108, fort208;
  Array1<int> in_mound;  // ncellsD, 0 outside the mound in hand
};

extern TIDE_GATE_DATA tidegates;
extern WEIR_DATA weirs;
extern CULVERT_DATA culverts;
extern RUBBLE_MOUND_DATA mounds;
extern STRUCT_WORK struct_work;

// Set-up. The counts to 0 (nothing else); the structure cards (a second card of a kind, codes
// out of range, decreasing end positions and the like stop the run at the card); the lines of a
// CULVERT_BEGIN block up to CULVERT_END (at most 20 lines, comments and unknown words counted).
void STRUCT_DEFAULT();
void STRUCT_CARDS(const std::string& keyword, bool& found);
void STRUCT_CULVERT_BLOCK();
// Every structure record and the discharge files' work record back to their defaults.
void STRUCT_RESET();

// Cell IDs to active indexes (tide gates, weirs, culvert ends 1 then 2, mounds), then the bed
// raised to gate bottoms and weir crests and lowered to culvert inverts, in that order. Every
// check (IDs, a schedule for the gates, a back and a front face for every gate and weir cell)
// comes before the first bed change, as does the refusal of a cell given to two structures (two
// of the gates, weirs and mounds, or a culvert end in a gate or weir cell) and of a method-1 gate
// or weir cell whose back or front faces do not all lead to active cells. A circular culvert
// whose height is not its diameter gets a warning (its part-full depth is limited to the
// diameter).
void STRUCT_INIT();
// "  Structures                    ON" and the counts, or OFF (rubble mounds alone count as OFF),
// on the console and then in the log.
void STRUCT_PRINT();

// Hooks of the flow step. All run serially, in list order, and do nothing without structures.
// The open flags of the tide gates by their schedules at the current model time, then the wet
// flags of gate and weir cells: method-1 cells are always dry; a method-2 cell (of an open gate)
// is wet when a wet neighbour's level lies above its bed plus the drying depth, neighbours
// counting with the flags they have at that moment (gates before weirs).
void STRUCT_WETDRY();
// The seeds of pond removal: gate and weir cells and their wet neighbours, and culvert ends, take
// their flags from src into dst, so water joined to an open boundary only through a structure
// stays wet.
void STRUCT_WETDRY_KEEP(const Array1<int>& src, Array1<int>& dst);
// No eddy viscosity on any face of a rubble-mound cell, in both of the face's entries.
void STRUCT_EDDYVIS();

// The discharges of open method-1 gate cells, method-1 weir cells (per unit face length) and
// culverts (m^3/s), with their derivatives by the downstream (dq1) and upstream (dq2) levels for
// this evaluation's flow direction; positive from back to front, culverts from end 1 to end 2.
// Called at the end of every boundary face-flux update. Method-2 values are left alone.
void STRUCT_FLUX();
// The structure terms of the u and v systems, after their boundary terms, with the discharges
// of the previous outer iteration: method-1 cells decoupled from their neighbours, the receiving
// one taking the jet of their discharge, Manning resistance at method-2 cells, culvert outflow
// jets, the time term, level gradient and Forchheimer drag of rubble-mound cells (their other
// sources dropped).
void STRUCT_COEF_UV();
// The structure terms of the pressure-correction system, after its boundary terms, with this
// iteration's discharges: water moved between the sides of method-1 gates and weirs, linearised
// by both sides' levels through the structure cell's row (so that the same water leaves one side
// and enters the other), and between culvert ends, each end's sink taking its own slope; mound
// storage reduced to the pores, from the water each cell had at the levels before.
void STRUCT_COEF_PP();
// The step's discharge series: one line (hours, total) per gate or weir to "fort.107" (method-1
// gates), "fort.207" (method-2 gates), "fort.108" and "fort.208" (weirs), flushed each step;
// a culvert line per culvert on the console and in the log.
void STRUCT_WRITE();

}  // namespace tav
