#pragma once

// Small numeric conventions shared by the book tone and binarisation code.

#include <algorithm>
#include <cmath>
#include <vector>

namespace varnel::bookscan::detail {

// Nearest integer, halves to even.
inline int roundEven(double x) { return static_cast<int>(std::nearbyint(x)); }
// round(x) with its lowest bit set.
inline int oddRound(double x) { return roundEven(x) | 1; }
// Value at index floor((n - 1) * q) of the ascending order; `values` is reordered.
template <class T>
T quantile(std::vector<T>& values, double q) {
  const size_t index = static_cast<size_t>(std::floor(static_cast<double>(values.size() - 1) * q));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
  return values[index];
}

}  // namespace varnel::bookscan::detail
