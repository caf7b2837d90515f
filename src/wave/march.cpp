// The march of one incident spectrum across the marching frame. BOUNDARY_SPECTRUM puts the
// incident spectrum on every row of the seaward boundary; SPECTRAL_MARCH then calls the column
// step for one column after another. A step may cover several columns where the water ahead is
// at least 25 m deep: the column step computes the last of them from the spectrum of the last
// computed column, and the columns between get the linear interpolation
//
//   S(i - nstep + m) = P + m (S - P) / nstep,   m = 1..nstep,
//
// of the computed spectrum S and the previous one P, so that the last gets S itself. Around the
// column step the march limits lateral wind-sea growth (second view), sudden growth along the
// march and the energy in the lee of land, fills block rows and the first row, and derives the
// wave parameters of every column (column_parameters.cpp).
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "wave/column_step.h"
#include "wave/wave.h"

namespace tav {

namespace {

// Multiplies every bin of row j of the column spectrum by f.
void scale_row(int j, float f) {
  WAVE_STATIC_ARRAYS& w = wave;
  for (int d = w.jd1; d <= w.jd2; ++d)
    for (int k = 1; k <= w.nf; ++k) w.colspec(j, k, d) *= f;
}

// Row `to` of the column spectrum and energies becomes row `from` times f.
void copy_row(int to, int from, float f) {
  WAVE_STATIC_ARRAYS& w = wave;
  for (int d = w.jd1; d <= w.jd2; ++d)
    for (int k = 1; k <= w.nf; ++k) w.colspec(to, k, d) = f * w.colspec(from, k, d);
  w.colenergy(to) = f * w.colenergy(from);
}

// a(n) = op(a(n), b(n)) over two arrays of the same size, split into static blocks among the
// threads when the arrays are large (every element on its own: the same bits for any count).
template <typename Op>
void for_elements(float* a, float* b, long long n, Op op) {
  const bool par = n >= 200000 && !omp_in_parallel();
#pragma omp parallel for schedule(static) if (par)
  for (long long q = 0; q < n; ++q) op(a[q], b[q]);
}

// Lateral limiter of the wind sea in the second view: where the wind pushes the peak towards a
// neighbouring row, that row may hold at most R times the energy of its upwind neighbour; in the
// lee of land (dry cells in the previous column) the height may not exceed 0.4 of the depth. The
// sweeps run in row order, each row seeing its neighbour as already limited.
void lateral_limiter(int i) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int NJ = w.NJ;
  const float R = 1.02f + 0.001f * w.windspd * std::fabs(std::sin(w.winddir));
  for (int j = 1; j <= NJ - 1; ++j) {
    if (std::sin(w.rowpkdir(j + 1)) > 0.0f && w.colenergy(j + 1) >= 0.001f && w.dep(i, j) >= 1.0f &&
        w.colenergy(j) >= 0.01f && w.colenergy(j + 1) / w.colenergy(j) > R)
      copy_row(j + 1, j, R);
  }
  for (int j = NJ; j >= 2; --j) {
    if (std::sin(w.rowpkdir(j - 1)) < 0.0f && w.colenergy(j - 1) >= 0.001f && w.dep(i, j) >= 1.0f &&
        w.colenergy(j) >= 0.01f && w.colenergy(j - 1) / w.colenergy(j) > R)
      copy_row(j - 1, j, R);
  }
  for (int j = 1; j <= NJ; ++j) {
    const float d = w.dep(i, j);
    if (w.dep(i - 1, j) >= 0.01f || d < 0.1f) continue;
    const float q = std::sqrt(w.colenergy(j)) / d;
    if (q > 0.1f) {
      w.colenergy(j) = 0.01f * d * d;
      scale_row(j, 0.01f / (q * q));
    }
  }
}

// Growth limiter after a single-column step: without wind a row may not grow beyond 1.15 times
// the previous column's height (it is set back to sqrt(1.32) of it); under wind the seaward column
// may not exceed 1.2 times its boundary height, and later columns not 1.5 times the previous
// height (or 0.5 m behind land).
void growth_limiter(int i) {
  WAVE_STATIC_ARRAYS& w = wave;
  const float hs = w.hsfac;
  for (int j = 1; j <= w.NJ; ++j) {
    if (w.dep(i, j) < 0.01f) continue;
    if (w.windspd < 0.1f) {
      if (i < 2) return;
      const float Hn = hs * std::sqrt(w.colenergy(j)), Hp = w.view_hgt(i - 1, j);
      if (Hn < 0.5f || Hp < 0.5f) continue;
      const float r = Hn / Hp;
      if (r >= 1.15f) {
        w.colenergy(j) = 1.32f * (Hp / 4.0f) * (Hp / 4.0f);
        scale_row(j, 1.32f / (r * r));
      }
    } else if (i == 1) {
      if (w.opt.ibnd != 0) return;
      const float r = hs * std::sqrt(std::max(1e-15f, w.colenergy(j))) / w.hbnd(j);
      if (r >= 1.2f) {
        w.colenergy(j) = (w.hbnd(j) / 4.0f) * (w.hbnd(j) / 4.0f);
        scale_row(j, 1.0f / (r * r));
      }
    } else {
      if (w.colenergy(j) < 1e-5f) continue;
      const float Hn = hs * std::sqrt(w.colenergy(j)), Hp = w.view_hgt(i - 1, j);
      if (Hp / Hn > 0.85f) continue;
      float ref = Hp;
      if (w.dep(i - 1, j) < 0.01f) {
        ref = 0.5f;
      } else if (Hp < 0.012f) {
        if (w.dep(i, j) < 0.1f) continue;
        ref = 0.012f;
      }
      const float r = Hn / ref;
      if (r >= 1.5f) {
        w.colenergy(j) = 2.0f * (ref / 4.0f) * (ref / 4.0f);
        scale_row(j, 2.0f / (r * r));
      }
    }
  }
}

// A block row (type 2 inside the grid) beside land takes the spectrum of its wet neighbour.
void block_rows(int i) {
  WAVE_STATIC_ARRAYS& w = wave;
  for (int j = 5; j <= w.NJ - 4; ++j) {
    if (w.icell(i, j) != 2) continue;
    if (w.icell(i, j + 1) == 0) copy_row(j, j - 1, 1.0f);
    if (w.icell(i, j - 1) == 0) copy_row(j, j + 1, 1.0f);
  }
}

// The first row follows the second where their mean wave numbers differ by more than 5 % (the
// grid's edge row sees a depth its neighbour does not). The last row is left as it is.
void first_row() {
  WAVE_STATIC_ARRAYS& w = wave;
  if (w.NJ < 2) return;
  float s1 = 0.0f, s2 = 0.0f;
  for (int d = w.jd1; d <= w.jd2; ++d) {
    for (int k = 1; k <= w.nf; ++k) {
      s1 += w.colwk(1, k, d);
      s2 += w.colwk(2, k, d);
    }
  }
  const float n = static_cast<float>(w.nf * (w.jd2 - w.jd1 + 1));
  const float m1 = s1 / n, m2 = s2 / n;
  if (!(std::fabs(m1 / m2 - 1.0f) > 0.05f)) return;
  for (int d = w.jd1; d <= w.jd2; ++d) {
    for (int k = 1; k <= w.nf; ++k) {
      w.colwk(1, k, d) = w.colwk(2, k, d);
      w.colspec(1, k, d) = w.colspec(2, k, d);
    }
  }
  w.colenergy(1) = w.colenergy(2);
}

// The processing of column i once its spectrum is final: structures, point spectra, the
// column's line, its wave parameters, stresses, set-up and flux. The row of its largest height.
int column_items(int i) {
  WAVE_STATIC_ARRAYS& w = wave;
  wave_breakwaters(i);
  wave_point_spectra(i);
  const std::string line = "Column " + fmt_I(i, 5);
  if (i % 10 == 0)
    both(line);
  else
    con(line);
  const int jmax = wave_column_parameters(i);
  if (w.opt.irs >= 1) RADSTRESS_COLUMN(i, i);
  if (w.opt.irs >= 2) wave_setup_runup(i);
  wave_mounds(i);
  if (w.opt.ibk == 2) ENERGY_FLUX_COLUMN(i);
  return jmax;
}

// The march's buffers for this spectrum: the point and wall spectra and the backward pass's list.
void march_buffers() {
  WAVE_STATIC_ARRAYS& w = wave;
  const int npts = std::abs(w.opt.kout) + std::max(0, w.opt.inest);
  if (w.pt_spec.size1() != npts || w.pt_spec.size2() != w.nf || w.pt_spec.size3() != w.jd2)
    w.pt_spec.resize(npts, w.nf, w.jd2);
  else
    w.pt_spec.fill(0.0f);
  if (w.refl_on == 1) {
    // A wall the march does not reach must not reflect an earlier spectrum's waves.
    if (w.bref_spec.size1() != w.nbref || w.bref_spec.size2() != w.nf || w.bref_spec.size3() != w.jd2)
      w.bref_spec.resize(w.nbref, w.nf, w.jd2);
    else
      w.bref_spec.fill(0.0f);
    w.bl_cell.assign(static_cast<size_t>(w.nbref), WAVE_STATIC_ARRAYS::WallEntry{});
  }
}

}  // namespace

void wave_shift_bins(std::vector<float>& S, std::vector<float>& T, int jd1, int jd2, float q) {
  if (std::fabs(q) < 0.01f) return;
  const int n = static_cast<int>(q);
  const float f = q - static_cast<float>(n);
  if (n != 0) {
    std::fill(T.begin(), T.end(), 0.0f);
    for (int d = jd1; d <= jd2; ++d) T[std::min(jd2, std::max(jd1, d + n))] += S[d];
    for (int d = jd1; d <= jd2; ++d) S[d] = T[d];
  }
  if (std::fabs(f) >= 0.01f) {
    if (f > 0.0f) {
      T[jd1] = (1.0f - f) * S[jd1];
      for (int d = jd1 + 1; d <= jd2; ++d) T[d] = f * S[d - 1] + (1.0f - f) * S[d];
    } else {
      const float g = -f;
      for (int d = jd1; d <= jd2 - 1; ++d) T[d] = (1.0f - g) * S[d] + g * S[d + 1];
      T[jd2] = (1.0f - g) * S[jd2];
    }
    for (int d = jd1; d <= jd2; ++d) S[d] = T[d];
  }
}

void wave_column_limiters(int i) {
  WAVE_STATIC_ARRAYS& w = wave;
  if (w.pass_no >= 2 && i >= 2 && w.windspd >= 3.0f) lateral_limiter(i);
  if (w.nstep == 1) growth_limiter(i);
  if (w.block_on == 1) block_rows(i);
  first_row();
}

void BOUNDARY_SPECTRUM() {
  WAVE_STATIC_ARRAYS& w = wave;
  const int NJ = w.NJ, nf = w.nf, jd1 = w.jd1, jd2 = w.jd2;
  wave_column_alloc(NJ, nf, jd2);
  w.stepdist = w.dxl(1);
  w.colspec.fill(0.0f);
  for (int d = jd1; d <= jd2; ++d)
    for (int k = 1; k <= nf; ++k)
      for (int j = 1; j <= NJ; ++j) w.colspec(j, k, d) = w.bndrowfac(j) * w.spec(k, d);

  // Nested input: each row's spectrum turned by its shift, first by whole bins (what passes the
  // first or last bin piles up there), then by the fraction between two bins (what passes the
  // edge leaves the range).
  if (w.opt.ibnd == 2) {
    std::vector<float> S(static_cast<size_t>(jd2) + 2), T(static_cast<size_t>(jd2) + 2);
    for (int j = 1; j <= NJ; ++j) {
      const float A = w.bnddirshift(j);
      if (std::fabs(A) < 0.01f) continue;
      for (int k = 1; k <= nf; ++k) {
        for (int d = jd1; d <= jd2; ++d) S[d] = w.colspec(j, k, d);
        wave_shift_bins(S, T, jd1, jd2, A);
        for (int d = jd1; d <= jd2; ++d) w.colspec(j, k, d) = S[d];
      }
    }
  }
  w.colspec_prev = w.colspec;
  for (int j = 1; j <= NJ; ++j) {
    w.rowhgt(j) = w.hsin;
    w.rowmdir(j) = w.dirin;
    w.colenergy_prev(j) = (w.hsin / 4.0f) * (w.hsin / 4.0f);
  }
}

int wave_next_step(int i) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int NI = w.NI, NJ = w.NJ;
  int n = 1;
  if (w.noskip != 1) {
    bool shallow = false;
    for (int j = 2; j <= NJ - 1 && !shallow; ++j)
      shallow = w.icell(i, j) != -1 && (w.dep(i, j) < 0.01f || w.brk_flag(i, j) == 1);
    if (shallow) {
      w.noskip = 1;
    } else {
      // Columns ahead whose every interior row is at least 25 m deep (a block cell counts as 10 m).
      for (int i2 = i + 2; i2 <= NI && i2 < w.istrfirst; ++i2) {
        bool deep = true;
        for (int j = 2; j <= NJ - 1 && deep; ++j) deep = (w.icell(i2, j) == -1 ? 10.0f : w.dep(i2, j)) >= 25.0f;
        if (!deep) break;
        ++n;
      }
      if (n > 10 && w.windspd >= 0.1f) n = 10;
      // Under strong wind the sea grows fast: short steps in moderate depth, single ones near the
      // boundary (from column 20 on; coldmin(i - 1) is read only there).
      if (w.windspd >= 10.0f) {
        if (i < 20) {
          n = 1;
        } else {
          n = w.coldmin(i - 1) < 30.0f ? 2 : std::min(n, 3);
          if (w.coldmin(i - 1) < 20.0f) n = 1;
        }
      }
    }
  }
  n = std::min(n, NI - i);

  // At most 250 m per step: the column that passes it is left to the next step.
  float dist = 0.0f;
  for (int c = i; c <= i + n - 1; ++c) {
    const float s = dist + w.dxl(c);
    if (s > 250.0f && n >= 2) {
      n = c - i;
      break;
    }
    dist = s;
  }
  if (n <= 0) {
    n = 1;
    dist = w.dxl(i);
  }
  w.nstep = n;
  w.stepdist = dist;
  if (n > 1)
    for (int j = 1; j <= NJ; ++j) w.wave_per(i + n - 1, j) = w.wave_per(i, j);
  return i + n;
}

void SPECTRAL_MARCH(int lead) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int NI = w.NI, NJ = w.NJ;
  const float tmin = 1.0f / w.freq(w.nf);
  for (int j = 1; j <= w.icell.size2(); ++j)
    for (int i = 1; i <= w.icell.size1(); ++i) w.icell0(i, j) = static_cast<float>(w.icell(i, j));
  w.view_hgt.fill(0.0f);
  w.wave_per.fill(tmin);
  w.wave_dir.fill(0.0f);
  w.wl_in.fill(0.0f);
  if (w.pass_no <= 1) {
    w.hgt2.fill(0.0f);
    w.per2.fill(tmin);
    w.dir2.fill(0.0f);
  }
  wave_column_alloc(NJ, w.nf, w.jd2);
  for (Array1<float>* a : {&w.rowhq, &w.rowh_slow, &w.rowh_mean}) a->fill(w.hsin);
  march_buffers();
  w.bwd_done = 0;
  w.noskip = 0;
  w.bw3_met = 0;
  w.nstep = 1;
  w.march_steps = 0;

  const long long nspec = static_cast<long long>(w.colspec.size());
  int i = 1;
  for (;;) {
    COLUMN_STEP(i, lead);
    ++w.march_steps;
    wave_column_limiters(i);

    // A step over several columns: colspec holds the first of them less one increment,
    // colspec_prev the increment, and each column adds it once.
    const int n = w.nstep;
    if (n > 1) {
      const float fn = static_cast<float>(n);
      for_elements(w.colspec.data(), w.colspec_prev.data(), nspec, [fn](float& s, float& p) {
        const float d = (s - p) / fn;
        s = p;
        p = d;
      });
      for (int j = 1; j <= NJ; ++j) {
        const float d = (w.colenergy(j) - w.colenergy_prev(j)) / fn;
        w.colenergy(j) = w.colenergy_prev(j);
        w.colenergy_prev(j) = d;
      }
    }
    int jmax = std::max(1, NJ / 2);
    for (int c = i - n + 1; c <= i; ++c) {
      if (n > 1) {
        for_elements(w.colspec.data(), w.colspec_prev.data(), nspec, [](float& s, float& p) { s += p; });
        for (int j = 1; j <= NJ; ++j) w.colenergy(j) += w.colenergy_prev(j);
      }
      jmax = column_items(c);
    }
    for_elements(w.colspec_prev.data(), w.colspec.data(), nspec, [](float& p, float& s) { p = s; });
    w.colenergy_prev = w.colenergy;

    if ((w.view_hgt(i, jmax) < 1e-15f && i >= NI / 2) || i >= NI) break;
    i = wave_next_step(i);
  }
  if (w.refl_on == 1 && w.nbref != 0) wave_backward_pass(lead);
}

}  // namespace tav
