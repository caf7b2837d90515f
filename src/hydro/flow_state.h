// The records of the hydrodynamics that other modules read: the hydrodynamic parameters and the
// flow state. Records only, so that numerics, solvers and grid can read them without the
// routines of the flow step (hydro.h). The coefficients of the linear system being assembled are
// in linsys.h.
#pragma once

#include "core/array.h"
#include "solvers/solver_types.h"

namespace tav {

struct HYDRO_PARAMS {
  int idensity = 2;
  float rhow = 1025.0f;
  float tempw = 15.0f;
  int iviscosity = 2;
  float viscw = 1.1812e-6f;
  float salw = 35.0f;
  bool ponding = false;     // WATER_PONDING
  bool narrowchan = false;
  float hdry = 0.05f;
  float hnarrow1 = 0.0f, hnarrow2 = 0.0f;
  bool waveflux = false;
  int iturb = 5;
  float visconst = 1e-6f, viscbot = 0.0667f, vischor = 0.2f, viscwave = 0.5f, viscbrk = 0.1f;
  float viscmax = 20.0f;
  float vishor2 = 0.0f, vishor4 = 0.0f;
  int icoriolis = 1;
  float fcor = 0.0f, betacor = 0.0f;
  int iadvect = 3;
  bool predcorr = false;
  bool skewcorr = true;
  int isolver = kDefaultSolver;  // SOLVER_TYPE
  float sorconst = 1.8f;
  Array1<float> relax{5};  // by SOLVE variable code: 1 pressure correction, 2 u, 3 v, 4 sediment, 5 salinity
  float relaxcorr = 0.8f;
  int niterprint = 10;
  int maxiter = 0;
  Array1<int> iterlim{5};
  Array1<int> iterbase{5};
  int maxiterbase = 0;
  float pmaxres = 0.001f, pminres = 1e-8f, ptargres = 1e-4f, pratiores = 0.5f, pfloorres = 1e-8f;
  float vmaxres = 0.01f, vminres = 1e-7f, vtargres = 0.001f, vratiores = 1.0f, vfloorres = 1e-7f;
  Array1<float> rmsres{5};  // normalised residual of the last solve; (1) pressure correction
  Array1<float> resrec{5};
  float pmax = 196.2f;
  float velmax = 10.0f;
  int nthreads = 1;
  int maxthreads = 0;
  int iter = 0;
  int makeflow1d = 0;  // MAKE_FLOW_1D
};

// Flow state: current level and the two previous levels of the transported fields, per cell
// (ncellsD) or per cell and face slot.
struct FLOW_STATE {
  Array1<float> u, u1, u2, v, v1, v2, p, p1, p2, h, h1, h2;
  Array1<float> eta, uv;
  Array1<int> iwet, iwet1;
  FaceArray<float> flux, flux1;
  Array1<float> pp, dppx, dppy;
  Array1<float> dux, duy, dvx, dvy, dpx, dpy;  // cell gradients of u, v and p
  Array1<float> vis;                           // eddy viscosity per cell
  FaceArray<float> visk;                       // and per face
  // Read by the output; empty until the flow step fills them: the wave mass-flux velocity
  // (zero unless WAVE_FLUX) and the mean bed shear stress (Pa).
  Array1<float> us, vs, taub;
};

extern HYDRO_PARAMS hydro;
extern FLOW_STATE flow;

}  // namespace tav
