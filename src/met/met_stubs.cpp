// Met stations, met field files and the Lagrangian frame are not built yet. Their blocks take no
// lines (the card loop reports them), and a field chosen by its cards is not read: the run goes
// on without it, with a warning, and the arrays the flow reads of it stay at zero.
#include "core/console.h"
#include "grid/grid.h"
#include "met/met.h"

namespace tav {

void METSTA_BLOCK() {}
void METSTA_INIT() {}
void METSTA_EVAL() {}
void WIND_PRESSURE_BLOCK() {}

void WINDPRESFIELD_INIT() {
  WIND_DATA& w = wind;
  both("WARNING: Met field files are not read by this version; the run goes on without them");
  if (w.presfield_on) {
    for (Array1<float>* a : {&w.pressatm, &w.dpatmx, &w.dpatmy}) {
      a->resize(grid.ncellsD);
      a->fill(0.0f);
    }
  }
}

void WINDPRESFIELD_EVAL() {}
void WIND_LAGRANGIAN_UPDATE() {}

void READ_METSTA_FILE(const std::string&, const std::string&, double, double, int& n, Array1<float>&, Array1<float>&,
                      Array1<float>&, Array1<float>*) {
  n = 0;
}

}  // namespace tav
