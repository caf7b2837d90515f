// Boundary conditions. For now: the card handler takes no card and set-up and summary are empty.
#pragma once

#include <string>

namespace tav {

void BOUND_DEFAULT();
void BOUND_CARDS(const std::string& keyword, bool& found);
void BOUND_INIT();
void BOUND_SUMMARY();

}  // namespace tav
