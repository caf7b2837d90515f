// The momentum-interpolated volume flux of one face, for the flux loops and for the
// pressure-correction assembly, which computes it in its own face loop where it can.
#pragma once

#include <cstddef>

#include "core/array.h"
#include "core/parallel.h"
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

// Stops the run unless every table has the shape of the per-face tables (ncellsD cells by
// nmaxfaces slots), which the loops that read them through one offset per slot assume.
template <class... Tables>
void require_face_shape(const Tables&... t) {
  const GRID_DATA& g = grid;
  if (!((t.ncells() == g.ncellsD && t.nslots() == g.nmaxfaces) && ...))
    array_bounds_fail("per-face table slots", g.nmaxfaces, g.nmaxfaces, g.nmaxfaces);
}

// The per-face tables of the polygon faces' fluxes and skewed parts, through pointers held in the
// loop and one offset per slot (face_offset): every table has ncellsD cells by nmaxfaces slots.
struct MeshFaces {
  int nc, ns, ncells;
  const int *c2c, *twin;  // cell2cell, llec2llec
  const float *ds, *dn, *fnx, *fny, *rpx, *rpy, *fintp, *hk;
  float* flux;
  OneBased<const int> iwet;
  OneBased<const float> p, dpx, dpy, dcoef, uhat, vhat, h;

  size_t at(int cell, int slot) const { return face_offset(cell, slot, nc, ns); }

  // The skewed part of the difference across polygon face ik (nl the neighbour nb's slot) of a
  // field with the gradient (gx, gy): each side's value moved along the face to the normal through
  // the face centre.
  // Both this and polygon() inline: as calls, the assembly's face loop reloaded every table
  // pointer after each.
  [[gnu::always_inline]] float skew(OneBased<const float> gx, OneBased<const float> gy, int i, size_t ik, int nb,
                                    size_t nl) const {
    return (gx[nb] * rpx[nl] + gy[nb] * rpy[nl]) - (gx[i] * rpx[ik] + gy[i] * rpy[ik]);
  }

  // Face (i,k) of a polygon cell with the skewness correction. The pressure of each side is moved
  // to the face normal, that skewed part bounded by the difference across the face (a flat
  // surface: none at all). The pseudo-velocities are interpolated as they stand: moved with their
  // own gradients they carry second differences of p into the flux that the pressure correction
  // does not see, and the outer iterations grow on triangles of 140 degrees. An open face's
  // pressure term takes the cell's depth, not the face's. The owner writes both slots. given: the
  // face's skewed part of p where the caller has it (the same value skew() gives), else null.
  [[gnu::always_inline]] void polygon(int i, int k, int nb, const float* given = nullptr) const {
    const size_t ik = at(i, k);
    const int l = twin[ik];
    const size_t nl = at(nb, l);
    float q = 0.0f;
    if (iwet[i] * iwet[nb] == 0) {
      q = 0.0f;
    } else if (nb > ncells) {
      q = ds[ik] * hk[ik] * (uhat[i] * fnx[ik] + vhat[i] * fny[ik] - dcoef[i] * h[i] * (p[nb] - p[i]) / dn[ik]);
    } else {
      const float orth = p[nb] - p[i];
      const float delp = orth + limited_skew(given ? *given : skew(dpx, dpy, i, ik, nb, nl), orth);
      const float w = fintp[ik], hkf = hk[ik];
      const float df = (1.0f - w) * dcoef[i] + w * dcoef[nb];
      q = ds[ik] * hkf *
          (((1.0f - w) * uhat[i] + w * uhat[nb]) * fnx[ik] + ((1.0f - w) * vhat[i] + w * vhat[nb]) * fny[ik] -
           hkf * df * delp / dn[ik]);
    }
    flux[ik] = q;
    flux[nl] = -q;
  }
};

// The tables of the flow state and grid as they stand (their entries may change, not their
// storage, while the result is used).
inline MeshFaces mesh_faces() {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  require_face_shape(g.cell2cell, g.llec2llec, g.ds, g.dn, g.fnx, g.fny, g.rpx, g.rpy, intp.fintp, f.hk, f.flux);
  const FLOW_STATE& fc = f;
  return MeshFaces{g.ncellsD,         g.nmaxfaces,        g.ncells,            g.cell2cell.data(), g.llec2llec.data(),
                   g.ds.data(),       g.dn.data(),        g.fnx.data(),        g.fny.data(),       g.rpx.data(),
                   g.rpy.data(),      intp.fintp.data(),  fc.hk.data(),        f.flux.data(),      one_based(fc.iwet),
                   one_based(fc.p),   one_based(fc.dpx),  one_based(fc.dpy),   one_based(fc.dcoef), one_based(fc.uhat),
                   one_based(fc.vhat), one_based(fc.h)};
}

}  // namespace tav::face_flux
