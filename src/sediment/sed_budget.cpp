// The sediment volume balance of the whole model, in cubic metres of solid sediment, for the last
// step and since the start:
//
//   bed change  sum (dzb or zb - zb0) (1 - porosity) areap     split into erosion (<= 0) and
//                                                              deposition (> 0)
//   storage     sum iwet areap / rho_s  h Ctk / btk             (change over the step with the
//                                                              two- or three-level weights)
//   net efflux  dt / rho_s sum over open faces sum_k (flux Ctk(cell) + a_in (Ctk(cell) - Ctk(dummy)))
//               with a_in the inflow face's coefficient (0 on outflow)   (out positive), less
//               dt / rho_s times what the sediment sources put into wet cells
//
// and Balance = bed change + storage + net efflux, which is 0 for a conserving step. The
// cumulative terms are recomputed from zb - zb0 and the storage now less the storage when the
// budget began (sed_storage_start); only the efflux accumulates (sed_cum_efflux). The sums over
// cells are ordered, so the figures do not depend on the thread count.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "boundary/boundary_records.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "sediment/sediment.h"
#include "services/run_records.h"

namespace tav {

namespace {

enum Sum : size_t { kCumEro, kCumDep, kStepEro, kStepDep, kStepStor, kCumStor, kOldStor, kSums };

std::string es(float x) { return " " + fmt_ES(x, 10, 3); }

}  // namespace

void SED_BUDGET() {
  SED_PARAMS& p = sedpar;
  const SED_STATE& s = sedstate;
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  const FLOW_TIME& t = flow_time;
  const int nsed = p.nsed;
  const float sf = p.solid_fraction, rhos = p.SEDIMENT_DENSITY;
  const bool two_level = t.iorder == 1;
  const float w0 = t.ctime1, w1 = t.ctime2, w2 = t.ctime3;

  const std::array<float, kSums> sum =
      ordered_sums<kSums>(1, g.ncells, [&](int first, int last, std::array<float, kSums>& acc) {
        for (int i = first; i <= last; ++i) {
          const float area = g.areap(i);
          const float cum = static_cast<float>(bed_change_since_start(i)) * sf * area;
          acc[cum > 0.0f ? kCumDep : kCumEro] += cum;
          const float step = s.dzb(i) * sf * area;
          acc[step > 0.0f ? kStepDep : kStepEro] += step;
          // A dry cell holds no suspended storage (its weight is 0, whatever its levels hold).
          if (f.iwet(i) != 1) continue;
          const float wt = area / rhos;
          const float h = f.h(i), h1 = f.h1(i);
          for (int k = 1; k <= nsed; ++k) {
            const float now = h * s.Ctk(i, k) / s.btk(i, k);
            if (two_level)
              acc[kStepStor] += wt * (now - h1 * s.Ctk1(i, k) / s.btk1(i, k));
            else
              acc[kStepStor] += wt * (w0 * now - w1 * h1 * s.Ctk1(i, k) / s.btk1(i, k) +
                                      w2 * f.h2(i) * s.Ctk2(i, k) / s.btk2(i, k));
            acc[kCumStor] += wt * now;
            acc[kOldStor] += wt * h1 * s.Ctk1(i, k) / s.btk1(i, k);
          }
        }
      });

  // Net efflux through every open boundary face as the concentration equation had it: the face's
  // own volume flux carrying the boundary cell's concentration, and, on inflow, the face's
  // coefficient times the step from the inflow concentration of the dummy cell (what mixes out
  // into clear water can far exceed what the current carries).
  const Array2<float>& inflow = sedstep.bndinflow;
  float efflux = 0.0f;
  int m = 0;
  for (int b = 1; b <= bnd.nbndstr; ++b) {
    const BND_STRING& str = bnd.bndstr(b);
    for (int j = 1; j <= str.nbcells; ++j) {
      ++m;
      const int c = str.bcells(j), face = str.bfaces(j);
      const int e = g.cell2cell(c, face);
      if (e < 1) continue;
      float out = 0.0f;
      for (int k = 1; k <= nsed; ++k) {
        out += f.flux(c, face) * s.Ctk(c, k);
        if (m <= inflow.size1() && k <= inflow.size2()) out += inflow(m, k) * (s.Ctk(c, k) - s.Ctk(e, k));
      }
      efflux += t.dt / rhos * out;
    }
  }
  // Sources bring sediment in as inflow does.
  efflux -= t.dt / rhos * sed_source_input();
  p.sed_cum_efflux += efflux;
  // What was in suspension before the budget began (the start of the run, or of the morphology)
  // came from no bed change it sees: the cumulative storage counts from there.
  if (p.sed_storage_start < 0.0f) p.sed_storage_start = sum[kOldStor];
  const float cum_stor = sum[kCumStor] - p.sed_storage_start;

  const float step_bal = sum[kStepEro] + sum[kStepDep] + sum[kStepStor] + efflux;
  const float cum_bal = sum[kCumEro] + sum[kCumDep] + cum_stor + p.sed_cum_efflux;
  const float step_err =
      100.0f * step_bal / std::max(std::fabs(sum[kStepStor]) - sum[kStepEro] + sum[kStepDep] + std::fabs(efflux), 1e-25f);
  const float cum_err = 100.0f * cum_bal /
                        std::max(std::fabs(cum_stor) - sum[kCumEro] + sum[kCumDep] + std::fabs(p.sed_cum_efflux), 1e-25f);

  both_lines({" Sediment Balance Volumes, cu m",
              "              Storage, Net Efflux, Erosion, Deposition, Balance    ",
              " Current   " + es(sum[kStepStor]) + es(efflux) + es(sum[kStepEro]) + es(sum[kStepDep]) + es(step_bal),
              " Cumulative" + es(cum_stor) + es(p.sed_cum_efflux) + es(sum[kCumEro]) + es(sum[kCumDep]) +
                  es(cum_bal),
              " Current Sediment Percent Mass Error: " + es(step_err),
              " Cumulative Sediment Percent Mass Error: " + es(cum_err)});
}

}  // namespace tav
