// Face volume fluxes from the momentum solution by momentum interpolation: the face velocity is
// interpolated from the pseudo-velocities and the pressure difference across the face is put
// back. The owner of a face writes both of its slots, so every slot has one writer.
#include <cmath>

#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/face_flux.h"
#include "hydro/hydro.h"
#include "numerics/der_lib.h"
#include "numerics/intp_lib.h"

namespace tav {
namespace {

using face_flux::basic;
using face_flux::set;

// The faces of a joint cell in one direction: x (east/west faces, the offset along y) or y.
template <bool kX>
void joint_faces(int i) {
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  const int nown = kX ? g.nfaceownx(i) : g.nfaceowny(i);
  for (int j = 1; j <= nown; ++j) {
    const int k = kX ? g.kfaceownx(i, j) : g.kfaceowny(i, j);
    const int nb = g.cell2cell(i, k);
    const float fn = kX ? g.fnx(i, k) : g.fny(i, k);
    const Array1<float>& hat = kX ? f.uhat : f.vhat;
    if (f.iwet(i) * f.iwet(nb) == 0 || nb > g.ncells) {
      set(i, k, nb, basic(i, k, nb, hat(i) * fn, hat(nb) * fn));
      continue;
    }
    const int l = g.llec2llec(i, k);
    // Offsets along the face: y for an east/west face, x for a north/south one.
    const float tp = kX ? g.rpy(i, k) : g.rpx(i, k);
    const float tn = kX ? g.rpy(nb, l) : g.rpx(nb, l);
    const Array1<float>& dhat = kX ? f.duhaty : f.dvhatx;
    const Array1<float>& dd = kX ? f.ddcoefy : f.ddcoefx;
    const Array1<float>& dp = kX ? f.dpy : f.dpx;
    float up = hat(i), un = hat(nb), dcp = f.dcoef(i), dcn = f.dcoef(nb);
    float delp;
    if (std::fabs(tp) > 1e-6f) {
      up += dhat(i) * tp;
      dcp += dd(i) * tp;
      delp = f.p(nb) - (f.p(i) + dp(i) * tp);
    } else if (std::fabs(tn) > 1e-6f) {
      un += dhat(nb) * tn;
      dcn += dd(nb) * tn;
      delp = (f.p(nb) + dp(nb) * tn) - f.p(i);
    } else {
      delp = f.p(nb) - f.p(i);
    }
    const float w = intp.fintp(i, k), hk = f.hk(i, k);
    const float q = g.ds(i, k) * hk *
                    (((1.0f - w) * up + w * un) * fn - hk * ((1.0f - w) * dcp + w * dcn) * delp / g.dn(i, k));
    set(i, k, nb, q);
  }
}

void polygon_faces(const face_flux::MeshFaces& m, int i) {
  const GRID_DATA& g = grid;
  for (int j = 1; j <= g.nfaceown(i); ++j) {
    const int k = g.kfaceown(i, j);
    m.polygon(i, k, g.cell2cell(i, k));
  }
}

}  // namespace

void FLOW_IMP_FLUX_NOSKEW() {
  const GRID_DATA& g = grid;
  const int n = g.ncells;
#pragma omp parallel
  for (const int i : share_of(1, n)) {
    for (int j = 1; j <= g.nfaceown(i); ++j) {
      const int k = g.kfaceown(i, j);
      face_flux::noskew(i, k, g.cell2cell(i, k));
    }
  }
}

void FLOW_IMP_FLUX_SKEW() {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  face_flux::MeshFaces m{};
  if (g.npolycells > 0) m = face_flux::mesh_faces();
  // Only the joint faces move the pseudo-velocities and coupling coefficients.
  if (g.njointcells > 0) {
    GRADXYVEC(f.uhat, f.vhat, 1, der.dermethod, der.slopelimiter, f.duhatx, f.duhaty, f.dvhatx, f.dvhaty);
    GRADXY(f.dcoef, 1, der.dermethod, der.slopelimiter, f.ddcoefx, f.ddcoefy);
  }
#pragma omp parallel
  {
    for (const int m : share_of(1, g.nregcells)) {
      const int i = g.regcells(m);
      for (int j = 1; j <= g.nfaceownx(i); ++j) {
        const int k = g.kfaceownx(i, j), nb = g.cell2cell(i, k);
        set(i, k, nb, basic(i, k, nb, f.uhat(i) * g.fnx(i, k), f.uhat(nb) * g.fnx(i, k)));
      }
      for (int j = 1; j <= g.nfaceowny(i); ++j) {
        const int k = g.kfaceowny(i, j), nb = g.cell2cell(i, k);
        set(i, k, nb, basic(i, k, nb, f.vhat(i) * g.fny(i, k), f.vhat(nb) * g.fny(i, k)));
      }
    }
#pragma omp barrier
    // A loop without cells is skipped: it would still cost every thread a barrier.
    if (g.njointcells > 0) {
      for (const int m : share_of(1, g.njointcells)) {
        const int i = g.jointcells(m);
        joint_faces<true>(i);
        joint_faces<false>(i);
      }
#pragma omp barrier
    }
    if (g.npolycells > 0) {
      for (const int i : share_of(1, g.npolycells)) polygon_faces(m, i);
    }
  }
}

}  // namespace tav
