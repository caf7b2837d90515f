// Creation of the sediment state arrays, one routine per group, each array sized from the grid
// and the settings as they stand at the call and given its starting value; an array whose setting
// is off is left empty, so a run holds only what it uses (the fractions alone take ncellsD x nsed
// x nlay floats: 100 MB for 10^6 cells, 5 classes and 5 layers).
#include "grid/grid.h"
#include "sediment/sediment.h"
#include "services/run_records.h"

namespace tav {

namespace {

void make(Array1<float>& a, int n, float value) {
  a.resize(n);
  a.fill(value);
}
void make(Array2<float>& a, int n1, int n2, float value) {
  a.resize(n1, n2);
  a.fill(value);
}
template <typename A>
void drop(A& a) {
  a = A{};
}

}  // namespace

bool three_level_scheme() { return flow_time.wtime > 1e-4f; }

void sed_state_class_arrays() {
  SED_STATE& s = sedstate;
  const int nsed = sedpar.nsed;
  make(s.diam, nsed, 0.0f);
  if (sedpar.single_grain_size) {
    drop(s.dlim);
    drop(s.lndlim);
  } else {
    make(s.dlim, nsed + 1, 0.0f);
    make(s.lndlim, nsed + 1, 0.0f);
  }
  for (Array1<float>* a : {&s.wsfall, &s.dstar, &s.theta_cr, &s.tau_cr}) make(*a, nsed, 0.0f);
  make(s.corey_sf, nsed, sedpar.SEDIMENT_COREY_SHAPE_FACTOR);
}

void sed_state_cell_arrays() {
  SED_STATE& s = sedstate;
  const SED_PARAMS& p = sedpar;
  const int n = grid.ncellsD;
  for (Array1<float>* a : {&s.d50, &s.d90, &s.Ct, &s.Ctstar, &s.Qtx, &s.Qty, &s.rsCtk, &s.rsCt, &s.dzb})
    make(*a, n, 0.0f);
  make(s.rs, n, 1.0f);
  s.zb1 = grid.zb;
  s.zb0 = grid.zb;
  s.dzbsum = Array1<double>(n);
  s.dzbsum.fill(0.0);
  s.dzbsum1 = s.dzbsum;
  make(s.alphat, n, 1.0f);
  const int method = p.ADAPTATION_METHOD_TOTAL;
  if (method >= 5) {
    make(s.vLbed, n, p.ADAPTATION_LENGTH_BED);
    make(s.vLsus, n, p.ADAPTATION_LENGTH_SUSPENDED);
  } else {
    drop(s.vLbed);
    drop(s.vLsus);
  }
  if (method == 3 || method >= 5)
    make(s.vLtot, n, p.ADAPTATION_LENGTH_TOTAL);
  else
    drop(s.vLtot);
  make(s.hardbottom, n, -999.0f);
  drop(s.idhardbottom);
}

void sed_state_layer_arrays() {
  SED_STATE& s = sedstate;
  const int n = grid.ncellsD, nsed = sedpar.nsed, nlay = sedpar.nlay;
  if (sedpar.single_grain_size) {
    s.pbk.resize(n, 1, 1);
    s.pbk.fill(1.0f);
    for (Array2<float>* a : {&s.dzbk, &s.pbk1, &s.sortwork, &s.db, &s.db1, &s.dper}) drop(*a);
    return;
  }
  make(s.dzbk, n, nsed, 0.0f);
  s.pbk.resize(n, nsed, nlay);  // zero until the layers are composed
  make(s.pbk1, n, nsed, 0.0f);
  make(s.sortwork, n, nsed, 0.0f);
  make(s.db, n, nlay, 0.0f);
  make(s.db1, n, nlay, 0.0f);
  make(s.dper, n, kPercentileSlots, 0.0f);
}

void sed_state_cell_class_arrays() {
  SED_STATE& s = sedstate;
  const SED_PARAMS& p = sedpar;
  const int n = grid.ncellsD, nsed = p.nsed;
  const bool three = three_level_scheme();
  for (Array2<float>* a : {&s.Ctk, &s.Ctk1, &s.Ctkstar, &s.CtstarP, &s.capaux, &s.sedmix, &s.dCtkdx, &s.dCtkdy, &s.Sb,
                           &s.bslopek})
    make(*a, n, nsed, 0.0f);
  make(s.rsk, n, nsed, 1.0f);
  if (three)
    make(s.Ctk2, n, nsed, 0.0f);
  else
    drop(s.Ctk2);
  if (p.SED_TRAN_FORMULATION == 2)
    make(s.adwork, grid.ncells, nsed, 0.0f);
  else
    drop(s.adwork);
  if (p.HIDING_EXPOSURE_FORMULA > 0)
    make(s.varsigma, n, nsed, 1.0f);
  else
    drop(s.varsigma);
  if (p.WAVE_INDUCED_SED_TRANS) {
    make(s.Qws, n, nsed, 0.0f);
    make(s.Qwsrate, n, nsed, 0.0f);
  } else {
    drop(s.Qws);
    drop(s.Qwsrate);
  }
  const float beta = p.TOTAL_LOAD_CORR_FACTOR_CONSTANT;
  make(s.btk, n, nsed, beta);
  make(s.btk1, n, nsed, beta);
  if (three)
    make(s.btk2, n, nsed, beta);
  else
    drop(s.btk2);
  make(s.bsk, n, nsed, beta);
}

}  // namespace tav
