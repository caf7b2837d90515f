// Quasi-3D current profiles: an assumed vertical structure of the horizontal current in every wet
// cell of the depth-averaged model. From it come depth-integrated dispersion coefficients, which
// act on the 2-D momentum equations, a surface current for the wave model, and current profiles
// for output.
//
// Heights are relative: sigma is the height above the bed over the total depth h, 0 at the bed
// and 1 at the surface. A profile is built around a depth-mean current (du, dv), the cell velocity
// less the wave mass-flux velocity, as u(sigma) = du + u'(sigma), v(sigma) = dv + v'(sigma) with
// deviations u', v' of zero depth mean. The dispersion coefficients of a cell are
//   f3dxx = h int_0^1 u'u' dsigma,  f3dxy = h int u'v',  f3dyy = h int v'v'   (m3/s2),
// and the surface deviation is (u'(1), v'(1)).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/array.h"

namespace tav {

// What current the waves see (WAVE_EFFECTIVE_VELOCITY, stored as the word's position).
enum : int { kWaveVelNone = 0, kWaveVelMean = 1, kWaveVelSurface = 2, kWaveVelWeighted = 3 };
// Profile words: STREAMWISE_PROFILE, TRANSVERSE_PROFILE, SURFZONE_PROFILE.
enum : int { kStreamNone = 0, kStreamLog = 1, kStreamPower = 2 };
enum : int { kTransverseNone = 0, kTransverseLinear = 1 };
enum : int { kSurfzoneNone = 0, kSurfzoneQuad = 1, kSurfzoneLog = 2 };

// The option words of the cards, each at its stored value. The summary shows them padded to
// kQ3dWordLen characters.
constexpr size_t kQ3dWordLen = 20;
constexpr std::array<std::string_view, 4> kEffVelocityWords = {"NONE", "MEAN", "SURFACE", "WEIGHTED"};
constexpr std::array<std::string_view, 3> kStreamwiseWords = {"NONE", "LOG", "POWER"};
constexpr std::array<std::string_view, 2> kTransverseWords = {"NONE", "LINEAR"};
constexpr std::array<std::string_view, 3> kSurfzoneWords = {"NONE", "QUAD", "LOG"};

struct Q3D_DATA {
  bool q3d_on = false;        // QUASI3D_MODE
  bool q3d_to_flow = true;    // the dispersion terms act on the 2-D momentum equations
  bool wave_current = false;  // wave-current interaction correction of the dispersion
  float wc_factor = 0.5f;     // its factor
  int eff_velocity = kWaveVelMean;
  int streamwise_profile = kStreamLog;      // outside the surf zone
  int transverse_profile = kTransverseNone;  // secondary flow outside the surf zone
  int surfzone_profile = kSurfzoneNone;

  // Vertical eddy viscosity nut = (visv_celerity sqrt(9.81 h) + visv_shear (a + b)) h + visv_base;
  // Q3D_ALLOC leaves at most one of the two coefficients non-zero.
  float visv_base = 1.0e-4f;      // m2/s
  float visv_celerity = 0.0f;
  float visv_shear = 0.067f;
  float visv_efficiency = 0.5f;   // share of the breaking dissipation that stresses the surface
  float visv_slope_base = 0.05f;  // slope of the linear viscosity of the log surf-zone profile
  float visv_slope_coef = 0.0085f;

  int nz_station = 50;  // points of an observation profile, 5..100
  bool layers_on = false;
  int nlayers = 3;      // output layers, 2..10

  // Per cell (ncellsD), allocated by Q3D_ALLOC.
  Array1<float> f3dxx, f3dxy, f3dyy;  // dispersion coefficients (m3/s2)
  Array1<float> f3du, f3dv;           // their force per unit area, written by the momentum builder
  Array1<float> udsx, udsy;           // surface deviation of the current (m/s)
  // Observation profile: heights j / (nz_station + 1), and one cell's velocities there.
  Array1<float> sig_station, u_station, v_station;
  // Output layers: heights (set once), and velocities (nlayers, ncellsD), layer first.
  Array1<float> sig_layer;
  Array2<float> u_layer, v_layer;
};

extern Q3D_DATA q3d;

// Set-up: defaults; the cards (switches through CARD_BOOLEAN, words looked up in the tables above,
// a word outside a table leaving the setting as it was); the arrays and the adjustment of the
// eddy-viscosity coefficients (base at least the water's viscosity, the celerity form winning
// over the shear form), called when the mode is on; the summary on the console and in the log.
void Q3D_DEFAULT();
void Q3D_CARDS(const std::string& keyword, bool& found);
void Q3D_ALLOC();
void Q3D_PRINT();

// Evaluation in the time loop, over the active cells (dummy cells are never touched): a dry cell
// gets zero coefficients; a wet cell those of its family (the surf-zone one where waves are
// present and break, wavediss above 0.001, else the streamwise one), and with the wave-current
// interaction the family's surface deviation in udsx, udsy and the corrected coefficients.
// STREAMWISE_PROFILE NONE outside the surf zone leaves the cell as it was.
void Q3D_EVAL();
// Surface stress of cell i: the breaking stress along the waves whenever waves are present (no
// surf-zone test), else 0, plus the wind stress of the wind frame in force (in the Lagrangian
// frame from the wind less the current without the wave mass flux); and the surface friction
// velocity sqrt(|taus| / rho). Used by the sediment step also with the mode off, on the settings
// as the cards left them.
void Q3D_SURFSTRESS(int i, float& tausx, float& tausy, float& ustars);
// The current the waves see at every active cell (u out, v out): the current at the surface
// without the wave mass flux, du + udsx, dv + udsy, after storing the family's surface deviation in
// udsx, udsy (with STREAMWISE_PROFILE NONE outside the surf zone the cell's earlier one); 0 at a
// dry cell, whose deviation stays. Needs the mode's arrays.
void Q3D_WAVE_VEL(Array1<float>& uw, Array1<float>& vw);
// WAVE_EFFECTIVE_VELOCITY SURFACE without the mode has no surface current to give, and WEIGHTED
// no weighting: the set-up warns once and hands the waves the mean current instead.
void Q3D_EFFVEL_CHECK();
// One cell's profile at n heights sigma (fractions of the depth, lowest first) for the observation
// output: the family's kind code, du, dv and the family's scalars (the others 0), and u(1..n),
// v(1..n). A dry cell gives kind 0, zero scalars and zero velocities; a wet cell without a profile
// (STREAMWISE_PROFILE NONE outside the surf zone) kind 0 and (du, dv) at every height.
struct Q3dProfileScalars {
  int kind = 0;
  float du = 0, dv = 0, Tx = 0, Ty = 0, Wx = 0, Wy = 0, zb = 0, zs = 0, kappa = 0, nut = 0, nub = 0, S = 0;
};
void Q3D_PROFILE_POINTS(int i, int n, const Array1<float>& sigma, Q3dProfileScalars& out, Array1<float>& u,
                        Array1<float>& v);
// u_layer, v_layer of every active cell: its profile of Q3D_PROFILE_POINTS at the heights
// sig_layer (zero at a dry cell).
void Q3D_PROFILE_GLOBAL();

// ---- Vertical profiles: pure functions of their arguments, of the water's density and
// viscosity, and of the eddy-viscosity settings above. Single precision throughout.

// Depth-mean vertical eddy viscosity (m2/s) from the depth, the mean bed shear stress a and the
// surface friction velocity b. Also used by the sediment step with the mode off, on the settings
// as the cards left them.
float Q3D_EDDYVIS_VERT(float h, float a, float b);

// Linear viscosity nub (1 + m sigma) of the logarithmic surf-zone profile, with depth mean nut:
// slope S (capped so that nub stays at least the water's viscosity) and bed value nub. A wave
// height of 0 makes the first candidate slope infinite, so the cap applies.
void Q3D_VISC_SLOPE(float h, float H, float nut, float& nub, float& S);

// Quadratic surf-zone profile (constant nut; shear stress linear from taub at the bed to taus at
// the surface): u' = Ax (sigma^2 - 1/3) + Bx (sigma - 1/2).
void Q3D_QUAD_PARAMS(float h, float tausx, float tausy, float taubx, float tauby, float nut, float& Ax, float& Ay,
                     float& Bx, float& By);
void Q3D_QUAD_DISP(float h, float Ax, float Ay, float Bx, float By, float& fxx, float& fxy, float& fyy);
void Q3D_QUAD_SURFDEV(float Ax, float Ay, float Bx, float By, float& udsx, float& udsy);
void Q3D_QUAD_POINTS(int n, const Array1<float>& sigma, float du, float dv, float Ax, float Ay, float Bx, float By,
                     Array1<float>& u, Array1<float>& v);

// Logarithmic surf-zone profile (viscosity nub (1 + m sigma)):
// u' = Dx sigma + Ex ln(1 + m sigma) - Cx. A slope S <= 0 (nut at the water's viscosity) has no
// such profile, and below m = 0.002 its two parts cancel beyond what can be computed: the
// parameters then describe the quadratic profile of the same mean viscosity nub + S h / 2,
// marked by m = 0, with Ex, Dx in place of Ax, Bx (u' = Dx sigma + Ex sigma^2 - Cx), and the
// other three routines evaluate that. The sums of this family run in double.
void Q3D_LOGSZ_PARAMS(float h, float tausx, float tausy, float taubx, float tauby, float nub, float S, float& Dx,
                      float& Dy, float& Ex, float& Ey, float& Cx, float& Cy, float& m);
void Q3D_LOGSZ_DISP(float h, float Dx, float Dy, float Ex, float Ey, float Cx, float Cy, float m, float& fxx,
                    float& fxy, float& fyy);
void Q3D_LOGSZ_SURFDEV(float Dx, float Dy, float Ex, float Ey, float Cx, float Cy, float m, float& udsx, float& udsy);
void Q3D_LOGSZ_POINTS(int n, const Array1<float>& sigma, float du, float dv, float Dx, float Dy, float Ex, float Ey,
                      float Cx, float Cy, float m, Array1<float>& u, Array1<float>& v);

// Secondary-flow amplitudes of the streamwise families: the transverse part is Tx (2 sigma - 1)
// in x and Ty (2 sigma - 1) in y. f is the Coriolis parameter, zb the relative bed roughness,
// kappa the streamline curvature.
void Q3D_TRANSVERSE(float h, float du, float dv, float f, float zb, float kappa, float& Tx, float& Ty);

// Streamwise logarithmic profile: a log bottom layer (relative roughness zb), the transverse part
// and a log wind layer under the surface (relative roughness zs, wind (Wx, Wy) relative to the
// current). zb and zs lie strictly between 0 and 1.
void Q3D_LOG_DISP(float h, float du, float dv, float Tx, float Ty, float zb, float Wx, float Wy, float zs,
                  float& fxx, float& fxy, float& fyy);
void Q3D_LOG_SURFDEV(float du, float dv, float Tx, float Ty, float zb, float Wx, float Wy, float zs, float& udsx,
                     float& udsy);
// The bottom layer starts at the lower of zb and sigma(1), so the profile is 0 at the lowest
// point when that lies below the roughness height.
void Q3D_LOG_POINTS(int n, const Array1<float>& sigma, float du, float dv, float Tx, float Ty, float zb, float Wx,
                    float Wy, float zs, Array1<float>& u, Array1<float>& v);

// Streamwise power profile with exponents mb (bed) and ms (wind layer): bottom part
// Db(sigma) = ((1 + mb)/mb) sigma^(1/mb) - 1, wind part W(sigma) = -Ds(1 - sigma) with Ds the
// same shape in ms, so that the wind drives the surface as in the other families.
void Q3D_POWER_DISP(float h, float du, float dv, float Tx, float Ty, float mb, float Wx, float Wy, float ms,
                    float& fxx, float& fxy, float& fyy);
void Q3D_POWER_SURFDEV(float du, float dv, float Tx, float Ty, float mb, float Wx, float Wy, float& udsx,
                       float& udsy);
void Q3D_POWER_POINTS(int n, const Array1<float>& sigma, float du, float dv, float Tx, float Ty, float mb, float Wx,
                      float Wy, float ms, Array1<float>& u, Array1<float>& v);

// Wave-current interaction: lowers the cell's dispersion coefficients by the product of the wave
// mass-flux velocity (us, vs) and the surface deviation, times wc_factor h.
void Q3D_WAVECUR_CORR(float h, float udsx, float udsy, float us, float vs, float& fxx, float& fxy, float& fyy);

}  // namespace tav
