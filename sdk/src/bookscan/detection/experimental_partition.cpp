// Experimental partition: the model's two page classes taken together as one
// sheet, cut along the traced spine, the outline optionally completed from
// the photograph, returned only as a review candidate.

#include "bookscan/detection/experimental_partition.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "bookscan/detection/classical_detection.h"
#include "bookscan/detection/page_quads.h"
#include "bookscan/detection/recovered_boundary.h"
#include "bookscan/detection/spine_partition.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan {
namespace {

constexpr const char* kEnvelopeStatus = "source_paper_envelope_and_supported_crease";

bool touchesOuterRing(const cv::Mat& mask) {
  if (mask.empty()) return false;
  return cv::countNonZero(mask.row(0)) || cv::countNonZero(mask.row(mask.rows - 1)) ||
         cv::countNonZero(mask.col(0)) || cv::countNonZero(mask.col(mask.cols - 1));
}

// Trims paper spikes that stick out more than 3 px beyond the median ends
// of the neighbouring lines; works on the columns of `paper`.
void trimColumns(cv::Mat& paper) {
  struct Line {
    int index, top, bottom;
  };
  std::vector<Line> lines;
  for (int x = 0; x < paper.cols; ++x) {
    int top = -1, bottom = -1;
    for (int y = 0; y < paper.rows; ++y)
      if (paper.at<uchar>(y, x)) {
        if (top < 0) top = y;
        bottom = y;
      }
    if (top >= 0) lines.push_back({x, top, bottom});
  }
  const int m = static_cast<int>(lines.size());
  int k = m / 10;
  if (k < 6) k = 5;
  for (int i = 0; i < m; ++i) {
    std::vector<int> tops, bottoms;
    for (int j = std::max(0, i - k); j <= std::min(m - 1, i + k); ++j) {
      tops.push_back(lines[j].top);
      bottoms.push_back(lines[j].bottom);
    }
    std::sort(tops.begin(), tops.end());
    std::sort(bottoms.begin(), bottoms.end());
    const int T = tops[tops.size() / 2], B = bottoms[bottoms.size() / 2];
    const Line& l = lines[i];
    if (l.top < T - 3)
      for (int y = l.top; y <= T - 2; ++y) paper.at<uchar>(y, l.index) = 0;
    if (l.bottom > B + 3)
      for (int y = B + 2; y <= l.bottom; ++y) paper.at<uchar>(y, l.index) = 0;
  }
}

cv::Point2f centroidOf(const std::vector<cv::Point>& contour) {
  const cv::Moments m = cv::moments(contour);
  return {static_cast<float>(m.m10 / m.m00), static_cast<float>(m.m01 / m.m00)};
}

}  // namespace

bool completeExperimentalOutline(SpinePartitionResult& partition, const cv::Mat& canvas, const cv::Mat& gray,
                                 const cv::Rect& letterbox) {
  cv::Mat& paper = partition.paper;
  const int P = cv::countNonZero(paper);
  if (partition.sourceCreaseStatus != kEnvelopeStatus) {
    cv::Mat bgr;
    cv::cvtColor(canvas, bgr, cv::COLOR_RGB2BGR);
    const std::vector<Candidate> candidates = classicalCandidates(bgr);
    const Candidate* winner = nullptr;
    double bestCoverage = -1.0;
    cv::Mat winnerMask;
    for (const auto& c : candidates) {
      cv::Mat drawn = cv::Mat::zeros(paper.size(), CV_8U);
      cv::drawContours(drawn, std::vector<std::vector<cv::Point>>{c.contour}, 0, cv::Scalar(1), cv::FILLED, cv::LINE_8);
      cv::Mat outside = cv::Mat::ones(paper.size(), CV_8U);
      outside(letterbox).setTo(0);
      drawn.setTo(0, outside);
      const int inside = cv::countNonZero(drawn & (paper > 0));
      const int extra = cv::countNonZero(drawn & (paper == 0));
      const double coverage = inside / std::max(1.0, static_cast<double>(P));
      if (coverage >= 0.94 && extra >= 0.003 * P && extra <= 0.06 * P && coverage > bestCoverage) {
        bestCoverage = coverage;
        winner = &c;
        winnerMask = drawn;
      }
    }
    if (!winner) return false;
    cv::Mat d1, d2;
    cv::distanceTransform(partition.labels != 1, d1, cv::DIST_L2, cv::DIST_MASK_PRECISE, CV_32F);
    cv::distanceTransform(partition.labels != 2, d2, cv::DIST_L2, cv::DIST_MASK_PRECISE, CV_32F);
    for (int y = 0; y < paper.rows; ++y)
      for (int x = 0; x < paper.cols; ++x)
        if (winnerMask.at<uchar>(y, x) && !paper.at<uchar>(y, x)) {
          paper.at<uchar>(y, x) = 1;
          partition.labels.at<uchar>(y, x) = d2.at<float>(y, x) > d1.at<float>(y, x) ? 1 : 2;
        }
  }
  const cv::Mat snapshot = paper.clone();
  trimColumns(paper);
  cv::Mat transposed = paper.t();
  trimColumns(transposed);
  paper = transposed.t();
  cv::Mat g, mean;
  gray.convertTo(g, CV_32F);
  cv::blur(g, mean, cv::Size(9, 9));
  const cv::Mat removed = (snapshot > 0) & (paper == 0);
  const cv::Mat dark = removed & (mean > 170) & (mean - 30 > g);
  if (cv::countNonZero(snapshot) - cv::countNonZero(paper) > 0.025 * P || cv::countNonZero(dark) >= 3)
    paper = snapshot;
  partition.labels.setTo(0, paper == 0);
  return true;
}

DetectionResult experimentalPartitionDetection(const cv::Mat& pageProbabilities, const cv::Mat& spineProbability,
                                               const cv::Rect& letterbox, cv::Size analysisSize, Layout layout,
                                               const cv::Mat& canvas, const cv::Mat& source) {
  DetectionResult result;
  result.experimental = true;
  result.method = "onnx-paper-spine-partition-experimental";
  if (layout == Layout::SinglePage) {
    result.reason = "spread_only_experiment";
    result.message = "Experimental spine partition only supports a spread review candidate.";
    return result;
  }
  const auto start = std::chrono::steady_clock::now();
  cv::Mat gray;
  cv::cvtColor(canvas, gray, cv::COLOR_RGB2GRAY);
  SpinePartitionResult partition =
      partitionBookPagesWithSourceCrease(pageProbabilities, spineProbability, letterbox, gray, canvas);
  cv::Mat creaseLabels;
  if (partition.sourceCreaseRecovered) creaseLabels = partition.labels.clone();
  bool completed = false;
  if (partition.success && partition.sourceCreaseRecovered) completed = completeExperimentalOutline(partition, canvas, gray, letterbox);
  result.partitionDiagnostics = {
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
      partition.classContrast, partition.spineMeanProbability, partition.spineSupport};
  result.partitionCandidate = partition.success;
  result.boundaryRisk = partition.edgeMissingPossible;
  result.reason = partition.status;
  if (!partition.success) {
    result.message = "Experimental partition rejected: " + partition.status + "; original image retained.";
    if (!partition.sourceCreaseStatus.empty())
      result.message += " Source crease recovery rejected: " + partition.sourceCreaseStatus + ".";
    return result;
  }
  result.partial = touchesOuterRing(partition.paper(letterbox));

  cv::Mat labels;
  cv::resize(partition.labels(letterbox), labels, analysisSize, 0, 0, cv::INTER_NEAREST);
  bool refined = false;
  if (!creaseLabels.empty() && partition.sourceCreaseStatus != kEnvelopeStatus) {
    cv::Mat reduced, reducedLabels;
    folica::banded::resizeArea(source, reduced, analysisSize);
    cv::resize(creaseLabels(letterbox), reducedLabels, analysisSize, 0, 0, cv::INTER_NEAREST);
    const RecoveredBoundary boundary = refineRecoveredPageBoundary(reduced, reducedLabels);
    if (!boundary.labels.empty()) {
      labels = boundary.labels;
      refined = true;
      if (!result.partial) result.partial = touchesOuterRing(labels);
      result.boundaryRisk = result.boundaryRisk || result.partial;
    }
  }

  const double minArea = 0.035 * analysisSize.width * analysisSize.height;
  const std::vector<cv::Point> outlines[2] = {largestContour(labels == 1, minArea), largestContour(labels == 2, minArea)};
  if (outlines[0].empty() || outlines[1].empty()) {
    result.message = "Experimental partition did not provide both supported page outlines; original image retained.";
    return result;
  }
  const cv::Point2f c1 = centroidOf(outlines[0]), c2 = centroidOf(outlines[1]);
  const cv::Point2f delta = c2 - c1;
  const cv::Point2f u = delta / std::max(std::sqrt(delta.dot(delta)), 0.000001f);
  const cv::Point2f n(-u.y, u.x);
  bool enclosure = false;
  for (const auto& outline : outlines) {
    Quad q;
    if (partition.sourceCreaseRecovered) {
      const cv::Rect b = cv::boundingRect(outline);
      const float x0 = static_cast<float>(b.x), y0 = static_cast<float>(b.y);
      const float x1 = static_cast<float>(b.x + b.width - 1), y1 = static_cast<float>(b.y + b.height - 1);
      q = {cv::Point2f(x0, y0), cv::Point2f(x1, y0), cv::Point2f(x1, y1), cv::Point2f(x0, y1)};
      enclosure = true;
    } else {
      bool fellBack = false;
      q = inImageAnalysisQuad(outline, analysisSize, &fellBack);
      enclosure = enclosure || fellBack;
    }
    int best = 0;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (int r = 0; r < 4; ++r) {
      const cv::Point2f c0 = q[r], c1r = q[(r + 1) % 4], c2r = q[(r + 2) % 4], c3 = q[(r + 3) % 4];
      cv::Point2f H = (c1r - c0) + (c2r - c3), V = (c3 - c0) + (c2r - c1r);
      H /= std::max(std::sqrt(H.dot(H)), 0.000001f);
      V /= std::max(std::sqrt(V.dot(V)), 0.000001f);
      const double score = H.dot(u) + V.dot(n);
      if (score > bestScore) {
        bestScore = score;
        best = r;
      }
    }
    PageGeometry page;
    page.outline.assign(outline.begin(), outline.end());
    for (int i = 0; i < 4; ++i) page.corners[i] = q[(best + i) % 4];
    page.outputSize = quadSize(page.corners);
    result.pages.push_back(std::move(page));
  }
  const float sx = static_cast<float>(analysisSize.width) / letterbox.width;
  const float sy = static_cast<float>(analysisSize.height) / letterbox.height;
  for (const auto& p : partition.spinePath)
    result.spine.emplace_back((p.x - letterbox.x) * sx, (p.y - letterbox.y) * sy);
  result.ok = true;
  result.message =
      "Experimental paper union and supported spine candidate. Visual review is required; no automatic crop is "
      "approved.";
  const auto add = [&](bool condition, const char* suffix, const char* sentence) {
    if (!condition) return;
    result.method += suffix;
    result.message += sentence;
  };
  add(partition.shortGapRepair, "-short-gap-repair",
      " Short gaps in the supported spine component were reconnected; the path is still checked against the original "
      "spine probabilities.");
  add(partition.sourceCreaseRecovered, "-source-crease-recovery",
      " A partial neural spine was extended using a smooth source-image crease with support in every longitudinal "
      "quarter; neural confidence was not increased. Inspect recovered boundaries.");
  add(completed, "-source-outline-completion",
      " Exterior paper notches were completed from a closely agreeing source-image contour and narrow exterior spikes "
      "were checked against its local envelope.");
  add(partition.sourceCreaseStatus == kEnvelopeStatus, "-source-paper-enclosure",
      " Missing illustrated paper was completed from side-specific source paper brightness; the original neural "
      "support was retained without a second color expansion.");
  add(refined, "-source-color-boundary",
      " Recovered exterior refined against the source image; printed header holes are not physical page edges.");
  add(enclosure, "-in-image-enclosure",
      " An in-image analysis enclosure replaces extrapolated crop corners; it is not an estimate of the true page "
      "corners. The observed page outline is retained for review and masking.");
  if (result.partial)
    result.message += " Predicted paper touches the image boundary; missing edges were not reconstructed.";
  else if (result.boundaryRisk)
    result.message += " Predicted paper is near the image boundary; inspect possible missing edges.";
  return result;
}

}  // namespace varnel::bookscan
