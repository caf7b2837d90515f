// The wave fields on the flow cells that the flow model reads when waves are present (run mode 3
// or more): interpolated to the current flow time and ramped by the coupling. Per cell, ncellsD
// entries, allocated by the coupling's set-up; empty in a run without waves.
#pragma once

#include "core/array.h"

namespace tav {

struct WAVE_FORCING_FIELDS {
  Array1<float> wavestrx, wavestry;  // wave forcing per unit area over the water density (m^2/s^2)
  Array1<float> Whgt;                // wave height (m)
  Array1<float> Wper;                // wave period (s)
  Array1<float> Wlen;                // wave length (m)
  Array1<float> Worb;                // near-bed orbital velocity (m/s)
  Array1<float> Worbrep;             // representative near-bed orbital velocity (m/s)
  Array1<float> waveangle;           // wave direction (deg) in the frame of the wave data
  Array1<float> wavediss;            // wave-breaking dissipation (W/m^2)
};

extern WAVE_FORCING_FIELDS wavefields;

}  // namespace tav
