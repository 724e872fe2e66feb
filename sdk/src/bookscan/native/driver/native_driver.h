#pragma once

// Stage folder native/driver/: the native two-page spread run.
// In: a spread photograph, model paths and options. Out: a NativeSpread:
// the detection and two flat pages in colour, tone and bilevel with their
// coverage, stamps and pictures, and a JSON run report beside them. It
// prepares the spread (preparation/), runs finger repair and stamp detection
// beside it, then both page bodies (page_body/) at once.

// The two-page native spread pipeline: one photograph of an open book in,
// two flat pages (colour, tone, bilevel) and a JSON run report out.

#include <filesystem>
#include <string>

#include <opencv2/core.hpp>

#include "bookscan/native/final_sampling_source.h"
#include "bookscan/native/native_spread.h"
#include "varnel/bookscan/bookscan_spread.h"

namespace varnel::bookscan::native_spread {

inline constexpr const char* kNativeEngine = "native-gcs-v5-v3";

// Runs both pages at once (page 2 on a worker) and returns only after every
// task it started has ended. A page that fails keeps its message and the
// call succeeds; ProcessingStopped and the errors of preparation, the stamp
// task and the finger repair propagate. With `processDirectory` (which must
// not exist yet) the pages go to files and their images stay empty.
NativeSpread processNative(const cv::Mat& image, const std::filesystem::path& modelDirectory,
                           const std::filesystem::path& recognizerModel, int binaryScale,
                           const std::filesystem::path& sourcePath, const std::filesystem::path& processDirectory,
                           bool intermediateFiles, StageTimings timings, const std::string& sealModel,
                           const detail::PictureOptions* pictures, const FinalSamplingSource* finalSamplingSource,
                           const std::string& fingerModelDirectory);

}  // namespace varnel::bookscan::native_spread
