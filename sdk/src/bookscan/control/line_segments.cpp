#include "bookscan/control/line_segments.h"

#include <mutex>

#include <opencv2/imgproc.hpp>

namespace varnel::bookscan {

namespace {

// Two pages read side by side, each in two halves.
constexpr size_t kKeptDetectors = 4;

struct Kept {
  std::mutex mutex;
  std::vector<cv::Ptr<cv::LineSegmentDetector>> idle;
};

Kept& kept() {
  static Kept pool;
  return pool;
}

}  // namespace

std::vector<cv::Vec4f> detectLineSegments(const cv::Mat& gray) {
  Kept& pool = kept();
  cv::Ptr<cv::LineSegmentDetector> detector;
  {
    const std::lock_guard<std::mutex> lock(pool.mutex);
    if (!pool.idle.empty()) {
      detector = std::move(pool.idle.back());
      pool.idle.pop_back();
    }
  }
  // Every call sets all the state a detection reads (the scaled image, its
  // gradients, the used-pixel map and the ordered pixels, cleared at the end
  // of each call), so a kept detector finds the same segments as a new one.
  if (!detector) detector = cv::createLineSegmentDetector(cv::LSD_REFINE_STD, 0.8, 0.6, 2.0, 22.5, 0.0, 0.7, 1024);
  std::vector<cv::Vec4f> segments;
  detector->detect(gray, segments);
  const std::lock_guard<std::mutex> lock(pool.mutex);
  if (pool.idle.size() < kKeptDetectors) pool.idle.push_back(std::move(detector));
  return segments;
}

void releaseLineSegmentDetectors() {
  std::vector<cv::Ptr<cv::LineSegmentDetector>> released;
  {
    Kept& pool = kept();
    const std::lock_guard<std::mutex> lock(pool.mutex);
    released.swap(pool.idle);
  }
}

}  // namespace varnel::bookscan
