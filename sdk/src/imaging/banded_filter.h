#pragma once

// Whole-page filters split into horizontal bands that run on all cores.
// OpenCV filters a row range of a larger image with the rows around it (not
// with border extrapolation), so each band computes exactly the pixels the
// single whole-image call would; only the work is spread.

#include <cstdint>
#include <functional>

#include <opencv2/core.hpp>

namespace folica::banded {

// Calls `body(y0, y1)` for disjoint bands covering [0, rows), in parallel.
// The first exception thrown by any band is rethrown once all have finished.
void forEachRowBand(int rows, const std::function<void(int, int)>& body, int minBandRows = 16);

// src.convertTo(dst, depth, alpha); `dst` never shares `src`'s pixels.
void convertTo(const cv::Mat& src, cv::Mat& dst, int depth, double alpha = 1.0);

// A zeroed image whose pages are first touched by all cores at once.
cv::Mat zeros(cv::Size size, int type);

// cv::GaussianBlur with the same arguments; `dst` never shares `src`'s pixels.
void gaussianBlur(const cv::Mat& src, cv::Mat& dst, cv::Size ksize, double sigmaX,
                  double sigmaY = 0.0, int borderType = cv::BORDER_DEFAULT);

// cv::dilate / cv::erode with one iteration and the default constant border.
void dilate(const cv::Mat& src, cv::Mat& dst, const cv::Mat& kernel);
void erode(const cv::Mat& src, cv::Mat& dst, const cv::Mat& kernel);

// cv::morphologyEx(MORPH_CLOSE) with the default anchor and border.
void close(const cv::Mat& src, cv::Mat& dst, const cv::Mat& kernel);

// cv::adaptiveThreshold with the same arguments: the local mean or Gaussian
// mean is filtered in bands (the Gaussian one in float, as OpenCV does), then
// thresholded by the same table. A region of a larger image is thresholded
// on its own, its edges replicated.
void adaptiveThreshold(const cv::Mat& src, cv::Mat& dst, double maxValue, int method, int type,
                       int blockSize, double delta);

// cv::resize(src, dst, dsize, fx, fy, INTER_AREA), the same pixels: a
// reduction by factors that are not whole runs in bands of output rows.
void resizeArea(const cv::Mat& src, cv::Mat& dst, cv::Size dsize, double fx = 0.0, double fy = 0.0);

// cv::connectedComponentsWithStats(image, labels, stats, centroids,
// connectivity, CV_32S), the same labels, statistics and centroids, the
// statistics gathered in bands of rows.
int connectedComponentsWithStats(const cv::Mat& image, cv::Mat& labels, cv::Mat& stats, cv::Mat& centroids,
                                 int connectivity = 8);

// A deep copy of `src`, written by all cores.
cv::Mat copy(const cv::Mat& src);

// ~mask of an 8-bit mask.
cv::Mat inverted(const cv::Mat& mask);

// Pixels set in 8-bit `a` and not in `b`, without the two full-size planes
// that countNonZero(a & ~b) would make.
int64_t countSetOnlyInFirst(const cv::Mat& a, const cv::Mat& b);

}  // namespace folica::banded
