// The card API: the re-read of a card in line and file mode, plain card values, blocks of cards
// and code-to-word tables.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "cards/cards.h"
#include "cards/code_table.h"
#include "core/array.h"
#include "core/text_input.h"
#include "support/cards.h"
#include "support/stops.h"

namespace tav {
namespace {

using Lines = std::vector<std::string>;
using support::control_file;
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
// that cannot be read, in either mode of the re-read and for the plain card values; a word that
// merely spells one is still a word.
TEST(CardValue, NanAndInfinitiesAreUnreadable) {
  const Lines unreadable{"ERROR: Could not read the value of card IMPLICIT_WEIGHTING_FACTOR", "  in test.tavcards",
                         "  Press any key to continue."};
  for (const char* v : {"nan", "NaN", "inf", "-Infinity", "+inf", "1e39", "-3.5e38"}) {
    const std::string text = std::string("IMPLICIT_WEIGHTING_FACTOR ") + v + "\n";
    control_file(text);
    float w = 0.5f;
    EXPECT_EQ(lines_of_stop([&] { card_value(w); }), unreadable) << v;
    EXPECT_EQ(w, 0.5f) << v;
    for (CardMode mode : {CardMode::Line, CardMode::File}) {
      TextUnit& u = control_file(text);
      CardReread r = reread_card(u, mode);
      float f = 0.0f;
      r.values.read(f);
      EXPECT_EQ(r.values.status(), kReadBadValue) << v;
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
