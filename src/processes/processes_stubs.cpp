#include "processes/processes.h"

namespace tav {

SAL_DATA saldata;
Q3D_SETTINGS q3d;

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
