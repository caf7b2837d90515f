// Boundary conditions: the routines; their records are in bc_records.h. For now the card
// handler takes no card and set-up and summary are empty.
#pragma once

#include <string>

#include "boundary/bc_records.h"

namespace tav {

// Every boundary count to 0, the nodestring list emptied.
void BOUND_DEFAULT();
void BOUND_CARDS(const std::string& keyword, bool& found);
void BOUND_INIT();
void BOUND_SUMMARY();

}  // namespace tav
