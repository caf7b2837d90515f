// A closed rectangular basin for whole flow steps: the telescoping grid file of nx x ny square
// cells over a flat bed, and an initial-condition file whose level is tilted as the basin's
// fundamental seiche mode, eta = a cos(pi x / L). Cell IDs run west to east along rows of
// constant y, from the south row up.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "datafile/olva.h"
#include "support/scratch.h"

namespace tav::support {

struct FlowBasin {
  int nx = 20, ny = 3;
  float d = 100.0f;     // cell size (m)
  float depth = 10.0f;  // still-water depth (m)
  float amp = 0.05f;    // amplitude of the initial tilt (m)

  int id(int i, int j) const { return (j - 1) * nx + i; }
  double x(int i) const { return (i - 0.5) * d; }
  float length() const { return nx * d; }

  std::string tel_text() const {
    std::string s = "basin\n0 0 0 " + std::to_string(nx * ny) + "\n";
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) {
        const int n = j < ny ? id(i, j + 1) : 0, e = i < nx ? id(i + 1, j) : 0;
        const int so = j > 1 ? id(i, j - 1) : 0, w = i > 1 ? id(i - 1, j) : 0;
        s += std::to_string(id(i, j)) + " " + std::to_string(x(i)) + " " + std::to_string((j - 0.5) * d) + " " +
             std::to_string(d) + " " + std::to_string(d) + "  " + std::to_string(n) + " 0 " + std::to_string(e) +
             " 0 " + std::to_string(so) + " 0 " + std::to_string(w) + " 0  " + std::to_string(depth) + "\n";
      }
    return s;
  }

  // Level of cell (i, j) at the start.
  float eta0(int i) const { return amp * static_cast<float>(std::cos(3.14159265358979 * x(i) / length())); }

  // "Datasets/Water_Elevation" with one step at time 0; true when every call succeeded.
  bool write_ic(const std::string& path) const {
    std::vector<float> v;
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) v.push_back(eta0(i));
    return write_ic_values(path, v);
  }
  static bool write_ic_values(const std::string& path, const std::vector<float>& v) {
    hid_t file = -1, dset = -1;
    bool good = ovCreateFile(path, true, file) >= 0 &&
                ovCreateScalarDataset(file, "Datasets/Water_Elevation", "m", "hours", 0, dset) >= 0 &&
                ovAppendScalarStep(dset, 0.0, static_cast<int>(v.size()), v.data()) >= 0;
    if (dset >= 0) good = ovCloseGroup(dset) >= 0 && good;
    if (file >= 0) good = ovCloseFile(file) >= 0 && good;
    return good;
  }

  // Writes <base>.tel and ic.h5 beside the control file <base>.tavcards holding `cards` (which
  // should name INITIAL_CONDITION_FILE ic.h5 for the tilted start); returns the control file.
  std::string write(const ScratchDir& dir, const std::string& base, const std::string& cards) const {
    dir.write(base + ".tel", tel_text());
    write_ic(dir.path("ic.h5"));
    return dir.write(base + ".tavcards", cards);
  }

  // The same basin as a mesh of triangles (each square split along a diagonal that alternates,
  // the inner nodes moved by up to a fifth of the cell size so that faces are skewed): <base>.2dm
  // and ic.h5 with the tilted level at the nodes. The cards should name GRID_FILE <base>.2dm.
  std::string write_mesh(const ScratchDir& dir, const std::string& base, const std::string& cards) const {
    const auto node = [&](int i, int j) { return j * (nx + 1) + i + 1; };  // i 0..nx, j 0..ny
    std::vector<double> xs, ys;
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i) {
        const bool inner = i > 0 && i < nx && j > 0 && j < ny;
        const double jx = inner ? 0.2 * std::sin(12.9898 * i + 78.233 * j) : 0.0;
        const double jy = inner ? 0.2 * std::cos(39.3468 * i + 11.135 * j) : 0.0;
        xs.push_back((i + jx) * d);
        ys.push_back((j + jy) * d);
      }
    std::string s = "MESH2D\n";
    int e = 0;
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), q = node(i, j + 1);
        const bool flip = (i + j) % 2 == 1;
        const int t1[3] = {a, b, flip ? q : c}, t2[3] = {flip ? b : a, c, q};
        for (const int* t : {t1, t2})
          s += "E3T " + std::to_string(++e) + " " + std::to_string(t[0]) + " " + std::to_string(t[1]) + " " +
               std::to_string(t[2]) + " 1\n";
      }
    std::vector<float> v;
    for (size_t k = 0; k < xs.size(); ++k) {
      s += "ND " + std::to_string(k + 1) + " " + std::to_string(xs[k]) + " " + std::to_string(ys[k]) + " " +
           std::to_string(depth) + "\n";
      v.push_back(amp * static_cast<float>(std::cos(3.14159265358979 * xs[k] / length())));
    }
    dir.write(base + ".2dm", s);
    write_ic_values(dir.path("ic.h5"), v);
    return dir.write(base + ".tavcards", cards);
  }
};

}  // namespace tav::support
