// The boundary records that other modules read (the grid readers fill the nodestrings). For
// now: the nodestring list of a mesh.
#pragma once

#include "boundary/nodestring.h"
#include "core/array.h"

namespace tav {

struct BC_RECORDS {
  int nnodestr = 0;                     // nodestrings read from the mesh file
  Array1<NODESTRING_REC> nodestrings;   // 1..nnodestr, in file order
};

extern BC_RECORDS bnd;

}  // namespace tav
