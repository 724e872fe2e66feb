// Corners that only the paper area gave: where white paper above and below
// the page widened it, the page's top and bottom run askew to its print,
// and the crop between them shows every line running uphill. Turning those
// edges to the print must level the lines and keep the sides; corners that
// already run with the print, and pages without lines, stay as they were.

#include <array>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "bookscan/detection/text_aligned_quad.h"
#include "bookscan/text/text_flatness.h"
#include "support/photo_scenes.h"

using namespace varnel::bookscan;

namespace {

using Corners = std::array<cv::Point2f, 4>;

const cv::Size kFrame(2400, 2200);

Corners corners(const photo::Quad& q) { return {q[0], q[1], q[2], q[3]}; }

// The letter, turned 11 degrees and seen at a slant, with blank sheets
// above and below it as on a cluttered desk; JPEG, noise and uneven light.
struct Scene {
  cv::Mat image;
  Corners page;
};

Scene letterBetweenSheets(photo::Content content, uint64_t seed) {
  const photo::Quad quad = photo::outline({1200, 1100}, 1250, 1600, 11.f, 0.06f);
  const std::vector<photo::Sheet> sheets = {
      {photo::Content::Blank, photo::outline({1150, 380}, 1500, 700, 2.f)},
      {photo::Content::Blank, photo::outline({1260, 1850}, 1500, 650, -3.f)},
      {content, quad},
  };
  Scene s;
  s.image = photo::photographSheets(kFrame, photo::Desk::GreyLaminate, sheets, seed);
  s.page = corners(photo::screenOrder(quad));
  return s;
}

// The outline the paper area gives: the top-left corner carried up the
// left side and the bottom-right one down the right side, onto the sheets.
Corners widened(const Corners& page) {
  Corners q = page;
  q[0] = page[0] + 0.16f * (page[0] - page[3]);
  q[2] = page[2] + 0.12f * (page[2] - page[1]);
  return q;
}

TextFlatness cropFlatness(const cv::Mat& image, const Corners& q) {
  const double w = 0.5 * (cv::norm(q[1] - q[0]) + cv::norm(q[2] - q[3]));
  const double h = 0.5 * (cv::norm(q[3] - q[0]) + cv::norm(q[2] - q[1]));
  const cv::Size size(1000, static_cast<int>(1000 * h / w));
  const cv::Point2f from[4] = {q[0], q[1], q[2], q[3]};
  const cv::Point2f to[4] = {{0, 0}, {999, 0}, {999, size.height - 1.f}, {0, size.height - 1.f}};
  cv::Mat crop;
  cv::warpPerspective(image, crop, cv::getPerspectiveTransform(from, to), size, cv::INTER_AREA);
  return measureTextFlatness(crop);
}

// Distance of `p` from the line through `a` and `b`.
double offLine(cv::Point2f p, cv::Point2f a, cv::Point2f b) {
  const cv::Point2f d = b - a;
  return std::abs(d.x * (p.y - a.y) - d.y * (p.x - a.x)) / cv::norm(d);
}

}  // namespace

TEST(TextAlignedQuad, TurnsTheTopAndBottomOfAWidenedPageToItsPrint) {
  const Scene s = letterBetweenSheets(photo::Content::Letter, 31);
  Corners q = widened(s.page);
  const TextFlatness before = cropFlatness(s.image, q);
  ASSERT_GT(before.tiltP90, 4.0) << "the widened corners must show the lines running uphill";
  std::string note;
  ASSERT_TRUE(alignQuadToPrint(s.image, q, &note));
  EXPECT_FALSE(note.empty());
  const TextFlatness after = cropFlatness(s.image, q);
  // Every line of the page is still there, as in a crop of its true corners.
  EXPECT_GE(after.lines, cropFlatness(s.image, s.page).lines - 1);
  EXPECT_LT(after.tiltP90, 1.5) << before.tiltP90 << " -> " << after.tiltP90;
  // The sides stay where the paper area put them.
  const Corners w = widened(s.page);
  for (const int i : {0, 3}) EXPECT_LT(offLine(q[i], w[0], w[3]), 3.0) << "left side, corner " << i;
  for (const int i : {1, 2}) EXPECT_LT(offLine(q[i], w[1], w[2]), 3.0) << "right side, corner " << i;
  // No printed line is cut off: the new top and bottom lie outside the print
  // of the true page, which starts and ends a margin inside it.
  const double height = cv::norm(s.page[3] - s.page[0]);
  EXPECT_LT(cv::norm(q[0] - s.page[0]), 0.16 * height);
  EXPECT_LT(cv::norm(q[2] - s.page[2]), 0.16 * height);
}

TEST(TextAlignedQuad, LeavesCornersThatRunWithThePrintOrPagesWithoutLines) {
  struct Case {
    const char* name;
    photo::Content content;
    bool widen;
  };
  const Case cases[] = {
      {"a letter held by its true corners", photo::Content::Letter, false},
      {"a blank sheet", photo::Content::Blank, true},
      {"a banknote: pictures, no running lines", photo::Content::Banknote, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Scene s = letterBetweenSheets(c.content, 47);
    const Corners start = c.widen ? widened(s.page) : s.page;
    Corners q = start;
    EXPECT_FALSE(alignQuadToPrint(s.image, q));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q[i], start[i]);
  }
}

TEST(TextAlignedQuad, RefusesInputItCannotRead) {
  Corners q = {cv::Point2f(10, 10), cv::Point2f(900, 10), cv::Point2f(900, 1200), cv::Point2f(10, 1200)};
  const Corners start = q;
  EXPECT_FALSE(alignQuadToPrint(cv::Mat(), q));
  EXPECT_FALSE(alignQuadToPrint(cv::Mat(1300, 1000, CV_8UC1, cv::Scalar(200)), q));
  const cv::Mat paper(1300, 1000, CV_8UC3, cv::Scalar::all(200));
  Corners tiny = {cv::Point2f(0, 0), cv::Point2f(50, 0), cv::Point2f(50, 60), cv::Point2f(0, 60)};
  EXPECT_FALSE(alignQuadToPrint(paper, tiny));
  // Corners on one line, or not numbers at all.
  Corners flat = {cv::Point2f(0, 0), cv::Point2f(400, 400), cv::Point2f(800, 800), cv::Point2f(300, 300)};
  EXPECT_FALSE(alignQuadToPrint(paper, flat));
  Corners nan = q;
  nan[2].x = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(alignQuadToPrint(paper, nan));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(q[i], start[i]);
}
