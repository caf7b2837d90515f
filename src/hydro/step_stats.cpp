// The step maxima: p, u and v of largest magnitude over the wet cells, with their cells. The
// convergence test reads them after every pass; the line closes a step. Equal magnitudes go to
// the lowest cell index whatever the thread count, as a serial search would give.
#include <array>
#include <cmath>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/hydro.h"

namespace tav {

namespace {

struct Largest {
  float value = 0.0f;
  int cell = 1;
};

// The signed values of largest magnitude (strictly above 0) of p, u and v over the wet cells, in
// one pass.
const Array1<float>& puv(int k) { return k == 0 ? flow.p : k == 1 ? flow.u : flow.v; }
float magnitude(int i, int k) { return flow.iwet(i) == 1 ? std::fabs(puv(k)(i)) : -1.0f; }

OrderedMaxesInRegion<3, float> puv_parts;

std::array<Largest, 3> largest_puv(const std::array<Extreme<float>, 3>& e) {
  std::array<Largest, 3> out{};
  for (size_t k = 0; k < 3; ++k)
    if (e[k].index != 0 && e[k].value > 0.0f) out[k] = {puv(static_cast<int>(k))(e[k].index), e[k].index};
  return out;
}


}  // namespace

std::string step_stat_line() {
  const HYDRO_PARAMS& h = hydro;
  return "   WSE(" + fmt_I(h.ipstepmax, 6) + ")=" + fmt_F(h.pstepmax / 9.81f, 9, 4) + ", U(" +
         fmt_I(h.iustepmax, 6) + ")=" + fmt_F(h.ustepmax, 8, 4) + ", V(" + fmt_I(h.ivstepmax, 6) +
         ")=" + fmt_F(h.vstepmax, 8, 4);
}

static void step_stat(const std::array<Extreme<float>, 3>& e, int print) {
  HYDRO_PARAMS& h = hydro;
  const auto [p, u, v] = largest_puv(e);
  h.pstepmax = p.value;
  h.ustepmax = u.value;
  h.vstepmax = v.value;
  h.ipstepmax = shown_cell_id(p.cell);
  h.iustepmax = shown_cell_id(u.cell);
  h.ivstepmax = shown_cell_id(v.cell);
  if (print == 0) return;
  if (!(std::fabs(h.pstepmax) <= 100000.0f && std::fabs(h.ustepmax) <= 1000.0f && std::fabs(h.vstepmax) <= 1000.0f))
    return;
  const std::string line = step_stat_line();
  con(line);
  diag(line);
}

void FLOW_STEP_STAT(int print) { step_stat(ordered_maxes<3>(1, grid.ncells, magnitude), print); }

void step_stat_begin() { puv_parts.begin(); }
void step_stat_pass() { puv_parts.part(1, grid.ncells, magnitude); }
void step_stat_cells(int lo, int hi) { puv_parts.add(lo, hi, magnitude); }
void step_stat_from_pass(int print) { step_stat(puv_parts.total(), print); }

}  // namespace tav
