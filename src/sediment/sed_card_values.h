// Value readers shared by the sediment card handler and its two block readers. Every value is
// read again from the card's own line on the control file (unit 77); a value that is missing or
// cannot be read stops the run naming the card.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "cards/cards.h"
#include "core/text_input.h"

namespace tav::sedcards {

inline TextUnit& card_unit() { return fortran_unit(kCardUnit); }

// A word of the card (37 characters).
std::string word();
// A file name and a dataset path, 200 characters each, as written on the card.
void file_and_path(std::string& file, std::string& path);
// Two reals.
void two_values(float& a, float& b);

// A count followed by that many values: the count is read when the card is built, the values
// when asked for (each one checked as it is read).
class CountedCard {
 public:
  CountedCard();
  int count() const { return n_; }
  // Each value is held to `range` as it is read.
  std::vector<float> values(const CardRange& range = any_number());

 private:
  CardReread card_;
  int n_ = 0;
};

// A count or a record number from a card that must lie in [lo, hi]: outside, the run stops
// naming the card and the value, before anything is sized or indexed by it.
void check_range(const std::string& keyword, int value, int lo, int hi);
// The stop of a card whose count of values per size class disagrees with the classes defined.
[[noreturn]] void wrong_class_count(const std::string& keyword, int given, int classes);
// Record counts and numbers above this are typing slips, not beds: each record is created.
inline constexpr int kMaxSedRecords = 10000;
// Grain diameters and class limits, mm: a grain of no size has no fall velocity, and beyond
// boulders of 10 m the fall-velocity formulas leave single precision.
inline constexpr CardRange kDiameterRange = above(0.0).at_most(1.0e4);

// A word told by its first letters (the whole word where `whole`), and the code it stores.
struct LetterWord {
  std::string_view letters;
  int code;
  bool whole = false;
};
// The code of the card's word among `words` (the first that matches); any other word stops the
// run naming the card and the word, with `valid` as the words a user may write.
int letter_word_code(const std::string& keyword, const std::string& word, std::initializer_list<LetterWord> words,
                     std::initializer_list<std::string_view> valid);

// Percentile dataset cards: a keyword whose characters 4 to 11 are "_DATASET" (D, two digits,
// "_DATASET").
bool is_percentile_card(const std::string& keyword);
// Slot in PERCENTILE_LIST of the percentile in characters 2 and 3 of such a keyword, or in the
// last two characters of a dataset path; 0 when they are no percentile of the list.
int keyword_slot(const std::string& keyword);
int path_slot(const std::string& path);
// The warning for a percentile card that has no slot to go to (the card is then ignored).
void warn_no_slot(const std::string& keyword);

}  // namespace tav::sedcards
