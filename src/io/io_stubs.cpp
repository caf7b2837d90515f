/*
 * Statistics entry points that sample and write nothing; only the reset to defaults changes the
 * settings.
 */
#include "core/text.h"
#include "io/io.h"
#include "services/run_records.h"

namespace tav {

STAT_SETTINGS statistics;

void STAT_DEFAULT() { statistics = STAT_SETTINGS{}; }
// Claims no keyword, and overwrites a true already in found.
void STAT_CARDS(const std::string& keyword, bool& found) { found = false; }
void STAT_INIT() {}
void STAT_SUMMARY() {}
void FLOW_STAT() {}
void SED_STAT() {}
void SAL_STAT() {}

}  // namespace tav
