// What the hydraulic structures do to sediment and salt: suspended sediment and salt carried by
// the discharges of method-1 gates and weirs and of culverts, a fixed bed at gate and weir cells,
// the pore fraction of rubble-mound cells, and the gate bottom as hard bottom. All serial.
#include <algorithm>
#include <cmath>

#include "grid/grid.h"
#include "hydro/linsys.h"
#include "processes/processes.h"
#include "sediment/sed_records.h"

namespace tav {

namespace {

// The neighbours of a gate or weir cell: across its back faces (the opposite code) and its front
// faces (the direction code).
bool is_back(int c, int k, int opp) { return grid.idirface(c, k) == opp; }
bool is_front(int c, int k, int dir) { return grid.idirface(c, k) == dir; }

// Visits every cell position j of every method-1 gate (open ones only) and weir as
// (cell, q, dir, opp).
template <typename Body>
void each_method1_cell(Body body) {
  const TIDE_GATE_DATA& t = tidegates;
  for (int g = 1; g <= t.ntidegates; ++g) {
    if (t.tg_method(g) != 1) continue;
    for (int j = t.tg_cellend(g - 1) + 1; j <= t.tg_cellend(g); ++j)
      if (t.tg_isopen(j) == 1) body(t.tg_cells(j), t.tg_q(j), t.tg_dir(g), t.tg_dir_opp(g));
  }
  const WEIR_DATA& w = weirs;
  for (int m = 1; m <= w.nweirs; ++m) {
    if (w.wr_method(m) != 1) continue;
    for (int j = w.wr_cellend(m - 1) + 1; j <= w.wr_cellend(m); ++j)
      body(w.wr_cells(j), w.wr_q(j), w.wr_dir(m), w.wr_dir_opp(m));
  }
}

}  // namespace

// Only the suspended part passes: the receiving side gets the upstream side's mean suspended
// concentration with the inflow, and a sink of the inflow; the giving side a sink of the outflow
// times its suspended fraction. The neighbours stop exchanging with the structure cell.
void STRUCT_SED_SRCSNK(int ks) {
  const GRID_DATA& g = grid;
  const SED_STATE& s = sedstate;
  LINSYS_COEFS& ls = linsys;
  each_method1_cell([&](int c, float q, int dir, int opp) {
    float cb = 0.0f, crb = 0.0f, cf = 0.0f, crf = 0.0f;
    int nbk = 0, nfr = 0;
    for (int k = 1; k <= g.ncface(c); ++k) {
      const int nb = g.cell2cell(c, k);
      if (is_back(c, k, opp)) {
        cb += s.Ctk(nb, ks);
        crb += s.Ctk(nb, ks) * s.rsk(nb, ks);
        ++nbk;
      } else if (is_front(c, k, dir)) {
        cf += s.Ctk(nb, ks);
        crf += s.Ctk(nb, ks) * s.rsk(nb, ks);
        ++nfr;
      }
    }
    const float rb = crb / (cb + 1.0e-15f), rf = crf / (cf + 1.0e-15f);
    const float cbm = cb / static_cast<float>(nbk), cfm = cf / static_cast<float>(nfr);
    const float fwd = std::max(0.0f, q), rev = std::max(0.0f, -q);  // back to front, front to back
    for (int k = 1; k <= g.ncface(c); ++k) {
      const int nb = g.cell2cell(c, k), kk = g.llec2llec(c, k);
      const float ds = g.ds(c, k);
      if (is_back(c, k, opp)) {
        ls.su(nb) += cfm * rf * ds * rev;
        ls.sp(nb) -= ds * (fwd * rb + rev);
      } else if (is_front(c, k, dir)) {
        ls.su(nb) += cbm * rb * ds * fwd;
        ls.sp(nb) -= ds * (rev * rf + fwd);
      } else {
        continue;
      }
      ls.acoef(nb, kk) = 0.0f;
    }
  });

  const CULVERT_DATA& cv = culverts;
  for (int i = 1; i <= cv.nculverts; ++i) {
    const int c1 = cv.cv_cells(i, 1), c2 = cv.cv_cells(i, 2);
    const float q = cv.cv_q(i);
    if (q > 0.0f) {
      ls.sp(c1) -= q * s.rsk(c1, ks);
      ls.su(c2) += s.Ctk(c1, ks) * s.rsk(c1, ks) * q;
      ls.sp(c2) -= q;
    } else {
      const float aq = std::fabs(q);
      ls.sp(c1) -= aq;
      ls.su(c1) += s.Ctk(c2, ks) * s.rsk(c2, ks) * aq;
      ls.sp(c2) -= aq * s.rsk(c2, ks);
    }
  }
}

// Both sides carry a sink of the discharge; the receiving side gets the upstream side's mean
// salinity (at a culvert, the upstream end cell's).
void STRUCT_SAL_SRCSNK() {
  const GRID_DATA& g = grid;
  SAL_DATA& s = saldata;
  LINSYS_COEFS& ls = linsys;
  each_method1_cell([&](int c, float q, int dir, int opp) {
    float sb = 0.0f, sf = 0.0f;
    int nbk = 0, nfr = 0;
    for (int k = 1; k <= g.ncface(c); ++k) {
      const int nb = g.cell2cell(c, k);
      if (is_back(c, k, opp)) {
        sb += s.sal(nb);
        ++nbk;
      } else if (is_front(c, k, dir)) {
        sf += s.sal(nb);
        ++nfr;
      }
    }
    sb /= static_cast<float>(nbk);
    sf /= static_cast<float>(nfr);
    const float aq = std::fabs(q);
    for (int k = 1; k <= g.ncface(c); ++k) {
      const int nb = g.cell2cell(c, k), kk = g.llec2llec(c, k);
      const float ds = g.ds(c, k);
      if (is_back(c, k, opp)) {
        s.susal(nb) += std::max(0.0f, -q) * sf * ds;
      } else if (is_front(c, k, dir)) {
        s.susal(nb) += std::max(0.0f, q) * sb * ds;
      } else {
        continue;
      }
      ls.sp(nb) -= aq * ds;
      ls.acoef(nb, kk) = 0.0f;
    }
  });

  const CULVERT_DATA& cv = culverts;
  for (int i = 1; i <= cv.nculverts; ++i) {
    const int c1 = cv.cv_cells(i, 1), c2 = cv.cv_cells(i, 2);
    const float q = cv.cv_q(i), aq = std::fabs(q);
    ls.sp(c1) -= aq;
    ls.sp(c2) -= aq;
    if (q > 0.0f) {
      s.susal(c2) += s.sal(c1) * q;
    } else {
      s.susal(c1) += s.sal(c2) * aq;
    }
  }
}

// The bed of a gate or weir cell never changes, whatever the structure's method or state; a mound
// cell's bed moves by the sediment volume over its pore fraction.
void STRUCT_SEDFIX() {
  SED_STATE& s = sedstate;
  const int nsed = sedpar.nsed;
  const auto fixed = [&](int c) {
    s.dzb(c) = 0.0f;
    if (nsed > 1)
      for (int k = 1; k <= nsed; ++k) s.dzbk(c, k) = 0.0f;
  };
  const TIDE_GATE_DATA& t = tidegates;
  if (t.ntidegates > 0)
    for (int j = 1; j <= t.tg_cellend(t.ntidegates); ++j) fixed(t.tg_cells(j));
  const WEIR_DATA& w = weirs;
  if (w.nweirs > 0)
    for (int j = 1; j <= w.wr_cellend(w.nweirs); ++j) fixed(w.wr_cells(j));
  const RUBBLE_MOUND_DATA& m = mounds;
  for (int r = 1; r <= m.nrubblemounds; ++r) {
    const float n = m.rm_porosity(r);
    for (int j = m.rm_cellend(r - 1) + 1; j <= m.rm_cellend(r); ++j) {
      const int c = m.rm_cells(j);
      s.dzb(c) /= n;
      if (nsed > 1)
        for (int k = 1; k <= nsed; ++k) s.dzbk(c, k) /= n;
    }
  }
}

// Erosion at a gate cell stops at the gate bottom; a higher hard bottom stays.
void STRUCT_HARDBOTTOM() {
  const TIDE_GATE_DATA& t = tidegates;
  SED_STATE& s = sedstate;
  for (int g = 1; g <= t.ntidegates; ++g)
    for (int j = t.tg_cellend(g - 1) + 1; j <= t.tg_cellend(g); ++j) {
      const int c = t.tg_cells(j);
      s.hardbottom(c) = std::max(s.hardbottom(c), t.tg_bottom(g));
    }
}

}  // namespace tav
