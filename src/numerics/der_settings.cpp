// Derivative settings: defaults, cards, and the set-up of the coefficient tables and spacing
// ratios of the method and limiter in force.
#include <algorithm>
#include <string>
#include <vector>

#include "cards/cards.h"
#include "cards/code_table.h"
#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "numerics/der_lib.h"
#include "numerics/numerics.h"
#include "numerics/numerics_internal.h"

namespace tav {

DER_SETTINGS der;
GRADCOEF gradcoef;
NUMERICS_WORK numerics_work;

std::string der_method_name(int code) { return table_word(DER_METHOD_TABLE, code); }

std::string slope_limiter_name(int code) { return table_word(SLOPE_LIMITER_TABLE, code); }

void DER_DEFAULT() {
  der.dermethod = 2;
  der.slopelimiter = 0;
}

void DER_CARDS(const std::string& keyword, bool& found) {
  found = true;
  if (keyword_is(keyword, {"SPATIAL_DERIVATIVE_METHOD", "SPATIAL_DERIVATIVE_SCHEME"})) {
    std::string word;
    card_word(word, kKeywordLen);
    // The short or the long word of a method (code 0 is no method).
    const int last = static_cast<int>(DER_METHOD_TABLE.size()) - 1;
    int code = table_code(DER_METHOD_TABLE, word, 0, 1, last);
    if (code < 0) code = table_code(DER_METHOD_LONG, word, 0, 1, last);
    if (code < 0) {
      fatal_stop(Channel::Console,
                 {"ERROR: Invalid spatial derivative method or scheme: " + rtrim(word) + " (card " + rtrim(keyword) + ")"},
                 "", true);
    }
    der.dermethod = code;
  } else if (keyword_is(keyword, {"SLOPE_LIMITER"})) {
    std::string word;
    card_word(word, kKeywordLen);
    // A word in no entry leaves the limiter as it was.
    const int code = table_code(SLOPE_LIMITER_TABLE, word);
    if (code >= 0) der.slopelimiter = code;
  } else {
    found = false;
  }
}

namespace {

// Centre spacing west over east and south over north, from the chosen N, E, S, W neighbours.
void set_ratios(int c, int nn, int ne, int ns, int nw) {
  const GRID_DATA& g = grid;
  if (ne > 0 && nw > 0) der.dxratio(c) = (g.x(c) - g.x(nw)) / (g.x(ne) - g.x(c));
  if (nn > 0 && ns > 0) der.dyratio(c) = (g.y(c) - g.y(ns)) / (g.y(nn) - g.y(c));
}

void spacing_ratios() {
  const GRID_DATA& g = grid;
  der.dxratio.resize(g.ncellsD);
  der.dyratio.resize(g.ncellsD);
  der.dxratio.fill(1.0f);
  der.dyratio.fill(1.0f);
  for (int j = 1; j <= nreg_listed(); ++j) {
    const int c = g.regcells(j);
    set_ratios(c, g.cell2cell(c, 1), g.cell2cell(c, 2), g.cell2cell(c, 3), g.cell2cell(c, 4));
  }
  // A joint cell with two faces on one side takes the later face's neighbour.
  for (int j = 1; j <= njoint_listed(); ++j) {
    const int c = g.jointcells(j);
    int nb[5] = {0, 0, 0, 0, 0};
    for (int k = 1; k <= g.ncface(c); ++k) {
      const int d = g.idirface(c, k);
      if (d >= 1 && d <= 4) nb[d] = g.cell2cell(c, k);
    }
    set_ratios(c, nb[1], nb[2], nb[3], nb[4]);
  }
}

// Each cell reads its faces' neighbours and the cells of its gradient lists (base, correction and
// Green-Gauss rows).
void cell_waits_stencil() {
  const GRID_DATA& g = grid;
  const GRADCOEF& gc = gradcoef;
  NeighbourWaits& w = numerics_work.cell_waits;
  const int n = g.ncells;
  w.reset(n);
  std::vector<int>& dummy_run = numerics_work.dummy_run;
  dummy_run.assign(static_cast<size_t>(std::max(g.ncellsD - n, 0)), -1);
  const auto link = [&](int c, int j) {
    w.link(c, j);
    if (j <= n || j > g.ncellsD) return;
    int& r = dummy_run[static_cast<size_t>(j - n - 1)];
    const int mine = (c - 1) / NeighbourWaits::kRun;
    r = r == -1 || r == mine ? mine : -2;
  };
  const auto rows = [&](int c, int row, const Array1<int>& count, const FaceArray<int>& list) {
    if (count.size() < row) return;
    for (int t = 1; t <= count(row); ++t) link(c, list(row, t));
  };
  for (int c = 1; c <= n; ++c) {
    for (int k = 1; k <= g.ncface(c); ++k) link(c, g.cell2cell(c, k));
    rows(c, c, gc.ncoefx, gc.kcoefx);
    rows(c, c, gc.ncoefy, gc.kcoefy);
    rows(c, c, gc.nreconx, gc.kreconx);
    rows(c, c, gc.nrecony, gc.krecony);
  }
  for (int j = 1; j <= gc.nlsqcells; ++j) {
    rows(gc.lsqcells(j), j, gc.nggx, gc.kggx);
    rows(gc.lsqcells(j), j, gc.nggy, gc.kggy);
  }
}

}  // namespace

void DER_INIT() {
  int& m = der.dermethod;
  // These methods have no coefficient builder; every gradient routine reads the coefficient
  // tables, so they take the default method's tables instead of reading none.
  if (m == 3 || m == 4 || m == 5 || m == 7) {
    both("WARNING: Spatial derivative method " + der_method_name(m) + " is not available; using CBGGCR");
    m = 2;
  }
  if (m == 2 && grid.njointcells == 0 && grid.npolycells == 0) m = 1;
  if (m == 1) {
    GRADCOEF_GG();
  } else if (m == 2) {
    GRADCOEF_GG();
    GRADCOEF_RECON();
  } else if (m == 6) {
    GRADCOEF_LSQ();
  }
  der.dxratio.clear();
  der.dyratio.clear();
  if (der.slopelimiter != 0) spacing_ratios();
  cell_waits_stencil();
}

}  // namespace tav
