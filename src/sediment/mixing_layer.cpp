// Thickness of the mixing layer (bed layer 1) from the surface median diameter: a constant, half
// the height of wave ripples (or of current ripples where those are higher) with waves, half the
// current-ripple height without; never thinner than two grains or the smallest layer, never
// thicker than the largest layer.
#include <algorithm>

#include "core/parallel.h"
#include "grid/grid.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"

namespace tav {

namespace {

float wave_ripple_height(float psi, float A) {
  if (psi <= 10.0f) return 0.22f * A;
  if (psi < 250.0f) {
    const float r = 250.0f - psi;
    return 2.8e-13f * (r * r * r * r * r) * A;
  }
  return 0.0f;  // also a mobility that is not a number
}

}  // namespace

void MIXING_LAYER() {
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  const float dbmin = p.BED_LAYERS_MIN_THICKNESS, dbmax = p.BED_LAYERS_MAX_THICKNESS;
  const int n = grid.ncells;
  if (p.mixing_layer_constant) {
    const float dmix = p.MIXING_LAYER_THICKNESS;
    parallel_for(1, n, [&](int i) { s.db(i, 1) = std::min(dbmax, std::max(dmix, 2.0f * s.d50(i))); }, kCheapItems);
    return;
  }
  const WAVE_FORCING_FIELDS& wf = wavefields;
  // A run mode with waves whose fields were never sized has no waves on the cells: Worb 0, which
  // the current formula below stands for.
  if (run_control.runmode >= RUN_STEERING && wf.Worb.size() >= n && wf.Wper.size() >= n) {
    const float sg = p.sub_gravity;
    parallel_for(1, n, [&](int i) {
      const float ub = wf.Worb(i), d50 = s.d50(i);
      const float psi = ub * ub / (sg * d50 + 1e-15f);
      const float A = ub * wf.Wper(i) / 6.2831855f;
      const float eta = wave_ripple_height(psi, A);
      s.db(i, 1) = std::min(dbmax, std::max({0.5f * std::max(eta, 142.85715f * d50), 2.0f * d50, dbmin}));
    });
    return;
  }
  parallel_for(
      1, n, [&](int i) { s.db(i, 1) = std::min(dbmax, std::max({71.428574f * s.d50(i), 2.0f * s.d50(i), dbmin})); },
      kCheapItems);
}

}  // namespace tav
