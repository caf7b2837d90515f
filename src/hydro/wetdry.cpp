// Wetting and drying: which cells take part in the flow. A cell is wet when its depth reaches
// the drying depth; closed-boundary dummies are dry and open-boundary dummies follow their cell;
// narrow or isolated wet patches and (without ponding) water connected to no open boundary or
// structure are dried; cells that have just become wet start from their wet neighbours; faces
// whose wet state changed get their flux and face viscosity anew.
//
// Water is neither made nor lost by a change of state. A dry cell carries the level of its wet
// neighbours (the pressure-correction rows of dry cells), which decides when it wets, but that
// level is not its water: a cell that dries keeps the water it had (hheld), and a cell that wets
// starts its continuity from that water and fills through its faces (the static sources).
//
// Traps: a cell dried by a rule or by pond removal keeps its computed depth; only a cell dry by
// depth gets h = hdry. The narrow-channel rules run in place in index order, so a pass sees what
// it changed already. The start values of newly wet cells and everything else that writes a
// neighbour in place runs on one thread, in increasing cell order, so results do not depend on
// the thread count.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "boundary/boundary.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "numerics/intp_lib.h"
#include "processes/processes.h"
#include "services/run_records.h"

namespace tav {

namespace {

// The cells the passes in cell order act on: newly wet cells, cells owning a face whose wet state
// changed; and each thread's part of them (kept between steps, so that no step allocates).
std::vector<int> newly_wet, changed_owners;
ThreadLists newly_wet_parts, changed_owner_parts;
// Cells whose wet flag differs from the previous time level's (counted with the lists above).
std::atomic<int> changed_cells{0};

// Wet cells across the faces of cell i that point in direction d (1 N, 2 E, 3 S, 4 W); a
// telescoping cell may have several faces in one direction.
int wet_across(int i, int d) {
  const GRID_DATA& g = grid;
  int n = 0;
  for (int k = 1; k <= g.ncface(i); ++k)
    if (g.idirface(i, k) == d) n += flow.iwet(g.cell2cell(i, k));
  return n;
}

// Wet cells two steps away in direction d: across d from each neighbour across d.
int wet_two_across(int i, int d) {
  const GRID_DATA& g = grid;
  int n = 0;
  for (int k = 1; k <= g.ncface(i); ++k)
    if (g.idirface(i, k) == d) n += wet_across(g.cell2cell(i, k), d);
  return n;
}

int wet_neighbours(int i) {
  const GRID_DATA& g = grid;
  int n = 0;
  for (int k = 1; k <= g.ncface(i); ++k) n += flow.iwet(g.cell2cell(i, k));
  return n;
}

// Only cells without a wet neighbour are dried. Drying such a cell removes no wet neighbour from
// another wet cell, so the candidates of a pass are independent: they are marked in parallel and
// dried after the pass.
void dry_isolated_cells() {
  const int n = grid.ncells;
  FLOW_STATE& f = flow;
  std::vector<unsigned char> isolated(static_cast<size_t>(n) + 1, 0);
  for (;;) {
    int count = 0;
#pragma omp parallel for schedule(static) reduction(+ : count)
    for (int i = 1; i <= n; ++i) {
      const bool dry = f.iwet(i) == 1 && wet_neighbours(i) == 0;
      isolated[static_cast<size_t>(i)] = dry ? 1 : 0;
      count += dry ? 1 : 0;
    }
    if (count == 0) break;
    for (int i = 1; i <= n; ++i)
      if (isolated[static_cast<size_t>(i)]) f.iwet(i) = 0;
  }
}

// The narrow-channel rules R1-R5, each on the current flags, all five for every wet cell, until
// a pass changes nothing. R1: at most one wet neighbour. R2: no wet neighbour north and south,
// or none east and west, in less than 5 hdry. R3-R5: a strip two cells wide in less than 2 hdry
// (north with two south; east with two west; west with two east: only three of the four pairs).
// A pass changes nothing before the first cell whose rules fire on the flags it starts from, so a
// parallel search for that cell decides whether a pass is needed (mostly not) and where it starts.
// The rules of a cell never read its own flag.
void dry_narrow_channels() {
  const int n = grid.ncells;
  FLOW_STATE& f = flow;
  const HYDRO_PARAMS& hp = hydro;
  const auto dries = [&](int i) {
    return f.iwet(i) == 1 &&
           (wet_neighbours(i) <= 1 ||
            ((wet_across(i, 1) + wet_across(i, 3) == 0 || wet_across(i, 2) + wet_across(i, 4) == 0) &&
             f.h(i) < hp.hnarrow1) ||
            (wet_across(i, 1) + wet_two_across(i, 3) == 0 && f.h(i) < hp.hnarrow2) ||
            (wet_across(i, 2) + wet_two_across(i, 4) == 0 && f.h(i) < hp.hnarrow2) ||
            (wet_across(i, 4) + wet_two_across(i, 2) == 0 && f.h(i) < hp.hnarrow2));
  };
  for (int first = first_failing(1, n, dries); first != 0; first = first_failing(1, n, dries))
    for (int i = first; i <= n; ++i)
      if (dries(i)) f.iwet(i) = 0;
}

// Without ponding, wet water is kept only where it connects through wet cells to an open boundary
// or a structure. The reach spreads from the seeds through active cells only (dummy cells are
// reached but do not pass it on); a breadth-first walk reaches the same cells as repeated forward
// and backward passes, in one sweep.
void remove_ponds() {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  const BC_RECORDS& b = bnd;
  Array1<int> m(g.ncellsD);
  for (int s = 1; s <= b.nbndstr; ++s) {
    const BND_STRING& e = b.bndstr(s);
    for (int j = 1; j <= e.nbcells; ++j) {
      const int c = e.bcells(j), o = g.cell2cell(c, e.bfaces(j));
      m(c) = f.iwet(c);
      m(o) = f.iwet(o);
    }
  }
  STRUCT_WETDRY_KEEP(f.iwet, m);
  std::vector<int> queue;
  for (int i = 1; i <= g.ncells; ++i)
    if (m(i) == 1) queue.push_back(i);
  for (size_t q = 0; q < queue.size(); ++q) {
    const int c = queue[q];
    for (int k = 1; k <= g.ncface(c); ++k) {
      const int nb = g.cell2cell(c, k);
      if (f.iwet(nb) == 1 && m(nb) == 0) {
        m(nb) = 1;
        if (nb <= g.ncells) queue.push_back(nb);
      }
    }
  }
  const int nD = g.ncellsD;
#pragma omp parallel
  for (const int i : share_of(1, nD))
    if (m(i) == 0 && f.iwet(i) == 1) f.iwet(i) = 0;
}

// The water of every dry cell at this level (hheld), from its water at the previous levels: the
// depth of its own level where it was wet (a dry cell's level is the one its wet neighbours
// carry, not its water), its held depth where it was dry. A dry cell has no flux, so its water
// is carried forward by the continuity's own time terms: unchanged with two levels; with three,
// the weights of the level before go on acting after it dries (and water that stood still
// stays, bit for bit).
void hold_water_of_dry_cells() {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  const int n = g.ncells;
  const bool three = flow_time.iorder == 2;
  const float c1 = flow_time.ctime1, c2 = flow_time.ctime2, c3 = flow_time.ctime3;
  for (const int i : share_of(1, n)) {
    if (f.iwet(i) != 0) continue;
    const float d1 = f.iwet1(i) == 1 ? f.p1(i) / 9.81f - g.zb(i) : f.hheld1(i);
    if (three) {
      const float d2 = f.iwet2(i) == 1 ? f.p2(i) / 9.81f - g.zb(i) : f.hheld2(i);
      f.hheld(i) = d1 == d2 ? d1 : (c2 * d1 - c3 * d2) / c1;
    } else {
      f.hheld(i) = d1;
    }
  }
}

// A cell that has just become wet starts at 80 % of the mean velocity of its wet neighbours and
// their mean viscosity. Only wet neighbours count: a cell that just dried keeps its old velocity
// and a dummy cell its copy, and neither is water flowing into this cell.
void start_newly_wet_cells() {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  const std::vector<int>& cells = newly_wet;
  if (cells.empty()) return;
  for (int sweep = 1; sweep <= 5; ++sweep) {
    for (const int i : cells) {
      int n = 0;
      float su = 0.0f, sv = 0.0f, svis = 0.0f;
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(i, k);
        if (f.iwet(nb) != 1) continue;
        ++n;
        su += f.u(nb);
        sv += f.v(nb);
        svis += f.vis(nb);
      }
      const float d = static_cast<float>(n) + 1.0e-15f;
      f.u(i) = su / d / 1.25f;
      f.v(i) = sv / d / 1.25f;
      f.vis(i) = svis / d;
    }
  }
}

// Flux and face viscosity of every face whose wet state changed since the previous time level:
// zero on a face that dried, the interpolated normal velocity and viscosity on one that wetted.
void changed_faces() {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  const FaceArray<float>& w = intp.fintp;
  for (const int i : changed_owners) {
    for (int j = 1; j <= g.nfaceown(i); ++j) {
      const int k = g.kfaceown(i, j);
      const int nb = g.cell2cell(i, k);
      const int kb = g.llec2llec(i, k);
      const int now = f.iwet(i) * f.iwet(nb);
      const int before = f.iwet1(i) * f.iwet1(nb);
      if (now == before) continue;
      if (now == 0) {
        f.flux(i, k) = 0.0f;
        f.visk(i, k) = 0.0f;
        f.flux(nb, kb) = 0.0f;
        f.visk(nb, kb) = 0.0f;
      } else {
        const float fi = w(i, k);
        const float uni = f.u(i) * g.fnx(i, k) + f.v(i) * g.fny(i, k);
        const float unb = f.u(nb) * g.fnx(i, k) + f.v(nb) * g.fny(i, k);
        f.flux(i, k) = g.ds(i, k) * f.hk(i, k) * ((1.0f - fi) * uni + fi * unb);
        f.visk(i, k) = (1.0f - fi) * f.vis(i) + fi * f.vis(nb);
        f.flux(nb, kb) = -f.flux(i, k);
        f.visk(nb, kb) = f.visk(i, k);
      }
    }
  }
}

// Whether a face that cell i owns changed its wet state since the previous time level.
bool owns_changed_face(int i) {
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  for (int j = 1; j <= g.nfaceown(i); ++j) {
    const int nb = g.cell2cell(i, g.kfaceown(i, j));
    if (f.iwet(i) * f.iwet(nb) != f.iwet1(i) * f.iwet1(nb)) return true;
  }
  return false;
}

// Wet cells with two or more dry neighbours (not on grids with polygon cells).
void wet_edge_pass() {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  for (const int i : share_of(1, g.ncells)) {
    int ndry = 0;
    for (int k = 1; k <= g.ncface(i); ++k) ndry += 1 - f.iwet(g.cell2cell(i, k));
    f.iwetedge(i) = f.iwet(i) == 1 && ndry >= 2 ? 1 : 0;
  }
}

// Once the flags are final: the water held by dry cells, the edge flags and the lists of newly
// wet cells and of owners of changed faces, which read the flags and write only their own cells
// and lists: one region. The lists are in cell order on any team.
void after_final_flags() {
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  newly_wet_parts.begin();
  changed_owner_parts.begin();
  changed_cells = 0;
#pragma omp parallel
  {
    hold_water_of_dry_cells();
    if (g.npolycells == 0) wet_edge_pass();
    std::vector<int>& nw = newly_wet_parts.mine();
    std::vector<int>& ch = changed_owner_parts.mine();
    int changed = 0;
    for (const int i : share_of(1, g.ncells)) {
      if (f.iwet(i) == 1 && f.iwet1(i) == 0) nw.push_back(i);
      if (owns_changed_face(i)) ch.push_back(i);
      if (f.iwet(i) != f.iwet1(i)) ++changed;
    }
    if (changed > 0) changed_cells += changed;
  }
  newly_wet_parts.join(newly_wet);
  changed_owner_parts.join(changed_owners);
}

}  // namespace

bool wet_set_changed() { return changed_cells > 0 || !changed_owners.empty(); }

void FLOW_WETDRY_START() {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  f.iwet1 = f.iwet;
  const int n = g.ncells;
  for (int i = 1; i <= n; ++i) f.hheld(i) = f.iwet(i) == 1 ? 0.0f : std::max(0.0f, f.p(i) / 9.81f - g.zb(i));
  f.hheld1 = f.hheld;
  if (f.iwet2.size() == f.iwet.size()) {
    f.iwet2 = f.iwet;
    f.hheld2 = f.hheld;
  }
}

void FLOW_WETDRY() {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  const HYDRO_PARAMS& hp = hydro;
  const BC_RECORDS& b = bnd;
  const int nD = g.ncellsD;
  const float hdry = hp.hdry;
  // 1. Depth test; a depth equal to the drying depth is wet.
#pragma omp parallel
  for (const int i : share_of(1, nD)) {
    const float depth = f.p(i) / 9.81f - g.zb(i);
    if (depth < hdry) {
      f.h(i) = hdry;
      f.iwet(i) = 0;
    } else {
      f.h(i) = depth;
      f.iwet(i) = 1;
    }
  }
  // 2-3. Closed-boundary dummies are dry; open-boundary dummies carry their cell's flag.
  for (int w = 1; w <= b.nwallfaces; ++w) f.iwet(g.cell2cell(b.wallcell(w), b.wallface(w))) = 0;
  for (int s = 1; s <= b.nbndstr; ++s) {
    const BND_STRING& e = b.bndstr(s);
    for (int j = 1; j <= e.nbcells; ++j) f.iwet(g.cell2cell(e.bcells(j), e.bfaces(j))) = f.iwet(e.bcells(j));
  }
  // 4. Tide gates and weirs.
  STRUCT_WETDRY();
  // 5-6. Narrow or isolated wet cells, then ponds.
  if (hp.narrowchan) {
    dry_isolated_cells();
  } else {
    dry_narrow_channels();
  }
  if (!hp.ponding) remove_ponds();
  // 7, with the held water and the lists of 8-10.
  after_final_flags();
  // 8-10.
  start_newly_wet_cells();
  if (hp.iturb == 4 && f.dist2wall.size() >= g.ncells) DISTANCE2WALL(f.dist2wall);
  changed_faces();
}

}  // namespace tav
