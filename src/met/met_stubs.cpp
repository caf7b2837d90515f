// Met stations and the Lagrangian frame are not built yet. Their block takes no lines (the card
// loop reports them).
#include "core/console.h"
#include "grid/grid.h"
#include "met/met.h"

namespace tav {

void METSTA_BLOCK() {}
void METSTA_INIT() {}
void METSTA_EVAL() {}
void WIND_LAGRANGIAN_UPDATE() {}

void READ_METSTA_FILE(const std::string&, const std::string&, double, double, int& n, Array1<float>&, Array1<float>&,
                      Array1<float>&, Array1<float>*) {
  n = 0;
}

}  // namespace tav
