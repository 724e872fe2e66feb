#include <algorithm>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "common/log.h"
#include "imaging/document_edges.h"
#include "imaging/image_processor.h"

namespace folica {

namespace {

constexpr int kMinSide = 24;
constexpr int kMaxBand = 40;
constexpr int kMinBand = 2;
constexpr double kPaperFactor = 0.6;
constexpr double kPaperCap = 170.0;
constexpr double kPaperFallback = 132.0;
constexpr const char* kEdgeTag = "image-edge";

cv::Mat greyOf(const cv::Mat& m) {
  if (m.channels() == 1) return m;
  cv::Mat grey;
  cv::cvtColor(m, grey, m.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  return grey;
}

int bandLimit(int side) { return std::max(std::min(side / 12, kMaxBand), kMinBand); }

}  // namespace

folica_image* ImageProcessor::edgeRestore(const folica_image* image) {
  const cv::Mat src = wrapPixels(image);
  if (src.empty() || src.cols < kMinSide || src.rows < kMinSide) return nullptr;
  const cv::Mat grey = greyOf(src);
  const int W = grey.cols, H = grey.rows;
  const int bandY = bandLimit(H);
  const int bandX = bandLimit(W);

  // Paper level from a sparse grid over the central half of the page.
  double sum = 0.0;
  int64_t count = 0;
  const int rowEnd = std::max(3 * H / 4, H / 4 + 1);
  const int colEnd = std::max(3 * W / 4, W / 4 + 1);
  for (int y = H / 4; y < rowEnd; y += 2) {
    const uint8_t* row = grey.ptr<uint8_t>(y);
    for (int x = W / 4; x < colEnd; x += 2) {
      sum += row[x];
      ++count;
    }
  }
  double thr = count > 0 ? kPaperFactor * (sum / static_cast<double>(count)) : kPaperFallback;
  thr = std::min(thr, kPaperCap);

  std::vector<double> rowMean(H), colMean(W, 0.0);
  for (int y = 0; y < H; ++y) {
    const uint8_t* row = grey.ptr<uint8_t>(y);
    int64_t s = 0;
    for (int x = 0; x < W; ++x) {
      s += row[x];
      colMean[x] += row[x];
    }
    rowMean[y] = static_cast<double>(s) / W;
  }
  for (double& c : colMean) c /= H;
  auto darkRow = [&](int y) { return rowMean[y] < thr; };
  auto darkCol = [&](int x) { return colMean[x] < thr; };

  int top = 0;
  while (top < bandY && darkRow(top)) ++top;
  int lastRow = H - 1;
  while (lastRow >= H - bandY - 1 && lastRow > top && darkRow(lastRow)) --lastRow;
  int left = 0;
  while (left < bandX && darkCol(left)) ++left;
  int lastCol = W - 1;
  while (lastCol >= W - bandX - 1 && lastCol > left && darkCol(lastCol)) --lastCol;

  if (top == 0 && lastRow == H - 1 && left == 0 && lastCol == W - 1) return nullptr;
  return imageFromMat(src(cv::Rect(left, top, lastCol - left + 1, lastRow - top + 1)), image->format);
}

folica_image* ImageProcessor::edgeRepair(const folica_image* image) {
  if (!image || !image->data || image->width <= 0 || image->height <= 0) return nullptr;
  const cv::Mat src = wrapPixels(image);
  if (src.empty()) return nullptr;
  const int64 start = cv::getTickCount();
  const cv::Mat cleaned = document_edges::clean(src);
  if (cleaned.empty()) {
    folica_log_emit(FOLICA_LOG_WARNING, kEdgeTag,
                    "Crop edge correction rejected: unsafe wide border; adjust the crop area.");
    return nullptr;
  }
  folica_image* out = imageFromMat(cleaned, image->format);
  const double elapsed = static_cast<double>(cv::getTickCount() - start) * 1000.0 / cv::getTickFrequency();
  folica_log_emit(FOLICA_LOG_DEBUG, kEdgeTag, "Crop edge correction completed: width=%d height=%d elapsed_ms=%.3f",
                  cleaned.cols, cleaned.rows, elapsed);
  return out;
}

}  // namespace folica
