/*
 * Fits a coefficient vector by repeated weighted least squares, each pass being one quadratic
 * program with two-sided bounds. constrainedFit builds the program, hands it to the solver it was
 * given and derives the next row weights from the residuals of that solution. solveDenseQp is the
 * default solver and translates the program into ALGLIB types. ALGLIB errors, unusable completion
 * codes and broken bounds all end as std::runtime_error with a fixed text.
 */
#include "bookscan/native/v5_fields.h"

#include <cmath>
#include <stdexcept>

#include <libalglib/optimization.h>

namespace v5 {

namespace {

const char* const kNotConverged = "V5 constrained field did not converge";

alglib::real_2d_array toAlglib(const cv::Mat& m, bool upperOnly) {
  alglib::real_2d_array a;
  a.setlength(m.rows, m.cols);
  // With upperOnly the entries below the diagonal become zero, matching the upper-triangle flag
  // that solveDenseQp passes along with P.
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

cv::Mat constrainedFit(const cv::Mat& X, const cv::Mat& y, const cv::Mat& S, const cv::Mat& C,
                       const std::vector<double>& b, double tolerance, const QpSolver& solver) {
  QpProblem problem;
  problem.upper = b;
  problem.lower.reserve(b.size());
  for (double v : b) problem.lower.push_back(-v);
  problem.C = C;
  problem.tolerance = tolerance;
  const cv::Mat StS = S.t() * S;
  std::vector<double> w(static_cast<std::size_t>(X.rows), 1.0);
  cv::Mat c;
  for (int pass = 0; pass < 4; ++pass) {
    // The clone is needed because row(i) is a view: scaling it in place would otherwise change X,
    // which later passes and the residuals still use.
    cv::Mat WX = X.clone();
    for (int i = 0; i < WX.rows; ++i) WX.row(i) *= w[static_cast<std::size_t>(i)];
    problem.P = X.t() * WX + StS;
    problem.q = -(WX.t() * y);
    QpResult result;
    try {
      result = solver(problem);
    } catch (const alglib::ap_error&) {
      throw std::runtime_error(kNotConverged);
    }
    // A default QpResult has code 0 and so fails here, as does a solution whose length differs
    // from the columns of X.
    if (!usable(result.termination) || result.solution.rows != X.cols) throw std::runtime_error(kNotConverged);
    c = result.solution.clone();
    const cv::Mat Cc = C * c;
    // Must come before the bound test: a NaN compares false against any bound and would slip
    // through it.
    if (!cv::checkRange(Cc, true, nullptr, -DBL_MAX, DBL_MAX)) throw std::runtime_error("Invalid V5 constrained field");
    for (int k = 0; k < Cc.rows; ++k)
      if (std::abs(Cc.at<double>(k)) > b[static_cast<std::size_t>(k)] + 1e-5)
        throw std::runtime_error("V5 field exceeds its hard bounds");
    const cv::Mat r = X * c - y;
    // Residuals up to 2 keep weight 1, larger ones count less: a residual of 4 gives 2 / 4 = 0.5.
    for (int i = 0; i < r.rows; ++i) w[static_cast<std::size_t>(i)] = huberWeight(r.at<double>(i));
  }
  return c;
}

}  // namespace v5
