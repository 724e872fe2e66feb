/*
 * Decides whether a page is exactly the one a cached preflight was computed for. matches compares
 * the geometry field by field with no tolerance and leaves the mask bytes, the costliest part, to
 * the end; deepCopyPage makes a key that later writes to the caller's mask cannot alter.
 */
#include "bookscan/surface/gutter_preflight_cache.h"

#include <cstring>

namespace varnel::bookscan {

namespace {

bool samePoints(const std::vector<cv::Point2f>& a, const std::vector<cv::Point2f>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Written as a negated equality so that a NaN coordinate counts as different: such a page
    // never hits the cache.
    if (!(a[i].x == b[i].x) || !(a[i].y == b[i].y)) return false;
  }
  return true;
}

}  // namespace

bool GutterPreflightCache::sameMask(const cv::Mat& a, const cv::Mat& b) {
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  if (a.dims != 2 || b.dims != 2 || a.rows != b.rows || a.cols != b.cols || a.type() != b.type()) return false;
  // Compares the used bytes of a row, since the two matrices may have different row strides.
  const size_t rowBytes = static_cast<size_t>(a.cols) * a.elemSize();
  for (int r = 0; r < a.rows; ++r) {
    if (std::memcmp(a.ptr(r), b.ptr(r), rowBytes) != 0) return false;
  }
  return true;
}

bool GutterPreflightCache::matches(const PageGeometry& other) const {
  if (!page) return false;
  const PageGeometry& p = *page;
  if (!samePoints(p.outline, other.outline)) return false;
  for (size_t i = 0; i < 4; ++i) {
    if (!(p.corners[i].x == other.corners[i].x) || !(p.corners[i].y == other.corners[i].y)) return false;
  }
  if (p.outputSize != other.outputSize) return false;
  for (size_t i = 0; i < 4; ++i) {
    if (!samePoints(p.edges[i], other.edges[i])) return false;
  }
  if (!samePoints(p.analysisInnerEdge, other.analysisInnerEdge)) return false;
  if (p.analysisInnerEdgeIndex != other.analysisInnerEdgeIndex) return false;
  return sameMask(p.creaseMask, other.creaseMask);
}

PageGeometry deepCopyPage(const PageGeometry& page) {
  PageGeometry copy = page;
  // Copying a cv::Mat shares its pixels, hence the explicit clone.
  copy.creaseMask = page.creaseMask.clone();
  return copy;
}

}  // namespace varnel::bookscan
