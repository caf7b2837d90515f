// Value readers shared by the sediment card handler and its two block readers. Every value is
// read again from the card's own line on the control file (unit 77); a value that is missing or
// cannot be read stops the run naming the card.
#pragma once

#include <string>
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
  std::vector<float> values();

 private:
  CardReread card_;
  int n_ = 0;
};

// A count or a record number from a card that must lie in [lo, hi]: outside, the run stops
// naming the card and the value, before anything is sized or indexed by it.
void check_range(const std::string& keyword, int value, int lo, int hi);
// Record counts and numbers above this are typing slips, not beds: each record is created.
inline constexpr int kMaxSedRecords = 10000;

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
