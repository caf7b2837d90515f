// The preparation of a pass, in its order: the record of the spectral input, then what the
// spectrum needs before it is marched.
#include "wave/wave.h"

namespace tav {

PassInput wave_prepare_pass() { return wave_spectrum_input(); }

}  // namespace tav
