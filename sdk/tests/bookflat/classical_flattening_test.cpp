// Flat pages without the book models: the page's boundary-constrained grid
// refined by the text stages, measured by how straight the text lines of
// the output are.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>

#include "bookscan/bands/rigid_bands.h"
#include "bookscan/detection/book_detector.h"
#include "bookscan/detection/classical/stages.h"
#include "bookscan/dewarp/text_stages.h"
#include "bookscan/dewarp/uvdoc_dewarper.h"
#include "bookscan/text/text_flatness.h"
#include "support/devset.h"
#include "support/flatness.h"
#include "support/photo_scenes.h"
#include "support/preview_frame.h"
#include "support/through_mesh.h"
#include "varnel/bookscan/book_pipeline.h"
#include "varnel/bookscan/single_page_selection.h"

namespace {

using namespace varnel::bookscan;

// A letter page whose printed rows bow by `bow` character heights (the
// paper curls, the camera sees the rows bent), laid straight-edged on a
// desk, lit unevenly, photographed with noise and JPEG.
struct CurledPhoto {
  cv::Mat image;
  photo::Quad quad;
};

// `flat` (1150 x 1520) bent by `bow` character heights of `charPx` and
// photographed; the desk, light and camera draw on `rng`.
CurledPhoto photographCurled(const cv::Mat& flat, double bow, double charPx, cv::RNG& rng) {
  const cv::Size pageSize = flat.size();
  cv::Mat mapX(pageSize, CV_32F), mapY(pageSize, CV_32F);
  for (int y = 0; y < pageSize.height; ++y)
    for (int x = 0; x < pageSize.width; ++x) {
      const double u = static_cast<double>(x) / pageSize.width, v = static_cast<double>(y) / pageSize.height;
      const double shift = bow * charPx * std::sin(CV_PI * u) * (0.75 + 0.25 * std::cos(CV_PI * v)) +
                           0.4 * bow * charPx * (u - 0.5) * (v - 0.5);
      mapX.at<float>(y, x) = static_cast<float>(x);
      mapY.at<float>(y, x) = static_cast<float>(y + shift);
    }
  cv::Mat bent;
  cv::remap(flat, bent, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  CurledPhoto out;
  const cv::Size frame(1500, 1950);
  out.image = photo::desk(photo::Desk::DarkWood, frame, rng);
  out.quad = photo::screenOrder(photo::outline({750.f, 975.f}, 1150.f, 1520.f, 2.5f, 0.03f));
  photo::layPage(out.image, bent, out.quad, 0.0);
  photo::Look look;
  look.shadow = 0.2;
  photo::light(out.image, look, rng);
  photo::camera(out.image, look, rng);
  return out;
}

CurledPhoto curledLetter(double bow, uint64_t seed) {
  cv::RNG rng(seed);
  const cv::Size pageSize(1150, 1520);
  const cv::Mat flat = photo::renderPage(photo::Content::Letter, pageSize, rng);
  const double charPx = std::max(8, std::min(pageSize.width, pageSize.height) / 45) * 0.72;
  return photographCurled(flat, bow, charPx, rng);
}

// A page of a paper set in two columns of 19-px serif print, justified
// to the column, each paragraph's last line short.
constexpr int kColumnPrintPx = 19;

cv::Mat twoColumnPaper(cv::RNG& rng) {
  static folica_test::TextRenderer font("DejaVu Serif");
  cv::Mat page(1520, 1150, CV_8UC3, cv::Scalar(236, 240, 242));
  const int left[2] = {86, 595}, width = 470;
  cv::Mat scratch(1, 1, CV_8UC1);
  for (int c = 0; c < 2; ++c)
    for (int y = 110; y < 1430; y += 27) {
      const bool last = rng.uniform(0, 9) == 0;
      for (int x = left[c];;) {
        const std::string& word = photo::words()[static_cast<size_t>(rng.uniform(0, static_cast<int>(photo::words().size())))];
        const int advance = font.draw(scratch, word + " ", {0, 0}, kColumnPrintPx);
        if (x + advance - kColumnPrintPx / 3 > left[c] + width) break;
        photo::drawText(page, font, word, {x, y}, kColumnPrintPx);
        x += advance;
        if (last && x > left[c] + width / 2) break;
      }
    }
  return page;
}

// How far the text lines of a page climb from end to end, in character
// heights (median over lines at least a fifth of the page wide): the tilt a
// curl gives each column of a page set in columns, which a bow measure
// about each line's own straight fit does not see.
double medianLineClimb(const cv::Mat& page) {
  cv::Mat grey, ink;
  cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
  cv::adaptiveThreshold(grey, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 31, 20);
  cv::Mat joined, labels, stats, centroids;
  cv::dilate(ink, joined, cv::getStructuringElement(cv::MORPH_RECT, {page.cols / 90, 1}));
  const int n = cv::connectedComponentsWithStats(joined, labels, stats, centroids, 8, CV_32S);
  std::vector<double> heights;
  for (int i = 1; i < n; ++i)
    if (stats.at<int>(i, cv::CC_STAT_WIDTH) >= page.cols / 5) heights.push_back(stats.at<int>(i, cv::CC_STAT_HEIGHT));
  if (heights.empty()) return 0.0;
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  const double lineHeight = heights[heights.size() / 2];
  std::vector<double> climbs;
  for (int i = 1; i < n; ++i) {
    const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                       stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
    if (box.width < page.cols / 5 || box.height > 2.5 * lineHeight) continue;
    // The line's ink centre in each pixel column.
    std::vector<cv::Point2f> centres;
    for (int x = box.x; x < box.br().x; ++x) {
      double sum = 0.0, count = 0.0;
      for (int y = box.y; y < box.br().y; ++y)
        if (labels.at<int>(y, x) == i && ink.at<uchar>(y, x)) sum += y, count += 1.0;
      if (count > 0.0) centres.emplace_back(static_cast<float>(x), static_cast<float>(sum / count));
    }
    if (centres.size() < 20) continue;
    cv::Vec4f line;
    cv::fitLine(centres, line, cv::DIST_HUBER, 0, 0.01, 0.01);
    climbs.push_back(std::abs(line[1] / line[0]) * box.width / lineHeight);
  }
  if (climbs.empty()) return 0.0;
  std::nth_element(climbs.begin(), climbs.begin() + climbs.size() / 2, climbs.end());
  return climbs[climbs.size() / 2];
}

// How well a detected page covers the page marked on a development photo.
double markedOverlap(const devset::Photo& photo, const cv::Mat& image, const PageGeometry& page) {
  return devset::polygonOverlap({page.corners.begin(), page.corners.end()},
                                {photo.corners.begin(), photo.corners.end()}, image.size());
}

// The pages found in single-page layout, or in the Book module's default
// capture (automatic layout, then its single-page choice).
DetectionResult detectInLayout(const cv::Mat& image, bool automatic) {
  BookPipeline pipeline(automatic ? devset::automaticCaptureConfig() : devset::bookCaptureConfig());
  return pipeline.detect(image, automatic ? Layout::Automatic : Layout::SinglePage);
}

// The page the Book module's default capture keeps of `image` covers the
// marked page by `least` and leaves none of its print out; with `gutterToo`,
// it also takes in none of the print beyond a marked gutter.
void expectFramedAsMarked(const cv::Mat& image, const devset::Photo& marked, double least, bool gutterToo,
                          int cut = 0) {
  const DetectionResult found = detectInLayout(image, true);
  const int kept = devset::capturedPage(found, image.size());
  ASSERT_TRUE(found.ok && kept >= 0) << found.message;
  const auto& q = found.pages[static_cast<size_t>(kept)].corners;
  const std::vector<cv::Point2f> outline(q.begin(), q.end());
  EXPECT_GE(devset::polygonOverlap(outline, {marked.corners.begin(), marked.corners.end()}, image.size()), least)
      << found.message;
  EXPECT_LE(devset::inkCutOff(image, outline, marked), cut) << found.message;
  if (gutterToo && !marked.gutter.empty())
    EXPECT_EQ(devset::inkBeyondGutter(image, outline, marked), 0) << found.message;
}

// The page as the user leaves it in the geometry editor: four corners and
// straight edges between them.
DetectionResult handSetPage(const CurledPhoto& p) {
  DetectionResult d;
  d.ok = true;
  d.needsReview = false;
  d.sourceSize = p.image.size();
  d.method = "manual";
  PageGeometry page;
  for (int i = 0; i < 4; ++i) {
    page.corners[static_cast<size_t>(i)] = p.quad[static_cast<size_t>(i)];
    page.outline.push_back(p.quad[static_cast<size_t>(i)]);
    page.edges[static_cast<size_t>(i)] = {p.quad[static_cast<size_t>(i)], p.quad[static_cast<size_t>((i + 1) % 4)]};
  }
  page.outputSize = cv::Size(1150, 1520);
  d.pages.push_back(page);
  return d;
}

TEST(FlatnessMeasure, TellsCurledTextFromStraightText) {
  struct Case {
    const char* name;
    double bow;
    double low, high;
  };
  // A bow of amplitude A sits about A / 2 from the line fitted through it.
  const Case cases[] = {{"straight", 0.0, 0.0, 0.3}, {"gentle", 1.0, 0.3, 0.7}, {"strong", 2.5, 0.8, 1.5}};
  double previous = -1.0;
  for (const Case& c : cases) {
    const CurledPhoto p = curledLetter(c.bow, 5);
    std::array<cv::Point2f, 4> corners{p.quad[0], p.quad[1], p.quad[2], p.quad[3]};
    const flatness::PageFlatness f = flatness::measure(devset::perspectiveCrop(p.image, corners));
    SCOPED_TRACE(c.name);
    ASSERT_GE(f.lines, 15);
    EXPECT_GE(f.p90, c.low);
    EXPECT_LE(f.p90, c.high);
    EXPECT_GT(f.p90, previous);
    previous = f.p90;
  }
}

// The quantile the measures rank candidates by is read off two order
// statistics without sorting the set; it must be exactly the quantile of the
// sorted set, ties, a single value and both ends included, or a candidate's
// score (and so the page kept) would change.
TEST(FlatnessMeasure, QuantileIsThatOfTheSortedSet) {
  const auto sorted = [](std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const double p = q * (static_cast<double>(v.size()) - 1.0);
    const size_t i = static_cast<size_t>(std::floor(p));
    const size_t j = std::min(i + 1, v.size() - 1);
    return v[i] + (p - static_cast<double>(i)) * (v[j] - v[i]);
  };
  cv::RNG rng(7);
  std::vector<std::vector<double>> sets = {{3.0}, {2.0, 1.0}, {1.0, 1.0, 1.0, 0.5}, {5.0, -1.0, 5.0, 2.0, 2.0, 9.0}};
  // Sizes of the running medians' windows and of a page's rows.
  for (int n = 3; n <= 400; n += n < 40 ? 1 : 37) {
    std::vector<double> v(static_cast<size_t>(n));
    for (double& x : v) x = rng.uniform(0, 6) == 0 ? 1.25 : rng.uniform(-3.0, 40.0);
    sets.push_back(v);
  }
  for (size_t k = 0; k < sets.size(); ++k)
    for (const double q : {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 0.999, 1.0}) {
      SCOPED_TRACE(cv::format("set %zu of %zu values, q %.3f", k, sets[k].size(), q));
      EXPECT_EQ(flatnessQuantile(sets[k], q), sorted(sets[k], q));
    }
  EXPECT_EQ(flatnessQuantile({}, 0.5), 0.0);
}

TEST(ClassicalFlattening, TextStagesStraightenAHandSetPageWithoutModels) {
  const CurledPhoto p = curledLetter(2.5, 9);
  const std::array<cv::Point2f, 4> corners{p.quad[0], p.quad[1], p.quad[2], p.quad[3]};
  const flatness::PageFlatness before = flatness::measure(devset::perspectiveCrop(p.image, corners));
  BookPipeline pipeline(devset::bookCaptureConfig());
  const DetectionResult geometry = handSetPage(p);
  const ProcessResult r = pipeline.process(p.image, Layout::SinglePage, &geometry);
  ASSERT_TRUE(r.success) << r.message;
  ASSERT_EQ(r.pages.size(), 1u);
  const DewarpResult& page = r.pages[0];
  EXPECT_FALSE(page.usedModel);
  EXPECT_TRUE(page.surfaceFlattened);
  // The record names the route and every stage with its outcome.
  EXPECT_NE(page.message.find("Classical text-surface flattening"), std::string::npos) << page.message;
  EXPECT_NE(page.message.find("text-line refinement applied"), std::string::npos) << page.message;
  EXPECT_NE(page.message.find("joint text surface"), std::string::npos) << page.message;
  EXPECT_NE(page.message.find("rigid text bands"), std::string::npos) << page.message;
  EXPECT_NE(page.message.find("row levelling"), std::string::npos) << page.message;
  // Matching print against the system's fonts refines a model grid only.
  EXPECT_EQ(page.message.find("glyph geometry"), std::string::npos) << page.message;
  EXPECT_TRUE(page.textRefinement.applied);
  // Downstream stages read a grid without a model in photograph coordinates.
  ASSERT_FALSE(page.grid.empty());
  const cv::Vec2f centre = page.grid.at<cv::Vec2f>(page.grid.rows / 2, page.grid.cols / 2);
  EXPECT_NEAR((centre[0] + 1.f) / 2.f * (p.image.cols - 1), 750.f, 60.f);
  EXPECT_NEAR((centre[1] + 1.f) / 2.f * (p.image.rows - 1), 975.f, 60.f);

  const flatness::PageFlatness after = flatness::measure(page.image);
  std::printf("bow p90 before %.2f after %.2f (%d lines)\n", before.p90, after.p90, after.lines);
  ASSERT_GE(after.lines, 15);
  EXPECT_GT(before.p90, 0.8);
  EXPECT_LT(after.p90, 0.6);
  EXPECT_LT(after.p90, 0.5 * before.p90);
}

// A left-hand page lying flat but for its last fifth towards the gutter,
// where the paper bends down into the spine: every row runs straight from
// the outer margin and bends over its end towards the middle of the view, as
// the camera above the page's middle sees the paper sink: the top rows droop,
// the bottom rows rise, by `droop` print heights at the top times `down`
// of the height down the page (by default the curl twice as deep at the top
// as at the bottom).
double twiceAsDeepAtTheTop(double v) { return (1.0 - 2.0 * v) * (1.0 - 0.5 * v); }

// The page of the photograph below, drawn with `rng`, before it is laid on the desk.
cv::Mat gutterDroopPage(double droop, cv::RNG& rng, double (*down)(double)) {
  const cv::Size pageSize(1150, 1520);
  const cv::Mat flat = photo::renderPage(photo::Content::Letter, pageSize, rng);
  const double charPx = std::max(8, std::min(pageSize.width, pageSize.height) / 45) * 0.72;
  cv::Mat mapX(pageSize, CV_32F), mapY(pageSize, CV_32F);
  for (int y = 0; y < pageSize.height; ++y)
    for (int x = 0; x < pageSize.width; ++x) {
      const double u = static_cast<double>(x) / pageSize.width, v = static_cast<double>(y) / pageSize.height;
      const double t = std::max(0.0, (u - 0.8) / 0.2);
      mapX.at<float>(y, x) = static_cast<float>(x);
      mapY.at<float>(y, x) = static_cast<float>(y - droop * charPx * t * t * down(v));
    }
  cv::Mat bent;
  cv::remap(flat, bent, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  return bent;
}

CurledPhoto photographGutterDroop(double droop, uint64_t seed, double (*down)(double) = twiceAsDeepAtTheTop) {
  cv::RNG rng(seed);
  const cv::Mat bent = gutterDroopPage(droop, rng, down);
  CurledPhoto out;
  out.image = photo::desk(photo::Desk::DarkWood, cv::Size(1500, 1950), rng);
  out.quad = photo::screenOrder(photo::outline({750.f, 975.f}, 1150.f, 1520.f, 1.5f, 0.02f));
  photo::layPage(out.image, bent, out.quad, 0.0);
  photo::Look look;
  look.shadow = 0.2;
  photo::light(out.image, look, rng);
  photo::camera(out.image, look, rng);
  return out;
}

// The measure the page's candidates are ranked by counts every row whole, its
// drooping end at the gutter included, as the project's page ruler does
// (page-flatness reads 0.31 on the flat fixture and 1.07 on the drooping
// one); a bow taken on one side of each row's fit, from bins that thin out at
// the row's end, reads the droop 0.8.
TEST(FlatnessMeasure, RowsDroopingAtTheGutterReadAsBentAsTheRulerReadsThem) {
  struct Case {
    const char* name;
    double droop;
    double low, high;
  };
  const Case cases[] = {{"flat", 0.0, 0.0, 0.35}, {"gutter droop", 5.0, 0.9, 1.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CurledPhoto p = photographGutterDroop(c.droop, 21);
    const std::array<cv::Point2f, 4> corners{p.quad[0], p.quad[1], p.quad[2], p.quad[3]};
    const TextFlatness f = measureRowFlatness(devset::perspectiveCrop(p.image, corners));
    ASSERT_GE(f.lines, 15);
    EXPECT_GE(f.p90, c.low);
    EXPECT_LE(f.p90, c.high);
  }
}

// The text lines read the base grid the choice kept through a preview of that
// grid: the preview the choice scored the kept grid on, whether the page's
// edges keep theirs or a sheet fitted to the text wins, is read again. So the
// preview they read scores, by the choice's own measure, what the record
// lists for the grid kept.
TEST(ClassicalFlattening, TheTextLinesReadAPreviewOfTheBaseGridKept) {
  const struct {
    const char* photo;
    const char* kept;
  } cases[] = {{"pyreform_G38J5.jpg", "page-surface grid"},
               {"paperedge_1.jpg", "bent sheet fit held again at its corners in an edge collar"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.photo);
    const std::optional<devset::Photo> photo = devset::photo(c.photo);
    ASSERT_TRUE(photo.has_value()) << "no such photo";
    std::vector<double> read;
    TextStages stages = defaultTextStages();
    const auto lines = stages.refineTextLines;
    stages.refineTextLines = [&](const cv::Mat& preview) {
      read.push_back(measureRowFlatness(preview).p90);
      return lines(preview);
    };
    const ScopedTextStages seam(stages);
    BookPipeline pipeline(devset::automaticCaptureConfig());
    const devset::Row row = devset::run(*photo, pipeline);
    ASSERT_TRUE(row.page) << row.message;
    ASSERT_EQ(read.size(), 1u);
    EXPECT_NE(row.geometryNote.find(std::string("; base grid=") + c.kept + ";"), std::string::npos) << row.geometryNote;
    const std::string scored = cv::format(", %s p90=%.2f (", c.kept, read[0]);
    EXPECT_NE(row.geometryNote.find(scored), std::string::npos) << scored << " in " << row.geometryNote;
  }
}

// A curled page filling the frame: held loosely, the sheet's rows have a
// shallow valley at the cubic sheet's focal length and one twice as deep at
// a focal length half as long again. The photo as taken reached the deep
// one from the cubic's lens; shifted by a pixel or two (a camera moved a
// hair, coded again), the descent stopped in the shallow one, with rows
// 4.9 px off the sheet against 2.7 px. Started from other lenses too, the
// fit reaches the deep valley however the photo lies.
TEST(ClassicalFlattening, ALooselyHeldSheetFindsItsDeepestFitWhereverThePhotoLies) {
  const std::optional<devset::Photo> photo = devset::photo("paperedge_1.jpg");
  ASSERT_TRUE(photo.has_value()) << "no such photo";
  const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
  ASSERT_FALSE(image.empty());
  const struct {
    const char* name;
    int dx, dy;
  } cases[] = {{"as taken", 0, 0}, {"a pixel to the left and up", 1, 1}, {"two pixels to the left", 2, 0}};
  BookPipeline pipeline(devset::automaticCaptureConfig());
  // The loosely held sheet's row error as the record gives it.
  const auto looseRows = [](const std::string& note) {
    const size_t at = note.find("; loosely held sheet fit: ");
    if (at == std::string::npos) return -1.0;
    const size_t to = note.find(" px flat -> ", at);
    return to == std::string::npos ? -1.0 : std::stod(note.substr(to + 12));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    devset::Photo moved = *photo;
    if (c.dx != 0 || c.dy != 0) {
      moved.file = testing::TempDir() + "/paperedge_1_moved_" + std::to_string(c.dx) + std::to_string(c.dy) + ".jpg";
      ASSERT_TRUE(cv::imwrite(moved.file, image(cv::Rect(c.dx, c.dy, image.cols - c.dx, image.rows - c.dy)),
                              {cv::IMWRITE_JPEG_QUALITY, 95}));
    }
    for (cv::Point2f& q : moved.corners)
      q = cv::Point2f(std::max(0.f, q.x - static_cast<float>(c.dx)), std::max(0.f, q.y - static_cast<float>(c.dy)));
    const devset::Row row = devset::run(moved, pipeline);
    ASSERT_TRUE(row.page) << row.message;
    const double rows = looseRows(row.geometryNote);
    ASSERT_GT(rows, 0.0) << row.geometryNote;
    EXPECT_LE(rows, 3.2) << row.geometryNote;
  }
}

// The page of the fixture above with its rows drooping over their last
// fifth, without the photograph: what the whole-row field is given once the
// sheet and the text stages have done what they can.
cv::Mat pageWithGutterDroop(double droop) {
  cv::RNG rng(21);
  return gutterDroopPage(droop, rng, twiceAsDeepAtTheTop);
}

// Each row's centre, as the whole-row bow reads it, is brought onto its
// straight fit column by column: a row straight from the outer margin that
// droops over its last fifth comes out straight to its end, where a
// quadratic per row cannot follow it. Straight rows are left where they
// are, and the page's sides do not move. A phone's small page, under 600 px
// across, is straightened too: the field once declined any page that
// narrow, and a spread's page on a floor (487 px) kept its drooping rows.
TEST(WholeRowStraightening, ARowDroopingOverItsLastFifthIsBroughtOntoItsLine) {
  struct Case {
    const char* name;
    double droop;
    double minBefore, maxAfter;
    int width = 0;  // the page reduced to this width; 0 as rendered
  };
  const Case cases[] = {{"flat", 0.0, 0.0, 0.35},
                        {"gutter droop", 5.0, 0.9, 0.35},
                        {"gutter droop on a phone's small page", 5.0, 0.9, 0.35, 520}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat page = pageWithGutterDroop(c.droop);
    if (c.width > 0)
      cv::resize(page.clone(), page, cv::Size(c.width, page.rows * c.width / page.cols), 0, 0, cv::INTER_AREA);
    const TextFlatness before = measureRowFlatness(page);
    ASSERT_GE(before.lines, 15);
    EXPECT_GE(before.p90, c.minBefore);
    const TextLineRefinement r = straightenWholeRows(page);
    if (!r.applied) {
      EXPECT_EQ(c.droop, 0.0) << r.note;
      EXPECT_LE(before.p90, c.maxAfter);
      continue;
    }
    ASSERT_EQ(r.mesh.type(), CV_32FC2);
    double sideMoved = 0.0, largest = 0.0;
    for (int i = 0; i < r.mesh.rows; ++i)
      for (int j = 0; j < r.mesh.cols; ++j) {
        const cv::Vec2f m = r.mesh.at<cv::Vec2f>(i, j);
        const double moved = std::abs(m[1] - (2.0 * i / (r.mesh.rows - 1) - 1.0)) * 0.5 * (page.rows - 1);
        EXPECT_FLOAT_EQ(m[0], static_cast<float>(j / 128.0 - 1.0));
        largest = std::max(largest, moved);
        if (j == 0 || j == r.mesh.cols - 1) sideMoved = std::max(sideMoved, moved);
      }
    EXPECT_LT(sideMoved, 0.01);
    if (c.droop == 0.0) {
      EXPECT_LT(largest, 0.3 * before.charHeight) << r.note;
    }
    const TextFlatness after = measureRowFlatness(support::throughMesh(page, r.mesh));
    std::printf("%s: whole-row bow p90 %.2f -> %.2f, largest move %.1f px: %s\n", c.name, before.p90, after.p90,
                largest, r.note.c_str());
    EXPECT_GE(after.lines, before.lines - 1);
    EXPECT_LE(after.p90, c.maxAfter);
  }
}

// A row that stops short of the text block's side (a paragraph's indented
// first row, a row beside a figure) is held on its line only where its print
// runs. The field once started there at the row's full offset, a step
// between two columns that tore the row's first glyph apart (on a held
// paperback, the first letters of its top rows stretched up by a third of
// their height); it now eases into what the rows around it give.
TEST(WholeRowStraightening, ARowStoppingShortOfTheSideEasesIntoTheRowsAroundIt) {
  cv::Mat page = pageWithGutterDroop(5.0);
  std::vector<RowCentreLine> rows;
  const TextFlatness whole = measureRowFlatness(page, &rows);
  ASSERT_GE(rows.size(), 15u);
  // The left half of the fourth row is rubbed out, down to the paper.
  const RowCentreLine& row = rows[3];
  const double ch = whole.charHeight;
  const int y = static_cast<int>(std::lround(row.icpt + row.slope * 0.25 * page.cols));
  cv::rectangle(page, cv::Rect(0, y - static_cast<int>(0.9 * ch), page.cols / 2, static_cast<int>(1.8 * ch)),
                cv::Scalar::all(255), cv::FILLED);
  const TextLineRefinement r = straightenWholeRows(page);
  ASSERT_TRUE(r.applied) << r.note;
  // Across the page's flat part the rows' fits move smoothly from column to
  // column; only the droop toward the gutter bends the field quickly.
  double step = 0.0;
  for (int i = 0; i < r.mesh.rows; ++i)
    for (int j = 1; 256 * 6 > j * 10 && j < r.mesh.cols; ++j)
      step = std::max(step, std::abs(r.mesh.at<cv::Vec2f>(i, j)[1] - r.mesh.at<cv::Vec2f>(i, j - 1)[1]) * 0.5 *
                                (page.rows - 1));
  EXPECT_LT(step, 0.15 * ch) << r.note;
  std::printf("largest step between columns %.2f px (character %.1f px)\n", step, ch);
  const TextFlatness after = measureRowFlatness(support::throughMesh(page, r.mesh));
  EXPECT_LE(after.p90, 0.4);
}

// The whole capture of that page straightens its rows to the gutter, by the
// same measure (a sheet whose height is a cubic across the page, the same all
// down it, left them at 1.0), and the record names the candidates and their
// scores. A page sunk into the spine far deeper at the top than at the bottom
// (a page held down low on its gutter) is straightened too: a bend over the
// last quarter whose depth changes down the page with the whole sheet's
// left its top rows bowed 0.77.
TEST(ClassicalFlattening, RowsDroopingAtTheGutterComeOutStraightToTheGutter) {
  struct Case {
    const char* name;
    double droop;
    double (*down)(double);
  };
  const Case cases[] = {
      {"twice as deep at the top", 5.0, twiceAsDeepAtTheTop},
      {"five times as deep at the top", 7.0, [](double v) { return (1.0 - 2.0 * v) * (1.0 - 0.8 * v); }},
  };
  BookPipeline pipeline(devset::bookCaptureConfig());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CurledPhoto p = photographGutterDroop(c.droop, 21, c.down);
    const DetectionResult geometry = handSetPage(p);
    const ProcessResult r = pipeline.process(p.image, Layout::SinglePage, &geometry);
    ASSERT_TRUE(r.success) << r.message;
    ASSERT_EQ(r.pages.size(), 1u);
    const DewarpResult& page = r.pages[0];
    const TextFlatness after = measureRowFlatness(page.image);
    std::printf("%s: whole-row bow p90 after %.2f (%d lines): %s\n", c.name, after.p90, after.lines,
                page.geometryNote.c_str());
    ASSERT_GE(after.lines, 15);
    EXPECT_LE(after.p90, 0.35);
    for (const char* named : {"page candidates by the whole-row bow at the saved size", ": flattened 0.",
                              ", plain crop 1.", "; kept=flattened"})
      EXPECT_NE(page.geometryNote.find(named), std::string::npos) << named << " in " << page.geometryNote;
  }
}

// A page set in two columns: no text row crosses it, so each column's rows
// are straightened on their own, where a plain crop keeps every line
// climbing with the curl.
TEST(ClassicalFlattening, PageSetInTwoColumnsIsStraightenedColumnByColumn) {
  cv::RNG rng(21);
  const cv::Mat flat = twoColumnPaper(rng);
  const CurledPhoto p = photographCurled(flat, 2.5, kColumnPrintPx * 0.72, rng);
  const std::array<cv::Point2f, 4> corners{p.quad[0], p.quad[1], p.quad[2], p.quad[3]};
  const double before = medianLineClimb(devset::perspectiveCrop(p.image, corners));
  BookPipeline pipeline(devset::bookCaptureConfig());
  const ProcessResult r = pipeline.process(p.image, Layout::SinglePage, nullptr);
  ASSERT_TRUE(r.success) << r.message;
  ASSERT_EQ(r.pages.size(), 1u);
  const DewarpResult& page = r.pages[0];
  EXPECT_NE(page.message.find("text-line refinement applied"), std::string::npos) << page.message;
  EXPECT_EQ(page.textRefinement.note.rfind("Two text columns refined apart", 0), 0u) << page.textRefinement.note;
  const double after = medianLineClimb(page.image);
  std::printf("line climb before %.2f after %.2f character heights\n", before, after);
  EXPECT_GT(before, 0.4);
  EXPECT_LT(after, 0.3 * before);
}

// A page set in two columns with a rule between them, as dictionaries and
// journals are, is as tall for its width as a spread seen at a slant, and its
// rule runs down its middle like a gutter: it stays one page. The spread
// of a real photo, taken at a slant and wider than the book with the paper
// beside it, gives its right-hand page; before, the whole spread came out as
// one page.
TEST(ClassicalFlattening, SpreadSeenAtASlantGivesOnePageAndAColumnRuleDoesNot) {
  BookPipeline pipeline(devset::bookCaptureConfig());
  for (const double bow : {0.0, 1.5}) {
    SCOPED_TRACE(bow);
    cv::RNG rng(33);
    cv::Mat flat = twoColumnPaper(rng);
    cv::line(flat, {575, 96}, {575, 1444}, cv::Scalar(40, 40, 40), 2, cv::LINE_AA);
    const CurledPhoto p = photographCurled(flat, bow, kColumnPrintPx * 0.72, rng);
    const DetectionResult found = pipeline.detect(p.image, Layout::SinglePage);
    ASSERT_TRUE(found.ok && found.pages.size() == 1) << found.message;
    EXPECT_EQ(found.method.find("-dominant-"), std::string::npos) << found.method << ": " << found.message;
    std::vector<cv::Point2f> expected(p.quad.begin(), p.quad.end());
    const auto& c = found.pages[0].corners;
    EXPECT_GE(devset::polygonOverlap({c.begin(), c.end()}, expected, p.image.size()), 0.85) << found.message;
  }
  const std::optional<devset::Photo> photo = devset::photo("rapiddoc_book_01.jpg");
  ASSERT_TRUE(photo.has_value());
  const cv::Mat spread = cv::imread(photo->file, cv::IMREAD_COLOR);
  const DetectionResult found = pipeline.detect(spread, Layout::SinglePage);
  ASSERT_TRUE(found.ok && found.pages.size() == 1) << found.message;
  EXPECT_NE(found.method.find("-dominant-right"), std::string::npos) << found.method;
  const auto& c = found.pages[0].corners;
  EXPECT_GE(devset::polygonOverlap({c.begin(), c.end()}, {photo->corners.begin(), photo->corners.end()}, spread.size()),
            0.6)
      << found.message;
}

// Page edges read wrongly (here: top and bottom edges bowed although the
// paper lies flat) must not bend straight print: whatever route the page
// takes, its lines come out no more bowed than in a plain crop, and a page
// given unflattened asks for review.
TEST(ClassicalFlattening, WronglyCurvedEdgesNeverBendStraightPrint) {
  // At 0.6 of the drawn size the test stays cheap; the print stays legible.
  CurledPhoto p = curledLetter(0.0, 11);
  const double f = 0.6;
  cv::resize(p.image, p.image, cv::Size(), f, f, cv::INTER_AREA);
  for (auto& c : p.quad) c *= static_cast<float>(f);
  DetectionResult geometry = handSetPage(p);
  PageGeometry& page = geometry.pages[0];
  page.outputSize = cv::Size(cvRound(1150 * f), cvRound(1520 * f));
  const double sag = 55.0;  // px, far beyond any curl the print shows
  for (int e : {0, 2}) {
    const cv::Point2f a = p.quad[static_cast<size_t>(e)], b = p.quad[static_cast<size_t>((e + 1) % 4)];
    std::vector<cv::Point2f> edge;
    for (int k = 0; k <= 16; ++k) {
      const float t = static_cast<float>(k) / 16.f;
      cv::Point2f q = a + t * (b - a);
      q.y += static_cast<float>((e == 0 ? 1.0 : -1.0) * sag * std::sin(CV_PI * t));
      edge.push_back(q);
    }
    page.edges[static_cast<size_t>(e)] = edge;
  }
  page.outline.clear();
  for (const auto& edge : page.edges) page.outline.insert(page.outline.end(), edge.begin(), edge.end() - 1);
  const std::array<cv::Point2f, 4> corners{p.quad[0], p.quad[1], p.quad[2], p.quad[3]};
  const flatness::PageFlatness plain = flatness::measure(devset::perspectiveCrop(p.image, corners));
  BookPipeline pipeline(devset::bookCaptureConfig());
  const ProcessResult r = pipeline.process(p.image, Layout::SinglePage, &geometry);
  ASSERT_TRUE(r.success) << r.message;
  ASSERT_EQ(r.pages.size(), 1u);
  const flatness::PageFlatness after = flatness::measure(r.pages[0].image);
  std::printf("bow p90 plain %.2f, output %.2f: %s\n", plain.p90, after.p90, r.pages[0].message.c_str());
  ASSERT_TRUE(plain.measured());
  ASSERT_TRUE(after.measured());
  EXPECT_LE(after.p90, std::max(0.6, plain.p90 + 0.3));
  if (r.pages[0].message.find(kPlainPerspectivePage) != std::string::npos) {
    EXPECT_TRUE(r.detection.needsReview);
    EXPECT_FALSE(r.pages[0].textRefinement.applied);
    EXPECT_FALSE(r.pages[0].surfaceFlattened);
  } else {
    EXPECT_TRUE(r.pages[0].surfaceFlattened);
  }
}

// Two pages whose lines are too few or run the wrong way for rows to judge
// them, lying flat, with two of their edges hand-set as bowed when `sag` is
// not zero: one set in columns (print running down the page, as vertical
// CJK is set), whose rows are no lines at all, characters of neighbouring
// columns running together across the page; and one of two long rows (a
// title page, the last lines of a chapter), whose 90th percentile is its
// worse row. Bowed edges bend the lines that lay straight; the candidates
// are told apart by the lines the page has, and the plain crop is kept.
TEST(ClassicalFlattening, PagesWithoutRowsEnoughToJudgeAreHeldToThePlainCrop) {
  struct Case {
    const char* name;
    bool inColumns;  // else two rows across the page
    double sag;      // px the edges across its lines are bowed by, in the photo at 0.6
    const char* kept;
  };
  const Case cases[] = {{"columns, true edges", true, 0.0, "; kept=flattened"},
                        {"columns, side edges bowed", true, 45.0, "; kept=plain crop"},
                        {"two rows, true edges", false, 0.0, "; kept=flattened"},
                        {"two rows, top and bottom bowed", false, 45.0, "; kept=plain crop"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv::RNG rng(23);
    cv::Mat flat;
    if (c.inColumns) {
      cv::rotate(photo::renderPage(photo::Content::Letter, cv::Size(1520, 1150), rng), flat, cv::ROTATE_90_CLOCKWISE);
    } else {
      flat = cv::Mat(1520, 1150, CV_8UC3, cv::Scalar(236, 240, 242));
      for (const auto& [y, text] : {std::pair{560, "and so the evening came down over the town"},
                                    std::pair{980, "where nobody had ever waited for the boat"}})
        cv::putText(flat, text, {90, y}, cv::FONT_HERSHEY_COMPLEX, 1.35, cv::Scalar(30, 30, 30), 2, cv::LINE_AA);
    }
    CurledPhoto p = photographCurled(flat, 0.0, 1.0, rng);
    const double f = 0.6;
    cv::resize(p.image, p.image, cv::Size(), f, f, cv::INTER_AREA);
    for (auto& q : p.quad) q *= static_cast<float>(f);
    DetectionResult geometry = handSetPage(p);
    PageGeometry& page = geometry.pages[0];
    page.outputSize = cv::Size(cvRound(1150 * f), cvRound(1520 * f));
    // Both edges across the lines bowed the same way: the edges say the page
    // curls, its print says it lies flat.
    for (int e : c.inColumns ? std::array{1, 3} : std::array{0, 2}) {
      const cv::Point2f a = p.quad[static_cast<size_t>(e)], b = p.quad[static_cast<size_t>((e + 1) % 4)];
      std::vector<cv::Point2f> edge;
      for (int k = 0; k <= 16; ++k) {
        const float t = static_cast<float>(k) / 16.f;
        cv::Point2f q = a + t * (b - a);
        (c.inColumns ? q.x : q.y) += static_cast<float>(c.sag * std::sin(CV_PI * t));
        edge.push_back(q);
      }
      page.edges[static_cast<size_t>(e)] = edge;
    }
    page.outline.clear();
    for (const auto& edge : page.edges) page.outline.insert(page.outline.end(), edge.begin(), edge.end() - 1);
    const auto lines = [&c](const cv::Mat& image) {
      cv::Mat turned;
      if (c.inColumns) cv::transpose(image, turned);
      return measureRowFlatness(c.inColumns ? turned : image);
    };
    const std::array<cv::Point2f, 4> corners{p.quad[0], p.quad[1], p.quad[2], p.quad[3]};
    const TextFlatness plain = lines(devset::perspectiveCrop(p.image, corners));
    BookPipeline pipeline(devset::bookCaptureConfig());
    const ProcessResult r = pipeline.process(p.image, Layout::SinglePage, &geometry);
    ASSERT_TRUE(r.success) << r.message;
    ASSERT_EQ(r.pages.size(), 1u);
    const TextFlatness after = lines(r.pages[0].image);
    std::printf("%s: line bow p90 plain %.2f (%d), page %.2f (%d): %s\n", c.name, plain.p90, plain.lines, after.p90,
                after.lines, r.pages[0].geometryNote.c_str());
    if (c.inColumns) {
      ASSERT_GE(plain.lines, 10);
      EXPECT_LT(measureRowFlatness(r.pages[0].image).lines, 3);
    } else {
      ASSERT_EQ(plain.lines, 2);
    }
    ASSERT_EQ(after.lines, plain.lines);
    // Where the edges are true the flattened page is kept: two rows read
    // differently by up to a quarter of a character height between renders.
    EXPECT_LE(after.p90, plain.p90 + (c.sag > 0.0 || c.inColumns ? 0.1 : 0.25));
    EXPECT_NE(r.pages[0].geometryNote.find(c.kept), std::string::npos) << c.kept;
    if (c.inColumns) {
      EXPECT_NE(r.pages[0].geometryNote.find("page candidates by the whole-column bow at the saved size"), std::string::npos);
    }
  }
}

// Real pages of vertical Japanese print, through the default capture. Their
// columns are the print's lines, but whoever measures a saved page by its
// rows reads chains of characters across neighbouring columns, and reads
// them from the saved file, whose grey differs from the colour conversion's
// by a level here and there: enough to join or part those chains. The
// straighter columns of a flattened page do not excuse rows that, so read,
// stand well above the plain crop of the same corners. Before, the columns
// alone were judged, and ndl_3508165_12 kept a page whose rows so read 2.05
// against its crop's 0.97.
TEST(ClassicalFlattening, PagesOfVerticalPrintAreNoWorseByTheirSavedRowsThanThePlainCrop) {
  const auto rowsAsSaved = [](const cv::Mat& page) {
    std::vector<uchar> png;
    cv::imencode(".png", page, png);
    return measureRowFlatness(cv::imdecode(png, cv::IMREAD_GRAYSCALE));
  };
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const std::vector<devset::Photo> photos = devset::photos(devset::bookFolder());
  int seen = 0;
  for (const char* name : {"ndl_2544473_03.jpg", "ndl_2544473_04.jpg", "ndl_2568591_16.jpg", "ndl_2568591_19.jpg",
                           "ndl_3508165_10.jpg", "ndl_3508165_12.jpg"}) {
    SCOPED_TRACE(name);
    const auto photo = std::find_if(photos.begin(), photos.end(), [&](const devset::Photo& p) { return p.name == name; });
    if (photo == photos.end()) continue;
    ++seen;
    const devset::Row row = devset::run(*photo, pipeline);
    ASSERT_TRUE(row.page) << row.message;
    // The plain crop of the corners the capture found, at the saved size.
    const cv::Point2f from[4] = {{0.f, 0.f},
                                 {static_cast<float>(row.flat.cols - 1), 0.f},
                                 {static_cast<float>(row.flat.cols - 1), static_cast<float>(row.flat.rows - 1)},
                                 {0.f, static_cast<float>(row.flat.rows - 1)}};
    const cv::Point2f to[4] = {row.found[0], row.found[1], row.found[2], row.found[3]};
    cv::Mat crop;
    cv::warpPerspective(cv::imread(photo->file), crop, cv::getPerspectiveTransform(from, to), row.flat.size(),
                        cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    const TextFlatness page = rowsAsSaved(row.flat), plain = rowsAsSaved(crop);
    const size_t judged = row.geometryNote.rfind("page candidates");
    std::printf("%s: rows as saved %.2f (%d), plain crop %.2f (%d): %s\n", name, page.p90, page.lines, plain.p90,
                plain.lines, judged == std::string::npos ? row.route.c_str() : row.geometryNote.substr(judged).c_str());
    if (page.lines == 0 || plain.lines == 0) continue;
    EXPECT_LE(page.p90, plain.p90 + (page.measured() && plain.measured() ? 0.1 : 0.25));
  }
  EXPECT_GT(seen, 0) << "no vertical print in " << devset::bookFolder();
}

// Photos without a readable page: a clear failure or an unflattened page,
// never a crash and never a page claimed flattened.
TEST(ClassicalFlattening, PhotosWithoutTextAreNeverClaimedFlattened) {
  struct Case {
    const char* name;
    bool page;
    photo::Content content;
    bool mustFail;
  };
  const Case cases[] = {{"desk only", false, photo::Content::Blank, true},
                        {"blank page", true, photo::Content::Blank, false},
                        {"pictures only", true, photo::Content::Blank, false}};
  BookPipeline pipeline(devset::bookCaptureConfig());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cv::Size frame(1200, 1600);
    cv::Mat image;
    if (!c.page) {
      image = photo::emptyDesk(frame, photo::Desk::DarkWood, 3);
    } else {
      cv::RNG rng(4);
      cv::Mat paper = photo::renderPage(c.content, cv::Size(900, 1250), rng);
      if (std::string(c.name) == "pictures only") {
        for (int i = 0; i < 3; ++i) {
          const cv::Rect box(90, 100 + i * 380, 720, 320);
          cv::Mat area = paper(box);
          for (int y = 0; y < area.rows; ++y)
            for (int x = 0; x < area.cols; ++x)
              area.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(60 + 120 * x / area.cols),
                                                   static_cast<uchar>(90 + 80 * y / area.rows),
                                                   static_cast<uchar>(150 - 60 * (x + y) / (area.cols + area.rows)));
          cv::circle(area, {200 + 150 * i, 160}, 90, cv::Scalar(30, 60 + 40 * i, 200), cv::FILLED);
        }
      }
      image = photo::desk(photo::Desk::DarkWood, frame, rng);
      photo::layPage(image, paper, photo::screenOrder(photo::outline({600.f, 800.f}, 900.f, 1250.f, 3.f, 0.03f)),
                     0.004);
      photo::Look look;
      photo::light(image, look, rng);
      photo::camera(image, look, rng);
    }
    const ProcessResult r = pipeline.process(image, Layout::SinglePage, nullptr);
    EXPECT_FALSE(r.message.empty());
    if (c.mustFail) {
      EXPECT_FALSE(r.success) << r.message;
      continue;
    }
    if (!r.success) continue;
    ASSERT_FALSE(r.pages.empty());
    for (const DewarpResult& page : r.pages) {
      EXPECT_FALSE(page.textRefinement.applied) << page.message;
      EXPECT_EQ(page.message.find("text-line refinement applied"), std::string::npos) << page.message;
    }
  }
}

// A book page photographed close, running off three sides, with the next
// pages' edges beside it: no traced outline holds the page and its print, so
// the paper area is taken instead, flattened by its text and marked for review.
TEST(ClassicalFlattening, PrintCutOffByTheTracedEdgesFallsBackToThePaperArea) {
  const std::optional<devset::Photo> photo = devset::photo("markups_image.jpg");
  ASSERT_TRUE(photo.has_value());
  BookPipeline pipeline(devset::bookCaptureConfig());
  const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
  const ProcessResult r = pipeline.process(image, Layout::SinglePage, nullptr);
  ASSERT_TRUE(r.success) << r.message;
  ASSERT_EQ(r.pages.size(), 1u);
  // Either the detector took the paper area at once or the retry did.
  EXPECT_NE((r.detection.message + " " + r.message).find("paper area"), std::string::npos)
      << r.detection.message << " | " << r.message;
  EXPECT_TRUE(r.detection.needsReview);
  EXPECT_TRUE(r.detection.boundaryRisk);
  // The page holds the text block: most of the photo, not a strip of it.
  EXPECT_GT(static_cast<double>(r.pages[0].image.total()), 0.5 * static_cast<double>(image.total()));
  const flatness::PageFlatness flat = flatness::measure(r.pages[0].image);
  const flatness::PageFlatness plain = flatness::measure(devset::perspectiveCrop(image, photo->corners));
  ASSERT_TRUE(flat.measured());
  EXPECT_LE(flat.p90, plain.p90);
}

// The rows of print of a saved page from its top down: the ink of each
// row's words joined, each row's box (taller than a speck, as tall as a few
// lines at most), topmost first.
std::vector<cv::Rect> rowsOfPrintFromTheTop(const cv::Mat& page) {
  cv::Mat grey, ink, joined, labels, stats, centroids;
  cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
  cv::adaptiveThreshold(grey, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 31, 20);
  cv::dilate(ink, joined, cv::getStructuringElement(cv::MORPH_RECT, {std::max(3, page.cols / 60), 1}));
  const int n = cv::connectedComponentsWithStats(joined, labels, stats, centroids, 8, CV_32S);
  std::vector<cv::Rect> rows;
  for (int i = 1; i < n; ++i) {
    const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                       stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
    if (box.height >= page.rows / 200 && box.height <= page.rows / 15 && box.width >= page.cols / 20)
      rows.push_back(box);
  }
  std::sort(rows.begin(), rows.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.y < b.y; });
  return rows;
}

// The page the automatic capture saves of the book set's photo `name`; no
// page, with a message saying so, where the set does not hold it.
devset::Row automaticCaptureOf(const char* name) {
  const std::optional<devset::Photo> photo = devset::photo(devset::bookFolder(), name);
  if (!photo) {
    devset::Row none;
    none.message = std::string(name) + " is not in the book set";
    return none;
  }
  BookPipeline pipeline(devset::automaticCaptureConfig());
  return devset::run(*photo, pipeline);
}

// The first of `rows` (from rowsOfPrintFromTheTop) that runs across most of
// a page `cols` wide: the text's first row, below any running head.
std::vector<cv::Rect>::const_iterator firstRowAcross(const std::vector<cv::Rect>& rows, int cols) {
  return std::find_if(rows.begin(), rows.end(), [&](const cv::Rect& r) { return r.width >= 0.6 * cols; });
}

// The height of a page's letters: the middle half of its character-sized
// ink blobs (a hundredth to a twentieth of the page's width tall, not much
// wider than tall), averaged, as a share of the page's width.
double letterHeightOfTheWidth(const cv::Mat& page) {
  cv::Mat grey, ink, labels, stats, centroids;
  cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
  cv::adaptiveThreshold(grey, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 31, 20);
  const int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  std::vector<int> heights;
  for (int i = 1; i < n; ++i) {
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (h >= page.cols / 100 && h <= page.cols / 20 && w >= 2 && w <= 3 * h) heights.push_back(h);
  }
  if (heights.size() < 40) return 0.0;
  std::sort(heights.begin(), heights.end());
  const size_t from = heights.size() / 4, to = 3 * heights.size() / 4;
  return std::accumulate(heights.begin() + static_cast<long>(from), heights.begin() + static_cast<long>(to), 0.0) /
         static_cast<double>(to - from) / page.cols;
}

// The default Book capture of the photo `name` of the set in `folder`: its
// colour page in `row`, and the black and white the Book module saves of it
// (the effect given the page's coverage) in `saved`.
void captureSaved(const std::string& folder, const std::string& name, devset::Row& row, cv::Mat& saved) {
  const std::vector<devset::Photo> set = devset::photos(folder);
  const auto photo = std::find_if(set.begin(), set.end(), [&](const devset::Photo& p) { return p.name == name; });
  ASSERT_NE(photo, set.end()) << name;
  BookPipeline pipeline(devset::automaticCaptureConfig());
  row = devset::run(*photo, pipeline);
  ASSERT_TRUE(row.page) << row.message;
  saved = devset::blackAndWhite(row.flat, nullptr, row.coverage);
  ASSERT_EQ(saved.size(), row.flat.size());
}

// The page the Book module saves of the photo `name` of the development
// set: no black band along its left side or its foot (at most 2 % of that
// border's outer twentieth black, the border's two ends left out).
enum class Border { left, foot };
void expectSavedBorderClear(const std::string& name, Border border = Border::left) {
  devset::Row row;
  cv::Mat saved;
  ASSERT_NO_FATAL_FAILURE(captureSaved(devset::bookFolder(), name, row, saved));
  const cv::Range along = border == Border::left ? cv::Range(saved.rows / 20, saved.rows * 19 / 20)
                                                 : cv::Range(saved.cols / 20, saved.cols * 19 / 20);
  const cv::Mat strip = border == Border::left ? saved(along, cv::Range(0, saved.cols / 20))
                                               : saved(cv::Range(saved.rows - saved.rows / 20, saved.rows), along);
  EXPECT_LE(cv::countNonZero(strip < 128), 0.02 * static_cast<double>(strip.total())) << row.geometryNote;
}

// How far each pixel of a colour page lies under its paper around it.
cv::Mat darknessUnderPaper(const cv::Mat& bgr) {
  cv::Mat grey, paper, darkness;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  cv::morphologyEx(grey, paper, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9)));
  cv::subtract(paper, grey, darkness);
  return darkness;
}

// A curled invoice half in the shadow of the hand holding the camera: the
// pale rules of its table's empty rows come out of the black and white in
// pieces on the dim paper, and a piece of a rule is print, not the paper's
// grain, however pale it is.
TEST(ClassicalFlattening, ADimInvoicesPaleRulesKeepTheirPieces) {
  devset::Row row;
  cv::Mat saved;
  ASSERT_NO_FATAL_FAILURE(captureSaved(std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/book",
                                       "inv3d_06288_curled_shadow.jpg", row, saved));
  cv::Mat labels, stats, centroids;
  const int n = cv::connectedComponentsWithStats(saved < 128, labels, stats, centroids, 8);
  int pieces = 0;
  for (int i = 1; i < n; ++i) {
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    pieces += w >= 4 * h && h <= 5;
  }
  // 68 pieces of rules along the table's rows; taken for grain, 19 of them
  // in the shadow went.
  EXPECT_GE(pieces, 60);
}

// The end of a chapter: a paperback page photographed in dim light, twelve
// rows of print at its top and the rest of it blank. Its paper stays well
// under the normalised paper level, and in the saved black and white the
// grain and the back page's print showing through its blank half came out
// as a field of short black strokes, which the reader took for print; then
// as clusters of them around specks of dust dark enough to pass for print.
TEST(ClassicalFlattening, ADimPagesBlankHalfIsSavedWhite) {
  devset::Row row;
  cv::Mat saved;
  ASSERT_NO_FATAL_FAILURE(captureSaved(std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard",
                                       "booksnap_vineland_217_box.jpg", row, saved));
  const cv::Mat black = saved < 128;
  const std::vector<cv::Rect> rows = rowsOfPrintFromTheTop(row.flat);
  ASSERT_FALSE(rows.empty());
  // The blank half: below the last of the rows, clear of the fingers at the
  // foot and of the page's sides.
  int lastRow = 0;
  for (const cv::Rect& r : rows)
    if (r.width >= 0.5 * row.flat.cols) lastRow = std::max(lastRow, r.br().y);
  ASSERT_GT(lastRow, 0);
  ASSERT_LT(lastRow, row.flat.rows / 2);
  const cv::Rect blank(row.flat.cols / 10, lastRow + row.flat.rows / 20, row.flat.cols * 8 / 10,
                       row.flat.rows * 3 / 4 - lastRow - row.flat.rows / 20);
  EXPECT_LE(cv::countNonZero(black(blank)), 0.005 * blank.area());
  // And the rows keep their print: its strokes, clearly darker than their
  // paper in the colour page.
  const cv::Mat darkness = darknessUnderPaper(row.flat);
  const cv::Rect text(0, 0, row.flat.cols, lastRow);
  const cv::Mat print = darkness(text) >= 40;
  EXPECT_GE(cv::countNonZero(black(text) & print), 0.85 * cv::countNonZero(print));
}

// A page of an eighteenth-century book whose back page shows through all
// over it: in the colour page the show-through lies far paler than the
// print, but in the saved black and white it came out black where it lay
// beside the rows, between their words and after their ends, within reach
// of the print that kept it, and joined the rows as smudges. Saved now, the
// marks over which the colour page shows nothing like print are few, and
// the print keeps its strokes.
TEST(ClassicalFlattening, AnOldPagesShowThroughBesideItsRowsIsSavedWhite) {
  devset::Row row;
  cv::Mat saved;
  ASSERT_NO_FATAL_FAILURE(captureSaved(devset::bookFolder(), "euler_rechenkunst_1.jpg", row, saved));
  const cv::Mat black = saved < 128;
  const cv::Mat darkness = darknessUnderPaper(row.flat);
  // Each black mark of the saved page, and the darkest it lies over in the
  // colour page: print lies 60 levels and more under its paper.
  cv::Mat labels, stats, centres;
  const int n = cv::connectedComponentsWithStats(black, labels, stats, centres, 8);
  std::vector<int> darkest(static_cast<size_t>(n), 0);
  for (int y = 0; y < labels.rows; ++y)
    for (int x = 0; x < labels.cols; ++x) {
      const int l = labels.at<int>(y, x);
      if (l > 0)
        darkest[static_cast<size_t>(l)] = std::max(darkest[static_cast<size_t>(l)], int{darkness.at<uchar>(y, x)});
    }
  int overNothing = 0;
  for (int i = 1; i < n; ++i)
    if (darkest[static_cast<size_t>(i)] < 40) overNothing += stats.at<int>(i, cv::CC_STAT_AREA);
  EXPECT_LE(overNothing, 1000) << "black marks over show-through";
  const cv::Mat print = darkness >= 60;
  EXPECT_GE(cv::countNonZero(black & print), 0.92 * cv::countNonZero(print));
}

// Curled invoices whose table's header is a band of light letters on dark
// blue: 12117's halftoned towards its right end, 04345's of pale capitals
// curled along its length. The saved black and white gave them as a black
// frame round outlined letters on white, and as noise where the band was
// halftoned, which the ruler read as a bent row. They are saved black with
// their letters white. So is 06288's dark red band, half in the shade of
// the hand holding the camera: the shade across the page ran on from the
// band to the page's border, and the band was left outlined.
TEST(ClassicalFlattening, AnInvoicesDarkHeaderBandIsSavedBlackWithItsLettersWhite) {
  struct Case {
    const char* photo;
    double groundBefore;  // the share of the band's ground saved black before
    bool readLetters;     // its letters read clearly lighter than the band in grey
    int darkBelow;        // the band's grey in the colour page (the shade lies under 140)
  };
  for (const Case& c : {Case{"inv3d_12117_curled_bright.jpg", 0.32, true, 140},
                        Case{"inv3d_04345_curled_bright.jpg", 0.31, false, 140},
                        Case{"inv3d_06288_curled_shadow.jpg", 0.72, true, 100}}) {
    SCOPED_TRACE(c.photo);
    devset::Row row;
    cv::Mat saved;
    ASSERT_NO_FATAL_FAILURE(
        captureSaved(std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/book", c.photo, row, saved));
    cv::Mat grey;
    cv::cvtColor(row.flat, grey, cv::COLOR_BGR2GRAY);
    // The band in the colour page: the lowest wide solid dark region.
    cv::Mat dark = grey < c.darkBelow, solid;
    cv::morphologyEx(dark, solid, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(15, 15)));
    cv::Mat labels, stats, centres;
    const int n = cv::connectedComponentsWithStats(solid, labels, stats, centres, 8);
    int band = 0;
    for (int i = 1; i < n; ++i)
      if (stats.at<int>(i, cv::CC_STAT_WIDTH) >= 0.6 * grey.cols) band = i;
    ASSERT_GT(band, 0) << "no header band in the colour page";
    cv::Mat field, ground;
    cv::dilate(labels == band, field, cv::Mat::ones(15, 15, CV_8U));
    field &= dark;
    cv::erode(field, ground, cv::Mat::ones(7, 7, CV_8U));
    const cv::Mat black = saved < 128;
    EXPECT_GE(cv::countNonZero(black & ground), 0.9 * cv::countNonZero(ground))
        << "the band's ground was saved white (before, " << c.groundBefore << " of it was black)";
    if (!c.readLetters) continue;
    // The letters: clearly lighter than the band, well within its outline.
    cv::Mat inner, letters;
    cv::morphologyEx(field, inner, cv::MORPH_CLOSE, cv::Mat::ones(41, 41, CV_8U));
    cv::erode(inner, inner, cv::Mat::ones(21, 21, CV_8U));
    const double level = cv::mean(grey, ground)[0];
    cv::erode(inner & (grey >= level + 50), letters, cv::Mat::ones(2, 2, CV_8U));
    ASSERT_GT(cv::countNonZero(letters), 500) << "no letters in the band";
    EXPECT_LE(cv::countNonZero(black & letters), 0.3 * cv::countNonZero(letters))
        << "the band's letters were saved black";
  }
}

// A left page held up against a window, its top bowing up between its
// corners: the running head (the page number and the book's title in
// spaced capitals) lies on the chord between the top corners the page was
// found by, on paper that reaches well above it. The saved page keeps it
// above the first row of the text. Before, the page read stopped at the
// chord and the sheet fitted to the text at its own top, and the saved page
// began with "She sang at the Full Moon".
TEST(ClassicalFlattening, APageHeldUpKeepsTheRunningHeadOnItsTopBowedAboveTheCorners) {
  const devset::Row row = automaticCaptureOf("booksnap_vineland.jpg");
  ASSERT_TRUE(row.page) << row.message;
  const std::vector<cv::Rect> rows = rowsOfPrintFromTheTop(row.flat);
  // The text's rows run across the page; the first of them.
  const auto body = firstRowAcross(rows, row.flat.cols);
  ASSERT_NE(body, rows.end());
  ASSERT_GE(std::distance(rows.begin(), body), 1) << "no print above the text's first row: " << row.geometryNote;
  // Above it the head: a short row, a line or two above the text.
  const cv::Rect& head = rows.front();
  EXPECT_LE(head.width, 0.5 * row.flat.cols);
  EXPECT_GE(head.width, 0.1 * row.flat.cols);
  EXPECT_LE(body->y - head.br().y, 3 * body->height);
  // The paper above the head is kept too, and only paper: the page saved
  // stopped at the head's capitals; carried out further along the sheet's
  // rows it took in the sky beyond the paper's edge by the gutter corner.
  EXPECT_GE(head.y, head.height / 2) << "the head's capitals at the page's top edge";
  if (head.y > 0) {
    cv::Mat grey;
    cv::cvtColor(row.flat, grey, cv::COLOR_BGR2GRAY);
    const cv::Mat middle = grey(cv::Rect(0, grey.rows / 4, grey.cols, grey.rows / 2)).clone();
    std::vector<uchar> values(middle.begin<uchar>(), middle.end<uchar>());
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
    const double paper = values[values.size() / 2];
    const cv::Mat above = grey(cv::Rect(0, 0, grey.cols, head.y));
    cv::Mat unlike;
    cv::absdiff(above, cv::Scalar(paper), unlike);
    EXPECT_LE(cv::countNonZero(unlike > 0.25 * paper), 0.05 * above.total()) << "not paper above the head";
  }
  // Saved taller by what the head adds, the text keeps its letters' height:
  // that of the plain crop of the marked corners at the same width. The
  // page saved at the height without the head squeezed them by 3 %.
  const double letters = letterHeightOfTheWidth(row.flat), cropLetters = letterHeightOfTheWidth(row.crop);
  ASSERT_GT(cropLetters, 0.0);
  EXPECT_NEAR(letters / cropLetters, 1.0, 0.02) << row.flat.size() << " against the crop's " << row.crop.size();
  // And its page is still flatter than the plain crop.
  const flatness::PageFlatness flat = flatness::measure(row.flat);
  ASSERT_TRUE(flat.measured() && row.before.measured());
  EXPECT_LT(flat.p90, row.before.p90);
  // As flat as the page without its head was: the text stages still
  // straighten its rows (bow 0.42, rows rising 3.2 % at the 90th
  // percentile). A head read as the preview's top row, the text squeezed
  // below it, turned them all down, and the rows, only levelled, bowed 0.83
  // and rose 4.9 % to the right.
  ASSERT_TRUE(row.after.measured());
  EXPECT_LE(row.after.p90, 0.6) << row.geometryNote;
  EXPECT_LE(row.after.tiltP90, 4.0) << row.geometryNote;
}

// A textbook's left page seen by two cameras, its bottom running off the
// photograph at the outer corner: the page was found with its bottom as a
// chord from that corner to the gutter's foot, through or along the foot of
// the page number ("84") below the text, and the sheet fitted to the text
// leaves the photograph there a row or two below the text's last. The saved
// page keeps the number, whole, a couple of rows below the text and under
// its column, as the plain crop does. Before, the sheet's part stopped above it and the page
// ended with the text's last row.
TEST(ClassicalFlattening, APageRunningOffThePhotographKeepsThePageNumberBelowItsText) {
  const std::vector<devset::Photo> set = devset::photos(devset::bookFolder());
  for (const char* name : {"decapod_textbook_84_a.jpg", "decapod_textbook_84_b.jpg"}) {
    SCOPED_TRACE(name);
    const auto photo = std::find_if(set.begin(), set.end(), [&](const devset::Photo& p) { return p.name == name; });
    ASSERT_NE(photo, set.end());
    BookPipeline pipeline(devset::automaticCaptureConfig());
    const devset::Row row = devset::run(*photo, pipeline);
    ASSERT_TRUE(row.page) << row.message;
    const cv::Mat& page = row.flat;
    const std::vector<cv::Rect> rows = rowsOfPrintFromTheTop(page);
    // The text's last row running across the page.
    const auto last = std::find_if(rows.rbegin(), rows.rend(),
                                   [&](const cv::Rect& r) { return r.width >= 0.6 * page.cols; });
    ASSERT_NE(last, rows.rend());
    const int lineHeight = last->height;
    // Below it, more than a row down (clear of the margin notes beside the
    // text's last rows) and within four, under the text's column: the
    // number, marks of the text's size (its two digits run together at
    // this size), none of them touching the page's bottom.
    cv::Mat grey, ink, labels, stats, centroids;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    cv::adaptiveThreshold(grey, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 31, 20);
    const int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
    int marks = 0;
    bool cutByTheBottom = false;
    for (int i = 1; i < n; ++i) {
      const cv::Rect b(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                       stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
      if (b.y <= last->br().y + lineHeight / 2 || b.y > last->br().y + 4 * lineHeight) continue;
      if (b.x < last->x || b.br().x > last->br().x) continue;
      if (b.height < 0.5 * lineHeight || b.height > 1.5 * lineHeight || b.width > 3 * b.height) continue;
      if (b.br().y >= page.rows - 1) cutByTheBottom = true;
      ++marks;
    }
    EXPECT_GE(marks, 1) << "below the text's last row at " << last->br().y << " of " << page.rows << ": "
                        << row.geometryNote;
    EXPECT_FALSE(cutByTheBottom);
    // Still flatter than the plain crop.
    ASSERT_TRUE(row.after.measured() && row.before.measured());
    EXPECT_LT(row.after.p90, row.before.p90);
  }
}

// A page photographed close, its running head ("A Reader's Guide") and page
// number ("391") along the photograph's top edge, curling at its sides. The
// sheet fitted curled bows its rows up toward that edge at both ends: one
// hundredth above the page found, over half of its row lay beyond the
// photograph, so its part stopped there, through the middle of the head, and
// the page saved began with the head's lower half and no number.
TEST(ClassicalFlattening, APageCurlingAtItsSidesKeepsTheRunningHeadAlongThePhotographsTop) {
  const devset::Row row = automaticCaptureOf("markups_image.jpg");
  ASSERT_TRUE(row.page) << row.message;
  const std::vector<cv::Rect> rows = rowsOfPrintFromTheTop(row.flat);
  const auto body = firstRowAcross(rows, row.flat.cols);
  ASSERT_NE(body, rows.end());
  ASSERT_GT(body->y, 0);
  // What lies above the text's first row reads as the head and the number.
  cv::Mat grey;
  cv::cvtColor(row.flat(cv::Rect(0, 0, row.flat.cols, body->y)), grey, cv::COLOR_BGR2GRAY);
  tesseract::TessBaseAPI ocr;
  ASSERT_EQ(ocr.Init(nullptr, "eng"), 0);
  ocr.SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
  ocr.SetImage(grey.data, grey.cols, grey.rows, 1, static_cast<int>(grey.step));
  char* text = ocr.GetUTF8Text();
  const std::string above = text != nullptr ? text : "";
  delete[] text;
  EXPECT_NE(above.find("Guide"), std::string::npos) << above << " | " << row.geometryNote;
  EXPECT_NE(above.find("391"), std::string::npos) << above << " | " << row.geometryNote;
  // Still far flatter than the plain crop (bow 1.42 by the whole rows).
  ASSERT_TRUE(row.after.measured() && row.before.measured());
  EXPECT_LT(row.after.p90, 0.5 * row.before.p90);
}

// The whole-row bow of a development-set photo's page as the automatic
// capture saves it.
static void expectSavedPageBowAtMost(const char* name, double maxBow) {
  SCOPED_TRACE(name);
  const devset::Row row = automaticCaptureOf(name);
  ASSERT_TRUE(row.page) << row.message;
  const TextFlatness rows = measureRowFlatness(row.flat);
  ASSERT_TRUE(rows.measured());
  EXPECT_LE(rows.p90, maxBow) << row.geometryNote;
}

// The row repair moves each bad row by its own quadratic, and rows whose
// bands overlap stay put. Such a pair used to stop it on the whole page
// (markups: pen underlines reach the next row, and the rows' ends droop
// toward the gutter); and where it misreads a row (euler: a row of a
// two-column table) it bent the whole rows it was to straighten. So it now
// runs past overlapping rows, and a pass is kept only where the page's whole
// rows come out straighter.
TEST(ClassicalFlattening, TheRowRepairIsKeptWhereItStraightensTheWholeRows) {
  struct Case {
    const char* photo;
    double maxBow;  // whole-row bow p90 of the saved page
  };
  // markups: 0.99 when the overlap stopped the repair; euler: 0.41 without
  // it, 0.46 with a pass that bends the table's rows.
  const Case cases[] = {{"markups_underlined_novel.jpg", 0.95}, {"euler_rechenkunst_2.jpg", 0.43}};
  for (const Case& c : cases) expectSavedPageBowAtMost(c.photo, c.maxBow);
}

// The text stages' page is measured against the base grid's alone at a
// preview's width before either is kept. Reduced by a few percent, a page of
// uneven hand-set print can read twice the bow it has as saved (euler: the
// levelled page read 0.78 at 1000 px and 0.32 as saved, its base grid 0.34
// and 0.46), and the levelled page was thrown away for the bowed one. Where
// the preview says the stages lost, both are read again as saved.
TEST(ClassicalFlattening, TheTextStagesPageIsKeptWhereItIsTheFlatterAsSaved) {
  expectSavedPageBowAtMost("euler_rechenkunst_0.jpg", 0.40);
}

// A page saved narrower than the preview's width is read as saved already,
// but its base grid was scored on a render of the grid: a cookbook page
// under a lamp, shifted two pixels and coded again, had its base grid read
// 0.36 there against the stages' 0.53, and 0.86 once sampled as saved. The
// base grid was kept and lost to the plain crop; read as saved before the
// stages' page is thrown away, the stages' page is kept.
TEST(ClassicalFlattening, ANarrowPagesBaseGridIsReadAsSavedBeforeTheStagesPageIsThrownAway) {
  const std::optional<devset::Photo> photo =
      devset::photo(std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard", "soviet_cookbook_20.jpg");
  ASSERT_TRUE(photo);
  const devset::Photo moved = devset::moved(*photo, 2, 0, testing::TempDir());
  ASSERT_FALSE(moved.file.empty());
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const devset::Row row = devset::run(moved, pipeline);
  ASSERT_TRUE(row.page) << row.message;
  ASSERT_LT(row.flat.cols, 1000) << row.geometryNote;
  const size_t read = row.geometryNote.find("; as saved: staged p90=");
  ASSERT_NE(read, std::string::npos) << row.geometryNote;
  EXPECT_NE(row.geometryNote.find("kept=staged", read), std::string::npos) << row.geometryNote;
  EXPECT_NE(row.route, "plain crop") << row.geometryNote;
  const TextFlatness rows = measureRowFlatness(row.flat);
  ASSERT_TRUE(rows.measured());
  EXPECT_LE(rows.p90, 0.6) << row.geometryNote;
}

// The Book capture of `photo` as taken and moved by each of `moves`: a page
// whose method names `method` (where given), that leaves at most `leftOut`
// marks of the marked page's print out and overlaps it by `overlap`.
void expectFramedWhereverItLies(const devset::Photo& photo, std::initializer_list<std::pair<int, int>> moves,
                                const char* method, double overlap, int leftOut = 0) {
  BookPipeline pipeline(devset::automaticCaptureConfig());
  for (const auto& [dx, dy] : moves) {
    SCOPED_TRACE("moved " + std::to_string(dx) + "," + std::to_string(dy));
    const devset::Photo taken = devset::moved(photo, dx, dy, testing::TempDir());
    ASSERT_FALSE(taken.file.empty());
    const devset::Row row = devset::run(taken, pipeline);
    ASSERT_TRUE(row.page) << row.message;
    if (method != nullptr) EXPECT_NE(row.method.find(method), std::string::npos) << row.method;
    const cv::Mat image = cv::imread(taken.file, cv::IMREAD_COLOR);
    EXPECT_LE(devset::inkCutOff(image, {row.found.begin(), row.found.end()}, taken), leftOut) << row.message;
    EXPECT_GE(row.overlap, overlap) << row.message;
  }
}

// The Book capture of `photo` with the camera turned by each of `turns`
// (about the photo's centre, cut to the frame): a page, handed to `check`
// with the copy it was found on.
void forEachTurnedCapture(const devset::Photo& photo, std::initializer_list<double> turns, BookPipeline& pipeline,
                          const std::function<void(const devset::Photo&, const devset::Row&)>& check) {
  for (const double degrees : turns) {
    SCOPED_TRACE("turned " + std::to_string(degrees));
    const devset::Photo taken = devset::turned(photo, degrees, testing::TempDir());
    ASSERT_FALSE(taken.file.empty());
    const devset::Row row = devset::run(taken, pipeline);
    ASSERT_TRUE(row.page) << row.message;
    check(taken, row);
  }
}

// An old Japanese spread on a grey board, a colour chart above it: moved
// two pixels, the paper area reached up over the chart, and the region,
// then hardly wider than tall, was taken for one page, since its thin
// fold shaded no band as wide as a foreshortened spread's gutter does.
// In a region wider than tall, a fold of half that width counts. The
// page's top then lay across water stains that turn strip after strip to
// paper late, each later than the last across the page: the line most
// strips agreed on ran too steeply to be the page's top, and the line none
// turns to paper short of, flat, is. The app's outline, found at 640 px,
// split the photo as taken no better.
TEST(ClassicalFlattening, AStainedSpreadBelowAColourChartIsSplitAtItsFoldWhereverThePhotoLies) {
  const std::optional<devset::Photo> photo = devset::photo(devset::bookFolder(), "ndl_3508165_8.jpg");
  ASSERT_TRUE(photo);
  // The top runs a few pixels inside the stains' flecks at its gutter end.
  expectFramedWhereverItLies(*photo, {{0, 0}, {2, 0}}, "-gutter-split", 0.9, 1);
  DetectorConfig outline;
  outline.analysisMaxSide = 640;
  const DetectionResult shown =
      BookDetector(outline).detect(cv::imread(photo->file, cv::IMREAD_COLOR), Layout::Automatic);
  ASSERT_EQ(shown.pages.size(), 2u) << shown.method;
  const cv::Size size = cv::imread(photo->file, cv::IMREAD_UNCHANGED).size();
  EXPECT_GE(devset::polygonOverlap({shown.pages[0].corners.begin(), shown.pages[0].corners.end()},
                                   {photo->corners.begin(), photo->corners.end()}, size),
            0.9)
      << shown.method;
}

// A paperback page held up at a slant over a marble table, moved two
// pixels: its foot falls across the view more steeply than a side is
// taken at, so the page ran down to the photo's bottom edge, over the hand
// and the table. The flat line no strip along the foot turns to paper
// short of gives up only what lies below the page.
TEST(ClassicalFlattening, AHeldPagesFootIsTheLineNoStripTurnsToPaperShortOf) {
  const std::optional<devset::Photo> photo =
      devset::photo(std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard", "booksnap_giovanni_82.jpg");
  ASSERT_TRUE(photo);
  const devset::Photo taken = devset::moved(*photo, 2, 0, testing::TempDir());
  ASSERT_FALSE(taken.file.empty());
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const devset::Row row = devset::run(taken, pipeline);
  ASSERT_TRUE(row.page) << row.message;
  const cv::Size size = cv::imread(taken.file, cv::IMREAD_UNCHANGED).size();
  EXPECT_LT(std::max(row.found[2].y, row.found[3].y), 0.95f * size.height) << row.method;
  EXPECT_GE(row.overlap, 0.9) << row.method;
}

// Paperback pages held up at a slant over a wooden floor and a marble
// table, the thumb over the foot: the page's lower part lies in its own
// shade, down to half the paper's grey in the middle. By grey the paper
// began far above the foot, on a line too steep to be taken, and the page
// ran down to the photo's edge, the floor or the table, the stacked page
// edges and the hand kept below its last row (overlap 0.82 and 0.87; 0.82
// at 0.7 of the light). By its colour alone the paper runs on to its edge.
TEST(ClassicalFlattening, AHeldPagesFootInItsOwnShadeEndsAtItsEdge) {
  const struct {
    const char* name;
    double exposure;
    int cut;  // marks within the marked page left out
  } cases[] = {{"booksnap_guns_of_august_86.jpg", 1.0, 0},
               {"booksnap_guns_of_august_86.jpg", 0.7, 0},
               // A vein of the marble above the page's curved top, which the
               // marked corners' straight top takes in.
               {"booksnap_giovanni_82.jpg", 1.0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.exposure));
    const std::optional<devset::Photo> photo =
        devset::photo(std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard", c.name);
    ASSERT_TRUE(photo);
    const devset::Photo taken = c.exposure < 1.0 ? devset::darker(*photo, c.exposure, testing::TempDir()) : *photo;
    ASSERT_FALSE(taken.file.empty());
    const cv::Mat image = cv::imread(taken.file, cv::IMREAD_COLOR);
    expectFramedAsMarked(image, taken, 0.92, true, c.cut);
    const DetectionResult found = detectInLayout(image, true);
    const int kept = devset::capturedPage(found, image.size());
    ASSERT_GE(kept, 0) << found.message;
    const auto& q = found.pages[static_cast<size_t>(kept)].corners;
    for (const size_t corner : {size_t{2}, size_t{3}})
      EXPECT_LT(cv::norm(q[corner] - taken.corners[corner]), 0.03 * image.rows) << corner << " " << found.message;
  }
}

// The left page of an old cookbook lying on a pale backdrop, the stacked
// page edges fanning out beside it down to the cover: the paper area took
// in the backdrop above the outer top corner and gave out in the shade of
// the outer bottom corner, so its outer side ran from the cover's corner at
// the top across the top sheet's edge to some 80 px inside the page at the
// bottom (100 px and more off at either end). The saved page kept a wedge of
// the stacked edges, black lines in black and white, down its top left. Seen
// from a side moved out past the stack, the top sheet's edge is found down
// the whole side, as taken, moved by two pixels, turned by 2 degrees, at 0.7
// of the light and with the camera tilted away from its left edge; and so
// for another spread of the book with the camera turned by 2 degrees. Taken
// as a spread, the left page of the two ends there too.
TEST(ClassicalFlattening, AnOuterSideAcrossTheTopSheetsEdgeEndsAtIt) {
  const std::string folder = std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook";
  const std::optional<devset::Photo> photo = devset::photo(folder, "soviet_cookbook_240.jpg");
  const std::optional<devset::Photo> other = devset::photo(folder, "soviet_cookbook_22.jpg");
  ASSERT_TRUE(photo && other);
  const std::string dir = testing::TempDir();
  const struct {
    const char* name;
    devset::Photo taken;
  } cases[] = {{"as taken", *photo},
               {"moved", devset::moved(*photo, 2, 2, dir)},
               {"turned", devset::turned(*photo, 2.0, dir)},
               {"darker", devset::darker(*photo, 0.7, dir)},
               {"its left edge farther", devset::narrowedAlong(*photo, devset::NearEdge::Left, 0.08, dir)},
               {"another spread turned", devset::turned(*other, 2.0, dir)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.taken.file.empty());
    const cv::Mat image = cv::imread(c.taken.file, cv::IMREAD_COLOR);
    expectFramedAsMarked(image, c.taken, 0.95, false);
    const DetectionResult found = detectInLayout(image, true);
    const int kept = devset::capturedPage(found, image.size());
    ASSERT_GE(kept, 0) << found.message;
    const auto& q = found.pages[static_cast<size_t>(kept)].corners;
    for (const size_t corner : {size_t{0}, size_t{3}})
      EXPECT_LT(std::abs(q[corner].x - c.taken.corners[corner].x), 0.01f * image.cols) << corner << " " << found.message;
  }
  const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
  BookPipeline pipeline(devset::bookCaptureConfig());
  const DetectionResult spread = pipeline.detect(image, Layout::Spread);
  ASSERT_EQ(spread.pages.size(), 2u) << spread.message;
  for (const size_t corner : {size_t{0}, size_t{3}})
    EXPECT_LT(std::abs(spread.pages[0].corners[corner].x - photo->corners[corner].x), 0.01f * image.cols)
        << corner << " " << spread.message;
}

// Two more spreads of the same cookbook, the left page kept: on one the
// outer side ran from the stacked edges at the top (61 px beyond the top
// sheet's edge) to 77 px inside the page at the foot, on the other from 34
// px beyond to 63 px inside, leaning against the edge by 0.12 and 0.09.
// Seen from beyond the stack, no one search finds the edge in six bands:
// the fine lines of the narrow stack show it down the upper half, the
// stack's colour where it fans out near the foot. Counted together they
// give it, and the side runs as the marked edge runs.
TEST(ClassicalFlattening, AnOuterSideAcrossTheTopSheetsEdgeEndsAtItWhereTheSearchesFindItTogether) {
  const std::string real = std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/";
  for (const auto& [set, name] : {std::pair<const char*, const char*>{"openbook", "soviet_cookbook_270.jpg"},
                                  {"openbook_hard", "soviet_cookbook_84.jpg"}}) {
    SCOPED_TRACE(name);
    const std::optional<devset::Photo> photo = devset::photo(real + set, name);
    ASSERT_TRUE(photo);
    const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
    const DetectionResult found = detectInLayout(image, true);
    const int kept = devset::capturedPage(found, image.size());
    ASSERT_GE(kept, 0) << found.message;
    const auto& q = found.pages[static_cast<size_t>(kept)].corners;
    const auto& m = photo->corners;
    for (const size_t corner : {size_t{0}, size_t{3}})
      EXPECT_LT(std::abs(q[corner].x - m[corner].x), 0.025f * image.cols) << corner << " " << found.message;
    const float lean = (q[3].x - q[0].x) / (q[3].y - q[0].y), marked = (m[3].x - m[0].x) / (m[3].y - m[0].y);
    EXPECT_LT(std::abs(lean - marked), 0.04f) << found.message;
  }
}

// The first of those spreads ended where its paper area set its top and
// bottom, then turned to its rows: the top sheet's edge along the top was
// not taken, because a fleck of dirt on that edge, over the heading, was
// read as the page's first print there, standing beyond the edge. The
// foot, turned with the top, left out 25 px of the bottom margin at the
// gutter. A lone mark on the very edge is no print.
TEST(ClassicalFlattening, AFleckOnAPagesEdgeDoesNotHoldItsEndOutBeyondTheBooksRim) {
  const std::optional<devset::Photo> photo =
      devset::photo(std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook", "soviet_cookbook_270.jpg");
  ASSERT_TRUE(photo);
  const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
  const DetectionResult found = detectInLayout(image, true);
  const int kept = devset::capturedPage(found, image.size());
  ASSERT_GE(kept, 0) << found.message;
  EXPECT_NE(found.message.find("The page ends at the book's rim"), std::string::npos) << found.message;
  const auto& q = found.pages[static_cast<size_t>(kept)].corners;
  EXPECT_LT(std::abs(q[2].y - photo->corners[2].y), 0.01f * image.rows) << found.message;
  // The top keeps to the paper: the heading above the right column and
  // the drawing's top stay on the page.
  for (const size_t corner : {size_t{0}, size_t{1}}) EXPECT_LT(q[corner].y, 0.06f * image.rows) << corner;
}

// Flecks in a margin beyond a printed frame's thick rule are the page's
// paper running on past the rule: taken past them, the rule passed for the
// book's rim, and a woodblock page taken as one page lost its foot below
// the frame, 60 px of paper with the rule's lower half.
TEST(ClassicalFlattening, FlecksBeyondAPrintedFramesRuleKeepThePagesFootBelowIt) {
  const std::optional<devset::Photo> photo =
      devset::photo(std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook", "ndl_2568591_14.jpg");
  ASSERT_TRUE(photo);
  const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
  const DetectionResult found = detectInLayout(image, false);
  ASSERT_EQ(found.pages.size(), 1u) << found.message;
  const auto& q = found.pages[0].corners;
  for (const size_t corner : {size_t{2}, size_t{3}})
    EXPECT_LT(std::abs(q[corner].y - photo->corners[corner].y), 0.015f * image.rows) << corner << " " << found.message;
}

// A paperback page held up against a window, curling into the hand at its
// foot, moved a pixel left and up: its last rows curl away from the others,
// so the lines the page's top and bottom were turned to stopped four lines
// above its foot, and its last paragraph lay further below them than print
// near the lines was reached for. Every line found counts for where the
// page's print ends.
TEST(ClassicalFlattening, AHeldPagesLastParagraphStaysOnThePageWhereItsRowsCurlAway) {
  const std::optional<devset::Photo> photo = devset::photo(
      std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard", "booksnap_vineland_81_window.jpg");
  ASSERT_TRUE(photo);
  expectFramedWhereverItLies(*photo, {{0, 0}, {1, 1}}, nullptr, 0.9);
}

// The same page with the camera turned by 2 and 3 degrees: its paper's
// corners alone put the page's top left corner down the facing page's
// strip and its foot across its last rows, and the page came out sheared,
// its rows climbing by a third. Curled in the hand, its rows' straight fits
// met to 0.017, and a page's top and bottom were turned only to rows that
// meet as a flat page's do (0.01). A page held up against the light is
// turned to rows that meet to twice that.
TEST(ClassicalFlattening, AHeldPageTakenWithTheCameraTurnedRunsWithItsCurledRows) {
  tesseract::TessBaseAPI ocr;
  ASSERT_EQ(ocr.Init(nullptr, "eng"), 0);
  ocr.SetPageSegMode(tesseract::PSM_AUTO);
  const std::optional<devset::Photo> photo = devset::photo(
      std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard", "booksnap_vineland_81_window.jpg");
  ASSERT_TRUE(photo);
  BookPipeline pipeline(devset::automaticCaptureConfig());
  forEachTurnedCapture(*photo, {2.0, 3.0}, pipeline, [&](const devset::Photo&, const devset::Row& row) {
    EXPECT_GE(row.overlap, 0.88) << row.message;
    EXPECT_LT(measureRowFlatness(row.flat).tiltP90, 10.0) << row.pageMessage;
    EXPECT_GE(devset::readPage(ocr, row.flat).sureWords, 250) << row.pageMessage;
  });
}

// Pages taken with the camera turned by 3 to 5 degrees, their rows
// climbing steeply across the paper area's corners: a page held up over a
// desk (its rows climbing by 17 to 21 % across the corners) and a
// cookbook page whose paper runs off the photo's top (7 %). Curled, their
// rows' straight fits met to 0.012-0.02, less tightly than a flat page's
// (0.01), so the page's top and bottom stayed where the paper area set
// them, and the page came out with its rows still climbing by 16 to 23 %,
// or bowed (0.49 by the measure). Rows that climb steeply are turned to
// where they meet to within a fifth of their climb.
TEST(ClassicalFlattening, APageTakenWithTheCameraTurnedRunsWithItsSteepRows) {
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const std::string hard = std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard";
  struct Case {
    std::string folder;
    const char* name;
    std::initializer_list<double> turns;
  };
  for (const Case& c : {Case{hard, "booksnap_vermessung_spread.jpg", {3.0, 5.0}},
                        Case{devset::bookFolder(), "soviet_cookbook_306.jpg", {-5.0}}}) {
    SCOPED_TRACE(c.name);
    const std::optional<devset::Photo> photo = devset::photo(c.folder, c.name);
    ASSERT_TRUE(photo);
    forEachTurnedCapture(*photo, c.turns, pipeline, [&](const devset::Photo&, const devset::Row& row) {
      const TextFlatness rows = measureRowFlatness(row.flat);
      ASSERT_TRUE(rows.measured()) << row.message;
      EXPECT_LT(rows.tiltP90, 3.0) << row.message;
      EXPECT_LE(rows.p90, 0.42) << row.geometryNote;
      EXPECT_GE(row.overlap, 0.85) << row.message;
    });
  }
}

// The same rows counted on a paperback spread turned 5 degrees in the
// photo: a short line set apart above the block (a heading's line, which
// the lines' common point leaves out) carried the reach for print out over
// the margin above it, and the page's top rose with it; the flattened page
// then read 0.34 by the measure against 0.16. Only a row running most of
// the block's width counts as one of its rows.
TEST(ClassicalFlattening, AShortLineSetApartDoesNotCarryATurnedPagesTopOut) {
  const std::optional<devset::Photo> photo = devset::photo(devset::bookFolder(), "decapod_paperback_1.jpg");
  ASSERT_TRUE(photo);
  const devset::Photo taken = devset::turned(*photo, 5.0, testing::TempDir());
  ASSERT_FALSE(taken.file.empty());
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const devset::Row row = devset::run(taken, pipeline);
  ASSERT_TRUE(row.page) << row.message;
  ASSERT_TRUE(row.after.measured()) << row.message;
  EXPECT_LE(row.after.p90, 0.25) << row.message;
  EXPECT_GE(row.overlap, 0.9) << row.message;
}

// Japanese spreads of vertical print photographed for an archive, the
// camera turned a few degrees to the book, so that the paper fills the
// frame and the fold leans in it. Its columns of print run down the view as
// a page lying turned a quarter shows its lines; an upright fold alone told
// the two apart, and the whole spread was taken as one page turned, the
// facing page's print with it. Where the region is the frame, the fold
// counts straight about its own line.
TEST(ClassicalFlattening, ASpreadFillingTheFrameOfATurnedCameraIsSplitAtItsLeaningFold) {
  BookPipeline pipeline(devset::automaticCaptureConfig());
  for (const auto& [name, degrees] : {std::pair<const char*, double>{"ndl_2568591_16.jpg", 5.0},
                                      {"ndl_3508165_10.jpg", 5.0}, {"ndl_2568591_19.jpg", -5.0}}) {
    SCOPED_TRACE(std::string(name) + " turned " + std::to_string(degrees));
    const std::optional<devset::Photo> photo = devset::photo(devset::bookFolder(), name);
    ASSERT_TRUE(photo);
    const devset::Photo taken = devset::turned(*photo, degrees, testing::TempDir());
    ASSERT_FALSE(taken.file.empty());
    const devset::Row row = devset::run(taken, pipeline);
    ASSERT_TRUE(row.page) << row.message;
    EXPECT_NE(row.method.find("-gutter-split"), std::string::npos) << row.method;
    EXPECT_LE(row.beyondGutter, 2) << row.message;
    EXPECT_GE(row.overlap, 0.8) << row.message;
  }
}

// A folder of the real photos.
std::string realFolder(const char* folder) {
  return std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/" + folder;
}

// A real photo of `folder` seen with the camera turned by `degrees`, as
// `devset::turned` writes it, and its image.
void turnedCopy(const char* folder, const char* name, double degrees, devset::Photo& taken, cv::Mat& image) {
  const std::optional<devset::Photo> photo = devset::photo(realFolder(folder), name);
  ASSERT_TRUE(photo);
  taken = devset::turned(*photo, degrees, testing::TempDir());
  ASSERT_FALSE(taken.file.empty());
  image = cv::imread(taken.file, cv::IMREAD_COLOR);
}

// A book filling the frame of a camera turned a little runs off its edges,
// and the paper area's outline leaves the frame's last few rows out at its
// foot. Its corner fit then drew the page's outer side as a chord from the
// frame's top corner to a few rows above its foot, across the print: a
// cookbook page turned 5 degrees lost the starts of its lower lines (IoU
// 0.81). A spread's page, its outer side drawn across the stacked page
// edges to where the paper's foot ran a few rows in from the frame's, lost
// a strip of its print down that side too. Such an end runs along the
// frame, and the side is read clear of the print as any chord is.
TEST(ClassicalFlattening, APageRunningOffTheFrameKeepsThePrintItsOuterSideLeaned) {
  {
    SCOPED_TRACE("soviet_cookbook_394 turned 5");
    devset::Photo taken;
    cv::Mat image;
    ASSERT_NO_FATAL_FAILURE(turnedCopy("openbook_hard", "soviet_cookbook_394.jpg", 5.0, taken, image));
    expectFramedAsMarked(image, taken, 0.9, true);
  }
  {
    // The right page of the spread, whose paper runs out to its top sheet's
    // edge at x 1905 to 1910 (read off the photo) along its height.
    SCOPED_TRACE("soviet_cookbook_22 as a spread");
    const std::optional<devset::Photo> photo = devset::photo(devset::bookFolder(), "soviet_cookbook_22.jpg");
    ASSERT_TRUE(photo);
    const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
    BookPipeline pipeline(devset::bookCaptureConfig());
    const DetectionResult spread = pipeline.detect(image, Layout::Spread);
    ASSERT_TRUE(spread.ok) << spread.message;
    ASSERT_EQ(spread.pages.size(), 2u) << spread.message;
    const auto& right = spread.pages[1].corners;
    EXPECT_NEAR(right[1].x, 1905.f, 25.f) << spread.message;
    EXPECT_NEAR(right[2].x, 1910.f, 25.f) << spread.message;
  }
}

// Two pages the frame cuts alike, neither clearly the larger: the left one
// is the main page. Spreads on a pale desk taken with the camera turned a
// little gave a paper area that reached the frame's corners; the left
// page's corners stayed out there while the right page's side moved in to
// the book, and the single-page choice, which counts the frame's borders
// each page touches, took the right page (IoU 0 with the marked left page).
TEST(ClassicalFlattening, TwoAlikePagesOfAPaperAreaKeepTheLeftOneThoughItsCornersReachTheFrame) {
  const struct {
    const char* folder;
    const char* name;
    double degrees;
  } cases[] = {{"openbook", "decapod_textbook_84_b.jpg", 5.0}, {"openbook_hard", "soviet_cookbook_84.jpg", 2.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " turned " + std::to_string(c.degrees));
    devset::Photo taken;
    cv::Mat image;
    ASSERT_NO_FATAL_FAILURE(turnedCopy(c.folder, c.name, c.degrees, taken, image));
    expectFramedAsMarked(image, taken, 0.9, true);
  }
}

// A cookbook spread on a pale desk, taken with the camera turned 2 degrees:
// above the left page the frame cuts the desk to a sliver and then to
// nothing, so the book's dark rim runs out of the frame towards the gutter.
// The page's top is still where its paper begins past that rim: its top
// rows kept a wedge of desk and cover and bent into it.
TEST(ClassicalFlattening, ARimThatTheFrameCutsTheGroundBesideStillEndsThePage) {
  devset::Photo taken;
  cv::Mat image;
  ASSERT_NO_FATAL_FAILURE(turnedCopy("openbook", "soviet_cookbook_22.jpg", 2.0, taken, image));
  const DetectionResult found = detectInLayout(image, true);
  const int kept = devset::capturedPage(found, image.size());
  ASSERT_TRUE(found.ok && kept >= 0) << found.message;
  const auto& q = found.pages[static_cast<size_t>(kept)].corners;
  const auto& m = taken.corners;
  const auto topAt = [](cv::Point2f a, cv::Point2f b, float x) { return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x); };
  const float height = static_cast<float>(cv::norm(m[3] - m[0]));
  for (const double across : {0.15, 0.3}) {
    const float x = m[0].x + static_cast<float>(across) * (m[1].x - m[0].x);
    EXPECT_NEAR(topAt(q[0], q[1], x), topAt(m[0], m[1], x), 0.03f * height) << across << " " << found.message;
  }
  expectFramedAsMarked(image, taken, 0.9, true);
}

// A real photo of `folder` seen with the camera tilted away from `edge`
// (that edge 8 % narrower), framed as marked, nothing beyond the gutter.
void expectNarrowedCopyFramedAsMarked(const char* name, devset::NearEdge edge, const char* folder = "openbook_hard") {
  const std::optional<devset::Photo> photo = devset::photo(realFolder(folder), name);
  ASSERT_TRUE(photo);
  const devset::Photo taken = devset::narrowedAlong(*photo, edge, 0.08, testing::TempDir());
  ASSERT_FALSE(taken.file.empty());
  const cv::Mat image = cv::imread(taken.file, cv::IMREAD_COLOR);
  expectFramedAsMarked(image, taken, 0.85, true);
}

// Seen with the camera tilted away from one edge, the pale desk beside the
// book and the book's dark rim beyond the page (its cover's edge, a marbled
// endpaper, the stacked page edges) together reach further in than a tenth
// of the page from the frame. The page still begins where its paper follows
// the rim: left at the frame, the cookbook's left page seemed cut by it and
// the spread went to its right page.
TEST(ClassicalFlattening, AWideGroundAndRimBesideThePageStillEndIt) {
  expectNarrowedCopyFramedAsMarked("soviet_cookbook_20.jpg", devset::NearEdge::Bottom);
}

// A cookbook spread seen from its foot: its light print falls below the
// ink's level, and the pictures down the left page and the stacked page
// edges running slant across the view beside the frame, all that was read
// of it, run down. Taken for a spread lying askew, its paper area was held
// to where the paper's colour began, past the left page's pictures and
// across its text, and the page kept ran from there over the gutter to the
// right page's outer side. Nor is it a page lying turned: a handful of
// strokes down turns no page.
TEST(ClassicalFlattening, ASpreadSeenFromItsFootKeepsItsPicturesAndStands) {
  expectNarrowedCopyFramedAsMarked("soviet_cookbook_84.jpg", devset::NearEdge::Top);
}

// The verse page whose fold runs just inside the photo's left edge, seen
// from its foot or its head: the strip of the facing page beyond the fold
// widens towards the far end, and there the fold lay further in than it was
// sought. Found in only half the page's height, it ended nothing, and the
// page kept the facing strip down one side and the desk and the pen down
// the other.
// Turned 2 degrees, the fold's thin line is softened across its width and
// rises less far to the facing strip beyond it, darker than the page in
// the lamp's light; taken for a page's edge falling to a desk, it ended
// nothing either.
TEST(ClassicalFlattening, AFoldBesideTheFrameSeenAtASlantStillEndsThePage) {
  for (const devset::NearEdge edge : {devset::NearEdge::Top, devset::NearEdge::Bottom}) {
    SCOPED_TRACE(edge == devset::NearEdge::Top ? "head farther" : "foot farther");
    expectNarrowedCopyFramedAsMarked("markups_sidenote_verse.jpg", edge, "openbook");
  }
  devset::Photo taken;
  cv::Mat image;
  ASSERT_NO_FATAL_FAILURE(turnedCopy("openbook", "markups_sidenote_verse.jpg", 2.0, taken, image));
  SCOPED_TRACE("turned 2 degrees");
  expectFramedAsMarked(image, taken, 0.85, true);
}

// A law book's page whose fold runs just inside the photo's right edge, its
// rows curling into it at mid-height, where their print reaches nearly to
// the fold: in that band of rows the darkest column sought beside the frame
// lies in the print. The fold is the line the other bands agree on; fitted
// through that band too, the line missed most of them and the page ran on
// past the fold to the frame.
TEST(ClassicalFlattening, PrintReachingTheFoldInOneBandLeavesTheFoldFound) {
  const std::optional<devset::Photo> photo = devset::photo(devset::bookFolder(), "estor_rechtsgelehrsamkeit_832.jpg");
  ASSERT_TRUE(photo);
  expectFramedWhereverItLies(*photo, {{0, 0}}, "-fold-right", 0.93);
}

// Where the region has a side of its own, its view is squared to the book,
// and a fold leaning in it is none: a cookbook spread moved a pixel, whose
// paper area's left side ran aslant over the stacked page edges, showed
// its left page's column rule leaning there, straight; taken for the fold,
// the spread went to its right page.
TEST(ClassicalFlattening, AColumnRuleLeaningInARegionWithItsOwnSidesIsNoFold) {
  const std::optional<devset::Photo> photo = devset::photo(devset::bookFolder(), "soviet_cookbook_306.jpg");
  ASSERT_TRUE(photo);
  expectFramedWhereverItLies(*photo, {{0, 0}, {1, 1}}, nullptr, 0.9);
}

// A verse page under a lamp on a dark desk, its fold just inside the
// photo's left edge and the stacked page edges, the desk and a pen beyond
// its outer side. As taken, a strip of the facing page also showed at the
// right and the page was held to its book there; moved a pixel left and
// up, only the fold showed, and the page kept the desk and the pen down
// its side, black bands in black and white. A page ended at its fold is a
// book's page, its outer side ended as any other's.
TEST(ClassicalFlattening, APageEndedAtItsFoldLeavesTheDeskBeyondItsOuterSide) {
  const std::optional<devset::Photo> photo = devset::photo(devset::bookFolder(), "markups_sidenote_verse.jpg");
  ASSERT_TRUE(photo);
  expectFramedWhereverItLies(*photo, {{0, 0}, {1, 1}}, "-fold-left", 0.95);
}

// On real pages: the saved page's top rows no longer drop toward the gutter
// at their right ends (markups, whose rows' ends the stages before left
// bowed 0.92 by this measure; the ice queen novel 0.44). One whole-row
// field left markups' rows at 0.42, their ends still bending where they
// curl most; a second, laid on the rows as the first left them, reads
// their own course and straightens them to 0.30.
TEST(ClassicalFlattening, ARealPagesRowEndsAtTheGutterComeOutStraight) {
  const struct {
    const char* photo;
    double maxBow;
  } cases[] = {{"markups_underlined_novel.jpg", 0.36}, {"booksnap_ice_queen_novel.jpg", 0.40}};
  for (const auto& c : cases) expectSavedPageBowAtMost(c.photo, c.maxBow);
}

// The whole-row field is weighed before it is kept. Held up in the hand, a
// paperback's page curls at its free side, and after the text stages its
// rows still climb (giovanni 6 %, guns 23 %, both held at a slant) and bend
// up over their last fifth. The field was once refused on any page whose rows
// climbed more than 3 %, for fear that rows bent onto their own slants would
// beat the plain crop on a misframed spread; those pages kept their curled
// row ends (1.43 and 1.63 by the page ruler as saved in colour; 0.76 and
// 1.38 with the field). It is laid on them now, and the page kept is still
// the straighter of the flattened page and the plain crop by the whole-row
// bow at its saved size. Each page now ends at its foot, not at the
// photo's edge: giovanni's rows then lie level to within 1 % and read 0.51
// straightened; guns' rows, levelled and straightened once more, climb
// 0.8 % instead of 5.8 % and read 0.38. Where the field
// leaves the whole rows no straighter (euler: a table whose rows' centres
// follow their figures, 0.59 before and 0.67 after), the page is kept as
// the stages before left it.
TEST(ClassicalFlattening, TheWholeRowFieldIsWeighedBeforeItIsKept) {
  const std::string real = std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/";
  const struct {
    const char* set;
    const char* photo;
    std::vector<const char*> named;
    double maxKept;  // the kept page's whole-row bow at its saved size
    bool fromAbove = false;  // seen with the camera tilted away from the top edge
  } cases[] = {
      {"openbook_hard", "booksnap_giovanni_82.jpg", {"whole-row straightening rows="}, 0.7},
      {"openbook_hard", "booksnap_guns_of_august_86.jpg", {"whole-row straightening rows=", "; rows levelled again: "}, 0.6},
      {"openbook", "euler_rechenkunst_4.jpg", {"whole-row straightening retained geometry: whole-row field leaves the rows no straighter"}, 0.7},
      // A field that runs rows together is refused for that, not for a bow
      // read over fewer rows (a cookbook page seen from above).
      {"openbook_hard", "soviet_cookbook_84.jpg", {"whole-row straightening retained geometry: whole-row field loses rows: "}, 0.5, true},
  };
  BookPipeline pipeline(devset::automaticCaptureConfig());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.photo);
    const std::vector<devset::Photo> set = devset::photos(real + c.set);
    const auto photo = std::find_if(set.begin(), set.end(), [&](const devset::Photo& p) { return p.name == c.photo; });
    ASSERT_NE(photo, set.end());
    const devset::Photo taken =
        c.fromAbove ? devset::narrowedAlong(*photo, devset::NearEdge::Top, 0.08, testing::TempDir()) : *photo;
    ASSERT_FALSE(taken.file.empty());
    const devset::Row row = devset::run(taken, pipeline);
    ASSERT_TRUE(row.page) << row.message;
    for (const char* named : c.named)
      EXPECT_NE(row.geometryNote.find(named), std::string::npos) << named << " in " << row.geometryNote;
    // The floor: the page kept measures no worse than the other.
    const std::string::size_type at = row.geometryNote.find("page candidates by the whole-row bow at the saved size");
    ASSERT_NE(at, std::string::npos) << row.geometryNote;
    double flattened = 0.0, crop = 0.0;
    ASSERT_EQ(std::sscanf(row.geometryNote.c_str() + at,
                          "page candidates by the whole-row bow at the saved size (%*d ms): flattened %lf, plain crop %lf",
                          &flattened, &crop),
              2)
        << row.geometryNote.substr(at, 160);
    const std::string kept = flattened <= crop ? "; kept=flattened" : "; kept=plain crop";
    EXPECT_EQ(row.geometryNote.find(kept, at), row.geometryNote.find("; kept=", at)) << row.geometryNote.substr(at, 160);
    EXPECT_LE(std::min(flattened, crop), c.maxKept) << row.geometryNote.substr(at, 160);
  }
}

// A curled invoice lying turned on concrete, its top corner reaching past
// the photo's top edge. Its paper area's corner, clamped onto that edge,
// turned the sheet's right side in across its print, and the saved page
// lost its right column (the date, the totals) at its right edge. The
// print keeps a margin on its right as on its left.
TEST(ClassicalFlattening, ASheetWhoseCornerReachesPastTheFrameKeepsThePrintDownItsSide) {
  const std::optional<devset::Photo> photo = devset::photo("inv3d_04345_curled_bright.jpg");
  ASSERT_TRUE(photo.has_value());
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const devset::Row row = devset::run(*photo, pipeline);
  ASSERT_TRUE(row.page) << row.message;
  const std::vector<cv::Rect> rows = rowsOfPrintFromTheTop(row.flat);
  ASSERT_GE(rows.size(), 10u);
  int left = row.flat.cols, right = 0;
  for (const cv::Rect& r : rows) left = std::min(left, r.x), right = std::max(right, r.br().x);
  const int margin = row.flat.cols - right;
  EXPECT_GE(margin, 0.01 * row.flat.cols) << "the print runs off the page's right edge: " << row.geometryNote;
  EXPECT_GE(margin, 0.25 * left) << "left margin " << left << " px, right " << margin << " px";
  // Still flatter than the plain crop.
  ASSERT_TRUE(row.after.measured() && row.before.measured());
  EXPECT_LT(row.after.p90, row.before.p90);
}

// A book page whose top and bottom edges curl in between the corners the
// paper area gives, above a black desk: the strips of desk inside the page
// come out as paper, and a page the user placed keeps what it shows.
TEST(ClassicalFlattening, DeskInsideAPaperAreaPageComesOutAsPaper) {
  const std::optional<devset::Photo> photo = devset::photo("bookivist_example1.jpg");
  ASSERT_TRUE(photo.has_value());
  BookPipeline pipeline(devset::bookCaptureConfig());
  const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
  // Share of the page's top and bottom bands (3 % of its height) darker
  // than half its paper.
  const auto darkBands = [](const cv::Mat& page) {
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    std::vector<uchar> values(grey.begin<uchar>(), grey.end<uchar>());
    std::nth_element(values.begin(), values.begin() + values.size() * 9 / 10, values.end());
    const double paper = values[values.size() * 9 / 10];
    const int band = std::max(1, grey.rows * 3 / 100);
    const cv::Mat top = grey.rowRange(0, band), bottom = grey.rowRange(grey.rows - band, grey.rows);
    return (cv::countNonZero(top < 0.5 * paper) + cv::countNonZero(bottom < 0.5 * paper)) /
           (2.0 * band * grey.cols);
  };
  const ProcessResult r = pipeline.process(image, Layout::SinglePage, nullptr);
  ASSERT_TRUE(r.success) << r.message;
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_EQ(r.detection.method.rfind("classical-opencv-fallback-paper-area", 0), 0u) << r.detection.method;
  EXPECT_NE(r.pages[0].geometryNote.find("desk strips along the page border painted as paper"), std::string::npos)
      << r.pages[0].geometryNote;
  EXPECT_LT(darkBands(r.pages[0].image), 0.02);

  // The user places the page's top along the photo's edge, over the desk
  // above the page, as the paper area's corners once ran: the desk stays.
  // (The page found now ends at the book's rim at its top, so hardly any
  // desk is left in its own bands to keep: 0.04 of them, 0.23 while its top
  // ran over the desk.)
  DetectionResult overTheDesk = r.detection;
  PageGeometry& over = overTheDesk.pages[0];
  for (const size_t c : {0u, 1u}) over.corners[c].y = 0.0f;
  over.outline.assign(over.corners.begin(), over.corners.end());
  for (auto& edge : over.edges) edge.clear();
  over.outputSize = cv::Size(cvRound(cv::norm(over.corners[1] - over.corners[0])),
                             cvRound(cv::norm(over.corners[3] - over.corners[0])));
  const ProcessResult placed = pipeline.process(image, Layout::SinglePage, &overTheDesk);
  ASSERT_TRUE(placed.success) << placed.message;
  EXPECT_EQ(placed.pages[0].geometryNote.find("desk strips"), std::string::npos) << placed.pages[0].geometryNote;
  EXPECT_GT(darkBands(placed.pages[0].image), 0.15);
}

// An open paperback photographed at an angle with a thumb at one side and a
// keyboard above: the paper area takes in both pages. Single-page layout
// and automatic layout (the app's single-page capture) keep the page the
// frame does not cut. Either way the page ends at the gutter line, not at a box reaching to
// the gutter's farthest column.
TEST(ClassicalFlattening, SpreadInThePaperAreaKeepsItsMainPageUpToTheGutter) {
  const std::optional<devset::Photo> photo = devset::photo("excerptor_2.jpg");
  ASSERT_TRUE(photo.has_value());
  BookPipeline pipeline(devset::bookCaptureConfig());
  const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
  const auto overlap = [&](const PageGeometry& page) { return markedOverlap(*photo, image, page); };

  const DetectionResult single = pipeline.detect(image, Layout::SinglePage);
  ASSERT_TRUE(single.ok) << single.message;
  ASSERT_EQ(single.pages.size(), 1u);
  EXPECT_NE(single.method.find("-dominant-right"), std::string::npos) << single.method;
  EXPECT_TRUE(single.needsReview);
  EXPECT_GE(overlap(single.pages[0]), 0.75);

  // Its left page is cut by the thumb and the frame: automatic layout gives
  // the whole page alone, as single-page layout does (given both, the
  // single-page choice went by size and could take the cut one).
  const DetectionResult automatic = pipeline.detect(image, Layout::Automatic);
  ASSERT_TRUE(automatic.ok) << automatic.message;
  ASSERT_EQ(devset::capturedPage(automatic, image.size()), 0) << automatic.method;
  ASSERT_EQ(automatic.pages.size(), 1u) << automatic.method;
  EXPECT_NE(automatic.method.find("-dominant-right"), std::string::npos) << automatic.method;
  EXPECT_TRUE(automatic.needsReview);
  EXPECT_GE(overlap(automatic.pages[0]), 0.75);
  EXPECT_EQ(automatic.pages[0].corners, single.pages[0].corners);

  // Two-page layout cuts the same region at the gutter, not at its middle.
  const DetectionResult spread = pipeline.detect(image, Layout::Spread);
  ASSERT_TRUE(spread.ok) << spread.message;
  ASSERT_EQ(spread.pages.size(), 2u);
  EXPECT_NE(spread.message.find("split at its gutter"), std::string::npos) << spread.message;
  EXPECT_GE(overlap(spread.pages[1]), 0.75);
}

// A lay-flat hardback under uneven light whose gutter shows no spine to the
// tracer, a hand on one side and a keyboard above: the paper area takes in
// the whole spread. The blank column between the two pages' text still
// divides it, along the book's slant: single-page layout keeps the page the
// frame does not cut, two-page layout gives both pages cut there.
TEST(ClassicalFlattening, SpreadWithoutAVisibleSpineIsCutAtTheBlankColumnBetweenItsPages) {
  const std::optional<devset::Photo> photo = devset::photo("excerptor_1.jpg");
  ASSERT_TRUE(photo.has_value());
  BookPipeline pipeline(devset::bookCaptureConfig());
  const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
  const auto overlap = [&](const PageGeometry& page) { return markedOverlap(*photo, image, page); };
  const char* const cut = "the blank column between the text of its pages";

  const DetectionResult single = pipeline.detect(image, Layout::SinglePage);
  ASSERT_TRUE(single.ok) << single.message;
  ASSERT_EQ(single.pages.size(), 1u);
  EXPECT_NE(single.method.find("-dominant-left"), std::string::npos) << single.method;
  EXPECT_NE(single.message.find(cut), std::string::npos) << single.message;
  EXPECT_TRUE(single.needsReview);
  EXPECT_GE(overlap(single.pages[0]), 0.65);  // the whole spread: 0.41

  const DetectionResult spread = pipeline.detect(image, Layout::Spread);
  ASSERT_TRUE(spread.ok) << spread.message;
  ASSERT_EQ(spread.pages.size(), 2u);
  EXPECT_NE(spread.message.find(cut), std::string::npos) << spread.message;
  EXPECT_GE(overlap(spread.pages[0]), 0.65);
  // Both pages end at the same gutter line, which leans with the book.
  EXPECT_EQ(spread.pages[0].corners[1], spread.pages[1].corners[0]);
  EXPECT_EQ(spread.pages[0].corners[2], spread.pages[1].corners[3]);
  EXPECT_GT(spread.pages[0].corners[2].x - spread.pages[0].corners[1].x, 100.f);

  // The app's single-page capture keeps the same page.
  const DetectionResult automatic = pipeline.detect(image, Layout::Automatic);
  ASSERT_TRUE(automatic.ok) << automatic.message;
  const int kept = devset::capturedPage(automatic, image.size());
  ASSERT_GE(kept, 0) << automatic.message;
  EXPECT_EQ(automatic.pages[static_cast<size_t>(kept)].corners, single.pages[0].corners) << automatic.message;
}

// A spread lying flat under one lamp may show no fold at all: where its
// pages meet, one page's paper is only a shade darker than the other's, and
// with two columns of print a page no single blank column divides the
// spread. It is cut at that step, in both page layouts; a shadow stepping
// the paper across lines of print, or a sheet set in four columns and lit
// evenly, stays one page.
TEST(ClassicalFlattening, SpreadWithoutAFoldIsCutWhereItsPapersBrightnessSteps) {
  static folica_test::TextRenderer font("DejaVu Serif");
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> columns;  // left and right end of each column of print
    int step;                                  // how much darker the right half's paper is
    bool split;
  } cases[] = {{"pages meeting at a step", {{70, 400}, {450, 750}, {850, 1200}, {1260, 1630}}, 10, true},
               // Drawn 6 and 5 levels apart, the photographed papers step by
               // about 4.6 and 3.6 levels: either side of the least step taken.
               {"pages meeting just above the least step", {{70, 400}, {450, 750}, {850, 1200}, {1260, 1630}}, 6, true},
               {"pages meeting just below it", {{70, 400}, {450, 750}, {850, 1200}, {1260, 1630}}, 5, false},
               {"a shadow's step across the print", {{70, 400}, {450, 1200}, {1260, 1630}}, 10, false},
               {"four columns lit evenly", {{70, 400}, {450, 750}, {850, 1200}, {1260, 1630}}, 0, false}};
  BookPipeline pipeline(devset::bookCaptureConfig());
  cv::Mat scratch(1, 1, CV_8UC1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cv::RNG rng(4711);
    cv::Mat flat(1100, 1700, CV_8UC3, cv::Scalar(232, 238, 242));
    // The pages meet off the sheet's middle, where a cut down it would not.
    flat.colRange(800, 1700) -= cv::Scalar::all(c.step);
    for (const auto& [from, to] : c.columns)
      for (int y = 100; y < 1010; y += 27)
        for (int x = from;;) {
          const std::string& word =
              photo::words()[static_cast<size_t>(rng.uniform(0, static_cast<int>(photo::words().size())))];
          const int advance = font.draw(scratch, word + " ", {0, 0}, kColumnPrintPx);
          if (x + advance - kColumnPrintPx / 3 > to) break;
          photo::drawText(flat, font, word, {x, y}, kColumnPrintPx);
          x += advance;
        }
    cv::Mat image = photo::desk(photo::Desk::DarkWood, cv::Size(1500, 1070), rng);
    const photo::Quad quad = photo::screenOrder(photo::outline({750.f, 535.f}, 1200.f, 780.f, 1.5f, 0.02f));
    photo::layPage(image, flat, quad, 0.0);
    photo::Look look;
    look.shadow = 0.0;
    photo::light(image, look, rng);
    photo::camera(image, look, rng);
    const std::vector<cv::Point2f> whole(quad.begin(), quad.end());
    const float at = 800.f / 1700.f;
    const cv::Point2f top = quad[0] + at * (quad[1] - quad[0]), bottom = quad[3] + at * (quad[2] - quad[3]);
    const std::vector<cv::Point2f> left = {quad[0], top, bottom, quad[3]};

    const DetectionResult single = pipeline.detect(image, Layout::SinglePage);
    ASSERT_TRUE(single.ok && single.pages.size() == 1) << single.message;
    const auto& q = single.pages[0].corners;
    const double overlap = devset::polygonOverlap({q.begin(), q.end()}, c.split ? left : whole, image.size());
    EXPECT_GE(overlap, 0.9) << single.method << ": " << single.message;
    EXPECT_EQ(single.method.find("-dominant-left") != std::string::npos, c.split) << single.method;
    if (!c.split) continue;
    const DetectionResult spread = pipeline.detect(image, Layout::Spread);
    ASSERT_TRUE(spread.ok) << spread.message;
    ASSERT_EQ(spread.pages.size(), 2u) << spread.message;
    // Both pages end at the step, not at the cut down the region's middle.
    const float near = 0.01f * static_cast<float>(cv::norm(quad[1] - quad[0]));
    EXPECT_LE(cv::norm(spread.pages[0].corners[1] - top), near) << spread.message;
    EXPECT_LE(cv::norm(spread.pages[0].corners[2] - bottom), near) << spread.message;
    EXPECT_EQ(spread.pages[0].corners[1], spread.pages[1].corners[0]);
    EXPECT_EQ(spread.pages[0].corners[2], spread.pages[1].corners[3]);
  }
}

// Sunlight through a window across part of a page on a desk: the paper in
// the shade is darker than half the lit paper, yet the page found is the
// whole sheet, not its lit part or its shaded part. On real photos: an
// invoice half in hard shade, and two sheets on grey concrete whose shaded
// grain must not be taken for paper.
TEST(ClassicalFlattening, PageHalfInSunlightIsFoundWhole) {
  cv::RNG rng(9080);
  const cv::Size frame(1500, 1950);
  cv::Mat image = photo::desk(photo::Desk::LightWood, frame, rng);
  const photo::Quad quad = photo::screenOrder(photo::outline({760.f, 990.f}, 1100.f, 1480.f, -4.f, 0.03f));
  photo::layPage(image, photo::renderPage(photo::Content::Letter, cv::Size(1100, 1480), rng), quad, 0.006);
  // A hard-edged patch of warm sun over the upper right; the rest in shade.
  const std::vector<cv::Point> sun = {{420, 0}, {1500, 0}, {1500, 1300}, {1180, 1050}, {900, 620}, {560, 420}};
  cv::Mat lit = cv::Mat::zeros(frame, CV_8U);
  cv::fillPoly(lit, std::vector<std::vector<cv::Point>>{sun}, cv::Scalar(255));
  cv::GaussianBlur(lit, lit, cv::Size(0, 0), 3.0);
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const float t = lit.at<uchar>(y, x) / 255.0f;
      cv::Vec3b& px = image.at<cv::Vec3b>(y, x);
      const float gain[3] = {0.42f + 0.62f * t, 0.43f + 0.64f * t, 0.44f + 0.68f * t};  // warm sun, cool shade
      for (int c = 0; c < 3; ++c) px[c] = cv::saturate_cast<uchar>(px[c] * gain[c]);
    }
  photo::Look look;
  look.shadow = 0.0;
  look.light = 0.15;
  photo::light(image, look, rng);
  photo::camera(image, look, rng);

  BookPipeline pipeline(devset::bookCaptureConfig());
  const DetectionResult found = pipeline.detect(image, Layout::SinglePage);
  ASSERT_TRUE(found.ok) << found.message;
  ASSERT_EQ(found.pages.size(), 1u);
  const PageGeometry& page = found.pages[0];
  EXPECT_GE(devset::polygonOverlap({page.corners.begin(), page.corners.end()}, {quad.begin(), quad.end()}, frame),
            0.9)
      << found.method << ": " << found.message;

  const struct {
    const char* photo;
    double overlap;
  } real[] = {{"inv3d_09080_curled_shadow.jpg", 0.85},  // before: the shaded part alone, 0.42
              {"inv3d_04345_curled_bright.jpg", 0.9},
              {"inv3d_11883_curled_bright.jpg", 0.9}};
  for (const auto& c : real) {
    const std::optional<devset::Photo> photo = devset::photo(c.photo);
    ASSERT_TRUE(photo.has_value()) << c.photo;
    const cv::Mat shot = cv::imread(photo->file, cv::IMREAD_COLOR);
    const DetectionResult d = pipeline.detect(shot, Layout::SinglePage);
    ASSERT_TRUE(d.ok) << c.photo << ": " << d.message;
    ASSERT_EQ(d.pages.size(), 1u) << c.photo;
    EXPECT_GE(markedOverlap(*photo, shot, d.pages[0]), c.overlap) << c.photo << ": " << d.method;
  }
}

// A letter page on a wooden table whose edges show on a dark floor: the
// table top is the most sheet-like region of the photo, but the page is the
// sheet of paper on it. Before, the table top was taken, with a clean
// boundary (overlap 0.67 and 0.70).
TEST(ClassicalFlattening, PageOnATableWhoseEdgesShowIsTheSheetNotTheTable) {
  BookPipeline pipeline(devset::bookCaptureConfig());
  const cv::Size frame(1500, 1950);
  for (int seed : {6002, 6003}) {
    SCOPED_TRACE(seed);
    cv::RNG rng(seed);
    cv::Mat image = photo::desk(photo::Desk::WoodTable, frame, rng);
    const float w = rng.uniform(900.f, 1200.f), h = std::min(w * 1.35f, 1800.f);
    const photo::Quad quad = photo::screenOrder(photo::outline(
        {750.f + rng.uniform(-60.f, 60.f), 975.f + rng.uniform(-60.f, 60.f)}, w, h, rng.uniform(-6.f, 6.f), 0.03f));
    photo::layPage(image, photo::renderPage(photo::Content::Letter, cv::Size(cvRound(w), cvRound(h)), rng), quad,
                   0.006);
    photo::Look look;
    look.shadow = 0.3;
    look.light = 0.35;
    photo::light(image, look, rng);
    photo::camera(image, look, rng);

    const DetectionResult found = pipeline.detect(image, Layout::SinglePage);
    ASSERT_TRUE(found.ok) << found.message;
    ASSERT_EQ(found.pages.size(), 1u);
    const auto& c = found.pages[0].corners;
    EXPECT_GE(devset::polygonOverlap({c.begin(), c.end()}, {quad.begin(), quad.end()}, frame), 0.95)
        << found.method << ": " << found.message;
    EXPECT_TRUE(found.needsReview);
  }
}

// The same real photos under a warm lamp and a cold light, as a camera with a
// fixed white balance takes them, and underexposed: the paper is no longer
// colourless, or darker than the brightness levels of the sheet candidates,
// yet the page found is the one found under white light. Before, detection
// failed on the tinted ones ("No reliable page boundary") and took a skewed
// quad over desk and page on the dim ones (0.78, 0.85).
TEST(ClassicalFlattening, PageUnderTintedOrDimLightIsFoundAsUnderWhiteLight) {
  const struct {
    const char* photo;
    cv::Scalar gain;  // blue, green, red
  } cases[] = {{"paperedge_1.jpg", {0.55, 0.82, 1.0}},
               {"bookivist_example1.jpg", {0.55, 0.82, 1.0}},
               {"pyreform_G38J5.jpg", {0.55, 0.82, 1.0}},
               {"inv3d_00411_curled_bright.jpg", {0.55, 0.82, 1.0}},
               {"inv3d_01457_curled_bright.jpg", {1.0, 0.9, 0.7}},
               {"inv3d_10388_curled_bright.jpg", {1.0, 0.9, 0.7}},
               {"inv3d_04345_curled_bright.jpg", {0.6, 0.6, 0.6}},
               {"inv3d_01457_curled_bright.jpg", {0.5, 0.5, 0.5}}};
  BookPipeline pipeline(devset::bookCaptureConfig());
  for (const auto& c : cases) {
    const std::optional<devset::Photo> photo = devset::photo(c.photo);
    ASSERT_TRUE(photo.has_value()) << c.photo;
    const cv::Mat white = cv::imread(photo->file, cv::IMREAD_COLOR);
    cv::Mat tinted;
    cv::multiply(white, c.gain, tinted);
    const DetectionResult underWhite = pipeline.detect(white, Layout::SinglePage);
    const DetectionResult underTint = pipeline.detect(tinted, Layout::SinglePage);
    ASSERT_TRUE(underWhite.ok) << c.photo << ": " << underWhite.message;
    ASSERT_TRUE(underTint.ok) << c.photo << ": " << underTint.message;
    ASSERT_EQ(underTint.pages.size(), underWhite.pages.size()) << c.photo;
    const auto& a = underWhite.pages[0].corners;
    const auto& b = underTint.pages[0].corners;
    EXPECT_GE(devset::polygonOverlap({a.begin(), a.end()}, {b.begin(), b.end()}, white.size()), 0.9)
        << c.photo << ": " << underTint.method;
  }
}

// Real photos turned a quarter, as a page laid across the camera's view is
// taken: the page lies across the frame like a spread, but its print runs
// down the region. It is one whole page, numbered so that its lines run
// across, and upright where its Latin print shows which way is up (else
// possibly upside down, but whole and standing). Before, a "gutter" was found
// in it and half the page kept (overlap with the page found upright 0.2-0.7,
// landscape).
TEST(ClassicalFlattening, PageLyingTurnedIsOnePageWithItsLinesAcross) {
  const struct {
    const char* photo;
    bool upright;  // its print says which way is up
  } cases[] = {{"bookivist_example1.jpg", true},
               {"markups_image.jpg", true},
               {"pyreform_G38J5.jpg", true},
               {"inv3d_09080_curled_shadow.jpg", true},
               {"paperedge_1.jpg", false}};
  BookPipeline pipeline(devset::bookCaptureConfig());
  for (const auto& c : cases) {
    const std::optional<devset::Photo> photo = devset::photo(c.photo);
    ASSERT_TRUE(photo.has_value()) << c.photo;
    const cv::Mat upright = cv::imread(photo->file, cv::IMREAD_COLOR);
    const DetectionResult standing = pipeline.detect(upright, Layout::SinglePage);
    ASSERT_TRUE(standing.ok && standing.pages.size() == 1) << c.photo << ": " << standing.message;
    const auto& expected = standing.pages[0].corners;
    const double near = 0.05 * std::hypot(upright.cols, upright.rows);
    for (const bool clockwise : {true, false}) {
      SCOPED_TRACE(std::string(c.photo) + (clockwise ? " turned clockwise" : " turned anticlockwise"));
      cv::Mat turned;
      cv::rotate(upright, turned, clockwise ? cv::ROTATE_90_CLOCKWISE : cv::ROTATE_90_COUNTERCLOCKWISE);
      const DetectionResult found = pipeline.detect(turned, Layout::SinglePage);
      ASSERT_TRUE(found.ok) << found.message;
      ASSERT_EQ(found.pages.size(), 1u);
      std::vector<cv::Point2f> back;
      for (const cv::Point2f& p : found.pages[0].corners)
        back.push_back(clockwise ? cv::Point2f(p.y, upright.rows - 1 - p.x) : cv::Point2f(upright.cols - 1 - p.y, p.x));
      EXPECT_GE(devset::polygonOverlap(back, {expected.begin(), expected.end()}, upright.size()), 0.9)
          << found.method << ": " << found.message;
      EXPECT_GT(found.pages[0].outputSize.height, found.pages[0].outputSize.width) << found.method;
      const bool first = cv::norm(back[0] - expected[0]) < near, third = cv::norm(back[0] - expected[2]) < near;
      if (c.upright)
        EXPECT_TRUE(first) << found.method;
      else
        EXPECT_TRUE(first || third) << found.method;
    }
  }
}

// Real photos of pages taken from their foot stand upside down in the frame.
// Where the Latin print clearly says so, the page is numbered from the
// corner that starts its lines, so it comes out upright; print that says
// little (curled pages, Chinese, tables) leaves it as it lies. No upright
// photo of the development set may be turned. Before, every such page came
// out upside down.
TEST(ClassicalFlattening, PageStandingUpsideDownIsTurnedWhereItsPrintSaysSo) {
  BookPipeline pipeline(devset::bookCaptureConfig());
  for (const devset::Photo& photo : devset::photos()) {
    const cv::Mat upright = cv::imread(photo.file, cv::IMREAD_COLOR);
    const DetectionResult standing = pipeline.detect(upright, Layout::SinglePage);
    EXPECT_EQ(standing.method.find("-upside-down"), std::string::npos) << photo.file << ": " << standing.message;
  }
  for (const char* name : {"bookivist_example1.jpg", "markups_image.jpg"}) {
    SCOPED_TRACE(name);
    const std::optional<devset::Photo> photo = devset::photo(name);
    ASSERT_TRUE(photo.has_value());
    const cv::Mat upright = cv::imread(photo->file, cv::IMREAD_COLOR);
    const DetectionResult standing = pipeline.detect(upright, Layout::SinglePage);
    ASSERT_TRUE(standing.ok && standing.pages.size() == 1) << standing.message;
    const auto& expected = standing.pages[0].corners;
    cv::Mat onItsHead;
    cv::rotate(upright, onItsHead, cv::ROTATE_180);
    const DetectionResult found = pipeline.detect(onItsHead, Layout::SinglePage);
    ASSERT_TRUE(found.ok && found.pages.size() == 1) << found.message;
    EXPECT_NE(found.method.find("-upside-down"), std::string::npos) << found.method;
    std::vector<cv::Point2f> back;
    for (const cv::Point2f& p : found.pages[0].corners)
      back.emplace_back(static_cast<float>(upright.cols - 1) - p.x, static_cast<float>(upright.rows - 1) - p.y);
    EXPECT_GE(devset::polygonOverlap(back, {expected.begin(), expected.end()}, upright.size()), 0.9);
    EXPECT_LT(cv::norm(back[0] - expected[0]), 0.05 * std::hypot(upright.cols, upright.rows)) << found.method;
  }
}

// Real pages whose rows the stages that straighten each row leave straight
// but running uphill; they must come out level, not only straight. The
// camera's 12 MP frame of a book page that fills it, as the Book module
// receives it (JPEG): no page edge gives the perspective, and before, the
// lower rows still climbed by 5 to 9 percent (median line slope 7 percent).
// A small photo of a court register (page under 1000 px wide): its rows ran
// up to 9 percent.
TEST(ClassicalFlattening, RealPagesWithRowsRunningUphillComeOutLevel) {
  struct Case {
    const char* photo;
    cv::Size enlarged;  // empty: as stored
  };
  const Case cases[] = {{"paperedge_1.jpg", {3000, 4000}}, {"pyreform_download.png", {}}};
  BookPipeline pipeline(devset::bookCaptureConfig());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photo);
    const std::optional<devset::Photo> photo = devset::photo(c.photo);
    ASSERT_TRUE(photo.has_value());
    cv::Mat frame = cv::imread(photo->file, cv::IMREAD_COLOR);
    if (!c.enlarged.empty()) {
      cv::Mat enlarged;
      cv::resize(frame, enlarged, c.enlarged, 0, 0, cv::INTER_CUBIC);
      std::vector<uchar> jpeg;
      cv::imencode(".jpg", enlarged, jpeg, {cv::IMWRITE_JPEG_QUALITY, 92});
      frame = cv::imdecode(jpeg, cv::IMREAD_COLOR);
    }
    const ProcessResult result = pipeline.process(frame, Layout::SinglePage, nullptr);
    ASSERT_TRUE(result.success && !result.pages.empty()) << result.message;
    const flatness::PageFlatness page = flatness::measure(result.pages[0].image);
    ASSERT_TRUE(page.measured());
    std::vector<double> tilts;
    for (const double t : page.slopes) tilts.push_back(std::abs(t));
    EXPECT_LT(flatness::detail::quantile(tilts, 0.5), 1.0) << result.pages[0].geometryNote;
    EXPECT_LT(page.tiltP90, 3.0) << result.pages[0].geometryNote;
    EXPECT_LE(page.p90, 0.45);
  }
}

// Small photos (a phone picture sent at 600 px, as many are): the page is
// some 400 px wide, and its text still shapes the surface. Before, the text
// stages never ran on pages under 600 px (the rows stayed as the edges gave
// them: the curled page came out as its plain perspective crop with rows
// climbing by 8 percent, the essay page bent by its boundary alone).
TEST(ClassicalFlattening, PagesOfSmallPhotosAreFlattenedByTheirText) {
  BookPipeline pipeline(devset::bookCaptureConfig());
  for (const char* name : {"paperedge_1.jpg", "bookivist_example1.jpg"}) {
    SCOPED_TRACE(name);
    const std::optional<devset::Photo> photo = devset::photo(name);
    ASSERT_TRUE(photo.has_value());
    const cv::Mat stored = cv::imread(photo->file, cv::IMREAD_COLOR);
    const double scale = 600.0 / std::max(stored.cols, stored.rows);
    cv::Mat small;
    cv::resize(stored, small, cv::Size(), scale, scale, cv::INTER_AREA);
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", small, jpeg, {cv::IMWRITE_JPEG_QUALITY, 90});
    small = cv::imdecode(jpeg, cv::IMREAD_COLOR);
    std::array<cv::Point2f, 4> corners = photo->corners;
    for (cv::Point2f& c : corners) c *= static_cast<float>(scale);
    const ProcessResult r = pipeline.process(small, Layout::SinglePage, nullptr);
    ASSERT_TRUE(r.success && r.pages.size() == 1) << r.message;
    const DewarpResult& page = r.pages[0];
    EXPECT_LT(page.image.cols, 600);
    EXPECT_TRUE(page.textRefinement.applied) << page.message;
    EXPECT_NE(page.message.find("text-line refinement applied"), std::string::npos) << page.message;
    const flatness::PageFlatness plain = flatness::measure(devset::perspectiveCrop(small, corners));
    const flatness::PageFlatness flat = flatness::measure(page.image);
    ASSERT_TRUE(plain.measured() && flat.measured());
    EXPECT_LE(flat.p90, plain.p90 + 0.02) << page.geometryNote;
    EXPECT_LT(flat.tiltP90, 2.0) << page.geometryNote;
  }
}

// A 12 MP photograph: the rows are levelled on a render of the grid and the
// page is sampled at full size once, after them. The page that comes out is
// level (its rows ran 8 percent uphill before), by the levelling or by the
// sheet fitted to its rows when that alone already runs them level, and
// keeps the photograph's resolution.
TEST(ClassicalFlattening, APageOfALargePhotoComesOutLevelled) {
  BookPipeline pipeline(devset::bookCaptureConfig());
  const std::optional<devset::Photo> photo = devset::photo("paperedge_1.jpg");
  ASSERT_TRUE(photo.has_value());
  const cv::Mat stored = cv::imread(photo->file, cv::IMREAD_COLOR);
  // As the capture benchmark enlarges it.
  cv::Mat large;
  cv::resize(stored, large, cv::Size(3000, 4000), 0, 0, cv::INTER_CUBIC);
  std::array<cv::Point2f, 4> corners = photo->corners;
  for (cv::Point2f& c : corners)
    c = {c.x * 3000.f / static_cast<float>(stored.cols), c.y * 4000.f / static_cast<float>(stored.rows)};
  const ProcessResult r = pipeline.process(large, Layout::SinglePage, nullptr);
  ASSERT_TRUE(r.success && r.pages.size() == 1) << r.message;
  const DewarpResult& page = r.pages[0];
  EXPECT_GT(page.image.cols, 2400);
  // Levelled by the row stage, or already level on the sheet the base grid
  // follows (the sheet held to the edges, or within the page found, leaves
  // its rows about 1 percent uphill), so the stage has nothing to do.
  EXPECT_TRUE(page.message.find("row levelling applied") != std::string::npos ||
              page.message.find("sheet fitted to the text") != std::string::npos ||
              page.geometryNote.find("row levelling declined: rows level within") != std::string::npos)
      << page.message << " // " << page.geometryNote;
  const flatness::PageFlatness plain = flatness::measure(devset::perspectiveCrop(large, corners));
  const flatness::PageFlatness flat = flatness::measure(page.image);
  ASSERT_TRUE(plain.measured() && flat.measured());
  EXPECT_GT(plain.tiltP90, 6.0);
  EXPECT_LT(flat.tiltP90, 2.5) << page.geometryNote;
  EXPECT_LE(flat.p90, plain.p90 + 0.02) << page.geometryNote;
}

// A spread photographed on a white sheet, its page's right edge off the
// frame: the paper area took in the sheet above and the white cover below,
// and between that top and bottom every row of the page ran 22 percent
// uphill. Turned to the print, the rows run level.
TEST(ClassicalFlattening, APaperAreaPageRunsWithItsPrint) {
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const std::optional<devset::Photo> photo = devset::photo("rapiddoc_book_01.jpg");
  ASSERT_TRUE(photo.has_value());
  const devset::Row row = devset::run(*photo, pipeline);
  ASSERT_TRUE(row.page) << row.message;
  EXPECT_NE(row.method.find("paper-area"), std::string::npos) << row.method;
  ASSERT_TRUE(row.after.measured());
  EXPECT_LT(row.after.tiltP90, 3.0) << row.pageMessage;
  EXPECT_LE(row.after.p90, 0.6) << row.pageMessage;
}

// The development set of real photos: a page for (nearly) every photo, text
// lines no more bowed than the ceiling users accept from a flat scan, and
// text that tesseract reads at least as surely as on a plain perspective crop
// of the hand-marked page.
TEST(ClassicalFlattening, RealPhotoDevelopmentSet) {
  const std::vector<devset::Photo> photos = devset::photos();
  ASSERT_FALSE(photos.empty()) << "no development set under " << devset::folder();
  tesseract::TessBaseAPI ocr;
  ASSERT_EQ(ocr.Init(nullptr, "eng"), 0);
  ocr.SetPageSegMode(tesseract::PSM_AUTO);
  BookPipeline pipeline(devset::automaticCaptureConfig());
  int pages = 0;
  std::vector<double> after, before, tilts, confCrop, confFlat;
  int matched = 0;
  std::printf("%-28s %-14s %5s %5s %7s %7s %6s %6s\n", "photo", "route", "pages", "IoU", "before", "after", "c.crop",
              "c.flat");
  for (const devset::Photo& photo : photos) {
    const devset::Row row = devset::run(photo, pipeline);
    pages += row.page ? 1 : 0;
    if (!row.page) std::printf("  %s\n", row.message.c_str());
    const int cropConf = devset::meanWordConfidence(ocr, row.crop);
    const int flatConf = row.page ? devset::meanWordConfidence(ocr, row.flat) : -1;
    std::printf("%-28s %-14s %5d %5.2f %7.2f %7.2f %6d %6d\n", row.name.c_str(), row.route.c_str(), row.pages,
                row.overlap, row.before.p90, row.after.p90, cropConf, flatConf);
    matched += row.overlap >= 0.8 ? 1 : 0;
    if (row.page && row.after.measured() && row.before.measured()) {
      after.push_back(row.after.p90);
      before.push_back(row.before.p90);
      tilts.push_back(row.after.tiltP90);
      // A page given as flattened never bends the print clearly more than the
      // photograph does.
      EXPECT_LE(row.after.p90, std::max(0.6, row.before.p90 + 0.3)) << row.name;
    }
    if (row.page && cropConf >= 0) {
      confCrop.push_back(cropConf);
      confFlat.push_back(flatConf);
    }
  }
  ocr.End();
  const double found = static_cast<double>(pages) / static_cast<double>(photos.size());
  const double medianAfter = after.empty() ? 99.0 : flatness::detail::quantile(after, 0.5);
  const double medianBefore = before.empty() ? 99.0 : flatness::detail::quantile(before, 0.5);
  const double medianConfCrop = flatness::detail::quantile(confCrop, 0.5);
  const double medianConfFlat = confFlat.empty() ? -1.0 : flatness::detail::quantile(confFlat, 0.5);
  std::printf("pages %d/%zu, median p90 bow %.2f -> %.2f, median confidence %.0f -> %.0f\n", pages, photos.size(),
              medianBefore, medianAfter, medianConfCrop, medianConfFlat);
  EXPECT_GE(found, 0.9);
  // The page found is the marked page on (nearly) every photo: a desk, a
  // rule inside the sheet or the neighbouring page does not take its place.
  EXPECT_GE(static_cast<double>(matched) / static_cast<double>(photos.size()), 0.8) << matched;
  EXPECT_LE(medianAfter, 0.6);
  // Rows level as well as straight: the 90th-percentile line slope of a
  // page, 8 percent on the plain crops, 2 once the rows are levelled.
  EXPECT_LE(flatness::detail::quantile(tilts, 0.5), 3.0);
  EXPECT_GE(medianConfFlat, medianConfCrop);
}

}  // namespace

namespace {

// Real open books from the book development set whose single page took in
// the facing page's print before: a strip of it beside a page in full view
// (bookivist, Euler), or the whole spread taken as one page lying turned
// because its print runs in vertical columns (NDL), or the blank right page
// kept instead of the printed left one of two whole pages (NDL). The page
// found now ends at the marked gutter: no glyph of the facing page lies in
// it beyond the gutter, and it overlaps the marked page at least as much as
// the table says (the page itself: the grey board around the old books
// still comes with it).
TEST(ClassicalFlattening, SinglePageOfAnOpenBookTakesInNoneOfTheFacingPage) {
  const struct {
    const char* photo;
    double overlap;
  } cases[] = {{"bookivist_example1.jpg", 0.95},  // before: 72 marks beyond the gutter
               {"euler_rechenkunst_0.jpg", 0.94},  // before: 12
               {"ndl_2544473_03.jpg", 0.65},       // before: the blank right page, 154
               {"ndl_3508165_10.jpg", 0.48},       // before: the spread lying turned, 414
               // Flat spreads of vertical print whose faint fold the columns
               // of print hid: taken for a page lying turned, 304 and 521.
               {"ndl_2544473_04.jpg", 0.85},
               {"ndl_3508165_8.jpg", 0.78},
               // A fold that is only a crease between two pages lit alike,
               // the facing page's paper a ramp of shade from it: 52.
               {"euler_rechenkunst_2.jpg", 0.92},
               // Pages the frame cuts just beyond the fold: a pale strip of
               // the binding (5) and a sliver of the facing page whose print
               // the frame cuts to a few marks (2) lay past it.
               {"kraken_histoire_214.jpg", 0.94},
               {"estor_rechtsgelehrsamkeit_832.jpg", 0.94},
               // A close photo under a lamp: the fold beside the frame is as
               // dark as the print, the facing page's strip past it a paper
               // darker than the page's own; the strip came with the page (3).
               {"markups_sidenote_verse.jpg", 0.92},
               // A close photo of a page curling down into its gutter: the
               // fold leans with the curl, the facing page's line starts
               // past it (10).
               {"markups_underlined_novel.jpg", 0.95},
               // A spread under a warm lamp on a white ground whose paper's
               // red clips: its light was kept, so no paper showed and no
               // page was given at all.
               {"soviet_cookbook_306.jpg", 0.85},
               // A spread on a white ground whose ring of ground touches
               // every side of the photo: the spine trace left the fold in
               // its top quarter for the left page curling into it, so the
               // spread was not split; and split, the frame's contact with
               // the ground kept the right page (4842). Kept, the page ends
               // at the book's dark rim inside the ground, not at the frame
               // (0.83) nor inside its own warm, dim outer strip (0.74).
               {"soviet_cookbook_22.jpg", 0.90},
               // Both pages held open on a pale speckled stone counter in
               // daylight: the closing of the paper took in a ring of the
               // counter, and the fold into the tight binding, a line as thin
               // as a printed rule, was not taken for the gutter though the
               // facing page ran on past the frame beyond it (546).
               {"booksnap_untergeher_158.jpg", 0.80},
               // Spreads of the same cookbook lying nearly flat, with no dark
               // fold: one page's paper only a shade brighter than the
               // other's, each page's text in two columns (3704 and 3097).
               {"soviet_cookbook_240.jpg", 0.88},
               {"soviet_cookbook_270.jpg", 0.88}};
  const std::vector<devset::Photo> set = devset::photos(devset::bookFolder());
  BookPipeline pipeline(devset::bookCaptureConfig());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.photo);
    const auto photo = std::find_if(set.begin(), set.end(), [&](const devset::Photo& p) { return p.name == c.photo; });
    ASSERT_NE(photo, set.end());
    ASSERT_FALSE(photo->gutter.empty());
    const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
    ASSERT_FALSE(image.empty());
    const DetectionResult found = pipeline.detect(image, Layout::SinglePage);
    ASSERT_TRUE(found.ok && found.pages.size() == 1) << found.message;
    const auto& q = found.pages[0].corners;
    EXPECT_EQ(devset::inkBeyondGutter(image, {q.begin(), q.end()}, *photo), 0) << found.method;
    EXPECT_GE(devset::polygonOverlap({q.begin(), q.end()}, {photo->corners.begin(), photo->corners.end()}, image.size()),
              c.overlap)
        << found.method;
  }
}

}  // namespace

namespace {

// The single page found on `name` overlaps the marked one by at least
// `overlap` (`before`: what it did before its paper's end was sought) and
// says it ends where its paper ends; with `gutter`, none of the facing
// page's print lies beyond the marked gutter.
void expectPageEndsWhereItsPaperEnds(const char* name, double overlap, double before, bool gutter) {
  SCOPED_TRACE(name);
  const std::vector<devset::Photo> set = devset::photos(devset::bookFolder());
  const auto photo = std::find_if(set.begin(), set.end(), [&](const devset::Photo& p) { return p.name == name; });
  ASSERT_NE(photo, set.end());
  const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
  ASSERT_FALSE(image.empty());
  BookPipeline pipeline(devset::bookCaptureConfig());
  const DetectionResult found = pipeline.detect(image, Layout::SinglePage);
  ASSERT_TRUE(found.ok && found.pages.size() == 1) << found.message;
  const auto& q = found.pages[0].corners;
  EXPECT_GE(devset::polygonOverlap({q.begin(), q.end()}, {photo->corners.begin(), photo->corners.end()}, image.size()),
            overlap)
      << found.method << " (before " << before << ")";
  if (gutter) {
    EXPECT_EQ(devset::inkBeyondGutter(image, {q.begin(), q.end()}, *photo), 0) << found.method;
  }
  EXPECT_NE(found.message.find("where its paper ends"), std::string::npos) << found.message;
}

// Old books photographed on a grey board with a ruler, a label card and a
// colour chart: the board is as pale and smooth as paper, so the paper area
// filled the frame and the page took in the board above, below and beside
// it (overlap with the marked page 0.53-0.62). The page now ends where the
// book's own paper ends, on every side but the gutter. Water stains along
// the top of an old page turn the paper's colour there: most of the edge's
// strips met plain paper only below them, so the top kept the board and the
// colour chart above it (0.83); and where a stain or a figure deepened only
// a few strips, the page's own paper they gave up was counted as board
// given up, and the side stayed (ndl_2544473_03: 0.92).
TEST(ClassicalFlattening, PageOfABookOnAGreyBoardEndsWhereItsPaperEnds) {
  expectPageEndsWhereItsPaperEnds("ndl_2568591_16.jpg", 0.84, 0.62, true);
  expectPageEndsWhereItsPaperEnds("ndl_3508165_10.jpg", 0.84, 0.53, true);
  expectPageEndsWhereItsPaperEnds("ndl_2544473_03.jpg", 0.97, 0.72, true);
  expectPageEndsWhereItsPaperEnds("ndl_3508165_8.jpg", 0.94, 0.83, true);
}

// Old woodblock-printed books open on the grey board: the page's outer edge
// is darkened by age, a dark line runs along it, and the running title and
// the frame's rules are printed close beside it. The closing that lets the
// print through mixes the board's grey into the paper there, and the
// outer side ran through the title and the rules' ends, 10-15 px inside the
// paper's edge. In the Book module's default capture the outer corners now
// lie on the paper's edge: within a few pixels of the marked corners, on
// the board side where the marking, a hair inside the edge, cut the rules.
TEST(ClassicalFlattening, TheOuterSideOfAnOldPageOnAGreyBoardRunsOutsideThePrintBesideIt) {
  const struct {
    const char* photo;
    float top, bottom;  // the outer corners' x before
  } cases[] = {{"ndl_2568591_14.jpg", 163.3f, 152.7f},
               {"ndl_2568591_16.jpg", 176.1f, 152.3f},
               {"ndl_2568591_19.jpg", 172.0f, 157.8f}};
  const std::vector<devset::Photo> set = devset::photos(devset::bookFolder());
  BookPipeline pipeline(devset::automaticCaptureConfig());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.photo);
    const auto photo = std::find_if(set.begin(), set.end(), [&](const devset::Photo& p) { return p.name == c.photo; });
    ASSERT_NE(photo, set.end());
    const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
    ASSERT_FALSE(image.empty());
    const DetectionResult found = pipeline.detect(image, Layout::Automatic);
    const int kept = devset::capturedPage(found, image.size());
    ASSERT_TRUE(found.ok && kept >= 0) << found.message;
    const auto& q = found.pages[static_cast<size_t>(kept)].corners;
    // The kept page is the left one: its outer side is the left.
    for (const int corner : {0, 3}) {
      SCOPED_TRACE(corner == 0 ? "top" : "bottom");
      EXPECT_LE(q[corner].x, photo->corners[corner].x + 3.0f) << "before " << (corner == 0 ? c.top : c.bottom);
      EXPECT_GE(q[corner].x, photo->corners[corner].x - 8.0f);
    }
    const std::vector<cv::Point2f> outline(q.begin(), q.end());
    EXPECT_EQ(devset::inkCutOff(image, outline, *photo), 0) << found.method;
    EXPECT_EQ(devset::inkBeyondGutter(image, outline, *photo), 0) << found.method;
  }
}

// Flat spreads under glass on a white board that the light clips to flat
// white, a shade above the pages' own paper: the paper area filled the
// frame and each page took in the board above, below and beside it (overlap
// with the marked page 0.65-0.67). The page now ends where its paper does,
// at its outer side on the stacked edges beside the top sheet; and its
// bottom where the paper ends though a mark near the edge keeps two strips
// of it from plain paper a little longer (0.90 while those rows of the
// page's own paper counted as board given up).
TEST(ClassicalFlattening, PageOfABookOnAClippedWhiteBoardEndsWhereItsPaperEnds) {
  expectPageEndsWhereItsPaperEnds("ndl_1029114_5.jpg", 0.94, 0.67, true);
  expectPageEndsWhereItsPaperEnds("ndl_1029114_6.jpg", 0.9, 0.65, true);
  expectPageEndsWhereItsPaperEnds("ndl_1029114_7.jpg", 0.9, 0.66, true);
  expectPageEndsWhereItsPaperEnds("ndl_1029114_8.jpg", 0.9, 0.65, true);
}

// Phone photos of open books on a dark desk with pale things beside them: a
// keyboard's white keys above an art book held open by a hand and above a
// paperback, a bag and a cable above another. The keys pass for paper in
// the paper area, so the page took in the desk and the keyboard above its
// top; and where the pages rise towards the gutter, a straight top met the
// gutter in the notch of desk between them. The top now ends where its
// paper does, and its corner at the gutter where the page's paper begins.
TEST(ClassicalFlattening, PageOfABookBelowAKeyboardEndsWhereItsPaperEnds) {
  expectPageEndsWhereItsPaperEnds("excerptor_1.jpg", 0.82, 0.73, false);
  expectPageEndsWhereItsPaperEnds("excerptor_2.jpg", 0.88, 0.86, false);
  expectPageEndsWhereItsPaperEnds("rapiddoc_book_01.jpg", 0.76, 0.68, false);
}

// Right-hand pages of paperbacks under a phone: beside the outer side the
// fore-edges of the sheets below the page show as a grey band, between the
// top sheet and a green cover, or between the top sheet and a dark desk
// under lamp light that leaves the page's edge brighter than its middle.
// The paper area took that band in as the page's paper (overlap with the
// marked page 0.89 and 0.94); the page now ends at the top sheet's edge,
// where the paper steps down from the page's level.
// Old arithmetic book's left pages on a dark ground, a strip of the facing
// page at their right: the page's own outline, no paper area, ran its outer
// side down the stacked page edges, and the page was ended at the facing
// page's gutter only. The edges' fine lines came out as a black band down
// the saved page's left side (24 % and 22 % of its outer twentieth black,
// overlap 0.94 and 0.96). On the second the outline leans out across the
// stack, which at the page's head runs narrower than the search for the top
// sheet's edge keeps clear of the side: it is sought again from a side
// moved out over the ground.
TEST(ClassicalFlattening, PageOfABookEndsAtItsTopSheetNotAtTheStackedEdgesBesideIt) {
  const std::vector<devset::Photo> set = devset::photos(devset::bookFolder());
  struct Case {
    const char* name;
    double overlap;
    bool savedSideClear;
  };
  for (const auto& [name, overlap, savedSideClear] :
       {Case{"excerptor_2.jpg", 0.94, false}, Case{"markups_sidenote_verse.jpg", 0.97, false},
        Case{"euler_rechenkunst_2.jpg", 0.975, true}, Case{"euler_rechenkunst_0.jpg", 0.975, true}}) {
    SCOPED_TRACE(name);
    const auto photo = std::find_if(set.begin(), set.end(), [&](const devset::Photo& p) { return p.name == name; });
    ASSERT_NE(photo, set.end());
    const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
    ASSERT_FALSE(image.empty());
    for (const bool automatic : {false, true}) {
      SCOPED_TRACE(automatic ? "automatic layout, single-page choice" : "single-page layout");
      const DetectionResult found = detectInLayout(image, automatic);
      const int kept = automatic ? devset::capturedPage(found, image.size()) : 0;
      ASSERT_TRUE(found.ok && kept >= 0) << found.message;
      const auto& q = found.pages[static_cast<size_t>(kept)].corners;
      EXPECT_GE(
          devset::polygonOverlap({q.begin(), q.end()}, {photo->corners.begin(), photo->corners.end()}, image.size()),
          overlap)
          << found.method;
      EXPECT_EQ(devset::inkBeyondGutter(image, {q.begin(), q.end()}, *photo), 0);
      EXPECT_EQ(devset::inkCutOff(image, {q.begin(), q.end()}, *photo), 0);
      EXPECT_NE(found.message.find("top sheet's edge"), std::string::npos) << found.message;
    }
    if (!savedSideClear) continue;
    expectSavedBorderClear(name);
  }
}

// An old law book's page, read from the book's outline beside its fold
// where no paper area stood out of the photo: its foot curls up off the
// dark board, and the outline, held at its corners, runs on below the
// curl. Only pages read from the paper area had such strips of desk painted
// as paper, so the saved black and white kept the board as a black band
// across its foot (12 % of the last twentieth black, 16 px deep).
TEST(ClassicalFlattening, ACurledFootLeavesNoBandOfTheBoardAcrossAPageReadFromTheBooksOutline) {
  expectSavedBorderClear("estor_rechtsgelehrsamkeit_832.jpg", Border::foot);
}

// A cookbook's left page photographed close, the frame cutting the book off
// just below it: between the page and the frame lie the tail edges of the
// sheets below, lit as brightly as the page, and the top sheet's edge, a
// fine dark line, deep by the gutter and faint at the outer corner. The
// paper area takes those edges for paper down to the frame, and the saved
// black and white kept the top sheet's edge as a black line across its foot
// (5 % of the last twentieth black).
TEST(ClassicalFlattening, APageTheFrameCutsOffJustBelowItEndsAtItsTopSheetsEdge) {
  expectSavedBorderClear("soviet_cookbook_22.jpg", Border::foot);
}

// A hardback spread lying open on a grey board, both pages whole, the
// stacked page edges and the blue cover board beside each outer side: the
// spread's own outline was split at its gutter, and the left page took in
// the stacked edges and the board down its outer side (overlap with the
// marked page 0.85), which came out as a dark band down the saved page. It
// now ends at its top sheet's edge, and so does the outline it is read
// within. A textbook spread photographed open under glass on a white
// ground (ndl_1029114), its paper area split at the gutter: beside the left
// page's outer side the stacked page edges draw a few fine grey lines, with
// the white ground beyond them. The split pages kept the sides the paper
// area gave them, out past the stack, and the saved black and white showed
// the lines as black dashes down the page's side (12 % to 23 % of the
// outer twentieth black); each page now ends at its top sheet's edge too.
// On the textbook page whose paper area's split took the desk beside it
// for the facing page, the outer side so found is the page's gutter, and
// moving it in to a "top sheet" would cut into the gutter's margin: it
// stays.
TEST(ClassicalFlattening, EachPageOfASpreadGivenWholeEndsAtItsTopSheet) {
  const std::vector<devset::Photo> set = devset::photos(devset::bookFolder());
  struct Case {
    const char* name;
    bool atTopSheet, onWhiteGround;
  };
  for (const auto& [name, atTopSheet, onWhiteGround] :
       {Case{"ndl_3048008_25.jpg", true, false}, Case{"ndl_1029114_5.jpg", true, true},
        Case{"ndl_1029114_8.jpg", true, true}, Case{"decapod_textbook_84_b.jpg", false, false}}) {
    SCOPED_TRACE(name);
    const auto photo = std::find_if(set.begin(), set.end(), [&](const devset::Photo& p) { return p.name == name; });
    ASSERT_NE(photo, set.end());
    const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
    ASSERT_FALSE(image.empty());
    const DetectionResult found = detectInLayout(image, true);
    const int kept = devset::capturedPage(found, image.size());
    ASSERT_TRUE(found.ok && kept >= 0) << found.message;
    const PageGeometry& page = found.pages[static_cast<size_t>(kept)];
    const auto& q = page.corners;
    const double width = cv::norm(photo->corners[1] - photo->corners[0]);
    EXPECT_EQ(found.message.find("top sheets' edges") != std::string::npos, atTopSheet) << found.message;
    if (!atTopSheet) {
      // The paper area's split: its gutter side stays at the gutter.
      for (const int i : {1, 2})
        EXPECT_LT(std::abs(q[i].x - photo->corners[i].x), 0.01 * width) << "corner " << i << ": " << found.message;
      continue;
    }
    EXPECT_GE(devset::polygonOverlap({q.begin(), q.end()}, {photo->corners.begin(), photo->corners.end()}, image.size()),
              0.94)
        << found.method;
    EXPECT_EQ(devset::inkCutOff(image, {q.begin(), q.end()}, *photo), 0);
    // The outline the page is read within ends there too, or the stacked
    // edges come back into the page saved.
    ASSERT_FALSE(page.outline.empty());
    for (const cv::Point2f& p : page.outline)
      EXPECT_GE(p.x, std::min(photo->corners[0].x, photo->corners[3].x) - 0.02 * width) << p;
    if (!onWhiteGround) continue;
    expectSavedBorderClear(name);
  }
}

// Moving a page's outer side in to where its top sheet's edge seems to be
// must give up none of its print: a page of a Japanese block-printed book
// carries its title down a column outside its ruled frame, which the fine
// lines of the stacked edges beside it run into, and a line found through
// that column cuts it. A side moved across the stack only, or out of the
// white ground onto the stack, gives nothing up; one moved a tenth of the
// page in, through the starts of its rows, does.
TEST(ClassicalFlattening, AnOuterSideMovedInIsRefusedWhereItWouldCutPrint) {
  const std::vector<devset::Photo> set = devset::photos(devset::bookFolder());
  const auto load = [&](const char* name) {
    const auto photo = std::find_if(set.begin(), set.end(), [&](const devset::Photo& p) { return p.name == name; });
    return photo == set.end() ? cv::Mat() : cv::imread(photo->file, cv::IMREAD_COLOR);
  };
  const auto inBy = [](Quad q, int side, double share) {
    const int o0 = side == 0 ? 0 : 1, o1 = side == 0 ? 3 : 2, i0 = side == 0 ? 1 : 0, i1 = side == 0 ? 2 : 3;
    q[static_cast<size_t>(o0)] += (q[static_cast<size_t>(i0)] - q[static_cast<size_t>(o0)]) * static_cast<float>(share);
    q[static_cast<size_t>(o1)] += (q[static_cast<size_t>(i1)] - q[static_cast<size_t>(o1)]) * static_cast<float>(share);
    return q;
  };
  // The pages of ndl_1029114_5: the left page as the paper area gave it,
  // out on the white ground past the stack, and where its top sheet ends.
  const cv::Mat textbook = load("ndl_1029114_5.jpg");
  ASSERT_FALSE(textbook.empty());
  const Quad paperArea = {cv::Point2f(147, 96), cv::Point2f(826, 88), cv::Point2f(837, 1129), cv::Point2f(173, 1136)};
  const Quad topSheet = {cv::Point2f(166, 96), cv::Point2f(826, 88), cv::Point2f(837, 1129), cv::Point2f(186, 1136)};
  EXPECT_FALSE(classical::movedSideCutsPrint(textbook, 1.0, 1.0, paperArea, topSheet, 0)) << "across the stack";
  EXPECT_TRUE(classical::movedSideCutsPrint(textbook, 1.0, 1.0, topSheet, inBy(topSheet, 0, 0.1), 0))
      << "through the rows' starts";
  // ndl_2568591_14's right page: its outer side and the line the fine-line
  // search finds through its title column.
  const cv::Mat titled = load("ndl_2568591_14.jpg");
  ASSERT_FALSE(titled.empty());
  const DetectionResult found = detectInLayout(titled, true);
  ASSERT_TRUE(found.ok && found.pages.size() == 2) << found.message;
  EXPECT_EQ(found.message.find("top sheets' edges"), std::string::npos) << found.message;
  // Sought as the detector seeks it, in the photo at its analysis size.
  const double s = static_cast<double>(devset::automaticCaptureConfig().analysisSize) / std::max(titled.cols, titled.rows);
  cv::Mat analysed;
  cv::resize(titled, analysed, cv::Size(), s, s, cv::INTER_AREA);
  PageGeometry right = found.pages[1];
  for (cv::Point2f& p : right.corners) p *= static_cast<float>(s);
  const Quad outer = right.corners;
  ASSERT_TRUE(classical::endPageAtTopSheet(analysed, right, 1)) << "no top sheet's edge found to refuse";
  EXPECT_GT(outer[1].x - right.corners[1].x, 0.01f * analysed.cols);
  EXPECT_TRUE(classical::movedSideCutsPrint(titled, 1.0 / s, 1.0 / s, outer, right.corners, 1)) << "through the title column";
}

// A cookbook page of small pale print whose right column runs uphill by
// 7 % once the page is flattened (its spread's paper area split, the page
// ended at its top sheet). Levelling brings the column level, but the
// measure, which broke its steep rows into pieces at their word gaps,
// finds fewer rows on the levelled page (61 of 70) and levelling was
// refused as though it had torn rows apart. The rows it finds are as long
// in all as before: pieces joined again, and the column is levelled.
TEST(ClassicalFlattening, APaleColumnRunningUphillIsLevelledThoughItsBrokenRowsJoin) {
  devset::Row row;
  cv::Mat saved;
  ASSERT_NO_FATAL_FAILURE(
      captureSaved(std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard", "soviet_cookbook_30.jpg", row, saved));
  const TextFlatness flat = measureTextFlatness(row.flat);
  EXPECT_LT(flat.tiltP90, 2.0) << row.geometryNote;
  EXPECT_NE(row.geometryNote.find("row levelling: "), std::string::npos) << row.geometryNote;
}

// A yellowed cookbook page under a lamp, its facing page's strip at the
// left: beside its outer side the fore-edges of the sheets below show as a
// band lit nearly as brightly as the page, grey on its peach paper, before
// the cover's dark edge. The band's grey steps down by less than the top
// sheet's edge asks, and the side stayed out at the photo's edge with the
// band, the cover's edge and the desk (overlap 0.88). The fine lines each
// sheet's edge draws now end it at the top sheet. Lines printed down a
// margin of plain paper (the band painted over in the page's colour, two
// rules drawn on it) leave the side where it was.
TEST(ClassicalFlattening, AnAgedPageEndsAtItsTopSheetWhereTheForeEdgesAreLitAsBrightly) {
  const std::optional<devset::Photo> photo =
      devset::photo(std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard", "soviet_cookbook_129.jpg");
  ASSERT_TRUE(photo);
  const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
  ASSERT_FALSE(image.empty());
  cv::Mat ruled = image.clone();
  const cv::Scalar paper = cv::mean(image(cv::Rect(1230, 400, 60, 200)));
  const std::vector<cv::Point> band = {{1300, 0}, {1345, 0}, {1400, image.rows - 1}, {1328, image.rows - 1}};
  cv::fillPoly(ruled, std::vector<std::vector<cv::Point>>{band}, paper);
  const cv::Point2f rule[2][2] = {{{1318, 0}, {1350, image.rows - 1.f}}, {{1330, 0}, {1370, image.rows - 1.f}}};
  for (const auto& r : rule) cv::line(ruled, r[0], r[1], paper * 0.75, 2);
  const double width = cv::norm(photo->corners[1] - photo->corners[0]);
  const auto ruleAt = [&](float y) { return rule[1][0].x + (rule[1][1].x - rule[1][0].x) * y / (image.rows - 1.f); };
  for (const bool painted : {false, true}) {
    SCOPED_TRACE(painted ? "the band painted over, two rules drawn on it" : "as photographed");
    const DetectionResult found = detectInLayout(painted ? ruled : image, true);
    const int kept = devset::capturedPage(found, image.size());
    ASSERT_TRUE(found.ok && kept >= 0) << found.message;
    const auto& q = found.pages[static_cast<size_t>(kept)].corners;
    for (const int i : {1, 2}) {
      if (painted) {
        EXPECT_GE(q[i].x, ruleAt(q[i].y) - 1.0f) << "corner " << i << ": " << found.message;
      } else {
        EXPECT_LT(std::abs(q[i].x - photo->corners[i].x), 0.015 * width) << "corner " << i << ": " << found.message;
      }
    }
    if (!painted) {
      EXPECT_NE(found.message.find("top sheet's edge"), std::string::npos) << found.message;
      EXPECT_EQ(devset::inkCutOff(image, {q.begin(), q.end()}, *photo), 0);
    }
  }
}

// A paperback page held up in the hand in front of a yellow box, its
// facing page's strip at the left: the page bends away into the shade of
// the hand while the fore-edges of the sheets below it, down its outer
// side, face the light and show as a white band, brighter than the page.
// Neither a step down nor fine dark lines mark the top sheet's edge there,
// and the side stayed out past the band (overlap 0.90), which the saved
// page kept as a speckled strip down its outer side. The step up from the
// page to the lit edges now ends it at the top sheet. The band painted over
// in the page's own grey leaves no such step: the side stays out there.
TEST(ClassicalFlattening, AHeldPageEndsAtItsTopSheetWhereTheForeEdgesAreLitBrighterThanThePage) {
  const std::optional<devset::Photo> photo =
      devset::photo(std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard", "booksnap_vineland_217_box.jpg");
  ASSERT_TRUE(photo);
  const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
  ASSERT_FALSE(image.empty());
  // The band between the top sheet's edge and the box, in the photo.
  const float rows = image.rows - 1.f;
  const cv::Point2f inner[2] = {{1058, 0}, {1101, rows}}, outer[2] = {{1093, 0}, {1118, rows}};
  const auto at = [&](const cv::Point2f (&side)[2], float y) { return side[0].x + (side[1].x - side[0].x) * y / rows; };
  cv::Mat painted = image.clone();
  const std::vector<cv::Point> band = {inner[0], outer[0], outer[1], inner[1]};
  cv::fillPoly(painted, std::vector<std::vector<cv::Point>>{band}, cv::mean(image(cv::Rect(950, 1100, 60, 200))));
  const double width = cv::norm(photo->corners[1] - photo->corners[0]);
  for (const bool lit : {true, false}) {
    SCOPED_TRACE(lit ? "as photographed" : "the band painted in the page's grey");
    const DetectionResult found = detectInLayout(lit ? image : painted, true);
    const int kept = devset::capturedPage(found, image.size());
    ASSERT_TRUE(found.ok && kept >= 0) << found.message;
    const auto& q = found.pages[static_cast<size_t>(kept)].corners;
    for (const int i : {1, 2}) {
      if (lit) {
        EXPECT_LT(std::abs(q[i].x - at(inner, q[i].y)), 0.015 * width) << "corner " << i << ": " << found.message;
      } else {
        EXPECT_GE(q[i].x, at(outer, q[i].y) - 0.015 * width) << "corner " << i << ": " << found.message;
      }
    }
    EXPECT_EQ(found.message.find("top sheet's edge") != std::string::npos, lit) << found.message;
  }
  const DetectionResult found = detectInLayout(image, true);
  const auto& q = found.pages[static_cast<size_t>(devset::capturedPage(found, image.size()))].corners;
  EXPECT_GE(devset::polygonOverlap({q.begin(), q.end()}, {photo->corners.begin(), photo->corners.end()}, image.size()),
            0.92);
}

// The same held page with the photo moved by a pixel and coded again: its
// lines bow by 1.26 character heights instead of 1.19, and a limit of 1.25
// on that bow, meant to keep a curled page's fits from turning it, left its
// top on the box at the photo's top edge (the saved page 0.93 by the ruler
// against 0.31). Its lines still meet in one point, so its top and bottom
// are turned to them as before.
TEST(ClassicalFlattening, AHeldPageWhoseLinesBowMoreThanACharacterIsStillTurnedToThem) {
  const std::optional<devset::Photo> photo =
      devset::photo(std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard", "booksnap_vineland_217_box.jpg");
  ASSERT_TRUE(photo);
  const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
  ASSERT_FALSE(image.empty());
  std::vector<uchar> coded;
  cv::imencode(".jpg", image(cv::Rect(1, 1, image.cols - 1, image.rows - 1)), coded, {cv::IMWRITE_JPEG_QUALITY, 95});
  const cv::Mat moved = cv::imdecode(coded, cv::IMREAD_COLOR);
  std::array<cv::Point2f, 4> marked = photo->corners;
  for (auto& c : marked) c -= cv::Point2f(1.f, 1.f);
  for (const auto& [what, frame, corners] :
       {std::tuple<const char*, const cv::Mat&, std::array<cv::Point2f, 4>>{"as photographed", image, photo->corners},
        {"moved by a pixel", moved, marked}}) {
    SCOPED_TRACE(what);
    const DetectionResult found = detectInLayout(frame, true);
    const int kept = devset::capturedPage(found, frame.size());
    ASSERT_TRUE(found.ok && kept >= 0) << found.message;
    const auto& q = found.pages[static_cast<size_t>(kept)].corners;
    EXPECT_NE(found.message.find("turned to its printed lines"), std::string::npos) << found.message;
    // The top's outer corner on the page, not on the box above it.
    EXPECT_GT(q[0].y, 0.5f * corners[0].y) << found.message;
    EXPECT_GE(devset::polygonOverlap({q.begin(), q.end()}, {corners.begin(), corners.end()}, frame.size()), 0.9);
  }
}

// Single pages held open over a pale desk, each one's outer side at the
// left: a cream paperback page on a grey speckled worktop as bright as its
// paper, and a page held up in the shade of the hand beside its fore-edges,
// which face the light. The paper area ran the outer side at a slant over
// the worktop and the fore-edges, out to 19% of the page's width at its top
// (overlap with the marked page 0.88 and 0.75), and the saved pages kept
// a strip of speckled worktop and of stacked edges down that side. Neither
// steps in grey to the page; both step in colour. The side now ends at the
// page's edge, at the photo's own size and twice it (where the worktop's
// page is framed less closely at its top and foot).
TEST(ClassicalFlattening, APagesOuterSideEndsWhereTheColourStepsToItsPaper) {
  for (const auto& [folder, name, overlap] : std::vector<std::tuple<const char*, const char*, double>>{
           {"openbook", "booksnap_untergeher_158.jpg", 0.95}, {"openbook_hard", "booksnap_guns_of_august_86.jpg", 0.81}}) {
    SCOPED_TRACE(name);
    const std::vector<devset::Photo> set =
        devset::photos(std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/" + folder);
    const auto photo = std::find_if(set.begin(), set.end(), [&](const devset::Photo& p) { return p.name == name; });
    ASSERT_NE(photo, set.end());
    const cv::Mat photographed = cv::imread(photo->file, cv::IMREAD_COLOR);
    ASSERT_FALSE(photographed.empty());
    const double width = cv::norm(photo->corners[1] - photo->corners[0]);
    // The marked outer side, as a line.
    const cv::Point2f a = photo->corners[0], b = photo->corners[3];
    const auto offSide = [&](const cv::Point2f& p) {
      return std::abs((b - a).cross(p - a)) / cv::norm(b - a);
    };
    for (const int scale : {1, 2}) {
      SCOPED_TRACE(scale == 1 ? "as photographed" : "enlarged twice");
      cv::Mat image = photographed;
      if (scale == 2) {
        cv::resize(photographed, image, {}, 2.0, 2.0, cv::INTER_CUBIC);
        std::vector<uchar> coded;
        cv::imencode(".jpg", image, coded, {cv::IMWRITE_JPEG_QUALITY, 92});
        image = cv::imdecode(coded, cv::IMREAD_COLOR);
      }
      const DetectionResult found = detectInLayout(image, true);
      const int kept = devset::capturedPage(found, image.size());
      ASSERT_TRUE(found.ok && kept >= 0) << found.message;
      std::array<cv::Point2f, 4> q = found.pages[static_cast<size_t>(kept)].corners;
      for (cv::Point2f& p : q) p *= 1.0f / static_cast<float>(scale);
      for (const int i : {0, 3}) EXPECT_LT(offSide(q[i]), 0.05 * width) << "corner " << i << ": " << found.message;
      if (scale == 1)
        EXPECT_GE(devset::polygonOverlap({q.begin(), q.end()}, {photo->corners.begin(), photo->corners.end()},
                                         photographed.size()),
                  overlap);
      EXPECT_EQ(devset::inkCutOff(photographed, {q.begin(), q.end()}, *photo), 0);
    }
  }
}

// Camera photos of open books as a larger camera takes them: here the
// photos enlarged to twice their size and coded as JPEG (8-10 MP, as a
// document camera gives them). Each page must be framed as at its own size.
// - A textbook spread on a wooden desk, the left page marked. Enlarged, a
//   knot in the desk's grain beside the right page passed for its print, the
//   right page's outer side was carried out over the desk to clear it, and
//   the right page, now the larger, was kept (overlap with the marked page
//   0). A lone mark beyond the side is no print the side cuts.
// - A cookbook spread under a lamp, the left page marked. Enlarged, the
//   paper's end, read where the lamp's light falls off over the page's foot,
//   moved its bottom up into its last lines and its page number (276 marks
//   left out). An end moved in across the print goes back to where the
//   paper area had it.
// - A cookbook spread filling the frame under a lamp, the left page marked.
//   Enlarged, the paper area's left side fell further in, where the lamp's
//   light falls off across the left page, and cut its first letters; the
//   right page ran on over the stacked fore-edges to the frame. Both pages
//   ran off the frame at all four corners, the right one 1.33 times the
//   larger, and that was taken as the page photographed (overlap 0.01).
//   Where the frame cuts both pages alike, their sizes are the frame's and
//   the light's: only a far larger page is the one photographed, and both
//   pages are framed before one is chosen. The left page's side, which the
//   paper's end left a little below the frame's top, is then moved out
//   clear of its print.
// - A cookbook spread of the same book, the left page marked. Enlarged, the
//   left page's paper, curling up to the gutter into the lamp's light,
//   stepped up in brightness down the margin between its text and the fold,
//   and the spread was split there, inside the left page: the right page,
//   now the larger, was kept (overlap 0.05). A step with the fold running
//   down beside it, only paper between, lies within a page.
// - A German paperback open on a tiled floor, its light thin serif print
//   falling apart into strokes. Enlarged, the print's glyphs read a pixel
//   short, the letters' stems passed for words running down, and the spread
//   was taken for a page lying turned; the grained paper area, the whole
//   frame, then stood for it (overlap 0.16).
// - A cookbook spread of the same book, pictures and two columns of print
//   on each page, the left page marked. Enlarged, a lane between the lines'
//   ends of the right page's columns opened at the steepest slant sought,
//   and the spread was cut there as at the blank column between the pages'
//   text (overlap 0.58). A gutter between two pages' text shows at several
//   slants.
// - A paperback held open by a hand on a light wooden desk as pale as its
//   paper, dark clothes below, the right page marked. Enlarged, the right
//   page's block of print closed into one solid shape and was taken for the
//   sheet (overlap 0.53, its running head and its last lines cut). A block
//   with print along every side is no sheet; the book is the region above
//   the dark ground that holds it, as at the photo's own size, where the
//   smaller print never closed into a block. The thumb over the top of its
//   gutter cut that corner off the page's region, and the quad enclosing
//   it leaned across the cut, out onto the desk and over the facing page
//   (overlap 0.87 at its own size, 0.91 enlarged). The page's sides run on
//   past a thumb's cut meet at its corner.
// - A paperback page held open by its foot over a box, its paper grained.
//   Read thinned, as a speckled counter's smooth spots are where they carry
//   the paper out over it, the page's own smooth spots parted it, and
//   enlarged the page was taken for one lying turned (overlap 0.31). Its
//   grain gives fewer stray spots than a band of counter does. The fingers
//   under its foot leave four marks out at both sizes.
// - An old cookbook spread under a lamp on its cover board, the left page
//   marked. Enlarged, the paper area's corner at the page's foot rose over
//   the page number, and the foot, cutting no line of the text, was left
//   there: the number was lost (2 marks). An end that cuts no line is
//   carried out over a page number or running head a line or two beyond
//   the print, on the page's own paper. Enlarged twice and coded as JPEG
//   92, its top and outer side still take in the cover board and the
//   stacked edges (overlap 0.77), hence the lower bound.
TEST(ClassicalFlattening, APageIsFramedAlikeInAPhotoTwiceAsLarge) {
  const std::string real = std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/";
  struct Case {
    std::string folder;
    const char* name;
    double overlap = 0.9;
    int cut = 0;  // marks the page may leave out: fingers under its foot
  };
  for (const auto& [folder, name, least, cut] : std::vector<Case>{
           {devset::bookFolder(), "decapod_textbook_84_b.jpg"},
           {devset::bookFolder(), "soviet_cookbook_240.jpg"},
           {real + "openbook_hard", "soviet_cookbook_84.jpg"},
           {real + "openbook_hard", "soviet_cookbook_34.jpg"},
           {real + "openbook_hard", "textfairy_tiled_floor_152.jpg"},
           {real + "openbook_hard", "soviet_cookbook_30.jpg"},
           {real + "openbook_hard", "textfairy_nom_de_plume_199.jpg", 0.94},
           {real + "openbook_hard", "booksnap_vineland_217_box.jpg", 0.9, 4},
           {real + "openbook_hard", "soviet_cookbook_20.jpg", 0.75}}) {
    const std::vector<devset::Photo> set = devset::photos(folder);
    for (const int scale : {1, 2}) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(scale) + "x");
      const auto photo = std::find_if(set.begin(), set.end(), [&](const devset::Photo& p) { return p.name == name; });
      ASSERT_NE(photo, set.end());
      const cv::Mat original = cv::imread(photo->file, cv::IMREAD_COLOR);
      ASSERT_FALSE(original.empty());
      cv::Mat image = original;
      devset::Photo marked = *photo;
      if (scale != 1) {
        // Enlarged, then coded as the camera's JPEG frames are.
        cv::resize(original, image, cv::Size(), scale, scale, cv::INTER_CUBIC);
        std::vector<uchar> coded;
        ASSERT_TRUE(cv::imencode(".jpg", image, coded, {cv::IMWRITE_JPEG_QUALITY, 92}));
        image = cv::imdecode(coded, cv::IMREAD_COLOR);
        for (auto& c : marked.corners) c *= static_cast<float>(scale);
        for (auto& g : marked.gutter) g *= static_cast<float>(scale);
      }
      expectFramedAsMarked(image, marked, least, false, cut);
    }
  }
}

// The photo brought to `scale` of its size, or to `rows` rows where given
// (reduced by area, enlarged cubically), and coded again as JPEG: its page
// is framed as marked, none of its print cut, none beyond its gutter. With
// `first` below 1 the photo is first reduced to that share of its size and
// coded at `firstQuality`, as a smaller camera's photo is before it is
// brought to the frame's size.
void expectFramedAlikeCodedAgain(const std::string& folder, const char* name, double scale, int rows, int quality,
                                 double least, double first = 1.0, int firstQuality = 95) {
  const std::vector<devset::Photo> set = devset::photos(folder);
  const auto photo = std::find_if(set.begin(), set.end(), [&](const devset::Photo& p) { return p.name == name; });
  ASSERT_NE(photo, set.end());
  cv::Mat original = cv::imread(photo->file, cv::IMREAD_COLOR);
  ASSERT_FALSE(original.empty());
  const auto coded = [](const cv::Mat& image, int q) {
    std::vector<uchar> bytes;
    EXPECT_TRUE(cv::imencode(".jpg", image, bytes, {cv::IMWRITE_JPEG_QUALITY, q}));
    return cv::imdecode(bytes, cv::IMREAD_COLOR);
  };
  if (first != 1.0) {
    cv::resize(original, original, cv::Size(), first, first, cv::INTER_AREA);
    original = coded(original, firstQuality);
  }
  if (rows > 0) scale = static_cast<double>(rows) / original.rows;
  cv::Mat image = original.clone();
  if (scale != 1.0) cv::resize(original, image, cv::Size(), scale, scale, scale < 1.0 ? cv::INTER_AREA : cv::INTER_CUBIC);
  image = coded(image, quality);
  devset::Photo marked = *photo;
  for (auto& c : marked.corners) c *= static_cast<float>(first * scale);
  for (auto& g : marked.gutter) g *= static_cast<float>(first * scale);
  expectFramedAsMarked(image, marked, least, true);
}

// The same photos coded again as JPEG, as another camera's frames are, and
// from a camera a quarter or half smaller (reduced, then coded). Each page
// must be framed as at its own size.
// - A cookbook spread filling the frame, cut by it at the top, the left page
//   marked. The region's corners on the frame's cut skew its quad; at its
//   own size the gutter found in that skewed view leaned, and was looked for
//   again upright. Smaller, the blank column between the pages' text was
//   not found in the skewed view, no gutter showed there at all, and the
//   whole spread was kept as one page (overlap 0.48). A region the frame
//   cuts is looked at in its upright box where its own view shows no gutter.
// - A folded form lying at 45 degrees on a stone floor, light grey print.
//   Smaller, its print read as specks (glyphs of 5 px against 10), the
//   words never formed, and the strokes of the sheet's rim along the view
//   passed for its lines: the form was taken for a spread and split at a
//   fold (overlap 0.59). Print read as specks is read again lighter.
// - A cookbook page with a picture at its top and a strip of the facing
//   page beside its gutter. Coded again, the crease between the two pages'
//   print agreed in five bands of rows instead of six, and the page kept
//   the facing strip (overlap 0.78). Five serve where no side has six and
//   twice the facing print shows beyond them.
// - A poem's page curling away from the camera, no facing page beside it,
//   its lines' ragged starts lined up in five bands. With five bands
//   serving on the facing print one side needs, they passed for a crease
//   and the page was ended there, through its lines' first letters (17
//   marks of print left out).
// - A paperback page held open by its foot over a pale speckled counter.
//   Smaller, more of the counter's speckle read smooth, and the paper area
//   ran out over the counter above the page in a band a fifth of the page
//   high (overlap 0.56 and 0.67). Small smooth spots away from the paper
//   and from print no longer bridge it. At half its size the counter's
//   spots run together into patches larger than the closing, and the band
//   came back (0.73) until only patches of a two-hundredth of the frame
//   counted as paper. Those patches still touched one another and the page
//   by threads a few pixels wide, and a band of the counter above the page
//   and at its side stayed in (0.82) until the paper was also read from its
//   smooth surface thinned. At 3/4 the band the spots leave is narrower and
//   the page is not read thinned; its foot takes in a band of the fingers
//   holding it, hence the lower bar there.
// - Two cookbook spreads filling the frame, pictures and two columns of
//   light print on each page, the left page marked. Smaller, the print
//   enlarged to the spread's view is soft: the right page's first column
//   of text read too faintly to be print and too inked to be blank, or the
//   left page's picture column and its text drew apart, and no gap between
//   the pages was found; the whole spread was kept as one page (overlap
//   0.40 to 0.44). Where no gap shows, the print is read again lighter.
// - A cookbook page with a strip of the facing page at its left, the fold
//   only a crease in the blank column between the two pages' print.
//   Smaller, the facing page's print, curving away, read too softly to be
//   print in most bands of rows, no crease was found, and the page kept
//   the strip (overlap 0.81 at 3/4 and 0.77 at 1/2). Where no crease
//   shows, the print is read again lighter.
// - A cookbook spread on a pale desk, photographs and two columns on each
//   page, the left page marked. Coded again, the spine traced in its paper
//   area's askew view ran from the fold into the facing page's first
//   column, leaning by a seventh, and the facing page was kept (overlap
//   0.00). A trace leaning by more than a tenth gives way to the print gap
//   of the region's upright box, where that gap stands upright.
// - An old cookbook spread under a lamp on its cover board, a thin stack of
//   page edges at the left, the left page marked. At its own coding the
//   paper area is held to the book's rim before it is split; coded again,
//   its fold showed first and that step was passed by: the left page kept
//   the board and the stacked edges down its side and a band of the board
//   above it (overlap 0.78), black bands in black and white. A spread found
//   by its fold is held to the book's rim too.
TEST(ClassicalFlattening, APageIsFramedAlikeInAPhotoCodedAgainOrSmaller) {
  const std::string hard = std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard";
  struct Case {
    std::string folder;
    const char* name;
    double scale;
    int quality;
    double least;
  };
  for (const auto& [folder, name, scale, quality, least] :
       std::vector<Case>{{hard, "soviet_cookbook_394.jpg", 0.75, 80, 0.85},
                         {hard, "soviet_cookbook_394.jpg", 0.75, 97, 0.85},
                         {hard, "inv3d_09874_fewfold.jpg", 0.75, 80, 0.85},
                         {hard, "inv3d_09874_fewfold.jpg", 0.75, 97, 0.85},
                         {hard, "soviet_cookbook_129.jpg", 1.0, 80, 0.85},
                         {hard, "soviet_cookbook_129.jpg", 1.0, 92, 0.85},
                         {hard, "soviet_cookbook_129.jpg", 0.75, 97, 0.85},
                         {hard, "soviet_cookbook_129.jpg", 0.75, 80, 0.85},
                         {hard, "soviet_cookbook_129.jpg", 0.5, 90, 0.85},
                         {devset::bookFolder(), "pyreform_G38J5.jpg", 0.75, 97, 0.85},
                         {devset::bookFolder(), "booksnap_untergeher_158.jpg", 0.75, 80, 0.78},
                         {devset::bookFolder(), "booksnap_untergeher_158.jpg", 0.75, 97, 0.78},
                         {devset::bookFolder(), "booksnap_untergeher_158.jpg", 0.5, 90, 0.85},
                         {hard, "soviet_cookbook_34.jpg", 0.75, 80, 0.85},
                         {hard, "soviet_cookbook_34.jpg", 0.5, 90, 0.85},
                         {hard, "soviet_cookbook_314.jpg", 0.5, 90, 0.85},
                         {hard, "soviet_cookbook_30.jpg", 1.0, 80, 0.85},
                         {hard, "soviet_cookbook_20.jpg", 1.0, 80, 0.87}}) {
    ASSERT_TRUE(scale == 1.0 || scale == 0.75 || scale == 0.5);
    SCOPED_TRACE(std::string(name) + (scale == 1.0 ? " at its own size" : scale == 0.75 ? " at 3/4" : " at 1/2") +
                 ", JPEG quality " + std::to_string(quality));
    expectFramedAlikeCodedAgain(folder, name, scale, 0, quality, least);
  }
}

// Photos brought to a camera frame's height (1080: reduced by area,
// enlarged cubically) and coded again as JPEG, as a 1080 camera gives them.
// - An old cookbook spread filling the frame under a warm lamp, its left
//   page marked. The light beyond the book's top is clipped flat white,
//   and each page's paper warms by degrees toward its outer edge, yellower
//   and a shade darker than its middle. The paper's end, read by the
//   page's middle colour, moved the left page's outer side in over a third
//   of the page, through its print: the step asked of a side where the
//   paper begins is waived beside a clipped board, and was waived here for
//   every side, though what this side gave up was the page's own unclipped
//   paper. So narrowed, the left page lost to the right one as the page
//   kept (overlap 0.01). The step is now waived only for a side giving up
//   mostly the clipped board.
// - A curled invoice lying alone on a stone floor, its print in tables and
//   bars. With the print of a page's side read lighter to find the crease
//   beside a facing page's strip (see above), its bars' ends passed for a
//   facing page's print, and its side was cut through the bar at its foot
//   (5 marks of its print), until the lighter reading asked for twice the
//   facing print.
// - The folded form on the stone floor (see above), from a camera a quarter
//   smaller (reduced, coded as JPEG 97), brought to the frame's height and
//   coded as JPEG 97 again: its
//   light print read in glyphs of 6 px against 10, just above specks, and
//   the sheet's rim again passed for its lines; taken for a spread split at
//   a fold, it kept one third of the form (overlap 0.59, 76 marks of its
//   print cut). Glyphs that small are read again lighter as well.
TEST(ClassicalFlattening, APageIsFramedAlikeInAPhotoFittedToA1080Frame) {
  const std::string real = std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/";
  struct Case {
    std::string folder;
    const char* name;
    double first;  // the share of its size the photo is first reduced to, coded as JPEG 97
    int quality;
    double least;
  };
  for (const auto& [folder, name, first, quality, least] :
       std::vector<Case>{{real + "openbook_hard", "soviet_cookbook_394.jpg", 1.0, 95, 0.87},
                         {real + "book", "inv3d_12117_curled_bright.jpg", 1.0, 95, 0.9},
                         {real + "openbook_hard", "inv3d_09874_fewfold.jpg", 0.75, 97, 0.87}}) {
    SCOPED_TRACE(std::string(name) + (first == 1.0 ? "" : " from a photo a quarter smaller"));
    expectFramedAlikeCodedAgain(folder, name, 1.0, 1080, quality, least, first, 97);
  }
}

// A photo smaller than the camera's frame comes scaled to the frame's height
// and set between black bars, as the simulated camera sends it at 1920 x
// 1080. The page is framed as it is in the photo alone. Before, the bars'
// straight inner edges were taken for the sides of the pages: the cookbook
// spread and the Japanese vertical-print spread kept the facing page
// (overlap 0.01 and 0.00), the folded letter took in the desk (0.76), and
// the paperback page held in the hand kept the bar's edge as its side
// (0.69). A small photo, enlarged to the frame's height, is read as a larger
// photo is: the paperback page on the pale desk is framed as its photo
// enlarged 2x is (see above; 0.53 before, 0.90 while its quad leaned across
// the thumb's cut). The paperback page on a marble
// table, this small, showed the marble's veins as lone wide marks beside
// its outer side; taken for print the side cut, they carried that side out
// to the photo's edge (0.70). The paperback page on the pale speckled
// counter took in a band of the counter above it (0.60; see above).
// A camera codes the frame, bars and all, as JPEG. A paperback held up in
// the hand with a quarter of the facing page beside it, so coded, kept that
// strip (overlap 0.60, 327 marks of the facing print taken in): the facing
// page's print, curving away, came in glyphs of 9 px against the page's 12,
// and the page's larger print, run together into fewer marks, no longer
// outnumbered the strip's enough to tell the page from it.
TEST(ClassicalFlattening, APhotoBetweenTheFramesBlackBarsIsFramedAsOnItsOwn) {
  const std::string real = std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/";
  const cv::Size frameSize(1920, 1080);
  struct Case {
    std::string folder;
    const char* name;
    int cut;      // marks of print the page cuts at the photo's own size
    int quality;  // the frame coded as JPEG at this quality; 0: as sent
    double least;
  };
  for (const auto& [folder, name, cut, quality, least] :
       std::vector<Case>{{real + "openbook_hard", "soviet_cookbook_394.jpg", 0, 0, 0.87},
                         {devset::bookFolder(), "ndl_3508165_12.jpg", 2, 0, 0.87},
                         {real + "openbook_hard", "inv3d_09874_fewfold.jpg", 0, 0, 0.87},
                         {real + "openbook_hard", "textfairy_hippos_tale_199.jpg", 0, 0, 0.87},
                         {real + "openbook_hard", "textfairy_nom_de_plume_199.jpg", 0, 0, 0.94},
                         {real + "openbook_hard", "booksnap_giovanni_82.jpg", 0, 0, 0.87},
                         {devset::bookFolder(), "booksnap_untergeher_158.jpg", 0, 0, 0.87},
                         {real + "openbook_hard", "booksnap_vermessung_spread.jpg", 1, 95, 0.78}}) {
    SCOPED_TRACE(name);
    const std::vector<devset::Photo> set = devset::photos(folder);
    const auto photo = std::find_if(set.begin(), set.end(), [&](const devset::Photo& p) { return p.name == name; });
    ASSERT_NE(photo, set.end());
    const cv::Mat original = cv::imread(photo->file, cv::IMREAD_COLOR);
    ASSERT_FALSE(original.empty());
    const double scale = std::min(static_cast<double>(frameSize.width) / original.cols,
                                  static_cast<double>(frameSize.height) / original.rows);
    const cv::Size inner(static_cast<int>(std::lround(original.cols * scale)),
                         static_cast<int>(std::lround(original.rows * scale)));
    const cv::Point2f at(static_cast<float>((frameSize.width - inner.width) / 2),
                         static_cast<float>((frameSize.height - inner.height) / 2));
    cv::Mat frame(frameSize, CV_8UC3, cv::Scalar::all(0));
    cv::resize(original, frame(cv::Rect(cv::Point(at), inner)), inner, 0, 0,
               scale < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
    if (quality > 0) {
      std::vector<uchar> coded;
      ASSERT_TRUE(cv::imencode(".jpg", frame, coded, {cv::IMWRITE_JPEG_QUALITY, quality}));
      frame = cv::imdecode(coded, cv::IMREAD_COLOR);
    }
    devset::Photo marked = *photo;
    const cv::Point2f by(static_cast<float>(inner.width) / original.cols,
                         static_cast<float>(inner.height) / original.rows);
    for (auto& c : marked.corners) c = {c.x * by.x + at.x, c.y * by.y + at.y};
    for (auto& g : marked.gutter) g = {g.x * by.x + at.x, g.y * by.y + at.y};

    const DetectionResult found = detectInLayout(frame, true);
    const int kept = devset::capturedPage(found, frame.size());
    ASSERT_TRUE(found.ok && kept >= 0) << found.message;
    EXPECT_EQ(found.sourceSize, frameSize);
    const auto& q = found.pages[static_cast<size_t>(kept)].corners;
    const std::vector<cv::Point2f> outline(q.begin(), q.end());
    EXPECT_GE(devset::polygonOverlap(outline, {marked.corners.begin(), marked.corners.end()}, frame.size()), least)
        << found.message;
    EXPECT_LE(devset::inkCutOff(frame, outline, marked), cut) << found.message;
    if (!marked.gutter.empty()) EXPECT_EQ(devset::inkBeyondGutter(frame, outline, marked), 0) << found.message;
  }
}

// The single page kept of a spread the paper area gave whole has its side
// at the gutter where the split put it; the page's paper there, shaded along
// the fold, moved that side in towards the page's middle.
// - A Chinese paperback on a cluttered desk, curling strongly into the
//   gutter, its right page kept: the left side moved in by some fifty pixels
//   (overlap with the marked page 0.79).
// - A cookbook spread under a lamp, both pages whole, no dark fold between
//   them, the photo enlarged to twice its size: the left page's right side
//   moved in by a quarter of the page and cut off its right column.
TEST(ClassicalFlattening, APageKeptOfASpreadKeepsTheSideTheSplitGaveItAtTheGutter) {
  const std::vector<devset::Photo> set = devset::photos(devset::bookFolder());
  const auto named = [&](const char* name) {
    return std::find_if(set.begin(), set.end(), [&](const devset::Photo& p) { return p.name == name; });
  };
  {
    SCOPED_TRACE("rapiddoc_book_01.jpg");
    const auto photo = named("rapiddoc_book_01.jpg");
    ASSERT_NE(photo, set.end());
    const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
    ASSERT_FALSE(image.empty());
    const DetectionResult found = detectInLayout(image, true);
    const int kept = devset::capturedPage(found, image.size());
    ASSERT_TRUE(found.ok && kept >= 0) << found.message;
    const auto& q = found.pages[static_cast<size_t>(kept)].corners;
    const std::vector<cv::Point2f> outline(q.begin(), q.end());
    EXPECT_GE(devset::polygonOverlap(outline, {photo->corners.begin(), photo->corners.end()}, image.size()), 0.83)
        << found.message;
    EXPECT_EQ(devset::inkCutOff(image, outline, *photo), 0) << found.message;
  }
  {
    SCOPED_TRACE("soviet_cookbook_240.jpg at 2x");
    const auto photo = named("soviet_cookbook_240.jpg");
    ASSERT_NE(photo, set.end());
    cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
    ASSERT_FALSE(image.empty());
    cv::resize(image, image, cv::Size(), 2, 2, cv::INTER_CUBIC);
    const DetectionResult found = detectInLayout(image, true);
    const int kept = devset::capturedPage(found, image.size());
    ASSERT_TRUE(found.ok && kept >= 0) << found.message;
    const auto& q = found.pages[static_cast<size_t>(kept)].corners;
    const double width = 2.0 * cv::norm(photo->corners[1] - photo->corners[0]);
    for (const int i : {1, 2})
      EXPECT_LT(std::abs(q[i].x - 2.0f * photo->corners[i].x), 0.025 * width) << "corner " << i << ": " << found.message;
  }
}

// A cookbook spread under a warm lamp on a white ground that reaches the
// photo's top and bottom edges beside the book: the paper area's corner fit
// ran the left page's outer side from the photo's top left corner down
// across the page, past the stacked page edges at the top and through the
// last lines of the left column and the page number at the bottom (overlap
// 0.87 in the Book module's capture; in the live preview's frame 0.78, the
// page leaving 18 marks of its print out). The side now follows the top
// sheet's edge and leaves none of the page's print out; in the preview's
// frame, where the top sheet's edge is a pixel's step, it clears the print
// but takes in some of the stacked edges (0.87).
TEST(ClassicalFlattening, PageOfASpreadKeepsThePrintItsOuterSideRanThrough) {
  const std::vector<devset::Photo> set = devset::photos(devset::bookFolder());
  const auto photo =
      std::find_if(set.begin(), set.end(), [](const devset::Photo& p) { return p.name == "soviet_cookbook_306.jpg"; });
  ASSERT_NE(photo, set.end());
  const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
  ASSERT_FALSE(image.empty());
  // The frame the live preview hands the detector, 640 wide; the marked
  // page scaled with it.
  devset::Photo preview = *photo;
  const cv::Mat small = devset::previewCopy(image);
  const float fx = static_cast<float>(small.cols) / image.cols, fy = static_cast<float>(small.rows) / image.rows;
  for (auto& c : preview.corners) c = cv::Point2f(c.x * fx, c.y * fy);
  for (auto& g : preview.gutter) g = cv::Point2f(g.x * fx, g.y * fy);
  // The top sheet's edge gone: the stacked page edges painted over in the
  // page's own paper. The side still clears the print, out where the paper
  // ends at the cover.
  cv::Mat plain = image.clone();
  const cv::Scalar paper = cv::mean(image(cv::Rect(215, 560, 20, 80)));
  const std::vector<cv::Point> band = {{112, 30}, {206, 30}, {124, 1170}, {36, 1170}};
  cv::fillPoly(plain, std::vector<std::vector<cv::Point>>{band}, paper);
  // The photo shifted by a pixel and coded again: the chord then
  // only grazes the left column's last lines (it passed the third start of
  // a band by ten pixels of the thousand the side is read at) and took the
  // page number off; it is moved all the same.
  const auto shifted = [&](int dx, int dy, devset::Photo& moved) {
    std::vector<uchar> coded;
    cv::imencode(".jpg", image(cv::Rect(dx, dy, image.cols - dx, image.rows - dy)), coded, {cv::IMWRITE_JPEG_QUALITY, 95});
    moved = *photo;
    for (auto& c : moved.corners) c -= cv::Point2f(static_cast<float>(dx), static_cast<float>(dy));
    for (auto& g : moved.gutter) g -= cv::Point2f(static_cast<float>(dx), static_cast<float>(dy));
    return cv::imdecode(coded, cv::IMREAD_COLOR);
  };
  devset::Photo byOne;
  const cv::Mat oneOver = shifted(1, 1, byOne);
  const struct {
    const char* what;
    const cv::Mat& image;
    const devset::Photo& photo;
    bool automatic;
    double overlap;
    bool movedOut;  // the record says the side was moved out of the print
  } cases[] = {{"single-page layout", image, *photo, false, 0.93, true},
               {"automatic layout, single-page choice", image, *photo, true, 0.93, true},
               {"shifted a pixel left and up, single-page layout", oneOver, byOne, false, 0.93, true},
               {"shifted a pixel left and up, automatic layout", oneOver, byOne, true, 0.93, true},
               // In the small frame the side already ends at the book's dark
               // rim, short of the print, before anything has to move it.
               {"preview frame, automatic layout", small, preview, true, 0.85, false},
               {"no top sheet's edge, automatic layout", plain, *photo, true, 0.85, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DetectionResult found = detectInLayout(c.image, c.automatic);
    const int kept = c.automatic ? devset::capturedPage(found, c.image.size()) : 0;
    ASSERT_TRUE(found.ok && kept >= 0) << found.message;
    const auto& q = found.pages[static_cast<size_t>(kept)].corners;
    const std::vector<cv::Point2f> outline(q.begin(), q.end());
    EXPECT_GE(devset::polygonOverlap(outline, {c.photo.corners.begin(), c.photo.corners.end()}, c.image.size()),
              c.overlap)
        << found.method;
    EXPECT_EQ(devset::inkCutOff(c.image, outline, c.photo), 0) << found.method;
    EXPECT_EQ(devset::inkBeyondGutter(c.image, outline, c.photo), 0) << found.method;
    if (c.movedOut) {
      EXPECT_NE(found.message.find("cut into its print"), std::string::npos) << found.message;
    }
  }
}

// A small library capture of a page that fills the frame, two fingers in
// pink cots holding it down over an engraving: the plain paper left between
// them is under a third of the frame, so no page was given at all. The page
// is the frame in single-page layout and in the Book module's default
// capture, and the fingers' edge down the page is no gutter to cut it at.
TEST(ClassicalFlattening, APageHeldByFingersThatFillsASmallFrameIsTheFrame) {
  const std::vector<devset::Photo> set = devset::photos(devset::bookFolder());
  const auto photo = std::find_if(set.begin(), set.end(),
                                  [](const devset::Photo& p) { return p.name == "openpreserve_finger_verse.jpg"; });
  ASSERT_NE(photo, set.end());
  const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
  ASSERT_FALSE(image.empty());
  for (const bool automatic : {false, true}) {
    SCOPED_TRACE(automatic ? "automatic layout, single-page choice" : "single-page layout");
    const DetectionResult found = detectInLayout(image, automatic);
    ASSERT_TRUE(found.ok) << found.message;
    ASSERT_EQ(found.pages.size(), 1u) << found.message;  // split at the fingers: 0.57
    EXPECT_TRUE(found.needsReview);
    EXPECT_TRUE(found.boundaryRisk);
    EXPECT_GE(markedOverlap(*photo, image, found.pages[0]), 0.95) << found.method;
  }
}

// The whole book set with the default capture's detection (single page,
// automatic, no models): a page for every photo (all but the page held up
// against a window, while a page darker than its ground went unfound),
// and the facing page's print beyond the marked gutter on none of the 34
// with a gutter (1 while a cookbook spread on a white ground was not split
// and then kept its right page, 2 while a fold as dark as the print was taken for a printed
// rule and a fold leaning with a page that curls into it went unseen; 3 of
// 28 while a page the frame cuts just beyond its fold kept the binding's
// strip or a sliver of the facing page there; 7 of 21 before, 5 while
// spreads of vertical print were taken for pages lying turned, 2 while a
// fold that is only a crease went unseen).
TEST(ClassicalFlattening, EveryBookPhotoGivesAPageThatStaysOffTheFacingPage) {
  const std::vector<devset::Photo> set = devset::photos(devset::bookFolder());
  ASSERT_GE(set.size(), 25u);
  // The engine's single-page layout, and the Book module's default capture:
  // automatic layout, then the page its single-page choice keeps.
  for (const bool automatic : {false, true}) {
    SCOPED_TRACE(automatic ? "automatic layout, single-page choice" : "single-page layout");
    BookPipeline pipeline(automatic ? devset::automaticCaptureConfig() : devset::bookCaptureConfig());
    std::vector<double> overlaps, earlier;
    for (const devset::Photo& photo : set) {
      SCOPED_TRACE(photo.name);
      // The photos added after the first bar below was set: the daylight
      // photos (a page held open on a pale counter, on a yellow ground,
      // under a photograph, against a window) and two cookbook spreads with
      // no dark fold on a white ground.
      const bool later = photo.name == "booksnap_ice_queen_novel.jpg" ||
                         photo.name == "booksnap_soleil_photo_page.jpg" ||
                         photo.name == "booksnap_untergeher_158.jpg" || photo.name == "booksnap_vineland.jpg" ||
                         photo.name == "soviet_cookbook_240.jpg" || photo.name == "soviet_cookbook_270.jpg";
      const cv::Mat image = cv::imread(photo.file, cv::IMREAD_COLOR);
      ASSERT_FALSE(image.empty());
      const DetectionResult found = pipeline.detect(image, automatic ? Layout::Automatic : Layout::SinglePage);
      const int kept = automatic ? devset::capturedPage(found, image.size()) : 0;
      ASSERT_TRUE(found.ok && kept >= 0 && (automatic || found.pages.size() == 1)) << found.message;
      const auto& q = found.pages[static_cast<size_t>(kept)].corners;
      overlaps.push_back(
          devset::polygonOverlap({q.begin(), q.end()}, {photo.corners.begin(), photo.corners.end()}, image.size()));
      if (!later) earlier.push_back(overlaps.back());
      if (!photo.gutter.empty()) {
        EXPECT_EQ(devset::inkBeyondGutter(image, {q.begin(), q.end()}, photo), 0) << found.method;
      }
      // Nor does a page leave much of its own print out: at most a few marks
      // by its edges (6 on paperedge_1, 3 on markups_image and
      // gcdrnet_origin1000_22_in, 2 on ndl_3508165_12; 9 on
      // soviet_cookbook_306 while its outer side ran through its last lines
      // and its page number). A known miss: in single-page layout the page
      // of ndl_2544473_04 leaves 32 marks out (the default capture's none).
      const int cutOff = !automatic && photo.name == "ndl_2544473_04.jpg" ? 32 : 6;
      EXPECT_LE(devset::inkCutOff(image, {q.begin(), q.end()}, photo), cutOff) << found.method;
    }
    // Median overlap with the marked pages, the photos before the later
    // ones: 0.952 (single-page layout) and 0.954 now; 0.95 while stains
    // along an old page's top kept a side from its paper's end and the
    // stacked page edges beside the top sheet came with it, 0.94 while the
    // pages on a clipped white board took it in, 0.72 while the grey board
    // came with them, 0.92 on the first 25 photos while the crease and the
    // desk beyond the keyboard went unseen.
    EXPECT_GE(flatness::detail::quantile(earlier, 0.5), 0.95);
    // With the later photos: 0.9455 and 0.946 (a curled page's top corner
    // at the arch of its top edge 0.87, a page under a photograph that runs
    // off the frame 0.92, the page on the counter 0.83, the one against the
    // window 0.94, none while a page darker than its ground went unfound,
    // the cookbook spreads without a fold 0.92: their tops reach the white
    // ground above the book and their outer sides lean across the stacked
    // page edges).
    EXPECT_GE(flatness::detail::quantile(overlaps, 0.5), 0.945);
  }
}

// The page the Book module's default capture keeps of a photo of the hard
// open-book set, with the photo and its marks; no outline where the photo is
// missing or no page was kept.
struct KeptPage {
  devset::Photo photo;
  cv::Mat image;
  DetectionResult found;
  std::vector<cv::Point2f> outline;
};

KeptPage keptPageOfHardPhoto(BookPipeline& pipeline, const std::string& name, const char* of = "openbook_hard") {
  const std::vector<devset::Photo> set = devset::photos(std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/" + of);
  KeptPage k;
  const auto photo = std::find_if(set.begin(), set.end(), [&](const devset::Photo& p) { return p.name == name; });
  if (photo == set.end()) return k;
  k.photo = *photo;
  k.image = cv::imread(photo->file, cv::IMREAD_COLOR);
  if (k.image.empty()) return k;
  k.found = pipeline.detect(k.image, Layout::Automatic);
  const int kept = devset::capturedPage(k.found, k.image.size());
  if (!k.found.ok || kept < 0) return k;
  const auto& q = k.found.pages[static_cast<size_t>(kept)].corners;
  k.outline.assign(q.begin(), q.end());
  return k;
}

// The default capture keeps the hard set's `photo` upright (not taken for a
// page lying turned), overlapping the marked page by at least `overlap`,
// taking in at most `beyond` marks of the facing page's print and leaving
// out at most `cut` of its own.
void expectPageUpToItsGutter(BookPipeline& pipeline, const char* photo, double overlap, int beyond, int cut) {
  SCOPED_TRACE(photo);
  const KeptPage k = keptPageOfHardPhoto(pipeline, photo);
  ASSERT_FALSE(k.image.empty()) << "no such photo";
  ASSERT_FALSE(k.outline.empty()) << k.found.message;
  EXPECT_EQ(k.found.method.find("-turned"), std::string::npos) << k.found.message;
  EXPECT_GE(devset::polygonOverlap(k.outline, {k.photo.corners.begin(), k.photo.corners.end()}, k.image.size()),
            overlap)
      << k.found.method;
  EXPECT_LE(devset::inkBeyondGutter(k.image, k.outline, k.photo), beyond) << k.found.method;
  EXPECT_LE(devset::inkCutOff(k.image, k.outline, k.photo), cut) << k.found.method;
}

// Cookbook spreads lit by a warm lamp on a pale desk: the desk and the cover
// board pass for paper beside the pages, and the region over the spread lies
// askew. The Book module's default capture must still give the marked page,
// up to its gutter and no further, with all of its print: its last lines
// and its page number. Before, the spread of small print in two columns was
// taken for one page lying turned (overlap 0.38, 4084 marks of the facing
// page); then the page's bottom ran as a chord from its bottom right corner
// up through its last lines, and the page number was lost (3 marks left
// out, overlap 0.84).
TEST(ClassicalFlattening, CookbookSpreadOnAPaleDeskGivesItsPageUpToTheGutter) {
  const struct {
    const char* photo;
    double overlap;
  } cases[] = {{"soviet_cookbook_20.jpg", 0.85},
               // Pictures beside the gutter and a ribbon lying down it: the
               // fold's trace strays over the top third, and in the askew
               // region's view the gutter runs aslant. Before, the page ended
               // at the stacked edges' fold at the right (overlap 0.40, 1856
               // marks of the facing page, 13 of its own left out).
               {"soviet_cookbook_30.jpg", 0.9}};
  BookPipeline pipeline(devset::automaticCaptureConfig());
  for (const auto& c : cases) expectPageUpToItsGutter(pipeline, c.photo, c.overlap, 0, 0);
}

// Cookbook spreads set in columns among pictures, their pages lying flat:
// no fold the tracer keeps to (it strays to a picture's edge beside the
// gutter), and no single blank column either (a page's side column leaves
// a second gap, and the small print read at the analysis size leaves too
// few glyphs). The pages meet in the gap between their print blocks. The
// default capture gives the marked page up to that gap and no further,
// with all of its print. Before, the whole spread was taken as the page
// (overlap 0.39 and 0.44, 1423 and 1418 marks of the facing page).
// Sheets that are no spread keep their one page: a receipt lying turned,
// its text and its bar code far apart, and a note of three handwritten
// lines on a grained desk.
TEST(ClassicalFlattening, ASpreadInColumnsAmongPicturesIsCutAtTheGapBetweenItsPagesPrint) {
  BookPipeline pipeline(devset::automaticCaptureConfig());
  for (const char* photo : {"soviet_cookbook_314.jpg", "soviet_cookbook_34.jpg"}) {
    SCOPED_TRACE(photo);
    const KeptPage k = keptPageOfHardPhoto(pipeline, photo);
    ASSERT_FALSE(k.image.empty()) << "no such photo";
    ASSERT_FALSE(k.outline.empty()) << k.found.message;
    EXPECT_GE(devset::polygonOverlap(k.outline, {k.photo.corners.begin(), k.photo.corners.end()}, k.image.size()),
              0.9)
        << k.found.method;
    EXPECT_EQ(devset::inkBeyondGutter(k.image, k.outline, k.photo), 0) << k.found.method;
    // The page number 314 stands on the marked bottom edge: at most one
    // mark of it falls outside.
    EXPECT_LE(devset::inkCutOff(k.image, k.outline, k.photo), 1) << k.found.method;
  }
  // Each by the detector's own look and by its paper area, in every layout
  // that looks for a gutter.
  const BookDetector detector{DetectorConfig()};
  for (const char* sheet : {"barcode/itf-quagga-004.jpg", "document/a4set2_2.jpg", "document/a4set1_10.jpg"}) {
    SCOPED_TRACE(sheet);
    const cv::Mat image =
        cv::imread(std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/" + sheet, cv::IMREAD_COLOR);
    ASSERT_FALSE(image.empty()) << "no such photo";
    for (const Layout layout : {Layout::Automatic, Layout::SinglePage, Layout::Spread})
      for (const DetectionResult& found :
           {pipeline.detect(image, layout), detector.detect(image, layout), detector.detectPaperArea(image, layout)})
        EXPECT_EQ(found.message.find("gap between its pages' print"), std::string::npos)
            << static_cast<int>(layout) << ": " << found.message;
  }
}

// The left page of a cookbook spread on a white desk, its top curling up
// towards the gutter: above it the cover's dark edge and a marbled
// endpaper, then the desk, which the paper area takes for paper. The page
// ends at the book's rim, leaning as its curled edge leans, with all of its
// print. Before, its top ran along the photo's edge over the endpaper and
// the desk (overlap 0.86). A paperback held up over a pale wooden floor,
// seen at a slant, its top rising steeply from the gutter to its outer
// corner: the paper area takes in the floor above it up to the photo's
// edge. The page's top ends at its edge against the floor; before, its
// corner at the gutter stood on the photo's edge, 300 px above the page
// (overlap 0.81, the saved page read at confidence 63 against the plain
// crop's 79). Another held up at a slant falls more steeply still, its top
// leaning 0.36 across the paper area's view: its corners stood on the
// photo's edge, 60 and 418 px from the marked ones (overlap 0.69); its top
// now runs through them, though its outer side still takes in the stacked
// page edges.
TEST(ClassicalFlattening, APagesTopEndsAtTheBooksRimNotAtTheWhiteDeskAbove) {
  const struct {
    const char* photo;
    double near;  // px from each marked top corner
    double overlap;
    int cut;  // marks of its own print left out
    bool alongTheTop = false;  // `near` of the top side, not of its corners
  } cases[] = {{"soviet_cookbook_20.jpg", 40.0, 0.9, 0},
               {"booksnap_vermessung_spread.jpg", 100.0, 0.84, 1},
               {"booksnap_guns_of_august_86.jpg", 60.0, 0.74, 0, true}};
  BookPipeline pipeline(devset::automaticCaptureConfig());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.photo);
    const KeptPage k = keptPageOfHardPhoto(pipeline, c.photo);
    ASSERT_FALSE(k.image.empty()) << "no such photo";
    ASSERT_FALSE(k.outline.empty()) << k.found.message;
    // The top corners near the marked ones, not on the photo's edge.
    const cv::Point2f top = k.outline[1] - k.outline[0];
    for (size_t i = 0; i < 2; ++i)
      EXPECT_LT(c.alongTheTop ? std::abs(top.cross(k.photo.corners[i] - k.outline[0])) / cv::norm(top)
                              : cv::norm(k.outline[i] - k.photo.corners[i]),
                c.near)
          << i << ": " << k.outline[i];
    EXPECT_LE(devset::inkCutOff(k.image, k.outline, k.photo), c.cut) << k.found.method;
    EXPECT_EQ(devset::inkBeyondGutter(k.image, k.outline, k.photo), 0) << k.found.method;
    EXPECT_GE(devset::polygonOverlap(k.outline, {k.photo.corners.begin(), k.photo.corners.end()}, k.image.size()),
              c.overlap)
        << k.found.method;
  }
}

// A page of a spread held turned a little in the photo, ended at its fold
// beside the facing page's strip: the paper area round it lies square to the
// frame, and the page's top or outer side runs across that area's at a slant
// of a tenth or more. Such a side was taken for the region's own side
// following a keyboard or a hand, and the page kept the desk beyond it: a
// wedge of the white desk above untergeher's top (70 px at its corners), a
// strip of it beyond hippos's outer side (60 px at its top).
TEST(ClassicalFlattening, APageOfASpreadHeldTurnedEndsAtItsPaperNotAtTheDeskSquareToTheFrame) {
  const struct {
    const char* set;
    const char* photo;
    size_t from, to;  // the side's corners: 0, 1 the top, 1, 2 the right
    double overlap;
  } cases[] = {{"openbook", "booksnap_untergeher_158.jpg", 0, 1, 0.87},
               {"openbook_hard", "textfairy_hippos_tale_199.jpg", 1, 2, 0.95}};
  BookPipeline pipeline(devset::automaticCaptureConfig());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.photo);
    const KeptPage k = keptPageOfHardPhoto(pipeline, c.photo, c.set);
    ASSERT_FALSE(k.image.empty()) << "no such photo";
    ASSERT_EQ(k.outline.size(), 4u) << k.found.message;
    const cv::Point2f a = k.outline[c.from], b = k.outline[c.to];
    const double width = cv::norm(k.photo.corners[1] - k.photo.corners[0]);
    for (const size_t i : {c.from, c.to}) {
      const cv::Point2f m = k.photo.corners[i];
      const double off = std::abs((b - a).cross(m - a)) / cv::norm(b - a);
      EXPECT_LT(off, 0.02 * width) << i << ": found side " << a << " " << b;
    }
    EXPECT_EQ(devset::inkCutOff(k.image, k.outline, k.photo), 0) << k.found.method;
    EXPECT_GE(devset::polygonOverlap(k.outline, {k.photo.corners.begin(), k.photo.corners.end()}, k.image.size()),
              c.overlap)
        << k.found.method;
  }
}

// An invoice folded in three and opened again, lying askew on a stone floor
// with its long side across the frame: a sheet of light grey print, 6 px
// glyphs in the region's view. Its print broke into specks at the ink's
// usual level, and the sheet's edge and shadow along the region's rim read
// as many strokes across as its words did down: the sheet was not seen to
// lie turned, was taken for a spread, split at its lower fold, and its upper
// two thirds were kept lying on their side (overlap 0.59). Read down to a
// lighter grey, its print runs down the region: one sheet, turned so that
// its lines run across. Its region's outline follows the shade of the folds
// into the sheet; the edges traced along it left print out, and the capture
// fell back to the paper area, split as a spread, unless the turned sheet
// keeps its corners alone.
TEST(ClassicalFlattening, AFoldedSheetOfLightPrintLyingAcrossIsOnePageTurnedToItsLines) {
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const std::optional<devset::Photo> photo =
      devset::photo(std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard", "inv3d_09874_fewfold.jpg");
  ASSERT_TRUE(photo) << "no such photo";
  // As the default capture saves it: the whole sheet, standing.
  const devset::Row row = devset::run(*photo, pipeline);
  ASSERT_TRUE(row.page) << row.message;
  EXPECT_NE(row.method.find("-turned"), std::string::npos) << row.method;
  EXPECT_EQ(row.method.find("-dominant"), std::string::npos) << row.method;
  EXPECT_GT(row.flat.rows, row.flat.cols) << row.method;
  EXPECT_GE(row.overlap, 0.9) << row.method;
  // Its first corner is the sheet's top left, above the title.
  const double width = cv::norm(photo->corners[1] - photo->corners[0]);
  EXPECT_LT(cv::norm(row.found[0] - photo->corners[0]), 0.05 * width) << row.found[0];
  const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
  EXPECT_EQ(devset::inkCutOff(image, {row.found.begin(), row.found.end()}, *photo), 0) << row.method;
}

// The same sheet with the camera turned a few degrees: cut to the frame,
// the sheet reaches three of its sides, no region stands clear of them, and
// the paper area is taken. Its upright box, in which a spread's gutter is
// looked for where the area's quad lies askew over the desk, was half desk
// around the sheet turned by 35 degrees: a fold was taken for the gutter,
// and the left half of the frame was kept (overlap 0.49, a hundred marks of
// the sheet's print cut off).
TEST(ClassicalFlattening, AFoldedSheetLyingTurnedInTheFrameIsNoSpreadInItsUprightBox) {
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const std::optional<devset::Photo> photo =
      devset::photo(std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard", "inv3d_09874_fewfold.jpg");
  ASSERT_TRUE(photo) << "no such photo";
  forEachTurnedCapture(*photo, {2.0, 5.0}, pipeline, [](const devset::Photo& taken, const devset::Row& row) {
    EXPECT_EQ(row.method.find("-dominant"), std::string::npos) << row.method;
    EXPECT_GE(row.overlap, 0.75) << row.method;
    const cv::Mat image = cv::imread(taken.file, cv::IMREAD_COLOR);
    EXPECT_LE(devset::inkCutOff(image, {row.found.begin(), row.found.end()}, taken), 10) << row.method;
  });
}

// An invoice folded in three and opened again, lying askew on a floor of
// grey stone tiles, its top corner and its right one at the frame. The
// tile beside its top right is pale enough to pass the paper's level, and
// the paper area ran on over it to the frame's corner: the page kept a
// wedge of floor 290 px wide at its top right (overlap 0.86). That tile is
// a quarter darker than the sheet and carries no print: ground, not paper.
TEST(ClassicalFlattening, ASheetOnAPaleTileEndsAtItsEdgeNotAtTheFrame) {
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const KeptPage k = keptPageOfHardPhoto(pipeline, "inv3d_04777_fewfold.jpg");
  ASSERT_FALSE(k.image.empty()) << "no such photo";
  ASSERT_EQ(k.outline.size(), 4u) << k.found.message;
  const double width = cv::norm(k.photo.corners[1] - k.photo.corners[0]);
  EXPECT_LT(cv::norm(k.outline[1] - k.photo.corners[1]), 0.03 * width) << k.outline[1];
  EXPECT_EQ(devset::inkCutOff(k.image, k.outline, k.photo), 0) << k.found.method;
  EXPECT_GE(devset::polygonOverlap(k.outline, {k.photo.corners.begin(), k.photo.corners.end()}, k.image.size()), 0.94)
      << k.found.method;
}

// A cookbook's two-column page whose book runs off the top of the frame, the
// book seen at a slant: the region found is cut by the frame, and its
// corners, guessed from that outline, ran the page's top and bottom across
// its print. Every row of the saved page ran downhill, by 4 percent at the
// top and 10 at the bottom (90th percentile 8.7), and in black and white
// the tilted rows of its two columns ran into each other (whole-row bow
// 0.93 against the plain crop's 0.28 of the marked page). Turned to the
// print, as a page held by its paper area is, its rows run level. The
// spread's gutter, found in that skewed quad's view, leaned with it across
// the fold by a fifth of the page's height: the page took in a wedge of the
// gutter and of the facing page's margin at its top (its gutter corners 86
// and 126 px from the marked ones, overlap 0.77). Found in the region's
// upright box, it runs down the fold.
TEST(ClassicalFlattening, APageCutByTheFrameRunsWithItsPrint) {
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const KeptPage k = keptPageOfHardPhoto(pipeline, "soviet_cookbook_394.jpg");
  ASSERT_FALSE(k.image.empty()) << "no such photo";
  ASSERT_EQ(k.outline.size(), 4u) << k.found.message;
  EXPECT_EQ(k.found.method.find("paper-area"), std::string::npos) << k.found.method;
  EXPECT_EQ(devset::inkCutOff(k.image, k.outline, k.photo), 0) << k.found.method;
  EXPECT_EQ(devset::inkBeyondGutter(k.image, k.outline, k.photo), 0) << k.found.method;
  const double width = cv::norm(k.photo.corners[1] - k.photo.corners[0]);
  for (const size_t i : {size_t{1}, size_t{2}})
    EXPECT_LT(cv::norm(k.outline[i] - k.photo.corners[i]), 0.08 * width) << i << ": " << k.outline[i];
  EXPECT_GE(devset::polygonOverlap(k.outline, {k.photo.corners.begin(), k.photo.corners.end()}, k.image.size()), 0.88)
      << k.found.method;
  const devset::Row row = devset::run(k.photo, pipeline);
  ASSERT_TRUE(row.page) << row.message;
  ASSERT_TRUE(row.after.measured());
  EXPECT_LT(row.after.tiltP90, 3.0) << row.pageMessage;
  EXPECT_LE(row.after.p90, 0.45) << row.pageMessage;
}

// A cookbook page in full view with a strip of the facing page at its left,
// the two lying flat: the crease between them shows only as a thin shaded
// line, the facing paper beyond it a shade brighter than the page's. The
// default capture ends the page at that line, with none of the strip's
// print and all of its own. Before, the line was taken for a rule printed
// down the page and the strip came with it (overlap 0.78, 207 marks of the
// facing page).
TEST(ClassicalFlattening, APageLyingFlatBesideTheFacingPageEndsAtTheThinLineBetweenThem) {
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const KeptPage k = keptPageOfHardPhoto(pipeline, "soviet_cookbook_129.jpg");
  ASSERT_FALSE(k.image.empty()) << "no such photo";
  ASSERT_FALSE(k.outline.empty()) << k.found.message;
  EXPECT_EQ(devset::inkBeyondGutter(k.image, k.outline, k.photo), 0) << k.found.method;
  EXPECT_EQ(devset::inkCutOff(k.image, k.outline, k.photo), 0) << k.found.method;
  EXPECT_GE(devset::polygonOverlap(k.outline, {k.photo.corners.begin(), k.photo.corners.end()}, k.image.size()), 0.85)
      << k.found.method;
}

// Pages held up in one hand, each taken as the paper area with a large part
// of the facing page beside it: a spread whose left page the frame cuts (a
// strip of a quarter of the view, its print set closer than the page's own
// as that page curves away), and a page before a window, seen at a slant,
// whose gutter leans against the paper area's side. The default capture
// ends each at its gutter. Before, both came with the facing page's print
// (455 and 291 marks; overlap 0.64 and 0.82).
TEST(ClassicalFlattening, APageHeldUpWithMuchOfTheFacingPageBesideItEndsAtTheGutter) {
  const struct {
    const char* photo;
    double overlap;
    int beyond;
  } cases[] = {{"booksnap_vermessung_spread.jpg", 0.78, 0}, {"booksnap_guns_debacle_window.jpg", 0.92, 6}};
  BookPipeline pipeline(devset::automaticCaptureConfig());
  for (const auto& c : cases) expectPageUpToItsGutter(pipeline, c.photo, c.overlap, c.beyond, 1);
}

// A page held open by a hand over a printed food box: twelve rows at its
// top, the rest of it blank paper whose grain the phone sharpened. Only the
// printed top, wider than tall, read as smooth paper, and its rows smeared
// down their short length ran further than along them: it was taken for a
// page lying turned, the fit of its edges then cut its print, and the
// capture saved nothing. The whole page is now taken, upright, with its
// running head and all of its rows, and a page is saved. Its bottom, turned
// to the print, runs level under the fingers: the few marks it leaves out
// are their creases, on the blank paper far below the last row.
TEST(ClassicalFlattening, AMostlyBlankPageOfGrainedPaperIsTakenWholeNotForAPageLyingTurned) {
  BookPipeline pipeline(devset::automaticCaptureConfig());
  expectPageUpToItsGutter(pipeline, "booksnap_vineland_217_box.jpg", 0.85, 0, 4);
  const KeptPage k = keptPageOfHardPhoto(pipeline, "booksnap_vineland_217_box.jpg");
  ASSERT_FALSE(k.image.empty());
  const devset::Row row = devset::run(k.photo, pipeline);
  EXPECT_TRUE(row.page) << row.message;
}

// The facing page of the last: a page held open by fingers over a printed
// food box, dimly lit, its light falling off toward the foot. Its blank
// paper reads as grained and the box's print stands in every outline, so no
// region was a page and the capture saved nothing. Its paper area, its
// grain allowed, now gives a page for review, with all of its own print,
// its rows brought straight (the box above and below it stays for the user
// to crop). It ends at its gutter: the facing page's strip shows its print
// only over its first rows, down less than a quarter of the page, as the
// facing page bends away past the frame below them, and the strip came with
// the page (overlap 0.68).
TEST(ClassicalFlattening, ADimPageOverAPrintedBoxGivesAPageWithAllItsPrint) {
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const KeptPage k = keptPageOfHardPhoto(pipeline, "booksnap_vineland_216_box.jpg");
  ASSERT_FALSE(k.image.empty()) << "no such photo";
  ASSERT_FALSE(k.outline.empty()) << k.found.message;
  EXPECT_TRUE(k.found.needsReview) << k.found.message;
  EXPECT_EQ(devset::inkCutOff(k.image, k.outline, k.photo), 0) << k.found.method;
  // Two marks at the foot of the gutter, where under the fingers the side
  // found leans a little past the one marked (68 before).
  EXPECT_LE(devset::inkBeyondGutter(k.image, k.outline, k.photo), 2) << k.found.method;
  EXPECT_GE(devset::polygonOverlap(k.outline, {k.photo.corners.begin(), k.photo.corners.end()}, k.image.size()), 0.75)
      << k.found.method;
  const devset::Row row = devset::run(k.photo, pipeline);
  ASSERT_TRUE(row.page) << row.message;
  ASSERT_TRUE(row.after.measured());
  EXPECT_LE(row.after.p90, 0.45) << row.pageMessage;
}

// The same page with the camera turned back by 2 and 3 degrees. Its grained
// paper, read as smooth only in its margins, came apart into the margin
// round its print and a piece of its top left margin beside the stacked
// page edges; the larger alone spanned too little of the frame for a page
// filling it, and the capture saved nothing. A small printed piece of paper
// beside it (under a quarter of its size: the facing page's paper is
// larger) is the same page's.
TEST(ClassicalFlattening, AGrainedPagesPaperComingApartStillSpansThePage) {
  tesseract::TessBaseAPI ocr;
  ASSERT_EQ(ocr.Init(nullptr, "eng"), 0);
  ocr.SetPageSegMode(tesseract::PSM_AUTO);
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const std::optional<devset::Photo> photo = devset::photo(
      std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard", "booksnap_vineland_216_box.jpg");
  ASSERT_TRUE(photo) << "no such photo";
  forEachTurnedCapture(*photo, {-2.0, -3.0}, pipeline, [&](const devset::Photo&, const devset::Row& row) {
    EXPECT_GE(row.overlap, 0.8) << row.message;
    EXPECT_LE(row.beyondGutter, 5) << row.message;
    EXPECT_GE(devset::readPage(ocr, row.flat).sureWords, 120) << row.pageMessage;
  });
}

// Pages held up in the hand whose top rows curl at the fore-edge, taken
// with the camera turned by 2 degrees or seen from above: the whole-row
// field straightened the rows but left them climbing, and the levelling
// meant to turn them then found no row straight enough to lay, so the page
// was saved with its top rows still curling (1.1 by the measure). The
// field now follows the rows once more, kept where the whole rows come out
// straighter.
TEST(ClassicalFlattening, RowsLevellingCannotLayAreStraightenedAgain) {
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const std::string hard = std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard";
  const std::optional<devset::Photo> guns = devset::photo(hard, "booksnap_guns_of_august_86.jpg");
  const std::optional<devset::Photo> box = devset::photo(hard, "booksnap_vineland_216_box.jpg");
  ASSERT_TRUE(guns && box);
  for (const devset::Photo& taken : {devset::turned(*guns, 2.0, testing::TempDir()),
                                     devset::seenAtASlant(*box, devset::NearEdge::Top, 0.08, testing::TempDir())}) {
    SCOPED_TRACE(taken.file);
    ASSERT_FALSE(taken.file.empty());
    const devset::Row row = devset::run(taken, pipeline);
    ASSERT_TRUE(row.page) << row.message;
    const TextFlatness rows = measureRowFlatness(row.flat);
    ASSERT_TRUE(rows.measured()) << row.message;
    EXPECT_LE(rows.p90, 0.7) << row.geometryNote;
  }
}

// The hard set's photo `name` as a camera exposed for `exposure` of the
// light gives it, coded again as JPEG at 92 into the test's folder; with
// `cut` each level is cut down to a whole level rather than rounded. Empty
// file name where there is no such photo or it cannot be written.
devset::Photo hardPhotoTakenDarker(const char* name, double exposure, bool cut = false) {
  const std::optional<devset::Photo> photo =
      devset::photo(std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard", name);
  if (!photo) return {};
  if (!cut) return devset::darker(*photo, exposure, testing::TempDir());
  devset::Photo taken = *photo;
  taken.file.clear();
  const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
  if (image.empty()) return taken;
  cv::Mat lut(1, 256, CV_8U), dim;
  for (int level = 0; level < 256; ++level)
    lut.at<uchar>(level) = static_cast<uchar>(static_cast<float>(level) * static_cast<float>(exposure));
  cv::LUT(image, lut, dim);
  const std::string file = testing::TempDir() + "/" + name + ".cut" + std::to_string(std::lround(exposure * 100)) + ".jpg";
  if (cv::imwrite(file, dim, {cv::IMWRITE_JPEG_QUALITY, 92})) taken.file = file;
  return taken;
}

// The same page taken darker, at 0.85 of the light. Brightened for its
// paper, more of the box reads as paper, and the paper the grain leaves
// smooth is a third of the frame: large enough to be taken as it came
// apart, its margin round the print, the box's printed side below and the
// hand. It fills under half its hull, and the quad fitted to that hull
// cut across the page, its bottom left corner at half the page's height:
// the rows fanned out, and tesseract was sure of 42 words.
TEST(ClassicalFlattening, AGrainedPageTakenDarkerIsTakenWholeWhereItsPaperComesApart) {
  tesseract::TessBaseAPI ocr;
  ASSERT_EQ(ocr.Init(nullptr, "eng"), 0);
  ocr.SetPageSegMode(tesseract::PSM_AUTO);
  const devset::Photo taken = hardPhotoTakenDarker("booksnap_vineland_216_box.jpg", 0.85);
  ASSERT_FALSE(taken.file.empty());
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const devset::Row row = devset::run(taken, pipeline);
  ASSERT_TRUE(row.page) << row.message;
  EXPECT_GE(row.overlap, 0.75) << row.message;
  EXPECT_GE(row.found[3].y, 0.9f * taken.corners[3].y) << row.message;
  EXPECT_LE(row.beyondGutter, 5) << row.message;
  EXPECT_GE(devset::readPage(ocr, row.flat).sureWords, 200) << row.pageMessage;
}

// Pages held up in one hand and curling into it, taken as the paper area,
// whose outline bends round the thumb: a page before a window, seen at a
// slant from below, and a page over a printed box, mostly blank. The rows'
// straight fits bow a little more than a character height on these pages
// (1.19 on the first), and the page was not turned to its print. The first
// page's bottom ran up to the thumb (189 px from the marked corner),
// cutting the ends of its last rows and tilting them by 23 percent:
// tesseract, reading as here, was sure of 148 words. The second kept the
// box above its running head (its top left corner 210 px from the marked
// one), and its flattened rows bent more than its plain crop's, which was
// saved (whole-row bow 1.30). Turned to the print, the bottom of the first
// runs under its last rows and they come out level enough to read; the
// second ends at its own top and is flattened.
// The first page curls into the gutter too, its paper in shade there, and
// the paper's outline ran inside the starts of its top rows (104 marks cut
// off). The page now takes in the rows it holds most of. The sheet's part
// within that page then cut through the first glyphs of a dozen rows at
// the gutter and lost the running head (whole-row bow 0.62): a part whose
// sides cut through the glyphs of ten rows or more is refused, and the page
// comes out whole, its rows straight to the gutter.
TEST(ClassicalFlattening, APageHeldUpAndCurlingIntoTheHandRunsWithItsPrint) {
  tesseract::TessBaseAPI ocr;
  ASSERT_EQ(ocr.Init(nullptr, "eng"), 0);
  ocr.SetPageSegMode(tesseract::PSM_AUTO);
  const struct {
    const char* photo;
    size_t corner;  // the corner the outline got wrong
    double near;    // px from the marked one
    double bow;     // the product's measure of the page, at most
    int sure;       // words tesseract is sure of, at least
    int cut;        // marks of the page's print the page found cuts off, at most
    double rows;    // the whole-row bow of the page, at most
  } cases[] = {{"booksnap_vineland_81_window.jpg", 2, 40.0, 1.0, 250, 0, 0.42},
               {"booksnap_vineland_217_box.jpg", 0, 100.0, 0.75, 140, 4, 0.5}};
  BookPipeline pipeline(devset::automaticCaptureConfig());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.photo);
    const KeptPage k = keptPageOfHardPhoto(pipeline, c.photo);
    ASSERT_FALSE(k.image.empty()) << "no such photo";
    ASSERT_FALSE(k.outline.empty()) << k.found.message;
    EXPECT_LT(cv::norm(k.outline[c.corner] - k.photo.corners[c.corner]), c.near) << k.outline[c.corner];
    EXPECT_EQ(devset::inkBeyondGutter(k.image, k.outline, k.photo), 0) << k.found.method;
    EXPECT_LE(devset::inkCutOff(k.image, k.outline, k.photo), c.cut) << k.found.message;
    const devset::Row row = devset::run(k.photo, pipeline);
    ASSERT_TRUE(row.page) << row.message;
    EXPECT_NE(row.route, "plain crop") << row.pageMessage;
    ASSERT_TRUE(row.after.measured());
    // The tilt of whole rows: on the mostly blank second page, chains of the
    // paper's grain below the print pass for short lines and slope by a
    // fifth, while every printed row runs within a few percent.
    const TextFlatness whole = measureRowFlatness(row.flat);
    EXPECT_LT(whole.tiltP90, 15.0) << row.pageMessage;
    EXPECT_LE(whole.p90, c.rows) << row.pageMessage;
    EXPECT_LE(row.after.p90, c.bow) << row.pageMessage;
    EXPECT_GE(devset::readPage(ocr, row.flat).sureWords, c.sure) << row.pageMessage;
  }
}

// Cookbook pages under a warm lamp: red-brown print on paper the light turns
// orange, the print lying a little below its paper in luminance and far
// below it in blue. Read through the default black-and-white effect, the
// plain crop of each marked page keeps its words. Before, the effect read
// the page in luminance and left whole paragraphs white (the upper right
// column of soviet_cookbook_84, the top paragraph of soviet_cookbook_34):
// tesseract was sure of 126 and 147 words, now of 224 and 182.
TEST(ClassicalFlattening, ALampLitCookbookPageKeepsItsFaintPrintInBlackAndWhite) {
  tesseract::TessBaseAPI ocr;
  ASSERT_EQ(ocr.Init(nullptr, "rus"), 0);
  ocr.SetPageSegMode(tesseract::PSM_AUTO);
  const struct {
    const char* photo;
    int sure;
  } cases[] = {{"soviet_cookbook_84.jpg", 180}, {"soviet_cookbook_34.jpg", 165}};
  BookPipeline pipeline(devset::automaticCaptureConfig());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.photo);
    const KeptPage k = keptPageOfHardPhoto(pipeline, c.photo);
    ASSERT_FALSE(k.image.empty()) << "no such photo";
    const devset::Reading read = devset::readPage(ocr, devset::perspectiveCrop(k.image, k.photo.corners), 1200, true, true);
    EXPECT_GE(read.sureWords, c.sure) << "mean confidence " << read.meanConfidence;
  }
}

// A cookbook spread under a warm lamp, the camera turned by a few degrees.
// Its paper's channels part by 1.195 where they clip, against 1.20 as
// taken, and the light was left as it was: the paper fell apart round the
// pictures, and the refrigerator's picture on the facing page was taken
// for the page (overlap 0, 63 marks of the facing page's print in it).
TEST(ClassicalFlattening, ALampLitSpreadTakenWithTheCameraTurnedKeepsItsPage) {
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const std::optional<devset::Photo> photo = devset::photo(
      std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard", "soviet_cookbook_34.jpg");
  ASSERT_TRUE(photo) << "no such photo";
  forEachTurnedCapture(*photo, {2.0, -3.0}, pipeline, [](const devset::Photo&, const devset::Row& row) {
    EXPECT_GE(row.overlap, 0.9) << row.message;
    EXPECT_EQ(row.beyondGutter, 0) << row.message;
  });
}

// Cookbook spreads under a warm lamp, taken darker (at 0.85 and 0.7 of the
// light). As taken, their paper's red channel clips, and their lamp's tint,
// the least it could be there, was taken off the working copy. Darker, the
// red no longer clipped, the channels parted by 1.22 to 1.26, under the bar
// for unclipped paper, and the tint was left: most of the paper then failed
// the colourless test of the paper area. No page was found (270 at both,
// 306 at 0.85), or the spread's right half (240, 0.38 and 0.40). (306 at
// 0.7 now gives both pages, its left one short at the foot by the stacked
// page edges, and the single-page choice takes the right one.)
TEST(ClassicalFlattening, ALampLitSpreadTakenDarkerKeepsItsPage) {
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const struct {
    const char* photo;
    std::vector<double> exposures;
  } cases[] = {{"soviet_cookbook_240.jpg", {0.85, 0.7}},
               {"soviet_cookbook_270.jpg", {0.85, 0.7}},
               {"soviet_cookbook_306.jpg", {0.85}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.photo);
    const std::optional<devset::Photo> photo = devset::photo(devset::bookFolder(), c.photo);
    ASSERT_TRUE(photo) << "no such photo";
    for (const double exposure : c.exposures) {
      SCOPED_TRACE("exposure " + std::to_string(exposure));
      const devset::Photo taken = devset::darker(*photo, exposure, testing::TempDir());
      ASSERT_FALSE(taken.file.empty());
      const devset::Row row = devset::run(taken, pipeline);
      ASSERT_TRUE(row.page) << row.message;
      EXPECT_GE(row.overlap, 0.85) << row.message;
      EXPECT_LE(row.beyondGutter, 5) << row.message;
    }
  }
}

// Pages whose paper reads dark in their shade, under a median lightness
// of 120, below which the book's paper was not looked for at all: the page
// kept the paper area's top and foot. A paperback held up against a window,
// in the outline the app shows at 640 px (lightness 105; the outline ran
// from the frame's top to its foot, overlap 0.60). A paperback page curving
// strongly over a grey marble table, taken at 0.85 of the light (114; 133
// as taken): its outer side ran out over the marble (overlap 0.69).
TEST(ClassicalFlattening, APageWhosePaperReadsDarkInItsShadeEndsAtItsOwnPaper) {
  const std::string hard = std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard";
  {
    SCOPED_TRACE("held up against a window, outline at 640 px");
    const std::optional<devset::Photo> photo = devset::photo(hard, "booksnap_vineland_81_window.jpg");
    ASSERT_TRUE(photo) << "no such photo";
    DetectorConfig outline;
    outline.analysisMaxSide = 640;
    const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
    const DetectionResult shown = BookDetector(outline).detect(image, Layout::SinglePage);
    ASSERT_EQ(shown.pages.size(), 1u) << shown.method;
    const auto& c = shown.pages[0].corners;
    EXPECT_GE(devset::polygonOverlap({c.begin(), c.end()}, {photo->corners.begin(), photo->corners.end()}, image.size()),
              0.72)
        << shown.method;
  }
  {
    SCOPED_TRACE("curved over a marble table, taken at 0.85 of the light");
    const std::optional<devset::Photo> photo = devset::photo(hard, "booksnap_guns_of_august_86.jpg");
    ASSERT_TRUE(photo) << "no such photo";
    const devset::Photo taken = devset::darker(*photo, 0.85, testing::TempDir());
    ASSERT_FALSE(taken.file.empty());
    BookPipeline pipeline(devset::automaticCaptureConfig());
    const devset::Row row = devset::run(taken, pipeline);
    ASSERT_TRUE(row.page) << row.message;
    EXPECT_GE(row.overlap, 0.72) << row.message;
    EXPECT_LE(row.beyondGutter, 5) << row.message;
  }
}

// A paperback page curving over a grey marble table, taken at 0.7 of the
// light and brightened for its paper: the marble above its slanting top
// reads as paper where the top's rise starts, and the fold's shade below
// its top at the gutter turns that strip to paper late. Eight of the
// twelve strips agreed on the top, short of the nine asked of a line that
// steep, and the page kept the marble to the frame's top: flattened, its
// rows ran at a slant of 28 % and tesseract was sure of 41 words.
// Only the strips that show an edge at all count toward the three in four.
TEST(ClassicalFlattening, APageCurvingOverMarbleTakenDarkerEndsAtItsSlantingTop) {
  tesseract::TessBaseAPI ocr;
  ASSERT_EQ(ocr.Init(nullptr, "eng"), 0);
  ocr.SetPageSegMode(tesseract::PSM_AUTO);
  // Each level cut down to a whole level, not rounded: rounded, one strip
  // more agreed and the top was found all along.
  const devset::Photo taken = hardPhotoTakenDarker("booksnap_guns_of_august_86.jpg", 0.7, true);
  ASSERT_FALSE(taken.file.empty());
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const devset::Row row = devset::run(taken, pipeline);
  ASSERT_TRUE(row.page) << row.message;
  EXPECT_GE(row.overlap, 0.8) << row.message;
  EXPECT_GE(row.found[0].y, 40.f) << row.message;
  EXPECT_LT(measureRowFlatness(row.flat).tiltP90, 10.0) << row.pageMessage;
  EXPECT_GE(devset::readPage(ocr, row.flat).sureWords, 100) << row.pageMessage;
}

// A paperback page held up over a white marble table, the camera tilted
// toward one edge of the frame, by 8 % of the frame: the marble beside the
// page magnified. The book's own paper moved the page's outer side in to
// its edge, and the check for print that side cut then took a few of the
// marble's veins, in pairs, for the starts of lines: the side went back
// out over the marble to the frame (overlap 0.70 to 0.72).
TEST(ClassicalFlattening, APageOnMarbleSeenAtASlantEndsAtItsOwnEdge) {
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const std::optional<devset::Photo> photo = devset::photo(
      std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard", "booksnap_giovanni_82.jpg");
  ASSERT_TRUE(photo) << "no such photo";
  for (const devset::NearEdge near : {devset::NearEdge::Top, devset::NearEdge::Left, devset::NearEdge::Right}) {
    SCOPED_TRACE("near edge " + std::to_string(static_cast<int>(near)));
    const devset::Photo taken = devset::seenAtASlant(*photo, near, 0.08, testing::TempDir());
    ASSERT_FALSE(taken.file.empty());
    const devset::Row row = devset::run(taken, pipeline);
    ASSERT_TRUE(row.page) << row.message;
    EXPECT_GE(row.overlap, 0.84) << row.message;
    EXPECT_EQ(row.beyondGutter, 0) << row.message;
  }
}

// A cookbook spread under a warm lamp, the camera tilted toward one edge of
// the frame by 8 %.
// At pp. 20-21, near edge at the top: the left page's paper area stops
// short of its outer corner at the foot, where the lamp falls off. The
// paper area's corners ran that page's outer side at a slant across it, its
// quad lost a wedge that the facing page's kept, and the facing page passed
// for the clearly larger one and was kept (overlap 0.01, 4230 marks beyond
// the gutter).
// At pp. 314-315, near edge at the left: no spine shows, and the spread is
// cut where its print leaves a blank column. A picture far darker than the
// small, pale body text set the threshold the print was read by, so only
// the headings read as print, and the blank column between the left page's
// two columns, a heading on either side of it, passed for that gap: the
// right page was kept with the left page's second column (overlap 0.26).
TEST(ClassicalFlattening, ALampLitCookbookSpreadSeenAtASlantKeepsItsLeftPage) {
  BookPipeline pipeline(devset::automaticCaptureConfig());
  struct Case {
    const char* name;
    devset::NearEdge near;
    double overlap;
  };
  for (const auto& [name, near, overlap] : {Case{"soviet_cookbook_20.jpg", devset::NearEdge::Top, 0.7},
                                            Case{"soviet_cookbook_314.jpg", devset::NearEdge::Left, 0.9}}) {
    SCOPED_TRACE(name);
    const std::optional<devset::Photo> photo =
        devset::photo(std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard", name);
    ASSERT_TRUE(photo) << "no such photo";
    const devset::Photo taken = devset::seenAtASlant(*photo, near, 0.08, testing::TempDir());
    ASSERT_FALSE(taken.file.empty());
    const devset::Row row = devset::run(taken, pipeline);
    ASSERT_TRUE(row.page) << row.message;
    EXPECT_GE(row.overlap, overlap) << row.message;
    EXPECT_LE(row.beyondGutter, 5) << row.message;
  }
}

// A paperback lying open on a beige tiled floor under a dim light, a shoe
// beside it. Brightened for its paper, the floor passes a level the book
// passes too and, run out to the frame, outscored the book on its size: the
// page was the floor (overlap 0.20, 743 marks of the facing page). The
// light falls off across floor and book alike, so the left page's shaded
// corner is no brighter than the lit floor far off; against the floor
// beside it the paper stands well above. The default capture gives the
// marked page up to its gutter, its running head and page number included.
// The page is 487 px across: its rows drooping into the gutter are brought
// onto their lines all the same (whole-row bow 0.47 when the field declined
// pages under 600 px; 0.43 when the field cut a row off at its first glyph,
// 0.45 since it eases in there).
TEST(ClassicalFlattening, ABookOnAnUnevenlyLitFloorIsFramedAtItsOwnEdges) {
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const KeptPage k = keptPageOfHardPhoto(pipeline, "textfairy_tiled_floor_152.jpg");
  ASSERT_FALSE(k.image.empty()) << "no such photo";
  ASSERT_FALSE(k.outline.empty()) << k.found.message;
  EXPECT_GE(devset::polygonOverlap(k.outline, {k.photo.corners.begin(), k.photo.corners.end()}, k.image.size()), 0.88)
      << k.found.method;
  EXPECT_EQ(devset::inkBeyondGutter(k.image, k.outline, k.photo), 0) << k.found.method;
  EXPECT_EQ(devset::inkCutOff(k.image, k.outline, k.photo), 0) << k.found.method;
  const devset::Row row = devset::run(k.photo, pipeline);
  ASSERT_TRUE(row.page) << row.message;
  EXPECT_NE(row.geometryNote.find("whole-row straightening rows="), std::string::npos) << row.geometryNote;
  EXPECT_LE(measureRowFlatness(row.flat).p90, 0.46);
}

// The same paperback taken darker, at 0.85 and 0.7 of the light. Brightened
// for its paper, the floor round the book passed for paper too, its grain
// and grout for sparse print, and the book "ended inside printed paper":
// the page was the floor (overlap 0.17). Once the floor is told apart, the
// shoe over the right page's foot breaks up that page's region, and its
// quad ran along the shoe, its gutter foot 140 px below the left page's:
// that page, the larger, was kept (overlap 0.04). The two pages meet at the
// spine, and the marked left page is kept, up to its gutter.
TEST(ClassicalFlattening, ABookOnADimTiledFloorIsFramedAtItsOwnEdges) {
  BookPipeline pipeline(devset::automaticCaptureConfig());
  for (const double exposure : {0.85, 0.7}) {
    SCOPED_TRACE("exposure " + std::to_string(exposure));
    const devset::Photo taken = hardPhotoTakenDarker("textfairy_tiled_floor_152.jpg", exposure);
    ASSERT_FALSE(taken.file.empty());
    const DetectionResult found = pipeline.detect(cv::imread(taken.file, cv::IMREAD_COLOR), Layout::Automatic);
    ASSERT_EQ(found.pages.size(), 2u) << found.method << ": " << found.message;
    const auto& left = found.pages[0].corners;
    const auto& right = found.pages[1].corners;
    EXPECT_LE(cv::norm(left[1] - right[0]), 3.0) << found.method;
    EXPECT_LE(cv::norm(left[2] - right[3]), 3.0) << found.method;
    const devset::Row row = devset::run(taken, pipeline);
    ASSERT_TRUE(row.page) << row.message;
    EXPECT_GE(row.overlap, 0.85) << row.message;
    EXPECT_EQ(row.beyondGutter, 0) << row.message;
  }
}

// What lies on or beside the page must not be taken for it. A photograph
// printed on a cookbook's page has straight edges of its own and stood out as
// the only page-like region: the capture gave a refrigerator's picture from
// the facing page (overlap 0.00, 1657 marks of the page's own print left
// out); now the paper holding it decides. A paperback page curling down into
// a fold, the facing page rising out of it: the fold's dark crack is as thin
// as a printed rule, and the page ran on over the facing page's strip (339
// of its marks, overlap 0.75); once ended there, the fold's shade was given
// up as desk and the side moved into the page's print (86 marks left out).
TEST(ClassicalFlattening, NeitherAPictureOnThePageNorTheFacingPagesStripIsTakenForThePage) {
  const struct {
    const char* photo;
    double overlap;
    int beyond;  // most marks of the facing page taken in; -1: not checked
    int cut;     // most marks of the page's own print left out
  } cases[] = {
      // The spread is cut at the gap between its pages' print: the page
      // photographed, up to its gutter.
      {"soviet_cookbook_34.jpg", 0.9, 0, 0},
      // The page's top curls down into the fold at its right corner, and
      // the marked corner stands above the curl, on the marble: the one
      // mark left out is the marble's, in the thin wedge there between the
      // marked top and the page found.
      {"booksnap_giovanni_82.jpg", 0.85, 0, 1},
      // A paperback seen at a slant on a light wood desk above a dark lap,
      // a thumb over the top of its gutter: the frame's split parts the lap
      // from desk and pages together, and no fixed level falls in the
      // narrow step between the desk and the page. Before, no page was
      // given at all; now the spread's region is split at its gutter. The
      // thumb cuts that corner off the page's region, and the page's quad,
      // leaning across the cut, took in 23 of the facing page's marks
      // beside the fold and a wedge of the desk above (overlap 0.87); its
      // sides run on past the cut now meet at its corner.
      {"textfairy_nom_de_plume_199.jpg", 0.94, 0, 0}};
  BookPipeline pipeline(devset::automaticCaptureConfig());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.photo);
    const KeptPage k = keptPageOfHardPhoto(pipeline, c.photo);
    ASSERT_FALSE(k.image.empty()) << "no such photo";
    ASSERT_FALSE(k.outline.empty()) << k.found.message;
    EXPECT_GE(devset::polygonOverlap(k.outline, {k.photo.corners.begin(), k.photo.corners.end()}, k.image.size()),
              c.overlap)
        << k.found.method;
    if (c.beyond >= 0) {
      EXPECT_LE(devset::inkBeyondGutter(k.image, k.outline, k.photo), c.beyond) << k.found.method;
    }
    EXPECT_LE(devset::inkCutOff(k.image, k.outline, k.photo), c.cut) << k.found.method;
  }
}

// The paperback seen at a slant above: the frame cuts the facing page along
// its side, below where its slanting top leaves the frame, so the quad that
// encloses that page's region has corners on the frame's edge. Placed there
// through the quad's perspective, one came a float's error beyond the edge,
// and the quad gave way to the region's bounding box, whose top corner
// stands on the desk far from any turn of the page's outline: the capture
// refused the facing page and with it the whole photo ("Observed physical
// corner is too far from page controls"), and the user got no page. The
// default capture saves the marked page.
TEST(ClassicalFlattening, APhotoWhoseFrameCutsTheFacingPagesSlantingTopGivesItsPage) {
  const std::optional<devset::Photo> photo = devset::photo(
      std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook_hard", "textfairy_nom_de_plume_199.jpg");
  ASSERT_TRUE(photo);
  BookPipeline pipeline(devset::automaticCaptureConfig());
  const devset::Row row = devset::run(*photo, pipeline);
  ASSERT_TRUE(row.page) << row.message;
  EXPECT_GE(row.overlap, 0.85) << row.method;
  const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
  EXPECT_EQ(devset::inkCutOff(image, {row.found.begin(), row.found.end()}, *photo), 0) << row.method;
}

// A page held up against a bright window is darker than the sky and the
// sunlit wall behind it, so no region passes the tests for paper and the
// paper area takes the sky: no page was given at all. The page is its
// printed paper, found by the paper's own level: on a real photo (the page
// curls and the facing page rises beside the gutter) and on a rendered page
// laid in shade against a bright ground, in single-page layout and in the
// Book module's default capture.
TEST(ClassicalFlattening, APageDarkerThanTheBrightGroundBehindItIsFound) {
  const std::vector<devset::Photo> set = devset::photos(devset::bookFolder());
  const auto real = std::find_if(set.begin(), set.end(),
                                 [](const devset::Photo& p) { return p.name == "booksnap_vineland.jpg"; });
  ASSERT_NE(real, set.end());
  devset::Photo rendered;
  cv::Mat backlit;
  {
    cv::RNG rng(7902);
    const cv::Size frame(1100, 1500);
    // Sky above a pale sunlit wall: every part of the ground brighter than
    // the page in the shade before it.
    backlit.create(frame, CV_8UC3);
    for (int y = 0; y < frame.height; ++y) {
      const double t = static_cast<double>(y) / frame.height;
      const cv::Vec3b sky(cv::saturate_cast<uchar>(250 - 30 * t), cv::saturate_cast<uchar>(238 - 40 * t),
                          cv::saturate_cast<uchar>(225 - 50 * t));
      backlit.row(y).setTo(cv::Scalar(sky[0], sky[1], sky[2]));
    }
    const photo::Quad quad = photo::screenOrder(photo::outline({560.f, 760.f}, 760.f, 1060.f, 3.f, 0.02f));
    photo::layPage(backlit, photo::renderPage(photo::Content::Letter, cv::Size(760, 1060), rng), quad, 0.01);
    // The page faces away from the light: its paper in shade, near 80.
    cv::Mat inside = cv::Mat::zeros(frame, CV_8U);
    std::vector<cv::Point> corners;
    for (const cv::Point2f& c : quad) corners.emplace_back(cvRound(c.x), cvRound(c.y));
    cv::fillPoly(inside, std::vector<std::vector<cv::Point>>{corners}, cv::Scalar(255));
    cv::Mat shaded;
    cv::multiply(backlit, cv::Scalar(0.32, 0.34, 0.36), shaded);
    shaded.copyTo(backlit, inside);
    photo::Look look;
    look.shadow = 0.0;
    photo::camera(backlit, look, rng);
    rendered.name = "rendered page in shade against a bright sky";
    for (size_t i = 0; i < 4; ++i) rendered.corners[i] = quad[i];
  }
  const struct {
    const devset::Photo& photo;
    cv::Mat image;
  } cases[] = {{*real, cv::imread(real->file, cv::IMREAD_COLOR)}, {rendered, backlit}};
  for (const auto& c : cases) {
    ASSERT_FALSE(c.image.empty());
    for (const bool automatic : {false, true}) {
      SCOPED_TRACE(c.photo.name + (automatic ? ", automatic layout, single-page choice" : ", single-page layout"));
      const DetectionResult found = detectInLayout(c.image, automatic);
      const int kept = automatic ? devset::capturedPage(found, c.image.size()) : 0;
      EXPECT_TRUE(found.ok && kept >= 0) << found.message;
      if (!found.ok || kept < 0) continue;
      EXPECT_TRUE(found.needsReview);
      const auto& q = found.pages[static_cast<size_t>(kept)].corners;
      const std::vector<cv::Point2f> outline(q.begin(), q.end());
      EXPECT_GE(devset::polygonOverlap(outline, {c.photo.corners.begin(), c.photo.corners.end()}, c.image.size()),
                0.9)
          << found.method;
      if (!c.photo.gutter.empty()) {
        EXPECT_EQ(devset::inkBeyondGutter(c.image, outline, c.photo), 0) << found.method;
      }
    }
  }
}

// The route for a page darker than its ground says so, and takes only
// paper: a dark object that carries print before the same bright sky, but
// coloured (a cloth-bound cover in shade), is no page's paper and is not
// taken for one by it.
TEST(ClassicalFlattening, OnlyPaperIsTakenForAPageDarkerThanItsGround) {
  const std::string route =
      "The page is darker than the bright ground behind it: its printed paper was taken as the page.";
  const struct {
    const char* name;
    cv::Scalar shade;  // B, G, R factors of the thing before the sky
    bool taken;
  } cases[] = {{"a printed page in shade", cv::Scalar(0.32, 0.34, 0.36), true},
               {"a printed red cover in shade", cv::Scalar(0.10, 0.16, 0.52), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cv::RNG rng(7902);
    const cv::Size frame(1100, 1500);
    cv::Mat backlit(frame, CV_8UC3);
    for (int y = 0; y < frame.height; ++y) {
      const double t = static_cast<double>(y) / frame.height;
      backlit.row(y).setTo(cv::Scalar(250 - 30 * t, 238 - 40 * t, 225 - 50 * t));
    }
    const photo::Quad quad = photo::screenOrder(photo::outline({560.f, 760.f}, 760.f, 1060.f, 3.f, 0.02f));
    photo::layPage(backlit, photo::renderPage(photo::Content::Letter, cv::Size(760, 1060), rng), quad, 0.01);
    cv::Mat inside = cv::Mat::zeros(frame, CV_8U);
    std::vector<cv::Point> corners;
    for (const cv::Point2f& q : quad) corners.emplace_back(cvRound(q.x), cvRound(q.y));
    cv::fillPoly(inside, std::vector<std::vector<cv::Point>>{corners}, cv::Scalar(255));
    cv::Mat shaded;
    cv::multiply(backlit, c.shade, shaded);
    shaded.copyTo(backlit, inside);
    photo::Look look;
    look.shadow = 0.0;
    photo::camera(backlit, look, rng);
    const DetectionResult found = detectInLayout(backlit, false);
    EXPECT_EQ(found.message.find(route) != std::string::npos, c.taken) << found.message;
    if (c.taken) {
      ASSERT_TRUE(found.ok) << found.message;
      const auto& q = found.pages[0].corners;
      EXPECT_GE(devset::polygonOverlap({q.begin(), q.end()}, {quad.begin(), quad.end()}, backlit.size()), 0.9);
    }
  }
}

}  // namespace

namespace {

// Two-page layout cuts a real spread at the gutter its single page ends at:
// the flat spreads of vertical print whose faint fold the print's own
// columns hid from the spine tracer (before, each was cut at a column of
// print), a spread whose gutter shows, and a spread with no fold, whose
// pages differ only by a shade of their paper (before, cut at its middle). Each page holds none of the
// other's print, and the marked page's gutter side lies where the single
// page's does.
// The Book module flattens both pages of a spread of two alike pages and
// keeps one; that page must come out as flat as single-page layout gives it
// alone. On this spread (flat pages under glass, a straight gutter) the
// shared gutter fitted to the followed spine bowed by under a pixel, and the
// page grid, held to that bend, bowed the rows beside it.
TEST(ClassicalFlattening, APageFlattenedAsOneOfAPairIsAsFlatAsTheSamePageAlone) {
  const std::vector<devset::Photo> set = devset::photos(devset::bookFolder());
  const auto photo =
      std::find_if(set.begin(), set.end(), [](const devset::Photo& p) { return p.name == "ndl_1029114_6.jpg"; });
  ASSERT_NE(photo, set.end());
  BookPipeline paired(devset::automaticCaptureConfig());
  BookPipeline alone(devset::bookCaptureConfig());
  const devset::Row pair = devset::run(*photo, paired);
  const devset::Row single = devset::run(*photo, alone, true);
  ASSERT_TRUE(pair.page && single.page) << pair.message << " / " << single.message;
  ASSERT_EQ(pair.pages, 2) << pair.method;
  ASSERT_TRUE(pair.after.measured() && single.after.measured());
  EXPECT_LE(pair.after.p90, single.after.p90 + 0.02) << pair.geometryNote << "\n" << single.geometryNote;
}

// The gutter two pages share is straight where the spine's trace only
// wobbles about a straight crease, and keeps its bow where the spread's
// pages curl into it (there the bow is what flattens the rows beside it).
TEST(ClassicalFlattening, SharedGutterIsStraightOnlyWhereItsTraceBowsByLessThanAPixel) {
  const std::vector<devset::Photo> set = devset::photos(devset::bookFolder());
  BookPipeline pipeline(devset::automaticCaptureConfig());
  struct Case {
    const char* name;
    bool straight;
  };
  for (const Case& c : {Case{"ndl_1029114_5.jpg", true}, Case{"ndl_1029114_6.jpg", true},
                        Case{"decapod_textbook_84_a.jpg", false}, Case{"decapod_paperback_1.jpg", false},
                        Case{"decapod_paperback_2.jpg", false}}) {
    SCOPED_TRACE(c.name);
    const auto photo = std::find_if(set.begin(), set.end(), [&](const devset::Photo& p) { return p.name == c.name; });
    ASSERT_NE(photo, set.end());
    const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
    ASSERT_FALSE(image.empty());
    const DetectionResult found = pipeline.detect(image, Layout::Automatic);
    ASSERT_TRUE(found.ok) << found.message;
    ASSERT_EQ(found.pages.size(), 2u) << found.method;
    // The left page's right edge is the right page's left edge.
    const std::vector<cv::Point2f>& gutter = found.pages[0].edges[1];
    ASSERT_GE(gutter.size(), 3u);
    const cv::Point2f a = gutter.front(), b = gutter.back();
    double bow = 0.0;
    for (const cv::Point2f& p : gutter)
      bow = std::max(bow, std::abs(static_cast<double>((b - a).cross(p - a))) / std::max(1.0, cv::norm(b - a)));
    if (c.straight) {
      EXPECT_LT(bow, 0.05) << found.message;
    } else {
      EXPECT_GE(bow, 1.0) << found.message;
    }
  }
}

TEST(ClassicalFlattening, TwoPageLayoutCutsASpreadAtTheGutterItsSinglePageEndsAt) {
  const std::vector<devset::Photo> set = devset::photos(devset::bookFolder());
  BookPipeline pipeline(devset::bookCaptureConfig());
  for (const char* name : {"ndl_2544473_04.jpg", "ndl_3508165_8.jpg", "excerptor_2.jpg", "soviet_cookbook_240.jpg",
                           "soviet_cookbook_270.jpg"}) {
    SCOPED_TRACE(name);
    const auto photo = std::find_if(set.begin(), set.end(), [&](const devset::Photo& p) { return p.name == name; });
    ASSERT_NE(photo, set.end());
    ASSERT_EQ(photo->gutter.size(), 2u);
    const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
    ASSERT_FALSE(image.empty());
    const DetectionResult spread = pipeline.detect(image, Layout::Spread);
    ASSERT_TRUE(spread.ok) << spread.message;
    ASSERT_EQ(spread.pages.size(), 2u) << spread.message;
    const auto overlap = [&](const PageGeometry& page) { return markedOverlap(*photo, image, page); };
    const size_t marked = overlap(spread.pages[1]) > overlap(spread.pages[0]) ? 1 : 0;
    const PageGeometry& page = spread.pages[marked];
    const PageGeometry& facing = spread.pages[1 - marked];
    EXPECT_GE(overlap(page), 0.75) << spread.message;
    EXPECT_EQ(devset::inkBeyondGutter(image, {page.corners.begin(), page.corners.end()}, *photo), 0) << spread.message;
    // The facing page, held against the same gutter from its own side.
    devset::Photo other = *photo;
    other.corners = facing.corners;
    EXPECT_EQ(devset::inkBeyondGutter(image, {facing.corners.begin(), facing.corners.end()}, other), 0)
        << spread.message;

    const DetectionResult single = pipeline.detect(image, Layout::SinglePage);
    ASSERT_TRUE(single.ok && single.pages.size() == 1) << single.message;
    const auto& q = single.pages[0].corners;
    // The gutter side: the right side of a left page, the left side of a right one.
    const int top = marked == 0 ? 1 : 0, bottom = marked == 0 ? 2 : 3;
    // Its ends may move along the gutter (the page ends where its paper
    // does), never off it.
    const cv::Point2f a = page.corners[top], b = page.corners[bottom];
    const auto offGutter = [&](const cv::Point2f& p) {
      return std::abs((b - a).cross(p - a)) / std::max(1.0, cv::norm(b - a));
    };
    const double near = 0.02 * cv::norm(photo->corners[1] - photo->corners[0]);
    EXPECT_LE(offGutter(q[top]), near) << single.method << " / " << spread.message;
    EXPECT_LE(offGutter(q[bottom]), near) << single.method << " / " << spread.message;
  }
}

}  // namespace

// The two pages of a spread are saved at one height, the larger page's, so
// a change of the facing page's framing moves the size this page is saved
// at by a percent or so. Its flattening must not move with it: the same
// text, the same sheet, the same grid, and as flat by the product's own row
// measure. (A page saved alone is saved at its own size, which only its own
// framing moves.) Before, the previews the grid was chosen and refined on were
// read at the saved size: a pixel more or less linked the characters of a
// row elsewhere, other spans gave another sheet, and the base grid kept
// changed from one height to the next (the left page of 2568591_19 read
// 0.15 to 1.71 by the ruler between 912 and 936 px). The page is compared
// as flattened, before the plain-crop floor, which judges it at the saved
// size as the ruler reads it. Vertical print is held to its grid alone:
// its rows are chains of characters across the columns, and its five to
// seven columns, whose 90th percentile is their worst one, read up to a
// character height apart on the same grid sampled a pixel larger.
TEST(ClassicalFlattening, APageSavedAPercentTallerOrShorterIsFlattenedAlike) {
  struct Case {
    const char* photo;
    const char* print;
    bool rows;  // its rows are lines of print
  };
  const Case cases[] = {{"ndl_1029114_5.jpg", "rows across, a spread's left page", true},
                        {"ndl_2568591_19.jpg", "vertical print, a spread's left page", false},
                        {"ndl_2544473_04.jpg", "vertical print, a spread's page", false}};
  const std::vector<devset::Photo> set = devset::photos(devset::bookFolder());
  BookPipeline pipeline(devset::automaticCaptureConfig());
  UvDocConfig config;
  config.pixelBudget = devset::automaticCaptureConfig().pixelBudget;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.photo) + ": " + c.print);
    const auto photo = std::find_if(set.begin(), set.end(), [&](const devset::Photo& p) { return p.name == c.photo; });
    ASSERT_NE(photo, set.end());
    const cv::Mat image = cv::imread(photo->file, cv::IMREAD_COLOR);
    ASSERT_FALSE(image.empty());
    // The page's geometry as the default capture used it.
    const ProcessResult captured = pipeline.process(image, Layout::Automatic, nullptr);
    const int kept = captured.success ? devset::capturedPage(captured.detection, image.size()) : -1;
    ASSERT_GE(kept, 0) << captured.message;
    const PageGeometry page = captured.detection.pages[static_cast<size_t>(kept)];
    std::vector<DewarpResult> flat;
    for (const double scale : {0.99, 1.0, 1.01}) {
      PageGeometry at = page;
      at.outputSize = {static_cast<int>(std::lround(page.outputSize.width * scale)),
                       static_cast<int>(std::lround(page.outputSize.height * scale))};
      ASSERT_EQ(captured.detection.pages.size(), 2u);
      UvDocDewarper dewarper(config);
      const SharedHeightScope shared;
      flat.push_back(dewarper.flattenWithoutModel(image, at));
      ASSERT_TRUE(flat.back().ok && !flat.back().image.empty()) << flat.back().message;
      ASSERT_EQ(flat.back().image.size(), at.outputSize);
    }
    // The grid, in photograph pixels: where each part of the page is read.
    const DewarpResult& middle = flat[1];
    const cv::Size common = middle.image.size();
    const TextFlatness middleRows = measureRowFlatness(middle.image);
    for (const DewarpResult& other : {flat[0], flat[2]}) {
      SCOPED_TRACE(cv::format("saved at %dx%d against %dx%d", other.image.cols, other.image.rows, common.width,
                              common.height));
      if (other.grid.size() != middle.grid.size()) {
        ADD_FAILURE() << "another grid: " << middle.geometryNote << "\n--\n" << other.geometryNote;
        continue;
      }
      double apart = 0.0;
      for (int r = 0; r < middle.grid.rows; ++r)
        for (int k = 0; k < middle.grid.cols; ++k) {
          const cv::Vec2f a = middle.grid.at<cv::Vec2f>(r, k), b = other.grid.at<cv::Vec2f>(r, k);
          apart = std::max(apart, std::hypot((a[0] - b[0]) * 0.5 * (image.cols - 1), (a[1] - b[1]) * 0.5 * (image.rows - 1)));
        }
      EXPECT_LT(apart, 0.5) << "the page is read up to " << apart << " px elsewhere\n"
                            << middle.geometryNote << "\n--\n" << other.geometryNote;
      if (!c.rows) continue;
      // As flat by the product's row measure, read at one size.
      cv::Mat same;
      cv::resize(other.image, same, common, 0, 0, cv::INTER_AREA);
      const TextFlatness rows = measureRowFlatness(same);
      ASSERT_TRUE(rows.measured() && middleRows.measured()) << rows.lines << " and " << middleRows.lines << " rows";
      EXPECT_NEAR(rows.p90, middleRows.p90, 0.1) << rows.lines << " rows against " << middleRows.lines;
    }
  }
}
