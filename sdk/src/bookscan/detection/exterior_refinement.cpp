// refineAutomaticExterior: page outlines of the automatic spine partition
// that run through uniform paper or desk are re-drawn from the colours of
// the photograph, keeping the detected gutter.

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/book_pipeline_internal.h"
#include "bookscan/surface/page_surface.h"
#include "bookscan/control/processing.h"
#include "bookscan/detection/recovered_boundary.h"
#include "varnel/bookscan/book_pipeline.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan {

namespace {

void profile(const std::string& text) { bookscanProfileLine("BOOKSCAN_SOURCE_EXTERIOR " + text); }

template <class T>
std::string streamed(const T& value) {
  std::ostringstream s;
  s << value;
  return s.str();
}

float smoothstep(float t) { return t * t * (3.f - 2.f * t); }

// Bends the end of `edge` towards `target` (the last point when atEnd),
// over its last (or first) fifth.
void bendTowards(std::vector<cv::Point2f>& edge, cv::Point2f target, bool atEnd) {
  const size_t m = edge.size();
  if (m == 0) return;
  const size_t n = std::max<size_t>(1, m / 5);
  const cv::Point2f delta = target - (atEnd ? edge.back() : edge.front());
  for (size_t j = 0; j < n && j < m; ++j) {
    const float w = smoothstep(1.f - static_cast<float>(j) / static_cast<float>(n));
    edge[atEnd ? m - 1 - j : j] += delta * w;
  }
  (atEnd ? edge.back() : edge.front()) = target;
}

bool attempt(const cv::Mat& image, DetectionResult& detection) {
  if (detection.partial || detection.pages.size() != 2 ||
      detection.method.rfind("onnx-paper-spine-partition", 0) != 0 ||
      !hasUnsupportedAutomaticExterior(image, detection, -1)) {
    return false;
  }
  const bool unsupported[2] = {hasUnsupportedAutomaticExterior(image, detection, 0),
                               hasUnsupportedAutomaticExterior(image, detection, 1)};
  const int W = image.cols;
  const int H = image.rows;
  const double s = std::min(1.0, 960.0 / std::max(W, H));
  const cv::Size small(static_cast<int>(std::lround(W * s)), static_cast<int>(std::lround(H * s)));
  cv::Mat reduced;
  if (small == image.size()) {
    reduced = image;
  } else {
    folica::banded::resizeArea(image, reduced, small);
  }

  cv::Mat labels = cv::Mat::zeros(small, CV_8UC1);
  for (int i = 0; i < 2; ++i) {
    const auto& outline = detection.pages[static_cast<size_t>(i)].outline;
    if (outline.size() < 4) return false;
    std::vector<cv::Point> polygon;
    polygon.reserve(outline.size());
    for (const cv::Point2f& p : outline) {
      polygon.emplace_back(static_cast<int>(std::lround(p.x * s)), static_cast<int>(std::lround(p.y * s)));
    }
    cv::fillPoly(labels, std::vector<std::vector<cv::Point>>{polygon}, cv::Scalar(i + 1), cv::LINE_8);
  }

  const RecoveredBoundary recovered = refineRecoveredPageBoundary(reduced, labels);
  profile("source_check=" + recovered.status + " added_fraction=" + streamed(recovered.addedFraction) +
          " removed_fraction=" + streamed(recovered.removedFraction));
  if (recovered.labels.empty() || recovered.addedFraction < 0.006 || recovered.addedFraction > 0.06) return false;

  DetectionResult candidate = detection;
  const double minArea = 0.035 * small.width * small.height;
  const cv::Mat ellipse = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5));
  for (int i = 0; i < 2; ++i) {
    if (!unsupported[i]) continue;
    cv::Mat region = recovered.labels == (i + 1);
    cv::morphologyEx(region, region, cv::MORPH_CLOSE, ellipse);
    const BookPageSurface other = buildPageSurface(image, detection.pages[static_cast<size_t>(1 - i)]);
    if (!other.support.empty()) {
      cv::Mat otherSmall;
      cv::resize(other.support, otherSmall, small, 0, 0, cv::INTER_NEAREST);
      region.setTo(0, otherSmall != 0);
    }
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(region, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    if (contours.empty()) return false;
    size_t best = 0;
    double bestArea = -1.0;
    for (size_t c = 0; c < contours.size(); ++c) {
      const double area = cv::contourArea(contours[c]);
      if (area > bestArea) {
        bestArea = area;
        best = c;
      }
    }
    if (bestArea < minArea) return false;
    PageGeometry& page = candidate.pages[static_cast<size_t>(i)];
    page.outline.clear();
    for (const cv::Point& p : contours[best]) {
      page.outline.emplace_back(std::clamp(static_cast<float>(p.x / s), 0.f, static_cast<float>(W - 1)),
                                std::clamp(static_cast<float>(p.y / s), 0.f, static_cast<float>(H - 1)));
    }
    if (detection.method.find("-in-image-enclosure") != std::string::npos) {
      std::vector<cv::Point2f> corners(page.corners.begin(), page.corners.end());
      const cv::Rect b = cv::boundingRect(corners);
      const cv::Point2f c(b.x + b.width / 2, b.y + b.height / 2);
      const cv::Rect r = cv::boundingRect(contours[best]);
      for (cv::Point2f& corner : page.corners) {
        const float x = corner.x > c.x ? static_cast<float>(r.x + r.width - 1) : static_cast<float>(r.x);
        const float y = corner.y > c.y ? static_cast<float>(r.y + r.height - 1) : static_cast<float>(r.y);
        corner = cv::Point2f(static_cast<float>(x / s), static_cast<float>(y / s));
      }
    }
    for (auto& edge : page.edges) edge.clear();
    page.analysisInnerEdge.clear();
    page.analysisInnerEdgeIndex = -1;
  }

  std::string message;
  if (!BookPipeline::preparePageGeometry(image, candidate, message)) {
    profile("rejected_geometry=" + message);
    return false;
  }

  const float gutterTolerance = static_cast<float>(0.025 * std::max(W, H));
  for (size_t i = 0; i < 2; ++i) {
    const PageGeometry& incoming = detection.pages[i];
    PageGeometry& page = candidate.pages[i];
    if (!unsupported[i]) {
      page = incoming;
      continue;
    }
    const size_t inner = i == 0 ? 1 : 3;
    const auto& innerEdge = incoming.edges[inner];
    if (innerEdge.size() < 2) return false;
    const auto& otherEdge = detection.pages[1 - i].edges[i == 0 ? 3 : 1];
    if (otherEdge.size() >= 2) {
      const double gap = std::max(cv::norm(innerEdge.front() - otherEdge.back()),
                                  cv::norm(innerEdge.back() - otherEdge.front()));
      if (gap > gutterTolerance) {
        profile("conflicting_gutter_refitted side=" + std::to_string(i));
        continue;
      }
    }
    bendTowards(page.edges[i == 0 ? 0 : 2], innerEdge.front(), true);
    bendTowards(page.edges[i == 0 ? 2 : 0], innerEdge.back(), false);
    page.edges[inner] = innerEdge;
    page.analysisInnerEdge = incoming.analysisInnerEdge;
    page.analysisInnerEdgeIndex = incoming.analysisInnerEdgeIndex;
    page.creaseMask = incoming.creaseMask;
  }

  for (const PageGeometry& page : candidate.pages) {
    const BookPageSurface surface = buildPageSurface(image, page);
    const double fraction = excludedSourceInkFraction(image, page, surface);
    if (fraction > 0.002) {
      profile("rejected_ink_fraction=" + streamed(fraction));
      return false;
    }
    (void)constrainPageGrid(cv::Mat(), cv::Matx33d::eye(), image.size(), surface);
  }

  candidate.method += "-source-exterior-refinement";
  candidate.message += " Unsupported automatic exterior repaired from original paper-edge evidence.";
  normalizePageSamplingSizes(image, candidate, 12000000, false);
  detection = std::move(candidate);
  return true;
}

}  // namespace

bool refineAutomaticExterior(const cv::Mat& image, DetectionResult& detection) {
  SourceRepairScope allow(true);
  try {
    return attempt(image, detection);
  } catch (const ProcessingStopped&) {
    throw;
  } catch (const std::exception& e) {
    profile(std::string("rejected_exception=") + e.what());
    return false;
  }
}

}  // namespace varnel::bookscan
