#pragma once

// Value records the book engine's stages exchange with each other and with
// the application. Coordinates are pixels of the source photograph (origin at
// the top-left pixel, x right, y down); durations are milliseconds measured
// with the steady clock; status texts are English sentences that later
// stages extend by appending sentences starting with a blank.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "varnel/bookscan/text_line_refinement.h"

namespace varnel::bookscan {

// How a BookPipeline is built. The pipeline's constructor rejects values
// outside the ranges noted here.
struct PipelineConfig {
  std::string modelDirectory;      // "detector.onnx", "uvdoc_grid.onnx"; empty = no models
  int32_t threads = 2;             // 1..64
  int32_t analysisSize = 960;      // 64..4096
  int64_t pixelBudget = 12000000;  // 4..100,000,000 output pixels per page
  bool glyphWarmup = false;
  bool experimentalPartition = false;
  int32_t outputSizeLimit = 0;  // 0..32766, 0 = no limit
  bool automatic = false;
};

// Configuration of the page detector; BookPipeline derives it from its
// PipelineConfig. The detector clamps analysisMaxSide to 256..2048 and
// threads to 1..16.
struct DetectorConfig {
  int32_t analysisMaxSide = 960;
  std::string modelPath;
  int32_t threads = 2;
  bool experimental = false;
};

// Configuration of one UVDoc page dewarper.
struct UvDocConfig {
  std::string modelPath;
  int32_t threads = 2;
  int64_t pixelBudget = 12000000;
  int32_t tile = 128;
  bool textRefinement = true;
  int32_t outputSizeLimit = 0;
  bool fullRefinement = true;
  bool requireDeclaredContract = false;
  std::string extraKey;
};

// Page arrangement a caller asks for.
enum class Layout : int32_t {
  Automatic = 0,
  SinglePage = 1,
  Spread = 2,
  DominantPage = 3,  // one page plus an offcut of its neighbour
};

// One page of a photographed spread. Corners run top-left, top-right,
// bottom-right, bottom-left (clockwise on screen); edge i runs from corner i
// to corner i + 1, and either all four edges are empty or all four hold
// 2..2048 points forming one closed loop. analysisInnerEdgeIndex is -1
// exactly when analysisInnerEdge is empty.
struct PageGeometry {
  std::vector<cv::Point2f> outline;
  std::array<cv::Point2f, 4> corners{};
  cv::Size outputSize;
  std::array<std::vector<cv::Point2f>, 4> edges;
  cv::Mat creaseMask;
  std::vector<cv::Point2f> analysisInnerEdge;
  int32_t analysisInnerEdgeIndex = -1;
};

// Pages and spine of one photograph.
struct DetectionResult {
  bool ok = false;
  bool needsReview = true;
  bool partial = false;
  cv::Size sourceSize;
  std::vector<PageGeometry> pages;  // left page first in a spread
  std::vector<cv::Point2f> spine;   // empty for a single page
  std::string method;
  std::string message;
  double elapsedMs = 0.0;
  bool experimental = false;
  bool partitionCandidate = false;
  bool boundaryRisk = false;
  std::string reason;
  // Element 0: duration of the experimental partition in ms; 1..3 its
  // measures.
  std::array<double, 4> partitionDiagnostics{};
};

// One flattened output page.
struct DewarpResult {
  bool ok = false;
  bool usedModel = false;
  // Flattened along a page surface: the model's grid or, without the model,
  // the boundary-constrained grid refined by the text stages. False for a
  // plain perspective crop, a geometry-only page and the photograph itself.
  bool surfaceFlattened = false;
  cv::Mat image;     // 8-bit BGR
  cv::Mat coverage;  // 32-bit float support weight in 0..1, size of image
  cv::Mat grid;      // CV_32FC2 nodes in normalised page-frame coordinates
  std::string message;
  double inferenceMs = 0.0;
  double samplingMs = 0.0;
  TextLineRefinement textRefinement;
  double refinementMs = 0.0;
  bool geometryValidated = false;
  bool contentRisk = false;
  std::string geometryNote;
  double invalidFraction = 0.0;
  double excludedInkFraction = 0.0;
  double boundaryMs = 0.0;
  // Element 0: area ratio of the accepted grid; element 1: share of the
  // model grid's interior that was kept.
  std::array<double, 2> gridMetrics{};
  double analysisMs = 0.0;
  std::vector<cv::Vec2f> gutterConflictSegments;  // (start, end) along the inner edge
};

// Everything BookPipeline::process returns.
struct ProcessResult {
  DetectionResult detection;
  std::vector<DewarpResult> pages;
  bool success = false;
  bool usedFallback = false;
  std::string message;
  double elapsedMs = 0.0;
  double geometryMs = 0.0;
  double modelLoadMs = 0.0;
};

}  // namespace varnel::bookscan
