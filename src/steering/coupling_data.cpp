/*
 * Defines the single program-wide instances of the coupling records, which set-up routines later
 * size and fill.
 */
#include "steering/coupling_data.h"

namespace tav {

COUPLING_DATA coupling;
WAVEGRID_FIELDS wavegrid;
WAVE_FORCING_FIELDS wavefields;
ROLLER_DATA roller;

}  // namespace tav
