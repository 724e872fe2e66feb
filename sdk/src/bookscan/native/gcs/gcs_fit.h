#pragma once

// Stage folder native/gcs/: the GCS camera surface model of one page.
// In: page features (outline, sides, text lines, straight edge pieces).
// Out: the fitted pinhole-camera / cylinder model and the camera map it
// predicts, with its residual warp and the evidence range it covers.

// Fitting the GCS camera surface model to one page and turning the fit into
// a camera map: the bounded damped least-squares solve, the pose search and
// inlier refinement, the source-pixel geometry with its residual warp and
// quality metrics, and the map prediction itself. Also the three file tools
// that run the same steps on stored request documents.

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/native/gcs/gcs_features.h"
#include "bookscan/native/gcs/gcs_surface_model.h"

namespace native_gcs {

using PointList = std::vector<cv::Point_<double>>;
using BoundarySides = std::array<PointList, 4>;

// The q-quantile of the values, interpolated linearly at q * (n - 1) of a
// sorted copy; needs at least one value.
double interpolatedQuantile(std::vector<double> values, double q);

// [[x, y], ...] in order; throws "Nonfinite GCS observation".
PointList readPoints(const cv::FileNode& node);

// The residual function the solver works on: m x 1 residuals, or their m x 8
// derivatives when the flag is set (same m, same order).
using ResidualFunction = std::function<cv::Mat(const cv::Mat& x, bool jacobian)>;

// Bounded trust-region Levenberg-Marquardt on x (8 x 1 CV_64F, in and out).
// lower[k] == upper[k] fixes parameter k. Never fails by itself: it stops
// with the last accepted x; errors of the residual function pass through.
void solve(const ResidualFunction& residuals, cv::Mat& x, const std::vector<double>& lower,
           const std::vector<double>& upper, int iterations);
void solve(Objective& objective, cv::Mat& x, const std::vector<double>& lower, const std::vector<double>& upper,
           int iterations);

struct GcsParameters {
  cv::Mat theta;  // 8 x 1 CV_64F
  double cx = 0.0;
  double cy = 0.0;
  double scale = 1.0;
};

struct GcsResult {
  GcsParameters parameters;  // feature-image pixels
  GcsData data;              // the inlier evidence of the last refinement pass
};

// Pose search, alignment classes and inlier refinement of one page; writes
// its eight report keys into the open mapping.
GcsResult gcsOptimize(const Features& features, cv::FileStorage& report);

Objective gcsCost(const GcsData& data, const GcsParameters& parameters, const PointList& anchors,
                  double anchorScale, const BoundarySides& boundary, double boundaryWeight);
void gcsSolve(Objective& objective, GcsParameters& parameters, bool fixFocal);
PointList gcsAnchor(const GcsData& data);
// (u, v) of every point; u is arc length along the profile when `arc` is set.
PointList gcsProject(const PointList& points, const GcsParameters& parameters, bool arc);
std::vector<double> coordinates(const PointList& points, int axis);

struct GcsGeometry {
  GcsResult result;
  GcsParameters scaled;  // source-image pixels
  PointList surfacePoints;
  std::vector<PointList> lineSurface;
  double clampLow = 0.0;
  double clampHigh = 0.0;
  double warpTheta = 0.0;
  double warpUc = 0.0;
  double warpVc = 0.0;
  std::vector<double> warpCs = std::vector<double>(4, 0.0);
  std::vector<double> warpCt = std::vector<double>(4, 0.0);
};

struct GcsMetrics {
  double lineError = 0.0;
  double edgeError = 0.0;
  std::array<double, 4> sideError{};
};

GcsGeometry gcsGeometry(const GcsResult& result, double ratio);
GcsMetrics gcsMetrics(const GcsGeometry& geometry, const BoundarySides& boundary, double ratio);

// The residual warp of a geometry: surface point -> corrected page point
// (measuring), and its first-order inverse (the output grid).
cv::Point_<double> warpForward(const GcsGeometry& geometry, const cv::Point_<double>& surface);
cv::Point_<double> warpInverse(const GcsGeometry& geometry, const cv::Point_<double>& corrected);

// Residual rotation and cubic shear from the slopes of surface lines and
// segments; writes "theta", "u_c", "v_c", "cs", "ct" into `out`.
void residualNode(const cv::FileNode& request, cv::FileStorage& out);

// The camera map (CV_32FC2, outputSize) of a BGR page image: for every flat
// output pixel the image position that shows it. Writes the fit's keys into
// `report` when it is open.
cv::Mat predictGcsMap(const cv::Mat& image, cv::Size outputSize, cv::FileStorage& report,
                      const cv::Mat& pictureMask);

// Source pixels of the flat-page points of a projection request.
std::vector<cv::Point2d> projectionNode(const cv::FileNode& request);

// The whole file's bytes; throws "Missing input: <path>" when unreadable.
std::string readText(const std::filesystem::path& path);

// Writes a file tool's output; throws `failure` when the stream fails.
void writeToolOutput(const std::filesystem::path& path, const std::string& bytes, const char* failure);

// File tools: request document in, result file out.
void fitGcs(const std::filesystem::path& request, const std::filesystem::path& output);
void projectGcsGrid(const std::filesystem::path& request, const std::filesystem::path& output);
void fitGcsResidual(const std::filesystem::path& request, const std::filesystem::path& output);

}  // namespace native_gcs
