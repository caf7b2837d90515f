// Additional flow processes: salinity, hydraulic structures and quasi-3D profiles. The structures
// are in structures.h, salinity in salinity.h, the quasi-3D settings and profiles in q3d.h.
#pragma once

#include <string>

#include "core/array.h"
#include "processes/q3d.h"
#include "processes/salinity.h"
#include "processes/structures.h"

namespace tav {

// Raises the hard bottom of the tide-gate cells to the gate bottoms, once, from the sediment
// set-up. Built with the structures' sediment terms; until then it records its calls, and the
// hard-bottom cells it found then.
void STRUCT_HARDBOTTOM();
struct STRUCT_HARDBOTTOM_CALLS {
  int calls = 0;
  int nhardbottom_seen = 0;
};
extern STRUCT_HARDBOTTOM_CALLS struct_hardbottom_calls;
// The sediment through the structures: no bed change at structure cells (STRUCT_SEDFIX) and the
// sediment of class ks carried through gates, weirs and culverts (STRUCT_SED_SRCSNK). Built with
// the structures' sediment terms; until then they change nothing.
void STRUCT_SEDFIX();
void STRUCT_SED_SRCSNK(int ks);
// Surface shear velocity sqrt(|tau| / rho_w) of cell i. The stress starts from the components
// given, or with waves (run mode 3 on) from the breaking stress along the wave direction; the
// wind stress of the wind frame in force is added (in the Lagrangian frame from the wind less
// the current without the wave mass flux). Used by the sediment step also with the quasi-3D mode
// off, on the settings as the cards left them.
void Q3D_SURFSTRESS(int i, float taux, float tauy, float& us);

}  // namespace tav
