// Stand-ins for routines that other branches are building (total load and budget, adaptation and
// total-load correction, vertical eddy viscosity); this file goes when they land.
#include "processes/processes.h"
#include "sediment/sediment.h"

namespace tav {

void ADAPTCOEF() {}
void BTKLOGEXP() {}
void BTKLOGROUSE() {}
void SED_TOTAL() {}
void SED_WAVE_TRANS() {}
void SED_STEP_STAT() {}
void SED_BUDGET() {}
void SED_CELL_DUMP(int, int) {}
float Q3D_EDDYVIS_VERT(float, float, float) { return 0.0f; }

}  // namespace tav
