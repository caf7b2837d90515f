// COLUMN_STEP: one column of the march, frequency bin by frequency bin. The energy the previous
// column left becomes wave action (E / sigma), the rows are cut into segments between land and
// the grid edge, and each segment's system is built and solved; a limiter keeps a row from
// growing by more than 1 + 0.5 tanh(d/5) where the wind acts or the solve failed, a lateral
// smoothing with depth weights follows, and the action becomes energy again.
//
// Everything that does not depend on the frequency bin (the cell-type fix-ups, the segments,
// the peak tables and the breaking of each row) is done once per step. The frequency bins are
// then independent of each other, except through the nonlinear frequency transfer (nonln 1),
// which reads the bin below as this step left it: otherwise they run side by side, each thread
// in its own work arrays, the wind each call starts from taken as the serial order leaves it,
// the row energies added in frequency order and the solvers' messages written in that order.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "wave/breaking.h"
#include "wave/column_internal.h"
#include "wave/column_solvers.h"
#include "wave/column_step.h"

namespace tav {

namespace {

// Cell types of column i as the step needs them: the lee of land ahead of a grid-edge or wet cell
// of the previous column takes its type; the grid edge of a wet first or last row; and where the
// first (last) row is land, the first wet row above (below) it marked as lying beside land.
void fix_cell_types(int i) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int NJ = w.NJ;
  Array2<int>& c = w.icell;
  if (i >= 2) {
    for (int j = 1; j <= NJ; ++j) {
      if (c(i, j) < 8) continue;
      if (c(i - 1, j) == 2)
        c(i, j) = 2;
      else if (c(i - 1, j) == 1)
        c(i, j) = 1;
    }
  }
  if (c(i, 1) == 1) c(i, 1) = 2;
  if (c(i, NJ) == 1) c(i, NJ) = 2;
  if (c(i, 1) == 0 && NJ >= 2) {
    for (int j = 2; j <= NJ; ++j) {
      if (c(i, j) != 0) {
        c(i, j) = 4;
        break;
      }
    }
  }
  if (c(i, NJ) == 0 && NJ >= 2) {
    for (int j = NJ - 1; j >= 1; --j) {
      if (c(i, j) != 0) {
        c(i, j) = 5;
        break;
      }
    }
  }
}

// The first bin jd1..jd2 holding the largest action of row j (jd1 when none is above 0).
void peak_bin(const ColumnWork& c, int j, int& p, float& emax) {
  p = wave.jd1;
  emax = 0.0f;
  for (int b = wave.jd1; b <= wave.jd2; ++b) {
    if (c.wac(j, b) > emax) {
      emax = c.wac(j, b);
      p = b;
    }
  }
}

}  // namespace

void column_structure_spreading(ColumnWork& c, int i, int j1, int j2) {
  const WAVE_STATIC_ARRAYS& w = wave;
  const int jd1 = w.jd1, jd2 = w.jd2;
  const float mref = 0.5f * static_cast<float>(w.fastmode == 2 ? jd2 : w.nd0);
  for (int j = j1; j <= j2; ++j) {
    if (j == 1 || j == w.NJ || w.icell(i, j) != 1) continue;
    int p = 0;
    float emax = 0.0f;
    if (w.icell(i, j - 1) > 5) {
      peak_bin(c, j, p, emax);
      if (p != jd1) {
        const float n = static_cast<float>(p - 1);
        for (int b = jd1; b <= p - 1; ++b)
          c.wac(j, b) = std::max(c.wac(j, b), 150.0f * static_cast<float>(p - b) * emax / ((2.0f * n + 1.0f) * n * (n + 1.0f)));
        const int q = (jd2 - p) / 113;
        const int me = q <= 0 ? jd2 : jd2 - q;
        const float mm = static_cast<float>(me - p + 1);
        const float off = std::fabs(static_cast<float>(p) - mref) + 1.0f;
        for (int b = p; b <= me; ++b)
          c.wac(j, b) = std::max(
              c.wac(j, b), 100.0f * static_cast<float>(b - p + 1) * emax / ((2.0f * mm + 1.0f) * mm * (mm + 1.0f)) / off);
      }
    }
    if (w.icell(i, j + 1) > 5) {
      peak_bin(c, j, p, emax);
      if (p != jd2) {
        if (p < jd2) {
          const float n = static_cast<float>(jd2 - p);
          for (int b = p + 1; b <= jd2; ++b)
            c.wac(j, b) =
                std::max(c.wac(j, b), 150.0f * static_cast<float>(b - p) * emax / ((2.0f * n + 1.0f) * n * (n + 1.0f)));
        }
        const int q = (p - jd1) / 113;
        const int ms = q < 1 ? jd1 : jd1 + q;
        const float fm = static_cast<float>(p - ms) + 1.0f;
        const float off = std::fabs(static_cast<float>(p) - mref) + 1.0f;
        for (int b = ms; b <= p; ++b)
          c.wac(j, b) = std::max(
              c.wac(j, b), 100.0f * static_cast<float>(p - b + 1) * emax / ((fm + 1.0f) * fm * (2.0f * fm + 1.0f)) / off);
      }
    }
  }
}

namespace {

// Where the wind blows or the solve failed, no row may grow beyond 1 + 0.5 tanh(d/5) times the
// action it had before the system was built (a row that turned negative takes that back).
void limit_growth(ColumnWork& c, int i, int j1, int j2) {
  const WAVE_STATIC_ARRAYS& w = wave;
  for (int j = j1; j <= j2; ++j) {
    if (!(c.wsum(j) >= 1e-5f)) continue;
    float s = 0.0f;
    for (int m = w.jd1; m <= w.jd2; ++m) s += c.wac(j, m);
    const float r = s / c.wsum(j);
    const float lim = 1.0f + 0.5f * std::tanh(w.dep(i, j) / 5.0f);
    if (r > lim) {
      for (int m = w.jd1; m <= w.jd2; ++m) c.wac(j, m) = lim * c.wsave(j, m);
    } else if (r < 0.0f) {
      for (int m = w.jd1; m <= w.jd2; ++m) c.wac(j, m) = c.wsave(j, m);
    }
  }
}

// Lateral smoothing of the segment's action, each row weighted by its depth. Land rows inside a
// segment (depth 0 or the dry marker -2.0002) neither give nor take: they weigh nothing and keep
// their own action. (Negative weights would turn the mean into an extrapolation, and beside about
// 2 m of water into a division by about 0.)
void smooth_rows(ColumnWork& c, int i, int j1, int j2) {
  const WAVE_STATIC_ARRAYS& w = wave;
  for (int j = j1; j <= j2; ++j)
    for (int m = w.jd1; m <= w.jd2; ++m) c.wsave(j, m) = c.wac(j, m);
  const auto d = [&](int j) { return std::max(w.dep(i, j), 0.0f); };
  const auto wet = [&](int j) { return w.dep(i, j) > 0.0f; };
  for (int m = w.jd1; m <= w.jd2; ++m) {
    for (int j = j1 + 1; j <= j2 - 1; ++j)
      if (wet(j))
        c.wac(j, m) = (c.wsave(j - 1, m) * d(j - 1) + c.wsave(j, m) * (d(j) + 1e-4f) + c.wsave(j + 1, m) * d(j + 1)) /
                      (d(j - 1) + d(j) + 1e-4f + d(j + 1));
    if (j2 > j1) {
      if (wet(j1))
        c.wac(j1, m) = (c.wsave(j1, m) * d(j1) + c.wsave(j1 + 1, m) * (d(j1 + 1) + 1e-4f)) / (d(j1) + d(j1 + 1) + 1e-4f);
      if (wet(j2))
        c.wac(j2, m) = (c.wsave(j2, m) * d(j2) + c.wsave(j2 - 1, m) * (d(j2 - 1) + 1e-4f)) / (d(j2) + d(j2 - 1) + 1e-4f);
    }
  }
}

// One frequency bin k of column i over all segments; `start(s)` the wind the call of segment s
// starts from. Leaves colspec(., k, .) and colenergy_bin(., k).
template <typename Start>
void one_frequency(ColumnWork& c, int i, int lead, int k, const std::vector<ColumnSegment>& segs, Start start) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int jd1 = w.jd1, jd2 = w.jd2;
  const float f = w.freq(k), df = w.dfreq(k);
  c.wac.fill(0.0f);
  c.sigc.fill(-1.0f);
  c.sigp.fill(-1.0f);
  for (size_t s = 0; s < segs.size(); ++s) {
    const ColumnSegment& seg = segs[s];
    const int j1 = seg.j1, j2 = seg.j2;
    COLUMN_SIGMA_TABLES(c, i, j1, j2, k);
    for (int j = j1; j <= j2; ++j)
      for (int m = jd1; m <= jd2; ++m) c.wac(j, m) = c.sigp(j, m) >= 1e-10f ? w.colspec(j, k, m) / c.sigp(j, m) : 1e-4f;
    if (w.bwd_pass == 0 && w.opt.akap != 0.0f && i >= 2) column_structure_spreading(c, i, j1, j2);
    for (int j = j1; j <= j2; ++j) {
      float sum = 1e-6f;
      for (int m = jd1; m <= jd2; ++m) {
        c.wsave(j, m) = c.wac(j, m);
        sum += c.wac(j, m);
      }
      c.wsum(j) = sum;
    }
    COLUMN_CORNER_TABLES(c, i, j1, j2, f);
    ColumnWind wind = start(s);
    const int N = COLUMN_COEFFICIENTS(c, seg, i, f, df, k, lead, wind);
    const int status = column_solve(c, w.opt.isolv, i, j1, j2, N);
    if (wind.speed >= 0.1f || status > 0) limit_growth(c, i, j1, j2);
    smooth_rows(c, i, j1, j2);
  }
  // Energy again; rows outside every segment (sigc still -1) hold none.
  for (int j = 1; j <= w.NJ; ++j) {
    float sum = 0.0f;
    for (int m = jd1; m <= jd2; ++m) {
      float e = c.wac(j, m) * c.sigc(j, m);
      if (c.sigc(j, m) < 0.0f) e = 0.0f;
      if (e < 0.0f) e = 0.0f;
      w.colspec(j, k, m) = e;
      sum += e;
    }
    w.colenergy_bin(j, k) = sum;
  }
}

}  // namespace

std::vector<ColumnSegment> column_segments(int i) {
  const WAVE_STATIC_ARRAYS& w = wave;
  std::vector<ColumnSegment> v;
  for (int j = 1; j <= w.NJ; ++j) {
    if (w.icell(i, j) <= 0) continue;
    int j2 = 0;
    for (int r = j + 1; r <= w.NJ && j2 == 0; ++r) {
      const int t = w.icell(i, r);
      if (t > 0 && t != 1 && t != 8) j2 = r;
    }
    if (j2 == 0) break;
    v.push_back(column_segment(i, j, j2));
    j = j2;
  }
  return v;
}

ColumnSegment column_segment(int i, int j1, int j2) {
  ColumnSegment s;
  s.j1 = j1;
  s.j2 = j2;
  s.rho1 = FREF_COEF(i, j1);
  s.ang1 = FREF_ANGLE(i, j1);
  s.rho2 = FREF_COEF(i, j2);
  s.ang2 = FREF_ANGLE(i, j2);
  for (int j = j1; j <= j2; ++j) {
    const int t = wave.icell(i, j);
    if (t == 4 || t == 5) ++s.c45;
  }
  return s;
}

void column_breaking(int i, const ColumnSegment& s) {
  WAVE_STATIC_ARRAYS& w = wave;
  for (int j = s.j1; j <= s.j2; ++j) {
    const int q = j - s.j1 + 1, t = w.icell(i, j);
    float dbr = 0.0f;
    switch (w.opt.iwvbk) {
      case 1: WAVE_BREAK_LIMIT(dbr, t, i, q, j, w.fpeak); break;
      case 2: WAVE_BREAK_QB(dbr, t, i, q, j); break;
      case 3: WAVE_BREAK_KH(dbr, t, i, q, j); break;
      case 4: WAVE_BREAK_ERF(dbr, t, i, q, j); break;
      default: WAVE_BREAK_GODA(dbr, t, i, q, j, w.curu(i, j), w.curv(i, j), w.fpeak);
    }
    w.dbr(j) = dbr;
  }
}

void COLUMN_STEP(int i, int lead) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int nf = w.nf;
  w.colenergy.fill(0.0f);
  if (nf < 1) return;
  fix_cell_types(i);
  const std::vector<ColumnSegment> segs = column_segments(i);
  for (const ColumnSegment& s : segs) {
    COLUMN_PEAK_TABLES(i, s.j1, s.j2);
    column_breaking(i, s);
  }

  // The wind each call starts from: the one the step starts with, or, with a wind field, the one
  // the previous call left (its last row's), as the calls run in frequency and segment order.
  const ColumnWind w0{w.windspd, w.winddir};
  const bool windfield = w.iwindf > 0;
  const auto last_row_wind = [&](const ColumnSegment& s) {
    ColumnWind r;
    cell_wind(i, s.j2, r.speed, r.dir);
    return r;
  };
  const auto start_of = [&](int k) {
    return [&, k](size_t s) {
      if (!windfield) return w0;
      if (s > 0) return last_row_wind(segs[s - 1]);
      return k == 1 ? w0 : last_row_wind(segs.back());
    };
  };

  const int nthreads = w.opt.nonln == 1 ? 1 : std::max(1, std::min(omp_get_max_threads(), nf));
  if (static_cast<int>(w.col_more.size()) < nthreads - 1) w.col_more.resize(static_cast<size_t>(nthreads - 1));
  column_system_alloc(w.col, w.NJ, w.jd2);
  for (int t = 0; t < nthreads - 1; ++t) column_system_alloc(w.col_more[static_cast<size_t>(t)], w.NJ, w.jd2);
  std::vector<std::vector<std::string>> notes(static_cast<size_t>(nf) + 1);

  if (nthreads == 1) {
    for (int k = 1; k <= nf; ++k) {
      w.col.notes = &notes[static_cast<size_t>(k)];
      one_frequency(w.col, i, lead, k, segs, start_of(k));
    }
    w.col.notes = nullptr;
  } else {
    // The bins' work differs widely (a bin with next to no energy may take the most sweeps) and
    // changes little from one column to the next: the bins are handed out the costliest of the
    // last column first, each thread taking the next one free, so that no long bin starts last
    // while the others wait for it. The result does not depend on which thread does a bin.
    std::vector<long long>& work = w.bin_work;
    if (static_cast<int>(work.size()) != nf) work.assign(static_cast<size_t>(nf), 0);
    std::vector<int> order(static_cast<size_t>(nf));
    for (int k = 1; k <= nf; ++k) order[static_cast<size_t>(k) - 1] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return work[static_cast<size_t>(a) - 1] > work[static_cast<size_t>(b) - 1]; });
#pragma omp parallel num_threads(nthreads)
    {
      const int t = omp_get_thread_num();
      ColumnWork& c = t == 0 ? w.col : w.col_more[static_cast<size_t>(t - 1)];
#pragma omp for schedule(dynamic, 1)
      for (int q = 0; q < nf; ++q) {
        const int k = order[static_cast<size_t>(q)];
        c.notes = &notes[static_cast<size_t>(k)];
        // Building a bin's systems costs about two sweeps of them.
        c.solve_work = 0;
        one_frequency(c, i, lead, k, segs, start_of(k));
        work[static_cast<size_t>(k) - 1] = c.solve_work + 2LL * w.NJ * (w.jd2 - w.jd1 + 1);
      }
      c.notes = nullptr;
    }
  }

  for (int k = 1; k <= nf; ++k)
    for (int j = 1; j <= w.NJ; ++j) w.colenergy(j) += w.colenergy_bin(j, k);
  if (windfield && !segs.empty()) {
    const ColumnWind last = last_row_wind(segs.back());
    w.windspd = last.speed;
    w.winddir = last.dir;
  }
  for (const std::vector<std::string>& lines : notes)
    for (const std::string& line : lines) con(line);
}

}  // namespace tav
