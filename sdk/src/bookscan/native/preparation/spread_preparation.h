#pragma once

// Stage folder native/preparation/: the first native stage.
// In: the photograph and a detection (found or given; detected here under the
// stage "book-detection" otherwise). Out: one PreparedPage per page, which
// every page stage reads: the page's paper on a white canvas, its support
// mask, its physical edges and output size.

// First stage of the native spread pipeline: the two pages of the
// photograph (detected or given), the gutter crease evidence, every page's
// physical surface and source-ink audit and a padded analysis image that
// keeps only the page's paper. Also the repair of automatic page outlines
// that recede around a large illustration instead of following the paper.

#include <array>
#include <filesystem>
#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/native/native_spread.h"
#include "varnel/bookscan/book_records.h"

namespace varnel::bookscan::native_spread {

struct PreparedPage {
  cv::Mat image;                   // CV_8UC3 white canvas with the page's paper copied in
  cv::Mat support;                 // CV_8U paper support, photograph size
  cv::Matx33d analysisToSource;    // translation by the canvas origin in the photograph
  cv::Size outputSize;             // from the page geometry
  double sourceInkLossFraction = 0.0;
  std::array<std::vector<cv::Point2f>, 4> edges;  // physical edges: top, right, bottom, left
};

// Runs under the stage "book-detection". `preparedFolder` empty: no files.
// `manual` (may be null) replaces detection; `pictureMask` is photograph
// size or empty. Adds its laps to `timings`; leaves the final detection in
// `detection` (also when it throws after detection).
std::vector<PreparedPage> prepare(const std::filesystem::path& sourcePath, const cv::Mat& image,
                                  const std::filesystem::path& modelDirectory,
                                  const std::filesystem::path& preparedFolder, bool intermediateFiles,
                                  StageTimings& timings, DetectionResult& detection,
                                  const DetectionResult* manual, const cv::Mat& pictureMask);

// True when a top, bottom or outer side edge of a page recedes into the
// page by more than 5.5 % of the page width.
bool suspiciousIllustratedEdges(const DetectionResult& detection);

// Fills outline recesses that hold picture pixels and rebuilds the page
// geometry; `detection` changes only when the repaired pages still cover
// their pictures. Errors of the geometry functions pass through.
void repairIllustratedOutlines(const cv::Mat& image, const cv::Mat& pictureMask, DetectionResult& detection);

}  // namespace varnel::bookscan::native_spread
