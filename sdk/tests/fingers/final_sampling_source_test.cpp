#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "bookscan/native/final_sampling_source.h"

using varnel::bookscan::native_spread::FinalSamplingSource;

namespace {

std::string failure(const FinalSamplingSource& s, const cv::Mat& photo) {
  try {
    s.validate(photo);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(FinalSamplingSource, FormAndContentChecks) {
  // Views into wider images: each is read with its own row step.
  cv::Mat wide(60, 90, CV_8UC3);
  cv::randu(wide, cv::Scalar::all(0), cv::Scalar::all(255));
  const cv::Mat photo = wide(cv::Rect(10, 5, 64, 48));
  cv::Mat sourceWide(70, 100, CV_8UC3, cv::Scalar::all(7));
  cv::Mat source = sourceWide(cv::Rect(3, 2, 64, 48));
  photo.copyTo(source);
  cv::Mat maskWide(50, 80, CV_8UC1, cv::Scalar(0));
  const cv::Mat mask = maskWide(cv::Rect(4, 1, 64, 48));

  const std::string form = "Invalid final sampling source dimensions or type";
  const std::string outside = "Final sampling source changed pixels outside its repair mask";
  struct Case {
    const char* name;
    cv::Mat source, mask, photo;
    std::string error;
  };
  cv::Mat changed = source.clone();
  changed.at<cv::Vec3b>(30, 40)[1] ^= 1;
  cv::Mat covering = mask.clone();
  covering.at<uchar>(30, 40) = 255;
  const Case cases[] = {
      {"identical, zero mask", source, mask, photo, ""},
      {"empty mask", source, cv::Mat(), photo, form},
      {"three-channel mask", source, cv::Mat(photo.size(), CV_8UC3, cv::Scalar::all(0)), photo, form},
      {"16-bit mask", source, cv::Mat(photo.size(), CV_16UC1, cv::Scalar(0)), photo, form},
      {"gray photograph", source, mask, cv::Mat(photo.size(), CV_8UC1, cv::Scalar(0)), form},
      {"source one row short", source.rowRange(0, 47), mask, photo, form},
      {"one byte outside the mask", changed, mask, photo, outside},
      {"the same byte under the mask", changed, covering, photo, ""},
      {"all-255 mask, any source", cv::Mat(photo.size(), CV_8UC3, cv::Scalar::all(1)),
       cv::Mat(photo.size(), CV_8UC1, cv::Scalar(255)), photo, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FinalSamplingSource s{c.source, c.mask};
    EXPECT_EQ(failure(s, c.photo), c.error);
  }
}
