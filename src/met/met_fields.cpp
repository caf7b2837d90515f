// Met field set-up and evaluation: the met-field block of the cards, the set-up that opens the
// field files and places the met grid, and the evaluation of every flow step.
//
// Each step reads the records that have come due (a record is due while the later time held lies
// before t + 1e-5 h), scales each by the wind factor once, moves it to the cells and turns it into
// the grid's axes; then the wind is interpolated in time and ramped, the stress formed from the
// ramped wind (so it grows with the square of the ramp), and the pressure interpolated, ramped
// and differentiated, its gradient divided by the water density.
//
// Before the first record the fields are zero at -1 h (at -dtwind for the files without dates),
// so a first record after the start is approached from zero. After a file ends or fails, both
// levels hold its last complete record: the field stays that record, times the ramp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "cards/card_readers.h"
#include "cards/cards.h"
#include "core/console.h"
#include "core/parallel.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "met/met.h"
#include "met/met_fields.h"
#include "numerics/der_lib.h"
#include "numerics/intp_curvilinear.h"
#include "projection/projection.h"
#include "services/paths.h"
#include "services/run_records.h"
#include "solvers/solvers.h"

namespace tav {

MET_FIELD_DATA metfield;

namespace {

constexpr float kDueEps = 1e-5f;  // h

TextUnit& card_unit() { return fortran_unit(kCardUnit); }

void allocate(Array1<float>& a, int n) {
  a.resize(n);
  a.fill(0.0f);
}

// A field file's name completed with the flow directory; it must exist.
void complete_and_check(std::string& name) {
  if (!is_blank(run_files.flowdir)) name = path_in_flowdir(name, run_files.flowdir);
  if (!file_exists(rtrim(name)))
    fatal_stop(Channel::Console, {"ERROR: Wind/Pressure File: " + rtrim(name) + " not found"});
}

// Opens a field file (its existence was checked); a title line, when it has one, is passed over.
void open_field(TextUnit& unit, const std::string& name, bool title) {
  std::string rec;
  if (!unit.open(rtrim(name)) || (title && !unit.read_record(rec)))
    fatal_stop(Channel::Both, {"ERROR: Could not read " + rtrim(name) + ", line 1"});
}

// The active cells beside each dummy cell: the gradient of the pressure reads the dummy cells,
// which the interpolation does not reach.
void find_dummy_cells() {
  metfield.dummy_of.clear();
  for (int i = 1; i <= grid.ncells; ++i)
    for (int k = 1; k <= grid.ncface(i); ++k) {
      const int n = grid.cell2cell(i, k);
      if (n > grid.ncells && n <= grid.ncellsD) metfield.dummy_of.emplace_back(n, i);
    }
}

}  // namespace

// At most four lines; the words take their values from their own line.
void WIND_PRESSURE_BLOCK() {
  WIND_DATA& w = wind;
  w.windfield_on = w.presfield_on = true;
  w.WINDFIELD_TYPE = 6;
  int status = 0;
  read_block(card_unit(), {"WIND_PRESSURE_SINGLE_END", "WIND_PRESSURE_END"}, 4, [&](const std::string& keyword) {
    if (keyword_is(keyword, {"FILE", "WIND_PRESSURE_FILE"})) {
      card_word(w.windfile);
    } else if (keyword_is(keyword, {"GRID_PARAM", "GRID_PARAMETERS"})) {
      read_wind_grid_parameters();
    } else if (keyword_is(keyword, {"TIME_INCREMENT"})) {
      CARD_SCALAR(kCardUnit, "sec", "hrs", w.dtwind, status, above(0.0));
    } else if (keyword_is(keyword, {"XY_FILE", "COORDINATES_FILE"})) {
      card_word(w.windxyfile);
      w.windxyflag = true;
    } else if (keyword_is(keyword, {"UNDEFINED_VELOCITY", "VELOCITY_UNDEFINED"})) {
      card_value(w.velundef);
    } else if (keyword_is(keyword, {"DEFAULT_VELOCITY", "VELOCITY_DEFAULT"})) {
      card_value(w.veldefault);
    } else if (keyword_is(keyword, {"UNDEFINED_PRESSURE", "PRESSURE_UNDEFINED"})) {
      card_value(w.presundef);
    } else if (keyword_is(keyword, {"DEFAULT_PRESSURE", "PRESSURE_DEFAULT"})) {
      card_value(w.presdefault);
    } else if (keyword_is(keyword, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) {
      PROJ_HORIZ_BLOCK(card_unit(), w.windproj);
    }
  });
}

void WINDPRESFIELD_INIT() {
  WIND_DATA& w = wind;
  MET_FIELD_DATA& m = metfield;
  const int nD = grid.ncellsD;
  if (w.presfield_on && !w.windfield_on) {
    diag("");
    fatal_stop(Channel::Both, {"ERROR: Cannot have variable pressure field without variable wind field"});
  }
  w.wndflcoeffile = run_files.flowdir + "Intpcoef_wndfl.bin";
  w.iwndcell.resize(nD, 2);
  w.iwndcell.fill(0);
  w.wndwgt.resize(nD, 2, 2);
  w.wndwgt.fill(0.0f);

  const int type = w.WINDFIELD_TYPE;
  if (type == 0 || type == 3 || type == 6 || type == 7) {
    complete_and_check(w.windfile);
    if (w.presfield_on && type == 0) complete_and_check(w.presfile);
  }
  // A single file's records are placed in time by the increment alone: without one every record
  // would be due at the start and the last of the file would force the whole run.
  if ((type == 6 || type == 7) && !(w.dtwind > 0.0f))
    fatal_stop(Channel::Both, {"ERROR: Must specify wind time increment"}, kPressAnyKeyAtMargin);
  MET_GRID_INIT();
  WNDFL_INTPCOEF();

  if (w.windfield_on) {
    w.umet.resize(w.nrowwind, w.ncolwind);
    w.vmet.resize(w.nrowwind, w.ncolwind);
    w.umet.fill(0.0f);
    w.vmet.fill(0.0f);
    for (Array1<float>* a : {&m.uwind1, &m.vwind1, &m.uwind2, &m.vwind2}) allocate(*a, nD);
  }
  if (w.presfield_on) {
    w.pmet.resize(w.nrowwind, w.ncolwind);
    w.pmet.fill(0.0f);
    for (Array1<float>* a : {&w.pressatm, &m.patm1, &m.patm2, &w.dpatmx, &w.dpatmy}) allocate(*a, nD);
    find_dummy_cells();
  }

  if (type == 0) {
    open_field(m.windunit, w.windfile, true);
    if (w.presfield_on) open_field(m.presunit, w.presfile, true);
  } else if (type == 3 || type == 6 || type == 7) {
    open_field(m.windunit, w.windfile, false);
  }
  WINDPRESFIELD_EVAL();
}

void met_wind_record_to_cells() {
  WIND_DATA& w = wind;
  MET_FIELD_DATA& m = metfield;
  m.uwind1 = m.uwind2;
  m.vwind1 = m.vwind2;
  INTP_CURV2TEL(w.nrowwind, w.ncolwind, grid.ncellsD, grid.ncells, w.iwndcell, w.wndwgt, w.velundef, w.velmin,
                w.velmax, w.veldefault, w.umet, m.uwind2, w.vmet, m.vwind2);
  ROTATE_VECTOR(grid.ncellsD, grid.ncells, grid.gridangle, m.uwind2.data(), m.vwind2.data());
}

void met_pres_record_to_cells() {
  WIND_DATA& w = wind;
  MET_FIELD_DATA& m = metfield;
  m.patm1 = m.patm2;
  INTP_CURV2TEL(w.nrowwind, w.ncolwind, grid.ncellsD, grid.ncells, w.iwndcell, w.wndwgt, w.presundef, w.presmin,
                w.presmax, w.presdefault, w.pmet, m.patm2);
  // Millibars to pascals.
  auto p = one_based(m.patm2);
  parallel_for(1, grid.ncells, [&](int i) { p[i] = 100.0f * p[i]; }, kCheapItems);
}

namespace {

void scale_by_wind_factor() {
  WIND_DATA& w = wind;
  if (w.windfactor == 1.0f) return;
  for (int j = 1; j <= w.ncolwind; ++j)
    for (int i = 1; i <= w.nrowwind; ++i) {
      w.umet(i, j) *= w.windfactor;
      w.vmet(i, j) *= w.windfactor;
    }
}

// The file has ended or failed: both levels hold its last complete record from now on.
void hold_wind() {
  MET_FIELD_DATA& m = metfield;
  m.wind_ok = false;
  m.uwind1 = m.uwind2;
  m.vwind1 = m.vwind2;
}

void hold_pressure() {
  MET_FIELD_DATA& m = metfield;
  m.pres_ok = false;
  m.patm1 = m.patm2;
}

// A damaged Oceanweather record is not the file's end: holding the last good record (or none)
// would force the rest of the run with a field the file does not give.
[[noreturn]] void stop_at_damaged_record(const std::string& file, float hours) {
  char at[32];
  std::snprintf(at, sizeof at, "%.2f", hours);
  fatal_stop(Channel::Both, {"ERROR: Could not read the record at " + std::string(at) + " h of " + rtrim(file)});
}

void read_due_records(float t) {
  WIND_DATA& w = wind;
  MET_FIELD_DATA& m = metfield;
  const int type = w.WINDFIELD_TYPE;
  int status = 0;
  if (type == 6 || type == 7 || type == 3) {
    if (!m.started) w.twind2 = -w.dtwind;
    m.started = true;
    const bool pressure = type != 3 && w.presfield_on;
    while (m.wind_ok && w.twind2 < t + kDueEps) {
      w.twind1 = w.twind2;
      if (type == 3)
        READ_MET_FLEET(m.windunit, w.nrowwind, w.ncolwind, w.twind2, w.umet, w.vmet, status);
      else
        READ_MET_SINGLE(m.windunit, w.nrowwind, w.ncolwind, w.twind2, w.umet, w.vmet, w.pmet, w.dtwind, status);
      if (status != 0) {
        hold_wind();
        if (pressure) hold_pressure();
        break;
      }
      scale_by_wind_factor();
      met_wind_record_to_cells();
      if (pressure) {
        met_pres_record_to_cells();
        w.tpres1 = w.twind1;
        w.tpres2 = w.twind2;
      }
    }
  } else if (type == 0) {
    while (m.wind_ok && w.twind2 < t + kDueEps) {
      w.twind1 = w.twind2;
      READ_OWI_WIND(m.windunit, w.nrowwind, w.ncolwind, w.twind2, w.umet, w.vmet, status);
      if (status == -2) stop_at_damaged_record(w.windfile, w.twind2);
      if (status != 0) {
        hold_wind();
        break;
      }
      scale_by_wind_factor();
      met_wind_record_to_cells();
    }
    while (w.presfield_on && m.pres_ok && w.tpres2 < t + kDueEps) {
      w.tpres1 = w.tpres2;
      READ_OWI_PRES(m.presunit, w.nrowwind, w.ncolwind, w.tpres2, w.pmet, status);
      if (status == -2) stop_at_damaged_record(w.presfile, w.tpres2);
      if (status != 0) {
        hold_pressure();
        break;
      }
      met_pres_record_to_cells();
    }
  } else if (type == 1) {
    w.velundef = -9999.0f;
    while (w.twind2 < t + kDueEps) {
      w.twind1 = w.twind2;
      w.twind2 = w.twind1 + 6.0f;
      READ_BLENDED_SEAWINDS(w.windfile, w.twind2, w.umet, w.vmet, status);
      scale_by_wind_factor();
      met_wind_record_to_cells();
      w.tpres1 = w.twind1;
      w.tpres2 = w.twind2;
    }
  }
}

}  // namespace

void met_field_cells(float t, float ramp) {
  WIND_DATA& w = wind;
  MET_FIELD_DATA& m = metfield;
  const int n = grid.ncells, nD = grid.ncellsD;
  if (w.windfield_on) {
    INTP_MET2HR(t, w.twind1, w.twind2, ramp, nD, n, w.uwind, m.uwind1, m.uwind2, w.vwind, m.vwind1, m.vwind2);
    if (w.WINDFIELD_TYPE == 7) {
      auto tx = one_based(w.tauwindx), ty = one_based(w.tauwindy);
      auto u = one_based(w.uwind), v = one_based(w.vwind);
      parallel_for(1, n, [&](int i) {
        tx[i] = u[i];
        ty[i] = v[i];
      }, kCheapItems);
    } else if (w.windframe == 0) {
      auto tx = one_based(w.tauwindx), ty = one_based(w.tauwindy);
      auto u = one_based(w.uwind), v = one_based(w.vwind);
      const float r = w.rhoratio;
      parallel_for(1, n, [&](int i) {
        const float W = std::sqrt(u[i] * u[i] + v[i] * v[i]);
        const float s = r * WIND_DRAG_COEF(W) * W;
        tx[i] = s * u[i];
        ty[i] = s * v[i];
      });
    }
  }
  if (w.presfield_on) {
    INTP_MET2HR(t, w.tpres1, w.tpres2, ramp, nD, n, w.pressatm, m.patm1, m.patm2);
    // Dummy cells take their active cell's pressure: the gradient at an open boundary is then
    // one-sided instead of a drop to zero pascals.
    for (const auto& [d, i] : m.dummy_of) w.pressatm(d) = w.pressatm(i);
    GRADXY(w.pressatm, 0, der.dermethod, 0, w.dpatmx, w.dpatmy);
    auto gx = one_based(w.dpatmx), gy = one_based(w.dpatmy);
    const float rho = hydro.rhow;
    parallel_for(1, nD, [&](int i) {
      gx[i] = gx[i] / rho;
      gy[i] = gy[i] / rho;
    }, kCheapItems);
  }
}

void WINDPRESFIELD_EVAL() {
  const float t = flow_time.timehrs;
  read_due_records(t);
  met_field_cells(t, flow_time.ramp);
}

void INTP_MET2HR(float t, float t1, float t2, float ramp, int ncellsD, int ncells, Array1<float>& out1,
                 const Array1<float>& prev1, const Array1<float>& next1) {
  (void)ncellsD;
  float w = 0.0f;
  if (t > t2) w = 1.0f;
  else if (t > t1) w = std::min(std::max((t - t1) / (t2 - t1), 0.0f), 1.0f);
  const float w0 = 1.0f - w;
  auto o = one_based(out1);
  auto a = one_based(prev1), b = one_based(next1);
  parallel_for(1, ncells, [&](int i) { o[i] = ramp * (w0 * a[i] + w * b[i]); }, kCheapItems);
}

void INTP_MET2HR(float t, float t1, float t2, float ramp, int ncellsD, int ncells, Array1<float>& out1,
                 const Array1<float>& prev1, const Array1<float>& next1, Array1<float>& out2,
                 const Array1<float>& prev2, const Array1<float>& next2) {
  INTP_MET2HR(t, t1, t2, ramp, ncellsD, ncells, out1, prev1, next1);
  INTP_MET2HR(t, t1, t2, ramp, ncellsD, ncells, out2, prev2, next2);
}

}  // namespace tav
