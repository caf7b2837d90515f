// Per-cell scratch fields of the output writers: filled in parallel over every cell 1..ncellsD,
// and fields that their module has not allocated yet read as zeros (a module still being set up
// must not crash the output).
#pragma once

#include "core/array.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "numerics/der_lib.h"
#include "sediment/sediment.h"

namespace tav {

// s = f(i) for every cell 1..ncellsD.
template <typename F>
Array1<float>& fill_cells(Array1<float>& s, F f) {
  const int n = grid.ncellsD;
  if (s.size() != n) s.resize(n);
  const auto x = one_based(s);
#pragma omp parallel
  {
    const Range r = thread_range(1, n);
    for (int i = r.first; i <= r.last; ++i) x[i] = f(i);
  }
  return s;
}

inline float cell_value(const Array1<float>& a, int i) { return i <= a.size() ? a(i) : 0.0f; }

// Fraction of size class k in bed layer 1 at cell c; 0 where the bed is not set up.
inline float top_fraction(int c, int k) {
  const Array3<float>& p = sedstate.pbk;
  return c <= p.size1() && k <= p.size2() && p.size3() >= 1 ? p(c, k, 1) : 0.0f;
}

// Suspended concentration rs Ct, 0 at a dry cell.
inline float suspended_conc(int c, int iwet) {
  return cell_value(sedstate.rs, c) * cell_value(sedstate.Ct, c) * static_cast<float>(iwet);
}

// a itself when it covers every cell, else s filled from it with zeros beyond its end.
inline const Array1<float>& cell_field_or_zero(Array1<float>& s, const Array1<float>& a) {
  if (a.size() >= grid.ncellsD) return a;
  return fill_cells(s, [&](int i) { return cell_value(a, i); });
}

// Second derivatives of velocity component comp (0 u, 1 v) from its stored gradients: d2/dx2
// into dxx and d2/dy2 into dyy at the wet active cells, zeros elsewhere.
inline void velocity_curvature(int comp, Array1<float>& dxx, Array1<float>& dyy) {
  const Array1<float>& gx = comp == 0 ? flow.dux : flow.dvx;
  const Array1<float>& gy = comp == 0 ? flow.duy : flow.dvy;
  dxx.resize(grid.ncellsD);
  dyy.resize(grid.ncellsD);
  dxx.fill(0.0f);
  dyy.fill(0.0f);
  for (int i = 1; i <= grid.ncells; ++i)
    if (flow.iwet(i) == 1) DERXY_CELL(i, gx, gy, dxx(i), dyy(i));
}

}  // namespace tav
