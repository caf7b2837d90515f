// Gradients, interpolation and advection schemes. For now: the derivative settings with their
// defaults, and empty set-up, gradient and face-interpolation routines.
#pragma once

#include <string>

#include "core/array.h"

namespace tav {

struct DER_SETTINGS {
  int nder = 2;      // derivative method
  int nlimiter = 0;  // slope limiter; 0 none
};

extern DER_SETTINGS der;

void DER_DEFAULT();
void DER_CARDS(const std::string& keyword, bool& found);
void INTP_INIT();
void DER_INIT();
// Cell gradients of a field (option, method and limiter as the caller gives them).
void GRADXY(const Array1<float>& var, int iopt, int nder, int nlimiter, Array1<float>& dvarx,
            Array1<float>& dvary);
// Face values of a field from its cell values and gradients.
void INTP_CELL2FACE(const Array1<float>& var, int iopt, FaceArray<float>& vark, const Array1<float>& dvarx,
                    const Array1<float>& dvary);

}  // namespace tav
