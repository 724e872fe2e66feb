#pragma once

// A photographed book page drawn in code: a light, unevenly lit page on a
// dark textured desk, with glyph blobs along rows of known shape, passed
// through sensor noise and JPEG.

#include <functional>
#include <random>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace fixture {

struct Row {
  std::function<double(double)> y;  // row centre line
  double x0 = 0, x1 = 0;
};

struct Page {
  cv::Mat image;
  std::vector<cv::Point> corners;  // clockwise from top left
  std::vector<Row> rows;
  double glyphHeight = 16;
};

inline void desk(cv::Mat& image, std::mt19937& rng) {
  image.create(image.rows, image.cols, CV_8UC3);
  cv::Mat noise(image.size(), CV_8UC3);
  cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(25));
  for (int y = 0; y < image.rows; ++y)
    for (int x = 0; x < image.cols; ++x) {
      const double grain = 10 * std::sin(x * 0.05 + std::sin(y * 0.013) * 3);
      image.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uchar>(45 + grain),
                                           cv::saturate_cast<uchar>(38 + grain),
                                           cv::saturate_cast<uchar>(30 + grain));
    }
  image += noise;
  (void)rng;
}

inline void finish(cv::Mat& image, int quality) {
  cv::Mat noise(image.size(), CV_16SC3);
  cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(3));
  cv::Mat wide;
  image.convertTo(wide, CV_16SC3);
  wide += noise;
  wide.convertTo(image, CV_8UC3);
  std::vector<uchar> jpeg;
  cv::imencode(".jpg", image, jpeg, {cv::IMWRITE_JPEG_QUALITY, quality});
  image = cv::imdecode(jpeg, cv::IMREAD_COLOR);
}

// Page polygon, uneven light and glyph rows on a cols x rows canvas.
inline Page drawPage(int cols, int rows, std::vector<cv::Point> corners, std::vector<Row> textRows,
                     unsigned seed = 1) {
  std::mt19937 rng(seed);
  cv::theRNG().state = 0x9e3779b9u + seed;  // the same noise whatever ran before
  Page page;
  page.image.create(rows, cols, CV_8UC3);
  desk(page.image, rng);
  page.corners = corners;
  page.rows = textRows;
  cv::Mat paper(page.image.size(), CV_8UC1, cv::Scalar(0));
  cv::fillConvexPoly(paper, corners, cv::Scalar(255), cv::LINE_AA);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) {
      const uchar a = paper.at<uchar>(y, x);
      if (a == 0) continue;
      const double light = 0.85 + 0.15 * std::cos((x - cols * 0.3) / cols * 2.0) *
                                      std::cos((y - rows * 0.4) / rows * 1.5);
      const cv::Vec3b paperColour(cv::saturate_cast<uchar>(222 * light), cv::saturate_cast<uchar>(226 * light),
                                  cv::saturate_cast<uchar>(230 * light));
      cv::Vec3b& px = page.image.at<cv::Vec3b>(y, x);
      for (int c = 0; c < 3; ++c) px[c] = cv::saturate_cast<uchar>((paperColour[c] * a + px[c] * (255 - a)) / 255);
    }
  std::uniform_int_distribution<int> width(9, 14);
  for (const Row& row : textRows)
    for (double x = row.x0; x <= row.x1; x += 24) {
      const double y = row.y(x);
      const int w = width(rng);
      cv::ellipse(page.image, cv::Point2d(x, y), cv::Size2d(w / 2.0, page.glyphHeight / 2.0), 0, 0, 360,
                  cv::Scalar(40, 38, 35), cv::FILLED, cv::LINE_AA);
    }
  finish(page.image, 88);
  return page;
}

inline std::vector<Row> threeKindsOfRows() {
  std::vector<Row> rows;
  for (int i = 0; i < 3; ++i) {
    const double base = 260 + 60 * i;
    rows.push_back({[base](double) { return base; }, 200, 1000});
  }
  for (int i = 0; i < 3; ++i) {
    const double base = 560 + 60 * i;
    rows.push_back({[base](double x) { return base + 0.05 * (x - 200); }, 200, 1000});
  }
  for (int i = 0; i < 3; ++i) {
    const double base = 960 + 60 * i;
    rows.push_back({[base](double x) { return base - 2e-4 * (x - 600) * (x - 600); }, 200, 1000});
  }
  return rows;
}

}  // namespace fixture
