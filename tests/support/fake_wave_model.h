// A stand-in for the wave model in whole steered runs whose tests are about something else (cards,
// run modes): while a FakeWaveModel lives, the steering calls it instead of the real model, and its
// end puts the model that was there back, whatever the test did in between.
#pragma once

#include <algorithm>
#include <functional>

#include "grid/grid.h"
#include "steering/steering.h"
#include "wave/wave.h"

namespace tav::support {

class FakeWaveModel {
 public:
  FakeWaveModel() : saved_(wave_model_run) {
    wave_model_run = [this] { run(); };
  }
  ~FakeWaveModel() { wave_model_run = saved_; }
  FakeWaveModel(const FakeWaveModel&) = delete;
  FakeWaveModel& operator=(const FakeWaveModel&) = delete;

  int runs() const { return runs_; }

 private:
  // The first run lays a 4 x 4 wave grid over the active flow cells with a cell to spare on every
  // side (telescoping or Cartesian flow grids at angle 0, as the run tests use); every run gives
  // calm, uniform results: 8 s waves from the west, no height, forcing or breaking.
  void run() {
    ++runs_;
    if (steering.nwaverec == 1) {
      float x0 = grid.x(1) - 0.5f * grid.dx(1), x1 = grid.x(1) + 0.5f * grid.dx(1);
      float y0 = grid.y(1) - 0.5f * grid.dy(1), y1 = grid.y(1) + 0.5f * grid.dy(1);
      for (int i = 2; i <= grid.ncells; ++i) {
        x0 = std::min(x0, grid.x(i) - 0.5f * grid.dx(i));
        x1 = std::max(x1, grid.x(i) + 0.5f * grid.dx(i));
        y0 = std::min(y0, grid.y(i) - 0.5f * grid.dy(i));
        y1 = std::max(y1, grid.y(i) + 0.5f * grid.dy(i));
      }
      constexpr int n = 4;
      const float dx = (x1 - x0) / (n - 2), dy = (y1 - y0) / (n - 2);
      wave_alloc(n, n);
      wave.NI = n;
      wave.NJ = n;
      wave.dxc.fill(dx);
      wave.dyc.fill(dy);
      wave.depth0.fill(1.0f);
      wave.x0 = grid.xorigin + x0 - dx;
      wave.y0 = grid.yorigin + y0 - dy;
      wave.grid_angle = grid.gridangle;
      wave_orient(0);
    }
    wave.rs_fx.fill(0.0f);
    wave.rs_fy.fill(0.0f);
    wave.wave_hgt.fill(0.0f);
    wave.wave_per.fill(8.0f);
    wave.wave_dir.fill(0.0f);
    wave.brk_diss.fill(0.0f);
    wave.brk_flag.fill(0);
  }

  std::function<void()> saved_;
  int runs_ = 0;
};

}  // namespace tav::support
