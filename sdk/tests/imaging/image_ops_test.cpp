/*
 * Checks the geometric image functions, the merges and two colour operations against hand-computed
 * pixels, against OpenCV's own result, or against the same call in another colour order. Inputs
 * are built from patterns, flat colours or short byte rows and held in ImagePtr, as are the
 * results. NULL is the answer to refused arguments, and several tests compare the input again
 * afterwards to prove it was only read. Near the end a table of callables runs shared format rules
 * over seven functions; a function added there must accept the 64 x 48 images those tests use.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

#include <opencv2/imgproc.hpp>

#include "imaging/image_processor.h"
#include "imaging_test_util.h"

using namespace imaging_test;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Sizes are cut down, not rounded: 101 x 0.5 = 50.5 gives 50, and 51 x 0.5 = 25.5 gives 25. A side
// that truncates to 0, such as 100 x 0.001, is refused, as are factors that are zero, negative or
// not finite.
TEST(ZoomImage, OutputSizeTruncatesTheScaledSize) {
  struct Case {
    int w, h;
    float factor;
    int outW, outH;  // 0: refused
  } cases[] = {
      {101, 51, 0.5f, 50, 25},   {10, 10, 2.5f, 25, 25},     {7, 3, 1.0f, 7, 3},
      {100, 100, 0.001f, 0, 0},  {100, 100, 0.0f, 0, 0},     {100, 100, -2.0f, 0, 0},
      {100, 100, kNaN, 0, 0},    {100, 100, kInf, 0, 0},     {100, 100, 1e30f, 0, 0},
      // 100000 x 100000 x 3 bytes is past the largest image: refused before
      // any resampling is attempted.
      {100, 100, 1000.0f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " by " << c.factor);
    ImagePtr in = makeImage(pattern(c.w, c.h, CV_8UC3), FOLICA_PIXEL_BGR);
    ImagePtr out(folica_zoom_image(in.get(), c.factor));
    if (c.outW == 0) {
      EXPECT_EQ(out, nullptr);
      // A refused case has no image to measure, so the size check below must not be reached.
      continue;
    }
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(pixels(out.get()).size(), cv::Size(c.outW, c.outH));
  }
}

TEST(ZoomImage, FactorOneIsAnIdenticalCopyAndEnlargingIsBicubic) {
  const cv::Mat src = pattern(31, 17, CV_8UC4);
  ImagePtr in = makeImage(src, FOLICA_PIXEL_BGRA);
  ImagePtr same1(folica_zoom_image(in.get(), 1.0f));
  EXPECT_TRUE(same(pixels(same1.get()), src));

  // The pattern is 31 x 17, so doubling gives the 62 x 34 used for the reference.
  ImagePtr big(folica_zoom_image(in.get(), 2.0f));
  cv::Mat expected;
  cv::resize(src, expected, cv::Size(62, 34), 0, 0, cv::INTER_CUBIC);
  EXPECT_TRUE(same(pixels(big.get()), expected));
}

// Positive angles turn counter-clockwise, and angles a full turn apart must give the same pixels:
// 450 and -270 both equal 90. These turns only move pixels, so exact comparison is possible.
TEST(RotateImage, QuarterTurnsAreExact) {
  const cv::Mat src = pattern(200, 100, CV_8UC3);
  ImagePtr in = makeImage(src, FOLICA_PIXEL_BGR);
  auto rotated = [&](double angle) {
    ImagePtr out(folica_rotate_image(in.get(), angle));
    return pixels(out.get());
  };
  const cv::Mat r90 = rotated(90);
  ASSERT_EQ(r90.size(), cv::Size(100, 200));
  // Counter-clockwise: the input's top-right pixel lands at the top-left.
  EXPECT_EQ(r90.at<cv::Vec3b>(0, 0), src.at<cv::Vec3b>(0, 199));
  // The top-left pixel of the input goes to the bottom-left, the last of the 200 output rows.
  EXPECT_EQ(r90.at<cv::Vec3b>(199, 0), src.at<cv::Vec3b>(0, 0));

  const cv::Mat r270 = rotated(270);
  EXPECT_TRUE(same(rotated(-90), r270));
  // A clockwise quarter turn brings the bottom-left pixel to the top-left.
  EXPECT_EQ(r270.at<cv::Vec3b>(0, 0), src.at<cv::Vec3b>(99, 0));
  EXPECT_TRUE(same(rotated(450), r90));
  EXPECT_TRUE(same(rotated(-270), r90));
  EXPECT_TRUE(same(rotated(360), src));
  // A huge exact multiple keeps its quarter count instead of overflowing.
  EXPECT_TRUE(same(rotated(9e18), src));
  // 180 and -180 are the same half turn, which brings the bottom-right pixel to the top-left.
  const cv::Mat r180 = rotated(-180);
  EXPECT_EQ(r180.at<cv::Vec3b>(0, 0), src.at<cv::Vec3b>(99, 199));

  // Larger than one tile of the quarter-turn copy, with ragged edge tiles.
  const cv::Mat large = pattern(301, 259, CV_8UC4);
  ImagePtr big = makeImage(large, FOLICA_PIXEL_BGRA);
  // OpenCV names its turns by direction, so the negative angle pairs with the clockwise code.
  for (auto [angle, code] : {std::pair{90.0, cv::ROTATE_90_COUNTERCLOCKWISE}, std::pair{-90.0, cv::ROTATE_90_CLOCKWISE},
                             std::pair{180.0, cv::ROTATE_180}}) {
    cv::Mat expected;
    cv::rotate(large, expected, code);
    EXPECT_TRUE(same(pixels(ImagePtr(folica_rotate_image(big.get(), angle)).get()), expected)) << angle;
  }
}

// The canvas grows to hold the whole turned picture, with its size truncated: 100 x 100 at 45
// degrees needs 141.4 and gets 141. The sign of the angle does not affect the size, so 30 and -30
// both give 223 x 187.
TEST(RotateImage, OtherAnglesGrowTheCanvasWithBlackCorners) {
  struct Case {
    int w, h;
    double angle;
    int outW, outH;
  } cases[] = {
      {100, 100, 45, 141, 141},
      {200, 100, 90.000001, 100, 200},
      {200, 100, 30, 223, 187},  // 200cos30+100sin30 = 223.2, 200sin30+100cos30 = 186.6
      {200, 100, -30, 223, 187},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    const cv::Mat src(c.h, c.w, CV_8UC4, cv::Scalar(200, 150, 100, 255));
    ImagePtr in = makeImage(src, FOLICA_PIXEL_BGRA);
    const cv::Mat out = pixels(ImagePtr(folica_rotate_image(in.get(), c.angle)).get());
    ASSERT_EQ(out.size(), cv::Size(c.outW, c.outH));
    // On a flat picture interpolation cannot change the colour, so the middle must match exactly,
    // alpha included.
    EXPECT_EQ(out.at<cv::Vec4b>(out.rows / 2, out.cols / 2), cv::Vec4b(200, 150, 100, 255));
    // Just past a quarter turn the picture almost fills the canvas, so its corner is not expected
    // to be blank.
    if (c.angle != 90.000001) {
      // The uncovered corner has alpha 0 as well, so it is transparent black.
      EXPECT_EQ(out.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 0, 0));
    }
  }
  ImagePtr in = makeImage(pattern(10, 10, CV_8UC1), FOLICA_PIXEL_GRAY8);
  EXPECT_EQ(folica_rotate_image(in.get(), std::nan("")), nullptr);
  EXPECT_EQ(folica_rotate_image(in.get(), INFINITY), nullptr);
}

TEST(CropRect, TakesTheBlockInsideTheImageOnly) {
  const cv::Mat src = pattern(40, 30, CV_8UC3);
  ImagePtr in = makeImage(src, FOLICA_PIXEL_BGR);
  EXPECT_TRUE(same(pixels(ImagePtr(folica_crop_rect(in.get(), 0, 0, 40, 30)).get()), src));
  EXPECT_TRUE(same(pixels(ImagePtr(folica_crop_rect(in.get(), 5, 6, 10, 4)).get()), src(cv::Rect(5, 6, 10, 4))));
  // Each row breaks one condition. 31 + 10 = 41 passes the width of 40, and 21 + 10 = 31 passes
  // the height of 30. In the last two, adding the offset to INT_MAX would overflow an int, so the
  // bounds check has to hold without that wrapped sum.
  const int refused[][4] = {{-1, 0, 10, 10}, {0, -1, 10, 10}, {0, 0, 0, 10},      {0, 0, 10, 0},
                            {31, 0, 10, 10}, {0, 21, 10, 10}, {1, 0, INT_MAX, 1}, {0, 1, 1, INT_MAX}};
  for (const auto& r : refused) {
    SCOPED_TRACE(testing::Message() << r[0] << "," << r[1] << "," << r[2] << "," << r[3]);
    EXPECT_EQ(folica_crop_rect(in.get(), r[0], r[1], r[2], r[3]), nullptr);
  }
  EXPECT_TRUE(same(pixels(in.get()), src)) << "the input must stay unchanged";
}

// Corners run from top-left clockwise. Without a usable requested size, the width is the longer of
// the top and bottom edges and the height the longer of the left and right ones, both truncated.
TEST(CropPerspective, SizeFromTheLongerEdgesAndWhiteOutside) {
  const cv::Mat src = pattern(200, 120, CV_8UC3);
  ImagePtr in = makeImage(src, FOLICA_PIXEL_BGR);
  const folica_point2f rect[4] = {{10, 10}, {110, 10}, {110, 60}, {10, 60}};
  const cv::Mat axis = pixels(ImagePtr(folica_crop_perspective(in.get(), rect, 0, 0)).get());
  ASSERT_EQ(axis.size(), cv::Size(100, 50));
  // The first corner maps exactly onto the first output pixel, with no half-pixel shift.
  EXPECT_EQ(axis.at<cv::Vec3b>(0, 0), src.at<cv::Vec3b>(10, 10));

  // A requested size counts only when both numbers are positive. 0 by 10 is ignored as a whole,
  // giving the measured 44 x 41, while 12 by 7 is used as it stands. The bottom edge is sqrt(40² +
  // 20²) = 44.7 and the right one sqrt(10² + 40²) = 41.2.
  struct Case {
    folica_point2f c[4];
    int w, h;
    cv::Size expected;
  } cases[] = {
      // top 30, bottom 44.7, left 20, right 41.2
      {{{0, 0}, {30, 0}, {40, 40}, {0, 20}}, 0, 10, {44, 41}},
      {{{0, 0}, {30, 0}, {40, 40}, {0, 20}}, 12, 7, {12, 7}},
      {{{10, 10}, {110, 10}, {110, 60}, {10, 60}}, -5, 0, {100, 50}},
  };
  for (const Case& c : cases) {
    ImagePtr out(folica_crop_perspective(in.get(), c.c, c.w, c.h));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(pixels(out.get()).size(), c.expected);
  }

  // Three quarters of this square lie outside the image. Output pixel (2, 2) comes from about
  // (-48, -48), so it must be the white fill.
  const folica_point2f outside[4] = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};
  const cv::Mat white = pixels(ImagePtr(folica_crop_perspective(in.get(), outside, 0, 0)).get());
  ASSERT_EQ(white.size(), cv::Size(100, 100));
  EXPECT_EQ(white.at<cv::Vec3b>(2, 2), cv::Vec3b(255, 255, 255));

  const folica_point2f point[4] = {{5, 5}, {5, 5}, {5, 5}, {5, 5}};
  const folica_point2f nan[4] = {{kNaN, 0}, {10, 0}, {10, 10}, {0, 10}};
  const folica_point2f inf[4] = {{0, 0}, {kInf, 0}, {10, 10}, {0, 10}};
  const folica_point2f huge[4] = {{0, 0}, {1e20f, 0}, {1e20f, 1e20f}, {0, 1e20f}};
  EXPECT_EQ(folica_crop_perspective(in.get(), point, 0, 0), nullptr);  // size 0
  // A valid size is requested here, so the refusal comes from the corner values and not from a
  // failed measurement.
  EXPECT_EQ(folica_crop_perspective(in.get(), nan, 10, 10), nullptr);
  EXPECT_EQ(folica_crop_perspective(in.get(), inf, 10, 10), nullptr);
  EXPECT_EQ(folica_crop_perspective(in.get(), huge, 0, 0), nullptr);
  // Good corners do not help when the requested output is too large.
  EXPECT_EQ(folica_crop_perspective(in.get(), rect, 100000, 100000), nullptr);
  EXPECT_EQ(folica_crop_perspective(in.get(), nullptr, 10, 10), nullptr);
}

TEST(MergeImages, SmallerImageIsCentredOnItsTopLeftColour) {
  cv::Mat a = pattern(100, 50, CV_8UC3);
  // A colour of its own makes the padding recognisable. It has to be set before the image is made
  // from the matrix.
  a.at<cv::Vec3b>(0, 0) = cv::Vec3b(1, 2, 3);
  cv::Mat b = pattern(40, 81, CV_8UC3);
  ImagePtr ia = makeImage(a, FOLICA_PIXEL_BGR), ib = makeImage(b, FOLICA_PIXEL_BGR);

  const cv::Mat h = pixels(ImagePtr(folica_merge_horizontal(ia.get(), ib.get())).get());
  ASSERT_EQ(h.size(), cv::Size(140, 81));
  // 31 extra rows: 15 above, 16 below.
  EXPECT_EQ(h.at<cv::Vec3b>(14, 50), cv::Vec3b(1, 2, 3));
  // The picture starts at row 15, since (81 - 50) / 2 truncates to 15, and ends before row 65,
  // where the lower padding begins.
  EXPECT_TRUE(same(h(cv::Rect(0, 15, 100, 50)), a));
  EXPECT_EQ(h.at<cv::Vec3b>(65, 50), cv::Vec3b(1, 2, 3));
  EXPECT_EQ(h.at<cv::Vec3b>(80, 99), cv::Vec3b(1, 2, 3));
  EXPECT_TRUE(same(h(cv::Rect(100, 0, 40, 81)), b));

  // The order of arguments is the order on the canvas, so the narrower picture is now on top and
  // its own corner colour fills both sides.
  const cv::Mat v = pixels(ImagePtr(folica_merge_vertical(ib.get(), ia.get())).get());
  ASSERT_EQ(v.size(), cv::Size(100, 131));
  // b is 60 narrower: 30 columns each side in b's own top-left colour.
  EXPECT_EQ(v.at<cv::Vec3b>(5, 29), b.at<cv::Vec3b>(0, 0));
  EXPECT_TRUE(same(v(cv::Rect(30, 0, 40, 81)), b));
  EXPECT_EQ(v.at<cv::Vec3b>(5, 70), b.at<cv::Vec3b>(0, 0));
  EXPECT_TRUE(same(v(cv::Rect(0, 81, 100, 50)), a));

  // Alpha is part of the padding colour.
  cv::Mat ta(2, 2, CV_8UC4, cv::Scalar(9, 8, 7, 6)), tb(4, 2, CV_8UC4, cv::Scalar(0, 0, 0, 255));
  ImagePtr qa = makeImage(ta, FOLICA_PIXEL_BGRA), qb = makeImage(tb, FOLICA_PIXEL_BGRA);
  const cv::Mat q = pixels(ImagePtr(folica_merge_horizontal(qa.get(), qb.get())).get());
  // Two missing rows split evenly: row 0 is padding above the smaller picture and row 3 is padding
  // below it.
  EXPECT_EQ(q.at<cv::Vec4b>(0, 0), cv::Vec4b(9, 8, 7, 6));
  EXPECT_EQ(q.at<cv::Vec4b>(3, 1), cv::Vec4b(9, 8, 7, 6));

  ImagePtr grey = makeImage(pattern(10, 10, CV_8UC1), FOLICA_PIXEL_GRAY8);
  EXPECT_EQ(folica_merge_horizontal(grey.get(), ia.get()), nullptr);
  EXPECT_EQ(folica_merge_vertical(ia.get(), nullptr), nullptr);
}

// BGR and RGB may be merged. The result takes the first image's format, and the second image's red
// and blue are swapped to fit.
TEST(MergeImages, ColourOrderFollowsTheFirstImage) {
  const cv::Mat bgr(2, 2, CV_8UC3, cv::Scalar(1, 2, 3));
  const cv::Mat rgb(2, 2, CV_8UC3, cv::Scalar(10, 20, 30));  // red 10, blue 30
  ImagePtr a = makeImage(bgr, FOLICA_PIXEL_BGR), b = makeImage(rgb, FOLICA_PIXEL_RGB);

  ImagePtr ab(folica_merge_horizontal(a.get(), b.get()));
  ASSERT_NE(ab, nullptr);
  folica_image_lease lease{};
  ASSERT_EQ(folica_image_acquire_view(ab.get(), &lease), FOLICA_OK);
  EXPECT_EQ(lease.view.format, FOLICA_PIXEL_BGR);
  // The lease is given back before the same struct is used for the next image.
  folica_image_release_view(&lease);
  const cv::Mat m = pixels(ab.get());
  EXPECT_EQ(m.at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3));
  // Column 2 is the first column of the second picture: red 10 and blue 30 now stand in blue,
  // green, red order.
  EXPECT_EQ(m.at<cv::Vec3b>(0, 2), cv::Vec3b(30, 20, 10));

  ImagePtr ba(folica_merge_horizontal(b.get(), a.get()));
  ASSERT_EQ(folica_image_acquire_view(ba.get(), &lease), FOLICA_OK);
  EXPECT_EQ(lease.view.format, FOLICA_PIXEL_RGB);
  folica_image_release_view(&lease);
  const cv::Mat n = pixels(ba.get());
  EXPECT_EQ(n.at<cv::Vec3b>(0, 0), cv::Vec3b(10, 20, 30));
  // Here the BGR pixel 1, 2, 3 is the one converted, so it reads 3, 2, 1 in RGB order.
  EXPECT_EQ(n.at<cv::Vec3b>(0, 2), cv::Vec3b(3, 2, 1));
}

// 1-bit rows as byte lists; bits after a row's last pixel are 0 in the
// inputs so that copying them would show.
ImagePtr monoImage(int width, const std::vector<std::vector<uint8_t>>& rows) {
  // The width is in pixels but the rows are in bytes: 10 pixels need 2 bytes. Each list should
  // fill its row exactly, because the copy does not check the length against the stride.
  ImagePtr image(folica::allocateMonoImage(width, static_cast<int>(rows.size())));
  for (size_t r = 0; r < rows.size(); ++r)
    std::copy(rows[r].begin(), rows[r].end(), image->data + image->stride * r);
  return image;
}

// Takes whole rows up to the stride, so the bits after the last pixel are compared too.
std::vector<std::vector<uint8_t>> monoRows(const folica_image* image) {
  std::vector<std::vector<uint8_t>> rows;
  for (int r = 0; r < image->height; ++r)
    rows.emplace_back(image->data + image->stride * r, image->data + image->stride * (r + 1));
  return rows;
}

TEST(MergeImages, OneBitPagesKeepTheirBitsOnAWhiteCanvas) {
  using Rows = std::vector<std::vector<uint8_t>>;
  // a: 10 wide, 3 rows, all black; b: 7 wide, 2 rows, pixels 0101010 (its
  // last pixel black, so a bit lost when it crosses a byte shows).
  ImagePtr a = monoImage(10, {{0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}});
  // A set bit is white, and the highest bit is the leftmost pixel. 0x54 is 01010100: seven pixels
  // followed by one unused 0 bit.
  ImagePtr b = monoImage(7, {{0x54}, {0x54}});
  // In the top rows ten black bits are followed by 0101010 and seven white bits: 00000000 00010101
  // 01111111, which is 00 15 7F.
  ImagePtr h(folica_merge_horizontal(a.get(), b.get()));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->format, FOLICA_PIXEL_MONO1);
  EXPECT_EQ(h->width, 17);
  EXPECT_EQ(h->height, 3);
  // b (centred at row 0) starts at bit 2 of byte 1; the 7 bits after the
  // last pixel stay white, and so does row 2 where b is absent.
  EXPECT_EQ(monoRows(h.get()), (Rows{{0x00, 0x15, 0x7F}, {0x00, 0x15, 0x7F}, {0x00, 0x3F, 0xFF}}));

  // The wider picture's unused bits were 0 in the input and must turn white, so its second byte
  // becomes 00111111 = 3F. The narrow rows become 1, then 0101010, which is AA.
  ImagePtr v(folica_merge_vertical(a.get(), b.get()));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->width, 10);
  EXPECT_EQ(v->height, 5);
  // b at column (10 - 7) / 2 = 1: bit 0 white, bits 1..7 = 0101010, 8..9 white.
  EXPECT_EQ(monoRows(v.get()),
            (Rows{{0x00, 0x3F}, {0x00, 0x3F}, {0x00, 0x3F}, {0xAA, 0xFF}, {0xAA, 0xFF}}));

  // Byte-aligned widths copy whole bytes.
  ImagePtr c = monoImage(16, {{0x12, 0x34}});
  ImagePtr d = monoImage(8, {{0x56}, {0x78}});
  // The first picture has one row and the second two. The spare row goes below, since 1 / 2
  // truncates to 0, and is filled with white bytes.
  ImagePtr cd(folica_merge_horizontal(c.get(), d.get()));
  EXPECT_EQ(monoRows(cd.get()), (Rows{{0x12, 0x34, 0x56}, {0xFF, 0xFF, 0x78}}));

  ImagePtr colour = makeImage(pattern(4, 4, CV_8UC3), FOLICA_PIXEL_BGR);
  // One-bit and colour images do not mix, whichever comes first.
  EXPECT_EQ(folica_merge_horizontal(a.get(), colour.get()), nullptr);
  EXPECT_EQ(folica_merge_vertical(colour.get(), a.get()), nullptr);
}

// Every single-image function, as one callable, for the shared rules.
struct SingleImageFunction {
  const char* name;
  // The returned image belongs to the caller, so results are wrapped in an ImagePtr.
  std::function<folica_image*(const folica_image*)> call;
};

// The arguments are static because the lambdas capture nothing and run after this function has
// returned. The result record also keeps a pointer to the rectangle, so both must stay alive.
std::vector<SingleImageFunction> singleImageFunctions() {
  static const folica_point2f corners[4] = {{3, 4}, {50, 2}, {55, 40}, {1, 38}};
  static folica_detected_rect rect{0.0f, {{5, 5}, {40, 5}, {40, 30}, {5, 30}}, 4};
  static folica_detection_result rects{&rect, 1};
  static folica_rect_detect_config rectConfig = folica_create_default_rect_detect_config();
  static folica_watermark_config mark = [] {
    // Red and blue are far apart in the mark's colour, so drawing it in the wrong channel order
    // would show.
    folica_watermark_config c = folica_create_default_watermark_config("Wm");
    c.color[0] = 250;
    c.color[1] = 100;
    c.color[2] = 0;
    c.position = 5;
    return c;
  }();
  return {
      {"zoom", [](const folica_image* i) { return folica_zoom_image(i, 0.5f); }},
      {"rotate", [](const folica_image* i) { return folica_rotate_image(i, 33.0); }},
      {"crop", [](const folica_image* i) { return folica_crop_rect(i, 2, 3, 20, 10); }},
      {"perspective", [](const folica_image* i) { return folica_crop_perspective(i, corners, 0, 0); }},
      {"draw_rects", [](const folica_image* i) { return folica_draw_rects(i, &rects, &rectConfig); }},
      {"edge_repair", [](const folica_image* i) { return folica_edge_repair(i); }},
      {"watermark", [](const folica_image* i) { return folica_watermark_image(i, &mark); }},
  };
}

// Both inputs hold the same picture in opposite channel order. Swapping the RGB result back must
// give exactly the BGR result, which also proves that drawn colours follow the image's format.
TEST(SingleImageFunctions, RgbInGivesTheBgrResultInRgbOrder) {
  const cv::Mat bgr = pattern(64, 48, CV_8UC3);
  ImagePtr inBgr = makeImage(bgr, FOLICA_PIXEL_BGR);
  ImagePtr inRgb = makeImage(swapRB(bgr), FOLICA_PIXEL_RGB);
  for (const auto& f : singleImageFunctions()) {
    SCOPED_TRACE(f.name);
    ImagePtr fromBgr(f.call(inBgr.get()));
    ImagePtr fromRgb(f.call(inRgb.get()));
    ASSERT_NE(fromBgr, nullptr);
    ASSERT_NE(fromRgb, nullptr);
    EXPECT_EQ(fromBgr->format, FOLICA_PIXEL_BGR);
    EXPECT_EQ(fromRgb->format, FOLICA_PIXEL_RGB);
    // Rows are packed without padding bytes.
    EXPECT_EQ(fromRgb->stride, fromRgb->width * 3);
    EXPECT_TRUE(same(swapRB(pixels(fromRgb.get())), pixels(fromBgr.get())));
  }
  EXPECT_TRUE(same(pixels(inRgb.get()), swapRB(bgr))) << "the caller's image must stay unchanged";
}

// Grey and BGRA must come back in their own format, while one-bit images and NULL are refused by
// each function in the table.
TEST(SingleImageFunctions, KeepGreyAndBgraAndRefuseOneBitOrNull) {
  ImagePtr grey = makeImage(pattern(64, 48, CV_8UC1), FOLICA_PIXEL_GRAY8);
  ImagePtr bgra = makeImage(pattern(64, 48, CV_8UC4), FOLICA_PIXEL_BGRA);
  ImagePtr mono = monoImage(16, std::vector<std::vector<uint8_t>>(8, {0x0F, 0xF0}));
  for (const auto& f : singleImageFunctions()) {
    SCOPED_TRACE(f.name);
    ImagePtr g(f.call(grey.get()));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->format, FOLICA_PIXEL_GRAY8);
    ImagePtr c(f.call(bgra.get()));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->format, FOLICA_PIXEL_BGRA);
    EXPECT_EQ(f.call(mono.get()), nullptr);
    EXPECT_EQ(f.call(nullptr), nullptr);
  }
  // Tested apart from the table, because this function also answers NULL for a valid page without
  // a dark border.
  EXPECT_EQ(folica_edge_restore(mono.get()), nullptr);
  // The pattern is built again with the same arguments, so this relies on it giving the same
  // pixels each time.
  EXPECT_TRUE(same(pixels(grey.get()), pattern(64, 48, CV_8UC1))) << "inputs are read only";
  EXPECT_TRUE(same(pixels(bgra.get()), pattern(64, 48, CV_8UC4))) << "inputs are read only";
}

TEST(ImageProcessor, GreyConversionAndBrightnessContrast) {
  const cv::Mat src(1, 1, CV_8UC3, cv::Scalar(255, 0, 0));  // pure blue
  ImagePtr in = makeImage(src, FOLICA_PIXEL_BGR);
  ImagePtr grey(folica::ImageProcessor::toGrayscale(in.get()));
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->format, FOLICA_PIXEL_GRAY8);
  EXPECT_EQ(grey->data[0], 29);  // 0.114 x 255

  // The contrast factor is applied before the brightness is added: 255 x 0.5 + 10 = 137.5, whereas
  // adding first would give 132.5. The zero channels become 0 x 0.5 + 10 = 10.
  ImagePtr adjusted(folica::ImageProcessor::adjustBrightnessContrast(in.get(), 10, 0.5));
  ASSERT_NE(adjusted, nullptr);
  EXPECT_EQ(pixels(adjusted.get()).at<cv::Vec3b>(0, 0), cv::Vec3b(138, 10, 10));  // 127.5 + 10 rounds to even
}

}  // namespace
