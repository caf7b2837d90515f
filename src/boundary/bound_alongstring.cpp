// Boundary values from a one-dimensional balance along a boundary string, driven by the explicit
// forcing at its cells (FLOW_FORCE_X, FLOW_FORCE_Y):
//  - set-up: d eta / ds = F / (g h) integrated with the trapezoid rule between neighbouring cells
//    of the string, from its middle pair (water-level strings) or its first cell (cross-shore);
//  - longshore current: what the string's cells carry on a coast that is uniform alongshore,
//    h dV/dt = F + d/ds (vis h dV/ds) - L V with L the linearised bottom friction, by relaxed
//    Gauss-Seidel sweeps. The storage is the flow step's own, over the string cell's previous
//    level(s): a steady balance instead would hand the ramped forcing's full current to the
//    boundary while the interior still spins up (a current several times the interior's at the
//    first steps, which the pressure correction could not absorb), and a current along the coast
//    that no forcing drives (a tide) would be stopped at the string.
// The strings are walked in their stored order on the calling thread.
#include <algorithm>
#include <array>
#include <cmath>

#include "boundary/bound_setup.h"
#include "boundary/boundary.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"

namespace tav {

namespace {

// The set-up between cells a and b along x (kX) or y: (F(a) + F(b)) (s(a) - s(b)) / (g (h(a) + h(b))).
// Two cells without depth between them add nothing.
template <bool kX>
float setup_step(int a, int b) {
  const float hs = flow.h(a) + flow.h(b);
  if (!(hs > 0.0f)) return 0.0f;
  const float fa = kX ? FLOW_FORCE_X(a) : FLOW_FORCE_Y(a);
  const float fb = kX ? FLOW_FORCE_X(b) : FLOW_FORCE_Y(b);
  const float ds = kX ? grid.x(a) - grid.x(b) : grid.y(a) - grid.y(b);
  return (fa + fb) * ds / (9.81f * hs);
}

// The step of a water-level string, chosen by the boundary face k of cell a: rx, ry are metres
// (half the cell normal to the face, or the offset along it), so on Cartesian cells of 2 m or
// more a north or south face steps along x and an east or west face along y; smaller cells take
// both, which on a straight string is the same.
float windwave_step(int a, int k, int b) {
  if (std::fabs(grid.ry(a, k)) >= 0.999f) return setup_step<true>(a, b);
  if (std::fabs(grid.rx(a, k)) < 0.999f) return setup_step<true>(a, b) + setup_step<false>(a, b);
  return setup_step<false>(a, b);
}

// The side a cross-shore string faces, the direction code of its boundary faces: the side most of
// its pairs face, the middle pair's where two sides count alike. A pair on another side is a face
// of one of its cells towards an inactive cell beside the string or in a gap of its row, not
// towards the coast beyond; taken for the string's, it would turn the whole string the wrong way.
int string_side(const CROSS_SHORE_BC& b) {
  std::array<int, 5> count{};
  for (int i = 1; i <= b.nbcells; ++i) {
    const int d = grid.idirface(b.bcells(i), b.bfaces(i));
    if (d >= 1 && d <= 4) ++count[static_cast<size_t>(d)];
  }
  const int m = reference_pair(b.nbcells);
  int side = grid.idirface(b.bcells(m), b.bfaces(m));
  if (side < 1 || side > 4) side = 1;
  for (int d = 1; d <= 4; ++d)
    if (count[static_cast<size_t>(d)] > count[static_cast<size_t>(side)]) side = d;
  return side;
}

// A north/south string faces north or south (odd direction code), an east/west string east or west.
bool north_south(const CROSS_SHORE_BC& b) { return string_side(b) % 2 == 1; }

// Whether the cell c of a pair whose face k is on the string's side can carry the coast's current:
// some wet active cell lies across its other side. Beside a dry or inactive cell it cannot: water
// let in could go on only sideways, and the cell's own velocity there is no discharge (no face
// flux across the shore holds it), so that velocity taken over as the string's current (through
// the storage) would flow in through the face and drive itself on, faster at every step.
bool carries_along(int c, int k) {
  const GRID_DATA& g = grid;
  const int d = g.idirface(c, k);
  const int back = d > 2 ? d - 2 : d + 2;
  for (int j = 1; j <= g.ncface(c); ++j) {
    if (g.idirface(c, j) != back) continue;
    const int nb = g.cell2cell(c, j);
    if (nb >= 1 && nb <= g.ncells && flow.iwet(nb) == 1) return true;
  }
  return false;
}

// Lateral mixing between the cells p and c of a string, cell sizes s along it.
float mixing(int p, int c, const Array1<float>& s) {
  const FLOW_STATE& f = flow;
  return static_cast<float>(f.iwet(p)) * 0.5f * (f.vis(p) + f.vis(c)) * (f.h(p) + f.h(c)) / (s(c) * (s(p) + s(c)));
}

// Linearised bottom friction (m/s) of cell c under the current (cx, cy). With waves, the
// wave-current model; without, the quadratic law with the current speed (relative to the mass
// flux) but at least 1 cm/s, so that still water keeps a finite balance.
float friction_coef(int c, float cx, float cy, bool waves) {
  const FLOW_STATE& f = flow;
  if (waves) {
    const WAVE_FORCING_FIELDS& w = wavefields;
    return FRIC_WAVCUR_STRESS(f.h(c), fricarr.cfrict(c), fricarr.z0b(c), cx, cy, f.us(c), f.vs(c), w.Worb(c),
                              w.Worbrep(c), w.Wper(c), w.waveangle(c));
  }
  const float du = cx - f.us(c), dv = cy - f.vs(c);
  return fricarr.cfrict(c) * std::max(std::sqrt(du * du + dv * dv), 0.01f);
}

// The storage of a string cell's momentum over the step, per unit area, as the flow step forms it
// for the cell: the sink s and the source src of the component given at the previous levels (c1,
// c2). Without a step (dt 0) there is none, and the balance is the steady one.
void storage(int c, const Array1<float>& c1, const Array1<float>& c2, float& s, float& src) {
  const FLOW_STATE& f = flow;
  const FLOW_TIME& t = flow_time;
  s = 0.0f;
  src = 0.0f;
  if (!(t.dt > 0.0f)) return;
  const float rdt = 1.0f / t.dt;
  if (t.iorder == 1) {
    s = f.h1(c) * rdt;
    src = f.h1(c) * c1(c) * rdt;
  } else {
    s = (t.ctime2 * f.h1(c) - t.ctime3 * f.h2(c)) * rdt;
    src = (t.ctime2 * f.h1(c) * c1(c) - t.ctime3 * f.h2(c) * c2(c)) * rdt;
  }
}

void longshore_current(CROSS_SHORE_BC& b, int sweeps, bool waves) {
  const int n = b.nbcells;
  if (n < 1) return;
  const FLOW_STATE& f = flow;
  const int side = string_side(b);
  const bool ns = side % 2 == 1;
  Array1<float>& v = ns ? b.xsv : b.xsu;
  (ns ? b.xsu : b.xsv).fill(0.0f);
  const Array1<float>& s = ns ? grid.dx : grid.dy;
  const Array1<float>& v1 = ns ? f.v1 : f.u1;
  const Array1<float>& v2 = ns ? f.v2 : f.u2;
  for (int sweep = 1; sweep <= sweeps; ++sweep) {
    for (int k = 1; k <= n; ++k) {
      const int c = b.bcells(k);
      // A face that does not lead to the coast beyond, or whose cell cannot pass the current on,
      // is held closed: no current.
      if (grid.idirface(c, b.bfaces(k)) != side || !carries_along(c, b.bfaces(k))) {
        v(k) = 0.0f;
        continue;
      }
      const int o = grid.cell2cell(c, b.bfaces(k));
      float st = 0.0f, src = 0.0f;
      storage(c, v1, v2, st, src);
      float bp = 0.0f, bn = 0.0f, sum = (ns ? FLOW_FORCE_Y(c) : FLOW_FORCE_X(c)) + src;
      if (k >= 2) {
        bp = mixing(b.bcells(k - 1), c, s);
        sum += bp * v(k - 1);
      }
      if (k <= n - 1) {
        bn = mixing(b.bcells(k + 1), c, s);
        sum += bn * v(k + 1);
      }
      const float l = ns ? friction_coef(c, f.u(o), v(k), waves) : friction_coef(c, v(k), f.v(o), waves);
      v(k) = 0.5f * (v(k) + sum / (bp + bn + 1e-15f + st + l)) * static_cast<float>(f.iwet(c));
    }
  }
}

}  // namespace

void BOUND_WSE_WINDWAVE(int n, const Array1<int>& bcells, const Array1<int>& bfaces, const Array1<float>& eta_in,
                        Array1<float>& eta_out) {
  if (n < 1) return;
  const int m = reference_pair(n);
  eta_out(m) = eta_in(m);
  float d = 0.0f;
  for (int i = m + 1; i <= n; ++i) {
    d += windwave_step(bcells(i), bfaces(i), bcells(i - 1));
    eta_out(i) = eta_in(i) + d;
  }
  d = 0.0f;
  for (int i = m - 1; i >= 1; --i) {
    d += windwave_step(bcells(i), bfaces(i), bcells(i + 1));
    eta_out(i) = eta_in(i) + d;
  }
}

void CROSS_SHORE_SETUP() {
  for (int r = 1; r <= bnd.ncrossshore; ++r) {
    CROSS_SHORE_BC& b = bnd.crossshorebc(r);
    const int n = b.nbcells;
    if (n < 1) continue;
    b.xswse(1) = flow.p(b.bcells(1)) / 9.81f;
    if (north_south(b)) {
      for (int k = 1; k <= n - 1; ++k) b.xswse(k + 1) = b.xswse(k) + setup_step<true>(b.bcells(k + 1), b.bcells(k));
    } else {
      for (int k = 2; k <= n; ++k) b.xswse(k) = b.xswse(k - 1) + setup_step<false>(b.bcells(k), b.bcells(k - 1));
    }
  }
}

bool cross_shore_outflow(const CROSS_SHORE_BC& b, int i) {
  const int c = b.bcells(i), k = b.bfaces(i);
  return grid.fnx(c, k) * b.xsu(i) + grid.fny(c, k) * b.xsv(i) > 0.0f;
}

void CROSS_SHORE_CURRENT() {
  // Many sweeps while the flow is still far from converged, fewer as the outer iterations go on.
  const int it = hydro.iter;
  const int sweeps = it >= 5 ? 5 : std::max(30 - it * it, 5);
  const bool waves = flow_waves_present();
  for (int r = 1; r <= bnd.ncrossshore; ++r) longshore_current(bnd.crossshorebc(r), sweeps, waves);
}

}  // namespace tav
