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
#include <string>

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

// Plain values after the keyword of the card just read on the control file (line mode). A value
// that is missing or cannot be read stops the run with an ERROR naming the card.
void card_value(float& v);
void card_value(int& v);
void card_word(std::string& word, size_t width = kCardTextLen);
// The same stop for a card the handler re-read itself for several values: a value missing, null
// or unreadable on the card stops the run with an ERROR naming the card and the file.
void check_card_values(const CardReread& card, const TextUnit& unit);

// Reads the block of cards that follows a begin card on `unit`: each line's keyword goes to
// `take` (comments passed over) until one of `end_words` ends the block, the file ends, or
// `max_lines` lines have been read (comment lines count). `take` re-reads a card it wants the
// values of with reread_card.
void read_block(TextUnit& unit, std::initializer_list<const char*> end_words, int max_lines,
                const std::function<void(const std::string& keyword)>& take);

}  // namespace tav
