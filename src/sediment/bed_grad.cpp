// The bed-layer stack below the mixing layer, once per step: what crossed the bottom of the mixing
// layer is added to or taken from layer 2, which is split when it grows thicker than the largest
// layer (the two deepest layers merging to make room) and merged with the layers below when it
// becomes thinner than the smallest. The bed below the deepest layer is taken to continue with
// the deepest layer's composition.
//
// A thread takes its cells in blocks: first the thicknesses and the case of every cell of the
// block, then the compositions class by class, so that each class loop streams its own layers'
// planes of cells rather than every plane at once.
#include <algorithm>
#include <vector>

#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "sediment/sediment.h"

namespace tav {

namespace {

constexpr int kBlock = 256;

// What became of a cell's layer 2.
enum Kind : unsigned char {
  kDry,
  kWithin,    // stays within its limits and takes the exchange
  kNewLayer,  // too thick, the deposit becomes a layer of its own
  kSplit,     // too thick, split in halves
  kMerged     // too thin (or not a number): merged with the layers below
};

// Per cell of a block: its case, the exchange x, layer 2's thickness after the exchange t2, and
// for a merge the deepest layer taken in, the thickness reached before any top-up (w, at least 0)
// and whether the stack ran out.
struct CellCase {
  Kind kind;
  bool ran_out;
  int deepest;
  float x, t2, w, T;
};

}  // namespace

void BEDGRAD() {
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  const int nsed = p.nsed, nlay = p.nlay;
  const float dbmin = p.BED_LAYERS_MIN_THICKNESS, dbmax = p.BED_LAYERS_MAX_THICKNESS, dbnew = p.layer_thickness_ref;
  const Array1<int>& iwet = flow.iwet;
  parallel_parts(1, grid.ncells, [&](int, int, Range r) {
    std::vector<CellCase> cs(static_cast<size_t>(kBlock));
    for (int b0 = r.first; b0 <= r.last; b0 += kBlock) {
      const int b1 = std::min(b0 + kBlock - 1, r.last);
      for (int i = b0; i <= b1; ++i) {
        CellCase& c = cs[static_cast<size_t>(i - b0)];
        if (iwet(i) == 0) {
          // Every previous thickness comes back, the mixing layer's included.
          c.kind = kDry;
          for (int j = 1; j <= nlay; ++j) s.db(i, j) = s.db1(i, j);
          continue;
        }
        // x > 0: the mixing layer took x from layer 2; x < 0: it handed -x to it.
        const float x = s.db(i, 1) - s.db1(i, 1) - s.dzb(i);
        const float t2 = s.db1(i, 2) - x;
        c.x = x;
        c.t2 = t2;
        if (t2 >= dbmin && t2 <= dbmax) {
          c.kind = kWithin;
          s.db(i, 2) = t2;
          for (int j = 3; j <= nlay; ++j) s.db(i, j) = s.db1(i, j);
        } else if (t2 > dbmax) {
          // The two deepest layers merge, the layers between move down one.
          s.db(i, nlay) = s.db1(i, nlay - 1) + s.db1(i, nlay);
          for (int j = nlay - 2; j >= 3; --j) s.db(i, j + 1) = s.db1(i, j);
          if (-x > dbnew) {
            c.kind = kNewLayer;
            s.db(i, 2) = -x;
            s.db(i, 3) = s.db1(i, 2);
          } else {
            c.kind = kSplit;
            s.db(i, 2) = 0.5f * t2;
            s.db(i, 3) = 0.5f * t2;
          }
        } else {
          // Layer 2 takes in layer 3, and while it stays thinner than dbmin the layers after
          // that, until the stack runs out; a stack that runs out leaves it dbmin thick, made up
          // from below. A t2 that is not a number stays so.
          c.kind = kMerged;
          float T = t2 + s.db1(i, 3);
          int m = 3;
          while (T < dbmin && m < nlay) {
            ++m;
            T += s.db1(i, m);
          }
          c.ran_out = T < dbmin;
          c.w = T > 0.0f ? T : 0.0f;
          if (c.ran_out) T = dbmin;
          c.T = T;
          c.deepest = m;
          s.db(i, 2) = T;
          const int shift = m - 2;
          for (int j = 3; j <= nlay - 1; ++j) s.db(i, j) = s.db1(i, std::min(j + shift, nlay));
          if (shift > 1) s.db(i, nlay) = s.db1(i, nlay);
        }
      }
      for (int k = 1; k <= nsed; ++k) {
        for (int i = b0; i <= b1; ++i) {
          const CellCase& c = cs[static_cast<size_t>(i - b0)];
          switch (c.kind) {
            case kDry: break;
            case kWithin:
              s.pbk(i, k, 2) = (s.db1(i, 2) * s.pbk(i, k, 2) - c.x * s.sortwork(i, k)) / c.t2;
              break;
            case kNewLayer:
            case kSplit: {
              s.pbk(i, k, nlay) =
                  (s.db1(i, nlay - 1) * s.pbk(i, k, nlay - 1) + s.db1(i, nlay) * s.pbk(i, k, nlay)) / s.db(i, nlay);
              // Downwards, so every layer is copied before it is overwritten.
              for (int j = nlay - 2; j >= 3; --j) s.pbk(i, k, j + 1) = s.pbk(i, k, j);
              const float old2 = s.pbk(i, k, 2);
              s.pbk(i, k, 3) = old2;
              if (c.kind == kNewLayer) {
                // The deposit has the previous surface's composition.
                s.pbk(i, k, 2) = s.pbk1(i, k);
              } else {
                // The upper half holds the rest of the old layer 2 with the deposit.
                const float h = 0.5f * c.t2;
                s.pbk(i, k, 2) = ((c.x + h) * old2 - c.x * s.pbk1(i, k)) / h;
              }
              break;
            }
            case kMerged: {
              float v = s.db1(i, 3) * s.pbk(i, k, 3) + c.t2 * s.pbk(i, k, 2);
              for (int j = 4; j <= c.deepest; ++j) v += s.db1(i, j) * s.pbk(i, k, j);
              if (c.ran_out) v = (c.w > 0.0f ? v : 0.0f) + (dbmin - c.w) * s.pbk(i, k, nlay);
              s.pbk(i, k, 2) = v / c.T;
              // Upwards, so every layer is copied from one below it that has not moved yet.
              const int shift = c.deepest - 2;
              for (int j = 3; j <= nlay - 1; ++j) s.pbk(i, k, j) = s.pbk(i, k, std::min(j + shift, nlay));
              break;
            }
          }
        }
      }
    }
  });
}

}  // namespace tav
