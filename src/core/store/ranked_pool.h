// RankedPool: the positions 0..n-1 of rows in a fixed order, some of them
// visible, with the k-th visible position found in log time — what a filtered
// table shows when a draw goes to its first visible row and moves k forward.
// Used by the change step and the campaigns' draws.
#pragma once

#include <cstddef>
#include <vector>

namespace taviron {

class RankedPool {
 public:
  // n positions, every one visible or every one hidden.
  explicit RankedPool(std::size_t n, bool visible = true) : tree_(n + 1, 0) {
    if (visible)
      for (std::size_t i = 0; i < n; ++i) add(i, 1);
    visible_ = visible ? static_cast<int>(n) : 0;
    shown_.assign(n, visible);
  }
  std::size_t size() const { return shown_.size(); }
  int visible() const { return visible_; }
  bool shown(std::size_t i) const { return shown_[i]; }
  // The position of the k-th visible row, 0-based (0 <= k < visible()).
  std::size_t kth(int k) const {
    std::size_t pos = 0;
    std::size_t step = 1;
    while (step * 2 <= size()) step *= 2;
    int remaining = k + 1;
    for (; step > 0; step /= 2) {
      if (pos + step <= size() && tree_[pos + step] < remaining) {
        pos += step;
        remaining -= tree_[pos];
      }
    }
    return pos;
  }
  // Shows / hides one position; a position already in that state is left alone.
  void show(std::size_t i) {
    if (shown_[i]) return;
    shown_[i] = true;
    add(i, 1);
    ++visible_;
  }
  void hide(std::size_t i) {
    if (!shown_[i]) return;
    shown_[i] = false;
    add(i, -1);
    --visible_;
  }

 private:
  void add(std::size_t i, int delta) {
    for (std::size_t p = i + 1; p < tree_.size(); p += p & (~p + 1)) tree_[p] += delta;
  }
  std::vector<int> tree_;
  std::vector<bool> shown_;
  int visible_ = 0;
};

}  // namespace taviron
