// Cross-section containers: the counts and their numbered subgroups, a round trip through every
// dataset of the tables, write-once datasets, absent datasets and missing subgroups.
#include "olva_test_util.h"

namespace tav {
using olva_test::OlvaTest;

namespace {

// Tests a path by opening it, so a missing parent group or an object that is not a group also
// answers false.
bool group_exists(hid_t parent, const std::string& path) {
  // The guard lives until the function returns, since a failed open is an ordinary answer here.
  ErrorReportOff off;
  hid_t g = H5Gopen2(parent, path.c_str(), H5P_DEFAULT);
  if (g < 0) return false;
  H5Gclose(g);
  return true;
}

// Gives each test a new file with one cross-section container, "Channel", already open in x_. No
// counts are set, so a test that needs numbered subgroups has to make them first.
class XsecTest : public OlvaTest {
 protected:
  void SetUp() override {
    OlvaTest::SetUp();
    f_ = new_file();
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_GT(ovCreateXsecsGroup(f_, "Channel", x_), 0);
  }
  void TearDown() override {
    // Handles are released in reverse order of opening, and the base fixture is taken down last
    // because the file came from it.
    ovCloseGroup(x_);
    ovCloseFile(f_);
    OlvaTest::TearDown();
  }
  // -1 is no valid HDF5 handle, so a set-up that stops early leaves recognisable values for
  // TearDown.
  hid_t f_ = -1, x_ = -1;
};

}  // namespace

TEST_F(XsecTest, CountsMakeTheirNumberedSubgroups) {
  ASSERT_GE(ovSetNumberOfXsecs(x_, 3, -1), 0);
  int n = 0;
  EXPECT_GT(ovGetNumberOfXsecs(x_, n), 0);
  EXPECT_EQ(n, 3);
  // Each pair is a family group and the type its numbered subgroups must carry. One cross-section
  // count has to fill all three families.
  const char* families[][2] = {{"CrossSectionGeometry", "GeomGroup"},
                               {"LineProperties", "LineGroup"},
                               {"PointProperties", "PointGroup"}};
  for (auto [family, kind] : families) {
    for (int i = 0; i < 3; ++i) {
      // The family name occurs twice in the path, as in "LineProperties/LineProperties0".
      std::string sub = std::string(family) + "/" + family + std::to_string(i);
      ASSERT_TRUE(group_exists(x_, sub)) << sub;
      hid_t g = H5Gopen2(x_, sub.c_str(), H5P_DEFAULT);
      EXPECT_TRUE(ovpIsGroupType(g, kind));
      H5Gclose(g);
    }
    // Numbering starts at 0, so a count of 3 ends at subgroup 2.
    EXPECT_FALSE(group_exists(x_, std::string(family) + "/" + family + "3"));
  }
  // A second, larger count keeps the stored one and adds the missing subgroups.
  ASSERT_GE(ovSetNumberOfXsecs(x_, 5, -1), 0);
  ovGetNumberOfXsecs(x_, n);
  EXPECT_EQ(n, 3);
  EXPECT_TRUE(group_exists(x_, "PointProperties/PointProperties4"));

  // Line properties have a count of their own, and it makes "Material Enums" subgroups beside the
  // numbered ones in the same family.
  ASSERT_GE(ovSetNumberOfLineProps(x_, 2, -1), 0);
  EXPECT_TRUE(group_exists(x_, "LineProperties/Material Enums0"));
  EXPECT_TRUE(group_exists(x_, "LineProperties/Material Enums1"));
  EXPECT_FALSE(group_exists(x_, "LineProperties/Material Enums2"));
  int m = 0;
  ovGetNumberOfLineProps(x_, m);
  EXPECT_EQ(m, 2);
  // The index is zero-based and picks "Material Enums1", the last of the two; the enum count
  // belongs to that subgroup alone.
  ASSERT_GE(ovWriteLinePropEnumCount(x_, 1, 4, -1), 0);
  int enums = 0;
  EXPECT_GT(ovReadLinePropEnumCount(x_, 1, enums), 0);
  EXPECT_EQ(enums, 4);
  EXPECT_LT(ovWriteLinePropEnumCount(x_, 2, 4, -1), 0);  // no "Material Enums2"

  hid_t empty;
  ovCreateXsecsGroup(f_, "Empty", empty);
  ASSERT_GE(ovSetNumberOfXsecs(empty, 0, -1), 0);
  // n still holds 3 from above, so reading 0 shows that a zero count is really stored and not
  // treated as absent.
  ovGetNumberOfXsecs(empty, n);
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(group_exists(empty, "CrossSectionGeometry/CrossSectionGeometry0"));
  ovCloseGroup(empty);
}

// Every dataset of the tables: written, read back, refused a second time.
TEST_F(XsecTest, EveryDatasetRoundTrips) {
  // Two of each leave subgroups 0 and 1. The numbered checks below rely on that: they write to 1,
  // find 0 present but without the dataset, and use 2 as the missing subgroup.
  ASSERT_GE(ovSetNumberOfXsecs(x_, 2, -1), 0);
  ASSERT_GE(ovSetNumberOfLineProps(x_, 2, -1), 0);
  const int ints[3] = {4, -5, 6};
  const double doubles[3] = {0.25, -1e10, 3.5};
  // The longest text has eight characters, which matches the width of 8 passed to the writers, and
  // the empty one must survive the trip too.
  const std::vector<std::string> texts = {"Upstream", "Bridge", ""};
  int count;
  std::vector<int> iv;
  std::vector<double> dv;
  std::vector<std::string> tv;
  int size;

// The table macros expand one such block per row. Only Name is used, pasted into the function
// names; the other parameters are there to fit the rows. The trace names the row in a failure
// message. Clearing iv matters because every row stores the same values: a reader that did nothing
// would otherwise pass on the previous row's result.
#define CHECK_INTS(Name, family, dataset)                        \
  {                                                              \
    SCOPED_TRACE(#Name);                                         \
    ASSERT_GE(ovWrite##Name(x_, 3, ints, -1), 0);                \
    count = 0;                                                   \
    iv.clear();                                                  \
    EXPECT_GT(ovRead##Name(x_, count, iv), 0);                   \
    EXPECT_EQ(count, 3);                                         \
    EXPECT_EQ(iv, std::vector<int>(ints, ints + 3));             \
    EXPECT_LT(ovWrite##Name(x_, 3, ints, -1), 0);                \
  }
// The comparison is exact, as the values are stored and read as doubles without conversion to a
// narrower type.
#define CHECK_DOUBLES(Name, family, dataset)                     \
  {                                                              \
    SCOPED_TRACE(#Name);                                         \
    ASSERT_GE(ovWrite##Name(x_, 3, doubles, -1), 0);             \
    count = 0;                                                   \
    dv.clear();                                                  \
    EXPECT_GT(ovRead##Name(x_, count, dv), 0);                   \
    EXPECT_EQ(dv, std::vector<double>(doubles, doubles + 3));    \
  }
// The reported size is 9 for a width of 8, one more for the terminator. Only count and size are
// checked here; the texts themselves are read back after the tables.
#define CHECK_TEXTS(Name, family, dataset)                       \
  {                                                              \
    SCOPED_TRACE(#Name);                                         \
    ASSERT_GE(ovWrite##Name(x_, texts, 8), 0);                   \
    count = size = 0;                                            \
    EXPECT_GT(ovGet##Name##Size(x_, count, size), 0);            \
    EXPECT_EQ(count, 3);                                         \
    EXPECT_EQ(size, 9);                                          \
    EXPECT_LT(ovWrite##Name(x_, texts, 8), 0);                   \
  }
// Two kinds of absence differ here. Subgroup 0 exists without the dataset, so its read returns a
// positive status and leaves iv empty; subgroup 2 does not exist, so the write fails.
#define CHECK_NUMBERED_INTS(Name, family, base, dataset)         \
  {                                                              \
    SCOPED_TRACE(#Name);                                         \
    ASSERT_GE(ovWrite##Name(x_, 1, 3, ints, -1), 0);             \
    iv.clear();                                                  \
    EXPECT_GT(ovRead##Name(x_, 1, count, iv), 0);                \
    EXPECT_EQ(iv, std::vector<int>(ints, ints + 3));             \
    iv.clear();                                                  \
    EXPECT_GT(ovRead##Name(x_, 0, count, iv), 0); /* absent */   \
    EXPECT_TRUE(iv.empty());                                     \
    EXPECT_LT(ovWrite##Name(x_, 2, 3, ints, -1), 0);             \
  }
// The last line shows that readers also fail on a missing subgroup, although they accept a missing
// dataset.
#define CHECK_NUMBERED_DOUBLES(Name, family, base, dataset)      \
  {                                                              \
    SCOPED_TRACE(#Name);                                         \
    ASSERT_GE(ovWrite##Name(x_, 1, 3, doubles, -1), 0);          \
    dv.clear();                                                  \
    EXPECT_GT(ovRead##Name(x_, 1, count, dv), 0);                \
    EXPECT_EQ(dv, std::vector<double>(doubles, doubles + 3));    \
    EXPECT_LT(ovWrite##Name(x_, 2, 3, doubles, -1), 0);          \
    EXPECT_LT(ovRead##Name(x_, 2, count, dv), 0);                \
  }
// The numbered text readers deliver the stored size along with the texts, so reader and size query
// must agree on 9.
#define CHECK_NUMBERED_TEXTS(Name, family, base, dataset)        \
  {                                                              \
    SCOPED_TRACE(#Name);                                         \
    ASSERT_GE(ovWrite##Name(x_, 1, texts, 8), 0);                \
    tv.clear();                                                  \
    EXPECT_GT(ovRead##Name(x_, 1, count, tv, size), 0);          \
    EXPECT_EQ(tv, texts);                                        \
    EXPECT_EQ(size, 9);                                          \
    EXPECT_GT(ovGet##Name##Size(x_, 1, count, size), 0);         \
    EXPECT_EQ(count, 3);                                         \
    EXPECT_LT(ovGet##Name##Size(x_, 2, count, size), 0);         \
  }
  // The datasets written by these expansions stay in x_, and all checks after the tables depend on
  // them.
  OV_XSEC_INT_LISTS(CHECK_INTS)
  OV_XSEC_DOUBLE_LISTS(CHECK_DOUBLES)
  OV_XSEC_TEXT_LISTS(CHECK_TEXTS)
  OV_XSEC_NUMBERED_INT_LISTS(CHECK_NUMBERED_INTS)
  OV_XSEC_NUMBERED_DOUBLE_LISTS(CHECK_NUMBERED_DOUBLES)
  OV_XSEC_NUMBERED_TEXT_LISTS(CHECK_NUMBERED_TEXTS)
#undef CHECK_INTS
#undef CHECK_DOUBLES
#undef CHECK_TEXTS
#undef CHECK_NUMBERED_INTS
#undef CHECK_NUMBERED_DOUBLES
#undef CHECK_NUMBERED_TEXTS

  // The text readers, each reading what the table loop wrote.
  using TextRead = int (*)(hid_t, int&, std::vector<std::string>&, int&);
  // These readers share one signature, so a single loop covers them. tv and size are reset each
  // time because every dataset holds the same texts.
  for (TextRead read : {ovReadXsecNames, ovReadReachNames, ovReadXsecNotes, ovReadLinePropNames,
                        ovReadLinePropDescriptions, ovReadPointPropNames, ovReadPointPropDescriptions,
                        ovReadTopoNames, ovReadTopoDescriptions}) {
    tv.clear();
    size = 0;
    EXPECT_GT(read(x_, count, tv, size), 0);
    EXPECT_EQ(tv, texts);
    EXPECT_EQ(size, 9);
  }
  tv.clear();
  // This reader takes the size before the texts, so it does not fit the TextRead type and is
  // called on its own.
  EXPECT_GT(ovReadTopoIds(x_, count, size, tv), 0);
  EXPECT_EQ(tv, texts);

  // The stored layout, as another reader of the file sees it.
  EXPECT_TRUE(ovpDatasetExists(x_, "XSECS/CS ID"));
  EXPECT_TRUE(ovpDatasetExists(x_, "CrossSectionGeometry/CrossSectionGeometry1/Geometry D"));
  EXPECT_TRUE(ovpDatasetExists(x_, "LineProperties/Material Enums1/Line Prop. Enum"));
  EXPECT_TRUE(ovpDatasetExists(x_, "PointProperties/Point Prop. Exclusive"));
  EXPECT_TRUE(ovpDatasetExists(x_, "Profiles/Topo Desc"));
  // The text writer was given a width and no storage settings, so chunks and deflate level 9 are
  // its own choice. HDF5 applies filters to chunked datasets only.
  auto s = olva_test::storage_of(x_, "XSECS/CS Name");
  EXPECT_EQ(s.layout, H5D_CHUNKED);
  EXPECT_EQ(s.deflate, 9);
}

TEST_F(XsecTest, AbsentDatasetsLeaveTheOutputsAlone) {
  int count = 42;
  std::vector<double> dv = {1.0};
  // The status is positive although nothing was read. A caller can notice absence only by
  // presetting the outputs and finding them unchanged.
  EXPECT_GT(ovReadXsecStations(x_, count, dv), 0);
  EXPECT_EQ(count, 42);
  EXPECT_EQ(dv, std::vector<double>{1.0});
  int size = 7;
  std::vector<std::string> tv = {"keep"};
  EXPECT_GT(ovReadXsecNames(x_, count, tv, size), 0);
  EXPECT_EQ(size, 7);
  EXPECT_EQ(tv, std::vector<std::string>{"keep"});
  int n = 11;
  EXPECT_GT(ovGetNumberOfXsecs(x_, n), 0);
  EXPECT_EQ(n, 11);
}

// A count beyond 32 bits cannot be handed out: the count query refuses it, and the readers
// treat it like any unreadable count, leaving their outputs alone.
TEST_F(XsecTest, CountsBeyond32BitsAreRefused) {
  hid_t family = H5Gopen2(x_, "XSECS", H5P_DEFAULT);
  // 3000000000 exceeds 2147483647, the largest 32-bit int; narrowed without a check it would
  // usually turn into -1294967296.
  olva_test::declare_dataset(family, "CS ID", H5T_NATIVE_INT, {3000000000ull});
  hid_t text = H5Tcopy(H5T_C_S1);
  H5Tset_size(text, 9);
  olva_test::declare_dataset(family, "CS Name", text, {3000000000ull});
  // The dataset keeps its own copy of the type, so the handle can go once the dataset exists.
  H5Tclose(text);
  int count = 42, size = 7;
  // The direct queries report kOvBadDataspace, while the readers further down return a positive
  // status for the same datasets.
  EXPECT_EQ(ovGetPropertyCount(family, "CS ID", count), kOvBadDataspace);
  EXPECT_EQ(ovGetStringPropertySize(family, "CS Name", count, size), kOvBadDataspace);
  H5Gclose(family);
  EXPECT_EQ(count, 42);
  std::vector<int> ids = {5};
  EXPECT_GT(ovReadXsecIds(x_, count, ids), 0);
  EXPECT_EQ(count, 42);
  EXPECT_EQ(ids, std::vector<int>{5});
  std::vector<std::string> names = {"keep"};
  // Set again because only count was checked after the failed size query.
  size = 7;
  EXPECT_GT(ovReadXsecNames(x_, count, names, size), 0);
  EXPECT_EQ(count, 42);
  EXPECT_EQ(size, 7);
  EXPECT_EQ(names, std::vector<std::string>{"keep"});
}

TEST_F(XsecTest, PointPropExclusiveIsReadLikeTheLineOne) {
  int flags[2] = {1, 0};
  // No count is set first: the flags lie directly in "PointProperties", which the container has
  // from its creation.
  ASSERT_GE(ovWritePointPropExclusive(x_, 2, flags, -1), 0);
  int count = 0;
  std::vector<int> back;
  EXPECT_GT(ovReadPointPropExclusive(x_, count, back), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(back, (std::vector<int>{1, 0}));
}

TEST_F(XsecTest, MissingSubgroupsStopTheWriters) {
  ASSERT_GE(ovSetNumberOfXsecs(x_, 5, -1), 0);
  double v[2] = {1, 2};
  EXPECT_LT(ovWriteXsecGeometryX(x_, 5, 2, v, -1), 0);  // subgroups 0 to 4 only
  // The refused write must not have created the subgroup on its way.
  EXPECT_FALSE(group_exists(x_, "CrossSectionGeometry/CrossSectionGeometry5"));
  int ids2[2] = {1, 2};
  // The five cross sections made "LineProperties0" to "LineProperties4", but the enum writers need
  // "Material Enums0", which only the line-property count creates.
  EXPECT_LT(ovWriteLinePropEnumIds(x_, 0, 2, ids2, -1), 0);  // no line-property count yet
  // A container without its families fails at the open.
  hid_t plain;
  ovCreateGenericGroup(f_, "Plain", plain);
  int ids[1] = {1};
  EXPECT_LT(ovWriteXsecIds(plain, 1, ids, -1), 0);
  int n = 0;
  EXPECT_LT(ovSetNumberOfXsecs(plain, 1, -1), 0);
  // In a real container an absent count gives a positive status; here the group that should hold
  // it is missing, and that is an error.
  EXPECT_LT(ovGetNumberOfXsecs(plain, n), 0);
  ovCloseGroup(plain);
}

}  // namespace tav
