// The card loop of the flow set-up and its pre-scans over the control file (unit 77). The loop
// reads each line's keyword and offers it to the card handlers in their fixed order; a handler
// reads the card's values itself through the card API (src/cards). Lines whose keyword begins
// with "!" or "#" are comments; END_PARAMETERS ends the loop; a pass reads the whole file,
// however many lines it has.
#pragma once

#include <functional>
#include <string>

#include "cards/cards.h"

namespace tav {

// One pass over a control file on unit 77: the keyword of each line is handed to visit until
// visit returns false or the file ends; the unit is closed afterwards. Lines without a keyword
// (a leading comma or slash) are not handed on. A file that cannot be read stops the run.
void scan_keywords(const std::string& path, const std::function<bool(const std::string&)>& visit);

// Version pre-scan: the first keyword beginning "TAV_VERSION" sets inputversion.
void READ_INPUT_VERSION();
// The card loop of the flow set-up: offers each keyword to the handlers in their fixed order
// and reports keywords that none takes as " not found" (console and log).
void CARD_LOOP();
// The steering cards (read at start-up) and TAV_VERSION, acknowledged without reading values.
void STEERING_CARDS_ACK(const std::string& keyword, bool& found);

}  // namespace tav
