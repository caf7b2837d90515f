// Path utilities on the model's text fields. Both "\" and "/" separate directories.
#pragma once

#include <string>

namespace tav {

// Splits a path at its last separator and the name at its last dot. The directory keeps its
// separator; the extension is cut to extlen characters.
void SPLIT_PATH(const std::string& path, std::string& dir, std::string& name, std::string& ext,
                size_t extlen = 10);

}  // namespace tav
