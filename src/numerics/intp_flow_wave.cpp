/*
 * Turns two grids into lists of source indices and weights, flow to wave and wave to flow, for
 * rectangular cells and for meshes. A target point is moved into the frame where its sources are
 * simplest to test, then passes an ordered chain of rules; the first rule that accepts it fixes
 * its stencil, and the last falls back to a nearest source faded with distance. The rules overlap,
 * so their order decides the result. Both wave-to-flow entry points feed world coordinates into
 * one shared routine. An indexed search narrows the candidates, while the exact tests still
 * decide.
 */
#include "numerics/intp_flow_wave.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/stop.h"
#include "grid/grid.h"
#include "numerics/intp_geometry.h"
#include "numerics/intp_rect_rules.h"

namespace tav {

using namespace intp_detail;

namespace {

// The conversion to float comes before the division, so k = 1 of n = 8 gives 12.5 and not an
// integer 0.
float percent(int k, int n) { return 100.0f * static_cast<float>(k) / static_cast<float>(n); }

void progress_line(float pct) { con("  Percent complete: " + fmt_F(pct, 6, 2)); }

// Wave point (i, j) in world coordinates.
struct WavePoints {
  // The sine and cosine are taken once per grid, since at() runs for every wave point.
  float x0, y0, c, s;
  // Held by reference, not copied: the caller's coordinate arrays must outlive this object.
  const Array1<float>&xw, &yw;
  WavePoints(float x0w, float y0w, float aw, const Array1<float>& xw_, const Array1<float>& yw_)
      : x0(x0w), y0(y0w), c(std::cos(kDegToRad * aw)), s(std::sin(kDegToRad * aw)), xw(xw_), yw(yw_) {}
  void at(int i, int j, float& X, float& Y) const { from_frame(xw(i), yw(j), x0, y0, c, s, X, Y); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Flow-to-wave on rectangular cells. The wave points are taken into the flow grid's frame; the
// rules there are those of the point builders except that the bilinear fractions are clamped and
// the fallback candidates are the boundary-string cells only.
void INTPCOEF_FLOW2WAVE(int ncells, int ncellsD, int nmaxfaces, float x0f, float y0f, float af,
                        const Array1<float>& x, const Array1<float>& y, const Array1<float>& dx,
                        const Array1<float>& dy, const FaceArray<int>& cell2cell, const FaceArray<int>& idirface,
                        const Array1<int>& ncface, int NI, int NJ, float x0w, float y0w, float aw,
                        const Array1<float>& xw, const Array1<float>& yw, float D, int nbndstr,
                        const Array1<BND_STRING>& bndstr, Array3<int>& fw_cell, Array3<float>& fw_wgt,
                        IntpSearch search) {
  // Runs before the outputs are touched, because the fading weight further down divides by D.
  check_fade_distance(D, "flow grid");
  const WavePoints wave(x0w, y0w, aw, xw, yw);
  const float cf = std::cos(kDegToRad * af), sf = std::sin(kDegToRad * af);
  const RectRules<FaceArray<int>, FaceArray<int>> rules(ncells, ncellsD, x, y, dx, dy, cell2cell, idirface, ncface,
                                                        false, search);
  // Plane 0 holds the source count, which has no weight, so fw_wgt is cleared from plane 1 on.
  // Points with fewer than four sources rely on these zeros in their unused slots.
  for (int p = 0; p <= 4; ++p)
    for (int j = 1; j <= NJ; ++j)
      for (int i = 1; i <= NI; ++i) {
        fw_cell(i, j, p) = 0;
        if (p > 0) fw_wgt(i, j, p) = 0.0f;
      }
  const int nij = NI * NJ;
  INTP_STENCIL st;
  for (int i = 1; i <= NI; ++i) {
    for (int j = 1; j <= NJ; ++j) {
      // Running number of the point with j fastest: for NJ = 50, point (3, 7) is 7 + 50 * 2 = 107.
      const int k = j + NJ * (i - 1);
      if (k % 10000 == 0) progress_line(percent(k, nij));
      float X, Y, xl, yl;
      wave.at(i, j, X, Y);
      // The point goes from the wave frame to world coordinates and then to the flow frame,
      // because the cell sizes dx and dy are measured along the flow grid's axes.
      to_frame(X, Y, x0f, y0f, cf, sf, xl, yl);
      // st is reused from point to point. When inside() declines, one of the two set() calls below
      // refills it, so the copy at the end does not pick up the previous point's stencil.
      if (!rules.inside(xl, yl, st)) {
        float dmin = 1e20f;
        int best = 0;
        for (int b = 1; b <= nbndstr; ++b) {
          const BND_STRING& str = bndstr(b);
          for (int m = 1; m <= str.nbcells; ++m) {
            const int s = str.bcells(m);
            const float d = search_distance(x(s) - xl, y(s) - yl);
            // The strict comparison keeps the first of equally near cells, so the order of strings
            // and of cells within them matters. A cell listed in two strings is measured twice
            // without changing the result.
            if (d < dmin) {
              dmin = d;
              best = s;
            }
          }
        }
        // Without any boundary cell the point keeps a valid cell with weight 0: its value is 0.
        if (best == 0) RectRules<FaceArray<int>, FaceArray<int>>::set(st, 1, 1, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f);
        else RectRules<FaceArray<int>, FaceArray<int>>::set(st, 1, best, 0, 0, 0, fade(dmin, D), 0.0f, 0.0f, 0.0f);
      }
      fw_cell(i, j, 0) = st.n;
      for (int m = 1; m <= st.n; ++m) {
        fw_cell(i, j, m) = st.src(m);
        fw_wgt(i, j, m) = st.w(m);
      }
    }
  }
  progress_line(100.0f);
}

// ---------------------------------------------------------------------------------------------
// Flow-to-wave on a mesh.
namespace {

// Prints entries 1 to 4, which match the rule codes; entry 0 has no rule and stays out of the
// table.
void poly_progress(float pct, const int* count) {
  con(fmt_F(pct, 7, 2) + fmt_I(count[1], 10) + fmt_I(count[2], 10) + fmt_I(count[3], 10) + fmt_I(count[4], 10));
}

}  // namespace

void INTPCOEF_FLOW2WAVE_POLY(int ncells, int ncellsD, int nmaxfaces, const Array1<float>& x, const Array1<float>& y,
                             const Array1<int>& ncface, const FaceArray<int>& cell2cell, int nnodes,
                             int nmaxcellnode, const Array1<int>& nncell, const Array2<int>& node2cell, int NI,
                             int NJ, float x0w, float y0w, float aw, const Array1<float>& xw,
                             const Array1<float>& yw, float D, Array3<int>& fw_cell, Array3<float>& fw_wgt,
                             IntpSearch search) {
  check_fade_distance(D, "flow grid");
  const WavePoints wave(x0w, y0w, aw, xw, yw);
  // Scales with the mesh: a smallest cell of 100 m2 gives 0.1 * 10 = 1 m. It reads the global
  // grid, so areamin must be set before this call.
  const float tol = 0.1f * std::sqrt(grid.areamin);
  // Neighbour and node tables may hold numbers outside 1..ncells; those cells must not become
  // sources.
  auto active = [&](int c) { return c >= 1 && c <= ncells; };
  // The active cells around node v, in slot order, into the lists (cleared over nmaxcellnode).
  Array1<int> pc(nmaxcellnode);
  // Scratch space shared by the index build and the polygon rule; w receives the weights of the
  // node finally chosen.
  Array1<float> px(nmaxcellnode), py(nmaxcellnode), w(nmaxcellnode);
  // Overwrites pc, px and py on every call, so a node's lists last only until the next call.
  // Entries of pc past the returned count are stale, while those of px and py are 0.
  auto node_polygon = [&](int v) {
    px.fill(0.0f);
    py.fill(0.0f);
    int np = 0;
    for (int m = 1; m <= nncell(v); ++m) {
      const int c = node2cell(v, m);
      if (!active(c)) continue;
      ++np;
      pc(np) = c;
      px(np) = x(c);
      py(np) = y(c);
    }
    return np;
  };

  // Each box has to cover the points its rule can accept. A box that is too small would hide a
  // cell or node from the exact test, and the indexed search would then differ from the full scan.
  BinIndex centres, fans, polygons;
  if (search == IntpSearch::indexed) {
    centres.build(ncells, [&](int c) {
      // Slightly wider than tol, so rounding in x(c) - m or x(c) + m does not cut off a point that
      // the strict test accepts.
      const float m = tol * 1.0001f + 1e-6f;
      return BinIndex::Box{x(c) - m, x(c) + m, y(c) - m, y(c) + m};
    });
    fans.build(ncells, [&](int c) {
      float x0 = x(c), x1 = x(c), y0 = y(c), y1 = y(c);
      for (int k = 1; k <= ncface(c); ++k) {
        const int p = cell2cell(c, k);
        // Fan triangles with an inactive corner are skipped in rule b, so such a neighbour need
        // not widen the box.
        if (!active(p)) continue;
        x0 = std::min(x0, x(p));
        x1 = std::max(x1, x(p));
        y0 = std::min(y0, y(p));
        y1 = std::max(y1, y(p));
      }
      // The first term allows for the triangle test accepting points a little outside; the second
      // covers float spacing far from the origin. With x0 = 500000 and y0 = 4000000 it adds 4.5 m.
      const float m = 1e-3f * std::max(x1 - x0, y1 - y0) + 1e-6f * (std::fabs(x0) + std::fabs(y0));
      return BinIndex::Box{x0 - m, x1 + m, y0 - m, y1 + m};
    });
    polygons.build(nnodes, [&](int v) {
      const int np = node_polygon(v);
      // An inverted box, minimum 1 above maximum 0, contains no point. That suits a node without
      // active cells, which the polygon test would reject anyway.
      if (np < 1) return BinIndex::Box{1.0f, 0.0f, 1.0f, 0.0f};
      float x0 = px(1), x1 = px(1), y0 = py(1), y1 = py(1);
      for (int m = 2; m <= np; ++m) {
        x0 = std::min(x0, px(m));
        x1 = std::max(x1, px(m));
        y0 = std::min(y0, py(m));
        y1 = std::max(y1, py(m));
      }
      return BinIndex::Box{x0, x1, y0, y1};
    });
  }

  con(" Percent   Matching  Interp.    Interp.   ");
  con(" Complete   Points   Triangles  Polygons  Extrap.");
  // Clears all planes, not just four: the polygon rule writes one source per active cell around a
  // node, so both arrays need room for nmaxcellnode sources, and for at least the three of a fan
  // triangle.
  fw_cell.fill(0);
  fw_wgt.fill(0.0f);
  Array2<int> code(NI, NJ);
  int count[5] = {0, 0, 0, 0, 0};
  const int nij = NI * NJ;
  for (int i = 1; i <= NI; ++i) {
    for (int j = 1; j <= NJ; ++j) {
      const int k = j + NJ * (i - 1);
      code(i, j) = 0;
      // Printed before this point is classified, so the counts at k = 5000 add up to 4999.
      if (k % 5000 == 0) poly_progress(percent(k, nij), count);
      float X, Y;
      wave.at(i, j, X, Y);
      int rule = 0;
      // a. Coincident centre, each axis within tol.
      const int cc = first_of(search, centres, ncells, X, Y,
                              [&](int c) { return std::fabs(x(c) - X) < tol && std::fabs(y(c) - Y) < tol; });
      if (cc > 0) {
        fw_cell(i, j, 0) = 1;
        fw_cell(i, j, 1) = cc;
        fw_wgt(i, j, 1) = 1.0f;
        rule = 1;
      }
      // b. The first fan triangle of any cell.
      if (rule == 0) {
        float wt[3];
        int tp = 0, tq = 0;
        // The predicate leaves wt, tp and tq behind as side effects. They belong to the returned
        // cell only if that cell is the last one the predicate accepted, a condition any change to
        // the search must keep.
        const int ct = first_of(search, fans, ncells, X, Y, [&](int c) {
          const int nf = ncface(c);
          for (int f = 1; f <= nf; ++f) {
            // Pairs each face with the next and wraps at the end: four faces give (1,2), (2,3),
            // (3,4), (4,1). An inactive neighbour therefore removes both triangles that share it.
            const int p = cell2cell(c, f), q = cell2cell(c, f < nf ? f + 1 : 1);
            if (!active(p) || !active(q)) continue;
            const float xt[3] = {x(c), x(p), x(q)}, yt[3] = {y(c), y(p), y(q)};
            if (!PT_IN_TRIANGLE(X, Y, xt, yt)) continue;
            // Called only after the containment test, because the weight routine stops the run
            // when its sum check fails.
            INTP_TRI_WEIGHTS(X, Y, xt, yt, wt);
            tp = p;
            tq = q;
            return true;
          }
          return false;
        });
        if (ct > 0) {
          fw_cell(i, j, 0) = 3;
          fw_cell(i, j, 1) = ct;
          fw_cell(i, j, 2) = tp;
          fw_cell(i, j, 3) = tq;
          for (int m = 1; m <= 3; ++m) fw_wgt(i, j, m) = wt[m - 1];
          rule = 2;
        }
      }
      // c. The polygon of the cells around a node.
      if (rule == 0) {
        int np = 0;
        const int v = first_of(search, polygons, nnodes, X, Y, [&](int n) {
          // np, pc, px and py are read after the search, so the returned node must be the last one
          // tested, even if later tests would fail.
          np = node_polygon(n);
          return PT_IN_POLYGON_SORTED(X, Y, nmaxcellnode, np, px, py);
        });
        if (v > 0) {
          // The containment test sorts copies, so px and py are still in the slot order of pc and
          // w(m) belongs to cell pc(m).
          INTP_POLY_WEIGHTS_IDW(X, Y, nmaxcellnode, np, px, py, w);
          fw_cell(i, j, 0) = np;
          for (int m = 1; m <= np; ++m) {
            fw_cell(i, j, m) = pc(m);
            fw_wgt(i, j, m) = w(m);
          }
          rule = 3;
        }
      }
      // d. The nearest active cell.
      if (rule == 0) {
        auto dist = [&](int c) { return search_distance(X - x(c), Y - y(c)); };
        const int best = nearest_of(search, centres, ncells, X, Y, dist);
        fw_cell(i, j, 0) = 1;
        // With no nearest cell found, the point keeps the valid index 1 at weight 0, so applying
        // the coefficients yields 0 without a special case.
        fw_cell(i, j, 1) = best > 0 ? best : 1;
        fw_wgt(i, j, 1) = best > 0 ? fade(dist(best), D) : 0.0f;
        rule = 4;
      }
      code(i, j) = rule;
      ++count[rule];
    }
  }
  poly_progress(100.0f, count);

  // Written beside itself and renamed, so a failed write never leaves half a file.
  const std::string path = "Poly2cart.xyz", temp = temp_name_for(path);
  bool ok;
  {
    std::ofstream out(temp, std::ios::trunc);
    // A stream failure ends the loop at the next i; the result is judged after closing.
    for (int i = 1; i <= NI && out; ++i) {
      for (int j = 1; j <= NJ; ++j) {
        float X, Y;
        wave.at(i, j, X, Y);
        out << list_item(X) << list_item(Y) << list_item(code(i, j)) << '\n';
      }
    }
    // Closing flushes the buffer and can itself fail, so the state is read afterwards. It also
    // releases the file before the rename.
    out.close();
    ok = static_cast<bool>(out);
  }
  // When the write failed, the rename is skipped and an earlier result file stays as it was.
  if (!ok || !commit_temp_file(temp, path)) {
    remove_file(temp);
    con("ERROR: Could not write the file " + path);
    stop_run(kPressAnyKey);
  }
}

// ---------------------------------------------------------------------------------------------
// Wave-to-flow.
namespace {

// The negated comparison makes a NaN count as unsorted, which sends the caller to the plain scans.
// Zero or one entry counts as sorted.
bool non_decreasing(const Array1<float>& a, int n) {
  for (int k = 1; k < n; ++k)
    if (!(a(k) <= a(k + 1))) return false;
  return true;
}

// The lowest k in lo..hi with a(k) >= v on a non-decreasing array (hi + 1 when none).
int lowest_at_least(const Array1<float>& a, int lo, int hi, double v) {
  // Entries before lo are below v and entries after hi are at least v. For 0, 10, 20 and v = 12,
  // mid = 2 moves lo to 3, mid = 3 moves hi to 2, and 3 is returned.
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    if (a(mid) < v) lo = mid + 1;
    else hi = mid - 1;
  }
  return lo;
}

// The first I of 1..n-1 with a(I) <= v <= a(I+1), 0 for none; on a non-decreasing array it is
// the lowest I whose upper end reaches v, if its lower end is not above v.
int bracket(const Array1<float>& a, int n, float v, bool sorted) {
  if (sorted) {
    // Searches the upper ends, hence from 2. For 0, 10, 20: v = 10 gives I = 1, as the scan does;
    // v = 25 gives I = 3, past n - 1, so 0; v = -5 gives I = 1 but fails the lower-end test. A
    // single entry has no interval and returns 0.
    const int I = lowest_at_least(a, 2, n, v) - 1;
    return (I >= 1 && I <= n - 1 && a(I) <= v && v <= a(I + 1)) ? I : 0;
  }
  for (int I = 1; I <= n - 1; ++I)
    if (a(I) <= v && v <= a(I + 1)) return I;
  return 0;
}

void wave2flow(int NI, int NJ, float x0w, float y0w, float aw, const Array1<float>& xw, const Array1<float>& yw,
               const Array1<float>& dxw, const Array1<float>& dyw, int ncells, const Array1<float>& X,
               const Array1<float>& Y, float Dw, Array2<int>& wf_ij, Array2<float>& wf_wgt, IntpSearch search,
               int period, bool closing_line) {
  check_fade_distance(Dw, "wave grid");
  const float cw = std::cos(kDegToRad * aw), sw = std::sin(kDegToRad * aw);
  wf_ij.fill(0);
  wf_wgt.fill(0.0f);
  // One flag serves both axes, so a single unsorted axis puts both on the full scan.
  const bool sorted = search == IntpSearch::indexed && non_decreasing(xw, NI) && non_decreasing(yw, NJ);
  // The edge columns and rows, each once even when the grid has a single column or row.
  const int ncol = NI > 1 ? 2 : 1, nrow = NJ > 1 ? 2 : 1;
  const int cols[2] = {1, NI}, rows[2] = {1, NJ};
  auto put = [&](int c, int I, int J, float w1, float w2, float w3, float w4) {
    wf_ij(c, 1) = I;
    wf_ij(c, 2) = J;
    wf_wgt(c, 1) = w1;
    wf_wgt(c, 2) = w2;
    wf_wgt(c, 3) = w3;
    wf_wgt(c, 4) = w4;
  };
  for (int c = 1; c <= ncells; ++c) {
    if (c % period == 0) progress_line(percent(c, ncells));
    float xl, yl;
    to_frame(X(c), Y(c), x0w, y0w, cw, sw, xl, yl);
    // a. A coincident wave point, I outer and J inner.
    int I0 = 1, I1 = NI, J0 = 1, J1 = NJ;
    if (sorted) {  // only points within 0.002 m on each axis can pass the 0.001 m test
      // Done in double because near 40000 m floats lie about 0.004 apart, and a shift of 0.002
      // could vanish. If all columns lie below the window, I0 is NI + 1 and the loop is empty.
      I0 = lowest_at_least(xw, 1, NI, static_cast<double>(xl) - 0.002);
      I1 = lowest_at_least(xw, 1, NI, static_cast<double>(xl) + 0.002);
      J0 = lowest_at_least(yw, 1, NJ, static_cast<double>(yl) - 0.002);
      J1 = lowest_at_least(yw, 1, NJ, static_cast<double>(yl) + 0.002);
      // The upper search returns NI + 1 when no column reaches the window's end, which would read
      // past the array.
      I1 = std::min(I1, NI);
      J1 = std::min(J1, NJ);
    }
    bool done = false;
    for (int I = I0; I <= I1 && !done; ++I) {
      for (int J = J0; J <= J1; ++J) {
        if (search_distance(xl - xw(I), yl - yw(J)) < 0.001f) {
          put(c, I, J, 1.0f, 0.0f, 0.0f, 0.0f);
          done = true;
          break;
        }
      }
    }
    if (done) continue;
    // b. Bilinear between the four surrounding points. The two conditions are separate, so the
    // first pair in I-then-J order is the first I with the first J.
    const int Ib = bracket(xw, NI, xl, sorted);
    const int Jb = Ib > 0 ? bracket(yw, NJ, yl, sorted) : 0;
    if (Ib > 0 && Jb > 0) {
      const float a = std::clamp((xl - xw(Ib)) / (xw(Ib + 1) - xw(Ib)), 0.0f, 1.0f);
      const float b = std::clamp((yl - yw(Jb)) / (yw(Jb + 1) - yw(Jb)), 0.0f, 1.0f);
      // Runs around the rectangle, not row by row. For a = 0.25 and b = 0.5 the weights are 0.375,
      // 0.125, 0.125, 0.375.
      put(c, Ib, Jb, (1.0f - a) * (1.0f - b), a * (1.0f - b), a * b, (1.0f - a) * b);
      continue;
    }
    // c. The wave cell that holds the centre (the outer halves of the edge cells).
    int Ic = 0, Jc = 0;
    // Takes centres beyond the outermost wave points but within half a cell, and grids with one
    // column or row, where no bracket exists. With xw(1) = 0, dxw(1) = 20 and xl = -8, 16 <= 20
    // holds and column 1 is taken.
    for (int I = 1; I <= NI && Ic == 0; ++I)
      if (2.0f * std::fabs(xl - xw(I)) <= dxw(I)) Ic = I;
    for (int J = 1; J <= NJ && Ic > 0 && Jc == 0; ++J)
      if (2.0f * std::fabs(yl - yw(J)) <= dyw(J)) Jc = J;
    if (Ic > 0 && Jc > 0) {
      put(c, Ic, Jc, 1.0f, 0.0f, 0.0f, 0.0f);
      continue;
    }
    // d. The nearest cell of the edge columns, then of the edge rows.
    float dmin = 1e25f;
    int Id = 0, Jd = 0;
    auto visit = [&](int I, int J) {
      const float d = search_distance(xl - xw(I), yl - yw(J));
      // Corner points are visited by both loops; the strict test makes the second visit harmless
      // and lets columns win ties over rows.
      if (d < dmin) {
        dmin = d;
        Id = I;
        Jd = J;
      }
    };
    for (int m = 0; m < ncol; ++m)
      for (int J = 1; J <= NJ; ++J) visit(cols[m], J);
    for (int I = 1; I <= NI; ++I)
      for (int m = 0; m < nrow; ++m) visit(I, rows[m]);
    // Id stays 0 when no distance was below dmin; the entry is then all zeros, like a dummy
    // cell's.
    put(c, Id, Jd, Id > 0 ? fade(dmin, Dw) : 0.0f, 0.0f, 0.0f, 0.0f);
  }
  if (closing_line) progress_line(100.0f);
}

}  // namespace

void INTPCOEF_WAVE2FLOW(int NI, int NJ, float x0w, float y0w, float aw, const Array1<float>& xw,
                        const Array1<float>& yw, const Array1<float>& dxw, const Array1<float>& dyw, int ncells,
                        int ncellsD, float x0f, float y0f, float af, const Array1<float>& x, const Array1<float>& y,
                        float Dw, Array2<int>& wf_ij, Array2<float>& wf_wgt, IntpSearch search) {
  const float cf = std::cos(kDegToRad * af), sf = std::sin(kDegToRad * af);
  // A negative cell count becomes an empty array rather than an invalid size.
  Array1<float> X(std::max(ncells, 0)), Y(std::max(ncells, 0));
  // Rotated to world coordinates first, so the shared routine can treat these centres like those
  // of a mesh.
  for (int c = 1; c <= ncells; ++c) from_frame(x(c), y(c), x0f, y0f, cf, sf, X(c), Y(c));
  wave2flow(NI, NJ, x0w, y0w, aw, xw, yw, dxw, dyw, ncells, X, Y, Dw, wf_ij, wf_wgt, search, 10000, true);
}

void INTPCOEF_WAVE2FLOW_POLY(int NI, int NJ, float x0w, float y0w, float aw, const Array1<float>& xw,
                             const Array1<float>& yw, const Array1<float>& dxw, const Array1<float>& dyw,
                             int ncellsD, int ncells, const Array1<float>& x, const Array1<float>& y, float Dw,
                             Array2<int>& wf_ij, Array2<float>& wf_wgt, IntpSearch search) {
  // Mesh centres are taken as world coordinates already, so no frame change is needed here.
  wave2flow(NI, NJ, x0w, y0w, aw, xw, yw, dxw, dyw, ncells, x, y, Dw, wf_ij, wf_wgt, search, 2000, false);
}

}  // namespace tav
