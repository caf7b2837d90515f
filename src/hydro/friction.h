// Bottom and wall friction: the settings and their cards, the per-cell friction arrays, the
// per-cell evaluation of the friction measures and of the mean bottom stress of currents alone or
// of waves and currents together, and the friction formulas that the boundary terms, the
// quasi-3D profiles and the output call.
//
// Kinds of bottom friction (frickind): 1 quadratic drag coefficient, 2 Manning's n, 3 roughness
// height (held as the roughness length z0 = height / 30), 4 linear coefficient (1/s). Whatever the
// kind, cfrict, cmann and z0b of a cell always agree after FRIC_EVAL.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/array.h"

namespace tav {

struct FRIC_PARAMS {
  int frickind = 0;         // 0 unset, 1 drag, 2 Manning, 3 roughness height, 4 linear
  bool fricconst = false;   // one constant fricvalue, else the dataset fricfile/fricpath
  float fricvalue = 0.0f;
  std::string fricfile, fricpath;
  bool wallfric = true;     // wall friction in the boundary momentum terms
  float wallfricfac = 1.0f; // wall roughness length = wallfricfac * z0b
  bool bblstream = false;   // wave bottom-boundary-layer streaming stress
  int wavcurmodel = 1;      // wave-current mean stress model, WAVCUR_MODEL_TABLE position from 1
  float fwcoef = 0.65f;     // wave friction coefficient of the QUAD model
  bool bedslopefric = false;
};

// Per cell (ncellsD), allocated by FRIC_INIT. FRIC_EVAL writes the active cells only; dummy cells
// keep the values FRIC_INIT copied from their first active neighbour.
struct FRIC_ARRAYS {
  Array1<float> cmann;        // Manning's n (s/m^(1/3))
  Array1<float> cfrict;       // quadratic drag coefficient
  Array1<float> z0b;          // bed roughness length (m)
  Array1<float> uelwc;        // speed of the quadratic friction law (m/s)
  Array1<float> taub;         // mean bottom shear stress (N/m^2)
  Array1<float> ustar;        // bottom shear velocity (m/s)
  Array1<float> fricsink;     // bottom-friction conductance of the momentum equations (m^3/s)
  Array1<float> bedslopefac;  // sqrt(1 + |grad zb|^2); only with bedslopefric
};

// Coefficients of the parametric wave-current models 3..7: D = 1 + b X^p (1 - X)^q with b, p, q
// linear in F = |cos phi|^J and G = log10(fw / Cd); ln fw tabulated at log10(A/z0) = 2..5 and
// (HT91) ln Cd at log10(h/z0) = 2..5, hence the lower bound 2 of the tables.
struct MEANSTRESS_COEFS {
  Array1<float> bcoef{4}, pcoef{4}, qcoef{4};
  float jexp = 0.0f;
  Array1<float> lnfw{2, 5}, lncd{2, 5};
};

extern FRIC_PARAMS fric;
extern FRIC_ARRAYS fricarr;
extern MEANSTRESS_COEFS meanstress;

// Card words: BOTTOM_FRICTION_INPUT (positions 1..3) and WAVE-CURRENT_MEAN_STRESS (1..7).
inline constexpr std::array<std::string_view, 3> FRICTION_INPUT_TABLE = {"DRAG_COEF", "MANNING_COEF",
                                                                         "ROUGHNESS_HEIGHT"};
inline constexpr std::array<std::string_view, 7> WAVCUR_MODEL_TABLE = {"QUAD", "DATA2", "DATA13", "HT91",
                                                                       "F84",  "DSK88", "GM79"};

// Conversions between the friction measures (g = 9.81, kappa = 0.4). The depth exponent is the
// literal 0.3333. Depths are capped at hcap. DRAG_FROM_ROUGHLEN is capped at 0.16 (kappa^2), where
// the log law's denominator ln(h/z0) - 1 passes through zero; below h = e^2 z0 only.
float MANNING_FROM_DRAG(float cd, float h, float hcap);
float DRAG_FROM_MANNING(float n, float h, float hcap);
float ROUGHLEN_FROM_DRAG(float cd, float h);
float DRAG_FROM_ROUGHLEN(float z0, float h);

// Mean bottom stress of one cell. Outputs: speed (current speed, relative to the wave mass flux
// where the model subtracts it), combined speed (the speed of the quadratic friction law) and
// stress (N/m^2); the first two also the shear velocity sqrt(stress/rho + 1e-15).
void STRESS_CURRENT(float rho, float cd, float u, float v, float& speed, float& comb, float& stress, float& ustar);
void STRESS_QUAD(float rho, float cd, float u, float v, float us, float vs, float uw, float& speed, float& comb,
                 float& stress, float& ustar);
// Parametric models, with the representative orbital velocity uw and the wave period t; below
// uw = 0.001 the current alone acts, with the absolute velocity. The direction-dependent models
// read MEANSTRESS_COEFS and take the wave direction waveangle in radians in the flow grid's axes.
void STRESS_DATA2(float rho, float nu, float cd, float z0, float u, float v, float us, float vs, float uw, float t,
                  float& speed, float& comb, float& stress);
void STRESS_DATA13(float rho, float nu, float cd, float z0, float u, float v, float us, float vs, float uw, float t,
                   float waveangle, float& speed, float& comb, float& stress);
// HT91 takes its drag coefficient from its own table in log10(h/z0).
void STRESS_HT91(float rho, float h, float z0, float u, float v, float us, float vs, float uw, float t,
                 float waveangle, float& speed, float& comb, float& stress);
void STRESS_FWTABLE(float rho, float cd, float z0, float u, float v, float us, float vs, float uw, float t,
                    float waveangle, float& speed, float& comb, float& stress);

// Wave friction factors (at most 0.3) for the orbital excursion a: Soulsby's (DATA2, DATA13), the
// larger of the smooth-bed factor of the wave Reynolds number a uw / nu (laminar up to 5e5) and the
// rough-bed factor 0.237 (a / (30 z0))^-0.52; and the tabulated one of the loaded model, linear in
// log10(a / z0) between its nodes and extrapolated outside them.
float wave_friction_factor_soulsby(float a, float uw, float nu, float z0);
float wave_friction_factor_table(float a, float z0);

// Cd times the combined speed of the chosen model for one cell (m/s): times (u, v) it is the
// bottom stress over the density. The run mode is not consulted.
float FRIC_WAVCUR_STRESS(float h, float cd, float z0, float u, float v, float us, float vs, float worb,
                         float worbrep, float t, float waveangle);

// Log-law drag of a depth h over roughness length z0 (at least 1e-6): (0.4 / ln(h/z0))^2 with the
// logarithm floored at 1, so z0 >= h gives 0.16 instead of a division by zero.
float DRAGCOEF_LOGLAW(float h, float z0);
// Relative roughness z0/h of the log law for the apparent drag a / b * c (at least 1e-5), capped
// at 0.01.
float ROUGHNESS_FROM_DRAG(float a, float b, float c);
float NEG2LOG10(float x);
// Difference of two vectors (a1, b1) - (a2, b2), its length d (at least 1e-8) and m times its
// direction.
void VELDIFF_DIR(float m, float a1, float b1, float a2, float b2, float& da, float& db, float& d, float& mx,
                 float& my);
// Streaming stress of the wave bottom boundary layer (N/m^2) for orbital velocity uw, period t and
// wave length l: 0.0637 rho fw uw^3 / c with the phase speed c = l / t. z is not read.
float BBL_STREAMING_STRESS(float z, float uw, float t, float l);

// Loads MEANSTRESS_COEFS for wavcurmodel 3..7; other models load nothing.
void FRIC_MODEL_COEFS();

void FRIC_DEFAULT();
void FRIC_CARDS(const std::string& keyword, bool& found);
void FRIC_INIT();
void FRIC_SUMMARY();
void FRIC_EVAL();
// FRIC_EVAL's passes by every thread of the caller's region: each reads and writes its own cells
// (its share of the active cells), with no barrier.
void fric_eval_passes();
// The same passes over the cells lo..hi alone, on the calling thread.
void fric_eval_cells(int lo, int hi);
// The missing-dataset report of the friction dataset; does not return.
[[noreturn]] void FRIC_DSET_MISSING(const std::string& file, const std::string& path);

}  // namespace tav
