// Classical page and spine detection on drawn spreads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <opencv2/imgcodecs.hpp>

#include "bookscan/detection/book_detector.h"
#include "bookscan/detection/classical_detection.h"
#include "bookscan/detection/classical/stages.h"
#include "support/book_spread.h"
#include "support/photo_scenes.h"

using namespace varnel::bookscan;

namespace {

double diagonal(cv::Size s) { return std::hypot(s.width, s.height); }

void dump(const std::string& name, const cv::Mat& image) {
  if (const char* dir = std::getenv("BOOK_TEST_DUMP")) cv::imwrite(std::string(dir) + "/" + name + ".png", image);
}

BookDetector classicalDetector() {
  DetectorConfig config;
  config.analysisMaxSide = 960;
  return BookDetector(config);
}

// Two tinted pages of columns of vertical print side by side on a grey board.
cv::Mat oldSpreadOnGreyBoard(const cv::Rect& left, const cv::Rect& right) {
  cv::Mat image(1200, 1600, CV_8UC3, cv::Scalar(168, 170, 171));
  for (const cv::Rect& page : {left, right}) {
    cv::rectangle(image, page, cv::Scalar(170, 200, 225), cv::FILLED);
    for (int x = page.x + 90; x < page.x + page.width - 90; x += 34)
      for (int y = page.y + 120; y < page.y + page.height - 110; y += 30)
        cv::rectangle(image, {x, y}, {x + 18, y + 20}, cv::Scalar(50, 55, 60), 2);
  }
  return image;
}

}  // namespace

TEST(ClassicalDetection, FindsBothPagesAndTheSpineOfADrawnSpread) {
  for (Layout layout : {Layout::Automatic, Layout::Spread}) {
    for (bool turned : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "layout " << static_cast<int>(layout) << " turned " << turned);
      book_spread::Options options;
      options.rotate90 = turned;
      const auto spread = book_spread::draw(options);
      dump(turned ? "spread_turned" : "spread", spread.image);
      const DetectionResult d = classicalDetector().detect(spread.image, layout);
      ASSERT_TRUE(d.ok) << d.message;
      EXPECT_EQ(d.method, "classical-opencv-shadow-supported-spine");
      EXPECT_EQ(d.message, "Observed page contours and supported spine detected; review before accepting.");
      EXPECT_TRUE(d.needsReview);
      EXPECT_FALSE(d.partial);
      EXPECT_EQ(d.sourceSize, spread.image.size());
      ASSERT_EQ(d.pages.size(), 2u);
      const double diag = diagonal(spread.image.size());
      for (int p = 0; p < 2; ++p) {
        EXPECT_LT(book_spread::worstCornerError(d.pages[p].corners, spread.truth.corners[p]), 0.02 * diag) << "page " << p;
        EXPECT_GE(book_spread::polygonIoU(d.pages[p].outline, spread.truth.labels, p + 1), 0.94) << "page " << p;
      }
      const double spreadWidth = cv::norm(spread.truth.corners[1][1] - spread.truth.corners[0][0]);
      EXPECT_LT(book_spread::polylineDistance(spread.truth.gutter, d.spine), 0.01 * spreadWidth);
    }
  }
}

TEST(ClassicalDetection, OutcomeTable) {
  struct Case {
    const char* name;
    book_spread::Options options;
    bool darkOnly;
    Layout layout;
    bool ok;
    size_t pages;
    bool partial;
    const char* method;
    const char* message;
    bool spine = false;           // two-page mode cut without a found spine
    bool wholeRegion = true;      // the one page covers every drawn sheet
  };
  book_spread::Options spread;
  book_spread::Options twoSheets = spread;
  twoSheets.sheetGap = 0.09;
  twoSheets.crease = 0.0;
  book_spread::Options border = spread;
  border.shift = cv::Point2f(-0.2f, 0.0f);
  book_spread::Options flatSheet = spread;
  flatSheet.crease = 0.0;
  flatSheet.dip = 0.0;
  flatSheet.text = false;
  book_spread::Options strip = flatSheet;
  strip.aspect = 3.0;
  strip.spreadWidth = 0.8;
  const std::vector<Case> cases = {
      {"dark photo", spread, true, Layout::Automatic, false, 0, false, "classical-opencv",
       "No reliable page boundary: retain the original and adjust the boundary manually."},
      // Without a clean boundary the most page-like region is taken for
      // review instead of giving nothing.
      {"two sheets", twoSheets, false, Layout::Automatic, true, 1, false, "classical-opencv-fallback",
       "Multiple comparable page regions: the most page-like one was taken. Check the page boundary in the "
       "geometry editor.",
       false, false},
      // A spread in single-page mode gives its main page: the one the frame
      // does not cut.
      {"border, single page", border, false, Layout::SinglePage, true, 1, true,
       "classical-opencv-fallback-dominant-right",
       "Detected page reaches the photo border; the visible region was taken as the page. Check the page boundary "
       "in the geometry editor. The region is a two-page spread: its right page was taken as the main page.",
       false, false},
      {"spread, single page", spread, false, Layout::SinglePage, true, 1, false, "classical-opencv-dominant-left",
       "Classical page boundary; review before accepting. The region is a two-page spread: its left page was taken "
       "as the main page.",
       false, false},
      {"spread without spine", flatSheet, false, Layout::Spread, true, 2, false, "classical-opencv-fallback",
       "A page region was found. No reliable spine: the spread was cut at its middle. Check the pages and the "
       "gutter in the geometry editor.",
       true},
      {"flat sheet, automatic", flatSheet, false, Layout::Automatic, true, 1, false, "classical-opencv",
       "Classical single-page candidate; no reliable spine was found. Confirm the page layout."},
      {"3:1 sheet", strip, false, Layout::Automatic, true, 1, false, "classical-opencv",
       "Classical single-page candidate; no reliable spine was found. Confirm the page layout."},
      {"3:1 sheet, single page", strip, false, Layout::SinglePage, true, 1, false, "classical-opencv",
       "Classical page boundary; review before accepting."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto drawn = book_spread::draw(c.options);
    if (c.darkOnly) drawn.image = book_spread::desk(c.options.size, 5, false);
    dump(std::string("outcome_") + c.name, drawn.image);
    const DetectionResult d = classicalDetector().detect(drawn.image, c.layout);
    EXPECT_EQ(d.ok, c.ok);
    EXPECT_EQ(d.pages.size(), c.pages);
    EXPECT_EQ(d.partial, c.partial);
    EXPECT_EQ(d.method, c.method);
    EXPECT_EQ(d.message, c.message);
    EXPECT_TRUE(d.needsReview);
    EXPECT_EQ(d.spine.empty(), !c.spine);
    EXPECT_EQ(d.boundaryRisk, std::string(c.method).rfind("classical-opencv-fallback", 0) == 0);
    if (c.pages == 1 && c.wholeRegion) {
      EXPECT_GE(book_spread::polygonIoU(d.pages[0].outline, drawn.truth.labels > 0, 255), 0.94);
    }
    if (c.pages == 1 && !c.wholeRegion) {
      // One of the sheets, whole.
      EXPECT_GE(std::max(book_spread::polygonIoU(d.pages[0].outline, drawn.truth.labels, 1),
                         book_spread::polygonIoU(d.pages[0].outline, drawn.truth.labels, 2)),
                0.9);
    }
  }
}

TEST(ClassicalDetection, OutlineEdgeLooksAtFiveColumnsAroundTheColumn) {
  cv::Mat mask = cv::Mat::zeros(20, 10, CV_8U);
  mask.col(0).rowRange(5, 20).setTo(255);
  mask.col(1).rowRange(7, 20).setTo(255);
  mask.col(2).rowRange(9, 15).setTo(255);
  mask.col(9).rowRange(3, 12).setTo(255);
  EXPECT_EQ(outlineEdgeAt(mask, 0, true), 7.0f);   // columns 0..2: rows 5, 7, 9
  EXPECT_EQ(outlineEdgeAt(mask, 0, false), 19.0f);  // bottoms 19, 19, 14: upper median
  EXPECT_EQ(outlineEdgeAt(mask, 9, true), 3.0f);   // last three columns, one contributes
  EXPECT_EQ(outlineEdgeAt(mask, 5, true), -1.0f);
}

// A tint of the whole photo, or too little light, is taken off the analysis
// copy; white light of the usual strength, the slight warmth of sunlight or of
// yellowed paper, and a coloured desk with no page on it leave it untouched.
TEST(ClassicalDetection, LightIsNeutralisedOnlyWhenItTintsThePaper) {
  const cv::Mat white = book_spread::draw(book_spread::Options{}).image;
  const struct {
    cv::Scalar gain;  // blue, green, red
    bool changed;
  } cases[] = {{{1.0, 1.0, 1.0}, false}, {{0.88, 0.95, 1.0}, false}, {{0.55, 0.82, 1.0}, true},
               {{1.0, 0.9, 0.7}, true},  {{0.3, 1.0, 0.6}, true},     {{0.6, 0.6, 0.6}, true},
               {{0.45, 0.45, 0.45}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "gain " << c.gain);
    cv::Mat tinted;
    cv::multiply(white, c.gain, tinted);
    const cv::Mat kept = tinted.clone();
    cv::Mat image = tinted;
    ASSERT_EQ(neutraliseLight(image), c.changed);
    EXPECT_EQ(cv::norm(tinted, kept, cv::NORM_INF), 0.0) << "the caller's photo is left as it was";
    if (!c.changed) {
      EXPECT_EQ(image.data, tinted.data);
      continue;
    }
    // The brightest part of the photo, the paper, is bright again, and grey
    // again under a tint.
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    double top = 0;
    cv::minMaxLoc(grey, nullptr, &top);
    const cv::Scalar paper = cv::mean(image, grey >= 0.9 * top);
    const double hi = std::max({paper[0], paper[1], paper[2]}), lo = std::min({paper[0], paper[1], paper[2]});
    EXPECT_GT(hi, 190.0) << paper;
    if (c.gain[0] != c.gain[1] || c.gain[1] != c.gain[2]) {
      EXPECT_LT(hi / lo, 1.06) << paper;
    }
  }
  // A desk without a page is coloured, not tinted.
  for (photo::Desk desk : {photo::Desk::LightWood, photo::Desk::DarkWood, photo::Desk::ClutteredEdge,
                           photo::Desk::WoodTable}) {
    cv::Mat image = photo::emptyDesk(cv::Size(720, 960), desk, 3);
    EXPECT_FALSE(neutraliseLight(image)) << "desk " << static_cast<int>(desk);
  }
}

// A warm lamp bright enough that the paper's red runs past what the camera
// holds: the channels measured on the paper part by only a quarter, less than
// the lamp's tint, because red stopped at 255. Its light is taken off; the
// same parting on paper that does not clip (yellowed paper in daylight) is
// left as it is.
TEST(ClassicalDetection, WarmLampThatClipsThePapersRedIsNeutralised) {
  const cv::Mat white = book_spread::draw(book_spread::Options{}).image;
  const struct {
    cv::Scalar gain;  // blue, green, red
    bool changed;
  } cases[] = {{{0.9, 1.0, 1.4}, true}, {{0.8, 0.87, 0.95}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "gain " << c.gain);
    cv::Mat image;
    cv::multiply(white, c.gain, image);
    // Measured on the brightest twentieth of the photo, its paper.
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    std::vector<uchar> levels(grey.begin<uchar>(), grey.end<uchar>());
    std::nth_element(levels.begin(), levels.begin() + levels.size() * 95 / 100, levels.end());
    const cv::Mat brightest = grey >= levels[levels.size() * 95 / 100];
    const auto parting = [&](const cv::Mat& photo) {
      const cv::Scalar paper = cv::mean(photo, brightest);
      return std::max({paper[0], paper[1], paper[2]}) / std::min({paper[0], paper[1], paper[2]});
    };
    const double before = parting(image);
    ASSERT_LT(before, 1.3);  // the parting alone says "white light"
    ASSERT_EQ(neutraliseLight(image), c.changed) << cv::mean(image, brightest) << " parting " << before;
    if (c.changed) {
      EXPECT_LT(parting(image), 1.06);
    }
  }
}

// A page photographed in full view with a strip of the facing page beside
// it, as a reader holds a book open at one page: the drawn spread cut by the
// frame a fifth of a page past the gutter. Single-page capture ends the page
// at the gutter and takes in none of the facing page's print; a page alone
// on the desk keeps its sides. Before, the page took in the whole strip. A
// page the frame cuts through its own print keeps its print up to the
// frame, though a rule printed down it lies as close to the frame as a fold
// (a fold is a shade, lighter than print).
TEST(ClassicalDetection, SinglePageEndsAtTheFacingPagesGutter) {
  struct Case {
    const char* name;
    bool onePage;   // only the kept page is drawn: nothing to cut off
    bool mirrored;  // the facing page at the left
    double strip;   // visible width of the facing page, in page widths; < 0: the frame cuts the kept page
  };
  const Case cases[] = {{"strip at the right", false, false, 0.2},
                        {"strip at the left", false, true, 0.2},
                        {"narrow strip at the right", false, false, 0.1},
                        {"wide strip at the right", false, false, 0.3},
                        {"page alone", true, false, 0.0},
                        {"page cut through its print beside a rule", true, false, -0.1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    book_spread::Options options;
    options.onePage = c.onePage;
    options.tiltDegrees = 1.0;
    const book_spread::Spread spread = book_spread::draw(options);
    cv::Mat image = spread.image.clone(), labels = spread.truth.labels.clone();
    if (c.strip != 0.0) {
      // The frame ends `strip` page widths past the gutter (before it, when
      // negative: then a dark rule runs down the page just inside the frame).
      const cv::Rect kept = cv::boundingRect(labels == 1);
      const cv::Rect facing = c.onePage ? kept : cv::boundingRect(labels == 2);
      const int end = kept.x + kept.width + static_cast<int>(c.strip * facing.width);
      image = image(cv::Rect(0, 0, end, image.rows)).clone();
      labels = labels(cv::Rect(0, 0, end, labels.rows)).clone();
      if (c.strip < 0.0) {
        const int x = end - kept.width / 30;
        cv::line(image, {x, kept.y + kept.height / 8}, {x, kept.y + kept.height * 7 / 8}, cv::Scalar(40, 40, 40), 3);
      }
    }
    if (c.mirrored) {
      cv::flip(image.clone(), image, 1);
      cv::flip(labels.clone(), labels, 1);
    }
    dump(std::string("facing_") + c.name, image);
    const DetectionResult d = classicalDetector().detect(image, Layout::SinglePage);
    ASSERT_TRUE(d.ok) << d.message;
    ASSERT_EQ(d.pages.size(), 1u) << d.message;
    const std::vector<cv::Point2f> quad(d.pages[0].corners.begin(), d.pages[0].corners.end());
    EXPECT_GE(book_spread::polygonIoU(quad, labels, 1), 0.93) << d.method << ": " << d.message;
    // The facing page's paper inside the page found, in shares of the page.
    cv::Mat inside = cv::Mat::zeros(labels.size(), CV_8U);
    std::vector<cv::Point> points;
    for (const cv::Point2f& p : quad) points.emplace_back(cvRound(p.x), cvRound(p.y));
    cv::fillPoly(inside, std::vector<std::vector<cv::Point>>{points}, cv::Scalar(255));
    const double facing = cv::countNonZero(inside & (labels == 2)) / std::max(1.0, 1.0 * cv::countNonZero(labels == 1));
    EXPECT_LT(facing, 0.01) << d.method << ": " << d.message;
    if (c.onePage) {
      EXPECT_EQ(d.method.find("-gutter-"), std::string::npos) << d.method;
      EXPECT_EQ(d.method.find("-fold-"), std::string::npos) << d.method;
    }
  }
}

// A page photographed close in a small frame, held down by two fingers over
// a large picture: its plain paper, between the picture's hatching and the
// hand, is less than a third of the frame and no sheet-like region shows,
// yet the paper reaches every side of the frame. The page is the frame.
// Paper that only lies in a corner of the frame or along one of its edges
// is no such page: nothing is given there.
TEST(ClassicalDetection, APageFillingASmallFrameUnderAHandIsTheFrame) {
  enum class Scene { HeldPage, SheetInACorner, StripAlongTheBottom };
  const struct {
    const char* name;
    Scene scene;
    bool page;
  } cases[] = {{"page under a hand and a picture", Scene::HeldPage, true},
               {"sheet in a corner of the frame", Scene::SheetInACorner, false},
               {"strip of paper along the bottom", Scene::StripAlongTheBottom, false}};
  const cv::Size frame(380, 470);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cv::RNG rng(79);
    cv::Mat image = photo::desk(photo::Desk::DarkWood, frame, rng);
    if (c.scene == Scene::HeldPage) {
      image = photo::renderPage(photo::Content::Letter, frame, rng);
      // An engraving: dense short strokes over most of the upper page.
      const cv::Rect picture(30, 12, 335, 300);
      image(picture).setTo(cv::Scalar(225, 230, 232));
      for (int i = 0; i < 3600; ++i) {
        const cv::Point a(rng.uniform(picture.x, picture.br().x), rng.uniform(picture.y, picture.br().y));
        const cv::Point b = a + cv::Point(rng.uniform(-12, 13), rng.uniform(-6, 7));
        cv::line(image, a, b, cv::Scalar::all(rng.uniform(25, 80)), 1, cv::LINE_AA);
      }
      // Two fingers and the hand, from the lower left corner.
      const cv::Scalar skin(120, 105, 195);
      cv::line(image, {-30, 480}, {140, 130}, skin, 75);
      cv::line(image, {80, 500}, {205, 250}, skin, 70);
      cv::circle(image, {0, 470}, 130, skin, cv::FILLED);
    } else if (c.scene == Scene::SheetInACorner) {
      photo::renderPage(photo::Content::Letter, {200, 240}, rng).copyTo(image(cv::Rect(0, 0, 200, 240)));
    } else {
      photo::renderPage(photo::Content::Letter, {380, 100}, rng).copyTo(image(cv::Rect(0, 370, 380, 100)));
    }
    photo::Look look;
    photo::light(image, look, rng);
    photo::camera(image, look, rng);
    dump(std::string("frame_") + c.name, image);
    const DetectionResult d = classicalDetector().detect(image, Layout::SinglePage);
    if (!c.page) {
      EXPECT_FALSE(d.ok) << d.method << ": " << d.message;
      EXPECT_TRUE(d.pages.empty());
      continue;
    }
    ASSERT_TRUE(d.ok) << d.message;
    ASSERT_EQ(d.pages.size(), 1u) << d.message;
    EXPECT_TRUE(d.needsReview);
    EXPECT_TRUE(d.boundaryRisk);
    const std::vector<cv::Point2f> quad(d.pages[0].corners.begin(), d.pages[0].corners.end());
    EXPECT_GE(book_spread::polygonIoU(quad, cv::Mat(frame, CV_8U, cv::Scalar(1)), 1), 0.95) << d.method;
  }
}

// An old spread photographed on a grey board as pale and smooth as paper, so
// that the paper area takes in the whole frame and each page's sides are
// sought on its own tinted paper, inwards from the board. Along the left
// page's top a stain runs from the edge a little way down over part of the
// middle, so there the paper begins a few rows later than along the rest of
// the edge: the top still runs along the edge, and the page's top corners
// lie on the paper's. Before, a line through the stained strips agreed with
// more of them than the edge did, and the top came out 38 px down the page
// (on ndl_2568591_16, a line slanted through the stained strips and those
// beyond them put the outer corner 33 px low).
TEST(ClassicalDetection, APagesTopRunsAlongItsEdgePastAStainOnIt) {
  for (const bool stained : {false, true}) {
    SCOPED_TRACE(stained ? "stained" : "clean");
    const cv::Rect left(160, 55, 650, 925), right(810, 55, 650, 925);
    cv::Mat image = oldSpreadOnGreyBoard(left, right);
    // The dark strip behind the gutter, showing above and below it.
    cv::rectangle(image, {803, 30}, {817, 1005}, cv::Scalar(30, 30, 32), cv::FILLED);
    if (stained) {
      std::vector<cv::Point> stain{{352, 55}, {520, 55}, {520, 70}, {352, 71}};
      cv::fillPoly(image, std::vector<std::vector<cv::Point>>{stain}, cv::Scalar(120, 150, 180), cv::LINE_AA);
    }
    cv::GaussianBlur(image, image, {3, 3}, 0);
    dump(stained ? "stained_top" : "clean_top", image);
    const DetectionResult d = paperAreaDetection(image, Layout::SinglePage);
    ASSERT_TRUE(d.ok) << d.message;
    ASSERT_EQ(d.pages.size(), 1u) << d.method;
    const auto& c = d.pages[0].corners;
    EXPECT_NEAR(c[0].y, left.y, 8.0);
    EXPECT_NEAR(c[1].y, left.y, 8.0);
    EXPECT_NEAR(c[0].x, left.x, 12.0);
    EXPECT_NEAR(c[1].x, left.x + left.width, 12.0);
  }
}

// An old spread on a grey board, the left page's outer side darkened by age
// and handling, a dark line along its very edge, its running title printed
// in a column just inside it and the frame's rules running out to the
// edge. The paper area fills the frame, and the page's sides are sought on
// its own tinted paper inwards from the board; the closing over the print
// mixes the board's grey into the paper for half its size beside the edge,
// and more over the dark edge and the title. The outer side still runs
// along the paper's edge, outside all of the print. Before, it ran through
// the title column, 18-21 px inside the edge (on ndl_2568591_14, 12 px).
TEST(ClassicalDetection, APagesOuterSideRunsAlongItsEdgeOutsideThePrintBesideIt) {
  const cv::Rect left(160, 55, 650, 925), right(810, 55, 650, 925);
  cv::Mat image = oldSpreadOnGreyBoard(left, right);
  // The outer edge dimmed, its darker rim and the print beside it.
  cv::rectangle(image, {left.x, left.y}, {left.x + 16, left.y + left.height - 1}, cv::Scalar(120, 150, 175), cv::FILLED);
  cv::rectangle(image, {left.x + 2, left.y}, {left.x + 3, left.y + left.height - 1}, cv::Scalar(60, 75, 90), cv::FILLED);
  for (int y = left.y + 150; y < left.y + 500; y += 28)
    cv::rectangle(image, {left.x + 7, y}, {left.x + 18, y + 20}, cv::Scalar(45, 50, 55), 2);
  for (const int y : {left.y + 160, left.y + left.height - 90})
    cv::line(image, {left.x + 2, y}, {left.x + left.width - 40, y}, cv::Scalar(50, 55, 60), 5);
  cv::rectangle(image, {803, 30}, {817, 1005}, cv::Scalar(30, 30, 32), cv::FILLED);
  cv::GaussianBlur(image, image, {3, 3}, 0);
  dump("outer_side_print", image);
  const DetectionResult d = paperAreaDetection(image, Layout::SinglePage);
  ASSERT_TRUE(d.ok) << d.message;
  ASSERT_EQ(d.pages.size(), 1u) << d.method;
  const auto& c = d.pages[0].corners;
  for (const int corner : {0, 3}) {
    SCOPED_TRACE(corner);
    // On the paper's edge: no more than a pixel or two of the board beyond
    // it, none of the rim, the title or the rules' ends cut.
    EXPECT_GE(c[corner].x, left.x - 3.0f);
    EXPECT_LE(c[corner].x, left.x + 2.0f);
  }
  EXPECT_NEAR(c[0].y, left.y, 8.0);
  EXPECT_NEAR(c[1].x, left.x + left.width, 12.0);
}

// An old spread on a grey board, each page's print inside a printed frame,
// the right page's frame running down a little way past the fold, darker and
// wider than the fold's own line, and the dark strip behind the gutter
// reaching out to that frame's side above and below the book. The left page
// ends at the fold, not at the frame's side: with its print taken out the
// spread keeps the fold's line and not the frame's rules, which meet the
// rules across the page at both ends. Before, the gutter followed the
// frame's side 20 px into the right page (on ndl_2568591_14, 20 px).
TEST(ClassicalDetection, ASpreadsGutterRunsDownTheFoldNotThePrintedFrameBesideIt) {
  const cv::Rect left(160, 55, 650, 925), right(810, 55, 650, 925);
  const int fold = left.x + left.width;
  for (const bool framed : {false, true}) {
    SCOPED_TRACE(framed ? "framed" : "unframed");
    cv::Mat image = oldSpreadOnGreyBoard(left, right);
    cv::rectangle(image, {fold - 2, 0}, {fold + 25, image.rows - 1}, cv::Scalar(25, 25, 28), cv::FILLED);
    for (const cv::Rect& page : {left, right})
      cv::rectangle(image, page, cv::Scalar(170, 200, 225), cv::FILLED);
    cv::line(image, {fold, left.y}, {fold, left.y + left.height - 1}, cv::Scalar(85, 100, 115), 3);
    const cv::Rect frames[] = {{left.x + 40, 215, left.width - 62, 720}, {fold + 20, 215, right.width - 60, 720}};
    for (const cv::Rect& frame : frames) {
      for (int x = frame.x + 40; x < frame.x + frame.width - 40; x += 34)
        for (int y = frame.y + 30; y < frame.y + frame.height - 30; y += 30)
          cv::rectangle(image, {x, y}, {x + 18, y + 20}, cv::Scalar(50, 55, 60), 2);
      if (framed) cv::rectangle(image, frame, cv::Scalar(45, 50, 55), 6);
    }
    cv::GaussianBlur(image, image, {3, 3}, 0);
    dump(std::string("frame_beside_fold_") + (framed ? "framed" : "unframed"), image);
    const DetectionResult d = paperAreaDetection(image, Layout::SinglePage);
    ASSERT_TRUE(d.ok) << d.message;
    ASSERT_EQ(d.pages.size(), 1u) << d.method;
    const auto& c = d.pages[0].corners;
    EXPECT_NEAR(c[1].x, fold, 5.0) << d.method << ": " << d.message;
    EXPECT_NEAR(c[2].x, fold, 5.0) << d.method << ": " << d.message;
  }
}

// A paperback spread lying open on a green cloth, its pages curling down
// into the gutter so that the spread's top dips and its bottom rises there,
// and no spine shows to split its outline: the region's quad runs straight
// from corner to corner above the dip and below the rise. Each page's
// corners at the gutter lie on the paper where the gutter meets the
// outline, not on the cloth above and below it. Before, the pages took in
// the wedges of cloth over their tops and under their bottoms towards the
// gutter (on decapod_paperback_2, the left page's IoU was 0.92).
TEST(ClassicalDetection, ASpreadsPagesEndAtTheDipOfTheirTopAtTheGutter) {
  const struct {
    const char* name;
    int dip;  // how far the top dips and the bottom rises at the gutter
  } cases[] = {{"no dip", 0}, {"dip", 45}, {"deep dip", 80}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat image(850, 1200, CV_8UC3, cv::Scalar(60, 110, 40));
    const cv::Point2f gutterTop(600, 60 + c.dip), gutterBottom(604, 820 - c.dip / 2);
    const std::vector<std::vector<cv::Point2f>> pages = {
        {{120, 55}, gutterTop, gutterBottom, {110, 822}}, {gutterTop, {1080, 52}, {1090, 825}, gutterBottom}};
    for (const auto& page : pages) {
      std::vector<cv::Point> points(page.begin(), page.end());
      cv::fillPoly(image, std::vector<std::vector<cv::Point>>{points}, cv::Scalar(212, 224, 230), cv::LINE_AA);
    }
    cv::RNG rng(5);
    for (const int x0 : {180, 660})
      for (int y = 190; y < 720; y += 22)
        for (int x = x0, w = rng.uniform(12, 46); x + w < x0 + 360; x += w + 9, w = rng.uniform(12, 46))
          cv::rectangle(image, {x, y}, {x + w, y + 8}, cv::Scalar(45, 45, 50), cv::FILLED);
    cv::GaussianBlur(image, image, {3, 3}, 0);
    dump(std::string("dip_") + c.name, image);
    const DetectionResult d = classicalDetector().detect(image, Layout::Automatic);
    ASSERT_TRUE(d.ok) << d.message;
    ASSERT_EQ(d.pages.size(), 2u) << d.method << ": " << d.message;
    for (int p = 0; p < 2; ++p) {
      SCOPED_TRACE(p);
      cv::Mat labels = cv::Mat::zeros(image.size(), CV_8U);
      std::vector<cv::Point> points(pages[p].begin(), pages[p].end());
      cv::fillPoly(labels, std::vector<std::vector<cv::Point>>{points}, cv::Scalar(1));
      const std::vector<cv::Point2f> quad(d.pages[p].corners.begin(), d.pages[p].corners.end());
      EXPECT_GE(book_spread::polygonIoU(quad, labels, 1), 0.97) << d.method << ": " << d.message;
      EXPECT_LT(cv::norm(d.pages[p].corners[p == 0 ? 1 : 0] - gutterTop), 10.0) << d.method;
      EXPECT_LT(cv::norm(d.pages[p].corners[p == 0 ? 2 : 3] - gutterBottom), 10.0) << d.method;
    }
  }
}

// An old book filling the frame under a warm lamp: beside each page's outer
// side the stacked page edges, yellower and a shade darker than the page,
// then the dark cover. The lamp tints the outer margin of each page past
// what the paper area counts as paper, and the area stops inside the
// margin on an upright line, though the pages lie slanted: the page's
// outer side ran down that line, up to 100 px inside the page's edge
// (soviet_cookbook_314: the saved page tilted). It now runs out to the top
// sheet's edge, beside the stacked edges, as the page lies.
TEST(ClassicalDetection, APagesOuterSideRunsOutPastItsTintedMarginToTheTopSheet) {
  cv::Mat image(1000, 1600, CV_8UC3, cv::Scalar(40, 50, 70));
  const cv::Scalar stack(110, 170, 215), margin(140, 196, 227), paper(180, 212, 230);
  // Left page: outer edge from (240, 60) to (200, 940); right page mirrored.
  for (const int side : {0, 1}) {
    const auto at = [&](int x, int y) { return cv::Point(side == 0 ? x : 1599 - x, y); };
    const std::vector<cv::Point> edges{at(200, 60), at(240, 60), at(200, 940), at(160, 940)};
    const std::vector<cv::Point> page{at(240, 60), at(799, 50), at(799, 950), at(200, 940)};
    cv::fillPoly(image, std::vector<std::vector<cv::Point>>{edges}, stack, cv::LINE_AA);
    // The lamp's tint falls off from the outer edge towards the middle.
    cv::Mat sheet(image.size(), CV_8UC3, paper), mask = cv::Mat::zeros(image.size(), CV_8U);
    for (int x = 0; x < 450; ++x) {
      const double t = std::max(0.0, (x - 200.0) / 250.0);
      cv::line(sheet, at(x, 0), at(x, 999), margin * (1.0 - t) + paper * t);
    }
    cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{page}, cv::Scalar(255), cv::LINE_AA);
    sheet.copyTo(image, mask);
    for (int x = 340; x < 740; x += 34)
      for (int y = 160; y < 840; y += 30) cv::rectangle(image, at(x, y), at(x + 18, y + 20), cv::Scalar(50, 55, 60), 2);
  }
  // The gutter's shade.
  cv::rectangle(image, {795, 50}, {804, 950}, cv::Scalar(90, 105, 120), cv::FILLED);
  cv::GaussianBlur(image, image, {3, 3}, 0);
  dump("tinted_margins", image);
  const DetectionResult d = paperAreaDetection(image, Layout::Automatic);
  ASSERT_TRUE(d.ok) << d.message;
  ASSERT_EQ(d.pages.size(), 2u) << d.method;
  for (const int side : {0, 1}) {
    SCOPED_TRACE(side == 0 ? "left page" : "right page");
    const auto& c = d.pages[side].corners;
    const int top = side == 0 ? 0 : 1, bottom = side == 0 ? 3 : 2;
    const auto x = [&](float drawn) { return side == 0 ? drawn : 1599.f - drawn; };
    EXPECT_NEAR(c[top].x, x(240.f), 10.0);
    EXPECT_NEAR(c[bottom].x, x(200.f), 10.0);
  }
}

// A single page of a spread, its outer side run at a slant across a desk
// as bright as the page's tinted paper but neutral (the paper area, fitted
// round the desk's pale things, leaned it): the side gave the saved page a
// strip of desk, widest at the top. It now ends at the page's edge, where
// the colour steps from the desk's to the paper's. No side moves where the
// colour changes by degrees (light falling off), nor in to a tinted bar
// printed down the margin, the page's own paper beyond it, nor in across
// an outer margin faded to the desk's grey that holds the page's running
// title.
TEST(ClassicalDetection, APagesOuterSideEndsWhereTheColourStepsFromTheDeskToThePaper) {
  const cv::Scalar paper(180, 212, 232), desk(214, 214, 214), bar(205, 175, 150);
  enum class Beside { Desk, Falloff, TintedBar, FadedMarginWithTitle };
  const struct {
    const char* name;
    Beside beside;
    float top, bottom;  // where the quad's outer side meets the page's top and bottom
    bool moves;
  } cases[] = {
      {"a neutral desk as bright as the paper", Beside::Desk, 130.f, 195.f, true},
      {"the paper's colour falling off into the desk's", Beside::Falloff, 130.f, 195.f, false},
      {"a tinted bar down the margin", Beside::TintedBar, 197.f, 197.f, false},
      {"a faded margin holding the running title", Beside::FadedMarginWithTitle, 197.f, 197.f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat image(1000, 1000, CV_8UC3, desk);
    cv::rectangle(image, cv::Rect(200, 70, 600, 860), paper, cv::FILLED);
    if (c.beside == Beside::Falloff)
      for (int x = 120; x < 200; ++x) {
        const double t = (200.0 - x) / 80.0;
        cv::line(image, {x, 70}, {x, 929}, paper * (1.0 - t) + desk * t);
      }
    if (c.beside == Beside::TintedBar) cv::rectangle(image, cv::Rect(215, 70, 30, 860), bar, cv::FILLED);
    if (c.beside == Beside::FadedMarginWithTitle) {
      cv::rectangle(image, cv::Rect(200, 70, 40, 860), desk, cv::FILLED);
      for (int y = 200; y < 560; y += 28) cv::rectangle(image, {208, y}, {220, y + 18}, cv::Scalar(50, 55, 60), 2);
    }
    for (int y = 130; y < 880; y += 30)
      for (int x = 270; x < 740; x += 22) cv::rectangle(image, {x, y}, {x + 14, y + 16}, cv::Scalar(50, 55, 60), 2);
    cv::GaussianBlur(image, image, {3, 3}, 0);
    dump(std::string("colour_step_") + std::to_string(static_cast<int>(c.beside)), image);
    PageGeometry page;
    page.corners = {cv::Point2f(c.top, 70.f), cv::Point2f(800.f, 70.f), cv::Point2f(800.f, 929.f), cv::Point2f(c.bottom, 929.f)};
    const bool moved = classical::endPageAtTopSheet(image, page, 0);
    EXPECT_EQ(moved, c.moves);
    if (c.moves) {
      EXPECT_NEAR(page.corners[0].x, 200.f, 6.f);
      EXPECT_NEAR(page.corners[3].x, 200.f, 6.f);
    } else {
      EXPECT_NEAR(page.corners[0].x, c.top, 1.f);
      EXPECT_NEAR(page.corners[3].x, c.bottom, 1.f);
    }
  }
}

// A page's foot where the frame cuts the book off just below it: between
// the page and the frame the tail edges of the sheets below, as bright as
// the page, and the top sheet's edge, a fine line, dark by the gutter (the
// right third) and faint elsewhere. The page ends at that edge. It does not
// where the line is faint all along (a printed rule, a crease), nor where
// the frame shows more of the book below the page than the paper area took
// (the rim there is a darker one, sought as before).
TEST(ClassicalDetection, APageTheFrameCutsOffEndsAtItsTopSheetsEdgeBeforeTheStackedEdges) {
  const struct {
    const char* name;
    bool darkByTheGutter;
    int below;  // rows of the photo below the quad's foot
    bool moves;
  } cases[] = {{"the top sheet's edge", true, 0, true},
               {"a faint line all along", false, 0, false},
               {"the frame showing more below the page", true, 40, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat grey(1200 + c.below, 900, CV_8U, cv::Scalar(225));
    cv::line(grey, {0, 1150}, {899, 1150}, cv::Scalar(212), 3);
    if (c.darkByTheGutter) cv::line(grey, {600, 1150}, {899, 1150}, cv::Scalar(100), 3);
    for (int y = 150; y < 1000; y += 30)
      for (int x = 100; x < 800; x += 22) cv::rectangle(grey, {x, y}, {x + 12, y + 16}, cv::Scalar(50), 2);
    cv::Mat noise(grey.size(), CV_16S);
    cv::randn(noise, 0, 2);
    cv::Mat shown;
    grey.convertTo(shown, CV_16S);
    shown += noise;
    shown.convertTo(grey, CV_8U);
    cv::GaussianBlur(grey, grey, {3, 3}, 0);
    cv::Mat image;
    cv::cvtColor(grey, image, cv::COLOR_GRAY2BGR);
    dump(std::string("top_sheet_foot_") + std::to_string(&c - cases), image);
    Quad quad = {cv::Point2f(0.f, 0.f), cv::Point2f(899.f, 0.f), cv::Point2f(899.f, 1199.f), cv::Point2f(0.f, 1199.f)};
    EXPECT_EQ(classical::endAtTheBooksRim(image, quad, 1), c.moves);
    for (const size_t i : {size_t{2}, size_t{3}})
      EXPECT_NEAR(quad[i].y, c.moves ? 1149.f : 1199.f, c.moves ? 6.f : 0.5f) << i;
  }
}

// A book on a floor: the region the floor makes round it, run out to the
// frame, is the best-scored, the book the region inside it. The book is
// taken only where the ground round it is clearly darker and bare of print:
// not where that ground is the page's own margin, lit as brightly, nor
// where it carries the page's print on into a shade; nor where the inner
// region scores well below the outer one, or the outer one is clear of the
// frame.
TEST(ClassicalDetection, ASheetIsToldFromTheGroundRoundItOnlyWhereThatGroundIsDarkAndBare) {
  const auto rect = [](int x0, int y0, int x1, int y1) {
    return std::vector<cv::Point>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  };
  const auto candidate = [](const std::vector<cv::Point>& contour, double score) {
    Candidate c;
    c.contour = contour;
    c.score = score;
    c.area = std::abs(cv::contourArea(contour));
    c.bounds = cv::boundingRect(contour);
    return c;
  };
  const auto print = [](cv::Mat& image, const cv::Rect& area) {
    for (int y = area.y + 30; y + 20 < area.y + area.height; y += 34)
      for (int x = area.x + 30; x + 18 < area.x + area.width; x += 26)
        cv::rectangle(image, {x, y}, {x + 16, y + 18}, cv::Scalar(40, 40, 40), 2);
  };
  const struct {
    const char* name;
    int ground;
    bool groundPrinted;
    double sheetScore;
    bool regionOnFrame;
    bool told;
  } cases[] = {
      {"a dark bare floor", 120, false, 0.53, true, true},
      {"the page's own margin", 205, false, 0.53, true, false},
      {"the page's print running on into a shade", 120, true, 0.53, true, false},
      {"an inner region scored well below", 120, false, 0.45, true, false},
      {"an outer region clear of the frame", 120, false, 0.53, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat image(1000, 900, CV_8UC3, cv::Scalar(40, 40, 40));
    const std::vector<cv::Point> region = c.regionOnFrame ? rect(0, 60, 899, 940) : rect(20, 60, 880, 940);
    cv::fillPoly(image, std::vector<std::vector<cv::Point>>{region}, cv::Scalar::all(c.ground));
    if (c.groundPrinted) print(image, cv::Rect(20, 70, 860, 860));
    const cv::Rect sheet(220, 260, 460, 480);
    cv::rectangle(image, sheet, cv::Scalar(215, 215, 215), cv::FILLED);
    print(image, sheet);
    const std::vector<Candidate> candidates = {
        candidate(region, 0.55), candidate(rect(sheet.x, sheet.y, sheet.br().x, sheet.br().y), c.sheetScore)};
    EXPECT_EQ(classical::sheetInsideFramedGround(image, candidates), c.told ? 1 : -1);
  }
}

// A page-like region inside the paper area: it ends inside printed paper
// (a table's frame, a shadow line across the page) where the paper beyond
// carries print as the region does, be it in a shade. A floor round a dim
// book, brightened with it, passes for paper, its grain for sparse print:
// far darker and holding under a quarter of the region's share of ink,
// it is no printed paper, and the region is the page.
TEST(ClassicalDetection, APageEndsInsidePrintedPaperOnlyWherePrintRunsOnBeyondIt) {
  const auto rect = [](int x0, int y0, int x1, int y1) {
    return std::vector<cv::Point>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  };
  const auto print = [](cv::Mat& image, const cv::Rect& area, int every) {
    int cell = 0;
    for (int y = area.y + 20; y + 20 < area.y + area.height; y += 34)
      for (int x = area.x + 20; x + 18 < area.x + area.width; x += 26)
        if (cell++ % every == 0) cv::rectangle(image, {x, y}, {x + 16, y + 18}, cv::Scalar(40, 40, 40), 2);
  };
  const struct {
    const char* name;
    int beyond;  // grey level of the paper beyond the region
    int every;   // one mark in `every` cells of the region's print beyond it
    bool continues;
  } cases[] = {
      {"a table's frame across the page", 210, 1, true},
      {"the page's print running on into a shade, sparser", 165, 3, true},
      {"a dim floor's grain round the book", 165, 7, false},
      {"a bare margin beyond", 210, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat image(1000, 900, CV_8UC3, cv::Scalar(30, 30, 30));
    const cv::Rect paper(60, 60, 780, 880), region(230, 240, 440, 520);
    cv::rectangle(image, paper, cv::Scalar::all(c.beyond), cv::FILLED);
    if (c.every > 0) print(image, paper, c.every);
    cv::rectangle(image, region, cv::Scalar::all(210), cv::FILLED);
    print(image, region, 1);
    cv::GaussianBlur(image, image, {3, 3}, 0);
    EXPECT_EQ(classical::printContinuesBeyond(image, rect(region.x, region.y, region.br().x - 1, region.br().y - 1),
                                              rect(paper.x, paper.y, paper.br().x - 1, paper.br().y - 1)),
              c.continues);
  }
}

// A sheet lying askew on a dark floor beside a paler tile that reaches the
// frame: the tile passes the paper's level, and the paper area ran on over
// it. It is given up where it is a quarter darker than the sheet, bare of
// print and a small share of the area; not where it is the page's own
// shade (it carries print, or is lit nearly as brightly), nor where it is
// much of the area.
TEST(ClassicalDetection, ThePaperAreaGivesUpAPaleBareGroundBesideTheSheet) {
  const struct {
    const char* name;
    int tile;
    bool tilePrinted;
    cv::Rect tileArea;
    bool givenUp;
  } cases[] = {
      {"a pale bare tile", 150, false, {560, 0, 240, 300}, true},
      {"the page's print running on into a shade", 150, true, {560, 0, 240, 300}, false},
      {"a ground lit nearly as the sheet", 190, false, {560, 0, 240, 300}, false},
      {"a pale ground as large as the sheet", 150, false, {0, 0, 800, 1000}, false},
  };
  const auto print = [](cv::Mat& image, const cv::Rect& area) {
    for (int y = area.y + 30; y + 20 < area.y + area.height; y += 34)
      for (int x = area.x + 30; x + 18 < area.x + area.width; x += 26)
        cv::rectangle(image, {x, y}, {x + 16, y + 18}, cv::Scalar(40, 40, 40), 2);
  };
  const std::vector<cv::Point> sheet{{90, 110}, {640, 50}, {700, 950}, {140, 985}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat image(1000, 800, CV_8UC3, cv::Scalar(70, 72, 75));
    cv::rectangle(image, c.tileArea, cv::Scalar::all(c.tile), cv::FILLED);
    if (c.tilePrinted) print(image, c.tileArea);
    cv::fillPoly(image, std::vector<std::vector<cv::Point>>{sheet}, cv::Scalar(215, 215, 215), cv::LINE_AA);
    cv::Mat inside = cv::Mat::zeros(image.size(), CV_8U), printed = image.clone();
    cv::fillPoly(inside, std::vector<std::vector<cv::Point>>{sheet}, cv::Scalar(255));
    print(printed, cv::Rect(200, 200, 420, 700));
    printed.copyTo(image, inside);
    cv::GaussianBlur(image, image, {3, 3}, 0);
    dump("pale_ground_" + std::to_string(&c - cases), image);
    std::vector<cv::Point> paper;
    ASSERT_TRUE(classical::paperArea(image, paper, true));
    EXPECT_GT(cv::pointPolygonTest(paper, cv::Point2f(400, 500), false), 0);
    const cv::Point2f tile(760, 40);
    EXPECT_EQ(cv::pointPolygonTest(paper, tile, false) < 0, c.givenUp);
  }
}

// A block of print closed into one solid shape is no sheet: its print runs
// up to every side of it. A page keeps a blank margin inside at least one
// side, also where its outline cuts its print at the gutter, and a dark line
// along its sides (its own edge, a strip of desk) is no print.
TEST(ClassicalDetection, APrintBlockIsNoSheetWhereAPageKeepsAMargin) {
  cv::Mat image(1280, 960, CV_8UC3, cv::Scalar(150, 172, 190));
  const cv::Rect page(180, 240, 560, 800), print(240, 310, 440, 660);
  cv::rectangle(image, page, cv::Scalar(196, 210, 222), cv::FILLED);
  // Words of glyphs run together, as a reduced photo shows them.
  cv::RNG rng(7);
  for (int y = print.y; y + 8 <= print.br().y; y += 16)
    for (int x = print.x; x < print.br().x;) {
      const int w = std::min(rng.uniform(12, 40), print.br().x - x);
      cv::rectangle(image, cv::Rect(x, y, w, 8), cv::Scalar(60, 62, 66), cv::FILLED);
      x += w + 7;
    }
  const auto quad = [](const cv::Rect& r) {
    return Quad{cv::Point2f(r.x, r.y), cv::Point2f(r.br().x - 1, r.y), cv::Point2f(r.br().x - 1, r.br().y - 1),
                cv::Point2f(r.x, r.br().y - 1)};
  };
  cv::Mat rimmed = image.clone();
  cv::rectangle(rimmed, page, cv::Scalar(70, 72, 75), 3);
  cv::Mat sparse(image.size(), image.type(), cv::Scalar(150, 172, 190));
  cv::rectangle(sparse, page, cv::Scalar(196, 210, 222), cv::FILLED);
  for (int i = 0; i < 40; ++i)
    cv::rectangle(sparse, cv::Rect(print.x + (i % 8) * 55, print.y + (i / 8) * 130, 20, 8), cv::Scalar(60, 62, 66),
                  cv::FILLED);
  const struct {
    const char* name;
    const cv::Mat& photo;
    cv::Rect outline;
    bool block;
  } cases[] = {
      {"the print's own outline", image, print, true},
      {"the print's outline a little outside it", image, {print.x - 3, print.y - 3, print.width + 6, print.height + 6},
       true},
      {"the page round it", image, page, false},
      {"the page cut at its print by the gutter", image, {page.x, page.y, print.br().x - page.x, page.height}, false},
      {"the page cut at its print on all sides but its outer margin", image,
       {page.x, print.y, print.br().x - page.x, print.height}, false},
      {"the page with a dark line along its sides", rimmed, page, false},
      {"a few words, all touching its outline", sparse,
       {print.x, print.y, 7 * 55 + 20, 4 * 130 + 8}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Candidate candidate;
    candidate.quad = quad(c.outline);
    EXPECT_EQ(classical::printBlockNotSheet(c.photo, candidate), c.block);
  }
}

// A page curling into the gutter falls into shade there, and the outline of
// its paper can run inside the starts of its top rows. The page takes in
// the rows it holds most of; the facing page's rows, beyond the gutter's
// blank, stay out, and a page that holds its rows is left as it is.
TEST(ClassicalDetection, APageTakesInTheStartsOfTheRowsItsSideCut) {
  cv::Mat image(960, 540, CV_8UC3, cv::Scalar(235, 240, 245));
  cv::rectangle(image, cv::Rect(0, 30, 500, 880), cv::Scalar(118, 122, 126), cv::FILLED);
  cv::RNG rng(11);
  std::vector<cv::Rect> own, facing;
  // Glyphs 8 px high in words, this page's rows from x = 100, the facing
  // page's ending at x = 70.
  for (int y = 70; y + 8 < 880; y += 18) {
    for (const bool page : {true, false}) {
      const int from = page ? 100 : 0, to = page ? 470 : 70;
      for (int x = from; x < to;) {
        const int letters = rng.uniform(2, 7);
        for (int l = 0; l < letters && x + 5 <= to; ++l, x += 7)
          (page ? own : facing).emplace_back(x, y, 5, 8);
        x += 6;
      }
    }
  }
  for (const cv::Rect& g : own) cv::rectangle(image, g, cv::Scalar(40, 42, 45), cv::FILLED);
  for (const cv::Rect& g : facing) cv::rectangle(image, g, cv::Scalar(40, 42, 45), cv::FILLED);
  const auto holds = [](const Quad& q, const cv::Rect& g) {
    const std::vector<cv::Point2f> outline(q.begin(), q.end());
    for (const cv::Point2f p : {cv::Point2f(g.x, g.y), cv::Point2f(g.br().x - 1, g.br().y - 1)})
      if (cv::pointPolygonTest(outline, p, false) < 0) return false;
    return true;
  };
  const struct {
    const char* name;
    Quad quad;
    bool moved;
  } cases[] = {
      {"a side cutting the top rows' starts", Quad{cv::Point2f(150, 40), {490, 40}, {490, 900}, {92, 900}}, true},
      {"a side along the rows' starts", Quad{cv::Point2f(92, 40), {490, 40}, {490, 900}, {92, 900}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Quad q = c.quad;
    EXPECT_EQ(classical::quadHoldsItsRows(image, q), c.moved);
    EXPECT_EQ(std::count_if(own.begin(), own.end(), [&](const cv::Rect& g) { return !holds(q, g); }), 0);
    EXPECT_EQ(std::count_if(facing.begin(), facing.end(), [&](const cv::Rect& g) { return holds(q, g); }), 0);
    // The side turns out; the top, the bottom and the outer side stay.
    EXPECT_NEAR(q[2].x, c.quad[2].x, 1.0);
    EXPECT_NEAR(q[3].y, c.quad[3].y, 1.0);
  }
}
