// The classical book detector's driver: runs the looks, the judging rules,
// the split at the gutter and the refinement of the chosen sides in that
// order, and gives the pages the layout asks for.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/detection/classical/stages.h"
#include "bookscan/detection/page_ends.h"
#include "bookscan/detection/text_aligned_quad.h"
#include "varnel/bookscan/book_pipeline.h"

namespace varnel::bookscan::classical {

// Keeps one page of a split spread as its main page.
static void keepPageOfSpread(DetectionResult& result, DetectionResult& split, size_t kept, const std::string& how) {
  result.pages = {std::move(split.pages[kept])};
  result.method += kept == 0 ? "-dominant-left" : "-dominant-right";
  result.message += kept == 0 ? " The region is a two-page spread: its left page was taken as the main page."
                              : " The region is a two-page spread: its right page was taken as the main page.";
  result.message += how;
}

// The upright box of a page's corners.
static Quad uprightBox(const Quad& corners, const cv::Mat& image) {
  float left = image.cols - 1.f, top = image.rows - 1.f, right = 0.f, bottom = 0.f;
  for (const cv::Point2f& c : corners)
    left = std::min(left, c.x), top = std::min(top, c.y), right = std::max(right, c.x), bottom = std::max(bottom, c.y);
  return {cv::Point2f(left, top), cv::Point2f(right, top), cv::Point2f(right, bottom), cv::Point2f(left, bottom)};
}

// A book photographed from above stands upright in the frame, and its
// region fills most of its upright box. A region filling less than two
// thirds of it lies turned on the desk (a folded sheet at an angle, turned
// 35 degrees, filled half of it): its upright box is mostly desk, and a
// fold or a column of its print found there is no gutter of a spread.
static bool standsUpright(const Quad& region, const cv::Mat& image) {
  const Quad box = uprightBox(region, image);
  const double area = std::abs(cv::contourArea(std::vector<cv::Point2f>(region.begin(), region.end())));
  const double boxArea = std::abs(cv::contourArea(std::vector<cv::Point2f>(box.begin(), box.end())));
  return area >= 2.0 / 3.0 * boxArea;
}

// How far a split's gutter leans across the photo, per unit of its height.
static float gutterLean(const DetectionResult& split) {
  const cv::Point2f top = split.pages[0].corners[1], bottom = split.pages[0].corners[2];
  return std::abs(bottom.x - top.x) / std::max(1.0f, std::abs(bottom.y - top.y));
}
constexpr float kUprightGutterLean = 0.1f;

// A region the frame cuts, taken as the part of it in view: its corners on
// the frame's cut skew its quad, and a gutter found in that quad's view may
// lean across the spread as the quad does (a fifth of its height), or not
// show there at all (the blank column between the pages' text that a photo
// gave was not found in the same photo reduced and coded again), while a
// book photographed from above stands upright in the frame. The gutter is
// then looked for in the region's upright box, and that split is kept where
// its gutter stands upright.
static bool splitCutRegionInItsUprightBox(const cv::Mat& image, const DetectionResult& result, const cv::Mat& print,
                                          DetectionResult& split, std::string& how) {
  if (!result.partial || result.method != "classical-opencv-fallback" || !standsUpright(result.pages[0].corners, image))
    return false;
  DetectionResult upright;
  std::string uprightHow;
  if (!splitSpreadAtItsGutter(image, uprightBox(result.pages[0].corners, image), print, upright, uprightHow) ||
      upright.pages.size() != 2 || gutterLean(upright) > kUprightGutterLean)
    return false;
  split = std::move(upright);
  how = std::move(uprightHow);
  return true;
}

// A split of such a region whose gutter leans by more than a tenth.
static void splitCutRegionUpright(const cv::Mat& image, const DetectionResult& result, const cv::Mat& print,
                                  DetectionResult& split, std::string& how) {
  if (split.pages.size() != 2 || gutterLean(split) <= kUprightGutterLean) return;
  splitCutRegionInItsUprightBox(image, result, print, split, how);
}

// Once no fold, spine or blank column divides the region: the gap between
// its pages' print, looked for first in the upright box of a paper area
// (whose corners may lie askew over the desk, or cut off a page's corner
// where the paper area stopped short of it), then in the region itself.
static bool splitAtPrintGapOfRegion(const cv::Mat& image, const Quad& region, const std::string& method,
                                    const cv::Mat& print, DetectionResult& split, std::string& how) {
  if (method.rfind(kPaperAreaMethod, 0) == 0 && standsUpright(region, image) &&
      splitSpreadAtPrintGap(image, uprightBox(region, image), print, split, how))
    return true;
  return splitSpreadAtPrintGap(image, region, print, split, how);
}

// The region's outline dips at the top of a spread's gutter and rises at its
// bottom where the pages curl down into the fold, while the region's quad
// runs straight across from corner to corner: the split pages' corners at
// the gutter would lie above and below the paper, on the desk. Each moves
// along the gutter line to where that line enters the outline, as far as a
// fifth of the gutter's length. An outline that is the quad alone, or a
// gutter that ends on paper, leaves them; so does the outline of a region
// taken in a fallback (the paper area follows whatever pale ground touches
// the paper, a region at the frame's border the frame), which may dip into
// a page where that ground or the frame stops.
static void endGutterAtOutline(const DetectionResult& region, DetectionResult& split) {
  const std::vector<cv::Point2f>& outline = region.pages[0].outline;
  if (split.pages.size() != 2 || outline.size() <= 4 || region.method.find("-fallback") != std::string::npos) return;
  PageGeometry& left = split.pages[0];
  PageGeometry& right = split.pages[1];
  const cv::Point2f top = left.corners[1], bottom = left.corners[2];
  const double length = cv::norm(bottom - top);
  if (length < 20.0) return;
  const auto entry = [&](const cv::Point2f& from, const cv::Point2f& to) {
    const cv::Point2f step = (to - from) * static_cast<float>(1.0 / length);
    for (int d = 0; d <= static_cast<int>(0.2 * length); ++d) {
      const cv::Point2f p = from + step * static_cast<float>(d);
      if (cv::pointPolygonTest(outline, p, false) >= 0) return p;
    }
    return from;
  };
  const cv::Point2f newTop = entry(top, bottom), newBottom = entry(bottom, top);
  // A pixel or two off is the outline's rounding, not a dip.
  if (cv::norm(newTop - top) >= std::max(3.0, 0.01 * length)) left.corners[1] = right.corners[0] = newTop;
  if (cv::norm(newBottom - bottom) >= std::max(3.0, 0.01 * length)) left.corners[2] = right.corners[3] = newBottom;
  left.outputSize = quadSize(left.corners);
  right.outputSize = quadSize(right.corners);
}

// How large a page of a split spread is, to tell the main page by. The
// corner fit of a paper area may run a page's outer side at a slant across
// the page, where the paper stopped short of its outer corner (in a lamp's
// falloff, round a picture at the corner, or where a camera tilted toward
// the other page narrowed it): that page's quad then leaves out a wedge of
// it that the facing page's keeps, and passed for the clearly smaller page.
// Of a paper area's pages, the upright boxes of their corners are
// compared, which that wedge does not shrink.
static double sizeForTheMainPage(const PageGeometry& page, const std::string& method, const cv::Mat& image) {
  if (method.rfind(kPaperAreaMethod, 0) != 0) return pageArea(page);
  const Quad box = uprightBox(page.corners, image);
  return static_cast<double>(box[2].x - box[0].x) * static_cast<double>(box[2].y - box[0].y);
}

// Single-page mode keeps the spread's main page: the one the frame does not
// cut, else the clearly larger one, else the left one.
static void keepMainPageOfSpread(const cv::Mat& image, DetectionResult& result, const cv::Mat& print) {
  if (result.pages.size() != 1) return;
  DetectionResult split;
  std::string how;
  const Quad region = result.pages[0].corners;
  if (splitSpreadAtItsGutter(image, region, print, split, how)) {
    splitCutRegionUpright(image, result, print, split, how);
  } else if (!splitCutRegionInItsUprightBox(image, result, print, split, how) &&
             !splitAtPrintGapOfRegion(image, region, result.method, print, split, how)) {
    return;
  }
  const int cut = pageTheFrameCuts(split, image);
  // Of two whole pages the left one, unless the right one is clearly the
  // larger, as the single-page selection of a detected spread chooses.
  const size_t kept = cut >= 0 ? static_cast<size_t>(1 - cut)
                               : (sizeForTheMainPage(split.pages[1], result.method, image) >
                                          1.25 * sizeForTheMainPage(split.pages[0], result.method, image)
                                      ? 1
                                      : 0);
  keepPageOfSpread(result, split, kept, how);
}

// The page of a spread the layout keeps as its main page: the one the frame
// does not cut, else the clearly larger one, else the left one.
static size_t mainPageOfSpread(const DetectionResult& split, const std::string& method, const cv::Mat& image) {
  const int cut = pageTheFrameCuts(split, image);
  if (cut >= 0) return static_cast<size_t>(1 - cut);
  const bool frameCutsBoth =
      cornersOnTheBorder(split.pages[0], image) == 4 && cornersOnTheBorder(split.pages[1], image) == 4;
  const double clearly = frameCutsBoth ? 1.5 : 1.25;
  const double left = sizeForTheMainPage(split.pages[0], method, image),
               right = sizeForTheMainPage(split.pages[1], method, image);
  return right > clearly * left ? 1 : 0;
}

// The corners of a page's outer side (0 left, 1 right) and of the inner
// side across from them, top first.
struct OuterCorners {
  int o0, o1, i0, i1;
  explicit OuterCorners(int outer)
      : o0(outer == 0 ? 0 : 1), o1(outer == 0 ? 3 : 2), i0(outer == 0 ? 1 : 0), i1(outer == 0 ? 2 : 3) {}
};

// The page with its outer side moved out over the ground by `share` of its
// width, held within the photo's columns.
static PageGeometry outerSideMovedOut(const cv::Mat& image, const PageGeometry& page, int outer, float share) {
  const OuterCorners c(outer);
  const Quad& q = page.corners;
  const auto out = [&](int o, int i) {
    const cv::Point2f& from = q[static_cast<size_t>(o)];
    const cv::Point2f p = from + (from - q[static_cast<size_t>(i)]) * share;
    return cv::Point2f(std::clamp(p.x, 0.f, image.cols - 1.f), p.y);
  };
  PageGeometry wider = page;
  wider.corners[static_cast<size_t>(c.o0)] = out(c.o0, c.i0);
  wider.corners[static_cast<size_t>(c.o1)] = out(c.o1, c.i1);
  return wider;
}

// How far in from `before`'s outer side each end of `moved`'s lies, in
// thirtieths of the page's width (negative out), top end first.
static std::pair<float, float> outerSideMovedIn(const Quad& before, const Quad& moved, int outer) {
  const OuterCorners c(outer);
  const auto in = [&](int o, int i) {
    const cv::Point2f& a = before[static_cast<size_t>(o)];
    const cv::Point2f across = before[static_cast<size_t>(i)] - a;
    const float width = static_cast<float>(cv::norm(across));
    return width > 0.f ? 30.f * (moved[static_cast<size_t>(o)] - a).dot(across) / (width * width) : -1.f;
  };
  return {in(c.o0, c.i0), in(c.o1, c.i1)};
}

// A page ended at the facing page's gutter, or at the fold beside the
// frame, is a book's page: the outline traced round its paper may run its
// outer side down the stacked page edges beyond its top sheet, fine lines
// that come out as a grey band down the page's side in black and white (an
// old arithmetic book's page). That side ends at the top sheet's edge, as a
// paper area's page does once fitted to the book, where no print is given
// up by it.
static void endOuterSideAtTopSheet(const cv::Mat& image, const cv::Mat& print, DetectionResult& result) {
  if (result.pages.size() != 1 || result.method.rfind(kPaperAreaMethod, 0) == 0) return;
  int outer = -1;
  size_t at = 0;
  for (const auto& [suffix, side] : std::initializer_list<std::pair<const char*, int>>{
           {"-gutter-left", 1}, {"-gutter-right", 0}, {"-fold-left", 1}, {"-fold-right", 0}}) {
    const size_t found = result.method.rfind(suffix);
    if (found != std::string::npos && found >= at) at = found, outer = side;
  }
  if (outer < 0) return;
  PageGeometry& page = result.pages[0];
  const Quad before = page.corners;
  if (!endPageAtTopSheet(image, page, outer)) {
    // The edge is sought some way in from the side, clear of the side's own
    // step onto the ground: where the outline leans out across the stack,
    // the stack runs narrower than that at one end of the side. Sought from
    // a side moved out over the ground by a thirtieth of the page, it is
    // kept only where it lies within the page as found, and leans against
    // the side found as that outline does: within that thirtieth of it at
    // one end, beyond it at the other. A side moved in by about as much all
    // along is an aged page's tinted margin's edge (a law book's page on a
    // dark board), not its top sheet's.
    PageGeometry wider = outerSideMovedOut(image, page, outer, 1.f / 30.f);
    if (!endPageAtTopSheet(image, wider, outer)) return;
    const auto [top, bottom] = outerSideMovedIn(before, wider.corners, outer);
    const float near = std::min(top, bottom), far = std::max(top, bottom);
    if (near < 0.f || near >= 1.f || far < 1.f) return;
    page.corners = wider.corners;
    page.outputSize = quadSize(page.corners);
  }
  const auto [source, sx, sy] = printScale(image, print);
  if (movedSideCutsPrint(source, sx, sy, before, page.corners, outer)) {
    page.corners = before;
    page.outputSize = quadSize(before);
    return;
  }
  page.outline.assign(page.corners.begin(), page.corners.end());
  for (auto& edge : page.edges) edge.clear();
  result.message += " The page ends at its top sheet's edge, not at the stacked page edges beside it.";
}

// Automatic layout gives both pages of a spread, cut where single-page mode
// would cut it; the caller picks the page it wants, and the user may switch
// to the other. A region that is no spread may still be a page in full view
// with a strip of the facing page beside it: it ends at that gutter, as a
// single page does.
static void splitSpreadOfAutomaticLayout(const cv::Mat& image, DetectionResult& result, const cv::Mat& print) {
  if (result.pages.size() != 1) return;
  DetectionResult split;
  std::string how;
  bool found = splitSpreadAtItsGutter(image, result.pages[0].corners, print, split, how);
  if (found) splitCutRegionUpright(image, result, print, split, how);
  // A paper area's quad askew over the desk beside a spread gives a view in
  // which the spine's trace may run from the fold into a column of the
  // facing page's print (a cookbook spread coded again as JPEG: its gutter
  // leaned by a seventh and the facing page was kept). A book photographed
  // from above stands upright: where the trace leans by more than a tenth,
  // the gap between the pages' print in the region's upright box serves
  // instead, where that gap stands upright. A spread seen at a slant leans
  // its print gap as it leans its gutter, and keeps its trace.
  if (found && result.method == kPaperAreaMethod && split.pages.size() == 2 && gutterLean(split) > kUprightGutterLean &&
      standsUpright(result.pages[0].corners, image)) {
    DetectionResult gap;
    std::string gapHow;
    if (splitSpreadAtPrintGap(image, uprightBox(result.pages[0].corners, image), print, gap, gapHow) &&
        gap.pages.size() == 2 && gutterLean(gap) <= kUprightGutterLean)
      split = std::move(gap), how = std::move(gapHow);
  }
  if (!found) {
    split = DetectionResult();
    how.clear();
    found = splitCutRegionInItsUprightBox(image, result, print, split, how);
  }
  // The corners of a paper area that takes in the pale desk beside a spread
  // lie askew over it, and its gutter then runs aslant across their view,
  // while a book photographed from above stands upright in the frame: such a
  // spread is also looked at in the upright box of its region.
  if (!found && result.method.rfind(kPaperAreaMethod, 0) == 0 && standsUpright(result.pages[0].corners, image)) {
    split = DetectionResult();
    how.clear();
    found = splitSpreadAtItsGutter(image, uprightBox(result.pages[0].corners, image), print, split, how);
  }
  if (!found) {
    how.clear();
    found = splitAtPrintGapOfRegion(image, result.pages[0].corners, result.method, print, split, how);
  }
  if (!found) {
    endPageAtFacingGutter(image, result);
    endPageAtFoldBesideTheFrame(image, result);
    endOuterSideAtTopSheet(image, print, result);
    return;
  }
  // Both pages go to the caller only where they are alike. A spread the
  // frame cuts on one side shows one page whole and its neighbour caught at
  // the edge, and of two pages one clearly the larger is the one
  // photographed: that page alone is given, the one single-page layout
  // keeps, since the caller's choice between two pages goes by their size
  // once both are framed and could take the neighbour.
  // The caller's choice counts the frame's contact too, so where the frame
  // touches one page more than the other, the page kept is chosen here,
  // where the contact is weighed against the pages' sizes.
  // Where the frame cuts both pages at all four corners (a spread filling
  // the frame), their sizes in the photo are where the frame, the stacked
  // fore-edges and the light's falloff end the paper: only a far larger
  // page is the one photographed, and otherwise both are framed before the
  // caller chooses.
  const bool contact = cornersOnTheBorder(split.pages[0], image) != cornersOnTheBorder(split.pages[1], image);
  const bool frameCutsBoth = cornersOnTheBorder(split.pages[0], image) == 4 && cornersOnTheBorder(split.pages[1], image) == 4;
  const double clearly = frameCutsBoth ? 1.5 : 1.25;
  const double left = sizeForTheMainPage(split.pages[0], result.method, image),
               right = sizeForTheMainPage(split.pages[1], result.method, image);
  if (contact || right > clearly * left || left > clearly * right) {
    keepPageOfSpread(result, split, mainPageOfSpread(split, result.method, image), how);
    return;
  }
  // Of a spread given whole, the outline is the book's own.
  endGutterAtOutline(result, split);
  // Each page of a book's own outline ends at its top sheet's edge, not at
  // the stacked page edges beyond its outer side; the outline and edges
  // traced round the paper ran out over them, so the page's are now its
  // corners' own, as where a page is ended at its gutter. (A paper area's
  // pages are ended at their top sheets where the paper area is fitted to
  // the book, and only where that cuts no print: its split, from the print
  // alone, may take the desk beside a page for the facing page and that
  // page's gutter for its outer side.)
  bool stacked = false;
  if (result.method.find("-fallback") == std::string::npos)
    for (int side = 0; side < 2; ++side) {
      PageGeometry& page = split.pages[static_cast<size_t>(side)];
      if (!endPageAtTopSheet(image, page, side)) continue;
      page.outline.assign(page.corners.begin(), page.corners.end());
      for (auto& edge : page.edges) edge.clear();
      stacked = true;
    }
  result.spine = std::move(split.spine);
  result.message += how.empty()               ? " The region is a two-page spread: it was split at its gutter."
                     : how == kCutAtThePrintGap ? " The region is a two-page spread: no spine showed, so it was split "
                                                  "at the gap between its pages' print."
                                                : " The region is a two-page spread: no spine showed, so it was split "
                                                  "at the blank column between the text of its pages.";
  if (stacked) result.message += " Its pages end at their top sheets' edges, not at the stacked page edges beside them.";
  result.pages = std::move(split.pages);
  result.method += "-gutter-split";
}

static void keepPagesOfLayout(const cv::Mat& image, Layout layout, DetectionResult& result, const cv::Mat& print) {
  // A spread whose pages meet at a fold down its middle is two pages however
  // its print runs: columns of vertical print run down it as the lines of a
  // page lying turned do.
  // The fold must run straight down the middle fifth: the shadow a curled
  // sheet lying turned casts across itself wanders.
  DetectionResult folded;
  SpinePath fold;
  const bool byFold = layout != Layout::Spread && result.pages.size() == 1 &&
                      foldDownTheMiddle(image, result.pages[0].corners) &&
                      splitSpreadAtGutter(image, result.pages[0].corners, folded);
  const bool spread = byFold || (layout != Layout::Spread && result.pages.size() == 1 &&
                                 foldUnderVerticalPrint(image, result.pages[0].corners, fold));
  // A paper area takes in the cover board and the stacked page edges about
  // a book on its board where they are as pale as its paper. A spread found
  // by its fold is held to the book's rim before it is split (a cookbook
  // spread coded again as JPEG showed its fold, and its left page kept the
  // board and the stacked edges down its side, black bands once in black
  // and white). By the rim alone: held to the paper's colour as well, the
  // Japanese spreads, each page printed in a ruled frame, gave up their
  // pages' outer columns.
  if (byFold && result.method == kPaperAreaMethod) {
    std::string moved;
    const Quad paper = paperOfTheBook(image, result.pages[0].corners, &moved, -1, -1, true);
    if (!moved.empty()) {
      result.pages[0].corners = paper;
      result.pages[0].outputSize = quadSize(paper);
      result.message += " The region ends at the book's rim, not at the board or desk around it.";
    }
  }
  // A turned page is one page however wide it lies. The outline of a
  // region taken in a fallback is the region's contour, which across a sheet
  // folded and opened again follows the shade of its folds into the paper as
  // well as its edges; edges traced along it would leave the print out. The
  // page turned keeps its corners alone, as a page ended at its gutter does.
  if (layout != Layout::Spread && !spread && !spreadAskewInItsPaperArea(image, result, print) &&
      turnPageLyingAcross(image, result, print)) {
    if (result.method.find("-fallback") != std::string::npos) {
      PageGeometry& page = result.pages[0];
      page.outline.assign(page.corners.begin(), page.corners.end());
      for (auto& edge : page.edges) edge.clear();
    }
    return;
  }
  if (layout == Layout::SinglePage) {
    keepMainPageOfSpread(image, result, print);
    endPageAtFacingGutter(image, result);
    endPageAtFoldBesideTheFrame(image, result);
    endOuterSideAtTopSheet(image, print, result);
  }
  if (layout == Layout::Automatic) splitSpreadOfAutomaticLayout(image, result, print);
  if (layout != Layout::Spread) turnPageStandingOnItsHead(image, result, print);
}

// A page (or, in two-page mode, a spread cut at its middle) taken without a
// clean boundary: always for review, with the reason in the message.
static DetectionResult reviewedFallback(const std::vector<cv::Point>& contour, Layout layout, const cv::Mat& image,
                                        const std::string& givenNote, const cv::Mat& print,
                                        const char* method = "classical-opencv-fallback") {
  const cv::Size size = image.size();
  DetectionResult result;
  result.method = method;
  const std::string& note = givenNote;
  const Quad quad = fallbackQuad(contour, size);
  const cv::Rect bounds = cv::boundingRect(contour);
  result.partial = bounds.x <= 1 || bounds.y <= 1 || bounds.x + bounds.width >= size.width - 1 ||
                   bounds.y + bounds.height >= size.height - 1;
  result.needsReview = true;
  result.boundaryRisk = true;
  result.ok = true;
  const cv::Size rectified = quadSize(quad);
  if (layout == Layout::Spread && rectified.width >= 1.1 * rectified.height) {
    // The same gutter as a single page of this spread ends at.
    DetectionResult split;
    std::string how;
    if (splitSpreadAtItsGutter(image, quad, print, split, how) ||
        splitAtPrintGapOfRegion(image, quad, result.method, print, split, how)) {
      result.pages = std::move(split.pages);
      result.spine = std::move(split.spine);
      result.message = note + (how.empty() ? " The spread was split at its gutter." : how) +
                       " Check the pages and the gutter in the geometry editor.";
      return result;
    }
    result.pages.clear();
    splitPages(result, quad, straightCut(0.5 * (rectified.width - 1), quad));
    result.message = note + " No reliable spine: the spread was cut at its middle." +
                     " Check the pages and the gutter in the geometry editor.";
    return result;
  }
  std::vector<cv::Point> simplified;
  cv::approxPolyDP(contour, simplified, 1.5, true);
  result.pages.push_back(plainPage({simplified.begin(), simplified.end()}, quad));
  result.message = note + (layout == Layout::Spread ? " No reliable spine: one page was taken." : "") +
                   " Check the page boundary in the geometry editor.";
  keepPagesOfLayout(image, layout, result, print);
  return result;
}

// A page held by corners its outline only guesses (the paper area, or a
// region cut off by the frame) runs as its printed lines show: its top and
// bottom are turned to them, its sides kept.
static DetectionResult turnedToPrint(DetectionResult result, const cv::Mat& image, const cv::Mat& print,
                                     double linesMeet = kFlatPageLinesMeet) {
  const auto [source, sx, sy] = printScale(image, print);
  for (size_t i = 0; i < result.pages.size(); ++i) {
    PageGeometry& page = result.pages[i];
    Quad q = page.corners;
    for (auto& p : q) p = cv::Point2f(static_cast<float>(p.x * sx), static_cast<float>(p.y * sy));
    std::string turned;
    if (!alignQuadToPrint(source, q, &turned, linesMeet)) continue;
    for (auto& p : q) p = cv::Point2f(static_cast<float>(p.x / sx), static_cast<float>(p.y / sy));
    page.corners = q;
    page.outputSize = quadSize(q);
    page.outline.assign(q.begin(), q.end());
    result.message += result.pages.size() == 1 ? " " + turned : " Page " + std::to_string(i + 1) + ": " + turned;
  }
  return result;
}

// The paper area of a cookbook spread lying on a pale backdrop joins the
// backdrop above the book at the outer top corner, and its own paper gives
// out in the shade of the outer bottom corner, where the stacked page edges
// fan out beneath the top sheet: the corners fitted to it run the outer
// side from the backdrop at one end across the top sheet's edge to inside
// the page at the other. Seen from that side, the stacked edges show beyond
// it only towards the first end, in too few bands for their edge to be
// found. Sought again from the side moved out by a sixth of the page, they
// show down the side, darker and warmer than the page where they fan out
// wide, lit as the page is where they run narrow: six bands of ten agreeing
// then give the edge. Where no one search finds six, the fine lines down the
// upper half and the colour near the foot (another spread of the cookbook),
// the six are counted over all the searches together; the edge found so may
// lean against the side by as much as it crosses it (61 px out at the top
// and 77 px in at the foot of a page 1100 px high is 0.125), where one
// search's may lean by 0.1. It is kept only as the side it corrects:
// crossing the side found, in by a thirtieth of the page or more at one end
// and out at the other, and giving up no print.
static bool outerSideAcrossTopSheet(const cv::Mat& image, const cv::Mat& print, PageGeometry& page, int outer) {
  constexpr double kCrossingLean = 0.15;
  const Quad before = page.corners;
  PageGeometry wider = outerSideMovedOut(image, page, outer, 1.f / 6.f);
  if (!endPageAtTopSheet(image, wider, outer, 6, kCrossingLean)) return false;
  const auto [top, bottom] = outerSideMovedIn(before, wider.corners, outer);
  if (std::max(top, bottom) < 1.f || std::min(top, bottom) >= 0.f) return false;
  const auto [source, sx, sy] = printScale(image, print);
  // The end moved out, where the page's top or bottom meets the frame, may
  // fall a fraction of a pixel beyond it.
  const OuterCorners ends(outer);
  for (const int c : {ends.o0, ends.o1}) {
    cv::Point2f& p = wider.corners[static_cast<size_t>(c)];
    p = cv::Point2f(std::clamp(p.x, 0.f, image.cols - 1.f), std::clamp(p.y, 0.f, image.rows - 1.f));
  }
  if (movedSideCutsPrint(source, sx, sy, before, wider.corners, outer)) return false;
  page.corners = wider.corners;
  page.outputSize = quadSize(page.corners);
  return true;
}

// The pages a paper area gave, each held to its book's own paper, clear of
// its print, and turned to its printed lines.
static DetectionResult paperPagesRefined(DetectionResult result, const cv::Mat& image, const cv::Mat& print,
                                         double linesMeet) {
  // Its top and bottom take in whatever light paper lies above and below
  // the page, and then run askew to the print: each page's lines set them.
  // The sides stay, so the pages of a spread still meet at their gutter.
  const auto [source, sx, sy] = printScale(image, print);
  // Only the pages of an open book: a sheet alone keeps its paper area,
  // whose light may fall off towards the frame. A page ended at a fold
  // beside the frame is a book's too: its outer side takes in the stacked
  // page edges and the desk beyond them as any other page's does (a verse
  // page moved by a pixel, whose facing page's strip no longer showed,
  // kept the desk and a pen down its outer side).
  const bool book = result.pages.size() == 2 || result.method.find("-dominant-") != std::string::npos ||
                    result.method.find("-gutter-") != std::string::npos ||
                    result.method.find("-fold-") != std::string::npos;
  bool tightened = false, stacked = false, cleared = false, atRim = false, outward = false;
  std::string ends;
  for (PageGeometry& page : result.pages) {
    if (!book) break;
    std::string moved;
    // The gutter of the single page kept of a spread. The two pages of a
    // spread keep their common corners.
    const int gutter = result.pages.size() != 1                                         ? -1
                       : result.method.find("-dominant-left") != std::string::npos  ? 1
                       : result.method.find("-dominant-right") != std::string::npos ? 3
                                                                                     : -1;
    // The side a single page was ended at, at the fold beside the facing
    // page's strip.
    const int fold = result.pages.size() != 1                                        ? -1
                     : result.method.find("-gutter-right") != std::string::npos ? 1
                     : result.method.find("-gutter-left") != std::string::npos  ? 3
                                                                                 : -1;
    const Quad area = page.corners;
    page.corners = paperOfTheBook(image, page.corners, &moved, gutter, fold);
    // A top or bottom that the paper's end moved in across the page's own
    // print is no end of the page: the paper's level fell there with the
    // light (a lamp's falloff over the foot of the page). That end goes back
    // to where the paper area had it, where the area's end cut no print.
    // The sides keep where the paper's end moved them: each corner goes back
    // along its side to the area's end.
    if (!moved.empty()) {
      Quad kept = area;
      if (!endsClearOfPrint(source, sx, sy, kept)) {
        const Quad tightenedPage = page.corners;
        for (const auto& [a, b] : {std::pair<int, int>{0, 1}, std::pair<int, int>{3, 2}}) {
          Quad one = area;
          one[static_cast<size_t>(a)] = tightenedPage[static_cast<size_t>(a)];
          one[static_cast<size_t>(b)] = tightenedPage[static_cast<size_t>(b)];
          if (one == area) continue;
          Quad probe = one;
          if (!endsClearOfPrint(source, sx, sy, probe)) continue;
          const cv::Point2f e0 = area[static_cast<size_t>(a)], e1 = area[static_cast<size_t>(b)];
          for (const int c : {a, b}) {
            const cv::Point2f s0 = tightenedPage[static_cast<size_t>(c)], s1 = tightenedPage[static_cast<size_t>(c ^ 3)];
            const cv::Point2f along = s1 - s0, end = e1 - e0;
            const float cross = along.x * end.y - along.y * end.x;
            cv::Point2f at = area[static_cast<size_t>(c)];
            if (std::abs(cross) > 1e-3f * static_cast<float>(cv::norm(along) * cv::norm(end))) {
              const cv::Point2f w = e0 - s0;
              at = s0 + along * ((w.x * end.y - w.y * end.x) / cross);
            }
            page.corners[static_cast<size_t>(c)] =
                cv::Point2f(std::clamp(at.x, 0.f, image.cols - 1.f), std::clamp(at.y, 0.f, image.rows - 1.f));
          }
        }
      }
    }
    page.outputSize = quadSize(page.corners);
    if (result.pages.size() == 2 && outerSideClearOfPrint(source, sx, sy, page.corners, &page == &result.pages[0] ? 0 : 1,
                                                           &area)) {
      page.outputSize = quadSize(page.corners);
      cleared = true;
    } else if (result.pages.size() == 2 && outerSideOutToTopSheet(image, page.corners, &page == &result.pages[0] ? 0 : 1)) {
      page.outputSize = quadSize(page.corners);
      outward = true;
    } else if (result.pages.size() == 2) {
      // Its outer side where the paper area set it takes in the stacked page
      // edges beyond the top sheet (fine dark lines along the page, black
      // in black and white). The split may have come from the print alone
      // and taken a page's gutter for its outer side: no move gives up print.
      const int side = &page == &result.pages[0] ? 0 : 1;
      const Quad before = page.corners;
      if (endPageAtTopSheet(image, page, side)) {
        if (movedSideCutsPrint(source, sx, sy, before, page.corners, side)) {
          page.corners = before;
          page.outputSize = quadSize(before);
        } else {
          stacked = true;
        }
      } else if (outerSideAcrossTopSheet(image, print, page, side)) {
        stacked = true;
      }
    }
    tightened = tightened || !moved.empty();
    // The outer side lies across the page from its gutter: the last cut
    // made at a gutter or fold names it.
    if (result.pages.size() == 1) {
      int outer = -1;
      size_t at = 0;
      for (const auto& [suffix, side] : std::initializer_list<std::pair<const char*, int>>{
               {"-dominant-left", 0}, {"-dominant-right", 1}, {"-gutter-left", 1}, {"-gutter-right", 0},
               {"-fold-left", 1}, {"-fold-right", 0}}) {
        const size_t found = result.method.rfind(suffix);
        if (found != std::string::npos && found >= at) at = found, outer = side;
      }
      if (outer >= 0 && outerSideClearOfPrint(source, sx, sy, page.corners, outer)) {
        page.outputSize = quadSize(page.corners);
        cleared = true;
      }
      if (outer >= 0) stacked = endPageAtTopSheet(image, page, outer);
      if (outer >= 0 && !stacked) stacked = outerSideAcrossTopSheet(image, print, page, outer);
    }
    // The two pages of a spread keep their common corners: only a single
    // page's top and bottom move in to the book's rim.
    bool rim = false;
    for (int end = 0; end < 2 && result.pages.size() == 1; ++end) rim = endAtTheBooksRim(image, page.corners, end) || rim;
    if (rim) page.outputSize = quadSize(page.corners), atRim = true;
    if (endsClearOfPrint(source, sx, sy, page.corners, &ends)) page.outputSize = quadSize(page.corners);
  }
  // A page lying turned, its print running across the book's, shows the
  // rim as the book's pages do (a sheet alone keeps its paper area).
  if (!book && result.pages.size() == 1 && result.method.find("-turned") != std::string::npos) {
    PageGeometry& page = result.pages[0];
    for (int end = 0; end < 2; ++end) atRim = endAtTheBooksRim(image, page.corners, end) || atRim;
    if (atRim) page.outputSize = quadSize(page.corners);
  }
  if (tightened) result.message += " The page ends where its paper ends, not at the board or desk around it.";
  if (stacked)
    result.message += result.pages.size() == 2
                          ? " Its pages end at their top sheets' edges, not at the stacked page edges beside them."
                          : " The page ends at its top sheet's edge, not at the stacked page edges beside it.";
  if (cleared) result.message += " The page's outer side cut into its print: it now runs along the page's edge beyond it.";
  if (atRim) result.message += " The page ends at the book's rim, not at the pale ground beyond it.";
  if (outward)
    result.message += " The page's outer side lay inside its tinted margin: it now runs out to its top sheet's edge.";
  if (!ends.empty()) result.message += " " + ends;
  result = turnedToPrint(std::move(result), image, print, linesMeet);
  for (PageGeometry& page : result.pages) page.outline.assign(page.corners.begin(), page.corners.end());
  return result;
}

// The paper area's outline follows whatever light surface touches the sheet,
// so the page is held by its corners alone and its text shapes the surface.
static DetectionResult paperPage(const std::vector<cv::Point>& paper, Layout layout, const cv::Mat& image,
                                 const std::string& note, const cv::Mat& print,
                                 double linesMeet = kFlatPageLinesMeet) {
  DetectionResult area = reviewedFallback(paper, layout, image, note, print, kPaperAreaMethod);
  DetectionResult result = paperPagesRefined(area, image, print, linesMeet);
  // Both pages of a spread went to the caller as alike, and of two alike
  // pages the left one is the main page. The sides refined above may leave
  // the left page's corners out on the pale desk at the frame while the
  // right page's moved in to the book: the caller's choice, which counts the
  // frame's borders each page's box touches, would then take the right page,
  // though the frame cuts it no less and it is not clearly the larger (a
  // cookbook spread taken with the camera turned 2 degrees kept its right
  // page). The left page is kept here instead. Where the split's own rule
  // would take the right page, the caller's choice stands: a paper area's
  // corners at the frame are no sign that the frame cuts the page there, and
  // the caller kept the page photographed in every such copy of the set.
  if (layout == Layout::Automatic && result.pages.size() == 2 &&
      result.method.find("-gutter-split") != std::string::npos && mainPageOfSpread(result, result.method, image) == 0 &&
      singlePageKept(result, image.size(), -1) == 1) {
    area.pages.resize(1);
    area.spine.clear();
    area.method += "-dominant-left";
    area.message += " Its left page was taken as the main page.";
    result = paperPagesRefined(std::move(area), image, print, linesMeet);
  }
  return result;
}

}  // namespace varnel::bookscan::classical

namespace varnel::bookscan {

// The entry points call on the stages.
using namespace classical;

DetectionResult paperAreaDetection(const cv::Mat& image, Layout layout, const cv::Mat& print) {
  std::vector<cv::Point> paper;
  if (paperArea(image, paper))
    return paperPage(paper, layout, image, "The paper area of the photo was taken as the page.", print);
  DetectionResult result;
  result.method = "classical-opencv-fallback";
  result.message = "No print-carrying paper area in the photo.";
  return result;
}

// A block of print on a page that passes for the best sheet (see
// printBlockNotSheet) stands for no page: the page is a region round it. On
// a light desk as pale as the paper, no level parts the page from the desk
// and the block is the one sheet-like region; a dark ground beside the book
// (a lap, dark clothes) parts the book from it. The regions above such a
// ground that hold the block, and are no print block themselves, replace
// the candidates. Without them the block stays: a page of grained paper
// under it is found from it (see classicalDetection).
static void sheetRoundPrintBlock(const cv::Mat& image, std::vector<Candidate>& candidates) {
  const Candidate& block = candidates.front();
  if (!printBlockNotSheet(image, block)) return;
  const cv::Mat inside = filledContour(block.contour, image.size());
  const double area = cv::countNonZero(inside);
  std::vector<Candidate> round = candidatesAboveDarkGround(image);
  round.erase(std::remove_if(round.begin(), round.end(),
                             [&](const Candidate& c) {
                               return c.area < 1.5 * block.area ||
                                      cv::countNonZero(filledContour(c.contour, image.size()) & inside) < 0.9 * area ||
                                      printBlockNotSheet(image, c);
                             }),
              round.end());
  if (!round.empty()) candidates = std::move(round);
}

// How tightly the rows of a page held up in the hand meet for its top and
// bottom to be turned to them: twice a flat page's.
constexpr double kHeldPageLinesMeet = 2.0 * kFlatPageLinesMeet;

static DetectionResult detectPages(const cv::Mat& image, Layout layout, const cv::Mat& print) {
  DetectionResult result;
  result.method = "classical-opencv";
  std::vector<Candidate> candidates = classicalCandidates(image);
  if (!candidates.empty()) sheetRoundPrintBlock(image, candidates);
  if (candidates.empty()) {
    std::vector<cv::Point> paper;
    // Before the paper area, which would take the bright ground.
    if (paperDarkerThanItsGround(image, paper)) {
      // Held up in the hand, the page curls into it: turned by 2°, a
      // novel's page against a window had rows whose fits met to 0.017, and
      // the paper's corners alone left it sheared across the frame.
      DetectionResult held = paperPage(paper, layout, image,
                                       "The page is darker than the bright ground behind it: its printed paper was "
                                       "taken as the page.",
                                       print, kHeldPageLinesMeet);
      bool rows = false;
      for (PageGeometry& page : held.pages)
        if (quadHoldsItsRows(image, page.corners)) {
          page.outputSize = quadSize(page.corners);
          page.outline.assign(page.corners.begin(), page.corners.end());
          rows = true;
        }
      if (rows) held.message += " The page's side cut off the starts of its rows: it now takes them in.";
      return held;
    }
    if (paperArea(image, paper, true)) {
      return paperPage(paper, layout, image,
                       "No clean page boundary: the paper area of the photo was taken as the page.", print);
    }
    // Last, where nothing else gave a page: the desk under a page that a
    // dark ground beside it leaves as light as the paper.
    candidates = candidatesAboveDarkGround(image);
    if (candidates.empty()) {
      result.message = "No reliable page boundary: retain the original and adjust the boundary manually.";
      return result;
    }
  }
  // The ground round a book, once told from it, is no paper the book's
  // region ends inside, and no board round a sheet either: the paper area
  // would take it in again.
  const int sheet = sheetInsideFramedGround(image, candidates);
  if (sheet > 0) {
    sheetAboveItsGround(image, candidates[sheet]);
    std::rotate(candidates.begin(), candidates.begin() + sheet, candidates.begin() + sheet + 1);
  }
  const Candidate& best = candidates.front();
  std::vector<cv::Point> paper;
  if (sheet < 0 && paperArea(image, paper) && printContinuesBeyond(image, best.contour, paper)) {
    return paperPage(paper, layout, image,
                     "The page-like region ends inside printed paper: the paper area of the photo was taken as the "
                     "page.",
                     print);
  }
  if (!paper.empty() && paperOnBoard(best.contour, paper, image.size())) {
    return paperPage(paper, layout, image,
                     "The page-like region is a table or board around a sheet of paper: the paper area of the photo "
                     "was taken as the page.",
                     print);
  }
  for (size_t i = 1; i < candidates.size(); ++i) {
    const Candidate& other = candidates[i];
    if (other.score > 0.91 * best.score && other.area > 0.6 * best.area && rectIoU(other.bounds, best.bounds) < 0.1) {
      return reviewedFallback(best.contour, layout, image,
                              "Multiple comparable page regions: the most page-like one was taken.", print);
    }
  }
  const int cols = image.cols, rows = image.rows;
  result.partial = touchesFrame(best.bounds, image.size());
  cv::Mat grey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);

  if (layout != Layout::SinglePage) {
    cv::Mat region = cv::Mat::zeros(image.size(), CV_8U);
    cv::drawContours(region, std::vector<std::vector<cv::Point>>{best.contour}, 0, cv::Scalar(255), cv::FILLED);
    double bestScore = -1.0;
    Quad keptQuad{};
    SpinePath keptSpine;
    for (int orientation = 0; orientation < 2; ++orientation) {
      Quad q = best.quad;
      if (orientation == 1) q = {best.quad[1], best.quad[2], best.quad[3], best.quad[0]};
      const cv::Size size = quadSize(q);
      const double aspect = static_cast<double>(size.width) / size.height;
      if (aspect < 0.95 || aspect > 2.7) continue;
      const cv::Mat M = quadHomography(q);
      cv::Mat rectifiedGrey;
      cv::warpPerspective(grey, rectifiedGrey, M, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
      SpinePath spine = followSpine(rectifiedGrey, false);
      if (!spine.valid && !spine.points.empty() && spine.meanResponse >= 0.08 && spine.coverage >= 0.85 &&
          spine.longestGap < 0.1 && notchSupported(region, M, size, spine)) {
        spine.valid = true;
        spine.notchSupported = true;
      }
      if (spine.valid && spine.score > bestScore) {
        bestScore = spine.score;
        keptQuad = q;
        keptSpine = std::move(spine);
      }
    }
    std::vector<PageGeometry> pages;
    std::vector<cv::Point2f> spinePoints;
    if (bestScore >= 0.0 && splitRegion(region, best, keptQuad, keptSpine, pages, spinePoints)) {
      result.pages = std::move(pages);
      result.spine = std::move(spinePoints);
      result.ok = true;
      result.method += keptSpine.notchSupported ? "-notch-supported-spine" : "-shadow-supported-spine";
      result.message = result.partial
                           ? "Visible page contours and supported spine detected; part of the paper reaches the photo "
                             "border. Review the partial-page candidate before processing; missing edges were not "
                             "reconstructed."
                           : "Observed page contours and supported spine detected; review before accepting.";
      return result;
    }
    if (layout == Layout::Spread) {
      return reviewedFallback(best.contour, layout, image,
                              result.partial ? "A partial page region reaches the photo border."
                                             : "A page region was found.",
                              print);
    }
  }

  // Edge lines fitted to a sheet that touches the frame can meet outside it.
  bool cornersOutside = false;
  for (const cv::Point2f& c : best.quad)
    cornersOutside = cornersOutside || c.x < -0.5f || c.y < -0.5f || c.x > cols - 0.5f || c.y > rows - 0.5f;
  if (result.partial || cornersOutside) {
    return turnedToPrint(
        reviewedFallback(best.contour, layout, image,
                         "Detected page reaches the photo border; the visible region was taken as the page.", print),
        image, print);
  }
  std::vector<cv::Point> simplified;
  cv::approxPolyDP(best.contour, simplified, 1.5, true);
  result.pages.push_back(plainPage({simplified.begin(), simplified.end()}, best.quad));
  result.ok = true;
  result.message = layout == Layout::Automatic
                       ? "Classical single-page candidate; no reliable spine was found. Confirm the page layout."
                       : "Classical page boundary; review before accepting.";
  keepPagesOfLayout(image, layout, result, print);
  return result;
}

// Pages of a result, filled, on the frame.
static cv::Mat pagesMask(const DetectionResult& result, cv::Size size) {
  cv::Mat mask = cv::Mat::zeros(size, CV_8U);
  for (const PageGeometry& page : result.pages) {
    std::vector<cv::Point> corners;
    for (const cv::Point2f& c : page.corners) corners.emplace_back(cvRound(c.x), cvRound(c.y));
    cv::fillConvexPoly(mask, corners, cv::Scalar(255));
  }
  return mask;
}

// A page of grained paper, its grain sharpened by the phone, reads as
// smooth only where its print or the light smooths it. The region found is
// then the page's printed top, wider than tall, and its print seems to run
// down it as a turned page's does. The paper area read with the grain
// allowed holds the whole page; it is taken where its print runs across and
// it takes in the region found. A page that does lie turned stays turned:
// its whole paper lies across the frame as its region does.
DetectionResult classicalDetection(const cv::Mat& image, Layout layout, const cv::Mat& print) {
  DetectionResult result = detectPages(image, layout, print);
  // A page of grained paper under a dim light over a printed ground (a box,
  // a poster) may read as no region at all, nor as smooth paper: its paper
  // area with the grain allowed is still a page for review, which is more
  // than no page.
  if (result.pages.empty()) {
    std::vector<cv::Point> paper;
    if (!paperArea(image, paper, true, kGrainedPaper)) return result;
    return paperPage(paper, layout, image,
                     "The page's paper is grained: the paper area of the photo, its grain allowed, was taken as the "
                     "page.",
                     print);
  }
  if (layout == Layout::Spread || result.pages.size() != 1 || result.method.find("-turned") == std::string::npos)
    return result;
  std::vector<cv::Point> paper;
  if (!paperArea(image, paper, true, kGrainedPaper)) return result;
  DetectionResult grained =
      paperPage(paper, layout, image,
                "The page's paper is grained: the paper area of the photo, its grain allowed, was taken as the page.",
                print);
  if (grained.pages.empty() || grained.method.find("-turned") != std::string::npos) return result;
  const cv::Mat found = pagesMask(result, image.size());
  const cv::Mat whole = pagesMask(grained, image.size());
  const double region = cv::countNonZero(found);
  if (region <= 0 || cv::countNonZero(found & whole) < 0.9 * region || cv::countNonZero(whole) < 1.2 * region)
    return result;
  return grained;
}

}  // namespace varnel::bookscan
