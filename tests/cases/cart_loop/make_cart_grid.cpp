// Writes cart_grid.h5 into the working directory: a Cartesian grid of 4 columns (10, 20, 30 and
// 40 m wide) by 3 rows of 10 m whose north-east cell is dry land, with a bed that deepens
// eastward, as the OLVA library writes grid files.
#include <cstdio>
#include <vector>

#include "datafile/olva.h"

namespace {

bool ok(int status, const char* what) {
  if (status < 0) std::fprintf(stderr, "make_cart_grid: %s failed (%d)\n", what, status);
  return status >= 0;
}

}  // namespace

int main() {
  using namespace tav;
  const int ni = 4, nj = 3;
  const std::vector<double> coordsi = {10.0, 30.0, 60.0, 100.0}, coordsj = {10.0, 20.0, 30.0};
  std::vector<int> celltypes(ni * nj, 1);
  celltypes[ni * nj - 1] = 0;
  std::vector<float> depth;
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) depth.push_back(1.0f + 0.5f * static_cast<float>(i));

  hid_t file = -1, grid = -1, props = -1, folder = -1, dset = -1;
  bool good = ok(ovCreateFile("cart_grid.h5", true, file), "create file") &&
              ok(ovCreateGridGroup(file, "Grid", grid), "grid group") &&
              ok(ovWriteGridNumI(grid, ni), "NumI") && ok(ovWriteGridNumJ(grid, nj), "NumJ") &&
              ok(ovWriteGridCoordsI(grid, ni, coordsi.data()), "CoordsI") &&
              ok(ovWriteGridCoordsJ(grid, nj, coordsj.data()), "CoordsJ") &&
              ok(ovOpenGridPropertyGroup(grid, props), "properties") &&
              ok(ovWriteIntProperty(props, "CellTypes", ni * nj, celltypes.data(), -1), "CellTypes") &&
              ok(ovOpenDatasetsFolder(grid, folder), "datasets folder") &&
              ok(ovCreateScalarDataset(folder, "Depth", "m", "hours", 0, dset), "depth dataset") &&
              ok(ovAppendScalarStep(dset, 0.0, ni * nj, depth.data()), "depth step");
  if (file >= 0) good = ok(ovCloseFile(file), "close") && good;
  return good ? 0 : 1;
}
