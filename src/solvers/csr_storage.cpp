// The matrix of the relaxed system in compressed-sparse-row form: the pattern and position map
// (built once per grid), the refill of its values at every Krylov solve, the triangular solves
// with the incomplete factors and the magnitude split that the factorisation uses.
#include <algorithm>
#include <cmath>
#include <utility>

#include "grid/grid.h"
#include "solvers/solvers.h"
#include "solvers/solvers_internal.h"

namespace tav {

void CSR_PATTERN() {
  const GRID_DATA& g = grid;
  CSR_STORAGE& c = csr;
  const int n = g.ncells, nf = g.nmaxfaces;
  c.csrrow.resize(n + 1);
  c.csrcol.resize(n * (nf + 1));
  c.csrval.resize(n * (nf + 1));
  c.csrdiag.resize(n);
  c.nlower.resize(n);
  c.nupper.resize(n);
  c.klower.resize(n, nf);
  c.kupper.resize(n, nf);
  c.csrpos.resize(1, n, 0, nf);
  c.luupper.resize(n);
  c.npivots = 0;

  // Neighbours of each side of the diagonal, in ascending cell order (a row's neighbours are
  // distinct, so the order is strict).
  std::vector<std::pair<int, int>> lower, upper;  // (neighbour, slot)
  int p = 0;
  c.csrrow(1) = 1;
  for (int i = 1; i <= n; ++i) {
    lower.clear();
    upper.clear();
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb >= 1 && nb < i) lower.emplace_back(nb, k);
      if (nb > i && nb <= n) upper.emplace_back(nb, k);
    }
    std::sort(lower.begin(), lower.end());
    std::sort(upper.begin(), upper.end());
    c.nlower(i) = static_cast<int>(lower.size());
    c.nupper(i) = static_cast<int>(upper.size());
    for (int j = 1; j <= c.nlower(i); ++j) {
      c.csrcol(++p) = lower[static_cast<size_t>(j - 1)].first;
      c.klower(i, j) = lower[static_cast<size_t>(j - 1)].second;
    }
    c.csrcol(++p) = i;
    for (int j = 1; j <= c.nupper(i); ++j) {
      c.csrcol(++p) = upper[static_cast<size_t>(j - 1)].first;
      c.kupper(i, j) = upper[static_cast<size_t>(j - 1)].second;
    }
    c.csrrow(i + 1) = p + 1;
  }
  c.csrnnz = p;
  CSR_DIAGPOS();
  CSR_POSMAP();
}

void CSR_DIAGPOS() {
  CSR_STORAGE& c = csr;
  const int n = grid.ncells;
  for (int i = 1; i <= n; ++i) {
    c.csrdiag(i) = -1;
    for (int p = c.csrrow(i); p < c.csrrow(i + 1); ++p)
      if (c.csrcol(p) == i) c.csrdiag(i) = p;
  }
}

void CSR_POSMAP() {
  CSR_STORAGE& c = csr;
  const int n = grid.ncells;
  for (int i = 1; i <= n; ++i) {
    const int q = c.csrrow(i) - 1;
    for (int j = 1; j <= c.nlower(i); ++j) c.csrpos(i, c.klower(i, j)) = q + j;
    c.csrpos(i, 0) = q + c.nlower(i) + 1;
    for (int j = 1; j <= c.nupper(i); ++j) c.csrpos(i, c.kupper(i, j)) = q + c.nlower(i) + 1 + j;
  }
}

void COEF2CSR(const FaceArray<float>& acoef, const Array1<float>& ap) {
  CSR_STORAGE& c = csr;
  const int n = grid.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= c.nlower(i); ++j) c.csrval(c.csrpos(i, c.klower(i, j))) = 0.0f - acoef(i, c.klower(i, j));
    c.csrval(c.csrpos(i, 0)) = ap(i);
    for (int j = 1; j <= c.nupper(i); ++j) c.csrval(c.csrpos(i, c.kupper(i, j))) = 0.0f - acoef(i, c.kupper(i, j));
  }
}

void COEF2CSR_SERIAL(const FaceArray<float>& acoef, const Array1<float>& ap) {
  CSR_STORAGE& c = csr;
  const int n = grid.ncells;
  int p = 0;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= c.nlower(i); ++j) c.csrval(++p) = 0.0f - acoef(i, c.klower(i, j));
    c.csrval(++p) = ap(i);
    for (int j = 1; j <= c.nupper(i); ++j) c.csrval(++p) = 0.0f - acoef(i, c.kupper(i, j));
  }
}

namespace {
Array1<float> unpermute_buffer;
}

// Forward with L (unit diagonal), backward with U; then, when the factorisation exchanged
// columns, the result is in factor numbering and goes back to cells: x(perm(k)) = z(k).
void LU_SOLVE(int n, const float* y, float* x) {
  const CSR_STORAGE& c = csr;
  const Array1<float>& lv = c.luval;
  const Array1<int>& li = c.luidx;
  for (int i = 1; i <= n; ++i) {
    float xi = y[i - 1];
    for (int p = li(i); p < c.luupper(i); ++p) xi -= lv(p) * x[li(p) - 1];
    x[i - 1] = xi;
  }
  for (int i = n; i >= 1; --i) {
    float xi = x[i - 1];
    for (int p = c.luupper(i); p < li(i + 1); ++p) xi -= lv(p) * x[li(p) - 1];
    x[i - 1] = xi * lv(i);
  }
  if (c.npivots > 0) {
    Array1<float>& z = solvers_detail::sized(unpermute_buffer, n);
    for (int k = 1; k <= n; ++k) z(k) = x[k - 1];
    for (int k = 1; k <= n; ++k) x[c.perm(k) - 1] = z(k);
  }
}

void LU_SOLVE(int n, const Array1<float>& y, Array1<float>& x) { LU_SOLVE(n, y.data(), x.data()); }

void MAGNITUDE_SPLIT(float* v, int* idx, int n, int ncut) {
  if (ncut < 1 || ncut > n) return;
  // v[j - 1] is element j.
  int first = 1, last = n;
  for (;;) {
    int mid = first;
    const float key = std::fabs(v[first - 1]);
    for (int j = first + 1; j <= last; ++j) {
      if (std::fabs(v[j - 1]) > key) {
        ++mid;
        std::swap(v[mid - 1], v[j - 1]);
        std::swap(idx[mid - 1], idx[j - 1]);
      }
    }
    std::swap(v[mid - 1], v[first - 1]);
    std::swap(idx[mid - 1], idx[first - 1]);
    if (mid == ncut) return;
    if (mid > ncut)
      last = mid - 1;
    else
      first = mid + 1;
  }
}

void CEAAMBK(int n, const float* a, const int* ja, const int* ia, const float* b, float* c) {
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    float s = 0.0f;
    for (int p = ia[i - 1]; p < ia[i]; ++p) s += a[p - 1] * b[ja[p - 1] - 1];
    c[i - 1] = s;
  }
}

}  // namespace tav
