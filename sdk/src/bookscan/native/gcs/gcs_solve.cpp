// The GCS solve request and the bounded damped least-squares solver that
// fits the eight camera surface parameters to it.

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "bookscan/native/gcs/gcs_fit.h"

namespace native_gcs {

// One nonfinite coordinate rejects the whole request instead of dropping the point; a node with no
// items gives an empty list.
PointList readPoints(const cv::FileNode& node) {
  PointList points;
  for (const cv::FileNode& item : node) {
    const double x = static_cast<double>(item[0]);
    const double y = static_cast<double>(item[1]);
    if (!std::isfinite(x) || !std::isfinite(y)) throw std::runtime_error("Nonfinite GCS observation");
    points.emplace_back(x, y);
  }
  return points;
}

Objective::Objective(const cv::FileNode& request) {
  width = static_cast<double>(request["width"]);
  height = static_cast<double>(request["height"]);
  em = static_cast<double>(request["em"]);
  cx = static_cast<double>(request["cx"]);
  cy = static_cast<double>(request["cy"]);
  scale = static_cast<double>(request["scale"]);
  anchor_scale = static_cast<double>(request["anchor_scale"]);
  boundary_weight = static_cast<double>(request["boundary_weight"]);
  use_segments = static_cast<int>(request["use_segments"]) != 0;
  // Written so that a NaN fails every test.
  if (!(width > 0 && height > 0 && em > 0 && scale > 0 && anchor_scale >= 0 && boundary_weight >= 0))
    throw std::runtime_error("Invalid GCS dimensions or weights");

  // Loaded before the lines, whose block numbers are checked against the size of this list.
  for (const cv::FileNode& item : request["alignment"]) alignment.push_back(static_cast<std::string>(item));

  std::vector<double> extents;
  std::map<int, std::pair<double, int>> blockExtents;  // sum, count
  for (const cv::FileNode& item : request["lines"]) {
    TextLine line;
    line.obs.points = readPoints(item["points"]);
    line.block = static_cast<int>(item["block"]);
    if (line.obs.points.empty() || line.block < 0 || line.block >= static_cast<int>(alignment.size()))
      throw std::runtime_error("Invalid GCS text line");
    const auto [lo, hi] = std::minmax_element(line.obs.points.begin(), line.obs.points.end(),
                                              [](const auto& a, const auto& b) { return a.x < b.x; });
    const double extent = hi->x - lo->x;
    extents.push_back(extent);
    auto& sum = blockExtents[line.block];
    sum.first += extent;
    sum.second += 1;
    linePointCount += static_cast<int>(line.obs.points.size());
    lines.push_back(std::move(line));
  }
  // Needs a second pass because a block's mean extent is known only once all lines are read.
  // Extents 100, 100 and 40 average 80, so the limit is 64 and the third line is not full width.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& sum = blockExtents[lines[i].block];
    lines[i].fullWidth = extents[i] >= 0.8 * (sum.first / sum.second);
  }

  for (const cv::FileNode& item : request["boundary"]) {
    const int side = static_cast<int>(item["index"]);
    if (side < 0 || side > 3) throw std::runtime_error("Invalid GCS boundary side");
    boundary[side] = readPoints(item["points"]);
  }

  anchor.points = readPoints(request["anchor"]);

  PointList starts, ends, mids;
  for (const cv::FileNode& item : request["segments"]) {
    const double x0 = static_cast<double>(item[0]), y0 = static_cast<double>(item[1]);
    const double x1 = static_cast<double>(item[2]), y1 = static_cast<double>(item[3]);
    starts.emplace_back(x0, y0);
    ends.emplace_back(x1, y1);
    mids.emplace_back((x0 + x1) / 2, (y0 + y1) / 2);
  }
  segmentCount = static_cast<int>(starts.size());
  // Stored as all starts, then all ends, then all midpoints; evaluate finds segment i at i, n + i
  // and 2n + i.
  segments.points = std::move(starts);
  segments.points.insert(segments.points.end(), ends.begin(), ends.end());
  segments.points.insert(segments.points.end(), mids.begin(), mids.end());
}

namespace {

constexpr double kLargestDamping = 1e12;

double columnNorm(const cv::Mat& J, int k) {
  double sum = 0.0;
  for (int row = 0; row < J.rows; ++row) {
    const double v = J.at<double>(row, k);
    sum += v * v;
  }
  return std::sqrt(sum);
}

bool allFinite(const cv::Mat& m) {
  for (int row = 0; row < m.rows; ++row) {
    const double* p = m.ptr<double>(row);
    for (int c = 0; c < m.cols; ++c)
      if (!std::isfinite(p[c])) return false;
  }
  return true;
}

double halfSquares(const cv::Mat& r) { return r.empty() ? 0.0 : 0.5 * r.dot(r); }

}  // namespace

// Damped Gauss-Newton steps, cut to a radius and clamped to the bounds, improve x in place. x
// changes only when the cost falls, so every return leaves the last accepted point there. Counting
// starts at 1, so at most iterations - 1 trial steps are evaluated.
void solve(const ResidualFunction& residuals, cv::Mat& x, const std::vector<double>& lower,
           const std::vector<double>& upper, int iterations) {
  cv::Mat r = residuals(x, false);
  cv::Mat J = residuals(x, true);
  std::vector<double> d(8);
  for (int k = 0; k < 8; ++k) {
    d[k] = J.empty() ? 0.0 : columnNorm(J, k);
    // A parameter with no effect on the residuals would get no damping and leave the system
    // singular, so its scale becomes 1.
    if (d[k] == 0.0) d[k] = 1.0;
  }
  // The norm is rebuilt on each call because scaledNorm keeps its own copy of the scales, while d
  // can grow during the run.
  const auto normD = [&](const cv::Mat& v) { return scaledNorm(lower, upper, d)(v); };

  double cost = halfSquares(r);
  double radius = normD(x);
  if (radius == 0.0) radius = 1.0;
  double lambda = 0.001;
  int i = 1;
  int smallImprovements = 0;

  while (true) {
    if (i >= iterations || !std::isfinite(cost)) return;
    if (!allFinite(J)) return;
    cv::Mat g = J.empty() ? cv::Mat::zeros(8, 1, CV_64F) : cv::Mat(J.t() * r);

    std::vector<int> free;
    double h = 0.0;
    for (int k = 0; k < 8; ++k) {
      if (lower[k] == upper[k]) continue;
      const double tol = 1e-10 * std::max({std::abs(lower[k]), 1.0, std::abs(upper[k])});
      const double xk = x.at<double>(k), gk = g.at<double>(k);
      // A parameter at a bound is held when descent would push it outside: at the lower bound, a
      // positive gradient asks for a smaller value. It can become free again in a later pass.
      if ((xk <= lower[k] + tol && gk > 0) || (xk >= upper[k] - tol && gk < 0)) continue;
      free.push_back(k);
      h = std::max(h, std::abs(gk) / d[k]);
    }
    if (free.empty() || h < 1e-8) return;

    const int nf = static_cast<int>(free.size());
    cv::Mat Jf(J.rows, nf, CV_64F), b(nf, 1, CV_64F);
    for (int c = 0; c < nf; ++c) {
      if (J.rows > 0) J.col(free[c]).copyTo(Jf.col(c));
      b.at<double>(c) = -g.at<double>(free[c]);
    }
    const cv::Mat A = J.rows > 0 ? cv::Mat(Jf.t() * Jf) : cv::Mat::zeros(nf, nf, CV_64F);
    if (lambda > kLargestDamping) return;

    while (true) {
      cv::Mat damped = A.clone();
      // Damping follows the squared column scale, so parameters of very different sensitivity are
      // held back in proportion.
      for (int c = 0; c < nf; ++c) damped.at<double>(c, c) += lambda * d[free[c]] * d[free[c]];
      cv::Mat delta;
      if (!cv::solve(damped, b, delta, cv::DECOMP_LU) && !cv::solve(damped, b, delta, cv::DECOMP_SVD)) return;

      cv::Mat step = cv::Mat::zeros(8, 1, CV_64F);
      for (int c = 0; c < nf; ++c) step.at<double>(free[c]) = delta.at<double>(c);
      const double sn = normD(step);
      // Shortening keeps the direction; sn keeps the full length and later sizes the radius.
      if (sn > radius) step *= radius / sn;

      cv::Mat xNew(8, 1, CV_64F);
      for (int k = 0; k < 8; ++k)
        xNew.at<double>(k) = std::clamp(x.at<double>(k) + step.at<double>(k), lower[k], upper[k]);
      // Bounds may have cut the step, so the length test and the prediction below use the move
      // actually made.
      const cv::Mat s = xNew - x;
      const double stepNorm = cv::norm(s);

      bool accepted = false;
      if (stepNorm < 1e-15) {
        // Repeated short steps still end: from 0.001, 25 fourfold increases pass the damping
        // limit.
        lambda *= 4;  // too short to try; does not use up an iteration
      } else {
        cv::Mat rNew = residuals(xNew, false);
        const double costNew = halfSquares(rNew);
        // A NaN cost fails this test too and is handled as a rejected step.
        if (costNew < cost) {
          const cv::Mat Js = J.rows > 0 ? cv::Mat(J * s) : cv::Mat();
          // Decrease forecast by the linear model, half the squared length of r + J s; rho
          // compares the real decrease with it.
          const double pred = -g.dot(s) - 0.5 * (Js.empty() ? 0.0 : Js.dot(Js));
          xNew.copyTo(x);
          r = rNew;
          const double rho = (cost - costNew) / std::max(1e-300, pred);
          if (rho > 0.75) {
            lambda = std::max(1e-12, lambda / 3);
            // With radius 1 and sn 3 the step is cut to length 1, yet a good match raises the
            // radius to 6.
            radius = std::max(2 * sn, radius);
          } else if (rho < 0.25) {
            lambda = std::min(kLargestDamping, 2 * lambda);
            radius /= 2;
          }
          if ((cost - costNew) / std::max(1e-300, cost) < 1e-8)
            ++smallImprovements;
          else
            smallImprovements = 0;
          const double xNorm = lower[7] == upper[7] ? cv::norm(x.rowRange(0, 7)) : cv::norm(x);
          cost = costNew;
          ++i;
          // Stops at the second accepted step in a row that gains less than 1e-8 of the cost, or
          // at one step that is negligible beside x.
          if (!(smallImprovements <= 1 && stepNorm >= 1e-8 * std::max(1.0, xNorm))) return;
          accepted = true;
        } else {
          // After a rejected step x and J still belong together, so only stronger damping and a
          // smaller radius are tried.
          lambda *= 4;
          radius /= 4;
          ++i;
        }
      }
      if (accepted) {
        J = residuals(x, true);
        // Scales never shrink, which keeps a parameter damped when its column fades for a while.
        for (int k = 0; k < 8; ++k)
          if (J.rows > 0) d[k] = std::max(d[k], columnNorm(J, k));
        break;
      }
      if (!(i < iterations && lambda <= kLargestDamping)) return;
    }
  }
}

void solve(Objective& objective, cv::Mat& x, const std::vector<double>& lower, const std::vector<double>& upper,
           int iterations) {
  solve([&objective](const cv::Mat& p, bool jacobian) { return objective.evaluate(p, jacobian); }, x, lower,
        upper, iterations);
}

}  // namespace native_gcs
