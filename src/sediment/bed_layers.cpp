// The bed layers of a run with several size classes: a stack of nlay layers per cell, layer 1 the
// mixing layer that exchanges with the flow, each with a thickness and a composition (the
// fraction of every class). The composition comes per layer from the cards: a median and a
// spread, three percentile diameters, a list of fractions, a family of fraction datasets or any
// set of percentile datasets; a layer without one takes the layer above. Diameters stay in
// millimetres, the unit of the datasets, until every layer is composed; then the class diameters
// and limits turn into metres and the surface percentiles d50 and d90 follow from layer 1.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "io/datasets.h"
#include "sediment/sediment.h"

namespace tav {

namespace {

constexpr std::string_view kPressAnyKeyNoStop = "  Press any key to continue";

void need(std::initializer_list<int> percentiles) {
  for (int pc : percentiles) sedpar.perc_needed(sedpar.perc_slot(pc)) = true;
}

PERC_DATASET& slot_of(BED_LAYER& L, int percentile) { return L.perc(sedpar.perc_slot(percentile)); }

// The values of the percentile dataset of a layer, read now (a failed read stops the run).
const Array1<float>& percentile_field(BED_LAYER& L, int percentile) {
  PERC_DATASET& s = slot_of(L, percentile);
  read_percentile_dataset(s);
  return s.values;
}

bool positive(float x) { return std::isfinite(x) && x > 0.0f; }

// A log-normal distribution needs a positive median and a positive spread in every cell: the
// logarithm of anything else is not a number, and neither would every fraction of the cell be.
template <typename Bad>
void check_statistics(int layer, Bad bad) {
  const int cell = first_failing(1, grid.ncells, bad);
  if (cell == 0) return;
  fatal_stop(Channel::Console,
             {"ERROR: Invalid grain-size statistics in cell " + std::to_string(file_cell_number(cell)) + ", bed layer " +
              std::to_string(layer)},
             kPressAnyKeyNoStop);
}

// Fractions of the layer's list, normalised in place, in every cell.
void list_fractions(int layer) {
  BED_LAYER& L = bed_layers(layer);
  const int nsed = sedpar.nsed;
  if (L.fractions.size() < nsed) {
    fatal_stop(Channel::Console,
               {"ERROR: Could not read sediment size class fractions ", " for bed layer " + std::to_string(layer)});
  }
  float sum = 0.0f;
  for (int k = 1; k <= nsed; ++k) sum += L.fractions(k);
  if (!(sum != 0.0f) || !std::isfinite(sum)) {
    fatal_stop(Channel::Console, {"ERROR: Sum of size class fractions is zero for bed layer " + std::to_string(layer)});
  }
  for (int k = L.fractions.lbound(); k <= L.fractions.ubound(); ++k) L.fractions(k) = L.fractions(k) / sum;
  Array3<float>& pbk = sedstate.pbk;
  for (int k = 1; k <= nsed; ++k) {
    const float f = L.fractions(k);
    for (int i = 1; i <= grid.ncellsD; ++i) pbk(i, k, layer) = f;
  }
}

// The thickness input of a layer as the set-up uses it: a LAYER_THICKNESS layer with a thickness
// is a constant one, without one it has no input.
int thickness_mode(const BED_LAYER& L) {
  switch (L.thick_mode) {
    case 1: return 1;
    case 2: return L.thickness >= 0.0f ? 1 : 0;
    case 3:
    case 4: return 3;
    default: return 0;
  }
}

}  // namespace

void bed_thickness_limits() {
  SED_PARAMS& p = sedpar;
  const float tmin = p.BED_LAYERS_MIN_THICKNESS;
  p.BED_LAYERS_MAX_THICKNESS = std::max(p.BED_LAYERS_MAX_THICKNESS, 2.0f * tmin);
  p.layer_thickness_ref = std::max(std::min(p.layer_thickness_ref, p.BED_LAYERS_MAX_THICKNESS), 2.5f * tmin);
  if (p.mixing_layer_constant) p.MIXING_LAYER_THICKNESS = std::max(p.MIXING_LAYER_THICKNESS, tmin);
}

void bed_layer_composition_mode(int layer) {
  BED_LAYER& L = bed_layers(layer);
  if (L.comp_mode != 0) return;
  int n = 0;
  for (int s = 1; s <= kPercentileSlots; ++s)
    if (L.perc(s).given) ++n;
  sedpar.npercdset = n;
  if (n == 0) {
    L.comp_mode = L.fractions.size() > 0 ? 4 : 0;
  } else if (n == 1) {
    if (!slot_of(L, 50).given || !(L.sigma >= 1.0f)) {
      fatal_stop(Channel::Console, {"ERROR: Could not determine bed layer composition mode for layer:", list_item(layer)},
                 kPressAnyKeyNoStop);
    }
    L.comp_mode = 1;
  } else if (n == 2) {
    fatal_stop(Channel::Console,
               {"ERROR: Invalid number of input percentile diameter datasets", "  for bed layer " + std::to_string(layer)},
               kPressAnyKeyNoStop);
  } else if (n == 3) {
    // The median is not looked at here: without it the read of the composition stops the run.
    if (slot_of(L, 16).given && slot_of(L, 84).given)
      L.comp_mode = 2;
    else if (slot_of(L, 35).given && slot_of(L, 90).given)
      L.comp_mode = 3;
    else
      L.comp_mode = 6;
  } else {
    L.comp_mode = 6;
  }
}

void bed_layer_composition(int layer) {
  BED_LAYER& L = bed_layers(layer);
  SED_STATE& s = sedstate;
  const int nsed = sedpar.nsed;
  switch (L.comp_mode) {
    case 1: {
      need({35, 50, 90});
      const Array1<float>& d50 = percentile_field(L, 50);
      const float sigma = L.sigma;
      check_statistics(layer, [&](int i) { return !positive(d50(i)) || !(sigma > 1.0f) || !std::isfinite(sigma); });
      BEDCOMP_D50_SIGMA(nsed, s.diam, s.dlim, d50, sigma, s.pbk, layer);
      break;
    }
    case 2: {
      need({16, 50, 84});
      const Array1<float>& d16 = percentile_field(L, 16);
      const Array1<float>& d50 = percentile_field(L, 50);
      const Array1<float>& d84 = percentile_field(L, 84);
      check_statistics(layer, [&](int i) {
        return !positive(d50(i)) || !positive(d16(i)) || !positive(d84(i)) || !(d84(i) > d16(i));
      });
      BEDCOMP_D16_D50_D84(nsed, s.diam, s.dlim, d16, d50, d84, s.pbk, layer);
      break;
    }
    case 3: {
      need({35, 50, 90});
      const Array1<float>& d35 = percentile_field(L, 35);
      const Array1<float>& d50 = percentile_field(L, 50);
      const Array1<float>& d90 = percentile_field(L, 90);
      check_statistics(layer, [&](int i) {
        return !positive(d50(i)) || !positive(d35(i)) || !positive(d90(i)) || !(d90(i) > d35(i));
      });
      BEDCOMP_D35_D50_D90(nsed, s.diam, s.dlim, d35, d50, d90, s.pbk, layer);
      break;
    }
    case 4:
      need({35, 50, 90});
      list_fractions(layer);
      break;
    case 5:
      need({35, 50, 90});
      BEDCOMP_FRACTIONS_DSET();
      break;
    case 6:
      BEDCOMP_INIT(layer);
      for (int k = 1; k <= kPercentileSlots; ++k)
        if (L.perc(k).given) sedpar.perc_needed(k) = true;
      break;
    default:
      // A lower layer without a composition takes the one above it (bed_layers_copy_down).
      if (layer == 1) {
        fatal_stop(Channel::Console, {"ERROR: Bed composition for first layer must be specified"}, kPressAnyKeyNoStop);
      }
      break;
  }
}

void bed_layers_compose() {
  for (int layer = 1; layer <= sedpar.nlay; ++layer) {
    if (!bed_layers(layer).specified) {
      // Layer 1 has nothing above it to copy: its composition must be given.
      if (layer == 1) {
        fatal_stop(Channel::Console, {"ERROR: Bed composition for first layer must be specified"}, kPressAnyKeyNoStop);
      }
      continue;
    }
    bed_layer_composition_mode(layer);
    bed_layer_composition(layer);
  }
}

void bed_layers_copy_down() {
  Array3<float>& pbk = sedstate.pbk;
  for (int layer = 2; layer <= sedpar.nlay; ++layer) {
    BED_LAYER& L = bed_layers(layer);
    if (L.comp_mode != 0) continue;
    for (int k = 1; k <= sedpar.nsed; ++k)
      for (int i = 1; i <= grid.ncellsD; ++i) pbk(i, k, layer) = pbk(i, k, layer - 1);
    L.comp_mode = bed_layers(layer - 1).comp_mode;
    L.comp_inherited = true;
  }
}

void bed_layers_to_metres() {
  SED_STATE& s = sedstate;
  const int nsed = sedpar.nsed;
  for (int k = 1; k <= nsed; ++k) s.diam(k) = s.diam(k) / 1000.0f;
  for (int k = 1; k <= nsed + 1; ++k) s.dlim(k) = s.dlim(k) / 1000.0f;
  for (int k = 1; k <= nsed; ++k)
    for (int i = 1; i <= grid.ncellsD; ++i) s.pbk1(i, k) = s.pbk(i, k, 1);
  s.lndlim.resize(nsed + 1);
  for (int k = 1; k <= nsed + 1; ++k) s.lndlim(k) = std::log(s.dlim(k));
}

void bed_surface_percentiles() {
  SED_STATE& s = sedstate;
  SEDPERCENTILE(50, s.d50);
  SEDPERCENTILE(90, s.d90);
  // The other percentiles the output writes, in their slots.
  Array1<float> d(grid.ncellsD);
  for (int slot = 1; slot <= kPercentileSlots; ++slot) {
    if (!sedpar.perc_needed(slot)) continue;
    for (int i = 1; i <= grid.ncellsD; ++i) d(i) = s.dper(i, slot);
    SEDPERCENTILE(PERCENTILE_LIST(slot), d);
    for (int i = 1; i <= grid.ncellsD; ++i) s.dper(i, slot) = d(i);
  }
}

void bed_layer_thicknesses() {
  SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  const int n = grid.ncellsD;
  const bool layer1_given = p.nlay >= 1 && thickness_mode(bed_layers(1)) != 0;
  Array1<float> column(n);
  for (int layer = 1; layer <= p.nlay; ++layer) {
    BED_LAYER& L = bed_layers(layer);
    switch (thickness_mode(L)) {
      case 1:
        for (int i = 1; i <= n; ++i) s.db(i, layer) = L.thickness;
        break;
      case 3: {
        // A layer whose dataset cannot be read would keep whatever the reader left as its
        // thickness, and the run would report success on a bed nobody gave: it stops instead.
        for (int i = 1; i <= n; ++i) column(i) = s.db(i, layer);
        int status = 0;
        READ_SCAL_DSET(L.thick_file, L.thick_path, column, status);
        if (status != 0)
          fatal_stop(Channel::Both,
                     {"ERROR: Problem reading bed layer thickness dataset",
                      "       Bed layer: " + std::to_string(layer), "       File: " + rtrim(L.thick_file),
                      "       Path: " + rtrim(L.thick_path)},
                     "  Press any key to continue.");
        for (int i = 1; i <= n; ++i) s.db(i, layer) = column(i);
        break;
      }
      default:
        if (layer == 1) {
          for (int i = 1; i <= n; ++i) s.db(i, 1) = p.BED_LAYERS_MAX_THICKNESS;
          L.thickness = p.BED_LAYERS_MAX_THICKNESS;
        } else {
          for (int i = 1; i <= n; ++i) s.db(i, layer) = s.db(i, 1);
          if (!layer1_given) L.thickness = p.BED_LAYERS_MAX_THICKNESS;
        }
        break;
    }
  }
  s.db1 = s.db;
}

void release_percentile_fields() {
  for (BED_LAYER& L : bed_layers)
    for (PERC_DATASET& d : L.perc) d.values = Array1<float>{};
}

int bed_layer1_comp_mode() { return bed_layers.size() >= 1 ? bed_layers(1).comp_mode : 0; }

void bed_layers_init() {
  sed_state_layer_arrays();
  bed_layers_compose();
  bed_layers_copy_down();
  bed_layers_to_metres();
  bed_surface_percentiles();
  bed_layer_thicknesses();
  release_percentile_fields();
}

}  // namespace tav
