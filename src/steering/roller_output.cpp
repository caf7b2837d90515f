// ROLLER_WRITE: one step of the roller's four datasets in the group "Dataset" of the wave model's
// OLVA file, beside the wave model's own datasets of the same wave run and with the same time,
// hours since the coupled start. The file is opened and closed around the call, so it is complete
// between wave runs. Every write is checked: one that fails stops the run naming the dataset,
// rather than leave a file that silently lacks a step.
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "datafile/olva.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "wave/wave.h"

namespace tav {

namespace {

// The handles of one call, released on every way out (a stop included).
struct Handles {
  hid_t file = -1, data = -1, dset = -1;
  Handles() = default;
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  ~Handles() {
    if (dset >= 0) ovCloseGroup(dset);
    if (data >= 0) ovCloseGroup(data);
    if (file >= 0) ovCloseFile(file);
  }
};

[[noreturn]] void write_failed(const std::string& name) {
  fatal_stop(Channel::Both, {"ERROR: COULD NOT WRITE DATASET - " + name}, "", false);
}

// One dataset: opened, or created with its reference time and location attributes; then the step
// in roller_work.values appended at `time`. A dataset that cannot be created stops with the pause,
// except "Dissipation", which stops at once.
void write_dataset(Handles& h, const std::string& name, bool vector, double time) {
  const int n = coupling.nijw;
  h.dset = -1;
  if (ovOpenGroup(h.data, name, h.dset) < 0) {
    h.dset = -1;
    const hid_t made = vector ? ovCreateVectorDataset(h.data, name, "none", "Hours", 0, h.dset)
                              : ovCreateScalarDataset(h.data, name, "none", "Hours", 0, h.dset);
    if (made <= 0) {
      h.dset = -1;
      if (name == "Dissipation") fatal_stop(Channel::Both, {"COULD NOT CREATE DATASET - " + name}, "", false);
      fatal_stop(Channel::Both, {"COULD NOT CREATE DATASET - " + name}, kPressAnyKeyAtMargin);
    }
    con("CREATED DATASET - " + name);
    if (ovWriteReftime(h.dset, flow_time.reftime) < 0) write_failed(name);
    const int loc = vector ? ovWriteDatasetLocationIJ(h.dset, 3, 4) : ovWriteDatasetLocation(h.dset, 0);
    if (loc < 0) write_failed(name);
  } else {
    // A dataset an earlier run left with another grid would take the step only in part.
    int count = 0, components = 0;
    if (ovGetNumValues(h.dset, count) >= 0 && count != n) write_failed(name);
    if (vector && ovGetNumComponents(h.dset, components) >= 0 && components != 2) write_failed(name);
  }
  const float* v = roller_work.values.data();
  const int r = vector ? ovAppendVectorStep(h.dset, time, n, 2, v) : ovAppendScalarStep(h.dset, time, n, v);
  if (r < 0) write_failed(name);
  const int closed = ovCloseGroup(h.dset);
  h.dset = -1;
  if (closed < 0) write_failed(name);
}

}  // namespace

void ROLLER_WRITE() {
  const ROLLER_DATA& r = roller;
  const int n = coupling.nijw;
  std::vector<float>& v = roller_work.values;
  // Beside the wave model's steps: in the held file of a steered set-up's first wave run.
  const std::string name = rtrim(wave.files.olva), place = rtrim(wave_olva_file_for_writing());
  // Hours since the coupled start, formed in single precision as the wave model's own datasets.
  const float hours = static_cast<float>(steering.nwaverec - 1) * steering.steerint / 3600.0f;
  const double time = static_cast<double>(hours);

  ovInitialize();
  Handles h;
  if (ovOpenFile(place, false, h.file) < 0) {
    h.file = -1;
    con("");
    if (ovCreateFile(place, false, h.file) < 0) {
      h.file = -1;
      fatal_stop(Channel::Both, {"ERROR CREATING OLVA FILE " + name}, kPressAnyKeyAtMargin);
    }
    con("BINARY FILE CREATED: " + name);
  }
  if (ovOpenGroup(h.file, "Dataset", h.data) < 0) {
    h.data = -1;
    if (ovCreateGenericGroup(h.file, "Dataset", h.data) < 0) {
      h.data = -1;
      fatal_stop(Channel::Both, {"COULD NOT CREATE DATASET - Dataset"}, kPressAnyKeyAtMargin);
    }
  }

  // Values in the wave grid's storage order, i fastest.
  v.resize(2 * static_cast<size_t>(n));
  const float* E = r.Er2w.data();
  const float* fx = r.Frxw.data();
  const float* fy = r.Fryw.data();
  for (int k = 0; k < n; ++k) v[static_cast<size_t>(k)] = 0.5f * E[k];
  write_dataset(h, "Roller_Energy", false, time);
  for (int k = 0; k < n; ++k) v[static_cast<size_t>(k)] = std::sqrt(fx[k] * fx[k] + fy[k] * fy[k]);
  write_dataset(h, "Roller_Stress_Mag", false, time);
  const float* diss = wavegrid.wdissip.data();
  for (int k = 0; k < n; ++k) v[static_cast<size_t>(k)] = diss[k];
  write_dataset(h, "Dissipation", false, time);
  for (int k = 0; k < n; ++k) {
    v[2 * static_cast<size_t>(k)] = fx[k];
    v[2 * static_cast<size_t>(k) + 1] = fy[k];
  }
  write_dataset(h, "Roller_Stress", true, time);

  const int data_closed = ovCloseGroup(h.data);
  h.data = -1;
  const int file_closed = ovCloseFile(h.file);
  h.file = -1;
  if (data_closed < 0 || file_closed < 0) write_failed("Dataset");
}

}  // namespace tav
