#pragma once

// The normal equations of the row and surface splines: symmetric, positive
// definite and banded (a term reaches only the few coefficients around its
// knot), so the Cholesky factor keeps the band and costs a small part of a
// dense solve.

namespace varnel::bookscan::detail {

// Solves A x = b for the n x n row-major matrix `a` whose entries lie within
// `band` of the diagonal (band n - 1: dense). Only the lower triangle is read;
// it is overwritten by the factor. False where A is not positive definite or
// the solution is not finite.
bool solveBandedCholesky(double* a, int n, int band, const double* b, double* x);

}  // namespace varnel::bookscan::detail
