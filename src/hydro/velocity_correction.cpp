// The solved pressure correction applied to the flow state: velocities, face fluxes, pressure,
// depth, and the dummy cells behind closed, flux and cross-shore boundaries.
#include <algorithm>
#include <cmath>
#include <functional>
#include <type_traits>
#include <vector>

#include "boundary/boundary.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/face_flux.h"
#include "hydro/hydro.h"
#include "hydro/skewness.h"
#include "numerics/der_lib.h"
#include "numerics/numerics.h"
#include "solvers/solvers.h"

namespace tav {
namespace {

template <typename Fn>
void each_boundary_face(const Array1<int>& cells, const Array1<int>& faces, int count, Fn fn) {
  for (int j = 1; j <= count; ++j) fn(cells(j), faces(j), grid.cell2cell(cells(j), faces(j)));
}

template <typename FluxFn, typename CrossFn>
void flux_and_cross_shore_faces(FluxFn flux_fn, CrossFn cross_fn) {
  for (int r = 1; r <= bnd.nflux; ++r) {
    const FLUX_BC& b = bnd.fluxbc(r);
    each_boundary_face(b.bcells, b.bfaces, b.nbcells, flux_fn);
  }
  for (int r = 1; r <= bnd.ncrossshore; ++r) {
    const CROSS_SHORE_BC& b = bnd.crossshorebc(r);
    each_boundary_face(b.bcells, b.bfaces, b.nbcells, cross_fn);
  }
}

// The skewed part of the flux correction on the faces of joint cell i in one direction.
template <bool kX>
void joint_skew_flux(int i) {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  const int nown = kX ? g.nfaceownx(i) : g.nfaceowny(i);
  const Array1<float>& dpp = kX ? f.dppy : f.dppx;
  for (int j = 1; j <= nown; ++j) {
    const int k = kX ? g.kfaceownx(i, j) : g.kfaceowny(i, j);
    const int nb = g.cell2cell(i, k);
    if (nb > g.ncells || f.iwet(nb) == 0) continue;
    const int l = g.llec2llec(i, k);
    const float tp = kX ? g.rpy(i, k) : g.rpx(i, k);
    const float tn = kX ? g.rpy(nb, l) : g.rpx(nb, l);
    if (std::fabs(tp) > 1e-6f)
      f.flux(i, k) += linsys.acoef(i, k) * dpp(i) * tp;
    else if (std::fabs(tn) > 1e-6f)
      f.flux(i, k) -= linsys.acoef(i, k) * dpp(nb) * tn;
    else
      continue;
    f.flux(nb, l) = -f.flux(i, k);
  }
}

// The boundary dummies that a run of cell_waits sets in its own pass when the correction and the
// refresh share a region: for each run its dummies (ascending) and the closed, flux and
// cross-shore faces behind which they lie (each kind in the order of the lists, as set after the
// region otherwise). False where some dummy is read by cells of more than one run, or a boundary
// face has an active cell behind it: the region then leaves the dummies to the calling thread.
struct RunDummies {
  enum Kind { kWall, kFlux, kCross };
  struct Face {
    Kind kind;
    int c, k, o;
  };
  std::vector<int> start, dummies;  // dummies of run r: dummies[start[r] .. start[r + 1] - 1]
  std::vector<int> fstart;          // faces of run r: faces[fstart[r] .. fstart[r + 1] - 1]
  std::vector<Face> faces;
  std::vector<int> unread;          // dummies no cell reads, set after the region

  bool make(const NeighbourWaits& waits) {
    const GRID_DATA& g = grid;
    const int n = g.ncells, nd = g.ncellsD, runs = waits.runs();
    const std::vector<int>& run_of = numerics_work.dummy_run;
    if (run_of.size() != static_cast<size_t>(nd - n)) return false;
    start.assign(static_cast<size_t>(runs) + 1, 0);
    unread.clear();
    for (int o = n + 1; o <= nd; ++o) {
      const int r = run_of[static_cast<size_t>(o - n - 1)];
      if (r == -2) return false;
      if (r >= 0) ++start[static_cast<size_t>(r) + 1];
    }
    std::vector<Face> all;
    bool own = true;
    const auto add = [&](Kind kind) {
      return [&, kind](int c, int k, int o) {
        if (o <= n || o > nd || run_of[static_cast<size_t>(o - n - 1)] != (c - 1) / NeighbourWaits::kRun) own = false;
        all.push_back({kind, c, k, o});
      };
    };
    for (int w = 1; w <= bnd.nwallfaces; ++w) {
      const int c = bnd.wallcell(w), k = bnd.wallface(w);
      add(kWall)(c, k, g.cell2cell(c, k));
    }
    flux_and_cross_shore_faces(add(kFlux), add(kCross));
    if (!own) return false;
    for (int r = 0; r < runs; ++r) start[static_cast<size_t>(r) + 1] += start[static_cast<size_t>(r)];
    dummies.assign(static_cast<size_t>(start[static_cast<size_t>(runs)]), 0);
    std::vector<int> at(start.begin(), start.end() - 1);
    for (int o = n + 1; o <= nd; ++o) {
      const int r = run_of[static_cast<size_t>(o - n - 1)];
      if (r >= 0) dummies[static_cast<size_t>(at[static_cast<size_t>(r)]++)] = o;
      else unread.push_back(o);
    }
    fstart.assign(static_cast<size_t>(runs) + 1, 0);
    for (const Face& f : all) ++fstart[static_cast<size_t>((f.c - 1) / NeighbourWaits::kRun) + 1];
    for (int r = 0; r < runs; ++r) fstart[static_cast<size_t>(r) + 1] += fstart[static_cast<size_t>(r)];
    faces.resize(all.size());
    std::vector<int> fat(fstart.begin(), fstart.end() - 1);
    for (const Face& f : all) faces[static_cast<size_t>(fat[static_cast<size_t>((f.c - 1) / NeighbourWaits::kRun)]++)] = f;
    return true;
  }
};

RunDummies run_dummies;

// refresh: null, or a third pass over each run's cells (see pvfc_and_refresh). after_solve: the
// pressure correction is solved first, and the passes go on in its region (see
// solve_pp_pvfc_and_refresh); false, with nothing done, where they cannot.
bool pvfc(bool velocity_gradients, const std::function<void(int, int)>* refresh, bool after_solve = false) {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  const LINSYS_COEFS& ls = linsys;
  const int n = g.ncells;
  BC_RECORDS& b = bnd;

  NeighbourWaits& waits = numerics_work.cell_waits;
  const bool skew = hydro.skewcorr;
  const bool skew_loops = skew && (g.njointcells > 0 || g.npolycells > 0);
  const bool neighbours_only = !skew_loops && waits.cells() == n && omp_get_max_threads() > 1;
  const int method = der.dermethod;
  const bool limit = gradxy_limits(der.slopelimiter);
  const bool uv_here = velocity_gradients && !limit && method != 2;
  const bool by_runs = neighbours_only && !limit && gradients_by_cells(method);
  // The refresh joins the region only where the runs can set their own dummies; otherwise the
  // caller refreshes after the correction.
  if (after_solve && !(refresh && SOLVE_CAN_FOLLOW(1))) return false;
  if (refresh && !(by_runs && uv_here && run_dummies.make(waits))) return false;

  // Dummy pp before its gradient: a linear extrapolation with the previous gradient behind walls,
  // the cell's own value behind flux and cross-shore faces (no correction through them). After
  // the solve in its region, each run sets its own before its first pass.
  const auto wall_pp = [&](int c, int k, int o) {
    f.pp(o) = f.pp(c) + 2.0f * (f.dppx(c) * g.rx(c, k) + f.dppy(c) * g.ry(c, k));
  };
  const auto same_pp = [&](int c, int, int o) { f.pp(o) = f.pp(c); };
  if (!after_solve) {
    for (int w = 1; w <= b.nwallfaces; ++w) {
      const int c = b.wallcell(w), k = b.wallface(w);
      wall_pp(c, k, g.cell2cell(c, k));
    }
    flux_and_cross_shore_faces(same_pp, same_pp);
  }
  // Without a slope limiter the gradients are passes of this region: the first loop reads the
  // gradient of pp at its own cells only, and the velocity gradients, which read u and v at the
  // neighbours, follow that loop's barrier. The lagged copies of the reconstruction are one set,
  // so the velocity gradients come in only where the scalar's copies are not needed.
  if (limit) {
    GRADXY(f.pp, 1, method, der.slopelimiter, f.dppx, f.dppy);
  } else {
    gradxy_lagged_copies(method, f.dppx, f.dppy);
  }

  const float r = 1.0f - hydro.relaxcorr;
  const float hdry = hydro.hdry;
  const int nd = g.ncellsD;
  const auto advance = [&](int i) {
    f.p(i) += f.pp(i);
    f.pp(i) *= r;
    f.h(i) = std::max(hdry, f.p(i) / 9.81f - g.zb(i));
  };
  // Without the skewness passes, which take other shares, a thread waits only for the threads of
  // its cells' neighbours: before it reads their new velocities, and before its last pass writes
  // the pp that their first loop read at its cells. The dummies, which any thread's boundary cells
  // read, follow the region (with a refresh in it, each run sets its own).
  // A polygon face whose skewed part of p is bounded took its share of the correction with its
  // coefficient (pressure_skew_shares); the others take the skewed part of pp here.
  const bool shares = f.ppshare.ncells() == g.ncellsD;
  const auto skewed_here = [&](int i, int k, int nb) { return nb <= n && !(shares && f.ppshare(i, k) != 1.0f); };
  const auto skew_part = [&](int i, int k, int nb, int l) {
    return ls.acoef(i, k) * limited_skew((f.dppx(nb) * g.rpx(nb, l) + f.dppy(nb) * g.rpy(nb, l)) -
                                             (f.dppx(i) * g.rpx(i, k) + f.dppy(i) * g.rpy(i, k)),
                                         f.pp(nb) - f.pp(i));
  };
  // SKEWED (on a grid of polygon cells alone): each face's skewed part follows its orthogonal
  // part, the same operations on the flux in the same order as in a pass of their own. The
  // tables are read through pointers held in the loop, one offset per slot.
  face_flux::require_face_shape(g.cell2cell, g.llec2llec, g.kfaceown, f.flux, ls.acoef);
  const int fnc = g.ncellsD, fns = g.nmaxfaces;
  const auto at = [fnc, fns](int c, int s) { return face_offset(c, s, fnc, fns); };
  const int *c2c = g.cell2cell.data(), *twin = g.llec2llec.data(), *own = g.kfaceown.data();
  float* flux = f.flux.data();
  const float* acoef = ls.acoef.data();
  const float* share = shares ? f.ppshare.data() : nullptr;
  const auto nown = one_based(g.nfaceown);
  const auto iwet = one_based(std::as_const(f.iwet));
  const auto h = one_based(std::as_const(f.h)), dcoef = one_based(std::as_const(f.dcoef)),
             dsum = one_based(std::as_const(f.dsum)), pp = one_based(std::as_const(f.pp)),
             dppx = one_based(std::as_const(f.dppx)), dppy = one_based(std::as_const(f.dppy));
  const auto u = one_based(f.u), v = one_based(f.v);
  const bool skew_in_first = skew && g.npolycells == n && g.njointcells == 0;
  face_flux::MeshFaces m{};
  if (skew_in_first) m = face_flux::mesh_faces();
  const auto first_pass_of = [&](int i, auto skewed) {
    if (iwet[i] == 0) return;
    const float c = h[i] * dcoef[i] / (1.0f - dsum[i]);
    u[i] -= c * dppx[i];
    v[i] -= c * dppy[i];
    const int nf = nown[i];
    for (int j = 1; j <= nf; ++j) {
      const int k = own[at(i, j)];
      const size_t ik = at(i, k);
      const int nb = c2c[ik];
      if (iwet[nb] == 0) continue;
      const size_t nl = at(nb, twin[ik]);
      float q = flux[ik] - acoef[ik] * (pp[nb] - pp[i]);
      if constexpr (decltype(skewed)::value)
        if (nb <= n && !(shares && share[ik] != 1.0f))
          q = q - acoef[ik] * limited_skew(m.skew(dppx, dppy, i, ik, nb, nl), pp[nb] - pp[i]);
      flux[ik] = q;
      flux[nl] = -q;
    }
  };
  const auto first_pass = [&](int i) { first_pass_of(i, std::false_type{}); };
  // Dummy p and h after the correction, from the gradient of p before it.
  const auto wall_face = [&](int c, int k, int o) {
    f.p(o) = f.p(c) + 2.0f * (f.dpx(c) * g.rx(c, k) + f.dpy(c) * g.ry(c, k));
  };
  const auto flux_face = [&](int c, int k, int o) {
    f.p(o) = f.p(c) + 2.0f * (f.dpx(c) * g.rx(c, k) + f.dpy(c) * g.ry(c, k));
    f.h(o) = std::max(hdry, f.p(o) / 9.81f - g.zb(o));
  };
  // The level along a cross-shore string has no gradient across its faces.
  const auto cross_face = [&](int c, int, int o) {
    f.p(o) = f.p(c);
    f.h(o) = std::max(hdry, f.p(c) / 9.81f - g.zb(o));
  };
  if (by_runs) {
    // The passes by runs of cells that a thread through its own share takes from a slowed one:
    // a run's second pass waits for the first passes of the runs its cells' stencil reaches. With
    // a refresh, each run sets its own dummies after its cells, and its refresh waits for the
    // second passes of the runs it reaches. After the solve in its region, a run's first pass
    // waits for the solve's last update of the cells it reaches, then sets its dummies' pp.
    const RunDummies& d = run_dummies;
    waits.begin_runs(refresh ? 2 : 1);
    const int nt = omp_get_max_threads();
    StealRanges first_runs(0, waits.runs() - 1, nt), second_runs(0, waits.runs() - 1, nt),
        third_runs(0, waits.runs() - 1, nt);
    const auto passes = [&](const SolveFinalAt* final_at) {
      first_runs.run([&](int r0, int r1) {
        for (int r = r0; r <= r1; ++r) {
          if (final_at) {
            const Range reach = waits.reach_cells(r);
            (*final_at)(reach.first, reach.last);
            const size_t q = static_cast<size_t>(r);
            for (int j = d.fstart[q]; j < d.fstart[q + 1]; ++j) {
              const RunDummies::Face& e = d.faces[static_cast<size_t>(j)];
              if (e.kind == RunDummies::kWall) wall_pp(e.c, e.k, e.o);
              else same_pp(e.c, e.k, e.o);
            }
          }
          const Range c = waits.run_cells(r);
          gradxy_cells(f.pp, 1, f.dppx, f.dppy, c.first, c.last);
          for (int i = c.first; i <= c.last; ++i) first_pass(i);
          waits.run_done(r, 1);
        }
      });
      second_runs.run([&](int r0, int r1) {
        for (int r = r0; r <= r1; ++r) {
          waits.wait_for_reach(r, 1);
          const Range c = waits.run_cells(r);
          if (uv_here) gradxyvec_cells(f.u, f.v, 1, f.dux, f.duy, f.dvx, f.dvy, c.first, c.last);
          for (int i = c.first; i <= c.last; ++i) advance(i);
          if (!refresh) continue;
          const size_t q = static_cast<size_t>(r);
          for (int j = d.start[q]; j < d.start[q + 1]; ++j) advance(d.dummies[static_cast<size_t>(j)]);
          for (int j = d.fstart[q]; j < d.fstart[q + 1]; ++j) {
            const RunDummies::Face& e = d.faces[static_cast<size_t>(j)];
            switch (e.kind) {
              case RunDummies::kWall: wall_face(e.c, e.k, e.o); break;
              case RunDummies::kFlux: flux_face(e.c, e.k, e.o); break;
              case RunDummies::kCross: cross_face(e.c, e.k, e.o); break;
            }
          }
          waits.run_done(r, 2);
        }
      });
      if (refresh)
        third_runs.run([&](int r0, int r1) {
          for (int r = r0; r <= r1; ++r) {
            waits.wait_for_reach(r, 2);
            const Range c = waits.run_cells(r);
            (*refresh)(c.first, c.last);
          }
        });
    };
    if (after_solve) {
      SOLVE_FOLLOWED(linsys.acoef, linsys.su, linsys.sp, f.respp, f.pp, 1,
                     [&](const SolveFinalAt& final_at) { passes(&final_at); });
    } else {
#pragma omp parallel
      passes(nullptr);
    }
    if (refresh) {
      for (const int o : d.unread) advance(o);
      return true;
    }
  } else {
    if (neighbours_only) waits.begin();
    // On a grid of polygon cells alone the skewed parts go in the first pass: they read pp and its
    // gradient, which the pass does not write, and need no pass and barrier of their own.
#pragma omp parallel
  {
    if (!limit) gradxy_in_region(f.pp, 1, method, f.dppx, f.dppy);
    if (skew_in_first) {
      for (const int i : share_of(1, n)) first_pass_of(i, std::true_type{});
    } else {
      for (const int i : share_of(1, n)) first_pass(i);
    }
    if (neighbours_only) {
      waits.arrive();
      waits.wait_for_neighbours();
    } else {
#pragma omp barrier
    }
    // A loop without cells is skipped: it would still cost every thread a barrier.
    if (skew && g.njointcells > 0) {
      for (const int m : share_of(1, g.njointcells)) {
        const int i = g.jointcells(m);
        if (f.iwet(i) == 0) continue;
        joint_skew_flux<true>(i);
        joint_skew_flux<false>(i);
      }
#pragma omp barrier
    }
    if (skew && g.npolycells > 0 && !skew_in_first) {
      for (const int i : share_of(1, g.npolycells)) {
        if (f.iwet(i) == 0) continue;
        for (int j = 1; j <= g.nfaceown(i); ++j) {
          const int k = g.kfaceown(i, j);
          const int nb = g.cell2cell(i, k);
          if (nb > n || f.iwet(nb) == 0 || !skewed_here(i, k, nb)) continue;
          const int l = g.llec2llec(i, k);
          f.flux(i, k) -= skew_part(i, k, nb, l);
          f.flux(nb, l) = -f.flux(i, k);
        }
      }
#pragma omp barrier
    }
    if (uv_here) gradxyvec_in_region(f.u, f.v, 1, method, f.dux, f.duy, f.dvx, f.dvy);
    // The last pass: the end of the region is its barrier.
    for (const int i : share_of(1, n)) advance(i);
  }
  }
  for (int i = n + 1; i <= nd; ++i) advance(i);
  for (int w = 1; w <= b.nwallfaces; ++w) {
    const int c = b.wallcell(w), k = b.wallface(w);
    wall_face(c, k, g.cell2cell(c, k));
  }
  flux_and_cross_shore_faces(flux_face, cross_face);
  if (velocity_gradients && !uv_here)
    GRADXYVEC(f.u, f.v, 1, method, der.slopelimiter, f.dux, f.duy, f.dvx, f.dvy);
  return false;
}

}  // namespace

void PVFC(bool velocity_gradients) { pvfc(velocity_gradients, nullptr); }

bool pvfc_and_refresh(const std::function<void(int, int)>& refresh) { return pvfc(true, &refresh); }

bool solve_pp_pvfc_and_refresh(const std::function<void(int, int)>& refresh) { return pvfc(true, &refresh, true); }

}  // namespace tav
