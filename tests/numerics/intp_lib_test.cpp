// Face weights, face interpolation and the mesh node averaging.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "core/parallel.h"
#include "numerics_fixture.h"

namespace tav {
namespace {

using namespace testing_num;

TEST(FaceWeights, CartesianEqualCellsHalfAndDummySlotsZero) {
  make_uniform_cart(3, 2, 10.0f);
  init_numerics();
  for (int c = 1; c <= grid.ncells; ++c)
    for (int k = 1; k <= 4; ++k) EXPECT_FLOAT_EQ(intp.fintp(c, k), 0.5f) << c << "," << k;
  for (int d = grid.ncells + 1; d <= grid.ncellsD; ++d)
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(intp.fintp(d, k), 0.0f);
}

TEST(FaceWeights, StretchedCellsWeighBySize) {
  make_cart({8.0f, 12.0f}, {10.0f});
  init_numerics();
  // Cell 1 (8 m) east face towards cell 2 (12 m): 8 / 20.
  EXPECT_FLOAT_EQ(intp.fintp(1, 2), 0.4f);
  EXPECT_FLOAT_EQ(intp.fintp(2, 4), 0.6f);
}

TEST(FaceWeights, TelescopingStepGivesThirdAndTwoThirds) {
  // A 10 m cell whose east side borders two 5 m cells.
  make_tel(
      "east step\n0 0 0 3\n"
      "1  5.0 5.0 10 10  0 0 2 3 0 0 0 0  1.0\n"
      "2 12.5 7.5  5  5  0 0 0 0 3 0 1 0  1.0\n"
      "3 12.5 2.5  5  5  2 0 0 0 0 0 1 0  1.0\n");
  init_numerics();
  const int big = 1;
  for (int k = 1; k <= grid.ncface(big); ++k) {
    const int n = grid.cell2cell(big, k);
    if (n != 2 && n != 3) continue;
    EXPECT_NEAR(intp.fintp(big, k), 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(intp.fintp(n, grid.llec2llec(big, k)), 1.0f / 3.0f, 1e-6f);
  }
}

TEST(FaceWeights, MeshSidesOfEveryFaceAddToOne) {
  make_tri_mesh(4, 10.0f, 0.2f);
  init_numerics();
  for (int c = 1; c <= grid.ncells; ++c) {
    for (int k = 1; k <= grid.ncface(c); ++k) {
      const int n = grid.cell2cell(c, k);
      ASSERT_GT(n, 0);
      EXPECT_NEAR(intp.fintp(c, k) + intp.fintp(n, grid.llec2llec(c, k)), 1.0f, 1e-6f);
      EXPECT_GT(intp.fintp(c, k), 0.0f);
    }
  }
}

// The 4 x 4 fixture of the option tables: uniform 10 m cells, cell 6 dry, one dummy cell dry.
class CellToFace : public ::testing::Test {
 protected:
  void SetUp() override {
    make_uniform_cart(4, 4, 10.0f);
    init_numerics(1, 0);
    phi = sample([](float x, float y) { return 1.0f + 0.1f * x + 0.02f * x * y; });
    flow.iwet(6) = 0;
    dry_dummy = grid.cell2cell(1, 3);  // south of cell 1
    flow.iwet(dry_dummy) = 0;
  }
  // Face value of cell c through face k under option `opt`, worked out from the table.
  float expected(int opt, int c, int k) const {
    const int n = grid.cell2cell(c, k);
    const float pc = phi(c), pn = phi(n), lin = 0.5f * (pc + pn);
    const bool wc = flow.iwet(c) == 1, wn = flow.iwet(n) == 1;
    switch (opt) {
      case 0: return lin;
      case 1: return wc && wn ? lin : wc ? pc : wn ? pn : 0.5f * (pc + pn);
      case 2: return (n > grid.ncells && !wn) ? pc : lin;
      case 3: return wc && wn ? lin : 0.0f;
      default: return -1.0f;
    }
  }
  Array1<float> phi;
  int dry_dummy = 0;
};

TEST_F(CellToFace, OptionTableOnOwnedFacesAndTwins) {
  for (int opt : {0, 1, 2, 3}) {
    FaceArray<float> fk(grid.ncellsD, grid.nmaxfaces);
    fk.fill(-77.0f);
    INTP_CELL2FACE(phi, opt, fk);
    for (int c = 1; c <= grid.ncells; ++c) {
      for (int j = 1; j <= grid.nfaceown(c); ++j) {
        const int k = grid.kfaceown(c, j);
        const int n = grid.cell2cell(c, k);
        EXPECT_FLOAT_EQ(fk(c, k), expected(opt, c, k)) << "option " << opt << " cell " << c << " face " << k;
        EXPECT_EQ(fk(n, grid.llec2llec(c, k)), fk(c, k));
      }
    }
    // Dummy slots that are not twins keep what they held.
    for (int d = grid.ncells + 1; d <= grid.ncellsD; ++d)
      for (int k = 1; k <= 4; ++k)
        if (grid.cell2cell(d, k) == 0) {
          EXPECT_EQ(fk(d, k), -77.0f);
        }
  }
}

TEST_F(CellToFace, OptionOtherLeavesFaceFieldAlone) {
  FaceArray<float> fk(grid.ncellsD, grid.nmaxfaces);
  fk.fill(-5.0f);
  INTP_CELL2FACE(phi, 9, fk);
  for (int c = 1; c <= grid.ncells; ++c)
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(fk(c, k), -5.0f);
}

TEST_F(CellToFace, OptionMinusOneExtrapolatesAndClamps) {
  Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
  // Large gradients: every wet-wet face is clamped to the range of its two cells.
  gx.fill(5.0f);
  gy.fill(-3.0f);
  FaceArray<float> fk(grid.ncellsD, grid.nmaxfaces);
  INTP_CELL2FACE(phi, -1, fk, gx, gy);
  for (int c = 1; c <= grid.ncells; ++c) {
    for (int j = 1; j <= grid.nfaceown(c); ++j) {
      const int k = grid.kfaceown(c, j);
      const int n = grid.cell2cell(c, k), kk = grid.llec2llec(c, k);
      const bool wc = flow.iwet(c) == 1, wn = flow.iwet(n) == 1;
      const float vc = phi(c) + gx(c) * grid.rx(c, k) + gy(c) * grid.ry(c, k);
      const float vn = phi(n) + gx(n) * grid.rx(n, kk) + gy(n) * grid.ry(n, kk);
      float want;
      if (wc && wn) {
        want = std::clamp(0.5f * (vc + vn), std::min(phi(c), phi(n)), std::max(phi(c), phi(n)));
      } else {
        want = wc ? vc : wn ? vn : 0.5f * (phi(c) + phi(n));
      }
      EXPECT_FLOAT_EQ(fk(c, k), want) << c << "," << k;
    }
  }
  // The dry cell's faces take the wet side's unclamped extrapolation.
  const int e = grid.cell2cell(6, 2);
  EXPECT_FLOAT_EQ(fk(6, 2), phi(e) + gx(e) * grid.rx(e, 4));
}

TEST_F(CellToFace, OptionMinusOneWithoutGradientsStops) {
  ConsoleCapture cap;
  FaceArray<float> fk(grid.ncellsD, grid.nmaxfaces);
  EXPECT_THROW(INTP_CELL2FACE(phi, -1, fk), RunStop);
  EXPECT_NE(cap.text().find("ERROR: "), std::string::npos);
}

TEST(FaceValues, LinearFieldExactAtRegularFacesAndUniformFieldEverywhere) {
  make_cart({6.0f, 10.0f, 14.0f, 9.0f}, {10.0f, 10.0f});
  init_numerics(1, 0);
  const Array1<float> lin = sample([](float x, float) { return 2.0f + 0.3f * x; });
  FaceArray<float> fk(grid.ncellsD, grid.nmaxfaces);
  INTP_CELL2FACE(lin, 0, fk);
  for (int c = 1; c <= grid.ncells; ++c) {
    const float xe = grid.x(c) + 0.5f * grid.dx(c);
    EXPECT_NEAR(fk(c, 2), 2.0f + 0.3f * xe, 1e-5f);
  }
  Array1<float> one(grid.ncellsD);
  one.fill(4.0f);
  Array1<float> zero(grid.ncellsD);
  for (int opt : {0, 1, 2, -1}) {
    INTP_CELL2FACE(one, opt, fk, zero, zero);
    for (int c = 1; c <= grid.ncells; ++c)
      for (int k = 1; k <= 4; ++k) EXPECT_FLOAT_EQ(fk(c, k), 4.0f);
  }
}

// On a mesh the weighted sum (1 - f) a + f b, rounded, can leave [a, b] by a bit; kept between
// them, a uniform field (a flat water surface) has exactly its value at every face, with or
// without the skewness correction, wet or dry.
TEST(FaceValues, UniformFieldIsExactAtEveryFaceOfAMesh) {
  for (const bool quads : {false, true}) {
    SCOPED_TRACE(quads ? "quadrilaterals" : "triangles");
    if (quads)
      make_jittered_quad_mesh(16, 10.0f, 0.3f);
    else
      make_jittered_tri_mesh(16, 10.0f, 0.3f);
    init_numerics(2, 0);
    for (int c = 1; c <= grid.ncells; c += 7) flow.iwet(c) = 0;
    Array1<float> level(grid.ncellsD), zero(grid.ncellsD);
    FaceArray<float> fk(grid.ncellsD, grid.nmaxfaces);
    for (const float eta : {0.3f, 1.7f, -2.25f, 0.1f}) {
      level.fill(9.81f * eta);
      for (const bool skew : {false, true}) {
        hydro.skewcorr = skew;
        for (int opt : {0, 1, 2}) {
          INTP_CELL2FACE(level, opt, fk, zero, zero);
          for (int c = 1; c <= grid.ncells; ++c)
            for (int k = 1; k <= grid.ncface(c); ++k)
              EXPECT_EQ(fk(c, k), level(c)) << eta << " " << skew << " " << opt << " " << c << " " << k;
        }
      }
    }
  }
}

// The pass a region runs before loops of the same shares: every slot of each thread's cells set
// by that thread, the same bits as the face pass, on every kind of grid, option, wet state and
// team. Threads run their shares in turn, first to last and last to first, so that a slot left to
// another thread shows at once.
TEST(FaceValues, InRegionPassSetsEachThreadsFacesWithTheSameBits) {
  const std::vector<std::pair<const char*, std::function<void()>>> grids = {
      {"cartesian", [] { make_uniform_cart(9, 7, 10.0f); }},
      {"telescoping", [] { make_tel(refined_tel_text(6, 10.0f, 2, 4)); }},
      {"triangles", [] { make_jittered_tri_mesh(8, 10.0f, 0.3f); }},
      {"quadrilaterals", [] { make_jittered_quad_mesh(8, 10.0f, 0.3f); }},
  };
  for (const auto& [name, make] : grids) {
    make();
    init_numerics(2, 0);
    for (int c = 3; c <= grid.ncellsD; c += 5) flow.iwet(c) = 0;
    const Array1<float> phi = sample([](float x, float y) { return 1.0f + 0.13f * x - 0.021f * x * y; });
    const Array1<float> gx = sample([](float x, float y) { return 0.1f + 0.003f * y + 0.0001f * x; });
    const Array1<float> gy = sample([](float x, float y) { return -0.02f + 0.002f * x * std::sin(y); });
    for (const bool skew : {false, true}) {
      hydro.skewcorr = skew;
      for (const int opt : {-1, 0, 1, 2, 3}) {
        FaceArray<float> ref(grid.ncellsD, grid.nmaxfaces);
        ref.fill(-77.0f);
        INTP_CELL2FACE(phi, opt, ref, gx, gy);
        for (const auto& [nt, backwards] : {std::pair{1, false}, {3, false}, {3, true}, {4, true}}) {
          SCOPED_TRACE(::testing::Message() << name << " skew " << skew << " option " << opt << " threads " << nt
                                            << (backwards ? " last first" : ""));
          FaceArray<float> fk(grid.ncellsD, grid.nmaxfaces);
          fk.fill(-77.0f);
          int unset = 0;
          if (skew) {
#pragma omp parallel num_threads(nt)
            intp_cell2face_in_region(phi, opt, fk, gx, gy);
          } else {
#pragma omp parallel num_threads(nt) reduction(+ : unset)
            for (int turn = 0; turn < omp_get_num_threads(); ++turn) {
              if (omp_get_thread_num() == (backwards ? omp_get_num_threads() - 1 - turn : turn)) {
                intp_cell2face_in_region(phi, opt, fk, gx, gy);
                const Range r = thread_range(1, grid.ncells);
                for (int c = r.first; c <= r.last; ++c)
                  for (int k = 1; k <= grid.ncface(c); ++k) unset += fk(c, k) != ref(c, k) ? 1 : 0;
              }
#pragma omp barrier
            }
          }
          EXPECT_EQ(unset, 0);
          EXPECT_EQ(fk, ref);
        }
        if (skew && intp_skew_acts()) continue;
        // Runs of cells in any order (a cell at a time, last first): each call sets all its
        // cells' slots.
        SCOPED_TRACE(::testing::Message() << name << " skew " << skew << " option " << opt << " by cells");
        FaceArray<float> fk(grid.ncellsD, grid.nmaxfaces);
        fk.fill(-77.0f);
        int unset = 0;
        for (int c = grid.ncells; c >= 1; --c) {
          intp_cell2face_cells(phi, opt, fk, gx, gy, c, c);
          for (int k = 1; k <= grid.ncface(c); ++k) unset += fk(c, k) != ref(c, k) ? 1 : 0;
        }
        EXPECT_EQ(unset, 0);
        EXPECT_EQ(fk, ref);
      }
    }
  }
}

// An option without a pass leaves the faces as they stand to the skew corrections: option 1's
// plain values corrected so give option 1 with the corrections, the same bits, in both passes.
TEST(FaceValues, OptionWithoutPassCorrectsTheFacesAsTheyStand) {
  make_jittered_tri_mesh(8, 10.0f, 0.3f);
  init_numerics(2, 0);
  hydro.skewcorr = true;
  for (int c = 3; c <= grid.ncellsD; c += 5) flow.iwet(c) = 0;
  const Array1<float> phi = sample([](float x, float y) { return 1.0f + 0.13f * x - 0.021f * x * y; });
  const Array1<float> gx = sample([](float x, float y) { return 0.1f + 0.003f * y + 0.0001f * x; });
  const Array1<float> gy = sample([](float x, float y) { return -0.02f + 0.002f * x * std::sin(y); });
  FaceArray<float> ref(grid.ncellsD, grid.nmaxfaces), plain(grid.ncellsD, grid.nmaxfaces);
  INTP_CELL2FACE(phi, 1, ref, gx, gy);
  INTP_CELL2FACE(phi, 1, plain);
  ASSERT_NE(plain, ref);
  FaceArray<float> fk = plain;
  INTP_CELL2FACE(phi, 9, fk, gx, gy);
  EXPECT_EQ(fk, ref);
  fk = plain;
#pragma omp parallel num_threads(3)
  intp_cell2face_in_region(phi, 9, fk, gx, gy);
  EXPECT_EQ(fk, ref);
}

TEST(FaceValues, JointPassAddsTangentialTermsAndClamps) {
  make_tel(refined_tel_text(4, 10.0f, 2, 3));
  init_numerics(2, 0);
  hydro.skewcorr = true;
  const Array1<float> phi = sample([](float x, float y) { return 0.5f * y + 0.1f * x; });
  Array1<float> zero(grid.ncellsD), gx(grid.ncellsD), gy(grid.ncellsD);
  FaceArray<float> lin(grid.ncellsD, grid.nmaxfaces), fk(grid.ncellsD, grid.nmaxfaces);
  INTP_CELL2FACE(phi, 0, lin);
  // Zero gradients: nothing to correct.
  INTP_CELL2FACE(phi, 0, fk, zero, zero);
  EXPECT_EQ(fk, lin);
  // Gradients far too large: every corrected joint face is held between its two cell values.
  gx.fill(40.0f);
  gy.fill(-40.0f);
  INTP_CELL2FACE(phi, 0, fk, gx, gy);
  int changed = 0;
  for (int j = 1; j <= grid.njointcells; ++j) {
    const int c = grid.jointcells(j);
    for (int jj = 1; jj <= grid.nfaceown(c); ++jj) {
      const int k = grid.kfaceown(c, jj);
      const int n = grid.cell2cell(c, k);
      EXPECT_GE(fk(c, k), std::min(phi(c), phi(n)));
      EXPECT_LE(fk(c, k), std::max(phi(c), phi(n)));
      EXPECT_EQ(fk(n, grid.llec2llec(c, k)), fk(c, k));
      if (fk(c, k) != lin(c, k)) ++changed;
    }
  }
  EXPECT_GT(changed, 0);
  // Regular cells' faces keep the option pass; with the switch off nothing is corrected.
  for (int j = 1; j <= grid.nregcells; ++j) {
    const int c = grid.regcells(j);
    for (int jj = 1; jj <= grid.nfaceown(c); ++jj) {
      const int k = grid.kfaceown(c, jj);
      if (grid.cell2cell(c, k) > grid.ncells) continue;
      bool joint_nb = false;
      for (int q = 1; q <= grid.njointcells; ++q) joint_nb = joint_nb || grid.jointcells(q) == grid.cell2cell(c, k);
      if (!joint_nb) {
        EXPECT_EQ(fk(c, k), lin(c, k));
      }
    }
  }
  hydro.skewcorr = false;
  INTP_CELL2FACE(phi, 0, fk, gx, gy);
  EXPECT_EQ(fk, lin);
}

TEST(FaceValues, PolygonPassWetDrySides) {
  make_tri_mesh(3, 10.0f, 0.25f);
  init_numerics(2, 0);
  hydro.skewcorr = true;
  const Array1<float> phi = sample([](float x, float y) { return 0.2f * x - 0.1f * y; });
  Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
  gx.fill(0.2f);
  gy.fill(-0.1f);
  flow.iwet(5) = 0;
  FaceArray<float> fk(grid.ncellsD, grid.nmaxfaces);
  INTP_CELL2FACE(phi, 1, fk, gx, gy);
  for (int c = 1; c <= grid.ncells; ++c) {
    for (int jj = 1; jj <= grid.nfaceown(c); ++jj) {
      const int k = grid.kfaceown(c, jj);
      const int n = grid.cell2cell(c, k);
      const float xm = grid.x(c) + grid.rx(c, k), ym = grid.y(c) + grid.ry(c, k);
      const float exact = 0.2f * xm - 0.1f * ym;
      const bool wc = flow.iwet(c) == 1, wn = flow.iwet(n) == 1;
      if (wc != wn) {
        // One wet side: its value extrapolated to the face midpoint, exact for a linear field.
        EXPECT_NEAR(fk(c, k), exact, 1e-4f);
      } else if (wc && n <= grid.ncells) {
        // Both wet: the tangential terms of both sides, held within the two cell values; where
        // the clamp leaves it, exact for a linear field (the two sides moved to the face
        // normal and weighed by their normal distances).
        const float lo = std::min(phi(c), phi(n)), hi = std::max(phi(c), phi(n));
        EXPECT_GE(fk(c, k), lo);
        EXPECT_LE(fk(c, k), hi);
        if (exact > lo + 1e-3f && exact < hi - 1e-3f) {
          EXPECT_NEAR(fk(c, k), exact, 1e-4f) << c << " " << k;
        }
      }
      // Both slots of a face hold its one value.
      if (n >= 1) {
        EXPECT_EQ(fk(n, grid.llec2llec(c, k)), fk(c, k)) << c << " " << k;
      }
    }
  }
}

// ---- Node weights and averaging ----

TEST(NodeWeights, InverseAreaDummySlotAndUnattachedNode) {
  Array1<int> nncell(3);
  Array2<int> node2cell(3, 4);
  Array1<float> areap(3);
  areap(1) = 1.0f;
  areap(2) = 3.0f;
  areap(3) = 1.0f;  // cell 3 is a dummy cell (ncells = 2)
  nncell(1) = 2;
  node2cell(1, 1) = 1;
  node2cell(1, 2) = 2;
  nncell(2) = 3;
  node2cell(2, 1) = 3;
  node2cell(2, 2) = 1;
  node2cell(2, 3) = 2;
  nncell(3) = 1;
  node2cell(3, 1) = 3;  // only a dummy cell: no active cell at all
  Array2<float> w(3, 4);
  INTP_NODE_WEIGHTS(3, nncell, 4, node2cell, 2, 3, areap, w);
  EXPECT_FLOAT_EQ(w(1, 1), 0.75f);
  EXPECT_FLOAT_EQ(w(1, 2), 0.25f);
  EXPECT_EQ(w(2, 1), 0.0f);
  EXPECT_FLOAT_EQ(w(2, 2) + w(2, 3), 1.0f);
  for (int j = 1; j <= 4; ++j) EXPECT_EQ(w(3, j), 0.0f);  // no NaN for a node without active cells
}

TEST(NodeWeights, CellToNodeOptionsAndNodeToCell) {
  make_tri_mesh(2, 10.0f, 0.0f);
  init_numerics(2, 0);
  Array1<float> cv(grid.ncellsD);
  cv.fill(3.0f);
  Array1<float> nv(grid.nnodes);
  INTP_CELL2NODE_SCAL(cv, nv, 1);
  for (int i = 1; i <= grid.nnodes; ++i) EXPECT_NEAR(nv(i), 3.0f, 1e-6f);
  // A node whose cells are all dry gets -999 in both components under the wet-only option;
  // under option 1 the dry cells still count.
  const int corner = 1;
  for (int j = 1; j <= grid.nncell(corner); ++j) flow.iwet(grid.node2cell(corner, j)) = 0;
  Array1<float> v(grid.ncellsD);
  v.fill(-2.0f);
  Array2<float> pairs(2, grid.nnodes);
  INTP_CELL2NODE_VEC(cv, v, pairs, 0);
  EXPECT_EQ(pairs(1, corner), -999.0f);
  EXPECT_EQ(pairs(2, corner), -999.0f);
  EXPECT_NEAR(pairs(2, grid.nnodes), -2.0f, 1e-6f);
  INTP_CELL2NODE_SCAL(cv, nv, 1);
  EXPECT_NEAR(nv(corner), 3.0f, 1e-6f);
  // Node values to a triangle: the mean of its three corners.
  for (int i = 1; i <= grid.nnodes; ++i) nv(i) = static_cast<float>(i * i);
  Array1<float> back(grid.ncellsD);
  INTP_NODE2CELL_SCAL(nv, back);
  for (int c = 1; c <= grid.ncells; ++c) {
    float s = 0.0f;
    for (int j = 1; j <= 3; ++j) s += nv(grid.cell2node(c, j));
    EXPECT_FLOAT_EQ(back(c), s / 3.0f);
  }
}

TEST(NodeWeights, CosineRampDown) {
  EXPECT_FLOAT_EQ(COS_RAMP_DOWN(0.0f, 4.0f), 1.0f);
  EXPECT_NEAR(COS_RAMP_DOWN(2.0f, 4.0f), 0.5f, 1e-6f);
  EXPECT_NEAR(COS_RAMP_DOWN(9.0f, 4.0f), 0.0f, 1e-6f);
}

}  // namespace
}  // namespace tav
