// Dry cells and open boundaries in the pressure-correction system, once per outer iteration
// between its assembly and its solve.
//
// A dry cell's row is replaced so that its corrected pressure p + pp is the mean of those of its
// wet neighbours (or, with no wet active neighbour, the dsxy-weighted mean over its active
// neighbours): dry cells carry the surrounding level. A water-level face fixes the pressure
// correction of its outside cell, pp(nb) = 9.81 eta - p(nb), and keeps its assembled coefficient
// as the coupling to that known value (moved into source and sink). A flux face and a cross-shore
// face are decoupled: their discharge is given by the outside velocity (the longshore current
// where it flows in, the cell's own velocity where it flows out), and the level along a
// cross-shore string is the interior's.
#include "boundary/boundary.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "processes/processes.h"

namespace tav {

namespace {

// The row of dry cell i in a and sp; its source in su unless null.
void dry_cell(int i, FaceArray<float>& ac, Array1<float>& sp, Array1<float>* su_out) {
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  const int n = g.ncells;
  const int nf = g.ncface(i);
  bool wet_active = false;
  for (int k = 1; k <= nf; ++k) {
    const int nb = g.cell2cell(i, k);
    if (nb >= 1 && nb <= n && f.iwet(nb) == 1) wet_active = true;
  }
  float su = 0.0f;
  for (int k = 1; k <= nf; ++k) {
    const int nb = g.cell2cell(i, k);
    float a = 0.0f;
    if (nb >= 1) {
      if (wet_active)
        a = static_cast<float>(f.iwet(nb));  // outside neighbours count with their own flag
      else if (nb <= n)
        a = g.dsxy(i, k);
    }
    ac(i, k) = a;
    if (a != 0.0f) su += a * (f.p(nb) - f.p(i));
  }
  if (su_out) (*su_out)(i) = su;
  sp(i) = 0.0f;
}

// The rows of the dry cells in a and sp; their sources in su unless null.
void dry_cells(FaceArray<float>& ac, Array1<float>& sp, Array1<float>* su_out) {
  const FLOW_STATE& f = flow;
#pragma omp parallel
  for (const int i : share_of(1, grid.ncells))
    if (f.iwet(i) == 0) dry_cell(i, ac, sp, su_out);
}

// The faces of the strings of kind Rec decoupled (in a or the system's acoef): their discharge is
// given.
template <class Rec>
void decoupled_faces(FaceArray<float>& a) {
  for_each_record<Rec>([&a](const Rec& s) {
    for (int i = 1; i <= s.nbcells; ++i) a(s.bcells(i), s.bfaces(i)) = 0.0f;
  });
}

// The water-level kinds in the order of their codes: levels(s) for a string whose levels are its
// own, corrected(s) for one that may correct them.
template <class Levels, class Corrected>
void each_level_kind(Levels levels, Corrected corrected) {
  for_each_record<TIDAL_BC>(corrected);
  for_each_record<WSE_BC>(corrected);
  for_each_record<MULTI_WSE_BC>(levels);
  for_each_record<MULTI_WSEVEL_BC>(levels);
  for_each_record<NEST_WSE_BC>(levels);
  for_each_record<NEST_WSEVEL_BC>(levels);
  for_each_record<TIDAL_DB_WSE_BC>(corrected);
  for_each_record<TIDAL_DB_WSEVEL_BC>(corrected);
}

// The levels a water-level string imposes: with the wind-and-wave correction on, the corrected
// levels (computed here from the current ones).
template <class Rec>
void water_level_string(Rec& b) {
  if (b.windwave) {
    BOUND_WSE_WINDWAVE(b.nbcells, b.bcells, b.bfaces, b.wsebnd, b.wsecorr);
    BOUND_PP_WSE(b.nbcells, b.bcells, b.bfaces, b.wsecorr);
  } else {
    BOUND_PP_WSE(b.nbcells, b.bcells, b.bfaces, b.wsebnd);
  }
}

}  // namespace

void BOUND_PP_WSE(int n, const Array1<int>& bcells, const Array1<int>& bfaces, const Array1<float>& eta) {
  FLOW_STATE& f = flow;
  LINSYS_COEFS& ls = linsys;
  for (int i = 1; i <= n; ++i) {
    const int c = bcells(i), k = bfaces(i), nb = grid.cell2cell(c, k);
    const float a = ls.acoef(c, k);
    ls.acoef(c, k) = 0.0f;
    const float ppb = 9.81f * eta(i) - f.p(nb);
    f.pp(nb) = ppb;
    ls.sp(c) -= a;
    ls.su(c) += ppb * a;
  }
}

void bound_pp_dry_cell(int i) {
  LINSYS_COEFS& ls = linsys;
  dry_cell(i, ls.acoef, ls.sp, &ls.su);
}

void BOUND_PP() {
  LINSYS_COEFS& ls = linsys;
  dry_cells(ls.acoef, ls.sp, &ls.su);
  bound_pp_open();
}

void bound_pp_open() {
  LINSYS_COEFS& ls = linsys;
  decoupled_faces<FLUX_BC>(ls.acoef);
  decoupled_faces<CROSS_SHORE_BC>(ls.acoef);
  auto levels = [](const auto& s) { BOUND_PP_WSE(s.nbcells, s.bcells, s.bfaces, s.wsebnd); };
  auto corrected = [](auto& s) { water_level_string(s); };
  each_level_kind(levels, corrected);
  STRUCT_COEF_PP();
}

bool bound_pp_matrix_alone() {
  return tidegates.ntidegates == 0 && weirs.nweirs == 0 && culverts.nculverts == 0 &&
         mounds.nrubblemounds == 0;
}

bool BOUND_PP_MATRIX(FaceArray<float>& a, Array1<float>& sp) {
  if (!bound_pp_matrix_alone()) return false;
  dry_cells(a, sp, nullptr);
  decoupled_faces<FLUX_BC>(a);
  decoupled_faces<CROSS_SHORE_BC>(a);
  // Every level face, corrected or not, as BOUND_PP_WSE sets it.
  auto levels = [&](const auto& s) {
    for (int i = 1; i <= s.nbcells; ++i) {
      const int c = s.bcells(i), k = s.bfaces(i);
      sp(c) -= a(c, k);
      a(c, k) = 0.0f;
    }
  };
  each_level_kind(levels, levels);
  return true;
}

}  // namespace tav
