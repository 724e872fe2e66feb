#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "bookscan/cleanup/finger_models.h"
#include "bookscan/control/processing.h"

namespace vd = varnel::bookscan::detail;

namespace {

std::string folder(const char* name) { return std::string(TEST_MODEL_DIR) + "/" + name; }

std::string failure(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// A photographed page (RGB) on a dark desk with a thumb at the left margin.
cv::Mat pageWithThumb() {
  cv::Mat rgb(1000, 2000, CV_8UC3, cv::Scalar(52, 44, 38));
  rgb(cv::Rect(150, 60, 1700, 880)).setTo(cv::Scalar(236, 232, 224));
  cv::Mat noise(rgb.size(), CV_8UC3);
  cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(4));
  rgb += noise;
  cv::ellipse(rgb, cv::Point(200, 500), cv::Size(90, 45), 10, 0, 360, cv::Scalar(222, 168, 132), cv::FILLED);
  return rgb;
}

}  // namespace

TEST(FingerModels, CachePerFolderKeepsItsModelsOnAFailedLoad) {
  vd::releaseBookFingerModels();
  const auto first = vd::fingerModels(folder("full"));
  EXPECT_EQ(vd::fingerModels(folder("full")), first);  // no reload
  const auto other = vd::fingerModels(folder("other"));
  EXPECT_NE(other, first);
  EXPECT_NE(other->decoder, first->decoder);

  const std::string missing = failure([] { vd::fingerModels(folder("no_decoder")); });
  EXPECT_EQ(missing, "Finger removal model missing: " + folder("no_decoder") + "/mobile_sam.decoder.onnx");
  EXPECT_EQ(vd::fingerModels(folder("other")), other);

  vd::releaseBookFingerModels();
  EXPECT_NE(vd::fingerModels(folder("other")), other);
  vd::releaseBookFingerModels();
}

TEST(FingerModels, DetectorFindsTheSkinColouredThumb) {
  const auto models = vd::fingerModels(folder("full"));
  const cv::Mat rgb = pageWithThumb();
  const cv::Mat p = vd::fingerProbability(*models, rgb);
  ASSERT_EQ(p.size(), rgb.size());
  ASSERT_EQ(p.type(), CV_32F);
  EXPECT_GT(p.at<float>(500, 200), 0.9f);   // thumb
  EXPECT_LT(p.at<float>(500, 1000), 0.1f);  // paper
  EXPECT_LT(p.at<float>(20, 20), 0.5f);     // desk
  // The canvas fill below the scaled photograph plays no part.
  EXPECT_LT(p.at<float>(999, 1999), 0.5f);

  const auto bad = vd::fingerModels(folder("bad_detector"));
  EXPECT_EQ(failure([&] { vd::fingerProbability(*bad, rgb); }), "Incompatible finger detector output");
  vd::releaseBookFingerModels();
}

TEST(FingerModels, StopBeforeOrDuringARunLeavesWithTheStop) {
  const auto models = vd::fingerModels(folder("full"));
  static unsigned char flag = 0;
  varnel::bookscan::Control control;
  control.cancelFlag = &flag;
  varnel::bookscan::ScopedControl scope(control);
  flag = 1;
  EXPECT_THROW(vd::fingerProbability(*models, pageWithThumb()), varnel::bookscan::ProcessingStopped);
  // A stop while the run is going on: the run ends, then the stop leaves.
  flag = 0;
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    flag = 1;
  });
  bool stopped = false;
  try {
    for (int i = 0; i < 200 && !stopped; ++i) vd::fingerProbability(*models, pageWithThumb());
  } catch (const varnel::bookscan::ProcessingStopped&) {
    stopped = true;
  }
  stopper.join();
  EXPECT_TRUE(stopped);
  flag = 0;
  EXPECT_EQ(vd::fingerProbability(*models, pageWithThumb()).rows, 1000);  // the session is still usable
  vd::releaseBookFingerModels();
}
