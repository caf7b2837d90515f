#include "tide/tdb_leprovost.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"

namespace tav {

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.2957763671875f;
constexpr int kGroup = 30;  // columns per group of a row

enum class Family { LeProvost, Fes95, Fes2004 };

Family family_of(const std::string& dbname) {
  if (same_prefix(dbname, "FES95", 5)) return Family::Fes95;
  if (same_prefix(dbname, "FES2004", 7)) return Family::Fes2004;
  return Family::LeProvost;
}

const char* suffix_of(Family f) {
  switch (f) {
    case Family::Fes95:
      return ".fes95.2";
    case Family::Fes2004:
      return "_fes2004.asc";
    default:
      return ".legi";
  }
}

// The file stem of a constituent: "M2", "NU2", "2N2"; "LDA2" gives "LDA".
std::string stem_of(const std::string& name) { return rtrim(name.substr(0, std::min<size_t>(name.size(), 3))); }

// A grid file in memory: its header and the two value planes, (column, row).
struct ConstituentGrid {
  float x0 = 0, xlast = 0, y0 = 0, ylast = 0, dx = 0, dy = 0;
  int ncol = 0, nrow = 0;
  float undefa = 0, undefp = 0;
  Array2<float> amp, pha;
};

[[noreturn]] void read_fail(const std::string& file, const std::string& what) {
  fatal_stop(Channel::Both, {"ERROR: Could not read tidal database file: " + file, " " + what}, kPressAnyKeyAtMargin);
}

// One list-directed read statement from the unit's next line; a failure names the item.
template <typename Fields>
void read_statement(TextUnit& u, const std::string& file, const std::string& item, Fields fields) {
  const int line = u.position() + 1;
  ListReader r(u);
  fields(r);
  if (!r.ok())
    read_fail(file, "Line " + std::to_string(line) + ": " + item +
                        (r.status() == kReadEnd ? " is cut short" : " cannot be read"));
}

void read_header(TextUnit& u, const std::string& file, Family fam, ConstituentGrid& g) {
  read_statement(u, file, "the longitudes", [&](ListReader& r) { r.finite_only().read(g.x0).read(g.xlast); });
  read_statement(u, file, "the latitudes", [&](ListReader& r) { r.finite_only().read(g.y0).read(g.ylast); });
  read_statement(u, file, "the steps", [&](ListReader& r) { r.finite_only().read(g.dx).read(g.dy); });
  read_statement(u, file, "the grid size", [&](ListReader& r) { r.read(g.ncol).read(g.nrow); });
  read_statement(u, file, "the missing-value markers",
                 [&](ListReader& r) { r.finite_only().read(g.undefa).read(g.undefp); });
  if (std::fabs(g.undefa - g.undefp) > 1e-5f) fatal_stop(Channel::Both, {" FATAL ERROR: UNDEFa <> UNDEFp "}, "");
  if (fam == Family::Fes2004) {
    g.x0 -= 360.0f;
    g.xlast -= 360.0f;
  }
  // Every row is read in whole groups of 30 columns and a point needs a row north of its own;
  // the steps divide.
  if (g.ncol < kGroup || g.ncol % kGroup != 0 || g.nrow < 2 || !(g.dx > 0.0f) || !(g.dy > 0.0f))
    read_fail(file, "Grid of " + std::to_string(g.ncol) + " columns and " + std::to_string(g.nrow) +
                        " rows, steps" + list_item(g.dx) + list_item(g.dy) +
                        ": a positive multiple of 30 columns, at least 2 rows and positive steps are expected");
}

void read_rows(TextUnit& u, const std::string& file, Family fam, ConstituentGrid& g) {
  // A declared size the file cannot hold is refused before anything is sized by it.
  if (static_cast<long long>(g.ncol) * g.nrow * 2 > u.values_left())
    read_fail(file, "The file holds fewer values than its " + std::to_string(g.ncol) + " columns and " +
                        std::to_string(g.nrow) + " rows");
  g.amp.resize(g.ncol, g.nrow);
  g.pha.resize(g.ncol, g.nrow);
  const int ngroups = (g.ncol + 28) / kGroup;
  for (int j = 1; j <= g.nrow; ++j) {
    for (int grp = 0; grp < ngroups; ++grp) {
      const int i1 = grp * kGroup + 1;
      const std::string where = " of row " + std::to_string(j) + ", columns " + std::to_string(i1) + " to " +
                                std::to_string(i1 + kGroup - 1);
      read_statement(u, file, "the amplitudes" + where, [&](ListReader& r) {
        for (int i = i1; i < i1 + kGroup; ++i) r.read(g.amp(i, j));
      });
      read_statement(u, file, "the phases" + where, [&](ListReader& r) {
        for (int i = i1; i < i1 + kGroup; ++i) r.read(g.pha(i, j));
      });
    }
    if (fam == Family::Fes2004) {
      std::string skip;
      u.read_record(skip);
      u.read_record(skip);
    }
  }
}

// The cell of a point: lower-left column and row, and the fractions towards the next ones.
struct PointCell {
  int i0 = 0, j0 = 0;
  float q = 0, r = 0;
};

// A global grid (its columns span 360 degrees) takes any longitude, moved by whole turns into
// [x0, x0 + 360); any other grid, and the rows of every grid, must hold the point's cell.
std::vector<PointCell> point_cells(const ConstituentGrid& g, const std::string& file, int npts,
                                   const Array1<float>& xp, const Array1<float>& yp) {
  const bool global = std::fabs(static_cast<float>(g.ncol) * g.dx - 360.0f) <= 1e-3f;
  std::vector<PointCell> cells(static_cast<size_t>(npts));
  for (int p = 1; p <= npts; ++p) {
    float x = xp(p);
    const float y = yp(p);
    if (global && std::isfinite(x)) {
      x = x - 360.0f * std::floor((x - g.x0) / 360.0f);
      if (x < g.x0) x += 360.0f;
      if (x >= g.x0 + 360.0f) x -= 360.0f;
    }
    const float fx = (x - g.x0) / g.dx, fy = (y - g.y0) / g.dy;
    // The last column's eastern corners are column 1 on a global grid only.
    const int lastcol = global ? g.ncol : g.ncol - 1;
    const bool inside = fx >= 0.0f && fy >= 0.0f && fx < static_cast<float>(global ? g.ncol + 1 : lastcol) &&
                        fy < static_cast<float>(g.nrow - 1);
    if (!inside)
      fatal_stop(Channel::Both,
                 {"ERROR: Boundary point outside tidal database grid", " Point " + std::to_string(p) + ":" +
                                                                         list_item(xp(p)) + list_item(y),
                  " File: " + file},
                 kPressAnyKeyAtMargin);
    PointCell& c = cells[static_cast<size_t>(p - 1)];
    // A longitude rounded up to x0 + 360 by the wrap lies on column 1 again: the last column's
    // east corners at fraction 1.
    c.i0 = std::min(static_cast<int>(fx) + 1, lastcol);
    c.j0 = static_cast<int>(fy) + 1;
    c.q = (x - (g.x0 + static_cast<float>(c.i0 - 1) * g.dx)) / g.dx;
    c.r = (y - (g.y0 + static_cast<float>(c.j0 - 1) * g.dy)) / g.dy;
  }
  return cells;
}

// The valid nodes of the window around the points, one "3F9.3" line each, in one go.
void write_check_file(const std::string& name, const ConstituentGrid& g, const Array2<float>& v, float marker,
                      int i1, int i2, int j1, int j2) {
  std::string text;
  for (int j = j1; j <= j2; ++j)
    for (int i = i1; i <= i2; ++i)
      if (std::fabs(v(i, j) - marker) > 1e-4f)
        text += fmt_F(g.x0 + static_cast<float>(i - 1) * g.dx, 9, 3) + fmt_F(g.y0 + static_cast<float>(j - 1) * g.dy, 9, 3) +
                fmt_F(v(i, j), 9, 3) + "\n";
  if (!write_file_atomically(name, text))
    fatal_stop(Channel::Both, {"ERROR: Could not write tidal database check file: " + name}, kPressAnyKeyAtMargin);
}

}  // namespace

std::string tdb_leprovost_file(const std::string& dbname, const std::string& dbpath, const std::string& name) {
  return rtrim(dbpath) + stem_of(name) + suffix_of(family_of(dbname));
}

void TDB_LEPROVOST(const std::string& dbname, const std::string& dbpath, int npts, const Array1<float>& xp,
                   const Array1<float>& yp, int nreq, const Array1<std::string>& reqnames, int& ncon,
                   Array1<std::string>& names, Array2<float>& amp, Array2<float>& pha) {
  static const std::vector<std::string> kFes95 = {"M2", "S2", "N2", "K1", "O1", "2N2", "Q1", "K2"};
  static const std::vector<std::string> kFes2004 = {"M2", "S2", "N2", "K1", "M4", "O1", "2N2",
                                                    "S1", "MM", "MF", "Q1", "P1", "K2"};
  static const std::vector<std::string> kLeProvost = {"M2", "S2",  "N2", "K1", "O1", "NU2", "MU2",
                                                      "2N2", "Q1", "T2", "P1", "L2", "K2"};
  if (nreq != 0) {
    ncon = nreq;
    names.resize(ncon);
    for (int k = 1; k <= ncon; ++k) names(k) = rtrim(reqnames(k));
  } else {
    const std::vector<std::string>* list = nullptr;
    if (same_prefix(dbname, "FES95", 5)) {
      list = &kFes95;
    } else if (same_prefix(dbname, "FES2004", 7)) {
      list = &kFes2004;
    } else if (same_prefix(dbname, "LEPROVOST", 9)) {
      list = &kLeProvost;
    } else {
      fatal_stop(Channel::Console, {"ERROR: Invalid Tidal Database Name "}, kPressAnyKeyAtMargin);
    }
    ncon = static_cast<int>(list->size());
    names.resize(ncon);
    for (int k = 1; k <= ncon; ++k) names(k) = (*list)[static_cast<size_t>(k - 1)];
  }
  amp.resize(npts, ncon);
  pha.resize(npts, ncon);
  TDB_READ_LEPROVOST(dbpath, dbname, npts, xp, yp, ncon, names, amp, pha);
}

void TDB_READ_LEPROVOST(const std::string& dbpath, const std::string& dbname, int npts, const Array1<float>& xp,
                        const Array1<float>& yp, int ncon, const Array1<std::string>& names, Array2<float>& amp,
                        Array2<float>& pha) {
  const Family fam = family_of(dbname);
  con("Reading in Tidal Database File(s): ");
  for (int k = 1; k <= ncon; ++k) {
    const std::string file = tdb_leprovost_file(dbname, dbpath, names(k));
    if (!file_exists(file))
      fatal_stop(Channel::Both, {"ERROR: Could not find tidal database file: " + file}, kPressAnyKey);
    con("  " + file);
    TextUnit u;
    if (!u.open(file)) read_fail(file, "The file cannot be read");
    ConstituentGrid g;
    read_header(u, file, fam, g);
    const std::vector<PointCell> cells = point_cells(g, file, npts, xp, yp);
    read_rows(u, file, fam, g);
    u.close();

    if (npts >= 1) {
      int imin = g.ncol, imax = 1, jmin = g.nrow, jmax = 1;
      for (const PointCell& c : cells) {
        imin = std::min(imin, c.i0);
        imax = std::max(imax, c.i0);
        jmin = std::min(jmin, c.j0);
        jmax = std::max(jmax, c.j0);
      }
      const int i1 = std::max(1, imin - 100), i2 = std::min(g.ncol, imax + 101);
      const int j1 = std::max(1, jmin - 100), j2 = std::min(g.nrow, jmax + 101);
      const std::string stem = rtrim(dbname) + "_" + stem_of(names(k));
      write_check_file(stem + "_Amp.xyz", g, g.amp, g.undefa, i1, i2, j1, j2);
      write_check_file(stem + "_Pha.xyz", g, g.pha, g.undefp, i1, i2, j1, j2);
    }

    for (int p = 1; p <= npts; ++p) {
      const PointCell& c = cells[static_cast<size_t>(p - 1)];
      const int ie = c.i0 == g.ncol ? 1 : c.i0 + 1;
      const int ci[4] = {c.i0, ie, ie, c.i0};
      const int cj[4] = {c.j0, c.j0, c.j0 + 1, c.j0 + 1};
      float w[4] = {(1.0f - c.r) * (1.0f - c.q), (1.0f - c.r) * c.q, c.r * c.q, c.r * (1.0f - c.q)};
      float wsum = 0.0f;
      for (int n = 0; n < 4; ++n) {
        // Land: either value at its marker.
        if (g.amp(ci[n], cj[n]) == g.undefa || g.pha(ci[n], cj[n]) == g.undefp) w[n] = 0.0f;
        wsum += w[n];
      }
      const float div = wsum < 1e-10f ? 1e-10f : wsum;
      float re = 0.0f, im = 0.0f;
      for (int n = 0; n < 4; ++n) {
        if (w[n] == 0.0f) continue;
        const float wn = w[n] / div;
        const float a = g.amp(ci[n], cj[n]), ph = g.pha(ci[n], cj[n]) * kDegToRad;
        re += wn * a * std::cos(ph);
        im += wn * a * std::sin(ph);
      }
      const float a = std::sqrt(re * re + im * im);
      float ph = 0.0f;
      if (a > 1e-6f) {
        ph = std::acos(std::clamp(re / a, -1.0f, 1.0f)) * kRadToDeg;
        if (im < 0.0f) ph = 360.0f - ph;
      }
      amp(p, k) = a / 100.0f;
      pha(p, k) = ph;
    }
  }
}

}  // namespace tav
