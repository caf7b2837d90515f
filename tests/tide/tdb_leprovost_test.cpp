// The gridded tidal databases on files written here: a global grid of 30 columns 12 degrees apart
// (longitudes 0..348) and 3 rows (latitudes -1, 0, 1), with a few land nodes; its LeProvost,
// FES95 and FES2004 variants; and a regional grid wide enough to show the check files' window.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/console.h"
#include "support/scratch.h"
#include "support/stops.h"
#include "support/tdb_files.h"
#include "tide/tdb_leprovost.h"

namespace tav {
namespace {

using support::ConsoleCapture;
using support::lines_of_stop;
using support::ScratchDir;
using Lines = std::vector<std::string>;
using Pt = std::pair<float, float>;

constexpr double kLand = 999.9;

// The nodes of the global grid: amplitude 20 + i + 5 j cm and phase 40 + 7 i + 30 j degrees, but
// amplitude 50 at phases 10 and 30 in columns 5 and 6 of row 1, and land at (10, 2), (20, 3) and
// (25, 1).
std::pair<double, double> node(int i, int j) {
  if ((i == 10 && j == 2) || (i == 20 && j == 3) || (i == 25 && j == 1)) return {kLand, kLand};
  if (j == 1 && (i == 5 || i == 6)) return {50.0, i == 5 ? 10.0 : 30.0};
  return {20.0 + i + 5 * j, 40.0 + 7 * i + 30 * j};
}

const support::GridFileHead kGlobal{"0. 348.", "-1. 1.", "12. 1.", "30 3", "999.9 999.9"};

std::string global_text(bool fes2004 = false, const support::GridFileHead& h = kGlobal) {
  return support::grid_file_text(h, 30, 3, node, fes2004);
}

// The complex value of a node.
std::complex<double> zval(int i, int j) { return std::polar(node(i, j).first, node(i, j).second * M_PI / 180.0); }

struct Result {
  int ncon = 0;
  Array1<std::string> names;
  Array2<float> amp, pha;
  Lines console;
};

Array1<float> floats(const std::vector<float>& v) {
  Array1<float> a(static_cast<int>(v.size()));
  for (int i = 1; i <= a.size(); ++i) a(i) = v[static_cast<size_t>(i - 1)];
  return a;
}

Result look_up(const std::string& dbname, const std::string& path, const std::vector<Pt>& pts,
               const std::vector<std::string>& req = {}, bool capture = true) {
  std::vector<float> xs, ys;
  for (const Pt& p : pts) {
    xs.push_back(p.first);
    ys.push_back(p.second);
  }
  Array1<std::string> names(static_cast<int>(req.size()));
  for (int k = 1; k <= names.size(); ++k) names(k) = req[static_cast<size_t>(k - 1)];
  Result r;
  std::optional<ConsoleCapture> c;
  if (capture) c.emplace();
  TDB_LEPROVOST(dbname, path, static_cast<int>(pts.size()), floats(xs), floats(ys), static_cast<int>(req.size()),
                names, r.ncon, r.names, r.amp, r.pha);
  if (c) r.console = c->lines();
  return r;
}

// The check files land in the working directory: the test runs in its scratch directory.
struct InDir {
  std::filesystem::path back = std::filesystem::current_path();
  explicit InDir(const ScratchDir& d) { std::filesystem::current_path(d.path()); }
  ~InDir() { std::filesystem::current_path(back); }
};

// Amplitude (m) to 1e-6 (float sums of terms of about 0.5 m) and phase to 2e-3 degrees (the
// float arc cosine away from 0 and 180 degrees).
void expect_value(const Result& r, int p, std::complex<double> z, const std::string& what) {
  double ph = std::atan2(z.imag(), z.real()) * 180.0 / M_PI;
  if (ph < 0.0) ph += 360.0;
  EXPECT_NEAR(r.amp(p, 1), std::abs(z) / 100.0, 1e-6) << what;
  EXPECT_NEAR(r.pha(p, 1), ph, 2e-3) << what;
}

TEST(TdbLeProvost, InterpolatesComplexValuesOverTheCornersWithData) {
  ScratchDir d("lep");
  InDir in(d);
  d.write("db/M2.legi", global_text());
  const Result r = look_up("LEPROVOST", d.dir() + "db/",
                           {{24.0f, 0.0f}, {54.0f, -1.0f}, {99.0f, 0.5f}, {354.0f, 0.0f}, {-6.0f, 0.0f},
                            {714.0f, 0.0f}, {282.0f, 0.5f}},
                           {"M2"});
  ASSERT_EQ(r.ncon, 1);
  EXPECT_EQ(r.console, (Lines{"Reading in Tidal Database File(s): ", "  " + d.dir() + "db/M2.legi"}));
  // On node (3, 2): its own values.
  EXPECT_NEAR(r.amp(1, 1), 0.33f, 1e-6f);
  EXPECT_NEAR(r.pha(1, 1), 121.0f, 2e-3f);
  // Midway between 50 cm at 10 and at 30 degrees.
  EXPECT_NEAR(r.amp(2, 1), 0.5 * std::cos(10.0 * M_PI / 180.0), 1e-6);
  EXPECT_NEAR(r.pha(2, 1), 20.0f, 2e-3f);
  // Land at (10, 2): the other three corners, their weights divided by 0.875.
  expect_value(r, 3, (0.375 * zval(9, 2) + 0.125 * zval(10, 3) + 0.375 * zval(9, 3)) / 0.875, "one land corner");
  // Column 30 takes its east corners from column 1, also for a western longitude (-6) and one
  // a turn further east (714).
  const std::complex<double> wrap = 0.5 * zval(30, 2) + 0.5 * zval(1, 2);
  expect_value(r, 4, wrap, "column 30");
  expect_value(r, 5, wrap, "western longitude");
  expect_value(r, 6, wrap, "a turn east");
  // The middle of the cell of columns 24, 25 and rows 2, 3, all with data.
  expect_value(r, 7, 0.25 * (zval(24, 2) + zval(25, 2) + zval(25, 3) + zval(24, 3)), "four corners");
}

TEST(TdbLeProvost, AllCornersOnLandGiveZero) {
  ScratchDir d("lep");
  InDir in(d);
  // Every node of row 2 and 3 around column 10 on land: a grid whose rows 2 and 3 are land.
  d.write("M2.legi", support::grid_file_text(kGlobal, 30, 3, [](int i, int j) {
            return j >= 2 ? std::pair<double, double>{kLand, kLand} : node(i, j);
          }));
  const Result r = look_up("LEPROVOST", d.dir(), {{111.0f, 0.5f}}, {"M2"});
  EXPECT_EQ(r.amp(1, 1), 0.0f);
  EXPECT_EQ(r.pha(1, 1), 0.0f);
}

TEST(TdbLeProvost, APhaseAtItsOwnMarkerIsLand) {
  ScratchDir d("lep");
  InDir in(d);
  // Markers that agree within 1e-5 but are different numbers; node (3, 2) has a valid
  // amplitude and the phase marker, so only its neighbour (4, 2) counts.
  const support::GridFileHead h{"0. 348.", "-1. 1.", "12. 1.", "30 3", "99.0 99.0000076"};
  d.write("M2.legi", support::grid_file_text(h, 30, 3, [](int i, int j) {
            return i == 3 && j == 2 ? std::pair<double, double>{40.0, 99.0000076} : node(i, j);
          }));
  const Result r = look_up("LEPROVOST", d.dir(), {{27.0f, 0.0f}}, {"M2"});
  expect_value(r, 1, zval(4, 2), "phase marker");
}

TEST(TdbLeProvost, ReadsTheFamiliesAndTheirDefaultLists) {
  const struct {
    std::string dbname, suffix;
    bool fes2004;
    Lines list;
  } cases[] = {
      {"LEPROVOST", ".legi", false, {"M2", "S2", "N2", "K1", "O1", "NU2", "MU2", "2N2", "Q1", "T2", "P1", "L2", "K2"}},
      {"FES95", ".fes95.2", false, {"M2", "S2", "N2", "K1", "O1", "2N2", "Q1", "K2"}},
      {"FES2004", "_fes2004.asc", true,
       {"M2", "S2", "N2", "K1", "M4", "O1", "2N2", "S1", "MM", "MF", "Q1", "P1", "K2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dbname);
    ScratchDir d("lep");
    InDir in(d);
    for (const std::string& n : c.list) d.write("db/" + n + c.suffix, global_text(c.fes2004));
    // FES2004 longitudes count from -360: -336 is column 3, and 24 wraps onto it.
    const float x = c.fes2004 ? -336.0f : 24.0f;
    const Result r = look_up(c.dbname, d.dir() + "db/", {{x, 0.0f}, {24.0f, 0.0f}});
    ASSERT_EQ(r.ncon, static_cast<int>(c.list.size()));
    ASSERT_EQ(r.console.size(), c.list.size() + 1);
    for (int k = 1; k <= r.ncon; ++k) {
      EXPECT_EQ(r.names(k), c.list[static_cast<size_t>(k - 1)]);
      EXPECT_EQ(r.console[static_cast<size_t>(k)], "  " + d.dir() + "db/" + c.list[static_cast<size_t>(k - 1)] + c.suffix);
      for (int p = 1; p <= 2; ++p) {
        EXPECT_NEAR(r.amp(p, k), 0.33f, 1e-6f);
        EXPECT_NEAR(r.pha(p, k), 121.0f, 2e-3f);
      }
    }
    const Lines amp = support::split_lines(d.read(c.dbname + "_M2_Amp.xyz"));
    ASSERT_EQ(amp.size(), 87u);  // 90 nodes, 3 on land
    EXPECT_EQ(amp[0], c.fes2004 ? " -360.000   -1.000   26.000" : "    0.000   -1.000   26.000");
  }
}

TEST(TdbLeProvost, ChecksFilesHoldTheValidNodesOfTheWindow) {
  ScratchDir d("lep");
  InDir in(d);
  d.write("M2.legi", global_text());
  look_up("LEPROVOST", d.dir(), {{24.0f, 0.0f}}, {"M2"});
  const Lines amp = support::split_lines(d.read("LEPROVOST_M2_Amp.xyz"));
  const Lines pha = support::split_lines(d.read("LEPROVOST_M2_Pha.xyz"));
  ASSERT_EQ(amp.size(), 87u);
  ASSERT_EQ(pha.size(), 87u);
  // Row 1 skips column 25, row 2 column 10: line 30 of the file is row 2, column 1.
  EXPECT_EQ(amp[23], "  276.000   -1.000   49.000");
  EXPECT_EQ(amp[24], "  300.000   -1.000   51.000");
  EXPECT_EQ(pha[4], "   48.000   -1.000   10.000");
  EXPECT_EQ(amp[29], "    0.000    0.000   31.000");
  EXPECT_EQ(amp[37], "   96.000    0.000   39.000");
  EXPECT_EQ(amp[38], "  120.000    0.000   41.000");

  // A regional grid of 240 columns half a degree apart: a point in column 121 and one in column
  // 130 see columns 21 to 231; their rows 1 and 2 see rows 1 to 3.
  d.write("K1.legi", support::grid_file_text({"0. 119.5", "-1. 1.", "0.5 1.", "240 3", "999.9 999.9"}, 240, 3,
                                             [](int i, int j) { return std::pair<double, double>{i + j, 10.0}; }));
  look_up("REGION", d.dir(), {{60.2f, -0.5f}, {64.6f, 0.2f}}, {"K1"});
  const Lines win = support::split_lines(d.read("REGION_K1_Amp.xyz"));
  ASSERT_EQ(win.size(), 3u * 211u);
  EXPECT_EQ(win.front(), "   10.000   -1.000   22.000");
  EXPECT_EQ(win[210], "  115.000   -1.000  232.000");
  EXPECT_EQ(win.back(), "  115.000    1.000  234.000");
}

TEST(TdbLeProvost, NamesFilesWholeByStem) {
  ScratchDir d("lep");
  InDir in(d);
  // A path well beyond 55 characters.
  const std::string dir = "a_directory_name_that_is_long_enough_to_pass_any_fixed_field_of_names/";
  for (const char* f : {"LDA.legi", "M2.legi"}) d.write(dir + f, global_text());
  const Result r = look_up("FES2012", d.dir() + dir, {{24.0f, 0.0f}}, {"LDA2", "M2"});
  ASSERT_EQ(r.ncon, 2);
  EXPECT_EQ(r.names(1), "LDA2");
  EXPECT_EQ(r.console[1], "  " + d.dir() + dir + "LDA.legi");
  EXPECT_NEAR(r.amp(1, 2), 0.33f, 1e-6f);
  EXPECT_EQ(tdb_leprovost_file("FES2004x", "p/  ", "LDA2"), "p/LDA_fes2004.asc");
  EXPECT_EQ(tdb_leprovost_file("FES95", "", "2N2"), "2N2.fes95.2");
}

TEST(TdbLeProvost, StopsOnBadNamesFilesAndPoints) {
  ScratchDir d("lep");
  InDir in(d);
  d.write("M2.legi", global_text());
  d.write("S2.legi", global_text(false, {"0. 348.", "-1. 1.", "12. 1.", "30 3", "999.9 999.8"}));
  std::string text = global_text();
  d.write("K1.legi", text.substr(0, text.size() - 40));
  text.replace(text.find("\n 31 "), 5, "\n x1 ");
  d.write("P1.legi", text);
  const std::string path = d.dir();
  const struct {
    const char* what;
    std::string dbname;
    Lines req;
    Pt pt;
    Lines tail;
  } cases[] = {
      {"unknown name", "FES2012", {}, {24.0f, 0.0f}, {"ERROR: Invalid Tidal Database Name ", "Press any key to continue."}},
      {"lower case", "leprovost", {}, {24.0f, 0.0f}, {"ERROR: Invalid Tidal Database Name ", "Press any key to continue."}},
      {"missing file", "LEPROVOST", {"M2", "O1"}, {24.0f, 0.0f},
       {"ERROR: Could not find tidal database file: " + path + "O1.legi", "  Press any key to continue."}},
      {"markers", "LEPROVOST", {"S2"}, {24.0f, 0.0f}, {" FATAL ERROR: UNDEFa <> UNDEFp "}},
      {"cut short", "LEPROVOST", {"K1"}, {24.0f, 0.0f},
       {"ERROR: Could not read tidal database file: " + path + "K1.legi",
        " The file holds fewer values than its 30 columns and 3 rows", "Press any key to continue."}},
      {"not a number", "LEPROVOST", {"P1"}, {24.0f, 0.0f},
       {"ERROR: Could not read tidal database file: " + path + "P1.legi",
        " Line 12: the amplitudes of row 2, columns 1 to 30 cannot be read", "Press any key to continue."}},
      {"last row", "LEPROVOST", {"M2"}, {24.0f, 1.0f},
       {"ERROR: Boundary point outside tidal database grid", " Point 1:   24.0000000       1.00000000    ",
        " File: " + path + "M2.legi", "Press any key to continue."}},
      {"south of the grid", "LEPROVOST", {"M2"}, {24.0f, -1.2f},
       {"ERROR: Boundary point outside tidal database grid", " Point 1:   24.0000000      -1.20000005    ",
        " File: " + path + "M2.legi", "Press any key to continue."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Lines lines = lines_of_stop([&] { look_up(c.dbname, path, {c.pt}, c.req, false); });
    ASSERT_GE(lines.size(), c.tail.size());
    EXPECT_EQ(Lines(lines.end() - static_cast<long>(c.tail.size()), lines.end()), c.tail);
  }
  // A regional grid ends at its last column: no wrap.
  d.write("K2.legi", support::grid_file_text({"0. 119.5", "-1. 1.", "0.5 1.", "240 3", "999.9 999.9"}, 240, 3,
                                             [](int i, int j) { return std::pair<double, double>{i + j, 10.0}; }));
  for (float x : {119.6f, -0.1f, 125.0f}) {
    const Lines lines = lines_of_stop([&] { look_up("LEPROVOST", path, {{x, 0.0f}}, {"K2"}, false); });
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 4], "ERROR: Boundary point outside tidal database grid") << x;
  }
}

TEST(TdbLeProvost, PrintsItsHeadEvenWithoutConstituents) {
  Array1<float> x(1), y(1);
  Array1<std::string> names;
  Array2<float> amp, pha;
  ConsoleCapture c;
  TDB_READ_LEPROVOST("nowhere/", "LEPROVOST", 1, x, y, 0, names, amp, pha);
  EXPECT_EQ(c.lines(), Lines{"Reading in Tidal Database File(s): "});
}

}  // namespace
}  // namespace tav
