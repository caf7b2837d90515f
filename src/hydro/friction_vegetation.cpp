// Bottom and wall friction, and vegetation: no cards taken and nothing to set up yet.
#include "hydro/friction.h"
#include "hydro/hydro.h"

namespace tav {

FRIC_PARAMS fric;
FRIC_ARRAYS fricarr;

void FRIC_DEFAULT() {}
void FRIC_CARDS(const std::string& keyword, bool& found) { found = false; }
void FRIC_INIT() {}
void FRIC_SUMMARY() {}
void FRIC_EVAL() {}

void VEG_DEFAULT() {}
void VEG_CARDS(const std::string& keyword, bool& found) { found = false; }
void VEG_INIT() {}
bool vegetation_on() { return false; }

}  // namespace tav
