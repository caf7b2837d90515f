#include "core/text.h"
#include "io/io.h"
#include "services/run_records.h"

namespace tav {

HOTSTART_SETTINGS hotstart;
OUTPUT_SETTINGS output;
STAT_SETTINGS statistics;

void HOTSTART_DEFAULT() {
  hotstart = HOTSTART_SETTINGS{};
  hotstart.hs_file = fixlen(rtrim(run_files.flowdir) + "Hot_Start.h5", 200);
}
void HOTSTART_CARDS(const std::string& keyword, bool& found) { found = false; }
void HOTSTART_SUMMARY() {}
void READ_HOTSTART() {}
void HOTSTART_REINIT() {}
void WRITE_HOTSTART() {}

void OUTPUT_DEFAULT() { output = OUTPUT_SETTINGS{}; }
void OUTPUT_INIT() {}
void OUTPUT_SUMMARY() {}
void OBSCELL_INIT() {}
void SAVEPOINT_INIT() {}
void WRITE_OUTPUT() {}

void STAT_DEFAULT() { statistics = STAT_SETTINGS{}; }
void STAT_CARDS(const std::string& keyword, bool& found) { found = false; }
void STAT_INIT() {}
void STAT_SUMMARY() {}
void FLOW_STAT() {}
void SED_STAT() {}
void SAL_STAT() {}

}  // namespace tav
