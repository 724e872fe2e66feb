#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "bookscan/cleanup/desk_strips.h"
#include "support/photo_scenes.h"

namespace vb = varnel::bookscan;

namespace {

// A flattened 900 x 1200 page of a letter as the camera gives it (uneven
// light, noise, JPEG), fully covered, before the case adds what lies at its
// border. `left` shifts the letter so that its lines run off the left edge.
vb::DewarpResult flattenedLetter(int left = 0) {
  cv::RNG rng(11);
  cv::Mat letter = photo::renderPage(photo::Content::Letter, cv::Size(900 + left, 1200), rng);
  vb::DewarpResult page;
  page.ok = true;
  page.image = letter(cv::Rect(left, 0, 900, 1200)).clone();
  page.coverage = cv::Mat(page.image.size(), CV_32F, cv::Scalar(1.0f));
  return page;
}

void finish(vb::DewarpResult& page) {
  cv::RNG rng(12);
  photo::Look look;
  look.shadow = 0.1;
  photo::light(page.image, look, rng);
  photo::camera(page.image, look, rng);
}

// Desk of the given kind where `inside` holds.
void layDesk(vb::DewarpResult& page, photo::Desk kind, const std::function<bool(int x, int y)>& inside) {
  cv::RNG rng(13);
  const cv::Mat desk = photo::desk(kind, page.image.size(), rng);
  for (int y = 0; y < page.image.rows; ++y)
    for (int x = 0; x < page.image.cols; ++x)
      if (inside(x, y)) page.image.at<cv::Vec3b>(y, x) = desk.at<cv::Vec3b>(y, x);
}

double grey(const cv::Vec3b& p) { return 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2]; }

}  // namespace

// Where a curled edge bows in between the corners, the page keeps a strip of
// the desk; it is painted as paper and leaves the coverage.
TEST(DeskStrips, DeskAlongACurledEdgeIsPaintedAsPaper) {
  struct Case {
    const char* name;
    photo::Desk desk;
    std::function<bool(int, int)> strip;
    bool coverBorder;  // the photo ends before the page's top edge
    bool rightMargin = false;  // the print keeps 120 px from the right edge
  };
  // The bottom edge bows up by up to 36 px in the middle.
  const auto bottom = [](int x, int y) { return y >= 1200 - 8 - 28 * std::sin(CV_PI * x / 899.0); };
  // A wedge at the top left, beside the photo's edge: the page's first 14
  // rows were never seen.
  const auto corner = [](int x, int y) { return y >= 14 && y < 14 + 30 - 30 * x / 500.0; };
  // The right edge fitted straight past a corner that ran off the photo: a
  // wedge of desk 95 px (over a tenth of the page) deep at the top, running
  // out a thousand rows down.
  const auto wedge = [](int x, int y) { return y < 1000 && x >= 900 - 95 * (1 - y / 1000.0); };
  const std::vector<Case> cases = {{"black cloth under the bottom edge", photo::Desk::Black, bottom, false},
                                   {"dark wood under the bottom edge", photo::Desk::DarkWood, bottom, false},
                                   {"light wood under the bottom edge", photo::Desk::LightWood, bottom, false},
                                   {"black cloth beside the photo's edge", photo::Desk::Black, corner, true},
                                   {"black cloth in a deep wedge along the right edge", photo::Desk::Black, wedge, false,
                                    true},
                                   {"dark wood in a deep wedge along the right edge", photo::Desk::DarkWood, wedge,
                                    false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vb::DewarpResult page = flattenedLetter();
    if (c.rightMargin) {
      // Paper from the left margin, where no print is.
      const cv::Mat paper = page.image(cv::Rect(0, 0, 60, 1200)).clone();
      paper.copyTo(page.image(cv::Rect(780, 0, 60, 1200)));
      paper.copyTo(page.image(cv::Rect(840, 0, 60, 1200)));
    }
    layDesk(page, c.desk, c.strip);
    finish(page);
    if (c.coverBorder) {
      page.coverage.rowRange(0, 14).setTo(0.0f);
      page.invalidFraction = 14.0 / 1200.0;
    }
    const cv::Mat before = page.image.clone();
    const cv::Mat held = page.image, heldCoverage = page.coverage;  // another holder of the page
    const double share = vb::paintDeskStrips(page);
    EXPECT_EQ(cv::norm(held, before, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::countNonZero(heldCoverage == 0.0f), c.coverBorder ? 14 * 900 : 0);

    cv::Mat stripMask(1200, 900, CV_8U);
    for (int y = 0; y < 1200; ++y)
      for (int x = 0; x < 900; ++x) stripMask.at<uchar>(y, x) = c.strip(x, y) ? 255 : 0;
    cv::Mat seam;
    cv::dilate(stripMask, seam, cv::getStructuringElement(cv::MORPH_RECT, {7, 7}));
    int strip = 0, painted = 0, paperChanged = 0, beyondSeam = 0;
    for (int y = 0; y < 1200; ++y)
      for (int x = 0; x < 900; ++x) {
        const bool uncovered = c.coverBorder && y < 14;
        if (uncovered) continue;
        const bool changed = page.image.at<cv::Vec3b>(y, x) != before.at<cv::Vec3b>(y, x);
        if (stripMask.at<uchar>(y, x)) {
          ++strip;
          if (changed) {
            ++painted;
            EXPECT_EQ(page.coverage.at<float>(y, x), 0.0f);
            ASSERT_GT(grey(page.image.at<cv::Vec3b>(y, x)), 180.0) << x << "," << y;
          }
        } else if (changed) {
          ++paperChanged;
          if (!seam.at<uchar>(y, x)) ++beyondSeam;
        }
      }
    EXPECT_GT(painted, 0.95 * strip) << painted << " of " << strip;
    // Nothing of the page beside it: at most the blurred seam, three pixels
    // wide, where the desk meets the paper.
    EXPECT_EQ(beyondSeam, 0);
    // The share and the invalid fraction count every painted pixel, the
    // seam too, and the invalid fraction also what the photo never covered.
    const double N = 900.0 * 1200.0;
    const double uncovered = c.coverBorder ? 14.0 * 900.0 : 0.0;
    EXPECT_NEAR(share, (painted + paperChanged) / N, 1e-9);
    EXPECT_NEAR(page.invalidFraction, cv::countNonZero(page.coverage < 0.999f) / N, 1e-9);
    EXPECT_NEAR(page.invalidFraction, share + uncovered / N, 1e-9);
  }
}

// Dark or coloured things at the border that belong to the page stay as they
// are: print cut by the frame, pictures printed to the edge, thumb-index
// tabs, and print in a hard shadow along the edge.
TEST(DeskStrips, PageContentAtTheBorderIsKept) {
  struct Case {
    const char* name;
    std::function<vb::DewarpResult()> make;
  };
  const std::vector<Case> cases = {
      {"lines running off the left edge", [] { return flattenedLetter(120); }},
      {"picture printed to the right edge",
       [] {
         vb::DewarpResult page = flattenedLetter();
         cv::Mat picture = page.image(cv::Rect(600, 300, 300, 260));
         cv::RNG rng(5);
         photo::desk(photo::Desk::DarkFabric, picture.size(), rng).copyTo(picture);
         cv::circle(picture, {150, 130}, 70, cv::Scalar(40, 90, 160), cv::FILLED);
         return page;
       }},
      {"thumb-index tab printed at the right edge",
       [] {
         vb::DewarpResult page = flattenedLetter();
         page.image(cv::Rect(878, 520, 22, 36)).setTo(cv::Scalar(30, 30, 30));
         return page;
       }},
      {"light coloured picture printed to the right edge",
       [] {
         vb::DewarpResult page = flattenedLetter();
         cv::Mat picture = page.image(cv::Rect(600, 300, 300, 260));
         cv::RNG rng(6);
         photo::desk(photo::Desk::LightWood, picture.size(), rng).copyTo(picture);
         return page;
       }},
      {"orange thumb-index tab printed at the right edge",
       [] {
         vb::DewarpResult page = flattenedLetter();
         page.image(cv::Rect(878, 520, 22, 36)).setTo(cv::Scalar(40, 140, 230));
         return page;
       }},
      {"dark band of even width printed along the right edge",
       [] {
         vb::DewarpResult page = flattenedLetter();
         page.image(cv::Rect(800, 0, 100, 1200)).setTo(cv::Scalar(40, 45, 60));
         return page;
       }},
      {"print in a shadow along the bottom edge",
       [] {
         // The letter's lines are 32 px apart: the bottom 40 rows hold one.
         vb::DewarpResult page = flattenedLetter();
         cv::Mat lines = page.image(cv::Rect(0, 300, 900, 40)).clone();
         cv::Mat band = page.image(cv::Rect(0, 1160, 900, 40));
         lines.convertTo(band, -1, 0.42);
         return page;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vb::DewarpResult page = c.make();
    finish(page);
    const cv::Mat before = page.image.clone();
    EXPECT_EQ(vb::paintDeskStrips(page), 0.0);
    EXPECT_EQ(cv::norm(page.image, before, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::countNonZero(page.coverage < 1.0f), 0);
  }
}

// The page's outermost pixels straddle its blurred edge against the desk;
// those few pixels, darkening towards the border from paper, are painted with
// the paper inside them and leave the coverage. Print cut by the border,
// a shadow reaching in further than the seam and a page already clean stay.
TEST(BorderSeam, TheBlurredEdgeIsPaintedAndTheRestKept) {
  // A seam of `depth` pixels on every side, each step darker towards the
  // border, as a camera's blur leaves the edge against a dark desk.
  const auto seamed = [](vb::DewarpResult& page, int depth) {
    for (int d = 0; d < depth; ++d) {
      const double keep = 0.35 + 0.5 * d / depth;
      const auto darken = [&](cv::Mat m) { m.convertTo(m, -1, keep); };
      darken(page.image.row(d));
      darken(page.image.row(page.image.rows - 1 - d));
      darken(page.image.col(d));
      darken(page.image.col(page.image.cols - 1 - d));
    }
  };
  // Each case marks a letter as the camera gave it.
  struct Case {
    const char* name;
    std::function<void(vb::DewarpResult&)> mark;
    int seam;  // the depth of seam to be painted on every side, 0 for none
  };
  const std::vector<Case> cases = {
      {"a two-pixel seam", [&](vb::DewarpResult& page) { seamed(page, 2); }, 2},
      {"a three-pixel seam", [&](vb::DewarpResult& page) { seamed(page, 3); }, 3},
      {"a clean page", [](vb::DewarpResult&) {}, 0},
      {"a shadow eight pixels deep",
       [](vb::DewarpResult& page) {
         for (int d = 0; d < 8; ++d) page.image.col(d).convertTo(page.image.col(d), -1, 0.4 + 0.04 * d);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vb::DewarpResult page = flattenedLetter();
    finish(page);
    c.mark(page);
    const cv::Mat before = page.image.clone();
    const double share = vb::paintBorderSeam(page);
    const int w = page.image.cols, h = page.image.rows;
    cv::Mat expected(page.image.size(), CV_8U, cv::Scalar(0));
    if (c.seam > 0) {
      expected.rowRange(0, c.seam).setTo(255);
      expected.rowRange(h - c.seam, h).setTo(255);
      expected.colRange(0, c.seam).setTo(255);
      expected.colRange(w - c.seam, w).setTo(255);
    }
    cv::Mat difference, changed;
    cv::absdiff(page.image, before, difference);
    cv::cvtColor(difference, changed, cv::COLOR_BGR2GRAY);
    changed = changed > 0;
    const cv::Mat uncovered = page.coverage == 0.0f;
    // The whole seam painted, or at most a few border pixels left where
    // the letter's print reaches it; nothing beyond three pixels in, and
    // nothing on a page without a seam.
    cv::Mat frame(page.image.size(), CV_8U, cv::Scalar(255));
    frame(cv::Rect(3, 3, w - 6, h - 6)).setTo(0);
    EXPECT_LE(cv::countNonZero(expected & ~uncovered), 0.01 * cv::countNonZero(expected));
    EXPECT_EQ(cv::countNonZero(uncovered & ~frame), 0);
    if (c.seam == 0) {
      EXPECT_EQ(cv::countNonZero(uncovered), 0);
    }
    EXPECT_EQ(cv::countNonZero(changed & ~uncovered), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (uncovered.at<uchar>(y, x)) {
          // The paper just inside, shaded or not.
          ASSERT_GT(grey(page.image.at<cv::Vec3b>(y, x)), 120.0) << x << "," << y;
          ASSERT_GE(grey(page.image.at<cv::Vec3b>(y, x)), grey(before.at<cv::Vec3b>(y, x))) << x << "," << y;
        }
    EXPECT_NEAR(share, cv::countNonZero(uncovered) / double(w * h), 1e-12);
    EXPECT_NEAR(page.invalidFraction, share, 1e-12);
  }
  // Lines running off the left edge keep their print there.
  vb::DewarpResult cut = flattenedLetter(120);
  finish(cut);
  const cv::Mat edge = cut.image.colRange(0, 3).clone();
  cv::Mat edgeGrey;
  cv::cvtColor(edge, edgeGrey, cv::COLOR_BGR2GRAY);
  const int ink = cv::countNonZero(edgeGrey < 120);
  ASSERT_GT(ink, 100);
  vb::paintBorderSeam(cut);
  cv::Mat afterGrey;
  cv::cvtColor(cut.image.colRange(0, 3), afterGrey, cv::COLOR_BGR2GRAY);
  EXPECT_GE(cv::countNonZero(afterGrey < 120), 0.9 * ink);
}

// A page of a spread split at its gutter: no desk lies beyond that side, and
// a printed frame rule that the split cuts lengthwise to a seam's depth there
// is the book's print; it stays, while the seam along the page's other sides
// against the desk is painted. Painted away, the rule's broken ends and the
// paint between them read as a row of marks along the gutter. A ribbon lying
// in the gutter, of another hue than ink, is no print and goes as a seam.
TEST(BorderSeam, TheGutterSideOfASpreadsPageKeepsItsRule) {
  struct Case {
    const char* name;
    vb::GutterSide gutter;
    cv::Scalar line;  // the two outermost pixels along the gutter, BGR
    bool kept;
  };
  const Case cases[] = {
      {"the left page's rule, its gutter on the right", vb::GutterSide::right, {62, 68, 72}, true},
      {"the right page's rule, its gutter on the left", vb::GutterSide::left, {62, 68, 72}, true},
      {"a red ribbon along the left page's gutter", vb::GutterSide::right, {40, 40, 150}, false},
      {"the same rule on a page alone, where it is a seam", vb::GutterSide::none, {62, 68, 72}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vb::DewarpResult page = flattenedLetter();
    finish(page);
    const int w = page.image.cols, h = page.image.rows;
    const bool right = c.gutter != vb::GutterSide::left;
    // The desk's seam, two pixels deep, on the outer side and across the
    // top and the foot.
    for (int d = 0; d < 2; ++d) {
      const auto darken = [&](cv::Mat m) { m.convertTo(m, -1, 0.35 + 0.25 * d); };
      darken(page.image.row(d));
      darken(page.image.row(h - 1 - d));
      darken(page.image.col(right ? d : w - 1 - d));
    }
    // Two pixels of the line, then one half-covered, down the gutter side
    // between the frame's top and bottom.
    const auto gutterColumn = [&](int d) { return page.image(cv::Rect(right ? w - 1 - d : d, 100, 1, h - 200)); };
    gutterColumn(0).setTo(c.line);
    gutterColumn(1).setTo(c.line + cv::Scalar(4, 4, 4));
    gutterColumn(2).setTo(0.5 * (c.line + cv::Scalar(200, 200, 200)));
    const cv::Rect lineBox(right ? w - 3 : 0, 100, 3, h - 200);
    const cv::Mat line = page.image(lineBox).clone();
    const cv::Mat outer = page.image.colRange(right ? 0 : w - 2, right ? 2 : w).clone();

    EXPECT_GT(vb::paintBorderSeam(page, c.gutter), 0.0);
    cv::Mat difference;
    cv::absdiff(page.image(lineBox), line, difference);
    const int changed = cv::countNonZero(difference.reshape(1) > 0);
    if (c.kept) {
      EXPECT_EQ(changed, 0) << "the rule along the gutter was painted";
    } else {
      EXPECT_GE(changed, 0.9 * 2 * lineBox.height) << "the line along the border was left";
    }
    // The outer side's seam went: brighter than it was almost all the way.
    cv::Mat outerGrey, beforeGrey;
    cv::cvtColor(page.image.colRange(right ? 0 : w - 2, right ? 2 : w), outerGrey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(outer, beforeGrey, cv::COLOR_BGR2GRAY);
    EXPECT_GE(cv::countNonZero(outerGrey > beforeGrey), 0.9 * outerGrey.total());
  }
}

// A page held with the stacked edges of the sheets under it: a lit band
// along its left border, widening down the page, then the dark line of the
// top sheet's edge, then the page shading into the gutter. The band and the
// line are painted with the page beside them; a rule printed near the
// margin of an evenly lit page, print cut by the border, edges without a
// line and a clean page stay.
TEST(PageEdgeLine, TheTopSheetsEdgeIsPaintedAndRulesAndPrintKept) {
  // The line starts `top` px in at the top and `bottom` px in at the foot;
  // the page beside it falls to `shade` of its light towards the border.
  const auto stacked = [](vb::DewarpResult& page, int top, int bottom, double shade, bool line) {
    const int h = page.image.rows;
    for (int y = 0; y < h; ++y) {
      const int start = top + (bottom - top) * y / (h - 1);
      cv::Vec3b* row = page.image.ptr<cv::Vec3b>(y);
      for (int x = 0; x < 90; ++x) {
        const double keep = shade + (1.0 - shade) * x / 90.0;
        for (int c = 0; c < 3; ++c) row[x][c] = cv::saturate_cast<uchar>(row[x][c] * keep);
      }
      for (int x = 0; x < start; ++x) row[x] = cv::Vec3b(214, 220, 224);
      if (line)
        for (int x = start; x < start + 4; ++x) row[x] = cv::Vec3b(62, 66, 70);
    }
  };
  struct Case {
    const char* name;
    std::function<vb::DewarpResult()> make;
    int top, bottom;  // where the line to be painted runs; 0 for none
  };
  const std::vector<Case> cases = {
      {"the top sheet's edge before stacked edges", [&] {
         vb::DewarpResult page = flattenedLetter();
         stacked(page, 3, 30, 0.55, true);
         return page;
       }, 3, 30},
      {"stacked edges without a line", [&] {
         vb::DewarpResult page = flattenedLetter();
         stacked(page, 3, 30, 0.55, false);
         return page;
       }, 0, 0},
      {"a rule printed near the margin of an evenly lit page", [] {
         vb::DewarpResult page = flattenedLetter();
         page.image(cv::Rect(14, 0, 3, page.image.rows)).setTo(cv::Scalar(40, 40, 40));
         return page;
       }, 0, 0},
      {"lines running off the left edge", [] { return flattenedLetter(120); }, 0, 0},
      {"a clean page", [] { return flattenedLetter(); }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vb::DewarpResult page = c.make();
    finish(page);
    const cv::Mat before = page.image.clone();
    const double share = vb::paintPageEdgeLine(page);
    const int w = page.image.cols, h = page.image.rows;
    const cv::Mat uncovered = page.coverage == 0.0f;
    cv::Mat difference, changed;
    cv::absdiff(page.image, before, difference);
    cv::cvtColor(difference, changed, cv::COLOR_BGR2GRAY);
    changed = changed > 0;
    EXPECT_EQ(cv::countNonZero(changed & ~uncovered), 0);
    EXPECT_NEAR(share, cv::countNonZero(uncovered) / double(w * h), 1e-12);
    EXPECT_NEAR(page.invalidFraction, share, 1e-12);
    if (c.top == 0) {
      EXPECT_EQ(share, 0.0);
      continue;
    }
    // Every row's line painted, and nothing more than three pixels past
    // it; the painted pixels take the shaded page's tone.
    int rowsLeft = 0, beyond = 0;
    for (int y = 0; y < h; ++y) {
      const int start = c.top + (c.bottom - c.top) * y / (h - 1);
      const uchar* u = uncovered.ptr<uchar>(y);
      bool whole = true;
      for (int x = 0; x < start + 4; ++x) whole = whole && u[x] != 0;
      rowsLeft += whole ? 0 : 1;
      for (int x = start + 7; x < w; ++x) beyond += u[x] != 0;
      for (int x = 0; x < start + 4; ++x) {
        if (u[x]) {
          ASSERT_GT(grey(page.image.at<cv::Vec3b>(y, x)), 90.0) << x << "," << y;
        }
      }
    }
    EXPECT_LE(rowsLeft, 0.02 * h);
    EXPECT_EQ(beyond, 0);
  }
}

// A page read from the book's outline or its print, not from the paper
// area, may end across a shadow lying on the paper: a wedge at its border as
// plain and as dark as a desk, with the ends of the rows in it. A desk there
// is still painted; the shadow and its print stay.
TEST(DeskStrips, AWedgeHoldingPrintStaysOnAPageNotReadFromThePaperArea) {
  // 110 px deep at the top right, running out 900 rows down.
  const auto wedge = [](int x, int y) { return y < 900 && x >= 900 - 110 * (1 - y / 900.0); };
  for (const bool desk : {false, true}) {
    SCOPED_TRACE(desk ? "black cloth in the wedge" : "the print in a shadow");
    // The letter's rows run on to the right edge.
    vb::DewarpResult page = flattenedLetter(120);
    cv::flip(page.image, page.image, 1);
    if (desk) {
      layDesk(page, photo::Desk::Black, wedge);
    } else {
      // The shade takes the paper to under half its light and the print
      // to a faint grey on it, as the fold's shadow on a leaflet does.
      const cv::Vec3f paper(235, 238, 240);
      for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 900; ++x)
          if (wedge(x, y)) {
            cv::Vec3b& p = page.image.at<cv::Vec3b>(y, x);
            for (int k = 0; k < 3; ++k) p[k] = cv::saturate_cast<uchar>(0.45 * paper[k] + 0.12 * (p[k] - paper[k]));
          }
    }
    finish(page);
    cv::Mat inWedge(1200, 900, CV_8U);
    for (int y = 0; y < 1200; ++y)
      for (int x = 0; x < 900; ++x) inWedge.at<uchar>(y, x) = wedge(x, y) ? 255 : 0;
    const cv::Mat before = page.image.clone();
    const double share = vb::paintDeskStrips(page, false);
    cv::Mat diff, changed;
    cv::absdiff(page.image, before, diff);
    cv::transform(diff, changed, cv::Matx13f(1, 1, 1));
    const int painted = cv::countNonZero((changed > 0) & inWedge);
    if (desk) {
      EXPECT_GT(painted, 0.95 * cv::countNonZero(inWedge)) << share;
    } else {
      EXPECT_EQ(share, 0.0);
      EXPECT_EQ(painted, 0);
    }
  }
}
