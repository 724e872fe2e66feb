#pragma once

// Layered ink-evidence binarisation of a photographed book page.

#include <cstdint>
#include <string>

#include <opencv2/core.hpp>

#include "folica/folica_export.h"

namespace varnel::bookscan {

struct BinarizationConfig {
  float faintInkRetention = 0.5f;
  float speckleRemoval = 0.5f;
  float bleedthroughSuppression = 0.5f;
  bool repairStrokes = true;
  bool diagnosticLayers = false;
};
static_assert(sizeof(BinarizationConfig) == 16);

struct BinarizationMetrics {
  float textHeight = 0.0f;
  float strokeWidth = 0.0f;
  float textEvidence = 0.0f;
  float inkContrast = 0.0f;
  int64_t candidatePixels = 0;
  int64_t rejectedPixels = 0;
  int64_t repairedPixels = 0;
  int64_t bleedRemovedPixels = 0;
  double elapsedMs = 0.0;
};
static_assert(sizeof(BinarizationMetrics) == 56);

struct BinarizationResult {
  cv::Mat binary;
  cv::Mat normalized;
  cv::Mat background;
  cv::Mat strongInk;
  cv::Mat weakInk;
  cv::Mat rejected;
  cv::Mat repairAdded;
  std::string method = "book-ink-evidence-v4";
  BinarizationMetrics metrics;
};

class FOLICA_API BookBinarizer {
 public:
  static BinarizationResult process(const cv::Mat& gray, const cv::Mat& coverage,
                                    const BinarizationConfig& config);
  static cv::Mat binarize(const cv::Mat& gray, const cv::Mat& coverage,
                          const BinarizationConfig& config);
};

}  // namespace varnel::bookscan
