// The flow step's own state in the hot-start file: written with the datasets, taken back bit for
// bit in place of what the set-up derives, and refused (with a warning) when it is not the state
// of the levels and currents read with it; a file without it restarts as before.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform.h"
#include "datafile/olva.h"
#include "hotstart_fixture.h"
#include "processes/salinity.h"

namespace tav::testing_io {

namespace {

class HotStartStateTest : public HotStartTest {
 protected:
  // The basin with a state in which every array of the step tells its cells and faces apart:
  // cell 5 dry and holding 3 cm, dummy cells with levels and currents of their own.
  void state(bool three) {
    basin();
    FLOW_STATE& f = flow;
    const int n = grid.ncellsD;
    flow_time = FLOW_TIME{};
    flow_time.wtime = three ? 1.0f : -1.0f;
    flow_time.dt = 30.0f;
    flow_time.timesec = 1800.0f;
    flow_time.timehrs = 0.5f;
    if (three) {
      for (Array1<int>* a : {&f.iwet2}) a->resize(n);
      for (Array1<float>* a : {&f.hheld2, &f.p2, &f.u2, &f.v2, &f.h2}) a->resize(n);
    }
    fricarr.cfrict.resize(n);
    // Salinity with the parts of its values below the float's resolution.
    SAL_DATA& sd = saldata;
    sd.sal_on = true;
    sd.sal.resize(n);
    sd.sal.fill(31.0f);
    sd.salrem.resize(grid.ncells);
    sd.salrem2.resize(grid.ncells);
    for (int i = 1; i <= grid.ncells; ++i) {
      sd.salrem(i) = 1e-7f * static_cast<float>(i) / 16.0f;
      sd.salrem2(i) = -2e-7f * static_cast<float>(i) / 16.0f;
    }
    for (int i = 1; i <= n; ++i) {
      const float x = static_cast<float>(i);
      f.iwet(i) = i == 5 ? 0 : 1;
      f.iwet1(i) = i == 6 ? 0 : 1;
      f.hheld(i) = i == 5 ? 0.03f : 0.0f;
      f.hheld1(i) = i == 6 ? 0.04f : 0.0f;
      f.h(i) = 2.0f + 0.001f * x;
      f.vis(i) = 0.01f * x;
      f.dpx(i) = 1e-3f * x;
      f.dpy(i) = -1e-3f * x;
      f.dux(i) = 1e-4f * x;
      f.duy(i) = 2e-4f * x;
      f.dvx(i) = 3e-4f * x;
      f.dvy(i) = 4e-4f * x;
      f.p1(i) = 9.81f * (0.05f + 0.001f * x);
      // The gradients that the next step's corrections lag behind.
      f.ddcoefx(i) = 5e-3f * x;
      f.ddcoefy(i) = -5e-3f * x;
      f.duhatx(i) = 6e-4f * x;
      f.duhaty(i) = 7e-4f * x;
      f.dvhatx(i) = 8e-4f * x;
      f.dvhaty(i) = 9e-4f * x;
      fricarr.cfrict(i) = 0.002f + 1e-5f * x;
      for (int k = 1; k <= grid.nmaxfaces; ++k) {
        const float y = x + 0.1f * static_cast<float>(k);
        f.flux(i, k) = 3.0f * y;
        f.visk(i, k) = 0.02f * y;
        f.pk(i, k) = 9.81f * 0.1f * y;
        f.hk(i, k) = 2.0f + 0.01f * y;
      }
    }
    cards("HOT_START_TIME 0.5\n");
  }
  // A fresh set-up's state: nothing of the written one left.
  static void scramble_all() {
    FLOW_STATE& f = flow;
    for (Array1<float>* a : {&f.p, &f.u, &f.v, &f.h, &f.vis, &f.dpx, &f.dpy, &f.dux, &f.duy, &f.dvx, &f.dvy, &f.hheld,
                             &f.hheld1, &f.eta, &f.ddcoefx, &f.ddcoefy, &f.duhatx, &f.duhaty, &f.dvhatx, &f.dvhaty})
      a->fill(-1.0f);
    for (FaceArray<float>* a : {&f.flux, &f.visk, &f.pk, &f.hk}) a->fill(-1.0f);
    f.iwet.fill(1);
    f.iwet1.fill(1);
    if (!f.iwet2.empty()) f.iwet2.fill(1);
    fricarr.cfrict.fill(-1.0f);
  }
  void read() {
    scramble_all();
    const float wtime = flow_time.wtime;
    flow_time = FLOW_TIME{};
    flow_time.wtime = wtime;
    console_.clear();
    ic("Hot_Start.h5");
    output.group(GROUP_WSE).file_name = path("none_wse.h5");
    READ_HOTSTART();
  }
};

std::vector<std::string> tree(const std::string& file) {
  int status = 0;
  const auto lines = support::split_lines(run_script("list_h5_tree.py", "'" + file + "' Flow_State", &status));
  EXPECT_EQ(status, 0);
  return lines;
}

}  // namespace

// Everything a step hands on, for every cell and face slot, dummy cells included: the flags and
// held water become the previous level's (and with three levels those of the level before the
// level before), the rest is the current state; the set-up's own derivation is replaced once.
TEST_F(HotStartStateTest, TheStepsStateTravelsWithTheFileBitForBit) {
  for (const bool three : {false, true}) {
    SCOPED_TRACE(three);
    state(three);
    WRITE_HOTSTART();
    const int n = grid.ncellsD, faces = n * grid.nmaxfaces;
    const auto stored = tree(hotstart.hs_file);
    const std::vector<std::string> small = {"Cells|int32|3|" + std::to_string(grid.ncells) + "," + std::to_string(n) +
                                                "," + std::to_string(grid.nmaxfaces),
                                            "Time|float32|1|0.5"};
    for (const auto& l : small) EXPECT_EQ(count_lines(stored, l), 1) << l;
    EXPECT_EQ(count_lines(stored, "Wet|int32|" + std::to_string(n) + "|"), 1);
    EXPECT_EQ(count_lines(stored, "Face_Flux|float32|" + std::to_string(faces) + "|"), 1);
    EXPECT_EQ(count_lines(stored, "Previous_Wet|"), three ? 1 : 0);
    EXPECT_EQ(count_lines(stored, "Salinity_Remainder|float32|" + std::to_string(grid.ncells) + "|"), 1);
    for (const char* lagged : {"dCoupling_dx", "dCoupling_dy", "dUhat_dx", "dUhat_dy", "dVhat_dx", "dVhat_dy"})
      EXPECT_EQ(count_lines(stored, std::string(lagged) + "|float32|" + std::to_string(n) + "|"), 1) << lagged;
    for (const char* before : {"Previous_Pressure", "Previous_U", "Previous_V", "Previous_Depth"})
      EXPECT_EQ(count_lines(stored, std::string(before) + "|float32|" + std::to_string(n) + "|"), three ? 1 : 0)
          << before;
    EXPECT_EQ(stored.size(), (three ? 7u : 0u) + 27u);

    const FLOW_STATE want = flow;
    const Array1<float> want_cfrict = fricarr.cfrict;
    const SAL_DATA sal_want = saldata;
    saldata.salrem.fill(0.0f);
    saldata.salrem2.fill(0.0f);
    read();
    EXPECT_TRUE(has(console_lines(), "   Read flow state of the hot start: Flow_State"));
    EXPECT_EQ(count_lines(console_lines(), " WARNING"), 0);
    ASSERT_TRUE(HOTSTART_RESTORE_FLOW_STATE());
    const FLOW_STATE& f = flow;
    EXPECT_EQ(f.iwet, want.iwet);
    EXPECT_EQ(f.iwet1, want.iwet);
    EXPECT_EQ(f.hheld, want.hheld);
    EXPECT_EQ(f.hheld1, want.hheld);
    if (three) {
      EXPECT_EQ(f.iwet2, want.iwet1);
      EXPECT_EQ(f.hheld2, want.hheld1);
      EXPECT_EQ(f.p2, want.p1);
      EXPECT_EQ(f.u2, want.u1);
      EXPECT_EQ(f.v2, want.v1);
      EXPECT_EQ(f.h2, want.h1);
    }
    for (const auto& [got, wanted] : {std::pair{&f.p, &want.p}, {&f.u, &want.u}, {&f.v, &want.v}, {&f.h, &want.h},
                                      {&f.vis, &want.vis}, {&f.dpx, &want.dpx}, {&f.dpy, &want.dpy},
                                      {&f.dux, &want.dux}, {&f.duy, &want.duy}, {&f.dvx, &want.dvx},
                                      {&f.dvy, &want.dvy}, {&f.p1, &want.p}, {&f.u1, &want.u}, {&f.v1, &want.v},
                                      {&f.h1, &want.h}, {&f.ddcoefx, &want.ddcoefx}, {&f.ddcoefy, &want.ddcoefy},
                                      {&f.duhatx, &want.duhatx}, {&f.duhaty, &want.duhaty}, {&f.dvhatx, &want.dvhatx},
                                      {&f.dvhaty, &want.dvhaty}})
      EXPECT_EQ(*got, *wanted);
    EXPECT_EQ(f.flux, want.flux);
    EXPECT_EQ(f.flux1, want.flux);
    EXPECT_EQ(f.visk, want.visk);
    EXPECT_EQ(f.viskflow, want.visk);
    EXPECT_EQ(f.pk, want.pk);
    EXPECT_EQ(f.hk, want.hk);
    EXPECT_EQ(fricarr.cfrict, want_cfrict);
    EXPECT_EQ(saldata.salrem, sal_want.salrem);
    EXPECT_EQ(saldata.salrem2, three ? sal_want.salrem2 : sal_want.salrem);
    EXPECT_EQ(f.eta(5), -999.0f);
    EXPECT_EQ(f.eta(4), want.p(4) / 9.81f);
    // Once only: a later set-up of the same process derives its own.
    EXPECT_FALSE(HOTSTART_RESTORE_FLOW_STATE());
    remove_file(hotstart.hs_file);
  }
}

// The state is taken back only with the levels and currents it belongs to; otherwise the run
// restarts from those as before, and says so unless the file simply has no such state (a file
// of an earlier version, or one made by hand).
TEST_F(HotStartStateTest, AStateThatIsNotTheDatasetsIsRefused) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> tamper;
    std::string reason;  // the line's beginning; "" for no warning
  };
  const auto replace_int = [](const std::string& file, const char* name, std::vector<int> v) {
    OvFileCloser f;
    ASSERT_GE(ovOpenFile(file, false, f.file), 0);
    ASSERT_GE(H5Ldelete(f.file, (std::string("Flow_State/") + name).c_str(), H5P_DEFAULT), 0);
    OvGroupCloser g;
    ASSERT_GE(ovOpenGroup(f.file, "Flow_State", g.group), 0);
    ASSERT_GE(ovWriteIntProperty(g.group, name, static_cast<int>(v.size()), v.data(), -1), 0);
  };
  const std::vector<Case> cases = {
      {"no state (an earlier version's file)",
       [](const std::string& file) {
         const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
         H5Ldelete(f, "Flow_State", H5P_DEFAULT);
         H5Fclose(f);
       },
       ""},
      {"levels written over since",
       [](const std::string& file) {
         Array1<float> p = flow.p;
         p(2) += 1.0f;
         WRITE_SCAL_DSET(file, "Datasets/", "Water_Pressure", p, "m^2/s^2", 0.5f, 1);
       },
       "    Its levels and currents are not those of the datasets read (the file was changed since it was written)"},
      {"another time",
       [](const std::string& file) {
         WRITE_SCAL_DSET(file, "Datasets/", "Water_Pressure", flow.p, "m^2/s^2", 0.75f, 1);
         WRITE_VEC_DSET(file, "Datasets/", "Current_Velocity", flow.u, flow.v, "m/s", 0.75f, 1);
       },
       "    It is of the time     0.50000 hours, the levels read of     0.75000"},
      {"other boundaries",
       [&](const std::string& file) { replace_int(file, "Cells", {12, 20, 4}); },
       "    It was written for 12 cells (20 with the boundaries' dummy cells), this run has 12 ("},
      {"an array missing",
       [](const std::string& file) {
         const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
         H5Ldelete(f, "Flow_State/Face_Depth", H5P_DEFAULT);
         H5Fclose(f);
       },
       "    An array of its group Flow_State is missing or of another length"},
      {"the cells in another order (a file of another grid's numbering)",
       [](const std::string& file) {
         OvFileCloser f;
         ASSERT_GE(ovOpenFile(file, false, f.file), 0);
         OvGroupCloser g;
         ASSERT_GE(ovOpenGroup(f.file, "Flow_State", g.group), 0);
         std::vector<int> order(static_cast<size_t>(grid.ncells));
         for (int i = 0; i < grid.ncells; ++i) order[static_cast<size_t>(i)] = grid.ncells - i;
         ASSERT_GE(ovWriteIntProperty(g.group, "Cell_Order", grid.ncells, order.data(), -1), 0);
       },
       "    Its arrays hold the cells in another order than this run's"},
      {"flags that are not flags",
       [&](const std::string& file) { replace_int(file, "Wet", std::vector<int>(static_cast<size_t>(grid.ncellsD), 2)); },
       "    Its wet flags or held water are not those of a run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state(false);
    WRITE_HOTSTART();
    c.tamper(hotstart.hs_file);
    read();
    const auto lines = console_lines();
    const bool warned = !c.reason.empty();
    EXPECT_EQ(count_lines(lines, " WARNING: The flow state of the hot-start file is not taken"), warned ? 1 : 0);
    if (warned) {
      EXPECT_EQ(count_lines(lines, c.reason), 1);
      EXPECT_TRUE(has(lines, "    The run continues from the levels and currents alone: it may not follow the run "
                             "that wrote them"));
    }
    EXPECT_FALSE(has(lines, "   Read flow state of the hot start: Flow_State"));
    EXPECT_FALSE(HOTSTART_RESTORE_FLOW_STATE());
    EXPECT_EQ(flow.flux(1, 1), -1.0f);  // the set-up's own state stays
    remove_file(hotstart.hs_file);
  }
}

}  // namespace tav::testing_io
