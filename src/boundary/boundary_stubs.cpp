#include "boundary/boundary.h"

namespace tav {

BC_RECORDS bnd;

void BOUND_DEFAULT() { bnd = BC_RECORDS{}; }
void BOUND_CARDS(const std::string& keyword, bool& found) { found = false; }
void BOUND_INIT() {}
void BOUND_SUMMARY() {}

}  // namespace tav
