// Meshes for the numerics tests and benchmarks, built through the mesh connectivity and geometry
// that a 2dm mesh gets: a mesh from its nodes and elements, and triangle or quadrilateral meshes
// whose interior nodes are shifted at random, the way real meshes are distorted.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "boundary/boundary.h"
#include "grid/grid.h"

namespace tav::testing_num {

using MeshNodes = std::vector<std::pair<float, float>>;
using MeshElems = std::vector<std::vector<int>>;

// Mesh from nodes and elements (corner node lists, 1-based): every edge without a second element
// gets a dummy cell.
inline void make_mesh(const MeshNodes& nodes, const MeshElems& elems) {
  grid = GRID_DATA{};
  GRID_DEFAULT();
  bnd = BC_RECORDS{};
  GRID_DATA& g = grid;
  g.igridtype = 2;
  g.nmaxcellnode = 8;
  g.nmaxfaces = 3;
  for (const auto& e : elems) g.nmaxfaces = std::max(g.nmaxfaces, static_cast<int>(e.size()));
  g.ncells = static_cast<int>(elems.size());
  g.npolycells = g.ncells;
  g.ncellsD = g.ncells;
  g.nnodes = static_cast<int>(nodes.size());
  g.xnode.resize(g.nnodes);
  g.ynode.resize(g.nnodes);
  g.zbnode.resize(g.nnodes);
  for (int i = 1; i <= g.nnodes; ++i) {
    g.xnode(i) = nodes[static_cast<size_t>(i - 1)].first;
    g.ynode(i) = nodes[static_cast<size_t>(i - 1)].second;
  }
  g.ncface.resize(g.ncells);
  g.cell2node.resize(g.ncells, g.nmaxfaces);
  for (int c = 1; c <= g.ncells; ++c) {
    const auto& e = elems[static_cast<size_t>(c - 1)];
    g.ncface(c) = static_cast<int>(e.size());
    for (int j = 1; j <= g.ncface(c); ++j) g.cell2node(c, j) = e[static_cast<size_t>(j - 1)];
  }
  mesh_connectivity();
  g.ncellsfull = g.nnodes;
  GRID_GEOM_MESH();
}

// A small fixed-seed generator, so that a mesh is the same on every machine and library.
class MeshRandom {
 public:
  explicit MeshRandom(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  // Uniform in [0, 1).
  double next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
  }

 private:
  uint64_t s_;
};

// The nodes of an n x n block of squares of size h whose interior nodes are moved by up to
// jitter * h, uniformly over a disc. Below a jitter of 0.5 no element turns over; at 0.35 the
// smallest angles of a few thousand triangles come down to about 10 degrees.
inline MeshNodes jittered_nodes(int n, float h, float jitter, uint64_t seed) {
  MeshRandom rnd(seed);
  MeshNodes nodes;
  nodes.reserve(static_cast<size_t>(n + 1) * static_cast<size_t>(n + 1));
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const double r = std::sqrt(rnd.next()) * jitter * h, a = 6.283185307179586 * rnd.next();
      double x = static_cast<double>(i) * h, y = static_cast<double>(j) * h;
      if (i > 0 && i < n && j > 0 && j < n) {
        x += r * std::cos(a);
        y += r * std::sin(a);
      }
      nodes.push_back({static_cast<float>(x), static_cast<float>(y)});
    }
  }
  return nodes;
}

inline int block_node(int n, int i, int j) { return j * (n + 1) + i + 1; }

// The elements of an n x n block of squares on the nodes above: two triangles per square, cut
// along a diagonal whose direction alternates like a chequerboard (2 n^2 elements), or the
// squares themselves (n^2).
inline MeshElems block_triangles(int n) {
  MeshElems elems;
  elems.reserve(2 * static_cast<size_t>(n) * static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const int a = block_node(n, i, j), b = block_node(n, i + 1, j), c = block_node(n, i + 1, j + 1),
                d = block_node(n, i, j + 1);
      if ((i + j) % 2 == 0) {
        elems.push_back({a, b, c});
        elems.push_back({a, c, d});
      } else {
        elems.push_back({a, b, d});
        elems.push_back({b, c, d});
      }
    }
  }
  return elems;
}

inline MeshElems block_quads(int n) {
  MeshElems elems;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      elems.push_back({block_node(n, i, j), block_node(n, i + 1, j), block_node(n, i + 1, j + 1),
                       block_node(n, i, j + 1)});
  return elems;
}

inline void make_jittered_tri_mesh(int n, float h, float jitter, uint64_t seed = 7) {
  make_mesh(jittered_nodes(n, h, jitter, seed), block_triangles(n));
}

inline void make_jittered_quad_mesh(int n, float h, float jitter, uint64_t seed = 7) {
  make_mesh(jittered_nodes(n, h, jitter, seed), block_quads(n));
}

// The smallest interior angle, in degrees, over the elements of the grid.
inline double smallest_angle_deg() {
  const GRID_DATA& g = grid;
  double amin = 180.0;
  for (int c = 1; c <= g.ncells; ++c) {
    const int m = g.ncface(c);
    for (int k = 1; k <= m; ++k) {
      const int p = g.cell2node(c, k), q = g.cell2node(c, k % m + 1), r = g.cell2node(c, (k + m - 2) % m + 1);
      const double ux = g.xnode(q) - g.xnode(p), uy = g.ynode(q) - g.ynode(p);
      const double vx = g.xnode(r) - g.xnode(p), vy = g.ynode(r) - g.ynode(p);
      const double ang = std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy);
      amin = std::min(amin, ang * 57.29577951308232);
    }
  }
  return amin;
}

}  // namespace tav::testing_num
