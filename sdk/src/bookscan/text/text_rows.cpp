// Row fits, the text-row finder, residual mesh mapping and inversion, and the
// comparison of two candidate page grids by their text rows.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/processing.h"
#include "bookscan/text/page_memo.h"
#include "bookscan/text/text_lines.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan {

// ---- Row fits ------------------------------------------------------------------

double quantile(std::vector<double> values, double q) {
  // An empty list gives 0, so callers that need real evidence test the sample count themselves, as
  // glyphInk does with its minimum of 80.
  if (values.empty()) return 0.0;
  // The sort works on the by-value copy. robustBaselineFit depends on that: it reads its residuals
  // by point index after taking their median here.
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  // The position falls between two sorted values and is interpolated. For 1, 2, 3, 10 at q = 0.5
  // it is 1.5, so i = 1, j = 2 and the result is 2.5. At q = 1 both indices are the last and the
  // result is the maximum, which compareTextGeometry uses.
  const double pos = static_cast<double>(n - 1) * q;
  const size_t i = std::min(n - 1, static_cast<size_t>(std::max(0.0, pos)));
  const size_t j = std::min(n - 1, i + 1);
  return values[i] + (values[j] - values[i]) * (pos - static_cast<double>(i));
}

namespace {

// Minimum-norm least squares of a tall system with few unknowns, as the
// singular value decomposition gives it: Householder reflections reduce the
// n x m system to its m x m triangle, whose own decomposition (one-sided
// Jacobi) gives the singular values of the whole. Values at or below twice
// the machine epsilon times their sum count as zero, the rule of OpenCV's
// solver, so a row of repeated abscissae still gives its shortest solution.
// The row fits of the text stages call this tens of thousands of times per
// page on systems of a few dozen equations; the general solver spends most
// of that time allocating.
constexpr int kMaxUnknowns = 8;

// Needs n >= m and m <= kMaxUnknowns, since the diagonal is read at row j and the Jacobi stage
// uses fixed arrays. x must have room for m x k values and is filled row-major, one row per
// unknown; fit checks these limits before it calls.
bool smallLeastSquares(std::vector<double>& a, int n, int m, std::vector<double>& b, int k, double* x) {
  // a: n x m, b: n x k, both row-major; both are overwritten.
  for (int j = 0; j < m; ++j) {
    double norm = 0.0;
    for (int i = j; i < n; ++i) norm += a[static_cast<size_t>(i) * m + j] * a[static_cast<size_t>(i) * m + j];
    norm = std::sqrt(norm);
    // A column with nothing left below the diagonal needs no reflection. It leaves a zero on the
    // diagonal, which the singular value threshold deals with later.
    if (norm == 0.0) continue;
    const double head = a[static_cast<size_t>(j) * m + j];
    // alpha takes the sign opposite to head, so head - alpha adds two magnitudes and loses no
    // digits to cancellation. For a column (3, 4): norm 5, alpha -5, v = (8, 4) and vv = 2 * 5 * 8
    // = 80, and the reflection turns the column into (-5, 0).
    const double alpha = head > 0 ? -norm : norm;
    // v = x - alpha e1, kept in place below the diagonal; v'v = 2 norm (norm + |head|).
    a[static_cast<size_t>(j) * m + j] = head - alpha;
    const double vv = 2.0 * norm * (norm + std::abs(head));
    if (vv == 0.0) {
      a[static_cast<size_t>(j) * m + j] = alpha;
      continue;
    }
    // Applies I - 2vv'/(v'v) to one column of a or b in place. The stride is that matrix's column
    // count, because both are stored by rows.
    auto reflect = [&](double* column, int stride) {
      double dot = 0.0;
      for (int i = j; i < n; ++i) dot += a[static_cast<size_t>(i) * m + j] * column[static_cast<size_t>(i) * stride];
      const double f = 2.0 * dot / vv;
      for (int i = j; i < n; ++i) column[static_cast<size_t>(i) * stride] -= f * a[static_cast<size_t>(i) * m + j];
    };
    for (int c = j + 1; c < m; ++c) reflect(a.data() + c, m);
    for (int c = 0; c < k; ++c) reflect(b.data() + c, k);
    // The diagonal held the first element of v while the other columns were reflected. Writing
    // alpha any earlier would corrupt those reflections.
    a[static_cast<size_t>(j) * m + j] = alpha;
  }
  // R (m x m, upper triangle of a) = U S V'. One-sided Jacobi on the columns
  // of R: rotate pairs until orthogonal, accumulating the rotations in V.
  double u[kMaxUnknowns][kMaxUnknowns] = {}, v[kMaxUnknowns][kMaxUnknowns] = {};
  for (int i = 0; i < m; ++i) {
    v[i][i] = 1.0;
    // Only the upper triangle is copied, as the entries of a below the diagonal still hold the
    // reflection vectors and not zeros.
    for (int j = i; j < m; ++j) u[i][j] = a[static_cast<size_t>(i) * m + j];
  }
  // One rotation can disturb pairs made orthogonal before it, so the sweeps repeat until one
  // passes without a rotation, with 60 as the upper limit.
  for (int sweep = 0; sweep < 60; ++sweep) {
    bool rotated = false;
    for (int p = 0; p < m - 1; ++p)
      for (int q = p + 1; q < m; ++q) {
        double alpha = 0.0, beta = 0.0, gamma = 0.0;
        for (int i = 0; i < m; ++i) {
          alpha += u[i][p] * u[i][p];
          beta += u[i][q] * u[i][q];
          gamma += u[i][p] * u[i][q];
        }
        // Pairs already orthogonal to working precision are skipped. The test for zero also keeps
        // gamma out of the division below, for instance when one of the columns is all zeros.
        if (gamma == 0.0 || std::abs(gamma) <= 1e-15 * std::sqrt(alpha * beta)) continue;
        rotated = true;
        const double zeta = (beta - alpha) / (2.0 * gamma);
        // This is the smaller root of t^2 + 2 zeta t - 1 = 0, which keeps the rotation within 45
        // degrees. Columns of equal length give zeta = 0, t = 1 and c = s = 0.707.
        const double t = (zeta >= 0 ? 1.0 : -1.0) / (std::abs(zeta) + std::sqrt(1.0 + zeta * zeta));
        const double c = 1.0 / std::sqrt(1.0 + t * t), s = c * t;
        for (int i = 0; i < m; ++i) {
          const double up = u[i][p], uq = u[i][q];
          u[i][p] = c * up - s * uq;
          u[i][q] = s * up + c * uq;
          // V gets the same rotation as u, which keeps u = R V true throughout; the solution step
          // below relies on it.
          const double vp = v[i][p], vq = v[i][q];
          v[i][p] = c * vp - s * vq;
          v[i][q] = s * vp + c * vq;
        }
      }
    if (!rotated) break;
  }
  double sigma[kMaxUnknowns], sum = 0.0;
  for (int j = 0; j < m; ++j) {
    double norm = 0.0;
    for (int i = 0; i < m; ++i) norm += u[i][j] * u[i][j];
    // Once the columns are orthogonal their lengths are the singular values. They come in no
    // particular order, which does no harm because the threshold uses their sum.
    sigma[j] = std::sqrt(norm);
    sum += sigma[j];
  }
  const double threshold = sum * 2.0 * std::numeric_limits<double>::epsilon();
  for (int i = 0; i < m * k; ++i) x[i] = 0.0;
  for (int j = 0; j < m; ++j) {
    // Directions without support in the data are left out, which is what makes the solution the
    // shortest one. The negated comparison also skips a NaN, and an all-zero system has threshold
    // 0 and leaves x at zero.
    if (!(sigma[j] > threshold)) continue;
    // x += v_j (u_j' c) / sigma_j^2, with u_j = R's rotated column (sigma_j times the unit vector).
    const double inv = 1.0 / (sigma[j] * sigma[j]);
    for (int c = 0; c < k; ++c) {
      double dot = 0.0;
      // After the reflections the first m rows of b hold the part of the targets the unknowns can
      // reach. The rows below hold the residual and are not needed.
      for (int i = 0; i < m; ++i) dot += u[i][j] * b[static_cast<size_t>(i) * k + c];
      const double f = dot * inv;
      for (int i = 0; i < m; ++i) x[i * k + c] += v[i][j] * f;
    }
  }
  return true;
}

}  // namespace

// Fits one polynomial per target column and returns a (degree + 1) x k matrix of doubles, constant
// term in the first row. An empty matrix means that no fit was possible, and polyValue reads such
// a matrix as 0. The weights multiply the equations, so their squares weigh the squared residuals.
cv::Mat fit(const std::vector<double>& xs, const cv::Mat& targets, int degree,
            const std::vector<double>& weights) {
  const int n = static_cast<int>(xs.size());
  // Fewer points than unknowns leave the fit undetermined; a short weight
  // list would be read past its end.
  if (degree < 0 || n < degree + 1 || targets.rows != n) return {};
  if (!weights.empty() && weights.size() < xs.size()) return {};
  const int m = degree + 1;
  // Channels count as further columns, so a two-channel target column gives two independent
  // polynomials from one decomposition.
  const int k = targets.cols * targets.channels();
  if (m > kMaxUnknowns || k < 1) return {};
  cv::Mat b64;
  targets.convertTo(b64, CV_64F);
  // The buffers belong to the thread and keep their capacity from call to call, which saves
  // allocations and lets threads fit at the same time. Their contents are rewritten on each call,
  // because the solver destroys them.
  thread_local std::vector<double> a, b;
  a.resize(static_cast<size_t>(n) * m);
  b.resize(static_cast<size_t>(n) * k);
  for (int i = 0; i < n; ++i) {
    const double w = weights.empty() ? 1.0 : weights[static_cast<size_t>(i)];
    double p = 1.0;
    for (int j = 0; j < m; ++j) {
      a[static_cast<size_t>(i) * m + j] = w * p;
      p *= xs[static_cast<size_t>(i)];
    }
    const double* t = b64.ptr<double>(i);
    for (int c = 0; c < k; ++c) b[static_cast<size_t>(i) * k + c] = t[c] * w;
  }
  cv::Mat X(m, k, CV_64F);
  if (!smallLeastSquares(a, n, m, b, k, X.ptr<double>())) return {};
  return X;
}

double polyValue(const cv::Mat& c, double x) {
  if (c.empty()) return 0.0;
  double p = 0.0;
  // Horner's scheme from the highest power down. It reads column 0, so for a fit of several
  // targets the value is that of the first one.
  for (int k = c.rows - 1; k >= 0; --k) p = p * x + c.at<double>(k, 0);
  return p;
}

namespace {

void rowColumns(const TextRow& row, double width, std::vector<double>& xs, cv::Mat& ys) {
  xs.resize(row.size());
  ys.create(static_cast<int>(row.size()), 1, CV_64F);
  for (size_t i = 0; i < row.size(); ++i) {
    // Maps 0..width to -1..1, so that the powers up to the cubic stay of similar size. With width
    // 1000, x = 750 becomes 0.5. Coefficients from these fits can only be evaluated at abscissae
    // mapped the same way, as bendRms and cubicSpread do.
    xs[i] = row[i].x / width * 2.0 - 1.0;
    ys.at<double>(static_cast<int>(i), 0) = row[i].y;
  }
}

}  // namespace

cv::Mat rowFit(const TextRow& row, double width, int degree) {
  std::vector<double> xs;
  cv::Mat ys;
  rowColumns(row, width, xs, ys);
  return fit(xs, ys, degree, {});
}

// Returns the row's cubic with its best straight line removed, so height and tilt drop out and the
// bend remains. The line is fitted to the cubic's values at the row's own points. Fewer than four
// points give an empty matrix.
cv::Mat curvature(const TextRow& row, double width) {
  std::vector<double> xs;
  cv::Mat ys;
  rowColumns(row, width, xs, ys);
  cv::Mat c = fit(xs, ys, 3, {});
  if (c.empty()) return {};
  cv::Mat v(ys.rows, 1, CV_64F);
  for (int i = 0; i < ys.rows; ++i) v.at<double>(i, 0) = polyValue(c, xs[static_cast<size_t>(i)]);
  const cv::Mat l = fit(xs, v, 1, {});
  if (l.empty()) return {};
  // A straight line has a constant and a linear term and no more, so the quadratic and cubic
  // coefficients stay as fitted.
  c.at<double>(0, 0) -= l.at<double>(0, 0);
  c.at<double>(1, 0) -= l.at<double>(1, 0);
  return c;
}

// Iteratively reweighted least squares: a plain fit first, then four fits in which points far from
// the previous curve count for less. Stray heights, such as a strip that caught a descender, thus
// pull the curve less.
cv::Mat robustBaselineFit(const TextRow& row, double width, int degree) {
  std::vector<double> xs;
  cv::Mat ys;
  rowColumns(row, width, xs, ys);
  std::vector<double> w(xs.size(), 1.0);
  cv::Mat R = fit(xs, ys, degree, w);
  for (int pass = 1; pass < 5; ++pass) {
    std::vector<double> r(xs.size());
    for (size_t i = 0; i < xs.size(); ++i)
      r[i] = std::abs(ys.at<double>(static_cast<int>(i), 0) - polyValue(R, xs[i]));
    // The factor 1.4826 turns the median absolute residual into a standard deviation for normally
    // distributed errors. The floor of 0.6 pixels keeps a nearly perfect row from treating tiny
    // deviations as outliers.
    const double s = xs.empty() ? 0.6 : std::max(0.6, 1.4826 * quantile(r, 0.5));
    const double c = 1.5 * s;
    // The square root is taken because fit applies the weight to the equation, which squares it in
    // the error. With s = 0.6 the limit c is 0.9, so a residual of 3.6 gives 0.25 and a stored
    // weight of 0.5. The 0.01 avoids a division by zero.
    for (size_t i = 0; i < xs.size(); ++i) w[i] = std::sqrt(std::min(1.0, c / std::max(r[i], 0.01)));
    R = fit(xs, ys, degree, w);
  }
  return R;
}

// Root mean square, in pixels, of the curvature polynomial over the row's points. A straight row
// gives about 0 even when it is tilted; a row too short for a cubic gives exactly 0.
double bendRms(const TextRow& row, double width) {
  if (row.empty()) return 0.0;
  const cv::Mat b = curvature(row, width);
  if (b.empty()) return 0.0;
  double sum = 0.0;
  for (const auto& p : row) {
    const double v = polyValue(b, p.x / width * 2.0 - 1.0);
    sum += v * v;
  }
  return std::sqrt(sum / static_cast<double>(row.size()));
}

// Standard deviation of the fitted cubic's heights. Unlike bendRms it keeps the tilt, so a
// straight but sloping row scores above zero. It measures how far a row is from level.
double cubicSpread(const TextRow& row, double width) {
  if (row.empty()) return 0.0;
  const cv::Mat c = rowFit(row, width, 3);
  if (c.empty()) return 0.0;
  double s = 0.0, s2 = 0.0;
  for (const auto& p : row) {
    const double v = polyValue(c, p.x / width * 2.0 - 1.0);
    s += v;
    s2 += v * v;
  }
  const double n = static_cast<double>(row.size());
  const double m = s / n;
  // Rounding can push the variance of a perfectly level row slightly below zero, which the square
  // root would turn into NaN.
  return std::sqrt(std::max(0.0, s2 / n - m * m));
}

double meanRowY(const TextRow& row) {
  double s = 0.0;
  for (const auto& p : row) s += p.y;
  return row.empty() ? 0.0 : s / static_cast<double>(row.size());
}

int inkComponents(const cv::Mat& page, cv::Mat& labels, cv::Mat& stats) {
  cv::Mat gray, ink, centroids;
  cv::cvtColor(page, gray, cv::COLOR_BGR2GRAY);
  // The inversion makes dark print the foreground. Otsu's method picks the threshold from the
  // whole page, the limitation that localTextInk is there for.
  cv::threshold(gray, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  return folica::banded::connectedComponentsWithStats(ink, labels, stats, centroids, 8);
}

// Marks the labels that could be print and appends letter heights to the list without clearing it.
// Label 0 is the background and stays unmarked; the list has at least one entry even for a count
// of 0.
std::vector<uchar> glyphSizeComponents(const cv::Mat& stats, int count, std::vector<double>& heights) {
  std::vector<uchar> keep(static_cast<size_t>(std::max(count, 1)), 0);
  for (int i = 1; i < count; ++i) {
    const int a = stats.at<int>(i, cv::CC_STAT_AREA);
    const int h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH);
    // The limits for the mask are wider than those for the heights below. A mark 5 pixels high
    // with an area of 10 stays in the ink but has no say in the median glyph height.
    if (a < 3 || a > 3000 || h < 3 || h > 60 || w > 80) continue;
    keep[static_cast<size_t>(i)] = 1;
    if (h >= 9 && h <= 45 && a >= 30) heights.push_back(h);
  }
  return keep;
}

std::string fixed6(double value) {
  // The largest double has 309 digits before the point; with a sign, the point and six decimals
  // that is 317 characters, so finite values fit.
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return "nan";
  return std::string(buffer, result.ptr);
}

// ---- Text rows --------------------------------------------------------------------

double rowYAt(const TextRow& row, double x) {
  // Expects points in rising x, as the row finder builds them. Beyond either end the height of the
  // end point is held, not extrapolated.
  if (row.empty()) return 0.0;
  const auto it = std::lower_bound(row.begin(), row.end(), x,
                                   [](const cv::Point2d& p, double v) { return p.x < v; });
  if (it == row.begin()) return it->y;
  if (it == row.end()) return row.back().y;
  const auto& p1 = *it;
  const auto& p0 = *(it - 1);
  // Here p0.x < x <= p1.x holds, so the divisor is above zero.
  return p0.y + (p1.y - p0.y) * (x - p0.x) / (p1.x - p0.x);
}

// Decides whether columns a to b - 1 of the band hold running text rather than a stray mark. More
// than 24 columns must carry clear ink, and enough pixel rows across them must be inked. The range
// is cut to the band, so callers may pass bounds outside it.
bool RunningTextTest::operator()(int a, int b) const {
  const int width = static_cast<int>(colsum.size());
  const int a1 = std::max(0, a);
  const int b1 = std::min(width, b);
  if (a1 >= b1 || b1 - a1 <= 24) return false;
  const double inked = std::max(3.0, 4.0 * threshold);
  int count = 0;
  for (int j = a1; j < b1; ++j)
    if (colsum[static_cast<size_t>(j)] > inked) ++count;
  if (count <= 24) return false;
  cv::Mat sums;
  cv::reduce(band.colRange(a1, b1), sums, 1, cv::REDUCE_SUM, CV_64F);
  const double rowThreshold = std::max(4.0, 0.4 * glyphHeight);
  int rows = 0;
  for (int i = 0; i < sums.rows; ++i)
    if (sums.at<double>(i, 0) >= rowThreshold) ++rows;
  // The ink has to reach down a fair part of the page: at least 40 pixel rows or 8 percent of the
  // band, whichever is more. A band of 760 rows asks for 60, so a single heading does not pass.
  return rows >= std::max(40, static_cast<int>(0.08 * band.rows));
}

void orderPeaks(std::vector<std::pair<int, float>>& peaks) {
  // The stable sort leaves peaks of equal strength in top-to-bottom order, so the greedy choice in
  // stripCandidates does not depend on the sort's internals.
  std::stable_sort(peaks.begin(), peaks.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
}

const char* const kColumnGutterNote = "Detected column gutter with running text on both sides";

namespace {

// The ink of a page reduced to marks of glyph size, with their median height in pixels. While ok
// is false the mask is empty and must not be read.
struct InkStats {
  cv::Mat mask;  // CV_32F 0/1
  double med = 0.0;
  bool ok = false;
};

InkStats glyphInk(const cv::Mat& labels, const cv::Mat& stats, int n) {
  InkStats s;
  std::vector<double> samples;
  const std::vector<uchar> keep = glyphSizeComponents(stats, n, samples);
  // Fewer than 80 letter-sized marks are too few for a dependable median height, so the page
  // counts as having no text.
  if (samples.size() < 80) return s;
  s.med = quantile(samples, 0.5);
  s.mask.create(labels.size(), CV_32F);
  for (int y = 0; y < labels.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    float* m = s.mask.ptr<float>(y);
    for (int x = 0; x < labels.cols; ++x) m[x] = keep[static_cast<size_t>(l[x])] ? 1.0f : 0.0f;
  }
  s.ok = true;
  return s;
}

InkStats textInk(const cv::Mat& page) {
  cv::Mat labels, stats;
  const int n = inkComponents(page, labels, stats);
  return glyphInk(labels, stats, n);
}

// The print read against its own surroundings, not by one threshold over
// the page as textInk reads it: there a spread's picture, far darker than
// its print, sets the threshold below a small, pale body text, which then
// reads as no glyphs at all.
InkStats localTextInk(const cv::Mat& page) {
  cv::Mat gray, ink, labels, stats, centroids;
  cv::cvtColor(page, gray, cv::COLOR_BGR2GRAY);
  // The window must have an odd size, which the | 1 ensures: 1000 columns give 20 | 1 = 21. A
  // pixel counts as ink when it is more than 12 levels below the mean of its window.
  folica::banded::adaptiveThreshold(gray, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV,
                                    std::max(15, (page.cols / 50) | 1), 12);
  const int n = folica::banded::connectedComponentsWithStats(ink, labels, stats, centroids, 8);
  return glyphInk(labels, stats, n);
}

// The run covers columns start to start + width - 1. With start 400 and width 35 the middle is
// (400 + 434) / 2 = 417.
struct GutterRun {
  int middle = -1;
  int start = -1;  // first blank column
  int width = 0;
  int count = 0;  // runs that qualify
};

// The widest blank run, at least `minWidth` columns wide between columns 200
// and 800, that has running text on both sides (middle -1 without one).
GutterRun columnGutter(const cv::Mat& mask, double med, int minWidth = 35) {
  const int H = mask.rows;
  // The top and bottom 12 percent are left out, so headers, footers and page numbers that cross
  // the middle do not hide a gutter.
  const cv::Mat band = mask.rowRange(static_cast<int>(0.12 * H), static_cast<int>(0.88 * H));
  cv::Mat sums;
  cv::reduce(band, sums, 0, cv::REDUCE_SUM, CV_32F);
  std::vector<float> colsum(sums.ptr<float>(0), sums.ptr<float>(0) + sums.cols);
  // Reads columns 150 to 849, so the mask must be at least 850 columns wide. textRows checks the
  // width first, while textColumnGap and gutterOfInk work on 1000 columns.
  const std::vector<double> middle(colsum.begin() + 150, colsum.begin() + 850);
  // Blank is relative to the page: up to 3 percent of the median column's ink, and at least 1. A
  // median of 200 lets a column carry 6 pixels of specks and still count as blank.
  const double thr = std::max(1.0, 0.03 * quantile(middle, 0.5));
  const RunningTextTest running{colsum, thr, med, band};
  GutterRun best;
  bool open = false;
  int start = 0;
  for (int c = 200; c <= 800; ++c) {
    // Column 800 is treated as inked whatever it holds, which closes a run that is still open at
    // the end of the scan.
    const bool blank = c < 800 && colsum[static_cast<size_t>(c)] <= thr;
    if (blank) {
      if (!open) {
        open = true;
        start = c;
      }
      continue;
    }
    if (open) {
      // Each side is tested over the 160 columns next to the run. This keeps a margin, or the gap
      // beside a picture or a lone heading, from counting as a gutter.
      if (c - start >= minWidth && running(start - 160, start) && running(c, c + 160)) {
        ++best.count;
        // The strict comparison lets the leftmost of equally wide runs win.
        if (c - start > best.width) best.middle = (start + c - 1) / 2, best.start = start, best.width = c - start;
      }
      open = false;
    }
  }
  return best;
}

// Candidate row heights of one strip.
std::vector<double> stripCandidates(const cv::Mat& mask, int x, double med, bool baselineMode) {
  const int H = mask.rows;
  cv::Mat raw, prof;
  // Sums the ink of 37 columns around x for each pixel row, cut off at the left edge: x = 15 reads
  // columns 0 to 33.
  cv::reduce(mask.colRange(std::max(0, x - 18), x + 19), raw, 1, cv::REDUCE_SUM, CV_32F);
  // The kernel is one column wide, so it smooths down the page. It merges the separate peaks that
  // the parts of one text line would give.
  cv::GaussianBlur(raw, prof, cv::Size(1, 17), 0, 2, cv::BORDER_REFLECT);
  const float* p = prof.ptr<float>(0);
  const float* r = raw.ptr<float>(0);
  std::vector<std::pair<int, float>> peaks;
  if (H >= 3) {
    for (int i = 1; i <= H - 2; ++i) {
      // Strict on the upper side and loose on the lower, so a flat top yields one peak at its
      // first row.
      if (!(p[i - 1] < p[i] && p[i + 1] <= p[i])) continue;
      // Walks away from the peak on both sides until something higher appears, noting the lowest
      // value. The peak must rise 1.6 above the higher of the two valleys. A peak of 10 with
      // valleys at 4 and 9 rises by just 1 and is dropped as a ripple.
      float lf = p[i];
      for (int j = i - 1; j >= 0 && p[j] <= p[i]; --j) lf = std::min(lf, p[j]);
      float rf = p[i];
      for (int j = i + 1; j <= H - 1 && p[j] <= p[i]; ++j) rf = std::min(rf, p[j]);
      if (p[i] - std::max(lf, rf) >= 1.6f) peaks.emplace_back(i, p[i]);
    }
  }
  orderPeaks(peaks);
  // Least distance between two rows of a strip; a median glyph height of 20 gives 22 pixels. Peaks
  // are taken strongest first, so a weak one beside a strong one gives way.
  const int R = std::max(12, static_cast<int>(1.1 * med));
  std::vector<int> accepted;
  for (const auto& pk : peaks) {
    bool far = true;
    for (int a : accepted)
      if (std::abs(a - pk.first) < R) far = false;
    if (far) accepted.push_back(pk.first);
  }
  std::sort(accepted.begin(), accepted.end());
  std::vector<double> out;
  for (int y0 : accepted) {
    // The height is the centre of ink mass within 0.45 glyph heights of the peak, which gives
    // fractions of a pixel instead of a whole row.
    int lo = std::max(0, static_cast<int>(y0 - 0.45 * med));
    int hi = std::min(H, static_cast<int>(y0 + 0.45 * med + 1));
    if (lo >= hi) continue;
    double mass = 0.0, moment = 0.0;
    for (int i = lo; i < hi; ++i) {
      mass += p[i];
      moment += i * static_cast<double>(p[i]);
    }
    if (mass <= 15) continue;
    double y = moment / mass;
    // Baseline mode replaces the centre with the row where 88 percent of the ink has been passed
    // from above, near the foot of the letters, as descenders carry little ink. It adds up the raw
    // profile, because the smoothed one spreads ink past the baseline.
    if (baselineMode) {
      lo = std::max(0, static_cast<int>(y0 - 0.7 * med));
      hi = std::min(H, static_cast<int>(y0 + 0.7 * med + 1));
      if (lo < hi) {
        double total = 0.0;
        for (int i = lo; i < hi; ++i) total += r[i];
        double run = 0.0;
        for (int i = lo; i < hi; ++i) {
          run += r[i];
          if (run >= 0.88 * total) {
            y = i;
            break;
          }
        }
      }
    }
    out.push_back(y);
  }
  return out;
}

double span(const TextRow& row) { return row.empty() ? 0.0 : row.back().x - row.front().x; }

}  // namespace

namespace {

// The rows of a page, and whether a column gutter refused it.
struct FoundRows {
  TextRowList rows;
  bool gutter = false;
};

FoundRows findTextRows(const cv::Mat& page, bool baselineMode);

}  // namespace

TextRowList textRows(const cv::Mat& page, std::string& note, bool baselineMode) {
  // The strips reach column 983 and the gutter scan column 849.
  CV_CheckGE(page.cols, 984, "text rows need a page render at least 984 columns wide");
  // The memo outlives the call, so stages that ask for the rows of the same page can share one
  // search. The mode is part of the key because the two modes give different heights for the same
  // page.
  static PageMemo<FoundRows> memo(4);
  FoundRows found = memo.get(page, baselineMode ? 1 : 0, [&] { return findTextRows(page, baselineMode); });
  // The note is written for a refused page and otherwise left as the caller passed it. An empty
  // result without this note means that too little text was found.
  if (found.gutter) note = kColumnGutterNote;
  return std::move(found.rows);
}

namespace {

FoundRows findTextRows(const cv::Mat& page, bool baselineMode) {
  FoundRows found;
  const InkStats ink = textInk(page);
  if (!ink.ok) return found;
  const double med = ink.med;
  // A row followed across a gutter would join lines of two unrelated columns, so such a page gives
  // no rows at all.
  if (columnGutter(ink.mask, med).middle >= 0) {
    found.gutter = true;
    return found;
  }
  TextRowList open, done;
  const double accept = std::max(10.0, 0.65 * med);
  // Each strip's candidates read only the mask; only following the rows
  // from strip to strip is sequential.
  constexpr int kFirstStrip = 15, kStripStep = 25, kStrips = (965 - kFirstStrip) / kStripStep + 1;
  std::vector<std::vector<double>> strips(kStrips);
  processingParallelFor(
      kStrips,
      [&](int i) {
        // Each task writes its own slot of a vector sized beforehand, so the tasks need no lock
        // and the outcome does not depend on their order.
        strips[static_cast<size_t>(i)] = stripCandidates(ink.mask, kFirstStrip + i * kStripStep, med, baselineMode);
      },
      4);
  for (int x = kFirstStrip, strip = 0; strip < kStrips; x += kStripStep, ++strip) {
    const std::vector<double>& cand = strips[static_cast<size_t>(strip)];
    std::vector<char> taken(cand.size(), 0);
    TextRowList stillOpen;
    for (auto& row : open) {
      const cv::Point2d last = row.back();
      const double dx = x - last.x;
      // With strips 25 columns apart, a row may miss two of them and go on at the third. At a
      // distance of 100 it is closed.
      if (dx > 75) {
        done.push_back(std::move(row));
        continue;
      }
      double slope = 0.0;
      // The slope comes from the last three points, which damps the jitter of a single step. The
      // clamp at 0.3 limits the prediction to 7.5 pixels per strip, so one bad height cannot steer
      // the row into its neighbour.
      if (row.size() >= 3) {
        const cv::Point2d p3 = row[row.size() - 3];
        slope = (last.y - p3.y) / (last.x - p3.x);
      }
      const double py = last.y + std::clamp(slope, -0.3, 0.3) * dx;
      int best = -1;
      double bestDist = 0.0;
      for (size_t k = 0; k < cand.size(); ++k) {
        if (taken[k]) continue;
        const double d = std::abs(cand[k] - py);
        if (d < accept && (best < 0 || d < bestDist)) {
          best = static_cast<int>(k);
          bestDist = d;
        }
      }
      if (best >= 0) {
        row.emplace_back(x, cand[static_cast<size_t>(best)]);
        // A candidate belongs to one row at most. Rows opened earlier stand first in the list and
        // choose first.
        taken[static_cast<size_t>(best)] = 1;
      }
      stillOpen.push_back(std::move(row));
    }
    open = std::move(stillOpen);
    // Heights that no row claimed start rows of their own, so text that begins in the middle of
    // the page is found too.
    for (size_t k = 0; k < cand.size(); ++k)
      if (!taken[k]) open.push_back(TextRow{cv::Point2d(x, cand[k])});
  }
  for (auto& row : open) done.push_back(std::move(row));

  if (baselineMode) {
    // Fragments of one or two points are removed before the joining, where they could bridge two
    // different lines.
    done.erase(std::remove_if(done.begin(), done.end(), [](const TextRow& r) { return r.size() < 3; }),
               done.end());
    const double tolerance = std::max(6.0, 0.4 * med);
    bool joined = true;
    // Joins pieces of a line broken by a wide gap. Each join changes the list and both indices, so
    // the search starts again; it ends because every join leaves one row fewer.
    while (joined) {
      joined = false;
      for (size_t l = 0; l < done.size() && !joined; ++l) {
        for (size_t c = 0; c < done.size() && !joined; ++c) {
          if (c == l) continue;
          const TextRow& L = done[l];
          const TextRow& C = done[c];
          const double gap = C.front().x - L.back().x;
          if (!(gap > 0 && gap <= 100)) continue;
          double s = 0.0;
          if (L.size() >= 3) {
            const cv::Point2d p3 = L[L.size() - 3];
            s = std::clamp((L.back().y - p3.y) / (L.back().x - p3.x), -0.15, 0.15);
          }
          // The left piece is carried on across the gap with its final slope. If it ends at (400,
          // 200) with slope 0.1 and the next piece starts at x = 475, the expected height is
          // 207.5; at a glyph height of 20 the start may be 8 pixels off.
          if (std::abs(C.front().y - (L.back().y + s * gap)) > tolerance) continue;
          done[l].insert(done[l].end(), C.begin(), C.end());
          done.erase(done.begin() + static_cast<std::ptrdiff_t>(c));
          joined = true;
        }
      }
    }
  }
  // Six points in consecutive strips span exactly 125 columns, so baseline mode keeps short lines
  // as well. The other mode wants rows across most of the page.
  const size_t minPoints = baselineMode ? 6 : 18;
  const double minSpan = baselineMode ? 125.0 : 600.0;
  for (auto& row : done)
    if (row.size() >= minPoints && span(row) >= minSpan) found.rows.push_back(std::move(row));
  return found;
}

}  // namespace

TextRowList globalTextRows(const cv::Mat& page, std::string& note) {
  TextRowList out;
  // Takes the baseline rows and applies the longer limits of the other mode afterwards, so a long
  // line found in pieces counts with its joined length.
  for (auto& row : textRows(page, note, true))
    if (row.size() >= 18 && span(row) >= 600.0) out.push_back(std::move(row));
  return out;
}

// ---- Meshes --------------------------------------------------------------------

std::vector<cv::Point2d> throughResidualMesh(const std::vector<cv::Point2d>& points,
                                             const cv::Mat& mesh, cv::Size size) {
  // An empty mesh moves nothing (the stages' convention for "no correction").
  if (mesh.empty()) return points;
  std::vector<cv::Point2d> out;
  out.reserve(points.size());
  const int R = mesh.rows, C = mesh.cols;
  // Both sizes are used as divisors, so the page must be more than one pixel wide and high.
  const double W1 = size.width - 1.0, H1 = size.height - 1.0;
  constexpr int kSteps = 30;
  for (const auto& p : points) {
    // The point's x picks the mesh column and is returned unchanged. This function corrects
    // heights and reads just the vertical channel of the mesh.
    const double cx = std::clamp(p.x / W1 * (C - 1), 0.0, C - 1.0);
    const int c0 = static_cast<int>(cx);
    const int c1 = std::min(c0 + 1, C - 1);
    const double fx = cx - c0;
    // The mesh's source row at output row m along this column: linear
    // between mesh rows.
    const auto column = [&](int r) {
      const auto* a = mesh.ptr<cv::Vec2f>(r);
      return (1 - fx) * a[c0][1] + fx * a[c1][1];
    };
    const auto segment = [&](double m) { return std::clamp(static_cast<int>(m / H1 * (R - 1)), 0, R - 1); };
    double lo = 0.0, hi = H1;
    int step = 0;
    // Bisection finds the output row whose source row is the point's; it
    // only needs to run until the interval lies within one mesh row, where
    // the source row is linear and, rising, crosses the point once.
    for (; step < kSteps; ++step) {
      const int r0 = segment(lo);
      // True once both ends of the interval lie in the same mesh row, where the crossing can be
      // computed directly. If the source row does not rise there, bisection simply goes on.
      if (r0 < R - 1 && hi / H1 * (R - 1) <= r0 + 1.0) {
        const double va = column(r0), vb = column(r0 + 1);
        if (vb > va) {
          // Turns pixels into the mesh's range of -1 to 1, the reverse of the conversion to source
          // below. With H1 = 1000, a height of 250 becomes -0.5.
          const double target = p.y / (0.5 * H1) - 1.0;
          const double m = (r0 + (target - va) / (vb - va)) * H1 / (R - 1);
          lo = hi = std::clamp(m, lo, hi);
          break;
        }
      }
      const double m = (lo + hi) / 2.0;
      const double ry = m / H1 * (R - 1);
      const int r0m = std::clamp(static_cast<int>(ry), 0, R - 1);
      const int r1m = std::min(r0m + 1, R - 1);
      const double fy = ry - r0m;
      const double v = (1 - fy) * column(r0m) + fy * column(r1m);
      const double source = (v + 1.0) * 0.5 * H1;
      // The choice of half assumes that source rows increase down the page, as they do in a mesh
      // that does not fold.
      if (p.y > source)
        lo = m;
      else
        hi = m;
    }
    // Where the crossing lies beyond the page, bisection stops half a last
    // step inside it.
    const double last = H1 / std::pow(2.0, kSteps + 1);
    out.emplace_back(p.x, std::clamp((lo + hi) / 2.0, last, H1 - last));
  }
  return out;
}

// Bilinear read at u, v from 0 to 1; values outside are held at the edge. The mesh needs at least
// two rows and two columns, which validGrid ensures for compareTextGeometry.
cv::Point2d meshRead(const cv::Mat& mesh, double u, double v) {
  const int R = mesh.rows, C = mesh.cols;
  u = std::clamp(u, 0.0, 1.0);
  v = std::clamp(v, 0.0, 1.0);
  const double gx = u * (C - 1);
  // Stopping at C - 2 keeps j + 1 inside the mesh. At u = 1 the fraction becomes 1 and the last
  // column is read exactly.
  const int j = std::min(static_cast<int>(gx), C - 2);
  const double fx = gx - j;
  const double gy = v * (R - 1);
  const int i = std::min(static_cast<int>(gy), R - 2);
  const double fy = gy - i;
  const auto* a = mesh.ptr<cv::Vec2f>(i);
  const auto* b = mesh.ptr<cv::Vec2f>(i + 1);
  cv::Point2d out;
  for (int ch = 0; ch < 2; ++ch) {
    const double value = (1 - fy) * ((1 - fx) * a[j][ch] + fx * a[j + 1][ch]) +
                         fy * ((1 - fx) * b[j][ch] + fx * b[j + 1][ch]);
    (ch == 0 ? out.x : out.y) = value;
  }
  return out;
}

// Newton's method for the place where the mesh takes the target value. uv is the starting guess on
// entry and the answer on return; it is also changed when the search fails, so use it only after
// true.
bool qualityInvert(const cv::Mat& mesh, cv::Point2d target, cv::Point2d& uv) {
  const double h = 1e-4;
  for (int it = 0; it < 16; ++it) {
    const cv::Point2d r = meshRead(mesh, uv.x, uv.y) - target;
    if (std::hypot(r.x, r.y) < 1e-6) return true;
    // At the border the step is cut on one side, and the divisions below use the distance that is
    // really left, so the slope remains correct there.
    const double um = std::max(uv.x - h, 0.0), up = std::min(uv.x + h, 1.0);
    const double vm = std::max(uv.y - h, 0.0), vp = std::min(uv.y + h, 1.0);
    const cv::Point2d du = (meshRead(mesh, up, uv.y) - meshRead(mesh, um, uv.y)) / (up - um);
    const cv::Point2d dv = (meshRead(mesh, uv.x, vp) - meshRead(mesh, uv.x, vm)) / (vp - vm);
    const double det = du.x * dv.y - dv.x * du.y;
    // A determinant at or below zero means the mesh is folded or flat at this point and has no
    // usable inverse. The negated form also catches NaN.
    if (!(det > 1e-10) || !std::isfinite(det)) return false;
    const double stepU = (dv.y * r.x - dv.x * r.y) / det;
    const double stepV = (du.x * r.y - du.y * r.x) / det;
    // The clamp keeps the search on the mesh. A target outside its range ends at the edge with a
    // residual left over and fails the final test.
    uv = cv::Point2d(std::clamp(uv.x - stepU, 0.0, 1.0), std::clamp(uv.y - stepV, 0.0, 1.0));
  }
  const cv::Point2d r = meshRead(mesh, uv.x, uv.y) - target;
  // After sixteen steps a residual up to ten times the loop's limit is still accepted, so slow
  // convergence alone does not lose a point.
  return std::hypot(r.x, r.y) < 1e-5;
}

cv::Mat identityResidual() {
  // Each node holds its own position in the range -1 to 1: column 0 gives -1, column 32 gives 0
  // and column 64 gives 1, and row 40 gives 0 vertically.
  cv::Mat mesh(81, 65, CV_32FC2);
  for (int i = 0; i < 81; ++i)
    for (int j = 0; j < 65; ++j)
      mesh.at<cv::Vec2f>(i, j) = cv::Vec2f(static_cast<float>(j / 32.0 - 1.0),
                                           static_cast<float>(i / 40.0 - 1.0));
  return mesh;
}

cv::Point_<float> residualAt(const cv::Mat& mesh, double u, double v) {
  // An empty mesh stands for no correction, so the answer is the position itself: u = 0.75 gives
  // 0.5.
  if (mesh.empty())
    return cv::Point_<float>(static_cast<float>(2 * u - 1), static_cast<float>(2 * v - 1));
  u = std::clamp(u, 0.0, 1.0);
  v = std::clamp(v, 0.0, 1.0);
  const int R = mesh.rows, C = mesh.cols;
  const double cx = u * (C - 1), ry = v * (R - 1);
  const int c0 = static_cast<int>(cx), r0 = static_cast<int>(ry);
  // The second index stops at the last node, where the fraction is 0 and the repeated node changes
  // nothing. A mesh with a single row or column can therefore be read here, unlike in meshRead.
  const int c1 = std::min(c0 + 1, C - 1), r1 = std::min(r0 + 1, R - 1);
  const double fx = cx - c0, fy = ry - r0;
  const float w00 = static_cast<float>((1 - fx) * (1 - fy));
  const float w10 = static_cast<float>(fx * (1 - fy));
  const float w01 = static_cast<float>((1 - fx) * fy);
  const float w11 = static_cast<float>(fx * fy);
  const cv::Vec2f a = mesh.at<cv::Vec2f>(r0, c0), b = mesh.at<cv::Vec2f>(r0, c1);
  const cv::Vec2f c = mesh.at<cv::Vec2f>(r1, c0), d = mesh.at<cv::Vec2f>(r1, c1);
  return cv::Point_<float>(w00 * a[0] + w10 * b[0] + w01 * c[0] + w11 * d[0],
                           w00 * a[1] + w10 * b[1] + w01 * c[1] + w11 * d[1]);
}

// ---- Text geometry comparison -----------------------------------------------------

namespace {

bool validGrid(const cv::Mat& g) { return g.type() == CV_32FC2 && g.rows > 1 && g.cols > 1; }

}  // namespace

TextGeometryComparison compareTextGeometry(const cv::Mat& image, const cv::Mat& renderGrid,
                                           const cv::Mat& referenceGrid,
                                           const cv::Mat& candidateGrid) {
  TextGeometryComparison out;
  // The width must be exactly 1000 because the conversions below divide by 999 and the pixel
  // limits are set for that size.
  if (image.type() != CV_8UC3 || image.cols != 1000 || image.rows < 400 || image.rows > 2500) {
    out.reason = "insufficient reference image";
    return out;
  }
  if (!validGrid(renderGrid) || !validGrid(referenceGrid) || !validGrid(candidateGrid)) {
    out.reason = "invalid comparison grid";
    return out;
  }
  const double H = image.rows, H1 = H - 1.0;
  double tol = 0.0;
  {
    cv::Mat labels, stats;
    const int n = inkComponents(image, labels, stats);
    std::vector<double> samples;
    for (int i = 1; i < n; ++i) {
      const int h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
      if (h >= 9 && h <= 45 && stats.at<int>(i, cv::CC_STAT_WIDTH) <= 80 &&
          stats.at<int>(i, cv::CC_STAT_AREA) >= 30)
        samples.push_back(h);
    }
    if (samples.size() < 80) {
      out.reason = "insufficient glyph evidence";
      return out;
    }
    // The permitted worsening grows with the print: 6 percent of the median glyph height, held
    // between 0.75 and 1.5 pixels. A height of 20 gives 1.2, one of 30 stops at 1.5.
    tol = std::clamp(0.06 * quantile(samples, 0.5), 0.75, 1.5);
  }
  std::string note;
  // The note is not passed on. A page refused for its gutter gives no rows and ends below with the
  // reason for too few shared rows.
  const TextRowList rows = textRows(image, note, true);
  std::vector<double> curveR, curveS, levelR, levelS, glyphR, glyphS;
  std::vector<double> bandR[3], bandS[3];
  const double W = 1000.0;
  for (const auto& row : rows) {
    const double meanY = meanRowY(row);
    // Rows near the top and bottom edges, where headers and page numbers stand, are left out of
    // the comparison.
    if (meanY < 0.07 * H || meanY > 0.95 * H) continue;
    TextRow refRow, candRow;
    std::vector<double> gR, gS;
    bool dropped = false;
    for (const auto& pt : row) {
      const cv::Point2d p(pt.x / 999.0, pt.y / H1);
      // t is the source position the render shows at this point. Inverting each of the two grids
      // at t tells where that grid would place the same ink, so both rows describe the same text.
      const cv::Point2d t = meshRead(renderGrid, p.x, p.y);
      cv::Point2d uvR = p;
      // The two grids are treated differently: a point the reference cannot place drops the row
      // from the comparison, while a point the candidate loses rejects the candidate.
      if (!qualityInvert(referenceGrid, t, uvR)) {
        dropped = true;
        break;
      }
      cv::Point2d uvS = p;
      if (!qualityInvert(candidateGrid, t, uvS)) {
        out.reason = "candidate loses baseline point at " + fixed6(pt.x) + "," + fixed6(pt.y);
        return out;
      }
      refRow.emplace_back(uvR.x * 999.0, uvR.y * H1);
      candRow.emplace_back(uvS.x * 999.0, uvS.y * H1);
      for (int axis = 0; axis < 2; ++axis) {
        // Probes 4 pixels to either side, first along x and then along y. The probes are 8 pixels
        // apart in the render, so a grid that changes no sizes gives a length ratio of 1.
        const cv::Point2d d = axis == 0 ? cv::Point2d(4.0 / 999.0, 0) : cv::Point2d(0, 4.0 / H1);
        const cv::Point2d t1 = meshRead(renderGrid, p.x - d.x, p.y - d.y);
        const cv::Point2d t2 = meshRead(renderGrid, p.x + d.x, p.y + d.y);
        // The searches start from the solution at the centre, just a few pixels away, so they need
        // few steps.
        cv::Point2d r1 = uvR, r2 = uvR, s1 = uvS, s2 = uvS;
        if (!qualityInvert(referenceGrid, t1, r1) || !qualityInvert(referenceGrid, t2, r2) ||
            !qualityInvert(candidateGrid, t1, s1) || !qualityInvert(candidateGrid, t2, s2)) {
          out.reason = "glyph footprint leaves candidate";
          return out;
        }
        const double LR = std::hypot((r2.x - r1.x) * 999.0, (r2.y - r1.y) * H1) / 8.0;
        const double LS = std::hypot((s2.x - s1.x) * 999.0, (s2.y - s1.y) * H1) / 8.0;
        if (!(LR > 0) || !(LS > 0) || !std::isfinite(LR) || !std::isfinite(LS)) {
          out.reason = "invalid glyph scale";
          return out;
        }
        // The absolute logarithm counts stretching and shrinking alike: scales of 2 and 0.5 both
        // give 0.693.
        gR.push_back(std::abs(std::log(LR)));
        gS.push_back(std::abs(std::log(LS)));
      }
    }
    if (dropped) continue;
    // The scale samples are added once the whole row is known to be usable, so a dropped row
    // leaves none behind. Short rows still contribute theirs, although they are passed over next.
    glyphR.insert(glyphR.end(), gR.begin(), gR.end());
    glyphS.insert(glyphS.end(), gS.begin(), gS.end());
    if (row.size() < 6) continue;
    const double cR = bendRms(refRow, W), cS = bendRms(candRow, W);
    const double lR = cubicSpread(refRow, W), lS = cubicSpread(candRow, W);
    const double rowSpan = row.back().x - row.front().x;
    // A single row that gets clearly worse rejects the candidate, whatever the averages say. With
    // a tolerance of 1.2, a bend of 2 may grow to 3.2, and a bend of 10 to 13.
    if (cS > std::max(cR + tol, 1.3 * cR) || lS > std::max(lR + tol, 1.3 * lR)) {
      out.reason = "individual text row regresses y=" + fixed6(meanY) + " span=" + fixed6(rowSpan) +
                   " curve=" + fixed6(cR) + "->" + fixed6(cS) + " level=" + fixed6(lR) + "->" +
                   fixed6(lS);
      return out;
    }
    // The statistics below use longer rows, whose bend is measured more reliably. Shorter ones
    // have had their say in the check above.
    if (row.size() < 12 || rowSpan < 350) continue;
    curveR.push_back(cR);
    curveS.push_back(cS);
    levelR.push_back(lR);
    levelS.push_back(lS);
    // Splits the page into thirds by height: with H = 1500, a mean height of 600 gives 1.2 and so
    // the middle band.
    const int b = std::clamp(static_cast<int>(meanY / H * 3.0), 0, 2);
    bandR[b].push_back(cR);
    bandS[b].push_back(cS);
  }
  out.sharedRows = static_cast<int32_t>(curveR.size());
  if (out.sharedRows < 12) {
    out.reason = "fewer than twelve shared text rows";
    return out;
  }
  out.medianBefore = quantile(curveR, 0.5);
  out.medianAfter = quantile(curveS, 0.5);
  out.p90Before = quantile(curveR, 0.9);
  out.p90After = quantile(curveS, 0.9);
  const double mb = out.medianBefore, ma = out.medianAfter, pb = out.p90Before, pa = out.p90After;
  // Two ways to qualify. Either the median and the 90th percentile both improve, relatively and by
  // at least 0.25 pixels, so a median of 1.0 must fall to 0.75; or most rows are already straight
  // and the bad tail shrinks by at least 35 percent while the median rises by 0.15 at most.
  const bool typical = ma <= 0.85 * mb && mb - ma >= 0.25 && pa <= 0.9 * pb && pb - pa >= 0.25;
  const bool tail = mb < 1 && ma <= mb + 0.15 && pb > 1.5 && pa <= 0.65 * pb && pb - pa >= 0.5;
  if (!typical && !tail) {
    out.reason = "no substantial typical or tail improvement";
    return out;
  }
  if (quantile(levelS, 0.9) > quantile(levelR, 0.9) + 0.5) {
    out.reason = "text level regresses";
    return out;
  }
  for (int b = 0; b < 3; ++b) {
    // Bands with fewer than three rows are passed over, as one row would decide their percentile.
    if (bandR[b].size() >= 3 && quantile(bandS[b], 0.9) > quantile(bandR[b], 0.9) + 0.5) {
      out.reason = "page region regresses";
      return out;
    }
  }
  // The quantile at 1.0 is the worst single sample. The limits are on logarithms, so 0.05 is a
  // change in scale of about 5 percent.
  if (quantile(glyphS, 0.95) > quantile(glyphR, 0.95) + 0.05 ||
      quantile(glyphS, 1.0) > quantile(glyphR, 1.0) + 0.12) {
    out.reason = "glyph scale distortion increases";
    return out;
  }
  out.accepted = true;
  out.reason = "shared text curvature and glyph scale checks passed";
  return out;
}

ColumnGap textColumnGap(const cv::Mat& page) {
  ColumnGap gap;
  if (page.cols != 1000) return gap;
  const InkStats ink = textInk(page);
  if (!ink.ok) return gap;
  const GutterRun run = columnGutter(ink.mask, ink.med);
  // With two or more qualifying gaps there is no telling which one divides the text, so none is
  // reported.
  if (run.count != 1) return gap;
  gap.left = run.start;
  // The right edge is the first column after the blank run, so right - left is its width.
  gap.right = run.start + run.width;
  return gap;
}

namespace {

TextGutter gutterOfInk(InkStats ink, int cols, int rows, int minWidth, double maxSlant) {
  TextGutter found;
  if (!ink.ok) return found;
  // A wider page is read at its own size, where its glyphs have the sizes
  // the ink test expects, and measured on 1000 columns.
  const double scale = 1000.0 / cols;
  if (cols != 1000) {
    folica::banded::resizeArea(ink.mask, ink.mask,
                               cv::Size(1000, std::max(1, static_cast<int>(std::lround(rows * scale)))));
    // The glyph height has to shrink with the mask, or the running text test would ask too much of
    // each row. On a page 2000 columns wide, 40 becomes 20.
    ink.med *= scale;
  }
  const double mid = 0.5 * (ink.mask.rows - 1);
  // The small addition protects against rounding: a quotient that should be 3 but comes out a hair
  // below would otherwise lose the outermost slant on both sides.
  const int steps = static_cast<int>(std::floor(maxSlant / 0.02 + 1e-9));
  std::vector<std::pair<double, GutterRun>> runs;
  int widest = 0;
  for (int k = -steps; k <= steps; ++k) {
    // Columns of the sheared mask follow lines x = c + slant (y - mid) of the page.
    const double slant = 0.02 * k;
    cv::Mat mask;  // a fresh buffer: the unsheared mask is read again
    // The shear moves a pixel at height y by -slant (y - mid), so a gutter leaning by that slant
    // becomes an upright blank run that columnGutter can find. The middle row stays where it is.
    if (k != 0)
      cv::warpAffine(ink.mask, mask, cv::Matx23d(1, -slant, slant * mid, 0, 1, 0), ink.mask.size(), cv::INTER_LINEAR,
                     cv::BORDER_CONSTANT, cv::Scalar(0));
    else
      mask = ink.mask;
    const GutterRun run = columnGutter(mask, ink.med, minWidth);
    // Three or more columns of text (an opened leaflet, a page set in
    // columns) have no single gutter to divide them at.
    if (run.count > 1) return found;
    if (run.middle < 0) continue;
    runs.emplace_back(slant, run);
    widest = std::max(widest, run.width);
  }
  // Ragged line ends leave a blank wedge a little wider than the gutter, so
  // several slants come close to the widest run; the gutter runs along the
  // middle of those. A gap that opens at one slant alone is a narrow lane
  // the slant threads between the lines' ends of a page's columns.
  if (runs.size() < 2) return found;
  double sum = 0.0;
  int count = 0;
  // Runs within two columns of the widest count as equal. If slants 0, 0.02 and 0.04 give widths
  // of 59, 60 and 58, the mean is 0.02 and that slant is chosen below.
  for (const auto& [slant, run] : runs)
    if (run.width >= widest - 2) sum += slant, ++count;
  double nearest = 1e9;
  for (const auto& [slant, run] : runs) {
    if (run.width < widest - 2 || std::abs(slant - sum / count) >= nearest) continue;
    nearest = std::abs(slant - sum / count);
    found.found = true;
    // Converts the middle column back to the leaning line's x at the first and last rows, in page
    // pixels. With middle 500, slant 0.02, mid 700 and scale 0.5, top is 972 and bottom 1028.
    found.top = (run.middle - slant * mid) / scale;
    found.bottom = (run.middle + slant * mid) / scale;
  }
  return found;
}

}  // namespace

TextGutter runningTextGutter(const cv::Mat& page, int minWidth, double maxSlant) {
  const TextGutter found = gutterOfInk(textInk(page), page.cols, page.rows, minWidth, maxSlant);
  if (!found.found) return found;
  // Read by one threshold, a spread whose pale body text reads as none
  // keeps only its headings, and the blank column between one page's two
  // columns, a heading on either side of it, passes for the gutter. The
  // gutter must hold with the pale print read too. It is not sought in that
  // reading alone: there the blank between the pages' print of a spread
  // whose one page has the wider inner margin is a wedge, read aslant
  // across the fold, where a later look finds the fold itself.
  const TextGutter again = gutterOfInk(localTextInk(page), page.cols, page.rows, minWidth, maxSlant);
  // The two readings must agree at both ends within 1.5 percent of the width, 15 pixels on a page
  // of 1000. The position returned is that of the first reading.
  const double near = 0.015 * page.cols;
  if (!again.found || std::abs(again.top - found.top) > near || std::abs(again.bottom - found.bottom) > near)
    return {};
  return found;
}

}  // namespace varnel::bookscan
