// The column step of the wave march: the directional spectrum of every row of column i from the
// one of the previous computed column, by a steady wave-action balance over (row, direction bin)
// for each frequency bin,
//
//   d(cgx N)/dx + d(cgy N)/dy + d(ctheta N)/dtheta = S/sigma,   N = E / sigma,
//
// marched across x: the inflow through the upstream face is explicit, everything else implicit
// with first-order upwinding, plus a small diffraction (a lateral and a directional second
// difference and a relaxation towards the inflow, factor 1e-4 akap), and the sources and sinks
// linearised on the diagonal (wind input, whitecapping, bottom friction, mud, depth-induced
// breaking, optionally two nonlinear transfers). The rows of a column are cut into segments
// bounded by land or the grid edge; each segment and frequency bin is one five-point system
// (ColumnWork, solved by GSR, ADI or GSM).
#pragma once

#include <vector>

#include "wave/wave.h"

namespace tav {

// A segment of rows j1..j2 of a column (at least two rows), with what its first and last rows
// take from the forward-reflection list (coefficient and wall angle in degrees; 0 for a cell
// not in it) and the count of its rows of type 4 or 5.
struct ColumnSegment {
  int j1 = 0, j2 = 0;
  float rho1 = 0.0f, ang1 = 0.0f;
  float rho2 = 0.0f, ang2 = 0.0f;
  int c45 = 0;
};
ColumnSegment column_segment(int i, int j1, int j2);
// The segments of column i by its cell types: from a row of type above 0 to the next row of type
// above 0 other than 1 and 8 (the rows between of type 0 or below belong to it). A segment still
// open at row NJ is not solved.
std::vector<ColumnSegment> column_segments(int i);

// The wind that a call of the coefficient builder starts from and leaves: with a wind field every
// row sets it to the wind of its cell, so a call leaves its last row's.
struct ColumnWind {
  float speed = 0.0f;  // m/s
  float dir = 0.0f;    // radians, towards
};

// Advances column i (1..NI): colspec(1..NJ, k, jd1..jd2) from the previous computed column's
// spectrum to column i's, for every frequency bin; colenergy, colwk, and the breaking planes of
// the rows of its segments; the cell-type fix-ups of column i stay. lead is the last leading
// column of the march (columns up to it take akap at most 1). Needs wave_column_alloc and
// stepdist. Frequency bins run side by side on the threads unless nonln is 1 (whose frequency
// transfer reads the bin below as this step left it); the result is the same for any thread count.
void COLUMN_STEP(int i, int lead);

// The step's structure-side spreading of segment rows j1..j2 (COLUMN_STEP runs it outside the
// backward pass, with diffraction, from column 2 on): in the lee of land below or above a wet
// row of column i (not the grid's first or last row) the row's directional peak in c.wac is
// spread towards that side, every bin between the peak and the end of the bins facing the land
// raised to a share of the peak that falls off away from it.
void column_structure_spreading(ColumnWork& c, int i, int j1, int j2);
// Relative angular frequency sigc of rows j1..j2 and bins jd1..jd2 on column i, the wave numbers
// colwk(j, k, m), and sigp on the previous computed column i - nstep (sigc again on column 1), at
// frequency freq(k).
void COLUMN_SIGMA_TABLES(ColumnWork& c, int i, int j1, int j2, int k);
// Phase speed ccorn and group velocity cgcorn at the corner rows j1..j2 + 1 of the corner columns
// i - nstep + 1 (the west face of the step's first column) and i + 1, every bin, at frequency f
// (Hz).
void COLUMN_CORNER_TABLES(ColumnWork& c, int i, int j1, int j2, float f);
// The peak component of every row of the segment (they do not depend on the frequency bin):
// hpk, sigpk, cpk, lpk, slopepk of segment rows q = 1..j2 - j1 + 1.
void COLUMN_PEAK_TABLES(int i, int j1, int j2);
// The breaking formula of option iwvbk for every row of the segment, from its peak tables: the
// sink rate dbr(j) and the breaking planes of column i.
void column_breaking(int i, const ColumnSegment& s);
// The five-point system of segment s of column i at frequency f (Hz, bin width df, bin k) into
// c.amat, c.imat, c.bvec, raising c.wac to the wind-sea floor where the wind asks for it; the
// number of unknowns. Reads dbr of the segment's rows, the tables of the three routines above
// and stepdist; `wind` holds the wind at the call's start and is left as the call leaves it.
int COLUMN_COEFFICIENTS(ColumnWork& c, const ColumnSegment& s, int i, float f, float df, int k, int lead,
                        ColumnWind& wind);

}  // namespace tav
