// The OLVA output of the wave results on planes the tests fill, read back through the library:
// the datasets and their steps, the order of the cells and the turn of directions and vectors
// into map axes for every marching frame, the steered time and reference time, and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "datafile/olva.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "wave/wave.h"
#include "wave_fixture.h"

namespace tav::testing {

namespace {

// What the file holds for one dataset.
struct Stored {
  bool found = false;
  int steps = 0, values = 0;
  std::vector<double> times;
  std::vector<float> last;  // the values of the last step (pairs for a vector)
  bool has_reftime = false;
  double reftime = 0.0;
  int loc_i = -1, loc_j = -1;  // the location attributes
};

Stored stored(const std::string& file, const std::string& name, bool vector) {
  Stored s;
  hid_t f = -1, g = -1;
  if (ovOpenFile(file, true, f) < 0) return s;
  if (ovOpenGroup(f, "Dataset/" + name, g) >= 0) {
    s.found = true;
    EXPECT_GE(ovCountTimeSteps(g, s.steps), 0);
    EXPECT_GE(ovGetNumValues(g, s.values), 0);
    s.times.resize(static_cast<size_t>(s.steps));
    EXPECT_GE(ovReadTimes(g, s.steps, s.times.data()), 0);
    const int c = vector ? 2 : 1;
    s.last.resize(static_cast<size_t>(s.values * c));
    if (vector)
      EXPECT_GE(ovReadVectorStep(g, s.steps, s.values, 2, s.last.data()), 0);
    else
      EXPECT_GE(ovReadScalarStep(g, s.steps, s.values, s.last.data()), 0);
    ovReftimeExists(g, s.has_reftime);
    if (s.has_reftime) ovReadReftime(g, s.reftime);
    if (vector)
      ovReadDatasetLocationIJ(g, s.loc_i, s.loc_j);
    else
      ovReadDatasetLocation(g, s.loc_i);
    ovCloseGroup(g);
  }
  ovCloseFile(f);
  return s;
}

}  // namespace

class OlvaOutput : public WaveFixture {
 protected:
  void SetUp() override {
    WaveFixture::SetUp();
    run_control.runmode = RUN_WAVE_ONLY;
    wave.files.olva = "waves.h5";
    wave.opt.iolva = 1;
  }

  // A user grid of ni x nj cells held in the marching frame of orientation `code`, turned by
  // `angle` degrees on the map.
  void grid(int ni, int nj, int code, float angle = 0.0f) {
    WAVE_STATIC_ARRAYS& w = wave;
    wave_exchange_dims(false);
    w.NI = ni;
    w.NJ = nj;
    wave_alloc(ni, nj);
    w.grid_angle = angle;
    w.sin_angle = std::sin(angle * 0.017453292f);
    w.cos_angle = std::cos(angle * 0.017453292f);
    wave_orient(code);
    wave_exchange_dims(code % 2 == 1);
    wave_wl_in_to_frame();
  }

  // Sets the working cell of every user cell (I, J); k counts the cells in the grid's order.
  template <typename Set>
  void each_user_cell(Set set) {
    int k = 0;
    for (int J = 1; J <= wave_user_nj(); ++J)
      for (int I = 1; I <= wave_user_ni(); ++I) {
        const CellIJ c = wave_user_cell(I, J);
        set(I, J, c.i, c.j, k++);
      }
  }

  int output_status() {
    try {
      WAVE_OLVA_OUTPUT();
    } catch (const RunStop& s) {
      return s.status;
    }
    return 0;
  }
};

// Two spectra: the first replaces the file an earlier run left and creates every dataset, the
// second appends silently. Times are the whole stamps; directions are brought into 0..360 by one
// correction each way.
TEST_F(OlvaOutput, TwoSpectraOfAWaveOnlyRun) {
  WAVE_STATIC_ARRAYS& w = wave;
  write("waves.h5", "results of an earlier run\n");
  w.opt.irs = 1;
  w.opt.ibk = 1;
  grid(3, 2, 0);
  const float dirs[] = {-10.0f, 370.0f, -400.0f, 20.0f, 0.0f, 360.0f};
  each_user_cell([&](int, int, int i, int j, int k) {
    w.wave_hgt(i, j) = 1.0f + static_cast<float>(k);
    w.wave_per(i, j) = 8.0f;
    w.wave_dir(i, j) = dirs[k];
    w.rs_fx(i, j) = static_cast<float>(k);
    w.rs_fy(i, j) = -static_cast<float>(k);
    w.brk_flag(i, j) = k % 2;
  });
  w.spec_count = 1;
  w.spec_stamp = {20131, 10712};
  EXPECT_EQ(output_status(), 0);
  EXPECT_EQ(out(),
            "\nBINARY FILE CREATED: waves.h5\nCREATED DATASET - Wave\nCREATED DATASET - RadStress\n"
            "CREATED DATASET - Height\nCREATED DATASET - Period\nCREATED DATASET - Direction\n"
            "CREATED DATASET - Breaking_Dissipation\n");
  clear_out();
  w.spec_count = 2;
  w.spec_stamp = {0, 43};
  each_user_cell([&](int, int, int i, int j, int) { w.wave_per(i, j) = 9.0f; });
  EXPECT_EQ(output_status(), 0);
  EXPECT_EQ(out(), "");

  for (const char* name : {"Wave", "RadStress", "Height", "Period", "Direction", "Breaking_Dissipation"}) {
    SCOPED_TRACE(name);
    const bool vector = std::string(name) == "Wave" || std::string(name) == "RadStress";
    const Stored s = stored("waves.h5", name, vector);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.steps, 2);
    EXPECT_EQ(s.values, 6);
    // A float would hold 2013110656.
    EXPECT_EQ(s.times, (std::vector<double>{2013110712.0, 43.0}));
    EXPECT_FALSE(s.has_reftime);
    EXPECT_EQ(s.loc_i, 0);
    EXPECT_EQ(s.loc_j, vector ? 0 : -1);
  }
  EXPECT_EQ(stored("waves.h5", "Direction", false).last, (std::vector<float>{350.0f, 10.0f, -40.0f, 20.0f, 0.0f, 360.0f}));
  EXPECT_EQ(stored("waves.h5", "Period", false).last, std::vector<float>(6, 9.0f));
  EXPECT_EQ(stored("waves.h5", "Breaking_Dissipation", false).last, (std::vector<float>{0, 1, 0, 1, 0, 1}));
  const Stored wv = stored("waves.h5", "Wave", true);
  for (int k = 0; k < 6; ++k) {
    const double t = (k == 0 ? 350.0 : k == 1 ? 10.0 : k == 2 ? -40.0 : k == 3 ? 20.0 : k == 4 ? 0.0 : 360.0) *
                     3.14159265358979 / 180.0;
    EXPECT_NEAR(wv.last[2 * k], (1.0 + k) * std::cos(t), 1e-5) << k;
    EXPECT_NEAR(wv.last[2 * k + 1], (1.0 + k) * std::sin(t), 1e-5) << k;
  }
  EXPECT_EQ(stored("waves.h5", "RadStress", true).last[5], -2.0f);
  for (const char* name : {"Depth", "Water_Level", "Currents"}) EXPECT_FALSE(stored("waves.h5", name, false).found);

  // Without forcing and breaking output their datasets are not written.
  w.opt.irs = 0;
  w.opt.ibk = 0;
  w.spec_count = 1;
  EXPECT_EQ(output_status(), 0);
  EXPECT_FALSE(stored("waves.h5", "RadStress", true).found);
  EXPECT_FALSE(stored("waves.h5", "Breaking_Dissipation", false).found);
  EXPECT_EQ(stored("waves.h5", "Height", false).steps, 1);
}

// One user field held in every marching frame gives the same datasets in the grid's own order:
// directions and vectors turned back by the frame's quarter turns, then by the grid angle.
// "Depth" is the grid's depth0 whatever the frame; breaking option 3 writes the dissipation.
TEST_F(OlvaOutput, EveryOrientationGivesTheGridsOwnValues) {
  WAVE_STATIC_ARRAYS& w = wave;
  run_control.runmode = RUN_STEERING;
  sedpar.CALC_SEDIMENT_TRANSPORT = true;
  steering.nwaverec = 1;
  steering.steerint = 3600.0f;
  w.opt.irs = 1;
  w.opt.ibk = 3;
  const float angle = 30.0f;
  std::vector<Stored> want;
  const char* names[] = {"Wave", "RadStress", "Height", "Direction", "Breaking_Dissipation", "Depth"};
  for (int code = 0; code <= 3; ++code) {
    SCOPED_TRACE(code);
    grid(4, 3, code, angle);
    const float turn = 90.0f * static_cast<float>(code);
    each_user_cell([&](int I, int J, int i, int j, int) {
      w.wave_hgt(i, j) = static_cast<float>(I) + static_cast<float>(J) / 4.0f;
      w.wave_dir(i, j) = 10.0f * static_cast<float>(I) - 20.0f * static_cast<float>(J) - turn;
      const float ux = static_cast<float>(I), uy = static_cast<float>(J) / 2.0f;
      switch (code) {
        case 1: w.rs_fx(i, j) = uy, w.rs_fy(i, j) = -ux; break;
        case 2: w.rs_fx(i, j) = -ux, w.rs_fy(i, j) = -uy; break;
        case 3: w.rs_fx(i, j) = -uy, w.rs_fy(i, j) = ux; break;
        default: w.rs_fx(i, j) = ux, w.rs_fy(i, j) = uy; break;
      }
      w.brk_diss(i, j) = -0.1f * static_cast<float>(I * J);
      w.brk_flag(i, j) = 1;
      w.dep(i, j) = 99.0f;
    });
    for (int J = 1; J <= 3; ++J)
      for (int I = 1; I <= 4; ++I) w.depth0(I, J) = static_cast<float>(10 * I + J);
    w.spec_count = 1;
    ASSERT_EQ(output_status(), 0);
    for (size_t n = 0; n < std::size(names); ++n) {
      SCOPED_TRACE(names[n]);
      const bool vector = n < 2;
      const Stored s = stored("waves.h5", names[n], vector);
      ASSERT_TRUE(s.found);
      ASSERT_EQ(s.values, 12);
      if (code == 0) {
        want.push_back(s);
        continue;
      }
      for (size_t k = 0; k < s.last.size(); ++k) EXPECT_NEAR(s.last[k], want[n].last[k], 1e-4f) << k;
    }
  }
  // The values themselves, cell k = (I - 1) + 4 (J - 1).
  const double d2r = 3.14159265358979 / 180.0, a = angle * d2r;
  for (int J = 1; J <= 3; ++J) {
    for (int I = 1; I <= 4; ++I) {
      const size_t k = static_cast<size_t>((I - 1) + 4 * (J - 1));
      SCOPED_TRACE(k);
      double dir = 10.0 * I - 20.0 * J + angle;
      if (dir < 0) dir += 360.0;
      EXPECT_NEAR(want[3].last[k], dir, 1e-4);
      const double h = I + J / 4.0;
      EXPECT_NEAR(want[0].last[2 * k], h * std::cos(dir * d2r), 1e-4);
      EXPECT_NEAR(want[0].last[2 * k + 1], h * std::sin(dir * d2r), 1e-4);
      const double ux = I, uy = J / 2.0;
      EXPECT_NEAR(want[1].last[2 * k], std::cos(a) * ux - std::sin(a) * uy, 1e-4);
      EXPECT_NEAR(want[1].last[2 * k + 1], std::sin(a) * ux + std::cos(a) * uy, 1e-4);
      EXPECT_FLOAT_EQ(want[4].last[k], -0.1f * static_cast<float>(I * J));
      EXPECT_EQ(want[5].last[k], static_cast<float>(10 * I + J));
    }
  }
}

// A steered cycle n: the time (n - 1) x interval / 3600 h, the flow model's reference time on
// every dataset, and the exchange planes: depth, water level and the current turned into map
// axes. Later cycles append to the same datasets.
TEST_F(OlvaOutput, SteeredCycles) {
  WAVE_STATIC_ARRAYS& w = wave;
  run_control.runmode = RUN_STEERING;
  flow_time.reftime = 2456293.5;
  steering.steerint = 1800.0f;
  grid(2, 2, 1, 90.0f);
  for (int J = 1; J <= 2; ++J) {
    for (int I = 1; I <= 2; ++I) {
      w.depth0(I, J) = static_cast<float>(I + 2 * J);
      w.wlev(I, J) = 0.1f * static_cast<float>(I);
      w.flowu(I, J) = 1.0f;
      w.flowv(I, J) = static_cast<float>(J);
    }
  }
  const int cycles[] = {4, 5};
  for (int n : cycles) {
    steering.nwaverec = n;
    w.spec_count = n;
    sedpar.CALC_SEDIMENT_TRANSPORT = n == 5;
    ASSERT_EQ(output_status(), 0) << out();
  }
  for (const char* name : {"Wave", "Height", "Period", "Direction", "Water_Level", "Currents"}) {
    SCOPED_TRACE(name);
    const Stored s = stored("waves.h5", name, std::string(name) == "Wave" || std::string(name) == "Currents");
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.times, (std::vector<double>{1.5, 2.0}));
    EXPECT_TRUE(s.has_reftime);
    EXPECT_EQ(s.reftime, 2456293.5);
  }
  // "Depth" begins with the cycle that turned sediment transport on.
  const Stored depth = stored("waves.h5", "Depth", false);
  EXPECT_EQ(depth.times, (std::vector<double>{2.0}));
  EXPECT_EQ(depth.last, (std::vector<float>{3, 4, 5, 6}));
  EXPECT_EQ(stored("waves.h5", "Water_Level", false).last, (std::vector<float>{0.1f, 0.2f, 0.1f, 0.2f}));
  // (u, v) turned by 90 degrees is (-v, u).
  const std::vector<float> cur = stored("waves.h5", "Currents", true).last;
  const float want[] = {-1, 1, -1, 1, -2, 1, -2, 1};
  for (size_t k = 0; k < 8; ++k) EXPECT_NEAR(cur[k], want[k], 1e-6f) << k;
}

// Failures: a file that is no OLVA file on a later spectrum, a dataset that takes no step, a
// "Dataset" that is no group: each stops with exit 1, leaving what was there. A file of the
// first spectrum that cannot be removed leaves a message and the run goes on without output.
TEST_F(OlvaOutput, Failures) {
  WAVE_STATIC_ARRAYS& w = wave;
  grid(3, 2, 0);
  w.spec_count = 2;
  write("waves.h5", "not HDF5\n");
  EXPECT_EQ(output_status(), 1);
  EXPECT_EQ(out(), "\nERROR CREATING OLVA FILE waves.h5\n");
  EXPECT_EQ(read("waves.h5"), "not HDF5\n");
  EXPECT_EQ(count_line(read("TAV_DIAG.txt"), "ERROR CREATING OLVA FILE waves.h5"), 1);

  // Files an earlier run left, appended to on a later spectrum.
  struct Row {
    const char* what;
    void (*make)(hid_t file);
    std::vector<std::string> lines;
  } rows[] = {
      {"a group that is no dataset",
       [](hid_t f) {
         hid_t g = -1;
         ovCreateGenericGroup(f, "Dataset/Height", g);
         ovCloseGroup(g);
       },
       {"CREATED DATASET - Wave", "ERROR: COULD NOT WRITE DATASET - Dataset/Height", " File: waves.h5"}},
      {"a dataset of another grid",
       [](hid_t f) {
         hid_t g = -1;
         ovCreateScalarDataset(f, "Dataset/Wave", "none", "Hours", 0, g);
         const float v[4] = {1, 2, 3, 4};
         ovAppendScalarStep(g, 1.0, 4, v);
         ovCloseGroup(g);
       },
       {"ERROR: COULD NOT WRITE DATASET - Dataset/Wave", " File: waves.h5"}},
      {"a dataset named Dataset",
       [](hid_t f) {
         const float v = 1.0f;
         ovWriteFloatProperty(f, "Dataset", 1, &v, -1);
       },
       {"COULD NOT CREATE DATASET - Dataset"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::filesystem::remove("waves.h5");
    hid_t f = -1;
    ASSERT_GE(ovCreateFile("waves.h5", false, f), 0);
    r.make(f);
    ovCloseFile(f);
    clear_out();
    EXPECT_EQ(output_status(), 1);
    EXPECT_EQ(out_lines(), r.lines);
    const std::string& error = r.lines[r.lines.size() > 2 ? 1 : 0];
    EXPECT_EQ(count_line(read("TAV_DIAG.txt"), error), 1);
    // The stop closed the file, which stays a readable OLVA file.
    ASSERT_GE(ovOpenFile("waves.h5", true, f), 0);
    ovCloseFile(f);
  }

  // The first spectrum of a run cannot remove what holds the name: a message, the pause line,
  // nothing written, and the run stops (it went on to a success without its results).
  const std::string name = "a_directory_with_a_rather_long_name_for_the_wave_results.h5";
  w.files.olva = name;
  std::filesystem::create_directories(name + "/inside");
  w.spec_count = 1;
  clear_out();
  EXPECT_EQ(output_status(), 1);
  const std::string error = "ERROR: Could not access: " + name.substr(0, 50);
  EXPECT_EQ(out_lines(), (std::vector<std::string>{error, "Press <RETURN> to continue"}));
  EXPECT_EQ(count_line(read("TAV_DIAG.txt"), error), 1);
  EXPECT_TRUE(std::filesystem::is_directory(name + "/inside"));
}

// A wave-only run of two records with two views and iolva 1: one step per spectrum, after its
// second pass, and no text field file.
TEST_F(OlvaOutput, WaveOnlyRunWritesOneStepPerSpectrum) {
  write_inputs("run/bay.sim", "1 !iolva\n1 !iview\n0 !iprp\n");
  std::string spec = "3 4\n0.05 0.1 0.15\n";
  for (int n = 1; n <= 2; ++n) {
    spec += std::to_string(n) + " 0 0 0.1 0\n";
    for (int k = 1; k <= 3; ++k) spec += "0.1 0.2 0.2 0.1\n";
  }
  write("run/spec.in", spec);
  EXPECT_EQ(run({"run/bay.sim"}), 0) << out();
  EXPECT_EQ(wave.opt.iview, 1);
  EXPECT_EQ(count_line(out(), "BINARY FILE CREATED: run/bay_out.h5"), 1) << out();
  EXPECT_EQ(count_line(out(), " inside time loop, itms =            2"), 2);
  const Stored s = stored("run/bay_out.h5", "Height", false);
  EXPECT_EQ(s.times, (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(s.values, 6);
  EXPECT_FALSE(exists("run/wavfld"));
}

}  // namespace tav::testing
