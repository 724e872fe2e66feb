/*
 * Evaluates the curve fitted to a text row and turns it into the vertical shift that straightens
 * the row, and picks out the glyph evidence such a curve is checked against. bandShift builds on
 * bandValue, which reads either a cubic spline over the row or a polynomial over the page width. A
 * band without a curve gives a shift of 0. The functions share no state and work only on their
 * arguments.
 */
#include <algorithm>
#include <cmath>

#include "bookscan/bands/rigid_bands.h"

namespace varnel::bookscan {

namespace {

// The four non-zero cubic B-spline weights at x and the first of their
// coefficients; n >= 4.
struct SplineTap {
  int first;
  double w[4];
};

// Clamping t holds positions past the row at its ends, and capping i at n - 4 lets t = 1 use the
// last span with u = 1. With n = 6 and x midway, s = 1.5, so i = 1, u = 0.5 and the weights are
// about 0.02, 0.48, 0.48 and 0.02.
SplineTap splineTap(double x, double left, double right, int n) {
  double t = (x - left) / std::max(right - left, 1.0);
  t = t < 0.0 ? 0.0 : std::min(t, 1.0);
  const double s = (n - 3) * t;
  const int i = std::min(n - 4, static_cast<int>(s));
  const double u = s - i;
  const double u2 = u * u, u3 = u2 * u;
  return {i,
          {(1 - u) * (1 - u) * (1 - u) / 6.0, (3 * u3 - 6 * u2 + 4) / 6.0, (-3 * u3 + 3 * u2 + 3 * u + 1) / 6.0,
           u3 / 6.0}};
}

}  // namespace

std::vector<std::pair<int, double>> rowSplineBasis(double x, double left, double right, int n) {
  // A spline needs four coefficients; a shorter one has no terms (value 0)
  // rather than negative indices.
  if (n < 4) return {};
  const SplineTap tap = splineTap(x, left, right, n);
  return {{tap.first, tap.w[0]}, {tap.first + 1, tap.w[1]}, {tap.first + 2, tap.w[2]}, {tap.first + 3, tap.w[3]}};
}

double rowSplineValue(const cv::Mat& coefficients, double x, double left, double right) {
  // The curves are evaluated at every glyph of every candidate fit: the
  // weights are read in place rather than as a list of terms.
  const int n = static_cast<int>(coefficients.total());
  if (n < 4) return 0.0;
  const SplineTap tap = splineTap(x, left, right, n);
  double v = 0.0;
  for (int k = 0; k < 4; ++k) v += tap.w[k] * coefficients.at<double>(tap.first + k);
  return v;
}

namespace {

double curveValue(const RigidTextBand& band, double x, double width) {
  if (band.curve.empty()) return 0.0;
  if (band.splineCoefficients > 0)
    return rowSplineValue(band.curve, x, band.row.left, band.row.right);
  return polyValue(band.curve, 2.0 * x / width - 1.0);
}

}  // namespace

// Past the row's ends the curve goes on as a straight line, with the slope taken over the last
// pixel inside, for at most extension pixels and level after that.
double bandValue(const RigidTextBand& band, double x, double width) {
  const double L = band.row.left, R = band.row.right;
  const double xc = x < L ? L : std::min(x, R);
  const double v = curveValue(band, xc, width);
  if (band.extension > 0 && x != xc) {
    const double h = x < xc ? 1.0 : -1.0;
    const double w = curveValue(band, xc + h, width);
    return v + std::clamp(x - xc, -band.extension, band.extension) * (w - v) / h;
  }
  return v;
}

double bandShift(const RigidTextBand& band, double x, double width) {
  if (band.curve.empty()) return 0.0;
  const double xe = band.extension > 0 ? x : std::clamp(x, band.row.left, band.row.right);
  const double v = bandValue(band, xe, width);
  const double u = x / (width - 1);
  // The shift fades towards either side of the page within 0.045 of its width, about 72 pixels at
  // 1600.
  const double te = smoothStep(std::min(u, 1 - u) / 0.045);
  double ts = 1.0;
  if (band.supportFade > 0) {
    const double d = std::max({0.0, x - band.supportRight, band.supportLeft - x}) / band.supportFade;
    ts = 1.0 - smoothStep(d);
  }
  return (v - band.centerY) * band.strength * te * ts;
}

// A fold of 0 or 1 keeps the glyphs of that index parity, so one half can be fitted and the other
// used as a test; a negative fold keeps them all.
std::vector<cv::Point2d> bandCenter(const SurfaceRow& row, int fold) {
  std::vector<cv::Point2d> out;
  for (size_t k = 0; k < row.glyphs.size(); ++k)
    if (fold < 0 || static_cast<int>(k % 2) == fold)
      out.emplace_back(row.glyphs[k].x, (row.glyphs[k].top + row.glyphs[k].bottom) / 2.0);
  return out;
}

std::vector<SameGlyphPair> sameGlyphPairs(const SurfaceRow& row, const std::vector<int>* classes) {
  std::vector<SameGlyphPair> pairs;
  if (!classes || row.glyphs.empty()) return pairs;
  // Glyphs beyond the class list have no class.
  auto classOf = [&](size_t k) { return k < classes->size() ? (*classes)[k] : -1; };
  const auto& g = row.glyphs;
  for (size_t i = 0; i < g.size(); ++i) {
    const int c = classOf(i);
    if (c < 0) continue;
    for (size_t j = i + 1; j < g.size(); ++j) {
      if (classOf(j) != c) continue;
      if (std::abs(g[i].x - g[j].x) < 80.0) continue;
      // Heights may differ by 15 percent: 30 against 27 gives 1.11 and stays.
      if (std::abs((g[i].bottom - g[i].top) / (g[j].bottom - g[j].top) - 1.0) > 0.15) continue;
      pairs.push_back({g[i].x, g[j].x, ((g[i].top + g[i].bottom) - (g[j].top + g[j].bottom)) / 2.0, c});
    }
  }
  return pairs;
}

}  // namespace varnel::bookscan
