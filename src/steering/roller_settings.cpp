// The surface roller's settings (defaults, cards, summary) and its set-up on the wave grid at the
// coupled start of a steered run.
#include <string>
#include <vector>

#include "cards/card_readers.h"
#include "cards/cards.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/text.h"
#include "services/run_records.h"
#include "steering/steering.h"

namespace tav {

namespace {

// Central spacings: two intervals inside, one at the ends. Forward spacings: the interval to the
// next point, the last repeating the one before. An axis of a single point has no interval; its
// cell size stands in for both (nothing is transported along such an axis anyway).
void spacings(const Array1<float>& x, const Array1<float>& d, Array1<float>& two, Array1<float>& fwd) {
  const int n = x.size();
  two.resize(n);
  fwd.resize(n);
  if (n == 0) return;
  if (n == 1) {
    two(1) = d(1);
    fwd(1) = d(1);
    return;
  }
  two(1) = x(2) - x(1);
  two(n) = x(n) - x(n - 1);
  for (int i = 2; i <= n - 1; ++i) two(i) = x(i + 1) - x(i - 1);
  for (int i = 1; i <= n - 1; ++i) fwd(i) = x(i + 1) - x(i);
  fwd(n) = fwd(n - 1);
}

// The scheme a word names: its leading letters as written, upper case only.
int scheme_of(const std::string& w) {
  if (w.compare(0, 3, "LAX") == 0) return 2;
  if (w.compare(0, 7, "UPWIND2") == 0 || w.compare(0, 3, "SOU") == 0) return 3;
  return 1;
}

}  // namespace

void ROLLER_DEFAULT() {
  ROLLER_DATA& r = roller;
  r.roller_on = false;
  r.roller_scheme = 1;
  r.roller_massflux = false;
  r.roller_diss = 0.1f;
  r.roller_eff = 1.0f;
  r.roller_tol = 0.001f;
}

void ROLLER_CARDS(const std::string& keyword, bool& found) {
  ROLLER_DATA& r = roller;
  found = true;
  if (keyword_is(keyword, {"CALC_ROLLER", "SURFACE_ROLLER", "ROLLER"})) {
    int status = 0;
    CARD_BOOLEAN(kCardUnit, r.roller_on, status);
  } else if (keyword_is(keyword, {"ROLLER_DISSIPATION_COEFFICIENT", "ROLLER_DISSIPATION_COEF"})) {
    card_value(r.roller_diss, at_least(0.0));
  } else if (keyword_is(keyword, {"ROLLER_EFFICIENCY_COEFFICIENT", "ROLLER_EFFICIENCY_COEF"})) {
    card_value(r.roller_eff, between(0.0, 1.0));  // a fraction
  } else if (keyword_is(keyword, {"ROLLER_NORM_TOLERANCE"})) {
    card_value(r.roller_tol, above(0.0));
  } else if (keyword_is(keyword, {"ROLLER_SCHEME", "ROLLER_TRANSPORT_SCHEME", "ROLLER_ADVECTION_SCHEME"})) {
    std::string w;
    card_word(w, kKeywordLen);
    r.roller_scheme = scheme_of(w);
  } else {
    found = false;
  }
}

void ROLLER_PRINT() {
  ROLLER_DATA& r = roller;
  // The roller lives on the wave grid of a steered run; elsewhere it has nothing to act on.
  if (r.roller_on && run_control.runmode != RUN_STEERING) {
    both("WARNING: CALC_ROLLER ON: the surface roller runs only in a run steered with the wave model;"
         " no roller in this run");
    r.roller_on = false;
    r.roller_massflux = false;
  }
  std::vector<std::string> l{""};
  if (!r.roller_on) {
    l.push_back("Roller Model:                   OFF");
  } else {
    l.push_back("Roller Model:                   ON");
    l.push_back(std::string("  Mass Flux:                    ") + (r.roller_massflux ? "ON" : "OFF"));
    l.push_back("  Dissipation Coefficient:     " + fmt_F(r.roller_diss, 6, 2));
    l.push_back("  Wave Breaking Efficiency:    " + fmt_F(r.roller_eff, 6, 2));
    l.push_back(std::string("  Transport Scheme:             ") +
                (r.roller_scheme == 1 ? "UPWIND1" : r.roller_scheme == 2 ? "LAX" : "UPWIND2"));
  }
  both_lines(l);
}

void ROLLER_INIT() {
  ROLLER_DATA& r = roller;
  const COUPLING_DATA& c = coupling;
  spacings(c.xw, c.dxw, r.dx2, r.dxf);
  spacings(c.yw, c.dyw, r.dy2, r.dyf);
  if (!r.roller_on) {
    r.roller_massflux = false;
    return;
  }
  for (Array2<float>* a : {&r.Er2w, &r.Drw, &r.Frxw, &r.Fryw}) a->resize(c.niw, c.njw);
}

}  // namespace tav
