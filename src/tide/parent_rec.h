// One parent simulation of a nested run: an earlier run of this flow model (a telescoping parent
// grid) or an ADCIRC run (a triangle mesh). The boundary module keeps the array of them; nested
// boundary records hold the index of the one that feeds them.
//
// For a telescoping parent the cells come active first (nactive of npoints), with centres pt_x,
// pt_y in the parent's own frame (origin x_origin, y_origin; angle in degrees, held as 360 minus
// the card's value), sizes cell_dx, cell_dy, and neighbours nbr_id(c, 1..nbr_count(c)) in the
// order north, east, south, west (up to two per side) with side codes nbr_side 1 N, 2 E, 3 S, 4 W.
// For an ADCIRC parent the points are the mesh nodes and elem_nodes(e, 1..3) the triangles.
// A real field at -999 (within 1e-4) is unset.
#pragma once

#include <string>

#include "core/array.h"
#include "projection/projection.h"

namespace tav {

struct PARENT_REC {
  int parent_type = 0;  // 1 a flow run of this program, 2 an ADCIRC run
  bool has_velocity = false;
  int wse_order = 1, vel_order = 1;  // temporal interpolation order (records held minus 1)
  int wse_nread = 0, vel_nread = 0;  // records read so far
  float time_scale = 0.0f;           // parent time unit to hours
  float start_jday = -999.0f;        // parent start day number
  float time_offset = -999.0f;       // hours added to scaled parent times
  Array1<float> wse_times, vel_times;          // child times of the records held
  Array2<float> wse_values, u_values, v_values;  // npoints x records held
  int npoints = 0;
  Array1<int> active;  // 1 active parent cell, 0 inactive
  std::string ctl_file, grid_file, wse_file, wse_path, vel_file, vel_path, celltypes_path;
  bool telescoping = false;
  PROJECTION_REC proj;
  int nactive = 0;
  int nmaxnbr = 0;  // 6 telescoping, 3 ADCIRC
  float x_origin = 0.0f, y_origin = 0.0f, angle = 0.0f;
  Array2<int> nbr_id, nbr_side;  // npoints x nmaxnbr
  Array1<int> nbr_count;
  int nelems = 0;
  Array2<int> elem_nodes;  // nelems x 3
  Array1<float> cell_dx, cell_dy;
  Array1<float> pt_x, pt_y, pt_depth;
};

}  // namespace tav
