// The two files that name a parent simulation of a nested run: its control file and its grid
// (or mesh) file. Boundaries share a parent by its grid file, so a name left blank on a PARENT
// sub-block is completed from the other before parents are compared.
#pragma once

#include <string>

namespace tav {

// Completes whichever of the grid and control file names is blank from the other, by the
// other's extension: a ".15" or ".ctl" ADCIRC control file gives its ".14" mesh (".grd" when no
// ".14" exists), a ".tavcards" file its "_grid.h5"; a ".14" or ".grd" mesh gives its ".15"
// control file (".ctl" when no ".15" exists), an ".h5" grid its ".tavcards". Both names blank,
// an extension outside these, or a file (given or derived) that does not exist stops the run.
// No directory is added: a name without one is relative to the working directory.
void PARENT_FILE_NAMES(std::string& grid_file, std::string& ctl_file);

}  // namespace tav
