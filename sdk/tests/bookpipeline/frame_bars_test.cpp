// The black bars a frame carries around its picture (a camera asked for a
// frame of another shape than its sensor's, the simulated camera showing a
// smaller picture) are left out of the page search, and what is found comes
// back in the whole frame's coordinates.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bookscan/control/frame_bars.h"
#include "support/book_spread.h"
#include "varnel/bookscan/book_pipeline.h"

namespace {

using namespace varnel::bookscan;

// A picture with no dark line in it: noise between mid-grey and white.
cv::Mat noisyPicture(cv::Size size) {
  // The upper bound is exclusive, so values run from 60 to 219 and no picture pixel comes near the
  // black of a bar. The generator is seeded anew on each call, which makes every picture of one
  // size identical.
  cv::Mat p(size, CV_8UC3);
  cv::RNG rng(5);
  rng.fill(p, cv::RNG::UNIFORM, 60, 220);
  return p;
}

// The frame grows around the picture: 800 by 600 with 200 left and right becomes 1200 by 600, and
// the picture's origin moves to (left, top).
cv::Mat between(const cv::Mat& p, int top, int bottom, int left, int right) {
  cv::Mat frame;
  cv::copyMakeBorder(p, frame, top, bottom, left, right, cv::BORDER_CONSTANT, cv::Scalar::all(0));
  return frame;
}

TEST(BookPipelineFrameBars, BarsAlongTheFramesSidesAreFoundAndNothingElse) {
  const cv::Size size(800, 600);
  struct Case {
    const char* name;
    std::function<cv::Mat()> frame;
    cv::Rect picture;  // empty: the whole frame
    // Pixels by which each of the four sides may miss, judged separately.
    int slack;
  };
  const std::vector<Case> cases = {
      {"bars left and right", [&] { return between(noisyPicture(size), 0, 0, 200, 200); }, {200, 0, 800, 600}, 0},
      {"bars above and below", [&] { return between(noisyPicture(size), 150, 150, 0, 0); }, {0, 150, 800, 600}, 0},
      {"bars of unequal width", [&] { return between(noisyPicture(size), 0, 0, 201, 199); }, {201, 0, 800, 600}, 0},
      {"bars coded as the camera's JPEG frames are",
       [&] {
         // Coding and decoding leaves near-black values in the bars where exact zeros stood.
         std::vector<uchar> coded;
         cv::imencode(".jpg", between(noisyPicture(size), 0, 0, 200, 200), coded, {cv::IMWRITE_JPEG_QUALITY, 75});
         return cv::imdecode(coded, cv::IMREAD_COLOR);
       },
       {200, 0, 800, 600},
       16},  // ringing reaches into the bar by up to a coded block
      {"bars with a few bright specks",
       [&] {
         // Every third column of the left bar gets one white pixel, at scattered rows: column 3 at
         // row 111, column 18 at row 66. One bright pixel in 600 must not end the bar, and with no
         // slack its edge must still be exact.
         cv::Mat f = between(noisyPicture(size), 0, 0, 200, 200);
         for (int x = 0; x < 200; x += 3) f.at<cv::Vec3b>((x * 37) % 600, x) = {255, 255, 255};
         return f;
       },
       {200, 0, 800, 600},
       0},
      {"a desk of black cloth at both sides, dark but grainy",
       [&] {
         // The cloth replaces part of the picture, so the frame stays 800 by 600. Its values of 0
         // to 14 are about as dark as a bar, which leaves the grain to tell them apart.
         cv::Mat f = noisyPicture(size);
         cv::Mat cloth(size.height, 150, CV_8UC3);
         cv::RNG rng(9);
         rng.fill(cloth, cv::RNG::UNIFORM, 0, 15);
         cloth.copyTo(f(cv::Rect(0, 0, 150, size.height)));
         cloth.copyTo(f(cv::Rect(size.width - 150, 0, 150, size.height)));
         return f;
       },
       {},
       0},
      {"a thin dark band at one side, the photo's own", [&] { return between(noisyPicture(size), 0, 0, 12, 0); }, {}, 0},
      {"black corners of a vignette, no bar",
       [&] {
         // The mask is 255 outside the ellipse. Half axes of 440 and 340 exceed the half sides of
         // 400 and 300, so the middle of each side stays lit. Column 0 is bright only from about
         // row 158 to 442: more than half of it is black, yet it is no bar.
         cv::Mat f = noisyPicture(size);
         cv::Mat outside(f.size(), CV_8U, cv::Scalar(255));
         cv::ellipse(outside, {400, 300}, {440, 340}, 0, 0, 360, cv::Scalar(0), cv::FILLED);
         f.setTo(cv::Scalar::all(0), outside);
         return f;
       },
       {},
       0},
      {"a dark photo with a small bright patch",
       [&] {
         // The patch covers about 2 percent of the frame and the rest is as smooth as a bar.
         // Trimming the dark part would leave just those 100 by 100 pixels, so the whole frame is
         // expected.
         cv::Mat f(size, CV_8UC3, cv::Scalar::all(4));
         f(cv::Rect(350, 250, 100, 100)).setTo(cv::Scalar::all(200));
         return f;
       },
       {},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cv::Mat frame = c.frame();
    const cv::Rect expected = c.picture.empty() ? cv::Rect(0, 0, frame.cols, frame.rows) : c.picture;
    const cv::Rect found = pictureWithinBars(frame);
    EXPECT_LE(std::abs(found.x - expected.x), c.slack) << found;
    EXPECT_LE(std::abs(found.y - expected.y), c.slack) << found;
    // The far sides are compared by position because a width would add up the errors of two sides.
    EXPECT_LE(std::abs(found.br().x - expected.br().x), c.slack) << found;
    EXPECT_LE(std::abs(found.br().y - expected.br().y), c.slack) << found;
  }
}

const book_spread::Spread& spreadForBars() {
  // Drawn on first use and then shared, so callers must treat it as read-only.
  static const book_spread::Spread spread = [] {
    book_spread::Options o;
    o.size = {1200, 900};
    return book_spread::draw(o);
  }();
  return spread;
}

PipelineConfig withoutModels() {
  PipelineConfig config;
  config.modelDirectory.clear();
  return config;
}

// The spread set between bars is found and flattened as it is alone, and
// every coordinate comes back in the frame's: the corners, the spine, the
// crease mask and the grids held in the photo's coordinates.
TEST(BookPipelineFrameBars, ASpreadBetweenBarsIsFoundAndFlattenedAsAlone) {
  const cv::Mat& alone = spreadForBars().image;
  // The spread must have no bars of its own; if it were trimmed too, the plain shift used below
  // would not describe the difference between the two runs.
  ASSERT_EQ(pictureWithinBars(alone), cv::Rect(0, 0, alone.cols, alone.rows));
  // Unequal bars expose a shift taken as half of the added width, which would be 250 here instead
  // of 260.
  const int left = 260, right = 240;
  const cv::Mat frame = between(alone, 0, 0, left, right);
  const cv::Point2f by(static_cast<float>(left), 0.f);
  BookPipeline pipeline(withoutModels());

  const DetectionResult a = pipeline.detect(alone, Layout::Automatic);
  const DetectionResult f = pipeline.detect(frame, Layout::Automatic);
  ASSERT_TRUE(a.ok && f.ok) << a.message << " / " << f.message;
  EXPECT_EQ(f.sourceSize, frame.size());
  // The counts must agree before the loops index both results side by side.
  ASSERT_EQ(f.pages.size(), a.pages.size());
  ASSERT_EQ(f.spine.size(), a.spine.size());
  for (size_t i = 0; i < f.spine.size(); ++i) EXPECT_LT(cv::norm(f.spine[i] - (a.spine[i] + by)), 1e-3);
  for (size_t p = 0; p < f.pages.size(); ++p) {
    for (size_t k = 0; k < 4; ++k)
      EXPECT_LT(cv::norm(f.pages[p].corners[k] - (a.pages[p].corners[k] + by)), 1e-3) << "page " << p;
    for (size_t e = 0; e < 4; ++e) {
      ASSERT_EQ(f.pages[p].edges[e].size(), a.pages[p].edges[e].size());
      for (size_t i = 0; i < f.pages[p].edges[e].size(); ++i)
        EXPECT_LT(cv::norm(f.pages[p].edges[e][i] - (a.pages[p].edges[e][i] + by)), 1e-3);
    }
    if (!a.pages[p].creaseMask.empty()) {
      ASSERT_EQ(f.pages[p].creaseMask.size(), frame.size());
      // The comparison marks differing pixels, so a count of zero means that the mask inside the
      // picture area is identical.
      EXPECT_EQ(cv::countNonZero(f.pages[p].creaseMask(cv::Rect(left, 0, alone.cols, alone.rows)) !=
                                 a.pages[p].creaseMask),
                0);
    }
  }

  const ProcessResult pa = pipeline.process(alone, Layout::Automatic, nullptr);
  const ProcessResult pf = pipeline.process(frame, Layout::Automatic, nullptr);
  ASSERT_TRUE(pa.success && pf.success) << pa.message << " / " << pf.message;
  EXPECT_NE(pf.detection.message.find("black bars"), std::string::npos) << pf.detection.message;
  ASSERT_EQ(pf.pages.size(), pa.pages.size());
  // Grid nodes run from -1 to 1 across their own image, so the same point has different values in
  // the two runs. Column 599.5 is 0 in the 1200 wide photo, but column 859.5 of the 1700 wide
  // frame is about 0.012. Both are turned into pixels before the shift is applied.
  const auto pixel = [](const cv::Vec2f& node, cv::Size of) {
    return cv::Point2f((node[0] + 1.f) * 0.5f * (of.width - 1), (node[1] + 1.f) * 0.5f * (of.height - 1));
  };
  for (size_t p = 0; p < pf.pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    ASSERT_EQ(pf.pages[p].image.size(), pa.pages[p].image.size());
    // A maximum difference of zero demands identical pages: the bars may not even change the
    // rounding of the sampling.
    EXPECT_EQ(cv::norm(pf.pages[p].image, pa.pages[p].image, cv::NORM_INF), 0.0);
    ASSERT_FALSE(pa.pages[p].usedModel);
    ASSERT_EQ(pf.pages[p].grid.size(), pa.pages[p].grid.size());
    // The tolerance of a twentieth of a pixel leaves room for float rounding, since nodes are
    // stored relative to two different widths.
    for (int r = 0; r < pa.pages[p].grid.rows; ++r)
      for (int c = 0; c < pa.pages[p].grid.cols; ++c)
        ASSERT_LT(cv::norm(pixel(pf.pages[p].grid.at<cv::Vec2f>(r, c), frame.size()) -
                           (pixel(pa.pages[p].grid.at<cv::Vec2f>(r, c), alone.size()) + by)),
                  0.05)
            << "node " << r << "," << c;
  }
}

}  // namespace
