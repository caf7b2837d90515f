// Hiding and exposure: in a bed of mixed sizes the fine grains shelter behind the coarse ones and
// the coarse grains stand out into the flow. The factor varsigma(i,k) scales the critical stress
// (or velocity) of class k in cell i; it is taken from the surface layer, through the mean
// diameter dm = sum diam(k) pbk(i,k,1) or, for Parker, the cell's d50. The logarithmic formulas
// are kept within [0.1, 10], which also absorbs their poles (an empty surface layer, dm = 0,
// gives 0.1); the Wu factor is stored as it comes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/parallel.h"
#include "grid/grid.h"
#include "sediment/sediment.h"

namespace tav {

float HIDFAC_EGIAZAROFF(float dk, float dm) {
  const float r = dk / dm;
  const float t = 1.278753f / std::log10(19.0f * r);
  return t * t;
}

// Ashida and Michiue: Egiazaroff's form down to r = 0.4, and 0.843 / r below, where the
// logarithm would run to its pole at r = 1/19. The two branches meet at r = 0.4 (2.108).
float HIDFAC_ASHIDAMICHIUE(float dk, float dm) {
  const float r = dk / dm;
  if (r < 0.4f) return 0.843f / r;
  const float t = 1.278753f / std::log10(19.0f * r);
  return t * t;
}

// Hayashi: the logarithmic form from r = 1 (where it is 1), 1 / r below. Both branches make the
// fines harder to move than alone, the coarse easier.
float HIDFAC_HAYASHI(float dk, float dm) {
  const float r = dk / dm;
  if (r < 1.0f) return 1.0f / r;
  const float t = 0.90309f / std::log10(8.0f * r);
  return t * t;
}

// Hiding sum over exposure sum, both over every class j including k itself. A cell without
// material (all fractions 0) has neither: no correction, factor 1.
float HIDFAC_WU(int n, const float* d, int k, const float* p, float m) {
  const float dk = d[k - 1];
  float s1 = 0.0f, s2 = 0.0f;
  for (int j = 0; j < n; ++j) {
    s1 += p[j] * d[j] / (dk + d[j]);
    s2 += p[j] / (dk + d[j]);
  }
  if (!(s2 > 0.0f)) return 1.0f;
  return std::pow(s1 / (dk * s2), m);
}

float HIDFAC_POWER(float a, float b, float m) { return std::pow(b / a, m); }

namespace {

float clip(float x) { return std::max(std::min(x, 10.0f), 0.1f); }

// The factor array as the formulas fill it: every cell and class, 1 until a formula writes it.
Array2<float>& varsigma() {
  Array2<float>& a = sedstate.varsigma;
  if (a.size1() != grid.ncellsD || a.size2() != sedpar.nsed) {
    a.resize(grid.ncellsD, sedpar.nsed);
    a.fill(1.0f);
  }
  return a;
}

// The factor of every active cell and class from the class diameter and the mean diameter of the
// cell's surface layer.
template <typename Factor>
void by_mean_diameter(Factor factor) {
  const SED_STATE& s = sedstate;
  const int nsed = sedpar.nsed;
  Array2<float>& vs = varsigma();
  parallel_parts(1, grid.ncells, [&](int, int, Range r) {
    for (int i = r.first; i <= r.last; ++i) {
      float dm = 0.0f;
      for (int k = 1; k <= nsed; ++k) dm += s.diam(k) * s.pbk(i, k, 1);
      for (int k = 1; k <= nsed; ++k) vs(i, k) = clip(factor(s.diam(k), dm));
    }
  });
}

}  // namespace

void HIDEXPEGIAZAROFF() { by_mean_diameter(HIDFAC_EGIAZAROFF); }
void HIDEXPASHIDAMICHIUE() { by_mean_diameter(HIDFAC_ASHIDAMICHIUE); }
void HIDEXPHAYASHI() { by_mean_diameter(HIDFAC_HAYASHI); }

void HIDEXPPARKER() {
  const SED_STATE& s = sedstate;
  const int nsed = sedpar.nsed;
  const float m = sedpar.HIDING_EXPOSURE_COEFFICIENT;
  Array2<float>& vs = varsigma();
  parallel_parts(1, grid.ncells, [&](int, int, Range r) {
    for (int i = r.first; i <= r.last; ++i)
      for (int k = 1; k <= nsed; ++k) vs(i, k) = clip(std::pow(s.d50(i) / s.diam(k), m));
  });
}

void HIDEXPWU() {
  const SED_STATE& s = sedstate;
  const int nsed = sedpar.nsed;
  const float m = sedpar.HIDING_EXPOSURE_COEFFICIENT;
  Array2<float>& vs = varsigma();
  parallel_parts(1, grid.ncells, [&](int, int, Range r) {
    std::vector<float> p(static_cast<size_t>(nsed));
    for (int i = r.first; i <= r.last; ++i) {
      for (int k = 1; k <= nsed; ++k) p[static_cast<size_t>(k - 1)] = s.pbk(i, k, 1);
      for (int k = 1; k <= nsed; ++k) vs(i, k) = HIDFAC_WU(nsed, s.diam.data(), k, p.data(), m);
    }
  });
}

}  // namespace tav
