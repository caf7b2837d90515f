// Sediment boundaries and sources: the records built from card groups, flow boundaries and
// source groups (order, modes, cells and faces, the stops on bad input), the inflow condition and
// the spreading of the series over the inflow faces with the two report lines, the series held at
// both ends of its span, the bed copied across open boundaries, and a source filling a closed
// basin through whole runs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boundary/boundary_records.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "datafile/olva.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/linsys.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "support/boundaries.h"
#include "support/cards.h"
#include "support/console.h"
#include "support/flow_basin.h"
#include "support/grids.h"
#include "support/run_fixture.h"
#include "support/scratch.h"
#include "support/stops.h"

namespace tav {
namespace {

using support::Pairs;

// 1-D datasets into groups of a new OLVA file, closed when the writer ends.
class Olva {
 public:
  explicit Olva(const std::string& file) { EXPECT_GE(ovCreateFile(file, true, file_), 0) << file; }
  ~Olva() {
    if (file_ >= 0) ovCloseFile(file_);
  }
  Olva(const Olva&) = delete;
  Olva& operator=(const Olva&) = delete;
  Olva& floats(const std::string& group, const std::string& name, const std::vector<float>& v) {
    const hid_t g = open(group);
    EXPECT_GE(ovWriteFloatProperty(g, name, static_cast<int>(v.size()), v.data(), -1), 0) << group << "/" << name;
    ovCloseGroup(g);
    return *this;
  }
  Olva& ints(const std::string& group, const std::string& name, const std::vector<int>& v) {
    const hid_t g = open(group);
    EXPECT_GE(ovWriteIntProperty(g, name, static_cast<int>(v.size()), v.data(), -1), 0) << group << "/" << name;
    ovCloseGroup(g);
    return *this;
  }

 private:
  hid_t open(const std::string& group) {
    hid_t g = -1;
    EXPECT_GE(ovCreateGenericGroup(file_, group, g), 0) << group;
    return g;
  }
  hid_t file_ = -1;
};

constexpr int kNorth = 1, kEast = 2, kSouth = 3, kWest = 4;

// An ni x nj grid of 10 m cells, all wet, 2 m deep, 0.5 m/s to the east: each west face takes in
// h uv ds = 10 m^3/s, each east face lets as much out. Full-grid IDs are the active cell numbers
// plus one (full-grid cell 1 is inactive). nsed classes of equal share in the bed, previous-level
// fractions the same; CtstarP 0.3 everywhere, ramp finished, time 5 h.
class SedBoundary : public ::testing::Test {
 protected:
  void SetUp() override { build(3, 1, 1); }
  void TearDown() override { diag_set_path(""); }
  void build(int ni, int nj, int nsed) {
    support::make_uniform_cart(ni, nj, 10.0f);
    GRID_DATA& g = grid;
    g.ncellsfull = g.ncells + 1;
    g.indmap.resize(g.ncellsfull);
    g.indmap(1) = 0;
    for (int k = 1; k <= g.ncells; ++k) g.indmap(k + 1) = k;
    support::numerics_state();
    support::open_boundary({});
    FLOW_STATE& f = flow;
    for (int i = 1; i <= g.ncellsD; ++i) {
      f.h(i) = 2.0f;
      f.uv(i) = 0.5f;
      for (int k = 1; k <= g.nmaxfaces; ++k) f.flux(i, k) = k == kEast ? 10.0f : k == kWest ? -10.0f : 0.0f;
    }
    flow_time = FLOW_TIME{};
    flow_time.ramp = 1.0f;
    flow_time.timehrs = 5.0f;
    run_files = RUN_FILES{};
    run_files.flowdir = dir_.dir();
    run_files.mpfile = "run_mp.h5";
    diag_set_path(dir_.path("TAV_DIAG.txt"));
    diag_create();
    sedpar = SED_PARAMS{};
    SED_DEFAULT();
    sedpar.CALC_SEDIMENT_TRANSPORT = true;
    sedpar.nsed = nsed;
    sedpar.nlay = 1;
    sedpar.single_grain_size = nsed == 1;
    sedstate = SED_STATE{};
    sed_state_class_arrays();
    sed_state_cell_arrays();
    sed_state_layer_arrays();
    sed_state_cell_class_arrays();
    SED_STATE& s = sedstate;
    s.CtstarP.fill(0.3f);
    if (nsed > 1) {
      s.pbk.fill(1.0f / static_cast<float>(nsed));
      s.pbk1.fill(1.0f / static_cast<float>(nsed));
    }
    sedbc = Array1<SED_BC>{};
  }
  // A boundary string of the pairs, as the boundary set-up lists it.
  static void string_of(const Pairs& p, int kind = kFluxBC) {
    BND_STRING s;
    s.bckind = kind;
    s.nbcells = static_cast<int>(p.size());
    s.bcells.resize(s.nbcells);
    s.bfaces.resize(s.nbcells);
    for (int m = 1; m <= s.nbcells; ++m) {
      s.bcells(m) = p[static_cast<size_t>(m - 1)].first;
      s.bfaces(m) = p[static_cast<size_t>(m - 1)].second;
    }
    bnd.bndstr.resize_keep(bnd.nbndstr + 1);
    bnd.bndstr(++bnd.nbndstr) = s;
  }
  // A flow boundary of kind Rec over the pairs whose ID string is group `path` of `file`.
  template <class Rec>
  void boundary(const Pairs& p, const std::string& file, const std::string& path) {
    Rec& r = support::add_record<Rec>(p);
    r.idfile = file;
    r.idpath = path;
    string_of(p, BcKindOf<Rec>::kind);
  }
  // A boundary record made by hand over the pairs.
  static SED_BC& record(const Pairs& p, int mode, const std::vector<float>& times,
                        const std::vector<std::vector<float>>& rates) {
    SED_BC r;
    r.ncellbc = static_cast<int>(p.size());
    r.cellbc.resize(r.ncellbc);
    r.facebc.resize(r.ncellbc);
    for (int m = 1; m <= r.ncellbc; ++m) {
      r.cellbc(m) = p[static_cast<size_t>(m - 1)].first;
      r.facebc(m) = p[static_cast<size_t>(m - 1)].second;
    }
    r.modebc = mode;
    r.ntimebc = static_cast<int>(times.size());
    r.timebc.resize(r.ntimebc);
    r.ratebc.resize(r.ntimebc, static_cast<int>(rates.size()));
    for (int j = 1; j <= r.ntimebc; ++j) {
      r.timebc(j) = times[static_cast<size_t>(j - 1)];
      for (int k = 1; k <= static_cast<int>(rates.size()); ++k)
        r.ratebc(j, k) = rates[static_cast<size_t>(k - 1)][static_cast<size_t>(j - 1)];
    }
    sedbc.resize_keep(sedbc.size() + 1);
    sedbc(sedbc.size()) = r;
    sedpar.nsedflux = sedpar.nsedbc = sedbc.size();
    sedstate.qsbc.resize(sedbc.size(), sedpar.nsed);
    return sedbc(sedbc.size());
  }
  // The two report values of the last SED_INFLOW_BC, from its console lines.
  struct Report {
    std::vector<std::string> lines;
    float specified = -1.0f, calculated = -1.0f;
  };
  static Report inflow() {
    support::ConsoleCapture c;
    SED_INFLOW_BC();
    Report r;
    r.lines = c.lines();
    const std::string spec = " Specified Total Inflow Sediment Transport Rate: ";
    const std::string calc = " Calculated Total Inflow Sediment Transport Rate: ";
    for (const std::string& l : r.lines) {
      if (l.rfind(spec, 0) == 0) r.specified = std::stof(l.substr(spec.size()));
      if (l.rfind(calc, 0) == 0) r.calculated = std::stof(l.substr(calc.size()));
    }
    return r;
  }
  static std::vector<std::string> stop_of_init() { return support::lines_of_stop([] { SED_BC_INIT(); }); }
  static int outside(int c, int slot) { return grid.cell2cell(c, slot); }
  std::string log() const { return dir_.read("TAV_DIAG.txt"); }

  support::ScratchDir dir_{"sedbc"};
};

// Card groups first, then flow boundaries of kinds 1-4 in kind order (only those whose ID group
// is an OLVA group with a series), then the source groups. Card IDs become active cells with the
// face on the open boundary; the counts become the records made.
TEST_F(SedBoundary, RecordsInOrderWithTheirCellsAndModes) {
  build(3, 3, 2);
  const std::string f = dir_.path("strings.h5");
  {
    Olva o(f);
    // Full-grid IDs 2 and 8: active cells 1 (a corner, south wall and west string) and 7.
    o.ints("Cards/Flux", "Cells", {2, 8}).floats("Cards/Flux", "Sed_Times", {0, 1}).floats("Cards/Flux", "Sediment", {1, 1});
    o.ints("Bnd/Wse", "Cells", {4, 7}).floats("Bnd/Wse", "Sed_Times", {0, 1, 2});
    o.floats("Bnd/Wse", "Sediment_1", {1, 2, 3}).floats("Bnd/Wse", "Sediment_2", {4, 5, 6});
    o.ints("Bnd/Flux", "Cells", {3, 6}).floats("Bnd/Flux", "Sed_Times", {0}).floats("Bnd/Flux", "Sediment", {7});
    o.ints("Bnd/Plain", "Cells", {2, 5});
    o.ints("Src/One", "Cells", {6}).floats("Src/One", "Sed_Times", {0, 1}).floats("Src/One", "Sediment", {1, 1});
  }
  dir_.write("plain.bid", "1\n2\n2 5\n");
  support::open_boundary({});
  string_of({{1, kWest}, {4, kWest}, {7, kWest}}, kWseBC);  // where the card cells open
  boundary<WSE_BC>({{3, kWest}, {6, kWest}}, f, "Bnd/Wse");
  boundary<TIDAL_BC>({{1, kWest}, {4, kWest}}, dir_.path("plain.bid"), "1");
  boundary<FLUX_BC>({{2, kSouth}, {5, kSouth}}, f, "Bnd/Flux");
  boundary<MULTI_WSE_BC>({{1, kWest}, {4, kWest}}, f, "Bnd/Plain");
  sedpar.nsedflux = 1;
  sedpar.sedflux_file = "strings.h5";
  sedpar.sedflux_paths = Array1<std::string>(1);
  sedpar.sedflux_paths(1) = "Cards/Flux";
  sedpar.nsedsource = 1;
  sedpar.sedsource_file = f;
  sedpar.sedsource_paths = Array1<std::string>(1);
  sedpar.sedsource_paths(1) = "Src/One";
  SED_BC_INIT();

  EXPECT_EQ(sedpar.nsedflux, 3);
  EXPECT_EQ(sedpar.nsedsource, 1);
  EXPECT_EQ(sedpar.nsedbc, 4);
  ASSERT_EQ(sedbc.size(), 4);
  EXPECT_EQ(sedstate.qsbc.size1(), 4);
  EXPECT_EQ(sedstate.qsbc.size2(), 2);
  struct Want {
    int mode, ntime;
    std::vector<int> cells, faces;
  };
  const std::vector<Want> want = {
      {1, 2, {1, 7}, {kWest, kWest}},     // the card group
      {1, 1, {2, 5}, {kSouth, kSouth}},   // the flux boundary (kind 1 before kind 3)
      {2, 3, {3, 6}, {kWest, kWest}},     // the water-level boundary, per class
      {3, 2, {5}, {0}},                   // the source
  };
  for (int r = 1; r <= 4; ++r) {
    const Want& w = want[static_cast<size_t>(r - 1)];
    const SED_BC& b = sedbc(r);
    EXPECT_EQ(b.modebc, w.mode) << r;
    EXPECT_EQ(b.ntimebc, w.ntime) << r;
    EXPECT_EQ(b.itimebc, 0) << r;
    ASSERT_EQ(b.ncellbc, static_cast<int>(w.cells.size())) << r;
    for (int m = 1; m <= b.ncellbc; ++m) {
      EXPECT_EQ(b.cellbc(m), w.cells[static_cast<size_t>(m - 1)]) << r;
      EXPECT_EQ(b.facebc(m), w.faces[static_cast<size_t>(m - 1)]) << r;
    }
  }
  EXPECT_EQ(sedbc(3).ratebc(3, 1), 3.0f);
  EXPECT_EQ(sedbc(3).ratebc(3, 2), 6.0f);
  EXPECT_EQ(sedbc(2).ratebc(1, 1), 7.0f);
}

// Input the records cannot use stops the run with its own message and status 1.
TEST_F(SedBoundary, BadInputStops) {
  struct Case {
    const char* what;
    bool source;
    std::string file;  // of the cards; "" the model-parameters file
    std::vector<std::string> lines;
  };
  build(3, 3, 2);
  string_of({{1, kWest}, {4, kWest}, {7, kWest}});
  const std::string f = dir_.path("bad.h5");
  {
    Olva o(f);
    o.ints("OneClass", "Cells", {2}).floats("OneClass", "Sed_Times", {0, 1}).floats("OneClass", "Sediment_1", {1, 1});
    o.ints("Short", "Cells", {2}).floats("Short", "Sed_Times", {0, 1}).floats("Short", "Sediment_1", {1, 1});
    o.floats("Short", "Sediment_2", {1});
    o.ints("Back", "Cells", {2}).floats("Back", "Sed_Times", {1, 0}).floats("Back", "Sediment", {1, 1});
    o.ints("Inner", "Cells", {2, 6}).floats("Inner", "Sed_Times", {0, 1}).floats("Inner", "Sediment", {1, 1});
    o.ints("Wall", "Cells", {2, 4}).floats("Wall", "Sed_Times", {0, 1}).floats("Wall", "Sediment", {1, 1});
    o.ints("NoSeries", "Cells", {2});
  }
  const std::string text = dir_.write("text.h5", "no HDF5 file\n");
  const std::vector<std::pair<Case, std::string>> cases = {
      {{"only class 1 of 2", false, f, {"ERROR: Invalid input format for sediment boundary condition"}}, "OneClass"},
      {{"class 2 shorter", false, f, {"ERROR: Invalid input format for sediment boundary condition"}}, "Short"},
      {{"times that go back", false, f, {"ERROR: Invalid input format for sediment boundary condition"}}, "Back"},
      {{"a source with class 1 only", true, f, {"ERROR: Invalid input format for sediment source"}}, "OneClass"},
      // Full-grid 6 is active cell 5, the middle of the grid.
      {{"an inner cell", false, f, {"ERROR: Sediment cell string Inner: cell 6 is not a boundary cell"}}, "Inner"},
      // Full-grid 4 is active cell 3, the south-east corner: walls only.
      {{"a cell on walls only", false, f, {"ERROR: Sediment cell string Wall: cell 4 is not a boundary cell"}}, "Wall"},
      {{"no such file", false, "nothing.h5", {"ERROR: " + dir_.path("nothing.h5") + " does not exist"}}, "A"},
      {{"no cards file", true, "", {"ERROR: " + dir_.path("run_mp.h5") + " does not exist"}}, "A"},
      // A card names its group: one that is not there, or holds no series, is no boundary of 0 kg/s.
      {{"a flux group not in the file", false, f,
        {"ERROR: Group of card SEDIMENT_FLUX_CELLSTRING not found: Missing", "  File: " + f}},
       "Missing"},
      {{"a source group not in the file", true, f,
        {"ERROR: Group of card SEDIMENT_SOURCE_CELLSTRING not found: Missing", "  File: " + f}},
       "Missing"},
      {{"a group without its series", false, f,
        {"ERROR: Invalid input format for sediment boundary condition", "  Group NoSeries holds no Sed_Times: " + f}},
       "NoSeries"},
      {{"no OLVA file", false, text, {"ERROR: Could not open the file of card SEDIMENT_FLUX_CELLSTRING", "  File: " + text}},
       "A"},
  };
  for (const auto& [c, path] : cases) {
    sedpar.nsedflux = sedpar.nsedsource = 0;
    int& n = c.source ? sedpar.nsedsource : sedpar.nsedflux;
    n = 1;
    (c.source ? sedpar.sedsource_file : sedpar.sedflux_file) = c.file;
    Array1<std::string>& paths = c.source ? sedpar.sedsource_paths : sedpar.sedflux_paths;
    paths = Array1<std::string>(1);
    paths(1) = path;
    std::vector<std::string> want = c.lines;
    want.push_back("Press any key to continue.");
    EXPECT_EQ(stop_of_init(), want) << c.what;
  }
}

// A flux boundary with 2 and 4 kg/s at 0 and 10 h: at 5 h both totals are 3 kg/s, the
// calculated one in the log as well; the single wet inflow cell's outside takes Cin = Q/(W h uv).
TEST_F(SedBoundary, SeriesSpreadOverTheInflowFace) {
  const std::string f = dir_.path("flux.h5");
  {
    Olva o(f);
    o.ints("Inflow", "Cells", {2}).floats("Inflow", "Sed_Times", {0, 10}).floats("Inflow", "Sediment", {2, 4});
  }
  boundary<FLUX_BC>({{1, kWest}}, f, "Inflow");
  SED_BC_INIT();
  ASSERT_EQ(sedpar.nsedflux, 1);
  const Report r = inflow();
  const std::vector<std::string> want = {
      " Specified Total Inflow Sediment Transport Rate:    3.00000000     kg/sec",
      " Calculated Total Inflow Sediment Transport Rate:    3.00000000     kg/sec"};
  EXPECT_EQ(r.lines, want);
  EXPECT_NE(log().find(want[1] + "\n"), std::string::npos);
  EXPECT_EQ(log().find(want[0]), std::string::npos);
  const int o = outside(1, kWest);
  EXPECT_FLOAT_EQ(sedstate.Ctkstar(o, 1), 3.0f / (10.0f * 2.0f * 0.5f));
  EXPECT_FLOAT_EQ(sedstate.CtstarP(o, 1), 0.3f);
  EXPECT_EQ(sedbc(1).itimebc, 1);
}

// A total rate is split by the mean previous-level composition of the record's cells, and the
// outside cells take those fractions as their surface.
TEST_F(SedBoundary, TotalRateSplitByTheSurfaceComposition) {
  build(3, 2, 2);
  SED_STATE& s = sedstate;
  s.pbk1(1, 1) = 0.2f;
  s.pbk1(1, 2) = 0.8f;
  s.pbk1(4, 1) = 0.6f;
  s.pbk1(4, 2) = 0.4f;
  string_of({{1, kWest}, {4, kWest}});
  record({{1, kWest}, {4, kWest}}, 1, {0, 10}, {{6, 6}});
  const Report r = inflow();
  EXPECT_FLOAT_EQ(s.qsbc(1, 1), 0.4f * 6.0f);
  EXPECT_FLOAT_EQ(s.qsbc(1, 2), 0.6f * 6.0f);
  EXPECT_FLOAT_EQ(r.specified, 6.0f);
  EXPECT_FLOAT_EQ(r.calculated, 6.0f);
  for (int c : {1, 4})
    for (int k = 1; k <= 2; ++k) EXPECT_EQ(s.pbk(outside(c, kWest), k, 1), s.pbk1(c, k)) << c << " " << k;
}

// The inflow condition at the strings and the spreading over a record's faces.
TEST_F(SedBoundary, InflowConditionsAndFaces) {
  SED_STATE& s = sedstate;
  FLOW_STATE& fl = flow;
  // A plain string (cell 3 takes water in across its east face too) and a record on cell 1.
  auto setup = [&](int ni) {
    build(ni, 1, 1);
    string_of({{ni, kEast}}, kWseBC);
    string_of({{1, kWest}});
    record({{1, kWest}}, 1, {0, 10}, {{2, 4}});
    for (int k = 1; k <= grid.nmaxfaces; ++k) fl.flux(ni, k) = k == kEast ? -10.0f : 0.0f;
    s.CtstarP(ni, 1) = 0.25f;
  };

  // Capacity with loading 1: the inside capacity comes in. CLEAR_WATER zeroes it and every
  // record rate; a loading factor after it brings both back, scaled.
  setup(3);
  Report r = inflow();
  EXPECT_FLOAT_EQ(s.CtstarP(outside(3, kEast), 1), 0.25f);
  support::feed_cards("SEDIMENT_INFLOW_BC CLEAR_WATER\n", SED_CARDS);
  r = inflow();
  EXPECT_EQ(s.CtstarP(outside(3, kEast), 1), 0.0f);
  EXPECT_EQ(s.qsbc(1, 1), 0.0f);
  EXPECT_EQ(r.specified, 0.0f);
  EXPECT_EQ(r.calculated, 0.0f);
  support::feed_cards("SEDIMENT_INFLOW_LOADING_FACTOR 0.5\n", SED_CARDS);
  r = inflow();
  EXPECT_FLOAT_EQ(s.CtstarP(outside(3, kEast), 1), 0.125f);
  EXPECT_FLOAT_EQ(s.qsbc(1, 1), 1.5f);
  EXPECT_FLOAT_EQ(r.calculated, 1.5f);

  // Inflow rate: rate / (uv h) / rho_s; none in still water.
  setup(3);
  support::feed_cards("SEDIMENT_INFLOW_BC INFLOW_RATE\nSEDIMENT_INFLOW_TRANSPORT_RATE 5.3\n", SED_CARDS);
  inflow();
  EXPECT_FLOAT_EQ(s.CtstarP(outside(3, kEast), 1), 5.3f / 1.0f / 2650.0f);
  fl.uv(3) = 0.0f;
  inflow();
  EXPECT_EQ(s.CtstarP(outside(3, kEast), 1), 0.0f);

  // The ramp scales the specified rate.
  setup(3);
  flow_time.ramp = 0.25f;
  r = inflow();
  EXPECT_FLOAT_EQ(r.specified, 0.75f);
  EXPECT_FLOAT_EQ(r.calculated, 0.75f);

  // Two record cells, one taking water in, one letting it out: the width is the inflow face
  // alone, and the outflow cell's outside copies the inside capacities.
  build(3, 2, 1);
  string_of({{1, kWest}, {4, kWest}});
  record({{1, kWest}, {4, kWest}}, 1, {0, 10}, {{2, 4}});
  fl.flux(4, kWest) = 3.0f;
  s.Ctkstar(4, 1) = 0.11f;
  s.CtstarP(4, 1) = 0.22f;
  r = inflow();
  EXPECT_FLOAT_EQ(r.calculated, 3.0f);
  EXPECT_FLOAT_EQ(s.Ctkstar(outside(1, kWest), 1), 3.0f / (10.0f * 1.0f));
  EXPECT_EQ(s.Ctkstar(outside(4, kWest), 1), 0.11f);
  EXPECT_EQ(s.CtstarP(outside(4, kWest), 1), 0.22f);

  // A dry record cell is left out of the width and alone; the wet one still takes the whole rate.
  fl.flux(4, kWest) = -10.0f;
  fl.iwet(4) = 0;
  s.Ctkstar(outside(4, kWest), 1) = -7.0f;
  r = inflow();
  EXPECT_FLOAT_EQ(r.calculated, 3.0f);
  EXPECT_FLOAT_EQ(s.Ctkstar(outside(1, kWest), 1), 0.3f);
  EXPECT_EQ(s.Ctkstar(outside(4, kWest), 1), -7.0f);

  // Every record face letting water out: nothing is realised.
  fl.iwet(4) = 1;
  fl.flux(1, kWest) = fl.flux(4, kWest) = 2.0f;
  r = inflow();
  EXPECT_FLOAT_EQ(r.specified, 3.0f);
  EXPECT_EQ(r.calculated, 0.0f);

  // Still water at an inflow face takes nothing in; a class missing from the surface still
  // gives a finite capacity (and, the split following the surface of one class, half the rate).
  fl.flux(1, kWest) = -1.0f;
  fl.uv(1) = 0.0f;
  r = inflow();
  EXPECT_EQ(r.calculated, 0.0f);
  EXPECT_EQ(s.CtstarP(outside(1, kWest), 1), 0.0f);
  fl.uv(1) = 0.5f;
  s.pbk(1, 1, 1) = 0.0f;
  r = inflow();
  EXPECT_TRUE(std::isfinite(s.CtstarP(outside(1, kWest), 1)));
  EXPECT_FLOAT_EQ(r.specified, 3.0f);
  EXPECT_FLOAT_EQ(r.calculated, 1.5f);
}

// Before the first time the first value holds, after the last the last; between, the straight
// line; a one-point series is constant.
TEST_F(SedBoundary, SeriesHeldOutsideItsSpan) {
  struct Row {
    std::vector<float> times, rates;
    float t, want;
  };
  const std::vector<Row> rows = {
      {{1, 3, 5}, {10, 30, 20}, 0.0f, 10.0f},  {{1, 3, 5}, {10, 30, 20}, 1.0f, 10.0f},
      {{1, 3, 5}, {10, 30, 20}, 2.0f, 20.0f},  {{1, 3, 5}, {10, 30, 20}, 3.0f, 30.0f},
      {{1, 3, 5}, {10, 30, 20}, 4.5f, 22.5f},  {{1, 3, 5}, {10, 30, 20}, 5.0f, 20.0f},
      {{1, 3, 5}, {10, 30, 20}, 60.0f, 20.0f}, {{2}, {7}, 0.0f, 7.0f},
      {{2}, {7}, 9.0f, 7.0f},
  };
  for (const Row& row : rows) {
    build(3, 1, 1);
    string_of({{1, kWest}});
    record({{1, kWest}}, 1, row.times, {row.rates});
    flow_time.timehrs = row.t;
    const Report r = inflow();
    EXPECT_FLOAT_EQ(r.specified, row.want) << row.t;
    EXPECT_FLOAT_EQ(r.calculated, row.want) << row.t;
  }
  // Stepping through the run, the interval only moves on.
  build(3, 1, 1);
  string_of({{1, kWest}});
  SED_BC& b = record({{1, kWest}}, 1, {1, 3, 5}, {{10, 30, 20}});
  for (const auto& [t, want] : std::vector<std::pair<float, float>>{{0.5f, 10}, {2, 20}, {4, 25}, {8, 20}}) {
    flow_time.timehrs = t;
    EXPECT_FLOAT_EQ(inflow().specified, want) << t;
  }
  EXPECT_EQ(b.itimebc, 2);
}

// Every outside cell of every string takes its inside cell's bed level and bed change.
TEST_F(SedBoundary, BedCopiedAcrossOpenBoundaries) {
  build(3, 2, 1);
  string_of({{1, kWest}, {4, kWest}});
  string_of({{3, kEast}, {6, kNorth}}, kWseBC);
  for (int i = 1; i <= grid.ncells; ++i) {
    grid.zb(i) = -1.0f - 0.1f * static_cast<float>(i);
    sedstate.dzb(i) = 0.01f * static_cast<float>(i);
  }
  BOUND_BED();
  for (const auto& [c, slot] : Pairs{{1, kWest}, {4, kWest}, {3, kEast}, {6, kNorth}}) {
    EXPECT_EQ(grid.zb(outside(c, slot)), grid.zb(c)) << c;
    EXPECT_EQ(sedstate.dzb(outside(c, slot)), sedstate.dzb(c)) << c;
  }
  EXPECT_NE(grid.zb(outside(6, kEast)), grid.zb(6));  // a wall face is no boundary
}

// A source's rate goes into su of its wet cells, shared evenly.
TEST_F(SedBoundary, SourceIntoTheEquation) {
  build(3, 1, 1);
  LINSYS_ALLOC(grid.ncellsD, grid.nmaxfaces);
  linsys.su.fill(1.0f);
  SED_BC& b = record({{1, 0}, {3, 0}}, 3, {0, 10}, {{4, 4}});
  b.facebc.fill(0);
  sedpar.nsedflux = 0;
  sedpar.nsedsource = 1;
  SED_INFLOW_BC();
  EXPECT_FLOAT_EQ(sedstate.qsbc(1, 1), 4.0f);
  flow.iwet(3) = 0;
  sed_source_terms(1);
  EXPECT_FLOAT_EQ(linsys.su(1), 3.0f);
  EXPECT_EQ(linsys.su(2), 1.0f);
  EXPECT_EQ(linsys.su(3), 1.0f);
}

// A whole run in a closed basin of 3 x 3 cells of 10 m, 1 m deep, in still water: a source of
// 1 kg/s over the middle cell for one hour (the ramp over within the first step) puts 3600 kg
// into the bed and the water. A constant adaptation time makes the sediment settle in still
// water; what stays suspended is counted over the depth below the level 0, which the still
// basin keeps. The sediment budget counts the source as inflow, so its balance closes.
class SedSourceRun : public support::RunFixture {};

TEST_F(SedSourceRun, ClosedBasinGainsTheSourcesMass) {
  support::FlowBasin basin;
  basin.nx = basin.ny = 3;
  basin.d = 10.0f;
  basin.depth = 1.0f;
  basin.amp = 0.0f;
  {
    Olva o(path("src.h5"));
    o.ints("Source", "Cells", {5}).floats("Source", "Sed_Times", {0, 10}).floats("Source", "Sediment", {1, 1});
  }
  const std::string c = basin.write(scratch_, "src",
                                    "TAV_VERSION 3.8\nHYDRO_TIMESTEP 60.0\nDURATION_RUN 1.0\nDURATION_RAMP 0.0001\n"
                                    "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 1.0\n"
                                    "ADAPTATION_METHOD_TOTAL CONSTANT_TIME\nADAPTATION_TIME_TOTAL 60.0\n"
                                    "GLOBAL_SEDIMENT_BUDGET ON\n"
                                    "SEDIMENT_SOURCE_CELLSTRING src.h5 Source\nEND_PARAMETERS\n");
  ASSERT_EQ(run({c}), 0) << out();
  ASSERT_EQ(sedpar.nsedsource, 1);
  const SED_PARAMS& p = sedpar;
  double bed = 0.0, suspended = 0.0;
  for (int i = 1; i <= grid.ncells; ++i) {
    bed += static_cast<double>(grid.zb(i) - sedstate.zb0(i)) * p.solid_fraction * p.SEDIMENT_DENSITY * grid.areap(i);
    suspended += static_cast<double>(-grid.zb(i)) * sedstate.Ctk(i, 1) / sedstate.btk(i, 1) * grid.areap(i);
  }
  EXPECT_GT(bed, 3000.0);
  EXPECT_NEAR(bed + suspended, 3600.0, 3600.0 * 1e-4) << bed << " " << suspended;
  const std::string head = " Cumulative Sediment Percent Mass Error: ";
  float last = -1.0f;
  int budgets = 0;
  for (const std::string& l : out_lines())
    if (l.rfind(head, 0) == 0) {
      last = std::stof(l.substr(head.size()));
      ++budgets;
    }
  EXPECT_EQ(budgets, 60);
  EXPECT_LT(std::fabs(last), 0.01f);  // percent
}

}  // namespace
}  // namespace tav
