#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bookscan/native/page_body/outer_paper.h"

using namespace varnel::bookscan::native_spread;

namespace {

// A flat left page as the renderer leaves it: at the outer edge a few
// layers of the book block (greyer paper with dark seams between them), a
// wavy leaf edge at `edgeAt(y)`, then the leaf: warm paper under uneven
// light with rows of print, camera blur, noise and JPEG.
struct OuterPage {
  cv::Mat bgr;
  std::vector<int> edge;  // leaf edge column per row
};

OuterPage outerPage(cv::Size size, uint64_t seed, bool darkLine = false) {
  cv::RNG rng(seed);
  OuterPage page;
  page.bgr.create(size, CV_8UC3);
  page.edge.resize(size.height);
  for (int y = 0; y < size.height; ++y) {
    const int edge = static_cast<int>(std::lround(34 + 4 * std::sin(y / 70.0) + 2 * std::sin(y / 23.0)));
    page.edge[y] = edge;
    for (int x = 0; x < size.width; ++x) {
      const double light = 0.93 + 0.07 * x / size.width - 0.05 * std::abs(y - size.height / 2.0) / size.height;
      cv::Vec3d c;
      if (x < edge) {
        // Layers of 5-7 px with a darker seam between them.
        const double seam = (x % 6 == 0) ? 0.78 : 1.0;
        c = cv::Vec3d(150, 160, 168) * seam;
      } else if (darkLine && x < edge + 2) {
        c = cv::Vec3d(105, 108, 112);
      } else {
        c = cv::Vec3d(212, 224, 232);
      }
      page.bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uchar>(c[0] * light),
                                               cv::saturate_cast<uchar>(c[1] * light),
                                               cv::saturate_cast<uchar>(c[2] * light));
    }
  }
  // Print starts well inside the leaf.
  for (int y = 40; y + 14 < size.height - 30; y += 26) {
    int x = 110;
    while (x < size.width - 40) {
      const int w = rng.uniform(8, 16);
      cv::rectangle(page.bgr, cv::Rect(x, y, w, 13), cv::Scalar(45, 45, 50), cv::FILLED);
      x += w + rng.uniform(3, 7);
    }
  }
  cv::GaussianBlur(page.bgr, page.bgr, cv::Size(0, 0), 0.8);
  cv::Mat noise(size, CV_16SC3);
  rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(2.5));
  cv::Mat wide;
  page.bgr.convertTo(wide, CV_16SC3);
  wide += noise;
  wide.convertTo(page.bgr, CV_8UC3);
  std::vector<uchar> bytes;
  cv::imencode(".jpg", page.bgr, bytes, {cv::IMWRITE_JPEG_QUALITY, 92});
  page.bgr = cv::imdecode(bytes, cv::IMREAD_COLOR);
  return page;
}

// The page is its own photograph: the identity camera map.
cv::Mat identityMap(cv::Size size) {
  cv::Mat map(size, CV_32FC2);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) map.at<cv::Vec2f>(y, x) = cv::Vec2f(float(x), float(y));
  return map;
}

OuterPaperCleanup plan(const cv::Mat& bgr, const cv::Mat& pictures = cv::Mat(), bool right = false) {
  const cv::Mat coverage(bgr.size(), CV_8U, cv::Scalar(255));
  return planOuterPaperCleanup(bgr, identityMap(bgr.size()), coverage, pictures, cv::Mat(), right);
}

// Rows whose mask reaches from the outer edge to within a few pixels of
// the leaf edge without entering the print.
int cleanedRows(const OuterPaperCleanup& p, const OuterPage& page) {
  int rows = 0;
  for (int y = 0; y < p.edgeMask.rows; ++y) {
    const uchar* m = p.edgeMask.ptr<uchar>(y);
    int last = -1;
    for (int x = 0; x < p.edgeMask.cols; ++x)
      if (m[x]) last = x;
    if (m[0] && last >= page.edge[y] - 3 && last <= page.edge[y] + 8) ++rows;
  }
  return rows;
}

TEST(OuterPaperPlan, PageSizeLimitsAndBandWidths) {
  const OuterPage page = outerPage(cv::Size(400, 520), 3);
  EXPECT_EQ(plan(page.bgr(cv::Rect(0, 0, 399, 520))).pixelCount, 0);
  EXPECT_TRUE(plan(page.bgr(cv::Rect(0, 0, 399, 520))).edgeMask.empty());
  EXPECT_EQ(plan(page.bgr(cv::Rect(0, 0, 400, 499))).pixelCount, 0);

  const OuterPaperCleanup p = plan(page.bgr);
  EXPECT_EQ(p.band, cv::Rect(0, 0, 92, 520));
  ASSERT_EQ(p.edgeMask.size(), cv::Size(92, 520));
  EXPECT_EQ(p.pixelCount, cv::countNonZero(p.edgeMask));
  // The layers are found on almost every row and the leaf is left alone.
  EXPECT_GT(cleanedRows(p, page), 0.85 * 520);
  for (int y = 0; y < 520; ++y)
    for (int x = page.edge[y] + 9; x < 92; ++x) ASSERT_EQ(p.edgeMask.at<uchar>(y, x), 0) << y << "," << x;

  // Widest band and strip on a wide page.
  const OuterPage wide = outerPage(cv::Size(2100, 600), 4);
  EXPECT_EQ(plan(wide.bgr).band.width, 279);
}

TEST(OuterPaperPlan, RightPageIsMirrored) {
  const OuterPage page = outerPage(cv::Size(400, 520), 5);
  cv::Mat right;
  cv::flip(page.bgr, right, 1);
  const OuterPaperCleanup p = plan(right, cv::Mat(), true);
  EXPECT_EQ(p.band, cv::Rect(400 - 92, 0, 92, 520));
  cv::Mat back;
  cv::flip(p.edgeMask, back, 1);
  OuterPaperCleanup mirrored = p;
  mirrored.edgeMask = back;
  EXPECT_GT(cleanedRows(mirrored, page), 0.85 * 520);
  EXPECT_EQ(p.edgeMask.at<uchar>(100, 91), 255);  // outer edge at the band's right end
  EXPECT_EQ(p.edgeMask.at<uchar>(100, 0), 0);
}

TEST(OuterPaperPlan, ProtectedPixelNearTheEdgeKeepsItsRows) {
  const OuterPage page = outerPage(cv::Size(400, 520), 6);
  const int row = 260;
  // A picture pixel 20 px past the leaf edge: after the 25 x 17 dilation
  // the rows around it have protection within 25 px of the edge.
  cv::Mat near = cv::Mat::zeros(page.bgr.size(), CV_8U);
  near.at<uchar>(row, page.edge[row] + 20) = 255;
  const OuterPaperCleanup p = plan(page.bgr, near);
  for (int y = row - 8; y <= row + 8; ++y) EXPECT_EQ(cv::countNonZero(p.edgeMask.row(y)), 0) << y;
  EXPECT_EQ(p.edgeMask.at<uchar>(row - 12, 5), 255);
  EXPECT_EQ(p.edgeMask.at<uchar>(row + 12, 5), 255);
  // Far inside the leaf the same pixel protects nothing.
  cv::Mat far = cv::Mat::zeros(page.bgr.size(), CV_8U);
  far.at<uchar>(row, page.edge[row] + 60) = 255;
  EXPECT_EQ(plan(page.bgr, far).edgeMask.at<uchar>(row, 5), 255);
}

TEST(OuterPaperFinders, LayerNeedsHitsOnMostRows) {
  const OuterPage page = outerPage(cv::Size(400, 520), 7);
  cv::Mat gray;
  cv::cvtColor(page.bgr.colRange(0, 92), gray, cv::COLOR_BGR2GRAY);
  cv::Mat coverage(gray.size(), CV_8U, cv::Scalar(255));
  const cv::Mat none = cv::Mat::zeros(gray.size(), CV_8U);
  EXPECT_GT(cv::countNonZero(findOuterPaperLayer(gray, coverage, none)), 0);
  // Flatten the layers on 65 % of the rows: the path finds too few hits.
  cv::Mat weak = gray.clone();
  for (int y = 0; y < static_cast<int>(0.65 * weak.rows); ++y)
    weak.row(y).colRange(0, page.edge[y] + 1).setTo(cv::Scalar(weak.at<uchar>(y, page.edge[y] + 12)));
  EXPECT_EQ(cv::countNonZero(findOuterPaperLayer(weak, coverage, none)), 0);
  // Narrow bands and uncovered rows.
  EXPECT_EQ(cv::countNonZero(findOuterPaperLayer(gray.colRange(0, 71), coverage.colRange(0, 71), none.colRange(0, 71))), 0);
  cv::Mat holes = coverage.clone();
  holes.rowRange(0, 200).colRange(0, 20).setTo(10);
  const cv::Mat layer = findOuterPaperLayer(gray, holes, none);
  EXPECT_EQ(cv::countNonZero(layer.rowRange(0, 200).colRange(0, 20)), 0);
  EXPECT_GT(cv::countNonZero(layer.rowRange(0, 200).colRange(20, 30)), 0);
}

TEST(OuterPaperFinders, ThinEdgeLineWithoutLayerStep) {
  // The finder looks at columns 13..20 of a 47-wide strip (a 400-wide
  // page). A leaf edge drawn as a thin dark line between a light grey outer strip
  // and the paper.
  cv::Mat gray(600, 47, CV_8U, cv::Scalar(216));
  cv::RNG rng(8);
  for (int y = 0; y < gray.rows; ++y) {
    const int line = 16 + static_cast<int>(std::lround(2 * std::sin(y / 50.0)));
    gray.row(y).colRange(0, line).setTo(190);
    gray.row(y).colRange(line, line + 2).setTo(118);
  }
  cv::Mat noise(gray.size(), CV_16S);
  rng.fill(noise, cv::RNG::NORMAL, 0, 2.0);
  cv::Mat wide;
  gray.convertTo(wide, CV_16S);
  wide += noise;
  wide.convertTo(gray, CV_8U);
  const cv::Mat coverage(gray.size(), CV_8U, cv::Scalar(255));
  const cv::Mat none = cv::Mat::zeros(gray.size(), CV_8U);
  const cv::Mat lines = findOuterPaperLines(gray, coverage, none);
  int marked = 0;
  for (int y = 0; y < 600; ++y) marked += cv::countNonZero(lines.row(y)) > 0;
  EXPECT_GT(marked, 0.62 * (600 - 2 * 16));
  EXPECT_EQ(cv::countNonZero(lines.colRange(20, 47)), 0);  // only the line itself
  // Protection removes the marks; a short line is no edge line.
  EXPECT_EQ(cv::countNonZero(findOuterPaperLines(gray, coverage, cv::Mat(gray.size(), CV_8U, cv::Scalar(255)))), 0);
  cv::Mat shortLine(600, 47, CV_8U, cv::Scalar(216));
  gray.rowRange(200, 340).copyTo(shortLine.rowRange(200, 340));
  EXPECT_EQ(cv::countNonZero(findOuterPaperLines(shortLine, coverage, none)), 0);
}

TEST(OuterPaperApply, ToneBilevelAndColour) {
  const cv::Size size(400, 520);
  OuterPaperCleanup p;
  p.band = cv::Rect(0, 0, 92, 520);
  p.edgeMask = cv::Mat::zeros(520, 92, CV_8U);
  p.edgeMask.rowRange(10, 500).colRange(0, 30).setTo(255);
  // A row whose mask leaves no unmasked sample 6..14 inward keeps its tones.
  p.edgeMask.row(300).setTo(255);
  p.pixelCount = cv::countNonZero(p.edgeMask);

  for (const int scale : {0, 8, 2}) {
    SCOPED_TRACE(scale);
    BookToneImages images;
    images.tone = cv::Mat(size, CV_8U, cv::Scalar(200));
    images.tone.colRange(0, 30).setTo(90);
    images.tone.at<uchar>(50, 3) = 250;  // already lighter than the paper
    if (scale > 0) images.binary = cv::Mat::zeros(size.height * scale, (size.width * scale + 7) / 8, CV_8U);
    applyOuterPaperCleanup(p, false, images, scale);
    EXPECT_EQ(images.tone.at<uchar>(100, 10), 200);
    EXPECT_EQ(images.tone.at<uchar>(50, 3), 250);
    EXPECT_EQ(images.tone.at<uchar>(300, 10), 90);
    EXPECT_EQ(images.tone.at<uchar>(5, 10), 90);  // unmasked row
    EXPECT_EQ(images.tone.at<uchar>(100, 30), 200);
    if (scale == 8) {
      EXPECT_EQ(images.binary.at<uchar>(100 * 8 + 7, 10), 255);
      EXPECT_EQ(images.binary.at<uchar>(100 * 8, 30), 0);
      EXPECT_EQ(images.binary.at<uchar>(300 * 8, 10), 0);
    }
    if (scale == 2) {
      // Pixels 28 and 29 are bits 56-59 of the row: the high half of byte 7.
      EXPECT_EQ(images.binary.at<uchar>(101, 7), 0xF0);
      EXPECT_EQ(images.binary.at<uchar>(101, 8), 0);
    }
  }

  // Colour: masked pixels take the paper colour just inside the mask.
  cv::Mat bgr(size, CV_8UC3, cv::Scalar(190, 205, 215));
  bgr.colRange(0, 30).setTo(cv::Scalar(80, 90, 100));
  applyOuterPaperColor(p, false, bgr);
  EXPECT_EQ(bgr.at<cv::Vec3b>(200, 5), cv::Vec3b(190, 205, 215));
  EXPECT_EQ(bgr.at<cv::Vec3b>(5, 5), cv::Vec3b(80, 90, 100));

  // Nothing happens for an empty plan.
  BookToneImages untouched;
  untouched.tone = cv::Mat(size, CV_8U, cv::Scalar(10));
  applyOuterPaperCleanup(OuterPaperCleanup{}, false, untouched, 8);
  EXPECT_EQ(cv::countNonZero(untouched.tone != 10), 0);
}

TEST(OuterPaperApply, PlannedCleanupOfARealisticPage) {
  const OuterPage page = outerPage(cv::Size(420, 560), 9);
  cv::Mat right;
  cv::flip(page.bgr, right, 1);
  const OuterPaperCleanup p = plan(right, cv::Mat(), true);
  ASSERT_GT(p.pixelCount, 0);
  cv::Mat bgr = right.clone();
  applyOuterPaperColor(p, true, bgr);
  // The outer layers now look like the leaf's paper next to them.
  cv::Mat gray;
  cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
  const cv::Scalar outer = cv::mean(gray(cv::Rect(420 - 20, 100, 20, 360)));
  const cv::Scalar leaf = cv::mean(gray(cv::Rect(420 - 75, 100, 20, 360)));
  EXPECT_NEAR(outer[0], leaf[0], 6.0);
  EXPECT_EQ(cv::norm(bgr.colRange(0, 300), right.colRange(0, 300), cv::NORM_INF), 0.0);
}

// A page with a picture whose top rows are blank paper inside its region.
struct PicturePage {
  cv::Mat bgr, coverage, selected;
};

PicturePage picturePage(int blankRows, int blankSide) {
  PicturePage p;
  cv::RNG rng(12);
  p.bgr = cv::Mat(600, 500, CV_8UC3, cv::Scalar(214, 226, 234));
  const cv::Rect region(80, 150, 320, 260);
  cv::Mat art = p.bgr(cv::Rect(region.x + blankSide, region.y + blankRows, region.width - 2 * blankSide,
                               region.height - blankRows));
  for (int y = 0; y < art.rows; ++y)
    for (int x = 0; x < art.cols; ++x)
      art.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uchar>(60 + 80 * std::sin(x / 17.0) + rng.uniform(0, 20)),
                                          cv::saturate_cast<uchar>(90 + 60 * std::cos(y / 13.0)),
                                          cv::saturate_cast<uchar>(120 + 40 * std::sin((x + y) / 29.0)));
  cv::Mat noise(p.bgr.size(), CV_16SC3);
  rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(2.0));
  cv::Mat wide;
  p.bgr.convertTo(wide, CV_16SC3);
  wide += noise;
  wide.convertTo(p.bgr, CV_8UC3);
  p.coverage = cv::Mat(p.bgr.size(), CV_8U, cv::Scalar(255));
  p.selected = cv::Mat::zeros(p.bgr.size(), CV_8U);
  p.selected(region).setTo(255);
  return p;
}

TEST(PictureToneSupport, TrimsBlankPaperBands) {
  struct Case {
    const char* what;
    int blankRows, blankSide;
    bool regionsGiven;
    int expectTopCut;   // rows removed at the top, -1 none
    int expectSideCut;  // columns removed on the left, -1 none
  };
  const Case cases[] = {
      {"a 30-row blank band at the top is trimmed", 30, 0, false, 30, -1},
      {"a band thinner than 12 rows stays", 9, 0, false, -1, -1},
      {"side bands stay without given regions", 30, 30, false, 30, -1},
      {"side bands go with given regions", 30, 30, true, 30, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PicturePage p = picturePage(c.blankRows, c.blankSide);
    const cv::Mat support = pictureToneSupport(p.bgr, p.coverage, p.selected, c.regionsGiven);
    ASSERT_EQ(support.size(), p.bgr.size());
    // Rows cut at the top (middle column) and columns cut on the left
    // (middle row): the offset of the first kept pixel.
    const auto firstKept = [](const cv::Mat& line) {
      for (int i = 0; i < static_cast<int>(line.total()); ++i)
        if (line.at<uchar>(i)) return i;
      return -1;
    };
    const int top = firstKept(support.col(240).rowRange(150, 410).clone());
    const int left = firstKept(support.row(300).colRange(80, 400).clone());
    EXPECT_NEAR(top, std::max(c.expectTopCut, 0), c.expectTopCut < 0 ? 0 : 3);
    EXPECT_NEAR(left, std::max(c.expectSideCut, 0), c.expectSideCut < 0 ? 0 : 3);
    EXPECT_EQ(support.at<uchar>(405, 240), 255);  // the picture's own bottom stays
  }
  // Narrow or low pictures are never trimmed.
  const PicturePage p = picturePage(30, 0);
  cv::Mat narrow = cv::Mat::zeros(p.bgr.size(), CV_8U);
  narrow(cv::Rect(150, 150, 140, 260)).setTo(255);
  EXPECT_EQ(cv::countNonZero(pictureToneSupport(p.bgr, p.coverage, narrow, true) != narrow), 0);
  cv::Mat low = cv::Mat::zeros(p.bgr.size(), CV_8U);
  low(cv::Rect(80, 150, 320, 79)).setTo(255);
  EXPECT_EQ(cv::countNonZero(pictureToneSupport(p.bgr, p.coverage, low, false) != low), 0);
}

TEST(PictureToneSupport, WrongInputsFailTheAssertion) {
  const PicturePage p = picturePage(30, 0);
  try {
    pictureToneSupport(p.bgr, p.coverage, p.selected.colRange(0, 499), false);
    ADD_FAILURE() << "mismatched sizes passed";
  } catch (const cv::Exception& e) {
    EXPECT_EQ(e.code, cv::Error::StsAssert);
    EXPECT_EQ(e.err,
              "bgr.type()==CV_8UC3&&coverage.type()==CV_8U&&selected.type()==CV_8U&& "
              "selected.size()==bgr.size()&&coverage.size()==bgr.size()");
    EXPECT_EQ(e.func, "pictureToneSupport");
    EXPECT_EQ(e.file, "src/bookscan/native/PicturePaperMargin");
  }
  cv::Mat gray;
  cv::cvtColor(p.bgr, gray, cv::COLOR_BGR2GRAY);
  EXPECT_THROW(pictureToneSupport(gray, p.coverage, p.selected, false), cv::Exception);
}

}  // namespace
