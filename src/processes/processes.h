// Additional flow processes: salinity, hydraulic structures and quasi-3D profiles. The structures
// are in structures.h, salinity in salinity.h, the quasi-3D settings and profiles in q3d.h.
#pragma once

#include <string>

#include "core/array.h"
#include "processes/q3d.h"
#include "processes/salinity.h"
#include "processes/structures.h"

namespace tav {

// Raises the hard bottom of every tide-gate cell to its gate's bottom (a higher one stays); once,
// from the sediment set-up, right after the hard-bottom dataset.
void STRUCT_HARDBOTTOM();
// The bed change of the iteration at structure cells: none at gate and weir cells (dzb and, with
// several classes, dzbk), divided by the porosity at rubble-mound cells.
void STRUCT_SEDFIX();
// The suspended sediment of class ks carried by the discharges of open method-1 gates, method-1
// weirs and culverts, into the class system after its boundary terms.
void STRUCT_SED_SRCSNK(int ks);

}  // namespace tav
