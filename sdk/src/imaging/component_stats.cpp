#include "imaging/banded_filter.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

#include <opencv2/imgproc.hpp>

// OpenCV labels in parallel but gathers the statistics of every pixel, the
// background's too, on one core afterwards: at 12 MP that is as long as the
// labelling itself. Here the labels are OpenCV's own (the same labelling
// without statistics) and the statistics are gathered run by run in bands of
// rows. Every statistic is an integer (the centroids are integer sums divided
// once), so the bands' order cannot change them.

namespace folica::banded {

namespace {

struct Tally {
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  int64_t area = 0;
  uint64_t sumX = 0, sumY = 0;
};

// Beyond this many labels the per-band tallies would outweigh the gain.
constexpr int kMostLabels = 1 << 20;
// Every band keeps a tally per label; on a machine with many cores a speckled
// page would otherwise hold one large table per core at once.
constexpr size_t kTallyBytes = size_t{64} << 20;

}  // namespace

int connectedComponentsWithStats(const cv::Mat& image, cv::Mat& labels, cv::Mat& stats, cv::Mat& centroids,
                                 int connectivity) {
  // Written in place when `labels` already has the size and type, as
  // OpenCV does: callers hand in a plane they no longer read.
  const int n = cv::connectedComponents(image, labels, connectivity, CV_32S);
  const cv::Mat& own = labels;
  if (n > kMostLabels || n < 1) return cv::connectedComponentsWithStats(image, labels, stats, centroids, connectivity, CV_32S);
  const int rows = own.rows, cols = own.cols;
  const int bandsAllowed = static_cast<int>(std::max<size_t>(1, kTallyBytes / (static_cast<size_t>(n) * sizeof(Tally))));
  const int bandRows = std::max(64, (rows + bandsAllowed - 1) / bandsAllowed);
  std::mutex guard;
  std::vector<Tally> total(static_cast<size_t>(n));
  forEachRowBand(
      rows,
      [&](int y0, int y1) {
        std::vector<Tally> t(static_cast<size_t>(n));
        for (int y = y0; y < y1; ++y) {
          const int* l = own.ptr<int>(y);
          for (int x = 0; x < cols;) {
            const int label = l[x];
            int end = x + 1;
            while (end < cols && l[end] == label) ++end;
            Tally& s = t[static_cast<size_t>(label)];
            const int64_t run = end - x;
            s.left = std::min(s.left, x);
            s.right = std::max(s.right, end - 1);
            s.top = std::min(s.top, y);
            s.bottom = std::max(s.bottom, y);
            s.area += run;
            s.sumX += static_cast<uint64_t>((static_cast<int64_t>(x) + end - 1) * run / 2);
            s.sumY += static_cast<uint64_t>(y) * static_cast<uint64_t>(run);
            x = end;
          }
        }
        const std::lock_guard<std::mutex> lock(guard);
        for (size_t i = 0; i < t.size(); ++i) {
          Tally& a = total[i];
          const Tally& b = t[i];
          a.left = std::min(a.left, b.left);
          a.right = std::max(a.right, b.right);
          a.top = std::min(a.top, b.top);
          a.bottom = std::max(a.bottom, b.bottom);
          a.area += b.area;
          a.sumX += b.sumX;
          a.sumY += b.sumY;
        }
      },
      bandRows);
  for (const Tally& s : total)
    if (s.area == 0) return cv::connectedComponentsWithStats(image, labels, stats, centroids, connectivity, CV_32S);
  stats.create(n, cv::CC_STAT_MAX, CV_32S);
  centroids.create(n, 2, CV_64F);
  for (int i = 0; i < n; ++i) {
    const Tally& s = total[static_cast<size_t>(i)];
    int* r = stats.ptr<int>(i);
    r[cv::CC_STAT_LEFT] = s.left;
    r[cv::CC_STAT_TOP] = s.top;
    r[cv::CC_STAT_WIDTH] = s.right - s.left + 1;
    r[cv::CC_STAT_HEIGHT] = s.bottom - s.top + 1;
    r[cv::CC_STAT_AREA] = static_cast<int>(s.area);
    double* c = centroids.ptr<double>(i);
    c[0] = static_cast<double>(s.sumX) / static_cast<double>(s.area);
    c[1] = static_cast<double>(s.sumY) / static_cast<double>(s.area);
  }
  return n;
}

}  // namespace folica::banded
