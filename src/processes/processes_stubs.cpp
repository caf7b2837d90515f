#include "processes/processes.h"

#include "sediment/sed_records.h"

namespace tav {

SAL_DATA saldata;
Q3D_SETTINGS q3d;
STRUCT_HARDBOTTOM_CALLS struct_hardbottom_calls;

void STRUCT_HARDBOTTOM() {
  ++struct_hardbottom_calls.calls;
  struct_hardbottom_calls.nhardbottom_seen = sedpar.nhardbottom;
}

void STRUCT_WRITE() {}
void STRUCT_FLUX() {}
void STRUCT_COEF_UV() {}
void STRUCT_COEF_PP() {}

void SAL_DEFAULT() { saldata = SAL_DATA{}; }
void SAL_CARDS(const std::string& keyword, bool& found) { found = false; }
void SAL_INIT() {}
void SAL_PRINT() {}
void SAL_IMP() {}

void Q3D_DEFAULT() { q3d = Q3D_SETTINGS{}; }
void Q3D_CARDS(const std::string& keyword, bool& found) { found = false; }
void Q3D_ALLOC() {}
void Q3D_PRINT() {}
void Q3D_EVAL() {}

}  // namespace tav
