/*
 * Turns a photographed spread into one prepared page per detected or manually given page: its
 * paper on a white canvas, its full-size support mask, its edges and the shift back to source
 * coordinates. prepare drives the work: it obtains the geometry, lets picture evidence repair an
 * automatic outline, checks the gutter, validates, and then builds a surface and an ink audit for
 * each page. The outline repair works on a copy of the detection and commits it only when both
 * pages pass. The detection is an output too, and its crease masks are set only while the pages
 * are built.
 */
#include "bookscan/native/preparation/spread_preparation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/book_pipeline_internal.h"
#include "bookscan/native/process_documents.h"
#include "bookscan/surface/page_surface.h"
#include "bookscan/control/processing.h"
#include "varnel/bookscan/book_pipeline.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan::native_spread {

namespace {

// One below SHRT_MAX (32767), the bound under which cv::remap keeps image sizes.
constexpr int kRemapLimit = 32766;

// Lap names must outlive the timings: one static text per page.
constexpr const char* kSurfaceLaps[] = {"page_1_surface", "page_2_surface"};
// Indexed by page number from zero, so prepare must refuse more than two pages before its loop.
constexpr const char* kInkLaps[] = {"page_1_ink_audit", "page_2_ink_audit"};
constexpr const char* kAnalysisLaps[] = {"page_1_analysis", "page_2_analysis"};

// Seconds since the previous lap (the first since the caller's start).
void lap(StageTimings& timings, const char* name) {
  const auto now = std::chrono::steady_clock::now();
  timings.laps.emplace_back(name, std::chrono::duration<double>(now - timings.start).count());
  // The start moves with each lap, so a lap holds only its own time and the laps add up to the
  // total.
  timings.start = now;
}

// Called before prepare rejects a failed detection, so the file also records why a spread was
// refused.
void writeDetection(const std::filesystem::path& folder, const DetectionResult& detection) {
  cv::FileStorage doc("memory.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY);
  doc << "valid" << static_cast<int>(detection.ok);
  doc << "needs_review" << static_cast<int>(detection.needsReview);
  doc << "partial" << static_cast<int>(detection.partial);
  doc << "message" << detection.message;
  doc << "method" << detection.method;
  doc << "elapsed_ms" << detection.elapsedMs;
  doc << "spine";
  writePoints(doc, detection.spine);
  doc << "pages" << "[";
  for (const PageGeometry& page : detection.pages) {
    doc << "{";
    doc << "quad";
    writePoints(doc, std::vector<cv::Point2f>(page.corners.begin(), page.corners.end()));
    doc << "outline";
    writePoints(doc, page.outline);
    doc << "boundaries" << "[";
    for (const auto& edge : page.edges) writePoints(doc, edge);
    doc << "]";
    doc << "output_width" << page.outputSize.width << "output_height" << page.outputSize.height;
    doc << "}";
  }
  doc << "]";
  writeJson(folder / "detection.json", doc);
}

// `k` counts from 1 here. The support image keeps the size of the source, while the page image has
// the size of the analysis canvas; analysis_to_source links the two.
void writePageFiles(const std::filesystem::path& folder, int k, const std::filesystem::path& sourcePath,
                    const cv::Mat& image, const PreparedPage& page, bool creaseVerified, const SourceInkAudit& audit) {
  const std::string stem = "page-" + std::to_string(k);
  const std::filesystem::path input = folder / (stem + ".png");
  const std::filesystem::path support = folder / (stem + "-source-support.png");
  saveImage(input, page.image);
  saveImage(support, page.support);
  cv::FileStorage doc("memory.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY);
  doc << "source" << sourcePath.string();
  doc << "page" << k;
  doc << "source_width" << image.cols << "source_height" << image.rows;
  doc << "analysis_width" << page.image.cols << "analysis_height" << page.image.rows;
  doc << "output_width" << page.outputSize.width << "output_height" << page.outputSize.height;
  doc << "analysis_to_source" << cv::Mat(page.analysisToSource);
  doc << "input" << input.string();
  doc << "source_support" << support.string();
  doc << "paired_crease_verified" << static_cast<int>(creaseVerified);
  doc << "source_ink_loss_fraction" << audit.sourceInkLossFraction;
  doc << "raw_ink_loss_fraction" << audit.rawInkLossFraction;
  writeJson(folder / (stem + ".json"), doc);
}

// The page's paper on a white canvas with a margin of about 4 % a side.
PreparedPage analysisPage(const cv::Mat& image, const PageGeometry& geometry, const BookPageSurface& surface,
                          const SourceInkAudit& audit) {
  const cv::Rect box = cv::boundingRect(surface.support);
  if (box.width < 1 || box.height < 1) throw std::runtime_error("Missing physical paper support");
  // The margin is 4 % of the finished canvas, not of the box, hence the division by 0.92. A box
  // 1000 wide gives 43.5, rounded up to 44, and a canvas of 1088. The minimum of 2 serves very
  // small boxes.
  const int mx = std::max(2, static_cast<int>(std::ceil(box.width * 0.04 / 0.92)));
  const int my = std::max(2, static_cast<int>(std::ceil(box.height * 0.04 / 0.92)));
  PreparedPage page;
  page.image = cv::Mat(box.height + 2 * my, box.width + 2 * mx, CV_8UC3, cv::Scalar(255, 255, 255));
  // May be negative when the paper lies near the image edge. The canvas is therefore clipped to
  // the image below, and what falls outside stays white.
  const cv::Point origin(box.x - mx, box.y - my);
  const cv::Rect canvas(origin, page.image.size());
  const cv::Rect clipped = canvas & cv::Rect(0, 0, image.cols, image.rows);
  if (!clipped.empty()) {
    // A view into the canvas, so the masked copy writes straight into page.image. This needs a
    // CV_8UC3 source: with another type copyTo would allocate a new matrix and leave the canvas
    // white.
    cv::Mat target = page.image(clipped - origin);
    image(clipped).copyTo(target, surface.support(clipped));
  }
  page.support = surface.support;
  // A pure shift, as the canvas has source scale. With box.x = 100 and mx = 44 the origin is 56,
  // so canvas column 44 is source column 100.
  page.analysisToSource = cv::Matx33d(1, 0, origin.x, 0, 1, origin.y, 0, 0, 1);
  page.outputSize = geometry.outputSize;
  page.sourceInkLossFraction = audit.sourceInkLossFraction;
  page.edges = surface.edges;
  return page;
}

// ---- illustrated outline repair -------------------------------------------

double smoothstep(double t) { return t * t * (3.0 - 2.0 * t); }

// Under the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4.
int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

cv::Point2f cornerMean(const PageGeometry& page) {
  cv::Point2f sum(0.f, 0.f);
  for (const cv::Point2f& c : page.corners) sum += c;
  return sum * 0.25f;
}

// Bends the end of `edge` at `atEnd` onto `target`, fading over a fifth of
// its points, and pins the end point exactly.
void bendEdgeEnd(std::vector<cv::Point2f>& edge, const cv::Point2f& target, bool atEnd) {
  const int count = static_cast<int>(edge.size());
  // Taken before any point moves, as the loop changes the end point first. The edge must not be
  // empty; the caller checks that.
  const cv::Point2f d = target - (atEnd ? edge.back() : edge.front());
  // Twenty points give n = 4 with weights 1, 0.84, 0.5 and 0.16 from the end inwards. Below ten
  // points only the end point moves.
  const int n = count / 5 >= 2 ? count / 5 : 1;
  for (int j = 0; j < n && j < count; ++j) {
    const float w = static_cast<float>(smoothstep(1.0 - static_cast<double>(j) / n));
    edge[atEnd ? count - 1 - j : j] += w * d;
  }
  (atEnd ? edge.back() : edge.front()) = target;
}

void rejectOutline(const std::string& reason) { bookscanProfileLine("BOOKSCAN_PICTURE_OUTLINE rejected: " + reason); }

}  // namespace

// Reports whether an outer edge sags into the page by more than 5.5 % of the page width, measured
// from the chord between the edge's ends. Very narrow pages, very short chords and edges without
// an inner point are passed over.
bool suspiciousIllustratedEdges(const DetectionResult& detection) {
  for (size_t k = 0; k < detection.pages.size(); ++k) {
    const PageGeometry& page = detection.pages[k];
    const double width =
        0.5 * (cv::norm(page.corners[1] - page.corners[0]) + cv::norm(page.corners[2] - page.corners[3]));
    if (width < 16.0) continue;
    const double threshold = 0.055 * width;
    // The gutter edge is not examined: a crease may rightly bend it.
    for (const int index : {0, 2, k == 0 ? 3 : 1}) {
      const std::vector<cv::Point2f>& edge = page.edges[index];
      if (edge.size() < 3) continue;
      const cv::Point2d first = edge.front();
      const cv::Point2d chord = cv::Point2d(edge.back()) - first;
      const double length = cv::norm(chord);
      if (length < 16.0) continue;
      for (const cv::Point2f& p : edge) {
        const cv::Point2d v = cv::Point2d(p) - first;
        // The cross product is signed, so for edges running clockwise in the image only an inward
        // bulge counts. With a chord of (1000, 0) and a threshold of 55, a point at (500, 60)
        // gives 60 and is reported; (500, -60) gives -60 and is not.
        if ((v.y * chord.x - v.x * chord.y) / length > threshold) return true;
      }
    }
  }
  return false;
}

// Fills recesses in a page outline where picture pixels show that the paper goes on, then refits
// the edges and checks the result. All changes go to `candidate`, so an early return leaves the
// detection as it was. It needs a picture mask and a complete detection of two pages.
void repairIllustratedOutlines(const cv::Mat& image, const cv::Mat& pictureMask, DetectionResult& detection) {
  if (pictureMask.empty() || detection.partial || detection.pages.size() != 2) return;
  // Counts and masks below use this reduced scale: a 4800 x 3200 image gives s = 0.2 and masks of
  // 960 x 640.
  const double s = std::min(1.0, 960.0 / std::max(image.cols, image.rows));
  const cv::Size small(roundEven(image.cols * s), roundEven(image.rows * s));
  cv::Mat pictures;
  cv::resize(pictureMask, pictures, small, 0, 0, cv::INTER_NEAREST);
  const int allPictures = cv::countNonZero(pictures);

  DetectionResult candidate = detection;
  std::array<int, 2> repairedPictures{0, 0};
  bool repaired = false;
  for (int k = 0; k < 2; ++k) {
    const std::vector<cv::Point2f>& outline = detection.pages[k].outline;
    if (outline.size() < 8) continue;
    std::vector<cv::Point> scaled;
    scaled.reserve(outline.size());
    for (const cv::Point2f& p : outline) scaled.emplace_back(roundEven(p.x * s), roundEven(p.y * s));
    cv::Mat page = cv::Mat::zeros(small, CV_8U);
    cv::fillPoly(page, std::vector<std::vector<cv::Point>>{scaled}, cv::Scalar(255), cv::LINE_8);
    const int pageArea = cv::countNonZero(page);
    // With a page area of 200000 and 60000 picture pixels in all, the page needs at least 14000 by
    // the first test and 33000 by the second, so 33000 decides.
    const int inside = cv::countNonZero(page & pictures);
    // Only the page that holds most of the pictures, and a good share of it.
    if (inside < 0.07 * pageArea || inside < 0.55 * allPictures) continue;

    std::vector<cv::Point> hull;
    cv::convexHull(scaled, hull);
    cv::Mat recesses = cv::Mat::zeros(small, CV_8U);
    cv::fillPoly(recesses, std::vector<std::vector<cv::Point>>{hull}, cv::Scalar(255), cv::LINE_8);
    // What lies inside the convex hull but outside the page is a recess, and each connected piece
    // is judged by itself.
    recesses &= ~page;
    cv::Mat labels, stats, centroids;
    const int count = folica::banded::connectedComponentsWithStats(recesses, labels, stats, centroids, 8);
    const cv::Point2f own = cornerMean(detection.pages[k]);
    const cv::Point2f other = cornerMean(detection.pages[1 - k]);
    bool filled = false;
    // Label 0 is the background, so the pieces start at 1.
    for (int c = 1; c < count; ++c) {
      const int area = stats.at<int>(c, cv::CC_STAT_AREA);
      // Leaves out specks and pieces too large to be a local dent: for a page area of 200000 the
      // accepted range is 32 to 32000.
      if (area < 32 || area > 0.16 * pageArea) continue;
      const cv::Mat component = labels == c;
      // A recess is filled only if it holds picture pixels worth at least 2 % of those already
      // inside the page; a plain dent stays as detected.
      if (cv::countNonZero(component & pictures) < 0.02 * inside) continue;
      // Centroids are in reduced pixels and the corners in source pixels, so they are divided by s
      // before distances are compared.
      const cv::Point2f centre(static_cast<float>(centroids.at<double>(c, 0) / s),
                               static_cast<float>(centroids.at<double>(c, 1) / s));
      // A piece nearer to the other page's corner mean is left out, so that one page does not grow
      // over its neighbour.
      if (cv::norm(centre - own) > cv::norm(centre - other)) continue;
      page.setTo(255, component);
      filled = true;
    }
    if (!filled) continue;
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(page, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    int best = -1;
    double bestArea = -1.0;
    // A filled piece may still be separate from the page after rasterising, so the contour with
    // the largest area becomes the outline.
    for (int i = 0; i < static_cast<int>(contours.size()); ++i) {
      const double area = cv::contourArea(contours[i]);
      if (area > bestArea) {
        bestArea = area;
        best = i;
      }
    }
    if (best < 0) continue;
    std::vector<cv::Point2f>& repairedOutline = candidate.pages[k].outline;
    repairedOutline.clear();
    for (const cv::Point& p : contours[best]) {
      // Rounding the reduced size can carry a point past the image. For 1000 x 602, s = 0.96 gives
      // 578 rows, and row 577 maps to 601.04, beyond the last row 601.
      repairedOutline.emplace_back(std::min(static_cast<float>(p.x / s), static_cast<float>(image.cols - 1)),
                                   std::min(static_cast<float>(p.y / s), static_cast<float>(image.rows - 1)));
    }
    // Counted after filling, this is the amount the fitted page must keep. Zero marks a page
    // without a repair.
    repairedPictures[k] = cv::countNonZero(page & pictures);
    repaired = true;
  }
  if (!repaired) return;

  for (PageGeometry& page : candidate.pages) {
    // The old edges belong to the old outline, so both pages drop them before preparePageGeometry
    // runs; the loop after it reads the edges found then.
    for (auto& edge : page.edges) edge.clear();
    page.analysisInnerEdge.clear();
    page.analysisInnerEdgeIndex = -1;
  }
  std::string message;
  if (!BookPipeline::preparePageGeometry(image, candidate, message)) {
    rejectOutline(message);
    return;
  }
  for (int k = 0; k < 2; ++k) {
    PageGeometry& page = candidate.pages[k];
    const PageGeometry& detected = detection.pages[k];
    if (repairedPictures[k] == 0) {
      // A page without a repair takes back its whole detected geometry, including the edges
      // cleared above.
      page = detected;
      continue;
    }
    // The gutter stays where it was detected; the neighbouring edges bend
    // onto its ends.
    const int gutter = k == 0 ? 1 : 3, before = k == 0 ? 0 : 2, after = k == 0 ? 2 : 0;
    // Taken from `detection`, not `candidate`, whose edges were cleared and fitted again.
    const std::vector<cv::Point2f>& G = detected.edges[gutter];
    if (G.size() < 2 || page.edges[before].empty() || page.edges[after].empty()) return;
    // Edges run round the page, each ending where the next begins. On page 0 the end of edge 0
    // meets the start of gutter edge 1, and the end of edge 1 meets the start of edge 2.
    bendEdgeEnd(page.edges[before], G.front(), true);
    bendEdgeEnd(page.edges[after], G.back(), false);
    page.edges[gutter] = G;
    page.analysisInnerEdge = detected.analysisInnerEdge;
    page.analysisInnerEdgeIndex = detected.analysisInnerEdgeIndex;

    const BookPageSurface surface = buildPageSurface(image, page);
    constrainPageGrid(cv::Mat(), cv::Matx33d::eye(), image.size(), surface);
    cv::Mat support;
    cv::resize(surface.support, support, small, 0, 0, cv::INTER_NEAREST);
    // The fitted edges may cut back into the filled area. At least 98.5 % of the counted picture
    // pixels must remain: 19700 of 20000.
    if (cv::countNonZero(support & pictures) < 0.985 * repairedPictures[k]) {
      rejectOutline("fitted page omits picture support");
      return;
    }
  }
  candidate.method += "-illustrated-outline-repair";
  candidate.message += " Interior picture evidence repaired an automatic paper-outline recess.";
  // The commit point: from here on the caller sees the repaired outline, and the exterior
  // refinement works on it.
  detection = std::move(candidate);
  refineAutomaticExterior(image, detection);
}

// Fills `detection` and returns the pages in their order there. Input that cannot be used ends in
// an exception, not in a partial list. An empty preparedFolder means that nothing is written to
// disk.
std::vector<PreparedPage> prepare(const std::filesystem::path& sourcePath, const cv::Mat& image,
                                  const std::filesystem::path& modelDirectory,
                                  const std::filesystem::path& preparedFolder, bool intermediateFiles,
                                  StageTimings& timings, DetectionResult& detection,
                                  const DetectionResult* manual, const cv::Mat& pictureMask) {
  const bool files = !preparedFolder.empty();
  // create_directory returns false for a folder that already exists, so earlier results are never
  // mixed with new ones. The parent folder must exist.
  if (files && !std::filesystem::create_directory(preparedFolder))
    throw std::runtime_error("Use a new output directory");
  if (image.cols > kRemapLimit || image.rows > kRemapLimit) throw std::runtime_error("Input exceeds remap limits");
  // Lives until prepare returns, so it spans the gutter preflight, the crease analysis and the ink
  // audits of this image.
  GutterInkReuseScope inkScope(image);

  PipelineConfig config;
  config.modelDirectory = modelDirectory.string();
  config.threads = 2;
  config.analysisSize = 960;
  config.pixelBudget = 12000000;
  config.glyphWarmup = true;
  // The neural spine partition needs the page detector; without it the
  // classical detection stands in and its method and message say so.
  std::error_code missing;
  // The error_code overload returns false for a missing file instead of throwing, so detection can
  // go on without the model.
  config.experimentalPartition = std::filesystem::is_regular_file(modelDirectory / "detector.onnx", missing);
  config.outputSizeLimit = 0;
  config.automatic = false;
  BookPipeline pipeline(config);
  processingStage("book-detection");

  if (manual != nullptr) {
    if (manual->sourceSize != image.size())
      throw std::invalid_argument("Manual page dimensions do not match source");
    detection = *manual;
  } else {
    detection = pipeline.detect(image, Layout::Spread);
    // Runs before preflight and validation, so both judge the repaired geometry.
    if (detection.ok) repairIllustratedOutlines(image, pictureMask, detection);
  }
  std::string reason;
  if (manual != nullptr && !BookPipeline::validateGeometry(detection, image.size(), reason))
    throw std::invalid_argument(reason);
  lap(timings, "detect_and_initialize");

  if (manual == nullptr && detection.ok) {
    reason.clear();
    // A failed preflight does not throw at once: it marks the detection and extends its message,
    // so that detection.json can record the reason before the check below ends the run.
    if (!pipeline.preflightAutomaticGutter(image, detection, reason)) {
      detection.ok = false;
      detection.needsReview = true;
      detection.boundaryRisk = true;
      detection.message += " " + reason;
    }
  }
  lap(timings, "gutter_preflight");
  processingCheckpoint();

  if (files) writeDetection(preparedFolder, detection);
  const size_t pages = detection.pages.size();
  // Manual geometry may have one page, automatic detection must give two. The upper limit also
  // keeps the lap name arrays within bounds.
  if (!detection.ok || pages < 1 || pages > 2 || (pages != 2 && manual == nullptr))
    throw std::runtime_error("Automatic detection did not produce two pages: " + detection.message);
  reason.clear();
  // The first validation for automatic geometry; manual geometry has already passed one above.
  if (!BookPipeline::validateGeometry(detection, image.size(), reason)) throw std::runtime_error(reason);
  lap(timings, "detection_report_and_validation");

  SpreadGutterEvidence evidence = analyzeSpreadGutter(image, detection);
  // Clears crease evidence under pictures, so that printed detail is not taken for a fold in the
  // paper. The two masks must have the same size.
  if (!pictureMask.empty() && !evidence.creaseMask.empty()) evidence.creaseMask.setTo(0, pictureMask);
  lap(timings, "crease_evidence");

  // The intermediate files need the prepared folder; without one the
  // switch is ignored rather than scattering files under bare names.
  const bool pageFiles = intermediateFiles && files;
  std::vector<PreparedPage> prepared;
  for (size_t k = 0; k < pages; ++k) {
    processingCheckpoint();
    PageGeometry& geometry = detection.pages[k];
    // Must be set before buildPageSurface, which receives the geometry. Without usable evidence an
    // empty mask replaces whatever the detection carried.
    geometry.creaseMask = evidence.ok ? evidence.creaseMask : cv::Mat();
    const BookPageSurface surface = buildPageSurface(image, geometry);
    lap(timings, kSurfaceLaps[k]);
    const SourceInkAudit audit = auditSourceInk(image, geometry, surface);
    lap(timings, kInkLaps[k]);
    PreparedPage page = analysisPage(image, geometry, surface, audit);
    if (pageFiles)
      writePageFiles(preparedFolder, static_cast<int>(k + 1), sourcePath, image, page, evidence.ok, audit);
    prepared.push_back(std::move(page));
    lap(timings, kAnalysisLaps[k]);
  }
  // The masks served only the loop above; releasing them keeps image-sized data out of the
  // detection handed back.
  for (PageGeometry& geometry : detection.pages) geometry.creaseMask.release();
  return prepared;
}

}  // namespace varnel::bookscan::native_spread
