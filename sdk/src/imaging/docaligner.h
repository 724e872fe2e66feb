#pragma once

// The document-corner heatmap model: finding and loading the model file once
// per process, and turning an image or a candidate region into one validated
// quadrilateral from the model's four corner heatmaps.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <opencv2/core.hpp>

#include "common/onnx_session.h"
#include "folica/folica_detect.h"

namespace folica::doc_aligner {

inline constexpr const char* kDefaultModelFile = "fastvit_sa24_h_e_bifpn_256_fp32.onnx";
inline constexpr const char* kModelEnvironment = "FOLICA_DOCALIGNER_MODEL";
inline constexpr const char* kReady = "CPU-heatmap-model-ready";
inline constexpr const char* kFourCorners = "four-complete-author-heatmap-corners";

// One per process, never destroyed. Its mutex is held around every
// preparation and every network run, so a reload never races a run.
struct Engine {
  std::mutex mutex;
  std::unique_ptr<OnnxSession> session;
  std::string modelPath;
  std::filesystem::file_time_type modelTime{};
  std::string status;

  // Call with `mutex` held. True when a session matching the schema is
  // loaded for `path`; reloads only when the path or the file time changed.
  bool prepare(const std::string& path);
};

Engine& engine();
std::string modelPath();
std::string moduleDirectory();
// The digest logged for a model file name ("unverified-override" for
// unknown names); files are never hashed.
std::string expectedAssetDigest(const std::string& path);

bool available(std::string& reason);
bool prepareRuntime(std::string& reason);

struct QuadResult {
  bool model_inferred = false;
  bool model_accepted = false;
  bool edge_refined = false;
  bool runtime_failed = false;
  int32_t model_calls = 0;
  int32_t context_retries = 0;
  uint32_t missing_channels = 0;
  cv::Point2f corners[4] = {};
  cv::Point2f model_corners[4] = {};
  float peaks[4] = {0, 0, 0, 0};
  std::string model_path;
  std::string reason;
  double inference_ms = 0;
  double postprocess_ms = 0;
};

// Images are 8-bit BGR.
QuadResult detect(const cv::Mat& image, const folica_rect_detect_config& config);
QuadResult refine(const cv::Mat& image, const folica_detected_rect& candidate,
                  const folica_rect_detect_config& config);

QuadResult infer(const cv::Mat& image);
QuadResult inferWithContext(const cv::Mat& image);
// Per channel, the median of the four corner squares (side min(w, h) / 32):
// the colour a padded retry adds around the image.
cv::Scalar cornerColour(const cv::Mat& image);
bool validQuad(cv::Point2f corners[4], int width, int height, const folica_rect_detect_config& config,
               std::string& reason);
bool sourceEdgeRefine(const cv::Mat& image, cv::Point2f corners[4], const folica_rect_detect_config& config);

// Area of the intersection of two convex polygons (either orientation,
// nested polygons counted).
double convexIntersectionArea(const cv::Point2f* a, int na, const cv::Point2f* b, int nb);
double polygonArea(const cv::Point2f* p, int n);  // absolute

}  // namespace folica::doc_aligner
