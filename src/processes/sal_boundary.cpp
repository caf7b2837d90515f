// Salinity boundaries: the list built from the flow boundary records, each record's series from
// the group of its cell string, the series followed in time, and the boundary and wet/dry terms of
// the salinity equation.
#include <cmath>
#include <string>

#include "boundary/boundary_records.h"
#include "core/console.h"
#include "core/parallel.h"
#include "core/stop.h"
#include "core/text.h"
#include "datafile/olva.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/linsys.h"
#include "processes/salinity.h"
#include "services/run_records.h"

namespace tav {

namespace {

[[noreturn]] void no_series() {
  fatal_stop(Channel::Both, {"ERROR: Salinity must be specified at multi-wse boundary conditions"},
             kPressAnyKeyAtMargin);
}

[[noreturn]] void counter_mismatch() {
  fatal_stop(Channel::Both, {"ERROR: Problem determining the salinity boundary conditions"}, kPressAnyKey, false);
}

[[noreturn]] void bad_series(const std::string& what, const std::string& file, const std::string& path) {
  fatal_stop(Channel::Both, {"ERROR: " + what, " File: " + file, " Path: " + path}, kPressAnyKeyAtMargin);
}

}  // namespace

void SAL_BND_ADD() {
  SAL_DATA& s = saldata;
  s.salbnd.resize_keep(s.nsalbnd + 1);
  ++s.nsalbnd;
  s.salbnd(s.nsalbnd) = SALBND{};
}

void SAL_BND_INIT() {
  SAL_DATA& s = saldata;
  int n = 0;
  for_each_bc_kind(bnd, [&](int, const auto&, int count) { n += count; });
  s.nsalbnd = n;
  s.salbnd = Array1<SALBND>(n);
  int counter = 0;
  for_each_bc_kind(bnd, [&](int, const auto& list, int count) {
    for (int r = 1; r <= count; ++r) {
      const BoundaryHead& b = list(r);
      SAL_BND_READ(b.idfile, b.idpath, b.nbcells, b.bcells, b.bfaces, counter);
    }
  });
  if (counter != s.nsalbnd) counter_mismatch();
}

// The series must be there; its two datasets must have the same length, at least one value, times
// that increase and finite values. A closed group or file reports a failed close as a damaged file.
void SAL_BND_READ(const std::string& file, const std::string& path, int ncells, const Array1<int>& cells,
                  const Array1<int>& faces, int& counter) {
  SAL_DATA& s = saldata;
  const std::string f = rtrim(file), p = rtrim(path);
  OvFileCloser fc;
  OvGroupCloser gc;
  int n = -1;
  if (ovOpenFile(f, true, fc.file) < 0 || ovOpenGroup(fc.file, p, gc.group) < 0 ||
      ovGetPropertyCount(gc.group, "Sal_Times", n) < 0) {
    no_series();
  }
  if (counter >= s.nsalbnd) counter_mismatch();
  int m = -1;
  if (ovGetPropertyCount(gc.group, "Salinity", m) < 0) no_series();
  if (m != n) {
    bad_series("Dataset Salinity has " + std::to_string(m) + " values; Sal_Times has " + std::to_string(n), f, p);
  }
  if (n < 1) bad_series("The salinity series has no values", f, p);
  Array1<float> times(n), values(n);
  if (ovReadFloatProperty(gc.group, "Sal_Times", n, times.data()) < 0 ||
      ovReadFloatProperty(gc.group, "Salinity", n, values.data()) < 0) {
    bad_series("Could not read the salinity series", f, p);
  }
  for (int k = 1; k <= n; ++k) {
    if (!std::isfinite(times(k)) || !std::isfinite(values(k)))
      bad_series("Salinity series value " + std::to_string(k) + " is not a number", f, p);
    if (k > 1 && !(times(k) > times(k - 1)))
      bad_series("Sal_Times does not increase at value " + std::to_string(k), f, p);
  }
  const hid_t g = gc.group;
  gc.group = -1;
  const int gs = ovCloseGroup(g);
  const hid_t h = fc.file;
  fc.file = -1;
  if (gs < 0 || ovCloseFile(h) < 0) bad_series("Could not close the salinity series", f, p);

  ++counter;
  SALBND& b = s.salbnd(counter);
  b.nvalues = n;
  b.index = 1;
  b.times = times;
  b.values = values;
  b.ncells = ncells;
  b.cells = Array1<int>(ncells);
  b.faces = Array1<int>(ncells);
  for (int j = 1; j <= ncells; ++j) {
    b.cells(j) = cells(j);
    b.faces(j) = faces(j);
  }
}

// Past the last series time the last value holds; a single value is a constant.
void SAL_BND_TIME() {
  const float t = flow_time.timehrs;
  for (int r = 1; r <= saldata.nsalbnd; ++r) {
    SALBND& b = saldata.salbnd(r);
    const int n = b.nvalues;
    if (n == 0) continue;
    while (b.index < n && t + 1.0e-20f >= b.times(b.index + 1)) ++b.index;
    if (b.index < n) {
      const int i = b.index;
      const float f = (t - b.times(i)) / (b.times(i + 1) - b.times(i));
      b.sal = (1.0f - f) * b.values(i) + f * b.values(i + 1);
    } else {
      b.sal = b.values(n);
    }
  }
}

// Wet cells lose their links to dry neighbours. A dry cell's equation makes it the plain mean of
// its wet active neighbours or, with none, the dsxy-weighted mean of all its active neighbours;
// dummy cells never enter it. Then, serially since a corner cell holds two boundary faces, each
// boundary face: inflow (flux < 0) fixes the dummy cell at the boundary salinity and moves the
// face's weight onto the diagonal with the known value into the source; outflow or no flow copies
// the cell into the dummy cell (zero gradient). Either way the face leaves the system.
void BOUND_SAL() {
  const GRID_DATA& g = grid;
  const FLOW_STATE& fl = flow;
  LINSYS_COEFS& ls = linsys;
  SAL_DATA& s = saldata;
  const int ncells = g.ncells;
  parallel_for(1, ncells, [&](int i) {
    const int w = fl.iwet(i);
    const int nf = g.ncface(i);
    if (w == 1) {
      for (int k = 1; k <= nf; ++k) ls.acoef(i, k) *= static_cast<float>(fl.iwet(g.cell2cell(i, k)));
    } else if (w == 0) {
      s.susal(i) = 0.0f;
      ls.sp(i) = 0.0f;
      int wet = 0;
      for (int k = 1; k <= nf; ++k) {
        const int nb = g.cell2cell(i, k);
        if (nb <= ncells) wet += fl.iwet(nb);
      }
      for (int k = 1; k <= nf; ++k) {
        const int nb = g.cell2cell(i, k);
        if (nb > ncells) {
          ls.acoef(i, k) = 0.0f;
        } else {
          ls.acoef(i, k) = wet < 1 ? g.dsxy(i, k) : static_cast<float>(fl.iwet(nb));
        }
      }
    }
  });

  // The step's close takes the boundaries' and the structures' terms apart from the storage.
  for (Array1<float>* a : {&s.salbin, &s.salbsrc, &s.salsus, &s.salssp})
    if (a->size() != ncells) a->resize(ncells);
  s.salbin.fill(0.0f);
  s.salbsrc.fill(0.0f);
  for (int r = 1; r <= s.nsalbnd; ++r) {
    const SALBND& b = s.salbnd(r);
    for (int j = 1; j <= b.ncells; ++j) {
      const int c = b.cells(j), k = b.faces(j);
      const int o = g.cell2cell(c, k);
      if (fl.flux(c, k) < 0.0f) {
        s.sal(o) = b.sal;
        s.susal(c) += ls.acoef(c, k) * b.sal;
        ls.sp(c) -= ls.acoef(c, k);
        s.salbin(c) += ls.acoef(c, k);
        s.salbsrc(c) += ls.acoef(c, k) * b.sal;
      } else {
        s.sal(o) = s.sal(c);
      }
      ls.acoef(c, k) = 0.0f;
    }
  }
  for (int i = 1; i <= ncells; ++i) {
    s.salsus(i) = s.susal(i);
    s.salssp(i) = ls.sp(i);
  }
  STRUCT_SAL_SRCSNK();
}

}  // namespace tav
