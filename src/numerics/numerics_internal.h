// Helpers shared by the numerics sources (not part of the module's interface).
#pragma once

#include <cstddef>

#include "core/array.h"
#include "core/parallel.h"
#include "grid/grid.h"

namespace tav {

// The regular and joint cell lists exist on Cartesian and telescoping grids only; a mesh counts
// its element kinds into nregcells and njointcells without listing them, and every mesh cell
// takes the polygon paths.
inline int nreg_listed() { return grid.npolycells > 0 ? 0 : grid.nregcells; }
inline int njoint_listed() { return grid.npolycells > 0 ? 0 : grid.njointcells; }

// v(cell, slot) is the entry of a FaceArray, read through a pointer and the slot count held in
// the hot loop itself: the compiler then keeps both in registers instead of going back to the
// array object at every face (it must assume a store through a float reference may change it).
// Checked like the array in the checked build (face_offset).
template <typename T>
struct FaceView {
  T* p;
  int nc, ns;
  T& operator()(int cell, int slot) const { return p[offset(cell, slot)]; }
  // Where (cell, slot) lies from the first entry, in this array or any other of the same shape.
  size_t offset(int cell, int slot) const { return face_offset(cell, slot, nc, ns); }
};
template <typename T>
FaceView<T> face_view(FaceArray<T>& a) {
  return {a.data(), a.ncells(), a.nslots()};
}
template <typename T>
FaceView<const T> face_view(const FaceArray<T>& a) {
  return {a.data(), a.ncells(), a.nslots()};
}

// Whether active cell c owns its face toward n: every grid gives a face between two active
// cells to the lower-numbered one, and a face toward a dummy cell or none to its active cell. A
// face that c does not own, its neighbour does.
inline bool owns_slot(int c, int n, int ncells) { return n <= 0 || n > ncells || c < n; }

}  // namespace tav
