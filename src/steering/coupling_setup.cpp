// The exchange arrays of the flow-wave coupling: sized from the two grids, given their start
// values, and filled with the wave grid's depth, geometry and placement as the wave model holds
// them after its first run.
#include "core/text.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "wave/wave.h"

namespace tav {

namespace {

// A per-cell array of ncellsD entries, every entry v.
void cell_field(Array1<float>& a, float v) {
  a.resize(grid.ncellsD);
  a.fill(v);
}

void wave_field(Array2<float>& a) { a.resize(coupling.niw, coupling.njw); }

// Cell centres from cell sizes, accumulated in float in this order: every centre carries the
// rounding of the ones before it, as the coefficient caches expect.
void centres(const Array1<float>& d, Array1<float>& c) {
  if (d.size() == 0) return;
  c(1) = 0.5f * d(1);
  for (int i = 1; i < d.size(); ++i) c(i + 1) = c(i) + 0.5f * (d(i) + d(i + 1));
}

}  // namespace

void COUPLING_ALLOC() {
  WAVE_FORCING_FIELDS& w = wavefields;
  for (Array1<float>* a : {&w.wavestrx, &w.wavestry, &w.Whgt, &w.wunitx, &w.wunity, &w.wbrkind, &w.wavediss,
                           &w.wavestrx_next, &w.wavestry_next, &w.Whgt_next, &w.wunitx_next, &w.wunity_next,
                           &w.wbrkind_next, &w.wavediss_next, &w.wavestrx_prev, &w.wavestry_prev, &w.Whgt_prev,
                           &w.wunitx_prev, &w.wunity_prev, &w.wbrkind_prev, &w.wavediss_prev, &w.waveangle,
                           &w.Worb, &w.Worbrep, &w.Er2_cell, &w.ucur_wav, &w.vcur_wav})
    cell_field(*a, 0.0f);
  // A period and a wave length of 0 would divide by zero before the first wave data arrive.
  for (Array1<float>* a : {&w.Wper, &w.Wper_next, &w.Wper_prev, &w.Wlen}) cell_field(*a, 1.0f);

  // Wet at the start: the bed lies deeper than the drying depth below the datum (strictly).
  cell_field(w.wetflag_wav, 0.0f);
  for (int i = 1; i <= grid.ncells; ++i)
    if (-grid.zb(i) > hydro.hdry) w.wetflag_wav(i) = 1.0f;

  coupling.wf_ij.resize(grid.ncellsD, 2);
  coupling.wf_wgt.resize(grid.ncellsD, 4);
}

void WAVEGRID_ALLOC() {
  COUPLING_DATA& c = coupling;
  c.xw.resize(c.niw);
  c.yw.resize(c.njw);
  c.dxw.resize(c.niw);
  c.dyw.resize(c.njw);
  WAVEGRID_FIELDS& g = wavegrid;
  for (Array2<float>* a : {&g.wxrs1, &g.wyrs1, &g.wheight, &g.wperiod, &g.wcos, &g.wsin, &g.wbreak, &g.wdissip})
    wave_field(*a);
}

void WAVEGRID_FLOWVARS_ALLOC() {
  COUPLING_DATA& c = coupling;
  for (Array2<float>* a : {&c.dep_wav, &c.htot_wav, &c.wse_wav, &c.u_wav, &c.v_wav}) wave_field(*a);
  c.fw_cell.resize(1, c.niw, 1, c.njw, 0, grid.nmaxcellnode);
  c.fw_wgt.resize(1, c.niw, 1, c.njw, 1, grid.nmaxcellnode);
}

void WAVEGRID_GEOM_FREE() {
  COUPLING_DATA& c = coupling;
  c.xw.clear();
  c.yw.clear();
  c.dxw.clear();
  c.dyw.clear();
}

void COUPLING_SETUP() {
  COUPLING_DATA& c = coupling;
  const WAVE_STATIC_ARRAYS& w = wave;
  const std::string wavedir = is_blank(run_files.wavedir) ? run_files.flowdir : run_files.wavedir;
  c.wavfl_file = rtrim(wavedir) + "Intpcoef_wavfl.bin";
  c.flwav_file = rtrim(run_files.flowdir) + "Intpcoef_flwav.bin";

  COUPLING_ALLOC();
  c.niw = w.NI;
  c.njw = w.NJ;
  c.nijw = w.NI * w.NJ;
  WAVEGRID_ALLOC();
  WAVEGRID_FLOWVARS_ALLOC();

  for (int j = 1; j <= c.njw; ++j)
    for (int i = 1; i <= c.niw; ++i) c.dep_wav(i, j) = w.depth0(i, j);
  if (sedpar.CALC_SEDIMENT_TRANSPORT) {
    // The bed is handed to the wave model when sediment moves it, unless a card said otherwise.
    if (steering.bedmethod < 0) steering.bedmethod = 1;
    c.dep0_wav = c.dep_wav;
  }
  // The first wave-to-flow transfer comes before any flow-to-wave one and reads the total depth:
  // at the start it is the still-water depth (water level 0).
  c.htot_wav = c.dep_wav;

  for (int i = 1; i <= c.niw; ++i) c.dxw(i) = w.dxc(i);
  for (int j = 1; j <= c.njw; ++j) c.dyw(j) = w.dyc(j);
  centres(c.dxw, c.xw);
  centres(c.dyw, c.yw);

  c.xw0 = w.x0;
  c.yw0 = w.y0;
  c.anglew = w.grid_angle;
}

}  // namespace tav
