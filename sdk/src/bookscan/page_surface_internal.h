#pragma once

// Steps of the page-geometry layer that its own modules share and that the
// tests reach directly.

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/page_surface.h"

namespace varnel::bookscan {

// Robust bulge fit of an ordered chain between its first and last point.
std::vector<cv::Point2f> fitEdge(const std::vector<cv::Point2f>& polyline, double& maxResidual, cv::Size bounds,
                                 bool* restricted);
cv::Point2f boundedNormalPoint(cv::Point2f base, cv::Point2f normal, float offset, cv::Size bounds, bool& hit);

// Grid helpers of the boundary constraint, the retarget and the sampler.
bool sourceGridValid(const cv::Mat& sourceGrid, cv::Size sourceSize, double* areaRatio, std::string* message);
cv::Point2f transform(const cv::Matx33d& m, cv::Point2f point);
cv::Mat sourceToNormalized(const cv::Mat& sourceGrid, const cv::Matx33d& transform, cv::Size pageSize);
std::vector<cv::Point2f> correspondingEdge(const std::vector<cv::Point2f>& edge,
                                           const std::vector<cv::Point2f>& modelBoundary, double& minWeight,
                                           double strength);
BoundaryGridResult constrainPageGridImpl(const cv::Mat& prior, const cv::Matx33d& transform, cv::Size pageSize,
                                         const BookPageSurface& surface, bool localized);

// Gutter evidence of both modes.
SpreadGutterEvidence analyzeSpreadGutterImpl(const cv::Mat& image, const DetectionResult& detection,
                                             bool verifiedSampling);
float gutterMedian(std::vector<float> values);

GutterInkSupport computeGutterInkSupport(const cv::Mat& image, const cv::Mat& crease);
bool sameCrease(const cv::Mat& a, const cv::Mat& b);
// How many times the gutter ink map was computed in this process.
long gutterInkComputations();

// Working size of the ink maps: longer side at most 1200.
cv::Size inkWorkingSize(cv::Size source);

}  // namespace varnel::bookscan
