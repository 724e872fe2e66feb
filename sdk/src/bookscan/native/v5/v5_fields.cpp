/*
 * Fits two smooth displacement fields to glyph positions, one evening out horizontal spacing and
 * one straightening text rows, and keeps score on held-out glyphs. The entry point checks the
 * frame and groups glyphs by row. Each fit then turns them into a design matrix with smoothing and
 * bound rows, which constrainedFit solves through repeated calls to the solver. Ordinary glyphs
 * train the fields, while hold-outs only decide whether a fit is marked as applied. Both fits read
 * the measured positions, so neither sees the other's correction.
 */
#include "bookscan/native/v5/v5_fields.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include <libalglib/optimization.h>

#include "bookscan/native/process_documents.h"
#include "bookscan/native/surface_fit.h"

namespace v5 {

namespace {

const char* const kNotConverged = "V5 constrained field did not converge";

// With upperOnly the entries below the diagonal become zero, which loses nothing because the
// solver is told to read the upper triangle alone.
alglib::real_2d_array toAlglib(const cv::Mat& m, bool upperOnly) {
  alglib::real_2d_array a;
  a.setlength(m.rows, m.cols);
  for (int i = 0; i < m.rows; ++i)
    for (int j = 0; j < m.cols; ++j) a[i][j] = (upperOnly && j < i) ? 0.0 : m.at<double>(i, j);
  return a;
}

alglib::real_1d_array toAlglib(const std::vector<double>& v) {
  alglib::real_1d_array a;
  a.setlength(static_cast<alglib::ae_int_t>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) a[static_cast<alglib::ae_int_t>(i)] = v[i];
  return a;
}

// Completion codes of a usable minqp solution; 7 is the "stopping criteria
// too stringent" code, the counterpart of a solution found inaccurately.
bool usable(int code) { return (code >= 1 && code <= 4) || code == 7; }

}  // namespace

// ALGLIB also minimises 1/2 x'Ax + b'x, so P and q go in without rescaling. The completion code is
// passed on unjudged, leaving the caller to decide whether the solution is usable.
QpResult solveDenseQp(const QpProblem& p) {
  const int m = p.P.rows;
  QpResult result;
  try {
    alglib::minqpstate state;
    alglib::minqpcreate(m, state);
    alglib::minqpsetquadraticterm(state, toAlglib(p.P, true), true);
    alglib::minqpsetlinearterm(state, toAlglib(std::vector<double>(p.q.begin<double>(), p.q.end<double>())));
    if (p.C.rows > 0)
      alglib::minqpsetlc2dense(state, toAlglib(p.C, false), toAlglib(p.lower), toAlglib(p.upper), p.C.rows);
    // The coefficients are all pixel displacements, so one common scale fits them.
    alglib::minqpsetscale(state, toAlglib(std::vector<double>(m, 1.0)));
    alglib::minqpsetalgodenseipm(state, p.tolerance);
    alglib::minqpoptimize(state);
    alglib::real_1d_array x;
    alglib::minqpreport report;
    alglib::minqpresults(state, x, report);
    result.termination = static_cast<int>(report.terminationtype);
    result.solution.create(m, 1, CV_64F);
    for (int i = 0; i < m && i < x.length(); ++i) result.solution.at<double>(i) = x[i];
  } catch (const alglib::ap_error&) {
    // ap_error is no std::exception; callers only know our messages.
    throw std::runtime_error(kNotConverged);
  }
  return result;
}

// Each pass solves the normal equations P = X'WX + S'S and q = -X'Wy with the weights left by the
// pass before. The first pass has unit weights and is plain least squares; later ones play down
// rows with large residuals.
cv::Mat constrainedFit(const cv::Mat& X, const cv::Mat& y, const cv::Mat& S, const cv::Mat& C,
                       const std::vector<double>& b, double tolerance, const QpSolver& solver) {
  QpProblem problem;
  problem.upper = b;
  problem.lower.reserve(b.size());
  for (double v : b) problem.lower.push_back(-v);
  problem.C = C;
  problem.tolerance = tolerance;
  // Smoothing rows are not reweighted, so their product can be computed once outside the loop.
  const cv::Mat StS = S.t() * S;
  std::vector<double> w(static_cast<std::size_t>(X.rows), 1.0);
  cv::Mat c;
  for (int pass = 0; pass < 4; ++pass) {
    cv::Mat WX = X.clone();
    // The full weight is applied here, not its root, because the left factor X' below stays
    // unweighted. The clone keeps the caller's X intact.
    for (int i = 0; i < WX.rows; ++i) WX.row(i) *= w[static_cast<std::size_t>(i)];
    problem.P = X.t() * WX + StS;
    problem.q = -(WX.t() * y);
    QpResult result;
    try {
      result = solver(problem);
    } catch (const alglib::ap_error&) {
      // A solver passed in by the caller may let ALGLIB's own error through, so it is translated
      // here as well.
      throw std::runtime_error(kNotConverged);
    }
    if (!usable(result.termination) || result.solution.rows != X.cols) throw std::runtime_error(kNotConverged);
    c = result.solution.clone();
    const cv::Mat Cc = C * c;
    // This must come before the bound test: a comparison with NaN is false, so a NaN would slip
    // past it.
    if (!cv::checkRange(Cc, true, nullptr, -DBL_MAX, DBL_MAX)) throw std::runtime_error("Invalid V5 constrained field");
    // The slack of 1e-5 allows for the solver's finite accuracy: with a bound of 0.25, a value of
    // 0.250005 passes and 0.2501 throws.
    for (int k = 0; k < Cc.rows; ++k)
      if (std::abs(Cc.at<double>(k)) > b[static_cast<std::size_t>(k)] + 1e-5)
        throw std::runtime_error("V5 field exceeds its hard bounds");
    const cv::Mat r = X * c - y;
    // A residual of 5 gets weight 2 / 5 = 0.4 in the next pass, while any residual up to 2 keeps
    // weight 1.
    for (int i = 0; i < r.rows; ++i) w[static_cast<std::size_t>(i)] = huberWeight(r.at<double>(i));
  }
  return c;
}

}  // namespace v5

namespace v5 {

namespace {

// Tangent of 3 degrees, the steepest slope the vertical field may have along a text row.
constexpr double kTan3 = 0.0524077792830412;

// Each entry must be a 1 x cols matrix of doubles. With another shape or type, copyTo would
// reallocate the temporary row header and leave the output row unwritten.
cv::Mat vstack(const std::vector<cv::Mat>& rows, int cols) {
  cv::Mat out(static_cast<int>(rows.size()), cols, CV_64F);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].copyTo(out.row(static_cast<int>(i)));
  return out;
}

cv::Mat column(const std::vector<double>& v) { return cv::Mat(v, true).reshape(1, static_cast<int>(v.size())); }

// Robust pitch of one row (pixels per slot), 0 when it cannot be measured.
double rowPitch(const std::vector<Glyph>& ordinary) {
  const int n = static_cast<int>(ordinary.size());
  double lo = ordinary.front().slot, hi = lo, mean = 0;
  for (const Glyph& g : ordinary) {
    lo = std::min(lo, double(g.slot));
    hi = std::max(hi, double(g.slot));
    mean += g.slot;
  }
  mean /= n;
  // Centred and scaled slots lie near -1 to 1, which conditions the fit. The floor of 1 avoids
  // dividing by zero when all slots are equal; the slope then comes out as 0 and fitX drops the
  // row.
  const double scale = std::max(0.5 * (hi - lo), 1.0);
  std::vector<double> u(n), w(n, 1.0), r(n);
  for (int i = 0; i < n; ++i) u[i] = (ordinary[i].slot - mean) / scale;
  double b = 0;
  for (int pass = 0; pass < 4; ++pass) {
    cv::Mat A(n, 2, CV_64F), t(n, 1, CV_64F), sol;
    for (int i = 0; i < n; ++i) {
      // Least squares squares each row, so the root of the weight goes in to make the weight
      // itself count.
      const double sw = std::sqrt(w[i]);
      A.at<double>(i, 0) = sw;
      A.at<double>(i, 1) = u[i] * sw;
      t.at<double>(i) = ordinary[i].x * sw;
    }
    if (!cv::solve(A, t, sol, cv::DECOMP_SVD)) return 0.0;
    const double a = sol.at<double>(0);
    b = sol.at<double>(1);
    for (int i = 0; i < n; ++i) r[i] = ordinary[i].x - (a + b * u[i]);
    const double med = quantile(r, 0.5);
    std::vector<double> dev(n);
    for (int i = 0; i < n; ++i) dev[i] = std::abs(r[i] - med);
    // 1.4826 times the median absolute deviation estimates the standard deviation of normal noise.
    // The floor of 1 keeps the cut-off at 2 pixels or more, so a very regular row does not punish
    // tiny errors.
    const double t2 = 2 * std::max(1.4826 * quantile(dev, 0.5), 1.0);
    for (int i = 0; i < n; ++i) w[i] = std::min(1.0, t2 / std::max(std::abs(r[i]), 1e-8));
  }
  // Undoes the slot scaling: slots 0 to 40 give scale 20, so a slope of 600 means 30 pixels per
  // slot.
  return b / scale;
}

// Two glyphs in adjacent slots of one row, with the pitch their gap should have.
struct Pair {
  double x0, x1, pitch;
};

}  // namespace

// For n = 9 this gives four zeros, 1/6 to 5/6, and four ones, 13 knots in all.
std::vector<double> uniformKnots(int n) {
  std::vector<double> t(4, 0.0);
  for (int i = 1; i <= n - 4; ++i) t.push_back(double(i) / (n - 3));
  t.insert(t.end(), 4, 1.0);
  return t;
}

// Interpolates between neighbouring ranks, for q from 0 to 1: four values at q = 0.5 give position
// 1.5, midway between the second and third. Taking the vector by value leaves the caller's order
// alone.
double quantile(std::vector<double> v, double q) {
  if (v.empty()) throw std::runtime_error("Empty field statistic");
  std::sort(v.begin(), v.end());
  const double p = static_cast<double>(v.size() - 1) * q;
  const auto lo = static_cast<std::size_t>(std::floor(p));
  const auto hi = static_cast<std::size_t>(std::ceil(p));
  return v[lo] + (v[hi] - v[lo]) * (p - std::floor(p));
}

// Multiplying this row by the nine coefficients gives the displacement at x. At most four entries
// are non-zero.
cv::Mat xBasis(double x, double scale, const std::vector<double>& knots) {
  cv::Mat row = cv::Mat::zeros(1, 9, CV_64F);
  const auto basis = surface_math::splineBasis(knots, 9, x / scale);
  for (int a = 0; a < 4; ++a) row.at<double>(basis.first + a) = basis.weights[a];
  return row;
}

// Tensor product of 9 functions across and 17 down. Coefficient (i, j) sits at 17 * i + j, a
// layout that fitY's constraints and guardFields also depend on.
cv::Mat yBasis(const Glyph& g, int width, int height, const std::vector<double>& xKnots,
               const std::vector<double>& yKnots) {
  cv::Mat row = cv::Mat::zeros(1, 153, CV_64F);
  const auto bx = surface_math::splineBasis(xKnots, 9, g.x / (width - 1));
  const auto by = surface_math::splineBasis(yKnots, 17, g.y / (height - 1));
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b) row.at<double>(17 * (bx.first + a) + by.first + b) = bx.weights[a] * by.weights[b];
  return row;
}

// Works on gaps, not positions: the field should stretch or shrink each gap between adjacent slots
// to its row's pitch. The rows come by value because they are filtered and sorted here, while fitY
// later needs them whole.
Fit fitX(Rows rows, int width, const std::vector<double>& knots) {
  std::vector<Pair> train, test;
  for (auto& [number, glyphs] : rows) {
    (void)number;
    glyphs.erase(std::remove_if(glyphs.begin(), glyphs.end(), [](const Glyph& g) { return g.slot < 0; }),
                 glyphs.end());
    std::stable_sort(glyphs.begin(), glyphs.end(), [](const Glyph& a, const Glyph& b) { return a.slot < b.slot; });
    std::vector<Glyph> ordinary;
    for (const Glyph& g : glyphs)
      if (!g.holdout) ordinary.push_back(g);
    if (ordinary.size() < 8) continue;
    // Hold-outs stay out of the pitch, or the test pairs would help set their own target.
    const double pitch = rowPitch(ordinary);
    if (!(pitch > 0)) continue;
    std::vector<Pair> rowTrain, rowTest;
    for (std::size_t i = 1; i < glyphs.size(); ++i) {
      const Glyph& a = glyphs[i - 1];
      const Glyph& b = glyphs[i];
      // Skips duplicate slots (difference 0) and missing glyphs (2 or more), whose gaps are not
      // one pitch wide.
      if (b.slot - a.slot != 1) continue;
      // At a pitch of 30 pixels, only gaps between 18 and 42 count; others are taken as outliers.
      const double ratio = (b.x - a.x) / pitch;
      if (!(ratio > 0.6 && ratio < 1.4)) continue;
      (a.holdout || b.holdout ? rowTest : rowTrain).push_back({a.x, b.x, pitch});
    }
    if (rowTrain.size() < 3) continue;
    train.insert(train.end(), rowTrain.begin(), rowTrain.end());
    test.insert(test.end(), rowTest.begin(), rowTest.end());
  }
  Fit fit;
  // With too few pairs the default Fit goes back: not applied and without coefficients.
  if (train.size() < 50 || test.size() < 20) return fit;
  const double scale = width - 1;
  std::vector<cv::Mat> design;
  std::vector<double> targets;
  double sum = 0;
  for (const Pair& p : train) {
    design.push_back(xBasis(p.x1, scale, knots) - xBasis(p.x0, scale, knots));
    // The gap's missing width: a pitch of 30 and a gap of 28 ask the field to add 2 pixels between
    // the two glyphs.
    targets.push_back(p.pitch - (p.x1 - p.x0));
    sum += p.x0 + p.x1;
  }
  const double xbar = sum / (2.0 * static_cast<double>(train.size()));
  // Seven rows penalise second differences of the coefficients. The nine weak rows after them pull
  // towards zero, since neither gaps nor second differences can see a constant shift.
  cv::Mat S = cv::Mat::zeros(16, 9, CV_64F);
  for (int r = 0; r < 7; ++r) {
    S.at<double>(r, r) = 0.2;
    S.at<double>(r, r + 1) = -0.4;
    S.at<double>(r, r + 2) = 0.2;
  }
  for (int r = 7; r < 16; ++r) S.at<double>(r, r - 7) = 0.001;
  cv::Mat C = cv::Mat::zeros(20, 9, CV_64F);
  std::vector<double> b(20);
  for (int r = 0; r < 8; ++r) {
    // These are the coefficients of the spline's derivative. Bounding them by 0.25 bounds the
    // slope everywhere, so x plus displacement keeps rising and glyphs cannot change order. At
    // width 1201 the first a is 3 / (1/6 * 1200) = 0.015.
    const double a = 3.0 / ((knots[r + 4] - knots[r + 1]) * scale);
    C.at<double>(r, r) = -a;
    C.at<double>(r, r + 1) = a;
    b[r] = 0.25;
  }
  for (int r = 8; r <= 16; ++r) {
    C.at<double>(r, r - 8) = 1;
    b[r] = 0.05 * width;
  }
  // The bounds of these three rows stay 0, which makes them equalities: no displacement at either
  // page edge or at the mean x of the training pairs.
  xBasis(0, scale, knots).copyTo(C.row(17));
  xBasis(width - 1, scale, knots).copyTo(C.row(18));
  xBasis(xbar, scale, knots).copyTo(C.row(19));
  const cv::Mat d = constrainedFit(vstack(design, 9), column(targets), S, C, b, 1e-8);
  std::vector<double> before, after;
  for (const Pair& p : test) {
    const double gap = p.x1 - p.x0;
    const double moved = cv::Mat((xBasis(p.x1, scale, knots) - xBasis(p.x0, scale, knots)) * d).at<double>(0);
    // A gap of 27 at pitch 30 has error 0.1; if the field adds 2 pixels, the error falls to about
    // 0.033.
    before.push_back(std::abs(gap / p.pitch - 1));
    after.push_back(std::abs((gap + moved) / p.pitch - 1));
  }
  fit.before = quantile(before, 0.9);
  fit.after = quantile(after, 0.9);
  fit.coefficients.assign(d.begin<double>(), d.end<double>());
  // The 90th percentile error must fall by a tenth and by at least 0.01: from 0.2 to 0.18 or less,
  // from 0.05 to 0.04 or less.
  fit.applied = fit.before - fit.after >= std::max(0.1 * fit.before, 0.01);
  return fit;
}

// Coefficients are written even for a fit that was not applied, so their presence alone does not
// mean the field is to be used.
void writeFit(cv::FileStorage& out, const char* name, const Fit& fit) {
  out << name << "{";
  out << "applied" << (fit.applied ? 1 : 0) << "before" << fit.before << "after" << fit.after;
  out << "coefficients" << "[:";
  for (double c : fit.coefficients) out << c;
  out << "]";
  out << "}";
}

namespace {

// Pulls each ordinary glyph towards the mean y of its row. Unlike fitX it also uses glyphs with
// negative slots, as only their height matters here.
Fit fitY(const Rows& rows, int W, int H, const std::vector<double>& T9, const std::vector<double>& T17) {
  Fit fit;
  std::vector<cv::Mat> design;
  std::vector<double> targets;
  for (const auto& [number, glyphs] : rows) {
    (void)number;
    std::vector<const Glyph*> ordinary;
    for (const Glyph& g : glyphs)
      if (!g.holdout) ordinary.push_back(&g);
    if (ordinary.size() < 3) continue;
    double mean = 0;
    for (const Glyph* g : ordinary) mean += g->y;
    mean /= static_cast<double>(ordinary.size());
    for (const Glyph* g : ordinary) {
      design.push_back(yBasis(*g, W, H, T9, T17));
      targets.push_back(mean - g->y);
    }
  }
  if (design.empty()) return fit;
  std::vector<cv::Mat> sRows, cRows;
  std::vector<double> b;
  const auto sparse = [](std::initializer_list<std::pair<int, double>> entries) {
    cv::Mat r = cv::Mat::zeros(1, 153, CV_64F);
    for (const auto& [k, v] : entries) r.at<double>(k) = v;
    return r;
  };
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 17; ++j) {
      const int k = 17 * i + j;
      // A step of 17 moves to the next function across the page and a step of 1 to the next one
      // down, so both directions are smoothed and slope-limited separately.
      if (i + 2 < 9) sRows.push_back(sparse({{k, 0.2}, {k + 17, -0.4}, {k + 34, 0.2}}));
      if (i + 1 < 9) {
        const double a = 3.0 / ((W - 1) * (T9[i + 4] - T9[i + 1]));
        cRows.push_back(sparse({{k, -a}, {k + 17, a}}));
        b.push_back(kTan3);
      }
      if (j + 2 < 17) sRows.push_back(sparse({{k, 0.2}, {k + 1, -0.4}, {k + 2, 0.2}}));
      if (j + 1 < 17) {
        // Limits how fast the shift changes down the page to 0.05 per pixel, so vertical spacing
        // changes by at most 5 percent.
        const double a = 3.0 / ((H - 1) * (T17[j + 4] - T17[j + 1]));
        cRows.push_back(sparse({{k, -a}, {k + 1, a}}));
        b.push_back(0.05);
      }
    }
  // The weak pull to zero settles coefficients no glyph reaches. The cap of 25 pixels holds for
  // the whole surface, as its values are weighted averages of coefficients.
  for (int k = 0; k < 153; ++k) {
    sRows.push_back(sparse({{k, 0.001}}));
    cRows.push_back(sparse({{k, 1.0}}));
    b.push_back(25.0);
  }
  const cv::Mat c = constrainedFit(vstack(design, 153), column(targets), vstack(sRows, 153), vstack(cRows, 153), b,
                                   1e-7);
  std::vector<double> beforePool, afterPool;
  for (const auto& [number, glyphs] : rows) {
    (void)number;
    std::vector<double> obsOrd, corOrd, obsHold, corHold;
    for (const Glyph& g : glyphs) {
      const double corrected = g.y + cv::Mat(yBasis(g, W, H, T9, T17) * c).at<double>(0);
      (g.holdout ? obsHold : obsOrd).push_back(g.y);
      (g.holdout ? corHold : corOrd).push_back(corrected);
    }
    if (obsOrd.size() < 3 || obsHold.empty()) continue;
    // Each state is judged against its own median of ordinary glyphs, so shifting a whole row
    // neither helps nor hurts the score.
    const double mBefore = quantile(obsOrd, 0.5), mAfter = quantile(corOrd, 0.5);
    for (std::size_t i = 0; i < obsHold.size(); ++i) {
      beforePool.push_back(std::abs(obsHold[i] - mBefore));
      afterPool.push_back(std::abs(corHold[i] - mAfter));
    }
  }
  // Without hold-outs to judge it, the solved field is dropped and no coefficients are returned.
  if (beforePool.empty()) return fit;
  fit.before = quantile(beforePool, 0.9);
  fit.after = quantile(afterPool, 0.9);
  fit.coefficients.assign(c.begin<double>(), c.end<double>());
  // Here the floor is in pixels: an error of 3 must fall by 0.3, one of 0.5 by 0.1.
  fit.applied = fit.before - fit.after >= std::max(0.1 * fit.before, 0.1);
  return fit;
}

}  // namespace

}  // namespace v5

void fitV5Fields(const cv::FileStorage& in, cv::FileStorage& out) {
  using namespace v5;
  const int W = static_cast<int>(in["width"]);
  const int H = static_cast<int>(in["height"]);
  // Sizes below 2 would make W - 1 or H - 1 zero, and both serve as divisors.
  if (W < 2 || W > 32766 || H < 2 || H > 32766) throw std::runtime_error("Invalid V5 frame");
  Rows rows;
  std::size_t count = 0;
  double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
  for (const cv::FileNode& node : in["glyphs"]) {
    Glyph g;
    g.row = static_cast<int>(node["row"]);
    g.slot = static_cast<int>(node["slot"]);
    g.x = static_cast<double>(node["x"]);
    g.y = static_cast<double>(node["y"]);
    g.holdout = static_cast<int>(node["holdout"]) != 0;
    // Written as a negated range test so that NaN coordinates are rejected too.
    if (!(g.x >= 0 && g.x <= W - 1 && g.y >= 0 && g.y <= H - 1))
      throw std::runtime_error("Invalid V5 glyph coordinates");
    rows[g.row].push_back(g);
    ++count;
    minX = std::min(minX, g.x);
    maxX = std::max(maxX, g.x);
    minY = std::min(minY, g.y);
    maxY = std::max(maxY, g.y);
  }
  const std::vector<double> T9 = uniformKnots(9), T17 = uniformKnots(17);
  const bool multicolumn = static_cast<int>(in["multicolumn"]) != 0;
  Fit x, y;
  // Sparse, clustered or multicolumn pages skip fitting; both fields are then still written, as
  // not applied.
  if (!multicolumn && count >= 80 && rows.size() >= 8 && maxX - minX >= 0.5 * W && maxY - minY >= 0.5 * H) {
    x = fitX(rows, W, T9);
    y = fitY(rows, W, H, T9, T17);
  }
  // Knots leave in pixels although the fit used 0 to 1: at W = 1201 the knot 1/6 becomes 200. The
  // last is exactly W - 1, which validV5Knots compares without tolerance.
  out << "x_knots" << "[:";
  for (double t : T9) out << t * (W - 1);
  out << "]" << "y_knots" << "[:";
  for (double t : T17) out << t * (H - 1);
  out << "]";
  writeFit(out, "x", x);
  writeFit(out, "y", y);
}

void fitV5Fields(const std::filesystem::path& input, const std::filesystem::path& output) {
  std::ifstream file(input, std::ios::binary);
  if (!file) throw std::runtime_error("Cannot read V5 field input");
  std::stringstream text;
  text << file.rdbuf();
  cv::FileStorage in = openStrictJson(text.str());
  cv::FileStorage out("v5-fields.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
  fitV5Fields(in, out);
  // Opened only after the fit has succeeded, so an exception there leaves an existing output file
  // untouched.
  std::ofstream file2(output, std::ios::binary | std::ios::trunc);
  file2 << out.releaseAndGetString();
  if (!file2) throw std::runtime_error("Cannot write fitted V5 fields");
}
