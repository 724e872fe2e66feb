#pragma once

// Pages drawn for the effect tests: text lines, a grey photo block, a red
// stamp over black text, a shadow across the page edge.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace fixtures {

inline void drawTextLines(cv::Mat& page, int firstBaseline, int lines, int lineStep, cv::Scalar ink,
                          double scale = 0.9, int thickness = 2) {
  static const char* kWords[] = {"Leafwright scans books", "paper ink stroke page",
                                 "quick brown fox 1234", "document camera tone"};
  for (int i = 0; i < lines; ++i) {
    cv::putText(page, kWords[i % 4], cv::Point(20, firstBaseline + i * lineStep), cv::FONT_HERSHEY_SIMPLEX,
                scale, ink, thickness, cv::LINE_8);
  }
}

// A BGR page of paper level `paper` with dark text lines.
inline cv::Mat textPage(cv::Size size, int paper = 230, int ink = 35) {
  cv::Mat page(size, CV_8UC3, cv::Scalar(paper, paper, paper));
  drawTextLines(page, 50, (size.height - 60) / 40, 40, cv::Scalar(ink, ink, ink));
  return page;
}

// A smooth grey gradient block, like a photograph.
inline void drawPhoto(cv::Mat& page, cv::Rect rect) {
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    for (int x = rect.x; x < rect.x + rect.width; ++x) {
      const int v = 60 + (120 * (x - rect.x)) / std::max(1, rect.width);
      page.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(v), static_cast<uchar>(v), static_cast<uchar>(v));
    }
  }
}

// A red ring stamp with a red bar inside, BGR (50, 50, 200).
inline void drawRedStamp(cv::Mat& page, cv::Point centre, int radius) {
  const cv::Scalar red(50, 50, 200);
  cv::circle(page, centre, radius, red, 5, cv::LINE_8);
  cv::rectangle(page, cv::Rect(centre.x - radius / 2, centre.y - 4, radius, 8), red, cv::FILLED);
}

// Darkens the page towards its left edge, like the shadow of a binding.
inline void shadeLeftEdge(cv::Mat& page, int width) {
  for (int y = 0; y < page.rows; ++y) {
    for (int x = 0; x < std::min(width, page.cols); ++x) {
      const double f = 0.45 + 0.55 * x / static_cast<double>(width);
      cv::Vec3b& p = page.at<cv::Vec3b>(y, x);
      for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<uchar>(p[c] * f);
    }
  }
}

inline cv::Mat toGray(const cv::Mat& bgr) {
  cv::Mat g;
  cv::cvtColor(bgr, g, cv::COLOR_BGR2GRAY);
  return g;
}

}  // namespace fixtures
