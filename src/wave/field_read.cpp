// Free-format reads of the wave model's field files (depth, water level, reflection, friction,
// mud, current, wind): a row, a list or a whole field of values, and the stop that names the file
// and the record when one cannot be read.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "core/text_input.h"
#include "wave/wave.h"

namespace tav {

FieldRead wave_read_values(TextUnit& u, long long n, float* v) {
  if (n <= 0) return FieldRead::Ok;
  ListReader r(u);
  for (long long k = 0; k < n; ++k) {
    float x = 0.0f;
    r.read(x);
    if (r.status() == kReadEnd) return FieldRead::End;
    // A null item or a "/" would leave the cell as it was: a silent wrong value.
    if (!r.ok() || r.last_null() || r.slash_seen() || !std::isfinite(x)) return FieldRead::Bad;
    v[k] = x;
  }
  return FieldRead::Ok;
}

void wave_check_densities(const TextUnit& u, std::string_view kind, const std::vector<float>& v, int nf, int nd) {
  for (size_t n = 0; n < v.size(); ++n) {
    if (v[n] >= 0.0f) continue;
    const int k = static_cast<int>(n) / std::max(nd, 1) + 1, j = static_cast<int>(n) % std::max(nd, 1) + 1;
    fatal_stop(Channel::Both,
               {"ERROR: The spectrum ending at record " + std::to_string(u.position()) + " of the " + std::string(kind) +
                " file " + u.path() + " holds a negative density:" + list_item(v[n]) + " at frequency " +
                std::to_string(k) + " of " + std::to_string(nf) + ", direction bin " + std::to_string(j)},
               "", false);
  }
}

void wave_read_stop(const TextUnit& u, std::string_view kind, std::string_view item, FieldRead r) {
  std::string line = "ERROR: Could not read " + std::string(item) + " of the " + std::string(kind) + " file " +
                     u.path() + ": ";
  if (r == FieldRead::End)
    line += "the file ends after record " + std::to_string(u.nrecords());
  else
    line += "record " + std::to_string(u.position()) + " holds a value that is not a finite number";
  fatal_stop(Channel::Both, {line}, "", false);
}

}  // namespace tav
