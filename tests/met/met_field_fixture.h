// Met field tests: the wind tests' basin (4 x 2 cells of 100 m, dummy cells behind every edge
// face) with its gradients ready, a start on 1 August 2004 at 00:00, the met-field module at its
// defaults, and writers of the field files.
#pragma once

#include <omp.h>

#include <cstdio>
#include <string>

#include "met/met_fields.h"
#include "projection/projection.h"
#include "services/calendar.h"
#include "wind_fixture.h"

namespace tav::testing_met {

class MetFieldTest : public WindTest {
 protected:
  void SetUp() override {
    WindTest::SetUp();
    metfield = MET_FIELD_DATA{};
    PROJ_DEFAULT(grid.gridproj);
    support::numerics_state();
    start_at(2004, 8, 1, 0, 0);
    flow_time.ramp = 1.0f;
  }
  void TearDown() override {
    metfield = MET_FIELD_DATA{};
    omp_set_num_threads(1);
    WindTest::TearDown();
  }

  static void start_at(int year, int month, int day, int hour, int minute) {
    DATETIME2JDAY(year, month, day, hour, minute, 0, flow_time.startjday);
    flow_time.starthrs = 24.0 * flow_time.startjday;
  }

  // An Oceanweather header: the six-character fields as written, the date as YYYYMMDDHHMM.
  static std::string owi_header(int nrow, int ncol, const std::string& dx, const std::string& dy,
                                const std::string& swlat, const std::string& swlon, const std::string& date) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "iLat=%4diLong=%4dDX=%6sDY=%6sSWLat=%6s00SWLon=%6s00DT=%s", nrow, ncol, dx.c_str(),
                  dy.c_str(), swlat.c_str(), swlon.c_str(), date.c_str());
    return buf;
  }
  // A 2 x 2 Oceanweather grid over the basin, in the grid's own coordinates (the grid is made
  // geographic so that nothing is converted): rows at y 300 and -100, columns at x -10 and 390.
  static std::string basin_header(const std::string& date) {
    grid.gridproj.hdatum = 1;
    grid.gridproj.hsystem = 0;
    grid.gridproj.hunits = 4;
    return owi_header(2, 2, "400.00", "400.00", "-100.0", "-10.00", date);
  }
  // A record of the 2 x 2 grid: its header, then the blocks, one line each.
  static std::string owi_record(const std::string& date, const std::string& block1, const std::string& block2 = "") {
    std::string r = basin_header(date) + "\n" + block1 + "\n";
    if (!block2.empty()) r += block2 + "\n";
    return r;
  }
};

}  // namespace tav::testing_met
