// The groups that a hot-start file carries beside its datasets (the statistics windows, the flow
// step's state) are 1-D arrays read back only at the length they were written with.
#pragma once

#include <type_traits>

#include "datafile/olva.h"

namespace tav {

// A 1-D array of exactly n values; false when it is missing or of another length.
template <typename T>
bool read_exact(hid_t g, const char* name, int n, T* values) {
  int count = -1;
  if (ovGetPropertyCount(g, name, count) < 0 || count != n) return false;
  if constexpr (std::is_same_v<T, int>)
    return ovReadIntProperty(g, name, n, values) >= 0;
  else
    return ovReadFloatProperty(g, name, n, values) >= 0;
}

}  // namespace tav
