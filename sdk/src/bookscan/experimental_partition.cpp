// Experimental spine partition hand-off of the model path.

#include "bookscan/experimental_partition.h"

#include <stdexcept>

namespace varnel::bookscan {

// The partition stages are not part of this build yet; the detector reports
// the experimental path as unavailable with this text.
DetectionResult experimentalPartitionDetection(const cv::Mat&, const cv::Mat&, const cv::Rect&, cv::Size, Layout,
                                               const cv::Mat&, const cv::Mat&) {
  throw std::runtime_error("Experimental spine partition is not available in this build.");
}

}  // namespace varnel::bookscan
