#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "bookscan/native/observations/native_observations.h"
#include "bookscan/native/observations/surface_fit_v3.h"
#include "support/text_render.h"

using namespace native_observation;

namespace {

const char* const kGuo = "\xE5\x9B\xBD";

struct DrawnPage {
  Observations obs;
  std::vector<std::vector<cv::Rect>> glyphs;  // drawn ink boxes per row
};

// A gray page with uneven light and noise; rows of 国 at a fixed advance,
// with `gap` extra pixels before glyph `gapAt` when it is given.
DrawnPage drawPage(int rows, int perRow, int pixels, int advance, bool legacy, int gapAt = -1, int gap = 0) {
  const auto glyphX = [&](int i) { return 120 + i * advance + (gapAt >= 0 && i >= gapAt ? gap : 0); };
  const cv::Size size(1600, 140 + rows * 2 * pixels);
  cv::Mat gray(size, CV_8UC1);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x)
      gray.at<uchar>(y, x) = static_cast<uchar>(214 + 18 * std::sin(x * 0.002 + y * 0.001));
  static folica_test::TextRenderer renderer("Noto Sans CJK SC");
  DrawnPage page;
  for (int r = 0; r < rows; ++r) {
    const int baseline = 70 + r * 2 * pixels + pixels;
    for (int i = 0; i < perRow; ++i) renderer.draw(gray, kGuo, {glyphX(i), baseline}, pixels);
  }
  cv::Mat noise(size, CV_8SC1);
  cv::randn(noise, 0, 3);
  cv::add(gray, noise, gray, cv::noArray(), CV_8U);
  cv::Mat ink = gray < 128;
  page.obs.gray = gray;
  page.obs.reading = gray;
  page.obs.ink = ink;
  page.obs.width = size.width;
  page.obs.height = size.height;
  page.obs.legacy = legacy;
  page.obs.em = legacy ? 0.0 : pixels;
  for (int r = 0; r < rows; ++r) {
    const int bandTop = 70 + r * 2 * pixels - pixels / 4, bandBottom = bandTop + 3 * pixels / 2;
    std::vector<cv::Point> pts;
    cv::findNonZero(ink.rowRange(bandTop, bandBottom), pts);
    const cv::Rect b = cv::boundingRect(pts) + cv::Point(0, bandTop);
    Row row;
    row.top = b.y;
    row.bottom = b.y + b.height;
    row.left = b.x;
    row.right = legacy ? b.x + b.width - 1 : b.x + b.width;
    row.proposal = r;
    row.centre = (row.top + row.bottom - 1) / 2.0;
    page.obs.rows.push_back(row);
    std::vector<cv::Rect> boxes;
    for (int i = 0; i < perRow; ++i) {
      std::vector<cv::Point> g;
      const cv::Rect col(glyphX(i), b.y, pixels, b.height);
      cv::findNonZero(ink(col), g);
      boxes.push_back(cv::boundingRect(g) + col.tl());
    }
    page.glyphs.push_back(boxes);
  }
  return page;
}

}  // namespace

TEST(CutCells, QuantileInterpolates) {
  EXPECT_DOUBLE_EQ(quantile({4, 1, 3, 2}, 0.5), 2.5);
  EXPECT_DOUBLE_EQ(quantile({10, 0}, 0.1), 1.0);
  EXPECT_DOUBLE_EQ(quantile({7}, 0.9), 7.0);
  try {
    quantile({}, 0.5);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Empty native statistic");
  }
}

TEST(CutCells, LegacyCellsFallOnDrawnGlyphs) {
  DrawnPage page = drawPage(3, 12, 40, 56, true);
  NativeTextObserver observer(std::string(TEST_MODEL_DIR) + "/bookscan_ctc.onnx");
  cutCells(page.obs, observer);
  ASSERT_EQ(page.obs.rows.size(), 3u);
  for (std::size_t r = 0; r < 3; ++r) {
    const Row& row = page.obs.rows[r];
    EXPECT_EQ(row.proposal, static_cast<int>(r));
    ASSERT_EQ(row.recognition.characters.size(), 12u);
    ASSERT_EQ(row.glyphs.size(), 12u) << r;
    ASSERT_EQ(row.guardCells.size(), 12u) << r;
    for (std::size_t i = 0; i < 12; ++i) {
      const cv::Rect& got = row.glyphs[i].box;
      const cv::Rect& want = page.glyphs[r][i];
      EXPECT_EQ(row.glyphs[i].character, 0x56FD);
      EXPECT_EQ(row.glyphs[i].slot, static_cast<int>(i));
      EXPECT_LE(std::abs(got.x - want.x), 2) << r << "," << i;
      EXPECT_LE(std::abs(got.br().x - want.br().x), 2) << r << "," << i;
      EXPECT_LE(std::abs(got.y - want.y), 2);
      EXPECT_LE(std::abs(got.br().y - want.br().y), 2);
    }
  }
  EXPECT_FALSE(page.obs.multicolumn);
}

TEST(CutCells, SurfaceGateAndColumnEvidence) {
  // Rows of two glyphs are too little Chinese text for the surface model.
  DrawnPage few = drawPage(2, 2, 40, 56, false);
  few.obs.rows[0].right = few.obs.rows[0].left + 700;  // one long row so widening runs
  NativeTextObserver observer(std::string(TEST_MODEL_DIR) + "/bookscan_ctc.onnx");
  cutCells(few.obs, observer);
  EXPECT_TRUE(few.obs.rows.empty());

  DrawnPage page = drawPage(2, 12, 40, 56, false);
  cutCells(page.obs, observer);
  ASSERT_EQ(page.obs.rows.size(), 2u);
  EXPECT_EQ(page.obs.rows[0].glyphs.size(), 12u);
  EXPECT_TRUE(page.obs.rows[0].guardCells.empty());

  // No long row, or no row at all: the surface model's evidence error, which
  // sends the page to the physical retry.
  DrawnPage narrow = drawPage(2, 3, 40, 56, false);
  DrawnPage none = drawPage(2, 3, 40, 56, false);
  none.obs.rows.clear();
  for (Observations* o : {&narrow.obs, &none.obs}) {
    try {
      cutCells(*o, observer);
      FAIL();
    } catch (const SurfaceEvidenceError& e) {
      EXPECT_STREQ(e.what(), "No reliable text column extent");
    }
  }
}

TEST(CutCells, SurfaceAdvanceGate) {
  // Ten glyphs of em 40: an advance of 100 spreads the row to 2.35 em per
  // character, beyond 2.2 em, and the row is no text row; at 90 (2.1 em) it is.
  NativeTextObserver observer(std::string(TEST_MODEL_DIR) + "/bookscan_ctc.onnx");
  DrawnPage wide = drawPage(2, 10, 40, 100, false);
  cutCells(wide.obs, observer);
  EXPECT_TRUE(wide.obs.rows.empty());
  DrawnPage close = drawPage(2, 10, 40, 90, false);
  cutCells(close.obs, observer);
  ASSERT_EQ(close.obs.rows.size(), 2u);
  EXPECT_EQ(close.obs.rows[0].glyphs.size(), 10u);
}

TEST(CutCells, MulticolumnNeedsSixRowsSplitInTheMiddle) {
  NativeTextObserver observer(std::string(TEST_MODEL_DIR) + "/bookscan_ctc.onnx");
  struct Case {
    int rows, gapAt;
    bool multicolumn;
  };
  // A 300-pixel gap after six of twelve glyphs lies near the page's middle;
  // after two glyphs its midpoint (374) lies left of a quarter of the width.
  for (const Case c : {Case{6, 6, true}, Case{5, 6, false}, Case{6, 2, false}}) {
    DrawnPage page = drawPage(c.rows, 12, 40, 56, true, c.gapAt, 300);
    cutCells(page.obs, observer);
    ASSERT_EQ(page.obs.rows.size(), static_cast<std::size_t>(c.rows));
    for (const Row& row : page.obs.rows) ASSERT_EQ(row.glyphs.size(), 12u);
    EXPECT_EQ(page.obs.multicolumn, c.multicolumn) << c.rows << " rows, gap at " << c.gapAt;
  }
}
