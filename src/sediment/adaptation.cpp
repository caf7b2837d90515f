// Adaptation of the non-equilibrium transport: the concentration of a cell relaxes towards its
// capacity over an adaptation length L, at the rate alphat = U h / (w L) with w the cell's
// representative fall velocity. The length is a setting, a time scale times the speed (or the
// depth over a time), a spatial dataset, or a combination of a bed-load and a suspended-load
// length. Lengths that a method computes are never below Lmin = 5 hdry.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "core/parallel.h"
#include "core/stop.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
#include "sediment/sediment.h"

namespace tav {

namespace {

// A total method divides by its length or time setting: one of 0 or less would give an infinite
// (or negative) coefficient in every wet cell, so it stops the run before the first step uses it.
void check_positive(float setting) {
  if (!(setting > 0.0f))
    fatal_stop(Channel::Both, {"ERROR: Adaptation length or time must be positive:" + list_item(setting)});
}

void check_total_settings(const SED_PARAMS& p) {
  switch (p.ADAPTATION_METHOD_TOTAL) {
    case 1: check_positive(p.ADAPTATION_LENGTH_TOTAL); break;
    case 2: check_positive(p.ADAPTATION_TIME_TOTAL); break;
    case 4:
      check_positive(p.ADAPTATION_EROS_LENGTH_TOTAL);
      check_positive(p.ADAPTATION_DEPO_LENGTH_TOTAL);
      break;
    default: break;
  }
}

// A length array as its method finds it: sized by the set-up where the total method needs it,
// otherwise (a routine called on its own) at its setting.
Array1<float>& length_array(Array1<float>& a, float initial) {
  if (a.size() != grid.ncellsD) {
    a.resize(grid.ncellsD);
    a.fill(initial);
  }
  return a;
}

// The bed length of every active cell by ADAPTATION_METHOD_BED; methods 1 and 3 keep the lengths
// of the set-up.
void bed_length() {
  const SED_PARAMS& p = sedpar;
  const SED_STATE& s = sedstate;
  const FLOW_STATE& f = flow;
  const float Lmin = 5.0f * hydro.hdry;
  Array1<float>& Lb = length_array(sedstate.vLbed, p.ADAPTATION_LENGTH_BED);
  switch (p.ADAPTATION_METHOD_BED) {
    case 2: {
      const float Tb = p.ADAPTATION_TIME_BED;
      parallel_for(1, grid.ncells, [&](int i) { Lb(i) = std::max(f.h(i) / Tb, Lmin); });
      break;
    }
    case 4: {
      const float Le = p.ADAPTATION_EROS_LENGTH_BED, Ld = p.ADAPTATION_DEPO_LENGTH_BED;
      parallel_for(1, grid.ncells, [&](int i) { Lb(i) = std::max(s.dzb(i) > 0.0f ? Ld : Le, Lmin); });
      break;
    }
    case 5: {
      const float fd = p.ADAPTATION_DEPTH_FACTOR_BED;
      parallel_for(1, grid.ncells, [&](int i) { Lb(i) = std::max(fd * f.h(i), Lmin); });
      break;
    }
    default: break;
  }
}

}  // namespace

void adapt_fall_velocity(Array1<float>& w) {
  const SED_PARAMS& p = sedpar;
  const SED_STATE& s = sedstate;
  const int nd = grid.ncellsD;
  if (w.size() != nd) w.resize(nd);
  if (p.single_grain_size) {
    w.fill(s.wsfall(1));
    return;
  }
  const float nu = hydro.viscw;
  for (int i = 1; i <= grid.ncells; ++i) {
    const float d = s.d50(i);
    const float Dstar = d * p.dstar_factor;
    if (p.adapt_option == 1) {
      w(i) = FALLVEL_SOULSBY(nu, d, Dstar, 0.0f);
    } else {
      float Sp = 0.0f;
      for (int k = 1; k <= p.nsed; ++k) Sp += s.pbk(i, k, 1) * s.corey_sf(k);
      w(i) = FALLVEL_WU(sedconst, Sp, d, Dstar);
    }
  }
}

void ADAPTLENBED() { bed_length(); }

void ADAPTLENSUS(const Array1<float>& w) {
  const SED_PARAMS& p = sedpar;
  const SED_STATE& s = sedstate;
  const FLOW_STATE& f = flow;
  const FRIC_ARRAYS& fa = fricarr;
  const float Lmin = 5.0f * hydro.hdry;
  Array1<float>& Ls = length_array(sedstate.vLsus, p.ADAPTATION_LENGTH_SUSPENDED);
  const int n = grid.ncells;
  switch (p.ADAPTATION_METHOD_SUSPENDED) {
    case 2: {
      const float Ts = p.ADAPTATION_TIME_SUSPENDED;
      parallel_for(1, n, [&](int i) { Ls(i) = std::max(f.h(i) / Ts, Lmin); });
      break;
    }
    case 3: {
      const float a = p.ADAPTATION_COEFFICIENT_SUSPENDED;
      parallel_for(1, n, [&](int i) { Ls(i) = std::max(f.uv(i) * f.h(i) / (w(i) * a), Lmin); });
      break;
    }
    case 4: {
      const float Le = p.ADAPTATION_EROS_LENGTH_SUSPENDED, Ld = p.ADAPTATION_DEPO_LENGTH_SUSPENDED;
      parallel_for(1, n, [&](int i) { Ls(i) = std::max(s.dzb(i) > 0.0f ? Ld : Le, Lmin); });
      break;
    }
    case 5:
      parallel_for(1, n, [&](int i) {
        const float a = ADAPTCOEF_ARMANINI(f.h(i), s.d90(i), w(i), fa.ustar(i));
        Ls(i) = std::max(f.uv(i) * f.h(i) / (w(i) * a), Lmin);
      });
      break;
    case 6:
      parallel_for(1, n, [&](int i) {
        const float a = ADAPTCOEF_LIN(w(i), fa.ustar(i));
        Ls(i) = std::max(f.uv(i) * f.h(i) / (w(i) * a), Lmin);
      });
      break;
    case 7:
      parallel_for(1, n, [&](int i) {
        const float T = ADAPTTIME_GALLAPPATTI(f.h(i), f.uv(i), w(i), fa.ustar(i));
        Ls(i) = std::max(f.uv(i) * T, Lmin);
      });
      break;
    case 8:
      parallel_for(1, n, [&](int i) { Ls(i) = std::max(f.uv(i) * std::max(0.05f * f.h(i) / w(i), 0.2f), Lmin); });
      break;
    default: break;
  }
}

void ADAPTCOEF() {
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  const FLOW_STATE& f = flow;
  check_total_settings(p);
  Array1<float> w;
  adapt_fall_velocity(w);
  const int n = grid.ncells;
  Array1<float>& alphat = s.alphat;
  // U h / (w L), and 0 in a dry cell whatever the length.
  auto rate = [&](int i, float L) { return f.iwet(i) != 0 ? f.uv(i) * f.h(i) / (w(i) * L) : 0.0f; };
  switch (p.ADAPTATION_METHOD_TOTAL) {
    case 1: {
      const float L = p.ADAPTATION_LENGTH_TOTAL;
      parallel_for(1, n, [&](int i) { alphat(i) = rate(i, L); });
      break;
    }
    case 2: {
      const float T = p.ADAPTATION_TIME_TOTAL;
      parallel_for(1, n, [&](int i) { alphat(i) = f.iwet(i) != 0 ? f.h(i) / (w(i) * T) : 0.0f; });
      break;
    }
    case 3:
      parallel_for(1, n, [&](int i) { alphat(i) = rate(i, s.vLtot(i)); });
      break;
    case 4: {
      const float Le = p.ADAPTATION_EROS_LENGTH_TOTAL, Ld = p.ADAPTATION_DEPO_LENGTH_TOTAL;
      parallel_for(1, n, [&](int i) { alphat(i) = rate(i, s.dzb(i) > 0.0f ? Ld : Le); });
      break;
    }
    case 5:
    case 6: {
      bed_length();
      ADAPTLENSUS(w);
      Array1<float>& Lt = length_array(s.vLtot, p.ADAPTATION_LENGTH_TOTAL);
      const bool largest = p.ADAPTATION_METHOD_TOTAL == 5;
      parallel_for(1, n, [&](int i) {
        Lt(i) = largest ? std::max(s.vLbed(i), s.vLsus(i)) : (1.0f - s.rs(i)) * s.vLbed(i) + s.rs(i) * s.vLsus(i);
        alphat(i) = rate(i, Lt(i));
      });
      break;
    }
    default: break;
  }
}

}  // namespace tav
