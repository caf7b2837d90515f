#include "core/stop.h"
#include "sediment/sediment.h"

namespace tav {

// The sediment set-up is not built yet: nothing creates the arrays that the transport step, the
// time loop and the output read, so a run with transport on stops here rather than run on
// without them.
void SED_INIT() {
  fatal_stop(Channel::Both, {"ERROR: Sediment transport is not available yet",
                             "  Set CALC_SEDIMENT_TRANSPORT OFF to run the flow alone"});
}
void SED_SUMMARY() {}
void SED_IMP() {}

int bed_layer1_comp_mode() { return bed_layers.size() >= 1 ? bed_layers(1).comp_mode : 0; }

}  // namespace tav
