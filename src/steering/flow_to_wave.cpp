// Flow to wave: before each wave run of a steered simulation the flow model's water level,
// current and bed are carried onto the wave grid through the flow-to-wave coefficient lists
// (value(i, j) = sum of fw_wgt(i, j, k) value(fw_cell(i, j, k)), k = 1..n) and written into the
// wave model's exchange planes.
//
// A wave point is dry when the drying depth exceeds its still-water depth D (the wave model's
// depth0) plus its level L, strictly: equality counts as wet. A dry point gets level 0, no
// current, depth D, and counts as not wet for the bed. The bed is handed over only where more
// than 95 % of the point's flow cells are wet, so that a shoreline's dry cells, whose bed the
// flow model does not move, do not reshape the wave model's beach. Outside the flow cells the
// weights are tapered: the bed there is their weighted mean, and a point it does not replace keeps
// D as its depth.
//
// Every step of the transfer is a function of one wave point, so SETWAVE makes one pass over the
// points (the interpolations of the wet fraction, the bed, the level and the current, the dry
// tests, the rotation and the writes), each point with the arithmetic and in the order of the
// steps one field at a time. The pass runs over the columns j of the wave grid in parallel, i
// fastest inside; no point reads another point's results, so the thread count changes no bit.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "processes/processes.h"
#include "sediment/sed_records.h"
#include "steering/steering.h"
#include "wave/wave.h"

namespace tav {

namespace {

// Below this many points the pass stays on the calling thread.
constexpr int kParallelPoints = 4096;

// The coefficient lists of column j of the wave grid: the counts and, per slot k, the cells and
// weights of every point of the column, as views indexed by i.
struct ColumnLists {
  OneBased<const int> n;
  std::vector<OneBased<const int>> cell;    // slots 1..nmax, element 0 unused
  std::vector<OneBased<const float>> wgt;

  ColumnLists(int j, int nmax) : n(one_based(&std::as_const(coupling.fw_cell)(1, j, 0))) {
    cell.push_back({nullptr});
    wgt.push_back({nullptr});
    for (int k = 1; k <= nmax; ++k) {
      cell.push_back(one_based(&std::as_const(coupling.fw_cell)(1, j, k)));
      wgt.push_back(one_based(&std::as_const(coupling.fw_wgt)(1, j, k)));
    }
  }
  // The interpolated value of a flow field at point i (0 for an empty list).
  float at(int i, OneBased<const float> f) const {
    float s = 0.0f;
    for (int k = 1; k <= n[i]; ++k) s += wgt[static_cast<size_t>(k)][i] * f[cell[static_cast<size_t>(k)][i]];
    return s;
  }
  // The sum of point i's weights: 1 where flow cells surround it, tapered below 1 outside them.
  float weight(int i) const {
    float s = 0.0f;
    for (int k = 1; k <= n[i]; ++k) s += wgt[static_cast<size_t>(k)][i];
    return s;
  }
};

int nmax_slots() { return coupling.fw_wgt.empty() ? 0 : coupling.fw_wgt.size3(); }

// The water-level method's lines, console then log.
void level_lines(int method, float tide_flow, float tide_wave) {
  switch (method) {
    case 0:
      both_lines({"   wse(wave_time,wave_grid)=0.0"});
      break;
    case 1:
      both_lines({"   wse(wave_time,wave_grid)=wse(flow_time,flow_grid)"});
      break;
    case 2:
      // The level at the wave time, whatever the label says.
      both_lines({"   wse(wave_time,wave_grid)=tide(flow_time)=" + list_item(tide_wave)});
      break;
    default:
      both_lines({"   wse(wave_time,wave_grid)=wse(flow_time,flow_grid)", "            +tide(wave_time)-tide(flow_time)",
                  "   tide(flow_time)=" + list_item(tide_flow) + "tide(wave_time)=" + list_item(tide_wave)});
      break;
  }
}

}  // namespace

void INTPOLATE_FLWAV(const Array1<float>& source, Array2<float>& target) {
  const int ni = coupling.niw, nj = coupling.njw;
  if (target.size1() != ni || target.size2() != nj) target.resize(ni, nj);
  const int nmax = nmax_slots();
  const OneBased<const float> f = one_based(source);
  parallel_for(
      1, nj,
      [&](int j) {
        const ColumnLists lists(j, nmax);
        for (int i = 1; i <= ni; ++i) target(i, j) = lists.at(i, f);
      },
      ni * nj >= kParallelPoints ? 2 : 1 << 30);
}

void SETWAVE() {
  COUPLING_DATA& cp = coupling;
  WAVE_FORCING_FIELDS& wf = wavefields;
  WAVE_STATIC_ARRAYS& wv = wave;
  const STEERING_SETTINGS& st = steering;
  const int ni = cp.niw, nj = cp.njw;
  // The current the waves see. The surface current needs the quasi-3D mode, and WEIGHTED has no
  // weighting of its own: for both the set-up has warned, and the mean current stands in. NONE
  // hands the waves no current, as velocity method 0 does, and says so.
  int mode = q3d.eff_velocity;
  if ((mode == kWaveVelSurface && !q3d.q3d_on) || mode == kWaveVelWeighted) mode = kWaveVelMean;
  const int velmethod = st.velmethod == 1 && mode == kWaveVelNone ? 0 : st.velmethod;
  const int wlmethod = st.wlmethod, bedmethod = st.bedmethod;
  const float hdry = hydro.hdry;
  const float tide_flow = cp.tide_flow, tide_wave = cp.tide_wave;

  con("");
  con(" Starting flow-to-wave interpolation");
  {
    DiagBlock log;
    level_lines(wlmethod, tide_flow, tide_wave);
    if (velmethod == 0) both_lines({"   vel(wave_time,wave_grid)=0.0"});
    if (velmethod == 1) both_lines({"   vel(wave_time,wave_grid)=vel(flow_time,flow_grid)"});
  }

  // The current the waves see, on the flow cells, before it is interpolated.
  if (velmethod == 1) {
    if (mode == kWaveVelMean) {
      parallel_for(
          1, grid.ncellsD,
          [&](int c) {
            wf.ucur_wav(c) = flow.u(c) - flow.us(c);
            wf.vcur_wav(c) = flow.v(c) - flow.vs(c);
          },
          kCheapItems);
    } else if (mode == kWaveVelSurface) {
      Q3D_WAVE_VEL(wf.ucur_wav, wf.vcur_wav);
    }
  }

  const float theta = (grid.gridangle - cp.anglew) * 0.0174533f;
  const float cs = std::cos(theta), sn = std::sin(theta);
  // The bed of an empty list comes from its first cell's bed change since the sediment set-up;
  // without sediment transport the bed never changes and the wave depth stays.
  const bool bed_change = sedpar.CALC_SEDIMENT_TRANSPORT;
  const int nmax = nmax_slots();
  const OneBased<const float> wet = one_based(std::as_const(wf.wetflag_wav)), zb = one_based(std::as_const(grid.zb)),
                              p = one_based(std::as_const(flow.p)), uc = one_based(std::as_const(wf.ucur_wav)),
                              vc = one_based(std::as_const(wf.vcur_wav));

  parallel_for(
      1, nj,
      [&](int j) {
        const ColumnLists lists(j, nmax);
        for (int i = 1; i <= ni; ++i) {
          const int n = lists.n[i];
          // An empty list falls back on its first slot, where a cell is left there.
          const int c1 = nmax >= 1 ? lists.cell[1][i] : 0;
          const bool fallback = n == 0 && c1 >= 1;
          const float w1 = fallback ? lists.wgt[1][i] : 0.0f;
          const float D = wv.depth0(i, j);
          float wetfrac = lists.at(i, wet);
          // Outside the flow cells the tapered sum is no bed (it fades to the datum): such a point
          // takes the weighted mean of its cells' beds, and keeps the wave model's own depth where
          // that mean does not replace it, or the transfer back finds those points dry and bends
          // the forcing of the flow grid's edge rows.
          const float cover = lists.weight(i);
          const bool outside = cover < 0.999f;
          if (bedmethod == 1) {
            const float bed = lists.at(i, zb);
            cp.dep_wav(i, j) = outside && cover > 0.0f ? -bed / cover : -bed;
          }

          // Water level.
          float L = 0.0f;
          if (wlmethod == 1) {
            L = lists.at(i, p) / 9.81f;
          } else if (wlmethod == 2) {
            L = tide_wave;
          } else if (wlmethod != 0) {
            L = lists.at(i, p) / 9.81f + tide_wave - tide_flow;
          }
          if (hdry > D + L) {
            cp.wse_wav(i, j) = 0.0f;
            wetfrac = 0.0f;
            cp.dep_wav(i, j) = D;
          } else if (fallback && wlmethod != 0 && wlmethod != 2) {
            L = p[c1] / 9.81f;
            if (wlmethod != 1) L = L + tide_wave - tide_flow;
            cp.wse_wav(i, j) = L;
          } else {
            cp.wse_wav(i, j) = L;
          }
          const float wse = cp.wse_wav(i, j);

          // Current, in the wave grid's axes.
          if (velmethod == 0) {
            cp.u_wav(i, j) = 0.0f;
            cp.v_wav(i, j) = 0.0f;
          } else if (velmethod == 1) {
            float a = lists.at(i, uc), b = lists.at(i, vc);
            if (fallback) {
              a = w1 * uc[c1];
              b = w1 * vc[c1];
            }
            if (hdry > D + wse) {
              cp.u_wav(i, j) = 0.0f;
              cp.v_wav(i, j) = 0.0f;
            } else {
              cp.u_wav(i, j) = a * cs - b * sn;
              cp.v_wav(i, j) = a * sn + b * cs;
            }
          }

          wv.wlev(i, j) = wse;
          wv.flowu(i, j) = cp.u_wav(i, j);
          wv.flowv(i, j) = cp.v_wav(i, j);

          // Bed.
          if (bedmethod == 1) {
            if (n == 0) {
              if (fallback && bed_change && D + wse > hdry)
                cp.dep_wav(i, j) = cp.dep0_wav(i, j) - w1 * (zb[c1] - sedstate.zb0(c1));
              else
                cp.dep_wav(i, j) = D;
            }
            if (wetfrac > 0.95f)
              wv.depth0(i, j) = cp.dep_wav(i, j);
            else if (n > 0 && outside)
              cp.dep_wav(i, j) = D;
          } else {
            cp.dep_wav(i, j) = D;
          }
          cp.htot_wav(i, j) = wse + cp.dep_wav(i, j);
        }
      },
      ni * nj >= kParallelPoints ? 2 : 1 << 30);

  con(" Flow-to-wave interpolation complete");
  con("");
}

}  // namespace tav
