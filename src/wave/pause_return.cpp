#include "wave/pause_return.h"

#include "core/console.h"

namespace tav {

// A pause line belongs to the console only, also after an error report.
void PAUSE_RETURN(const std::string& /*text*/) {
  report_end();
  con(" Press <RETURN> to continue...");
}

}  // namespace tav
