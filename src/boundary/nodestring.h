// Nodestrings of a 2dm mesh: ordered node lists that mark open boundaries. The mesh reader
// appends one record per nodestring in file order; the boundary module takes a nodestring by its
// position in that list. Segment l of nodestring s (the edge between its nodes l and l+1) is the
// mesh's dummy cell ncells + (nsegs of strings 1..s-1) + l.
#pragma once

#include "core/array.h"

namespace tav {

struct NODESTRING_REC {
  int nsegs = 0;       // segments, nstrnodes - 1
  int nstrnodes = 0;   // nodes
  Array1<int> segcells;  // nsegs entries, allocated with the record, not filled
  Array1<int> strnodes;  // the node numbers in file order (the file's negative end marker made positive)
  Array1<int> segfaces;  // nsegs entries, allocated with the record, not filled
};

}  // namespace tav
