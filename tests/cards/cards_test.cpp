// The card API: the re-read of a card in line and file mode, plain card values, blocks of cards
// and code-to-word tables.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "cards/cards.h"
#include "cards/code_table.h"
#include "core/array.h"
#include "core/text_input.h"
#include "cards/card_readers.h"
#include "support/cards.h"
#include "support/console.h"
#include "support/stops.h"

namespace tav {
namespace {

using Lines = std::vector<std::string>;
using support::control_file;
using support::ConsoleCapture;
using support::lines_of_stop;

// The card is the first line; the unit stands after it, as the card loop leaves it.
TEST(Reread, LineModeReadsTheCardOnlyAndFileModeTakesMissingValuesFromTheNextLines) {
  struct Case {
    std::string text;
    CardMode mode;
    size_t width;
    std::string keyword;
    int value;   // -1: no value read
    int after;   // records consumed when the value has been read
    std::string line;
  };
  const std::string wide = "KEY" + std::string(194, ' ') + "12345";  // the value at columns 198-202
  const Case cases[] = {
      {"KEY 5\nNEXT 1\n", CardMode::Line, 0, "KEY", 5, 1, "KEY 5"},
      {"KEY\n7\nNEXT 1\n", CardMode::Line, 0, "KEY", -1, 1, "KEY"},
      {"KEY\n7\nNEXT 1\n", CardMode::File, 0, "KEY", 7, 2, ""},
      {"KEY 5\nNEXT 1\n", CardMode::File, 0, "KEY", 5, 1, ""},
      {"KEY, 5 ! a comment\n", CardMode::Line, 0, "KEY", 5, 1, "KEY, 5 ! a comment"},
      {wide + "\n", CardMode::Line, 200, "KEY", 123, 1, wide.substr(0, 200)},
      {wide + "\n", CardMode::Line, 0, "KEY", 12345, 1, wide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    TextUnit& u = control_file(c.text);
    CardReread r = reread_card(u, c.mode, c.width);
    EXPECT_EQ(r.keyword, c.keyword);
    EXPECT_EQ(rtrim(r.line), c.line);
    int v = -1;
    r.values.read(v);
    if (c.value < 0) {
      EXPECT_FALSE(r.values.ok());
    } else {
      EXPECT_TRUE(r.values.ok());
      EXPECT_EQ(v, c.value);
    }
    EXPECT_EQ(u.position(), c.after);
  }
}

TEST(CardValue, ValuesAfterTheKeywordAndTheStopOfAMissingOne) {
  control_file("SPIN_UP_ITERATIONS 12\n");
  int n = 0;
  card_value(n);
  EXPECT_EQ(n, 12);
  control_file("IMPLICIT_WEIGHTING_FACTOR 0.75\n");
  float w = 0.0f;
  card_value(w);
  EXPECT_EQ(w, 0.75f);
  control_file("TEMPORAL_SCHEME 'THREE LEVEL' X\n");
  std::string word;
  card_word(word, 5);
  EXPECT_EQ(word, "THREE");

  const Lines missing{"ERROR: Could not read the value of card SPIN_UP_ITERATIONS", "  in test.tavcards",
                      "  Press any key to continue."};
  for (const char* text : {"SPIN_UP_ITERATIONS\n5\n", "SPIN_UP_ITERATIONS many\n", "SPIN_UP_ITERATIONS ,\n",
                           "SPIN_UP_ITERATIONS / 5\n"}) {
    control_file(text);
    n = 3;
    EXPECT_EQ(lines_of_stop([&] { card_value(n); }), missing) << text;
    EXPECT_EQ(n, 3);
  }
}

// No card value can be NaN or infinite: such a number, or one beyond single precision, is a value
// that cannot be read, in either mode of the re-read; the plain card values stop naming the card
// and the value as written. A word that merely spells one is still a word.
TEST(CardValue, NanAndInfinitiesStopNamingTheValue) {
  for (const char* v : {"nan", "NaN", "inf", "-Infinity", "+inf", "1e39", "-3.5e38"}) {
    const std::string text = std::string("IMPLICIT_WEIGHTING_FACTOR ") + v + "\n";
    control_file(text);
    float w = 0.5f;
    EXPECT_EQ(lines_of_stop([&] { card_value(w); }),
              (Lines{std::string("ERROR: Invalid value for card IMPLICIT_WEIGHTING_FACTOR: ") + v,
                     "  The value must be a finite number (at most 3.4e38 in size).", "  Press any key to continue."}))
        << v;
    EXPECT_EQ(w, 0.5f) << v;
    for (CardMode mode : {CardMode::Line, CardMode::File}) {
      TextUnit& u = control_file(text);
      CardReread r = reread_card(u, mode);
      float f = 0.0f;
      r.values.read(f);
      EXPECT_EQ(r.values.status(), kReadBadValue) << v;
      EXPECT_EQ(r.values.bad_item(), v);
      EXPECT_EQ(lines_of_stop([&] { check_card_values(r, u); }).at(0),
                std::string("ERROR: Invalid value for card IMPLICIT_WEIGHTING_FACTOR: ") + v);
    }
  }
  control_file("IMPLICIT_WEIGHTING_FACTOR 3.4e38\n");
  float w = 0.0f;
  card_value(w);
  EXPECT_EQ(w, 3.4e38f);
  control_file("TEMPORAL_SCHEME nan\n");
  std::string word;
  card_word(word);
  EXPECT_EQ(word, "nan");
  // A word where a number stands is still a value that cannot be read.
  control_file("SOR_CONSTANT fast\n");
  EXPECT_EQ(lines_of_stop([&] { card_value(w); }).at(0), "ERROR: Could not read the value of card SOR_CONSTANT");
}

// One rule for every numeric card, whichever reader takes it: a number that is not finite, or
// that lies outside the card's range, stops the run naming the card and the value (on the console
// and in the log); a card whose rule is to clamp takes the nearest end with a warning instead.
// Values within the range, its closed ends included, are taken as they stand.
TEST(CardRange, OneRuleForEveryNumericCard) {
  enum class Reader { Real, Integer, Scalar };
  struct Case {
    const char* card;
    Reader reader;
    CardRange range;
    double stored;  // the value kept (the previous one, 7, when the run stops)
    Lines lines;    // console lines: none, a warning, or the stop (its pause line left out)
  };
  const auto stop = [](const std::string& value, const std::string& rule) {
    return Lines{"ERROR: Invalid value for card KEY: " + value, "  The value must " + rule + "."};
  };
  const auto warn = [](const std::string& value, const std::string& rule, const std::string& used) {
    return Lines{"WARNING: Invalid value for card KEY: " + value, "  The value must " + rule + ".",
                 "  Using " + used + "."};
  };
  const Case cases[] = {
      // Closed and open ends.
      {"KEY 0.5", Reader::Real, between(0.5, 1.0), 0.5, {}},
      {"KEY 1", Reader::Real, between(0.5, 1.0), 1.0, {}},
      {"KEY 1.5", Reader::Real, between(0.5, 1.0), 7.0, stop("1.5", "lie between 0.5 and 1")},
      {"KEY 0", Reader::Real, at_least(0.0), 0.0, {}},
      {"KEY -0.025", Reader::Real, at_least(0.0), 7.0, stop("-0.025", "be at least 0")},
      {"KEY 0", Reader::Real, above(0.0), 7.0, stop("0", "be above 0")},
      {"KEY 1e-30", Reader::Real, above(0.0), 1e-30, {}},
      {"KEY 2", Reader::Real, above(0.0).below(2.0), 7.0, stop("2", "be above 0 and below 2")},
      {"KEY 1e30", Reader::Real, at_most(100.0), 7.0, stop("1e+30", "be at most 100")},
      {"KEY -1e30", Reader::Real, any_number(), -1e30, {}},
      // Numbers that are not finite, whatever the range.
      {"KEY nan", Reader::Real, any_number(), 7.0, stop("nan", "be a finite number (at most 3.4e38 in size)")},
      {"KEY -inf", Reader::Real, at_least(0.0), 7.0, stop("-inf", "be a finite number (at most 3.4e38 in size)")},
      // Integers.
      {"KEY 2147483647", Reader::Integer, between(0, 10000), 7.0, stop("2147483647", "lie between 0 and 10000")},
      {"KEY -1", Reader::Integer, at_least(0), 7.0, stop("-1", "be at least 0")},
      {"KEY 24", Reader::Integer, between(0, 24), 24.0, {}},
      // A card that clamps.
      {"KEY 99", Reader::Integer, clamped(1, 3), 3.0, warn("99", "lie between 1 and 3", "3")},
      {"KEY -5", Reader::Integer, clamped(0, 9), 0.0, warn("-5", "lie between 0 and 9", "0")},
      {"KEY 0.2", Reader::Real, clamped(0.5, 1.0), 0.5, warn("0.2", "lie between 0.5 and 1", "0.5")},
      {"KEY 0.75", Reader::Real, clamped(0.5, 1.0), 0.75, {}},
      {"KEY nan", Reader::Real, clamped(0.5, 1.0), 7.0, stop("nan", "be a finite number (at most 3.4e38 in size)")},
      // A value with a unit word: the range holds in the unit stored, the value shows as given.
      {"KEY 1 min", Reader::Scalar, above(0.0), 1.0 / 60.0, {}},
      {"KEY -1 days", Reader::Scalar, at_least(0.0), 7.0, stop("-1 days", "be at least 0 hrs")},
      {"KEY 2", Reader::Scalar, between(0.0, 24.0), 2.0, {}},
      {"KEY 2", Reader::Scalar, between(0.0, 1.0), 7.0, stop("2 hrs", "lie between 0 and 1 hrs")},
      {"KEY nan min", Reader::Scalar, any_number(), 7.0, stop("nan", "be a finite number (at most 3.4e38 in size)")},
      {"KEY Inf", Reader::Scalar, any_number(), 7.0, stop("Inf", "be a finite number (at most 3.4e38 in size)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    control_file(std::string(c.card) + "\n");
    float f = 7.0f;
    int n = 7, status = 0;
    const auto read = [&] {
      switch (c.reader) {
        case Reader::Real: card_value(f, c.range); break;
        case Reader::Integer: card_value(n, c.range); break;
        case Reader::Scalar: CARD_SCALAR(kCardUnit, "hrs", "hrs", f, status, c.range); break;
      }
    };
    const bool stops = !c.lines.empty() && c.lines[0].rfind("ERROR", 0) == 0;
    if (stops) {
      Lines want = c.lines;
      want.push_back("  Press any key to continue.");
      EXPECT_EQ(lines_of_stop(read), want);
    } else {
      ConsoleCapture con;
      read();
      EXPECT_EQ(con.lines(), c.lines);
    }
    const double got = c.reader == Reader::Integer ? n : f;
    EXPECT_FLOAT_EQ(static_cast<float>(got), static_cast<float>(c.stored));
  }
}

// The rule for a value a handler read itself, with the unit of its range and the value as the
// card gave it.
TEST(CardRange, ValuesReadByTheHandler) {
  double d = 1e14;
  EXPECT_EQ(lines_of_stop([&] { check_card_range("TIME_LIST_2", d, at_most(1e7), "times"); }),
            (Lines{"ERROR: Invalid value for card TIME_LIST_2: 100000000000000 times", "  The value must be at most 10000000 times.",
                   "  Press any key to continue."}));
  float x = std::nanf("");
  EXPECT_EQ(lines_of_stop([&] { check_card_range("SAVE_POINT", x, any_number(), "m", "nan m"); }).at(0),
            "ERROR: Invalid value for card SAVE_POINT: nan m");
  float damping = 250.0f;
  {
    ConsoleCapture con;
    check_card_range("VELOCITY_DAMPING", damping, clamped(0.0, 100.0));
    EXPECT_EQ(con.lines().at(2), "  Using 100.");
  }
  EXPECT_EQ(damping, 100.0f);
  int order = 2;
  check_card_range("ORDER", order, clamped(1, 3));
  EXPECT_EQ(order, 2);
}

// A word that none of a card's options matches stops the run naming the card, the word as written
// and the words the card takes (the range of codes asked for only); a match gives its code.
TEST(CardWords, UnknownWordStopsWithTheWordsTheCardTakes) {
  constexpr std::array<std::string_view, 4> kWords = {"NONE", "LOG", "POWER", "LINEAR"};
  EXPECT_EQ(card_table_code("STREAMWISE_PROFILE", kWords, "POWER"), 2);
  EXPECT_EQ(card_table_code("STREAMWISE_PROFILE", kWords, "POWERFUL", 3, 1, 3), 2);
  EXPECT_EQ(lines_of_stop([&] { card_table_code("STREAMWISE_PROFILE", kWords, "log"); }),
            (Lines{"ERROR: Invalid value for card STREAMWISE_PROFILE: log", "  Valid values are: NONE LOG POWER LINEAR",
                   "  Press any key to continue."}));
  EXPECT_EQ(lines_of_stop([&] { card_table_code("PROFILE", kWords, "NONE", 0, 1, 2); }).at(1),
            "  Valid values are: LOG POWER");
  EXPECT_EQ(lines_of_stop([&] { invalid_card_word("FLUX_UNITS  ", "furlongs"); }),
            (Lines{"ERROR: Invalid value for card FLUX_UNITS: furlongs", "  Press any key to continue."}));
}

// A block after its begin card: the keywords handed on, and the line the unit stands at after it.
TEST(ReadBlock, EndsAtAnEndWordTheLineLimitOrTheFileEnd) {
  struct Case {
    std::string text;
    int max_lines;
    Lines taken;
    std::string next;  // the record after the block ("" at the end of the file)
  };
  const Case cases[] = {
      {"A 1\n! note\n, 5\n\nB 2\nBLOCK_END\nC 3\n", 10, {"A", "B"}, "C 3"},
      {"A 1\nEND\nC 3\n", 10, {"A"}, "C 3"},
      {"A\nB\nC\nD\n", 2, {"A", "B"}, "C"},
      {"# note\nA\nB\n", 2, {"A"}, "B"},  // the comment counts as one of the lines
      {"A\nB\n", 10, {"A", "B"}, ""},
      {"BLOCK_END\nA\n", 10, {}, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextUnit& u = control_file(c.text, 0);
    Lines taken;
    read_block(u, {"BLOCK_END", "END"}, c.max_lines, [&](const std::string& k) { taken.push_back(k); });
    EXPECT_EQ(taken, c.taken);
    std::string next;
    u.read_record(next);
    EXPECT_EQ(next, c.next);
  }
}

// A card of a block that takes its value from the next line consumes it: the block goes on after.
TEST(ReadBlock, ValuesReadAgainInFileModeConsumeTheirLines) {
  TextUnit& u = control_file("OFFSET\n2.5\nNAME bay\nBLOCK_END\nAFTER 1\n", 0);
  float offset = 0.0f;
  std::string name;
  read_block(u, {"BLOCK_END"}, 10, [&](const std::string& k) {
    CardReread c = reread_card(u, CardMode::File);
    if (k == "OFFSET") c.values.read(offset);
    if (k == "NAME") c.values.read(name);
  });
  EXPECT_EQ(offset, 2.5f);
  EXPECT_EQ(name, "bay");
  std::string next;
  u.read_record(next);
  EXPECT_EQ(next, "AFTER 1");
}

TEST(CodeTable, ExactAndPrefixMatchOverRecordTablesAndWordLists) {
  Array1<std::string> units;
  units.resize(1, 4);
  units(1) = "FEET";
  units(2) = "METERS";
  units(3) = "US_FEE";  // held cut to 6 characters
  units(4) = "INTL_F";
  constexpr std::array<std::string_view, 4> kWords = {"NONE", "MINMOD", "VAN_LEER", "BJ"};
  struct Case {
    std::string word;
    size_t prefix;
    int units_code, words_code;
  };
  const Case cases[] = {
      {"METERS", 0, 2, -1},   {"METERS   ", 0, 2, -1}, {"meters", 0, -1, -1},   {"METER", 0, -1, -1},
      {"US_FEET", 0, -1, -1}, {"US_FEET", 6, 3, -1},   {"INTL_FEET", 6, 4, -1}, {"FEET", 6, 1, -1},
      {"FEE", 6, -1, -1},     {"VAN_LEER", 0, -1, 2},  {"BJV", 0, -1, -1},      {"BJV", 2, -1, 3},
      {"", 0, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table_code(units, c.word, c.prefix), c.units_code) << c.word << " " << c.prefix;
    EXPECT_EQ(table_code(kWords, c.word, c.prefix), c.words_code) << c.word << " " << c.prefix;
  }
  // A range: codes outside it are not offered.
  EXPECT_EQ(table_code(units, "INTL_F", 0, 1, 3), -1);
  EXPECT_EQ(table_code(kWords, "NONE", 0, 1, 3), -1);
  EXPECT_EQ(table_code(kWords, "BJ", 0, 1, 3), 3);
  // Words of codes; outside the table, none.
  EXPECT_EQ(table_word(units, 1), "FEET");
  EXPECT_EQ(table_word(units, 0), "");
  EXPECT_EQ(table_word(units, 5), "");
  EXPECT_EQ(table_word(kWords, 0), "NONE");
  EXPECT_EQ(table_word(kWords, -1), "");
  EXPECT_EQ(table_word(kWords, 4), "");
}

}  // namespace
}  // namespace tav
