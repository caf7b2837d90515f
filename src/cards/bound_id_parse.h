// The ID of one cell string in a boundary ID file of cell strings, taken from the text that names
// it on a card ("Boundaries/North #2", "Cellstring (3)").
#pragma once

#include <string_view>

namespace tav {

// Scanning the trimmed text from its end: the integer after a "#", or between a "(" and the next
// ")"; a "/" met first, or neither mark, gives 1. A mark followed by anything but an integer
// stops the run with an error naming the text.
void BOUND_ID_PARSE(std::string_view cellstring, int& id);

}  // namespace tav
