/*
 * Finds printed text rows on a page image and measures how straight and level their glyph bottoms
 * run. A cleaned ink mask is closed into line boxes, each box is split into glyphs, and each glyph
 * is sampled at ink pixels that are carried from the established grid into a candidate grid. The
 * audit then fits a line and a parabola through the glyphs of each row. Without a candidate it
 * judges rows against fixed limits; with one, it compares each row before and after the change.
 * Lengths used to find ink, lines and glyphs scale with page width, while the audit's curvature
 * limits scale separately, per thousand pixels.
 */
#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/book_math.h"
#include "bookscan/bands/rigid_bands.h"
#include "bookscan/control/processing.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan {

namespace {

// Every length of the guard is tuned at 1311 px page width and scales with it.
struct GuardScale {
  double s;
  explicit GuardScale(int width) : s(width / 1311.0) {}
  // Never below 1, so kernels and margins stay usable on narrow pages: at 655 px, 3 scales to
  // about 1.5 and rounds to 1.
  int operator()(double a) const { return std::max(1, detail::roundEven(a * s)); }
};

struct LineBox {
  int x, y, w, h;
};

// The ink mask with specks (too small or too flat for a glyph stroke) removed.
cv::Mat guardInk(const cv::Mat& page, const GuardScale& L) {
  cv::Mat gray, ink;
  cv::cvtColor(page, gray, cv::COLOR_BGR2GRAY);
  // The threshold window must be odd, hence the low bit set below: a page 2622 px wide gives 102,
  // which becomes 103.
  const int nearest = detail::roundEven(51.0 * L.s);
  const int block = nearest < 2 ? 1 : (nearest | 1);
  folica::banded::adaptiveThreshold(gray, ink, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY_INV,
                        block, 12);
  cv::Mat labels, stats, centroids;
  const int n = folica::banded::connectedComponentsWithStats(ink, labels, stats, centroids, 8);
  // Area grows with the square of the scale: 8 pixels at 1311 px width, 32 at twice that, and not
  // less than 6 on small pages.
  const int minArea = std::max(6, detail::roundEven(8.0 * L.s * L.s));
  const int minHeight = L(5);
  // Indexed by label. Label 0 is the background and keeps its 0, so the loop over components
  // starts at 1.
  std::vector<uchar> keep(static_cast<size_t>(n), 0);
  for (int k = 1; k < n; ++k)
    keep[static_cast<size_t>(k)] =
        stats.at<int>(k, cv::CC_STAT_AREA) >= minArea && stats.at<int>(k, cv::CC_STAT_HEIGHT) >= minHeight
            ? 255
            : 0;
  for (int y = 0; y < ink.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    uchar* p = ink.ptr<uchar>(y);
    for (int x = 0; x < ink.cols; ++x) p[x] = keep[static_cast<size_t>(l[x])];
  }
  return ink;
}

// Returns one box per text line, ordered from the top down. Closing smears neighbouring glyphs
// into one component, and the size limits then drop rules, specks and pictures that do not have a
// line's proportions.
std::vector<LineBox> mergedLines(const cv::Mat& ink, const GuardScale& L) {
  const int W = ink.cols, H = ink.rows;
  cv::Mat lines = ink.clone();
  // Blanking both side margins keeps dark page edges from being closed into a line. The cap at W
  // keeps the column ranges valid, and the work is done on a clone because the caller still reads
  // glyphs from the ink mask.
  const int m = std::min(L(25), W);
  lines.colRange(0, m).setTo(0);
  lines.colRange(std::max(0, W - m), W).setTo(0);
  cv::morphologyEx(lines, lines, cv::MORPH_CLOSE,
                   cv::getStructuringElement(cv::MORPH_RECT, cv::Size(L(19), L(3))));
  cv::Mat labels, stats, centroids;
  const int n = folica::banded::connectedComponentsWithStats(lines, labels, stats, centroids, 8);
  std::vector<LineBox> boxes;
  for (int k = 1; k < n; ++k) {
    const LineBox b{stats.at<int>(k, cv::CC_STAT_LEFT), stats.at<int>(k, cv::CC_STAT_TOP),
                    stats.at<int>(k, cv::CC_STAT_WIDTH), stats.at<int>(k, cv::CC_STAT_HEIGHT)};
    if (b.w > L(150) && b.h >= L(22) && b.h <= L(85) && b.y > 0.04 * H && b.y + b.h < 0.94 * H)
      boxes.push_back(b);
  }
  // Sorting by top edge lets the loop below compare each box with the last merged one only.
  std::sort(boxes.begin(), boxes.end(), [](const LineBox& a, const LineBox& b) { return a.y < b.y; });
  const int g = L(10);
  std::vector<LineBox> merged;
  for (const LineBox& b : boxes) {
    if (!merged.empty()) {
      LineBox& l = merged.back();
      const int overlap = std::min(b.y + b.h, l.y + l.h) - std::max(b.y, l.y);
      const bool sideBySide = b.x >= l.x + l.w - g || l.x >= b.x + b.w - g;
      // Pieces of one line join if their tops nearly agree, or if they overlap enough in height
      // and lie beside each other. At scale 1, boxes 60 high with tops at 100 and 118 miss the
      // first test, but overlap by 42, more than 36, so they join when side by side.
      if (std::abs(b.y - l.y) <= L(16) || (overlap > 0.6 * std::min(b.h, l.h) && sideBySide)) {
        const int x0 = std::min(b.x, l.x), y0 = std::min(b.y, l.y);
        const int x1 = std::max(b.x + b.w, l.x + l.w), y1 = std::max(b.y + b.h, l.y + l.h);
        l = {x0, y0, x1 - x0, y1 - y0};
        continue;
      }
    }
    merged.push_back(b);
  }
  return merged;
}

}  // namespace

// The smallest grid that leaves a page as it is: each corner holds its own position as (x, y) in
// the range -1 to 1.
cv::Mat identityGrid() {
  cv::Mat grid(2, 2, CV_32FC2);
  grid.at<cv::Vec2f>(0, 0) = {-1.f, -1.f};
  grid.at<cv::Vec2f>(0, 1) = {1.f, -1.f};
  grid.at<cv::Vec2f>(1, 0) = {-1.f, 1.f};
  grid.at<cv::Vec2f>(1, 1) = {1.f, 1.f};
  return grid;
}

// Rows come back only with at least five usable glyphs, and each glyph's samples and mapped lists
// match index by index. Both are in page pixels.
std::vector<GuardInkRow> guardRows(const cv::Mat& page, const cv::Mat& candidateGrid,
                                   const cv::Mat& establishedGrid) {
  const int W = page.cols, H = page.rows;
  const GuardScale L(W);
  const cv::Mat ink = guardInk(page, L);
  const std::vector<LineBox> lines = mergedLines(ink, L);
  std::vector<GuardInkRow> out;
  const int g = L(10), p = L(3);
  const cv::Mat glyphKernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(L(5), L(2)));
  for (const LineBox& line : lines) {
    processingCheckpoint();
    const int y0 = std::max(0, line.y - p), y1 = std::min(H, line.y + p + line.h);
    if (y1 <= y0) continue;
    // A copy, so that the closing sees a constant border instead of the rows
    // around the band.
    const cv::Mat band = ink.rowRange(y0, y1).clone();
    cv::Mat closed;
    cv::morphologyEx(band, closed, cv::MORPH_CLOSE, glyphKernel);
    cv::Mat labels, stats, centroids;
    const int n = folica::banded::connectedComponentsWithStats(closed, labels, stats, centroids, 8);
    if (n < 2) continue;
    GuardInkRow row;
    row.top = y0;
    row.bottom = y1 - 1;
    // The allowance over the line's own height covers the padding of the band; the second limit
    // holds for tall merged lines.
    const int maxHeight = std::min(L(8) + line.h, L(80));
    for (int k = 1; k < n; ++k) {
      const int gl = stats.at<int>(k, cv::CC_STAT_LEFT), gt = stats.at<int>(k, cv::CC_STAT_TOP);
      const int gw = stats.at<int>(k, cv::CC_STAT_WIDTH), gh = stats.at<int>(k, cv::CC_STAT_HEIGHT);
      // Drops punctuation, joined words and anything reaching outside the line's box, since the
      // band spans the full page width and may hold ink beside the line.
      if (gw < L(18) || gw > L(75) || gh < L(28) || gh > maxHeight || gl < line.x - g ||
          gl + gw > line.x + line.w + g)
        continue;
      std::vector<cv::Point> pixels;
      int firstRow = -1, lastRow = -1;
      for (int py = 0; py < gh; ++py) {
        // Pixels come from the unclosed band, so samples lie on real ink and not on gaps the
        // closing filled.
        const uchar* src = band.ptr<uchar>(gt + py) + gl;
        for (int px = 0; px < gw; ++px)
          if (src[px]) {
            pixels.emplace_back(px, py);
            if (firstRow < 0) firstRow = py;
            lastRow = py;
          }
      }
      if (pixels.empty()) continue;
      // Thins large glyphs to roughly 64 to 127 samples: 1000 pixels give a step of 15 and 67
      // samples. The top and bottom ink rows are then added whole, so thinning cannot change the
      // measured height.
      const size_t step = std::max<size_t>(1, pixels.size() / 64);
      GuardGlyph glyph;
      auto addSample = [&](const cv::Point& q) {
        // The column is already a page column, but the row counts from the top of the band and
        // needs y0 added.
        glyph.samples.emplace_back(gl + q.x, y0 + gt + q.y);
      };
      for (size_t i = 0; i < pixels.size(); i += step) addSample(pixels[i]);
      for (const cv::Point& q : pixels)
        if (q.y == firstRow) addSample(q);
      for (const cv::Point& q : pixels)
        if (q.y == lastRow) addSample(q);
      bool lost = false;
      glyph.mapped.reserve(glyph.samples.size());
      for (const cv::Point2d& s : glyph.samples) {
        const double u = s.x / (W - 1), v = s.y / (H - 1);
        // The value the established grid holds at the sample is looked up in the candidate grid;
        // the place found is where the candidate puts the same content. One sample without an
        // answer discards the whole glyph.
        const cv::Point2d target = meshRead(establishedGrid, u, v);
        cv::Point2d uv(u, v);
        if (!qualityInvert(candidateGrid, target, uv)) {
          lost = true;
          break;
        }
        const cv::Point2d m(uv.x * (W - 1), uv.y * (H - 1));
        glyph.mapped.push_back(m);
        row.top = std::min({row.top, s.y, m.y});
        row.bottom = std::max({row.bottom, s.y, m.y});
      }
      if (!lost) row.glyphs.push_back(std::move(glyph));
    }
    if (row.glyphs.size() < 5) continue;
    std::vector<double> heights;
    heights.reserve(row.glyphs.size());
    for (const GuardGlyph& gg : row.glyphs) {
      std::vector<double> ys;
      for (const cv::Point2d& s : gg.samples) ys.push_back(s.y);
      heights.push_back(quantile(ys, 0.99) - quantile(ys, 0.01) + 1.0);
    }
    // Glyphs clearly shorter than the row's median are left out so that the row compares like with
    // like: with a median of 40 the limit is 32.8, so 32 goes and 33 stays. The count is checked
    // again afterwards.
    const double M = quantile(heights, 0.5);
    std::vector<GuardGlyph> kept;
    for (GuardGlyph& gg : row.glyphs) {
      double lo = 1e300, hi = -1e300;
      for (const cv::Point2d& s : gg.samples) {
        lo = std::min(lo, s.y);
        hi = std::max(hi, s.y);
      }
      if (hi - lo + 1.0 >= 0.82 * M) kept.push_back(std::move(gg));
    }
    if (kept.size() < 5) continue;
    row.glyphs = std::move(kept);
    out.push_back(std::move(row));
  }
  return out;
}

namespace {

// Six rounds of reweighted least squares; a failed solve reads as zero
// coefficients rather than an out-of-range element.
std::vector<double> robustGuardFit(const std::vector<double>& t, const std::vector<double>& y,
                                   int degree) {
  // Wraps y without copying, so y must outlive this header and the fit must only read it.
  const cv::Mat targets(static_cast<int>(y.size()), 1, CV_64F, const_cast<double*>(y.data()));
  std::vector<double> w(t.size(), 1.0);
  std::vector<double> c(static_cast<size_t>(degree) + 1, 0.0);
  for (int pass = 0; pass < 6; ++pass) {
    const cv::Mat coefficients = fit(t, targets, degree, w);
    for (int k = 0; k <= degree; ++k)
      c[static_cast<size_t>(k)] = coefficients.rows > k ? coefficients.at<double>(k) : 0.0;
    std::vector<double> r(t.size());
    for (size_t k = 0; k < t.size(); ++k) {
      double v = 0.0, p = 1.0;
      for (int d = 0; d <= degree; ++d, p *= t[k]) v += c[static_cast<size_t>(d)] * p;
      r[k] = y[k] - v;
    }
    const double med = quantile(r, 0.5);
    std::vector<double> dev(r.size());
    for (size_t k = 0; k < r.size(); ++k) dev[k] = std::abs(r[k] - med);
    // The median deviation, scaled to match a standard deviation for normal noise, resists
    // outliers. The floor of 0.8 px stops a nearly perfect row from punishing tiny residuals.
    const double sigma = std::max(0.8, 1.4826 * quantile(dev, 0.5));
    // Full weight up to two sigma, then falling with distance: at sigma 0.8 a residual of 3.2 px
    // weighs 0.5.
    for (size_t k = 0; k < r.size(); ++k) w[k] = std::min(1.0, 2.0 * sigma / std::max(0.001, std::abs(r[k])));
  }
  return c;
}

}  // namespace

GuardRowMetric guardMetric(const std::vector<std::vector<cv::Point2d>>& glyphs) {
  std::vector<cv::Point2d> P;
  P.reserve(glyphs.size());
  for (const auto& set : glyphs) {
    std::vector<double> xs, ys;
    xs.reserve(set.size());
    ys.reserve(set.size());
    for (const cv::Point2d& q : set) {
      xs.push_back(q.x);
      ys.push_back(q.y);
    }
    P.emplace_back(quantile(xs, 0.5), quantile(ys, 0.99));
  }
  double xmin = 1e9, xmax = -1e9;
  for (const cv::Point2d& q : P) {
    xmin = std::min(xmin, q.x);
    xmax = std::max(xmax, q.x);
  }
  GuardRowMetric m;
  m.centerX = (xmin + xmax) / 2.0;
  // Positions are scaled to -1 to 1 across the row, which makes the quadratic coefficient the bow
  // in pixels between the centre and the mean of the ends. The minimum of 1 avoids dividing by
  // zero.
  m.halfSpan = std::max(1.0, (xmax - xmin) / 2.0);
  std::vector<double> t, y;
  for (const cv::Point2d& q : P) {
    t.push_back((q.x - m.centerX) / m.halfSpan);
    y.push_back(q.y);
  }
  const std::vector<double> a = robustGuardFit(t, y, 1);
  const std::vector<double> b = robustGuardFit(t, y, 2);
  m.curvature = std::abs(b[2]);
  // The linear coefficient is pixels per half span, so it is divided back: 5 px over a half span
  // of 500 is about 0.57 degrees.
  m.tiltDegrees = std::abs(std::atan(a[1] / m.halfSpan) * 180.0 / M_PI);
  m.slope = b[1];
  m.bend = b[2];
  return m;
}

// Pages that are not 8-bit three-channel, or are under 600 px wide, return the default audit with
// no report text. An empty candidate grid selects the check against fixed limits.
EstablishedRowAudit auditEstablishedTextRows(const cv::Mat& page, const cv::Mat& establishedGrid,
                                             const cv::Mat& candidateGrid) {
  EstablishedRowAudit audit;
  if (page.type() != CV_8UC3 || page.cols < 600) return audit;
  const bool withCandidate = !candidateGrid.empty();
  const std::vector<GuardInkRow> rows =
      guardRows(page, withCandidate ? candidateGrid : establishedGrid, establishedGrid);
  audit.rows = static_cast<int32_t>(rows.size());
  const double w = page.cols / 1000.0;
  // At least 1.0 even for an empty set, so the ratio below never divides by zero.
  auto glyphHeight = [](const std::vector<cv::Point2d>& points) {
    if (points.empty()) return 1.0;
    std::vector<double> ys;
    for (const cv::Point2d& q : points) ys.push_back(q.y);
    return quantile(ys, 0.99) - quantile(ys, 0.01) + 1.0;
  };
  for (const GuardInkRow& row : rows) {
    std::vector<std::vector<cv::Point2d>> S, M;
    for (const GuardGlyph& g : row.glyphs) {
      S.push_back(g.samples);
      M.push_back(g.mapped);
    }
    const GuardRowMetric mS = guardMetric(S);
    bool failed = false;
    if (!withCandidate) {
      // On a page 2000 px wide the bow limit is 6 px.
      failed = mS.curvature > 3.0 * w || mS.tiltDegrees > 0.75;
    } else {
      for (const GuardGlyph& g : row.glyphs) {
        for (const cv::Point2d& q : g.mapped)
          if (q.x < 0 || q.y < 0 || q.x >= page.cols || q.y >= page.rows) failed = true;
        // A glyph may change height by a fifth either way: one of 40 px may come out between 32
        // and 48.
        const double ratio = glyphHeight(g.mapped) / glyphHeight(g.samples);
        if (ratio < 0.8 || ratio > 1.2) failed = true;
      }
      const GuardRowMetric mM = guardMetric(M);
      // A row that was already poor is allowed a little more than it had, not held to the fixed
      // limit. At 2000 px, a bow of 4 px may grow to 6.5, and a tilt of 0.5 degrees to 0.85.
      if (mM.curvature > std::max(3.0 * w, mS.curvature + 1.25 * w) ||
          mM.tiltDegrees > std::max(0.75, mS.tiltDegrees + 0.35))
        failed = true;
    }
    // A row counts once, however many of its checks fail.
    if (failed) ++audit.defects;
  }
  audit.report = "established-source-row-selection-v1 rows=" + std::to_string(audit.rows) +
                 (withCandidate ? " regressed=" : " defects=") + std::to_string(audit.defects);
  return audit;
}

}  // namespace varnel::bookscan
