#pragma once

// Steps the book pipeline's methods share with the exterior refinement and
// the partial-page audit. Internal to the library.

#include <cstdint>
#include <string>

#include <opencv2/core.hpp>

#include "varnel/bookscan/book_records.h"

namespace varnel::bookscan {

// Allows the geometry preparation its optional repairs from source
// evidence; false on every new thread.
extern thread_local bool automaticSourceRepairAllowed;

// Sets automaticSourceRepairAllowed for its lifetime.
class SourceRepairScope {
 public:
  explicit SourceRepairScope(bool allowed) : saved_(automaticSourceRepairAllowed) {
    automaticSourceRepairAllowed = allowed;
  }
  ~SourceRepairScope() { automaticSourceRepairAllowed = saved_; }
  SourceRepairScope(const SourceRepairScope&) = delete;
  SourceRepairScope& operator=(const SourceRepairScope&) = delete;

 private:
  bool saved_;
};

// Gives the pages one common output height within the pixel budget.
void normalizePageSamplingSizes(const cv::Mat& image, DetectionResult& detection, int64_t pixelBudget,
                                bool keepOutputAspect);
// Flags a page whose fitted edges touch the photo border.
void warnPhotoBorder(cv::Size imageSize, DetectionResult& detection);

// Repairs automatic spine-partition outlines that no visible paper edge
// supports; true when the detection was replaced.
bool refineAutomaticExterior(const cv::Mat& image, DetectionResult& detection);

// True when no credible ink lies in the collar where a page meets the photo
// border; the note always explains the outcome.
bool visiblePageBorderIsBlank(const cv::Mat& image, const DetectionResult& detection, std::string& note);
bool visiblePaperBackgroundTransition(const cv::Mat& gray, const cv::Rect& box);

// Profile lines go to std::clog only while VARNEL_BOOKSCAN_PROFILE is set.
bool bookscanProfileEnabled();
void bookscanProfileLine(const std::string& line);

}  // namespace varnel::bookscan
