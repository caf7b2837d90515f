#include "sediment/sediment.h"

namespace tav {

SED_PARAMS sedpar;
SED_STATE sedstate;
Array1<BED_LAYER> bed_layers;

void SED_DEFAULT() { sedpar = SED_PARAMS{}; }
void SED_CARDS(const std::string& keyword, bool& found) { found = false; }
void SED_INIT() {}
void SED_SUMMARY() {}
void SED_IMP() {}

int bed_layer1_comp_mode() { return bed_layers.size() >= 1 ? bed_layers(1).comp_mode : 0; }

}  // namespace tav
