#include "bookscan/text/text_flatness.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/processing.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan {

double flatnessQuantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  const double p = q * (static_cast<double>(v.size()) - 1.0);
  const size_t i = static_cast<size_t>(std::floor(p));
  const size_t j = std::min(i + 1, v.size() - 1);
  // The two order statistics the quantile lies between, without sorting
  // the rest: the running medians of the rows' centres ask for thousands.
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
  const double lo = v[i];
  const double hi = j == i ? lo : *std::min_element(v.begin() + static_cast<std::ptrdiff_t>(j), v.end());
  return lo + (p - static_cast<double>(i)) * (hi - lo);
}

namespace {

// Ink by a local mean threshold over a window of a fortieth of the page;
// `offset` is how much darker than its surround a pixel must be.
cv::Mat inkOf(const cv::Mat& image, double offset) {
  cv::Mat gray;
  if (image.channels() == 3) {
    cv::cvtColor(image, gray, cv::COLOR_BGR2GRAY);
  } else {
    gray = image;
  }
  const int block = std::max(15, (std::min(gray.cols, gray.rows) / 40) | 1);
  cv::Mat ink;
  folica::banded::adaptiveThreshold(gray, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, block, offset);
  return ink;
}

}  // namespace

TextFlatness measureTextFlatness(const cv::Mat& image) {
  TextFlatness out;
  if (image.empty()) return out;
  cv::Mat ink = inkOf(image, 12);
  const int W = ink.cols, H = ink.rows;

  // Characters: components of character size; rules, pictures and page
  // borders are larger and noise is smaller.
  cv::Mat labels, stats, centroids;
  const int n = folica::banded::connectedComponentsWithStats(ink, labels, stats, centroids, 8);
  std::vector<double> heights;
  for (int i = 1; i < n; ++i) {
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    const int area = stats.at<int>(i, cv::CC_STAT_AREA);
    if (h >= 5 && h <= H / 12 && w <= W / 8 && area >= 12 && w <= 6 * h && h <= 8 * w) heights.push_back(h);
  }
  if (heights.size() < 20) return out;
  const double ch = flatnessQuantile(heights, 0.5);
  out.charHeight = ch;
  std::vector<uchar> isChar(static_cast<size_t>(n), 0);
  for (int i = 1; i < n; ++i) {
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (h >= 0.4 * ch && h <= 2.6 * ch && w <= 6 * h && w <= W / 8) isChar[static_cast<size_t>(i)] = 255;
  }
  // The ink's plane is written over with the characters, then their
  // bands, and the characters' labels with the bands', as the rows' measure
  // below does.
  cv::Mat& chars = ink;
  folica::banded::forEachRowBand(H, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const int* l = labels.ptr<int>(y);
      uchar* c = chars.ptr<uchar>(y);
      for (int x = 0; x < W; ++x) c[x] = isChar[static_cast<size_t>(l[x])];
    }
  });

  // Lines: characters smeared along the row into bands.
  const int reach = std::max(3, static_cast<int>(std::lround(1.6 * ch)));
  folica::banded::close(chars, chars, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(reach, 1)));
  cv::Mat& lineLabels = labels;
  cv::Mat lineStats, lineCentroids;
  const int m = folica::banded::connectedComponentsWithStats(chars, lineLabels, lineStats, lineCentroids, 8);
  const int bin = std::max(2, static_cast<int>(std::lround(2.0 * ch)));
  for (int i = 1; i < m; ++i) {
    const int x0 = lineStats.at<int>(i, cv::CC_STAT_LEFT), y0 = lineStats.at<int>(i, cv::CC_STAT_TOP);
    const int w = lineStats.at<int>(i, cv::CC_STAT_WIDTH), h = lineStats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (w < 10 * ch) continue;
    // Column by column: the centre of the band's ink; a column taller than
    // two lines means neighbouring lines touched and the band is not one line.
    std::vector<double> binX, binY;
    std::vector<double> centres;
    int merged = 0, columns = 0;
    for (int b0 = x0; b0 < x0 + w; b0 += bin) {
      centres.clear();
      for (int x = b0; x < std::min(x0 + w, b0 + bin); ++x) {
        int top = -1, bottom = -1;
        for (int y = y0; y < y0 + h; ++y)
          if (lineLabels.at<int>(y, x) == i) {
            if (top < 0) top = y;
            bottom = y;
          }
        if (top < 0) continue;
        ++columns;
        if (bottom - top + 1 > 2.2 * ch) ++merged;
        centres.push_back(0.5 * (top + bottom));
      }
      if (centres.size() * 2 < static_cast<size_t>(bin)) continue;
      binX.push_back(b0 + 0.5 * bin);
      binY.push_back(flatnessQuantile(centres, 0.5));
    }
    if (binX.size() < 5 || merged > columns / 5) continue;
    // Least-squares straight line through the centre line.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double k = static_cast<double>(binX.size());
    for (size_t j = 0; j < binX.size(); ++j) {
      sx += binX[j];
      sy += binY[j];
      sxx += binX[j] * binX[j];
      sxy += binX[j] * binY[j];
    }
    const double den = k * sxx - sx * sx;
    if (std::abs(den) < 1e-9) continue;
    const double slope = (k * sxy - sx * sy) / den, icpt = (sy - slope * sx) / k;
    double worst = 0.0;
    for (size_t j = 0; j < binX.size(); ++j) worst = std::max(worst, std::abs(binY[j] - (icpt + slope * binX[j])));
    out.bows.push_back(worst / ch);
    out.slopes.push_back(100.0 * slope);
    out.fits.push_back({binX.front() - 0.5 * bin, binX.back() + 0.5 * bin, icpt + slope * 0.5 * (W - 1), slope});
  }
  out.lines = static_cast<int>(out.bows.size());
  if (!out.bows.empty()) {
    out.p90 = flatnessQuantile(out.bows, 0.9);
    out.median = flatnessQuantile(out.bows, 0.5);
    std::vector<double> tilts;
    for (const double s : out.slopes) tilts.push_back(std::abs(s));
    out.tiltP90 = flatnessQuantile(tilts, 0.9);
  }
  return out;
}

TextFlatness measureRowFlatness(const cv::Mat& image) { return measureRowFlatness(image, nullptr); }

TextFlatness measureRowFlatness(const cv::Mat& image, std::vector<RowCentreLine>* centres) {
  TextFlatness out;
  if (image.empty()) return out;
  cv::Mat ink = inkOf(image, 15);
  const int W = ink.cols, H = ink.rows;
  cv::Mat labels, stats, centroids;
  const int n = folica::banded::connectedComponentsWithStats(ink, labels, stats, centroids, 8);
  std::vector<double> heights;
  std::vector<uchar> candidate(static_cast<size_t>(std::max(n, 1)), 0);
  for (int i = 1; i < n; ++i) {
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    const int area = stats.at<int>(i, cv::CC_STAT_AREA);
    if (h >= 6 && h <= H / 15.0 && w <= W / 10.0 && area >= 12) {
      candidate[static_cast<size_t>(i)] = 1;
      heights.push_back(h);
    }
  }
  if (heights.size() < 50) return out;
  const double ch = flatnessQuantile(heights, 0.5);
  out.charHeight = ch;
  std::vector<uchar> isChar(static_cast<size_t>(n), 0);
  for (int i = 1; i < n; ++i) {
    const int h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (candidate[static_cast<size_t>(i)] && h >= 0.4 * ch && h <= 3.0 * ch) isChar[static_cast<size_t>(i)] = 255;
  }
  // A plane no longer read is written over instead of a new one being
  // made: at 12 MP each is 12 to 46 MB of fresh memory to fault in, a tenth
  // of a measure's time. The ink gives way to the characters, they to their
  // rows, and the characters' labels to the rows'.
  cv::Mat& chars = ink;
  folica::banded::forEachRowBand(H, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const int* l = labels.ptr<int>(y);
      uchar* c = chars.ptr<uchar>(y);
      for (int x = 0; x < W; ++x) c[x] = isChar[static_cast<size_t>(l[x])];
    }
  });
  const int reach = std::max(3, static_cast<int>(std::lround(2.2 * ch)));
  folica::banded::close(chars, chars, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(reach, 1)));
  cv::Mat& rowLabels = labels;
  cv::Mat rowStats, rowCentroids;
  const int m = folica::banded::connectedComponentsWithStats(chars, rowLabels, rowStats, rowCentroids, 8);
  const int window = std::max(3, static_cast<int>(3.0 * ch));
  // Each row is measured on its own; the rows are shared among the cores
  // and their results kept in the rows' order.
  struct Row {
    bool measured = false;
    double bow = 0.0, slope = 0.0;
    FlatnessLine fit;
    RowCentreLine centre;
  };
  std::vector<Row> measuredRows(static_cast<size_t>(std::max(m, 1)));
  const auto measureRow = [&](int i) {
    std::vector<double> count, sumY, cols, centre, smooth, win;
    const int x0 = rowStats.at<int>(i, cv::CC_STAT_LEFT), y0 = rowStats.at<int>(i, cv::CC_STAT_TOP);
    const int w = rowStats.at<int>(i, cv::CC_STAT_WIDTH), h = rowStats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (w < 0.25 * W) return;
    count.assign(static_cast<size_t>(w), 0.0);
    sumY.assign(static_cast<size_t>(w), 0.0);
    for (int y = y0; y < y0 + h; ++y) {
      const int* l = rowLabels.ptr<int>(y) + x0;
      for (int x = 0; x < w; ++x)
        if (l[x] == i) {
          count[static_cast<size_t>(x)] += 1.0;
          sumY[static_cast<size_t>(x)] += y;
        }
    }
    // A row whose ink is typically taller than two rows is two rows run
    // together, not one row to measure.
    cols.clear();
    centre.clear();
    std::vector<double> filled;
    for (int x = 0; x < w; ++x)
      if (count[static_cast<size_t>(x)] > 0) {
        filled.push_back(count[static_cast<size_t>(x)]);
        cols.push_back(x0 + x);
        centre.push_back(sumY[static_cast<size_t>(x)] / count[static_cast<size_t>(x)]);
      }
    if (cols.size() < 2 || flatnessQuantile(filled, 0.5) > 2.2 * ch) return;
    const int k = static_cast<int>(cols.size());
    smooth.resize(cols.size());
    // The running median over a window that slides one column at a time:
    // the window is kept in order, each step dropping the column leaving it
    // and placing the one entering, instead of copying the window and
    // selecting its median afresh for every column. The median is read
    // between the same two order statistics, in the same arithmetic, as the
    // quantile reads it.
    win.clear();
    int from = 0, to = 0;
    for (int j = 0; j < k; ++j) {
      const int lo = std::max(0, j - window / 2), hi = std::min(k, j + window / 2 + 1);
      for (; from < lo; ++from)
        win.erase(std::lower_bound(win.begin(), win.end(), centre[static_cast<size_t>(from)]));
      for (; to < hi; ++to) {
        const double v = centre[static_cast<size_t>(to)];
        win.insert(std::upper_bound(win.begin(), win.end(), v), v);
      }
      const double p = 0.5 * (static_cast<double>(win.size()) - 1.0);
      const size_t a = static_cast<size_t>(std::floor(p));
      const size_t b = std::min(a + 1, win.size() - 1);
      smooth[static_cast<size_t>(j)] = win[a] + (p - static_cast<double>(a)) * (win[b] - win[a]);
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int j = 0; j < k; ++j) {
      sx += cols[static_cast<size_t>(j)];
      sy += smooth[static_cast<size_t>(j)];
      sxx += cols[static_cast<size_t>(j)] * cols[static_cast<size_t>(j)];
      sxy += cols[static_cast<size_t>(j)] * smooth[static_cast<size_t>(j)];
    }
    const double den = k * sxx - sx * sx;
    if (std::abs(den) < 1e-9) return;
    const double slope = (k * sxy - sx * sy) / den, icpt = (sy - slope * sx) / k;
    double lo = 0.0, hi = 0.0;
    for (int j = 0; j < k; ++j) {
      const double r = smooth[static_cast<size_t>(j)] - (icpt + slope * cols[static_cast<size_t>(j)]);
      lo = j == 0 ? r : std::min(lo, r);
      hi = j == 0 ? r : std::max(hi, r);
    }
    Row& row = measuredRows[static_cast<size_t>(i)];
    row.bow = (hi - lo) / ch;
    row.slope = 100.0 * slope;
    row.fit = {cols.front(), cols.back() + 1.0, icpt + slope * 0.5 * (W - 1), slope};
    row.measured = true;
    if (centres != nullptr) row.centre = {cols, smooth, filled, slope, icpt};
  };
  if (m > 1) processingParallelFor(m - 1, [&](int k) { measureRow(k + 1); }, 2);
  for (const Row& row : measuredRows)
    if (row.measured) {
      out.bows.push_back(row.bow);
      out.slopes.push_back(row.slope);
      out.fits.push_back(row.fit);
      if (centres != nullptr) centres->push_back(row.centre);
    }
  out.lines = static_cast<int>(out.bows.size());
  if (!out.bows.empty()) {
    out.p90 = flatnessQuantile(out.bows, 0.9);
    out.median = flatnessQuantile(out.bows, 0.5);
    std::vector<double> tilts;
    for (const double s : out.slopes) tilts.push_back(std::abs(s));
    out.tiltP90 = flatnessQuantile(tilts, 0.9);
  }
  return out;
}

}  // namespace varnel::bookscan
