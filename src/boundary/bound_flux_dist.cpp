// The discharge of a flux boundary spread over its faces. Each face's share goes as its
// conveyance, ds hk^(1 + beta) / n, times the part of the inflow direction (cos a, sin a) that
// crosses it: deeper and smoother faces carry more, dry cells and faces along the direction
// nothing. The outside cell of each face takes the velocity along the inflow direction that
// puts that share through the face; the face and its mirror take the volume flux.
//
// With T the flux that unit weights would carry (negative for an inward direction), the scale
// D = -qcur / T makes the discharge entering exactly qcur: an outflow (qcur < 0) leaves along the
// faces, and a direction that points out of the model is turned round. When no face can carry
// anything (|T| <= 1e-6, or within rounding of zero against the flux of a normal direction) the
// faces carry nothing rather than an unbounded velocity along them.
#include <cmath>

#include "boundary/boundary.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"

namespace tav {

void flux_distribution_warning(int bndid, float specified, float calculated) {
  // A warning reaches the log as well as the console: the log is the run's record.
  DiagBlock log;
  both(" WARNING: Problem distributing flow at flux boundary ");
  both("   Flux Boundary:   " + list_item(bndid));
  both("   Specified Flux:  " + list_item(specified) + " m^3/s");
  both("   Calculated Flux: " + list_item(calculated) + " m^3/s");
}

namespace {

void distribute(FLUX_BC& b) {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  const float a = b.inflowdir * 0.017453292f;
  const float sina = std::sin(a), cosa = std::cos(a);
  float t = 0.0f, tmax = 0.0f;
  for (int i = 1; i <= b.nbcells; ++i) {
    const int c = b.bcells(i), k = b.bfaces(i), o = g.cell2cell(c, k);
    f.iwet(o) = f.iwet(c);
    const float w = std::pow(f.hk(c, k), b.conveyance) * static_cast<float>(f.iwet(c)) /
                    std::fmax(fricarr.cmann(c), 1e-5f);
    f.u(o) = w * cosa;
    f.v(o) = w * sina;
    t += g.ds(c, k) * f.hk(c, k) * (f.u(o) * g.fnx(c, k) + f.v(o) * g.fny(c, k));
    tmax += g.ds(c, k) * f.hk(c, k) * w;
  }
  // A direction along the faces leaves only the rounding of its cosine (90 degrees in float is
  // cos = -4e-8): that is no flux to scale up, so it counts with the faces that carry nothing.
  const bool carried = std::fabs(t) > 1e-6f && std::fabs(t) > 1e-5f * tmax;
  const float d = carried ? -b.qcur / t : 0.0f;
  float s = 0.0f;
  for (int i = 1; i <= b.nbcells; ++i) {
    const int c = b.bcells(i), k = b.bfaces(i), o = g.cell2cell(c, k);
    f.u(o) = f.u(o) * d;
    f.v(o) = f.v(o) * d;
    const float fl = g.ds(c, k) * f.hk(c, k) * (f.u(o) * g.fnx(c, k) + f.v(o) * g.fny(c, k));
    f.flux(c, k) = fl;
    f.flux(o, g.llec2llec(c, k)) = -fl;
    s -= fl;
  }
  if (b.qcur == 0.0f || b.distwarned) return;
  // An inflow direction that does not point into the model (t >= 0) is an input the user should
  // know of even where the turned distribution carries the discharge.
  const bool outward = t > -1e-6f;
  if (outward || std::fabs((s - b.qcur) / b.qcur) > 0.001f) {
    flux_distribution_warning(b.bndid, b.qcur, s);
    b.distwarned = true;
  }
}

}  // namespace

void BOUND_FLUX_DIST() {
  for (int r = 1; r <= bnd.nflux; ++r) distribute(bnd.fluxbc(r));
}

}  // namespace tav
