#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "effects/page_fixtures.h"
#include "folica/folica_effects.h"
#include "varnel/bookscan/book_effect.h"

using varnel::bookscan::BookEffectRequest;
using varnel::bookscan::BookEffectResult;

namespace {

void expectDefaults(const BookEffectResult& r) {
  EXPECT_TRUE(r.image.empty());
  EXPECT_EQ(r.method, "book-ink-evidence-v4");
  EXPECT_TRUE(r.algorithm.empty());
  EXPECT_FALSE(r.binarized);
  EXPECT_FLOAT_EQ(r.binarization.faintInkRetention, 0.5f);
  EXPECT_TRUE(r.binarization.repairStrokes);
  EXPECT_TRUE(r.stampRegions.empty());
}

// The black of the default black and white of a drawn page, given no
// coverage: 255 where the saved page is black.
void blackOfScan(const cv::Mat& page, cv::Mat& black) {
  BookEffectRequest request;
  request.image = page;
  request.preset = 2;
  BookEffectResult result;
  ASSERT_EQ(zv_bookscan_render_effect(&request, &result), 0) << result.error;
  cv::Mat grey = result.image;
  if (grey.channels() == 3) cv::cvtColor(grey, grey, cv::COLOR_BGR2GRAY);
  ASSERT_EQ(grey.size(), page.size());
  black = grey < 128;
}

}  // namespace

TEST(BookEffect, NullArgumentsAndEmptyPage) {
  BookEffectResult result;
  result.error = "untouched";
  EXPECT_EQ(zv_bookscan_render_effect(nullptr, &result), -1);
  EXPECT_EQ(result.error, "untouched");
  BookEffectRequest request;
  EXPECT_EQ(zv_bookscan_render_effect(&request, nullptr), -1);
  EXPECT_EQ(zv_bookscan_render_effect(&request, &result), 0);
  expectDefaults(result);
  EXPECT_TRUE(result.error.empty());
}

TEST(BookEffect, CompatibleBinaryPresets) {
  const cv::Mat tone = fixtures::toGray(fixtures::textPage({1000, 800}));
  BookEffectRequest request;
  request.image = tone;
  request.preset = 5;
  BookEffectResult result;
  ASSERT_EQ(zv_bookscan_render_effect(&request, &result), 0) << result.error;
  EXPECT_EQ(result.image.size(), cv::Size(2000, 1600));
  EXPECT_EQ(cv::countNonZero((result.image != 0) & (result.image != 255)), 0);
  EXPECT_GT(cv::countNonZero(result.image == 0), 1000);
  EXPECT_EQ(result.algorithm, "accepted-solid-binary600-v1");

  request.coverage = cv::Mat(tone.size(), CV_8UC1, cv::Scalar(255));
  EXPECT_EQ(zv_bookscan_render_effect(&request, &result), -1);
  EXPECT_EQ(result.error, "Compatible native binary uses the already-cleaned native tone");
  expectDefaults(result);

  struct Case {
    cv::Size size;
    int type;
    bool ok;
  } cases[] = {{{16384, 4}, CV_8UC1, false}, {{16383, 700}, CV_8UC1, true}, {{40, 40}, CV_8UC3, false}};
  for (const Case& c : cases) {
    BookEffectRequest r6;
    r6.preset = 6;
    r6.image = cv::Mat(c.size, c.type, cv::Scalar::all(200));
    BookEffectResult out;
    EXPECT_EQ(zv_bookscan_render_effect(&r6, &out), c.ok ? 0 : -1) << c.size;
    if (c.ok) {
      EXPECT_EQ(out.algorithm, "accepted-standard-binary-v1");
    } else {
      EXPECT_EQ(out.error, "Compatible native binary requires bounded clean GRAY8 input");
    }
  }
}

TEST(BookEffect, PresetAndInputErrors) {
  struct Case {
    int preset;
    int type;
    cv::Size coverage;
    const char* error;
  } cases[] = {
      {9, CV_8UC3, {}, "Unknown book effect preset"},
      {-1, CV_8UC3, {}, "Unknown book effect preset"},
      {9, CV_8UC1, {}, "Book effect requires BGR8 input"},
      {0, CV_8UC1, {}, "Book effect requires BGR8 input"},
      {1, CV_8UC3, {10, 10}, "Book effect coverage dimensions do not match page"},
  };
  for (const Case& c : cases) {
    BookEffectRequest request;
    request.preset = c.preset;
    request.image = cv::Mat(60, 60, c.type, cv::Scalar::all(200));
    if (!c.coverage.empty()) request.coverage = cv::Mat(c.coverage, CV_8UC1, cv::Scalar(255));
    BookEffectResult result;
    EXPECT_EQ(zv_bookscan_render_effect(&request, &result), -1);
    EXPECT_EQ(result.error, c.error) << c.preset;
  }
}

TEST(BookEffect, TonesAndBinarisersFillTheirFields) {
  const cv::Mat page = fixtures::textPage({500, 360});
  struct Case {
    int preset;
    int type;
    const char* algorithm;
    const char* method;
    bool binarized;
  } cases[] = {
      {0, CV_8UC3, "book-scan-tone-v1", "book-ink-evidence-v4", false},
      {1, CV_8UC1, "book-scan-tone-v1", "book-ink-evidence-v4", false},
      {2, CV_8UC1, "book-scan-ink-v2", "book-scan-ink-v2", true},
      {3, CV_8UC1, "book-ink-evidence-v4", "book-ink-evidence-v4", true},
      {4, CV_8UC1, "book-bleach-ink-v1", "book-ink-evidence-v4", true},
  };
  const cv::Mat strokes = fixtures::toGray(page) < 80;
  for (const Case& c : cases) {
    BookEffectRequest request;
    request.image = page;
    request.preset = c.preset;
    BookEffectResult result;
    ASSERT_EQ(zv_bookscan_render_effect(&request, &result), 0) << c.preset << result.error;
    EXPECT_EQ(result.image.type(), c.type) << c.preset;
    EXPECT_EQ(result.algorithm, c.algorithm) << c.preset;
    EXPECT_EQ(result.method, c.method) << c.preset;
    EXPECT_EQ(result.binarized, c.binarized) << c.preset;
    EXPECT_GT(result.textHeight, 6.0f) << c.preset;
    if (c.binarized) {
      EXPECT_GT(cv::countNonZero((result.image == 0) & strokes), 0.8 * cv::countNonZero(strokes)) << c.preset;
      EXPECT_EQ(result.metrics.textHeight, result.textHeight);
    }
  }
}

// The black and white look reads whole bands of the page side by side; a
// real photographed page (print, paper grain, JPEG), with a strip outside
// the page, must come out the same to the pixel however many bands run.
// An invoice photo, on which every step of the look has something to do, and
// a lamp-lit cookbook page whose pale print is deepened region by region.
TEST(BookEffect, ScanBinaryIsTheSameOnOneCoreAndOnMany) {
  for (const char* file : {"book/paperedge_1.jpg", "bookprint/soviet_cookbook_129_pale_paragraph.jpg"}) {
    SCOPED_TRACE(file);
    const cv::Mat photo = cv::imread(std::string(LEAFWRIGHT_SOURCE_DIR "/sdk/tests/data/real/") + file, cv::IMREAD_COLOR);
    ASSERT_FALSE(photo.empty());
    cv::Mat page;
    cv::resize(photo, page, cv::Size(2000, photo.rows * 2000 / photo.cols), 0, 0, cv::INTER_CUBIC);
    cv::Mat coverage(page.size(), CV_32F, cv::Scalar(1.0f));
    coverage.colRange(0, 40).setTo(0.0f);
    coverage.rowRange(page.rows - 30, page.rows).setTo(0.3f);
    const int threadsBefore = cv::getNumThreads();
    BookEffectResult results[3];
    const int threads[3] = {1, 2, 61};
    for (int i = 0; i < 3; ++i) {
      cv::setNumThreads(threads[i]);
      BookEffectRequest request;
      request.image = page;
      request.coverage = coverage;
      request.preset = 2;
      ASSERT_EQ(zv_bookscan_render_effect(&request, &results[i]), 0) << results[i].error;
    }
    cv::setNumThreads(threadsBefore);
    EXPECT_GT(results[0].metrics.repairedPixels, 0);
    EXPECT_GT(results[0].metrics.rejectedPixels, 0);
    for (int i = 1; i < 3; ++i) {
      EXPECT_EQ(cv::norm(results[0].image, results[i].image, cv::NORM_INF), 0.0) << threads[i] << " threads";
      EXPECT_EQ(results[0].metrics.candidatePixels, results[i].metrics.candidatePixels);
      EXPECT_EQ(results[0].metrics.rejectedPixels, results[i].metrics.rejectedPixels);
      EXPECT_EQ(results[0].metrics.repairedPixels, results[i].metrics.repairedPixels);
    }
  }
}

TEST(BookEffect, BleachRaisesStrengthsWithCaps) {
  BookEffectRequest request;
  request.image = fixtures::textPage({200, 160});
  request.preset = 4;
  request.faintInkRetention = 0.55;
  request.speckleRemoval = 0.95;
  request.bleedthroughSuppression = 0.9;
  BookEffectResult result;
  ASSERT_EQ(zv_bookscan_render_effect(&request, &result), 0) << result.error;
  EXPECT_FLOAT_EQ(result.binarization.faintInkRetention, 0.55f);
  EXPECT_FLOAT_EQ(result.binarization.speckleRemoval, 1.0f);
  EXPECT_FLOAT_EQ(result.binarization.bleedthroughSuppression, 1.0f);
  request.preset = 3;
  request.speckleRemoval = 1.5;
  EXPECT_EQ(zv_bookscan_render_effect(&request, &result), -1);
  EXPECT_EQ(result.error, "Book binarization strengths must be finite and within [0,1]");
}

TEST(BookEffect, ScanBinaryChecksRepairMask) {
  BookEffectRequest request;
  request.image = fixtures::textPage({120, 100});
  request.preset = 2;
  request.paperRepair = cv::Mat(100, 120, CV_8UC1, cv::Scalar(0));
  request.paperRepair.at<uchar>(5, 5) = 255;  // on covered page
  BookEffectResult result;
  EXPECT_EQ(zv_bookscan_render_effect(&request, &result), -1);
  EXPECT_EQ(result.error, "Paper presentation repair cannot replace observed ink coverage");
}

TEST(BookEffect, StampPresetsUseAGivenDetectionWithoutAModel) {
  cv::Mat page = fixtures::textPage({300, 240});
  fixtures::drawRedStamp(page, {200, 150}, 40);
  BookEffectRequest request;
  request.image = page;
  request.sealModelPath = "/nonexistent/model.onnx";  // would fail if loaded
  request.stamps.support = cv::Mat::zeros(page.size(), CV_8UC1);
  request.stamps.support(cv::Rect(150, 100, 100, 100)).setTo(255);
  varnel::bookscan::detail::StampRegion region;
  region.box = cv::Rect(150, 100, 100, 100);
  region.confidence = region.sourceConfidence = 0.93f;
  request.stamps.regions = {region};
  request.stamps.elapsedMs = 12.5;

  for (int preset : {7, 8}) {
    request.preset = preset;
    BookEffectResult result;
    ASSERT_EQ(zv_bookscan_render_effect(&request, &result), 0) << result.error;
    ASSERT_EQ(result.image.type(), CV_8UC3);
    ASSERT_EQ(result.stampRegions.size(), 1u);
    EXPECT_EQ(result.stampRegions[0].box, region.box);
    EXPECT_DOUBLE_EQ(result.stampElapsedMs, 12.5);
    const cv::Vec3b ring = result.image.at<cv::Vec3b>(150, 240);  // on the ring
    EXPECT_GT(ring[2], ring[0] + 60) << preset;
    if (preset == 8) {
      EXPECT_EQ(result.algorithm, "book-stamp-ink-layer-v1");
      // Text outside the stamp is not drawn on the ink layer.
      EXPECT_EQ(cv::countNonZero(fixtures::toGray(result.image)(cv::Rect(0, 0, 140, 240)) != 255), 0);
    } else {
      EXPECT_EQ(result.algorithm, "book-bleach-seal-detection-v3");
      EXPECT_TRUE(result.binarized);
    }
  }
  // Without a detection the missing model is reported.
  request.stamps = {};
  request.preset = 7;
  BookEffectResult result;
  EXPECT_EQ(zv_bookscan_render_effect(&request, &result), -1);
  EXPECT_EQ(result.error, "Seal detection model is missing");
}

TEST(BookEffect, CancelledControlReturnsDefaultsAndText) {
  BookEffectRequest request;
  request.image = fixtures::textPage({100, 80});
  request.preset = 3;
  const unsigned char flag = 1;
  zv_bookscan_set_control(&flag, 0, nullptr, nullptr);
  BookEffectResult result;
  const int code = zv_bookscan_render_effect(&request, &result);
  zv_bookscan_clear_control();
  EXPECT_EQ(code, -1);
  EXPECT_EQ(result.error, "Book processing cancelled");
  expectDefaults(result);
}

// Small print of an old book photographed under a warm lamp lies only 20 to
// 50 grey levels under its paper, legible in colour. The black and white must
// keep its glyphs whole (it used to keep only the darkest fragments of the
// strokes, the headings surviving), without drawing ink away from the print
// or swelling the strokes.
// The print is marked on the colour crop itself: darker than the paper under
// a closing by a margin no pale stroke of the page fails.
struct PalePrintCase {
  const char* file;
  // Where the pale print lies; the whole crop when empty.
  cv::Rect print;
  // The margin: the palest print, soft as well as pale, is marked to the
  // edges its strokes have in colour.
  int darker;
  int leastGlyphs;
};

class ScanBinaryPalePrint : public ::testing::TestWithParam<PalePrintCase> {};

TEST_P(ScanBinaryPalePrint, KeepsItsGlyphsWhole) {
  const PalePrintCase& c = GetParam();
  const cv::Mat crop =
      cv::imread(std::string(LEAFWRIGHT_SOURCE_DIR "/sdk/tests/data/real/bookprint/") + c.file, cv::IMREAD_COLOR);
  ASSERT_FALSE(crop.empty());
  const cv::Rect area = c.print.empty() ? cv::Rect(0, 0, crop.cols, crop.rows) : c.print;
  cv::Mat grey, paper, darkness;
  cv::cvtColor(crop, grey, cv::COLOR_BGR2GRAY);
  cv::morphologyEx(grey, paper, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9)));
  cv::subtract(paper, grey, darkness);
  const cv::Mat print = darkness(area) >= c.darker;
  cv::Mat labels, stats, centroids;
  const int marks = cv::connectedComponentsWithStats(print, labels, stats, centroids, 8);

  BookEffectRequest request;
  request.image = crop;
  request.preset = 2;
  BookEffectResult result;
  ASSERT_EQ(zv_bookscan_render_effect(&request, &result), 0) << result.error;
  ASSERT_EQ(result.image.size(), crop.size());
  EXPECT_EQ(result.algorithm, "book-scan-ink-v2");
  const cv::Mat black = result.image(area) < 128;

  // Glyph marks of which at least half came out black, and the print's
  // pixels that did.
  std::vector<int> size(static_cast<size_t>(marks), 0), kept(static_cast<size_t>(marks), 0);
  for (int y = 0; y < labels.rows; ++y)
    for (int x = 0; x < labels.cols; ++x) {
      const int l = labels.at<int>(y, x);
      size[static_cast<size_t>(l)] += 1;
      kept[static_cast<size_t>(l)] += black.at<uchar>(y, x) != 0;
    }
  int glyphs = 0, whole = 0;
  int64_t printPixels = 0, keptPixels = 0;
  for (int l = 1; l < marks; ++l) {
    if (stats.at<int>(l, cv::CC_STAT_AREA) < 6) continue;
    ++glyphs;
    whole += 2 * kept[static_cast<size_t>(l)] >= size[static_cast<size_t>(l)];
    printPixels += size[static_cast<size_t>(l)];
    keptPixels += kept[static_cast<size_t>(l)];
  }
  ASSERT_GT(glyphs, c.leastGlyphs);
  EXPECT_GE(static_cast<double>(whole) / glyphs, 0.9);
  EXPECT_GE(static_cast<double>(keptPixels) / static_cast<double>(printPixels), 0.85);
  cv::Mat nearPrint;
  cv::dilate(print, nearPrint, cv::Mat::ones(5, 5, CV_8U));
  EXPECT_LE(cv::countNonZero(black & ~nearPrint), 0.02 * cv::countNonZero(black));
  // Nor swollen strokes: hardly more black than the print marked.
  EXPECT_LE(cv::countNonZero(black), 1.35 * static_cast<double>(printPixels));
}

// A recipe page's two pale paragraphs, beside an engraving and above print
// of larger type and darker ink, which make the page as a whole read as print
// of nearly ordinary depth: most of their words came out white.
INSTANTIATE_TEST_SUITE_P(
    BookEffect, ScanBinaryPalePrint,
    ::testing::Values(PalePrintCase{"soviet_cookbook_306_small_print.jpg", {}, 18, 500},
                      PalePrintCase{"soviet_cookbook_129_pale_paragraph.jpg", {690, 12, 350, 215}, 12, 300},
                      PalePrintCase{"soviet_cookbook_129_pale_paragraph.jpg", {90, 440, 590, 210}, 12, 300}));

TEST(BookEffect, ACapturedPagesBlackAndWhiteLosesTheStrokesAlongItsBorder) {
  cv::Mat page = fixtures::textPage({900, 1200});
  const cv::Scalar dark(30, 30, 30);
  cv::Mat strokes = cv::Mat::zeros(page.size(), CV_8U), kept = cv::Mat::zeros(page.size(), CV_8U);
  const auto mark = [&](cv::Mat& which, const std::function<void(cv::Mat&, const cv::Scalar&)>& draw) {
    draw(page, dark);
    draw(which, cv::Scalar(255));
  };
  // The facing page's edge in from the top left corner; the stacked sheets'
  // edge down the right side.
  mark(strokes, [](cv::Mat& m, const cv::Scalar& c) { cv::line(m, {0, 14}, {420, 2}, c, 4); });
  mark(strokes, [](cv::Mat& m, const cv::Scalar& c) { cv::rectangle(m, cv::Rect(896, 300, 4, 500), c, cv::FILLED); });
  // A running head a few pixels from the top, a line of print the foot cuts,
  // a picture at the left side running on into the page, two rules near the
  // foot, one of them within the strokes' band but clear of the border.
  mark(kept, [](cv::Mat& m, const cv::Scalar& c) {
    cv::putText(m, "RUNNING HEAD 217", {500, 26}, cv::FONT_HERSHEY_SIMPLEX, 0.9, c, 2, cv::LINE_8);
  });
  mark(kept, [](cv::Mat& m, const cv::Scalar& c) {
    cv::putText(m, "cut by the foot", {40, 1208}, cv::FONT_HERSHEY_SIMPLEX, 0.9, c, 2, cv::LINE_8);
  });
  mark(kept, [](cv::Mat& m, const cv::Scalar& c) { cv::rectangle(m, cv::Rect(0, 880, 200, 200), c, cv::FILLED); });
  mark(kept, [](cv::Mat& m, const cv::Scalar& c) { cv::line(m, {40, 1150}, {860, 1150}, c, 3); });
  mark(kept, [](cv::Mat& m, const cv::Scalar& c) { cv::line(m, {320, 1186}, {860, 1186}, c, 2); });
  cv::dilate(strokes, strokes, cv::Mat::ones(7, 7, CV_8U));
  cv::dilate(kept, kept, cv::Mat::ones(7, 7, CV_8U));

  for (const int preset : {2, 3}) {
    SCOPED_TRACE(preset);
    BookEffectRequest request;
    request.image = page;
    request.preset = preset;
    BookEffectResult plain, captured;
    ASSERT_EQ(zv_bookscan_render_effect(&request, &plain), 0) << plain.error;
    request.coverage = cv::Mat(page.size(), CV_8UC1, cv::Scalar(255));
    ASSERT_EQ(zv_bookscan_render_effect(&request, &captured), 0) << captured.error;
    ASSERT_EQ(captured.image.size(), page.size());
    const cv::Mat plainBlack = plain.image < 128, capturedBlack = captured.image < 128;
    EXPECT_GT(cv::countNonZero(plainBlack & strokes), 2000);
    EXPECT_EQ(plain.borderStrokePixels, 0);
    EXPECT_EQ(cv::countNonZero(capturedBlack & strokes), 0);
    EXPECT_EQ(captured.borderStrokePixels, cv::countNonZero(plainBlack & strokes));
    EXPECT_GT(cv::countNonZero(capturedBlack & kept), 0.8 * cv::countNonZero(plainBlack & kept));
    EXPECT_EQ(cv::countNonZero((plainBlack != capturedBlack) & ~strokes), 0);
  }
}

// An old page whose back page shows through beside its rows, pale and
// blurred, between the words and after the rows' ends, and a word of thin
// pale letters among the bold ones: the show-through lay within reach of
// the print and came out black, as smudges joining the rows. The thin
// letters, as pale on average against the bold ones as the show-through,
// but half as dark as the print at their darkest, stay.
TEST(BookEffect, ShowThroughBesideTheRowsIsWhiteAndThinPaleLettersStay) {
  cv::Mat page(900, 1100, CV_8UC3, cv::Scalar(232, 232, 232));
  cv::Mat back(page.size(), CV_8UC1, cv::Scalar(0)), thin(page.size(), CV_8UC1, cv::Scalar(0));
  const auto letters = [&](const char* which, int x, int base) {
    // The back page's letters, mirrored, in a gap of the row.
    cv::Mat word(40, 60, CV_8UC1, cv::Scalar(0));
    for (int k = 0; which[k] != 0; ++k)
      cv::putText(word, std::string(1, which[k]), {4 + 28 * k, 30}, cv::FONT_HERSHEY_COMPLEX, 1.0, cv::Scalar(255), 3,
                  cv::LINE_AA);
    cv::flip(word, word, 1);
    word.copyTo(back(cv::Rect(x, base - 30, 60, 40)), word);
  };
  for (int row = 0; row < 16; ++row) {
    const int base = 60 + row * 50;
    for (const int left : {30, 570}) {
      cv::putText(page, "Zehenmahl", {left, base}, cv::FONT_HERSHEY_COMPLEX, 1.0, cv::Scalar(25, 25, 25), 3,
                  cv::LINE_AA);
      cv::putText(page, "tausend", {left + 264, base}, cv::FONT_HERSHEY_COMPLEX, 1.0, cv::Scalar(25, 25, 25), 3,
                  cv::LINE_AA);
      letters(row % 2 == 0 ? "dS" : "Sb", left + 198, base);
      if (row % 2 == 0) {
        // Thin pale rings of the height of the bold letters' bowls after the
        // row's last word.
        for (int k = 0; k < 2; ++k)
          cv::circle(thin, {left + 420 + 26 * k, base - 9}, 9, cv::Scalar(255), 1, cv::LINE_AA);
      } else {
        letters("le", left + 408, base);
      }
    }
  }
  cv::GaussianBlur(back, back, cv::Size(0, 0), 2.0);
  for (int y = 0; y < page.rows; ++y)
    for (int x = 0; x < page.cols; ++x) {
      cv::Vec3b& p = page.at<cv::Vec3b>(y, x);
      const double through = 30.0 * back.at<uchar>(y, x) / 255.0, ring = 100.0 * thin.at<uchar>(y, x) / 255.0;
      for (int c = 0; c < 3; ++c)
        p[c] = cv::saturate_cast<uchar>(std::min<double>(p[c], 232.0 - std::max(through, ring)));
    }
  cv::Mat black;
  ASSERT_NO_FATAL_FAILURE(blackOfScan(page, black));
  const cv::Mat shown = back > 96, rings = thin > 96;
  EXPECT_LE(cv::countNonZero(black & shown), 0.05 * cv::countNonZero(shown)) << "the show-through came out black";
  EXPECT_GE(cv::countNonZero(black & rings), 0.6 * cv::countNonZero(rings)) << "the thin letters went white";
}

// White letters on a dark band, an invoice table's header, wider than the
// threshold's window: the band came out as a black frame round outlined
// letters. It comes out black with its letters white. A grey block of two
// cells, light letters in one and dark digits in the other, keeps the
// digits black on white. A dark block whose light spots lie about as a
// picture's highlights do, and a drawing's triangle of shade hatched with a
// row of light strokes, stay as the threshold gives them.
TEST(BookEffect, LightLettersOnADarkBandAreSavedWhiteOnBlack) {
  cv::Mat page(1000, 1200, CV_8UC3, cv::Scalar(232, 232, 232));
  for (int row = 0; row < 6; ++row)
    cv::putText(page, "Doormat multicolour stripe 8023", {60, 80 + 40 * row}, cv::FONT_HERSHEY_SIMPLEX, 0.9,
                cv::Scalar(30, 30, 30), 2, cv::LINE_AA);
  const cv::Rect band(60, 340, 1080, 70), cells(400, 480, 740, 90), cell(700, 480, 440, 90), block(80, 640, 420, 260);
  page(band).setTo(cv::Scalar(120, 55, 50));
  cv::Mat letters(page.size(), CV_8UC1, cv::Scalar(0));
  for (const auto& [word, x] : std::vector<std::pair<const char*, int>>{{"Item #", 90}, {"Description", 330},
                                                                       {"Quantity", 700}, {"Total", 960}})
    cv::putText(letters, word, {x, 387}, cv::FONT_HERSHEY_SIMPLEX, 0.9, cv::Scalar(255), 2, cv::LINE_AA);
  page.setTo(cv::Scalar(228, 228, 228), letters > 128);
  page(cells).setTo(cv::Scalar(150, 150, 150));
  cv::Mat labels(page.size(), CV_8UC1, cv::Scalar(0));
  cv::putText(labels, "Sales Tax", {440, 540}, cv::FONT_HERSHEY_SIMPLEX, 0.9, cv::Scalar(255), 2, cv::LINE_AA);
  page.setTo(cv::Scalar(230, 230, 230), labels > 128);
  cv::Mat digits(page.size(), CV_8UC1, cv::Scalar(0));
  cv::putText(digits, "226.84", {760, 540}, cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(255), 2, cv::LINE_AA);
  page.setTo(cv::Scalar(25, 25, 25), digits > 128);
  page(block).setTo(cv::Scalar(70, 80, 75));
  cv::Mat spots(page.size(), CV_8UC1, cv::Scalar(0));
  for (const auto& [x, y, r] : std::vector<std::tuple<int, int, int>>{
           {140, 690, 9}, {300, 700, 16}, {210, 800, 6}, {420, 760, 12}, {150, 860, 14}, {360, 850, 8}})
    cv::circle(spots, {x, y}, r, cv::Scalar(255), -1, cv::LINE_AA);
  page.setTo(cv::Scalar(225, 225, 225), spots > 128);
  cv::Mat shade(page.size(), CV_8UC1, cv::Scalar(0)), hatch(page.size(), CV_8UC1, cv::Scalar(0));
  const std::vector<cv::Point> triangle{{620, 900}, {1140, 900}, {1140, 620}};
  cv::fillConvexPoly(shade, triangle, cv::Scalar(255), cv::LINE_AA);
  page.setTo(cv::Scalar(70, 80, 75), shade > 128);
  for (int x = 900; x < 1120; x += 18) cv::rectangle(hatch, cv::Rect(x, 840, 6, 22), cv::Scalar(255), -1);
  page.setTo(cv::Scalar(225, 225, 225), hatch > 128);
  cv::GaussianBlur(page, page, cv::Size(3, 3), 0.8);

  cv::Mat black;
  ASSERT_NO_FATAL_FAILURE(blackOfScan(page, black));
  const auto share = [](const cv::Mat& of, const cv::Mat& within) {
    return static_cast<double>(cv::countNonZero(of & within)) / std::max(1, cv::countNonZero(within));
  };
  const auto inside = [&](const cv::Rect& r, int margin) {
    cv::Mat m(page.size(), CV_8UC1, cv::Scalar(0));
    m(cv::Rect(r.x + margin, r.y + margin, r.width - 2 * margin, r.height - 2 * margin)).setTo(255);
    return m;
  };
  cv::Mat nearLetters, letterCores, nearDigits, nearSpots;
  cv::dilate(letters > 128, nearLetters, cv::Mat::ones(9, 9, CV_8U));
  cv::erode((letters > 128) | (labels > 128), letterCores, cv::Mat::ones(2, 2, CV_8U));
  cv::dilate(digits > 128, nearDigits, cv::Mat::ones(9, 9, CV_8U));
  cv::dilate(spots > 128, nearSpots, cv::Mat::ones(9, 9, CV_8U));
  cv::Mat shadeInside, nearHatch;
  cv::erode(shade > 128, shadeInside, cv::Mat::ones(17, 17, CV_8U));
  cv::dilate(hatch > 128, nearHatch, cv::Mat::ones(9, 9, CV_8U));
  EXPECT_GE(share(black, inside(band, 6) & ~nearLetters), 0.95) << "the band's ground went white";
  EXPECT_LE(share(black, letterCores), 0.1) << "the light letters went black";
  EXPECT_GE(share(black, digits > 128), 0.8) << "the grey cell's dark digits were lost";
  EXPECT_LE(share(black, inside(cell, 8) & ~nearDigits), 0.2) << "the grey cell with dark print turned black";
  EXPECT_LE(share(black, inside(block, 8) & ~nearSpots), 0.3) << "a block of scattered light spots turned black";
  EXPECT_LE(share(black, shadeInside & ~nearHatch), 0.3) << "a drawing's hatched shade turned black";
}
