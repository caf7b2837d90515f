// Forcing series of the boundaries: the kind of file from its extension, then the dataset and
// text-series readers of the io module; per-cell series read dataset by dataset from one open
// OLVA group.
#include "boundary/bound_series.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "datafile/olva.h"
#include "grid/grid.h"
#include "io/datasets.h"
#include "services/lagrange.h"
#include "services/paths.h"
#include "services/run_records.h"

namespace tav {

namespace {

enum class SeriesKind { Olva, Xys, Tsd, Other };

// Case-sensitive, by leading characters: "h5" (two), "xys" or "tsd" (three).
SeriesKind series_kind(const std::string& file) {
  std::string ext;
  PATH_EXT(rtrim(file), ext);
  if (ext.starts_with("h5")) return SeriesKind::Olva;
  if (ext.starts_with("xys")) return SeriesKind::Xys;
  if (ext.starts_with("tsd")) return SeriesKind::Tsd;
  return SeriesKind::Other;
}

[[noreturn]] void unsupported(const std::string& file) {
  fatal_stop(Channel::Both, {"ERROR: Unsupported time-series file type", " File: " + rtrim(file)},
             kPressAnyKeyAtMargin);
}

// "Times" of a group of per-cell series.
void read_times(const std::string& file, const std::string& path, int& n, Array1<float>& times) {
  int status = 0;
  READ_DSET_1D(file, path, "Times", n, times, status);
  if (status < 0) DSET_NOT_FOUND(file, path, "Times");
  check_series_times(rtrim(file) + " " + rtrim(path), n, times.data());
}

// The full-grid ID that names a boundary cell's dataset; on a mesh the element's number in the file.
std::string cell_dataset(const char* prefix, int cell) { return prefix + std::to_string(shown_cell_id(cell)); }

// One OLVA group of per-cell series and its subgroups, open for the reads of one reader. A file,
// group or subgroup that does not open makes every read from it fail, which the reader reports
// with the dataset it looked for.
class CellSeriesGroup {
 public:
  CellSeriesGroup(const std::string& file, const std::string& path, int n)
      : file_(rtrim(file)), path_(rtrim(path)), n_(n) {
    hid_t f = -1;
    if (ovOpenFile(file_, true, f) >= 0) closer_.file = f;
    if (closer_.file >= 0 && ovOpenGroup(closer_.file, path_, group_) < 0) group_ = -1;
  }
  ~CellSeriesGroup() {
    for (hid_t g : subgroups_) ovCloseGroup(g);
    if (group_ >= 0) ovCloseGroup(group_);
  }
  CellSeriesGroup(const CellSeriesGroup&) = delete;
  CellSeriesGroup& operator=(const CellSeriesGroup&) = delete;

  // A subgroup of the path group; -1 when it is not there.
  hid_t subgroup(const char* name) {
    hid_t g = -1;
    if (group_ < 0 || ovOpenGroup(group_, name, g) < 0) return -1;
    subgroups_.push_back(g);
    return g;
  }

  // The n values of dataset `name` in subgroup g (called `side`); false when it is missing or
  // unreadable. A dataset of another length than "Times" stops the run.
  bool read(hid_t g, const char* side, const std::string& name, std::vector<float>& out) {
    int count = -1;
    if (g < 0 || ovGetPropertyCount(g, name, count) < 0) return false;
    if (count != n_)
      fatal_stop(Channel::Both,
                 {"ERROR: Dataset " + std::string(side) + "/" + name + " has " + std::to_string(count) +
                      " values; Times has " + std::to_string(n_),
                  " File: " + file_, " Path: " + path_},
                 kPressAnyKeyListed);
    out.assign(static_cast<size_t>(n_), 0.0f);
    return n_ == 0 || ovReadFloatProperty(g, name, n_, out.data()) >= 0;
  }

  const std::string& file() const { return file_; }
  const std::string& path() const { return path_; }

 private:
  std::string file_, path_;
  int n_;
  OvFileCloser closer_;
  hid_t group_ = -1;
  std::vector<hid_t> subgroups_;
};

// The velocity reader's report of a failed "Right", "Top" or "Bottom" read; the file, path and
// dataset follow the system's line so that the user can find what is missing.
[[noreturn]] void vel_read_error(const CellSeriesGroup& s, const char* side, const std::string& name) {
  fatal_stop(Channel::Both,
             {"ERROR reading Multiple WSE-Vel BC at", " File: " + s.file(), " Path: " + s.path(),
              " Dataset: " + std::string(side) + "/" + name},
             kPressAnyKeyAtMargin);
}

void copy_column(const std::vector<float>& a, Array2<float>& table, int i) {
  for (int t = 1; t <= table.size1(); ++t) table(t, i) = a[static_cast<size_t>(t - 1)];
}

bool same_time(float a, float b) {
  return std::fabs(a - b) <= 1e-5f * std::max({1.0f, std::fabs(a), std::fabs(b)});
}

}  // namespace

void READ_FLUX_SERIES(const std::string& file, const std::string& path, int& npoints, Array1<float>& times,
                      Array1<float>& values) {
  switch (series_kind(file)) {
    case SeriesKind::Olva:
      read_dset_series(file, path, "Flow", npoints, times, values);
      return;
    case SeriesKind::Xys:
      READ_XYS(file, npoints, times, values);
      return;
    default:
      unsupported(file);
  }
}

void READ_WSE_SERIES(const std::string& file, const std::string& path, int& npoints, Array1<float>& times,
                     Array1<float>& values) {
  switch (series_kind(file)) {
    case SeriesKind::Olva:
      read_dset_series(file, path, "WaterLevel", npoints, times, values);
      return;
    case SeriesKind::Xys:
      READ_XYS(file, npoints, times, values);
      return;
    case SeriesKind::Tsd: {
      std::string name1, name2;
      int nval = 0, nrec = 0;
      double start = 0.0;
      Array1<float> secs;
      Array2<float> table;
      READ_TSD(file, name1, name2, nval, nrec, start, secs, table);
      if (nval < 1)
        fatal_stop(Channel::Both, {"ERROR: Time-series file " + rtrim(file) + " has no value column"},
                   kPressAnyKeyAtMargin);
      // The offset between the two starts in double: day numbers near 45000 keep only minutes
      // in single precision.
      const double offset = 24.0 * (start - flow_time.startjday);
      Array1<float> t(nrec), v(nrec);
      for (int i = 1; i <= nrec; ++i) {
        t(i) = static_cast<float>(offset + static_cast<double>(secs(i)) / 3600.0);
        v(i) = table(i, 1);
      }
      npoints = nrec;
      times = std::move(t);
      values = std::move(v);
      return;
    }
    default:
      unsupported(file);
  }
}

void READ_MULTI_WSE_SERIES(const std::string& file, const std::string& path, int nbcells, const Array1<int>& bcells,
                           int& npoints, Array1<float>& times, Array2<float>& values) {
  if (series_kind(file) != SeriesKind::Olva) unsupported(file);
  int n = 0;
  Array1<float> t;
  read_times(file, path, n, t);
  Array2<float> w(n, nbcells);
  {
    CellSeriesGroup s(file, path, n);
    const hid_t wse = s.subgroup("WSE");
    std::vector<float> a;
    for (int i = 1; i <= nbcells; ++i) {
      const std::string name = cell_dataset("WaterLevel_", bcells(i));
      if (!s.read(wse, "WSE", name, a)) DSET_NOT_FOUND(file, path, name);
      copy_column(a, w, i);
    }
  }
  npoints = n;
  times = std::move(t);
  values = std::move(w);
}

void READ_MULTI_VEL_SERIES(const std::string& file, const std::string& path, int nbcells, const Array1<int>& bcells,
                           int& npoints, Array1<float>& times, Array2<float>& u, Array2<float>& v) {
  if (series_kind(file) != SeriesKind::Olva) unsupported(file);
  int n = 0;
  Array1<float> t;
  read_times(file, path, n, t);
  Array2<float> uu(n, nbcells), vv(n, nbcells);
  {
    CellSeriesGroup s(file, path, n);
    const hid_t left = s.subgroup("Left"), right = s.subgroup("Right");
    const hid_t top = s.subgroup("Top"), bottom = s.subgroup("Bottom");
    std::vector<float> a, b;
    for (int i = 1; i <= nbcells; ++i) {
      const std::string name = cell_dataset("Velocity_", bcells(i));
      if (!s.read(left, "Left", name, a)) DSET_NOT_FOUND(file, path, name);
      copy_column(a, uu, i);
      if (!s.read(right, "Right", name, a)) vel_read_error(s, "Right", name);
      if (!s.read(top, "Top", name, b)) vel_read_error(s, "Top", name);
      copy_column(b, vv, i);
      if (!s.read(bottom, "Bottom", name, b)) vel_read_error(s, "Bottom", name);
      // Face values averaged to the cell.
      for (int k = 1; k <= n; ++k) {
        uu(k, i) = (uu(k, i) + a[static_cast<size_t>(k - 1)]) * 0.5f;
        vv(k, i) = (vv(k, i) + b[static_cast<size_t>(k - 1)]) * 0.5f;
      }
    }
  }
  npoints = n;
  times = std::move(t);
  u = std::move(uu);
  v = std::move(vv);
}

void READ_MULTI_WSEVEL_SERIES(const std::string& wsefile, const std::string& wsepath, const std::string& velfile,
                              const std::string& velpath, int nbcells, const Array1<int>& bcells, int& npoints,
                              Array1<float>& times, Array2<float>& wse, Array2<float>& u, Array2<float>& v) {
  int nw = 0, nv = 0;
  Array1<float> tw, tv;
  Array2<float> w, uu, vv;
  READ_MULTI_WSE_SERIES(wsefile, wsepath, nbcells, bcells, nw, tw, w);
  READ_MULTI_VEL_SERIES(velfile, velpath, nbcells, bcells, nv, tv, uu, vv);
  bool same = nw == nv;
  for (int k = 1; k <= nw && same; ++k) same = same_time(tw(k), tv(k));
  if (!same)
    fatal_stop(Channel::Both,
               {"ERROR: The water-level and velocity series of a boundary have different times",
                " Water level: " + std::to_string(nw) + " times, File: " + rtrim(wsefile) + " Path: " + rtrim(wsepath),
                " Velocity:    " + std::to_string(nv) + " times, File: " + rtrim(velfile) + " Path: " + rtrim(velpath)},
               kPressAnyKeyListed);
  npoints = nv;
  times = std::move(tv);
  wse = std::move(w);
  u = std::move(uu);
  v = std::move(vv);
}

}  // namespace tav
