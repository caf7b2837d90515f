// Writes the inputs of one validation case into the working directory: a telescoping grid of
// uniform square cells (<base>.tel), the cell strings of its open boundaries (.bid) and, where the
// case starts from a given water level, the initial-condition file ic.h5 (an OLVA dataset
// "Datasets/Water_Elevation", one value per cell), as the OLVA library writes it.
//   make_case <case> [<base>]     case: lake, lake_slosh, seiche, channel, beach, slosh, tidal, fill,
//                                 mesh_seiche, mesh_seiche_rough, tel_seiche, tidal_db, mesh_lake,
//                                 mixed_lake, skew_seiche, wind_setup, met_field, met_row, culvert_basins,
//                                 met_stations, steered_beach, longshore, nested_parent, nested_channel,
//                                 sediment_basin, sediment_basin_deep, coupled_beach, salt_channel, salt_seiche,
//                                 salt_diffusion, salt_fill, sediment_inflow, avalanche_mound,
//                                 channel_series, weir_channel, structure_basins, storage_basins,
//                                 gate_basins, runnel_beach, hump_channel, flat_channel, steered_calm,
//                                 steered_current, drain_basin, open_beach, open_beach_fine,
//                                 islet_beach, islet_beach_north, groyne_beach, salt_beach
//   make_case bench_seiche <base> <side> [<rows>]   (side columns of rows rows; rows = side if absent)
//   make_case skew_seiche_random <base>            (skew_seiche's mesh, nodes and elements numbered
//                                                    in a pseudo-random order)
//   make_case bench_mesh <base> <side> [random] [<jitter>]
//                                                    (side x side squares, each split in two triangles;
//                                                    interior nodes moved by up to jitter x the spacing, 0.2
//                                                    where absent)
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "datafile/olva.h"
#include "projection/proj_convert.h"
#include "projection/projection.h"

namespace {

struct Grid {
  int nx = 0, ny = 0;
  double d = 0.0;                          // cell size (m)
  std::function<double(double)> zb;        // bed elevation at x (m, positive up)
  double x0 = 0.0;                         // x of the west edge (m)
  double x(int i) const { return x0 + (i - 0.5) * d; }
  double y(int j) const { return (j - 0.5) * d; }
  int id(int i, int j) const { return (j - 1) * nx + i; }  // rows of constant y, west to east
};

// A grid whose bed varies in x and y as well.
bool write_tel_xy(const Grid& g, const std::function<double(double, double)>& zb, const std::string& name) {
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
                   s, w, -zb(g.x(i), g.y(j)));
    }
  }
  return std::fclose(f) == 0;
}

bool write_tel(const Grid& g, const std::string& name) {
  return write_tel_xy(g, [&g](double x, double) { return g.zb(x); }, name);
}

// One string of the cells of column i (south to north).
bool write_column_bid(const Grid& g, int i, const std::string& name) {
  FILE* f = std::fopen(name.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "1\n%d\n", g.ny);
  for (int j = 1; j <= g.ny; ++j) std::fprintf(f, "%d\n", g.id(i, j));
  return std::fclose(f) == 0;
}

// An ADCIRC tidal database of one constituent, M2 (28.9841042 degrees per hour), of 0.1 m at
// phase 0 at every node and no current, on a 3 x 3 lattice of two triangles a cell:
// <dir>/ec2001.grd and <dir>/ec2001.tdb.
bool write_m2_database(const std::string& dir) {
  if (std::system(("mkdir -p " + dir).c_str()) != 0) return false;
  FILE* f = std::fopen((dir + "/ec2001.grd").c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "M2 lattice\n8 9\n");
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) std::fprintf(f, "%d %g %g 100.0\n", 3 * j + i + 1, -76.0 + i, 35.0 + j);
  int e = 0;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      const int n = 3 * j + i + 1;
      std::fprintf(f, "%d 3 %d %d %d\n", ++e, n, n + 1, n + 4);
      std::fprintf(f, "%d 3 %d %d %d\n", ++e, n, n + 4, n + 3);
    }
  if (std::fclose(f) != 0) return false;
  f = std::fopen((dir + "/ec2001.tdb").c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "1\n%.12g 0 0 M2\n9\n", 28.9841042 * 3.14159265358979 / 180.0 / 3600.0);
  for (int n = 1; n <= 9; ++n) std::fprintf(f, "%d 0.1 0.0\n0.0 0.0\n0.0 0.0\n", n);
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

// A level series a sin(2 pi t / period) from 0 to `hours` every 2 minutes (hours, m).
bool write_level_series(const std::string& name, double a, double period, double hours) {
  FILE* f = std::fopen(name.c_str(), "w");
  if (!f) return false;
  const int n = static_cast<int>(hours * 30.0 + 0.5) + 1;
  std::fprintf(f, "XYS 1 %d \"tide\"\n", n);
  for (int k = 0; k < n; ++k) {
    const double t = k / 30.0;
    std::fprintf(f, "%.9g %.9g\n", t, a * std::sin(2.0 * 3.14159265358979 * t / period));
  }
  return std::fclose(f) == 0;
}

// A constant XY series from 0 to `hours` (the wind curve's speed or direction).
bool write_constant_xys(const std::string& name, double value, double hours) {
  FILE* f = std::fopen(name.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "XYS 1 2 \"%s\"\n0.0 %.9g\n%.9g %.9g\n", name.c_str(), value, hours, value);
  return std::fclose(f) == 0;
}

// A met single file over a met grid of nrow x ncol points (row 1 at y0, rows dy apart going
// south; column 1 at x0, columns dx apart going east): `records` records, each point's line
// "u v p" with a uniform wind (u, v) and the pressure p(x) in millibars.
bool write_met_single(const std::string& name, int nrow, int ncol, double x0, double dx, int records, double u,
                      double v, const std::function<double(double)>& p) {
  FILE* f = std::fopen(name.c_str(), "w");
  if (!f) return false;
  for (int r = 0; r < records; ++r)
    for (int i = 1; i <= nrow; ++i)
      for (int j = 1; j <= ncol; ++j) std::fprintf(f, "%.9g %.9g %.9g\n", u, v, p(x0 + (j - 1) * dx));
  return std::fclose(f) == 0;
}

// The same without wind, the pressure varying with the row's y: row 1 at y0, dy apart southwards.
bool write_met_rows(const std::string& name, int nrow, int ncol, double y0, double dy, int records,
                    const std::function<double(double)>& p) {
  FILE* f = std::fopen(name.c_str(), "w");
  if (!f) return false;
  for (int r = 0; r < records; ++r)
    for (int i = 1; i <= nrow; ++i)
      for (int j = 1; j <= ncol; ++j) std::fprintf(f, "0 0 %.9g\n", p(y0 - (i - 1) * dy));
  return std::fclose(f) == 0;
}

// The two stations of met_stations: their speed and direction series (every half hour for
// 3 h) and, in stations.txt, their positions on the grid's NAD83 UTM zone 17 as the program's own
// conversion gives them from the latitudes and longitudes of the control file (longitudes
// counted west, as the block stores them), with their power parameters: name x y power.
bool write_met_stations() {
  struct Station {
    const char* name;
    float lat, lon_west, power;
    std::function<double(double)> speed, dir;
  };
  const Station st[2] = {
      {"A", 29.835f, 80.995f, 1.0f, [](double t) { return 8.0 + t; }, [](double t) { return 250.0 + 10.0 * t; }},
      {"B", 29.86f, 80.95f, 2.0f, [](double t) { return 6.0 - t + 0.5 * std::sin(2.0 * t); },
       [](double t) { return 200.0 - 15.0 * t; }},
  };
  tav::PROJECTION_REC geo, utm;
  tav::PROJ_DEFAULT(geo);
  tav::PROJ_DEFAULT(utm);
  geo.hdatum = utm.hdatum = 1;  // NAD83
  geo.hsystem = 0;              // geographic, degrees
  geo.hunits = 4;
  utm.hsystem = 1;              // UTM zone 17, metres
  utm.hzone = 17;
  utm.hunits = 2;
  tav::Array1<float> x(2), y(2);
  for (int k = 0; k < 2; ++k) {
    x(k + 1) = -st[k].lon_west;
    y(k + 1) = st[k].lat;
  }
  tav::PROJ_CONVERT(geo, utm, 2, x, y);
  FILE* f = std::fopen("stations.txt", "w");
  if (!f) return false;
  for (int k = 0; k < 2; ++k) std::fprintf(f, "%s %.9g %.9g %.9g\n", st[k].name, x(k + 1), y(k + 1), st[k].power);
  if (std::fclose(f) != 0) return false;
  for (const Station& s : st) {
    for (int which = 0; which < 2; ++which) {
      const std::string name = std::string(s.name) + (which == 0 ? "_speed.xys" : "_dir.xys");
      FILE* g = std::fopen(name.c_str(), "w");
      if (!g) return false;
      std::fprintf(g, "XYS %d 7 \"%s\"\n", which + 1, name.c_str());
      for (int i = 0; i <= 6; ++i) {
        const double t = 0.5 * i;
        std::fprintf(g, "%.9g %.9g\n", t, static_cast<double>(static_cast<float>(which == 0 ? s.speed(t) : s.dir(t))));
      }
      if (std::fclose(g) != 0) return false;
    }
  }
  return true;
}

bool ok(int status, const char* what) {
  if (status < 0) std::fprintf(stderr, "make_case: %s failed (%d)\n", what, status);
  return status >= 0;
}

bool write_ic_values(const std::vector<float>& values) {
  hid_t file = -1, dset = -1;
  bool good = ok(static_cast<int>(tav::ovCreateFile("ic.h5", true, file)), "create ic.h5") &&
              ok(static_cast<int>(tav::ovCreateScalarDataset(file, "Datasets/Water_Elevation", "m", "hours", 0, dset)),
                 "Water_Elevation") &&
              ok(tav::ovAppendScalarStep(dset, 0.0, static_cast<int>(values.size()), values.data()), "level step");
  if (dset >= 0) good = ok(tav::ovCloseGroup(dset), "close dataset") && good;
  if (file >= 0) good = ok(tav::ovCloseFile(file), "close ic.h5") && good;
  return good;
}

// An OLVA cell-string file: one group per string with its cells (full-grid IDs) under "Cells"
// and a constant salinity series under "Sal_Times" (hours) and "Salinity" (ppt).
struct SalString {
  std::string path;
  std::vector<int> cells;
  float sal;
};
bool write_sal_strings(const std::string& name, const std::vector<SalString>& strings) {
  hid_t file = -1;
  bool good = ok(static_cast<int>(tav::ovCreateFile(name, true, file)), "create the cell-string file");
  const float times[2] = {0.0f, 1000.0f};
  for (const SalString& s : strings) {
    const float values[2] = {s.sal, s.sal};
    hid_t g = -1;
    good = good && ok(static_cast<int>(tav::ovCreateGenericGroup(file, s.path, g)), "string group") &&
           ok(tav::ovWriteIntProperty(g, "Cells", static_cast<int>(s.cells.size()), s.cells.data(), -1), "Cells") &&
           ok(tav::ovWriteFloatProperty(g, "Sal_Times", 2, times, -1), "Sal_Times") &&
           ok(tav::ovWriteFloatProperty(g, "Salinity", 2, values, -1), "Salinity");
    if (g >= 0) good = ok(tav::ovCloseGroup(g), "close the string group") && good;
  }
  if (file >= 0) good = ok(tav::ovCloseFile(file), "close the cell-string file") && good;
  return good;
}

std::vector<int> column_ids(const Grid& g, int i) {
  std::vector<int> ids;
  for (int j = 1; j <= g.ny; ++j) ids.push_back(g.id(i, j));
  return ids;
}

// ic.h5 with the initial level and the initial salinity, each a function of x.
bool write_ic_salinity(const Grid& g, const std::function<double(double)>& eta,
                       const std::function<double(double)>& sal) {
  hid_t file = -1;
  bool good = ok(static_cast<int>(tav::ovCreateFile("ic.h5", true, file)), "create ic.h5");
  const struct {
    const char* path;
    const char* units;
    const std::function<double(double)>& f;
  } fields[2] = {{"Datasets/Water_Elevation", "m", eta}, {"Datasets/Salinity", "ppt", sal}};
  for (const auto& d : fields) {
    std::vector<float> values;
    for (int j = 1; j <= g.ny; ++j)
      for (int i = 1; i <= g.nx; ++i) values.push_back(static_cast<float>(d.f(g.x(i))));
    hid_t dset = -1;
    good = good && ok(static_cast<int>(tav::ovCreateScalarDataset(file, d.path, d.units, "hours", 0, dset)), d.path) &&
           ok(tav::ovAppendScalarStep(dset, 0.0, static_cast<int>(values.size()), values.data()), d.path);
    if (dset >= 0) good = ok(tav::ovCloseGroup(dset), "close dataset") && good;
  }
  if (file >= 0) good = ok(tav::ovCloseFile(file), "close ic.h5") && good;
  return good;
}

bool write_ic_xy(const Grid& g, const std::function<double(double, double)>& eta) {
  std::vector<float> values;
  for (int j = 1; j <= g.ny; ++j)
    for (int i = 1; i <= g.nx; ++i) values.push_back(static_cast<float>(eta(g.x(i), g.y(j))));
  return write_ic_values(values);
}

bool write_ic(const Grid& g, const std::function<double(double)>& eta) {
  return write_ic_xy(g, [&eta](double x, double) { return eta(x); });
}

// The seiche basin on a telescoping grid whose middle third (x from 3400 to 6600 m) is refined to
// 50 m cells: 100 m cells west and east of it meet two small cells across each of the two 2:1
// steps. IDs: the west block row by row, then the refined block, then the east block. The
// initial level is the fundamental mode at the cell centres (initial-condition file).
bool write_tel_seiche(const std::string& name) {
  const int nc = 34, nf = 64, nyc = 6, nyf = 12;
  const double L = 10000.0, dc = 100.0, df = 50.0, x0f = nc * dc, x0e = x0f + nf * df;
  auto a = [&](int i, int j) { return (j - 1) * nc + i; };
  auto b = [&](int i, int j) { return nc * nyc + (j - 1) * nf + i; };
  auto c = [&](int i, int j) { return nc * nyc + nf * nyf + (j - 1) * nc + i; };
  const int n = 2 * nc * nyc + nf * nyf;
  FILE* f = std::fopen(name.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "%s: 100 m cells with a 50 m band in the middle third\n0.0 0.0 0.0 %d\n", name.c_str(), n);
  std::vector<float> eta(static_cast<size_t>(n) + 1);
  // ID, centre, size, neighbours N1 N2 E1 E2 S1 S2 W1 W2 (halves clockwise), depth 10 m.
  auto put = [&](int id, double x, double y, double d, int n1, int n2, int e1, int e2, int s1, int s2, int w1, int w2) {
    std::fprintf(f, "%d %.9g %.9g %g %g  %d %d %d %d %d %d %d %d  10.0\n", id, x, y, d, d, n1, n2, e1, e2, s1, s2, w1, w2);
    eta[static_cast<size_t>(id)] = static_cast<float>(0.05 * std::cos(3.14159265358979 * x / L));
  };
  for (int j = 1; j <= nyc; ++j)
    for (int i = 1; i <= nc; ++i) {
      const int e1 = i < nc ? a(i + 1, j) : b(1, 2 * j), e2 = i < nc ? 0 : b(1, 2 * j - 1);
      put(a(i, j), (i - 0.5) * dc, (j - 0.5) * dc, dc, j < nyc ? a(i, j + 1) : 0, 0, e1, e2, j > 1 ? a(i, j - 1) : 0, 0,
          i > 1 ? a(i - 1, j) : 0, 0);
    }
  for (int j = 1; j <= nyf; ++j)
    for (int i = 1; i <= nf; ++i) {
      const int jc = (j + 1) / 2;
      put(b(i, j), x0f + (i - 0.5) * df, (j - 0.5) * df, df, j < nyf ? b(i, j + 1) : 0, 0,
          i < nf ? b(i + 1, j) : c(1, jc), 0, j > 1 ? b(i, j - 1) : 0, 0, i > 1 ? b(i - 1, j) : a(nc, jc), 0);
    }
  for (int j = 1; j <= nyc; ++j)
    for (int i = 1; i <= nc; ++i) {
      const int w1 = i > 1 ? c(i - 1, j) : b(nf, 2 * j - 1), w2 = i > 1 ? 0 : b(nf, 2 * j);
      put(c(i, j), x0e + (i - 0.5) * dc, (j - 0.5) * dc, dc, j < nyc ? c(i, j + 1) : 0, 0, i < nc ? c(i + 1, j) : 0, 0,
          j > 1 ? c(i, j - 1) : 0, 0, w1, w2);
    }
  if (std::fclose(f) != 0) return false;
  return write_ic_values(std::vector<float>(eta.begin() + 1, eta.end()));
}

// The seiche basin as a mesh of triangles: (nx + 1) x (ny + 1) nodes whose interior ones are moved
// by up to `shift` of the spacing in each direction (a fixed pseudo-random sequence), every cell
// of the node grid split into two triangles along alternating diagonals. The initial level is
// given at the nodes. A shift of 0.1 gives angles of 32 to 110 degrees, 0.2 of 20 to 135.
bool write_mesh_seiche(const std::string& name, double shift) {
  const int nx = 100, ny = 6;
  const double L = 10000.0, W = 600.0, dx = L / nx, dy = W / ny;
  unsigned seed = 12345u;
  auto jitter = [&]() {
    seed = seed * 1103515245u + 12345u;
    return (((seed >> 8) % 10001u) / 10000.0 * 2.0 - 1.0) * shift;
  };
  std::vector<double> x, y;
  auto node = [&](int i, int j) { return j * (nx + 1) + i + 1; };
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      const bool inside = i > 0 && i < nx && j > 0 && j < ny;
      x.push_back(i * dx + (inside ? jitter() * dx : 0.0));
      y.push_back(j * dy + (inside ? jitter() * dy : 0.0));
    }
  FILE* f = std::fopen(name.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "MESH2D\n");
  int e = 0;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
      if ((i + j) % 2 == 0) {
        std::fprintf(f, "E3T %d %d %d %d 1\n", ++e, a, b, c);
        std::fprintf(f, "E3T %d %d %d %d 1\n", ++e, a, c, d);
      } else {
        std::fprintf(f, "E3T %d %d %d %d 1\n", ++e, a, b, d);
        std::fprintf(f, "E3T %d %d %d %d 1\n", ++e, b, c, d);
      }
    }
  for (size_t k = 0; k < x.size(); ++k) std::fprintf(f, "ND %zu %.9g %.9g 10.0\n", k + 1, x[k], y[k]);
  if (std::fclose(f) != 0) return false;
  std::vector<float> eta;
  for (double xv : x) eta.push_back(static_cast<float>(0.05 * std::cos(3.14159265358979 * xv / L)));
  return write_ic_values(eta);
}

// A mesh over nx x ny squares of size d whose interior nodes are moved by up to `shift` of d in
// each direction (a fixed pseudo-random sequence), as a mesh generator leaves a mesh: the rows
// below `quad_rows` stay quadrilaterals, the others are split into two triangles along
// alternating diagonals. Bed (positive up) and initial level are given at the nodes. With
// `shuffled`, the nodes and the elements take their IDs in a fixed pseudo-random order and are
// written in the order of their IDs, as a mesh edited many times may come: the same mesh, none of
// its lattice order in the file.
struct JitteredMesh {
  int nx = 0, ny = 0, quad_rows = 0;
  double d = 0.0, shift = 0.0;
  std::function<double(double, double)> zb, eta;
  bool shuffled = false;
};

// A fixed pseudo-random permutation of 1..n (new ID of item k at [k - 1]).
std::vector<int> shuffled_ids(int n, unsigned seed) {
  std::vector<int> ids(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) ids[static_cast<size_t>(k)] = k + 1;
  for (int k = n - 1; k > 0; --k) {
    seed = seed * 1103515245u + 12345u;
    const unsigned r = (seed >> 4) ^ (seed << 7);
    std::swap(ids[static_cast<size_t>(k)], ids[r % static_cast<unsigned>(k + 1)]);
  }
  return ids;
}

bool write_jittered_mesh(const JitteredMesh& m, const std::string& name) {
  unsigned seed = 12345u;
  auto jitter = [&]() {
    seed = seed * 1103515245u + 12345u;
    return (((seed >> 8) % 10001u) / 10000.0 * 2.0 - 1.0) * m.shift;
  };
  std::vector<double> x, y;
  for (int j = 0; j <= m.ny; ++j)
    for (int i = 0; i <= m.nx; ++i) {
      const bool inside = i > 0 && i < m.nx && j > 0 && j < m.ny;
      x.push_back(i * m.d + (inside ? jitter() * m.d : 0.0));
      y.push_back(j * m.d + (inside ? jitter() * m.d : 0.0));
    }
  const int nnodes = static_cast<int>(x.size());
  const std::vector<int> node_id = m.shuffled ? shuffled_ids(nnodes, 4242u) : std::vector<int>{};
  auto node = [&](int i, int j) {
    const int k = j * (m.nx + 1) + i;
    return m.shuffled ? node_id[static_cast<size_t>(k)] : k + 1;
  };
  // Elements in lattice order, each its node IDs (the fourth 0 for a triangle).
  std::vector<std::array<int, 4>> elements;
  for (int j = 0; j < m.ny; ++j)
    for (int i = 0; i < m.nx; ++i) {
      const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
      if (j < m.quad_rows) {
        elements.push_back({a, b, c, d});
      } else if ((i + j) % 2 == 0) {
        elements.push_back({a, b, c, 0});
        elements.push_back({a, c, d, 0});
      } else {
        elements.push_back({a, b, d, 0});
        elements.push_back({b, c, d, 0});
      }
    }
  const int nelem = static_cast<int>(elements.size());
  std::vector<int> order(static_cast<size_t>(nelem));  // lattice element at each ID
  for (int k = 0; k < nelem; ++k) order[static_cast<size_t>(k)] = k;
  if (m.shuffled) {
    const std::vector<int> id = shuffled_ids(nelem, 777u);
    for (int k = 0; k < nelem; ++k) order[static_cast<size_t>(id[static_cast<size_t>(k)] - 1)] = k;
  }
  FILE* f = std::fopen(name.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "MESH2D\n");
  for (int e = 1; e <= nelem; ++e) {
    const std::array<int, 4>& n = elements[static_cast<size_t>(order[static_cast<size_t>(e - 1)])];
    if (n[3] != 0)
      std::fprintf(f, "E4Q %d %d %d %d %d 1\n", e, n[0], n[1], n[2], n[3]);
    else
      std::fprintf(f, "E3T %d %d %d %d 1\n", e, n[0], n[1], n[2]);
  }
  std::vector<int> at(static_cast<size_t>(nnodes));  // lattice node of each ID
  for (int k = 0; k < nnodes; ++k) at[static_cast<size_t>(m.shuffled ? node_id[static_cast<size_t>(k)] - 1 : k)] = k;
  // Depth positive down; %.9g keeps every float bit.
  for (int id = 1; id <= nnodes; ++id) {
    const size_t k = static_cast<size_t>(at[static_cast<size_t>(id - 1)]);
    std::fprintf(f, "ND %d %.9g %.9g %.9g\n", id, x[k], y[k], -m.zb(x[k], y[k]));
  }
  if (std::fclose(f) != 0) return false;
  std::vector<float> eta;
  for (int id = 1; id <= nnodes; ++id) {
    const size_t k = static_cast<size_t>(at[static_cast<size_t>(id - 1)]);
    eta.push_back(static_cast<float>(m.eta(x[k], y[k])));
  }
  return write_ic_values(eta);
}

// 2 km x 1 km of bumps 2.5 m deep on average, an island (a hump 5 m high) near the middle and a
// shoal rising to +2.5 m in the south-east corner; still water at +0.3 m leaves both dry.
double bumpy_bed(double x, double y) {
  const double pi = 3.14159265358979;
  const double r = std::hypot(x - 2000.0, y);
  return -2.5 + 0.8 * std::sin(2.0 * pi * x / 700.0) * std::cos(2.0 * pi * y / 500.0) +
         5.0 * std::exp(-((x - 1200.0) * (x - 1200.0) + (y - 550.0) * (y - 550.0)) / (220.0 * 220.0)) +
         5.0 * std::max(0.0, 1.0 - r / 500.0);
}

}  // namespace

// Two closed basins of 10 x 10 cells of 10 m side by side, not joined by any face (the grid's
// link between columns 10 and 11 is cut): bed -1 m, the west basin at 1.0 m and the east one at
// 0.5 m. The culvert of the case's cards joins the middle cells beside the cut, 90 and 91.
bool write_culvert_basins(const std::string& name) {
  Grid g{20, 10, 10.0, [](double) { return -1.0; }};
  FILE* f = std::fopen(name.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "%s: two basins of 10 x 10 cells of 10 m\n", name.c_str());
  std::fprintf(f, "0.0 0.0 0.0 %d\n", g.nx * g.ny);
  for (int j = 1; j <= g.ny; ++j) {
    for (int i = 1; i <= g.nx; ++i) {
      const int n = j < g.ny ? g.id(i, j + 1) : 0, s = j > 1 ? g.id(i, j - 1) : 0;
      const int e = i < g.nx && i != 10 ? g.id(i + 1, j) : 0, w = i > 1 && i != 11 ? g.id(i - 1, j) : 0;
      std::fprintf(f, "%d %.9g %.9g %g %g  %d 0 %d 0 %d 0 %d 0  %.9g\n", g.id(i, j), g.x(i), g.y(j), g.d, g.d, n, e,
                   s, w, 1.0);
    }
  }
  if (std::fclose(f) != 0) return false;
  return write_ic(g, [](double x) { return x < 100.0 ? 1.0 : 0.5; });
}

// Four strips of 31 x 3 cells of 100 m, none joined to another, bed -2 m: a basin pair each,
// whose halves meet across the strip's middle line of three cells (its 16th cell along the
// strip), where the case's cards put a weir or a tide gate. Strips A and B run along x (IDs 1-93
// and 94-186, row by row from the west), C and D along y from x = 4 km (IDs 187-279 and 280-372,
// column by column from the south). The first half of each strip starts at -0.5 m, the middle
// line and the second half at -0.9 m. raised: the bed of strip C's cells 15 to 17 stands at
// -0.8 m instead, dry on the second basin's side.
bool write_structure_basins(const std::string& name, bool raised) {
  const int n = 31, w = 3;
  FILE* f = std::fopen(name.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "%s: four basin pairs of 2 x 15 x 3 cells of 100 m\n0.0 0.0 0.0 %d\n", name.c_str(), 4 * n * w);
  std::vector<float> eta;
  for (int s = 0; s < 4; ++s) {
    const bool along_x = s < 2;
    const int base = s * n * w;
    const double x0 = along_x ? 0.0 : 4000.0 + (s - 2) * w * 100.0, y0 = along_x ? s * w * 100.0 : 0.0;
    // Cell a along the strip (1..31), b across it (1..3); 0 beyond the strip.
    const auto id = [&](int a, int b) { return a < 1 || a > n || b < 1 || b > w ? 0 : base + (b - 1) * n + a; };
    for (int b = 1; b <= w; ++b)
      for (int a = 1; a <= n; ++a) {
        const double x = along_x ? x0 + (a - 0.5) * 100.0 : x0 + (b - 0.5) * 100.0;
        const double y = along_x ? y0 + (b - 0.5) * 100.0 : y0 + (a - 0.5) * 100.0;
        const int north = along_x ? id(a, b + 1) : id(a + 1, b), east = along_x ? id(a + 1, b) : id(a, b + 1);
        const int south = along_x ? id(a, b - 1) : id(a - 1, b), west = along_x ? id(a - 1, b) : id(a, b - 1);
        const double depth = raised && s == 2 && a >= 15 && a <= 17 ? 0.8 : 2.0;
        std::fprintf(f, "%d %.9g %.9g 100 100  %d 0 %d 0 %d 0 %d 0  %g\n", id(a, b), x, y, north, east, south, west,
                     depth);
        eta.push_back(a < 16 ? -0.5f : -0.9f);
      }
  }
  if (std::fclose(f) != 0) return false;
  return write_ic_values(eta);
}

// The wave model's inputs of a steered plane beach, in the wave grid's own files: 110 x 21
// points of 5 m from 10 m depth falling 0.1 m a point to 0.9 m above the datum (1:50), one
// spectrum of 8 s waves at normal incidence (Hm0 0.93 m at the offshore edge) for every hour of
// the run, no wind. Output of heights, forcing and breaking flags.
// rows: the grid's points alongshore; y0 places its first row (m); dir_bin: the spectrum's
// direction bin of 5 degrees, 17 for normal incidence; hm0: Hm0 (m) of each hour's record, where
// given (the energy in the one bin of 5 degrees by 0.01 Hz: (Hm0 / 4)^2).
bool write_wave_beach(const std::string& base, int hours, int rows = 21, double y0 = 0.0, int dir_bin = 17,
                      const std::vector<double>& hm0 = {}) {
  FILE* f = std::fopen((base + ".dep").c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "110 %d 5.0\n", rows);
  for (int j = 1; j <= rows; ++j) {
    for (int i = 1; i <= 110; ++i) std::fprintf(f, "%s%.9g", i > 1 ? " " : "", 10.0 - 0.1 * (i - 1));
    std::fprintf(f, "\n");
  }
  if (std::fclose(f) != 0) return false;
  f = std::fopen((base + ".opt").c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "1 0 1 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 1 0 0 1 1 0 0\n0\n");
  if (std::fclose(f) != 0) return false;
  f = std::fopen((base + ".sim").c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "TAV       0.0 %.9g 0.0\nOPTS  %s.opt\nDEP   %s.dep\nSPEC  %s.spc\nWAVE  %s.wav\n", y0, base.c_str(),
               base.c_str(), base.c_str(), base.c_str());
  if (std::fclose(f) != 0) return false;
  f = std::fopen((base + ".spc").c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "3 35\n0.115 0.125 0.135\n");
  for (int h = 0; h <= hours; ++h) {
    std::fprintf(f, "%d 0.0 0.0 0.125 0.0\n", h + 1);
    char peak[32] = "62.2774";
    if (static_cast<size_t>(h) < hm0.size())
      std::snprintf(peak, sizeof peak, "%.9g", hm0[h] * hm0[h] / 16.0 / (5.0 * 3.14159265358979 / 180.0 * 0.01));
    for (int k = 0; k < 3; ++k) {
      for (int d = 0; d < 35; ++d) std::fprintf(f, "%s%s", d > 0 ? " " : "", k == 1 && d == dir_bin ? peak : "0");
      std::fprintf(f, "\n");
    }
  }
  return std::fclose(f) == 0;
}

// One string of the cells of row j (west to east).
bool write_row_bid(const Grid& g, int j, const std::string& name) {
  FILE* f = std::fopen(name.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "1\n%d\n", g.nx);
  for (int i = 1; i <= g.nx; ++i) std::fprintf(f, "%d\n", g.id(i, j));
  return std::fclose(f) == 0;
}

// Wave datasets of one record (time 0 h) in the grid file, one value per cell: no height, a period
// of 8 s, and the alongshore forcing of breaking waves on a plane beach of slope m (Longuet-Higgins
// 1970) inside the surf zone, F_y = (5/16) g gamma^2 m sin(theta_b) h^1.5 / sqrt(h_b) (m^2/s^2)
// where 0 < h <= h_b, 0 elsewhere.
bool write_longshore_datasets(const Grid& g, const std::string& name, double m) {
  const double gamma = 0.78, hb = 2.0, theta = 10.0 * 3.14159265358979 / 180.0;
  const int n = g.nx * g.ny;
  std::vector<float> zero(static_cast<size_t>(n), 0.0f), period(static_cast<size_t>(n), 8.0f), force;
  for (int j = 1; j <= g.ny; ++j)
    for (int i = 1; i <= g.nx; ++i) {
      const double h = -g.zb(g.x(i));
      const double fy = h > 0.0 && h <= hb ? 5.0 / 16.0 * 9.81 * gamma * gamma * m * std::sin(theta) *
                                                 std::pow(h, 1.5) / std::sqrt(hb)
                                           : 0.0;
      force.push_back(0.0f);
      force.push_back(static_cast<float>(fy));
    }
  hid_t file = -1;
  if (!ok(static_cast<int>(tav::ovCreateFile(name, true, file)), "create the grid file")) return false;
  bool good = true;
  auto scalar = [&](const char* path, const char* units, const std::vector<float>& v) {
    hid_t d = -1;
    good = good && ok(static_cast<int>(tav::ovCreateScalarDataset(file, path, units, "hours", 0, d)), path) &&
           ok(tav::ovAppendScalarStep(d, 0.0, n, v.data()), path);
    if (d >= 0) good = ok(tav::ovCloseGroup(d), path) && good;
  };
  scalar("Datasets/Wave_Height", "m", zero);
  scalar("Datasets/Wave_Period", "s", period);
  hid_t d = -1;
  good = good && ok(static_cast<int>(tav::ovCreateVectorDataset(file, "Datasets/Wave_Rad_Str", "m^2/s^2", "hours", 0, d)),
                    "Wave_Rad_Str") &&
         ok(tav::ovAppendVectorStep(d, 0.0, n, 2, force.data()), "Wave_Rad_Str");
  if (d >= 0) good = ok(tav::ovCloseGroup(d), "Wave_Rad_Str") && good;
  return ok(tav::ovCloseFile(file), "close the grid file") && good;
}

// The inflow string of column i as an OLVA cell string (group "Inflow": its "Cells") with a
// sediment series beside it: "Sed_Times" (hours) and "Sediment" (kg/s in all).
bool write_sediment_inflow(const Grid& g, int i, const std::string& name, const std::vector<float>& times,
                           const std::vector<float>& rates) {
  hid_t file = -1, group = -1;
  if (!ok(static_cast<int>(tav::ovCreateFile(name, true, file)), "create the cell-string file")) return false;
  std::vector<int> cells;
  for (int j = 1; j <= g.ny; ++j) cells.push_back(g.id(i, j));
  const int n = static_cast<int>(times.size());
  bool good = ok(static_cast<int>(tav::ovCreateGenericGroup(file, "Inflow", group)), "Inflow") &&
              ok(tav::ovWriteIntProperty(group, "Cells", g.ny, cells.data(), -1), "Cells") &&
              ok(tav::ovWriteFloatProperty(group, "Sed_Times", n, times.data(), -1), "Sed_Times") &&
              ok(tav::ovWriteFloatProperty(group, "Sediment", n, rates.data(), -1), "Sediment");
  if (group >= 0) good = ok(tav::ovCloseGroup(group), "close Inflow") && good;
  return ok(tav::ovCloseFile(file), "close the cell-string file") && good;
}

// A plane beach open to the sea at its west end: 1:50 from 6 m deep at the first cell centre to
// +1 m, 350 m across in cells of d metres, ny rows along the shore, with a cell string on the
// west column (sea.bid) and on the south and north rows (south.bid, north.bid). Its wave grid
// (waves.*) has a point on every cell centre and reaches `margin` metres beyond each end of the
// flow grid, so that the waves on the flow grid are the same in every row; 8 s waves of Hm0 1 m
// come in at `angle` degrees (one frequency and one direction bin of 5 degrees) for every hour.
// islet: where given, the bed of flow cell (i, j) from the plane's bed there (999 makes the cell
// inactive); the wave grid keeps the plane.
bool write_open_beach(Grid& g, const std::string& base, double d, int ny, double angle, double margin,
                      const std::function<double(int, int, double)>& islet = nullptr) {
  g = {static_cast<int>(std::lround(350.0 / d)), ny, d, [d](double x) { return -6.0 + 0.02 * (x - 0.5 * d); }};
  const auto bed = [&g, &islet](double x, double y) {
    const double plane = g.zb(x);
    if (!islet) return plane;
    return islet(static_cast<int>(std::lround(x / g.d + 0.5)), static_cast<int>(std::lround(y / g.d + 0.5)), plane);
  };
  if (!write_tel_xy(g, bed, base + ".tel") || !write_column_bid(g, 1, "sea.bid") ||
      !write_row_bid(g, 1, "south.bid") || !write_row_bid(g, ny, "north.bid"))
    return false;
  const int rows = static_cast<int>(std::lround((ny * d + 2.0 * margin) / d));
  FILE* f = std::fopen("waves.dep", "w");
  if (!f) return false;
  std::fprintf(f, "%d %d %g\n", g.nx, rows, d);
  for (int j = 1; j <= rows; ++j)
    for (int i = 1; i <= g.nx; ++i) std::fprintf(f, "%.9g%s", -g.zb(g.x(i)), i < g.nx ? " " : "\n");
  if (std::fclose(f) != 0) return false;
  f = std::fopen("waves.opt", "w");
  if (!f) return false;
  std::fprintf(f, "1 0 1 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 1 0 0 1 1 0 0\n0\n");
  if (std::fclose(f) != 0) return false;
  f = std::fopen("waves.sim", "w");
  if (!f) return false;
  std::fprintf(f, "TAV       0.0 %.9g 0.0\nOPTS  waves.opt\nDEP   waves.dep\nSPEC  waves.spc\nWAVE  waves.wav\n", -margin);
  if (std::fclose(f) != 0) return false;
  // Hm0 = 4 sqrt(S df dtheta) = 1 m with df = 0.01 Hz and dtheta = 5 degrees.
  const double s = 1.0 / 16.0 / (0.01 * 5.0 * 3.14159265358979 / 180.0);
  const int bin = 17 + static_cast<int>(std::lround(angle / 5.0));
  f = std::fopen("waves.spc", "w");
  if (!f) return false;
  std::fprintf(f, "3 35\n0.115 0.125 0.135\n");
  for (int h = 1; h <= 4; ++h) {
    std::fprintf(f, "%d 0.0 0.0 0.125 0.0\n", h);
    for (int k = 0; k < 3; ++k)
      for (int b = 0; b < 35; ++b) std::fprintf(f, "%.9g%s", k == 1 && b == bin ? s : 0.0, b < 34 ? " " : "\n");
  }
  return std::fclose(f) == 0;
}

// A longshore current on the 1:50 beach, in steady uniform flow along y: V = h^(2/3) sqrt(S) / n
// (Manning n 0.025) on the still-water depth h, nothing where h is below 0.15 m, the surface
// falling by S along y from 0 at the north row (centre y_n): the initial-condition file, its
// level and "Datasets/Current_Velocity".
struct LongshoreCurrent {
  double S, yn;
  double depth(const Grid& g, int i) const { return -g.zb(g.x(i)); }
  double v(const Grid& g, int i) const {
    const double h = depth(g, i);
    return h < 0.15 ? 0.0 : std::pow(h, 2.0 / 3.0) * std::sqrt(S) / 0.025;
  }
  bool write_ic(const Grid& g) const {
    std::vector<float> eta, vel;
    for (int j = 1; j <= g.ny; ++j)
      for (int i = 1; i <= g.nx; ++i) {
        eta.push_back(static_cast<float>(S * (yn - g.y(j))));
        vel.push_back(0.0f);
        vel.push_back(static_cast<float>(v(g, i)));
      }
    const int n = g.nx * g.ny;
    hid_t file = -1, level = -1, current = -1;
    bool good = ok(static_cast<int>(tav::ovCreateFile("ic.h5", true, file)), "create ic.h5") &&
                ok(static_cast<int>(tav::ovCreateScalarDataset(file, "Datasets/Water_Elevation", "m", "hours", 0, level)),
                   "Water_Elevation") &&
                ok(tav::ovAppendScalarStep(level, 0.0, n, eta.data()), "level step") &&
                ok(static_cast<int>(
                       tav::ovCreateVectorDataset(file, "Datasets/Current_Velocity", "m/s", "hours", 0, current)),
                   "Current_Velocity") &&
                ok(tav::ovAppendVectorStep(current, 0.0, n, 2, vel.data()), "current step");
    if (current >= 0) good = ok(tav::ovCloseGroup(current), "close Current_Velocity") && good;
    if (level >= 0) good = ok(tav::ovCloseGroup(level), "close Water_Elevation") && good;
    if (file >= 0) good = ok(tav::ovCloseFile(file), "close ic.h5") && good;
    return good;
  }
};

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
  } else if (c == "lake_slosh") {
    // The lake's basin, closed, with its surface tilted 0.3 m down towards the beach: the water
    // sloshes up and down the beach, so cells at the shore wet and dry again.
    g = {60, 10, 50.0, [](double x) { return -5.0 + 6.0 * x / 3000.0; }};
    good = write_tel(g, base + ".tel") &&
           write_ic(g, [](double x) { return 0.5 + 0.3 * std::cos(3.14159265358979 * x / 3000.0); });
  } else if (c == "seiche") {
    // 10 km x 600 m, 10 m deep, surface tilted as the fundamental mode with 5 cm amplitude.
    g = {100, 6, 100.0, [](double) { return -10.0; }};
    good = write_tel(g, base + ".tel") &&
           write_ic(g, [](double x) { return 0.05 * std::cos(3.14159265358979 * x / 10000.0); });
  } else if (c == "channel") {
    // 10 km x 200 m with bed slope 1e-4: -1 m at the inflow (x = 0), -2 m at the outflow. Without
    // wall friction the flow is the same in every row; four rows show that it stays so.
    g = {200, 4, 50.0, [](double x) { return -1.0 - 1e-4 * x; }};
    good = write_tel(g, base + ".tel") && write_column_bid(g, 1, "in.bid") && write_column_bid(g, g.nx, "out.bid");
  } else if (c == "channel_series") {
    // The channel whose inflow string lives in an OLVA file with a sediment series: no sand for
    // the first 2 h, then rising to 30 kg/s at 8 h (the sediment_channel example).
    g = {200, 4, 50.0, [](double x) { return -1.0 - 1e-4 * x; }};
    good = write_tel(g, base + ".tel") &&
           write_sediment_inflow(g, 1, "in.h5", {0.0f, 2.0f, 8.0f}, {0.0f, 0.0f, 30.0f}) &&
           write_column_bid(g, g.nx, "out.bid");
  } else if (c == "beach") {
    // 2 km x 300 m plane beach: 4 m deep at the open west end, rising 1:250 to +4 m at x = 2 km,
    // filled and emptied through the west end by 80 sin(2 pi t / 4 h) m^3/s.
    g = {40, 6, 50.0, [](double x) { return -4.0 + 8.0 * x / 2000.0; }};
    good = write_tel(g, base + ".tel") && write_column_bid(g, 1, "sea.bid") && write_inflow("inflow.xys", 80.0, 4.0, 8.0);
  } else if (c == "runnel_beach") {
    // The beach of "beach" with a runnel behind its middle: the bed down to -0.2 m from x = 1100
    // to 1300 m, behind a bar whose crest (0.3 m, at x = 1075 m) is the runnel's rim. Filled and
    // emptied as "beach", the level passes the rim twice: falling, it leaves a pond in the runnel;
    // rising, it joins it again.
    g = {40, 6, 50.0, [](double x) {
           const double plane = -4.0 + 8.0 * x / 2000.0;
           return x > 1100.0 && x < 1300.0 ? -0.2 : plane;
         }};
    good = write_tel(g, base + ".tel") && write_column_bid(g, 1, "sea.bid") && write_inflow("inflow.xys", 80.0, 4.0, 8.0);
  } else if (c == "hump_channel" || c == "flat_channel") {
    // 1.2 km x 30 m of 10 m cells, the bed falling 3.5717e-4 (Manning n 0.025) to -2 m at the east
    // end, where the level is held at 0: a normal depth of 2 m at 72 m^3/s (1.2 m/s). The hump
    // variant adds a hump of sand 5 cm high, a cosine bell 100 m long centred at x = 300 m; the
    // flat variant is its twin without it.
    const bool hump = c == "hump_channel";
    g = {120, 3, 10.0, [hump](double x) {
           const double plane = -2.0 + 3.5717e-4 * (1200.0 - x);
           const double s = (x - 300.0) / 50.0;
           return hump && std::fabs(s) < 1.0 ? plane + 0.025 * (1.0 + std::cos(3.14159265358979 * s)) : plane;
         }};
    good = write_tel(g, base + ".tel") && write_column_bid(g, 1, "in.bid") && write_column_bid(g, g.nx, "out.bid");
  } else if (c == "slosh") {
    // 4 km x 100 m closed basin: 5 m deep to x = 2 km, then a 1:200 beach up to +5 m at the east
    // wall; still water at 0 would meet the beach at x = 3 km. It starts from a surface tilted
    // by 0.5 m at both ends, so the shore line runs 100 m up and down the beach as it sloshes.
    g = {160, 4, 25.0, [](double x) { return x < 2000.0 ? -5.0 : -5.0 + (x - 2000.0) / 200.0; }};
    good = write_tel(g, base + ".tel") &&
           write_ic(g, [](double x) { return 0.5 * std::cos(3.14159265358979 * x / 3000.0); });
  } else if (c == "tidal") {
    // 40 km x 800 m, 10 m deep, open at x = 0 and closed at x = 40 km: 100 cells a row, a
    // hundredth of the M2 wavelength each, and two rows (no friction, no mixing: the flow is the
    // same in every row).
    g = {100, 2, 400.0, [](double) { return -10.0; }};
    good = write_tel(g, base + ".tel") && write_column_bid(g, 1, "mouth.bid");
  } else if (c == "tidal_db") {
    // The tidal channel with an EC2001 database beside it (db/): a lattice of 3 x 3 nodes over
    // 76 W..74 W, 35 N..37 N in geographic degrees, every node M2 of 0.1 m at phase 0.
    g = {100, 2, 400.0, [](double) { return -10.0; }};
    good = write_tel(g, base + ".tel") && write_column_bid(g, 1, "mouth.bid") && write_m2_database("db");
  } else if (c == "nested_parent") {
    // The tidal channel above, as the parent of a nested run.
    g = {100, 2, 400.0, [](double) { return -10.0; }};
    good = write_tel(g, base + ".tel") && write_column_bid(g, 1, "mouth.bid");
  } else if (c == "nested_channel") {
    // The landward 20 km of that channel, its cells on the parent's, open at x = 20 km.
    g = {50, 2, 400.0, [](double) { return -10.0; }, 20000.0};
    good = write_tel(g, base + ".tel") && write_column_bid(g, 1, "nest.bid");
  } else if (c == "tel_seiche") {
    good = write_tel_seiche(base + ".tel");
  } else if (c == "mesh_seiche" || c == "mesh_seiche_rough") {
    good = write_mesh_seiche(base + ".2dm", c == "mesh_seiche" ? 0.1 : 0.2);
  } else if (c == "mesh_lake" || c == "mixed_lake") {
    // A shift of 0.22 gives angles of 16 to 140 degrees (triangles) and 17 to 142 (mixed).
    JitteredMesh m{20, 10, c == "mixed_lake" ? 5 : 0, 100.0, 0.22, bumpy_bed, [](double, double) { return 0.3; }};
    good = write_jittered_mesh(m, base + ".2dm");
  } else if (c == "skew_seiche" || c == "skew_seiche_random") {
    // The seiche basin of "seiche" as triangles of 17 to 141 degrees (the layout of mesh_seiche);
    // "skew_seiche_random" numbers the same nodes and elements in a pseudo-random order.
    JitteredMesh m{100, 6, 0, 100.0, 0.22, [](double, double) { return -10.0; },
                   [](double x, double) { return 0.05 * std::cos(3.14159265358979 * x / 10000.0); },
                   c == "skew_seiche_random"};
    good = write_jittered_mesh(m, base + ".2dm");
  } else if (c == "wind_setup") {
    // 10 km x 1 km, 5 m deep, closed; a wind of 10 m/s from the west (270 degrees) at 10 m.
    g = {100, 10, 100.0, [](double) { return -5.0; }};
    good = write_tel(g, base + ".tel") && write_constant_xys("speed.xys", 10.0, 24.0) &&
           write_constant_xys("direction.xys", 270.0, 24.0);
  } else if (c == "met_field") {
    // The wind_setup basin under a met single file: 10 m/s along x everywhere and a pressure
    // falling by 2 mb over 10 km along x, on a met grid of 3 x 11 points 1000 m and 1100 m
    // apart (rows at y 1500, 500, -500; columns from x -500 to 10500), four records 6 h apart.
    g = {100, 10, 100.0, [](double) { return -5.0; }};
    good = write_tel(g, base + ".tel") &&
           write_met_single("met.dat", 3, 11, -500.0, 1100.0, 4, 10.0, 0.0,
                            [](double x) { return 1013.0 - 2e-4 * x; });
  } else if (c == "met_row") {
    // A closed basin 40 m x 400 m, 5 m deep, of 10 m cells, under a pressure falling northwards
    // by 2 mb per km on a met grid of 3 x 2 points 1000 m apart: rows at y 1200, 200 and -800,
    // columns at x -500 and 500. The row at y 200 crosses the basin; the centres at y 185 and 195
    // lie within the 20 m south of it that the cell search's 2 % tolerance admits to the met
    // cell north of the row.
    g = {4, 40, 10.0, [](double) { return -5.0; }};
    good = write_tel(g, base + ".tel") &&
           write_met_rows("met.dat", 3, 2, 1200.0, 1000.0, 2, [](double y) { return 1013.0 - 2e-3 * y; });
  } else if (c == "met_stations") {
    // 6 km x 4 km, 5 m deep, closed, 200 m cells; the origin (cards) on UTM zone 17.
    g = {30, 20, 200.0, [](double) { return -5.0; }};
    good = write_tel(g, base + ".tel") && write_met_stations();
  } else if (c == "salt_channel") {
    // The Manning channel with salt: 30 ppt in the channel and at both boundaries.
    g = {200, 4, 50.0, [](double x) { return -1.0 - 1e-4 * x; }};
    good = write_tel(g, base + ".tel") &&
           write_sal_strings("strings.h5", {{"Strings/Inflow", column_ids(g, 1), 30.0f},
                                            {"Strings/Outflow", column_ids(g, g.nx), 30.0f}});
  } else if (c == "salt_seiche") {
    // The seiche basin with a salinity front across its middle: 30 ppt west, 34 ppt east.
    g = {100, 6, 100.0, [](double) { return -10.0; }};
    good = write_tel(g, base + ".tel") &&
           write_ic_salinity(g, [](double x) { return 0.05 * std::cos(3.14159265358979 * x / 10000.0); },
                             [](double x) { return x < 5000.0 ? 30.0 : 34.0; });
  } else if (c == "salt_diffusion") {
    // Still water 5 m deep in a closed 1 km x 30 m basin of 10 m cells; a step from 30 to 34 ppt
    // at x = 500 m.
    g = {100, 3, 10.0, [](double) { return -5.0; }};
    good = write_tel(g, base + ".tel") &&
           write_ic_salinity(g, [](double) { return 0.0; }, [](double x) { return x < 500.0 ? 30.0 : 34.0; });
  } else if (c == "salt_fill") {
    // The basin of "fill", fresh, filled through its west end with water of 30 ppt.
    g = {20, 20, 50.0, [](double) { return -2.0; }};
    good = write_tel(g, base + ".tel") && write_sal_strings("strings.h5", {{"Strings/Inflow", column_ids(g, 1), 30.0f}});
  } else if (c == "salt_beach") {
    // 1.5 km x 200 m of 50 m cells: 3 m deep at the open west end, the bed rising to 1.5 m above
    // the still water at the east wall; a tide of 0.8 m and 1 h at the west end (tide.xys) brings
    // in water of 35 ppt (strings.h5, Strings/Sea), and floods and dries the upper beach.
    g = {30, 4, 50.0, [](double x) { return -3.0 + 4.5 * x / 1500.0; }};
    good = write_tel(g, base + ".tel") && write_sal_strings("strings.h5", {{"Strings/Sea", column_ids(g, 1), 35.0f}}) &&
           write_level_series("tide.xys", 0.8, 1.0, 4.0);
  } else if (c == "fill") {
    // 1 km x 1 km, 2 m deep, filled through its west end.
    g = {20, 20, 50.0, [](double) { return -2.0; }};
    good = write_tel(g, base + ".tel") && write_column_bid(g, 1, "in.bid");
  } else if (c == "sediment_basin" || c == "sediment_basin_deep") {
    // 2 km x 200 m, closed, bed at 0 m under 2 m of water, the surface tilted as the fundamental
    // mode with 0.3 m amplitude (currents up to a sqrt(g / h) = 0.66 m/s in the middle). The deep
    // variant is the same basin with its datum 20 m higher: bed at -20 m, where the float
    // spacing of the bed level (1.9e-6 m) is of the order of a step's bed change.
    const double datum = c == "sediment_basin" ? 0.0 : -20.0;
    g = {40, 4, 50.0, [datum](double) { return datum; }};
    good = write_tel(g, base + ".tel") && write_ic(g, [datum](double x) {
             return datum + 2.0 + 0.3 * std::cos(3.14159265358979 * x / 2000.0);
           });
  } else if (c == "steered_beach") {
    // The wave grid's 1:50 beach as 110 x 3 flow cells of the same 5 m (cell centres on the wave
    // points, so the beds agree), open at its deep west end, and the wave model's inputs.
    g = {110, 3, 5.0, [](double x) { return -10.05 + 0.02 * x; }};
    good = write_tel(g, base + ".tel") && write_column_bid(g, 1, "sea.bid") && write_wave_beach("waves", 4);
  } else if (c == "coupled_beach") {
    // The steered beach 60 m alongshore (12 rows of 5 m cells), open at its deep west end, with
    // cross-shore strings along its south and north rows, and a wave grid on the cells' centres
    // whose waves come in at 20 degrees. (A wave grid wider than the strip would see the strip's
    // current as a jet, whose edges turn the waves.)
    g = {110, 12, 5.0, [](double x) { return -10.05 + 0.02 * x; }};
    good = write_tel(g, base + ".tel") && write_column_bid(g, 1, "sea.bid") && write_row_bid(g, 1, "south.bid") &&
           write_row_bid(g, g.ny, "north.bid") && write_wave_beach("waves", 4, 12, 0.0, 21);
  } else if (c == "steered_calm") {
    // The steered beach's strip under waves at 20 degrees whose records go calm and back: Hm0
    // 1 m, 0.01 m, nothing, 1 m, one an hour.
    g = {110, 3, 5.0, [](double x) { return -10.05 + 0.02 * x; }};
    good = write_tel(g, base + ".tel") && write_column_bid(g, 1, "sea.bid") &&
           write_wave_beach("waves", 3, 21, 0.0, 21, {1.0, 0.01, 0.0, 1.0});
  } else if (c == "steered_current") {
    // The 1:50 beach as 110 x 21 flow cells on the wave grid's points, closed at its deep west
    // end, its longshore current held by a flux boundary along its south row (inflow) and a level
    // along its north row, and started from that current (0.8 m/s at 10 m, S = 1.86e-5).
    g = {110, 21, 5.0, [](double x) { return -10.05 + 0.02 * x; }};
    const LongshoreCurrent lc{1.86e-5, g.y(g.ny)};
    good = write_tel(g, base + ".tel") && write_row_bid(g, 1, "south.bid") && write_row_bid(g, g.ny, "north.bid") &&
           lc.write_ic(g) && write_wave_beach("waves", 1, 21, 0.0, 21);
  } else if (c == "longshore") {
    // 170 m across a 1:50 beach (3.05 m deep at its west wall, dry beyond x = 152.5 m) and 240 m along
    // it, in 5 m cells; water-level boundaries at the south and north ends.
    g = {34, 48, 5.0, [](double x) { return -3.05 + 0.02 * x; }};
    good = write_tel(g, base + ".tel") && write_row_bid(g, 1, "south.bid") && write_row_bid(g, g.ny, "north.bid") &&
           write_longshore_datasets(g, base + "_grid.h5", 0.02);
  } else if (c == "sediment_inflow") {
    // 2 km x 200 m of the manning channel's slope (1e-4), 2 m deep at its outflow: its inflow
    // string lives in an OLVA file with a sediment series.
    g = {40, 4, 50.0, [](double x) { return -1.8 - 1e-4 * x; }};
    // 10 kg/s at 0 h rising to 20 kg/s at 2 h.
    good = write_tel(g, base + ".tel") && write_sediment_inflow(g, 1, "in.h5", {0.0f, 2.0f}, {10.0f, 20.0f}) &&
           write_column_bid(g, g.nx, "out.bid");
  } else if (c == "culvert_basins") {
    good = write_culvert_basins(base + ".tel");
  } else if (c == "weir_channel") {
    // 3.1 km x 300 m, bed -1 m, open at both ends; the cards put a weir across its middle column
    // (x from 1500 to 1600 m). The level starts near where the flow will hold it: 0 m above the
    // weir, -0.55 m below it.
    g = {31, 3, 100.0, [](double) { return -1.0; }};
    good = write_tel(g, base + ".tel") && write_column_bid(g, 1, "in.bid") && write_column_bid(g, g.nx, "out.bid") &&
           write_ic(g, [](double x) { return x < 1500.0 ? 0.0 : -0.55; });
  } else if (c == "gate_basins") {
    // Two basins of 10 x 10 cells of 10 m, bed -1 m, at 1.0 m (west) and 0.5 m, on either side of
    // a column of ten cells (x from 100 to 110 m) that the cards make a tide gate.
    g = {21, 10, 10.0, [](double) { return -1.0; }};
    good = write_tel(g, base + ".tel") && write_ic(g, [](double x) { return x < 100.0 ? 1.0 : 0.5; });
  } else if (c == "drain_basin") {
    // 3.1 km x 300 m in 100 m cells: a shallow basin (bed rising from -0.6 m beside the middle
    // column to -0.3 m at the west end) at 0 m, the middle column at -0.6 m, and a deep basin (bed
    // -2 m) at -1.5 m east of it. The cards make the middle column a gate at the shallow basin's bed.
    g = {31, 3, 100.0, [](double x) {
           const int i = static_cast<int>(x / 100.0) + 1;
           return i < 16 ? -0.3 - 0.3 * (i - 1) / 14.0 : i == 16 ? -0.6 : -2.0;
         }};
    good = write_tel(g, base + ".tel") && write_ic(g, [](double x) { return x < 1500.0 ? 0.0 : -1.5; });
  } else if (c == "structure_basins" || c == "storage_basins") {
    good = write_structure_basins(base + ".tel", c == "storage_basins");
  } else if (c == "avalanche_mound") {
    // 24 m x 24 m of 1 m cells, a flat bed at -4 m under still water at 0, and a cone of sand
    // 3 m high with 1:1 flanks, its top on the centre of cell (13, 13).
    g = {24, 24, 1.0, [](double) { return -4.0; }};
    good = write_tel_xy(g, [](double x, double y) { return -4.0 + std::max(0.0, 3.0 - std::hypot(x - 12.5, y - 12.5)); },
                        base + ".tel");
  } else if (c == "open_beach") {
    // Oblique waves (20 degrees) on the open beach in 5 m cells, 8 rows along the shore.
    good = write_open_beach(g, base, 5.0, 8, 20.0, 160.0);
  } else if (c == "islet_beach" || c == "islet_beach_north" || c == "groyne_beach") {
    // The open beach under the same oblique waves with three cells beside a cross-shore string,
    // columns 40 to 42 (2 m deep, just seaward of the breakers): raised to +1 m, a dry islet in
    // the second row (beside the south string) or the next to last (beside the north string), or
    // left out of the grid, a groyne in the second row.
    const int row = c == "islet_beach_north" ? 7 : 2;
    const double top = c == "groyne_beach" ? 999.0 : 1.0;
    good = write_open_beach(g, base, 5.0, 8, 20.0, 160.0, [row, top](int i, int j, double plane) {
      return j == row && i >= 40 && i <= 42 ? top : plane;
    });
  } else if (c == "open_beach_fine") {
    // Waves at normal incidence on the open beach in 2 m cells, 10 rows along the shore.
    good = write_open_beach(g, base, 2.0, 10, 0.0, 40.0);
  } else if (c == "bench_seiche") {
    // The whole-program benchmark's basin (bench/program_bench.py): side x rows cells of 100 m
    // (rows = side where not given), 10 m deep, tilted 5 cm as its fundamental mode along its
    // longer side, as the flow-step benchmarks' basin: a basin and its transpose make the same flow.
    const int side = argc > 3 ? std::atoi(argv[3]) : 0;
    const int rows = argc > 4 ? std::atoi(argv[4]) : side;
    if (side < 2 || rows < 2) {
      std::fprintf(stderr, "make_case bench_seiche <base> <side> [<rows>]: the side and rows must be at least 2\n");
      return 2;
    }
    g = {side, rows, 100.0, [](double) { return -10.0; }};
    const bool along_x = side >= rows;
    const double length = (along_x ? side : rows) * 100.0;
    good = write_tel(g, base + ".tel") && write_ic_xy(g, [length, along_x](double x, double y) {
             return 0.05 * std::cos(3.14159265358979 * (along_x ? x : y) / length);
           });
  } else if (c == "bench_mesh") {
    // The benchmark's basin as a mesh: side x side squares of 100 m split into triangles, interior
    // nodes moved by up to a fifth of the spacing (or the jitter given: 0 leaves right triangles),
    // 10 m deep, tilted 5 cm along x; with "random", the same mesh with its nodes and elements
    // numbered in a pseudo-random order.
    const int side = argc > 3 ? std::atoi(argv[3]) : 0;
    bool random = false, good_args = side >= 2;
    double jitter = 0.2;
    for (int a = 4; a < argc; ++a) {
      char* end = nullptr;
      const double v = std::strtod(argv[a], &end);
      if (std::string(argv[a]) == "random")
        random = true;
      else if (end != argv[a] && *end == '\0' && v >= 0.0 && v < 0.5)
        jitter = v;
      else
        good_args = false;
    }
    if (!good_args) {
      std::fprintf(stderr,
                   "make_case bench_mesh <base> <side> [random] [<jitter>]: the side must be at least 2, the "
                   "jitter a fraction of the spacing from 0 to below 0.5\n");
      return 2;
    }
    const double length = side * 100.0;
    JitteredMesh m{side, side, 0, 100.0, jitter, [](double, double) { return -10.0; },
                   [length](double x, double) { return 0.05 * std::cos(3.14159265358979 * x / length); }, random};
    good = write_jittered_mesh(m, base + ".2dm");
  } else {
    std::fprintf(stderr, "make_case: unknown case %s\n", c.c_str());
    return 2;
  }
  return good ? 0 : 1;
}
