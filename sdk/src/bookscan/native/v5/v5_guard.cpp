/*
 * Finds how much of the vertical field each height of the page can take without tilting or bending
 * its text rows, and holds the spline and robust-fit helpers for that. guardFields evaluates both
 * fields once at every ink pixel and measures each row uncorrected as a baseline. It then loops:
 * gains turns row weights into a profile, measure tests the rows under it, and failing rows lose
 * weight. The weights are the only state carried between passes. If twelve passes do not settle
 * it, the gain is zero over the whole page.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "bookscan/native/process_documents.h"
#include "bookscan/native/v5/v5_fields.h"

namespace v5 {

Span basis(const std::vector<double>& t, double x, bool withDerivatives) {
  const int n = static_cast<int>(t.size());
  const int c = static_cast<int>(std::upper_bound(t.begin(), t.end(), x) - t.begin());
  // The span is held between the first and last inner intervals, so x at or beyond an end uses the
  // end polynomial. With 13 knots k runs from 3 to 8, which keeps first + 3 within the nine
  // coefficients.
  const int k = c < 4 ? 3 : std::min(c - 1, n - 5);
  // Cox-de Boor triangle; N[d][i] holds N_{k-d+i, d}.
  double N[4][4] = {};
  N[0][0] = 1.0;
  for (int d = 1; d <= 3; ++d) {
    for (int i = 0; i <= d; ++i) {
      const int idx = k - d + i;  // basis index
      double v = 0.0;
      if (i > 0) {
        // Repeated end knots give zero-width terms, which count as 0 by convention instead of
        // dividing by zero.
        const double den = t[idx + d] - t[idx];
        if (den != 0) v += (x - t[idx]) / den * N[d - 1][i - 1];
      }
      if (i < d) {
        const double den = t[idx + d + 1] - t[idx + 1];
        if (den != 0) v += (t[idx + d + 1] - x) / den * N[d - 1][i];
      }
      N[d][i] = v;
    }
  }
  Span span;
  span.first = k - 3;
  for (int i = 0; i < 4; ++i) span.values[i] = N[3][i];
  if (withDerivatives) {
    for (int i = 0; i < 4; ++i) {
      const int idx = k - 3 + i;
      // The derivative comes from the degree 2 row of the triangle. Its divisors cover the chosen
      // span, so they are positive as long as that span's knots rise.
      const double left = i > 0 ? N[2][i - 1] / (t[idx + 3] - t[idx]) : 0.0;
      const double right = i < 3 ? N[2][i] / (t[idx + 4] - t[idx + 1]) : 0.0;
      span.derivatives[i] = 3.0 * (left - right);
    }
  }
  return span;
}

// An empty profile means gain 0, which the baseline measurement relies on. Beyond the end knots
// the gain stays at the end value. Knots must strictly rise, as their spacing is a divisor. With
// knots 100 and 200 and values 0 and 1, y = 150 gives gain 0.5 and slope 0.01.
std::pair<double, double> gainAt(const std::vector<double>& G, const std::vector<double>& V, double y) {
  const int m = static_cast<int>(G.size());
  if (m == 0) return {0.0, 0.0};
  if (m == 1) return {V[0], 0.0};
  const int c = static_cast<int>(std::upper_bound(G.begin(), G.end(), y) - G.begin());
  const int s = c <= 0 ? 0 : std::min(c - 1, m - 2);
  const double yc = std::clamp(y, G[s], G[s + 1]);
  const double slope = (V[s + 1] - V[s]) / (G[s + 1] - G[s]);
  return {V[s] + (yc - G[s]) * slope, slope};
}

// The size test comes first because the later loops index by count. End knots must match exactly,
// and the rising part guarantees that each span basis can choose has positive width.
bool validV5Knots(const std::vector<double>& t, std::size_t count, double end, int lastRising) {
  if (t.size() != count) return false;
  for (double v : t)
    if (!std::isfinite(v)) return false;
  for (int i = 0; i < 4; ++i)
    if (t[i] != 0 || t[count - 1 - i] != end) return false;
  for (int i = 3; i < lastRising; ++i)
    if (!(t[i] < t[i + 1])) return false;
  return true;
}

bool allFinite(const std::vector<double>& v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

namespace {

// Interpolated quantile without an empty check: callers must pass at least one value.
double q(std::vector<double> a, double p) {
  std::sort(a.begin(), a.end());
  const double pos = static_cast<double>(a.size() - 1) * p;
  const auto lo = static_cast<std::size_t>(std::floor(pos));
  const auto hi = static_cast<std::size_t>(std::ceil(pos));
  return a[lo] + (pos - static_cast<double>(lo)) * (a[hi] - a[lo]);
}

// One ink pixel: x already includes the horizontal shift, y is still as measured, and dy is the
// vertical shift at full gain.
struct InkTap {
  double x, y, dy;
};

// The weight starts at 1 and is only ever lowered; base_tilt and base_bow hold the row's state
// before vertical correction.
struct GuardRow {
  double lo, hi;
  double weight = 1.0;
  std::vector<std::vector<InkTap>> taps;
  double base_tilt = 0, base_bow = 0;
};

struct Band {
  double lo, hi, gain;
};

// Reduces each glyph to its median x and the 99th percentile of its corrected y, so a few stray
// pixels do not move the baseline. Returns tilt in degrees and bow in pixels. The row must have
// glyphs, none of them empty.
std::pair<double, double> measure(const GuardRow& row, const std::vector<double>& G, const std::vector<double>& V) {
  std::vector<double> X, Y;
  for (const auto& glyph : row.taps) {
    std::vector<double> xs, ys;
    for (const InkTap& t : glyph) {
      xs.push_back(t.x);
      ys.push_back(t.y + gainAt(G, V, t.y).first * t.dy);
    }
    X.push_back(q(xs, 0.5));
    Y.push_back(q(ys, 0.99));
  }
  const auto [mn, mx] = std::minmax_element(X.begin(), X.end());
  const double half = std::max((*mx - *mn) * 0.5, 1.0);
  double mean = 0;
  for (double x : X) mean += x;
  mean /= static_cast<double>(X.size());
  std::vector<double> u;
  for (double x : X) u.push_back((x - mean) / half);
  const cv::Mat line = robustPolynomial(u, Y, 1);
  const cv::Mat quad = robustPolynomial(u, Y, 2);
  // The fit runs over u, so dividing by half restores pixels: a coefficient of 4 with half = 400
  // is a slope of 0.01, about 0.57 degrees.
  const double tilt = std::abs(std::atan(line.at<double>(1) / half)) * 180.0 / CV_PI;
  return {tilt, std::abs(quad.at<double>(2))};
}

// Builds a profile that is constant over each row band, linear between bands and zero at both page
// ends.
std::pair<std::vector<double>, std::vector<double>> gains(const std::vector<GuardRow>& rows, int height,
                                                          double scale) {
  std::vector<const GuardRow*> order;
  for (const auto& r : rows) order.push_back(&r);
  std::stable_sort(order.begin(), order.end(), [](const GuardRow* a, const GuardRow* b) { return a->lo < b->lo; });
  std::vector<Band> bands = {{0, 0, 0}};
  for (const GuardRow* r : order) {
    Band& last = bands.back();
    // Overlapping or touching rows share one gain, the lowest of their weights. The starting band
    // at 0 has gain 0, so a row touching the top edge gets none.
    if (last.hi >= r->lo) {
      last.hi = std::max(last.hi, r->hi);
      last.gain = std::min(r->weight, last.gain);
    } else {
      bands.push_back({r->lo, r->hi, r->weight});
    }
  }
  if (bands.back().hi >= height - 1)
    bands.back().gain = 0;
  else
    bands.push_back({double(height - 1), double(height - 1), 0});
  // The gain may rise by at most 0.8 / scale per pixel. As scale is at least the largest
  // coefficient, the ramp shifts y by under one pixel per pixel and cannot fold the page by
  // itself. With scale 20, a gap of 10 pixels allows a rise of 0.4.
  for (std::size_t i = 1; i < bands.size(); ++i)
    bands[i].gain = std::min(bands[i].gain,
                             bands[i - 1].gain + std::max(bands[i].lo - bands[i - 1].hi, 0.0) * 0.8 / scale);
  // The same limit run upwards, so gains also fall gently enough towards a low band below.
  for (std::size_t i = bands.size() - 1; i-- > 0;)
    bands[i].gain = std::min(bands[i].gain,
                             bands[i + 1].gain + std::max(bands[i + 1].lo - bands[i].hi, 0.0) * 0.8 / scale);
  std::vector<double> knots, values;
  for (const Band& b : bands) {
    // A band of zero height adds one knot, not two, which keeps the knots strictly rising for
    // gainAt.
    if (knots.empty() || knots.back() < b.lo) {
      knots.push_back(b.lo);
      values.push_back(b.gain);
    }
    if (knots.back() < b.hi) {
      knots.push_back(b.hi);
      values.push_back(b.gain);
    }
  }
  return {knots, values};
}

double field(const Span& s, const double* coefficients) {
  double v = 0;
  for (int a = 0; a < 4; ++a) v += s.values[a] * coefficients[s.first + a];
  return v;
}

}  // namespace

cv::Mat robustPolynomial(const std::vector<double>& x, const std::vector<double>& y, int degree) {
  const int n = static_cast<int>(x.size());
  cv::Mat A(n, degree + 1, CV_64F), b(n, 1, CV_64F);
  for (int i = 0; i < n; ++i) {
    double p = 1;
    for (int k = 0; k <= degree; ++k, p *= x[i]) A.at<double>(i, k) = p;
    b.at<double>(i) = y[i];
  }
  std::vector<double> w(n, 1.0);
  cv::Mat c;
  for (int pass = 0; pass < 6; ++pass) {
    cv::Mat Aw = A.clone(), bw = b.clone();
    for (int i = 0; i < n; ++i) {
      // The weight multiplies the row itself, so it enters the squared error as its square, a
      // stronger damping than in rowPitch.
      Aw.row(i) *= w[i];
      bw.at<double>(i) *= w[i];
    }
    if (!cv::solve(Aw, bw, c, cv::DECOMP_SVD)) throw std::runtime_error("Cannot measure V5 source ink");
    const cv::Mat r = b - A * c;
    std::vector<double> res(r.begin<double>(), r.end<double>()), dev;
    const double med = q(res, 0.5);
    for (double v : res) dev.push_back(std::abs(v - med));
    // The floor of 0.8 puts the cut-off at 1.6 or more. At that cut-off a residual of 4 gets
    // weight 0.4.
    const double k = 2 * std::max(1.4826 * q(dev, 0.5), 0.8);
    for (int i = 0; i < n; ++i) w[i] = std::min(1.0, k / std::max(std::abs(res[i]), 0.001));
  }
  return c;
}

}  // namespace v5

void guardFields(const GuardInput& in, cv::FileStorage& out) {
  using namespace v5;
  // An empty x means no horizontal field, but y must be complete. The size tests precede the
  // indexing further down.
  const bool valid = in.width >= 2 && in.width <= 32766 && in.height >= 2 && in.height <= 32766 &&
                     validV5Knots(in.x_knots, 13, in.width - 1, 9) && validV5Knots(in.y_knots, 21, in.height - 1, 17) &&
                     (in.x.empty() || (in.x.size() == 9 && allFinite(in.x))) && in.y.size() == 153 &&
                     allFinite(in.y);
  if (!valid) throw std::runtime_error("Invalid V5 ink guard inputs");
  // The small floor keeps gains from dividing by zero when all vertical coefficients are 0.
  double scale = 1e-6;
  for (double c : in.y) scale = std::max(scale, std::abs(c));
  std::vector<GuardRow> rows;
  for (const GuardInputRow& r : in.rows) {
    if (!(r.lo >= 0 && r.lo <= r.hi && r.hi <= in.height - 1)) throw std::runtime_error("Invalid ink band");
    GuardRow row{r.lo, r.hi, 1.0, {}, 0, 0};
    for (const auto& glyph : r.glyphs) {
      // Quantiles in measure need at least one pixel per glyph.
      if (glyph.empty()) continue;
      std::vector<InkTap> taps;
      for (const auto& p : glyph) {
        if (!(p.x >= -0.5 && p.x <= in.width - 0.5 && p.y >= -0.5 && p.y <= in.height - 0.5))
          throw std::runtime_error("Invalid ink tap");
        const Span sx = basis(in.x_knots, p.x);
        const double dx = in.x.empty() ? 0.0 : field(sx, in.x.data());
        const Span sy = basis(in.y_knots, p.y);
        double dy = 0;
        for (int a = 0; a < 4; ++a)
          for (int b = 0; b < 4; ++b) dy += sx.values[a] * sy.values[b] * in.y[(sx.first + a) * 17 + sy.first + b];
        // Storing the full shift lets the passes below vary the gain without evaluating the
        // splines again.
        taps.push_back({p.x + dx, p.y, dy});
      }
      row.taps.push_back(std::move(taps));
    }
    rows.push_back(std::move(row));
  }
  for (GuardRow& row : rows) {
    // A quadratic needs three points. Shorter rows are never tested and keep weight 1, though
    // neighbouring bands can still lower their gain.
    if (row.taps.size() < 3) continue;
    const auto [t, b] = measure(row, {}, {});
    row.base_tilt = t;
    // Bow is expressed per 1000 pixels of page width, so the limits suit any size: 3 pixels on a
    // 2000 pixel page count as 1.5.
    row.base_bow = b * 1000.0 / in.width;
  }
  std::vector<double> knots, values;
  int passes = 0;
  bool passed = false;
  for (; passes < 12; ++passes) {
    std::tie(knots, values) = gains(rows, in.height, scale);
    bool failed = false;
    for (GuardRow& row : rows) {
      if (row.taps.size() < 3) continue;
      const auto [t, b] = measure(row, knots, values);
      const double bow = b * 1000.0 / in.width;
      // A row may worsen slightly or stay under a fixed floor: base tilt 0.5 allows 0.6 degrees,
      // while 0.1 allows 0.3.
      const bool ok = t <= std::max(row.base_tilt + 0.1, 0.3) && bow <= std::max(row.base_bow + 0.25, 1.0);
      if (!ok) {
        failed = true;
        // Repeated failures take the weight through 0.5, 0.25 and 0.125, and the fourth sets it to
        // 0.
        row.weight *= 0.5;
        if (row.weight < 0.125) row.weight = 0;
      }
    }
    // All rows must pass under the same profile, because lowering one band also reshapes the ramps
    // next to it.
    if (!failed) {
      passed = true;
      break;
    }
  }
  // Zero weights make the whole profile zero, which leaves the vertical field without effect.
  if (!passed) {
    for (GuardRow& row : rows) row.weight = 0;
    std::tie(knots, values) = gains(rows, in.height, scale);
    passes = 12;
  }
  out << "gain_knots" << "[:";
  for (double k : knots) out << k;
  out << "]" << "gain_values" << "[:";
  for (double v : values) out << v;
  out << "]";
  out << "image_confidence_gate_passed" << (passed ? 1 : 0) << "page_y_fallback" << (passed ? 0 : 1)
      << "backtrack_passes" << passes;
}

void guardFields(const GuardInput& input, const std::filesystem::path& output) {
  cv::FileStorage out("guard.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
  // Runs before the output file is opened, so invalid input does not truncate an earlier result.
  guardFields(input, out);
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file << out.releaseAndGetString();
  if (!file) throw std::runtime_error("Cannot write V5 ink guard result");
}

void guardFields(const std::filesystem::path& input, const std::filesystem::path& output) {
  std::ifstream file(input, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  cv::FileStorage doc = openStrictJson(text.str());
  GuardInput in;
  in.width = static_cast<int>(doc["width"]);
  in.height = static_cast<int>(doc["height"]);
  in.x = readNumbers(doc["x"]);
  in.y = readNumbers(doc["y"]);
  in.x_knots = readNumbers(doc["x_knots"]);
  in.y_knots = readNumbers(doc["y_knots"]);
  for (const cv::FileNode& r : doc["rows"]) {
    GuardInputRow row;
    row.lo = static_cast<double>(r["lo"]);
    row.hi = static_cast<double>(r["hi"]);
    for (const cv::FileNode& g : r["glyphs"]) {
      std::vector<cv::Point_<double>> pixels;
      // Each pixel is stored as an x, y pair.
      for (const cv::FileNode& p : g) pixels.emplace_back(static_cast<double>(p[0]), static_cast<double>(p[1]));
      row.glyphs.push_back(std::move(pixels));
    }
    in.rows.push_back(std::move(row));
  }
  guardFields(in, output);
}
