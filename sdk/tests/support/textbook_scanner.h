#pragma once

// The textbook contour scanner that document detection is measured against:
// grey, 5x5 blur, Canny 75/200, closing, and the largest convex contour that
// simplifies to four points, all on a copy 500 rows high. Also the overlap
// measure used to say whether a found outline is the page.

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace textbook {

using Quad = std::array<cv::Point2f, 4>;

// BGR, BGRA or grey in; the outline in input pixels, or nothing.
inline std::optional<Quad> scan(const cv::Mat& image) {
  const double ratio = image.rows / 500.0;
  cv::Mat small, grey, edges;
  cv::resize(image, small, cv::Size(std::max(1, cvRound(image.cols / ratio)), 500), 0, 0, cv::INTER_AREA);
  if (small.channels() == 4) cv::cvtColor(small, grey, cv::COLOR_BGRA2GRAY);
  else if (small.channels() == 3) cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
  else grey = small;
  cv::GaussianBlur(grey, grey, cv::Size(5, 5), 0);
  cv::Canny(grey, edges, 75, 200);
  cv::morphologyEx(edges, edges, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
  std::vector<std::pair<double, size_t>> byArea;
  for (size_t i = 0; i < contours.size(); ++i) byArea.emplace_back(cv::contourArea(contours[i]), i);
  std::sort(byArea.begin(), byArea.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [area, i] : byArea) {
    std::vector<cv::Point> approx;
    cv::approxPolyDP(contours[i], approx, 0.02 * cv::arcLength(contours[i], true), true);
    if (approx.size() != 4 || !cv::isContourConvex(approx)) continue;
    Quad q;
    for (int k = 0; k < 4; ++k)
      q[k] = cv::Point2f(static_cast<float>(approx[k].x * ratio), static_cast<float>(approx[k].y * ratio));
    return q;
  }
  return std::nullopt;
}

// Intersection over union of two convex outlines (any corner order).
template <typename A, typename B>
double iou(const A& a, const B& b) {
  std::vector<cv::Point2f> pa, pb, hullA, hullB, inter;
  for (int i = 0; i < 4; ++i) pa.emplace_back(a[i].x, a[i].y);
  for (int i = 0; i < 4; ++i) pb.emplace_back(b[i].x, b[i].y);
  cv::convexHull(pa, hullA);
  cv::convexHull(pb, hullB);
  const double areaA = cv::contourArea(hullA), areaB = cv::contourArea(hullB);
  if (areaA <= 0 || areaB <= 0) return 0;
  const double i = cv::intersectConvexConvex(hullA, hullB, inter, true);
  return i / (areaA + areaB - i);
}

}  // namespace textbook
