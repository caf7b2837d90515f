#include "sediment/sediment.h"

namespace tav {

SED_BC_SETUP sed_bc_setup;

void SED_BC_INIT() {
  sedpar.nsedbc = sedpar.nsedflux + sedpar.nsedsource;
  ++sed_bc_setup.calls;
  sed_bc_setup.nsed_seen = sedstate.wsfall.size();
}
void SED_IMP() {}

int bed_layer1_comp_mode() { return bed_layers.size() >= 1 ? bed_layers(1).comp_mode : 0; }

}  // namespace tav
