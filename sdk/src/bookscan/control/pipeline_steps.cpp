#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "bookscan/control/book_pipeline_internal.h"
#include "bookscan/surface/page_surface.h"

namespace varnel::bookscan {

thread_local bool automaticSourceRepairAllowed = false;

bool bookscanProfileEnabled() { return std::getenv("VARNEL_BOOKSCAN_PROFILE") != nullptr; }

void bookscanProfileLine(const std::string& line) {
  if (!bookscanProfileEnabled()) return;
  std::clog << line << std::endl;
}

void normalizePageSamplingSizes(const cv::Mat& image, DetectionResult& detection, int64_t pixelBudget,
                                bool keepOutputAspect) {
  std::vector<double> aspect;
  aspect.reserve(detection.pages.size());
  int maxHeight = 2;
  for (PageGeometry& page : detection.pages) {
    const BookPageSurface surface = buildPageSurface(image, page);
    page.edges = surface.edges;
    const double width = (pageEdgeLength(page.edges[0]) + pageEdgeLength(page.edges[2])) / 2.0 + 1.0;
    const double height = (pageEdgeLength(page.edges[1]) + pageEdgeLength(page.edges[3])) / 2.0 + 1.0;
    aspect.push_back(keepOutputAspect
                         ? static_cast<double>(page.outputSize.width) / static_cast<double>(page.outputSize.height)
                         : width / height);
    maxHeight = std::max(maxHeight, page.outputSize.height);
  }
  if (aspect.empty()) return;
  if (!keepOutputAspect && aspect.size() == 2 && !detection.partial) {
    const double larger = std::max(aspect[0], aspect[1]);
    if (std::abs(aspect[0] - aspect[1]) / larger < 0.15) {
      const double mean = (aspect[0] + aspect[1]) / 2.0;
      aspect[0] = aspect[1] = mean;
    }
  }
  double widest = aspect[0];
  for (double a : aspect) widest = std::max(widest, a);
  const double h = std::floor(std::sqrt(static_cast<double>(pixelBudget) / widest));
  const int64_t height = std::min<int64_t>(std::max<int64_t>(2, static_cast<int64_t>(h)), maxHeight);
  if (height > 32766) throw std::runtime_error("Common page height exceeds resource limit");
  for (size_t i = 0; i < detection.pages.size(); ++i) {
    const int64_t width = std::max<int64_t>(2, static_cast<int64_t>(std::nearbyint(aspect[i] * static_cast<double>(height))));
    if (width > 32766 || width * height > pixelBudget) {
      throw std::runtime_error("Common page sampling size exceeds resource limit");
    }
    detection.pages[i].outputSize = cv::Size(static_cast<int>(width), static_cast<int>(height));
  }
}

void warnPhotoBorder(cv::Size imageSize, DetectionResult& detection) {
  const float right = static_cast<float>(imageSize.width) - 2.f;
  const float bottom = static_cast<float>(imageSize.height) - 2.f;
  bool touches = false;
  for (const PageGeometry& page : detection.pages) {
    for (const auto& edge : page.edges) {
      for (const cv::Point2f& p : edge) {
        if (p.x <= 1.f || p.y <= 1.f || p.x >= right || p.y >= bottom) touches = true;
      }
    }
  }
  if (!touches) return;
  detection.boundaryRisk = true;
  detection.needsReview = true;
  static const char kSentence[] = "Page edge touches the photo border; visible content may already be incomplete.";
  if (detection.message.find(kSentence) == std::string::npos) {
    detection.message += ' ';
    detection.message += kSentence;
  }
}

}  // namespace varnel::bookscan
