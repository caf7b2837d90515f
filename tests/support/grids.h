// Grids for tests and benchmarks, set up the way the grid readers leave them:
//  - Cartesian basins: columns and rows of given widths, active cells numbered with I fastest,
//    one dummy cell mirrored behind every edge face (its open or closed boundary);
//  - telescoping grids from the text of a .tel file (and a generator of a refined block with a
//    2:1 step on every side), through the reader and the geometry;
//  - triangle and quadrilateral meshes through the mesh connectivity and geometry, their interior
//    nodes shifted by a controllable distortion, in a fixed pattern or at random;
//  - the flow state and numerics tables of a grid, for the numerics benchmarks.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "boundary/boundary.h"
#include "core/array.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "numerics/numerics.h"
#include "services/run_records.h"
#include "support/scratch.h"

namespace tav::support {

// Cells of a Cartesian basin with column widths w (west to east) and row heights h (south to
// north) and `nslots` face slots per cell (4 Cartesian, 6 telescoping): counts, centres, sizes,
// ncface, cell2cell, idirface, llec2llec, the regular-cell list and ni, nj. The geometry is left
// to the caller (GRID_GEOM_TEL).
inline void cart_cells(const std::vector<float>& w, const std::vector<float>& h, int nslots = 4) {
  grid = GRID_DATA{};
  GRID_DEFAULT();
  GRID_DATA& g = grid;
  g.igridtype = nslots == 4 ? 0 : 1;
  g.nmaxfaces = nslots;
  g.nmaxfacesx = nslots == 4 ? 2 : 4;
  g.nmaxfacesy = g.nmaxfacesx;
  const int ni = static_cast<int>(w.size()), nj = static_cast<int>(h.size());
  g.ni = ni;
  g.nj = nj;
  g.ncells = ni * nj;
  g.ncellsD = ni * nj + 2 * ni + 2 * nj;
  const int nd = g.ncellsD;
  for (auto* a : {&g.x, &g.y, &g.dx, &g.dy, &g.zb}) a->resize(nd);
  g.ncface.resize(nd);
  g.cell2cell.resize(nd, nslots);
  g.idirface.resize(nd, nslots);
  g.llec2llec.resize(nd, nslots);
  g.nregcells = g.ncells;
  g.regcells.resize(g.ncells);
  std::vector<float> xc(w.size()), yc(h.size());
  float s = 0.0f;
  for (size_t i = 0; i < w.size(); ++i) {
    xc[i] = s + 0.5f * w[i];
    s += w[i];
  }
  s = 0.0f;
  for (size_t j = 0; j < h.size(); ++j) {
    yc[j] = s + 0.5f * h[j];
    s += h[j];
  }
  auto id = [ni](int i, int j) { return (j - 1) * ni + i; };
  const int di[5] = {0, 0, 1, 0, -1}, dj[5] = {0, 1, 0, -1, 0};
  int d = g.ncells;
  for (int j = 1; j <= nj; ++j) {
    for (int i = 1; i <= ni; ++i) {
      const int k = id(i, j);
      g.regcells(k) = k;
      g.x(k) = xc[static_cast<size_t>(i - 1)];
      g.y(k) = yc[static_cast<size_t>(j - 1)];
      g.dx(k) = w[static_cast<size_t>(i - 1)];
      g.dy(k) = h[static_cast<size_t>(j - 1)];
      g.ncface(k) = 4;
      for (int f = 1; f <= 4; ++f) {
        g.idirface(k, f) = f;
        g.llec2llec(k, f) = g.iopface(f);
        const int ii = i + di[f], jj = j + dj[f];
        if (ii >= 1 && ii <= ni && jj >= 1 && jj <= nj) {
          g.cell2cell(k, f) = id(ii, jj);
          continue;
        }
        ++d;
        g.cell2cell(k, f) = d;
        g.cell2cell(d, g.iopface(f)) = k;
        g.llec2llec(d, g.iopface(f)) = f;
        g.ncface(d) = 4;
        g.dx(d) = g.dx(k);
        g.dy(d) = g.dy(k);
        g.x(d) = g.x(k) + g.dx(k) * static_cast<float>(di[f]);
        g.y(d) = g.y(k) + g.dy(k) * static_cast<float>(dj[f]);
      }
    }
  }
}

// ni x nj cells of 1 m (centres at half metres), without geometry: the layout the solvers read.
inline void cart_cells(int ni, int nj) {
  cart_cells(std::vector<float>(static_cast<size_t>(ni), 1.0f), std::vector<float>(static_cast<size_t>(nj), 1.0f));
}

// A Cartesian basin with its geometry.
inline void make_cart(const std::vector<float>& w, const std::vector<float>& h) {
  cart_cells(w, h, 4);
  GRID_GEOM_TEL();
}

// ni x nj equal cells of size h, with their geometry.
inline void make_uniform_cart(int ni, int nj, float h) {
  make_cart(std::vector<float>(static_cast<size_t>(ni), h), std::vector<float>(static_cast<size_t>(nj), h));
}

// A field sampled on every cell centre, dummy cells included.
inline Array1<float> smooth_field(float kx, float ky) {
  Array1<float> a(grid.ncellsD);
  for (int i = 1; i <= grid.ncellsD; ++i) a(i) = std::sin(kx * grid.x(i)) * std::cos(ky * grid.y(i));
  return a;
}

// A telescoping grid from the text of a .tel file, through the reader and the geometry. The
// file is written into a scratch directory of the process.
inline void make_tel(const std::string& text) {
  static const ScratchDir dir("tel");
  grid = GRID_DATA{};
  GRID_DEFAULT();
  grid.igridtype = 1;
  grid.telfile = dir.write("grid.tel", text);
  READ_GRID_TEL();
  GRID_GEOM_TEL();
}

// The .tel text of an n x n block of cells of size h whose cells with column and row in
// [r0, r1] (1-based) are each split into four cells of size h/2: a 2:1 step on every side of
// the refined block.
inline std::string refined_tel_text(int n, float h, int r0, int r1) {
  const int m = 2 * n;  // quarter-cell resolution
  std::vector<int> owner(static_cast<size_t>(m * m), 0);
  struct Cell {
    float x, y, d;
  };
  std::vector<Cell> cells;
  auto at = [&](int a, int b) -> int& { return owner[static_cast<size_t>((b - 1) * m + (a - 1))]; };
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) {
      const bool refine = i >= r0 && i <= r1 && j >= r0 && j <= r1;
      if (!refine) {
        cells.push_back({(static_cast<float>(i) - 0.5f) * h, (static_cast<float>(j) - 0.5f) * h, h});
        const int idc = static_cast<int>(cells.size());
        for (int b = 2 * j - 1; b <= 2 * j; ++b)
          for (int a = 2 * i - 1; a <= 2 * i; ++a) at(a, b) = idc;
      } else {
        for (int b = 2 * j - 1; b <= 2 * j; ++b) {
          for (int a = 2 * i - 1; a <= 2 * i; ++a) {
            cells.push_back({(static_cast<float>(a) - 0.5f) * 0.5f * h, (static_cast<float>(b) - 0.5f) * 0.5f * h, 0.5f * h});
            at(a, b) = static_cast<int>(cells.size());
          }
        }
      }
    }
  }
  // Neighbours of a side, walked in the file's order (N: west to east, E: north to south,
  // S: east to west, W: south to north); one neighbour fills the first slot only.
  auto side = [&](int a0, int b0, int a1, int b1, int da, int db, int out_a, int out_b, int self) {
    std::vector<int> ids;
    for (int a = a0, b = b0;; a += da, b += db) {
      const int aa = a + out_a, bb = b + out_b;
      const int nb = (aa >= 1 && aa <= m && bb >= 1 && bb <= m) ? at(aa, bb) : 0;
      if (nb != 0 && nb != self && (ids.empty() || ids.back() != nb)) ids.push_back(nb);
      if (a == a1 && b == b1) break;
    }
    if (ids.empty()) ids.push_back(0);
    if (ids.size() == 1) ids.push_back(0);
    return std::make_pair(ids[0], ids[1]);
  };
  std::ostringstream os;
  os << "generated\n0 0 0 " << cells.size() << "\n";
  for (size_t c = 0; c < cells.size(); ++c) {
    const Cell& e = cells[c];
    const int self = static_cast<int>(c) + 1;
    const int q = e.d < h ? 1 : 2;  // quarter cells across the cell
    const int a0 = static_cast<int>(std::lround(e.x / (0.5f * h) - 0.5f * static_cast<float>(q) + 1.0f));
    const int b0 = static_cast<int>(std::lround(e.y / (0.5f * h) - 0.5f * static_cast<float>(q) + 1.0f));
    const int a1 = a0 + q - 1, b1 = b0 + q - 1;
    const auto nn = side(a0, b1, a1, b1, 1, 0, 0, 1, self);
    const auto ee = side(a1, b1, a1, b0, 0, -1, 1, 0, self);
    const auto ss = side(a1, b0, a0, b0, -1, 0, 0, -1, self);
    const auto ww = side(a0, b0, a0, b1, 0, 1, -1, 0, self);
    os << self << " " << e.x << " " << e.y << " " << e.d << " " << e.d << " " << nn.first << " " << nn.second << " "
       << ee.first << " " << ee.second << " " << ss.first << " " << ss.second << " " << ww.first << " " << ww.second
       << " 1.0\n";
  }
  return os.str();
}

using MeshNodes = std::vector<std::pair<float, float>>;
using MeshElems = std::vector<std::vector<int>>;

// Mesh from nodes and elements (corner node lists, 1-based), through the mesh connectivity and
// geometry that a 2dm mesh gets: every edge without a second element gets a dummy cell. With
// `own_order` the elements are renumbered as the mesh reader does (MESH_CELL_ORDER), the list's
// numbers kept as the file's; without, the cells keep the list's order.
inline void make_mesh(const MeshNodes& nodes, const MeshElems& elems, bool own_order = false) {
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
  if (own_order) MESH_CELL_ORDER();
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

// The nodes of an n x n block of squares of size h, the interior ones shifted by jitter * h times
// (sin(a i + b j), cos(c i + d j)): a fixed pattern of skewed faces; boundary nodes stay in place.
inline MeshNodes patterned_nodes(int n, float h, float jitter, float a, float b, float c, float d) {
  MeshNodes nodes;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      float x = static_cast<float>(i) * h, y = static_cast<float>(j) * h;
      if (i > 0 && i < n && j > 0 && j < n) {
        x += jitter * h * std::sin(a * static_cast<float>(i) + b * static_cast<float>(j));
        y += jitter * h * std::cos(c * static_cast<float>(i) + d * static_cast<float>(j));
      }
      nodes.push_back({x, y});
    }
  }
  return nodes;
}

// The nodes of an n x n block of squares of size h whose interior nodes are moved by up to
// jitter * h, uniformly over a disc, the way real meshes are distorted. Below a jitter of 0.5 no
// element turns over; at 0.35 the smallest angles of a few thousand triangles come down to about
// 10 degrees.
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

// Triangles (quadrilaterals) of n x n squares of size h whose faces are skewed by a fixed pattern
// of the given strength (0 leaves right triangles and squares).
inline void make_tri_mesh(int n, float h, float distortion, bool own_order = false) {
  make_mesh(patterned_nodes(n, h, distortion, 1.7f, 2.3f, 2.9f, -1.1f), block_triangles(n), own_order);
}
inline void make_quad_mesh(int n, float h, float distortion) {
  make_mesh(patterned_nodes(n, h, distortion, 1.3f, 0.7f, 0.9f, 2.1f), block_quads(n));
}

// The same with the interior nodes moved at random (a fixed seed) by up to `jitter` x h.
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

// The flow state sized to the grid with every cell wet, the face weights and the gradient
// coefficients of the default method, with the given slope limiter.
inline void numerics_state(int limiter = 0) {
  flow = FLOW_STATE{};
  HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
  flow.iwet.fill(1);
  der = DER_SETTINGS{};
  der.slopelimiter = limiter;
  INTP_INIT();
  DER_INIT();
}

// The boundary records of a basin with one water-level string over the faces (cell, slot), in
// that order, and the wall faces that follow; without faces every edge is a wall.
inline void open_boundary(const std::vector<std::pair<int, int>>& faces) {
  bnd = BC_RECORDS{};
  if (!faces.empty()) {
    BND_STRING s;
    s.bckind = kWseBC;
    s.nbcells = static_cast<int>(faces.size());
    s.bcells.resize(s.nbcells);
    s.bfaces.resize(s.nbcells);
    for (int m = 1; m <= s.nbcells; ++m) {
      s.bcells(m) = faces[static_cast<size_t>(m - 1)].first;
      s.bfaces(m) = faces[static_cast<size_t>(m - 1)].second;
    }
    bnd.nbndstr = 1;
    bnd.bndstr = Array1<BND_STRING>(1);
    bnd.bndstr(1) = s;
  }
  bound_wall_faces();
}

// Every face of an active cell towards a dummy cell, by cell and then slot.
inline std::vector<std::pair<int, int>> edge_faces() {
  std::vector<std::pair<int, int>> faces;
  for (int c = 1; c <= grid.ncells; ++c)
    for (int k = 1; k <= grid.ncface(c); ++k)
      if (grid.cell2cell(c, k) > grid.ncells) faces.emplace_back(c, k);
  return faces;
}

// The flow state of wetting and drying on the grid as it stands: default parameters with the
// turbulence model and ponding switch given and the narrow-channel depths that HYDRO_INIT
// derives, two time levels, the face weights, and every edge a wall.
inline void wetdry_state(int iturb, bool ponding) {
  hydro = HYDRO_PARAMS{};
  hydro.iturb = iturb;
  hydro.ponding = ponding;
  hydro.hnarrow1 = 5.0f * hydro.hdry;
  hydro.hnarrow2 = 2.0f * hydro.hdry;
  flow_time.iorder = 1;
  HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
  intp = INTP_DATA{};
  INTP_INIT();
  open_boundary({});
}

}  // namespace tav::support
