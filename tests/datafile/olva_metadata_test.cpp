// Metadata as tagged text: element order, empty elements for absent values, the date and bound
// formats, and the records left out when their groups are absent.
#include "olva_test_util.h"

namespace tav {
using olva_test::OlvaTest;

namespace {
// Makes a generic group below parent and returns its handle. The caller owns the handle and closes
// it with ovCloseGroup.
hid_t subgroup(hid_t parent, const char* name) {
  hid_t g = -1;
  ovCreateGenericGroup(parent, name, g);
  return g;
}
}  // namespace

TEST_F(OlvaTest, MetadataWithOnlyATitle) {
  hid_t f = new_file();
  hid_t g = subgroup(f, "Data");
  hid_t meta = subgroup(g, "Metadata");
  // Only the title is stored. Abstract and purpose then come out as empty elements, while topics,
  // comments and the three nested records are left out altogether.
  ovWriteStringProperty(meta, "Title", "Bay survey");
  std::string text = "unchanged";
  // The reader takes the group that holds "Metadata", not that group itself. The missing start
  // date counts as Julian 0 and prints as month/day/year, with month and day padded to two places.
  ASSERT_GT(ovGetMetadataXml(g, text), 0);
  // Julian date 0 is noon, 1 January 4713 BC.
  EXPECT_EQ(text,
            "<metadata><title>Bay survey</title><abstract></abstract><purpose></purpose>"
            "<startdate> 1/ 1/4713</startdate></metadata>");
  EXPECT_EQ(olva_test::error_count(), 0);  // absent values are probed quietly

  // A group without "Metadata" gives the open's failure and no text.
  std::string none = "unchanged";
  EXPECT_LT(ovGetMetadataXml(meta, none), 0);
  EXPECT_EQ(none, "unchanged");
  // "Profile" is looked for directly below the group passed in. Here g holds only "Metadata", so
  // the read fails and the string stays as it was.
  EXPECT_LT(ovGetProfileXml(g, none), 0);
  EXPECT_EQ(none, "unchanged");
  ovCloseGroup(meta);
  ovCloseGroup(g);
  ovCloseFile(f);
}

TEST_F(OlvaTest, MetadataRecordHoldsEveryPartInOrder) {
  hid_t f = new_file();
  hid_t g = subgroup(f, "Data");
  hid_t meta = subgroup(g, "Metadata");
  ovWriteStringProperty(meta, "Title", "T");
  ovWriteStringProperty(meta, "Abstract", "A & B");  // stored as is, no escaping
  ovWriteStringProperty(meta, "Purpose", "P");
  double julian = 0;
  // 5 March 2010 goes in as a Julian number and must come back as " 3/ 5/2010".
  ovCalendarToJulian(true, 2010, 3, 5, 0, 0, 0, julian);
  ovWriteDoubleProperty(meta, "Start Date", 1, &julian, -1);
  // The 5 is the number of characters kept per string, so "waves" just fits. A smaller number
  // would cut it.
  ovWriteStringProperty(meta, "Generic Topics", {"tide", "waves"}, 5);
  ovWriteStringProperty(meta, "Generic Comments", {"c1"}, 2);

  // Two of the eight profile values are written, so the other six must appear as empty elements.
  hid_t profile = subgroup(meta, "Profile");
  ovWriteStringProperty(profile, "Email", "a@b.org");
  ovWriteStringProperty(profile, "Phone", "555");
  hid_t source = subgroup(meta, "Source");
  ovWriteStringProperty(source, "QEL Generated", {"q1", "q2"}, 2);
  ovWriteStringProperty(source, "User Defined", {"u1", "u2"}, 2);  // only the first is used
  hid_t spatial = subgroup(meta, "Spatial");
  // The values show the fixed six-decimal format: 100.1234567 rounds to 100.123457, and 3e5 prints
  // as 300000.000000 with no exponent.
  double b = -12.5, l = 100.0, r = 100.1234567, t = 3e5;
  ovWriteDoubleProperty(spatial, "Bottom Bound", 1, &b, -1);
  ovWriteDoubleProperty(spatial, "Left Bound", 1, &l, -1);
  ovWriteDoubleProperty(spatial, "Right Bound", 1, &r, -1);
  ovWriteDoubleProperty(spatial, "Top Bound", 1, &t, -1);

  std::string profile_xml =
      "<profile><address></address><addresstype></addresstype><contactperson></contactperson>"
      "<contactposition></contactposition><email>a@b.org</email><fax></fax>"
      "<organization></organization><phone>555</phone></profile>";
  std::string source_xml =
      "<source><qelgenerated>q1</qelgenerated><qelgenerated>q2</qelgenerated>"
      "<userdefined>u1</userdefined></source>";
  std::string spatial_xml =
      "<spatial><bottombound>-12.500000</bottombound><leftbound>100.000000</leftbound>"
      "<rightbound>100.123457</rightbound><topbound>300000.000000</topbound></spatial>";
  std::string text;
  ASSERT_GT(ovGetMetadataXml(g, text), 0);
  EXPECT_EQ(text, "<metadata><title>T</title><abstract>A & B</abstract><purpose>P</purpose>"
                  "<startdate> 3/ 5/2010</startdate>"
                  "<generictopic>tide</generictopic><generictopic>waves</generictopic>"
                  "<genericcomment>c1</genericcomment>" +
                      profile_xml + source_xml + spatial_xml + "</metadata>");
  // Each record alone, from the group that holds it.
  ASSERT_GT(ovGetProfileXml(meta, text), 0);
  EXPECT_EQ(text, profile_xml);
  // The nested records are embedded unchanged in the full text, so the same expected strings serve
  // for both reads.
  ASSERT_GT(ovGetSourceXml(meta, text), 0);
  EXPECT_EQ(text, source_xml);
  ASSERT_GT(ovGetSpatialXml(meta, text), 0);
  EXPECT_EQ(text, spatial_xml);
  for (hid_t h : {profile, source, spatial, meta, g}) ovCloseGroup(h);
  ovCloseFile(f);
}

TEST_F(OlvaTest, MetadataSpatialBoundMissingLeavesItsElementEmpty) {
  hid_t f = new_file();
  // "Spatial" sits right below the file root here; the reader needs no "Metadata" group above it.
  hid_t spatial = subgroup(f, "Spatial");
  double b = 1.0;
  ovWriteDoubleProperty(spatial, "Bottom Bound", 1, &b, -1);
  std::string text;
  // One stored bound is enough for success. The absent ones give empty elements, not zeros or an
  // error.
  ASSERT_GT(ovGetSpatialXml(f, text), 0);
  EXPECT_EQ(text, "<spatial><bottombound>1.000000</bottombound><leftbound></leftbound>"
                  "<rightbound></rightbound><topbound></topbound></spatial>");
  ovCloseGroup(spatial);
  ovCloseFile(f);
}

}  // namespace tav
