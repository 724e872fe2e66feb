#include "bookscan/uvdoc_dewarper.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/page_surface.h"
#include "bookscan/processing.h"
#include "bookscan/uvdoc_reuse_scope.h"
#include "common/onnx_session.h"

namespace varnel::bookscan {

namespace {

constexpr int kModelW = 488, kModelH = 712;
constexpr int kGridCols = 31, kGridRows = 45;
constexpr const char* kMovedFrom = "Moved-from UVDoc instance";

const cv::Point2f kModelQuad[4] = {{19.48f, 28.44f}, {467.52f, 28.44f}, {467.52f, 682.56f}, {19.48f, 682.56f}};

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::string meta(const std::map<std::string, std::string>& m, const char* key) {
  const auto it = m.find(key);
  return it == m.end() ? std::string() : it->second;
}

bool finiteInside(cv::Point2f p, const cv::Mat& image) {
  return std::isfinite(p.x) && std::isfinite(p.y) && p.x >= 0.f && p.y >= 0.f &&
         p.x <= static_cast<float>(image.cols - 1) && p.y <= static_cast<float>(image.rows - 1);
}

void checkInput(const cv::Mat& bgr, const PageGeometry& page) {
  if (bgr.empty() || bgr.type() != CV_8UC3 || bgr.cols < 2 || bgr.rows < 2)
    throw std::runtime_error("UVDoc expects a nonempty BGR uint8 image");
  for (const auto& c : page.corners)
    if (!finiteInside(c, bgr)) throw std::runtime_error("Page quad is nonfinite or outside the source image");
  const std::vector<cv::Point2f> quad(page.corners.begin(), page.corners.end());
  if (!cv::isContourConvex(quad) || cv::contourArea(quad, true) < 4.0)
    throw std::runtime_error("Page quad must be convex and ordered TL, TR, BR, BL");
  if (!page.outline.empty()) {
    for (const auto& p : page.outline)
      if (!finiteInside(p, bgr)) throw std::runtime_error("Page outline is nonfinite or outside the source image");
    if (page.outline.size() < 3 || std::abs(cv::contourArea(page.outline)) < 4.0)
      throw std::runtime_error("Page outline must enclose a nonzero area");
  }
}

// Moves a grid from the frame of `m` into the frame of `h`.
cv::Mat relabel(const cv::Mat& grid, const cv::Matx33d& h, const cv::Matx33d& m) {
  cv::Matx33d inverse;
  if (cv::invert(h, inverse, cv::DECOMP_LU) == 0) inverse = cv::Matx33d::zeros();
  const cv::Matx33d r = inverse * m;
  cv::Mat out(grid.size(), CV_32FC2);
  for (int y = 0; y < grid.rows; ++y)
    for (int x = 0; x < grid.cols; ++x) {
      const cv::Vec2f n = grid.at<cv::Vec2f>(y, x);
      const cv::Vec3d p((n[0] + 1.0) / 2.0 * (kModelW - 1), (n[1] + 1.0) / 2.0 * (kModelH - 1), 1.0);
      const cv::Vec3d q = r * p;
      if (!std::isfinite(q[2]) || std::abs(q[2]) < 1e-10)
        throw std::runtime_error("Singular canonical model-grid relabeling");
      out.at<cv::Vec2f>(y, x) = {static_cast<float>(2.0 * q[0] / q[2] / (kModelW - 1) - 1.0),
                                 static_cast<float>(2.0 * q[1] / q[2] / (kModelH - 1) - 1.0)};
    }
  return out;
}

}  // namespace

namespace uvdoc {

cv::Size budgetSize(cv::Size outputSize, int64_t pixelBudget) {
  if (pixelBudget < 4 || outputSize.width < 2 || outputSize.height < 2)
    throw std::runtime_error("Invalid output size or pixel limit");
  int64_t w = outputSize.width, h = outputSize.height;
  if (w * h > pixelBudget) {
    const double s = std::sqrt(static_cast<double>(pixelBudget) / static_cast<double>(w * h));
    w = std::max<int64_t>(2, static_cast<int64_t>(std::floor(static_cast<double>(w) * s)));
    h = std::max<int64_t>(2, static_cast<int64_t>(std::floor(static_cast<double>(h) * s)));
    if (w * h > pixelBudget) throw std::runtime_error("Output aspect ratio exceeds pixel limit");
  }
  return {static_cast<int>(w), static_cast<int>(h)};
}

cv::Size limitedSize(cv::Size fullSize, int32_t outputSizeLimit) {
  const int longer = std::max(fullSize.width, fullSize.height);
  if (outputSizeLimit <= 0 || longer <= outputSizeLimit) return fullSize;
  const double s = static_cast<double>(outputSizeLimit) / longer;
  return {std::max(2, static_cast<int>(std::floor(fullSize.width * s))),
          std::max(2, static_cast<int>(std::floor(fullSize.height * s)))};
}

void checkRawGrid(const cv::Mat& grid) {
  if (grid.type() != CV_32FC2 || grid.rows < 2 || grid.cols < 2) throw std::runtime_error("UVDoc returned an invalid grid");
  for (int y = 0; y < grid.rows; ++y)
    for (int x = 0; x < grid.cols; ++x) {
      const cv::Vec2f n = grid.at<cv::Vec2f>(y, x);
      if (!std::isfinite(n[0]) || !std::isfinite(n[1]) || std::abs(n[0]) > 2.f || std::abs(n[1]) > 2.f)
        throw std::runtime_error("UVDoc grid contains nonfinite or extreme coordinates");
    }
  auto cross = [](cv::Vec2f a, cv::Vec2f b) { return static_cast<double>(a[0]) * b[1] - static_cast<double>(a[1]) * b[0]; };
  for (int r = 0; r + 1 < grid.rows; ++r)
    for (int c = 0; c + 1 < grid.cols; ++c) {
      const cv::Vec2f p00 = grid.at<cv::Vec2f>(r, c), p01 = grid.at<cv::Vec2f>(r, c + 1);
      const cv::Vec2f p10 = grid.at<cv::Vec2f>(r + 1, c), p11 = grid.at<cv::Vec2f>(r + 1, c + 1);
      if (cross(p01 - p00, p10 - p00) <= 1e-8 || cross(p11 - p10, p11 - p01) <= 1e-8)
        throw std::runtime_error("UVDoc grid folds over or collapses; manual review required");
    }
}

}  // namespace uvdoc

cv::Mat uvdocSourceCameraMap(const DewarpResult& result, const PageGeometry& page, cv::Size size) {
  if (!result.ok || !result.usedModel || result.contentRisk || result.grid.empty() ||
      result.grid.type() != CV_32FC2 || size.width < 2 || size.height < 2)
    throw std::invalid_argument("Cannot compose an unverified UVDoc result");
  const cv::Point2f corners[4] = {page.corners[0], page.corners[1], page.corners[2], page.corners[3]};
  const cv::Matx33d h(cv::getPerspectiveTransform(kModelQuad, corners));
  const cv::Mat& grid = result.grid;
  cv::Mat map(size, CV_32FC2);
  processingParallelFor(
      size.height,
      [&](int r) {
        const float gy = std::clamp(static_cast<float>(r) * (grid.rows - 1) / (size.height - 1), 0.f,
                                    static_cast<float>(grid.rows - 1));
        const int j = static_cast<int>(gy), j1 = std::min(j + 1, grid.rows - 1);
        const float fy = gy - j;
        cv::Vec2f* out = map.ptr<cv::Vec2f>(r);
        for (int q = 0; q < size.width; ++q) {
          const float gx = std::clamp(static_cast<float>(q) * (grid.cols - 1) / (size.width - 1), 0.f,
                                      static_cast<float>(grid.cols - 1));
          const int i = static_cast<int>(gx), i1 = std::min(i + 1, grid.cols - 1);
          const float fx = gx - i;
          const cv::Vec2f uv =
              (1.f - fy) * ((1.f - fx) * grid.at<cv::Vec2f>(j, i) + fx * grid.at<cv::Vec2f>(j, i1)) +
              fy * ((1.f - fx) * grid.at<cv::Vec2f>(j1, i) + fx * grid.at<cv::Vec2f>(j1, i1));
          const double mx = (uv[0] + 1.0) * 0.5 * (kModelW - 1), my = (uv[1] + 1.0) * 0.5 * (kModelH - 1);
          const double w = h(2, 0) * mx + h(2, 1) * my + h(2, 2);
          if (!std::isfinite(w) || std::abs(w) < 1e-9) throw std::runtime_error("Singular UVDoc source map");
          out[q] = {static_cast<float>((h(0, 0) * mx + h(0, 1) * my + h(0, 2)) / w),
                    static_cast<float>((h(1, 0) * mx + h(1, 1) * my + h(1, 2)) / w)};
        }
      },
      4);
  return map;
}

struct UvDocDewarper::Impl {
  UvDocConfig config;
  std::string status;
  std::unique_ptr<folica::OnnxSession> session;
  std::string inputName;
  std::string outputName;

  void load();
  void sampleFinalPage(const cv::Mat& bgr, const PageGeometry& page, const BookPageSurface& pageSurface,
                       const BookPageSurface& analysisSurface, const cv::Matx33d& h, cv::Size workSize,
                       DewarpResult& result) const;
};

void UvDocDewarper::Impl::load() {
  if (config.modelPath.empty()) throw std::runtime_error("No UVDoc grid model configured");
  if (config.threads < 1 || config.threads > 64 || config.tile < 1 || config.tile > 4096 ||
      config.outputSizeLimit < 0 || config.outputSizeLimit > 32766)
    throw std::runtime_error("Invalid UVDoc thread or tile configuration");
  session = std::make_unique<folica::OnnxSession>(config.modelPath);
  if (session->inputs().size() != 1 || session->outputs().size() != 1)
    throw std::runtime_error("Expected the grid-only UVDoc model from bootstrap_uvdoc.py");
  const auto& in = session->inputs()[0];
  const auto& out = session->outputs()[0];
  if (in.elementType != 1 || in.dims != std::vector<int64_t>{1, 3, kModelH, kModelW} || out.elementType != 1 ||
      out.dims != std::vector<int64_t>{1, 2, kGridRows, kGridCols})
    throw std::runtime_error("UVDoc model schema mismatch: requires float 1x3x712x488 -> 1x2x45x31");
  const auto& m = session->metadata();
  const std::string contract = meta(m, "varnel.contract"), colour = meta(m, "varnel.color");
  const std::string network = meta(m, "varnel.network_color"), testOnly = meta(m, "test_only");
  const std::string adapter = meta(m, "varnel.adapter");
  if (contract.empty()) {
    if (config.requireDeclaredContract && testOnly != "true")
      throw std::runtime_error(
          "Unversioned UVDoc model: input color/adapter contract must be declared before replacement");
  } else if (contract == "uvdoc-grid-v1" || contract == "uvdoc-grid-v2") {
    if (colour != "BGR" || meta(m, "varnel.range") != "0,1" || meta(m, "varnel.align_corners") != "true")
      throw std::runtime_error("UVDoc native input contract mismatch: requires BGR float [0,1] and corner-aligned grid");
    if (contract == "uvdoc-grid-v2" && (network != "RGB" || adapter != "graph-bgr-to-rgb"))
      throw std::runtime_error("UVDoc v2 must declare the RGB network and graph-owned BGR adapter");
  } else {
    throw std::runtime_error("Unsupported UVDoc model input contract: " + contract);
  }
  // The identity of the model file: a replaced or touched file is another model.
  std::error_code ec;
  const std::uintmax_t bytes = std::filesystem::file_size(config.modelPath, ec);
  const auto written = std::filesystem::last_write_time(config.modelPath, ec);
  const long long nanos =
      std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count();
  config.extraKey = contract + "|" + colour + "|" + network + "|" + adapter + "|" +
                    meta(m, "varnel.weights_sha256") + "|" + meta(m, "varnel.upstream_sha256") + "|" +
                    std::to_string(bytes) + "|" + std::to_string(nanos) +
                    "|native-bgr-f32-div255-488x712-white04-corner-v1";
  inputName = in.name;
  outputName = out.name;
  const std::string input =
      !contract.empty() ? contract : (testOnly == "true" ? "test-only oracle" : "legacy unversioned");
  status = "UVDoc CPU grid model ready; input=" + input + "; native=BGR [0,1]; network=" +
           (network.empty() ? std::string("legacy unspecified") : network);
}

void UvDocDewarper::Impl::sampleFinalPage(const cv::Mat& bgr, const PageGeometry& page,
                                          const BookPageSurface& pageSurface, const BookPageSurface& analysisSurface,
                                          const cv::Matx33d& h, cv::Size workSize, DewarpResult& result) const {
  processingCheckpoint();
  if (!page.analysisInnerEdge.empty()) {
    const auto start = Clock::now();
    try {
      const BoundaryGridResult r = retargetInnerBlankMargin(bgr, page, analysisSurface, pageSurface, result.grid, h,
                                                            cv::Size(kModelW, kModelH),
                                                            &result.gutterConflictSegments);
      result.grid = r.grid;
      result.gridMetrics[0] = r.areaRatio;
      result.geometryNote += " " + r.note;
    } catch (const std::exception& e) {
      result.contentRisk = true;
      result.geometryNote += std::string(" ") + e.what();
      throw;
    }
    result.boundaryMs += msSince(start);
  }
  processingStage("final-sampling");
  samplePageGrid(bgr, pageSurface, result.grid, h, cv::Size(kModelW, kModelH), workSize, result, true);
  if (result.invalidFraction > 0.01) {
    result.contentRisk = true;
    throw std::runtime_error("Physical page has insufficient source sampling support; original retained");
  }
}

UvDocDewarper::UvDocDewarper(const UvDocConfig& config) : impl_(std::make_unique<Impl>()) {
  impl_->config = config;
  try {
    impl_->load();
  } catch (const std::exception& e) {
    impl_->session.reset();
    impl_->status = e.what();
  }
}

UvDocDewarper::~UvDocDewarper() = default;
UvDocDewarper::UvDocDewarper(UvDocDewarper&& other) noexcept = default;
UvDocDewarper& UvDocDewarper::operator=(UvDocDewarper&& other) noexcept = default;

bool UvDocDewarper::ready() const { return impl_ && impl_->session; }

std::string UvDocDewarper::status() const { return impl_ ? impl_->status : std::string(kMovedFrom); }

UvDocConfig UvDocDewarper::config() const { return impl_ ? impl_->config : UvDocConfig{}; }

DewarpResult UvDocDewarper::process(const cv::Mat& bgr, const PageGeometry& page) {
  DewarpResult result;
  if (!impl_) {
    result.message = kMovedFrom;
    return result;
  }
  if (!impl_->session) {
    result.message = impl_->status;
    return result;
  }
  const auto start = Clock::now();
  try {
    processingStage("page-geometry");
    checkInput(bgr, page);
    const cv::Size fullSize = uvdoc::budgetSize(page.outputSize, impl_->config.pixelBudget);
    const cv::Size workSize = uvdoc::limitedSize(fullSize, impl_->config.outputSizeLimit);

    // A second dewarp of this page of this photograph takes over what the
    // first one prepared.
    UvDocReuseScope::Impl* scope = UvDocReuseScope::Impl::current;
    if (scope != nullptr && !scope->appliesTo(bgr)) scope = nullptr;
    std::optional<UvDocReuseScope::Prepared> reused;
    if (scope != nullptr) reused = scope->find(page, impl_->config);
    BookPageSurface pageSurface, analysisSurface;
    cv::Matx33d h;
    if (reused) {
      pageSurface = std::move(reused->pageSurface);
      analysisSurface = std::move(reused->analysisSurface);
      h = reused->modelTransform;
      result = std::move(reused->result);
    } else {
      pageSurface = buildPageSurface(bgr, page);
      analysisSurface = page.analysisInnerEdge.empty() ? pageSurface : buildAnalysisPageSurface(bgr, page);
      result.excludedInkFraction = excludedSourceInkFraction(bgr, page, pageSurface);
      if (result.excludedInkFraction > 0.002) {
        result.contentRisk = true;
        throw std::runtime_error("Physical edge fit excludes credible source ink; original retained for review");
      }
      result.boundaryMs = msSince(start);

      const auto analysisStart = Clock::now();
      const cv::Point2f corners[4] = {page.corners[0], page.corners[1], page.corners[2], page.corners[3]};
      h = cv::Matx33d(cv::getPerspectiveTransform(kModelQuad, corners));
      const bool rectify = pageAnalysisRequiresRectification(page, analysisSurface, 6.0).required;
      const cv::Matx33d m =
          rectify ? pageAnalysisInputTransform(analysisSurface, cv::Size(kModelW, kModelH), 0.04f) : h;
      const int dims[4] = {1, 3, kModelH, kModelW};
      cv::Mat blob(4, dims, CV_32F);
      float* planes[3] = {blob.ptr<float>(0, 0), blob.ptr<float>(0, 1), blob.ptr<float>(0, 2)};
      for (int y = 0; y < kModelH; ++y)
        for (int x = 0; x < kModelW; ++x) {
          const double w = m(2, 0) * x + m(2, 1) * y + m(2, 2);
          if (!std::isfinite(w) || std::abs(w) < 1e-9) throw std::runtime_error("Page analysis transform is singular");
          const float sx = static_cast<float>((m(0, 0) * x + m(0, 1) * y + m(0, 2)) / w);
          const float sy = static_cast<float>((m(1, 0) * x + m(1, 1) * y + m(1, 2)) / w);
          const SupportedSourceSample s = sampleSupportedSource(bgr, analysisSurface.support, sx, sy);
          for (int c = 0; c < 3; ++c) planes[c][y * kModelW + x] = s.color[c] / 255.f;
        }
      result.analysisMs = msSince(analysisStart);

      const auto inferenceStart = Clock::now();
      processingStage("uvdoc-inference");
      const std::vector<cv::Mat> outputs = impl_->session->run({{impl_->inputName, blob}}, {impl_->outputName});
      processingStage("text-geometry");
      result.inferenceMs = msSince(inferenceStart);
      const cv::Mat& out = outputs.at(0);
      if (out.dims != 4 || out.size[0] != 1 || out.size[1] != 2 || out.size[2] != kGridRows || out.size[3] != kGridCols)
        throw std::runtime_error("UVDoc returned an unexpected tensor shape");
      cv::Mat raw(kGridRows, kGridCols, CV_32FC2);
      const float* xs = out.ptr<float>(0, 0);
      const float* ys = out.ptr<float>(0, 1);
      for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridCols; ++c) raw.at<cv::Vec2f>(r, c) = {xs[r * kGridCols + c], ys[r * kGridCols + c]};
      result.grid = raw;
      uvdoc::checkRawGrid(raw);

      const auto boundaryStart = Clock::now();
      const BoundaryGridResult constrained = constrainPageGrid(raw, m, cv::Size(kModelW, kModelH), analysisSurface);
      result.grid = constrained.grid;
      double metric = constrained.areaRatio;
      if (rectify) {
        result.grid = relabel(constrained.grid, h, m);
        std::string reason;
        if (!validatePageGrid(result.grid, h, cv::Size(kModelW, kModelH), bgr.size(), &metric, &reason))
          throw std::runtime_error("Canonical model-grid relabeling rejected: " + reason);
      }
      result.geometryValidated = true;
      result.geometryNote = constrained.note + (rectify ? "; model input corner-rectified with complete real source "
                                                          "tap support and 4% context"
                                                        : "; canonical model-input heading retained");
      result.gridMetrics = {metric, constrained.priorScale};
      result.boundaryMs += msSince(boundaryStart);
      if (scope != nullptr) {
        UvDocReuseScope::Prepared prepared;
        prepared.config = impl_->config;
        prepared.pageSurface = pageSurface;
        prepared.analysisSurface = analysisSurface;
        prepared.modelTransform = h;
        prepared.result = result;
        scope->remember(page, std::move(prepared));
      }
    }

    // No text stage has run, so no earlier geometry can take over when the
    // final sampling fails: its failure fails the page.
    impl_->sampleFinalPage(bgr, page, pageSurface, analysisSurface, h, workSize, result);
    result.ok = true;
    result.usedModel = true;
    result.message = result.textRefinement.applied
                         ? "Four-edge constrained UVDoc and validated text-line correction completed"
                         : "Four-edge constrained UVDoc completed";
  } catch (const std::exception& e) {
    result.image.release();
    result.coverage.release();
    result.message = e.what();
    if (result.geometryNote.empty()) result.geometryNote = e.what();
  }
  return result;
}

}  // namespace varnel::bookscan
