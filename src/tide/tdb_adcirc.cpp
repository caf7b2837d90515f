#include "tide/tdb_adcirc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "numerics/intp_points.h"
#include "services/run_records.h"
#include "tide/adcirc_mesh.h"

namespace tav {

namespace {

constexpr int kNameLen = 6;               // constituent names are their first six characters
constexpr float kRadPerSecToDegPerHour = 206264.8f;
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

// A text file read forward through a buffer, one line at a time, without holding more than the
// buffer (and the longest line). Lines come without their end ("\n", or "\r\n").
class LineStream {
 public:
  explicit LineStream(const std::string& path) : f_(std::fopen(path.c_str(), "rb")), buf_(1 << 20) {}
  ~LineStream() {
    if (f_) std::fclose(f_);
  }
  LineStream(const LineStream&) = delete;
  LineStream& operator=(const LineStream&) = delete;

  bool is_open() const { return f_ != nullptr; }
  bool read_error() const { return error_; }
  // Lines returned so far (the number of the last one).
  long line_number() const { return lines_; }

  // The next line, valid until the next call; false at the end of the file.
  bool next(std::string_view& line) {
    for (;;) {
      const char* b = buf_.data() + begin_;
      if (const void* nl = std::memchr(b, '\n', end_ - begin_)) {
        const size_t len = static_cast<size_t>(static_cast<const char*>(nl) - b);
        begin_ += len + 1;
        return take(line, b, len);
      }
      if (eof_) {
        if (begin_ == end_) return false;
        const size_t len = end_ - begin_;
        begin_ = end_;
        return take(line, b, len);
      }
      fill();
    }
  }

 private:
  bool take(std::string_view& line, const char* b, size_t len) {
    if (len > 0 && b[len - 1] == '\r') --len;
    line = std::string_view(b, len);
    ++lines_;
    return true;
  }
  // Moves the unfinished line to the front (growing the buffer when it fills it) and reads more.
  void fill() {
    const size_t rest = end_ - begin_;
    if (begin_ > 0) std::memmove(buf_.data(), buf_.data() + begin_, rest);
    begin_ = 0;
    end_ = rest;
    if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
    const size_t got = std::fread(buf_.data() + end_, 1, buf_.size() - end_, f_);
    end_ += got;
    if (got == 0) {
      eof_ = true;
      error_ = std::ferror(f_) != 0;
    }
  }

  std::FILE* f_;
  std::vector<char> buf_;
  size_t begin_ = 0, end_ = 0;
  bool eof_ = false, error_ = false;
  long lines_ = 0;
};

[[noreturn]] void tdb_fail(const std::string& file, const std::string& what) {
  fatal_stop(Channel::Console, {"ERROR: Could not read Tidal Database File: " + file, " " + what},
             kPressAnyKeyAtMargin);
}

// One list-directed read of the file's head: `fields` reads its items from a ListReader over as
// many lines as they need (a short line continues on the next). Returns the read's status.
template <typename Fields>
int read_head(LineStream& s, Fields fields) {
  std::string text;
  std::string_view line;
  while (s.next(line)) {
    text += ' ';
    text += line;
    ListReader r(text);
    fields(r);
    if (r.status() != kReadEnd) return r.status();
  }
  return kReadEnd;
}

// The node number at the head of line a: digits by from_chars, anything unusual (a sign, a
// repeat count) by the list-directed read. False when there is no integer.
bool node_number(std::string_view line, long long& n) {
  size_t p = 0;
  while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
  const char* end = line.data() + line.size();
  const auto [ptr, ec] = std::from_chars(line.data() + p, end, n);
  if (ec == std::errc() && (ptr == end || *ptr == ' ' || *ptr == ',' || *ptr == '\t')) return true;
  ListReader r(line);
  r.read(n);
  return r.ok();
}

// The NCON pairs of a record line into pairs[0 .. 2 NCON), after the node number on line a.
// Returns the read's status (kReadEnd: the line is short).
int read_pairs(std::string_view line, bool with_node, int ncon, std::vector<float>& pairs) {
  ListReader r(line);
  if (with_node) {
    long long node = 0;
    r.read(node);
  }
  for (int k = 0; k < 2 * ncon && r.ok(); ++k) r.read(pairs[static_cast<size_t>(k)]);
  return r.status();
}

std::string constituent_name(std::string_view s) { return rtrim(s.substr(0, std::min(s.size(), size_t{kNameLen}))); }

}  // namespace

bool tdb_adcirc_files(const std::string& dbname, const std::string& dbpath, std::string& grd, std::string& tdb) {
  std::string base;
  if (dbname.compare(0, 6, "EC2001") == 0) {
    base = "ec2001";
  } else if (dbname.compare(0, 9, "ENPAC2003") == 0) {
    base = "enpac2003";
  } else {
    return false;
  }
  const std::string dir = rtrim(dbpath);
  grd = dir + base + ".grd";
  tdb = dir + base + ".tdb";
  return true;
}

void TDB_READ_TDB(const std::string& file_name, int npsub, const Array1<int>& nodemap, int nreq,
                  const Array1<std::string>& reqnames, int& nused, Array1<std::string>& names,
                  Array1<float>& speeds, Array2<float>& amp, Array2<float>& pha, TDB_VELOCITY* vel) {
  const std::string file = rtrim(file_name);
  if (const std::string problem = input_file_problem(file); !problem.empty()) tdb_fail(file, "The file " + problem);
  LineStream s(file);
  if (!s.is_open()) tdb_fail(file, "The file cannot be opened");
  auto head_fail = [&](int status, const std::string& what) {
    if (s.read_error()) tdb_fail(file, "The file cannot be read");
    tdb_fail(file, (status == kReadEnd ? "The file ends in " : "Line " + std::to_string(s.line_number()) + ": ") +
                       what);
  };

  // The constituents, then the node count. No limit on their number: the layout has none.
  int ncon = 0;
  if (int st = read_head(s, [&](ListReader& r) { r.read(ncon); }); st != kReadOk)
    head_fail(st, "the constituent count");
  if (ncon < 0) tdb_fail(file, "The constituent count is negative: " + std::to_string(ncon));
  std::vector<std::string> fnames;
  std::vector<float> fspeeds;
  for (int k = 1; k <= ncon; ++k) {
    float freq = 0.0f, skip1 = 0.0f, skip2 = 0.0f;
    std::string name;
    if (int st = read_head(s, [&](ListReader& r) { r.read(freq).read(skip1).read(skip2).read(name, kNameLen); });
        st != kReadOk)
      head_fail(st, "constituent line " + std::to_string(k));
    fnames.push_back(constituent_name(name));
    fspeeds.push_back(freq * kRadPerSecToDegPerHour);
  }
  int npdb = 0;
  if (int st = read_head(s, [&](ListReader& r) { r.read(npdb); }); st != kReadOk)
    head_fail(st, "the node record count");
  if (npdb < 0) tdb_fail(file, "The node record count is negative: " + std::to_string(npdb));

  // The constituents taken, in the order asked for (the file's order when none is asked for).
  std::vector<int> idx;
  if (nreq > 0) {
    for (int q = 1; q <= nreq; ++q) {
      const std::string want = constituent_name(reqnames(q));
      const auto it = std::find(fnames.begin(), fnames.end(), want);
      if (it != fnames.end()) {
        idx.push_back(static_cast<int>(it - fnames.begin()));
      } else {
        both("WARNING: Constituent " + pad(want, kNameLen) + " missing");
        both("  Skipping constinutent");
      }
    }
  } else {
    for (int k = 0; k < ncon; ++k) idx.push_back(k);
  }
  nused = static_cast<int>(idx.size());
  names.resize(nused);
  speeds.resize(nused);
  for (int m = 1; m <= nused; ++m) {
    names(m) = fnames[static_cast<size_t>(idx[static_cast<size_t>(m - 1)])];
    speeds(m) = fspeeds[static_cast<size_t>(idx[static_cast<size_t>(m - 1)])];
  }
  amp.resize(npsub, nused);
  pha.resize(npsub, nused);
  if (vel) {
    for (auto* a : {&vel->uamp, &vel->upha, &vel->vamp, &vel->vpha}) a->resize(npsub, nused);
  }

  // One forward pass: the node number of every line a, the whole record only for wanted nodes.
  // Records after the last wanted node are not read.
  std::vector<float> pairs(static_cast<size_t>(2) * static_cast<size_t>(ncon));
  auto store = [&](int j, Array2<float>& a, Array2<float>& p) {
    for (int m = 1; m <= nused; ++m) {
      const size_t k = static_cast<size_t>(idx[static_cast<size_t>(m - 1)]);
      a(j, m) = pairs[2 * k];
      p(j, m) = pairs[2 * k + 1];
    }
  };
  auto cut_short = [&](int i) {
    if (s.read_error()) tdb_fail(file, "The file cannot be read");
    tdb_fail(file, "Node record " + std::to_string(i) + " is cut short");
  };
  const int quarter = npdb >= 4 ? npdb / 4 : 0;  // fewer than four records: no progress lines
  int j = 1;
  std::string_view line;
  std::string held;
  for (int i = 1; i <= npdb && j <= npsub; ++i) {
    if (!s.next(line)) cut_short(i);
    long long node = 0;
    if (!node_number(line, node))
      tdb_fail(file, "Line " + std::to_string(s.line_number()) + ": no node number for node record " +
                         std::to_string(i));
    if (quarter > 0 && i % quarter == 0)
      con("    Percent Read: " + fmt_F(100.0f * static_cast<float>(i) / static_cast<float>(npdb), 5, 1));
    if (node != nodemap(j)) {
      if (!s.next(line) || !s.next(line)) cut_short(i);
      continue;
    }
    held.assign(line);
    const long line_a = s.line_number();
    auto parse = [&](std::string_view text, bool with_node, long at) {
      const int st = read_pairs(text, with_node, ncon, pairs);
      if (st == kReadEnd) cut_short(i);
      if (st != kReadOk)
        tdb_fail(file, "Line " + std::to_string(at) + ": node record " + std::to_string(i) + " cannot be read");
    };
    parse(held, true, line_a);
    store(j, amp, pha);
    for (int c = 0; c < 2; ++c) {
      if (!s.next(line)) cut_short(i);
      if (!vel) continue;  // a water-level boundary passes over the velocity lines
      parse(line, false, s.line_number());
      if (c == 0) {
        store(j, vel->uamp, vel->upha);
      } else {
        store(j, vel->vamp, vel->vpha);
      }
    }
    ++j;
  }
  if (j <= npsub) tdb_fail(file, std::to_string(npsub - j + 1) + " of the " + std::to_string(npsub) + " wanted nodes were not found");
}

void TDB_INTERP(int npts, const Array2<int>& src, const Array2<float>& wgt, int npsub, int nused,
                const Array2<float>& amp, const Array2<float>& pha, Array2<float>& pamp, Array2<float>& ppha,
                const TDB_VELOCITY* vel_in, TDB_VELOCITY* vel_out) {
  (void)npsub;
  // re + i im = sum of w A e^(i phase); the amplitude and phase of the sum.
  auto one = [&](const Array2<float>& a, const Array2<float>& p, Array2<float>& pa, Array2<float>& pp) {
    for (int k = 1; k <= npts; ++k) {
      const int n = src(k, 1);
      for (int m = 1; m <= nused; ++m) {
        float re = 0.0f, im = 0.0f;
        for (int l = 1; l <= n; ++l) {
          const int node = src(k, l + 1);
          const float w = wgt(k, l), ph = p(node, m) * kDegToRad;
          re += w * a(node, m) * std::cos(ph);
          im += w * a(node, m) * std::sin(ph);
        }
        const float A = std::sqrt(re * re + im * im);
        float phase = 0.0f;
        if (A != 0.0f) {
          phase = std::acos(std::clamp(re / A, -1.0f, 1.0f)) * kRadToDeg;
          if (im < 0.0f) phase = 360.0f - phase;
        }
        pa(k, m) = A;
        pp(k, m) = phase;
      }
    }
  };
  one(amp, pha, pamp, ppha);
  if (vel_in && vel_out) {
    one(vel_in->uamp, vel_in->upha, vel_out->uamp, vel_out->upha);
    one(vel_in->vamp, vel_in->vpha, vel_out->vamp, vel_out->vpha);
  }
}

void TDB_ADCIRC(const std::string& dbname, const std::string& dbpath, int npts, const Array1<float>& xp,
                const Array1<float>& yp, int nreq, const Array1<std::string>& reqnames, int& nused,
                Array1<std::string>& names, Array1<float>& speeds, Array2<float>& amp, Array2<float>& pha,
                TDB_VELOCITY* vel) {
  std::string grd, tdb;
  if (!tdb_adcirc_files(dbname, dbpath, grd, tdb))
    fatal_stop(Channel::Console, {"ERROR: Unknown ADCIRC tidal database: " + rtrim(dbname)}, kPressAnyKeyAtMargin);

  con(" Reading Tidal Database Grid ...");
  ADCIRC_MESH mesh;
  READ_ADCIRC_GRID(grd, mesh);
  con("   Elements: " + std::to_string(mesh.ne) + " Nodes: " + std::to_string(mesh.np));

  // The box of the points, without a margin.
  float xmin = std::numeric_limits<float>::infinity(), xmax = -xmin, ymin = xmin, ymax = -xmin;
  for (int k = 1; k <= npts; ++k) {
    xmin = std::min(xmin, xp(k));
    xmax = std::max(xmax, xp(k));
    ymin = std::min(ymin, yp(k));
    ymax = std::max(ymax, yp(k));
  }
  con(" Extracting Subgrid ...");
  ADCIRC_MESH sub;
  Array1<int> nodemap;
  ADCIRC_SUBGRID(mesh, xmin, xmax, ymin, ymax, sub, nodemap);
  con("   Elements: " + std::to_string(sub.ne) + " Nodes: " + std::to_string(sub.np));
  if (sub.np == 0) {
    // Without a node the points would have nothing to fall back on.
    both("WARNING: No tidal database node inside the boundary box; using the whole database mesh");
    sub = mesh;
    nodemap.resize(mesh.np);
    for (int n = 1; n <= mesh.np; ++n) nodemap(n) = n;
  }
  mesh = ADCIRC_MESH{};
  if (sub.np == 0) {
    fatal_stop(Channel::Console, {"ERROR: The tidal database grid has no nodes: " + grd}, kPressAnyKeyAtMargin);
  }
  if (run_control.debugmode) WRITE_ADCIRC_GRID("subgrid.grd", "Subgrid", sub);
  sub.depth.clear();

  con(" Reading Tidal Database: " + tdb);
  Array2<float> samp, spha;
  TDB_VELOCITY svel;
  TDB_READ_TDB(tdb, sub.np, nodemap, nreq, reqnames, nused, names, speeds, samp, spha, vel ? &svel : nullptr);

  con(" Calculating Interpolation Coefficients ...");
  Array2<int> src(npts, 4);
  Array2<float> wgt(npts, 3);
  INTPCOEF_TRI2PTS(sub.ne, sub.np, sub.x, sub.y, sub.elnodes, npts, xp, yp, 1.0e20f, src, wgt);

  amp.resize(npts, nused);
  pha.resize(npts, nused);
  if (vel) {
    for (auto* a : {&vel->uamp, &vel->upha, &vel->vamp, &vel->vpha}) a->resize(npts, nused);
  }
  con(" Interpolating Tidal Constituents ...");
  TDB_INTERP(npts, src, wgt, sub.np, nused, samp, spha, amp, pha, vel ? &svel : nullptr, vel);
}

}  // namespace tav
