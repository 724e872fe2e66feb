// Credible source ink: the audit that guards every page-boundary change, and
// the gutter ink map with its per-photograph reuse scope.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/book_math.h"
#include "bookscan/surface/page_surface_internal.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan {

cv::Size inkWorkingSize(cv::Size source) {
  const double s = std::min(1200.0 / std::max(source.width, source.height), 1.0);
  return cv::Size(std::max(detail::roundEven(source.width * s), 2), std::max(detail::roundEven(source.height * s), 2));
}

namespace {

using InkImages = PhotographInk;

InkImages inkImages(const cv::Mat& bgr, cv::Size size) {
  InkImages out;
  cv::Mat colour;
  if (size == bgr.size())
    colour = bgr;
  else
    folica::banded::resizeArea(bgr, colour, size);
  cv::cvtColor(colour, out.grey, cv::COLOR_BGR2GRAY);
  cv::boxFilter(out.grey, out.mean, CV_32F, cv::Size(31, 31), cv::Point(-1, -1), true, cv::BORDER_REFLECT_101);
  cv::morphologyEx(out.grey, out.closed, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
  return out;
}

}  // namespace

struct GutterInkReuseScope::Cache {
  cv::Mat image;
  std::mutex mutex;
  cv::Mat crease;
  std::optional<GutterInkSupport> entry;
  // The photograph's ink images at the working size: the audits of every
  // boundary change read them, several times per page of a capture.
  std::mutex workingMutex;
  std::shared_ptr<const InkImages> working;
};

namespace {

thread_local GutterInkReuseScope::Cache* active_ = nullptr;

bool isScopePhotograph(const GutterInkReuseScope::Cache* cache, const cv::Mat& image) {
  return cache != nullptr && image.data == cache->image.data && image.rows == cache->image.rows &&
         image.cols == cache->image.cols && image.type() == cache->image.type() && image.step == cache->image.step;
}

}  // namespace

std::shared_ptr<const PhotographInk> photographInk(const cv::Mat& bgr, cv::Size size) {
  GutterInkReuseScope::Cache* cache = active_;
  if (!isScopePhotograph(cache, bgr) || size != inkWorkingSize(bgr.size()))
    return std::make_shared<const PhotographInk>(inkImages(bgr, size));
  std::lock_guard<std::mutex> lock(cache->workingMutex);
  if (!cache->working) cache->working = std::make_shared<const PhotographInk>(inkImages(bgr, size));
  return cache->working;
}

namespace {

inline bool credible(const InkImages& m, int y, int x) {
  const uchar g = m.grey.at<uchar>(y, x);
  return static_cast<float>(g) < m.mean.at<float>(y, x) - 24.f && static_cast<int>(m.closed.at<uchar>(y, x)) - g > 20;
}

}  // namespace

SourceInkAudit auditSourceInk(const cv::Mat& image, const PageGeometry& page, const BookPageSurface& surface) {
  SourceInkAudit audit;
  if (page.outline.size() < 3) return audit;
  const cv::Size size = inkWorkingSize(image.size());
  const double s = std::min(1200.0 / std::max(image.rows, image.cols), 1.0);
  const std::shared_ptr<const InkImages> shared = photographInk(image, size);
  const InkImages& ink = *shared;
  cv::Mat pageMask = cv::Mat::zeros(size, CV_8U);
  std::vector<cv::Point> poly;
  for (const auto& p : page.outline) poly.emplace_back(detail::roundEven(p.x * s), detail::roundEven(p.y * s));
  cv::fillPoly(pageMask, std::vector<std::vector<cv::Point>>{poly}, cv::Scalar(255), cv::LINE_8);
  const cv::Mat k3 = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
  cv::erode(pageMask, pageMask, k3);
  cv::Mat support = cv::Mat::zeros(size, CV_8U);
  if (!surface.support.empty()) {
    cv::resize(surface.support, support, size, 0, 0, cv::INTER_NEAREST);
    cv::dilate(support, support, k3);
  }
  cv::Mat crease;
  if (!page.creaseMask.empty() && page.creaseMask.type() == CV_8UC1 && page.creaseMask.size() == image.size()) {
    folica::banded::resizeArea(page.creaseMask, crease, size);
    cv::threshold(crease, crease, 0, 255, cv::THRESH_BINARY);
  }
  double T = 0, O = 0, K = 0, KO = 0;
  cv::Mat inkMap = cv::Mat::zeros(size, CV_8U);
  for (int y = 0; y < size.height; ++y) {
    const uchar* pm = pageMask.ptr<uchar>(y);
    const uchar* sp = support.ptr<uchar>(y);
    const uchar* cr = crease.empty() ? nullptr : crease.ptr<uchar>(y);
    uchar* im = inkMap.ptr<uchar>(y);
    for (int x = 0; x < size.width; ++x) {
      if (!pm[x] || !credible(ink, y, x)) continue;
      im[x] = 255;
      ++T;
      const bool out = sp[x] == 0;
      if (out) ++O;
      if (cr && cr[x]) {
        ++K;
        if (out) ++KO;
      }
    }
  }
  audit.rawInkLossFraction = T > 0 ? O / T : 0.0;
  audit.creaseInkFraction = T > 0 ? K / T : 0.0;
  double X = 0;
  if (T > K && (O - KO) / (T - K) > 0.002) {
    const cv::Mat exterior = source_boundary::verifiedBottomExterior(image, page, surface);
    if (!exterior.empty()) {
      cv::Mat ext;
      folica::banded::resizeArea(exterior, ext, size);
      for (int y = 0; y < size.height; ++y) {
        const uchar* im = inkMap.ptr<uchar>(y);
        const uchar* sp = support.ptr<uchar>(y);
        const uchar* cr = crease.empty() ? nullptr : crease.ptr<uchar>(y);
        const uchar* ex = ext.ptr<uchar>(y);
        for (int x = 0; x < size.width; ++x)
          if (im[x] && !sp[x] && !(cr && cr[x]) && ex[x] > 253) ++X;
      }
    }
  }
  audit.sourceInkLossFraction = T > K + X ? (O - KO - X) / (T - K - X) : 0.0;
  return audit;
}

double excludedSourceInkFraction(const cv::Mat& image, const PageGeometry& page, const BookPageSurface& surface) {
  return auditSourceInk(image, page, surface).sourceInkLossFraction;
}

cv::Mat reducedPhotographGrey(const cv::Mat& bgr, cv::Size size) {
  if (isScopePhotograph(active_, bgr) && size == inkWorkingSize(bgr.size()) && size != bgr.size())
    return photographInk(bgr, size)->grey.clone();
  cv::Mat colour, grey;
  folica::banded::resizeArea(bgr, colour, size);
  cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
  return grey;
}

// ---- gutter ink support -----------------------------------------------------

namespace {
std::atomic<long> computations{0};
}

long gutterInkComputations() { return computations.load(); }

GutterInkSupport computeGutterInkSupport(const cv::Mat& image, const cv::Mat& crease) {
  if (image.empty() || image.type() != CV_8UC3 || image.rows < 2 || image.cols < 2)
    throw std::invalid_argument("Gutter ink evidence requires a nonempty BGR image");
  if (!crease.empty() && (crease.type() != CV_8UC1 || crease.rows != image.rows || crease.cols != image.cols))
    throw std::invalid_argument("Crease evidence must have uint8 source dimensions");
  ++computations;
  const cv::Size size = inkWorkingSize(image.size());
  const std::shared_ptr<const InkImages> shared = photographInk(image, size);
  const InkImages& ink = *shared;
  GutterInkSupport out;
  cv::Mat blackHat;
  cv::subtract(ink.closed, ink.grey, blackHat);
  cv::Mat greyF, dark;
  ink.grey.convertTo(greyF, CV_32F);
  dark = greyF < (ink.mean - 24.0f);
  out.inkMask = dark & (blackHat > 20);
  if (!crease.empty()) {
    cv::Mat c;
    folica::banded::resizeArea(crease, c, size);
    out.inkMask.setTo(0, c > 0);
  }
  if (size != image.size()) {
    const InkImages full = inkImages(image, image.size());
    cv::Mat fullBlackHat, fullGreyF;
    cv::subtract(full.closed, full.grey, fullBlackHat);
    full.grey.convertTo(fullGreyF, CV_32F);
    cv::Mat hits = (fullGreyF < (full.mean - 24.0f)) & (fullBlackHat > 20);
    if (!crease.empty()) hits.setTo(0, crease != 0);
    cv::Mat hitsF, reduced;
    hits.convertTo(hitsF, CV_32F, 1.0 / 255.0);
    folica::banded::resizeArea(hitsF, reduced, size);
    out.inkMask.setTo(255, reduced > 0);
  }
  out.sourceSize = image.size();
  out.scaleX = static_cast<double>(size.width) / image.cols;
  out.scaleY = static_cast<double>(size.height) / image.rows;
  return out;
}

bool sameCrease(const cv::Mat& a, const cv::Mat& b) {
  if (a.empty() && b.empty()) return true;
  if (a.empty() || b.empty()) return false;
  if (a.rows != b.rows || a.cols != b.cols || a.type() != b.type()) return false;
  const size_t bytes = static_cast<size_t>(a.cols) * a.elemSize();
  for (int y = 0; y < a.rows; ++y)
    if (std::memcmp(a.ptr(y), b.ptr(y), bytes) != 0) return false;
  return true;
}

namespace {

GutterInkSupport deepCopy(const GutterInkSupport& s) {
  GutterInkSupport c = s;
  c.inkMask = s.inkMask.clone();
  return c;
}
}  // namespace

GutterInkReuseScope::GutterInkReuseScope(const cv::Mat& image) : previous_(active_), cache_(std::make_unique<Cache>()) {
  cache_->image = image;
  active_ = cache_.get();
}

GutterInkReuseScope::~GutterInkReuseScope() { active_ = previous_; }

std::function<void()> GutterInkReuseScope::bind(std::function<void()> task) {
  Cache* cache = active_;
  if (!cache) return task;
  return [cache, task = std::move(task)]() {
    Cache* saved = active_;
    active_ = cache;
    struct Restore {
      Cache* saved;
      ~Restore() { active_ = saved; }
    } restore{saved};
    task();
  };
}

GutterInkSupport buildGutterInkSupport(const cv::Mat& image, const cv::Mat& crease) {
  GutterInkReuseScope::Cache* cache = active_;
  if (isScopePhotograph(cache, image)) {
    std::lock_guard<std::mutex> lock(cache->mutex);
    if (cache->entry && sameCrease(cache->crease, crease)) return deepCopy(*cache->entry);
    cache->entry.reset();
    cache->crease.release();
    GutterInkSupport computed = computeGutterInkSupport(image, crease);
    cache->crease = crease.clone();
    cache->entry = deepCopy(computed);
    return computed;
  }
  return computeGutterInkSupport(image, crease);
}

bool gutterFootprintContainsInk(const GutterInkSupport& support, const std::vector<cv::Point2f>& footprint, int margin) {
  if (support.inkMask.empty() || support.inkMask.type() != CV_8UC1 || footprint.size() < 3 ||
      support.sourceSize.width <= 1 || support.sourceSize.height <= 1 || !std::isfinite(support.scaleX) ||
      !std::isfinite(support.scaleY) || support.scaleX <= 0 || margin < 0 || margin > 8 || support.scaleY <= 0)
    return true;
  std::vector<cv::Point2f> work;
  for (const auto& p : footprint) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x < 0 || p.y < 0 ||
        p.x > static_cast<float>(support.sourceSize.width - 1) || p.y > static_cast<float>(support.sourceSize.height - 1))
      return true;
    work.emplace_back(static_cast<float>((p.x + 0.5) * support.scaleX - 0.5),
                      static_cast<float>((p.y + 0.5) * support.scaleY - 0.5));
  }
  std::vector<cv::Point2f> hull;
  cv::convexHull(work, hull);
  if (hull.size() < 3 || std::abs(cv::contourArea(hull)) < 1e-8) return true;
  const cv::Rect box = cv::boundingRect(hull);
  const int grow = margin + 2;
  const cv::Rect grown(box.x - grow, box.y - grow, box.width + 2 * grow, box.height + 2 * grow);
  const cv::Rect roi = grown & cv::Rect(0, 0, support.inkMask.cols, support.inkMask.rows);
  if (roi.empty()) return true;
  cv::Mat local = cv::Mat::zeros(roi.size(), CV_8U);
  std::vector<cv::Point> fixed;
  for (const auto& p : hull)
    fixed.emplace_back(detail::roundEven((p.x - roi.x) * 256.0), detail::roundEven((p.y - roi.y) * 256.0));
  cv::fillConvexPoly(local, fixed, cv::Scalar(255), cv::LINE_8, 8);
  if (margin > 0)
    cv::dilate(local, local, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * margin + 1, 2 * margin + 1)));
  return cv::countNonZero(local & support.inkMask(roi)) > 0;
}

}  // namespace varnel::bookscan
