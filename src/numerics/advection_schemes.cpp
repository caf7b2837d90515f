// Convection weighting functions, normalised-variable weights, flux limiters and the choice of
// scheme per equation.
#include <algorithm>
#include <cmath>

#include "cards/code_table.h"
#include "grid/grid.h"
#include "numerics/advection.h"
#include "numerics/nv_weights.h"

namespace tav {

int advection_scheme_code(const std::string& word) { return table_code(ADVECTION_SCHEME_TABLE, word, 0, 0, 8); }

float ACOEF_ZERO(float, float) { return 0.0f; }

float ACOEF_UPWIND(float d, float f) { return d + std::max(0.0f, -f); }

float ACOEF_HYBRID(float d, float f) {
  return d * std::max(0.0f, 1.0f - 0.5f * std::fabs(f) / std::max(d, 1e-6f)) + std::max(0.0f, -f);
}

// r is |F| over the larger of D and |F| (at least 1e-6): capped at 1, so these are not quite
// Patankar's functions beyond |F| = D.
float ACOEF_POWERLAW(float d, float f) {
  const float r = std::fabs(f) / std::max(std::max(d, std::fabs(f)), 1e-6f);
  const float r2 = r * r;
  return d * (1.0f - r2 * r2 * r) + std::max(0.0f, -f);
}

namespace {

// e - 1 as std::expm1 makes it at run time (never folded by the compiler), so that a face taking
// it gets the bits its own call would.
const float kExpOneMinusOne = [] {
  volatile float one = 1.0f;
  return std::expm1(one);
}();

}  // namespace

// A(r) = r / (e^r - 1) tends to 1 as r -> 0; without that limit a face without flow (a basin at
// rest, a wall) would lose its diffusion, since the floor of the denominator gives r / 1e-6 = 0.
// e^r - 1 is expm1: formed as exp(r) - 1 in single precision it keeps only the digits of r above
// 1e-7, so a face with almost no flow (r from 1e-6 to 1e-4) took a diffusion off by up to 10 %
// that jumped with every change of its flux, and the outer iterations of a longshore current,
// whose cross-shore faces carry next to nothing, never settled.
// The exponential costs more than the rest of the momentum coefficients, and most faces do not
// need it, with the same bits: without diffusion (no mixing, a dry face) the diffusive part is a
// zero whatever r, and wherever advection outweighs diffusion (most faces of a coastal run) r is
// exactly 1; a face without flow has r = 0.
float ACOEF_EXPONENTIAL(float d, float f) {
  if (d == 0.0f && std::isfinite(f)) return std::max(0.0f, -f);
  const float r = std::fabs(f) / std::max(std::max(d, std::fabs(f)), 1e-6f);
  const float em1 = r == 1.0f ? kExpOneMinusOne : r == 0.0f ? 0.0f : std::expm1(r);
  if (em1 <= 1e-6f) return d * 1.0f + std::max(0.0f, -f);
  return d * r / std::max(em1, 1e-6f) + std::max(0.0f, -f);
}

float NVWEIGHT_GAMMA(float x) { return nv_gamma(x); }
float NVWEIGHT_CUBISTA(float x) { return nv_cubista(x); }
float NVWEIGHT_ALVSMART(float x) { return nv_alvsmart(x); }
float NVWEIGHT_HOAB(float x) { return nv_hoab(x); }

float TVD_SUPERBEE(float r) { return std::max(0.0f, std::max(std::min(1.0f, 2.0f * r), std::min(2.0f, r))); }
float TVD_MINMOD(float r) { return std::max(0.0f, std::min(1.0f, r)); }
float TVD_CLIP2(float r) { return std::max(0.0f, std::min(2.0f, r)); }
float TVD_VAN_LEER(float r) { return (r + std::fabs(r)) / (1.0f + std::fabs(r)); }
float TVD_CHARM(float r) { return r > 0.0f ? r * (3.0f * r + 1.0f) / ((r + 1.0f) * (r + 1.0f)) : 0.0f; }
float TVD_HCUS(float r) { return 1.5f * (r + std::fabs(r)) / (r + 2.0f); }
float TVD_HQUICK(float r) { return 2.0f * (r + std::fabs(r)) / (r + 3.0f); }
float TVD_OSPRE(float r) { return 1.5f * (r + r * r) / (r * r + r + 1.0f); }
// (r + 2)/3 as the middle bound, as the library has it.
float TVD_KOREN(float r) {
  return std::max(0.0f, std::min(2.0f * r, std::min(0.3333333f * r + 0.6666667f, 2.0f)));
}
float TVD_VAN_ALBADA(float r) { return (r + r * r) / (r * r + 1.0f); }
float TVD_SMART(float r) { return std::max(0.0f, std::min(2.0f * r, std::min(0.75f * r + 0.25f, 4.0f))); }

bool is_regular_grid() { return grid.npolycells == 0 && grid.nregcells == grid.ncells; }

AdvectionChoice select_advection(int code, EquationKind kind, bool regular_grid, bool skewcorr) {
  const bool mom = kind == EquationKind::kMomentum;
  AdvectionChoice c;
  switch (code) {
    case 0: c.acoef = mom ? ACOEF_ZERO : ACOEF_UPWIND; break;
    case 1: c.acoef = ACOEF_HYBRID; break;
    case 2: c.acoef = ACOEF_POWERLAW; break;
    case 3: c.acoef = ACOEF_EXPONENTIAL; break;
    default: c.acoef = ACOEF_UPWIND; break;
  }
  if (code >= 0 && code <= 3) {
    // Implicit schemes: only the skewness term, on grids with joint or polygon cells.
    if (mom) {
      if (code >= 1 && skewcorr) c.defcor = DefcorRoutine::kDEFCORPARAGRADVEC;
    } else if (!regular_grid && skewcorr) {
      c.defcor = DefcorRoutine::kDEFCORPARAGRAD;
    }
    return c;
  }
  if (code == 4) {
    c.defcor = mom ? DefcorRoutine::kDEFCORHLPAGRADVEC
                   : regular_grid ? DefcorRoutine::kDEFCORHLPA : DefcorRoutine::kDEFCORHLPAGRAD;
    return c;
  }
  if (code >= 5 && code <= 8) {
    const NvWeightFn w[] = {NVWEIGHT_GAMMA, NVWEIGHT_CUBISTA, NVWEIGHT_ALVSMART, NVWEIGHT_HOAB};
    c.weight = w[code - 5];
    c.defcor = mom ? DefcorRoutine::kDEFCORGAMMAGRADVEC
                   : regular_grid ? DefcorRoutine::kDEFCORGAMMA : DefcorRoutine::kDEFCORGAMMAGRAD;
  }
  return c;
}

std::string defcor_name(DefcorRoutine r) {
  switch (r) {
    case DefcorRoutine::kNone: return "none";
    case DefcorRoutine::kDEFCORPARAGRAD: return "DEFCORPARAGRAD";
    case DefcorRoutine::kDEFCORPARAGRADVEC: return "DEFCORPARAGRADVEC";
    case DefcorRoutine::kDEFCORHLPA: return "DEFCORHLPA";
    case DefcorRoutine::kDEFCORHLPAGRAD: return "DEFCORHLPAGRAD";
    case DefcorRoutine::kDEFCORHLPAGRADVEC: return "DEFCORHLPAGRADVEC";
    case DefcorRoutine::kDEFCORGAMMA: return "DEFCORGAMMA";
    case DefcorRoutine::kDEFCORGAMMAGRAD: return "DEFCORGAMMAGRAD";
    case DefcorRoutine::kDEFCORGAMMAGRADVEC: return "DEFCORGAMMAGRADVEC";
  }
  return "";
}

std::string acoef_name(AcoefFn f) {
  if (f == ACOEF_ZERO) return "ACOEF_ZERO";
  if (f == ACOEF_UPWIND) return "ACOEF_UPWIND";
  if (f == ACOEF_HYBRID) return "ACOEF_HYBRID";
  if (f == ACOEF_POWERLAW) return "ACOEF_POWERLAW";
  if (f == ACOEF_EXPONENTIAL) return "ACOEF_EXPONENTIAL";
  return "";
}

std::string nvweight_name(NvWeightFn w) {
  if (w == NVWEIGHT_GAMMA) return "NVWEIGHT_GAMMA";
  if (w == NVWEIGHT_CUBISTA) return "NVWEIGHT_CUBISTA";
  if (w == NVWEIGHT_ALVSMART) return "NVWEIGHT_ALVSMART";
  if (w == NVWEIGHT_HOAB) return "NVWEIGHT_HOAB";
  return "";
}

}  // namespace tav
