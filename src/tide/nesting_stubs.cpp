/*
 * Gives four nesting calls empty bodies, as overloads with parameter lists of their own: no parent
 * record is read, no window moves, and each counter or array passed by reference stays as the
 * caller had it. The parameters are unnamed because nothing uses them.
 */
#include "tide/nesting.h"

namespace tav {

void NEST_WSE_READ(const std::string&, const std::string&, int, float, float, int, int&, Array1<float>&,
                   Array2<float>&) {}
void NEST_VEL_READ(const std::string&, const std::string&, int, float, float, int, int&, Array1<float>&,
                   Array2<float>&, Array2<float>&) {}
void NEST_WSE_EVAL(const BoundaryHead&, int, const Array1<float>&, int, const Array2<float>&, int,
                   const Array1<int>&, int, const Array2<int>&, const Array2<float>&, int, Array1<float>&,
                   Array2<float>&, Array1<float>&, bool) {}
void NEST_VEL_EVAL(const BoundaryHead&, int, const Array1<float>&, int, const Array2<float>&,
                   const Array2<float>&, int, const Array1<int>&, int, const Array2<int>&, const Array2<float>&,
                   int, Array1<float>&, Array2<float>&, Array2<float>&, Array1<float>&, Array1<float>&, bool) {}

}  // namespace tav
