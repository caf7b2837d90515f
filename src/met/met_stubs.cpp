// Met field files are not built yet. Their block takes no lines (the card loop reports them), and
// a field chosen by its cards is not read: the run goes on without it, with a warning, and the
// arrays the flow reads of it stay at zero.
#include "core/console.h"
#include "grid/grid.h"
#include "met/met.h"

namespace tav {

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

}  // namespace tav
