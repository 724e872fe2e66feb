// The single-page choice: its reasons, sides and scores.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bookscan/detection/single_page_selection.h"
#include "varnel/bookscan/single_page_selection.h"

using namespace varnel::bookscan;

namespace {

// Feeds hand-made outlines to the single-page choice and checks the page, side, reason and scores
// it writes. Outlines are plain boxes in a 1000 x 800 image, so areas and centres can be worked
// out by hand. A table covers the reasons, then null records and the reported scores are tried.
// The last test calls the scoring of one outline directly and ends on the factor by which the
// right page must beat the left.
const cv::Size kImage(1000, 800);

std::vector<cv::Point2d> box(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// A lone page goes into the first slot whichever half of the image it lies in. The page count is
// set apart from the outlines, so a count of 3 can be tried with two boxes.
SinglePageSelectionInput input(int pages, std::vector<cv::Point2d> left, std::vector<cv::Point2d> right = {},
                               std::string method = "classical-opencv") {
  SinglePageSelectionInput in;
  in.valid = true;
  in.imageSize = kImage;
  in.pageCount = pages;
  in.outlines = {std::move(left), std::move(right)};
  in.method = std::move(method);
  return in;
}

// Fills the output with values no case expects, so a field the call leaves unwritten shows up as
// 7, 9 or "stale". The input may be null.
SinglePageSelectionOutput run(const SinglePageSelectionInput* in, int side) {
  SinglePageSelectionOutput out;
  out.page = 7;
  out.side = 7;
  out.reason = "stale";
  out.leftScore = out.rightScore = 9.0;
  zv_bookscan_select_single_page(in, side, &out);
  return out;
}

}  // namespace

TEST(SinglePageSelection, ReasonsSidesAndPages) {
  // The two pages mirror each other about column 500, with centres at 275 and 725, so they score
  // the same and the left one wins by default.
  const auto leftPage = box(100, 100, 450, 700);
  const auto rightPage = box(550, 100, 900, 700);
  // 900 of 800000 pixels, about 0.1 %, far below the 4 % a usable page needs.
  const auto tiny = box(10, 10, 40, 40);
  auto invalid = input(2, leftPage, rightPage);
  invalid.valid = false;
  auto threePages = input(3, leftPage, rightPage);
  auto zeroWidth = input(1, leftPage);
  zeroWidth.imageSize.width = 0;
  const struct {
    const char* name;
    SinglePageSelectionInput in;
    // -1 leaves the choice open, 0 asks for the left page and 1 for the right; 2 is refused before
    // the geometry is looked at.
    int requested;
    // The page is an index into the outlines and the side is the half it stands for, so a lone
    // right page is page 0 on side 1. Both are -1 when nothing is chosen.
    int page, side;
    std::string reason;
  } cases[] = {
      {"bad side before bad geometry", invalid, 2, -1, -1, "invalid-side"},
      {"invalid", invalid, -1, -1, -1, "invalid-geometry"},
      {"three pages", threePages, -1, -1, -1, "invalid-geometry"},
      {"zero width", zeroWidth, -1, -1, -1, "invalid-geometry"},
      {"one tiny page", input(1, tiny), -1, -1, -1, "no-usable-page"},
      {"one left page", input(1, leftPage), -1, 0, 0, "only-page"},
      {"one right page", input(1, rightPage), -1, 0, 1, "only-page"},
      {"right page, left wanted", input(1, rightPage), 0, -1, -1, "requested-side-unavailable"},
      {"dominant left, right wanted", input(1, rightPage, {}, "onnx-page-spine-dominant-left"), 1, -1, -1,
       "requested-side-unavailable"},
      {"dominant right wins over position", input(1, leftPage, {}, "onnx-page-spine-dominant-right"), -1, 0, 1,
       "only-page"},
      {"full width, right wanted", input(1, box(100, 100, 800, 700)), 1, 0, 1, "requested-side"},
      {"full width, automatic", input(1, box(100, 100, 800, 700)), -1, 0, 0, "only-page"},
      {"centred, left wanted", input(1, box(300, 100, 700, 700)), 0, 0, 0, "requested-side"},
      {"centred, right wanted", input(1, box(300, 100, 700, 700)), 1, 0, 1, "requested-side"},
      {"centred, automatic", input(1, box(300, 100, 700, 700)), -1, 0, 0, "only-page"},
      {"two pages, right wanted", input(2, leftPage, rightPage), 1, 1, 1, "requested-side"},
      {"two pages, unusable right wanted", input(2, leftPage, tiny), 1, -1, -1, "requested-side-unavailable"},
      {"two unusable pages", input(2, tiny, tiny), -1, -1, -1, "no-usable-page"},
      {"only the right usable", input(2, tiny, rightPage), -1, 1, 1, "only-usable-page"},
      {"equal pages", input(2, leftPage, rightPage), -1, 0, 0, "default-left"},
      {"much larger right", input(2, box(100, 200, 400, 600), box(500, 50, 950, 750)), -1, 1, 1,
       "higher-score-right"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = run(&c.in, c.requested);
    EXPECT_EQ(out.page, c.page);
    EXPECT_EQ(out.side, c.side);
    // The reason is a C string; wrapping it compares the text and not the pointers.
    EXPECT_EQ(std::string(out.reason), c.reason);
  }
}

TEST(SinglePageSelection, NullRecordsAndScores) {
  // With no output record there is nowhere to write, and the call just has to return.
  zv_bookscan_select_single_page(nullptr, -1, nullptr);
  const auto out = run(nullptr, -1);
  EXPECT_EQ(out.page, -1);
  EXPECT_EQ(out.side, -1);
  EXPECT_STREQ(out.reason, "invalid-geometry");
  EXPECT_EQ(out.leftScore, 0.0);
  EXPECT_EQ(out.rightScore, 0.0);

  // The left score is reported with a refused request.
  const auto dominant = input(1, box(550, 100, 900, 700), {}, "x-dominant-left");
  // The box lies in the right half, but the ending of the method name makes it a left page, so
  // asking for the right one is refused.
  const auto refused = run(&dominant, 1);
  EXPECT_GT(refused.leftScore, 0.0);

  // Only the right usable: the left scores 0.
  const auto onlyRight = input(2, box(10, 10, 40, 40), box(550, 100, 900, 700));
  const auto chosen = run(&onlyRight, -1);
  EXPECT_EQ(chosen.leftScore, 0.0);
  EXPECT_GT(chosen.rightScore, 0.0);
}

TEST(SinglePageSelection, EvidenceThresholds) {
  const double inf = std::numeric_limits<double>::infinity();
  // Two points enclose no area. The next lines try one infinite and one NaN coordinate, then an
  // image of zero width, which no area fraction can be taken of.
  EXPECT_FALSE(evidence({{0, 0}, {100, 100}}, kImage).usable);
  EXPECT_FALSE(evidence({{0, 0}, {inf, 0}, {100, 100}}, kImage).usable);
  EXPECT_FALSE(evidence({{0, 0}, {std::nan(""), 0}, {100, 100}}, kImage).usable);
  EXPECT_FALSE(evidence(box(0, 0, 100, 100), {0, 800}).usable);
  // 4 % of the image is the least area.
  EXPECT_TRUE(evidence(box(300, 300, 500, 460), kImage).usable);   // 32000 = 4 %
  // One row less gives 200 x 159 = 31800 pixels, 3.975 %.
  EXPECT_FALSE(evidence(box(300, 300, 500, 459), kImage).usable);
  // Box ratio 0.2 is usable, just under is not.
  EXPECT_TRUE(evidence(box(400, 50, 540, 750), kImage).usable);
  // 139.9 / 700 is just under 0.2, while the area is still about 12 % of the image, so the ratio
  // alone decides.
  EXPECT_FALSE(evidence(box(400, 50, 539.9, 750), kImage).usable);
  // Touching all four borders keeps the shape factor at 0.3.
  // (A tall photo: 1 - 4 x 0.15 - (0.4 - 0.2) would be 0.2.)
  const PageEvidence whole = evidence(box(0, 0, 200, 999), {201, 1000});
  EXPECT_TRUE(whole.usable);
  // Shape factor, area fraction and a small loss for lying off centre are multiplied: 0.3 x 0.994
  // x 0.9992, about 0.298.
  EXPECT_NEAR(whole.score,
              0.3 * (200.0 * 999.0) / (201.0 * 1000.0) * (1 - 0.15 * std::hypot(2 * (100.0 / 201 - 0.5), -0.001)),
              1e-9);
  // A centred box off the borders: shape 1, score = area fraction.
  EXPECT_NEAR(evidence(box(250, 200, 750, 600), kImage).score, 0.25, 1e-12);

  // Right score exactly 1.25 times the left keeps the left page: both boxes
  // centred, off the borders, so each score is its area fraction.
  const auto left = box(400, 300, 600, 500);  // 0.05
  const auto equal = input(2, left, box(375, 300, 625, 500));  // 0.0625
  EXPECT_STREQ(run(&equal, -1).reason, "default-left");
  // Two columns wider gives 252 x 200 = 50400 pixels, or 0.063. That is over 1.25 x 0.05 = 0.0625,
  // and the right page wins.
  const auto larger = input(2, left, box(374, 300, 626, 500));
  EXPECT_STREQ(run(&larger, -1).reason, "higher-score-right");
}
