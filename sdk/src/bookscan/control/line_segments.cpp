#include "bookscan/control/line_segments.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/processing.h"

namespace varnel::bookscan {

namespace {

// Two pages read side by side, each in two halves.
constexpr int kMostDetectors = 4;

struct Kept {
  std::mutex mutex;
  std::condition_variable returned;
  std::vector<cv::Ptr<cv::LineSegmentDetector>> idle;
  int live = 0;  // idle ones and those in use
  int readings = 0;  // open LineSegmentReadings
};

Kept& kept() {
  static Kept pool;
  return pool;
}

// A detector holds some 50 MB for a half page. More detections at once than
// there are cores only take turns on them, while each holds its buffers:
// with both pages of a spread read at once, four detectors were a fifth of
// the capture's peak memory. So there are never more detectors than cores
// (at least two, one for each half of a page).
int mostDetectors() { return std::clamp(processingCores(), 2, kMostDetectors); }

}  // namespace

std::vector<cv::Vec4f> detectLineSegments(const cv::Mat& gray) {
  Kept& pool = kept();
  cv::Ptr<cv::LineSegmentDetector> detector;
  {
    std::unique_lock<std::mutex> lock(pool.mutex);
    const int most = mostDetectors();
    pool.returned.wait(lock, [&] { return !pool.idle.empty() || pool.live < most; });
    if (!pool.idle.empty()) {
      detector = std::move(pool.idle.back());
      pool.idle.pop_back();
    } else {
      ++pool.live;
    }
  }
  // Whatever happens below, the detector's place goes back to the pool.
  struct Return {
    Kept& pool;
    cv::Ptr<cv::LineSegmentDetector>& detector;
    ~Return() {
      {
        const std::lock_guard<std::mutex> lock(pool.mutex);
        if (detector)
          pool.idle.push_back(std::move(detector));
        else
          --pool.live;
      }
      pool.returned.notify_one();
    }
  } giveBack{pool, detector};
  // Every call sets all the state a detection reads (the scaled image, its
  // gradients, the used-pixel map and the ordered pixels, cleared at the end
  // of each call), so a kept detector finds the same segments as a new one.
  if (!detector) detector = cv::createLineSegmentDetector(cv::LSD_REFINE_STD, 0.8, 0.6, 2.0, 22.5, 0.0, 0.7, 1024);
  std::vector<cv::Vec4f> segments;
  try {
    detector->detect(gray, segments);
  } catch (...) {
    // A detector that failed midway is not given to the next caller.
    detector.release();
    throw;
  }
  return segments;
}

void releaseLineSegmentDetectors() {
  std::vector<cv::Ptr<cv::LineSegmentDetector>> released;
  {
    Kept& pool = kept();
    const std::lock_guard<std::mutex> lock(pool.mutex);
    released.swap(pool.idle);
    pool.live -= static_cast<int>(released.size());
  }
}

int keptLineSegmentDetectors() {
  Kept& pool = kept();
  const std::lock_guard<std::mutex> lock(pool.mutex);
  return static_cast<int>(pool.idle.size());
}

LineSegmentReadings::LineSegmentReadings() {
  Kept& pool = kept();
  const std::lock_guard<std::mutex> lock(pool.mutex);
  ++pool.readings;
}

LineSegmentReadings::~LineSegmentReadings() { finished(); }

void LineSegmentReadings::finished() {
  if (!open_) return;
  open_ = false;
  // Destroyed outside the lock: freeing their buffers takes a while, and
  // another page may be waiting for a detector meanwhile.
  std::vector<cv::Ptr<cv::LineSegmentDetector>> released;
  {
    Kept& pool = kept();
    const std::lock_guard<std::mutex> lock(pool.mutex);
    if (--pool.readings == 0) {
      released.swap(pool.idle);
      pool.live -= static_cast<int>(released.size());
    }
  }
}

}  // namespace varnel::bookscan
