// One parent simulation of a nested run: an earlier run of this flow model (a telescoping parent
// grid) or an ADCIRC run (a triangle mesh). The boundary module keeps the list of them
// (bnd.parentrec); nested boundary records hold the position of the one that feeds them, and
// boundaries that name the same parent grid file share one record.
//
// For a telescoping parent the cells come active first (nactive of npoints), with centres pt_x,
// pt_y in the parent's own frame (origin x_origin, y_origin; angle in degrees, held as 360 minus
// the card's value), sizes cell_dx, cell_dy, and neighbours nbr_id(c, 1..nbr_count(c)) in the
// order north, east, south, west (up to two per side) with side codes nbr_side 1 N, 2 E, 3 S, 4 W.
// For an ADCIRC parent the points are the mesh nodes and elem_nodes(e, 1..3) the triangles.
//
// The windows wse_times/wse_values (and the velocity ones) hold the order + 1 parent records
// around the current time; record times become model hours as time * time_scale + time_offset.
// A start day or offset at -999 (within 1e-4) is unset.
#pragma once

#include <memory>
#include <string>

#include "core/array.h"
#include "projection/projection.h"

namespace tav {

class AdcircSolutionReader;

struct PARENT_REC {
  int parent_type = 0;         // 1 a flow run of this program ("tavcards"), 2 an ADCIRC run
  bool has_velocity = false;   // a NEST_WSEVEL_BC uses this parent
  int wse_order = 1;           // largest tintorder of the boundaries using it
  int vel_order = 1;           // largest veltintorder of the velocity boundaries using it
  int wse_nread = 0, vel_nread = 0;  // records read so far
  float time_scale = 0.0f;     // parent time unit to hours: 1 for this program, 1/3600 for ADCIRC
  // Day number (days since 1899-12-30) of the parent's start. Held in double: in float a start of
  // 01:00 near day 45000 would read 01:01:52 and shift every parent record by minutes.
  double start_jday = -999.0;
  float time_offset = -999.0f;  // hours from the run's start to the parent's start
  Array1<float> wse_times, vel_times;            // model hours of the records held
  Array2<float> wse_values, u_values, v_values;  // npoints x records held
  int npoints = 0;             // parent cells (this program) or mesh nodes (ADCIRC)
  Array1<int> active;          // 1 active parent cell, 0 inactive (depth -999)
  std::string ctl_file;        // parent control file
  std::string grid_file;       // parent grid or mesh: the key by which boundaries share a parent
  std::string wse_file, wse_path, vel_file, vel_path;  // parent output and its dataset paths
  std::string celltypes_path;  // dataset path of the parent grid's cell types
  std::string sim_label;       // the parent's simulation label, from its control file
  bool telescoping = false;
  PROJECTION_REC proj;         // parent projection; not defined (PROJ_DEFAULT) on add
  int nactive = 0;
  int grid_type = 0;           // 3 ADCIRC mesh, 6 telescoping grid
  int nmaxnbr = 0;             // 6 telescoping, 3 ADCIRC
  float x_origin = 0.0f, y_origin = 0.0f, angle = 0.0f;
  Array2<int> nbr_id, nbr_side;  // npoints x nmaxnbr
  Array1<int> nbr_count;
  int nelems = 0;
  Array2<int> elem_nodes;      // nelems x 3
  Array1<float> cell_dx, cell_dy;
  Array1<float> pt_x, pt_y, pt_depth;
  // An ADCIRC parent's open water-level and velocity files, from the first read to the end of
  // the run (records are shared, never copied, once the run reads them).
  std::shared_ptr<AdcircSolutionReader> wse_reader, vel_reader;
  bool operator==(const PARENT_REC&) const = default;
};

}  // namespace tav
