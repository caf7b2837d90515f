#include "services/pause_return.h"

#include "core/console.h"
#include "core/stop.h"

namespace tav {

// A pause line belongs to the console only, also after an error report.
void PAUSE_RETURN(const std::string& /*text*/) {
  report_end();
  con(kPressReturn);
}

}  // namespace tav
