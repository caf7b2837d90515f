#include "grid/grid_internal.h"

#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "grid/grid.h"

namespace tav {

std::string table_entry(const Array1<std::string>& table, int code) {
  if (code < table.lbound() || code > table.ubound()) return "";
  return rtrim(table(code));
}

PathParts split_path(const std::string& path) {
  PathParts p;
  const std::string s = rtrim(path);
  const size_t sep = s.find_last_of("\\/");
  const size_t start = sep == std::string::npos ? 0 : sep + 1;
  if (sep != std::string::npos) p.dir = s.substr(0, sep + 1);
  if (start >= s.size()) return p;
  const size_t dot = s.find_last_of('.');
  if (dot == std::string::npos || dot < start) {
    p.name = s.substr(start);
    return p;
  }
  p.ext = s.substr(dot + 1);
  p.name = rtrim(s.substr(start, dot - start));
  return p;
}

std::string grid_flow_dir() { return split_path(fortran_unit(77).path()).dir; }

void check_active_cells(const std::string& file) {
  if (grid.ncells > 0) return;
  both("ERROR: Grid has no active cells");
  both("  Grid file: " + rtrim(file));
  stop_run("  Press any key to continue.", true);
}

}  // namespace tav
