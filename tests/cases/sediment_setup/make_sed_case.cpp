// Writes the inputs of the sediment set-up case into the working directory: a 12 x 4 grid of 20 m
// cells ("bay.tel") whose bed deepens offshore from 1.25 to 4 m, and "bed.h5" with the median
// diameter of the bed ("Bed/D50", mm, coarser offshore) and a hard bottom ("Bed/Hard", depth in
// m) half a metre under the bed, absent in the two rows nearest land, and 0.3 m above the bed in
// cell 30 (the planted cell the set-up must warn about and lower to the bed).
//
// `make_sed_case example` writes the inputs of examples/graded_bed instead: "graded_bed_grid.h5",
// a Cartesian grid of 30 x 3 cells of 10 m on a beach from 3 m to 0.3 m deep, with "Depth", the
// median diameter of the surface layer "D50" (0.35 mm offshore to 0.2 mm near the shore) and of
// the layer under it "D50_sub" (0.3 mm everywhere) in its datasets folder.
#include <string>
#include <cstdio>
#include <vector>

#include "datafile/olva.h"

namespace {

constexpr int kNi = 12, kNj = 4;
constexpr double kD = 20.0;

bool ok(int status, const char* what) {
  if (status < 0) std::fprintf(stderr, "make_sed_case: %s failed (%d)\n", what, status);
  return status >= 0;
}

int id(int i, int j) { return (j - 1) * kNi + i; }
double depth(int i) { return 1.0 + 0.25 * i; }

bool write_grid() {
  FILE* f = std::fopen("bay.tel", "w");
  if (!f) return false;
  std::fprintf(f, "bay.tel: %d x %d cells of %g m\n0.0 0.0 0.0 %d\n", kNi, kNj, kD, kNi * kNj);
  for (int j = 1; j <= kNj; ++j)
    for (int i = 1; i <= kNi; ++i) {
      const int n = j < kNj ? id(i, j + 1) : 0, e = i < kNi ? id(i + 1, j) : 0;
      const int s = j > 1 ? id(i, j - 1) : 0, w = i > 1 ? id(i - 1, j) : 0;
      std::fprintf(f, "%d %g %g %g %g  %d 0 %d 0 %d 0 %d 0  %g\n", id(i, j), (i - 0.5) * kD, (j - 0.5) * kD, kD, kD,
                   n, e, s, w, depth(i));
    }
  return std::fclose(f) == 0;
}

bool write_dataset(hid_t file, const char* path, const char* units, const std::vector<float>& v) {
  hid_t dset = -1;
  bool good = ok(static_cast<int>(tav::ovCreateScalarDataset(file, path, units, "hours", 0, dset)), path) &&
              ok(tav::ovAppendScalarStep(dset, 0.0, static_cast<int>(v.size()), v.data()), path);
  if (dset >= 0) good = ok(tav::ovCloseGroup(dset), "close dataset") && good;
  return good;
}

bool write_example() {
  using namespace tav;
  const int ni = 30, nj = 3;
  std::vector<double> coordsi, coordsj;
  for (int i = 1; i <= ni; ++i) coordsi.push_back(10.0 * i);
  for (int j = 1; j <= nj; ++j) coordsj.push_back(10.0 * j);
  std::vector<int> celltypes(ni * nj, 1);
  std::vector<float> depth, d50, d50sub;
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      const double x = (i - 0.5) / ni;  // 0 offshore .. 1 at the shore
      depth.push_back(static_cast<float>(3.0 - 2.7 * x));
      d50.push_back(static_cast<float>(0.35 - 0.15 * x));
      d50sub.push_back(0.3f);
    }
  hid_t file = -1, grid = -1, props = -1, folder = -1;
  bool good = ok(static_cast<int>(ovCreateFile("graded_bed_grid.h5", true, file)), "create file") &&
              ok(static_cast<int>(ovCreateGridGroup(file, "Grid", grid)), "grid group") &&
              ok(ovWriteGridNumI(grid, ni), "NumI") && ok(ovWriteGridNumJ(grid, nj), "NumJ") &&
              ok(ovWriteGridCoordsI(grid, ni, coordsi.data()), "CoordsI") &&
              ok(ovWriteGridCoordsJ(grid, nj, coordsj.data()), "CoordsJ") &&
              ok(static_cast<int>(ovOpenGridPropertyGroup(grid, props)), "properties") &&
              ok(ovWriteIntProperty(props, "CellTypes", ni * nj, celltypes.data(), -1), "CellTypes") &&
              ok(static_cast<int>(ovOpenDatasetsFolder(grid, folder)), "datasets folder") &&
              write_dataset(folder, "Depth", "m", depth) && write_dataset(folder, "D50", "mm", d50) &&
              write_dataset(folder, "D50_sub", "mm", d50sub);
  if (file >= 0) good = ok(ovCloseFile(file), "close") && good;
  return good;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "example") return write_example() ? 0 : 1;
  std::vector<float> d50, hard;
  for (int j = 1; j <= kNj; ++j)
    for (int i = 1; i <= kNi; ++i) {
      d50.push_back(static_cast<float>(0.15 + 0.02 * i));
      hard.push_back(i <= 2 ? -999.0f : static_cast<float>(depth(i) + 0.5));
    }
  hard[30 - 1] = static_cast<float>(depth(6) - 0.3);  // cell 30 is column 6 of row 3
  hid_t file = -1;
  bool good = write_grid() && ok(static_cast<int>(tav::ovCreateFile("bed.h5", true, file)), "create bed.h5") &&
              write_dataset(file, "Bed/D50", "mm", d50) && write_dataset(file, "Bed/Hard", "m", hard);
  if (file >= 0) good = ok(tav::ovCloseFile(file), "close bed.h5") && good;
  return good ? 0 : 1;
}
