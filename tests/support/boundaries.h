// Boundary records for tests and benchmarks: a record of any kind over (cell, slot) pairs given
// by hand, as the string reader and the set-up would leave it, its per-cell arrays at zero.
#pragma once

#include <utility>
#include <vector>

#include "boundary/boundary_records.h"

namespace tav::support {

using Pairs = std::vector<std::pair<int, int>>;

// Appends a record of kind Rec with the given pairs and its per-cell arrays at zero (the
// wind-and-wave correction array only where the record has the switch on).
template <class Rec>
Rec& add_record(const Pairs& p) {
  Array1<Rec>& list = bnd.*BcKindOf<Rec>::list;
  int& count = bnd.*BcKindOf<Rec>::count;
  list.resize_keep(count + 1);
  ++count;
  Rec& b = list(count);
  b = Rec{};
  b.idtype = 1;
  b.bndid = count;
  const int n = static_cast<int>(p.size());
  b.nbcells = n;
  b.bcells.resize(n);
  b.bfaces.resize(n);
  for (int i = 1; i <= n; ++i) {
    b.bcells(i) = p[static_cast<size_t>(i - 1)].first;
    b.bfaces(i) = p[static_cast<size_t>(i - 1)].second;
  }
  auto zero = [n](Array1<float>& a) {
    a.resize(n);
    a.fill(0.0f);
  };
  if constexpr (requires { b.wsebnd; }) {
    zero(b.wsebnd);
    zero(b.wsestart);
  }
  if constexpr (requires { b.wsegrad; }) zero(b.wsegrad);
  if constexpr (requires { b.windwave; }) {
    b.windwave = n >= 3 && b.windwave;
    if (b.windwave) zero(b.wsecorr);
  }
  if constexpr (requires { b.ubnd; })
    for (Array1<float>* a : {&b.ubnd, &b.ustart, &b.vbnd, &b.vstart}) zero(*a);
  if constexpr (requires { b.xswse; })
    for (Array1<float>* a : {&b.xswse, &b.xsu, &b.xsv}) zero(*a);
  return b;
}

}  // namespace tav::support
