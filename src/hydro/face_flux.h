// The momentum-interpolated volume flux of one face, for the flux loops and for the
// pressure-correction assembly, which computes it in its own face loop where it can.
#pragma once

#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "numerics/intp_lib.h"

namespace tav::face_flux {

// The flux of face (i,k) with the normal pseudo-velocities un of i and unb of the neighbour; a
// dummy neighbour takes i's values alone.
inline float basic(int i, int k, int nb, float un, float unb) {
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  if (f.iwet(i) * f.iwet(nb) == 0) return 0.0f;
  const float hk = f.hk(i, k);
  const float dp = f.p(nb) - f.p(i);
  if (nb > g.ncells) return g.ds(i, k) * hk * (un - f.dcoef(i) * hk * dp / g.dn(i, k));
  const float w = intp.fintp(i, k);
  const float uf = (1.0f - w) * un + w * unb;
  const float df = (1.0f - w) * f.dcoef(i) + w * f.dcoef(nb);
  return g.ds(i, k) * hk * (uf - df * hk * dp / g.dn(i, k));
}

// The owner of a face writes both of its slots, so every slot has one writer.
inline void set(int i, int k, int nb, float q) {
  flow.flux(i, k) = q;
  flow.flux(nb, grid.llec2llec(i, k)) = -q;
}

// Face (i,k) without the skewness correction: the pseudo-velocities' components along its normal.
inline void noskew(int i, int k, int nb) {
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  const float nx = g.fnx(i, k), ny = g.fny(i, k);
  set(i, k, nb, basic(i, k, nb, f.uhat(i) * nx + f.vhat(i) * ny, f.uhat(nb) * nx + f.vhat(nb) * ny));
}

}  // namespace tav::face_flux
