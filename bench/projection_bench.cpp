// PROJ_CONVERT of 10^4 and 10^6 points, geographic to UTM, to two NAD83 State Plane zones (a
// Lambert and a transverse Mercator one) and to a NAD27 zone, in points per second; beside it the
// same conversion as one batched call of the package, which must give the per-point results.
// Each pass restores the geographic input first (a copy of 8 bytes per point, inside the timing).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/stop.h"
#include "grid/grid.h"
#include "projection/proj_convert.h"
#include "projection/proj_engine.h"

namespace {

using tav::Array1;
using tav::PROJECTION_REC;

struct Target {
  int hdatum, hsystem, hzone;
  double lon, lat;  // centre of the points
};

PROJECTION_REC record(int hdatum, int hsystem, int hzone, int hunits) {
  PROJECTION_REC r;
  tav::PROJ_DEFAULT(r);
  r.hdatum = hdatum;
  r.hsystem = hsystem;
  r.hzone = hzone;
  r.hunits = hunits;
  return r;
}

// n points on a square lattice one degree across about the target's centre.
void lattice(const Target& t, int n, Array1<float>& x, Array1<float>& y) {
  x.resize(n);
  y.resize(n);
  int side = 1;
  while (side * side < n) ++side;
  for (int i = 1; i <= n; ++i) {
    x(i) = static_cast<float>(t.lon - 0.5 + ((i - 1) % side) / static_cast<double>(side));
    y(i) = static_cast<float>(t.lat - 0.5 + ((i - 1) / side) / static_cast<double>(side));
  }
}

void set_up_grid(const Target& t) {
  tav::grid = tav::GRID_DATA{};
  tav::GRID_DEFAULT();
  tav::grid.avglat = static_cast<float>(t.lat);
}

void bench_proj_convert(benchmark::State& state, Target t) {
  const int n = static_cast<int>(state.range(0));
  set_up_grid(t);
  const PROJECTION_REC geo = record(t.hdatum, 0, 0, 4), to = record(t.hdatum, t.hsystem, t.hzone, 2);
  Array1<float> x0, y0;
  lattice(t, n, x0, y0);
  Array1<float> x, y;
  try {
    for (auto _ : state) {
      x = x0;
      y = y0;
      tav::PROJ_CONVERT(geo, to, n, x, y);
      benchmark::DoNotOptimize(x.data());
    }
  } catch (const tav::RunStop&) {
    state.SkipWithError("conversion stopped");
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetBytesProcessed(state.iterations() * n * int64_t{16});  // two floats in, two out
}

// The package operation behind the same conversion, over the whole list in one call.
const tav::GeoGridOp* operation_of(const Target& t) {
  if (t.hsystem == 2) return tav::spcs_operation(t.hdatum, t.hzone);
  return tav::utm_operation(3, 6.0 * t.hzone - 183.0, false);
}

void bench_batched(benchmark::State& state, Target t) {
  const int n = static_cast<int>(state.range(0));
  set_up_grid(t);
  const tav::GeoGridOp* op = operation_of(t);
  Array1<float> xf, yf;
  lattice(t, n, xf, yf);
  std::vector<double> x0(xf.begin(), xf.end()), y0(yf.begin(), yf.end());
  // The batched results must be PROJ_CONVERT's, point for point.
  {
    std::vector<double> x = x0, y = y0;
    op->forward_batch(x.data(), y.data(), x.size());
    Array1<float> px = xf, py = yf;
    try {
      tav::PROJ_CONVERT(record(t.hdatum, 0, 0, 4), record(t.hdatum, t.hsystem, t.hzone, 2), n, px,
                        py);
    } catch (const tav::RunStop&) {
      state.SkipWithError("conversion stopped");
      return;
    }
    for (int i = 1; i <= n; ++i) {
      const size_t k = static_cast<size_t>(i - 1);
      if (static_cast<float>(x[k]) != px(i) || static_cast<float>(y[k]) != py(i)) {
        state.SkipWithError(("batched result differs at point " + std::to_string(i)).c_str());
        return;
      }
    }
  }
  std::vector<double> x, y;
  for (auto _ : state) {
    x = x0;
    y = y0;
    op->forward_batch(x.data(), y.data(), x.size());
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetBytesProcessed(state.iterations() * n * int64_t{32});  // two doubles in, two out
}

const Target kGeoToUtm{1, 1, 10, -122.3, 47.6};
const Target kGeoToLambert{1, 2, 4601, -122.3, 47.6};  // Washington North
const Target kGeoToTm{1, 2, 901, -80.5, 27.0};         // Florida East
const Target kNad27GeoToSp{0, 2, 4204, -98.0, 28.5};   // Texas South Central

}  // namespace

#define TAV_PROJ_BENCH(name, target)                                                          \
  BENCHMARK_CAPTURE(bench_proj_convert, name, target)                                         \
      ->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);                              \
  BENCHMARK_CAPTURE(bench_batched, name, target)                                              \
      ->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)

TAV_PROJ_BENCH(geo_to_utm, kGeoToUtm);
TAV_PROJ_BENCH(geo_to_sp_lambert, kGeoToLambert);
TAV_PROJ_BENCH(geo_to_sp_tm, kGeoToTm);
TAV_PROJ_BENCH(nad27_geo_to_sp, kNad27GeoToSp);
