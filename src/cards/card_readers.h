// Card-value readers. The card loop reads only a card's keyword; a handler that takes the card
// steps the unit back one line and reads the whole card again through one of these readers.
// Line-mode readers (CARD_SCALAR, CARD_DATETIME) read the card's line as 200 characters and never
// touch the next line. File-mode readers (CARD_BOOLEAN, CARD_DATASET, CARD_BOUNDARY_ID) read the
// items from the file, so a value missing on the card is taken from the following line, which
// is then consumed: the card loop goes on after the last line read.
//
// Units are the numbered text units of src/core/text_input.h: 77 the control file, 88 a parent
// simulation's control file.
#pragma once

#include <string>
#include <string_view>

#include "cards/cards.h"

namespace tav {

// Keyword, real value and optional unit word (10 characters). Without a unit word, or with one
// that begins with "!" or "#" (a comment), the value is in defunit; it is stored converted into
// intunit. A value that cannot be read (a word) leaves the variable unchanged (with a warning).
// A unit word not in the unit table, or of another kind than intunit, stops the run, and so does
// a number that is not finite or, once converted, lies outside `range` (given in intunit; the
// range rule of cards.h). status: 0 every item read, -1 the line ended first, positive an item
// could not be converted.
void CARD_SCALAR(int unit, std::string_view defunit, std::string_view intunit, float& value, int& status,
                 const CardRange& range = any_number());

// The unit word that may follow the values a handler read itself from a card (a list of times):
// the next item on the line of the last value read, or blank when the line ends there or a
// comment ("!" or "#") or a number follows.
std::string trailing_unit_word(const CardReread& card);
// Converts those values from the unit word (defunit when blank) into intunit, as CARD_SCALAR
// converts its one value: a word not in the unit table, or of another kind, stops the run, and so
// does a value that is no longer a finite number once converted.
void convert_card_values(const std::string& keyword, std::string_view word, std::string_view defunit,
                         std::string_view intunit, double* values, size_t n);
void convert_card_values(const std::string& keyword, std::string_view word, std::string_view defunit,
                         std::string_view intunit, float* values, size_t n);

// Keyword and a word: one beginning "ON" sets true, one beginning "OFF" false (case-sensitive).
// Anything else warns and leaves the value: status -1 unreadable, -2 not ON or OFF.
void CARD_BOOLEAN(int unit, bool& value, int& status);

// Keyword and a file. A file without extension is a dataset path inside deffile: file = deffile,
// path = the item, no existence test. An "h5" file is followed by its dataset path on the card;
// any other file (series, text) leaves path as it was. A file that does not exist as written is
// looked for in dir; missing there too, or an unreadable card, stops the run.
void CARD_DATASET(int unit, std::string_view deffile, std::string_view dir, std::string& file, std::string& path);

// Keyword, date as year-month-day and time as hour:minute:second, in fixed columns around the
// line's first "-" and first ":" (blanks inside a field are ignored, so "2012-1 -5  7: 0: 0"
// reads). An unreadable date or time stops the run at once.
void CARD_DATETIME(int unit, int& year, int& month, int& day, int& hour, int& minute, int& second);

// Keyword, boundary ID file and the text that names one boundary in it (always on unit 77). A
// relative file is looked for in dir. By the file's extension (any case): "h5" takes the ID from
// the text with BOUND_ID_PARSE, "2dm" and "bid" read the text as one integer; any other extension,
// a missing file or an unreadable ID stops the run.
void CARD_BOUNDARY_ID(std::string_view dir, std::string& file, std::string& idtext, int& id);

}  // namespace tav
