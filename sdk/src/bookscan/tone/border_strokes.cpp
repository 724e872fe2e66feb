// Marks from beyond a captured page that its black and white keeps along the
// page's border.

#include "bookscan/tone/border_strokes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace varnel::bookscan {

namespace {

// The band along the border a stroke lies within: this share of the page's
// shorter side, at least kBandLeast pixels.
constexpr double kBandShare = 0.03;
constexpr int kBandLeast = 6;
// A stroke runs on along the border for at least this many glyph heights.
constexpr double kStrokeGlyphs = 4.0;
// The glyph height is the median of at least this many glyph-sized marks.
constexpr size_t kGlyphsRead = 30;

}  // namespace

int clearBorderStrokes(cv::Mat& binary) {
  if (binary.empty() || binary.type() != CV_8UC1 || binary.cols < 100 || binary.rows < 100) return 0;
  const int w = binary.cols, h = binary.rows;
  cv::Mat labels, stats, centroids;
  const int n = cv::connectedComponentsWithStats(binary < 128, labels, stats, centroids, 8, CV_32S);
  std::vector<int> heights;
  for (int i = 1; i < n; ++i) {
    const int height = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (stats.at<int>(i, cv::CC_STAT_AREA) >= 6 && height >= 3 && height <= h / 10) heights.push_back(height);
  }
  if (heights.size() < kGlyphsRead) return 0;
  std::nth_element(heights.begin(), heights.begin() + static_cast<long>(heights.size() / 2), heights.end());
  const double glyph = heights[heights.size() / 2];
  const int band = std::max(kBandLeast, static_cast<int>(std::lround(kBandShare * std::min(w, h))));

  // How far each mark reaches in from the nearest side.
  std::vector<int> depth(static_cast<size_t>(n), 0);
  for (int y = 0; y < h; ++y) {
    const int* label = labels.ptr<int>(y);
    const int fromEnds = std::min(y, h - 1 - y);
    for (int x = 0; x < w; ++x) {
      if (label[x] == 0) continue;
      int& d = depth[static_cast<size_t>(label[x])];
      d = std::max(d, std::min({x, w - 1 - x, fromEnds}));
    }
  }
  std::vector<uchar> stroke(static_cast<size_t>(n), 0);
  bool any = false;
  for (int i = 1; i < n; ++i) {
    const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                       stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
    const bool touches = box.x <= 1 || box.y <= 1 || box.br().x >= w - 1 || box.br().y >= h - 1;
    if (!touches || depth[static_cast<size_t>(i)] > band) continue;
    if (std::max(box.width, box.height) < kStrokeGlyphs * glyph) continue;
    stroke[static_cast<size_t>(i)] = 1;
    any = true;
  }
  if (!any) return 0;
  int cleared = 0;
  for (int y = 0; y < h; ++y) {
    const int* label = labels.ptr<int>(y);
    uchar* out = binary.ptr<uchar>(y);
    for (int x = 0; x < w; ++x) {
      if (label[x] != 0 && stroke[static_cast<size_t>(label[x])] != 0) {
        out[x] = 255;
        ++cleared;
      }
    }
  }
  return cleared;
}

}  // namespace varnel::bookscan
