#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "bookscan/native/v5/v5_fields.h"

namespace {

// A smooth 1-D spline-like fit: coefficients of a piecewise-linear curve
// through noisy samples with two gross outliers, slopes bounded, the first
// coefficient pinned to 0.
struct Problem {
  cv::Mat X, y, S, C;
  std::vector<double> b;
};

Problem curveProblem(double slopeBound) {
  const int m = 12, n = 120;
  Problem p;
  p.X = cv::Mat::zeros(n, m, CV_64F);
  p.y.create(n, 1, CV_64F);
  std::mt19937 rng(3);
  std::normal_distribution<double> noise(0, 0.2);
  for (int i = 0; i < n; ++i) {
    const double t = (m - 1) * double(i) / (n - 1);
    const int k = std::min(static_cast<int>(t), m - 2);
    const double f = t - k;
    p.X.at<double>(i, k) = 1 - f;
    p.X.at<double>(i, k + 1) = f;
    p.y.at<double>(i) = 3 * std::sin(t * 0.5) + noise(rng);
  }
  p.y.at<double>(30) += 40;
  p.y.at<double>(80) -= 35;
  p.S = cv::Mat::zeros(m - 2, m, CV_64F);
  for (int i = 0; i + 2 < m; ++i) {
    p.S.at<double>(i, i) = 0.3;
    p.S.at<double>(i, i + 1) = -0.6;
    p.S.at<double>(i, i + 2) = 0.3;
  }
  p.C = cv::Mat::zeros(m, m, CV_64F);
  p.C.at<double>(0, 0) = 1;
  p.b.push_back(0);
  for (int i = 0; i + 1 < m; ++i) {
    p.C.at<double>(i + 1, i) = -1;
    p.C.at<double>(i + 1, i + 1) = 1;
    p.b.push_back(slopeBound);
  }
  return p;
}

TEST(V5Solver, RobustBoundedFitHoldsEveryConstraint) {
  const Problem p = curveProblem(1.2);
  const cv::Mat c = v5::constrainedFit(p.X, p.y, p.S, p.C, p.b, 1e-7);
  ASSERT_EQ(c.rows, 12);
  EXPECT_NEAR(c.at<double>(0), 0.0, 1e-5);
  const cv::Mat Cc = p.C * c;
  for (int k = 0; k < Cc.rows; ++k) EXPECT_LE(std::abs(Cc.at<double>(k)), p.b[k] + 1e-5);
  // Away from the pinned start the curve follows the drawn one, not the
  // outliers: reweighting takes their pull away.
  for (int k = 3; k < 12; ++k) EXPECT_NEAR(c.at<double>(k), 3 * std::sin(k * 0.5), 0.6) << k;
  // A tight slope bound is active and still held.
  const Problem tight = curveProblem(0.3);
  const cv::Mat ct = v5::constrainedFit(tight.X, tight.y, tight.S, tight.C, tight.b, 1e-8);
  const cv::Mat Ct = tight.C * ct;
  double largest = 0;
  for (int k = 1; k < Ct.rows; ++k) largest = std::max(largest, std::abs(Ct.at<double>(k)));
  EXPECT_NEAR(largest, 0.3, 1e-4);
}

TEST(V5Solver, SolverStatusesAndBoundChecks) {
  const Problem p = curveProblem(1.2);
  const cv::Mat good = v5::constrainedFit(p.X, p.y, p.S, p.C, p.b, 1e-7);
  struct Case {
    int termination;
    double offset;  // added to the pinned coefficient
    const char* message;
  };
  const std::vector<Case> cases = {
      {7, 0.0, nullptr},  // solved inaccurately but within bounds
      {2, 0.0, nullptr},
      {-3, 0.0, "V5 constrained field did not converge"},
      {5, 0.0, "V5 constrained field did not converge"},
      {1, 2e-5, "V5 field exceeds its hard bounds"},
      {1, 0.8e-5, nullptr},
      {1, std::nan(""), "Invalid V5 constrained field"},
  };
  for (const Case& c : cases) {
    int calls = 0;
    const v5::QpSolver fake = [&](const v5::QpProblem& problem) {
      ++calls;
      EXPECT_EQ(problem.lower[0], -0.0);
      EXPECT_EQ(problem.upper[1], 1.2);
      v5::QpResult r;
      r.termination = c.termination;
      r.solution = good.clone();
      r.solution.at<double>(0) = c.offset;
      return r;
    };
    if (c.message) {
      try {
        v5::constrainedFit(p.X, p.y, p.S, p.C, p.b, 1e-7, fake);
        ADD_FAILURE() << "accepted status " << c.termination;
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), c.message);
      }
    } else {
      EXPECT_NO_THROW(v5::constrainedFit(p.X, p.y, p.S, p.C, p.b, 1e-7, fake));
      EXPECT_EQ(calls, 4);
    }
  }
  // An infeasible problem (a row bound below zero) fails in the solver.
  std::vector<double> infeasible = p.b;
  infeasible[3] = -1;
  EXPECT_THROW(v5::constrainedFit(p.X, p.y, p.S, p.C, infeasible, 1e-7), std::runtime_error);
}

TEST(V5Solver, HuberWeights) {
  EXPECT_EQ(v5::huberWeight(2.0), 1.0);
  EXPECT_EQ(v5::huberWeight(-4.0), 0.5);
  EXPECT_EQ(v5::huberWeight(0.0), 1.0);
}

}  // namespace
