/*
 * Defines the single shared instances of the three run records.
 */
#include "services/run_records.h"

namespace tav {

RUN_CONTROL run_control;
RUN_FILES run_files;
FLOW_TIME flow_time;

}  // namespace tav
