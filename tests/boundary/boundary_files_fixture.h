// Shared set-up of the boundary ID file and forcing series tests: a scratch directory with the
// files each test writes, a captured console, a fresh diagnostic log, fresh grid and boundary
// data, and a small OLVA writer for the .h5 inputs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "core/console.h"
#include "core/text_input.h"
#include "datafile/olva.h"
#include "grid/grid.h"
#include "services/run_records.h"
#include "support/console.h"
#include "support/grids.h"
#include "support/scratch.h"
#include "support/stops.h"

namespace tav::testing_boundary {

using namespace support;

class BoundaryFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    diag_reset();
    close_all_units();
    grid = GRID_DATA{};
    GRID_DEFAULT();
    bnd = BC_RECORDS{};
    flow_time = FLOW_TIME{};
    run_files = RUN_FILES{};
    run_files.flowdir = dir_.dir();
    run_files.cardbase = "run";
    diag_set_path(dir_.path("TAV_DIAG.txt"));
    diag_create();
  }
  void TearDown() override {
    diag_reset();
    close_all_units();
  }

  // An ni x nj Cartesian grid of 1 m cells, every cell active, full-grid IDs equal to the cell
  // numbers (I fastest): cell 1 is the south-west corner.
  static void cart(int ni, int nj) {
    cart_cells(ni, nj);
    grid.ncellsfull = grid.ncells;
    grid.indmap.resize(grid.ncellsfull);
    grid.idmap.resize(grid.ncellsD);
    for (int k = 1; k <= grid.ncells; ++k) {
      grid.indmap(k) = k;
      grid.idmap(k) = k;
    }
  }

  std::string log_text() const { return dir_.read("TAV_DIAG.txt"); }

  ScratchDir dir_{"bnd27"};
  ConsoleCapture console_;
};

// Writes 1-D datasets into groups of a new OLVA file; the file is closed when the writer ends.
class OlvaWriter {
 public:
  explicit OlvaWriter(const std::string& file) { EXPECT_GE(ovCreateFile(file, true, file_), 0); }
  ~OlvaWriter() {
    if (file_ >= 0) ovCloseFile(file_);
  }
  OlvaWriter(const OlvaWriter&) = delete;
  OlvaWriter& operator=(const OlvaWriter&) = delete;

  void floats(const std::string& group, const std::string& name, const std::vector<float>& v) {
    const hid_t g = open(group);
    EXPECT_GE(ovWriteFloatProperty(g, name, static_cast<int>(v.size()), v.data(), -1), 0) << group << "/" << name;
    ovCloseGroup(g);
  }
  void ints(const std::string& group, const std::string& name, const std::vector<int>& v) {
    const hid_t g = open(group);
    EXPECT_GE(ovWriteIntProperty(g, name, static_cast<int>(v.size()), v.data(), -1), 0) << group << "/" << name;
    ovCloseGroup(g);
  }
  void group(const std::string& group) { ovCloseGroup(open(group)); }

 private:
  hid_t open(const std::string& group) {
    hid_t g = -1;
    EXPECT_GE(ovCreateGenericGroup(file_, group, g), 0) << group;
    return g;
  }
  hid_t file_ = -1;
};

}  // namespace tav::testing_boundary
