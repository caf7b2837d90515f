// Sediment at the edges of the grid and at point sources.
//
// SED_BC_INIT builds the list of series records once: the groups named by the flux cell-string
// cards, then the cell-string groups of the flow boundaries of kinds 1-4 that carry a series
// beside their "Cells", then the groups of the source cards. SED_INFLOW_BC sets, every step, the
// capacity that inflowing water carries into the outside cells of every boundary string, and
// turns each boundary record's rate Q (kg/s) into the inflow concentration
//
//   Cin = Q / (W h uv),   W = sum of ds over the record's wet inflow faces,
//
// of the inside cell's depth and speed, so that sum h uv ds Cin over those faces gives Q back.
// BOUND_SED adds each source's rate to the equations of its wet cells; BOUND_BED keeps the bed
// level continuous across open boundaries.
#include <algorithm>
#include <string>

#include "boundary/bound_id_files.h"
#include "boundary/boundary_records.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "datafile/olva.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/linsys.h"
#include "sediment/sediment.h"
#include "services/paths.h"
#include "services/run_records.h"

namespace tav {

SED_BC_SETUP sed_bc_setup;
Array1<SED_BC> sedbc;

namespace {

constexpr const char* kBoundaryFormat = "ERROR: Invalid input format for sediment boundary condition";
constexpr const char* kSourceFormat = "ERROR: Invalid input format for sediment source";

// The file of the cell-string cards: the model-parameters file when the cards named none, in
// the flow directory when the name has no directory of its own. It must exist.
std::string card_file(const std::string& file) {
  const std::string name = path_in_flowdir(rtrim(file).empty() ? run_files.mpfile : file, run_files.flowdir);
  if (!file_exists(rtrim(name)))
    fatal_stop(Channel::Console, {"ERROR: " + rtrim(name) + " does not exist"}, kPressAnyKeyAtMargin);
  return rtrim(name);
}

// The series of an open group: false (no record) when it has no readable "Sed_Times". The rates
// are "Sediment" (one total, mode 1 or 3) or, without it, "Sediment_1" .. "Sediment_<nsed>"
// (mode 2 or 4), each as long as the times; times that do not increase stop the run like a
// class dataset that is missing, since the interpolation cannot use them.
bool read_series(hid_t g, bool source, SED_BC& r) {
  const int nsed = sedpar.nsed;
  int n = -1;
  if (ovGetPropertyCount(g, "Sed_Times", n) < 0 || n < 0) return false;
  const char* bad = source ? kSourceFormat : kBoundaryFormat;
  if (n < 1) fatal_stop(Channel::Console, {bad}, kPressAnyKeyAtMargin);
  Array1<float> times(n);
  if (ovReadFloatProperty(g, "Sed_Times", n, times.data()) < 0) return false;
  for (int j = 2; j <= n; ++j)
    if (!(times(j) > times(j - 1))) fatal_stop(Channel::Console, {bad}, kPressAnyKeyAtMargin);
  Array2<float> rates(n, std::max(nsed, 1));
  rates.fill(0.0f);
  int count = -1;
  Array1<float> col(n);
  if (ovGetPropertyCount(g, "Sediment", count) >= 0 && count == n &&
      ovReadFloatProperty(g, "Sediment", n, col.data()) >= 0) {
    r.modebc = source ? 3 : 1;
    for (int j = 1; j <= n; ++j) rates(j, 1) = col(j);
  } else {
    r.modebc = source ? 4 : 2;
    for (int k = 1; k <= nsed; ++k) {
      const std::string name = "Sediment_" + std::to_string(k);
      count = -1;
      if (ovGetPropertyCount(g, name, count) < 0 || count != n || ovReadFloatProperty(g, name, n, col.data()) < 0)
        fatal_stop(Channel::Console, {bad}, kPressAnyKeyAtMargin);
      for (int j = 1; j <= n; ++j) rates(j, k) = col(j);
    }
  }
  r.ntimebc = n;
  r.itimebc = 0;
  r.timebc = std::move(times);
  r.ratebc = std::move(rates);
  return true;
}

// The slot through which cell c opens to the outside on an open boundary (a corner cell also
// has a wall face, which takes no water in); 0 for a cell on no boundary string.
int open_face(int c) {
  for (int n = 1; n <= bnd.nbndstr; ++n) {
    const BND_STRING& str = bnd.bndstr(n);
    for (int j = 1; j <= str.nbcells; ++j)
      if (str.bcells(j) == c && grid.cell2cell(c, str.bfaces(j)) > grid.ncells) return str.bfaces(j);
  }
  return 0;
}

// The cells of a card's group: the "Cells" IDs as active cells and, for a flux string, the open
// face of each. A flux cell without one cannot take inflow.
void card_cells(const std::string& file, const std::string& path, bool source, SED_BC& r) {
  int n = 0;
  Array1<int> ids;
  BID_OLVA_READ(file, path, n, ids);
  Array1<int> cells = ids;
  CHECK_CELL_ID(n, cells);
  Array1<int> faces(n);
  faces.fill(0);
  if (!source) {
    for (int m = 1; m <= n; ++m) {
      faces(m) = open_face(cells(m));
      if (faces(m) == 0)
        fatal_stop(Channel::Both,
                   {"ERROR: Sediment cell string " + path + ": cell " + std::to_string(ids(m)) +
                    " is not a boundary cell"},
                   kPressAnyKeyAtMargin);
    }
  }
  r.ncellbc = n;
  r.cellbc = std::move(cells);
  r.facebc = std::move(faces);
}

void append(SED_BC&& r) {
  const int n = sedbc.size() + 1;
  sedbc.resize_keep(n);
  sedbc(n) = std::move(r);
}

// The records of the flux or the source cards, in card order; the number made. A card names its
// group: a file or group that cannot be opened, or a group without its series, would leave that
// boundary or source without sediment, so each stops the run.
int card_records(int ncards, const std::string& file, const Array1<std::string>& paths, bool source) {
  if (ncards <= 0) return 0;
  const std::string name = card_file(file);
  const char* card = source ? "SEDIMENT_SOURCE_CELLSTRING" : "SEDIMENT_FLUX_CELLSTRING";
  OvFileCloser f;
  if (ovOpenFile(name, true, f.file) < 0) {
    f.file = -1;
    fatal_stop(Channel::Both, {std::string("ERROR: Could not open the file of card ") + card, "  File: " + name},
               kPressAnyKeyAtMargin);
  }
  int made = 0;
  for (int c = 1; c <= ncards; ++c) {
    const std::string path = rtrim(paths(c));
    OvGroupCloser g;
    if (ovOpenGroup(f.file, path, g.group) < 0) {
      g.group = -1;
      fatal_stop(Channel::Both,
                 {std::string("ERROR: Group of card ") + card + " not found: " + path, "  File: " + name},
                 kPressAnyKeyAtMargin);
    }
    SED_BC r;
    if (!read_series(g.group, source, r))
      fatal_stop(Channel::Both,
                 {source ? kSourceFormat : kBoundaryFormat, "  Group " + path + " holds no Sed_Times: " + name},
                 kPressAnyKeyAtMargin);
    card_cells(name, path, source, r);
    append(std::move(r));
    ++made;
  }
  return made;
}

// A flow boundary whose ID group holds a series: one record over its cell-face pairs.
bool boundary_record(const BoundaryHead& b) {
  const std::string file = rtrim(b.idfile);
  std::string ext;
  PATH_EXT(file, ext);
  if (to_lower(rtrim(ext)) != "h5" || !file_exists(file)) return false;
  OvFileCloser f;
  if (ovOpenFile(file, true, f.file) < 0) {
    f.file = -1;
    return false;
  }
  OvGroupCloser g;
  if (ovOpenGroup(f.file, rtrim(b.idpath), g.group) < 0) {
    g.group = -1;
    return false;
  }
  SED_BC r;
  if (!read_series(g.group, false, r)) return false;
  r.ncellbc = b.nbcells;
  r.cellbc = b.bcells;
  r.facebc = b.bfaces;
  append(std::move(r));
  return true;
}

template <class Rec>
int boundary_records(const Array1<Rec>& list, int count) {
  int made = 0;
  for (int i = 1; i <= count; ++i) made += boundary_record(list(i)) ? 1 : 0;
  return made;
}

// The surface fractions of the previous level (the bed of one grain size keeps none: its
// surface layer is the one class).
float previous_fraction(int c, int k) {
  const SED_STATE& s = sedstate;
  return s.pbk1.size() > 0 ? s.pbk1(c, k) : s.pbk(c, k, 1);
}

// The series value of record r at t hours, column k. Before the first time the first value
// holds, after the last time the last value; the interval index only grows.
float series_value(SED_BC& r, float t, int k) {
  if (r.ntimebc == 1) return r.ratebc(1, k);
  const int j = std::max(r.itimebc, 1);
  float w = (t - r.timebc(j)) / (r.timebc(j + 1) - r.timebc(j));
  w = std::clamp(w, 0.0f, 1.0f);
  return r.ratebc(j, k) * (1.0f - w) + r.ratebc(j + 1, k) * w;
}

void advance_interval(SED_BC& r, float t) {
  while (r.itimebc < r.ntimebc - 1 && r.timebc(r.itimebc + 1) <= t + 1e-20f) ++r.itimebc;
}

// qsbc of record r for every class; the specified total. A total rate (mode 1 or 3) is split by
// the mean previous-level surface composition of the record's cells.
float record_rates(int ir, float t, float factor) {
  SED_BC& r = sedbc(ir);
  SED_STATE& s = sedstate;
  const int nsed = sedpar.nsed;
  advance_interval(r, t);
  if (r.modebc == 1 || r.modebc == 3) {
    const float q = series_value(r, t, 1);
    for (int k = 1; k <= nsed; ++k) {
      float sum = 0.0f;
      for (int m = 1; m <= r.ncellbc; ++m) sum += previous_fraction(r.cellbc(m), k);
      s.qsbc(ir, k) = r.ncellbc > 0 ? q * factor * (1.0f / static_cast<float>(r.ncellbc)) * sum : 0.0f;
    }
    return q * factor;
  }
  float total = 0.0f;
  for (int k = 1; k <= nsed; ++k) {
    s.qsbc(ir, k) = series_value(r, t, k) * factor;
    total += s.qsbc(ir, k);
  }
  return total;
}

// Spreads boundary record r's class rates over its wet inflow faces; the realised total.
float spread_record(int ir) {
  const SED_BC& r = sedbc(ir);
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  SED_STATE& s = sedstate;
  const int nsed = sedpar.nsed;
  float width = 0.0f;
  for (int m = 1; m <= r.ncellbc; ++m) {
    const int c = r.cellbc(m), fc = r.facebc(m);
    if (f.iwet(c) != 0 && f.flux(c, fc) < 0.0f) width += g.ds(c, fc);
  }
  width = std::max(width, 1e-15f);
  float realised = 0.0f;
  for (int k = 1; k <= nsed; ++k) {
    for (int m = 1; m <= r.ncellbc; ++m) {
      const int c = r.cellbc(m), fc = r.facebc(m), o = g.cell2cell(c, fc);
      if (f.iwet(c) == 0) continue;
      if (f.flux(c, fc) < 0.0f) {
        // Still water at an inflow face takes nothing in, and the calculated line shows it.
        const float hu = f.h(c) * f.uv(c);
        const float cin = hu < 1e-12f ? 0.0f : s.qsbc(ir, k) / (width * hu);
        s.Ctkstar(o, k) = cin;
        s.CtstarP(o, k) = cin / std::max(s.pbk(c, k, 1), 1e-6f);
        realised += hu * g.ds(c, fc) * cin;
      } else {
        for (int kk = 1; kk <= nsed; ++kk) {
          s.Ctkstar(o, kk) = s.Ctkstar(c, kk);
          s.CtstarP(o, kk) = s.CtstarP(c, kk);
        }
      }
    }
  }
  return realised;
}

}  // namespace

void SED_BC_INIT() {
  SED_PARAMS& p = sedpar;
  ++sed_bc_setup.calls;
  sed_bc_setup.nsed_seen = sedstate.wsfall.size();
  sedbc = Array1<SED_BC>{};
  int nflux = card_records(p.nsedflux, p.sedflux_file, p.sedflux_paths, false);
  const BC_RECORDS& b = bnd;
  nflux += boundary_records(b.fluxbc, b.nflux);
  nflux += boundary_records(b.tidalbc, b.ntidal);
  nflux += boundary_records(b.wsebc, b.nwse);
  nflux += boundary_records(b.multiwsebc, b.nmultiwse);
  // The source count becomes the records made too, so that the rows of qsbc match the list.
  const int nsource = card_records(p.nsedsource, p.sedsource_file, p.sedsource_paths, true);
  p.nsedflux = nflux;
  p.nsedsource = nsource;
  p.nsedbc = nflux + nsource;
  sedstate.qsbc.resize(p.nsedbc, std::max(p.nsed, 1));
  sedstate.qsbc.fill(0.0f);
}

void SED_INFLOW_BC() {
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  const int nsed = p.nsed;
  const float loading = p.SEDIMENT_INFLOW_LOADING_FACTOR;

  // The inflow condition at every inflow face of every boundary string.
  for (int n = 1; n <= bnd.nbndstr; ++n) {
    const BND_STRING& str = bnd.bndstr(n);
    for (int j = 1; j <= str.nbcells; ++j) {
      const int c = str.bcells(j), fc = str.bfaces(j), o = g.cell2cell(c, fc);
      if (o < 1 || !(f.flux(c, fc) < 0.0f)) continue;
      if (p.SEDIMENT_INFLOW_BC == 2) {
        const float uh = f.uv(c) * f.h(c);
        const float cin = uh < 1e-12f ? 0.0f : p.SEDIMENT_INFLOW_TRANSPORT_RATE / uh / p.SEDIMENT_DENSITY;
        for (int k = 1; k <= nsed; ++k) s.CtstarP(o, k) = cin;
      } else {
        for (int k = 1; k <= nsed; ++k) s.CtstarP(o, k) = s.CtstarP(c, k) * loading;
      }
    }
  }

  const float t = flow_time.timehrs;
  const float factor = flow_time.ramp * loading;
  for (int ir = 1; ir <= p.nsedflux; ++ir) {
    const float specified = record_rates(ir, t, factor);
    const SED_BC& r = sedbc(ir);
    if (r.modebc == 1)
      for (int m = 1; m <= r.ncellbc; ++m) {
        const int c = r.cellbc(m), o = g.cell2cell(c, r.facebc(m));
        for (int k = 1; k <= nsed; ++k) s.pbk(o, k, 1) = previous_fraction(c, k);
      }
    con(" Specified Total Inflow Sediment Transport Rate: " + list_item(specified) + " kg/sec");
    const std::string calc =
        " Calculated Total Inflow Sediment Transport Rate: " + list_item(spread_record(ir)) + " kg/sec";
    con(calc);
    diag(calc);
  }
  // Sources take their rates the same way; BOUND_SED puts them into the equations.
  for (int ir = p.nsedflux + 1; ir <= p.nsedbc; ++ir) record_rates(ir, t, factor);
}

void sed_source_terms(int ks) {
  const SED_PARAMS& p = sedpar;
  for (int ir = p.nsedflux + 1; ir <= p.nsedbc; ++ir) {
    const SED_BC& r = sedbc(ir);
    if (r.ncellbc < 1) continue;
    const float q = sedstate.qsbc(ir, ks) / static_cast<float>(r.ncellbc);
    for (int m = 1; m <= r.ncellbc; ++m) {
      const int c = r.cellbc(m);
      if (flow.iwet(c) != 0) linsys.su(c) += q;
    }
  }
}

float sed_source_input() {
  const SED_PARAMS& p = sedpar;
  float total = 0.0f;
  for (int ir = p.nsedflux + 1; ir <= p.nsedbc; ++ir) {
    const SED_BC& r = sedbc(ir);
    if (r.ncellbc < 1) continue;
    int wet = 0;
    for (int m = 1; m <= r.ncellbc; ++m) wet += flow.iwet(r.cellbc(m)) != 0 ? 1 : 0;
    for (int k = 1; k <= p.nsed; ++k)
      total += sedstate.qsbc(ir, k) / static_cast<float>(r.ncellbc) * static_cast<float>(wet);
  }
  return total;
}

void BOUND_BED() {
  SED_STATE& s = sedstate;
  GRID_DATA& g = grid;
  for (int n = 1; n <= bnd.nbndstr; ++n) {
    const BND_STRING& str = bnd.bndstr(n);
    for (int j = 1; j <= str.nbcells; ++j) {
      const int c = str.bcells(j), o = g.cell2cell(c, str.bfaces(j));
      if (o < 1) continue;
      s.dzb(o) = s.dzb(c);
      g.zb(o) = g.zb(c);
    }
  }
}

}  // namespace tav
