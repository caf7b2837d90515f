#include "sediment/sediment.h"

namespace tav {

void SED_INIT() {}
void SED_SUMMARY() {}
void SED_IMP() {}

int bed_layer1_comp_mode() { return bed_layers.size() >= 1 ? bed_layers(1).comp_mode : 0; }

}  // namespace tav
