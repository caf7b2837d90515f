// Bed change of several size classes together with the composition of the mixing layer, cell by
// cell in closed form: each class's capacity follows its surface fraction, and that fraction
// follows the bed change of every class. The composition is relaxed halfway towards the new
// value; the largest change of a fraction tells the step whether its iterations have settled.
#include <cfloat>
#include <cmath>
#include <vector>

#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "sediment/sediment.h"
#include "services/run_records.h"

namespace tav {

void BEDCHANGESORT() {
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  const int nsed = p.nsed;
  const float F = p.MORPH_ACCEL_FACTOR * flow_time.dt;
  const float rhob = p.SEDIMENT_DENSITY * p.solid_fraction;  // dry bulk density
  const Array1<int>& iwet = flow.iwet;
  std::vector<float> part(static_cast<size_t>(omp_get_max_threads()), -FLT_MAX);
  const int used = parallel_parts(1, grid.ncells, [&](int t, int, Range r) {
    const size_t ns = static_cast<size_t>(nsed);
    std::vector<float> R(ns), a(ns), D(ns), N(ns), M(ns), ND(ns), MD(ns), pold(ns);
    float emax = -FLT_MAX;
    for (int i = r.first; i <= r.last; ++i) {
      if (iwet(i) == 0) {
        s.dzb(i) = 0.0f;
        for (int k = 1; k <= nsed; ++k) s.dzbk(i, k) = 0.0f;
        continue;
      }
      const float d = s.db(i, 1), d1 = s.db1(i, 1);
      // The bottom of the mixing layer moved by t with the bed change of the last iterate; t > 0
      // reaches into layer 2.
      const float tx = d - d1 - s.dzb(i);
      const bool up = tx <= 0.0f;  // a t that is not a number takes layer 2
      for (int k = 1; k <= nsed; ++k) s.sortwork(i, k) = up ? s.pbk1(i, k) : s.pbk(i, k, 2);
      for (int k = 1; k <= nsed; ++k) {
        const size_t q = static_cast<size_t>(k - 1);
        const float pk = s.pbk(i, k, 1);
        pold[q] = pk;
        // A class absent from the surface has no capacity to divide: the bed of that class alone
        // has the potential capacity, which the quotient equals wherever it is defined.
        R[q] = pk == 0.0f ? s.CtstarP(i, k) : s.Ctkstar(i, k) / pk;
        a[q] = s.wsfall(k) * s.alphat(i);
        D[q] = F * a[q] * R[q] + rhob * d;
        N[q] = F * (s.Sb(i, k) * d +
                    a[q] * (d * s.Ctk(i, k) - R[q] * ((d - d1) * s.sortwork(i, k) + d1 * s.pbk1(i, k))));
        M[q] = F * s.sortwork(i, k) * a[q] * R[q];
        ND[q] = N[q] / D[q];
        MD[q] = M[q] / D[q];
      }
      float sn = 0.0f, sm = 0.0f;
      for (size_t q = 0; q < ns; ++q) {
        sn += ND[q];
        sm += MD[q];
      }
      const float dzb = sn / (1.0f - sm);
      s.dzb(i) = dzb;
      float sum = 0.0f;
      for (int k = 1; k <= nsed; ++k) {
        const size_t q = static_cast<size_t>(k - 1);
        const float dzbk = (M[q] * dzb + N[q]) / D[q];
        s.dzbk(i, k) = dzbk;
        const float pnew = (tx * s.sortwork(i, k) + d1 * s.pbk1(i, k) + dzbk) / d;
        float pk = 0.5f * pnew + 0.5f * pold[q];
        if (pk < 1e-20f) pk = 1e-20f;  // a value that is not a number stays
        R[q] = pk;                     // the relaxed fraction, before normalising
        sum += pk;
      }
      float ecell = -FLT_MAX;
      for (int k = 1; k <= nsed; ++k) {
        const size_t q = static_cast<size_t>(k - 1);
        const float pk = R[q] / sum;
        s.pbk(i, k, 1) = pk;
        const float e = std::fabs(pk - pold[q]);
        if (e > ecell) ecell = e;
      }
      if (ecell > emax) emax = ecell;
    }
    part[static_cast<size_t>(t)] = emax;
  });
  // Maxima are exact: the result does not depend on how the cells were divided.
  float e = sedstep.errpbk;
  for (int t = 0; t < used; ++t)
    if (part[static_cast<size_t>(t)] > e) e = part[static_cast<size_t>(t)];
  sedstep.errpbk = e;
}

}  // namespace tav
