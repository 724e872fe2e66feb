#pragma once

// Page measurement and the scan-tone looks of a photographed book page.

#include <opencv2/core.hpp>

#include "folica/folica_export.h"

namespace varnel::bookscan {

struct BookPageAnalysis {
  cv::Mat gray;            // CV_8UC1
  cv::Mat normalized;      // CV_8UC1, local paper at 245, 255 off the page
  cv::Mat background;      // CV_8UC1 paper level
  cv::Mat coverage;        // CV_32FC1 in 0..1
  cv::Mat textHeightGrid;  // CV_32FC1, one cell per 128x128 reduced pixels
  float textHeight = 0.0f;
  float strokeWidth = 0.0f;
  float textEvidence = 0.0f;
};

enum class ScanTone : int { Color = 0, Gray = 1, Binary = 2 };

struct ScanToneResult {
  cv::Mat image;
  cv::Mat background;
  float inkFloor = 0.0f;
  float textHeight = 0.0f;
};

class FOLICA_API BookPageEnhancer {
 public:
  static BookPageAnalysis analyze(const cv::Mat& image, const cv::Mat& coverage);
  static cv::Mat weightedMean(const cv::Mat& values, const cv::Mat& weights, int k);
  static ScanToneResult render(const cv::Mat& image, const cv::Mat& coverage, ScanTone tone);
  static ScanToneResult renderRepaired(const cv::Mat& image, const cv::Mat& coverage,
                                       ScanTone tone, const cv::Mat& paperRepair);
  // Evens out the paper tone where two facing pages meet; unsuitable input
  // is left unchanged.
  static void blendSpreadSeam(cv::Mat& left, cv::Mat& right);
};

}  // namespace varnel::bookscan
