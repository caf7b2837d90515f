// Set-up of the tidal and harmonic boundaries and of the cross-shore strings.
//
// A tide that reaches the boundary obliquely arrives later at some cells than at others: with
// the incident direction (cos a, sin a) in grid axes and the long-wave celerity sqrt(g h) over
// the mean still-water depth h along the boundary, a cell at (dx, dy) from the reference cell is
// reached tau = (dx cos a + dy sin a) / sqrt(g h) later, and each constituent is delayed by its
// speed times tau. Cells before the reference cell (upstream) get negative lags.
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "boundary/bound_setup.h"
#include "boundary/bound_setup_internal.h"
#include "boundary/boundary.h"
#include "core/console.h"
#include "core/stop.h"
#include "grid/grid.h"

namespace tav {

void tidal_bc_setup(TIDAL_BC& b, int n) {
  const bool none = warn_without_pairs(b.nbcells, "tidal boundary", n);
  if (b.nbcells < 3) b.windwave = false;
  zero_level_arrays(b);
  b.tlag.resize(b.nbcells, b.ncon);
  b.tlag.fill(0.0f);
  if (none) return;

  const int r = b.bcells(reference_pair(b.nbcells));
  const bool oblique = b.incangle > -900.0f;
  float s = 0.0f, cosa = 0.0f, sina = 0.0f;
  if (oblique) {
    float sum = 0.0f;
    for (int i = 1; i <= b.nbcells; ++i) sum += b.wseoffset - grid.zb(b.bcells(i));
    const float h = sum / static_cast<float>(b.nbcells);
    // No celerity without water: the lags would be NaN and so would every boundary level.
    if (!(h > 0.0f))
      fatal_stop(Channel::Both,
                 {"ERROR: Tidal boundary " + std::to_string(n) + " has an incident angle but its mean",
                  fmt::format("       still-water depth is not positive: {:.4f} m", h),
                  "       Give a positive depth along the boundary or no incident angle."});
    s = 1.0f / std::sqrt(9.81f * h);
    cosa = std::cos(b.incangle);
    sina = std::sin(b.incangle);
  }
  for (int i = 1; i <= b.nbcells; ++i) {
    const int c = b.bcells(i);
    const float dx = grid.x(c) - grid.x(r), dy = grid.y(c) - grid.y(r);
    b.wsegrad(i) = b.wsegradx * dx + b.wsegrady * dy;
    if (!oblique) continue;
    const float tau = (dx * cosa + dy * sina) * s / 3600.0f;
    for (int k = 1; k <= b.ncon; ++k) b.tlag(i, k) += b.tspeed(k) * tau;
  }
}

void cross_shore_grid_check() {
  // A mesh has no rows of cells along which set-up and longshore current could be integrated.
  if (bnd.ncrossshore > 0 && (grid.igridtype == 2 || grid.npolycells > 0))
    fatal_stop(Channel::Both, {"ERROR: Cross-shore boundary condition not supported", "  by unstructured meshes"});
}

void cross_shore_bc_setup(CROSS_SHORE_BC& b, int n) {
  warn_without_pairs(b.nbcells, "cross-shore boundary", n);
  const int m = b.nbcells;
  if (m > 0 && grid.zb(b.bcells(m)) < grid.zb(b.bcells(1))) {
    for (int i = 1, j = m; i < j; ++i, --j) {
      std::swap(b.bcells(i), b.bcells(j));
      std::swap(b.bfaces(i), b.bfaces(j));
    }
  }
  zeros(b.xswse, m);
  zeros(b.xsu, m);
  zeros(b.xsv, m);
}

}  // namespace tav
