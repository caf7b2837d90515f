// Wind and atmospheric pressure. For now: no cards taken, empty set-up and summary.
#pragma once

#include <string>

namespace tav {

void WIND_DEFAULT();
void WIND_CARDS(const std::string& keyword, bool& found);
void WIND_INIT();
void WIND_SUMMARY();

}  // namespace tav
