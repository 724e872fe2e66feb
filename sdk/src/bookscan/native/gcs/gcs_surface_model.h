#pragma once

// The GCS camera surface model: a pinhole camera looking at a cylindrical
// page, computed with forward-mode derivatives with respect to its eight
// parameters (k1..k4, Rodrigues rotation, log focal length), and the
// least-squares objective that straightens, spaces and aligns text lines.

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/native/gcs/gcs_features.h"

namespace native_gcs {

struct Term {
  double value = 0.0;
  std::array<double, 8> d{};

  Term() = default;
  Term(double v) : value(v) {}  // NOLINT: plain numbers act as constant Terms
};

inline Term operator+(Term a, const Term& b) {
  a.value += b.value;
  for (int i = 0; i < 8; ++i) a.d[i] += b.d[i];
  return a;
}
inline Term operator-(Term a, const Term& b) {
  a.value -= b.value;
  for (int i = 0; i < 8; ++i) a.d[i] -= b.d[i];
  return a;
}
inline Term operator-(Term a) {
  a.value = -a.value;
  for (double& x : a.d) x = -x;
  return a;
}
inline Term operator*(const Term& a, const Term& b) {
  Term r;
  r.value = a.value * b.value;
  for (int i = 0; i < 8; ++i) r.d[i] = a.d[i] * b.value + a.value * b.d[i];
  return r;
}
inline Term operator*(Term a, double s) {
  a.value *= s;
  for (double& x : a.d) x *= s;
  return a;
}
inline Term operator*(double s, Term a) { return a * s; }
inline Term operator/(Term a, double s) {
  a.value /= s;
  for (double& x : a.d) x /= s;
  return a;
}
inline Term operator/(const Term& a, const Term& b) {
  Term r;
  r.value = a.value / b.value;
  const double b2 = b.value * b.value;
  for (int i = 0; i < 8; ++i) r.d[i] = (a.d[i] * b.value - a.value * b.d[i]) / b2;
  return r;
}
inline Term sqrt(const Term& a) {
  Term r;
  r.value = std::sqrt(a.value);
  if (r.value > 0)
    for (int i = 0; i < 8; ++i) r.d[i] = a.d[i] / (2 * r.value);
  return r;
}
inline Term abs(Term a) {
  if (a.value < 0) return -a;
  if (a.value == 0) a.d.fill(0.0);
  return a;
}
inline Term withoutDerivatives(double v) { return Term(v); }
Term mean(const std::vector<Term>& terms);

// Image points of one group and the ray parameter of each, kept between
// calls to warm-start the intersection.
struct Observations {
  std::vector<cv::Point_<double>> points;
  std::vector<double> rays;
};

class Camera {
 public:
  Camera(const cv::Mat& params, double cx, double cy, double scale);

  Term surface(const Term& u) const;
  Term surfaceSlope(const Term& u) const;
  Term arc(const Term& u) const;
  std::vector<std::pair<Term, Term>> project(Observations& obs, bool derivatives, bool arcLength) const;

 private:
  double slopeValue(double X) const;

  Term k_[4];
  Term R_[9];
  Term f_;
  double cx_, cy_, scale_;
};

struct TextLine {
  Observations obs;
  int block = 0;
  bool fullWidth = false;
};

class Objective {
 public:
  Objective() = default;
  // From a solve request document; throws on an invalid request.
  explicit Objective(const cv::FileNode& request);

  // N x 1 residuals, or N x 8 derivatives when `jacobian` is set. Rewrites
  // the warm-start ray parameters of lines, segments and anchor.
  cv::Mat evaluate(const cv::Mat& params, bool jacobian);

  std::vector<TextLine> lines;
  std::vector<std::string> alignment;
  Observations segments;
  Observations anchor;
  std::array<std::vector<cv::Point_<double>>, 4> boundary;
  double width = 0, height = 0, em = 0, cx = 0, cy = 0, scale = 1;
  double anchor_scale = 0, boundary_weight = 0;
  int segmentCount = 0;
  int linePointCount = 0;
  bool use_segments = false;
};

// Stable by value; 0.5 * (element n/2 + element (n-1)/2).
Term median(std::vector<Term> terms);

// The parameter norm of the damped least-squares solver: sqrt of the sum of
// (v_i * scale_i)^2 over the parameters whose bounds differ.
std::function<double(const cv::Mat&)> scaledNorm(std::vector<double> lower, std::vector<double> upper,
                                                 std::vector<double> scales);

// Lean left on the flattened page at one place: dy/dx of a horizontal
// structure or dx/dy of a vertical one.
struct SlopeSample {
  cv::Point_<double> position;
  double slope = 0.0;
  double weight = 0.0;
};

// A text-line chord becomes a horizontal sample when it is longer than tall.
void lineSlopeSample(const cv::Point_<double>& p0, const cv::Point_<double>& p1, std::vector<SlopeSample>& out);

struct SlopeSums {
  std::vector<std::pair<double, double>> slopes;  // (signed slope, weight)
  cv::Point_<double> weightedPosition{0.0, 0.0};
  double totalWeight = 0.0;
  cv::Point_<double> low{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  cv::Point_<double> high{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
};

void collectSlopes(const std::vector<SlopeSample>& samples, double sign, SlopeSums& sums);

// Drops samples far outside the 2 %..98 % box of the positions (and any
// non-finite position); survivors keep their order.
void excludeOutlyingPositions(std::vector<SlopeSample>& samples);

// Residual slope field (k0..k3) of one family, capped at tan 3 degrees at
// the corners (relative to the centre). Throws "GCS residual slope fit
// failed" when the solve gives no finite field.
std::vector<double> fitSlopes(const std::vector<SlopeSample>& samples, const cv::Point_<double>& centre,
                              double theta, bool vertical, const cv::Point_<double>& low,
                              const cv::Point_<double>& high);

struct GcsData {
  std::vector<FeatureLine> lines;
  std::vector<cv::Vec<double, 4>> segments;
  std::vector<std::string> alignment;
  int width = 0;
  int height = 0;
  double em = 20.0;
};

// Writes the value of the key just written: [[x, y], ...].
void gcsPoints(cv::FileStorage& fs, const std::vector<cv::Point_<double>>& points);

// Rows [begin, end) of a full-size camera map interpolated bilinearly from
// the 129 x 129 CV_32FC2 grid.
void fillGcsMapRows(const cv::Mat& grid, cv::Mat& map, int begin, int end);
// All rows, in parallel stripes.
void fillGcsMap(const cv::Mat& grid, cv::Mat& map);

}  // namespace native_gcs

namespace native_math {

// Sum in a fixed pairwise order (eight partial sums at the leaves); -0.0
// for no values.
double pairwiseSum(const double* p, std::size_t n);

}  // namespace native_math
