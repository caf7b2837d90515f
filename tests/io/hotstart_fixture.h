// The hot-start tests' basin, its flow and sediment state, the writer's clock and the reader's
// initial-condition file.
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "hydro/friction.h"
#include "output_fixture.h"
#include "sediment/sed_formulas.h"
#include "support/grids.h"

namespace tav::testing_io {

inline int count_lines(const std::vector<std::string>& lines, const std::string& begin) {
  int n = 0;
  for (const auto& l : lines)
    if (l.rfind(begin, 0) == 0) ++n;
  return n;
}
inline bool has(const std::vector<std::string>& lines, const std::string& line) {
  for (const auto& l : lines)
    if (l == line) return true;
  return false;
}

class HotStartTest : public OutputTest {
 protected:
  // A 4 x 3 basin of 10 m cells, 2 m deep, every cell wet, every edge a wall; the dataset points
  // are the cells.
  void basin() {
    support::make_uniform_cart(4, 3, 10.0f);
    points_are_cells();
    support::wetdry_state(0, false);
    grid.zb.fill(-2.0f);
    for (int i = 1; i <= grid.ncellsD; ++i) {
      flow.p(i) = 9.81f * (0.1f + 0.01f * static_cast<float>(i));
      flow.u(i) = 0.1f * static_cast<float>(i);
      flow.v(i) = -0.05f * static_cast<float>(i);
    }
    hotstart.hs_file = path("Hot_Start.h5");
  }
  // Sediment of nsed classes in nlay layers with values that tell cell, class and layer apart.
  void sediment(int nsed, int nlay) {
    sedpar.CALC_SEDIMENT_TRANSPORT = true;
    sedpar.nsed = nsed;
    sedpar.nlay = nlay;
    sedpar.single_grain_size = nsed == 1;
    const int n = grid.ncellsD;
    // Classes doubling in size from 0.1 mm, each diameter the geometric centre of its class.
    sedstate.dlim.resize(nsed + 1);
    for (int k = 1; k <= nsed + 1; ++k) sedstate.dlim(k) = 1e-4f * std::pow(2.0f, static_cast<float>(k - 1));
    sedstate.diam.resize(nsed);
    for (int k = 1; k <= nsed; ++k) sedstate.diam(k) = std::sqrt(sedstate.dlim(k) * sedstate.dlim(k + 1));
    sedstate.Ctk.resize(n, nsed);
    sedstate.db.resize(n, nlay);
    sedstate.pbk.resize(n, nsed, nlay);
    for (int i = 1; i <= n; ++i) {
      for (int k = 1; k <= nsed; ++k) sedstate.Ctk(i, k) = 0.001f * static_cast<float>(i + 10 * k);
      for (int j = 1; j <= nlay; ++j) {
        sedstate.db(i, j) = 0.1f * static_cast<float>(j);
        for (int k = 1; k <= nsed; ++k) sedstate.pbk(i, k, j) = static_cast<float>(k) / static_cast<float>(nsed * j);
      }
    }
  }
  // What the capacity formulas read beyond the bed: the class properties of quartz in sea water
  // (the set-up's formulas and constants), the cell percentiles, a bed stress of 2 Pa under a
  // Manning n of 0.025 where the friction has not been evaluated, and the arrays the capacities
  // fill.
  static void capacity_state() {
    SED_PARAMS& p = sedpar;
    SED_STATE& s = sedstate;
    const int n = grid.ncellsD, nsed = p.nsed;
    p.sub_gravity = (p.SEDIMENT_DENSITY / hydro.rhow - 1.0f) * 9.81f;
    p.dstar_factor = std::cbrt(p.sub_gravity) / std::pow(hydro.viscw, 0.6666667f);
    p.watanabe_factor = p.A_COEFFICIENT_WATANABE / hydro.rhow / 9.81f;
    sedconst = sed_constants(p, hydro);
    FRIC_ARRAYS& fa = fricarr;
    for (auto [a, v] : {std::pair{&fa.taub, 2.0f}, std::pair{&fa.cfrict, 0.003f}, std::pair{&fa.cmann, 0.025f}})
      if (a->size() != n) {
        a->resize(n);
        a->fill(v);
      }
    for (Array1<float>* a : {&s.wsfall, &s.dstar, &s.tau_cr}) a->resize(nsed);
    for (int k = 1; k <= nsed; ++k) {
      s.dstar(k) = p.dstar_factor * s.diam(k);
      s.wsfall(k) = FALLVEL_SOULSBY(hydro.viscw, s.diam(k), s.dstar(k), 0.0f);
      s.tau_cr(k) = CRITSHIELDS_SOULSBY(s.dstar(k)) * (p.SEDIMENT_DENSITY - hydro.rhow) * 9.81f * s.diam(k);
    }
    if (s.d50.size() != n) {
      s.d50.resize(n);
      s.d50.fill(s.diam(1));
    }
    s.d90.resize(n);
    s.d90.fill(s.diam(nsed));
    for (Array2<float>* a : {&s.CtstarP, &s.rsk, &s.sedmix, &s.capaux})
      if (a->size() != n * nsed) a->resize(n, nsed);
  }
  // The driver's clock: steps of dt seconds from 0 to `hours`, the writer after each step.
  std::vector<std::string> run_steps(float dt, float hours) {
    flow_time = FLOW_TIME{};
    flow_time.dt = dt;
    while (flow_time.timehrs < hours - 1e-4f) {
      flow_time.timesec += dt;
      flow_time.timehrs = flow_time.timesec / 3600.0f;
      WRITE_HOTSTART();
    }
    HOTSTART_END();
    return console_lines();
  }
  // A state that differs everywhere from the one basin() set, so that a read shows.
  static void scramble() {
    flow.p.fill(-1.0f);
    flow.eta.fill(-1.0f);
    flow.u.fill(-1.0f);
    flow.v.fill(-1.0f);
  }
  void expect_state_equals(const FLOW_STATE& want) {
    for (int i = 1; i <= grid.ncells; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(flow.p(i), want.p(i));
      EXPECT_EQ(flow.u(i), want.u(i));
      EXPECT_EQ(flow.v(i), want.v(i));
      EXPECT_EQ(flow.eta(i), want.p(i) / 9.81f);
    }
  }
  void ic(const std::string& name) {
    hotstart.cold_start = false;
    hotstart.ic_file = path(name);
  }
};

}  // namespace tav::testing_io
