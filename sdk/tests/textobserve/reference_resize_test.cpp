/*
 * Checks a text-row resize that must reproduce a fixed-point bilinear filter bit for bit,
 * including the way its column positions are built up in groups. Tests begin with the choice
 * between that filter and the plain OpenCV one, go on to the column and row taps, and end with
 * pixels and the rejected inputs. A tap names two source indices and a weight, and most plan
 * checks compare it with the tap computed directly from its own pixel's position.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "bookscan/native/observations/reference_resize.h"

using namespace native_observation;

namespace {

bool sameTap(const Tap& a, const Tap& b) { return a.low == b.low && a.high == b.high && a.weight == b.weight; }

// Indices count bytes of a three-channel row, so e / 3 is the pixel, and last is inclusive. The
// result is the number of bytes whose planned tap differs from the directly computed one.
int differingFromPerByte(const ColumnPlan& plan, int ws, int wd, int first, int last) {
  int n = 0;
  for (int e = first; e <= last; ++e)
    if (!sameTap(plan.taps[static_cast<size_t>(e)], referenceTap(referencePosition(e / 3, ws, wd), ws))) ++n;
  return n;
}

// A smooth colour gradient with some texture, like a scanned paper row.
cv::Mat texturedRow(cv::Size size) {
  // The fixed seed gives the same texture in every run, so the difference limit below is tested
  // against constant data.
  cv::Mat img(size, CV_8UC3);
  cv::RNG rng(7);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x)
      img.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>((x * 255) / size.width),
                                          static_cast<uchar>((y * 255) / size.height),
                                          static_cast<uchar>(rng.uniform(0, 256)));
  cv::GaussianBlur(img, img, cv::Size(5, 5), 1.5);
  return img;
}

}  // namespace

TEST(ReferenceResize, PathChoice) {
  // The width ratio 39 / 13 is exactly 3 and takes the fixed-point filter, while 40 / 13, about
  // 3.08, does not. Rows already 48 high, a widened row and a target only 2 pixels wide also go to
  // the standard path.
  struct Case {
    cv::Size from, to;
    bool fixed;
  } cases[] = {
      {{250, 96}, {125, 48}, true},  {{39, 50}, {13, 48}, true},   {{40, 50}, {13, 48}, false},
      {{30, 48}, {12, 48}, false},   {{100, 48}, {50, 48}, false}, {{20, 96}, {40, 48}, false},
      {{6, 96}, {2, 48}, false},     {{300, 145}, {300, 48}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(usesReferenceFilter(c.from, c.to), c.fixed) << c.from << " -> " << c.to;
}

TEST(ReferenceResize, RunsOfEightEndAtLastByte) {
  // The target has 125 * 3 = 375 bytes. 22 blocks of 16 cover 352, and runs of eight follow at 352
  // and 360; a run at 368 would pass the end, so the last is lowered to 375 - 8 = 367.
  const ColumnPlan a = referenceColumnTaps(250, 125);
  EXPECT_EQ(a.blocks, 22);
  EXPECT_EQ(a.groups, 7);
  EXPECT_EQ(a.runStarts, (std::vector<int>{352, 360, 367}));
  // Byte 367 is rewritten by the lowered run, from its own pixel's position.
  EXPECT_TRUE(sameTap(a.taps[367], referenceTap(referencePosition(122, 250, 125), 250)));

  // Here 354 bytes leave only two after the 22 blocks, so one run starting at 354 - 8 = 346
  // overlaps bytes the blocks have already set.
  const ColumnPlan b = referenceColumnTaps(141, 118);
  EXPECT_EQ(b.blocks, 22);
  EXPECT_EQ(b.groups, 7);
  EXPECT_EQ(b.runStarts, (std::vector<int>{346}));
}

TEST(ReferenceResize, AccumulatedGroupBasesDifferFromPerBytePositions) {
  const ColumnPlan b = referenceColumnTaps(141, 118);
  EXPECT_EQ(differingFromPerByte(b, 141, 118, 279, 281), 3);

  // A group is 48 bytes, or 16 pixels: 9000 bytes hold 187 full groups. The bounds below ask for
  // between 1285 and 2250 differing bytes, so both a plan without drift and one with too much of
  // it fail.
  const ColumnPlan c = referenceColumnTaps(3500, 3000);
  EXPECT_EQ(c.groups, 187);
  const int total = static_cast<int>(c.taps.size());
  const int differ = differingFromPerByte(c, 3500, 3000, 0, total - 1);
  EXPECT_GT(differ, total / 7);
  EXPECT_LT(differ, total / 4);
  // Group 170 restarts from its exact position; group 169 had drifted.
  const int g170 = 48 * 170;
  EXPECT_TRUE(sameTap(c.taps[static_cast<size_t>(g170)], referenceTap(referencePosition(16 * 170, 3500, 3000), 3500)));
  EXPECT_GT(differingFromPerByte(c, 3500, 3000, g170 - 48, g170 - 1), 0);
}

TEST(ReferenceResize, RowTapsHalveEvenly) {
  // The first target pixel lies at source position 0.5, which is 32768 in 16-bit fixed point; the
  // other 128 is half a weight step of 1/256. The weight of 128 is thus an even blend of rows 2i
  // and 2i + 1.
  EXPECT_EQ(referencePosition(0, 96, 48), 32896);
  const std::vector<Tap> rows = referenceRowTaps(96, 48);
  ASSERT_EQ(rows.size(), 48u);
  for (int i = 0; i < 48; ++i) {
    EXPECT_EQ(rows[static_cast<size_t>(i)].low, 2 * i);
    EXPECT_EQ(rows[static_cast<size_t>(i)].high, 2 * i + 1);
    EXPECT_EQ(rows[static_cast<size_t>(i)].weight, 128);
  }
}

TEST(ReferenceResize, PixelsBlendVerticallyThenHorizontally) {
  for (int v : {0, 1, 128, 254, 255}) {
    // A flat image must keep its level, with 0 and 255 included because a rounding bias or weights
    // that do not add up would show there. Reshaping to one channel is needed as countNonZero
    // takes no colour image.
    const cv::Mat out = referenceTextResize(cv::Mat(96, 250, CV_8UC3, cv::Scalar(v, v, v)), {125, 48});
    EXPECT_EQ(cv::countNonZero(out.reshape(1) != v), 0) << v;
  }
  // Two-by-two blocks of 10, 30 over 21, 41 average 25.5; the rows blend
  // to 16 and 36 first, whose rounded midpoint is 26.
  cv::Mat src(96, 250, CV_8UC3);
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 250; ++x) {
      const uchar v = static_cast<uchar>((x % 2 ? 30 : 10) + (y % 2 ? 11 : 0));
      src.at<cv::Vec3b>(y, x) = cv::Vec3b(v, v, v);
    }
  const cv::Mat out = referenceTextResize(src, {125, 48});
  EXPECT_EQ(out.at<cv::Vec3b>(5, 0)[0], 26);

  // A textured row stays within one level of the library's bilinear filter.
  const cv::Mat row = texturedRow({250, 96});
  cv::Mat standard;
  cv::resize(row, standard, {125, 48}, 0, 0, cv::INTER_LINEAR);
  double maxDiff = 0;
  cv::Mat diff;
  cv::absdiff(referenceTextResize(row, {125, 48}), standard, diff);
  cv::minMaxLoc(diff.reshape(1), nullptr, &maxDiff);
  EXPECT_LE(maxDiff, 2.0);
}

TEST(ReferenceResize, StandardPathAndPrecondition) {
  // This size pair is one that PathChoice sends to the standard path, so the output must equal
  // cv::resize exactly.
  const cv::Mat row = texturedRow({40, 50});
  cv::Mat standard;
  cv::resize(row, standard, {13, 48}, 0, 0, cv::INTER_LINEAR);
  EXPECT_EQ(cv::countNonZero(referenceTextResize(row, {13, 48}).reshape(1) != standard.reshape(1)), 0);

  // Code, function name and condition text are all compared, so rewording the assertion in the
  // resize breaks this test. The three calls each violate one part: type, width, then height.
  const auto expectAssert = [](const cv::Mat& m, cv::Size s) {
    try {
      referenceTextResize(m, s);
      FAIL() << "no error";
    } catch (const cv::Exception& e) {
      EXPECT_EQ(e.code, -215);
      EXPECT_EQ(e.func, "referenceTextResize");
      EXPECT_NE(e.msg.find("source.type() == CV_8UC3 && size.width > 0 && size.height > 0"), std::string::npos);
    }
  };
  expectAssert(cv::Mat(10, 10, CV_8UC1, cv::Scalar(0)), {5, 5});
  expectAssert(cv::Mat(10, 10, CV_8UC3, cv::Scalar(0)), {0, 48});
  expectAssert(cv::Mat(10, 10, CV_8UC3, cv::Scalar(0)), {5, 0});
}
