// Met fields: wind and atmospheric pressure given as a sequence of records on a met grid of
// nrowwind x ncolwind points, turned into per-cell forcing at every flow step.
//
// The record readers read exactly one record each, return its time in hours from the start and a
// status (0 read; negative at the end of the file or, for the Oceanweather readers, an unreadable
// header; -2 an Oceanweather block short or unreadable; positive a malformed value). They write
// their own warnings and errors, close the file on any nonzero status and never stop the run:
// after a nonzero status the caller reads that file no more and holds the last complete record.
//
// Record times from calendar dates are ((hour + minute/60) - T0) + 24 D in double, D the day
// number of the date and T0 the start in hours since 1899-12-30, stored as float hours: in float
// a start in this century would carry several minutes of rounding.
//
// Blended sea winds come one file per day, sequential big-endian records, four pairs (00, 06, 12
// and 18 h) of 1440 x 719 reals each, longitude fastest: 719 latitudes from 89.75 down to -89.75
// (the met grid's rows) and 1440 longitudes from 0 to 359.75 (its columns), 0.25 degree apart.
// The day file's name is windfile with its first "YYYYMMDD" replaced by the date.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/array.h"
#include "core/text_input.h"

namespace tav {

struct MET_FIELD_DATA {
  // The field files, open for the whole run (main thread only); the blended day files are opened
  // by their reader. A false *_ok means the file gave a nonzero status: it is read no more.
  TextUnit windunit, presunit;
  bool wind_ok = true, pres_ok = true;
  bool started = false;  // the first record of the run has been asked for
  int records = 0;       // records read whole from the single or fleet file

  // Wind (or stress) and pressure (Pa) at the cells at the times of the two records held.
  Array1<float> uwind1, vwind1, uwind2, vwind2;
  Array1<float> patm1, patm2;

  // Each dummy cell beside the active cell whose pressure it takes before the gradient.
  std::vector<std::pair<int, int>> dummy_of;
};

extern MET_FIELD_DATA metfield;

// Blended sea-wind grid.
inline constexpr int kBlendedRows = 719;
inline constexpr int kBlendedCols = 1440;

// ---- Record readers -----------------------------------------------------------------------------

void READ_OWI_WIND(TextUnit& unit, int nrowwind, int ncolwind, float& time, Array2<float>& umet,
                   Array2<float>& vmet, int& status);
void READ_OWI_PRES(TextUnit& unit, int nrowwind, int ncolwind, float& time, Array2<float>& pmet, int& status);
// Advances time by dtwind before it reads, also when the read then fails.
void READ_MET_SINGLE(TextUnit& unit, int nrowwind, int ncolwind, float& time, Array2<float>& umet,
                     Array2<float>& vmet, Array2<float>& pmet, float dtwind, int& status);
// Speed and direction (from, degrees clockwise from north) become east and north components.
void READ_MET_FLEET(TextUnit& unit, int nrowwind, int ncolwind, float& time, Array2<float>& umet,
                    Array2<float>& vmet, int& status);
// The day file of time t (hours from the start): the first 6-hour slot at or after the hour of
// the day (18 h at most). Status is always 0; a missing or damaged day file stops the run.
void READ_BLENDED_SEAWINDS(const std::string& name_pattern, float t, Array2<float>& umet, Array2<float>& vmet,
                           int& status);
// The day file's name for a date: the first "YYYYMMDD" of the pattern replaced (the date put in
// front of the name when the pattern holds none).
std::string blended_day_file(const std::string& name_pattern, int year, int month, int day);

// Hours from the start of a calendar date and time (the arithmetic above).
float met_record_time(int year, int month, int day, int hour, int minute);

// ---- Met grid and wind-to-flow coefficients -----------------------------------------------------

// Size, origin and points of the met grid in the flow grid's projection; "wind_grid.xyz" in the
// working directory in debug mode.
void MET_GRID_INIT();
// Coefficients of every cell from the cache wndflcoeffile when it was written for these counts,
// else computed and saved (the cache replaced as a whole).
void WNDFL_INTPCOEF();

// ---- Evaluation -------------------------------------------------------------------------------

// out(i) = ramp ((1 - w) prev(i) + w next(i)), w = (t - t1)/(t2 - t1) clamped to [0, 1], for the
// active cells; t <= t1 gives prev and t > t2 next, so equal times divide by nothing.
void INTP_MET2HR(float t, float t1, float t2, float ramp, int ncellsD, int ncells, Array1<float>& out1,
                 const Array1<float>& prev1, const Array1<float>& next1);
void INTP_MET2HR(float t, float t1, float t2, float ramp, int ncellsD, int ncells, Array1<float>& out1,
                 const Array1<float>& prev1, const Array1<float>& next1, Array1<float>& out2,
                 const Array1<float>& prev2, const Array1<float>& next2);

// A record just read, to the cells: the later level becomes the earlier, the record (umet, vmet
// with the wind bounds; pmet with the pressure bounds, then in pascals) is interpolated into the
// later level, the wind turned into the grid's axes.
void met_wind_record_to_cells();
void met_pres_record_to_cells();

// The per-cell part of WINDPRESFIELD_EVAL, with no record to read: the time interpolation, the
// stress, the pressure and its gradient over the water density (the benchmarks time it alone).
void met_field_cells(float t, float ramp);

}  // namespace tav
