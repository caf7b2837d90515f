// The boundaries in the flow step: the momentum and pressure-correction boundary terms on
// Cartesian basins of 10^4 to 10^6 cells with four strings (a flux string on the west edge, a
// single water level on the east, a tidal string on the north and a level-and-velocity string on
// the south), dry islands and walls round them; and the forcing update of 500 tidal-database
// cells with 37 constituents. Bandwidth counts the per-cell arrays each routine streams once per
// call (the strings' cells are few beside them).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_sizes.h"
#include "boundary/boundary.h"
#include "hydro/hydro.h"
#include "support/boundaries.h"
#include "support/grids.h"

namespace {

using namespace tav;
using support::add_record;

void sized(Array1<float>& a, int n, float value) {
  a.resize(n);
  a.fill(value);
}

void set_up_basin(int n) {
  support::make_uniform_cart(n, n, 10.0f);
  hydro = HYDRO_PARAMS{};
  flow = FLOW_STATE{};
  const int nd = grid.ncellsD;
  HYDRO_ALLOC(nd, grid.nmaxfaces);
  for (Array1<float>* a : {&flow.fc, &flow.us, &flow.vs}) sized(*a, nd, 0.0f);
  fricarr = FRIC_ARRAYS{};
  for (Array1<float>* a : {&fricarr.cmann, &fricarr.cfrict, &fricarr.z0b}) sized(*a, nd, 0.0f);
  fricarr.cmann.fill(0.025f);
  fricarr.cfrict.fill(0.0025f);
  fricarr.z0b.fill(0.001f);
  flow.iwet.fill(1);
  flow.h.fill(3.0f);
  flow.hk.fill(3.0f);
  flow.visk.fill(0.2f);
  flow.u.fill(0.3f);
  flow.v.fill(-0.1f);
  for (int i = 1; i <= grid.ncells; ++i) {
    const float x = grid.x(i) / (10.0f * n), y = grid.y(i) / (10.0f * n);
    flow.p(i) = 9.81f * 0.01f * x;
    if (std::sin(40.0f * x) * std::sin(40.0f * y) > 0.9f) flow.iwet(i) = 0;  // islands
  }
  linsys.acoef.fill(1.0f);
  bnd = BC_RECORDS{};
  std::vector<std::pair<int, int>> west, east, north, south;
  for (int j = 1; j <= n; ++j) {
    west.emplace_back((j - 1) * n + 1, 4);
    east.emplace_back(j * n, 2);
  }
  for (int i = 1; i <= n; ++i) {
    south.emplace_back(i, 3);
    north.emplace_back((n - 1) * n + i, 1);
  }
  FLUX_BC& f = add_record<FLUX_BC>(west);
  f.qcur = 100.0f;
  f.inflowdir = 0.0f;
  add_record<WSE_BC>(east).wsebnd.fill(0.2f);
  TIDAL_BC& t = add_record<TIDAL_BC>(north);
  t.wsebnd.fill(0.1f);
  t.windwave = false;
  MULTI_WSEVEL_BC& v = add_record<MULTI_WSEVEL_BC>(south);
  for (Array1<float>* a : {&v.wsebnd, &v.ubnd, &v.vbnd}) a->fill(0.05f);
  BOUND_FLUX_DIST();
}

void assemble() {
  linsys.su.fill(0.0f);
  linsys.sv.fill(0.0f);
  linsys.sp.fill(-1.0f);
}

// One routine on the basin, from a freshly assembled system each time; kBytes the bytes per cell
// that it streams.
template <void (*Routine)(), int64_t kBytes>
void boundary_terms(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  set_up_basin(n);
  for (auto _ : state) {
    state.PauseTiming();
    assemble();
    state.ResumeTiming();
    Routine();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(grid.ncells) * kBytes);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
}

// Per cell: iwet, ncface, sp, spu, spv, and per face the neighbour and its iwet for the wall test
// (52 bytes); the dry cells' su, sv, u, v are few.
void bound_uv_whole() { BOUND_UV(); }
void BM_BOUND_UV(benchmark::State& state) { boundary_terms<bound_uv_whole, 52>(state); }
// Per cell: iwet (4 bytes); a dry cell's row (4 faces: acoef, neighbour iwet and p, 48 bytes) is
// the rare case.
void BM_BOUND_PP(benchmark::State& state) { boundary_terms<BOUND_PP, 4>(state); }

// The forcing update of one tidal-database boundary of 500 cells and 37 constituents: a level
// record (kind 9, one cosine per term) or a level-and-velocity record (kind 10, three cosines and
// the rotation). Items are the cell-constituent terms.
void BM_BOUND_UPDATE(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  constexpr int ncells = 500, ncon = 37;
  support::make_uniform_cart(ncells, 1, 100.0f);
  bnd = BC_RECORDS{};
  std::vector<std::pair<int, int>> south;
  for (int i = 1; i <= ncells; ++i) south.emplace_back(i, 3);
  auto tables = [&](auto& b) {
    b.ntdbcon = ncon;
    for (Array1<float>* a : {&b.tdbspeed, &b.tdbeqarg, &b.tdbnodal}) a->resize(ncon);
    for (int k = 1; k <= ncon; ++k) {
      b.tdbspeed(k) = 0.01f * static_cast<float>(k);
      b.tdbeqarg(k) = 0.1f * static_cast<float>(k);
      b.tdbnodal(k) = 1.0f;
    }
  };
  auto fill = [&](Array2<float>& a, float scale) {
    a.resize(ncells, ncon);
    for (int k = 1; k <= ncon; ++k)
      for (int j = 1; j <= ncells; ++j) a(j, k) = scale * static_cast<float>((j * 7 + k * 13) % 17);
  };
  if (kind == 9) {
    TIDAL_DB_WSE_BC& b = add_record<TIDAL_DB_WSE_BC>(south);
    tables(b);
    fill(b.tdbamp, 0.01f);
    fill(b.tdbphase, 0.3f);
  } else {
    TIDAL_DB_WSEVEL_BC& b = add_record<TIDAL_DB_WSEVEL_BC>(south);
    tables(b);
    fill(b.tdbamp, 0.01f);
    fill(b.tdbphase, 0.3f);
    fill(b.tdbuamp, 0.02f);
    fill(b.tdbuphase, 0.2f);
    fill(b.tdbvamp, 0.03f);
    fill(b.tdbvphase, 0.1f);
    b.dbangle = 20.0f;
  }
  flow_time = FLOW_TIME{};
  flow_time.ramp = 0.7f;
  flow_time.hrsofyear = 1000.0;
  float t = 0.0f;
  for (auto _ : state) {
    flow_time.timehrs = t;
    t += 0.1f;
    BOUND_UPDATE();
    benchmark::DoNotOptimize(t);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ncells) * ncon);
}

}  // namespace

BENCHMARK(BM_BOUND_UV)->Apply(grid_side_args)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BOUND_PP)->Apply(grid_side_args)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BOUND_UPDATE)->Arg(9)->Arg(10)->ArgName("kind")->UseRealTime()->Unit(benchmark::kMicrosecond);
