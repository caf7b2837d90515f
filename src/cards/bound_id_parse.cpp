/*
 * Takes a boundary's number from its naming text by walking back from the last character, so the
 * rightmost usable mark decides and marks left of the last "/" don't count. read_id does the
 * number reading for both marks.
 */
#include "cards/bound_id_parse.h"

#include <string>

#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"

namespace tav {

namespace {
// One free-form integer from the text.
int read_id(std::string_view text, std::string_view cellstring) {
  int v = 0;
  ListReader r(text);
  r.read(v);
  if (!r.ok() || r.last_null() || r.slash_seen()) {
    fatal_stop(Channel::Console, {"ERROR: Could not read the boundary ID from: " + rtrim(cellstring)});
  }
  return v;
}
}  // namespace

void BOUND_ID_PARSE(std::string_view cellstring, int& id) {
  id = 1;
  const std::string s = rtrim(cellstring);
  for (size_t k = s.size(); k-- > 0;) {
    const char c = s[k];
    if (c == '#') {
      id = read_id(std::string_view(s).substr(k + 1), cellstring);
      return;
    }
    // An unclosed "(" is passed over and the scan goes on leftwards: "North #2 (a" still gives 2,
    // "North (3" falls through to 1.
    if (c == '(') {
      const size_t close = s.find(')', k + 1);
      if (close != std::string::npos) {
        id = read_id(std::string_view(s).substr(k + 1, close - k - 1), cellstring);
        return;
      }
    }
    if (c == '/') return;
  }
}

}  // namespace tav
