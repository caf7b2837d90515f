// Advection schemes of the transport equations (momentum, sediment, salinity): the convection
// weighting functions that turn a face's diffusion conductance D and volume flux F (positive out
// of the cell) into the neighbour coefficient, the normalised-variable weight functions, and the
// deferred corrections that put a scheme's higher-order convection into the explicit source.
//
// A deferred correction computes, for each face once (from its owner), the extra outflow v that
// the scheme's face value carries beyond the upwind value, stores v for the owner and -v for the
// neighbour, and subtracts each cell's sum from its source: the quantity moved is conserved.
// Faces of dry cells and faces to dry or dummy cells get nothing. The callers reset the source
// before each call: a second call adds the correction again.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/array.h"

namespace tav {

// Advection scheme words; the code is the position. Only codes 0..8 can be set by the card.
inline constexpr std::array<std::string_view, 18> ADVECTION_SCHEME_TABLE = {
    "NONE",    "HYBRID",   "POWERLAW", "EXPONENTIAL", "HLPA",  "GAMMA",      "CUBISTA",     "ALVSMART",   "HOAB",
    "MINMOD",  "MUSCL",    "CHARM",    "HCUS",        "HQUICK", "OSPRE",     "KOREN",       "VAN_ALBADA", "SMART"};
// The code of an ADVECTION_SCHEME card word (exact, trailing blanks ignored), -1 when it is none
// of the nine settable words.
int advection_scheme_code(const std::string& word);

// Convection weighting functions f(D, F).
float ACOEF_ZERO(float d, float f);
float ACOEF_UPWIND(float d, float f);
float ACOEF_HYBRID(float d, float f);
float ACOEF_POWERLAW(float d, float f);
float ACOEF_EXPONENTIAL(float d, float f);
using AcoefFn = float (*)(float, float);

// Normalised-variable weights w(x): the scheme's face value is phi_up + w(x) (phi_f - phi_up).
// Stateless, safe from every thread. Outside (0, 1] (and for NaN) they give 0.
float NVWEIGHT_GAMMA(float x);
float NVWEIGHT_CUBISTA(float x);
float NVWEIGHT_ALVSMART(float x);
float NVWEIGHT_HOAB(float x);
using NvWeightFn = float (*)(float);

// Flux-limiter functions psi(r); no scheme code selects them.
float TVD_SUPERBEE(float r);
float TVD_MINMOD(float r);
float TVD_CLIP2(float r);
float TVD_VAN_LEER(float r);
float TVD_CHARM(float r);
float TVD_HCUS(float r);
float TVD_HQUICK(float r);
float TVD_OSPRE(float r);
float TVD_KOREN(float r);
float TVD_VAN_ALBADA(float r);
float TVD_SMART(float r);

// What one equation uses for a scheme code.
enum class EquationKind { kMomentum, kScalar };  // scalar: sediment and salinity
enum class DefcorRoutine {
  kNone,
  kDEFCORPARAGRAD,
  kDEFCORPARAGRADVEC,
  kDEFCORHLPA,
  kDEFCORHLPAGRAD,
  kDEFCORHLPAGRADVEC,
  kDEFCORGAMMA,
  kDEFCORGAMMAGRAD,
  kDEFCORGAMMAGRADVEC
};
struct AdvectionChoice {
  AcoefFn acoef = nullptr;
  DefcorRoutine defcor = DefcorRoutine::kNone;
  NvWeightFn weight = nullptr;  // for the GAMMA-family corrections
};
// regular_grid: every active cell is regular, as is_regular_grid() tells; skewcorr: the skewness
// switch.
AdvectionChoice select_advection(int code, EquationKind kind, bool regular_grid, bool skewcorr);
// Every active cell is regular (nregcells = ncells) on a Cartesian or telescoping grid. A mesh
// counts its rectangular elements into nregcells too, but its slots are not N, E, S, W, so it
// is never regular here: the corrections that take the far-upwind cell by slot need that order.
bool is_regular_grid();
std::string defcor_name(DefcorRoutine r);
std::string acoef_name(AcoefFn f);
std::string nvweight_name(NvWeightFn w);

// Deferred corrections on grids of regular cells only (far-upwind value from the cell behind).
void DEFCORHLPA(const Array1<float>& phi, Array1<float>& su);
void DEFCORGAMMA(NvWeightFn w, const Array1<float>& phi, Array1<float>& su);
// On any grid, the far-upwind value extrapolated from the upwind cell's gradient; joint and
// polygon faces include the skewness term.
void DEFCORHLPAGRAD(const Array1<float>& phi, const Array1<float>& dphidx, const Array1<float>& dphidy,
                    Array1<float>& su);
void DEFCORGAMMAGRAD(NvWeightFn w, const Array1<float>& phi, const Array1<float>& dphidx,
                     const Array1<float>& dphidy, Array1<float>& su);
void DEFCORHLPAGRADVEC(const Array1<float>& u, const Array1<float>& v, const Array1<float>& dudx,
                       const Array1<float>& dudy, const Array1<float>& dvdx, const Array1<float>& dvdy,
                       Array1<float>& su, Array1<float>& sv);
void DEFCORGAMMAGRADVEC(NvWeightFn w, const Array1<float>& u, const Array1<float>& v, const Array1<float>& dudx,
                        const Array1<float>& dudy, const Array1<float>& dvdx, const Array1<float>& dvdy,
                        Array1<float>& su, Array1<float>& sv);
// The skewness term alone, on joint and polygon cells: the change of the face's outflow when each
// cell value is moved along the face by its gradient; reads acoef of the equation being built.
void DEFCORPARAGRAD(const Array1<float>& dphidx, const Array1<float>& dphidy, Array1<float>& su);
void DEFCORPARAGRADVEC(const Array1<float>& dudx, const Array1<float>& dudy, const Array1<float>& dvdx,
                       const Array1<float>& dvdy, Array1<float>& su, Array1<float>& sv);
// The same with the gradients computed here (joint cells only, option 1).
void DEFCORPARA(const Array1<float>& phi, Array1<float>& su);

}  // namespace tav
