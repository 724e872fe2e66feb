#include "bookscan/dewarp/uvdoc_dewarper.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/surface/page_surface.h"
#include "bookscan/surface/page_surface_internal.h"
#include "bookscan/control/line_segments.h"
#include "bookscan/bands/rigid_bands.h"
#include "bookscan/control/processing.h"
#include "bookscan/dewarp/text_stages.h"
#include "bookscan/dewarp/uvdoc_reuse_scope.h"
#include "bookscan/text/page_sheet.h"
#include "bookscan/text/text_flatness.h"
#include "common/onnx_session.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan {

namespace {

constexpr int kModelW = 488, kModelH = 712;
constexpr int kGridCols = 31, kGridRows = 45;
constexpr const char* kMovedFrom = "Moved-from UVDoc instance";
// Two candidates whose whole-row bows differ by less than this are taken as
// equally flat: a page's preview and its render through the grid differ by
// a few hundredths on real pages.
constexpr double kSameBow = 0.05;
// Rows whose whole-row bow is at most this are as straight as a flat scan's.
constexpr double kFlatRowsP90 = 0.35;
// Straight rows whose 90th-percentile slope (percent) is above this still
// climb across the page.
constexpr double kClimbingRows = 3.0;
// A page at least this many times the preview width has its later previews
// sampled from a reduced photograph.
constexpr double kReducedSourceFactor = 1.5;

// The message of a preview that fails at a singular point of its transform.
constexpr const char* kSingularPreview = "Preview transform is singular";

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

namespace {

struct Stages {
  DewarpResult established, selected, rigidBaseline, glyphBase, postGlyphBase;
  TextGeometryComparison comparison;
  bool jointApplied = false, rigidApplied = false, glyphApplied = false, postGlyphApplied = false;
};

// Where a grid position falls between two nodes of `nodes`.
struct NodeTap {
  int lo, hi;
  float f;
};

NodeTap nodeTap(double g, int nodes) {
  g = std::clamp(g, 0.0, static_cast<double>(nodes - 1));
  const int lo = static_cast<int>(g);
  return {lo, std::min(lo + 1, nodes - 1), static_cast<float>(g - lo)};
}

cv::Vec2f gridAt(const cv::Mat& grid, const NodeTap& col, const NodeTap& row) {
  const float fx = col.f, fy = row.f;
  return (1.f - fy) * ((1.f - fx) * grid.at<cv::Vec2f>(row.lo, col.lo) + fx * grid.at<cv::Vec2f>(row.lo, col.hi)) +
         fy * ((1.f - fx) * grid.at<cv::Vec2f>(row.hi, col.lo) + fx * grid.at<cv::Vec2f>(row.hi, col.hi));
}

cv::Vec2f gridAt(const cv::Mat& grid, double gx, double gy) {
  return gridAt(grid, nodeTap(gx, grid.cols), nodeTap(gy, grid.rows));
}

// A preview of the page rendered from a grid through the model transform;
// `message` null: a singular point renders white instead of failing.
cv::Mat renderGridPreview(const cv::Mat& bgr, const cv::Mat& support, const cv::Mat& grid, const cv::Matx33d& h,
                          cv::Size size, const char* message) {
  return renderPlainGridPreview(bgr, support, grid, h, cv::Size(kModelW, kModelH), size, message);
}

struct Composition {
  cv::Mat grid;
  bool accepted = false;
  double metric = 0.0;
  std::string reason;
};

Composition composeResidualGrid(const cv::Mat& grid, const cv::Mat& mesh, int R, int C, double strength,
                                const cv::Matx33d& h, cv::Size photo, bool checkpoints = false) {
  Composition out;
  out.grid.create(R, C, CV_32FC2);
  cv::Mat reference(R, C, CV_32FC2);
  const auto composeRow = [&](int i) {
    for (int j = 0; j < C; ++j) {
      const double ri = R > 1 ? i / (R - 1.0) : 0.0, rj = C > 1 ? j / (C - 1.0) : 0.0;
      reference.at<cv::Vec2f>(i, j) = gridAt(grid, rj * (grid.cols - 1), ri * (grid.rows - 1));
      cv::Vec2f m = gridAt(mesh, rj * (mesh.cols - 1), ri * (mesh.rows - 1));
      if (strength < 1.0) {
        const cv::Vec2f id(static_cast<float>(2 * rj - 1), static_cast<float>(2 * ri - 1));
        m = id + static_cast<float>(strength) * (m - id);
      }
      out.grid.at<cv::Vec2f>(i, j) = gridAt(grid, (m[0] + 1.0) / 2.0 * (grid.cols - 1), (m[1] + 1.0) / 2.0 * (grid.rows - 1));
    }
  };
  // Rows are independent. Only the caller that asks for checkpoints may be
  // stopped here, so the others run on OpenCV's pool, which never checks.
  if (checkpoints) {
    processingParallelFor(
        R,
        [&](int i) {
          if (i % 16 == 0) processingCheckpoint();
          composeRow(i);
        },
        4);
  } else {
    cv::parallel_for_(cv::Range(0, R), [&](const cv::Range& rows) {
      for (int i = rows.start; i < rows.end; ++i) composeRow(i);
    });
  }
  if (!pageGridBoundaryMatches(out.grid, reference, 1e-5)) {
    out.reason = "boundary moved";
    return out;
  }
  out.accepted = validatePageGrid(out.grid, h, cv::Size(kModelW, kModelH), photo, &out.metric, &out.reason);
  return out;
}

int rounded(double v) { return static_cast<int>(std::nearbyint(v)); }

thread_local bool sharedHeight = false;

// The size the page is saved at when it is saved alone: the height of its
// corners, the width in the proportion of its edges, within the pixel
// budget. A page that shares its saved height with a facing page has its
// grid chosen and refined on previews of this size, never of the size it is
// saved at: the larger page sets that height, and a preview a pixel taller
// or a hundredth larger links or parts the characters of a row elsewhere,
// so a change of the facing page's framing by 1 % gave this page other text
// spans, another sheet and another grid.
cv::Size ownPageSize(const PageGeometry& page, int64_t pixelBudget) {
  const auto& c = page.corners;
  const auto& e = page.edges;
  const double height = std::max(cv::norm(c[3] - c[0]), cv::norm(c[2] - c[1]));
  const bool traced = !e[0].empty() && !e[1].empty() && !e[2].empty() && !e[3].empty();
  const double aspect =
      traced ? (0.5 * (pageEdgeLength(e[0]) + pageEdgeLength(e[2])) + 1.0) /
                   (0.5 * (pageEdgeLength(e[1]) + pageEdgeLength(e[3])) + 1.0)
             : 0.5 * (cv::norm(c[1] - c[0]) + cv::norm(c[2] - c[3])) /
                   std::max(1.0, 0.5 * (cv::norm(c[3] - c[0]) + cv::norm(c[2] - c[1])));
  const int h = std::max(2, static_cast<int>(std::lround(height)));
  const int w = std::max(2, rounded(aspect * h));
  return uvdoc::budgetSize({w, h}, pixelBudget);
}

cv::Mat modelGridInSource(const cv::Mat& grid, const cv::Matx33d& h, cv::Size source) {
  cv::Mat out(grid.size(), CV_32FC2);
  for (int y = 0; y < grid.rows; ++y)
    for (int x = 0; x < grid.cols; ++x) {
      const cv::Vec2f n = grid.at<cv::Vec2f>(y, x);
      const double mx = (n[0] + 1.0) / 2.0 * (kModelW - 1), my = (n[1] + 1.0) / 2.0 * (kModelH - 1);
      const double w = h(2, 0) * mx + h(2, 1) * my + h(2, 2);
      if (!std::isfinite(w) || std::abs(w) < 1e-9) throw std::runtime_error("Singular page grid transform");
      out.at<cv::Vec2f>(y, x) = {
          static_cast<float>(2.0 * (h(0, 0) * mx + h(0, 1) * my + h(0, 2)) / w / (source.width - 1) - 1.0),
          static_cast<float>(2.0 * (h(1, 0) * mx + h(1, 1) * my + h(1, 2)) / w / (source.height - 1) - 1.0)};
    }
  return out;
}

// The record of the classical route: which text stages changed the grid
// (a stage that declined or failed its audit is named with its outcome).
std::string textStagesThatRan(bool lines, bool joint, bool rigid, bool level, bool envelope) {
  std::string out;
  const auto add = [&out](const char* name, bool applied) {
    if (!out.empty()) out += ", ";
    out += name;
    out += applied ? " applied" : " declined";
  };
  add("text-line refinement", lines);
  add("joint text surface", joint);
  add("rigid text bands", rigid);
  add("row levelling", level);
  add("envelope row repair", envelope);
  return out;
}

}  // namespace

struct UvDocDewarper::Impl {
  UvDocConfig config;
  std::string status;
  std::unique_ptr<folica::OnnxSession> session;
  std::string inputName;
  std::string outputName;

  void load();
  // Without the model: the sheet fitted to all of the page's text, held to
  // the page's edges, is a second base grid beside the boundary-constrained
  // one in `result`; the flatter of the two by the flatness measure of their
  // previews is kept, and the record names both scores.
  struct BaseChoice {
    bool sheet = false;      // the sheet fit was kept
    double p90 = -1.0;       // the kept base grid's preview score; < 0 unmeasured
    // Where the kept grid is the sheet's part within the page found and the
    // page read reaches out beyond it over a running head or a page number:
    // the sheet over the part reaching out (`over`, its rows evenly spread),
    // the kept grid as it was laid (`laid`), and how far beyond its top and
    // bottom the part reaches, in the kept grid's heights.
    cv::Mat over, laid;
    double above = 0.0, below = 0.0;
    // The base grid kept, as the choice measured it, and its preview at
    // 1000 px, kept where no point of it was singular: the text lines read
    // the same preview of the same grid next.
    cv::Mat measuredGrid, measuredPreview;
  };
  // The grid `grid`, refined from `choice.laid`, carried out over the
  // sheet's part beyond its top and bottom; empty where it does not reach.
  static cv::Mat gridOverPrint(const cv::Mat& grid, const BaseChoice& choice);
  // `grid`, carried out over the print as above, with each column beyond
  // the part ending where it leaves the paper (`support`, in the
  // photograph) if it does before the grid's end: the sheet's rows out
  // there fall off the paper towards the corners, where the paper bowing
  // out beyond the chord between them falls back to it.
  static cv::Mat endAtPaper(const cv::Mat& grid, const BaseChoice& choice, const cv::Mat& support, const cv::Matx33d& h);
  BaseChoice chooseBaseGrid(const cv::Mat& bgr, const PageGeometry& page, const BookPageSurface& surface,
                            const BookPageSurface& pageSurface,
                      const cv::Matx33d& h, cv::Size own, DewarpResult& result) const;
  // model false: the page's boundary-constrained grid stands in for the
  // model's grid.
  DewarpResult run(const cv::Mat& bgr, const PageGeometry& page, bool model);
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

UvDocDewarper::Impl::BaseChoice UvDocDewarper::Impl::chooseBaseGrid(const cv::Mat& bgr, const PageGeometry& page, const BookPageSurface& surface,
                                         const BookPageSurface& pageSurface,
                                         const cv::Matx33d& h, cv::Size own, DewarpResult& result) const {
  processingCheckpoint();
  const auto start = Clock::now();
  const int pw = std::min(1000, own.width);
  const cv::Size preview(pw, std::max(2, rounded(own.height * static_cast<double>(pw) / own.width)));
  BaseChoice choice;
  const auto measureEdges = [&] {
    if (result.grid.empty()) return TextFlatness{};
    cv::Mat shown;
    try {
      shown = renderGridPreview(bgr, surface.support, result.grid, h, preview, kSingularPreview);
      choice.measuredGrid = result.grid.clone();
      choice.measuredPreview = shown;
    } catch (const ProcessingStopped&) {
      throw;
    } catch (const std::runtime_error& e) {
      if (std::strcmp(e.what(), kSingularPreview) != 0) throw;
      shown = renderGridPreview(bgr, surface.support, result.grid, h, preview, nullptr);
    }
    return measureRowFlatness(shown);
  };
  // The page's edges give their grid before any sheet is fitted, so it is
  // rendered and measured beside the fit, on the core the fit's descents
  // leave idle between their steps. Its failure is the choice's only where
  // the choice reaches its measures, as where it was measured with them.
  TextFlatness edges;
  std::exception_ptr edgesFailure;
  std::future<void> edgesTask = processingAsync([&] {
    try {
      edges = measureEdges();
    } catch (...) {
      edgesFailure = std::current_exception();
    }
  });
  const struct EdgesJoin {
    std::future<void>& task;
    ~EdgesJoin() {
      if (task.valid()) task.wait();
    }
  } edgesJoin{edgesTask};
  const PageSheetFits fits = fitPageSheets(bgr, page.corners, own);
  if (!fits.cubic.fitted && !fits.bent.fitted && !fits.loose.fitted && !fits.reheld.fitted && !fits.curled.fitted) {
    result.geometryNote += "; " + fits.cubic.note + "; " + fits.bent.note + "; " + fits.loose.note + "; " +
                           fits.reheld.note + "; " + fits.curled.note;
    return {};
  }
  // The sheet's photograph positions in the frame the page grids use.
  cv::Matx33d toFrame;
  if (cv::invert(h, toFrame, cv::DECOMP_LU) == 0) {
    result.geometryNote += "; sheet fit unused: singular page transform";
    return {};
  }
  // Each sheet fitted is held to the page's edges two ways: the edges' pull
  // spread over the whole page, or kept to a collar along them (where traced
  // edges run straight across a curled page, spreading it would tilt every
  // row).
  struct Candidate {
    std::string name;
    BoundaryGridResult grid;
  };
  const auto inFrame = [&](const cv::Mat& photoGrid) {
    cv::Mat grid(photoGrid.size(), CV_32FC2);
    for (int r = 0; r < photoGrid.rows; ++r)
      for (int c = 0; c < photoGrid.cols; ++c) {
        const cv::Vec2f p = photoGrid.at<cv::Vec2f>(r, c);
        const cv::Vec3d q = toFrame * cv::Vec3d(p[0], p[1], 1.0);
        grid.at<cv::Vec2f>(r, c) = {static_cast<float>(2.0 * q[0] / q[2] / (kModelW - 1) - 1.0),
                                    static_cast<float>(2.0 * q[1] / q[2] / (kModelH - 1) - 1.0)};
      }
    return grid;
  };
  std::vector<Candidate> candidates;
  struct Reach {
    cv::Mat over, laid;
    double above = 0.0, below = 0.0;
  };
  std::map<size_t, Reach> reachingOut;
  for (const auto& [sheet, name] : {std::pair{&fits.cubic, "sheet fit"}, std::pair{&fits.bent, "bent sheet fit"},
                                    std::pair{&fits.loose, "loosely held sheet fit"},
                                    std::pair{&fits.reheld, "bent sheet fit held again at its corners"},
                                    std::pair{&fits.curled, "sheet fit curled at its sides"}}) {
    result.geometryNote += "; " + sheet->note;
    if (!sheet->fitted) continue;
    const cv::Mat prior = inFrame(pageSheetGrid(*sheet, cv::Size(65, 97)));
    std::string refused;
    try {
      candidates.push_back({name, constrainPageGrid(prior, h, cv::Size(kModelW, kModelH), surface)});
    } catch (const std::exception& e) {
      refused = e.what();
    }
    try {
      candidates.push_back({std::string(name) + " in an edge collar",
                            localizedPageGrid(prior, h, cv::Size(kModelW, kModelH), surface)});
    } catch (const std::exception&) {
      if (!refused.empty()) result.geometryNote += "; " + std::string(name) + " grid refused at the page edges: " + refused;
    }
    // Held to the traced edges, rows near an edge that is not the paper's
    // (the photograph's frame cutting the page off, the top of a stack of
    // pages, a thumb) bend to follow it, and where the sheet reaches past
    // the photograph the collar cannot be laid. The sheet alone, over the
    // part of it within the page found and the photograph, keeps every row
    // as straight as the sheet follows it.
    // Where the page read was moved out over a running head or a page
    // number beyond the chord between its corners, the sheet's part reaches
    // out over them too.
    constexpr double kBeyondEnds = 0.08;
    // The text stages read the page over the sheet's part within the page
    // found, as they were tuned on; the grid they leave is carried out over
    // the print beyond it once they are done (a short row of a running head
    // at the preview's top, with the part squeezed to make room for it,
    // turned each of them down).
    const cv::Rect2d window = pageSheetWindow(*sheet, surface.outline, bgr.size());
    const cv::Rect2d reaching = pageSurface.endsOverPrint
                                    ? pageSheetWindowOverPrint(bgr, pageSurface.support, *sheet, window, kBeyondEnds)
                                    : window;
    const cv::Mat own = inFrame(pageSheetGrid(*sheet, cv::Size(65, 97), window));
    BoundaryGridResult alone;
    std::string outside;
    // Never at the cost of print: a running head at the photograph's edge,
    // a page number beside a thumb (a page number's three digits, a word).
    constexpr int kMarksOfPrint = 3;
    const cv::Mat& printSupport = (pageSurface.endsOverPrint ? pageSurface : surface).support;
    int leftOut = pageSheetMarksLeftOut(bgr, printSupport, *sheet, reaching);
    // Nor at the cost of the rows' ends at a side, cut short down much of
    // the page's height: a glyph or more each, many dozens of marks. A few
    // dozen are glyphs grazed by a side run along the print's margin, or the
    // facing page's print over a fold traced a little beyond it.
    constexpr int kMarksBeside = 50;
    int beside = leftOut >= kMarksOfPrint ? 0 : pageSheetMarksBeside(bgr, printSupport, *sheet, reaching);
    // Print is about as dark as the page's own: blobs far fainter than its
    // ink are the grain of a marble or wooden desk taken into the page
    // found, or the shade along a curled edge, which no page needs. Weighed
    // only where the marks would refuse the part (it can only take marks
    // away). A part let through so lies over a page found that took in its
    // ground, where the sheet's sides may run inside the paper's: such a
    // part may cut no glyph at its sides.
    int cut = 0;
    if (leftOut >= kMarksOfPrint || beside >= kMarksBeside) {
      const double faintest = kFaintestPrintShare * pageSheetPrintContrast(bgr, printSupport, *sheet, reaching);
      leftOut = pageSheetMarksLeftOut(bgr, printSupport, *sheet, reaching, faintest);
      beside = leftOut >= kMarksOfPrint ? 0 : pageSheetMarksBeside(bgr, printSupport, *sheet, reaching, faintest);
      cut = leftOut >= kMarksOfPrint || beside >= kMarksBeside
                ? 0
                : pageSheetGlyphsCut(bgr, printSupport, *sheet, reaching, faintest);
    }
    // Nor where its sides cut through the first or last glyphs of rows down
    // a stretch of the page, as a side run inside the page's own where it
    // curls into the gutter cuts the rows' starts; a side along the print's
    // margin grazes a few.
    constexpr int kRowsCutThrough = 10;
    int rowsCut = 0;
    if (leftOut < kMarksOfPrint && beside < kMarksBeside && cut < kMarksOfPrint && beside >= kRowsCutThrough) {
      const double faintest = kFaintestPrintShare * pageSheetPrintContrast(bgr, printSupport, *sheet, reaching);
      rowsCut = pageSheetRowGlyphsCut(bgr, printSupport, *sheet, reaching, faintest);
    }
    if (leftOut >= kMarksOfPrint) {
      result.geometryNote += cv::format("; %s within the page found refused: it leaves out %d marks of print", name,
                                        leftOut);
    } else if (rowsCut >= kRowsCutThrough) {
      result.geometryNote += cv::format("; %s within the page found refused: its sides cut through %d glyphs of its "
                                        "rows",
                                        name, rowsCut);
    } else if (beside >= kMarksBeside) {
      result.geometryNote += cv::format("; %s within the page found refused: it cuts off %d marks of print at its "
                                        "sides",
                                        name, beside);
    } else if (cut >= kMarksOfPrint) {
      result.geometryNote += cv::format("; %s within the page found refused: its sides cut through %d glyphs", name,
                                        cut);
    } else if (validatePageGrid(own, h, cv::Size(kModelW, kModelH), bgr.size(), &alone.areaRatio, &outside)) {
      alone.grid = own;
      candidates.push_back({std::string(name) + " within the page found", alone});
      if (reaching.height > window.height + 1e-6 * sheet->height) {
        // Out to where the paper ends beyond the print: the page's top
        // edge is its paper's, not its head's capitals.
        constexpr double kMarginBeyond = 0.02;
        const cv::Rect2d out =
            pageSheetMarginOverPaper(bgr, pageSurface.support, *sheet, window, reaching, kMarginBeyond);
        const double above = (window.y - out.y) / window.height, below = (out.br().y - window.br().y) / window.height;
        const int rows = std::max(2, static_cast<int>(std::lround(96 * (1.0 + above + below)))) + 1;
        // Where the print beyond the part runs off the photograph (a corner
        // the frame cuts off below a page number), the columns are drawn in
        // to the page read, the margin with them; where it lies within the
        // photograph (a running head on a page held up, whose bowed top falls
        // back to the corners' chord), the margin is the paper's, found
        // beyond the page read, and is kept.
        const int printRows = std::max(2, static_cast<int>(std::lround(
                                              96 * (1.0 + (window.y - reaching.y) / window.height +
                                                    (reaching.br().y - window.br().y) / window.height)))) + 1;
        const cv::Mat printPart = pageSheetGrid(*sheet, cv::Size(65, printRows), reaching);
        bool printOffThePhoto = false;
        for (int r = 0; r < printPart.rows && !printOffThePhoto; ++r)
          for (int c = 0; c < printPart.cols && !printOffThePhoto; ++c) {
            const cv::Vec2f p = printPart.at<cv::Vec2f>(r, c);
            printOffThePhoto = !(p[0] >= 0.f && p[1] >= 0.f && p[0] <= bgr.cols - 1.f && p[1] <= bgr.rows - 1.f);
          }
        const cv::Mat over =
            inFrame(printOffThePhoto ? pageSheetGridReaching(*sheet, cv::Size(65, rows), window, out, pageSurface.support)
                                    : pageSheetGrid(*sheet, cv::Size(65, rows), out));
        if (validatePageGrid(over, h, cv::Size(kModelW, kModelH), bgr.size(), nullptr, &outside)) {
          reachingOut[candidates.size() - 1] = {over, own, above, below};
        } else {
          // The part alone would end short of that print (a page number
          // below the text, a running head) that the marks left out were
          // counted over: the page saved from it would lose them.
          candidates.pop_back();
          result.geometryNote += "; " + std::string(name) +
                                 " within the page found refused: it cannot reach over the print beyond the page "
                                 "found: " +
                                 outside;
        }
      }
    } else {
      result.geometryNote += "; " + std::string(name) + " within the page found refused: " + outside;
    }
    processingCheckpoint();
  }
  if (candidates.empty()) return {};
  // Every preview is rendered as the text lines render theirs, which fails
  // at a singular point instead of painting it white; where it has none the
  // two are the same, and it is kept for them should its grid win.
  std::vector<cv::Mat> shownOf(candidates.size());
  const auto measure = [&](size_t k) {
    const cv::Mat& grid = candidates[k].grid.grid;
    if (grid.empty()) return TextFlatness{};
    cv::Mat shown;
    try {
      shown = renderGridPreview(bgr, surface.support, grid, h, preview, kSingularPreview);
      shownOf[k] = shown;
    } catch (const ProcessingStopped&) {
      throw;
    } catch (const std::runtime_error& e) {
      if (std::strcmp(e.what(), kSingularPreview) != 0) throw;
      shown = renderGridPreview(bgr, surface.support, grid, h, preview, nullptr);
    }
    return measureRowFlatness(shown);
  };
  // Each grid is rendered and measured on its own, two at a time: much of a
  // measure runs on one core. The scores keep the candidates' order, so the
  // choice below is the same whichever finishes first.
  std::vector<TextFlatness> scores(candidates.size());
  processingParallelFor(
      static_cast<int>(candidates.size()),
      [&](int k) { scores[static_cast<size_t>(k)] = measure(static_cast<size_t>(k)); }, 2);
  edgesTask.get();
  if (edgesFailure) std::rethrow_exception(edgesFailure);
  const auto score = [](const TextFlatness& f) {
    return f.measured() ? cv::format("%.2f (tilt %.1f%%)", f.p90, f.tiltP90) : std::string("-");
  };
  // A sheet grid is kept only where its rows are clearly flatter than the
  // page's edges give them: the text stages were tuned on the edges' grid,
  // and on real pages a preview's measure and the finished page's differ by
  // several hundredths, so smaller gains keep the edges, as do previews
  // without rows enough to measure.
  constexpr double kClearlyFlatter = 0.1;
  const TextFlatness* best = edges.measured() ? &edges : nullptr;
  int kept = -1;
  // The bow is blind to straight rows running uphill, so a sheet grid must
  // also leave the rows no steeper than the edges do.
  constexpr double kSteeperPercent = 0.5;
  std::string listed;
  for (size_t k = 0; k < candidates.size(); ++k) {
    const TextFlatness* f = &scores[k];
    listed += candidates[k].name + " p90=" + score(*f) + ", ";
    if (f->measured() && (best == nullptr || f->p90 < best->p90 - (best == &edges ? kClearlyFlatter : 0.0)) &&
        (!edges.measured() || f->tiltP90 <= edges.tiltP90 + kSteeperPercent)) {
      best = f;
      kept = static_cast<int>(k);
    }
  }
  const bool sheetWins = kept >= 0;
  // The time is of the fit and the scoring together: what the choice costs.
  result.geometryNote += cv::format("; base grid candidates (%.0f ms): ", msSince(start)) + listed +
                         "page-surface grid p90=" + score(edges) + "; base grid=" +
                         (!sheetWins ? std::string("page-surface grid") : candidates[static_cast<size_t>(kept)].name);
  if (sheetWins) {
    const BoundaryGridResult& g = candidates[static_cast<size_t>(kept)].grid;
    result.grid = g.grid;
    result.gridMetrics = {g.areaRatio, 0.0};
    const cv::Mat& shown = shownOf[static_cast<size_t>(kept)];
    choice.measuredGrid = shown.empty() ? cv::Mat() : g.grid.clone();
    choice.measuredPreview = shown;
  }
  shownOf.clear();
  choice.sheet = sheetWins;
  if (best != nullptr) choice.p90 = best->p90;
  if (sheetWins) {
    const auto r = reachingOut.find(static_cast<size_t>(kept));
    if (r != reachingOut.end()) {
      choice.over = r->second.over;
      choice.laid = r->second.laid;
      choice.above = r->second.above;
      choice.below = r->second.below;
    }
  }
  return choice;
}

SharedHeightScope::SharedHeightScope() : saved_(sharedHeight) { sharedHeight = true; }

SharedHeightScope::~SharedHeightScope() { sharedHeight = saved_; }

bool SharedHeightScope::active() { return sharedHeight; }

cv::Mat UvDocDewarper::Impl::gridOverPrint(const cv::Mat& grid, const BaseChoice& choice) {
  if (choice.over.empty() || grid.empty() || choice.over.cols != choice.laid.cols) return {};
  const double total = 1.0 + choice.above + choice.below;
  const int rows = std::max(choice.over.rows, static_cast<int>(std::lround((grid.rows - 1) * total)) + 1);
  const int cols = grid.cols;
  cv::Mat out(rows, cols, CV_32FC2);
  for (int i = 0; i < rows; ++i) {
    // The height in the kept grid's part: below 0 above its top, past 1
    // below its bottom.
    const double v = static_cast<double>(i) / (rows - 1) * total - choice.above;
    for (int j = 0; j < cols; ++j) {
      const double gx = static_cast<double>(j) / (cols - 1) * (choice.over.cols - 1);
      if (v >= 0.0 && v <= 1.0) {
        out.at<cv::Vec2f>(i, j) = gridAt(grid, j, v * (grid.rows - 1));
        continue;
      }
      // Beyond the part: the sheet as laid out there, moved as the stages
      // moved the part's own end, so the page runs on across it unbroken.
      const double end = v < 0.0 ? 0.0 : 1.0;
      const cv::Vec2f moved = gridAt(grid, j, end * (grid.rows - 1)) - gridAt(choice.laid, gx, end * (choice.laid.rows - 1));
      out.at<cv::Vec2f>(i, j) = gridAt(choice.over, gx, static_cast<double>(i) / (rows - 1) * (choice.over.rows - 1)) + moved;
    }
  }
  return out;
}

cv::Mat UvDocDewarper::Impl::endAtPaper(const cv::Mat& grid, const BaseChoice& choice, const cv::Mat& support,
                                        const cv::Matx33d& h) {
  if (grid.empty() || support.empty()) return grid;
  const double total = 1.0 + choice.above + choice.below;
  const double last = grid.rows - 1.0;
  // The part's own top and bottom rows; the rows beyond them reach out.
  const double top = choice.above / total * last, bottom = (1.0 + choice.above) / total * last;
  const auto onPaper = [&](const cv::Vec2f& n) {
    const double mx = (n[0] + 1.0) / 2.0 * (kModelW - 1), my = (n[1] + 1.0) / 2.0 * (kModelH - 1);
    const double w = h(2, 0) * mx + h(2, 1) * my + h(2, 2);
    if (!std::isfinite(w) || std::abs(w) < 1e-9) return false;
    const int x = cvRound((h(0, 0) * mx + h(0, 1) * my + h(0, 2)) / w), y = cvRound((h(1, 0) * mx + h(1, 1) * my + h(1, 2)) / w);
    return x >= 0 && y >= 0 && x < support.cols && y < support.rows && support.at<uchar>(y, x) != 0;
  };
  // How far each column stays on the paper beyond the part, read a quarter
  // of a row at a time.
  constexpr double kStep = 0.25;
  std::vector<double> ends[2];
  bool leavesPaper = false;
  for (int side = 0; side < 2; ++side) {
    const double from = side == 0 ? top : bottom, to = side == 0 ? 0.0 : last, dir = side == 0 ? -1.0 : 1.0;
    ends[side].assign(static_cast<size_t>(grid.cols), to);
    if (std::abs(to - from) < 1e-6) continue;
    for (int j = 0; j < grid.cols; ++j) {
      double reached = from;
      for (double t = from + dir * kStep; dir * (to - t) > -1e-9; t += dir * kStep) {
        if (!onPaper(gridAt(grid, j, t))) break;
        reached = t;
      }
      if (dir * (to - reached) > 1e-6) {
        ends[side][static_cast<size_t>(j)] = reached;
        leavesPaper = true;
      }
    }
  }
  if (!leavesPaper) return grid;
  // The paper's end over a twentieth of the width on either side, then
  // smoothed over half of that: a spike of sky or desk as bright as the
  // paper at its edge is not taken in, the end never lies beyond where a
  // column leaves the paper, and neighbouring columns end alike.
  const int reach = std::max(1, grid.cols / 20), half = std::max(1, reach / 2);
  cv::Mat out = grid.clone();
  for (int side = 0; side < 2; ++side) {
    const double from = side == 0 ? top : bottom, to = side == 0 ? 0.0 : last;
    if (std::abs(to - from) < 1e-6) continue;
    // In heights beyond the part, 0 at its end.
    std::vector<double> beyond(static_cast<size_t>(grid.cols)), nearest(beyond.size());
    for (int j = 0; j < grid.cols; ++j) beyond[static_cast<size_t>(j)] = std::abs(ends[side][static_cast<size_t>(j)] - from);
    for (int j = 0; j < grid.cols; ++j) {
      double m = beyond[static_cast<size_t>(j)];
      for (int k = std::max(0, j - reach); k <= std::min(grid.cols - 1, j + reach); ++k)
        m = std::min(m, beyond[static_cast<size_t>(k)]);
      nearest[static_cast<size_t>(j)] = m;
    }
    for (int j = 0; j < grid.cols; ++j) {
      double sum = 0.0;
      int count = 0;
      for (int k = std::max(0, j - half); k <= std::min(grid.cols - 1, j + half); ++k, ++count)
        sum += nearest[static_cast<size_t>(k)];
      const double end = from + (to > from ? 1.0 : -1.0) * sum / count;
      if (std::abs(end - to) < 1e-9) continue;
      // The column's rows beyond the part spread evenly from the part's end
      // to the paper's.
      for (int i = 0; i < grid.rows; ++i) {
        const double along = (i - from) / (to - from);
        if (along <= 0.0) continue;
        out.at<cv::Vec2f>(i, j) = gridAt(grid, j, from + along * (end - from));
      }
    }
  }
  return out;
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
  return impl_->run(bgr, page, true);
}

DewarpResult UvDocDewarper::flattenWithoutModel(const cv::Mat& bgr, const PageGeometry& page) {
  if (!impl_) {
    DewarpResult result;
    result.message = kMovedFrom;
    return result;
  }
  return impl_->run(bgr, page, false);
}

DewarpResult UvDocDewarper::Impl::run(const cv::Mat& bgr, const PageGeometry& page, bool model) {
  DewarpResult result;
  const TextStages& text = textStages();
  const auto start = Clock::now();
  LineSegmentReadings readings;
  try {
    processingStage("page-geometry");
    checkInput(bgr, page);
    const cv::Size fullSize = uvdoc::budgetSize(page.outputSize, config.pixelBudget);
    const cv::Size workSize = uvdoc::limitedSize(fullSize, config.outputSizeLimit);
    // What the page is analysed at (see ownPageSize); fullSize is what it
    // is saved at.
    const bool shared = SharedHeightScope::active();
    const cv::Size own = shared ? ownPageSize(page, config.pixelBudget) : fullSize;
    const int w = own.width;
    const int r1000 = rounded(own.height * 1000.0 / w), r1600 = rounded(own.height * 1600.0 / w);
    // Without the model the text stages are all that flattens the page, so
    // they also read pages of small photos (a phone picture of 600 px, a
    // page taking a part of the frame): the previews are rendered at their
    // own width whatever the page's, and each stage's audit still decides.
    const int candidateWidth = model ? 600 : 300, stageWidth = model ? 1000 : 400;
    const bool candidateSize = config.textRefinement && r1000 >= 400 && r1000 <= 2500 && w >= candidateWidth;
    const bool stageSize = config.textRefinement && w >= stageWidth && r1600 >= 640 && r1600 <= 4000;
    const cv::Size preview1600(1600, r1600);

    // A second dewarp of this page of this photograph takes over what the
    // first one prepared.
    UvDocReuseScope::Impl* scope = model ? UvDocReuseScope::Impl::current : nullptr;
    if (scope != nullptr && !scope->appliesTo(bgr)) scope = nullptr;
    std::optional<UvDocReuseScope::Prepared> reused;
    if (scope != nullptr) reused = scope->find(page, config);
    BookPageSurface pageSurface, analysisSurface;
    cv::Matx33d h;
    Stages st;
    auto boundaryEnd = Clock::now();
    // The later text stages read the page sampled at its full output size
    // and reduced to 1600 px. When the page is far larger than that (a
    // 12 MP photograph), the photograph is reduced once instead and each
    // preview sampled from it at its own size: the same area filter before
    // the same sampler, for a third of the reads of every preview.
    struct ReducedSource {
      cv::Mat bgr;
      BookPageSurface surface;
      cv::Matx33d h;
    };
    std::optional<ReducedSource> reducedSource;
    const double previewReduction = static_cast<double>(own.width) / preview1600.width;
    const auto reduceSource = [&] {
      ReducedSource r;
      const cv::Size size(std::max(2, static_cast<int>(std::lround(bgr.cols / previewReduction))),
                          std::max(2, static_cast<int>(std::lround(bgr.rows / previewReduction))));
      folica::banded::resizeArea(bgr, r.bgr, size);
      if (!pageSurface.support.empty()) {
        cv::Mat area;
        folica::banded::resizeArea(pageSurface.support, area, size);
        // Only pixels wholly on the page stay supported, as at full size
        // a tap off the page is left out.
        cv::threshold(area, r.surface.support, 254, 255, cv::THRESH_BINARY);
      }
      // Pixel centres: x' = (x + 0.5) * s - 0.5.
      const double sx = static_cast<double>(size.width) / bgr.cols, sy = static_cast<double>(size.height) / bgr.rows;
      r.h = cv::Matx33d(sx, 0, 0.5 * sx - 0.5, 0, sy, 0.5 * sy - 0.5, 0, 0, 1) * h;
      reducedSource = std::move(r);
    };
    // The reduction may be started ahead, on a core the first text stages
    // leave idle; it reads only the photograph, its page support and the
    // transform, none of which change once they are set.
    std::future<void> reduction;
    // Without the model: the base grid chosen, and the page through it alone.
    BaseChoice baseChoice;
    DewarpResult baseOnly;
    auto renderFullPreview = [&](const cv::Mat& grid) {
      if (previewReduction >= kReducedSourceFactor) {
        if (reduction.valid()) reduction.get();
        if (!reducedSource) reduceSource();
        DewarpResult scratch;
        samplePageGrid(reducedSource->bgr, reducedSource->surface, grid, reducedSource->h, cv::Size(kModelW, kModelH),
                       preview1600, scratch, false);
        return scratch.image;
      }
      DewarpResult scratch;
      samplePageGrid(bgr, pageSurface, grid, h, cv::Size(kModelW, kModelH), own, scratch, false);
      cv::Mat preview;
      folica::banded::resizeArea(scratch.image, preview, preview1600);
      return preview;
    };
    // A stage that declines leaves the grid as it was, and the next one
    // would render the same preview again (a fifth of a second each from a
    // 12 MP photograph). The last preview of each kind is kept and given
    // again, as a copy, while the grid is bit for bit the same. The direct
    // renders kept are those asked for with a message, which fail at a
    // singular point instead of painting it white; one that succeeded has
    // none, so the message a later caller passes changes nothing.
    struct KeptPreview {
      cv::Mat grid, preview;
    };
    KeptPreview keptDirect, keptFull;
    const auto sameGrid = [](const cv::Mat& kept, const cv::Mat& grid) {
      return !kept.empty() && kept.size() == grid.size() && kept.type() == grid.type() && grid.isContinuous() &&
             std::memcmp(kept.data, grid.data, grid.total() * grid.elemSize()) == 0;
    };
    auto fullPreview = [&](const cv::Mat& grid) {
      if (sameGrid(keptFull.grid, grid)) return folica::banded::copy(keptFull.preview);
      cv::Mat preview = renderFullPreview(grid);
      keptFull = {grid.clone(), folica::banded::copy(preview)};
      return preview;
    };
    auto directPreview = [&](const cv::Mat& grid, const char* message) {
      CV_Assert(message != nullptr);
      if (sameGrid(keptDirect.grid, grid)) return folica::banded::copy(keptDirect.preview);
      cv::Mat preview = renderGridPreview(bgr, analysisSurface.support, grid, h, preview1600, message);
      keptDirect = {grid.clone(), folica::banded::copy(preview)};
      return preview;
    };
    auto compose = [&](const DewarpResult& r, const cv::Mat& mesh, double strength, bool checkpoints = false) {
      return composeResidualGrid(r.grid, mesh, std::max(r.grid.rows, mesh.rows), std::max(r.grid.cols, mesh.cols),
                                 strength, h, bgr.size(), checkpoints);
    };
    auto accept = [](DewarpResult& r, const Composition& c) {
      r.grid = c.grid;
      r.gridMetrics[0] = c.metric;
    };
    auto merge = [](DewarpResult& r, TextLineRefinement t) {
      if (!r.textRefinement.applied) {
        r.textRefinement = std::move(t);
        r.textRefinement.mesh.release();
      } else {
        r.textRefinement.note += "; " + t.note;
      }
    };
    // `rendered`: a preview already made of the grid `renderedGrid`, used
    // where that is this candidate's grid and the preview of the size read.
    auto refineCandidate = [&](DewarpResult& c, const cv::Mat& renderedGrid = cv::Mat(),
                               const cv::Mat& rendered = cv::Mat()) {
      if (!config.textRefinement) return;
      const auto t0 = Clock::now();
      if (candidateSize) {
        const cv::Mat preview =
            sameGrid(renderedGrid, c.grid) && rendered.size() == cv::Size(1000, r1000)
                ? rendered
                : renderGridPreview(bgr, analysisSurface.support, c.grid, h, cv::Size(1000, r1000), kSingularPreview);
        c.textRefinement = text.refineTextLines(preview);
        if (c.textRefinement.applied) {
          const cv::Mat& mesh = c.textRefinement.mesh;
          const Composition comp = composeResidualGrid(c.grid, mesh, std::max(4 * c.grid.rows - 3, 4 * mesh.rows - 3),
                                                       c.grid.cols, 1.0, h, bgr.size());
          if (comp.accepted) {
            accept(c, comp);
          } else {
            c.textRefinement.applied = c.textRefinement.alignmentModel = c.textRefinement.localApplied = false;
            c.textRefinement.correctedRows = 0;
            c.textRefinement.note = "Residual rejected; validated boundary-constrained UVDoc retained";
          }
        }
        c.textRefinement.mesh.release();
      }
      c.refinementMs = msSince(t0);
    };

    if (reused) {
      pageSurface = std::move(reused->pageSurface);
      analysisSurface = std::move(reused->analysisSurface);
      h = reused->modelTransform;
      result = std::move(reused->result);
      st.established = std::move(reused->established);
      st.selected = std::move(reused->selected);
      st.rigidBaseline = std::move(reused->rigidBaseline);
      st.comparison = reused->comparison;
      st.jointApplied = reused->jointApplied;
      st.rigidApplied = reused->rigidApplied;
    } else {
      pageSurface = buildPageSurface(bgr, page);
      analysisSurface = page.analysisInnerEdge.empty() ? pageSurface : buildAnalysisPageSurface(bgr, page);
      // The running head and the page number belong to the page where its
      // top or bottom was traced as a chord below them: the page is read
      // from the paper out to them. The grids are still laid on the edges
      // traced, which the text stages were tuned on.
      extendPageEndsOverPrint(bgr, pageSurface);
      result.excludedInkFraction = excludedSourceInkFraction(bgr, page, pageSurface);
      if (result.excludedInkFraction > 0.002) {
        result.contentRisk = true;
        throw std::runtime_error("Physical edge fit excludes credible source ink; original retained for review");
      }
      result.boundaryMs = msSince(start);

      const cv::Point2f corners[4] = {page.corners[0], page.corners[1], page.corners[2], page.corners[3]};
      h = cv::Matx33d(cv::getPerspectiveTransform(kModelQuad, corners));
      if (!model) {
        // Without the model the page's own edges give the grid; the text
        // stages below then refine it as they refine a model grid.
        processingStage("text-geometry");
        if (stageSize && previewReduction >= kReducedSourceFactor) reduction = processingAsync(reduceSource);
        const auto boundaryStart = Clock::now();
        const BoundaryGridResult base = constrainPageGrid(cv::Mat(), h, cv::Size(kModelW, kModelH), analysisSurface);
        result.grid = base.grid;
        result.geometryValidated = true;
        result.geometryNote = base.note + "; no UVDoc model: boundary-constrained grid refined by the text stages";
        result.gridMetrics = {base.areaRatio, 0.0};
        result.boundaryMs += msSince(boundaryStart);
        boundaryEnd = Clock::now();
        if (config.textRefinement) baseChoice = chooseBaseGrid(bgr, page, analysisSurface, pageSurface, h, own, result);
        baseOnly = result;
        refineCandidate(result, baseChoice.measuredGrid, baseChoice.measuredPreview);
        baseChoice.measuredPreview.release();
        st.established = result;
        st.comparison.reason = "no model candidate";
        st.selected = result;
      } else {
        const auto analysisStart = Clock::now();
        const bool rectify = pageAnalysisRequiresRectification(page, analysisSurface, 6.0).required;
        const cv::Matx33d m =
            rectify ? pageAnalysisInputTransform(analysisSurface, cv::Size(kModelW, kModelH), 0.04f) : h;
        const int dims[4] = {1, 3, kModelH, kModelW};
        cv::Mat blob(4, dims, CV_32F);
        float* planes[3] = {blob.ptr<float>(0, 0), blob.ptr<float>(0, 1), blob.ptr<float>(0, 2)};
        for (int y = 0; y < kModelH; ++y)
          for (int x = 0; x < kModelW; ++x) {
            const double d = m(2, 0) * x + m(2, 1) * y + m(2, 2);
            if (!std::isfinite(d) || std::abs(d) < 1e-9)
              throw std::runtime_error("Page analysis transform is singular");
            const float sx = static_cast<float>((m(0, 0) * x + m(0, 1) * y + m(0, 2)) / d);
            const float sy = static_cast<float>((m(1, 0) * x + m(1, 1) * y + m(1, 2)) / d);
            const SupportedSourceSample sample = sampleSupportedSource(bgr, analysisSurface.support, sx, sy);
            for (int c = 0; c < 3; ++c) planes[c][y * kModelW + x] = sample.color[c] / 255.f;
          }
        result.analysisMs = msSince(analysisStart);

        const auto inferenceStart = Clock::now();
        processingStage("uvdoc-inference");
        const std::vector<cv::Mat> outputs = session->run({{inputName, blob}}, {outputName});
        processingStage("text-geometry");
        result.inferenceMs = msSince(inferenceStart);
        const cv::Mat& out = outputs.at(0);
        if (out.dims != 4 || out.size[0] != 1 || out.size[1] != 2 || out.size[2] != kGridRows ||
            out.size[3] != kGridCols)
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
        BoundaryGridResult second = constrained;
        if (config.textRefinement) {
          try {
            second = localizedPageGrid(raw, m, cv::Size(kModelW, kModelH), analysisSurface);
          } catch (const std::exception&) {
            second = constrained;
          }
        }
        cv::Mat dense(97, 65, CV_32FC2);
        for (int i = 0; i < 97; ++i)
          for (int j = 0; j < 65; ++j) dense.at<cv::Vec2f>(i, j) = gridAt(raw, j * 30.0 / 64, i * 44.0 / 96);
        result.grid = constrained.grid;
        double metric = constrained.areaRatio;
        cv::Mat secondGrid = second.grid;
        if (rectify) {
          result.grid = relabel(constrained.grid, h, m);
          secondGrid = relabel(second.grid, h, m);
          dense = relabel(dense, h, m);
          std::string reason;
          if (!validatePageGrid(result.grid, h, cv::Size(kModelW, kModelH), bgr.size(), &metric, &reason))
            throw std::runtime_error("Canonical model-grid relabeling rejected: " + reason);
        }
        result.geometryValidated = true;
        const char* suffix = rectify
                                 ? "; model input corner-rectified with complete real source tap support and 4% context"
                                 : "; canonical model-input heading retained";
        result.geometryNote = constrained.note + suffix;
        result.gridMetrics = {metric, constrained.priorScale};
        result.boundaryMs += msSince(boundaryStart);
        boundaryEnd = Clock::now();

        // Text-geometry candidates: the established grid and the localized one.
        DewarpResult localized = result;
        localized.grid = secondGrid;
        localized.geometryNote = second.note + suffix;
        localized.gridMetrics = {second.areaRatio, second.priorScale};
        localized.textRefinement = TextLineRefinement{};
        std::future<void> worker;
        std::exception_ptr workerError;
        if (config.textRefinement && processingCores() >= 8)
          worker = processingAsync([&] {
            try {
              refineCandidate(localized);
            } catch (...) {
              workerError = std::current_exception();
            }
          });
        refineCandidate(result);
        st.established = result;
        if (worker.valid())
          worker.get();
        else
          refineCandidate(localized);
        if (workerError) std::rethrow_exception(workerError);
        result = localized;
        try {
          if (candidateSize) {
            const cv::Mat preview =
                renderGridPreview(bgr, analysisSurface.support, dense, h, cv::Size(1000, r1000), nullptr);
            st.comparison = text.compareTextGeometry(preview, dense, st.established.grid, localized.grid);
          } else {
            st.comparison.reason = "text comparison disabled or page outside size limits";
          }
        } catch (const std::exception& e) {
          st.comparison.accepted = false;
          st.comparison.reason = std::string("optional candidate comparison failed: ") + e.what();
        }
        if (!st.comparison.accepted) result = st.established;
        const TextGeometryComparison& cmp = st.comparison;
        result.geometryNote +=
            "; paired geometry selection=" + std::string(cmp.accepted ? "localized" : "established") +
            " rows=" + std::to_string(cmp.sharedRows) + " median=" + fixed6(cmp.medianBefore) + "->" +
            fixed6(cmp.medianAfter) + " p90=" + fixed6(cmp.p90Before) + "->" + fixed6(cmp.p90After) +
            " reason=" + cmp.reason;
        st.selected = result;
      }

      // Joint text surface.
      if (stageSize) {
        try {
          const cv::Mat preview = directPreview(result.grid, "Joint preview transform is singular");
          TextLineRefinement j = text.refineJointTextSurface(preview);
          if (j.applied) {
            const Composition comp = compose(result, j.mesh, 1.0);
            if (!comp.accepted)
              throw std::runtime_error("Joint residual changes physical boundaries or folds: " + comp.reason);
            accept(result, comp);
            const std::string note = j.note;
            merge(result, std::move(j));
            st.jointApplied = true;
            result.geometryNote += "; " + note;
          } else {
            result.geometryNote += "; " + j.note;
          }
        } catch (const std::exception& e) {
          result = st.selected;
          result.geometryNote += std::string("; optional joint text surface retained baseline: ") + e.what();
          st.jointApplied = false;
        }
      }
      // Rigid text bands, up to three passes.
      st.rigidBaseline = result;
      if (config.textRefinement && w >= stageWidth) {
        RigidStrokeCarry strokes;
        for (int pass = 1; pass <= 3; ++pass) {
          const DewarpResult passBaseline = result;
          if (r1600 < 640 || r1600 > 4000) break;
          bool applied = false;
          try {
            const cv::Mat preview = pass == 1 ? directPreview(result.grid, "Rigid-row preview transform is singular")
                                              : fullPreview(result.grid);
            TextLineRefinement r = text.refineRigidTextBands(preview, &strokes);
            const std::string note = r.note;
            if (r.applied && (pass == 1 || r.displacement >= 0.25)) {
              const Composition comp = compose(result, r.mesh, 1.0);
              if (!comp.accepted)
                throw std::runtime_error("Rigid-row residual changes physical boundaries or folds: " + comp.reason);
              accept(result, comp);
              merge(result, std::move(r));
              st.rigidApplied = true;
              applied = true;
            }
            result.geometryNote += "; rigid pass=" + std::to_string(pass) + ": " + note;
          } catch (const std::exception& e) {
            result = passBaseline;
            result.geometryNote += std::string("; optional rigid text bands retained baseline: ") + e.what();
            break;
          }
          if (!applied) break;
        }
      }
      if (scope != nullptr) {
        UvDocReuseScope::Prepared prepared;
        prepared.config = config;
        prepared.pageSurface = pageSurface;
        prepared.analysisSurface = analysisSurface;
        prepared.modelTransform = h;
        prepared.result = result;
        prepared.established = st.established;
        prepared.selected = st.selected;
        prepared.rigidBaseline = st.rigidBaseline;
        prepared.comparison = st.comparison;
        prepared.jointApplied = st.jointApplied;
        prepared.rigidApplied = st.rigidApplied;
        scope->remember(page, std::move(prepared));
      }
    }
    if (reused) boundaryEnd = start;

    // Glyph geometry, then the post-glyph rigid rows. They refine a model
    // grid only: on real photographs of Chinese print without the model,
    // matching its characters against the system's fonts made no page
    // flatter or better read, and it took two fifths of a 12 MP capture.
    st.glyphBase = result;
    if (stageSize && config.fullRefinement && model) {
      try {
        const cv::Mat preview = fullPreview(result.grid);
        const auto& c = page.corners;
        const double meanWidth = (cv::norm(c[1] - c[0]) + cv::norm(c[2] - c[3])) / 2.0;
        const double centreX = (c[0].x + c[1].x + c[2].x + c[3].x) / 4.0;
        int side = 0;
        if (meanWidth < 0.65 * bgr.cols && std::abs(centreX - bgr.cols / 2.0) > 0.1 * bgr.cols)
          side = centreX < bgr.cols / 2.0 ? 1 : -1;
        TextLineRefinement g = text.refineGlyphGeometry(preview, side);
        result.geometryNote += "; " + g.note;
        if (g.applied) {
          for (double strength : {1.0, 0.95, 0.9, 0.8, 0.65, 0.5}) {
            const Composition comp = compose(result, g.mesh, strength);
            if (!comp.accepted) continue;
            accept(result, comp);
            const bool wasApplied = result.textRefinement.applied;
            const std::string status = g.status;
            if (!wasApplied) {
              result.textRefinement = g;
              result.textRefinement.mesh.release();
            } else {
              result.textRefinement.note += "; " + g.note;
              result.textRefinement.correctedRows += g.correctedRows;
            }
            result.textRefinement.localApplied = true;
            result.textRefinement.status = status;
            result.geometryNote += "; glyph source-grid strength=" + fixed6(strength);
            st.glyphApplied = true;
            break;
          }
        }
      } catch (const std::exception& e) {
        result = st.glyphBase;
        result.geometryNote += std::string("; optional glyph geometry retained baseline: ") + e.what();
        st.glyphApplied = false;
      }
    }
    st.postGlyphBase = result;
    if (stageSize && st.glyphApplied) {
      try {
        TextLineRefinement r = text.refineRigidTextBands(fullPreview(result.grid), nullptr);
        result.geometryNote += "; post-glyph rigid: " + r.note;
        if (r.applied && r.displacement >= 0.25) {
          const Composition comp = compose(result, r.mesh, 1.0, true);
          if (!comp.accepted)
            throw std::runtime_error("post-glyph row field changes physical boundaries or folds: " + comp.reason);
          accept(result, comp);
          result.textRefinement.note += "; post-glyph rigid: " + r.note;
          result.textRefinement.correctedRows += r.correctedRows;
          st.postGlyphApplied = true;
        }
      } catch (const ProcessingStopped&) {
        throw;
      } catch (const std::exception& e) {
        result = st.postGlyphBase;
        result.geometryNote += std::string("; optional post-glyph row field retained established geometry: ") + e.what();
      }
    }
    result.refinementMs = msSince(boundaryEnd);
    readings.finished();

    // Final sampling; a failure walks back through the earlier geometries.
    struct Level {
      bool enabled;
      const DewarpResult* baseline;
      const char* note;
      bool timed;
    };
    const Level levels[5] = {
        {st.postGlyphApplied, &st.postGlyphBase,
         "; post-glyph row field failed final source audit; established geometry retained: ", false},
        {st.glyphApplied, &st.glyphBase, "; glyph geometry failed final source audit; established geometry retained: ",
         false},
        {st.rigidApplied, &st.rigidBaseline, "; rigid text bands failed final sampling audit; previous geometry retained: ",
         true},
        {st.jointApplied, &st.selected, "; joint candidate failed final sampling audit; selected geometry retained: ",
         true},
        {st.comparison.accepted, &st.established,
         "; localized candidate failed final coverage/gutter audit; established mesh retained: ", true}};
    int reverted = 0;  // the stages of levels[0, reverted) were walked back
    std::function<void(int)> attempt = [&](int level) {
      if (level == 0) {
        sampleFinalPage(bgr, page, pageSurface, analysisSurface, h, workSize, result);
        return;
      }
      try {
        attempt(level - 1);
      } catch (const std::exception& e) {
        const Level& l = levels[level - 1];
        if (!l.enabled) throw;
        reverted = std::max(reverted, level);
        if (level == 1 && dynamic_cast<const ProcessingStopped*>(&e) != nullptr) throw;
        const std::string text = e.what();
        result = *l.baseline;
        if (l.timed) result.refinementMs = msSince(boundaryEnd);
        result.geometryNote += l.note + text;
        sampleFinalPage(bgr, page, pageSurface, analysisSurface, h, workSize, result);
      }
    };

    // Row levelling: the stages above judge each row about its own trend,
    // so rows they left straight can still run uphill. It reads the page as
    // sampled (or, from a large photograph, a render of it; see below).
    // Unlike the stages above it also reads pages under 1000 px (small
    // photos); under 400 px the characters are too small to give a line's
    // slope.
    // The sampled page reduced to at most 1600 px, as the stages on the
    // sampled page read it; and the page sampled again through a changed grid.
    // A stage that declines leaves the page as it was, and the next one reads
    // the same reduction; the page it was made from is held with it, so no
    // later page can take that page's memory and pass for it.
    cv::Mat previewSource, previewKept;
    const auto sampledPreview = [&] {
      if (!previewKept.empty() && previewSource.data == result.image.data && previewSource.size() == result.image.size())
        return previewKept.clone();
      cv::Mat preview;
      if (shared && result.image.size() != own && own.width <= 1600) {
        // A page saved at another size than its own (one of a spread) is
        // read as it would be saved alone.
        DewarpResult scratch;
        samplePageGrid(bgr, pageSurface, result.grid, h, cv::Size(kModelW, kModelH), own, scratch, true);
        preview = scratch.image;
      } else {
        const int pw = std::min(result.image.cols, 1600);
        const int ph = rounded(result.image.rows * static_cast<double>(pw) / result.image.cols);
        folica::banded::resizeArea(result.image, preview, cv::Size(pw, ph));
      }
      previewSource = result.image;
      previewKept = preview.clone();
      return preview;
    };
    const auto resample = [&] {
      processingStage("final-sampling");
      samplePageGrid(bgr, pageSurface, result.grid, h, cv::Size(kModelW, kModelH), workSize, result, true);
      if (result.invalidFraction > 0.01) {
        result.contentRisk = true;
        throw std::runtime_error("Physical page has insufficient source sampling support; original retained");
      }
    };
    bool levelApplied = false, envelopeApplied = false;
    const auto levelRows = [&](const std::function<cv::Mat()>& preview, const std::function<void()>& sample) {
      bool applied = false;
      if (config.textRefinement && workSize.width >= 400 && text.levelTextRows) {
        const DewarpResult baseline = result;
        try {
          TextLineRefinement l = text.levelTextRows(preview());
          result.geometryNote += "; " + l.note;
          if (l.applied) {
            const Composition comp = compose(result, l.mesh, 1.0, true);
            if (!comp.accepted)
              throw std::runtime_error("row levelling changes physical boundaries or folds: " + comp.reason);
            accept(result, comp);
            sample();
            if (result.textRefinement.applied) {
              result.textRefinement.note += "; " + l.note;
            } else {
              result.textRefinement.note = l.note;
              result.textRefinement.status = l.status;
            }
            result.textRefinement.applied = true;
            result.textRefinement.correctedRows += l.correctedRows;
            levelApplied = applied = true;
          }
        } catch (const ProcessingStopped&) {
          throw;
        } catch (const std::exception& e) {
          result = baseline;
          result.geometryNote += std::string("; optional row levelling retained previous geometry: ") + e.what();
        }
      }
      return applied;
    };
    // The rows as the whole-row field leaves them where it is laid; nothing
    // measured where it is not.
    const auto straightenRows = [&](const std::function<cv::Mat()>& preview,
                                    const std::function<void()>& sample) -> TextFlatness {
      TextFlatness left;
      // What the stages above leave bent is mostly the rows' ends: a droop
      // into the gutter over the last fifth that no fit of the whole page
      // and no quadratic per row reaches. The rows themselves say where
      // their centres run; the field moves each onto its straight line, and
      // is kept only where the whole rows come out straighter. It reads the
      // rows whole rather than glyph by glyph, so pages narrower than the
      // envelope repair's are read well enough (a phone's page of 500 px).
      if (config.textRefinement && config.fullRefinement && config.outputSizeLimit == 0 &&
          w >= kNarrowestWholeRowPage &&
          text.straightenWholeRows) {
        const DewarpResult baseline = result;
        try {
          cv::Mat shown = preview();
          std::vector<RowCentreLine> centres;
          const TextFlatness rowsBefore = measureRowFlatness(shown, &centres);
          TextLineRefinement s;
          if (!rowsBefore.measured() || rowsBefore.p90 <= kFlatRowsP90) {
            result.geometryNote += rowsBefore.measured() ? "; whole-row straightening retained: rows flat already"
                                                         : "; whole-row straightening retained: too few long rows";
          } else if (!(s = text.straightenWholeRows(shown, rowsBefore, centres)).applied) {
            result.geometryNote += "; " + s.note;
          } else {
            shown.release();
            const Composition comp = composeResidualGrid(result.grid, s.mesh, result.grid.rows, result.grid.cols, 1.0,
                                                         h, bgr.size());
            if (!comp.accepted)
              throw std::runtime_error("whole-row field changes physical boundary or folds: " + comp.reason);
            accept(result, comp);
            sample();
            const TextFlatness rowsAfter = measureRowFlatness(preview());
            // A field that runs rows together or parts them reads fewer
            // long rows; their bow then says nothing of the page's.
            if (rowsAfter.measured() && rowsAfter.lines * 10 < rowsBefore.lines * 9)
              throw std::runtime_error(cv::format("whole-row field loses rows: %d long rows -> %d", rowsBefore.lines,
                                                  rowsAfter.lines));
            if (!rowsAfter.measured() || rowsAfter.p90 > rowsBefore.p90 - kSameBow)
              throw std::runtime_error(cv::format("whole-row field leaves the rows no straighter: p90 %.2f -> %s",
                                                  rowsBefore.p90,
                                                  rowsAfter.measured() ? cv::format("%.2f", rowsAfter.p90).c_str()
                                                                       : "-"));
            result.geometryNote += "; " + s.note + cv::format(": whole-row p90 %.2f -> %.2f (p90 slope %.1f%%)",
                                                              rowsBefore.p90, rowsAfter.p90, rowsBefore.tiltP90);
            result.textRefinement.applied = result.textRefinement.localApplied = true;
            result.textRefinement.correctedRows += s.correctedRows;
            left = rowsAfter;
          }
        } catch (const ProcessingStopped&) {
          throw;
        } catch (const std::exception& e) {
          result = baseline;
          result.geometryNote += std::string("; optional whole-row straightening retained geometry: ") + e.what();
        }
      }
      return left;
    };
    const auto rowStages = [&](const std::function<cv::Mat()>& preview, const std::function<void()>& sample) {
      levelRows(preview, sample);
      // Native envelope row repair of large pages.
      if (config.textRefinement && config.fullRefinement && config.outputSizeLimit == 0 && w >= 1000) {
        for (int pass = 0; pass < 3; ++pass) {
          const DewarpResult baseline = result;
          try {
            cv::Mat shown = preview();
            TextLineRefinement n = text.refineNativeEnvelopeRows(shown);
            if (!n.applied) {
              result.geometryNote += "; " + n.note;
              break;
            }
            const TextFlatness rowsBefore = measureRowFlatness(shown);
            const Composition comp = composeResidualGrid(result.grid, n.mesh, result.grid.rows, result.grid.cols, 1.0, h,
                                                         bgr.size());
            if (!comp.accepted)
              throw std::runtime_error("native row field changes physical boundary or folds: " + comp.reason);
            const EstablishedRowAudit audit = text.auditEstablishedTextRows(shown, baseline.grid, comp.grid);
            if (audit.rows < 10 || audit.defects != 0) throw std::runtime_error(audit.report);
            // Both pages of a spread measure their rows at once; what the
            // pass no longer needs makes room for the second preview.
            shown.release();
            n.mesh.release();
            accept(result, comp);
            sample();
            if (rowsBefore.measured()) {
              // The field bends each bad row by its own robust quadratic; where a
              // row is two columns' halves or ends in a droop that the quadratic
              // misreads, the whole rows come out less straight than they went
              // in, so the pass must show its gain on them.
              const TextFlatness rowsAfter = measureRowFlatness(preview());
              if (!rowsAfter.measured() || rowsAfter.p90 >= rowsBefore.p90)
                throw std::runtime_error(cv::format("native row field leaves the whole rows no straighter: p90 %.2f -> %s",
                                                    rowsBefore.p90,
                                                    rowsAfter.measured() ? cv::format("%.2f", rowsAfter.p90).c_str() : "-"));
            }
            result.geometryNote += "; " + n.note + "; " + audit.report;
            result.textRefinement.applied = result.textRefinement.localApplied = true;
            result.textRefinement.correctedRows += n.correctedRows;
            envelopeApplied = true;
          } catch (const ProcessingStopped&) {
            throw;
          } catch (const std::exception& e) {
            result = baseline;
            result.geometryNote += std::string("; optional native row repair retained established geometry: ") + e.what();
            break;
          }
        }
      }

      TextFlatness straightened = straightenRows(preview, sample);
      // The field moves each row onto the straight fit of its centre as the
      // preview read it before; the rows it leaves still bowed (a page held
      // up, its rows curling into the gutter and under the hand) read more
      // of their own course once straightened, and a second field follows
      // it, kept where the whole rows come out straighter again.
      if (straightened.measured() && straightened.tiltP90 <= kClimbingRows) {
        const TextFlatness again = straightenRows(preview, sample);
        if (again.measured()) straightened = again;
      }
      // Rows that still climb once their ends are straight are levelled
      // again: levelling reads only rows that are straight, so it left the
      // curled ones as they ran; with them straight it can turn them level,
      // and the field then straightens what levelling bends. The second
      // round is kept where the rows come out no less straight and less
      // steep.
      if (straightened.measured() && straightened.tiltP90 > kClimbingRows) {
        const DewarpResult firstRound = result;
        const bool levelledBefore = levelApplied;
        std::string why;
        if (!levelRows(preview, sample)) {
          // Levelling finds no row straight enough to lay, yet the rows the
          // field left bowed read more of their own course now: a second
          // field follows them, kept where the whole rows come out
          // straighter again (a page held up, its top rows curling at the
          // fore-edge, kept a bow of 0.95 after the first).
          const TextFlatness again = straightenRows(preview, sample);
          if (again.measured()) {
            straightened = again;
            result.geometryNote += "; levelling not laid: the rows straightened again";
          } else {
            why = "levelling not laid";
          }
        } else {
          TextFlatness again = straightenRows(preview, sample);
          if (!again.measured()) again = measureRowFlatness(preview());
          if (!again.measured() || again.p90 > straightened.p90 + kSameBow || again.tiltP90 >= straightened.tiltP90)
            why = cv::format("whole-row p90 %.2f -> %s, p90 slope %.1f%% -> %s", straightened.p90,
                             again.measured() ? cv::format("%.2f", again.p90).c_str() : "-", straightened.tiltP90,
                             again.measured() ? cv::format("%.1f%%", again.tiltP90).c_str() : "-");
          else
            result.geometryNote += cv::format("; rows levelled again: whole-row p90 %.2f -> %.2f, p90 slope %.1f%% -> %.1f%%",
                                              straightened.p90, again.p90, straightened.tiltP90, again.tiltP90);
        }
        if (!why.empty()) {
          result = firstRound;
          levelApplied = levelledBefore;
          result.geometryNote += "; second row levelling retained the straightened rows: " + why;
        }
      }
    };
    // Where the photograph is far larger than the page's previews, the rows
    // read a render of the grid at 1600 px, as the stages above do, and the
    // page is sampled at full size once, after them: the stages that apply
    // (on most real pages, levelling does) would otherwise sample it again
    // each. A spread page's inner margin is retargeted at sampling and a
    // failed audit walks earlier stages back, which changes the page the
    // rows read: both keep the order of sampling first.
    const bool rowsFirst = config.textRefinement && page.analysisInnerEdge.empty() && workSize == fullSize &&
                           previewReduction >= kReducedSourceFactor;
    // No stage below renders a preview of a grid again; what is kept for
    // them, some 50 MB for a spread, would be held through the full-size
    // samplings of both pages, where the capture peaks.
    const auto dropPreviews = [&] {
      if (reduction.valid()) reduction.wait();
      reducedSource.reset();
      keptDirect = {};
      keptFull = {};
    };
    bool sampled = false;
    if (!rowsFirst) dropPreviews();
    if (rowsFirst) {
      const DewarpResult beforeRows = result;
      rowStages([&] { return fullPreview(result.grid); }, [] {});
      dropPreviews();
      try {
        sampleFinalPage(bgr, page, pageSurface, analysisSurface, h, workSize, result);
        sampled = true;
      } catch (const ProcessingStopped&) {
        throw;
      } catch (const std::exception&) {
        result = beforeRows;
        levelApplied = envelopeApplied = false;
      }
    }
    if (!sampled) {
      attempt(5);
      rowStages(sampledPreview, resample);
    }
    // The text stages audit what they change one at a time; together they
    // can still leave the rows less straight than the base grid alone gave
    // them. The flatter of the two pages is kept.
    bool baseKept = false;
    if (!model && baseChoice.p90 >= 0.0 && !baseOnly.grid.empty() && !result.image.empty()) {
      processingCheckpoint();
      // A page saved at another size than its own (one of a spread) is read
      // as the base grid was, the grid's preview at its own size.
      cv::Mat shown;
      if (shared && result.image.size() != own) {
        const int pw = std::min(1000, own.width);
        shown = renderGridPreview(bgr, analysisSurface.support, result.grid, h,
                                  cv::Size(pw, std::max(2, rounded(own.height * static_cast<double>(pw) / own.width))),
                                  nullptr);
      } else {
        const int pw = std::min(1000, result.image.cols);
        folica::banded::resizeArea(result.image, shown,
                                   cv::Size(pw, std::max(2, rounded(result.image.rows * static_cast<double>(pw) /
                                                                    result.image.cols))));
      }
      const TextFlatness staged = measureRowFlatness(shown);
      const bool worse = !staged.measured() || staged.p90 > baseChoice.p90 + kSameBow;
      result.geometryNote += cv::format("; candidates after the text stages: staged p90=%s, base grid alone p90=%.2f; kept=%s",
                                        staged.measured() ? cv::format("%.2f", staged.p90).c_str() : "-", baseChoice.p90,
                                        worse ? "base grid alone" : "staged");
      if (worse) {
        const std::string note = result.geometryNote;
        DewarpResult stagedPage = std::move(result);
        result = baseOnly;
        result.geometryNote = note;
        try {
          sampleFinalPage(bgr, page, pageSurface, analysisSurface, h, workSize, result);
          // The reading at the preview's width is a cheap one and, on a page
          // of few rows or uneven print, an unsteady one: the same page
          // reduced by a tenth can read twice the bow. Before the text
          // stages' work is thrown away, both pages are read again as they
          // would be saved, the size the page is judged at from here on; the
          // staged page stays only where it is clearly the flatter there. A
          // page saved narrower than the preview's width was read as saved,
          // but its base grid was read on a render of the grid, not as
          // sampled: a cookbook page's base grid read 0.36 there and 0.86 as
          // saved. A page of a spread was read at its own size, not as saved.
          bool stagedHolds = false;
          if (!shared && result.image.size() == stagedPage.image.size()) {
            processingCheckpoint();
            const TextFlatness stagedSaved = measureRowFlatness(stagedPage.image);
            const TextFlatness baseSaved = measureRowFlatness(result.image);
            stagedHolds = stagedSaved.measured() && baseSaved.measured() && stagedSaved.p90 < baseSaved.p90 - kSameBow;
            result.geometryNote += cv::format("; as saved: staged p90=%s, base grid alone p90=%s; kept=%s",
                                              stagedSaved.measured() ? cv::format("%.2f", stagedSaved.p90).c_str() : "-",
                                              baseSaved.measured() ? cv::format("%.2f", baseSaved.p90).c_str() : "-",
                                              stagedHolds ? "staged" : "base grid alone");
          }
          if (stagedHolds) {
            const std::string judged = result.geometryNote;
            result = std::move(stagedPage);
            result.geometryNote = judged;
          } else {
            baseKept = true;
            st.jointApplied = st.rigidApplied = levelApplied = envelopeApplied = false;
            st.established.textRefinement.applied = false;
            result.textRefinement = TextLineRefinement{};
          }
        } catch (const ProcessingStopped&) {
          throw;
        } catch (const std::exception& e) {
          result = std::move(stagedPage);
          result.geometryNote = note + "; base grid alone failed its sampling audit: " + e.what();
        }
      }
    }

    // The page carried out over the running head or the page number beyond
    // the part the text stages read.
    if (!model && !result.image.empty()) {
      const cv::Mat reaching = endAtPaper(gridOverPrint(result.grid, baseChoice), baseChoice, pageSurface.support, h);
      if (!reaching.empty()) {
        processingCheckpoint();
        DewarpResult within = result;
        std::string refused;
        try {
          if (!validatePageGrid(reaching, h, cv::Size(kModelW, kModelH), bgr.size(), nullptr, &refused))
            throw std::runtime_error(refused);
          // Saved taller by what it reaches out over, so that the print
          // within keeps the scale it had without it. A page of a spread
          // keeps the height both pages are saved at.
          cv::Size reachingSize = workSize;
          if (!shared) {
            const double total = 1.0 + baseChoice.above + baseChoice.below;
            reachingSize = uvdoc::limitedSize(
                uvdoc::budgetSize(cv::Size(page.outputSize.width, std::max(2, rounded(page.outputSize.height * total))),
                                  config.pixelBudget),
                config.outputSizeLimit);
          }
          result.grid = reaching;
          processingStage("final-sampling");
          samplePageGrid(bgr, pageSurface, result.grid, h, cv::Size(kModelW, kModelH), reachingSize, result, true);
          if (result.invalidFraction > 0.01) throw std::runtime_error("insufficient source sampling support");
          result.geometryNote += "; the page carried out over the print beyond the sheet's part";
        } catch (const ProcessingStopped&) {
          throw;
        } catch (const std::exception& e) {
          result = std::move(within);
          result.geometryNote += std::string("; the page not carried out over the print beyond it: ") + e.what();
        }
      }
    }

    result.ok = true;
    result.usedModel = model;
    result.surfaceFlattened = true;
    if (model) {
      result.message = result.textRefinement.applied
                           ? "Four-edge constrained UVDoc and validated text-line correction completed"
                           : "Four-edge constrained UVDoc completed";
    } else {
      // A grid without the model is read in photograph coordinates downstream.
      result.grid = modelGridInSource(result.grid, h, bgr.size());
      result.message = std::string("Classical text-surface flattening: ") +
                       (baseChoice.sheet ? "sheet fitted to the text, held to the page edges" : "boundary-constrained grid") +
                       "; stages " +
                       textStagesThatRan(st.established.textRefinement.applied, st.jointApplied && reverted < 4,
                                         st.rigidApplied && reverted < 3, levelApplied, envelopeApplied) +
                       (baseKept ? "; the base grid alone kept, flatter than the staged page" : "");
    }
  } catch (const std::exception& e) {
    result.image.release();
    result.coverage.release();
    result.message = e.what();
    if (result.geometryNote.empty()) result.geometryNote = e.what();
  }
  return result;
}

}  // namespace varnel::bookscan
