#pragma once

// Records of the native two-page spread pipeline that the book-scan flat
// interface reads.

#include <array>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/persistence.hpp>

#include "varnel/bookscan/book_records.h"
#include "varnel/bookscan/bookscan_spread.h"
#include "varnel/bookscan/stamps.h"

namespace varnel::bookscan::native_spread {

struct FinalSamplingSource;  // defined with the final sampling stage

struct NativePage {
  cv::Mat page;      // BGR8 flat colour page; empty when the page is unavailable
  cv::Mat coverage;  // CV_8U, 255 = fully supported by paper
  cv::Mat tone;      // GRAY8
  cv::Mat binary;    // packed 8 pixels a byte, MSB first, 1 = white; empty at scale 0
  std::string message;
  double minimumJacobian = 0.0;
  int32_t textRows = 0;
  detail::StampDetection stamps;
  cv::Mat pictureSupport;
  cv::Mat outerPaperCells;
  int32_t outerPaperOffset = 0;
};

struct NativeSpread {
  DetectionResult detection;
  std::vector<std::vector<cv::Point2f>> pictures;
  std::array<NativePage, 2> pages;
  cv::Mat fingerRepairedSource;
  cv::Mat fingerRepairMask;
  std::string fingerStatus = "no-candidate";
  int32_t proposedWorkPixels = 0;
  int32_t verifiedWorkPixels = 0;
  int32_t sourceMaskPixels = 0;
  double fingerDurationMs = 0.0;
};

// Durations of the named steps of one run, each measured from the previous
// lap (the first from `start`). Names must be static texts: only the
// pointer is kept.
struct StageTimings {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::vector<std::pair<const char*, double>> laps;

  void lap(const char* name);
  // `key` followed by a map of lap name to seconds, in lap order.
  void write(cv::FileStorage& document, const std::string& key) const;
};

}  // namespace varnel::bookscan::native_spread
