// The camera map of one page from the GCS surface model: fit, refine against
// the physical page boundary, choose the page area (text, or a picture that
// covers it), project a coarse grid of flat-page points exactly and
// interpolate the full map from it.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "bookscan/native/gcs/gcs_fit.h"
#include "bookscan/native/native_math.h"
#include "bookscan/native/process_documents.h"

namespace native_gcs {

namespace {

// Builds the map from output pixels to camera pixels. predictGcsMap runs the fit, lets
// refineOnBoundary replace the geometry if the page sides support a better one, and only then
// derives the picture outline and the bounds, which depend on the final geometry. Bounds are in
// warped surface coordinates; cameraGrid undoes the warp for a grid of nodes and projectionNode
// carries them through the curved surface into the image, before fillGcsMap fills the full map.
// fitGcs and projectGcsGrid offer the solve and the projection as steps that read a request file
// and write a result file.
constexpr int kJsonMemoryWrite = cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON;
constexpr int kJsonMemoryRead = cv::FileStorage::READ | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON;
constexpr double kBoundaryWeights[] = {1.0, 0.5, 0.25, 0.125, 0.12};
constexpr int kGridNodes = 129;
constexpr int kArcSamples = 4000;

double sideMean(const GcsMetrics& m) {
  return (m.sideError[0] + m.sideError[1] + m.sideError[2] + m.sideError[3]) / 4;
}

// Refits with the page boundary as extra evidence; a candidate is kept only
// when the text stays as straight and aligned and the sides get straighter.
double refineOnBoundary(const Features& features, const GcsResult& result, GcsGeometry& geometry) {
  const BoundarySides& boundary = features.boundary;
  const double ratio = features.ratio;
  // Returning 0 means that no boundary weight was used and the geometry is unchanged.
  if (boundary[0].empty()) return 0.0;
  const GcsMetrics m0 = gcsMetrics(geometry, boundary, ratio);
  const PointList anchors = gcsAnchor(result.data);
  const double spread = native_math::deviation(coordinates(gcsProject(anchors, result.parameters, false), 1));
  // The spread becomes the anchor scale of the solves below, so a missing, infinite or almost zero
  // one rules out refinement.
  if (anchors.empty() || !std::isfinite(spread) || spread < 1e-6) return 0.0;

  const double textSlack = 0.02 * features.em / ratio;
  const double side0 = sideMean(m0);
  double best = std::numeric_limits<double>::infinity();
  double chosen = 0.0;
  for (const double weight : kBoundaryWeights) {
    GcsParameters parameters = result.parameters;
    // Every weight starts from the original fit, not from the previous candidate, so the weights
    // are judged independently. The clone keeps gcsSolve from writing into that fit.
    parameters.theta = result.parameters.theta.clone();
    GcsData data = result.data;
    Objective objective = gcsCost(result.data, result.parameters, anchors, spread, boundary, weight);
    gcsSolve(objective, parameters, false);
    try {
      GcsGeometry candidate = gcsGeometry({parameters, std::move(data)}, ratio);
      const GcsMetrics m = gcsMetrics(candidate, boundary, ratio);
      const double side = sideMean(m);
      // NaN would pass all the comparisons that follow, hence the explicit finite test. Text
      // errors may grow by 5 percent or 0.02 em, whichever is larger: at em 30 and ratio 1, a line
      // error of 2 may reach 2.6. The mean side error must at least halve and also beat the best
      // candidate so far.
      bool reject = !std::isfinite(m.lineError + m.edgeError + side) ||
                    m.lineError > m0.lineError + std::max(textSlack, 0.05 * m0.lineError) ||
                    m.edgeError > m0.edgeError + std::max(textSlack, 0.05 * m0.edgeError) || side > 0.5 * side0 ||
                    side >= best;
      // The mean could hide one side getting worse, so each side is also held to its old error
      // plus 0.001 or 10 percent, whichever is larger.
      for (int s = 0; s < 4; ++s)
        reject = reject || m.sideError[s] > std::max(m0.sideError[s] + 0.001, 1.1 * m0.sideError[s]);
      if (reject) continue;
      geometry = std::move(candidate);
      best = side;
      chosen = weight;
    } catch (const std::exception&) {
      // This weight gives no usable geometry; the others may.
    }
  }
  return chosen;
}

// The largest picture's outline on the model surface, (u, v) per point.
PointList pictureOutline(const Features& features, const GcsGeometry& geometry) {
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(features.pictureMask.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
  if (contours.empty()) return {};
  std::size_t largest = 0;
  double largestArea = cv::contourArea(contours[0]);
  for (std::size_t i = 1; i < contours.size(); ++i) {
    const double area = cv::contourArea(contours[i]);
    if (area > largestArea) {
      largest = i;
      largestArea = area;
    }
  }
  const GcsParameters& p = geometry.scaled;
  const Camera camera(p.theta, p.cx, p.cy, p.scale);
  cv::Mat R;
  cv::Rodrigues(p.theta.rowRange(4, 7), R);
  const double f = std::exp(p.theta.at<double>(7));

  struct Ray {
    double rx, ry, rz, t = 1.0;
  };
  std::vector<Ray> rays;
  const std::vector<cv::Point>& contour = contours[largest];
  // Every fifth contour point is enough, since mapBounds takes only quantiles from the outline.
  for (std::size_t i = 0; i < contour.size(); i += 5) {
    // Turns a pixel into a viewing ray by applying the transposed rotation to (dx, dy, f). This
    // reverses the projection in projectionNode, where a rotated point q lands at f * q / (q.z +
    // f). The point at parameter t is t * ray - c, and t = 1 lies on the plane q.z = 0, a close
    // start for a page near that plane.
    const double dx = contour[i].x / features.ratio - p.cx, dy = contour[i].y / features.ratio - p.cy;
    Ray ray;
    ray.rx = R.at<double>(0, 0) * dx + R.at<double>(1, 0) * dy + R.at<double>(2, 0) * f;
    ray.ry = R.at<double>(0, 1) * dx + R.at<double>(1, 1) * dy + R.at<double>(2, 1) * f;
    ray.rz = R.at<double>(0, 2) * dx + R.at<double>(1, 2) * dy + R.at<double>(2, 2) * f;
    rays.push_back(ray);
  }
  // The vector (0, 0, f) in model coordinates: the offset between the viewpoint and the model
  // origin.
  const double cX = f * R.at<double>(2, 0), cY = f * R.at<double>(2, 1), cZ = f * R.at<double>(2, 2);
  for (int sweep = 0; sweep < 30; ++sweep) {
    double largestStep = 0.0;
    for (Ray& ray : rays) {
      const double X = ray.t * ray.rx - cX;
      // Newton's method on the height difference between surface and ray; g is zero where they
      // meet.
      const double g = camera.surface(Term(X)).value - (ray.t * ray.rz - cZ);
      double slope = ray.rx * camera.surfaceSlope(Term(X)).value - ray.rz;
      // A ray that nearly grazes the surface would divide by zero, so the slope keeps a minimum
      // size and its sign.
      if (std::abs(slope) < 1e-12) slope = slope >= 0 ? 1e-12 : -1e-12;
      const double step = g / slope;
      ray.t -= step;
      largestStep = std::max(largestStep, std::abs(step));
    }
    if (largestStep < 1e-10) break;
  }
  PointList out;
  for (const Ray& ray : rays) {
    const double u = camera.arc(Term(ray.t * ray.rx - cX)).value;
    const double v = ray.t * ray.ry - cY;
    // Rays that found no finite intersection are dropped, so the outline may have fewer points
    // than were sampled.
    if (std::isfinite(u + v)) out.emplace_back(u, v);
  }
  return out;
}

struct Bounds {
  double uA, uB, vA, vB;
};

// The map spreads the bounds over the whole output page, whose size is the
// physical page's. Text bounds of another shape than the page stretched the
// page one way: print came out squeezed or tall, and every later stage measured
// its text size and row pitch on that distorted rendering, so the flat page
// kept the distortion. The shorter side of the bounds is widened evenly
// about its centre to the page's shape; nothing the bounds held is lost.
Bounds matchingShape(Bounds b, cv::Size outputSize) {
  const double spanU = b.uB - b.uA, spanV = b.vB - b.vA;
  // Also catches NaN spans, and sizes below 2, where the aspect would divide by zero or be zero.
  if (!(spanU > 0 && spanV > 0) || outputSize.width < 2 || outputSize.height < 2) return b;
  const double aspect = static_cast<double>(outputSize.height - 1) / (outputSize.width - 1);
  // With spans of 100 by 300 and an output of 201 by 401 the aspect is 2. Since 300 exceeds 200, u
  // grows by 0.5 * (150 - 100) = 25 at each end and becomes 150 wide.
  if (spanV > aspect * spanU) {
    const double grow = 0.5 * (spanV / aspect - spanU);
    b.uA -= grow;
    b.uB += grow;
  } else {
    const double grow = 0.5 * (aspect * spanU - spanV);
    b.vA -= grow;
    b.vB += grow;
  }
  return b;
}

Bounds mapBounds(const GcsGeometry& geometry, const PointList& outline, cv::Size outputSize) {
  if (geometry.surfacePoints.empty()) throw std::runtime_error("Invalid GCS surface extent");
  std::vector<double> us, vs;
  for (const auto& p : geometry.surfacePoints) {
    const auto w = warpForward(geometry, p);
    us.push_back(w.x);
    vs.push_back(w.y);
  }
  // Quantiles instead of extremes keep a few badly projected points from inflating the page. A
  // margin of 15 percent is added on every side.
  const double loU = interpolatedQuantile(us, 0.01), hiU = interpolatedQuantile(us, 0.99);
  const double loV = interpolatedQuantile(vs, 0.01), hiV = interpolatedQuantile(vs, 0.99);
  const double spanU = hiU - loU, spanV = hiV - loV;
  Bounds b = matchingShape({loU - 0.15 * spanU, hiU + 0.15 * spanU, loV - 0.15 * spanV, hiV + 0.15 * spanV}, outputSize);
  if (outline.size() > 20) {
    std::vector<double> ou, ov;
    for (const auto& p : outline) {
      const auto w = warpForward(geometry, p);
      ou.push_back(w.x);
      ov.push_back(w.y);
    }
    const double pu2 = interpolatedQuantile(ou, 0.02), pu98 = interpolatedQuantile(ou, 0.98);
    const double pv2 = interpolatedQuantile(ov, 0.02), pv98 = interpolatedQuantile(ov, 0.98);
    // A picture takes over only if it comes within 10 percent of the text range, or beyond, on all
    // four sides and stays under three times its size. For text from 0 to 1000 in u, it must start
    // below 100, end above 900 and be less than 3000 wide. These bounds keep the picture's own
    // shape.
    if (pu2 < loU + 0.1 * spanU && pu98 > hiU - 0.1 * spanU && pv2 < loV + 0.1 * spanV &&
        pv98 > hiV - 0.1 * spanV && pu98 - pu2 < 3 * spanU && pv98 - pv2 < 3 * spanV)
      b = {pu2 - 0.02 * (pu98 - pu2), pu98 + 0.02 * (pu98 - pu2), pv2 - 0.02 * (pv98 - pv2),
           pv98 + 0.02 * (pv98 - pv2)};
  }
  return b;
}

void writeParameters(cv::FileStorage& document, const GcsParameters& p) {
  document << "theta" << "[";
  for (int k = 0; k < 8; ++k) document << p.theta.at<double>(k);
  document << "]";
  document << "cx" << p.cx << "cy" << p.cy << "scale" << p.scale;
}

cv::Mat cameraGrid(const GcsGeometry& geometry, const Bounds& b) {
  PointList uv;
  uv.reserve(kGridNodes * kGridNodes);
  const int last = kGridNodes - 1;
  for (int j = 0; j < kGridNodes; ++j) {
    // The last node is set directly, so rounding cannot move it off the bound; u is treated alike.
    const double v = j == last ? b.vB : b.vA + j * (b.vB - b.vA) / last;
    for (int i = 0; i < kGridNodes; ++i) {
      const double u = i == last ? b.uB : b.uA + i * (b.uB - b.uA) / last;
      // The bounds are in corrected coordinates, while the projection expects plain surface
      // coordinates.
      uv.push_back(warpInverse(geometry, {u, v}));
    }
  }
  cv::FileStorage request("memory.json", kJsonMemoryWrite);
  request << "theta" << "[";
  for (int k = 0; k < 8; ++k) request << geometry.scaled.theta.at<double>(k);
  request << "]";
  request << "cx" << geometry.scaled.cx << "cy" << geometry.scaled.cy << "scale" << geometry.scaled.scale;
  // Beyond this range there was no evidence for the profile, and projectionNode continues it as a
  // straight line.
  request << "clamp" << "[" << geometry.clampLow << geometry.clampHigh << "]";
  request << "uv";
  gcsPoints(request, uv);
  const cv::FileStorage reader(request.releaseAndGetString(), kJsonMemoryRead);
  const std::vector<cv::Point2d> source = projectionNode(reader.root());
  cv::Mat grid(kGridNodes, kGridNodes, CV_32FC2);
  // projectionNode keeps the order of uv, which was filled row by row, so k splits into row and
  // column.
  for (std::size_t k = 0; k < source.size(); ++k)
    grid.at<cv::Vec2f>(static_cast<int>(k / kGridNodes), static_cast<int>(k % kGridNodes)) =
        cv::Vec2f(static_cast<float>(source[k].x), static_cast<float>(source[k].y));
  return grid;
}

}  // namespace

cv::Mat predictGcsMap(const cv::Mat& image, cv::Size outputSize, cv::FileStorage& report,
                      const cv::Mat& pictureMask) {
  const Features features = extractFeatures(image, pictureMask);
  const GcsResult result = gcsOptimize(features, report);
  // Has to precede refineOnBoundary, which compares its candidates with this geometry and
  // overwrites it when one wins.
  GcsGeometry geometry = gcsGeometry(result, features.ratio);
  const double weight = refineOnBoundary(features, result, geometry);
  const PointList outline = features.pictureMask.empty() ? PointList{} : pictureOutline(features, geometry);
  const Bounds bounds = mapBounds(geometry, outline, outputSize);
  const cv::Mat grid = cameraGrid(geometry, bounds);

  // The product is formed in double, so large sizes cannot overflow an int. Exactly 12000000
  // pixels, such as 4000 by 3000, still pass.
  if (outputSize.width < 2 || outputSize.height < 2 ||
      static_cast<double>(outputSize.width) * outputSize.height > 12000000.0)
    throw std::runtime_error("Invalid GCS output dimensions");
  cv::Mat map(outputSize, CV_32FC2);
  fillGcsMap(grid, map);

  if (report.isOpened()) {
    writeParameters(report, geometry.scaled);
    report << "boundary_weight" << weight;
    report << "bounds" << "[" << bounds.uA << bounds.uB << bounds.vA << bounds.vB << "]";
    report << "clamp" << "[" << geometry.clampLow << geometry.clampHigh << "]";
    report << "warp" << "{" << "theta" << geometry.warpTheta << "u_c" << geometry.warpUc << "v_c" << geometry.warpVc;
    report << "cs" << "[";
    for (double c : geometry.warpCs) report << c;
    report << "]" << "ct" << "[";
    for (double c : geometry.warpCt) report << c;
    report << "]" << "}";
  }
  return map;
}

// Maps surface points (u, v) to image points in the order given. It tabulates arc length against
// the profile coordinate X once, looks up X for each u, and then applies the rotation and
// perspective.
std::vector<cv::Point2d> projectionNode(const cv::FileNode& request) {
  const std::vector<double> theta = readNumbers(request["theta"]);
  const std::vector<double> clamp = readNumbers(request["clamp"]);
  const PointList uv = readPoints(request["uv"]);
  const double cx = static_cast<double>(request["cx"]);
  const double cy = static_cast<double>(request["cy"]);
  const double scale = static_cast<double>(request["scale"]);
  const bool clamped = clamp.size() == 2;
  // An empty clamp means no limit; otherwise it needs two ascending numbers. Writing !(scale > 0)
  // rejects NaN as well.
  if (theta.size() != 8 || uv.empty() || !(scale > 0) || !(clamp.empty() || (clamped && clamp[0] < clamp[1])))
    throw std::runtime_error("Invalid GCS inverse grid");

  const cv::Mat parameters(theta, true);
  const Camera camera(parameters, cx, cy, scale);
  cv::Mat R;
  cv::Rodrigues(parameters.rowRange(4, 7), R);
  const double f = std::exp(theta[7]);
  const auto limit = [&](double X) { return clamped ? std::clamp(X, clamp[0], clamp[1]) : X; };

  double largestU = 0.0;
  for (const auto& p : uv) largestU = std::max(largestU, std::abs(p.x));
  // Arc length is never shorter than the distance in X, so a table reaching past the largest |u|
  // covers every point. With a largest |u| of 800 and scale 1000, E is 2200 and the samples lie
  // 1.1 apart.
  const double E = std::max(1.0, 1.5 * largestU + scale);
  std::vector<double> X(kArcSamples + 1), A(kArcSamples + 1);
  for (int k = 0; k <= kArcSamples; ++k) X[k] = k == kArcSamples ? E : -E + k * (2 * E / kArcSamples);
  if (!clamped) {
    for (int k = 0; k <= kArcSamples; ++k) A[k] = camera.arc(Term(X[k])).value;
  } else {
    std::vector<double> s(kArcSamples + 1);
    for (int k = 0; k <= kArcSamples; ++k) {
      // Outside the clamp the slope is that at the limit, so arc length grows evenly there,
      // matching the straight continuation used for z below.
      const double slope = camera.surfaceSlope(Term(limit(X[k]))).value;
      s[k] = std::sqrt(1 + slope * slope);
    }
    A[0] = 0.0;
    // Trapezoid sum of the length element sqrt(1 + slope * slope), counted from the left end for
    // now.
    for (int k = 0; k < kArcSamples; ++k) A[k + 1] = A[k] + (X[k + 1] - X[k]) * (s[k] + s[k + 1]) / 2;
    double atZero;
    if (X[0] >= 0) {
      atZero = A[0];
    } else if (X[kArcSamples] <= 0) {
      atZero = A[kArcSamples];
    } else {
      const auto above = static_cast<std::size_t>(std::upper_bound(X.begin(), X.end(), 0.0) - X.begin());
      const std::size_t below = above - 1;
      atZero = A[below] + (A[above] - A[below]) * (0.0 - X[below]) / (X[above] - X[below]);
    }
    // Shifts the table so that arc length is zero at X = 0, the origin from which u is measured.
    for (double& a : A) a -= atZero;
  }

  std::vector<cv::Point2d> out;
  out.reserve(uv.size());
  for (const auto& [u, v] : uv) {
    double x;
    if (u <= A[0]) {
      x = X[0];
    } else if (u >= A[kArcSamples]) {
      x = X[kArcSamples];
    } else {
      // The first entry above u and the one before it enclose u, and X is interpolated linearly
      // between them.
      const auto above = static_cast<std::size_t>(std::upper_bound(A.begin(), A.end(), u) - A.begin());
      const std::size_t below = above - 1;
      x = X[below] + (X[above] - X[below]) * (u - A[below]) / (A[above] - A[below]);
    }
    const double b = limit(x);
    // Inside the clamp x equals b and the second term vanishes. Outside, the surface follows its
    // tangent: with the limit at 500, x = 600 and slope 0.2, z is the height at 500 plus 20. This
    // keeps the polynomial-like growth of the profile away from margins with no evidence.
    const double z = camera.surface(Term(b)).value + (x - b) * camera.surfaceSlope(Term(b)).value;
    const double P[3] = {x, v, z};
    double q[3];
    for (int r = 0; r < 3; ++r) q[r] = R.at<double>(r, 0) * P[0] + R.at<double>(r, 1) * P[1] + R.at<double>(r, 2) * P[2];
    // The viewpoint lies f away from the model origin, so a rotated point with q[2] = 0 keeps its
    // size and is merely shifted by cx and cy.
    const double px = f * q[0] / (q[2] + f) + cx, py = f * q[1] / (q[2] + f) + cy;
    // A point level with the viewpoint has no image position. One such node stops the whole grid,
    // as later interpolation would spread the bad value.
    if (!std::isfinite(px) || !std::isfinite(py)) throw std::runtime_error("Nonfinite GCS camera grid");
    out.emplace_back(px, py);
  }
  return out;
}

void fitGcs(const std::filesystem::path& request, const std::filesystem::path& output) {
  const cv::FileStorage document = openStrictJson(readText(request));
  const cv::FileNode root = document.root();
  Objective objective(root);
  std::vector<double> theta = readNumbers(root["theta"]);
  const std::vector<double> lower = readNumbers(root["lower"]);
  const std::vector<double> upper = readNumbers(root["upper"]);
  const int iterations = static_cast<int>(root["iterations"]);
  if (theta.size() != 8 || lower.size() != 8 || upper.size() != 8 || iterations < 1 || iterations > 2000)
    throw std::runtime_error("Invalid GCS solve request");
  for (int k = 0; k < 8; ++k) {
    // The order of the bounds is checked before the clamp below, because std::clamp requires it.
    if (!std::isfinite(theta[k]) || !std::isfinite(lower[k]) || !std::isfinite(upper[k]) || lower[k] > upper[k])
      throw std::runtime_error("Invalid GCS parameter bound");
    theta[k] = std::clamp(theta[k], lower[k], upper[k]);
  }
  // The second argument copies the values, so the solver works on its own column and not on the
  // vector.
  cv::Mat x(theta, true);
  solve(objective, x, lower, upper, iterations);
  // Checked before anything is written, so a failed solve leaves no result file from this call.
  for (int k = 0; k < 8; ++k)
    if (!std::isfinite(x.at<double>(k))) throw std::runtime_error("Nonfinite GCS parameters");
  cv::FileStorage result("gcs.json", kJsonMemoryWrite);
  result << "theta" << "[";
  for (int k = 0; k < 8; ++k) result << x.at<double>(k);
  result << "]";
  writeToolOutput(output, strictJson(result), "Cannot write GCS parameters");
}

void projectGcsGrid(const std::filesystem::path& request, const std::filesystem::path& output) {
  const cv::FileStorage document = openStrictJson(readText(request));
  const std::vector<cv::Point2d> points = projectionNode(document.root());
  // The output is plain doubles, x then y for each point, in the machine's byte order and with no
  // header: 16 bytes a point. A reader has to know the number and order of points from the
  // request.
  std::string bytes(points.size() * 2 * sizeof(double), '\0');
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double xy[2] = {points[i].x, points[i].y};
    std::memcpy(bytes.data() + i * sizeof(xy), xy, sizeof(xy));
  }
  writeToolOutput(output, bytes, "Cannot write projected GCS grid");
}

}  // namespace native_gcs
