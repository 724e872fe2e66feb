/*
 * Evaluates a page surface, stored as piecewise cubic coefficients, into a dense CV_32FC2 map with
 * one (x, y) position per output pixel. The path overloads read the document into memory, parse it
 * and pass it to the FileStorage overload, which does the work; the two-path form then writes the
 * raw floats to disk. Controls are checked before the map is allocated, because the evaluation
 * indexes straight into them. The optional margin pass runs after the parallel loop, since it
 * extrapolates from finished columns.
 */
#include "bookscan/native/observations/surface_rasterization.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/native/process_documents.h"
#include "bookscan/native/surface_fit.h"

namespace {

bool finite(const std::vector<double>& v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

// Replaces a blank side margin by a straight continuation whose step eases
// from the block edge's own step to its row-smoothed value.
void stabilizeBlankMargin(cv::Mat& map, int c, int d, double em, double pitch) {
  // Needs an edge column strictly inside the map and its neighbour in direction d. With c = 0
  // there is no margin to fill and the map stays as it is.
  if (!(c > 0 && c < map.cols - 1 && c + d >= 0 && c + d < map.cols)) return;
  const int r = c + d;
  cv::Mat step(map.rows, 1, CV_32FC2);
  for (int i = 0; i < map.rows; ++i) step.at<cv::Vec2f>(i) = map.at<cv::Vec2f>(i, r) - map.at<cv::Vec2f>(i, c);
  cv::Mat smooth;
  // The step column is one pixel wide, so only the vertical sigma, `pitch`, has an effect: it
  // averages each row's step with its neighbours. Replicated borders keep the first and last rows
  // from being pulled towards zero.
  cv::GaussianBlur(step, smooth, cv::Size(0, 0), 0.1, pitch, cv::BORDER_REPLICATE);
  for (int i = 0; i < map.rows; ++i) {
    const cv::Vec2f base = map.at<cv::Vec2f>(i, c), raw = step.at<cv::Vec2f>(i), sm = smooth.at<cv::Vec2f>(i);
    for (int m = 1; c + m * d >= 0 && c + m * d < map.cols; ++m) {
      // At m = 1 the weight e is 1, so the first margin pixel keeps its own step and no jump
      // appears at the block edge. At m = em + 1 it has dropped to about 0.37, and further out the
      // smoothed step takes over.
      const float e = static_cast<float>(std::exp(-std::pow((m - 1) / em, 2.0)));
      map.at<cv::Vec2f>(i, c + m * d) = base + float(m) * (sm + e * (raw - sm));
    }
  }
}

// A file that cannot be opened gives an empty string, which the caller reports as missing
// controls.
std::string readAll(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  if (file) text << file.rdbuf();
  return text.str();
}

}  // namespace

cv::Mat rasterizeSurface(const cv::FileStorage& controls) {
  const int width = static_cast<int>(controls["width"]);
  const int height = static_cast<int>(controls["height"]);
  const double left = static_cast<double>(controls["left"]);
  const double span = static_cast<double>(controls["span"]);
  const std::vector<double> knots = readNumbers(controls["knots"]);
  const std::vector<double> rows = readNumbers(controls["rows"]);
  const std::vector<double> coefficients = readNumbers(controls["coefficients"]);
  bool valid = width >= 2 && width <= 32766 && height >= 2 && height <= 32766 &&
               static_cast<long long>(width) * height <= 12000000LL && knots.size() >= 8 && std::isfinite(left) &&
               std::isfinite(span) && span > 0 && finite(knots) && finite(rows) && finite(coefficients) &&
               rows.size() >= 2 && rows.front() == 0 && rows.back() == height - 1;
  // Strictly rising row knots are what the upper_bound lookup below relies on.
  for (std::size_t i = 1; valid && i < rows.size(); ++i) valid = rows[i - 1] < rows[i];
  // Eight numbers per control point and row segment: four powers times two coordinates. With 8
  // knots and 3 rows that is 8 * 4 * 2 = 64.
  if (valid) valid = coefficients.size() == 8 * (knots.size() - 4) * (rows.size() - 1);
  if (!valid) throw std::runtime_error("Invalid surface controls");
  const std::size_t K = knots.size();
  bool open = true;
  // Four zeros in front and four ones at the end clamp the spline to its end points; the next loop
  // then demands that no knot span between them is empty.
  for (int i = 0; i < 4; ++i) open = open && knots[i] == 0 && knots[K - 1 - i] == 1;
  for (std::size_t i = 3; open && i + 4 < K; ++i) open = knots[i] < knots[i + 1];
  if (!open) throw std::runtime_error("Expected open cubic knots");
  const int n = static_cast<int>(K) - 4;
  const int R = static_cast<int>(rows.size());
  // Size of one power's block. The cubic block comes first and the constant block last, each
  // ordered by row segment, then control point, then x and y.
  const std::size_t P = 2 * static_cast<std::size_t>(n) * (R - 1);
  std::vector<surface_math::LocalBasis> columns(static_cast<std::size_t>(width));
  // The basis depends on x alone, so it is computed once per column and only read by the parallel
  // rows.
  for (int x = 0; x < width; ++x) columns[x] = surface_math::splineBasis(knots, n, (x - left) / span);
  cv::Mat map(height, width, CV_32FC2);
  cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& range) {
    std::vector<double> points(2 * static_cast<std::size_t>(n), 0.0);
    for (int y = range.start; y < range.end; ++y) {
      // Picks the segment that starts at or above y. For rows {0, 10, 19}, y = 10 gives s = 1 and
      // b = 0, while y = 19 would give 2 and is clamped to 1 with b = 9.
      int s = static_cast<int>(std::upper_bound(rows.begin(), rows.end(), double(y)) - rows.begin()) - 1;
      s = std::min(s, R - 2);
      const double b = y - rows[s];
      for (std::size_t j = 0; j < 2 * static_cast<std::size_t>(n); ++j) {
        const std::size_t at = s * 2 * static_cast<std::size_t>(n) + j;
        points[j] = ((coefficients[at] * b + coefficients[P + at]) * b + coefficients[2 * P + at]) * b +
                    coefficients[3 * P + at];
      }
      cv::Vec2f* out = map.ptr<cv::Vec2f>(y);
      for (int x = 0; x < width; ++x) {
        const auto& lb = columns[x];
        double vx = 0, vy = 0;
        for (int a = 0; a < 4; ++a) {
          vx += lb.weights[a] * points[2 * (lb.first + a)];
          vy += lb.weights[a] * points[2 * (lb.first + a) + 1];
        }
        out[x] = cv::Vec2f(static_cast<float>(vx), static_cast<float>(vy));
      }
    }
  });
  if (!controls["margin_em"].empty()) {
    const double em = static_cast<double>(controls["margin_em"]);
    const double pitch = static_cast<double>(controls["margin_pitch"]);
    // The negated test also rejects NaN, for which each comparison is false.
    if (!(em >= 2 && em <= 200 && pitch >= em && pitch <= 600 && left >= 0 && left + span < width))
      throw std::runtime_error("Invalid margin controls");
    stabilizeBlankMargin(map, static_cast<int>(std::floor(left)), -1, em, pitch);
    stabilizeBlankMargin(map, static_cast<int>(std::ceil(left + span)), +1, em, pitch);
  }
  // Finite coefficients can still overflow when narrowed to float, so the finished map is checked
  // as well.
  if (!cv::checkRange(map, true, nullptr, -DBL_MAX, DBL_MAX)) throw std::runtime_error("Invalid camera map");
  return map;
}

cv::Mat rasterizeSurface(const std::filesystem::path& controls) {
  const std::string text = readAll(controls);
  if (text.empty()) throw std::runtime_error("Missing surface controls");
  const cv::FileStorage document(text, cv::FileStorage::READ | cv::FileStorage::MEMORY);
  return rasterizeSurface(document);
}

void rasterizeSurface(const std::filesystem::path& controls, const std::filesystem::path& output) {
  const cv::Mat map = rasterizeSurface(controls);
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  // Raw row-major floats, 8 bytes per entry and no header: a reader must know the size from
  // elsewhere. One write is enough because a freshly created matrix has no row padding.
  file.write(reinterpret_cast<const char*>(map.data), static_cast<std::streamsize>(map.total() * map.elemSize()));
  if (!file) throw std::runtime_error("Cannot write a valid camera map");
}
