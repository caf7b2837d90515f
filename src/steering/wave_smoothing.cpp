// Smoothing of the wave fields before they reach the flow model: a five-point filter on the wave
// grid, new = (2 f + fE + fW + fN + fS) / 6, with a missing neighbour at an edge replaced by the
// point itself (an edge point weighs itself 3/6, a corner 4/6). The filter keeps a field's grid
// sum. It is a Jacobi sweep: every new value of a pass is formed from the old field, so the
// result does not depend on the order of the points or on the thread count.
//
// The passes alternate between the field and a scratch field of the same size kept in
// smooth_work; after an odd number of passes the two swap storage, which spares the copy back.
#include <array>
#include <utility>

#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "steering/steering.h"

namespace tav {

SMOOTH_WORK smooth_work;

namespace {

// Below this many points a grid is filtered on one thread: a parallel region and a barrier per
// pass cost more than the work. The results are the same either way.
constexpr int kParallelPoints = 4096;

// One pass over the columns jr of the plain filter, src into dst (both ni x nj).
void plain_columns(const Array2<float>& src, Array2<float>& dst, Range jr) {
  const int ni = src.size1(), nj = src.size2();
  for (int j = jr.first; j <= jr.last; ++j) {
    const OneBased<const float> f = one_based(&src(1, j));
    const OneBased<const float> fn = one_based(&src(1, j < nj ? j + 1 : nj));
    const OneBased<const float> fs = one_based(&src(1, j > 1 ? j - 1 : 1));
    const OneBased<float> d = one_based(&dst(1, j));
    if (ni == 1) {
      d[1] = (2.0f * f[1] + f[1] + f[1] + fn[1] + fs[1]) / 6.0f;
      continue;
    }
    d[1] = (2.0f * f[1] + f[2] + f[1] + fn[1] + fs[1]) / 6.0f;
    // Each point's sum keeps its order, so vector lanes give the scalar loop's bits.
#pragma omp simd
    for (int i = 2; i < ni; ++i) d[i] = (2.0f * f[i] + f[i + 1] + f[i - 1] + fn[i] + fs[i]) / 6.0f;
    d[ni] = (2.0f * f[ni] + f[ni] + f[ni - 1] + fn[ni] + fs[ni]) / 6.0f;
  }
}

// The wet-only pass: a wet point (total depth above the drying depth) takes a dry neighbour as
// its own value; a dry point keeps its value.
void wet_columns(const Array2<float>& src, Array2<float>& dst, const Array2<float>& htot, float hdry, Range jr) {
  const int ni = src.size1(), nj = src.size2();
  for (int j = jr.first; j <= jr.last; ++j) {
    for (int i = 1; i <= ni; ++i) {
      const float f = src(i, j);
      if (!(htot(i, j) > hdry)) {
        dst(i, j) = f;
        continue;
      }
      const int nb[4][2] = {
          {i < ni ? i + 1 : ni, j}, {i > 1 ? i - 1 : 1, j}, {i, j < nj ? j + 1 : nj}, {i, j > 1 ? j - 1 : 1}};
      float v = f / 3.0f;
      for (const auto& p : nb) v = v + (htot(p[0], p[1]) > hdry ? src(p[0], p[1]) : f) / 6.0f;
      dst(i, j) = v;
    }
  }
}

void fit(Array2<float>& scratch, const Array2<float>& field) {
  if (scratch.size1() != field.size1() || scratch.size2() != field.size2())
    scratch.resize(field.size1(), field.size2());
}

// `passes` passes of pass(src, dst, columns) over the fields, ping-ponging with their scratch
// fields; each pass ends at a barrier, so the next one reads finished values only.
template <int N, typename Pass>
void jacobi(std::array<Array2<float>*, N> fields, std::array<Array2<float>*, N> scratch, int passes, Pass pass) {
  for (int k = 0; k < N; ++k) fit(*scratch[k], *fields[k]);
  const int nj = fields[0]->size2();
#pragma omp parallel if (fields[0]->size() >= kParallelPoints)
  {
    const Range jr = thread_range(1, nj);
    for (int p = 0; p < passes; ++p) {
      for (int k = 0; k < N; ++k) {
        const Array2<float>& src = p % 2 == 0 ? *fields[k] : *scratch[k];
        Array2<float>& dst = p % 2 == 0 ? *scratch[k] : *fields[k];
        pass(src, dst, jr);
      }
#pragma omp barrier
    }
  }
  if (passes % 2 == 1)
    for (int k = 0; k < N; ++k) std::swap(*fields[k], *scratch[k]);
}

}  // namespace

void SMOOTH_WAVEGRID_SCAL(Array2<float>& field, int passes, int mode) {
  if (passes <= 0 || field.empty()) return;
  if (mode == 0) {
    jacobi<1>({&field}, {&smooth_work.wave1}, passes,
              [](const Array2<float>& s, Array2<float>& d, Range jr) { plain_columns(s, d, jr); });
  } else if (mode == 1) {
    const Array2<float>& htot = coupling.htot_wav;
    // Without the total depth of this grid there is no wet test to make.
    if (htot.size1() != field.size1() || htot.size2() != field.size2()) return;
    const float hdry = hydro.hdry;
    jacobi<1>({&field}, {&smooth_work.wave1}, passes,
              [&](const Array2<float>& s, Array2<float>& d, Range jr) { wet_columns(s, d, htot, hdry, jr); });
  }
}

void SMOOTH_WAVEGRID_VEC(Array2<float>& fieldx, Array2<float>& fieldy, int passes) {
  if (passes <= 0 || fieldx.empty()) return;
  jacobi<2>({&fieldx, &fieldy}, {&smooth_work.wave1, &smooth_work.wave2}, passes,
            [](const Array2<float>& s, Array2<float>& d, Range jr) { plain_columns(s, d, jr); });
}

// The mean of an active cell and its wet active face neighbours; dummy cells are neither changed
// nor read. Values of one pass go to the scratch first, then back over the field.
void SMOOTH_FLOWGRID_VAR(Array1<float>& field, int passes) {
  if (passes <= 0) return;
  Array1<float>& scratch = smooth_work.cells;
  if (scratch.size() != grid.ncellsD) scratch.resize(grid.ncellsD);
  const int ncells = grid.ncells;
  const OneBased<float> f = one_based(field);
  const OneBased<float> s = one_based(scratch);
  const OneBased<const int> nf = one_based(std::as_const(grid.ncface));
  const OneBased<const int> wet = one_based(std::as_const(flow.iwet));
#pragma omp parallel if (ncells >= kParallelPoints)
  {
    const Range r = thread_range(1, ncells);
    for (int p = 0; p < passes; ++p) {
      for (int c = r.first; c <= r.last; ++c) {
        float sum = f[c];
        int count = 1;
        for (int k = 1; k <= nf[c]; ++k) {
          const int n = grid.cell2cell(c, k);
          if (n >= 1 && n <= ncells && wet[n] == 1) {
            sum += f[n];
            ++count;
          }
        }
        s[c] = sum / static_cast<float>(count);
      }
#pragma omp barrier
      for (int c = r.first; c <= r.last; ++c) f[c] = s[c];
#pragma omp barrier
    }
  }
}

}  // namespace tav
