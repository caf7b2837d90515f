// WAVE_OLVA_OUTPUT: the wave results of a spectrum (in a steered run, of a steering cycle) as one
// time step of the datasets under "Dataset" in the wave OLVA file. The file is opened and closed
// around every call, so it is complete between spectra; the first spectrum of a run replaces the
// file an earlier run left.
//
// Values follow the wave grid's own cells, row by row from its first row, each row along its i
// axis: the user's cell (I, J) is read from the working cell the orientation map gives. Directions
// and vectors are turned from the marching frame into the user's grid (90 degrees times
// grid_orient, as the text files write them) and then by the grid angle into map axes; the
// exchange planes (depth0, wlev, flowu, flowv) are in the grid's own order already.
//
// Every write is checked: one that fails stops the run naming the dataset, rather than leaving a
// file that silently lacks a step.
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/platform.h"
#include "core/stop.h"
#include "datafile/olva.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "wave/wave.h"

namespace tav {

namespace {

// The handles of one call, released on every way out (a stop included).
struct OlvaHandles {
  hid_t file = -1, data = -1, dset = -1;
  OlvaHandles() = default;
  OlvaHandles(const OlvaHandles&) = delete;
  OlvaHandles& operator=(const OlvaHandles&) = delete;
  ~OlvaHandles() {
    if (dset >= 0) ovCloseGroup(dset);
    if (data >= 0) ovCloseGroup(data);
    if (file >= 0) ovCloseFile(file);
  }
};

// A file created under a temporary name, removed when a stop leaves it unfinished.
struct NewOlvaFile {
  std::string temp;
  ~NewOlvaFile() {
    if (!temp.empty()) remove_file(temp);
  }
};

// The lines of a failed write of the wave results.
std::vector<std::string> write_failed_lines(const std::string& path) {
  return {"ERROR: COULD NOT WRITE DATASET - " + path, " File: " + wave.files.olva};
}

// Cell values of the step, in the wave grid's order: value(i, j) of the working cell that holds
// each user cell, one value or (with two components) a pair per cell.
template <typename Value>
void fill_cells(int components, Value value) {
  std::vector<float>& v = wave.olva_values;
  const int ni = wave_user_ni(), nj = wave_user_nj();
  v.resize(static_cast<size_t>(ni) * static_cast<size_t>(nj) * static_cast<size_t>(components));
  size_t k = 0;
  for (int J = 1; J <= nj; ++J) {
    for (int I = 1; I <= ni; ++I) {
      const CellIJ c = wave_user_cell(I, J);
      value(c.i, c.j, &v[k]);
      k += static_cast<size_t>(components);
    }
  }
}

// A plane of the grid's own frame, as it stands.
void fill_grid_plane(const Array2<float>& a) {
  std::vector<float>& v = wave.olva_values;
  v.assign(a.data(), a.data() + a.size());
}

// The direction of travel in map axes, degrees: the user's direction plus the grid angle, brought
// towards 0..360 by one correction each way.
float map_direction(int i, int j) {
  float t = wave_user_dir(i, j) + wave.grid_angle;
  if (t < 0.0f) t += 360.0f;
  if (t > 360.0f) t -= 360.0f;
  return t;
}

// A vector of the user's grid axes turned by the grid angle.
void to_map(float u, float v, float* out) {
  const float c = wave.cos_angle, s = wave.sin_angle;
  out[0] = c * u - s * v;
  out[1] = s * u + c * v;
}

// One dataset of the step: opened, or created with its location attributes; the reference time
// of a steered run; the values of olva_values appended as one step at `time`.
void write_dataset(OlvaHandles& h, const std::string& name, bool vector, double time) {
  const std::string path = "Dataset/" + name;
  const int n = wave_user_ni() * wave_user_nj();
  h.dset = -1;
  if (ovOpenGroup(h.data, name, h.dset) < 0) {
    h.dset = -1;
    const hid_t g = vector ? ovCreateVectorDataset(h.data, name, "none", "Hours", 0, h.dset)
                           : ovCreateScalarDataset(h.data, name, "none", "Hours", 0, h.dset);
    if (g <= 0) {
      h.dset = -1;
      fatal_stop(Channel::Both, {"COULD NOT CREATE DATASET - " + std::string(name)}, "", false);
    }
    con("CREATED DATASET - " + name);
    const int r = vector ? ovWriteDatasetLocationIJ(h.dset, 0, 0) : ovWriteDatasetLocation(h.dset, 0);
    if (r < 0) fatal_stop(Channel::Both, write_failed_lines(path), "", false);
  } else {
    // A dataset an earlier run left with another grid would take the row only in part.
    int count = 0, c = 0;
    if (ovGetNumValues(h.dset, count) >= 0 && count != n)
      fatal_stop(Channel::Both, write_failed_lines(path), "", false);
    if (vector && ovGetNumComponents(h.dset, c) >= 0 && c != 2)
      fatal_stop(Channel::Both, write_failed_lines(path), "", false);
  }
  if (run_control.runmode == RUN_STEERING) {
    // "Reftime" can be written once; every dataset of a run shares the run's reference time.
    bool has = false;
    ovReftimeExists(h.dset, has);
    if (!has && ovWriteReftime(h.dset, flow_time.reftime) < 0)
      fatal_stop(Channel::Both, write_failed_lines(path), "", false);
  }
  const float* values = wave.olva_values.data();
  const int r = vector ? ovAppendVectorStep(h.dset, time, n, 2, values) : ovAppendScalarStep(h.dset, time, n, values);
  if (r < 0) fatal_stop(Channel::Both, write_failed_lines(path), "", false);
  const int closed = ovCloseGroup(h.dset);
  h.dset = -1;
  if (closed < 0) fatal_stop(Channel::Both, write_failed_lines(path), "", false);
}

}  // namespace

std::string wave_olva_file_for_writing() {
  WAVE_STATIC_ARRAYS& w = wave;
  if (!w.outputs_held || w.files.olva.empty()) return w.files.olva;
  if (w.olva_held.empty()) {
    w.olva_held = temp_name_for(w.files.olva);
    if (path_exists(w.olva_held)) remove_file(w.olva_held);
  }
  return w.olva_held;
}

void WAVE_OLVA_OUTPUT() {
  WAVE_STATIC_ARRAYS& w = wave;
  const WAVE_OPTIONS& o = w.opt;
  const bool steered = run_control.runmode == RUN_STEERING;
  const std::string& name = w.files.olva;

  ovInitialize();
  // What holds the name and cannot be removed keeps the results from being written: the run
  // stops rather than go on to a success without them. Held outputs leave the place as it is
  // until their release, which renames over it.
  const bool held = w.outputs_held;
  if (held && w.spec_count == 1 && !output_place_problem(name).empty())
    fatal_stop(Channel::Both, {"ERROR: Could not access: " + name.substr(0, 50)}, "Press <RETURN> to continue");
  if (w.spec_count == 1 && !held && !remove_output_file(name))
    fatal_stop(Channel::Both, {"ERROR: Could not access: " + name.substr(0, 50)}, "Press <RETURN> to continue");
  // A new file is made under a temporary name and renamed into place once closed, so that a run
  // killed during its first write leaves no half-made file. Held steps go to the held file, which
  // the release renames into place (and a stop before removes).
  NewOlvaFile created;
  OlvaHandles h;
  if (held) {
    const std::string place = wave_olva_file_for_writing();
    if (ovOpenFile(place, false, h.file) < 0) {
      h.file = -1;
      con("");
      if (ovCreateFile(place, false, h.file) < 0) {
        h.file = -1;
        both("ERROR CREATING OLVA FILE " + name);
        stop_run("", false);
      }
      con("BINARY FILE CREATED: " + name);
    }
  } else if (ovOpenFile(name, false, h.file) < 0) {
    h.file = -1;
    con("");
    if (!path_exists(name)) {
      created.temp = temp_name_for(name);
      if (path_exists(created.temp)) remove_file(created.temp);
    }
    if (ovCreateFile(created.temp.empty() ? name : created.temp, false, h.file) < 0) {
      h.file = -1;
      both("ERROR CREATING OLVA FILE " + name);
      stop_run("", false);
    }
    con("BINARY FILE CREATED: " + name);
  }
  if (ovOpenGroup(h.file, "Dataset", h.data) < 0) {
    h.data = -1;
    if (ovCreateGenericGroup(h.file, "Dataset", h.data) < 0) {
      h.data = -1;
      fatal_stop(Channel::Both, {"COULD NOT CREATE DATASET - Dataset"}, "", false);
    }
  }

  // Hours since the coupled start, or the spectrum's own index (ten digits need a double).
  double time = 0.0;
  if (steered) {
    const float t = static_cast<float>(steering.nwaverec - 1) * steering.steerint / 3600.0f;
    time = static_cast<double>(t);
  } else {
    time = static_cast<double>(w.spec_stamp.high) * 100000.0 + static_cast<double>(w.spec_stamp.low);
  }

  fill_cells(2, [&w](int i, int j, float* out) {
    const float t = map_direction(i, j) * w.deg2rad, hgt = w.wave_hgt(i, j);
    out[0] = hgt * std::cos(t);
    out[1] = hgt * std::sin(t);
  });
  write_dataset(h, "Wave", true, time);
  if (o.irs >= 1) {
    fill_cells(2, [&w](int i, int j, float* out) {
      float fx = 0.0f, fy = 0.0f;
      wave_user_vector(w.rs_fx(i, j), w.rs_fy(i, j), fx, fy);
      to_map(fx, fy, out);
    });
    write_dataset(h, "RadStress", true, time);
  }
  fill_cells(1, [&w](int i, int j, float* out) { *out = w.wave_hgt(i, j); });
  write_dataset(h, "Height", false, time);
  fill_cells(1, [&w](int i, int j, float* out) { *out = w.wave_per(i, j); });
  write_dataset(h, "Period", false, time);
  fill_cells(1, [](int i, int j, float* out) { *out = map_direction(i, j); });
  write_dataset(h, "Direction", false, time);
  if (o.ibk >= 1) {
    if (o.ibk == 1)
      fill_cells(1, [&w](int i, int j, float* out) { *out = static_cast<float>(w.brk_flag(i, j)); });
    else
      fill_cells(1, [&w](int i, int j, float* out) { *out = w.brk_diss(i, j); });
    write_dataset(h, "Breaking_Dissipation", false, time);
  }
  if (steered) {
    if (sedpar.CALC_SEDIMENT_TRANSPORT) {
      fill_grid_plane(w.depth0);
      write_dataset(h, "Depth", false, time);
    }
    fill_grid_plane(w.wlev);
    write_dataset(h, "Water_Level", false, time);
    const int n = wave_user_ni() * wave_user_nj();
    w.olva_values.resize(2 * static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) to_map(w.flowu.data()[k], w.flowv.data()[k], &w.olva_values[2 * static_cast<size_t>(k)]);
    write_dataset(h, "Currents", true, time);
  }

  const int data_closed = ovCloseGroup(h.data);
  h.data = -1;
  const int file_closed = ovCloseFile(h.file);
  h.file = -1;
  if (data_closed < 0 || file_closed < 0) fatal_stop(Channel::Both, write_failed_lines("Dataset"), "", false);
  if (!created.temp.empty()) {
    const bool committed = commit_temp_file(created.temp, name);
    created.temp.clear();
    if (!committed) fatal_stop(Channel::Both, write_failed_lines("Dataset"), "", false);
  }
}

}  // namespace tav
