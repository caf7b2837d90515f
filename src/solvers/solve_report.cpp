// The report of a failed solve.
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
#include "hydro/linsys.h"
#include "sediment/sed_records.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"
#include "solvers/solvers.h"

namespace tav {

namespace {

// Builds the diagnostic dump of one cell after a failed solve. SOLVE_FAIL_REPORT collects lines in
// a Dump and flushes them in blocks: the headline and location, then the flow, neighbour and
// coefficient rows, then sediment rows for code 4 only, and wave rows from run mode 3 upwards. The
// has overloads test the cell index before arrays are read, so the rows printed depend on what the
// run holds. The model state is only read here; nan_check in the solve dispatcher sets the failed
// status after the call.
const char* equation_message(int code) {
  switch (code) {
    case 1: return "ERROR in solving the pressure equation";
    case 2: return "ERROR in solving the U-momentum equation";
    case 3: return "ERROR in solving the V-momentum equation";
    case 4: return "ERROR in solving the sediment transport equation";
    case 5: return "ERROR in solving the salinity transport equation";
    default: return "ERROR in solving an unknown equation";
  }
}

template <typename T>
bool has(const Array1<T>& a, int i) {
  return i >= a.lbound() && i <= a.ubound();
}
// Only the cell index is tested, not the face index; callers keep k within 1 to nf themselves.
template <typename T>
bool has(const FaceArray<T>& a, int i) {
  return i >= 1 && i <= a.ncells();
}

// Dump lines of the cell: a title, then its values in free format. A row whose arrays the run
// has not allocated is left out rather than printed with made-up values.
class Dump {
 public:
  // Lines are only stored here. Nothing is printed until flush, and there is no destructor to do
  // it, so each block of rows must end with a flush.
  void line(const std::string& s) { lines_.push_back(s); }
  void row(const char* title, std::string values) {
    lines_.push_back(title);
    lines_.push_back(std::move(values));
  }
  // Both channels: the console first, then the log.
  void flush() {
    both_lines(lines_);
    // Emptying the list lets the same Dump collect the next block without printing earlier lines
    // again.
    lines_.clear();
  }

 private:
  std::vector<std::string> lines_;
};

// The sediment rows of a cell whose arrays the sediment model holds so far: the concentrations,
// the total-load factors, the capacities and the bed composition and layers.
void sediment_rows(Dump& d, int i) {
  const SED_STATE& s = sedstate;
  const int ns = sedpar.nsed;
  // Joins row i over the size classes 1 to nsed. It does no bounds test of its own, so holds must
  // have accepted the array first.
  auto classes = [&](const Array2<float>& a) {
    std::string v;
    for (int k = 1; k <= ns; ++k) v += list_item(a(i, k));
    return v;
  };
  // Both dimensions must reach far enough: with nsed = 3, an array of 2 columns is refused,
  // because classes would read column 3.
  auto holds = [&](const Array2<float>& a) { return !a.empty() && i <= a.ubound1() && ns <= a.ubound2(); };
  // With a single grain size the related values share one row, so both arrays of a pair must be
  // held, and the bed composition and layer rows are not reached.
  if (sedpar.single_grain_size) {
    if (holds(s.btk) && holds(s.btk1)) d.row("btk(i,1),btk1(i,1)", list_item(s.btk(i, 1)) + list_item(s.btk1(i, 1)));
    if (holds(s.CtstarP) && holds(s.Ctkstar))
      d.row("CtstarP(i,1),Ctkstar(i,1)", list_item(s.CtstarP(i, 1)) + list_item(s.Ctkstar(i, 1)));
    if (holds(s.Ctk) && holds(s.Ctk1)) d.row("Ctk(i,1),Ctk1(i,1)", list_item(s.Ctk(i, 1)) + list_item(s.Ctk1(i, 1)));
    return;
  }
  if (holds(s.CtstarP)) d.row("(CtstarP(i,ks),ks=1,nsed)", classes(s.CtstarP));
  if (holds(s.btk)) d.row("(btk(i,ks),ks=1,nsed)", classes(s.btk));
  if (holds(s.btk1)) d.row("(btk1(i,ks),ks=1,nsed)", classes(s.btk1));
  if (holds(s.Ctk)) d.row("(Ctk(i,ks),ks=1,nsed)", classes(s.Ctk));
  if (holds(s.Ctk1)) d.row("(Ctk1(i,ks),ks=1,nsed)", classes(s.Ctk1));
  if (holds(s.pbk1)) d.row("(pbk1(i,ks),ks=1,nsed)", classes(s.pbk1));
  if (!s.db.empty() && !s.db1.empty() && i <= s.db.ubound1() && i <= s.db1.ubound1())
    d.row("db(i,1),db1(i,1)", list_item(s.db(i, 1)) + list_item(s.db1(i, 1)));
}

}  // namespace

void SOLVE_FAIL_REPORT(int i, int code) {
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  const LINSYS_COEFS& l = linsys;
  Dump d;
  d.line("");
  d.line(equation_message(code));
  d.line(" Iteration:" + list_item(hydro.iter));
  d.line(" Cell ID:" + list_item(shown_cell_id(i)));
  // The column and row numbers are printed only in the first form; if neither coordinate set
  // covers the cell, the location line is left out.
  if (g.igridtype == 0 && run_control.flowon && has(g.xg, i) && has(g.icol, i) && has(g.jrow, i))
    d.line(" Global Coordinates: " + list_item(g.xg(i)) + list_item(g.yg(i)) + " i: " +
           list_item(g.icol(i)) + ", j: " + list_item(g.jrow(i)));
  else if (has(g.x, i) && has(g.y, i))
    d.line(" Global Coordinates: " + list_item(g.x(i)) + list_item(g.y(i)));
  d.flush();

  // A face count of 0 turns off the whole block of neighbour and face rows below.
  const int nf = has(g.ncface, i) ? g.ncface(i) : 0;
  // Values of a per-cell array at the cell's neighbours (0 for a slot without one).
  auto at_neighbours = [&](auto value) {
    std::string s;
    for (int k = 1; k <= nf; ++k) {
      const int nb = g.cell2cell(i, k);
      // The callable runs only for a real neighbour, so no array is indexed at 0. Neighbours 12,
      // 0, 7 give value(12), 0, value(7), which keeps the columns in line with the per-face rows.
      s += nb > 0 ? value(nb) : list_item(0);
    }
    return s;
  };
  auto per_face = [&](const auto& a) {
    std::string s;
    for (int k = 1; k <= nf; ++k) s += list_item(a(i, k));
    return s;
  };
  if (has(f.iwet, i) && has(f.iwet1, i))
    d.row("iwet(i),iwet1(i)", list_item(f.iwet(i)) + list_item(f.iwet1(i)));
  if (has(f.u, i) && has(f.uv, i) && has(f.u1, i))
    d.row("u(i),v(i),uv(i),u1(i),v1(i)", list_item(f.u(i)) + list_item(f.v(i)) + list_item(f.uv(i)) +
                                             list_item(f.u1(i)) + list_item(f.v1(i)));
  if (has(g.zb, i) && has(f.p, i) && has(f.h, i))
    d.row("zb(i),p(i)/grav,pp(i),h(i),h1(i)", list_item(g.zb(i)) + list_item(f.p(i) / 9.81f) +
                                                  list_item(f.pp(i)) + list_item(f.h(i)) + list_item(f.h1(i)));
  if (nf > 0) {
    d.row("cell2cell(i,1:ncface(i)", per_face(g.cell2cell));
    if (!f.iwet.empty())
      d.row("iwet(cell2cell(i,1:ncface(i)))", at_neighbours([&](int n) { return list_item(f.iwet(n)); }));
    if (!f.pp.empty())
      d.row("pp(cell2cell(i,1:ncface(i))", at_neighbours([&](int n) { return list_item(f.pp(n)); }));
    if (!f.h.empty())
      d.row("h(cell2cell(i,1:ncface(i))", at_neighbours([&](int n) { return list_item(f.h(n)); }));
    if (!f.p.empty())
      d.row("p(cell2cell(i,1:ncface(i))", at_neighbours([&](int n) { return list_item(f.p(n)); }));
    if (has(f.flux, i)) d.row("(flux(i,k),k=1,ncface(i))", per_face(f.flux));
    // The report receives only i and code, so acoef here, and su and sp below, come from the
    // global linsys and not from the arguments of SOLVE.
    if (has(l.acoef, i)) d.row("(acoef(i,k),k=1,ncface(i))", per_face(l.acoef));
    if (has(f.hk, i)) d.row("(hk(i,k),k=1,ncface(i))", per_face(f.hk));
    if (has(g.dsxy, i)) d.row("(dsxy(i,k),k=1,ncface(i))", per_face(g.dsxy));
    if (has(f.visk, i)) d.row("(visk(i,k),k=1,ncface(i))", per_face(f.visk));
  }
  // Relaxation overwrites the source it is given before the solve. Where su is that source, the
  // value shown includes the relaxation term: a diagonal of 10, a factor of 0.8 and phi = 2 add
  // (12.5 - 10) * 2 = 5.
  if (has(l.su, i) && has(l.sp, i)) d.row("su(i),sp(i)", list_item(l.su(i)) + list_item(l.sp(i)));
  const FRIC_ARRAYS& fr = fricarr;
  if (has(fr.cfrict, i)) d.row("cfrict(i)", list_item(fr.cfrict(i)));
  if (has(f.vis, i) && has(fr.uelwc, i)) d.row("vis(i),uelwc(i)", list_item(f.vis(i)) + list_item(fr.uelwc(i)));
  if (has(f.dpx, i) && has(f.dpy, i)) d.row("dpx(i),dpy(i)", list_item(f.dpx(i)) + list_item(f.dpy(i)));
  if (has(f.dppx, i) && has(f.dppy, i))
    d.row("dppx(i),dppy(i)", list_item(f.dppx(i)) + list_item(f.dppy(i)));
  if (has(f.dux, i) && has(f.duy, i) && has(f.dvx, i) && has(f.dvy, i))
    d.row("dux(i),duy(i),dvx(i),dvy(i)",
          list_item(f.dux(i)) + list_item(f.duy(i)) + list_item(f.dvx(i)) + list_item(f.dvy(i)));
  d.flush();

  if (code == 4) {
    sediment_rows(d, i);
    d.flush();
  }
  const WAVE_FORCING_FIELDS& w = wavefields;
  if (run_control.runmode >= 3 && has(w.Whgt, i)) {
    d.row("Whgt(i),Wper(i),Wlen(i)", list_item(w.Whgt(i)) + list_item(w.Wper(i)) + list_item(w.Wlen(i)));
    d.row("wavestrx(i),wavestry(i)", list_item(w.wavestrx(i)) + list_item(w.wavestry(i)));
    d.row("Worb(i),Worbrep(i)", list_item(w.Worb(i)) + list_item(w.Worbrep(i)));
    if (has(f.us, i) && has(f.vs, i)) d.row("us(i),vs(i)", list_item(f.us(i)) + list_item(f.vs(i)));
    d.flush();
  }
}

}  // namespace tav
