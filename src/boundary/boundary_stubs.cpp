#include "boundary/boundary.h"

namespace tav {

void BOUND_INIT() {
  check_tidal_pairing();
  settle_start_date_values();
}
void BOUND_SUMMARY() {}

}  // namespace tav
