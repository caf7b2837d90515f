#include "services/pause_return.h"

#include "core/console.h"
#include "core/stop.h"

namespace tav {

void PAUSE_RETURN(const std::string& /*text*/) { con(kPressReturn); }

}  // namespace tav
