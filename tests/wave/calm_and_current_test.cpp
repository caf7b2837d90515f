// Whole passes of the wave model on a small beach: records that are calm (below the smallest
// height, or empty) among records with waves, and a current handed over by the flow model against
// the same current read from the current file.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "io/io.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "wave/wave.h"
#include "wave_fixture.h"

namespace tav::testing {

namespace {

constexpr int kNI = 30, kNJ = 7;

// 8 s waves at 20 degrees (one bin of 5 degrees, 0.01 Hz) of height hm0 (m), 0 for an empty record.
std::string record(int index, double hm0) {
  const double density = hm0 * hm0 / 16.0 / (5.0 * 3.14159265358979 / 180.0 * 0.01);
  std::string r = std::to_string(index) + " 0.0 0.0 0.125 0.0\n";
  for (int k = 1; k <= 3; ++k) {
    for (int d = 1; d <= 35; ++d) r += (k == 2 && d == 22 ? std::to_string(density) : "0") + (d < 35 ? " " : "\n");
  }
  return r;
}

// A field of the grid, rows J = NJ..1, `per` values of cell (I, J) from value(I, J).
std::string grid_field(const std::function<std::string(int, int)>& value) {
  std::string s;
  for (int J = kNJ; J >= 1; --J) {
    for (int I = 1; I <= kNI; ++I) s += value(I, J) + (I < kNI ? " " : "\n");
  }
  return s;
}

// The longshore current of the tests: nothing offshore, 1/32 m/s more each column shoreward (as
// the current file writes it, to the bit).
float longshore(int I) { return static_cast<float>(I - 1) / 32.0f; }

bool all_finite_zero(const Array2<float>& a) {
  for (int j = 1; j <= a.size2(); ++j)
    for (int i = 1; i <= a.size1(); ++i)
      if (a(i, j) != 0.0f) return false;
  return true;
}

float largest(const Array2<float>& a) {
  float m = 0.0f;
  for (int j = 1; j <= kNJ; ++j)
    for (int i = 1; i <= kNI; ++i) m = std::fmax(m, std::fabs(a(i, j)));
  return m;
}

}  // namespace

class CalmAndCurrent : public WaveFixture {
 protected:
  // A beach of 30 x 7 cells of 5 m from 8 m down 0.1 m a column (slope 1:50, no breaking for
  // these waves), the forcing on (irs 1), the records given; `icur` 1 reads current.in.
  void inputs(const std::vector<double>& heights, int icur = 0) {
    write("waves/bay.sim", "TAV       0.0 0.0 0.0\n");
    write("waves/options.std", "1 " + std::to_string(icur) + " 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 1 0 0 0 1 0 0\n0\n");
    write("waves/dep.in", "30 7 5.0\n" + grid_field([](int I, int) { return std::to_string(8.0 - 0.1 * (I - 1)); }));
    std::string spec = "3 35\n0.115 0.125 0.135\n";
    for (size_t n = 0; n < heights.size(); ++n) spec += record(static_cast<int>(n) + 1, heights[n]);
    write("waves/spec.in", spec);
  }
  void steered_call(int n) {
    run_control.runmode = RUN_STEERING;
    run_files.wavedir = "waves/";
    run_files.wavesimfile = "bay.sim";
    steering.nwaverec = n;
    steering.steerint = 3600.0f;
    hotstart.cold_start = true;
    WAVE_MODEL();
  }
};

// A record below the smallest height (0.05 m on a grid deeper than 3 m) or with no energy at all
// makes a pass without waves: no march, a forcing of zero everywhere (not 0 / 0 over cell sizes
// the pass never set: a first record had none), no breaking, the height floor of 0.01 m with
// nothing of an earlier march's second component, and the flag that tells the coupling so.
TEST_F(CalmAndCurrent, CalmRecordsGiveFiniteZeroForcing) {
  omp_set_num_threads(1);
  inputs({0.01, 1.0, 0.0});
  const struct {
    bool calm;
  } expect[] = {{true}, {false}, {true}};
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE("record " + std::to_string(n));
    steered_call(n);
    EXPECT_EQ(wave.no_waves, expect[n - 1].calm);
    if (expect[n - 1].calm) {
      EXPECT_TRUE(all_finite_zero(wave.rs_fx));
      EXPECT_TRUE(all_finite_zero(wave.rs_fy));
      EXPECT_TRUE(all_finite_zero(wave.brk_diss));
      EXPECT_EQ(wave.wave_hgt(kNI, kNJ), 0.01f);
      EXPECT_EQ(wave.wave_hgt(1, 1), 0.01f);
      EXPECT_EQ(wave.wave_per(3, 3), 1.0f);
    } else {
      EXPECT_GT(largest(wave.rs_fx), 1e-4f);
      EXPECT_GT(wave.wave_hgt(kNI / 2, kNJ / 2), 0.5f);
    }
  }

  // A wave-only run whose first record is calm: its forcing too.
  reset_modules();
  diag_set_path("TAV_DIAG.txt");
  inputs({0.02});
  EXPECT_EQ(run({"waves/bay.sim"}), 0) << out();
  EXPECT_EQ(wave.opt.irs, 1);
  EXPECT_TRUE(wave.no_waves);
  EXPECT_TRUE(all_finite_zero(wave.rs_fx));
  EXPECT_TRUE(all_finite_zero(wave.rs_fy));
}

// The current a steered run hands over is marched as the same current read from the current file
// (its corner values included), bit for bit; and it changes the waves. Both runs have icur 1, which
// keeps the middle row from being copied across the grid.
TEST_F(CalmAndCurrent, SteeredCurrentIsMarchedAsTheCurrentFile) {
  omp_set_num_threads(1);
  inputs({1.0, 1.0}, 1);
  steered_call(1);
  const Array2<float> still = wave.wave_hgt;
  for (int J = 1; J <= kNJ; ++J) {
    for (int I = 1; I <= kNI; ++I) {
      wave.flowu(I, J) = 0.0f;
      wave.flowv(I, J) = longshore(I);
    }
  }
  steered_call(2);
  const Array2<float> hgt = wave.wave_hgt, dir = wave.wave_dir, per = wave.wave_per;
  EXPECT_FALSE(wave.no_waves);
  // The current lowers the waves that travel with it a little on their way in.
  const float change = hgt(kNI - 1, 4) / still(kNI - 1, 4) - 1.0f;
  EXPECT_LT(change, -1e-3f);
  EXPECT_GT(change, -0.05f);

  reset_modules();
  diag_set_path("TAV_DIAG.txt");
  inputs({1.0, 1.0}, 1);
  const auto zero = [](int, int) { return std::string("0 0"); };
  const auto current = [](int I, int) { return "0 " + std::to_string(longshore(I)); };
  write("waves/current.in", "30 7\n1\n" + grid_field(zero) + "2\n" + grid_field(current));
  // The run ends on trying a third record; the output planes are the second record's.
  EXPECT_EQ(run({"waves/bay.sim"}), 0) << out();
  EXPECT_EQ(wave.spec_count, 3);
  int differ = 0;
  for (int j = 1; j <= kNJ; ++j) {
    for (int i = 1; i <= kNI; ++i)
      differ += wave.wave_hgt(i, j) != hgt(i, j) || wave.wave_dir(i, j) != dir(i, j) || wave.wave_per(i, j) != per(i, j);
  }
  EXPECT_EQ(differ, 0);
}

}  // namespace tav::testing
