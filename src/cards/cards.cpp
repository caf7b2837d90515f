#include "cards/cards.h"

#include <type_traits>

#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"

namespace tav {

KeywordRead read_keyword(TextUnit& unit, std::string& keyword) {
  ListReader r(unit);
  std::string item;
  r.read(item, kKeywordLen);
  if (r.status() != kReadOk) return KeywordRead::End;
  if (r.slash_seen() || r.last_null()) return KeywordRead::Empty;
  keyword = item;
  return KeywordRead::Ok;
}

bool is_comment_keyword(const std::string& keyword) {
  return !keyword.empty() && (keyword[0] == '!' || keyword[0] == '#');
}

bool keyword_is(const std::string& keyword, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (same_text(keyword, w)) return true;
  return false;
}

CardReread reread_card(TextUnit& unit, CardMode mode, size_t width) {
  unit.backspace();
  // "NaN" and "Inf" read as numbers, but no card value can be one: they are unreadable values.
  if (mode == CardMode::File) {
    CardReread c{"", "", ListReader(unit)};
    c.values.read(c.keyword, kKeywordLen).finite_only();
    return c;
  }
  std::string line;
  if (!unit.read_record(line)) {
    fatal_stop(Channel::Console, {"ERROR: Could not read TAV-Flow Control file card"});
  }
  if (width > 0) line = first_chars(line, width);
  CardReread c{line, "", ListReader(line)};
  c.values.read(c.keyword, kKeywordLen).finite_only();
  return c;
}

namespace {

template <typename T>
void read_card_item(T& v, size_t width = 0) {
  CardReread c = reread_card(fortran_unit(kCardUnit), CardMode::Line);
  T value = v;
  if constexpr (std::is_same_v<T, std::string>)
    c.values.read(value, width);
  else
    c.values.read(value);
  check_card_values(c, fortran_unit(kCardUnit));
  v = value;
}

}  // namespace

void check_card_values(const CardReread& card, const TextUnit& unit) {
  const ListReader& r = card.values;
  if (!r.ok() || r.slash_seen() || r.last_null())
    fatal_stop(Channel::Both, {"ERROR: Could not read the value of card " + rtrim(card.keyword), "  in " + unit.path()});
}

void card_value(float& v) { read_card_item(v); }
void card_value(int& v) { read_card_item(v); }
void card_word(std::string& word, size_t width) { read_card_item(word, width); }

void read_block(TextUnit& unit, std::initializer_list<const char*> end_words, int max_lines,
                const std::function<void(const std::string& keyword)>& take) {
  for (int line = 1; line <= max_lines; ++line) {
    std::string keyword;
    const KeywordRead k = read_keyword(unit, keyword);
    if (k == KeywordRead::End) return;
    // A line without a keyword, or a comment, still counts as one of the block's lines.
    if (k == KeywordRead::Empty || is_comment_keyword(keyword)) continue;
    if (keyword_is(keyword, end_words)) return;
    take(keyword);
  }
}

}  // namespace tav
