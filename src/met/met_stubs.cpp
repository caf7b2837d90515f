#include "met/met.h"
#include "met/wind_data.h"

namespace tav {

void WIND_DEFAULT() { wind = WIND_DATA{}; }
void WIND_CARDS(const std::string& keyword, bool& found) { found = false; }
void WIND_INIT() {}
void WIND_SUMMARY() {}
void WIND_CURVE_EVAL() {}
void PRES_CURVE_EVAL() {}
void WINDPRESFIELD_EVAL() {}
void METSTA_EVAL() {}
void WIND_LAGRANGIAN_UPDATE() {}

}  // namespace tav
