// The momentum-interpolated volume flux of one face, for the flux loops and for the
// pressure-correction assembly, which computes it in its own face loop where it can.
#pragma once

#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/skewness.h"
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

// The skewed part of the difference of p across polygon face (i,k) (l the neighbour's slot):
// each side's p moved along the face to the normal through the face centre with its cell
// gradient.
inline float pressure_skew(int i, int k, int nb, int l) {
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  return (f.dpx(nb) * g.rpx(nb, l) + f.dpy(nb) * g.rpy(nb, l)) - (f.dpx(i) * g.rpx(i, k) + f.dpy(i) * g.rpy(i, k));
}

// Face (i,k) of a polygon cell with the skewness correction. The pressure of each side is moved to
// the face normal, that skewed part bounded by the difference across the face (a flat surface:
// none at all). The pseudo-velocities are interpolated as they stand: moved with their own
// gradients they carry second differences of p into the flux that the pressure correction does
// not see, and the outer iterations grow on triangles of 140 degrees. An open face's pressure
// term takes the cell's depth, not the face's.
inline void polygon(int i, int k, int nb) {
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  float q = 0.0f;
  if (f.iwet(i) * f.iwet(nb) == 0) {
    q = 0.0f;
  } else if (nb > g.ncells) {
    q = g.ds(i, k) * f.hk(i, k) *
        (f.uhat(i) * g.fnx(i, k) + f.vhat(i) * g.fny(i, k) - f.dcoef(i) * f.h(i) * (f.p(nb) - f.p(i)) / g.dn(i, k));
  } else {
    const float orth = f.p(nb) - f.p(i);
    const float delp = orth + limited_skew(pressure_skew(i, k, nb, g.llec2llec(i, k)), orth);
    const float w = intp.fintp(i, k), hk = f.hk(i, k);
    const float df = (1.0f - w) * f.dcoef(i) + w * f.dcoef(nb);
    q = g.ds(i, k) * hk *
        (((1.0f - w) * f.uhat(i) + w * f.uhat(nb)) * g.fnx(i, k) +
         ((1.0f - w) * f.vhat(i) + w * f.vhat(nb)) * g.fny(i, k) - hk * df * delp / g.dn(i, k));
  }
  set(i, k, nb, q);
}

}  // namespace tav::face_flux
