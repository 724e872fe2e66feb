#pragma once

// Surface-input documents built in code over a drawn page raster: paper
// under uneven light with sensor noise, glyph blobs on rows of known shape,
// and the font points the observation stage would report for them.

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bookscan/native/process_documents.h"

namespace surface_page {

struct Point {
  double x, y;
  int boxY, boxH;
};

struct Row {
  double left = 0, right = 0, top = 0, bottom = 0, centre = 0;
  bool numeric = false;
  std::string text = "\xE5\x9B\xBD\xE5\x9B\xBD\xE5\x9B\xBD";
  std::vector<Point> points;
  std::vector<std::vector<double>> ink;  // as written, any length
};

struct Document {
  double em = 20, threshold = 150;
  int side = 1, frozenAxes = 1, preserveHeading = 0;
  std::vector<Row> rows;
};

// A text row of `count` glyphs of size em whose centres follow `curve`
// between columns x0 and x1; its ink boxes are the glyph boxes.
inline Row curvedRow(const std::function<double(double)>& curve, double x0, double x1, int count, double em) {
  Row row;
  double top = 1e9, bottom = -1e9;
  for (int i = 0; i < count; ++i) {
    const double x = count == 1 ? x0 : x0 + (x1 - x0) * i / (count - 1);
    const double y = curve(x);
    const int h = static_cast<int>(em);
    const int by = static_cast<int>(std::lround(y - (h - 1) / 2.0));
    row.points.push_back({x, y, by, h});
    row.ink.push_back({std::round(x - em / 2), double(by), double(h), double(h)});
    top = std::min(top, double(by));
    bottom = std::max(bottom, double(by + h));
  }
  row.left = std::floor(x0 - em / 2);
  row.right = std::ceil(x1 + em / 2);
  row.top = top;
  row.bottom = bottom;
  row.centre = (top + bottom - 1) / 2;
  return row;
}

// The document as the observation stage hands it on: strict JSON text.
inline std::string text(const Document& d) {
  cv::FileStorage fs("in.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
  fs << "threshold" << d.threshold << "em" << d.em << "side" << d.side << "frozen_axes" << d.frozenAxes
     << "preserve_heading" << d.preserveHeading << "rows" << "[";
  for (const Row& r : d.rows) {
    fs << "{" << "top" << r.top << "bottom" << r.bottom << "left" << r.left << "right" << r.right << "centre"
       << r.centre << "text" << r.text << "numeric" << (r.numeric ? 1 : 0) << "font_points" << "[";
    for (const Point& p : r.points)
      fs << "{" << "x" << p.x << "y" << p.y << "box" << "[:" << int(p.x) - 5 << p.boxY << 10 << p.boxH << "]"
         << "}";
    fs << "]" << "ink_boxes" << "[";
    for (const auto& b : r.ink) {
      fs << "[:";
      for (double v : b) fs << v;
      fs << "]";
    }
    fs << "]" << "}";
  }
  fs << "]";
  return strictJson(fs);
}

inline cv::FileStorage write(const Document& d) { return openStrictJson(text(d)); }

// Gaussian sensor noise of `sigma` grey levels, the same for every run.
inline void sensorNoise(cv::Mat& gray, double sigma, std::uint64_t seed) {
  cv::Mat noise(gray.size(), CV_16SC1);
  cv::theRNG().state = seed;
  cv::randn(noise, 0, sigma);
  cv::Mat wide;
  gray.convertTo(wide, CV_16SC1);
  wide += noise;
  wide.convertTo(gray, CV_8UC1);
}

// Paper under uneven light with noise and a dark blob for every glyph.
inline cv::Mat paper(cv::Size size, const Document& d) {
  cv::Mat gray(size, CV_8UC1);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x)
      gray.at<uchar>(y, x) = cv::saturate_cast<uchar>(205 + 25 * std::sin(x * 0.004 + 0.3) * std::cos(y * 0.003));
  for (const Row& r : d.rows)
    for (const Point& p : r.points)
      cv::ellipse(gray, cv::Point2d(p.x, p.y), cv::Size2d(0.4 * d.em, 0.45 * d.em), 0, 0, 360, cv::Scalar(45),
                  cv::FILLED, cv::LINE_AA);
  sensorNoise(gray, 4, 12345);
  return gray;
}

inline cv::Mat identityChart(cv::Size size) {
  cv::Mat map(size, CV_32FC2);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) map.at<cv::Vec2f>(y, x) = cv::Vec2f(float(x), float(y));
  return map;
}

inline std::vector<double> numbers(const cv::FileNode& node) { return readNumbers(node); }

}  // namespace surface_page
