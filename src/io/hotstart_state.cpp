// The flow step's own state across a hot start. The levels and currents of the datasets do not
// decide the next step alone: which cells were wet and the water that dry cells hold decide what
// wets and what the continuity starts from, and the first outer iteration starts from the last
// one's face fluxes, face depths and levels, eddy viscosity, friction and gradients. A hot start
// that rebuilt these from the levels would take a different path from the run it continues: a
// cell wet in one and dry in the other. So the hot-start file carries them in the group
// "Flow_State", as the step left them (whole arrays of this grid, dummy cells included), and a
// run that starts from it puts them back after the set-up has derived its own.
//
// The group is only taken back when it belongs to the levels read with it: the same time and,
// at every active cell, the very pressure and currents of the datasets. A file whose datasets
// were replaced or edited since, or written for another grid or other boundaries, restarts from
// its levels and currents as a file without the group does, with a warning.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "core/text.h"
#include "datafile/olva.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
#include "io/hotstart_carried.h"
#include "io/hotstart_properties.h"
#include "io/io.h"
#include "processes/salinity.h"
#include "services/run_records.h"

namespace tav {

HOTSTART_FLOW_STATE hotstart_state;

namespace {

constexpr const char* kStateGroup = "Flow_State";

// The arrays of the group: its name in the file and where it lives in the flow state and in the
// record that holds it until the set-up puts it back.
// Each array with the range its values keep to in any run (a value outside, or one that is not a
// number, is damage: the state is not taken). Levels, depths and currents are bounded by what
// water can be (100 km, 1 km/s); the quantities derived from them only by their not being huge.
constexpr double kHuge = 1e15;
constexpr double kDeep = 1e5;                 // m
constexpr double kPressureMax = 9.81 * kDeep;  // m^2/s^2
constexpr double kSpeedMax = 1e3;             // m/s
template <typename T>
struct CellField {
  const char* name;
  Array1<T> FLOW_STATE::*live;
  Array1<T> HOTSTART_FLOW_STATE::*held;
  double lo, hi;
};
struct FaceField {
  const char* name;
  FaceArray<float> FLOW_STATE::*live;
  FaceArray<float> HOTSTART_FLOW_STATE::*held;
  double lo, hi;
};

const CellField<int> kWet{"Wet", &FLOW_STATE::iwet, &HOTSTART_FLOW_STATE::iwet, 0, 1};
const CellField<int> kWetBefore{"Previous_Wet", &FLOW_STATE::iwet1, &HOTSTART_FLOW_STATE::iwet1, 0, 1};
const CellField<float> kHeld{"Held_Depth", &FLOW_STATE::hheld, &HOTSTART_FLOW_STATE::hheld, -kDeep, kDeep};
const CellField<float> kHeldBefore{"Previous_Held_Depth", &FLOW_STATE::hheld1, &HOTSTART_FLOW_STATE::hheld1, -kDeep,
                                   kDeep};
const std::vector<CellField<float>> kCellFields = {
    {"Pressure", &FLOW_STATE::p, &HOTSTART_FLOW_STATE::p, -kPressureMax, kPressureMax},
    {"U", &FLOW_STATE::u, &HOTSTART_FLOW_STATE::u, -kSpeedMax, kSpeedMax},
    {"V", &FLOW_STATE::v, &HOTSTART_FLOW_STATE::v, -kSpeedMax, kSpeedMax},
    {"Depth", &FLOW_STATE::h, &HOTSTART_FLOW_STATE::h, 0.0, kDeep},
    {"Eddy_Viscosity", &FLOW_STATE::vis, &HOTSTART_FLOW_STATE::vis, 0.0, kHuge},
    {"dP_dx", &FLOW_STATE::dpx, &HOTSTART_FLOW_STATE::dpx, -kHuge, kHuge},
    {"dP_dy", &FLOW_STATE::dpy, &HOTSTART_FLOW_STATE::dpy, -kHuge, kHuge},
    {"dU_dx", &FLOW_STATE::dux, &HOTSTART_FLOW_STATE::dux, -kHuge, kHuge},
    {"dU_dy", &FLOW_STATE::duy, &HOTSTART_FLOW_STATE::duy, -kHuge, kHuge},
    {"dV_dx", &FLOW_STATE::dvx, &HOTSTART_FLOW_STATE::dvx, -kHuge, kHuge},
    {"dV_dy", &FLOW_STATE::dvy, &HOTSTART_FLOW_STATE::dvy, -kHuge, kHuge},
};
const std::vector<FaceField> kFaceFields = {
    {"Face_Flux", &FLOW_STATE::flux, &HOTSTART_FLOW_STATE::flux, -kHuge, kHuge},
    {"Face_Eddy_Viscosity", &FLOW_STATE::visk, &HOTSTART_FLOW_STATE::visk, 0.0, kHuge},
    {"Face_Pressure", &FLOW_STATE::pk, &HOTSTART_FLOW_STATE::pk, -kPressureMax, kPressureMax},
    {"Face_Depth", &FLOW_STATE::hk, &HOTSTART_FLOW_STATE::hk, 0.0, kDeep},
};
constexpr double kFrictionMin = 0.0, kFrictionMax = kHuge;
constexpr const char* kFriction = "Friction_Coefficient";
constexpr const char* kSalRem = "Salinity_Remainder";
constexpr const char* kCellOrder = "Cell_Order";
constexpr const char* kSalRemBefore = "Previous_Salinity_Remainder";

bool three_levels() { return flow_time.wtime > 1e-4f; }

int compression() { return output.compression > 0 ? output.compression : -1; }

// The arrays hold the cells in the order the program computes them in, which a file names by
// their numbers in the files' order (file_cell_number); a file without them holds that order.
bool same_cell_order(hid_t g) {
  const int n = grid.ncells;
  Array1<int> order(n);
  bool there = false;
  ovPropertyExists(g, kCellOrder, there);
  if (there) {
    if (!read_exact(g, kCellOrder, n, order.data())) return false;
  } else {
    for (int i = 1; i <= n; ++i) order(i) = i;
  }
  for (int i = 1; i <= n; ++i)
    if (order(i) != file_cell_number(i)) return false;
  return true;
}

[[noreturn]] void write_failed(const std::string& what, const std::string& file) {
  fatal_stop(Channel::Both, {"ERROR: COULD NOT WRITE DATASET - " + std::string(kStateGroup) + "/" + what, " File: " + file},
             kPressReturn);
}

template <typename T>
int write_values(hid_t g, const char* name, int n, const T* data) {
  if constexpr (std::is_same_v<T, int>)
    return ovWriteIntProperty(g, name, n, data, compression());
  else
    return ovWriteFloatProperty(g, name, n, data, compression());
}

template <typename T>
bool read_cells(hid_t g, const char* name, Array1<T>& a) {
  a.resize(grid.ncellsD);
  return read_exact(g, name, a.size(), a.data());
}

void not_taken(const std::string& reason) {
  hotstart_state = HOTSTART_FLOW_STATE{};
  drop_hotstart_carried();
  both_lines({" WARNING: The flow state of the hot-start file is not taken", "    " + reason,
              "    The run continues from the levels and currents alone: it may not follow the run that wrote them"});
}

// The group belongs to the datasets read when its level and currents are theirs, bit for bit.
bool matches_datasets(const HOTSTART_FLOW_STATE& s) {
  const FLOW_STATE& f = flow;
  for (int i = 1; i <= grid.ncells; ++i)
    if (s.p(i) != f.p(i) || s.u(i) != f.u(i) || s.v(i) != f.v(i)) return false;
  return true;
}

}  // namespace

namespace {

// Every array of the group is there at the grid's size: otherwise the group is left out, and a
// run that starts from the file restarts from its levels and currents (as from a file of an
// earlier version), rather than from a state that is partly not the run's.
bool state_complete() {
  const FLOW_STATE& f = flow;
  const int n = grid.ncellsD, nslots = grid.nmaxfaces;
  bool ok = f.iwet.size() == n && f.hheld.size() == n && fricarr.cfrict.size() == n;
  if (three_levels()) ok = ok && f.iwet1.size() == n && f.hheld1.size() == n;
  for (const CellField<float>& c : kCellFields) ok = ok && (f.*c.live).size() == n;
  for (const FaceField& ff : kFaceFields) ok = ok && (f.*ff.live).ncells() == n && (f.*ff.live).nslots() == nslots;
  // The salinity step's remainders exist once it has run.
  if (saldata.sal_on) ok = ok && saldata.salrem.size() == grid.ncells && saldata.salrem2.size() == grid.ncells;
  return ok;
}

}  // namespace

void WRITE_HOTSTART_FLOW_STATE(const std::string& file) {
  if (!state_complete()) return;
  const FLOW_STATE& f = flow;
  const int n = grid.ncellsD, nslots = grid.nmaxfaces;
  OvFileCloser fc;
  if (ovOpenFile(file, false, fc.file) < 0) {
    fc.file = -1;
    write_failed("", file);
  }
  OvGroupCloser g;
  if (ovCreateGenericGroup(fc.file, kStateGroup, g.group) <= 0) {
    g.group = -1;
    write_failed("", file);
  }
  const float t = flow_time.timehrs;
  const std::array<int, 3> sizes = {grid.ncells, n, nslots};
  if (ovWriteFloatProperty(g.group, "Time", 1, &t, -1) < 0) write_failed("Time", file);
  if (ovWriteIntProperty(g.group, "Cells", 3, sizes.data(), -1) < 0) write_failed("Cells", file);
  if (!grid.filenum.empty() && write_values(g.group, kCellOrder, grid.ncells, grid.filenum.data()) < 0)
    write_failed(kCellOrder, file);
  const auto cells = [&](const auto& field) {
    if (write_values(g.group, field.name, n, (f.*field.live).data()) < 0) write_failed(field.name, file);
  };
  cells(kWet);
  cells(kHeld);
  if (three_levels()) {
    cells(kWetBefore);
    cells(kHeldBefore);
  }
  for (const CellField<float>& c : kCellFields) cells(c);
  if (write_values(g.group, kFriction, n, fricarr.cfrict.data()) < 0) write_failed(kFriction, file);
  for (const FaceField& ff : kFaceFields) {
    const FaceArray<float>& a = f.*ff.live;
    if (write_values(g.group, ff.name, a.size(), a.data()) < 0) write_failed(ff.name, file);
  }
  if (saldata.sal_on) {
    if (write_values(g.group, kSalRem, grid.ncells, saldata.salrem.data()) < 0) write_failed(kSalRem, file);
    if (three_levels() && write_values(g.group, kSalRemBefore, grid.ncells, saldata.salrem2.data()) < 0)
      write_failed(kSalRemBefore, file);
  }
  // The carried values open the group again for theirs.
  ovCloseGroup(g.group);
  g.group = -1;
  write_hotstart_carried(fc.file, file);
}

void READ_HOTSTART_FLOW_STATE(const std::string& file, float time) {
  HOTSTART_FLOW_STATE& s = hotstart_state;
  s = HOTSTART_FLOW_STATE{};
  OvFileCloser fc;
  if (ovOpenFile(file, true, fc.file) < 0) {
    fc.file = -1;
    return;
  }
  bool exists = false;
  if (ovPathExists(fc.file, kStateGroup, exists) < 0 || !exists) return;
  OvGroupCloser g;
  if (ovOpenGroup(fc.file, kStateGroup, g.group) < 0) {
    g.group = -1;
    not_taken("Its group " + std::string(kStateGroup) + " cannot be opened");
    return;
  }
  const int n = grid.ncellsD, nslots = grid.nmaxfaces;
  std::array<int, 3> sizes{};
  float t = 0.0f;
  if (!read_exact(g.group, "Cells", 3, sizes.data()) || !read_exact(g.group, "Time", 1, &t)) {
    not_taken("Its group " + std::string(kStateGroup) + " lacks its time or its sizes");
    return;
  }
  if (sizes[0] != grid.ncells || sizes[1] != n || sizes[2] != nslots) {
    not_taken("It was written for " + std::to_string(sizes[0]) + " cells (" + std::to_string(sizes[1]) +
              " with the boundaries' dummy cells), this run has " + std::to_string(grid.ncells) + " (" +
              std::to_string(n) + ")");
    return;
  }
  if (!same_cell_order(g.group)) {
    not_taken("Its arrays hold the cells in another order than this run's");
    return;
  }
  if (t != time) {
    not_taken("It is of the time" + fmt_F(t, 12, 5) + " hours, the levels read of" + fmt_F(time, 12, 5));
    return;
  }
  const auto cells = [&](const auto& field) { return read_cells(g.group, field.name, s.*field.held); };
  bool ok = cells(kWet) && cells(kHeld);
  const bool before = three_levels() && flow_time.prev_level_read;
  if (ok && before) ok = cells(kWetBefore) && cells(kHeldBefore);
  for (const CellField<float>& c : kCellFields) ok = ok && cells(c);
  ok = ok && read_cells(g.group, kFriction, s.cfrict);
  for (const FaceField& ff : kFaceFields) {
    if (!ok) break;
    FaceArray<float>& a = s.*ff.held;
    a.resize(n, nslots);
    ok = read_exact(g.group, ff.name, a.size(), a.data());
  }
  // A run that had no salinity leaves none: its salinity starts from the field read alone.
  if (ok && saldata.sal_on) {
    bool there = false;
    ovPropertyExists(g.group, kSalRem, there);
    if (there) {
      s.salrem.resize(grid.ncells);
      ok = read_exact(g.group, kSalRem, grid.ncells, s.salrem.data());
      if (ok && before) {
        s.salrem2.resize(grid.ncells);
        ok = read_exact(g.group, kSalRemBefore, grid.ncells, s.salrem2.data());
      }
    }
  }
  if (!ok) {
    not_taken("An array of its group " + std::string(kStateGroup) + " is missing or of another length");
    return;
  }
  for (int i = 1; i <= n && ok; ++i) ok = (s.iwet(i) == 0 || s.iwet(i) == 1) && std::isfinite(s.hheld(i));
  if (!ok) {
    not_taken("Its wet flags or held water are not those of a run");
    return;
  }
  // Every value within what a run holds: a damaged array would be taken as the step's own state.
  std::string damage;
  const auto check = [&](const char* name, int count, auto value, double lo, double hi) {
    for (int i = 1; i <= count && damage.empty(); ++i) {
      std::string what;
      if (outside_run_range(static_cast<double>(value(i)), lo, hi, what))
        damage = "Its array " + std::string(kStateGroup) + "/" + name + " holds " + what + " at entry " +
                 std::to_string(i);
    }
  };
  const auto check_cells = [&](const auto& field) {
    const auto& a = s.*field.held;
    check(field.name, a.size(), [&a](int i) { return a(i); }, field.lo, field.hi);
  };
  check_cells(kWet);
  check_cells(kHeld);
  if (before) {
    check_cells(kWetBefore);
    check_cells(kHeldBefore);
  }
  for (const CellField<float>& c : kCellFields) check_cells(c);
  check(kFriction, s.cfrict.size(), [&s](int i) { return s.cfrict(i); }, kFrictionMin, kFrictionMax);
  for (const FaceField& ff : kFaceFields) {
    const FaceArray<float>& a = s.*ff.held;
    const float* d = a.data();
    check(ff.name, a.size(), [d](int i) { return d[i - 1]; }, ff.lo, ff.hi);
  }
  // The remainder of a salinity is below its float's resolution: at most one unit in its last place.
  const auto remainders = [&](const char* name, const Array1<float>& rem, const Array1<float>& sal) {
    for (int i = 1; i <= rem.size() && damage.empty(); ++i) {
      const float base = i <= sal.size() ? std::fabs(sal(i)) : 0.0f;
      const double unit = static_cast<double>(std::nextafter(base, std::numeric_limits<float>::infinity()) - base);
      std::string what;
      if (outside_run_range(rem(i), -unit, unit, what))
        damage = "Its array " + std::string(kStateGroup) + "/" + name + " holds " +
                 (std::isfinite(rem(i)) ? fmt::format("the value {}, beyond the resolution of the salinity {}", rem(i),
                                                      i <= sal.size() ? sal(i) : 0.0f)
                                        : what) +
                 " at entry " + std::to_string(i);
    }
  };
  if (s.salrem.size() > 0) remainders(kSalRem, s.salrem, saldata.sal);
  if (s.salrem2.size() > 0) {
    // The level before's salinity is not read yet: its remainder is held to the largest salinity.
    Array1<float> largest(s.salrem2.size());
    float m = 0.0f;
    for (int i = 1; i <= saldata.sal.size(); ++i)
      if (std::isfinite(saldata.sal(i))) m = std::max(m, std::fabs(saldata.sal(i)));
    largest.fill(m);
    remainders(kSalRemBefore, s.salrem2, largest);
  }
  if (!damage.empty()) {
    not_taken(damage);
    return;
  }
  if (!matches_datasets(s)) {
    not_taken("Its levels and currents are not those of the datasets read (the file was changed since it was written)");
    return;
  }
  std::vector<std::string> lost;
  if (!read_hotstart_carried(fc.file, t, damage, lost)) {
    not_taken(damage);
    return;
  }
  s.found = true;
  both_lines({"   Read flow state of the hot start: " + std::string(kStateGroup)});
  if (!lost.empty()) {
    std::vector<std::string> lines = {" WARNING: The hot-start file does not hold all that the run carries from step to step",
                                      "    (a file of an earlier version): the restart cannot carry"};
    for (const std::string& l : lost) lines.push_back("    - " + l);
    lines.push_back("    It continues the run that wrote the file closely, but not bit for bit.");
    both_lines(lines);
  }
}

bool HOTSTART_RESTORE_FLOW_STATE() {
  HOTSTART_FLOW_STATE& s = hotstart_state;
  if (!s.found) return false;
  FLOW_STATE& f = flow;
  // The flags and water of the level the file was written at become the previous level, as the
  // time-level update would have made them; its level before, the one before that.
  f.iwet = s.iwet;
  f.iwet1 = s.iwet;
  f.hheld = s.hheld;
  f.hheld1 = s.hheld;
  if (f.iwet2.size() == f.iwet.size() && s.iwet1.size() == f.iwet.size()) {
    f.iwet2 = s.iwet1;
    f.hheld2 = s.hheld1;
  }
  for (const CellField<float>& c : kCellFields) f.*c.live = s.*c.held;
  f.p1 = f.p;
  f.u1 = f.u;
  f.v1 = f.v;
  f.h1 = f.h;
  for (const FaceField& ff : kFaceFields) f.*ff.live = s.*ff.held;
  f.flux1 = f.flux;
  f.viskflow = f.visk;
  fricarr.cfrict = s.cfrict;
  if (saldata.sal_on) {
    const int n = grid.ncells;
    SAL_DATA& sd = saldata;
    sd.salrem = s.salrem.size() == n ? s.salrem : Array1<float>(n);
    sd.salrem2 = s.salrem2.size() == n ? s.salrem2 : sd.salrem;
  }
  const int n = grid.ncellsD;
  for (int i = 1; i <= n; ++i) {
    const float w = static_cast<float>(f.iwet(i));
    f.eta(i) = w * f.p(i) / 9.81f + (1.0f - w) * (-999.0f);
  }
  s = HOTSTART_FLOW_STATE{};
  restore_hotstart_carried();
  return true;
}

}  // namespace tav
