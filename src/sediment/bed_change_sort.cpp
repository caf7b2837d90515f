// Bed change of several size classes together with the composition of the mixing layer, cell by
// cell in closed form: each class's capacity follows its surface fraction, and that fraction
// follows the bed change of every class. The composition is relaxed halfway towards the new
// value; the largest change of a fraction tells the step whether its iterations have settled.
//
// The class arrays are planes of cells, so a thread takes its cells in blocks and runs each
// class over a block: every class loop streams its planes, and each cell sees the arithmetic of
// the cell-by-cell form in the same order (the sums over the classes in class order).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "sediment/sediment.h"
#include "services/run_records.h"

namespace tav {

namespace {

constexpr int kBlock = 256;  // cells of a block: its work arrays stay in the first-level cache

OneBased<float> plane(Array2<float>& a, int k) { return one_based(&a(1, k)); }
OneBased<float> plane(Array3<float>& a, int k, int j) { return one_based(&a(1, k, j)); }

}  // namespace

void BEDCHANGESORT() {
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  const int nsed = p.nsed;
  const float F = p.MORPH_ACCEL_FACTOR * flow_time.dt;
  const float rhob = p.SEDIMENT_DENSITY * p.solid_fraction;  // dry bulk density
  const OneBased<int> iwet = one_based(flow.iwet);
  const OneBased<float> db = plane(s.db, 1), db1 = plane(s.db1, 1), dzbc = one_based(s.dzb);
  const OneBased<float> alphat = one_based(s.alphat);
  std::vector<float> part(static_cast<size_t>(omp_get_max_threads()), -FLT_MAX);
  const int used = parallel_parts(1, grid.ncells, [&](int t, int, Range r) {
    // Per block: the exchange, the class sums and the new bed change of each cell; per class and
    // cell: D, N, M and the entry and relaxed fractions.
    const size_t ns = static_cast<size_t>(nsed), nb = static_cast<size_t>(kBlock);
    std::vector<float> tx(nb), sn(nb), sm(nb), dz(nb), sum(nb), ecell(nb);
    std::vector<float> D(ns * nb), N(ns * nb), M(ns * nb), pold(ns * nb), prel(ns * nb);
    float emax = -FLT_MAX;
    for (int b0 = r.first; b0 <= r.last; b0 += kBlock) {
      const int b1 = std::min(b0 + kBlock - 1, r.last);
      const int nc = b1 - b0 + 1;
      for (int c = 0; c < nc; ++c) {
        const int i = b0 + c;
        // The bottom of the mixing layer moved by t with the bed change of the last iterate;
        // t > 0 reaches into layer 2.
        tx[static_cast<size_t>(c)] = db[i] - db1[i] - dzbc[i];
        sn[static_cast<size_t>(c)] = 0.0f;
        sm[static_cast<size_t>(c)] = 0.0f;
      }
      for (int k = 1; k <= nsed; ++k) {
        const OneBased<float> pb = plane(s.pbk, k, 1), pb2 = plane(s.pbk, k, 2), xw = plane(s.sortwork, k);
        const OneBased<float> p1 = plane(s.pbk1, k), cstar = plane(s.Ctkstar, k), cap = plane(s.CtstarP, k),
                                    ck = plane(s.Ctk, k), sb = plane(s.Sb, k);
        const float ws = s.wsfall(k);
        const size_t o = static_cast<size_t>(k - 1) * nb;
        for (int c = 0; c < nc; ++c) {
          const int i = b0 + c;
          if (iwet[i] == 0) continue;
          const size_t q = o + static_cast<size_t>(c);
          const float d = db[i], d1 = db1[i];
          // A t that is not a number takes layer 2.
          const float xk = tx[static_cast<size_t>(c)] <= 0.0f ? p1[i] : pb2[i];
          xw[i] = xk;
          const float pk = pb[i];
          pold[q] = pk;
          // A class absent from the surface has no capacity to divide: the bed of that class
          // alone has the potential capacity, which the quotient equals wherever it is defined.
          const float Rk = pk == 0.0f ? cap[i] : cstar[i] / pk;
          const float a = ws * alphat[i];
          const float Dk = F * a * Rk + rhob * d;
          const float Nk = F * (sb[i] * d + a * (d * ck[i] - Rk * ((d - d1) * xk + d1 * p1[i])));
          const float Mk = F * xk * a * Rk;
          D[q] = Dk;
          N[q] = Nk;
          M[q] = Mk;
          sn[static_cast<size_t>(c)] += Nk / Dk;
          sm[static_cast<size_t>(c)] += Mk / Dk;
        }
      }
      for (int c = 0; c < nc; ++c) {
        const int i = b0 + c;
        const size_t cc = static_cast<size_t>(c);
        if (iwet[i] == 0) {
          dzbc[i] = 0.0f;
          continue;
        }
        dz[cc] = sn[cc] / (1.0f - sm[cc]);
        dzbc[i] = dz[cc];
        sum[cc] = 0.0f;
        ecell[cc] = -FLT_MAX;
      }
      for (int k = 1; k <= nsed; ++k) {
        const OneBased<float> dzbk = plane(s.dzbk, k);
        const OneBased<float> p1 = plane(s.pbk1, k), xw = plane(s.sortwork, k);
        const size_t o = static_cast<size_t>(k - 1) * nb;
        for (int c = 0; c < nc; ++c) {
          const int i = b0 + c;
          if (iwet[i] == 0) {
            dzbk[i] = 0.0f;
            continue;
          }
          const size_t q = o + static_cast<size_t>(c), cc = static_cast<size_t>(c);
          const float dk = (M[q] * dz[cc] + N[q]) / D[q];
          dzbk[i] = dk;
          const float pnew = (tx[cc] * xw[i] + db1[i] * p1[i] + dk) / db[i];
          float pk = 0.5f * pnew + 0.5f * pold[q];
          if (pk < 1e-20f) pk = 1e-20f;  // a value that is not a number stays
          prel[q] = pk;
          sum[cc] += pk;
        }
      }
      for (int k = 1; k <= nsed; ++k) {
        const OneBased<float> pb = plane(s.pbk, k, 1);
        const size_t o = static_cast<size_t>(k - 1) * nb;
        for (int c = 0; c < nc; ++c) {
          const int i = b0 + c;
          if (iwet[i] == 0) continue;
          const size_t q = o + static_cast<size_t>(c), cc = static_cast<size_t>(c);
          const float pk = prel[q] / sum[cc];
          pb[i] = pk;
          const float e = std::fabs(pk - pold[q]);
          if (e > ecell[cc]) ecell[cc] = e;
        }
      }
      for (int c = 0; c < nc; ++c)
        if (iwet[b0 + c] != 0 && ecell[static_cast<size_t>(c)] > emax) emax = ecell[static_cast<size_t>(c)];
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
