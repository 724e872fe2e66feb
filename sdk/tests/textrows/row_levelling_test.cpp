// Row levelling on printed pages whose rows are straight but run uphill or
// fan out: the field it returns must turn them level without bending them,
// keep the page edges and never fold; pages with nothing to level are left
// alone.

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "bookscan/text/text_flatness.h"
#include "bookscan/text/text_lines.h"
#include "support/photo_scenes.h"

using namespace varnel::bookscan;

namespace {

// Where the rows of a flat page are seen: the vertical shift (px) of the
// print at page position (x, y).
using Shift = std::function<double(double x, double y)>;

// Rows turned about the middle of a page 1600 px wide with slope (dy/dx)
// `slope(v)` at page height v in 0..1.
Shift turned(std::function<double(double v)> slope) {
  return [slope](double x, double y) { return slope(y / 2100.0) * (x - 799.5); };
}

// A printed page 1600 px wide: a heading, then paragraphs of 30-px serif
// print set ragged within 120-px margins, in one column or two, each
// paragraph's last line short.
cv::Mat printedPage(cv::Size size, int top, cv::RNG& rng, int columns = 1) {
  static folica_test::TextRenderer font("DejaVu Serif");
  cv::Mat page(size, CV_8UC3, cv::Scalar(236, 240, 242));
  cv::Mat fibre(size, CV_8UC3);
  rng.fill(fibre, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(2));
  page -= fibre;
  const int px = 30, gutter = 80, width = (size.width - 240 - (columns - 1) * gutter) / columns;
  photo::drawText(page, font, "Annual Statement", {120, top}, 2 * px);
  cv::Mat scratch(1, 1, CV_8UC1);
  for (int c = 0; c < columns; ++c) {
    const int left = 120 + c * (width + gutter), right = left + width;
    for (int y = top + 3 * px; y < size.height - 120; y += 50) {
      const bool last = rng.uniform(0, 6) == 0;
      for (int x = left;;) {
        const std::string& word =
            photo::words()[static_cast<size_t>(rng.uniform(0, static_cast<int>(photo::words().size())))];
        const int advance = font.draw(scratch, word + " ", {0, 0}, px);
        if (x + advance - px / 3 > right) break;
        photo::drawText(page, font, word, {x, y}, px);
        x += advance;
        if (last && x > (left + right) / 2) break;
      }
    }
  }
  return page;
}

// That page as a flattened render of a page photographed askew shows it:
// its print moved by `shift`; noisy and JPEG-compressed like a camera frame.
cv::Mat tiltedLetter(const Shift& shift, uint64_t seed, int columns = 1) {
  cv::RNG rng(seed);
  const cv::Size size(1600, 2100);
  const cv::Mat flat = printedPage(size, 170, rng, columns);
  cv::Mat mapX(size, CV_32F), mapY(size, CV_32F);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      mapX.at<float>(y, x) = static_cast<float>(x);
      mapY.at<float>(y, x) = static_cast<float>(y - shift(x, y));
    }
  cv::Mat tilted;
  cv::remap(flat, tilted, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  photo::Look look;
  look.noise = 3.0;
  look.jpegQuality = 88;
  photo::camera(tilted, look, rng);
  return tilted;
}

// The render moved by a residual mesh as the dewarper composes it: output
// pixel (x, y) reads the render where the mesh points.
cv::Mat throughMesh(const cv::Mat& page, const cv::Mat& mesh) {
  cv::Mat mapX(page.size(), CV_32F), mapY(page.size(), CV_32F);
  for (int y = 0; y < page.rows; ++y)
    for (int x = 0; x < page.cols; ++x) {
      const cv::Point2d n = meshRead(mesh, x / (page.cols - 1.0), y / (page.rows - 1.0));
      mapX.at<float>(y, x) = static_cast<float>((n.x + 1.0) * 0.5 * (page.cols - 1));
      mapY.at<float>(y, x) = static_cast<float>((n.y + 1.0) * 0.5 * (page.rows - 1));
    }
  cv::Mat out;
  cv::remap(page, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  return out;
}

// The mesh keeps the page's edges, moves content only vertically and never
// folds: down every column its source rows keep their order.
void expectSafeMesh(const cv::Mat& mesh, const std::string& name) {
  ASSERT_EQ(mesh.type(), CV_32FC2) << name;
  const int R = mesh.rows, C = mesh.cols;
  for (int i = 0; i < R; ++i)
    for (int j = 0; j < C; ++j) {
      const cv::Vec2f n = mesh.at<cv::Vec2f>(i, j);
      const double u = 2.0 * j / (C - 1) - 1.0, v = 2.0 * i / (R - 1) - 1.0;
      ASSERT_NEAR(n[0], u, 1e-6) << name << " column moved at " << i << "," << j;
      if (i == 0 || j == 0 || i == R - 1 || j == C - 1) {
        ASSERT_NEAR(n[1], v, 1e-6) << name << " edge moved";
      }
      if (i > 0) {
        ASSERT_GT(n[1], mesh.at<cv::Vec2f>(i - 1, j)[1]) << name << " folds at " << i << "," << j;
      }
    }
}

}  // namespace

TEST(RowLevelling, TiltedAndFanningRowsComeOutLevel) {
  struct Case {
    const char* name;
    Shift shift;
    int columns = 1;
  };
  const Case cases[] = {
      {"whole page uphill by 4 percent", turned([](double) { return -0.04; })},
      // A page that fills the frame photographed from one side: the rows
      // fan from 1 to 7 percent (the capture that showed the fault).
      {"rows fanning from 1 to 7 percent", turned([](double v) { return -0.01 - 0.06 * v; })},
      // A curl that twists the lower half of the sheet only.
      {"lower half twisted by 6 percent",
       turned([](double v) { return 0.06 * smoothStep(std::clamp((v - 0.35) / 0.3, 0.0, 1.0)); })},
      // A page set in two columns whose upper right corner curls up: the
      // upper rows of the right column climb by 6 percent, the rest of the
      // page lies flat.
      {"upper right corner curled up",
       [](double x, double y) {
         return -0.06 * std::max(0.0, x - 820.0) * (1.0 - smoothStep(std::clamp((y - 300.0) / 900.0, 0.0, 1.0)));
       },
       2},
  };
  for (const Case& c : cases) {
    const cv::Mat page = tiltedLetter(c.shift, 11, c.columns);
    const TextFlatness before = measureTextFlatness(page);
    ASSERT_GT(before.tiltP90, 3.0) << c.name;
    const TextLineRefinement r = levelTextRows(page);
    ASSERT_TRUE(r.applied) << c.name << ": " << r.note;
    expectSafeMesh(r.mesh, c.name);
    const TextFlatness after = measureTextFlatness(throughMesh(page, r.mesh));
    EXPECT_LT(after.tiltP90, 1.2) << c.name << ": " << before.tiltP90 << " -> " << after.tiltP90;
    EXPECT_LE(after.p90, before.p90 + 0.1) << c.name;
    EXPECT_GE(after.lines, before.lines - 2) << c.name;
    EXPECT_NE(r.note.find("row levelling: "), std::string::npos) << r.note;
  }
}

TEST(RowLevelling, PagesWithNothingToLevelAreLeftAlone) {
  cv::RNG rng(5);
  const cv::Size size(1600, 2100);
  cv::Mat pictures = photo::renderPage(photo::Content::Blank, size, rng);
  for (int k = 0; k < 40; ++k)
    cv::ellipse(pictures, {rng.uniform(100, 1500), rng.uniform(100, 2000)}, {rng.uniform(20, 200), rng.uniform(20, 120)},
                rng.uniform(0, 180), 0, 360, cv::Scalar(rng.uniform(0, 200), rng.uniform(0, 200), rng.uniform(0, 200)),
                -1, cv::LINE_AA);
  struct Case {
    const char* name;
    cv::Mat page;
    const char* why;
  };
  const Case cases[] = {
      {"level rows", tiltedLetter(turned([](double) { return 0.0; }), 3), "rows level within"},
      {"rows within half a percent", tiltedLetter(turned([](double) { return 0.004; }), 4), "rows level within"},
      {"blank page", photo::renderPage(photo::Content::Blank, size, rng), "fewer than six long text lines"},
      {"page of pictures", pictures, "fewer than six long text lines"},
      {"too small a render", cv::Mat(150, 120, CV_8UC3, cv::Scalar::all(255)), "page render too small"},
  };
  for (const Case& c : cases) {
    const TextLineRefinement r = levelTextRows(c.page);
    EXPECT_FALSE(r.applied) << c.name;
    EXPECT_TRUE(r.mesh.empty()) << c.name;
    EXPECT_NE(r.note.find(c.why), std::string::npos) << c.name << ": " << r.note;
  }
}

// Rows that start right under the top edge and run steeply: the edge keeps
// its place, so the first rows cannot be levelled whole without bending
// them; the field levels what it can and never crushes or folds them.
TEST(RowLevelling, RowsCloseToTheEdgeAreNeverFolded) {
  cv::RNG rng(9);
  const cv::Size size(1600, 1400);
  const cv::Mat flat = printedPage(size, 60, rng);
  cv::Mat mapX(size, CV_32F), mapY(size, CV_32F);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      mapX.at<float>(y, x) = static_cast<float>(x);
      mapY.at<float>(y, x) = static_cast<float>(y + 0.08 * (x - 800));
    }
  cv::Mat page;
  cv::remap(flat, page, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(236, 240, 242));
  const TextFlatness before = measureTextFlatness(page);
  const TextLineRefinement r = levelTextRows(page);
  ASSERT_TRUE(r.applied) << r.note;
  expectSafeMesh(r.mesh, "steep rows at the edge");
  const TextFlatness after = measureTextFlatness(throughMesh(page, r.mesh));
  EXPECT_LT(after.tiltP90, 0.5 * before.tiltP90) << before.tiltP90 << " -> " << after.tiltP90;
  EXPECT_LE(after.p90, before.p90 + 0.1);
}
