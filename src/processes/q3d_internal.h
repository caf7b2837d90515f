// The pieces of the quasi-3D evaluation that its services share: the set-up of a wet cell, its
// surface stress, and the choice of its profile family with the family's coefficients. The
// services of q3d.h are built from them; the tests and the benchmark reach them here.
#pragma once

#include "core/array.h"
#include "processes/q3d.h"

namespace tav {

// Waves shape the profiles when the run has them on the flow cells (run mode 3 or more).
bool q3d_waves_present();

// What every service first derives for a wet cell.
struct Q3dCell {
  float h = 0.0f;
  float du = 0.0f, dv = 0.0f;        // current less the wave mass-flux velocity
  float taubx = 0.0f, tauby = 0.0f;  // bed stress along (du, dv), less the streaming stress along the waves (N/m2)
  bool surf = false;                 // in the surf zone
};
Q3dCell q3d_cell_setup(int i, bool waves);

// Surface stress of cell i (breaking stress along the waves when `breaking`, then the wind stress
// of the frame in force) and its friction velocity sqrt(|taus| / rho).
void q3d_surface_stress(int i, bool breaking, float& tausx, float& tausy, float& ustars);

// The profile family of a wet cell and its coefficients. s.kind is the family code (0 for
// STREAMWISE_PROFILE NONE outside the surf zone); s holds du, dv and the scalars the family
// reports.
struct Q3dFamily {
  Q3dProfileScalars s;
  float Ax = 0, Ay = 0, Bx = 0, By = 0;                       // quadratic surf zone
  float Dx = 0, Dy = 0, Ex = 0, Ey = 0, Cx = 0, Cy = 0, m = 0;  // logarithmic surf zone
  float mb = 0, ms = 0;                                       // power exponents
};
Q3dFamily q3d_family(int i, const Q3dCell& c);

// The family's dispersion coefficients, surface deviation and profile at n heights. Kind 0 has no
// dispersion or deviation of its own (the callers keep what the cell had); its profile is uniform,
// (du, dv) at every height.
void q3d_family_disp(const Q3dFamily& f, float h, float& fxx, float& fxy, float& fyy);
void q3d_family_surfdev(const Q3dFamily& f, float& ux, float& uy);
void q3d_family_points(const Q3dFamily& f, int n, const Array1<float>& sigma, Array1<float>& u, Array1<float>& v);

}  // namespace tav
