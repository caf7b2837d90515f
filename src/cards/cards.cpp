/*
 * Reads control-file cards in two passes: read_keyword takes the word a card loop dispatches on,
 * then reread_card steps the unit back and reads keyword and values together. The value helpers
 * work on a copy and store it only after the read and range checks, so a refused value never
 * reaches the caller's variable. The position of the text unit is the state these functions share,
 * so a reread belongs directly after its keyword read. read_block runs the same first pass over a
 * nested block and leaves the second to its callback.
 */
#include "cards/cards.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"

namespace tav {

// The caller's keyword is written only on Ok. Any bad read status counts as End, so a loop on this
// function stops there instead of retrying.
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

// The unit must stand just past the card's line, since exactly one record is stepped back. File
// mode reads on from the unit itself and leaves the line text blank; Line mode reads from a copy
// of the one record, cut to width characters, or whole when width is 0.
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

// An open end excludes the bound itself: with lo = 0 open, 0 fails and 0.001 passes. NaN fails
// each comparison and is never held.
bool CardRange::holds(double v) const {
  return (lo_open ? v > lo : v >= lo) && (hi_open ? v < hi : v <= hi);
}

// Completes the sentence "The value must ...": closed bounds 0 and 1 give "lie between 0 and 1",
// an open 0 with no upper bound gives "be above 0".
std::string CardRange::text() const {
  const bool has_lo = std::isfinite(lo), has_hi = std::isfinite(hi);
  const std::string l = fmt::format("{} {}", lo_open ? "above" : "at least", lo);
  const std::string h = fmt::format("{} {}", hi_open ? "below" : "at most", hi);
  if (has_lo && has_hi && !lo_open && !hi_open) return fmt::format("lie between {} and {}", lo, hi);
  if (has_lo && has_hi) return "be " + l + " and " + h;
  if (has_lo) return "be " + l;
  if (has_hi) return "be " + h;
  return "be a finite number";
}

void non_finite_card_value(const std::string& keyword, std::string_view item) {
  fatal_stop(Channel::Both, {"ERROR: Invalid value for card " + rtrim(keyword) + ": " + std::string(item),
                             "  The value must be a finite number (at most 3.4e38 in size)."});
}

void invalid_card_word(const std::string& keyword, std::string_view word, const std::string& valid) {
  std::vector<std::string> lines{"ERROR: Invalid value for card " + rtrim(keyword) + ": " + rtrim(word)};
  if (!valid.empty()) lines.push_back("  Valid values are: " + valid);
  fatal_stop(Channel::Both, lines);
}

// The joined list is a std::string, which selects the overload above, so this is no recursion.
void invalid_card_word(const std::string& keyword, std::string_view word,
                       std::initializer_list<std::string_view> valid) {
  std::string list;
  for (std::string_view v : valid) list += (list.empty() ? "" : " ") + std::string(v);
  invalid_card_word(keyword, word, list);
}

namespace {

// The text of the value is fixed before v can change, so messages show what was given; as_given
// already carries its own unit, hence u is added only to the fallback. Finiteness is tested first
// because infinity would satisfy a closed infinite bound. With clamp set and closed bounds 0 and
// 1, 1.5 warns and becomes 1; without clamp it stops the run.
template <typename T>
void apply_range(const std::string& keyword, T& v, const CardRange& r, std::string_view unit,
                 std::string_view as_given) {
  const std::string u = unit.empty() ? std::string() : " " + std::string(unit);
  const std::string given = as_given.empty() ? fmt::format("{}", v) + u : std::string(as_given);
  const double d = static_cast<double>(v);
  if (!std::isfinite(d)) non_finite_card_value(keyword, given);
  if (r.holds(d)) return;
  const std::string head = "Invalid value for card " + rtrim(keyword) + ": " + given;
  const std::string rule = "  The value must " + r.text() + u + ".";
  if (!r.clamp) fatal_stop(Channel::Both, {"ERROR: " + head, rule});
  v = static_cast<T>(d < r.lo ? r.lo : r.hi);
  both("WARNING: " + head);
  both(rule);
  both(fmt::format("  Using {}{}.", v, u));
}

// The width applies to words only and the range to numbers only.
template <typename T>
void read_card_item(T& v, size_t width = 0, const CardRange& range = any_number()) {
  CardReread c = reread_card(fortran_unit(kCardUnit), CardMode::Line);
  T value = v;
  if constexpr (std::is_same_v<T, std::string>)
    c.values.read(value, width);
  else
    c.values.read(value);
  check_card_values(c, fortran_unit(kCardUnit));
  if constexpr (!std::is_same_v<T, std::string>) apply_range(c.keyword, value, range, {}, {});
  v = value;
}

}  // namespace

void check_finite_values(const CardReread& card) {
  const ListReader& r = card.values;
  // A number that is not finite (or beyond single precision) reads as a bad value: the range
  // rule's stop names it as written.
  double d = 0.0;
  // The negated comparison also catches NaN, which a plain "greater than" would let through. 1e39
  // is named here as not finite, while "abc" does not parse and is left for the caller to report.
  if (r.status() == kReadBadValue && parse_fortran_real(r.bad_item(), d) &&
      !(std::fabs(d) <= std::numeric_limits<float>::max()))
    non_finite_card_value(card.keyword, r.bad_item());
}

// The finite check goes first so that such a number gets its own message, not the general one. A
// slash or a null item is tested apart from the status, as either can end a read without a value.
void check_card_values(const CardReread& card, const TextUnit& unit) {
  const ListReader& r = card.values;
  check_finite_values(card);
  if (!r.ok() || r.slash_seen() || r.last_null())
    fatal_stop(Channel::Both, {"ERROR: Could not read the value of card " + rtrim(card.keyword), "  in " + unit.path()});
}

// v must already be in the unit of the range; as_given lets the message quote the number and unit
// as they stood on the card before conversion.
void check_card_range(const std::string& keyword, float& v, const CardRange& range, std::string_view unit,
                      std::string_view as_given) {
  apply_range(keyword, v, range, unit, as_given);
}
void check_card_range(const std::string& keyword, double& v, const CardRange& range, std::string_view unit,
                      std::string_view as_given) {
  apply_range(keyword, v, range, unit, as_given);
}
void check_card_range(const std::string& keyword, int& v, const CardRange& range, std::string_view unit,
                      std::string_view as_given) {
  apply_range(keyword, v, range, unit, as_given);
}

void card_value(float& v, const CardRange& range) { read_card_item(v, 0, range); }
void card_value(int& v, const CardRange& range) { read_card_item(v, 0, range); }
void card_word(std::string& word, size_t width) { read_card_item(word, width); }

// The callback runs with the unit just past the keyword's line, so it can call reread_card. Lines
// it reads beyond that one are not counted. With max_lines 3, two comments and one card use up the
// block even if no end word was met; reaching the limit or the end of the file returns without a
// message.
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
