// The control file and its card loop. A card is one line: the keyword is the line's first
// free-form item (37 characters), the values follow on the same line and are read by the module
// that takes the card, which steps the control file (unit 77) back one line and reads it again.
// Lines whose keyword begins with "!" or "#" are comments; END_PARAMETERS ends the loop; a pass
// reads the whole file, however many lines it has.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "core/text_input.h"

namespace tav {

constexpr int kCardUnit = 77;
constexpr size_t kKeywordLen = 37;

// Result of reading one keyword. Blank lines are passed over; a line that begins with a comma
// or a slash holds no keyword (Empty) and is consumed like any other read.
enum class KeywordRead { Ok, Empty, End };
KeywordRead read_keyword(TextUnit& unit, std::string& keyword);
bool is_comment_keyword(const std::string& keyword);
// The keyword equals one of the words (case-sensitive, trailing blanks ignored).
bool keyword_is(const std::string& keyword, std::initializer_list<const char*> words);

// One pass over a control file on unit 77: the keyword of each line is handed to visit until
// visit returns false, the file ends, or 1000 reads are made; the unit is closed afterwards.
// Lines without a keyword (a leading comma or slash) count as reads and are not handed on.
void scan_keywords(const std::string& path, const std::function<bool(const std::string&)>& visit);

// The card handler interface: found is true when the handler took the keyword.
using CardHandler = void (*)(const std::string& keyword, bool& found);

// Version pre-scan: the first keyword beginning "TAV_VERSION" sets inputversion.
void READ_INPUT_VERSION();
// The card loop of the flow set-up: offers each keyword to the handlers in their fixed order
// and reports keywords that none takes as " not found" (console and log).
void CARD_LOOP();
// The steering cards (read at start-up) and TAV_VERSION, acknowledged without reading values.
void STEERING_CARDS_ACK(const std::string& keyword, bool& found);

// The card line just read, re-read: unit 77 steps back one line and that line is returned.
std::string card_line();
// Plain values after the keyword on the card line just read. A value that is missing or cannot
// be read stops the run with an ERROR naming the card.
void card_value(float& v);
void card_value(int& v);
void card_word(std::string& word, size_t width = 200);

}  // namespace tav
