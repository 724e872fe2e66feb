#include <algorithm>
#include <cmath>
#include <map>

#include "bookscan/bands/rigid_bands.h"
#include "bookscan/control/banded_cholesky.h"

namespace varnel::bookscan {

namespace {

using Terms = std::vector<std::pair<int, double>>;

// The normal equations of one row spline: a few dozen unknowns at most,
// solved some thousand times per row, so they live in plain arrays.
struct Normal {
  explicit Normal(int size) : n(size), a(static_cast<size_t>(size) * size, 0.0), b(static_cast<size_t>(size), 0.0) {}
  double& at(int i, int j) { return a[static_cast<size_t>(i) * n + j]; }
  void add(const Normal& other) {
    for (size_t k = 0; k < a.size(); ++k) a[k] += other.a[k];
    for (size_t k = 0; k < b.size(); ++k) b[k] += other.b[k];
  }
  int n;
  std::vector<double> a, b;
};

void addSecondDifferences(Normal& A, int n, double smoothing) {
  for (int i = 2; i < n; ++i) {
    const int idx[3] = {i - 2, i - 1, i};
    const double d[3] = {1.0, -2.0, 1.0};
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) A.at(idx[a], idx[b]) += smoothing * d[a] * d[b];
  }
}

void addTerms(Normal& A, const Terms& d, double weight, double target) {
  for (const auto& [i, wi] : d) {
    A.b[static_cast<size_t>(i)] += weight * target * wi;
    for (const auto& [j, wj] : d) A.at(i, j) += weight * wi * wj;
  }
}

// Basis at x1 minus basis at x0, entries kept as they come.
Terms difference(double first, double second, double left, double right, int n) {
  Terms d = rowSplineBasis(first, left, right, n);
  for (const auto& [k, w] : rowSplineBasis(second, left, right, n)) d.emplace_back(k, -w);
  return d;
}

// False where the system is not positive definite or the solution not finite.
bool choleskySolve(Normal& A, std::vector<double>& x) {
  x.resize(A.b.size());
  return detail::solveBandedCholesky(A.a.data(), A.n, A.n - 1, A.b.data(), x.data());
}

double valueOf(const Terms& t, const std::vector<double>& c) {
  double v = 0.0;
  for (const auto& [k, w] : t) v += w * c[static_cast<size_t>(k)];
  return v;
}

cv::Mat column(const std::vector<double>& c) { return cv::Mat(c, true); }

double medianOf(std::vector<double> v) { return quantile(std::move(v), 0.5); }

}  // namespace

// Pair weights: a class with m pairs shares `weight` among them.
std::vector<double> pairWeights(const std::vector<SameGlyphPair>& pairs, double weight) {
  std::map<int32_t, int> count;
  for (const SameGlyphPair& p : pairs) ++count[p.shapeClass];
  std::vector<double> w;
  w.reserve(pairs.size());
  for (const SameGlyphPair& p : pairs) w.push_back(weight / std::max(count[p.shapeClass], 1));
  return w;
}

cv::Mat fitRowSpline(const std::vector<cv::Point2d>& points, double left, double right, int n,
                     double smoothing, const std::vector<SameGlyphPair>& pairs) {
  if (n < 4) return {};
  // The basis terms do not change between passes; only the weights do.
  std::vector<Terms> pointTerms, pairTerms;
  for (const cv::Point2d& p : points) pointTerms.push_back(rowSplineBasis(p.x, left, right, n));
  for (const SameGlyphPair& pr : pairs) pairTerms.push_back(difference(pr.firstX, pr.secondX, left, right, n));
  const std::vector<double> pw = pairWeights(pairs, 8.0);
  Normal pairA(n);
  for (size_t k = 0; k < pairs.size(); ++k) addTerms(pairA, pairTerms[k], pw[k], pairs[k].centerOffset);
  std::vector<double> c(static_cast<size_t>(n), 0.0), next;
  for (int pass = 0; pass < 5; ++pass) {
    Normal A(n);
    for (int i = 0; i < n; ++i) A.at(i, i) = 1e-6;
    addSecondDifferences(A, n, smoothing);
    for (size_t k = 0; k < points.size(); ++k) {
      const double s = valueOf(pointTerms[k], c);
      const double w = pass == 0 ? 1.0 : std::min(1.0, 2.0 / std::max(std::abs(s - points[k].y), 0.01));
      addTerms(A, pointTerms[k], w, points[k].y);
    }
    A.add(pairA);
    if (!choleskySolve(A, next)) return {};
    c.swap(next);
  }
  return column(c);
}

cv::Mat fitEnvelopeCurve(const SurfaceRow& row, double envelopeHeight, int n, double smoothing,
                         const std::vector<SameGlyphPair>& pairs, const std::vector<StrokeSlope>& slopes,
                         double slopeWeight, int fold) {
  if (n < 4) return {};
  const double L = row.left, R = row.right;
  auto inFold = [&](size_t k) { return fold < 0 || static_cast<int>(k % 2) == fold; };
  auto foldGlyphAt = [&](double x) {
    for (size_t k = 0; k < row.glyphs.size(); ++k)
      if (inFold(k) && row.glyphs[k].x == x) return true;
    return false;
  };
  // Everything but the weights is fixed over the iterations: select the
  // evidence of the fold and take its basis terms once.
  std::vector<size_t> glyphs;
  std::vector<Terms> glyphTerms;
  for (size_t k = 0; k < row.glyphs.size(); ++k)
    if (inFold(k)) {
      glyphs.push_back(k);
      glyphTerms.push_back(rowSplineBasis(row.glyphs[k].x, L, R, n));
    }
  const std::vector<double> allPairWeights = pairWeights(pairs, 16.0);
  std::vector<Terms> pairTerms;
  std::vector<double> pairWeight, pairTarget;
  for (size_t k = 0; k < pairs.size(); ++k) {
    const SameGlyphPair& pr = pairs[k];
    if (fold >= 0 && !(foldGlyphAt(pr.firstX) && foldGlyphAt(pr.secondX))) continue;
    pairTerms.push_back(difference(pr.firstX, pr.secondX, L, R, n));
    pairWeight.push_back(allPairWeights[k]);
    pairTarget.push_back(pr.centerOffset);
  }
  std::vector<Terms> slopeTerms;
  std::vector<double> slopeDy;
  for (const StrokeSlope& sl : slopes) {
    if (fold >= 0 && sl.glyph % 2 != fold) continue;
    slopeTerms.push_back(difference(sl.x1, sl.x0, L, R, n));
    slopeDy.push_back(sl.dy);
  }
  // The pair equations keep their weights: their sums are the same every solve.
  Normal pairA(n);
  for (size_t q = 0; q < pairTerms.size(); ++q) addTerms(pairA, pairTerms[q], pairWeight[q], pairTarget[q]);
  std::vector<double> c(static_cast<size_t>(n), row.y), next;
  for (int solve = 0; solve < 12; ++solve) {
    Normal A(n);
    for (int i = 0; i < n; ++i) {
      A.at(i, i) = 1e-6;
      A.b[static_cast<size_t>(i)] = 1e-6 * row.y;
    }
    addSecondDifferences(A, n, smoothing);
    for (size_t q = 0; q < glyphs.size(); ++q) {
      const SurfaceGlyph& g = row.glyphs[glyphs[q]];
      const double mid = (g.top + g.bottom) / 2.0;
      const double half = std::max(0.0, (envelopeHeight - (g.bottom - g.top)) / 2.0);
      const double s = valueOf(glyphTerms[q], c);
      const double target = std::clamp(s, mid - half, mid + half);
      const double w = std::min(1.0, 2.0 / std::max(std::abs(target - s), 0.01));
      addTerms(A, glyphTerms[q], w, target);
    }
    A.add(pairA);
    for (size_t q = 0; q < slopeTerms.size(); ++q) {
      const double p = valueOf(slopeTerms[q], c);
      const double w = slopeWeight * std::min(1.0, 0.45 / std::max(std::abs(p - slopeDy[q]), 0.01));
      addTerms(A, slopeTerms[q], w, slopeDy[q]);
    }
    if (!choleskySolve(A, next)) return {};
    double change = 0.0;
    for (size_t k = 0; k < c.size(); ++k) change = std::max(change, std::abs(next[k] - c[k]));
    c.swap(next);
    if (change < 0.001) break;
  }
  return column(c);
}

namespace {

struct Candidate {
  int degree = 0;
  int n = 0;
  double smoothing = 0.0;
  bool spline() const { return n > 0; }
};

double curveAt(const cv::Mat& curve, const Candidate& cand, double x, double W, double L, double R) {
  return cand.spline() ? rowSplineValue(curve, x, L, R) : polyValue(curve, 2.0 * x / W - 1.0);
}

double bendMeasure(const std::vector<cv::Point2d>& points, double W) {
  const cv::Mat b = curvature(points, W);
  if (b.empty() || points.empty()) return 0.0;
  double s = 0.0;
  for (const cv::Point2d& p : points) {
    const double v = polyValue(b, 2.0 * p.x / W - 1.0);
    s += v * v;
  }
  return std::sqrt(s / points.size()) * 1000.0 / W;
}

}  // namespace

RigidTextBand fitRigidBand(const SurfaceRow& row, double W, double H, const std::vector<cv::Point2d>* trace,
                           const std::vector<int>* classes, int candidateCount) {
  RigidTextBand band;
  band.row = row;
  band.centerY = row.y;
  band.halfHeight = 0.68 * H;
  for (const SurfaceGlyph& g : row.glyphs)
    band.halfHeight = std::max(band.halfHeight, std::max(band.centerY - g.top, g.bottom - band.centerY) + 3.0);
  const std::vector<cv::Point2d> centres = bandCenter(row, -1);
  band.centerSpread = trendSpread(centres, W);
  if (row.glyphs.size() < 10 || centres.back().x - centres.front().x < 0.25 * W || band.centerSpread < 0.3)
    return band;
  const double L = row.left, R = row.right;
  const std::vector<SameGlyphPair> pairs = sameGlyphPairs(row, classes);
  std::vector<int32_t> pairClasses;
  bool strongOffset = false;
  for (const SameGlyphPair& p : pairs) {
    if (std::find(pairClasses.begin(), pairClasses.end(), p.shapeClass) == pairClasses.end())
      pairClasses.push_back(p.shapeClass);
    strongOffset = strongOffset || std::abs(p.centerOffset) > 2.0;
  }
  const bool informative = strongOffset && pairClasses.size() >= 2;
  if (candidateCount <= 0) return band;

  auto fitCurve = [&](const Candidate& cand, const std::vector<cv::Point2d>& points) -> cv::Mat {
    if (!cand.spline()) return robustBaselineFit(points, W, cand.degree);
    std::vector<SameGlyphPair> usable;
    for (const SameGlyphPair& p : pairs) {
      const auto has = [&](double x) {
        return std::any_of(points.begin(), points.end(), [&](const cv::Point2d& q) { return q.x == x; });
      };
      if (has(p.firstX) && has(p.secondX)) usable.push_back(p);
    }
    return fitRowSpline(points, L, R, cand.n, cand.smoothing, usable);
  };

  double best = 1e20;
  static const double kSmoothing[3] = {0.02, 0.2, 2.0};
  for (int i = 0; i < candidateCount; ++i) {
    Candidate cand;
    if (i < 4) {
      cand.degree = i + 1;
    } else {
      cand.degree = 3;
      cand.n = 6 + 2 * ((i - 4) / 3);
      cand.smoothing = kSmoothing[(i - 4) % 3];
    }
    double score = 0.0, rawSum = 0.0, residSum = 0.0;
    bool foldsPassed = true;
    for (int f = 0; f < 2 && foldsPassed; ++f) {
      std::vector<cv::Point2d> training, test;
      for (size_t k = 0; k < centres.size(); ++k)
        if (static_cast<int>(k % 2) == f) training.push_back(centres[k]);
      if (!training.empty())
        for (size_t k = 0; k < centres.size(); ++k)
          if (static_cast<int>(k % 2) != f && centres[k].x >= training.front().x &&
              centres[k].x <= training.back().x)
            test.push_back(centres[k]);
      const size_t need = static_cast<size_t>(cand.degree) + 3;
      if (training.size() < need || test.size() < need) {
        foldsPassed = false;
        break;
      }
      const cv::Mat curve = fitCurve(cand, training);
      // A failed spline solve is a failed fold, never an evaluated empty curve.
      if (curve.empty()) {
        foldsPassed = false;
        break;
      }
      std::vector<cv::Point2d> residual;
      std::vector<double> ry;
      for (const cv::Point2d& p : test) {
        residual.emplace_back(p.x, p.y - curveAt(curve, cand, p.x, W, L, R));
        ry.push_back(residual.back().y);
      }
      const double raw = trendSpread(test, W), resid = trendSpread(residual, W);
      if (resid > 0.8 * raw || raw - resid < 0.1) {
        foldsPassed = false;
        break;
      }
      const double m = medianOf(ry);
      double e = 0.0;
      for (const double r : ry) e += std::min((r - m) * (r - m), 36.0);
      const double rms = std::sqrt(e / std::max<size_t>(ry.size(), 1)) * 1000.0 / W;
      score += resid * resid + 0.35 * rms * rms;
      rawSum += raw;
      residSum += resid;
    }
    bool pairValidated = false;
    if (cand.spline() && informative) {
      double sumSq = 0.0;
      bool held = true;
      for (const int32_t cls : pairClasses) {
        std::vector<cv::Point2d> points;
        for (size_t k = 0; k < centres.size(); ++k)
          if (!(classes && k < classes->size() && (*classes)[k] == cls)) points.push_back(centres[k]);
        std::vector<SameGlyphPair> others;
        for (const SameGlyphPair& p : pairs)
          if (p.shapeClass != cls) others.push_back(p);
        const cv::Mat spline =
            points.size() < 10 ? cv::Mat() : fitRowSpline(points, L, R, cand.n, cand.smoothing, others);
        if (spline.empty()) {
          held = false;
          break;
        }
        for (const SameGlyphPair& p : pairs) {
          if (p.shapeClass != cls) continue;
          const double r =
              p.centerOffset - (rowSplineValue(spline, p.firstX, L, R) - rowSplineValue(spline, p.secondX, L, R));
          sumSq += r * r;
          if (std::abs(r) > std::max(0.75 * std::abs(p.centerOffset), 0.05 * H)) {
            held = false;
            break;
          }
        }
        if (!held) break;
      }
      if (held) {
        pairValidated = true;
        const double P = std::max<double>(static_cast<double>(pairs.size()), 1.0);
        double offsets = 0.0;
        for (const SameGlyphPair& p : pairs) offsets += std::abs(p.centerOffset);
        score = 0.12 * sumSq / P;
        rawSum = offsets / P;
        residSum = std::sqrt(sumSq / P);
      }
    }
    if (!pairValidated && !foldsPassed) continue;
    const double penalty = cand.spline() ? 0.001 * cand.n : 0.002 * cand.degree;
    if (score + penalty >= best) continue;

    RigidTextBand c = band;
    c.curve = fitCurve(cand, centres);
    if (c.curve.empty()) continue;  // never evaluate a failed final fit
    std::vector<double> values;
    for (const cv::Point2d& p : centres) values.push_back(curveAt(c.curve, cand, p.x, W, L, R));
    c.centerY = medianOf(values);
    c.strength = 1.0;
    c.degree = cand.degree;
    c.splineCoefficients = cand.n;
    c.pairValidated = pairValidated;
    c.extension = 0.0;
    c.supportFade = 0.0;
    auto shift = [&](double x) { return bandShift(c, x, W); };
    double maxShift = 0.0, maxStep = 0.0;
    for (double x = L; x <= R; x += 4.0) {
      const double s0 = shift(x);
      maxShift = std::max(maxShift, std::abs(s0));
      maxStep = std::max(maxStep, std::abs(shift(x + 1) - s0));
    }
    if (maxShift > 0.55 * H || maxStep > (pairValidated ? 0.18 : 0.12)) continue;
    std::vector<cv::Point2d> straightened;
    for (const cv::Point2d& p : centres) straightened.emplace_back(p.x, p.y - shift(p.x));
    const double residual = trendSpread(straightened, W);
    if (residual > 0.5 * band.centerSpread || band.centerSpread - residual < 0.15) continue;
    c.halfHeight = 0.56 * H;
    for (const SurfaceGlyph& g : row.glyphs)
      c.halfHeight = std::max(c.halfHeight, (g.bottom - g.top) / 2.0 +
                                                std::abs((g.top + g.bottom) / 2.0 - shift(g.x) - c.centerY) + 2.0);
    if (pairValidated) {
      bool consistent = true;
      for (const SameGlyphPair& p : pairs)
        if (std::abs(p.centerOffset - (shift(p.firstX) - shift(p.secondX))) >
            std::max(0.5 * std::abs(p.centerOffset), 1.25))
          consistent = false;
      if (!consistent) continue;
    } else if (trace && trace->size() >= 8) {
      std::vector<cv::Point2d> after;
      for (const cv::Point2d& p : *trace) after.emplace_back(p.x, p.y - shift(p.x));
      const double spreadBefore = trendSpread(*trace, W), spreadAfter = trendSpread(after, W);
      const double bendBefore = bendMeasure(*trace, W), bendAfter = bendMeasure(after, W);
      if (spreadAfter > spreadBefore + 0.35 && bendAfter > bendBefore + 0.25) continue;
    }
    const double k = pairValidated ? 1000.0 / W : 0.5;
    c.residualSpread = residual;
    c.validationBefore = rawSum * k;
    c.validationAfter = residSum * k;
    band = c;
    best = score + penalty;
  }
  return band;
}

}  // namespace varnel::bookscan
