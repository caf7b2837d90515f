#include "boundary/boundary.h"

namespace tav {

void BOUND_INIT() {
  check_tidal_pairing();
  settle_start_date_values();
  bound_string_list();
  bound_wall_faces();
}
void BOUND_SUMMARY() {}

}  // namespace tav
