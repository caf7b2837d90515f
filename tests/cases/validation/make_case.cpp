// Writes the inputs of one validation case into the working directory: a telescoping grid of
// uniform square cells (<base>.tel), the cell strings of its open boundaries (.bid) and, where the
// case starts from a given water level, the initial-condition file ic.h5 (an OLVA dataset
// "Datasets/Water_Elevation", one value per cell), as the OLVA library writes it.
//   make_case <case> [<base>]     case: lake, seiche, channel, beach, tidal, fill
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "datafile/olva.h"

namespace {

struct Grid {
  int nx = 0, ny = 0;
  double d = 0.0;                          // cell size (m)
  std::function<double(double)> zb;        // bed elevation at x (m, positive up)
  double x(int i) const { return (i - 0.5) * d; }
  double y(int j) const { return (j - 0.5) * d; }
  int id(int i, int j) const { return (j - 1) * nx + i; }  // rows of constant y, west to east
};

bool write_tel(const Grid& g, const std::string& name) {
  FILE* f = std::fopen(name.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "%s: %d x %d cells of %g m\n", name.c_str(), g.nx, g.ny, g.d);
  std::fprintf(f, "0.0 0.0 0.0 %d\n", g.nx * g.ny);
  for (int j = 1; j <= g.ny; ++j) {
    for (int i = 1; i <= g.nx; ++i) {
      const int n = j < g.ny ? g.id(i, j + 1) : 0, e = i < g.nx ? g.id(i + 1, j) : 0;
      const int s = j > 1 ? g.id(i, j - 1) : 0, w = i > 1 ? g.id(i - 1, j) : 0;
      // Depth positive down; %.9g keeps every float bit of the bed.
      std::fprintf(f, "%d %.9g %.9g %g %g  %d 0 %d 0 %d 0 %d 0  %.9g\n", g.id(i, j), g.x(i), g.y(j), g.d, g.d, n, e,
                   s, w, -g.zb(g.x(i)));
    }
  }
  return std::fclose(f) == 0;
}

// One string of the cells of column i (south to north).
bool write_column_bid(const Grid& g, int i, const std::string& name) {
  FILE* f = std::fopen(name.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "1\n%d\n", g.ny);
  for (int j = 1; j <= g.ny; ++j) std::fprintf(f, "%d\n", g.id(i, j));
  return std::fclose(f) == 0;
}

// A discharge series q sin(2 pi t / period) from 0 to `hours` every 5 minutes (hours, m^3/s).
bool write_inflow(const std::string& name, double q, double period, double hours) {
  FILE* f = std::fopen(name.c_str(), "w");
  if (!f) return false;
  const int n = static_cast<int>(hours * 12.0 + 0.5) + 1;
  std::fprintf(f, "XYS 1 %d \"inflow\"\n", n);
  for (int k = 0; k < n; ++k) {
    const double t = k / 12.0;
    std::fprintf(f, "%.9g %.9g\n", t, q * std::sin(2.0 * 3.14159265358979 * t / period));
  }
  return std::fclose(f) == 0;
}

bool ok(int status, const char* what) {
  if (status < 0) std::fprintf(stderr, "make_case: %s failed (%d)\n", what, status);
  return status >= 0;
}

bool write_ic(const Grid& g, const std::function<double(double)>& eta) {
  std::vector<float> values;
  for (int j = 1; j <= g.ny; ++j)
    for (int i = 1; i <= g.nx; ++i) values.push_back(static_cast<float>(eta(g.x(i))));
  hid_t file = -1, dset = -1;
  bool good = ok(static_cast<int>(tav::ovCreateFile("ic.h5", true, file)), "create ic.h5") &&
              ok(static_cast<int>(tav::ovCreateScalarDataset(file, "Datasets/Water_Elevation", "m", "hours", 0, dset)),
                 "Water_Elevation") &&
              ok(tav::ovAppendScalarStep(dset, 0.0, static_cast<int>(values.size()), values.data()), "level step");
  if (dset >= 0) good = ok(tav::ovCloseGroup(dset), "close dataset") && good;
  if (file >= 0) good = ok(tav::ovCloseFile(file), "close ic.h5") && good;
  return good;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_case <lake|seiche|channel|beach|tidal> [base]\n");
    return 2;
  }
  const std::string c = argv[1];
  const std::string base = argc > 2 ? argv[2] : c;
  Grid g;
  bool good = true;
  if (c == "lake") {
    // 3 km x 0.5 km, bed rising from -5 m at x = 0 to +1 m at x = 3 km; still water at 0.5 m.
    g = {60, 10, 50.0, [](double x) { return -5.0 + 6.0 * x / 3000.0; }};
    good = write_tel(g, base + ".tel") && write_column_bid(g, 1, "sea.bid") && write_ic(g, [](double) { return 0.5; });
  } else if (c == "seiche") {
    // 10 km x 600 m, 10 m deep, surface tilted as the fundamental mode with 5 cm amplitude.
    g = {100, 6, 100.0, [](double) { return -10.0; }};
    good = write_tel(g, base + ".tel") &&
           write_ic(g, [](double x) { return 0.05 * std::cos(3.14159265358979 * x / 10000.0); });
  } else if (c == "channel") {
    // 10 km x 500 m with bed slope 1e-4: -1 m at the inflow (x = 0), -2 m at the outflow.
    g = {200, 10, 50.0, [](double x) { return -1.0 - 1e-4 * x; }};
    good = write_tel(g, base + ".tel") && write_column_bid(g, 1, "in.bid") && write_column_bid(g, g.nx, "out.bid");
  } else if (c == "beach") {
    // 2 km x 300 m plane beach: 4 m deep at the open west end, rising 1:250 to +4 m at x = 2 km,
    // filled and emptied through the west end by 80 sin(2 pi t / 4 h) m^3/s.
    g = {40, 6, 50.0, [](double x) { return -4.0 + 8.0 * x / 2000.0; }};
    good = write_tel(g, base + ".tel") && write_column_bid(g, 1, "sea.bid") && write_inflow("inflow.xys", 80.0, 4.0, 8.0);
  } else if (c == "tidal") {
    // 40 km x 1 km, 10 m deep, open at x = 0 and closed at x = 40 km.
    g = {200, 5, 200.0, [](double) { return -10.0; }};
    good = write_tel(g, base + ".tel") && write_column_bid(g, 1, "mouth.bid");
  } else if (c == "fill") {
    // 1 km x 1 km, 2 m deep, filled through its west end.
    g = {20, 20, 50.0, [](double) { return -2.0; }};
    good = write_tel(g, base + ".tel") && write_column_bid(g, 1, "in.bid");
  } else {
    std::fprintf(stderr, "make_case: unknown case %s\n", c.c_str());
    return 2;
  }
  return good ? 0 : 1;
}
