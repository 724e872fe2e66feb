// visiblePageBorderIsBlank: a page that reaches the photo border may still
// be processed when the collar along that border shows no credible ink.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/book_pipeline_internal.h"
#include "bookscan/surface/page_surface.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan {

namespace {

int percentile(std::vector<uchar>& values, double q) {
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(std::floor((static_cast<double>(values.size()) - 1.0) * q))];
}

std::vector<uchar> strip(const cv::Mat& gray, cv::Rect r) {
  r &= cv::Rect(0, 0, gray.cols, gray.rows);
  std::vector<uchar> values;
  if (r.area() <= 0) return values;
  values.reserve(static_cast<size_t>(r.area()));
  for (int y = r.y; y < r.y + r.height; ++y) {
    const uchar* row = gray.ptr<uchar>(y);
    values.insert(values.end(), row + r.x, row + r.x + r.width);
  }
  return values;
}

// Collar along the photo borders that the observed outline touches.
cv::Mat borderCollar(const cv::Mat& observed, int band, int depth) {
  const int w = observed.cols;
  const int h = observed.rows;
  cv::Mat rowMarks = cv::Mat::zeros(observed.size(), CV_8U);
  cv::Mat colMarks = cv::Mat::zeros(observed.size(), CV_8U);
  cv::Mat topBand, bottomBand, leftBand, rightBand;
  cv::reduce(observed.rowRange(0, std::min(band, h)), topBand, 0, cv::REDUCE_MAX);
  cv::reduce(observed.rowRange(std::max(0, h - band), h), bottomBand, 0, cv::REDUCE_MAX);
  cv::reduce(observed.colRange(0, std::min(band, w)), leftBand, 1, cv::REDUCE_MAX);
  cv::reduce(observed.colRange(std::max(0, w - band), w), rightBand, 1, cv::REDUCE_MAX);
  topBand.copyTo(rowMarks.row(0));
  bottomBand.copyTo(rowMarks.row(h - 1));
  leftBand.copyTo(colMarks.col(0));
  rightBand.copyTo(colMarks.col(w - 1));
  cv::dilate(rowMarks, rowMarks, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 2 * depth + 1)));
  cv::dilate(colMarks, colMarks, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * depth + 1, 3)));
  return rowMarks | colMarks;
}

bool audit(const cv::Mat& image, const DetectionResult& detection, std::string& note) {
  if (image.empty() || image.type() != CV_8UC3 || !detection.ok || detection.pages.empty()) {
    note = "Missing visible-page evidence.";
    return false;
  }
  const GutterInkSupport ink = buildGutterInkSupport(image, cv::Mat());
  const cv::Size work = ink.inkMask.size();
  const cv::Mat gray = reducedPhotographGrey(image, work);
  const int w = work.width;
  const int h = work.height;
  const int depth = std::max(12, static_cast<int>(std::nearbyint(0.025 * std::min(w, h))));
  const int band = std::max(2, static_cast<int>(std::ceil(std::max(w, h) / 384.0)));
  const int minSize = std::max(4, static_cast<int>(std::ceil(0.005 * std::min(w, h))));
  if (!(2 * depth < w && 2 * depth < h)) {
    note.clear();
    return false;
  }
  int transitions = 0;
  for (const PageGeometry& page : detection.pages) {
    if (page.outline.size() < 3) {
      note = "Missing observed contour for partial-page border audit.";
      return false;
    }
    const BookPageSurface surface = buildPageSurface(image, page);
    cv::Mat support = cv::Mat::zeros(work, CV_8U);
    if (!surface.support.empty()) {
      folica::banded::resizeArea(surface.support, support, work);
      support = support == 255;
    }
    std::vector<cv::Point> polygon;
    for (const cv::Point2f& p : page.outline) {
      polygon.emplace_back(static_cast<int>(std::lround((p.x + 0.5) * ink.scaleX - 0.5)),
                           static_cast<int>(std::lround((p.y + 0.5) * ink.scaleY - 0.5)));
    }
    cv::Mat observed = cv::Mat::zeros(work, CV_8U);
    cv::fillPoly(observed, std::vector<std::vector<cv::Point>>{polygon}, cv::Scalar(255), cv::LINE_8);
    cv::Mat domain;
    cv::erode(support | observed, domain, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    const cv::Mat collar = borderCollar(observed, band, depth);

    cv::Mat labels, stats, centroids;
    const int n = folica::banded::connectedComponentsWithStats(ink.inkMask & domain, labels, stats, centroids, 8);
    std::vector<int> heights;
    for (int l = 1; l < n; ++l) {
      const int bw = stats.at<int>(l, cv::CC_STAT_WIDTH);
      const int bh = stats.at<int>(l, cv::CC_STAT_HEIGHT);
      if (bh >= 6 && bh <= 60 && bw >= 3 && bw <= 3 * bh && stats.at<int>(l, cv::CC_STAT_AREA) >= 8) {
        heights.push_back(bh);
      }
    }
    int threshold = minSize;
    if (heights.size() >= 20) {
      std::sort(heights.begin(), heights.end());
      const int quartile = heights[3 * heights.size() / 4];
      threshold = std::max(minSize, static_cast<int>(std::ceil(0.45 * quartile)));
    }
    const int m = folica::banded::connectedComponentsWithStats(ink.inkMask & domain & collar, labels, stats, centroids, 8);
    for (int l = 1; l < m; ++l) {
      const cv::Rect box(stats.at<int>(l, cv::CC_STAT_LEFT), stats.at<int>(l, cv::CC_STAT_TOP),
                         stats.at<int>(l, cv::CC_STAT_WIDTH), stats.at<int>(l, cv::CC_STAT_HEIGHT));
      if (stats.at<int>(l, cv::CC_STAT_AREA) < 3 || std::max(box.width, box.height) < threshold) continue;
      if (visiblePaperBackgroundTransition(gray, box)) {
        ++transitions;
        continue;
      }
      note = "Credible source ink is too close to the photo border; confirm the visible region or retake the "
             "photo. Diagnostic ink bounds=" +
             std::to_string(box.x) + "," + std::to_string(box.y) + "," + std::to_string(box.width) + "," +
             std::to_string(box.height) + ".";
      return false;
    }
  }
  note = "No substantial ink found in the visible-paper photo-border collar. Only the observed page domain is "
         "processed; missing paper is not reconstructed and completeness still requires review.";
  if (transitions != 0) note += " Visible paper/background transitions=" + std::to_string(transitions) + ".";
  return true;
}

}  // namespace

bool visiblePaperBackgroundTransition(const cv::Mat& gray, const cv::Rect& box) {
  const int x = box.x, y = box.y, w = box.width, h = box.height;
  const int W = gray.cols, H = gray.rows;
  cv::Rect inner, outer;
  int L = 0, S = 0;
  if (w >= 3 * h) {
    L = w;
    S = h;
    const bool top = y <= H - y - h;
    if ((top ? y : H - y - h) <= 1) return false;
    inner = top ? cv::Rect(x, y + h + 2, w, 6) : cv::Rect(x, y - 8, w, 6);
    outer = top ? cv::Rect(x, y - 8, w, 8) : cv::Rect(x, y + h, w, 8);
  } else if (h >= 3 * w) {
    L = h;
    S = w;
    const bool left = x <= W - x - w;
    if ((left ? x : W - x - w) <= 1) return false;
    inner = left ? cv::Rect(x + w + 2, y, 6, h) : cv::Rect(x - 8, y, 6, h);
    outer = left ? cv::Rect(x - 8, y, 8, h) : cv::Rect(x + w, y, 8, h);
  } else {
    return false;
  }
  if (L < 8 || S > 8 || L < 3 * S) return false;
  std::vector<uchar> in = strip(gray, inner);
  std::vector<uchar> out = strip(gray, outer);
  if (static_cast<int>(in.size()) < 2 * L || static_cast<int>(out.size()) < 2 * L) return false;
  const int I = percentile(in, 0.25);
  const int E = percentile(out, 0.75);
  return E + 24 <= I && E <= 0.85 * I;
}

bool visiblePageBorderIsBlank(const cv::Mat& image, const DetectionResult& detection, std::string& note) {
  note.clear();
  try {
    return audit(image, detection, note);
  } catch (const std::exception& e) {
    note = e.what();
    return false;
  }
}

}  // namespace varnel::bookscan
