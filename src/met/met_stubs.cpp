#include "met/met.h"

namespace tav {

void WIND_DEFAULT() {}
void WIND_CARDS(const std::string& keyword, bool& found) { found = false; }
void WIND_INIT() {}
void WIND_SUMMARY() {}

}  // namespace tav
