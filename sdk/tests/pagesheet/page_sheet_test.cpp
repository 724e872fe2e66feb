// The page sheet fitted to a page's text: printed pages wrapped on known
// cylinders and cubic sheets, photographed through a pinhole camera, must
// give back the sheet's depth and come out with straight rows.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "bookscan/text/page_sheet.h"
#include "bookscan/text/text_flatness.h"
#include "support/text_render.h"
#include "varnel/bookscan/book_pipeline.h"

namespace {

using namespace varnel::bookscan;

enum class Text { LongLines, ShortLines, TwoColumns, Figure };

const char* kWords[] = {"the",   "page",  "of",    "an",      "open",  "book",   "bends", "about",  "its",
                        "spine", "and",   "every", "printed", "row",   "follows", "that",  "curve", "across",
                        "sheet", "while", "short", "lines",   "still", "carry",  "the",   "shape", "too"};

// A flat printed page, 900 px wide, grey paper and black print.
cv::Mat printedPage(Text layout, int height) {
  static folica_test::TextRenderer renderer("DejaVu Serif");
  cv::Mat page(height, 900, CV_8U, cv::Scalar(235));
  const int px = 20, pitch = 32, margin = 60;
  cv::RNG rng(11);
  const auto line = [&](int x0, int x1, int y) {
    int x = x0;
    while (true) {
      const std::string word = kWords[rng.uniform(0, static_cast<int>(std::size(kWords)))];
      cv::Mat probe(1, 1, CV_8U, cv::Scalar(255));  // measures the word only
      const int end = renderer.draw(probe, word, {x, y}, px);
      if (end > x1) break;
      renderer.draw(page, word, {x, y}, px);
      x = end + px / 3;
    }
  };
  int y = margin + px;
  switch (layout) {
    case Text::LongLines:
      for (; y < height - margin; y += pitch) line(margin, page.cols - margin, y);
      break;
    case Text::ShortLines:
      // Verse: short lines of uneven length, a gap between stanzas.
      for (int k = 0; y < height - margin; ++k, y += pitch) {
        if (k % 5 == 4) continue;
        line(margin, margin + rng.uniform(180, 380), y);
      }
      break;
    case Text::TwoColumns:
      for (; y < height - margin; y += pitch) {
        line(margin, page.cols / 2 - 25, y);
        line(page.cols / 2 + 25, page.cols - margin, y);
      }
      break;
    case Text::Figure: {
      // Lines above, a picture with its caption, lines below.
      const int top = height / 3, bottom = top + height / 3;
      for (; y < top; y += pitch) line(margin, page.cols - margin, y);
      cv::rectangle(page, cv::Rect(margin + 120, top, page.cols - 2 * margin - 240, bottom - top - 50),
                    cv::Scalar(90), cv::FILLED);
      cv::circle(page, {page.cols / 2, (top + bottom - 50) / 2}, 80, cv::Scalar(200), cv::FILLED);
      line(margin + 180, page.cols - margin - 180, bottom - 12);
      for (y = bottom + pitch; y < height - margin; y += pitch) line(margin, page.cols - margin, y);
      break;
    }
  }
  return page;
}

// A sheet's height above its chord, x in 0..1 across the page (negative:
// towards the camera).
using Height = std::function<double(double)>;
// The same, y in 0..heightShare down the page as well: a sheet whose curl
// changes from the head of the page to its foot.
using Surface = std::function<double(double, double)>;

Height cylinder(double radius) {
  const double rim = std::sqrt(radius * radius - 0.25);
  return [=](double x) { return -(std::sqrt(radius * radius - (x - 0.5) * (x - 0.5)) - rim); };
}

Height cubic(double a, double b) {
  return [=](double x) { return a * (x - 2 * x * x + x * x * x) + b * (x * x * x - x * x); };
}

double depthOf(const Height& z) {
  double best = 0.0;
  for (int i = 0; i <= 400; ++i) best = std::max(best, std::abs(z(i / 400.0)));
  return best;
}

struct Photo {
  cv::Mat image;
  std::array<cv::Point2f, 4> corners;
  std::array<std::vector<cv::Point2f>, 4> edges;  // top, right, bottom, left; clockwise
};

// The page wrapped on the sheet `z` (its width the arc length across) and
// photographed from above and a little to one side by a camera whose focal
// length is `focalShare` of the photograph's longer side (0.8: a phone's
// main lens), on a dark desk; the page fills the same part of the frame
// whatever the lens.
Photo photograph(const cv::Mat& flat, const Surface& z, double heightShare, cv::Vec3d rvec, double focalShare = 0.8) {
  const cv::Size frame(1200, 1500);
  const double f = focalShare * std::max(frame.width, frame.height);
  const cv::Point2d c(0.5 * (frame.width - 1), 0.5 * (frame.height - 1));
  cv::Matx33d R;
  cv::Rodrigues(rvec, R);
  // The page's centre in front of the camera on its axis, 1.55 page widths
  // away for the phone's lens.
  const cv::Vec3d t = cv::Vec3d(0.0, 0.0, 1.55 * focalShare / 0.8) - R * cv::Vec3d(0.5, 0.5 * heightShare, 0.0);
  constexpr int kSteps = 1000;
  std::vector<double> arc(kSteps + 1, 0.0);
  for (int i = 1; i <= kSteps; ++i) {
    const double x0 = (i - 1.0) / kSteps, x1 = static_cast<double>(i) / kSteps;
    arc[i] = arc[i - 1] + std::hypot(x1 - x0, z(x1, 0.5 * heightShare) - z(x0, 0.5 * heightShare));
  }
  const auto arcAt = [&](double x) {
    const double g = std::clamp(x, 0.0, 1.0) * kSteps;
    const int i = std::min(static_cast<int>(g), kSteps - 1);
    return arc[i] + (g - i) * (arc[i + 1] - arc[i]);
  };
  const cv::Matx33d Rt = R.t();
  const cv::Vec3d origin = -(Rt * t);
  cv::Mat mapX(frame, CV_32F, cv::Scalar(-1.f)), mapY(frame, CV_32F, cv::Scalar(-1.f));
  for (int v = 0; v < frame.height; ++v)
    for (int u = 0; u < frame.width; ++u) {
      const cv::Vec3d d = Rt * cv::Vec3d((u - c.x) / f, (v - c.y) / f, 1.0);
      // The ray meets the sheet where its height matches the sheet's.
      double s = -origin[2] / d[2];
      for (int k = 0; k < 5; ++k) {
        const double x = origin[0] + s * d[0], y = origin[1] + s * d[1];
        const double g = origin[2] + s * d[2] - z(x, y);
        const double dzdx = (z(x + 1e-5, y) - z(x - 1e-5, y)) / 2e-5;
        const double dzdy = (z(x, y + 1e-5) - z(x, y - 1e-5)) / 2e-5;
        s -= g / (d[2] - dzdx * d[0] - dzdy * d[1]);
      }
      const double x = origin[0] + s * d[0], y = origin[1] + s * d[1];
      if (!(x >= 0 && x <= 1 && y >= 0 && y <= heightShare)) continue;
      mapX.at<float>(v, u) = static_cast<float>(arcAt(x) / arc.back() * (flat.cols - 1));
      mapY.at<float>(v, u) = static_cast<float>(y / heightShare * (flat.rows - 1));
    }
  Photo out;
  cv::Mat grey;
  cv::remap(flat, grey, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(55));
  cv::cvtColor(grey, out.image, cv::COLOR_GRAY2BGR);
  const cv::Point2d sheetCorners[4] = {{0, 0}, {1, 0}, {1, heightShare}, {0, heightShare}};
  const auto seen = [&](double x, double y) {
    const cv::Vec3d q = R * cv::Vec3d(x, y, z(x, y)) + t;
    return cv::Point2f(static_cast<float>(f * q[0] / q[2] + c.x), static_cast<float>(f * q[1] / q[2] + c.y));
  };
  for (int k = 0; k < 4; ++k) out.corners[k] = seen(sheetCorners[k].x, sheetCorners[k].y);
  for (int i = 0; i <= 64; ++i) {
    const double s = i / 64.0;
    out.edges[0].push_back(seen(s, 0.0));
    out.edges[1].push_back(seen(1.0, s * heightShare));
    out.edges[2].push_back(seen(1.0 - s, heightShare));
    out.edges[3].push_back(seen(0.0, (1.0 - s) * heightShare));
  }
  return out;
}

Photo photograph(const cv::Mat& flat, const Height& z, double heightShare, cv::Vec3d rvec, double focalShare = 0.8) {
  return photograph(flat, Surface([z](double x, double) { return z(x); }), heightShare, rvec, focalShare);
}

// The page as the capture gives it: the paper within its traced edges.
cv::Mat paperWithinEdges(const Photo& photo) {
  cv::Mat support(photo.image.size(), CV_8U, cv::Scalar(0));
  std::vector<cv::Point> outline;
  for (const auto& edge : photo.edges)
    for (const cv::Point2f& q : edge) outline.emplace_back(cvRound(q.x), cvRound(q.y));
  cv::fillPoly(support, std::vector<std::vector<cv::Point>>{outline}, cv::Scalar(255));
  cv::erode(support, support, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
  return support;
}

// The photograph read through the fitted sheet at `size`.
cv::Mat flatten(const cv::Mat& image, const PageSheet& sheet, cv::Size size) {
  const cv::Mat nodes = pageSheetGrid(sheet, {46, 61});
  cv::Mat dense;
  cv::resize(nodes, dense, size, 0, 0, cv::INTER_LINEAR);
  cv::Mat out;
  cv::remap(image, out, dense, cv::Mat(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  return out;
}

cv::Mat plainCrop(const cv::Mat& image, const std::array<cv::Point2f, 4>& corners, cv::Size size) {
  const cv::Point2f rect[4] = {{0.f, 0.f},
                               {static_cast<float>(size.width - 1), 0.f},
                               {static_cast<float>(size.width - 1), static_cast<float>(size.height - 1)},
                               {0.f, static_cast<float>(size.height - 1)}};
  const cv::Point2f quad[4] = {corners[0], corners[1], corners[2], corners[3]};
  cv::Mat out;
  cv::warpPerspective(image, out, cv::getPerspectiveTransform(rect, quad), size,
                      cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
  return out;
}

// The Book capture of a rendered photo whose page is handed over at these
// corners with straight edges between them, as a detector that found them
// would give it.
ProcessResult captureAtCorners(BookPipeline& pipeline, const cv::Mat& image, const std::array<cv::Point2f, 4>& corners,
                               cv::Size outputSize) {
  DetectionResult d;
  d.ok = true;
  d.sourceSize = image.size();
  d.method = "manual";
  PageGeometry page;
  for (size_t i = 0; i < 4; ++i) {
    page.corners[i] = corners[i];
    page.edges[i] = {corners[i], corners[(i + 1) % 4]};
    page.outline.push_back(corners[i]);
  }
  page.outputSize = outputSize;
  d.pages.push_back(page);
  return pipeline.process(image, Layout::SinglePage, &d);
}

// Corners found that are not the paper's: the top edge of a stack of pages
// beside the page, or an outline turned against the print.
struct MovedCorners {
  const char* name;
  std::function<void(std::array<cv::Point2f, 4>&)> move;
};

const std::vector<MovedCorners>& cornersNotThePapers() {
  static const std::vector<MovedCorners> moves = {
      {"the top corner of a stack of pages", [](std::array<cv::Point2f, 4>& c) { c[0] += cv::Point2f(-40.f, -70.f); }},
      {"an outline turned against the print",
       [](std::array<cv::Point2f, 4>& c) {
         const cv::Point2f m = 0.25f * (c[0] + c[1] + c[2] + c[3]);
         const float a = static_cast<float>(3.0 * CV_PI / 180.0);
         for (cv::Point2f& p : c) {
           const cv::Point2f d = p - m;
           p = m + cv::Point2f(std::cos(a) * d.x - std::sin(a) * d.y, std::sin(a) * d.x + std::cos(a) * d.y);
         }
       }},
  };
  return moves;
}

struct SheetCase {
  const char* name;
  Text layout;
  Height z;
  cv::Vec3d rvec;
};

TEST(PageSheet, RecoversTheSheetAndStraightensEveryKindOfText) {
  constexpr double kHeightShare = 1.35;
  const SheetCase cases[] = {
      {"long lines on a cylinder", Text::LongLines, cylinder(1.1), {0.10, 0.0, 0.0}},
      {"short lines on a cubic sheet", Text::ShortLines, cubic(-0.45, 0.15), {0.05, -0.08, 0.02}},
      {"two columns on a cylinder", Text::TwoColumns, cylinder(1.4), {-0.08, 0.06, 0.0}},
      {"a figure on a cubic sheet", Text::Figure, cubic(-0.2, 0.4), {0.12, 0.05, -0.03}},
  };
  for (const SheetCase& c : cases) {
    SCOPED_TRACE(c.name);
    const cv::Mat flat = printedPage(c.layout, static_cast<int>(std::lround(900 * kHeightShare)));
    const Photo photo = photograph(flat, c.z, kHeightShare, c.rvec);
    const cv::Size chordSize(1000, static_cast<int>(std::lround(1000 * kHeightShare)));
    const PageSheet sheet = fitPageSheet(photo.image, photo.corners, chordSize);
    ASSERT_TRUE(sheet.fitted) << sheet.note;
    const double truth = depthOf(c.z);
    EXPECT_NEAR(sheet.depth(), truth, 0.1 * truth) << sheet.note;

    const cv::Size out(800, static_cast<int>(std::lround(800 * kHeightShare)));
    const TextFlatness crop = measureTextFlatness(plainCrop(photo.image, photo.corners, out));
    const TextFlatness flattened = measureTextFlatness(flatten(photo.image, sheet, out));
    ASSERT_TRUE(flattened.measured());
    // The curl is real: the plain crop's rows bow well beyond a flat scan.
    // The curl is real: the plain crop's rows bow (long rows) or run
    // uphill (short ones) well beyond a flat scan's.
    EXPECT_TRUE(crop.p90 > 0.6 || crop.tiltP90 > 3.0) << crop.p90 << " " << crop.tiltP90;
    EXPECT_LE(flattened.p90, 0.3) << "crop " << crop.p90 << "; " << sheet.note;
    EXPECT_LE(flattened.tiltP90, 1.0) << "crop " << crop.tiltP90 << "; " << sheet.note;
  }
}

// The camera's lens is not known: a wide phone lens held close sees the
// near side of a curl larger than the far side, a document camera's long
// lens from high above hardly at all. The sheet's depth and the page's
// straight rows come back either way, and the focal length with them.
TEST(PageSheet, FitsTheLensAsWellAsTheSheet) {
  constexpr double kHeightShare = 1.35;
  struct Lens {
    const char* name;
    double focalShare;
  };
  const Lens lenses[] = {{"wide phone lens, held close", 0.5}, {"document camera, from high above", 1.5}};
  const cv::Mat flat = printedPage(Text::LongLines, static_cast<int>(std::lround(900 * kHeightShare)));
  for (const Lens& lens : lenses) {
    SCOPED_TRACE(lens.name);
    const Height z = cubic(-0.55, 0.2);
    const Photo photo = photograph(flat, z, kHeightShare, {0.25, 0.15, 0.02}, lens.focalShare);
    const PageSheet sheet = fitPageSheet(photo.image, photo.corners, {1000, static_cast<int>(std::lround(1000 * kHeightShare))});
    ASSERT_TRUE(sheet.fitted) << sheet.note;
    const double truth = depthOf(z);
    EXPECT_NEAR(sheet.depth(), truth, 0.1 * truth) << sheet.note;
    EXPECT_NEAR(sheet.focal / std::max(photo.image.cols, photo.image.rows), lens.focalShare, 0.15 * lens.focalShare)
        << sheet.note;
    const cv::Size out(800, static_cast<int>(std::lround(800 * kHeightShare)));
    const TextFlatness flattened = measureTextFlatness(flatten(photo.image, sheet, out));
    ASSERT_TRUE(flattened.measured());
    EXPECT_LE(flattened.p90, 0.3) << sheet.note;
    EXPECT_LE(flattened.tiltP90, 1.0) << sheet.note;
  }
}

// The corners found are not always the paper's: the top edge of a stack of
// pages beside the page, or an outline turned against the print. Held as
// firmly as the paper's own corners they keep the sheet from the rows; held
// loosely, the rows shape it and the page comes out straight.
TEST(PageSheet, RowsShapeTheSheetWhereTheCornersAreNotThePapers) {
  constexpr double kHeightShare = 1.35;
  const std::vector<MovedCorners>& found = cornersNotThePapers();
  const cv::Mat flat = printedPage(Text::LongLines, static_cast<int>(std::lround(900 * kHeightShare)));
  const Photo photo = photograph(flat, cubic(-0.5, 0.25), kHeightShare, {0.10, 0.05, 0.0});
  const cv::Size chordSize(1000, static_cast<int>(std::lround(1000 * kHeightShare)));
  const cv::Size out(800, static_cast<int>(std::lround(800 * kHeightShare)));
  for (const MovedCorners& f : found) {
    SCOPED_TRACE(f.name);
    std::array<cv::Point2f, 4> corners = photo.corners;
    f.move(corners);
    const PageSheetFits fits = fitPageSheets(photo.image, corners, chordSize);
    ASSERT_TRUE(fits.loose.fitted) << fits.loose.note << " // " << fits.bent.note << " // " << fits.cubic.note;
    double held = 1e9;
    for (const PageSheet* s : {&fits.cubic, &fits.bent})
      if (s->fitted) held = std::min(held, s->sheetRms);
    EXPECT_LT(fits.loose.sheetRms, 0.6 * held) << fits.loose.note << " // " << fits.bent.note;
    const TextFlatness flattened = measureTextFlatness(flatten(photo.image, fits.loose, out));
    ASSERT_TRUE(flattened.measured());
    EXPECT_LE(flattened.p90, 0.3) << fits.loose.note;
    EXPECT_LE(flattened.tiltP90, 1.0) << fits.loose.note;
  }
  // The paper's own corners need no loosening: the firmly held sheet fits.
  const PageSheetFits own = fitPageSheets(photo.image, photo.corners, chordSize);
  EXPECT_FALSE(own.loose.fitted) << own.loose.note;
  EXPECT_TRUE(own.cubic.fitted || own.bent.fitted) << own.cubic.note;
}

// A page lying flat at its head and curled at its foot (a book held open
// by its lower half): the curl's depth falls nearly to nothing at the top
// edge. Such a sheet is a page in front of the camera, the fit finds its
// taper, and the sheet straightens every row.
TEST(PageSheet, ASheetCurledAtItsFootAloneStraightensItsRows) {
  constexpr double kHeightShare = 1.35;
  const cv::Mat flat = printedPage(Text::LongLines, static_cast<int>(std::lround(900 * kHeightShare)));
  const Height across = cubic(-0.5, 0.25);
  for (const double head : {0.3, 0.03}) {
    SCOPED_TRACE(cv::format("curl at the head %.2f of its depth at mid-height", head));
    const Surface z = [&](double x, double y) {
      return (head + (2.0 - 2.0 * head) * std::clamp(y / kHeightShare, 0.0, 1.0)) * across(x);
    };
    const Photo photo = photograph(flat, z, kHeightShare, {0.10, 0.05, 0.0});
    const cv::Size chordSize(1000, static_cast<int>(std::lround(1000 * kHeightShare)));
    const PageSheet sheet = fitPageSheet(photo.image, photo.corners, chordSize);
    ASSERT_TRUE(sheet.fitted) << sheet.note;
    EXPECT_GT(sheet.taper, 1.2) << sheet.note;
    const cv::Size out(800, static_cast<int>(std::lround(800 * kHeightShare)));
    const TextFlatness flattened = measureTextFlatness(flatten(photo.image, sheet, out));
    ASSERT_TRUE(flattened.measured());
    EXPECT_LE(flattened.p90, 0.3) << sheet.note;
    EXPECT_LE(flattened.tiltP90, 1.0) << sheet.note;
  }
}

// The fit shares its work between two cores in a capture; the sheets must be
// the very ones a single core fits, bit for bit, or a page's base grid (and
// so the page saved) would depend on how busy the machine was. Both the
// paper's own corners and corners that are not the paper's, so that the
// loosely held and the curled sheets are fitted as well.
TEST(PageSheet, TheSheetsAreTheSameOnOneCoreAsOnTwo) {
  constexpr double kHeightShare = 1.35;
  const cv::Mat flat = printedPage(Text::LongLines, static_cast<int>(std::lround(900 * kHeightShare)));
  const Photo photo = photograph(flat, cubic(-0.5, 0.25), kHeightShare, {0.10, 0.05, 0.0});
  const cv::Size chordSize(1000, static_cast<int>(std::lround(1000 * kHeightShare)));
  std::vector<std::pair<std::string, std::array<cv::Point2f, 4>>> cases = {{"the paper's own corners", photo.corners}};
  for (const MovedCorners& f : cornersNotThePapers()) {
    std::array<cv::Point2f, 4> corners = photo.corners;
    f.move(corners);
    cases.emplace_back(f.name, corners);
  }
  const auto same = [](const PageSheet& a, const PageSheet& b) {
    EXPECT_EQ(a.fitted, b.fitted);
    EXPECT_EQ(a.note, b.note);
    EXPECT_EQ(a.spans, b.spans);
    EXPECT_EQ(a.points, b.points);
    const std::vector<std::pair<double, double>> values = {
        {a.planeRms, b.planeRms}, {a.sheetRms, b.sheetRms}, {a.alpha, b.alpha},       {a.beta, b.beta},
        {a.rightBend, b.rightBend}, {a.leftBend, b.leftBend}, {a.taper, b.taper},     {a.focal, b.focal},
        {a.rvec[0], b.rvec[0]},   {a.rvec[1], b.rvec[1]},   {a.rvec[2], b.rvec[2]},   {a.tvec[0], b.tvec[0]},
        {a.tvec[1], b.tvec[1]},   {a.tvec[2], b.tvec[2]},   {a.leftCurl[0], b.leftCurl[0]},
        {a.leftCurl[1], b.leftCurl[1]}, {a.leftCurl[2], b.leftCurl[2]}, {a.rightCurl[0], b.rightCurl[0]},
        {a.rightCurl[1], b.rightCurl[1]}, {a.rightCurl[2], b.rightCurl[2]}};
    for (size_t k = 0; k < values.size(); ++k) EXPECT_EQ(values[k].first, values[k].second) << "value " << k;
  };
  int loose = 0;
  for (const auto& [name, corners] : cases) {
    SCOPED_TRACE(name);
    const PageSheetFits one = fitPageSheets(photo.image, corners, chordSize, 1);
    const PageSheetFits two = fitPageSheets(photo.image, corners, chordSize, 2);
    ASSERT_TRUE(one.cubic.fitted || one.bent.fitted) << one.cubic.note;
    loose += one.loose.fitted ? 1 : 0;
    same(one.cubic, two.cubic);
    same(one.bent, two.bent);
    same(one.loose, two.loose);
    same(one.reheld, two.reheld);
    same(one.curled, two.curled);
  }
  EXPECT_GT(loose, 0) << "no case fitted the loosely held sheet";
}

// The whole Book capture of such pages, set by corners that are not the
// paper's and straight edges between them: held to those edges, the sheet's
// rows bend to follow them near the top and the side, and the text stages
// leave them at 0.55 to 0.74; the sheet alone, over the part of it within
// the page found, keeps them straight to their ends.
TEST(PageSheet, ASheetWhoseCornersAreNotThePapersCarriesThePageThroughTheBookCapture) {
  constexpr double kHeightShare = 1.35;
  struct Found {
    const char* name;
    cv::Point2f topLeft, topRight;
  };
  const Found found[] = {{"the top left corner on a stack of pages", {-40.f, -70.f}, {0.f, 0.f}},
                         {"that corner on a taller stack", {-60.f, -100.f}, {0.f, 0.f}},
                         {"the top right corner on a stack", {0.f, 0.f}, {50.f, -90.f}},
                         {"a top edge turned across the print", {-50.f, -90.f}, {30.f, 40.f}}};
  const cv::Mat flat = printedPage(Text::LongLines, static_cast<int>(std::lround(900 * kHeightShare)));
  const Photo photo = photograph(flat, cubic(-0.5, 0.25), kHeightShare, {0.10, 0.05, 0.0});
  PipelineConfig config;
  config.threads = 2;
  config.glyphWarmup = true;
  BookPipeline pipeline(config);
  for (const Found& f : found) {
    SCOPED_TRACE(f.name);
    std::array<cv::Point2f, 4> corners = photo.corners;
    corners[0] += f.topLeft;
    corners[1] += f.topRight;
    const ProcessResult r = captureAtCorners(pipeline, photo.image, corners,
                                             cv::Size(900, static_cast<int>(std::lround(900 * kHeightShare))));
    ASSERT_TRUE(r.success) << r.message;
    ASSERT_EQ(r.pages.size(), 1u);
    const DewarpResult& out = r.pages[0];
    const TextFlatness crop = measureRowFlatness(plainCrop(photo.image, corners, out.image.size()));
    const TextFlatness flattened = measureRowFlatness(out.image);
    std::printf("%s: crop %.2f page %.2f (%d rows): %s\n", f.name, crop.p90, flattened.p90, flattened.lines,
                out.geometryNote.c_str());
    ASSERT_GE(flattened.lines, 15);
    EXPECT_GT(crop.p90, 1.0);
    EXPECT_LE(flattened.p90, 0.5) << out.geometryNote;
    EXPECT_NE(out.geometryNote.find("within the page found"), std::string::npos) << out.geometryNote;
  }
}

// The part of a sheet a page is read from, and the print it would leave out:
// a blank margin cut off leaves none, a part starting below the first row or
// ending above the last, or one whose side cuts the rows, leaves out its
// glyphs.
TEST(PageSheet, APartOfTheSheetCountsThePrintItLeavesOut) {
  constexpr double kHeightShare = 1.35;
  const cv::Mat flat = printedPage(Text::LongLines, static_cast<int>(std::lround(900 * kHeightShare)));
  const Photo photo = photograph(flat, cubic(-0.5, 0.25), kHeightShare, {0.10, 0.05, 0.0});
  const PageSheet sheet = fitPageSheet(photo.image, photo.corners, {1000, static_cast<int>(std::lround(1000 * kHeightShare))});
  ASSERT_TRUE(sheet.fitted) << sheet.note;
  const cv::Mat support = paperWithinEdges(photo);
  // The print starts 60 px of 900 below the top edge and ends as far above
  // the bottom one.
  const double h = sheet.height, margin = 60.0 / 900.0;
  struct Part {
    const char* name;
    cv::Rect2d window;
    bool leavesPrint;
    bool cutsGlyphs;  // its sides run through the rows' glyphs
  };
  const Part parts[] = {
      {"the whole sheet", {0.0, 0.0, 1.0, h}, false, false},
      {"the blank margins cut", {0.0, 0.4 * margin, 1.0, h - 0.8 * margin}, false, false},
      {"the first row cut", {0.0, margin + 0.04, 1.0, h - margin - 0.04}, true, false},
      {"the last row cut", {0.0, 0.0, 1.0, h - margin - 0.04}, true, false},
      // The side margins are as wide, a share of the width.
      {"the side margins cut", {0.4 * margin, 0.0, 1.0 - 0.8 * margin, h}, false, false},
      {"the rows' ends cut", {0.0, 0.0, 0.9, h}, true, true},
      {"the rows' starts cut", {0.1, 0.0, 0.9, h}, true, true},
  };
  for (const Part& p : parts) {
    SCOPED_TRACE(p.name);
    const int marks = pageSheetMarksLeftOut(photo.image, support, sheet, p.window) +
                      pageSheetMarksBeside(photo.image, support, sheet, p.window);
    std::printf("%s: %d marks\n", p.name, marks);
    if (p.leavesPrint) {
      EXPECT_GE(marks, 10);
    } else {
      EXPECT_EQ(marks, 0);
    }
    const int cut = pageSheetGlyphsCut(photo.image, support, sheet, p.window);
    // The glyphs cut are the rows' own: each row runs on inside the part.
    const int rowsCut = pageSheetRowGlyphsCut(photo.image, support, sheet, p.window);
    if (p.cutsGlyphs) {
      EXPECT_GE(cut, 10);
      EXPECT_GE(rowsCut, 10);
    } else {
      EXPECT_EQ(cut, 0);
      EXPECT_EQ(rowsCut, 0);
    }
  }
  // A column of rings along the side margin, as a spiral binding leaves: a
  // side through them cuts marks, but hardly a row's glyph (a ring whose
  // row's first letter the camera's slant draws near may pass for one).
  {
    cv::Mat ringed = flat.clone();
    for (int y = 40; y + 20 < ringed.rows; y += 42)
      cv::ellipse(ringed, cv::Point(22, y), cv::Size(9, 7), 0.0, 0.0, 360.0, cv::Scalar::all(30), 3);
    const Photo bound = photograph(ringed, cubic(-0.5, 0.25), kHeightShare, {0.10, 0.05, 0.0});
    const PageSheet boundSheet =
        fitPageSheet(bound.image, bound.corners, {1000, static_cast<int>(std::lround(1000 * kHeightShare))});
    ASSERT_TRUE(boundSheet.fitted) << boundSheet.note;
    const cv::Rect2d throughTheRings(22.0 / ringed.cols, 0.0, 1.0 - 22.0 / ringed.cols, boundSheet.height);
    EXPECT_GE(pageSheetGlyphsCut(bound.image, support, boundSheet, throughTheRings), 10);
    EXPECT_LE(pageSheetRowGlyphsCut(bound.image, support, boundSheet, throughTheRings), 2);
  }
  // Two columns: a part ending in the gap between them leaves the second
  // column beside it but cuts no glyph; one ending inside the first cuts
  // its rows' glyphs.
  const cv::Mat columns = printedPage(Text::TwoColumns, static_cast<int>(std::lround(900 * kHeightShare)));
  const Photo two = photograph(columns, cubic(-0.5, 0.25), kHeightShare, {0.10, 0.05, 0.0});
  const PageSheet twoSheet = fitPageSheet(two.image, two.corners, {1000, static_cast<int>(std::lround(1000 * kHeightShare))});
  ASSERT_TRUE(twoSheet.fitted) << twoSheet.note;
  const cv::Rect2d inTheGap(0.0, 0.0, 0.5, twoSheet.height), inTheColumn(0.0, 0.0, 0.42, twoSheet.height);
  EXPECT_GE(pageSheetMarksBeside(two.image, support, twoSheet, inTheGap), 10);
  EXPECT_EQ(pageSheetGlyphsCut(two.image, support, twoSheet, inTheGap), 0);
  EXPECT_GE(pageSheetGlyphsCut(two.image, support, twoSheet, inTheColumn), 10);
  EXPECT_EQ(pageSheetRowGlyphsCut(two.image, support, twoSheet, inTheGap), 0);
  EXPECT_GE(pageSheetRowGlyphsCut(two.image, support, twoSheet, inTheColumn), 10);
}

// What a part leaves out counts as print only where it is as dark as the
// page's own print: the grain of a marble desk taken into the page found
// (soft blobs a few dozen grey levels below the paper, glyph-sized) is no
// print a part may not leave out, while a faintly printed page's first row
// is, however faint, and so is the darkly printed page's.
TEST(PageSheet, ThePrintAPartLeavesOutIsAsDarkAsThePagesOwn) {
  constexpr double kHeightShare = 1.35;
  const int height = static_cast<int>(std::lround(900 * kHeightShare));
  const cv::Mat dark = printedPage(Text::LongLines, height);
  // The same page printed in pale grey: 70 levels below its paper.
  cv::Mat faint;
  dark.convertTo(faint, CV_8U, 0.3, 0.7 * 235);
  // Veins of a desk's grain over the blank margins above and below the
  // print, 35 levels below the paper.
  cv::Mat grained = dark.clone();
  cv::RNG rng(5);
  cv::Mat veins(dark.size(), CV_8U, cv::Scalar(0));
  for (int k = 0; k < 40; ++k) {
    const int y = k % 2 == 0 ? rng.uniform(10, 45) : height - rng.uniform(10, 45);
    cv::ellipse(veins, {rng.uniform(80, 820), y}, {rng.uniform(5, 12), rng.uniform(6, 10)}, rng.uniform(0, 180), 0,
                360, cv::Scalar(35), cv::FILLED);
  }
  cv::GaussianBlur(veins, veins, {5, 5}, 0);
  grained -= veins;
  struct Case {
    const char* name;
    const cv::Mat& flat;
    bool firstRowCut;  // else only the blank margins are
    bool print;        // what the part leaves out is print
  };
  const Case cases[] = {
      {"desk grain beyond dark print", grained, false, false},
      {"dark print's first row", grained, true, true},
      {"faint print's first row", faint, true, true},
      {"faint print's blank margins", faint, false, false},
  };
  const double margin = 60.0 / 900.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Photo photo = photograph(c.flat, cubic(-0.5, 0.25), kHeightShare, {0.10, 0.05, 0.0});
    const PageSheet sheet = fitPageSheet(photo.image, photo.corners, {1000, static_cast<int>(std::lround(1000 * kHeightShare))});
    ASSERT_TRUE(sheet.fitted) << sheet.note;
    const cv::Mat support = paperWithinEdges(photo);
    const double h = sheet.height;
    const cv::Rect2d window = c.firstRowCut ? cv::Rect2d(0.0, margin + 0.04, 1.0, h - margin - 0.04)
                                            : cv::Rect2d(0.0, 0.4 * margin, 1.0, h - 0.8 * margin);
    const double contrast = pageSheetPrintContrast(photo.image, support, sheet, window);
    ASSERT_GT(contrast, 0.0);
    const int marks = pageSheetMarksLeftOut(photo.image, support, sheet, window, kFaintestPrintShare * contrast);
    if (c.print) {
      EXPECT_GE(marks, 10) << "contrast " << contrast;
    } else {
      EXPECT_EQ(marks, 0) << "contrast " << contrast;
      // Counted without regard to how dark the page's print is, the grain
      // passes for print.
      if (&c.flat == &grained) {
        EXPECT_GE(pageSheetMarksLeftOut(photo.image, support, sheet, window), 3);
      }
    }
  }
}

// A part of the sheet reaching past its window's bottom (over a page number
// below the text) where the frame cuts the page's bottom-left corner off:
// the columns that run off the page read are drawn into it, evenly and
// without folding, as far as it goes; the window's own rows and the columns
// within the page stay the sheet's.
TEST(PageSheet, APartReachingPastACornerTheFrameCutsOffIsDrawnIntoThePage) {
  constexpr double kHeightShare = 1.35;
  const cv::Mat flat = printedPage(Text::LongLines, static_cast<int>(std::lround(900 * kHeightShare)));
  const Photo photo = photograph(flat, cubic(-0.5, 0.25), kHeightShare, {0.10, 0.05, 0.0});
  const PageSheet sheet = fitPageSheet(photo.image, photo.corners, {1000, static_cast<int>(std::lround(1000 * kHeightShare))});
  ASSERT_TRUE(sheet.fitted) << sheet.note;
  const double h = sheet.height;
  // The page read: the sheet's whole, its bottom-left 40 % cut 30 px above
  // the sheet's bottom corner there.
  cv::Mat support(photo.image.size(), CV_8U, cv::Scalar(0));
  std::vector<cv::Point> outline;
  for (int k = 0; k <= 40; ++k) outline.emplace_back(sheet.project(k / 40.0, 0.0));
  for (int k = 0; k <= 40; ++k) outline.emplace_back(sheet.project(1.0, h * k / 40.0));
  for (int k = 40; k >= 0; --k) outline.emplace_back(sheet.project(k / 40.0, h));
  for (int k = 40; k >= 0; --k) outline.emplace_back(sheet.project(0.0, h * k / 40.0));
  cv::fillPoly(support, std::vector<std::vector<cv::Point>>{outline}, cv::Scalar(255));
  // The paper a little beyond the sheet's own edges, as a page read is.
  cv::dilate(support, support, cv::getStructuringElement(cv::MORPH_RECT, {9, 9}));
  const cv::Point2d cutEnd = sheet.project(0.4, h);
  const int cutY = static_cast<int>(std::lround(sheet.project(0.0, h).y - 30.0));
  support(cv::Rect(0, cutY, static_cast<int>(cutEnd.x), support.rows - cutY)).setTo(0);

  const cv::Rect2d window(0.0, 0.0, 1.0, 0.9 * h), reaching(0.0, 0.0, 1.0, h);
  const cv::Size nodes(33, 101);  // the window's bottom on row 90
  const cv::Mat sheetGrid = pageSheetGrid(sheet, nodes, reaching);
  const cv::Mat grid = pageSheetGridReaching(sheet, nodes, window, reaching, support);
  ASSERT_EQ(grid.size(), sheetGrid.size());
  int drawnIn = 0;
  for (int c = 0; c < grid.cols; ++c) {
    SCOPED_TRACE(c);
    bool moved = false;
    for (int r = 0; r < grid.rows; ++r) {
      const cv::Vec2f p = grid.at<cv::Vec2f>(r, c), q = sheetGrid.at<cv::Vec2f>(r, c);
      const bool same = cv::norm(p - q) < 1e-3;
      if (r <= 90) EXPECT_TRUE(same) << "row " << r;
      moved = moved || !same;
      const cv::Point at(cvRound(p[0]), cvRound(p[1]));
      ASSERT_TRUE(at.inside(cv::Rect(0, 0, support.cols, support.rows)));
      EXPECT_NE(support.at<uchar>(at), 0) << "row " << r << " at " << at;
      if (r > 0) EXPECT_GT(p[1], grid.at<cv::Vec2f>(r - 1, c)[1]) << "row " << r;
    }
    const bool cut = sheetGrid.at<cv::Vec2f>(grid.rows - 1, c)[1] >= cutY &&
                     sheetGrid.at<cv::Vec2f>(grid.rows - 1, c)[0] < cutEnd.x;
    EXPECT_EQ(moved, cut);
    if (!cut) continue;
    ++drawnIn;
    // As far as the page read goes, but for the pixels the page is sampled
    // between the nodes by.
    EXPECT_GE(grid.at<cv::Vec2f>(grid.rows - 1, c)[1], cutY - 6.0);
  }
  EXPECT_GE(drawnIn, 8);
}

TEST(PageSheet, DeclinesAPageWithoutText) {
  // Blank paper, and paper with only a picture: nothing to shape a sheet.
  cv::Mat blank(1215, 900, CV_8U, cv::Scalar(235));
  cv::Mat picture = blank.clone();
  cv::rectangle(picture, cv::Rect(150, 300, 600, 500), cv::Scalar(80), cv::FILLED);
  for (const cv::Mat& flat : {blank, picture}) {
    const Photo photo = photograph(flat, cylinder(1.2), 1.35, {0.1, 0.0, 0.0});
    const PageSheet sheet = fitPageSheet(photo.image, photo.corners, {1000, 1350});
    EXPECT_FALSE(sheet.fitted);
    EXPECT_NE(sheet.note.find("skipped"), std::string::npos) << sheet.note;
  }
}

// The whole Book capture without models, the page set by its four corners
// (its edges give no curl): verse is all short lines on a deep curl, which
// the row stages pass over; the sheet carries the page, and the record says
// so.
TEST(PageSheet, CarriesAPageOfShortLinesThroughTheBookCapture) {
  constexpr double kHeightShare = 1.35;
  const cv::Mat flat = printedPage(Text::ShortLines, static_cast<int>(std::lround(900 * kHeightShare)));
  const Photo photo = photograph(flat, cubic(-0.7, 0.25), kHeightShare, {0.05, -0.08, 0.02});
  PipelineConfig config;
  config.threads = 2;
  config.glyphWarmup = true;  // the app's default: the text stages run
  BookPipeline pipeline(config);
  const ProcessResult r = captureAtCorners(pipeline, photo.image, photo.corners,
                                           cv::Size(900, static_cast<int>(std::lround(900 * kHeightShare))));
  ASSERT_TRUE(r.success) << r.message;
  ASSERT_EQ(r.pages.size(), 1u);
  const DewarpResult& out = r.pages[0];
  EXPECT_NE(out.message.find("sheet fitted to the text"), std::string::npos) << out.message << " // " << out.geometryNote;
  EXPECT_NE(out.geometryNote.find("sheet fit p90="), std::string::npos) << out.geometryNote;
  const TextFlatness crop = measureTextFlatness(plainCrop(photo.image, photo.corners, out.image.size()));
  const TextFlatness flattened = measureTextFlatness(out.image);
  ASSERT_TRUE(flattened.measured());
  EXPECT_GT(crop.tiltP90, 6.0);
  EXPECT_LE(flattened.p90, 0.3) << out.geometryNote;
  // Straight traced edges still pull the rows beside them; most of the
  // climb is gone.
  EXPECT_LT(flattened.tiltP90, 0.5 * crop.tiltP90) << out.geometryNote;
}

// The capture of a page of long lines, curled at one side, set by corners
// found on a stack of pages or turned against the print, its edges straight
// between them. The sheet the rows shape ends past a corner along an edge,
// where its border nodes, put on the edge, pile onto the corner; held to the
// edges in a collar all the same, it keeps its rows, which the edges' pull
// spread over the whole page would bend again by what the edge is off.
TEST(PageSheet, ASheetEndingPastTheCornersFoundKeepsItsRowsThroughTheBookCapture) {
  constexpr double kHeightShare = 1.35;
  const cv::Mat flat = printedPage(Text::LongLines, static_cast<int>(std::lround(900 * kHeightShare)));
  const Photo photo = photograph(flat, cubic(-0.5, 0.25), kHeightShare, {0.10, 0.05, 0.0});
  const std::vector<MovedCorners>& found = cornersNotThePapers();
  PipelineConfig config;
  config.threads = 2;
  config.glyphWarmup = true;
  BookPipeline pipeline(config);
  // The preview bow the record gives a base grid candidate, -1 where absent.
  const auto candidate = [](const std::string& note, const std::string& name) {
    const size_t at = note.find(name + " p90=");
    if (at == std::string::npos || note[at + name.size() + 5] == '-') return -1.0;
    return std::stod(note.substr(at + name.size() + 5));
  };
  for (const MovedCorners& f : found) {
    SCOPED_TRACE(f.name);
    std::array<cv::Point2f, 4> corners = photo.corners;
    f.move(corners);
    const ProcessResult r = captureAtCorners(pipeline, photo.image, corners,
                                             cv::Size(900, static_cast<int>(std::lround(900 * kHeightShare))));
    ASSERT_TRUE(r.success) << r.message;
    ASSERT_EQ(r.pages.size(), 1u);
    const DewarpResult& out = r.pages[0];
    const double spread = candidate(out.geometryNote, "loosely held sheet fit");
    const double collar = candidate(out.geometryNote, "loosely held sheet fit in an edge collar");
    ASSERT_GT(spread, 1.5) << out.geometryNote;
    EXPECT_GE(collar, 0.0) << out.geometryNote;
    EXPECT_LT(collar, 0.5 * spread) << out.geometryNote;
    const size_t chosen = out.geometryNote.find("; base grid=");
    ASSERT_NE(chosen, std::string::npos) << out.geometryNote;
    const std::string base = out.geometryNote.substr(chosen, out.geometryNote.find(';', chosen + 1) - chosen);
    // Not the sheet whose edges' pull is spread over the whole page: held in
    // a collar, or read within the page found where that is flatter still.
    EXPECT_TRUE(base.find("in an edge collar") != std::string::npos ||
                base.find("within the page found") != std::string::npos)
        << out.geometryNote;
    const TextFlatness crop = measureRowFlatness(plainCrop(photo.image, corners, out.image.size()));
    const TextFlatness flattened = measureRowFlatness(out.image);
    ASSERT_TRUE(flattened.measured());
    EXPECT_GT(crop.p90, 1.5);
    EXPECT_LE(flattened.p90, 0.5) << "crop " << crop.p90 << "; " << out.geometryNote;
  }
}

}  // namespace
