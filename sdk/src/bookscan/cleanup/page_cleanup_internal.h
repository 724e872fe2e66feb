#pragma once

// Passes of the page cleanup that its tests reach directly.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "varnel/bookscan/book_records.h"

namespace varnel::bookscan::cleanup {

// Maps a pixel of a dewarped page back to the photograph through the page's
// sampling grid. Borrows the page.
class SourceCoordinates {
 public:
  SourceCoordinates(const DewarpResult& page, const PageGeometry& geometry, cv::Size source);
  // Throws std::runtime_error for a degenerate projective denominator.
  cv::Point2f at(float x, float y) const;

 private:
  const DewarpResult& page_;
  double h_[9];
};

// Bilinear colour of a BGR8 photograph; false (out untouched) outside the
// interpolable area or for a non-finite point.
bool sampleSource(const cv::Mat& source, cv::Point2f p, cv::Vec3b& out);

struct GutterMarginEvidence {
  int32_t requestedPixels = 0;
  int32_t safePixels = 0;
  double score = 0.0;
  std::string diagnostics;
};

GutterMarginEvidence analyzeGutterMargin(const cv::Mat& page, bool gutterOnRight);

// Crops `width` columns off one side of a page, resampling its grid over
// the kept columns.
void cropPageColumns(DewarpResult& page, int firstKept, int width);

void cleanNativeSpine(std::vector<DewarpResult>& pages, const cv::Mat& image, const DetectionResult& detection);
void selectOuterLayers(std::vector<DewarpResult>& pages, const cv::Mat& image, const DetectionResult& detection);

// What the bottom-crop row questions read of one page. Everything is
// borrowed from the analysis and must outlive the context.
struct BottomRowContext {
  const SourceCoordinates& map;
  const cv::Mat& photograph;              // BGR8
  const cv::Mat& page;                    // the page's own BGR8 image
  const std::vector<double>& reference;  // paper luminance per page column
  const std::vector<cv::Point2f>& outline;
};

// A dark page pixel starts an evenly coloured dark run in the photograph that
// leaves the outline (three successive samples more than 3 px outside).
// `sideways` walks towards the nearer page side instead of down the page.
bool darkRunLeavesPage(const BottomRowContext& ctx, int x, int y, bool sideways);
// The page pixel reproduces the photograph and no thin dark stroke crosses
// its photograph point.
bool flatSourceTone(const BottomRowContext& ctx, int x, int y);
// Orders (value, companion) pairs by value, largest first.
bool largerValueFirst(const std::pair<double, double>& a, const std::pair<double, double>& b);

struct BottomCropDecision {
  int32_t blankRows = 0;
  bool textScaleEvidence = false;
  bool ambiguousFooterTone = false;
  std::string reason;
};

// Decides how many bottom rows of a flattened page are outside material the
// photograph proves; `mask` (may be null) receives the verified exterior.
BottomCropDecision analyzeBottom(const DewarpResult& page, const cv::Mat& source, const PageGeometry& geometry,
                                 cv::Mat* mask);

// Linear interpolation at (n - 1) * q of the sorted values; `values` is sorted.
double interpolatedQuantile(std::vector<double>& values, double q);

}  // namespace varnel::bookscan::cleanup
