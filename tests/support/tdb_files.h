// Tidal-database files written by tests and benchmarks: a mesh of triangles over a lattice of
// nodes in the ADCIRC layout, a ".tdb" constituent file whose (amplitude, phase) pairs come from
// a function of the node, the component (0 water level, 1 u, 2 v) and the constituent; and the
// text of a gridded constituent file of the LeProvost and FES families.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tav::support {

// nx by ny nodes at x0 + i dx, y0 + j dy (node 1 at the lower left, numbered along x first),
// two triangles per lattice cell: (n, n + 1, n + nx + 1) and (n, n + nx + 1, n + nx).
// Node lines "i x y depth" with depth 10; element lines "e 3 n1 n2 n3".
inline std::string lattice_mesh_text(int nx, int ny, double x0, double y0, double dx, double dy,
                                     const std::string& title = "lattice") {
  std::string s = title + "\n";
  const int ne = 2 * (nx - 1) * (ny - 1), np = nx * ny;
  s += std::to_string(ne) + " " + std::to_string(np) + "\n";
  char line[160];
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      std::snprintf(line, sizeof line, "%d %.10g %.10g 10.0\n", j * nx + i + 1, x0 + i * dx, y0 + j * dy);
      s += line;
    }
  int e = 0;
  for (int j = 0; j < ny - 1; ++j)
    for (int i = 0; i < nx - 1; ++i) {
      const int n = j * nx + i + 1;
      std::snprintf(line, sizeof line, "%d 3 %d %d %d\n", ++e, n, n + 1, n + nx + 1);
      s += line;
      std::snprintf(line, sizeof line, "%d 3 %d %d %d\n", ++e, n, n + nx + 1, n + nx);
      s += line;
    }
  return s;
}

// A constituent line of a ".tdb" file: frequency in radians per second and the name as written.
struct TdbConstituent {
  double freq = 0.0;
  std::string name;
};

// Writes a ".tdb" file of npdb node records numbered 1..npdb; pair(node, comp, k) gives the
// (amplitude, phase) of constituent k (0-based) for component comp. Returns the bytes written.
template <typename Pair>
long long write_tdb_file(const std::string& path, const std::vector<TdbConstituent>& cons, int npdb, Pair pair) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  std::fprintf(f, "%d\n", static_cast<int>(cons.size()));
  for (const auto& c : cons) std::fprintf(f, "%.12g 0 0 %s\n", c.freq, c.name.c_str());
  std::fprintf(f, "%d\n", npdb);
  for (int n = 1; n <= npdb; ++n)
    for (int comp = 0; comp < 3; ++comp) {
      if (comp == 0) std::fprintf(f, "%d", n);
      for (int k = 0; k < static_cast<int>(cons.size()); ++k) {
        const std::pair<double, double> ap = pair(n, comp, k);
        std::fprintf(f, " %.9g %.9g", ap.first, ap.second);
      }
      std::fputc('\n', f);
    }
  const long long bytes = std::ftell(f);
  std::fclose(f);
  return bytes;
}

// The header of a gridded constituent file: the five lines as written (the longitudes of the first
// and last column, the latitudes of the first and last row, the steps, the column and row counts,
// the two missing-value markers).
struct GridFileHead {
  std::string lon, lat, step, size, markers;
};

// A gridded constituent file of ncol x nrow nodes: per row, for each group of 30 columns, the
// amplitudes (cm) then the phases (degrees) as 3 lines of 10 values each; node(i, j) gives the
// (amplitude, phase) of column i and row j (1-based). With fes2004 every row is followed by two
// lines that the reader skips (they hold text no number reader could take).
template <typename Node>
std::string grid_file_text(const GridFileHead& h, int ncol, int nrow, Node node, bool fes2004 = false) {
  std::string s = h.lon + "\n" + h.lat + "\n" + h.step + "\n" + h.size + "\n" + h.markers + "\n";
  char v[40];
  for (int j = 1; j <= nrow; ++j) {
    for (int i1 = 1; i1 <= ncol; i1 += 30)
      for (int part = 0; part < 2; ++part)
        for (int i = i1; i < i1 + 30; ++i) {
          const std::pair<double, double> ap = node(i, j);
          std::snprintf(v, sizeof v, " %.7g", part == 0 ? ap.first : ap.second);
          s += v;
          if ((i - i1) % 10 == 9) s += "\n";
        }
    if (fes2004) s += "row end\n* skipped *\n";
  }
  return s;
}

}  // namespace tav::support
