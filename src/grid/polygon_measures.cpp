// Measures of one polygonal cell. The corners are shifted by their smallest x and y before the
// cross products, so that large map coordinates do not swamp single precision; the signed area
// makes the centroid the same for either corner order, and each normal is turned to point away
// from the centroid. The 1e-7 threshold (not 0) of that test is part of the result: an edge
// whose midpoint lies (nearly) at the centroid's foot flips.
#include <algorithm>
#include <cmath>

#include "grid/grid.h"

namespace tav {

void POLYGON_MEASURES(int nmax, int n, const Array1<float>& px, const Array1<float>& py, float& area, float& xc,
                      float& yc, Array1<float>& fx, Array1<float>& fy, Array1<float>& len, Array1<float>& lx,
                      Array1<float>& ly, Array1<float>& rxo, Array1<float>& ryo, Array1<float>& nxo,
                      Array1<float>& nyo, Array1<float>& pxo, Array1<float>& pyo) {
  (void)nmax;  // the lists hold nmax entries; only 1..n are used
  float xmin = 3.4028235e38f, ymin = 3.4028235e38f;
  for (int k = 1; k <= n; ++k) {
    xmin = std::min(xmin, px(k));
    ymin = std::min(ymin, py(k));
  }
  auto next = [n](int k) { return k == n ? 1 : k + 1; };

  float a = 0.0f, sx = 0.0f, sy = 0.0f;
  for (int k = 1; k <= n; ++k) {
    const int k1 = next(k);
    const float xa = px(k) - xmin, ya = py(k) - ymin;
    const float xb = px(k1) - xmin, yb = py(k1) - ymin;
    const float c = xa * yb - xb * ya;
    a = a + c;
    sx = sx + c * (xa + xb) * 0.5f;
    sy = sy + c * (ya + yb) * 0.5f;
  }
  a = a * 0.5f;
  xc = sx / a / 3.0f + xmin;
  yc = sy / a / 3.0f + ymin;
  area = std::fabs(a);

  for (int k = 1; k <= n; ++k) {
    const int k1 = next(k);
    const float xa = px(k) - xmin, ya = py(k) - ymin;
    const float xb = px(k1) - xmin, yb = py(k1) - ymin;
    const float mx = (xa + xb) * 0.5f + xmin;
    const float my = (ya + yb) * 0.5f + ymin;
    rxo(k) = mx - xc;
    ryo(k) = my - yc;
    const float ex = px(k1) - px(k), ey = py(k1) - py(k);
    len(k) = std::sqrt(ex * ex + ey * ey);
    float nx = -ey / len(k), ny = ex / len(k);
    if (rxo(k) * nx + ryo(k) * ny < 1.0e-7f) {
      nx = -nx;
      ny = -ny;
    }
    fx(k) = nx;
    fy(k) = ny;
    lx(k) = len(k) * nx;
    ly(k) = len(k) * ny;
    const float m = std::sqrt(rxo(k) * rxo(k) + ryo(k) * ryo(k));
    nxo(k) = m * nx;
    nyo(k) = m * ny;
    pxo(k) = rxo(k) - m * nx;
    pyo(k) = ryo(k) - m * ny;
  }
}

}  // namespace tav
