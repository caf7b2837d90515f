// Structure terms in the linear systems of the flow step, added after the boundary terms.
//
// Pressure correction (STRUCT_COEF_PP), with the discharges of this iteration's coefficient build:
// a method-1 gate or weir cell moves q ds out of each back neighbour into each front neighbour (a
// culvert Q from end 1 to end 2). The discharge is linearised by the levels of both sides, and
// the same linear discharge must leave one side and enter the other, or every outer iteration
// makes or loses the water of its last correction (worst where the square-root laws are steep,
// at nearly equal levels). The two sides are no neighbours, so the dry structure cell between
// them carries the coupling: its correction is the mean of its sides' weighted by the slopes
// (ab on the back, af on the front, A = ab + af), and with that row
//   ab dB - af dF = 2 ab dB - A dc + R = A dc - R - 2 af dF,   R = ab (pB - pc) + af (pF - pc),
// so each side's row holds its own slope twice and the structure cell's correction with A, all
// coefficients positive, and the two rows move the same water whatever the solve leaves (the
// structure cell's residual aside). The slopes are the derivatives of the law, raised where it
// depends on both levels alike to the secant |q| / dh: a tangent of a square root would send the
// levels past each other (the law is steeper between them than at the current head), the secant
// never does. Culverts join cells that are no neighbours of one cell: each end's sink takes its
// own slope, at least twice the secant where both levels drive the discharge. A rubble-mound
// cell stores water only in its pores: its storage shrinks by the rock's share (1 - n) of the
// cell, from the water it had at the levels before (held water where it was dry).
//
// Momentum (STRUCT_COEF_UV), with the discharges of the previous iteration: the neighbours of a
// method-1 cell lose their coupling to it; the tangential component keeps its diagonal, and the
// receiving side gets the jet ds qf^2 / h with its inflow ds qf on the normal component's
// diagonal. Method-2 cells and their two-side neighbours get Manning resistance with n = width x
// coefficient. A culvert pushes |V Q| into its outflow end along the outflow angle. Inside a
// rubble mound the sources keep only the time term and the level gradient, and Forchheimer drag
// (uv b + a) g h A acts there, half of it on the active cells beside the mound.
//
// Face codes: even (east, west) act on u, odd (north, south) on v; the face's sign is +1 for
// codes 1 and 2 and -1 for 3 and 4. A term that divides by a depth is left out where nothing
// flows or the cell is dry, where it would be 0/0.
#include <algorithm>
#include <cmath>

#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/linsys.h"
#include "processes/structure_sides.h"
#include "processes/structures.h"
#include "services/run_records.h"

namespace tav {

namespace {

float face_sign(int code) { return code <= 2 ? 1.0f : -1.0f; }

// The sink of one side of a discharge q across the head dh, by the derivatives of q by that
// side's level (own) and by the other side's: where q depends on both levels alike, at least twice
// the secant slope q / dh. Both sides' levels move within one solve while each sees only its own
// slope, so a slope below the secant's double overshoots. Never beyond four times either slope: a
// side whose level does not drive the discharge (free flow, critical flow) keeps its own slope.
float side_sink(float own, float other, float q, float dh) {
  const float t = std::fabs(own);
  const float secant = 2.0f * std::fabs(q) / std::max(dh, kRootFloor * kRootFloor);
  return std::max(t, std::min({secant, 4.0f * t, 4.0f * std::fabs(other)}));
}

// The slope of a discharge q by one side's level in the coupled system: its own derivative,
// raised to the secant |q| / dh where both levels drive the discharge alike (never beyond four
// times either derivative, so that a side whose level does not drive it, in free or critical
// flow, keeps its own).
float coupled_slope(float own, float other, float q, float dh) {
  const float t = std::fabs(own);
  const float secant = std::fabs(q) / std::max(dh, kRootFloor * kRootFloor);
  return std::max(t, std::min({secant, 4.0f * t, 4.0f * std::fabs(other)}));
}

// Method-1 cell c with discharge q and derivatives dq1 (downstream), dq2 (upstream) in the
// pressure-correction system.
void pp_cell(int c, int dir, int opp, float q, float dq1, float dq2) {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  LINSYS_COEFS& L = linsys;
  const StructureSides sides = structure_sides(c, dir, opp);
  const float dh = std::fabs(sides.back - sides.front);
  const float up = coupled_slope(dq2, dq1, q, dh), down = coupled_slope(dq1, dq2, q, dh);
  const float ab = q >= 0.0f ? up : down, af = q >= 0.0f ? down : up, A = ab + af;
  // Face lengths of the two sides and their length-weighted level differences to the structure
  // cell (differences, so that the large slopes multiply small numbers). The coupling needs every
  // neighbour on them to be a wet active cell (an unknown of the system).
  float lb = 0.0f, lf = 0.0f, sb = 0.0f, sf = 0.0f;
  bool coupled = A > 0.0f;
  for (int k = 1; k <= g.ncface(c); ++k) {
    const int nb = g.cell2cell(c, k), d = g.idirface(c, k);
    if (d != opp && d != dir) continue;
    if (nb < 1 || nb > g.ncells || f.iwet(nb) == 0) coupled = false;
    if (nb < 1) continue;
    (d == opp ? lb : lf) += g.ds(c, k);
    (d == opp ? sb : sf) += g.ds(c, k) * (f.p(nb) - f.p(c));
  }
  if (coupled) {
    // The structure cell's level is no water, only the coupling's unknown: it starts at the
    // slope-weighted mean of its sides, where its row balances. A level left from the start or
    // from steps the structure stood still would otherwise enter the sides' rows as an imbalance
    // of metres, which the first outer iteration's residual takes for a failing step.
    f.p(c) += (ab * sb + af * sf) / (ab * lb + af * lf);
    sb = sf = 0.0f;
    for (int k = 1; k <= g.ncface(c); ++k) {
      const int nb = g.cell2cell(c, k), d = g.idirface(c, k);
      if (d == opp) sb += g.ds(c, k) * (f.p(nb) - f.p(c));
      if (d == dir) sf += g.ds(c, k) * (f.p(nb) - f.p(c));
    }
  }
  if (!coupled) {
    // Nothing flows, or a side lies outside the system: the discharge as it stands, each side's
    // sink by its own slope.
    for (int k = 1; k <= g.ncface(c); ++k) {
      const int nb = g.cell2cell(c, k), d = g.idirface(c, k);
      if (nb < 1 || (d != opp && d != dir)) continue;
      const float ds = g.ds(c, k);
      L.su(nb) += (d == opp ? -q : q) * ds;
      L.sp(nb) -= (d == opp ? ab : af) * ds / 9.81f;
    }
    return;
  }
  // The structure cell's row: A Lm dc = ab sum(ds dk) + af sum(ds dj) + R Lm, Lm the mean side
  // length (both sides have the cell's width on the grids the structures are given on).
  const float lm = 0.5f * (lb + lf), w = ab * sb + af * sf, R = w / lm;
  L.su(c) = w / 9.81f;
  L.sp(c) = (ab * lb + af * lf - A * lm) / 9.81f;
  for (int k = 1; k <= g.ncface(c); ++k) {
    const int nb = g.cell2cell(c, k), d = g.idirface(c, k);
    const float ds = g.ds(c, k);
    if (d == opp) {
      L.acoef(c, k) = ab * ds / 9.81f;
      L.su(nb) -= (q + R / 9.81f) * ds;
      L.sp(nb) -= (ab - af) * ds / 9.81f;
    } else if (d == dir) {
      L.acoef(c, k) = af * ds / 9.81f;
      L.su(nb) += (q - R / 9.81f) * ds;
      L.sp(nb) -= (af - ab) * ds / 9.81f;
    } else {
      L.acoef(c, k) = 0.0f;
      continue;
    }
    L.acoef(nb, g.llec2llec(c, k)) = A * ds / 9.81f;
  }
}

// Method-1 cell c with discharge q in the momentum systems: every neighbour decoupled, the jet on
// the side the water leaves the cell to. The jet is an inflow of the receiving neighbour: its
// momentum qf ds (qf / h) in the source and qf ds in the sink, as an upwind inflow face. The side
// the water leaves through gets no term: its outflow momentum is in its diagonal already, which
// the inflow coefficients of its other faces make; a sink there would count it twice and hold
// that cell's velocity near half the flow it carries.
void uv_cell(int c, int dir, int opp, float q) {
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  LINSYS_COEFS& L = linsys;
  for (int k = 1; k <= g.ncface(c); ++k) {
    const int nb = g.cell2cell(c, k), d = g.idirface(c, k);
    if (nb < 1) continue;
    const float ds = g.ds(c, k);
    const int kk = g.llec2llec(c, k);
    const float qf = d == opp ? std::max(0.0f, -q) : d == dir ? std::max(0.0f, q) : 0.0f;
    const float jet = qf != 0.0f && f.iwet(nb) != 0 ? face_sign(d) * ds * qf * qf / f.h(nb) : 0.0f;
    if (d % 2 == 0) {
      L.su(nb) += jet;
      L.spu(nb) -= ds * qf;
      L.spv(nb) -= L.acoef(nb, kk);
    } else {
      L.sv(nb) += jet;
      L.spv(nb) -= ds * qf;
      L.spu(nb) -= L.acoef(nb, kk);
    }
    L.acoef(nb, kk) = 0.0f;
  }
}

// Manning resistance uv A g n^2 / h^0.33333 in both momentum equations of cell x.
void manning(int x, float n) {
  const FLOW_STATE& f = flow;
  if (f.iwet(x) == 0) return;
  const float F = f.uv(x) * grid.areap(x) * 9.81f * n * n / std::pow(f.h(x), 0.33333f);
  linsys.spu(x) -= F;
  linsys.spv(x) -= F;
}

// Method-2 cell c: the coefficient for the flow direction that the side levels (plain means, no
// wet test) give, on the cell and its back and front neighbours.
void method2_cell(int c, int dir, int opp, float width, float coef_with, float coef_against) {
  const GRID_DATA& g = grid;
  const StructureSides sides = structure_sides(c, dir, opp);
  const float etaB = sides.back, etaF = sides.front;
  const float n = width * (etaB < etaF ? coef_against : coef_with);
  manning(c, n);
  for (int k = 1; k <= g.ncface(c); ++k) {
    const int nb = g.cell2cell(c, k), d = g.idirface(c, k);
    if (nb >= 1 && (d == opp || d == dir)) manning(nb, n);
  }
}

// The time term of mound cell c's momentum equations without wind or wave forcing.
void mound_static(int c) {
  FLOW_STATE& f = flow;
  const float A = grid.areap(c), dt = flow_time.dt;
  if (flow_time.iorder == 1) {
    const float r = f.h1(c) * A / dt;
    f.sp0(c) = -r;
    f.su0(c) = f.u1(c) * r;
    f.sv0(c) = f.v1(c) * r;
  } else {
    const float r1 = f.h1(c) * flow_time.ctime2 * A / dt;
    const float r2 = f.h2(c) * flow_time.ctime3 * A / dt;
    f.sp0(c) = r2 - r1;
    f.su0(c) = f.u1(c) * r1 - f.u2(c) * r2;
    f.sv0(c) = f.v1(c) * r1 - f.v2(c) * r2;
  }
}

void mounds_uv() {
  const RUBBLE_MOUND_DATA& r = mounds;
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  LINSYS_COEFS& L = linsys;
  if (r.nrubblemounds <= 0) return;
  Array1<int>& in = struct_work.in_mound;
  if (in.size() != g.ncellsD) in = Array1<int>(g.ncellsD);
  for (int m = 1; m <= r.nrubblemounds; ++m) {
    const float a = r.rm_forch_a(m), b = r.rm_forch_b(m);
    const int first = r.rm_cellend(m - 1) + 1, last = r.rm_cellend(m);
    for (int j = first; j <= last; ++j) in(r.rm_cells(j)) = m;
    for (int j = first; j <= last; ++j) {
      const int c = r.rm_cells(j);
      const float A = g.areap(c);
      mound_static(c);
      L.su(c) = f.su0(c) - f.dpx(c) * f.h(c) * A;
      L.sv(c) = f.sv0(c) - f.dpy(c) * f.h(c) * A;
      const float F = (f.uv(c) * b + a) * 9.81f * f.h(c) * A * static_cast<float>(f.iwet(c));
      L.spu(c) -= F;
      L.spv(c) -= F;
      for (int k = 1; k <= g.ncface(c); ++k) {
        const int nb = g.cell2cell(c, k);
        if (nb < 1 || nb > g.ncells || in(nb) == m) continue;
        const float Fh = (f.uv(nb) * b + a) * 4.905f * f.h(nb) * g.areap(nb) * static_cast<float>(f.iwet(nb));
        L.spu(nb) -= Fh;
        L.spv(nb) -= Fh;
      }
    }
    for (int j = first; j <= last; ++j) in(r.rm_cells(j)) = 0;
  }
}

}  // namespace

void STRUCT_COEF_PP() {
  const TIDE_GATE_DATA& t = tidegates;
  const WEIR_DATA& w = weirs;
  const CULVERT_DATA& v = culverts;
  const RUBBLE_MOUND_DATA& r = mounds;
  const FLOW_STATE& f = flow;
  LINSYS_COEFS& L = linsys;
  for (int g = 1; g <= t.ntidegates; ++g) {
    if (t.tg_method(g) != 1) continue;
    for (int j = t.tg_cellend(g - 1) + 1; j <= t.tg_cellend(g); ++j)
      if (t.tg_isopen(j) == 1) pp_cell(t.tg_cells(j), t.tg_dir(g), t.tg_dir_opp(g), t.tg_q(j), t.tg_dq1(j), t.tg_dq2(j));
  }
  for (int s = 1; s <= w.nweirs; ++s) {
    if (w.wr_method(s) != 1) continue;
    for (int j = w.wr_cellend(s - 1) + 1; j <= w.wr_cellend(s); ++j)
      pp_cell(w.wr_cells(j), w.wr_dir(s), w.wr_dir_opp(s), w.wr_q(j), w.wr_dq1(j), w.wr_dq2(j));
  }
  for (int i = 1; i <= v.nculverts; ++i) {
    const int c1 = v.cv_cells(i, 1), c2 = v.cv_cells(i, 2);
    const float Q = v.cv_q(i);
    L.su(c1) -= Q;
    L.su(c2) += Q;
    const float dh = std::fabs(f.p(c1) - f.p(c2)) / 9.81f;
    const float d1 = side_sink(v.cv_dq1(i), v.cv_dq2(i), Q, dh) / 9.81f;
    const float d2 = side_sink(v.cv_dq2(i), v.cv_dq1(i), Q, dh) / 9.81f;
    L.sp(c1) -= Q >= 0.0f ? d2 : d1;
    L.sp(c2) -= Q >= 0.0f ? d1 : d2;
  }
  const float dt = flow_time.dt;
  // The level of the water a cell had at a previous level: where it was dry, what it held (the
  // level it carried from its wet neighbours is no water of its own), as the storage terms of
  // the continuity take it.
  const auto own_level = [&](int c, const Array1<float>& p, const Array1<int>& wet, const Array1<float>& held) {
    return wet(c) == 1 ? p(c) : 9.81f * (grid.zb(c) + held(c));
  };
  for (int m = 1; m <= r.nrubblemounds; ++m) {
    const float rock = 1.0f - r.rm_porosity(m);
    for (int j = r.rm_cellend(m - 1) + 1; j <= r.rm_cellend(m); ++j) {
      const int c = r.rm_cells(j);
      if (f.iwet(c) == 0) continue;
      const float s = grid.areap(c) / (dt * 9.81f) * rock;
      const float p1 = own_level(c, f.p1, f.iwet1, f.hheld1);
      if (flow_time.iorder == 1)
        L.su(c) += (f.p(c) - p1) * s;
      else
        L.su(c) += (flow_time.ctime1 * f.p(c) - flow_time.ctime2 * p1 +
                    flow_time.ctime3 * own_level(c, f.p2, f.iwet2, f.hheld2)) * s;
      L.sp(c) += s;
    }
  }
}

void STRUCT_COEF_UV() {
  const TIDE_GATE_DATA& t = tidegates;
  const WEIR_DATA& w = weirs;
  const CULVERT_DATA& v = culverts;
  LINSYS_COEFS& L = linsys;
  for (int g = 1; g <= t.ntidegates; ++g) {
    if (t.tg_method(g) != 1) continue;
    for (int j = t.tg_cellend(g - 1) + 1; j <= t.tg_cellend(g); ++j)
      if (t.tg_isopen(j) == 1) uv_cell(t.tg_cells(j), t.tg_dir(g), t.tg_dir_opp(g), t.tg_q(j));
  }
  for (int g = 1; g <= t.ntidegates; ++g) {
    if (t.tg_method(g) != 2) continue;
    for (int j = t.tg_cellend(g - 1) + 1; j <= t.tg_cellend(g); ++j)
      if (t.tg_isopen(j) == 1)
        method2_cell(t.tg_cells(j), t.tg_dir(g), t.tg_dir_opp(g), t.tg_width(j), t.tg_coef(g, 1), t.tg_coef(g, 2));
  }
  for (int s = 1; s <= w.nweirs; ++s) {
    if (w.wr_method(s) != 1) continue;
    for (int j = w.wr_cellend(s - 1) + 1; j <= w.wr_cellend(s); ++j)
      uv_cell(w.wr_cells(j), w.wr_dir(s), w.wr_dir_opp(s), w.wr_q(j));
  }
  for (int s = 1; s <= w.nweirs; ++s) {
    if (w.wr_method(s) != 2) continue;
    for (int j = w.wr_cellend(s - 1) + 1; j <= w.wr_cellend(s); ++j)
      method2_cell(w.wr_cells(j), w.wr_dir(s), w.wr_dir_opp(s), w.wr_width(j), w.wr_coef(s, 1), w.wr_coef(s, 2));
  }
  for (int i = 1; i <= v.nculverts; ++i) {
    const float Q = v.cv_q(i);
    const int o = Q >= 0.0f ? v.cv_cells(i, 2) : v.cv_cells(i, 1);
    const float theta = Q >= 0.0f ? v.cv_angle2(i) : v.cv_angle1(i);
    if (!(std::fabs(theta - 3.1415927f) <= 3.1415927f)) continue;
    const float M = std::fabs(v.cv_vel(i) * Q);
    L.su(o) += std::cos(theta) * M;
    L.sv(o) += std::sin(theta) * M;
    L.spu(o) -= std::fabs(Q);
    L.spv(o) -= std::fabs(Q);
  }
  mounds_uv();
}

}  // namespace tav
