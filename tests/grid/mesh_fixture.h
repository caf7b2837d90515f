// Shared set-up of the mesh tests: 2dm files written into the test's directory under the control
// file's base name, read by READ_GRID_2DM, and small 2dm texts built from node and element lists.
#pragma once

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "boundary/boundary.h"
#include "grid_fixture.h"
#include "io/io.h"

namespace tav::testing_grid {

struct MeshText {
  std::vector<std::pair<float, float>> nodes;
  std::vector<std::vector<int>> elems;
  std::vector<std::string> extra;  // lines appended as they stand (nodestrings, other cards)
  float depth = 0.0f;

  std::string text() const {
    std::ostringstream os;
    os << "MESH2D\n";
    for (size_t e = 0; e < elems.size(); ++e) {
      os << (elems[e].size() == 3 ? "E3T " : "E4Q ") << e + 1;
      for (int v : elems[e]) os << " " << v;
      os << " 1\n";
    }
    for (size_t v = 0; v < nodes.size(); ++v)
      os << "ND " << v + 1 << " " << nodes[v].first << " " << nodes[v].second << " " << depth << "\n";
    for (const std::string& l : extra) os << l << "\n";
    return os.str();
  }
};

// A strip of triangles between a bottom row of nodes at (i, 0) and a top row at (i, 1), with the
// node ids of each row given, so that a chosen run of ids lies along the bottom edge.
inline MeshText strip_mesh(const std::vector<int>& bottom, const std::vector<int>& top) {
  MeshText m;
  const size_t n = bottom.size();
  m.nodes.resize(2 * n);
  for (size_t i = 0; i < n; ++i) {
    m.nodes[static_cast<size_t>(bottom[i] - 1)] = {static_cast<float>(i), 0.0f};
    m.nodes[static_cast<size_t>(top[i] - 1)] = {static_cast<float>(i), 1.0f};
  }
  for (size_t i = 0; i + 1 < n; ++i) {
    m.elems.push_back({bottom[i], bottom[i + 1], top[i + 1]});
    m.elems.push_back({bottom[i], top[i + 1], top[i]});
  }
  return m;
}

class MeshTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    run_files.cardbase = "run";
    bnd = BC_RECORDS{};
    output = OUTPUT_SETTINGS{};
    grid.igridtype = 2;
  }
  std::string mesh_path() const { return dir_ + "/run.2dm"; }
  void write_mesh(const std::string& text) { std::ofstream(mesh_path()) << text; }
  void read_mesh(const std::string& text) {
    write_mesh(text);
    READ_GRID_2DM();
  }
  // Reader, geometry and the dumps, as the set-up runs them.
  void build_mesh(const std::string& text) {
    read_mesh(text);
    GRID_GEOM_MESH();
    write_mesh_dumps();
  }
  std::string dump(const std::string& suffix) const {
    std::ifstream f(dir_ + "/run" + suffix);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // The console with runs of blanks shown as one, for free-format lines.
  std::string console_squeezed() const { return std::regex_replace(console_.text(), std::regex(" +"), " "); }
};

}  // namespace tav::testing_grid
