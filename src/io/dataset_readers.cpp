// Cell dataset readers. Each call opens the file read-only, reads one row of one dataset group
// (step 1, step k or the last step) into a scratch row of dataset points, closes the file and only
// then maps the row onto the active cells: a read that fails at any step returns its status with
// the caller's arrays untouched. On a grid point f goes to cell indmap(f); on a mesh each cell
// takes the plain mean of its corner nodes.
#include <string>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "datafile/olva.h"
#include "grid/grid.h"
#include "io/datasets.h"
#include "numerics/intp_lib.h"
#include "services/lagrange.h"

namespace tav {

namespace {

// The file and group of one read, released when the reader leaves (the group first).
struct ReadHandles {
  OvFileCloser file;
  OvGroupCloser group;
};

int open_for_reading(const std::string& file, const std::string& group_path, ReadHandles& h) {
  hid_t f = -1;
  const hid_t r = ovOpenFile(rtrim(file), true, f);
  if (r < 0) return static_cast<int>(r);
  h.file.file = f;
  hid_t g = -1;
  const hid_t rg = ovOpenGroup(f, rtrim(group_path), g);
  if (rg < 0) return static_cast<int>(rg);
  h.group.group = g;
  return 0;
}

enum class Which { First, Given, Last };

// One row of ncomp components per dataset point into row (ncellsfull * ncomp values). `k` is the
// step for Which::Given and is set to the step read; with `want_time` its time is read as well.
int read_row(const std::string& file, const std::string& path, int ncomp, Which which, int& k, bool want_time,
             double& time, float* row) {
  ReadHandles h;
  int s = open_for_reading(file, path, h);
  if (s < 0) return s;
  int nsteps = 0;
  if (which == Which::Last || want_time) {
    s = ovCountTimeSteps(h.group.group, nsteps);
    if (s < 0) return s;
  }
  const int step = which == Which::First ? 1 : which == Which::Last ? nsteps : k;
  const int n = grid.ncellsfull;
  s = ncomp == 1 ? ovReadScalarStep(h.group.group, step, n, row) : ovReadVectorStep(h.group.group, step, n, ncomp, row);
  if (s < 0) return s;
  if (want_time) {
    if (step < 1 || step > nsteps) return kOvWrongCount;
    std::vector<double> times(static_cast<size_t>(nsteps));
    s = ovReadTimes(h.group.group, nsteps, times.data());
    if (s < 0) return s;
    time = times[static_cast<size_t>(step - 1)];
  }
  k = step;
  return 0;
}

void scalar_reader(const std::string& file, const std::string& path, Which which, int& k, bool want_time,
                   float& time, Array1<float>& values, int& status) {
  Array1<float> row(grid.ncellsfull);
  double t = 0.0;
  int step = k;
  status = read_row(file, path, 1, which, step, want_time, t, row.data());
  if (status < 0) return;
  if (grid.npolycells > 0)
    INTP_NODE2CELL_SCAL(row, values);
  else
    FULL2ACT_SCAL(row, values);
  k = step;
  if (want_time) time = static_cast<float>(t);
}

void vector_reader(const std::string& file, const std::string& path, Which which, int& k, bool want_time,
                   float& time, Array1<float>& u, Array1<float>& v, int& status) {
  Array2<float> row(2, grid.ncellsfull);
  double t = 0.0;
  int step = k;
  status = read_row(file, path, 2, which, step, want_time, t, row.data());
  if (status < 0) return;
  if (grid.npolycells > 0)
    INTP_NODE2CELL_VEC(row, u, v);
  else
    FULL2ACT_VEC(row, u, v);
  k = step;
  if (want_time) time = static_cast<float>(t);
}

}  // namespace

void READ_SCAL_DSET(const std::string& file, const std::string& path, Array1<float>& values, int& status) {
  int k = 1;
  float t = 0.0f;
  scalar_reader(file, path, Which::First, k, false, t, values, status);
}

void READ_SCAL_DSET_TIME(const std::string& file, const std::string& path, int k, float& time,
                         Array1<float>& values, int& status) {
  scalar_reader(file, path, Which::Given, k, true, time, values, status);
}

void READ_SCAL_DSET_LAST(const std::string& file, const std::string& path, int& k, Array1<float>& values,
                         float& time, int& status) {
  scalar_reader(file, path, Which::Last, k, true, time, values, status);
}

void READ_VEC_DSET(const std::string& file, const std::string& path, Array1<float>& u, Array1<float>& v,
                   int& status) {
  int k = 1;
  float t = 0.0f;
  vector_reader(file, path, Which::First, k, false, t, u, v, status);
}

void READ_VEC_DSET_TIME(const std::string& file, const std::string& path, int k, float& time, Array1<float>& u,
                        Array1<float>& v, int& status) {
  vector_reader(file, path, Which::Given, k, true, time, u, v, status);
}

void READ_VEC_DSET_LAST(const std::string& file, const std::string& path, int& k, Array1<float>& u,
                        Array1<float>& v, float& time, int& status) {
  vector_reader(file, path, Which::Last, k, true, time, u, v, status);
}

void READ_DSET_1D(const std::string& file, const std::string& group, const std::string& name, int& n,
                  Array1<float>& values, int& status) {
  // A series that was not read must not look like one: no count, no values.
  n = 0;
  values.resize(0);
  ReadHandles h;
  status = open_for_reading(file, group, h);
  if (status < 0) return;
  int count = -1;
  status = ovGetPropertyCount(h.group.group, rtrim(name), count);
  if (status >= 0 && count < 0) status = kOvFailure;
  if (status < 0) return;
  Array1<float> read(count);
  if (count > 0) {
    status = ovReadFloatProperty(h.group.group, rtrim(name), count, read.data());
    if (status < 0) return;
  }
  values = std::move(read);
  n = count;
}

void read_dset_series(const std::string& file, const std::string& group, const std::string& name, int& n,
                      Array1<float>& times, Array1<float>& values) {
  int nt = 0, nv = 0, status = 0;
  READ_DSET_1D(file, group, "Times", nt, times, status);
  if (status < 0) DSET_NOT_FOUND(file, group, "Times");
  READ_DSET_1D(file, group, name, nv, values, status);
  if (status < 0) DSET_NOT_FOUND(file, group, name);
  if (nt != nv) {
    fatal_stop(Channel::Both,
               {"ERROR: Series datasets Times and " + rtrim(name) + " differ in length: " + std::to_string(nt) +
                    " and " + std::to_string(nv),
                " File: " + rtrim(file), " Path: " + rtrim(group)},
               kPressAnyKeyListed);
  }
  check_series_times(rtrim(file) + " " + rtrim(group), nt, times.data());
  n = nt;
}

void DSET_NOT_FOUND(const std::string& file, const std::string& path, const std::string& label) {
  fatal_stop(Channel::Both,
             {"ERROR: Dataset " + rtrim(label) + " not found", " File: " + rtrim(file), " Path: " + rtrim(path)},
             kPressAnyKeyListed);
}

}  // namespace tav
