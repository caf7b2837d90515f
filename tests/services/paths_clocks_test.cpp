/*
 * Checks the splitting of paths, the small text helpers, the day numbers and the clocks. Paths are
 * cut at the last separator of either kind and then at the last dot of what remains, so dots in a
 * directory name do not start an extension. The text helpers change their string in place, and the
 * wall clock counts from the same day 0 as DATE2JDAY.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/platform.h"
#include "services/clocks.h"
#include "services/paths.h"

namespace tav {

TEST(SplitPath, EdgeCases) {
  struct Case {
    std::string path, dir, name, ext;
  };
  const Case cases[] = {
      {"D:\\runs\\bay\\bay.tavcards", "D:\\runs\\bay\\", "bay", "tavcards"},
      {"a/b\\c.txt", "a/b\\", "c", "txt"},  // both separators count, the last one wins
      {"grid.old.h5", "", "grid.old", "h5"},
      {"archive.tar.gz", "", "archive.tar", "gz"},
      {"runs/bay/", "runs/bay/", "", ""},
      {"README", "", "README", ""},
      {"   ", "", "", ""},
      {"", "", "", ""},
      {"dir/.h5", "dir/", "", "h5"},
      {"name.", "", "name", ""},
      {"my.dir/file", "my.dir/", "file", ""},
      {"f.abcdefghijklmno", "", "f", "abcdefghij"},  // cut to the 10-character field
  };
  for (const auto& c : cases) {
    // The outputs start as "x", so an empty expected part proves that the call cleared it.
    std::string dir = "x", name = "x", ext = "x";
    SPLIT_PATH(c.path, dir, name, ext);
    EXPECT_EQ(dir, c.dir) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(ext, c.ext) << c.path;
  }
  // The whole 200-character field is looked at.
  const std::string long_path = std::string(190, 'd') + "/abcd.efg";
  ASSERT_EQ(long_path.size(), 199u);
  std::string dir, name, ext;
  SPLIT_PATH(long_path, dir, name, ext);
  EXPECT_EQ(name, "abcd");
  EXPECT_EQ(ext, "efg");
}

TEST(PathExt, EdgeCases) {
  // Unlike the directory, the trailing blank of "series.TSD " is padding and is dropped; the case
  // of the extension is kept.
  const std::pair<std::string, std::string> cases[] = {
      {"a/b\\c.txt", "txt"},   {"archive.tar.gz", "gz"}, {"runs/bay/", ""}, {"   ", ""},
      {"my.dir/file", ""},     {"name.", ""},            {"x.xys", "xys"},  {"series.TSD ", "TSD"},
  };
  for (const auto& [name, want] : cases) {
    std::string ext = "x";
    PATH_EXT(name, ext);
    EXPECT_EQ(ext, want) << name;
  }
}

TEST(TextUtilities, CaseUnderscoresTrimAndUnquote) {
  // The bytes C3 A9 are one accented letter in UTF-8. Case changes must leave them alone and touch
  // ASCII letters only, or the text would no longer be valid.
  std::string t = "ab_Cd 9_\xC3\xA9z  ";
  UPPERCASE(t);
  EXPECT_EQ(t, "AB_CD 9_\xC3\xA9Z  ");
  LOWERCASE(t);
  EXPECT_EQ(t, "ab_cd 9_\xC3\xA9z  ");
  BLANK_UNDERSCORES(t);
  EXPECT_EQ(t, "ab cd 9 \xC3\xA9z  ");
  EXPECT_EQ(TRIMMED_LENGTH("ab  "), 2);
  EXPECT_EQ(TRIMMED_LENGTH("ab\t"), 3);  // only the blank is padding
  EXPECT_EQ(TRIMMED_LENGTH("    "), 0);

  std::string q = "file \"my grid.h5\" rest";
  UNQUOTE(q);
  EXPECT_EQ(q, "my grid.h5");
  // A single quote mark encloses nothing, so the text stays whole, while an empty pair of quotes
  // yields an empty string.
  std::string one = "only \" one";
  UNQUOTE(one);
  EXPECT_EQ(one, "only \" one");
  std::string empty = "a \"\" b";
  UNQUOTE(empty);
  EXPECT_EQ(empty, "");

  // Only a relative name gets the directory in front; an absolute path passes through unchanged.
  EXPECT_EQ(path_in_flowdir("bay.h5", "runs/"), "runs/bay.h5");
  EXPECT_EQ(path_in_flowdir("/data/bay.h5", "runs/"), "/data/bay.h5");
}

TEST(Date2Jday, DayNumbers) {
  EXPECT_EQ(DATE2JDAY(1899, 12, 30), 0);
  EXPECT_EQ(DATE2JDAY(1900, 1, 1), 2);
  EXPECT_EQ(DATE2JDAY(1900, 3, 1), 61);
  EXPECT_EQ(DATE2JDAY(2000, 1, 1), 36526);
  EXPECT_EQ(DATE2JDAY(2000, 2, 29), 36585);
  EXPECT_EQ(DATE2JDAY(2013, 11, 7), 41585);
  EXPECT_EQ(DATE2JDAY(2100, 3, 1), 73110);
  EXPECT_EQ(DATE2JDAY(1899, 12, 29), -1);
  EXPECT_EQ(DATE2JDAY(2013, 1, 32), DATE2JDAY(2013, 2, 1));  // days run on into the next month
}

TEST(Clocks, WallClockAndCounters) {
  LocalDateTime t;
  t.year = 2013, t.month = 11, t.day = 7, t.hour = 9, t.minute = 5, t.second = 3;
  // 2013-11-07 is day 41585, so the hours are 24 per day number plus the time of day.
  EXPECT_DOUBLE_EQ(wallclock_hours(t), 41585.0 * 24.0 + 9.0 + 5.0 / 60.0 + 3.0 / 3600.0);
  const double w = WALLCLOCK_SECONDS();
  // The bound is the start of 2013-11-07 in seconds since day 0, so this fails on a machine whose
  // clock is set earlier.
  EXPECT_GT(w, 41585.0 * 86400.0);
  const double c0 = CLOCK_SECONDS();
  // Two readings in a row may be equal, hence GE and not GT.
  EXPECT_GE(CLOCK_SECONDS(), c0);
  EXPECT_GE(CPU_SECONDS(), 0.0);
}

}  // namespace tav
