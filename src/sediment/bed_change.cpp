// Bed change of one grain size from the exchange between the water column and the bed, and the
// hard-bottom limit that keeps the next iteration from eroding through a non-erodible bottom.
#include <algorithm>

#include "core/parallel.h"
#include "grid/grid.h"
#include "sediment/sediment.h"
#include "services/run_records.h"

namespace tav {

void BEDCHANGE() {
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  // Class 1 alone, dry cells included: their exchange follows the same law.
  const float factor = p.MORPH_ACCEL_FACTOR * flow_time.dt / p.solid_fraction / p.SEDIMENT_DENSITY;
  const float ws = s.wsfall(1);
  parallel_for(1, grid.ncells, [&](int i) {
    s.dzb(i) = factor * (s.alphat(i) * ws * (s.Ctk(i, 1) - s.Ctkstar(i, 1)) + s.Sb(i, 1));
  });
}

double held_bed_change(float zb, float zb0, double held) {
  return static_cast<float>(static_cast<double>(zb0) + held) == zb ? held
                                                                   : static_cast<double>(zb) - static_cast<double>(zb0);
}

double bed_change_since_start(int i) {
  const SED_STATE& s = sedstate;
  if (i > s.zb0.size()) return 0.0;  // no sediment: the bed stays
  const double held = i <= s.dzbsum.size() ? s.dzbsum(i) : 0.0;
  return held_bed_change(grid.zb(i), s.zb0(i), held);
}

void HARDBOTTOM_LIMIT() {
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  // The capacity of the step shrinks again in every iteration the bed stays below the hard
  // bottom: 0.7, 0.49, ... of what the formula gave.
  for (int j = 1; j <= p.nhardbottom; ++j) {
    const int i = s.idhardbottom(j);
    if (s.hardbottom(i) > s.zb1(i) + s.dzb(i))
      for (int k = 1; k <= p.nsed; ++k) s.CtstarP(i, k) *= 0.7f;
  }
}

}  // namespace tav
