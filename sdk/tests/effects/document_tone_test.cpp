#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "effects/page_fixtures.h"
#include "imaging/color_document_tone.h"

namespace tone = folica::document_tone;

namespace {

cv::Mat full(cv::Size size, int v = 255) { return cv::Mat(size, CV_8UC1, cv::Scalar(v)); }

}  // namespace

TEST(NormalizePaper, PaperBecomes245AndWeakCoverageWhitens) {
  cv::Mat gray = full({120, 100}, 200);
  cv::Mat coverage = full(gray.size());
  coverage.at<uchar>(10, 10) = 249;
  coverage.at<uchar>(10, 20) = 250;
  gray.at<uchar>(10, 10) = 100;
  const cv::Mat out = tone::normalizePaper(gray, coverage);
  EXPECT_EQ(out.at<uchar>(60, 50), 245);
  EXPECT_EQ(out.at<uchar>(10, 10), 255);  // 249 whitens whatever the pixel
  EXPECT_EQ(out.at<uchar>(10, 20), 245);  // 250 keeps it
}

TEST(NormalizePaper, ZeroCoverageIsWhiteAndBlackPaperDividesByOne) {
  const cv::Mat gray = full({64, 64}, 120);
  EXPECT_EQ(cv::countNonZero(tone::normalizePaper(gray, full(gray.size(), 0)) != 255), 0);
  EXPECT_EQ(cv::countNonZero(tone::cleanReadingGray(gray, full(gray.size(), 0)) != 255), 0);
  // Background 0: divided by 1, so black stays black instead of blowing up.
  const cv::Mat black = full({64, 64}, 0);
  EXPECT_EQ(cv::countNonZero(tone::normalizePaper(black, full(black.size()))), 0);
}

TEST(DocumentTone, RejectsBadInputsWithTheirMessages) {
  const cv::Mat gray = full({40, 30}, 200);
  const cv::Mat colour(40, 30, CV_8UC3, cv::Scalar::all(200));
  const cv::Mat smallCoverage = full({20, 30});
  struct Case {
    cv::Mat gray, coverage;
  } cases[] = {{colour, full(gray.size())}, {gray, smallCoverage}, {cv::Mat(), cv::Mat()}};
  for (const Case& c : cases) {
    try {
      tone::normalizePaper(c.gray, c.coverage);
      ADD_FAILURE() << "normalizePaper accepted bad input";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Invalid paper normalization inputs");
    }
    try {
      tone::cleanReadingGray(c.gray, c.coverage);
      ADD_FAILURE() << "cleanReadingGray accepted bad input";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Invalid clean-tone inputs");
    }
  }
  EXPECT_THROW(tone::standardBinary(colour), std::invalid_argument);
  EXPECT_THROW(tone::standardBinary(cv::Mat()), std::invalid_argument);
}

TEST(StandardBinary, ThresholdsAt174) {
  cv::Mat m(1, 4, CV_8UC1);
  m.at<uchar>(0, 0) = 0;
  m.at<uchar>(0, 1) = 174;
  m.at<uchar>(0, 2) = 175;
  m.at<uchar>(0, 3) = 255;
  const cv::Mat b = tone::standardBinary(m);
  EXPECT_EQ(b.at<uchar>(0, 0), 0);
  EXPECT_EQ(b.at<uchar>(0, 1), 0);
  EXPECT_EQ(b.at<uchar>(0, 2), 255);
  EXPECT_EQ(b.at<uchar>(0, 3), 255);
}

TEST(CleanReadingGray, FaintLineKeepsPlainToneCurve) {
  // A one-pixel line 11 levels below the paper: no seeds, no ink status, so
  // the value is 255 - 11 * 0.28 + 0.27 * detail, truncated.
  cv::Mat gray = full({80, 60}, 200);
  gray.row(40).setTo(189);
  const cv::Mat out = tone::cleanReadingGray(gray, full(gray.size()));
  cv::Mat g;
  gray.convertTo(g, CV_32F);
  cv::Mat blur;
  cv::GaussianBlur(g, blur, cv::Size(0, 0), 0.9);
  const float detail = std::clamp(g.at<float>(40, 30) - blur.at<float>(40, 30), -35.0f, 35.0f);
  const int expected = static_cast<int>(255.0f - 11.0f * 0.28f + 0.27f * detail);
  EXPECT_NEAR(out.at<uchar>(40, 30), expected, 1);
  EXPECT_EQ(out.at<uchar>(10, 30), 255);  // plain paper
}

TEST(CleanReadingGray, IsolatedDotIsNotRaisedToInk) {
  // A single dot 30 levels dark: t = 19/46; as ink t would become 0.63.
  cv::Mat gray = full({60, 60}, 230);
  gray.at<uchar>(30, 30) = 200;
  const cv::Mat out = tone::cleanReadingGray(gray, full(gray.size()));
  cv::Mat g;
  gray.convertTo(g, CV_32F);
  cv::Mat blur;
  cv::GaussianBlur(g, blur, cv::Size(0, 0), 0.9);
  const float detail = std::clamp(g.at<float>(30, 30) - blur.at<float>(30, 30), -35.0f, 35.0f);
  const float t = 19.0f / 46.0f;
  const int plain = static_cast<int>(255.0f - 30.0f * (1.05f * t + 0.28f) + 0.27f * detail);
  EXPECT_NEAR(out.at<uchar>(30, 30), plain, 1);
}

TEST(CleanReadingGray, TextStrokesDeepenAndPaperTurnsWhite) {
  const cv::Mat page = fixtures::toGray(fixtures::textPage({420, 200}, 215, 90));
  const cv::Mat coverage = full(page.size());
  const cv::Mat clean = tone::cleanReadingGray(tone::normalizePaper(page, coverage), coverage);
  const cv::Mat strokes = page < 120;
  const cv::Mat paper = page > 200;
  ASSERT_GT(cv::countNonZero(strokes), 500);
  // Strokes come out darker than they went in; paper is pure white.
  EXPECT_LT(cv::mean(clean, strokes)[0], 60.0);
  EXPECT_GT(cv::mean(clean, paper)[0], 250.0);
  const cv::Mat binary = tone::standardBinary(clean);
  EXPECT_GT(cv::countNonZero((binary == 0) & strokes), 0.9 * cv::countNonZero(strokes));
}

// The page stages split their rows across threads; one thread and many must
// give the same pixels, band edges included.
TEST(DocumentTone, ThreadCountDoesNotChangePixels) {
  cv::Mat bgr = fixtures::textPage({333, 290});
  fixtures::shadeLeftEdge(bgr, 90);
  const cv::Mat gray = fixtures::toGray(bgr);
  cv::Mat coverage = full(gray.size());
  coverage(cv::Rect(0, 0, 40, 60)).setTo(0);
  const int saved = cv::getNumThreads();
  cv::setNumThreads(1);
  const cv::Mat paperOne = tone::normalizePaper(gray, coverage);
  const cv::Mat cleanOne = tone::cleanReadingGray(paperOne, coverage);
  cv::setNumThreads(7);
  const cv::Mat paperMany = tone::normalizePaper(gray, coverage);
  const cv::Mat cleanMany = tone::cleanReadingGray(paperMany, coverage);
  cv::setNumThreads(saved);
  EXPECT_EQ(cv::countNonZero(paperOne != paperMany), 0);
  EXPECT_EQ(cv::countNonZero(cleanOne != cleanMany), 0);
  EXPECT_LT(cv::countNonZero(cleanOne < 128), gray.total() / 4);
  EXPECT_GT(cv::countNonZero(cleanOne < 128), 500);
}

// A large page's paper level is blurred at reduced size; the page must come
// out as the full-size closing and blur give it, within a grey level, under
// uneven light and at odd sizes (where the halves do not tile the page).
TEST(NormalizePaper, LargePageMatchesTheFullSizePaperLevel) {
  struct Case {
    const char* name;
    cv::Size size;
    int shade;  // depth of the shadow at the left edge
    double ramp;  // paper loss per pixel from top to bottom
  } cases[] = {{"even", {640, 820}, 0, 0.0},
               {"shadowed edge", {700, 900}, 120, 0.0},
               {"odd size, falling light", {701, 903}, 60, 0.08},
               {"wide, steep light", {1203, 611}, 0, 0.15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat bgr = fixtures::textPage(c.size, 225, 40);
    if (c.shade > 0) fixtures::shadeLeftEdge(bgr, c.shade);
    cv::Mat gray = fixtures::toGray(bgr);
    for (int y = 0; y < gray.rows; ++y) {
      uchar* g = gray.ptr<uchar>(y);
      for (int x = 0; x < gray.cols; ++x) g[x] = cv::saturate_cast<uchar>(g[x] - c.ramp * y);
    }
    cv::Mat coverage = full(gray.size());
    coverage(cv::Rect(0, 0, 50, 70)).setTo(0);
    cv::Mat closed, closedF, background;
    cv::morphologyEx(gray, closed, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_ELLIPSE, {51, 51}));
    closed.convertTo(closedF, CV_32F);
    cv::GaussianBlur(closedF, background, cv::Size(0, 0), 18.0);
    cv::Mat expected(gray.size(), CV_8UC1);
    for (int y = 0; y < gray.rows; ++y)
      for (int x = 0; x < gray.cols; ++x)
        expected.at<uchar>(y, x) =
            coverage.at<uchar>(y, x) < 250
                ? 255
                : cv::saturate_cast<uchar>(gray.at<uchar>(y, x) * 245.0f / std::max(background.at<float>(y, x), 1.0f));
    const int saved = cv::getNumThreads();
    cv::setNumThreads(1);
    const cv::Mat one = tone::normalizePaper(gray, coverage);
    cv::setNumThreads(7);
    const cv::Mat out = tone::normalizePaper(gray, coverage);
    cv::setNumThreads(saved);
    EXPECT_EQ(cv::countNonZero(one != out), 0);
    cv::Mat diff;
    cv::absdiff(out, expected, diff);
    double worst = 0;
    cv::minMaxLoc(diff, nullptr, &worst);
    EXPECT_LE(worst, 1.0);
    EXPECT_LT(cv::mean(diff)[0], 0.05);
  }
}
