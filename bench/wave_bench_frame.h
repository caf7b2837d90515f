// The marching frame the wave benchmarks start from: a calm frame (no wind, current, friction or
// mud; diffraction on) of ni x nj square cells whose depths a function gives, nb direction bins over
// the half plane and nf frequency bins from f0 in steps of df, with the cell types and corner
// depths of the model's own preparation.
#pragma once

#include <functional>

#include "run/model_main.h"
#include "wave/wave.h"

namespace tav {

inline void wave_bench_frame(int ni, int nj, float cell, int nb, int nf, float f0, float df,
                             const std::function<float(int, int)>& depth) {
  reset_modules();
  WAVE_STATIC_ARRAYS& w = wave;
  wave_alloc(ni, nj);
  w.NI = ni;
  w.NJ = nj;
  w.dx = cell;
  w.dxl.fill(cell);
  w.dyl.fill(cell);
  w.nd0 = nb;
  w.jd1 = 1;
  w.jd2 = nb;
  w.dtheta = 3.1415927f / static_cast<float>(nb + 1);
  for (Array1<float>* a : {&w.theta, &w.cosdir, &w.sindir, &w.wspread}) a->resize(nb);
  wave_bin_angles();
  w.nf = nf;
  w.freq.resize(nf);
  w.dfreq.resize(nf);
  for (int k = 1; k <= nf; ++k) w.freq(k) = f0 + df * static_cast<float>(k - 1);
  wave_bin_widths();
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      w.dep(i, j) = depth(i, j);
      w.icell(i, j) = 1;
    }
  w.coldmin.fill(999.0f);
  wave_structure_depths();
  wave_cell_types();
  w.opt.akap = 1.0f;
  w.opt.iwvbk = 2;
  w.opt.imud = 1;
}

}  // namespace tav
