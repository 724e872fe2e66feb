#include "bookscan/tone/stamp_ink.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/processing.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan::detail {

namespace {

struct Margins {
  float red;
  float blue;
};

Margins colourMargins(const cv::Vec3b& px, float b, float g, float r) {
  const float rB = std::min(1.0f, px[0] / b);
  const float rG = std::min(1.0f, px[1] / g);
  const float rR = std::min(1.0f, px[2] / r);
  return {std::min(rR - rG, rR - rB), std::min(rB - rG, rB - rR)};
}

cv::Mat allowedMask(const cv::Mat& coverage, cv::Size size) {
  cv::Mat allowed(size, CV_8UC1, cv::Scalar(255));
  if (coverage.empty()) return allowed;
  if (coverage.size() != size) throw std::invalid_argument("Stamp coverage dimensions mismatch");
  if (coverage.type() == CV_32FC1) {
    allowed = coverage >= 0.5f;
  } else if (coverage.type() == CV_8UC1) {
    allowed = coverage >= 128;
  } else {
    throw std::invalid_argument("Stamp coverage must be GRAY8 or float support");
  }
  return allowed;
}

}  // namespace

cv::Mat preserveColoredStampInk(const cv::Mat& page, const cv::Mat& binary,
                                const cv::Mat& coverage, const cv::Mat& support) {
  if (page.type() != CV_8UC3 || binary.type() != CV_8UC1 || page.size() != binary.size()) {
    throw std::invalid_argument("Stamp preservation needs paired BGR8 and binary pages");
  }
  if (support.type() != CV_8UC1 || support.size() != page.size()) {
    throw std::invalid_argument("Stamp preservation requires a paired semantic detection mask");
  }
  cv::Mat output;
  if (cv::countNonZero(support) == 0) {
    cv::cvtColor(binary, output, cv::COLOR_GRAY2BGR);
    return output;
  }
  const cv::Mat allowed = allowedMask(coverage, page.size());
  processingCheckpoint();

  const int rows = page.rows;
  const int cols = page.cols;
  const double s = std::min(1.0, 768.0 / std::max(rows, cols));
  cv::Mat small;
  cv::Mat smallAllowed;
  const cv::Size smallSize(std::max(1, static_cast<int>(std::lround(cols * s))),
                           std::max(1, static_cast<int>(std::lround(rows * s))));
  if (s < 1.0) {
    folica::banded::resizeArea(page, small, smallSize);
    cv::resize(allowed, smallAllowed, smallSize, 0, 0, cv::INTER_NEAREST);
  } else {
    small = page.clone();
    smallAllowed = allowed;
  }

  // Paper colour: the 0.9 quantile of every channel over allowed pixels.
  int hist[3][256] = {};
  int64_t allowedCount = 0;
  for (int y = 0; y < small.rows; ++y) {
    const cv::Vec3b* p = small.ptr<cv::Vec3b>(y);
    const uchar* a = smallAllowed.ptr<uchar>(y);
    for (int x = 0; x < small.cols; ++x) {
      if (a[x] == 0) continue;
      ++allowedCount;
      for (int c = 0; c < 3; ++c) ++hist[c][p[x][c]];
    }
  }
  cv::Vec3b paper(255, 255, 255);
  if (allowedCount > 0) {
    const double target = 0.9 * static_cast<double>(allowedCount);
    for (int c = 0; c < 3; ++c) {
      int64_t sum = 0;
      int v = 0;
      for (; v < 256; ++v) {
        sum += hist[c][v];
        if (static_cast<double>(sum) >= target) break;
      }
      paper[c] = static_cast<uchar>(std::max(std::min(v, 255), 32));
    }
  }
  for (int y = 0; y < small.rows; ++y) {
    cv::Vec3b* p = small.ptr<cv::Vec3b>(y);
    const uchar* a = smallAllowed.ptr<uchar>(y);
    for (int x = 0; x < small.cols; ++x) {
      const Margins m = colourMargins(p[x], paper[0], paper[1], paper[2]);
      if (a[x] == 0 || m.red >= 0.025f || m.blue >= 0.025f) p[x] = paper;
    }
  }

  cv::Mat background;
  cv::morphologyEx(small, background, cv::MORPH_CLOSE,
                   cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(31, 31)));
  cv::GaussianBlur(background, background, cv::Size(0, 0), 8.0);
  cv::resize(background, background, page.size(), 0, 0, cv::INTER_LINEAR);

  cv::Mat detectionArea = (support > 0) & allowed;
  cv::Mat detectionLabels;
  const int labelCount = cv::connectedComponents(detectionArea, detectionLabels, 8, CV_32S);
  std::vector<int> hueCounts(static_cast<size_t>(labelCount) * 2, 0);

  cv::Mat weak = cv::Mat::zeros(page.size(), CV_8UC1);
  cv::Mat strong = cv::Mat::zeros(page.size(), CV_8UC1);
  cv::Mat hue = cv::Mat::zeros(page.size(), CV_8UC1);
  for (int y = 0; y < rows; ++y) {
    if (y % 32 == 0) processingCheckpoint();
    const cv::Vec3b* p = page.ptr<cv::Vec3b>(y);
    const cv::Vec3b* bg = background.ptr<cv::Vec3b>(y);
    const uchar* a = allowed.ptr<uchar>(y);
    const uchar* su = support.ptr<uchar>(y);
    const int* lab = detectionLabels.ptr<int>(y);
    uchar* w = weak.ptr<uchar>(y);
    uchar* st = strong.ptr<uchar>(y);
    uchar* h = hue.ptr<uchar>(y);
    for (int x = 0; x < cols; ++x) {
      if (a[x] == 0 || su[x] == 0) continue;
      const Margins m = colourMargins(p[x], std::max<float>(bg[x][0], 32.0f),
                                      std::max<float>(bg[x][1], 32.0f),
                                      std::max<float>(bg[x][2], 32.0f));
      const float best = std::max(m.red, m.blue);
      if (best >= 0.035f) w[x] = 255;
      h[x] = m.blue > m.red ? 1 : 0;
      if (best >= 0.1f) {
        st[x] = 255;
        ++hueCounts[static_cast<size_t>(lab[x]) * 2 + h[x]];
      }
    }
  }
  for (int y = 0; y < rows; ++y) {
    if (y % 32 == 0) processingCheckpoint();
    const int* lab = detectionLabels.ptr<int>(y);
    const uchar* w = weak.ptr<uchar>(y);
    const uchar* h = hue.ptr<uchar>(y);
    uchar* st = strong.ptr<uchar>(y);
    for (int x = 0; x < cols; ++x) {
      if (w[x] != 0 && hueCounts[static_cast<size_t>(lab[x]) * 2 + h[x]] >= 32) st[x] = 255;
    }
  }

  cv::Mat inkLabels;
  cv::Mat stats;
  cv::Mat centroids;
  const int inkCount = folica::banded::connectedComponentsWithStats(weak, inkLabels, stats, centroids, 8);
  std::vector<int> strongCount(static_cast<size_t>(inkCount), 0);
  for (int y = 0; y < rows; ++y) {
    const int* lab = inkLabels.ptr<int>(y);
    const uchar* st = strong.ptr<uchar>(y);
    for (int x = 0; x < cols; ++x) {
      if (st[x] != 0 && lab[x] > 0) ++strongCount[static_cast<size_t>(lab[x])];
    }
  }
  std::vector<uchar> paint(static_cast<size_t>(inkCount), 0);
  for (int i = 1; i < inkCount; ++i) {
    paint[static_cast<size_t>(i)] =
        strongCount[static_cast<size_t>(i)] >= 2 && stats.at<int>(i, cv::CC_STAT_AREA) >= 3;
  }

  cv::cvtColor(binary, output, cv::COLOR_GRAY2BGR);
  for (int y = 0; y < rows; ++y) {
    if (y % 32 == 0) processingCheckpoint();
    const cv::Vec3b* p = page.ptr<cv::Vec3b>(y);
    const cv::Vec3b* bg = background.ptr<cv::Vec3b>(y);
    const int* lab = inkLabels.ptr<int>(y);
    const uchar* a = allowed.ptr<uchar>(y);
    cv::Vec3b* o = output.ptr<cv::Vec3b>(y);
    for (int x = 0; x < cols; ++x) {
      if (lab[x] > 0 && paint[static_cast<size_t>(lab[x])]) {
        for (int c = 0; c < 3; ++c) {
          const double v = p[x][c] * 255.0 / std::max<double>(bg[x][c], 32.0);
          o[x][c] = cv::saturate_cast<uchar>(v);
        }
      }
      if (a[x] == 0) o[x] = cv::Vec3b(255, 255, 255);
    }
  }
  return output;
}

cv::Mat potentialStampInk(const cv::Mat& page, const cv::Mat& coverage) {
  if (page.empty() || page.type() != CV_8UC3) {
    throw std::invalid_argument("Stamp ink screening requires BGR8 input");
  }
  const cv::Mat plane(page.size(), CV_8UC1, cv::Scalar(255));
  const cv::Mat painted = preserveColoredStampInk(page, plane, coverage, plane);
  cv::Mat mask = cv::Mat::zeros(page.size(), CV_8UC1);
  for (int y = 0; y < page.rows; ++y) {
    if (y % 32 == 0) processingCheckpoint();
    const cv::Vec3b* p = painted.ptr<cv::Vec3b>(y);
    uchar* m = mask.ptr<uchar>(y);
    for (int x = 0; x < page.cols; ++x) {
      if (p[x][0] != p[x][1] || p[x][0] != p[x][2]) m[x] = 255;
    }
  }
  return mask;
}

}  // namespace varnel::bookscan::detail
