#include "core/text_input.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/platform.h"

namespace tav {

TEST(ListReader, ItemsNumbersAndTexts) {
  {
    ListReader r("  12, 3.5  abc");
    int i = 0;
    float x = 0;
    std::string s;
    r.read(i).read(x).read(s);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(i, 12);
    EXPECT_EQ(x, 3.5f);
    EXPECT_EQ(s, "abc");
  }
  {
    ListReader r("'two words' \"it's\" next");
    std::string a, b, c;
    r.read(a).read(b).read(c);
    EXPECT_EQ(a, "two words");
    EXPECT_EQ(b, "it's");
    EXPECT_EQ(c, "next");
  }
  {
    ListReader r("1d3 1.5E-2 -.5 2.5-1");
    double a = 0, b = 0, c = 0, d = 0;
    r.read(a).read(b).read(c).read(d);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(a, 1000.0);
    EXPECT_DOUBLE_EQ(b, 0.015);
    EXPECT_EQ(c, -0.5);
    EXPECT_DOUBLE_EQ(d, 0.25);
  }
  {
    ListReader r("3*0.5 2*");
    float a = 0, b = 0, c = 0, d = 9, e = 9;
    r.read(a).read(b).read(c).read(d).read(e);
    EXPECT_EQ(a, 0.5f);
    EXPECT_EQ(c, 0.5f);
    EXPECT_EQ(d, 9.0f);  // null items leave their variables
    EXPECT_EQ(e, 9.0f);
  }
  {
    ListReader r("KEYWORD  grids/bay_grid.h5  /Datasets/depth");
    std::string k, file, path;
    r.read(k, 37).read(file).read(path);
    EXPECT_EQ(file, "grids/bay_grid.h5");  // a slash inside an item is text
    EXPECT_EQ(path, "");                   // a slash where an item begins ends the list
    EXPECT_TRUE(r.slash_seen());
  }
  {
    ListReader r("A_VERY_LONG_KEYWORD_THAT_GOES_ON_AND_ON_FOREVER 1");
    std::string k;
    r.read(k, 37);
    EXPECT_EQ(k, "A_VERY_LONG_KEYWORD_THAT_GOES_ON_AND_");
  }
}

TEST(ListReader, NullItemsEndAndBadValues) {
  // Repeat counts beyond int are bad values, not counts wrapped to one (or a negative number).
  for (const char* text : {"4294967297*5 7", "2147483648*5 7", "99999999999999999999*5 7"}) {
    SCOPED_TRACE(text);
    ListReader r(text);
    int a = 3, b = 3;
    r.read(a).read(b);
    EXPECT_EQ(r.status(), kReadBadValue);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 3);
  }
  {
    ListReader r("2147483647*");  // the largest count still counts, as null items
    int a = 3;
    r.read(a).read(a);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.last_null());
    EXPECT_EQ(a, 3);
  }
  {
    ListReader r("1,,3");
    int a = 0, b = 7, c = 0;
    r.read(a).read(b);
    EXPECT_TRUE(r.last_null());
    r.read(c);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(c, 3);
  }
  {
    ListReader r("5");
    int a = 0, b = 4;
    r.read(a).read(b);
    EXPECT_EQ(r.status(), kReadEnd);  // line mode never takes the next record
    EXPECT_EQ(b, 4);
  }
  {
    ListReader r("abc");
    int a = 3;
    r.read(a);
    EXPECT_EQ(r.status(), kReadBadValue);
    EXPECT_EQ(a, 3);
  }
  {
    ListReader r("'1.5' 2");
    float a = 0;
    r.read(a);
    EXPECT_EQ(r.status(), kReadBadValue);  // a quoted text is not a number
  }
}

// Card values must be numbers a setting can take: with finite_only, NaN, infinities and reals
// beyond the variable's range are bad values and leave the variable as it was; without it they
// read as a free-form read gives them.
TEST(ListReader, FiniteOnlyRefusesNonNumbers) {
  struct Case {
    const char* text;
    bool is_float;  // read into a float, else into a double
    bool finite;
  } cases[] = {
      {"nan", true, false},     {"-NaN", true, false},     {"inf", true, false},   {"-Infinity", true, false},
      {"1e39", true, false},    {"-3.5e38", true, false},  {"1d400", false, false}, {"2*inf", true, false},
      {"3e38", true, true},     {"1e-46", true, true},     {"-0", true, true},      {"1d300", false, true},
      {"2.5", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (bool guarded : {false, true}) {
      ListReader r(c.text);
      if (guarded) r.finite_only();
      float f = 7.0f;
      double d = 7.0;
      if (c.is_float)
        r.read(f);
      else
        r.read(d);
      const bool taken = r.ok();
      EXPECT_EQ(taken, c.finite || !guarded);
      if (!taken) {
        EXPECT_EQ(r.status(), kReadBadValue);
      }
      if (!taken) {
        EXPECT_EQ(c.is_float ? f : d, 7.0);
      }
    }
  }
  ListReader r("nan 1.5 42 inf");
  std::string word, last;
  int n = 0;
  float v = 0.0f;
  r.finite_only().read(word).read(v).read(n).read(last);  // text items are taken as they stand
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(word, "nan");
  EXPECT_FLOAT_EQ(v, 1.5f);
  EXPECT_EQ(n, 42);
  EXPECT_EQ(last, "inf");
}

TEST(TextUnit, FileModeSpansRecordsAndBackspaceRereads) {
  TextUnit u;
  u.open_text("1 2\n\n3 4\nnext line\n");
  {
    ListReader r(u);
    int a = 0, b = 0, c = 0;
    r.read(a).read(b).read(c);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(c, 3);
  }
  EXPECT_EQ(u.position(), 3);  // every record looked at is consumed, the rest of "3 4" too
  std::string rec;
  ASSERT_TRUE(u.read_record(rec));
  EXPECT_EQ(rec, "next line");
  u.backspace();
  ASSERT_TRUE(u.read_record(rec));
  EXPECT_EQ(rec, "next line");
  EXPECT_TRUE(u.at_eof());
  EXPECT_FALSE(u.read_record(rec));
  {
    ListReader r(u);
    std::string s = "kept";
    r.read(s);
    EXPECT_EQ(r.status(), kReadEnd);
    EXPECT_EQ(s, "kept");
  }
  u.rewind();
  u.backspace();  // at the first record: nothing to step back
  EXPECT_EQ(u.position(), 0);
}

// The bound on what reads can still take, against which a count declared in a file is checked:
// from the cursor on, a repeat count counts its values, a comma a null item.
TEST(TextUnit, ValuesLeftBoundsWhatReadsCanTake) {
  struct Case {
    const char* text;
    int skip;  // records read first
    long long left;
  } cases[] = {
      {"", 0, 0},
      {"1 2 3\n4\n", 0, 4},
      {"1 2 3\n4\n", 1, 1},
      {"1 2 3\n4\n", 2, 0},
      {"3*0.5 2\n", 0, 4},
      {"2147483647*1\n", 0, 2147483647LL},
      {"1,,3\n", 0, 4},  // the null item between the commas reads as an item
      {"  \t \n\n7\n", 0, 1},
      {"x*2 -3*1 *4\n", 0, 3},  // no count before the star: one item each
  };
  for (const Case& c : cases) {
    TextUnit u;
    u.open_text(c.text);
    std::string rec;
    for (int k = 0; k < c.skip; ++k) u.read_record(rec);
    EXPECT_EQ(u.values_left(), c.left) << c.text << " after " << c.skip;
    // Never fewer than a read finds.
    ListReader r(u);
    long long n = 0;
    bool ended = false;
    for (std::string item; n <= std::min(c.left, 1000LL) + 1 && !ended; ) {
      r.read(item);
      ended = r.status() == kReadEnd;
      n += ended ? 0 : 1;
    }
    if (ended) {
      EXPECT_LE(n, c.left) << c.text;
    }
  }
}

// A statement's own count of what it can still take: the rest of its record (a repeat count
// still pending included) and, in file mode, the records after it; and the text left on the
// record of the last item read, where a unit word after a list of values stands.
TEST(ListReader, ValuesLeftAndTheRestOfTheRecord) {
  TextUnit u;
  u.open_text("KEY 3 1 2\n 3 min ! note\nNEXT 4\n");
  ListReader r(u);
  std::string key;
  int n = 0;
  r.read(key).read(n);
  EXPECT_EQ(r.values_left(), 2 + 4 + 2);  // "1 2", "3 min ! note", "NEXT 4"
  EXPECT_EQ(r.rest_of_record(), " 1 2");
  double t[3] = {};
  for (double& x : t) r.read(x);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.rest_of_record(), " min ! note");
  EXPECT_EQ(r.values_left(), 3 + 2);
  ListReader line("KEY 2*5 7");
  line.read(key).read(n);
  EXPECT_EQ(line.values_left(), 2);  // the second 5 and the 7
  EXPECT_EQ(line.rest_of_record(), "");  // a repeat count still gives values
  line.read(n).read(n);
  EXPECT_EQ(line.values_left(), 0);
  EXPECT_EQ(line.rest_of_record(), "");
  // The item that could not be converted, as written.
  ListReader bad("1.5 x");
  bad.read(n);
  EXPECT_EQ(bad.status(), kReadBadValue);
  EXPECT_EQ(bad.bad_item(), "1.5");
}

// Only a regular file is opened: a directory, a FIFO (which would block) or a device in a file's
// place is refused at once, and so is a file that cannot be read whole.
TEST(TextUnit, OnlyReadableRegularFilesOpen) {
  const auto dir = std::filesystem::temp_directory_path() / ("tav_textunit_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "a_directory");
  ASSERT_EQ(::mkfifo((dir / "a_fifo").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "a_device");
  std::filesystem::create_symlink("/proc/self/mem", dir / "unreadable");
  std::ofstream(dir / "good") << "one\ntwo\n";
  // As a place to write: a missing file is created, a regular one replaced, a character device
  // takes the output; a directory or a FIFO is refused.
  struct Case {
    const char* name;
    const char* problem;
    const char* write_problem;
  } cases[] = {
      {"a_directory", "is not a regular file", "is not a regular file"},
      {"a_fifo", "is not a regular file", "is not a regular file"},
      {"a_device", "is not a regular file", ""},
      {"unreadable", "cannot be read", ""},
      {"missing", "does not exist", ""},
      {"good", "", ""},
  };
  for (const Case& c : cases) {
    const std::string path = (dir / c.name).string();
    EXPECT_EQ(input_file_problem(path), c.problem) << c.name;
    EXPECT_EQ(output_place_problem(path), c.write_problem) << c.name;
    TextUnit u;
    EXPECT_EQ(u.open(path), *c.problem == 0) << c.name;
    EXPECT_EQ(u.nrecords(), *c.problem == 0 ? 2 : 0) << c.name;
  }
  std::filesystem::remove_all(dir);
}

TEST(TextUnit, NumberedUnitsAreShared) {
  fortran_unit(77).open_text("CARD 1\n");
  std::string rec;
  fortran_unit(77).read_record(rec);
  EXPECT_EQ(rec, "CARD 1");
  close_all_units();
  EXPECT_FALSE(fortran_unit(77).is_open());
}

}  // namespace tav
