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
  // Records of the convergence test: the norms at the iteration that last renewed the record
  // (elements 4, 5 copy the sediment and salinity norms), the ratios to the reference norms and
  // the decreases of the last test that computed them.
  Array1<float> resprev{5};
  float resratp = 0.0f, resratuv = 0.0f, resdecp = 0.0f, resdecuv = 0.0f;
  // Signed p, u, v of largest magnitude over the wet cells and their cells (full-grid IDs where
  // the grid has them), from the last step statistics.
  float pstepmax = 0.0f, ustepmax = 0.0f, vstepmax = 0.0f;
  int ipstepmax = 1, iustepmax = 1, ivstepmax = 1;
  float pmax = 196.2f;
  float velmax = 10.0f;
  int nthreads = 1;
  int maxthreads = 0;
  int iter = 0;
  int makeflow1d = 0;     // MAKE_FLOW_1D
  int riemann = 1;        // RIEMANN_SOLVER: 1 ROE, 2 HLL, 3 HLLC (stored only)
  int explicitorder = 2;  // EXPLICIT_ORDER, 1..2 (stored only)
};

// Flow state: per cell (ncellsD, active cells first, then the dummy cells) or per cell and face
// slot. Allocated by HYDRO_ALLOC (called by HYDRO_INIT), released by HYDRO_DEALLOC; fc, us and vs
// are allocated by HYDRO_INIT itself and stay to the end of the program.
struct FLOW_STATE {
  Array1<int> iwet, iwet1;  // 1 wet, 0 dry; filled with 1
  Array1<int> iwet2;        // flags of the level before; only with three time levels
  Array1<int> iwetedge;     // 1 for a wet cell with two or more dry face neighbours
  Array1<float> eta;        // water level (m)
  Array1<float> p, p1, p2;  // 9.81 * water level; p2 only with three time levels
  FaceArray<float> pk;      // p at the faces
  Array1<float> dpx, dpy;   // gradient of p
  Array1<float> pp, dppx, dppy;  // pressure correction and its gradient
  Array1<float> h, h1, h2;  // total depth (m)
  // Depth of the water a dry cell holds (m), at this level and the previous ones (hheld2 only
  // with three time levels): what it had when it dried (negative when the step that dried it had
  // drawn it below its bed), the depth above its bed when dry at the start. A cell that wets
  // starts its continuity from it, so wetting and drying move no water.
  Array1<float> hheld, hheld1, hheld2;
  FaceArray<float> hk;      // total depth at the faces, at least hdry
  Array1<float> u, u1, u2, v, v1, v2;  // velocity (m/s)
  Array1<float> uv;         // current speed
  Array1<float> dux, duy, dvx, dvy;  // velocity gradients
  FaceArray<float> flux, flux1;      // face volume flux (m^3/s), positive out of the cell
  Array1<float> su0, sv0, sp0;       // static momentum sources and sink
  Array1<float> sup0, spp0;          // static pressure-correction source and sink
  Array1<float> dcoef, dsum;         // pressure-velocity coupling coefficients
  Array1<float> ddcoefx, ddcoefy;    // gradient of dcoef (joint cells' faces)
  Array1<float> uhat, vhat;          // pseudo-velocities of the face-flux interpolation
  Array1<float> duhatx, duhaty, dvhatx, dvhaty;  // their gradients (joint cells' faces)
  Array1<float> resu, resv, respp;   // normalised residuals of the u, v and pressure-correction solves
  Array1<float> vis;                 // eddy viscosity (m^2/s)
  FaceArray<float> visk;             // at the faces
  FaceArray<float> viskflow;         // copy of visk kept for the sediment step
  FaceArray<float> ppskew;           // scratch of the pressure-correction assembly: skewed-face part
  FaceArray<float> ppshare;          // polygon faces: 1 + bounded share of p's skewed part (step's start)
  Array1<float> dist2wall;           // distance to the nearest dry cell; MIXING-LENGTH only (1e8)
  Array1<float> fc;                  // Coriolis parameter (1/s)
  Array1<float> us, vs;              // wave mass-flux (Stokes) velocity (m/s)
};

extern HYDRO_PARAMS hydro;
extern FLOW_STATE flow;

}  // namespace tav
