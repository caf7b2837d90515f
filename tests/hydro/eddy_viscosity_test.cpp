// Eddy viscosity by the six models on a small basin, with waves, at the edges of the wet area and
// on the faces; and the vegetation settings and drag.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "support/grids.h"
#include "boundary/boundary.h"
#include "grid/grid.h"
#include "hydro/friction.h"
#include "hydro/hydro.h"
#include "hydro/vegetation.h"
#include "numerics/intp_lib.h"
#include "support/cards.h"
#include "support/console.h"
#include "support/scratch.h"
#include "support/stops.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"

namespace tav {
namespace {

class EddyViscosity : public ::testing::Test {
 protected:
  void SetUp() override {
    omp_set_num_threads(2);
    run_control = RUN_CONTROL{};
    run_control.runmode = RUN_FLOW_ONLY;
    wavefields = WAVE_FORCING_FIELDS{};
    support::make_uniform_cart(8, 8, 10.0f);
    support::wetdry_state(5, true);
    fricarr = FRIC_ARRAYS{};
    for (Array1<float>* a : {&fricarr.cfrict, &fricarr.ustar}) a->resize(grid.ncellsD);
    for (int i = 1; i <= grid.ncellsD; ++i) grid.zb(i) = i <= grid.ncells ? -1.0f : 1.0f;
  }
  void TearDown() override {
    omp_set_num_threads(1);
    run_control = RUN_CONTROL{};
    wavefields = WAVE_FORCING_FIELDS{};
  }
  int id(int i, int j) const { return (j - 1) * 8 + i; }
  void wetdry() { FLOW_WETDRY(); }
};

TEST_F(EddyViscosity, ConstantModelAndMixingOff) {
  hydro.iturb = 0;
  hydro.visconst = 30.0f;  // above viscmax: not capped
  grid.zb(id(3, 3)) = 1.0f;
  wetdry();
  FLOW_EDDYVIS();
  for (int i = 1; i <= grid.ncells; ++i) ASSERT_EQ(flow.vis(i), 30.0f) << i;
  // Faces with a dry side carry no viscosity.
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(flow.visk(id(3, 3), k), 0.0f);
  EXPECT_EQ(flow.visk(id(5, 5), 2), 30.0f);
  hydro.visconst = 0.0f;
  FLOW_EDDYVIS();
  for (int i = 1; i <= grid.ncells; ++i) ASSERT_EQ(flow.vis(i), 0.0f);
  for (int i = 1; i <= grid.ncellsD; ++i)
    for (int k = 1; k <= grid.nmaxfaces; ++k) ASSERT_EQ(flow.visk(i, k), 0.0f);
}

// The models on a uniform flow (no strain) of u* = 0.05 m/s, Cd = 0.003, U = 1 m/s in 2 m.
TEST_F(EddyViscosity, ModelsOnAUniformFlow) {
  for (int i = 1; i <= grid.ncellsD; ++i) grid.zb(i) = -2.0f;
  wetdry();
  fricarr.ustar.fill(0.05f);
  fricarr.cfrict.fill(0.003f);
  flow.uv.fill(1.0f);
  const float c0 = 1e-6f, cb = 0.0667f, h = 2.0f;
  struct Row {
    int model;
    float vis;
  };
  for (const Row& r : {Row{1, c0 + cb * 0.003f * 1.0f * h}, Row{2, c0 + cb * 0.05f * h},
                       Row{3, c0 + cb * 0.05f * h}, Row{5, c0 + cb * 0.05f * h}}) {
    hydro.iturb = r.model;
    FLOW_EDDYVIS();
    EXPECT_FLOAT_EQ(flow.vis(id(4, 4)), r.vis) << r.model;
  }
  // The cap.
  hydro.iturb = 5;
  hydro.viscmax = 0.005f;
  FLOW_EDDYVIS();
  EXPECT_EQ(flow.vis(id(4, 4)), 0.005f);
}

// A dry cell under the shear models gets 1e-6 whatever C0 is; a dry cell under the bottom-only
// models is computed with its own depth. Seen on a dry corner cell, which no wet cell extends to.
TEST_F(EddyViscosity, DryCellsByModel) {
  for (int i = 1; i <= grid.ncellsD; ++i) grid.zb(i) = -2.0f;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) grid.zb(id(i, j)) = 1.0f;  // a dry corner block
  wetdry();
  fricarr.ustar.fill(0.05f);
  hydro.visconst = 0.3f;
  hydro.iturb = 5;
  FLOW_EDDYVIS();
  EXPECT_EQ(flow.vis(id(1, 1)), 1e-6f);
  hydro.iturb = 2;
  FLOW_EDDYVIS();
  EXPECT_FLOAT_EQ(flow.vis(id(1, 1)), 0.3f + 0.0667f * 0.05f * hydro.hdry);
}

// Strain: S = sqrt(2 ux^2 + 2 vy^2 + (uy + vx)^2); SUBGRID adds vishor2 S, SUBGRID-WU
// sqrt(bottom^2 + vishor4 S^2), MIXING-LENGTH with no dry cell lm = 0.41 Ch h.
TEST_F(EddyViscosity, StrainTerms) {
  for (int i = 1; i <= grid.ncellsD; ++i) grid.zb(i) = -2.0f;
  // Every edge open and wet: no dry cell anywhere.
  support::open_boundary(support::edge_faces());
  hydro.iturb = 4;
  HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
  wetdry();
  ASSERT_EQ(flow.dist2wall(id(4, 4)), 1e6f);
  fricarr.ustar.fill(0.05f);
  flow.dux.fill(1e-3f);
  flow.dvy.fill(-1e-3f);
  flow.duy.fill(2e-3f);
  flow.dvx.fill(0.0f);
  const double S = std::sqrt(2e-6 + 2e-6 + 4e-6);
  const double bottom = 0.0667 * 0.05 * 2.0;
  hydro.vishor2 = 4.0f;
  hydro.vishor4 = 16.0f;
  const int c = id(4, 4);
  hydro.iturb = 5;
  FLOW_EDDYVIS();
  EXPECT_NEAR(flow.vis(c), 1e-6 + bottom + 4.0 * S, 1e-6);
  hydro.iturb = 3;
  FLOW_EDDYVIS();
  EXPECT_NEAR(flow.vis(c), 1e-6 + std::sqrt(bottom * bottom + 16.0 * S * S), 1e-6);
  hydro.iturb = 4;
  FLOW_EDDYVIS();
  const double lm = 0.41 * 0.2 * 2.0;
  EXPECT_NEAR(flow.vis(c), 1e-6 + std::sqrt(bottom * bottom + lm * lm * lm * lm * S * S), 1e-7);
  // Open dummies take their cell's value.
  EXPECT_EQ(flow.vis(grid.cell2cell(id(1, 4), 4)), flow.vis(id(1, 4)));
}

// With waves, the bottom-shear and breaking terms; zero dissipation still gives the floor's term.
TEST_F(EddyViscosity, WaveTerms) {
  run_control.runmode = RUN_STEERING;
  WAVE_FORCING_FIELDS& w = wavefields;
  for (Array1<float>* a : {&w.Whgt, &w.Worb, &w.wavediss}) a->resize(grid.ncellsD);
  wetdry();
  fricarr.ustar.fill(0.0f);
  hydro.iturb = 2;
  FLOW_EDDYVIS();
  const float h = 1.0f;
  const float brk = 0.1f * h * std::pow(1e-15f / 1025.0f, 0.33333f);
  EXPECT_FLOAT_EQ(flow.vis(id(4, 4)), 1e-6f + brk);
  w.Whgt.fill(1.5f);
  w.Worb.fill(0.4f);
  w.wavediss.fill(50.0f);
  FLOW_EDDYVIS();
  EXPECT_FLOAT_EQ(flow.vis(id(4, 4)),
                  1e-6f + 0.5f * 1.5f * 0.4f + 0.1f * h * std::pow(50.0f / 1025.0f, 0.33333f));
  // The constant model takes no wave terms.
  hydro.iturb = 0;
  FLOW_EDDYVIS();
  EXPECT_EQ(flow.vis(id(4, 4)), 1e-6f);
}

// A wet cell whose only dry neighbour is its eastern one takes C0 plus the mean excess of its
// western neighbours and hands it to that neighbour; a cell with two dry neighbours then takes
// the mean of its wet neighbours (C0 = 0: 0.5 and 1.5 give 1.0).
TEST_F(EddyViscosity, EdgeExtension) {
  grid.zb(id(5, 4)) = 1.0f;  // east of (4,4)
  grid.zb(id(4, 5)) = 1.0f;  // north of (4,4)
  grid.zb(id(7, 7)) = 1.0f;  // east of (6,7) alone
  wetdry();
  ASSERT_EQ(flow.iwetedge(id(4, 4)), 1);
  hydro.iturb = 2;
  hydro.visconst = 0.0f;
  hydro.viscbot = 1.0f;
  fricarr.ustar.fill(0.1f);
  fricarr.ustar(id(3, 4)) = 0.5f;  // h = 1
  fricarr.ustar(id(4, 3)) = 1.5f;
  fricarr.ustar(id(5, 7)) = 0.7f;  // west of (6,7)
  FLOW_EDDYVIS();
  EXPECT_FLOAT_EQ(flow.vis(id(4, 4)), 1.0f);
  EXPECT_FLOAT_EQ(flow.vis(id(6, 7)), 0.7f);
  EXPECT_FLOAT_EQ(flow.vis(id(7, 7)), 0.7f);
}

// The in-place edge steps run in cell order: any thread count gives the same fields.
TEST_F(EddyViscosity, SameResultOnAnyThreadCount) {
  for (int i = 1; i <= grid.ncells; ++i) grid.zb(i) = (i * 37) % 7 == 0 ? 1.0f : -1.0f - 0.1f * (i % 5);
  wetdry();
  for (int i = 1; i <= grid.ncellsD; ++i) fricarr.ustar(i) = 0.01f * static_cast<float>(i % 11);
  hydro.iturb = 2;
  omp_set_num_threads(1);
  FLOW_EDDYVIS();
  const Array1<float> vis1 = flow.vis;
  const FaceArray<float> visk1 = flow.visk;
  omp_set_num_threads(4);
  flow.vis.fill(0.0f);
  FLOW_EDDYVIS();
  EXPECT_EQ(flow.vis, vis1);
  EXPECT_EQ(flow.visk, visk1);
  // Cell values by runs that threads take in any order (the last run first here): the edges
  // still go in cell order.
  for (const int run : {1, 5}) {
    flow.vis.fill(0.0f);
    eddy_cell_values_begin();
    const int runs = (grid.ncells + run - 1) / run;
    std::atomic<int> next{0};
#pragma omp parallel num_threads(3)
    for (int r = next++; r < runs; r = next++) {
      const int lo = grid.ncells - (r + 1) * run + 1;
      eddy_cell_values_cells(std::max(lo, 1), lo + run - 1);
    }
    eddy_edges_and_faces();
    EXPECT_EQ(flow.vis, vis1) << run;
    EXPECT_EQ(flow.visk, visk1) << run;
  }
}

// Face values left to the next pass over the cells: whichever runs of cells set them, on any
// threads, or all at once where a step is computed again, they are the bits the eager pass
// gives, dummies and dry sides included, on a grid and on a mesh with dry cells.
TEST_F(EddyViscosity, FacesLaterAreTheFacesNow) {
  for (const bool mesh : {false, true}) {
    if (mesh) {
      support::make_jittered_tri_mesh(6, 10.0f, 0.2f);
      support::wetdry_state(5, true);
      hydro.narrowchan = true;  // as set-up has it on a mesh
      for (Array1<float>* a : {&fricarr.cfrict, &fricarr.ustar}) a->resize(grid.ncellsD);
    }
    for (int i = 1; i <= grid.ncellsD; ++i)
      grid.zb(i) = i > grid.ncells ? 1.0f : (i * 37) % 7 == 0 ? 1.0f : -1.0f - 0.1f * static_cast<float>(i % 5);
    wetdry();
    for (int i = 1; i <= grid.ncellsD; ++i) fricarr.ustar(i) = 0.01f * static_cast<float>(i % 11);
    hydro.iturb = 2;
    // Slots no pass sets keep what they had.
    flow.visk.fill(-7.0f);
    FLOW_EDDYVIS();
    const FaceArray<float> eager = flow.visk;
    const auto later = [&](auto set) {
      flow.visk.fill(-7.0f);
      eddy_cell_values_begin();
#pragma omp parallel
      eddy_cell_values_pass();
      eddy_edges_faces_later();
      set();
      eddy_faces_done();
    };
    const int n = grid.ncells;
    for (const int run : {1, 3, n}) {
      later([&] {
        const int runs = (n + run - 1) / run;
        std::atomic<int> next{0};
#pragma omp parallel num_threads(3)
        for (int r = next++; r < runs; r = next++) {
          const int lo = n - (r + 1) * run + 1;  // the last run first
          eddy_faces_cells(std::max(lo, 1), lo + run - 1);
        }
      });
      EXPECT_EQ(flow.visk, eager) << (mesh ? "mesh, runs of " : "grid, runs of ") << run;
    }
    later([] { eddy_faces_now(); });
    EXPECT_EQ(flow.visk, eager) << (mesh ? "mesh" : "grid") << ", all at once";
    // Once set, nothing is due: neither call sets a face again.
    flow.visk.fill(-7.0f);
    eddy_faces_cells(1, n);
    eddy_faces_now();
    const float* v = flow.visk.data();
    EXPECT_TRUE(std::all_of(v, v + flow.visk.size(), [](float x) { return x == -7.0f; }));
  }
}

class Vegetation : public ::testing::Test {
 protected:
  void SetUp() override {
    veg = VEG_PARAMS{};
    VEG_DEFAULT();
  }
  void cards(const std::string& text) {
    for (const std::string& k : support::feed_cards(text, VEG_CARDS)) ADD_FAILURE() << "not taken: " << k;
  }
};

TEST_F(Vegetation, CardsAndDrag) {
  EXPECT_FLOAT_EQ(vegetation_drag_coef(), 0.0024f);
  cards("INCLUDE_VEGETATION ON\nINCLUDE_VEGETATION OFF\nVEGETATION_STEM_DENSITY marsh.h5 Datasets/Stems\n");
  EXPECT_TRUE(vegetation_on());
  EXPECT_EQ(veg.vegfile, "marsh.h5");
  EXPECT_EQ(veg.vegpath, "Datasets/Stems");
  // 0.5 m of water, 100 stems per m^2, friction speed 1 m/s: 0.0024 * 0.5 * 100 = 0.12 m/s per area.
  support::make_cart({2.0f, 2.0f}, {2.0f});
  flow = FLOW_STATE{};
  flow.h.resize(grid.ncellsD);
  fricarr.uelwc.resize(grid.ncellsD);
  veg.vegdens.resize(grid.ncellsD);
  flow.h(1) = 0.5f;
  flow.h(2) = 2.0f;  // above the stems: vegheight^2 / h
  fricarr.uelwc.fill(1.0f);
  veg.vegdens.fill(100.0f);
  const float cv = vegetation_drag_coef();
  EXPECT_FLOAT_EQ(vegetation_sink(cv, 1) / grid.areap(1), 0.12f);
  EXPECT_FLOAT_EQ(vegetation_sink(cv, 2) / grid.areap(2), 0.0024f * 0.5f * 100.0f);
  cards("VEGETATION_DIAMETER 0.01\nVEGETATION_HEIGHT 0.4\n");
  EXPECT_FLOAT_EQ(vegetation_drag_coef(), 0.00375f);
  EXPECT_FLOAT_EQ(vegetation_sink(vegetation_drag_coef(), 1) / grid.areap(1), 0.00375f * 0.16f / 0.5f * 100.0f);
  bool found = true;
  VEG_CARDS("VEGETATION", found);
  EXPECT_FALSE(found);
}

}  // namespace
}  // namespace tav
