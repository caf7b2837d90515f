// The flow, sediment and salinity statistics. Each routine samples the current state when the
// model time lies on its window's sampling grid (t within 1e-4 s of it, not before the
// start), and at the sampled step that meets the window end writes its datasets into the
// statistics file: every dataset twice, a first step at the window start (zeros, or the result
// itself for the grid-quality datasets and "Ones") and the result at the window end. Every
// sample weighs the same, whatever the step that led to it. Per-cell loops run in parallel with
// a division of the cells; every cell touches only its own entries, so the results do not depend on
// the thread count.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/console.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "io/io.h"
#include "io/statistics_internal.h"
#include "numerics/der_lib.h"
#include "processes/processes.h"
#include "sediment/sediment.h"
#include "services/math_functions.h"
#include "services/run_records.h"

namespace tav {

namespace {

constexpr int kAllCells = 1;

// Runs body(i) for every active cell, statically divided among the threads.
template <typename Body>
void for_cells(Body body) {
  const int n = grid.ncells;
#pragma omp parallel
  {
    const Range r = thread_range(1, n);
    for (int i = r.first; i <= r.last; ++i) body(i);
  }
}

// The writes of one window: every dataset once at the start and once at the end (hours).
struct StatWriter {
  float t0, t1;
  void scal(const char* name, const Array1<float>& first, const Array1<float>& second, const char* units) const {
    const STAT_DATA& s = stat_data;
    WRITE_SCAL_DSET(s.stat_file, s.stat_group, name, first, units, t0, kAllCells);
    WRITE_SCAL_DSET(s.stat_file, s.stat_group, name, second, units, t1, kAllCells);
  }
  void vec(const char* name, const Array1<float>& z, const Array1<float>& x, const Array1<float>& y,
           const char* units) const {
    const STAT_DATA& s = stat_data;
    WRITE_VEC_DSET(s.stat_file, s.stat_group, name, z, z, units, t0, kAllCells);
    WRITE_VEC_DSET(s.stat_file, s.stat_group, name, x, y, units, t1, kAllCells);
  }
};

// Ends a window: off for good, the message, and its times turned into hours in place.
StatWriter close_window(STAT_WINDOW& w, const char* what) {
  w.stat_on = false;
  w.written = true;
  con("");
  con(std::string("Writing ") + what + " Statistics at: " + stat_hours(flow_time.timehrs) + " hrs");
  con("");
  return StatWriter{};
}

void to_hours(STAT_WINDOW& w, StatWriter& out) {
  w.t_start /= 3600.0f;
  w.t_end /= 3600.0f;
  w.t_interval /= 3600.0f;
  out.t0 = w.t_start;
  out.t1 = w.t_end;
}

Array1<float> filled(float value) {
  Array1<float> a(grid.ncellsD);
  a.fill(value);
  return a;
}

// A field of a module that has not allocated it reads as zeros.
float at(const Array1<float>& a, int i) { return i <= a.size() ? a(i) : 0.0f; }

}  // namespace

// The sampling test of every window; fmod in single precision, as the interval and the clock are.
bool stat_sampled(const STAT_WINDOW& w, float t) {
  const float tol = stat_clock_tol(t, 1e-4f);
  if (w.t_start > t + tol) return false;
  if (t <= w.t_restored) return false;
  const float r = std::fmod(t, w.t_interval);
  return !(std::min(r, w.t_interval - r) > tol);
}

void flow_sample(FLOW_STAT_ACC& a) {
  const FlowInputs in;
  const bool grids = grid.npolycells == 0;
  const float dt = flow_time.dt;
  const FLOW_STATE& f = flow;
  const auto cmx = one_based(a.curmax_x), cmy = one_based(a.curmax_y), cmm = one_based(a.curmax_mag);
  const auto wmx = one_based(a.wsemax), crx = one_based(a.curres_x), cry = one_based(a.curres_y);
  const auto curv = one_based(a.curv), hyd = one_based(a.hydroperiod);
  const auto wgm = one_based(a.wsegrad_max), cgm = one_based(a.curgrad_max);
  const auto rua = one_based(a.resu_avg), rva = one_based(a.resv_avg), rpa = one_based(a.respp_avg);
  const auto rum = one_based(a.resu_max), rvm = one_based(a.resv_max), rpm = one_based(a.respp_max);
  const auto frx = one_based(a.froude_x), fry = one_based(a.froude_y);
  const auto dudx = one_based(a.dudx), dudy = one_based(a.dudy), dvdx = one_based(a.dvdx), dvdy = one_based(a.dvdy);
  const auto cox = one_based(a.courant_x), coy = one_based(a.courant_y);
  const auto gcx = one_based(a.gq_courant_x), gcy = one_based(a.gq_courant_y);
  const auto gfx = one_based(a.gq_froude_x), gfy = one_based(a.gq_froude_y);
  for_cells([&](int i) {
    const float u = in.u[i], v = in.v[i], h = in.h[i];
    if (std::fabs(u) > std::fabs(cmx[i])) cmx[i] = u;
    if (std::fabs(v) > std::fabs(cmy[i])) cmy[i] = v;
    cmm[i] = stat_max(cmm[i], in.uv[i]);
    wmx[i] = stat_max(wmx[i], in.eta[i]);
    crx[i] += u;
    cry[i] += v;
    curv[i] += STREAMLINE_CURV(u, v, in.uv[i], in.dux[i], in.duy[i], in.dvx[i], in.dvy[i]);
    hyd[i] += static_cast<float>(in.iwet[i]);
    wgm[i] = stat_max(wgm[i], std::sqrt(in.dpx[i] * in.dpx[i] + in.dpy[i] * in.dpy[i]) / 9.81f);
    cgm[i] = stat_max(stat_max(cgm[i], std::sqrt(in.dux[i] * in.dux[i] + in.duy[i] * in.duy[i])),
                      std::sqrt(in.dvx[i] * in.dvx[i] + in.dvy[i] * in.dvy[i]));
    rua[i] += in.resu[i];
    rva[i] += in.resv[i];
    rpa[i] += in.respp[i];
    rum[i] = stat_max(rum[i], in.resu[i]);
    rvm[i] = stat_max(rvm[i], in.resv[i]);
    rpm[i] = stat_max(rpm[i], in.respp[i]);
    // Without depth there is no celerity to divide by: the Froude terms are left out.
    const float c = h > 0.0f ? std::sqrt(9.81f * h) : 0.0f;
    if (h > 0.0f) {
      frx[i] = stat_max(frx[i], u / c);
      fry[i] = stat_max(fry[i], v / c);
    }
    float da = 0.0f, db = 0.0f;
    DERXY_CELL(i, f.dux, f.duy, da, db);
    dudx[i] = stat_max(dudx[i], da);
    dudy[i] = stat_max(dudy[i], db);
    DERXY_CELL(i, f.dvx, f.dvy, da, db);
    dvdx[i] = stat_max(dvdx[i], da);
    dvdy[i] = stat_max(dvdy[i], db);
    if (!grids) return;
    cox[i] = stat_max(cox[i], (std::fabs(u) + c) * dt / in.dx[i]);
    coy[i] = stat_max(coy[i], (c + std::fabs(v)) * dt / in.dy[i]);
    const GridQuality q = grid_quality(in, i, dt);
    if (!q.valid) return;
    gcx[i] = stat_max(gcx[i], q.courant_x);
    gcy[i] = stat_max(gcy[i], q.courant_y);
    gfx[i] = stat_max(gfx[i], q.froude_x);
    gfy[i] = stat_max(gfy[i], q.froude_y);
  });
}

void sed_sample(SED_STAT_ACC& a) {
  const SED_STATE& sd = sedstate;
  for_cells([&](int i) {
    const float qx = at(sd.Qtx, i), qy = at(sd.Qty, i);
    if (std::fabs(qx) > std::fabs(a.max_x(i))) a.max_x(i) = qx;
    if (std::fabs(qy) > std::fabs(a.max_y(i))) a.max_y(i) = qy;
    a.net_x(i) += qx;
    a.net_y(i) += qy;
    a.gross(i) += std::sqrt(qx * qx + qy * qy);
    a.conc_res(i) += at(sd.rsCt, i);
  });
}

void sal_sample(SAL_STAT_ACC& a) {
  const SAL_DATA& sd = saldata;
  for (int i = 1; i <= grid.ncells; ++i) {
    a.avg(i) += at(sd.sal, i);
    a.res(i) += at(sd.rsal, i);
  }
}

namespace {

void flow_results() {
  STAT_DATA& s = stat_data;
  FLOW_STAT_ACC& a = s.flowacc;
  StatWriter out = close_window(s.stat_flow, "Flow");
  const float n = static_cast<float>(std::max(s.stat_flow.nsamples, 1));
  for_cells([&](int i) {
    a.curres_x(i) /= n;
    a.curres_y(i) /= n;
    a.curv(i) /= n;
    a.hydroperiod(i) /= n;
    a.resu_avg(i) /= n;
    a.resv_avg(i) /= n;
    a.respp_avg(i) /= n;
    a.curres_mag(i) = std::sqrt(a.curres_x(i) * a.curres_x(i) + a.curres_y(i) * a.curres_y(i));
  });
  Array1<float> S;
  AREA_SMOOTHNESS(S);
  to_hours(s.stat_flow, out);
  const Array1<float> Z = filled(0.0f);
  out.vec("Current_Max", Z, a.curmax_x, a.curmax_y, "m/s");
  out.scal("Current_Max_Mag", Z, a.curmax_mag, "m/s");
  out.scal("Water_Level_Max", Z, a.wsemax, "m");
  out.vec("Current_Residual", Z, a.curres_x, a.curres_y, "m/s");
  out.scal("Current_Residual_Mag", Z, a.curres_mag, "m/s");
  out.scal("Flow_Curvature", Z, a.curv, "1/m");
  out.scal("Hydroperiod", Z, a.hydroperiod, "none");
  out.scal("Water_Level_Grad_Max_Mag", Z, a.wsegrad_max, "none");
  out.scal("Cur_Grad_Max_Mag", Z, a.curgrad_max, "1/s");
  out.scal("Grid_Qual_Smoothness", S, S, "none");
  out.scal("Grid_Qual_Courant_X", a.gq_courant_x, a.gq_courant_x, "none");
  out.scal("Grid_Qual_Courant_Y", a.gq_courant_y, a.gq_courant_y, "none");
  out.scal("Grid_Qual_Froude_X", a.gq_froude_x, a.gq_froude_x, "none");
  out.scal("Grid_Qual_Froude_Y", a.gq_froude_y, a.gq_froude_y, "none");
  out.scal("Vx_Norm_Res_Avg", Z, a.resu_avg, "none");
  out.scal("Vy_Norm_Res_Avg", Z, a.resv_avg, "none");
  out.scal("Pres_Norm_Res_Avg", Z, a.respp_avg, "none");
  out.scal("Vx_Norm_Res_Max", Z, a.resu_max, "none");
  out.scal("Vy_Norm_Res_Max", Z, a.resv_max, "none");
  out.scal("Pres_Norm_Res_Max", Z, a.respp_max, "none");
  out.scal("Courant_Max_X", Z, a.courant_x, "none");
  out.scal("Courant_Max_Y", Z, a.courant_y, "none");
  out.scal("Froude_Max_X", Z, a.froude_x, "none");
  out.scal("Froude_Max_Y", Z, a.froude_y, "none");
  out.scal("dudx_Max", Z, a.dudx, "1/s");
  out.scal("dudy_Max", Z, a.dudy, "1/s");
  out.scal("dvdx_Max", Z, a.dvdx, "1/s");
  out.scal("dvdy_Max", Z, a.dvdy, "1/s");
}

}  // namespace

void AREA_SMOOTHNESS(Array1<float>& S) {
  const GRID_DATA& g = grid;
  S.resize(g.ncellsD);
  S.fill(0.0f);
  const int n = g.ncells;
  // sqrt is monotone and correctly rounded: sqrt(min(A_i, A_j)) = min(sqrt A_i, sqrt A_j).
  Array1<float> root(g.ncellsD);
  for (int i = 1; i <= g.ncellsD; ++i) root(i) = std::sqrt(g.areap(i));
  const auto A = one_based(g.areap), R = one_based(static_cast<const Array1<float>&>(root));
  const auto X = one_based(g.x), Y = one_based(g.y);
  const auto out = one_based(S);
  auto dist = [&](int a, int b) {
    const float ex = X[a] - X[b], ey = Y[a] - Y[b];
    return std::sqrt(ex * ex + ey * ey);
  };
  for_cells([&](int i) {
    // The cell's own stencil, dummy cells included: its largest and smallest area.
    int big = i, small = i;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int c = g.cell2cell(i, k);
      if (c <= 0) continue;
      if (A[c] > A[big]) big = c;
      if (A[c] < A[small]) small = c;
    }
    float s = 0.0f;
    if (big != small) s = (A[big] - A[small]) / R[small] / dist(big, small);
    // A pair whose term cannot exceed s is passed over by a test without division or root:
    // term^2 ~ dA^2 / (min A d^2), with a margin far above the rounding of either side, so
    // the result is the exhaustive one bit for bit (a NaN fails the test and is computed).
    const float ai = A[i], ri = R[i], xi = X[i], yi = Y[i];
    for (int j = 1; j <= n; ++j) {
      if (j == i) continue;
      const float ex = xi - X[j], ey = yi - Y[j];
      const float d2 = ex * ex + ey * ey, da = std::fabs(ai - A[j]);
      if (da * da < s * s * (ai < A[j] ? ai : A[j]) * d2 * 0.99999f) continue;
      const float term = da / (ri < R[j] ? ri : R[j]) / std::sqrt(d2);
      s = stat_max(s, term);
    }
    out[i] = s;
  });
}

void FLOW_STAT() {
  STAT_WINDOW& w = stat_data.stat_flow;
  const float t = flow_time.timesec;
  if (!stat_sampled(w, t)) return;
  w.nsamples += 1;
  flow_sample(stat_data.flowacc);
  if (!stat_at_end(w, t, kFlowEndTol)) return;
  flow_results();
}

void SED_STAT() {
  STAT_DATA& s = stat_data;
  STAT_WINDOW& w = s.stat_sed;
  const float t = flow_time.timesec;
  if (!stat_sampled(w, t)) return;
  w.nsamples += 1;
  SED_STAT_ACC& a = s.sedacc;
  sed_sample(a);
  if (!stat_at_end(w, t, kTransportEndTol)) return;

  StatWriter out = close_window(w, "Sediment");
  const float n = static_cast<float>(std::max(w.nsamples, 1));
  // Sums weighted by the interval over the window: rates again. A window of no length has
  // nothing to spread over; its sums are taken as they stand.
  const float length = w.t_end - w.t_start;
  const float f = length != 0.0f ? w.t_interval / length : 1.0f;
  for_cells([&](int i) {
    a.net_x(i) *= f;
    a.net_y(i) *= f;
    a.gross(i) *= f;
    a.conc_res(i) /= n;
    a.max_mag(i) = std::sqrt(a.max_x(i) * a.max_x(i) + a.max_y(i) * a.max_y(i));
    a.net_mag(i) = std::sqrt(a.net_x(i) * a.net_x(i) + a.net_y(i) * a.net_y(i));
  });
  to_hours(w, out);
  const Array1<float> Z = filled(0.0f), O = filled(1.0f);
  out.scal("Ones", O, O, "none");
  out.vec("Sed_Transp_Max", Z, a.max_x, a.max_y, "kg/m/s");
  out.scal("Sed_Transp_Max_Mag", Z, a.max_mag, "kg/m/s");
  out.vec("Sed_Transp_Net", Z, a.net_x, a.net_y, "kg/m/s");
  out.scal("Sed_Transp_Net_Mag", Z, a.net_mag, "kg/m/s");
  out.scal("Sed_Transp_Gross_Mag", Z, a.gross, "kg/m/s");
  out.scal("Conc_Norm_Res", Z, a.conc_res, "none");
}

void SAL_STAT() {
  STAT_DATA& s = stat_data;
  STAT_WINDOW& w = s.stat_sal;
  const float t = flow_time.timesec;
  if (!stat_sampled(w, t)) return;
  w.nsamples += 1;
  SAL_STAT_ACC& a = s.salacc;
  sal_sample(a);
  if (!stat_at_end(w, t, kTransportEndTol)) return;

  StatWriter out = close_window(w, "Salinity");
  const float n = static_cast<float>(std::max(w.nsamples, 1));
  for (int i = 1; i <= grid.ncells; ++i) {
    a.avg(i) /= n;
    a.res(i) /= n;
  }
  to_hours(w, out);
  const Array1<float> Z = filled(0.0f);
  out.scal("Salinity_Avg", Z, a.avg, "none");
  out.scal("Salinity_Norm_Res", Z, a.res, "none");
}

}  // namespace tav
