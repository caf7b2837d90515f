// The flow state of a hot-start file as a surface: the channel with salinity restarted from a file
// that carries, beside its datasets, the groups a run writes to continue bit for bit ("Flow_State"
// with the salinity remainders, "Run_State", "Boundary_State"; with three levels the level before
// too), as this program writes them. The mutations put values that are not numbers or that no run
// holds into one entry of an array, drop or resize or retype arrays and groups, move a group's time
// or sizes, and damage the file's bytes. A damaged state is refused with a warning and the run
// goes on from its datasets, or the file is refused with an ERROR: never a crash, and never a
// value that is not a number in an output of a run that ends with status 0.
#include <cmath>
#include <string>
#include <vector>

#include "fuzz_gen.h"

namespace tav::fuzz {

namespace {

// The channel of 6 x 3 cells (2 m deep) with a dummy cell behind each open or closed face (36
// cells with them) and six face slots a cell; the west string holds a level, the east one a
// discharge, both with salinity from the string file.
constexpr int kCells = kChanCells, kCellsD = 36, kSlots = 6, kWestCells = 3;
constexpr double kTime = 0.5;       // h
constexpr double kLevel = 0.05;     // m
constexpr double kPressure = 9.81 * kLevel;

std::string cards(bool three) {
  return std::string(
             "! the channel with salt, restarted from a hot-start file that carries its flow state\n"
             "TAV_VERSION               3.8\n"
             "HYDRO_TIMESTEP            600.0\n"
             "SIMULATION_DURATION       1.0\n"
             "NUM_THREADS               2\n"
             "MANNINGS_N_CONSTANT       0.025\n") +
         (three ? "TEMPORAL_SCHEME           THREE-LEVEL\n" : "") +
         "BOUNDARY_BEGIN\n  NAME West\n  CELLSTRING strings.h5 Strings/West\n  WSE_BEGIN\n    WSE_CONSTANT 0.05\n"
         "  WSE_END\nBOUNDARY_END\n"
         "BOUNDARY_BEGIN\n  NAME East\n  CELLSTRING strings.h5 Strings/East\n  FLUX_BEGIN\n    FLUX_VALUE 20.0\n"
         "    FLUX_UNITS m^3/s\n  FLUX_END\nBOUNDARY_END\n"
         "CALC_SALINITY             ON\n"
         "SALINITY_IC_CONSTANT      25 ppt\n"
         "INITIAL_CONDITION_FILE    hs.h5\n"
         "TIME_LIST_1               1 0 1 0.25\n"
         "WSE_OUT_TIMES_LIST        1\n"
         "VEL_OUT_TIMES_LIST        1\n"
         "SALT_OUT_TIMES_LIST       1\n"
         "END_PARAMETERS\n";
}

H5Recipe strings() {
  H5Recipe h;
  const auto string_group = [&](const std::string& path, std::vector<double> cells, double sal) {
    h.groups.push_back({path, "Generic", {}});
    h.dsets.push_back(dset((path + "/Cells").c_str(), Kind::I32, std::move(cells)));
    h.dsets.push_back(dset((path + "/Sal_Times").c_str(), Kind::F32, {0.0, 1000.0}));
    h.dsets.push_back(dset((path + "/Salinity").c_str(), Kind::F32, {sal, sal}));
  };
  string_group("Strings/West", {1, 7, 13}, 30.0);
  string_group("Strings/East", {6, 12, 18}, 20.0);
  return h;
}

std::vector<double> filled(int n, double v) { return std::vector<double>(static_cast<size_t>(n), v); }

// A hot-start file as the writer makes it: the datasets at 0.5 h and the groups of the state, the
// state's pressure and currents those of the datasets, bit for bit.
H5Recipe state_file(bool three) {
  H5Recipe h;
  h.groups.push_back({"Datasets", "", {}});
  add_olva_dataset(h, "Datasets/Water_Pressure", "m^2/s^2", 1, kCells, {kTime}, [](int, int, int) { return kPressure; });
  add_olva_dataset(h, "Datasets/Current_Velocity", "m/s", 2, kCells, {kTime},
                   [](int, int, int m) { return m == 0 ? 0.01 : 0.0; });
  add_olva_dataset(h, "Datasets/Salinity", "ppt", 1, kCells, {kTime}, [](int, int c, int) { return 25.0 + 0.25 * c; });
  if (three) {
    add_olva_dataset(h, "Datasets/Previous_Water_Pressure", "m^2/s^2", 1, kCells, {kTime - 600.0 / 3600.0},
                     [](int, int, int) { return kPressure; });
    h.groups.push_back({"Datasets/Previous_Water_Pressure/PROPERTIES", "", {}});
    h.dsets.push_back(dset("Datasets/Previous_Water_Pressure/PROPERTIES/Time_Step", Kind::F32, {600.0}));
    add_olva_dataset(h, "Datasets/Previous_Current_Velocity", "m/s", 2, kCells, {kTime - 600.0 / 3600.0},
                     [](int, int, int m) { return m == 0 ? 0.01 : 0.0; });
  }
  for (const char* g : {"Flow_State", "Run_State", "Boundary_State"}) {
    h.groups.push_back({g, "Generic", {}});
    h.dsets.push_back(dset((std::string(g) + "/Time").c_str(), Kind::F32, {kTime}));
  }
  const auto add = [&](const std::string& name, Kind kind, std::vector<double> v) {
    h.dsets.push_back(dset(("Flow_State/" + name).c_str(), kind, std::move(v)));
  };
  h.dsets.push_back(dset("Flow_State/Cells", Kind::I32, {kCells, kCellsD, kSlots}));
  const double depth = 2.0 + kLevel;
  add("Wet", Kind::I32, filled(kCellsD, 1));
  add("Held_Depth", Kind::F32, filled(kCellsD, 0.0));
  add("Pressure", Kind::F32, filled(kCellsD, kPressure));
  add("U", Kind::F32, filled(kCellsD, 0.01));
  add("V", Kind::F32, filled(kCellsD, 0.0));
  add("Depth", Kind::F32, filled(kCellsD, depth));
  add("Eddy_Viscosity", Kind::F32, filled(kCellsD, 0.01));
  for (const char* g : {"dP_dx", "dP_dy", "dU_dx", "dU_dy", "dV_dx", "dV_dy", "dCoupling_dx", "dCoupling_dy", "dUhat_dx",
                        "dUhat_dy", "dVhat_dx", "dVhat_dy", "dSalinity_dx", "dSalinity_dy"})
    add(g, Kind::F32, filled(kCellsD, 0.0));
  add("Friction_Coefficient", Kind::F32, filled(kCellsD, 0.0048));
  add("Friction_Speed", Kind::F32, filled(kCellsD, 0.01));
  add("Bed_Shear_Stress", Kind::F32, filled(kCellsD, 5e-4));
  add("Shear_Velocity", Kind::F32, filled(kCellsD, 7e-4));
  add("Roughness_Length", Kind::F32, filled(kCellsD, 1e-3));
  add("Face_Flux", Kind::F32, filled(kCellsD * kSlots, 0.0));
  add("Face_Eddy_Viscosity", Kind::F32, filled(kCellsD * kSlots, 0.01));
  add("Face_Pressure", Kind::F32, filled(kCellsD * kSlots, kPressure));
  add("Face_Depth", Kind::F32, filled(kCellsD * kSlots, depth));
  add("Salinity_Remainder", Kind::F32, filled(kCells, 1e-7));
  if (three) {
    add("Previous_Wet", Kind::I32, filled(kCellsD, 1));
    add("Previous_Held_Depth", Kind::F32, filled(kCellsD, 0.0));
    add("Previous_Salinity_Remainder", Kind::F32, filled(kCells, -1e-7));
    add("Previous_Salinity", Kind::F32, filled(kCellsD, 25.0));
    add("Previous_Pressure", Kind::F32, filled(kCellsD, kPressure));
    add("Previous_U", Kind::F32, filled(kCellsD, 0.01));
    add("Previous_V", Kind::F32, filled(kCellsD, 0.0));
    add("Previous_Depth", Kind::F32, filled(kCellsD, depth));
  }
  h.dsets.push_back(dset("Run_State/Step", Kind::I32, {5}));
  h.dsets.push_back(dset("Run_State/Time_Step", Kind::F32, {600.0}));
  h.dsets.push_back(dset("Run_State/Halvings", Kind::I32, {0}));
  h.dsets.push_back(dset("Run_State/Steady_Steps", Kind::I32, {3}));
  h.dsets.push_back(dset("Run_State/Status", Kind::I32, {2}));
  h.dsets.push_back(dset("Run_State/Residuals", Kind::F32, {1e-8, 1e-8, 1e-8, 0.0, 1e-6}));
  h.dsets.push_back(dset("Boundary_State/Start_Level", Kind::F32, filled(kWestCells, 0.0)));
  return h;
}

// The arrays of the state groups (not the datasets): the mutations' targets.
std::vector<Dset*> state_arrays(H5Recipe& h) {
  std::vector<Dset*> a;
  for (Dset& d : h.dsets)
    if (d.present && d.path.rfind("Datasets/", 0) != 0) a.push_back(&d);
  return a;
}

double odd_value(Rng& r) {
  static const double kv[] = {NAN, HUGE_VAL, -HUGE_VAL, 3e38, -3e38, -1e6, 1e6, 1e20, 1e-45, -1.0, 2.0, 0.0, 1e-3, 7.0};
  return kv[r.below(sizeof kv / sizeof kv[0])];
}

void mutate_state(Rng& r, H5Recipe& h) {
  std::vector<Dset*> arrays = state_arrays(h);
  if (arrays.empty()) return;
  Dset& d = *arrays[r.below(arrays.size())];
  switch (r.below(10)) {
    case 0:
    case 1:
    case 2:
    case 3:  // one entry at an edge: not a number, huge, beyond a salinity's resolution, a flag of 2
      if (!d.values.empty()) d.values[r.below(d.values.size())] = odd_value(r);
      break;
    case 4:  // every entry at one odd value
      for (double& v : d.values) v = odd_value(r);
      break;
    case 5:  // missing
      d.present = false;
      break;
    case 6:  // another length
      d.values.resize(r.chance(0.5) ? d.values.size() + 1 : r.below(d.values.size() + 1), 1.0);
      break;
    case 7:  // another type
      d.kind = pick(r, std::vector<Kind>{Kind::I32, Kind::F32, Kind::F64, Kind::U8});
      break;
    case 8: {  // a group missing, or of another time
      const std::string g = d.path.substr(0, d.path.find('/'));
      for (Dset& e : h.dsets)
        if (e.path == g + "/Time") e.values = {r.chance(0.5) ? odd_value(r) : kTime + 0.25};
      if (r.chance(0.3))
        for (Dset& e : h.dsets)
          if (e.path.rfind(g + "/", 0) == 0) e.present = false;
      break;
    }
    default:  // the file's own damage, among the state's arrays first
      mutate_h5(r, h, r.chance(0.8) ? "_State" : "");
      break;
  }
}

}  // namespace

FuzzCase flow_state_case(Rng& r, size_t rounds, long index) {
  const bool three = r.chance(0.3);
  FuzzCase c;
  c.set_file("bay.tel", channel_tel());
  c.set_file("strings.h5", h5_bytes(strings(), scratch_h5(index, "s")));
  c.set_file("bay.tavcards", cards(three));
  c.args = {"bay.tavcards"};
  c.finite = {"bay_wse.h5", "bay_vel.h5", "bay_salt.h5"};
  H5Recipe h = state_file(three);
  for (size_t k = 0; k < rounds; ++k) mutate_state(r, h);
  c.set_file("hs.h5", h5_bytes(h, scratch_h5(index, "h")));
  return c;
}

}  // namespace tav::fuzz
