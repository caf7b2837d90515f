#include "core/array.h"

#include <gtest/gtest.h>

#include "core/stop.h"

namespace tav {

TEST(Array, FortranIndexingAndLayout) {
  Array1<float> a(0, 3);
  EXPECT_EQ(a.size(), 4);
  a(0) = 1.0f;
  a(3) = 4.0f;
  EXPECT_EQ(a.data()[0], 1.0f);
  EXPECT_EQ(a.data()[3], 4.0f);

  Array2<int> b(2, 3);  // column-major: b(i,j) with i fastest
  b(2, 1) = 7;
  b(1, 2) = 9;
  EXPECT_EQ(b.data()[1], 7);
  EXPECT_EQ(b.data()[2], 9);

  FaceArray<int> f(3, 4);  // slot fastest
  f(2, 1) = 5;
  f(1, 4) = 6;
  EXPECT_EQ(f.data()[4], 5);
  EXPECT_EQ(f.data()[3], 6);

  Array3<int> c(2, 3, 2);  // column-major, first index fastest
  c(2, 1, 1) = 1;
  c(1, 2, 1) = 2;
  c(1, 1, 2) = 3;
  EXPECT_EQ(c.data()[1], 1);
  EXPECT_EQ(c.data()[2], 2);
  EXPECT_EQ(c.data()[6], 3);

  Array3<int> z;  // a stencil table: count in plane 0, entries in planes 1..m
  z.resize(1, 2, 1, 2, 0, 3);
  z(2, 1, 0) = 4;
  z(1, 1, 1) = 5;
  EXPECT_EQ(z.data()[1], 4);
  EXPECT_EQ(z.data()[4], 5);
  EXPECT_EQ(z.lbound3(), 0);
  EXPECT_EQ(z.ubound3(), 3);
}

TEST(Array, FaceArrayGrowsKeepingEveryCellInPlace) {
  FaceArray<int> f(2, 3);
  for (int c = 1; c <= 2; ++c)
    for (int s = 1; s <= 3; ++s) f(c, s) = 10 * c + s;
  f.resize_keep(4);
  EXPECT_EQ(f.ncells(), 4);
  EXPECT_EQ(f.nslots(), 3);
  for (int c = 1; c <= 2; ++c)
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(f(c, s), 10 * c + s);
  for (int s = 1; s <= 3; ++s) EXPECT_EQ(f(4, s), 0);
}

#ifdef TAV_CHECK_BOUNDS
TEST(Array, OutOfBoundsStopsTheRun) {
  Array1<int> a(3);
  EXPECT_THROW(a(0), RunStop);
  EXPECT_THROW(a(4), RunStop);
  FaceArray<int> f(2, 4);
  EXPECT_THROW(f(3, 1), RunStop);
  EXPECT_THROW(f(1, 5), RunStop);
  Array3<int> c(2, 2, 2);
  EXPECT_THROW(c(1, 1, 3), RunStop);
  EXPECT_THROW(c(0, 1, 1), RunStop);
  Array3<int> z;
  z.resize(1, 2, 1, 2, 0, 3);
  EXPECT_NO_THROW(z(1, 1, 0));
  EXPECT_THROW(z(1, 1, -1), RunStop);
  EXPECT_THROW(z(1, 1, 4), RunStop);
}
#endif

}  // namespace tav
