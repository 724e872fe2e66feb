#pragma once

// Passes of the page cleanup that its tests reach directly.

#include <cstdint>
#include <string>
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

// Linear interpolation at (n - 1) * q of the sorted values; `values` is sorted.
double interpolatedQuantile(std::vector<double>& values, double q);

}  // namespace varnel::bookscan::cleanup
