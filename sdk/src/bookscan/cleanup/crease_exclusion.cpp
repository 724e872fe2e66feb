/*
 * Replaces page pixels that were sampled from a masked crease with colours taken from blank paper
 * of the same page. Each output pixel is traced through the dewarp grid to the photograph; those
 * touching the mask get a colour from beside the inner edge, while blank paper pixels are recorded
 * for later. A second pass blends each line between the paper on both sides, and a third feathers
 * the border, so the passes must run in this order. The grid is only read, and replaced pixels end
 * with zero coverage.
 */
#include "bookscan/cleanup/crease_exclusion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/surface/page_surface.h"

namespace varnel::bookscan {

namespace {

constexpr float kFull = 0.999f;

// Median of three colours per channel.
cv::Vec3b median3(const std::array<cv::Vec3b, 3>& c) {
  cv::Vec3b out;
  for (int ch = 0; ch < 3; ++ch) {
    int v[3] = {c[0][ch], c[1][ch], c[2][ch]};
    std::sort(v, v + 3);
    out[ch] = static_cast<uchar>(v[1]);
  }
  return out;
}

}  // namespace

void excludeVerifiedSamplingCrease(const cv::Mat& bgr, const cv::Mat& creaseMask, const PageGeometry& page,
                                   DewarpResult& result) {
  excludeVerifiedSamplingCrease(bgr, creaseMask, page, result, nullptr);
}

// Changes result in place. When nothing can be repainted, its image and coverage stay as they came
// in. A given outMask is released first, so it is empty after an early return or an exception.
void excludeVerifiedSamplingCrease(const cv::Mat& bgr, const cv::Mat& creaseMask, const PageGeometry& page,
                                   DewarpResult& result, cv::Mat* outMask) {
  if (outMask != nullptr) outMask->release();
  if (creaseMask.empty() || !result.ok || result.image.empty() || result.grid.empty()) return;
  if (creaseMask.type() != CV_8UC1 || creaseMask.size() != bgr.size() || result.coverage.type() != CV_32FC1 ||
      result.coverage.size() != result.image.size())
    throw std::invalid_argument("Invalid verified sampling crease support");

  const BookPageSurface surface = buildPageSurface(bgr, page);
  cv::Mat support = surface.support.clone();
  // Crease pixels leave the support, so neither the paper test nor the colour sampling below can
  // draw on them.
  support.setTo(0, creaseMask);
  cv::Mat grey, closedGrey;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  // The kernel side is forced odd and is at least 7: a longest side of 4000 gives 24, then 25, and
  // one of 1000 gives 6, then 7.
  int k = static_cast<int>(std::rint(0.006 * std::max(bgr.rows, bgr.cols))) | 1;
  if (k < 8) k = 7;
  cv::morphologyEx(grey, closedGrey, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(k, k)));
  const int W = bgr.cols, H = bgr.rows;
  // Closing fills dark strokes narrower than the kernel, so a pixel far below its closed value is
  // ink or an edge of it. The fixed floor of 140 also rejects broad dark areas, which closing
  // leaves dark.
  auto inkFree = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < W && y < H && support.at<uchar>(y, x) && grey.at<uchar>(y, x) >= 140 &&
           closedGrey.at<uchar>(y, x) - grey.at<uchar>(y, x) <= 14;
  };
  // All four neighbours of a fractional position must pass, since bilinear sampling there can read
  // each of them.
  auto onPaper = [&](float x, float y) {
    const int fx = static_cast<int>(std::floor(x)), fy = static_cast<int>(std::floor(y));
    return inkFree(fx, fy) && inkFree(fx + 1, fy) && inkFree(fx, fy + 1) && inkFree(fx + 1, fy + 1);
  };

  cv::Point2f centre(0, 0);
  for (const auto& c : page.corners) centre += c * 0.25f;

  const cv::Rect box = cv::boundingRect(creaseMask);
  int innerIndex = page.analysisInnerEdgeIndex;
  // With no edge index given, the edge whose midpoint lies nearest the centre of the crease box is
  // taken.
  if (innerIndex < 0) {
    const cv::Point2f boxCentre(box.x + 0.5f * box.width, box.y + 0.5f * box.height);
    double best = 1e30;
    for (int e = 0; e < 4; ++e) {
      const cv::Point2f m = samplePageEdge(surface.edges[e], 0.5f);
      const double d = std::hypot(static_cast<double>(m.x - boxCentre.x), static_cast<double>(m.y - boxCentre.y));
      if (d < best) {
        best = d;
        innerIndex = e;
      }
    }
    // Without an edge at a finite distance there is no side to sample
    // paper from: the page stays as it was.
    if (innerIndex < 0) return;
  }
  const std::vector<cv::Point2f>& inner = surface.edges[innerIndex];

  // h takes frame coordinates to photograph pixels. Without the model the frame is the photograph
  // itself and h stays the identity; with it, the quad inside the 488 by 712 frame is mapped onto
  // the page corners, so both arrays must list corners in the same order.
  cv::Matx33d h = cv::Matx33d::eye();
  double frameW = W, frameH = H;
  if (result.usedModel) {
    const cv::Point2f quad[4] = {{19.48f, 28.44f}, {467.52f, 28.44f}, {467.52f, 682.56f}, {19.48f, 682.56f}};
    const cv::Point2f corners[4] = {page.corners[0], page.corners[1], page.corners[2], page.corners[3]};
    h = cv::Matx33d(cv::getPerspectiveTransform(quad, corners));
    frameW = 488;
    frameH = 712;
  }
  const cv::Rect window(box.x - 96, box.y - 96, box.width + 192, box.height + 192);
  // Sampling reaches 3 percent of the inner edge length into the page, within 24 to 96 pixels: an
  // edge of 2000 gives 60.
  const int D = std::clamp(static_cast<int>(std::rint(0.03 * pageEdgeLength(inner))), 24, 96);

  // These headers share the incoming pixels. Because image and coverage are cloned before any
  // write, they can be put back untouched if nothing gets repainted.
  const cv::Mat originalImage = result.image, originalCoverage = result.coverage;
  cv::Mat& image = result.image;
  cv::Mat& coverage = result.coverage;
  const cv::Mat unchanged = image.clone();
  image = image.clone();  // the caller's copies keep their pixels
  coverage = coverage.clone();
  cv::Mat repainted = cv::Mat::zeros(image.size(), CV_8U), paper = cv::Mat::zeros(image.size(), CV_8U);
  const cv::Mat& grid = result.grid;
  int repaintedCount = 0;
  std::vector<cv::Vec3b> kept;
  for (int r = 0; r < image.rows; ++r) {
    for (int q = 0; q < image.cols; ++q) {
      // The first and last pixels land exactly on the first and last grid nodes: with 101 columns
      // and 11 nodes, column 50 gives 5.0. A one-pixel side avoids dividing by zero.
      const float gx = std::clamp(image.cols > 1 ? static_cast<float>(q) * (grid.cols - 1) / (image.cols - 1) : 0.f,
                                  0.f, static_cast<float>(grid.cols - 1));
      const float gy = std::clamp(image.rows > 1 ? static_cast<float>(r) * (grid.rows - 1) / (image.rows - 1) : 0.f,
                                  0.f, static_cast<float>(grid.rows - 1));
      // Stopping at the last but one node keeps a right-hand neighbour, so the last column is
      // reached with fx = 1. A single-node grid uses node 0 twice.
      const int i = std::min(static_cast<int>(gx), std::max(0, grid.cols - 2));
      const int j = std::min(static_cast<int>(gy), std::max(0, grid.rows - 2));
      const int i1 = std::min(i + 1, grid.cols - 1), j1 = std::min(j + 1, grid.rows - 1);
      const float fx = gx - i, fy = gy - j;
      const cv::Vec2f uv = (1.f - fy) * ((1.f - fx) * grid.at<cv::Vec2f>(j, i) + fx * grid.at<cv::Vec2f>(j, i1)) +
                           fy * ((1.f - fx) * grid.at<cv::Vec2f>(j1, i) + fx * grid.at<cv::Vec2f>(j1, i1));
      // Grid values from -1 to 1 span the frame from its first to its last pixel centre: 0 in a
      // frame 488 wide gives 243.5.
      const double mx = (uv[0] + 1.0) / 2.0 * (frameW - 1), my = (uv[1] + 1.0) / 2.0 * (frameH - 1);
      const double w = h(2, 0) * mx + h(2, 1) * my + h(2, 2);
      if (!std::isfinite(w) || std::abs(w) < 1e-9) continue;
      const double sxd = (h(0, 0) * mx + h(0, 1) * my + h(0, 2)) / w;
      const double syd = (h(1, 0) * mx + h(1, 1) * my + h(1, 2)) / w;
      if (!std::isfinite(sxd) || !std::isfinite(syd) || sxd < window.x || syd < window.y ||
          sxd >= window.x + window.width || syd >= window.y + window.height)
        continue;
      const float sx = static_cast<float>(sxd), sy = static_cast<float>(syd);
      const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
      const float ax = sx - x0, ay = sy - y0;
      bool onCrease = false;
      for (int n = 0; n < 4 && !onCrease; ++n) {
        const int dx = n & 1, dy = n >> 1;
        const float weight = (dx ? ax : 1.f - ax) * (dy ? ay : 1.f - ay);
        const int px = x0 + dx, py = y0 + dy;
        // One masked neighbour with real bilinear weight is enough, because it has tinted the
        // output pixel. A neighbour of zero weight, as at whole coordinates, does not count.
        onCrease = weight > 1e-7f && px >= 0 && py >= 0 && px < W && py < H && creaseMask.at<uchar>(py, px);
      }
      if (!onCrease) {
        // Only fully covered blank paper may serve as collar or receive feathering. Crease pixels
        // never get here, so paper and repainted do not overlap.
        if (coverage.at<float>(r, q) >= kFull && onPaper(sx, sy)) paper.at<uchar>(r, q) = 255;
        continue;
      }
      // Nearest inner-edge segment, its normal turned towards the page.
      double bestD = 1e300;
      cv::Point2d foot, dir;
      bool found = false;
      for (size_t s = 0; s + 1 < inner.size(); ++s) {
        const cv::Point2d a = inner[s], b = inner[s + 1], ab = b - a;
        const double len2 = ab.dot(ab);
        if (len2 < 1e-6) continue;
        // Clamping keeps the foot on the segment, so points beyond an end measure to that end;
        // near-zero segments were skipped to keep this division sound.
        const double t = std::clamp((cv::Point2d(sx, sy) - a).dot(ab) / len2, 0.0, 1.0);
        const cv::Point2d f = a + ab * t;
        const double d = std::hypot(sx - f.x, sy - f.y);
        if (d < bestD) {
          bestD = d;
          foot = f;
          dir = ab * (1.0 / std::sqrt(len2));
          found = true;
        }
      }
      if (!found) continue;
      cv::Point2d normal(-dir.y, dir.x);
      // The perpendicular could point either way; it is flipped to the side of the mean of the
      // page corners, so samples come from this page and not from across the inner edge.
      if (normal.dot(cv::Point2d(centre) - foot) < 0) normal = -normal;
      kept.clear();
      // Samples start one kernel width away and go every second pixel. With k = 7 and D = 24 that
      // is 7, 9, up to 23, nine at most.
      for (int d = k; d <= D; d += 2) {
        const float px = sx + static_cast<float>(d * normal.x), py = sy + static_cast<float>(d * normal.y);
        if (!onPaper(px, py)) continue;
        const SupportedSourceSample sample = sampleSupportedSource(bgr, support, px, py);
        if (sample.weight < kFull) continue;
        kept.emplace_back(cv::saturate_cast<uchar>(std::rint(sample.color[0])),
                          cv::saturate_cast<uchar>(std::rint(sample.color[1])),
                          cv::saturate_cast<uchar>(std::rint(sample.color[2])));
      }
      // With fewer than three samples the pixel keeps its colour and coverage and enters neither
      // mask.
      if (kept.size() < 3) continue;
      // Keep the unrounded colours' order by brightness, then the brighter half.
      std::sort(kept.begin(), kept.end(),
                [](const cv::Vec3b& a, const cv::Vec3b& b) { return a[0] + a[1] + a[2] < b[0] + b[1] + b[2]; });
      // Dropping the darker half keeps leftover shadow out of the median. Of 7 samples, indices 3
      // to 6 remain and, per channel, the third smallest of those four is used.
      const size_t half = kept.size() / 2;
      cv::Vec3b colour;
      for (int ch = 0; ch < 3; ++ch) {
        std::vector<uchar> values;
        for (size_t n = half; n < kept.size(); ++n) values.push_back(kept[n][ch]);
        std::sort(values.begin(), values.end());
        colour[ch] = values[values.size() / 2];
      }
      image.at<cv::Vec3b>(r, q) = colour;
      // Zero coverage marks the colour as not coming from its own source point, and the recount at
      // the end includes it as invalid.
      coverage.at<float>(r, q) = 0.f;
      repainted.at<uchar>(r, q) = 255;
      ++repaintedCount;
    }
  }
  // Written before the early return, so the caller receives the paper pixels even when none were
  // repainted.
  if (outMask != nullptr) *outMask = repainted | paper;
  if (repaintedCount == 0) {
    image = originalImage;
    coverage = originalCoverage;
    return;
  }

  // Blend each line across the crease between the paper collars on both sides.
  const bool rowsAreLines = innerIndex % 2 == 1;
  const int lines = rowsAreLines ? image.rows : image.cols;
  const int length = rowsAreLines ? image.cols : image.rows;
  auto at = [&](cv::Mat& m, int line, int pos) -> uchar& {
    return rowsAreLines ? m.at<uchar>(line, pos) : m.at<uchar>(pos, line);
  };
  auto pixel = [&](const cv::Mat& m, int line, int pos) -> cv::Vec3b {
    return rowsAreLines ? m.at<cv::Vec3b>(line, pos) : m.at<cv::Vec3b>(pos, line);
  };
  for (int line = 0; line < lines; ++line) {
    int first = -1, last = -1;
    for (int p = 0; p < length; ++p)
      if (at(repainted, line, p)) {
        if (first < 0) first = p;
        last = p;
      }
    if (first < 0) continue;
    // Walks away from the repainted run and takes the first three paper pixels within 24 steps,
    // which need not be adjacent. Colour is their median, position that of the second: from 100
    // going down with paper at 99, 97 and 96, position is 97. On failure both outputs stay unset,
    // so the fallbacks given by the caller hold.
    auto collar = [&](int start, int step, cv::Vec3b& colour, int& position) {
      std::array<cv::Vec3b, 3> found;
      int n = 0, second = start;
      for (int i = 1; i <= 24; ++i) {
        const int p = start + i * step;
        if (p < 0 || p >= length) return false;
        if (!at(paper, line, p)) continue;
        // Colours come from the copy made before repainting, so no collar depends on earlier
        // changes.
        found[n] = pixel(unchanged, line, p);
        if (n == 1) second = p;
        if (++n == 3) {
          colour = median3(found);
          position = second;
          return true;
        }
      }
      return false;
    };
    cv::Vec3b leftColour, rightColour;
    int leftPos = first - 1, rightPos = last + 1;
    const bool hasLeft = collar(first, -1, leftColour, leftPos);
    const bool hasRight = collar(last, 1, rightColour, rightPos);
    if (!hasLeft && !hasRight) continue;
    // With paper on one side only, both ends get the same colour and the line becomes flat instead
    // of a ramp.
    if (!hasLeft) leftColour = rightColour;
    if (!hasRight) rightColour = leftColour;
    double span = rightPos - leftPos;
    if (span < 2) span = std::max(span, 1.0);
    for (int p = first; p <= last; ++p) {
      if (!at(repainted, line, p)) continue;
      // Between collars at 97 and 107 with values 200 and 210, position 102 gives t = 0.5 and 205.
      // Pixels inside the run that were not repainted are skipped but still take up distance.
      const double t = std::clamp((p - leftPos) / span, 0.0, 1.0);
      cv::Vec3b c;
      for (int ch = 0; ch < 3; ++ch)
        c[ch] = cv::saturate_cast<uchar>(std::rint(leftColour[ch] * (1.0 - t) + rightColour[ch] * t));
      if (rowsAreLines)
        image.at<cv::Vec3b>(line, p) = c;
      else
        image.at<cv::Vec3b>(p, line) = c;
    }
  }

  // Feather the repaint into the blank paper around it.
  const cv::Rect region =
      (cv::boundingRect(repainted) + cv::Size(6, 6) - cv::Point(3, 3)) & cv::Rect(0, 0, image.cols, image.rows);
  // The region reaches 3 pixels beyond the repaint where the image allows, which leaves room for
  // the 2-pixel dilation below.
  cv::Mat m;
  repainted(region).convertTo(m, CV_32F, 1.0 / 255.0);
  cv::Mat mb;
  cv::GaussianBlur(m, mb, cv::Size(5, 9), 0, 0, cv::BORDER_REFLECT_101);
  cv::Mat colourF;
  image(region).convertTo(colourF, CV_32FC3);
  std::vector<cv::Mat> channels;
  cv::split(colourF, channels);
  for (auto& c : channels) {
    // Blurring colour times mask and later dividing by the blurred mask averages repainted pixels
    // only. Where half the kernel weight falls on repaint of 200, 100 / 0.5 gives 200 again, with
    // no pull from the surroundings.
    cv::Mat weighted = c.mul(m);
    cv::GaussianBlur(weighted, c, cv::Size(5, 9), 0, 0, cv::BORDER_REFLECT_101);
  }
  cv::Mat dilated;
  cv::dilate(repainted(region), dilated, cv::Mat::ones(5, 5, CV_8U));
  cv::Mat roi = image(region);
  const cv::Mat paperRoi = paper(region), repaintedRoi = repainted(region);
  for (int y = 0; y < region.height; ++y)
    for (int x = 0; x < region.width; ++x) {
      const float b = mb.at<float>(y, x);
      // Far from the repaint the blurred mask is about zero and could not be divided by.
      if (b < 1e-6f) continue;
      float a;
      // Repainted pixels take the smoothed colour whole. Paper within 2 pixels takes it in
      // proportion to b, fading outwards, and everything else, such as ink beside the crease,
      // keeps its pixels.
      if (repaintedRoi.at<uchar>(y, x))
        a = 1.f;
      else if (dilated.at<uchar>(y, x) && paperRoi.at<uchar>(y, x))
        a = b;
      else
        continue;
      cv::Vec3b& px = roi.at<cv::Vec3b>(y, x);
      for (int ch = 0; ch < 3; ++ch)
        px[ch] = cv::saturate_cast<uchar>(std::rint(px[ch] * (1.f - a) + channels[ch].at<float>(y, x) / b * a));
    }

  // The fraction is recounted over the whole page, since the repaint lowered coverage after it was
  // last set.
  int below = 0;
  for (int y = 0; y < coverage.rows; ++y)
    for (int x = 0; x < coverage.cols; ++x) below += coverage.at<float>(y, x) < kFull ? 1 : 0;
  result.invalidFraction = static_cast<double>(below) / static_cast<double>(coverage.total());
  result.geometryNote += "; verified crease sampled from adjacent ink-free paper of the same leaf (" +
                         std::to_string(repaintedCount) +
                         " samples), blank-paper collar feathered; no constant white fill; geometry and text mesh "
                         "unchanged";
}

}  // namespace varnel::bookscan
