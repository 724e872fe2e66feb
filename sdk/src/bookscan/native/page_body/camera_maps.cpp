/*
 * Builds camera maps, checks them for folds and samples a photograph through them. A normalised
 * grid, given directly or derived from a page surface, is scaled to photograph pixels and resized
 * to the output; render then reads the photograph at those positions and weights colour by paper
 * support. Rendering does not run the fold audit, so a caller that needs it has to call auditMap
 * itself. The outline mask and the saved rasters use the same 8-bit support and coverage scale, 0
 * to 255.
 */
#include "bookscan/native/page_body/camera_maps.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/native/page_body/mixed_page_geometry.h"
#include "bookscan/native/process_documents.h"
#include "imaging/color_document_tone.h"

namespace varnel::bookscan::native_spread {

namespace {

constexpr int kRemapLimit = 32766;
constexpr double kMapElementLimit = 12000000.0;

// Nearest integer, ties to even (cvRound keeps the processor's default
// rounding), clamped to 0..255.
uchar roundedChannel(float value) { return cv::saturate_cast<uchar>(cvRound(value)); }

}  // namespace

PageRasters render(const cv::Mat& image, const cv::Mat& support, const cv::Mat& map) {
  if (image.type() != CV_8UC3 || support.type() != CV_8UC1 || map.type() != CV_32FC2 ||
      support.size() != image.size() || image.cols > kRemapLimit || image.rows > kRemapLimit || map.rows < 2 ||
      map.cols < 2 || map.rows > kRemapLimit || map.cols > kRemapLimit ||
      static_cast<double>(map.rows) * map.cols > kMapElementLimit) {
    throw std::runtime_error("Invalid camera map size or support");
  }
  // Support bytes become weights through a table: 0 gives 0, 128 gives about 0.502 and 255 gives
  // 1.
  std::array<float, 256> weight{};
  for (int v = 0; v < 256; ++v) weight[v] = static_cast<float>(v) / 255.f;

  const int width = image.cols, height = image.rows;
  cv::Mat page(map.size(), CV_8UC3);
  cv::Mat coverage(map.size(), CV_32F);
  // Each worker writes only the output rows of its own range, so no locking is needed.
  cv::parallel_for_(cv::Range(0, map.rows), [&](const cv::Range& rows) {
    for (int r = rows.start; r < rows.end; ++r) {
      const cv::Vec2f* m = map.ptr<cv::Vec2f>(r);
      cv::Vec3b* out = page.ptr<cv::Vec3b>(r);
      float* cov = coverage.ptr<float>(r);
      for (int c = 0; c < map.cols; ++c) {
        // Positions up to one pixel outside the photograph pass the test below, because one of
        // their neighbours can still lie inside. At x = -0.5 half the weight comes from column 0,
        // so coverage fades out instead of stopping abruptly.
        const float x = m[c][0], y = m[c][1];
        // A non-finite entry points nowhere in the photograph.
        if (!std::isfinite(x) || !std::isfinite(y) || x < -1.f || y < -1.f || x >= width || y >= height) {
          out[c] = cv::Vec3b(255, 255, 255);
          cov[c] = 0.f;
          continue;
        }
        // Floor, not truncation: x = -0.5 must give x0 = -1 and fx = 0.5, whereas a cast would
        // give 0 and a negative fraction.
        const int x0 = cvFloor(x), y0 = cvFloor(y);
        const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
        // Neighbours are ordered top-left, top-right, bottom-left, bottom-right. Colours are
        // stored already multiplied by their support weight, so an unsupported neighbour adds
        // neither colour nor weight.
        float w[4] = {0.f, 0.f, 0.f, 0.f};
        float colour[4][3] = {};
        if (x0 >= 0 && y0 >= 0 && x0 + 1 < width && y0 + 1 < height) {
          // All four neighbours inside: the common case, without bounds tests.
          const uchar* s0 = support.ptr<uchar>(y0) + x0;
          const uchar* s1 = support.ptr<uchar>(y0 + 1) + x0;
          const uchar* p0 = image.ptr<uchar>(y0) + 3 * x0;
          const uchar* p1 = image.ptr<uchar>(y0 + 1) + 3 * x0;
          w[0] = weight[s0[0]];
          w[1] = weight[s0[1]];
          w[2] = weight[s1[0]];
          w[3] = weight[s1[1]];
          for (int ch = 0; ch < 3; ++ch) {
            colour[0][ch] = w[0] * p0[ch];
            colour[1][ch] = w[1] * p0[3 + ch];
            colour[2][ch] = w[2] * p1[ch];
            colour[3][ch] = w[3] * p1[3 + ch];
          }
        } else {
          // Bit 0 of k selects the column and bit 1 the row, so k = 2 is (x0, y0 + 1). Neighbours
          // outside the photograph keep weight 0 and are not read.
          for (int k = 0; k < 4; ++k) {
            const int nx = x0 + (k & 1), ny = y0 + (k >> 1);
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            w[k] = weight[support.ptr<uchar>(ny)[nx]];
            const cv::Vec3b& p = image.ptr<cv::Vec3b>(ny)[nx];
            for (int ch = 0; ch < 3; ++ch) colour[k][ch] = w[k] * p[ch];
          }
        }
        const float top = w[0] + fx * (w[1] - w[0]);
        const float bottom = w[2] + fx * (w[3] - w[2]);
        const float cover = top + fy * (bottom - top);
        cov[c] = cover;
        // Without this exit the division below would divide by zero, or by rounding noise, where
        // there is no paper.
        if (cover <= 1e-6f) {
          out[c] = cv::Vec3b(255, 255, 255);
          continue;
        }
        for (int ch = 0; ch < 3; ++ch) {
          const float t = colour[0][ch] + fx * (colour[1][ch] - colour[0][ch]);
          const float b = colour[2][ch] + fx * (colour[3][ch] - colour[2][ch]);
          // Dividing by the interpolated weight restores full brightness. Halfway between a
          // supported pixel of value 200 and an unsupported one, the sum is 100 and the cover 0.5,
          // which gives 200 again; the loss of support shows only in the coverage raster.
          out[c][ch] = roundedChannel((t + fy * (b - t)) / cover);
        }
      }
    }
  });
  PageRasters rasters;
  rasters.page = page;
  cv::cvtColor(page, rasters.gray, cv::COLOR_BGR2GRAY);
  coverage.convertTo(rasters.coverage, CV_8U, 255.0);
  return rasters;
}

double auditMap(const cv::Mat& map) {
  // Tested before the type, since a default-constructed matrix is not CV_32FC2 and would otherwise
  // throw.
  if (map.empty()) return std::numeric_limits<double>::infinity();
  if (map.type() != CV_32FC2) throw std::runtime_error("Invalid camera map");
  for (int r = 0; r < map.rows; ++r) {
    const cv::Vec2f* m = map.ptr<cv::Vec2f>(r);
    for (int c = 0; c < map.cols; ++c) {
      // Written as a negated comparison so that NaN fails too. The whole map is scanned before any
      // cell is measured, so a bad value is reported as invalid and not as a fold.
      if (!(std::abs(static_cast<double>(m[c][0])) <= DBL_MAX) || !(std::abs(static_cast<double>(m[c][1])) <= DBL_MAX))
        throw std::runtime_error("Invalid camera map");
    }
  }
  if (map.rows < 2 || map.cols < 2) return std::numeric_limits<double>::infinity();
  double smallest = std::numeric_limits<double>::infinity();
  for (int i = 0; i + 1 < map.rows; ++i) {
    const cv::Vec2f* row = map.ptr<cv::Vec2f>(i);
    const cv::Vec2f* next = map.ptr<cv::Vec2f>(i + 1);
    for (int j = 0; j + 1 < map.cols; ++j) {
      const double px = row[j][0], py = row[j][1];
      const double rx = row[j + 1][0] - px, ry = row[j + 1][1] - py;
      const double dx = next[j][0] - px, dy = next[j][1] - py;
      // Cross product of the step to the right and the step down, taken at the cell's top-left
      // entry. An identity map gives 1, a map with steps of two pixels gives 4, and a mirrored one
      // gives -1. A collapsed cell gives 0 and counts as folded too.
      const double jacobian = rx * dy - dx * ry;
      if (jacobian <= 0.0) throw FoldedCameraMap();
      smallest = std::min(smallest, jacobian);
    }
  }
  return smallest;
}

cv::Mat sourceCameraGrid(const cv::Mat& grid, cv::Size imageSize, cv::Size outputSize) {
  // Works on a copy, because a cv::Mat passed by const reference still shares its pixels with the
  // caller.
  cv::Mat map = grid.clone();
  if (map.type() == CV_32FC2) {
    // Maps -1 to pixel 0 and +1 to the last pixel: for a width of 101, sx is 50 and a grid value
    // of 0 lands on 50.
    const float sx = 0.5f * static_cast<float>(imageSize.width - 1);
    const float sy = 0.5f * static_cast<float>(imageSize.height - 1);
    for (int r = 0; r < map.rows; ++r) {
      cv::Vec2f* m = map.ptr<cv::Vec2f>(r);
      for (int c = 0; c < map.cols; ++c) m[c] = cv::Vec2f((m[c][0] + 1.f) * sx, (m[c][1] + 1.f) * sy);
    }
  }
  return resizeCameraMap(map, outputSize);
}

cv::Mat physicalCameraMap(const BookPageSurface& surface, cv::Size imageSize, cv::Size outputSize) {
  // The first two arguments are an empty matrix and the identity, so the result varies only with
  // the surface and the image size.
  const BoundaryGridResult physical = constrainPageGrid(cv::Mat(), cv::Matx33d::eye(), imageSize, surface);
  return sourceCameraGrid(physical.grid, imageSize, outputSize);
}

cv::Mat sourceMask(const cv::FileNode& outline, const cv::Mat& support) {
  std::vector<cv::Point> polygon;
  if (!outline.isSeq()) throw std::runtime_error("Invalid source outline");
  for (const cv::FileNode& point : outline) {
    const auto number = [](const cv::FileNode& n) { return n.isReal() || n.isInt(); };
    if (!point.isSeq() || point.size() < 2 || !number(point[0]) || !number(point[1])) {
      throw std::runtime_error("Invalid source outline");
    }
    const double x = static_cast<double>(point[0]), y = static_cast<double>(point[1]);
    // The bound keeps cvRound well within int. Points outside the image are still accepted, and
    // fillPoly clips them.
    if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 100000.0 || std::abs(y) > 100000.0)
      throw std::runtime_error("Invalid source outline");
    polygon.emplace_back(cvRound(x), cvRound(y));
  }
  if (polygon.size() != 964) throw std::runtime_error("Incomplete source outline");
  cv::Mat mask = cv::Mat::zeros(support.size(), CV_8U);
  cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{polygon}, cv::Scalar(255), cv::LINE_8);
  cv::Mat masked;
  // The polygon is filled with 255, all bits set, so the AND keeps intermediate support values
  // inside the outline unchanged and clears the rest.
  cv::bitwise_and(mask, support, masked);
  return masked;
}

cv::Mat makeReadingGray(const cv::Mat& gray, const cv::Mat& coverage) {
  return folica::document_tone::normalizePaper(gray, coverage);
}

void saveRasters(const std::filesystem::path& folder, const PageRasters& rasters) {
  saveImage(folder / "page.png", rasters.page);
  saveImage(folder / "gray.png", rasters.gray);
  saveImage(folder / "coverage.png", rasters.coverage);
}

}  // namespace varnel::bookscan::native_spread
