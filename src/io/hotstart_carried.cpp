// The values a straight run carries from step to step beyond "Flow_State" (see hotstart_carried.h),
// one table of them: where each lives, its group and name in the file, its type, whether this
// run holds it, and the range a run's values keep to.
#include "io/hotstart_carried.h"

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <type_traits>
#include <set>
#include <utility>

#include "boundary/boundary_records.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
#include "io/io_records.h"
#include "processes/salinity.h"
#include "sediment/sed_records.h"
#include "steering/coupling_data.h"
#include "steering/steering.h"
#include "wave/wave.h"
#include "services/run_records.h"

namespace tav {

namespace {

enum class Kind { F32, F64, I32 };

// One carried array. `get` gives the run's values as they stand, `put` takes back values of the
// length `size` gives (both in the same order); `ok(i, v)` is the range of value i; `lost` says
// what a restart without it cannot carry.
struct Carried {
  const char* group;
  const char* name;
  Kind kind;
  std::function<bool()> present;
  std::function<int()> size;
  std::function<void(std::vector<double>&)> get;
  std::function<void(const std::vector<double>&)> put;
  std::function<bool(int, double, std::string&)> ok;
  const char* lost;
  bool early = false;  // put back as soon as it is read (the set-up acts on it before the rest)
};

// Groups whose values hold together: all of them or none.
bool together(const std::string& group) { return group == "Run_State" || group == "Wave_State"; }

constexpr double kHuge = 1e15;  // beyond every quantity a run holds, in any of its units

bool three_levels() { return flow_time.wtime > 1e-4f; }

// A range check: the value lies in [lo, hi].
std::function<bool(int, double, std::string&)> within(double lo, double hi) {
  return [lo, hi](int, double v, std::string& what) { return !outside_run_range(v, lo, hi, what); };
}

// A whole cell array (ncellsD entries) of the flow state.
template <typename T>
Carried cell_array(const char* group, const char* name, Array1<T>& a, std::function<bool()> present, double lo,
                   double hi, const char* lost) {
  Carried c{group, name, std::is_same_v<T, int> ? Kind::I32 : std::is_same_v<T, double> ? Kind::F64 : Kind::F32,
            std::move(present), [] { return grid.ncellsD; },
            [&a](std::vector<double>& v) {
              v.resize(static_cast<size_t>(a.size()));
              for (int i = 1; i <= a.size(); ++i) v[static_cast<size_t>(i - 1)] = static_cast<double>(a(i));
            },
            [&a](const std::vector<double>& v) {
              a.resize(static_cast<int>(v.size()));
              for (int i = 1; i <= a.size(); ++i) a(i) = static_cast<T>(v[static_cast<size_t>(i - 1)]);
            },
            within(lo, hi), lost};
  return c;
}

// A whole array of any shape, its values in storage order; `after` runs once they are put back
// (the levels before that a step starts from are copies of them).
// `into`, where given, takes the values back in place of `a`: the level before the one written
// is the level before the next step's previous one.
template <typename A>
Carried whole(const char* group, const char* name, A& a, std::function<bool()> present, double lo, double hi,
              const char* lost, std::function<void()> after = nullptr, A* into = nullptr) {
  using T = std::remove_reference_t<decltype(*a.data())>;
  const Kind kind = std::is_same_v<T, int> ? Kind::I32 : std::is_same_v<T, double> ? Kind::F64 : Kind::F32;
  return {group,
          name,
          kind,
          std::move(present),
          [&a] { return a.size(); },
          [&a](std::vector<double>& v) {
            v.resize(static_cast<size_t>(a.size()));
            const T* d = a.data();
            for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(d[i]);
          },
          [&a, after, into](const std::vector<double>& v) {
            T* d = (into ? *into : a).data();
            for (size_t i = 0; i < v.size(); ++i) d[i] = static_cast<T>(v[i]);
            if (after) after();
          },
          within(lo, hi),
          lost};
}

// Several arrays of records laid end to end (each record's own length), in the records' order.
using ArrayList = std::function<std::vector<Array1<float>*>()>;
Carried joined_arrays(const char* group, const char* name, ArrayList list, double lo, double hi, const char* lost) {
  const auto total = [list] {
    int n = 0;
    for (const Array1<float>* a : list()) n += a->size();
    return n;
  };
  return {group,
          name,
          Kind::F32,
          [total] { return total() > 0; },
          total,
          [list](std::vector<double>& v) {
            v.clear();
            for (const Array1<float>* a : list())
              for (int i = 1; i <= a->size(); ++i) v.push_back(a->operator()(i));
          },
          [list](const std::vector<double>& v) {
            size_t k = 0;
            for (Array1<float>* a : list())
              for (int i = 1; i <= a->size(); ++i) a->operator()(i) = static_cast<float>(v[k++]);
          },
          within(lo, hi),
          lost};
}

// A few numbers of a record, read and written through a getter and a setter.
Carried numbers(const char* group, const char* name, Kind kind, int n, std::function<void(std::vector<double>&)> get,
                std::function<void(const std::vector<double>&)> put, std::function<bool(int, double, std::string&)> ok,
                const char* lost) {
  return {group, name, kind, [] { return true; }, [n] { return n; }, std::move(get), std::move(put), std::move(ok), lost};
}

// The start values of the ramps: every water-level boundary's levels, in the order of the
// reader's start values, and the velocities of those that also force them.
std::vector<Array1<float>*> start_levels() {
  std::vector<Array1<float>*> l;
  BC_RECORDS& b = bnd;
  for (int n = 1; n <= b.ntidal; ++n) l.push_back(&b.tidalbc(n).wsestart);
  for (int n = 1; n <= b.nwse; ++n) l.push_back(&b.wsebc(n).wsestart);
  for (int n = 1; n <= b.nmultiwse; ++n) l.push_back(&b.multiwsebc(n).wsestart);
  for (int n = 1; n <= b.nnestwse; ++n) l.push_back(&b.nestwsebc(n).wsestart);
  for (int n = 1; n <= b.ntdbwse; ++n) l.push_back(&b.tdbwsebc(n).wsestart);
  for (int n = 1; n <= b.nmultiwsevel; ++n) l.push_back(&b.multiwsevelbc(n).wsestart);
  for (int n = 1; n <= b.nnestwsevel; ++n) l.push_back(&b.nestwsevelbc(n).wsestart);
  for (int n = 1; n <= b.ntdbwsevel; ++n) l.push_back(&b.tdbwsevelbc(n).wsestart);
  return l;
}
template <bool kU>
std::vector<Array1<float>*> start_velocities() {
  std::vector<Array1<float>*> l;
  BC_RECORDS& b = bnd;
  for (int n = 1; n <= b.nmultiwsevel; ++n) l.push_back(kU ? &b.multiwsevelbc(n).ustart : &b.multiwsevelbc(n).vstart);
  for (int n = 1; n <= b.nnestwsevel; ++n) l.push_back(kU ? &b.nestwsevelbc(n).ustart : &b.nestwsevelbc(n).vstart);
  for (int n = 1; n <= b.ntdbwsevel; ++n) l.push_back(kU ? &b.tdbwsevelbc(n).ustart : &b.tdbwsevelbc(n).vstart);
  return l;
}
template <bool kU>
std::vector<Array1<float>*> longshore_currents() {
  std::vector<Array1<float>*> l;
  for (int n = 1; n <= bnd.ncrossshore; ++n) l.push_back(kU ? &bnd.crossshorebc(n).xsu : &bnd.crossshorebc(n).xsv);
  return l;
}

// The step counts leave the resumed run room for its own steps (the counter would wrap, and a
// wrapped count reads as a spin-up step that never advances the clock); no run takes a billion.
constexpr double kMaxSteps = 1e9;
// The control halves the step only while it is at least an eighth of the base step.
constexpr double kMaxHalvings = 4;

constexpr const char* kLostSteps =
    "the step count and the time step control (the run counts its steps from 1 again, and starts with the full time "
    "step)";
constexpr const char* kLostLagged =
    "the lagged gradients of the face fluxes and of the salinity (on a telescoping grid or a mesh the first steps "
    "differ in their last bits)";
constexpr const char* kLostLevelBefore =
    "the level before of the boundaries' outer cells and the depths of the level before over a moving bed";
constexpr const char* kLostFriction =
    "the bed friction's speeds and stresses of the last step (under waves the first step differs)";
constexpr const char* kLostRamp =
    "the start values of the boundaries' ramps (inside the ramp the boundaries ramp from the levels read)";
constexpr const char* kLostLongshore = "the longshore currents of the cross-shore strings";
constexpr const char* kLostConcentrationBefore =
    "the concentrations of the level before (the first step takes the two-level scheme)";
constexpr const char* kLostSediment =
    "the sediment state beyond its datasets (bed change since the start, concentrations and beds of the boundaries' "
    "outer cells, load corrections, gradients and the budget)";
constexpr const char* kLostWaves =
    "the wave fields of the last wave runs and their times (the set-up runs the wave model again at the restart "
    "time)";
constexpr const char* kLostSalinityBefore =
    "the salinity of the level before (the first step takes the two-level scheme)";

const std::vector<Carried>& table() {
  static const std::vector<Carried> t = [] {
    std::vector<Carried> v;
    FLOW_TIME& ft = flow_time;
    // ---- The step control: what TIMESTEP_CONTROL reads of the steps before.
    v.push_back(numbers(
        "Run_State", "Step", Kind::I32, 1, [](std::vector<double>& x) { x = {static_cast<double>(flow_time.nstep)}; },
        [&ft](const std::vector<double>& x) { ft.nstep = static_cast<int>(x[0]); }, within(0, kMaxSteps), kLostSteps));
    v.push_back(numbers(
        "Run_State", "Time_Step", Kind::F32, 1, [](std::vector<double>& x) { x = {flow_time.dt}; },
        [&ft](const std::vector<double>& x) {
          ft.dt = static_cast<float>(x[0]);
          ft.dtprev = ft.dt;
        },
        [](int, double x, std::string& what) {
          if (outside_run_range(x, 0.0, kHuge, what)) return false;
          if (!(x > 0.0)) {
            what = "the time step " + trim(list_item(x));
            return false;
          }
          return true;
        },
        kLostSteps));
    v.push_back(numbers(
        "Run_State", "Halvings", Kind::I32, 1, [](std::vector<double>& x) { x = {static_cast<double>(flow_time.nhalf)}; },
        [&ft](const std::vector<double>& x) { ft.nhalf = static_cast<int>(x[0]); }, within(0, kMaxHalvings), kLostSteps));
    v.push_back(numbers(
        "Run_State", "Steady_Steps", Kind::I32, 1,
        [](std::vector<double>& x) { x = {static_cast<double>(flow_time.nsteady)}; },
        [&ft](const std::vector<double>& x) { ft.nsteady = static_cast<int>(x[0]); }, within(0, kMaxSteps),
        kLostSteps));
    v.push_back(numbers(
        "Run_State", "Status", Kind::I32, 1,
        [](std::vector<double>& x) { x = {static_cast<double>(run_control.solstatus)}; },
        [](const std::vector<double>& x) { run_control.solstatus = static_cast<int>(x[0]); },
        within(STATUS_FAILED, STATUS_SLOW), kLostSteps));
    v.push_back(numbers(
        "Run_State", "Residuals", Kind::F32, 5,
        [](std::vector<double>& x) {
          x.clear();
          for (int k = 1; k <= 5; ++k) x.push_back(hydro.rmsres(k));
        },
        [](const std::vector<double>& x) {
          for (int k = 1; k <= 5; ++k) hydro.rmsres(k) = static_cast<float>(x[static_cast<size_t>(k - 1)]);
        },
        within(0.0, kHuge), kLostSteps));

    // ---- Gradients whose corrections lag: each pass corrects with the gradients the last one left.
    FLOW_STATE& f = flow;
    const auto always = [] { return true; };
    v.push_back(cell_array("Flow_State", "dCoupling_dx", f.ddcoefx, always, -kHuge, kHuge, kLostLagged));
    v.push_back(cell_array("Flow_State", "dCoupling_dy", f.ddcoefy, always, -kHuge, kHuge, kLostLagged));
    v.push_back(cell_array("Flow_State", "dUhat_dx", f.duhatx, always, -kHuge, kHuge, kLostLagged));
    v.push_back(cell_array("Flow_State", "dUhat_dy", f.duhaty, always, -kHuge, kHuge, kLostLagged));
    v.push_back(cell_array("Flow_State", "dVhat_dx", f.dvhatx, always, -kHuge, kHuge, kLostLagged));
    v.push_back(cell_array("Flow_State", "dVhat_dy", f.dvhaty, always, -kHuge, kHuge, kLostLagged));
    // With three levels, the level before of every cell: the datasets hold the active cells, and the
    // depth of a moving bed's level before is not that of its pressure over today's bed.
    const auto before = [] { return three_levels() && flow.p2.size() == grid.ncellsD && flow.h2.size() == grid.ncellsD; };
    v.push_back(whole("Flow_State", "Previous_Pressure", f.p1, before, -kHuge, kHuge, kLostLevelBefore, nullptr, &f.p2));
    v.push_back(whole("Flow_State", "Previous_U", f.u1, before, -kHuge, kHuge, kLostLevelBefore, nullptr, &f.u2));
    v.push_back(whole("Flow_State", "Previous_V", f.v1, before, -kHuge, kHuge, kLostLevelBefore, nullptr, &f.v2));
    v.push_back(whole("Flow_State", "Previous_Depth", f.h1, before, -kHuge, kHuge, kLostLevelBefore, nullptr, &f.h2));
    // The friction law's speed, stress and shear velocity of the last refresh, which the next
    // momentum systems and the first sediment and eddy viscosity terms read (with waves they are
    // not those of the levels and currents alone), and the roughness length.
    FRIC_ARRAYS& fa = fricarr;
    const auto friction = [] { return fricarr.uelwc.size() == grid.ncellsD; };
    v.push_back(cell_array("Flow_State", "Friction_Speed", fa.uelwc, friction, -kHuge, kHuge, kLostFriction));
    v.push_back(cell_array("Flow_State", "Bed_Shear_Stress", fa.taub, friction, -kHuge, kHuge, kLostFriction));
    v.push_back(cell_array("Flow_State", "Shear_Velocity", fa.ustar, friction, -kHuge, kHuge, kLostFriction));
    v.push_back(cell_array("Flow_State", "Roughness_Length", fa.z0b, friction, -kHuge, kHuge, kLostFriction));
    SAL_DATA& sd = saldata;
    const auto salinity = [] { return saldata.sal_on && saldata.dsalx.size() == grid.ncellsD; };
    v.push_back(cell_array("Flow_State", "dSalinity_dx", sd.dsalx, salinity, -kHuge, kHuge, kLostLagged));
    v.push_back(cell_array("Flow_State", "dSalinity_dy", sd.dsaly, salinity, -kHuge, kHuge, kLostLagged));
    v.push_back(whole(
        "Flow_State", "Previous_Salinity", sd.sal1,
        [] { return saldata.sal_on && three_levels() && saldata.sal1.size() == grid.ncellsD && saldata.sal2.size() == grid.ncellsD; },
        -kHuge, kHuge, kLostSalinityBefore, nullptr, &sd.sal2));

    // ---- Boundaries: the start values of the ramps, the longshore currents of cross-shore strings.
    v.push_back(joined_arrays("Boundary_State", "Start_Level", start_levels, -kHuge, kHuge, kLostRamp));
    v.push_back(joined_arrays("Boundary_State", "Start_Velocity_U", start_velocities<true>, -kHuge, kHuge, kLostRamp));
    v.push_back(joined_arrays("Boundary_State", "Start_Velocity_V", start_velocities<false>, -kHuge, kHuge, kLostRamp));
    v.push_back(
        joined_arrays("Boundary_State", "Longshore_Current_U", longshore_currents<true>, -kHuge, kHuge, kLostLongshore));
    v.push_back(
        joined_arrays("Boundary_State", "Longshore_Current_V", longshore_currents<false>, -kHuge, kHuge, kLostLongshore));

    // ---- Sediment: the bed and its change since the start (the reference of Morphology_Change),
    // the concentrations and beds of every cell (the datasets hold the active cells), the previous
    // levels the storage terms take, the lagged gradients and the budget's sums.
    SED_STATE& ss = sedstate;
    GRID_DATA& g = grid;
    const auto sediment = [] { return sedpar.CALC_SEDIMENT_TRANSPORT; };
    const auto sized = [sediment](const auto& a, int n) {
      return [sediment, &a, n] { return sediment() && a.size() == n && n > 0; };
    };
    const int* const nd = &g.ncellsD;
    const auto cells = [sediment, nd](const auto& a) { return [sediment, &a, nd] { return sediment() && a.size() == *nd; }; };
    const auto per_class = [sediment, nd](const auto& a) {
      return [sediment, &a, nd] { return sediment() && a.size() == *nd * sedpar.nsed && sedpar.nsed > 0; };
    };
    (void)sized;
    v.push_back(whole("Sediment_State", "Bed_Elevation", g.zb, cells(g.zb), -kHuge, kHuge, kLostSediment,
                      [] { sedstate.zb1 = grid.zb; }));
    v.push_back(whole("Sediment_State", "Bed_Elevation_Start", ss.zb0, cells(ss.zb0), -kHuge, kHuge, kLostSediment));
    v.push_back(whole("Sediment_State", "Bed_Change", ss.dzbsum, cells(ss.dzbsum), -kHuge, kHuge, kLostSediment,
                      [] { sedstate.dzbsum1 = sedstate.dzbsum; }));
    v.push_back(whole("Sediment_State", "dBed_dx", g.dzbx, cells(g.dzbx), -kHuge, kHuge, kLostSediment));
    v.push_back(whole("Sediment_State", "dBed_dy", g.dzby, cells(g.dzby), -kHuge, kHuge, kLostSediment));
    v.push_back(whole("Sediment_State", "Face_Bed_Elevation", g.zbk,
                      [sediment] { return sediment() && grid.zbk.ncells() == grid.ncellsD; }, -kHuge, kHuge,
                      kLostSediment));
    v.push_back(whole("Sediment_State", "Concentration", ss.Ctk, per_class(ss.Ctk), -kHuge, kHuge, kLostSediment,
                      [] { sedstate.Ctk1 = sedstate.Ctk; }));
    v.push_back(whole("Sediment_State", "Previous_Concentration", ss.Ctk1,
                      [per_class, &ss] { return three_levels() && per_class(ss.Ctk1)() && ss.Ctk2.size() == ss.Ctk1.size(); },
                      -kHuge, kHuge, kLostConcentrationBefore, nullptr, &ss.Ctk2));
    v.push_back(whole("Sediment_State", "dConcentration_dx", ss.dCtkdx, per_class(ss.dCtkdx), -kHuge, kHuge,
                      kLostSediment));
    v.push_back(whole("Sediment_State", "dConcentration_dy", ss.dCtkdy, per_class(ss.dCtkdy), -kHuge, kHuge,
                      kLostSediment));
    v.push_back(whole("Sediment_State", "Load_Correction", ss.btk, per_class(ss.btk), -kHuge, kHuge, kLostSediment,
                      [] {
                        if (sedstate.btk1.size() == sedstate.btk.size()) sedstate.btk1 = sedstate.btk;
                      }));
    v.push_back(whole("Sediment_State", "Previous_Load_Correction", ss.btk1,
                      [per_class, &ss] { return three_levels() && per_class(ss.btk1)() && ss.btk2.size() == ss.btk1.size(); },
                      -kHuge, kHuge, kLostSediment, nullptr, &ss.btk2));
    v.push_back(whole("Sediment_State", "Fractions", ss.pbk,
                      [sediment, &ss] { return sediment() && sedpar.nsed > 1 && ss.pbk.size() > 0; }, -kHuge, kHuge,
                      kLostSediment, [] {
                        SED_STATE& s = sedstate;
                        if (s.pbk1.size1() != s.pbk.size1() || s.pbk1.size2() != s.pbk.size2()) return;
                        for (int k = 1; k <= s.pbk.size2(); ++k)
                          for (int i = 1; i <= s.pbk.size1(); ++i) s.pbk1(i, k) = s.pbk(i, k, 1);
                      }));
    v.push_back(whole("Sediment_State", "Thicknesses", ss.db,
                      [sediment, &ss] { return sediment() && sedpar.nsed > 1 && ss.db.size() > 0; }, -kHuge, kHuge,
                      kLostSediment, [] {
                        if (sedstate.db1.size() == sedstate.db.size()) sedstate.db1 = sedstate.db;
                      }));
    SED_PARAMS& sp = sedpar;
    v.push_back(numbers(
        "Sediment_State", "Budget", Kind::F32, 2,
        [](std::vector<double>& x) { x = {sedpar.sed_cum_efflux, sedpar.sed_storage_start}; },
        [&sp](const std::vector<double>& x) {
          sp.sed_cum_efflux = static_cast<float>(x[0]);
          sp.sed_storage_start = static_cast<float>(x[1]);
        },
        within(-kHuge, kHuge), kLostSediment));
    v.back().present = [] { return sedpar.CALC_SEDIMENT_TRANSPORT && sedpar.GLOBAL_SEDIMENT_BUDGET; };

    // ---- A steered run: the wave records taken, the fields of the last two wave times on the flow
    // cells and their times, the cells wet since the last exchange, the roller and the wave model's
    // bed, which the transfers move.
    // The wave grid is set up after the file is read: its arrays are read at the length the file
    // gives and checked against the grid when they are put back.
    const auto steered = [] { return run_control.runmode == RUN_STEERING; };
    COUPLING_DATA& cp = coupling;
    v.push_back(numbers(
        "Wave_State", "Records", Kind::I32, 1, [](std::vector<double>& x) { x = {static_cast<double>(steering.nwaverec)}; },
        [&cp](const std::vector<double>& x) { cp.resume_records = static_cast<int>(x[0]); }, within(1, 2147483647.0),
        kLostWaves));
    v.back().present = steered;
    v.back().early = true;
    v.push_back(numbers(
        "Wave_State", "Times", Kind::F32, 4,
        [](std::vector<double>& x) {
          const COUPLING_DATA& c = coupling;
          x = {c.wave_time_prev, c.wave_time_next, c.tide_flow, c.tide_wave};
        },
        [&cp](const std::vector<double>& x) {
          cp.wave_time_prev = static_cast<float>(x[0]);
          cp.wave_time_next = static_cast<float>(x[1]);
          cp.tide_flow = static_cast<float>(x[2]);
          cp.tide_wave = static_cast<float>(x[3]);
        },
        within(-kHuge, kHuge), kLostWaves));
    v.back().present = steered;
    WAVE_FORCING_FIELDS& w = wavefields;
    const std::vector<std::pair<const char*, Array1<float>*>> levels = {
        {"Next_Forcing_X", &w.wavestrx_next}, {"Next_Forcing_Y", &w.wavestry_next},
        {"Next_Height", &w.Whgt_next},         {"Next_Period", &w.Wper_next},
        {"Next_Direction_X", &w.wunitx_next},  {"Next_Direction_Y", &w.wunity_next},
        {"Next_Breaking", &w.wbrkind_next},    {"Next_Dissipation", &w.wavediss_next},
        {"Previous_Forcing_X", &w.wavestrx_prev}, {"Previous_Forcing_Y", &w.wavestry_prev},
        {"Previous_Height", &w.Whgt_prev},         {"Previous_Period", &w.Wper_prev},
        {"Previous_Direction_X", &w.wunitx_prev},  {"Previous_Direction_Y", &w.wunity_prev},
        {"Previous_Breaking", &w.wbrkind_prev},    {"Previous_Dissipation", &w.wavediss_prev},
        {"Wet_Since_Exchange", &w.wetflag_wav}};
    for (const auto& [name, a] : levels) {
      v.push_back(whole("Wave_State", name, *a, steered, -kHuge, kHuge, kLostWaves));
      v.back().size = [] { return grid.ncellsD; };
    }
    ROLLER_DATA& r = roller;
    std::vector<std::pair<const char*, Array2<float>*>> planes = {{"Wave_Depth", &wave.depth0}};
    for (const auto& pr : std::vector<std::pair<const char*, Array2<float>*>>{
               {"Roller_Energy", &r.Er2w}, {"Roller_Dissipation", &r.Drw}, {"Roller_Force_X", &r.Frxw},
               {"Roller_Force_Y", &r.Fryw}})
      planes.push_back(pr);
    for (const auto& [name, a] : planes) {
      const bool is_roller = a != &wave.depth0;
      v.push_back(whole("Wave_State", name, *a,
                        [steered, is_roller] { return steered() && (!is_roller || roller.roller_on); }, -kHuge, kHuge,
                        kLostWaves));
      v.back().size = [] { return -1; };
      Array2<float>* plane = a;
      const std::string full = std::string("Wave_State/") + name;
      v.back().put = [plane, full](const std::vector<double>& x) {
        if (plane->size() != static_cast<int>(x.size()) || plane->size() != coupling.nijw)
          fatal_stop(Channel::Both, {"ERROR: Hot Start File is not of this wave grid: " + rtrim(hotstart.ic_file),
                                     "  " + full + " holds " + std::to_string(x.size()) + " values; the wave grid has " +
                                         std::to_string(coupling.nijw) + " points."});
        for (size_t i = 0; i < x.size(); ++i) plane->data()[i] = static_cast<float>(x[i]);
      };
    }
    return v;
  }();
  return t;
}

// The values read, by item, until the set-up puts them back.
std::map<const Carried*, std::vector<double>> held;

[[noreturn]] void write_failed(const std::string& what, const std::string& file) {
  fatal_stop(Channel::Both, {"ERROR: COULD NOT WRITE DATASET - " + what, " File: " + file}, kPressReturn);
}

// The group `name` of the file, made when it is not there yet.
hid_t open_or_create(hid_t file, const std::string& name, bool& ok) {
  bool exists = false;
  hid_t g = -1;
  ok = ovPathExists(file, name, exists) >= 0;
  if (!ok) return -1;
  if (exists)
    ok = ovOpenGroup(file, name, g) >= 0;
  else
    ok = ovCreateGenericGroup(file, name, g) > 0;
  return ok ? g : -1;
}

int write_item(hid_t g, const Carried& c, const std::vector<double>& v) {
  const int n = static_cast<int>(v.size());
  switch (c.kind) {
    case Kind::I32: {
      std::vector<int> x(v.begin(), v.end());
      return ovWriteIntProperty(g, c.name, n, x.data(), -1);
    }
    case Kind::F64:
      return ovWriteDoubleProperty(g, c.name, n, v.data(), -1);
    case Kind::F32:
    default: {
      std::vector<float> x(v.size());
      for (size_t i = 0; i < v.size(); ++i) x[i] = static_cast<float>(v[i]);
      return ovWriteFloatProperty(g, c.name, n, x.data(), -1);
    }
  }
}

// The values of item c in group g: false when missing or of another length.
bool read_item(hid_t g, const Carried& c, int n, std::vector<double>& v) {
  int count = -1;
  if (ovGetPropertyCount(g, c.name, count) < 0 || count < 0 || (n >= 0 && count != n)) return false;
  n = count;
  v.assign(static_cast<size_t>(n), 0.0);
  switch (c.kind) {
    case Kind::I32: {
      std::vector<int> x(static_cast<size_t>(n));
      if (ovReadIntProperty(g, c.name, n, x.data()) < 0) return false;
      for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = x[static_cast<size_t>(i)];
      return true;
    }
    case Kind::F64:
      return ovReadDoubleProperty(g, c.name, n, v.data()) >= 0;
    case Kind::F32:
    default: {
      std::vector<float> x(static_cast<size_t>(n));
      if (ovReadFloatProperty(g, c.name, n, x.data()) < 0) return false;
      for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = x[static_cast<size_t>(i)];
      return true;
    }
  }
}

}  // namespace

bool outside_run_range(double v, double lo, double hi, std::string& what) {
  if (std::isnan(v)) {
    what = "a value that is not a number (NaN)";
    return true;
  }
  if (std::isinf(v)) {
    what = std::string("a value that is not a number (") + (v > 0 ? "Infinity" : "-Infinity") + ")";
    return true;
  }
  if (v < lo || v > hi) {
    what = fmt::format("the value {}, beyond what a run holds", v);
    return true;
  }
  return false;
}

void write_hotstart_carried(hid_t file, const std::string& name) {
  std::map<std::string, std::vector<const Carried*>> groups;
  for (const Carried& c : table())
    if (c.present()) groups[c.group].push_back(&c);
  const float t = flow_time.timehrs;
  for (const auto& [group, items] : groups) {
    bool ok = false;
    OvGroupCloser g;
    g.group = open_or_create(file, group, ok);
    if (!ok) write_failed(group, name);
    // Flow_State has its own time already.
    bool has_time = false;
    if (ovPropertyExists(g.group, "Time", has_time) < 0) write_failed(group + "/Time", name);
    if (!has_time && ovWriteFloatProperty(g.group, "Time", 1, &t, -1) < 0) write_failed(group + "/Time", name);
    std::vector<double> v;
    for (const Carried* c : items) {
      c->get(v);
      if (write_item(g.group, *c, v) < 0) write_failed(group + "/" + c->name, name);
    }
  }
}

bool read_hotstart_carried(hid_t file, float time, std::string& reason, std::vector<std::string>& lost) {
  held.clear();
  lost.clear();
  std::set<std::string> lost_seen;
  const auto lose = [&](const char* what) {
    if (lost_seen.insert(what).second) lost.push_back(what);
  };
  std::map<std::string, hid_t> opened;  // the groups of this time; -1 where absent or of another time
  const auto group_of = [&](const std::string& name) {
    const auto it = opened.find(name);
    if (it != opened.end()) return it->second;
    hid_t g = -1;
    bool exists = false;
    if (ovPathExists(file, name, exists) >= 0 && exists && ovOpenGroup(file, name, g) >= 0) {
      float t = 0.0f;
      int count = 0;
      if (ovGetPropertyCount(g, "Time", count) < 0 || count != 1 || ovReadFloatProperty(g, "Time", 1, &t) < 0 ||
          t != time) {
        ovCloseGroup(g);
        g = -1;
      }
    } else {
      g = -1;
    }
    opened[name] = g;
    return g;
  };
  bool ok = true;
  std::vector<double> v;
  for (const Carried& c : table()) {
    if (!c.present()) continue;
    const hid_t g = group_of(c.group);
    if (g < 0 || !read_item(g, c, c.size(), v)) {
      lose(c.lost);
      continue;
    }
    for (size_t i = 0; i < v.size(); ++i) {
      std::string what;
      if (!c.ok(static_cast<int>(i) + 1, v[i], what)) {
        reason = "Its array " + std::string(c.group) + "/" + c.name + " holds " + what +
                 (v.size() > 1 ? " at entry " + std::to_string(i + 1) : "");
        ok = false;
        break;
      }
    }
    if (!ok) break;
    held[&c] = v;
  }
  for (const auto& [name, g] : opened)
    if (g >= 0) ovCloseGroup(g);
  if (!ok) {
    held.clear();
    return false;
  }
  // The step control and the wave state hold together: all of each or none.
  std::set<std::string> partial;
  for (const Carried& c : table())
    if (together(c.group) && c.present() && held.find(&c) == held.end()) partial.insert(c.group);
  for (const Carried& c : table())
    if (partial.count(c.group) > 0) held.erase(&c);
  for (const Carried& c : table()) {
    const auto it = held.find(&c);
    if (!c.early || it == held.end()) continue;
    c.put(it->second);
    held.erase(it);
  }
  return true;
}

bool hotstart_carries(const std::string& group, const std::string& name) {
  for (const auto& [c, v] : held)
    if (group == c->group && name == c->name) return true;
  return false;
}

void restore_hotstart_carried() {
  for (const auto& [c, v] : held) c->put(v);
  held.clear();
}

void drop_hotstart_carried() { held.clear(); }

}  // namespace tav
