/*
 * Defines the shared wind record; constructing any WIND_DATA calls local_projection for windproj.
 */
#include "met/wind_data.h"

namespace tav {

WIND_DATA wind;

PROJECTION_REC local_projection() {
  PROJECTION_REC p;
  PROJ_DEFAULT(p);
  return p;
}

}  // namespace tav
