/*
 * Provides a repeatable index sort, the median and its absolute deviation, and the cubic B-spline
 * weights at one position. The sort permutes indices and leaves the values alone; its comparisons
 * all go through one ordering that puts NaN last. Quicksort partitions, insertion sort finishes
 * short ranges and heapsort takes over when the partitions become too lopsided. Changing a
 * threshold, a pivot choice or a comparison can change the order of equal values.
 */
#include "bookscan/native/surface_fit.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

// NaN goes after every number; equal numbers and two NaNs are equivalent.
inline bool before(double a, double b) {
  // A plain < is false both ways for NaN, which would make NaN equivalent to every number and
  // leave no consistent order.
  return a < b || (!std::isnan(a) && std::isnan(b));
}

// Holds references only, so the values and the index vector must outlive it. Range bounds are
// inclusive.
struct Sorter {
  const std::vector<double>& v;
  std::vector<std::int32_t>& idx;

  bool goesBefore(std::int32_t a, std::int32_t b) const { return before(v[a], v[b]); }

  void siftDown(int base, int node, int size) {
    for (;;) {
      int child = 2 * node + 1;
      if (child >= size) return;
      if (child + 1 < size && goesBefore(idx[base + child], idx[base + child + 1])) ++child;
      // The node also sinks past an equal child, which is part of the fixed order of ties.
      if (goesBefore(idx[base + child], idx[base + node])) return;
      std::swap(idx[base + node], idx[base + child]);
      node = child;
    }
  }

  // Builds a heap with the last-ordered index on top, then repeatedly moves that top behind the
  // shrinking heap. Heap positions are relative to lo.
  void heapSort(int lo, int hi) {
    const int len = hi - lo + 1;
    for (int parent = len / 2 - 1; parent >= 0; --parent) siftDown(lo, parent, len);
    for (int size = len; size >= 2; --size) {
      const std::int32_t top = idx[lo];
      const int last = size - 1;
      const std::int32_t moved = idx[lo + last];
      // Move the hole at the top down to a leaf of the shrunken heap along
      // the larger child, then let the former last index climb back up.
      int hole = 0;
      for (;;) {
        int child = 2 * hole + 1;
        if (child >= last) break;
        if (child + 1 < last && goesBefore(idx[lo + child], idx[lo + child + 1])) ++child;
        idx[lo + hole] = idx[lo + child];
        hole = child;
      }
      idx[lo + hole] = moved;
      while (hole > 0) {
        const int parent = (hole - 1) / 2;
        if (!goesBefore(idx[lo + parent], idx[lo + hole])) break;
        std::swap(idx[lo + parent], idx[lo + hole]);
        hole = parent;
      }
      idx[lo + last] = top;
    }
  }

  void insertionSort(int lo, int hi) {
    for (int i = lo + 1; i <= hi; ++i) {
      const std::int32_t x = idx[i];
      int j = i;
      while (j > lo && goesBefore(x, idx[j - 1])) {
        idx[j] = idx[j - 1];
        --j;
      }
      idx[j] = x;
    }
  }

  // Recurses into the left part and loops on the right. Each partition uses up one unit of depth,
  // and a negative depth hands the range to heapSort, which bounds the worst case.
  void sort(int lo, int hi, int depth) {
    while (lo < hi) {
      if (depth < 0) {
        heapSort(lo, hi);
        return;
      }
      if (hi - lo < 16) {
        insertionSort(lo, hi);
        return;
      }
      const int mid = lo + (hi - lo) / 2;
      // These three swaps order first, middle and last, so the middle one is the pivot, and the
      // ends act as stops for the scans below.
      if (goesBefore(idx[mid], idx[lo])) std::swap(idx[mid], idx[lo]);
      if (goesBefore(idx[hi], idx[mid])) std::swap(idx[hi], idx[mid]);
      if (goesBefore(idx[mid], idx[lo])) std::swap(idx[mid], idx[lo]);
      const double p = v[idx[mid]];
      std::swap(idx[mid], idx[hi - 1]);
      int i = lo;
      int j = hi - 1;
      for (;;) {
        // Neither scan needs a bounds test: i stops at the latest on the pivot parked at hi - 1,
        // and j on idx[lo], which does not sort after the pivot.
        do ++i; while (before(v[idx[i]], p));
        do --j; while (before(p, v[idx[j]]));
        if (i >= j) break;
        std::swap(idx[i], idx[j]);
      }
      std::swap(idx[i], idx[hi - 1]);
      --depth;
      sort(lo, i - 1, depth);
      lo = i + 1;
    }
  }
};

}  // namespace

std::vector<std::int32_t> referenceArgsort(const std::vector<double>& values) {
  const int n = static_cast<int>(values.size());
  std::vector<std::int32_t> idx(values.size());
  for (int i = 0; i < n; ++i) idx[i] = i;
  if (n < 2) return idx;
  // Ends as the floor of log2(n): 1000 values give 9, hence a depth limit of 18.
  int log2n = 0;
  while ((2LL << log2n) <= n) ++log2n;
  Sorter sorter{values, idx};
  sorter.sort(0, n - 1, 2 * log2n);
  return idx;
}

namespace surface_math {

// Takes a copy because nth_element reorders it.
double median(std::vector<double> values) {
  if (values.empty()) throw std::runtime_error("Missing row statistics");
  const std::size_t k = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  const double at = values[k];
  if (values.size() % 2 == 1) return at;
  // The first k elements are now no greater than values[k], so their maximum is the lower middle:
  // {4, 1, 3, 2} gives (3 + 2) / 2 = 2.5.
  const double below = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k));
  return (at + below) * 0.5;
}

// The factor makes the result comparable to a standard deviation for normally distributed data.
// One outlier hardly matters: {1, 2, 3, 4, 100} has deviations 2, 1, 0, 1, 97 and yields 1.4826.
double mad(const std::vector<double>& values) {
  const double m = median(values);
  std::vector<double> deviations;
  deviations.reserve(values.size());
  for (double v : values) deviations.push_back(std::abs(v - m));
  return 1.4826 * median(std::move(deviations));
}

// Needs n + 4 ascending knots, with the end knots 0 and 1 each repeated four times.
LocalBasis splineBasis(const double* t, int n, double x) {
  const double u = x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
  int k = static_cast<int>(std::upper_bound(t, t + n + 4, u) - t) - 1;
  // At u = 1 the search runs past the repeated end knots; the cap returns it to the last span that
  // has a width.
  k = std::min(k, n - 1);
  LocalBasis basis;
  basis.first = k - 3;
  // Cox-de Boor on the span [t[k], t[k+1]).
  double left[4];
  double right[4];
  double N[4] = {1.0, 0.0, 0.0, 0.0};
  for (int j = 1; j <= 3; ++j) {
    left[j] = u - t[k + 1 - j];
    right[j] = t[k + j] - u;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      const double temp = N[r] / (right[r + 1] + left[j - r]);
      N[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    N[j] = saved;
  }
  for (int i = 0; i < 4; ++i) basis.weights[i] = N[i];
  // At the left end only the first two functions have a slope, -3 / t[4] and +3 / t[4]. With t[4]
  // = 0.25 and x = -0.1, o is -1.2 and the weights become 2.2, -1.2, 0, 0, still summing to 1.
  if (x < 0.0) {
    const double o = 3.0 * x / t[4];
    basis.weights[0] -= o;
    basis.weights[1] += o;
  } else if (x > 1.0) {
    const double o = 3.0 * (x - 1.0) / (1.0 - t[n - 1]);
    basis.weights[2] -= o;
    basis.weights[3] += o;
  }
  return basis;
}

}  // namespace surface_math
