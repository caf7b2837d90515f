// DER_LIB: cell gradients. Every derivative is a fixed weighted sum of cell values whose lists
// and weights (GRADCOEF) are built once at set-up from the grid geometry; the gradient routines
// only multiply and add. A wet/dry option decides which neighbour values enter the sums, the
// CBGGCR method corrects joint and polygon cells with the gradients the result arrays held on
// entry (so each field keeps its own pair of gradient arrays for the whole run; cells where that
// correction could grow from call to call take the least-squares gradient instead), and a slope
// limiter is applied last.
//
// Wet/dry option iopt of the gradient routines:
//   0  every active cell, neighbour values as they are;
//   1  dry cells get zero gradients, a listed cell that is not wet enters with the cell's value;
//   2  only a dummy cell that is not wet is replaced by the cell's value;
//   other values skip the sums (the results keep their entry values).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/array.h"

namespace tav {

// Derivative methods, codes 1..7, short words (the card also takes the long words).
inline constexpr std::array<std::string_view, 8> DER_METHOD_TABLE = {
    "", "CBGG", "CBGGCR", "CBGGFR", "CBGGLR", "NBGG", "CBWLSFS", "CBWLSNS"};
inline constexpr std::array<std::string_view, 8> DER_METHOD_LONG = {
    "",
    "CELL-BASED_GREEN-GAUSS",
    "CELL-BASED_GREEN-GAUSS_CELL-RECON",
    "CELL-BASED_GREEN-GAUSS_FACE-RECON",
    "CELL-BASED_GREEN-GAUSS_LINEAR",
    "NODE-BASED_GREEN-GAUSS",
    "CELL-BASED_WEIGHTED-LEAST-SQUARES",
    "EXTENDED_CELL-BASED_LEAST-SQUARES"};
// Slope limiters, codes 0..8: card words and summary names.
inline constexpr std::array<std::string_view, 9> SLOPE_LIMITER_TABLE = {
    "NONE", "MINMOD", "VAN_LEER", "VAN_ALBADA", "MUSCL", "BJ", "BJV", "LCD", "LCDV"};

// The derivative settings and the spacing ratios that the directional limiters read.
struct DER_SETTINGS {
  int dermethod = 2;     // 1 CBGG, 2 CBGGCR, 6 CBWLSFS (3, 4, 5, 7 fall back to CBGGCR)
  int slopelimiter = 0;  // position in SLOPE_LIMITER_TABLE; 0 no limiting
  // West over east (south over north) centre spacing per cell, 1 on a uniform grid; allocated
  // only when a limiter is set.
  Array1<float> dxratio, dyratio;
};

// Gradient coefficients. The x derivative at cell c is the sum over t = 1..ncoefx(c) of
// coefx(c,t) * phi(kcoefx(c,t)); y likewise. Only active cells have terms. Under CBGGCR on grids
// with joint or polygon cells, the reconstruction part corrects the derivatives with earlier
// gradients: x += reconxx * gx0(n) + reconxy * gy0(n) over the x-correction list, y += reconyx *
// gx0(n) + reconyy * gy0(n) over the y list (reconxx and reconyy exist on meshes only). The
// correction lists hold active cells only: a dummy cell has no gradient to correct with.
//
// Fed back call after call, the correction converges only where it does not amplify: every
// correction row keeps its absolute weights within kReconRowBound. A cell whose row would exceed
// it (a distorted triangle) takes the weighted least-squares gradient under CBGGCR instead: its
// base lists hold the least-squares weights, its correction rows are empty, and its Green-Gauss
// weights are kept in the gg lists, whose row j belongs to cell lsqcells(j), for callers that
// pass method 1.
//
// A polygon cell's correction rows also weigh its own earlier gradients, and on distorted
// triangles that block d = [dxx dxy; dyx dyy] carries most of the feedback. Where it makes the
// iteration converge faster within the same bound, the cell takes that block with its new
// gradients instead, g = m (G phi + (R - d) g0) with m = (I - d)^-1 (implicit): the same
// converged gradients, reached in a call or two instead of tens.
struct ReconSelf {
  bool implicit = false;
  float dxx = 0.0f, dxy = 0.0f, dyx = 0.0f, dyy = 0.0f;
  float mxx = 1.0f, mxy = 0.0f, myx = 0.0f, myy = 1.0f;
  bool operator==(const ReconSelf&) const = default;
};

// One entry of a cell's packed rows (GRADCOEF::basepack, reconpack): the listed cell and its
// weights in each sum.
struct BaseTerm {
  int n;
  float wx, wy;
};
struct ReconTerm {
  int n;
  float xx, xy, yx, yy;
};

// A triangle's packed rows again, one slot per face (the cell itself where the face is closed)
// and a weight of 0 where a row lacks the face's cell, with its own correction weights (0 where
// its block is implicit) and the block's inverse (the identity where it is not): two cache lines
// a cell, and sums of known length with the wet tests shared by both rows. A finite value that
// enters through a zero weight, or a dry cell's gradients taken as 0, adds +-0 to a sum that
// never is -0, so the bits stay those of the lists wherever the result is finite.
struct alignas(64) TriRow {
  int n[3];
  float bx[3], by[3];
  float own[4];  // xx, xy, yx, yy
  float rxx[3], rxy[3], ryx[3], ryy[3];
  float m[4];  // mxx, mxy, myx, myy
  int ok;      // the cell takes this row
};

struct GRADCOEF {
  Array1<int> ncoefx, ncoefy;
  FaceArray<int> kcoefx, kcoefy;
  FaceArray<float> coefx, coefy;
  Array1<int> nreconx, nrecony;
  FaceArray<int> kreconx, krecony;
  FaceArray<float> reconxy, reconyx, reconxx, reconyy;
  Array1<ReconSelf> reconself;  // polygon cells 1..npolycells (meshes only)
  int nlsqcells = 0;
  Array1<int> lsqcells;
  Array1<int> nggx, nggy;
  FaceArray<int> kggx, kggy;
  FaceArray<float> ggx, ggy;
  // Per cell 1..ncells, what its lists alone decide for the gradient passes (the flags below),
  // set by the builders from the lists as they stand.
  Array1<unsigned char> listflags;
  // Under CBGGCR on meshes, each cell's base rows and correction rows again, x and y merged into
  // one row of each in face order (the cell itself first), with each entry's weights side by
  // side and a weight of 0 where a list lacks the entry: a pass then reads one row of each
  // instead of six arrays. A listed value that is finite adds +-0 through a zero weight, which
  // leaves every sum's bits as the lists give them (a sum from +0 never becomes -0); where a
  // cell's result is not finite, the pass takes its lists instead. nbasepack and nreconpack
  // count the entries (kPackedRows marks the cells that have them).
  Array1<int> nbasepack, nreconpack;
  FaceArray<BaseTerm> basepack;
  FaceArray<ReconTerm> reconpack;
  // Per cell 1..ncells (element c - 1) where some cell has packed rows, else empty.
  std::vector<TriRow> trirows;
};

// The x and y rows of the base lists (of the correction lists) hold the same cells in the same
// order: the passes then read each listed cell once for both sums.
inline constexpr unsigned char kSameBaseLists = 1;
inline constexpr unsigned char kSameReconLists = 2;
// The base x (y) list holds the cell itself first.
inline constexpr unsigned char kOwnFirstX = 4;
inline constexpr unsigned char kOwnFirstY = 8;
// The cell's own block is implicit (reconself) and its correction x (y) list holds the cell first.
inline constexpr unsigned char kSkipOwnReconX = 16;
inline constexpr unsigned char kSkipOwnReconY = 32;
inline constexpr unsigned char kImplicitBlock = 64;
// The cell has packed rows (GRADCOEF::basepack, reconpack).
inline constexpr unsigned char kPackedRows = 128;

// Largest sum of absolute weights of a correction row: each CBGGCR call then shrinks the
// distance to the converged gradients by this factor at least. Rows of right triangles sum to
// 0.41 and of 2:1 telescoping steps to 0.17, so they keep the exact correction.
inline constexpr float kReconRowBound = 0.75f;

extern DER_SETTINGS der;
extern GRADCOEF gradcoef;

// Trimmed names for the summaries ("" for a code outside the table).
std::string der_method_name(int code);
std::string slope_limiter_name(int code);

void DER_DEFAULT();
// SPATIAL_DERIVATIVE_METHOD / SPATIAL_DERIVATIVE_SCHEME and SLOPE_LIMITER.
void DER_CARDS(const std::string& keyword, bool& found);
// Builds the coefficient tables of the method in force (after INTP_INIT: it needs fintp) and,
// with a limiter, the spacing ratios. CBGGCR becomes CBGG for good on grids with neither joint
// nor polygon cells.
void DER_INIT();

// Coefficient builders (called by DER_INIT).
void GRADCOEF_GG();
void GRADCOEF_RECON();
void GRADCOEF_LSQ();
// GRADCOEF::listflags and the packed rows from the lists and weights as they stand: the builders
// end with it, and whoever changes a list or weight afterwards must call it again.
void refresh_list_flags();

// Gradients of a scalar field at every active cell; dummy entries are never written.
void GRADXY(const Array1<float>& phi, int iopt, int method, int limiter, Array1<float>& dphidx,
            Array1<float>& dphidy);
// The same for a two-component field in one pass.
void GRADXYVEC(const Array1<float>& u, const Array1<float>& v, int iopt, int method, int limiter,
               Array1<float>& dudx, Array1<float>& dudy, Array1<float>& dvdx, Array1<float>& dvdy);
// GRADXY and GRADXYVEC without their slope limiter, by every thread of the caller's parallel
// region, so that a phase can share one region with them: the lagged copies first, outside the
// region; then the passes, inside. A thread may read its own cells of the result (the static
// division of the cells) right after the passes; other threads' cells only after a barrier.
// The limiter (gradxy_limits) needs its own passes after the region.
// The lagged copies take the result arrays' buffers (the arrays get the copies' old ones, their
// values outside the active cells copied back), so no view of a result may outlive them.
void gradxy_lagged_copies(int method, Array1<float>& dphidx, Array1<float>& dphidy);
void gradxy_in_region(const Array1<float>& phi, int iopt, int method, Array1<float>& dphidx, Array1<float>& dphidy);
void gradxyvec_lagged_copies(int method, Array1<float>& dudx, Array1<float>& dudy, Array1<float>& dvdx,
                             Array1<float>& dvdy);
void gradxyvec_in_region(const Array1<float>& u, const Array1<float>& v, int iopt, int method, Array1<float>& dudx,
                         Array1<float>& dudy, Array1<float>& dvdx, Array1<float>& dvdy);
bool gradxy_limits(int limiter);
// Where method's passes in the region need no barrier (no CBGGCR corrections, no cells with
// least-squares weights), the gradients of the cells lo..hi alone, on the calling thread: a cell's
// result reads only phi (u, v) at its list's cells.
bool gradients_by_cells(int method);
void gradxy_cells(const Array1<float>& phi, int iopt, Array1<float>& dphidx, Array1<float>& dphidy, int lo, int hi);
void gradxyvec_cells(const Array1<float>& u, const Array1<float>& v, int iopt, Array1<float>& dudx,
                     Array1<float>& dudy, Array1<float>& dvdx, Array1<float>& dvdy, int lo, int hi);
// Gradients at the joint cells only (no limiter); on meshes the whole work of GRADXY/GRADXYVEC.
void GRADXYRECON(const Array1<float>& phi, int iopt, Array1<float>& dphidx, Array1<float>& dphidy);
void GRADXYVECRECON(const Array1<float>& u, const Array1<float>& v, int iopt, int method, int limiter,
                    Array1<float>& dudx, Array1<float>& dudy, Array1<float>& dvdx, Array1<float>& dvdy);

// One-cell derivatives from the base lists (under CBGGCR the least-squares ones at the cells
// whose correction could amplify), safe inside parallel loops. The cell's own wet test is
// iwet != 0; a listed cell enters with its value only when wet (iwet = 1) and active, else with
// phi(i).
void DERX_CELL(int i, const Array1<float>& phi, float& d);
void DERY_CELL(int i, const Array1<float>& phi, float& d);
void DERXY_CELL(int i, const Array1<float>& fa, const Array1<float>& fb, float& dx, float& dy);
// Both derivatives; here a wet dummy cell enters with its own value.
void GRADXY_CELL(int i, const Array1<float>& phi, float& dx, float& dy);
// Derivative normal to face k of cell i, the two cell values moved along the face first.
float DERN_FACE(int i, int k, const Array1<float>& phi, const Array1<float>& gx, const Array1<float>& gy);
// x derivative of fx and y derivative of fy at every active cell (iopt 0 or 1).
void CURVXY(const Array1<float>& fx, const Array1<float>& fy, int iopt, Array1<float>& dxx,
            Array1<float>& dyy);

// Limiter functions psi(r): the limited slope as a fraction of the unlimited one.
float SLOPE_MINMOD(float r);
float SLOPE_VAN_LEER(float r);
float SLOPE_VAN_ALBADA(float r);
float SLOPE_MUSCL(float r);
float SLOPE_BJ(float r);
float SLOPE_BJV(float r);
using SlopeFn = float (*)(float);

// Directional limiters (regular and joint cells): the ratio of the downwind to the upwind
// difference along x, resp. y, times dxratio, resp. dyratio.
void LIMITSLOPE(SlopeFn psi, const Array1<float>& phi, Array1<float>& dphidx, Array1<float>& dphidy);
void LIMITSLOPEVEC(SlopeFn psi, const Array1<float>& u, const Array1<float>& v, Array1<float>& dudx,
                   Array1<float>& dudy, Array1<float>& dvdx, Array1<float>& dvdy);
// Face-based limiters: the value reconstructed across each face stays within the neighbours'
// range (BJ) or within the difference to the neighbour across it (LCD).
void BJLIM(SlopeFn psi, const Array1<float>& phi, Array1<float>& dphidx, Array1<float>& dphidy);
void BJLIMVEC(SlopeFn psi, const Array1<float>& u, const Array1<float>& v, Array1<float>& dudx,
              Array1<float>& dudy, Array1<float>& dvdx, Array1<float>& dvdy);
void LCDLIM(SlopeFn psi, const Array1<float>& phi, Array1<float>& dphidx, Array1<float>& dphidy);
void LCDLIMVEC(SlopeFn psi, const Array1<float>& u, const Array1<float>& v, Array1<float>& dudx,
               Array1<float>& dudy, Array1<float>& dvdx, Array1<float>& dvdy);
// Limiter by code (0..8; other codes do nothing).
void LIMITER_SCAL(const Array1<float>& phi, int code, Array1<float>& dphidx, Array1<float>& dphidy);
void LIMITER_VEC(const Array1<float>& u, const Array1<float>& v, int code, Array1<float>& dudx,
                 Array1<float>& dudy, Array1<float>& dvdx, Array1<float>& dvdy);

}  // namespace tav
