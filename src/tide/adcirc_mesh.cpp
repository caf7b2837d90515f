#include "tide/adcirc_mesh.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "core/parallel.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"

namespace tav {

namespace {

// A line the reader cannot use: the file's fault, so the message names the file and the line
// (the one the failed read looked at; one past the end when the file ended first).
[[noreturn]] void invalid_mesh_line(const std::string& file, const TextUnit& unit, const ListReader& r) {
  const int line = unit.position() + (r.status() == kReadEnd ? 1 : 0);
  fatal_stop(Channel::Console, {"ERROR: Invalid ADCIRC Grid File: " + file + ", line " + std::to_string(line)},
             kPressAnyKeyListed);
}

}  // namespace

void READ_ADCIRC_GRID(const std::string& file_name, ADCIRC_MESH& mesh) {
  const std::string file = rtrim(file_name);
  TextUnit unit;
  if (!input_file_problem(file).empty() || !unit.open(file))
    fatal_stop(Channel::Console, {"ERROR: Could not find ADCIRC Grid File:", file}, kPressAnyKeyListed);

  std::string title;
  unit.read_record(title);
  mesh = ADCIRC_MESH{};
  int ne = 0, np = 0;
  {
    ListReader r(unit);
    r.read(ne).read(np);
    // A negative count is a damaged line, not an empty mesh.
    if (!r.ok() || ne < 0 || np < 0) invalid_mesh_line(file, unit, r);
  }
  // Values go into vectors that grow with what the file holds, so that a corrupt count line
  // cannot ask for gigabytes before the read meets the file's end.
  const long long left = unit.values_left();
  std::vector<float> xs, ys, ds;
  for (auto* v : {&xs, &ys, &ds}) v->reserve(static_cast<size_t>(std::min<long long>(np, left / 4)));
  for (int i = 1; i <= np; ++i) {
    int number = 0;
    float x = 0.0f, y = 0.0f, depth = 0.0f;
    ListReader r(unit);
    // A node at an infinite or undefined place would poison every interpolation that meets it.
    r.finite_only().read(number).read(x).read(y).read(depth);
    if (!r.ok()) invalid_mesh_line(file, unit, r);
    xs.push_back(x);
    ys.push_back(y);
    ds.push_back(depth);
  }
  std::vector<int> corners_of;
  corners_of.reserve(3 * static_cast<size_t>(std::min<long long>(ne, left / 5)));
  for (int i = 1; i <= ne; ++i) {
    int number = 0, corners = 0, n[3] = {};
    ListReader r(unit);
    r.read(number);
    if (r.ok() && number != i) {
      fatal_stop(Channel::Console, {"ERROR: Invalid cell ID at " + std::to_string(i)}, "");
    }
    r.read(corners).read(n[0]).read(n[1]).read(n[2]);
    if (!r.ok()) invalid_mesh_line(file, unit, r);
    for (int c = 0; c < 3; ++c) {
      // Corners index the node arrays in the sub-grid and the interpolation.
      if (n[c] < 1 || n[c] > np) {
        fatal_stop(Channel::Console,
                   {"ERROR: Invalid ADCIRC Grid File: " + file + ", line " + std::to_string(unit.position())},
                   kPressAnyKeyListed);
      }
      corners_of.push_back(n[c]);
    }
  }
  mesh.ne = ne;
  mesh.np = np;
  mesh.x.resize(np);
  mesh.y.resize(np);
  mesh.depth.resize(np);
  std::copy(xs.begin(), xs.end(), mesh.x.data());
  std::copy(ys.begin(), ys.end(), mesh.y.data());
  std::copy(ds.begin(), ds.end(), mesh.depth.data());
  mesh.elnodes.resize(ne, 3);
  for (int i = 1; i <= ne; ++i)
    for (int c = 1; c <= 3; ++c) mesh.elnodes(i, c) = corners_of[3 * static_cast<size_t>(i - 1) + static_cast<size_t>(c - 1)];
}

void ADCIRC_SUBGRID(const ADCIRC_MESH& mesh, float xmin, float xmax, float ymin, float ymax, ADCIRC_MESH& sub,
                    Array1<int>& nodemap) {
  const int ne = mesh.ne, np = mesh.np;
  std::vector<char> eflag(static_cast<size_t>(ne) + 1, 0), nflag(static_cast<size_t>(np) + 1, 0);
  const auto x = one_based(mesh.x);  // unchecked views of the node arrays for the scan
  const auto y = one_based(mesh.y);
  for (int e = 1; e <= ne; ++e) {
    for (int c = 1; c <= 3; ++c) {
      const int n = mesh.elnodes(e, c);
      // Written as four comparisons that are all true, so that a NaN coordinate is never inside.
      if (xmin <= x[n] && x[n] <= xmax && ymin <= y[n] && y[n] <= ymax) {
        eflag[static_cast<size_t>(e)] = 1;
        for (int k = 1; k <= 3; ++k) nflag[static_cast<size_t>(mesh.elnodes(e, k))] = 1;
        break;
      }
    }
  }
  // New numbers in increasing full-mesh order.
  std::vector<int> newnum(static_cast<size_t>(np) + 1, 0);
  int npsub = 0;
  for (int n = 1; n <= np; ++n)
    if (nflag[static_cast<size_t>(n)]) newnum[static_cast<size_t>(n)] = ++npsub;
  int nesub = 0;
  for (int e = 1; e <= ne; ++e) nesub += eflag[static_cast<size_t>(e)];

  sub = ADCIRC_MESH{};
  sub.ne = nesub;
  sub.np = npsub;
  sub.x.resize(npsub);
  sub.y.resize(npsub);
  sub.depth.resize(npsub);
  nodemap.resize(npsub);
  for (int n = 1; n <= np; ++n) {
    const int m = newnum[static_cast<size_t>(n)];
    if (m == 0) continue;
    nodemap(m) = n;
    sub.x(m) = mesh.x(n);
    sub.y(m) = mesh.y(n);
    sub.depth(m) = mesh.depth(n);
  }
  sub.elnodes.resize(nesub, 3);
  int j = 0;
  for (int e = 1; e <= ne; ++e) {
    if (!eflag[static_cast<size_t>(e)]) continue;
    ++j;
    for (int c = 1; c <= 3; ++c) sub.elnodes(j, c) = newnum[static_cast<size_t>(mesh.elnodes(e, c))];
  }
}

void WRITE_ADCIRC_GRID(const std::string& file_name, const std::string& title, const ADCIRC_MESH& mesh) {
  const std::string file = rtrim(file_name);
  std::string out;
  out.reserve(static_cast<size_t>(70) * static_cast<size_t>(std::max(mesh.np, 0)) +
              static_cast<size_t>(35) * static_cast<size_t>(std::max(mesh.ne, 0)) + 64);
  out += pad(title, 24);
  out += '\n';
  out += fmt_I(mesh.ne, 6) + fmt_I(mesh.np, 6) + '\n';
  for (int i = 1; i <= mesh.np; ++i) {
    out += fmt_I(i, 6);
    for (float v : {mesh.x(i), mesh.y(i), mesh.depth(i)}) {
      out += ' ';
      out += fmt_F(v, 20, 10);
    }
    out += '\n';
  }
  for (int i = 1; i <= mesh.ne; ++i) {
    out += fmt_I(i, 6);
    out += ' ';
    out += fmt_I(3, 3);
    for (int c = 1; c <= 3; ++c) {
      out += ' ';
      out += fmt_I(mesh.elnodes(i, c), 6);
    }
    out += '\n';
  }
  if (!write_file_atomically(file, out))
    fatal_stop(Channel::Console, {"ERROR: Could not write ADCIRC Grid File: " + file}, kPressAnyKeyListed);
}

}  // namespace tav
