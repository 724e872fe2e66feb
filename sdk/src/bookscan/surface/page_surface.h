#pragma once

// Stage folder surface/: physical page geometry.
// In: the photograph and a DetectionResult. Out: PageGeometry with fitted
// physical edges, the shared gutter and verified crease, BookPageSurface,
// page grids held to the edges, and the flat page sampled from the geometry
// alone; every boundary change is checked against the source ink first.

// The page-geometry layer of the book engine: physical page edges, the page
// surface, the gutter evidence between two pages, the source-ink guard of
// every boundary change, page grids held to the physical edges and sampled,
// the geometry-only flat page and the repairs of bottom edges from the
// photograph. Nothing here is exported; the pipeline, the dewarper and the
// native spread driver call these functions directly.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "varnel/bookscan/book_records.h"

namespace varnel::bookscan {

// ---- physical page edges ----------------------------------------------------

double pageEdgeLength(const std::vector<cv::Point2f>& edge);
// 65-point robust edge between two fixed corners through the candidates.
std::vector<cv::Point2f> fitPhysicalPageEdge(const std::vector<cv::Point2f>& points, cv::Point2f start,
                                             cv::Point2f end);
// Point at `fraction` (clamped to 0..1) of the polyline's arc length.
cv::Point2f samplePageEdge(const std::vector<cv::Point2f>& edge, float fraction);

// ---- page surface -----------------------------------------------------------

struct BookPageSurface {
  std::array<std::vector<cv::Point2f>, 4> edges;  // top, right, bottom, left; clockwise
  std::vector<cv::Point2f> outline;
  cv::Mat support;  // CV_8U, photograph size, 255 on the page
  bool automaticEdges = false;
  double maxResidual = 0.0;
  double aspectRatio = 0.0;
  // The top or the bottom moved out over print beyond the chord between
  // the page's corners.
  bool endsOverPrint = false;
  std::string note;
};

struct SupportedSourceSample {
  cv::Vec3f color{255.f, 255.f, 255.f};  // B, G, R
  float weight = 0.f;
};

BookPageSurface buildPageSurface(const cv::Mat& bgr, const PageGeometry& page);
void updateSurfaceSupport(cv::Size size, BookPageSurface& surface);
// A top or bottom edge traced as a chord between the page's corners runs
// through a running head or a page number where the paper bows out beyond
// it (a page held up, a top curling towards the spine). Each of the two
// moves out over the print lying on the paper within a band beyond it, as
// far as the paper reaches there; the sides stay. False where nothing moved.
bool extendPageEndsOverPrint(const cv::Mat& bgr, BookPageSurface& surface);
SupportedSourceSample sampleSupportedSource(const cv::Mat& bgr, const cv::Mat& mask, float x, float y);

// ---- model-input page analysis ---------------------------------------------

struct RectificationDecision {
  bool required = false;
  double angleDegrees = 0.0;
  // Callers that only need the decision read it as a bool.
  operator bool() const { return required; }
};

BookPageSurface buildAnalysisPageSurface(const cv::Mat& bgr, const PageGeometry& page);
RectificationDecision pageAnalysisRequiresRectification(const PageGeometry& page, const BookPageSurface& surface,
                                                        double maxDegrees);
cv::Matx33d pageAnalysisInputTransform(const BookPageSurface& surface, cv::Size inputSize, float context);

// ---- spread gutter evidence -------------------------------------------------

struct SpreadGutterEvidence {
  bool ok = false;
  std::vector<cv::Point2f> firstInnerEdge;
  std::vector<cv::Point2f> secondInnerEdge;
  cv::Mat creaseMask;
  double creaseSupport = 0.0;
  std::string message = "No reliable double-page crease evidence; physical edges retained";
};

SpreadGutterEvidence analyzeSpreadGutter(const cv::Mat& image, const DetectionResult& detection);
cv::Mat verifiedSamplingCreaseMask(const cv::Mat& image, const DetectionResult& detection);

// ---- source ink audit -------------------------------------------------------

struct SourceInkAudit {
  double rawInkLossFraction = 0.0;
  double sourceInkLossFraction = 0.0;
  double creaseInkFraction = 0.0;
};

SourceInkAudit auditSourceInk(const cv::Mat& image, const PageGeometry& page, const BookPageSurface& surface);
double excludedSourceInkFraction(const cv::Mat& image, const PageGeometry& page, const BookPageSurface& surface);
// The photograph's grey at `size` (area reduction, then the grey
// conversion); within a GutterInkReuseScope of this photograph the ink
// audits' own grey at their working size is given, as a copy.
cv::Mat reducedPhotographGrey(const cv::Mat& bgr, cv::Size size);

// ---- gutter ink support and its reuse scope ---------------------------------

struct GutterInkSupport {
  cv::Mat inkMask;  // CV_8U at the working size, 255 = ink
  cv::Size sourceSize;
  double scaleX = 0.0;
  double scaleY = 0.0;
};

GutterInkSupport buildGutterInkSupport(const cv::Mat& image, const cv::Mat& crease);
// False only when the footprint is verified free of ink.
bool gutterFootprintContainsInk(const GutterInkSupport& support, const std::vector<cv::Point2f>& footprint,
                                int margin);

// Caches one gutter ink map of one photograph, and the photograph's ink
// images at the working size, for the calls made on this thread (and in
// tasks bound from it) while the scope lives. Scopes nest and
// must be destroyed in reverse order of creation.
class GutterInkReuseScope {
 public:
  struct Cache;
  explicit GutterInkReuseScope(const cv::Mat& image);
  ~GutterInkReuseScope();
  GutterInkReuseScope(const GutterInkReuseScope&) = delete;
  GutterInkReuseScope& operator=(const GutterInkReuseScope&) = delete;
  // Wraps `task` so that it sees this thread's active scope wherever it runs.
  static std::function<void()> bind(std::function<void()> task);

 private:
  Cache* previous_ = nullptr;
  std::unique_ptr<Cache> cache_;
};

// ---- page grids -------------------------------------------------------------

struct BoundaryGridResult {
  cv::Mat grid;  // CV_32FC2 normalised page-frame coordinates
  double areaRatio = 0.0;
  double priorScale = 0.0;
  std::string note;
};

bool validatePageGrid(const cv::Mat& grid, const cv::Matx33d& transform, cv::Size pageSize, cv::Size sourceSize,
                      double* areaRatio, std::string* message);
BoundaryGridResult constrainPageGrid(const cv::Mat& prior, const cv::Matx33d& transform, cv::Size pageSize,
                                     const BookPageSurface& surface);
BoundaryGridResult localizedPageGrid(const cv::Mat& prior, const cv::Matx33d& transform, cv::Size pageSize,
                                     const BookPageSurface& surface);
bool pageGridBoundaryMatches(const cv::Mat& a, const cv::Mat& b, double tolerance);

void samplePageGrid(const cv::Mat& image, const BookPageSurface& surface, const cv::Mat& grid,
                    const cv::Matx33d& transform, cv::Size pageSize, cv::Size outputSize, DewarpResult& result,
                    bool detail);
void samplePageGrid(const cv::Mat& image, const BookPageSurface& surface, const cv::Mat& grid,
                    const cv::Matx33d& transform, cv::Size pageSize, cv::Size outputSize, DewarpResult& result);
SupportedSourceSample sampleSourceDetail(const cv::Mat& image, const cv::Mat& support, float x, float y,
                                         bool detail);

BoundaryGridResult retargetInnerBlankMargin(const cv::Mat& image, const PageGeometry& page,
                                            const BookPageSurface& analysisSurface,
                                            const BookPageSurface& physicalSurface, const cv::Mat& grid,
                                            const cv::Matx33d& transform, cv::Size pageSize,
                                            std::vector<cv::Vec2f>* conflictSegments);

bool reduceGutterConflictSegments(PageGeometry& geometry, const std::vector<cv::Vec2f>& segments);
bool prepareSafeGutterSegments(const cv::Mat& image, PageGeometry& geometry, const cv::Mat& analysisGrid,
                               const cv::Matx33d& transform, cv::Size size, std::string& message);

// ---- geometry-only flat page ------------------------------------------------

DewarpResult rectifyPageSurface(const cv::Mat& image, const PageGeometry& geometry, int64_t pixelBudget,
                                int32_t outputLimit);
// The flat page without the grid model: the boundary-constrained grid refined
// by the text stages; when that fails outright (not for a content risk), the
// geometry-only page above. Where the flattened page's text lines bow clearly
// more than those of a plain perspective crop of the corners, the crop is
// given instead, its message starting with kPlainPerspectivePage.
DewarpResult flattenPageSurface(const cv::Mat& image, const PageGeometry& geometry, const UvDocConfig& config);
// The plain perspective crop of the page's corners at the size the page
// would be saved at, with no flattening at all.
DewarpResult plainPerspectivePage(const cv::Mat& image, const PageGeometry& geometry, const UvDocConfig& config);
inline constexpr const char* kPlainPerspectivePage =
    "Plain perspective page: flattening bent the text lines more than the photograph shows them";

// ---- bottom edges from source evidence --------------------------------------

namespace source_boundary {

struct EdgeRefinement {
  bool accepted = false;
  double evidenceFraction = 0.0;
  double displacedFraction = 0.0;
  double maxDisplacement = 0.0;
  double noNearEvidenceFraction = 0.0;
  double supportFraction = 0.0;
};

struct SourceBoundaryResult {
  bool applied = false;
  bool retained = false;
  bool inkRejected = false;
  bool failed = false;
  double elapsedMs = 0.0;
  double excludedInkFraction = 0.0;
  std::array<EdgeRefinement, 4> edges{};
  std::string message;
};

struct SpreadBottomResult : SourceBoundaryResult {
  bool partialRetained = false;
  bool ineligible = false;
  bool legacyCreaseVerified = false;
  bool proposalCreaseVerified = false;
  bool commonEndpointSupported = false;
  std::array<double, 2> supportAfter{};
  std::array<double, 2> unsupportedBefore{};
  std::array<double, 2> pageInkFraction{};
  cv::Point2f oldCommonEndpoint;
  cv::Point2f newCommonEndpoint;
  double commonEndpointShift = 0.0;
};

struct PaperEvidence {
  bool supported = false;
  double score = 0.0;
};

// Paper-shoulder measurement at p (n points to the page side).
bool shoulders(const cv::Mat& grey, cv::Point2f p, cv::Point2f t, cv::Point2f n, float s, float& nearInner,
               float& nearOuter, float& farInner, float& farOuter);
bool shoulderEvidence(float nearInner, float nearOuter, float farInner, float farOuter);
double shoulderScore(float nearInner, float nearOuter, float farInner, float farOuter);
cv::Mat verifiedBottomExterior(const cv::Mat& image, const PageGeometry& geometry, const BookPageSurface& surface);

EdgeRefinement refineEdge(const cv::Mat& grey, const std::vector<cv::Point2f>& edge, std::vector<cv::Point2f>& out,
                          bool useGradient);
SourceBoundaryResult refine(const cv::Mat& image, const PageGeometry& geometry, BookPageSurface& surface);

double sample(const cv::Mat& grey, cv::Point2d p);
PaperEvidence paperEvidence(const cv::Mat& grey, cv::Point2d p, cv::Point2d t, cv::Point2d n, double s);
bool extendInner(std::vector<cv::Point2f>& edge, cv::Point2f point, bool atFront);
SpreadBottomResult refineSpreadBottom(const cv::Mat& image, DetectionResult& detection);

cv::Mat verifiedBottomSelection(const cv::Mat& image, const PageGeometry& geometry, bool strict,
                                cv::Mat* supportCore);

}  // namespace source_boundary

}  // namespace varnel::bookscan
