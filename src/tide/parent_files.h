// The files of a parent simulation of a nested run: the completion of its control and grid (or
// mesh) file names from each other, the reader of a parent flow run's control file, and the
// reader of its telescoping grid. Boundaries share a parent by its grid file, so a name left
// blank on a PARENT sub-block is completed from the other before parents are compared.
#pragma once

#include <string>

#include "core/array.h"
#include "projection/projection.h"

namespace tav {

// Completes whichever of the grid and control file names is blank from the other, by the
// other's extension: a ".15" or ".ctl" ADCIRC control file gives its ".14" mesh (".grd" when no
// ".14" exists), a ".tavcards" file its "_grid.h5"; a ".14" or ".grd" mesh gives its ".15"
// control file (".ctl" when no ".15" exists), an ".h5" grid its ".tavcards". Both names blank,
// an extension outside these, or a file (given or derived) that does not exist stops the run.
// No directory is added: a name without one is relative to the working directory.
void PARENT_FILE_NAMES(std::string& grid_file, std::string& ctl_file);

// Reads the cards of a parent flow run's control file (on unit 88, so the run's own control file
// keeps its place) that place its grid and name its output:
//   GRID_FILE, TELESCOPING(_FILE) (telescoping true): grid_file, a bare name taken in the control
//     file's directory; GRID_CELL_TYPES: celltypes_path; GRID_ANGLE (angle = 360 - value, 0
//     without the card), GRID_ORIGIN_X, GRID_ORIGIN_Y;
//   STARTING_DATE_TIME, or STARTING_JDATE (YYDDD: years 00-20 are 2000-2020, 21-99 1921-1999)
//     with STARTING_JDATE_HOUR: start_jday, left as it was without them;
//   the projection blocks into proj; SIMULATION_LABEL (default "Simulation");
//   GLOBAL_WATER_LEVEL_OUTPUT, WSE_OUT_FILE: wse_file; with vel_file given, GLOBAL_VELOCITY_OUTPUT,
//     VEL_OUT_FILE: vel_file (bare names in the control file's directory).
// Blank paths become label/Water_Elevation and label/Current_Velocity. A missing file, or a
// parent whose projection is local while the child grid's is not (or the reverse), stops the run.
void READ_PARENT_CONTROL(const std::string& ctl_file, double& start_jday, std::string& grid_file,
                         PROJECTION_REC& proj, std::string& celltypes_path, float& x_origin, float& y_origin,
                         float& angle, bool& telescoping, std::string& wse_file, std::string& wse_path,
                         std::string* vel_file = nullptr, std::string* vel_path = nullptr);

// Reads a parent telescoping grid: a title, a line whose fourth value is the cell count N, then
// N cells of 14 list-directed values (id, centre x, y, extents dx, dy, eight neighbour ids two per
// side N, N, E, E, S, S, W, W, depth). Cells are numbered by their order in the file; the
// non-zero neighbour ids are kept in column order with side codes 1 N, 2 E, 3 S, 4 W; a depth
// within 1e-4 of -999 makes the cell inactive. A missing file, a short or unreadable cell, more
// than six neighbours or a neighbour id outside 0..N stops the run.
void READ_PARENT_TELGRID(const std::string& file, int& nactive, int& npoints, Array1<float>& pt_x,
                         Array1<float>& pt_y, Array1<float>& cell_dx, Array1<float>& cell_dy,
                         Array2<int>& nbr_id, Array2<int>& nbr_side, Array1<int>& nbr_count,
                         Array1<int>& active);

}  // namespace tav
