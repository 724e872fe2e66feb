// A page held by the corners of its paper area can have its top or bottom
// drawn through its own print (a chord across a curled foot, a corner where
// the outline dents): its last lines and its page number, or its running
// head, are then lost. Such a side must move out past all of the page's
// print; a side already in the page's margin stays, and print beyond a blank
// margin (another sheet lying above the page) is not the page's.

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "bookscan/detection/page_ends.h"
#include "support/photo_scenes.h"

using namespace varnel::bookscan;

namespace {

using Corners = std::array<cv::Point2f, 4>;

// A page of 40 lines of print between a running head and a page number, on a
// dark cover board; with `sheetAbove`, a printed sheet lies on the board
// against the page's top edge, its last line just above it.
struct Page {
  cv::Mat image;
  Corners paper;                   // the page's own corners
  std::vector<cv::Rect> print;     // every line of print, head and page number included
};

Page renderPage(bool sheetAbove) {
  static folica_test::TextRenderer font("DejaVu Serif");
  cv::RNG rng(7);
  Page out;
  out.image = cv::Mat(1700, 1300, CV_8UC3, cv::Scalar(40, 55, 75));
  const cv::Rect page(100, 150, 1000, 1450);
  out.image(page).setTo(cv::Scalar(215, 225, 232));
  out.paper = {cv::Point2f(100, 150), cv::Point2f(1099, 150), cv::Point2f(1099, 1599), cv::Point2f(100, 1599)};
  const int px = 18;
  const auto line = [&](const std::string& text, cv::Point at, cv::Mat& onto) {
    photo::drawText(onto, font, text, at, px);
    out.print.emplace_back(at.x, at.y - px, static_cast<int>(text.size()) * px / 2, px + px / 3);
  };
  line("CHAPTER THE SECOND", {480, 245}, out.image);
  for (int i = 0; i < 40; ++i) line(photo::sentence(rng, 8), {160, 300 + 30 * i}, out.image);
  line("20", {160, 1545}, out.image);
  if (sheetAbove) {
    const cv::Rect sheet(100, 10, 1000, 140);
    out.image(sheet).setTo(cv::Scalar(215, 225, 232));
    for (int i = 0; i < 3; ++i) photo::drawText(out.image, font, photo::sentence(rng, 9), {160, 86 + 30 * i}, px);
  }
  return out;
}

bool inside(const Corners& q, const cv::Point2f& p) {
  return cv::pointPolygonTest(std::vector<cv::Point2f>(q.begin(), q.end()), p, false) >= 0;
}

}  // namespace

TEST(PageEnds, ASideDrawnThroughThePrintMovesOutPastAllOfIt) {
  const struct {
    const char* name;
    bool sheetAbove;
    Corners given;  // the corners the paper area gave
    bool moves;
  } cases[] = {
      // The bottom a chord from the left side, among the last lines, to
      // the page's bottom right corner: the last lines and the page number
      // lie below it at the left.
      {"bottom through the last lines",
       false,
       {cv::Point2f(100, 150), cv::Point2f(1099, 150), cv::Point2f(1099, 1599), cv::Point2f(100, 1420)},
       true},
      // The top a chord from the top left corner down through the running
      // head and the first lines at the right.
      {"top through the running head",
       false,
       {cv::Point2f(100, 150), cv::Point2f(1099, 330), cv::Point2f(1099, 1599), cv::Point2f(100, 1599)},
       true},
      {"sides in the margins", false,
       {cv::Point2f(100, 150), cv::Point2f(1099, 150), cv::Point2f(1099, 1599), cv::Point2f(100, 1599)}, false},
      // At the page's top edge, a printed sheet's last line just beyond it
      // and the page's blank margin within: that print is not the page's.
      {"a sheet's print beyond the blank margin", true,
       {cv::Point2f(100, 150), cv::Point2f(1099, 150), cv::Point2f(1099, 1599), cv::Point2f(100, 1599)}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Page page = renderPage(c.sheetAbove);
    // The detector's corners are at half the photo's resolution.
    Corners corners = c.given;
    for (cv::Point2f& p : corners) p *= 0.5f;
    std::string note;
    const bool moved = endsClearOfPrint(page.image, 2.0, 2.0, corners, &note);
    ASSERT_EQ(moved, c.moves) << note;
    for (cv::Point2f& p : corners) p *= 2.0f;
    if (!c.moves) {
      for (int i = 0; i < 4; ++i) EXPECT_EQ(corners[i], c.given[i]) << i;
      continue;
    }
    EXPECT_FALSE(note.empty());
    // Every line of print lies inside the page now, and the side moved no
    // further than a few lines beyond the page's own paper.
    for (const cv::Rect& r : page.print) {
      EXPECT_TRUE(inside(corners, cv::Point2f(static_cast<float>(r.x), static_cast<float>(r.y))) &&
                  inside(corners, cv::Point2f(static_cast<float>(r.x), static_cast<float>(r.br().y))))
          << "print at " << r;
    }
    for (const cv::Point2f& p : corners) {
      EXPECT_GE(p.y, page.paper[0].y - 100.f);
      EXPECT_LE(p.y, page.paper[3].y + 100.f);
    }
  }
}
