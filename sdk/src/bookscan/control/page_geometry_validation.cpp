// The geometry gate in front of every stage that samples the photograph.

#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "varnel/bookscan/book_pipeline.h"

namespace varnel::bookscan {
namespace {

// Compared in single precision, as the points are stored.
bool inside(const cv::Point2f& p, cv::Size size) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return p.x >= 0.0f && p.y >= 0.0f && p.x <= static_cast<float>(size.width) - 1.0f &&
         p.y <= static_cast<float>(size.height) - 1.0f;
}

bool allInside(const std::vector<cv::Point2f>& points, cv::Size size) {
  for (const auto& p : points)
    if (!inside(p, size)) return false;
  return true;
}

bool coincide(const cv::Point2f& a, const cv::Point2f& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return std::hypot(static_cast<double>(dx), static_cast<double>(dy)) <= 0.5;
}

// First failed check of one page, or nullptr.
const char* pageFailure(const PageGeometry& page, cv::Size size) {
  if (page.outputSize.width < 2 || page.outputSize.height < 2) return "Invalid page output dimensions.";

  for (const auto& c : page.corners)
    if (!inside(c, size)) return "Page control points are outside the source image.";
  const std::vector<cv::Point2f> quad(page.corners.begin(), page.corners.end());
  if (!cv::isContourConvex(quad) || cv::contourArea(quad, true) < 16.0)
    return "Page control points must form a clockwise, non-crossing quadrilateral.";

  if (!page.outline.empty()) {
    if (page.outline.size() < 3 || page.outline.size() > 8192) return "Invalid page outline vertex count.";
    if (!allInside(page.outline, size)) return "Page outline is outside the source image.";
    if (std::abs(cv::contourArea(page.outline)) < 16.0) return "Page outline has no usable area.";
  }

  const auto& curve = page.analysisInnerEdge;
  const int index = page.analysisInnerEdgeIndex;
  if (curve.empty() != (index == -1)) return "Analysis inner edge index and curve must be supplied together.";
  if (!curve.empty()) {
    if (index < 0 || index > 3 || curve.size() < 2 || curve.size() > 2048)
      return "Invalid analysis inner edge schema.";
    const auto& physical = page.edges[static_cast<size_t>(index)];
    if (physical.size() != curve.size() || !coincide(physical.front(), curve.front()) ||
        !coincide(physical.back(), curve.back()))
      return "Analysis and physical inner edges must share their visible endpoints.";
    if (!allInside(curve, size)) return "Analysis inner edge leaves the original source image.";
  }

  int fitted = 0;
  for (const auto& e : page.edges) fitted += e.empty() ? 0 : 1;
  if (fitted == 0) return nullptr;
  if (fitted != 4) return "All four physical boundaries must be supplied together.";
  for (size_t k = 0; k < 4; ++k) {
    const auto& edge = page.edges[k];
    const auto& next = page.edges[(k + 1) % 4];
    if (edge.size() < 2 || edge.size() > 2048 || !coincide(edge.back(), next.front()))
      return "Physical boundaries must have shared adjacent endpoints.";
    if (!allInside(edge, size)) return "Physical boundary is outside the source image.";
  }
  return nullptr;
}

}  // namespace

bool BookPipeline::validateGeometry(const DetectionResult& detection, cv::Size imageSize,
                                    std::string& reason) {
  if (!detection.ok || detection.sourceSize != imageSize || detection.pages.empty() ||
      detection.pages.size() > 2) {
    reason = "Missing page geometry or source image dimensions do not match.";
    return false;
  }
  for (const auto& page : detection.pages) {
    if (const char* failure = pageFailure(page, imageSize)) {
      reason = failure;
      return false;
    }
  }
  return true;
}

}  // namespace varnel::bookscan
