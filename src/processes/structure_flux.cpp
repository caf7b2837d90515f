// Discharges of method-1 tide gates and weirs (per unit length of face) and of culverts (volume
// per time), with their derivatives by the water levels on the two sides, from the current levels,
// wet flags and open flags. Positive discharge runs from the back side to the front side (culverts
// from end 1 to end 2); dq1 is taken by the downstream level and dq2 by the upstream one, both
// signed, for the flow direction of this evaluation.
//
//   gate    q = Cd sqrt(2g) min(a, H) W sqrt(etaU - etaD) min(1, H / (etaU - sill))
//   weir    q = Cw sqrt(g) W H^1.5 (1 - exp(-8.5 dh / H))
//   culvert full barrel (energy equation with Darcy friction), inlet control, or in part full
//           the smaller of the critical and the Manning-controlled discharge
//
// The square-root laws have an infinite slope at equal levels. Below a head of kRootFloor^2 (a
// micrometre, the resolution of a single-precision level) the root goes on linearly to zero, with
// the slope of its secant there: a level difference of float noise would otherwise move water to
// and fro by the root of the noise, much more than the noise itself, which the outer iterations
// cannot settle, and the water each leaves unbalanced adds up step after step. Above a micrometre
// the laws are exact. The derivatives, which only linearise the discharge in the
// pressure-correction system, are those of this root, at most the secant's at a micrometre: a
// slope of 1e15 would pin both sides' levels.
//
// A dry neighbour stops a gate or weir; so that it stops as the neighbour dries rather than at
// once, the discharge fades linearly over the last drying depth of the upstream neighbours (from
// twice the drying depth to the drying depth itself). Without it a basin drained through a gate
// whose bottom lies at the neighbours' bed has its neighbour dry, wet again from the level it
// carries and dry again every other step, which stopped the run with halved steps. Above twice
// the drying depth the laws are as they stand.
//
// Constants as the formulas state them, in single precision: 4.429447 = sqrt(19.62), 3.132092 =
// sqrt(9.81), 0.6666 and 1.3333 (four decimals, not 2/3 and 4/3), pi = 3.1415927.
#include <algorithm>
#include <cmath>

#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "processes/structure_sides.h"
#include "processes/structures.h"

namespace tav {

namespace {

// The root of a head h >= 0 and its derivative by h; linear below kRootFloor^2 (above).
struct Root {
  float value, slope;
};
Root root_of_head(float h) {
  if (h < kRootFloor * kRootFloor) return {h / kRootFloor, 1.0f / kRootFloor};
  const float s = std::sqrt(h);
  return {s, 0.5f / s};
}

}  // namespace

StructureSides structure_sides(int c, int dir, int opp) {
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  float sb = 0.0f, sf = 0.0f;
  int nb_back = 0, nb_front = 0;
  StructureSides s;
  for (int k = 1; k <= g.ncface(c); ++k) {
    const int nb = g.cell2cell(c, k), d = g.idirface(c, k);
    if (d == opp) {
      sb += f.p(nb) / 9.81f;
      ++nb_back;
      if (f.iwet(nb) == 0) s.wet = 0.0f;
    } else if (d == dir) {
      sf += f.p(nb) / 9.81f;
      ++nb_front;
      if (f.iwet(nb) == 0) s.wet = 0.0f;
    }
  }
  s.back = sb / static_cast<float>(nb_back);
  s.front = sf / static_cast<float>(nb_front);
  return s;
}

namespace {

// Fades a discharge q (sign, derivatives dq1 by the downstream and dq2 by the upstream level)
// by the shallowest upstream neighbour of cell c, across its faces of code up_side.
void fade_near_drying(int c, int up_side, float sign, float& q, float& dq1, float& dq2) {
  const GRID_DATA& g = grid;
  const float hdry = hydro.hdry;
  float depth = 3.0e38f;
  for (int k = 1; k <= g.ncface(c); ++k) {
    const int nb = g.cell2cell(c, k);
    if (g.idirface(c, k) == up_side && nb >= 1) depth = std::min(depth, flow.p(nb) / 9.81f - g.zb(nb));
  }
  if (!(depth < 2.0f * hdry) || hdry <= 0.0f) return;
  const float f = std::max(0.0f, (depth - hdry) / hdry);
  dq2 = f * dq2 + (f > 0.0f ? sign * std::fabs(q) / hdry : 0.0f);
  dq1 *= f;
  q *= f;
}

// Upstream and downstream levels, coefficient column and sign of a gate or weir cell.
struct Direction {
  float up, down, coef, sign;
};

Direction flow_direction(const StructureSides& s, float coef_with, float coef_against) {
  if (s.back >= s.front) return {s.back, s.front, coef_with, 1.0f};
  return {s.front, s.back, coef_against, -1.0f};
}

void gate_cell(int g, int j) {
  TIDE_GATE_DATA& t = tidegates;
  if (t.tg_isopen(j) != 1) {
    t.tg_q(j) = t.tg_dq1(j) = t.tg_dq2(j) = 0.0f;
    return;
  }
  const int c = t.tg_cells(j);
  const StructureSides s = structure_sides(c, t.tg_dir(g), t.tg_dir_opp(g));
  const float a = t.tg_opening(g);
  const float K = 4.429447f * a * t.tg_width(j) * s.wet;
  const Direction d = flow_direction(s, t.tg_coef(g, 1), t.tg_coef(g, 2));
  const float H = std::max(0.0f, d.up - grid.zb(c));
  const float Cg = std::min(1.0f, H / a) * d.coef * std::min(1.0f, H / std::max(1e-15f, d.up - t.tg_bottom(g))) * K;
  const Root root = root_of_head(d.up - d.down);
  const float D = Cg * root.slope;
  t.tg_q(j) = d.sign * root.value * Cg;
  t.tg_dq1(j) = -d.sign * D;
  t.tg_dq2(j) = d.sign * D;
  fade_near_drying(c, d.sign > 0.0f ? t.tg_dir_opp(g) : t.tg_dir(g), d.sign, t.tg_q(j), t.tg_dq1(j), t.tg_dq2(j));
}

void weir_cell(int v, int j) {
  WEIR_DATA& w = weirs;
  const int c = w.wr_cells(j);
  const StructureSides s = structure_sides(c, w.wr_dir(v), w.wr_dir_opp(v));
  const Direction d = flow_direction(s, w.wr_coef(v, 1), w.wr_coef(v, 2));
  const float H = std::max(0.0f, d.up - grid.zb(c));
  const float e = H + 1e-15f;
  const float dh = d.up - d.down;
  const float E = std::exp(-8.5f * dh / e);
  const float G = d.coef * 3.132092f * w.wr_width(j) * s.wet * std::sqrt(H);
  w.wr_q(j) = d.sign * (1.0f - E) * H * G;
  w.wr_dq1(j) = -d.sign * H * G * 8.5f * E / e;
  w.wr_dq2(j) = d.sign * (1.5f * (1.0f - E) * G + 8.5f * E * (e - dh) / (e * e) * H * G);
  fade_near_drying(c, d.sign > 0.0f ? w.wr_dir_opp(v) : w.wr_dir(v), d.sign, w.wr_q(j), w.wr_dq1(j), w.wr_dq2(j));
}

// Area, top width and its slope, and wetted perimeter of a part-full barrel at depth y.
struct Section {
  float A, T, dTdy, P;
};

Section part_full(int i, float y) {
  const CULVERT_DATA& v = culverts;
  if (v.cv_type(i) != 1) {
    const float b = v.cv_width(i);
    return {y * b, b, 0.0f, 2.0f * y + b};
  }
  const float r = v.cv_radius(i);
  // A circle holds no more than its diameter, whatever the barrel's height says.
  y = std::min(y, 2.0f * r);
  Section s{};
  float theta, a;
  if (r >= y) {
    const float d = r - y;
    theta = std::acos(d / r);
    a = std::sqrt(r * r - d * d);
    s.A = r * r * theta - d * a;
    s.dTdy = 2.0f * d / (a + 1e-15f);
  } else {
    const float d = y - r;
    theta = 3.1415927f - std::acos(d / r);
    a = std::sqrt(r * r - d * d);
    s.A = r * r * theta + d * a;
    s.dTdy = -2.0f * d / (a + 1e-15f);
  }
  s.T = 2.0f * a + 1e-15f;
  s.P = 2.0f * r * theta;
  return s;
}

void culvert(int i) {
  CULVERT_DATA& v = culverts;
  const FLOW_STATE& f = flow;
  const int c1 = v.cv_cells(i, 1), c2 = v.cv_cells(i, 2);
  const float eta1 = f.p(c1) / 9.81f, eta2 = f.p(c2) / 9.81f;
  const bool forward = eta1 >= eta2;
  const float etaU = forward ? eta1 : eta2, etaD = forward ? eta2 : eta1;
  const float zU = forward ? v.cv_invert1(i) : v.cv_invert2(i);
  const float zD = forward ? v.cv_invert2(i) : v.cv_invert1(i);
  const float Ken = forward ? v.cv_entryloss1(i) : v.cv_entryloss2(i);
  const float Kex = forward ? v.cv_exitloss2(i) : v.cv_exitloss1(i);
  const float hc = v.cv_height(i), L = v.cv_length(i), fd = v.cv_darcy(i), n = v.cv_manning(i);
  if ((!forward && v.cv_flap(i) == 1) || etaU <= std::max(v.cv_invert1(i), v.cv_invert2(i)) + hydro.hdry) {
    v.cv_q(i) = v.cv_dq1(i) = v.cv_dq2(i) = v.cv_vel(i) = 0.0f;
    return;
  }
  float A, R;
  if (v.cv_type(i) == 1) {
    const float r = v.cv_radius(i);
    A = 3.1415927f * r * r;
    R = 0.5f * r;
  } else {
    A = v.cv_width(i) * hc;
    R = 0.5f * A / (hc + v.cv_width(i));
  }
  float Q, dQup, dQdown;
  if (etaD > zD + hc) {
    // Outlet submerged: the barrel runs full against the tailwater.
    const float D = std::sqrt(19.62f / (Ken + Kex + fd * 0.25f * L / R)) * A;
    const Root s = root_of_head(etaU - etaD);
    Q = s.value * D;
    dQup = D * s.slope;
    dQdown = -dQup;
  } else if (etaU > 1.5f * hc + zU) {
    // Inlet submerged: full flow against the top of the outflow end, the exit loss one velocity
    // head. An adverse barrel can put that top above the headwater: then nothing passes.
    const float D = std::sqrt(19.62f / (Ken + 1.0f + fd * 0.25f * L / R)) * A;
    const Root s = root_of_head(std::max(0.0f, etaU - zD - hc));
    Q = s.value * D;
    dQup = D * s.slope;
    dQdown = 0.0f;
  } else {
    // Part full: the smaller of the critical and the friction-controlled discharge.
    const float y = std::max(0.6666f * (etaU - zU), etaD - zD);
    const Section sec = part_full(i, y);
    A = sec.A;
    const float Rp = A / (sec.P + 1e-15f);
    const float Qc = A * std::sqrt(9.81f * A / sec.T);
    const float Ds = std::sqrt(19.62f / (Ken + Kex + L * 19.62f * n * n / std::pow(Rp, 1.3333f))) * A;
    const Root s = root_of_head(etaU - etaD);
    const float Qs = Ds * s.value;
    if (etaD > zD && Qc >= Qs) {
      Q = Qs;
      dQup = Ds * s.slope;
      dQdown = -dQup;
    } else {
      Q = Qc;
      dQdown = 0.0f;
      dQup = std::sqrt(9.81f * A / (sec.T * sec.T * sec.T)) * 0.5f * (3.0f * sec.T * sec.T - A * sec.dTdy);
    }
  }
  const float sign = forward ? 1.0f : -1.0f;
  v.cv_q(i) = sign * Q;
  v.cv_dq1(i) = sign * dQdown;
  v.cv_dq2(i) = sign * dQup;
  v.cv_vel(i) = v.cv_q(i) / (A + 1e-15f);
  const float wet = static_cast<float>(f.iwet(c1) * f.iwet(c2));
  v.cv_q(i) *= wet;
  v.cv_dq1(i) *= wet;
  v.cv_dq2(i) *= wet;
}

}  // namespace

void STRUCT_FLUX() {
  const TIDE_GATE_DATA& t = tidegates;
  const WEIR_DATA& w = weirs;
  for (int g = 1; g <= t.ntidegates; ++g) {
    if (t.tg_method(g) != 1) continue;
    for (int j = t.tg_cellend(g - 1) + 1; j <= t.tg_cellend(g); ++j) gate_cell(g, j);
  }
  for (int s = 1; s <= w.nweirs; ++s) {
    if (w.wr_method(s) != 1) continue;
    for (int j = w.wr_cellend(s - 1) + 1; j <= w.wr_cellend(s); ++j) weir_cell(s, j);
  }
  for (int i = 1; i <= culverts.nculverts; ++i) culvert(i);
}

}  // namespace tav
