#include "processes/processes.h"

namespace tav {

Q3D_SETTINGS q3d;

void STRUCT_WRITE() {}
void STRUCT_FLUX() {}
void STRUCT_COEF_UV() {}
void STRUCT_COEF_PP() {}

void Q3D_DEFAULT() { q3d = Q3D_SETTINGS{}; }
void Q3D_CARDS(const std::string& keyword, bool& found) { found = false; }
void Q3D_ALLOC() {}
void Q3D_PRINT() {}
void Q3D_EVAL() {}

}  // namespace tav
