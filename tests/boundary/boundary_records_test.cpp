// Boundary records: the defaults of a new record of each kind, growth that keeps every earlier
// record whole, BOUND_DEFAULT, the boundary-string list and the sharing of parent simulations.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "boundary/boundary.h"
#include "services/calendar.h"

namespace tav {
namespace {

// ---------------------------------------------------------------------------------------------
// Distinct contents for every field and array of a record, derived from a seed, so that a record
// moved or copied incompletely during growth no longer compares equal.

Array1<float> seq(int n, float base) {
  // The result is indexed 1..n and rises in steps of 0.25, so seq(1, 9.0f) holds the single value
  // 9.25. The first element already differs from base.
  Array1<float> a(n);
  for (int i = 1; i <= n; ++i) a(i) = base + 0.25f * static_cast<float>(i);
  return a;
}
Array1<int> iseq(int n, int base) {
  // Element i is base + i, not base, so iseq(2, 10) gives 11 and 12, and iseq(1, 3) gives 4.
  // Expected values further down rest on this.
  Array1<int> a(n);
  for (int i = 1; i <= n; ++i) a(i) = base + i;
  return a;
}
template <class T>
Array2<T> table(int n1, int n2, float base, int lo2 = 1) {
  // n2 is the number of columns and lo2 the first column index, so table<int>(n, 5, b, 0) has
  // columns 0..4. The entry base + 10 * i + j differs for every pair (i, j) as long as the column
  // index stays within a span of ten. For an integer T the cast drops the fraction of base.
  Array2<T> a(1, n1, lo2, lo2 + n2 - 1);
  for (int j = lo2; j < lo2 + n2; ++j)
    for (int i = 1; i <= n1; ++i) a(i, j) = static_cast<T>(base + static_cast<float>(10 * i + j));
  return a;
}
Array1<std::string> names(int n, const std::string& prefix) {
  // Names are the prefix followed by the 1-based position: names(2, "R") gives R1 and R2.
  Array1<std::string> a(n);
  for (int i = 1; i <= n; ++i) a(i) = prefix + std::to_string(i);
  return a;
}

// Fills the part that the boundary kinds share. It has to run first in each fill of a boundary
// record, because the arrays there take their length from the nbcells set here. Seed 1 gives 3
// cells numbered 101..103 with faces 2..4; seed 2 gives 4 cells numbered 201..204.
void fill_head(BoundaryHead& h, int s) {
  h.bndid = s;
  // Alternates between 2 for odd seeds and 1 for even ones, so it differs from the 0 of a new
  // record with either parity.
  h.idtype = 1 + s % 2;
  h.idfile = "ids_" + std::to_string(s) + ".h5";
  h.idpath = "Boundaries/B" + std::to_string(s);
  h.nbcells = 2 + s;
  h.bcells = iseq(h.nbcells, 100 * s);
  h.bfaces = iseq(h.nbcells, s);
}

// The array lengths depend on the seed as well as the values: nser is 5 for seed 1 and 6 for seed
// 2. A record that received its neighbour's arrays would therefore differ in size too.
void fill(FLUX_BC& r, int s) {
  fill_head(r, s);
  const float b = static_cast<float>(s);
  r.qsource = 1;
  r.nser = 4 + s;
  // Stays inside the series for each seed from 1 up, since nser is then at least 5.
  r.iser = 3;
  r.conveyance = 0.8f;
  r.inflowdir = 45.0f + b;
  r.qcur = 7.0f + b;
  r.qconst = 11.0f + b;
  r.tser = seq(r.nser, b);
  r.fser = seq(r.nser, 50.0f + b);
  r.qunits = 2;
  r.tintorder = 3;
  r.smoothwidth = 5;
  r.smoothiter = 2;
  r.datafile = "flow" + std::to_string(s) + ".xys";
  r.datapath = "Flow/" + std::to_string(s);
}

// The flags tidal and windwave are set to false because a new record holds true for both; leaving
// them at true would hide a flag that was reset to its default.
void fill(TIDAL_BC& r, int s) {
  fill_head(r, s);
  const float b = static_cast<float>(s);
  r.tidal = false;
  r.ncon = 3 + s;
  r.tamp = seq(r.ncon, b);
  r.tspeed = seq(r.ncon, 0.5f + b);
  r.tphase = seq(r.ncon, 1.0f + b);
  r.tnodal = seq(r.ncon, 1.5f + b);
  r.teqarg = seq(r.ncon, 2.0f + b);
  r.tname = names(r.ncon, "C" + std::to_string(s));
  r.incangle = 0.3f + b;
  // One row per boundary cell and one column per constituent: 3 x 4 for seed 1. The two lengths
  // differ for every seed, so swapped dimensions would show.
  r.tlag = table<float>(r.nbcells, r.ncon, b);
  r.wsegradx = 1e-3f * b;
  r.wsegrady = -1e-3f * b;
  r.wseoffset = 0.1f * b;
  r.wsestart = seq(r.nbcells, 3.0f + b);
  r.wsebnd = seq(r.nbcells, 4.0f + b);
  r.wsegrad = seq(r.nbcells, 5.0f + b);
  r.wsecorr = seq(r.nbcells, 6.0f + b);
  r.windwave = false;
}

// Order 3 and windwave false are both away from this kind's defaults of 2 and true, so a record
// put back to its defaults cannot compare equal.
void fill(WSE_BC& r, int s) {
  fill_head(r, s);
  const float b = static_cast<float>(s);
  r.nser = 5 + s;
  r.iser = 2;
  r.wseconst = 1.5f + b;
  r.wseoffset = 0.2f + b;
  r.wsegradx = 1e-4f * b;
  r.wsegrady = 2e-4f * b;
  r.wsestart = seq(r.nbcells, b);
  r.wsebnd = seq(r.nbcells, 1.0f + b);
  r.wsegrad = seq(r.nbcells, 2.0f + b);
  r.wsecorr = seq(r.nbcells, 3.0f + b);
  r.tser = seq(r.nser, 4.0f + b);
  r.fser = seq(r.nser, 5.0f + b);
  r.tintorder = 3;
  r.smoothwidth = 3;
  r.smoothiter = 1;
  r.datafile = "wse" + std::to_string(s) + ".tsd";
  r.datapath = "Level/" + std::to_string(s);
  r.windwave = false;
}

void fill(MULTI_WSE_BC& r, int s) {
  fill_head(r, s);
  const float b = static_cast<float>(s);
  r.nser = 4 + s;
  r.iser = 2;
  r.wseoffset = 0.3f + b;
  r.wsebnd = seq(r.nbcells, b);
  r.wsestart = seq(r.nbcells, 1.0f + b);
  r.tser = seq(r.nser, 2.0f + b);
  // Rows are the nser times and columns the boundary cells, 5 x 3 for seed 1. This is the other
  // way round from the windows of the nested kinds, which have the cells as rows.
  r.wser = table<float>(r.nser, r.nbcells, b);
  r.tintorder = 1;
  r.smoothwidth = 7;
  r.smoothiter = 3;
  r.datafile = "multi" + std::to_string(s) + ".h5";
  r.datapath = "Multi/" + std::to_string(s);
}

// Water level and velocity have separate files and paths here, and each of the four strings gets
// its own prefix, so a swap between the two pairs changes the record.
void fill(MULTI_WSEVEL_BC& r, int s) {
  fill_head(r, s);
  const float b = static_cast<float>(s);
  r.nser = 3 + s;
  r.iser = 2;
  r.wseoffset = 0.4f + b;
  r.wsebnd = seq(r.nbcells, b);
  r.wsestart = seq(r.nbcells, 1.0f + b);
  r.ubnd = seq(r.nbcells, 2.0f + b);
  r.ustart = seq(r.nbcells, 3.0f + b);
  r.vbnd = seq(r.nbcells, 4.0f + b);
  r.vstart = seq(r.nbcells, 5.0f + b);
  r.tser = seq(r.nser, 6.0f + b);
  // The three tables start 100 apart. With seeds up to 5 the term 10 * i + j stays below 100, so
  // no value of one table occurs in another.
  r.user = table<float>(r.nser, r.nbcells, 100.0f + b);
  r.vser = table<float>(r.nser, r.nbcells, 200.0f + b);
  r.wser = table<float>(r.nser, r.nbcells, 300.0f + b);
  r.tintorder = 3;
  r.smoothwidth = 9;
  r.smoothiter = 1;
  r.wsefile = "wse" + std::to_string(s) + ".h5";
  r.wsepath = "W/" + std::to_string(s);
  r.velfile = "vel" + std::to_string(s) + ".h5";
  r.velpath = "V/" + std::to_string(s);
}

// The three arrays have equal lengths and bases one apart, so at each position they differ by
// exactly 1 and an exchange of two of them is noticed.
void fill(CROSS_SHORE_BC& r, int s) {
  fill_head(r, s);
  const float b = static_cast<float>(s);
  r.xswse = seq(r.nbcells, b);
  r.xsu = seq(r.nbcells, 1.0f + b);
  r.xsv = seq(r.nbcells, 2.0f + b);
}

// Order 2 goes with three coefficients and a window of three columns, that is order + 1 of each.
// Keep these sizes in step when changing the order.
void fill(NEST_WSE_BC& r, int s) {
  fill_head(r, s);
  const float b = static_cast<float>(s);
  r.xbnd = seq(r.nbcells, 1000.0f + b);
  r.ybnd = seq(r.nbcells, 2000.0f + b);
  r.tintorder = 2;
  r.tcoef = seq(3, b);
  r.wseoffset = 0.5f + b;
  r.wsestart = seq(r.nbcells, 1.0f + b);
  r.wsebnd = seq(r.nbcells, 2.0f + b);
  r.wsewin = table<float>(r.nbcells, 3, b);
  r.npinterp = 4;
  // The column index starts at 0, giving columns 0..npinterp, while the weights in the next array
  // run over 1..npinterp. This makes it the case where a lower bound other than 1 has to survive a
  // move of the record.
  r.intpidx = table<int>(r.nbcells, 5, b, 0);
  r.intpwts = table<float>(r.nbcells, 4, 0.1f * b);
  r.wseout = true;
  r.parent = s;
}

// Water level and velocity have orders of their own, 3 and 2, so wsewin and tcoef have four
// entries in time while uwin, vwin and veltcoef have three. Unequal orders keep the two sets from
// being interchangeable.
void fill(NEST_WSEVEL_BC& r, int s) {
  fill_head(r, s);
  const float b = static_cast<float>(s);
  r.xbnd = seq(r.nbcells, 1000.0f + b);
  r.ybnd = seq(r.nbcells, 2000.0f + b);
  r.tintorder = 3;
  r.veltintorder = 2;
  r.wseoffset = 0.6f + b;
  r.wsestart = seq(r.nbcells, 1.0f + b);
  r.wsebnd = seq(r.nbcells, 2.0f + b);
  r.wsewin = table<float>(r.nbcells, 4, b);
  r.ustart = seq(r.nbcells, 3.0f + b);
  r.ubnd = seq(r.nbcells, 4.0f + b);
  r.uwin = table<float>(r.nbcells, 3, 10.0f + b);
  r.vstart = seq(r.nbcells, 5.0f + b);
  r.vbnd = seq(r.nbcells, 6.0f + b);
  r.vwin = table<float>(r.nbcells, 3, 20.0f + b);
  r.tcoef = seq(4, b);
  r.veltcoef = seq(3, 1.0f + b);
  r.npinterp = 3;
  r.intpidx = table<int>(r.nbcells, 4, b, 0);
  r.intpwts = table<float>(r.nbcells, 3, 0.1f * b);
  r.wseout = true;
  r.velout = true;
  r.parent = s;
}

// Two constituent counts are in play: ncon = 2 sizes conname, while ntdbcon = 4 + s sizes the tdb
// arrays. They differ for each seed, so an array sized by the wrong one is noticed.
void fill(TIDAL_DB_WSE_BC& r, int s) {
  fill_head(r, s);
  const float b = static_cast<float>(s);
  r.xbnd = seq(r.nbcells, 1000.0f + b);
  r.ybnd = seq(r.nbcells, 2000.0f + b);
  r.wseoffset = 0.7f + b;
  r.wsebnd = seq(r.nbcells, b);
  r.wsecorr = seq(r.nbcells, 1.0f + b);
  r.wsestart = seq(r.nbcells, 2.0f + b);
  r.ncon = 2;
  r.conname = names(2, "R");
  r.ntdbcon = 4 + s;
  r.tdbamp = table<float>(r.nbcells, r.ntdbcon, b);
  r.tdbphase = table<float>(r.nbcells, r.ntdbcon, 50.0f + b);
  r.tdbnodal = seq(r.ntdbcon, 1.0f + b);
  r.tdbeqarg = seq(r.ntdbcon, 2.0f + b);
  r.tdbspeed = seq(r.ntdbcon, 3.0f + b);
  r.tdbname = names(r.ntdbcon, "D" + std::to_string(s));
  r.dbname = "EC2001";
  r.dbpath = "/db/" + std::to_string(s) + "/";
  r.dbproj = PROJECTION_REC{1, 0, 17, 4, 3, 1, 0.5f * b};
  r.wseout = true;
  r.dbsmoothiter = 2;
  r.dbsmoothwidth = 5;
  r.windwave = false;
}

// Contrary to the water-level database kind, windwave is set to true here, because a new record of
// this kind holds false.
void fill(TIDAL_DB_WSEVEL_BC& r, int s) {
  fill_head(r, s);
  const float b = static_cast<float>(s);
  r.xbnd = seq(r.nbcells, 1000.0f + b);
  r.ybnd = seq(r.nbcells, 2000.0f + b);
  r.wseoffset = 0.8f + b;
  r.wsestart = seq(r.nbcells, b);
  r.wsecorr = seq(r.nbcells, 1.0f + b);
  r.wsebnd = seq(r.nbcells, 2.0f + b);
  r.ustart = seq(r.nbcells, 3.0f + b);
  r.ubnd = seq(r.nbcells, 4.0f + b);
  r.vstart = seq(r.nbcells, 5.0f + b);
  r.vbnd = seq(r.nbcells, 6.0f + b);
  r.ncon = 3;
  r.conname = names(3, "Q");
  r.ntdbcon = 2 + s;
  // The six tables share one shape, so only their bases tell them apart. They lie 100 apart, and
  // with seeds up to 5 the term 10 * i + j reaches at most 77, which keeps their value ranges
  // separate.
  r.tdbamp = table<float>(r.nbcells, r.ntdbcon, b);
  r.tdbuamp = table<float>(r.nbcells, r.ntdbcon, 100.0f + b);
  r.tdbvamp = table<float>(r.nbcells, r.ntdbcon, 200.0f + b);
  r.tdbphase = table<float>(r.nbcells, r.ntdbcon, 300.0f + b);
  r.tdbuphase = table<float>(r.nbcells, r.ntdbcon, 400.0f + b);
  r.tdbvphase = table<float>(r.nbcells, r.ntdbcon, 500.0f + b);
  r.tdbnodal = seq(r.ntdbcon, 1.0f + b);
  r.tdbeqarg = seq(r.ntdbcon, 2.0f + b);
  r.tdbspeed = seq(r.ntdbcon, 3.0f + b);
  r.tdbname = names(r.ntdbcon, "E" + std::to_string(s));
  r.dbname = "ENPAC2003";
  r.dbpath = "/db/" + std::to_string(s) + "/";
  r.dbproj = PROJECTION_REC{0, 1, 18, 2, 3, 2, 0.25f * b};
  r.wseout = true;
  r.velout = true;
  r.dbsmoothiter = 3;
  r.dbsmoothwidth = 7;
  r.dbangle = 30.0f + b;
  r.windwave = true;
}

// A parent has no boundary head, so fill_head is not called and npoints, 5 for seed 1, takes the
// place of nbcells as the common array length. Orders 3 and 2 again go with four and three time
// levels.
void fill(PARENT_REC& p, int s) {
  const float b = static_cast<float>(s);
  p.parent_type = 1;
  p.has_velocity = true;
  p.wse_order = 3;
  p.vel_order = 2;
  p.wse_nread = 7 + s;
  p.vel_nread = 5 + s;
  p.time_scale = 1.0f;
  // The fraction 0.25 is exact in binary, so comparing the double for equality carries no rounding
  // doubt.
  p.start_jday = 45000.25 + s;
  p.time_offset = -24.0f + b;
  p.npoints = 4 + s;
  p.wse_times = seq(4, b);
  p.vel_times = seq(3, 10.0f + b);
  p.wse_values = table<float>(p.npoints, 4, b);
  p.u_values = table<float>(p.npoints, 3, 100.0f + b);
  p.v_values = table<float>(p.npoints, 3, 200.0f + b);
  p.active = iseq(p.npoints, s);
  p.ctl_file = "parent" + std::to_string(s) + ".tavcards";
  p.grid_file = "parent" + std::to_string(s) + ".tel";
  p.wse_file = "p_wse.h5";
  p.wse_path = "Sim/WSE" + std::to_string(s);
  p.vel_file = "p_vel.h5";
  p.vel_path = "Sim/Vel" + std::to_string(s);
  p.celltypes_path = "Grid/CellTypes";
  p.sim_label = "Parent " + std::to_string(s);
  p.telescoping = true;
  p.proj = PROJECTION_REC{1, 1, 10 + s, 2, 3, 2, 0.0f};
  p.nactive = 3 + s;
  p.grid_type = 6;
  p.nmaxnbr = 6;
  p.x_origin = 1000.0f + b;
  p.y_origin = 2000.0f + b;
  p.angle = 330.0f;
  p.nbr_id = table<int>(p.npoints, 6, b);
  p.nbr_side = table<int>(p.npoints, 6, 1.0f);
  p.nbr_count = iseq(p.npoints, 0);
  p.nelems = 2;
  p.elem_nodes = table<int>(2, 3, b);
  p.cell_dx = seq(p.npoints, 10.0f);
  p.cell_dy = seq(p.npoints, 20.0f);
  p.pt_x = seq(p.npoints, 1000.0f + b);
  p.pt_y = seq(p.npoints, 2000.0f + b);
  p.pt_depth = seq(p.npoints, 5.0f);
}

// ---------------------------------------------------------------------------------------------
// Each list with its add routine, for the typed tests.

template <class Rec, void (*Add)()>
struct KindList {
  using record = Rec;
  // The add routine is a template argument, which ties each record type to its routine at compile
  // time. BcKindOf supplies the list and the count as pointers to members of bnd, so the typed
  // tests need no code per kind.
  static void add() { Add(); }
  // Returns the list inside bnd itself, not a copy; the tests write through it.
  static Array1<Rec>& list() { return bnd.*BcKindOf<Rec>::list; }
  static int& count() { return bnd.*BcKindOf<Rec>::count; }
};
// Parents are kept outside the ten boundary kinds, so this adapter names their list and count
// directly while offering the same interface as KindList.
struct ParentList {
  using record = PARENT_REC;
  static void add() { PARENT_REC_ADD(); }
  static Array1<PARENT_REC>& list() { return bnd.parentrec; }
  static int& count() { return bnd.nparent; }
};

using AllLists = ::testing::Types<
    KindList<FLUX_BC, FLUX_BC_ADD>, KindList<TIDAL_BC, TIDAL_BC_ADD>, KindList<WSE_BC, WSE_BC_ADD>,
    KindList<MULTI_WSE_BC, MULTI_WSE_BC_ADD>, KindList<MULTI_WSEVEL_BC, MULTI_WSEVEL_BC_ADD>,
    KindList<CROSS_SHORE_BC, CROSS_SHORE_BC_ADD>, KindList<NEST_WSE_BC, NEST_WSE_BC_ADD>,
    KindList<NEST_WSEVEL_BC, NEST_WSEVEL_BC_ADD>, KindList<TIDAL_DB_WSE_BC, TIDAL_DB_WSE_BC_ADD>,
    KindList<TIDAL_DB_WSEVEL_BC, TIDAL_DB_WSEVEL_BC_ADD>, ParentList>;

// The lists live in the global bnd, which outlasts a test. It is emptied before each test, because
// counts and positions are checked as absolute numbers, and again afterwards so that nothing is
// handed on to the next one.
template <class L>
class RecordListGrowth : public ::testing::Test {
 protected:
  void SetUp() override { BOUND_DEFAULT(); }
  void TearDown() override { BOUND_DEFAULT(); }
};
TYPED_TEST_SUITE(RecordListGrowth, AllLists);

// Many adds after three filled records: the lists reallocate several times on the way, and each
// earlier record must come through with every field and array as it was, at its own position.
TYPED_TEST(RecordListGrowth, EarlierRecordsKeepTheirContentsAndPositions) {
  using L = TypeParam;
  using Rec = typename L::record;
  // Holds copies outside bnd, taken right after each fill, as the reference for the comparison at
  // the end.
  std::vector<Rec> kept;
  for (int s = 1; s <= 3; ++s) {
    L::add();
    ASSERT_EQ(L::count(), s);
    fill(L::list()(s), s);  // by index: the next add may move the record
    kept.push_back(L::list()(s));
  }
  // These two checks give the final comparison its meaning: the filled contents must differ from
  // an empty record and from one seed to the next, or lost and exchanged records would pass
  // unnoticed.
  ASSERT_FALSE(kept[0] == Rec{});
  ASSERT_FALSE(kept[0] == kept[1]);
  for (int k = 0; k < 60; ++k) L::add();
  ASSERT_EQ(L::count(), 63);
  // The list size has to equal the count, 3 + 60 = 63, so any spare room kept for growth must not
  // show in size().
  ASSERT_EQ(L::list().size(), 63);
  // Records count from 1 and the vector from 0, hence s - 1.
  for (int s = 1; s <= 3; ++s) EXPECT_TRUE(L::list()(s) == kept[static_cast<size_t>(s - 1)]) << "record " << s;
}

// A new record carries the kind's defaults whatever the records before it hold, also when the
// initialisation dropped records (count cut back) and left them in the list.
TYPED_TEST(RecordListGrowth, NewRecordIsFreshWhateverCameBefore) {
  using L = TypeParam;
  using Rec = typename L::record;
  L::add();
  // A copy rather than a reference, because slot 1 is overwritten next and the list may move at
  // the following add.
  const Rec fresh = L::list()(1);
  fill(L::list()(1), 4);
  L::add();
  EXPECT_TRUE(L::list()(2) == fresh);
  // Shows that the fill really altered record 1 and that the second add did not reset it; without
  // this the equality above would prove little.
  EXPECT_TRUE(L::list()(1) != fresh);

  fill(L::list()(2), 5);
  // Cuts only the count, so the list still holds the records filled with seeds 4 and 5. The next
  // add must reuse slot 1, give it the defaults again in place of seed 4, and bring the list size
  // from 2 down to 1.
  L::count() = 0;
  L::add();
  EXPECT_EQ(L::count(), 1);
  EXPECT_EQ(L::list().size(), 1);
  EXPECT_TRUE(L::list()(1) == fresh);
}

// ---------------------------------------------------------------------------------------------

class BoundaryRecords : public ::testing::Test {
 protected:
  // The tests below use fixed positions such as record 1 and compare whole counts, so each has to
  // start from an empty bnd.
  void SetUp() override { BOUND_DEFAULT(); }
  void TearDown() override { BOUND_DEFAULT(); }
};

// The projection a new tidal-database or parent record holds: LOCAL datum and system, metres,
// vertical LOCAL in metres, no offset (zone 0 on a fresh record).
const PROJECTION_REC kUndefinedProj{2, 22, 0, 2, 9, 2, 0.0f};

// Runs as a table: each row adds one record and then checks the last record of that list, found by
// using the count as its index. The rows do not disturb each other, since each kind has its own
// list.
TEST_F(BoundaryRecords, NewRecordsCarryTheirKindsDefaults) {
  struct Row {
    const char* kind;
    std::function<void()> add;
    std::function<void()> check;
  };
  const std::vector<Row> rows = {
      {"FLUX_BC", FLUX_BC_ADD,
       [] {
         const FLUX_BC& r = bnd.fluxbc(bnd.nflux);
         EXPECT_EQ(r.bndid, 0);
         EXPECT_EQ(r.qsource, 2);
         // 0.667 has no exact binary form, so this comparison allows a few units in the last
         // place, whereas values such as -999 and 0 are exact and are compared with EXPECT_EQ.
         EXPECT_FLOAT_EQ(r.conveyance, 0.667f);
         EXPECT_EQ(r.inflowdir, -999.0f);
         EXPECT_EQ(r.tintorder, 1);
         EXPECT_EQ(r.qunits, 0);
         EXPECT_EQ(r.qcur, 0.0f);
         EXPECT_EQ(r.qconst, 0.0f);
         EXPECT_EQ(r.nser, 0);
         // The series position starts at 1 even though the series is still empty, in keeping with
         // the 1-based arrays.
         EXPECT_EQ(r.iser, 1);
         EXPECT_EQ(r.smoothwidth, 0);
         EXPECT_EQ(r.smoothiter, 0);
         EXPECT_EQ(r.nbcells, 0);
         EXPECT_TRUE(r.idfile.empty() && r.idpath.empty() && r.datafile.empty() && r.datapath.empty());
         EXPECT_TRUE(r.tser.empty() && r.fser.empty() && r.bcells.empty() && r.bfaces.empty());
       }},
      {"TIDAL_BC", TIDAL_BC_ADD,
       [] {
         const TIDAL_BC& r = bnd.tidalbc(bnd.ntidal);
         EXPECT_TRUE(r.tidal);
         EXPECT_EQ(r.incangle, -999.0f);
         EXPECT_EQ(r.ncon, 0);
         EXPECT_EQ(r.wsegradx, 0.0f);
         EXPECT_EQ(r.wsegrady, 0.0f);
         EXPECT_EQ(r.wseoffset, 0.0f);
         EXPECT_TRUE(r.windwave);
         EXPECT_TRUE(r.tamp.empty() && r.tname.empty() && r.tlag.empty() && r.wsecorr.empty());
       }},
      {"WSE_BC", WSE_BC_ADD,
       [] {
         const WSE_BC& r = bnd.wsebc(bnd.nwse);
         EXPECT_EQ(r.tintorder, 2);
         EXPECT_TRUE(r.windwave);
         EXPECT_EQ(r.nser, 0);
         EXPECT_EQ(r.iser, 1);
         EXPECT_EQ(r.wseconst, 0.0f);
         EXPECT_EQ(r.wseoffset, 0.0f);
         EXPECT_EQ(r.smoothwidth + r.smoothiter, 0);
         EXPECT_TRUE(r.datafile.empty() && r.datapath.empty());
       }},
      {"MULTI_WSE_BC", MULTI_WSE_BC_ADD,
       [] {
         const MULTI_WSE_BC& r = bnd.multiwsebc(bnd.nmultiwse);
         EXPECT_EQ(r.tintorder, 2);
         EXPECT_EQ(r.iser, 1);
         EXPECT_EQ(r.nser, 0);
         EXPECT_EQ(r.wseoffset, 0.0f);
         EXPECT_TRUE(r.wser.empty() && r.datafile.empty());
       }},
      {"MULTI_WSEVEL_BC", MULTI_WSEVEL_BC_ADD,
       [] {
         const MULTI_WSEVEL_BC& r = bnd.multiwsevelbc(bnd.nmultiwsevel);
         EXPECT_EQ(r.tintorder, 2);
         EXPECT_EQ(r.iser, 1);
         EXPECT_EQ(r.wseoffset, 0.0f);
         EXPECT_TRUE(r.wsefile.empty() && r.wsepath.empty() && r.velfile.empty() && r.velpath.empty());
         EXPECT_TRUE(r.user.empty() && r.vser.empty() && r.wser.empty());
       }},
      {"CROSS_SHORE_BC", CROSS_SHORE_BC_ADD,
       [] {
         const CROSS_SHORE_BC& r = bnd.crossshorebc(bnd.ncrossshore);
         EXPECT_EQ(r.idtype, 0);
         EXPECT_EQ(r.nbcells, 0);
         EXPECT_TRUE(r.xswse.empty() && r.xsu.empty() && r.xsv.empty());
       }},
      {"NEST_WSE_BC", NEST_WSE_BC_ADD,
       [] {
         const NEST_WSE_BC& r = bnd.nestwsebc(bnd.nnestwse);
         EXPECT_EQ(r.tintorder, 1);
         EXPECT_EQ(r.wseoffset, 0.0f);
         EXPECT_FALSE(r.wseout);
         EXPECT_EQ(r.nbcells, 0);
         EXPECT_EQ(r.npinterp, 0);
         EXPECT_TRUE(r.intpidx.empty() && r.wsewin.empty() && r.tcoef.empty());
       }},
      {"NEST_WSEVEL_BC", NEST_WSEVEL_BC_ADD,
       [] {
         const NEST_WSEVEL_BC& r = bnd.nestwsevelbc(bnd.nnestwsevel);
         EXPECT_EQ(r.tintorder, 1);
         EXPECT_EQ(r.veltintorder, 1);
         EXPECT_FALSE(r.wseout);
         EXPECT_FALSE(r.velout);
         EXPECT_EQ(r.wseoffset, 0.0f);
         EXPECT_TRUE(r.uwin.empty() && r.vwin.empty() && r.veltcoef.empty());
       }},
      {"TIDAL_DB_WSE_BC", TIDAL_DB_WSE_BC_ADD,
       [] {
         const TIDAL_DB_WSE_BC& r = bnd.tdbwsebc(bnd.ntdbwse);
         EXPECT_EQ(r.dbsmoothiter, 0);
         EXPECT_EQ(r.dbsmoothwidth, 0);
         // The default of windwave differs between the two database kinds: true here, false for
         // the one with velocities. Keep that in mind before merging their set-up.
         EXPECT_TRUE(r.windwave);
         EXPECT_FALSE(r.wseout);
         EXPECT_EQ(r.wseoffset, 0.0f);
         EXPECT_EQ(r.ncon, 0);
         EXPECT_TRUE(r.conname.empty() && r.tdbamp.empty() && r.dbname.empty() && r.dbpath.empty());
         EXPECT_TRUE(r.dbproj == kUndefinedProj);
       }},
      {"TIDAL_DB_WSEVEL_BC", TIDAL_DB_WSEVEL_BC_ADD,
       [] {
         const TIDAL_DB_WSEVEL_BC& r = bnd.tdbwsevelbc(bnd.ntdbwsevel);
         EXPECT_EQ(r.dbsmoothiter, 0);
         EXPECT_EQ(r.dbsmoothwidth, 0);
         EXPECT_FALSE(r.windwave);
         EXPECT_FALSE(r.wseout);
         EXPECT_FALSE(r.velout);
         EXPECT_EQ(r.wseoffset, 0.0f);
         EXPECT_TRUE(r.tdbuamp.empty() && r.tdbvphase.empty());
         EXPECT_TRUE(r.dbproj == kUndefinedProj);
       }},
      {"PARENT_REC", PARENT_REC_ADD,
       [] {
         const PARENT_REC& p = bnd.parentrec(bnd.nparent);
         // The value -999 stands for a start that was not given, both for the day and for the
         // offset in hours; settle_nest_parent receives the same value from blocks without a
         // start.
         EXPECT_EQ(p.start_jday, -999.0);
         EXPECT_EQ(p.time_offset, -999.0f);
         EXPECT_EQ(p.wse_order, 1);
         EXPECT_EQ(p.vel_order, 1);
         EXPECT_EQ(p.wse_nread, 0);
         EXPECT_EQ(p.vel_nread, 0);
         EXPECT_FALSE(p.has_velocity);
         EXPECT_TRUE(p.ctl_file.empty() && p.grid_file.empty() && p.wse_file.empty() && p.wse_path.empty() &&
                     p.vel_file.empty() && p.vel_path.empty() && p.celltypes_path.empty());
         EXPECT_TRUE(p.proj == kUndefinedProj);
       }},
  };
  for (const Row& row : rows) {
    // Adds the kind's name to any failure message, as all the kinds are checked within one test.
    SCOPED_TRACE(row.kind);
    row.add();
    row.check();
  }
}

// A tidal boundary of eight constituents keeps every one of them when the next tidal boundary
// is added and given its own.
TEST_F(BoundaryRecords, SecondTidalBoundaryLeavesTheFirstsConstituents) {
  const char* m[8] = {"M2", "S2", "N2", "K2", "K1", "O1", "P1", "Q1"};
  TIDAL_BC_ADD();
  {
    // The inner block ends the life of this reference before the next add, which may move the
    // record and leave the reference dangling.
    TIDAL_BC& t = bnd.tidalbc(1);
    t.ncon = 8;
    t.tname.resize(8);
    t.tamp.resize(8);
    t.tspeed.resize(8);
    t.tphase.resize(8);
    t.tnodal.resize(8);
    t.teqarg.resize(8);
    // Each array follows its own formula, so exchanged arrays are noticed as well as lost ones.
    // The literal names count from 0, hence m[k - 1].
    for (int k = 1; k <= 8; ++k) {
      const float f = static_cast<float>(k);
      t.tname(k) = m[k - 1];
      t.tamp(k) = 0.1f * f;
      t.tspeed(k) = 0.5f + 0.01f * f;
      t.tphase(k) = 0.2f * f;
      t.tnodal(k) = 1.0f + 0.001f * f;
      t.teqarg(k) = 3.0f - 0.1f * f;
    }
  }
  TIDAL_BC_ADD();
  ASSERT_EQ(bnd.ntidal, 2);
  // The second boundary gets one constituent against the first's eight, so storage shared by the
  // two would show as a changed length or a changed first value.
  bnd.tidalbc(2).ncon = 1;
  bnd.tidalbc(2).tname = names(1, "X");
  bnd.tidalbc(2).tamp = seq(1, 9.0f);

  // Fetched again by position, since the record may have moved during the add.
  const TIDAL_BC& t = bnd.tidalbc(1);
  ASSERT_EQ(t.ncon, 8);
  ASSERT_EQ(t.tname.size(), 8);
  for (int k = 1; k <= 8; ++k) {
    const float f = static_cast<float>(k);
    SCOPED_TRACE(k);
    EXPECT_EQ(t.tname(k), m[k - 1]);
    // Repeats the float expression that stored the value, so exact equality is wanted here rather
    // than a tolerance.
    EXPECT_EQ(t.tamp(k), 0.1f * f);
    EXPECT_EQ(t.tspeed(k), 0.5f + 0.01f * f);
    EXPECT_EQ(t.tphase(k), 0.2f * f);
    EXPECT_EQ(t.tnodal(k), 1.0f + 0.001f * f);
    EXPECT_EQ(t.teqarg(k), 3.0f - 0.1f * f);
  }
  // seq(1, 9.0f) stores 9 + 0.25.
  EXPECT_EQ(bnd.tidalbc(2).tamp(1), 9.25f);
}

// Each add routine feeds its own list: kind k gets k records, and the ten kinds come in code order.
TEST_F(BoundaryRecords, KindsComeInCodeOrderWithTheirOwnLists) {
  // The position in this table is the kind code minus 1, so the order of the routines must follow
  // the codes. A new kind needs its routine at the matching place.
  void (*adds[kNumBcKinds])() = {FLUX_BC_ADD,        TIDAL_BC_ADD,       WSE_BC_ADD,     MULTI_WSE_BC_ADD,
                                 MULTI_WSEVEL_BC_ADD, CROSS_SHORE_BC_ADD, NEST_WSE_BC_ADD, NEST_WSEVEL_BC_ADD,
                                 TIDAL_DB_WSE_BC_ADD, TIDAL_DB_WSEVEL_BC_ADD};
  // Kind 1 gets one record and kind 10 gets ten, 55 in all. Because the counts differ, a routine
  // that fed another kind's list would upset the counts of both.
  for (int kind = 1; kind <= kNumBcKinds; ++kind)
    for (int r = 0; r < kind; ++r) adds[kind - 1]();
  std::vector<int> seen;
  // The const view of bnd passes the count by value and the list as const; the call on the
  // non-const bnd in the next test hands out references instead.
  for_each_bc_kind(std::as_const(bnd), [&](int kind, const auto& list, int count) {
    seen.push_back(kind);
    EXPECT_EQ(count, kind);
    EXPECT_EQ(list.size(), kind);
  });
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // Adding nested records does not create parents; in these tests those come from PARENT_REC_ADD
  // or settle_nest_parent.
  EXPECT_EQ(bnd.nparent, 0);
}

// BOUND_DEFAULT clears a fully populated module, node strings included (the mesh reader fills
// them afresh after it).
TEST_F(BoundaryRecords, DefaultEmptiesEveryList) {
  // Each list gets a record and each flag and number a value other than its default, since a
  // member already at its default could not show whether the reset reached it.
  FLUX_BC_ADD();
  TIDAL_BC_ADD();
  WSE_BC_ADD();
  MULTI_WSE_BC_ADD();
  MULTI_WSEVEL_BC_ADD();
  CROSS_SHORE_BC_ADD();
  NEST_WSE_BC_ADD();
  NEST_WSEVEL_BC_ADD();
  TIDAL_DB_WSE_BC_ADD();
  TIDAL_DB_WSEVEL_BC_ADD();
  PARENT_REC_ADD();
  bnd.veldamping = 40.0f;
  bnd.tidstrpending = true;
  bnd.tidconpending = true;
  // Makes room for one entry, so the add below fills an existing entry 1 instead of extending the
  // list.
  bnd.bndstr.resize(1);
  int counter = 0;
  BOUND_STRING_ADD(counter, kFluxBC, 2, iseq(2, 0), iseq(2, 0));
  bnd.nbndstr = 1;
  bnd.nwallfaces = 1;
  bnd.wallcell = iseq(1, 0);
  bnd.wallface = iseq(1, 2);
  bnd.nnodestr = 1;
  bnd.nodestrings.resize(1);

  BOUND_DEFAULT();
  // Counts the callbacks, so that the checks inside the loop cannot pass merely because some kinds
  // were not visited.
  int kinds = 0;
  for_each_bc_kind(bnd, [&](int kind, auto& list, int& count) {
    ++kinds;
    EXPECT_EQ(count, 0) << "kind " << kind;
    EXPECT_TRUE(list.empty()) << "kind " << kind;
  });
  EXPECT_EQ(kinds, kNumBcKinds);
  EXPECT_EQ(bnd.nparent, 0);
  EXPECT_TRUE(bnd.parentrec.empty());
  EXPECT_EQ(bnd.veldamping, 0.0f);
  EXPECT_FALSE(bnd.tidstrpending);
  EXPECT_FALSE(bnd.tidconpending);
  EXPECT_EQ(bnd.nbndstr, 0);
  EXPECT_TRUE(bnd.bndstr.empty());
  EXPECT_EQ(bnd.nwallfaces, 0);
  EXPECT_TRUE(bnd.wallcell.empty() && bnd.wallface.empty());
  EXPECT_EQ(bnd.nnodestr, 0);
  EXPECT_TRUE(bnd.nodestrings.empty());
}

// ---------------------------------------------------------------------------------------------

TEST_F(BoundaryRecords, BoundStringAddCopiesThePairsOfEachEntry) {
  struct Row {
    int kind, n;
  };
  // Covers several pairs, none, a negative count and a single pair. Zero and negative counts must
  // both give an entry with empty arrays and still take up a place in the list.
  const std::vector<Row> rows = {{kWseBC, 3}, {kFluxBC, 0}, {kTidalDbWseVelBC, -2}, {kCrossShoreBC, 1}};
  bnd.bndstr.resize(static_cast<int>(rows.size()));
  // Corner cell 42 has two open faces and so two pairs.
  Array1<int> cells(3), faces(3);
  // All rows are given the same three pairs and take the first n of them: the first entry gets
  // (41,3), (42,3), (42,4) and the last only (41,3).
  cells(1) = 41, cells(2) = 42, cells(3) = 42;
  faces(1) = 3, faces(2) = 3, faces(3) = 4;
  int counter = 0;
  // The routine advances the caller's counter by one per call, empty entries included, which is
  // why it ends at 4 and entry e belongs to row e.
  for (const Row& r : rows) BOUND_STRING_ADD(counter, r.kind, r.n, cells, faces);
  EXPECT_EQ(counter, 4);
  ASSERT_EQ(bnd.bndstr.size(), 4);
  for (int e = 1; e <= 4; ++e) {
    const Row& r = rows[static_cast<size_t>(e - 1)];
    const BND_STRING& s = bnd.bndstr(e);
    SCOPED_TRACE(e);
    EXPECT_EQ(s.bckind, r.kind);
    // Mirrors the rule for the stored count: -2 is held as 0, not as a negative number.
    const int n = r.n > 0 ? r.n : 0;
    EXPECT_EQ(s.nbcells, n);
    ASSERT_EQ(s.bcells.size(), n);
    ASSERT_EQ(s.bfaces.size(), n);
    for (int j = 1; j <= n; ++j) {
      EXPECT_EQ(s.bcells(j), cells(j));
      EXPECT_EQ(s.bfaces(j), faces(j));
    }
  }
}

// An entry beyond the list's size extends the list instead of writing past its end, and the
// entries already there stay.
TEST_F(BoundaryRecords, BoundStringAddBeyondTheListGrowsIt) {
  // The list is empty after SetUp, so already the first call, for entry 1, lies beyond its size,
  // and the second extends a list that holds an entry.
  int counter = 0;
  BOUND_STRING_ADD(counter, kFluxBC, 2, iseq(2, 10), iseq(2, 0));
  BOUND_STRING_ADD(counter, kNestWseBC, 1, iseq(1, 20), iseq(1, 3));
  ASSERT_EQ(bnd.bndstr.size(), 2);
  EXPECT_EQ(bnd.bndstr(1).bckind, kFluxBC);
  // iseq(2, 10) is 11, 12, so the second cell is 12; iseq(1, 3) below likewise gives face 4.
  EXPECT_EQ(bnd.bndstr(1).bcells(2), 12);
  EXPECT_EQ(bnd.bndstr(2).bckind, kNestWseBC);
  EXPECT_EQ(bnd.bndstr(2).bfaces(1), 4);
}

// ---------------------------------------------------------------------------------------------
// Parent simulations of nested blocks.

NestParentInput block(const std::string& grid, int tintorder) {
  // Leaves the velocity fields at their defaults, which makes this a water-level block; tests that
  // need velocity set them afterwards. A start day and an offset are both given, so a test for a
  // block without a start has to set both to -999.
  NestParentInput in;
  in.ctl_file = "bay.tavcards";
  in.grid_file = grid;
  in.wse_file = "bay_wse.h5";
  in.wse_path = "Bay/WSE";
  in.proj = PROJECTION_REC{1, 1, 18, 2, 3, 2, 0.0f};
  in.start_jday = 45000.5;
  in.time_offset = 12.0f;
  in.tintorder = tintorder;
  return in;
}

// Two blocks on one parent grid share a record: orders are the larger of theirs, and the later
// block's files and projection replace the earlier ones, blanks included; a later block without
// a start keeps the earlier start, one with a start replaces it.
TEST_F(BoundaryRecords, BlocksOnOneParentGridShareItsRecord) {
  // The return value is the 1-based position of the parent record, and blocks naming the same grid
  // file get the same position.
  EXPECT_EQ(settle_nest_parent(block("bay.tel", 3)), 1);
  NestParentInput second = block("bay.tel", 2);
  second.ctl_file = "bay2.tavcards";
  second.wse_file.clear();
  second.proj = PROJECTION_REC{2, 22, 0, 2, 9, 2, 0.0f};
  second.start_jday = -999.0;
  second.time_offset = -999.0f;
  EXPECT_EQ(settle_nest_parent(second), 1);
  ASSERT_EQ(bnd.nparent, 1);
  // This reference stays usable across the third block because that block finds the existing
  // record and adds none. After the ocean.grd block, which does add one, the checks go through the
  // list again.
  const PARENT_REC& p = bnd.parentrec(1);
  // The larger of 3 and 2; the later, lower order does not reduce it.
  EXPECT_EQ(p.wse_order, 3);
  EXPECT_EQ(p.ctl_file, "bay2.tavcards");
  EXPECT_EQ(p.wse_file, "");
  EXPECT_EQ(p.wse_path, "Bay/WSE");
  EXPECT_TRUE(p.proj == second.proj);
  EXPECT_EQ(p.start_jday, 45000.5);
  EXPECT_EQ(p.time_offset, 12.0f);
  EXPECT_FALSE(p.has_velocity);
  NestParentInput third = block("bay.tel", 1);
  third.start_jday = -999.0;
  // An offset alone counts as a start. It replaces the pair as a whole, so the day goes from
  // 45000.5 to -999 and the record does not keep one block's day beside another block's offset.
  third.time_offset = -6.0f;
  settle_nest_parent(third);
  EXPECT_EQ(p.start_jday, -999.0);
  EXPECT_EQ(p.time_offset, -6.0f);

  EXPECT_EQ(settle_nest_parent(block("ocean.grd", 1)), 2);
  EXPECT_EQ(bnd.nparent, 2);
  EXPECT_EQ(bnd.parentrec(2).grid_file, "ocean.grd");
  EXPECT_EQ(bnd.parentrec(2).wse_order, 1);
  EXPECT_EQ(bnd.parentrec(1).wse_order, 3);
}

// Velocity needs accumulate: a water-level-only block leaves the flag and the velocity files as
// they were, a velocity block sets them and only raises the velocity order.
TEST_F(BoundaryRecords, VelocityBlocksMarkTheParentAndRaiseItsOrder) {
  NestParentInput vel = block("bay.tel", 1);
  vel.velocity = true;
  vel.veltintorder = 3;
  vel.vel_file = "bay_vel.h5";
  vel.vel_path = "Bay/Vel";
  // The calls give water-level orders 2, 1, 1, 1, of which 2 remains, and velocity orders 3 and
  // then 1 from the two velocity blocks, of which 3 remains.
  settle_nest_parent(block("bay.tel", 2));
  EXPECT_FALSE(bnd.parentrec(1).has_velocity);
  settle_nest_parent(vel);
  NestParentInput wse_only = block("bay.tel", 1);
  // With velocity left false this name must not reach the record, even though it is not blank.
  wse_only.vel_file = "ignored.h5";
  settle_nest_parent(wse_only);
  vel.veltintorder = 1;
  // Unlike the order, the path is taken from the latest velocity block, so Vel2 replaces Vel.
  vel.vel_path = "Bay/Vel2";
  settle_nest_parent(vel);

  const PARENT_REC& p = bnd.parentrec(1);
  EXPECT_TRUE(p.has_velocity);
  EXPECT_EQ(p.vel_order, 3);
  EXPECT_EQ(p.wse_order, 2);
  EXPECT_EQ(p.vel_file, "bay_vel.h5");
  EXPECT_EQ(p.vel_path, "Bay/Vel2");
  EXPECT_EQ(bnd.nparent, 1);
}

// Nested boundaries point into the parent list: every position lies in 1..nparent and names the
// parent of the grid file its block gave; the first of two records with that grid file is used.
TEST_F(BoundaryRecords, NestedBoundariesPointIntoTheParentList) {
  // Two records with the same grid file are set up by hand, because settle_nest_parent would reuse
  // the first instead of adding a second.
  PARENT_REC_ADD();
  bnd.parentrec(1).grid_file = "a.tel";
  PARENT_REC_ADD();
  bnd.parentrec(2).grid_file = "a.tel";
  const char* grids[] = {"a.tel", "b.14", "a.tel", "b.14"};
  for (int k = 0; k < 4; ++k) {
    // The blocks yield positions 1, 3, 1, 3: a.tel is found at record 1, while b.14 is added as
    // record 3 and then found again. The boundary stores a position rather than a reference, so it
    // stays valid when the parent list grows.
    const int p = settle_nest_parent(block(grids[k], 2));
    if (k % 2 == 0) {
      NEST_WSE_BC_ADD();
      bnd.nestwsebc(bnd.nnestwse).parent = p;
    } else {
      NEST_WSEVEL_BC_ADD();
      bnd.nestwsevelbc(bnd.nnestwsevel).parent = p;
    }
  }
  EXPECT_EQ(bnd.nparent, 3);
  for (int i = 1; i <= bnd.nnestwse; ++i) {
    const int p = bnd.nestwsebc(i).parent;
    ASSERT_TRUE(p >= 1 && p <= bnd.nparent);
    EXPECT_EQ(p, 1);
  }
  for (int i = 1; i <= bnd.nnestwsevel; ++i) {
    const int p = bnd.nestwsevelbc(i).parent;
    // The range is asserted before the position is used as an index, so a bad value ends the test
    // instead of reading outside the list.
    ASSERT_TRUE(p >= 1 && p <= bnd.nparent);
    EXPECT_EQ(bnd.parentrec(p).grid_file, "b.14");
  }
}

// A parent starting at 01:00 keeps its hour: day numbers are held in double, where a float
// near day 45000 resolves only 1/256 day (5.6 min).
TEST_F(BoundaryRecords, ParentStartKeepsTheHour) {
  NestParentInput in = block("bay.tel", 2);
  // Replaces the 45000.5 that block() put in. One hour is 10.67 steps of 1/256 day; counted from a
  // whole day number, a float would round it to 11 steps, or 3712.5 s instead of 3600.
  DATETIME2JDAY(2023, 3, 15, 1, 0, 0, in.start_jday);
  settle_nest_parent(in);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  JDAY2DATETIME(bnd.parentrec(1).start_jday, y, mo, d, h, mi, s);
  // Packs the date into one number, 2023 * 10000 + 3 * 100 + 15, and the time into seconds since
  // midnight, so one comparison covers each.
  EXPECT_EQ(y * 10000 + mo * 100 + d, 20230315);
  EXPECT_EQ(h * 3600 + mi * 60 + s, 3600);
}

// The two forms of a parent's start convert into each other to the second: a start one hour and
// one day before a 10:20 run start gives -25 h, and -25 h gives back 09:20 the day before.
TEST_F(BoundaryRecords, ParentOffsetAndStartDayConvertToTheSecond) {
  double run = 0.0, parent = 0.0;
  DATETIME2JDAY(2023, 3, 15, 10, 20, 0, run);
  DATETIME2JDAY(2023, 3, 14, 9, 20, 0, parent);
  // The offset is parent minus run, so a parent that starts earlier gives a negative value.
  EXPECT_EQ(parent_offset_hours(parent, run), -25.0f);
  // 1/24 day has no exact binary form, so demanding exactly one hour checks that the conversion
  // leaves no residue of that rounding in its result.
  EXPECT_EQ(parent_offset_hours(run + 1.0 / 24.0, run), 1.0f);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // Goes the opposite way: 25 hours back from 10:20 on the 15th crosses midnight twice and lands
  // on the 14th at 09:20, which is 33600 s into the day.
  JDAY2DATETIME(parent_start_jday(-25.0f, run), y, mo, d, h, mi, s);
  EXPECT_EQ(y * 10000 + mo * 100 + d, 20230314);
  EXPECT_EQ(h * 3600 + mi * 60 + s, 9 * 3600 + 20 * 60);
}

}  // namespace
}  // namespace tav
