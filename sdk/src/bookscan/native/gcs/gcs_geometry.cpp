// A fitted GCS result in source-image pixels: its evidence on the page
// surface, the profile range the evidence covers, the residual warp, and
// how straight and aligned text and page sides come out.

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "bookscan/native/gcs/gcs_fit.h"
#include "bookscan/native/native_math.h"
#include "bookscan/native/process_documents.h"

namespace native_gcs {

namespace {

// Moves a finished fit from the pixel scale it was made in to another one by dividing by ratio,
// then measures how well it flattens the page. gcsGeometry projects the inlier evidence onto the
// surface, derives the profile range from it and hands the projected lines and segments to
// residualNode for a small residual warp. gcsMetrics sends text lines and page sides through
// projection and then warpForward, and condenses them into line, edge and side errors. The warp
// lives in surface coordinates, so warpForward follows gcsProject, and warpInverse comes before
// any projection back to the image.
constexpr int kJsonMemoryWrite = cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON;
constexpr int kJsonMemoryRead = cv::FileStorage::READ | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON;

PointList divided(const PointList& points, double ratio) {
  PointList out;
  out.reserve(points.size());
  for (const auto& p : points) out.emplace_back(p.x / ratio, p.y / ratio);
  return out;
}

// The two cubic shear integrals at a point: (along-u correction Pt, along-v
// correction Ps).
std::pair<double, double> shear(const GcsGeometry& g, const cv::Point_<double>& p) {
  const double du = p.x - g.warpUc, dv = p.y - g.warpVc;
  // Both lists are read at indices 0 to 3, so they need four numbers before any point is warped.
  const std::vector<double>& cs = g.warpCs;
  const std::vector<double>& ct = g.warpCt;
  // Pt is the integral over dv of ct[0]*dv + ct[1]*du + ct[2]*dv*dv/2 + ct[3]*du*dv, and Ps is the
  // same with du and dv exchanged. Pt is therefore zero along dv = 0 and Ps along du = 0. With du
  // = 10, dv = 20 and just ct[1] = 0.001 set, Pt is 0.2.
  const double pt = ct[0] * dv * dv / 2 + ct[1] * du * dv + ct[2] * dv * dv * dv / 6 + ct[3] * dv * dv * du / 2;
  const double ps = cs[0] * du * du / 2 + cs[1] * du * dv + cs[2] * du * du * du / 6 + cs[3] * du * du * dv / 2;
  return {pt, ps};
}

PointList warped(const GcsGeometry& g, const PointList& points) {
  PointList out;
  out.reserve(points.size());
  for (const auto& p : points) out.push_back(warpForward(g, p));
  return out;
}

}  // namespace

cv::Point_<double> warpForward(const GcsGeometry& geometry, const cv::Point_<double>& surface) {
  const auto [pt, ps] = shear(geometry, surface);
  return {surface.x + geometry.warpTheta * surface.y - pt, surface.y - geometry.warpTheta * surface.x - ps};
}

// A first-order inverse: it evaluates the shear at the corrected point instead of solving for the
// surface point, so it fits small warps. With warpTheta 0.01 and no shear, (100, 0) goes forward
// to (100, -1) and comes back as (100.01, 0).
cv::Point_<double> warpInverse(const GcsGeometry& geometry, const cv::Point_<double>& corrected) {
  const auto [pt, ps] = shear(geometry, corrected);
  return {corrected.x + pt - geometry.warpTheta * corrected.y, corrected.y + ps + geometry.warpTheta * corrected.x};
}

GcsGeometry gcsGeometry(const GcsResult& result, double ratio) {
  GcsGeometry g;
  g.scaled = result.parameters;
  // Copying a cv::Mat shares its buffer, so without the clone the rescaled focal length below
  // would also change the caller's fit.
  g.scaled.theta = result.parameters.theta.clone();
  if (std::abs(ratio - 1) > 0.001) {
    g.scaled.cx /= ratio;
    g.scaled.cy /= ratio;
    g.scaled.scale /= ratio;
    // Entry 7 holds the logarithm of the focal length, which scales like any pixel length: at
    // ratio 2 a focal length of 3000 becomes 1500.
    g.scaled.theta.at<double>(7) = std::log(std::exp(g.scaled.theta.at<double>(7)) / ratio);
  }
  g.result = result;
  g.result.parameters.theta = result.parameters.theta.clone();

  const GcsData& data = g.result.data;
  PointList evidence, starts, ends;
  for (const FeatureLine& line : data.lines)
    for (const auto& p : line.points) evidence.emplace_back(p.x / ratio, p.y / ratio);
  for (const auto& s : data.segments) {
    starts.emplace_back(s[0] / ratio, s[1] / ratio);
    ends.emplace_back(s[2] / ratio, s[3] / ratio);
  }
  evidence.insert(evidence.end(), starts.begin(), starts.end());
  evidence.insert(evidence.end(), ends.begin(), ends.end());
  if (evidence.empty()) throw std::runtime_error("No inlier GCS features");

  std::vector<double> plain;
  // Arc length is off here because projectionNode applies the clamp to the profile coordinate X,
  // not to the distance along the curved surface.
  for (const auto& p : gcsProject(evidence, g.scaled, false))
    if (std::isfinite(p.x)) plain.push_back(p.x);
  if (plain.empty()) throw std::runtime_error("Invalid GCS surface extent");
  g.clampLow = interpolatedQuantile(plain, 0.01);
  g.clampHigh = interpolatedQuantile(plain, 0.99);

  // The sum is finite only if both coordinates are, so one test covers the pair.
  for (const auto& p : gcsProject(evidence, g.scaled, true))
    if (std::isfinite(p.x + p.y)) g.surfacePoints.push_back(p);
  // Keeps the order of data.lines, since gcsMetrics pairs the two lists by index.
  for (const FeatureLine& line : data.lines) g.lineSurface.push_back(gcsProject(divided(line.points, ratio), g.scaled, true));
  const PointList startSurface = gcsProject(starts, g.scaled, true);
  const PointList endSurface = gcsProject(ends, g.scaled, true);

  // The MEMORY flag keeps this in a string and the name opens no file. Releasing the writer
  // completes the JSON text, so that has to happen before the reader is built.
  cv::FileStorage request("memory.json", kJsonMemoryWrite);
  request << "lines" << "[";
  for (const PointList& line : g.lineSurface) gcsPoints(request, line);
  request << "]";
  request << "segments" << "[";
  for (std::size_t i = 0; i < startSurface.size(); ++i)
    request << "[" << startSurface[i].x << startSurface[i].y << endSurface[i].x << endSurface[i].y << "]";
  request << "]";
  const cv::FileStorage requestReader(request.releaseAndGetString(), kJsonMemoryRead);

  cv::FileStorage residual("residual.json", kJsonMemoryWrite);
  residualNode(requestReader.root(), residual);
  const cv::FileStorage residualReader(residual.releaseAndGetString(), kJsonMemoryRead);
  const cv::FileNode root = residualReader.root();
  g.warpTheta = static_cast<double>(root["theta"]);
  g.warpUc = static_cast<double>(root["u_c"]);
  g.warpVc = static_cast<double>(root["v_c"]);
  g.warpCs = readNumbers(root["cs"]);
  g.warpCt = readNumbers(root["ct"]);
  return g;
}

GcsMetrics gcsMetrics(const GcsGeometry& geometry, const BoundarySides& boundary, double ratio) {
  GcsMetrics m;
  const GcsData& data = geometry.result.data;
  const std::size_t n = std::min(geometry.lineSurface.size(), data.lines.size());

  std::vector<PointList> lines;
  std::vector<double> deviations, extents(n);
  std::map<int, std::vector<double>> blockExtents, blockStretches;
  for (std::size_t i = 0; i < n; ++i) {
    lines.push_back(warped(geometry, geometry.lineSurface[i]));
    const PointList& line = lines.back();
    deviations.push_back(native_math::deviation(coordinates(line, 1)));
    const std::vector<double> xs = coordinates(data.lines[i].points, 0);
    const auto [xLo, xHi] = std::minmax_element(xs.begin(), xs.end());
    // Extents are in the fit's pixels, while the surface coordinates are already divided by ratio;
    // hence the division by ratio where the two meet below.
    extents[i] = xs.empty() ? 0.0 : *xHi - *xLo;
    const int block = data.lines[i].block;
    blockExtents[block].push_back(extents[i]);
    const std::vector<double> us = coordinates(line, 0);
    if (us.empty()) continue;
    const auto [uLo, uHi] = std::minmax_element(us.begin(), us.end());
    const double span = *uHi - *uLo;
    // Surface length per image pixel of line width. Near-zero widths are left out because they
    // would give a meaningless or infinite stretch.
    if (extents[i] / ratio > 1e-6 && span > 1e-6) blockStretches[block].push_back(span / (extents[i] / ratio));
  }
  if (!deviations.empty()) m.lineError = interpolatedQuantile(deviations, 0.9);

  std::map<int, std::vector<double>> leftEdges, rightEdges;
  for (std::size_t i = 0; i < n; ++i) {
    const int block = data.lines[i].block;
    const std::vector<double>& ex = blockExtents[block];
    double mean = 0.0;
    for (double e : ex) mean += e;
    mean /= static_cast<double>(ex.size());
    // Short lines, such as the end of a paragraph, say nothing about the margin. Extents of 100,
    // 100, 100 and 40 average 85, so the 40 falls below the limit of 68 and is skipped.
    if (extents[i] < 0.8 * mean) continue;
    if (block < 0 || block >= static_cast<int>(data.alignment.size()) || lines[i].empty()) continue;
    const std::string& alignment = data.alignment[block];
    const std::vector<double> us = coordinates(lines[i], 0);
    const auto [uLo, uHi] = std::minmax_element(us.begin(), us.end());
    if (alignment == "left" || alignment == "justified") leftEdges[block].push_back(*uLo);
    if (alignment == "right" || alignment == "justified") rightEdges[block].push_back(*uHi);
  }
  std::vector<double> edgeDeviations;
  for (const auto* edges : {&leftEdges, &rightEdges})
    for (const auto& [block, values] : *edges) {
      // A single edge is its own median and would add a perfect zero to the errors.
      if (values.size() < 2) continue;
      const double median = interpolatedQuantile(values, 0.5);
      const auto found = blockStretches.find(block);
      // Dividing by the block's median stretch turns surface distances back into image pixels; a
      // block with no usable stretch counts as 1.
      const double stretch = found == blockStretches.end() || found->second.empty()
                                 ? 1.0
                                 : std::max(1e-6, interpolatedQuantile(found->second, 0.5));
      for (double e : values) edgeDeviations.push_back(std::abs(e - median) / stretch);
    }
  if (!edgeDeviations.empty()) m.edgeError = interpolatedQuantile(edgeDeviations, 0.9);

  for (int side = 0; side < 4; ++side) {
    // A side the page outline does not show has nothing to measure.
    if (boundary[side].empty()) continue;
    const PointList points = warped(geometry, gcsProject(divided(boundary[side], ratio), geometry.scaled, true));
    // Sides 0 and 1 run along u, so their scatter is measured in v; sides 2 and 3 are the other
    // way round.
    const std::vector<double> cross = coordinates(points, side < 2 ? 1 : 0);
    const std::vector<double> along = coordinates(points, side < 2 ? 0 : 1);
    const double median = interpolatedQuantile(cross, 0.5);
    double sum = 0.0;
    for (double c : cross) sum += (c - median) * (c - median);
    const auto [aLo, aHi] = std::minmax_element(along.begin(), along.end());
    // Root mean square distance from the median, relative to the side's length: a scatter of 2
    // over a length of 1000 gives 0.002. The floor of 1 keeps a very short side from dividing by
    // almost nothing.
    m.sideError[side] = std::sqrt(sum / static_cast<double>(cross.size())) / std::max(1.0, *aHi - *aLo);
  }
  return m;
}

}  // namespace native_gcs
