#include "core/text.h"
#include "io/io.h"
#include "services/run_records.h"

namespace tav {

void READ_HOTSTART() {}
void HOTSTART_REINIT() {}
void WRITE_HOTSTART() {}

void OBSCELL_INIT() {}
void SAVEPOINT_INIT() {}

}  // namespace tav
