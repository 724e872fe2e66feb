#pragma once

// The V5 displacement fields: spline coefficients fitted to glyph positions
// under hard bounds, solved as a sequence of reweighted quadratic programs.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include <opencv2/core.hpp>

namespace v5 {

// One convex quadratic program: minimise 1/2 c'Pc + q'c subject to
// lower <= C c <= upper.
struct QpProblem {
  cv::Mat P;  // M x M, symmetric
  cv::Mat q;  // M x 1
  cv::Mat C;  // K x M
  std::vector<double> lower, upper;
  double tolerance = 1e-7;
};

struct QpResult {
  int termination = 0;  // the solver's completion code
  cv::Mat solution;     // M x 1
};

using QpSolver = std::function<QpResult(const QpProblem&)>;

// The dense interior-point QP solver of ALGLIB. Its errors surface as
// std::runtime_error "V5 constrained field did not converge".
QpResult solveDenseQp(const QpProblem& problem);

// Robust (Huber, threshold 2) smoothed bounded least squares in four passes:
// -b <= C c <= b. Throws "V5 constrained field did not converge", "Invalid
// V5 constrained field" or "V5 field exceeds its hard bounds".
cv::Mat constrainedFit(const cv::Mat& X, const cv::Mat& y, const cv::Mat& S, const cv::Mat& C,
                       const std::vector<double>& b, double tolerance, const QpSolver& solver = solveDenseQp);

// Huber weight of one residual.
inline double huberWeight(double residual) { return std::min(1.0, 2.0 / std::max(std::abs(residual), 1e-8)); }

struct Glyph {
  int row = 0;
  int slot = 0;
  double x = 0.0;
  double y = 0.0;
  bool holdout = false;
};

struct Fit {
  bool applied = false;
  std::vector<double> coefficients;
  double before = 0.0;
  double after = 0.0;
};

using Rows = std::map<int, std::vector<Glyph>>;

// Clamped uniform cubic knots for n basis functions (n + 4 values).
std::vector<double> uniformKnots(int n);
// Throws "Empty field statistic" on no values.
double quantile(std::vector<double> values, double q);
cv::Mat xBasis(double x, double scale, const std::vector<double>& knots);
cv::Mat yBasis(const Glyph& glyph, int width, int height, const std::vector<double>& xKnots,
               const std::vector<double>& yKnots);

// The horizontal pitch field over the page width, judged on hold-out pairs.
Fit fitX(Rows rows, int width, const std::vector<double>& knots);

void writeFit(cv::FileStorage& out, const char* name, const Fit& fit);

}  // namespace v5

// Reads the V5 field-input document and writes the V5 fields document.
// Nothing is written when it throws.
void fitV5Fields(const cv::FileStorage& in, cv::FileStorage& out);
// File form: JSON document file in, JSON document file out.
void fitV5Fields(const std::filesystem::path& input, const std::filesystem::path& output);
