// Everything the classical book detection gives for each photo of the given
// folders, as text, so that two builds can be compared byte for byte: the
// sheet candidates, and per layout the detector's result at the usual
// analysis size and at 640, its paper-area result, and the pipeline's
// prepared detection (method, message, flags, page corners, outlines, edges,
// spine). Coordinates are printed as hexadecimal floats, exact to the last
// bit; the times are left out.
// Usage: book_detection_dump FOLDER... > dump.txt
// A folder's photos are its .jpg, .jpeg and .png files, by name. Several
// minutes for all real sets: a tool, not a test.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bookscan/detection/book_detector.h"
#include "bookscan/detection/classical_detection.h"
#include "imaging/banded_filter.h"
#include "varnel/bookscan/book_pipeline.h"

namespace fs = std::filesystem;
namespace bs = varnel::bookscan;

namespace {

void points(const char* label, const std::vector<cv::Point2f>& list) {
  std::printf("    %s %zu:", label, list.size());
  for (const cv::Point2f& p : list) std::printf(" %a,%a", static_cast<double>(p.x), static_cast<double>(p.y));
  std::printf("\n");
}

void result(const char* route, const bs::DetectionResult& r) {
  std::printf("  %s ok=%d review=%d partial=%d risk=%d experimental=%d candidate=%d source=%dx%d\n", route, r.ok,
              r.needsReview, r.partial, r.boundaryRisk, r.experimental, r.partitionCandidate, r.sourceSize.width,
              r.sourceSize.height);
  std::printf("    method %s\n    message %s\n    reason %s\n", r.method.c_str(), r.message.c_str(), r.reason.c_str());
  // The first diagnostic is a duration.
  std::printf("    diagnostics %a %a %a\n", r.partitionDiagnostics[1], r.partitionDiagnostics[2],
              r.partitionDiagnostics[3]);
  for (size_t i = 0; i < r.pages.size(); ++i) {
    const bs::PageGeometry& page = r.pages[i];
    std::printf("   page %zu size=%dx%d inner=%d crease=%dx%d/%d\n", i, page.outputSize.width, page.outputSize.height,
                page.analysisInnerEdgeIndex, page.creaseMask.cols, page.creaseMask.rows,
                page.creaseMask.empty() ? 0 : cv::countNonZero(page.creaseMask.reshape(1)));
    points("corners", {page.corners.begin(), page.corners.end()});
    points("outline", page.outline);
    for (const auto& edge : page.edges) points("edge", edge);
    points("inner", page.analysisInnerEdge);
  }
  points("spine", r.spine);
}

const char* layoutName(bs::Layout layout) {
  switch (layout) {
    case bs::Layout::Automatic: return "automatic";
    case bs::Layout::SinglePage: return "single";
    case bs::Layout::Spread: return "spread";
    case bs::Layout::DominantPage: return "dominant";
  }
  return "?";
}

void dump(const fs::path& file) {
  const cv::Mat image = cv::imread(file.string(), cv::IMREAD_COLOR);
  std::printf("photo %s %dx%d\n", file.string().c_str(), image.cols, image.rows);
  if (image.empty()) return;
  {
    // The candidates as the detector sees them: at its analysis size, the
    // light neutralised.
    const double s = std::min(1.0, 960.0 / std::max(image.rows, image.cols));
    cv::Mat reduced = image;
    const cv::Size analysis(std::max(1, static_cast<int>(std::nearbyint(image.cols * s))),
                            std::max(1, static_cast<int>(std::nearbyint(image.rows * s))));
    if (analysis != image.size()) folica::banded::resizeArea(image, reduced, analysis);
    else reduced = image.clone();
    const bool neutralised = bs::neutraliseLight(reduced);
    const std::vector<bs::Candidate> candidates = bs::classicalCandidates(reduced);
    std::printf("  candidates %zu neutralised=%d\n", candidates.size(), neutralised);
    for (const bs::Candidate& c : candidates) {
      std::printf("    score %a area %a bounds %d,%d,%d,%d contour %zu\n", c.score, c.area, c.bounds.x, c.bounds.y,
                  c.bounds.width, c.bounds.height, c.contour.size());
      points("quad", {c.quad.begin(), c.quad.end()});
    }
  }
  bs::DetectorConfig usual;
  bs::DetectorConfig small;
  small.analysisMaxSide = 640;
  const bs::BookDetector detector(usual), smaller(small);
  bs::PipelineConfig config;
  config.glyphWarmup = true;
  bs::BookPipeline pipeline(config);
  config.automatic = true;
  bs::BookPipeline automatic(config);
  for (const bs::Layout layout : {bs::Layout::Automatic, bs::Layout::SinglePage, bs::Layout::Spread,
                                  bs::Layout::DominantPage}) {
    std::printf(" layout %s\n", layoutName(layout));
    result("detector", detector.detect(image, layout));
    result("detector640", smaller.detect(image, layout));
    result("paper", detector.detectPaperArea(image, layout));
    result("pipeline", pipeline.detect(image, layout));
    if (layout == bs::Layout::Automatic) result("pipeline-automatic", automatic.detect(image, layout));
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Usage: %s FOLDER... > dump.txt\n", argv[0]);
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(argv[i])) {
      std::string ext = entry.path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
      if (entry.is_regular_file() && (ext == ".jpg" || ext == ".jpeg" || ext == ".png")) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) dump(file);
  }
  return 0;
}
