/*
 * Paints dark borders onto synthetic pages and checks the two ways of treating them:
 * folica_edge_restore cuts bands off, so the size tells what was removed, while folica_edge_repair
 * keeps the size and repaints the strips in paper colour. Each test wraps a cv::Mat with
 * makeImage, passes the raw pointer and holds the returned image in an ImagePtr. NULL means
 * nothing to cut for the first function and a refused page for the second. Where log lines are
 * checked, the LogCapture is created before the call that writes them.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "imaging/document_edges.h"
#include "imaging_test_util.h"
#include "support/log_capture.h"

using namespace imaging_test;

namespace {

// The three channels differ, so a swapped colour order would show. The fourth component is 0,
// which is why BGRA expectations set alpha themselves.
const cv::Scalar kPaper(225, 230, 235);
const cv::Scalar kDark(30, 30, 30);

// Maps NULL to the empty size, so table rows that expect NULL go through the same comparison as
// rows that expect an image.
cv::Size resultSize(const folica_image* image) { return image ? cv::Size(image->width, image->height) : cv::Size(); }

// A side loses at most a twelfth of the page, and never more than 40 at the top. For 600 rows the
// twelfth would be 50, so the cap decides: 600 - 40 = 560. The bottom may lose 41, giving 559.
// Bands below the limit go exactly: 600 - 10 - 7 = 583.
TEST(EdgeRestore, CutsDarkBandsUpToTheBandLimit) {
  struct Case {
    const char* what;
    cv::Size size;
    int top, bottom, left, right;  // dark band widths drawn
    cv::Size expected;             // empty: NULL
  } cases[] = {
      {"no dark border", {600, 600}, 0, 0, 0, 0, {}},
      {"top band capped at 40", {600, 600}, 60, 0, 0, 0, {600, 560}},
      {"bottom band takes one row more", {600, 600}, 0, 60, 0, 0, {600, 559}},
      {"thin bands removed exactly", {600, 600}, 0, 0, 10, 7, {583, 600}},
      // 30 / 12 = 2: at most 2 at the top and left, 3 at the bottom and right.
      {"small page uses bands of 2", {30, 30}, 5, 5, 5, 5, {25, 25}},
      {"narrower than 24", {23, 500}, 5, 5, 5, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cv::Mat page(c.size, CV_8UC3, kPaper);
    const int W = c.size.width, H = c.size.height;
    if (c.top) page(cv::Rect(0, 0, W, c.top)).setTo(cv::Scalar::all(0));
    if (c.bottom) page(cv::Rect(0, H - c.bottom, W, c.bottom)).setTo(cv::Scalar::all(0));
    if (c.left) page(cv::Rect(0, 0, c.left, H)).setTo(cv::Scalar::all(0));
    if (c.right) page(cv::Rect(W - c.right, 0, c.right, H)).setTo(cv::Scalar::all(0));
    ImagePtr in = makeImage(page, FOLICA_PIXEL_BGR);
    ImagePtr out(folica_edge_restore(in.get()));
    EXPECT_EQ(resultSize(out.get()), c.expected);
  }
}

// The black top is 20 rows deep but only 80 / 12 = 6 may be cut, so 14 black rows stay in the
// result. The left band of 3 is within its limit and goes completely, which leaves 97 x 74
// starting at (3, 6).
TEST(EdgeRestore, KeepsTheBlockAndItsFormat) {
  cv::Mat page = pattern(100, 80, CV_8UC4);
  page(cv::Rect(0, 0, 100, 20)).setTo(cv::Scalar::all(0));  // top 20 (bandY = 6)
  page(cv::Rect(0, 0, 3, 80)).setTo(cv::Scalar::all(0));    // left 3
  page(cv::Rect(40, 30, 20, 20)).setTo(cv::Scalar::all(255));
  ImagePtr in = makeImage(page, FOLICA_PIXEL_BGRA);
  ImagePtr out(folica_edge_restore(in.get()));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->format, FOLICA_PIXEL_BGRA);
  EXPECT_TRUE(same(pixels(out.get()), page(cv::Rect(3, 6, 97, 74))));
}

// A page with dark strips `width` pixels deep on the chosen sides.
cv::Mat stripedPage(cv::Size size, int width, bool left, bool right, bool top, bool bottom) {
  cv::Mat page(size, CV_8UC3, kPaper);
  const int W = size.width, H = size.height;
  if (left) page(cv::Rect(0, 0, width, H)).setTo(kDark);
  if (right) page(cv::Rect(W - width, 0, width, H)).setTo(kDark);
  if (top) page(cv::Rect(0, 0, W, width)).setTo(kDark);
  if (bottom) page(cv::Rect(0, H - width, W, width)).setTo(kDark);
  return page;
}

TEST(EdgeRepair, RepaintsThinStripsAndCornersInPaperColour) {
  folica_test::LogCapture log;
  const cv::Mat page = stripedPage({400, 300}, 3, true, true, true, true);
  for (auto format : {FOLICA_PIXEL_BGR, FOLICA_PIXEL_BGRA, FOLICA_PIXEL_GRAY8}) {
    SCOPED_TRACE(format);
    // This shares the page's pixels. The conversions below change the type, so OpenCV allocates a
    // new buffer for them and the page stays intact for the next format.
    cv::Mat input = page;
    cv::Scalar paper = kPaper;
    if (format == FOLICA_PIXEL_BGRA) cv::cvtColor(page, input, cv::COLOR_BGR2BGRA);
    if (format == FOLICA_PIXEL_GRAY8) {
      cv::cvtColor(page, input, cv::COLOR_BGR2GRAY);
      // Read from the middle of the converted page, far from the strips, so the expected grey
      // carries the conversion's own rounding.
      paper = cv::Scalar(input.at<uint8_t>(150, 200));
    }
    // The BGR to BGRA conversion fills alpha with 255, whereas kPaper would leave 0 here.
    if (format == FOLICA_PIXEL_BGRA) paper[3] = 255;
    ImagePtr in = makeImage(input, format);
    ImagePtr out(folica_edge_repair(in.get()));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->format, format);
    const cv::Mat result = pixels(out.get());
    ASSERT_EQ(result.size(), input.size());
    cv::Mat expected(input.size(), input.type(), paper);
    EXPECT_TRUE(same(result, expected)) << "every strip, corners included, becomes paper";
  }
  // The text stops before the elapsed time, which differs from run to run.
  EXPECT_TRUE(log.contains("Crop edge correction completed: width=400 height=300 elapsed_ms="));
}

TEST(EdgeRepair, LeavesStampsAndPoorlyMeasuredSides) {
  // Left strip only along the top half (under 70 % of its rows): left untouched.
  cv::Mat page = stripedPage({400, 300}, 3, false, true, true, true);
  // 150 of 300 rows is 50 %, so this side fails the coverage rule while the other three are
  // repaired.
  page(cv::Rect(0, 0, 3, 150)).setTo(kDark);
  // A saturated red stamp touching the right edge is not paper and not border.
  page(cv::Rect(380, 100, 20, 20)).setTo(cv::Scalar(0, 0, 220));
  // The stamp was painted after the right strip and covers it in rows 100 to 119. Column 397 at
  // row 110 is therefore stamp where the strip would have been, and it must keep its red.
  ImagePtr in = makeImage(page, FOLICA_PIXEL_BGR);
  ImagePtr out(folica_edge_repair(in.get()));
  ASSERT_NE(out, nullptr);
  const cv::Mat r = pixels(out.get());
  const cv::Vec3b paper(225, 230, 235), dark(30, 30, 30);
  EXPECT_EQ(r.at<cv::Vec3b>(100, 0), dark);
  EXPECT_EQ(r.at<cv::Vec3b>(200, 0), paper);  // never dark
  EXPECT_EQ(r.at<cv::Vec3b>(200, 399), paper);
  EXPECT_EQ(r.at<cv::Vec3b>(0, 200), paper);
  EXPECT_EQ(r.at<cv::Vec3b>(299, 200), paper);
  EXPECT_EQ(r.at<cv::Vec3b>(110, 399), cv::Vec3b(0, 0, 220));
  EXPECT_EQ(r.at<cv::Vec3b>(110, 397), cv::Vec3b(0, 0, 220));
}

TEST(EdgeRepair, RejectsABorderTooWideForACropArtefact) {
  // 1000 x 800: probe depth 40; the evidence pixel is at depth 88.
  folica_test::LogCapture log;
  // The border is 60 deep: it fills the whole probe depth of 40 but ends before depth 88, where
  // paper is visible. That combination is what gets the page refused.
  cv::Mat wide(800, 1000, CV_8UC3, cv::Scalar(240, 240, 240));
  wide(cv::Rect(0, 0, 60, 800)).setTo(cv::Scalar(20, 20, 20));
  ImagePtr in = makeImage(wide, FOLICA_PIXEL_BGR);
  EXPECT_EQ(folica_edge_repair(in.get()), nullptr);
  bool warned = false;
  for (const auto& line : log.lines())
    warned |= line.level == FOLICA_LOG_WARNING && line.tag == "image-edge" &&
              line.message == "Crop edge correction rejected: unsafe wide border; adjust the crop area.";
  EXPECT_TRUE(warned);

  // Dark beyond depth 88: no evidence, and too deep to be a thin strip.
  cv::Mat deeper(800, 1000, CV_8UC3, cv::Scalar(240, 240, 240));
  deeper(cv::Rect(0, 0, 100, 800)).setTo(cv::Scalar(20, 20, 20));
  ImagePtr in2 = makeImage(deeper, FOLICA_PIXEL_BGR);
  ImagePtr out(folica_edge_repair(in2.get()));
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(same(pixels(out.get()), deeper));
}

// Strips of 2 pixels would be repaired on a larger page, but at 20 x 20 the pixels come back
// untouched. The call still counts as completed and logs its line, here at debug level.
TEST(EdgeRepair, SmallImagesComeBackUnchanged) {
  folica_test::LogCapture log;
  const cv::Mat tiny = stripedPage({20, 20}, 2, true, true, true, true);
  ImagePtr in = makeImage(tiny, FOLICA_PIXEL_BGR);
  ImagePtr out(folica_edge_repair(in.get()));
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(same(pixels(out.get()), tiny));
  bool debugLine = false;
  for (const auto& line : log.lines())
    debugLine |= line.level == FOLICA_LOG_DEBUG &&
                 line.message.rfind("Crop edge correction completed: width=20 height=20 elapsed_ms=", 0) == 0;
  EXPECT_TRUE(debugLine);
  // An empty matrix must come back empty; an exception would fail the test.
  EXPECT_TRUE(folica::document_edges::clean(cv::Mat()).empty());
}

}  // namespace
