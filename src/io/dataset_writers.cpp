// Cell dataset writers. Each call maps the cells to one row of dataset points, opens the file
// (creating it when it does not exist), creates the dataset group the first time its path is met,
// appends the row and closes the file, so the file is complete between calls. Every status is
// checked: output that cannot be written stops the run naming the dataset and its file,
// rather than going missing. An existing file that does not open as an OLVA file is left alone.
#include <cmath>
#include <string>

#include "core/array.h"
#include "core/console.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "datafile/olva.h"
#include "grid/grid.h"
#include "io/io.h"
#include "numerics/intp_lib.h"
#include "services/run_records.h"

namespace tav {

namespace {

// The dataset that could not be created or written and its file, on the console and in the log,
// before the stop's pointer to the log (kSeeLog): a user who sees only the console must learn
// which file failed (a missing directory, a full disk).
void log_dataset_failure(const char* what, const std::string& path, const std::string& file) {
  DiagBlock log;
  both(std::string("ERROR: COULD NOT ") + what + " DATASET - " + path);
  both(" File: " + file);
}
constexpr std::string_view kSeeLog = "ERROR: See TAV_DIAG.txt";

// The handles of one write, released on every way out (a stop included).
struct WriteHandles {
  hid_t file = -1, group = -1, props = -1;
  WriteHandles() = default;
  WriteHandles(const WriteHandles&) = delete;
  WriteHandles& operator=(const WriteHandles&) = delete;
  ~WriteHandles() {
    if (props >= 0) ovCloseGroup(props);
    if (group >= 0) ovCloseGroup(group);
    if (file >= 0) ovCloseFile(file);
  }
  // Closes in order; false when any close fails (the file's close writes what is buffered).
  bool close() {
    bool ok = true;
    for (hid_t* g : {&props, &group}) {
      if (*g >= 0 && ovCloseGroup(*g) < 0) ok = false;
      *g = -1;
    }
    if (file >= 0 && ovCloseFile(file) < 0) ok = false;
    file = -1;
    return ok;
  }
};

// A new dataset group carries its units, "Hours", the compression setting, the reference time,
// the null value (before the first step, so that the extremes leave it out) and where its values
// sit: at cells, and for vectors in the grid's local axes.
void create_dataset(WriteHandles& h, const std::string& path, bool vector, const std::string& units,
                    const std::string& file) {
  h.group = -1;
  const hid_t g = vector ? ovCreateVectorDataset(h.file, path, rtrim(units), "Hours", output.compression, h.group)
                         : ovCreateScalarDataset(h.file, path, rtrim(units), "Hours", output.compression, h.group);
  if (g <= 0) {
    h.group = -1;
    log_dataset_failure("CREATE", path, file);
    fatal_stop(Channel::Both, {kSeeLog}, kPressReturn);
  }
  const float null_value = kNullValue;
  bool ok = ovWriteReftime(h.group, flow_time.reftime) >= 0 && ovOpenPropertyGroup(h.group, h.props) >= 0 &&
            ovWriteFloatProperty(h.props, "nullvalue", 1, &null_value, -1) >= 0;
  if (ok && vector) ok = ovWriteLocalCoords(h.group) >= 0 && ovWriteDatasetLocationIJ(h.group, 0, 0) >= 0;
  if (ok && !vector) ok = ovWriteDatasetLocation(h.group, 0) >= 0;
  if (!ok) {
    log_dataset_failure("WRITE", path, file);
    fatal_stop(Channel::Both, {kSeeLog}, kPressReturn);
  }
}

// An existing dataset takes only rows of its own width: the library would lengthen "Times"
// before refusing the row, so a mismatch is caught before anything is written.
bool takes_rows(hid_t group, int n, bool vector) {
  int count = 0, c = 0;
  if (ovGetNumValues(group, count) >= 0 && count != n) return false;
  return !vector || ovGetNumComponents(group, c) < 0 || c == 2;
}

// A file created under a temporary name, removed when a stop leaves it unfinished.
struct NewFile {
  std::string temp;
  ~NewFile() {
    if (!temp.empty()) remove_file(temp);
  }
};

// Opens or creates file and dataset, then appends one step with `append(group)`. A new file is
// built under a temporary name beside it and renamed into place once closed: a run killed while
// it writes the first step of a file leaves no half-made file (later steps are appended in place).
template <typename Append>
void append_step(const std::string& file_name, const std::string& group, const std::string& name, bool vector,
                 const std::string& units, Append append) {
  const std::string file = rtrim(file_name);
  const std::string path = rtrim(group) + rtrim(name);
  NewFile created;
  WriteHandles h;
  if (ovOpenFile(file, false, h.file) < 0) {
    h.file = -1;
    if (!path_exists(file)) {
      created.temp = temp_name_for(file);
      if (path_exists(created.temp)) remove_file(created.temp);
    }
    if (ovCreateFile(created.temp.empty() ? file : created.temp, false, h.file) < 0) {
      h.file = -1;
      log_dataset_failure("WRITE", path, file);
      fatal_stop(Channel::Both, {kSeeLog}, kPressReturn);
    }
  }
  if (ovOpenGroup(h.file, path, h.group) < 0) {
    create_dataset(h, path, vector, units, file);
  } else if (!takes_rows(h.group, grid.ncellsfull, vector)) {
    log_dataset_failure("WRITE", path, file);
    fatal_stop(Channel::Both, {kSeeLog}, kPressReturn);
  }
  if (append(h.group) < 0 || !h.close()) {
    log_dataset_failure("WRITE", path, file);
    fatal_stop(Channel::Both, {kSeeLog}, kPressReturn);
  }
  if (!created.temp.empty()) {
    const bool committed = commit_temp_file(created.temp, file);
    created.temp.clear();  // renamed, or removed by the failed commit
    if (!committed) {
      log_dataset_failure("WRITE", path, file);
      fatal_stop(Channel::Both, {kSeeLog}, kPressReturn);
    }
  }
}

}  // namespace

void WRITE_SCAL_DSET(const std::string& file, const std::string& group, const std::string& name,
                     const Array1<float>& values, const std::string& units, float timehrs, int iflag) {
  Array1<float> row;
  if (grid.npolycells > 0) {
    row.resize(grid.ncellsfull);
    INTP_CELL2NODE_SCAL(values, row, iflag);
  } else {
    ACT2FULL_SCAL(values, row, iflag);
  }
  append_step(file, group, name, false, units, [&](hid_t g) {
    return ovAppendScalarStep(g, static_cast<double>(timehrs), grid.ncellsfull, row.data());
  });
}

void WRITE_VEC_DSET(const std::string& file, const std::string& group, const std::string& name,
                    const Array1<float>& u, const Array1<float>& v, const std::string& units, float timehrs,
                    int iflag) {
  Array2<float> row;
  if (grid.npolycells > 0) {
    row.resize(2, grid.ncellsfull);
    INTP_CELL2NODE_VEC(u, v, row, iflag);
  } else {
    ACT2FULL_VEC(u, v, row, iflag);
  }
  // The extremes are those of the speeds of the points that hold a value: a dry or inactive
  // point is no speed of 0.
  double smin = 0.0, smax = -1.0;
  for (int m = 1; m <= grid.ncellsfull; ++m) {
    const float a = row(1, m), b = row(2, m);
    if (a == kNullValue || b == kNullValue || std::isnan(a) || std::isnan(b)) continue;
    const double s = static_cast<double>(a) * a + static_cast<double>(b) * b;
    if (smax < 0.0 || s < smin) smin = s;
    if (s > smax) smax = s;
  }
  const float vmin = smax < 0.0 ? kNullValue : static_cast<float>(std::sqrt(smin));
  const float vmax = smax < 0.0 ? kNullValue : static_cast<float>(std::sqrt(smax));
  append_step(file, group, name, true, units, [&](hid_t g) {
    return ovAppendVectorStepMinMax(g, static_cast<double>(timehrs), grid.ncellsfull, 2, row.data(), vmin, vmax);
  });
}

}  // namespace tav
