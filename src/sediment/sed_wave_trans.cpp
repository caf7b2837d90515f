// Wave-induced transport of each size class, added to the bed exchange term as the first-order
// upwind divergence of the load carried along the wave direction:
//
//   Sb(i,k) += [ sum_{a_f > 0} a_f Qws(i,k) + sum_{a_f < 0} a_f Qws(n_f,k) ] / areap(i)
//   a_f = iwet(i) iwet(n) ds_f (n_f . e_f),   e_f = fintp e(n) + (1 - fintp) e(i)
//
// with e the wave direction (wunitx, wunity) and Qws = pbk(,,1) Qwsrate. A face towards a dry
// cell, a face along the waves and a face from a hard-bottom cell at its hard bottom to a lower
// neighbour pass nothing. The face factors a_f live in linsys.acoef between class solves; every
// equation rebuilds acoef before it is solved.
//
// Since the face value of the direction is the same seen from both sides (fintp across a face
// sums to 1) and the normals are opposite, what leaves one cell enters the other: the change of
// sum(areap Sb) is the load through the open boundaries only.
//
// The class rates, the face factors and the divergence write only their own cell and run in
// parallel; the boundary copy and the hard-bottom block write other cells and stay serial.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <omp.h>

#include "boundary/boundary_records.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/linsys.h"
#include "numerics/intp_lib.h"
#include "sediment/sediment.h"
#include "steering/coupling_data.h"

namespace tav {

namespace {

// The lines written for a class term that exceeds the bound; the step goes on.
void report_large_term(int i, int k) {
  const SED_STATE& s = sedstate;
  std::string a = " acoef(i,k) ";
  for (int f = 1; f <= grid.ncface(i); ++f) a += list_item(linsys.acoef(i, f));
  con(a);
  con(" pbk(i,ks,1)" + list_item(s.pbk(i, k, 1)));
  con(" Qws(i,ks)" + list_item(s.Qws(i, k)));
  con(" Ctk(i,ks)" + list_item(s.Ctk(i, k)));
  con(" Ctkstar(i,ks)" + list_item(s.Ctkstar(i, k)));
}

constexpr float kLargeTerm = 50.0f;

}  // namespace

void SED_WAVE_TRANS() {
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  const GRID_DATA& g = grid;
  const FLOW_STATE& fl = flow;
  const WAVE_FORCING_FIELDS& w = wavefields;
  FaceArray<float>& acoef = linsys.acoef;
  const FaceArray<float>& fintp = intp.fintp;
  const int ncells = g.ncells, nsed = p.nsed;

  // 1-2. Class rates and face factors of every active cell.
  parallel_for(1, ncells, [&](int i) {
    for (int k = 1; k <= nsed; ++k) s.Qws(i, k) = s.pbk(i, k, 1) * s.Qwsrate(i, k);
    const float ex = w.wunitx(i), ey = w.wunity(i);
    for (int f = 1; f <= g.ncface(i); ++f) {
      const int n = g.cell2cell(i, f);
      // A mesh edge without a neighbour is closed.
      if (n < 1) {
        acoef(i, f) = 0.0f;
        continue;
      }
      float fx = ex, fy = ey;
      if (n <= ncells) {
        const float a = fintp(i, f);
        fx = a * w.wunitx(n) + (1.0f - a) * ex;
        fy = a * w.wunity(n) + (1.0f - a) * ey;
      }
      const float wet = static_cast<float>(fl.iwet(i) * fl.iwet(n));
      acoef(i, f) = wet * g.ds(i, f) * (g.fnx(i, f) * fx + g.fny(i, f) * fy);
    }
  });

  // 3. The dummy cells of the open boundaries carry their boundary cell's rates.
  for (int b = 1; b <= bnd.nbndstr; ++b) {
    const BND_STRING& str = bnd.bndstr(b);
    for (int j = 1; j <= str.nbcells; ++j) {
      const int c = str.bcells(j);
      const int e = g.cell2cell(c, str.bfaces(j));
      if (e < 1) continue;
      for (int k = 1; k <= nsed; ++k) s.Qws(e, k) = s.Qws(c, k);
    }
  }

  // 4. A cell whose bed is down to its hard bottom passes nothing to a lower neighbour or to one
  // at its own hard bottom, either way across the face.
  for (int j = 1; j <= p.nhardbottom; ++j) {
    const int l = s.idhardbottom(j);
    if (g.zb(l) > s.hardbottom(l)) continue;
    for (int f = 1; f <= g.ncface(l); ++f) {
      const int m = g.cell2cell(l, f);
      if (m < 1) continue;
      if (g.zb(m) <= s.hardbottom(m) || g.zb(l) > g.zb(m)) {
        acoef(l, f) = 0.0f;
        const int fm = g.llec2llec(l, f);
        if (fm >= 1) acoef(m, fm) = 0.0f;
      }
    }
  }

  // 5. Upwind divergence per class: outflow carries the cell's own rate, inflow the neighbour's.
  std::vector<char> large(static_cast<size_t>(omp_get_max_threads()), 0);
  parallel_parts(1, ncells, [&](int t, int, Range r) {
    bool any = false;
    for (int i = r.first; i <= r.last; ++i) {
      const int nf = g.ncface(i);
      for (int k = 1; k <= nsed; ++k) {
        float sum = 0.0f;
        for (int f = 1; f <= nf; ++f) {
          const float a = acoef(i, f);
          if (a > 0.0f)
            sum += a * s.Qws(i, k);
          else if (a < 0.0f)
            sum += a * s.Qws(g.cell2cell(i, f), k);
        }
        s.Sb(i, k) += sum / g.areap(i);
        if (s.Sb(i, k) > kLargeTerm) any = true;
      }
    }
    large[static_cast<size_t>(t)] = any;
  });

  // 6. Diagnostics on the calling thread, classes in turn, cells in order.
  bool any = false;
  for (char c : large) any = any || c != 0;
  if (!any) return;
  for (int k = 1; k <= nsed; ++k)
    for (int i = 1; i <= ncells; ++i)
      if (s.Sb(i, k) > kLargeTerm) report_large_term(i, k);
}

// Linear theory's near-bed orbital velocity u_b = pi H / (T sinh kh), with the explicit wave
// length L = L0 tanh((2 pi h / L0)^0.75)^(2/3), L0 = g T^2 / (2 pi), and the height limited by
// breaking to 0.78 h. A height, period or depth that is not positive gives 0 (the explicit
// length has no meaning there, and a zero period or depth would divide by zero).
void SED_CONST_WAVE_ORBVEL() {
  const float H = sedpar.CONSTANT_WAVE_HEIGHT, T = sedpar.CONSTANT_WAVE_PERIOD;
  Array1<float>& worb = wavefields.Worb;
  const Array1<float>& h = flow.h;
  constexpr float pi = 3.1415927f;
  const float L0 = 4.905f * T * T / pi + 1e-15f;
  parallel_for(1, grid.ncells, [&](int i) {
    const float d = h(i);
    if (!(H > 0.0f) || !(T > 0.0f) || !(d > 0.0f)) {
      worb(i) = 0.0f;
      return;
    }
    const float L = L0 * std::pow(std::tanh(std::pow(2.0f * pi * d / L0, 0.75f)), 0.66667f);
    const float kh = std::min(2.0f * pi * d / L, 20.0f);
    worb(i) = pi * std::min(H, 0.78f * d) / (T * std::sinh(kh));
  });
}

}  // namespace tav
