// Horizontal eddy viscosity. The cell value is a constant C0 plus, by the turbulence model, a
// bottom-shear term Cb u* h (Falconer: Cb Cd U h), a horizontal-shear term of the strain rate
// S = sqrt(2 ux^2 + 2 vy^2 + (uy + vx)^2) (Smagorinsky-like with the mean cell area, or a mixing
// length 0.41 min(wall distance, Ch h)), and with waves Cw H Ub + Cbr h (D / rho)^0.33333; it is
// capped at vmax (the constant model is neither given wave terms nor capped). Near dry cells and
// dummies the value is extended from the interior, then interpolated to the faces (0 where a side
// is dry) and zeroed around rubble mounds.
//
// The edge extension writes neighbours in place; it runs on one thread in increasing cell order
// so that the result does not depend on the thread count.
#include <algorithm>
#include <cmath>
#include <vector>

#include "boundary/boundary.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/friction.h"
#include "hydro/hydro.h"
#include "numerics/intp_lib.h"
#include "processes/processes.h"
#include "processes/structures.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"

namespace tav {

namespace {

enum Model { kNone = -1, kConstant = 0, kFalconer = 1, kParabolic = 2, kSubgridWu = 3, kMixingLength = 4, kSubgrid = 5 };

// The cells the edge extension acts on: wet cells facing a dry cell or a dummy, and the cells of
// the wet edge, each list ascending.
struct EdgeCells {
  std::vector<int> facing, edge;
};

bool faces_dry_or_dummy(int i) {
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  if (f.iwet(i) != 1) return false;
  for (int k = 1; k <= g.ncface(i); ++k) {
    const int nb = g.cell2cell(i, k);
    if (f.iwet(nb) != 1 || nb > g.ncells) return true;
  }
  return false;
}

// The edge cells found by each thread in the last pass, each list ascending (runs taken in any
// order are put in order before use); edge_cells joins them.
std::vector<EdgeCells> edge_parts;
EdgeCells edge_cells;

// The cell values of lo..hi (none without a model), and in the same pass the edge cells among
// them (they depend only on the wet state, which the values do not change): one pass, where
// three regions would do.
template <int M, bool Waves>
void cell_values(int lo, int hi) {
  const HYDRO_PARAMS& hp = hydro;
  FLOW_STATE& f = flow;
  const FRIC_ARRAYS& a = fricarr;
  const WAVE_FORCING_FIELDS& w = wavefields;
  const float c0 = hp.visconst, cb = hp.viscbot, ch = hp.vischor, cw = hp.viscwave, cbr = hp.viscbrk;
  const float vmax = hp.viscmax, vishor2 = hp.vishor2, vishor4 = hp.vishor4, rho = hp.rhow;
  const auto value = [&](int i) {
    if constexpr (M == kConstant) {
      return c0;
    }
    if constexpr (M >= kSubgridWu) {
      if (f.iwet(i) != 1) return 1.0e-6f;
    }
    const float h = f.h(i);
    float v = 0.0f;
    if constexpr (M == kFalconer) {
      v = c0 + cb * a.cfrict(i) * f.uv(i) * h;
    } else if constexpr (M == kParabolic) {
      v = c0 + cb * a.ustar(i) * h;
    } else {
      const float sxy = 0.5f * (f.duy(i) + f.dvx(i));
      const float s = std::sqrt(2.0f * (f.dux(i) * f.dux(i) + f.dvy(i) * f.dvy(i) + 2.0f * sxy * sxy));
      const float bottom = cb * a.ustar(i) * h;
      if constexpr (M == kSubgridWu) {
        v = c0 + std::sqrt(bottom * bottom + vishor4 * (s * s));
      } else if constexpr (M == kMixingLength) {
        const float lm = 0.41f * std::min(f.dist2wall(i), ch * h);
        const float lm2 = lm * lm;
        v = c0 + std::sqrt(bottom * bottom + lm2 * lm2 * (s * s));
      } else {
        v = c0 + bottom + vishor2 * s;
      }
    }
    if constexpr (Waves) {
      v += cw * w.Whgt(i) * w.Worb(i) + cbr * h * std::pow(std::max(w.wavediss(i), 1.0e-15f) / rho, 0.33333f);
    }
    return std::min(v, vmax);
  };
  EdgeCells& mine = edge_parts[static_cast<size_t>(omp_get_thread_num())];
  for (int i = lo; i <= hi; ++i) {
    if constexpr (M >= 0) f.vis(i) = value(i);
    if (faces_dry_or_dummy(i)) mine.facing.push_back(i);
    if (f.iwetedge(i) == 1) mine.edge.push_back(i);
  }
}

template <int M>
void cell_values(int lo, int hi, bool waves) {
  if (waves) {
    cell_values<M, true>(lo, hi);
  } else {
    cell_values<M, false>(lo, hi);
  }
}

// The threads' edge cells in one ascending list each.
void join_edge_cells() {
  EdgeCells& all = edge_cells;
  all.facing.clear();
  all.edge.clear();
  for (const EdgeCells& e : edge_parts) {
    all.facing.insert(all.facing.end(), e.facing.begin(), e.facing.end());
    all.edge.insert(all.edge.end(), e.edge.begin(), e.edge.end());
  }
  for (std::vector<int>* v : {&all.facing, &all.edge})
    if (!std::is_sorted(v->begin(), v->end())) std::sort(v->begin(), v->end());
}

int opposite(int d) { return d == 1 ? 3 : d == 3 ? 1 : d == 2 ? 4 : d == 4 ? 2 : 0; }

// A wet cell facing a dry cell or a dummy takes C0 plus the mean excess of its neighbours on the
// opposite side, and passes it on across that face; on grids with polygon cells the dry or dummy
// neighbour takes the cell's value. Then cells with two or more dry neighbours take C0 plus the
// mean excess of their wet neighbours.
// The passes write neighbours in place, so they run in cell order on one thread, over the cells
// they act on, found first in parallel (a ring along the wet edge).
void extend_at_edges() {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  const float c0 = hydro.visconst;
  join_edge_cells();
  const auto parts = [](auto list, auto body) {
    for (const int i : edge_cells.*list) body(i);
  };
  parts(&EdgeCells::facing, [&](int i) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(i, k);
      if (f.iwet(nb) == 1 && nb <= g.ncells) continue;
      if (g.npolycells > 0) {
        f.vis(nb) = f.vis(i);
        continue;
      }
      const int o = opposite(g.idirface(i, k));
      int cnt = 0;
      float sum = 0.0f;
      for (int m = 1; m <= g.ncface(i); ++m) {
        if (g.idirface(i, m) != o) continue;
        ++cnt;
        sum += f.vis(g.cell2cell(i, m)) - c0;
      }
      const float value = c0 + sum / (static_cast<float>(cnt) + 1.0e-15f);
      f.vis(i) = value;
      f.vis(nb) = value;
    }
  });
  parts(&EdgeCells::edge, [&](int i) {
    int wet = 0;
    float sum = 0.0f;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(i, k);
      if (f.iwet(nb) != 1) continue;
      ++wet;
      sum += f.vis(nb) - c0;
    }
    f.vis(i) = c0 + sum / (static_cast<float>(wet) + 1.0e-15f);
  });
}

}  // namespace

// Waves act when the run mode says so and the coupling has allocated their fields.
bool flow_waves_present() { return run_control.runmode >= RUN_STEERING && wavefields.Whgt.size() >= grid.ncells; }

void eddy_cell_values_begin() {
  const size_t nt = static_cast<size_t>(omp_get_max_threads());
  if (edge_parts.size() < nt) edge_parts.resize(nt);
  for (EdgeCells& e : edge_parts) {
    e.facing.clear();
    e.edge.clear();
  }
}

void eddy_cell_values_cells(int lo, int hi) {
  const bool waves = flow_waves_present();
  switch (hydro.iturb) {
    case kConstant: cell_values<kConstant, false>(lo, hi); break;
    case kFalconer: cell_values<kFalconer>(lo, hi, waves); break;
    case kParabolic: cell_values<kParabolic>(lo, hi, waves); break;
    case kSubgridWu: cell_values<kSubgridWu>(lo, hi, waves); break;
    case kMixingLength: cell_values<kMixingLength>(lo, hi, waves); break;
    case kSubgrid: cell_values<kSubgrid>(lo, hi, waves); break;
    default: cell_values<kNone, false>(lo, hi); break;  // the values stay as they are
  }
}

void eddy_cell_values_pass() {
  const ShareTimer timer;
  const Range r = thread_range(1, grid.ncells);
  eddy_cell_values_cells(r.first, r.last);
}

namespace {

// The face values wait for the next pass over the cells (eddy_faces_later).
bool faces_due = false;

void edges() {
  BOUND_ZEROGRAD(flow.vis);
  extend_at_edges();
}

void faces() {
  INTP_CELL2FACE(flow.vis, 3, flow.visk);
  STRUCT_EDDYVIS();
  faces_due = false;
}

}  // namespace

void eddy_edges_and_faces() {
  edges();
  faces();
}

void eddy_edges_faces_later() {
  edges();
  // The mounds set faces of neighbouring cells, after every cell's: no cell can take its own.
  if (mounds.nrubblemounds > 0) {
    faces();
    return;
  }
  faces_due = true;
}

void eddy_faces_cells(int lo, int hi) {
  if (faces_due) intp_cell2face_cells(flow.vis, 3, flow.visk, lo, hi);
}

void eddy_faces_done() { faces_due = false; }

void eddy_faces_now() {
  if (faces_due) faces();
}

void FLOW_EDDYVIS() {
  eddy_cell_values_begin();
#pragma omp parallel
  eddy_cell_values_pass();
  eddy_edges_and_faces();
}

}  // namespace tav
