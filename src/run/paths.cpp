/*
 * Cuts a path into directory, name and extension by backward searches for the last separator and
 * the last dot.
 */
#include "run/paths.h"

#include "core/text.h"

namespace tav {

void SPLIT_PATH(const std::string& path, std::string& dir, std::string& name, std::string& ext, size_t extlen) {
  const std::string p = rtrim(path);
  dir.clear();
  name.clear();
  ext.clear();
  const size_t sep = p.find_last_of("\\/");
  const size_t i = sep == std::string::npos ? 0 : sep + 1;  // first character of the name
  dir = p.substr(0, i);
  if (i >= p.size()) return;
  const size_t dot = p.find_last_of('.');
  // A dot before i belongs to a directory: "run.1/grid" gives the name "grid" and no extension.
  if (dot == std::string::npos || dot < i) {
    name = p.substr(i);
    return;
  }
  ext = fixlen(p.substr(dot + 1), extlen);
  name = rtrim(p.substr(i, dot - i));
}

}  // namespace tav
