// Boundary conditions. For now: the nodestring list of a mesh; the card handler takes no card
// and set-up and summary are empty.
#pragma once

#include <string>

#include "boundary/nodestring.h"
#include "core/array.h"

namespace tav {

struct BC_RECORDS {
  int nnodestr = 0;                     // nodestrings read from the mesh file
  Array1<NODESTRING_REC> nodestrings;   // 1..nnodestr, in file order
};

extern BC_RECORDS bnd;

// Every boundary count to 0, the nodestring list emptied.
void BOUND_DEFAULT();
void BOUND_CARDS(const std::string& keyword, bool& found);
void BOUND_INIT();
void BOUND_SUMMARY();

}  // namespace tav
