#include "imaging/banded_filter.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include <opencv2/imgproc.hpp>

namespace folica::banded {

void forEachRowBand(int rows, const std::function<void(int, int)>& body, int minBandRows) {
  if (rows <= 0) return;
  const int threads = std::max(1, cv::getNumThreads());
  const int bands = std::clamp(rows / std::max(1, minBandRows), 1, threads);
  if (bands == 1) {
    body(0, rows);
    return;
  }
  std::exception_ptr failure;
  std::mutex failureMutex;
  cv::parallel_for_(
      cv::Range(0, bands),
      [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) {
          const int y0 = static_cast<int>(static_cast<int64_t>(rows) * i / bands);
          const int y1 = static_cast<int>(static_cast<int64_t>(rows) * (i + 1) / bands);
          try {
            body(y0, y1);
          } catch (...) {
            const std::lock_guard<std::mutex> lock(failureMutex);
            if (!failure) failure = std::current_exception();
          }
        }
      },
      bands);
  if (failure) std::rethrow_exception(failure);
}

namespace {

// A fresh destination unless `dst` already is one that shares nothing with `src`.
cv::Mat freshTarget(const cv::Mat& src, cv::Mat& dst, int type) {
  if (dst.data == src.data || dst.size() != src.size() || dst.type() != type ||
      dst.isSubmatrix()) {
    return cv::Mat(src.size(), type);
  }
  return dst;
}

void morph(int op, const cv::Mat& src, cv::Mat& dst, const cv::Mat& kernel) {
  cv::Mat out = freshTarget(src, dst, src.type());
  forEachRowBand(src.rows, [&](int y0, int y1) {
    cv::Mat band = out.rowRange(y0, y1);
    cv::morphologyEx(src.rowRange(y0, y1), band, op, kernel);
  });
  dst = out;
}

}  // namespace

void gaussianBlur(const cv::Mat& src, cv::Mat& dst, cv::Size ksize, double sigmaX, double sigmaY,
                  int borderType) {
  if (src.depth() == CV_8U) {
    // OpenCV blurs whole 8-bit images with a fixed-point kernel but row
    // ranges of them in floating point; only the whole-image call is exact.
    cv::Mat out;
    cv::GaussianBlur(src, out, ksize, sigmaX, sigmaY, borderType);
    dst = out;
    return;
  }
  cv::Mat out = freshTarget(src, dst, src.type());
  forEachRowBand(src.rows, [&](int y0, int y1) {
    cv::Mat band = out.rowRange(y0, y1);
    cv::GaussianBlur(src.rowRange(y0, y1), band, ksize, sigmaX, sigmaY, borderType);
  });
  dst = out;
}

void dilate(const cv::Mat& src, cv::Mat& dst, const cv::Mat& kernel) {
  morph(cv::MORPH_DILATE, src, dst, kernel);
}

void erode(const cv::Mat& src, cv::Mat& dst, const cv::Mat& kernel) {
  morph(cv::MORPH_ERODE, src, dst, kernel);
}

void close(const cv::Mat& src, cv::Mat& dst, const cv::Mat& kernel) {
  cv::Mat grown;
  dilate(src, grown, kernel);
  erode(grown, dst, kernel);
}

}  // namespace folica::banded
