// Solvers and set-up routines not built yet: the Krylov and five-point solvers leave phi as it
// is, and the set-up prepares nothing.
#include "solvers/solvers.h"

namespace tav {

SOLVER_DATA solver;
CSR_STORAGE csr;

void SOLVER_DEFAULT() {}
void SOLVER_INIT() {}
std::string solver_name(int) { return ""; }
int solver_code(const std::string&) { return -1; }
bool five_point_ready() { return false; }
void PGMRES(int, const FaceArray<float>&, const Array1<float>&, const Array1<float>&, Array1<float>&) {}
void PBICGSTAB(int, const FaceArray<float>&, const Array1<float>&, const Array1<float>&, Array1<float>&) {}
void ICCG5(int, const FaceArray<float>&, const Array1<float>&, const Array1<float>&, Array1<float>&) {}
void ICCGSTAB5(int, const FaceArray<float>&, const Array1<float>&, const Array1<float>&, Array1<float>&) {}
void SIP5(int, const FaceArray<float>&, const Array1<float>&, const Array1<float>&, Array1<float>&) {}

}  // namespace tav
