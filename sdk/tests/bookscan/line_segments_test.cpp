#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bookscan/control/line_segments.h"

using varnel::bookscan::detectLineSegments;
using varnel::bookscan::keptLineSegmentDetectors;
using varnel::bookscan::LineSegmentReadings;
using varnel::bookscan::releaseLineSegmentDetectors;

namespace {

std::vector<cv::Vec4f> freshDetector(const cv::Mat& gray) {
  std::vector<cv::Vec4f> segments;
  cv::createLineSegmentDetector(cv::LSD_REFINE_STD, 0.8, 0.6, 2.0, 22.5, 0.0, 0.7, 1024)->detect(gray, segments);
  return segments;
}

bool same(const std::vector<cv::Vec4f>& a, const std::vector<cv::Vec4f>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

// Detectors are kept from one reading to the next; what one image leaves in
// a detector must never change what it finds in the next one, whatever
// their sizes, on one thread or several.
TEST(LineSegments, KeptDetectorsFindWhatNewOnesFind) {
  const cv::Mat photo = cv::imread(LEAFWRIGHT_SOURCE_DIR "/sdk/tests/data/real/book/paperedge_1.jpg",
                                   cv::IMREAD_GRAYSCALE);
  ASSERT_FALSE(photo.empty());
  cv::Mat page;
  cv::resize(photo, page, cv::Size(1600, photo.rows * 1600 / photo.cols), 0, 0, cv::INTER_AREA);
  const std::vector<cv::Mat> images = {page.rowRange(0, page.rows / 2).clone(), page(cv::Rect(200, 300, 420, 180)).clone(),
                                       page.clone(), page.rowRange(page.rows / 3, page.rows).clone()};
  std::vector<std::vector<cv::Vec4f>> expected;
  for (const cv::Mat& image : images) {
    expected.push_back(freshDetector(image));
    ASSERT_GT(expected.back().size(), 20u);
  }
  releaseLineSegmentDetectors();
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < images.size(); ++i) EXPECT_TRUE(same(detectLineSegments(images[i]), expected[i])) << i;
  }
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < 6; ++k) {
        const size_t i = static_cast<size_t>((t + k) % static_cast<int>(images.size()));
        if (!same(detectLineSegments(images[i]), expected[i])) ++failures[static_cast<size_t>(t)];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(failures[static_cast<size_t>(t)], 0) << "thread " << t;
  releaseLineSegmentDetectors();
  EXPECT_TRUE(same(detectLineSegments(images[2]), expected[2]));
  EXPECT_TRUE(detectLineSegments(cv::Mat(40, 40, CV_8UC1, cv::Scalar(200))).empty());
}

// Only so many detectors exist at once and a caller waits for one to come
// back; a reading that fails must give its place back all the same, or a
// few failures would leave every later reading waiting for ever.
TEST(LineSegments, FailedReadingsLeaveDetectorsForTheNext) {
  const cv::Mat colour(64, 64, CV_8UC3, cv::Scalar(40, 80, 120));
  for (int k = 0; k < 8; ++k) EXPECT_ANY_THROW(detectLineSegments(colour)) << k;
  cv::Mat lines(120, 160, CV_8UC1, cv::Scalar(230));
  for (int y = 20; y < 120; y += 25) cv::line(lines, {10, y}, {150, y}, cv::Scalar(20), 2);
  std::vector<std::thread> threads;
  std::vector<size_t> found(6, 0);
  for (size_t t = 0; t < found.size(); ++t)
    threads.emplace_back([&, t] { found[t] = detectLineSegments(lines).size(); });
  for (std::thread& t : threads) t.join();
  for (size_t t = 0; t < found.size(); ++t) EXPECT_GE(found[t], 4u) << t;
  releaseLineSegmentDetectors();
}

// Both pages of a spread read segments, each at its own pace: the detectors
// are kept while either page may still read, and go as soon as the last one
// has finished, however its holder ends (finished, finished twice, or gone
// without a word, as on an error). A reading outside any holder keeps its
// detector until the capture lets it go, as before.
TEST(LineSegments, KeptDetectorsGoOnceTheLastReadingIsFinished) {
  cv::Mat lines(200, 240, CV_8UC1, cv::Scalar(230));
  for (int y = 20; y < 200; y += 25) cv::line(lines, {10, y}, {230, y}, cv::Scalar(20), 2);
  releaseLineSegmentDetectors();
  ASSERT_EQ(keptLineSegmentDetectors(), 0);
  {
    LineSegmentReadings first;
    {
      LineSegmentReadings second;
      EXPECT_FALSE(detectLineSegments(lines).empty());
      EXPECT_EQ(keptLineSegmentDetectors(), 1);
      first.finished();
      first.finished();
      EXPECT_EQ(keptLineSegmentDetectors(), 1) << "the second page still reads";
      EXPECT_FALSE(detectLineSegments(lines).empty());
      second.finished();
      EXPECT_EQ(keptLineSegmentDetectors(), 0) << "no page reads any more";
    }
    EXPECT_EQ(keptLineSegmentDetectors(), 0);
  }
  {
    auto reading = std::make_unique<LineSegmentReadings>();
    EXPECT_FALSE(detectLineSegments(lines).empty());
    EXPECT_EQ(keptLineSegmentDetectors(), 1);
    reading.reset();
    EXPECT_EQ(keptLineSegmentDetectors(), 0) << "a holder gone unfinished";
  }
  EXPECT_FALSE(detectLineSegments(lines).empty());
  EXPECT_EQ(keptLineSegmentDetectors(), 1);
  {
    LineSegmentReadings later;
    later.finished();
  }
  EXPECT_EQ(keptLineSegmentDetectors(), 0);
  releaseLineSegmentDetectors();
}
