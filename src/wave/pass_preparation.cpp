// The preparation of a pass, in its order: the record of the spectral input; the working spectrum
// and its direction bins; the marching frame and its working grid; the per-spectrum fields
// (friction and mud, current and wind, structure and corner depths, block cells, cell types);
// the frequency axis with the wind sea; the inflation and the boundary heights. The water level
// of the record is used up by then.
#include "wave/wave.h"

namespace tav {

PassInput wave_prepare_pass() {
  PassInput in = wave_spectrum_input();
  if (in == PassInput::End) return in;
  if (in == PassInput::Outputs) {
    wave_calm_frame();
    return in;
  }
  // A nested time step may end the input while its further spectra are read.
  const PassInput prepared = wave_prepare_spectrum();
  if (prepared != PassInput::March) return prepared;
  wave_origin_corner();
  wave_working_grid();
  wave_friction_mud();
  wave_current_wind();
  wave_structure_depths();
  wave_block_depths();
  wave_cell_types();
  wave_deep_columns();
  wave_frequency_bins();
  wave_inflation_and_boundary();
  wave_wl_in_to_frame();
  return PassInput::March;
}

}  // namespace tav
