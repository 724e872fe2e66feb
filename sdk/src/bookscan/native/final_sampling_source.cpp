/*
 * Compares a repaired photograph with the original byte by byte and throws at the first pixel that
 * differs where the repair mask is zero.
 */
#include "bookscan/native/final_sampling_source.h"

#include <cstring>
#include <stdexcept>

namespace varnel::bookscan::native_spread {

void FinalSamplingSource::validate(const cv::Mat& photograph) const {
  // Sizes and types are settled first because the loop reads rows through raw pointers, three
  // bytes per image pixel and one per mask pixel.
  if (photograph.empty() || photograph.type() != CV_8UC3 || source.type() != CV_8UC3 ||
      source.size() != photograph.size() || repairMask.type() != CV_8UC1 || repairMask.size() != photograph.size())
    throw std::invalid_argument("Invalid final sampling source dimensions or type");
  for (int y = 0; y < photograph.rows; ++y) {
    const uchar* p = photograph.ptr<uchar>(y);
    const uchar* s = source.ptr<uchar>(y);
    const uchar* m = repairMask.ptr<uchar>(y);
    for (int x = 0; x < photograph.cols; ++x)
      if (m[x] == 0 && std::memcmp(p + 3 * x, s + 3 * x, 3) != 0)
        throw std::invalid_argument("Final sampling source changed pixels outside its repair mask");
  }
}

}  // namespace varnel::bookscan::native_spread
