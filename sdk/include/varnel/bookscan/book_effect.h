#pragma once

// The one entry point that gives a corrected book page its final look.
// Both records are built by the application itself, so this header is the
// single definition both sides compile against.

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "folica/folica_export.h"
#include "varnel/bookscan/book_binarizer.h"
#include "varnel/bookscan/stamps.h"

namespace varnel::bookscan {

// Presets: 0 colour scan tone, 1 grey scan tone, 2 scan binary, 3 ink
// evidence binary, 4 bleached ink, 5 standard binary enlarged 2x (GRAY8
// input), 6 standard binary (GRAY8 input), 7 bleached ink with stamps in
// colour, 8 stamp ink on a white page.
struct BookEffectRequest {
  cv::Mat image;
  cv::Mat coverage;
  cv::Mat paperRepair;
  int preset = 0;
  double faintInkRetention = 0.55;
  double speckleRemoval = 0.65;
  double bleedthroughSuppression = 0.65;
  bool repairStrokes = true;
  std::string sealModelPath;
  detail::StampDetection stamps;
};

struct BookEffectResult {
  cv::Mat image;
  BinarizationConfig binarization;
  std::string method = "book-ink-evidence-v4";
  BinarizationMetrics metrics;
  std::string algorithm;
  std::string error;
  float inkFloor = 0.0f;
  float textHeight = 0.0f;
  bool binarized = false;
  // Scan binary (preset 2) only: the factor the page's faint print was
  // raised by (1: the page as thresholded), and whether the print was too
  // faint for black and white, so that `image` is the page's clean grey.
  double faintPrintGain = 1.0;
  bool deliveredGrey = false;
  // Black and white of a captured page (coverage given): the pixels of
  // strokes along its border, left by what lay beyond the page, made white.
  int borderStrokePixels = 0;
  std::vector<detail::StampRegion> stampRegions;
  double stampElapsedMs = 0.0;
};

}  // namespace varnel::bookscan

extern "C" {
// Returns 0 on success, -1 on failure with result->error set (NULL
// arguments return -1 and touch nothing).
FOLICA_API int zv_bookscan_render_effect(const varnel::bookscan::BookEffectRequest* request,
                                         varnel::bookscan::BookEffectResult* result);
}
