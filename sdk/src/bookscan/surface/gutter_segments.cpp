// Partial gutter retarget: where moving the inner edge into the blank margin
// would cut protected material, the edge is pulled back onto the analysis
// inner edge there, and the retarget is tried again a bounded number of
// times.

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "bookscan/surface/page_surface.h"

namespace varnel::bookscan {

bool reduceGutterConflictSegments(PageGeometry& geometry, const std::vector<cv::Vec2f>& segments) {
  const int index = geometry.analysisInnerEdgeIndex;
  if (geometry.analysisInnerEdge.empty() || index < 0 || index > 3 || segments.empty()) return false;
  auto& inner = geometry.edges[static_cast<size_t>(index)];
  const auto& analysis = geometry.analysisInnerEdge;
  const int n = static_cast<int>(inner.size());
  if (n < 3 || analysis.size() != inner.size()) return false;
  const float c = 1.0f / static_cast<float>(n - 1);
  bool changed = false;
  for (int i = 1; i <= n - 2; ++i) {
    const float p = static_cast<float>(i) * c;
    float w = 1.0f;
    for (const auto& s : segments) {
      const float a = s[0], b = s[1];
      if (!std::isfinite(a) || !std::isfinite(b) || !(0.f <= a && a <= b && b <= 1.f)) continue;
      const float lo = std::max(a - c, 0.f), hi = std::min(b + c, 1.f);
      const float d = std::max(lo - p, p - hi);
      const float e = std::clamp(std::max(d, 0.f) / (2.f * c), 0.f, 1.f);
      w = std::min(w, e * e * (3.f - 2.f * e));
    }
    const cv::Point2f ip = inner[static_cast<size_t>(i)], ap = analysis[static_cast<size_t>(i)];
    const double dist = std::hypot(static_cast<double>(ip.x) - ap.x, static_cast<double>(ip.y) - ap.y);
    if (w < 1.f && dist > 1e-5) {
      inner[static_cast<size_t>(i)] = w == 0.f ? ap : ap + w * (ip - ap);
      changed = true;
    }
  }
  return changed;
}

bool prepareSafeGutterSegments(const cv::Mat& image, PageGeometry& geometry, const cv::Mat& analysisGrid,
                               const cv::Matx33d& transform, cv::Size size, std::string& message) {
  if (geometry.analysisInnerEdge.empty()) return true;
  BookPageSurface analysisSurface;
  try {
    analysisSurface = buildAnalysisPageSurface(image, geometry);
  } catch (const std::exception& e) {
    message = e.what();
    return false;
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::vector<cv::Vec2f> segments;
    try {
      const BookPageSurface surface = buildPageSurface(image, geometry);
      if (excludedSourceInkFraction(image, geometry, surface) > 0.002)
        throw std::runtime_error("Segmented gutter would exclude credible source ink");
      (void)constrainPageGrid(cv::Mat(), cv::Matx33d::eye(), image.size(), surface);
      (void)retargetInnerBlankMargin(image, geometry, analysisSurface, surface, analysisGrid, transform, size, &segments);
      message = attempt == 0 ? "Automatic gutter complete blank collar validated"
                             : "Automatic gutter retains protected material intervals; remaining segments validated";
      return true;
    } catch (const std::exception& e) {
      message = e.what();
      if (segments.empty()) return false;
      if (!reduceGutterConflictSegments(geometry, segments)) return false;
    }
  }
  message = "Automatic gutter segment refinement exhausted bounded attempts; original edge retained";
  return false;
}

}  // namespace varnel::bookscan
