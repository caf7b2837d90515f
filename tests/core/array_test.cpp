#include "core/array.h"

#include <gtest/gtest.h>

#include <string>

#include "core/parallel.h"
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

// New entries read zero however the memory came: fresh, reused after a resize to a smaller or
// equal size, or grown again within what an earlier size left (plain values and records alike).
TEST(Array, EveryNewEntryIsZeroWhereverItsMemoryCameFrom) {
  struct Rec {
    int n;
    float v;
  };
  Array1<float> a(1000);
  for (float& x : a) x = 7.0f;
  a.resize(500);
  a.resize(1, 1000);  // within the memory of the first size
  int nonzero = 0;
  for (const float x : a) nonzero += x != 0.0f;
  EXPECT_EQ(nonzero, 0);

  for (float& x : a) x = 3.0f;
  a.resize_keep(10);
  a.resize_keep(1000);  // grows again within the old memory
  EXPECT_EQ(a(10), 3.0f);
  nonzero = 0;
  for (int i = 11; i <= 1000; ++i) nonzero += a(i) != 0.0f;
  EXPECT_EQ(nonzero, 0);

  FaceArray<int> f(100, 4);
  f.fill(9);
  f.resize_keep(10);
  f.resize_keep(100);
  EXPECT_EQ(f(10, 4), 9);
  EXPECT_EQ(f(11, 1), 0);
  EXPECT_EQ(f(100, 4), 0);
  f.resize(100, 4);
  EXPECT_EQ(f(1, 1), 0);

  Array2<Rec> r(30, 30);
  r(30, 30) = {5, 2.0f};
  r.resize(20, 20);
  r.resize(30, 30);
  EXPECT_EQ(r(30, 30).n, 0);
  EXPECT_EQ(r(30, 30).v, 0.0f);

  Array3<double> c(10, 10, 10);
  c(10, 10, 10) = 1.0;
  c.resize(10, 10, 10);
  EXPECT_EQ(c(10, 10, 10), 0.0);

  // Blocks of megabytes are zeroed by a team, whole pages each and the last one's part up to the
  // odd end.
  {
    const ThreadCount team(4);
    Array1<float> big(3000001);
    big.fill(7.0f);
    big.resize(2999999);  // within the memory of the first size
    nonzero = 0;
    for (const float x : big) nonzero += x != 0.0f;
    EXPECT_EQ(nonzero, 0);
    big.fill(7.0f);
    big.resize_keep(10);
    big.resize_keep(2999999);
    nonzero = 0;
    for (int i = 11; i <= 2999999; ++i) nonzero += big(i) != 0.0f;
    EXPECT_EQ(nonzero, 0);
  }

  Array1<std::string> s(3);  // not a plain value: value-initialised as ever
  s(1) = "x";
  s.resize(3);
  EXPECT_TRUE(s(1).empty());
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
