// The explicit forcing at a cell, term by term.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "support/dispersion_fields.h"
#include "numerics/der_lib.h"

namespace tav::testing_boundary {
namespace {

// A 4 x 4 basin of 10 m cells, 3 m deep, the current (0.75, -0.5) over a mass flux (0.25, 0.125).
class FlowForce : public ::testing::Test {
 protected:
  // Runs before the test and again by hand before each case of EachTermAlone. flow_on_grid
  // replaces the wind, wave, quasi-3D, friction and run-control records, so switches set by one
  // case do not reach the next. Its fresh records then get their arrays sized here again.
  void SetUp() override {
    make_uniform_cart(4, 4, 10.0f);
    flow_on_grid(3.0f);
    flow.u.fill(0.75f);
    flow.v.fill(-0.5f);
    flow.us.fill(0.25f);
    flow.vs.fill(0.125f);
    flow_time.ramp = 0.5f;
    for (Array1<float>* a : {&wind.tauwindx, &wind.tauwindy, &wind.uwind, &wind.vwind, &wind.windcoef, &wind.dpatmx,
                             &wind.dpatmy}) {
      a->resize(grid.ncellsD);
      a->fill(0.0f);
    }
    for (Array1<float>* a : {&q3d.f3dxx, &q3d.f3dxy, &q3d.f3dyy}) a->resize(grid.ncellsD);
    // Fields linear in x and y give known slopes. In x the dispersion sum is 0.02 + 0.03 = 0.05,
    // in y 0.01 - 0.04 = -0.03. The loop runs to ncellsD so that the outside cells hold values
    // too.
    for (int i = 1; i <= grid.ncellsD; ++i) {
      q3d.f3dxx(i) = 0.02f * grid.x(i);
      q3d.f3dxy(i) = 0.03f * grid.y(i) + 0.01f * grid.x(i);
      q3d.f3dyy(i) = -0.04f * grid.y(i);
    }
  }
  // Switches to a run with waves and sizes the wave arrays at zero, so a case that fills one of
  // them gets only that term. Call it after flow_on_grid, which resets both records, and before
  // filling a wave array.
  static void waves() {
    run_control.runmode = RUN_STEERING;
    WAVE_FORCING_FIELDS& w = wavefields;
    for (Array1<float>* a : {&w.wavestrx, &w.wavestry, &w.Whgt, &w.Wper, &w.Wlen, &w.Worb, &w.Worbrep, &w.waveangle,
                             &w.wunitx, &w.wunity}) {
      a->resize(grid.ncellsD);
      a->fill(0.0f);
    }
  }
};

// Returns the derivative that DERX_CELL hands back through its last argument. Expected values
// built on it check the sign, ramp and pairing of the dispersion terms, not the derivative itself.
float derx(const Array1<float>& a, int i) {
  float d = 0.0f;
  DERX_CELL(i, a, d);
  return d;
}
float dery(const Array1<float>& a, int i) {
  float d = 0.0f;
  DERY_CELL(i, a, d);
  return d;
}

TEST_F(FlowForce, EachTermAlone) {
  const int c = cell(2, 3);
  struct Case {
    const char* what;
    std::function<void()> set;
    std::function<float()> fx, fy;
  };
  // Area of a 10 m x 10 m cell. The wind coefficient and fricsink are totals for a cell, so their
  // terms are divided by it.
  const float area = 100.0f;
  const std::vector<Case> cases = {
      {"a flow-only run without wind", [] {}, [] { return 0.0f; }, [] { return 0.0f; }},
      {"wind curve and wind field both add",
       [] {
         wind.windcurve_on = wind.windfield_on = true;
         wind.tauwindcx = 1e-4f;
         wind.tauwindcy = -2e-4f;
         wind.tauwindx.fill(3e-4f);
         wind.tauwindy.fill(5e-4f);
       },
       [] { return 1e-4f + 3e-4f; }, [] { return -2e-4f + 5e-4f; }},
      {"met stations fill the field",
       [] {
         // Only the station switch is on; windfield_on stays off, yet the field arrays must be
         // used.
         wind.metsta_on = true;
         wind.tauwindx.fill(3e-4f);
       },
       [] { return 3e-4f; }, [] { return 0.0f; }},
      {"Lagrangian frame, wind velocity u - us: nothing",
       [] {
         wind.windframe = 1;
         wind.windcurve_on = wind.windfield_on = true;
         wind.windcoef.fill(50.0f);
         // The moving frame has velocity u - us = 0.5 and v - vs = -0.625. Curve and field winds
         // both equal it, so the relative wind is zero although the coefficient is not.
         wind.uwindc = 0.75f - 0.25f;
         wind.vwindc = -0.5f - 0.125f;
         wind.uwind.fill(0.5f);
         wind.vwind.fill(-0.625f);
       },
       [] { return 0.0f; }, [] { return 0.0f; }},
      {"Lagrangian frame, relative wind times the coefficient per area",
       [] {
         wind.windframe = 1;
         wind.windcurve_on = true;
         wind.windcoef.fill(50.0f);
         // Relative wind is 2 - 0.5 = 1.5 in x and 0 + 0.625 in y; times 50 / 100 this gives 0.75
         // and 0.3125.
         wind.uwindc = 2.0f;
       },
       [&] { return (2.0f - 0.75f + 0.25f) * 50.0f / area; }, [&] { return (0.0f + 0.5f + 0.125f) * 50.0f / area; }},
      {"atmospheric pressure gradient times the depth",
       [] {
         wind.presfield_on = true;
         wind.dpatmx.fill(1e-3f);
         wind.dpatmy.fill(-2e-3f);
       },
       [] { return -1e-3f * 3.0f; }, [] { return 2e-3f * 3.0f; }},
      {"quasi-3D and mass flux need waves",
       [] {
         // waves() is left out on purpose: the run mode stays flow only, which must silence these
         // terms whatever their switches say.
         q3d.q3d_on = q3d.q3d_to_flow = true;
         hydro.waveflux = true;
         fric.bblstream = true;
         fricarr.fricsink.fill(7.0f);
       },
       [] { return 0.0f; }, [] { return 0.0f; }},
      {"radiation stress",
       [] {
         waves();
         wavefields.wavestrx.fill(2e-3f);
         wavefields.wavestry.fill(-1e-3f);
       },
       [] { return 2e-3f; }, [] { return -1e-3f; }},
      {"streaming along the wave direction",
       [] {
         waves();
         fric.bblstream = true;
         // The stress is split by the unit vector (0.6, 0.8). The 0.001 in the expected value is
         // the roughness length z0b set by flow_on_grid.
         wavefields.Worbrep.fill(0.4f);
         wavefields.Wper.fill(9.0f);
         wavefields.Wlen.fill(60.0f);
         wavefields.wunitx.fill(0.6f);
         wavefields.wunity.fill(0.8f);
       },
       [] { return BBL_STREAMING_STRESS(0.001f, 0.4f, 9.0f, 60.0f) * 0.6f / 1025.0f; },
       [] { return BBL_STREAMING_STRESS(0.001f, 0.4f, 9.0f, 60.0f) * 0.8f / 1025.0f; }},
      {"quasi-3D dispersion, ramped",
       [] {
         waves();
         q3d.q3d_on = q3d.q3d_to_flow = true;
       },
       [&] { return -(derx(q3d.f3dxx, c) + dery(q3d.f3dxy, c)) * 0.5f; },
       [&] { return -(derx(q3d.f3dxy, c) + dery(q3d.f3dyy, c)) * 0.5f; }},
      {"bottom friction of the mass flux",
       [] {
         waves();
         hydro.waveflux = true;
         fricarr.fricsink.fill(7.0f);
       },
       [&] { return 7.0f * 0.25f / area; }, [&] { return 7.0f * 0.125f / area; }},
  };
  for (const Case& k : cases) {
    SetUp();
    k.set();
    // Expected values are computed only after set() has run, since some read the fields as they
    // then stand.
    const float fx = k.fx(), fy = k.fy();
    EXPECT_FLOAT_EQ(FLOW_FORCE_X(c), fx) << k.what;
    EXPECT_FLOAT_EQ(FLOW_FORCE_Y(c), fy) << k.what;
  }
  // The dispersion derivatives of the fixture are not zero, so the skipped term was a real one.
  EXPECT_NE(derx(q3d.f3dxx, c), 0.0f);
  // Without any forcing every cell gives 0.
  SetUp();
  for (int i = 1; i <= grid.ncells; ++i) {
    EXPECT_EQ(FLOW_FORCE_X(i), 0.0f) << i;
    EXPECT_EQ(FLOW_FORCE_Y(i), 0.0f) << i;
  }
}

// The dispersion term of set coefficient fields in a run with waves: on 16 m cells a field linear
// in x or y gives exactly its slope (ramped) where the four neighbours are wet, a uniform field
// nothing anywhere, and with QUASI3D_TO_FLOW or the mode off the term is left out.
TEST_F(FlowForce, DispersionOfSetCoefficientFields) {
  // 16 is a power of two, so dividing by the cell size adds no rounding and the results can be
  // compared with EXPECT_EQ.
  make_uniform_cart(6, 5, 16.0f);
  flow_on_grid(3.0f);
  waves();
  flow_time.ramp = 0.5f;
  // Outside cells are numbered above ncells, so a neighbour beyond that marks a cell on the
  // basin's edge, where a one-sided or missing neighbour could change the slope.
  auto inner = [](int i) {
    for (int k = 1; k <= grid.ncface(i); ++k)
      if (grid.cell2cell(i, k) > grid.ncells) return false;
    return true;
  };
  for (const support::DispersionField& c : support::dispersion_fields()) {
    SCOPED_TRACE(c.name);
    support::set_dispersion_field(c);
    for (const auto& [on, to_flow] : {std::pair{true, true}, std::pair{true, false}, std::pair{false, true}}) {
      q3d.q3d_on = on;
      q3d.q3d_to_flow = to_flow;
      // The factor is the term's minus sign times the ramp of 0.5; it applies only when both
      // switches are on.
      const float k = on && to_flow ? -0.5f : 0.0f;
      for (int i = 1; i <= grid.ncells; ++i) {
        if (!c.uniform && !inner(i)) continue;
        EXPECT_EQ(FLOW_FORCE_X(i), k * c.fx) << on << to_flow << " " << i;
        EXPECT_EQ(FLOW_FORCE_Y(i), k * c.fy) << on << to_flow << " " << i;
      }
    }
  }
}

}  // namespace
}  // namespace tav::testing_boundary
