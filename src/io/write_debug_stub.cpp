// Stand-in for the debug datasets until the debug output is built: the flow step's checks and
// its stop at the halving limit already call it. Remove this file when WRITE_DEBUG lands.
#include "io/io.h"

namespace tav {

void WRITE_DEBUG() {}

}  // namespace tav
