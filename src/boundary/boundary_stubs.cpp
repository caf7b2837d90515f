#include "boundary/boundary.h"

namespace tav {

void BOUND_CARDS(const std::string& keyword, bool& found) { found = false; }
void BOUND_INIT() {}
void BOUND_SUMMARY() {}

}  // namespace tav
