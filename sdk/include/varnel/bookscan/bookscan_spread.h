#pragma once

// The book-scan entries that take C++ arguments: picture options, stamp and
// picture supports of a processed spread, and the two picture services that
// work on a caller's image without running the pipeline.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "folica/folica_bookscan.h"
#include "folica/folica_export.h"
#include "varnel/bookscan/book_records.h"
#include "varnel/bookscan/stamps.h"

namespace varnel::bookscan::detail {

struct PictureOptions {
  std::string modelPath;                              // picture detector model
  std::vector<std::vector<cv::Point2f>> regions;      // quadrilaterals in source pixels
  bool regionsGiven = false;                          // use `regions` instead of detecting
  const DetectionResult* geometry = nullptr;          // a manual page geometry, or none
};

}  // namespace varnel::bookscan::detail

struct zv_bookscan_finger_options {
  uint32_t structSize;  // 24
  uint32_t version;     // 1
  const varnel::bookscan::detail::PictureOptions* pictures;
  const char* fingerModelDirectory;
};

extern "C" {

// sealModelPath NULL or empty: no stamp detection. pictures is required.
FOLICA_API int zv_bookscan_process_picture_spread(const folica_image* image, const char* modelDirectory,
                                                  const char* textModelPath, const char* sealModelPath,
                                                  int binaryScale,
                                                  const varnel::bookscan::detail::PictureOptions* pictures,
                                                  folica_bookscan_result** out, char* message,
                                                  size_t messageSize);
FOLICA_API int zv_bookscan_process_finger_spread_v1(const folica_image* image, const char* modelDirectory,
                                                    const char* textModelPath, const char* sealModelPath,
                                                    int binaryScale, const zv_bookscan_finger_options* options,
                                                    folica_bookscan_result** out, char* message,
                                                    size_t messageSize);

// 1 when filled; the mask shares the result's pixels.
FOLICA_API int zv_bookscan_get_stamp_support(const folica_bookscan_result* result, unsigned page,
                                             varnel::bookscan::detail::StampDetection* out);
// *count receives the x offset of the outer-paper band in the page.
FOLICA_API int zv_bookscan_get_outer_paper_cells(const folica_bookscan_result* result, int page, cv::Mat* cells,
                                                 int* count);
FOLICA_API int zv_bookscan_get_picture_support(const folica_bookscan_result* result, unsigned page,
                                               cv::Mat* support,
                                               std::vector<std::vector<cv::Point2f>>* regions);

// 1 success, 0 failure (message in the buffer).
FOLICA_API int zv_bookscan_detect_pictures(const cv::Mat* image, const char* modelPath,
                                           std::vector<std::vector<cv::Point2f>>* regions, char* message,
                                           size_t messageSize);
// 1 done, 0 not applicable, -1 error. A non-NULL pictureModelPath detects
// the regions instead of using the caller's.
FOLICA_API int zv_bookscan_refine_picture_geometry(const cv::Mat* image, const char* pictureModelPath,
                                                   int onlyWhenSuspicious,
                                                   varnel::bookscan::DetectionResult* detection,
                                                   std::vector<std::vector<cv::Point2f>>* regions,
                                                   char* message, size_t messageSize);
}
