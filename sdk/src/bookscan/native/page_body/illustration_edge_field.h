#pragma once

// Local straightening of a printed illustration frame that is still bowed
// on the rendered page, composed into the camera map and validated on edge
// points the fit never saw.

#include <array>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace varnel::bookscan::native_spread {

struct IllustrationEdgeField {
  cv::Mat outputToBaseline;
  std::array<std::vector<cv::Point_<float>>, 4> heldOut;
  std::array<bool, 4> curved{};
  std::array<double, 4> before{};
  std::array<double, 4> after{};
  double maximumDisplacement = 0.0;
  std::string reason = "insufficient reliable rectangular illustration evidence";
};

struct IllustrationGeometryQuality {
  bool valid = false;
  int frames = 0;
  int edges = 0;
  double score = 0.0;
  double curvature = 0.0;
  double rectangularity = 0.0;
  std::array<double, 4> edgeCurvature{-1.0, -1.0, -1.0, -1.0};
  std::string reason;
};

// Curvature and rectangularity of the printed picture frames of a rendered
// page, at a fixed preview scale.
IllustrationGeometryQuality measureIllustrationGeometry(const cv::Mat& image, const cv::Mat& mask);
bool preferIllustrationGeometry(const IllustrationGeometryQuality& baseline,
                                const IllustrationGeometryQuality& candidate, std::string& reason);
// The text lines stay at least as straight under the candidate.
bool illustrationTextEvidenceSafe(const cv::Mat& baselineImage, const cv::Mat& baselineMask,
                                  const cv::Mat& candidateImage, const cv::Mat& candidateMask);

IllustrationEdgeField proposeIllustrationEdgeField(const cv::Mat& image, const cv::Mat& mask);
cv::Mat composeIllustrationEdgeField(const cv::Mat& sourceMap, const IllustrationEdgeField& field);
bool validateIllustrationEdgeField(const cv::Mat& rendered, IllustrationEdgeField& field);

// RMS residual of the least-squares line across = a + b along.
double straightness(const std::vector<cv::Point_<float>>& points);

}  // namespace varnel::bookscan::native_spread
