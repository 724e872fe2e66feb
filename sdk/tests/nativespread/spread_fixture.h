#pragma once

// Photographed open books whose print is rows of hanzi drawn with the glyph
// atlas's own serif face, bent with the sheet into the gutter, plus the
// measurements the native spread tests make on the flat pages.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "booksurface/surface_fixture.h"
#include "support/book_spread.h"
#include "support/text_render.h"

namespace spread_fixture {

#ifdef TEST_MODEL_DIR
inline std::string recognizerModel() { return std::string(TEST_MODEL_DIR) + "/bookscan_ctc.onnx"; }
#endif

struct PrintOptions {
  bool leftText = true;
  bool rightText = true;
  bool picture = false;  // a coloured picture block in the upper half of the right page
  int rows = 24;  // glyph size = text area height / rows
  int longRows = -1;  // when >= 0, the rows past this many carry four glyphs only
  bool onePage = false;  // only the left page lies on the desk
  bool greyDesk = false;  // a grey desk mat, whose colour no skin detector confuses with a hand
};

// Rows of 国 filling `area` (the glyph the tiny recogniser reads), with
// the atlas's sans-serif face, in bold dark ink.
inline void paintHanzi(cv::Mat& flat, const cv::Rect& area, bool picture, const PrintOptions& print) {
  static folica_test::TextRenderer renderer("Noto Sans CJK SC");
  const int pixels = std::max(12, area.height / print.rows);
  const int pitch = pixels * 17 / 10;
  cv::Mat ink(area.size(), CV_8U, cv::Scalar(255));
  const cv::Rect block(area.width / 8, area.height / 8, area.width * 3 / 4, area.height * 3 / 10);
  int row = 0;
  for (int baseline = pixels; baseline < area.height - 2; baseline += pitch, ++row) {
    if (picture && baseline + pixels / 2 > block.y - pixels && baseline - pixels < block.br().y + pixels) continue;
    const int glyphs = print.longRows >= 0 && row >= print.longRows ? 4 : area.width;
    for (int x = 0, i = 0; x + pixels < area.width && i < glyphs; x += pixels * 7 / 5, ++i)
      renderer.draw(ink, "\xE5\x9B\xBD", {x, baseline}, pixels);
  }
  cv::Mat roi = flat(area);
  for (int y = 0; y < area.height; ++y) {
    const uchar* k = ink.ptr<uchar>(y);
    cv::Vec3b* f = roi.ptr<cv::Vec3b>(y);
    for (int x = 0; x < area.width; ++x) {
      const double a = (255 - k[x]) / 255.0;
      for (int c = 0; c < 3; ++c) f[x][c] = cv::saturate_cast<uchar>(f[x][c] * (1 - a) + 12 * a);
    }
  }
  if (picture) {
    // A printed photograph: saturated gradients with a dark frame.
    cv::Mat pic = roi(block);
    for (int y = 0; y < pic.rows; ++y)
      for (int x = 0; x < pic.cols; ++x)
        pic.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uchar>(60 + 150.0 * x / pic.cols),
                                            cv::saturate_cast<uchar>(150 + 60 * std::sin(y * 0.05)),
                                            cv::saturate_cast<uchar>(40 + 120.0 * y / pic.rows));
    cv::rectangle(pic, cv::Rect(0, 0, pic.cols, pic.rows), cv::Scalar(30, 30, 30), 3);
  }
}

inline book_spread::Spread hanziSpread(cv::Size size, const PrintOptions& print = {}) {
  book_spread::Options o;
  o.size = size;
  o.creaseCore = 0.005;
  o.blur = 0.7;
  o.onePage = print.onePage;
  o.greyDesk = print.greyDesk;
  o.textPainter = [print](cv::Mat& flat, const cv::Rect& area, int side) {
    if ((side == 0 && !print.leftText) || (side == 1 && !print.rightText)) return;
    paintHanzi(flat, area, print.picture && side == 1, print);
  };
  return book_spread::draw(o);
}

// Picture regions of a spread drawn with a picture: the saturated block
// found in the photograph, as the caller would outline it.
inline std::vector<std::vector<cv::Point2f>> pictureRegions(const book_spread::Spread& spread) {
  const cv::Mat& photo = spread.image;
  cv::Mat hsv;
  cv::cvtColor(photo, hsv, cv::COLOR_BGR2HSV);
  cv::Mat saturated;
  cv::inRange(hsv, cv::Scalar(0, 90, 60), cv::Scalar(180, 255, 255), saturated);
  cv::Mat paper;
  cv::erode(spread.truth.labels > 0, paper, cv::Mat::ones(15, 15, CV_8U));
  saturated.setTo(0, paper == 0);
  cv::morphologyEx(saturated, saturated, cv::MORPH_OPEN, cv::Mat::ones(5, 5, CV_8U));
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(saturated, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  std::vector<std::vector<cv::Point2f>> regions;
  for (const auto& c : contours) {
    if (cv::contourArea(c) < 2000) continue;
    cv::Point2f corners[4];
    cv::minAreaRect(c).points(corners);
    std::vector<cv::Point2f> quad(corners, corners + 4);
    for (auto& p : quad) {
      p.x = std::clamp(p.x, 0.0f, static_cast<float>(photo.cols - 1));
      p.y = std::clamp(p.y, 0.0f, static_cast<float>(photo.rows - 1));
    }
    regions.push_back(quad);
  }
  return regions;
}

struct RowStraightness {
  int rows = 0;            // rows with at least six glyphs
  double em = 0.0;         // median glyph height
  double worstBow = 0.0;   // largest centre deviation from a row's fitted line
};

// Glyph centres of the flat page's ink (each 国 is one connected blob),
// grouped into rows; a straight row leaves its centres on one line.
inline RowStraightness measureRows(const cv::Mat& gray, const cv::Mat& coverage) {
  cv::Mat ink = gray < 110;
  if (!coverage.empty()) ink.setTo(0, coverage < 250);
  cv::Mat labels, stats, centroids;
  const int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  std::vector<double> heights;
  struct Glyph {
    double x, y;
  };
  std::vector<Glyph> glyphs;
  for (int i = 1; i < n; ++i) {
    const int h = stats.at<int>(i, cv::CC_STAT_HEIGHT), w = stats.at<int>(i, cv::CC_STAT_WIDTH);
    if (h < 8 || w < 8 || h > 80 || w > 80 || std::abs(h - w) > std::max(h, w) / 2) continue;
    heights.push_back(h);
    glyphs.push_back({centroids.at<double>(i, 0), centroids.at<double>(i, 1)});
  }
  RowStraightness out;
  if (heights.empty()) return out;
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  out.em = heights[heights.size() / 2];
  std::sort(glyphs.begin(), glyphs.end(), [](const Glyph& a, const Glyph& b) { return a.y < b.y; });
  std::vector<std::vector<Glyph>> rows;
  for (const Glyph& g : glyphs) {
    // Joins the row whose last glyph is nearest in x among those close in y.
    std::vector<Glyph>* best = nullptr;
    double bestDx = 1e9;
    for (auto& row : rows) {
      const Glyph& last = row.back();
      const double dx = std::abs(g.x - last.x);
      if (std::abs(g.y - last.y) < 0.45 * out.em && dx < bestDx) {
        best = &row;
        bestDx = dx;
      }
    }
    if (best != nullptr) {
      best->push_back(g);
    } else {
      rows.push_back({g});
    }
  }
  for (const auto& row : rows) {
    if (row.size() < 6) continue;
    ++out.rows;
    cv::Mat A(static_cast<int>(row.size()), 2, CV_64F), b(static_cast<int>(row.size()), 1, CV_64F);
    for (size_t i = 0; i < row.size(); ++i) {
      A.at<double>(static_cast<int>(i), 0) = 1.0;
      A.at<double>(static_cast<int>(i), 1) = row[i].x;
      b.at<double>(static_cast<int>(i)) = row[i].y;
    }
    cv::Mat line;
    cv::solve(A, b, line, cv::DECOMP_SVD);
    for (size_t i = 0; i < row.size(); ++i) {
      const double fit = line.at<double>(0) + line.at<double>(1) * row[i].x;
      out.worstBow = std::max(out.worstBow, std::abs(row[i].y - fit));
    }
  }
  return out;
}

}  // namespace spread_fixture
