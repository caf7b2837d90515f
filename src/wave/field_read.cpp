// Free-format reads of the wave model's field files (depth, water level, reflection, friction,
// mud, current, wind): a row, a list or a whole field of values, and the stop that names the file
// and the record when one cannot be read.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "core/text_input.h"
#include "wave/wave.h"

namespace tav {

namespace {

// A value as short as it reads: six digits at most.
std::string short_number(float x) {
  std::ostringstream s;
  s << x;
  return s.str();
}

}  // namespace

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

FieldRead wave_read_spectrum(TextUnit& u, std::string_view kind, float* v, float height) {
  const int nf = wave.nf0, nd = wave.nd0;
  const int first = u.position() + 1;
  ListReader r(u);
  double total = 0.0;
  long long n = 0;
  for (int k = 1; k <= nf; ++k) {
    for (int j = 1; j <= nd; ++j, ++n) {
      float x = 0.0f;
      r.read(x);
      if (r.status() == kReadEnd) return FieldRead::End;
      if (!r.ok() || r.last_null() || r.slash_seen() || !std::isfinite(x)) return FieldRead::Bad;
      if (x < 0.0f)
        fatal_stop(Channel::Both,
                   {"ERROR: The " + std::string(kind) + " file " + u.path() + " holds a negative density (" +
                    short_number(x) + ") at record " + std::to_string(u.position()) + ": frequency " +
                    std::to_string(k) + ", direction bin " + std::to_string(j)},
                   "", false);
      v[n] = x;
      total += x;
    }
  }
  if (height > 0.0f && total == 0.0)
    fatal_stop(Channel::Both,
               {"ERROR: The spectrum at records " + std::to_string(first) + " to " + std::to_string(u.position()) +
                " of the " + std::string(kind) + " file " + u.path() +
                " holds no energy while its nest point gives a height of " + short_number(height) + " m"},
               "", false);
  return FieldRead::Ok;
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
