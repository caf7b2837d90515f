// Incomplete LU factorisation with threshold dropping and column pivoting (ILUTP) of the CSR
// matrix, row by row:
//  - the row is expanded into w, with its columns in the current (pivoted) numbering;
//  - eliminated with earlier factor rows in ascending column order, multipliers of magnitude
//    up to iludrop dropped;
//  - the ilufill largest multipliers kept for L; U entries up to iludrop times the row's mean
//    |a| dropped, then at most ilufill - 1 of the largest kept;
//  - a column exchange taken when a kept U entry exceeds the best so far and the diagonal
//    divided by ilupivot; a zero pivot replaced by (iludrop + 1e-4) times the row's mean |a|.
// The order in which MAGNITUDE_SPLIT leaves the kept entries sets the rounding of LU_SOLVE, so it
// is followed step by step. Factor columns are stored as cells during the factorisation and
// renumbered at the end; the matrix columns stay cells, and LU_SOLVE maps its result back
// through perm, so a pivoted factorisation is still a preconditioner in cell numbering and the
// next factorisation starts from the same matrix. The factor arrays grow when a row needs room.
#include <algorithm>
#include <cmath>
#include <utility>

#include "solvers/solvers.h"
#include "solvers/solvers_internal.h"

namespace tav {

namespace {

Array1<float> w_buffer;
Array1<int> jw_buffer, iw_buffer;

// Room for `need` factor places: the arrays grow by half again, never shrink.
void reserve_factors(int need) {
  CSR_STORAGE& c = csr;
  if (c.luval.size() >= need) return;
  const int cap = std::max(need, c.luval.size() + c.luval.size() / 2);
  c.luval.resize_keep(cap);
  c.luidx.resize_keep(cap);
}

}  // namespace

void ILUTP(int n, int& status) {
  CSR_STORAGE& c = csr;
  const SOLVER_DATA& s = solver;
  const int fill = s.ilufill;
  const float drop = s.iludrop, pivot = s.ilupivot;
  Array1<float>& w = solvers_detail::sized(w_buffer, n + 1);
  if (jw_buffer.size() != 2 * n) jw_buffer.resize(2 * n);
  if (c.perm.size() != 2 * n) c.perm.resize(2 * n);
  Array1<int>& jw = jw_buffer;
  Array1<int>& perm = c.perm;
  Array1<float>& lv = c.luval;
  Array1<int>& li = c.luidx;
  if (c.luupper.size() != n) c.luupper.resize(n);

#pragma omp parallel for schedule(static)
  for (int j = 1; j <= n; ++j) {
    jw(n + j) = 0;
    perm(j) = j;
    perm(n + j) = j;
  }
  // Initial room: the leading places and the entries of the matrix; more when rows need it.
  reserve_factors(n + 1 + std::max(c.csrnnz, 1));
  li(1) = n + 2;
  int f = n + 2;
  c.npivots = 0;

  for (int i = 1; i <= n; ++i) {
    const int p0 = c.csrrow(i), p1 = c.csrrow(i + 1) - 1;
    float tnorm = 0.0f;
    for (int p = p0; p <= p1; ++p) tnorm += std::fabs(c.csrval(p));
    tnorm = tnorm / static_cast<float>(p1 - p0 + 1);

    // Expand the row: L part at 1..lenl, diagonal at i, U part at i+1..i+lenu-1.
    int lenl = 0, lenu = 1;
    jw(i) = i;
    w(i) = 0.0f;
    jw(n + i) = i;
    for (int p = p0; p <= p1; ++p) {
      const int k = perm(n + c.csrcol(p));
      const float a = c.csrval(p);
      if (k < i) {
        ++lenl;
        jw(lenl) = k;
        w(lenl) = a;
        jw(n + k) = lenl;
      } else if (k == i) {
        w(i) = a;
      } else {
        ++lenu;
        const int q = i + lenu - 1;
        jw(q) = k;
        w(q) = a;
        jw(n + k) = q;
      }
    }

    // Eliminate with earlier rows, smallest column first.
    int len = 0;
    for (int jj = 1; jj <= lenl; ++jj) {
      int kmin = jj;
      for (int k = jj + 1; k <= lenl; ++k)
        if (jw(k) < jw(kmin)) kmin = k;
      if (kmin != jj) {
        std::swap(jw(jj), jw(kmin));
        std::swap(w(jj), w(kmin));
        jw(n + jw(kmin)) = kmin;
        jw(n + jw(jj)) = jj;
      }
      const int r = jw(jj);
      jw(n + r) = 0;
      const float fact = w(jj) * lv(r);
      if (std::fabs(fact) <= drop) continue;
      for (int q = c.luupper(r); q < li(r + 1); ++q) {
        const float sv = fact * lv(q);
        const int j = perm(n + li(q));
        if (j >= i) {
          const int pos = jw(n + j);
          if (pos == 0) {
            ++lenu;
            const int at = i + lenu - 1;
            jw(at) = j;
            jw(n + j) = at;
            w(at) = -sv;
          } else {
            w(pos) = w(pos) - sv;
          }
        } else {
          const int pos = jw(n + j);
          if (pos == 0) {
            ++lenl;
            jw(lenl) = j;
            jw(n + j) = lenl;
            w(lenl) = -sv;
          } else {
            w(pos) = w(pos) - sv;
          }
        }
      }
      ++len;
      w(len) = fact;
      jw(len) = r;
    }
    for (int k = 1; k <= lenu; ++k) jw(n + jw(i + k - 1)) = 0;

    // At most ilufill multipliers and ilufill - 1 U entries: make room first.
    reserve_factors(f + 2 * fill);

    // L part: the largest multipliers, stored with the cell their row's pivot column stands for.
    const int ml = std::min(len, fill);
    MAGNITUDE_SPLIT(&w(1), &jw(1), len, ml);
    for (int k = 1; k <= ml; ++k) {
      lv(f) = w(k);
      li(f) = perm(jw(k));
      ++f;
    }
    c.luupper(i) = f;

    // U part: drop relative to the row's mean magnitude, then keep the largest.
    int cnt = 0;
    const float udrop = drop * tnorm;
    for (int k = 1; k <= lenu - 1; ++k) {
      if (std::fabs(w(i + k)) > udrop) {
        ++cnt;
        w(i + cnt) = w(i + k);
        jw(i + cnt) = jw(i + k);
      }
    }
    const int mu = std::min(cnt + 1, fill);
    if (cnt > 0) MAGNITUDE_SPLIT(&w(i + 1), &jw(i + 1), cnt, mu);

    // Pivot: a kept U entry well above the diagonal takes its place.
    int imax = i;
    float xmax = std::fabs(w(i));
    const float x0 = xmax;
    for (int k = i + 1; k <= i + mu - 1; ++k) {
      const float ak = std::fabs(w(k));
      if (ak > xmax && ak * pivot > x0) {
        imax = k;
        xmax = ak;
      }
    }
    std::swap(w(i), w(imax));
    const int j = jw(imax);
    if (j != i) {
      std::swap(perm(i), perm(j));
      perm(n + perm(i)) = i;
      perm(n + perm(j)) = j;
      ++c.npivots;
    }
    for (int k = i + 1; k <= i + mu - 1; ++k) {
      li(f) = perm(jw(k));
      lv(f) = w(k);
      ++f;
    }

    if (w(i) == 0.0f) w(i) = (drop + 0.0001f) * tnorm;
    lv(i) = 1.0f / w(i);
    li(i + 1) = f;
  }

  // Factor columns from cells to the final factor numbering.
  for (int q = li(1); q < li(n + 1); ++q) li(q) = perm(n + li(q));
  status = 0;
}

void ILU0(int n) {
  CSR_STORAGE& c = csr;
  if (iw_buffer.size() != 2 * n) iw_buffer.resize(2 * n);
  Array1<int>& iw = iw_buffer;
  if (c.luupper.size() != n) c.luupper.resize(n);
#pragma omp parallel for schedule(static)
  for (int j = 1; j <= n; ++j) iw(j) = 0;
  reserve_factors(n + 1 + c.csrnnz);
  Array1<float>& lv = c.luval;
  Array1<int>& li = c.luidx;
  li(1) = n + 2;
  int f = n + 2;
  c.npivots = 0;
  for (int i = 1; i <= n; ++i) {
    const int s = f;
    for (int p = c.csrrow(i); p < c.csrrow(i + 1); ++p) {
      const int k = c.csrcol(p);
      if (k == i) {
        lv(i) = c.csrval(p);
        iw(i) = i;
        c.luupper(i) = f;
      } else {
        li(f) = k;
        lv(f) = c.csrval(p);
        iw(k) = f;
        ++f;
      }
    }
    li(i + 1) = f;
    for (int j = s; j < c.luupper(i); ++j) {
      const int r = li(j);
      const float tl = lv(j) * lv(r);
      lv(j) = tl;
      for (int q = c.luupper(r); q < li(r + 1); ++q)
        if (iw(li(q)) != 0) lv(iw(li(q))) = lv(iw(li(q))) - tl * lv(q);
    }
    iw(i) = 0;
    lv(i) = 1.0f / lv(i);
    for (int j = s; j < f; ++j) iw(li(j)) = 0;
  }
}

}  // namespace tav
