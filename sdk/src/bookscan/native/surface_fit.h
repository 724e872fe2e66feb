#pragma once

// Numeric building blocks of the text-row surface fit, shared with the GCS
// surface model and the text-row recogniser.

#include <array>
#include <cstdint>
#include <vector>

// Ascending order of `values` as a permutation of indices. The order of equal
// values and of NaN (which sorts last) is fixed by the exact introsort below,
// so results built on it are reproducible run to run.
std::vector<std::int32_t> referenceArgsort(const std::vector<double>& values);

namespace surface_math {

// Throws "Missing row statistics" on an empty list.
double median(std::vector<double> values);
// 1.4826 * median absolute deviation.
double mad(const std::vector<double>& values);

struct LocalBasis {
  int first = 0;
  std::array<double, 4> weights{};
};

// The four non-zero open cubic B-spline basis values at x (n basis functions
// on `knots`), continued linearly along the end tangents outside [0, 1].
LocalBasis splineBasis(const double* knots, int n, double x);
inline LocalBasis splineBasis(const std::vector<double>& knots, int n, double x) {
  return splineBasis(knots.data(), n, x);
}

}  // namespace surface_math
