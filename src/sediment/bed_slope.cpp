// The bed slope in sediment transport: bed load diffusing down the bed gradient (BEDSLOPE), and
// the two corrections of incipient motion and capacity for the slope along the current (Dey on
// the hiding factor, Bailard on the potential capacity and its suspended fraction).
#include <algorithm>
#include <cmath>

#include "boundary/boundary_records.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
#include "hydro/linsys.h"
#include "numerics/intp_lib.h"
#include "sediment/sed_formulas.h"
#include "sediment/sediment.h"

namespace tav {

namespace {

constexpr float kMinRate = 1e-10f;   // kg/m/s: a face with less bed load on either side carries none
constexpr float kMinSpeed = 1e-4f;   // m/s: slower currents get no slope correction
constexpr float kMinFactor = 0.1f;   // the same floor as the hiding factors

// Zeroes the coefficient of face f of cell i on both of its sides.
void cut_face(FaceArray<float>& a, int i, int f) {
  a(i, f) = 0.0f;
  a(grid.cell2cell(i, f), grid.llec2llec(i, f)) = 0.0f;
}

// Beyond the angle of repose a base of the factor turns negative and the power has no real
// value: the base stops at 0 and the factor at the floor of the hiding factors.
float dey_slope_factor(float Sl, float St, float tanphi) {
  const float sl = std::max(Sl, -tanphi);
  const float st = std::min(std::fabs(St), tanphi);
  return std::max(BEDSLOPE_DEY_FACTOR(sl, st, tanphi), kMinFactor);
}

}  // namespace

void BEDSLOPE() {
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  const GRID_DATA& g = grid;
  const FLOW_STATE& fl = flow;
  FaceArray<float>& a = linsys.acoef;
  const int ncells = g.ncells;
  const float D = p.BEDSLOPE_DIFFUSION_COEFFICIENT;
  for (int k = 1; k <= p.nsed; ++k) {
    // Dry cells too: their rate is what the product gives (normally 0 for want of depth or speed).
    parallel_for(1, ncells, [&](int i) {
      s.bslopek(i, k) = fl.h(i) * fl.uv(i) * (1.0f - s.rsk(i, k)) * s.Ctk(i, k);
    });
    // Each face once, written on both sides by the thread of its owner: no entry is written twice.
    parallel_for(1, ncells, [&](int i) {
      for (int o = 1; o <= g.nfaceown(i); ++o) {
        const int f = g.kfaceown(i, o);
        const int n = g.cell2cell(i, f);
        float q = 0.0f;
        if (n <= ncells && s.bslopek(n, k) > kMinRate && s.bslopek(i, k) > kMinRate) {
          const float w = intp.fintp(i, f);
          q = 1.0f / ((1.0f - w) / s.bslopek(i, k) + w / s.bslopek(n, k));
        }
        const float c = static_cast<float>(fl.iwet(i) * fl.iwet(n)) * g.dsxy(i, f) * q;
        a(i, f) = c;
        a(n, g.llec2llec(i, f)) = c;
      }
    });
    // No slope flux through any boundary string's faces; both sides, so that a string across the
    // inside of the grid does not leave a one-sided flux that makes or loses bed.
    for (int b = 1; b <= bnd.nbndstr; ++b) {
      const BND_STRING& str = bnd.bndstr(b);
      for (int j = 1; j <= str.nbcells; ++j) cut_face(a, str.bcells(j), str.bfaces(j));
    }
    // An exposed hard bottom gives nothing down the slope but still takes from a loose higher
    // neighbour. The test is on the current bed, the gradient on the bed of the step's start.
    for (int j = 1; j <= p.nhardbottom; ++j) {
      const int i = s.idhardbottom(j);
      if (s.hardbottom(i) < g.zb(i)) continue;
      for (int f = 1; f <= g.ncface(i); ++f) {
        const int n = g.cell2cell(i, f);
        if (s.hardbottom(n) >= g.zb(n) || g.zb(i) > g.zb(n)) cut_face(a, i, f);
      }
    }
    parallel_for(1, ncells, [&](int i) {
      float sum = 0.0f;
      for (int f = 1; f <= g.ncface(i); ++f) sum += a(i, f) * (s.zb1(g.cell2cell(i, f)) - s.zb1(i));
      s.Sb(i, k) = D / g.areap(i) * sum;
    });
  }
}

void BEDSLOPECOR_DEY() {
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  const GRID_DATA& g = grid;
  const FLOW_STATE& fl = flow;
  const float tanphi = p.REPOSE_ANGLE;
  // Without a hiding formula there is no factor to correct: every class moves as on a flat bed.
  if (s.varsigma.empty()) return;
  parallel_for(1, g.ncells, [&](int i) {
    const float uv = fl.uv(i);
    if (uv <= kMinSpeed) return;
    const float Sl = (fl.u(i) * g.dzbx(i) + fl.v(i) * g.dzby(i)) / uv;
    const float St = (fl.u(i) * g.dzby(i) - fl.v(i) * g.dzbx(i)) / uv;
    const float f = dey_slope_factor(Sl, St, tanphi);
    for (int k = 1; k <= p.nsed; ++k) s.varsigma(i, k) *= f;
  });
}

void BEDSLOPECOR_BAILARD() {
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  const GRID_DATA& g = grid;
  const FLOW_STATE& fl = flow;
  const float eb = p.BEDSLOPE_BEDLOAD_COEFFICIENT, es = p.BEDSLOPE_SUSPENDED_COEFFICIENT;
  parallel_for(1, g.ncells, [&](int i) {
    const float uv = fl.uv(i);
    if (uv <= kMinSpeed) return;
    const float Sl = (fl.u(i) * g.dzbx(i) + fl.v(i) * g.dzby(i)) / uv;
    const float ue = fricarr.uelwc(i);
    for (int k = 1; k <= p.nsed; ++k) {
      const float cp = s.CtstarP(i, k);
      if (cp < 1e-5f) continue;
      const float r = s.rsk(i, k);
      // A steep up-slope current would turn either part negative; a part stops at none, so the
      // capacity stays non-negative and the fraction within [0, 1].
      const float sus = std::max(r * (1.0f - es * ue * Sl / s.wsfall(k)) * cp, 0.0f);
      const float bed = std::max((1.0f - r) * (1.0f - eb * Sl) * cp, 0.0f);
      s.CtstarP(i, k) = bed + sus;
      s.rsk(i, k) = sus / std::max(bed + sus, 1e-6f);
    }
  });
}

}  // namespace tav
