// Bed composition from grain-size statistics.
//
// Class limits: evenly spaced in the logarithm, the lowest class centred on the 0.1 % quantile of
// the finest median's log-normal distribution (but not below 0.05 mm), the highest on the 98 %
// quantile of the coarsest.
//
// Log-normal fractions: a distribution per cell, centred on the cell's median diameter, spread by
// a geometric standard deviation, by sqrt(D84/D16) or by (D90/D35)^0.61, integrated over each
// size class as the density at the class diameter times the class width, and scaled so that the
// fractions of a cell sum to 1. A floor of 1e-20 per class keeps a class far out in the tail from
// vanishing. (The exponent 0.61 stands 1.7 % above the log-normal value 0.59993.)
//
// Percentile fractions: the cumulative percentage at each class limit, linear in the diameter
// between the given percentile diameters, 0 below the finest and 100 above the coarsest.
//
// Diameters, limits and fields share one unit, millimetres where the datasets are read.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/parallel.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "io/datasets.h"
#include "sediment/sediment.h"
#include "services/math_functions.h"

namespace tav {

namespace {

// spread(i) gives the standard deviation of ln d in cell i; out(i, k) is the fraction to write.
// A cell whose median or spread is not positive (a null point, equal percentiles, an unset sigma)
// has no distribution: it keeps the fractions it had rather than taking the logarithm of a
// non-positive number. Only the active cells are composed.
template <typename Spread, typename Out>
void lognormal_fractions(int nsed, const Array1<float>& diam, const Array1<float>& dlim, const Array1<float>& d50,
                         Spread spread, Out out) {
  parallel_parts(1, grid.ncells, [&](int, int, Range r) {
    for (int i = r.first; i <= r.last; ++i) {
      const float s = spread(i);
      if (!(d50(i) > 0.0f) || !(s > 0.0f)) continue;
      const float m = std::log(d50(i));
      float sum = 0.0f;
      for (int k = 1; k <= nsed; ++k) {
        float& f = out(i, k);
        f = std::max(LOGNORMAL_PDF(diam(k), m, s) * (dlim(k + 1) - dlim(k)), 1e-20f);
        sum += f;
      }
      for (int k = 1; k <= nsed; ++k) {
        float& f = out(i, k);
        f = f / sum;
      }
    }
  });
}

float sigma_spread(float sigma) { return sigma > 0.0f ? std::log(sigma) : 0.0f; }

// ln sqrt(D84/D16) and ln (D90/D35)^0.61; 0 (no distribution) where a percentile is not positive.
float spread_16_84(float d16, float d84) {
  if (!(d16 > 0.0f) || !(d84 > 0.0f)) return 0.0f;
  return std::log(std::sqrt(d84 / d16));
}
float spread_35_90(float d35, float d90) {
  if (!(d35 > 0.0f) || !(d90 > 0.0f)) return 0.0f;
  return std::log(std::pow(d90 / d35, 0.61f));
}

auto plane(Array2<float>& frac) {
  return [&frac](int i, int k) -> float& { return frac(i, k); };
}
auto plane(Array3<float>& pbk, int layer) {
  return [&pbk, layer](int i, int k) -> float& { return pbk(i, k, layer); };
}

}  // namespace

void BEDCOMP_LIMITS(int nsed, const Array1<float>& d50, float sigma, Array1<float>& dlim) {
  float dmin = 1000.0f, dmax = -1000.0f;
  if (grid.ncells >= 1) {
    dmin = ordered_min(1, grid.ncells, [&](int i) { return d50(i); }).value;
    dmax = ordered_max(1, grid.ncells, [&](int i) { return d50(i); }).value;
  }
  const float s = std::log(sigma);
  const float dlow = LOGNORMAL_QUANTILE(0.001f, std::log(dmin), s);
  const float dhigh = LOGNORMAL_QUANTILE(0.98f, std::log(dmax), s);
  const float a = std::log(std::max(dlow, 0.05f));
  const float b = std::log(dhigh);
  // The set-up never passes fewer than two classes; one class would divide by zero here, so it
  // takes the whole range as its width.
  const float step = (b - a) / static_cast<float>(std::max(nsed - 1, 1));
  for (int k = 1; k <= nsed + 1; ++k) dlim(k) = std::exp(a + (static_cast<float>(k) - 1.5f) * step);
}

void BEDCOMP_D50_SIGMA(int nsed, const Array1<float>& diam, const Array1<float>& dlim, const Array1<float>& d50,
                       float sigma, Array2<float>& frac) {
  const float s = sigma_spread(sigma);
  lognormal_fractions(nsed, diam, dlim, d50, [s](int) { return s; }, plane(frac));
}

void BEDCOMP_D16_D50_D84(int nsed, const Array1<float>& diam, const Array1<float>& dlim, const Array1<float>& d16,
                         const Array1<float>& d50, const Array1<float>& d84, Array2<float>& frac) {
  lognormal_fractions(
      nsed, diam, dlim, d50, [&](int i) { return spread_16_84(d16(i), d84(i)); }, plane(frac));
}

void BEDCOMP_D35_D50_D90(int nsed, const Array1<float>& diam, const Array1<float>& dlim, const Array1<float>& d35,
                         const Array1<float>& d50, const Array1<float>& d90, Array2<float>& frac) {
  lognormal_fractions(
      nsed, diam, dlim, d50, [&](int i) { return spread_35_90(d35(i), d90(i)); }, plane(frac));
}

void BEDCOMP_D50_SIGMA(int nsed, const Array1<float>& diam, const Array1<float>& dlim, const Array1<float>& d50,
                       float sigma, Array3<float>& pbk, int layer) {
  const float s = sigma_spread(sigma);
  lognormal_fractions(nsed, diam, dlim, d50, [s](int) { return s; }, plane(pbk, layer));
}

void BEDCOMP_D16_D50_D84(int nsed, const Array1<float>& diam, const Array1<float>& dlim, const Array1<float>& d16,
                         const Array1<float>& d50, const Array1<float>& d84, Array3<float>& pbk, int layer) {
  lognormal_fractions(
      nsed, diam, dlim, d50, [&](int i) { return spread_16_84(d16(i), d84(i)); }, plane(pbk, layer));
}

void BEDCOMP_D35_D50_D90(int nsed, const Array1<float>& diam, const Array1<float>& dlim, const Array1<float>& d35,
                         const Array1<float>& d50, const Array1<float>& d90, Array3<float>& pbk, int layer) {
  lognormal_fractions(
      nsed, diam, dlim, d50, [&](int i) { return spread_35_90(d35(i), d90(i)); }, plane(pbk, layer));
}

void BEDCOMP_DSET_ERROR(const std::string& file, const std::string& path) {
  fatal_stop(Channel::Both,
             {"ERROR: Could not find percentile dataset ", "       File: " + rtrim(file),
              "       Path: " + rtrim(path), "Check input files and restart"},
             "Press <RETURN> to continue...");
}

void read_percentile_dataset(PERC_DATASET& slot) {
  // The reader writes only the active cells and nothing on failure: the dummy cells hold 0.
  slot.values.resize(grid.ncellsD);
  slot.values.fill(0.0f);
  int status = 0;
  READ_SCAL_DSET(slot.file, slot.path, slot.values, status);
  if (status < 0) {
    slot.given = false;
    BEDCOMP_DSET_ERROR(slot.file, slot.path);
  }
}

void BEDCOMP_INIT(int layer) {
  SED_PARAMS& p = sedpar;
  BED_LAYER& L = bed_layers(layer);
  const int nsed = p.nsed;
  Array3<float>& pbk = sedstate.pbk;
  const Array1<float>& dlim = sedstate.dlim;

  p.npercdset = 0;
  std::vector<int> read;  // the slots read, in slot order (ascending percentiles)
  for (int s = 1; s <= kPercentileSlots; ++s) {
    if (!L.perc(s).given) continue;
    read_percentile_dataset(L.perc(s));
    ++p.npercdset;
    read.push_back(s);
  }
  const int n = p.npercdset;
  std::vector<float> P(static_cast<size_t>(n) + 1);
  std::vector<const Array1<float>*> D(static_cast<size_t>(n) + 1);
  for (int m = 1; m <= n; ++m) {
    const PERC_DATASET& slot = L.perc(read[static_cast<size_t>(m - 1)]);
    P[static_cast<size_t>(m)] = static_cast<float>(PERCENTILE_LIST(read[static_cast<size_t>(m - 1)]));
    D[static_cast<size_t>(m)] = &slot.values;
  }

  // The sum test stops the run at the first cell that holds less than 80 % of its material in the
  // classes; cells are composed in parallel and the lowest failing one is reported after.
  const int failed = n == 0 ? (grid.ncells >= 1 ? 1 : 0) : 0;
  std::vector<int> first_short(static_cast<size_t>(omp_get_max_threads()), 0);
  const int used = n == 0 ? 0 : parallel_parts(1, grid.ncells, [&](int t, int, Range r) {
    std::vector<float> F(static_cast<size_t>(nsed) + 2);
    auto d = [&](int m, int i) { return (*D[static_cast<size_t>(m)])(i); };
    for (int i = r.first; i <= r.last; ++i) {
      std::fill(F.begin(), F.end(), 0.0f);
      int kk = 1;  // the interval of the previous limit: the search runs forward from it
      for (int j = 1; j <= nsed + 1; ++j) {
        const float x = dlim(j);
        if (x < d(1, i)) continue;  // below the finest percentile: 0
        if (x > d(n, i)) {
          for (int jj = j; jj <= nsed + 1; ++jj) F[static_cast<size_t>(jj)] = 100.0f;
          break;
        }
        int k = kk;
        while (k <= n - 1 && !(d(k, i) < x && x <= d(k + 1, i))) ++k;
        if (k > n - 1) continue;  // x equal to D(1): no interval holds it, 0
        kk = k;
        const float t = std::clamp((x - d(k, i)) / (d(k + 1, i) - d(k, i)), 0.0f, 1.0f);
        F[static_cast<size_t>(j)] = (1.0f - t) * P[static_cast<size_t>(k)] + t * P[static_cast<size_t>(k + 1)];
      }
      float sum = 0.0f;
      for (int k = 1; k <= nsed; ++k) {
        float& f = pbk(i, k, layer);
        f = std::max((F[static_cast<size_t>(k + 1)] - F[static_cast<size_t>(k)]) / 100.0f, 1e-10f);
        sum += f;
      }
      if (sum < 0.8f) {
        if (first_short[static_cast<size_t>(t)] == 0) first_short[static_cast<size_t>(t)] = i;
        continue;
      }
      for (int k = 1; k <= nsed; ++k) {
        float& f = pbk(i, k, layer);
        f = f / sum;
      }
    }
  });
  int cell = failed;
  for (int t = 0; t < used && cell == 0; ++t) cell = first_short[static_cast<size_t>(t)];
  if (cell != 0) {
    fatal_stop(Channel::Both,
               {"WARNING: Sum of fractions is less than 0.8",
                "Cell i=" + std::to_string(file_cell_number(cell)) + ", Bed Layer j=" + std::to_string(layer)},
               "", false);
  }
}

std::string fraction_dataset_path(int k, int layer) {
  std::string path = rtrim(sedpar.frac_dset_path) + std::to_string(k) + "(" + std::to_string(layer) + ")";
  if (path.size() > 200) path.resize(200);
  return path;
}

void BEDCOMP_FRACTIONS_DSET() {
  const int nsed = sedpar.nsed, nlay = sedpar.nlay;
  Array3<float>& pbk = sedstate.pbk;
  Array1<float> field(grid.ncellsD);  // the reader writes its active cells, or nothing
  for (int L = 1; L <= nlay - 1; ++L) {
    for (int k = 1; k <= nsed; ++k) {
      const std::string path = fraction_dataset_path(k, L);
      int status = 0;
      READ_SCAL_DSET(sedpar.frac_dset_file, path, field, status);
      if (status < 0) {
        con("WARNING: Could not read fraction dataset " + path);
        continue;
      }
      for (int i = 1; i <= grid.ncells; ++i) pbk(i, k, L) = field(i);
    }
  }
  // The bottom layer has no datasets of its own: it takes the layer above, as a layer without a
  // composition does.
  if (nlay >= 2) {
    for (int k = 1; k <= nsed; ++k)
      for (int i = 1; i <= grid.ncellsD; ++i) pbk(i, k, nlay) = pbk(i, k, nlay - 1);
  }
}

}  // namespace tav
