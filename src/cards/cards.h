// The card API. A control file holds one card per line: a keyword (the line's first free-form
// item, kKeywordLen characters), then its values. The card loop (src/run) reads only keywords
// and offers each to the card handlers; a handler that takes a card steps the unit back one line
// and reads the card again for its values, through the one re-read below, or reads the lines of
// a block of cards that follows it. Everything here works on any text unit, so a handler never
// needs the driver: the control file is unit 77 (kCardUnit), a parent simulation's unit 88.
//
// The card-value readers with unit words are in card_readers.h, the unit table in unitconv.h and
// the code-to-word tables of keyword values in code_table.h.
#pragma once

#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "core/text_input.h"

namespace tav {

constexpr int kCardUnit = 77;
// Width of a keyword, and of the word values compared with keywords.
constexpr size_t kKeywordLen = 37;
// Width of a card's line as the line-mode readers take it, and of file names and texts on cards.
constexpr size_t kCardTextLen = 200;

// One keyword read from the unit's next line. Blank lines are passed over; a line that begins
// with a comma or a slash holds no keyword (Empty) and is consumed like any other read.
enum class KeywordRead { Ok, Empty, End };
KeywordRead read_keyword(TextUnit& unit, std::string& keyword);
// Keywords beginning with "!" or "#" are comments.
bool is_comment_keyword(const std::string& keyword);
// The keyword equals one of the words (case-sensitive, trailing blanks ignored).
bool keyword_is(const std::string& keyword, std::initializer_list<const char*> words);

// The card handler interface: found is true when the handler took the keyword.
using CardHandler = void (*)(const std::string& keyword, bool& found);

// How a card's values are read again.
enum class CardMode {
  Line,  // from the card's own line: a value missing there is missing
  File,  // free-form from the file: values missing on the card come from the following lines,
         // which are consumed, so the card loop goes on after the last line read
};

// The card just read, read again: `line` (line mode only, cut to `width` characters when width is
// not 0), its keyword, and a reader that stands at the card's first value.
struct CardReread {
  std::string line;
  std::string keyword;
  ListReader values;
};

// The one re-read of a card: the unit steps back over the card just read and reads it again in
// the given mode. A line that cannot be read again stops the run. A real value that reads as NaN
// or infinite (or beyond its variable's range) is a value that cannot be read.
CardReread reread_card(TextUnit& unit, CardMode mode, size_t width = 0);

// What the value of a numeric card can mean: [lo, hi], either end left open where the value may
// only approach it. Every numeric card is read against one, and one rule holds for all of them:
// a value that is not a finite number, or that lies outside its range, stops the run with
//   ERROR: Invalid value for card <keyword>: <value>
//     The value must <range>.
// on the console and in the log. A card whose own rule is to clamp (`clamped`) takes the nearest
// end of its range instead, with the same two lines as a WARNING and a third naming the value
// used. Without a range a card still takes finite numbers only.
struct CardRange {
  double lo = -std::numeric_limits<double>::infinity();
  double hi = std::numeric_limits<double>::infinity();
  bool lo_open = false;
  bool hi_open = false;
  bool clamp = false;

  constexpr CardRange at_most(double h) const {
    CardRange r = *this;
    r.hi = h;
    r.hi_open = false;
    return r;
  }
  constexpr CardRange below(double h) const {
    CardRange r = *this;
    r.hi = h;
    r.hi_open = true;
    return r;
  }
  bool holds(double v) const;
  // "be a finite number", "be above 0", "lie between 0.5 and 1", "be at least 1 and below 90" ...
  std::string text() const;
};
constexpr CardRange any_number() { return {}; }
constexpr CardRange at_least(double lo) {
  CardRange r;
  r.lo = lo;
  return r;
}
constexpr CardRange above(double lo) {
  CardRange r = at_least(lo);
  r.lo_open = true;
  return r;
}
constexpr CardRange at_most(double hi) { return any_number().at_most(hi); }
constexpr CardRange between(double lo, double hi) { return at_least(lo).at_most(hi); }
constexpr CardRange clamped(double lo, double hi) {
  CardRange r = between(lo, hi);
  r.clamp = true;
  return r;
}

// Plain values after the keyword of the card just read on the control file (line mode). A value
// that is missing or cannot be read stops the run with an ERROR naming the card; a value outside
// `range` is refused (or clamped) as above.
void card_value(float& v, const CardRange& range = any_number());
void card_value(int& v, const CardRange& range = any_number());
void card_word(std::string& word, size_t width = kCardTextLen);
// The same stop for a card the handler re-read itself for several values: a value missing, null
// or unreadable on the card stops the run with an ERROR naming the card and the file; a number
// that is not finite with the ERROR of the range rule.
void check_card_values(const CardReread& card, const TextUnit& unit);
// Only that stop: when the value that could not be read is a number that is not finite.
void check_finite_values(const CardReread& card);
// The range rule for a value a handler read or derived itself: a value outside `range` stops the
// run, or is clamped into it with a warning. `unit` is the unit the range is given in, and
// `as_given` the value as the card gave it (with its unit word) where it differs from v.
void check_card_range(const std::string& keyword, float& v, const CardRange& range, std::string_view unit = {},
                      std::string_view as_given = {});
void check_card_range(const std::string& keyword, double& v, const CardRange& range, std::string_view unit = {},
                      std::string_view as_given = {});
void check_card_range(const std::string& keyword, int& v, const CardRange& range, std::string_view unit = {},
                      std::string_view as_given = {});
// The stop of a card value that is not a finite number (also one beyond single precision):
// `item` as written on the card.
[[noreturn]] void non_finite_card_value(const std::string& keyword, std::string_view item);
// The stop of an option word that is none of the card's words (a default holds only where the
// card is absent):
//   ERROR: Invalid value for card <keyword>: <word>
//     Valid values are: <valid, blank-separated>
// on the console and in the log; the second line only when `valid` lists any.
[[noreturn]] void invalid_card_word(const std::string& keyword, std::string_view word,
                                    std::initializer_list<std::string_view> valid = {});
[[noreturn]] void invalid_card_word(const std::string& keyword, std::string_view word, const std::string& valid);

// Reads the block of cards that follows a begin card on `unit`: each line's keyword goes to
// `take` (comments passed over) until one of `end_words` ends the block, the file ends, or
// `max_lines` lines have been read (comment lines count). `take` re-reads a card it wants the
// values of with reread_card.
void read_block(TextUnit& unit, std::initializer_list<const char*> end_words, int max_lines,
                const std::function<void(const std::string& keyword)>& take);

}  // namespace tav
