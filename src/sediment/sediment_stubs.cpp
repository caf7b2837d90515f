#include "sediment/sediment.h"

#include "boundary/boundary_records.h"
#include "grid/grid.h"

namespace tav {

SED_BC_SETUP sed_bc_setup;

void SED_BC_INIT() {
  sedpar.nsedbc = sedpar.nsedflux + sedpar.nsedsource;
  ++sed_bc_setup.calls;
  sed_bc_setup.nsed_seen = sedstate.wsfall.size();
}
void MIXING_LAYER() {}
void BEDCHANGESORT() {}
void BEDGRAD() {}
void BOUND_BED() {}

void SED_INFLOW_BC() {
  const BC_RECORDS& b = bnd;
  for (int n = 1; n <= b.nbndstr; ++n) {
    const BND_STRING& str = b.bndstr(n);
    for (int j = 1; j <= str.nbcells; ++j) {
      const int v = grid.cell2cell(str.bcells(j), str.bfaces(j));
      if (v < 1) continue;
      for (int k = 1; k <= sedpar.nsed; ++k) sedstate.CtstarP(v, k) = 0.0f;
    }
  }
}

int bed_layer1_comp_mode() { return bed_layers.size() >= 1 ? bed_layers(1).comp_mode : 0; }

}  // namespace tav
