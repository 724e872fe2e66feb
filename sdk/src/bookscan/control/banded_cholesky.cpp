/*
 * Factors the matrix in place, column by column, into a lower triangle L, then solves L y = b
 * forwards and the transposed system backwards, with x holding y in between.
 */
#include "bookscan/control/banded_cholesky.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace varnel::bookscan::detail {

bool solveBandedCholesky(double* a, int n, int band, const double* b, double* x) {
  const auto at = [a, n](int i, int j) -> double& { return a[static_cast<std::size_t>(i) * n + j]; };
  for (int j = 0; j < n; ++j) {
    double d = at(j, j);
    for (int k = std::max(0, j - band); k < j; ++k) d -= at(j, k) * at(j, k);
    // Written as a negated test so that a NaN pivot is refused too; d <= 0.0 would let it through.
    if (!(d > 0.0)) return false;
    const double l = std::sqrt(d);
    at(j, j) = l;
    const int last = std::min(n - 1, j + band);
    for (int i = j + 1; i <= last; ++i) {
      double v = at(i, j);
      for (int k = std::max(0, i - band); k < j; ++k) v -= at(i, k) * at(j, k);
      at(i, j) = v / l;
    }
  }
  for (int i = 0; i < n; ++i) {
    double v = b[i];
    for (int k = std::max(0, i - band); k < i; ++k) v -= at(i, k) * x[k];
    x[i] = v / at(i, i);
  }
  for (int i = n - 1; i >= 0; --i) {
    double v = x[i];
    const int last = std::min(n - 1, i + band);
    // Column i of the factor is row i of its transpose.
    for (int k = i + 1; k <= last; ++k) v -= at(k, i) * x[k];
    x[i] = v / at(i, i);
    if (!std::isfinite(x[i])) return false;
  }
  return true;
}

}  // namespace varnel::bookscan::detail
