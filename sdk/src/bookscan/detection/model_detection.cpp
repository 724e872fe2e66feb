// Page-and-spine model path of the book detector.

#include "bookscan/detection/model_detection.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/detection/experimental_partition.h"
#include "bookscan/detection/page_quads.h"
#include "common/onnx_session.h"

namespace varnel::bookscan {
namespace {

constexpr float kLabelProbability = 0.55f;
constexpr double kMeanProbability = 0.65;
constexpr double kRegionShare = 0.035;

// Fixed with six decimals whatever the process locale.
std::string fixed6(double v) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
  return std::string(buffer, r.ptr);
}

void checkInputContract(const folica::OnnxSession& session) {
  const auto& inputs = session.inputs();
  if (inputs.size() != 1) throw std::runtime_error("Detector model must have exactly one RGB image input.");
  const auto& dims = inputs[0].dims;
  const auto planeOk = [](int64_t d) { return d <= 0 || d == kModelPlane; };
  if (inputs[0].elementType != 1 || dims.size() != 4 || dims[0] > 1 || dims[1] != 3 || !planeOk(dims[2]) ||
      !planeOk(dims[3]))
    throw std::runtime_error("Detector input must be float32 [1,3,384,384] RGB in [0,1].");
}

bool touchesBorder(const cv::Rect& r, cv::Size analysis) {
  return r.x < 1 || r.y < 1 || r.x + r.width >= analysis.width || r.y + r.height >= analysis.height;
}

std::vector<cv::Point2f> asFloat(const std::vector<cv::Point>& points) { return {points.begin(), points.end()}; }

void singlePageCandidate(DetectionResult& result, const std::vector<cv::Point>& contour, cv::Size analysis) {
  if (touchesBorder(cv::boundingRect(contour), analysis)) {
    result.partial = true;
    result.message = "Detected page reaches the photo border; review missing edges before cropping.";
    return;
  }
  PageGeometry page;
  page.outline = asFloat(contour);
  page.corners = contourQuad(contour);
  page.outputSize = quadSize(page.corners);
  result.pages.push_back(std::move(page));
  result.ok = true;
  result.message = "Local segmentation page candidate; boundary review is available.";
}

cv::Point2f centroid(const std::vector<cv::Point>& contour) {
  const cv::Moments m = cv::moments(contour);
  return {static_cast<float>(m.m10 / m.m00), static_cast<float>(m.m01 / m.m00)};
}

void spreadProcedure(DetectionResult& result, const std::vector<cv::Point>& left,
                     const std::vector<cv::Point>& right, const cv::Mat& spineMap, cv::Size analysis) {
  std::vector<cv::Point> joined(left);
  joined.insert(joined.end(), right.begin(), right.end());
  if (touchesBorder(cv::boundingRect(joined), analysis)) {
    result.partial = true;
    result.message = "Detected spread reaches the photo border; no automatic clipping was applied.";
    return;
  }
  const Quad q = contourQuad(joined);
  const cv::Point2f c1 = centroid(left), c2 = centroid(right);
  double bestScore = -std::numeric_limits<double>::infinity();
  Quad best{};
  cv::Mat bestTransform;
  cv::Size bestSize;
  for (int r = 0; r < 4; ++r) {
    const Quad rotated = {q[r], q[(r + 1) % 4], q[(r + 2) % 4], q[(r + 3) % 4]};
    const cv::Size size = quadSize(rotated);
    const cv::Mat h = quadHomography(rotated);
    std::vector<cv::Point2f> mapped;
    cv::perspectiveTransform(std::vector<cv::Point2f>{c1, c2}, mapped, h);
    const double score = (mapped[1].x - mapped[0].x) / size.width - std::abs(mapped[1].y - mapped[0].y) / size.height;
    if (score > bestScore) {
      bestScore = score;
      best = rotated;
      bestTransform = h;
      bestSize = size;
    }
  }
  if (bestScore < 0.15) {
    result.message = "Left and right page geometry is inconsistent; select or correct the page boundaries.";
    return;
  }
  cv::Mat warped;
  cv::warpPerspective(spineMap, warped, bestTransform, bestSize, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
  const SpinePath path = followSpine(warped, true);
  if (!path.valid) {
    result.message = "Page masks were detected but the learned spine has insufficient continuity; correct it manually.";
    return;
  }
  splitPages(result, best, path);
  result.pages[0].outline = asFloat(left);
  result.pages[1].outline = asFloat(right);
  result.ok = true;
  result.message = "Local ONNX page masks and continuous spine; inspect the detected geometry before acceptance.";
}

}  // namespace

cv::Rect modelLetterbox(cv::Size imageSize) {
  const double s = std::min(static_cast<double>(kModelPlane) / imageSize.height,
                            static_cast<double>(kModelPlane) / imageSize.width);
  const int w = std::max(1, static_cast<int>(std::lround(imageSize.width * s)));
  const int h = std::max(1, static_cast<int>(std::lround(imageSize.height * s)));
  return {(kModelPlane - w) / 2, (kModelPlane - h) / 2, w, h};
}

DetectionResult modelDetection(const cv::Mat& image, cv::Size analysis, Layout layout,
                               folica::OnnxSession& session, bool experimental) {
  checkInputContract(session);

  const cv::Rect box = modelLetterbox(image.size());
  cv::Mat canvas(kModelPlane, kModelPlane, CV_8UC3, cv::Scalar(114, 114, 114));
  {
    cv::Mat rgb, resized;
    cv::cvtColor(image, rgb, cv::COLOR_BGR2RGB);
    cv::resize(rgb, resized, box.size(), 0, 0, cv::INTER_LINEAR);
    resized.copyTo(canvas(box));
  }
  const int planeSize[] = {1, 3, kModelPlane, kModelPlane};
  cv::Mat blob(4, planeSize, CV_32F);
  {
    float* planes[3];
    for (int c = 0; c < 3; ++c) planes[c] = blob.ptr<float>() + static_cast<size_t>(c) * kModelPlane * kModelPlane;
    for (int y = 0; y < kModelPlane; ++y) {
      const uchar* px = canvas.ptr<uchar>(y);
      for (int x = 0; x < kModelPlane; ++x)
        for (int c = 0; c < 3; ++c) planes[c][y * kModelPlane + x] = px[3 * x + c] / 255.0f;
    }
  }
  std::vector<std::string> outputNames;
  for (const auto& o : session.outputs()) outputNames.push_back(o.name);
  const std::vector<cv::Mat> outputs = session.run({{session.inputs()[0].name, blob}}, outputNames);
  const float* pageLogits = nullptr;
  const float* spineLogits = nullptr;
  for (const auto& o : outputs) {
    if (o.depth() != CV_32F || o.dims != 4 || o.size[0] != 1 || o.size[2] != kModelPlane ||
        o.size[3] != kModelPlane || !o.isContinuous())
      continue;
    if (o.size[1] == 3) pageLogits = o.ptr<float>();
    if (o.size[1] == 1) spineLogits = o.ptr<float>();
  }
  if (!pageLogits || !spineLogits)
    throw std::runtime_error("Detector requires page_logits [1,3,384,384] and spine_logits [1,1,384,384].");

  const size_t plane = static_cast<size_t>(kModelPlane) * kModelPlane;
  cv::Mat labels(kModelPlane, kModelPlane, CV_8U);
  cv::Mat spine(kModelPlane, kModelPlane, CV_32F);
  cv::Mat probabilities;
  if (experimental) probabilities.create(kModelPlane, kModelPlane, CV_32FC3);
  size_t supported = 0;
  double probabilitySum = 0.0;
  uchar* label = labels.ptr<uchar>();
  float* spineP = spine.ptr<float>();
  for (size_t i = 0; i < plane; ++i) {
    const float l[3] = {pageLogits[i], pageLogits[plane + i], pageLogits[2 * plane + i]};
    int c = 0;
    if (l[1] > l[0]) c = 1;
    if (l[2] > std::max(l[0], l[1])) c = 2;
    const float p = 1.0f / (std::exp(l[0] - l[c]) + std::exp(l[1] - l[c]) + std::exp(l[2] - l[c]));
    label[i] = p >= kLabelProbability ? static_cast<uchar>(c) : 0;
    if (label[i]) {
      ++supported;
      probabilitySum += p;
    }
    const float t = spineLogits[i];
    spineP[i] = t < 0 ? std::exp(t) / (std::exp(t) + 1.0f) : 1.0f / (std::exp(-t) + 1.0f);
    if (experimental) {
      float* out = probabilities.ptr<float>() + 3 * i;
      for (int k = 0; k < 3; ++k) out[k] = std::exp(l[k] - l[c]) * p;
    }
  }

  if (experimental) {
    cv::Mat rgbCanvas = canvas;
    return experimentalPartitionDetection(probabilities, spine, box, analysis, layout, rgbCanvas, image);
  }

  cv::Mat analysisLabels, analysisSpine;
  cv::resize(labels(box), analysisLabels, analysis, 0, 0, cv::INTER_NEAREST);
  cv::resize(spine(box), analysisSpine, analysis, 0, 0, cv::INTER_LINEAR);
  const double minArea = kRegionShare * analysis.width * analysis.height;
  const std::vector<cv::Point> region1 = largestContour(analysisLabels == 1, minArea);
  const std::vector<cv::Point> region2 = largestContour(analysisLabels == 2, minArea);

  DetectionResult result;
  result.method = "onnx-page-spine";
  if (supported == 0 || probabilitySum / static_cast<double>(supported) < kMeanProbability ||
      (region1.empty() && region2.empty())) {
    result.message = "Segmentation has insufficient supported page pixels; retain the original.";
    return result;
  }
  const bool both = !region1.empty() && !region2.empty();
  const std::vector<cv::Point>& present = region1.empty() ? region2 : region1;
  switch (layout) {
    case Layout::SinglePage:
      if (both) {
        result.message = "Both page classes were detected; choose one page or use spread mode.";
        return result;
      }
      singlePageCandidate(result, present, analysis);
      return result;
    case Layout::DominantPage: {
      if (!both) {
        result.method += region1.empty() ? "-dominant-right" : "-dominant-left";
        singlePageCandidate(result, present, analysis);
        return result;
      }
      const double a1 = std::abs(cv::contourArea(region1));
      const double a2 = std::abs(cv::contourArea(region2));
      const bool secondLarger = a2 > a1;
      const auto& larger = secondLarger ? region2 : region1;
      const auto& smaller = secondLarger ? region1 : region2;
      const double largerArea = std::max(a1, a2);
      const double smallerArea = secondLarger ? a1 : a2;
      const cv::Rect lb = cv::boundingRect(larger);
      const cv::Rect sb = cv::boundingRect(smaller);
      const double aspect = static_cast<double>(std::min(lb.width, lb.height)) / std::max(lb.width, lb.height);
      if (largerArea >= 1.8 * smallerArea && aspect >= 0.3 && touchesBorder(sb, analysis)) {
        result.method += secondLarger ? "-dominant-right" : "-dominant-left";
        singlePageCandidate(result, larger, analysis);
        return result;
      }
      result.message = "No complete dominant page plus border offcut; retain the original or choose the page "
                       "manually. areaRatio=" +
                       fixed6(largerArea / std::max(smallerArea, 1.0)) + " aspect=" + fixed6(aspect) +
                       " offcutBounds=" + std::to_string(sb.x) + "," + std::to_string(sb.y) + "," +
                       std::to_string(sb.x + sb.width) + "," + std::to_string(sb.y + sb.height) +
                       " analysisSize=" + std::to_string(analysis.width) + "," + std::to_string(analysis.height);
      return result;
    }
    default:
      if (!both) {
        if (layout == Layout::Spread) {
          result.message = "Spread requested but segmentation did not find both active pages.";
          return result;
        }
        singlePageCandidate(result, present, analysis);
        return result;
      }
      spreadProcedure(result, region1, region2, analysisSpine, analysis);
      return result;
  }
}

}  // namespace varnel::bookscan
