// Wave to flow: after each wave run of a steered simulation the wave model's results become the
// flow model's wave forcing at the next wave time. The wave model marches its grid turned by a
// quarter turn times grid_orient (imod here), so its result planes are read through the
// orientation map back into the wave grid's own layout, and the vectors, which it gives in the
// marching frame's axes, are turned back by imod quarter turns along with the difference of the
// two grids' angles once they reach the flow cells.
//
// The order of the steps matters: the dry points are marked as breaking before every smoothing
// pass of the breaking indicator (so that it rises towards 1 along a shoreline), and the forcing
// is multiplied by the smoothed indicator after its own smoothing, whatever the pass counts, so
// that it vanishes wherever the indicator does. The roller comes last on the wave grid.
//
// Every loop writes only its own point or cell, so the thread count changes no bit; the eight
// interpolations to the cells are one pass over the cells, each cell's stencil read once.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "core/stop.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "services/calendar.h"
#include "services/run_records.h"
#include "solvers/solvers.h"
#include "steering/steering.h"
#include "wave/wave.h"

namespace tav {

namespace {

// Below this many points a wave-grid loop stays on the calling thread.
constexpr int kParallelPoints = 4096;

int min_columns() { return coupling.nijw >= kParallelPoints ? 2 : 1 << 30; }

// The record index of the wave run as the integer it encodes; an index beyond the integers
// (not a date) is held at their ends, and one that is not a number becomes 0.
int record_index(double idate) {
  if (!(idate == idate)) return 0;
  if (idate >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (idate <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(idate);
}

// The bilinear stencil of flow cell c on the wave grid; `inside` false for a cell outside it.
struct Stencil {
  bool inside = false;
  int i0 = 0, j0 = 0, i1 = 0, j1 = 0;
  float w1 = 0.0f, w2 = 0.0f, w3 = 0.0f, w4 = 0.0f;

  explicit Stencil(int c) {
    const COUPLING_DATA& cp = coupling;
    i0 = cp.wf_ij(c, 1);
    j0 = cp.wf_ij(c, 2);
    inside = i0 >= 1 && j0 >= 1;
    if (!inside) return;
    i1 = std::min(i0 + 1, cp.niw);
    j1 = std::min(j0 + 1, cp.njw);
    w1 = cp.wf_wgt(c, 1);
    w2 = cp.wf_wgt(c, 2);
    w3 = cp.wf_wgt(c, 3);
    w4 = cp.wf_wgt(c, 4);
  }
  float of(const Array2<float>& s) const {
    if (!inside) return 0.0f;
    return w1 * s(i0, j0) + w2 * s(i1, j0) + w3 * s(i1, j1) + w4 * s(i0, j1);
  }
};

// Step 2: the seven result planes of the wave model into the eight wave-grid fields.
void copy_results() {
  const WAVE_STATIC_ARRAYS& wv = wave;
  WAVEGRID_FIELDS& g = wavegrid;
  const int ni = coupling.niw, nj = coupling.njw;
  const int code = wv.grid_orient >= 0 && wv.grid_orient <= 2 ? wv.grid_orient : 3;
  const float rho = hydro.rhow;
  // A calm sea's 0.01 m is the wave model's floor for its own outputs, not waves: the flow takes
  // none, so that no mass flux, orbital velocity or roller comes of it.
  const bool calm = wv.no_waves;
  // In orientations 1 and 3 the frame is the grid transposed: walked in tiles, so that the lines
  // of the seven source planes a tile reads stay in the cache while it is copied.
  constexpr int kTile = 32;
  const int tiles = (nj + kTile - 1) / kTile;
  parallel_for(
      0, tiles - 1,
      [&](int t) {
        const int j0 = t * kTile + 1, j1 = std::min(nj, j0 + kTile - 1);
        for (int i0 = 1; i0 <= ni; i0 += kTile) {
          const int i1 = std::min(ni, i0 + kTile - 1);
          for (int j = j0; j <= j1; ++j) {
            for (int i = i0; i <= i1; ++i) {
              const CellIJ s = orient_to_frame(code, i, j, ni, nj);
              const float f = static_cast<float>(wv.brk_flag(s.i, s.j));
              const float dir = wv.wave_dir(s.i, s.j) * 0.0174533f;
              g.wxrs1(i, j) = wv.rs_fx(s.i, s.j);
              g.wyrs1(i, j) = wv.rs_fy(s.i, s.j);
              g.wheight(i, j) = calm ? 0.0f : wv.wave_hgt(s.i, s.j);
              g.wperiod(i, j) = wv.wave_per(s.i, s.j);
              g.wbreak(i, j) = std::fmax(f, 0.0f);
              // The flag itself, not its clamp: a negative flag turns the dissipation's sign.
              g.wdissip(i, j) = -wv.brk_diss(s.i, s.j) * rho * f;
              g.wcos(i, j) = std::cos(dir);
              g.wsin(i, j) = std::sin(dir);
            }
          }
        }
      },
      coupling.nijw >= kParallelPoints ? 1 : 1 << 30);
}

// Step 5, one pass: every point no deeper than the drying depth counts as breaking.
void mark_dry_breaking() {
  const COUPLING_DATA& cp = coupling;
  WAVEGRID_FIELDS& g = wavegrid;
  const float hdry = hydro.hdry;
  parallel_for(
      1, cp.njw,
      [&](int j) {
        for (int i = 1; i <= cp.niw; ++i)
          if (cp.htot_wav(i, j) <= hdry) g.wbreak(i, j) = 1.0f;
      },
      min_columns());
}

}  // namespace

void INTPOLATE_WAVFL(const Array2<float>& source, Array1<float>& target) {
  parallel_for(1, grid.ncellsD, [&](int c) { target(c) = Stencil(c).of(source); });
}

void WAVEGRID_NAN_CHECK(int niw, int njw, Array2<float>& field, const std::string& label, int& found) {
  DiagBlock log;
  for (int i = 1; i <= niw; ++i) {
    for (int j = 1; j <= njw; ++j) {
      if (!is_nan(field(i, j))) continue;
      both(label + "(" + fmt_I(i, 5) + fmt_I(j, 5) + ")=" + list_item(field(i, j)));
      field(i, j) = 0.0f;
      found = 1;
    }
  }
}

void GETWAVE() {
  const COUPLING_DATA& cp = coupling;
  WAVEGRID_FIELDS& g = wavegrid;
  WAVE_FORCING_FIELDS& wf = wavefields;
  const STEERING_SETTINGS& st = steering;
  const int imod = wave.grid_orient;
  const int ni = cp.niw, nj = cp.njw;

  // 1. Which run this is.
  const int index = record_index(wave.idate);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, form = 0;
  READ_DATE_INT(index, year, month, day, hour, minute, second, form);
  con(" Starting wave-to-flow interpolation");
  con("  imod=" + fmt_I(imod, 3));
  con("  Wave index = " + fmt_I(index, 10));
  con("  Wave date = " + fmt_I(year, 4) + " " + fmt_I(month, 2) + " " + fmt_I(day, 2) + " " + fmt_I(hour, 2) + " " +
      fmt_I(minute, 2) + " " + fmt_I(second, 2));

  // 2. The results, in the wave grid's layout.
  copy_results();

  // 3. In debug mode a NaN anywhere in the six fields stops the run, once all six are scanned.
  if (run_control.debugmode) {
    int found = 0;
    WAVEGRID_NAN_CHECK(ni, nj, g.wxrs1, "wxrs1", found);
    WAVEGRID_NAN_CHECK(ni, nj, g.wyrs1, "wyrs1", found);
    WAVEGRID_NAN_CHECK(ni, nj, g.wheight, "wheight", found);
    WAVEGRID_NAN_CHECK(ni, nj, g.wperiod, "wperiod", found);
    WAVEGRID_NAN_CHECK(ni, nj, g.wcos, "wcos", found);
    WAVEGRID_NAN_CHECK(ni, nj, g.wsin, "wsin", found);
    if (found) fatal_stop(Channel::Both, {"ERROR: NaN values in wave model results"}, "", false);
  }

  // 4. The momentum of the wave mass flux.
  if (hydro.waveflux) WAVE_FLUX_FORCING();

  // 5-9. Smoothing, and the forcing confined to where waves break.
  for (int pass = 1; pass <= st.nsmoothbreak; ++pass) {
    mark_dry_breaking();
    SMOOTH_WAVEGRID_SCAL(g.wbreak, 1, 0);
  }
  if (st.nsmoothdiss > 0) SMOOTH_WAVEGRID_SCAL(g.wdissip, st.nsmoothdiss, 0);
  if (st.nsmoothstress > 0) SMOOTH_WAVEGRID_VEC(g.wxrs1, g.wyrs1, st.nsmoothstress);
  parallel_for(
      1, nj,
      [&](int j) {
        for (int i = 1; i <= ni; ++i) {
          g.wxrs1(i, j) = g.wxrs1(i, j) * g.wbreak(i, j);
          g.wyrs1(i, j) = g.wyrs1(i, j) * g.wbreak(i, j);
        }
      },
      min_columns());
  if (st.nsmoothper > 0) SMOOTH_WAVEGRID_SCAL(g.wperiod, st.nsmoothper, 0);

  // 10. The roller's force and dissipation.
  if (roller.roller_on) ROLLER_EVAL();

  // 11-12. The eight fields onto the cells at the next wave time, bounded.
  parallel_for(1, grid.ncellsD, [&](int c) {
    const Stencil s(c);
    wf.wavestrx_next(c) = s.of(g.wxrs1);
    wf.wavestry_next(c) = s.of(g.wyrs1);
    wf.Whgt_next(c) = s.of(g.wheight);
    wf.Wper_next(c) = s.of(g.wperiod);
    wf.wunitx_next(c) = s.of(g.wcos);
    wf.wunity_next(c) = s.of(g.wsin);
    wf.wbrkind_next(c) = s.of(g.wbreak);
    wf.wavediss_next(c) = s.of(g.wdissip);
    if (wf.wbrkind_next(c) < 0.0f) wf.wbrkind_next(c) = 0.0f;
    if (wf.Wper_next(c) < 1.0f) wf.Wper_next(c) = 1.0f;
  });

  // 13. Into the flow grid's axes, undoing the marching frame's quarter turns.
  float A = grid.gridangle - cp.anglew;
  if (imod == 1) A = A - 90.0f;
  if (imod == 2) A = A - 180.0f;
  if (imod == 3) A = A + 90.0f;
  const int n = grid.ncellsD;
  ROTATE_VECTOR(n, n, A, wf.wavestrx_next.data(), wf.wavestry_next.data());
  ROTATE_VECTOR(n, n, A, wf.wunitx_next.data(), wf.wunity_next.data());

  con(" Wave-to-flow interpolation complete");
}

}  // namespace tav
