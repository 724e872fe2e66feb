#pragma once

// Stage folder native/v5/: the V5 displacement fields.
// In: glyph positions of a page's observations. Out: bounded spline
// displacement fields (reweighted quadratic programs), guarded and composed
// into the page's camera map.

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

// Spline span rule shared by the guard and the composition: the first of
// the four non-zero cubic functions at t (unclamped), their values and, on
// request, their derivatives.
struct Span {
  int first = 0;
  double values[4] = {0, 0, 0, 0};
  double derivatives[4] = {0, 0, 0, 0};
};
Span basis(const std::vector<double>& knots, double t, bool withDerivatives = false);

// A clamped cubic knot vector of `count` knots over [0, end], strictly
// rising from entry 3 to entry `lastRising`.
bool validV5Knots(const std::vector<double>& knots, std::size_t count, double end, int lastRising);
bool allFinite(const std::vector<double>& values);

// Piecewise-linear gain g(y) and the slope of its segment.
std::pair<double, double> gainAt(const std::vector<double>& knots, const std::vector<double>& values, double y);

// y ~ sum c_k x^k by six passes of reweighted least squares.
cv::Mat robustPolynomial(const std::vector<double>& x, const std::vector<double>& y, int degree);

}  // namespace v5

// Input of the ink guard: the page, the V5 field layout with the applied
// coefficients, and the ink pixels of every kept glyph of every text row.
struct GuardInputRow {
  double lo = 0.0;
  double hi = 0.0;
  std::vector<std::vector<cv::Point_<double>>> glyphs;
};

struct GuardInput {
  int width = 0;
  int height = 0;
  std::vector<double> x_knots;
  std::vector<double> y_knots;
  std::vector<double> x;
  std::vector<double> y;
  double raw_contrast_threshold = 0.0;
  std::vector<GuardInputRow> rows;
};

// Gain profile that scales the vertical field row band by row band where
// the rows' ink stays no more tilted or bowed. Writes "gain_knots",
// "gain_values", "image_confidence_gate_passed", "page_y_fallback",
// "backtrack_passes".
void guardFields(const GuardInput& input, cv::FileStorage& out);
void guardFields(const GuardInput& input, const std::filesystem::path& output);
void guardFields(const std::filesystem::path& input, const std::filesystem::path& output);

// The camera map that takes each corrected pixel through the inverted
// fields and gains to its place in the photograph, over `source`.
cv::Mat composeFields(const cv::FileStorage& document, const cv::Mat& source);
cv::Mat composeFields(const std::filesystem::path& document, const cv::Mat& source);
void composeFields(const std::filesystem::path& document, const std::filesystem::path& sourceMap,
                   const std::filesystem::path& output);

// Reads the V5 field-input document and writes the V5 fields document.
// Nothing is written when it throws.
void fitV5Fields(const cv::FileStorage& in, cv::FileStorage& out);
// File form: JSON document file in, JSON document file out.
void fitV5Fields(const std::filesystem::path& input, const std::filesystem::path& output);
