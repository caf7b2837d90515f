// Wave-current dispersion coefficient fields (f3dxx, f3dxy, f3dyy) linear in the centre (x, y),
// whose divergences the flow's gradients give exactly on a uniform Cartesian grid: the cases the
// consumers of the dispersion term are tested with.
#pragma once

#include <functional>
#include <vector>

#include "grid/grid.h"
#include "processes/q3d.h"

namespace tav::support {

struct DispersionField {
  const char* name;
  std::function<float(float, float)> xx, xy, yy;  // of the centre (x, y)
  float fx, fy;  // the divergences d f3dxx/dx + d f3dxy/dy and d f3dxy/dx + d f3dyy/dy
  bool uniform;  // the same everywhere: nothing in any cell, boundary cells included
};

inline std::vector<DispersionField> dispersion_fields() {
  return {
      {"f3dxx linear in x", [](float x, float) { return 0.25f * x + 3.0f; }, [](float, float) { return 0.0f; },
       [](float, float) { return 0.0f; }, 0.25f, 0.0f, false},
      {"f3dxy linear in x and y", [](float, float) { return 0.0f; },
       [](float x, float y) { return -0.125f * x + 0.5f * y; }, [](float, float) { return 0.0f; }, 0.5f, -0.125f,
       false},
      {"f3dyy linear in y", [](float, float) { return 0.0f; }, [](float, float) { return 0.0f; },
       [](float, float y) { return 0.75f * y - 1.0f; }, 0.0f, 0.75f, false},
      {"all three", [](float x, float) { return -2.0f * x; }, [](float x, float y) { return 0.0625f * (x + y); },
       [](float x, float y) { return 0.5f * y + x; }, -2.0f + 0.0625f, 0.0625f + 0.5f, false},
      {"uniform", [](float, float) { return 2.0f; }, [](float, float) { return -1.0f; },
       [](float, float) { return 3.0f; }, 0.0f, 0.0f, true},
  };
}

// The field of every cell, dummies included (the arrays sized to ncellsD).
inline void set_dispersion_field(const DispersionField& c) {
  for (Array1<float>* a : {&q3d.f3dxx, &q3d.f3dxy, &q3d.f3dyy}) a->resize(grid.ncellsD);
  for (int i = 1; i <= grid.ncellsD; ++i) {
    q3d.f3dxx(i) = c.xx(grid.x(i), grid.y(i));
    q3d.f3dxy(i) = c.xy(grid.x(i), grid.y(i));
    q3d.f3dyy(i) = c.yy(grid.x(i), grid.y(i));
  }
}

}  // namespace tav::support
