// The sediment settings and record arrays, their defaults and the resizing of the size-class and
// bed-layer arrays.
#include <utility>

#include "sediment/sediment.h"

namespace tav {

SED_PARAMS sedpar;
SED_STATE sedstate;
Array1<SED_CLASS> sed_classes;
Array1<BED_LAYER> bed_layers;

void SED_DEFAULT() {
  SED_PARAMS d;
  SED_PARAMS& p = sedpar;
  // What the defaults leave alone: values only a card or the set-up gives, and the lists.
  d.SEDIMENT_CONSTANT_MIX_COEFF = p.SEDIMENT_CONSTANT_MIX_COEFF;
  d.SEDIMENT_INFLOW_TRANSPORT_RATE = p.SEDIMENT_INFLOW_TRANSPORT_RATE;
  d.adapt_dset_path = std::move(p.adapt_dset_path);
  d.adapt_dset_file = std::move(p.adapt_dset_file);
  d.frac_dset_path = std::move(p.frac_dset_path);
  d.frac_dset_file = std::move(p.frac_dset_file);
  d.hardbottom_file = std::move(p.hardbottom_file);
  d.hardbottom_path = std::move(p.hardbottom_path);
  d.sedflux_paths = std::move(p.sedflux_paths);
  d.sedsource_paths = std::move(p.sedsource_paths);
  d.solid_fraction = p.solid_fraction;
  d.sub_gravity = p.sub_gravity;
  d.dstar_factor = p.dstar_factor;
  d.watanabe_factor = p.watanabe_factor;
  d.class_labels = std::move(p.class_labels);
  d.wscale_susp_on = p.wscale_susp_on;
  d.wscale_bed_on = p.wscale_bed_on;
  d.wscale_susp_off = p.wscale_susp_off;
  d.wscale_bed_off = p.wscale_bed_off;
  d.sed_cum_efflux = p.sed_cum_efflux;
  d.sed_storage_start = p.sed_storage_start;
  d.sed_conc_res = p.sed_conc_res;
  d.sed_conc_res_prev = p.sed_conc_res_prev;
  d.sed_bed_res = p.sed_bed_res;
  d.sed_bed_res_prev = p.sed_bed_res_prev;
  d.perc_needed.fill(false);
  d.perc_slot = percentile_slots();
  p = std::move(d);
}

namespace {

template <typename Rec>
void resize_records(Array1<Rec>& a, int n) {
  if (a.size() == n) return;
  a.resize_keep(n);  // new records are value-initialised: the record defaults
}

}  // namespace

void SED_CLASS_RESIZE() { resize_records(sed_classes, sedpar.nsed); }

void BED_LAYER_RESIZE() {
  if (sedpar.nlay == 0) sedpar.nlay = 1;
  resize_records(bed_layers, sedpar.nlay);
}

}  // namespace tav
