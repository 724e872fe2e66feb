// Colour refinement of recovered page labels and the unsupported-exterior
// test of automatic spine-partition detections.

#include "bookscan/detection/recovered_boundary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <opencv2/imgproc.hpp>

#include "bookscan/detection/page_quads.h"
#include "bookscan/control/processing.h"

namespace varnel::bookscan {
namespace {

// Checks page boundaries against the pixels of the photograph in two separate ways. The first
// segments the image by colour around paper that is already labelled, and returns adjusted labels
// when the change is small and the new outline shows a colour step; otherwise the status names the
// refusal. The second walks the outer edges of a finished two-page detection and looks for a long
// stretch where the colour is the same on both sides. Both work in full image pixels, with
// distances scaled to the longer image side.
constexpr uint64_t kSegmentationSeed = 0x5eed0b00c5ULL;

// Seeds the thread's generator for a repeatable segmentation and gives the
// caller's state back on every way out.
class SeededRng {
 public:
  // grabCut starts its colour models with k-means, which draws from this thread-wide generator. A
  // fixed state lets the same image and labels give the same segmentation.
  SeededRng() : saved_(cv::theRNG().state) { cv::theRNG().state = kSegmentationSeed; }
  ~SeededRng() { cv::theRNG().state = saved_; }
  SeededRng(const SeededRng&) = delete;
  SeededRng& operator=(const SeededRng&) = delete;

 private:
  uint64_t saved_;
};

RecoveredBoundary refused(const char* status) {
  RecoveredBoundary r;
  r.status = status;
  return r;
}

}  // namespace

RecoveredBoundary refineRecoveredPageBoundary(const cv::Mat& image, const cv::Mat& labels) {
  if (image.type() != CV_8UC3 || labels.type() != CV_8UC1 || image.size() != labels.size() ||
      std::min(image.rows, image.cols) < 160)
    return refused("invalid_source");
  const cv::Mat paper = labels != 0;
  const double total = static_cast<double>(image.total());
  // P counts the paper of both pages and is the base of the fractions below. An image of 1,000,000
  // pixels needs P of at least 100,000, and then 15,000 pixels for either label.
  const int P = cv::countNonZero(paper);
  if (P < 0.1 * total || cv::countNonZero(labels == 1) < 0.15 * P || cv::countNonZero(labels == 2) < 0.15 * P)
    return refused("insufficient_paired_support");

  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(paper, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  std::vector<cv::Point> all, hull;
  for (const auto& c : contours) all.insert(all.end(), c.begin(), c.end());
  // One hull over all pieces bridges the gap between the pages and any notch in their outline, so
  // those places become candidates for paper.
  cv::convexHull(all, hull);
  cv::Mat hullMask = cv::Mat::zeros(image.size(), CV_8U);
  cv::fillPoly(hullMask, std::vector<std::vector<cv::Point>>{hull}, cv::Scalar(255), cv::LINE_8);
  // The radius sets how far the boundary may move: a 4000 by 3000 image gives 0.055 * 4000 = 220
  // pixels and an element 441 wide.
  const int r = std::max(8, static_cast<int>(std::nearbyint(0.055 * std::max(image.rows, image.cols))));
  const cv::Mat element = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * r + 1, 2 * r + 1));
  cv::Mat outer, inner;
  cv::dilate(hullMask, outer, element);
  // The corners of the bounding box stay undecided too, so a page corner that the hull cuts off
  // can still be won back.
  outer(cv::boundingRect(hull)).setTo(255);
  cv::erode(hullMask, inner, element);
  // The colour models need certain samples of both kinds: an eroded core of 30% of P, and 3% of
  // the image beyond the outer zone.
  if (cv::countNonZero(inner) < 0.3 * P || total - cv::countNonZero(outer) < 0.03 * total)
    return refused("insufficient_source_seeds");

  // The zones are nested, so they are written from the outside in and each overwrites the middle
  // of the one before. In another order the certain core would be lost.
  cv::Mat mask(image.size(), CV_8U, cv::Scalar(cv::GC_BGD));
  mask.setTo(cv::GC_PR_BGD, outer);
  mask.setTo(cv::GC_PR_FGD, hullMask);
  mask.setTo(cv::GC_FGD, inner);
  {
    const SeededRng seeded;
    cv::Mat background, foreground;
    // Three calls of one iteration give a chance to stop between them. The models carry over in
    // background and foreground, so just the first round builds them from the mask.
    for (int round = 0; round < 3; ++round) {
      processingCheckpoint();
      cv::grabCut(image, mask, cv::Rect(), background, foreground, 1,
                  round == 0 ? cv::GC_INIT_WITH_MASK : cv::GC_EVAL);
    }
  }
  const cv::Mat segmented = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);
  contours.clear();
  cv::findContours(segmented, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  if (contours.empty()) return refused("no_source_contour");
  const int largest = largestContourIndex(contours);
  cv::Mat filled = cv::Mat::zeros(image.size(), CV_8U);
  cv::drawContours(filled, contours, largest, cv::Scalar(255), cv::FILLED, cv::LINE_8);

  RecoveredBoundary result;
  const cv::Mat added = filled & ~paper;
  const cv::Mat removed = paper & ~filled;
  // Both fractions are relative to P and are kept on refusal as well. With P = 200,000 up to
  // 24,000 pixels may be added but only 5,000 removed.
  result.addedFraction = cv::countNonZero(added) / static_cast<double>(P);
  result.removedFraction = cv::countNonZero(removed) / static_cast<double>(P);
  if (result.addedFraction > 0.12 || result.removedFraction > 0.025) {
    result.status = "excessive_source_change";
    return result;
  }
  const cv::Mat rimElement = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7));
  cv::Mat eroded, dilated;
  cv::erode(filled, eroded, rimElement);
  cv::dilate(filled, dilated, rimElement);
  // Compares the mean colour of a three-pixel ring inside the outline with one outside. A
  // difference of 7 in all three channels has norm 12.1 and passes; 6 gives 10.4 and is refused.
  const cv::Scalar innerMean = cv::mean(image, filled & ~eroded);
  const cv::Scalar outerMean = cv::mean(image, dilated & ~filled);
  if (cv::norm(innerMean - outerMean) < 12.0) {
    result.status = "weak_source_boundary";
    return result;
  }
  cv::Mat dist1, dist2;
  // The distance is measured to the nearest zero pixel, which here is a pixel of page 1, and in
  // the next call of page 2. An added pixel joins the nearer page, and a tie goes to page 2.
  cv::distanceTransform(labels != 1, dist1, cv::DIST_L2, cv::DIST_MASK_PRECISE, CV_32F);
  cv::distanceTransform(labels != 2, dist2, cv::DIST_L2, cv::DIST_MASK_PRECISE, CV_32F);
  result.labels = labels.clone();
  result.labels.setTo(0, filled == 0);
  for (int y = 0; y < labels.rows; ++y) {
    const uchar* a = added.ptr<uchar>(y);
    const float* d1 = dist1.ptr<float>(y);
    const float* d2 = dist2.ptr<float>(y);
    uchar* out = result.labels.ptr<uchar>(y);
    for (int x = 0; x < labels.cols; ++x)
      if (a[x]) out[x] = d2[x] > d1[x] ? 1 : 2;
  }
  result.status = "source_color_boundary";
  return result;
}

bool hasUnsupportedAutomaticExterior(const cv::Mat& image, const DetectionResult& detection, int page) {
  if (image.empty() || image.type() != CV_8UC3 || detection.partial || detection.pages.size() != 2 ||
      detection.method.rfind("onnx-paper-spine-partition", 0) != 0 ||
      detection.method.find("-source-exterior-refinement") != std::string::npos)
    return false;
  // t is the sampling distance across the edge: 32 pixels for a long side of 4000, so an
  // unsupported stretch must reach 96 pixels.
  const float t = std::max(3.0f, 0.008f * static_cast<float>(std::max(image.rows, image.cols)));
  const float limit = 3.0f * t;
  // Samples that are not finite or lie off the image fail, which ends the current run. An edge
  // along the image border is therefore not reported.
  const auto pixel = [&](const cv::Point2f& p, cv::Vec3b& out) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x < 0 || p.y < 0 || p.x >= image.cols || p.y >= image.rows)
      return false;
    out = image.at<cv::Vec3b>(static_cast<int>(p.y), static_cast<int>(p.x));
    return true;
  };
  const auto close = [](const cv::Vec3b& a, const cv::Vec3b& b) {
    for (int c = 0; c < 3; ++c)
      if (std::abs(static_cast<int>(a[c]) - b[c]) > 12) return false;
    return true;
  };
  for (int p = 0; p < 2; ++p) {
    if (page != -1 && page != p) continue;
    // The side where the two pages meet is skipped, since paper is expected on both sides of it.
    const int spineSide = p == 0 ? 1 : 3;
    for (int e = 0; e < 4; ++e) {
      const auto& edge = detection.pages[p].edges[e];
      if (e == spineSide || edge.size() < 3) continue;
      float run = 0.0f;
      for (size_t m = 1; m + 1 < edge.size(); ++m) {
        const cv::Point2f tangent = edge[m + 1] - edge[m - 1];
        const float length = std::sqrt(tangent.x * tangent.x + tangent.y * tangent.y);
        if (length < 1e-6f) {
          run = 0.0f;
          continue;
        }
        const cv::Point2f u = tangent / length;
        const cv::Point2f N = cv::Point2f(-u.y, u.x) * t;
        bool passes = true;
        // At three places along the tangent, one sample on one side and two on the other must
        // agree within 12 per channel. A single mismatch counts as a visible edge.
        for (float s : {-0.5f, 0.0f, 0.5f}) {
          const cv::Point2f C = edge[m] + u * (s * t);
          cv::Vec3b A, B, D;
          if (!pixel(C + N, A) || !pixel(C - N, B) || !pixel(C - 2.0f * N, D) || !close(A, B) || !close(B, D)) {
            passes = false;
            break;
          }
        }
        if (!passes) {
          run = 0.0f;
          continue;
        }
        // Lengths add up over consecutive passing points and restart at zero after a failing one,
        // so scattered matches do not sum to the limit.
        const cv::Point2f step = edge[m] - edge[m - 1];
        run += std::sqrt(step.x * step.x + step.y * step.y);
        if (run >= limit) return true;
      }
    }
  }
  return false;
}

}  // namespace varnel::bookscan
