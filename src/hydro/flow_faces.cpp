// The initial face state of the set-up: velocity gradients, face values of p, face depths and
// the Green-Gauss gradient of p; then the face fluxes from the interpolated normal velocity.
#include <algorithm>
#include <cstddef>

#include "boundary/boundary.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/face_flux.h"
#include "hydro/hydro.h"
#include "numerics/der_lib.h"
#include "numerics/intp_lib.h"

namespace tav {

// hk = max(hdry, pk / 9.81 - zbk) and grad p = (1/A) sum pk dS over the faces (Green-Gauss).
// On a mesh the gradient of p is the cell gradient of the derivative settings instead (the
// lagged cell reconstruction, least squares where that would grow): the Green-Gauss sum is
// exact for a linear surface only with face values moved to the face centres, and those are
// kept between their two cells, which damps a seiche by a further 2 % a period on any triangle
// mesh (without that bound the reconstruction grows without end on distorted triangles). Its
// difference form gives a flat surface exactly no gradient.
namespace {

// The faces' tables through pointers held in the loop, one offset per slot; a mesh takes no
// Green-Gauss sums.
template <bool kMesh>
void face_depth_range(int lo, int hi) {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  face_flux::require_face_shape(f.hk, f.pk, g.zbk, g.dsx, g.dsy);
  const float hdry = hydro.hdry;
  const int nc = g.ncellsD, ns = g.nmaxfaces;
  const float *pk = f.pk.data(), *zbk = g.zbk.data(), *dsx = g.dsx.data(), *dsy = g.dsy.data();
  float* hk = f.hk.data();
  const auto ncface = one_based(g.ncface);
  const auto area = one_based(g.areap);
  const auto dpx = one_based(f.dpx), dpy = one_based(f.dpy);
  for (int i = lo; i <= hi; ++i) {
    const size_t o = face_offset(i, 1, nc, ns);
    const int nf = ncface[i];
    float gx = 0.0f, gy = 0.0f;
    for (int k = 0; k < nf; ++k) {
      const float p = pk[o + k];
      hk[o + k] = std::max(hdry, p / 9.81f - zbk[o + k]);
      if constexpr (!kMesh) {
        gx += p * dsx[o + k];
        gy += p * dsy[o + k];
      }
    }
    if constexpr (!kMesh) {
      dpx[i] = gx / area[i];
      dpy[i] = gy / area[i];
    }
  }
}

}  // namespace

void face_depth_cells(int lo, int hi) {
  if (lo > hi) return;
  if (grid.npolycells > 0)
    face_depth_range<true>(lo, hi);
  else
    face_depth_range<false>(lo, hi);
}

void face_depth_pass() {
  const ShareTimer timer;
  const Range r = thread_range(1, grid.ncells);
  face_depth_cells(r.first, r.last);
}

void face_depth_mesh_gradient() {
  FLOW_STATE& f = flow;
  if (grid.npolycells > 0) GRADXY(f.p, 1, der.dermethod, der.slopelimiter, f.dpx, f.dpy);
}

void flow_face_depths() {
#pragma omp parallel
  face_depth_pass();
  face_depth_mesh_gradient();
}

void FLOW_GRAD_INTERP() {
  FLOW_STATE& f = flow;
  GRADXYVEC(f.u, f.v, 1, der.dermethod, der.slopelimiter, f.dux, f.duy, f.dvx, f.dvy);
  INTP_CELL2FACE(f.p, 1, f.pk, f.dpx, f.dpy);
  flow_face_depths();
}

// flux = ds hk iwet(i) iwet(n) ((1 - w) u(i).n + w u(n).n), written by the face's owner on both
// slots with opposite signs; a face with a dry side carries nothing.
void FLOW_CONVFLUX() {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  const FaceArray<float>& w = intp.fintp;
  const int n = g.ncells;
#pragma omp parallel
  for (const int i : share_of(1, n)) {
    for (int j = 1; j <= g.nfaceown(i); ++j) {
      const int k = g.kfaceown(i, j);
      const int nb = g.cell2cell(i, k);
      const float wk = w(i, k);
      const float wet = static_cast<float>(f.iwet(i) * f.iwet(nb));
      const float q = g.ds(i, k) * f.hk(i, k) * wet *
                      ((1.0f - wk) * (f.u(i) * g.fnx(i, k) + f.v(i) * g.fny(i, k)) +
                       wk * (f.u(nb) * g.fnx(i, k) + f.v(nb) * g.fny(i, k)));
      f.flux(i, k) = q;
      f.flux(nb, g.llec2llec(i, k)) = -q;
    }
  }
  BOUND_FLUX_FACES();
  // The previous level starts equal, so a failed first step restores these fluxes, not zeros.
  f.flux1 = f.flux;
}

}  // namespace tav
