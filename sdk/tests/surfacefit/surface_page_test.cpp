#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bookscan/native/native_math.h"
#include "bookscan/native/observations/native_observations.h"
#include "bookscan/native/process_documents.h"
#include "bookscan/native/observations/surface_fit_v3.h"
#include "bookscan/native/observations/surface_rasterization.h"
#include "support/text_render.h"
#include "surface_page.h"

using namespace native_observation;

namespace {

constexpr int kPixels = 36;
constexpr int kAdvance = 50;
constexpr int kPerRow = 16;
constexpr int kLeft = 150;

// Baseline of row r at column x: rows 80 pixels apart, each bowed and
// tilted by its own amount, as a page curling away from the camera leaves
// them after a coarse flattening.
double baseline(int r, double x) {
  const double bow = 7.0 + 2.0 * (r % 3), tilt = 0.006 * (r % 2 ? 1 : -1);
  const double u = (x - 543) / 400;
  return 200 + 80 * r - bow * u * u + tilt * (x - 543);
}

// Paper under uneven light with noise, JPEG-compressed, each 国 upright on
// its own baseline.
cv::Mat bentPage(int rows) {
  const cv::Size size(1400, 1100);
  cv::Mat gray(size, CV_8UC1);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x)
      gray.at<uchar>(y, x) = cv::saturate_cast<uchar>(208 + 28 * std::sin(x * 0.0017 + 0.4) * std::cos(y * 0.0013));
  static folica_test::TextRenderer renderer("Noto Sans CJK SC");
  for (int r = 0; r < rows; ++r)
    for (int i = 0; i < kPerRow; ++i) {
      const int x = kLeft + i * kAdvance;
      renderer.draw(gray, "\xE5\x9B\xBD", {x, static_cast<int>(std::lround(baseline(r, x + kPixels / 2.0)))},
                    kPixels);
    }
  surface_page::sensorNoise(gray, 3, 77);
  std::vector<uchar> jpeg;
  cv::imencode(".jpg", gray, jpeg, {cv::IMWRITE_JPEG_QUALITY, 90});
  return cv::imdecode(jpeg, cv::IMREAD_GRAYSCALE);
}

// Ink centroid row of the glyph around (x, y) in a window of one em.
double inkCentre(const cv::Mat& gray, double x, double y) {
  const cv::Rect window(static_cast<int>(x - kPixels * 0.6), static_cast<int>(y - kPixels * 0.8),
                        static_cast<int>(kPixels * 1.2), static_cast<int>(kPixels * 1.6));
  const cv::Mat ink = gray(window & cv::Rect(0, 0, gray.cols, gray.rows)) < 120;
  const cv::Moments m = cv::moments(ink, true);
  return m.m00 > 0 ? window.y + m.m01 / m.m00 : std::nan("");
}

double spread(const std::vector<double>& v) {
  return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
}

}  // namespace

TEST(SurfacePage, BentRowsComeOutStraight) {
  const int rows = 9;
  const cv::Mat gray = bentPage(rows);
  const cv::Mat coverage(gray.size(), CV_8UC1, cv::Scalar(255));
  NativeTextObserver observer(std::string(TEST_MODEL_DIR) + "/bookscan_ctc.onnx");
  const Observations o = observeSurface(gray, coverage, observer);
  ASSERT_EQ(o.rows.size(), static_cast<std::size_t>(rows));
  cv::FileStorage in("in.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
  writeSurfaceInput(o, 1, in);
  const cv::FileStorage input = openStrictJson(strictJson(in));

  cv::FileStorage out("surface.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
  fitSurface(input, surface_page::identityChart(gray.size()), gray, coverage, out);
  const cv::FileStorage doc = openStrictJson(strictJson(out));
  EXPECT_EQ(static_cast<int>(doc["layout"]["text_rows"]), rows);
  const cv::Mat map = rasterizeSurface(doc);
  cv::Mat flat;
  cv::remap(gray, flat, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));

  // Every row's glyph centres: spread along the row on the page and on the
  // flattened output, where each row sits on its target.
  const std::vector<double> targets = readNumbers(doc["layout"]["row_targets"]);
  const double shift = static_cast<double>(doc["left"]) - readNumbers(doc["layout"]["chart_text_bounds"])[0];
  ASSERT_EQ(targets.size(), static_cast<std::size_t>(rows));
  double before = 1e9, after = 0, widest = 0, offTarget = 0;
  for (int r = 0; r < rows; ++r) {
    std::vector<double> page, output;
    for (int i = 0; i < kPerRow; ++i) {
      const double x = kLeft + i * kAdvance + kPixels / 2.0;
      page.push_back(inkCentre(gray, x, baseline(r, x) - kPixels * 0.4));
      output.push_back(inkCentre(flat, x + shift, targets[r]));
    }
    before = std::min(before, native_math::deviation(page));
    after = std::max(after, native_math::deviation(output));
    widest = std::max(widest, spread(output));
    std::vector<double> sorted = output;
    std::sort(sorted.begin(), sorted.end());
    offTarget = std::max(offTarget, std::abs(sorted[kPerRow / 2] - targets[r]));
  }
  // Glyphs sit on whole-pixel baselines, so even a straight row shows a
  // deviation of about 0.3 pixels.
  EXPECT_GT(before, 2.4);
  EXPECT_LT(after, 0.7);
  EXPECT_LT(widest, 0.07 * o.em);
  // The row evidence is the glyphs' reference points, which sit within a
  // few pixels of their ink centre.
  EXPECT_LT(offTarget, 0.15 * o.em);
}
