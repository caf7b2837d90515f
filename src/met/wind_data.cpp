#include "met/wind_data.h"

namespace tav {

WIND_DATA wind;

}  // namespace tav
