/*
 * Exercises camera maps, two-channel float images that hold for each output pixel the (x, y)
 * position to read in the photograph. Maps come from sourceCameraGrid, physicalCameraMap or the
 * local turnedMap; auditMap looks for folds and bad numbers, and render samples photograph and
 * support into page, gray and coverage rasters. makeReadingGray and saveRasters then work on those
 * rasters. Expected values come from OpenCV's own remap, from the drawn spread's known corners, or
 * from cases small enough to work out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bookscan/native/page_body/camera_maps.h"
#include "bookscan/surface/page_surface.h"
#include "support/book_spread.h"
#include "varnel/bookscan/book_pipeline.h"

using namespace varnel::bookscan;
using namespace varnel::bookscan::native_spread;
namespace fs = std::filesystem;

namespace {

// Drawn on first use and then shared by the tests. Copying a cv::Mat shares its pixels, so a test
// that wants to change the photograph has to clone it.
const book_spread::Spread& spread() {
  static const book_spread::Spread s = [] {
    book_spread::Options o;
    o.size = cv::Size(1200, 900);
    return book_spread::draw(o);
  }();
  return s;
}

// A map that turns and shrinks the photograph about a point, as a page map
// of a tilted page would.
cv::Mat turnedMap(cv::Size size, cv::Point2f origin, double degrees, double scale) {
  cv::Mat map(size, CV_32FC2);
  const double a = degrees * CV_PI / 180.0;
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x)
      map.at<cv::Vec2f>(y, x) = cv::Vec2f(static_cast<float>(origin.x + scale * (x * std::cos(a) - y * std::sin(a))),
                                          static_cast<float>(origin.y + scale * (x * std::sin(a) + y * std::cos(a))));
  return map;
}

TEST(CameraMapRender, FullSupportMatchesBilinearSampling) {
  const cv::Mat& photo = spread().image;
  const cv::Mat support(photo.size(), CV_8U, cv::Scalar(255));
  // The mapped positions stay within about x 279 to 847 and y 200 to 639, well inside the 1200 x
  // 900 photograph. Border handling therefore plays no part, and coverage must be 255 throughout.
  const cv::Mat map = turnedMap(cv::Size(400, 300), cv::Point2f(300.3f, 200.7f), 3.0, 1.37);
  const PageRasters r = render(photo, support, map);
  ASSERT_EQ(r.page.size(), map.size());
  ASSERT_EQ(r.page.type(), CV_8UC3);
  ASSERT_EQ(r.gray.type(), CV_8U);
  cv::Mat expected;
  cv::remap(photo, expected, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  cv::Mat diff;
  cv::absdiff(r.page, expected, diff);
  // OpenCV interpolates in fixed point (1/32 pixel), so allow its rounding.
  double worst = 0;
  // minMaxLoc takes a single channel, so reshape(1) lays the three colour channels side by side.
  // The worst value catches one bad sample, the mean a small shift spread over the whole page.
  cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
  EXPECT_LE(worst, 2.0);
  EXPECT_LT(cv::mean(diff.reshape(1))[0], 0.2);
  EXPECT_EQ(cv::countNonZero(r.coverage != 255), 0);
  cv::Mat gray;
  cv::cvtColor(r.page, gray, cv::COLOR_BGR2GRAY);
  EXPECT_EQ(cv::norm(gray, r.gray, cv::NORM_INF), 0.0);
}

TEST(CameraMapRender, SupportEdgesAndOutsideEntries) {
  // A 4 x 3 photograph: support only on the two left columns.
  cv::Mat photo(3, 4, CV_8UC3);
  // Each colour encodes its own column and row, so a wrong neighbour shows up in the result: row
  // 0, column 1 is (50, 20, 170).
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) photo.at<cv::Vec3b>(y, x) = cv::Vec3b(10 + 40 * x, 20 + 50 * y, 200 - 30 * x);
  cv::Mat support = cv::Mat::zeros(3, 4, CV_8U);
  support.colRange(0, 2).setTo(255);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    // Given as (x, y), whereas photo.at takes (row, column): {0, 1} is compared with photo.at(1,
    // 0).
    cv::Vec2f at;
    cv::Vec3b colour;
    int coverage;
  };
  // At x = 1.5 columns 1 and 2 weigh 0.5 each, but column 2 has no support. The colour is divided
  // by the supported weight, which leaves column 1 undarkened, and coverage is 0.5 * 255 = 127.5,
  // rounded to 128. Where the supported weight is 0 the page is white.
  const Case cases[] = {
      {"inside the support", {0.f, 1.f}, photo.at<cv::Vec3b>(1, 0), 255},
      {"half support: only the supported neighbour's colour", {1.5f, 0.f}, photo.at<cv::Vec3b>(0, 1), 128},
      {"no support", {2.5f, 1.f}, {255, 255, 255}, 0},
      {"half a pixel left of the photograph: column 0 only", {-0.5f, 2.f}, photo.at<cv::Vec3b>(2, 0), 128},
      {"exactly at -1: column 0 read with weight 0", {-1.f, 1.f}, {255, 255, 255}, 0},
      {"beyond -1", {-1.01f, 1.f}, {255, 255, 255}, 0},
      {"below the last row", {0.f, 3.f}, {255, 255, 255}, 0},
      {"NaN", {nan, 1.f}, {255, 255, 255}, 0},
      {"infinite", {0.f, inf}, {255, 255, 255}, 0},
      {"negative infinite", {-inf, 0.f}, {255, 255, 255}, 0},
  };
  // Two equal rows, because render refuses a map with a single row. Colour is read from row 0 and
  // coverage from row 1, so both rows are checked.
  cv::Mat map(2, static_cast<int>(std::size(cases)), CV_32FC2);
  for (int i = 0; i < map.cols; ++i) map.at<cv::Vec2f>(0, i) = map.at<cv::Vec2f>(1, i) = cases[i].at;
  const PageRasters r = render(photo, support, map);
  for (int i = 0; i < map.cols; ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(r.page.at<cv::Vec3b>(0, i), cases[i].colour);
    EXPECT_EQ(r.coverage.at<uchar>(1, i), cases[i].coverage);
  }
  // Columns in [width - 1, width) read the last column only.
  support.setTo(255);
  cv::Mat last(2, 2, CV_32FC2, cv::Scalar(3.5f, 1.f));
  const PageRasters edge = render(photo, support, last);
  EXPECT_EQ(edge.page.at<cv::Vec3b>(0, 0), photo.at<cv::Vec3b>(1, 3));
  // Support is full by now, so the half coverage comes from the photograph's edge: at x = 3.5
  // columns 3 and 4 weigh 0.5 each, and column 4 does not exist.
  EXPECT_EQ(edge.coverage.at<uchar>(0, 0), 128);
}

TEST(CameraMapRender, RejectsBadSizes) {
  const cv::Mat photo(20, 30, CV_8UC3, cv::Scalar::all(200));
  const cv::Mat support(20, 30, CV_8U, cv::Scalar(255));
  const cv::Mat map(4, 4, CV_32FC2, cv::Scalar(1, 1));
  // True just for this exact message. An accepted input or another runtime_error gives false, and
  // other exception types escape to the test framework.
  const auto fails = [](const cv::Mat& p, const cv::Mat& s, const cv::Mat& m) {
    try {
      render(p, s, m);
    } catch (const std::runtime_error& e) {
      return std::string(e.what()) == "Invalid camera map size or support";
    }
    return false;
  };
  EXPECT_TRUE(fails(photo, cv::Mat(20, 31, CV_8U, cv::Scalar(255)), map));
  EXPECT_TRUE(fails(photo, support, cv::Mat(1, 4, CV_32FC2, cv::Scalar(1, 1))));
  // 4 x 32767 is about 131,000 entries, far below the area limit tested next, so it is the long
  // side that is refused.
  EXPECT_TRUE(fails(photo, support, cv::Mat(4, 32767, CV_32FC2, cv::Scalar(1, 1))));
  // 4001 x 3000 = 12,003,000 entries are too many, while the 12,000,000 in the last check of this
  // test are accepted, so the limit itself is allowed.
  EXPECT_TRUE(fails(photo, support, cv::Mat(4001, 3000, CV_32FC2, cv::Scalar(1, 1))));
  // Photograph and support agree and the map is the good one, which leaves the photograph's own
  // size as the cause.
  EXPECT_TRUE(fails(cv::Mat(1, 32767, CV_8UC3), cv::Mat(1, 32767, CV_8U), map));
  EXPECT_NO_THROW(render(photo, support, cv::Mat(4000, 3000, CV_32FC2, cv::Scalar(1, 1))));
}

TEST(CameraMapAudit, JacobianFoldsAndInvalidValues) {
  cv::Mat identity(2, 2, CV_32FC2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) identity.at<cv::Vec2f>(y, x) = cv::Vec2f(static_cast<float>(x), static_cast<float>(y));
  // Neighbouring entries are one pixel apart in x and y, so the single cell has an area ratio of
  // 1, and that smallest ratio is what auditMap returns.
  EXPECT_DOUBLE_EQ(auditMap(identity), 1.0);

  cv::Mat swapped = identity.clone();
  // Exchanging the columns mirrors the map: the step to the right becomes -1 in x, so J = -1.
  for (int y = 0; y < 2; ++y) std::swap(swapped.at<cv::Vec2f>(y, 0), swapped.at<cv::Vec2f>(y, 1));
  try {
    auditMap(swapped);
    ADD_FAILURE() << "a folded map passed";
  } catch (const FoldedCameraMap& e) {
    EXPECT_STREQ(e.what(), "Camera map contains folded cells");
  }
  // A degenerate cell (J = 0) is folded too.
  cv::Mat flat = identity.clone();
  // The lower left entry now equals the upper left one, so the step down the left side is (0, 0)
  // and its product with any step across is 0.
  flat.at<cv::Vec2f>(1, 0) = flat.at<cv::Vec2f>(0, 0);
  EXPECT_THROW(auditMap(flat), FoldedCameraMap);

  // One row contains no 2 x 2 cell, so the minimum over the cells stays at infinity.
  EXPECT_EQ(auditMap(cv::Mat(1, 5, CV_32FC2, cv::Scalar(1, 2))), std::numeric_limits<double>::infinity());

  // The smallest cell wins: a turned map shrunk by 1.37 has J = 1.37^2
  // everywhere but one squeezed cell.
  cv::Mat turned = turnedMap(cv::Size(40, 30), cv::Point2f(100, 100), 10.0, 1.37);
  EXPECT_NEAR(auditMap(turned), 1.37 * 1.37, 1e-3);
  // The step from entry (10, 10) to its right neighbour shrinks in x from 1.35 to 0.45, giving J
  // of about 0.45 * 1.35 + 0.24 * 0.24 = 0.66. That is below 1 yet above 0, so the cell is
  // squeezed and not folded.
  turned.at<cv::Vec2f>(10, 11)[0] -= 0.9f;
  EXPECT_LT(auditMap(turned), 1.0);

  // Comparisons with NaN are false, so a test for J <= 0 alone would let such a map through; the
  // values need a check of their own.
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    cv::Mat m = identity.clone();
    m.at<cv::Vec2f>(1, 1)[1] = bad;
    try {
      auditMap(m);
      ADD_FAILURE() << "a non-finite map passed";
    } catch (const FoldedCameraMap&) {
      // The exception type carries the difference: a fold raises FoldedCameraMap, while NaN or
      // infinity must raise a runtime_error that is not one.
      ADD_FAILURE() << "a non-finite map is invalid, not folded";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Invalid camera map");
    }
  }
}

TEST(CameraMapSources, GridAndPhysicalPageMaps) {
  // The normalised grid's corners land on the photograph's corner pixels.
  cv::Mat grid(2, 2, CV_32FC2);
  grid.at<cv::Vec2f>(0, 0) = {-1, -1};
  grid.at<cv::Vec2f>(0, 1) = {1, -1};
  grid.at<cv::Vec2f>(1, 0) = {-1, 1};
  grid.at<cv::Vec2f>(1, 1) = {1, 1};
  // -1 maps to pixel 0 and 1 to size - 1, so a width of 1201 ends at 1200. The odd output size
  // puts entry (1, 2) exactly in the middle, at (600, 450).
  const cv::Mat map = sourceCameraGrid(grid, cv::Size(1201, 901), cv::Size(5, 3));
  ASSERT_EQ(map.size(), cv::Size(5, 3));
  EXPECT_EQ(map.at<cv::Vec2f>(0, 0), cv::Vec2f(0, 0));
  EXPECT_EQ(map.at<cv::Vec2f>(2, 4), cv::Vec2f(1200, 900));
  EXPECT_EQ(map.at<cv::Vec2f>(1, 2), cv::Vec2f(600, 450));
  // One output column, or one grid row in the next check, leaves no span to interpolate across,
  // and both are refused with cv::Exception instead of runtime_error.
  EXPECT_THROW(sourceCameraGrid(grid, cv::Size(100, 100), cv::Size(1, 4)), cv::Exception);
  EXPECT_THROW(sourceCameraGrid(grid.row(0), cv::Size(100, 100), cv::Size(4, 4)), cv::Exception);

  // The physical page map of a detected page runs from its corners and
  // renders paper, not desk.
  const book_spread::Spread& s = spread();
  BookPipeline pipeline(PipelineConfig{});
  const DetectionResult d = pipeline.detect(s.image, Layout::Spread);
  ASSERT_TRUE(d.ok);
  // Both pages are indexed below, so the test has to stop here when the count differs.
  ASSERT_EQ(d.pages.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    const BookPageSurface surface = buildPageSurface(s.image, d.pages[k]);
    const cv::Mat page = physicalCameraMap(surface, s.image.size(), cv::Size(300, 420));
    ASSERT_EQ(page.size(), cv::Size(300, 420));
    EXPECT_GT(auditMap(page), 0.0);
    // Indices are (row, column), so the last entry of a 300 x 420 map is (419, 299). It is
    // compared with corner 2, the one diagonally opposite corner 0.
    const cv::Vec2f tl = page.at<cv::Vec2f>(0, 0), br = page.at<cv::Vec2f>(419, 299);
    EXPECT_LT(cv::norm(cv::Point2f(tl[0], tl[1]) - s.truth.corners[k][0]), 12.0);
    EXPECT_LT(cv::norm(cv::Point2f(br[0], br[1]) - s.truth.corners[k][2]), 12.0);
    const PageRasters r = render(s.image, surface.support, page);
    // Drops a rim of 20 pixels on each side, where page edges may be partly covered. Of the
    // remaining 98,800 pixels more than 97 percent must have full coverage.
    const cv::Mat inner = r.coverage(cv::Rect(20, 20, 260, 380));
    EXPECT_GT(cv::countNonZero(inner == 255), 0.97 * inner.total());
  }
}

// Writes an ellipse centred on (50, 40) with radii 30 and 20. A badX other than 0 replaces the x
// of point 5; 0 leaves the outline whole.
std::string outlineDocument(int points, double badX) {
  cv::FileStorage doc("memory.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY);
  doc << "outline" << "[";
  for (int i = 0; i < points; ++i) {
    const double t = 2 * CV_PI * i / points;
    const double x = i == 5 && badX != 0 ? badX : 50 + 30 * std::cos(t);
    doc << "[" << x << 40 + 20 * std::sin(t) << "]";
  }
  doc << "]";
  return doc.releaseAndGetString();
}

TEST(CameraMapSources, SourceMaskFromOutline) {
  cv::Mat support = cv::Mat::zeros(100, 120, CV_8U);
  support.colRange(0, 60).setTo(255);
  // The node passed to sourceMask refers into doc, so the storage has to stay alive until the call
  // returns.
  const auto mask = [&](int points, double badX) {
    cv::FileStorage doc(outlineDocument(points, badX), cv::FileStorage::READ | cv::FileStorage::MEMORY);
    return sourceMask(doc["outline"], support);
  };
  const cv::Mat m = mask(964, 0);
  ASSERT_EQ(m.size(), support.size());
  EXPECT_EQ(m.at<uchar>(40, 40), 255);
  EXPECT_EQ(m.at<uchar>(40, 70), 0);  // inside the outline, outside the support
  EXPECT_EQ(m.at<uchar>(80, 40), 0);  // outside the outline
  // Left of x = 50 lies half the ellipse, about 942 pixels, and the support adds a strip 10 wide
  // and about 40 high, 1342 together. The tolerance takes up the curve of the strip's ends and the
  // drawn border pixels.
  EXPECT_NEAR(cv::countNonZero(m), CV_PI * 30 * 20 / 2 + 10 * 40, 80);
  const auto message = [&](int points, double badX) {
    try {
      mask(points, badX);
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  // 963 points are one too few. Coordinates may reach 100000 inclusive, even far outside the 120 x
  // 100 mask, and the empty message below means that nothing was thrown.
  EXPECT_EQ(message(963, 0), "Incomplete source outline");
  EXPECT_EQ(message(964, 100000.5), "Invalid source outline");
  EXPECT_EQ(message(964, -100000.5), "Invalid source outline");
  EXPECT_EQ(message(964, 100000.0), "");
}

TEST(CameraMapSources, ReadingGrayAndSavedRasters) {
  const cv::Mat& photo = spread().image;
  const cv::Mat support(photo.size(), CV_8U, cv::Scalar(255));
  const PageRasters r = render(photo, support, turnedMap(cv::Size(200, 150), cv::Point2f(420, 300), 0, 1));
  const cv::Mat reading = makeReadingGray(r.gray, r.coverage);
  ASSERT_EQ(reading.size(), r.gray.size());
  // Paper comes out near 245 whatever the light.
  std::vector<uchar> paper;
  for (int y = 0; y < reading.rows; ++y)
    for (int x = 0; x < reading.cols; ++x)
      if (r.gray.at<uchar>(y, x) > 150) paper.push_back(reading.at<uchar>(y, x));
  // Pixels brighter than 150 count as paper and must be the majority of the crop, or the median
  // below would rest on too small a sample.
  ASSERT_GT(paper.size(), r.gray.total() / 2);
  // nth_element puts the median in its place without sorting the rest, so no other position of
  // paper may be read as a rank.
  std::nth_element(paper.begin(), paper.begin() + paper.size() / 2, paper.end());
  EXPECT_NEAR(paper[paper.size() / 2], 245, 9);

  const fs::path folder = fs::temp_directory_path() / ("nativeprep-rasters-" + std::to_string(::getpid()));
  // A failed ASSERT leaves the test before the final clean-up, and process ids are reused, so an
  // old folder of the same name may still exist.
  fs::remove_all(folder);
  fs::create_directories(folder);
  saveRasters(folder, r);
  // PNG is lossless, so the reloaded rasters must match to the last bit.
  EXPECT_EQ(cv::norm(cv::imread((folder / "page.png").string(), cv::IMREAD_COLOR), r.page, cv::NORM_INF), 0.0);
  EXPECT_EQ(cv::norm(cv::imread((folder / "gray.png").string(), cv::IMREAD_GRAYSCALE), r.gray, cv::NORM_INF), 0.0);
  EXPECT_EQ(cv::norm(cv::imread((folder / "coverage.png").string(), cv::IMREAD_GRAYSCALE), r.coverage, cv::NORM_INF),
            0.0);
  // saveRasters does not create folders; a missing one has to raise an error instead of losing the
  // images silently.
  EXPECT_THROW(saveRasters(folder / "missing" / "deeper", r), std::runtime_error);
  fs::remove_all(folder);
}

}  // namespace
