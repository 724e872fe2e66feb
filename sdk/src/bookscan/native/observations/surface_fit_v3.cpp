/*
 * Fits a smooth surface to a page's text rows and writes the spline coefficients that map output
 * rows back to the source. readInput validates the document, rowEvidence derives spacing and
 * output heights, and rowCurve fits each row's centre line in chart pixels. Model looks those
 * lines up in the chart to get coefficients in source coordinates, and materialDirection estimates
 * how they change down the page. fitSurface stacks everything as control rows, adds the crop edges
 * and joins them with cubic segments. The file-based overloads load their data and delegate to the
 * in-memory one.
 */
#include "bookscan/native/observations/surface_fit_v3.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bookscan/native/observations/native_observations.h"
#include "bookscan/native/process_documents.h"
#include "bookscan/native/surface_fit.h"
#include "imaging/banded_filter.h"

using surface_math::mad;
using surface_math::median;

namespace {

// Open cubic knots across the text block, denser at both ends where the
// page edge bends most.
const std::vector<double> kKnots = {0, 0, 0, 0, 0.03, 0.06, 0.12, 0.22, 0.4, 0.6, 0.78, 0.9, 0.96, 1, 1, 1, 1};
// Follows from kKnots: 17 knots less degree 3 less 1 gives 13, so the two must change together.
constexpr int kBasis = 13;
constexpr int kSamples = 193;

// x and y are the font reference point and c is the middle of the glyph's box, a second estimate
// of height that rowCurve compares with y on short rows.
struct Glyph {
  double x = 0, y = 0, c = 0;
};

// Bounds and points are pixels of the gray image, which has the same size as the chart.
struct Row {
  double left = 0, right = 0, top = 0, bottom = 0, centre = 0;
  std::string text;
  std::vector<Glyph> glyphs;
  std::vector<cv::Rect2d> ink;
};

// The three lists run in parallel and positions must strictly increase; fitSurface throws when two
// neighbours do not.
struct ControlRows {
  std::vector<double> positions;
  std::vector<cv::Mat> coefficients;  // 13 x 2, source coordinates
  std::vector<cv::Mat> directions;    // 13 x 2, change per output row

  // Adds a control row at t + d by moving along the straight line through C with slope G. Two
  // calls with opposite d and the same G therefore enclose a band in which the surface is linear.
  void append(double t, double d, const cv::Mat& C, const cv::Mat& G) {
    positions.push_back(t + d);
    coefficients.push_back(C + d * G);
    directions.push_back(G.clone());
  }
};

// Throws on a failed or non-finite solution, so no caller has to check the result.
cv::Mat solve(const cv::Mat& A, const cv::Mat& b, int method) {
  cv::Mat x;
  if (!cv::solve(A, b, x, method) || !cv::checkRange(x, true, nullptr, -DBL_MAX, DBL_MAX))
    throw std::runtime_error("Unable to fit a finite row model");
  return x;
}

// One line per parameter, with four neighbouring non-zero weights since the spline is cubic.
cv::Mat basis(const std::vector<double>& parameters) {
  cv::Mat B = cv::Mat::zeros(static_cast<int>(parameters.size()), kBasis, CV_64F);
  for (int i = 0; i < B.rows; ++i) {
    const surface_math::LocalBasis lb = surface_math::splineBasis(kKnots, kBasis, parameters[i]);
    for (int a = 0; a < 4; ++a) B.at<double>(i, lb.first + a) = lb.weights[a];
  }
  return B;
}

// Each line holds 1, -2, 1, so as a penalty it costs nothing when the coefficients change evenly.
cv::Mat secondDifferences() {
  cv::Mat D = cv::Mat::zeros(kBasis - 2, kBasis, CV_64F);
  for (int r = 0; r < D.rows; ++r) {
    D.at<double>(r, r) = 1;
    D.at<double>(r, r + 1) = -2;
    D.at<double>(r, r + 2) = 1;
  }
  return D;
}

// Bilinear chart lookup; points beyond the map continue its border cells.
cv::Mat chartPoints(const cv::Mat& chart, const std::vector<double>& xs, const std::vector<double>& ys) {
  cv::Mat out(static_cast<int>(xs.size()), 2, CV_64F);
  for (int i = 0; i < out.rows; ++i) {
    const double x = xs[i], y = ys[i];
    // The cell stops at the last but one column so that c0 + 1 exists. fx is not clamped, which is
    // why points outside continue the border cell linearly. The chart needs at least 2 x 2
    // entries; readInput demands 3 x 3.
    const int c0 = std::clamp(static_cast<int>(std::floor(x)), 0, chart.cols - 2);
    const int r0 = std::clamp(static_cast<int>(std::floor(y)), 0, chart.rows - 2);
    const double fx = x - c0, fy = y - r0;
    const cv::Vec2f* m0 = chart.ptr<cv::Vec2f>(r0);
    const cv::Vec2f* m1 = chart.ptr<cv::Vec2f>(r0 + 1);
    for (int k = 0; k < 2; ++k)
      out.at<double>(i, k) = (1 - fy) * ((1 - fx) * double(m0[c0][k]) + fx * double(m0[c0 + 1][k])) +
                             fy * ((1 - fx) * double(m1[c0][k]) + fx * double(m1[c0 + 1][k]));
  }
  return out;
}

// Connected-ink boxes of a row standing in for glyphs when the recogniser
// found too few; only a row of regular, glyph-sized boxes spread over most
// of its width qualifies.
std::vector<Glyph> completeInkCells(const Row& row) {
  if (row.ink.size() < 8) return {};
  std::vector<double> heights;
  for (const cv::Rect2d& b : row.ink) heights.push_back(b.height);
  const double hMed = median(heights);
  std::vector<Glyph> cells;
  double largest = row.left, smallest = row.right;
  for (const cv::Rect2d& b : row.ink) {
    // Keeps boxes close to the median height. At a median of 40 that means heights from 32.8 to 48
    // and widths from 20 to 66.
    if (!(b.height >= 0.82 * hMed && b.height <= 1.2 * hMed && b.width >= 0.5 * hMed && b.width <= 1.65 * hMed))
      continue;
    const double x = b.x + (b.width - 1) / 2, y = b.y + (b.height - 1) / 2;
    // A box offers one vertical estimate only, so it fills both y and c.
    cells.push_back({x, y, y});
    largest = std::max(largest, x);
    smallest = std::min(smallest, x);
  }
  // In a row 600 wide the outermost centres must lie at least 330 apart.
  if (cells.size() < 8 || largest - smallest < 0.55 * (row.right - row.left)) return {};
  return cells;
}

double number(const cv::FileNode& node) { return static_cast<double>(node); }

// Element i of a sequence node; a missing element reads as 0.
double element(const cv::FileNode& node, int i) {
  return node.isSeq() && static_cast<int>(node.size()) > i ? number(node[i]) : 0.0;
}

struct Input {
  double em = 0, threshold = 0;
  int side = 0;
  bool frozenAxes = false, preserveHeading = false;
  std::vector<Row> text, numeric;
};

// Validates the rasters, the chart and each row's bounds. The checks are written as negated
// conditions, so a NaN fails them too.
Input readInput(const cv::FileStorage& doc, const cv::Mat& chart, const cv::Mat& gray, const cv::Mat& coverage) {
  Input in;
  in.em = number(doc["em"]);
  in.threshold = number(doc["threshold"]);
  in.side = static_cast<int>(doc["side"]);
  // Beyond the stated checks both rasters must be 8-bit single channel: the
  // margin scan and the heading mask read them byte by byte.
  if (!(gray.rows >= 3 && gray.cols >= 3 && gray.type() == CV_8UC1 && coverage.type() == CV_8UC1 &&
        coverage.size() == gray.size() && gray.total() <= 24000000u && in.em >= 2 && in.em <= 200 &&
        in.threshold >= 0 && in.threshold <= 255 && (in.side == 1 || in.side == 2)))
    throw std::runtime_error("Invalid V3 analysis inputs");
  if (!(chart.size() == gray.size() && chart.type() == CV_32FC2 &&
        cv::checkRange(chart, true, nullptr, -DBL_MAX, DBL_MAX)))
    throw std::runtime_error("Invalid V3 chart map");
  in.frozenAxes = static_cast<int>(doc["frozen_axes"]) != 0;
  in.preserveHeading = static_cast<int>(doc["preserve_heading"]) != 0;

  const double cols = gray.cols, rows = gray.rows;
  for (const cv::FileNode& node : doc["rows"]) {
    const bool numeric = static_cast<int>(node["numeric"]) != 0;
    Row row;
    row.left = number(node["left"]);
    row.right = number(node["right"]);
    row.top = number(node["top"]);
    row.bottom = number(node["bottom"]);
    row.centre = number(node["centre"]);
    row.text = static_cast<std::string>(node["text"]);
    if (!(row.left >= 0 && row.left < row.right && row.right <= cols && row.top >= 0 && row.top < row.bottom &&
          row.bottom <= rows && row.centre >= row.top && row.centre <= row.bottom))
      throw std::runtime_error("Invalid text row bounds");
    for (const cv::FileNode& p : node["font_points"]) {
      const cv::FileNode box = p["box"];
      // The box is [x, y, width, height]: y = 100 and height 31 give a centre of 115.
      const Glyph g{number(p["x"]), number(p["y"]), element(box, 1) + (element(box, 3) - 1) * 0.5};
      if (!(std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(g.c)))
        throw std::runtime_error("Invalid glyph coordinate");
      row.glyphs.push_back(g);
    }
    for (const cv::FileNode& b : node["ink_boxes"]) {
      // A malformed or out-of-page ink box is skipped, while bad row bounds or glyph coordinates
      // reject the whole input.
      if (!b.isSeq() || b.size() != 4) continue;
      const cv::Rect2d r(number(b[0]), number(b[1]), number(b[2]), number(b[3]));
      if (r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= cols && r.y + r.height <= rows)
        row.ink.push_back(r);
    }
    (numeric ? in.numeric : in.text).push_back(std::move(row));
  }
  return in;
}

// Everything the text rows say about the page before any curve is fitted.
struct Evidence {
  // Both are indexed like Input::text: the height of each row in the chart and its height on the
  // output page.
  std::vector<double> rowY, targets;
  // Points into Input::numeric, so the Input must outlive this object and its list must not
  // change.
  const Row* footer = nullptr;
  double blockLeft = 0, blockRight = 0, pitch = 0, halfBand = 0;
  // Indices into Input::text of the rows that materialDirection learns from.
  std::vector<int> longRows;
  bool inkEvidence = false;
};

// Relies on text rows being listed from top to bottom, as gaps are taken between neighbours and
// the last entry counts as the lowest. Needs at least five rows.
Evidence rowEvidence(const Input& in, int cols) {
  if (in.text.size() < 5) throw std::runtime_error("Insufficient complete text rows");
  const double em = in.em;
  Evidence ev;
  // Of the numeric rows more than one em below the last text row, the last one listed becomes the
  // footer.
  for (const Row& r : in.numeric)
    if (r.centre > in.text.back().centre + em) ev.footer = &r;
  ev.blockLeft = cols;
  ev.blockRight = 0;
  std::vector<double> widths;
  for (const Row& r : in.text) {
    widths.push_back(r.right - r.left);
    std::vector<double> ys;
    for (const Glyph& g : r.glyphs) ys.push_back(g.y);
    // The median of the glyph heights resists single stray glyphs; a row without glyphs falls back
    // to its stated centre.
    ev.rowY.push_back(ys.empty() ? r.centre : median(ys));
    ev.blockLeft = std::min(ev.blockLeft, r.left);
    ev.blockRight = std::max(ev.blockRight, r.right);
  }
  const double medianWidth = median(widths);
  std::vector<double> gaps, regular;
  for (std::size_t i = 1; i < ev.rowY.size(); ++i) {
    gaps.push_back(ev.rowY[i] - ev.rowY[i - 1]);
    // Only gaps that look like plain line spacing count: at em 20, those between 21 and 54.
    if (gaps.back() > 1.05 * em && gaps.back() < 2.7 * em) regular.push_back(gaps.back());
  }
  if (regular.empty()) throw std::runtime_error("Unreliable row spacing");
  ev.pitch = median(regular);
  if (ev.pitch < 1.1 * em) throw std::runtime_error("Unreliable row spacing");
  ev.targets.push_back(4.8 * em);
  double steps = 0;
  ev.halfBand = 0.56 * em;
  for (double g : gaps) {
    // Each gap becomes a whole number of pitches, at least one, which evens out the spacing. With
    // em 20 and pitch 40, gaps of 41, 39 and 83 put the rows at 96, 136, 176 and 256.
    steps += std::max(1.0, std::nearbyint(g / ev.pitch));
    ev.targets.push_back(ev.pitch * steps + 4.8 * em);
    // At most 0.4 of the smallest target spacing, so the bands of two neighbouring rows keep at
    // least a fifth of it between them.
    ev.halfBand = std::min(ev.halfBand, 0.4 * (ev.targets.back() - ev.targets[ev.targets.size() - 2]));
  }

  const auto isWide = [&](const Row& r) { return r.right - r.left >= medianWidth; };
  for (std::size_t i = 0; i < in.text.size(); ++i)
    if (isWide(in.text[i]) && in.text[i].glyphs.size() > 5) ev.longRows.push_back(static_cast<int>(i));
  // With fewer than four wide rows rich in glyphs the list is rebuilt, now admitting rows backed
  // by ink boxes. frozenAxes rules this out.
  if (ev.longRows.size() < 4 && !in.frozenAxes) {
    ev.longRows.clear();
    for (std::size_t i = 0; i < in.text.size(); ++i) {
      const Row& r = in.text[i];
      if (isWide(r) && (r.glyphs.size() > 5 || !completeInkCells(r).empty()))
        ev.longRows.push_back(static_cast<int>(i));
    }
    // Set even if the list is still too short; fitSurface makes the final check.
    ev.inkEvidence = true;
  }
  return ev;
}

// The shared pieces of the curve fits, built once per call.
struct Model {
  std::vector<double> xs;  // sample columns across the text block
  cv::Mat D, P;            // second differences, smoother
  double blockLeft = 0, blockSpan = 0;

  Model(double left, double right) : blockLeft(left), blockSpan(right - left) {
    std::vector<double> u(kSamples);
    for (int j = 0; j < kSamples; ++j) u[j] = j == kSamples - 1 ? 1.0 : j / double(kSamples - 1);
    for (double v : u) xs.push_back(blockLeft + v * blockSpan);
    const cv::Mat B = basis(u);
    D = secondDifferences();
    // The smoothed least-squares solution as a 13 x 193 matrix. It depends only on the sample
    // positions, so each curve later costs one multiplication.
    P = solve(B.t() * B + 0.001 * D.t() * D, B.t(), cv::DECOMP_CHOLESKY);
  }

  // Spline coefficients (13 x 2, source coordinates) of a curve through the chart.
  cv::Mat condense(const cv::Mat& chart, const std::vector<double>& curve) const {
    return P * chartPoints(chart, xs, curve);
  }
  // Coefficients of a horizontal chart line, used for the footer and the crop edges.
  cv::Mat level(const cv::Mat& chart, double y) const {
    return condense(chart, std::vector<double>(xs.size(), y));
  }
};

template <class T>
std::vector<T> permuted(const std::vector<T>& v, const std::vector<std::int32_t>& order) {
  std::vector<T> out;
  out.reserve(order.size());
  for (std::int32_t i : order) out.push_back(v[static_cast<std::size_t>(i)]);
  return out;
}

double mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return s / static_cast<double>(v.size());
}

// Polynomial design in u with `columns` columns (1, u, u^2).
cv::Mat polynomial(const std::vector<double>& u, int columns) {
  cv::Mat A(static_cast<int>(u.size()), columns, CV_64F);
  for (int i = 0; i < A.rows; ++i)
    for (int c = 0; c < columns; ++c) A.at<double>(i, c) = std::pow(u[i], c);
  return A;
}

// The row's centre line y(x) at the model's sample columns, robust against
// stray glyphs and limited to a plausible bow.
std::vector<double> rowCurve(const Row& row, bool inkEvidence, const Model& model, double em) {
  std::vector<Glyph> glyphs = row.glyphs;
  // Ink boxes replace the glyphs only in rows with five or fewer; otherwise the recognised points
  // are kept.
  if (inkEvidence && glyphs.size() <= 5) {
    std::vector<Glyph> cells = completeInkCells(row);
    if (!cells.empty()) glyphs = std::move(cells);
  }
  const std::size_t samples = model.xs.size();
  // Two points or fewer are no basis for a slope, so the row is taken as level at its centre.
  if (glyphs.size() <= 2) return std::vector<double>(samples, row.centre);

  std::vector<double> gx, gy;
  for (const Glyph& g : glyphs) gx.push_back(g.x);
  // Sorted along x because the code below reads the row's extent from the first and last entries.
  glyphs = permuted(glyphs, referenceArgsort(gx));
  const std::size_t n = glyphs.size();
  std::vector<double> x(n), y(n), c(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = glyphs[i].x;
    y[i] = glyphs[i].y;
    c[i] = glyphs[i].c;
  }
  const double yMed = median(y);
  const double xBar = mean(x);
  const double h = std::max(1.0, (x.back() - x.front()) / 2);
  std::vector<double> u(n);
  cv::Mat yc(static_cast<int>(n), 1, CV_64F);
  for (std::size_t i = 0; i < n; ++i) {
    u[i] = (x[i] - xBar) / h;
    yc.at<double>(static_cast<int>(i)) = y[i] - yMed;
  }
  // A parabola would pass through three glyphs exactly and leave no residuals to judge by, so
  // three get a straight line.
  const cv::Mat V = polynomial(u, n == 3 ? 2 : 3);
  const cv::Mat r = yc - V * solve(V, yc, cv::DECOMP_SVD);
  const std::vector<double> residuals(r.begin<double>(), r.end<double>());
  // The tolerance is at least 2.5 pixels and grows only once mad exceeds about 0.83: a mad of 2
  // allows 6.
  const double T = std::max(2.5, 3 * std::max(0.6, mad(residuals)));

  std::vector<double> kx, ky, kc;
  for (std::size_t i = 0; i < n; ++i) {
    bool keep = std::abs(residuals[i]) <= T;
    if (!keep) {
      // An outlier that its neighbours along x follow belongs to a real bend.
      std::vector<double> distance(n);
      for (std::size_t j = 0; j < n; ++j) distance[j] = std::abs(x[j] - x[i]);
      const std::vector<std::int32_t> near = referenceArgsort(distance);
      // Entry 0 is normally the glyph itself at distance 0, so its two nearest neighbours are 1
      // and 2.
      for (std::size_t p = 1; p <= 2 && p < n; ++p) {
        const double rn = residuals[static_cast<std::size_t>(near[p])];
        // A residual of 6 is kept if a neighbour lies on the same side by more than 2.1.
        if (residuals[i] * rn > 0 && std::abs(rn) > 0.35 * std::abs(residuals[i])) keep = true;
      }
    }
    if (keep) {
      kx.push_back(x[i]);
      ky.push_back(y[i]);
      kc.push_back(c[i]);
    }
  }
  if (kx.empty()) return std::vector<double>(samples, yMed);
  if (kx.size() == 1) return std::vector<double>(samples, ky[0]);

  const std::size_t k = kx.size();
  const double ym = median(ky);
  const double kBar = mean(kx);
  const double spanK = kx.back() - kx.front();
  if (k <= 5) {
    // A short row is tilted only when glyph positions and box centres agree
    // on a clear slope.
    const double cBar = mean(kc), yBar = mean(ky);
    double sxx = 0, sxc = 0, sxy = 0;
    for (std::size_t i = 0; i < k; ++i) {
      sxx += (kx[i] - kBar) * (kx[i] - kBar);
      sxc += (kx[i] - kBar) * (kc[i] - cBar);
      sxy += (kx[i] - kBar) * (ky[i] - yBar);
    }
    const double sc = sxc / std::max(1.0, sxx), sy = sxy / std::max(1.0, sxx);
    // The slopes must share a sign, each rise enough across the row and nearly match. At em 40
    // both need a rise of at least 1.2 pixels and may differ by at most 1; otherwise the row is
    // level at its median.
    if (sc * sy <= 0 || std::min(std::abs(sc), std::abs(sy)) * spanK < std::max(1.0, 0.03 * em) ||
        std::abs(sy - sc) * spanK > std::max(0.6, 0.025 * em))
      return std::vector<double>(samples, ym);
  }

  const auto parameter = [&](double v) {
    // Up to nine points use a centred parameter of moderate size for the polynomials. Larger rows
    // use the position within the text block, from 0 to 1, as the spline knots require.
    if (k <= 9) return (v - kBar) / std::max(1.0, spanK / 2);
    return std::clamp((v - model.blockLeft) / model.blockSpan, 0.0, 1.0);
  };
  std::vector<double> uk, ue;
  for (double v : kx) uk.push_back(parameter(v));
  // Sample columns beyond the outermost kept glyphs take the value at that glyph, so the curve
  // runs on level instead of being extrapolated.
  for (double v : model.xs) ue.push_back(parameter(std::clamp(v, kx.front(), kx.back())));
  cv::Mat A, E;
  // Two to five points give a line, six to nine a parabola, ten or more the spline.
  if (k >= 10) {
    A = basis(uk);
    E = basis(ue);
  } else {
    A = polynomial(uk, k <= 5 ? 2 : 3);
    E = polynomial(ue, k <= 5 ? 2 : 3);
  }
  cv::Mat t(static_cast<int>(k), 1, CV_64F);
  for (std::size_t i = 0; i < k; ++i) t.at<double>(static_cast<int>(i)) = ky[i] - ym;

  std::vector<double> w(k, 1.0);
  cv::Mat coefficients;
  // Ten points cannot determine 13 coefficients, so the penalty fills the gaps, and the tiny
  // diagonal term keeps the matrix positive definite for Cholesky.
  const cv::Mat smoothing = 0.3 * model.D.t() * model.D + 1e-8 * cv::Mat::eye(kBasis, kBasis, CV_64F);
  // Repeated weighted fitting: each pass lowers the influence of points that the previous curve
  // missed.
  for (int pass = 0; pass < 5; ++pass) {
    cv::Mat Aw = A.clone(), tw = t.clone();
    for (int i = 0; i < Aw.rows; ++i) {
      // Scaling an equation by f weights its squared error by f squared, so the spline weighs
      // points by w and the polynomials by w squared.
      const double f = k <= 9 ? w[i] : std::sqrt(w[i]);
      Aw.row(i) *= f;
      tw.at<double>(i) *= f;
    }
    coefficients = k <= 9 ? solve(Aw, tw, cv::DECOMP_SVD)
                          : solve(Aw.t() * Aw + smoothing, Aw.t() * tw, cv::DECOMP_CHOLESKY);
    const cv::Mat res = t - A * coefficients;
    const std::vector<double> rv(res.begin<double>(), res.end<double>());
    const double s = std::max(0.65, mad(rv));
    // Residuals up to 2 s keep full weight, and beyond that the weight falls with distance: with s
    // = 1 a residual of 4 gets 0.5.
    for (std::size_t i = 0; i < k; ++i) w[i] = std::min(1.0, 2 * s / std::max(std::abs(rv[i]), 0.001));
  }
  const cv::Mat fitted = E * coefficients;
  std::vector<double> curve(samples);
  for (std::size_t j = 0; j < samples; ++j)
    curve[j] = ym + std::clamp(fitted.at<double>(static_cast<int>(j)), -0.35 * em, 0.35 * em);
  return curve;
}

// How the row coefficients change down the page, learnt from the long rows
// nearest in target to row `a`; per output pixel.
cv::Mat materialDirection(const Evidence& ev, const std::vector<cv::Mat>& rowCoefficients, std::size_t a) {
  std::vector<double> distance;
  for (int k : ev.longRows) distance.push_back(std::abs(ev.targets[k] - ev.targets[a]));
  const std::vector<std::int32_t> order = referenceArgsort(distance);
  // At most seven rows. fitSurface makes sure of at least four before calling, one more than the
  // three unknowns of the parabola.
  const int taken = std::min<int>(7, static_cast<int>(ev.longRows.size()));
  cv::Mat design(taken, 3, CV_64F), observed(taken, 2 * kBasis, CV_64F);
  for (int i = 0; i < taken; ++i) {
    const int k = ev.longRows[static_cast<std::size_t>(order[i])];
    // Counted in pitches from row a, so tau is 0 at that row and the linear term of the fit is the
    // slope there.
    const double tau = (ev.targets[k] - ev.targets[a]) / ev.pitch;
    design.at<double>(i, 0) = 1;
    design.at<double>(i, 1) = tau;
    design.at<double>(i, 2) = tau * tau;
    // Lays the 13 x 2 coefficients out as one line of 26, so a single solve fits them all.
    rowCoefficients[k].reshape(1, 1).copyTo(observed.row(i));
  }
  const cv::Mat fit = solve(design, observed, cv::DECOMP_SVD);
  return fit.row(1).clone().reshape(1, kBasis) / ev.pitch;
}

// The paper level of `gray` (closed with a 51 x 51 ellipse, blurred with
// sigma 18) inside `area`, with the values the whole-page computation gives
// there. Only the margin band is needed, and the page-sized closing would
// cost most of the fit.
cv::Mat paperBackground(const cv::Mat& gray, const cv::Rect& area) {
  constexpr int kClosingReach = 2 * 25;  // dilation then erosion, radius 25 each
  constexpr int kBlurReach = 72;         // half the 145-tap kernel of sigma 18
  const cv::Rect page(0, 0, gray.cols, gray.rows);
  const auto grown = [&](const cv::Rect& r, int by) {
    return cv::Rect(r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by) & page;
  };
  // Sized backwards from the result: the blur needs 72 more pixels of closed values around the
  // area, and the closing 50 more of gray around those, both cut at the page edges.
  const cv::Rect blurred = grown(area, kBlurReach);
  const cv::Rect closedArea = grown(blurred, kClosingReach);
  // Copies, so that the filters treat only the true page edges as edges;
  // everything cut off lies beyond the reach of the values kept.
  cv::Mat closed;
  cv::morphologyEx(gray(closedArea).clone(), closed, cv::MORPH_CLOSE,
                   cv::getStructuringElement(cv::MORPH_ELLIPSE, {51, 51}));
  cv::Mat background;
  closed(blurred - closedArea.tl()).convertTo(background, CV_32F);
  cv::GaussianBlur(background, background, cv::Size(0, 0), 18.0, 18.0);
  return background(area - blurred.tl()).clone();
}

void writeNumbers(cv::FileStorage& out, const char* key, const std::vector<double>& values) {
  out << key << "[:";
  for (double v : values) out << v;
  out << "]";
}

}  // namespace

// Builds the surface in chart, source and output coordinates and writes it once all checks have
// passed, so a throw leaves the writer without partial results.
void fitSurface(const cv::FileStorage& surfaceInput, const cv::Mat& currentMap, const cv::Mat& gray,
                const cv::Mat& coverage, cv::FileStorage& writer) {
  const cv::Mat& chart = currentMap;
  const Input in = readInput(surfaceInput, chart, gray, coverage);
  Evidence ev = rowEvidence(in, gray.cols);
  const double em = in.em;
  const int cols = gray.cols, rows = gray.rows;
  const Model model(ev.blockLeft, ev.blockRight);

  // The curves stay in chart pixels and are written as row_axes; the coefficients beside them are
  // in source coordinates.
  std::vector<std::vector<double>> curves;
  std::vector<cv::Mat> rowCoefficients;
  for (const Row& row : in.text) {
    curves.push_back(rowCurve(row, ev.inkEvidence, model, em));
    rowCoefficients.push_back(model.condense(chart, curves.back()));
  }
  // Tested after rowEvidence has had its chance to add ink-backed rows, and reported by its own
  // exception type.
  if (ev.longRows.size() < 4) throw SurfaceEvidenceError("Insufficient reliable long rows for material direction");

  ControlRows control;
  // Each row becomes two control rows with one direction, so the surface between them is linear
  // and the text band is not bent vertically.
  for (std::size_t a = 0; a < in.text.size(); ++a) {
    const cv::Mat G = materialDirection(ev, rowCoefficients, a);
    control.append(ev.targets[a], -ev.halfBand, rowCoefficients[a], G);
    control.append(ev.targets[a], +ev.halfBand, rowCoefficients[a], G);
  }
  // Stays -1 in the written layout when there is no footer.
  double footerTarget = -1;
  if (ev.footer != nullptr) {
    const Row& f = *ev.footer;
    // The footer keeps its chart distance from the last text row, but at least 2 em.
    footerTarget = ev.targets.back() + std::max(f.centre - ev.rowY.back(), 2 * em);
    const cv::Mat C = model.level(chart, f.centre);
    // A central difference: the change of the coefficients per chart pixel around the footer.
    const cv::Mat G = 0.5 * (model.level(chart, f.centre + 1) - model.level(chart, f.centre - 1));
    const double h = 0.6 * (f.bottom - f.top);
    control.append(footerTarget, -h, C, G);
    control.append(footerTarget, +h, C, G);
  }

  // Output frame.
  const bool side1 = in.side == 1;
  const double allowance = ev.footer != nullptr ? 2.2 : 4.0;
  const double outputLeft = (side1 ? 5.5 : 3.0) * em;
  const double blockSpan = ev.blockRight - ev.blockLeft;
  // Side 1 has its wide margin on the left, 5 em against 1.2, and side 2 on the right. The limits
  // keep the crop at least one pixel inside the page.
  double cropLeft = std::max(1.0, ev.blockLeft - (side1 ? 5.0 : 1.2) * em);
  double cropRight = std::min(ev.blockRight + (side1 ? 1.2 : 5.0) * em, cols - 2.0);
  double cropTop = std::max(1.0, ev.rowY.front() - 4.4 * em);
  const double cropBottom =
      std::min((ev.footer != nullptr ? ev.footer->centre : ev.rowY.back()) + allowance * em, rows - 2.0);

  // A dark rule, edge or shadow in the narrow margin beside the block pulls
  // the crop in so that it does not enter the page.
  const int bandTop = std::max(0, static_cast<int>(ev.rowY.front() - em));
  const int bandEnd = std::min(rows, static_cast<int>(ev.rowY.back() + em));
  const int band = bandEnd - bandTop;
  if (band > 0) {
    int x0, x1;  // candidate columns [x0, x1)
    // Only the narrow margin is scanned, right for side 1 and left for side 2, starting 0.45 em
    // away from the block so that its outer glyphs are not counted.
    if (side1) {
      x0 = static_cast<int>(std::floor(ev.blockRight + 0.45 * em)) + 1;
      x1 = static_cast<int>(std::floor(cropRight)) + 1;
    } else {
      x0 = static_cast<int>(std::ceil(cropLeft));
      x1 = static_cast<int>(std::ceil(ev.blockLeft - 0.45 * em));
    }
    x0 = std::max(x0, 0);
    x1 = std::min(x1, cols);
    if (x1 > x0) {
      const cv::Rect scan(x0, bandTop, x1 - x0, band);
      const cv::Mat background = paperBackground(gray, scan);
      std::vector<int> ink(static_cast<std::size_t>(x1 - x0), 0);
      for (int y = bandTop; y < bandEnd; ++y) {
        const uchar* g = gray.ptr<uchar>(y);
        const uchar* cov = coverage.ptr<uchar>(y);
        // Shifted by x0 so that the cropped background can be indexed by page column.
        const float* b = background.ptr<float>(y - bandTop) - x0;
        for (int x = x0; x < x1; ++x) {
          // Rescales the pixel as if the paper were 245: gray 120 on a background of 200 becomes
          // 147. The threshold is compared on that scale, and pixels with coverage below 250 do
          // not count.
          const float v = std::nearbyint(g[x] * 245.0f / std::max(1.0f, b[x]));
          if (cov[x] >= 250 && std::clamp(v, 0.0f, 255.0f) < in.threshold) ++ink[static_cast<std::size_t>(x - x0)];
        }
      }
      // A column is dark when more than 55 % of the band is ink. Side 1 stops at the first one and
      // side 2 keeps the last, in both cases the one nearest the text.
      int dark = -1;
      for (int x = x0; x < x1; ++x)
        if (ink[static_cast<std::size_t>(x - x0)] > 0.55 * band) {
          dark = x;
          if (side1) break;
        }
      // The crop ends 0.25 em short of the dark column but stays 0.35 em clear of the block. With
      // em 20 and a column 10 pixels outside the block, 5 is raised to 7.
      if (dark >= 0) {
        if (side1)
          cropRight = std::max(std::min(dark - 0.25 * em, cropRight), ev.blockRight + 0.35 * em);
        else
          cropLeft = std::min(std::max(dark + 0.25 * em, cropLeft), ev.blockLeft - 0.35 * em);
      }
    }
  }

  const int width = static_cast<int>(std::min(std::floor(outputLeft + cropRight - ev.blockLeft) + 1,
                                              std::ceil(blockSpan + 8.5 * em)));
  const double bottomTarget = ev.footer != nullptr ? footerTarget : ev.targets.back();
  const cv::Mat topCoefficients = model.level(chart, cropTop);
  const cv::Mat bottomCoefficients = model.level(chart, cropBottom);
  int height = static_cast<int>(std::ceil(bottomTarget + allowance * em));
  // The bands must lie strictly inside the page, since the top and bottom edges are added as
  // control rows around them and the divisions below need positive distances.
  if (!(control.positions.front() > 0 && control.positions.back() < height - 1))
    throw std::runtime_error("Invalid text bands");
  // Both edge directions are computed before the insertions, which change what front and back
  // refer to.
  const cv::Mat topDirection = (control.coefficients.front() - topCoefficients) / control.positions.front();
  const cv::Mat bottomDirection =
      (bottomCoefficients - control.coefficients.back()) / (height - 1 - control.positions.back());
  control.positions.insert(control.positions.begin(), 0.0);
  control.coefficients.insert(control.coefficients.begin(), topCoefficients);
  control.directions.insert(control.directions.begin(), topDirection);
  control.positions.push_back(height - 1);
  control.coefficients.push_back(bottomCoefficients);
  control.directions.push_back(bottomDirection);

  int extension = 0;
  if (in.preserveHeading) {
    // A heading above the first row keeps its place on the output page.
    const int c0 = std::max(0, static_cast<int>(std::max(ev.blockLeft - em, cropLeft)));
    const int c1 = std::min(cols, static_cast<int>(std::min(ev.blockRight + em, cropRight)));
    // The search begins 3.5 % down the page, at row 70 of 2000, and at row 2 on very small pages.
    int y0 = static_cast<int>(0.035 * rows);
    if (y0 < 3) y0 = 2;
    const int y1 = static_cast<int>(cropTop);
    if (c1 > c0 && y1 > y0) {
      const cv::Rect region(c0, y0, c1 - c0, y1 - y0);
      cv::Mat mask;
      folica::banded::adaptiveThreshold(gray(region), mask, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY_INV, 51, 14);
      mask.setTo(0, coverage(region) < 250);
      // A flat, wide closing joins neighbouring characters of a heading into one component; its
      // width is 0.8 em, or 7 if that is below 8.
      const int k = static_cast<int>(0.8 * em) >= 8 ? static_cast<int>(0.8 * em) : 7;
      cv::morphologyEx(mask, mask, cv::MORPH_CLOSE, cv::Mat::ones(3, k, CV_8U));
      cv::Mat labels, stats, centroids;
      const int count = folica::banded::connectedComponentsWithStats(mask, labels, stats, centroids, 8);
      int smallest = std::numeric_limits<int>::max();
      // Label 0 is the background. At em 20 a component counts as a heading if it is at least 44
      // wide, 7 to 48 high and holds 200 ink pixels.
      for (int l = 1; l < count; ++l) {
        const int w = stats.at<int>(l, cv::CC_STAT_WIDTH), h = stats.at<int>(l, cv::CC_STAT_HEIGHT);
        if (w >= 2.2 * em && h >= 0.35 * em && h <= 2.4 * em && stats.at<int>(l, cv::CC_STAT_AREA) >= 0.5 * em * em)
          smallest = std::min(smallest, y0 + stats.at<int>(l, cv::CC_STAT_TOP));
      }
      if (smallest < y1) {
        const double newTop = std::max(1.0, smallest - 1.25 * em);
        // A whole number of pixels, so the existing rows shift without changing their spacing or
        // the integer height.
        const double e = std::ceil(cropTop - newTop);
        if (e >= 1) {
          const cv::Mat C = model.level(chart, newTop);
          const cv::Mat G = (topCoefficients - C) / e;
          // The former top edge becomes an inner control row, so its direction is replaced by the
          // slope of the new strip above it.
          control.directions.front() = G;
          // All positions move down before the new row is inserted at 0; the targets, the footer
          // and the height follow so that they stay in step.
          for (double& p : control.positions) p += e;
          control.positions.insert(control.positions.begin(), 0.0);
          control.coefficients.insert(control.coefficients.begin(), C);
          control.directions.insert(control.directions.begin(), G.clone());
          for (double& t : ev.targets) t += e;
          if (ev.footer != nullptr) footerTarget += e;
          extension = static_cast<int>(e);
          height += extension;
          cropTop = newTop;
        }
      }
    }
  }
  if (!(width >= 2 && height >= 2 && static_cast<long long>(width) * height <= 12000000LL && cropLeft < cropRight &&
        cropTop < cropBottom))
    throw std::runtime_error("Invalid output frame");

  // Cubic Hermite segments between consecutive control rows, as four planes.
  const std::size_t segments = control.positions.size() - 1;
  std::vector<cv::Mat> planes(4);
  for (std::size_t s = 0; s < segments; ++s) {
    const double h = control.positions[s + 1] - control.positions[s];
    // Equal or descending positions would divide by zero or fold the surface.
    if (!(h > 0)) throw std::runtime_error("Overlapping text bands");
    const cv::Mat& C0 = control.coefficients[s];
    const cv::Mat& G0 = control.directions[s];
    const cv::Mat S = (control.coefficients[s + 1] - C0) / h;
    const cv::Mat K = (G0 + control.directions[s + 1] - 2 * S) / h;
    // Factors of v cubed, v squared, v and 1, with v counted in output pixels from control row s.
    // At v = h they give the next row's coefficients and direction, so value and slope are
    // continuous across segments.
    const cv::Mat terms[4] = {K / h, (S - G0) / h - K, G0, C0};
    for (int p = 0; p < 4; ++p) planes[p].push_back(terms[p].reshape(1, 1));
  }
  std::vector<double> coefficients;
  // Stored plane by plane, cubic terms first, then by segment, then as 13 pairs of source
  // coordinates.
  coefficients.reserve(4 * segments * 2 * kBasis);
  for (const cv::Mat& plane : planes) coefficients.insert(coefficients.end(), plane.begin<double>(), plane.end<double>());

  std::vector<double> ox, oy;
  const double corners[5][2] = {
      {cropLeft, cropTop}, {cropRight, cropTop}, {cropRight, cropBottom}, {cropLeft, cropBottom}, {cropLeft, cropTop}};
  // Walks the crop clockwise from the top left with 241 points per edge, 964 in all, so shared
  // corners appear twice.
  for (int edge = 0; edge < 4; ++edge)
    for (int i = 0; i <= 240; ++i) {
      const double f = i / 240.0;
      ox.push_back(corners[edge][0] + f * (corners[edge + 1][0] - corners[edge][0]));
      oy.push_back(corners[edge][1] + f * (corners[edge + 1][1] - corners[edge][1]));
    }
  const cv::Mat outline = chartPoints(chart, ox, oy);

  writer << "width" << width << "height" << height << "left" << outputLeft << "span" << blockSpan;
  writeNumbers(writer, "knots", kKnots);
  writeNumbers(writer, "rows", control.positions);
  writeNumbers(writer, "coefficients", coefficients);
  writer << "layout" << "{";
  writer << "text_rows" << static_cast<int>(in.text.size()) << "numeric_footer"
         << native_observation::quotedJson(ev.footer != nullptr ? ev.footer->text : std::string()) << "em" << em
         << "pitch" << ev.pitch;
  writeNumbers(writer, "row_targets", ev.targets);
  writer << "footer_target" << footerTarget;
  writeNumbers(writer, "chart_text_bounds", {ev.blockLeft, ev.blockRight});
  writeNumbers(writer, "chart_crop", {cropLeft, cropTop, cropRight, cropBottom});
  writer << "output_size" << "[:" << width << height << "]";
  writer << "manual_parameters_used" << 0 << "}";
  writer << "extended_top_pixels" << extension << "used_ink_box_evidence" << (ev.inkEvidence ? 1 : 0);
  writer << "source_outline" << "[";
  for (int i = 0; i < outline.rows; ++i) writer << "[:" << outline.at<double>(i, 0) << outline.at<double>(i, 1) << "]";
  writer << "]" << "row_axes" << "[";
  for (const std::vector<double>& curve : curves) {
    writer << "[:";
    for (double v : curve) writer << v;
    writer << "]";
  }
  writer << "]";
}

namespace {

// An unreadable file gives an empty string; for the chart this then fails the size check.
std::string readBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  if (file) text << file.rdbuf();
  return text.str();
}

}  // namespace

void fitSurface(const std::filesystem::path& surfaceInput, const cv::Mat& currentMap, const cv::Mat& gray,
                const cv::Mat& coverage, const std::filesystem::path& output) {
  const std::string text = readBytes(surfaceInput);
  // Our documents are strict JSON, whose \u escapes OpenCV's reader refuses;
  // anything else goes to OpenCV as it is.
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  const cv::FileStorage in = first != std::string::npos && text[first] == '{'
                                 ? openStrictJson(text)
                                 : cv::FileStorage(text, cv::FileStorage::READ | cv::FileStorage::MEMORY);
  // With the MEMORY flag the name opens no file; the text is collected in memory.
  cv::FileStorage out("surface.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
  fitSurface(in, currentMap, gray, coverage, out);
  const std::string written = out.releaseAndGetString();
  // Opened only after the fit has succeeded, so a throw leaves an earlier result file untouched.
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  writeStrictFileStorageJson(file, written);
}

void fitSurface(const std::filesystem::path& surfaceInput, const std::filesystem::path& chart,
                const std::filesystem::path& gray, const std::filesystem::path& coverage,
                const std::filesystem::path& output) {
  const cv::Mat g = cv::imread(gray.string(), cv::IMREAD_GRAYSCALE);
  const cv::Mat c = cv::imread(coverage.string(), cv::IMREAD_GRAYSCALE);
  if (g.empty() || g.total() > 24000000u) throw std::runtime_error("Invalid V3 analysis inputs");
  const std::string bytes = readBytes(chart);
  // The chart file is bare data, two 32-bit floats per pixel without a header: 1000 x 1500 pixels
  // need exactly 12,000,000 bytes. The size is compared before the copy, which would otherwise
  // read past the loaded bytes.
  const std::size_t expected = g.total() * 8;
  cv::Mat map(g.size(), CV_32FC2);
  if (bytes.size() != expected) throw std::runtime_error("Invalid V3 chart map");
  std::memcpy(map.data, bytes.data(), expected);
  if (!cv::checkRange(map, true, nullptr, -DBL_MAX, DBL_MAX)) throw std::runtime_error("Invalid V3 chart map");
  fitSurface(surfaceInput, map, g, c, output);
}
