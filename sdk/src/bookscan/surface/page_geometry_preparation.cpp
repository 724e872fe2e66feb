// BookPipeline::preparePageGeometry: physical edges, the shared gutter, the
// verified crease and inner edges moved into blank margin, every change
// guarded by the source-ink audit and a grid feasibility check.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/book_pipeline_internal.h"
#include "bookscan/surface/page_geometry_preparation_internal.h"
#include "bookscan/surface/page_surface.h"
#include "bookscan/control/processing.h"
#include "varnel/bookscan/book_pipeline.h"

namespace varnel::bookscan {

namespace {

constexpr double kInkLimit = 0.002;

// Moves one end of a polyline to `target`, bending it smoothly so the far
// end stays where it was.
void smoothMoveEnd(std::vector<cv::Point2f>& line, cv::Point2f target, bool last) {
  const size_t n = line.size();
  if (n == 0) return;
  if (n == 1) {
    line[0] = target;
    return;
  }
  const cv::Point2f delta = target - (last ? line.back() : line.front());
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / static_cast<double>(n - 1);
    if (!last) t = 1.0 - t;
    const float w = static_cast<float>((3.0 - 2.0 * t) * t * t);
    line[i] += delta * w;
  }
  (last ? line.back() : line.front()) = target;
}

std::vector<cv::Point2f> reversed(std::vector<cv::Point2f> v) {
  std::reverse(v.begin(), v.end());
  return v;
}

bool pageHasFittedEdges(const PageGeometry& page) {
  for (const auto& edge : page.edges) {
    if (!edge.empty()) return true;
  }
  return false;
}

std::string sixDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

void feasible(const cv::Mat& image, const BookPageSurface& surface) {
  (void)constrainPageGrid(cv::Mat(), cv::Matx33d::eye(), image.size(), surface);
}

// Ink fraction of the page when it passes the ink limit and its feasibility
// check; the fraction alone when it exceeds the limit.
double checkPage(const cv::Mat& image, const PageGeometry& page, bool& inkExceeded) {
  const BookPageSurface surface = buildPageSurface(image, page);
  const double fraction = excludedSourceInkFraction(image, page, surface);
  inkExceeded = fraction > kInkLimit;
  if (!inkExceeded) feasible(image, surface);
  return fraction;
}

bool anyPageExceedsInk(const cv::Mat& image, const DetectionResult& detection) {
  for (const PageGeometry& page : detection.pages) {
    bool exceeded = false;
    (void)checkPage(image, page, exceeded);
    if (exceeded) return true;
  }
  return false;
}

void giveCrease(DetectionResult& detection, const SpreadGutterEvidence& evidence) {
  for (PageGeometry& page : detection.pages) page.creaseMask = evidence.ok ? evidence.creaseMask : cv::Mat();
}

bool spineUsable(const std::vector<cv::Point2f>& spine, cv::Size size) {
  if (spine.size() < 4 || spine.size() > 8192) return false;
  for (const cv::Point2f& p : spine) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x < 0.f || p.y < 0.f ||
        p.x > static_cast<float>(size.width - 1) || p.y > static_cast<float>(size.height - 1)) {
      return false;
    }
  }
  return true;
}

void flagReview(DetectionResult& detection, const std::string& sentence) {
  detection.needsReview = true;
  detection.boundaryRisk = true;
  detection.message += sentence;
}

// A gutter fitted to the followed spine that keeps within a pixel of its
// chord all along is a straight crease: a smaller bow is the fit's wobble
// through the trace, not a shape the photograph shows. Left in, it bends
// every row that the page grid and the sheet fit hold to the gutter, and a
// page of a spread comes out less flat than the same page cut alone at a
// straight gutter. A gutter that bows by more keeps its shape: on a curled
// spread a bow of two pixels is the pages' own.
std::vector<cv::Point2f> straightWithinAPixel(std::vector<cv::Point2f> gutter) {
  if (gutter.size() < 3) return gutter;
  const cv::Point2d a(gutter.front().x, gutter.front().y), b(gutter.back().x, gutter.back().y);
  const cv::Point2d d = b - a;
  const double chord = std::hypot(d.x, d.y);
  if (chord < 1.0) return gutter;
  double furthest = 0.0;
  for (const cv::Point2f& p : gutter)
    furthest = std::max(furthest, std::abs(d.x * (p.y - a.y) - d.y * (p.x - a.x)) / chord);
  if (furthest >= 1.0) return gutter;
  const size_t n = gutter.size();
  for (size_t i = 1; i + 1 < n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n - 1);
    gutter[i] = cv::Point2f(static_cast<float>(a.x + t * d.x), static_cast<float>(a.y + t * d.y));
  }
  return gutter;
}

// Places one shared gutter along the spine between the two fitted pages.
void sharedGutter(const cv::Mat& image, DetectionResult& work) {
  PageGeometry& left = work.pages[0];
  PageGeometry& right = work.pages[1];
  if (left.edges[1].empty() || right.edges[3].empty()) return;
  const double L = (pageEdgeLength(left.edges[1]) + pageEdgeLength(right.edges[3])) / 2.0;
  cv::Vec4f line;
  cv::fitLine(work.spine, line, cv::DIST_HUBER, 0, 0.01, 0.01);
  const cv::Point2f dir(line[0], line[1]);
  const cv::Point2f origin(line[2], line[3]);
  const auto distance = [&](cv::Point2f p) {
    const cv::Point2f d = p - origin;
    return std::abs(static_cast<double>(d.x) * dir.y - static_cast<double>(d.y) * dir.x);
  };
  const cv::Point2f topLeft = left.edges[1].front();
  const cv::Point2f topRight = right.edges[3].back();
  const cv::Point2f bottomLeft = left.edges[1].back();
  const cv::Point2f bottomRight = right.edges[3].front();
  const cv::Point2f top = distance(topLeft) <= distance(topRight) ? topLeft : topRight;
  const cv::Point2f bottom = distance(bottomLeft) <= distance(bottomRight) ? bottomLeft : bottomRight;
  double lo = 0.0, hi = 0.0;
  for (size_t i = 0; i < work.spine.size(); ++i) {
    const double t = (work.spine[i] - origin).dot(dir);
    lo = i == 0 ? t : std::min(lo, t);
    hi = i == 0 ? t : std::max(hi, t);
  }
  if (L < 8.0 || 0.65 * L > hi - lo || cv::norm(topLeft - topRight) > 0.08 * L ||
      cv::norm(bottomLeft - bottomRight) > 0.08 * L || distance(top) > 0.04 * L || distance(bottom) > 0.04 * L) {
    flagReview(work, " Shared gutter initialization lacks consistent source support; review both inner edges.");
    return;
  }
  try {
    std::vector<PageGeometry> pages = work.pages;
    const std::vector<cv::Point2f> gutter = straightWithinAPixel(fitPhysicalPageEdge(work.spine, top, bottom));
    smoothMoveEnd(pages[0].edges[0], top, true);
    smoothMoveEnd(pages[1].edges[0], top, false);
    smoothMoveEnd(pages[0].edges[2], bottom, false);
    smoothMoveEnd(pages[1].edges[2], bottom, true);
    pages[0].edges[1] = gutter;
    pages[1].edges[3] = reversed(gutter);
    for (size_t i = 0; i < pages.size(); ++i) {
      bool exceeded = false;
      const double fraction = checkPage(image, pages[i], exceeded);
      if (exceeded) {
        throw std::runtime_error("Shared gutter page " + std::to_string(i + 1) +
                                 " would exclude credible source ink fraction " + sixDecimals(fraction));
      }
    }
    work.pages = std::move(pages);
    work.message += " Both physical pages initialized with one source-supported shared gutter.";
  } catch (const ProcessingStopped&) {
    throw;
  } catch (const std::exception& e) {
    flagReview(work, std::string(" Shared gutter kept for review: ") + e.what());
  }
}

class Preparation {
 public:
  Preparation(const cv::Mat& image, DetectionResult& detection, std::string& reason,
              const geometry_preparation::SourceRepairs& repairs)
      : image_(image), detection_(detection), reason_(reason), repairs_(repairs) {}

  bool run() {
    if (!BookPipeline::validateGeometry(detection_, image_.size(), reason_)) return false;
    untouched_ = detection_;
    work_ = detection_;
    const size_t n = work_.pages.size();
    fresh_ = n == 2 && !pageHasFittedEdges(work_.pages[0]) && !pageHasFittedEdges(work_.pages[1]);
    eligible_.assign(n, false);
    for (size_t i = 0; i < n; ++i) {
      const PageGeometry& page = work_.pages[i];
      eligible_[i] = automaticSourceRepairAllowed && !work_.partial && page.outline.size() > 4 &&
                     !pageHasFittedEdges(page);
    }

    for (PageGeometry& page : work_.pages) page.edges = buildPageSurface(image_, page).edges;
    for (PageGeometry& page : work_.pages) page.creaseMask.release();

    if (fresh_ && spineUsable(work_.spine, image_.size())) sharedGutter(image_, work_);

    SpreadGutterEvidence evidence = analyzeSpreadGutter(image_, work_);

    bool optionalRepairs = false;
    bool changed = false;
    const bool bothEligible = n == 2 && eligible_[0] && eligible_[1];
    if (!evidence.ok && fresh_ && bothEligible) {
      optionalRepairs = true;
      bool restored = false;
      const bool outcome = guardedRepair([&]() -> int {
        const auto repair = repairs_.pairedBottom(image_, work_);
        if (!repair.applied) return -1;
        SpreadGutterEvidence next = analyzeSpreadGutter(image_, work_);
        giveCrease(work_, next);
        if (anyPageExceedsInk(image_, work_)) {
          restored = true;
          return restore("Changed paired bottom excludes credible source ink") ? 1 : 0;
        }
        evidence = std::move(next);
        work_.message +=
            " Automatic paired paper bottom repaired from continuous original-source evidence; observed inner "
            "source locus retained.";
        changed = true;
        return -1;
      }, restored);
      if (restored) return outcome;
    }

    if (evidence.ok) giveCrease(work_, evidence);

    for (size_t i = 0; i < n; ++i) {
      if (!eligible_[i]) continue;
      optionalRepairs = true;
      bool restored = false;
      const bool outcome = guardedRepair([&]() -> int {
        PageGeometry& page = work_.pages[i];
        BookPageSurface surface = buildPageSurface(image_, page);
        // An eligible page came without edges: the ones it holds now were traced
        // from its outline above, so its bottom is still the automatic fit the
        // repair is for, not a curve somebody placed.
        surface.automaticEdges = true;
        const auto refined = repairs_.pageEdges(image_, page, surface);
        if (refined.applied) {
          page.edges = surface.edges;
          work_.message += " Page " + std::to_string(i + 1) +
                           " automatic fitted bottom repaired from original paper-edge evidence.";
          changed = true;
        }
        return -1;
      }, restored);
      if (restored) return outcome;
    }

    try {
      return finish(evidence, changed);
    } catch (const ProcessingStopped&) {
      throw;
    } catch (const std::exception& e) {
      if (optionalRepairs) return restore(e.what());
      throw;
    }
  }

 private:
  // Runs an optional repair step: its own exceptions restore the detected
  // pair. body returns -1 to go on, 0/1 for a restoration it made itself.
  template <class F>
  bool guardedRepair(F&& body, bool& restored) {
    try {
      const int r = body();
      if (r >= 0) {
        restored = true;
        return r == 1;
      }
      return false;
    } catch (const ProcessingStopped&) {
      throw;
    } catch (const std::exception& e) {
      restored = true;
      return restore(e.what());
    } catch (...) {
      restored = true;
      return restore("Optional source repair raised an unknown exception");
    }
  }

  bool restore(const std::string& why) {
    DetectionResult copy = untouched_;
    std::string inner;
    bool ok = false;
    {
      SourceRepairScope off(false);
      ok = BookPipeline::preparePageGeometry(image_, copy, inner);
    }
    if (ok) {
      copy.message += " Automatic source bottom proposal retained original pair: " + why;
      detection_ = std::move(copy);
      reason_.clear();
      return true;
    }
    reason_ = "Original pair restoration failed: " + inner;
    return false;
  }

  bool finish(SpreadGutterEvidence evidence, bool changed) {
    if (changed) {
      SpreadGutterEvidence next = analyzeSpreadGutter(image_, work_);
      if (evidence.ok && !next.ok) return restore("Changed pair lacks verified source crease");
      giveCrease(work_, next);
      if (anyPageExceedsInk(image_, work_)) return restore("Changed source edge excludes credible ink");
      evidence = std::move(next);
    }

    if (evidence.ok) {
      giveCrease(work_, evidence);
      DetectionResult candidates = work_;
      if (fresh_) {
        PageGeometry& left = candidates.pages[0];
        PageGeometry& right = candidates.pages[1];
        left.analysisInnerEdge = left.edges[1];
        left.analysisInnerEdgeIndex = 1;
        left.edges[1] = evidence.firstInnerEdge;
        right.analysisInnerEdge = right.edges[3];
        right.analysisInnerEdgeIndex = 3;
        right.edges[3] = reversed(evidence.secondInnerEdge);
        giveCrease(candidates, analyzeSpreadGutter(image_, candidates));
      }
      for (size_t i = 0; i < candidates.pages.size(); ++i) {
        PageGeometry& page = candidates.pages[i];
        std::string note;
        const bool passed = checkCandidate(page, note);
        if (passed) {
          if (fresh_ && !note.empty()) work_.message += " Page " + std::to_string(i + 1) + ": " + note + ".";
          continue;
        }
        if (changed) return restore("Changed pair retarget guard: " + note);
        flagReview(work_, " Page " + std::to_string(i + 1) +
                              " source-supported crease retained protected original intervals: " + note + ".");
        if (fresh_) page = work_.pages[i];
      }
      work_.pages = std::move(candidates.pages);
      work_.message += " " + evidence.message;
    }

    warnPhotoBorder(image_.size(), work_);
    detection_ = std::move(work_);
    reason_.clear();
    return true;
  }

  bool checkCandidate(PageGeometry& page, std::string& note) {
    try {
      const bool hasCrease = !page.creaseMask.empty();
      const BookPageSurface surface = buildPageSurface(image_, page);
      if (excludedSourceInkFraction(image_, page, surface) > kInkLimit) {
        note = "Physical edge would exclude credible source ink";
        return false;
      }
      feasible(image_, surface);
      if (page.analysisInnerEdge.empty()) return hasCrease;
      const BookPageSurface analysis = buildAnalysisPageSurface(image_, page);
      const cv::Mat grid = constrainPageGrid(cv::Mat(), cv::Matx33d::eye(), image_.size(), analysis).grid;
      if (fresh_) {
        return hasCrease &&
               prepareSafeGutterSegments(image_, page, grid, cv::Matx33d::eye(), image_.size(), note);
      }
      (void)retargetInnerBlankMargin(image_, page, analysis, surface, grid, cv::Matx33d::eye(), image_.size(),
                                     nullptr);
      return hasCrease;
    } catch (const ProcessingStopped&) {
      throw;
    } catch (const std::exception& e) {
      note = e.what();
      return false;
    }
  }

  const cv::Mat& image_;
  DetectionResult& detection_;
  std::string& reason_;
  const geometry_preparation::SourceRepairs& repairs_;
  DetectionResult untouched_;
  DetectionResult work_;
  bool fresh_ = false;
  std::vector<bool> eligible_;
};

}  // namespace

namespace geometry_preparation {

bool prepare(const cv::Mat& image, DetectionResult& detection, std::string& reason, const SourceRepairs& repairs) {
  try {
    return Preparation(image, detection, reason, repairs).run();
  } catch (const std::exception& e) {
    reason = e.what();
    return false;
  }
}

}  // namespace geometry_preparation

bool BookPipeline::preparePageGeometry(const cv::Mat& image, DetectionResult& detection, std::string& reason) {
  static const geometry_preparation::SourceRepairs sourceRepairs;
  return geometry_preparation::prepare(image, detection, reason, sourceRepairs);
}

}  // namespace varnel::bookscan
