/*
 * Rasterises picture quadrilaterals into one byte mask, checking each region in full before
 * drawing it, so a bad region ends the call with an exception and no partial mask gets out.
 */
#include "bookscan/native/driver/picture_region_mask.h"

#include <cmath>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

namespace varnel::bookscan::detail {

cv::Mat pictureRegionMask(cv::Size size, const std::vector<std::vector<cv::Point2f>>& regions) {
  if (size.width < 2 || size.height < 2 || regions.size() > 64) {
    throw std::invalid_argument("Invalid picture region dimensions or count");
  }
  cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
  for (const auto& region : regions) {
    if (region.size() != 4) throw std::invalid_argument("Picture region requires four corners");
    std::vector<cv::Point> quad;
    quad.reserve(4);
    for (const cv::Point2f& p : region) {
      // Corners may lie on the last pixel but not beyond it, so the rounding below stays in the
      // image: at width 100, x = 99 passes and 99.2 throws.
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x < 0.0f || p.y < 0.0f ||
          p.x > static_cast<float>(size.width - 1) || p.y > static_cast<float>(size.height - 1)) {
        throw std::invalid_argument("Picture region is outside the source image");
      }
      quad.emplace_back(static_cast<int>(std::nearbyint(p.x)), static_cast<int>(std::nearbyint(p.y)));
    }
    // Tested on the rounded corners, since those are what fillConvexPoly draws and it needs a
    // convex outline. A 4 x 4 square has area 16 and passes; 3 x 5 gives 15 and throws.
    if (!cv::isContourConvex(quad) || std::abs(cv::contourArea(quad)) < 16.0) {
      throw std::invalid_argument("Picture region is folded or too small");
    }
    cv::fillConvexPoly(mask, quad, cv::Scalar(255), cv::LINE_8);
  }
  return mask;
}

}  // namespace varnel::bookscan::detail
