#include <algorithm>
#include <cmath>

#include "boundary/boundary.h"

namespace tav {

BC_RECORDS bnd;

namespace {

// Growth of a record list: one default record at position count + 1. The list moves its records
// when it reallocates, so the earlier records keep their arrays without being copied; a list
// longer than its count (records dropped by the initialisation) is cut back first.
template <class Rec>
Rec& append_record(Array1<Rec>& list, int& count) {
  list.resize_keep(count + 1);
  ++count;
  list(count) = Rec{};
  return list(count);
}

template <class Rec>
Rec& append_record() {
  return append_record(bnd.*BcKindOf<Rec>::list, bnd.*BcKindOf<Rec>::count);
}

}  // namespace

void BOUND_DEFAULT() { bnd = BC_RECORDS{}; }

void FLUX_BC_ADD() { append_record<FLUX_BC>(); }
void TIDAL_BC_ADD() { append_record<TIDAL_BC>(); }
void WSE_BC_ADD() { append_record<WSE_BC>(); }
void MULTI_WSE_BC_ADD() { append_record<MULTI_WSE_BC>(); }
void MULTI_WSEVEL_BC_ADD() { append_record<MULTI_WSEVEL_BC>(); }
void CROSS_SHORE_BC_ADD() { append_record<CROSS_SHORE_BC>(); }
void NEST_WSE_BC_ADD() { append_record<NEST_WSE_BC>(); }
void NEST_WSEVEL_BC_ADD() { append_record<NEST_WSEVEL_BC>(); }
void TIDAL_DB_WSE_BC_ADD() { PROJ_DEFAULT(append_record<TIDAL_DB_WSE_BC>().dbproj); }
void TIDAL_DB_WSEVEL_BC_ADD() { PROJ_DEFAULT(append_record<TIDAL_DB_WSEVEL_BC>().dbproj); }

void PARENT_REC_ADD() { PROJ_DEFAULT(append_record(bnd.parentrec, bnd.nparent).proj); }

void BOUND_STRING_ADD(int& counter, int kind, int n, const Array1<int>& cells, const Array1<int>& faces) {
  ++counter;
  if (bnd.bndstr.size() < counter) bnd.bndstr.resize_keep(counter);
  BND_STRING& s = bnd.bndstr(counter);
  s.bckind = kind;
  s.nbcells = std::max(n, 0);
  s.bcells.resize(s.nbcells);
  s.bfaces.resize(s.nbcells);
  for (int j = 1; j <= s.nbcells; ++j) {
    s.bcells(j) = cells(j);
    s.bfaces(j) = faces(j);
  }
}

int settle_nest_parent(const NestParentInput& in) {
  int p = 0;
  for (int k = 1; k <= bnd.nparent && p == 0; ++k)
    if (bnd.parentrec(k).grid_file == in.grid_file) p = k;
  if (p == 0) {
    PARENT_REC_ADD();
    p = bnd.nparent;
  }
  PARENT_REC& rec = bnd.parentrec(p);
  rec.ctl_file = in.ctl_file;
  rec.grid_file = in.grid_file;
  rec.proj = in.proj;
  // A block without a start card keeps the start an earlier block gave the shared parent.
  const auto unset = [](double v) { return std::abs(v + 999.0) < 1.0e-4; };
  if (!unset(in.start_jday) || !unset(in.time_offset)) {
    rec.start_jday = in.start_jday;
    rec.time_offset = in.time_offset;
  }
  rec.wse_file = in.wse_file;
  rec.wse_path = in.wse_path;
  rec.wse_order = std::max(rec.wse_order, in.tintorder);
  if (in.velocity) {
    rec.has_velocity = true;
    rec.vel_order = std::max(rec.vel_order, in.veltintorder);
    rec.vel_file = in.vel_file;
    rec.vel_path = in.vel_path;
  }
  return p;
}

float parent_offset_hours(double parent_jday, double run_jday) {
  return static_cast<float>((parent_jday - run_jday) * 24.0);
}

double parent_start_jday(float offset_hours, double run_jday) {
  return static_cast<double>(offset_hours) / 24.0 + run_jday;
}

}  // namespace tav
