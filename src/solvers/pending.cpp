// Five-point solvers not built yet: they leave phi as it is.
#include "solvers/solvers.h"

namespace tav {

void ICCG5(int, const FaceArray<float>&, const Array1<float>&, const Array1<float>&, Array1<float>&) {}
void ICCGSTAB5(int, const FaceArray<float>&, const Array1<float>&, const Array1<float>&, Array1<float>&) {}
void SIP5(int, const FaceArray<float>&, const Array1<float>&, const Array1<float>&, Array1<float>&) {}

}  // namespace tav
