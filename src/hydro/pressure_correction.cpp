// The pressure-correction system of one outer iteration: SIMPLEC coupling coefficients from the
// momentum systems, neighbour coefficients per face, the mass imbalance of the interpolated face
// fluxes as source, and on skewed faces a lagged, under-relaxed correction of that source.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <type_traits>

#include "boundary/boundary.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/face_flux.h"
#include "hydro/hydro.h"
#include "hydro/skewness.h"
#include "numerics/intp_lib.h"
#include "numerics/numerics.h"
#include "services/run_records.h"
#include "solvers/solvers.h"

namespace tav {
namespace {

// The skewed part of the pp flux through the faces of joint cell i in one direction, both slots.
template <bool kX>
void joint_skew(int i) {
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
    float q;
    if (std::fabs(tp) > 1e-6f)
      q = -linsys.acoef(i, k) * dpp(i) * tp;
    else if (std::fabs(tn) > 1e-6f)
      q = linsys.acoef(i, k) * dpp(nb) * tn;
    else
      continue;
    f.ppskew(i, k) = q;
    f.ppskew(nb, l) = -q;
  }
}

void add_skew(int i) {
  float s = 0.0f;
  for (int k = 1; k <= grid.ncface(i); ++k) s += flow.ppskew(i, k);
  linsys.su(i) += 0.2f * s;
}

bool shares_in_force() { return hydro.skewcorr && grid.npolycells > 0 && flow.ppshare.ncells() == grid.ncellsD; }

// The share of polygon face ik (i's slot toward nb) into both of its slots, and returned. Both
// sides of a face find the same share (their differences are each other's negatives, and the
// share depends on their signs only together): the face's owner finds it once. A boundary face
// takes 1 in its owner's slot (every face toward a dummy cell is its element's).
// skew: the face's skewed part of p, which the face's flux takes too (0 at a boundary face).
[[gnu::always_inline]] inline float face_share(const face_flux::MeshFaces& m, float* share, int i, size_t ik, int nb,
                                               float& skew) {
  if (nb < 1 || nb > m.ncells) {
    share[ik] = 1.0f;
    skew = 0.0f;
    return 1.0f;
  }
  const size_t nl = m.at(nb, m.twin[ik]);
  skew = m.skew(m.dpx, m.dpy, i, ik, nb, nl);
  const float s = 1.0f + bounded_skew_share(skew, m.p[nb] - m.p[i]);
  share[ik] = s;
  share[nl] = s;
  return s;
}

// The SIMPLEC coupling of each cell (dcoef, dsum) from the momentum coefficients in a, then the
// face coefficients of the pressure-correction system in their place; each_cell(i, wet_i) after
// cell i's coupling, each_face(i, k, nb) after the coefficient of each face i owns (with a fourth
// argument where it takes one: the face's skewed part of p where the shares are in force, else
// null). The face loop overwrites the momentum coefficients summed in the first loop, also in the
// rows of neighbouring cells, and reads the neighbours' coupling: a cell's faces wait until its
// neighbours' first loop is through (the team's barrier, or, where the grid's neighbour waits are
// made, only the runs of cells that its own run reaches); the end of the region ends the face loop.
// Where the neighbour waits are made (runs_with_waits), then(first, last), if given, runs in the
// same region over each run of cells whose neighbours' runs are through the face loop (every face
// of its cells set), and true is returned; else then() is left to the caller. in_solve, where the
// waits are made: the region is a solve's (SOLVE_PAIR_FOLLOWED's), whose last update of the
// momentum a run waits for at its own cells, the only ones its first loop reads it at.
bool runs_with_waits() { return numerics_work.cell_waits.cells() == grid.ncells && omp_get_max_threads() > 1; }
using InSolve = std::function<void(const SolveFollowOn&)>;
template <class EachCell, class EachFace, class Then = std::nullptr_t>
bool coupling_coefficients(FaceArray<float>& a, const Array1<float>& msink, Array1<float>& dcoef,
                           Array1<float>& dsum, EachCell each_cell, EachFace each_face, Then then = nullptr,
                           const InSolve* in_solve = nullptr) {
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  const int n = g.ncells;
  const float alpha = hydro.relax(2);
  // On a mesh with the skewness correction, where a face's skewed part of p is bounded, the flux
  // follows a change of p across the face by that share more (or less): so does the
  // coefficient, or each outer iteration leaves that share of its correction to the next.
  const bool shares = shares_in_force();
  const FaceArray<float>& share = f.ppshare;
  const auto cells_of = [&](int first, int last) {
    for (int i = first; i <= last; ++i) {
      float s = 0.0f;
      for (int k = 1; k <= g.ncface(i); ++k) s += a(i, k);
      const float wet = static_cast<float>(f.iwet(i));
      const float d = wet * alpha / std::max(s - msink(i), 1e-6f);
      dcoef(i) = g.areap(i) * d;
      dsum(i) = s * d;
      each_cell(i, wet);
    }
  };
  // The faces read the per-face tables through pointers held in the loop, one offset per slot.
  face_flux::require_face_shape(g.kfaceown, g.cell2cell, g.llec2llec, f.hk, g.ds, g.dn, intp.fintp, a);
  if (shares) face_flux::require_face_shape(share);
  const int fnc = g.ncellsD, fns = g.nmaxfaces;
  const auto at = [fnc, fns](int c, int s) { return face_offset(c, s, fnc, fns); };
  const int *own = g.kfaceown.data(), *c2c = g.cell2cell.data(), *twin = g.llec2llec.data();
  const float *hkf = f.hk.data(), *ds = g.ds.data(), *dn = g.dn.data(), *fintp = intp.fintp.data();
  float* sh = shares ? flow.ppshare.data() : nullptr;
  // The shares follow p and its gradient as they stand; each owned face finds its own here (the
  // same value in both slots), where its coefficient needs it, in place of a pass of their own.
  const face_flux::MeshFaces m = shares ? face_flux::mesh_faces() : face_flux::MeshFaces{};
  float* ap = a.data();
  const auto nown = one_based(g.nfaceown);
  const auto iwet = one_based(f.iwet);
  const auto dcf = one_based(std::as_const(dcoef)), dsm = one_based(std::as_const(dsum));
  const auto faces_of = [&](int first, int last) {
    for (int i = first; i <= last; ++i) {
      const int nf = nown[i];
      for (int j = 1; j <= nf; ++j) {
        const int k = own[at(i, j)];
        const size_t ik = at(i, k);
        const int nb = c2c[ik];
        float fs = 1.0f, skew = 0.0f;
        if (shares) fs = face_share(m, sh, i, ik, nb, skew);
        float c = 0.0f;
        if (iwet[i] * iwet[nb] != 0) {
          const float hk = hkf[ik];
          if (nb > n) {
            c = hk * hk * ds[ik] * dcf[i] / ((1.0f - dsm[i]) * dn[ik]);
          } else {
            const float w = fintp[ik];
            const float df = (1.0f - w) * dcf[i] + w * dcf[nb];
            const float sf = (1.0f - w) * dsm[i] + w * dsm[nb];
            c = hk * hk * ds[ik] * df / ((1.0f - sf) * dn[ik]);
            if (shares) c *= fs;
          }
        }
        ap[ik] = c;
        ap[at(nb, twin[ik])] = c;
        // A face's work that takes the skewed part is handed it where the share found it.
        if constexpr (std::is_invocable_v<EachFace, int, int, int, const float*>)
          each_face(i, k, nb, shares ? &skew : nullptr);
        else
          each_face(i, k, nb);
      }
    }
  };
  // Each loop's items are independent: threads take what others leave of their parts.
  const int nt = omp_get_max_threads();
  NeighbourWaits& waits = numerics_work.cell_waits;
  constexpr bool kThen = !std::is_same_v<Then, std::nullptr_t>;
  if (runs_with_waits()) {
    waits.begin_runs(kThen ? 2 : 1);
    StealRanges first_runs(0, waits.runs() - 1, nt), second_runs(0, waits.runs() - 1, nt),
        third_runs(0, waits.runs() - 1, nt);
    const auto passes = [&](const SolveFinalAt* final_at) {
      first_runs.run([&](int r0, int r1) {
        for (int r = r0; r <= r1; ++r) {
          const Range c = waits.run_cells(r);
          if (final_at) (*final_at)(c.first, c.last);
          cells_of(c.first, c.last);
          waits.run_done(r);
        }
      });
      second_runs.run([&](int r0, int r1) {
        for (int r = r0; r <= r1; ++r) {
          waits.wait_for_reach(r);
          const Range c = waits.run_cells(r);
          faces_of(c.first, c.last);
          if constexpr (kThen) waits.run_done(r, 2);
        }
      });
      if constexpr (kThen) {
        third_runs.run([&](int r0, int r1) {
          for (int r = r0; r <= r1; ++r) {
            waits.wait_for_reach(r, 2);
            const Range c = waits.run_cells(r);
            then(c.first, c.last);
          }
        });
      }
    };
    if (in_solve) {
      (*in_solve)([&](const SolveFinalAt& final_at) { passes(&final_at); });
    } else {
#pragma omp parallel
      passes(nullptr);
    }
    return kThen;
  }
  StealRanges cells(1, n, nt), faces(1, n, nt);
#pragma omp parallel
  {
    cells.run(cells_of);
#pragma omp barrier
    faces.run(faces_of);
  }
  return false;
}

// For the callers whose faces need nothing beside their coefficients.
constexpr auto kNoFaceWork = [](int, int, int) {};

// Work arrays of the pressure-correction system made ahead.
struct AheadWork {
  FaceArray<float> a;
  Array1<float> sp, dcoef, dsum;
} ahead;

}  // namespace

// The shares themselves are found by the pressure-correction assembly's face loop
// (coupling_coefficients), from p and its gradient as they stand there, which the momentum
// systems and solves between do not change.
// A grid of polygon cells only: elsewhere a cell without slots here would take no coefficient.
bool skew_shares_act() {
  const GRID_DATA& g = grid;
  return hydro.skewcorr && g.npolycells > 0 && g.npolycells == g.ncells;
}

bool pressure_skew_shares() {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  if (!skew_shares_act()) {
    f.ppshare.clear();
    return false;
  }
  if (f.ppshare.ncells() != g.ncellsD || f.ppshare.nslots() != g.nmaxfaces) f.ppshare.resize(g.ncellsD, g.nmaxfaces);
  return true;
}

bool PRESSURE_CORRECTION_AHEAD() {
  if (!factors_ahead_wanted(1) || !bound_pp_matrix_alone()) return false;
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  const LINSYS_COEFS& ls = linsys;
  const int n = g.ncells;
  AheadWork& w = ahead;
  if (w.sp.size() != n) {
    w.sp.resize(n);
    w.dcoef.resize(n);
    w.dsum.resize(n);
  }
  w.a = ls.acoef;  // slots the faces do not set keep what the system's own array holds there
  coupling_coefficients(w.a, ls.sp, w.dcoef, w.dsum, [](int, float) {}, kNoFaceWork);
  parallel_for(1, n, [&](int i) { w.sp(i) = f.spp0(i); }, kCheapItems);
  if (!BOUND_PP_MATRIX(w.a, w.sp)) return false;
  factorise_ahead(1, w.a, w.sp);
  return true;
}

namespace {

[[gnu::always_inline]] inline void pseudo_velocities(int i, float wet) {
  FLOW_STATE& f = flow;
  f.uhat(i) = wet * (f.u(i) + f.dcoef(i) * f.h(i) * f.dpx(i));
  f.vhat(i) = wet * (f.v(i) + f.dcoef(i) * f.h(i) * f.dpy(i));
}

// The work of the assembly's cells and faces as objects of their own types, not pointers to
// functions: the loops then take their bodies inline instead of a call per cell and face.
constexpr auto kPseudoVelocities = [](int i, float wet) __attribute__((always_inline)) { pseudo_velocities(i, wet); };
constexpr auto kNoskewFlux = [](int i, int k, int nb) { face_flux::noskew(i, k, nb); };

// The source and sink of cell i's pressure-correction row, once the fluxes of its faces are set.
struct PpSources {
  bool dry_rows;
  float c = flow_time.iorder == 1 ? 1.0f : flow_time.ctime1;
  void operator()(int i) const {
    FLOW_STATE& f = flow;
    LINSYS_COEFS& ls = linsys;
    ls.sp(i) = f.spp0(i);
    float q = 0.0f;
    for (int k = 1; k <= grid.ncface(i); ++k) q += f.flux(i, k);
    ls.su(i) = f.sup0(i) + c * ls.sp(i) * f.p(i) - q;
    // The skewed parts below read no dry row and add nothing to a dry cell's source.
    if (dry_rows && f.iwet(i) == 0) bound_pp_dry_cell(i);
  }
};

}  // namespace

bool solve_uv_pp_system(bool dry_rows) {
  if (hydro.skewcorr || !bound_flux_faces_idle() || !runs_with_waits() || !SOLVE_PAIR_CAN_FOLLOW(2, 3)) return false;
  FLOW_STATE& f = flow;
  LINSYS_COEFS& ls = linsys;
  const PpSources sources{dry_rows};
  const InSolve in_solve = [&](const SolveFollowOn& then) {
    SOLVE_PAIR_FOLLOWED(ls.acoef, ls.su, ls.spu, f.resu, f.u, 2, ls.sv, ls.spv, f.resv, f.v, 3, then);
  };
  return coupling_coefficients(
      ls.acoef, ls.sp, f.dcoef, f.dsum, kPseudoVelocities, kNoskewFlux,
      [&](int first, int last) {
        for (int i = first; i <= last; ++i) sources(i);
      },
      &in_solve);
}

void COEFSOURCESINK_PP(bool dry_rows) {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  LINSYS_COEFS& ls = linsys;
  const int n = grid.ncells;
  const bool skew = hydro.skewcorr;
  const PpSources sources{dry_rows};
  const auto sources_of = [&](int first, int last) {
    for (int i = first; i <= last; ++i) sources(i);
  };
  // Each face's flux is made beside its coefficient, from the same face data in the same pass,
  // where nothing but its own face decides it: without the skewness correction, and on a mesh
  // with it (the polygon faces move p with the gradients the step already holds). Where no
  // boundary or structure resets a face's flux after it, a cell's source follows in the same
  // region once its faces are all set.
  const auto assemble = [&](auto face_work) {
    if (bound_flux_faces_idle()) {
      if (coupling_coefficients(ls.acoef, ls.sp, f.dcoef, f.dsum, kPseudoVelocities, face_work, sources_of)) return true;
    } else {
      coupling_coefficients(ls.acoef, ls.sp, f.dcoef, f.dsum, kPseudoVelocities, face_work);
    }
    return false;
  };
  if (!skew) {
    if (assemble(kNoskewFlux)) return;
  } else if (g.npolycells == n) {
    const face_flux::MeshFaces m = face_flux::mesh_faces();
    const auto polygon = [&m](int i, int k, int nb, const float* skew) __attribute__((always_inline)) {
      m.polygon(i, k, nb, skew);
    };
    if (assemble(polygon)) return;
  } else {
    coupling_coefficients(ls.acoef, ls.sp, f.dcoef, f.dsum, kPseudoVelocities, kNoFaceWork);
    FLOW_IMP_FLUX_SKEW();
  }
  BOUND_FLUX_FACES();
  // The lagged skewed part of the pp flux goes to the sources of joint cells. Polygon cells take
  // none: it would be the previous correction's, which on a mesh is no guide to this one, and
  // it slowed the outer iterations more than it helped (their bounded shares are in the
  // coefficients).
  const bool joints = skew && g.njointcells > 0;
  if (!joints) {
    // The region's only loop: a thread through its share takes runs of a slowed one's.
    StealRanges cells(1, n, omp_get_max_threads());
#pragma omp parallel
    cells.run(sources_of);
    return;
  }
#pragma omp parallel
  {
    for (const int i : share_of(1, n)) sources(i);
    // The skewed parts add to the sources of other threads' cells. The scratch is cleared where
    // it is used: each later loop writes neighbours' slots that the sums read, so every loop
    // ends with its barrier.
#pragma omp barrier
    for (const int m : share_of(1, g.njointcells))
      for (int k = 1; k <= g.ncface(g.jointcells(m)); ++k) f.ppskew(g.jointcells(m), k) = 0.0f;
#pragma omp barrier
    for (const int m : share_of(1, g.njointcells)) {
      const int i = g.jointcells(m);
      if (f.iwet(i) == 0) continue;
      joint_skew<true>(i);
      joint_skew<false>(i);
    }
#pragma omp barrier
    for (const int m : share_of(1, g.njointcells)) add_skew(g.jointcells(m));
  }
}

}  // namespace tav
