// Path and text utilities on the model's blank-padded text fields. Both "\" and "/" separate
// directories; a blank directory part means that a name is relative (callers then prefix the
// control file's directory). Results are stored without trailing blanks.
#pragma once

#include <string>

namespace tav {

// Splits a path at its last separator and the name at its last dot. The directory keeps its
// separator; the extension is cut to extlen characters (10 for most callers, the keyword width
// for the card loop's heading). A path that ends in a separator has a blank name and extension.
void SPLIT_PATH(const std::string& path, std::string& dir, std::string& name, std::string& ext,
                size_t extlen = 10);
// The extension of a file name alone; the dot search never enters the directory part.
void PATH_EXT(const std::string& name, std::string& ext, size_t extlen = 10);
// "_" becomes a blank within the trimmed length.
void BLANK_UNDERSCORES(std::string& text);
// ASCII letters only; other bytes (digits, "_", bytes above 127) are left alone.
void UPPERCASE(std::string& text);
void LOWERCASE(std::string& text);
// Position of the last character that is not a blank (code 32 only; a tab counts).
int TRIMMED_LENGTH(const std::string& text);
// The part between the first two double quotes; unchanged with fewer than two.
void UNQUOTE(std::string& text);

// The path that a name on a card stands for: a name without a directory is taken from flowdir.
std::string path_in_flowdir(const std::string& name, const std::string& flowdir);

}  // namespace tav
