// Arrays with Fortran semantics, so that indices in the code read exactly as the model states
// them: 1-based unless a lower bound is given, Array2 column-major (first index fastest),
// contiguous and value-semantic. Bounds are checked when TAV_CHECK_BOUNDS is defined.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tav {

[[noreturn]] void array_bounds_fail(const char* what, long index, long lo, long hi);

// Zeroes `bytes` bytes from p; a large block outside a parallel region by the threads of the
// regions to come, each its own part.
void zero_fill(void* p, size_t bytes);

// Storage of the arrays. Plain values (numbers, flags, records of numbers) are zeroed by the
// array, not by the container: a grid's hundreds of megabytes are then written once by the team
// as they are made, each thread mapping its own part, instead of page by page on one thread.
template <typename T>
struct UninitAllocator {
  using value_type = T;
  UninitAllocator() = default;
  template <typename U>
  UninitAllocator(const UninitAllocator<U>&) {}
  T* allocate(size_t n) {
    void* p = n > 0 ? std::malloc(n * sizeof(T)) : nullptr;
    if (p == nullptr && n > 0) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { std::free(p); }
  // Without arguments nothing is written: the array zeroes its new entries itself.
  template <typename U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const UninitAllocator<U>&) const {
    return true;
  }
};

template <typename T>
inline constexpr bool kPlainStorage = std::is_trivially_default_constructible_v<T> && std::is_trivially_copyable_v<T>;

template <typename T>
using ArrayStorage = std::vector<T, std::conditional_t<kPlainStorage<T>, UninitAllocator<T>, std::allocator<T>>>;

// v holds n value-initialised entries (all bits zero for plain values).
template <typename T>
void value_init(ArrayStorage<T>& v, size_t n) {
  if constexpr (kPlainStorage<T>) {
    v.clear();  // nothing to move if the memory is too small
    v.resize(n);
    zero_fill(v.data(), n * sizeof(T));
  } else {
    v.assign(n, T{});
  }
}

// v holds n entries, the leading ones kept and any new ones value-initialised.
template <typename T>
void value_init_keep(ArrayStorage<T>& v, size_t n) {
  const size_t old = v.size();
  v.resize(n);
  if constexpr (kPlainStorage<T>) {
    if (n > old) zero_fill(v.data() + old, (n - old) * sizeof(T));
  }
}

template <typename T>
class Array1 {
 public:
  Array1() = default;
  explicit Array1(int n) { resize(n); }
  Array1(int lo, int hi) { resize(lo, hi); }

  // 1..n
  void resize(int n) { resize(1, n); }
  // lo..hi (empty when hi < lo); new entries are value-initialised.
  void resize(int lo, int hi) {
    lo_ = lo;
    n_ = hi >= lo ? hi - lo + 1 : 0;
    value_init(v_, static_cast<size_t>(n_));
  }
  // Keeps the leading entries (grow-by-one record arrays).
  void resize_keep(int n) {
    n_ = n > 0 ? n : 0;
    value_init_keep(v_, static_cast<size_t>(n_));
  }
  void clear() {
    v_.clear();
    n_ = 0;
    lo_ = 1;
  }
  void fill(const T& x) { std::fill(v_.begin(), v_.end(), x); }

  T& operator()(int i) {
    check(i);
    return v_[static_cast<size_t>(i - lo_)];
  }
  const T& operator()(int i) const {
    check(i);
    return v_[static_cast<size_t>(i - lo_)];
  }

  int size() const { return n_; }
  bool empty() const { return n_ == 0; }
  int lbound() const { return lo_; }
  int ubound() const { return lo_ + n_ - 1; }
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }
  auto begin() { return v_.begin(); }
  auto end() { return v_.end(); }
  auto begin() const { return v_.begin(); }
  auto end() const { return v_.end(); }
  bool operator==(const Array1&) const = default;

 private:
  void check(int i) const {
#ifdef TAV_CHECK_BOUNDS
    if (i < lo_ || i >= lo_ + n_) array_bounds_fail("Array1", i, lo_, lo_ + n_ - 1);
#else
    (void)i;
#endif
  }
  ArrayStorage<T> v_;
  int n_ = 0;
  int lo_ = 1;
};

// Column-major 2-D array: a(i,j) with i fastest. Bounds lo1..hi1, lo2..hi2.
template <typename T>
class Array2 {
 public:
  Array2() = default;
  Array2(int n1, int n2) { resize(n1, n2); }
  Array2(int lo1, int hi1, int lo2, int hi2) { resize(lo1, hi1, lo2, hi2); }

  void resize(int n1, int n2) { resize(1, n1, 1, n2); }
  void resize(int lo1, int hi1, int lo2, int hi2) {
    lo1_ = lo1;
    lo2_ = lo2;
    n1_ = hi1 >= lo1 ? hi1 - lo1 + 1 : 0;
    n2_ = hi2 >= lo2 ? hi2 - lo2 + 1 : 0;
    value_init(v_, static_cast<size_t>(n1_) * static_cast<size_t>(n2_));
  }
  void clear() {
    v_.clear();
    n1_ = n2_ = 0;
    lo1_ = lo2_ = 1;
  }
  void fill(const T& x) { std::fill(v_.begin(), v_.end(), x); }

  T& operator()(int i, int j) { return v_[offset(i, j)]; }
  const T& operator()(int i, int j) const { return v_[offset(i, j)]; }

  int size() const { return n1_ * n2_; }
  int size1() const { return n1_; }
  int size2() const { return n2_; }
  int lbound1() const { return lo1_; }
  int lbound2() const { return lo2_; }
  int ubound1() const { return lo1_ + n1_ - 1; }
  int ubound2() const { return lo2_ + n2_ - 1; }
  bool empty() const { return v_.empty(); }
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }
  bool operator==(const Array2&) const = default;

 private:
  size_t offset(int i, int j) const {
#ifdef TAV_CHECK_BOUNDS
    if (i < lo1_ || i >= lo1_ + n1_) array_bounds_fail("Array2 index 1", i, lo1_, lo1_ + n1_ - 1);
    if (j < lo2_ || j >= lo2_ + n2_) array_bounds_fail("Array2 index 2", j, lo2_, lo2_ + n2_ - 1);
#endif
    return static_cast<size_t>(i - lo1_) + static_cast<size_t>(n1_) * static_cast<size_t>(j - lo2_);
  }
  ArrayStorage<T> v_;
  int n1_ = 0, n2_ = 0;
  int lo1_ = 1, lo2_ = 1;
};

// Column-major 3-D array: a(i,j,k) with i fastest, 1-based unless lower bounds are given
// (per cell, class and layer; a stencil table with its count in plane 0).
template <typename T>
class Array3 {
 public:
  Array3() = default;
  Array3(int n1, int n2, int n3) { resize(n1, n2, n3); }

  void resize(int n1, int n2, int n3) { resize(1, n1, 1, n2, 1, n3); }
  void resize(int lo1, int hi1, int lo2, int hi2, int lo3, int hi3) {
    lo1_ = lo1;
    lo2_ = lo2;
    lo3_ = lo3;
    n1_ = hi1 >= lo1 ? hi1 - lo1 + 1 : 0;
    n2_ = hi2 >= lo2 ? hi2 - lo2 + 1 : 0;
    n3_ = hi3 >= lo3 ? hi3 - lo3 + 1 : 0;
    value_init(v_, static_cast<size_t>(n1_) * static_cast<size_t>(n2_) * static_cast<size_t>(n3_));
  }
  void clear() {
    v_.clear();
    n1_ = n2_ = n3_ = 0;
    lo1_ = lo2_ = lo3_ = 1;
  }
  void fill(const T& x) { std::fill(v_.begin(), v_.end(), x); }

  T& operator()(int i, int j, int k) { return v_[offset(i, j, k)]; }
  const T& operator()(int i, int j, int k) const { return v_[offset(i, j, k)]; }

  int size() const { return n1_ * n2_ * n3_; }
  int size1() const { return n1_; }
  int size2() const { return n2_; }
  int size3() const { return n3_; }
  int lbound3() const { return lo3_; }
  int ubound3() const { return lo3_ + n3_ - 1; }
  bool empty() const { return v_.empty(); }
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }
  bool operator==(const Array3&) const = default;

 private:
  size_t offset(int i, int j, int k) const {
#ifdef TAV_CHECK_BOUNDS
    if (i < lo1_ || i >= lo1_ + n1_) array_bounds_fail("Array3 index 1", i, lo1_, lo1_ + n1_ - 1);
    if (j < lo2_ || j >= lo2_ + n2_) array_bounds_fail("Array3 index 2", j, lo2_, lo2_ + n2_ - 1);
    if (k < lo3_ || k >= lo3_ + n3_) array_bounds_fail("Array3 index 3", k, lo3_, lo3_ + n3_ - 1);
#endif
    return static_cast<size_t>(i - lo1_) +
           static_cast<size_t>(n1_) *
               (static_cast<size_t>(j - lo2_) + static_cast<size_t>(n2_) * static_cast<size_t>(k - lo3_));
  }
  ArrayStorage<T> v_;
  int n1_ = 0, n2_ = 0, n3_ = 0;
  int lo1_ = 1, lo2_ = 1, lo3_ = 1;
};

// Where (cell, slot) lies from the first entry of a cell-by-slot table of nc cells and ns slots,
// slot fastest; checked in the checked build. FaceArray and the hot loops' views of it share it.
inline size_t face_offset(int cell, int slot, int nc, int ns) {
#ifdef TAV_CHECK_BOUNDS
  if (cell < 1 || cell > nc) array_bounds_fail("FaceArray cell", cell, 1, nc);
  if (slot < 1 || slot > ns) array_bounds_fail("FaceArray slot", slot, 1, ns);
#endif
  return static_cast<size_t>(cell - 1) * static_cast<size_t>(ns) + static_cast<size_t>(slot - 1);
}

// Per-face array of ncellsD cells by nmaxfaces slots, indexed (cell, slot) as the model writes
// it (cell2cell(i,k)), stored with the slot fastest: hot loops run "for each cell, each face".
template <typename T>
class FaceArray {
 public:
  FaceArray() = default;
  FaceArray(int ncells, int nslots) { resize(ncells, nslots); }

  void resize(int ncells, int nslots) {
    nc_ = ncells > 0 ? ncells : 0;
    ns_ = nslots > 0 ? nslots : 0;
    value_init(v_, static_cast<size_t>(nc_) * static_cast<size_t>(ns_));
  }
  // Grows or shrinks the number of cells, keeping every entry of the cells that remain in
  // place (the slot count is unchanged); new cells are value-initialised.
  void resize_keep(int ncells) {
    nc_ = ncells > 0 ? ncells : 0;
    value_init_keep(v_, static_cast<size_t>(nc_) * static_cast<size_t>(ns_));
  }
  void clear() {
    v_.clear();
    nc_ = ns_ = 0;
  }
  void fill(const T& x) { std::fill(v_.begin(), v_.end(), x); }

  T& operator()(int cell, int slot) { return v_[offset(cell, slot)]; }
  const T& operator()(int cell, int slot) const { return v_[offset(cell, slot)]; }

  int ncells() const { return nc_; }
  int nslots() const { return ns_; }
  int size() const { return nc_ * ns_; }
  bool empty() const { return v_.empty(); }
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }
  bool operator==(const FaceArray&) const = default;

 private:
  size_t offset(int cell, int slot) const { return face_offset(cell, slot, nc_, ns_); }
  ArrayStorage<T> v_;
  int nc_ = 0, ns_ = 0;
};

}  // namespace tav
