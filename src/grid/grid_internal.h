// Helpers shared by the grid module's sources (not part of its interface).
#pragma once

#include <string>
#include <vector>

#include "core/array.h"

namespace tav {

// The summary's lines, as GRID_SUMMARY writes them to each channel.
std::vector<std::string> grid_summary_lines();

// Sizes the per-cell arrays the Cartesian and telescoping readers fill (x, y, dx, dy, zb, ncface)
// to ncellsD and the per-face ones (cell2cell, idirface, zbk) to ncellsD x nmaxfaces, all zero.
void allocate_cell_arrays();

// Stops when the reader left no active cell: nothing can be computed on such a grid.
void check_active_cells(const std::string& file);

// The last face slot of cell c whose neighbour is j (0 when none points back).
int twin_slot(int c, int j);

// The geometry dump's text (centroid, area and per-face geometry of every cell).
std::string geometry_dump_text();

}  // namespace tav
