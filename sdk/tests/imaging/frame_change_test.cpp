/*
 * Tests two parts of the C interface: deciding whether two frames differ, and drawing the outlines
 * of detected rectangles. The frame tests raise a known number of pixels by a known amount on a
 * flat grey, so count, similarity and mean difference can be worked out by hand. The drawing tests
 * outline shapes on a black canvas and read back single pixels beside and on the lines. In both
 * parts NULL stands for refused input, and results are owned by smart pointers that free them when
 * a test ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "imaging_test_util.h"

using namespace imaging_test;

namespace {

// Hands the result back to the library's own free function. unique_ptr skips the deleter for NULL,
// so a refused call needs no special handling.
struct ResultFree {
  void operator()(folica_frame_change_result* r) const { folica_free_frame_change_result(r); }
};
using ResultPtr = std::unique_ptr<folica_frame_change_result, ResultFree>;

// A grey frame of `size` with the first `changed` pixels (row-major) raised
// by `delta`.
cv::Mat changedFrame(cv::Size size, int changed, int delta) {
  // The base of 100 leaves room for the deltas used here: 100 + 50 = 150 stays within a byte, so
  // no pixel wraps around.
  cv::Mat m(size, CV_8UC1, cv::Scalar(100));
  // With a width of 100, index 999 is row 9, column 99. The count must not exceed the frame's
  // area, or the row index would leave the matrix.
  for (int i = 0; i < changed; ++i) m.at<uint8_t>(i / size.width, i % size.width) += delta;
  return m;
}

TEST(FrameChange, DefaultConfig) {
  const folica_frame_change_config c = folica_create_default_frame_change_config();
  EXPECT_FLOAT_EQ(c.similarity_threshold, 0.95f);
  EXPECT_EQ(c.min_changed_pixels, 1000);
  EXPECT_FLOAT_EQ(c.pixel_threshold, 10.0f);
  // Freeing NULL must be harmless.
  folica_free_frame_change_result(nullptr);
}

// Three rules meet here. A pixel counts only when its difference is strictly above the pixel
// threshold, so 10 does not count and 11 does. The count must reach the minimum of 1000, so 999 is
// too few even at similarity 0.9001. The similarity, 1 - counted / total, must also be strictly
// below its threshold: 1000 of 1000000 gives 0.999, which passes against 1.0 but not against 0.95.
TEST(FrameChange, ThresholdsDecideTheChange) {
  struct Case {
    const char* what;
    cv::Size size;
    int changedPixels;
    int delta;
    float similarityThreshold;
    int expectChanged;
    int expectCount;
    float expectSimilarity;
  } cases[] = {
      {"identical", {50, 40}, 0, 0, 0.95f, 0, 0, 1.0f},
      {"difference equal to the pixel threshold", {100, 100}, 5000, 10, 0.95f, 0, 0, 1.0f},
      {"one above the pixel threshold", {100, 100}, 5000, 11, 0.95f, 1, 5000, 0.5f},
      {"999 changed of 10000", {100, 100}, 999, 50, 0.95f, 0, 999, 0.9001f},
      {"1000 changed of 10000", {100, 100}, 1000, 50, 0.95f, 1, 1000, 0.9f},
      {"similarity 0.999 is not below 0.95", {1000, 1000}, 1000, 50, 0.95f, 0, 1000, 0.999f},
      {"similarity 0.999 is below 1.0", {1000, 1000}, 1000, 50, 1.0f, 1, 1000, 0.999f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImagePtr a = makeImage(changedFrame(c.size, 0, 0), FOLICA_PIXEL_GRAY8);
    ImagePtr b = makeImage(changedFrame(c.size, c.changedPixels, c.delta), FOLICA_PIXEL_GRAY8);
    // The minimum count and the pixel threshold stay at their defaults of 1000 and 10; the table
    // varies only the similarity threshold.
    folica_frame_change_config config = folica_create_default_frame_change_config();
    config.similarity_threshold = c.similarityThreshold;
    ResultPtr r(folica_detect_frame_change(a.get(), b.get(), &config));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->changed, c.expectChanged);
    EXPECT_EQ(r->changed_pixels, c.expectCount);
    EXPECT_FLOAT_EQ(r->similarity, c.expectSimilarity);
    const double total = static_cast<double>(c.size.area());
    // The mean takes in differences too small to be counted. In the second row 5000 pixels differ
    // by 10, so the mean is 5000 x 10 / 10000 = 5 although the count is 0.
    EXPECT_NEAR(r->mean_difference, c.changedPixels * static_cast<double>(c.delta) / total, 1e-4);
  }
}

TEST(FrameChange, ColourFramesCompareTheirGreyAndMismatchesAreRefused) {
  cv::Mat a(20, 20, CV_8UC3, cv::Scalar(50, 50, 50));
  cv::Mat b = a.clone();
  b.at<cv::Vec3b>(3, 3) = cv::Vec3b(150, 50, 50);  // blue +100: grey +11.4
  b.at<cv::Vec3b>(4, 4) = cv::Vec3b(130, 50, 50);  // blue +80: grey +9.1
  ImagePtr ia = makeImage(a, FOLICA_PIXEL_BGR), ib = makeImage(b, FOLICA_PIXEL_RGB);
  folica_frame_change_config config = folica_create_default_frame_change_config();
  // With a minimum of 1 and a similarity threshold of 1.0, one counted pixel is enough: 1 of 400
  // gives 0.9975, which is below 1.0.
  config.min_changed_pixels = 1;
  config.similarity_threshold = 1.0f;
  ResultPtr r(folica_detect_frame_change(ia.get(), ib.get(), &config));
  ASSERT_NE(r, nullptr);
  // ib is RGB, so its pixel reads as red +100 (grey +29.9) and +80 (+23.9).
  EXPECT_EQ(r->changed_pixels, 2);
  EXPECT_EQ(r->changed, 1);

  // The same bytes read as BGR are blue changes. Only the +11.4 pixel passes the threshold of 10,
  // so the count drops from 2 to 1.
  ImagePtr ib2 = makeImage(b, FOLICA_PIXEL_BGR);
  ResultPtr r2(folica_detect_frame_change(ia.get(), ib2.get(), &config));
  ASSERT_NE(r2, nullptr);
  EXPECT_EQ(r2->changed_pixels, 1);

  // BGR against RGB was accepted above, but grey against colour is refused even at equal size. The
  // other frame is one column narrower.
  ImagePtr grey = makeImage(cv::Mat(20, 20, CV_8UC1, cv::Scalar(50)), FOLICA_PIXEL_GRAY8);
  ImagePtr smaller = makeImage(cv::Mat(20, 19, CV_8UC3, cv::Scalar(50)), FOLICA_PIXEL_BGR);
  EXPECT_EQ(folica_detect_frame_change(ia.get(), grey.get(), &config), nullptr);
  EXPECT_EQ(folica_detect_frame_change(ia.get(), smaller.get(), &config), nullptr);
  EXPECT_EQ(folica_detect_frame_change(ia.get(), ia.get(), nullptr), nullptr);
  EXPECT_EQ(folica_detect_frame_change(nullptr, ia.get(), &config), nullptr);
  for (float bad : {NAN, INFINITY}) {
    // Two copies, so that each call carries a single bad field and both checks are exercised
    // separately.
    folica_frame_change_config c1 = config, c2 = config;
    c1.pixel_threshold = bad;
    c2.similarity_threshold = bad;
    EXPECT_EQ(folica_detect_frame_change(ia.get(), ib2.get(), &c1), nullptr);
    EXPECT_EQ(folica_detect_frame_change(ia.get(), ib2.get(), &c2), nullptr);
  }
}

// The count is given apart from the corner list, so a record can hold more corners than it
// declares. Corners not listed stay zero, and the list must fit the fixed corner array.
folica_detected_rect quad(std::initializer_list<folica_point2f> corners, int count) {
  folica_detected_rect r{};
  int i = 0;
  for (const auto& c : corners) r.corners[i++] = c;
  r.corner_count = count;
  return r;
}

TEST(DrawRects, OutlinesInTheImagesOwnColourOrder) {
  folica_rect_detect_config config = folica_create_default_rect_detect_config();
  // One-pixel lines make it possible to tell a column from its neighbour.
  config.line_thickness = 1;
  folica_detected_rect rects[] = {
      quad({{10.9f, 5}, {30, 5}, {30, 25}, {10.9f, 25}}, 4),
      quad({{40, 40}, {55, 40}}, 2),                  // too few corners: nothing
      quad({{40, 2}, {58, 2}, {40, 20}, {0, 0}}, 3),  // closed triangle
  };
  // The result only points at the array, so the records must outlive each draw call.
  folica_detection_result result{rects, 3};

  ImagePtr grey = makeImage(cv::Mat(60, 60, CV_8UC1, cv::Scalar(0)), FOLICA_PIXEL_GRAY8);
  const cv::Mat g = pixels(ImagePtr(folica_draw_rects(grey.get(), &result, &config)).get());
  ASSERT_FALSE(g.empty());
  EXPECT_EQ(g.at<uint8_t>(15, 10), 85);  // (0 + 255 + 0) / 3, x 10.9 drawn at column 10
  // Rounding 10.9 would have put the line here; an empty column 11 proves that coordinates are
  // truncated.
  EXPECT_EQ(g.at<uint8_t>(15, 11), 0);
  EXPECT_EQ(g.at<uint8_t>(15, 30), 85);
  EXPECT_EQ(g.at<uint8_t>(47, 47), 0);
  // The two-corner record would have drawn along row 40 inside this block.
  EXPECT_EQ(cv::countNonZero(g(cv::Rect(38, 38, 22, 22))), 0);
  // The sloping edge from (58, 2) to (40, 20) keeps x + y = 60, so at row 11 it passes column 49.
  EXPECT_EQ(g.at<uint8_t>(11, 49), 85) << "the triangle's closing edge";
  // This edge runs from the third corner back to the first. The stored fourth corner is ignored
  // because the count is 3.
  EXPECT_EQ(g.at<uint8_t>(11, 40), 85);
  EXPECT_EQ(pixels(grey.get()).at<uint8_t>(15, 10), 0) << "the input must stay unchanged";

  // The configured colour is in red, green, blue order, so BGR pixels must read 20, 10, 255.
  config.color[0] = 255;
  config.color[1] = 10;
  config.color[2] = 20;
  ImagePtr bgr = makeImage(cv::Mat(60, 60, CV_8UC3, cv::Scalar(0, 0, 0)), FOLICA_PIXEL_BGR);
  ImagePtr bgra = makeImage(cv::Mat(60, 60, CV_8UC4, cv::Scalar(0, 0, 0, 0)), FOLICA_PIXEL_BGRA);
  EXPECT_EQ(pixels(ImagePtr(folica_draw_rects(bgr.get(), &result, &config)).get()).at<cv::Vec3b>(5, 20),
            cv::Vec3b(20, 10, 255));
  // The canvas has alpha 0, but the outline is written opaque.
  EXPECT_EQ(pixels(ImagePtr(folica_draw_rects(bgra.get(), &result, &config)).get()).at<cv::Vec4b>(5, 20),
            cv::Vec4b(20, 10, 255, 255));
}

TEST(DrawRects, GreyOutlineOfHugeColourValuesSaturates) {
  // The three components' mean is taken in full: summed in 32 bits these
  // would wrap around to 1 and draw black.
  folica_rect_detect_config config = folica_create_default_rect_detect_config();
  // The full sum is 4294967297, one above 2^32. Its mean of about 1431655765 must be clamped to
  // 255.
  config.color[0] = INT32_MAX;
  config.color[1] = INT32_MAX;
  config.color[2] = 3;
  config.line_thickness = 1;
  folica_detected_rect box = quad({{2, 2}, {17, 2}, {17, 17}, {2, 17}}, 4);
  folica_detection_result result{&box, 1};
  ImagePtr grey = makeImage(cv::Mat(20, 20, CV_8UC1, cv::Scalar(0)), FOLICA_PIXEL_GRAY8);
  const cv::Mat g = pixels(ImagePtr(folica_draw_rects(grey.get(), &result, &config)).get());
  ASSERT_FALSE(g.empty());
  EXPECT_EQ(g.at<uint8_t>(2, 10), 255);
  // The mirror case: the mean is far below zero and must clamp to 0, leaving the black canvas
  // without a lit pixel.
  config.color[0] = config.color[1] = INT32_MIN;
  config.color[2] = -3;
  const cv::Mat dark = pixels(ImagePtr(folica_draw_rects(grey.get(), &result, &config)).get());
  ASSERT_FALSE(dark.empty());
  EXPECT_EQ(cv::countNonZero(dark), 0);
}

TEST(DrawRects, RefusesBrokenRecords) {
  ImagePtr img = makeImage(cv::Mat(20, 20, CV_8UC1, cv::Scalar(0)), FOLICA_PIXEL_GRAY8);
  folica_rect_detect_config config = folica_create_default_rect_detect_config();
  folica_detected_rect good = quad({{1, 1}, {10, 1}, {10, 10}, {1, 10}}, 4);
  folica_detected_rect nan = quad({{NAN, 1}, {10, 1}, {10, 10}, {1, 10}}, 4);
  // Finite, but far beyond what an integer pixel coordinate can hold.
  folica_detected_rect huge = quad({{1e20f, 1}, {10, 1}, {10, 10}, {1, 10}}, 4);
  folica_detection_result ok{&good, 1}, noArray{nullptr, 2}, withNan{&nan, 1}, withHuge{&huge, 1};
  EXPECT_EQ(folica_draw_rects(img.get(), &noArray, &config), nullptr);
  EXPECT_EQ(folica_draw_rects(img.get(), &withNan, &config), nullptr);
  EXPECT_EQ(folica_draw_rects(img.get(), &withHuge, &config), nullptr);
  EXPECT_EQ(folica_draw_rects(img.get(), nullptr, &config), nullptr);
  EXPECT_EQ(folica_draw_rects(img.get(), &ok, nullptr), nullptr);
  config.line_thickness = 0;
  EXPECT_EQ(folica_draw_rects(img.get(), &ok, &config), nullptr);
  config.line_thickness = 2;
  // The same image and record draw normally once the thickness is valid, so the refusals above
  // came from the one argument changed in each call.
  ImagePtr drawn(folica_draw_rects(img.get(), &ok, &config));
  ASSERT_NE(drawn, nullptr);
  EXPECT_GT(cv::countNonZero(pixels(drawn.get())), 0);
}

}  // namespace
