#pragma once

// Camera maps of the native spread pipeline: for every pixel of a flat
// output page, the photograph position (x, y) it shows, as CV_32FC2 of the
// page size with pixel centres at integer coordinates. Rendering through a
// map, the fold audit, maps of the physical page surface and the page's
// source mask. None of these keeps state; all may run on both page threads.

#include <filesystem>
#include <stdexcept>

#include <opencv2/core.hpp>

#include "bookscan/surface/page_surface.h"

namespace varnel::bookscan::native_spread {

// A page rendered through a camera map; all three have the map's size.
struct PageRasters {
  cv::Mat page;      // CV_8UC3
  cv::Mat gray;      // CV_8U, gray of `page`
  cv::Mat coverage;  // CV_8U, 0..255 share of paper support under each pixel
};

// A map whose neighbouring cells turn over; the text-geometry stage catches
// it to repair the surface.
class FoldedCameraMap : public std::runtime_error {
 public:
  FoldedCameraMap() : std::runtime_error("Camera map contains folded cells") {}
};

// Support-weighted bilinear sampling of the photograph: paper outside the
// support never bleeds in, unsupported pixels and map entries outside the
// photograph (non-finite ones included) are white with coverage 0.
// Throws "Invalid camera map size or support" for a support of another
// size, a photograph beyond 32766 a side or a map outside 2..32766 a side
// or above 12,000,000 entries.
PageRasters render(const cv::Mat& image, const cv::Mat& support, const cv::Mat& map);

// Smallest cell Jacobian (photograph pixels squared per output cell);
// +infinity for a map with fewer than two rows or columns. Throws
// "Invalid camera map" for a non-finite value and FoldedCameraMap for a
// cell whose Jacobian is not positive.
double auditMap(const cv::Mat& map);

// Camera map of the physical page alone, from its surface.
cv::Mat physicalCameraMap(const BookPageSurface& surface, cv::Size imageSize, cv::Size outputSize);

// Camera map from a sampling grid normalised to [-1, 1] over the photograph
// (-1 the first pixel centre, +1 the last), resampled to the output size.
cv::Mat sourceCameraGrid(const cv::Mat& grid, cv::Size imageSize, cv::Size outputSize);

// The filled 964-point page outline of `outline` (a list of [x, y]) AND the
// support. Throws "Invalid source outline" / "Incomplete source outline".
cv::Mat sourceMask(const cv::FileNode& outline, const cv::Mat& support);

// Paper-normalised reading gray of a rendered page.
cv::Mat makeReadingGray(const cv::Mat& gray, const cv::Mat& coverage);

// "page.png", "gray.png", "coverage.png" in `folder`.
void saveRasters(const std::filesystem::path& folder, const PageRasters& rasters);

}  // namespace varnel::bookscan::native_spread
