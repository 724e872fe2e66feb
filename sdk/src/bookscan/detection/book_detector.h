#pragma once

// Stage folder detection/: pages and spine of a photograph.
// In: a BGR photograph and the wanted Layout. Out: a DetectionResult (page
// outlines and spine in photograph pixels), from the page-and-spine model or
// the classical detector, refined against the photograph's colours and
// audited at its borders; plus the single-page choice among detected pages.

// Page and spine detector of the book pipeline: the page-and-spine model
// when one loads, the classical detector otherwise, geometry scaled back to
// the photograph and checked. Internal to the library.

#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "varnel/bookscan/book_records.h"

namespace folica {
class OnnxSession;
}

namespace varnel::bookscan {

class BookDetector {
 public:
  // Clamps the configuration; a model that fails to load is remembered as
  // text and detection falls back to the classical path.
  explicit BookDetector(DetectorConfig config);

  // Const and lock-free here: copies share one session, which serialises its
  // own runs.
  DetectionResult detect(const cv::Mat& image, Layout layout) const;

  // The bright, print-carrying paper of the photo as the page, always for
  // review: the way out when the detected edges proved unusable.
  DetectionResult detectPaperArea(const cv::Mat& image, Layout layout) const;

  const DetectorConfig& config() const { return config_; }
  const std::string& modelError() const;
  bool hasModel() const;

 private:
  DetectionResult run(const cv::Mat& image, Layout layout, bool paperOnly) const;

  struct Impl;
  DetectorConfig config_;
  std::shared_ptr<Impl> impl_;
};

// Checks pages and spine against a width x height photograph, clamping points
// within 0.001 px of it; false when the geometry is outside or degenerate.
bool geometryWithinImage(DetectionResult& result, int width, int height);

}  // namespace varnel::bookscan
