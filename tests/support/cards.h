// Control files held in memory, on the control file's unit (77), as the card loop leaves them.
#pragma once

#include <string>
#include <vector>

#include "cards/cards.h"
#include "core/text_input.h"

namespace tav::support {

// Loads unit 77 with a control file and reads its first `cards` records, as the card loop
// leaves the unit after reading a keyword.
inline TextUnit& control_file(const std::string& text, int cards = 1, const std::string& name = "test.tavcards") {
  TextUnit& u = fortran_unit(kCardUnit);
  u.open_text(text, name);
  std::string rec;
  for (int i = 0; i < cards; ++i) u.read_record(rec);
  return u;
}

// Offers every card of `text` to `handler` the way the card loop does (keywords read from unit
// 77 named `name`, comments passed over, values read by the handler) and returns the keywords
// the handler did not take. The unit is closed afterwards.
inline std::vector<std::string> feed_cards(const std::string& text, CardHandler handler,
                                           const std::string& name = "test.tavcards") {
  TextUnit& u = control_file(text, 0, name);
  std::vector<std::string> refused;
  std::string keyword;
  for (KeywordRead k; (k = read_keyword(u, keyword)) != KeywordRead::End;) {
    if (k == KeywordRead::Empty || is_comment_keyword(keyword)) continue;
    bool found = false;
    handler(keyword, found);
    if (!found) refused.push_back(keyword);
  }
  u.close();
  return refused;
}

}  // namespace tav::support
