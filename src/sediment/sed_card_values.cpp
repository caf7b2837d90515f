/*
 * Reads values from the current sediment card and turns its words and keywords into codes and
 * slots. The line readers reread the card and check after each read, so a bad value stops the run
 * before it is used. A counted card is read in two stages, which lets the caller test the count
 * before asking for the values. Percentile cards are recognised by the shape of their keyword, and
 * their two digits are then looked up in the percentile list.
 */
#include "sediment/sed_card_values.h"

#include <fmt/format.h>

#include <cctype>

#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "sediment/sediment.h"

namespace tav::sedcards {

std::string word() {
  std::string w;
  card_word(w, kKeywordLen);
  return w;
}

void file_and_path(std::string& file, std::string& path) {
  CardReread c = reread_card(card_unit(), CardMode::Line);
  std::string f, p;
  c.values.read(f, kCardTextLen);
  check_card_values(c, card_unit());
  c.values.read(p, kCardTextLen);
  check_card_values(c, card_unit());
  file = f;
  path = p;
}

void two_values(float& a, float& b) {
  CardReread c = reread_card(card_unit(), CardMode::Line);
  // The locals start from the caller's values, and a and b are assigned only once both reads have
  // passed.
  float x = a, y = b;
  c.values.read(x);
  check_card_values(c, card_unit());
  c.values.read(y);
  check_card_values(c, card_unit());
  a = x;
  b = y;
}

// The reread line stays in the member, so values() carries on right after the count; a second call
// would read further along, not repeat the values.
CountedCard::CountedCard() : card_(reread_card(card_unit(), CardMode::Line)) {
  card_.values.read(n_);
  check_card_values(card_, card_unit());
}

std::vector<float> CountedCard::values(const CardRange& range) {
  // Read one by one: a count larger than the line holds stops at the first missing value, before
  // anything is sized by it.
  std::vector<float> v;
  // A count of zero or less gives an empty vector.
  for (int k = 1; k <= n_; ++k) {
    float x = 0.0f;
    card_.values.read(x);
    check_card_values(card_, card_unit());
    check_card_range(card_.keyword, x, range);
    v.push_back(x);
  }
  return v;
}

void check_range(const std::string& keyword, int value, int lo, int hi) {
  if (value >= lo && value <= hi) return;
  fatal_stop(Channel::Both, {fmt::format("ERROR: {} must lie between {} and {}: {}", rtrim(keyword), lo, hi, value)});
}

void wrong_class_count(const std::string& keyword, int given, int classes) {
  fatal_stop(Channel::Both,
             {"ERROR: Number of sediment classes is defined incorrectly",
              fmt::format(" Check card: {} ({} values for {} size classes)", rtrim(keyword), given, classes)},
             kPressAnyKeyAtMargin);
}

int letter_word_code(const std::string& keyword, const std::string& word, std::initializer_list<LetterWord> words,
                     std::initializer_list<std::string_view> valid) {
  // The first match wins, so a longer prefix must come before a shorter one: with "A" ahead of
  // "AB", the word "ABC" would take the code of "A".
  for (const LetterWord& w : words)
    if (w.whole ? same_text(word, w.letters) : same_prefix(word, w.letters, w.letters.size())) return w.code;
  invalid_card_word(keyword, word, valid);
}

bool is_percentile_card(const std::string& keyword) {
  // Offsets count from 0: in D50_DATASET the eight characters from offset 3 are _DATASET. The
  // digits are not tested here, so a match can still have no slot.
  return first_chars(keyword, kKeywordLen).compare(3, 8, "_DATASET") == 0;
}

namespace {

// The slot of a percentile written as two digits, 0 for anything else.
int two_digit_slot(std::string_view digits) {
  if (digits.size() != 2 || !std::isdigit(static_cast<unsigned char>(digits[0])) ||
      !std::isdigit(static_cast<unsigned char>(digits[1])))
    return 0;
  // "50" gives 5 * 10 + 0 = 50; "00" gives 0 and skips the lookup.
  const int p = (digits[0] - '0') * 10 + (digits[1] - '0');
  return p >= 1 ? sedpar.perc_slot(p) : 0;
}

}  // namespace

int keyword_slot(const std::string& keyword) {
  return two_digit_slot(std::string_view(first_chars(keyword, kKeywordLen)).substr(1, 2));
}

int path_slot(const std::string& path) {
  const std::string p = trim(path);
  // A path ending in D50 looks up 50; one ending in D5 gives 0, because D is no digit.
  return p.size() >= 2 ? two_digit_slot(std::string_view(p).substr(p.size() - 2)) : 0;
}

void warn_no_slot(const std::string& keyword) { con("WARNING: No percentile dataset slot for card " + rtrim(keyword)); }

}  // namespace tav::sedcards
