// The error-message list: HDF5's stack is collected instead of printed.
#include "olva_test_util.h"

namespace tav {
using olva_test::OlvaTest;

// Entries with known text are pushed by hand and the handler is called directly, so wording, order
// and count can be compared exactly; a real failing call then goes through the installed handler.
TEST_F(OlvaTest, StackEntriesBecomeThreeNumberedLinesEach) {
  hid_t f = new_file();
  ASSERT_EQ(olva_test::error_count(), 0);
  // A stack of exactly two entries, most specific first.
  H5Eclear2(H5E_DEFAULT);
  // The entry pushed first becomes #000 and the next one #001; at three messages per entry the two
  // give 6.
  H5Epush2(H5E_DEFAULT, "inner.c", "inner_fn", 10, H5E_ERR_CLS, H5E_ARGS, H5E_BADVALUE, "first");
  H5Epush2(H5E_DEFAULT, "outer.c", "outer_fn", 20, H5E_ERR_CLS, H5E_DATASET, H5E_NOTFOUND, "second");
  ovpErrorHandler(H5E_DEFAULT, nullptr);
  // This empties HDF5's stack only. The collected list is separate and still holds its 6 messages
  // for the checks below.
  H5Eclear2(H5E_DEFAULT);
  int n = 0;
  ASSERT_EQ(ovGetNumErrorMessages(n), 6);
  std::vector<std::string> m;
  ASSERT_EQ(ovGetErrorMessages(6, m), 1);
  EXPECT_EQ(m[0], "  #000: inner.c line 10 in inner_fn(): first\n");
  // rfind with position 0 is a prefix test. The number between the parentheses is left unchecked;
  // only the text before and after it is fixed.
  EXPECT_EQ(m[1].rfind("    major(", 0), 0u);
  EXPECT_NE(m[1].find("): Invalid arguments to routine\n"), std::string::npos);
  EXPECT_EQ(m[2].rfind("    minor(", 0), 0u);
  EXPECT_NE(m[2].find("): Bad value\n"), std::string::npos);
  EXPECT_EQ(m[3], "  #001: outer.c line 20 in outer_fn(): second\n");
  // The list holds 6 messages, so asking for 5 is refused rather than answered with a part.
  EXPECT_EQ(ovGetErrorMessages(5, m), -1);

  // A real failing call is collected the same way, and nothing is printed.
  ovpErrorListClear();
  testing::internal::CaptureStderr();
  hid_t g;
  EXPECT_LT(ovOpenGroup(f, "missing", g), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ovGetNumErrorMessages(n);
  EXPECT_GT(n, 0);
  EXPECT_EQ(n % 3, 0);
  ovGetErrorMessages(n, m);
  EXPECT_EQ(m[0].rfind("  #000: ", 0), 0u);
  ovCloseFile(f);
}

TEST_F(OlvaTest, ListHoldsAtMost256MessagesOf255Characters) {
  int n = 0;
  std::vector<std::string> m;
  EXPECT_EQ(ovGetErrorMessages(0, m), -1);  // absent
  // Of 300 messages the first 256 stay and the last 44 are dropped, so index 255 holds "message
  // 255" and not "message 299".
  for (int i = 0; i < 300; ++i) ovpErrorListAppend("message " + std::to_string(i));
  EXPECT_EQ(ovGetNumErrorMessages(n), 256);
  ASSERT_EQ(ovGetErrorMessages(256, m), 1);
  EXPECT_EQ(m[255], "message 255");
  ovpErrorListClear();
  ovpErrorListAppend(std::string(400, 'x'));
  ovGetErrorMessages(1, m);
  EXPECT_EQ(m[0].size(), 255u);
}

TEST_F(OlvaTest, OpeningAFileClearsTheListAndProbesAddNothing) {
  hid_t f = new_file();
  hid_t g;
  ovOpenGroup(f, "missing", g);
  ASSERT_GT(olva_test::error_count(), 0);
  ovCloseFile(f);

  ASSERT_GE(ovOpenFile(path("t.h5"), false, f), 0);
  EXPECT_EQ(olva_test::error_count(), 0);
  bool exists = true;
  // exists starts as true, so the false below must have been written by the probe.
  ovPropertyExists(f, "nothing", exists);
  EXPECT_FALSE(exists);
  ovpAttributeExists(f, "nothing", exists);
  EXPECT_FALSE(exists);
  hid_t plain = H5Gcreate2(f, "plain", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  EXPECT_FALSE(ovpIsGroupType(plain, kOvKindGeneric));
  H5Gclose(plain);
  // Neither "new" nor "new/path" exists yet, so looking for them before creating them must leave
  // the list empty too.
  ovCreateGenericGroup(f, "new/path", g);
  ovCloseGroup(g);
  EXPECT_EQ(olva_test::error_count(), 0);
  ovCloseFile(f);

  // A refused open keeps only what HDF5 said during it.
  ovpErrorListAppend("old");
  ovOpenFile(path("missing.h5"), true, f);
  std::vector<std::string> m;
  int n = 0;
  ovGetNumErrorMessages(n);
  // The list may be empty after the refused open; what matters is that the message added by hand
  // is gone.
  if (n > 0) {
    ovGetErrorMessages(n, m);
    for (const auto& s : m) EXPECT_NE(s, "old");
  }
}

}  // namespace tav
