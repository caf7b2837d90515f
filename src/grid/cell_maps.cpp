// Full-grid IDs, which the user's files and cards use, against active cell numbers, which every
// computation uses. Full-grid output marks cells without a value with -999.
#include <numeric>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"

namespace tav {

namespace {

constexpr float kNoData = -999.0f;

// indmap for a full-grid ID; 0 for an inactive cell and for an ID the grid does not have.
int active_cell(int id) {
  // Both bounds are tested before the lookup, so an ID taken from input cannot index past indmap
  // even where the map is shorter than ncellsfull.
  if (id < 1 || id > grid.ncellsfull || id > grid.indmap.ubound()) return 0;
  return grid.indmap(id);
}

// Mode 1 passes each active cell; any other mode passes only those with iwet 1, so the rest keep
// kNoData in the output.
bool written(int k, int mode) { return mode == 1 || flow.iwet(k) == 1; }

}  // namespace

// A number outside idmap comes back unchanged, so with an empty map the number itself is shown.
int shown_cell_id(int i) {
  return i >= 1 && i <= grid.idmap.ubound() ? grid.idmap(i) : i;
}

int file_cell_number(int i) { return i >= 1 && i <= grid.filenum.ubound() ? grid.filenum(i) : i; }

// Inverts filenum: filenum(1) = 3 gives order[3] = 1. The identity filled in first stands where
// filenum is empty.
std::vector<int> cells_in_file_order() {
  std::vector<int> order(static_cast<size_t>(grid.ncellsD) + 1);
  std::iota(order.begin(), order.end(), 0);
  for (int i = 1; i <= grid.filenum.ubound(); ++i) order[static_cast<size_t>(grid.filenum(i))] = i;
  return order;
}

// Converts the list in place, so it must run once per list: a second call would take active
// numbers for full-grid IDs.
void CHECK_CELL_ID(int n, Array1<int>& ids) {
  for (int i = 1; i <= n; ++i) {
    const int k = active_cell(ids(i));
    if (k != 0) {
      ids(i) = k;
      continue;
    }
    fatal_stop(Channel::Console,
               {"ERROR: Invalid cell ID: " + list_item(ids(i)), " Reference to inactive cell",
                " Check all cell references including ", " cell strings and structures."},
               "Press any key to continue");
  }
}

// The fill comes first because the loop skips inactive and unwritten cells, which then hold
// kNoData.
void ACT2FULL_SCAL(const Array1<float>& src, Array1<float>& dst, int mode) {
  dst.resize(grid.ncellsfull);
  dst.fill(kNoData);
  for (int m = 1; m <= grid.ncellsfull; ++m) {
    const int k = grid.indmap(m);
    if (k != 0 && written(k, mode)) dst(m) = src(k);
  }
}

void ACT2FULL_VEC(const Array1<float>& u, const Array1<float>& v, Array2<float>& dst, int mode) {
  dst.resize(2, grid.ncellsfull);
  dst.fill(kNoData);
  for (int m = 1; m <= grid.ncellsfull; ++m) {
    const int k = grid.indmap(m);
    if (k == 0 || !written(k, mode)) continue;
    dst(1, m) = u(k);
    dst(2, m) = v(k);
  }
}

// dst is not resized here: the caller must have sized it for the active cells. Values of inactive
// cells are dropped.
void FULL2ACT_SCAL(const Array1<float>& src, Array1<float>& dst) {
  for (int m = 1; m <= grid.ncellsfull; ++m) {
    const int k = grid.indmap(m);
    if (k != 0) dst(k) = src(m);
  }
}

void FULL2ACT_VEC(const Array2<float>& src, Array1<float>& u, Array1<float>& v) {
  for (int m = 1; m <= grid.ncellsfull; ++m) {
    const int k = grid.indmap(m);
    if (k == 0) continue;
    u(k) = src(1, m);
    v(k) = src(2, m);
  }
}

}  // namespace tav
