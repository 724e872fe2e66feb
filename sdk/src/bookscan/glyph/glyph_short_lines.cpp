/*
 * Measures the slope and slant of short printed lines from matched glyphs, ink boxes and stroke
 * edges. shortLineMeasurementBand picks the stretch of the row to measure, and both shortLineShear
 * and shortLineAffine give up when it refuses. The shear path takes its value from the glyph warps
 * and confirms it on a gradient image; the affine path fits a curve through ink boxes, levels the
 * region along it and only then searches for shear. Glyph references are used as indices into the
 * system atlas, so rows must hold identified glyphs. The other public functions are numeric
 * helpers for percentiles, trends and coordinate maps.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "bookscan/glyph/glyph_fields.h"
#include "bookscan/control/line_segments.h"
#include "bookscan/control/processing.h"

namespace varnel::bookscan {

namespace {

// Stricter than the 0.92 score and 0.035 error at which identify accepts a registration, so a row
// can hold glyphs that are skipped here.
constexpr double kWellScore = 0.945;
constexpr double kWellError = 0.025;
// Width over height of the reference image: 12 x 20 gives 0.6 and passes, 10 x 20 gives 0.5 and is
// left out.
constexpr double kMinAspect = 0.56;

// Root mean square deviation about the median, not the mean, with the number of values; an empty
// list gives zero for both.
std::pair<double, int> medianSpread(const std::vector<double>& values) {
  const double m = percentile(values, 0.5);
  double sum = 0.0;
  for (double v : values) sum += (v - m) * (v - m);
  return {values.empty() ? 0.0 : std::sqrt(sum / values.size()), static_cast<int>(values.size())};
}

double referenceAspect(const glyph_geometry::Reference& r) {
  return static_cast<double>(r.image.cols) / r.image.rows;
}

// Glyphs of the row that pass the measurement test; false on a family
// mismatch (a sans glyph on a serif page or the reverse).
bool consideredGlyphs(const Row& row, int sans, double h, const glyph_geometry::Atlas& atlas,
                      std::vector<const Glyph*>& out) {
  for (const Glyph& g : row.glyphs) {
    const glyph_geometry::Reference& r = atlas.references[g.reference];
    if (referenceAspect(r) < kMinAspect || g.box.height < 0.8 * h || g.score < kWellScore || g.error > kWellError)
      continue;
    // This comes after the quality tests, so a weak match cannot veto the row. One good mismatch
    // does, and out may then be partly filled.
    if ((r.variant == 2) != (sans != 0)) return false;
    out.push_back(&g);
  }
  return true;
}

// Bilinear sample with coordinates held inside the image; G must be CV_32F with at least two rows
// and two columns.
inline float sampleClamped(const cv::Mat& G, double x, double y) {
  // The 1.001 keeps the right and lower neighbours in range: with 10 columns x stops at 8.999, so
  // x0 is 8 and x0 + 1 is the last column.
  x = std::clamp(x, 0.0, G.cols - 1.001);
  y = std::clamp(y, 0.0, G.rows - 1.001);
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const float fx = static_cast<float>(x - x0), fy = static_cast<float>(y - y0);
  const float* r0 = G.ptr<float>(y0);
  const float* r1 = G.ptr<float>(y0 + 1);
  return (r0[x0] * (1 - fx) + r0[x0 + 1] * fx) * (1 - fy) + (r1[x0] * (1 - fx) + r1[x0 + 1] * fx) * fy;
}

double boxCentreX(const cv::Rect& b) { return b.x + (b.width - 1) / 2.0; }
double boxCentreY(const cv::Rect& b) { return b.y + (b.height - 1) / 2.0; }
// Mode 0 is the top row, 1 the last row inside the box and 2 the vertical centre.
double boxEdge(const cv::Rect& b, int mode) {
  return mode == 0 ? b.y : (mode == 1 ? b.y + b.height - 1.0 : boxCentreY(b));
}

// Median slope over pairs whose centres are at least d apart, so one odd box has little influence.
// Boxes must run left to right, because a negative distance is skipped. Without a usable pair the
// result is 0.
double pairwiseEdgeSlope(const std::vector<cv::Rect>& boxes, double d, int mode) {
  std::vector<double> slopes;
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      const double b = boxCentreX(boxes[j]) - boxCentreX(boxes[i]);
      if (b >= d) slopes.push_back((boxEdge(boxes[j], mode) - boxEdge(boxes[i], mode)) / b);
    }
  return slopes.empty() ? 0.0 : percentile(slopes, 0.5);
}

// Least squares through one edge of the boxes, in u = (x - cx) / s so that the powers stay of
// similar size. Box number skip is left out, and -1 uses all of them. Coefficients above the
// degree are zero, and c is untouched on failure.
bool edgePolynomialFit(const std::vector<cv::Rect>& boxes, double cx, double s, int degree, int skip, int mode,
                       std::array<double, 3>& c) {
  // The tiny diagonal keeps the matrix positive definite for the Cholesky solver even when box
  // centres coincide.
  cv::Matx33d N = cv::Matx33d::eye() * 1e-8;
  cv::Vec3d rhs(0, 0, 0);
  int used = 0;
  for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
    if (i == skip) continue;
    const double u = (boxCentreX(boxes[i]) - cx) / s;
    const double phi[3] = {1.0, degree >= 1 ? u : 0.0, degree >= 2 ? u * u : 0.0};
    const double e = boxEdge(boxes[i], mode);
    for (int a = 0; a <= degree; ++a) {
      rhs[a] += phi[a] * e;
      for (int b = 0; b <= degree; ++b) N(a, b) += phi[a] * phi[b];
    }
    ++used;
  }
  if (used <= degree) return false;
  const int n = degree + 1;
  cv::Mat A(n, n, CV_64F), B(n, 1, CV_64F), X;
  for (int a = 0; a < n; ++a) {
    B.at<double>(a) = rhs[a];
    for (int b = 0; b < n; ++b) A.at<double>(a, b) = N(a, b);
  }
  if (!cv::solve(A, B, X, cv::DECOMP_CHOLESKY)) return false;
  c = {0.0, 0.0, 0.0};
  for (int a = 0; a < n; ++a) c[a] = X.at<double>(a);
  return true;
}

double poly(const std::array<double, 3>& c, double u) { return c[0] + c[1] * u + c[2] * u * u; }

std::vector<cv::Vec4f> segmentsOf(const cv::Mat& image) {
  if (image.rows < 2 || image.cols < 2) return {};
  return detectLineSegments(image);
}

// Inked-column boxes of an ink mask inside [left, right) x [top, bottom).
std::vector<cv::Rect> inkBoxes(const cv::Mat& ink, int left, int right, int top, int bottom) {
  std::vector<cv::Rect> boxes;
  bool open = false;
  int lastInked = -100;
  int bx0 = 0, by0 = 0, by1 = 0, bx1 = 0;
  for (int x = left; x < right; ++x) {
    int count = 0, first = -1, last = -1;
    for (int y = top; y < bottom; ++y) {
      if (ink.at<uchar>(y, x) == 0) continue;
      ++count;
      if (first < 0) first = y;
      last = y;
    }
    // A column with a single inked pixel counts as a gap, so isolated specks neither start nor
    // extend a box.
    if (count < 2) continue;
    // Up to two empty columns are bridged: after ink at column 10, column 13 still joins the box
    // and column 14 starts a new one.
    if (open && x - lastInked - 1 <= 2) {
      by0 = std::min(by0, first);
      by1 = std::max(by1, last);
      bx1 = x;
    } else {
      if (open) boxes.emplace_back(bx0, by0, bx1 - bx0 + 1, by1 - by0 + 1);
      open = true;
      bx0 = bx1 = x;
      by0 = first;
      by1 = last;
    }
    lastInked = x;
  }
  if (open) boxes.emplace_back(bx0, by0, bx1 - bx0 + 1, by1 - by0 + 1);
  return boxes;
}

}  // namespace

// Interpolates between the two nearest sorted values: for 1, 2, 4, 8 and q = 0.5 the position is
// 1.5, giving 3. An empty list gives 0, and q must lie in [0, 1].
double percentile(std::vector<double> values, double q) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const double c = q * (values.size() - 1);
  const size_t f = static_cast<size_t>(std::floor(c));
  const size_t g = std::min(values.size() - 1, f + 1);
  return values[f] + (values[g] - values[f]) * (c - f);
}

double smoothstep(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return 3 * t * t - 2 * t * t * t;
}

// xs must ascend and ys must be as long; beyond either end the end value is held.
double piecewiseLinear(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
  if (xs.empty()) return 0.0;
  if (x <= xs.front()) return ys.front();
  if (x >= xs.back()) return ys.back();
  const size_t j = std::upper_bound(xs.begin(), xs.end(), x) - xs.begin();
  // A NaN x passes both tests above and makes upper_bound return the end, so this keeps the index
  // in range.
  if (j == 0 || j >= xs.size()) return j == 0 ? ys.front() : ys.back();
  const double t = (x - xs[j - 1]) / std::max(xs[j] - xs[j - 1], 1e-6);
  return ys[j - 1] + (ys[j] - ys[j - 1]) * t;
}

bool wellMatched(const Glyph& glyph, const glyph_geometry::Atlas& atlas) {
  return glyph.score >= kWellScore && glyph.error <= kWellError &&
         referenceAspect(atlas.references[glyph.reference]) >= kMinAspect;
}

// Half the difference between the right and left neighbours, without sign, so both sides of a stem
// count alike. A step from 200 to 40 gives 80 in the two columns beside it.
cv::Mat strokeImage(const cv::Mat& gray) {
  cv::Mat G;
  cv::Sobel(gray, G, CV_32F, 1, 0, 1, 0.5);
  return cv::abs(G);
}

// Sums the gradient along columns slanted by a about row yc and returns the sum of squares over
// the squared sum. Sums of 10 and 0 give 1, while 5 and 5 give 0.5, so the value peaks when the
// slant follows the stems. It depends on the number of columns, so compare only equal spans.
double strokeConcentration(const cv::Mat& G, double colStart, int columns, int rowStart, int rowEnd, double yc,
                           double a) {
  if (columns <= 0 || rowEnd <= rowStart || G.empty()) return 0.0;
  double squares = 0.0, total = 0.0;
  for (int i = 0; i < columns; ++i) {
    double S = 0.0;
    for (int j = rowStart; j < rowEnd; ++j) S += sampleClamped(G, colStart + i + (j - yc) * a, j);
    squares += S * S;
    total += S;
  }
  return squares / std::max(total * total, 1e-9);
}

// Fits y over x with a polynomial of degree 1 to 3, chosen by five-fold cross-validation. It
// returns false for fewer than eight points, for values that hardly vary, or when no degree
// predicts well; trend is written only on success.
bool scaleTrend(const std::vector<double>& x, const std::vector<double>& y, std::vector<double>& trend) {
  const int n = static_cast<int>(x.size());
  if (n < 8 || static_cast<int>(y.size()) != n) return false;
  const double m = percentile(y, 0.5);
  double SS = 0.0;
  for (double v : y) SS += (v - m) * (v - m);
  if (std::sqrt(SS / n) < 0.025) return false;
  auto fit = [&](int degree, int fold, cv::Mat& coefficients) {
    std::vector<int> used;
    // Folds are runs of neighbouring indices: for n = 8 they hold 2, 2, 1, 2 and 1 points. At
    // least six points therefore remain, the number that degree 3 demands below.
    for (int i = 0; i < n; ++i)
      if (fold < 0 || (5 * i) / n != fold) used.push_back(i);
    if (fold >= 0 && static_cast<int>(used.size()) < degree + 3) return false;
    cv::Mat A(static_cast<int>(used.size()), degree + 1, CV_64F), b(static_cast<int>(used.size()), 1, CV_64F);
    for (size_t r = 0; r < used.size(); ++r) {
      double p = 1.0;
      for (int d = 0; d <= degree; ++d, p *= x[used[r]]) A.at<double>(static_cast<int>(r), d) = p;
      b.at<double>(static_cast<int>(r)) = y[used[r]];
    }
    return cv::solve(A, b, coefficients, cv::DECOMP_SVD);
  };
  auto value = [&](const cv::Mat& c, double xv) {
    double v = 0.0, p = 1.0;
    for (int d = 0; d < c.rows; ++d, p *= xv) v += c.at<double>(d) * p;
    return v;
  };
  int bestDegree = 0;
  double bestError = 0.0;
  for (int degree = 1; degree <= 3; ++degree) {
    double error = 0.0;
    int predicted = 0;
    for (int fold = 0; fold < 5; ++fold) {
      cv::Mat c;
      if (!fit(degree, fold, c)) continue;
      for (int i = 0; i < n; ++i)
        if ((5 * i) / n == fold) {
          const double e = value(c, x[i]) - y[i];
          error += e * e;
          ++predicted;
        }
    }
    // A degree with a failed fold has fewer squared errors in its sum and would look better than
    // it is, so it is not compared.
    if (predicted != n) continue;
    if (bestDegree == 0 || error < bestError) {
      bestDegree = degree;
      bestError = error;
    }
  }
  // The held-out error must be at least a fifth below that of simply using the median.
  if (bestDegree == 0 || bestError > 0.8 * SS) return false;
  cv::Mat c;
  if (!fit(bestDegree, -1, c)) return false;
  trend.clear();
  for (int i = 0; i < n; ++i) trend.push_back(value(c, x[i]));
  return true;
}

// Chooses the columns to measure. With h = 20, a row under 50 wide is refused and one up to 160 is
// taken whole; a wider one needs a single ink run of 50 to 160 that covers the centres of the
// considered glyphs. band is overwritten even on failure.
bool shortLineMeasurementBand(const cv::Mat& gray, const Row& row, int sans, Row& band, const cv::Mat& ink) {
  const glyph_geometry::Atlas& atlas = glyph_geometry::systemGlyphAtlas();
  band = row;
  const int h = row.bottom - row.top, w = row.right - row.left;
  if (h <= 0 || 2.5 * h > w) return false;
  if (w <= 8 * h) return true;
  std::vector<const Glyph*> considered;
  if (!consideredGlyphs(row, sans, h, atlas, considered) || considered.empty()) return false;
  double minC = 1e300, maxC = -1e300;
  for (const Glyph* g : considered) {
    minC = std::min(minC, boxCentreX(g->box));
    maxC = std::max(maxC, boxCentreX(g->box));
  }
  if (maxC - minC > 6.0 * h) return false;

  cv::Mat mask = ink;
  // This branch runs only if size or type differs, so threshold allocates a new buffer for mask
  // and the caller's ink is not overwritten.
  if (ink.type() != CV_8UC1 || ink.size() != gray.size())
    cv::threshold(gray, mask, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  const int r0 = row.top + static_cast<int>(0.12 * h) + 1, r1 = row.top + static_cast<int>(0.88 * h);
  if (r1 <= r0) return false;
  cv::Mat sums;
  cv::reduce(mask.rowRange(r0, r1), sums, 0, cv::REDUCE_SUM, CV_32S);
  const int g = std::max(2, static_cast<int>(std::lround(0.5 * h)));
  const int k = std::max(2, static_cast<int>(std::lround(0.1 * h)));
  int found = 0;
  int runStart = -1, runEnd = -1;
  auto close = [&] {
    const int a = runStart, b = runEnd;
    runStart = -1;
    // Besides having a fitting length, the run must reach every considered centre, with k columns
    // of tolerance at each end.
    if (b - a < 2.5 * h || b - a > 8.0 * h || a - k > minC || maxC > b + k) return;
    ++found;
    if (found == 1) {
      band.left = std::max(row.left, a - k);
      band.right = std::min(row.right, b + k);
    } else {
      // A second fitting run makes the choice ambiguous; the zero width then fails the final test.
      band.left = band.right = 0;
    }
  };
  for (int x = row.left; x <= row.right + g; ++x) {
    if (x % 128 == 0) processingCheckpoint();
    // With ink stored as 255, a sum of 256 or more means at least two inked pixels in the column.
    const bool inked = x < gray.cols && x <= row.right && sums.at<int>(0, x) >= 256;
    if (inked) {
      if (runStart < 0) runStart = x;
      runEnd = x;
    } else if (runStart >= 0 && x - runEnd > g) {
      close();
    }
  }
  // A run that touches the row's right end never sees a gap wider than g inside the loop, so it is
  // closed here.
  if (runStart >= 0) close();
  return found > 0 && band.right - band.left >= 2.5 * h && band.right - band.left <= 8.0 * h;
}

// Uses the median of warp[5] over the considered glyphs, which must lie between 0.035 and 0.18 in
// size with no glyph more than 0.04 away. The strokes must then confirm it. shear is 0 whenever
// this returns false.
bool shortLineShear(const cv::Mat& gray, const Row& row, int sans, double& shear, Row& band, const cv::Mat& ink) {
  shear = 0.0;
  if (gray.empty() || row.glyphs.empty() || !shortLineMeasurementBand(gray, row, sans, band, ink)) return false;
  const glyph_geometry::Atlas& atlas = glyph_geometry::systemGlyphAtlas();
  const int h = band.bottom - band.top, w = band.right - band.left;
  std::vector<const Glyph*> considered;
  if (!consideredGlyphs(row, sans, h, atlas, considered) || considered.empty()) return false;
  std::vector<double> shears;
  for (const Glyph* g : considered) shears.push_back(g->warp[5]);
  const double m = percentile(shears, 0.5);
  if (std::abs(m) < 0.035 || std::abs(m) > 0.18) return false;
  for (double s : shears)
    if (std::abs(s - m) > 0.04) return false;

  const cv::Mat G = strokeImage(gray.rowRange(row.top, row.bottom));
  const int sh = row.bottom - row.top;
  const int r0 = static_cast<int>(0.12 * sh) + 1, r1 = static_cast<int>(0.88 * sh);
  const double yc = (sh - 1) / 2.0;
  auto c = [&](int x0, int x1, double a) {
    processingCheckpoint();
    return strokeConcentration(G, x0, x1 - x0, r0, r1, yc, a);
  };
  const int L = band.left, R = band.right;
  const double at = c(L, R, m);
  // The slant must beat both upright and its mirror image by 2.5 percent; the negated form also
  // rejects NaN.
  if (!(at >= 1.025 * c(L, R, 0.0)) || !(at >= 1.025 * c(L, R, -m))) return false;
  int passed = 0;
  for (int q = 0; q < 4; ++q) {
    // Integer bounds tile the band without gaps: a width of 50 splits at 12, 25 and 37. The strict
    // comparisons below make a quarter without edges fail.
    const int x0 = L + q * w / 4, x1 = q == 3 ? L + w : L + (q + 1) * w / 4;
    const double cm = c(x0, x1, m);
    if (cm > 1.012 * c(x0, x1, 0.0) && cm > 1.025 * c(x0, x1, -m)) ++passed;
  }
  if (passed < 3) return false;
  shear = m;
  return true;
}

// Fits the line's vertical course and slant from ink boxes. The steps build on each other: boxes,
// slope checks, level curve, levelled image, shear. A missing shear is no failure and leaves 0,
// but an unconfirmed level curve is.
bool shortLineAffine(const cv::Mat& gray, const cv::Mat& ink, const Row& row, int sans, ShortLineAffine& out,
                     int upperLimit, int lowerLimit) {
  const glyph_geometry::Atlas& atlas = glyph_geometry::systemGlyphAtlas();
  Row B;
  if (!shortLineMeasurementBand(gray, row, sans, B, ink)) return false;
  const int W = gray.cols, Hp = gray.rows;

  std::vector<double> heights;
  for (const Glyph& g : row.glyphs) {
    const glyph_geometry::Reference& r = atlas.references[g.reference];
    if (g.score < kWellScore || g.error > kWellError || referenceAspect(r) < kMinAspect) continue;
    if ((r.variant == 2) != (sans != 0)) return false;
    heights.push_back(g.box.height);
  }
  if (heights.empty()) return false;
  const double H = std::ceil(std::max(percentile(heights, 0.5), static_cast<double>(row.bottom - row.top)));

  const int m6 = static_cast<int>(std::lround(0.6 * H));
  const int top = std::max({row.top - m6, upperLimit, 0});
  const int bottom = std::min({row.bottom + m6, Hp, lowerLimit});
  const int left = std::max(0, B.left - static_cast<int>(std::lround(0.15 * H)));
  // The wider margin on the right lets small marks after the last box enter inked, where they can
  // extend the band further down.
  const int right = std::min(B.right + m6 + 1, W);
  if (bottom <= top || right <= left) return false;

  const std::vector<cv::Rect> inked = inkBoxes(ink, left, right, top, bottom);
  std::vector<cv::Rect> merged;
  for (const cv::Rect& b : inked) {
    if (!merged.empty()) {
      cv::Rect& m = merged.back();
      const cv::Rect u = m | b;
      // Rejoins parts of one character, but low marks stay separate. With H = 20 the gap must be
      // under 4.4, the narrower part under 8, the union under 22 wide and both parts over 5 high.
      const bool lowerTall = std::min(m.height, b.height) > 0.25 * H;
      if (b.x - (m.x + m.width) < 0.22 * H && std::min(m.width, b.width) < 0.4 * H && u.width < 1.1 * H &&
          lowerTall) {
        m = u;
        continue;
      }
    }
    merged.push_back(b);
  }
  std::vector<cv::Rect> boxes;
  for (const cv::Rect& b : merged)
    if (b.height >= 0.55 * H && b.height <= 1.3 * H && b.width >= 0.4 * H && b.width <= 1.6 * H) boxes.push_back(b);
  if (boxes.size() < 3 || boxes.size() > 8) return false;
  std::vector<double> bh;
  for (const cv::Rect& b : boxes) bh.push_back(b.height);
  const double hm = percentile(bh, 0.5);
  // Edge slopes make sense only between boxes of similar height; with hm = 20, those under 16.4
  // go. hm keeps its value from before the removal, and the left-to-right order is preserved for
  // the steps below.
  boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [&](const cv::Rect& b) { return b.height < 0.82 * hm; }),
              boxes.end());
  if (boxes.size() < 3) return false;

  const double topSlope = pairwiseEdgeSlope(boxes, hm, 0);
  const double bottomSlope = pairwiseEdgeSlope(boxes, hm, 1);
  // Too few distant pairs give a slope of 0, which the lower limit of 0.018 then rejects.
  const double centreSlope = pairwiseEdgeSlope(boxes, hm, 2);
  if (std::abs(topSlope - bottomSlope) > 0.035 || std::abs(centreSlope) < 0.018 || std::abs(centreSlope) > 0.14)
    return false;

  // Stroke segments: slopes of near-horizontal strokes per box.
  std::vector<std::vector<double>> boxSlopes(boxes.size());
  const cv::Rect region(left, top, right - left, bottom - top);
  for (const cv::Vec4f& s : segmentsOf(gray(region))) {
    cv::Point2d p(s[0] + left, s[1] + top), q(s[2] + left, s[3] + top);
    // Ordering the ends left to right makes the slope independent of the direction in which the
    // segment was reported.
    if (p.x > q.x) std::swap(p, q);
    const double dx = q.x - p.x;
    if (dx < 0.25 * hm || dx > 1.2 * hm) continue;
    const double slope = (q.y - p.y) / dx;
    if (std::abs(slope) > 0.2) continue;
    const cv::Point2d mid = (p + q) * 0.5;
    for (size_t i = 0; i < boxes.size(); ++i) {
      const cv::Rect& b = boxes[i];
      if (mid.x >= b.x && mid.x < b.x + b.width && mid.y >= b.y && mid.y < b.y + b.height) {
        boxSlopes[i].push_back(slope);
        break;
      }
    }
  }
  std::vector<double> boxMedians;
  for (const auto& list : boxSlopes)
    if (list.size() >= 2) boxMedians.push_back(percentile(list, 0.5));
  if (boxMedians.size() < 2) return false;
  const double t = percentile(boxMedians, 0.5);
  if (std::abs(t - centreSlope) > 0.07 || t * centreSlope < 0) return false;

  const double cx = (B.left + B.right) / 2.0;
  // Maps the band to u from -1 to 1. cx and s stay fixed from here on, even when B.right grows
  // later, because the level coefficients are expressed in them.
  const double s = std::max((B.right - B.left) / 2.0, 1.0);
  std::vector<double> ys, us;
  for (const cv::Rect& b : boxes) {
    ys.push_back(boxCentreY(b));
    us.push_back((boxCentreX(b) - cx) / s);
  }
  const double yc = percentile(ys, 0.5);

  std::array<double, 3> level{}, upper{}, lower{};
  bool accepted = false;
  // The straight line is tried first, and the parabola only if it fails. Two boxes more than the
  // degree are needed, so that leaving one out still determines the fit.
  for (int d = 1; d <= 2 && !accepted; ++d) {
    if (static_cast<int>(boxes.size()) < d + 2) continue;
    bool ok = true;
    for (int i = 0; i < static_cast<int>(boxes.size()) && ok; ++i) {
      std::array<double, 3> c{};
      if (!edgePolynomialFit(boxes, cx, s, d, i, 2, c)) {
        ok = false;
        break;
      }
      std::vector<double> others;
      for (int k = 0; k < static_cast<int>(boxes.size()); ++k)
        if (k != i) others.push_back(ys[k]);
      // Each centre must be predicted by the other boxes. With hm = 20 and a centre 2 px from the
      // others' median, the limits are 1.5 and 1.3 px, so an error of 1.4 rejects this degree.
      const double r = std::abs(ys[i] - poly(c, us[i]));
      if (r > std::max(0.075 * hm, 1.5) || r > std::max(0.65 * std::abs(ys[i] - percentile(others, 0.5)), 1.0))
        ok = false;
    }
    if (!ok || !edgePolynomialFit(boxes, cx, s, d, -1, 2, level) || !edgePolynomialFit(boxes, cx, s, d, -1, 0, upper) ||
        !edgePolynomialFit(boxes, cx, s, d, -1, 1, lower))
      continue;
    const double height0 = poly(lower, 0.0) - poly(upper, 0.0);
    // Checks nine positions along the band, since a fit can pass at the boxes and still drift
    // between or beyond them: the line height must stay even, the offset small and the slope at
    // most 0.25.
    for (int k = 0; k <= 8 && ok; ++k) {
      const double xk = B.left + k * (B.right - B.left) / 8.0;
      const double uk = (xk - cx) / s;
      if (std::abs((poly(lower, uk) - poly(upper, uk)) - height0) > 0.1 * hm ||
          std::abs(poly(level, uk) - yc) > std::min(0.4 * hm, 18.0) ||
          std::abs((level[1] + 2 * level[2] * uk) / s) > 0.25)
        ok = false;
    }
    if (!ok) continue;
    int agreeing = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxSlopes[i].size() < 2) continue;
      const double curve = (level[1] + 2 * level[2] * us[i]) / s;
      if (std::abs(percentile(boxSlopes[i], 0.5) - curve) <= 0.075) ++agreeing;
    }
    accepted = agreeing >= 2;
  }
  if (!accepted) return false;
  // From here level holds the offset from yc instead of a page row, as relative and the residuals
  // below expect.
  level[0] -= yc;
  auto relative = [&](double x) { return poly(level, (x - cx) / s); };

  std::vector<double> residuals;
  for (size_t i = 0; i < boxes.size(); ++i) residuals.push_back(ys[i] - (yc + poly(level, us[i])));
  const double A = medianSpread(ys).first, Rs = medianSpread(residuals).first;
  // Levelling must pay off: a spread of 3 px falling to 1 passes, but 1.5 falling to 0.6 gains
  // less than a pixel and fails.
  if (Rs > 0.6 * A || A - Rs < 1.0) return false;

  const cv::Rect& lastBox = boxes.back();
  const int lastEnd = lastBox.x + lastBox.width;
  for (const cv::Rect& b : inked) {
    if (b.width > 0.35 * hm || b.height > 0.35 * hm || b.x < lastEnd || b.x - lastEnd > 0.45 * hm) continue;
    if (b.y < row.top - 0.25 * hm || b.y + b.height > row.bottom + 0.6 * hm) continue;
    B.right = std::max(B.right, b.x + b.width + 2);
  }

  // Levelled region: glyph centres brought onto row yc.
  const int hmi = static_cast<int>(hm);
  const int lx0 = std::max(0, B.left - hmi), ly0 = std::max(0, row.top - hmi);
  const int lx1 = std::min(B.right + hmi + 1, W), ly1 = std::min(row.bottom + hmi, Hp);
  if (lx1 - lx0 < 2 || ly1 - ly0 < 2) return false;
  cv::Mat mapX(ly1 - ly0, lx1 - lx0, CV_32F), mapY(ly1 - ly0, lx1 - lx0, CV_32F);
  for (int y = 0; y < mapX.rows; ++y)
    for (int x = 0; x < mapX.cols; ++x) {
      mapX.at<float>(y, x) = static_cast<float>(x + lx0);
      // Each output pixel reads the source lowered by the curve's offset, which brings the curve
      // onto the constant row yc.
      mapY.at<float>(y, x) = static_cast<float>(y + ly0 + relative(x + lx0));
    }
  cv::Mat levelled, blurred;
  cv::remap(gray, levelled, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
  cv::GaussianBlur(levelled, blurred, cv::Size(3, 3), 0.6);
  const cv::Mat G = strokeImage(blurred);
  const int sr0 = static_cast<int>(std::ceil(yc - 0.35 * hm)) - ly0;
  const int sr1 = static_cast<int>(std::floor(yc + 0.35 * hm)) - ly0;
  auto stem = [&](double a, double x0, double x1) {
    const int c0 = static_cast<int>(std::ceil(x0)), c1 = static_cast<int>(std::floor(x1));
    return strokeConcentration(G, c0 - lx0, c1 - c0, sr0, sr1, yc - ly0, a);
  };
  double best = stem(0.0, B.left, B.right);
  const double atZero = best;
  double sigma = 0.0;
  // Tries slants from -0.28 to 0.28 in steps of 0.005. The search starts from the upright value
  // and needs a strict gain, so a tie with upright stays at 0.
  for (int k = -56; k <= 56; ++k) {
    if ((k + 56) % 16 == 0) processingCheckpoint();
    const double a = 0.005 * k;
    const double c = stem(a, B.left, B.right);
    if (c > best) {
      best = c;
      sigma = a;
    }
  }
  bool shearAccepted = std::abs(sigma) >= 0.025 && best > 1.025 * atZero && best > 1.025 * stem(-sigma, B.left, B.right);
  if (shearAccepted) {
    int confirming = 0;
    for (const cv::Rect& b : boxes) {
      const double cs = stem(sigma, b.x, b.x + b.width);
      if (cs > 1.012 * stem(0.0, b.x, b.x + b.width) && cs > 1.025 * stem(-sigma, b.x, b.x + b.width)) ++confirming;
    }
    // At least three boxes must show the slant on their own, so a few strong stems cannot decide
    // it for the whole line.
    shearAccepted = confirming > 2;
  }
  if (!shearAccepted) sigma = 0.0;

  std::vector<double> boxShear(boxes.size(), sigma);
  if (shearAccepted) {
    // A near-vertical segment: x of its midpoint, horizontal shift per row going down, and
    // vertical extent, which serves as its weight.
    struct Stem {
      double x, slope, length;
    };
    std::vector<std::vector<Stem>> stems(boxes.size());
    for (const cv::Vec4f& sgm : segmentsOf(blurred)) {
      cv::Point2d p(sgm[0] + lx0, sgm[1] + ly0), q(sgm[2] + lx0, sgm[3] + ly0);
      if (p.y > q.y) std::swap(p, q);
      const double dy = q.y - p.y, dx = q.x - p.x;
      if (dy < 0.45 * hm || dy > 1.25 * hm || std::abs(dx / dy) > 0.3) continue;
      const cv::Point2d mid = (p + q) * 0.5;
      if (std::abs(mid.y - yc) > 0.5 * hm) continue;
      for (size_t i = 0; i < boxes.size(); ++i)
        if (mid.x >= boxes[i].x && mid.x < boxes[i].x + boxes[i].width) {
          stems[i].push_back({mid.x, dx / dy, dy});
          break;
        }
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
      // A box departs from sigma only if two separate, nearly parallel stems agree; the pair with
      // the greatest total length wins. Slopes 0.10 and 0.12 with lengths 12 and 18 average to
      // 0.112.
      double bestLength = 0.0;
      for (size_t a = 0; a < stems[i].size(); ++a)
        for (size_t b = a + 1; b < stems[i].size(); ++b) {
          const Stem& p = stems[i][a];
          const Stem& q = stems[i][b];
          if (std::abs(p.x - q.x) < 0.25 * hm || std::abs(p.slope - q.slope) > 0.035) continue;
          const double length = p.length + q.length;
          const double mean = (p.slope * p.length + q.slope * q.length) / length;
          if (std::abs(mean - sigma) > 0.15 || (mean != 0.0 && mean * sigma < 0)) continue;
          if (length > bestLength) {
            bestLength = length;
            boxShear[i] = mean;
          }
        }
    }
    // Limits the change between neighbours by their gap. With hm = 20 and a gap of 4, 0.15 is
    // allowed, so a difference of 0.2 pulls both three quarters of the way out from sigma.
    // Adjusting one pair can upset the next, hence the repeated passes.
    for (size_t pass = 0; pass < boxes.size(); ++pass)
      for (size_t i = 0; i + 1 < boxes.size(); ++i) {
        const double gap = boxes[i + 1].x - (boxes[i].x + boxes[i].width);
        const double allowed = 0.75 * std::max(1.0, gap) / hm;
        const double difference = std::abs(boxShear[i + 1] - boxShear[i]);
        if (difference > allowed) {
          boxShear[i] = sigma + (boxShear[i] - sigma) * allowed / difference;
          boxShear[i + 1] = sigma + (boxShear[i + 1] - sigma) * allowed / difference;
        }
      }
  }

  ShortLineAffine result;
  // Keeps knotX strictly ascending by dropping a knot that does not advance, for example when the
  // first box begins left of the band.
  auto knot = [&](double x, double v) {
    if (!result.knotX.empty() && x <= result.knotX.back()) return;
    result.knotX.push_back(x);
    result.knotShear.push_back(v);
  };
  knot(B.left - 1, boxShear.front());
  for (size_t i = 0; i < boxes.size(); ++i) {
    knot(boxes[i].x, boxShear[i]);
    knot(boxes[i].x + boxes[i].width - 1, boxShear[i]);
  }
  knot(B.right + 1, boxShear.back());

  // Finds the vertical extent after levelling from the corners of all ink boxes, including those
  // too small for the fit. The offset is subtracted here because this goes from source to levelled
  // rows.
  double smallest = Hp, largest = 0.0;
  for (const cv::Rect& b : inked)
    for (int corner = 0; corner < 4; ++corner) {
      const double x = b.x + (corner & 1 ? b.width : 0);
      const double y = b.y + (corner & 2 ? b.height : 0);
      const double v = y - relative(x);
      smallest = std::min(smallest, v);
      largest = std::max(largest, v);
    }
  result.band = B;
  result.centerX = cx;
  result.centerY = yc;
  // The slope in pixels per pixel at the band centre; for a parabola it differs elsewhere.
  result.slope = level[1] / s;
  result.shear = sigma;
  result.height = hm;
  result.scale = s;
  result.levelCoefficients = level;
  result.top = static_cast<int>(std::floor(smallest)) - 3;
  result.bottom = static_cast<int>(std::ceil(largest)) + 3;
  // out is filled even if the padded extent does not fit the page, so callers must check the
  // return value before using it.
  out = result;
  return std::floor(smallest) > 2 && std::ceil(largest) + 3 < Hp;
}

// Builds a column map that evens out horizontal scale along the row, with values read as
// logarithms against the target c. Columns outside the padded row map to themselves, and map is
// left alone when this returns false.
bool aspectMap(const Row& row, const std::vector<double>& xs, const std::vector<double>& values, double c,
               std::vector<double>& map) {
  if (xs.empty() || xs.size() != values.size()) return false;
  const int a = std::max(1, row.left - 12), b = std::min(row.right + 12, kGlyphPageWidth - 2);
  if (b <= a) return false;
  auto factor = [&](double x) {
    // A difference of 0.1 stretches by about 1.105, while 0.4 would give 1.49 and is cut to 1.33.
    // The fades return the factor to 1 at both ends, so the map joins the untouched columns
    // smoothly.
    const double r = std::clamp(std::exp(c - piecewiseLinear(xs, values, x)), 0.75, 1.33);
    return 1.0 + smoothstep((x - a) / 60.0) * smoothstep((b - x) / 60.0) * (r - 1.0);
  };
  std::vector<double> S(b - a + 1, 0.0);
  for (int x = a; x < b; ++x) S[x - a + 1] = S[x - a] + (factor(x) + factor(x + 1)) / 2.0;
  const double total = S.back();
  if (total <= 0) return false;
  std::vector<double> D(kGlyphPageWidth, 0.0);
  double g = 0.0;
  for (int x = a; x <= b; ++x) {
    // Dividing by the total pins both ends: the displacement is 0 at a and at b, whatever the
    // factors between them.
    D[x] = a + (b - a) * S[x - a] / total - x;
    g = std::max(g, std::abs(D[x]));
  }
  if (g < 0.5) return false;
  map.assign(kGlyphPageWidth, 0.0);
  // Shrinks the whole displacement if its peak exceeds 32 px: a peak of 40 gives a scale of 0.8,
  // which keeps the shape of the correction.
  const double scale = std::min(1.0, 32.0 / g);
  for (int x = 0; x < kGlyphPageWidth; ++x) map[x] = x + scale * D[x];
  return true;
}

}  // namespace varnel::bookscan
