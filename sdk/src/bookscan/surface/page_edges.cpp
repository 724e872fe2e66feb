// Physical page edges: polyline length and sampling, and the robust bulge
// fit that turns a noisy boundary chain into one smooth edge between two
// fixed corners.

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/surface/page_surface_internal.h"

namespace varnel::bookscan {

double pageEdgeLength(const std::vector<cv::Point2f>& edge) {
  double total = 0.0;
  for (size_t i = 1; i < edge.size(); ++i) {
    const double dx = static_cast<double>(edge[i].x) - edge[i - 1].x;
    const double dy = static_cast<double>(edge[i].y) - edge[i - 1].y;
    total += std::sqrt(dx * dx + dy * dy);
  }
  return total;
}

cv::Point2f samplePageEdge(const std::vector<cv::Point2f>& edge, float fraction) {
  if (edge.size() < 2) throw std::runtime_error("Missing physical edge");
  const double total = pageEdgeLength(edge);
  if (!(total >= 1e-6)) throw std::runtime_error("Collapsed physical edge");
  double target = total * std::clamp(static_cast<double>(fraction), 0.0, 1.0);
  for (size_t i = 1; i < edge.size(); ++i) {
    const cv::Point2f a = edge[i - 1], b = edge[i];
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (target <= len || i + 1 == edge.size()) {
      const double r = len > 0.0 ? target / len : 0.0;
      return cv::Point2f(static_cast<float>(a.x + dx * r), static_cast<float>(a.y + dy * r));
    }
    target -= len;
  }
  return edge.back();
}

cv::Point2f boundedNormalPoint(cv::Point2f base, cv::Point2f normal, float offset, cv::Size bounds, bool& hit) {
  const cv::Point2f c = base + offset * normal;
  if (bounds.width <= 0 || bounds.height <= 0 || !std::isfinite(c.x)) return c;
  const float maxX = static_cast<float>(bounds.width - 1), maxY = static_cast<float>(bounds.height - 1);
  if (std::isfinite(c.y) && c.x >= 0.f && c.y >= 0.f && c.x <= maxX && c.y <= maxY) return c;
  if (!std::isfinite(c.y)) return c;
  double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
  const auto range = [&](double b, double n, double limit) {
    if (std::abs(n) < 1e-12) return;
    double a0 = -b / n, a1 = (limit - b) / n;
    if (a0 > a1) std::swap(a0, a1);
    lo = std::max(lo, a0);
    hi = std::min(hi, a1);
  };
  range(base.x, normal.x, maxX);
  range(base.y, normal.y, maxY);
  const double o = offset < lo ? lo : std::min(hi, static_cast<double>(offset));
  hit = true;
  const double x = std::clamp(base.x + o * normal.x, 0.0, static_cast<double>(maxX));
  const double y = std::clamp(base.y + o * normal.y, 0.0, static_cast<double>(maxY));
  return cv::Point2f(static_cast<float>(x), static_cast<float>(y));
}

std::vector<cv::Point2f> fitEdge(const std::vector<cv::Point2f>& polyline, double& maxResidual, cv::Size bounds,
                                 bool* restricted) {
  if (polyline.size() < 2) throw std::runtime_error("Physical edge is too short");
  const cv::Point2f s = polyline.front(), e = polyline.back();
  const double dx = static_cast<double>(e.x) - s.x, dy = static_cast<double>(e.y) - s.y;
  const double L = std::sqrt(dx * dx + dy * dy);
  if (!(L >= 4.0)) throw std::runtime_error("Physical edge is too short");
  const cv::Point2f u(static_cast<float>(dx / L), static_cast<float>(dy / L));
  const cv::Point2f n(-u.y, u.x);

  // Arc-length resampling into 129 points.
  constexpr int kSamples = 129;
  std::vector<double> cum(polyline.size(), 0.0);
  for (size_t i = 1; i < polyline.size(); ++i) cum[i] = cum[i - 1] + cv::norm(polyline[i] - polyline[i - 1]);
  const double T = cum.back();
  std::vector<cv::Point2f> samples(kSamples);
  size_t seg = 1;
  for (int k = 0; k < kSamples; ++k) {
    const double target = k * T / (kSamples - 1);
    while (seg + 1 < polyline.size() && cum[seg] < target) ++seg;
    const double len = cum[seg] - cum[seg - 1];
    const double f = len < 1e-8 ? 0.0 : (target - cum[seg - 1]) / len;
    const cv::Point2f a = polyline[seg - 1], b = polyline[seg];
    samples[k] = cv::Point2f(static_cast<float>(a.x + (b.x - a.x) * f), static_cast<float>(a.y + (b.y - a.y) * f));
  }
  samples.front() = s;
  samples.back() = e;

  std::vector<float> t(kSamples), o(kSamples);
  std::vector<int> binCount(33, 0);
  for (int k = 0; k < kSamples; ++k) {
    const cv::Point2f d = samples[k] - s;
    t[k] = std::clamp(static_cast<float>(d.dot(u) / L), 0.0f, 1.0f);
    o[k] = d.dot(n);
    ++binCount[std::min(32, static_cast<int>(std::floor(32.0f * t[k])))];
  }
  std::vector<double> base(kSamples), w(kSamples);
  for (int k = 0; k < kSamples; ++k)
    base[k] = w[k] = 1.0 / binCount[std::min(32, static_cast<int>(std::floor(32.0f * t[k])))];

  const auto basis = [](double tt, double b[3]) {
    const double v = 2.0 * tt - 1.0, q = tt * (1.0 - tt);
    b[0] = q;
    b[1] = v * q;
    b[2] = v * v * q;
  };
  const auto bulge = [](const cv::Vec3d& c, double tt) {
    const double v = 2.0 * tt - 1.0;
    return tt * (1.0 - tt) * (c[0] + c[1] * v + c[2] * v * v);
  };
  cv::Vec3d coef(0, 0, 0);
  std::vector<float> r(kSamples);
  for (int iter = 0; iter < 7; ++iter) {
    cv::Matx33d A = cv::Matx33d::zeros();
    cv::Vec3d rhs(0, 0, 0);
    for (int k = 0; k < kSamples; ++k) {
      double b[3];
      basis(t[k], b);
      for (int j = 0; j < 3; ++j) {
        rhs[j] += w[k] * o[k] * b[j];
        for (int l = 0; l < 3; ++l) A(j, l) += w[k] * b[j] * b[l];
      }
    }
    for (int j = 0; j < 3; ++j) A(j, j) += 1e-7;
    cv::Mat x;
    if (!cv::solve(cv::Mat(A), cv::Mat(rhs), x, cv::DECOMP_SVD)) throw std::runtime_error("Physical edge fit failed");
    coef = cv::Vec3d(x.at<double>(0), x.at<double>(1), x.at<double>(2));
    for (int k = 0; k < kSamples; ++k) r[k] = std::abs(o[k] - static_cast<float>(bulge(coef, t[k])));
    std::vector<float> sorted = r;
    std::nth_element(sorted.begin(), sorted.begin() + kSamples / 2, sorted.end());
    const double sigma = std::max(1.0, 1.4826 * sorted[kSamples / 2]);
    for (int k = 0; k < kSamples; ++k) w[k] = base[k] * std::min(1.0, 1.5 * sigma / std::max<double>(r[k], 1e-6));
  }

  std::vector<cv::Point2f> out(65);
  bool hit = false;
  for (int k = 0; k <= 64; ++k) {
    const double tt = k / 64.0;
    const double off = bulge(coef, tt);
    if (std::abs(off) > 0.3 * L) throw std::runtime_error("Physical edge curvature is ambiguous");
    const cv::Point2f chord(static_cast<float>(s.x + tt * dx), static_cast<float>(s.y + tt * dy));
    out[k] = boundedNormalPoint(chord, n, static_cast<float>(off), bounds, hit);
  }
  if (hit && restricted) *restricted = true;
  out.front() = s;
  out.back() = e;
  double worst = 0.0;
  for (int k = 0; k < kSamples; ++k) worst = std::max(worst, std::abs(o[k] - bulge(coef, t[k])));
  maxResidual = std::max(maxResidual, worst);
  return out;
}

std::vector<cv::Point2f> fitPhysicalPageEdge(const std::vector<cv::Point2f>& points, cv::Point2f start,
                                             cv::Point2f end) {
  const cv::Point2f d = end - start;
  const double d2 = static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y;
  if (d2 < 16.0) throw std::runtime_error("Physical edge endpoints collapse");
  std::vector<std::pair<double, cv::Point2f>> kept;
  for (const auto& p : points) {
    const double key = (static_cast<double>(p.x) - start.x) * d.x + (static_cast<double>(p.y) - start.y) * d.y;
    const double ratio = key / d2;
    if (ratio > 0.0 && ratio < 1.0) kept.emplace_back(key, p);
  }
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<cv::Point2f> chain;
  chain.reserve(kept.size() + 2);
  chain.push_back(start);
  for (const auto& k : kept) chain.push_back(k.second);
  chain.push_back(end);
  double residual = 0.0;
  return fitEdge(chain, residual, cv::Size(0, 0), nullptr);
}

}  // namespace varnel::bookscan
