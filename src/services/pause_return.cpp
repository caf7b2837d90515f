#include "services/pause_return.h"

#include "core/console.h"

namespace tav {

void PAUSE_RETURN(const std::string& /*text*/) { con(" Press <RETURN> to continue..."); }

}  // namespace tav
