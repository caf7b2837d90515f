// The ADCIRC tidal databases: the ".tdb" reader (selection, progress, stops), the complex-form
// interpolation, and whole look-ups on a small database written here: a 3 x 3 lattice over
// lon -76..-74, lat 35..37 whose constituents are the complex field
// Z = (a0 + a1 lon) + i (b0 + b1 lat), which the barycentric interpolation of re and im must
// reproduce inside the mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/console.h"
#include "services/run_records.h"
#include "support/console.h"
#include "support/scratch.h"
#include "support/stops.h"
#include "support/tdb_files.h"
#include "tide/tdb_adcirc.h"

namespace tav {
namespace {

using support::ConsoleCapture;
using support::lines_of_stop;
using support::ScratchDir;
using support::TdbConstituent;
using Lines = std::vector<std::string>;

const std::vector<TdbConstituent> kThree = {{0.000140518903, "M2"}, {0.0000729211586, "K1"}, {0.0, "STEADY"}};

// The field of component comp (0 water level, 1 u, 2 v) and constituent k at (lon, lat).
std::complex<double> field(int comp, int k, double lon, double lat) {
  // Each part is linear in one coordinate, which is why interpolation inside a triangle is exact.
  // At node 5 (-75, 36), with comp and k both 0, the value is 0.5 - 1.2i: amplitude 1.3 and phase
  // 292.62 degrees.
  return {(2.0 + k + comp) + 0.02 * (k + 1) * lon, (-3.0 + comp + k) + 0.05 * (k + 1) * lat};
}

// Amplitude and phase (degrees, [0, 360)) of a complex value.
std::pair<double, double> amp_phase(std::complex<double> z) {
  double ph = std::atan2(z.imag(), z.real()) * 180.0 / M_PI;
  // atan2 gives -180 to 180 degrees, so the lower half plane is moved up a turn: -67.38 becomes
  // 292.62.
  if (ph < 0.0) ph += 360.0;
  return {std::abs(z), ph};
}

// Node n of the 3 x 3 lattice.
double lon_of(int n) { return -76.0 + (n - 1) % 3; }
// Nodes count from 1 with longitude running fastest, and the integer division picks the row: node
// 5 has 4 % 3 = 1 and 4 / 3 = 1, so it lies at (-75, 36).
double lat_of(int n) { return 35.0 + (n - 1) / 3; }

// Has the shape of the callback that write_tdb_file takes: node from 1, component and constituent
// from 0.
std::pair<double, double> lattice_pair(int n, int comp, int k) { return amp_phase(field(comp, k, lon_of(n), lat_of(n))); }

Array1<float> floats(const std::vector<float>& v) {
  Array1<float> a(static_cast<int>(v.size()));
  // Array1 counts from 1 and the vector from 0, hence the shift by one; an empty vector gives an
  // array of size 0.
  for (int i = 1; i <= a.size(); ++i) a(i) = v[static_cast<size_t>(i - 1)];
  return a;
}
Array1<int> ints(const std::vector<int>& v) {
  Array1<int> a(static_cast<int>(v.size()));
  for (int i = 1; i <= a.size(); ++i) a(i) = v[static_cast<size_t>(i - 1)];
  return a;
}
Array1<std::string> strings(const std::vector<std::string>& v) {
  Array1<std::string> a(static_cast<int>(v.size()));
  for (int i = 1; i <= a.size(); ++i) a(i) = v[static_cast<size_t>(i - 1)];
  return a;
}

// Phases compared on the circle: 359.9995 and 0.0003 are 0.0008 apart.
double phase_gap(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  // The shorter way round is taken, so the gap never exceeds 180 degrees.
  return std::min(d, 360.0 - d);
}

// The database of the fixture under dir/tides/, as EC2001 files.
struct Database {
  ScratchDir d{"tdb"};
  // Built from d, so d must stay declared before it. The closing slash matters because file names
  // are appended directly to the path.
  std::string path = d.dir() + "tides/";
  Database() {
    d.write("tides/ec2001.grd", support::lattice_mesh_text(3, 3, -76.0, 35.0, 1.0, 1.0));
    support::write_tdb_file(path + "ec2001.tdb", kThree, 9, lattice_pair);
  }
};

// What one look-up returns. The value arrays are indexed by point and then constituent, both from
// 1; vel stays empty without velocities and console stays empty without capture.
struct Result {
  int nused = 0;
  Array1<std::string> names;
  Array1<float> speeds;
  Array2<float> amp, pha;
  TDB_VELOCITY vel;
  Lines console;
};

// The console is captured unless a stop is expected (lines_of_stop captures it then).
Result look_up(const std::string& dbname, const std::string& path, const std::vector<std::pair<float, float>>& pts,
               const std::vector<std::string>& req = {}, bool with_vel = true, bool capture = true) {
  std::vector<float> xs, ys;
  for (const auto& p : pts) {
    xs.push_back(p.first);
    ys.push_back(p.second);
  }
  Result r;
  std::optional<ConsoleCapture> c;
  if (capture) c.emplace();
  // A null velocity pointer is how a water-level-only boundary is asked for.
  TDB_ADCIRC(dbname, path, static_cast<int>(pts.size()), floats(xs), floats(ys), static_cast<int>(req.size()),
             strings(req), r.nused, r.names, r.speeds, r.amp, r.pha, with_vel ? &r.vel : nullptr);
  if (c) r.console = c->lines();
  return r;
}

// Values at point p against the field: amplitude to 1e-5 (float sums of terms of about 5) and
// phase to 1e-3 degrees (float cos and sin of angles up to 360 degrees, about 2e-5 degrees).
void expect_field(const Result& r, int p, double lon, double lat, bool with_vel, const std::string& what) {
  for (int k = 1; k <= r.nused; ++k)
    for (int comp = 0; comp < (with_vel ? 3 : 1); ++comp) {
      // The results count constituents from 1 and field from 0. This pairing holds only while the
      // look-up returns them in the order of kThree, so a request in another order would need its
      // own check.
      const auto [a, ph] = amp_phase(field(comp, k - 1, lon, lat));
      const Array2<float>& A = comp == 0 ? r.amp : comp == 1 ? r.vel.uamp : r.vel.vamp;
      const Array2<float>& P = comp == 0 ? r.pha : comp == 1 ? r.vel.upha : r.vel.vpha;
      EXPECT_NEAR(A(p, k), a, 1e-5) << what << " component " << comp << " constituent " << k;
      EXPECT_LT(phase_gap(P(p, k), ph), 1e-3) << what << " component " << comp << " constituent " << k;
      EXPECT_GE(P(p, k), 0.0f);
      // The upper bound includes 360 because a phase just below a full turn can round up to it in
      // float.
      EXPECT_LE(P(p, k), 360.0f);
    }
}

TEST(TdbAdcirc, InterpolatesTheConstituentsToThePoints) {
  Database db;
  // Two points inside triangles, one at node 5 (-75, 36), one east of the mesh whose nearest
  // node is node 6 (-74, 36).
  const Result r = look_up("EC2001", db.path, {{-75.3f, 35.7f}, {-74.2f, 36.9f}, {-75.0f, 36.0f}, {-73.5f, 36.2f}});
  ASSERT_EQ(r.nused, 3);
  EXPECT_EQ(r.names(1), "M2");
  EXPECT_EQ(r.names(2), "K1");
  EXPECT_EQ(r.names(3), "STEADY");
  // The file holds radians per second, while the look-up hands back degrees per hour.
  EXPECT_NEAR(r.speeds(1), 28.98410, 1e-4);
  EXPECT_NEAR(r.speeds(2), 15.04107, 1e-4);
  EXPECT_EQ(r.speeds(3), 0.0f);
  expect_field(r, 1, -75.3, 35.7, true, "inside");
  expect_field(r, 2, -74.2, 36.9, true, "inside");
  expect_field(r, 3, -75.0, 36.0, true, "at a node");
  // The point itself is at (-73.5, 36.2), but outside the mesh it takes the nearest node's values
  // unchanged, so the field is evaluated at node 6.
  expect_field(r, 4, -74.0, 36.0, true, "nearest node");
  // The box [-75.3, -73.5] x [35.7, 36.9] holds nodes 5 and 6: every element but (4, 8, 7).
  EXPECT_EQ(r.console, (Lines{" Reading Tidal Database Grid ...", "   Elements: 8 Nodes: 9", " Extracting Subgrid ...",
                              "   Elements: 7 Nodes: 8", " Reading Tidal Database: " + db.path + "ec2001.tdb",
                              "    Percent Read:  22.2", "    Percent Read:  44.4", "    Percent Read:  66.7",
                              "    Percent Read:  88.9", " Calculating Interpolation Coefficients ...",
                              " Interpolating Tidal Constituents ..."}));
}

TEST(TdbAdcirc, AWaterLevelBoundaryPassesOverTheVelocityLines) {
  Database db;
  // Velocity lines that cannot be read as numbers: only a look-up with velocities reads them.
  support::write_tdb_file(db.path + "ec2001.tdb", kThree, 9, [](int n, int comp, int k) {
    // NAN is only a marker: it is printed as text, which the loop below can find and turn into
    // something that is no number.
    return comp == 0 ? lattice_pair(n, comp, k) : std::pair<double, double>{NAN, NAN};
  });
  std::string text = db.d.read("tides/ec2001.tdb");
  // The search resumes at the replaced spot and ends when no marker is left.
  for (size_t p = 0; (p = text.find("nan", p)) != std::string::npos;) text.replace(p, 3, "x");
  db.d.write("tides/ec2001.tdb", text);
  const Result r = look_up("EC2001", db.path, {{-75.3f, 35.7f}, {-74.2f, 36.9f}}, {}, false);
  expect_field(r, 1, -75.3, 35.7, false, "water level only");
  expect_field(r, 2, -74.2, 36.9, false, "water level only");
  EXPECT_TRUE(r.vel.uamp.empty());
  // The same file with velocities asked for must stop, which proves that the look-up above passed
  // over those lines instead of reading them by luck.
  const Lines stop = lines_of_stop([&] { look_up("EC2001", db.path, {{-75.3f, 35.7f}}, {}, true, false); });
  ASSERT_GE(stop.size(), 2u);
  EXPECT_EQ(stop[stop.size() - 3], "ERROR: Could not read Tidal Database File: " + db.path + "ec2001.tdb");
  // One point: no node in its box, so the whole mesh and node 1, whose line b is line 7.
  EXPECT_EQ(stop[stop.size() - 2], " Line 7: node record 1 cannot be read");
}

TEST(TdbAdcirc, ABoxWithoutANodeUsesTheWholeMesh) {
  Database db;
  const std::string log = db.d.path("TAV_DIAG.txt");
  // Sends the diagnostic log into the scratch directory, so that the warning can be looked for
  // there as well as on the console.
  diag_set_path(log);
  // Two points inside one lattice cell, and three on a line of constant longitude.
  const std::vector<std::vector<std::pair<float, float>>> cases = {
      {{-75.6f, 35.2f}, {-75.5f, 35.3f}}, {{-75.5f, 35.2f}, {-75.5f, 36.1f}, {-75.5f, 36.8f}}};
  for (const auto& pts : cases) {
    const Result r = look_up("EC2001", db.path, pts);
    EXPECT_EQ(r.console[3], "   Elements: 0 Nodes: 0");
    EXPECT_EQ(r.console[4], "WARNING: No tidal database node inside the boundary box; using the whole database mesh");
    for (int p = 1; p <= static_cast<int>(pts.size()); ++p)
      expect_field(r, p, pts[static_cast<size_t>(p - 1)].first, pts[static_cast<size_t>(p - 1)].second, true,
                   "whole mesh");
  }
  EXPECT_NE(db.d.read("TAV_DIAG.txt").find("WARNING: No tidal database node inside the boundary box"),
            std::string::npos);
  diag_reset();
}

TEST(TdbAdcirc, NamesTheFilesAndWritesTheSubgridInDebugMode) {
  std::string grd, tdb;
  const struct {
    const char* name;
    bool ok;
    const char* grd;
  } names[] = {{"EC2001", true, "tides/ec2001.grd"},      {"EC2001abcd", true, "tides/ec2001.grd"},
               {"ENPAC2003x", true, "tides/enpac2003.grd"}, {"ENPAC2003", true, "tides/enpac2003.grd"},
               {"ec2001", false, ""},                      {"LEPROVOST", false, ""}};
  for (const auto& n : names) {
    // The name is matched by its beginning and by case: letters after EC2001 or ENPAC2003 are
    // ignored, while ec2001 is refused. The blanks after the path must be trimmed, or the expected
    // file names would not match.
    EXPECT_EQ(tdb_adcirc_files(n.name, "tides/   ", grd, tdb), n.ok) << n.name;
    if (!n.ok) continue;
    EXPECT_EQ(grd, n.grd);
    EXPECT_EQ(tdb.substr(tdb.size() - 4), ".tdb");
    // Mesh and constituent file share one stem and differ only in their four-character extension.
    EXPECT_EQ(tdb.substr(0, tdb.size() - 4), grd.substr(0, grd.size() - 4));
  }

  Database db;
  // The lattice data is served under the other database's names, so the look-ups below also show
  // that the name with a trailing letter reaches these files.
  std::filesystem::rename(db.path + "ec2001.grd", db.path + "enpac2003.grd");
  std::filesystem::rename(db.path + "ec2001.tdb", db.path + "enpac2003.tdb");
  // In the scratch directory with DEBUG_MODE off, whatever happens, when the test ends.
  struct Restore {
    // Taken when restore is created, which has to come before the change of directory below.
    std::filesystem::path dir = std::filesystem::current_path();
    // Runs on a failed ASSERT too. As restore is declared after db, it is destroyed first, so the
    // process has left the scratch directory before the destructor of db runs.
    ~Restore() {
      run_control.debugmode = false;
      std::filesystem::current_path(dir);
    }
  } restore;
  // The subgrid file goes to the current directory, and the relative path tides/ is resolved from
  // here as well.
  std::filesystem::current_path(db.d.path());
  const std::string sub = db.d.path("subgrid.grd");
  look_up("ENPAC2003x", "tides/", {{-75.3f, 35.7f}});
  EXPECT_FALSE(std::filesystem::exists(sub)) << "debug mode off";
  run_control.debugmode = true;
  // These points span the box [-75.3, -73.5] x [35.7, 36.9], which again selects 7 elements and 8
  // nodes.
  look_up("ENPAC2003x", "tides/", {{-75.3f, 35.7f}, {-74.2f, 36.9f}, {-73.5f, 36.2f}});
  Lines lines = support::split_lines(db.d.read("subgrid.grd"));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Subgrid                 ");
  EXPECT_EQ(lines[1], "     7     8");
  // Two header lines, then one line for each element and each node.
  EXPECT_EQ(lines.size(), 2u + 7u + 8u);
  // A second boundary replaces it.
  look_up("ENPAC2003x", "tides/", {{-75.3f, 35.7f}, {-74.9f, 36.1f}});
  lines = support::split_lines(db.d.read("subgrid.grd"));
  // This box holds node 5 alone. The six triangles around it use it and its six neighbours, so 7
  // nodes; the line count below would be larger had the file been appended to.
  EXPECT_EQ(lines[1], "     6     7");
  EXPECT_EQ(lines.size(), 2u + 6u + 7u);
}

// Averaging phases as plain numbers would turn 350 and 10 degrees into 180. Summed as vectors with
// weights of one half they give amplitude cos 10 = 0.98481 at phase 0, and the third node, with
// weight 0, adds nothing.
TEST(TdbInterp, SumsInComplexForm) {
  // Three sub-grid nodes; a point takes them with the weights given.
  const struct {
    const char* what;
    std::vector<float> amps, phases, w;
    double amp, phase;
  } cases[] = {
      {"either side of north", {1.0f, 1.0f, 0.3f}, {350.0f, 10.0f, 180.0f}, {0.5f, 0.5f, 0.0f}, 0.98481, 0.0},
      {"all amplitudes 0", {0.0f, 0.0f, 0.0f}, {10.0f, 200.0f, 300.0f}, {0.2f, 0.3f, 0.5f}, 0.0, 0.0},
      {"south of east", {2.0f, 2.0f, 2.0f}, {300.0f, 300.0f, 300.0f}, {0.2f, 0.3f, 0.5f}, 2.0, 300.0},
  };
  for (const auto& c : cases) {
    Array2<int> src(1, 4);
    Array2<float> wgt(1, 3);
    // Column 1 of src holds how many nodes the point uses and the node numbers follow from column
    // 2, while the weights start at column 1; hence n + 1 against n below.
    src(1, 1) = 3;
    Array2<float> amp(3, 1), pha(3, 1);
    TDB_VELOCITY vin, vout;
    for (auto* a : {&vin.uamp, &vin.upha, &vin.vamp, &vin.vpha}) a->resize(3, 1);
    for (int n = 1; n <= 3; ++n) {
      src(1, n + 1) = n;
      wgt(1, n) = c.w[static_cast<size_t>(n - 1)];
      // Water level and both velocity components get the same input, so one expected pair serves
      // all three outputs.
      amp(n, 1) = vin.uamp(n, 1) = vin.vamp(n, 1) = c.amps[static_cast<size_t>(n - 1)];
      pha(n, 1) = vin.upha(n, 1) = vin.vpha(n, 1) = c.phases[static_cast<size_t>(n - 1)];
    }
    Array2<float> pamp(1, 1), ppha(1, 1);
    // The caller sizes the output arrays before the call, one point by one constituent.
    for (auto* a : {&vout.uamp, &vout.upha, &vout.vamp, &vout.vpha}) a->resize(1, 1);
    TDB_INTERP(1, src, wgt, 3, 1, amp, pha, pamp, ppha, &vin, &vout);
    for (const auto& [A, P] : {std::pair{&pamp, &ppha}, std::pair{&vout.uamp, &vout.upha}, std::pair{&vout.vamp, &vout.vpha}}) {
      EXPECT_NEAR((*A)(1, 1), c.amp, 1e-5) << c.what;
      // With amplitude 0 a phase has no meaning, so an exact 0 is asked for. Elsewhere the gap on
      // the circle is used, as a result just below 360 is as good as 0.
      if (c.amp == 0.0) {
        EXPECT_EQ((*P)(1, 1), 0.0f) << c.what;  // an amplitude of exactly 0 has phase 0
      } else {
        EXPECT_LT(phase_gap((*P)(1, 1), c.phase), 1e-3) << c.what;
      }
    }
  }
}

// TDB_READ_TDB over a ".tdb" text for the wanted nodes; the console lines are returned.
struct Read {
  int nused = 0;
  Array1<std::string> names;
  Array1<float> speeds;
  Array2<float> amp, pha;
  TDB_VELOCITY vel;
  Lines console;
};
Read read_tdb(const std::string& file, const std::vector<int>& wanted, const std::vector<std::string>& req = {},
              bool capture = true) {
  Read r;
  std::optional<ConsoleCapture> c;
  if (capture) c.emplace();
  // Row j of the results belongs to the j-th wanted node, not to node number j.
  TDB_READ_TDB(file, static_cast<int>(wanted.size()), ints(wanted), static_cast<int>(req.size()), strings(req),
               r.nused, r.names, r.speeds, r.amp, r.pha, &r.vel);
  if (c) r.console = c->lines();
  return r;
}

// Values that name their node, component and constituent.
std::pair<double, double> coded_pair(int n, int comp, int k) { return {n + 0.1 * comp, 10.0 * (k + 1)}; }

TEST(TdbReadTdb, SelectsTheConstituentsAskedFor) {
  ScratchDir d("tdb_select");
  std::vector<TdbConstituent> forty;
  // Forty distinct speeds and names, so a column that was shifted or dropped shows up in the
  // checks.
  for (int k = 1; k <= 40; ++k) forty.push_back({1.0e-5 * k, "C" + std::to_string(k)});
  // An offset of 2.0e-4 degrees per hour, divided by 206264.8 to get the radians per second that
  // the file holds.
  const double off = 2.0e-4 / 206264.8;
  const std::vector<TdbConstituent> three = {{0.0001405189, "M2"}, {0.0000729211586, "K1"}, {0.0, "STEADYXX"}};
  const std::vector<TdbConstituent> shifted = {{0.000140518903 + off, "M2"}, {0.0, "MN2"}};
  support::write_tdb_file(d.path("forty.tdb"), forty, 3, coded_pair);
  support::write_tdb_file(d.path("three.tdb"), three, 3, coded_pair);
  support::write_tdb_file(d.path("shifted.tdb"), shifted, 3, coded_pair);

  const Read all = read_tdb(d.path("forty.tdb"), {1, 3});
  ASSERT_EQ(all.nused, 40);
  for (int m = 1; m <= 40; ++m) {
    EXPECT_EQ(all.names(m), "C" + std::to_string(m));
    EXPECT_NEAR(all.speeds(m), 1.0e-5 * m * 206264.8, 1e-4);
    // Row 2 is node 3, whose water-level amplitude is coded as 3 + 0.1 * 0. Below, the v amplitude
    // in row 1 is node 1's 1 + 0.1 * 2 = 1.2.
    EXPECT_FLOAT_EQ(all.amp(2, m), 3.0f);
    EXPECT_FLOAT_EQ(all.pha(2, m), 10.0f * m);
    EXPECT_FLOAT_EQ(all.vel.vamp(1, m), 1.2f);
  }

  const Read some = read_tdb(d.path("three.tdb"), {2}, {"M2", "Q1", "K1"});
  // A name that is not in the file brings a warning and no stop; the names after it close up, so
  // K1 becomes the second result.
  EXPECT_EQ(some.console, (Lines{"WARNING: Constituent Q1     missing", "  Skipping constinutent"}));
  ASSERT_EQ(some.nused, 2);
  EXPECT_EQ(some.names(1), "M2");
  EXPECT_EQ(some.names(2), "K1");
  EXPECT_NEAR(some.speeds(1), 28.98410, 1e-4);
  // K1 is second in the file, and 10 * 2 = 20 shows that its own column was read.
  EXPECT_FLOAT_EQ(some.pha(1, 2), 20.0f);
  EXPECT_FLOAT_EQ(some.vel.uamp(1, 1), 2.1f);

  const Read file_order = read_tdb(d.path("three.tdb"), {2});
  ASSERT_EQ(file_order.nused, 3);
  EXPECT_EQ(file_order.names(3), "STEADY");  // eight characters cut to six
  // The name asked for is cut to six characters as well, so STEADYZZ finds the file's STEADYXX.
  const Read cut = read_tdb(d.path("three.tdb"), {2}, {"STEADYZZ", "K1"});
  ASSERT_EQ(cut.nused, 2);
  EXPECT_EQ(cut.names(1), "STEADY");

  // Names match over all six characters; speeds come from the file as written.
  const Read mn2 = read_tdb(d.path("shifted.tdb"), {1}, {"MN", "MN2", "m2", "M2"});
  ASSERT_EQ(mn2.nused, 2);
  // Results follow the order of the request: the file lists M2 first. MN does not match MN2 by its
  // beginning, and m2 does not match M2.
  EXPECT_EQ(mn2.names(1), "MN2");
  EXPECT_EQ(mn2.names(2), "M2");
  // Both files call the constituent M2, yet the speeds differ by the offset put in, so no built-in
  // speed replaces the file's.
  EXPECT_NEAR(mn2.speeds(2) - some.speeds(1), 2.0e-4, 1e-5);
  EXPECT_EQ(mn2.console, (Lines{"WARNING: Constituent MN     missing", "  Skipping constinutent",
                                "WARNING: Constituent m2     missing", "  Skipping constinutent"}));
}

// The step is the record count divided by 4 and cut to a whole number: 10 records give 2. The
// percentage is of all records, but reading ends at the last wanted node: with 100 records and
// node 60 last, 75 is not reached.
TEST(TdbReadTdb, WritesProgressAtEveryQuarterOfTheRecordsRead) {
  ScratchDir d("tdb_progress");
  const struct {
    int npdb;
    std::vector<int> wanted;
    Lines expected;
  } cases[] = {
      {10, {3, 10}, {"    Percent Read:  20.0", "    Percent Read:  40.0", "    Percent Read:  60.0",
                     "    Percent Read:  80.0", "    Percent Read: 100.0"}},
      {100, {1, 33, 60}, {"    Percent Read:  25.0", "    Percent Read:  50.0"}},
      {3, {1, 2, 3}, {}},  // a quarter of 3 records is no record
      {4, {4}, {"    Percent Read:  25.0", "    Percent Read:  50.0", "    Percent Read:  75.0",
                "    Percent Read: 100.0"}},
  };
  for (const auto& c : cases) {
    support::write_tdb_file(d.path("p.tdb"), kThree, c.npdb, coded_pair);
    const Read r = read_tdb(d.path("p.tdb"), c.wanted);
    EXPECT_EQ(r.console, c.expected) << c.npdb;
    // The water-level amplitude is coded as the node number, so each row must hold the number of
    // its wanted node.
    for (size_t j = 0; j < c.wanted.size(); ++j) EXPECT_FLOAT_EQ(r.amp(static_cast<int>(j) + 1, 1), c.wanted[j]);
  }
}

TEST(TdbReadTdb, StopsWhenTheFileDoesNotHoldTheWantedNodes) {
  ScratchDir d("tdb_bad");
  support::write_tdb_file(d.path("good.tdb"), kThree, 5, coded_pair);
  const std::string good = d.read("good.tdb");
  // Record n therefore starts at index 5 + 3 (n - 1), which the edits below rely on: record 2 at 5
  // + 3, record 4 at 5 + 9 and record 5 at 5 + 12.
  const Lines rec = support::split_lines(good);  // 1 + 3 + 1 header lines, then 3 per record
  auto join = [](const Lines& ls) {
    std::string s;
    for (const auto& l : ls) s += l + "\n";
    return s;
  };
  Lines out_of_order = rec;
  // All three lines of each record move together, so both records stay readable and only their
  // order is wrong; one of the two wanted nodes is then missed.
  std::swap(out_of_order[5 + 9], out_of_order[5 + 12]);  // records 4 and 5 by their lines a
  std::swap(out_of_order[5 + 10], out_of_order[5 + 13]);
  std::swap(out_of_order[5 + 11], out_of_order[5 + 14]);
  Lines short_line = rec;
  // Line a needs the node number and a pair for each of the three constituents, seven values in
  // all; this one has four.
  short_line[5 + 3] = "2 1.0 2.0 3.0";
  const struct {
    const char* what;
    std::string text;
    std::vector<int> wanted;
    // Names the record where reading failed, which need not be a wanted node: with only records 1
    // and 2 left and node 4 wanted, it is record 3 that is reported.
    std::string detail;
  } cases[] = {
      {"negative constituent count", "-3\n", {1}, " The constituent count is negative: -3"},
      {"negative record count", "1\n0.0001 0 0 M2\n-2\n", {1}, " The node record count is negative: -2"},
      {"no constituent lines", "3\n0.0001 0 0 M2\n", {1}, " The file ends in constituent line 2"},
      {"a record cut after its line a", good.substr(0, good.find("\n3 ")) + "\n3 3 10 3 20 3 30\n", {2, 3},
       " Node record 3 is cut short"},
      {"a file that ends before the wanted node", join(Lines(rec.begin(), rec.begin() + 5 + 6)), {2, 4},
       " Node record 3 is cut short"},
      {"line a with too few values", join(short_line), {2}, " Node record 2 is cut short"},
      {"records out of order", join(out_of_order), {4, 5}, " 1 of the 2 wanted nodes were not found"},
      {"a wanted node beyond the records", good, {5, 6}, " 1 of the 2 wanted nodes were not found"},
      {"no node number", "0\n2\nx\n\n\n", {1}, " Line 3: no node number for node record 1"},
  };
  for (const auto& c : cases) {
    d.write("bad.tdb", c.text);
    // Capture is off because lines_of_stop collects the console itself.
    const Lines got = lines_of_stop([&] { read_tdb(d.path("bad.tdb"), c.wanted, {}, false); });
    ASSERT_GE(got.size(), 3u) << c.what;
    // Counted from the end, since progress lines can come before the stop: with 5 records every
    // record read writes one.
    EXPECT_EQ(got[got.size() - 3], "ERROR: Could not read Tidal Database File: " + d.path("bad.tdb")) << c.what;
    EXPECT_EQ(got[got.size() - 2], c.detail) << c.what;
    EXPECT_EQ(got.back(), "Press any key to continue.") << c.what;
  }
  const Lines missing = lines_of_stop([&] { read_tdb(d.path("gone.tdb"), {1}, {}, false); });
  // The whole output can be compared here, because the stop comes before any record is read.
  EXPECT_EQ(missing, (Lines{"ERROR: Could not read Tidal Database File: " + d.path("gone.tdb"),
                            " The file does not exist", "Press any key to continue."}));
}

}  // namespace
}  // namespace tav
