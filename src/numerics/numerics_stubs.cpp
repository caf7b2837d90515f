/*
 * Holds the derivative settings, resettable to their defaults, beside gradient and interpolation
 * routines that compute nothing.
 */
#include "numerics/numerics.h"

namespace tav {

DER_SETTINGS der;

void DER_DEFAULT() { der = DER_SETTINGS{}; }
void DER_CARDS(const std::string& keyword, bool& found) { found = false; }
void INTP_INIT() {}
void DER_INIT() {}
// Leaves dvarx and dvary holding whatever the caller had in them, not zeros.
void GRADXY(const Array1<float>& var, int iopt, int nder, int nlimiter, Array1<float>& dvarx,
            Array1<float>& dvary) {}
void INTP_CELL2FACE(const Array1<float>& var, int iopt, FaceArray<float>& vark, const Array1<float>& dvarx,
                    const Array1<float>& dvary) {}

}  // namespace tav
