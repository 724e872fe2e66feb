// The flat page from the physical geometry alone: the page's four edges
// define the grid, and the page is refused when that would hide ink or leave
// too much of the output without source support.

#include <chrono>
#include <cmath>
#include <stdexcept>

#include "bookscan/page_surface.h"
#include "bookscan/processing.h"
#include "bookscan/uvdoc_dewarper.h"

namespace varnel::bookscan {

DewarpResult rectifyPageSurface(const cv::Mat& image, const PageGeometry& geometry, int64_t pixelBudget,
                                int32_t outputLimit) {
  DewarpResult result;
  const auto start = std::chrono::steady_clock::now();
  const auto fail = [&result](const std::string& text) {
    result.message = text;
    result.image.release();
    result.coverage.release();
    return result;
  };
  try {
    const BookPageSurface surface = buildPageSurface(image, geometry);
    const BoundaryGridResult constrained = constrainPageGrid(cv::Mat(), cv::Matx33d::eye(), image.size(), surface);
    result.grid = constrained.grid;
    result.geometryValidated = true;
    result.gridMetrics = {constrained.areaRatio, 0.0};
    result.geometryNote = constrained.note;
    const double ink = excludedSourceInkFraction(image, geometry, surface);
    result.excludedInkFraction = ink;
    if (ink > 0.002) {
      result.contentRisk = true;
      return fail("Physical edge fit excludes credible source ink; original retained for review");
    }
    result.boundaryMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double W = geometry.outputSize.width, H = geometry.outputSize.height;
    if (pixelBudget < 4 || W < 2 || H < 2) return fail("Invalid surface output dimensions");
    double scale = std::min(1.0, std::sqrt(static_cast<double>(pixelBudget) / (W * H)));
    if (outputLimit > 0) scale = std::min(scale, outputLimit / std::max(W, H));
    const double w = std::max(2.0, std::floor(W * scale)), h = std::max(2.0, std::floor(H * scale));
    if (w > 32766 || h > 32766) return fail("Surface output exceeds resource bounds");
    samplePageGrid(image, surface, result.grid, cv::Matx33d::eye(), image.size(),
                   cv::Size(static_cast<int>(w), static_cast<int>(h)), result);
    if (result.invalidFraction > 0.01) {
      result.contentRisk = true;
      return fail("Physical surface has insufficient source sampling support; original retained");
    }
    result.ok = true;
    result.message = "Boundary-constrained geometry-only output; UVDoc unavailable";
    return result;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

DewarpResult flattenPageSurface(const cv::Mat& image, const PageGeometry& geometry, const UvDocConfig& config) {
  UvDocConfig own = config;
  own.modelPath.clear();
  UvDocDewarper dewarper(own);
  DewarpResult flat = dewarper.flattenWithoutModel(image, geometry);
  if (flat.ok || flat.contentRisk) return flat;
  processingCheckpoint();
  DewarpResult plain = rectifyPageSurface(image, geometry, config.pixelBudget, config.outputSizeLimit);
  plain.geometryNote += "; classical text flattening failed: " + flat.message;
  return plain;
}

}  // namespace varnel::bookscan
