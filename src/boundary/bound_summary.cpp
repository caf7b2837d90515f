// The boundary section of the run summary: the velocity damping and one paragraph per record,
// kinds in code order and records in list order. Angles are held in radians (directions of flux
// boundaries in degrees) and in grid axes; the summary shows them in degrees and, where the cards
// gave them in the card file's frame, turned back into it.
#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "boundary/boundary.h"
#include "cards/code_table.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/text.h"
#include "grid/grid.h"
#include "services/calendar.h"

namespace tav {

namespace {

// Used for angles held in radians and for speeds held in radians per hour. The inflow direction of
// a flux boundary is already in degrees and must not pass through it.
constexpr float kRadToDeg = 57.29578f;
// The one the gradient cards are turned into grid axes with, so the turn back leaves no residue.
constexpr float kDegToRad = 0.017453292f;

using Lines = std::vector<std::string>;

std::string on_off(bool on) { return on ? "ON" : "OFF"; }

// A stored name in a fixed width: left-aligned, cut or filled with blanks.
std::string padded(const std::string& s, size_t w) {
  // substr copes with a name shorter than w, even an empty one, and resize then fills it up: with
  // w = 6, "M2" gets four blanks, so the numbers after it start in the same column on each row.
  std::string r = s.substr(0, w);
  r.resize(w, ' ');
  return r;
}

// A direction in grid terms (degrees) as the card file gives it, wrapped once into 0..360.
float card_frame_direction(float grid_degrees) {
  // The same formula as card_direction_to_grid, which is its own inverse. With a grid angle of 30,
  // a card direction of 100 becomes 90 - 30 - 100 = -40, held as 320; here 90 - 30 - 320 = -260
  // gives 100 again. Changing one of the two without the other breaks the round trip.
  float d = 90.0f - grid.gridangle - grid_degrees;
  // A single turn reaches 0..360 only while the raw value lies between -360 and 720. A value of
  // exactly 360 stays 360 and is not folded to 0.
  if (d < 0.0f) {
    d += 360.0f;
  } else if (d > 360.0f) {
    d -= 360.0f;
  }
  return d;
}

void common_lines(Lines& l, const BoundaryHead& b, bool tidal_label) {
  l.push_back("      Cellstring File:          " + b.idfile);
  l.push_back("      Cellstring Path:          " + b.idpath);
  // The two labels differ only in their trailing blanks, so the count stands two columns further
  // left under a tidal or harmonic heading.
  l.push_back(std::string(tidal_label ? "      Boundary Cells:         " : "      Boundary Cells:           ") +
              fmt_I(b.nbcells, 6));
}

void flux_paragraph(Lines& l, const FLUX_BC& b, int i) {
  l.push_back("    Flux Boundary:              " + fmt_I(i, 2));
  common_lines(l, b, false);
  // A series is shown by its source and number of points only; its values have been smoothed and
  // scaled by now. The constant is shown as the card gave it.
  if (b.qsource == 2) {
    l.push_back("      Flux Data File:           " + b.datafile);
    l.push_back("      Flux Data Path:           " + b.datapath);
    l.push_back("      Flux Data Points:         " + fmt_I(b.nser, 6));
  } else {
    // Undoes the scaling of flux_bc_setup, so the factors must match the ones there, and set-up
    // must have run first. Given 5 m^3/s/cell on 20 cells, qconst holds 100 and 100 / 20 shows 5
    // again; for unit code 1 the factor stays 1 and the held value is the given one.
    float factor = 1.0f;
    if (b.qunits == 0) factor = static_cast<float>(b.nbcells);
    if (b.qunits == 2) factor = 0.028316848f;
    // Without cells the per-cell constant was scaled to nothing; show what is held, not 0/0.
    const float value = factor != 0.0f ? b.qconst / factor : b.qconst;
    l.push_back("      Flux Value:               " + fmt_E(value, 10, 3));
  }
  if (b.qunits == 0) l.push_back("      Flux Input Units:          m^3/s/cell");
  if (b.qunits == 1) l.push_back("      Flux Input Units:          m^3/s/boundary");
  if (b.qunits == 2) l.push_back("      Flux Input Units:          ft^3/s/boundary");
  // A direction held as 0, along the grid's x axis, shows as 90 on a grid that is not rotated.
  l.push_back("      Inflow Direction:         " + fmt_F(card_frame_direction(b.inflowdir), 8, 3) + " deg");
  l.push_back("      Conveyance Coefficient:   " + fmt_F(b.conveyance, 8, 3));
}

// One record type serves both kinds: b.tidal picks the heading here and the form of the
// constituent table below.
void tidal_paragraph(Lines& l, const TIDAL_BC& b, int i) {
  l.push_back(std::string(b.tidal ? "    Tidal Boundary:            " : "    Harmonic Boundary:         ") +
              fmt_I(i, 2));
  common_lines(l, b, true);
  l.push_back("      Water Level Offset:     " + fmt_F(b.wseoffset, 7, 3) + " m");
  if (std::fabs(b.wsegradx) > 1e-9f || std::fabs(b.wsegrady) > 1e-9f) {
    l.push_back("      Water Level Gradients:  " + (" " + fmt_E(b.wsegradx, 9, 2)) + " " + fmt_E(b.wsegrady, 9, 2));
  }
  // Values of -900 and below mean that no incident angle was given, the same test tidal_bc_setup
  // uses before it computes lags. The angle is held in radians, so it is converted before the turn
  // into the card frame.
  if (b.incangle > -900.0f) {
    l.push_back("      Incident Direction:       " + fmt_F(card_frame_direction(b.incangle * kRadToDeg), 7, 3) +
                " deg");
  }
  if (b.tidal) {
    l.push_back("      Number of Constituents:   " + fmt_I(b.ncon, 6));
    l.push_back("      ID  Name   Speed     Amplitude  Phase   Nodal Factor  Eq. Arg.");
    l.push_back("                [deg/hr]      [m]     [deg]       [-]        [deg]");
    // tidal_bc_setup multiplies the speed by a lag in hours to get a phase in radians, so the
    // speed is in radians per hour: 0.505868 shows as about 28.984 deg/hr.
    for (int k = 1; k <= b.ncon; ++k) {
      l.push_back("      " + fmt_I(k, 2) + "  " + padded(b.tname(k), 6) + fmt_F(b.tspeed(k) * kRadToDeg, 9, 5) + "  " +
                  fmt_F(b.tamp(k), 7, 3) + "  " + fmt_F(b.tphase(k) * kRadToDeg, 8, 2) + "   " +
                  fmt_F(b.tnodal(k), 7, 3) + "    " + fmt_F(b.teqarg(k) * kRadToDeg, 8, 2));
    }
  } else {
    l.push_back("      Number of Harmonics:   " + fmt_I(b.ncon, 6));
    l.push_back("      ID    Speed     Amplitude  Phase");
    l.push_back("           [deg/hr]      [m]     [deg]");
    // Harmonics have no names, and their nodal factor and argument are the neutral 1 and 0 set by
    // BOUND_HARMONIC_BLOCK, so those columns are left out.
    for (int k = 1; k <= b.ncon; ++k) {
      l.push_back("      " + fmt_I(k, 2) + "  " + fmt_F(b.tspeed(k) * kRadToDeg, 9, 5) + "  " + fmt_F(b.tamp(k), 7, 3) +
                  "  " + fmt_F(b.tphase(k) * kRadToDeg, 8, 2));
    }
  }
}

// A gradient component written back in the card frame: rounding residue of the turn is zero.
std::string gradient_item(float g) { return " " + fmt_E(std::fabs(g) < 1e-10f ? 0.0f : g, 9, 2); }

void wse_paragraph(Lines& l, const WSE_BC& b, int i) {
  l.push_back("    Single Water Level Boundary: " + fmt_I(i, 2));
  common_lines(l, b, false);
  // The same test decides in wse_bc_setup whether a series is read, so a blank name means that
  // wseconst is the forcing.
  if (is_blank(b.datafile)) {
    l.push_back("      Water Level Value:      " + fmt_F(b.wseconst, 7, 3) + " m");
  } else {
    l.push_back("      Water Level Data File:    " + b.datafile);
    if (!is_blank(b.datapath)) l.push_back("      Water Level Data Path:    " + b.datapath);
    l.push_back("      Water Level Data Points: " + fmt_I(b.nser, 6));
    l.push_back("      Temporal Interp Order:" + fmt_I(b.tintorder, 6));
  }
  l.push_back("      Water Level Offset:     " + fmt_F(b.wseoffset, 7, 3) + " m");
  // Smaller gradients are left out as zero: 1e-9 changes the level by only 0.0001 over a distance
  // of 100000.
  if (std::fabs(b.wsegradx) > 1e-9f || std::fabs(b.wsegrady) > 1e-9f) {
    const float theta = grid.gridangle * kDegToRad;
    const float c = std::cos(theta), s = std::sin(theta);
    // The inverse of the rotation in BOUND_WSE_BLOCK. With a grid angle of 90 degrees, a card
    // gradient of (1e-5, 0) is held as (0, -1e-5); here gx = 0 + 1e-5 and gy = 0, and
    // gradient_item clears what rounding leaves.
    const float gx = b.wsegradx * c - b.wsegrady * s;
    const float gy = b.wsegrady * c + b.wsegradx * s;
    l.push_back("      Water Level Gradients:   " + gradient_item(gx) + gradient_item(gy));
  }
  // Can read OFF although the card asked for ON: wse_bc_setup drops the correction on strings of
  // fewer than 3 cells.
  l.push_back("      WSE Wind/Wave Correction: " + on_off(b.windwave));
}

void multi_wse_paragraph(Lines& l, const MULTI_WSE_BC& b, int i) {
  l.push_back("    Multiple Water Level Boundary: " + fmt_I(i, 2));
  common_lines(l, b, false);
  // When the input named no file of its own, set-up has put the string's file and path here, so
  // these lines may repeat the cell string lines above.
  l.push_back("      Water Level Data File:    " + b.datafile);
  if (!is_blank(b.datapath)) l.push_back("      Water Level Data Path:    " + b.datapath);
  l.push_back("      Water Level Data Points: " + fmt_I(b.nser, 6));
}

void multi_wsevel_paragraph(Lines& l, const MULTI_WSEVEL_BC& b, int i) {
  l.push_back("    Multiple Water Level and Velocity Boundary: " + fmt_I(i, 2));
  common_lines(l, b, false);
  l.push_back("      WSE Data File:            " + b.wsefile);
  if (!is_blank(b.wsepath)) l.push_back("      WSE Data Path:            " + b.wsepath);
  l.push_back("      Velocity Data File:       " + b.velfile);
  if (!is_blank(b.velpath)) l.push_back("      Velocity Data Path:       " + b.velpath);
  // One count covers both sources, since the level and the two velocity tables share a single time
  // axis.
  l.push_back("      WSE and Vel Data Points: " + fmt_I(b.nser, 6));
}

// The string is all there is to show: cross_shore_bc_setup reads no forcing, it only orders the
// pairs and zeroes the run-time arrays.
void cross_shore_paragraph(Lines& l, const CROSS_SHORE_BC& b, int i) {
  l.push_back("    Cross-shore Boundary:       " + fmt_I(i, 2));
  common_lines(l, b, false);
}

// A projection block: system; datum and a zone that is not 0 unless the system is local; units.
// `label` holds the four labels (system, datum, zone, units).
void projection_lines(Lines& l, const PROJECTION_REC& p, const char* const (&label)[4]) {
  // The label parameter is a reference to an array of exactly four, so a list of another length
  // does not compile; the order of its entries still has to be kept by hand.
  l.push_back(label[0] + table_word(grid.HSYSTEM_TABLE, p.hsystem));
  if (p.hsystem != 22) {
    l.push_back(label[1] + table_word(grid.HDATUM_TABLE, p.hdatum));
    if (p.hzone != 0) l.push_back(label[2] + fmt_I(p.hzone, 4));
  }
  l.push_back(label[3] + table_word(grid.HUNITS_TABLE, p.hunits));
}

// Serves both nested kinds. `vel` is fixed at compile time, and `if constexpr` keeps b.velout from
// being instantiated for the record without velocity, which a plain `if` would not.
template <class Rec>
void nest_paragraph(Lines& l, const Rec& b, int i) {
  constexpr bool vel = std::is_same_v<Rec, NEST_WSEVEL_BC>;
  l.push_back(std::string(vel ? "    Nested Water Level and Velocity Boundary: " : "    Nested Water Level Boundary: ") +
              fmt_I(i, 2));
  common_lines(l, b, false);
  l.push_back("      Parent Simulation:       " + fmt_I(b.parent, 2));
  // A boundary whose parent was never settled has no record to show.
  if (b.parent < 1 || b.parent > bnd.nparent) return;
  // Parent numbers count from 1 to bnd.nparent; the return above keeps any other number from being
  // used as an index.
  const PARENT_REC& p = bnd.parentrec(b.parent);
  l.push_back("        Control File:           " + p.ctl_file);
  l.push_back("        Grid File:              " + p.grid_file);
  l.push_back(std::string(vel ? "        WSE Iput File:          " : "        WSE Input File:         ") + p.wse_file);
  if (!is_blank(p.wse_path)) l.push_back("        WSE Input Path:         " + p.wse_path);
  if constexpr (vel) {
    l.push_back("        Vel Input File:         " + p.vel_file);
    if (!is_blank(p.vel_path)) l.push_back("        Vel Input Path:         " + p.vel_path);
  }
  l.push_back("        WSE Output:               " + on_off(b.wseout));
  if constexpr (vel) l.push_back("        Velocity Output:          " + on_off(b.velout));
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The parent's start is held as a day number, which this call splits into the calendar fields
  // printed below.
  JDAY2DATETIME(p.start_jday, year, month, day, hour, minute, second);
  l.push_back("        Start Date and Time:    " + fmt_I(year, 4) + "-" + fmt_I(month, 2, 2) + "-" + fmt_I(day, 2, 2) +
              " " + fmt_I(hour, 2, 2) + ":" + fmt_I(minute, 2, 2) + ":" + fmt_I(second, 2, 2) + " UTC");
  l.push_back("        Horizontal Projection");
  static const char* const kLabels[4] = {"          Coordinate System:    ", "          Datum:                ",
                                         "          Zone:                 ", "          Units:                "};
  projection_lines(l, p.proj, kLabels);
}

// Minimum, maximum and mean-phasor average of amplitude and phase (degrees) of constituent k over
// the boundary cells; all zero without cells.
struct ConstituentSpread {
  // These zeros are also the result for a string without cells. The minimum and maximum phase are
  // taken as held, while the average is brought into 0..360.
  float amin = 0.0f, amax = 0.0f, aavg = 0.0f;
  float pmin = 0.0f, pmax = 0.0f, pavg = 0.0f;
};

// Amplitude and phase are averaged together as vectors, since phases cannot be averaged as plain
// numbers: equal amplitudes at 350 and 10 degrees average to 0, not 180. The price is that
// differing phases shrink the average amplitude: 1 at 0 degrees and 1 at 90 degrees give x = y =
// 0.5, so 0.707 at 45 degrees. The arrays are indexed by cell first, constituent second.
ConstituentSpread spread(const Array2<float>& amp, const Array2<float>& phase, int n, int k) {
  ConstituentSpread s;
  if (n < 1) return s;
  double x = 0.0, y = 0.0;
  for (int j = 1; j <= n; ++j) {
    const float a = amp(j, k);
    const float pd = phase(j, k) * kRadToDeg;
    if (j == 1) {
      // The first cell seeds the extremes. Starting from the zero defaults would pin the minimum
      // amplitude at 0 and hide a range of phases that lies wholly on one side of 0.
      s.amin = s.amax = a;
      s.pmin = s.pmax = pd;
    } else {
      s.amin = std::min(s.amin, a);
      s.amax = std::max(s.amax, a);
      s.pmin = std::min(s.pmin, pd);
      s.pmax = std::max(s.pmax, pd);
    }
    x += a * std::cos(static_cast<double>(phase(j, k)));
    y += a * std::sin(static_cast<double>(phase(j, k)));
  }
  // n is at least 1 here, thanks to the early return.
  x /= n;
  y /= n;
  s.aavg = static_cast<float>(std::sqrt(x * x + y * y));
  // atan2 gives -pi..pi, so a negative angle gets one full turn: -10 degrees becomes 350. If the
  // vectors cancel exactly, atan2(0, 0) gives 0.
  double ang = std::atan2(y, x);
  if (ang < 0.0) ang += 6.283185307179586;
  // The table prints this with one decimal, so anything from 359.95 up would read 360.0; the limit
  // below has to follow if the number of decimals changes.
  float deg = static_cast<float>(ang) * kRadToDeg;
  // The column runs from 0 up to below 360: a direction just short of a full turn that rounds
  // to it there is the same as 0.
  if (deg >= 359.95f) deg = 0.0f;
  s.pavg = deg;
  return s;
}

// Shared by the level, U and V tables: name, speed, nodal factor and argument come from the
// record, and only the title, the unit heading and the two arrays passed in differ.
template <class Rec>
void constituent_table(Lines& l, const Rec& b, const char* title, bool velocity, const Array2<float>& amp,
                       const Array2<float>& phase) {
  l.push_back(title);
  l.push_back("                             Amplitude            Phase         Nodal     Eq.");
  l.push_back(velocity ? "                  Speed        [m/s]              [deg]         Factor   Arg."
                       : "                  Speed         [m]               [deg]         Factor   Arg.");
  l.push_back("      ID  Name   [deg/hr]  Min   Max   Avg    Min   Max   Avg    [-]    [deg]");
  for (int k = 1; k <= b.ntdbcon; ++k) {
    // Without cells this returns zeros, so each constituent still gets its row.
    const ConstituentSpread s = spread(amp, phase, b.nbcells, k);
    // Minimum, maximum and average stand side by side with no separator. In six columns with three
    // decimals, a value below 10 keeps a leading blank, while 10.000 touches its neighbour.
    l.push_back("      " + fmt_I(k, 2) + "  " + padded(b.tdbname(k), 6) + fmt_F(b.tdbspeed(k) * kRadToDeg, 9, 5) + " " +
                fmt_F(s.amin, 6, 3) + fmt_F(s.amax, 6, 3) + fmt_F(s.aavg, 6, 3) + " " + fmt_F(s.pmin, 6, 1) +
                fmt_F(s.pmax, 6, 1) + fmt_F(s.pavg, 6, 1) + " " + fmt_F(b.tdbnodal(k), 6, 3) + "  " +
                fmt_F(b.tdbeqarg(k) * kRadToDeg, 6, 2));
  }
}

// Both tidal database kinds share this paragraph; the U and V arrays and the velocity switch are
// touched only under `if constexpr`, for the record that carries velocities.
template <class Rec>
void tdb_paragraph(Lines& l, const Rec& b, int i) {
  constexpr bool vel = std::is_same_v<Rec, TIDAL_DB_WSEVEL_BC>;
  l.push_back(std::string(vel ? "    Tidal Database Water Level and Velocity Boundary: "
                              : "    Tidal Database Water Level Boundary: ") +
              fmt_I(i, 2));
  common_lines(l, b, false);
  l.push_back("      Number of Constituents:   " + fmt_I(b.ntdbcon, 2));
  constituent_table(l, b, "      Summary of Water Level Constitients:", false, b.tdbamp, b.tdbphase);
  if constexpr (vel) {
    constituent_table(l, b, "      Summary of U-Velocity Constitients:", true, b.tdbuamp, b.tdbuphase);
    constituent_table(l, b, "      Summary of V-Velocity Constitients:", true, b.tdbvamp, b.tdbvphase);
  }
  l.push_back("      WSE Wind/Wave Correction: " + on_off(b.windwave));
  if constexpr (vel) {
    l.push_back("        WSE Output:               " + on_off(b.wseout));
    l.push_back("        Velocity Output:          " + on_off(b.velout));
  } else {
    l.push_back("        WSE Output:             " + on_off(b.wseout));
  }
  l.push_back("      Tidal Database Horizontal Projection");
  static const char* const kLabels[4] = {"        Coordinate System:      ", "        Datum:                  ",
                                         "        Zone:                   ", "        Units:                  "};
  projection_lines(l, b.dbproj, kLabels);
}

// BcKindOf<Rec> gives pointers to the members of bnd that hold the list and the count of this
// kind. The loop runs to the count, not to the size of the list, and the 1-based index is also the
// number printed in the heading; a count of 0 adds nothing.
template <class Rec, class F>
void paragraphs(Lines& l, F&& paragraph) {
  const Array1<Rec>& list = bnd.*BcKindOf<Rec>::list;
  const int count = bnd.*BcKindOf<Rec>::count;
  for (int r = 1; r <= count; ++r) paragraph(l, list(r), r);
}

}  // namespace

// Builds the lines without printing them. It must run after the boundaries are set up, because the
// paragraphs undo or show what set-up left in the records. The calls below fix the printed order
// of the kinds, and each names its record type because it cannot be deduced from the paragraph
// function.
std::vector<std::string> bound_summary_lines() {
  Lines l;
  l.push_back("  Boundaries");
  if (bnd.veldamping > 1e-6f) l.push_back("    Open WSE Boundary Velocity Damping: " + fmt_E(bnd.veldamping, 10, 3));
  paragraphs<FLUX_BC>(l, flux_paragraph);
  paragraphs<TIDAL_BC>(l, tidal_paragraph);
  paragraphs<WSE_BC>(l, wse_paragraph);
  paragraphs<MULTI_WSE_BC>(l, multi_wse_paragraph);
  paragraphs<MULTI_WSEVEL_BC>(l, multi_wsevel_paragraph);
  paragraphs<CROSS_SHORE_BC>(l, cross_shore_paragraph);
  paragraphs<NEST_WSE_BC>(l, nest_paragraph<NEST_WSE_BC>);
  paragraphs<NEST_WSEVEL_BC>(l, nest_paragraph<NEST_WSEVEL_BC>);
  paragraphs<TIDAL_DB_WSE_BC>(l, tdb_paragraph<TIDAL_DB_WSE_BC>);
  paragraphs<TIDAL_DB_WSEVEL_BC>(l, tdb_paragraph<TIDAL_DB_WSEVEL_BC>);
  return l;
}

void BOUND_SUMMARY() { both_lines(bound_summary_lines()); }

}  // namespace tav
