// The forcing of every open boundary at the current flow time, once per step before the outer
// iterations. What each record's description (series, constituents, parent windows, database
// tables) gives at time t is the target; the start-up ramp r blends it from the record's start
// values: stored = r target + (1 - r) start. The discharge of a flux boundary ramps from zero.
//
// Single precision throughout, as the equations use it: the tidal phases are formed in float from
// t + t0 and handed to the cosine unreduced, so a long run sees the phase rounding of its time.
// The constituent sums of the tidal and database kinds run over the cells in parallel, every
// cell adding its terms in constituent order, so the levels do not depend on the thread count.
#include <algorithm>
#include <cmath>
#include <vector>

#include "boundary/boundary.h"
#include "core/parallel.h"
#include "services/lagrange.h"
#include "services/run_records.h"
#include "solvers/solvers.h"
#include "tide/nesting.h"

namespace tav {

namespace {

// The weights of one look-up of a series at time t: window start s (the record's iser, moved
// forward in place) and d + 1 weights. Kinds with one value column per cell share one look-up.
struct SeriesWeights {
  float w[4] = {};
  int d = 0, s = 1;
};

SeriesWeights series_weights(int nser, const Array1<float>& tser, float t, int order, int& iser) {
  SeriesWeights sw;
  plagr_fit(nser, tser.data(), t, 4, sw.w, order, sw.d, iser);
  sw.s = iser;
  return sw;
}

float series_value(const SeriesWeights& sw, const float* values) { return plagr_eval(values, sw.w, sw.d, sw.s); }

// Column j of a (series time, cell) table.
const float* column(const Array2<float>& a, int j) {
  return a.data() + static_cast<size_t>(j - 1) * static_cast<size_t>(a.size1());
}

float blend(float r, float target, float start) { return r * target + (1.0f - r) * start; }

void blend_all(float r, Array1<float>& a, const Array1<float>& start, int n) {
  for (int j = 1; j <= n; ++j) a(j) = blend(r, a(j), start(j));
}

void flux_bc(FLUX_BC& b, float t, float r) {
  b.distwarned = false;
  if (b.qsource == 2) {
    const SeriesWeights sw = series_weights(b.nser, b.tser, t, b.tintorder, b.iser);
    b.qcur = r * series_value(sw, b.fser.data());
  } else {
    b.qcur = r * b.qconst;
  }
}

// A constituent sum costs a cosine a term: a boundary is worth a team from about 512 terms.
int sum_min_cells(int ncon) { return std::max(1, kTeamMinItems / std::max(1, ncon)); }

// Each cell's sum is its own, so the cells are divided among the threads.
void tidal_bc(TIDAL_BC& b, float t, float t0, float r) {
  parallel_for(
      1, b.nbcells, [&](int j) { b.wsebnd(j) = blend(r, TIDAL_LEVEL(b, j, t, t0), b.wsestart(j)); },
      sum_min_cells(b.ncon));
}

void wse_bc(WSE_BC& b, float t, float r) {
  float level = b.wseconst;
  if (b.nser >= 1) level = series_value(series_weights(b.nser, b.tser, t, b.tintorder, b.iser), b.fser.data());
  level += b.wseoffset;
  for (int j = 1; j <= b.nbcells; ++j) b.wsebnd(j) = blend(r, level + b.wsegrad(j), b.wsestart(j));
}

void multi_wse_bc(MULTI_WSE_BC& b, float t, float r) {
  const SeriesWeights sw = series_weights(b.nser, b.tser, t, b.tintorder, b.iser);
  for (int j = 1; j <= b.nbcells; ++j)
    b.wsebnd(j) = blend(r, series_value(sw, column(b.wser, j)) + b.wseoffset, b.wsestart(j));
}

// The offset is a level datum: it moves the levels, never the velocities.
void multi_wsevel_bc(MULTI_WSEVEL_BC& b, float t, float r) {
  const SeriesWeights sw = series_weights(b.nser, b.tser, t, b.tintorder, b.iser);
  for (int j = 1; j <= b.nbcells; ++j) {
    b.wsebnd(j) = blend(r, series_value(sw, column(b.wser, j)) + b.wseoffset, b.wsestart(j));
    b.ubnd(j) = blend(r, series_value(sw, column(b.user, j)), b.ustart(j));
    b.vbnd(j) = blend(r, series_value(sw, column(b.vser, j)), b.vstart(j));
  }
}

void parent_windows(PARENT_REC& p) {
  NEST_WSE_READ(p.wse_file, p.wse_path, p.npoints, p.time_scale, p.time_offset, p.wse_order, p.wse_nread,
                p.wse_times, p.wse_values, p.wse_reader);
  if (p.has_velocity)
    NEST_VEL_READ(p.vel_file, p.vel_path, p.npoints, p.time_scale, p.time_offset, p.vel_order, p.vel_nread,
                  p.vel_times, p.u_values, p.v_values, p.vel_reader);
}

// The parent of a nested record, or none when its position is not one of the parents.
PARENT_REC* parent_of(int parent) { return parent >= 1 && parent <= bnd.nparent ? &bnd.parentrec(parent) : nullptr; }

// wseoffset is printed with the boundary but not added: the parent's levels are on its datum.
void nest_wse_bc(NEST_WSE_BC& b, float r) {
  if (const PARENT_REC* p = parent_of(b.parent)) NEST_WSE_EVAL(b, *p);
  blend_all(r, b.wsebnd, b.wsestart, b.nbcells);
}

// The level follows the parent from the first step (it is not ramped); the velocities are.
void nest_wsevel_bc(NEST_WSEVEL_BC& b, float r) {
  if (const PARENT_REC* p = parent_of(b.parent)) {
    NEST_WSE_EVAL(b, *p);
    NEST_VEL_EVAL(b, *p);
  }
  blend_all(r, b.ubnd, b.ustart, b.nbcells);
  blend_all(r, b.vbnd, b.vstart, b.nbcells);
}

// The phase of constituent k at hours tt since 1 January of the start year, before the local
// phase is taken off.
float database_argument(const Array1<float>& speed, const Array1<float>& eqarg, int k, float tt) {
  return speed(k) * tt + eqarg(k);
}

std::vector<float> database_arguments(const Array1<float>& speed, const Array1<float>& eqarg, int ncon, float tt) {
  std::vector<float> a(static_cast<size_t>(ncon));
  for (int k = 1; k <= ncon; ++k) a[static_cast<size_t>(k - 1)] = database_argument(speed, eqarg, k, tt);
  return a;
}

// Column k of a (cell, constituent) table, 1-based by cell.
OneBased<const float> table_column(const Array2<float>& a, int k) { return one_based(column(a, k)); }

// The cells are divided among the threads; each thread runs its cells constituent by
// constituent, so the tables are read down their columns while every cell still adds its terms
// in constituent order: the sums do not depend on the division.
void tdb_wse_bc(TIDAL_DB_WSE_BC& b, float t, float t0, float r) {
  const int nk = b.ntdbcon;
  const std::vector<float> arg = database_arguments(b.tdbspeed, b.tdbeqarg, nk, t + t0);
  const auto w = one_based(b.wsebnd);
  const auto ws = one_based(b.wsestart);
  parallel_parts(
      1, b.nbcells,
      [&](int, int, Range c) {
        for (int j = c.first; j <= c.last; ++j) w[j] = b.wseoffset;
        for (int k = 1; k <= nk; ++k) {
          const float a = arg[static_cast<size_t>(k - 1)], f = b.tdbnodal(k);
          const auto amp = table_column(b.tdbamp, k), ph = table_column(b.tdbphase, k);
          for (int j = c.first; j <= c.last; ++j) w[j] += amp[j] * f * std::cos(a - ph[j]);
        }
        for (int j = c.first; j <= c.last; ++j) w[j] = blend(r, w[j], ws[j]);
      },
      sum_min_cells(nk));
}

// The database's velocity axes are turned into the grid's by dbangle before the ramp.
void tdb_wsevel_bc(TIDAL_DB_WSEVEL_BC& b, float t, float t0, float r) {
  const int nk = b.ntdbcon;
  const std::vector<float> arg = database_arguments(b.tdbspeed, b.tdbeqarg, nk, t + t0);
  const auto w = one_based(b.wsebnd), u = one_based(b.ubnd), v = one_based(b.vbnd);
  parallel_parts(
      1, b.nbcells,
      [&](int, int, Range c) {
        for (int j = c.first; j <= c.last; ++j) {
          w[j] = b.wseoffset;
          u[j] = 0.0f;
          v[j] = 0.0f;
        }
        for (int k = 1; k <= nk; ++k) {
          const float a = arg[static_cast<size_t>(k - 1)], f = b.tdbnodal(k);
          const auto amp = table_column(b.tdbamp, k), ph = table_column(b.tdbphase, k);
          const auto uamp = table_column(b.tdbuamp, k), uph = table_column(b.tdbuphase, k);
          const auto vamp = table_column(b.tdbvamp, k), vph = table_column(b.tdbvphase, k);
          for (int j = c.first; j <= c.last; ++j) {
            w[j] += f * std::cos(a - ph[j]) * amp[j];
            u[j] += f * std::cos(a - uph[j]) * uamp[j];
            v[j] += f * std::cos(a - vph[j]) * vamp[j];
          }
        }
      },
      sum_min_cells(3 * nk));
  if (b.nbcells > 0) ROTATE_VECTOR(b.nbcells, b.nbcells, b.dbangle, b.ubnd.data(), b.vbnd.data());
  const auto ws = one_based(b.wsestart), us = one_based(b.ustart), vs = one_based(b.vstart);
  parallel_for(
      1, b.nbcells,
      [&](int j) {
        w[j] = blend(r, w[j], ws[j]);
        u[j] = blend(r, u[j], us[j]);
        v[j] = blend(r, v[j], vs[j]);
      },
      kCheapItems);
}

}  // namespace

// Tidal constituents carry nodal factor, equilibrium argument and the hours since 1 January of
// the start year; harmonic ones run on model time alone.
float TIDAL_LEVEL(const TIDAL_BC& b, int j, float t, float t0) {
  const float tt = t + t0;
  float s = b.wseoffset;
  for (int k = 1; k <= b.ncon; ++k) {
    if (b.tidal)
      s += b.tnodal(k) * b.tamp(k) * std::cos(b.tspeed(k) * tt + b.teqarg(k) - b.tphase(k) + b.tlag(j, k));
    else
      s += b.tamp(k) * std::cos(b.tspeed(k) * t - b.tphase(k) + b.tlag(j, k));
  }
  return s + b.wsegrad(j);
}

// The sums of the two database kinds' loops above, term for term in the same order.
float TIDAL_DB_LEVEL(const TIDAL_DB_WSE_BC& b, int j, float t, float t0) {
  const float tt = t + t0;
  float s = b.wseoffset;
  for (int k = 1; k <= b.ntdbcon; ++k)
    s += b.tdbamp(j, k) * b.tdbnodal(k) * std::cos(database_argument(b.tdbspeed, b.tdbeqarg, k, tt) - b.tdbphase(j, k));
  return s;
}

float TIDAL_DB_LEVEL(const TIDAL_DB_WSEVEL_BC& b, int j, float t, float t0) {
  const float tt = t + t0;
  float s = b.wseoffset;
  for (int k = 1; k <= b.ntdbcon; ++k)
    s += b.tdbnodal(k) * std::cos(database_argument(b.tdbspeed, b.tdbeqarg, k, tt) - b.tdbphase(j, k)) * b.tdbamp(j, k);
  return s;
}

void BOUND_OPEN_PARENTS() {
  for (int p = 1; p <= bnd.nparent; ++p) parent_windows(bnd.parentrec(p));
}

void BOUND_UPDATE() {
  BC_RECORDS& b = bnd;
  const float t = flow_time.timehrs, r = flow_time.ramp;
  // Formed in double from the integer start date, then held in float like the times it is added to.
  const float t0 = static_cast<float>(flow_time.hrsofyear);
  for (int i = 1; i <= b.nflux; ++i) flux_bc(b.fluxbc(i), t, r);
  for (int i = 1; i <= b.ntidal; ++i) tidal_bc(b.tidalbc(i), t, t0, r);
  for (int i = 1; i <= b.nwse; ++i) wse_bc(b.wsebc(i), t, r);
  for (int i = 1; i <= b.nmultiwse; ++i) multi_wse_bc(b.multiwsebc(i), t, r);
  for (int i = 1; i <= b.nmultiwsevel; ++i) multi_wsevel_bc(b.multiwsevelbc(i), t, r);
  for (int p = 1; p <= b.nparent; ++p) parent_windows(b.parentrec(p));
  for (int i = 1; i <= b.nnestwse; ++i) nest_wse_bc(b.nestwsebc(i), r);
  for (int i = 1; i <= b.nnestwsevel; ++i) nest_wsevel_bc(b.nestwsevelbc(i), r);
  for (int i = 1; i <= b.ntdbwse; ++i) tdb_wse_bc(b.tdbwsebc(i), t, t0, r);
  for (int i = 1; i <= b.ntdbwsevel; ++i) tdb_wsevel_bc(b.tdbwsevelbc(i), t, t0, r);
}

}  // namespace tav
