// Nested boundary forcing: the ADCIRC and OLVA parent readers, the parent and boundary record
// windows, the interpolation in space and time, the gaps and the boundary series. Parents are
// written here as small files; boundary records are put together by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "datafile/olva.h"
#include "hydro/flow_state.h"
#include "io/datasets.h"
#include "numerics/intp_points.h"
#include "services/run_records.h"
#include "support/console.h"
#include "support/scratch.h"
#include "support/stops.h"
#include "tide/nesting.h"

namespace tav {
namespace {

using support::ConsoleCapture;
using support::expect_stop;
using support::lines_of_stop;
using support::ScratchDir;
using Lines = std::vector<std::string>;

// A value per parent point and record time.
using Field = std::function<float(int point, double t)>;

// A fort.63-type file: records at times (s) for np nodes; pairs per line, and whether the stamp
// line carries a step number after the time.
std::string fort63(int np, const std::vector<double>& times, const Field& f, int per_line = 1, bool step = true) {
  std::ostringstream s;
  s << "run title\n" << times.size() << " " << np << " 3600 1 1\n";
  for (size_t r = 0; r < times.size(); ++r) {
    s << times[r];
    if (step) s << "  " << (r + 1) * 10;
    s << "\n";
    for (int k = 1; k <= np; ++k) s << "  " << k << "  " << f(k, times[r]) << (k % per_line == 0 || k == np ? "\n" : "  ");
  }
  return s.str();
}

// A fort.64-type file: one "node u v" line per node; u = f, v = -f.
std::string fort64(int np, const std::vector<double>& times, const Field& f) {
  std::ostringstream s;
  s << "run title\n" << times.size() << " " << np << " 3600 1 2\n";
  for (size_t r = 0; r < times.size(); ++r) {
    s << times[r] << " " << r + 1 << "\n";
    for (int k = 1; k <= np; ++k) s << k << " " << f(k, times[r]) << " " << -f(k, times[r]) << "\n";
  }
  return s.str();
}

// An OLVA file with a scalar (or two-component: u = f, v = 2 f) dataset at path, records at the
// times given (hours).
void olva_parent(const std::string& file, const std::string& path, int np, const std::vector<double>& times,
                 const Field& f, bool vector = false) {
  hid_t fh = -1, g = -1;
  ASSERT_GE(ovCreateFile(file, true, fh), 0);
  if (vector)
    ASSERT_GE(ovCreateVectorDataset(fh, path, "m/s", "Hours", -1, g), 0);
  else
    ASSERT_GE(ovCreateScalarDataset(fh, path, "m", "Hours", -1, g), 0);
  for (double t : times) {
    std::vector<float> v;
    for (int k = 1; k <= np; ++k) {
      v.push_back(f(k, t));
      if (vector) v.push_back(2.0f * f(k, t));
    }
    if (vector)
      ASSERT_GE(ovAppendVectorStep(g, t, np, 2, v.data()), 0);
    else
      ASSERT_GE(ovAppendScalarStep(g, t, np, v.data()), 0);
  }
  ovCloseGroup(g);
  ovCloseFile(fh);
}

std::vector<double> hours(double first, int n, double step = 1.0) {
  std::vector<double> t;
  for (int i = 0; i < n; ++i) t.push_back(first + step * i);
  return t;
}

class NestForcing : public ::testing::Test {
 protected:
  void SetUp() override {
    flow_time = FLOW_TIME{};
    flow_time.startjday = 41319.25;
    flow_time.tend = 24.0f * 3600.0f;
    run_files = RUN_FILES{};
    run_files.flowdir = dir.dir();
    flow = FLOW_STATE{};
    flow.iwet.resize(20);
    flow.iwet.fill(1);
  }
  void TearDown() override {
    flow = FLOW_STATE{};
    run_files = RUN_FILES{};
    flow_time = FLOW_TIME{};
  }

  // A parent of np points with its windows allocated, reading file (and dataset path).
  static PARENT_REC parent(const std::string& file, int np, int order, float scale = 1.0f, float offset = 0.0f) {
    PARENT_REC p;
    p.npoints = np;
    p.wse_file = p.vel_file = file;
    p.wse_path = "Run/Water_Elevation";
    p.vel_path = "Run/Current_Velocity";
    p.wse_order = p.vel_order = order;
    p.time_scale = scale;
    p.time_offset = offset;
    p.wse_times = Array1<float>(order + 1);
    p.wse_times.fill(0.0f);
    p.vel_times = p.wse_times;
    p.wse_values = Array2<float>(np, order + 1);
    p.wse_values.fill(0.0f);
    p.u_values = p.v_values = p.wse_values;
    return p;
  }
  static void read_wse(PARENT_REC& p, float t) {
    flow_time.timehrs = t;
    NEST_WSE_READ(p.wse_file, p.wse_path, p.npoints, p.time_scale, p.time_offset, p.wse_order, p.wse_nread,
                  p.wse_times, p.wse_values, p.wse_reader);
  }
  static void read_vel(PARENT_REC& p, float t) {
    flow_time.timehrs = t;
    NEST_VEL_READ(p.vel_file, p.vel_path, p.npoints, p.time_scale, p.time_offset, p.vel_order, p.vel_nread,
                  p.vel_times, p.u_values, p.v_values, p.vel_reader);
  }

  // A boundary over cells 1..n whose cell c takes parent point c alone (weight 1), or the
  // stencils given.
  template <class Rec>
  static Rec boundary(int n, int order, int velorder = 1) {
    Rec b;
    b.bndid = 1;
    b.nbcells = n;
    b.bcells = Array1<int>(n);
    for (int c = 1; c <= n; ++c) b.bcells(c) = c;
    b.npinterp = 3;
    b.intpidx = Array2<int>(n, 4);
    b.intpidx.fill(0);
    b.intpwts = Array2<float>(n, 3);
    b.intpwts.fill(0.0f);
    for (int c = 1; c <= n; ++c) {
      b.intpidx(c, 1) = 1;
      b.intpidx(c, 2) = c;
      b.intpwts(c, 1) = 1.0f;
    }
    b.tintorder = order;
    b.tcoef = Array1<float>(order + 1);
    b.wsewintime = Array1<float>(order + 1);
    b.wsewintime.fill(0.0f);
    b.wsewin = Array2<float>(n, order + 1);
    b.wsebnd = Array1<float>(n);
    if constexpr (requires { b.uwin; }) {
      b.veltintorder = velorder;
      b.veltcoef = Array1<float>(velorder + 1);
      b.velwintime = Array1<float>(velorder + 1);
      b.velwintime.fill(0.0f);
      b.uwin = b.vwin = Array2<float>(n, velorder + 1);
      b.ubnd = b.vbnd = Array1<float>(n);
    }
    return b;
  }

  ScratchDir dir{"nest"};
};

std::vector<float> column_of(const Array2<float>& a, int j) {
  std::vector<float> v;
  for (int i = 1; i <= a.size1(); ++i) v.push_back(a(i, j));
  return v;
}
std::vector<float> values_of(const Array1<float>& a) { return std::vector<float>(a.data(), a.data() + a.size()); }

// A boundary series as written: its header fields and records (time first).
struct Series {
  std::string title, text, when;
  int ncol = -1;
  std::vector<std::vector<float>> recs;
  std::vector<float> times() const {
    std::vector<float> t;
    for (const auto& r : recs) t.push_back(r.front());
    return t;
  }
};

Series read_series(const std::string& file) {
  Series s;
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "TIME_SERIES");
  std::getline(in, line);
  std::vector<std::string> quoted;
  for (size_t b = line.find('"'); b != std::string::npos; b = line.find('"', line.find('"', b + 1) + 1))
    quoted.push_back(line.substr(b + 1, line.find('"', b + 1) - b - 1));
  EXPECT_EQ(quoted.size(), 3u) << line;
  if (quoted.size() == 3) {
    s.title = quoted[0];
    s.text = quoted[1];
    s.when = quoted[2];
    std::istringstream mid(line.substr(line.find('"', line.find('"', line.find('"') + 1) + 1) + 1));
    std::string skip;
    mid >> skip >> s.ncol;  // the rest of the second text, then the column count
  }
  while (std::getline(in, line)) {
    std::istringstream r(line);
    std::vector<float> rec;
    for (float x; r >> x;) rec.push_back(x);
    s.recs.push_back(rec);
  }
  return s;
}

// ---- ADCIRC solution files ----------------------------------------------------------------------

TEST_F(NestForcing, Fort63LayoutsReadTheSame) {
  const Field f = [](int k, double t) { return static_cast<float>(0.01 * k + t / 36000.0); };
  struct Case {
    int per_line;
    bool step;
  };
  for (const Case c : {Case{1, true}, Case{1, false}, Case{2, true}, Case{5, false}}) {
    const std::string file = dir.write("fort.63", fort63(5, {3600.0, 7200.0}, f, c.per_line, c.step));
    AdcircSolutionReader in;
    ASSERT_TRUE(in.open(file));
    std::vector<float> eta(5, -1.0f);
    float time = 0.0f;
    int status = -5;
    for (double t : {3600.0, 7200.0}) {
      READ_FORT63_STEP(in, 5, time, eta.data(), status);
      EXPECT_EQ(status, 0);
      EXPECT_EQ(time, static_cast<float>(t)) << c.per_line << " " << c.step;
      for (int k = 1; k <= 5; ++k) EXPECT_FLOAT_EQ(eta[k - 1], f(k, t)) << "node " << k << " per line " << c.per_line;
    }
  }
}

TEST_F(NestForcing, Fort63NodeNumbersAreNotLookedAt) {
  const std::string file = dir.write("fort.63", "t\nh\n60.0\n 7 1.5\n 7 2.5\n 1 3.5\n");
  AdcircSolutionReader in;
  ASSERT_TRUE(in.open(file));
  float eta[3], time = 0.0f;
  int status = 0;
  READ_FORT63_STEP(in, 3, time, eta, status);
  EXPECT_EQ((std::vector<float>{eta[0], eta[1], eta[2]}), (std::vector<float>{1.5f, 2.5f, 3.5f}));
}

TEST_F(NestForcing, Fort63RecordCutShortStops) {
  const std::string file = dir.write("fort.63", "t\nh\n60.0 1\n 1 1.5\n 2 2.5\n 3\n");
  AdcircSolutionReader in;
  ASSERT_TRUE(in.open(file));
  float eta[3] = {9, 9, 9}, time = 0.0f;
  int status = 0;
  const Lines lines = lines_of_stop([&] { READ_FORT63_STEP(in, 3, time, eta, status); });
  EXPECT_EQ(lines, (Lines{"ERROR: Could not read water level data in", "  ADCIRC fort.63 file"}));
  // An unreadable value stops the same way.
  const std::string bad = dir.write("bad.63", "t\nh\n60.0 1\n 1 1.5\n 2 x.5\n 3 1.0\n");
  AdcircSolutionReader in2;
  ASSERT_TRUE(in2.open(bad));
  EXPECT_EQ(lines_of_stop([&] { READ_FORT63_STEP(in2, 3, time, eta, status); }),
            (Lines{"ERROR: Could not read water level data in", "  ADCIRC fort.63 file"}));
}

TEST_F(NestForcing, ReadingPastTheLastRecordStopsWithoutWaiting) {
  for (const char* kind : {"63", "64"}) {
    const bool wl = std::string(kind) == "63";
    const Field f = [](int, double) { return 0.25f; };
    const std::string file =
        dir.write(std::string("fort.") + kind, wl ? fort63(2, {1800.0}, f) : fort64(2, {1800.0}, f));
    AdcircSolutionReader in;
    ASSERT_TRUE(in.open(file));
    float a[2], b[2], time = 0.0f;
    int status = 0;
    if (wl)
      READ_FORT63_STEP(in, 2, time, a, status);
    else
      READ_FORT64_STEP(in, 2, time, a, b, status);
    ASSERT_EQ(time, 1800.0f);
    bool waited = true;
    const Lines lines = lines_of_stop(
        [&] {
          if (wl)
            READ_FORT63_STEP(in, 2, time, a, status);
          else
            READ_FORT64_STEP(in, 2, time, a, b, status);
        },
        &waited);
    ASSERT_EQ(lines.size(), 4u) << kind;
    EXPECT_EQ(lines[0], "ERROR: Could not read time stamp information in");
    EXPECT_EQ(lines[1], std::string("  ADCIRC fort.") + kind + " file");
    EXPECT_EQ(lines[2].rfind("  timesec=", 0), 0u);
    EXPECT_NE(lines[2].find("1800"), std::string::npos);  // what time held
    EXPECT_EQ(lines[3], "  ierr=" + list_item(kAdcircEnd));
    EXPECT_EQ(waited, !wl);  // the velocity file waits for the Enter key
  }
}

TEST_F(NestForcing, Fort64LinesWarningsAndShortLines) {
  // A fourth value is not the next node's; 5.0 is not large, 5.01 is and is kept.
  const std::string file = dir.write("fort.64", "t\nh\n3600 1\n1 0.5 -0.25 99.0\n2 5.0 -5.0\n3 0.1 5.01\n");
  AdcircSolutionReader in;
  ASSERT_TRUE(in.open(file));
  float u[3], v[3], time = 0.0f;
  int status = -1;
  ConsoleCapture cc;
  READ_FORT64_STEP(in, 3, time, u, v, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(time, 3600.0f);
  EXPECT_EQ((std::vector<float>{u[0], u[1], u[2], v[0], v[1], v[2]}),
            (std::vector<float>{0.5f, 5.0f, 0.1f, -0.25f, -5.0f, 5.01f}));
  EXPECT_EQ(cc.lines(), (Lines{"WARNING: Large velocities found at", "k=" + list_item(3), "un(k)=" + list_item(0.1f),
                               "vn(k)=" + list_item(5.01f)}));

  // A node line with two values would take the next line's node number for v: it stops.
  const std::string shortl = dir.write("short.64", "t\nh\n3600 1\n1 0.5 -0.25\n2 0.5\n3 0.1 0.2\n");
  AdcircSolutionReader in2;
  ASSERT_TRUE(in2.open(shortl));
  bool waited = false;
  EXPECT_EQ(lines_of_stop([&] { READ_FORT64_STEP(in2, 3, time, u, v, status); }, &waited),
            (Lines{"ERROR: Could not read velocity data in", "  ADCIRC fort.64 file"}));
  EXPECT_TRUE(waited);
}

TEST_F(NestForcing, TwoAdcircParentsReadInOneRun) {
  // Hourly records in seconds, the parents' files read alternately; each keeps its own place.
  const Field fa = [](int k, double t) { return static_cast<float>(k + t / 3600.0); };
  const Field fb = [](int k, double t) { return static_cast<float>(-k - t / 7200.0); };
  PARENT_REC a = parent(dir.write("a/fort.63", fort63(3, hours(0, 8, 3600.0), fa)), 3, 1, 1.0f / 3600.0f);
  PARENT_REC b = parent(dir.write("b/fort.63", fort63(2, hours(0, 8, 3600.0), fb)), 2, 1, 1.0f / 3600.0f);
  for (float t : {0.5f, 1.5f, 4.2f}) {
    read_wse(a, t);
    read_wse(b, t);
    const float t1 = std::floor(t);
    EXPECT_FLOAT_EQ(a.wse_times(1), t1);
    EXPECT_FLOAT_EQ(b.wse_times(2), t1 + 1.0f);
    EXPECT_FLOAT_EQ(a.wse_values(3, 2), fa(3, 3600.0 * (t1 + 1.0)));
    EXPECT_FLOAT_EQ(b.wse_values(2, 1), fb(2, 3600.0 * t1));
  }
  EXPECT_NE(a.wse_reader, b.wse_reader);
  EXPECT_EQ(a.wse_nread, 6);
}

// ---- Windows and time interpolation -------------------------------------------------------------

TEST_F(NestForcing, TimeInterpolationOverTheOrders) {
  const double a = 0.5, bb = 0.2, cc = -0.03;
  const Field quad = [&](int, double t) { return static_cast<float>(a + bb * t + cc * t * t); };
  const Field lin = [&](int, double t) { return static_cast<float>(a + bb * t); };
  const std::string fq = dir.path("quad.h5"), fl = dir.path("lin.h5");
  olva_parent(fq, "Run/Water_Elevation", 2, hours(0, 8), quad);
  olva_parent(fl, "Run/Water_Elevation", 2, hours(0, 8), lin);
  struct Case {
    int order;
    const std::string* file;
    Field f;
  };
  const double t = 2.3;
  for (const Case& c : {Case{1, &fl, lin}, Case{2, &fq, quad}, Case{3, &fq, quad}}) {
    PARENT_REC p = parent(*c.file, 2, c.order);
    NEST_WSE_BC bw = boundary<NEST_WSE_BC>(2, c.order);
    read_wse(p, static_cast<float>(t));
    NEST_WSE_EVAL(bw, p);
    EXPECT_NEAR(bw.wsebnd(1), c.f(1, t), 1e-5) << "order " << c.order;
    EXPECT_NEAR(bw.wsebnd(2), c.f(2, t), 1e-5) << "order " << c.order;
    if (c.order == 3) {
      // Records 1 to 4 at 1..4 h, t between records 2 and 3: a quadratic through 1..3.
      EXPECT_EQ(values_of(bw.wsewintime), (std::vector<float>{1, 2, 3, 4}));
      EXPECT_NE(bw.tcoef(1), 0.0f);
      EXPECT_EQ(bw.tcoef(4), 0.0f);
      EXPECT_FLOAT_EQ(bw.tcoef(1) + bw.tcoef(2) + bw.tcoef(3), 1.0f);
    }
  }
  // Order 1 on the quadratic is only the chord.
  PARENT_REC p = parent(fq, 2, 1);
  NEST_WSE_BC bw = boundary<NEST_WSE_BC>(2, 1);
  read_wse(p, static_cast<float>(t));
  NEST_WSE_EVAL(bw, p);
  EXPECT_GT(std::abs(bw.wsebnd(1) - quad(1, t)), 1e-3);
}

TEST_F(NestForcing, WindowsMoveWithTheRunTime) {
  // Records at 1..6 h: value 10 x record time + point.
  const Field f = [](int k, double t) { return static_cast<float>(10.0 * t + k); };
  const std::string file = dir.path("p.h5");
  olva_parent(file, "Run/Water_Elevation", 2, hours(1, 6), f);
  {
    PARENT_REC p = parent(file, 2, 1);
    NEST_WSE_BC b = boundary<NEST_WSE_BC>(2, 1);
    b.wseout = true;
    read_wse(p, 1.5f);
    NEST_WSE_EVAL(b, p);
    EXPECT_EQ(values_of(b.wsewintime), (std::vector<float>{1, 2}));
    read_wse(p, 3.5f);
    EXPECT_EQ(values_of(p.wse_times), (std::vector<float>{3, 4}));
    EXPECT_EQ(p.wse_nread, 4);
    NEST_WSE_EVAL(b, p);
    EXPECT_EQ(values_of(b.wsewintime), (std::vector<float>{3, 4}));
    EXPECT_EQ(column_of(b.wsewin, 1), (std::vector<float>{31, 32}));
    EXPECT_FLOAT_EQ(b.wsebnd(2), 37.0f);
    EXPECT_EQ(read_series(dir.path("Nest_bnd_wse1.tsd")).times(), (std::vector<float>{1, 2, 3, 4}));  // both of the jump
  }
  {
    // At a window time the parent window moves on, the boundary window not yet.
    PARENT_REC p = parent(file, 2, 1);
    NEST_WSE_BC b = boundary<NEST_WSE_BC>(2, 1);
    read_wse(p, 2.0f);
    EXPECT_EQ(values_of(p.wse_times), (std::vector<float>{2, 3}));
    read_wse(p, 1.5f);  // (only to fill the boundary window from a parent at [2, 3])
    NEST_WSE_EVAL(b, p);
    flow_time.timehrs = 3.0f;
    NEST_WSE_EVAL(b, p);
    EXPECT_EQ(values_of(b.wsewintime), (std::vector<float>{2, 3}));
    EXPECT_FLOAT_EQ(b.wsebnd(1), 31.0f);
  }
  {
    // Parent order 2, boundary order 1.
    PARENT_REC p = parent(file, 2, 2);
    NEST_WSE_BC b = boundary<NEST_WSE_BC>(2, 1);
    read_wse(p, 1.5f);
    NEST_WSE_EVAL(b, p);
    EXPECT_EQ(values_of(p.wse_times), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(values_of(b.wsewintime), (std::vector<float>{1, 2}));
    read_wse(p, 3.5f);
    EXPECT_EQ(values_of(p.wse_times), (std::vector<float>{3, 4, 5}));
    NEST_WSE_EVAL(b, p);
    EXPECT_EQ(values_of(b.wsewintime), (std::vector<float>{3, 4}));
    EXPECT_EQ(column_of(b.wsewin, 1), (std::vector<float>{31, 32}));
    EXPECT_EQ(column_of(b.wsewin, 2), (std::vector<float>{41, 42}));
    EXPECT_FLOAT_EQ(b.wsebnd(1), 36.0f);
  }
  {
    // Before the parent's first record the boundary holds it.
    PARENT_REC p = parent(file, 2, 2);
    NEST_WSE_BC b = boundary<NEST_WSE_BC>(2, 2);
    for (float t : {0.0f, 0.6f}) {
      read_wse(p, t);
      NEST_WSE_EVAL(b, p);
      EXPECT_EQ(values_of(b.wsebnd), (std::vector<float>{11, 12})) << t;
    }
  }
}

TEST_F(NestForcing, ParentRecordsAllInThePastStop) {
  const Field f = [](int, double) { return 0.1f; };
  const std::string file = dir.path("p.h5");
  olva_parent(file, "Run/Water_Elevation", 2, hours(0, 5), f);
  PARENT_REC p = parent(file, 2, 2, 1.0f, -100.0f);
  const Lines lines = lines_of_stop([&] { read_wse(p, 0.0f); });
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "ERROR: Dataset Water Elevation not found");
  PARENT_REC q = parent(dir.write("fort.63", fort63(2, hours(0, 5, 3600.0), f)), 2, 1, 1.0f / 3600.0f, -100.0f);
  const Lines l63 = lines_of_stop([&] { read_wse(q, 0.0f); });
  ASSERT_EQ(l63.size(), 4u);
  EXPECT_EQ(l63[0], "ERROR: Could not read time stamp information in");
  EXPECT_EQ(l63[1], "  ADCIRC fort.63 file");
  // A missing OLVA velocity dataset.
  PARENT_REC v = parent(file, 2, 1);
  EXPECT_EQ(lines_of_stop([&] { read_vel(v, 0.0f); })[0], "ERROR: Dataset Current Velocity not found");
}

TEST_F(NestForcing, UnknownExtensionStops) {
  for (const std::string name : {"parent.dat", "parent.H5", "fort.65"}) {
    PARENT_REC p = parent(dir.write(name), 2, 1);
    EXPECT_EQ(lines_of_stop([&] { read_wse(p, 0.0f); }),
              (Lines{"ERROR: Format not understood for file:", dir.path(name)}));
  }
  // A velocity file must be "64": a water-level file is not one.
  PARENT_REC p = parent(dir.write("fort.63", "t\nh\n"), 2, 1);
  EXPECT_EQ(lines_of_stop([&] { read_vel(p, 0.0f); })[0], "ERROR: Format not understood for file:");
  // An ADCIRC file that is not there.
  PARENT_REC q = parent(dir.path("none/fort.63"), 2, 1);
  EXPECT_EQ(lines_of_stop([&] { read_wse(q, 0.0f); }),
            (Lines{"ERROR: Could not open ADCIRC fort.63 file:", dir.path("none/fort.63")}));
}

// ---- Space and gaps -------------------------------------------------------------------------------

TEST_F(NestForcing, ParentToBoundaryInSpace) {
  // Two triangles over the unit square (x 0..100, y 0..100) and a field linear in x and y.
  Array1<float> xn(4), yn(4);
  const float xs[] = {0, 100, 100, 0}, ys[] = {0, 0, 100, 100};
  for (int i = 1; i <= 4; ++i) {
    xn(i) = xs[i - 1];
    yn(i) = ys[i - 1];
  }
  Array2<int> tri(2, 3);
  const int t1[] = {1, 2, 3}, t2[] = {1, 3, 4};
  for (int m = 1; m <= 3; ++m) {
    tri(1, m) = t1[m - 1];
    tri(2, m) = t2[m - 1];
  }
  Array1<float> xp(3), yp(3);
  const float px[] = {10, 70, 40}, py[] = {5, 20, 90};
  for (int i = 1; i <= 3; ++i) {
    xp(i) = px[i - 1];
    yp(i) = py[i - 1];
  }
  Array2<int> idx(3, 4);
  Array2<float> wts(3, 3);
  INTPCOEF_TRI2PTS(2, 4, xn, yn, tri, 3, xp, yp, 1.0e6f, idx, wts);
  Array2<float> pv(4, 2), out(3, 2);
  for (int i = 1; i <= 4; ++i) pv(i, 2) = 0.3f + 0.01f * xn(i) - 0.002f * yn(i);
  PARENT_TO_BND(3, idx, wts, -999.0f, pv, 2, out, 2);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(out(i, 2), 0.3f + 0.01f * xp(i) - 0.002f * yp(i), 1e-5f) << i;

  // Points at or below -90 are left out and the rest renormalised; none left gives the fill.
  Array2<int> i2(3, 4);
  Array2<float> w2(3, 3);
  const int pts[3][3] = {{1, 2, 3}, {1, 2, 3}, {2, 3, 4}};
  for (int c = 1; c <= 3; ++c) {
    i2(c, 1) = 3;
    for (int m = 1; m <= 3; ++m) i2(c, m + 1) = pts[c - 1][m - 1];
    w2(c, 1) = 0.2f;
    w2(c, 2) = 0.3f;
    w2(c, 3) = 0.5f;
  }
  Array2<float> p2(4, 1);
  p2(1, 1) = 1.0f;
  p2(2, 1) = -90.0f;
  p2(3, 1) = 3.0f;
  p2(4, 1) = -999.0f;
  Array2<float> o2(3, 1);
  PARENT_TO_BND(3, i2, w2, -999.0f, p2, 1, o2, 1);
  EXPECT_FLOAT_EQ(o2(1, 1), (0.2f * 1.0f + 0.5f * 3.0f) / 0.7f);
  p2(1, 1) = -95.0f;
  p2(3, 1) = -90.5f;
  PARENT_TO_BND(3, i2, w2, -999.0f, p2, 1, o2, 1);
  EXPECT_EQ(o2(1, 1), -999.0f);
  PARENT_TO_BND(3, i2, w2, 0.0f, p2, 1, o2, 1);
  EXPECT_EQ(o2(3, 1), 0.0f);
}

TEST_F(NestForcing, GapFilling) {
  const float N = -999.0f;
  struct Case {
    std::vector<int> gap;
    std::vector<float> in, out;
    bool filled;
  };
  const std::vector<Case> cases = {
      // between valid positions 3 and 7
      {{1, 1, 0, 1, 1, 1, 0}, {N, N, 2.0f, N, N, N, 6.0f}, {2.0f, 2.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}, true},
      // a dry null position is no neighbour; a filled gap is none either
      {{0, 1, 0, 1, 0}, {1.0f, N, N, N, 5.0f}, {1.0f, 2.0f, N, 4.0f, 5.0f}, true},
      // no valid position at all
      {{1, 0, 1}, {N, N, N}, {N, N, N}, false},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.gap.size());
    Array1<int> gap(n);
    Array1<float> v(n);
    for (int k = 1; k <= n; ++k) {
      gap(k) = c.gap[static_cast<size_t>(k - 1)];
      v(k) = c.in[static_cast<size_t>(k - 1)];
    }
    EXPECT_EQ(NEST_GAP_FILL(n, gap, v), c.filled);
    for (int k = 1; k <= n; ++k) EXPECT_FLOAT_EQ(v(k), c.out[static_cast<size_t>(k - 1)]) << k;
  }
  // At position 4 between 3 and 7: 0.75 of the one and 0.25 of the other.
  Array1<int> gap(7);
  gap.fill(0);
  gap(4) = 1;
  Array1<float> v(7);
  v.fill(N);
  v(3) = 0.4f;
  v(7) = 1.2f;
  gap(5) = gap(6) = 1;
  EXPECT_TRUE(NEST_GAP_FILL(7, gap, v));
  EXPECT_FLOAT_EQ(v(4), 0.75f * 0.4f + 0.25f * 1.2f);
}

TEST_F(NestForcing, GapsOfANestedBoundary) {
  // Points 2 and 4 are dry in the parent: boundary cell 2 is wet (a gap), cell 4 dry (stays).
  const Field f = [](int k, double) { return k == 2 || k == 4 ? -999.0f : 0.1f * k; };
  const std::string file = dir.path("p.h5");
  olva_parent(file, "Run/Water_Elevation", 5, hours(0, 4), f);
  PARENT_REC p = parent(file, 5, 1);
  NEST_WSE_BC b = boundary<NEST_WSE_BC>(5, 1);
  flow.iwet(4) = 0;
  read_wse(p, 0.5f);
  NEST_WSE_EVAL(b, p);
  EXPECT_FLOAT_EQ(b.wsebnd(2), 0.2f);  // halfway between 0.1 and 0.3
  EXPECT_EQ(b.wsebnd(4), -999.0f);
  // All wet cells gaps: the run stops.
  const Field none = [](int, double) { return -999.0f; };
  const std::string nf = dir.path("dry.h5");
  olva_parent(nf, "Run/Water_Elevation", 5, hours(0, 4), none);
  PARENT_REC q = parent(nf, 5, 1);
  NEST_WSE_BC c = boundary<NEST_WSE_BC>(5, 1);
  c.bndid = 12;
  read_wse(q, 0.5f);
  bool waited = true;
  EXPECT_EQ(lines_of_stop([&] { NEST_WSE_EVAL(c, q); }, &waited),
            (Lines{"ERROR: Nested boundary 12 has no valid parent water level"}));
  EXPECT_FALSE(waited);
}

TEST_F(NestForcing, LargeBoundaryVelocitiesAreReported) {
  // u = f, v = 2 f: point 1 exactly 3 m/s in v, point 2 above it in u.
  const Field f = [](int k, double) { return k == 1 ? 1.5f : 3.25f; };
  const std::string file = dir.path("p.h5");
  olva_parent(file, "Run/Current_Velocity", 2, hours(0, 4), f, true);
  PARENT_REC p = parent(file, 2, 1);
  NEST_WSEVEL_BC b = boundary<NEST_WSEVEL_BC>(2, 1, 1);
  read_vel(p, 0.5f);
  ConsoleCapture cc;
  NEST_VEL_EVAL(b, p);
  EXPECT_EQ(values_of(b.ubnd), (std::vector<float>{1.5f, 3.25f}));
  EXPECT_EQ(values_of(b.vbnd), (std::vector<float>{3.0f, 6.5f}));
  const Lines block = {"",
                       " WARNING: Large Forcing Velocities at cell 2",
                       "   Velocities: " + list_item(3.25f) + list_item(6.5f),
                       "   Interpolation Index:  1 2 0 0",
                       "   Interpolation Coeff: " + list_item(1.0f) + list_item(0.0f) + list_item(0.0f),
                       ""};
  Lines twice = block;
  twice.insert(twice.end(), block.begin(), block.end());
  EXPECT_EQ(cc.lines(), twice);
}

// ---- Series -------------------------------------------------------------------------------------

TEST_F(NestForcing, BoundarySeries) {
  const Field f = [](int k, double t) { return static_cast<float>(0.1 * t + 0.01 * k); };
  const std::string file = dir.path("p.h5");
  olva_parent(file, "Run/Water_Elevation", 3, hours(0, 6), f);
  olva_parent(dir.path("v.h5"), "Run/Current_Velocity", 3, hours(0, 6), f, true);
  PARENT_REC p = parent(file, 3, 1);
  p.vel_file = dir.path("v.h5");
  NEST_WSEVEL_BC b = boundary<NEST_WSEVEL_BC>(3, 1, 1);
  b.bndid = 4;
  b.wseout = b.velout = true;
  NEST_WSE_BC b12 = boundary<NEST_WSE_BC>(3, 1);
  b12.bndid = 12;
  b12.wseout = true;
  for (float t : {0.5f, 0.7f, 1.5f, 2.5f}) {
    read_wse(p, t);
    read_vel(p, t);
    NEST_WSE_EVAL(b, p);
    NEST_VEL_EVAL(b, p);
    NEST_WSE_EVAL(b12, p);
  }
  for (const char* name : {"Nest_bnd_wse4.tsd", "Nest_bnd_wse12.tsd"}) {
    const Series s = read_series(dir.path(name));
    EXPECT_EQ(s.title, "Boundary WSE");
    EXPECT_EQ(s.text, "Unassigned");
    EXPECT_EQ(s.ncol, 3);
    EXPECT_EQ(s.when, "02/14/2013 06:00:00");  // the run's start
    EXPECT_EQ(s.times(), (std::vector<float>{0, 1, 2, 3})) << name;  // one record per advance
    ASSERT_EQ(s.recs.size(), 4u);
    EXPECT_EQ(s.recs[2], (std::vector<float>{2.0f, 0.21f, 0.22f, 0.23f}));
  }
  const Series v = read_series(dir.path("Nest_bnd_vel4.tsd"));
  EXPECT_EQ(v.title, "Boundary WSE");
  EXPECT_EQ(v.ncol, 6);
  EXPECT_EQ(v.times(), (std::vector<float>{0, 1, 2, 3}));
  // u, v of cell 1, then of cell 2 ...
  ASSERT_EQ(v.recs.size(), 4u);
  EXPECT_EQ(v.recs[1], (std::vector<float>{1.0f, 0.11f, 0.22f, 0.12f, 0.24f, 0.13f, 0.26f}));
}

// Records that all lie after the run's end (a start offset of 1e30 h among them), or whose times
// do not increase, give the boundary nothing to follow: the run stops when the window meets them.
TEST_F(NestForcing, ParentRecordsAfterTheRunOrOutOfOrderStop) {
  const Field f = [](int, double) { return 0.1f; };
  const std::string file = dir.path("p.h5");
  olva_parent(file, "Run/Water_Elevation", 2, hours(0, 5), f);
  for (float offset : {25.0f, 1e30f}) {
    PARENT_REC p = parent(file, 2, 1, 1.0f, offset);
    const Lines lines = lines_of_stop([&] { read_wse(p, 0.0f); });
    ASSERT_FALSE(lines.empty()) << offset;
    EXPECT_EQ(lines[0], "ERROR: The parent's records begin after the run's end: " + file) << offset;
  }
  // Beginning within the run is no fault: the first record holds until then.
  PARENT_REC later = parent(file, 2, 1, 1.0f, 23.0f);
  read_wse(later, 0.0f);
  EXPECT_EQ(values_of(later.wse_times), (std::vector<float>{23, 24}));
  struct Case {
    std::vector<double> times;  // seconds
    float t;                    // hours of the run when the window reads
    int record;                 // the record that goes back
  };
  for (const Case& c : {Case{{0, 3600, 1800, 7200}, 0.0f, 3}, Case{{0, 3600, 7200, 7200}, 1.5f, 4},
                        Case{{3600, 0, 7200}, 0.0f, 2}}) {
    const std::string f63 = dir.write("back.63", fort63(2, c.times, f));
    PARENT_REC q = parent(f63, 2, 2, 1.0f / 3600.0f);
    const Lines lines = lines_of_stop([&] {
      read_wse(q, 0.0f);
      read_wse(q, c.t);
    });
    ASSERT_FALSE(lines.empty()) << c.record;
    EXPECT_EQ(lines[0], "ERROR: Parent times do not increase: " + f63) << c.record;
    EXPECT_EQ(lines[1].rfind("  Record " + std::to_string(c.record) + " at", 0), 0u) << lines[1];
  }
}

TEST_F(NestForcing, WindowOfParentTimesAtOrBelowZeroIsFilledOnce) {
  // The parent's records lie at -3 .. 2 h and the run's time stays below zero: the window is
  // filled once, and its series keeps the records written on the first step.
  const Field f = [](int k, double t) { return static_cast<float>(t + k); };
  const std::string file = dir.path("p.h5");
  olva_parent(file, "Run/Water_Elevation", 2, hours(0, 6), f);
  PARENT_REC p = parent(file, 2, 1, 1.0f, -3.0f);
  NEST_WSE_BC b = boundary<NEST_WSE_BC>(2, 1);
  b.wseout = true;
  for (float t : {-2.5f, -2.25f, -1.5f}) {
    read_wse(p, t);
    NEST_WSE_EVAL(b, p);
  }
  EXPECT_EQ(read_series(dir.path("Nest_bnd_wse1.tsd")).times(), (std::vector<float>{-3, -2, -1}));
  EXPECT_FLOAT_EQ(b.wsebnd(1), 2.5f);  // (-1.5 + 3) + 1
}

}  // namespace
}  // namespace tav
