// The spatial index of the inter-grid coefficient builders (not part of the module's interface).
//
// The builders' rules read "the first cell (in cell order) such that ...". A uniform bin grid over
// the items' boxes narrows the candidates without changing the answer: every item is listed, in
// increasing number, in every bin its box touches plus one bin of margin on every side, so that
// rounding in the bin arithmetic can never leave out an item whose box holds the point, and the
// builder then applies its exact test to the candidates in increasing order. Boxes must include
// the tolerance of the test that follows (0.001 m coincidence, 1e-5 rectangle slack, the relative
// area slack of the triangle test).
#pragma once

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace tav {

// How a builder finds its candidates: through the index, or by the exhaustive scans (the
// reference the index must agree with).
enum class IntpSearch { indexed, exhaustive };

class BinIndex {
 public:
  struct Box {
    float xmin, xmax, ymin, ymax;
  };

  // Items 1..n with box(i); an item whose box is empty (xmin > xmax or NaN) is left out.
  template <typename BoxOf>
  void build(int n, BoxOf box) {
    std::vector<Box> boxes(static_cast<size_t>(n) + 1);
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    int nused = 0;
    for (int i = 1; i <= n; ++i) {
      const Box b = box(i);
      boxes[static_cast<size_t>(i)] = b;
      if (!(b.xmin <= b.xmax && b.ymin <= b.ymax)) continue;
      x0 = std::min(x0, static_cast<double>(b.xmin));
      x1 = std::max(x1, static_cast<double>(b.xmax));
      y0 = std::min(y0, static_cast<double>(b.ymin));
      y1 = std::max(y1, static_cast<double>(b.ymax));
      ++nused;
    }
    start_.assign(1, 0);
    items_.clear();
    nbx_ = nby_ = 0;
    if (nused == 0) return;
    const double w = x1 - x0, h = y1 - y0;
    double bs = std::sqrt(std::max(w * h, 0.0) / nused);
    if (!(bs > 0.0)) bs = std::max(std::max(w, h) / nused, 1e-3);
    nbx_ = static_cast<int>(std::clamp(std::ceil(w / bs), 1.0, 2048.0));
    nby_ = static_cast<int>(std::clamp(std::ceil(h / bs), 1.0, 2048.0));
    x0_ = x0;
    y0_ = y0;
    bw_ = std::max(w / nbx_, 1e-9);
    bh_ = std::max(h / nby_, 1e-9);
    std::vector<int> count(static_cast<size_t>(nbx_) * nby_ + 1, 0);
    auto span_of = [&](const Box& b, int& ix0, int& ix1, int& iy0, int& iy1) {
      ix0 = bin_x(b.xmin) - 1;
      ix1 = bin_x(b.xmax) + 1;
      iy0 = bin_y(b.ymin) - 1;
      iy1 = bin_y(b.ymax) + 1;
      ix0 = std::max(ix0, 0);
      iy0 = std::max(iy0, 0);
      ix1 = std::min(ix1, nbx_ - 1);
      iy1 = std::min(iy1, nby_ - 1);
    };
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) {
        start_.assign(count.size(), 0);
        for (size_t k = 1; k < count.size(); ++k) start_[k] = start_[k - 1] + count[k - 1];
        items_.assign(static_cast<size_t>(start_.back()), 0);
        std::fill(count.begin(), count.end(), 0);
      }
      for (int i = 1; i <= n; ++i) {
        const Box& b = boxes[static_cast<size_t>(i)];
        if (!(b.xmin <= b.xmax && b.ymin <= b.ymax)) continue;
        int ix0, ix1, iy0, iy1;
        span_of(b, ix0, ix1, iy0, iy1);
        for (int iy = iy0; iy <= iy1; ++iy) {
          for (int ix = ix0; ix <= ix1; ++ix) {
            const size_t bin = static_cast<size_t>(iy) * nbx_ + ix;
            if (pass == 1) items_[static_cast<size_t>(start_[bin] + count[bin])] = i;
            ++count[bin];
          }
        }
      }
    }
  }

  // The items whose box may hold (x, y), in increasing number.
  std::span<const int> query(float x, float y) const {
    if (nbx_ == 0) return {};
    const double xd = x, yd = y;
    if (!(xd >= x0_ - bw_ && xd <= x0_ + (nbx_ + 1) * bw_ && yd >= y0_ - bh_ && yd <= y0_ + (nby_ + 1) * bh_))
      return {};
    const size_t bin = static_cast<size_t>(std::clamp(bin_y(y), 0, nby_ - 1)) * nbx_ +
                       static_cast<size_t>(std::clamp(bin_x(x), 0, nbx_ - 1));
    return {items_.data() + start_[bin], static_cast<size_t>(start_[bin + 1] - start_[bin])};
  }

  // The item of smallest dist(i) below 1e20 (ties: the lowest number) among the items whose
  // boxes are points (x(i), y(i)); dist must be the search distance to the query point. 0 when
  // there is none: the answer of a scan in item order where only a strictly smaller distance
  // replaces the best, starting from 1e20.
  // Rings of bins are visited outward from the query's bin; they stop once no bin further out
  // can hold a point nearer than the best so far, with a margin for the rounding of dist.
  template <typename Dist>
  int nearest(float x, float y, Dist dist) const {
    if (nbx_ == 0) return 0;
    const int cx = std::clamp(bin_x(x), 0, nbx_ - 1), cy = std::clamp(bin_y(y), 0, nby_ - 1);
    const double step = std::min(bw_, bh_);
    float best = 1e20f;
    int ibest = 0;
    const int rmax = std::max(nbx_, nby_);
    for (int r = 0; r <= rmax; ++r) {
      if (ibest > 0 && (r - 1) * step * (1.0 - 1e-5) - 1e-6 > best) break;
      for (int iy = cy - r; iy <= cy + r; ++iy) {
        if (iy < 0 || iy >= nby_) continue;
        const bool edge_row = iy == cy - r || iy == cy + r;
        for (int ix = cx - r; ix <= cx + r; ix += (edge_row || r == 0) ? 1 : 2 * r) {
          if (ix < 0 || ix >= nbx_) continue;
          const size_t bin = static_cast<size_t>(iy) * nbx_ + ix;
          for (int k = start_[bin]; k < start_[bin + 1]; ++k) {
            const int i = items_[static_cast<size_t>(k)];
            const float d = dist(i);
            if (d < best || (d == best && ibest > 0 && i < ibest)) {
              best = d;
              ibest = i;
            }
          }
        }
      }
    }
    return ibest;
  }

 private:
  int bin_x(float x) const {
    const double t = std::floor((static_cast<double>(x) - x0_) / bw_);
    return static_cast<int>(std::clamp(t, -2.0, static_cast<double>(nbx_) + 1.0));
  }
  int bin_y(float y) const {
    const double t = std::floor((static_cast<double>(y) - y0_) / bh_);
    return static_cast<int>(std::clamp(t, -2.0, static_cast<double>(nby_) + 1.0));
  }

  int nbx_ = 0, nby_ = 0;
  double x0_ = 0.0, y0_ = 0.0, bw_ = 1.0, bh_ = 1.0;
  std::vector<int> start_;  // nbx*nby + 1 offsets into items_
  std::vector<int> items_;
};

}  // namespace tav
