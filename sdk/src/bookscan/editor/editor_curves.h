#pragma once

// Polyline and projective helpers of the page-geometry editor. Internal to
// the library.

#include <vector>

#include <opencv2/core.hpp>

namespace varnel::bookscan {

using Polyline = std::vector<cv::Point2d>;

struct Projective {
  double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

  // False (and `out` unchanged) unless both have four points and the 8 x 8
  // system solves.
  static bool quadToQuad(const Polyline& from, const Polyline& to, Projective& out);
  cv::Point2d map(const cv::Point2d& p) const;
  Polyline map(const Polyline& points) const;
  // Zero matrix when the determinant is exactly zero.
  Projective inverse() const;
};

const Polyline& unitSquare();

std::vector<double> curveParameters(const Polyline& curve);
cv::Point2d curvePoint(const Polyline& curve, const std::vector<double>& params, double s);
void insertCurveParameter(Polyline& curve, std::vector<double>& params, double t);
Polyline sampledCurve(const Polyline& curve);
Polyline quadraticEdge(const cv::Point2d& a, const cv::Point2d& m, const cv::Point2d& b);
Polyline moveCurveMidpoint(Polyline curve, const cv::Point2d& m);
cv::Point2d inferredMidpoint(const Polyline& outline, const Polyline& quad, int edge);

}  // namespace varnel::bookscan
