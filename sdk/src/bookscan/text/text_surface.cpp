// The joint text surface: glyph evidence of a 1600-px page, one tapered
// B-spline field fitted to all glyph edges at once, its residual mesh, the
// held-out scoring and the strength ladder.

#include <algorithm>
#include <cmath>
#include <future>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/banded_cholesky.h"
#include "bookscan/text/text_lines.h"
#include "bookscan/control/processing.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan {

// ---- Evidence -------------------------------------------------------------------

TextRowList surfaceLines(const cv::Mat& page) {
  // Rows are detected on a copy scaled to 1000 px wide, so the returned coordinates are in that
  // scale and not in page pixels. A 1600 x 2400 page becomes 1000 x 1500, and callers multiply by
  // page.cols / 1000 (here 1.6) to get back.
  cv::Mat copy;
  folica::banded::resizeArea(page, copy, cv::Size(1000, static_cast<int>(std::rint(page.rows * 1000.0 / page.cols))));
  std::string note;
  return textRows(copy, note, true);
}

// Otsu picks the ink threshold per page, and the inverted mask makes dark ink the foreground. The
// 3x3 close bridges one-pixel breaks so that a broken stroke stays one component. The returned
// count includes the background as label 0, which is why loops over the stats start at 1.
int surfaceInk(const cv::Mat& page, cv::Mat& mask, cv::Mat& labels, cv::Mat& stats) {
  cv::Mat gray, centroids;
  cv::cvtColor(page, gray, cv::COLOR_BGR2GRAY);
  cv::threshold(gray, mask, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  cv::morphologyEx(mask, mask, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
  return folica::banded::connectedComponentsWithStats(mask, labels, stats, centroids, 8);
}

SurfaceEvidence surfaceEvidence(const cv::Mat& page) {
  const TextRowList lines = surfaceLines(page);
  // Checked before the ink pass so that a page with too few rows doesn't pay for thresholding and
  // labelling.
  if (lines.size() < 10) return {};
  cv::Mat mask, labels, stats;
  const int n = surfaceInk(page, mask, labels, stats);
  return surfaceEvidence(page, lines, stats, n);
}

// Works on two scales: lines are in 1000-px coordinates while stats are in page pixels, and s
// converts between them. Too little evidence gives a result without rows instead of an error, so
// callers must test the row count.
SurfaceEvidence surfaceEvidence(const cv::Mat& page, const TextRowList& lines, const cv::Mat& stats, int n) {
  SurfaceEvidence evidence;
  const double s = page.cols / 1000.0;
  if (lines.size() < 10) return evidence;
  if (n < 2) return evidence;
  std::vector<double> heights;
  for (int i = 1; i < n; ++i) {
    const double h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    const double w = stats.at<int>(i, cv::CC_STAT_WIDTH);
    // A first, loose filter finds glyph-like components without knowing the text size. On a
    // 1600-px page s is 1.6, so heights from 16 to 64 px pass; the aspect limits drop thin rules
    // and merged words.
    if (h >= 10 * s && h <= 40 * s && w >= 0.35 * h && w <= 1.8 * h) heights.push_back(h);
  }
  if (heights.size() < 100) return evidence;
  // The median height becomes the page's reference glyph size. The row loop accepts components
  // relative to it, and safeSurfaceMesh later limits displacement by it.
  const double G = quantile(heights, 0.5);
  evidence.glyphHeight = G;

  for (const auto& line : lines) {
    SurfaceRow row;
    row.left = s * line.front().x;
    row.right = s * line.back().x;
    if (row.right - row.left < 0.14 * page.cols) continue;
    for (int i = 1; i < n; ++i) {
      const double h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
      const double w = stats.at<int>(i, cv::CC_STAT_WIDTH);
      // Only components within 25 percent of the typical height are kept, so that their tops and
      // bottoms are comparable along a row. With G = 30 that means 22.5 to 37.5 px.
      if (h < 0.75 * G || h > 1.25 * G || w < 0.35 * h || w > 1.8 * h) continue;
      const double top = stats.at<int>(i, cv::CC_STAT_TOP);
      const double cx = stats.at<int>(i, cv::CC_STAT_LEFT) + (w - 1) / 2.0;
      if (cx < row.left - 16 * s || cx > row.right + 16 * s) continue;
      // The last inked pixel row, inclusive, hence the -1. The centre above uses (w - 1) / 2 for
      // the same reason.
      const double bottom = top + h - 1;
      // Ties a component to this row by its bottom edge: the row's height at cx is looked up in
      // 1000-px coordinates and scaled back. Components of neighbouring rows or far off the line
      // fall outside 0.45 G.
      if (std::abs(bottom - s * rowYAt(line, cx / s)) > 0.45 * G) continue;
      row.glyphs.push_back({cx, top, bottom, static_cast<int32_t>(evidence.rows.size())});
    }
    if (row.glyphs.size() < 5) continue;
    // The left-to-right order is relied on later: parity selection alternates between neighbours,
    // and scoring takes front and back as the row's horizontal extent.
    std::sort(row.glyphs.begin(), row.glyphs.end(),
              [](const SurfaceGlyph& a, const SurfaceGlyph& b) { return a.x < b.x; });
    std::vector<double> tops, bottoms;
    for (const auto& g : row.glyphs) {
      tops.push_back(g.top);
      bottoms.push_back(g.bottom);
    }
    row.top = quantile(tops, 0.5);
    row.bottom = quantile(bottoms, 0.5);
    row.y = (row.top + row.bottom) / 2.0;
    if (row.y < 0.06 * page.rows || row.y > 0.95 * page.rows) continue;
    evidence.rows.push_back(std::move(row));
  }
  // Top-to-bottom order lets refineJointTextSurface read the vertical coverage from the first and
  // last row.
  std::sort(evidence.rows.begin(), evidence.rows.end(),
            [](const SurfaceRow& a, const SurfaceRow& b) { return a.y < b.y; });
  return evidence;
}

// ---- Basis ------------------------------------------------------------------------

namespace {

// Weights of the four uniform cubic B-spline pieces covering a position t in 0..1 within one
// interval. They sum to 1; at t = 0 they are 1/6, 4/6, 1/6 and 0.
void splineWeights(double t, double B[4]) {
  const double t2 = t * t, t3 = t2 * t;
  B[0] = (1 - t) * (1 - t) * (1 - t) / 6.0;
  B[1] = (3 * t3 - 6 * t2 + 4) / 6.0;
  B[2] = (-3 * t3 + 3 * t2 + 3 * t + 1) / 6.0;
  B[3] = t3 / 6.0;
}

// Reads coefficient number index from a column, a row or a row-major grid, stepping by the
// matrix's own strides so that non-continuous data works too. The elements must be doubles;
// neither type nor range is checked.
double coefficientAt(const cv::Mat& c, int index) {
  if (c.cols == 1) return *reinterpret_cast<const double*>(c.data + static_cast<size_t>(index) * c.step[0]);
  if (c.rows == 1) return *reinterpret_cast<const double*>(c.data + static_cast<size_t>(index) * c.step[1]);
  const int r = index / c.cols, k = index % c.cols;
  return *reinterpret_cast<const double*>(c.data + r * c.step[0] + k * c.step[1]);
}

}  // namespace

// Expresses the field at normalised (u, v) as 16 coefficient indices with their factors, so the
// same description serves both evaluation and the linear equations of the fit. The grid has 11 x
// 37 intervals, needing 14 x 40 coefficients stored row by row. At u = v = 0.5, gx is 5.5 and gy
// is 18.5, so the indices run from 18 * 14 + 5 = 257 to 21 * 14 + 8 = 302.
void SurfaceBasis::terms(double u, double v, int index[16], double factor[16]) {
  const double gx = std::clamp(u, 0.0, 1.0) * 11.0;
  // At u = 1, gx is exactly 11; capping the interval at 10 gives t = 1 in the last interval
  // instead of reaching past the 14th column. The cap at 36 does the same for the rows.
  const int ix = std::min(static_cast<int>(gx), 10);
  const double gy = std::clamp(v, 0.0, 1.0) * 37.0;
  const int iy = std::min(static_cast<int>(gy), 36);
  double Bx[4], By[4];
  splineWeights(gx - ix, Bx);
  splineWeights(gy - iy, By);
  // Fades the field out over the outer 6 percent of the width and 7 percent of the height, so the
  // page border stays in place. safeSurfaceMesh rejects a mesh whose border moves.
  const double taper = smoothStep(u / 0.06) * smoothStep((1 - u) / 0.06) *
                       smoothStep(v / 0.07) * smoothStep((1 - v) / 0.07);
  int k = 0;
  for (int b = 0; b < 4; ++b)
    for (int a = 0; a < 4; ++a, ++k) {
      index[k] = (iy + b) * 14 + ix + a;
      factor[k] = taper * Bx[a] * By[b];
    }
}

double SurfaceBasis::value(const cv::Mat& coefficients, double u, double v) {
  int index[16];
  double factor[16];
  terms(u, v, index, factor);
  double sum = 0.0;
  for (int k = 0; k < 16; ++k) sum += coefficientAt(coefficients, index[k]) * factor[k];
  return sum;
}

// ---- Fit ---------------------------------------------------------------------------

namespace {

// One weighted linear equation: the sum of coefficient times factor should equal target. An index
// may occur more than once in terms, since the accumulation in fitSurface adds up repeated
// entries. Robust equations lose weight when their residual is large.
struct Equation {
  std::vector<std::pair<int, double>> terms;
  double target = 0.0;
  double weight = 0.0;
  bool robust = false;
};

// Parity 0 takes the even positions of a row, 1 the odd ones, and a negative value takes all.
bool selected(int position, int parity) { return parity < 0 || position % 2 == parity; }

}  // namespace

// Fits the vertical displacement, in page pixels, that must be subtracted from a glyph edge to
// level its row. Returns the coefficients as one column, or an empty matrix if the system can't be
// solved. With parity 0 or 1 only every other glyph is used, leaving the rest for scoring.
cv::Mat fitSurface(const SurfaceEvidence& evidence, cv::Size page, int parity) {
  const double W1 = page.width - 1.0, H1 = page.height - 1.0;
  std::vector<Equation> equations;
  for (const auto& row : evidence.rows) {
    std::vector<double> tops, bottoms;
    for (size_t i = 0; i < row.glyphs.size(); ++i) {
      if (!selected(static_cast<int>(i), parity)) continue;
      tops.push_back(row.glyphs[i].top);
      bottoms.push_back(row.glyphs[i].bottom);
    }
    // The medians come from the selected glyphs alone, so held-out glyphs don't influence the
    // targets. Rows from surfaceEvidence have at least five glyphs, which leaves at least two for
    // either parity.
    const double medTop = quantile(tops, 0.5), medBottom = quantile(bottoms, 0.5);
    for (size_t i = 0; i < row.glyphs.size(); ++i) {
      if (!selected(static_cast<int>(i), parity)) continue;
      const auto& g = row.glyphs[i];
      int it[16], ib[16];
      double ft[16], fb[16];
      SurfaceBasis::terms(g.x / W1, g.top / H1, it, ft);
      SurfaceBasis::terms(g.x / W1, g.bottom / H1, ib, fb);
      // Each edge asks for its offset from the row's median: a top at 504 in a row with median 500
      // has target 4. The keep equation asks for equal displacement at bottom and top, and its
      // weight of 20 makes preserving glyph height count far more than levelling one edge.
      Equation top{{}, g.top - medTop, 1.0, true}, bottom{{}, g.bottom - medBottom, 1.0, true},
          keep{{}, 0.0, 20.0, false};
      for (int k = 0; k < 16; ++k) {
        top.terms.emplace_back(it[k], ft[k]);
        bottom.terms.emplace_back(ib[k], fb[k]);
        keep.terms.emplace_back(ib[k], fb[k]);
      }
      for (int k = 0; k < 16; ++k) keep.terms.emplace_back(it[k], -ft[k]);
      equations.push_back(std::move(top));
      equations.push_back(std::move(bottom));
      equations.push_back(std::move(keep));
    }
  }
  for (int l = 0; l < 40; ++l)
    for (int k = 0; k < 14; ++k) {
      const int i = l * 14 + k;
      // The weak pull to zero gives every coefficient a diagonal entry, so areas without text
      // remain solvable and tend to no displacement.
      equations.push_back({{{i, 1.0}}, 0.0, 0.02, false});
      // Second differences penalise bending but not a constant slope. The k and l bounds skip the
      // grid edges, where i - 1, i + 1, i - 14 or i + 14 would wrap into another grid row or leave
      // the grid.
      if (k >= 1 && k <= 12) equations.push_back({{{i - 1, 1.0}, {i, -2.0}, {i + 1, 1.0}}, 0.0, 0.5, false});
      if (l >= 1 && l <= 38)
        equations.push_back({{{i - 14, 1.0}, {i, -2.0}, {i + 14, 1.0}}, 0.0, 0.5, false});
    }
  const int N = SurfaceBasis::kCoefficients;
  // How far any equation reaches across the coefficients: the band of the
  // normal matrix.
  int band = 0;
  for (const auto& e : equations) {
    int lo = N, hi = 0;
    for (const auto& t : e.terms) lo = std::min(lo, t.first), hi = std::max(hi, t.first);
    // A single point spans 3 * 14 + 3 = 45 coefficients, but a keep equation can span more when a
    // glyph's top and bottom lie in different vertical intervals. Measuring the band covers that;
    // too small a value would make the solver miss entries.
    band = std::max(band, hi - lo);
  }
  const double h = 2.0 * page.width / 1000.0;
  cv::Mat c = cv::Mat::zeros(N, 1, CV_64F);
  // Iteratively reweighted least squares. The first pass measures residuals against a zero field,
  // and each later one against the previous solution, so outlying edges such as descenders lose
  // influence.
  for (int pass = 0; pass < 4; ++pass) {
    cv::Mat A = cv::Mat::zeros(N, N, CV_64F), b = cv::Mat::zeros(N, 1, CV_64F);
    const double* cp = c.ptr<double>(0);
    double* bp = b.ptr<double>(0);
    for (const auto& e : equations) {
      double f = e.weight;
      if (e.robust) {
        double r = 0.0;
        for (const auto& t : e.terms) r += t.second * cp[t.first];
        // Full weight up to a residual of h, then falling as h / |residual|. On a 1600-px page h
        // is 3.2, so a residual of 6.4 counts half. The 0.01 floor avoids division by zero for an
        // exact match.
        f = e.weight * std::min(1.0, h / std::max(std::abs(r - e.target), 0.01));
      }
      for (const auto& ti : e.terms) {
        bp[ti.first] += f * ti.second * e.target;
        double* Ai = A.ptr<double>(ti.first);
        for (const auto& tj : e.terms) Ai[tj.first] += f * ti.second * tj.second;
      }
    }
    cv::Mat next(N, 1, CV_64F);
    if (!detail::solveBandedCholesky(A.ptr<double>(), N, band, b.ptr<double>(), next.ptr<double>())) return {};
    c = next;
  }
  return c;
}

// ---- Mesh ------------------------------------------------------------------------

void surfaceMeshRow(cv::Mat& mesh, cv::Size page, const cv::Mat& coefficients, int r) {
  // Fills one row of the backward map: for each output position it stores the source position to
  // sample, in -1..1 coordinates. Only y changes; x is passed through.
  const int R = mesh.rows, C = mesh.cols;
  const double H1 = page.height - 1.0;
  const double yo = static_cast<double>(r) / (R - 1) * H1;
  auto* out = mesh.ptr<cv::Vec2f>(r);
  for (int i = 0; i < C; ++i) {
    const double xn = static_cast<double>(i) / (C - 1);
    double d = SurfaceBasis::value(coefficients, xn, yo / H1);
    // The field is defined at source positions, so ys has to satisfy ys = yo + d(ys). Repeated
    // substitution solves this and settles as long as d changes slowly with y; safeSurfaceMesh
    // checks the resulting spacing.
    for (int k = 0; k < 9; ++k) d = SurfaceBasis::value(coefficients, xn, (yo + d) / H1);
    const double ys = yo + d;
    out[i] = cv::Vec2f(static_cast<float>(2 * xn - 1), static_cast<float>(2 * ys / H1 - 1));
  }
}

cv::Mat surfaceMesh(const cv::Mat& coefficients, cv::Size page) {
  cv::Mat mesh(513, 129, CV_32FC2);
  // Each task writes only its own mesh row and otherwise just reads, so the rows need no locking.
  processingParallelFor(
      513, [&](int r) { surfaceMeshRow(mesh, page, coefficients, r); }, 4);
  return mesh;
}

// Checks the mesh itself rather than the coefficients. The displacement output is the largest
// vertical shift in page pixels, but after a failure it covers only the nodes visited so far. An
// empty mesh passes with displacement 0.
bool safeSurfaceMesh(const cv::Mat& mesh, cv::Size page, double glyphHeight, double& displacement) {
  displacement = 0.0;
  const int R = mesh.rows, C = mesh.cols;
  if (R <= 0 || C <= 0) return true;
  const double H1 = page.height - 1.0, W1 = page.width - 1.0;
  for (int r = 0; r < R; ++r) {
    const auto* row = mesh.ptr<cv::Vec2f>(r);
    const auto* prev = r > 0 ? mesh.ptr<cv::Vec2f>(r - 1) : nullptr;
    for (int c = 0; c < C; ++c) {
      const double y = row[c][1];
      // The finiteness test has to come first, because comparisons with NaN are false and would
      // let it through the limits below.
      if (!std::isfinite(y) || y < -1.000001 || y > 1.000001) return false;
      const double t = std::abs((y + 1) / 2 - static_cast<double>(r) / (R - 1)) * H1;
      displacement = std::max(displacement, t);
      if (t > 0.6 * glyphHeight) return false;
      // Border nodes may move by at most a thousandth of a pixel, so the page outline is
      // preserved.
      if ((r == 0 || r == R - 1 || c == 0 || c == C - 1) && t > 0.001) return false;
      if (r > 0) {
        // Spacing to the node above relative to an even grid: 1 means no vertical scaling. Keeping
        // it within 0.9 to 1.1 limits stretching and also rules out folds, where the spacing would
        // be negative.
        const double ratio = (y - prev[c][1]) * 0.5 * (R - 1);
        if (ratio < 0.9 || ratio > 1.1) return false;
      }
      // Limits the slope between neighbouring columns, in pixels of y per pixel of x. On a 1600-px
      // page the 129 columns are about 12.5 px apart, so y may differ by about 1.5 px.
      if (c > 0 && std::abs(y - row[c - 1][1]) * 0.5 * H1 * (C - 1) / W1 > 0.12) return false;
    }
  }
  return true;
}

// ---- Scoring -------------------------------------------------------------------------

SurfaceScore scoreSurface(const SurfaceEvidence& evidence, cv::Size page, const cv::Mat& coefficients,
                          int parity, const cv::Mat& mesh) {
  // Compares row straightness before and after the correction, using the glyphs chosen by parity.
  // An empty mesh means the field is evaluated directly; otherwise the coefficients are ignored
  // and the glyph edges go through the mesh. The first failed limit ends scoring with its reason,
  // and accepted is set only after all of them pass.
  SurfaceScore score;
  const double W = page.width, H = page.height, W1 = W - 1, H1 = H - 1;
  // Spreads are scaled to a 1000-px page width, so the limits below don't depend on the page's
  // resolution.
  const double k = 1000.0 / W;
  std::vector<double> before, after, regionBefore[3], regionAfter[3];
  for (const auto& row : evidence.rows) {
    TextRow topsBefore, bottomsBefore, centresBefore, topsAfter, bottomsAfter, centresAfter;
    std::vector<cv::Point2d> probes;
    std::vector<const SurfaceGlyph*> chosen;
    for (size_t i = 0; i < row.glyphs.size(); ++i)
      if (selected(static_cast<int>(i), parity)) chosen.push_back(&row.glyphs[i]);
    std::vector<cv::Point2d> mapped;
    if (!mesh.empty()) {
      for (const auto* g : chosen) {
        // Top and bottom are pushed in pairs, so glyph i is found again at mapped[2 * i] and
        // mapped[2 * i + 1].
        probes.emplace_back(g->x, g->top);
        probes.emplace_back(g->x, g->bottom);
      }
      mapped = throughResidualMesh(probes, mesh, page);
    }
    for (size_t i = 0; i < chosen.size(); ++i) {
      const auto& g = *chosen[i];
      double dTop, dBottom;
      if (mesh.empty()) {
        dTop = SurfaceBasis::value(coefficients, g.x / W1, g.top / H1);
        dBottom = SurfaceBasis::value(coefficients, g.x / W1, g.bottom / H1);
      } else {
        dTop = g.top - mapped[2 * i].y;
        dBottom = g.bottom - mapped[2 * i + 1].y;
      }
      // This limit applies to every chosen glyph, including those in rows that are too short to be
      // scored below. A 30-px edge distance may change by at most 1.05 px.
      if (std::abs(dBottom - dTop) > 0.035 * (g.bottom - g.top)) {
        score.reason = "glyph height changes more than 3.5 percent";
        return score;
      }
      topsBefore.emplace_back(g.x, g.top);
      bottomsBefore.emplace_back(g.x, g.bottom);
      centresBefore.emplace_back(g.x, (g.top + g.bottom) / 2);
      topsAfter.emplace_back(g.x, g.top - dTop);
      bottomsAfter.emplace_back(g.x, g.bottom - dBottom);
      centresAfter.emplace_back(g.x, (g.top + g.bottom - dTop - dBottom) / 2);
    }
    // Short rows are left out of the statistics. With alternating glyphs a row needs about ten in
    // total to supply five here.
    if (chosen.size() < 5 || centresBefore.back().x - centresBefore.front().x < 0.25 * W) continue;
    const double b = k * cubicSpread(centresBefore, W), a = k * cubicSpread(centresAfter, W);
    // A good average must not hide a single damaged row, so each row has its own limit for
    // centres, and a slightly looser one for tops and bottoms.
    if (a > b + 0.55) {
      score.reason = "individual glyph center row regresses";
      return score;
    }
    const double tb = k * cubicSpread(topsBefore, W), ta = k * cubicSpread(topsAfter, W);
    const double bb = k * cubicSpread(bottomsBefore, W), ba = k * cubicSpread(bottomsAfter, W);
    if (ta > tb + 0.75 || ba > bb + 0.75) {
      score.reason = "individual ink envelope regresses y=" + fixed6(row.y) + " n=" +
                     std::to_string(chosen.size()) + " top=" + fixed6(tb) + "->" + fixed6(ta) +
                     " bottom=" + fixed6(bb) + "->" + fixed6(ba);
      return score;
    }
    before.push_back(b);
    after.push_back(a);
    // Splits the page into three horizontal bands: y = 1000 on a 2400-px page gives 1.25 and so
    // band 1. The min keeps a row at the very bottom in band 2.
    const int region = std::min(2, static_cast<int>(row.y / H * 3.0));
    regionBefore[region].push_back(b);
    regionAfter[region].push_back(a);
    score.glyphs += static_cast<int32_t>(chosen.size());
  }
  score.rows = static_cast<int32_t>(before.size());
  if (score.rows < 12) {
    score.reason = "insufficient held-out full rows";
    return score;
  }
  score.medianBefore = quantile(before, 0.5);
  score.medianAfter = quantile(after, 0.5);
  score.p90Before = quantile(before, 0.9);
  score.p90After = quantile(after, 0.9);
  for (int r = 0; r < 3; ++r) {
    // Bands with fewer than three rows are skipped, as their median would say little.
    if (regionBefore[r].size() >= 3 &&
        quantile(regionAfter[r], 0.5) > quantile(regionBefore[r], 0.5) + 0.15) {
      score.reason = "vertical region regresses";
      return score;
    }
  }
  // The gain must be both relative and absolute. A median of 0.8 must fall to 0.65, because 15
  // percent alone would allow 0.68; above 1.0 the percentage is the stricter condition.
  if (score.medianAfter > 0.85 * score.medianBefore || score.medianBefore - score.medianAfter < 0.15) {
    score.reason = "no clear held-out typical improvement";
    return score;
  }
  if (score.p90After > 0.9 * score.p90Before) {
    score.reason = "no clear held-out tail improvement";
    return score;
  }
  score.accepted = true;
  score.reason = "accepted";
  return score;
}

// ---- Stage ---------------------------------------------------------------------------

TextLineRefinement refineJointTextSurface(const cv::Mat& page) {
  processingCheckpoint();
  TextLineRefinement result;
  result.note = "joint text surface skipped: unsupported preview";
  // The stage accepts only 1600-px wide, 8-bit three-channel pages of limited height; anything
  // else returns unapplied with the note set above.
  if (page.empty() || page.type() != CV_8UC3 || page.cols != 1600 || page.rows < 640 ||
      page.rows > 4000)
    return result;
  const double W = page.cols, H = page.rows;
  const cv::Size size = page.size();
  const SurfaceEvidence evidence = surfaceEvidence(page);
  size_t glyphs = 0;
  int wide = 0;
  for (const auto& row : evidence.rows) {
    glyphs += row.glyphs.size();
    if (row.right - row.left > 0.45 * W) ++wide;
  }
  // The row count is tested first, so front() and back() are never reached on an empty list.
  if (evidence.rows.size() < 16 || glyphs < 220 || wide < 12 ||
      evidence.rows.back().y - evidence.rows.front().y < 0.5 * H) {
    result.note = "joint text surface skipped: insufficient dense text evidence";
    return result;
  }
  // The three fits read only the evidence; the held-out ones run beside the
  // full one (each joined before its result is read, or when it goes away).
  cv::Mat even, odd;
  // The tasks write to even and odd through references, so those matrices are declared before the
  // futures and outlive them if the full fit throws. Neither may be read before its get().
  std::future<void> evenFit = processingAsync([&] { even = fitSurface(evidence, size, 0); });
  std::future<void> oddFit = processingAsync([&] { odd = fitSurface(evidence, size, 1); });
  const cv::Mat all = fitSurface(evidence, size, -1);
  evenFit.get();
  oddFit.get();
  if (all.empty() || even.empty() || odd.empty()) {
    result.note = "joint text surface skipped: ill-conditioned fit";
    return result;
  }
  std::string reason;
  // Tries the full correction first and then weaker ones, returning the first that passes every
  // check. The field is linear in its coefficients, so scaling them scales the displacement. If
  // all fail, reason holds the failure of the last strength tried.
  for (const double s : {1.0, 0.75, 0.5}) {
    const cv::Mat allS = all * s, evenS = even * s, oddS = odd * s;
    // Each half fit is scored on the glyphs it did not see: even against parity 1, odd against
    // parity 0. Swapping these would let a fit confirm its own data.
    const SurfaceScore scoreEven = scoreSurface(evidence, size, evenS, 1, cv::Mat());
    const SurfaceScore scoreOdd = scoreSurface(evidence, size, oddS, 0, cv::Mat());
    if (!scoreEven.accepted || !scoreOdd.accepted) {
      reason = !scoreEven.accepted ? scoreEven.reason : scoreOdd.reason;
      continue;
    }
    const cv::Mat mesh = surfaceMesh(allS, size);
    double displacement = 0.0;
    if (!safeSurfaceMesh(mesh, size, evidence.glyphHeight, displacement)) {
      reason = "mesh displacement, scale or shear limit";
      continue;
    }
    // Scores all glyphs through the mesh that will be returned, so errors from its sampling and
    // inversion are covered as well.
    const SurfaceScore scoreMesh = scoreSurface(evidence, size, allS, -1, mesh);
    if (!scoreMesh.accepted) {
      reason = scoreMesh.reason;
      continue;
    }
    cv::Mat render;
    folica::banded::resizeArea(page, render, cv::Size(1000, static_cast<int>(std::rint(H * 1000.0 / W))));
    std::string note;
    int shortRows = 0;
    bool regress = false;
    for (const auto& row : textRows(render, note, true)) {
      // scoreSurface leaves out rows narrower than a quarter of the width, so they are checked
      // here on a fresh 1000-px detection, where 250 is that quarter. One row that gets worse by
      // more than 0.6 rejects this strength.
      if (row.back().x - row.front().x >= 250) continue;
      const TextRow mapped = throughResidualMesh(row, mesh, render.size());
      if (cubicSpread(mapped, 1000.0) > cubicSpread(row, 1000.0) + 0.6) {
        regress = true;
        break;
      }
      ++shortRows;
    }
    if (regress) {
      reason = "short text row regresses";
      continue;
    }
    result.applied = true;
    result.mesh = mesh;
    result.rows = scoreMesh.rows;
    result.rows2 = std::min(scoreEven.rows, scoreOdd.rows);
    result.medianBefore = scoreMesh.medianBefore;
    result.medianAfter = scoreMesh.medianAfter;
    result.p90Before = scoreMesh.p90Before;
    result.p90After = scoreMesh.p90After;
    // Reported at 1000-px scale like the spreads: 8 page pixels at 1600 become 5.
    result.displacement = displacement * 1000.0 / W;
    result.localApplied = true;
    result.protectedShortRows = shortRows;
    result.withheldPoints = scoreEven.glyphs + scoreOdd.glyphs;
    result.status = "alternating-glyph-cross-validation-and-returned-mesh";
    result.note = "joint text surface accepted strength=" + fixed6(s) +
                  " rows=" + std::to_string(scoreMesh.rows) + " centerMedian=" +
                  fixed6(scoreMesh.medianBefore) + "->" + fixed6(scoreMesh.medianAfter) +
                  " centerP90=" + fixed6(scoreMesh.p90Before) + "->" + fixed6(scoreMesh.p90After) +
                  " heldoutMedian=" + fixed6(scoreEven.medianBefore) + "->" +
                  fixed6(scoreEven.medianAfter) + "," + fixed6(scoreOdd.medianBefore) + "->" +
                  fixed6(scoreOdd.medianAfter) + " displacement=" + fixed6(result.displacement) +
                  "px@1000";
    return result;
  }
  // No strength passed, so the result carries no mesh and only the note explains why.
  result.note = "joint text surface retained baseline: " + reason;
  return result;
}

}  // namespace varnel::bookscan
