// Polyline and projective helpers of the page-geometry editor.

#include "bookscan/editor/editor_curves.h"

#include <algorithm>
#include <cmath>

namespace varnel::bookscan {

bool Projective::quadToQuad(const Polyline& from, const Polyline& to, Projective& out) {
  if (from.size() != 4 || to.size() != 4) return false;
  cv::Mat a(8, 8, CV_64F, cv::Scalar(0)), b(8, 1, CV_64F), x;
  for (int i = 0; i < 4; ++i) {
    const double px = from[i].x, py = from[i].y, u = to[i].x, v = to[i].y;
    double* r0 = a.ptr<double>(2 * i);
    double* r1 = a.ptr<double>(2 * i + 1);
    r0[0] = px, r0[1] = py, r0[2] = 1, r0[6] = -px * u, r0[7] = -py * u;
    r1[3] = px, r1[4] = py, r1[5] = 1, r1[6] = -px * v, r1[7] = -py * v;
    b.at<double>(2 * i) = u;
    b.at<double>(2 * i + 1) = v;
  }
  if (!cv::solve(a, b, x, cv::DECOMP_LU)) return false;
  for (int i = 0; i < 8; ++i) out.m[i] = x.at<double>(i);
  out.m[8] = 1.0;
  return true;
}

cv::Point2d Projective::map(const cv::Point2d& p) const {
  const double w = m[6] * p.x + m[7] * p.y + m[8];
  return {(m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w};
}

Polyline Projective::map(const Polyline& points) const {
  Polyline out;
  out.reserve(points.size());
  for (const auto& p : points) out.push_back(map(p));
  return out;
}

Projective Projective::inverse() const {
  const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
  const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const double det = a * A + b * B + c * C;
  Projective inv;
  if (det == 0.0) {
    std::fill(std::begin(inv.m), std::end(inv.m), 0.0);
    return inv;
  }
  const double adj[9] = {A, -(b * i - c * h), b * f - c * e, B, a * i - c * g, -(a * f - c * d), C, -(a * h - b * g),
                         a * e - b * d};
  for (int k = 0; k < 9; ++k) inv.m[k] = adj[k] / det;
  return inv;
}

const Polyline& unitSquare() {
  static const Polyline square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  return square;
}

std::vector<double> curveParameters(const Polyline& curve) {
  std::vector<double> p(curve.size(), 0.0);
  for (size_t i = 1; i < curve.size(); ++i) p[i] = p[i - 1] + cv::norm(curve[i] - curve[i - 1]);
  if (!p.empty() && p.back() > 0) {
    const double total = p.back();
    for (auto& v : p) v /= total;
  }
  return p;
}

cv::Point2d curvePoint(const Polyline& curve, const std::vector<double>& params, double s) {
  if (curve.empty()) return {0, 0};
  const size_t k = static_cast<size_t>(std::lower_bound(params.begin(), params.end(), s) - params.begin());
  if (k == 0) return curve.front();
  if (k < curve.size() && k < params.size()) {
    const double span = params[k] - params[k - 1];
    const double f = span > 0 ? (s - params[k - 1]) / span : 0.0;
    return curve[k] * f + curve[k - 1] * (1.0 - f);
  }
  return curve.back();
}

void insertCurveParameter(Polyline& curve, std::vector<double>& params, double t) {
  const size_t k = static_cast<size_t>(std::lower_bound(params.begin(), params.end(), t) - params.begin());
  if (k >= params.size() || std::abs(params[k] - t) < 1e-9 || (k > 0 && std::abs(params[k - 1] - t) < 1e-9)) return;
  const cv::Point2d p = curvePoint(curve, params, t);
  curve.insert(curve.begin() + static_cast<std::ptrdiff_t>(k), p);
  params.insert(params.begin() + static_cast<std::ptrdiff_t>(k), t);
}

Polyline sampledCurve(const Polyline& curve) {
  if (curve.size() < 2) return {};
  std::vector<double> lengths(curve.size(), 0.0);
  for (size_t i = 1; i < curve.size(); ++i) lengths[i] = lengths[i - 1] + cv::norm(curve[i] - curve[i - 1]);
  const double total = lengths.back();
  if (total < 1.0) return {};
  Polyline out;
  for (int i = 0; i <= 8; ++i) {
    const double s = i * total / 8.0;
    const size_t k = static_cast<size_t>(std::lower_bound(lengths.begin(), lengths.end(), s) - lengths.begin());
    if (k == 0) {
      out.push_back(curve.front());
    } else if (k < curve.size()) {
      const double span = lengths[k] - lengths[k - 1];
      const double f = span > 0 ? (s - lengths[k - 1]) / span : 0.0;
      out.push_back(curve[k] * f + curve[k - 1] * (1.0 - f));
    } else {
      out.push_back(curve.back());
    }
  }
  return out;
}

Polyline quadraticEdge(const cv::Point2d& a, const cv::Point2d& m, const cv::Point2d& b) {
  const cv::Point2d c = 2.0 * m - (a + b) * 0.5;
  Polyline out;
  out.reserve(33);
  for (int i = 0; i <= 32; ++i) {
    const double t = i * 0.03125;
    out.push_back((1 - t) * (1 - t) * a + 2 * t * (1 - t) * c + t * t * b);
  }
  return out;
}

Polyline moveCurveMidpoint(Polyline curve, const cv::Point2d& m) {
  if (curve.size() < 2) return curve;
  std::vector<double> params = curveParameters(curve);
  const Polyline sampled = sampledCurve(curve);
  const cv::Point2d mid = sampled.size() == 9 ? sampled[4] : (curve.front() + curve.back()) * 0.5;
  insertCurveParameter(curve, params, 0.5);
  const cv::Point2d d = m - mid;
  for (size_t i = 0; i < curve.size(); ++i) curve[i] += 4.0 * params[i] * (1.0 - params[i]) * d;
  return curve;
}

cv::Point2d inferredMidpoint(const Polyline& outline, const Polyline& quad, int edge) {
  const cv::Point2d a = quad[edge], b = quad[(edge + 1) % 4];
  const cv::Point2d chordMid = (a + b) * 0.5;
  const double L = cv::norm(b - a);
  if (outline.size() < 3 || L < 1.0) return chordMid;
  const cv::Point2d n(-(b.y - a.y) / L, (b.x - a.x) / L);
  std::vector<double> kept;
  for (const auto& q : outline) {
    const double t = (q - a).dot(b - a) / (L * L);
    const double d = (q - a).dot(n);
    if (t >= 0.25 && t <= 0.75 && std::abs(d) < 0.15 * L) kept.push_back(d);
  }
  if (kept.empty()) return chordMid;
  std::sort(kept.begin(), kept.end());
  return chordMid + kept[kept.size() / 2] * n;
}

}  // namespace varnel::bookscan
