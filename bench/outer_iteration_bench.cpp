// One outer iteration's assembly and correction on 10^4 to 10^6 cells at 1, 2, 4 and 8 threads:
// COEFFSOURCESINK_UV (hybrid weighting), COEFSOURCESINK_PP with the plain face fluxes on a
// Cartesian basin and with the skewed-face fluxes on a distorted triangle mesh, and PVFC on both.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>

#include "bench_sizes.h"
#include "kernel_setup.h"
#include "boundary/boundary.h"
#include "hydro/hydro.h"
#include "numerics/der_lib.h"
#include "numerics/intp_lib.h"
#include "services/run_records.h"
#include "support/grids.h"

namespace {

using namespace tav;

// A closed basin at rest with a smooth level and current, every active cell wet.
void set_up(int side, bool mesh) {
  if (mesh) support::make_tri_mesh(static_cast<int>(side / std::sqrt(2.0)), 10.0f, 0.2f);
  else support::make_uniform_cart(side, side, 10.0f);
  support::numerics_state();
  hydro = HYDRO_PARAMS{};
  hydro.relax(2) = hydro.relax(3) = 0.8f;
  hydro.skewcorr = mesh;
  flow_time = FLOW_TIME{};
  flow_time.dt = 20.0f;
  flow_time.ramp = 1.0f;
  LINSYS_ALLOC(grid.ncellsD, grid.nmaxfaces);
  const int nd = grid.ncellsD;
  for (Array1<float>* a : {&fricarr.cfrict, &fricarr.uelwc, &fricarr.fricsink, &fricarr.bedslopefac}) a->resize(nd);
  for (Array1<float>* a : {&flow.fc, &flow.us, &flow.vs}) a->resize(nd);
  for (int i = 1; i <= nd; ++i) {
    const float x = grid.x(i) * 0.01f, y = grid.y(i) * 0.013f;
    grid.zb(i) = -3.0f;
    flow.p(i) = flow.p1(i) = 0.5f * std::sin(x + y);
    flow.h(i) = flow.h1(i) = flow.p(i) / 9.81f + 3.0f;
    flow.u(i) = flow.u1(i) = 0.5f * std::cos(y);
    flow.v(i) = flow.v1(i) = 0.3f * std::sin(x);
    flow.fc(i) = 1e-4f;
    fricarr.cfrict(i) = 0.003f;
    fricarr.uelwc(i) = 0.5f;
    flow.pp(i) = 1e-3f * std::cos(x - y);
  }
  for (int i = grid.ncells + 1; i <= nd; ++i) flow.iwet(i) = 0;
  support::open_boundary({});
  grid.zbk.resize(grid.ncellsD, grid.nmaxfaces);
  INTP_CELL2FACE(grid.zb, 0, grid.zbk);
  FLOW_GRAD_INTERP();
  flow.visk.fill(0.3f);
  FLOW_CONVFLUX();
  FLOW_SRCSNK_STATIC();
}

int64_t face_slots() {
  int64_t n = 0;
  for (int i = 1; i <= grid.ncells; ++i) n += grid.ncface(i);
  return n;
}

void report(benchmark::State& state, int64_t cell_bytes, int64_t slot_bytes) {
  state.SetBytesProcessed(state.iterations() * (grid.ncells * cell_bytes + face_slots() * slot_bytes));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
  omp_set_num_threads(1);
}

void BM_COEFFSOURCESINK_UV(benchmark::State& state) {
  set_up(static_cast<int>(state.range(0)), false);
  omp_set_num_threads(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    COEFFSOURCESINK_UV(ACOEF_HYBRID);
    benchmark::DoNotOptimize(linsys.acoef.data());
  }
  // Per cell: area, h, u, v, fc, dpx, dpy, su0, sv0, sp0, cfrict, uelwc read, su, sv, sp,
  // fricsink written (16 words); per slot visk, hk, dsxy, flux read, acoef written (5 words).
  report(state, 64, 20);
}

void pp(benchmark::State& state, bool mesh) {
  set_up(static_cast<int>(state.range(0)), mesh);
  COEFFSOURCESINK_UV(ACOEF_HYBRID);
  const FaceArray<float> a = linsys.acoef;
  const Array1<float> sp = linsys.sp;
  omp_set_num_threads(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    linsys.acoef = a;
    linsys.sp = sp;
    state.ResumeTiming();
    COEFSOURCESINK_PP();
    benchmark::DoNotOptimize(linsys.su.data());
  }
  // Per cell: about 16 words read and written over the passes; per slot: acoef read and written
  // twice, the face geometry (ds, dn, fnx, fny, fintp, hk, neighbour, twin) and flux (14 words);
  // the skewed routine adds its two gradients and the offsets.
  report(state, 64, mesh ? 80 : 56);
}
void BM_COEFSOURCESINK_PP_NOSKEW(benchmark::State& state) { pp(state, false); }
void BM_COEFSOURCESINK_PP_SKEW(benchmark::State& state) { pp(state, true); }

// PVFC as the flow step calls it: the Cartesian basin without its velocity gradients, the mesh
// with them and with the skewed parts of its faces (the corrected gradients of pp, u and v).
void pvfc(benchmark::State& state, bool mesh) {
  set_up(static_cast<int>(state.range(0)), mesh);
  COEFFSOURCESINK_UV(ACOEF_HYBRID);
  COEFSOURCESINK_PP();
  const Array1<float> p = flow.p, u = flow.u, v = flow.v, ppv = flow.pp;
  const Array1<float> dppx = flow.dppx, dppy = flow.dppy, dux = flow.dux, duy = flow.duy, dvx = flow.dvx,
                      dvy = flow.dvy;
  omp_set_num_threads(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    flow.p = p;
    flow.u = u;
    flow.v = v;
    flow.pp = ppv;
    // The corrected gradients start from the same lagged values in every call.
    flow.dppx = dppx;
    flow.dppy = dppy;
    flow.dux = dux;
    flow.duy = duy;
    flow.dvx = dvx;
    flow.dvy = dvy;
    state.ResumeTiming();
    PVFC(mesh);
    benchmark::DoNotOptimize(flow.flux.data());
  }
  // Per cell: the pp gradient (about 8 words), u, v, h, dcoef, dsum, p, pp, zb (12 words); per
  // slot: acoef, flux, neighbour and twin (5 words). On the mesh the gradients of pp, u and v as
  // gradient_bytes counts them (lists, corrections and lagged copies) instead of the 8 words,
  // and the skewed part's offsets (4 words a slot).
  const int64_t grads = mesh ? bench::gradient_bytes(1) + bench::gradient_bytes(2) : 0;
  report(state, mesh ? 48 : 80, mesh ? 36 : 20);
  state.SetBytesProcessed(state.bytes_processed() + state.iterations() * grads);
}
void BM_PVFC(benchmark::State& state) { pvfc(state, false); }
void BM_PVFC_MESH(benchmark::State& state) { pvfc(state, true); }

void sizes(benchmark::internal::Benchmark* b) {
  b->ArgsProduct({bench_grid_sides(), bench_smoke() ? std::vector<int64_t>{1, 2} : std::vector<int64_t>{1, 2, 4, 8}})
      ->ArgNames({"side", "threads"})
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_COEFFSOURCESINK_UV)->Apply(sizes);
BENCHMARK(BM_COEFSOURCESINK_PP_NOSKEW)->Apply(sizes);
BENCHMARK(BM_COEFSOURCESINK_PP_SKEW)->Apply(sizes);
BENCHMARK(BM_PVFC)->Apply(sizes);
BENCHMARK(BM_PVFC_MESH)->Apply(sizes);
