/*
 * Renders synthetic pages of evenly spaced glyphs and runs the whole observation path on them with
 * a real model, once for the legacy route and once for the surface route. The checks cover row and
 * glyph counts, measured sizes, removal of a ruled line and the error text for pages that cannot
 * be used. Helpers draw the page and turn exceptions into strings, and each test creates its own
 * observer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "bookscan/native/observations/native_observations.h"
#include "support/text_render.h"

using namespace native_observation;

namespace {

std::string modelPath() { return std::string(TEST_MODEL_DIR) + "/bookscan_ctc.onnx"; }

// Paper under uneven light with `rows` rows of 国 (`perRow` each) starting
// at `firstBaseline`, `pixels` high, one row every `lineStep` pixels.
cv::Mat page(cv::Size size, int rows, int perRow, int pixels, int firstBaseline, int lineStep) {
  cv::Mat gray(size, CV_8UC1);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x)
      gray.at<uchar>(y, x) = static_cast<uchar>(200 + 30 * std::sin(x * 0.0015) * std::cos(y * 0.001));
  // The renderer is created on the first call and then kept for later pages. The noise comes from
  // OpenCV's shared generator, so exact pixels depend on the pages drawn before; assertions on
  // measured values therefore need tolerances.
  static folica_test::TextRenderer renderer("Noto Sans CJK SC");
  for (int r = 0; r < rows; ++r)
    for (int i = 0; i < perRow; ++i)
      renderer.draw(gray, "\xE5\x9B\xBD", {size.width / 10 + i * pixels * 7 / 5, firstBaseline + r * lineStep}, pixels);
  cv::Mat noise(size, CV_8SC1);
  cv::randn(noise, 0, 3);
  cv::add(gray, noise, gray, cv::noArray(), CV_8U);
  return gray;
}

// Returning a fixed text when nothing is thrown makes a missing error show up as a readable
// mismatch.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(ObserveLegacy, Sizes) {
  // Halving 3200 x 4500 gives 1600 x 2250, and a quarter of that is 400 x 562 with the half pixel
  // dropped. A rule length of 180 is 0.08 of 2250; the same share of 1000 would be 80, yet 160 is
  // expected for the shorter page.
  const LegacySizes s = legacySizes({3200, 4500});
  EXPECT_EQ(s.gray, cv::Size(1600, 2250));
  EXPECT_EQ(s.background, cv::Size(400, 562));
  EXPECT_EQ(s.ruleLength, 180);
  EXPECT_EQ(legacySizes({1600, 1000}).ruleLength, 160);
}

TEST(ObserveLegacy, ReadsRowsAndDropsVerticalRule) {
  cv::Mat gray = page({1600, 1200}, 6, 14, 40, 150, 90);
  // Text ends near x 928 (start 160, 13 advances of 56, one glyph of 40), far left of this line. A
  // row that had absorbed the line would reach about 1500 and fail the limit of 1450.
  cv::line(gray, {1500, 20}, {1500, 1180}, cv::Scalar(40), 3);
  NativeTextObserver observer(modelPath());
  const Observations o = observeLegacy(gray, observer);
  EXPECT_TRUE(o.legacy);
  EXPECT_EQ(o.width, 1600);
  EXPECT_EQ(o.em, 0.0);
  ASSERT_EQ(o.rows.size(), 6u);
  for (const Row& row : o.rows) {
    EXPECT_EQ(row.recognition.characters.size(), 14u);
    EXPECT_EQ(row.glyphs.size(), 14u);
    EXPECT_LT(row.right, 1450);  // the rule neither widens rows nor enters cells
  }
  EXPECT_LT(cv::countNonZero(o.ink.colRange(1495, 1506)), 20);  // only the antialiased caps stay
  EXPECT_FALSE(o.multicolumn);
  EXPECT_ANY_THROW(observeLegacy(cv::Mat(100, 100, CV_32F, cv::Scalar(0)), observer));
}

TEST(ObserveSurface, RowsEmAndPitch) {
  const cv::Mat gray = page({1400, 1000}, 7, 14, 36, 150, 80);
  const cv::Mat coverage(gray.size(), CV_8UC1, cv::Scalar(255));
  NativeTextObserver observer(modelPath());
  const Observations o = observeSurface(gray, coverage, observer);
  EXPECT_FALSE(o.legacy);
  // The result refers to the caller's pixels instead of a copy, so later changes to that image
  // would show in the observations.
  EXPECT_EQ(o.gray.data, gray.data);
  ASSERT_EQ(o.rows.size(), 7u);
  EXPECT_NEAR(o.em, 32, 4);
  EXPECT_NEAR(o.pitch, 80, 1);
  EXPECT_GT(o.threshold, 50);
  for (const Row& row : o.rows) EXPECT_EQ(row.glyphs.size(), 14u);

  // Rows spaced 4 em apart give no pitch; the header row above 3.5 % is no row.
  cv::Mat sparse = page({1400, 1600}, 6, 14, 30, 130, 240);
  // The squares end at y 40, above the limit of 0.035 * 1600 = 56, while the first text baseline
  // is at 130.
  for (int i = 0; i < 6; ++i) cv::rectangle(sparse, cv::Rect(200 + 40 * i, 10, 30, 30), cv::Scalar(30), cv::FILLED);
  const Observations s = observeSurface(sparse, cv::Mat(sparse.size(), CV_8UC1, cv::Scalar(255)), observer);
  EXPECT_EQ(s.pitch, 0.0);
  ASSERT_EQ(s.rows.size(), 6u);
  EXPECT_GT(s.rows[0].top, 0.035 * 1600);
}

TEST(ObserveSurface, Errors) {
  NativeTextObserver observer(modelPath());
  const cv::Mat gray = page({1000, 900}, 3, 12, 36, 150, 100);
  const cv::Mat full(gray.size(), CV_8UC1, cv::Scalar(255));
  // The inputs fail at successive stages: no covered paper, paper without text, then readable text
  // with only three rows.
  EXPECT_EQ(errorOf([&] { observeSurface(gray, cv::Mat(gray.size(), CV_8UC1, cv::Scalar(0)), observer); }),
            "No supported central paper pixels");
  EXPECT_EQ(errorOf([&] { observeSurface(cv::Mat(gray.size(), CV_8UC1, cv::Scalar(210)), full, observer); }),
            "Too little reliable text for row geometry");
  EXPECT_EQ(errorOf([&] { observeSurface(gray, full, observer); }), "Fewer than five reliable text rows");
  try {
    readingGray(gray, cv::Mat(10, 10, CV_8UC1));
    FAIL();
  } catch (const cv::Exception& e) {
    EXPECT_EQ(e.code, -215);
    EXPECT_EQ(e.func, "readingGray");
  }
  // Paper outside the coverage reads 255 and is never ink.
  cv::Mat partial = full.clone();
  partial.colRange(0, 100).setTo(0);
  const cv::Mat reading = readingGray(gray, partial);
  EXPECT_EQ(cv::countNonZero(reading.colRange(0, 100) != 255), 0);
}
