#pragma once

// Bit-exact scaling of text-row crops to the recogniser's input height.
// The recogniser was trained on rows scaled by a fixed-point bilinear
// filter whose horizontal positions are accumulated in runs, so the
// rounding of every byte matters and is reproduced here exactly.

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace native_observation {

struct Tap {
  int low = 0;
  int high = 0;
  int weight = 0;  // share of `high` in 256ths
};

// Fixed-point source position of output index `i` (16.16, offset by half a
// pixel and biased by -32640 as the reference filter does).
std::int64_t referencePosition(std::int64_t i, std::int64_t source, std::int64_t target);

Tap referenceTap(std::int64_t position, int source);

std::vector<Tap> referenceRowTaps(int source, int target);

// Column taps of every output byte (three per pixel) and how they were built.
struct ColumnPlan {
  std::vector<Tap> taps;
  int blocks = 0;              // B: 16-byte blocks covered by the vector part
  int groups = 0;              // G: 48-byte groups with accumulated bases
  std::vector<int> runStarts;  // starts of the trailing 8-byte runs
};

ColumnPlan referenceColumnTaps(int sourceWidth, int targetWidth);

// Whether the fixed-point filter (and not the library's bilinear resize)
// handles this size change.
bool usesReferenceFilter(cv::Size source, cv::Size target);

// 8-bit 3-channel `source` scaled to `size`.
cv::Mat referenceTextResize(const cv::Mat& source, cv::Size size);

}  // namespace native_observation
