#include "sediment/sediment.h"

namespace tav {

SED_PARAMS sedpar;
SED_STATE sedstate;

void SED_DEFAULT() { sedpar = SED_PARAMS{}; }
void SED_CARDS(const std::string& keyword, bool& found) { found = false; }
void SED_INIT() {}
void SED_SUMMARY() {}
void SED_IMP() {}

}  // namespace tav
