// Mesh geometry. Each element's centroid, area and per-face measures come from its corner nodes
// (POLYGON_MEASURES); zb is the mean of its corners' bed elevations. A dummy cell is the mirror
// of its owner across the face: on the face normal through the midpoint, as far beyond the face
// as the owner's centroid lies before it, with the owner's area and zb. On a mesh, r runs from
// the centroid to the face midpoint, rn lays the whole |r| along the normal, and dn is the sum
// of the two centre-to-midpoint distances (not the centre distance along the normal).
#include <cmath>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "grid/grid.h"
#include "grid/grid_internal.h"
#include "io/io_records.h"

namespace tav {

namespace {

// Work lists of POLYGON_MEASURES, reused for every element.
struct PolygonWork {
  Array1<float> px, py, fx, fy, len, lx, ly, rxo, ryo, nxo, nyo, pxo, pyo;
  explicit PolygonWork(int nmax) {
    for (Array1<float>* a : {&px, &py, &fx, &fy, &len, &lx, &ly, &rxo, &ryo, &nxo, &nyo, &pxo, &pyo}) a->resize(nmax);
  }
};

void element_measures(int i, PolygonWork& w) {
  GRID_DATA& g = grid;
  const int n = g.ncface(i);
  float zsum = 0.0f;
  for (int j = 1; j <= n; ++j) {
    const int v = g.cell2node(i, j);
    zsum += g.zbnode(v);
    w.px(j) = g.xnode(v);
    w.py(j) = g.ynode(v);
  }
  g.zb(i) = zsum / static_cast<float>(n);
  POLYGON_MEASURES(g.nmaxfaces, n, w.px, w.py, g.areap(i), g.x(i), g.y(i), w.fx, w.fy, w.len, w.lx, w.ly, w.rxo,
                   w.ryo, w.nxo, w.nyo, w.pxo, w.pyo);
  // Corners on one line (to single precision) or repeated leave no centroid or normal.
  float lmax = 0.0f;
  for (int j = 1; j <= n; ++j) {
    if (!(w.len(j) > 0.0f)) {
      fatal_stop(Channel::Both,
                 {"ERROR: Mesh element" + list_item(i) + " has a face of zero length (face" + list_item(j) + ")"});
    }
    lmax = std::max(lmax, w.len(j));
  }
  if (!(g.areap(i) > 1.0e-6f * lmax * lmax) || !std::isfinite(g.x(i)) || !std::isfinite(g.y(i))) {
    fatal_stop(Channel::Both, {"ERROR: Mesh element" + list_item(i) + " has zero area"});
  }
  for (int j = 1; j <= n; ++j) {
    g.fnx(i, j) = w.fx(j);
    g.fny(i, j) = w.fy(j);
    g.ds(i, j) = w.len(j);
    g.dsx(i, j) = w.lx(j);
    g.dsy(i, j) = w.ly(j);
    g.rx(i, j) = w.rxo(j);
    g.ry(i, j) = w.ryo(j);
    g.rnx(i, j) = w.nxo(j);
    g.rny(i, j) = w.nyo(j);
    g.rpx(i, j) = w.pxo(j);
    g.rpy(i, j) = w.pyo(j);
  }
}

void mirror_dummy(int d) {
  GRID_DATA& g = grid;
  const int p = g.cell2cell(d, 1), k = g.llec2llec(d, 1);
  g.rpx(d, 1) = 0.0f;
  g.rpy(d, 1) = 0.0f;
  g.areap(d) = g.areap(p);
  g.zb(d) = g.zb(p);
  g.ds(d, 1) = g.ds(p, k);
  g.fnx(d, 1) = -g.fnx(p, k);
  g.fny(d, 1) = -g.fny(p, k);
  g.dsx(d, 1) = -g.dsx(p, k);
  g.dsy(d, 1) = -g.dsy(p, k);
  g.rnx(d, 1) = -g.rnx(p, k);
  g.rny(d, 1) = -g.rny(p, k);
  g.rx(d, 1) = -g.rnx(p, k);
  g.ry(d, 1) = -g.rny(p, k);
  g.x(d) = g.x(p) + g.rx(p, k) + g.rnx(p, k);
  g.y(d) = g.y(p) + g.ry(p, k) + g.rny(p, k);
}

void face_distances() {
  GRID_DATA& g = grid;
  const int nd = g.ncellsD, nf = g.nmaxfaces;
  for (FaceArray<float>* a : {&g.dpn, &g.dsxy, &g.dn, &g.dnx, &g.dny}) a->resize(nd, nf);
  for (int i = 1; i <= nd; ++i) {
    for (int j = 1; j <= g.ncface(i); ++j) {
      const int c = g.cell2cell(i, j), f = g.llec2llec(i, j);
      const float ri = std::sqrt(g.rnx(i, j) * g.rnx(i, j) + g.rny(i, j) * g.rny(i, j));
      const float rc = std::sqrt(g.rnx(c, f) * g.rnx(c, f) + g.rny(c, f) * g.rny(c, f));
      g.dn(i, j) = ri + rc;
      if (!(g.dn(i, j) > 0.0f)) {
        fatal_stop(Channel::Both,
                   {"ERROR: Zero distance across face" + list_item(j) + " of mesh cell" + list_item(file_cell_number(i))});
      }
      const float ex = g.x(c) - g.x(i), ey = g.y(c) - g.y(i);
      g.dpn(i, j) = std::sqrt(ex * ex + ey * ey);
      g.dnx(i, j) = g.fnx(i, j) * g.dn(i, j);
      g.dny(i, j) = g.fny(i, j) * g.dn(i, j);
      g.dsxy(i, j) = g.ds(i, j) / g.dn(i, j);
    }
  }
}

// A face between two elements belongs to the lower-numbered one; every face toward a dummy cell
// to its element; dummy cells own nothing.
void owned_faces() {
  GRID_DATA& g = grid;
  g.nfaceown.resize(g.ncellsD);
  g.kfaceown.resize(g.ncellsD, g.nmaxfaces);
  FaceArray<char> open(g.ncellsD, g.nmaxfaces);
  open.fill(1);
  for (int i = 1; i <= g.ncells; ++i) {
    g.nfaceown(i) = 0;
    for (int j = 1; j <= g.ncface(i); ++j) {
      if (open(i, j) != 1) continue;
      open(g.cell2cell(i, j), g.llec2llec(i, j)) = 0;
      g.kfaceown(i, ++g.nfaceown(i)) = j;
    }
  }
}

}  // namespace

void GRID_GEOM_MESH() {
  GRID_DATA& g = grid;
  const int nd = g.ncellsD, nf = g.nmaxfaces;
  for (Array1<float>* a : {&g.zb, &g.dzbx, &g.dzby, &g.x, &g.y, &g.areap}) a->resize(nd);
  for (FaceArray<float>* a : {&g.zbk, &g.fnx, &g.fny, &g.ds, &g.dsx, &g.dsy, &g.rx, &g.ry, &g.rnx, &g.rny, &g.rpx,
                              &g.rpy})
    a->resize(nd, nf);

  PolygonWork w(nf);
  for (int i = 1; i <= g.ncells; ++i) element_measures(i, w);
  for (int d = g.ncells + 1; d <= nd; ++d) mirror_dummy(d);

  g.areamin = 3.4028235e38f;
  g.areamax = -3.4028235e38f;
  float sum = 0.0f;
  for (int i = 1; i <= g.ncells; ++i) {
    sum += g.areap(i);
    g.areamin = std::min(g.areamin, g.areap(i));
    g.areamax = std::max(g.areamax, g.areap(i));
  }
  // A mesh without elements never reaches here in a run (the reader stops); 0 keeps it defined.
  g.areaavg = g.ncells > 0 ? sum / static_cast<float>(g.ncells) : 0.0f;

  face_distances();
  g.npolycells = g.ncells;
  owned_faces();
}

std::string geometry_dump_text() {
  const GRID_DATA& g = grid;
  auto es = [](float v) { return fmt_ES(v, 12, 4); };
  std::string text = list_item(g.ncellsD) + list_item(g.nmaxfaces) + "\n";
  const std::vector<int> order = cells_in_file_order();
  for (int f = 1; f <= g.ncellsD; ++f) {
    const int i = order[static_cast<size_t>(f)];
    text += "     i,       x,          y,        areap,   ncface\n";
    text += fmt_I(f, 6) + es(g.x(i)) + es(g.y(i)) + es(g.areap(i)) + fmt_I(g.ncface(i), 4) + "\n";
    text +=
        "         k, cell2cell,   fnx,      fny,        ds,        dsx,       dsy,      "
        "   rx,         ry,        rnx,        rny,        rpx,        rpy,         dsxy,       dn\n";
    for (int k = 1; k <= g.ncface(i); ++k) {
      text += "        " + fmt_I(k, 2) + fmt_I(shown_cell_id(g.cell2cell(i, k)), 8) + "  " + fmt_F(g.fnx(i, k), 10, 5) +
              fmt_F(g.fny(i, k), 10, 5);
      for (const FaceArray<float>* a : {&g.ds, &g.dsx, &g.dsy, &g.rx, &g.ry, &g.rnx, &g.rny, &g.rpx, &g.rpy,
                                        &g.dsxy, &g.dn})
        text += es((*a)(i, k));
      text += "\n";
    }
  }
  return text;
}

}  // namespace tav
