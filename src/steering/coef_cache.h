// The two coefficient cache files, apart from the routines that decide when to use them
// (INTPCOEF_FLWAV_CACHE, INTPCOEF_WAVFL_CACHE in steering.h), so that their layout can be
// written and read on its own.
//
// "Intpcoef_flwav.bin": 6; the grid modification number; ncells, ncellsD, niw, njw; the flow
// extrapolation distance; nmaxcellnode; the placement; then per wave point, i outer and j inner
// (not storage order), n, the n cells and the n weights. "Intpcoef_wavfl.bin": 4; the grid
// modification number; the four counts; the wave extrapolation distance; the placement; then per
// flow cell 1..ncellsD its stencil corner (I, J) and its four weights. The placement is six
// reals: the flow grid's origin x, y and angle, the wave grid's origin x, y and angle. Files
// without it (an older layout) fail at that record and are rebuilt.
#pragma once

#include <string>

namespace tav {

// Write the coefficients of `coupling` with the header of the grids as they stand and the
// distance given; false when the file could not be written (nothing of it is left then).
bool save_flwav_cache(const std::string& path, float dist);
bool save_wavfl_cache(const std::string& path, float dist);

// Read the coefficients into `coupling` when the file's header matches the grids, the distance
// (within 0.001 m for flow-to-wave, 0.0001 m for wave-to-flow) and the placement. After a
// matching header the "Reading ..." block is written. Any failed check, unreadable record, count
// above nmaxcellnode or index outside the grids gives false; the file is left for the caller.
bool load_flwav_cache(const std::string& path, float dist);
bool load_wavfl_cache(const std::string& path, float dist);

}  // namespace tav
