// The interpolation-coefficient caches: built and saved on the first run, read on the next, and
// rebuilt whenever the file does not belong to the grids, the distance or the placement as they
// stand, or is damaged; the file layout byte by byte; a cache that cannot be saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/record_file.h"
#include "grid/grid.h"
#include "steering/coef_cache.h"
#include "steering/steering.h"
#include "support/console.h"
#include "support/grids.h"
#include "support/scratch.h"

namespace tav {
namespace {

using namespace support;

std::string bytes_of(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string hex(const std::string& b) {
  static const char* d = "0123456789abcdef";
  std::string h;
  for (unsigned char c : b) {
    h += d[c >> 4];
    h += d[c & 15];
  }
  return h;
}

// The wave grid of the coupling, as COUPLING_SETUP leaves it, and coefficient arrays sized to
// both grids.
void set_wave_grid(const std::vector<float>& dx, const std::vector<float>& dy, float x0, float y0, float angle) {
  COUPLING_DATA& c = coupling;
  c.niw = static_cast<int>(dx.size());
  c.njw = static_cast<int>(dy.size());
  c.nijw = c.niw * c.njw;
  c.dxw.resize(c.niw);
  c.dyw.resize(c.njw);
  c.xw.resize(c.niw);
  c.yw.resize(c.njw);
  for (int i = 1; i <= c.niw; ++i) c.dxw(i) = dx[static_cast<size_t>(i - 1)];
  for (int j = 1; j <= c.njw; ++j) c.dyw(j) = dy[static_cast<size_t>(j - 1)];
  c.xw(1) = 0.5f * c.dxw(1);
  for (int i = 1; i < c.niw; ++i) c.xw(i + 1) = c.xw(i) + 0.5f * (c.dxw(i) + c.dxw(i + 1));
  c.yw(1) = 0.5f * c.dyw(1);
  for (int j = 1; j < c.njw; ++j) c.yw(j + 1) = c.yw(j) + 0.5f * (c.dyw(j) + c.dyw(j + 1));
  c.xw0 = x0;
  c.yw0 = y0;
  c.anglew = angle;
  c.fw_cell.resize(1, c.niw, 1, c.njw, 0, grid.nmaxcellnode);
  c.fw_wgt.resize(1, c.niw, 1, c.njw, 1, grid.nmaxcellnode);
  c.wf_ij.resize(grid.ncellsD, 2);
  c.wf_wgt.resize(grid.ncellsD, 4);
}

enum class Grid { cartesian, mesh };

// A 4 x 3 Cartesian basin of 10 m cells at (100, 50) with its edges open, or a triangle mesh of
// 4 x 4 squares of 10 m; a wave grid that covers each and reaches beyond it.
void make_case(Grid g, int niw = 7) {
  if (g == Grid::cartesian) {
    make_uniform_cart(4, 3, 10.0f);
    grid.xorigin = 100.0f;
    grid.yorigin = 50.0f;
    open_boundary(edge_faces());
    set_wave_grid(std::vector<float>(static_cast<size_t>(niw), 7.5f), {6.0f, 6.0f, 6.0f, 6.0f, 6.0f, 9.0f}, 92.0f,
                  44.0f, 10.0f);
  } else {
    make_tri_mesh(4, 10.0f, 0.1f);
    set_wave_grid(std::vector<float>(static_cast<size_t>(niw), 8.0f), {8.0f, 8.0f, 8.0f, 8.0f, 8.0f, 12.0f}, -4.0f,
                  -4.0f, 0.0f);
  }
}

struct Coefs {
  Array3<int> fw_cell;
  Array3<float> fw_wgt;
  Array2<int> wf_ij;
  Array2<float> wf_wgt;
  bool operator==(const Coefs&) const = default;
};
Coefs coefs() { return {coupling.fw_cell, coupling.fw_wgt, coupling.wf_ij, coupling.wf_wgt}; }

// Garbage in the coefficient arrays, so that a read has to put every value back.
void scramble() {
  coupling.fw_cell.fill(-7);
  coupling.fw_wgt.fill(-7.0f);
  coupling.wf_ij.fill(-7);
  coupling.wf_wgt.fill(-7.0f);
}

const std::string kReadF = " Reading flow-to-wave interpolation coefficients";
const std::string kCalcF = " Calculating flow-to-wave interpolation coefficients";
const std::string kSaveF = " Saving flow-to-wave interpolation coefficients";
const std::string kReadW = " Reading wave-to-flow interpolation coefficients";
const std::string kCalcW = " Calculating wave-to-flow interpolation coefficients";
const std::string kSaveW = " Saving wave-to-flow interpolation coefficients";

// What one call of both routines printed, by block.
struct Blocks {
  bool readf = false, calcf = false, savef = false, readw = false, calcw = false, savew = false;
  std::vector<std::string> lines;
};

class CoefCache : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    // The mesh builder writes "Poly2cart.xyz" where the run stands.
    std::filesystem::current_path(dir_.path());
    diag_set_path(dir_.path("TAV_DIAG.txt"));
    steering = STEERING_SETTINGS{};
    coupling = COUPLING_DATA{};
    coupling.flwav_file = dir_.path("Intpcoef_flwav.bin");
    std::filesystem::create_directory(dir_.path("wave"));
    coupling.wavfl_file = dir_.path("wave/Intpcoef_wavfl.bin");
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    diag_set_path("");
    coupling = COUPLING_DATA{};
    steering = STEERING_SETTINGS{};
    grid = GRID_DATA{};
    bnd = BC_RECORDS{};
  }

  Blocks run() {
    ConsoleCapture cap;
    INTPCOEF_FLWAV_CACHE();
    INTPCOEF_WAVFL_CACHE();
    Blocks b;
    b.lines = cap.lines();
    b.readf = cap.has_line(kReadF);
    b.calcf = cap.has_line(kCalcF);
    b.savef = cap.has_line(kSaveF);
    b.readw = cap.has_line(kReadW);
    b.calcw = cap.has_line(kCalcW);
    b.savew = cap.has_line(kSaveW);
    return b;
  }
  std::string flwav() const { return coupling.flwav_file; }
  std::string wavfl() const { return coupling.wavfl_file; }
  std::string log() const { return bytes_of(dir_.path("TAV_DIAG.txt")); }

  ScratchDir dir_{"cache"};
  std::filesystem::path old_;
};

class CoefCacheGrids : public CoefCache, public ::testing::WithParamInterface<Grid> {};

// The first run builds and saves both sets; the second reads them back exactly, without building;
// a rebuild from scratch writes the same bytes again.
TEST_P(CoefCacheGrids, SecondRunReadsWhatTheFirstSaved) {
  make_case(GetParam());
  const Blocks first = run();
  EXPECT_TRUE(first.calcf && first.savef && first.calcw && first.savew);
  EXPECT_FALSE(first.readf || first.readw);
  const Coefs built = coefs();
  const std::string f1 = bytes_of(flwav()), w1 = bytes_of(wavfl());
  ASSERT_FALSE(f1.empty());
  ASSERT_FALSE(w1.empty());
  // Every wave point has at least one cell, and the stencils serve some cells.
  EXPECT_GE(built.fw_cell(1, 1, 0), 1);
  EXPECT_GE(built.wf_ij(1, 1), 1);

  scramble();
  const Blocks second = run();
  EXPECT_TRUE(second.readf && second.readw);
  EXPECT_FALSE(second.calcf || second.savef || second.calcw || second.savew);
  EXPECT_TRUE(coefs() == built);
  EXPECT_EQ(bytes_of(flwav()), f1);
  EXPECT_EQ(bytes_of(wavfl()), w1);

  std::filesystem::remove(flwav());
  std::filesystem::remove(wavfl());
  scramble();
  const Blocks third = run();
  EXPECT_TRUE(third.calcf && third.calcw);
  EXPECT_TRUE(coefs() == built);
  EXPECT_EQ(bytes_of(flwav()), f1);
  EXPECT_EQ(bytes_of(wavfl()), w1);
}

// The distances given on cards: a flow distance that moved by less than 0.001 m keeps the cache,
// by more rebuilds it; the wave distance has a threshold of 0.0001 m.
TEST_P(CoefCacheGrids, DistanceThresholds) {
  make_case(GetParam());
  steering.iflowextrap = 1;
  steering.iwaveextrap = 1;
  steering.flowextrapdist = 20.0f;
  steering.waveextrapdist = 16.0f;
  run();
  struct Case {
    float flow, wave;
    bool flow_kept, wave_kept;
  } cases[] = {
      {20.0005f, 16.00005f, true, true},   // against the saved 20 and 16
      {20.002f, 16.0002f, false, false},   // rebuilt: the files now hold these
      {20.0015f, 16.00015f, true, true},   // 0.0005 and 0.00005 from them
      {20.0002f, 16.0004f, false, false},  // 0.0018 and 0.0002
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.flow) + " " + std::to_string(k.wave));
    steering.flowextrapdist = k.flow;
    steering.waveextrapdist = k.wave;
    const Blocks b = run();
    EXPECT_EQ(b.readf, k.flow_kept);
    EXPECT_EQ(b.calcf && b.savef, !k.flow_kept);
    EXPECT_EQ(b.readw, k.wave_kept);
    EXPECT_EQ(b.calcw && b.savew, !k.wave_kept);
    EXPECT_EQ(steering.flowextrapdist, k.flow);  // a distance from a card is never changed
  }
}

// A file for the grids as they stood before a change, or a damaged one: each is rebuilt and
// written again, so the next run reads it. The test build checks every index on the way.
TEST_P(CoefCacheGrids, MismatchOrDamageRebuilds) {
  struct Case {
    const char* what;
    std::function<void()> change;
    bool flwav, wavfl;  // which file is rebuilt
  } cases[] = {
      {"grid modification number", [] { grid.igridmod = 3; }, true, true},
      {"wave grid counts", [&] { make_case(GetParam(), 8); }, true, true},
      {"flow cell counts",
       [&] {
         if (GetParam() == Grid::cartesian) {
           make_uniform_cart(4, 4, 10.0f);
           open_boundary(edge_faces());
         } else {
           make_tri_mesh(5, 8.0f, 0.1f);
         }
         set_wave_grid(std::vector<float>(coupling.dxw.begin(), coupling.dxw.end()),
                       std::vector<float>(coupling.dyw.begin(), coupling.dyw.end()), coupling.xw0, coupling.yw0,
                       coupling.anglew);
       },
       true, true},
      {"nmaxcellnode",
       [] {
         grid.nmaxcellnode += 1;
         set_wave_grid(std::vector<float>(coupling.dxw.begin(), coupling.dxw.end()),
                       std::vector<float>(coupling.dyw.begin(), coupling.dyw.end()), coupling.xw0, coupling.yw0,
                       coupling.anglew);
       },
       true, false},
      {"files swapped",
       [this] {
         std::filesystem::rename(flwav(), dir_.path("t"));
         std::filesystem::rename(wavfl(), flwav());
         std::filesystem::rename(dir_.path("t"), wavfl());
       },
       true, true},
      {"bodies cut short",
       [this] {
         std::filesystem::resize_file(flwav(), std::filesystem::file_size(flwav()) - 6);
         std::filesystem::resize_file(wavfl(), std::filesystem::file_size(wavfl()) - 30);
       },
       true, true},
      {"flow grid moved", [] { grid.xorigin += 1.0f; }, true, true},
      {"flow grid turned", [] { grid.gridangle += 0.5f; }, true, true},
      {"wave grid moved", [] { coupling.yw0 -= 0.25f; }, true, true},
      {"wave grid turned", [] { coupling.anglew = 11.0f; }, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    make_case(GetParam());
    grid.igridmod = 0;
    std::filesystem::remove(flwav());
    std::filesystem::remove(wavfl());
    run();
    k.change();
    scramble();
    const Blocks b = run();
    EXPECT_EQ(b.calcf && b.savef, k.flwav);
    EXPECT_EQ(b.readf, !k.flwav || std::string(k.what) == "bodies cut short");
    EXPECT_EQ(b.calcw && b.savew, k.wavfl);
    EXPECT_EQ(b.readw, !k.wavfl || std::string(k.what) == "bodies cut short");
    const Coefs rebuilt = coefs();
    scramble();
    const Blocks again = run();
    EXPECT_TRUE(again.readf && again.readw);
    EXPECT_FALSE(again.calcf || again.calcw);
    EXPECT_TRUE(coefs() == rebuilt);
  }
}

// A file written with the layout as given, the coefficients of `coupling` and one change.
struct Layout {
  bool placement = true;
  std::optional<int> point_n;       // the count of point (2, 3), with that many items
  std::optional<int> point_cell;    // the first cell of point (2, 3)
  std::optional<int> corner_i, corner_j;  // the stencil corner of cell 2
};

void write_flwav(const std::string& path, float dist, const Layout& l) {
  const COUPLING_DATA& c = coupling;
  RecordWriter w(path);
  w.ints({6});
  w.ints({grid.igridmod});
  w.ints({grid.ncells, grid.ncellsD, c.niw, c.njw});
  w.reals({dist});
  w.ints({grid.nmaxcellnode});
  if (l.placement) w.reals({grid.xorigin, grid.yorigin, grid.gridangle, c.xw0, c.yw0, c.anglew});
  for (int i = 1; i <= c.niw; ++i)
    for (int j = 1; j <= c.njw; ++j) {
      std::vector<int32_t> cells;
      std::vector<float> wgts;
      for (int k = 1; k <= c.fw_cell(i, j, 0); ++k) {
        cells.push_back(c.fw_cell(i, j, k));
        wgts.push_back(c.fw_wgt(i, j, k));
      }
      int n = static_cast<int>(cells.size());
      if (i == 2 && j == 3 && l.point_n) {
        n = *l.point_n;
        cells.assign(static_cast<size_t>(std::max(n, 0)), 1);
        wgts.assign(cells.size(), 0.25f);
      }
      if (i == 2 && j == 3 && l.point_cell) cells.at(0) = *l.point_cell;
      w.ints({n});
      w.ints(cells.data(), static_cast<int>(cells.size()));
      w.reals(wgts.data(), static_cast<int>(wgts.size()));
    }
  ASSERT_TRUE(w.commit());
}

void write_wavfl(const std::string& path, float dist, const Layout& l) {
  const COUPLING_DATA& c = coupling;
  RecordWriter w(path);
  w.ints({4});
  w.ints({grid.igridmod});
  w.ints({grid.ncells, grid.ncellsD, c.niw, c.njw});
  w.reals({dist});
  if (l.placement) w.reals({grid.xorigin, grid.yorigin, grid.gridangle, c.xw0, c.yw0, c.anglew});
  for (int cell = 1; cell <= grid.ncellsD; ++cell) {
    int32_t ij[2] = {c.wf_ij(cell, 1), c.wf_ij(cell, 2)};
    if (cell == 2 && l.corner_i) ij[0] = *l.corner_i;
    if (cell == 2 && l.corner_j) ij[1] = *l.corner_j;
    w.ints(ij, 2);
    w.reals({c.wf_wgt(cell, 1), c.wf_wgt(cell, 2), c.wf_wgt(cell, 3), c.wf_wgt(cell, 4)});
  }
  ASSERT_TRUE(w.commit());
}

// Counts and indices that only a damaged file can hold are a failed read: the file is rebuilt,
// never used to index past the arrays (the test build would stop on that). The writer above
// reproduces a sound file exactly, so each case differs from it in its one value only; a file of
// the layout without the placement record is rebuilt too.
TEST_P(CoefCacheGrids, DamagedCountsAndIndicesAndTheOlderLayoutRebuild) {
  make_case(GetParam());
  run();
  const Coefs built = coefs();
  const std::string f1 = bytes_of(flwav()), w1 = bytes_of(wavfl());
  const float df = steering.flowextrapdist, dw = steering.waveextrapdist;
  write_flwav(flwav(), df, {});
  write_wavfl(wavfl(), dw, {});
  ASSERT_EQ(bytes_of(flwav()), f1);
  ASSERT_EQ(bytes_of(wavfl()), w1);

  const int nmax = grid.nmaxcellnode, nd = grid.ncellsD;
  const int niw = coupling.niw, njw = coupling.njw;
  struct Case {
    const char* what;
    std::function<void(Layout&)> flow, wave;
  } cases[] = {
      {"count above nmaxcellnode; corner i above niw", [&](Layout& l) { l.point_n = nmax + 1; },
       [&](Layout& l) { l.corner_i = niw + 1; }},
      {"negative count; corner j above njw", [](Layout& l) { l.point_n = -1; },
       [&](Layout& l) { l.corner_j = njw + 1; }},
      {"cell 0; corner i far above", [](Layout& l) { l.point_cell = 0; }, [](Layout& l) { l.corner_i = 1 << 30; }},
      {"cell above ncellsD; corner j far above", [&](Layout& l) { l.point_cell = nd + 1; },
       [](Layout& l) { l.corner_j = 1 << 30; }},
      {"negative cell; corner both above", [](Layout& l) { l.point_cell = -5; },
       [&](Layout& l) {
         l.corner_i = niw + 1;
         l.corner_j = njw + 1;
       }},
      {"no placement record", [](Layout& l) { l.placement = false; }, [](Layout& l) { l.placement = false; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Layout flow, wave;
    k.flow(flow);
    k.wave(wave);
    write_flwav(flwav(), df, flow);
    write_wavfl(wavfl(), dw, wave);
    scramble();
    const Blocks b = run();
    EXPECT_TRUE(b.calcf && b.savef);
    EXPECT_TRUE(b.calcw && b.savew);
    EXPECT_TRUE(coefs() == built);
    EXPECT_EQ(bytes_of(flwav()), f1);
    EXPECT_EQ(bytes_of(wavfl()), w1);
  }
  // A corner below 1 means "no stencil" and is read as it stands.
  coupling.wf_ij(2, 1) = 0;
  write_wavfl(wavfl(), dw, {});
  scramble();
  EXPECT_TRUE(run().readw);
  EXPECT_EQ(coupling.wf_ij(2, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(Grids, CoefCacheGrids, ::testing::Values(Grid::cartesian, Grid::mesh),
                         [](const auto& info) { return info.param == Grid::cartesian ? "Cartesian" : "Mesh"; });

// Automatic distances: 2 sqrt of the mean cell area, twice the largest wave cell size. Each is
// stored in the settings, printed in its "Calculating" block on console and log, and written to
// record 4 of its file.
// Whether a's coefficients, its cells named through `name`, are b's: the same cells around each
// wave point (in any order) with the same weights, and the same wave stencil for each cell.
template <typename Name>
bool same_coefs(const Coefs& a, Name name, const Coefs& b) {
  const COUPLING_DATA& c = coupling;
  for (int i = 1; i <= c.niw; ++i)
    for (int j = 1; j <= c.njw; ++j) {
      const int n = a.fw_cell(i, j, 0);
      if (n != b.fw_cell(i, j, 0)) return false;
      for (int k = 1; k <= n; ++k) {
        bool found = false;
        for (int m = 1; m <= n && !found; ++m)
          found = name(a.fw_cell(i, j, k)) == b.fw_cell(i, j, m) &&
                  std::fabs(a.fw_wgt(i, j, k) - b.fw_wgt(i, j, m)) <= 1e-6f;
        if (!found) return false;
      }
    }
  for (int cell = 1; cell <= grid.ncellsD; ++cell) {
    const int f = name(cell);
    for (int k = 1; k <= 2; ++k)
      if (a.wf_ij(cell, k) != b.wf_ij(f, k)) return false;
    for (int k = 1; k <= 4; ++k)
      if (std::fabs(a.wf_wgt(cell, k) - b.wf_wgt(f, k)) > 1e-6f) return false;
  }
  return true;
}

// The caches name a mesh's cells by the file's numbers: a mesh computed in an order of its own
// saves a cache that the file's order reads as its own, and reads it back into its own order.
TEST_F(CoefCache, MeshCachesHoldTheFilesNumbersWhateverTheCellOrder) {
  const auto mesh = [](bool own_order) {
    make_tri_mesh(4, 10.0f, 0.1f, own_order);
    set_wave_grid(std::vector<float>(7, 8.0f), {8.0f, 8.0f, 8.0f, 8.0f, 8.0f, 12.0f}, -4.0f, -4.0f, 0.0f);
  };
  const auto same = [](int c) { return c; };
  mesh(false);
  ASSERT_TRUE(run().savef);
  const Coefs plain = coefs();
  std::filesystem::remove(flwav());
  std::filesystem::remove(wavfl());

  mesh(true);
  bool renumbered = false;
  for (int i = 1; i <= grid.ncells; ++i) renumbered = renumbered || shown_cell_id(i) != i;
  ASSERT_TRUE(renumbered);
  Blocks b = run();
  ASSERT_TRUE(b.calcf && b.calcw && b.savef && b.savew);
  const Coefs own = coefs();
  EXPECT_TRUE(same_coefs(own, file_cell_number, plain));

  mesh(false);
  scramble();
  b = run();
  ASSERT_TRUE(b.readf && b.readw);
  EXPECT_TRUE(same_coefs(coefs(), same, plain));

  mesh(true);
  scramble();
  b = run();
  ASSERT_TRUE(b.readf && b.readw);
  EXPECT_TRUE(same_coefs(coefs(), same, own));
}

TEST_F(CoefCache, AutomaticDistancesArePrintedStoredAndSaved) {
  make_case(Grid::mesh);
  const float df = 2.0f * std::sqrt(grid.areaavg);
  ASSERT_NE(df, 0.0f);
  const Blocks b = run();
  EXPECT_EQ(steering.flowextrapdist, df);
  EXPECT_EQ(steering.waveextrapdist, 24.0f);  // the 12 m row
  const std::vector<std::string> calcf = {"", kCalcF, "    Extrapolation distance: " + list_item(df) + " m", ""};
  const std::vector<std::string> calcw = {"", kCalcW, "    Extrapolation distance:    24.0000000     m", ""};
  const std::vector<std::string> savef = {"", kSaveF, ""};
  auto has_block = [](const std::vector<std::string>& lines, const std::vector<std::string>& block) {
    return std::search(lines.begin(), lines.end(), block.begin(), block.end()) != lines.end();
  };
  EXPECT_TRUE(has_block(b.lines, calcf));
  EXPECT_TRUE(has_block(b.lines, calcw));
  EXPECT_TRUE(has_block(b.lines, savef));
  const std::vector<std::string> logged = split_lines(log());
  EXPECT_TRUE(has_block(logged, calcf));
  EXPECT_TRUE(has_block(logged, calcw));
  EXPECT_TRUE(has_block(logged, savef));
  // The builders' progress lines go to the console only.
  for (const std::string& l : logged) EXPECT_EQ(l.find("Percent"), std::string::npos);

  // Record 4: after records of 4, 4 and 16 bytes, each framed by two counts.
  auto record4 = [](const std::string& bytes) {
    float d;
    std::memcpy(&d, bytes.data() + 12 + 12 + 24 + 4, 4);
    return d;
  };
  EXPECT_EQ(record4(bytes_of(flwav())), df);
  EXPECT_EQ(record4(bytes_of(wavfl())), 24.0f);

  // The automatic distance is settled before the file is compared: a card's distance left in the
  // settings does not matter.
  steering.flowextrapdist = 999.0f;
  steering.waveextrapdist = 999.0f;
  const Blocks again = run();
  EXPECT_TRUE(again.readf && again.readw);
  EXPECT_EQ(steering.flowextrapdist, df);
  const std::vector<std::string> readf = {"", kReadF, ""};
  EXPECT_TRUE(has_block(again.lines, readf));
}

// A place that cannot take the cache (a directory stands there, which stops even root) gives a
// warning on console and log; the coefficients are built all the same and the run goes on. A disk
// that fills up half-way leaves no file and no temporary behind.
TEST_F(CoefCache, CacheThatCannotBeSavedWarnsAndTheRunGoesOn) {
  make_case(Grid::cartesian);
  run();
  const Coefs built = coefs();
  std::filesystem::remove(flwav());
  std::filesystem::remove(wavfl());
  std::filesystem::create_directory(flwav());
  std::filesystem::create_directory(wavfl());
  scramble();
  const Blocks b = run();
  EXPECT_TRUE(b.calcf && b.savef && b.calcw && b.savew);
  EXPECT_TRUE(coefs() == built);
  const std::string wf = "WARNING: Could not save interpolation coefficients: " + flwav();
  const std::string ww = "WARNING: Could not save interpolation coefficients: " + wavfl();
  const std::vector<std::string> logged = split_lines(log());
  for (const std::string& w : {wf, ww}) {
    EXPECT_NE(std::find(b.lines.begin(), b.lines.end(), w), b.lines.end()) << w;
    EXPECT_NE(std::find(logged.begin(), logged.end(), w), logged.end()) << w;
  }
  EXPECT_TRUE(std::filesystem::is_directory(flwav()));

  if (!std::filesystem::exists("/dev/full")) return;
  std::filesystem::remove(flwav());
  std::filesystem::remove(wavfl());
  std::filesystem::create_symlink("/dev/full", temp_name_for(flwav()));
  // Enough wave points that the body outgrows the writer's buffer.
  set_wave_grid(std::vector<float>(300, 0.2f), std::vector<float>(300, 0.2f), 100.0f, 50.0f, 0.0f);
  ConsoleCapture cap;
  INTPCOEF_FLWAV_CACHE();
  EXPECT_TRUE(cap.has_line(wf));
  EXPECT_FALSE(path_exists(flwav()));
  EXPECT_FALSE(path_exists(temp_name_for(flwav())));
  EXPECT_GE(coupling.fw_cell(150, 150, 0), 1);
}

// The layout byte by byte on a tiny case: 2 x 2 wave points, 3 flow cells. Points go i outer,
// j inner; a point with no cells is its count record and two empty records.
TEST_F(CoefCache, GoldenBytesOfBothFiles) {
  grid = GRID_DATA{};
  grid.ncells = 3;
  grid.ncellsD = 3;
  grid.nmaxcellnode = 4;
  grid.igridmod = 2;
  grid.xorigin = 1.0f;
  grid.yorigin = 2.0f;
  grid.gridangle = 90.0f;
  set_wave_grid({1.0f, 1.0f}, {1.0f, 1.0f}, -1.0f, 0.5f, 0.0f);
  COUPLING_DATA& c = coupling;
  c.fw_cell(1, 1, 0) = 0;
  c.fw_cell(1, 2, 0) = 1;  // (1, 2) before (2, 1)
  c.fw_cell(1, 2, 1) = 2;
  c.fw_wgt(1, 2, 1) = 1.0f;
  c.fw_cell(2, 1, 0) = 2;
  c.fw_cell(2, 1, 1) = 1;
  c.fw_cell(2, 1, 2) = 3;
  c.fw_wgt(2, 1, 1) = 0.25f;
  c.fw_wgt(2, 1, 2) = 0.75f;
  c.fw_cell(2, 2, 0) = 1;
  c.fw_cell(2, 2, 1) = 3;
  c.fw_wgt(2, 2, 1) = 0.5f;
  c.wf_ij(1, 1) = 1;
  c.wf_ij(1, 2) = 2;
  c.wf_wgt(1, 1) = 1.0f;
  c.wf_ij(3, 1) = 2;
  c.wf_ij(3, 2) = 1;
  for (int k = 1; k <= 4; ++k) c.wf_wgt(3, k) = 0.25f;
  ASSERT_TRUE(save_flwav_cache(flwav(), 2.0f));
  ASSERT_TRUE(save_wavfl_cache(wavfl(), 0.5f));

  const std::string placement = "18000000" "0000803f" "00000040" "0000b442" "000080bf" "0000003f" "00000000" "18000000";
  EXPECT_EQ(hex(bytes_of(flwav())),
            std::string("04000000" "06000000" "04000000")  // 6
                + "04000000" "02000000" "04000000"            // grid modification number
                + "10000000" "03000000" "03000000" "02000000" "02000000" "10000000"  // counts
                + "04000000" "00000040" "04000000"            // distance 2.0
                + "04000000" "04000000" "04000000"            // nmaxcellnode
                + placement                                   // 1, 2, 90; -1, 0.5, 0
                + "04000000" "00000000" "04000000" "00000000" "00000000" "00000000" "00000000"  // (1,1)
                + "04000000" "01000000" "04000000" "04000000" "02000000" "04000000" "04000000" "0000803f"
                  "04000000"  // (1,2)
                + "04000000" "02000000" "04000000" "08000000" "01000000" "03000000" "08000000" "08000000"
                  "0000803e" "0000403f" "08000000"  // (2,1)
                + "04000000" "01000000" "04000000" "04000000" "03000000" "04000000" "04000000" "0000003f"
                  "04000000");  // (2,2)
  EXPECT_EQ(hex(bytes_of(wavfl())),
            std::string("04000000" "04000000" "04000000")  // 4
                + "04000000" "02000000" "04000000"
                + "10000000" "03000000" "03000000" "02000000" "02000000" "10000000"
                + "04000000" "0000003f" "04000000"  // distance 0.5
                + placement
                + "08000000" "01000000" "02000000" "08000000"
                + "10000000" "0000803f" "00000000" "00000000" "00000000" "10000000"  // cell 1
                + "08000000" "00000000" "00000000" "08000000"
                + "10000000" "00000000" "00000000" "00000000" "00000000" "10000000"  // cell 2: none
                + "08000000" "02000000" "01000000" "08000000"
                + "10000000" "0000803e" "0000803e" "0000803e" "0000803e" "10000000");  // cell 3

  // Read back into scrambled arrays: the same coefficients.
  const Coefs saved = coefs();
  scramble();
  {
    ConsoleCapture cap;
    EXPECT_TRUE(load_flwav_cache(flwav(), 2.0f));
    EXPECT_TRUE(load_wavfl_cache(wavfl(), 0.5f));
    EXPECT_TRUE(cap.has_line(kReadF));
    EXPECT_TRUE(cap.has_line(kReadW));
  }
  // Slots beyond each count are not in the file: compare what it holds.
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) {
      const int n = saved.fw_cell(i, j, 0);
      ASSERT_EQ(c.fw_cell(i, j, 0), n);
      for (int k = 1; k <= n; ++k) {
        EXPECT_EQ(c.fw_cell(i, j, k), saved.fw_cell(i, j, k));
        EXPECT_EQ(c.fw_wgt(i, j, k), saved.fw_wgt(i, j, k));
      }
    }
  EXPECT_TRUE(c.wf_ij == saved.wf_ij);
  EXPECT_TRUE(c.wf_wgt == saved.wf_wgt);
}

}  // namespace
}  // namespace tav
