// The bed-layer stack below the mixing layer, once per step: what crossed the bottom of the mixing
// layer is added to or taken from layer 2, which is split when it grows thicker than the largest
// layer (the two deepest layers merging to make room) and merged with the layers below when it
// becomes thinner than the smallest. The bed below the deepest layer is taken to continue with
// the deepest layer's composition.
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "sediment/sediment.h"

namespace tav {

namespace {

// Layer 2 too thin after an exchange that left it t2 thick: it takes in layer 3, and as long as
// it stays thinner than dbmin the layers after that, until the stack runs out; the layers below
// move up and the deepest is repeated. A stack that runs out leaves layer 2 dbmin thick, made up
// from below with the deepest layer's composition. A t2 that is not a number stays so.
void merge_upwards(SED_STATE& s, int i, int nsed, int nlay, float t2, float dbmin) {
  float T = t2 + s.db1(i, 3);
  for (int k = 1; k <= nsed; ++k) s.pbk(i, k, 2) = s.db1(i, 3) * s.pbk(i, k, 3) + t2 * s.pbk(i, k, 2);
  int m = 3;  // the deepest layer taken in
  while (T < dbmin && m < nlay) {
    ++m;
    T += s.db1(i, m);
    for (int k = 1; k <= nsed; ++k) s.pbk(i, k, 2) += s.db1(i, m) * s.pbk(i, k, m);
  }
  if (T < dbmin) {
    const float w = T > 0.0f ? T : 0.0f;
    for (int k = 1; k <= nsed; ++k)
      s.pbk(i, k, 2) = (w > 0.0f ? s.pbk(i, k, 2) : 0.0f) + (dbmin - w) * s.pbk(i, k, nlay);
    T = dbmin;
  }
  s.db(i, 2) = T;
  for (int k = 1; k <= nsed; ++k) s.pbk(i, k, 2) /= T;
  // Ascending, so every layer is copied from one below it that has not moved yet.
  const int shift = m - 2;
  for (int j = 3; j <= nlay - 1; ++j) {
    const int src = j + shift < nlay ? j + shift : nlay;
    s.db(i, j) = s.db1(i, src);
    for (int k = 1; k <= nsed; ++k) s.pbk(i, k, j) = s.pbk(i, k, src);
  }
  if (shift > 1) s.db(i, nlay) = s.db1(i, nlay);
}

}  // namespace

void BEDGRAD() {
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  const int nsed = p.nsed, nlay = p.nlay;
  const float dbmin = p.BED_LAYERS_MIN_THICKNESS, dbmax = p.BED_LAYERS_MAX_THICKNESS, dbnew = p.layer_thickness_ref;
  const Array1<int>& iwet = flow.iwet;
  parallel_for(1, grid.ncells, [&](int i) {
    if (iwet(i) == 0) {
      for (int j = 1; j <= nlay; ++j) s.db(i, j) = s.db1(i, j);
      return;
    }
    // x > 0: the mixing layer took x from layer 2; x < 0: it handed -x to it.
    const float x = s.db(i, 1) - s.db1(i, 1) - s.dzb(i);
    const float t2 = s.db1(i, 2) - x;
    if (t2 >= dbmin && t2 <= dbmax) {
      s.db(i, 2) = t2;
      for (int k = 1; k <= nsed; ++k) s.pbk(i, k, 2) = (s.db1(i, 2) * s.pbk(i, k, 2) - x * s.sortwork(i, k)) / t2;
      for (int j = 3; j <= nlay; ++j) s.db(i, j) = s.db1(i, j);
    } else if (t2 > dbmax) {
      // The two deepest layers merge, the layers between move down one.
      s.db(i, nlay) = s.db1(i, nlay - 1) + s.db1(i, nlay);
      for (int k = 1; k <= nsed; ++k)
        s.pbk(i, k, nlay) =
            (s.db1(i, nlay - 1) * s.pbk(i, k, nlay - 1) + s.db1(i, nlay) * s.pbk(i, k, nlay)) / s.db(i, nlay);
      for (int j = nlay - 2; j >= 3; --j) {
        s.db(i, j + 1) = s.db1(i, j);
        for (int k = 1; k <= nsed; ++k) s.pbk(i, k, j + 1) = s.pbk(i, k, j);
      }
      if (-x > dbnew) {
        // The deposit is a layer of its own, of the previous surface's composition.
        s.db(i, 2) = -x;
        s.db(i, 3) = s.db1(i, 2);
        for (int k = 1; k <= nsed; ++k) {
          s.pbk(i, k, 3) = s.pbk(i, k, 2);
          s.pbk(i, k, 2) = s.pbk1(i, k);
        }
      } else {
        // Layer 2 splits in halves: the lower keeps the old composition, the upper holds the
        // rest of it with the deposit.
        const float h = 0.5f * t2;
        s.db(i, 2) = h;
        s.db(i, 3) = h;
        for (int k = 1; k <= nsed; ++k) {
          s.pbk(i, k, 3) = s.pbk(i, k, 2);
          s.pbk(i, k, 2) = ((x + h) * s.pbk(i, k, 2) - x * s.pbk1(i, k)) / h;
        }
      }
    } else {
      merge_upwards(s, i, nsed, nlay, t2, dbmin);
    }
  });
}

}  // namespace tav
