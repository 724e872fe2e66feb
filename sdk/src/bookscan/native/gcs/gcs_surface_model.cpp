/*
 * Maps image points onto a curved page surface and scores how well the flattened layout lines up.
 * Objective::evaluate builds a Camera from the eight parameters, projects groups of observations
 * through it and returns one row per residual, holding either values or derivatives. A Term
 * carries a value with its eight derivatives, so both forms come from the same arithmetic.
 * Projection leaves ray lengths in the observations it is given, as the start for a later call.
 * Further functions turn slopes into limited correction fields, interpolate a coarse grid into a
 * full map and sum numbers with little rounding loss.
 */
#include "bookscan/native/gcs/gcs_surface_model.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include <opencv2/calib3d.hpp>

namespace native_gcs {

Term mean(const std::vector<Term>& terms) {
  Term sum;
  for (const Term& t : terms) sum = sum + t;
  return sum / static_cast<double>(terms.size());
}

// Parameters 0 to 3 shape the surface, 4 to 6 are a rotation vector and 7 is the logarithm of the
// focal length, which keeps that length positive. The Terms are seeded with derivatives here, and
// later arithmetic carries them along.
Camera::Camera(const cv::Mat& params, double cx, double cy, double scale) : cx_(cx), cy_(cy), scale_(scale) {
  for (int i = 0; i < 4; ++i) {
    k_[i] = Term(params.at<double>(i));
    k_[i].d[i] = 1.0;
  }
  cv::Mat rvec = (cv::Mat_<double>(3, 1) << params.at<double>(4), params.at<double>(5), params.at<double>(6));
  cv::Mat R, jac;
  cv::Rodrigues(rvec, R, jac);
  for (int m = 0; m < 9; ++m) {
    R_[m] = Term(R.at<double>(m / 3, m % 3));
    for (int j = 0; j < 3; ++j) R_[m].d[4 + j] = jac.at<double>(j, m);
  }
  f_ = Term(std::exp(params.at<double>(7)));
  f_.d[7] = f_.value;
}

// Quartic without a constant term, by Horner's rule, so the height is zero at u = 0. With scale
// 1000, k_[0] = 0.1 and the others zero, u = 500 gives 0.1 * 0.5 * 1000 = 50.
Term Camera::surface(const Term& u) const {
  const Term x = u / scale_;
  Term acc;
  for (int i = 3; i >= 0; --i) acc = acc * x + k_[i];
  return (acc * x) * scale_;
}

Term Camera::surfaceSlope(const Term& u) const {
  const Term x = u / scale_;
  Term acc;
  for (int i = 3; i >= 0; --i) acc = acc * x + k_[i] * double(i + 1);
  return acc;
}

Term Camera::arc(const Term& u) const {
  const auto g = [&](const Term& v) {
    const Term s = surfaceSlope(v);
    return sqrt(Term(1.0) + s * s);
  };
  return (u / 6.0) * (g(Term()) + 4.0 * g(u * 0.5) + g(u));
}

double Camera::slopeValue(double X) const {
  const double x = X / scale_;
  return k_[0].value + x * (2 * k_[1].value + x * (3 * k_[2].value + x * 4 * k_[3].value));
}

// Each point becomes a ray t * dir - c in page axes, and t is solved so that the ray meets the
// surface. Results keep the order of obs.points, on which evaluate relies for segments.
std::vector<std::pair<Term, Term>> Camera::project(Observations& obs, bool derivatives, bool arcLength) const {
  const std::size_t n = obs.points.size();
  std::vector<std::pair<Term, Term>> out;
  out.reserve(n);
  // Earlier ray lengths are the starting guess when the count matches; otherwise t = 1, the image
  // point itself.
  if (obs.rays.size() != n) obs.rays.assign(n, 1.0);
  const Term c0 = R_[6] * f_, c1 = R_[7] * f_, c2 = R_[8] * f_;
  std::vector<std::array<Term, 3>> dirs(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double dx = obs.points[i].x - cx_, dy = obs.points[i].y - cy_;
    dirs[i][0] = R_[0] * dx + R_[3] * dy + R_[6] * f_;
    dirs[i][1] = R_[1] * dx + R_[4] * dy + R_[7] * f_;
    dirs[i][2] = R_[2] * dx + R_[5] * dy + R_[8] * f_;
  }
  const double k1 = k_[0].value, k2 = k_[1].value, k3 = k_[2].value, k4 = k_[3].value;
  for (int pass = 0; pass < 30; ++pass) {
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double t = obs.rays[i];
      const double a0 = dirs[i][0].value, a2 = dirs[i][2].value;
      const double X = t * a0 - c0.value;
      const double x = X / scale_;
      // F is the surface height minus the ray's depth at t; Newton steps drive it towards zero.
      const double F = X * (k1 + x * (k2 + x * (k3 + x * k4))) - (t * a2 - c2.value);
      double Fp = slopeValue(X) * a0 - a2;
      if (!(std::abs(Fp) >= 1e-12)) Fp = (Fp >= 0 || derivatives) ? 1e-12 : -1e-12;
      const double step = F / Fp;
      obs.rays[i] = t - step;
      largest = std::max(largest, std::abs(step));
    }
    if (largest < 1e-10) break;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const double t = obs.rays[i];
    Term U = dirs[i][0] * t - c0;
    Term V = dirs[i][1] * t - c1;
    if (derivatives) {
      const Term W = dirs[i][2] * t - c2;
      const Term S = surface(U);
      const double Fp = slopeValue(U.value) * dirs[i][0].value - dirs[i][2].value;
      const double g = std::abs(Fp) >= 1e-12 ? 1.0 / Fp : 1e12;
      for (int j = 0; j < 8; ++j) {
        // t is a plain number, so its dependence on the parameters is added here by the implicit
        // function rule: dt = -dF / F', with dF taken at fixed t.
        const double dt = -(S.d[j] - W.d[j]) * g;
        U.d[j] += dirs[i][0].value * dt;
        V.d[j] += dirs[i][1].value * dt;
      }
    }
    if (arcLength) U = arc(U);
    out.emplace_back(U, V);
  }
  return out;
}

Term median(std::vector<Term> terms) {
  std::stable_sort(terms.begin(), terms.end(), [](const Term& a, const Term& b) { return a.value < b.value; });
  const std::size_t n = terms.size();
  // For odd n both indices are the same; for n = 4 they are 2 and 1, giving the average. The list
  // must not be empty.
  return (terms[n / 2] + terms[(n - 1) / 2]) * 0.5;
}

namespace {

void centre(std::vector<Term>& out, const std::vector<Term>& list, double w) {
  if (list.empty()) return;
  const Term m = mean(list);
  // The mean carries its own derivatives, so shifting the whole group by one amount costs nothing.
  for (const Term& x : list) out.push_back((x - m) * w);
}

}  // namespace

cv::Mat Objective::evaluate(const cv::Mat& params, bool jacobian) {
  const Camera camera(params, cx, cy, scale);
  std::vector<Term> residuals;
  residuals.reserve(static_cast<std::size_t>(linePointCount) * 2 + 16);
  std::map<int, std::vector<Term>> blockMeans;
  std::map<int, std::vector<Term>> ends;
  const auto keyword = [&](int block) -> const std::string& {
    static const std::string none;
    return block >= 0 && block < static_cast<int>(alignment.size()) ? alignment[block] : none;
  };
  for (TextLine& line : lines) {
    const std::string& key = keyword(line.block);
    const bool aligned = line.fullWidth && (key == "left" || key == "right" || key == "justified");
    const auto pairs = camera.project(line.obs, jacobian, aligned);
    std::vector<Term> vs;
    vs.reserve(pairs.size());
    for (const auto& p : pairs) vs.push_back(p.second);
    centre(residuals, vs, 1.0);
    if (!vs.empty()) blockMeans[line.block].push_back(mean(vs));
    if (aligned && !pairs.empty()) {
      std::size_t lo = 0, hi = 0;
      for (std::size_t i = 1; i < pairs.size(); ++i) {
        if (pairs[i].first.value < pairs[lo].first.value) lo = i;
        if (pairs[i].first.value > pairs[hi].first.value) hi = i;
      }
      // Even keys collect left ends and odd keys right ends: block 3 uses 6 and 7. Justified text
      // feeds both.
      if (key != "right") ends[2 * line.block].push_back(pairs[lo].first);
      if (key != "left") ends[2 * line.block + 1].push_back(pairs[hi].first);
    }
  }
  for (auto& [block, means] : blockMeans) {
    if (keyword(block) == "__coarse__" || means.size() < 3) continue;
    std::stable_sort(means.begin(), means.end(), [](const Term& a, const Term& b) { return a.value < b.value; });
    std::vector<Term> spacings;
    for (std::size_t j = 0; j + 1 < means.size(); ++j) spacings.push_back(means[j + 1] - means[j]);
    const double med = median(spacings).value;
    if (!(med > 0)) continue;
    // Means 0, 10, 20, 40 give spacings 10, 10, 20, median 10 and window 6 to 16. The first pair
    // yields 0; the second falls outside and leaves a zero row, so leaving the window does not
    // change the row count.
    const double lo = 0.6 * med, hi = 1.6 * med;
    for (std::size_t j = 1; j < spacings.size(); ++j) {
      const double a = spacings[j - 1].value, b = spacings[j].value;
      if (a > lo && a < hi && b > lo && b < hi)
        residuals.push_back(spacings[j] - spacings[j - 1]);
      else
        residuals.emplace_back();
    }
  }
  for (const auto& [key, entries] : ends) {
    if (entries.size() < 2) continue;
    const Term med = median(entries);
    for (const Term& e : entries) {
      // Ends two em or more from the median, such as an indented start, get a zero row. The factor
      // squares to 0.3, their weight in the cost.
      if (std::abs(e.value - med.value) < 2 * em)
        residuals.push_back((e - med) * 0.5477225575051661);
      else
        residuals.emplace_back();
    }
  }
  if (use_segments && segmentCount > 0) {
    const auto pairs = camera.project(segments, jacobian, true);
    const int n = segmentCount;
    // With 400 line points and 25 segments ws is 4, so the 25 squared weights add up to 400,
    // matching the points.
    const double ws = std::sqrt(std::max(linePointCount, 1) / static_cast<double>(n));
    std::vector<Term> tilts;
    tilts.reserve(n);
    for (int i = 0; i < n; ++i) {
      const auto& P0 = pairs[i];
      const auto& P1 = pairs[n + i];
      const auto& M = pairs[2 * n + i];
      const Term du = P1.first - P0.first, dv = P1.second - P0.second;
      Term len = sqrt(du * du + dv * dv);
      if (len.value < 1e-9) len = Term(1e-9);
      // Signed distance of the projected midpoint from the chord, zero when the segment stays
      // straight on the page.
      Term bend = (du * (M.second - P0.second) - dv * (M.first - P0.first)) / len;
      // The replacement is a constant without derivatives, so an extreme bend no longer pulls on
      // the parameters.
      if (std::abs(bend.value) >= 10 * em) bend = Term(std::clamp(bend.value, -10 * em, 10 * em));
      residuals.push_back(bend * ws);
      const Term adu = abs(du), adv = abs(dv);
      const Term& smaller = adv.value >= adu.value ? adu : adv;
      // For du = 3, dv = 4 the ratio is 3/5, the sine of the angle to the nearer axis; level and
      // upright segments give zero.
      tilts.push_back(smaller * (em * ws) / len);
    }
    residuals.insert(residuals.end(), tilts.begin(), tilts.end());
  }
  {
    Term f(std::exp(params.at<double>(7)));
    f.d[7] = f.value;
    const double D = std::max(width, height);
    Term r = f.value >= D ? f / D : Term(D) / f;
    // f = 2D and f = D/2 both give a residual of 10, so the ratio has a kink at f = D; its
    // derivative is set to zero there.
    if (std::abs(f.value - D) < 1e-9 * D) r.d.fill(0.0);
    residuals.push_back((r - Term(1.0)) * 10.0);
  }
  if (anchor_scale > 0 && !anchor.points.empty()) {
    const auto pairs = camera.project(anchor, jacobian, false);
    std::vector<Term> vs;
    for (const auto& p : pairs) vs.push_back(p.second);
    const Term m = mean(vs);
    Term sum;
    for (const Term& v : vs) sum = sum + (v - m) * (v - m);
    const double n = static_cast<double>(vs.size());
    Term sigma = sqrt(sum / n);
    // The square root has no finite derivative at zero, so the derivatives are cleared.
    if (!(sigma.value > 0)) sigma.d.fill(0.0);
    // The line rows would also get smaller if the page merely shrank; tying the spread of V to
    // anchor_scale resists that.
    residuals.push_back((sigma / anchor_scale - Term(1.0)) * (std::sqrt(n) * em));
  }
  for (int side = 0; side < 4; ++side) {
    if (boundary[side].empty()) continue;
    // The local copy starts its rays from 1 on each call. Sides 0 and 1 compare V, while 2 and 3
    // compare the length along the surface.
    Observations fresh{boundary[side], {}};
    const auto pairs = camera.project(fresh, jacobian, side >= 2);
    std::vector<Term> list;
    for (const auto& p : pairs) list.push_back(side < 2 ? p.second : p.first);
    centre(residuals, list, std::sqrt(boundary_weight));
  }
  cv::Mat out(static_cast<int>(residuals.size()), jacobian ? 8 : 1, CV_64F);
  for (std::size_t i = 0; i < residuals.size(); ++i) {
    double* row = out.ptr<double>(static_cast<int>(i));
    if (jacobian)
      std::copy(residuals[i].d.begin(), residuals[i].d.end(), row);
    else
      row[0] = residuals[i].value;
  }
  return out;
}

std::function<double(const cv::Mat&)> scaledNorm(std::vector<double> lower, std::vector<double> upper,
                                                 std::vector<double> scales) {
  return [lower = std::move(lower), upper = std::move(upper), scales = std::move(scales)](const cv::Mat& v) {
    double sum = 0.0;
    for (int i = 0; i < 8; ++i) {
      if (lower[i] == upper[i]) continue;  // fixed parameter; NaN bounds compare unequal
      const double s = v.at<double>(i) * scales[i];
      sum += s * s;
    }
    return std::sqrt(sum);
  };
}

}  // namespace native_gcs

namespace native_gcs {

namespace {

constexpr double kTan3 = 0.0524077792830412;
constexpr double kTan4 = 0.06992681194351041;

// Interpolates between sorted neighbours: 10, 20, 30, 40 at p = 0.5 gives h = 1.5 and the result
// 25. The list must not be empty.
double quantileOf(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const double h = static_cast<double>(v.size() - 1) * p;
  const auto lo = static_cast<std::size_t>(std::floor(h));
  const auto hi = static_cast<std::size_t>(std::ceil(h));
  return v[lo] + (v[hi] - v[lo]) * (h - std::floor(h));
}

}  // namespace

void lineSlopeSample(const cv::Point_<double>& p0, const cv::Point_<double>& p1, std::vector<SlopeSample>& out) {
  const double dx = p1.x - p0.x, dy = p1.y - p0.y;
  if (std::abs(dx) > 1e-6 && std::abs(dx) > std::abs(dy))
    out.push_back({(p0 + p1) * 0.5, dy / dx, std::abs(dx)});
}

void collectSlopes(const std::vector<SlopeSample>& samples, double sign, SlopeSums& sums) {
  for (const SlopeSample& s : samples) {
    sums.slopes.emplace_back(sign * s.slope, s.weight);
    sums.weightedPosition += s.weight * s.position;
    sums.totalWeight += s.weight;
    sums.low.x = std::min(sums.low.x, s.position.x);
    sums.low.y = std::min(sums.low.y, s.position.y);
    sums.high.x = std::max(sums.high.x, s.position.x);
    sums.high.y = std::max(sums.high.y, s.position.y);
  }
}

void excludeOutlyingPositions(std::vector<SlopeSample>& samples) {
  // Non-finite positions go first: they cannot be ordered for the quantiles.
  samples.erase(std::remove_if(samples.begin(), samples.end(),
                               [](const SlopeSample& s) {
                                 return !std::isfinite(s.position.x) || !std::isfinite(s.position.y);
                               }),
                samples.end());
  if (samples.empty()) return;
  std::vector<double> xs, ys;
  for (const auto& s : samples) {
    xs.push_back(s.position.x);
    ys.push_back(s.position.y);
  }
  const cv::Point_<double> lo(quantileOf(xs, 0.02), quantileOf(ys, 0.02));
  const cv::Point_<double> hi(quantileOf(xs, 0.98), quantileOf(ys, 0.98));
  // Positions 0, 1, up to 100 give quantiles 2 and 98 and a margin of 193, so values between -191
  // and 291 stay. The added 1 keeps samples that all share one position.
  const cv::Point_<double> margin = 2.0 * (hi - lo) + cv::Point_<double>(1, 1);
  samples.erase(std::remove_if(samples.begin(), samples.end(),
                               [&](const SlopeSample& s) {
                                 const auto& p = s.position;
                                 return !(p.x > lo.x - margin.x && p.x < hi.x + margin.x && p.y > lo.y - margin.y &&
                                          p.y < hi.y + margin.y);
                               }),
                samples.end());
}

std::vector<double> fitSlopes(const std::vector<SlopeSample>& samples, const cv::Point_<double>& centre,
                              double theta, bool vertical, const cv::Point_<double>& low,
                              const cv::Point_<double>& high) {
  // Removes the common turn, which vertical slopes carry with the opposite sign.
  const double offset = vertical ? theta : -theta;
  std::vector<double> rows, rhs;
  double minA = std::numeric_limits<double>::infinity(), maxA = -minA;
  for (const SlopeSample& s : samples) {
    const double r = s.slope + offset;
    if (!(std::abs(r) < kTan4)) continue;
    const cv::Point_<double> d = s.position - centre;
    const double a = vertical ? d.y : d.x;
    const double b = vertical ? d.x : d.y;
    minA = std::min(minA, a);
    maxA = std::max(maxA, a);
    const double w = std::sqrt(s.weight);
    // Columns of the slope field c0 a + c1 b + c2 a²/2 + c3 a b. The root of the weight multiplies
    // both sides, so squared errors are weighted by s.weight.
    rows.insert(rows.end(), {a * w, b * w, a * a / 2 * w, a * b * w});
    rhs.push_back(r * w);
  }
  const int n = static_cast<int>(rhs.size());
  // Too few samples, or almost no spread along a, give a zero field and so no correction.
  if (n < 10 || maxA - minA < 1e-6) return {0, 0, 0, 0};
  const cv::Mat A(n, 4, CV_64F, rows.data());
  const cv::Mat y(n, 1, CV_64F, rhs.data());
  cv::Mat k;
  const bool ok = cv::solve(A, y, k, cv::DECOMP_SVD);
  std::vector<double> out(k.begin<double>(), k.end<double>());
  if (!ok || out.size() != 4 || !std::all_of(out.begin(), out.end(), [](double v) { return std::isfinite(v); }))
    throw std::runtime_error("GCS residual slope fit failed");
  double v = 0.0;
  for (const auto& cornerA : {low, high})
    for (const auto& cornerB : {low, high}) {
      const double a = vertical ? cornerA.y : cornerA.x;
      const double b = vertical ? cornerB.x : cornerB.y;
      v = std::max(v, std::abs(out[0] * a + out[1] * b + out[2] * a * a / 2 + out[3] * a * b));
    }
  // Scaling all four coefficients keeps the field's shape: a corner peak of twice the limit halves
  // each one.
  if (v > kTan3)
    for (double& c : out) c *= kTan3 / v;
  return out;
}

void gcsPoints(cv::FileStorage& fs, const std::vector<cv::Point_<double>>& points) {
  fs << "[";
  for (const auto& p : points) fs << "[" << p.x << p.y << "]";
  fs << "]";
}

void fillGcsMapRows(const cv::Mat& grid, cv::Mat& map, int begin, int end) {
  const int width = map.cols, height = map.rows;
  const double sy = 128.0 / (height - 1);
  const double sx = 128.0 / (width - 1);
  for (int y = begin; y < end; ++y) {
    const double gy = y * sy;
    // With 257 rows sy is 0.5, so y = 3 lies halfway between grid rows 1 and 2. The cap at 127
    // gives the last row fy = 1 and keeps i + 1 within row 128. The map needs at least two rows
    // and columns.
    const int i = std::min(static_cast<int>(gy), 127);
    const double fy = gy - i;
    const cv::Vec2f* g0 = grid.ptr<cv::Vec2f>(i);
    const cv::Vec2f* g1 = grid.ptr<cv::Vec2f>(i + 1);
    cv::Vec2f* out = map.ptr<cv::Vec2f>(y);
    for (int x = 0; x < width; ++x) {
      const double gx = x * sx;
      const int j = std::min(static_cast<int>(gx), 127);
      const double fx = gx - j;
      for (int c = 0; c < 2; ++c) {
        double v = 0.0;
        v += g0[j][c] * (1 - fy) * (1 - fx);
        v += g0[j + 1][c] * (1 - fy) * fx;
        v += g1[j][c] * fy * (1 - fx);
        v += g1[j + 1][c] * fy * fx;
        out[x][c] = static_cast<float>(v);
      }
    }
  }
}

void fillGcsMap(const cv::Mat& grid, cv::Mat& map) {
  // Stripes write separate rows and only read the grid, so no lock is needed; the map must already
  // be allocated.
  cv::parallel_for_(cv::Range(0, map.rows), [&](const cv::Range& r) { fillGcsMapRows(grid, map, r.start, r.end); });
}

}  // namespace native_gcs

namespace native_math {

// Halving long ranges keeps rounding error smaller than one running sum would. An empty range
// returns negative zero, which leaves even the sign of another zero unchanged when added. Changing
// the order of additions can alter the last bits.
double pairwiseSum(const double* p, std::size_t n) {
  if (n == 0) return -0.0;
  if (n < 8) {
    double s = p[0];
    for (std::size_t i = 1; i < n; ++i) s += p[i];
    return s;
  }
  if (n <= 128) {
    double r[8];
    for (int k = 0; k < 8; ++k) r[k] = p[k];
    std::size_t i = 8;
    for (; i + 8 <= n; i += 8)
      for (int k = 0; k < 8; ++k) r[k] += p[i + k];
    double s = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
    for (; i < n; ++i) s += p[i];
    return s;
  }
  std::size_t m = n / 2;
  // Rounds the split down to a multiple of eight: 200 values become 96 and 104.
  m -= m % 8;
  return pairwiseSum(p, m) + pairwiseSum(p + m, n - m);
}

}  // namespace native_math
