#pragma once

// Removal of the fingers that hold a book open at the outer page margins:
// the fingers are found, reviewed, and painted over with synthesised paper
// in a repaired copy of the photograph.

#include <cstdint>
#include <string>

#include <opencv2/core.hpp>

#include "bookscan/native/final_sampling_source.h"
#include "varnel/bookscan/book_records.h"

namespace varnel::bookscan::detail {

// `source` and `repairMask` are set only with status "applied".
struct FingerRemovalResult : native_spread::FinalSamplingSource {
  std::string status = "no-candidate";
  int32_t proposedWorkPixels = 0;
  int32_t verifiedWorkPixels = 0;
  int32_t sourceMaskPixels = 0;
  double durationMs = 0.0;
};

// `protection` (may be empty) marks photograph pixels never to repaint.
FingerRemovalResult removePageFingers(const cv::Mat& image, const DetectionResult& detection,
                                      const cv::Mat& protection, const std::string& modelFolder);

// The stages, reachable by the tests. Masks are CV_8U 0/255 at the work size.
cv::Mat fingerPageCandidates(const cv::Mat& mask, const cv::Mat& pageMask);
cv::Mat recoverFingerPage(const cv::Mat& pageMask, const cv::Mat& fingerMask);
cv::Mat repairFingerMask(const cv::Mat& image, const cv::Mat& fingerMask, const cv::Mat& recoveredPage,
                         const cv::Mat& protectedMask, cv::Mat& keepMask, bool relaxed);
cv::Mat fillFingerPaper(const cv::Mat& image, const cv::Mat& repairArea, const cv::Mat& recoveredPage,
                        const cv::Mat& keepMask, const cv::Mat& fingerMask);

}  // namespace varnel::bookscan::detail
