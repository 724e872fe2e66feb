#pragma once

// Small numeric helpers shared by the native page stages.

#include <cmath>
#include <vector>

namespace native_math {

// Population standard deviation; 0 for no values.
inline double deviation(const std::vector<double>& values) {
  if (values.empty()) return 0.0;
  double mean = 0.0;
  for (double v : values) mean += v;
  mean /= static_cast<double>(values.size());
  double sum = 0.0;
  for (double v : values) sum += (v - mean) * (v - mean);
  return std::sqrt(sum / static_cast<double>(values.size()));
}

}  // namespace native_math
