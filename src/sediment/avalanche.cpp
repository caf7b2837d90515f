// Avalanching: after the bed update, slopes between neighbouring cells steeper than the angle of
// repose are relaxed by moving bed from the higher cell to the lower one, in sweeps over the grid
// until none is too steep or the sweeps run out. Serial: each sweep's order is part of the result.
#include <string>

#include "core/array.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "grid/grid.h"
#include "sediment/sediment.h"

namespace tav {

namespace {

// The excess slope across face k of cell i (positive when i is the higher side), 0 when the face
// does not avalanche: a dummy neighbour, a slope within the critical one, or a higher cell that
// has nothing above its hard bottom.
float excess(int i, int k, float scrit, float tanphi) {
  const GRID_DATA& g = grid;
  const Array1<float>& hard = sedstate.hardbottom;
  const int j = g.cell2cell(i, k);
  if (j < 1 || j > g.ncells) return 0.0f;
  const float S = (g.zb(i) - g.zb(j)) / g.dpn(i, k);
  if (S > scrit && g.zb(i) > hard(i)) return S - tanphi;
  if (S < -scrit && g.zb(j) > hard(j)) return S + tanphi;
  return 0.0f;
}

std::string sweep_line(int n, int m) { return std::string(12, ' ') + fmt_I(n, 8) + "   " + fmt_I(m, 9); }

}  // namespace

void SED_AVALANCHE() {
  const SED_PARAMS& p = sedpar;
  GRID_DATA& g = grid;
  const int nmax = p.AVALANCHE_MAX_ITERATIONS;
  if (nmax <= 0) return;
  const float tanphi = p.REPOSE_ANGLE;
  const float scrit = tanphi + 1e-5f;
  const float r = p.AVALANCHE_RELAX_COEFFICIENT;
  FaceArray<float> Q(g.ncellsD, g.nmaxfaces);
  Array1<char> regular(g.ncellsD);
  for (int c = 1; c <= g.nregcells; ++c) regular(g.regcells(c)) = 1;
  bool header = false;
  for (int n = 1; n <= nmax; ++n) {
    Q.fill(0.0f);
    int m = 0;
    // Regular cells take their west and south faces; the neighbour's slot comes from the face
    // table, since a joint neighbour keeps that face in a slot of its own.
    for (int c = 1; c <= g.nregcells; ++c) {
      const int i = g.regcells(c);
      for (const int k : {4, 3}) {
        const float e = excess(i, k, scrit, tanphi);
        if (e == 0.0f) continue;
        ++m;
        const int j = g.cell2cell(i, k);
        const Array1<float>& w = k == 4 ? g.dx : g.dy;
        Q(i, k) = -0.5f * e * w(j);
        Q(j, g.llec2llec(i, k)) = 0.5f * e * w(i);
      }
    }
    // Joint cells, then polygon cells: their owned faces, and the north and east faces of a
    // regular neighbour that owns them (a regular cell leaves those to the cell beyond, which
    // here is no regular cell to take them). Split by area, so that the volume moved out of one
    // cell is the volume moved into the other.
    auto owned = [&](int i) {
      int o = 1;
      for (int k = 1; k <= g.ncface(i); ++k) {
        const bool own = o <= g.nfaceown(i) && g.kfaceown(i, o) == k;
        if (own) ++o;
        const int j = g.cell2cell(i, k);
        if (!own && !(j >= 1 && j <= g.ncells && regular(j) && g.llec2llec(i, k) <= 2)) continue;
        const float e = excess(i, k, scrit, tanphi);
        if (e == 0.0f) continue;
        ++m;
        const float d = e * g.dpn(i, k) / (g.areap(i) + g.areap(j));
        Q(i, k) = -d * g.areap(j);
        Q(j, g.llec2llec(i, k)) = d * g.areap(i);
      }
    };
    for (int c = 1; c <= g.njointcells; ++c) owned(g.jointcells(c));
    for (int i = 1; i <= g.npolycells; ++i) owned(i);
    if (m == 0) return;
    for (int i = 1; i <= g.ncells; ++i) {
      float sum = 0.0f;
      for (int k = 1; k <= g.ncface(i); ++k) sum += Q(i, k);
      g.zb(i) += r * sum;
    }
    if (!header) {
      header = true;
      con(" Avalanching:   Iteration    Number");
      con(sweep_line(n, m));
    } else if (n % 50 == 0) {
      con(sweep_line(n, m));
    }
  }
}

}  // namespace tav
