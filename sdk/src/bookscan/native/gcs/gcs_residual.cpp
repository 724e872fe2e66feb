// The residual warp left over after the camera surface model: a small turn
// of the flat page and cubic shear fields, estimated from the slopes of
// text lines and straight segments on the page surface.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "bookscan/native/gcs/gcs_fit.h"
#include "bookscan/native/process_documents.h"

namespace native_gcs {

namespace {

// Slope limit of tan 3°, used here to discard a median turn at or beyond it.
constexpr double kTan3 = 0.0524077792830412;

void writeNumbers(cv::FileStorage& out, const char* key, const std::vector<double>& values) {
  out << key << "[";
  for (double v : values) out << v;
  out << "]";
}

}  // namespace

// Slopes from text lines and segments first vote on one common turn; what remains is fitted by
// fitSlopes, separately for near-horizontal and near-vertical samples.
void residualNode(const cv::FileNode& request, cv::FileStorage& out) {
  std::vector<SlopeSample> horizontal, vertical;
  for (const cv::FileNode& item : request["lines"]) {
    const PointList points = readPoints(item);
    const std::size_t n = points.size();
    // Six or more points give two chords meeting at the middle point, so a curved line can report
    // a different slope in each half.
    if (n >= 6) {
      lineSlopeSample(points[0], points[n / 2], horizontal);
      lineSlopeSample(points[n / 2], points[n - 1], horizontal);
    } else if (n >= 2) {
      lineSlopeSample(points[0], points[n - 1], horizontal);
    }
  }
  for (const cv::FileNode& item : request["segments"]) {
    const double x0 = static_cast<double>(item[0]), y0 = static_cast<double>(item[1]);
    const double x1 = static_cast<double>(item[2]), y1 = static_cast<double>(item[3]);
    const double dx = x1 - x0, dy = y1 - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    const cv::Point_<double> mid((x0 + x1) / 2, (y0 + y1) / 2);
    if (!(std::isfinite(length) && length > 1e-6 && std::isfinite(mid.x) && std::isfinite(mid.y))) continue;
    // The slope must stay below one half: dx 10, dy 3 is horizontal with slope 0.3, while dx 10,
    // dy 6 fits neither group and is dropped.
    if (0.5 * std::abs(dx) > std::abs(dy))
      horizontal.push_back({mid, dy / dx, length});
    else if (std::abs(dx) < 0.5 * std::abs(dy))
      vertical.push_back({mid, dx / dy, length});
  }
  // Must run before the sums, because a stray position would shift the centre and widen the corner
  // box that limits the fit.
  excludeOutlyingPositions(horizontal);
  excludeOutlyingPositions(vertical);

  SlopeSums sums;
  collectSlopes(horizontal, 1.0, sums);
  // A small turn gives dx/dy of verticals the opposite sign to dy/dx of horizontals; negation lets
  // both vote for the same angle.
  collectSlopes(vertical, -1.0, sums);
  double theta = 0.0;
  cv::Point_<double> centre(0.0, 0.0);
  if (sums.totalWeight > 0) {
    centre = sums.weightedPosition / sums.totalWeight;
    std::stable_sort(sums.slopes.begin(), sums.slopes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Weighted median: slopes 0.01, 0.02, 0.05 with weights 1, 3, 2 reach half of 6 at 0.02.
    // Starting from the last slope covers a running sum that rounding keeps below half.
    double running = 0.0, median = sums.slopes.back().first;
    for (const auto& [value, weight] : sums.slopes) {
      running += weight;
      if (running >= sums.totalWeight / 2) {
        median = value;
        break;
      }
    }
    theta = std::abs(median) < kTan3 ? median : 0.0;
  }
  out << "theta" << theta << "u_c" << centre.x << "v_c" << centre.y;
  const cv::Point_<double> low = sums.low - centre, high = sums.high - centre;
  const std::vector<double> cs = fitSlopes(horizontal, centre, theta, false, low, high);
  const std::vector<double> ct = fitSlopes(vertical, centre, theta, true, low, high);
  writeNumbers(out, "cs", cs);
  writeNumbers(out, "ct", ct);
}

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Missing input: " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void fitGcsResidual(const std::filesystem::path& request, const std::filesystem::path& output) {
  // The storage must outlive residualNode, since file nodes refer back into it.
  const cv::FileStorage in = openStrictJson(readText(request));
  cv::FileStorage out("residual.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
  residualNode(in.root(), out);
  writeToolOutput(output, strictJson(out), "Cannot write GCS result");
}

void writeToolOutput(const std::filesystem::path& path, const std::string& bytes, const char* failure) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing first makes buffered write errors show in the stream state; the same test catches a
  // failed open.
  out.flush();
  if (!out) throw std::runtime_error(failure);
}

}  // namespace native_gcs
