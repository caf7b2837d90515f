// Time-series text files: ".xys" and ".tsd" readers, the ".tsd" writers, and the stops on files
// that cannot be used.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text_input.h"
#include "io/datasets.h"
#include "io_fixture.h"
#include "services/calendar.h"

namespace tav {
namespace {

using testing_io::IoTest;

// Runs READ_TSD, READ_XYS and the two .tsd writers on small files that the tests write under the
// fixture's path. Good input is judged by the output arguments, some of which start with wrong
// counts or sizes so that an untouched one shows. Bad input goes through expect_stop, whose
// RunStop is checked along with the console and log text. The writer tests put the header down
// first, because WRITE_TSD_RECORD stops when its file does not exist, and then mostly read the
// result back. Arrays count from 1, and table is indexed by record, then by value column without
// the time.
class SeriesFiles : public IoTest {};

// ---- .tsd ------------------------------------------------------------------------------------

const char* kTsdBody =
    "\"Boundary WSE\"  \"Unassigned\"       3       3  \"01/15/2013 06:30:00\"\n"
    "    0.0000     1.2500    -0.5000\n"
    "    0.5000     1.5000\n"  // a record may go on over the next line
    "   -0.2500\n"
    "    1.0000     1.7500     0.0000   extra items are ignored\n";

TEST_F(SeriesFiles, TsdReadsTheSameWithOrWithoutItsFirstLine) {
  for (bool first_line : {true, false}) {
    SCOPED_TRACE(first_line ? "with TIME_SERIES" : "without TIME_SERIES");
    const std::string file = path(first_line ? "with.tsd" : "without.tsd");
    write_file(file, std::string(first_line ? "TIME_SERIES\n" : "") + kTsdBody);
    std::string n1, n2;
    int nval = -1, nrec = -1;
    double start = 0.0;
    Array1<float> t;
    Array2<float> table;
    READ_TSD(file, n1, n2, nval, nrec, start, t, table);
    EXPECT_EQ(n1, "Boundary WSE");
    EXPECT_EQ(n2, "Unassigned");
    EXPECT_EQ(nval, 2);  // the column count counts the time column
    // A wrong record count ends the test here, before the element checks below index into arrays
    // of another size.
    ASSERT_EQ(nrec, 3);
    // 41289 + 6.5/24 in double: a float day number would give 41289.26953125 (06:28:07.5).
    EXPECT_NEAR(start, 41289.2708333333, 1e-9);
    EXPECT_EQ(t.size(), 3);
    EXPECT_EQ(table.size1(), 3);
    EXPECT_EQ(table.size2(), 2);
    EXPECT_EQ(t(2), 0.5f);
    EXPECT_EQ(table(1, 1), 1.25f);
    // This value stands alone on the continuation line, so it shows that record 2 was gathered
    // from two lines. The values compared here are exact in binary, which is why plain equality is
    // enough.
    EXPECT_EQ(table(2, 2), -0.25f);
    EXPECT_EQ(table(3, 1), 1.75f);
    EXPECT_EQ(console_lines().back(), file + " read succesfully");
  }
}

// The second file is smaller in both directions, 2 records of 1 value after 3 records of 2, so
// arrays that were only ever grown, or kept from the first read, would fail the size checks.
TEST_F(SeriesFiles, TsdReadAgainReplacesTheArrays) {
  const std::string big = path("big.tsd"), small = path("small.tsd");
  write_file(big, std::string("TIME_SERIES\n") + kTsdBody);
  write_file(small,
             "\"A\"  \"B\"  2  2  \"12/31/1999 23:59:59\"\n"
             "0.0 4.0\n"
             "1.0 5.0\n");
  std::string n1, n2;
  int nval = 0, nrec = 0;
  double start = 0.0;
  Array1<float> t;
  Array2<float> table;
  READ_TSD(big, n1, n2, nval, nrec, start, t, table);
  READ_TSD(small, n1, n2, nval, nrec, start, t, table);
  EXPECT_EQ(nval, 1);
  EXPECT_EQ(nrec, 2);
  EXPECT_EQ(t.size(), 2);
  EXPECT_EQ(table.size1(), 2);
  EXPECT_EQ(table.size2(), 1);
  EXPECT_EQ(table(2, 1), 5.0f);
  double expected = 0.0;
  DATETIME2JDAY(1999, 12, 31, 23, 59, 59, expected);
  // No tolerance here: the reader has to arrive at the very same double as DATETIME2JDAY for the
  // same date and time.
  EXPECT_EQ(start, expected);
}

TEST_F(SeriesFiles, TsdFilesThatCannotBeUsedStopTheRun) {
  // A usable header for 2 records of 2 columns, so a case built on it can fail only in its
  // records.
  const std::string head = "\"A\"  \"B\"  2  2  \"01/15/2013 06:30:00\"\n";
  struct Case {
    const char* what;
    std::string text;  // empty: no file at all
    std::string first_line;
  };
  const std::string file = path("bad.tsd");
  // Records are numbered from 1, and the announced columns include the time: in "0.0 1.0" then
  // "1.0" the second record lacks its one value, hence "record 2". The count of 2000000000 records
  // of 2 columns means 4000000000 items, beyond a 32-bit int. 1e99 is a well-formed number but
  // exceeds the float range of about 3.4e38, so it gets a different message from "high". Two equal
  // times of 1.0 are refused, so times must increase strictly.
  const std::vector<Case> cases = {
      {"missing file", "", "ERROR: File " + file + " does not exist"},
      {"header without the date", "\"A\"  \"B\"  2  2\n", "ERROR: Could not read the header of time-series file " + file},
      {"word for the column count", "\"A\"  \"B\"  two  2  \"01/15/2013 06:30:00\"\n0 1\n1 2\n",
       "ERROR: Could not read the header of time-series file " + file},
      {"fewer records than announced", head + "0.0 1.0\n1.0\n", "ERROR: Time-series file " + file + " ends early in record 2"},
      {"a count no file could hold", "\"A\"  \"B\"  2  2000000000  \"01/15/2013 06:30:00\"\n0 1\n",
       "ERROR: Time-series file " + file + " cannot hold 2000000000 records of 2 columns"},
      {"no columns", "\"A\"  \"B\"  0  1  \"01/15/2013 06:30:00\"\n0\n",
       "ERROR: Time-series file " + file + " announces 0 columns and 1 records"},
      {"letters for a value", head + "0.0 1.0\n1.0 high\n", "ERROR: Time-series file " + file + " has an item that is not a number in record 2"},
      {"infinite value", head + "0.0 1.0\n1.0 1e99\n",
       "ERROR: Time-series file " + file + " has a value that is not a finite number in record 2"},
      {"month 13", "\"A\"  \"B\"  2  1  \"13/15/2013 06:30:00\"\n0 1\n",
       "ERROR: Could not read the start date and time of time-series file " + file},
      {"short date", "\"A\"  \"B\"  2  1  \"1/15/2013 6:30\"\n0 1\n",
       "ERROR: Could not read the start date and time of time-series file " + file},
      {"times that do not increase", head + "1.0 1.0\n1.0 2.0\n", "ERROR: Times of a series must increase: " + file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes away the previous case's text, so that the case without text really meets a missing
    // file.
    std::filesystem::remove(file);
    if (!c.text.empty()) write_file(file, c.text);
    // Console and log start anew for each case; otherwise front() below would still return the
    // message of the first one.
    console_.clear();
    diag_create();
    std::string n1, n2;
    int nval = 0, nrec = 0;
    double start = 0.0;
    Array1<float> t;
    Array2<float> table;
    const RunStop s = expect_stop([&] { READ_TSD(file, n1, n2, nval, nrec, start, t, table); });
    EXPECT_EQ(s.status, 1);
    EXPECT_TRUE(s.wait);
    const std::vector<std::string> lines = console_lines();
    // Guards front() and back(), which are undefined on an empty vector. Further lines may stand
    // between the error and the prompt.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), c.first_line);
    EXPECT_NE(lines.back().find("Press any key to continue."), std::string::npos);
    const std::vector<std::string> log = lines_of(log_text());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), c.first_line);
  }
}

TEST_F(SeriesFiles, MissingTsdIsReportedInTheLogToo) {
  const std::string file = path("none.tsd");
  std::string n1, n2;
  int nval = 0, nrec = 0;
  double start = 0.0;
  Array1<float> t;
  Array2<float> table;
  expect_stop([&] { READ_TSD(file, n1, n2, nval, nrec, start, t, table); });
  // The whole output is compared here: the key prompt goes to the console only, while the log
  // holds just the error.
  EXPECT_EQ(console_lines(),
            (std::vector<std::string>{"ERROR: File " + file + " does not exist", "Press any key to continue."}));
  EXPECT_EQ(lines_of(log_text()), (std::vector<std::string>{"ERROR: File " + file + " does not exist"}));
}

TEST_F(SeriesFiles, TsdWrittenRecordByRecordReadsBack) {
  const std::string file = path("nest.tsd");
  double start = 0.0;
  DATETIME2JDAY(2013, 1, 15, 6, 30, 0, start);
  // The 4 counts the time column plus the three values of each record; READ_TSD gives back 3 for
  // the same file.
  WRITE_TSD_HEADER(file, "Boundary WSE", "Unassigned", 4, 2, start);
  Array1<float> v(3);
  v(1) = 1.25f;
  // Lies exactly halfway between -0.0312 and -0.0313 at four decimals, and the even last digit is
  // expected. The file therefore does not hold the original value, and the checks after reading
  // back leave this column out.
  v(2) = -0.03125f;
  v(3) = 1234.5625f;
  WRITE_TSD_RECORD(file, 3, 0.0f, v);
  v(1) = 2.0f;
  WRITE_TSD_RECORD(file, 3, 0.5f, v);
  const std::vector<std::string> lines = lines_of(read_file(file));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "TIME_SERIES");
  EXPECT_EQ(lines[1], "\"Boundary WSE\"  \"Unassigned\"       4       2  \"01/15/2013 06:30:00\"");
  EXPECT_EQ(lines[2], "    0.0000      1.2500    -0.0312  1234.5625");
  EXPECT_EQ(lines[2].size(), 44u);  // 10 + 1 + 3 x 11

  std::string n1, n2;
  int nval = 0, nrec = 0;
  double back = 0.0;
  Array1<float> t;
  Array2<float> table;
  READ_TSD(file, n1, n2, nval, nrec, back, t, table);
  // Exact equality is possible because the start has no fraction of a second, which the header's
  // text could not hold.
  EXPECT_EQ(back, start);
  EXPECT_EQ(nval, 3);
  ASSERT_EQ(nrec, 2);
  EXPECT_EQ(t(2), 0.5f);
  EXPECT_EQ(table(2, 1), 2.0f);
  EXPECT_EQ(table(2, 3), 1234.5625f);

  // A new header replaces the file whole, without leaving its temporary behind.
  WRITE_TSD_HEADER(file, "Boundary WSE", "Unassigned", 4, 0, start);
  // Only TIME_SERIES and the header line remain; the two records written before are gone.
  EXPECT_EQ(lines_of(read_file(file)).size(), 2u);
  EXPECT_EQ(files(), (std::set<std::string>{"TAV_DIAG.txt", "nest.tsd"}));
}

// A number wider than its field widens the line instead of being cut. A value that fills its 11
// places exactly gets a blank in front, so it cannot run into its neighbour: after the time come
// the fixed blank and this one, then -99999.5000.
TEST_F(SeriesFiles, TsdNumbersTooWideForTheirFieldsStayReadable) {
  const std::string file = path("wide.tsd");
  WRITE_TSD_HEADER(file, "A", "B", 4, 1, 41289.0);
  Array1<float> v(3);
  v(1) = -99999.5f;   // fills F11.4 exactly
  v(2) = 12345678.0f; // needs more than 11
  v(3) = 1.0f;
  WRITE_TSD_RECORD(file, 3, 123456.5f, v);  // needs more than 10
  const std::string line = lines_of(read_file(file))[2];
  // Fortran-style output fills a field with asterisks when the number does not fit, which would
  // lose the value.
  EXPECT_EQ(line.find('*'), std::string::npos) << line;
  EXPECT_EQ(line, "123456.5000  -99999.5000 12345678.0000     1.0000");
  ListReader r(line);
  float t = 0.0f, a = 0.0f, b = 0.0f, c = 0.0f;
  r.read(t).read(a).read(b).read(c);
  ASSERT_TRUE(r.ok());
  // All four numbers are exact as floats, 12345678 being below 2^24, and four decimals hold them
  // fully, so they must come back unchanged.
  EXPECT_EQ(t, 123456.5f);
  EXPECT_EQ(a, -99999.5f);
  EXPECT_EQ(b, 12345678.0f);
  EXPECT_EQ(c, 1.0f);
}

TEST_F(SeriesFiles, TsdRecordsOfManyValuesGoOnOverLinesAndReadBack) {
  const std::string file = path("many.tsd");
  // One value more than the 10000 that fit on a line, so each record takes two lines.
  const int n = 10001;
  WRITE_TSD_HEADER(file, "A", "B", n + 1, 2, 41289.0);
  Array1<float> v(n);
  // Multiples of 0.25 are exact both in float and at four decimals, so reading back can be
  // compared for equality.
  for (int i = 1; i <= n; ++i) v(i) = 0.25f * static_cast<float>(i);
  WRITE_TSD_RECORD(file, n, 0.0f, v);
  WRITE_TSD_RECORD(file, n, 1.0f, v);
  const std::vector<std::string> lines = lines_of(read_file(file));
  ASSERT_EQ(lines.size(), 2u + 2u * 2u);
  EXPECT_EQ(lines[2].size(), 11u + 10000u * 11u);
  // The continuation line carries no time: it is value 10001 alone, 0.25 x 10001 = 2500.25, in 11
  // places.
  EXPECT_EQ(lines[3], "  2500.2500");
  std::string n1, n2;
  int nval = 0, nrec = 0;
  double start = 0.0;
  Array1<float> t;
  Array2<float> table;
  READ_TSD(file, n1, n2, nval, nrec, start, t, table);
  ASSERT_EQ(nval, n);
  ASSERT_EQ(nrec, 2);
  EXPECT_EQ(t(2), 1.0f);
  EXPECT_EQ(table(2, n), 2500.25f);
  // The last value of a full line; the check before it takes the first value after the break, so
  // both sides of the wrap are covered.
  EXPECT_EQ(table(1, 10000), 2500.0f);
}

TEST_F(SeriesFiles, TsdRecordWithoutItsFileStops) {
  const std::string file = path("gone.tsd");
  Array1<float> v(1);
  const RunStop s = expect_stop([&] { WRITE_TSD_RECORD(file, 1, 0.0f, v); });
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(console_lines(), (std::vector<std::string>{"ERROR: Could not find output file: ", file,
                                                       "Press any key to continue."}));
  // The failed write must not create the file, which would then hold a record without a header.
  EXPECT_FALSE(std::filesystem::exists(file));
}

// ---- .xys ------------------------------------------------------------------------------------

TEST_F(SeriesFiles, XysPairsReadAlikeOnOneLineOrMany) {
  // The count is the second number of the first line, and words after it are ignored. A comma
  // separates as a blank does, line breaks within a pair do not matter, and reading ends at the
  // announced count: the "9 9" after the third pair is left alone.
  const std::vector<std::pair<const char*, std::string>> layouts = {
      {"one pair per line", "XYSERIES 1 3 \"Flow\"\n0.0 100.0\n1.5 150.0\n3.0 125.5\n"},
      {"all pairs on one line", "XY1 1 3\n0.0 100.0 1.5,150.0 3.0 125.5\n"},
      {"pairs broken across lines", "XYS 7 3 extra words\n0.0\n100.0 1.5\n150.0 3.0 125.5 9 9\n"},
  };
  for (const auto& [what, text] : layouts) {
    SCOPED_TRACE(what);
    const std::string file = path("q.xys");
    write_file(file, text);
    int n = -1;
    Array1<float> t(7), q(7);  // a previous series' arrays
    READ_XYS(file, n, t, q);
    ASSERT_EQ(n, 3);
    ASSERT_EQ(t.size(), 3);
    ASSERT_EQ(q.size(), 3);
    EXPECT_EQ(t(2), 1.5f);
    EXPECT_EQ(q(2), 150.0f);
    EXPECT_EQ(t(3), 3.0f);
    EXPECT_EQ(q(3), 125.5f);
  }
}

// Zero points is a valid series, unlike a negative count; the arrays of size 4 must come back
// empty rather than keep old points.
TEST_F(SeriesFiles, XysAnnouncingNoPointsGivesEmptyArrays) {
  const std::string file = path("empty.xys");
  write_file(file, "XYS 1 0\n");
  int n = -1;
  Array1<float> t(4), q(4);
  READ_XYS(file, n, t, q);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(t.size(), 0);
  EXPECT_EQ(q.size(), 0);
}

TEST_F(SeriesFiles, XysFilesThatCannotBeUsedStopTheRun) {
  const std::string file = path("bad.xys");
  struct Case {
    const char* what;
    std::string text;  // empty: no file at all
    std::string first_line;
  };
  // The count must stand on the first line: after "XYS 1" the 0 of the next line is not taken for
  // it. Points are numbered from 1, and trailing blanks supply no value, so "1" followed by blanks
  // ends inside point 2. A slash ends the input as in Fortran list reading: in "0 1 / 1 2" only
  // the first pair counts, and point 2 is missing although digits follow.
  const std::vector<Case> cases = {
      {"missing file", "", "ERROR: File " + file + " does not exist"},
      {"first line without a count", "XYS 1\n0 1\n", "ERROR: Could not read the first line of XY series file " + file},
      {"negative count", "XYS 1 -2\n", "ERROR: XY series file " + file + " cannot hold the -2 points it announces"},
      {"more points than the file holds", "XYS 1 1000000000\n0 1\n",
       "ERROR: XY series file " + file + " cannot hold the 1000000000 points it announces"},
      {"ends inside a pair", "XYS 1 2\n0 1\n1          \n", "ERROR: XY series file " + file + " ends early at point 2"},
      {"letters for a value", "XYS 1 2\n0 1\n1 x\n", "ERROR: XY series file " + file + " has an item that is not a number at point 2"},
      {"a slash ends the numbers", "XYS 1 2\n0 1 / 1 2\n", "ERROR: XY series file " + file + " ends early at point 2"},
      {"times that go back", "XYS 1 2\n1 1\n0 2\n", "ERROR: Times of a series must increase: " + file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(file);
    if (!c.text.empty()) write_file(file, c.text);
    // Needed for each case because the first console and log lines are compared below.
    console_.clear();
    diag_create();
    int n = 0;
    Array1<float> t, q;
    const RunStop s = expect_stop([&] { READ_XYS(file, n, t, q); });
    EXPECT_EQ(s.status, 1);
    EXPECT_TRUE(s.wait);
    const std::vector<std::string> lines = console_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), c.first_line);
    const std::vector<std::string> log = lines_of(log_text());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), c.first_line);
  }
  // The missing file's own lines, exactly.
  std::filesystem::remove(file);
  console_.clear();
  int n = 0;
  Array1<float> t, q;
  // The log is not started again for this run, so only the console is compared, this time in full:
  // nothing may stand between the error and the prompt.
  expect_stop([&] { READ_XYS(file, n, t, q); });
  EXPECT_EQ(console_lines(), (std::vector<std::string>{"ERROR: File " + file + " does not exist", "Press any key to continue."}));
}

}  // namespace
}  // namespace tav
