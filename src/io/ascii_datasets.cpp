// Plain-text scatter datasets that a post-processor loads as one set: the super file lists the
// scatter point file (cell centres in global coordinates) and one dataset file per quantity.
// A dataset file grows by one "TS" block per output time and always ends in "ENDDS": a later
// output cuts the file at the start of that last line and appends its block and a new "ENDDS".
//
// Files written in one go replace earlier ones through a temporary name. A dataset is started
// whenever its file is missing (the first output of a hot-started run comes after time 0), and
// every dataset written is listed in the super file, which set-up rewrites at every run. A block
// left incomplete by a run that stopped while writing it is dropped, with a warning, before the
// next one is appended.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "io/datasets.h"
#include "services/run_records.h"

namespace tav {

namespace {

constexpr int kObjectId = 17255;
constexpr const char* kEnd = "ENDDS";

void write_whole(const std::string& file, const std::string& text) {
  if (!write_file_atomically(file, text))
    fatal_stop(Channel::Both, {"ERROR: Could not write file " + file}, kPressAnyKeyListed);
}

// Active cells, and the dummy cells as well in debug mode.
int point_count() { return run_control.debugmode ? grid.ncellsD : grid.ncells; }

// From the grid's axes to global axes.
struct Rotation {
  float c = 1.0f, s = 0.0f;
};
Rotation grid_rotation() {
  const float a = grid.gridangle * 0.017453292f;
  return {std::cos(a), std::sin(a)};
}

std::string super_name(const std::string& prefix) { return rtrim(prefix) + "_sol.sup"; }
std::string super_head(const std::string& prefix) { return "SUPER\nSCAT2D\t\"" + rtrim(prefix) + ".xy\"\n"; }

// Adds the dataset's "DATA" line to the super file unless it is there, starting a missing file.
void list_in_super(const std::string& prefix, const std::string& dset_file) {
  const std::string sup = super_name(prefix);
  const std::string entry = "DATA    \"" + dset_file + "\"";
  std::string text = super_head(prefix);
  if (file_exists(sup)) {
    std::ifstream in(sup, std::ios::binary);
    if (!in) fatal_stop(Channel::Both, {"ERROR: Could not write file " + sup}, kPressAnyKeyListed);
    std::ostringstream all;
    all << in.rdbuf();
    if (!all.str().empty()) text = all.str();
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
      if (rtrim(l) == entry) return;
    }
    if (!text.empty() && text.back() != '\n') text += '\n';
  }
  write_whole(sup, text + entry + "\n");
}

// The bytes [pos, pos + n) of a file (fewer at its end).
std::string read_bytes(std::ifstream& f, long long pos, long long n) {
  std::string b(static_cast<size_t>(n), '\0');
  f.clear();
  f.seekg(pos);
  f.read(b.data(), n);
  b.resize(static_cast<size_t>(f.gcount()));
  return b;
}

// Offset of the last line that begins with `word`, scanning backwards chunk by chunk; -1 when
// no line does.
long long last_line_starting(std::ifstream& f, long long size, const std::string& word) {
  const long long chunk = 1 << 16, w = static_cast<long long>(word.size());
  for (long long hi = size; hi > 0;) {
    const long long lo = hi > chunk ? hi - chunk : 0;
    const std::string b = read_bytes(f, lo, std::min(size, hi + w) - lo);  // overlap: words across chunks
    for (long long i = std::min(static_cast<long long>(b.size()), hi - lo) - 1; i >= 0; --i) {
      if (b.compare(static_cast<size_t>(i), static_cast<size_t>(w), word) != 0) continue;
      if (i > 0 ? b[static_cast<size_t>(i - 1)] == '\n' : (lo == 0 || read_bytes(f, lo - 1, 1) == "\n")) return lo + i;
    }
    hi = lo;
  }
  return -1;
}

// Where the next block of an existing dataset of n points goes: the start of its final "ENDDS"
// line. After a run stopped while appending, the file ends inside its last block instead: a
// block whose n lines are all there is kept (only its "ENDDS" is missing); a shorter one is cut
// off and `dropped` set. -1 when the file holds no block at all.
long long append_point(const std::string& file, int n, bool& dropped) {
  dropped = false;
  std::error_code ec;
  const long long size = static_cast<long long>(std::filesystem::file_size(file, ec));
  std::ifstream f(file, std::ios::binary);
  if (ec || !f) fatal_stop(Channel::Both, {"ERROR: Could not write file " + file}, kPressAnyKeyListed);
  const long long tail_from = std::max(0LL, size - 64);
  std::string tail = read_bytes(f, tail_from, size - tail_from);
  const size_t last = tail.find_last_not_of(" \t\r\n");
  if (last != std::string::npos && last >= 4 && tail.compare(last - 4, 5, kEnd) == 0) {
    const long long at = tail_from + static_cast<long long>(last) - 4;
    if (at == 0 || read_bytes(f, at - 1, 1) == "\n") return at;
  }
  const long long ts = last_line_starting(f, size, "TS ");
  if (ts < 0) return -1;
  const std::string block = read_bytes(f, ts, size - ts);
  size_t pos = block.find('\n');  // end of the "TS" line
  for (int k = 1; k <= n && pos != std::string::npos; ++k) pos = block.find('\n', pos + 1);
  if (pos == std::string::npos) {
    dropped = true;
    return ts;
  }
  return ts + static_cast<long long>(pos) + 1;
}

// Formats through a small buffer: a back_inserter onto the growing block costs several times the
// formatting itself.
template <typename... T>
void append_formatted(std::string& out, fmt::format_string<T...> f, T&&... args) {
  char buf[64];
  const auto r = fmt::format_to_n(buf, sizeof buf, f, std::forward<T>(args)...);
  out.append(buf, std::min(r.size, sizeof buf));
}

std::string ascii_header(const std::string& dsetname, bool vector, int n) {
  return "DATASET\nOBJTYPE \"scat2d\"\n" + std::string(vector ? "BEGVEC" : "BEGSCL") + "\nOBJID " +
         fmt_I(kObjectId, 5) + "\nND " + fmt_I(n, 6) + "\nNC " + fmt_I(n, 6) + "\nNAME \"" + rtrim(dsetname) +
         "\"\nRT_JULIAN " + fmt_F(flow_time.reftime, 15, 3) + "\nTIMEUNITS hours\n";
}

// One output time of a dataset; `values(out, k)` appends point k's line.
template <typename Values>
void write_ascii(const std::string& prefix, const std::string& dsetname, const std::string& shortname, bool vector,
                 Values values) {
  const std::string file = rtrim(prefix) + "_" + rtrim(shortname) + ".dat";
  const int n = point_count();
  std::string block = "TS 0 " + fmt_F(flow_time.timehrs, 12, 4) + "\n";
  block.reserve(static_cast<size_t>(n) * (vector ? 26 : 13) + 32);
  // Scatter points follow the file's elements, whatever order the cells are computed in.
  const std::vector<int> order = cells_in_file_order();
  for (int k = 1; k <= n; ++k) values(block, order[static_cast<size_t>(k)]);
  block += kEnd;
  block += '\n';

  bool start = flow_time.timehrs < 0.000001f || !file_exists(file);
  long long at = -1;
  if (!start) {
    bool dropped = false;
    at = append_point(file, n, dropped);
    if (at < 0) {
      both("WARNING: ASCII dataset " + file + " holds no complete time step; it is started again");
      start = true;
    } else if (dropped) {
      both("WARNING: Incomplete last time step removed from ASCII dataset " + file);
    }
  }
  if (start) {
    write_whole(file, ascii_header(dsetname, vector, n) + block);
  } else {
    std::error_code ec;
    std::filesystem::resize_file(file, static_cast<std::uintmax_t>(at), ec);
    if (ec) fatal_stop(Channel::Both, {"ERROR: Could not write file " + file}, kPressAnyKeyListed);
    std::ofstream out(file, std::ios::out | std::ios::app | std::ios::binary);
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    out.close();
    if (!out) fatal_stop(Channel::Both, {"ERROR: Could not write file " + file}, kPressAnyKeyListed);
  }
  list_in_super(prefix, file);
}

}  // namespace

void WRITE_SUPER_FILE(const std::string& prefix) { write_whole(super_name(prefix), super_head(prefix)); }

void WRITE_SCATTER_FILE(const std::string& prefix, const std::string& base) {
  const int n = point_count();
  const Rotation r = grid_rotation();
  std::string text = "SCAT2D\nBEGSET\nNAME  \"" + rtrim(base) + "\"\nID " + fmt_I(kObjectId, 5) + "\nDELEV 0.0\nIXY " +
                     fmt_I(n, 6) + "\n";
  auto out = std::back_inserter(text);
  for (int k = n; k >= 1; --k) {
    const float x = grid.xorigin + grid.x(k) * r.c - grid.y(k) * r.s;
    const float y = grid.yorigin + grid.x(k) * r.s + grid.y(k) * r.c;
    fmt::format_to(out, "{} {:.6f} {:.6f}\n", k, x, y);
  }
  text += "ENDSET\n";
  write_whole(rtrim(prefix) + ".xy", text);
}

void WRITE_ASCII_SCAL_DSET(const std::string& prefix, const std::string& dsetname, const std::string& shortname,
                           const Array1<float>& values) {
  write_ascii(prefix, dsetname, shortname, false, [&](std::string& out, int k) {
    const float x = values(k);
    if (std::isnan(x))
      out += fmt_F(kNullValue, 12, 0) + "\n";
    else
      append_formatted(out, "{:12.5E}\n", x);
  });
}

void WRITE_ASCII_VEC_DSET(const std::string& prefix, const std::string& dsetname, const std::string& shortname,
                          const Array1<float>& u, const Array1<float>& v) {
  const Rotation r = grid_rotation();
  write_ascii(prefix, dsetname, shortname, true, [&](std::string& out, int k) {
    if (std::isnan(u(k)) || std::isnan(v(k))) {
      out += fmt_F(kNullValue, 12, 0) + fmt_F(kNullValue, 12, 0) + "\n";
      return;
    }
    const float x = u(k) * r.c - v(k) * r.s;
    const float y = u(k) * r.s + v(k) * r.c;
    append_formatted(out, "{:12.5E} {:12.5E}\n", x, y);
  });
}

}  // namespace tav
