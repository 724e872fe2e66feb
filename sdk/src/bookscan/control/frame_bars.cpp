#include "bookscan/control/frame_bars.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace varnel::bookscan {

namespace {

// A bar's pixels are black up to the noise of a compressed frame; a few
// brighter ones (a compression ring at the bar's inner edge, a hot pixel)
// do not end it. A desk of black cloth, however dark, is grainier than that
// on average, and stays in the picture.
constexpr int kBarLevel = 16;
constexpr double kBrighterShare = 0.005;
constexpr double kBarMeanLevel = 4.0;
// A thinner dark band along a side is as likely the photo's own (a lid's or
// a cradle's shadow at its edge), which the page search reads as desk.
constexpr double kBarMinShare = 0.025;

// How many lines from one side of the frame inwards are bar.
int barLines(const cv::Mat& level, bool columns, bool fromEnd) {
  const int count = columns ? level.cols : level.rows;
  const int length = columns ? level.rows : level.cols;
  const int allowed = static_cast<int>(kBrighterShare * length);
  int n = 0;
  for (; n < count; ++n) {
    const int i = fromEnd ? count - 1 - n : n;
    const cv::Mat line = columns ? level.col(i) : level.row(i);
    if (cv::countNonZero(line > kBarLevel) > allowed || cv::mean(line)[0] > kBarMeanLevel) break;
  }
  return n >= std::max(8.0, kBarMinShare * count) ? n : 0;
}

void shift(std::vector<cv::Point2f>& points, cv::Point2f by) {
  for (cv::Point2f& p : points) p += by;
}

}  // namespace

cv::Rect pictureWithinBars(const cv::Mat& bgr) {
  const cv::Rect whole(0, 0, bgr.cols, bgr.rows);
  if (bgr.empty() || bgr.type() != CV_8UC3) return whole;
  // Cheap where there is nothing to find: a corner pixel that is not black
  // ends both bars through it.
  const auto dark = [&](int x, int y) {
    const cv::Vec3b& p = bgr.at<cv::Vec3b>(y, x);
    return std::max({p[0], p[1], p[2]}) <= kBarLevel;
  };
  if (!dark(0, 0) && !dark(bgr.cols - 1, 0) && !dark(0, bgr.rows - 1) && !dark(bgr.cols - 1, bgr.rows - 1))
    return whole;
  std::vector<cv::Mat> channels;
  cv::split(bgr, channels);
  cv::Mat level;
  cv::max(channels[0], channels[1], level);
  cv::max(level, channels[2], level);
  const int left = barLines(level, true, false);
  const int right = barLines(level, true, true);
  const int top = barLines(level, false, false);
  const int bottom = barLines(level, false, true);
  const cv::Rect inner(left, top, bgr.cols - left - right, bgr.rows - top - bottom);
  // What is left must still be a picture: not a sliver between two bars,
  // not a dark photo taken for bars nearly whole.
  if (inner.width < std::max(64, bgr.cols / 4) || inner.height < std::max(64, bgr.rows / 4)) return whole;
  return inner;
}

void detectionInFrame(DetectionResult& detection, const cv::Rect& inner, cv::Size frame) {
  const cv::Point2f by(static_cast<float>(inner.x), static_cast<float>(inner.y));
  for (PageGeometry& page : detection.pages) {
    shift(page.outline, by);
    for (cv::Point2f& c : page.corners) c += by;
    for (auto& edge : page.edges) shift(edge, by);
    shift(page.analysisInnerEdge, by);
    if (!page.creaseMask.empty() && page.creaseMask.size() == inner.size()) {
      cv::Mat whole;
      cv::copyMakeBorder(page.creaseMask, whole, inner.y, frame.height - inner.br().y, inner.x,
                         frame.width - inner.br().x, cv::BORDER_CONSTANT, cv::Scalar(0));
      page.creaseMask = whole;
    }
  }
  shift(detection.spine, by);
  if (detection.sourceSize == inner.size() || detection.sourceSize.area() == 0) detection.sourceSize = frame;
}

void processedInFrame(ProcessResult& result, const cv::Rect& inner, cv::Size frame) {
  detectionInFrame(result.detection, inner, frame);
  // A grid from the model is held in the page's own frame, which the
  // corners carry; every other grid in the photo's, from -1 to 1 over its
  // pixel centres.
  const double sx = (inner.width - 1.0) / std::max(1, frame.width - 1);
  const double sy = (inner.height - 1.0) / std::max(1, frame.height - 1);
  const double ox = 2.0 * inner.x / std::max(1, frame.width - 1);
  const double oy = 2.0 * inner.y / std::max(1, frame.height - 1);
  for (DewarpResult& page : result.pages) {
    if (page.usedModel || page.grid.empty() || page.grid.type() != CV_32FC2) continue;
    cv::Mat grid = page.grid.clone();
    for (int r = 0; r < grid.rows; ++r) {
      auto* node = grid.ptr<cv::Vec2f>(r);
      for (int c = 0; c < grid.cols; ++c) {
        node[c][0] = static_cast<float>((node[c][0] + 1.0) * sx - 1.0 + ox);
        node[c][1] = static_cast<float>((node[c][1] + 1.0) * sy - 1.0 + oy);
      }
    }
    page.grid = grid;
  }
}

}  // namespace varnel::bookscan
