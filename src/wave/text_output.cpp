// WAVE_TEXT_OUTPUT: the output step of a pass. The march leaves the height of its view, its
// period and direction and a second wave component (the backward-reflected waves, or in pass 2 of
// two views the first view's waves); this step combines them into the output fields, clears the
// block cells of the seaward column, copies alongshore-uniform columns from their middle row,
// forms the surface elevation, and writes the text records of the spectrum in the user's
// orientation. Pass 1 of two views writes nothing of its own: its fields wait for pass 2.
//
// The output planes stay in the marching frame, which is what the coupling and the OLVA output
// read; directions are turned back to the user's frame only where they are written.
#include <algorithm>
#include <cmath>

#include "core/platform.h"
#include "wave/wave.h"

namespace tav {

namespace {

// Heights of the view and of the second component, combined per cell. With backward reflection
// the direction leans towards the reflected waves by their height. A single view adds the two
// heights (not their energies); pass 2 of two views adds the energies of the first view's waves,
// held at the first view's cell (the frame turned half a turn), coming from the opposite side.
void combine_components() {
  WAVE_STATIC_ARRAYS& w = wave;
  const int ni = w.NI, nj = w.NJ;
  const float d2r = w.deg2rad;
  const bool single = w.opt.iview < 1;
  for (int j = 1; j <= nj; ++j) {
    for (int i = 1; i <= ni; ++i) {
      const float H = w.view_hgt(i, j);
      if (w.refl_on == 1) {
        const float a = d2r * w.wave_dir(i, j), b = d2r * w.dir2(i, j), hr = w.hgt2(i, j);
        w.wave_dir(i, j) = std::atan2(H * std::sin(a) + hr * std::sin(b), H * std::cos(a) + hr * std::cos(b)) / d2r;
      }
      if (single) {
        w.wave_hgt(i, j) = H + w.hgt2(i, j);
      } else if (w.pass_no == 2) {
        const int i1 = ni + 1 - i, j1 = nj + 1 - j;
        const float H2 = w.hgt2(i1, j1);
        const float e = H * H, e2 = H2 * H2;
        const float a = d2r * w.wave_dir(i, j), c = w.dir2(i1, j1) + w.pi;
        w.wave_hgt(i, j) = std::sqrt(e + e2);
        w.wave_dir(i, j) = std::atan2(e * std::sin(a) + e2 * std::sin(c), e * std::cos(a) + e2 * std::cos(c)) / d2r;
        w.wave_per(i, j) = (w.wave_per(i, j) * e + w.per2(i1, j1) * e2) / (e + 1e-10f + e2);
      } else {
        w.wave_hgt(i, j) = H;
      }
    }
  }
}

// Block cells of the seaward column show no waves; the others were land for the march already.
void clear_block_cells() {
  WAVE_STATIC_ARRAYS& w = wave;
  for (const CellIJ& b : w.blocks)
    if (b.i == 1) w.wave_hgt(1, b.j) = 0.0f;
}

// Centres of the columns and rows of the marching frame, from the first cell's edge.
void cell_centres() {
  WAVE_STATIC_ARRAYS& w = wave;
  w.xcen(1) = w.dxl(1) / 2.0f;
  for (int i = 1; i <= w.NI - 1; ++i) w.xcen(i + 1) = w.xcen(i) + (w.dxl(i) + w.dxl(i + 1)) / 2.0f;
  w.ycen(1) = w.dyl(1) / 2.0f;
  for (int j = 1; j <= w.NJ - 1; ++j) w.ycen(j + 1) = w.ycen(j) + (w.dyl(j) + w.dyl(j + 1)) / 2.0f;
}

// Where neither current, wind, reflection, block cells nor structures make a column vary along
// the coast, its fields are those of its middle row: the columns from the seaward one on are set
// from it until the first column whose depth is not uniform. The forcing of a column whose
// neighbourhood is flagged in icolflat2 keeps its own values. A grid of one row has nothing to
// copy (its middle row would be row 0).
void alongshore_copy() {
  WAVE_STATIC_ARRAYS& w = wave;
  const WAVE_OPTIONS& o = w.opt;
  if (o.icur >= 1 || w.winddir != 0.0f || w.refl_on != 0 || w.block_on != 0 || !w.features.empty()) return;
  const int ni = w.NI, nj = w.NJ, jm = nj / 2;
  if (jm < 1) return;
  auto copy = [&](auto& plane, int i) {
    const auto v = plane(i, jm);
    for (int j = 1; j <= nj; ++j) plane(i, j) = v;
  };
  for (int i = 1; i <= ni - 1; ++i) {
    if (w.icolflat(i) == 1) break;
    copy(w.wave_hgt, i);
    copy(w.wave_per, i);
    copy(w.wave_dir, i);
    if (o.ibk == 1) copy(w.brk_flag, i);
    if (o.ibk >= 2) copy(w.brk_diss, i);
    if (o.irs >= 1 && !(i + 2 <= ni && w.icolflat2(i) == 1)) {
      copy(w.rs_fx, i);
      copy(w.rs_fy, i);
    }
  }
}

// Mean level plus half the wave height (the level alone for run-up option 2): the surface
// without set-up processing.
void surface_without_setup() {
  WAVE_STATIC_ARRAYS& w = wave;
  const bool runup2 = w.opt.irunup == 2;
  for (int j = 1; j <= w.NJ; ++j) {
    for (int i = 1; i <= w.NI; ++i) {
      const float e = w.wl_in(i, j), h = w.wave_hgt(i, j);
      w.surf_out(i, j) = runup2 ? e + h / 2.0f : w.sptide + e + h / 2.0f;
    }
  }
}

}  // namespace

void WAVE_TEXT_OUTPUT() {
  WAVE_STATIC_ARRAYS& w = wave;
  const WAVE_OPTIONS& o = w.opt;
  wave_nest_output();
  combine_components();
  if (w.block_on == 1) clear_block_cells();
  if (w.grid_orient == 0) {
    cell_centres();
    if (w.pass_no != 1 && file_exists("simgrid.dat")) wave_regular_grid_output();
  }
  alongshore_copy();
  if (w.pass_no != 1) {
    if (o.ibk >= 2 && o.iolva == 0) wave_breaking_record();
    if (o.kout >= 0 && o.irs >= 1 && o.iolva == 0) wave_radstress_record();
  }
  w.surf_out.fill(0.0f);
  if (o.irs < 2)
    surface_without_setup();
  else
    wave_setup_processing();
  if (w.pass_no == 1) return;
  if (o.iolva < 1) {
    if (o.ibk == 1) wave_breaking_record();
    wave_field_record();
    wave_component_records();
    if (o.irs >= 2 && o.kout >= 0) wave_setup_record();
  }
  if (o.kout != 0 && o.iolva != 2) wave_selected_output();
}

}  // namespace tav
