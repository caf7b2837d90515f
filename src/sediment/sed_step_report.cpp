// The sediment step's report line and the dump of one cell.
//
// The report line names, over the wet cells, the largest total-load concentration, the bed change
// of largest magnitude and, with several classes, the surface-composition change of largest
// magnitude, each with its cell. The comparisons are strict, starting from 0 at cell 1, so among
// equal values the lowest cell index wins; the threads' partial results are merged in thread
// order with the same strict tests, so the cell reported does not depend on the thread count or
// on timing.
#include <cmath>
#include <limits>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/linsys.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"

namespace tav {

namespace {

constexpr float kNotCounted = std::numeric_limits<float>::quiet_NaN();

// A value and its cell as the report starts them: 0 at cell 1.
struct Largest {
  float value = 0.0f;
  int cell = 1;
};

// The largest of mag(i) over the active cells (a NaN term does not count), taken only when it
// exceeds 0; value(i) is what is reported for the winning cell.
template <typename Mag, typename Value>
Largest largest(Mag mag, Value value) {
  const Extreme<float> e = ordered_max(1, grid.ncells, mag);
  Largest r;
  if (e.index != 0 && e.value > 0.0f) r = {value(e.index), e.index};
  return r;
}

// The cell as the grid names it: its full-grid ID where the grid has regular cells, its element
// number in the file on a mesh.
int reported_cell(int i) {
  const GRID_DATA& g = grid;
  if (g.nregcells > 0 || g.npolycells > 0) return shown_cell_id(i);
  return i;
}

std::string cell_value(const char* label, int cell, float value) {
  return std::string(label) + fmt_I(reported_cell(cell), 6) + ")=" + fmt_F(value, 9, 5);
}

}  // namespace

void SED_STEP_STAT() {
  const SED_STATE& s = sedstate;
  const FLOW_STATE& f = flow;
  const int nsed = sedpar.nsed;

  const Largest c = largest([&](int i) { return f.iwet(i) == 1 ? s.Ct(i) : kNotCounted; },
                            [&](int i) { return s.Ct(i); });
  const Largest d = largest([&](int i) { return f.iwet(i) == 1 ? std::fabs(s.dzb(i)) : kNotCounted; },
                            [&](int i) { return s.dzb(i); });
  std::string line = cell_value("   Ct(", c.cell, c.value) + cell_value(", dzb(", d.cell, d.value);

  if (nsed >= 2) {
    // Within a cell the first class of largest magnitude wins, as in a scan of cells then classes.
    auto cell_change = [&](int i, float& signed_change) {
      float m = 0.0f;
      signed_change = 0.0f;
      for (int k = 1; k <= nsed; ++k) {
        const float dp = s.pbk1(i, k) - s.pbk(i, k, 1);
        if (std::fabs(dp) > m) {
          m = std::fabs(dp);
          signed_change = dp;
        }
      }
      return m;
    };
    const Largest pc = largest(
        [&](int i) {
          float dp;
          return f.iwet(i) == 1 ? cell_change(i, dp) : kNotCounted;
        },
        [&](int i) {
          float dp;
          cell_change(i, dp);
          return dp;
        });
    line += cell_value(", dpbk(", pc.cell, pc.value);
  }
  both_lines({line});
}

void SED_CELL_DUMP(int i, int ks) {
  const SED_STATE& s = sedstate;
  const FLOW_STATE& f = flow;
  const GRID_DATA& g = grid;
  auto row = [](const char* label, float v) { con(std::string(" ") + label + list_item(v)); };
  con("");
  const int id = shown_cell_id(i);
  con(" id=" + list_item(id) + " ks=" + list_item(ks));
  row("Ctk1(i,ks) ", s.Ctk1(i, ks));
  row("Ctk(i,ks) ", s.Ctk(i, ks));
  row("Ctkstar(i,ks) ", s.Ctkstar(i, ks));
  row("CtstarP(i,ks) ", s.CtstarP(i, ks));
  row("pbk(i,ks,1) ", s.pbk(i, ks, 1));
  row("Sb(i,ks) ", s.Sb(i, ks));
  row("alphat(i)", s.alphat(i));
  row("su(i) ", linsys.su(i));
  row("sp(i) ", linsys.sp(i));
  row("h(i) ", f.h(i));
  row("eta(i) ", f.eta(i));
  row("zb(i) ", g.zb(i));
  row("dzb(i) ", s.dzb(i));
  row("uv(i) ", f.uv(i));
  if (run_control.runmode >= RUN_STEERING) {
    const WAVE_FORCING_FIELDS& w = wavefields;
    row("Whgt(i) ", w.Whgt(i));
    row("Worb(i) ", w.Worb(i));
    row("Wper(i) ", w.Wper(i));
  }
}

}  // namespace tav
